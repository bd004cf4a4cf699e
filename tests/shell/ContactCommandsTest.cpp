/*
 * Runs the contact commands of a started program through its menu actions and keys, then compares
 * the database, the grid and the status bar with what each command should have done. The fixture
 * empties the contacts table, shows the Contacts view and puts scripted record dialogs in place;
 * tests that need the real record windows register those over them. Commands that open a modal
 * dialog return only after it closes, so a test first hands WhenShown a handler that fills in and
 * closes the dialog, and then triggers the command. Prompts are answered from the fixture's
 * prompter, which also records their texts for the checks.
 */
#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "WhenShown.h"
#include "data/DatabaseTables.h"
#include "exchange/ui/ImportWizard.h"
#include "fields/CustomFields.h"
#include "platform/Clock.h"
#include "platform/Table.h"
#include "records/RecordDialogs.h"
#include "ScopedService.h"
#include "ScriptedRecordDialogs.h"
#include "records/ui/ContactFieldSetDialog.h"
#include "records/ui/ContactRecordDialog.h"
#include "records/ui/RecordWindows.h"
#include "records/ui/FindContactDialog.h"
#include "respond/ui/MessageViewWindow.h"
#include "data/FieldNames.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/MainWindowCommands.h"
#include "records/ContactImportBatch.h"
#include "settings/SubsystemServices.h"
#include "shared/PostalAddress.h"
#include "shell/ui/MessageGridModel.h"
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QPointer>
#include <QScopeGuard>
#include <QToolBar>
#include <QWindow>

namespace N = FieldNames::Contacts;

namespace {
// Picks an entry as a user would. setCurrentIndex does not emit activated, which Qt keeps for user
// choices, so the signal is sent by hand for dialogs that listen to it. A missing text fails the
// test but leaves only this helper; the caller goes on.
void Choose(QComboBox *combo, const QString &text)
{
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}
} // namespace

// The contact commands of a started program, driven through its menus and keys.
class ContactCommandsTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the lines below would use a program that did not start.
        if (HasFatalFailure())
            return;
        ContactCustomFieldNames = QStringList{QStringLiteral("Gender")};
        // An empty contacts table: the example contact is not wanted here.
        theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
        // The rows were deleted by SQL, behind the table's back, so the cursor has to read the
        // table again.
        theDataModule->tblContacts->Refresh();
        // Stands in for the record dialog: notes the address of the record the contacts cursor is
        // on and reports success. The command must therefore have moved the cursor to the contact
        // before it asks for the dialog. New contacts are not expected here.
        dialogs.ContactRecordDialog = [this](bool isNew, const SmtpAddress &) {
            EXPECT_FALSE(isNew);
            openedContacts << theDataModule->tblContacts->FieldByName(N::Email).AsString();
            return true;
        };
        W().resize(900, 600);
        W().show();
        W().SetCurrentMode(MainWindow::mmContacts);
        W().ShowCurrentMode(true);
        // Drops whatever was recorded during start and setup, so that messages().value(0) in a
        // test is the first message the test itself caused.
        prompter.clear();
    }
    ScriptedRecordDialogs dialogs;
    // Must stay declared after dialogs, whose address it takes. Members are destroyed in reverse
    // order, so this registration ends before the object it refers to.
    ScopedService<RecordDialogs> dialogsService{&ProgramServices::recordDialogs, &dialogs};
    MainWindowCommands &C() { return W().Commands(); }
    // Finds an action by object name, hidden or not. An unknown name gives null, and the callers
    // dereference the result at once, so a renamed action crashes the test instead of failing a
    // check.
    QAction *Action(const char *name) { return W().findChild<QAction *>(QString::fromLatin1(name)); }

    // Adds the contact through the shared table cursor and returns its key, which is read after
    // Post while the cursor is still on the new row. The grid is not refreshed here;
    // SelectContacts or ShowCurrentMode does that.
    qint64 AddContact(const QString &email, const QString &fullName, const QString &company,
                      const QString &comments = QString())
    {
        Table *t = theDataModule->tblContacts;
        t->Append();
        t->FieldByName(N::Email).SetAsString(email);
        t->FieldByName(N::FullName).SetAsString(fullName);
        t->FieldByName(N::Company).SetAsString(company);
        t->FieldByName(N::Comments).SetAsString(comments);
        t->FieldByName(N::RecordDate).SetAsDateTime(Now());   // the Contacts view shows recent contacts
        t->Post();
        return t->CurrentKey();
    }
    // Reads one column straight from the database, so a check does not depend on the grid or the
    // cursor. The column name is put into the SQL text because a parameter can stand only for a
    // value; the address is bound. A null column and an empty one both compare equal to QString().
    QString Value(const QString &email, const QString &field)
    {
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"%1\" FROM Contacts WHERE Email=?").arg(field), {email})
            .toString();
    }
    // Shows the contacts and selects the rows of these addresses.
    void SelectContacts(const QStringList &emails)
    {
        // Rebuilds the view first, so that contacts added since the last display have rows to
        // select.
        W().ShowCurrentMode(true);
        QTreeView *grid = W().dxgRespondents;
        auto *model = static_cast<TableGridModel *>(grid->model());
        model->Refresh();
        grid->selectionModel()->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Each row gives only its key, so the contacts cursor is moved to that record to read
            // the address. The cursor is left on the last row visited, not on a selected one.
            // Addresses are compared with case.
            const qint64 key = model->index(row, 0).data(TableGridModel::KeyRole).toLongLong();
            if (theDataModule->tblContacts->GotoKey(key) &&
                emails.contains(theDataModule->tblContacts->FieldByName(N::Email).AsString()))
                grid->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Catches an address that has no row in the grid, as well as one listed twice in emails,
        // since a row can be selected only once.
        ASSERT_EQ(W().SelectedCount(), emails.size());
        // Brings the actions in line with the new selection; the tests read their enabled and
        // visible states right after this call.
        C().UpdateToolbarButtons();
    }

    // Addresses for which the scripted record dialog was asked, in order.
    QStringList openedContacts;
};

