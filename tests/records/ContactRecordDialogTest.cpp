/*
 * Works the contact record dialog the way a user does, by typing, clicking and pressing shortcuts,
 * and then reads the tables to see what was written. A recording host takes the place of the
 * program around the dialog: it answers the address check and notes deletions, viewed messages and
 * new messages. The prompter answers questions and keeps their texts; an answer has to be given
 * before the click that leads to the question, because the dialog asks while the click is being
 * handled. The dialog opens on the current record of the contacts table, so a test selects a
 * contact first.
 */
#include "KeptScreenshot.h"
#include "RecordingContactRecordHost.h"
#include "RecordsFixture.h"
#include "WhenShown.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "messages/MessageWorkflows.h"
#include "records/ContactRecord.h"
#include "records/ui/ContactRecordDialog.h"
#include "records/ui/CustomFieldGrid.h"
#include "records/ui/RecordWindows.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
namespace FN = FieldNames::Contacts;

// Sets up the recording host, two custom fields and a copy of the settings around each test, and
// offers helpers to add contacts and history, open the dialog and send it keys.
class ContactRecordDialogTest : public RecordsTest {
protected:
    RecordingContactRecordHost host;
    // Holds the address of host and is therefore declared after it: members are destroyed in
    // reverse order, so host outlives it.
    ScopedService<ContactRecordHost> hostService{&ProgramServices::contactRecordHost, &host};
    // Taken when the fixture is made, before a test changes an option; TearDown writes it back, so
    // the change does not reach the next test.
    LiveSettings keep = Options();

    void SetUp() override
    {
        RecordsTest::SetUp();
        // Set after the base class has done its work, so these names stand whatever it did. The
        // grid of custom fields has two rows in these tests because of them.
        ContactCustomFieldNames = QStringList{QStringLiteral("Gender"), QStringLiteral("Size")};
    }
    void TearDown() override
    {
        Options() = keep;
        RecordsTest::TearDown();
    }
    // Renders the window; VR_SCREENSHOTS keeps the pictures for a look.
    void Look(QWidget &w, const QString &name)
    {
        // Gives the event loop time to lay out and paint the window before it is grabbed.
        QTest::qWait(10);
        KeepScreenshot(w.grab().toImage(), name);
    }
    int AddFull(const QString &email, const QString &fullName, const QString &first, const QString &last,
                const QString &email3 = QString())
    {
        ContactRow row;
        row.email = email;
        row.email3 = email3;
        row.fullName = fullName;
        // Dates are counted in days, so this is three days ago.
        row.recordDate = Now() - 3;
        const int index = AddContactRow(row);
        // The first and last names are added in a second edit of the record just made.
        Table &t = ContactAt(index);
        t.Edit();
        t.FieldByName(FN::FirstName).SetAsString(first);
        t.FieldByName(FN::LastName).SetAsString(last);
        t.Post();
        return index;
    }
    void AddHistory(int contact, SerialDateTime date, const QString &subject)
    {
        // The sender is the same unrelated address in each row, so only UserID ties a message to a
        // contact.
        dm->DBVdr().ExecSql(QStringLiteral("INSERT INTO History (\"Date\", Subject, SenderEmail, UserID, HistoryCode) "
                                           "VALUES (?, ?, ?, ?, 1)"),
                            {date, subject, QStringLiteral("someone@example.com"), contact});
    }
    // The dialog on the contact, shown.
    std::unique_ptr<ContactRecordDialog> Open(int index)
    {
        // The constructor is given no contact: false stands for an existing one, and the dialog
        // loads the record the table is on. Without this line it would open on whichever record
        // was current.
        ContactAt(index);
        auto d = std::make_unique<ContactRecordDialog>(false, SmtpAddress());
        // show() returns at once, unlike exec(), so the test can go on to use the controls.
        d->show();
        return d;
    }
    // A key pressed and released on a control (the dialog acts on releases).
    static void Key(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QTest::keyPress(w, key, mods);
        QTest::keyRelease(w, key, mods);
    }
    static void Type(QLineEdit *edit, const QString &text)
    {
        // With everything selected, the first key replaces the old text. An empty text sends no
        // key at all, so Delete has to remove the selection. Key events are used because
        // QLineEdit::setText does not count as an edit by the user: it sends no textEdited and
        // resets the modified flag.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
    }
};

