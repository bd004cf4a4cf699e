/*
 * Builds Excel workbooks record by record and checks which events, messages and errors XLSReader
 * gives for them. Small helpers make the record bodies, Biff8Stream joins global records and
 * sheets into one stream, and the fixture saves that in a structured storage or as a bare file.
 * Most checks then go through ReadAll, which collects the events, and Describe, which turns them
 * into comparable lines; others set handlers on a reader directly. Cell records name their XF by
 * position, so the global records and the cells of a test must be changed together. Real files and
 * one BIFF2 sheet are also compared with xlrd.
 */
#include "ExcelTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "exchange/CompoundFile.h"
#include "exchange/ExcelCommon.h"
#include "exchange/XLSReader.h"
#include "exchange/XLSWriter.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

using Records = QList<QPair<quint16, QByteArray>>;

namespace {

// Takes ints so that bytes above 127, such as 0xFF, can be written without a cast at each use.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A FORMULA record (BIFF8) with its cached result and token stream.
QByteArray FormulaRec(int row, int col, int xf, const QByteArray &result, const QByteArray &tokens)
{
    // The result has to be exactly eight bytes, or the fields after it shift. The length written
    // counts `tokens` alone, so data that belongs behind the tokens, such as array constants, is
    // appended by the caller.
    QByteArray b = Le16({unsigned(row), unsigned(col), unsigned(xf)});
    b.append(result);
    b.append(Le16({0, 0, 0}));
    b.append(Le16({unsigned(tokens.size())}));
    b.append(tokens);
    return b;
}

// Body of the STRING record that carries a formula's cached text: a 16-bit length, a zero flag for
// 8-bit characters, then the text, which must therefore fit in Latin-1.
QByteArray StringRec(const QString &text)
{
    QByteArray b = Le16({unsigned(text.size())});
    b.append(char(0));
    b.append(text.toLatin1());
    return b;
}

// A cell that refers to the shared string table by a zero-based index; 15 is the last of the
// default XF records.
QByteArray LabelSstRec(int row, int col, quint32 index)
{
    QByteArray b = Le16({unsigned(row), unsigned(col), 15});
    Biff::Put32(b, index);
    return b;
}

// The counts are written as given and not matched against the strings that follow, which lets a
// test declare more than it supplies.
QByteArray SstHeader(quint32 total, quint32 unique)
{
    QByteArray b;
    Biff::Put32(b, total);
    Biff::Put32(b, unique);
    return b;
}

// Sixteen default XF records and the given extra ones (formats by index).
Records Xfs(std::initializer_list<int> formats)
{
    Records r;
    // The sixteen defaults take positions 0 to 15, so the first entry of `formats` becomes XF 16,
    // the second 17 and so on. Cells with XF 15 have the General format.
    for (int i = 0; i < 16; ++i)
        r.append({0x00E0, XfRec(0)});
    for (int f : formats)
        r.append({0x00E0, XfRec(f)});
    return r;
}

// Gives each test a temporary directory of its own, which is deleted with its files when the test
// ends.
class XLSReadTest : public ::testing::Test {
protected:
    // Stores the bytes as the "Workbook" stream of a structured storage. `alsoBook` adds a "Book"
    // stream that is no workbook, to show which of the two gets read.
    QString Save(const QString &name, const QByteArray &workbook, bool alsoBook = false)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QList<QPair<QString, QByteArray>> streams{{QStringLiteral("Workbook"), workbook}};
        if (alsoBook)
            streams.append({QStringLiteral("Book"), QByteArray("not a workbook at all")});
        WriteStorage(path, streams);
        return path;
    }
    // Writes the bytes with no storage around them. Opening for writing empties an existing file,
    // so a name can be used again, and the file is closed before the caller gets the path.
    QString SavePlain(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// Writes one line per event in the order of arrival, such as "0:3,1 number 6.5 (f)" for sheet 0,
// row 3, column 1 and a formula's result. Comparing such lists checks the order of events as well
// as their values.
QStringList Describe(const ReadResult &r)
{
    QStringList out;
    // Kind, value and suffix go in with a single arg() call, so a percent sign with a digit in a
    // cell's text is not taken for a placeholder.
    for (const ReadCell &c : r.cells)
        out << QStringLiteral("%1:%2,%3 %4 %5%6")
                   .arg(c.sheet)
                   .arg(c.row)
                   .arg(c.col)
                   .arg(c.kind, c.value.toString(), c.isFormula ? QStringLiteral(" (f)") : QString());
    return out;
}

// Workbooks that other programs wrote are read the same by xlrd and by us:
// those an installed Debian package ships, and the examples of a Debian
// package fetched for the tests.
TEST_F(XLSReadTest, RealWorkbooksReadAsXlrdReadsThem)
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share"), {QStringLiteral("*.xls")}, QDir::Files, QDirIterator::Subdirectories);
    // Takes at most 20 files, to bound the running time. What is installed differs between
    // machines and may be nothing.
    while (it.hasNext() && files.size() < 20)
        files << it.next();
    const QStringList samples = SampleWorkbooks();
    // The fetched examples are required, so the test cannot pass by finding no files at all.
    ASSERT_FALSE(samples.isEmpty());
    files += samples;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QString xlrdError;
        const QJsonObject book = ReadWithXlrd(file, &xlrdError);
        if (book.isEmpty()) {
            // Not a workbook xlrd understands (e.g. encrypted): nothing to compare.
            // The fetched examples are all readable.
            EXPECT_FALSE(samples.contains(file)) << xlrdError.toStdString();
            continue;
        }
        EXPECT_GT(ExpectReadAsXlrdReadsIt(file, book), 0);
    }
}

