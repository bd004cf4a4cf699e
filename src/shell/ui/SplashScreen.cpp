/*
 * Shows the start-up window: a painted picture with the program's name and, on top of it, the
 * version in two labels. The constructor only lays out the labels; the picture is painted at the
 * first show event and then kept. ShowAndPaint is meant for the time before the event loop runs,
 * so it forces the painting itself.
 */
#include "shell/ui/SplashScreen.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/GeneralRoutines.h"
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

SplashScreen *theSplashScreen = nullptr;

namespace {
QFont VersionFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    // The size is in pixels, not points, so the text fits the fixed layout at any screen
    // resolution setting.
    font.setPixelSize(9);
    return font;
}

QLabel *MakeVersionLabel(QWidget *parent, const QString &name, const QColor &colour)
{
    auto *label = new QLabel(QStringLiteral("v ?"), parent);
    label->setObjectName(name);
    label->setFont(VersionFont());
    // The picture, and for the upper label also its shadow, must show through around the letters.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->resize(87, 14);
    return label;
}
}

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgSplash"));
    setWindowTitle(QStringLiteral("Vandor Relay"));

    // The picture is drawn when the window is first shown: a start with a
    // switch never shows it.
    Splash = new QLabel(this);
    Splash->setObjectName(QStringLiteral("Splash"));
    Splash->resize(PictureSize);

    // The grey copy lies under the other one as its shadow.
    lblversion2 = MakeVersionLabel(this, QStringLiteral("lblversion2"), QColor(0xB4, 0xB4, 0xB4));
    // Qt stacks later children above earlier ones, so creating this label last puts it over the
    // grey copy and the picture.
    lblversion = MakeVersionLabel(this, QStringLiteral("lblversion"), palette().color(QPalette::WindowText));
    FormCreate();
}

SplashScreen::~SplashScreen()
{
    if (theSplashScreen == this)
        theSplashScreen = nullptr;
}

void SplashScreen::FormCreate()
{
    setFixedSize(PictureSize);
    const QString version = GetAppProductVersion();
    lblversion->setText(version);
    lblversion2->setText(version);
    lblversion->move(163, 82);
    // One pixel to the right and below the other label. Both lie within the light plate that
    // SplashPicture paints from (150, 76) with a size of 110 by 24.
    lblversion2->move(164, 83);
}

void SplashScreen::ShowAndPaint()
{
    CentreOnScreen(this);
    show();
    // repaint draws at once, whereas update would wait for an event loop that may not be running
    // yet.
    repaint();
    // User input stays queued, so no click or key is handled in the middle of the start.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::showEvent(QShowEvent *event)
{
    // The label's empty pixmap marks the first show; later shows reuse the picture.
    if (Splash->pixmap().isNull())
        Splash->setPixmap(LoadingPicture());
    QWidget::showEvent(event);
}

QPixmap SplashScreen::SplashPicture()
{
    // A new QPixmap has undefined content; the gradient fill covers all of it.
    QPixmap picture(PictureSize);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, 0, 173);
    gradient.setColorAt(0, QColor(0x00, 0x00, 0x51));
    gradient.setColorAt(1, QColor(0x79, 0x79, 0xFF));
    p.fillRect(picture.rect(), gradient);
    p.fillRect(QRect(150, 76, 110, 24), QColor(0xF0, 0xF0, 0xF0));

    QFont title(QStringLiteral("Tahoma"));
    title.setBold(true);
    title.setPixelSize(30);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 18, 416, 50), Qt::AlignCenter, QStringLiteral("Vandor Relay"));

    p.end();
    return picture;
}

QPixmap SplashScreen::LoadingPicture()
{
    // The loading line is added to a finished picture, so SplashPicture alone gives the one
    // without it.
    QPixmap picture = SplashPicture();
    QPainter p(&picture);
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(12);
    p.setFont(sub);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 120, 416, 30), Qt::AlignCenter, QStringLiteral("Loading your messages and settings..."));
    p.end();
    return picture;
}