TEST_F(ContactRecordDialogTest, ShowsTheContactAndWritesEditedDetailsAndCustomFields)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"), QStringLiteral("ann.old@example.com"));
    {
        // The record is completed before the dialog opens, as its boxes are filled from what is
        // stored then.
        Table &t = ContactAt(ann);
        t.Edit();
        t.FieldByName(FN::AdminSentCount).SetAsInteger(3);
        t.FieldByName(FN::AdminSentDate).SetAsDateTime(EncodeDateTime(2024, 3, 1, 9, 30, 0));
        t.FieldByName(FN::CustomFields).SetAsString(QStringLiteral("Gender=F"));
        t.Post();
    }
    auto d = Open(ann);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edit Contact (ann@example.com)"));
    EXPECT_EQ(d->dbeFullName->text(), QStringLiteral("Ann Able"));
    // The address given for the third slot appears in the list of older ones, not in the main box.
    EXPECT_EQ(d->lbxOldEmails->count(), 1);
    EXPECT_EQ(d->lbxOldEmails->item(0)->text(), QStringLiteral("ann.old@example.com"));
    // The time of the last message is shown only along with a count; a contact never written to
    // shows just "0".
    EXPECT_EQ(d->lblAdminSent->text(), QStringLiteral("3, last at ") + DateTimeToStr(EncodeDateTime(2024, 3, 1, 9, 30, 0)));
    EXPECT_EQ(d->lblUserSent->text(), QStringLiteral("0"));
    const CustomFieldRows rows = d->sgdCustomFields->Rows();
    // The contact has only Gender filled, yet Size gets a row too, so that it can be typed in. The
    // rows are read by position below, hence the ASSERT.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Gender"));
    EXPECT_EQ(rows[0].Value, QStringLiteral("F"));
    // Filling the boxes from the record must not count as editing.
    EXPECT_FALSE(d->State().DetailsEdited);
    EXPECT_FALSE(d->State().AddressEdited);
    Look(*d, QStringLiteral("ContactRecord"));

    Type(d->dbeCompany, QStringLiteral("Acme"));
    d->memComments->setPlainText(QStringLiteral("Prefers mail"));
    d->pgcMember->setCurrentWidget(d->tabCustomFields);
    // Row 1 is Size, the second of the known names, and column 1 holds the value.
    d->sgdCustomFields->item(1, 1)->setText(QStringLiteral("XL"));
    Look(*d, QStringLiteral("ContactRecordCustomFields"));
    d->btnOK->click();
    EXPECT_EQ(d->ModalResult(), mrOK);
    EXPECT_EQ(ContactText(ann, "Company"), QStringLiteral("Acme"));
    EXPECT_EQ(ContactText(ann, "Comments"), QStringLiteral("Prefers mail"));
    // The fields are stored as lines of the form Name=Value. Empty parts are skipped, so a line
    // break at the end makes no difference.
    EXPECT_EQ(ContactText(ann, "CustomFields").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Gender=F"), QStringLiteral("Size=XL")}));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

TEST_F(ContactRecordDialogTest, AnAddressAnotherContactHoldsIsRefusedAndANewOneKeepsTheOldAmongTheOlderOnes)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    AddFull(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Bob"),
            QStringLiteral("Baker"), QStringLiteral("bobby@example.com"));
    auto d = Open(ann);
    // Another contact holds the address in its third slot.
    Type(d->edtemail, QStringLiteral("BOBBY@example.com"));
    Type(d->dbeCompany, QStringLiteral("Acme"));
    d->btnOK->click();
    // mrNone means that the dialog has not been closed and the user can correct the address.
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The e-mail address, BOBBY@example.com, already exists in your contact list.")});
    // The address is checked before anything is stored. The company typed beside it is not written
    // either, so a refusal never leaves a half-saved contact.
    EXPECT_EQ(ContactText(ann, "Email"), QStringLiteral("ann@example.com"));
    EXPECT_EQ(ContactText(ann, "Company"), QString());

    // A failed address check writes nothing either.
    prompter.clear();
    // Takes the part of the program's address check and refuses whatever it is asked about.
    host.Check = [](const QString &) { return false; };
    Type(d->edtemail, QStringLiteral("ann.new@example.com"));
    d->btnOK->click();
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_EQ(ContactText(ann, "Company"), QString());

    host.Check = [](const QString &) { return true; };
    // The dialog is still open with the typed values. The contact is selected again, so that the
    // save does not depend on where the checks above left the table.
    ContactAt(ann);
    d->btnOK->click();
    EXPECT_EQ(d->ModalResult(), mrOK);
    // The new address takes the first slot and the former one moves to the second.
    EXPECT_EQ(ContactAddresses(ann).mid(0, 2),
              (QStringList{QStringLiteral("ann.new@example.com"), QStringLiteral("ann@example.com")}));
    EXPECT_EQ(ContactText(ann, "Company"), QStringLiteral("Acme"));
}

