#pragma once
// The OK, Cancel and Help buttons at the foot of the field dialogs.
class QHBoxLayout;
class QString;
class QWidget;
class TsitBitBtn;

// A row with the buttons on the right (btnOK, btnCancel, btnHelp); Help opens
// the help topic.
QHBoxLayout *MakeOkCancelHelpRow(QWidget *dialog, const QString &helpTopic, TsitBitBtn *&ok, TsitBitBtn *&cancel,
                                 TsitBitBtn *&help);
