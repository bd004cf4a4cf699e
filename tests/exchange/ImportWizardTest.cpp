#include "KeptScreenshot.h"
#include "ExchangeDbFixture.h"
#include "exchange/ui/ImportMappingPanel.h"
#include "exchange/XLSWriter.h"
#include "exchange/ExportRecords.h"
#include "exchange/RecordFiles.h"
#include "data/MessageRecords.h"
#include "exchange/ui/ImportWizard.h"
#include "platform/IniFile.h"
#include "fields/QuickTexts.h"
#include "records/Contacts.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QApplication>
#include <QTest>

// The import wizard driven as a user would.
class ImportWizardTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        QDir().mkpath(services.SettingsFolder());
        prompter.clear();
    }
    std::unique_ptr<ImportWizard> Open(const ImportExportServices::ImportPreset &preset = {})
    {
        auto w = std::make_unique<ImportWizard>();
        PresetImportWizard(*w, preset);
        w->show();
        return w;
    }
    static QString Page(ImportWizard &w) { return w.pgcWiz->currentWidget()->objectName(); }
    // The wizard on the mapping page of File, imported as the kind whose
    // button Kind is.
    std::unique_ptr<ImportWizard> OnMapping(QRadioButton *ImportWizard::*Kind, const QString &File)
    {
        auto w = Open();
        (w.get()->*Kind)->click();
        Next(*w);
        w->edtImportFromFile->setText(File);
        Next(*w);
        EXPECT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
        return w;
    }
    // The wizard on the options page of a folder import into the kind whose
    // button Kind is.
    std::unique_ptr<ImportWizard> OnFolderOptions(QRadioButton *ImportWizard::*Kind, const QString &Folder)
    {
        auto w = Open();
        (w.get()->*Kind)->click();
        Next(*w);
        w->rdbImportFromFolder->click();
        w->edtImportFromFolder->setText(Folder);
        Next(*w);
        EXPECT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
        return w;
    }
    // Next, or Finish on the last step.
    static void Next(ImportWizard &w) { (w.btnNext->isVisible() ? w.btnNext : w.btnFinish)->click(); }
    void Look(QWidget &w, const QString &name)
    {
        QCoreApplication::processEvents();   // the page lays itself out again first
        KeepScreenshot(w.grab().toImage(), name);
    }
    QString Csv(const QString &name, const QByteArray &data)
    {
        const QString file = Folder(QStringLiteral("in")) + name;
        WriteFile(file, data);
        return file;
    }
    static QStringList GridColumn(QTableWidget *grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->item(row, column)->text();
        return texts;
    }
};

TEST_F(ImportWizardTest, ImportsContactsFromACsvFileStepByStep)
{
    const QString file = Csv(QStringLiteral("contacts.csv"),
                             "Email,Full Name,Company\r\nann@example.com,Ann Lee,\"Lee, Smith & Co\"\r\n"
                             "bob@example.com,Bob Stone,\r\n\r\n");
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 1 of 4)"));
    EXPECT_EQ(w->lblHeading->text(), QStringLiteral("Import into Vandor Relay"));
    w->rdbImportContacts->click();
    Look(*w, QStringLiteral("import_page0"));
    Next(*w);
    EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    EXPECT_EQ(w->lblHeading->text(), QStringLiteral("Specify Import File or Folder"));
    // No file named: the wizard stays.
    w->edtImportFromFile->clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a file to import")});
    EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    w->edtImportFromFile->setText(file);
    Look(*w, QStringLiteral("import_page1"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 3 of 4)"));

    ImportMappingPanel *panel = w->MappingPanel();
    EXPECT_TRUE(panel->chkHeaderRow->isChecked());
    EXPECT_EQ(panel->grdFieldMap->columnCount(), 3);
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 0), (QStringList{"Email", "Full Name", "Company"}));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 1), (QStringList{"ann@example.com", "Ann Lee", "Lee, Smith & Co"}));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), (QStringList{"Email", "Full Name", "Company"}));
    Look(*w, QStringLiteral("import_page2"));

    // The destination menu of a row: every contact field, custom and ignore.
    panel->PopUpDestinationMenu(2);
    QAction *ignore = panel->popSelectField->findChild<QAction *>(QStringLiteral("tbiSelectFieldIgnore"));
    ASSERT_NE(ignore, nullptr);
    panel->popSelectField->hide();
    ignore->trigger();
    EXPECT_EQ(panel->grdFieldMap->item(2, 2)->text(), QStringLiteral("Ignore this Field"));

    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    EXPECT_EQ(w->lblHeading->text(), QStringLiteral("Import Options"));
    EXPECT_FALSE(w->edtQTFolder->isVisible());
    EXPECT_FALSE(w->cmbImportFormat->isEnabled());
    EXPECT_EQ(w->cmbDuplicateAction->count(), 2);
    EXPECT_EQ(w->cmbDuplicateAction->currentText(), QStringLiteral("Replace the existing item"));
    EXPECT_TRUE(w->btnFinish->isVisible());
    Look(*w, QStringLiteral("import_page3"));
    prompter.clear();
    Next(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), 1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("2 contacts were imported into your database.")});
    EXPECT_GT(GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("bob@example.com"), QString()), true, false), 0);

    // The choices are kept for next time.
    IniFile ini(services.SettingsFolder(QStringLiteral("Settings.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Import_Defaults"), QStringLiteral("DefaultImportType"), QString()),
              QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Import_Defaults"), QStringLiteral("DefaultImportFile"), QString()), file);
    auto again = Open();
    EXPECT_TRUE(again->rdbImportContacts->isChecked());
    EXPECT_EQ(again->edtImportFromFile->text(), file);
}

