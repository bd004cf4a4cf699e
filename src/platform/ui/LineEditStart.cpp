#include "platform/ui/LineEditStart.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
// Shown: the box is coming into view, so nobody is typing in it even when
// it is to have the focus.
void ShowFromStart(QLineEdit *Edit, bool Shown)
{
    if (Edit->cursorPosition() != Edit->text().size() || Edit->text().isEmpty() || Edit->isModified() ||
        (!Shown && Edit->hasFocus()) || Edit->hasSelectedText() ||
        qobject_cast<QAbstractSpinBox *>(Edit->parentWidget()) || qobject_cast<QComboBox *>(Edit->parentWidget()))
        return;
    Edit->setCursorPosition(0);
}
} // namespace

void ShowLineEditsFromStart(QWidget *Shown)
{
    if (auto *edit = qobject_cast<QLineEdit *>(Shown)) {
        ShowFromStart(edit, true);
        return;
    }
    if (!Shown->isWindow())
        return;
    for (QLineEdit *edit : Shown->findChildren<QLineEdit *>())
        if (edit->window() == Shown)
            ShowFromStart(edit, true);
}

void ShowProgramTextsFromStart(QLineEdit *Edit)
{
    // setText moves the caret to the end also when the text stays the same
    // (no textChanged then), and keeps it there without moving it when it
    // was there (no cursorPositionChanged then). A hidden box is seen to
    // when it is shown.
    const auto fromStart = [Edit] {
        if (Edit->isVisible())
            ShowFromStart(Edit, false);
    };
    QObject::connect(Edit, &QLineEdit::textChanged, Edit, fromStart);
    QObject::connect(Edit, &QLineEdit::cursorPositionChanged, Edit, fromStart);
}
