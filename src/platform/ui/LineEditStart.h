#pragma once
// A one-line edit box that a window opens with a value shows the start of
// the value (a long server name, folder path or subject), not its tail:
// QLineEdit::setText leaves the caret at the end, and the box scrolls to
// show the caret. The application object calls this after a widget was
// shown (a window opening, a wizard page coming into view).

class QWidget;

// Puts the caret at the start of Shown when it is a line edit, else of every
// line edit in Shown when it is a window, when the caret is at the end of
// the text (where setText leaves it), unless the user typed in the box since
// the program last set its text, the box has the focus or a selection, or it
// is the editor inside a spin box (whose caret picks the section a date edit
// steps).
void ShowLineEditsFromStart(QWidget *Shown);
