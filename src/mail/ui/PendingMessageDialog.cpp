/*
 * Asks for the due date, flag and comment of a pending message, edits the options for such
 * messages, and carries out the delay menu commands. In the message dialog the delay and the date
 * follow each other, m_following keeps one update from setting off the other, and the checked
 * radio button decides which of them GetRecord uses. The options dialog copies the live settings
 * into its controls when built and writes them back only after FormCloseQuery has accepted OK. A
 * menu command with a readable delay skips the message dialog; otherwise the dialog supplies the
 * record.
 */
#include "mail/ui/PendingMessageDialog.h"
#include "settings/HelpTopics.h"

#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "mail/MailAccount.h"
#include "mail/PendingDelays.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/GlyphButton.h"
#include "platform/ProgramServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Stored in place of a colour when overdue messages are not coloured; the options dialog shows it
// as an unticked box.
const int kNoColouring = 0x1FFFFFFF;
// The colour offered while none is set, so that ticking the box starts from a usable one.
const int kRed = 255;
const QString kDefaultDelay = QStringLiteral("1 day");

GlyphButton *Button(GlyphButton::GlyphButtonKind kind, const char *name, QWidget *parent)
{
    return Named(new GlyphButton(kind, parent), name);
}

// Display choices of pending messages, by the settings' values 0 to 2.
const QStringList &DisplayChoices()
{
    // The position in this list is the value stored in the settings, so the order must not change.
    static const QStringList choices = {QStringLiteral("Never"), QStringLiteral("Only if message is past Due Date"),
                                        QStringLiteral("Always")};
    return choices;
}

QDate Today() { return DateTimeToQDate(Now()); }

// The short date format as a date picker's display format: the Delphi month
// letters "m" are Qt's "M", "/" stands for the date separator.
QString PickerDateFormat()
{
    const FormatSettings &fs = GlobalFormatSettings();
    // With "." as the date separator, "dd/mm/yyyy" becomes "dd.MM.yyyy". The month letter matters
    // because "m" means minutes in Qt.
    QString format;
    for (const QChar c : fs.ShortDateFormat)
        format += c == QLatin1Char('m') ? QLatin1Char('M') : c == QLatin1Char('/') ? fs.DateSeparator : c;
    return format;
}

} // namespace

// ---- the flag combo -------------------------------------------------------------------------------

void FillFollowUpFlagCombo(QComboBox *Combo)
{
    Combo->clear();
    Combo->setIconSize(ImageRegistry::IconSize(ImageList::Reminder));
    // The flag number is kept as item data, which the two functions below rely on. Flag 0 has no
    // picture, so the images are shifted by one: flag 1 uses image 0 and flag 7 image 6.
    for (int flag = 0; flag <= 7; ++flag) {
        const QIcon icon = flag > 0 ? ImageRegistry::Icon(ImageList::Reminder, flag - 1) : QIcon();
        Combo->addItem(icon, FollowUpFlagName(flag), flag);
    }
}

// Gives -1 when nothing is selected, the same value a cleared record carries for its flag.
int SelectedFollowUpFlag(const QComboBox *Combo)
{
    return Combo->currentIndex() < 0 ? -1 : Combo->currentData().toInt();
}

// A flag that is not in the list, such as -1, is not found and leaves the box without a selection,
// so SelectedFollowUpFlag returns -1 again.
void SelectFollowUpFlag(QComboBox *Combo, int Flag) { Combo->setCurrentIndex(Combo->findData(Flag)); }

// ---- "Move Message to Pending" -----------------------------------------------------------------------

