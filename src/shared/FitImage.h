#pragma once
// Fitting a picture into a box.

#include <QRect>

// A rectangle by its edges; Right and Bottom lie just outside it.
struct FitRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    bool operator==(const FitRect &o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
};

// Where a picture of ImageWidth x ImageHeight goes in the box: keeping its
// aspect ratio, scaled to the box on its relatively larger side when Shrink
// (it is larger) or Enlarge (it is not) allows, EnlargePercent making it that
// much bigger (the other side capped by the box), optionally centred. Any
// size of 0 gives (BoxLeft, BoxTop, 0, 0).
FitRect FitImageInRect(int ImageWidth, int ImageHeight, int BoxWidth, int BoxHeight, int BoxLeft, int BoxTop,
                        bool Enlarge, bool Shrink, bool CenterHorizontally, bool CenterVertically,
                        int EnlargePercent);
