// The pending dialogs as a user works them, and the delay menus' action on
// the current Inbox message.

#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "WhenShown.h"
#include "FixedClock.h"
#include "data/FieldNames.h"
#include "mail/MailAccount.h"
#include "mail/PendingDelays.h"
#include "mail/ui/PendingMessageDialog.h"
#include "platform/Errors.h"
#include "platform/Table.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/GlyphButton.h"
#include "ScopedService.h"
#include "shell/ui/ProgramOptionsDialogHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const SerialDateTime kNow = EncodeDateTime(2024, 3, 5, 12, 0, 0);

template <class T> T *Child(QWidget &parent, const char *name)
{
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Replaces the text of an editable combo as a user types it.
void TypeInto(QComboBox *combo, const QString &text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo->lineEdit(), text);
}

// A click near the left edge: check boxes and radio buttons take clicks on
// their indicator and caption only.
void Click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

// A folder picker that answers with a fixed folder and remembers the question.
struct FakePicker : IMailFolderPicker {
    ScopedService<IMailFolderPicker> installed{&ProgramServices::mailFolderPicker, this};
    bool SelectFolder(const QString &Heading, QString &FolderText, bool AllowInbox) override
    {
        heading = Heading;
        allowInbox = AllowInbox;
        started = FolderText;
        FolderText = answer;
        return true;
    }
    bool SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                             const ImapServerSettings &) override
    {
        return SelectFolder(Heading, FolderText, AllowInbox);
    }
    QString heading, started, answer = QStringLiteral("Later");
    bool allowInbox = false;
};

class PendingMessageDialogTest : public DataModuleFixture {
protected:
    FixedClock clock{kNow};

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        Options().DefaultPendingMessageDelay = QStringLiteral("1 day");
        Options().PendingMessageDefaultGlyph = -1;
        Options().DatedPendingMessageStartTime = 7.0 / 24.0;
        Options().PendingMessageFolder.clear();
        Options().RetrieveMethod = RetrievalMethod::Pop3;
    }

    qint64 AddInbox(const QString &subject)
    {
        Table *inbox = dm->tblInbox;
        inbox->Append();
        inbox->FieldByName(FieldNames::Inbox::Subject).SetAsString(subject);
        inbox->FieldByName(FieldNames::Inbox::Status).SetAsInteger(1);
        inbox->Post();
        return inbox->CurrentKey();
    }
    QVariant InboxValue(qint64 key, const QString &field)
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT \"%1\" FROM Inbox WHERE \"Index\"=?").arg(field), {key},
                                       QVariant());
    }
};