TEST_F(XLSReadTest, OnlyTheFirstWorksheetIsReadUnlessTheHandlerAsks)
{
    // Sheet i holds a single number, 10 + i, so the values seen tell which sheets were read.
    QList<SheetSpec> sheets;
    for (int i = 0; i < 3; ++i)
        sheets.append({QStringLiteral("S%1").arg(i), {{0x0203, NumberRec(i, 0, 15, 10 + i)}}});
    const QString path = Save(QStringLiteral("three.xls"), Biff8Stream(Xfs({}), sheets));

    XLSReader r;
    r.FileName = path;
    QList<double> seen;
    r.OnNumberCell = [&](XLSReader &, int, int, int, double v, bool) { seen << v; };
    r.Read();
    EXPECT_EQ(seen, (QList<double>{10}));

    // The same reader runs again with its number handler still set; adding OnSheet is the one
    // change, and its `readIt` now decides for each sheet.
    seen.clear();
    QStringList names;
    r.OnSheet = [&](XLSReader &, const QString &name, int index, bool &readIt) {
        names << QStringLiteral("%1=%2").arg(index).arg(name);
        readIt = true;
    };
    r.Read();
    EXPECT_EQ(seen, (QList<double>{10, 11, 12}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("0=S0"), QStringLiteral("1=S1"), QStringLiteral("2=S2")}));

    // Skipping the middle sheet jumps straight to the third.
    seen.clear();
    r.OnSheet = [&](XLSReader &, const QString &, int index, bool &readIt) { readIt = index != 1; };
    r.Read();
    EXPECT_EQ(seen, (QList<double>{10, 12}));
}

TEST_F(XLSReadTest, DateFormatsDecideBetweenDateAndNumberEvents)
{
    // The custom date format is the very first FORMAT record of the file.
    Records globals{{0x041E, FormatRec(164, QStringLiteral("dd/mm/yyyy"))},
                    {0x041E, FormatRec(165, QStringLiteral("0.00"))},
                    {0x041E, FormatRec(166, QStringLiteral("[h]:mm"))}};
    // These become XF 16 to 20, one for each row below. 14 and 2 are built-in formats, a date and
    // two decimals, which need no FORMAT record; the elapsed time [h]:mm counts as a date too.
    globals.append(Xfs({164, 165, 14, 166, 2}));
    const QString path = Save(QStringLiteral("dates.xls"),
                              Biff8Stream(globals, {{QStringLiteral("D"),
                                                     {{0x0203, NumberRec(0, 0, 16, 45000)},
                                                      {0x0203, NumberRec(1, 0, 17, 45000)},
                                                      {0x0203, NumberRec(2, 0, 18, 45000)},
                                                      {0x0203, NumberRec(3, 0, 19, 1.25)},
                                                      {0x0203, NumberRec(4, 0, 20, 45000)}}}}));
    ReadResult r = ReadAll(path);
    EXPECT_EQ(Describe(r), (QStringList{"0:0,0 date 45000", "0:1,0 number 45000", "0:2,0 date 45000",
                                        "0:3,0 date 1.25", "0:4,0 number 45000"}));

    // Without a date handler every number arrives as a number.
    XLSReader plain;
    plain.FileName = path;
    int numbers = 0;
    plain.OnNumberCell = [&](XLSReader &, int, int, int, double, bool) { ++numbers; };
    plain.Read();
    EXPECT_EQ(numbers, 5);

    // In the 1904 date system the same serial is four years and a day later.
    globals.prepend({0x0022, Le16({1})});
    const QString path1904 = Save(QStringLiteral("dates1904.xls"),
                                  Biff8Stream(globals, {{QStringLiteral("D"), {{0x0203, NumberRec(0, 0, 16, 0)}}}}));
    r = ReadAll(path1904);
    EXPECT_TRUE(r.date1904);
    ASSERT_EQ(r.cells.size(), 1);
    // The stored serial is 0. The conversion is handed just the value, not the date system, so the
    // shift of 1,462 days must already be in it.
    EXPECT_EQ(DateTimeToQDate(r.cells.at(0).value.toDouble()), QDate(1904, 1, 1));
}

