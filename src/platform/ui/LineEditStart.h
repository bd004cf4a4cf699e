#pragma once
// A one-line edit box that shows a value the program gave it (a long server
// name, folder path or subject) shows the start of the value, not its tail:
// QLineEdit::setText leaves the caret at the end, and the box scrolls to
// show the caret. The application object calls these for every line edit.

class QLineEdit;
class QWidget;

// After a widget was shown (a window opening, a wizard page coming into
// view): puts the caret at the start of Shown when it is a line edit, else
// of every line edit in Shown when it is a window.
void ShowLineEditsFromStart(QWidget *Shown);
// Before a line edit is first shown: a text the program gives it while it
// is shown (the next record of a record window) shows from its start too.
void ShowProgramTextsFromStart(QLineEdit *Edit);
// Before a line edit is drawn: a text or caret it did not have when it was
// last drawn or lost the focus is the program's, and shows from its start.
// This catches a text set while the box's signals were blocked (a window
// filling its controls again under QSignalBlocker), which the signals above
// never report.
void ShowNewProgramTextFromStart(QLineEdit *Edit);
// When a line edit loses the focus: its text and caret are the user's.
void NoteUsersLineEdit(QLineEdit *Edit);

// Either way a box is left alone when its caret is not at the end of the
// text (where setText leaves it), when the user typed in it since the
// program last set its text, when it has a selection, when it is the
// editor inside a spin box (whose caret picks the section a date edit
// steps); a box already shown also when it has the focus (its own code
// reworking what the user types places the caret itself). The editor
// inside a combo box is set to its start only when it comes into view
// without the focus: while it shows, the user goes on typing after a
// choice from its list or from earlier searches.