TEST_F(PendingMessageDialogTest, MoveMessageDialogOffersTheDefaultsInThePartsOrder)
{
    Options().PendingMessageDefaultGlyph = 3;
    PendingMessageDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Move Message to Pending"));
    // Controls top to bottom, as a user tabs through them.
    const char *order[] = {"rdbResponseIn", "cmbDelay",  "rdbResponseBy", "dtpDueDate", "rdbNoDueDate",
                           "cmbFlag",       "memComments", "btnOptions",  "btnOK",      "btnCancel", "btnHelp"};
    int lastY = -1;
    int lastX = -1;
    dialog.show();
    for (const char *name : order) {
        QWidget *w = Child<QWidget>(dialog, name);
        ASSERT_NE(w, nullptr);
        const QPoint at = w->mapTo(&dialog, QPoint(0, 0));
        EXPECT_TRUE(at.y() > lastY || (at.y() >= lastY - 8 && at.x() > lastX)) << name;
        lastY = at.y();
        lastX = at.x();
    }
    EXPECT_EQ(dialog.rdbResponseIn->text(), QStringLiteral("Response required in:"));
    EXPECT_EQ(dialog.rdbResponseBy->text(), QStringLiteral("Response required by:"));
    EXPECT_EQ(dialog.rdbNoDueDate->text(), QStringLiteral("No due date"));
    EXPECT_EQ(dialog.btnOptions->text(), QStringLiteral("Options..."));

    QStringList delays;
    for (int i = 0; i < dialog.cmbDelay->count(); ++i)
        delays << dialog.cmbDelay->itemText(i);
    EXPECT_EQ(delays, PendingDelays());
    EXPECT_EQ(dialog.cmbDelay->currentText(), QStringLiteral("1 day"));
    EXPECT_TRUE(dialog.rdbResponseIn->isChecked());
    EXPECT_EQ(dialog.dtpDueDate->date(), QDate(2024, 3, 6));   // the day "1 day" ends on
    QStringList flags;
    for (int i = 0; i < dialog.cmbFlag->count(); ++i)
        flags << dialog.cmbFlag->itemText(i);
    EXPECT_EQ(flags, (QStringList{"None", "Red Flag", "Blue Flag", "Yellow Flag", "Orange Flag", "Green Flag",
                                  "Purple Flag", "Flag Complete"}));
    EXPECT_FALSE(dialog.cmbFlag->itemIcon(1).isNull());
    EXPECT_EQ(SelectedFollowUpFlag(dialog.cmbFlag), 3);
    KeepScreenshot(&dialog, QStringLiteral("dlgPendingMessage"));
    dialog.hide();

    // The default delay: "None" chooses no due date, another text goes into
    // the delay box.
    Options().DefaultPendingMessageDelay = QStringLiteral("none");
    Options().PendingMessageDefaultGlyph = -1;
    PendingMessageDialog none;
    EXPECT_TRUE(none.rdbNoDueDate->isChecked());
    EXPECT_EQ(none.cmbDelay->currentText(), QStringLiteral("1 day"));
    EXPECT_EQ(SelectedFollowUpFlag(none.cmbFlag), -1);
    Options().DefaultPendingMessageDelay = QStringLiteral("3 days");
    PendingMessageDialog three;
    EXPECT_TRUE(three.rdbResponseIn->isChecked());
    EXPECT_EQ(three.cmbDelay->currentText(), QStringLiteral("3 days"));
}