TEST_F(XLSReadTest, SharedStringsContinueAcrossRecordsInEitherWidth)
{
    // "Ab" + five UTF-16 characters, of which three continue as 8-bit ones.
    QByteArray sst = SstHeader(3, 3);
    // The length 7 covers both pieces of the string: four 16-bit characters in this record and
    // three 8-bit ones in the next.
    sst.append(Le16({7}));
    sst.append(char(1));
    for (char16_t c : {u'A', u'b', u'\u0416', u'\u0436'})
        sst.append(Le16({c}));
    // A record that continues in the middle of a string's characters opens with a new width flag.
    // The 0 here switches to 8-bit for "xyz".
    QByteArray cont = Bytes({0, 'x', 'y', 'z'});
    // a string whose header is cut by the record's end, and a rich string
    cont.append(Le16({3}));
    // 0x08 marks a rich string. Its run count, 1, stands before the characters, and the run itself
    // (from character 1, font 5) after them.
    cont.append(char(0x08));
    cont.append(Le16({1}));
    cont.append("rst");
    cont.append(Le16({1, 5}));
    // The third string is split inside its header: the length 2 ends this record and the flag byte
    // starts the next. As no characters have been read yet, that 0 is the string's own flag and
    // not an extra one.
    QByteArray cont2 = Le16({2});
    QByteArray cont3 = Bytes({0});
    cont3.append("ok");
    Records globals{{0x00FC, sst}, {0x003C, cont}, {0x003C, cont2}, {0x003C, cont3}};
    const QString path = Save(QStringLiteral("sst.xls"),
                              Biff8Stream(globals, {{QStringLiteral("S"),
                                                     {{0x00FD, LabelSstRec(0, 0, 0)},
                                                      {0x00FD, LabelSstRec(1, 0, 1)},
                                                      {0x00FD, LabelSstRec(2, 0, 2)}}}}));
    XLSReader r;
    r.FileName = path;
    QStringList texts;
    QByteArray runs;
    r.OnStringCell = [&](XLSReader &, int, int, int, const QString &v, bool) { texts << v; };
    // Rich strings arrive here in place of OnStringCell, so the prefix in the shared list shows
    // both the handler and the order.
    r.OnRichCell = [&](XLSReader &, int, int, int, const QString &v, const QByteArray &f) {
        texts << QStringLiteral("rich:") + v;
        runs = f;
    };
    r.Read();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Ab\u0416\u0436xyz"), QStringLiteral("rich:rst"),
                                  QStringLiteral("ok")}));
    // The handler gets the run count in front of the runs: 1, then character 1 and font 5.
    EXPECT_EQ(runs, Le16({1, 1, 5}));
}

