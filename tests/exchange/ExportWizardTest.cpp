/*
 * Drives the export and print wizard through its own widgets, over a database seeded with two
 * contacts, and checks what the user sees and what lands on disk. A test opens a wizard, clicks
 * buttons by object name, and queues the prompter's answers before the click that will ask,
 * because a click runs its handlers before it returns. Settings.ini links one wizard to the next:
 * tests read it to see what was remembered and write it to pose as an earlier run. Where the
 * documents folder matters, HOME is moved to a private folder for the length of the test.
 */
#include "KeptScreenshot.h"
#include "ExchangeDbFixture.h"
#include "exchange/ui/ExportWizard.h"
#include "platform/IniFile.h"
#include "shared/ui/GlyphButton.h"
#include "platform/ui/DialogPrompter.h"
#include "platform/ProgramServices.h"
#include "ScopedService.h"
#include "WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTest>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

// The export and print wizard driven as a user would.
class ExportWizardTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        QDir().mkpath(services.SettingsFolder());
        for (const char *who : {"ann@example.com|Ann Lee", "bob@example.com|Bob Stone"}) {
            const QStringList parts = QString::fromLatin1(who).split(QLatin1Char('|'));
            Table *t = dm->tblContacts;
            t->Append();
            t->FieldByName(FieldNames::Contacts::Email).SetAsString(parts[0]);
            t->FieldByName(FieldNames::Contacts::FullName).SetAsString(parts[1]);
            t->Post();
        }
        prompter.clear();
    }
    // Both modes are set before show(), so the wizard already has them when it appears. show()
    // returns at once, unlike exec(), which lets the test go on clicking and later read
    // isVisible() and ModalResult().
    std::unique_ptr<ExportWizard> Open(bool printMode, int mainMode)
    {
        auto w = std::make_unique<ExportWizard>();
        w->PrintMode = printMode;
        w->MainMode = mainMode;
        w->show();
        return w;
    }
    // A wrong name or widget type is recorded as a failure under that name, and null is returned.
    // EXPECT is used because ASSERT can stand only in a function that returns void.
    template <class T> T *Find(ExportWizard &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // QAbstractButton covers push buttons and radio buttons alike. click() does nothing on a
    // disabled button, so a step that seems to have no effect may mean the button was off.
    void Click(ExportWizard &w, const char *name) { Find<QAbstractButton>(w, name)->click(); }
    // Renders the window (VR_SCREENSHOTS keeps the pictures for a look).
    void Look(QWidget &w, const QString &name)
    {
        KeepScreenshot(w.grab().toImage(), name);
    }
    // The file lies in the folder that SetUp makes, so a test may write it before a wizard has
    // been opened.
    QString SettingsIni() const { return services.SettingsFolder(QStringLiteral("Settings.ini")); }
};