PendingMessageDialog::PendingMessageDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgPendingMessage"));
    setWindowTitle(QStringLiteral("Move Message to Pending"));

    grpDueDate = Named(new QGroupBox(QStringLiteral("Due Date"), this), "grpDueDate");
    rdbResponseIn = Named(new QRadioButton(QStringLiteral("Response required in:"), grpDueDate), "rdbResponseIn");
    cmbDelay = Named(new QComboBox(grpDueDate), "cmbDelay");
    // Editable, so that delays outside the list can be typed; NoInsert keeps Enter from adding
    // them to the list.
    cmbDelay->setEditable(true);
    cmbDelay->setInsertPolicy(QComboBox::NoInsert);
    rdbResponseBy = Named(new QRadioButton(QStringLiteral("Response required by:"), grpDueDate), "rdbResponseBy");
    dtpDueDate = Named(new QDateEdit(grpDueDate), "dtpDueDate");
    dtpDueDate->setCalendarPopup(true);
    // An empty short date format leaves the picker its own default format.
    if (!PickerDateFormat().isEmpty())
        dtpDueDate->setDisplayFormat(PickerDateFormat());
    rdbNoDueDate = Named(new QRadioButton(QStringLiteral("No due date"), grpDueDate), "rdbNoDueDate");
    auto *due = new QGridLayout(grpDueDate);
    due->addWidget(rdbResponseIn, 0, 0);
    due->addWidget(cmbDelay, 0, 1);
    due->addWidget(rdbResponseBy, 1, 0);
    due->addWidget(dtpDueDate, 1, 1);
    due->addWidget(rdbNoDueDate, 2, 0, 1, 2);
    due->setColumnStretch(1, 1);

    lblFlag = Named(new QLabel(QStringLiteral("Flag:"), this), "lblFlag");
    cmbFlag = Named(new QComboBox(this), "cmbFlag");
    lblFlag->setBuddy(cmbFlag);
    lblComments = Named(new QLabel(QStringLiteral("Comments:"), this), "lblComments");
    memComments = Named(new QPlainTextEdit(this), "memComments");
    // Tab moves on to the next control instead of putting a tab into the comment.
    memComments->setTabChangesFocus(true);
    lblComments->setBuddy(memComments);

    btnOptions = NamedButton(QStringLiteral("Options..."), "btnOptions", this);
    btnOK = Button(GlyphButton::bkOK, "btnOK", this);
    btnOK->setDefault(true);
    btnCancel = Button(GlyphButton::bkCancel, "btnCancel", this);
    btnHelp = Button(GlyphButton::bkHelp, "btnHelp", this);

    auto *flagRow = new QHBoxLayout;
    flagRow->addWidget(lblFlag);
    flagRow->addWidget(cmbFlag, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOptions);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpDueDate);
    layout->addLayout(flagRow);
    layout->addWidget(lblComments);
    layout->addWidget(memComments, 1);
    layout->addLayout(buttons);
    resize(380, 320);

    // Creation: the delays with "1 day" (or the default delay) and the day
    // that delay ends on, and the default flag.
    cmbDelay->addItems(PendingDelays());
    // Set after the items, because filling an empty box selects its first entry, "1 hour".
    cmbDelay->setEditText(kDefaultDelay);
    // Stays only if DateFollowsDelay below gets no end day from the delay.
    dtpDueDate->setDate(Today().addDays(7));
    rdbResponseIn->setChecked(true);
    const QString defaultDelay = Options().DefaultPendingMessageDelay;
    // "None", in upper or lower case, chooses no due date and leaves "1 day" in the box, ready if
    // the user switches. An empty setting keeps "1 day" chosen.
    if (SameText(defaultDelay, QStringLiteral("None"))) {
        rdbNoDueDate->setChecked(true);
    } else if (!defaultDelay.isEmpty()) {
        cmbDelay->setEditText(defaultDelay);
        rdbResponseIn->setChecked(true);
    }
    // The change handlers are connected further down, so filling the boxes up to here does not
    // move the radio choice.
    DateFollowsDelay();
    FillFollowUpFlagCombo(cmbFlag);
    SelectFollowUpFlag(cmbFlag, Options().PendingMessageDefaultGlyph);

    // Changing the delay or the date chooses it, and the other follows.
    connect(cmbDelay, &QComboBox::editTextChanged, this, [this] {
        // Set while the code itself fills the box; only a change by the user may choose the radio
        // button and move the date.
        if (m_following)
            return;
        rdbResponseIn->setChecked(true);
        DateFollowsDelay();
    });
    connect(dtpDueDate, &QDateEdit::dateChanged, this, [this] {
        if (m_following)
            return;
        rdbResponseBy->setChecked(true);
        DelayFollowsDate();
    });
    // Its OK keeps the options at once, as the Options dialog's OK keeps its
    // own (inside Options, they wait for that dialog's OK or Cancel).
    connect(btnOptions, &QPushButton::clicked, this, [] {
        if (ShowPendingOptions())
            Services().optionsDialogHost->SaveEntries();
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopics::MoveToPending); });
}

