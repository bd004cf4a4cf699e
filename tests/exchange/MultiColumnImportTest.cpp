/*
 * Writes small import files to disk, runs them through loading, field mapping and import as
 * contacts, then compares the result counts, the contacts table and the message shown by the
 * report. Text files go through one fixture helper that chains LoadImportFile, the mapping and
 * ImportMultiColumnFile; one test hands over a grid directly, and others stop after loading. A
 * derived fixture runs the same file twice, row by row in a transaction that is rolled back and
 * then in bulk, and compares snapshots of the database. The tests share the contacts cursor, the
 * recorded prompter messages, the cancel position and the custom field names, so a test with
 * several runs has to clear or reset these in between.
 */
#include "ExchangeDbFixture.h"
#include "TestUtil.h"
#include "exchange/CsvParser.h"
#include "exchange/ImportFieldMapping.h"
#include "exchange/MultiColumnImport.h"
#include "exchange/XLSWriter.h"
#include "platform/Errors.h"
#include "records/Contacts.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {
namespace C = FieldNames::Contacts;

// Base for the import tests. Its lookups read through the same dm->tblContacts cursor that the
// tests filter and append with, so they move its position and see only what its filter lets
// through.
class MultiColumnImportTest : public ExchangeDb {
protected:
    void SetUp() override
    {
        ExchangeDb::SetUp();
        // mkpath creates missing parents too and succeeds when the folder is already there.
        QDir().mkpath(services.SettingsFolder());
    }
    // Counts through the cursor, so a filter left switched on would lower the number.
    int Contacts() { return dm->tblContacts->RecordCount(); }
    // The file loaded and mapped as the wizard does, then imported as contacts.
    MultiColumnImportResult ImportContacts(const QString &file, ImportFileContent *loaded = nullptr,
                                           const std::function<void(ImportFieldMapping &)> &adjust = {})
    {
        // Must live until the import has returned: for a workbook, import.Grid below points into
        // this object rather than holding a copy.
        ImportFileContent content;
        LoadImportFile(file, content);
        ImportFieldMapping mapping;
        mapping.Kind = ikContacts;
        mapping.HeaderRow = content.HeaderRow;
        mapping.FirstRow = content.FirstRow;
        // Build works from the kind, heading row and first row, so these are set before it.
        mapping.Build(false, true, true);
        // Runs after Build, so that a test's choice overrides the automatic one, and before
        // MappingList, so that the choice reaches the import. The default argument is an empty
        // function, which tests as false.
        if (adjust)
            adjust(mapping);
        // A text file is described by FileName and Delimiter with a null Grid; a workbook hands
        // over its loaded rows in Grid. DuplicateAction 1 merges a record into a contact that
        // already has the address.
        MultiColumnImport import;
        import.Kind = ikContacts;
        import.FileName = file;
        import.HasHeaderRow = mapping.HasHeaderRow();
        import.Delimiter = content.Delimiter;
        import.Grid = content.Workbook ? &content.Grid : nullptr;
        import.Mapping = mapping.MappingList();
        import.DuplicateAction = 1;
        // Handed out before the import starts, so a test can look at the loaded headings and
        // delimiter whatever the import then does.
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
    // Puts the bytes unchanged into the "in" folder and returns the full path. Several tests write
    // the same name again for their next case and count on the new content replacing the old.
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
        // A failed ASSERT returns from this lambda only, not from the test; ImportContacts would
        // carry on with the mapping as it stands.
        ASSERT_TRUE(m.ChooseDestination(2, ImportFieldMapping::FieldCode(ikContacts, C::Email)));
    });
    // Equality here shows that the byte order mark was dropped and not left stuck to the first
    // heading.
    EXPECT_EQ(content.HeaderRow.first(), QStringLiteral("First Name"));
    EXPECT_EQ(r.Handed, 2);
    EXPECT_EQ(r.Imported, 2) << r.Errors.join(QLatin1Char('\n')).toStdString();
    // The lookup gives a positive index for a known address and -1 for an unknown one, as the
    // cancel test below expects.
    EXPECT_GT(GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("jose@example.com"), QString()), true, false), 0);

    // The bytes e9 and f4 are é and ô in the Windows code page and do not form valid UTF-8 here.
    // The literal is split before "al" because a hex escape takes in every hex digit that follows,
    // and the "a" would become part of it. The doubled quotes around Bob stand for one quote each,
    // and the final empty line must not count as a record.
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
    // The result is 1 when contacts were imported and 0 after a cancelled run or one that imported
    // nothing; the tests below check each of these.
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 1);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("2 contacts were imported into your database."));
}