// One pass through all three pages: a refusal is provoked on the target page and on the fields
// page before the good input is given, then a second wizard is opened to see what was kept.
TEST_F(ExportWizardTest, ExportsTheCheckedFieldsOfContactsToAFileAndRemembersTheChoices)
{
    // Opened with mode 5, the wizard has to come up with contacts chosen. Going to responses or
    // messages must switch the shown-records box off, and coming back must switch it on again.
    auto w = Open(false, 5);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export from Vandor Relay (Step 1 of 3)"));
    EXPECT_EQ(Find<QLabel>(*w, "lblHeading")->text(), QStringLiteral("Export from Vandor Relay"));
    // The shown records can be chosen only for the kind the main window shows.
    EXPECT_TRUE(w->rdbExportContacts->isChecked());
    EXPECT_TRUE(w->chkCurrentRecords->isEnabled());
    Click(*w, "rdbExportResponses");
    EXPECT_FALSE(w->chkCurrentRecords->isEnabled());
    Click(*w, "rdbExportContacts");
    EXPECT_TRUE(w->chkCurrentRecords->isEnabled());
    Click(*w, "rdbExportMessages");
    EXPECT_FALSE(w->chkCurrentRecords->isEnabled());
    Click(*w, "rdbExportContacts");
    Look(*w, QStringLiteral("export_page0"));

    Click(*w, "btnNext");
    EXPECT_EQ(w->pgcWiz->currentWidget()->objectName(), QStringLiteral("tab_1_File_Or_Folder"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export from Vandor Relay (Step 2 of 3)"));
    EXPECT_TRUE(w->btnPrevious->isEnabled());
    // The default file lies in the user's documents folder (or home).
    EXPECT_EQ(w->edtExportToFile->text(), DefaultExportFolder() + QStringLiteral("/VandorRelayExport.csv"));
    EXPECT_FALSE(w->lblWarning1->isVisible());

    // A name typed without an extension is a workbook once the user is done
    // with the box; while typing the name stays as typed.
    w->edtExportToFile->clear();
    // keyClicks sends one key event per letter, so whatever reacts to a changed text runs six
    // times for "people". The text must survive all six.
    QTest::keyClicks(w->edtExportToFile, QStringLiteral("people"));
    EXPECT_EQ(w->edtExportToFile->text(), QStringLiteral("people"));
    // Typing alone neither presses Enter nor moves the focus, so the signal that marks the end of
    // editing is sent by hand. It turns "people" into the export folder plus "/people.xls".
    Q_EMIT w->edtExportToFile->editingFinished();
    // ... and, without a folder, lies in the export folder.
    EXPECT_EQ(w->edtExportToFile->text(), DefaultExportFolder() + QStringLiteral("/people.xls"));

    w->edtExportToFile->clear();
    Click(*w, "btnNext");
    // The list is compared as a whole, so this also proves that no earlier step of the test raised
    // a message.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a file to Export")});
    EXPECT_EQ(w->ActivePage(), int(epFileOrFolder));

    // The chooser fills the name; an existing file is overwritten only after Yes.
    const QString file = Folder(QStringLiteral("out")) + QStringLiteral("people.csv");
    // The file must exist before Next is clicked, or the overwrite question would not come up.
    WriteFile(file, "old");
    prompter.clear();
    // The chooser is asked inside the click, so its answer has to be queued first.
    prompter.answerText(file);
    Click(*w, "btnExportToFile");
    EXPECT_EQ(w->edtExportToFile->text(), file);
    // ASSERT, because the next check indexes the first call. A count of one also shows that the
    // chooser brings no overwrite question of its own; that comes with Next.
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].what, QStringLiteral("save"));
    // The same click is tried with both answers: No keeps the wizard on the target page, Yes takes
    // it to the fields.
    prompter.answer(mrNo);
    Click(*w, "btnNext");
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("A file already exists by the name, %1.  Are you sure you want to overwrite it?").arg(file));
    EXPECT_EQ(w->ActivePage(), int(epFileOrFolder));
    prompter.answer(mrYes);
    Click(*w, "btnNext");
    EXPECT_EQ(w->ActivePage(), int(epFields));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export from Vandor Relay (Step 3 of 3)"));
    EXPECT_TRUE(w->btnFinish->isVisible());
    EXPECT_FALSE(w->btnNext->isVisible());
    Look(*w, QStringLiteral("export_page2"));

    // No field: told, and the wizard stays.
    prompter.clear();
    // The link's signal is sent directly instead of aiming a mouse click at the text inside the
    // label.
    Q_EMIT w->lnkDeselectAllProf->linkActivated(QStringLiteral("#"));
    Click(*w, "btnFinish");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified any fields to export.")});
    EXPECT_TRUE(w->isVisible());

    // Check Email and Full Name, put Email first.
    QListWidget *fields = w->cbxFields;
    // -1 marks a field that was not found. The ASSERT_GE checks stop the test then, before the
    // value is used as a row.
    int email = -1, name = -1;
    for (int i = 0; i < fields->count(); ++i) {
        if (fields->item(i)->text() == QStringLiteral("Email"))
            email = i;
        if (fields->item(i)->text() == QStringLiteral("Full Name"))
            name = i;
    }
    ASSERT_GE(email, 0);
    ASSERT_GE(name, 0);
    fields->item(email)->setCheckState(Qt::Checked);
    fields->item(name)->setCheckState(Qt::Checked);
    // The loop below counts down from name to email, so it needs Full Name to start lower in the
    // list than Email.
    ASSERT_LT(email, name);
    // Each btnUp click lifts the current row by one, and the selection must travel with the item
    // for the next click to move the same one. With Email in row 0 and Full Name in row 3, three
    // clicks bring Full Name to row 0 and push Email to row 1.
    fields->setCurrentRow(name);
    for (int i = name; i > email; --i)
        Click(*w, "btnUp");
    EXPECT_EQ(fields->item(email)->text(), QStringLiteral("Full Name"));
    prompter.clear();
    Click(*w, "btnFinish");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->ModalResult(), int(mrOK));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Your records have been exported to the file, ") + file});
    // The columns follow the rearranged list, not the table. Header and values that contain a
    // space are quoted, those without are bare, and each line ends in CR LF.
    EXPECT_EQ(ReadFile(file), QByteArray("\"Full Name\",Email\r\n\"Ann Lee\",ann@example.com\r\n\"Bob Stone\",bob@example.com\r\n"));

    // The next wizard starts from these choices.
    IniFile ini(SettingsIni());
    // Contacts are stored as kind "2". A later test stores "1" and expects quick texts.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Export_Defaults"), QStringLiteral("DefaultExportType"), QString()),
              QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Export_Defaults"), QStringLiteral("DefaultExportFile"), QString()), file);
    // Mode 0 names no view that would choose the kind, so the contacts chosen here come from the
    // settings the first wizard left.
    auto again = Open(false, 0);
    EXPECT_TRUE(again->rdbExportContacts->isChecked());
    EXPECT_EQ(again->edtExportToFile->text(), file);
    // Only the set of checked fields is carried over. The order made with btnUp is not, as the
    // next check shows.
    EXPECT_EQ(again->CheckedFieldCodes().size(), 2);
    EXPECT_EQ(again->cbxFields->item(email)->text(), QStringLiteral("Email"));   // the list order is the table's
}