TEST_F(ContactRecordDialogTest, ANewContactIsPrefilledAndGetsItsNamesCompletedWithoutAQuestion)
{
    {
        // True stands for a new contact, and the address given fills the boxes. "Carl Cole" is
        // split into first and last name at once.
        ContactRecordDialog d(true, MakeSmtpAddress(QStringLiteral("carl@example.com"), QStringLiteral("Carl Cole")));
        d.show();
        // There is no stored record yet, so there is nothing to delete, no neighbour to go to and
        // no history to list.
        EXPECT_FALSE(d.btnPrior->isVisible());
        EXPECT_FALSE(d.btnDelete->isVisible());
        EXPECT_FALSE(d.pgcMember->isTabVisible(d.pgcMember->indexOf(d.tabHistory)));
        EXPECT_EQ(d.dbeFirstName->text(), QStringLiteral("Carl"));
        EXPECT_EQ(d.dbeLastName->text(), QStringLiteral("Cole"));
        EXPECT_EQ(d.sgdCustomFields->rowCount(), 2);
        Look(d, QStringLiteral("ContactRecordNew"));
        d.btnOK->click();
        EXPECT_EQ(d.ModalResult(), mrOK);
    }
    // Only first and last name typed: the full name is joined from them.
    ContactRecordDialog d(true, SmtpAddress());
    d.show();
    Type(d.edtemail, QStringLiteral("dora@example.com"));
    Type(d.dbeFirstName, QStringLiteral("Dora"));
    Type(d.dbeLastName, QStringLiteral("Dane"));
    d.btnOK->click();
    EXPECT_EQ(d.ModalResult(), mrOK);
    // For a new contact the missing name is filled in silently; the next test shows that an
    // existing contact brings up a question.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
    const int dora = GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("dora@example.com"), QString()), true, false);
    // The index is used to read the record below, so the test stops here if the contact was not
    // found.
    ASSERT_GT(dora, 0);
    EXPECT_EQ(ContactText(dora, "FullName"), QStringLiteral("Dora Dane"));
    EXPECT_NE(ContactDate(dora, "RecordDate"), 0);
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 2);
    // Each OK had its address checked exactly once, in the order of the two dialogs.
    EXPECT_EQ(host.CheckedAddresses, (QStringList{QStringLiteral("carl@example.com"), QStringLiteral("dora@example.com")}));
}