TEST_F(MultiColumnImportTest, TabSeparatedTextIsRecognised)
{
    const QString file = Write(QStringLiteral("list.txt"), "Email\tCompany\nann@example.com\tLee, \"Smith\" & Co\n");
    ImportFileContent content;
    const MultiColumnImportResult r = ImportContacts(file, &content);
    // The tab has to win although the data line also holds a comma. The quotes around Smith stay
    // in the value because they do not open the field.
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
    // Far enough into the 100 rows that more than 50 have been written when the cancel arrives.
    services.cancelAtPosition = 59;
    const MultiColumnImportResult r = ImportContacts(file);
    EXPECT_TRUE(r.Cancelled);
    // After a cancel, Imported still tells how many rows had been written before the run was taken
    // back. It is not the number of contacts kept, which the next check shows to be none.
    EXPECT_GT(r.Imported, 50);
    EXPECT_EQ(Contacts(), before);
    EXPECT_EQ(GetContactIndexForAddress(MakeSmtpAddress(QStringLiteral("user1@example.com"), QString()), true, false),
              -1);
    // The wizard stays open without a report.
    prompter.clear();
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
    // The progress display must be closed on the cancelled path as well.
    EXPECT_GE(services.progressHides, 1);

    // -1 switches the cancelling off. The same file must then go in whole, so the cancelled run
    // may not leave a transaction or other state behind that blocks the next one.
    services.cancelAtPosition = -1;
    const MultiColumnImportResult whole = ImportContacts(file);
    EXPECT_FALSE(whole.Cancelled);
    EXPECT_EQ(Contacts(), before + 100);
}

TEST_F(MultiColumnImportTest, RowsThatFailAreCountedAndReported)
{
    // A header row alone: nothing to import.
    MultiColumnImportResult r = ImportContacts(Write(QStringLiteral("head.csv"), "Email,Name\r\n"));
    // The heading row is not handed to the import as a record, so a file of headings alone gives 0
    // here and the "no records" message.
    EXPECT_EQ(r.Handed, 0);
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("No records valid were found in your import file."));

    // Every row refused: the warning counts them, one in the singular.
    const struct {
        const char *rows;
        // Also the number the warning must name, since every row of the case is refused: one
        // address has no @ and the other is empty.
        int handed;
        const char *warning;
    } refused[] = {
        {"not an address,Ann\r\n,Bob\r\n", 2, "Errors were encountered importing all 2 records from your file."},
        {"not an address,Ann\r\n", 1, "An error was encountered importing the only record from your file."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.handed);
        // The cast to QByteArray is needed because two plain C strings cannot be joined with +.
        r = ImportContacts(Write(QStringLiteral("bad.csv"), QByteArray("Email,Name\r\n") + c.rows));
        EXPECT_EQ(r.Handed, c.handed);
        EXPECT_EQ(r.Imported, 0);
        EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 0);
        EXPECT_EQ(prompter.messages().last(), QString::fromLatin1(c.warning));
    }
}

