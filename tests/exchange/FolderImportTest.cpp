#include "ExchangeDbFixture.h"
#include "data/DatabaseTables.h"
#include "exchange/FolderImport.h"
#include "exchange/RecordFiles.h"
#include "exchange/ui/ImportWizard.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <functional>
#include <QLineEdit>
#include <QStackedWidget>
#include "platform/ProgramServices.h"
#include "settings/SubsystemServices.h"

namespace {

class FolderImportTest : public ExchangeDb {
protected:
    void WriteQuickText(const QString &folder, const QString &name)
    {
        QuickTextFileRecord record;
        record.Name = name;
        record.Plain = QuickTextMessage{2, QStringLiteral("Thank you for writing.")};
        ASSERT_TRUE(WriteQuickTextFile(folder + name + QStringLiteral(".kqt"), record));
    }
    int QuickTexts() { return dm->tblQuickText->RecordCount(); }
    // The import wizard as the setup wizard opens it for a folder of quick
    // texts, finished on the page it opens on after Choose (when given) made
    // the user's choices there.
    int ImportQuickTextFolder(const QString &folder, bool subfolders,
                              const std::function<void(ImportWizard &)> &choose = {})
    {
        ImportExportServices::ImportPreset preset;
        preset.sourceFolder = folder;
        preset.includeSubfolders = subfolders;
        preset.startFromSource = true;
        preset.fromSetupWizard = true;
        ImportWizard wizard;
        PresetImportWizard(wizard, preset);
        wizard.show();
        EXPECT_EQ(wizard.pgcWiz->currentWidget()->objectName(), QStringLiteral("tab_3_Options"));
        EXPECT_FALSE(wizard.btnNext->isVisible());
        if (choose)
            choose(wizard);
        wizard.btnFinish->click();
        return wizard.isVisible() ? 0 : wizard.result();
    }
};

// The setup wizard's import of a folder of quick texts reaches the records:
// every quick-text file of the folder (and of its subfolders when asked)
// becomes a quick text, and the user is told how many.
TEST_F(FolderImportTest, TheSetupWizardsFolderOfQuickTextsIsImported)
{
    const QString folder = Folder(QStringLiteral("texts"));
    WriteQuickText(folder, QStringLiteral("Thanks"));
    WriteQuickText(Folder(QStringLiteral("texts/older")), QStringLiteral("Sorry"));
    WriteFile(folder + QStringLiteral("notes.doc"), "not a quick text");
    const int before = QuickTexts();

    EXPECT_EQ(ImportQuickTextFolder(folder, false), 1);
    EXPECT_EQ(QuickTexts(), before + 1);
    EXPECT_GT(GetQuickTextIndexByName(QStringLiteral("Thanks"), false), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 Quick Text item was imported into your database.")});

    prompter.clear();
    EXPECT_EQ(ImportQuickTextFolder(folder, true), 1);
    EXPECT_GT(GetQuickTextIndexByName(QStringLiteral("Sorry"), false), 0);
    // "Thanks" is there already: a copy of it would add nothing.
    EXPECT_EQ(QuickTexts(), before + 2);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 Quick Text item was imported into your database.  1 "
                                                              "was skipped: it is in your database already.")});
}