// Whatever the stored default delay, the dialog opens with the date that
// delay ends on: "in" and "by" never disagree.
TEST_F(PendingMessageDialogTest, TheDateAgreesWithTheDelayTheDialogOpensWith)
{
    const struct {
        SerialDateTime now;
        const char *defaultDelay, *choice, *delay;
        QDate date;
    } cases[] = {
        {kNow, "1 day", "rdbResponseIn", "1 day", QDate(2024, 3, 6)},
        {kNow, "None", "rdbNoDueDate", "1 day", QDate(2024, 3, 6)},
        {kNow, "", "rdbResponseIn", "1 day", QDate(2024, 3, 6)},
        {kNow, "8 hours", "rdbResponseIn", "8 hours", QDate(2024, 3, 5)},
        {kNow, "12 hours", "rdbResponseIn", "12 hours", QDate(2024, 3, 6)},   // midnight is the next day
        {kNow, "2 weeks", "rdbResponseIn", "2 weeks", QDate(2024, 3, 19)},
        {kNow, "4 weeks", "rdbResponseIn", "4 weeks", QDate(2024, 4, 2)},
        {EncodeDateTime(2024, 3, 5, 23, 30, 0), "1 hour", "rdbResponseIn", "1 hour", QDate(2024, 3, 6)},
        {EncodeDateTime(2026, 12, 15, 9, 0, 0), "1 day", "rdbResponseIn", "1 day", QDate(2026, 12, 16)},
        // A delay that does not read has no day: the date stays a week ahead.
        {kNow, "soon", "rdbResponseIn", "soon", QDate(2024, 3, 12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defaultDelay);
        clock.set(c.now);
        Options().DefaultPendingMessageDelay = QString::fromLatin1(c.defaultDelay);
        PendingMessageDialog dialog;
        EXPECT_TRUE(Child<QRadioButton>(dialog, c.choice)->isChecked());
        EXPECT_EQ(dialog.cmbDelay->currentText(), QString::fromLatin1(c.delay));
        EXPECT_EQ(dialog.dtpDueDate->date(), c.date);
        if (c.now == kNow && QByteArray(c.defaultDelay) == "1 day")
            KeepScreenshot(&dialog, QStringLiteral("dlgPendingMessage-agreeing"));
    }
}

// Changing the delay moves the date to the day it ends on; changing the date
// puts the time until then into the delay. Each chooses its own line only, and
// OK takes the line chosen.
TEST_F(PendingMessageDialogTest, TheDelayAndTheDateFollowEachOther)
{
    Options().DatedPendingMessageStartTime = EncodeDateTime(2020, 1, 1, 8, 0, 0);
    PendingMessageRecord record;
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        TypeInto(d.cmbDelay, QStringLiteral("4 days"));
        EXPECT_TRUE(d.rdbResponseIn->isChecked());
        EXPECT_EQ(d.dtpDueDate->date(), QDate(2024, 3, 9));
        TypeInto(d.cmbDelay, QStringLiteral("2 weeks"));
        EXPECT_EQ(d.dtpDueDate->date(), QDate(2024, 3, 19));
        TypeInto(d.cmbDelay, QStringLiteral("10 hours"));
        EXPECT_EQ(d.dtpDueDate->date(), QDate(2024, 3, 5));
        EXPECT_TRUE(d.rdbResponseIn->isChecked());

        // A date: the delay to 8 am that day.
        d.dtpDueDate->setDate(QDate(2024, 3, 20));
        EXPECT_TRUE(d.rdbResponseBy->isChecked());
        EXPECT_EQ(d.cmbDelay->currentText(), QStringLiteral("15 days"));   // 14 days 20 hours
        d.dtpDueDate->setDate(QDate(2024, 3, 6));
        EXPECT_EQ(d.cmbDelay->currentText(), QStringLiteral("20 hours"));
        // Today at 8 am has passed: the delay is left as it was.
        d.dtpDueDate->setDate(QDate(2024, 3, 5));
        EXPECT_EQ(d.cmbDelay->currentText(), QStringLiteral("20 hours"));
        EXPECT_TRUE(d.rdbResponseBy->isChecked());
        d.dtpDueDate->setDate(QDate(2024, 3, 8));
        EXPECT_EQ(d.cmbDelay->currentText(), QStringLiteral("3 days"));
        EXPECT_TRUE(d.rdbResponseBy->isChecked());
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, true));
    EXPECT_DOUBLE_EQ(record.DueDate, EncodeDateTime(2024, 3, 8, 8, 0, 0));

    // Back to a delay after a date: "in" is chosen and OK counts from now.
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        d.dtpDueDate->setDate(QDate(2024, 3, 30));
        TypeInto(d.cmbDelay, QStringLiteral("2 days"));
        EXPECT_TRUE(d.rdbResponseIn->isChecked());
        EXPECT_EQ(d.dtpDueDate->date(), QDate(2024, 3, 7));
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, true));
    EXPECT_DOUBLE_EQ(record.DueDate, kNow + 2.0);
}