// The program's own export of contacts maps column by column onto the
// fields it came from, their dates and counts too; opened over the contacts
// the wizard imports contacts.
TEST_F(ImportWizardTest, AContactsExportMapsEveryColumnOntoItsField)
{
    const QString file = Csv(QStringLiteral("exported.csv"),
                             "Email,Full Name,Record Date,Comments,Last Bounce,Last Sent Date,Sent Message Count,"
                             "Last Received Date,Received Message Count\r\n"
                             "ann@example.com,Ann Lee,1/5/2023 9:15:30 AM,Keen,,2/29/2024 11:59:59 PM,7,3/1/2024,12\r\n");
    ImportExportServices::ImportPreset preset;
    preset.mainMode = RecordExchangeWizard::ContactsViewMode;
    auto w = Open(preset);
    EXPECT_TRUE(w->rdbImportContacts->isChecked());
    Next(*w);
    w->edtImportFromFile->setText(file);
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    ImportMappingPanel *panel = w->MappingPanel();
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), GridColumn(panel->grdFieldMap, 0));
    Look(*w, QStringLiteral("import_contacts_export_mapping"));
    Next(*w);
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 contact was imported into your database.")});
    ASSERT_TRUE(LocateContactByAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true));
    Table &t = *dm->tblContacts;
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("RecordDate")).AsDateTime(), EncodeDateTime(2023, 1, 5, 9, 15, 30));
    EXPECT_EQ(t.FieldByName(QStringLiteral("AdminSentCount")).AsInteger(), 7);
    EXPECT_EQ(t.FieldByName(QStringLiteral("UserSentCount")).AsInteger(), 12);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("UserSentDate")).AsDateTime(), EncodeDateTime(2024, 3, 1, 0, 0, 0));
    EXPECT_EQ(t.FieldByName(QStringLiteral("Comments")).AsString(), QStringLiteral("Keen"));
}

// A CSV file written with semicolons (as spreadsheets write it where the comma
// is the decimal mark) shows its columns; the user may choose another
// delimiter, and the column that names no field becomes no other field.
TEST_F(ImportWizardTest, TheDelimiterIsFoundAndCanBeChanged)
{
    const QString file = Csv(QStringLiteral("people.csv"), "Email;First Name;Last Name;City\r\n"
                                                           "ann@example.com;Ann;Lee;Rome, Italy\r\n"
                                                           "bob@example.com;Bob;Stone;Oslo\r\n");
    auto w = OnMapping(&ImportWizard::rdbImportContacts, file);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    ImportMappingPanel *panel = w->MappingPanel();
    EXPECT_TRUE(w->cmbDelimiter->isVisible());
    EXPECT_EQ(w->lblDelimiter->text(), QStringLiteral("Columns separated by:"));
    EXPECT_EQ(w->cmbDelimiter->currentText(), QStringLiteral("Semicolon"));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 0), (QStringList{"Email", "First Name", "Last Name", "City"}));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 1), (QStringList{"ann@example.com", "Ann", "Lee", "Rome, Italy"}));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2),
              (QStringList{"Email", "First Name", "Last Name", "Add as Custom Field"}));
    Look(*w, QStringLiteral("import_page2_semicolons"));

    // The user's choice reads the file again: with commas it is one column
    // (cut at the comma of "Rome, Italy").
    const auto choose = [&](const QString &text) {
        w->cmbDelimiter->setCurrentIndex(w->cmbDelimiter->findText(text));
        Q_EMIT w->cmbDelimiter->activated(w->cmbDelimiter->currentIndex());
    };
    EXPECT_EQ(w->cmbDelimiter->count(), 3);
    choose(QStringLiteral("Comma"));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 0), (QStringList{"Email;First Name;Last Name;City"}));
    EXPECT_EQ(w->Delimiter(), QLatin1Char(','));
    choose(QStringLiteral("Semicolon"));
    EXPECT_EQ(panel->grdFieldMap->rowCount(), 4);

    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("2 contacts were imported into your database.")});
    Table &t = *dm->tblContacts;
    ASSERT_TRUE(t.Locate(FieldNames::Contacts::Email, QStringLiteral("ann@example.com")));
    EXPECT_EQ(t.FieldByName(FieldNames::Contacts::LastName).AsString(), QStringLiteral("Lee"));
    EXPECT_TRUE(t.FieldByName(FieldNames::Contacts::Email2).AsString().isEmpty());
    EXPECT_TRUE(t.FieldByName(FieldNames::Contacts::CustomFields).AsString().contains(QStringLiteral("City=Rome, Italy")))
        << t.FieldByName(FieldNames::Contacts::CustomFields).AsString().toStdString();

    // A workbook has no delimiter to choose.
    const QString book = Folder(QStringLiteral("in")) + QStringLiteral("people.xls");
    XLSWriter writer;
    writer.FileName = book;
    writer.OpenFile();
    writer.WriteString(0, 0, -1, QStringLiteral("Email"));
    writer.WriteString(0, 1, -1, QStringLiteral("carl@example.com"));
    writer.CloseFile();
    auto again = OnMapping(&ImportWizard::rdbImportContacts, book);
    ASSERT_EQ(Page(*again), QStringLiteral("tab_2_Map_Fields"));
    EXPECT_FALSE(again->cmbDelimiter->isVisible());
    EXPECT_FALSE(again->lblDelimiter->isVisible());
}

