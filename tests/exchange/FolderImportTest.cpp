#include "ExchangeDbFixture.h"
#include "data/DatabaseTables.h"
#include "exchange/FolderImport.h"
#include "exchange/RecordFiles.h"
#include "exchange/ui/ImportWizard.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QMap>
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
    // "Thanks" is there already: the wizard's choice, "Create a copy of the
    // item", adds it again under a new name.
    EXPECT_EQ(QuickTexts(), before + 3);
    EXPECT_GT(GetQuickTextIndexByName(QStringLiteral("Thanks [2]"), false), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("2 Quick Text items were imported into your database.")});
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
// "When an identical item already exists:" does what the chosen item says
// for record files found in a folder (and its sub-folders), whether the
// items are new to the database or it holds the very same ones: the case of
// a folder exported from another database into one that holds the same
// example items. Skip leaves them, Replace stores over them, Copy adds each
// under a new name.
TEST_F(FolderImportTest, TheDuplicateActionIsDoneForRecordFilesOfAFolder)
{
    const QString images = Folder(QStringLiteral("images"));
    WriteFile(images + QStringLiteral("Widget.gif"), "GIF89a widget");
    const QString html = QStringLiteral("<p><img src=\"%1Widget.gif\"> Our widget</p>").arg(images);
    const QStringList names{QStringLiteral("Embedded Picture"), QStringLiteral("Thank You")};
    struct Outcome {
        int imported, skipped;
        QStringList names;   // sorted
    };
    const QStringList copies{QStringLiteral("Embedded Picture"), QStringLiteral("Embedded Picture [2]"),
                             QStringLiteral("Thank You"), QStringLiteral("Thank You [2]")};
    const struct {
        int action;
        bool identical;
        Outcome expected;
    } cases[] = {
        {0, false, {2, 0, names}}, {1, false, {2, 0, names}}, {2, false, {2, 0, names}},
        {0, true, {0, 2, names}},  {1, true, {2, 0, names}},  {2, true, {2, 0, copies}},
    };
    for (const int kind : {ikResponses, ikQuickText}) {
        Table &t = kind == ikResponses ? *dm->tblResponses : *dm->tblQuickText;
        const QString table = kind == ikResponses ? TableNames::Responses : TableNames::QuickText;
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", action " << c.action
                                            << (c.identical ? ", identical item there" : ", none there"));
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + table);
            t.Refresh();
            ResetResponseNameCache();
            // Exported from a database holding the items, the second in a sub-folder.
            const QString exported = QStringLiteral("export%1-%2-%3").arg(kind).arg(c.action).arg(c.identical);
            const QString folder = Folder(exported);
            QMap<QString, int> stored;
            for (int i = 0; i < names.size(); ++i) {
                const QString &name = names.at(i);
                const QString out = i == 0 ? folder : Folder(exported + QStringLiteral("/older"));
                int index = 0;
                if (kind == ikResponses) {
                    index = SaveResponse({.Name = name,
                                          .Field = MakeResponseField(name),
                                          .Plain = ResponseMessage{2, QStringLiteral("Body of ") + name, name},
                                          .HTML = ResponseMessage{2, html, name},
                                          .AppendOriginalMessage = true});
                    ASSERT_GT(index, 0);
                    ASSERT_TRUE(t.GotoKey(index));
                    ASSERT_TRUE(ExportCurrentResponse(out, 0));
                } else {
                    index = SaveQuickText({.Name = name,
                                           .FolderPath = QStringLiteral("Examples\\"),
                                           .Field = MakeQuickTextField(name),
                                           .Plain = QuickTextMessage{2, QStringLiteral("Body of ") + name},
                                           .HTML = QuickTextMessage{2, html}});
                    ASSERT_GT(index, 0);
                    ASSERT_TRUE(t.GotoKey(index));
                    ASSERT_TRUE(ExportCurrentQuickText(out, false, 0));
                }
                stored[name] = index;
            }
            if (!c.identical) {
                dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + table);
                t.Refresh();
                ResetResponseNameCache();
            }
            FolderImport import;
            import.Kind = kind;
            import.Folder = folder;
            import.Filter = kind == ikResponses ? QStringLiteral("*.krs") : QStringLiteral("*.kqt");
            import.IncludeSubfolders = true;
            import.DuplicateAction = c.action;
            import.QuickTextFolder = QStringLiteral("\\");
            const FolderImportResult result = ImportFromFolder(import);
            EXPECT_EQ(result.Processed, 2);
            EXPECT_EQ(result.Imported, c.expected.imported);
            EXPECT_EQ(result.Skipped, c.expected.skipped);
            EXPECT_EQ(result.Errors, 0) << result.FirstError.toStdString();
            QStringList now;
            const SqlResult rows = dm->DBVdr().Select(QStringLiteral("SELECT Name FROM %1 ORDER BY Name").arg(table));
            for (int r = 0; r < rows.rowCount(); ++r)
                now << rows.value(r, 0).toString();
            EXPECT_EQ(now, c.expected.names);
            // A replaced item keeps its place; a copy is whole, its picture and all.
            for (const QString &name : now) {
                const int index = kind == ikResponses ? GetResponseIndexByName(name, false)
                                                      : GetQuickTextIndexByName(name, false);
                ASSERT_TRUE(t.GotoKey(index));
                const QString original = name.endsWith(QLatin1String(" [2]")) ? name.chopped(4) : name;
                EXPECT_EQ(t.FieldByName(FieldNames::Responses::PlainBody).AsString(),
                          QStringLiteral("Body of ") + original);
                EXPECT_TRUE(t.FieldByName(FieldNames::Responses::HTMLBody).AsString().contains(
                    QStringLiteral("Widget.gif\"> Our widget")));
                if (c.identical && c.action == 1) {
                    EXPECT_EQ(index, stored.value(name));
                }
            }

            prompter.clear();
            prompter.answer(mrNo);
            EXPECT_EQ(ReportFolderImport(kind, result, false), 1);
            const QString noun = kind == ikResponses ? QStringLiteral("responses") : QStringLiteral("Quick Text items");
            EXPECT_EQ(prompter.messages(),
                      QStringList{c.expected.imported
                                      ? QStringLiteral("2 %1 were imported into your database.  Would you like to "
                                                       "view them now?")
                                            .arg(noun)
                                      : QStringLiteral("No %1 were imported into your database.  2 were skipped: "
                                                       "they are in your database already.")
                                            .arg(noun)});
        }
    }
}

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