// Moves the date to the day on which the delay in the box ends, counted from now. A text that
// yields no day, for example one still being typed, leaves the date alone.
void PendingMessageDialog::DateFollowsDelay()
{
    const SerialDateTime day = PendingDelayEndDay(cmbDelay->currentText(), Now());
    if (day == 0)
        return;
    // Without this guard the new date would count as the user's: it would choose "Response
    // required by" and rewrite the delay being typed. The old value comes back when the function
    // is left, also by an exception.
    const QScopedValueRollback<bool> following(m_following, true);
    dtpDueDate->setDate(DateTimeToQDate(day));
}

// The reverse way: describes the chosen day as a delay from now, taking the configured start time
// into account. No text for the day leaves the delay box alone.
void PendingMessageDialog::DelayFollowsDate()
{
    const QString delay = PendingDelayTextToDay(QDateToDateTime(dtpDueDate->date()),
                                                Options().DatedPendingMessageStartTime, Now());
    if (delay.isEmpty())
        return;
    // Without the guard, the new delay text would choose "Response required in" and set the date
    // again.
    const QScopedValueRollback<bool> following(m_following, true);
    cmbDelay->setEditText(delay);
}

// Shows a stored record in place of the defaults from the constructor. The due date is split into
// a choice, a delay text and a day, and either of the last two may be absent.
void PendingMessageDialog::SetRecord(const PendingMessageRecord &Record)
{
    const PendingDueDisplay display = PendingDueDateDisplay(Record.DueDate, Now());
    // Filling the boxes would choose them; the choice is set last. The box
    // not filled follows the one that is.
    {
        // The guard ends with this block; the two follow functions called next set it for
        // themselves.
        const QScopedValueRollback<bool> following(m_following, true);
        if (!display.DelayText.isEmpty())
            cmbDelay->setEditText(display.DelayText);
        if (display.Day != 0)
            dtpDueDate->setDate(DateTimeToQDate(display.Day));
    }
    // A known day is the firmer value, so the delay is derived from it; without one, the date
    // comes from the delay text.
    if (display.Day != 0)
        DelayFollowsDate();
    else
        DateFollowsDelay();
    switch (display.Choice) {
    case pdcRespondIn: rdbResponseIn->setChecked(true); break;
    case pdcRespondBy: rdbResponseBy->setChecked(true); break;
    case pdcNoDueDate: rdbNoDueDate->setChecked(true); break;
    }
    SelectFollowUpFlag(cmbFlag, Record.Flag);
    memComments->setPlainText(Record.Comments);
}

// Reads the controls into a new record. "Response required in" is the fallback when neither of the
// other two buttons is checked. Both the delay text and the date are handed over, and the choice
// says which one counts. The current time is taken at this call, not when the window opened.
PendingMessageRecord PendingMessageDialog::GetRecord() const
{
    const PendingDueChoice choice = rdbResponseBy->isChecked() ? pdcRespondBy
                                     : rdbNoDueDate->isChecked() ? pdcNoDueDate
                                                                 : pdcRespondIn;
    PendingMessageRecord record;
    SetPendingMessageRecord(PendingDueDateOfChoice(choice, cmbDelay->currentText(),
                                                   QDateToDateTime(dtpDueDate->date()),
                                                   Options().DatedPendingMessageStartTime, Now()),
                            SelectedFollowUpFlag(cmbFlag), memComments->toPlainText(), record);
    return record;
}