// A record refused is named by the line it begins on (its row in a workbook)
// with why: an address that is no address is told apart from none. First,
// middle and last record, one and several, after a record of two lines.
TEST_F(MultiColumnImportTest, ARefusedRecordIsNamedByItsLineWithWhy)
{
    const struct {
        const char *what;
        QByteArray records;   // after the headings "Email,Name,Company"
        int imported;
        const char *report;
    } cases[] = {
        {"an address that is none, in the middle",
         "ann@example.com,Ann,\r\nbob@example.com,Bob,\r\ncarl@example.com,Carl,\r\njohn-at-nowhere,John Broken,\r\n"
         "dora@example.com,Dora,\r\n",
         4,
         "4 contacts were imported into your database.  1 could not be imported (line 5: Invalid email "
         "\"john-at-nowhere\" specified for record)."},
        {"no address, first", ",Nobody,\r\nann@example.com,Ann,\r\n", 1,
         "1 contact was imported into your database.  1 could not be imported (line 2: No email specified for "
         "record)."},
        {"after a record of two lines, last", "ann@example.com,Ann,\"Flat 2\r\nLondon\"\r\n@example.com,At,\r\n", 1,
         "1 contact was imported into your database.  1 could not be imported (line 4: Invalid email "
         "\"@example.com\" specified for record)."},
        {"several", "ann@example.com,Ann,\r\nnowhere,No,\r\n,None,\r\n", 1,
         "1 contact was imported into your database.  2 could not be imported (the first is line 3: Invalid email "
         "\"nowhere\" specified for record)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
        prompter.clear();
        const MultiColumnImportResult r =
            ImportContacts(Write(QStringLiteral("people.csv"), QByteArray("Email,Name,Company\r\n") + c.records));
        EXPECT_EQ(r.Imported, c.imported);
        EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 1);
        // Comparing the whole list also proves that the import itself showed no message and the
        // report showed exactly one.
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromLatin1(c.report)});
    }

    // A workbook's records are its rows.
    const QVector<QStringList> grid{{"Email", "Name"}, {"ann@example.com", "Ann"}, {"", ""}, {"ann.example.com", "Ann"}};
    // With Grid set, the rows come from memory and no file name is given. Mapping holds one field
    // code as text for each column, in column order. The empty third row is not reported as a
    // failure but still counts in the numbering, so the bad address is named as row 4, as the user
    // sees it in the workbook.
    MultiColumnImport import;
    import.Kind = ikContacts;
    import.HasHeaderRow = true;
    import.Grid = &grid;
    import.DuplicateAction = 1;
    import.Mapping = {QString::number(ImportFieldMapping::FieldCode(ikContacts, C::Email)),
                      QString::number(ImportFieldMapping::FieldCode(ikContacts, C::FullName))};
    prompter.clear();
    const MultiColumnImportResult r = ImportMultiColumnFile(import);
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("1 contact was imported into your database.  1 could not be imported (row 4: "
                                         "Invalid email \"ann.example.com\" specified for record).")});
}

// A broken line (its quote never closed, or stray text after a closing
// quote) is left out and counted, whatever separates the columns, and the
// records after it are read: first, middle and last line, one and several.
TEST_F(MultiColumnImportTest, BrokenLinesAreSkippedAndCountedWithEverySeparator)
{
    // Each case below runs once with each of these separators.
    const struct {
        const char *name;
        char separator;
    } files[] = {{"comma.csv", ','}, {"semicolon.csv", ';'}, {"tab.txt", '\t'}};
    const struct {
        const char *what;
        QList<QByteArray> lines;   // after the headings; %c is the separator
        QStringList imported;
        const char *report;
    } cases[] = {
        {"a quote never closed, in the middle",
         {"ann@example.com%cAnn", "bob@example.com%c\"Bob", "carl@example.com%cCarl"},
         {"ann@example.com", "carl@example.com"},
         "2 contacts were imported into your database.  1 line of the file could not be read and was skipped (line 3)."},
        {"on the first line of records", {"\"ann@example.com%cAnn", "bob@example.com%cBob"}, {"bob@example.com"},
         "1 contact was imported into your database.  1 line of the file could not be read and was skipped (line 2)."},
        {"on the last line", {"ann@example.com%cAnn", "bob@example.com%c\"Bob"}, {"ann@example.com"},
         "1 contact was imported into your database.  1 line of the file could not be read and was skipped (line 3)."},
        {"text after a closing quote, twice",
         {"\"Ann\" x%cann@example.com", "bob@example.com%cBob", "carl@example.com%c\"Carl"},
         {"bob@example.com"},
         "1 contact was imported into your database.  2 lines of the file could not be read and were skipped (the "
         "first is line 2)."},
    };
    for (const auto &f : files) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.what);
            // The addresses repeat between cases and separators, and the check below compares the
            // full contents of the table.
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Contacts"));
            QByteArray data = QByteArray("Email") + f.separator + "Full Name\r\n";
            // The line is copied on purpose: QByteArray::replace changes the object it is called
            // on, and the cases are constant and needed again for the next separator.
            for (QByteArray line : c.lines)
                data += line.replace("%c", QByteArray(1, f.separator)) + "\r\n";
            prompter.clear();
            const MultiColumnImportResult r = ImportContacts(Write(QString::fromLatin1(f.name), data));
            QStringList addresses;
            // Sorted by address, so the expected lists have to be in alphabetical order too.
            for (const QVariantList &row : dm->DBVdr().Select(QStringLiteral("SELECT Email FROM Contacts ORDER BY Email")).rows)
                addresses << row.value(0).toString();
            EXPECT_EQ(addresses, c.imported);
            // Nothing was asked during the run; the report tells the lines.
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(ReportMultiColumnImport(ikContacts, r, false), 1);
            EXPECT_EQ(prompter.messages(), QStringList{QString::fromLatin1(c.report)});
        }
    }
    // Nothing but broken lines: no record, and the lines are told.
    prompter.clear();
    // The only record is broken, so the result is that of an empty file, with the skipped line
    // added to the message.
    const MultiColumnImportResult none =
        ImportContacts(Write(QStringLiteral("broken.csv"), "Email,Full Name\r\nann@example.com,\"Ann\r\n"));
    EXPECT_EQ(ReportMultiColumnImport(ikContacts, none, false), 0);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("No records valid were found in your import file.  1 line of the file could "
                                         "not be read and was skipped (line 2).")});
}