// The name the user types is the file written, of the type its extension
// names, and the user is told where it went. Typed key by key, as a user
// does: a name once became "contacts.csv.xls" because ".xls" was put on
// after the first letter.
TEST_F(ExportWizardTest, TheTypedFileIsWrittenAsItsTypeAndTheUserIsToldWhere)
{
    // A private home: the suggestion is the documents folder, or the home
    // folder while there is none.
    const QByteArray oldHome = qgetenv("HOME");
    // The environment belongs to the whole process. The guard puts HOME back even when an ASSERT
    // leaves the test early, so later tests do not inherit the private folder.
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString home = Folder(QStringLiteral("home"));
    qputenv("HOME", home.toUtf8());
    {
        // The documents folder does not exist yet under the new home, so the suggestion has to
        // fall back to the home folder itself.
        auto w = Open(false, 0);
        EXPECT_EQ(w->edtExportToFile->text(), QDir(home).absolutePath() + QStringLiteral("/VandorRelayExport.csv"));
    }
    // writableLocation() names the folder whether or not it exists, which is why it can be asked
    // for before the folder is made.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The test goes on to create, list and delete files in this folder, so it stops here unless
    // the folder lies under the private home.
    ASSERT_TRUE(documents.startsWith(QDir(home).absolutePath())) << documents.toStdString();
    ASSERT_TRUE(QDir().mkpath(documents));
    {
        // Same call as before, but now the documents folder exists and must be preferred to the
        // home folder.
        auto w = Open(false, 0);
        EXPECT_EQ(w->edtExportToFile->text(), documents + QStringLiteral("/VandorRelayExport.csv"));
    }

    // Typed and written names differ in one row: "contacts" gains ".xls". "book.XLS" must be known
    // as a workbook despite its capitals and get no second extension. The bare "list.csv" gains a
    // folder, not a new name.
    const struct {
        const char *typed, *written;
        char type;       // 'c' comma-separated, 't' tab-separated, 'x' workbook
        bool bare;       // typed without a folder
    } cases[] = {
        {"contacts.csv", "contacts.csv", 'c', false},
        {"contacts.txt", "contacts.txt", 't', false},
        {"contacts", "contacts.xls", 'x', false},
        {"book.XLS", "book.XLS", 'x', false},
        {"list.csv", "list.csv", 'c', true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = (c.bare ? QString() : documents + QLatin1Char('/')) + QLatin1String(c.typed);
        const QString written = documents + QLatin1Char('/') + QLatin1String(c.written);
        auto w = Open(false, 0);
        Click(*w, "rdbExportContacts");
        Click(*w, "btnNext");
        // The box already holds a suggestion. Selecting it all makes the first key replace it;
        // otherwise the typed text would be joined to it.
        w->edtExportToFile->selectAll();
        QTest::keyClicks(w->edtExportToFile, typed);
        EXPECT_EQ(w->edtExportToFile->text(), typed);
        Click(*w, "btnNext");
        ASSERT_EQ(w->ActivePage(), int(epFields));
        // editingFinished is not sent by hand here, so the name has to be complete by the time
        // Next has turned the page.
        EXPECT_EQ(w->edtExportToFile->text(), written);
        // Clearing just before Finish lets the checks below demand exactly one prompt, the closing
        // message.
        prompter.clear();
        Click(*w, "btnFinish");
        EXPECT_FALSE(w->isVisible());
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls()[0].text, QStringLiteral("Your records have been exported to the file, ") + written);
        EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Information);
        // The folder must hold this one file and no other, which would expose a doubled extension
        // such as "contacts.csv.xls". It depends on each case deleting its file at the end.
        EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList{QLatin1String(c.written)});
        const QByteArray bytes = ReadFile(written);
        const QByteArray header = bytes.left(bytes.indexOf('\n'));
        // The text kinds are checked both ways: their own separator follows the first field, and
        // the other separator is absent from the whole header line. The workbook is not text, so
        // it is judged by its first four bytes.
        switch (c.type) {
        case 'c':
            EXPECT_TRUE(header.startsWith("Email,\"Email 2\",") && !header.contains('\t')) << header.constData();
            EXPECT_TRUE(bytes.contains("ann@example.com"));
            break;
        case 't':
            EXPECT_TRUE(header.startsWith("Email\t\"Email 2\"\t") && !header.contains(',')) << header.constData();
            EXPECT_TRUE(bytes.contains("ann@example.com"));
            break;
        default: EXPECT_TRUE(bytes.startsWith("\xD0\xCF\x11\xE0")) << bytes.left(8).toHex().constData(); break;
        }
        // Left in place, this file would show up in the next case's folder listing and fail it.
        QFile::remove(written);
    }
}