bool PendingMessageDialog::FormCloseQuery(int result)
{
    // Only a chosen date can be refused, and only whole days are compared: today passes, yesterday
    // does not. The date box may show a past day while another choice is checked.
    if (result == mrOK && rdbResponseBy->isChecked() && dtpDueDate->date() < Today()) {
        Services().prompter->Message(QStringLiteral("You cannot choose a Due Date in the past"),
                                     MsgKind::Information, mbOK);
        return false;
    }
    return true;
}

bool ShowPendingMessageDialog(PendingMessageRecord &Record, bool New)
{
    // For a new message the incoming Record is not read, so the defaults from the Options stay in
    // the dialog. Record is replaced as a whole after OK and keeps its content otherwise.
    PendingMessageDialog dialog(QApplication::activeWindow());
    if (!New)
        dialog.SetRecord(Record);
    if (dialog.exec() != mrOK)
        return false;
    Record = dialog.GetRecord();
    return true;
}

// ---- "Pending Message Options" -------------------------------------------------------------------------

PendingOptionsDialog::PendingOptionsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgPendingOptions"));
    setWindowTitle(QStringLiteral("Pending Message Options"));

    auto *grid = new QGridLayout;
    cmbDisplayPendingInInbox = Named(new QComboBox(this), "cmbDisplayPendingInInbox");
    cmbDisplayPendingInInbox->addItems(DisplayChoices());
    cmbDisplayPendingWhenProcessing = Named(new QComboBox(this), "cmbDisplayPendingWhenProcessing");
    cmbDisplayPendingWhenProcessing->addItems(DisplayChoices());
    chkOverdueColor =
        Named(new QCheckBox(QStringLiteral("Show overdue messages in the following color:"), this), "chkOverdueColor");
    cmbOverdueColor = Named(new ColorComboBox(this), "cmbOverdueColor");
    cmbDefaultReminder = Named(new QComboBox(this), "cmbDefaultReminder");
    cmbDefaultReminder->setEditable(true);
    cmbDefaultReminder->setInsertPolicy(QComboBox::NoInsert);
    // "None" is offered besides the delays. Other text can be typed, so FormCloseQuery checks it.
    cmbDefaultReminder->addItem(QStringLiteral("None"));
    cmbDefaultReminder->addItems(PendingDelays());
    cmbDefaultFlag = Named(new QComboBox(this), "cmbDefaultFlag");
    FillFollowUpFlagCombo(cmbDefaultFlag);
    const auto label = [this, grid](const QString &caption, QWidget *buddy, int row) {
        auto *text = new QLabel(caption, this);
        text->setBuddy(buddy);
        grid->addWidget(text, row, 0);
        grid->addWidget(buddy, row, 1);
    };
    label(QStringLiteral("Show Pending messages in Inbox:"), cmbDisplayPendingInInbox, 0);
    label(QStringLiteral("Show Pending messages when Processing:"), cmbDisplayPendingWhenProcessing, 1);
    grid->addWidget(chkOverdueColor, 2, 0);
    grid->addWidget(cmbOverdueColor, 2, 1);
    label(QStringLiteral("Default Reminder:"), cmbDefaultReminder, 3);
    label(QStringLiteral("Default Flag:"), cmbDefaultFlag, 4);
    grid->setColumnStretch(1, 1);

    grpOriginalMessage = Named(new QGroupBox(QStringLiteral("Original Message"), this), "grpOriginalMessage");
    rdbLeaveOriginal = Named(new QRadioButton(QStringLiteral("Leave the original message in the Inbox of the mail account"),
                                              grpOriginalMessage),
                             "rdbLeaveOriginal");
    rdbMoveOriginal = Named(new QRadioButton(QStringLiteral("Move the original message to the mail account folder:"),
                                             grpOriginalMessage),
                            "rdbMoveOriginal");
    edtPendingFolder = Named(new QLineEdit(grpOriginalMessage), "edtPendingFolder");
    btnSelectFolder = NamedButton(QStringLiteral("Select..."), "btnSelectFolder", grpOriginalMessage);
    lblFolderNote = Named(new QLabel(QStringLiteral("Note: You should create a new folder that is not used for other "
                                                    "messages"),
                                     grpOriginalMessage),
                          "lblFolderNote");
    lblFolderNote->setWordWrap(true);
    auto *original = new QGridLayout(grpOriginalMessage);
    original->addWidget(rdbLeaveOriginal, 0, 0, 1, 2);
    original->addWidget(rdbMoveOriginal, 1, 0, 1, 2);
    original->addWidget(edtPendingFolder, 2, 0);
    original->addWidget(btnSelectFolder, 2, 1);
    original->addWidget(lblFolderNote, 3, 0, 1, 2);
    original->setColumnMinimumWidth(0, 300);

    btnOK = Button(GlyphButton::bkOK, "btnOK", this);
    btnOK->setDefault(true);
    btnCancel = Button(GlyphButton::bkCancel, "btnCancel", this);
    btnHelp = Button(GlyphButton::bkHelp, "btnHelp", this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(grpOriginalMessage);
    layout->addStretch();
    layout->addLayout(buttons);

    // Show: the settings as they are.
    const LiveSettings &o = Options();
    // A stored value outside 0 to 2 shows as no selection, rather than as a choice the user never
    // made.
    cmbDisplayPendingInInbox->setCurrentIndex(o.DisplayPendingInInbox >= 0 && o.DisplayPendingInInbox <= 2
                                                  ? o.DisplayPendingInInbox
                                                  : -1);
    cmbDisplayPendingWhenProcessing->setCurrentIndex(
        o.DisplayPendingWhenProcessing >= 0 && o.DisplayPendingWhenProcessing <= 2 ? o.DisplayPendingWhenProcessing
                                                                                    : -1);
    const bool colouring = o.PendingMessageOverdueColor != kNoColouring;
    chkOverdueColor->setChecked(colouring);
    cmbOverdueColor->SetColorValue(colouring ? o.PendingMessageOverdueColor : kRed);
    // A stored delay that cannot be read is shown as "1 day".
    cmbDefaultReminder->setEditText(IsPendingDelayOrNone(o.DefaultPendingMessageDelay) ? o.DefaultPendingMessageDelay
                                                                                      : kDefaultDelay);
    edtPendingFolder->setText(o.PendingMessageFolder);
    // The original can only be moved in the mail account.
    grpOriginalMessage->setEnabled(o.RetrieveMethod == RetrievalMethod::ImapAccount);
    SelectFollowUpFlag(cmbDefaultFlag, o.PendingMessageDefaultGlyph);
    // No setting of its own records this choice: a stored folder means move, an empty one means
    // leave. SaveSettings writes it the same way.
    if (grpOriginalMessage->isEnabled() && !o.PendingMessageFolder.isEmpty())
        rdbMoveOriginal->setChecked(true);
    else
        rdbLeaveOriginal->setChecked(true);
    // Called by hand because the signals are connected only below, after the settings are in the
    // controls.
    UpdateControls();

    // Typing a folder chooses moving and clearing the box chooses leaving, so the radio buttons
    // agree with the text.
    connect(edtPendingFolder, &QLineEdit::textChanged, this, [this](const QString &text) {
        (text.isEmpty() ? rdbLeaveOriginal : rdbMoveOriginal)->setChecked(true);
    });
    // The two buttons exclude each other, so this one signal covers a switch in either direction.
    connect(rdbMoveOriginal, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(chkOverdueColor, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(btnSelectFolder, &QPushButton::clicked, this, [this] {
        QString folder = edtPendingFolder->text();
        // The Inbox may be picked only when messages are not retrieved from it, as the original
        // must not go back to the folder it came from. After a choice, setting the text also
        // checks "Move" through the handler above.
        if (Services().mailFolderPicker->SelectFolder(
                QStringLiteral("Select the mail account folder where Vandor Relay should move the "
                               "original message when you mark it as Pending"),
                folder, !RetrievalFolderIsInbox()))
            edtPendingFolder->setText(folder);
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopics::PendingOptions); });
}

void PendingOptionsDialog::UpdateControls()
{
    lblFolderNote->setEnabled(rdbMoveOriginal->isChecked());
    cmbOverdueColor->setEnabled(chkOverdueColor->isChecked());
}

// Anything but OK closes without saving. For OK the checks run in turn, the first failure keeps
// the window open, and the settings are written only when all have passed.
bool PendingOptionsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    if (!IsPendingDelayOrNone(cmbDefaultReminder->currentText())) {
        if (Services().prompter->Message(QStringLiteral("You have not specified a valid default delay.  Do you want "
                                                        "to reset it to %1?")
                                             .arg(kDefaultDelay),
                                         MsgKind::Error, mbYesNo) != mrYes)
            return false;
        // After Yes the remaining checks still run with the corrected delay, so the window may
        // stay open for a missing folder.
        cmbDefaultReminder->setEditText(kDefaultDelay);
    }
    // The folder matters only if the group is enabled, which needs retrieval from a mail account.
    const bool moving = grpOriginalMessage->isEnabled() && rdbMoveOriginal->isChecked();
    // A move with no folder would be dropped unseen: it is asked for.
    if (moving && edtPendingFolder->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("You have not specified a mail account folder to move your pending messages"));
        edtPendingFolder->setFocus();
        return false;
    }
    // An original moved to the retrieval folder would still lie where new messages are looked for.
    if (moving && edtPendingFolder->text() == Options().MessageRetrievalFolder) {
        ShowError(QStringLiteral("The folder that you have specified for moving pending messages is the same as your "
                                 "retrieval (Inbox) folder.  Choose a different folder"));
        return false;
    }
    SaveSettings();
    return true;
}