TEST_F(ImportWizardTest, FilesThatCannotBeLoadedKeepTheWizardOnItsPage)
{
    auto w = Open();
    w->rdbImportContacts->click();
    Next(*w);
    w->edtImportFromFile->setText(Csv(QStringLiteral("blank.csv"), "\r\n\r\n"));
    Next(*w);
    EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An error was encountered opening your import file!  It may be locked by "
                                         "another program or inaccessible.")});

    // A changed name is loaded again, and the mapping built for it.
    w->edtImportFromFile->setText(Csv(QStringLiteral("two.csv"), "Email,Phone\r\nann@example.com,123\r\n"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    EXPECT_EQ(w->MappingPanel()->grdFieldMap->rowCount(), 2);
    w->btnPrevious->click();
    w->edtImportFromFile->setText(
        Csv(QStringLiteral("three.csv"), "Email,Phone,Fax\r\nann@example.com,123,456\r\n"));
    Next(*w);
    EXPECT_EQ(w->MappingPanel()->grdFieldMap->rowCount(), 3);

    // Contacts cannot leave the mapping without their e-mail column.
    prompter.clear();
    w->MappingPanel()->grdFieldMap->selectRow(0);
    w->MappingPanel()->tbiSelectFieldClick(IgnoreFieldCode);
    Next(*w);
    EXPECT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not mapped your e-mail field.  This field is required!")});
}

// Reading a workbook of responses or quick texts (the setup wizard's among
// them) is not captioned as one of e-mail addresses: a blank one leaves the
// wizard on its step caption; a workbook of contacts is one of addresses.
TEST_F(ImportWizardTest, ABlankWorkbookLeavesACaptionThatFitsItsKind)
{
    const QString book = Folder(QStringLiteral("in")) + QStringLiteral("blank.xls");
    XLSWriter writer;
    writer.FileName = book;
    writer.OpenFile();
    writer.CloseFile();
    const struct {
        QRadioButton *ImportWizard::*kind;
        QString caption;
    } cases[] = {
        {&ImportWizard::rdbImportResponses, QStringLiteral("Import into Vandor Relay (Step 2 of 4)")},
        {&ImportWizard::rdbImportQuickText, QStringLiteral("Import into Vandor Relay (Step 2 of 4)")},
        {&ImportWizard::rdbImportContacts, QStringLiteral("Import E-mail Addresses")},
    };
    for (const auto &c : cases) {
        auto w = Open();
        (w.get()->*c.kind)->click();
        SCOPED_TRACE((w.get()->*c.kind)->text().toStdString());
        Next(*w);
        w->edtImportFromFile->setText(book);
        prompter.clear();
        Next(*w);
        EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Your import file is blank.")});
        EXPECT_EQ(w->windowTitle(), c.caption);
    }
}

// A path that names no file says so, and so does a folder in its place or a
// folder source that is not there; the wizard stays on its page.
TEST_F(ImportWizardTest, AWrongPathSaysWhatIsWrongWithIt)
{
    auto w = Open();
    w->rdbImportContacts->click();
    Next(*w);
    const QString missing = Folder(QStringLiteral("in")) + QStringLiteral("missing.csv");
    const QString folder = Folder(QStringLiteral("in"));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("An error was encountered opening your import file!  The file %1 does not exist.")
                      .arg(missing)},
        {folder.chopped(1), QStringLiteral("An error was encountered opening your import file!  %1 is a folder, not a "
                                           "file.")
                                .arg(folder.chopped(1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompter.clear();
        w->edtImportFromFile->setText(c.path);
        Next(*w);
        EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);
    }
    Look(*w, QStringLiteral("import_wrong_path"));

    prompter.clear();
    w->rdbImportFromFolder->click();
    w->edtImportFromFolder->setText(folder + QStringLiteral("gone"));
    Next(*w);
    EXPECT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The folder %1gone does not exist.").arg(folder)});
}

// The file box shows the path remembered from the last import; what the
// user types is the new path, whether the page put the cursor there or the
// user clicked into the box, for the folder box as well.
TEST_F(ImportWizardTest, WhatIsTypedIntoThePathBoxIsThePath)
{
    const QString remembered = Csv(QStringLiteral("old.csv"), "Email\r\nann@example.com\r\n");
    const QString typed = Csv(QStringLiteral("new.csv"), "Email\r\nbob@example.com\r\n");
    {
        auto first = Open();
        first->rdbImportContacts->click();
        Next(*first);
        first->edtImportFromFile->setText(remembered);
        first->edtImportFromFolder->setText(Folder(QStringLiteral("old")));
        Next(*first);
        Next(*first);
        prompter.clear();
        Next(*first);
        ASSERT_EQ(prompter.messages(), QStringList{QStringLiteral("1 contact was imported into your database.")});
    }
    auto w = Open();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->edtImportFromFile->text(), remembered);
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    // The page puts the cursor into the box of the chosen source.
    EXPECT_TRUE(w->edtImportFromFile->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), typed);
    EXPECT_EQ(w->edtImportFromFile->text(), typed);
    Look(*w, QStringLiteral("import_typed_path"));

    // Back to the page and into the box by a click.
    w->btnPrevious->click();
    w->edtImportFromFile->setText(remembered);
    Next(*w);
    w->btnNext->setFocus();
    QTest::mouseClick(w->edtImportFromFile, Qt::LeftButton, Qt::NoModifier,
                      QPoint(w->edtImportFromFile->width() - 5, w->edtImportFromFile->height() / 2));
    QCoreApplication::processEvents();
    QTest::keyClicks(w->edtImportFromFile, typed);
    EXPECT_EQ(w->edtImportFromFile->text(), typed);
    // A second click in the box places the cursor to change the text.
    QTest::mouseClick(w->edtImportFromFile, Qt::LeftButton, Qt::NoModifier, QPoint(3, w->edtImportFromFile->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->edtImportFromFile->hasSelectedText());

    // The folder source: its box, by its button.
    w->rdbImportFromFolder->click();
    EXPECT_TRUE(w->edtImportFromFolder->hasFocus());
    const QString folder = Folder(QStringLiteral("texts"));
    QTest::keyClicks(w->edtImportFromFolder, folder);
    EXPECT_EQ(w->edtImportFromFolder->text(), folder);

    Next(*w);
    EXPECT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    w->rdbImportFromFile->click();
}

