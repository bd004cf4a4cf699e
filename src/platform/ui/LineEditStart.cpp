#include "platform/ui/LineEditStart.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QVariantList>

namespace {
// Shown: the box is coming into view, so nobody is typing in it even when
// it is to have the focus.
void ShowFromStart(QLineEdit *Edit, bool Shown)
{
    const bool inCombo = qobject_cast<QComboBox *>(Edit->parentWidget()) != nullptr;
    if (Edit->cursorPosition() != Edit->text().size() || Edit->text().isEmpty() || Edit->isModified() ||
        (!Shown && Edit->hasFocus()) || Edit->hasSelectedText() ||
        qobject_cast<QAbstractSpinBox *>(Edit->parentWidget()) || (inCombo && (!Shown || Edit->hasFocus())))
        return;
    Edit->setCursorPosition(0);
}

// The text and caret of a box when it was last drawn or lost the focus.
const char *const SeenState = "vrSeenTextAndCaret";
QVariantList State(const QLineEdit *Edit) { return {Edit->text(), Edit->cursorPosition()}; }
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

void ShowNewProgramTextFromStart(QLineEdit *Edit)
{
    // Only the program changes the text or caret of a box without the focus
    // (setText puts the caret at the end also for the same text).
    const QVariantList now = State(Edit);
    if (Edit->property(SeenState).toList() == now)
        return;
    ShowFromStart(Edit, false);
    Edit->setProperty(SeenState, State(Edit));
}

void NoteUsersLineEdit(QLineEdit *Edit) { Edit->setProperty(SeenState, State(Edit)); }
