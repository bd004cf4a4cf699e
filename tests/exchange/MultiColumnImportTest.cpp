#include "ExchangeDbFixture.h"
#include "TestUtil.h"
#include "exchange/ImportFieldMapping.h"
#include "exchange/MultiColumnImport.h"
#include "exchange/XLSWriter.h"
#include "platform/Errors.h"
#include "records/Contacts.h"

#include <functional>

namespace {
namespace C = FieldNames::Contacts;

class MultiColumnImportTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        QDir().mkpath(services.SettingsFolder());
    }
    int Contacts() { return dm->tblContacts->RecordCount(); }
    // The file loaded and mapped as the wizard does, then imported as contacts.
    MultiColumnImportResult ImportContacts(const QString &file, ImportFileContent *loaded = nullptr,
                                           const std::function<void(ImportFieldMapping &)> &adjust = {})
    {
        ImportFileContent content;
        LoadImportFile(file, content);
        ImportFieldMapping mapping;
        mapping.Kind = ikContacts;
        mapping.HeaderRow = content.HeaderRow;
        mapping.FirstRow = content.FirstRow;
        mapping.Build(false, true, true);
        if (adjust)
            adjust(mapping);
        MultiColumnImport import;
        import.Kind = ikContacts;
        import.FileName = file;
        import.HasHeaderRow = mapping.HasHeaderRow();
        import.Delimiter = content.Delimiter;
        import.Grid = content.Workbook ? &content.Grid : nullptr;
        import.Mapping = mapping.MappingList();
        import.DuplicateAction = 1;
        if (loaded)
            *loaded = content;
        return ImportMultiColumnFile(import);
    }
    QString ContactField(const QString &address, const QString &field)
    {
        Table &t = *dm->tblContacts;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(C::Email).AsString() == address)
                return t.FieldByName(field).AsString();
        return QStringLiteral("<none>");
    }
    QString ContactName(const QString &address) { return ContactField(address, C::FullName); }
    QString Write(const QString &name, const QByteArray &data)
    {
        const QString file = Folder(QStringLiteral("in")) + name;
        WriteFile(file, data);
        return file;
    }
};

// Files of other programs: a byte order mark, the Windows code page, quoted
// fields with separators, quotes and line breaks, a blank last line.
TEST_F(MultiColumnImportTest, ContactsFromFilesOfOtherPrograms)
{
    const QString bom = Write(QStringLiteral("webmail.csv"), ReadFile(TestDataPath(QStringLiteral("exchange/contacts-bom.csv"))));
    ImportFileContent content;
    // "E-mail Address" is taken for the address field: the user maps it.
    MultiColumnImportResult r = ImportContacts(bom, &content, [](ImportFieldMapping &m) {
        ASSERT_TRUE(m.ChooseDestination(2, ImportFieldMapping::FieldCode(ikContacts, C::Email)));
    });
    EXPECT_EQ(content.HeaderRow.first(), QStringLiteral("First Name"));
    EXPECT_EQ(r.Handed, 2);
    EXPECT_EQ(r.Imported, 2) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("jose@example.com"), QString()), true, false), 0);

    const QString office = Write(QStringLiteral("office.csv"),
                                 "Full Name,Email,Address\r\n"
                                 "John Smith,john@example.com,\"Flat 2, 10 High Street\r\nLondon\"\r\n"
                                 "\"Ren\xe9 \"\"Bob\"\" C\xf4t\xe9\",rene@example.com,Montr\xe9" "al\r\n"
                                 "\r\n");
    r = ImportContacts(office);
    EXPECT_EQ(r.Imported, 2) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ContactName(QStringLiteral("john@example.com")), QStringLiteral("John Smith"));
    EXPECT_EQ(ContactField(QStringLiteral("john@example.com"), C::Address),
              QStringLiteral("Flat 2, 10 High Street\r\nLondon"));
    EXPECT_EQ(ContactName(QStringLiteral("rene@example.com")), QStringLiteral("Ren\u00e9 \"Bob\" C\u00f4t\u00e9"));
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 1);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("2 contacts were imported into your database."));
}