TEST_F(MultiColumnImportTest, FilesWithoutRecordsDoNotLoad)
{
    ImportFileContent content;
    // A file of no bytes and a file of blank lines are treated alike: loading throws instead of
    // returning empty content.
    for (const QByteArray &data : {QByteArray(), QByteArray("\r\n\r\n")}) {
        const QString file = Write(QStringLiteral("empty.csv"), data);
        EXPECT_THROW(LoadImportFile(file, content), EError);
    }
    EXPECT_THROW(LoadImportFile(QString(), content), EError);
    // This name is never written, so opening it fails; that error has its own type, apart from the
    // one for a file without records.
    EXPECT_THROW(LoadImportFile(Folder(QStringLiteral("in")) + QStringLiteral("missing.csv"), content),
                 EVandorError);
}
} // namespace

namespace {
// Only the first worksheet of a workbook is read; one that is empty leaves
// nothing to map, whatever the later sheets hold.
TEST_F(MultiColumnImportTest, OnlyTheFirstWorksheetOfAWorkbookIsRead)
{
    // Writes a workbook of two sheets and returns its path. The cell arguments are column first,
    // then row: (1, 0) is the second heading and (0, 1) the first address. The second sheet always
    // has data, one cell of it in row 5, so reading it by mistake would show in the grid.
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
    // Used for both loads, so the second one must also replace what the first one left in it.
    // Unlike an empty text file, a workbook with an empty first sheet loads without an error.
    ImportFileContent content;
    LoadImportFile(write(QStringLiteral("empty-first.xls"), true), content);
    EXPECT_TRUE(content.Workbook);
    EXPECT_TRUE(content.HeaderRow.isEmpty());
    EXPECT_TRUE(content.Grid.isEmpty());

    LoadImportFile(write(QStringLiteral("book.xls"), false), content);
    // Three rows, because the number sits in row 2. It also sits in column 2, which makes the
    // sheet three columns wide, so shorter rows are filled up with empty strings. The line break
    // written as \n comes back as \r\n.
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
    // Counts the contacts whose name holds the word, then switches the filter off so that later
    // steps see the whole table. Whole words are matched without case: "wordsmith0" must find one
    // contact, not also wordsmith10 or wordsmith100.
    const auto found = [&](const QString &word) {
        t.SetFilter(QStringLiteral("TEXTSEARCH(\"%1\" in FullName)").arg(word));
        t.SetFiltered(true);
        const int n = t.RecordCount();
        t.SetFiltered(false);
        return n;
    };
    // Writes one contact through the cursor, the ordinary way, to show that single writes still
    // reach the index after an import.
    const auto addLater = [&](const QString &name) {
        t.Append();
        t.FieldByName(C::Email).SetAsString(name + QStringLiteral("@example.org"));
        t.FieldByName(C::FullName).SetAsString(name);
        t.Post();
    };

    // Stops about half way through the 1200 rows. The row with wordsmith5 lies well before that
    // point, so its word must be gone from the index together with its record.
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
    // Each of the 1200 imported names contains "Ann"; Zebedee, added in between, does not, so he
    // must not raise the count.
    EXPECT_EQ(found(QStringLiteral("ann")), 1200);
    addLater(QStringLiteral("Quentin"));
    EXPECT_EQ(found(QStringLiteral("quentin")), 1);
}
} // namespace