TEST_F(ContactCommandsTest, FindContactOpensTheFoundContactAndKeepsAskingOtherwise)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Acme"));
    C().UpdateToolbarButtons();
    // The item is hidden; F4 reaches it.
    EXPECT_FALSE(Action("mnuFindContact")->isVisible());

    // F4 is a shortcut of the active window.
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    // Proves that the handler ran. If the dialog never appeared, the expectations inside the
    // handler would be skipped without a failure.
    bool looked = false;
    WhenShown<FindContactDialog>([&](FindContactDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Find Contact"));
        EXPECT_EQ(d.cmbField1->currentText(), QStringLiteral("Full Name"));
        EXPECT_EQ(d.cmbField2->currentText(), QStringLiteral("Full Name"));
        EXPECT_EQ(d.cmbField3->currentText(), QStringLiteral("Company"));
        EXPECT_EQ(d.cmbField1->findText(QStringLiteral("E-mail Address")), -1);
        EXPECT_EQ(d.cmbField1->findText(QStringLiteral("Comments")), -1);
        EXPECT_TRUE(d.chkPartial->isChecked());
        EXPECT_FALSE(d.chkField1->isChecked());
        // OK with nothing to search for keeps the dialog.
        d.btnOK->click();
        // value() gives an empty string when there is no such message, so a missing prompt fails
        // the comparison instead of reading past the end of the list.
        EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not specified any fields to search."));
        EXPECT_TRUE(d.isVisible());
        // Typing checks the row; a name nobody has is not found.
        QTest::keyClicks(d.edtField1, QStringLiteral("Carl"));
        EXPECT_TRUE(d.chkField1->isChecked());
        d.btnOK->click();
        EXPECT_EQ(prompter.messages().value(1),
                  QStringLiteral("No record could be found that matched your search query."));
        EXPECT_TRUE(d.isVisible());
        // The start of a name and the company.
        d.edtField1->clear();
        // Both contacts are at Acme, so the name decides: "bob" has to match the start of "Bob
        // Baker", and both texts match despite their lower case.
        QTest::keyClicks(d.edtField1, QStringLiteral("bob"));
        QTest::keyClicks(d.edtField3, QStringLiteral("acme"));
        EXPECT_TRUE(d.chkField3->isChecked());
        KeepScreenshot(&d, QStringLiteral("w3_contactfind"));
        looked = true;
        d.btnOK->click();
    });
    QTest::keyClick(&W(), Qt::Key_F4);
    EXPECT_TRUE(looked);
    // Exactly one entry also shows that the two failed searches opened nothing.
    EXPECT_EQ(openedContacts, QStringList{QStringLiteral("bob@example.com")});

    // Cancel opens nothing.
    WhenShown<FindContactDialog>([](FindContactDialog &d) { d.btnCancel->click(); });
    Action("mnuFindContact")->trigger();
    EXPECT_EQ(openedContacts.size(), 1);
}