TEST_F(XLSReadTest, FormulasGiveTheirTextAndCachedResults)
{
    // Tokens are in postfix order: a reference to row 0, column 0 with both relative bits (0xC0),
    // the integer 0, then "greater than", which gives A1>0.
    const QByteArray a1GreaterThan0 = Bytes({0x24, 0, 0, 0, 0xC0, 0x1E, 0, 0, 0x0D});
    // In an area's column words the top bit makes the row relative and the next one the column.
    // 0x8001 is thus $B1 and 0x0002 is $C$5; the closing token wraps the area in SUM.
    const QByteArray sumArea = Bytes({0x25, 0, 0, 4, 0, 0x01, 0x80, 0x02, 0x00, 0x19, 0x10, 0, 0});
    // Pushes B2, the text "hi" and TRUE, then calls function 1, IF, with three arguments.
    const QByteArray ifCall = Bytes({0x24, 1, 0, 1, 0xC0, 0x17, 2, 0, 'h', 'i', 0x1D, 1, 0x42, 3, 1, 0});
    // 0xFFFF at the end marks a result that is not a number. The first byte then gives the kind: 0
    // text in a following STRING record, 1 boolean, 2 error, 3 empty. The third byte holds the
    // value, 1 for true or 7 for #DIV/0!.
    const QByteArray boolTrue = Bytes({1, 0, 1, 0, 0, 0, 0xFF, 0xFF});
    const QByteArray stringResult = Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    const QByteArray emptyResult = Bytes({3, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    const QByteArray errorResult = Bytes({2, 0, 7, 0, 0, 0, 0xFF, 0xFF});
    QByteArray number;
    Biff::PutDouble(number, 6.5);
    // a shared formula: B1 + 1 relative to each cell of A6:B7
    QByteArray shared = Le16({5, 6});
    shared.append(Bytes({0, 1, 0, 2}));
    shared.append(Le16({9}));
    shared.append(Bytes({0x2C, 0, 0, 1, 0xC0, 0x1E, 1, 0, 0x03}));
    // Holds no formula of its own, just the row and column of the shared formula's first cell, A6.
    const QByteArray sharedRef = Bytes({0x01, 5, 0, 0, 0});

    Records cells{{0x0200, [] {
                       QByteArray d;
                       Biff::Put32(d, 0);
                       Biff::Put32(d, 8);
                       d.append(Le16({0, 2, 0}));
                       return d;
                   }()},
                  {0x0006, FormulaRec(0, 1, 15, boolTrue, a1GreaterThan0)},
                  {0x0006, FormulaRec(1, 1, 15, stringResult, ifCall)},
                  {0x0207, StringRec(QString())},
                  {0x0006, FormulaRec(2, 1, 15, emptyResult, a1GreaterThan0)},
                  {0x0006, FormulaRec(3, 1, 15, number, sumArea)},
                  {0x0006, FormulaRec(4, 1, 15, errorResult, Bytes({0x1F, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}))},
                  {0x0006, FormulaRec(5, 0, 15, stringResult, sharedRef)},
                  {0x04BC, shared},
                  {0x0207, StringRec(QStringLiteral("cached"))},
                  {0x0006, FormulaRec(6, 7, 15, boolTrue, Bytes({0x18}))}};
    const QString path = Save(QStringLiteral("formulas.xls"), Biff8Stream(Xfs({}), {{QStringLiteral("F"), cells}}));
    // A formula's text normally comes before its value. For the shared formula the cached text of
    // A6 comes first, then a text for all four cells, though A6 alone has a FORMULA record. The
    // unknown token 0x18 becomes part of the text and does not stop the cached value from
    // arriving.
    EXPECT_EQ(Describe(ReadAll(path)),
              (QStringList{"0:0,1 formula A1>0 (f)", "0:0,1 bool true (f)", "0:1,1 formula IF(B2,\"hi\",TRUE) (f)",
                           "0:1,1 string  (f)", "0:2,1 formula A1>0 (f)", "0:2,1 string  (f)",
                           "0:3,1 formula SUM($B1:$C$5) (f)", "0:3,1 number 6.5 (f)", "0:4,1 formula 1.5 (f)",
                           "0:4,1 string #DIV/0! (f)", "0:5,0 string cached (f)", "0:5,0 formula B6+1 (f)",
                           "0:5,1 formula C6+1 (f)", "0:6,0 formula B7+1 (f)", "0:6,1 formula C7+1 (f)",
                           "0:6,7 formula Unknown ptg[18] (f)", "0:6,7 bool true (f)"}));
}

TEST_F(XLSReadTest, EncryptedWorkbookGivesOneMessageAndNoCells)
{
    // The FILEPASS record among the globals is what marks the file as encrypted. The cell behind
    // it is left readable, so an empty result shows that reading stopped there.
    const QString path = Save(QStringLiteral("secret.xls"),
                              Biff8Stream({{0x002F, Le16({1, 1, 1})}}, {{QStringLiteral("S"),
                                                                         {{0x0203, NumberRec(0, 0, 15, 1)}}}}));
    for (XLSErrorLevel level : {xelException, xelMessage, xelIgnore}) {
        const ReadResult r = ReadAll(path, level);
        EXPECT_TRUE(r.cells.isEmpty());
        // Ignoring errors silences the message, but still gives no cells.
        EXPECT_EQ(r.messages.size(), level == xelIgnore ? 0 : 1);
        if (!r.messages.isEmpty()) {
            EXPECT_TRUE(r.messages.first().startsWith(QStringLiteral("Can not read, file is encrypted")));
        }
    }
}

TEST_F(XLSReadTest, WorkbookStreamWinsOverBook)
{
    // The extra "Book" stream is plain text, so choosing it would end in an error and not in the
    // cell 3.
    const QString path = Save(QStringLiteral("both.xls"),
                              Biff8Stream(Xfs({}), {{QStringLiteral("S"), {{0x0203, NumberRec(0, 0, 15, 3)}}}}), true);
    const ReadResult r = ReadAll(path);
    EXPECT_TRUE(r.openError.isEmpty());
    EXPECT_EQ(Describe(r), (QStringList{"0:0,0 number 3"}));
}

TEST_F(XLSReadTest, ErrorLevelDecidesWhetherReadingGoesOn)
{
    // The middle record has 5 bytes where a NUMBER needs 14: three 16-bit fields and a double. The
    // good cells on either side show whether reading stopped (1 cell) or went on (2).
    const Records cells{{0x0203, NumberRec(0, 0, 15, 1)},
                        {0x0203, QByteArray(5, '\0')},
                        {0x0203, NumberRec(2, 0, 15, 3)}};
    const QString path = Save(QStringLiteral("bad.xls"), Biff8Stream(Xfs({}), {{QStringLiteral("S"), cells}}));
    // At xelException reading ends at the bad record, at xelMessage the answer decides, and at
    // xelIgnore it goes on without a box.
    struct Case {
        XLSErrorLevel level;
        ModalResult answer;
        int cells;
        int boxes;
    } cases[] = {{xelException, mrOK, 1, 1}, {xelMessage, mrNo, 1, 1}, {xelMessage, mrYes, 2, 1}, {xelIgnore, mrOK, 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.level));
        ScriptedPrompter prompter;
        // The answer must be queued before Read, which asks while it runs.
        prompter.answer(c.answer);
        XLSReader r;
        r.FileName = path;
        r.ErrorLevel = c.level;
        int cells = 0;
        r.OnNumberCell = [&](XLSReader &, int, int, int, double, bool) { ++cells; };
        r.Read();
        EXPECT_EQ(cells, c.cells);
        ASSERT_EQ(prompter.messages().size(), c.boxes);
        if (c.level == xelMessage) {
            // The bad record is the second cell of its sheet, so 22 counts from the start of the
            // stream. Adding a global record, even an XF, changes this number.
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("Record is shorter than its contents\nRec# 22\nContinue?"));
        }
    }
}