namespace {
// A contacts import writes in bulk what the contacts cursor writes row by
// row: the same records (merges of an address known before or repeated in
// the file, without case; further addresses moved down; custom fields and
// comments of merged contacts), the same counts and errors, the same words
// in the full-text index, the cursor left on the same contact.
struct BulkCase {
    const char *name;
    int duplicateAction;   // 1 merge, 0 keep the known contact
    bool filtered;         // the cursor shows one company only
    bool many;             // enough rows for the full-text index to be rebuilt once
};

// GoogleTest finds this function through the namespace of BulkCase and prints the case's name with
// it; otherwise it would dump the bytes of the struct.
void PrintTo(const BulkCase &c, std::ostream *os) { *os << c.name; }

// Takes the row-by-row import as the reference for the bulk one. Both runs must start from the
// same contacts, filter and custom field names, or their outcomes cannot be compared.
class BulkContactImportTest : public MultiColumnImportTest, public testing::WithParamInterface<BulkCase> {
protected:
    // Everything an import may change, copied out of the database so that it outlives the rollback
    // of the first run. In words, a word without hits has no entry at all, so reading it with
    // value() gives an empty list.
    struct Outcome {
        QStringList rows;   // every column, with its stored type (NULL apart from "")
        QStringList customNames;
        qint64 current = -1;
        bool filtered = false;
        int handed = 0;
        int imported = 0;
        QStringList errors;
        QMap<QString, QList<qint64>> words;
    };

    // Fills the address fields in order, so emails may hold at most five entries. Field values
    // that are not given are written as empty strings. Post leaves the cursor on the new contact.
    void AddContact(const QStringList &emails, const QString &name, const QString &company = QString(),
                    const QString &custom = QString(), const QString &comments = QString())
    {
        Table &t = *dm->tblContacts;
        t.Append();
        const QString fields[] = {C::Email, C::Email2, C::Email3, C::Email4, C::Email5};
        for (int i = 0; i < emails.size(); ++i)
            t.FieldByName(fields[i]).SetAsString(emails.at(i));
        t.FieldByName(C::FullName).SetAsString(name);
        t.FieldByName(C::Company).SetAsString(company);
        t.FieldByName(C::CustomFields).SetAsString(custom);
        t.FieldByName(C::Comments).SetAsString(comments);
        t.Post();
    }

    // The mapping follows the column order of the file the test writes, so the two must be changed
    // together. The seventh column, Tier, goes to a custom field instead of a fixed one.
    MultiColumnImport Choices(const QString &file, int duplicateAction)
    {
        const auto code = [](const QString &f) {
            return QString::number(ImportFieldMapping::FieldCode(ikContacts, f));
        };
        MultiColumnImport import;
        import.Kind = ikContacts;
        import.FileName = file;
        import.HasHeaderRow = true;
        import.Mapping = {code(C::Email), code(C::FullName), code(C::Company),           code(C::Email2),
                          code(C::Email3), code(C::Comments), QString::number(CustomFieldMapIndex)};
        import.DuplicateAction = duplicateAction;
        return import;
    }