// Takes the folder road, where there is no fields page: each contact becomes a file of its own.
TEST_F(ExportWizardTest, AFolderTargetIsCreatedOnRequestAndEndsTheWizardOnItsPage)
{
    auto w = Open(false, 0);
    Click(*w, "rdbExportContacts");
    Click(*w, "btnNext");
    Click(*w, "rdbExportToFolder");
    // Picking the folder drops the fields step, so the total falls from 3 to 2 and the current
    // page becomes the last one, with Finish on it.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export from Vandor Relay (Step 2 of 2)"));
    EXPECT_TRUE(w->btnFinish->isVisible());
    EXPECT_FALSE(w->edtExportToFile->isEnabled());
    EXPECT_TRUE(w->edtExportToFolder->isEnabled());
    EXPECT_FALSE(w->chkReplicateFolderTree->isEnabled());   // quick texts only
    // Contacts offer their record files and plain text.
    ASSERT_EQ(w->cmbExportFormat->count(), 2);
    EXPECT_EQ(w->cmbExportFormat->itemText(0), QStringLiteral("Vandor Relay Contact Files (*.kct)"));
    // Entry 1 is the plain text format. This choice is why the files found at the end are ".txt"
    // and not ".kct".
    w->cmbExportFormat->setCurrentIndex(1);
    EXPECT_TRUE(w->lblWarning1->isVisible());
    EXPECT_TRUE(w->lblWarning2->isVisible());
    Look(*w, QStringLiteral("export_page1_folder"));

    const QString folder = dir.path() + QStringLiteral("/made/here");
    prompter.answerText(folder);
    Click(*w, "btnExportToFolder");
    EXPECT_EQ(prompter.calls().last().caption, QStringLiteral("Select a Folder to Export To"));
    // With No, nothing may be made on disk and the wizard stays open, so the same Finish can be
    // clicked again with Yes.
    prompter.answer(mrNo);
    Click(*w, "btnFinish");
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("The folder you have specified does not exist.  Would you like to create it?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder));
    prompter.answer(mrYes);
    Click(*w, "btnFinish");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Your records have been exported to the folder, ") + folder);
    // One file for each contact, named after its Full Name. The listing is sorted by name so the
    // comparison does not hang on directory order.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Ann Lee.txt"), QStringLiteral("Bob Stone.txt")}));

    // Previous goes back; Cancel closes with Cancel.
    auto other = Open(false, 0);
    // This wizard is never finished. It goes one page forward and back, where btnPrevious must be
    // off again because the first page has nothing before it.
    Click(*other, "btnNext");
    Click(*other, "btnPrevious");
    EXPECT_EQ(other->ActivePage(), int(epWhat));
    EXPECT_FALSE(other->btnPrevious->isEnabled());
    Click(*other, "btnCancel");
    EXPECT_EQ(other->ModalResult(), int(mrCancel));
}

// A folder target starts, and a folder typed without its own folder lies,
// in the user's documents folder, never wherever the program was started.
TEST_F(ExportWizardTest, AFolderTargetLiesInTheDocumentsFolder)
{
    // HOME is moved before the first wizard is opened, because the suggested folders are worked
    // out from it.
    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    qputenv("HOME", Folder(QStringLiteral("home")).toUtf8());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder must really exist: without it the wizard suggests the home folder instead, as the
    // test above shows.
    ASSERT_TRUE(QDir().mkpath(documents));

    auto w = Open(false, 0);
    Click(*w, "rdbExportContacts");
    Click(*w, "btnNext");
    // The file chooser, for a name typed without a folder.
    w->edtExportToFile->setText(QStringLiteral("people.csv"));
    // Cancel is enough here, since the test is after the folder the chooser was opened in and not
    // after its result.
    prompter.answerCancel();
    Click(*w, "btnExportToFile");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().last().what, QStringLiteral("save"));
    EXPECT_EQ(prompter.calls().last().folder, documents);

    Click(*w, "rdbExportToFolder");
    w->edtExportToFolder->clear();
    prompter.answerCancel();
    Click(*w, "btnExportToFolder");
    // The prompter was not cleared in between, so the earlier file chooser still counts and this
    // is call number two.
    ASSERT_EQ(prompter.calls().size(), 2);
    EXPECT_EQ(prompter.calls().last().what, QStringLiteral("folder"));
    EXPECT_EQ(prompter.calls().last().folder, documents);

    // The box must still be empty after the cancelled chooser, or the typed text would be added to
    // what it holds. "contacts out" then has no folder of its own, and Finish must place it under
    // the documents folder.
    QTest::keyClicks(w->edtExportToFolder, QStringLiteral("contacts out"));
    prompter.clear();
    prompter.answer(mrYes);
    Click(*w, "btnFinish");
    const QString folder = documents + QStringLiteral("/contacts out");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->edtExportToFolder->text(), folder);
    // The order matters: the question about creating the folder comes first, the closing message
    // second.
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("The folder you have specified does not exist.  Would you like to create it?"),
                           QStringLiteral("Your records have been exported to the folder, ") + folder}));
    // The format was left alone in this test, so the contacts are written as ".kct" files.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Ann Lee.kct"), QStringLiteral("Bob Stone.kct")}));
}