TEST_F(ContactRecordDialogTest, ChangedNamesOfAnExistingContactAskBeforeTheOthersFollow)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    auto d = Open(ann);
    Type(d->dbeFullName, QStringLiteral("Anna Baker"));
    // Given before the click, since the question comes up and is answered inside it.
    prompter.answer(mrYes);
    d->btnOK->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have changed the full name of this contact.  Do you "
                                                              "also want to update the first and last name fields?")});
    // "Anna Baker" is split into the two name fields after the yes.
    EXPECT_EQ(ContactText(ann, "FirstName"), QStringLiteral("Anna"));
    EXPECT_EQ(ContactText(ann, "LastName"), QStringLiteral("Baker"));

    prompter.clear();
    // A second dialog on the same contact starts from the names just saved, so only the last name
    // typed next counts as changed.
    d = Open(ann);
    Type(d->dbeLastName, QStringLiteral("Carter"));
    prompter.answer(mrNo);
    d->btnOK->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have changed the first or last name of this contact.  "
                                                              "Do you also want to update the full name field?")});
    // After a no, the typed last name is still saved and only the full name stays as it was.
    EXPECT_EQ(ContactText(ann, "FullName"), QStringLiteral("Anna Baker"));
    EXPECT_EQ(ContactText(ann, "LastName"), QStringLiteral("Carter"));
}

TEST_F(ContactRecordDialogTest, PriorAndNextSaveFirstAndNextOnTheLastContactReloadsIt)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    const int bob = AddFull(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Bob"),
                            QStringLiteral("Baker"));
    auto d = Open(ann);
    Type(d->dbePhone, QStringLiteral("555-1"));
    // Moving on saves without a question and loads the next contact into the same window.
    d->btnNext->click();
    EXPECT_EQ(ContactText(ann, "Phone"), QStringLiteral("555-1"));
    ContactAt(bob);
    EXPECT_EQ(d->edtemail->text(), QStringLiteral("bob@example.com"));
    // Bob has no phone number, so Ann's must not remain in the box.
    EXPECT_EQ(d->dbePhone->text(), QString());
    // The last contact: saved and shown again.
    Type(d->dbePhone, QStringLiteral("555-2"));
    // Ctrl and the full stop is the shortcut for the next contact. Bob is the last one, so his
    // details are stored and he stays on show.
    Key(d->dbePhone, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(ContactText(bob, "Phone"), QStringLiteral("555-2"));
    EXPECT_EQ(d->edtemail->text(), QStringLiteral("bob@example.com"));
    EXPECT_TRUE(d->isVisible());
    // Ctrl and the comma goes back to the contact before.
    Key(d->dbePhone, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(d->edtemail->text(), QStringLiteral("ann@example.com"));
}

// Long values open at their starts, in the first, middle and last boxes, and
// so do the next contact's (a click on Next Contact takes the focus to it).
TEST_F(ContactRecordDialogTest, LongValuesOpenAtTheirStartsAlsoForTheNextContact)
{
    const QString company = QStringLiteral("Northern Regional Wholesale Cooperative of Garden Supplies");
    const int ann = AddFull(QStringLiteral("ann.able.customer.service.department@northern-regional-wholesale.example"),
                            QStringLiteral("Ann Able"), QStringLiteral("Ann"), QStringLiteral("Able"));
    const int bob = AddFull(QStringLiteral("bob.baker.accounts.payable.department@southern-regional-wholesale.example"),
                            QStringLiteral("Bob Baker"), QStringLiteral("Bob"), QStringLiteral("Baker"));
    // Both contacts get the same long values, so the checks below can run unchanged for either.
    for (const int contact : {ann, bob}) {
        Table &t = ContactAt(contact);
        t.Edit();
        t.FieldByName(FN::Company).SetAsString(company);
        t.FieldByName(FN::Fax).SetAsString(QStringLiteral("+44 (0)20 7946 0000 extension 4711 (ask for the desk)"));
        t.Post();
    }
    auto d = Open(ann);
    for (const int contact : {ann, bob}) {
        SCOPED_TRACE(contact == ann ? "first" : "next");
        // A cursor at 0 makes a QLineEdit show the start of its text; at the end, a long value
        // would be scrolled so that its beginning is cut off.
        for (QLineEdit *box : {d->edtemail, d->dbeFullName, d->dbeCompany, d->dbeFax}) {
            EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
        }
        EXPECT_EQ(d->dbeCompany->text(), company);
        Look(*d, contact == ann ? QStringLiteral("ContactRecordLongValues") : QStringLiteral("ContactRecordNextLong"));
        // A mouse event is sent because click() would not move the focus, and the focus is part of
        // what is tested here.
        if (contact == ann)
            QTest::mouseClick(d->btnNext, Qt::LeftButton);
    }
    // Proves that the second round really looked at Bob and not at Ann again.
    EXPECT_TRUE(d->edtemail->text().startsWith(QStringLiteral("bob.baker")));
}

TEST_F(ContactRecordDialogTest, DeletingAsksAndDeletingTheOnlyContactClosesTheDialog)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    const int bob = AddFull(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Bob"),
                            QStringLiteral("Baker"));
    // Opened on the last contact, so that after the deletion the dialog has to fall back on the
    // one before.
    auto d = Open(bob);
    prompter.answer(mrNo);
    d->btnDelete->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to delete the current contact?")});
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 2);

    prompter.answer(mrYes);
    d->btnDelete->click();
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 1);
    // The reason is handed to the host, once for the one contact deleted so far.
    EXPECT_EQ(host.DeleteReasons, QStringList{QStringLiteral("Removal of contacts by the Administrator")});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->edtemail->text(), QStringLiteral("ann@example.com"));

    // With this option off, the shortcut below deletes without asking.
    Options().ConfirmSingleItemDeletion = false;
    prompter.clear();
    Key(d->edtemail, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("Contacts")), 0);
    EXPECT_FALSE(d->isVisible());
    // With no contact left to show, the dialog closes, and as cancelled, since there is nothing to
    // save.
    EXPECT_EQ(d->ModalResult(), mrCancel);
    Q_UNUSED(ann)
}