    Outcome Snapshot(const MultiColumnImportResult &r)
    {
        Outcome o;
        // The fixed order lets the two runs be compared position by position. Index is quoted
        // because it is a keyword in SQL.
        const SqlResult contacts = dm->DBVdr().Select(QStringLiteral("SELECT * FROM Contacts ORDER BY \"Index\""));
        for (const QVariantList &row : contacts.rows) {
            QStringList values;
            // The type name in front keeps a number apart from the same digits stored as text, and
            // NULL apart from an empty string, which a plain toString would make equal.
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("NULL")
                                      : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
            o.rows << values.join(QStringLiteral(" | "));
        }
        o.customNames = ContactCustomFieldNames;
        o.current = dm->tblContacts->CurrentKey();
        o.filtered = dm->tblContacts->Filtered();
        o.handed = r.Handed;
        o.imported = r.Imported;
        o.errors = r.Errors;
        // Lower-case words from the test's contacts and rows. "bulk7" occurs only in the filler
        // rows, so in the smaller cases both runs must find nothing for it.
        for (const char *word : {"nina", "renamed", "bronze", "known", "shared", "dee", "again", "bulk7"}) {
            const SqlResult hits = dm->DBVdr().Select(
                QStringLiteral("SELECT rowid FROM Contacts_fts WHERE Contacts_fts MATCH ? ORDER BY rowid"),
                {QString::fromLatin1(word)});
            for (const QVariantList &hit : hits.rows)
                o.words[QString::fromLatin1(word)] << hit.first().toLongLong();
        }
        // Runs for both outcomes; for the row-by-row one it is still inside the open transaction.
        EXPECT_TRUE(dm->DBVdr().CheckIntegrity().isEmpty());
        return o;
    }

    // The rows one at a time through the cursor, as imports were written
    // before the bulk path, in a transaction that is then rolled back.
    Outcome ImportRowByRow(const MultiColumnImport &import)
    {
        // Kept by hand, because this list lives in memory and the rollback below does not bring it
        // back.
        const QStringList names = ContactCustomFieldNames;
        dm->DBVdr().StartTransaction();
        CsvParser parser;
        parser.Open(import.FileName);
        MultiColumnImportResult r;
        QStringList headings;
        bool header = true;
        while (parser.Next()) {
            const QStringList fields = parser.Fields();
            // Blank lines are passed over before anything is counted, so they are neither headings
            // nor handed records.
            if (std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); }))
                continue;
            // True just once: the first line that is not blank becomes the headings, and the flag
            // is false from then on.
            if (std::exchange(header, false)) {
                headings = fields;
                continue;
            }
            QString error;
            // An outcome other than Imported or Refused adds to Handed alone, so Handed can be
            // larger than imported and errors together.
            const ImportOutcome outcome =
                ImportContactRow(import.Mapping, fields, headings, import.DuplicateAction == 1, error);
            ++r.Handed;
            if (outcome == ImportOutcome::Imported)
                ++r.Imported;
            else if (outcome == ImportOutcome::Refused)
                r.Errors << error;
        }
        // Has to come before the rollback, which removes the rows it reads.
        Outcome o = Snapshot(r);
        dm->DBVdr().Rollback();
        ContactCustomFieldNames = names;
        return o;
    }
};