// "Select a File to Import" starts in the folder of the file in the box;
// for a name without its folder, or none, where the last pick was, else at
// home: never in the folder the program was started from.
TEST_F(ImportWizardTest, TheFileChooserStartsWhereTheFileIsOrTheUserLastPicked)
{
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder(QStringLiteral("started here"))));
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    const QString picked = Csv(QStringLiteral("answers.csv"), "Email\r\nann@example.com\r\n");
    const QString pickedIn = QFileInfo(picked).absolutePath();
    auto w = Open();
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_1_File_Or_Folder"));
    w->rdbImportFromFile->click();
    w->edtImportFromFile->setText(QStringLiteral("answers.csv"));
    prompter.clear();
    prompter.answerText(picked);
    w->btnImportFromFile->click();
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().last().caption, QStringLiteral("Select a File to Import"));
    EXPECT_EQ(prompter.calls().last().folder, QDir::homePath());
    EXPECT_EQ(w->edtImportFromFile->text(), picked);
    // The box names the file picked: its folder.
    w->btnImportFromFile->click();
    EXPECT_EQ(prompter.calls().last().folder, pickedIn);
    // A name without its folder: where the last pick was.
    w->edtImportFromFile->setText(QStringLiteral("other.csv"));
    w->btnImportFromFile->click();
    EXPECT_EQ(prompter.calls().last().folder, pickedIn);
}

// A back-up of the Mail History read back after two of its four messages
// were deleted brings back those two as they were, and says so.
TEST_F(ImportWizardTest, ABackUpOfTheHistoryIsRestored)
{
    const int profile = AddProfile(QStringLiteral("Sales"));
    ResetProfileCache();
    const int response = SaveResponse({.Name = QStringLiteral("Prices"),
                                       .Field = MakeResponseField(QStringLiteral("Prices")),
                                       .Plain = ResponseMessage{2, QStringLiteral("See the list."), QStringLiteral("Prices")},
                                       .HTML = ResponseMessage{1, QString(), QString()},
                                       .AppendOriginalMessage = true});
    ASSERT_GT(response, 0);
    for (int i = 1; i <= 4; ++i) {
        OutgoingMessage message;
        message.Subject = QStringLiteral("RE: Question %1").arg(i, 2, 10, QLatin1Char('0'));
        message.Body = QStringLiteral("Answer %1").arg(i);
        ASSERT_TRUE(AddMessageToHistory({.To = {QStringLiteral("ann@example.com")},
                                         .Header = QStringLiteral("X-Answer: %1").arg(i),
                                         .Profile = profile,
                                         .ResponseID = response,
                                         .HistoryCode = i % 2 ? hcReplied : hcForwarded,
                                         .Message = message,
                                         .Sender = MakeSmtpAddress(QStringLiteral("me@example.com"), QString()),
                                         .Date = EncodeDateTime(2024, 3, i, 10, 0, 0, 100 * i + 400)}));
    }
    const QString file = Folder(QStringLiteral("backup")) + QStringLiteral("Vandor_Relay_Message_History_Backup.csv");
    ASSERT_TRUE(BackUpToCSVFile(ikHistory, file, true));
    Table &t = *dm->tblHistory;
    for (const char *subject : {"RE: Question 02", "RE: Question 03"}) {
        ASSERT_TRUE(t.Locate(FieldNames::History::Subject, QString::fromLatin1(subject)));
        t.Delete();
    }

    auto w = OnMapping(&ImportWizard::rdbImportMessages, file);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    const QStringList destinations = GridColumn(w->MappingPanel()->grdFieldMap, 2);
    EXPECT_EQ(destinations, GridColumn(w->MappingPanel()->grdFieldMap, 0));
    EXPECT_TRUE(destinations.contains(QStringLiteral("History Code")));
    Look(*w, QStringLiteral("import_history_backup_mapping"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    EXPECT_FALSE(w->cmbDuplicateAction->isEnabled());
    EXPECT_EQ(w->cmbDuplicateAction->currentText(), QStringLiteral("Skip import of the item"));
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("2 messages were imported into your database.  2 were "
                                                              "skipped: they are in your database already.")});
    EXPECT_EQ(t.RecordCount(), 4);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(t.Locate(FieldNames::History::Subject, QStringLiteral("RE: Question %1").arg(i, 2, 10, QLatin1Char('0'))));
        EXPECT_EQ(t.FieldByName(FieldNames::History::HistoryCode).AsInteger(), i % 2 ? hcReplied : hcForwarded);
        EXPECT_EQ(t.FieldByName(FieldNames::History::ResponseID).AsInteger(), response);
        EXPECT_EQ(t.FieldByName(FieldNames::History::Profile).AsInteger(), profile);
        EXPECT_EQ(t.FieldByName(FieldNames::History::Header).AsString(), QStringLiteral("X-Answer: %1").arg(i));
    }
}

