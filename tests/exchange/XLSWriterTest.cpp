#include "ExcelTestSupport.h"
#include "TestUtil.h"
#include "exchange/CompoundFile.h"
#include "exchange/ExcelCommon.h"
#include "exchange/XLSWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

class XLSWriteTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir m_dir;
};

QJsonArray Cells(const QJsonObject &book, int sheet)
{
    return book.value(QStringLiteral("sheets")).toArray().at(sheet).toObject().value(QStringLiteral("cells")).toArray();
}

QJsonArray CellAt(const QJsonArray &cells, int row, int col)
{
    for (const auto &c : cells) {
        const QJsonArray a = c.toArray();
        if (a.at(0).toInt() == row && a.at(1).toInt() == col)
            return a;
    }
    return {};
}

TEST_F(XLSWriteTest, Biff8ValuesReadBackByXlrdAndOurReader)
{
    const QString file = Path(QStringLiteral("values.xls"));
    XLSWriter w;
    w.SetXLSVersion(xls97);
    w.FileName = file;
    w.Sheets = QStringList{QStringLiteral("Export")};
    w.OpenFile();
    w.WriteString(0, 0, -1, QStringLiteral("Name"));
    w.WriteString(1, 0, -1, QStringLiteral("Amount"));
    w.WriteString(0, 1, -1, QStringLiteral("Zoë – ünïcødé ☃"));
    w.WriteNumber(1, 1, -1, 1234.5);
    w.WriteNumber(1, 2, -1, -0.125);
    w.WriteString(0, 2, -1, QString());   // writes nothing
    w.CloseFile();

    const QJsonObject book = ReadWithXlrd(file);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(book.value(QStringLiteral("biff")).toInt(), 80);
    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Export"));
    const QJsonArray cells = Cells(book, 0);
    EXPECT_EQ(cells.size(), 5);
    EXPECT_EQ(CellAt(cells, 1, 0).at(3).toString(), QStringLiteral("Zoë – ünïcødé ☃"));
    EXPECT_EQ(CellAt(cells, 1, 1).at(2).toInt(), 2);
    EXPECT_DOUBLE_EQ(CellAt(cells, 1, 1).at(3).toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(CellAt(cells, 2, 1).at(3).toDouble(), -0.125);
    EXPECT_TRUE(CellAt(cells, 2, 0).isEmpty());

    const ReadResult ours = ReadAll(file);
    EXPECT_TRUE(ours.openError.isEmpty()) << ours.openError.toStdString();
    EXPECT_TRUE(ours.messages.isEmpty());
    ASSERT_EQ(ours.cells.size(), 5);
    EXPECT_EQ(ours.cells.at(2).value.toString(), QStringLiteral("Zoë – ünïcødé ☃"));
    EXPECT_EQ(ours.cells.at(3).kind, QStringLiteral("number"));
    EXPECT_DOUBLE_EQ(ours.cells.at(3).value.toDouble(), 1234.5);
}

// The records of a BIFF stream as (identifier, data).
QList<QPair<int, QByteArray>> Records(const QByteArray &stream)
{
    QList<QPair<int, QByteArray>> out;
    qsizetype pos = 0;
    while (pos + 4 <= stream.size()) {
        const int id = uchar(stream[pos]) | (uchar(stream[pos + 1]) << 8);
        const int len = uchar(stream[pos + 2]) | (uchar(stream[pos + 3]) << 8);
        out.append({id, stream.mid(pos + 4, len)});
        pos += 4 + len;
    }
    return out;
}

QByteArray WorkbookStream(const QString &path)
{
    CompoundFileReader r;
    r.Open(path);
    return r.ReadStream(QStringLiteral("Workbook"));
}

TEST_F(XLSWriteTest, SharedStringsAreStoredOnceAndSplitBetweenCharacters)
{
    const QString file = Path(QStringLiteral("sst.xls"));
    const QString longLatin = QString(9000, QLatin1Char('x')) + QStringLiteral("END");
    QString longWide;
    for (int i = 0; i < 9000; ++i)
        longWide += QChar(char16_t(0x0410 + i % 32));   // Cyrillic, two bytes each
    XLSWriter w;
    w.SetXLSVersion(xls97);
    w.FileName = file;
    w.OpenFile();
    for (int row = 0; row < 1000; ++row)
        w.WriteString(0, row, -1, QStringLiteral("same text"));
    w.WriteString(1, 0, -1, QStringLiteral("odd"));   // leaves the table at an odd length
    w.WriteString(1, 1, -1, longLatin);
    w.WriteString(1, 2, -1, longWide);
    w.CloseFile();

    const auto records = Records(WorkbookStream(file));
    int sst = -1;
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).first == 0x00FC)
            sst = i;
    ASSERT_GE(sst, 0);
    const QByteArray &head = records.at(sst).second;
    EXPECT_EQ(uchar(head[4]) | (uchar(head[5]) << 8), 4) << "unique strings";
    // Each long text starts a CONTINUE record of its own and goes on in the
    // next, which begins with the width flag of the characters it carries:
    // Latin text (9006 bytes) in two records, UTF-16 text (18003 bytes) in three.
    QList<QByteArray> parts;
    for (int i = sst + 1; i < records.size() && records.at(i).first == 0x003C; ++i)
        parts << records.at(i).second;
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts.at(0).size(), 8224);
    EXPECT_EQ(uchar(parts.at(1)[0]), 0);
    EXPECT_EQ(parts.at(1).size(), 1 + 9003 - 8221);
    EXPECT_EQ(uchar(parts.at(2)[2]), 1) << "the UTF-16 text's own flag";
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(uchar(parts.at(i)[0]), 1);
        EXPECT_EQ((parts.at(i).size() - 1) % 2, 0) << "a UTF-16 character cut in two";
    }
    EXPECT_EQ(parts.at(2).size() + parts.at(3).size() + parts.at(4).size() - 2, 18003);

    const QJsonObject book = ReadWithXlrd(file);
    const QJsonArray cells = Cells(book, 0);
    EXPECT_EQ(CellAt(cells, 999, 0).at(3).toString(), QStringLiteral("same text"));
    EXPECT_EQ(CellAt(cells, 1, 1).at(3).toString(), longLatin);
    EXPECT_EQ(CellAt(cells, 2, 1).at(3).toString(), longWide);

    const ReadResult ours = ReadAll(file);
    ASSERT_EQ(ours.cells.size(), 1003);
    EXPECT_EQ(ours.cells.at(1001).value.toString(), longLatin);
    EXPECT_EQ(ours.cells.at(1002).value.toString(), longWide);
}