// Damaged and hostile files: each gives a clear error and never a crash, a
// hang or an unbounded allocation.
TEST_F(XLSReadTest, HostileWorkbooksGiveClearErrors)
{
    const QByteArray good = Biff8Stream(Xfs({}), {{QStringLiteral("S"), {{0x0203, NumberRec(0, 0, 15, 1)}}}});
    QByteArray bigDims;
    // Declares a full sheet of 65,536 rows by 256 columns, so the sheet's own bounds do not rule
    // out the shared formula below.
    Biff::Put32(bigDims, 0);
    Biff::Put32(bigDims, 65536);
    bigDims.append(Le16({0, 256, 0}));
    // Rows 0 to 65535 by columns 0 to 255 with a single token: a few bytes that would expand to
    // 16,777,216 formula cells.
    QByteArray wholeSheet = Le16({0, 65535});
    wholeSheet.append(Bytes({0, 255, 0, 0}));
    wholeSheet.append(Le16({1}));
    wholeSheet.append(Bytes({0x16}));
    QByteArray backwards = Biff8Stream(Xfs({}), {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}});

    // `cells` is the number of values expected besides formula texts; -1 leaves the number
    // unchecked.
    struct Case {
        const char *name;
        QByteArray stream;      // a Workbook stream; empty: `plain` is the file
        QByteArray plain;
        const char *expected;   // the open error or the first message
        int cells;
    };
    // Declares 500 characters, supplies five and has no CONTINUE record behind it.
    QByteArray sstLong = SstHeader(1, 1);
    sstLong.append(Le16({500}));
    sstLong.append(char(0));
    sstLong.append("short");
    QByteArray sstBadFlag = SstHeader(1, 1);
    sstBadFlag.append(Le16({1}));
    sstBadFlag.append(char(0x02));
    sstBadFlag.append("x");
    // Claims 4,294,967,295 strings but holds one. The case expects that one to be read and an
    // error for index 5 alone, so the declared count must not set the amount of memory.
    QByteArray sstHuge = SstHeader(0xFFFFFFFF, 0xFFFFFFFF);
    sstHuge.append(Le16({2}));
    sstHuge.append(char(0));
    sstHuge.append("hi");
    // Two of the four characters are missing, so the reader turns to the next record, whose flag
    // byte 7 is neither 0 nor 1.
    QByteArray sstCut = SstHeader(1, 1);
    sstCut.append(Le16({4}));
    sstCut.append(char(0));
    sstCut.append("ab");

    const Case cases[] = {
        {"not a workbook", {}, "plain text, not a BIFF file", "File is not a Excel file", 0},
        {"empty file", {}, QByteArray(), "File is not a Excel file", 0},
        {"unknown BOF version", {}, Bytes({0x09, 0x06, 4, 0, 0, 0, 0x10, 0}), "File is not a Excel file", 0},
        {"truncated", good.left(good.size() - 10), {}, "The file ends inside a record", 0},
        {"shared string index", Biff8Stream({{0x00FC, sstHuge}}, {{QStringLiteral("S"), {{0x00FD, LabelSstRec(0, 0, 0)},
                                                                                          {0x00FD, LabelSstRec(1, 0, 5)}}}}),
         {}, "Shared string index 5 out of range", 1},
        {"string longer than the table", Biff8Stream({{0x00FC, sstLong}}, {}), {}, "CONTINUE record missing", 0},
        {"bad string flag", Biff8Stream({{0x00FC, sstBadFlag}}, {}), {}, "Unhandled string in SST [02]", 0},
        {"bad continuation flag", Biff8Stream({{0x00FC, sstCut}, {0x003C, Bytes({7, 'c', 'd'})}}, {}), {},
         "Unknown string [07] in SST", 0},
        {"short record", Biff8Stream(Xfs({}), {{QStringLiteral("S"), {{0x00FD, Bytes({1, 2, 3})}}}}), {},
         "Record is shorter than its contents", 0},
        {"formula cut short", Biff8Stream(Xfs({}), {{QStringLiteral("S"), {{0x0006, FormulaRec(0, 0, 15, QByteArray(8, 0), Bytes({0x24, 1}))}}}}),
         {}, "Record is shorter than its contents", 0},
        {"shared formula over a whole sheet", Biff8Stream(Xfs({}), {{QStringLiteral("S"), {{0x0200, bigDims}, {0x04BC, wholeSheet}}}}),
         {}, "Shared formula covers more cells than the file holds", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.stream.isEmpty() ? SavePlain(QStringLiteral("hostile.bin"), c.plain)
                                                : Save(QStringLiteral("hostile.xls"), c.stream);
        const ReadResult r = ReadAll(path, xelException);
        // A file that fails to open is judged by its open error, any other by its first message.
        const QString first = r.openError.isEmpty() ? r.messages.value(0) : r.openError;
        EXPECT_EQ(first, QString::fromLatin1(c.expected));
        int values = 0;
        for (const ReadCell &cell : r.cells)
            values += cell.kind != QLatin1String("formula");
        if (c.cells >= 0) {
            EXPECT_EQ(values, c.cells);
        }
    }

    // A worksheet list pointing backwards is never followed.
    Biff::Set32(backwards, backwards.indexOf(char(0x85)) + 4, 0);
    const QString loop = Save(QStringLiteral("loop.xls"), backwards);
    XLSReader r;
    r.FileName = loop;
    int sheets = 0;
    r.OnSheet = [&](XLSReader &, const QString &, int, bool &readIt) {
        ++sheets;
        readIt = false;
    };
    r.Read();
    // The main point is that Read returns at all; following the position back to the start could
    // go round without end.
    EXPECT_LE(sheets, 2);

    // Structured-storage files without a workbook stream.
    const QString other = m_dir.path() + QStringLiteral("/other.doc");
    WriteStorage(other, {{QStringLiteral("WordDocument"), QByteArray(600, 'x')}});
    EXPECT_EQ(ReadAll(other).openError, QStringLiteral("File is not a Excel Workbook"));

    // A root entry with a sibling (which the library would read as a second
    // root and lose) reads as the file without it.
    const QString sibling = Save(QStringLiteral("sibling.xls"), good);
    {
        QFile f(sibling);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray header = f.read(512);
        // Reads a little-endian number of the given width from the header, highest byte first.
        const auto le = [&header](int at, int bytes) {
            qint64 v = 0;
            for (int i = bytes - 1; i >= 0; --i)
                v = v << 8 | quint8(header[at + i]);
            return v;
        };
        // The header gives the first directory sector at 0x30 and the sector size as a power of
        // two at 0x1E. It fills one sector itself, hence the + 1: sector 0 with shift 9 starts at
        // byte 512.
        const qint64 root = (le(0x30, 4) + 1) << le(0x1E, 2);
        // 0x48 is the right sibling field of the root, the first directory entry. The two words
        // written form the 32-bit entry number 1.
        ASSERT_TRUE(f.seek(root + 0x48));
        f.write(Le16({1, 0}));
    }
    const auto withSibling = ReadAll(sibling);
    EXPECT_EQ(withSibling.openError, QString());
    ASSERT_EQ(withSibling.cells.size(), 1);
    EXPECT_EQ(withSibling.cells.at(0).value, ReadAll(Save(QStringLiteral("fine.xls"), good)).cells.at(0).value);
    EXPECT_EQ(ReadAll(Save(QStringLiteral("fine.xls"), good)).cells.size(), 1);
    // A name of nothing but blanks counts as missing.
    EXPECT_EQ(ReadAll(QStringLiteral("  ")).openError, QStringLiteral("Filename is missing"));
}

