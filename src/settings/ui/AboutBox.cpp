/*
 * Shows the modal About window: a picture, the program version, two links and a Close button. The
 * constructor puts everything at fixed pixel positions, without a layout, so sizes and stacking
 * order are set by hand. The web link is passed on to a callback that ShowAboutBox sets after
 * construction, while the e-mail link goes straight to the desktop service.
 */
#include "settings/ui/AboutBox.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "settings/SubsystemServices.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/GlyphButton.h"
#include <QFrame>
#include <QLabel>
#include <QUrl>

namespace {
const QString SalesAddress = QStringLiteral("sales@orvelt.com");
const QString WebSiteText = QStringLiteral("www.orvelt.com");

QLabel *Link(const QString &text, const char *name, QWidget *parent)
{
    // The "#" target is a dummy: a QLabel does not open links by itself unless told to, so a click
    // just emits linkActivated. The text is escaped because the label reads it as HTML.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
}

AboutBox::AboutBox(const QPixmap &picture, QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgAboutBox"));
    setWindowTitle(QStringLiteral("About Vandor Relay"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // A null pixmap has width 0, so the window falls back to 416 pixels.
    setFixedSize(picture.width() > 0 ? picture.width() : 416, 216);
    // Laid out at fixed places for the small dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setPixmap(picture);
    imgSplash->setGeometry(0, 0, picture.width(), picture.height());
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The frame reaches one pixel past each edge, so its outermost line is cut off: a 416 by 216
    // window gets a frame of 418 by 218.
    Bevel1->setGeometry(-1, -1, width() + 2, height() + 2);
    // The frame covers the whole picture and would otherwise take the mouse events meant for what
    // lies beneath.
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString version = QStringLiteral("Version ") + GetAppProductVersion();
    // The second label is the first one's shadow, a pixel right and down.
    lblVersionShadow = new QLabel(version, this);
    lblVersionShadow->setObjectName(QStringLiteral("lblVersionShadow"));
    lblVersionShadow->move(164, 83);
    // Created after the shadow and so stacked above it; the other way round, the grey text would
    // cover this one.
    lblVersion = new QLabel(version, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->move(163, 82);
    QPalette shadow = lblVersionShadow->palette();
    shadow.setColor(QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
    lblVersionShadow->setPalette(shadow);
    for (QLabel *l : {lblVersion, lblVersionShadow}) {
        QFont f = l->font();
        f.setBold(true);
        // Bold text is wider, so the size is adjusted after the font is set, or the text could be
        // cut off.
        l->setFont(f);
        l->adjustSize();
    }

    lblWebSite = new QLabel(QStringLiteral("Web Site:"), this);
    lblWebSite->move(6, 180);
    lnkWebSite = Link(WebSiteText, "lnkWebSite", this);
    lnkWebSite->move(60, 179);
    lblEmail = new QLabel(QStringLiteral("E-mail:"), this);
    lblEmail->move(6, 197);
    lnkEmail = Link(SalesAddress, "lnkEmail", this);
    lnkEmail->move(60, 196);
    // No layout sizes these labels, so each is fitted to its text here.
    for (QLabel *l : {lblWebSite, lnkWebSite, lblEmail, lnkEmail})
        l->adjustSize();

    btnClose = new GlyphButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("Close"));
    btnClose->SetModalResult(mrOK);
    // The frameless window has no title bar to close it by; as the default button, this one also
    // answers to Enter.
    btnClose->setDefault(true);
    btnClose->setGeometry(329, 180, 78, 28);

    connect(lnkWebSite, &QLabel::linkActivated, this, [this] {
        // Tested at the click, not at construction, so the callback can be set later or left
        // empty.
        if (OnWebSite)
            OnWebSite();
    });
    connect(lnkEmail, &QLabel::linkActivated, this,
            [] { Services().desktop->OpenUrl(QUrl(QStringLiteral("mailto:") + SalesAddress)); });
}

void ShowAboutBox(const QPixmap &picture, const std::function<void()> &onWebSite, QWidget *parent)
{
    AboutBox dlg(picture, parent);
    dlg.OnWebSite = onWebSite;
    // exec returns when the box closes, so the dialog can live on the stack; the web site callback
    // runs while it is still open.
    dlg.exec();
}