TEST_F(XLSWriteTest, EverySheetIsWrittenAndEmptySheetsKeepTheirNames)
{
    for (XLSWriteVersion version : {xls97, xls50}) {
        SCOPED_TRACE(int(version));
        const QString file = Path(QStringLiteral("sheets%1.xls").arg(int(version)));
        XLSWriter w;
        w.SetXLSVersion(version);
        w.FileName = file;
        w.Sheets = QStringList{QStringLiteral("First"), QStringLiteral("Zweite Seite"), QStringLiteral("Third")};
        w.OpenFile();
        EXPECT_EQ(w.CurrSheetIndex(), 0);
        w.WriteNumber(0, 0, -1, 1);
        w.NextSheet();
        w.WriteString(2, 3, -1, QStringLiteral("on two"));
        w.CloseFile();
        EXPECT_FALSE(w.FileIsOpen());

        const QJsonObject book = ReadWithXlrd(file);
        // BIFF5 written in 1998 is what xlrd calls version 7.
        EXPECT_EQ(book.value(QStringLiteral("biff")).toInt(), version == xls97 ? 80 : 70);
        const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
        ASSERT_EQ(sheets.size(), 3);
        EXPECT_EQ(sheets.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Zweite Seite"));
        EXPECT_EQ(CellAt(Cells(book, 1), 3, 2).at(3).toString(), QStringLiteral("on two"));
        EXPECT_TRUE(Cells(book, 2).isEmpty());

        const ReadResult ours = ReadAll(file);
        EXPECT_EQ(ours.sheetNames, (QStringList{QStringLiteral("First"), QStringLiteral("Zweite Seite"),
                                                QStringLiteral("Third")}));
        ASSERT_EQ(ours.cells.size(), 2);
        EXPECT_EQ(ours.cells.at(1).sheet, 1);
    }
}

TEST_F(XLSWriteTest, CellFormatsKeepTheirNumberFormats)
{
    const QString file = Path(QStringLiteral("formats.xls"));
    XLSWriter w;
    w.SetXLSVersion(xls97);
    w.FileName = file;
    const QList<CellTextFormat> kinds = {tf2Dec, tf0Dec1000, tfPercent, tfCurrency2Dec, tfDate, tfTime, tfText, tfUser};
    for (CellTextFormat kind : kinds) {
        CellFormat f;
        f.TextFormat = kind;
        if (kind == tfUser)
            f.TextFormatUser = QStringLiteral("yyyy-mm-dd hh:mm");
        if (kind == tfPercent) {
            f.Font.Style = xfsBold;
            f.CellColor = 13;
            f.Border = cbLeft | cbBottom;
            f.HorizAlignment = chaRight;
        }
        w.Formats.append(f);
    }
    w.OpenFile();
    const double when = 45000.75;   // 2023-03-15 18:00
    for (int i = 0; i < kinds.size(); ++i)
        w.WriteNumber(0, i, i, when);
    w.CloseFile();

    const QJsonArray cells = Cells(ReadWithXlrd(file), 0);
    struct Expect {
        const char *format;
        int ctype;
    } expected[] = {{"0.00", 2},       {"#,##0", 2}, {"0.00%", 2}, {"\"$\" #,##0.00;(\"$\"#,##0.00)", 2},
                    {"m/d/yyyy", 3},   {"h:mm AM/PM", 3},          {"@", 2}, {"yyyy-mm-dd hh:mm", 3}};
    ASSERT_EQ(cells.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CellAt(cells, i, 0).at(4).toString(), QString::fromUtf8(expected[i].format));
        EXPECT_EQ(CellAt(cells, i, 0).at(2).toInt(), expected[i].ctype);
        EXPECT_DOUBLE_EQ(CellAt(cells, i, 0).at(3).toDouble(), when);
    }

    const ReadResult ours = ReadAll(file);
    ASSERT_EQ(ours.cells.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours.cells.at(i).kind, QLatin1String(expected[i].ctype == 3 ? "date" : "number"));
        EXPECT_EQ(ours.cells.at(i).format, 16 + i);
    }
}