TEST_F(ExportWizardTest, ThePrintWizardSkipsTheTargetAndPrintsTheRows)
{
    // Printing has no target page: the title counts two steps, and one Next leads straight to the
    // fields.
    auto w = Open(true, 5);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Print Vandor Relay Records (Step 1 of 2)"));
    EXPECT_EQ(w->lblExportWhat->text(), QStringLiteral("What are you printing?"));
    EXPECT_EQ(w->chkCurrentRecords->text(), QStringLiteral("Only print the currently displayed records"));
    EXPECT_EQ(Find<QLabel>(*w, "lblHeading")->text(), QStringLiteral("Print Vandor Relay Records"));
    Look(*w, QStringLiteral("print_page0"));
    Click(*w, "rdbExportContacts");
    Click(*w, "btnNext");
    EXPECT_EQ(w->ActivePage(), int(epFields));
    EXPECT_EQ(w->lblFields->text(), QStringLiteral("What fields do you want to print?"));
    EXPECT_EQ(Find<QLabel>(*w, "lblHeading")->text(), QStringLiteral("Choose Fields to Print"));
    Look(*w, QStringLiteral("print_page2"));

    // No field: told in the words of printing, and the wizard stays.
    Q_EMIT w->lnkDeselectAllProf->linkActivated(QStringLiteral("#"));
    Click(*w, "btnFinish");
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified any fields to print.")});
    EXPECT_TRUE(w->isVisible());
    prompter.clear();
    // The fields were all unchecked for the check above. Without checking them again, the next
    // Finish would stop at the same message and never reach the print dialog.
    Q_EMIT w->lnkSelectAllProf->linkActivated(QStringLiteral("#"));

    // A cancelled print dialog leaves the wizard open.
    w->RunPrintDialog = [](QPrinter &) { return false; };
    Click(*w, "btnFinish");
    EXPECT_TRUE(w->isVisible());
    // Cancelling the dialog is the user's own choice, so it must raise no message.
    EXPECT_TRUE(prompter.messages().isEmpty());

    const QString pdf = dir.path() + QStringLiteral("/printed.pdf");
    // RunPrintDialog takes the place of the dialog: it sets up the printer it is handed, and
    // returning true means accepted. The wizard has to print with that same printer, or no PDF
    // would appear at this path.
    w->RunPrintDialog = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The rows fill one page, so two copies must come out as two pages in the file.
        printer.setCopyCount(2);
        return true;
    };
    Click(*w, "btnFinish");
    EXPECT_FALSE(w->isVisible());
    // Pages are counted in the raw bytes. The text "/Type /Page" also matches inside "/Type
    // /Pages", so those matches are taken off: with two pages and one page tree node, 3 - 1 = 2.
    const QByteArray bytes = ReadFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(20).constData();
    // Two copies: two pages.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2) << bytes.size();
    // Printing remembers its choices in a section of its own, so a print run must not create or
    // change the export settings.
    IniFile ini(SettingsIni());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Print_Defaults")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Export_Defaults")));
}