// Restored messages are filed under the contact they were filed under: a
// received one under its sender, a sent one under the first recipient who is
// a contact, else under the one its answers go to (a forward's original
// sender), as sending files them.
TEST_F(ImportWizardTest, ABackUpOfTheHistoryRestoresEachMessageUnderItsContact)
{
    const auto contact = [this](const char *address) {
        Table &c = *dm->tblContacts;
        c.Append();
        c.FieldByName(FieldNames::Contacts::Email).SetAsString(QString::fromLatin1(address));
        c.Post();
        return int(c.CurrentKey());
    };
    const int ann = contact("ann@example.com");
    const int bob = contact("bob@example.com");
    const int wang = contact("wang@example.cn");
    const SmtpAddress me = MakeSmtpAddress(QStringLiteral("support@vandor.test"), QStringLiteral("Support"));
    const struct {
        const char *subject;
        int code;
        SmtpAddress sender;
        QStringList to, cc;
        QString header;
        int contact;
    } messages[] = {
        {"Question", hcReplied, MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), {"support@vandor.test"},
         {}, {}, ann},
        {"RE: Login", hcSent, me, {"Bob Jones <bob@example.com>"}, {}, {}, bob},
        // The first recipient who is a contact, also among the copies.
        {"RE: Two", hcSent, me, {"stranger@example.net"}, {"ann@example.com", "bob@example.com"}, {}, ann},
        {"FW: Pricing", hcSent, me, {"Sales <sales@vandor.test>"}, {},
         QStringLiteral("Reply-To: Wang <wang@example.cn>\r\n"), wang},
        {"RE: Nobody", hcSent, me, {"stranger@example.net"}, {}, {}, -1},
        {"Archived", hcArchived, MakeSmtpAddress(QStringLiteral("stranger@example.net"), QString()),
         {"support@vandor.test"}, {}, {}, -1},
    };
    int day = 1;
    for (const auto &m : messages) {
        OutgoingMessage message;
        message.Subject = QString::fromLatin1(m.subject);
        message.Body = QStringLiteral("Text");
        ASSERT_TRUE(AddMessageToHistory({.To = m.to,
                                         .Cc = m.cc,
                                         .Header = m.header,
                                         .UserID = m.contact,
                                         .HistoryCode = m.code,
                                         .Message = message,
                                         .Sender = m.sender,
                                         .Date = EncodeDateTime(2024, 3, day++, 10, 0, 0, 0)}));
    }
    const QString file = Folder(QStringLiteral("backup")) + QStringLiteral("Vandor_Relay_Message_History_Backup.csv");
    ASSERT_TRUE(BackUpToCSVFile(ikHistory, file, true));
    Table &t = *dm->tblHistory;
    while (!t.IsEmpty()) {
        t.First();
        t.Delete();
    }

    auto w = OnMapping(&ImportWizard::rdbImportMessages, file);
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("6 messages were imported into your database.")});
    for (const auto &m : messages) {
        SCOPED_TRACE(m.subject);
        ASSERT_TRUE(t.Locate(FieldNames::History::Subject, QString::fromLatin1(m.subject)));
        EXPECT_EQ(t.FieldByName(FieldNames::History::HistoryCode).AsInteger(), m.code);
        EXPECT_EQ(t.FieldByName(FieldNames::History::UserID).AsInteger(), m.contact);
    }
}