TEST_F(XLSWriteTest, OlderFormatsWriteEightBitLabels)
{
    for (XLSWriteVersion version : {xls50, xls40}) {
        SCOPED_TRACE(int(version));
        const QString file = Path(QStringLiteral("old%1.xls").arg(int(version)));
        XLSWriter w;
        w.SetXLSVersion(version);
        w.FileName = file;
        w.OpenFile();
        w.WriteString(0, 0, -1, QStringLiteral("Grüße € 1"));
        w.WriteNumber(1, 0, -1, 2.5);
        w.WriteString(0, 1, -1, QString(255, QLatin1Char('z')));
        w.CloseFile();

        const QJsonObject book = ReadWithXlrd(file);
        EXPECT_EQ(book.value(QStringLiteral("biff")).toInt(), version == xls50 ? 70 : 40);
        const QJsonArray cells = Cells(book, 0);
        EXPECT_EQ(CellAt(cells, 0, 0).at(3).toString(), QStringLiteral("Grüße € 1"));
        EXPECT_DOUBLE_EQ(CellAt(cells, 0, 1).at(3).toDouble(), 2.5);
        EXPECT_EQ(CellAt(cells, 1, 0).at(3).toString().size(), 255);

        const ReadResult ours = ReadAll(file);
        EXPECT_TRUE(ours.openError.isEmpty()) << ours.openError.toStdString();
        ASSERT_EQ(ours.cells.size(), 3);
        EXPECT_EQ(ours.cells.at(0).value.toString(), QStringLiteral("Grüße € 1"));
        EXPECT_DOUBLE_EQ(ours.cells.at(1).value.toDouble(), 2.5);
    }
}