TEST_F(ContactCommandsTest, SetFieldChangesEverySelectedContactThatMeetsTheCondition)
{
    // Each contact covers one case: Ann has a comment to append to, Bob has none, Cat is selected
    // but at another company, and Dan is at the right company but not selected.
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"),
               QStringLiteral("Met at the fair"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Acme"));
    AddContact(QStringLiteral("cat@example.com"), QStringLiteral("Cat Cole"), QStringLiteral("Bakery"));
    AddContact(QStringLiteral("dan@example.com"), QStringLiteral("Dan Dale"), QStringLiteral("Acme"));

    // One selected contact: the Edit menu's item stays disabled and the grid menu's is hidden.
    SelectContacts({QStringLiteral("ann@example.com")});
    EXPECT_TRUE(Action("mnuSetField")->isVisible());
    EXPECT_FALSE(Action("mnuSetField")->isEnabled());
    EXPECT_FALSE(Action("pukSetField")->isVisible());

    SelectContacts({QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com"),
                    QStringLiteral("cat@example.com")});
    EXPECT_TRUE(Action("mnuSetField")->isEnabled());
    EXPECT_TRUE(Action("pukSetField")->isVisible());

    // Append a comment to the Acme contacts among the selected ones.
    WhenShown<ContactFieldSetDialog>([this](ContactFieldSetDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Set Database Field"));
        EXPECT_EQ(d.lblHeading->text(), QStringLiteral("Set a database field for the 3 selected contacts:"));
        // The address can serve as a condition but cannot be set, so it is missing from the first
        // list and present in the second. Gender comes from the custom field names given in SetUp.
        EXPECT_EQ(d.cmbField->findText(QStringLiteral("E-mail Address")), -1);
        EXPECT_GE(d.cmbField->findText(QStringLiteral("Gender")), 0);
        EXPECT_GE(d.cmbOnlyIfField->findText(QStringLiteral("E-mail Address")), 0);
        EXPECT_FALSE(d.cmbOnlyIfField->isEnabled());
        Choose(d.cmbField, QStringLiteral("Comments"));
        EXPECT_TRUE(d.chkAppendData->isEnabled());
        EXPECT_TRUE(d.chkAppendData->isChecked());
        // Append needs a text.
        d.btnOK->click();
        EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not specified the text to append"));
        QTest::keyClicks(d.edtValueString, QStringLiteral("Sent the spring catalogue"));
        d.chkOnlyIf->click();
        EXPECT_TRUE(d.cmbOnlyIfField->isEnabled());
        Choose(d.cmbOnlyIfField, QStringLiteral("Company"));
        EXPECT_TRUE(d.edtOnlyIfValueString->isVisible());
        // A text field does not take "greater than".
        Choose(d.cmbOnlyIfEvaluator, QStringLiteral("Is greater than (>)"));
        // Lower case on purpose: the condition still has to match the company "Acme" once the
        // evaluator is valid.
        QTest::keyClicks(d.edtOnlyIfValueString, QStringLiteral("acme"));
        d.btnOK->click();
        EXPECT_EQ(prompter.messages().value(1),
                  QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> *= or "
                                 "*<>)."));
        EXPECT_TRUE(d.isVisible());
        Choose(d.cmbOnlyIfEvaluator, QStringLiteral("Is equal to (=)"));
        KeepScreenshot(&d, QStringLiteral("w3_contactfieldset"));
        d.btnOK->click();
    });
    Action("mnuSetField")->trigger();
    // The appended text goes on a line of its own after an existing comment. Bob's comment was
    // empty, so his gets no leading line break.
    EXPECT_EQ(Value(QStringLiteral("ann@example.com"), N::Comments),
              QStringLiteral("Met at the fair\r\nSent the spring catalogue"));
    EXPECT_EQ(Value(QStringLiteral("bob@example.com"), N::Comments), QStringLiteral("Sent the spring catalogue"));
    EXPECT_EQ(Value(QStringLiteral("cat@example.com"), N::Comments), QString());   // Bakery
    EXPECT_EQ(Value(QStringLiteral("dan@example.com"), N::Comments), QString());   // not selected

    // The grid menu's item: a custom field, and the field is remembered for the next time.
    SelectContacts({QStringLiteral("cat@example.com"), QStringLiteral("dan@example.com")});
    WhenShown<ContactFieldSetDialog>([](ContactFieldSetDialog &d) {
        // The value typed last time comes back together with the field.
        EXPECT_EQ(d.cmbField->currentText(), QStringLiteral("Comments"));
        EXPECT_EQ(d.edtValueString->text(), QStringLiteral("Sent the spring catalogue"));
        Choose(d.cmbField, QStringLiteral("Gender"));
        EXPECT_FALSE(d.chkAppendData->isEnabled());
        EXPECT_FALSE(d.chkAppendData->isChecked());
        d.edtValueString->setText(QStringLiteral("Female"));
        d.btnOK->click();
    });
    Action("pukSetField")->trigger();
    // A custom field has no column of its own; it is kept as a name=value line in CustomFields.
    // trimmed() drops the white space around that line, so a line end after it does not matter.
    EXPECT_EQ(Value(QStringLiteral("cat@example.com"), N::CustomFields).trimmed(), QStringLiteral("Gender=Female"));
    EXPECT_EQ(Value(QStringLiteral("dan@example.com"), N::CustomFields).trimmed(), QStringLiteral("Gender=Female"));

    // Ctrl+Enter: a date field gets the calendar; clearing asks first, and No keeps the dialog.
    SelectContacts({QStringLiteral("bob@example.com"), QStringLiteral("dan@example.com")});
    // Empties the record of prompts so that the last check of this test can show that this round
    // asked nothing.
    prompter.clear();
    WhenShown<ContactFieldSetDialog>([this](ContactFieldSetDialog &d) {
        Choose(d.cmbField, QStringLiteral("Record Date"));
        EXPECT_TRUE(d.dtValueDate->isVisible());
        EXPECT_FALSE(d.edtValueString->isVisible());
        Choose(d.cmbField, QStringLiteral("Admin Sent Count"));
        EXPECT_TRUE(d.spnValueInteger->isVisible());
        d.spnValueInteger->SetValue(12);
        d.chkOnlyIf->click();
        Choose(d.cmbOnlyIfField, QStringLiteral("Full Name"));
        Choose(d.cmbOnlyIfEvaluator, QStringLiteral("Contains (*=)"));
        // "Contains" ignores case: "dale" is found in "Dan Dale" but not in "Bob Baker", so of the
        // two selected contacts only Dan gets the 12.
        d.edtOnlyIfValueString->setText(QStringLiteral("dale"));
        d.btnOK->click();
    });
    // The key goes to the grid itself, not to the main window.
    QTest::keyClick(W().dxgRespondents, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Value(QStringLiteral("dan@example.com"), N::AdminSentCount), QStringLiteral("12"));
    // Only says that Bob did not get the new value; what an untouched count holds, empty or zero,
    // is left open.
    EXPECT_NE(Value(QStringLiteral("bob@example.com"), N::AdminSentCount), QStringLiteral("12"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(ContactCommandsTest, AnEmptyValueClearsTheFieldOnlyAfterYes)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Acme"));
    SelectContacts({QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")});
    // Answers are used up in order: No for the first click on OK, Yes for the second, both within
    // the same dialog.
    prompter.answer(mrNo);
    prompter.answer(mrYes);
    int asked = 0;
    WhenShown<ContactFieldSetDialog>([&](ContactFieldSetDialog &d) {
        Choose(d.cmbField, QStringLiteral("Company"));
        // The box can open with the value used last, so it is emptied explicitly.
        d.edtValueString->clear();
        d.btnOK->click();
        // Taken between the two clicks: a count of 1 shows that the first OK asked once and that
        // the second question belongs to the second click.
        asked = prompter.messages().size();
        EXPECT_TRUE(d.isVisible());   // No keeps it open
        d.btnOK->click();
    });
    Action("mnuSetField")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(prompter.messages().value(0),
              QStringLiteral("You have not specified a new value, this will clear the specified field for all "
                             "selected users.\r\n\r\nAre you sure you want to continue?"));
    EXPECT_EQ(Value(QStringLiteral("ann@example.com"), N::Company), QString());
    EXPECT_EQ(Value(QStringLiteral("bob@example.com"), N::Company), QString());
}

TEST_F(ContactCommandsTest, TheContactRecordDialogEditsCreatesAndStepsAndTheGridShowsEveryChangeAtOnce)
{
    // The program's own record windows and main-window side.
    RecordWindows windows;
    // Takes the place of the fixture's scripted dialogs for this test. It is declared after
    // windows so that it is destroyed before them.
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"));
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Acme"));
    SelectContacts({QStringLiteral("ann@example.com")});
    auto *model = static_cast<TableGridModel *>(W().dxgRespondents->model());
    const int company = model->ColumnByName(QStringLiteral("dxgRespondentsCompany"));
    ASSERT_GE(company, 0);
    // Returns the company text the grid displays for an address. The row's key is turned into an
    // address by a separate query, not by moving the contacts cursor, so it can be called while
    // the dialog is editing a record. "(no row)" keeps a missing row apart from an empty company.
    auto companyShown = [&](const QString &email) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const qint64 key = model->index(row, 0).data(TableGridModel::KeyRole).toLongLong();
            if (theDataModule->DBVdr().SelectValue(QStringLiteral("SELECT Email FROM Contacts WHERE \"Index\"=?"), {key}).toString()
                == email)
                return model->index(row, company).data().toString();
        }
        return QStringLiteral("(no row)");
    };

    // Edit Contact: the company typed shows in the grid as soon as OK saved it.
    QString stepped;
    WhenShown<ContactRecordDialog>([&](ContactRecordDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Contact (ann@example.com)"));
        d.dbeCompany->setText(QStringLiteral("Globex"));
        d.btnNext->click();   // saved, and the grid's focus moves on
        // Which contact comes next depends on the order of the grid, so its address is read from
        // the dialog and used in the checks below.
        stepped = d.edtemail->text();
        // Checked while the dialog is still open: the step alone must have saved the record and
        // updated the grid.
        EXPECT_EQ(companyShown(QStringLiteral("ann@example.com")), QStringLiteral("Globex"));
        d.dbeCompany->setText(QStringLiteral("Initech"));
        KeepScreenshot(&d, QStringLiteral("ContactRecordFromMain"));
        d.btnOK->click();
    });
    Action("mnuEditContact")->trigger();
    EXPECT_NE(stepped, QStringLiteral("ann@example.com"));
    EXPECT_EQ(companyShown(stepped), QStringLiteral("Initech"));
    EXPECT_EQ(Value(stepped, QStringLiteral("Company")), QStringLiteral("Initech"));

    // New Contact: the new row is in the grid at once.
    const int rows = model->RecordCount();
    WhenShown<ContactRecordDialog>([&](ContactRecordDialog &d) {
        EXPECT_FALSE(d.btnDelete->isVisible());
        d.edtemail->setText(QStringLiteral("cat@example.com"));
        d.dbeFullName->setText(QStringLiteral("Cat Cole"));
        d.dbeCompany->setText(QStringLiteral("Bakery"));
        d.btnOK->click();
    });
    Action("mnuNewContact")->trigger();
    EXPECT_EQ(model->RecordCount(), rows + 1);
    EXPECT_EQ(companyShown(QStringLiteral("cat@example.com")), QStringLiteral("Bakery"));
    // The test enters only the full name; the first name "Cat" has to be derived from "Cat Cole"
    // on saving.
    EXPECT_EQ(Value(QStringLiteral("cat@example.com"), QStringLiteral("FirstName")), QStringLiteral("Cat"));
}

// File > Import... over the contacts imports contacts, over the Mail History
// messages, as the Export does; over another view the kind imported last.
TEST_F(ContactCommandsTest, ImportChoosesTheKindTheViewShows)
{
    const struct {
        int mode;
        const char *chosen;
    } cases[] = {{MainWindow::mmContacts, "rdbImportContacts"},
                 {MainWindow::mmHistory, "rdbImportMessages"},
                 {MainWindow::mmInbox, "rdbImportResponses"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        W().SetCurrentMode(c.mode);
        W().ShowCurrentMode(true);
        QString chosen;
        // Starts as false so that a wizard that never appears fails the check. For kinds other
        // than contacts it turns true without a look at the duplicate choice.
        bool kindPrepared = false;
        WhenShown<ImportWizard>([&](ImportWizard &wizard) {
            for (QRadioButton *kind : wizard.tab_0_Import_What->findChildren<QRadioButton *>())
                if (kind->isChecked())
                    chosen = kind->objectName();
            // Its choices follow: contacts may replace, messages only skip.
            kindPrepared = wizard.GetImportKind() != ikContacts ||
                           wizard.cmbDuplicateAction->currentText() == QLatin1String("Replace the existing item");
            if (c.mode == MainWindow::mmContacts)
                KeepScreenshot(&wizard, QStringLiteral("import_wizard_from_contacts"));
            // Closes the wizard without importing, so no round adds data or completes an import
            // that could affect the next.
            wizard.reject();
        });
        // Triggering the action directly does not open the File menu, so the signal that lets the
        // program prepare the menu is sent by hand.
        Q_EMIT C().mnuFile->aboutToShow();
        Action("mnuImport")->trigger();
        EXPECT_EQ(chosen, QString::fromLatin1(c.chosen));
        EXPECT_TRUE(kindPrepared);
    }
}

namespace {
// An import wizard that adds contacts as the import does: in bulk, beside
// the contacts cursor, which it then lets see them.
class ContactImport : public ImportExportServices {
public:
    QStringList emails;
    // Ignores the preset and adds whatever addresses the test has put in emails. The result is 1
    // for one address or for three, so the contact count cannot be taken from it.
    int RunImportWizard(const ImportPreset &) override
    {
        ContactImportBatch batch;
        for (const QString &email : std::as_const(emails)) {
            SmtpAddress address;
            address.Address = email;
            batch.Subscribe(address, SmtpAddress(), SmtpAddress(), PostalAddress(), nullptr, QString());
        }
        // Comes after the last Subscribe. The count is checked as soon as the command returns, so
        // the cursor has to see the new rows by then.
        batch.Finish();
        return 1;
    }
};
} // namespace

// The status bar counts the contacts the grid lists after an import, a delete
// and an add, of one contact and of several.
TEST_F(ContactCommandsTest, TheContactCountFollowsTheGridAfterImportDeleteAndAdd)
{
    RecordWindows windows;
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};
    ContactImport import;
    ScopedService<ImportExportServices> importService{&ProgramServices::importWizard, &import};
    // Deleting one contact then asks nothing, and only the deletes of several contacts need a
    // queued answer.
    Options().ConfirmSingleItemDeletion = false;
    for (int i = 1; i <= 7; ++i)
        AddContact(QStringLiteral("c%1@example.com").arg(i), QStringLiteral("Contact %1").arg(i), QString());
    W().ShowCurrentMode(true);
    auto *model = static_cast<TableGridModel *>(W().dxgRespondents->model());
    // Compares the grid's row count and the status text with the same number. The text starts with
    // a blank and uses the singular for exactly 1.
    auto expectCount = [&](int n) {
        EXPECT_EQ(model->RecordCount(), n);
        EXPECT_EQ(W().StatusText(), n == 1 ? QStringLiteral(" 1 contact") : QStringLiteral(" %1 contacts").arg(n));
    };
    expectCount(7);

    import.emails = {QStringLiteral("i1@example.com"), QStringLiteral("i2@example.com"), QStringLiteral("i3@example.com")};
    Action("mnuImport")->trigger();
    expectCount(10);
    import.emails = {QStringLiteral("i4@example.com")};
    Action("mnuImport")->trigger();
    expectCount(11);

    prompter.answer(mrYes);
    // Mixes contacts added through the cursor with one from the bulk import: 11 less 3 leaves 8.
    SelectContacts({QStringLiteral("c1@example.com"), QStringLiteral("c2@example.com"), QStringLiteral("i4@example.com")});
    Action("mnuDeleteContact")->trigger();
    expectCount(8);
    SelectContacts({QStringLiteral("i1@example.com")});
    Action("mnuDeleteContact")->trigger();
    expectCount(7);

    auto addContact = [&](const QString &email) {
        WhenShown<ContactRecordDialog>([email](ContactRecordDialog &d) {
            d.edtemail->setText(email);
            d.btnOK->click();
        });
        Action("mnuNewContact")->trigger();
    };
    addContact(QStringLiteral("n1@example.com"));
    expectCount(8);

    // Down to one contact, and back up from none.
    prompter.answer(mrYes);
    // Selects all 8 rows and takes the first one out again, so 7 are deleted and 1 stays. Which
    // contact stays does not matter, so SelectContacts is not needed, but the buttons must then be
    // updated here.
    W().dxgRespondents->selectAll();
    QItemSelectionModel *selection = W().dxgRespondents->selectionModel();
    selection->select(model->index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    ASSERT_EQ(W().SelectedCount(), 7);
    C().UpdateToolbarButtons();
    Action("mnuDeleteContact")->trigger();
    expectCount(1);
    import.emails = {QStringLiteral("i5@example.com"), QStringLiteral("i6@example.com")};
    Action("mnuImport")->trigger();
    expectCount(3);
    // The two deletes of several contacts may ask once each; imports, additions and the single
    // delete must not add a prompt.
    EXPECT_TRUE(prompter.messages().size() <= 2) << prompter.messages().join('|').toStdString();
}

// Edit Contact > History > View Message...: the message window comes up in
// front of the modal dialog, takes clicks while the dialog is open and stays
// open after it closes.
TEST_F(ContactCommandsTest, AMessageViewedFromTheContactsHistoryIsInFrontOfTheDialogAndUsable)
{
    RecordWindows windows;
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};
    const qint64 ann = AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Acme"));
    Table *history = theDataModule->tblHistory;
    history->Append();
    history->FieldByName(FieldNames::History::Subject).SetAsString(QStringLiteral("Where is my order?"));
    // Ties the message to Ann through her record key, so that her dialog lists it under History.
    history->FieldByName(FieldNames::History::UserID).SetAsInteger(int(ann));
    history->FieldByName(FieldNames::History::Date).SetAsDateTime(Now());
    history->Post();
    SelectContacts({QStringLiteral("ann@example.com")});

    // Becomes null by itself if the window is destroyed, which lets the checks after the dialog
    // has closed detect a window that went away with it.
    QPointer<MessageViewWindow> view;
    WhenShown<ContactRecordDialog>([&](ContactRecordDialog &d) {
        // A failed ASSERT returns from the handler early. Without this guard the modal dialog
        // would then stay open and the trigger below would never return.
        auto close = qScopeGuard([&d] { d.btnCancel->click(); });
        d.pgcMember->setCurrentWidget(d.tabHistory);
        ASSERT_EQ(d.dxgHistory->topLevelItemCount(), 1);
        d.dxgHistory->setCurrentItem(d.dxgHistory->topLevelItem(0));
        d.btnViewMessage->click();
        ASSERT_EQ(OpenMessageViews().size(), 1);
        view = OpenMessageViews().first();
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->windowTitle(), QStringLiteral("Where is my order?"));
        // Stacked over the dialog by the window manager, and active.
        ASSERT_NE(view->windowHandle(), nullptr);
        // The transient parent is what makes the window manager keep the message above the dialog.
        EXPECT_EQ(view->windowHandle()->transientParent(), d.windowHandle());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.data()));
        KeepScreenshot(view.data(), QStringLiteral("MessageViewFromContactRecord"));
        // A click on its toolbar reaches it although the dialog is modal:
        // Save Message... asks for a file.
        QWidget *save = view->tbrMain->widgetForAction(view->tbiSave);
        ASSERT_NE(save, nullptr);
        prompter.clear();
        // Cancels the file question, so the test writes no file.
        prompter.answerCancel();
        // Sent to the native window, not to the button, so that it passes through Qt's check for
        // modal windows; a click sent straight to the widget would skip that check. The button's
        // centre is therefore converted to window coordinates.
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {},
                          save->mapTo(view.data(), save->rect().center()));
        // A click held back by the modal dialog would leave this list empty.
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls().first().what, QStringLiteral("save"));
    });
    Action("mnuEditContact")->trigger();
    // The trigger has returned, so the dialog is closed by now; the message window must have
    // outlived it and is closed by the test itself.
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isVisible());
    view->close();
}
