#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Desktop actions of the shared controls that tests replace, so that a test
// that clicks a link never starts a browser.
namespace UiHooks {
// Opens a web address, file or folder with the desktop's program for it
// (the shell routine ShellExecuteSafe with "open"); false when nothing opened.
extern std::function<bool(QWidget *owner, const QString &target)> OpenTarget;
// Shows the help topic of a help context number. The program's help installs
// it at start-up; until then a Help button does nothing.
extern std::function<void(int helpContext)> ShowHelpContext;
// The colour dialog, opened fully on Color with the sixteen custom colours;
// true with the chosen colour (and the custom colours as the user left them)
// when confirmed.
extern std::function<bool(QWidget *owner, QColor &color, QList<QColor> &customColors)> ChooseColor;
// Restores the desktop's own behaviour.
void Reset();
}