TEST_P(BulkContactImportTest, WritesWhatTheRowByRowImportWrites)
{
    // 102 characters in all: 90 plus the 12 of "@example.com".
    const QString longAddress = QString(90, QLatin1Char('x')) + QStringLiteral("@example.com");
    const QByteArray rows = QStringLiteral(
        "Email,Full Name,Company,Email 2,Email 3,Comments,Tier\r\n"
        "new@example.com,Nina New,New Co,,,first note,\r\n"
        "KNOWN@example.com,,Known Co,alt@example.com,,,Silver\r\n"
        "New@Example.COM,Nina Renamed,,,,second note,Bronze\r\n"
        ",No Address,Nowhere,,,,\r\n"
        "shared@example.org,Sam Shared,,,,,\r\n"
        "dup@example.net,Dee Dup,,dup@example.net,DUP@EXAMPLE.NET,,\r\n"
        "%1,Long Address,,,,a note,\r\n"
        "%1,Long Again,,,,,\r\n"
        "\r\n"
        "alt@example.com,Al Alt,,,,alt note,Gold\r\n"
        "third@example.com,Tess Third,,second@example.com,,,\r\n"
        "SECOND@example.com,,Second Co,,,,\r\n").arg(longAddress).toUtf8();
    QByteArray filler;
    // Every hundredth row, ten in all, carries the known contact's address as its second one. The
    // first arg replaces both %1 marks with the number; the next then fills %2.
    for (int i = 0; i < 1000; ++i)
        filler += QStringLiteral("bulk%1@example.com,Bulk %1,,%2,,,\r\n")
                      .arg(i)
                      .arg(i % 100 == 0 ? QStringLiteral("Known@example.com") : QString())
                      .toUtf8();
    const BulkCase &c = GetParam();
    AddContact({QStringLiteral("Known@Example.com")}, QStringLiteral("Kay Known"), QStringLiteral("Old Co"),
               QStringLiteral("Tier=Gold\r\nSince=2019"), QStringLiteral("old comment"));
    // One address held by two contacts: the cursor's order picks one.
    AddContact({QStringLiteral("second@example.com"), QStringLiteral("shared@example.org")}, QStringLiteral("B"));
    AddContact({QStringLiteral("first@example.com"), QStringLiteral("Shared@Example.org")}, QStringLiteral("A"));
    AddContact({QStringLiteral("DUP@example.net")}, QStringLiteral("Dup One"));
    AddContact({QStringLiteral("dup@example.net")}, QStringLiteral("Dup Two"));
    // The list starts with Since alone, although the contact above also holds Tier, so a
    // difference in how the two runs extend the list would show.
    ContactCustomFieldNames = QStringList{QStringLiteral("Since")};
    Table &t = *dm->tblContacts;
    // Of the five contacts only Kay Known has this company. The import must still match addresses
    // of the hidden contacts, since the expected number of rows is the same as without the filter.
    if (c.filtered) {
        t.SetFilter(QStringLiteral("Company = 'Old Co'"));
        t.SetFiltered(true);
    }
    const QString file = Write(QStringLiteral("contacts.csv"), c.many ? rows + filler : rows);
    const MultiColumnImport import = Choices(file, c.duplicateAction);

    // Comes first because it is rolled back; the bulk import that follows keeps its rows.
    const Outcome before = ImportRowByRow(import);
    // Set again so that the bulk import starts under the same filter as the first run did.
    if (c.filtered) {
        t.SetFilter(QStringLiteral("Company = 'Old Co'"));
        t.SetFiltered(true);
    }
    const MultiColumnImportResult r = ImportMultiColumnFile(import);
    const Outcome after = Snapshot(r);

    // Stops the test on a different number of rows, since the loop below reads both lists by the
    // same position.
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (int i = 0; i < before.rows.size(); ++i)
        EXPECT_EQ(after.rows.at(i).toStdString(), before.rows.at(i).toStdString());
    EXPECT_EQ(after.customNames, before.customNames);
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(after.filtered, before.filtered);
    EXPECT_EQ(after.handed, before.handed);
    EXPECT_EQ(after.imported, before.imported);
    EXPECT_EQ(after.errors, before.errors);
    EXPECT_EQ(after.words, before.words);
    // The file's cases happened: merges, an error, a contact added twice,
    // words in the index.
    EXPECT_EQ(before.words.value(QStringLiteral("nina")).size(), 1);
    EXPECT_EQ(before.words.value(QStringLiteral("bronze")).size(), c.duplicateAction == 1 ? 1 : 0);
    EXPECT_EQ(before.errors.size(), 2) << before.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(before.rows.size(), (c.many ? 1000 : 0) + (c.duplicateAction == 1 ? 9 : 10));
}

// The last argument makes the case's name the end of the test's name, so the names must be unique
// and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BulkContactImportTest,
                         testing::Values(BulkCase{"merge", 1, false, false}, BulkCase{"keep", 0, false, false},
                                         BulkCase{"filtered", 1, true, false}, BulkCase{"many", 1, false, true}),
                         [](const testing::TestParamInfo<BulkCase> &info) { return std::string(info.param.name); });
} // namespace