// A folder of quick-text files: the report counts what was added and what
// was there already; its question opens no window unless the user says Yes.
TEST_F(ImportWizardTest, AFolderImportReportsAddedAndSkippedItems)
{
    const QString folder = Folder(QStringLiteral("texts"));
    for (const char *name : {"Hours", "Returns", "Thanks"}) {
        QuickTextFileRecord r;
        r.Name = QString::fromLatin1(name);
        r.Plain = {2, QStringLiteral("Text of ") + r.Name};
        r.HTML = {1, QString()};
        ASSERT_TRUE(WriteQuickTextFile(folder + r.Name + QStringLiteral(".kqt"), r));
    }
    ASSERT_TRUE(ImportQuickTextFile(folder + QStringLiteral("Hours.kqt"), 2));
    auto w = OnFolderOptions(&ImportWizard::rdbImportQuickText, folder);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    w->cmbDuplicateAction->setCurrentIndex(w->cmbDuplicateAction->findText(QStringLiteral("Skip import of the item")));
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("2 Quick Text items were imported into your database.  1 was skipped: it is in "
                                         "your database already.  Would you like to view them now?")});
    EXPECT_EQ(prompter.calls().first().defaultButton, mbNo);
    // The prompter answers Yes: the user asked to see them.
    EXPECT_EQ(w->result(), ImportExportServices::ImportedQuickTexts);

    // Again, with the defaults: nothing new, nothing to view.
    auto again = Open();
    again->rdbImportQuickText->click();
    Next(*again);
    Next(*again);
    prompter.clear();
    Next(*again);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("No Quick Text items were imported into your database.  3 "
                                                              "were skipped: they are in your database already.")});
    EXPECT_EQ(again->result(), 1);
}

// A line of a semicolon file that cannot be read is skipped and told, as in
// a comma or tab file.
TEST_F(ImportWizardTest, ABrokenLineIsSkippedAndTold)
{
    const QString file = Csv(QStringLiteral("people.csv"), "Email;Name\r\nann@example.com;Ann\r\n"
                                                           "bob@example.com;\"Bob\r\ncarl@example.com;Carl\r\n");
    auto w = OnMapping(&ImportWizard::rdbImportContacts, file);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    // "Name" is the full name, guessed again by "Guess Best Mapping".
    ImportMappingPanel *panel = w->MappingPanel();
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), (QStringList{"Email", "Full Name"}));
    panel->grdFieldMap->selectRow(1);
    panel->tbiSelectFieldClick(CustomFieldMapIndex);
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), (QStringList{"Email", "Add as Custom Field"}));
    Q_EMIT panel->lnkGuessMapping->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), (QStringList{"Email", "Full Name"}));
    Next(*w);
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("2 contacts were imported into your database.  1 line of the file could not be "
                                         "read and was skipped (line 3).")});
    EXPECT_FALSE(w->isVisible());
}

// A line whose address is no address is refused, and the report names the
// line and says what is wrong with it.
TEST_F(ImportWizardTest, ALineWithAnAddressThatIsNoneIsNamedInTheReport)
{
    const QString file = Csv(QStringLiteral("people.csv"), "Name,E-mail,Company\r\nAnn Lee,ann@example.com,Lee\r\n"
                                                           "Bob Stone,bob@example.com,\r\nJohn Broken,john-at-nowhere\r\n"
                                                           "Carl Hay,carl@example.com,Hay\r\nDora Fox,dora@example.com,\r\n");
    auto w = OnMapping(&ImportWizard::rdbImportContacts, file);
    Q_EMIT w->MappingPanel()->lnkGuessMapping->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(GridColumn(w->MappingPanel()->grdFieldMap, 2), (QStringList{"Full Name", "Email", "Company"}));
    Next(*w);
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("4 contacts were imported into your database.  1 could not be imported "
                                         "(line 4: Invalid email \"john-at-nowhere\" specified for record).")});
    EXPECT_FALSE(w->isVisible());
}

// The mapping grid with headings: the field names and the examples take
// 30 % of the grid's width each, the destinations the rest, at the size the
// wizard opens in and as it is resized.
TEST_F(ImportWizardTest, TheMappingColumnsKeepTheirSharesOfTheWidth)
{
    const QString file = Csv(QStringLiteral("people.csv"), "Name,E-mail,Company\r\nWang Fang,wang.fang@example.com,"
                                                           "Fang Trading\r\n");
    auto w = OnMapping(&ImportWizard::rdbImportContacts, file);
    QTableWidget *grid = w->MappingPanel()->grdFieldMap;
    ASSERT_EQ(grid->columnCount(), 3);
    const auto expectShares = [&](const char *when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        const int width = grid->viewport()->width();
        EXPECT_EQ(grid->columnWidth(0), width * 30 / 100);
        EXPECT_EQ(grid->columnWidth(1), width * 30 / 100);
        EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2), width);
    };
    expectShares("as the wizard opens");
    // The examples show whole.
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(grid->item(row, 1)->text()) + 8, grid->columnWidth(1))
            << grid->item(row, 1)->text().toStdString();
    Look(*w, QStringLiteral("import_mapping_columns"));
    const QSize size = w->size();
    w->resize(size.width() + 300, size.height() + 100);
    expectShares("wider");
    Look(*w, QStringLiteral("import_mapping_columns_wide"));
    w->resize(size.width() - 100, size.height());
    expectShares("narrower");
    // Without headings: two halves.
    w->MappingPanel()->chkHeaderRow->click();
    ASSERT_EQ(grid->columnCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_LE(qAbs(grid->columnWidth(0) - grid->columnWidth(1)), 1);
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
}