// Opened over the contacts or the Mail History, the wizard offers that kind
// (with the choice of the records shown); elsewhere the kind of the last run.
TEST_F(ExportWizardTest, TheViewItIsOpenedFromChoosesTheKind)
{
    // The first two cases name a view that decides the kind itself. Mode 0 does not, so its
    // expected button is the kind written to the settings below.
    const struct {
        int mainMode;
        const char *checked;
        bool currentRecords;
    } cases[] = {
        {ExportWizard::ContactsViewMode, "rdbExportContacts", true},
        {ExportWizard::HistoryViewMode, "rdbExportMessages", true},
        {0, "rdbExportQuickText", false},
    };
    {
        // Poses as an earlier export of quick texts, kind "1". The block closes the IniFile before
        // a wizard is opened, and the ASSERT makes sure the third case is not run against settings
        // that were never written.
        IniFile ini(SettingsIni());
        ini.WriteString(QStringLiteral("Export_Defaults"), QStringLiteral("DefaultExportType"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("Export_Defaults"), QStringLiteral("DefaultExportFields"), QStringLiteral("0000"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.checked);
        auto w = Open(false, c.mainMode);
        EXPECT_TRUE(Find<QRadioButton>(*w, c.checked)->isChecked());
        EXPECT_EQ(w->chkCurrentRecords->isEnabled(), c.currentRecords);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Export from Vandor Relay (Step 1 of 3)"));
    }
    // The contacts' own export: their fields are offered, all checked (the
    // fields of the last run were the quick texts').
    auto w = Open(false, ExportWizard::ContactsViewMode);
    // The first Next leaves the choice of kind, the second accepts the suggested file.
    Click(*w, "btnNext");
    Click(*w, "btnNext");
    ASSERT_EQ(w->ActivePage(), int(epFields));
    EXPECT_EQ(w->cbxFields->item(0)->text(), QStringLiteral("Email"));
    // The stored field string belongs to quick texts. Applied to contacts it would not leave them
    // all checked, so this shows that it was ignored for another kind.
    EXPECT_EQ(w->CheckedFieldCodes().size(), w->cbxFields->count());
}

namespace {

// Every road through the wizard, as a user clicks it: whatever the view it
// is opened from, the kind, the target and the last run's target, Next only
// moves on (nothing is written before Finish), the number of steps changes
// only with the target the user picks, and Finish shows on the last step and
// writes the records.
TEST_F(ExportWizardTest, EveryRoadExportsOnlyOnFinishAndKeepsItsStepCount)
{
    const QString pdf = dir.path() + QStringLiteral("/printed.pdf");
    // Reads the step count from the title. "Export from Vandor Relay (Step 2 of 3)" is cut after "
    // of " to "3)", then before the bracket to "3". A title without a count gives 0, which the
    // ASSERT_GT below catches.
    const auto total = [](const ExportWizard &w) {
        const QString title = w.windowTitle();
        return title.section(QStringLiteral(" of "), 1).section(QLatin1Char(')'), 0, 0).toInt();
    };
    // Collects what lies in the three places a road can write to: the out folder, the export
    // folder and the PDF. A folder that does not exist lists as empty, so an empty result means
    // that nothing has been written.
    const auto written = [this] {
        QStringList out = QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        out << QDir(dir.path() + QStringLiteral("/folder")).entryList(QDir::Files | QDir::NoDotAndDotDot);
        if (QFileInfo::exists(dir.path() + QStringLiteral("/printed.pdf")))
            out << QStringLiteral("printed.pdf");
        return out;
    };
    // A record of each kind besides the contacts.
    for (Table *t : {dm->tblResponses, dm->tblQuickText}) {
        // Finish is expected to write something for each kind, so responses, quick texts and
        // messages need a record too; SetUp adds contacts alone.
        t->Append();
        t->FieldByName(FieldNames::Name).SetAsString(QStringLiteral("Thanks"));
        t->Post();
    }
    dm->tblHistory->Append();
    dm->tblHistory->FieldByName(FieldNames::History::Subject).SetAsString(QStringLiteral("Your order"));
    dm->tblHistory->Post();
    const char *kinds[] = {"rdbExportResponses", "rdbExportQuickText", "rdbExportContacts", "rdbExportMessages"};
    // Exporting gives 3 views x 2 last targets x 4 kinds x 2 targets = 48 roads. Printing gives
    // 24, since it has no target to choose. That makes 72 in all.
    for (const bool print : {false, true})
        for (const int mainMode : {0, ExportWizard::HistoryViewMode, ExportWizard::ContactsViewMode})
            for (const bool lastToFile : {true, false})
                for (const char *kind : kinds)
                    for (const bool toFile : {true, false}) {
                        if (print && !toFile)
                            continue;
                        // The failing checks sit deep in these loops, so the trace names the road
                        // they belong to.
                        SCOPED_TRACE(QStringLiteral("print %1, view %2, last to file %3, %4, to file %5")
                                         .arg(print)
                                         .arg(mainMode)
                                         .arg(lastToFile)
                                         .arg(QLatin1String(kind))
                                         .arg(toFile)
                                         .toStdString());
                        // What the last road wrote must go first, or the check that Next writes
                        // nothing would see it. The out folder is then made again for records.csv,
                        // while the export folder stays missing, so that the folder roads have to
                        // create it.
                        QDir(dir.path() + QStringLiteral("/out")).removeRecursively();
                        QDir(dir.path() + QStringLiteral("/folder")).removeRecursively();
                        QFile::remove(pdf);
                        Folder(QStringLiteral("out"));
                        {
                            // Written before the wizard is opened, in the section of the mode
                            // under test. The last target is varied apart from the one clicked
                            // later, so both agreeing and differing pairs are run.
                            IniFile ini(SettingsIni());
                            const QString section = print ? QStringLiteral("Print_Defaults")
                                                          : QStringLiteral("Export_Defaults");
                            ini.WriteString(section, QStringLiteral("DefaultExportToFile"),
                                            lastToFile ? QStringLiteral("True") : QStringLiteral("False"));
                            ini.WriteString(section, QStringLiteral("DefaultExportFile"),
                                            dir.path() + QStringLiteral("/out/records.csv"));
                            ini.WriteString(section, QStringLiteral("DefaultExportFolder"),
                                            dir.path() + QStringLiteral("/folder"));
                            ASSERT_TRUE(ini.UpdateFile());
                        }
                        prompter.clear();
                        auto w = Open(print, mainMode);
                        // Without this a real print dialog would open and wait for a user.
                        w->RunPrintDialog = [&pdf](QPrinter &printer) {
                            printer.setOutputFormat(QPrinter::PdfFormat);
                            printer.setOutputFileName(pdf);
                            return true;
                        };
                        Click(*w, kind);
                        // Read after the kind is clicked. From here on the total may change only
                        // where the target is picked.
                        int steps = total(*w);
                        ASSERT_GT(steps, 0) << w->windowTitle().toStdString();
                        // An export to a file takes three turns, a folder export or a print takes
                        // two. The limit of 5 ends the loop if a wizard keeps showing Next.
                        for (int turn = 0; turn < 5 && w->isVisible(); ++turn) {
                            if (w->ActivePage() == int(epFileOrFolder)) {
                                Click(*w, toFile ? "rdbExportToFile" : "rdbExportToFolder");
                                // If the last run went to a folder, the total may start at 2 and
                                // become 3 when the file is picked, so the expected value is taken
                                // afresh.
                                steps = total(*w);   // the user's own choice
                            }
                            // The position counts the steps of this road, not page indexes: when
                            // printing, the fields page is step 2 although the target page was
                            // skipped. Next must show before the last step and Finish on it, never
                            // both.
                            const int position = w->StepPosition();
                            EXPECT_EQ(total(*w), steps) << w->windowTitle().toStdString();
                            EXPECT_EQ(w->btnNext->isVisible(), position < steps) << w->windowTitle().toStdString();
                            EXPECT_EQ(w->btnFinish->isVisible(), position == steps) << w->windowTitle().toStdString();
                            if (w->btnNext->isVisible()) {
                                prompter.answer(mrYes);   // a folder to make
                                Click(*w, "btnNext");
                                EXPECT_TRUE(w->isVisible());
                                EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(',')).toStdString();
                                continue;
                            }
                            // Cleared so that a failing Finish reports only its own messages. The
                            // Yes answers the question about creating the export folder.
                            prompter.clear();
                            prompter.answer(mrYes);
                            Click(*w, "btnFinish");
                            EXPECT_FALSE(w->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
                            EXPECT_FALSE(written().isEmpty());
                            break;
                        }
                        // After a good Finish the window is already closed. After a failed road
                        // this takes it down before the next one starts.
                        w->close();
                    }
}

} // namespace

// "Select..." beside the file box: the Save As chooser proposes the name in
// the box under the filter of its extension, so that accepting it keeps the
// kind of file the box names.
TEST_F(ExportWizardTest, TheFileChooserProposesTheBoxsNameWithTheFilterOfItsExtension)
{
    // This test needs the real file dialog, so the scripted prompter is replaced for its length.
    // useDialogs is declared after dialogs and is therefore destroyed first, while the object it
    // points to still exists.
    DialogPrompter dialogs;
    ScopedService<Prompter> useDialogs(&ProgramServices::prompter, &dialogs);
    const QString folder = Folder(QStringLiteral("out"));
    auto w = Open(false, 5);
    Click(*w, "btnNext");
    ASSERT_EQ(w->ActivePage(), int(epFileOrFolder));
    // "Upper.CSV" shows that the filter is found whatever the case of the extension, while the
    // name itself is proposed unchanged.
    const struct {
        const char *name, *filter;
    } cases[] = {
        {"VandorRelayExport.csv", "Comma-delimited Files (*.csv)"},
        {"people.txt", "Tab Delimited Text File (*.txt)"},
        {"people.xls", "Excel Spreadsheet (*.xls)"},
        {"Upper.CSV", "Comma-delimited Files (*.csv)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + QString::fromLatin1(c.name);
        w->edtExportToFile->setText(file);
        QString proposed, filter;
        // Queued before the click, because the click does not return while the dialog is open. The
        // timer fires inside the dialog's own event loop. Capturing the locals by reference works
        // since they outlive that click.
        QTimer::singleShot(0, [&] {
            QFileDialog *dialog = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                // The cast gives null while no window is modal or the modal one is not a file
                // dialog, so the wait goes on until the right one is up.
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog != nullptr;
            }, 10000));
            // These are the object names inside Qt's own file dialog; a native dialog of the
            // platform has no such children.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            if (!name || !types) {
                // The dialog has to be closed here as well, or the click that opened it would
                // never return and the test would hang.
                ADD_FAILURE() << "no name box or filter list";
                dialog->reject();
                return;
            }
            // Copied out now, because the dialog is gone by the time the values are compared after
            // the click.
            proposed = name->text();
            filter = types->currentText();
            if (QString::fromLatin1(c.name) == QLatin1String("people.txt"))
                KeepScreenshot(dialog, QStringLiteral("export-save-as-txt"));
            QTest::keyClick(name, Qt::Key_Return);   // accepted as proposed
        });
        Click(*w, "btnExportToFile");
        EXPECT_EQ(proposed, QString::fromLatin1(c.name));
        EXPECT_EQ(filter, QString::fromLatin1(c.filter));
        // Accepting the proposal must give back the full path that was in the box, with neither
        // folder nor extension changed.
        EXPECT_EQ(w->edtExportToFile->text(), file);
    }
}