TEST_F(XLSWriteTest, TheLastRowAndColumnFitAndTheNextOnesAreRefused)
{
    const QString file = Path(QStringLiteral("edges.xls"));
    XLSWriter w;
    w.SetXLSVersion(xls97);
    w.FileName = file;
    w.OpenFile();
    w.WriteNumber(255, 65535, -1, 7);
    // Beyond the format's fields a row or column would wrap onto another cell.
    const struct {
        int col, row;
        const char *message;
    } refused[] = {{0, 65536, "Cell R65536,C0: Row or column out of range"},
                   {0, 70000, "Cell R70000,C0: Row or column out of range"},
                   {256, 0, "Cell R0,C256: Row or column out of range"},
                   {-1, 0, "Cell R0,C-1: Row or column out of range"}};
    for (const auto &c : refused) {
        try {
            w.WriteNumber(c.col, c.row, -1, 1);
            ADD_FAILURE() << c.message;
        } catch (const EExcelError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    w.CloseFile();
    const QJsonArray cells = Cells(ReadWithXlrd(file), 0);
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(CellAt(cells, 65535, 255).at(3).toDouble(), 7.0);

    // The worksheet's DIMENSIONS record tells the extent of what was written.
    XLSReader r;
    r.FileName = file;
    QList<int> dims;
    r.OnDimension = [&dims](XLSReader &s) { dims = {s.FirstRow(), s.LastRow(), s.FirstCol(), s.LastCol()}; };
    r.Read();
    EXPECT_EQ(dims, (QList<int>{65535, 65535, 255, 255}));
}

TEST_F(XLSWriteTest, MisuseRaisesTheDocumentedErrors)
{
    const QString file = Path(QStringLiteral("misuse.xls"));
    auto expectError = [](const char *what, const std::function<void()> &step) {
        try {
            step();
            ADD_FAILURE() << "no error: " << what;
        } catch (const EVandorError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(what));
        }
    };
    XLSWriter w;
    expectError("Can not write cells when file is closed", [&] { w.WriteNumber(0, 0, -1, 1); });
    expectError("Call to NextSheet without OpenFile", [&] { w.NextSheet(); });
    expectError("Filename is missing", [&] { w.OpenFile(); });
    w.Sheets = QStringList{QStringLiteral("A"), QString()};
    w.FileName = file;
    expectError("Sheet Name is missing", [&] { w.OpenFile(); });
    w.Sheets = QStringList{QStringLiteral("A")};
    w.SetXLSVersion(xls97);
    w.OpenFile();
    expectError("File is already open", [&] { w.OpenFile(); });
    expectError("Version can not be changed while file is open", [&] { w.SetXLSVersion(xls50); });
    expectError("Sheet index out of range", [&] { w.NextSheet(); });
    expectError("Cell R3,C2: String length more than 32767 bytes",
                [&] { w.WriteString(2, 3, -1, QString(32768, QLatin1Char('a'))); });
    w.OnWriteData = [](XLSWriterBase &, quint16 &, QByteArray &data) { data.resize(9000); };
    expectError("Data size too large, max 8224 bytes", [&] { w.WriteNumber(0, 0, -1, 1); });
    w.OnWriteData = nullptr;
    w.CloseFile();
    w.CloseFile();   // nothing happens

    w.SetXLSVersion(xls50);
    w.OpenFile();
    expectError("Cell R0,C0: String length more than 255 bytes",
                [&] { w.WriteString(0, 0, -1, QString(256, QLatin1Char('a'))); });
    w.CloseFile();
    w.SetXLSVersion(xls40);
    w.OpenFile();
    expectError("File is already open", [&] { w.OpenFile(); });
    w.CloseFile();
    // A version 4 workbook's file is written whole on closing; one that
    // cannot be written is refused on opening.
    w.FileName = Path(QStringLiteral("no such folder/misuse.xls"));
    const QByteArray refused = "Cannot create \"" + w.FileName.toUtf8() + "\"";
    expectError(refused.constData(), [&] { w.OpenFile(); });
    EXPECT_FALSE(w.FileIsOpen());
}

TEST_F(XLSWriteTest, OneWriterWritesSeveralFilesAndSeesEveryRecord)
{
    XLSWriter w;
    w.SetXLSVersion(xls97);
    QList<quint16> ids;
    w.OnWriteData = [&ids](XLSWriterBase &, quint16 &header, QByteArray &) { ids << header; };
    for (int part = 1; part <= 2; ++part) {
        ids.clear();
        w.FileName = Path(QStringLiteral("part%1.xls").arg(part));
        w.OpenFile();
        w.WriteString(0, 1, -1, QStringLiteral("part %1").arg(part));
        w.CloseFile();
        EXPECT_EQ(ids.first(), 0x0809);
        EXPECT_EQ(ids.last(), 0x000A);
        EXPECT_EQ(ids.count(0x00FC), 1);
        EXPECT_EQ(ids.count(0x00FD), 1);
        const QJsonArray cells = Cells(ReadWithXlrd(w.FileName), 0);
        ASSERT_EQ(cells.size(), 1);
        EXPECT_EQ(CellAt(cells, 1, 0).at(3).toString(), QStringLiteral("part %1").arg(part));
    }
}

// A workbook or structured file left unfinished (its writer destroyed
// without closing, as when writing a cell fails) neither replaces the file
// named nor creates one.
TEST_F(XLSWriteTest, AnUnfinishedFileLeavesTheFileNamedAsItWas)
{
    const QByteArray old("the user's own data");
    auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto workbook = [](XLSWriteVersion version) {
        return [version](const QString &file) {
            XLSWriter w;
            w.SetXLSVersion(version);
            w.FileName = file;
            w.OpenFile();
            w.WriteString(0, 0, -1, QStringLiteral("partial"));
        };
    };
    const struct {
        const char *what;
        std::function<void(const QString &file)> start;
    } writers[] = {
        {"BIFF8", workbook(xls97)},
        {"BIFF5", workbook(xls50)},
        {"BIFF4", workbook(xls40)},
        {"structured file", [](const QString &file) {
             CompoundFileWriter w;
             w.Create(file);
             w.AddStream(QStringLiteral("Book"), QByteArray(600, 'x'));
         }},
    };
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.what);
        const QString existing = Path(QStringLiteral("existing.xls"));
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();
        writer.start(existing);
        EXPECT_EQ(readAll(existing), old);

        const QString fresh = Path(QStringLiteral("fresh.xls"));
        writer.start(fresh);
        EXPECT_FALSE(QFile::exists(fresh));
        // Nothing is left beside them either.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.xls")});
    }
}

} // namespace