TEST_F(PendingMessageDialogTest, MoveMessageDialogShowsAPendingMessagesSettings)
{
    Options().DefaultPendingMessageDelay = QStringLiteral("2 hours");
    const struct {
        SerialDateTime due;
        const char *choice;
        const char *delay;
        QDate date;
    } cases[] = {
        // The date shows the day of the delay shown, and the delay the time to the date shown.
        {kNow + 30.0 / 1440, "rdbResponseIn", "2 hours", QDate(2024, 3, 5)},   // the delay box is left
        {kNow - 2.0, "rdbResponseIn", "2 hours", QDate(2024, 3, 5)},           // overdue: the same
        {kNow + 3.0, "rdbResponseIn", "3 days", QDate(2024, 3, 8)},
        {kNow + 0.5, "rdbResponseIn", "12 hours", QDate(2024, 3, 6)},
        {kNow + 10.0 + 0.25, "rdbResponseBy", "10 days", QDate(2024, 3, 15)},   // 7 am then: 9 days 19 hours
        {NoDueDate, "rdbNoDueDate", "2 hours", QDate(2024, 3, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        PendingMessageDialog dialog;
        PendingMessageRecord record;
        SetPendingMessageRecord(c.due, 5, QStringLiteral("call back"), record);
        dialog.SetRecord(record);
        EXPECT_TRUE(Child<QRadioButton>(dialog, c.choice)->isChecked());
        EXPECT_EQ(dialog.cmbDelay->currentText(), QString::fromLatin1(c.delay));
        EXPECT_EQ(dialog.dtpDueDate->date(), c.date);
        EXPECT_EQ(dialog.cmbFlag->currentText(), QStringLiteral("Green Flag"));
        EXPECT_EQ(dialog.memComments->toPlainText(), QStringLiteral("call back"));
    }
    // A record that leaves the flag as it is selects none.
    PendingMessageDialog dialog;
    PendingMessageRecord record;
    SetPendingMessageRecord(NoDueDate, -1, QString(), record);
    dialog.SetRecord(record);
    EXPECT_EQ(dialog.cmbFlag->currentIndex(), -1);
    EXPECT_EQ(dialog.GetRecord().Flag, -1);
}

TEST_F(PendingMessageDialogTest, OkFillsTheRecordAndCancelLeavesIt)
{
    PendingMessageRecord record;
    SetPendingMessageRecord(kNow + 3.0, 2, QStringLiteral("old"), record);

    // "Options..." opens the options; Cancel: nothing changes.
    bool optionsShown = false;
    WhenShown<PendingMessageDialog>([&optionsShown](PendingMessageDialog &d) {
        TypeInto(d.cmbDelay, QStringLiteral("4 hours"));
        WhenShown<PendingOptionsDialog>([&optionsShown](PendingOptionsDialog &options) {
            optionsShown = true;
            Click(options.btnCancel);
        });
        Click(d.btnOptions);
        Click(d.btnCancel);
    });
    EXPECT_FALSE(ShowPendingMessageDialog(record, false));
    EXPECT_TRUE(optionsShown);
    EXPECT_DOUBLE_EQ(record.DueDate, kNow + 3.0);
    EXPECT_EQ(record.Flag, 2);
    EXPECT_EQ(record.Comments, QStringLiteral("old"));

    // Typing a delay chooses it; OK fills the record.
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        EXPECT_EQ(d.cmbDelay->currentText(), QStringLiteral("3 days"));
        d.rdbNoDueDate->setChecked(true);
        TypeInto(d.cmbDelay, QStringLiteral("90 minutes"));
        EXPECT_TRUE(d.rdbResponseIn->isChecked());
        SelectFollowUpFlag(d.cmbFlag, 7);
        d.memComments->setPlainText(QStringLiteral("after the meeting"));
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, false));
    EXPECT_DOUBLE_EQ(record.DueDate, kNow + 90.0 / 1440);
    EXPECT_EQ(record.Flag, 7);
    EXPECT_EQ(record.Comments, QStringLiteral("after the meeting"));

    // A delay that does not read makes the message due long ago.
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        TypeInto(d.cmbDelay, QStringLiteral("soon"));
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, true));
    EXPECT_DOUBLE_EQ(record.DueDate, 1.0);
    EXPECT_EQ(record.Comments, QString());

    // No due date.
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        Click(d.rdbNoDueDate);
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, true));
    EXPECT_DOUBLE_EQ(record.DueDate, NoDueDate);
}

TEST_F(PendingMessageDialogTest, ADateInThePastIsRefusedAndAChosenDateTakesTheStartTime)
{
    Options().DatedPendingMessageStartTime = EncodeDateTime(2020, 1, 1, 8, 30, 0);
    PendingMessageRecord record;
    WhenShown<PendingMessageDialog>([this](PendingMessageDialog &d) {
        d.dtpDueDate->setDate(QDate(2024, 3, 4));   // choosing a date chooses "by"
        EXPECT_TRUE(d.rdbResponseBy->isChecked());
        Click(d.btnOK);
        // Refused with a message; the dialog stays open.
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You cannot choose a Due Date in the past")});
        EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Information);
        EXPECT_TRUE(d.isVisible());
        d.dtpDueDate->setDate(QDate(2024, 3, 5));   // today is allowed
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingMessageDialog(record, true));
    EXPECT_DOUBLE_EQ(record.DueDate, EncodeDateTime(2024, 3, 5, 8, 30, 0));
}