// Random damage to a workbook full of the records the reader handles: every
// variant reads to its end without a crash (the sanitizer build turns
// out-of-bounds reads into failures).
TEST_F(XLSReadTest, RandomlyDamagedWorkbooksNeverCrash)
{
    // The first string, "abc", changes from 16-bit to 8-bit characters at the record border, so
    // damage can strike the point where the width changes.
    QByteArray sst = SstHeader(2, 2);
    sst.append(Le16({3}));
    sst.append(char(1));
    sst.append(Le16({'a', 'b'}));
    QByteArray cont = Bytes({0, 'c'});
    cont.append(Le16({2}));
    // 0x0C marks both formatting runs and an extra block: one run and three bytes are announced
    // before "xy", and the run and "fe!" follow it.
    cont.append(char(0x0C));
    cont.append(Le16({1}));
    Biff::Put32(cont, 3);
    cont.append("xy");
    cont.append(Le16({0, 1}));
    cont.append("fe!");
    // Cells with XF 16 have the custom date format and those with XF 17 the built-in date, so date
    // events occur as well as numbers.
    Records globals = Xfs({164, 14});
    globals.prepend({0x041E, FormatRec(164, QStringLiteral("d/m/yy h:mm"))});
    globals.append({0x0031, [] {
                        QByteArray f = Le16({200, 0, 8, 400, 0});
                        f.append(Bytes({0, 0, 0, 0, 5, 0}));
                        f.append("Arial");
                        return f;
                    }()});
    globals.append({0x00FC, sst});
    globals.append({0x003C, cont});
    QByteArray shared = Le16({0, 3});
    shared.append(Bytes({0, 1, 0, 2}));
    shared.append(Le16({9}));
    shared.append(Bytes({0x2C, 0, 0, 1, 0xC0, 0x1E, 1, 0, 0x03}));
    QByteArray dims;
    Biff::Put32(dims, 0);
    Biff::Put32(dims, 8);
    dims.append(Le16({0, 4, 0}));
    // MULRK packs a run of cells: row, first column, XF and value pairs, last column. In a packed
    // value bit 1 means integer and bit 0 divides by 100, so 0x0F02 is 960, the 0x0F03 of the RK
    // record below is 9.6, and 0x3FF00000 is the top of the double 1.0.
    QByteArray mulrk = Le16({2, 0, 15});
    Biff::Put32(mulrk, 0x00000F02);
    mulrk.append(Le16({16}));
    Biff::Put32(mulrk, 0x3FF00000);
    mulrk.append(Le16({1}));
    // The last formula has a reference to another sheet, a name and an array constant. The
    // constant's values are appended outside FormulaRec, because they stand behind the counted
    // tokens.
    const Records cells{
        {0x0200, dims},
        {0x0208, Le16({0, 0, 4, 300, 0, 0, 0x80, 15})},
        {0x007D, Le16({0, 3, 2000, 15, 0, 0})},
        {0x0203, NumberRec(0, 0, 16, 45000.5)},
        {0x027E, [] {
             QByteArray b = Le16({0, 1, 17});
             Biff::Put32(b, 0x00000F03);
             return b;
         }()},
        {0x00BD, mulrk},
        {0x00BE, Le16({3, 0, 15, 15, 15, 2})},
        {0x00FD, LabelSstRec(4, 0, 0)},
        {0x00FD, LabelSstRec(4, 1, 1)},
        {0x0204, [] {
             QByteArray b = Le16({5, 0, 15, 3});
             b.append(char(0));
             b.append("lbl");
             return b;
         }()},
        {0x0205, Bytes({6, 0, 0, 0, 15, 0, 1, 0})},
        {0x0205, Bytes({6, 0, 1, 0, 15, 0, 0x2A, 1})},
        {0x0006, FormulaRec(7, 0, 15, Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}), Bytes({0x01, 7, 0, 0, 0}))},
        {0x04BC, shared},
        {0x0207, StringRec(QStringLiteral("str"))},
        {0x0006, FormulaRec(7, 3, 15, Bytes({1, 0, 1, 0, 0, 0, 0xFF, 0xFF}),
                            Bytes({0x3A, 0, 0, 1, 0, 2, 0xC0, 0x23, 1, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x42, 2, 4,
                                   0}))
                                 .append(Bytes({1, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x02, 2, 0, 0, 'o', 'k'}))},
    };
    QList<SheetSpec> sheets{{QStringLiteral("One"), cells}, {QStringLiteral("Two"), cells}};
    Records g = globals;
    // One EXTERNSHEET entry spanning sheets 0 to 1, for index 0 in the last formula's sheet
    // reference.
    g.append({0x0017, Le16({1, 0, 0, 1})});
    const QByteArray stream = Biff8Stream(g, sheets);

    // The undamaged file reads cleanly.
    const ReadResult clean = ReadAll(Save(QStringLiteral("clean.xls"), stream), xelException);
    EXPECT_TRUE(clean.messages.isEmpty()) << clean.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(clean.cells.size(), 20);

    // The fixed seed makes every run produce the same files, so the round number in a failure is
    // enough to repeat it.
    QRandomGenerator rng(20240601);
    for (int round = 0; round < 20000; ++round) {
        QByteArray damaged = stream;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // The position is drawn anew for each edit, as earlier edits may have changed the
            // length.
            const int at = int(rng.bounded(damaged.size()));
            switch (rng.bounded(5)) {
            case 0: damaged[at] = char(rng.bounded(256)); break;
            case 1: damaged[at] = char(0xFF); break;
            case 2: damaged.truncate(at); break;
            case 3: damaged.insert(at, char(rng.bounded(256))); break;
            default: damaged.remove(at, qMin<qsizetype>(1 + rng.bounded(6), damaged.size() - at)); break;
            }
            // The next edit needs at least one byte to pick. Four bytes are the id and length of
            // the first record.
            if (damaged.isEmpty())
                damaged = stream.left(4);
        }
        ScriptedPrompter prompter;
        // Answers Yes in advance, so that rounds with message boxes read on past errors like those
        // that ignore them.
        for (int i = 0; i < 50; ++i)
            prompter.answer(mrYes);
        XLSReader r;
        r.ErrorLevel = round % 2 ? xelIgnore : xelMessage;
        int events = 0;
        // Sheet 1 is skipped, so the jump over a sheet runs on damaged positions too.
        r.OnSheet = [](XLSReader &, const QString &, int index, bool &readIt) { readIt = index != 1; };
        r.OnNumberCell = [&](XLSReader &, int, int, int, double, bool) { ++events; };
        r.OnDateTimeCell = [&](XLSReader &, int, int, int, double, bool) { ++events; };
        r.OnStringCell = [&](XLSReader &, int, int, int, const QString &, bool) { ++events; };
        r.OnFormulaCell = [&](XLSReader &, int, int, const QString &) { ++events; };
        r.OnBlankCell = [&](XLSReader &, int, int, int) { ++events; };
        // The error level changes every round and the second argument every third, so six rounds
        // cover all four combinations.
        r.ReadWorkbookStream(damaged, round % 3 != 0);
        // Damage may add a few events, but a count beyond 200 would mean records are being read
        // over and over.
        EXPECT_LE(events, 200) << "round " << round;
    }
}

