#include "platform/ui/LineEditStart.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

namespace {
void ShowFromStart(QLineEdit *Edit)
{
    // setText leaves the caret at the end; a caret placed elsewhere stays.
    if (Edit->cursorPosition() != Edit->text().size() || Edit->text().isEmpty() || Edit->isModified() ||
        Edit->hasFocus() || Edit->hasSelectedText() ||
        qobject_cast<QAbstractSpinBox *>(Edit->parentWidget()))
        return;
    Edit->setCursorPosition(0);
}
} // namespace

void ShowLineEditsFromStart(QWidget *Shown)
{
    if (auto *edit = qobject_cast<QLineEdit *>(Shown)) {
        ShowFromStart(edit);
        return;
    }
    if (!Shown->isWindow())
        return;
    for (QLineEdit *edit : Shown->findChildren<QLineEdit *>())
        if (edit->window() == Shown)
            ShowFromStart(edit);
}