TEST_F(PendingMessageDialogTest, DelayItemsMakeTheMessagePendingAndOthersOpenTheDialog)
{
    const qint64 key = AddInbox(QStringLiteral("question"));
    QAction twoDays;
    twoDays.setStatusTip(QStringLiteral("2 days"));
    ASSERT_TRUE(dm->tblInbox->GotoKey(key));
    EXPECT_TRUE(MoveMessageToPendingWithDelay(&twoDays, dm->tblInbox));
    EXPECT_EQ(InboxValue(key, FieldNames::Inbox::Status).toInt(), 3);
    EXPECT_DOUBLE_EQ(InboxValue(key, FieldNames::Inbox::PendingDueDate).toDouble(), kNow + 2.0);

    // An already pending message keeps its comment when only the delay changes.
    dm->tblInbox->Edit();
    dm->tblInbox->FieldByName(FieldNames::Inbox::PendingComments).SetAsString(QStringLiteral("ask Bob"));
    dm->tblInbox->Post();
    QAction oneWeek;
    oneWeek.setStatusTip(QStringLiteral("1 week"));
    EXPECT_TRUE(MoveMessageToPendingWithDelay(&oneWeek, dm->tblInbox));
    EXPECT_DOUBLE_EQ(InboxValue(key, FieldNames::Inbox::PendingDueDate).toDouble(), kNow + 7.0);
    EXPECT_EQ(InboxValue(key, FieldNames::Inbox::PendingComments).toString(), QStringLiteral("ask Bob"));

    // "None" is no delay: the dialog opens, prefilled from the pending message.
    QAction none;
    none.setStatusTip(QStringLiteral("None"));
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        EXPECT_TRUE(d.rdbResponseBy->isChecked());
        EXPECT_EQ(d.dtpDueDate->date(), QDate(2024, 3, 12));
        EXPECT_EQ(d.memComments->toPlainText(), QStringLiteral("ask Bob"));
        d.memComments->setPlainText(QStringLiteral("ask Carol"));
        Click(d.btnOK);
    });
    EXPECT_TRUE(MoveMessageToPendingWithDelay(&none, dm->tblInbox));
    EXPECT_EQ(InboxValue(key, FieldNames::Inbox::PendingComments).toString(), QStringLiteral("ask Carol"));
    EXPECT_DOUBLE_EQ(InboxValue(key, FieldNames::Inbox::PendingDueDate).toDouble(), EncodeDateTime(2024, 3, 12, 7, 0, 0));

    // Cancel in the dialog leaves a message that was not pending as it was.
    const qint64 other = AddInbox(QStringLiteral("other"));
    ASSERT_TRUE(dm->tblInbox->GotoKey(other));
    WhenShown<PendingMessageDialog>([](PendingMessageDialog &d) {
        EXPECT_TRUE(d.memComments->toPlainText().isEmpty());
        Click(d.btnCancel);
    });
    EXPECT_FALSE(MoveMessageToPendingWithDelay(nullptr, dm->tblInbox));
    EXPECT_EQ(InboxValue(other, FieldNames::Inbox::Status).toInt(), 1);

    // Another table is refused.
    try {
        MoveMessageToPendingWithDelay(&twoDays, dm->tblOutbox);
        ADD_FAILURE() << "no error";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not Inbox!"));
    }
}