TEST_F(XLSReadTest, PlainBiff2WorksheetCells)
{
    BiffBuilder b;
    // A BIFF2 file is one bare sheet, with no storage, globals or sheet list, so it starts
    // directly with the sheet's BOF.
    b.Rec(0x0009, Le16({0x0002, 0x0010}));
    // The code page decides how the label's bytes are read: in 1252, 0xFC is ü and 0xDF is ß.
    b.Rec(0x0042, Le16({1252}));
    // BIFF2 cells carry three attribute bytes where later versions have an XF index; here they are
    // followed by a 16-bit integer.
    b.Rec(0x0002, Le16({0, 0}) + Bytes({0, 0, 0}) + Le16({7}));
    QByteArray number = Le16({1, 0}) + Bytes({0, 0, 0});
    Biff::PutDouble(number, 2.5);
    b.Rec(0x0003, number);
    b.Rec(0x0004, Le16({2, 1}) + Bytes({0, 0, 0, 4, 'G', 'r', char(0xFC), char(0xDF)}));
    QByteArray formula = Le16({3, 0}) + Bytes({0, 0, 0});
    Biff::PutDouble(formula, 6);
    // After the recalculation byte comes a one-byte token length, not the two bytes of BIFF8: 3 +
    // 3 + 1 = 7 for the integers 2 and 3 and the multiplication.
    formula += Bytes({0, 7, 0x1E, 2, 0, 0x1E, 3, 0, 0x05});
    b.Rec(0x0006, formula);
    b.Rec(0x000A, QByteArray());
    const QString path = SavePlain(QStringLiteral("biff2.xls"), b.Data());

    const ReadResult r = ReadAll(path, xelException);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Describe(r), (QStringList{"0:0,0 number 7", "0:1,0 number 2.5", "0:2,1 string Grüß",
                                        "0:3,0 formula 2*3 (f)", "0:3,0 number 6 (f)"}));
    // No cell here refers to an XF record, which is reported as format -1.
    for (const ReadCell &c : r.cells)
        EXPECT_EQ(c.format, -1);

    const QJsonArray cells =
        ReadWithXlrd(path).value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("cells")).toArray();
    // Four and not five: the formula cell gives two events above, its text and its value, but is
    // one cell to xlrd.
    EXPECT_EQ(cells.size(), 4);
}

