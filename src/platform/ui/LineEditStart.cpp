#include "platform/ui/LineEditStart.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

namespace {
void ShowFromStart(QLineEdit *Edit)
{
    if (Edit->cursorPosition() != Edit->text().size() || Edit->text().isEmpty() || Edit->isModified() ||
        Edit->hasFocus() || Edit->hasSelectedText() || qobject_cast<QAbstractSpinBox *>(Edit->parentWidget()))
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

void ShowProgramTextsFromStart(QLineEdit *Edit)
{
    // A hidden box is seen to when it is shown.
    QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit] {
        if (Edit->isVisible())
            ShowFromStart(Edit);
    });
}
