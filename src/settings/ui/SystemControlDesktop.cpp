/*
 * Passes open and help requests to helper functions, and runs a modal Qt colour picker around the
 * caller's custom colours.
 */
#include "settings/ui/SystemControlDesktop.h"
#include "settings/MainServices.h"
#include "shared/FileRoutines.h"
#include <QColorDialog>

bool SystemControlDesktop::OpenTarget(QWidget *, const QString &target)
{
    return ShellExecuteSafe(target, QString(), svOpen);
}

void SystemControlDesktop::ShowHelpContext(int) { ShowHelpTopic(QString()); }

bool SystemControlDesktop::ChooseColor(QWidget *owner, QColor &color, QList<QColor> &customColors)
{
    // Qt holds custom colours in one application-wide set, so they are loaded before the dialog is
    // built.
    for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, customColors[i]);
    QColorDialog dialog(color, owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog, false);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Runs even after Cancel, so edited custom colours are kept while color stays unchanged; the
    // list never grows.
    for (int i = 0; i < customColors.size() && i < QColorDialog::customCount(); ++i)
        customColors[i] = QColorDialog::customColor(i);
    if (ok)
        color = dialog.selectedColor();
    return ok;
}