// Changes the live settings only. Keeping them is left to the caller, as the Options button of the
// message dialog does with SaveEntries.
void PendingOptionsDialog::SaveSettings()
{
    LiveSettings &o = Options();
    o.DisplayPendingInInbox = cmbDisplayPendingInInbox->currentIndex();
    o.DisplayPendingWhenProcessing = cmbDisplayPendingWhenProcessing->currentIndex();
    // Unticking stores the marker instead of the colour, so the chosen colour is not remembered
    // and the next opening offers red.
    o.PendingMessageOverdueColor = chkOverdueColor->isChecked() ? cmbOverdueColor->ColorValue() : kNoColouring;
    o.DefaultPendingMessageDelay = cmbDefaultReminder->currentText();
    o.PendingMessageDefaultGlyph = SelectedFollowUpFlag(cmbDefaultFlag);
    const bool moving = grpOriginalMessage->isEnabled() && rdbMoveOriginal->isChecked();
    // An empty folder is what records "Leave the original message in the Inbox".
    o.PendingMessageFolder = moving ? edtPendingFolder->text() : QString();
}

bool ShowPendingOptions()
{
    PendingOptionsDialog dialog(QApplication::activeWindow());
    // True means that FormCloseQuery has already written the live settings.
    return dialog.exec() == mrOK;
}

