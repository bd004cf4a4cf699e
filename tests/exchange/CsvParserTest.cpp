/*
 * Checks the CSV parser and the helpers built on it, mostly with tables of small inputs and the
 * records they must give. The usual path is to set the delimiter, open bytes or a file, then call
 * Next until it returns false, taking Fields after each true. Damage, meaning a file that ends
 * inside a quoted field, either throws ECsvError or, on request, drops the line that opened the
 * field. Further tests read back the program's own delimited text, sample files, a header with its
 * first row, and the choice of delimiter.
 */
#include "TestUtil.h"
#include "exchange/CsvParser.h"
#include "shared/StringLists.h"

#include <QFile>
#include <QTemporaryDir>

using Records = QList<QStringList>;

namespace {

// Every record of Content; Error gets the text of an exception that ended
// the reading.
Records ReadAll(const QByteArray &Content, QChar Delimiter, QString *Error = nullptr)
{
    CsvParser parser;
    parser.SetDelimiter(Delimiter);
    parser.OpenBytes(Content);
    Records records;
    try {
        // Records read before the damage stay in the list and are returned, so a case can expect
        // both records and an error.
        while (parser.Next())
            records << parser.Fields();
    } catch (const ECsvError &e) {
        if (Error)
            *Error = e.message();
        // Fields must be empty after the exception, or a caller might take half a record for a
        // whole one.
        EXPECT_TRUE(parser.Fields().isEmpty()) << "a damaged record is not handed over";
    }
    return records;
}

QString WriteFile(const QTemporaryDir &dir, const char *name, const QByteArray &content)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The file is closed when f goes out of scope, before the caller
    // opens the path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

} // namespace

