#pragma once
// The OK, Cancel and Help buttons at the foot of the field dialogs.
class QHBoxLayout;
class QString;
class QWidget;
class GlyphButton;

// A row with the buttons on the right (btnOK, btnCancel, btnHelp); Help opens
// the help topic.
QHBoxLayout *MakeOkCancelHelpRow(QWidget *dialog, const QString &helpTopic, GlyphButton *&ok, GlyphButton *&cancel,
                                 GlyphButton *&help);