TEST_F(ImportWizardTest, KindsSetTheirOwnChoices)
{
    auto w = Open();
    w->rdbImportMessages->click();
    EXPECT_EQ(w->cmbDuplicateAction->count(), 1);
    EXPECT_EQ(w->cmbDuplicateAction->currentText(), QStringLiteral("Skip import of the item"));
    EXPECT_FALSE(w->cmbDuplicateAction->isEnabled());
    EXPECT_EQ(w->cmbImportFormat->itemText(0), QStringLiteral("All Supported Message Files (*.kmsg;*.qvm;*.msg;*.eml)"));
    // .eml files are named as what they are (any mail program saves them),
    // .msg files after the program whose format they are.
    EXPECT_EQ(w->cmbImportFormat->itemText(4), QStringLiteral("E-mail Messages (*.eml)"));
    EXPECT_EQ(w->lblImportFolderTypes->text(),
              QStringLiteral("Supported File Types: Vandor Relay Messages (*.kmsg), Outlook (*.msg) and E-mail Messages "
                             "(*.eml)"));

    w->rdbImportQuickText->click();
    EXPECT_EQ(w->cmbDuplicateAction->currentText(), QStringLiteral("Create a copy of the item"));
    EXPECT_TRUE(w->cmbDuplicateAction->isEnabled());
    EXPECT_EQ(w->lblImportFolderTypes->text(),
              QStringLiteral("Supported File Types: Vandor Relay Quick Text Files (*.kqt), HTML (*.html) and Text "
                             "Files (*.txt)"));

    // Quick texts from a folder of HTML files need a quick-text folder.
    Next(*w);
    w->rdbImportFromFolder->click();
    w->edtImportFromFolder->setText(Folder(QStringLiteral("texts")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 2 of 3)"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
    EXPECT_TRUE(w->cmbImportFormat->isEnabled());
    EXPECT_FALSE(w->edtQTFolder->isEnabled());   // record files carry their folder
    w->cmbImportFormat->setCurrentIndex(1);
    EXPECT_TRUE(w->edtQTFolder->isEnabled());
    EXPECT_TRUE(w->edtQTFolder->isVisible());
    Look(*w, QStringLiteral("import_page3_quicktext"));
    Next(*w);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not specified a Quick Text folder for your imported items")});
    EXPECT_TRUE(w->isVisible());
}

// A contacts file headed "Name" and "E-mail" (as mail programs export them)
// is mapped onto the full name and the address, by the first guess and by
// "Guess Best Mapping", and the wizard moves on.
TEST_F(ImportWizardTest, AnEmailColumnSpelledWithAHyphenIsTheAddress)
{
    const QString file = Csv(QStringLiteral("people.csv"), "Name,E-mail\r\nAnn Lee,ann@example.com\r\n");
    auto w = OnMapping(&ImportWizard::rdbImportContacts, file);
    ImportMappingPanel *panel = w->MappingPanel();
    const QStringList wanted{QStringLiteral("Full Name"), QStringLiteral("Email")};
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), wanted);
    Look(*w, QStringLiteral("import_contacts_email_hyphen"));
    Q_EMIT panel->lnkGuessMapping->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), wanted);
    prompter.clear();
    Next(*w);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
}

// The duplicate action and file type chosen for an import are shown again
// whenever that kind is chosen next time, also when the wizard opens on the
// kind of the view and the user clicks the kept one; other kinds start as
// they always do.
TEST_F(ImportWizardTest, TheKeptChoicesComeBackWithTheirKind)
{
    const QString folder = Folder(QStringLiteral("empty"));
    {
        auto w = OnFolderOptions(&ImportWizard::rdbImportResponses, folder);
        ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
        w->cmbDuplicateAction->setCurrentIndex(w->cmbDuplicateAction->findText(QStringLiteral("Skip import of the item")));
        w->cmbImportFormat->setCurrentIndex(2);
        Next(*w);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("No files were found to import in the specified folder.")});
    }
    const auto shows = [](ImportWizard &w, const char *action, int format) {
        EXPECT_EQ(w.cmbDuplicateAction->currentText(), QString::fromLatin1(action));
        EXPECT_EQ(w.cmbImportFormat->currentIndex(), format);
    };
    {
        SCOPED_TRACE("opened again");
        auto w = Open();
        EXPECT_TRUE(w->rdbImportResponses->isChecked());
        shows(*w, "Skip import of the item", 2);
    }
    for (const int mode : {RecordExchangeWizard::HistoryViewMode, RecordExchangeWizard::ContactsViewMode}) {
        SCOPED_TRACE(mode);
        ImportExportServices::ImportPreset preset;
        preset.mainMode = mode;
        auto w = Open(preset);
        EXPECT_FALSE(w->rdbImportResponses->isChecked());
        shows(*w, mode == RecordExchangeWizard::HistoryViewMode ? "Skip import of the item" : "Replace the existing item",
              0);
        w->rdbImportResponses->click();
        shows(*w, "Skip import of the item", 2);
        w->rdbImportQuickText->click();
        shows(*w, "Create a copy of the item", 0);
        w->rdbImportResponses->click();
        shows(*w, "Skip import of the item", 2);
        Next(*w);
        Next(*w);
        ASSERT_EQ(Page(*w), QStringLiteral("tab_3_Options"));
        shows(*w, "Skip import of the item", 2);
        Look(*w, QStringLiteral("import_kept_duplicate_action"));
    }
}