TEST_F(MultiColumnImportTest, TabSeparatedTextIsRecognised)
{
    const QString file = Write(QStringLiteral("list.txt"), "Email\tCompany\nann@example.com\tLee, \"Smith\" & Co\n");
    ImportFileContent content;
    const MultiColumnImportResult r = ImportContacts(file, &content);
    EXPECT_EQ(content.Delimiter, QLatin1Char('\t'));
    EXPECT_EQ(r.Imported, 1);
    EXPECT_EQ(ContactField(QStringLiteral("ann@example.com"), C::Company), QStringLiteral("Lee, \"Smith\" & Co"));
}

// Cancel on the progress display takes back everything the run wrote, also
// what lies before the rows where the run used to commit in between.
TEST_F(MultiColumnImportTest, CancelLeavesNothingOfTheImport)
{
    QByteArray data = "Email,Name\r\n";
    for (int i = 0; i < 100; ++i)
        data += QStringLiteral("user%1@example.com,User %1\r\n").arg(i).toUtf8();
    const QString file = Write(QStringLiteral("many.csv"), data);
    const int before = Contacts();
    services.cancelAtPosition = 59;
    const MultiColumnImportResult r = ImportContacts(file);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_GT(r.Imported, 50);
    EXPECT_EQ(Contacts(), before);
    EXPECT_EQ(GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("user1@example.com"), QString()), true, false),
              -1);
    // The wizard stays open without a report.
    prompter.clear();
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_GE(services.progressHides, 1);

    services.cancelAtPosition = -1;
    const MultiColumnImportResult whole = ImportContacts(file);
    EXPECT_FALSE(whole.Cancelled);
    EXPECT_EQ(Contacts(), before + 100);
}

TEST_F(MultiColumnImportTest, RowsThatFailAreCountedAndReported)
{
    // A header row alone: nothing to import.
    MultiColumnImportResult r = ImportContacts(Write(QStringLiteral("head.csv"), "Email,Name\r\n"));
    EXPECT_EQ(r.Handed, 0);
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("No records valid were found in your import file."));

    r = ImportContacts(Write(QStringLiteral("bad.csv"), "Email,Name\r\nnot an address,Ann\r\n,Bob\r\n"));
    EXPECT_EQ(r.Handed, 2);
    EXPECT_EQ(r.Imported, 0);
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("Errors were encountered importing all 2 records from your file."));
}

// A record left open at the end of the file is asked about; the rows before
// it are kept.
TEST_F(MultiColumnImportTest, ADamagedLastRecordIsAskedAbout)
{
    const int before = Contacts();
    prompter.answer(mrNo);
    const MultiColumnImportResult r =
        ImportContacts(Write(QStringLiteral("open.csv"), "Email,Name\r\nann@example.com,Ann\r\nbob@example.com,\"Bob"));
    EXPECT_EQ(r.Imported, 1);
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("An error was encountered processing line 3:\r\n\r\nCorrupt CSV File\r\n\r\nDo you want to "
                             "continue importing?"));
    EXPECT_EQ(Contacts(), before + 1);
}

TEST_F(MultiColumnImportTest, FilesWithoutRecordsDoNotLoad)
{
    ImportFileContent content;
    for (const QByteArray &data : {QByteArray(), QByteArray("\r\n\r\n")}) {
        const QString file = Write(QStringLiteral("empty.csv"), data);
        EXPECT_THROW(LoadImportFile(file, content), EError);
    }
    EXPECT_THROW(LoadImportFile(QString(), content), EError);
    EXPECT_THROW(LoadImportFile(Folder(QStringLiteral("in")) + QStringLiteral("missing.csv"), content),
                 EVandorError);
}
} // namespace

