#pragma once
// The about box: the splash picture with the program's version, the web site
// and the sales address, and "Close".

#include "shared/ui/DialogBase.h"
#include <QPixmap>
#include <functional>

class QLabel;
class QFrame;
class GlyphButton;

class AboutBox : public DialogBase {
    Q_OBJECT
public:
    // Picture: the splash window's picture.
    explicit AboutBox(const QPixmap &picture, QWidget *parent = nullptr);

    QLabel *imgSplash, *lblVersion, *lblVersionShadow, *lblWebSite, *lnkWebSite, *lblEmail, *lnkEmail;
    QFrame *Bevel1;
    GlyphButton *btnClose;
    // The main window's web-site command.
    std::function<void()> OnWebSite;
};

// Shows the about box modally.
void ShowAboutBox(const QPixmap &picture, const std::function<void()> &onWebSite, QWidget *parent = nullptr);