TEST_F(PendingMessageDialogTest, OptionsDialogShowsTheSettings)
{
    Options().DisplayPendingInInbox = 1;
    Options().DisplayPendingWhenProcessing = 2;
    Options().PendingMessageOverdueColor = 0x1FFFFFFF;
    Options().DefaultPendingMessageDelay = QStringLiteral("someday");
    Options().PendingMessageDefaultGlyph = 4;
    Options().PendingMessageFolder = QStringLiteral("Waiting");
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;

    PendingOptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pending Message Options"));
    EXPECT_EQ(dialog.cmbDisplayPendingInInbox->currentText(), QStringLiteral("Only if message is past Due Date"));
    EXPECT_EQ(dialog.cmbDisplayPendingWhenProcessing->currentText(), QStringLiteral("Always"));
    EXPECT_FALSE(dialog.chkOverdueColor->isChecked());
    EXPECT_FALSE(dialog.cmbOverdueColor->isEnabled());
    EXPECT_EQ(dialog.cmbOverdueColor->ColorValue(), 255);
    EXPECT_EQ(dialog.cmbDefaultReminder->currentText(), QStringLiteral("1 day"));
    EXPECT_EQ(dialog.cmbDefaultReminder->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(dialog.cmbDefaultReminder->count(), 13);
    EXPECT_EQ(dialog.cmbDefaultFlag->currentText(), QStringLiteral("Orange Flag"));
    EXPECT_TRUE(dialog.grpOriginalMessage->isEnabled());
    EXPECT_TRUE(dialog.rdbMoveOriginal->isChecked());
    EXPECT_EQ(dialog.edtPendingFolder->text(), QStringLiteral("Waiting"));
    EXPECT_EQ(dialog.rdbLeaveOriginal->text(), QStringLiteral("Leave the original message in the Inbox of the mail account"));
    EXPECT_EQ(dialog.rdbMoveOriginal->text(), QStringLiteral("Move the original message to the mail account folder:"));
    EXPECT_EQ(dialog.lblFolderNote->text(),
              QStringLiteral("Note: You should create a new folder that is not used for other messages"));
    dialog.show();
    KeepScreenshot(&dialog, QStringLiteral("dlgPendingOptions"));

    // Typing in the folder box chooses between leaving and moving; the note
    // and the colour box follow their choices.
    dialog.edtPendingFolder->clear();
    EXPECT_TRUE(dialog.rdbLeaveOriginal->isChecked());
    EXPECT_FALSE(dialog.lblFolderNote->isEnabled());
    QTest::keyClicks(dialog.edtPendingFolder, QStringLiteral("P"));
    EXPECT_TRUE(dialog.rdbMoveOriginal->isChecked());
    EXPECT_TRUE(dialog.lblFolderNote->isEnabled());
    Click(dialog.chkOverdueColor);
    EXPECT_TRUE(dialog.cmbOverdueColor->isEnabled());

    // "Select..." asks the account's folder picker.
    Options().MessageRetrievalFolder = QStringLiteral("Support");
    FakePicker picker;
    Click(dialog.btnSelectFolder);
    EXPECT_EQ(picker.heading, QStringLiteral("Select the mail account folder where Vandor Relay should move the original "
                                             "message when you mark it as Pending"));
    EXPECT_EQ(picker.started, QStringLiteral("P"));
    EXPECT_TRUE(picker.allowInbox);
    EXPECT_EQ(dialog.edtPendingFolder->text(), QStringLiteral("Later"));

    // Without the mail account the original cannot move.
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    PendingOptionsDialog pop;
    EXPECT_FALSE(pop.grpOriginalMessage->isEnabled());
    EXPECT_TRUE(pop.rdbLeaveOriginal->isChecked());
}

TEST_F(PendingMessageDialogTest, OptionsOkChecksTheDelayAndTheFolderThenStores)
{
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().MessageRetrievalFolder = QStringLiteral("Support");
    Options().PendingMessageFolder.clear();
    Options().PendingMessageOverdueColor = 255;
    const LiveSettings before = Options();

    // Cancel stores nothing.
    WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
        d.cmbDisplayPendingInInbox->setCurrentIndex(2);
        Click(d.btnCancel);
    });
    EXPECT_FALSE(ShowPendingOptions());
    EXPECT_EQ(Options().DisplayPendingInInbox, before.DisplayPendingInInbox);

    WhenShown<PendingOptionsDialog>([this](PendingOptionsDialog &d) {
        d.cmbDisplayPendingInInbox->setCurrentIndex(2);
        d.cmbDisplayPendingWhenProcessing->setCurrentIndex(0);
        SelectFollowUpFlag(d.cmbDefaultFlag, 6);
        Click(d.chkOverdueColor);   // off: no colouring
        // An unreadable default delay: No keeps the dialog open.
        TypeInto(d.cmbDefaultReminder, QStringLiteral("2 fortnights"));
        prompter.answer(mrNo);
        Click(d.btnOK);
        EXPECT_EQ(prompter.messages().value(0),
                  QStringLiteral("You have not specified a valid default delay.  Do you want to reset it to 1 day?"));
        EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Error);
        EXPECT_TRUE(d.isVisible());
        // Yes resets it; then the folder equal to the retrieval folder is refused.
        QTest::keyClicks(d.edtPendingFolder, QStringLiteral("Support"));
        prompter.answer(mrYes);
        Click(d.btnOK);
        EXPECT_EQ(d.cmbDefaultReminder->currentText(), QStringLiteral("1 day"));
        EXPECT_EQ(prompter.messages().value(2),
                  QStringLiteral("The folder that you have specified for moving pending messages is the same as your "
                                 "retrieval (Inbox) folder.  Choose a different folder"));
        EXPECT_TRUE(d.isVisible());
        d.edtPendingFolder->setText(QStringLiteral("Support/Waiting"));
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingOptions());
    EXPECT_EQ(Options().DisplayPendingInInbox, 2);
    EXPECT_EQ(Options().DisplayPendingWhenProcessing, 0);
    EXPECT_EQ(Options().PendingMessageOverdueColor, 0x1FFFFFFF);
    EXPECT_EQ(Options().DefaultPendingMessageDelay, QStringLiteral("1 day"));
    EXPECT_EQ(Options().PendingMessageDefaultGlyph, 6);
    EXPECT_EQ(Options().PendingMessageFolder, QStringLiteral("Support/Waiting"));

    // Leaving the original clears the folder; "None" is a valid default delay.
    WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
        Click(d.rdbLeaveOriginal);
        TypeInto(d.cmbDefaultReminder, QStringLiteral("None"));
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingOptions());
    EXPECT_TRUE(Options().PendingMessageFolder.isEmpty());
    EXPECT_EQ(Options().DefaultPendingMessageDelay, QStringLiteral("None"));
}