TEST_F(ContactRecordDialogTest, TheHistoryPageListsTheContactsMessagesAndTheExportWritesThem)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    const int bob = AddFull(QStringLiteral("bob@example.com"), QStringLiteral("Bob Baker"), QStringLiteral("Bob"),
                            QStringLiteral("Baker"));
    {
        // Of the known custom fields (Gender, Size) Ann fills one.
        Table &t = ContactAt(ann);
        t.Edit();
        t.FieldByName(FN::Country).SetAsString(QStringLiteral("Norway"));
        t.FieldByName(FN::CustomFields).SetAsString(QStringLiteral("Size=L"));
        t.Post();
    }
    // Added with the later message first, so the order of the list below must come from the dates
    // and not from the order of insertion.
    AddHistory(ann, EncodeDateTime(2024, 3, 2, 10, 0, 0), QStringLiteral("Second question"));
    AddHistory(ann, EncodeDateTime(2024, 3, 1, 10, 0, 0), QStringLiteral("First question"));
    AddHistory(bob, EncodeDateTime(2024, 3, 1, 11, 0, 0), QStringLiteral("Not Ann's"));
    auto d = Open(ann);
    d->pgcMember->setCurrentWidget(d->tabHistory);
    ASSERT_EQ(d->dxgHistory->topLevelItemCount(), 2);
    // Column 4 holds the subject.
    EXPECT_EQ(d->dxgHistory->topLevelItem(0)->text(4), QStringLiteral("First question"));
    EXPECT_TRUE(d->btnViewMessage->isEnabled());
    Look(*d, QStringLiteral("ContactRecordHistory"));
    d->dxgHistory->setCurrentItem(d->dxgHistory->topLevelItem(1));
    d->btnViewMessage->click();
    // The host is given the index of a history row. Looking up its subject shows that the selected
    // message was passed on and not the first in the list.
    ASSERT_EQ(host.ViewedMessages.size(), 1);
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT Subject FROM History WHERE \"Index\"=?"),
                                      {host.ViewedMessages.first()}).toString(),
              QStringLiteral("Second question"));

    const QString file = dir.path() + QStringLiteral("/ann");
    // The file name is given without an ending; the export adds ".txt", as the next read shows.
    prompter.answerText(file);
    d->tbiSave->trigger();
    QString text;
    ASSERT_TRUE(ReadTextFile(file + QStringLiteral(".txt"), text));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Every field filled on the form, and no line for an empty one.
    EXPECT_EQ(lines.mid(0, 10),
              (QStringList{QStringLiteral("Email: ann@example.com"), QStringLiteral("Full Name: Ann Able"), QString(),
                           QStringLiteral("First Name: Ann"), QStringLiteral("Last Name: Able"),
                           QStringLiteral("Country: Norway"), QString(), QStringLiteral("Size: L"), QString(),
                           QStringLiteral("Record Date: ") + d->lblInsertDate->text()}));
    EXPECT_TRUE(lines.contains(QStringLiteral("History:")));
    // The older message comes first. Taking all that follows the heading also shows that the text
    // ends without a line break, as splitting would otherwise give a third, empty entry.
    EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("History:")) + 1),
              (QStringList{QStringLiteral("3/1/2024: First question"), QStringLiteral("3/2/2024: Second question")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Messages sent to contact: 0")));
    // A line ending in a colon and a blank would be a caption without a value.
    for (const QString &line : lines)
        EXPECT_FALSE(line.endsWith(QLatin1String(": "))) << line.toStdString();

    d->tbiCopy->trigger();
    // The clipboard gets exactly the text that went into the file.
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // "Email Contact" writes to the address and name in the boxes.
    d->lnkSendMessage->linkActivated(QStringLiteral("#"));
    // The link is activated through its signal, so the click does not depend on where the text is
    // drawn.
    ASSERT_EQ(host.NewMessages.size(), 1);
    EXPECT_EQ(host.NewMessages.first().Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(host.NewMessages.first().Name, QStringLiteral("Ann Able"));

    // F12 saves to a file; a name of an existing file is asked about first.
    host.Overwrite = false;
    // This file exists since the first export, so the name leads to the question, which the host
    // answers with no.
    prompter.answerText(file + QStringLiteral(".txt"));
    Key(d->edtemail, Qt::Key_F12, Qt::NoModifier);
    EXPECT_EQ(host.OverwriteQuestions.last(), file + QStringLiteral(".txt"));

    // Printing goes to the printer the dialog chose.
    const QString pdf = dir.path() + QStringLiteral("/ann.pdf");
    // Replaces the modal print dialog, which would wait for a user. The path is captured by value
    // because the function is kept in the dialog, and true stands for a confirmed print.
    d->RunPrintDialog = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    Key(d->memComments, Qt::Key_P, Qt::ControlModifier);
    // Shows only that something was printed; the contents of the page are not compared.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// Both directions are listed under the contact: the customer's question,
// the reply sent to the customer, and a forward of the customer's message
// whose answers go to the customer; not a message sent to someone else.
TEST_F(ContactRecordDialogTest, TheHistoryPageListsTheRepliesSentToTheContact)
{
    // Even with omaDelete as the action after a reply, the answered question must still be listed
    // below.
    Options().SetAfterReplyingAction(omaDelete);
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    const SmtpAddress desk = MakeSmtpAddress(QStringLiteral("desk@vandor.test"), QStringLiteral("Help Desk"));
    // An ASSERT inside a lambda leaves only the lambda, which must return nothing for it to
    // compile; the test itself goes on.
    const auto question = [&](const QString &subject, SerialDateTime date) {
        ASSERT_TRUE(AddMessageToInbox({.DateText = DateTimeToStr(date),
                                       .To = {desk.Address},
                                       .CopyAttachments = true,
                                       .Message = MakePlainOutgoingMessage(subject, QStringLiteral("?"), false),
                                       .Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"),
                                                                 QStringLiteral("Ann Able"))}));
    };
    const auto send = [&](const QStringList &to, const QString &subject, const SmtpAddress &replyTo) {
        OutgoingMessage message = MakePlainOutgoingMessage(subject, QStringLiteral("!"), false);
        message.ReplyTo = replyTo;
        ASSERT_TRUE(AddMessageToOutbox({.To = to,
                                        .CopyAttachments = true,
                                        .Message = message,
                                        .Sender = desk}));
        // No message is named here, only the table, so this has to follow directly on adding the
        // message it is meant for.
        ASSERT_TRUE(MarkOutboxMessageAsSent(dm->tblOutbox));
    };
    question(QStringLiteral("Where is my order?"), EncodeDateTime(2024, 3, 1, 9, 0, 0));
    // This too is given the table and no message, so each question is marked before the next one
    // is added.
    ASSERT_TRUE(MarkMessageAsReplied(dm->tblInbox, 0, -1, QString(), nullptr));
    send({QStringLiteral("Ann Able <ann@example.com>")}, QStringLiteral("RE: Where is my order?"), SmtpAddress());
    question(QStringLiteral("Refund"), EncodeDateTime(2024, 3, 2, 9, 0, 0));
    ASSERT_TRUE(MarkMessageAsForwarded(dm->tblInbox, QString()));
    // The forward goes to another address and names Ann only as the one to answer, which is enough
    // to list it under her.
    send({QStringLiteral("accounts@vandor.test")}, QStringLiteral("FW: Refund"),
         MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able")));
    send({QStringLiteral("someone@else.test")}, QStringLiteral("Not about Ann"), SmtpAddress());

    auto d = Open(ann);
    d->pgcMember->setCurrentWidget(d->tabHistory);
    QStringList subjects;
    for (int i = 0; i < d->dxgHistory->topLevelItemCount(); ++i)
        subjects << d->dxgHistory->topLevelItem(i)->text(4);
    // The order on the page is not the subject here, so the list is sorted to compare it. Capitals
    // come first in that order, which puts "RE:" ahead of "Refund".
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("FW: Refund"), QStringLiteral("RE: Where is my order?"),
                                     QStringLiteral("Refund"), QStringLiteral("Where is my order?")}));
    Look(*d, QStringLiteral("ContactRecordHistoryBothWays"));
}

