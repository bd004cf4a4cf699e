/*
 * Works out where a picture is drawn in a box, by arithmetic alone and without shared state. The
 * side that is larger relative to the box sets one factor for both sides; centring and the outer
 * edges then follow from the rounded size.
 */
#include "shared/FitImage.h"

#include "platform/DateTime.h"

FitRect FitImageInRect(int ImageWidth, int ImageHeight, int BoxWidth, int BoxHeight, int BoxLeft, int BoxTop,
                        bool Enlarge, bool Shrink, bool CenterHorizontally, bool CenterVertically,
                        int EnlargePercent)
{
    FitRect r;
    r.Left = BoxLeft;
    r.Top = BoxTop;
    if (ImageWidth == 0 || ImageHeight == 0 || BoxWidth == 0 || BoxHeight == 0)
        return r;

    const double iw = ImageWidth, ih = ImageHeight, bw = BoxWidth, bh = BoxHeight;
    int newWidth = ImageWidth;
    int newHeight = ImageHeight;
    double f = 0;
    bool scale = false;
    // Here the width governs: 400x200 in 100x100 compares 4 with 2, so shrinking uses f = 0.25 and
    // gives 100x50. EnlargePercent 10 makes f 0.275 and the size 110x55, which centring shifts
    // left by 5.
    if (iw / bw > ih / bh) {
        if ((ImageWidth > BoxWidth && Shrink) || (ImageWidth <= BoxWidth && Enlarge)) {
            scale = true;
            f = bw / iw;
            if (EnlargePercent > 0) {
                f *= 1.0 + EnlargePercent / 100.0;
                if (RoundHalfEven(ih * f) > BoxHeight)
                    f = bh / ih;
            }
        }
    } else {
        if ((ImageHeight > BoxHeight && Shrink) || (ImageHeight <= BoxHeight && Enlarge)) {
            scale = true;
            f = bh / ih;
            if (EnlargePercent > 0) {
                f *= 1.0 + EnlargePercent / 100.0;
                if (RoundHalfEven(iw * f) > BoxWidth)
                    f = bw / iw;
            }
        }
    }
    if (scale) {
        newWidth = int(RoundHalfEven(iw * f));
        newHeight = int(RoundHalfEven(ih * f));
    }
    if (CenterHorizontally)
        r.Left += int(Trunc(bw / 2 - newWidth / 2.0));
    if (CenterVertically)
        r.Top += int(Trunc(bh / 2 - newHeight / 2.0));
    r.Right = r.Left + newWidth;
    r.Bottom = r.Top + newHeight;
    return r;
}
