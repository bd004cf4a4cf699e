#pragma once
// The pending-message dialogs and the delay menus' action.
#include "data/RecordRoutines.h"
#include "shared/ui/DialogBase.h"

#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class Table;
class ColorComboBox;
class GlyphButton;

// Makes the current Inbox message pending with the delay named by the
// item's status tip ("1 hour", "2 days", ...); an item without a valid delay
// (or no item) opens "Move Message to Pending". Raises "Not Inbox!" for
// another table. False when cancelled or when marking failed.
bool MoveMessageToPendingWithDelay(QAction *Item, Table *Dataset);

// "Move Message to Pending": prefilled from Record unless New; on OK fills
// Record and gives true.
bool ShowPendingMessageDialog(PendingMessageRecord &Record, bool New);
// "Pending Message Options": stores the pending settings on OK and gives
// true.
bool ShowPendingOptions();

// Fills a combo with the follow-up flags 0 ("None") to 7 ("Flag Complete"),
// each with its glyph and its number as the item's data.
void FillFollowUpFlagCombo(QComboBox *Combo);
// The flag number of the selected item; -1 when none is selected.
int SelectedFollowUpFlag(const QComboBox *Combo);
// Selects the item of the flag; none when there is no such item.
void SelectFollowUpFlag(QComboBox *Combo, int Flag);

// "Move Message to Pending": when the message is due, its follow-up flag and
// a comment.
class PendingMessageDialog : public DialogBase {
    Q_OBJECT
public:
    explicit PendingMessageDialog(QWidget *parent = nullptr);

    // Shows a record's settings.
    void SetRecord(const PendingMessageRecord &Record);
    // The settings chosen.
    PendingMessageRecord GetRecord() const;

    QGroupBox *grpDueDate = nullptr;
    QRadioButton *rdbResponseIn = nullptr;
    QComboBox *cmbDelay = nullptr;
    QRadioButton *rdbResponseBy = nullptr;
    QDateEdit *dtpDueDate = nullptr;
    QRadioButton *rdbNoDueDate = nullptr;
    QLabel *lblFlag = nullptr;
    QComboBox *cmbFlag = nullptr;
    QLabel *lblComments = nullptr;
    QPlainTextEdit *memComments = nullptr;
    GlyphButton *btnOptions = nullptr;
    GlyphButton *btnOK = nullptr;
    GlyphButton *btnCancel = nullptr;
    GlyphButton *btnHelp = nullptr;

protected:
    bool FormCloseQuery(int result) override;

private:
    // The date shows the day the delay ends on; the delay, the time to the
    // date chosen. Neither then chooses its own line.
    void DateFollowsDelay();
    void DelayFollowsDate();
    bool m_following = false;
};

// "Pending Message Options": how pending messages show, the default delay and
// flag, and the folder the original goes to.
class PendingOptionsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit PendingOptionsDialog(QWidget *parent = nullptr);

    QComboBox *cmbDisplayPendingInInbox = nullptr;
    QComboBox *cmbDisplayPendingWhenProcessing = nullptr;
    QCheckBox *chkOverdueColor = nullptr;
    ColorComboBox *cmbOverdueColor = nullptr;
    QComboBox *cmbDefaultReminder = nullptr;
    QComboBox *cmbDefaultFlag = nullptr;
    QGroupBox *grpOriginalMessage = nullptr;
    QRadioButton *rdbLeaveOriginal = nullptr;
    QRadioButton *rdbMoveOriginal = nullptr;
    QLineEdit *edtPendingFolder = nullptr;
    GlyphButton *btnSelectFolder = nullptr;
    QLabel *lblFolderNote = nullptr;
    GlyphButton *btnOK = nullptr;
    GlyphButton *btnCancel = nullptr;
    GlyphButton *btnHelp = nullptr;

protected:
    bool FormCloseQuery(int result) override;

private:
    void UpdateControls();
    void SaveSettings();
};