TEST_F(ContactRecordDialogTest, WithHistoryDisabledThePageIsNeverShownAndTheExportHasNoHistory)
{
    // Set before the dialog is made, as the page is hidden from the start.
    Options().DisableHistory = true;
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    AddHistory(ann, EncodeDateTime(2024, 3, 2, 10, 0, 0), QStringLiteral("A question"));
    auto d = Open(ann);
    EXPECT_FALSE(d->pgcMember->isTabVisible(d->pgcMember->indexOf(d->tabHistory)));
    // The contact does have a message, so the heading is missing because of the option and not for
    // want of history.
    EXPECT_FALSE(d->RecordLines().contains(QStringLiteral("History:")));
    // No custom field filled: no lines for them, nor a gap of their own.
    EXPECT_EQ(d->RecordLines().mid(0, 7),
              (QStringList{QStringLiteral("Email: ann@example.com"), QStringLiteral("Full Name: Ann Able"), QString(),
                           QStringLiteral("First Name: Ann"), QStringLiteral("Last Name: Able"), QString(),
                           QStringLiteral("Record Date: ") + d->lblInsertDate->text()}));
    // The messages are not even loaded into the hidden page.
    EXPECT_EQ(d->dxgHistory->topLevelItemCount(), 0);
}

TEST_F(ContactRecordDialogTest, TheProgramsRecordWindowsOpenTheDialogOnTheCurrentContact)
{
    const int ann = AddFull(QStringLiteral("ann@example.com"), QStringLiteral("Ann Able"), QStringLiteral("Ann"),
                            QStringLiteral("Able"));
    RecordWindows windows;
    // Registers the program's own windows for this test, so that EditContactRecord opens the real
    // dialog.
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};
    bool shown = false;
    // Has to be set up before the call below, which comes back only when the dialog has been
    // closed; the click on OK in here closes it.
    WhenShown<ContactRecordDialog>([&](ContactRecordDialog *d) {
        shown = true;
        EXPECT_EQ(d->edtemail->text(), QStringLiteral("ann@example.com"));
        Type(d->dbeCountry, QStringLiteral("Norway"));
        d->btnOK->click();
    });
    EditContactRecord(ann);
    // If the dialog had never appeared, the expectations inside the callback would not have run
    // and could not have failed.
    EXPECT_TRUE(shown);
    EXPECT_EQ(ContactText(ann, "Country"), QStringLiteral("Norway"));
}

} // namespace