// ---- the delay menus ---------------------------------------------------------------------------------

bool MoveMessageToPendingWithDelay(QAction *Item, Table *Dataset)
{
    // The calls below take no dataset and work on the data module's Inbox, so a call for another
    // table is refused before anything changes.
    if (!theDataModule || !Dataset || Dataset != theDataModule->tblInbox)
        throw EVandorError(QStringLiteral("Not Inbox!"));
    // A message that is already pending starts from its stored record, so a delay from the menu
    // changes the due date and keeps flag and comment. Otherwise the record is empty, with flag
    // -1.
    const bool pending = theDataModule->IsInboxMessagePending();
    PendingMessageRecord record;
    if (pending)
        theDataModule->GetInboxPendingSettings(record);
    else
        ClearPendingMessageRecord(record);
    double days = 0;
    // The delay is read from the item's status tip, not its caption. "2 hours" gives 2/24, about
    // 0.083 days, which is added to the current time. Without an item, or with a tip that is no
    // delay, the dialog asks instead, showing the stored values only if the message is already
    // pending.
    if (Item && PendingDelayToDays(Item->statusTip(), days)) {
        record.DueDate = Now() + days;
    } else if (!ShowPendingMessageDialog(record, !pending)) {
        // The dialog was cancelled, and the message has not been touched yet.
        return false;
    }
    return SetMessagePending(record, true);
}