TEST_F(XLSReadTest, RecordAndProgressEventsFollowTheStream)
{
    const QString path = m_dir.path() + QStringLiteral("/progress.xls");
    XLSWriter w;
    w.SetXLSVersion(xls97);
    w.FileName = path;
    w.OpenFile();
    // 2,000 cells make the stream long enough for many progress steps.
    for (int row = 0; row < 2000; ++row)
        w.WriteNumber(0, row, -1, row);
    w.CloseFile();

    XLSReader r;
    r.FileName = path;
    QList<int> progress;
    QList<int> records, unhandled;
    r.OnProgress = [&](XLSReader &, int value) { progress << value; };
    // Gets handled and unhandled records alike, as the checks on NUMBER and WINDOW2 below show
    // together with OnUnhandled.
    r.OnRecord = [&](XLSReader &, int id, int length, const QByteArray &data) {
        records << id;
        EXPECT_EQ(length, data.size());
    };
    r.OnUnhandled = [&](XLSReader &, int id, int, const QByteArray &) { unhandled << id; };
    r.Read();
    EXPECT_EQ(records.count(0x0203), 2000);
    // From the BOF that opens the globals to the EOF that closes the sheet, no record is left out
    // at either end.
    EXPECT_EQ(records.first(), 0x0809);
    EXPECT_EQ(records.last(), 0x000A);
    EXPECT_TRUE(unhandled.contains(0x023E)) << "WINDOW2";
    EXPECT_FALSE(unhandled.contains(0x0203));
    ASSERT_GE(progress.size(), 50);
    EXPECT_EQ(progress.last(), 100);
    // Values may repeat but not fall, and the last one has to be 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.first(), 0);
}

} // namespace