TEST(CsvParser, RecordsAndFields)
{
    const QString corrupt = QStringLiteral("Corrupt CSV File");
    // Expected lists the records handed over before any damage, and corrupt says whether the error
    // text must follow. In the stray space case, the text " ,b" after the closing quote is
    // dropped, the line break is kept as CR LF, "c" is dropped, and the next quote is kept and
    // reopens the field, giving a, CR LF and "d with its opening quote.
    struct Case {
        const char *what;
        const char *input;
        char delimiter;
        Records expected;
        bool corrupt;
    } cases[] = {
        {"plain fields, CR LF", "a,b,c\r\nd,e,f\r\n", ',', {{"a", "b", "c"}, {"d", "e", "f"}}, false},
        {"no line break at the end", "a,b", ',', {{"a", "b"}}, false},
        {"a final delimiter gives an empty field", "a,b,\n", ',', {{"a", "b", ""}}, false},
        {"only the delimiter gives two empty fields", ",\n", ',', {{"", ""}}, false},
        {"empty fields between delimiters", "a,,b\n", ',', {{"a", "", "b"}}, false},
        {"doubled quotes stand for one", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}, false},
        {"the delimiter inside quotes is text", "\"1, Main St\",y\n", ',', {{"1, Main St", "y"}}, false},
        {"an empty quoted field", "\"\",x\n\"\"\n", ',', {{"", "x"}, {""}}, false},
        {"a quote inside an unquoted field is text", "ab\"c,d\n", ',', {{"ab\"c", "d"}}, false},
        {"spaces are kept", " a , b \n", ',', {{" a ", " b "}}, false},
        {"a line break inside quotes comes back as CR LF", "\"line1\nline2\",z\n", ',',
         {{"line1\r\nline2", "z"}}, false},
        {"CR LF inside quotes", "\"line1\r\nline2\"\r\n", ',', {{"line1\r\nline2"}}, false},
        {"a blank line inside quotes", "\"a\n\nb\"\n", ',', {{"a\r\n\r\nb"}}, false},
        {"an opening quote at the end of a line", "a,\"\nb\"\n", ',', {{"a", "\r\nb"}}, false},
        {"a doubled quote at the end of a line", "\"a\"\"\nb\"\n", ',', {{"a\"\r\nb"}}, false},
        {"blank lines between records are skipped", "a\n\n\r\nb\n", ',', {{"a"}, {"b"}}, false},
        {"a blank line at the end closes nothing", "a,b\n\n", ',', {{"a", "b"}}, false},
        {"blank lines at the end, CR LF", "a\r\n\r\n\r\n", ',', {{"a"}}, false},
        {"only blank lines", "\n\r\n", ',', {}, false},
        {"an empty file", "", ',', {}, false},
        {"tab-separated", "a,b\tc\t\n", '\t', {{"a,b", "c", ""}}, false},
        // After a closing quote, anything but the delimiter, a quote or the
        // end of the line is dropped up to the next quote, which is kept and
        // reopens the field: the record runs on over the next line.
        {"a space after the closing quote", "\"a\" ,b\nc\"d\"\n", ',', {{"a\r\n\"d"}}, false},
        {"the file ends inside quotes", "x\n\"a\nb", ',', {{"x"}}, true},
        {"the file ends after stray characters", "\"a\" x\n", ',', {}, true},
        {"the file ends in blank lines inside quotes", "\"a\n\n", ',', {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(ReadAll(QByteArray(c.input), QLatin1Char(c.delimiter), &error), c.expected);
        // An undamaged input must leave the error text empty, so an unexpected exception fails
        // here even when the records agree.
        EXPECT_EQ(error, c.corrupt ? corrupt : QString());
    }
}

// With broken lines skipped, the line that opens a record the file ends
// inside is left out and listed, and the records after it are read; a
// record that runs correctly over several lines is kept whole.
TEST(CsvParser, BrokenLinesAreSkippedWhenAsked)
{
    struct Case {
        const char *what;
        const char *input;
        Records expected;
        QList<int> skipped;
    } cases[] = {
        {"a quote never closed", "a,b\nc,\"d\ne,f\n", {{"a", "b"}, {"e", "f"}}, {2}},
        {"on the last line, without a break", "a,b\n\"c,d", {{"a", "b"}}, {2}},
        {"after blank lines, counted by file line", "a\n\n\r\n\"b\nc\n", {{"a"}, {"c"}}, {4}},
        {"stray text after a closing quote", "\"a\" x,b\nc,d\n", {{"c", "d"}}, {1}},
        {"two of them", "\"a\nb,c\n\"d\ne\n", {{"b", "c"}, {"e"}}, {1, 3}},
        {"a field over two lines is no broken line", "\"a\nb\",c\nd\n", {{"a\r\nb", "c"}, {"d"}}, {}},
        {"nothing broken", "a\nb\n", {{"a"}, {"b"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CsvParser parser;
        parser.SetSkipBrokenLines(true);
        parser.OpenBytes(QByteArray(c.input));
        Records records;
        // The whole loop stands inside the macro, since any call of Next could be the one that
        // throws.
        EXPECT_NO_THROW(while (parser.Next()) records << parser.Fields());
        EXPECT_EQ(records, c.expected);
        EXPECT_EQ(parser.SkippedLines(), c.skipped);
    }
}

TEST(CsvParser, ReadsWhatTheExportWrites)
{
    // A row written in the export's delimited form is read back cell for
    // cell (a line break in a cell comes back as CR LF).
    const Records rows = {
        {"plain", "two words", " padded ", ""},
        {"a,b", "a\tb", "say \"hi\"", "\"", "\"\""},
        {"first line\r\nsecond line", "ends in a break\r\n", "x"},
        {""},
        {"Zoë", "€ 5", "日本"},
    };
    // The cells hold both a comma and a tab, so each round has one cell that must be quoted and
    // one where the other character is plain text.
    for (const char delimiter : {',', '\t'}) {
        SCOPED_TRACE(delimiter);
        QString text;
        for (const QStringList &row : rows)
            text += GetDelimitedTextWith(row, QLatin1Char(delimiter)) + QStringLiteral("\r\n");
        EXPECT_EQ(ReadAll(text.toUtf8(), QLatin1Char(delimiter)), rows);
    }
}

TEST(CsvParser, FilesOfOtherPrograms)
{
    const Records libreOffice = {
        {"Name", "Email", "Address", "Notes"},
        {"Zoë Müller", "zoe@example.org", "12 Rue de l'Église, Paris", "Said \"call me\" twice"},
        {"Smith, John", "john@example.com", "Flat 2\r\n10 High Street", ""},
        {"Ana Núñez", "ana@example.net", "", "€ 5 owed"},
    };
    // Not valid UTF-8: read in the Windows code page.
    const Records windows = {{"Name", "City"}, {"René Côté", "Montréal"}, {"Price €", "10 €"}};
    // The BOM is not part of the first field; the blank last line ends the file.
    const Records webMail = {
        {"First Name", "Last Name", "E-mail Address"},
        {"José", "García", "jose@example.com"},
        {"Li", "O'Neil, Jr.", "li@example.com"},
    };
    // The expected lists are held by reference, so they must be declared before this table and
    // outlive it.
    const struct {
        const char *file;
        char delimiter;
        const Records &expected;
    } files[] = {
        {"exchange/contacts-libreoffice.csv", ',', libreOffice},
        {"exchange/contacts-1252.csv", ';', windows},
        {"exchange/contacts-bom.csv", ',', webMail},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        CsvParser parser;
        parser.SetDelimiter(QLatin1Char(f.delimiter));
        parser.Open(TestDataPath(QString::fromLatin1(f.file)));
        Records records;
        while (parser.Next())
            records << parser.Fields();
        EXPECT_EQ(records, f.expected);
        // Asking again after the end gives false again. It neither throws nor starts over.
        EXPECT_FALSE(parser.Next());
        parser.Close();
        EXPECT_FALSE(parser.IsOpen());
    }
}

TEST(CsvParser, DamageAndFileErrors)
{
    // A damaged last record is reported once; the reading then ends.
    CsvParser parser;
    parser.OpenBytes("a,b\n\"open");
    ASSERT_TRUE(parser.Next());
    // The first record is complete and is delivered. Only the second, whose quote is still open at
    // the end of the input, throws.
    EXPECT_THROW(parser.Next(), ECsvError);
    EXPECT_TRUE(parser.Fields().isEmpty());
    EXPECT_FALSE(parser.Next());

    QTemporaryDir dir;
    try {
        // The same parser is used again after the damage. A failed Open must leave it closed, not
        // still holding the earlier bytes.
        parser.Open(dir.filePath(QStringLiteral("missing.csv")));
        ADD_FAILURE() << "a missing file opened";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.csv"))) << e.message().toStdString();
    }
    EXPECT_FALSE(parser.IsOpen());
    // A closed parser throws on Next, so a forgotten Open cannot pass for an empty file.
    EXPECT_THROW(parser.Next(), EFileError);
}

TEST(CsvParser, ReadCsvHeader)
{
    QTemporaryDir dir;
    // Found depends on the header alone: a damaged first data row still gives true, with an empty
    // first list. The delimiter is taken as given, so with a comma the text before it stays one
    // field even though it contains a tab.
    struct Case {
        const char *what;
        QByteArray content;
        char delimiter;
        bool found;
        QStringList header;
        QStringList first;
    } cases[] = {
        {"commas", "Name,Email\nAnn,a@b.c\nBob,b@b.c\n", ',', true, {"Name", "Email"}, {"Ann", "a@b.c"}},
        {"the delimiter given", "Name;Email\nAnn;a@b.c\n", ';', true, {"Name", "Email"}, {"Ann", "a@b.c"}},
        {"no detection", "a\tb,c\n", ',', true, {"a\tb", "c"}, {}},
        {"only a header", "Name,Email\r\n\r\n", ',', true, {"Name", "Email"}, {}},
        {"a damaged first row keeps the header", "Name,Email\n\"Ann\n", ',', true, {"Name", "Email"}, {}},
        {"a damaged header", "\"Name,Email\n", ',', false, {}, {}},
        {"an empty file", "", ',', false, {}, {}},
        {"only blank lines", "\r\n\r\n", ',', false, {}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives each case its own file name in the shared directory.
        const QString path = WriteFile(dir, QByteArray("h" + QByteArray::number(++n) + ".csv").constData(), c.content);
        // Both lists start with old content to show that they are emptied even when no header is
        // found.
        QStringList header{"stale"}, first{"stale"};
        EXPECT_EQ(ReadCsvHeader(path, header, &first, QLatin1Char(c.delimiter)), c.found);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(first, c.first);
    }

    // Without a first-row list only the header is read; a missing file finds nothing.
    QStringList header;
    // The open quote on the second line does not matter, since no first row was asked for.
    EXPECT_TRUE(ReadCsvHeader(WriteFile(dir, "one.csv", "a,b\n\"c"), header, nullptr, QLatin1Char(',')));
    EXPECT_EQ(header, (QStringList{"a", "b"}));
    EXPECT_FALSE(ReadCsvHeader(dir.filePath(QStringLiteral("missing.csv")), header, nullptr, QLatin1Char(',')));
    // The list still held a and b from the call before, so a missing file must clear it.
    EXPECT_TRUE(header.isEmpty());
}

// The delimiter is told from the first records: the one of comma, semicolon
// and tab that splits each of them into as many fields; delimiters inside
// quotes do not count.
TEST(CsvParser, TheDelimiterIsToldFromTheFirstRecords)
{
    // A candidate must split all the records looked at into the same number of fields, and into
    // more than one. In "a;b,c,d", "e;f,g", "h;i" the semicolon gives 2, 2, 2 and the comma 3, 2,
    // 1, so the semicolon wins despite fewer occurrences. When none is steady, the first record
    // decides: "a;b;c,d" has two semicolons against one comma. The fallback remains only when no
    // candidate splits anything.
    const struct {
        const char *what;
        const char *text;
        char fallback;
        char expected;
    } cases[] = {
        {"semicolons", "Email;First Name;Last Name;City\r\nann@example.com;Ann;Lee;Rome\r\n", ',', ';'},
        {"commas", "Email,Name\nann@example.com,Ann\n", '\t', ','},
        {"tabs", "Email\tName\nann@example.com\tAnn\n", ',', '\t'},
        {"commas inside a field of a semicolon file", "Name;Address\nAnn;\"1, Main St, Rome\"\nBob;Oslo\n", ',',
         ';'},
        {"a semicolon in the text of a comma file", "Name,Note\nAnn,\"yes; later\"\nBob,no; never\n", ';', ','},
        {"the steady one beats the more frequent one", "a;b,c,d\ne;f,g\nh;i\n", ',', ';'},
        {"at a draw, the tab before the semicolon and the comma", "a\tb;c,d\n", ',', '\t'},
        {"a quoted field over two lines is one record", "Name;Note\n\"Ann\";\"one,\ntwo,three\"\n", ',', ';'},
        {"blank lines are no records", "\r\nName;City\r\n\r\nAnn;Rome\r\n", ',', ';'},
        {"uneven records: the one the first record holds most", "a;b;c,d\ne,f,g\n", '\t', ';'},
        {"a single column keeps the fallback", "Email\nann@example.com\n", '\t', '\t'},
        {"nothing at all keeps the fallback", "", ',', ','},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectCsvDelimiter(QString::fromUtf8(c.text), QLatin1Char(c.fallback)), QLatin1Char(c.expected));
    }
    // Only the first records are looked at.
    QString text = QStringLiteral("a;b\n").repeated(CsvDetectionRecords);
    // The repeated text makes exactly CsvDetectionRecords records, so the comma line is the first
    // one beyond them.
    EXPECT_EQ(DetectCsvDelimiter(text + QStringLiteral("c,d,e\n"), QLatin1Char(',')), QLatin1Char(';'));

    QTemporaryDir dir;
    EXPECT_EQ(DetectCsvFileDelimiter(WriteFile(dir, "list.csv", "Email;Name\r\na@b.c;Ann\r\n"), QLatin1Char(',')),
              QLatin1Char(';'));
    // A file that cannot be opened gives the fallback and raises nothing.
    EXPECT_EQ(DetectCsvFileDelimiter(dir.filePath(QStringLiteral("missing.csv")), QLatin1Char(',')),
              QLatin1Char(','));
}