// Opened by the setup wizard with a file: no first page, quick texts, and
// straight to the mapping of the file.
TEST_F(ImportWizardTest, TheSetupWizardsFileOpensOnTheMapping)
{
    ImportExportServices::ImportPreset preset;
    preset.sourceFile = Csv(QStringLiteral("texts.csv"), "Name,Plain Text Body\r\nThanks,Thank you for writing.\r\n");
    preset.startFromSource = true;
    preset.fromSetupWizard = true;
    auto w = Open(preset);
    EXPECT_TRUE(w->rdbImportQuickText->isChecked());
    EXPECT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 2 of 3)"));
    Next(*w);
    w->edtQTFolder->setText(QStringLiteral("Imported"));
    prompter.clear();
    Next(*w);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 Quick Text item was imported into your database.")});
    EXPECT_EQ(w->result(), 1);
    EXPECT_GT(GetQuickTextIndexByName(QStringLiteral("Thanks"), false), 0);
}

// Responses from a folder of HTML files, with several profiles and product
// guessing: the profiles and products pages follow the options, and their
// choices become the records' relevance.
TEST_F(ImportWizardTest, ProfilesAndProductsPagesSetTheRelevanceOfTheItems)
{
    const auto active = [](Table &t, const QString &name) {
        t.Append();
        t.FieldByName(FieldNames::Name).SetAsString(name);
        t.FieldByName(QStringLiteral("Active")).SetAsBoolean(true);
        t.Post();
        return int(t.CurrentKey());
    };
    const int sales = active(*dm->tblProfiles, QStringLiteral("Sales"));
    active(*dm->tblProfiles, QStringLiteral("Support"));
    const int widget = active(*dm->tblProducts, QStringLiteral("Widget"));
    ResetProfileCache();
    ResetProductCache();
    Options().chkGuessProducts = true;
    Options().lbxProfiles.clear();
    Options().lbxProducts.clear();
    const QString folder = Folder(QStringLiteral("bodies"));
    WriteFile(folder + QStringLiteral("Welcome.html"), "<html><body><p>Welcome!</p></body></html>");

    auto w = Open();
    w->rdbImportResponses->click();
    Next(*w);
    w->rdbImportFromFolder->click();
    w->edtImportFromFolder->setText(folder);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 2 of 3)"));
    Next(*w);
    w->cmbImportFormat->setCurrentIndex(1);   // HTML and text files carry no relevance
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import into Vandor Relay (Step 3 of 5)"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_4_Profiles"));
    EXPECT_EQ(w->cbxProfiles->count(), 2);
    w->rdbSpecifyProfiles->click();
    Next(*w);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not selected any Profiles that this Quick Text item is relevant for")});
    for (int i = 0; i < w->cbxProfiles->count(); ++i)
        if (w->cbxProfiles->item(i)->text() == QStringLiteral("Sales"))
            w->cbxProfiles->item(i)->setCheckState(Qt::Checked);
    Look(*w, QStringLiteral("import_page4"));
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_5_Products"));
    w->rdbSpecifiedProducts->click();
    w->cbxProducts->item(0)->setCheckState(Qt::Checked);
    Look(*w, QStringLiteral("import_page5"));
    prompter.clear();
    prompter.answer(mrNo);
    Next(*w);
    EXPECT_EQ(w->result(), 1);
    const int index = GetResponseIndexByName(QStringLiteral("Welcome"), false);
    ASSERT_GT(index, 0);
    ASSERT_TRUE(dm->tblResponses->GotoKey(index));
    EXPECT_EQ(dm->tblResponses->FieldByName(FieldNames::Responses::RelevantProfiles).AsString(),
              QStringLiteral("/%1/").arg(sales));
    EXPECT_EQ(dm->tblResponses->FieldByName(FieldNames::Responses::RelevantProducts).AsString(),
              QStringLiteral("/%1/").arg(widget));
}

TEST_F(ImportWizardTest, TheMappingPanelMovesSwitchesHeadingsAndOpensItsMenu)
{
    ImportExportServices::ImportPreset preset;
    preset.sourceFile = Csv(QStringLiteral("people.csv"), "Email,Full Name\r\nann@example.com,Ann Lee\r\n");
    auto w = Open(preset);
    w->rdbImportContacts->click();
    Next(*w);
    Next(*w);
    ASSERT_EQ(Page(*w), QStringLiteral("tab_2_Map_Fields"));
    ImportMappingPanel *panel = w->MappingPanel();
    panel->grdFieldMap->clearSelection();
    panel->btnUp->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not selected a field to move!")});

    panel->grdFieldMap->selectRow(0);
    panel->btnDown->click();
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 2), (QStringList{"Full Name", "Email"}));
    EXPECT_EQ(panel->SelectedRow(), 1);

    panel->chkHeaderRow->click();
    ASSERT_EQ(panel->grdFieldMap->columnCount(), 2);
    EXPECT_EQ(panel->grdFieldMap->horizontalHeaderItem(0)->text(), QStringLiteral("Import Field"));
    EXPECT_EQ(GridColumn(panel->grdFieldMap, 1), (QStringList{"Full Name", "Email"}));
    EXPECT_FALSE(panel->HasHeaderRow());

    // A click on a row's "Specify..." button opens the menu of destinations.
    const QRect button = panel->SpecifyButtonRect(1);
    ASSERT_TRUE(button.isValid());
    QTest::mouseClick(panel->grdFieldMap->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_TRUE(panel->popSelectField->isVisible());
    panel->popSelectField->hide();
    Look(*w, QStringLiteral("import_page2_noheader"));
}
