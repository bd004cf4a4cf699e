#pragma once
#include <QProxyStyle>

// The program's style: the platform's own, except that the icons of the
// extension buttons that every menu bar and tool bar makes (the arrow shown
// when the bar is too narrow for its items) are read when first drawn. The
// platform style reads them as each bar is made, and they are the first
// image files of a start: reading them loads the image reader and every
// image format plugin installed (21 more shared objects), for buttons that
// are seldom shown. A start-up measure that stays because it is worth it:
// without it the start to the main window painted on an X display took
// 6-13 % longer (median 12 %, four runs of 41-61 alternated starts).
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The style takes over the application's current one as its base.
    static void Install();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
