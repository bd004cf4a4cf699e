#pragma once
#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// What the shared controls ask of the desktop: opening a link, the help of a
// Help button, the colour dialog.
class ControlDesktop {
public:
    virtual ~ControlDesktop() = default;
    // Opens a web address, file or folder with the desktop's program for it
    // (the shell routine ShellExecuteSafe with "open"); false when nothing opened.
    virtual bool OpenTarget(QWidget *owner, const QString &target) = 0;
    // Shows the help of a help context number.
    virtual void ShowHelpContext(int helpContext) = 0;
    // The colour dialog, opened fully on Color with the sixteen custom colours;
    // true with the chosen colour (and the custom colours as the user left
    // them) when confirmed.
    virtual bool ChooseColor(QWidget *owner, QColor &color, QList<QColor> &customColors) = 0;
};
