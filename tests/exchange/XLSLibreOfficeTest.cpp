// Workbooks travel between us and LibreOffice both ways: LibreOffice opens
// what our writer makes and shows every value with its number format, and
// our reader reads what LibreOffice writes as xlrd reads it.
#include "ExcelTestSupport.h"
#include "TestUtil.h"
#include "exchange/XLSWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

// What a sheet should show, by row and column, as LibreOffice's CSV export
// writes the cells (as shown, that is through their number formats).
using Grid = QMap<QPair<int, int>, QString>;

// Reduces the CSV to its non-empty fields, compares each expected cell, then compares the counts.
// A failed ASSERT returns from this helper alone, so the caller still checks its other files.
void ExpectCsvShows(const QString &csvPath, const Grid &expected)
{
    SCOPED_TRACE(csvPath.toStdString());
    ASSERT_TRUE(QFile::exists(csvPath));
    const QList<QStringList> rows = ReadCsvFile(csvPath);
    Grid shown;
    // Empty fields are left out because CSV pads rows with them; counted, they would upset the
    // size check at the end.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            if (!rows.at(r).at(c).isEmpty())
                shown.insert({r, c}, rows.at(r).at(c));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(QStringLiteral("row %1 col %2").arg(it.key().first).arg(it.key().second).toStdString());
        // Comparing 200 characters keeps failure output short for the long text; the separate
        // length check catches a text that was cut.
        EXPECT_EQ(shown.value(it.key()).left(200), it.value().left(200));
        EXPECT_EQ(shown.value(it.key()).size(), it.value().size());
    }
    // With each expected cell already compared, equal counts mean that no extra cell is shown.
    EXPECT_EQ(shown.size(), expected.size());
}

} // namespace

TEST(XLSLibreOffice, OpensOurWorkbooksWithEveryValueAndFormat)
{
    QTemporaryDir dir;
    // The dash lies outside Latin-1, so at two bytes a character the text takes 18,000 bytes, more
    // than two full BIFF8 records of 8,224 bytes.
    const QString longText = QStringLiteral("Lang ü – ").repeated(1000);   // 9,000 characters: SST + CONTINUE

    // BIFF8: two sheets, Unicode text, a text over several records, repeated
    // texts, numbers in General and with number formats, a date.
    const QString book8 = dir.path() + QStringLiteral("/ours8.xls");
    Grid sheet1, sheet2;
    {
        // The inner scope ends the writer's life before LibreOffice opens the file.
        XLSWriter w;
        w.SetXLSVersion(xls97);
        w.FileName = book8;
        w.Sheets = QStringList{QStringLiteral("Export"), QStringLiteral("Zweite")};
        CellFormat twoDecimals;
        twoDecimals.TextFormat = tf2Dec;
        CellFormat isoDate;
        isoDate.TextFormat = tfUser;
        isoDate.TextFormatUser = QStringLiteral("yyyy-mm-dd");
        // The third argument of the Write calls indexes this list: 0 shows two decimals, 1 the ISO
        // date, and -1 leaves the cell in General.
        w.Formats = {twoDecimals, isoDate};
        w.OpenFile();
        // The writer takes column before row, while Grid is keyed by row first: WriteString(1, 0,
        // ...) is checked as {0, 1}.
        w.WriteString(0, 0, -1, QStringLiteral("Name"));
        w.WriteString(1, 0, -1, QStringLiteral("Amount"));
        w.WriteString(2, 0, -1, QStringLiteral("When"));
        sheet1[{0, 0}] = QStringLiteral("Name");
        sheet1[{0, 1}] = QStringLiteral("Amount");
        sheet1[{0, 2}] = QStringLiteral("When");
        w.WriteString(0, 1, -1, QStringLiteral("Zoë – ünïcødé ☃, \"quoted\""));
        sheet1[{1, 0}] = QStringLiteral("Zoë – ünïcødé ☃, \"quoted\"");
        w.WriteNumber(1, 1, -1, 1234.5);
        sheet1[{1, 1}] = QStringLiteral("1234.5");
        w.WriteNumber(2, 1, 1, 45356);   // 5 March 2024
        sheet1[{1, 2}] = QStringLiteral("2024-03-05");
        w.WriteNumber(1, 2, 0, 3.14159);
        sheet1[{2, 1}] = QStringLiteral("3.14");
        w.WriteNumber(1, 3, -1, -0.125);
        sheet1[{3, 1}] = QStringLiteral("-0.125");
        w.WriteString(0, 4, -1, longText);
        sheet1[{4, 0}] = longText;
        // These 200 rows share three texts (row 5 gives "repeat 2"), so many cells must refer to
        // the same string; the row number beside each one shows a shifted row.
        for (int row = 5; row < 205; ++row) {
            w.WriteString(0, row, -1, QStringLiteral("repeat %1").arg(row % 3));
            sheet1[{row, 0}] = QStringLiteral("repeat %1").arg(row % 3);
            w.WriteNumber(1, row, -1, row);
            sheet1[{row, 1}] = QString::number(row);
        }
        w.NextSheet();
        w.WriteString(3, 2, -1, QStringLiteral("zweites Blatt"));
        sheet2[{2, 3}] = QStringLiteral("zweites Blatt");
        w.CloseFile();
    }

    // BIFF5: 8-bit texts and numbers.
    const QString book5 = dir.path() + QStringLiteral("/ours5.xls");
    Grid biff5;
    {
        XLSWriter w;
        w.SetXLSVersion(xls50);
        w.FileName = book5;
        w.Sheets = QStringList{QStringLiteral("Alt")};
        w.OpenFile();
        w.WriteString(0, 0, -1, QStringLiteral("Grüße aus Köln"));
        biff5[{0, 0}] = QStringLiteral("Grüße aus Köln");
        w.WriteNumber(1, 0, -1, 42);
        biff5[{0, 1}] = QStringLiteral("42");
        w.WriteNumber(0, 7, -1, -1.5);
        biff5[{7, 0}] = QStringLiteral("-1.5");
        w.CloseFile();
    }

    // Every sheet as its own CSV file (UTF-8, cells as shown).
    const QString out = dir.path() + QStringLiteral("/csv");
    // 44 and 34 are the character codes of the comma and the double quote. The closing -1 asks for
    // all sheets, each in a file named after book and sheet, which the names below rely on.
    ASSERT_TRUE(RunSoffice(dir.path() + QStringLiteral("/profile"),
                           {QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
                            QStringLiteral("--outdir"), out, book8, book5}));
    ExpectCsvShows(out + QStringLiteral("/ours8-Export.csv"), sheet1);
    ExpectCsvShows(out + QStringLiteral("/ours8-Zweite.csv"), sheet2);
    ExpectCsvShows(out + QStringLiteral("/ours5-Alt.csv"), biff5);
}

