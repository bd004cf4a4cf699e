/*
 * Gives the hooks their desktop defaults, which Reset puts back after a replacement.
 * ShowHelpContext has no default and starts empty; calling an empty std::function throws, so
 * callers must test it first.
 */
#include "shared/ui/UiHooks.h"
#include "shared/KFileRoutine.h"
#include <QColorDialog>

namespace UiHooks {
namespace {
bool DesktopOpen(QWidget *, const QString &target) { return ShellExecuteSafe(target, QString(), svOpen); }

bool ColorDialog(QWidget *owner, QColor &color, QList<QColor> &customColors)
{
    // QColorDialog keeps one set of custom colours for the whole application, so the caller's list
    // is copied in before and back out afterwards, even on Cancel.
    for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, customColors[i]);
    QColorDialog dialog(color, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog, false);
    const bool ok = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
        customColors[i] = QColorDialog::customColor(i);
    if (ok)
        color = dialog.selectedColor();
    return ok;
}
}

std::function<bool(QWidget *, const QString &)> OpenTarget = DesktopOpen;
std::function<void(int)> ShowHelpContext;
std::function<bool(QWidget *, QColor &, QList<QColor> &)> ChooseColor = ColorDialog;

void Reset()
{
    OpenTarget = DesktopOpen;
    ShowHelpContext = nullptr;
    ChooseColor = ColorDialog;
}
}