// The quick-text folder chosen in the wizard ends in its separator (as the
// folder prompt gives it, "Shop\", or the root "\"); the files of a
// sub-folder go into a sub-folder of it of the same name, with no empty
// folder name between them.
TEST_F(FolderImportTest, SubFoldersOfTheImportGoUnderTheChosenQuickTextFolder)
{
    const QString folder = Folder(QStringLiteral("shop"));
    WriteFile(folder + QStringLiteral("Hours.txt"), "We open at nine.");
    WriteFile(Folder(QStringLiteral("shop/Europe")) + QStringLiteral("Shipping.txt"), "Three days to Europe.");
    const QString path = FieldNames::QuickText::Path;
    const struct {
        const char *chosen, *top, *sub;
    } cases[] = {
        {"Shop\\", "Shop\\", "Shop\\Europe\\"},
        {"Shop", "Shop\\", "Shop\\Europe\\"},
        {"Shop\\\\", "Shop\\", "Shop\\Europe\\"},
        {"\\", "\\", "Europe\\"},
        // The top folder by the name the folder tree gives it.
        {"Quick Text and Files", "\\", "Europe\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + TableNames::QuickText);
        dm->tblQuickText->Refresh();
        const int result = ImportQuickTextFolder(folder, true, [&c](ImportWizard &wizard) {
            wizard.cmbImportFormat->setCurrentIndex(
                wizard.cmbImportFormat->findText(QStringLiteral("Plain Text Files (*.txt)")));
            wizard.edtQTFolder->setText(QString::fromLatin1(c.chosen));
        });
        ASSERT_EQ(result, 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        const auto stored = [&](const QString &name) {
            return dm->DBVdr()
                .SelectValue(QStringLiteral("SELECT %1 FROM %2 WHERE Name=?").arg(path, TableNames::QuickText), {name})
                .toString();
        };
        EXPECT_EQ(stored(QStringLiteral("Hours")), QString::fromLatin1(c.top));
        EXPECT_EQ(stored(QStringLiteral("Shipping")), QString::fromLatin1(c.sub));
    }
}

TEST_F(FolderImportTest, AFolderWithoutFilesToImportSaysSo)
{
    const QString folder = Folder(QStringLiteral("empty"));
    WriteFile(folder + QStringLiteral("readme.txt"), "nothing here");
    EXPECT_EQ(ImportQuickTextFolder(folder, true), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("No files were found to import in the specified folder.")});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
}

// An HTML and a text file of the same name are one record when the filter
// takes HTML files; with a filter of text files only, the text file is it.
TEST_F(FolderImportTest, ATextFileBesideItsHtmlFileIsImportedThroughIt)
{
    const QString folder = Folder(QStringLiteral("bodies"));
    WriteFile(folder + QStringLiteral("Welcome.html"), "<html><body><p>Welcome!</p></body></html>");
    WriteFile(folder + QStringLiteral("Welcome.txt"), "Welcome!");
    FolderImport import;
    import.Kind = ikResponses;
    import.Folder = folder;
    import.Filter = QStringLiteral("*.htm;*.html;*.txt");
    FolderImportResult result = ImportFromFolder(import);
    EXPECT_EQ(result.Processed, 1);
    EXPECT_EQ(result.Imported, 1);

    import.Filter = QStringLiteral("*.txt");
    result = ImportFromFolder(import);
    EXPECT_EQ(result.Processed, 1);
    EXPECT_EQ(result.Imported, 1);

    // The report offers to show the responses.
    prompter.clear();
    EXPECT_EQ(ReportFolderImport(ikResponses, result, false), 1001);
    prompter.answer(mrNo);
    EXPECT_EQ(ReportFolderImport(ikResponses, result, false), 1);
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("1 response was imported into your database.  Would you like to view it now?"));
}

// The report counts in words a reader expects: one record is singular.
TEST_F(FolderImportTest, TheImportReportSaysOneRecordInTheSingular)
{
    struct Case {
        int kind;
        int imported;
        bool setupWizard;
        const char *text;
    };
    const Case cases[] = {
        {ikContacts, 1, false, "1 contact was imported into your database."},
        {ikContacts, 2, false, "2 contacts were imported into your database."},
        {ikHistory, 1, false, "1 message was imported into your database."},
        {ikHistory, 12, false, "12 messages were imported into your database."},
        {ikQuickText, 1, true, "1 Quick Text item was imported into your database."},
        {ikQuickText, 1, false, "1 Quick Text item was imported into your database.  Would you like to view it now?"},
        {ikQuickText, 3, false, "3 Quick Text items were imported into your database.  Would you like to view them now?"},
        {ikResponses, 1, false, "1 response was imported into your database.  Would you like to view it now?"},
        {ikResponses, 2, false, "2 responses were imported into your database.  Would you like to view them now?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        prompter.clear();
        prompter.answer(mrNo);
        ImportCounts counts;
        counts.Imported = c.imported;
        EXPECT_EQ(ReportImported(c.kind, counts, c.setupWizard), 1);
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromLatin1(c.text)});
    }

    // Files that were all refused.
    const struct {
        int refused;
        const char *text;
    } refused[] = {
        {1, "An error was encountered importing the only record from your folder."},
        {3, "Errors were encountered importing all 3 records from your folder."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.text);
        prompter.clear();
        FolderImportResult result;
        result.Processed = c.refused;
        result.Errors = c.refused;
        EXPECT_EQ(ReportFolderImport(ikContacts, result, false), 0);
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromLatin1(c.text)});
    }
}

} // namespace

namespace {
// Cancel on the progress display takes back every file the run imported.
TEST_F(FolderImportTest, CancelLeavesNothingOfTheFolderImport)
{
    const QString folder = Folder(QStringLiteral("many"));
    for (int i = 0; i < 30; ++i)
        WriteQuickText(folder, QStringLiteral("Text %1").arg(i, 2, 10, QLatin1Char('0')));
    const int before = QuickTexts();
    FolderImport import;
    import.Kind = ikQuickText;
    import.Folder = folder;
    import.Filter = QStringLiteral("*.kqt");
    services.cancelAtPosition = 20;
    const FolderImportResult cancelled = ImportFromFolder(import);
    EXPECT_TRUE(cancelled.Stopped);
    EXPECT_EQ(cancelled.Imported, 20);
    EXPECT_EQ(QuickTexts(), before);
    EXPECT_EQ(GetQuickTextIndexByName(QStringLiteral("Text 00"), false), -1);
    prompter.clear();
    EXPECT_EQ(ReportFolderImport(ikQuickText, cancelled, false), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(services.progressTexts.contains(QStringLiteral("Processing file 1: Text 00.kqt")));

    services.cancelAtPosition = -1;
    EXPECT_EQ(ImportFromFolder(import).Imported, 30);
    EXPECT_EQ(QuickTexts(), before + 30);
}
} // namespace