// Goes the other way: LibreOffice turns a CSV into a workbook, which is compared first with xlrd's
// reading and then with fixed values, so that a mistake common to both readers still shows.
TEST(XLSLibreOffice, WorkbooksItWritesReadAsXlrdReadsThem)
{
    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/typed.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Covers a comma and a line break inside quotes, empty fields and a wholly empty row. The
        // texts are UTF-8 bytes; a hex escape runs on over hex digits, so take care with what
        // follows one.
        f.write("Name,Amount,When,Flag\n"
                "\"Zo\xc3\xab, \xc3\xbc\",12.5,2024-03-05,TRUE\n"
                "plain,-3,,FALSE\n"
                "\"two\nlines\",1e-7,1999-12-31,\n"
                ",,,\n"
                "last,65535,2000-02-29,x\n");
    }
    const QString out = dir.path() + QStringLiteral("/xls");
    ASSERT_TRUE(RunSoffice(dir.path() + QStringLiteral("/profile"),
                           {QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                            QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), out, csv}));
    const QString book = out + QStringLiteral("/typed.xls");
    ASSERT_TRUE(QFile::exists(book));

    const QJsonObject xlrd = ReadWithXlrd(book);
    ASSERT_FALSE(xlrd.isEmpty());
    // xlrd reports BIFF8 as 80.
    EXPECT_EQ(xlrd.value(QStringLiteral("biff")).toInt(), 80);
    // The CSV has 18 non-empty fields (4, 4, 3, 3, 0 and 4 by row); the floor keeps a nearly empty
    // reading from passing.
    EXPECT_GE(ExpectReadAsXlrdReadsIt(book, xlrd), 17);

    // And as the CSV said, whatever xlrd thinks.
    const ReadResult ours = ReadAll(book);
    // The key leaves out the sheet, as a CSV makes one sheet. A later event for the same cell
    // replaces the earlier one.
    QMap<QPair<int, int>, ReadCell> at;
    for (const ReadCell &c : ours.cells)
        at.insert({c.row, c.col}, c);
    struct Expected {
        int row, col;
        const char *kind;
        QVariant value;
    };
    // Rows count from 0 with the header as row 0. Dates are serial day numbers: 36525 is
    // 1999-12-31, and 60 days later 36585 is the leap day 2000-02-29.
    const Expected table[] = {
        {0, 0, "string", QStringLiteral("Name")},
        {1, 0, "string", QStringLiteral("Zoë, ü")},
        {1, 1, "number", 12.5},
        {1, 2, "date", 45356.0},
        {2, 1, "number", -3.0},
        {3, 0, "string", QStringLiteral("two\nlines")},
        {3, 1, "number", 1e-7},
        {3, 2, "date", 36525.0},
        {5, 1, "number", 65535.0},
        {5, 2, "date", 36585.0},
        {5, 3, "string", QStringLiteral("x")},
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(QStringLiteral("row %1 col %2").arg(e.row).arg(e.col).toStdString());
        ASSERT_TRUE(at.contains({e.row, e.col}));
        const ReadCell &c = at.value({e.row, e.col});
        EXPECT_EQ(c.kind, QString::fromLatin1(e.kind));
        // The type of the expected value picks the comparison: doubles may differ by a few units
        // in the last place, texts must match exactly.
        if (e.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(c.value.toDouble(), e.value.toDouble());
        else
            EXPECT_EQ(c.value.toString(), e.value.toString());
    }
    // The row of bare commas yields no cell, yet still counts, as the row after it is found at 5.
    EXPECT_FALSE(at.contains({4, 0}));
}