// The folder chosen through Select... and the other settings are written to
// the settings file when OK is pressed, as the Options dialog writes its
// own; Cancel writes nothing.
TEST_F(PendingMessageDialogTest, OptionsOkWritesTheSettingsAtOnce)
{
    struct ChoosingPicker : IMailFolderPicker {
        bool SelectFolder(const QString &, QString &Folder, bool) override
        {
            Folder = QStringLiteral("Waiting");
            return true;
        }
        bool SelectAccountFolder(const QString &, QString &, bool, const ImapServerSettings &) override
        {
            return false;
        }
    } picker;
    struct SavingHost : ProgramOptionsDialogHost {
        QStringList saved;   // the pending folder at each save
        void SaveEntries() override { saved << Options().PendingMessageFolder; }
    } host;
    ScopedService installedPicker(&ProgramServices::mailFolderPicker, &picker);
    ScopedService installedHost(&ProgramServices::optionsDialogHost, &host);
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().MessageRetrievalFolder.clear();
    Options().PendingMessageFolder.clear();

    // Through "Options..." of the Move to Pending dialog: Cancel writes
    // nothing, OK writes at once.
    PendingMessageDialog dialog;
    WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
        Click(d.btnSelectFolder);
        Click(d.btnCancel);
    });
    Click(dialog.btnOptions);
    EXPECT_TRUE(host.saved.isEmpty());

    WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
        Click(d.btnSelectFolder);
        EXPECT_EQ(d.edtPendingFolder->text(), QStringLiteral("Waiting"));
        Click(d.btnOK);
    });
    Click(dialog.btnOptions);
    EXPECT_EQ(host.saved, QStringList{QStringLiteral("Waiting")});

    // The move chosen with no folder: asked for, the dialog stays open.
    prompter.clear();
    WhenShown<PendingOptionsDialog>([this](PendingOptionsDialog &d) {
        d.edtPendingFolder->clear();
        d.rdbMoveOriginal->setChecked(true);
        Click(d.btnOK);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a mail account folder to "
                                                                  "move your pending messages")});
        Click(d.btnCancel);
    });
    EXPECT_FALSE(ShowPendingOptions());
    EXPECT_EQ(Options().PendingMessageFolder, QStringLiteral("Waiting"));

    // On its own (as inside the Options dialog, whose OK or Cancel decides)
    // its OK changes the settings and writes nothing.
    host.saved.clear();
    Options().PendingMessageFolder.clear();
    WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
        Click(d.btnSelectFolder);
        Click(d.btnOK);
    });
    EXPECT_TRUE(ShowPendingOptions());
    EXPECT_EQ(Options().PendingMessageFolder, QStringLiteral("Waiting"));
    EXPECT_TRUE(host.saved.isEmpty());
}

} // namespace