namespace {
// Only the first worksheet of a workbook is read; one that is empty leaves
// nothing to map, whatever the later sheets hold.
TEST_F(MultiColumnImportTest, OnlyTheFirstWorksheetOfAWorkbookIsRead)
{
    const auto write = [&](const QString &name, bool firstEmpty) {
        const QString file = Folder(QStringLiteral("in")) + name;
        XLSWriter w;
        w.FileName = file;
        w.Sheets = QStringList{QStringLiteral("First"), QStringLiteral("Second")};
        w.OpenFile();
        if (!firstEmpty) {
            w.WriteString(0, 0, -1, QStringLiteral("Email"));
            w.WriteString(1, 0, -1, QStringLiteral("Full Name"));
            w.WriteString(0, 1, -1, QStringLiteral("ann@example.com"));
            w.WriteString(1, 1, -1, QStringLiteral("Ann\nLee"));
            w.WriteNumber(2, 2, -1, 1234567.5);
        }
        w.NextSheet();
        w.WriteString(0, 0, -1, QStringLiteral("other@example.com"));
        w.WriteString(0, 5, -1, QStringLiteral("far away"));
        w.CloseFile();
        return file;
    };
    ImportFileContent content;
    LoadImportFile(write(QStringLiteral("empty-first.xls"), true), content);
    EXPECT_TRUE(content.Workbook);
    EXPECT_TRUE(content.HeaderRow.isEmpty());
    EXPECT_TRUE(content.Grid.isEmpty());

    LoadImportFile(write(QStringLiteral("book.xls"), false), content);
    ASSERT_EQ(content.Grid.size(), 3);
    EXPECT_EQ(content.HeaderRow, (QStringList{"Email", "Full Name", ""}));
    EXPECT_EQ(content.FirstRow, (QStringList{"ann@example.com", "Ann\r\nLee", ""}));
    EXPECT_EQ(content.Grid.at(2), (QStringList{"", "", "1234567.5"}));
}
} // namespace

namespace {
// An import of many rows rebuilds the full-text index once instead of row by
// row: afterwards the imported records are found by their words, and records
// written later are indexed as before, whether the import was kept or
// cancelled.
TEST_F(MultiColumnImportTest, AManyRowImportLeavesTheFullTextIndexWhole)
{
    QByteArray data = "Email,Full Name\r\n";
    for (int i = 0; i < 1200; ++i)
        data += QStringLiteral("user%1@example.com,Ann Wordsmith%1\r\n").arg(i).toUtf8();
    const QString file = Write(QStringLiteral("many.csv"), data);
    Table &t = *dm->tblContacts;
    const auto found = [&](const QString &word) {
        t.SetFilter(QStringLiteral("TEXTSEARCH(\"%1\" in FullName)").arg(word));
        t.SetFiltered(true);
        const int n = t.RecordCount();
        t.SetFiltered(false);
        return n;
    };
    const auto addLater = [&](const QString &name) {
        t.Append();
        t.FieldByName(C::Email).SetAsString(name + QStringLiteral("@example.org"));
        t.FieldByName(C::FullName).SetAsString(name);
        t.Post();
    };

    services.cancelAtPosition = 599;
    EXPECT_TRUE(ImportContacts(file).Cancelled);
    EXPECT_EQ(found(QStringLiteral("wordsmith5")), 0);
    addLater(QStringLiteral("Zebedee"));
    EXPECT_EQ(found(QStringLiteral("zebedee")), 1);

    services.cancelAtPosition = -1;
    const MultiColumnImportResult r = ImportContacts(file);
    EXPECT_EQ(r.Imported, 1200);
    EXPECT_EQ(found(QStringLiteral("wordsmith1199")), 1);
    EXPECT_EQ(found(QStringLiteral("wordsmith0")), 1);
    EXPECT_EQ(found(QStringLiteral("ann")), 1200);
    addLater(QStringLiteral("Quentin"));
    EXPECT_EQ(found(QStringLiteral("quentin")), 1);
}
} // namespace
