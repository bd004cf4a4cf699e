#include "ExcelTestSupport.h"
#include "TestUtil.h"
#include "exchange/ExcelCommon.h"
#include "exchange/XLSWrite.h"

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

} // namespace

TEST_F(XLSWriteTest, Biff8ValuesReadBackByXlrdAndOurReader)
{
    const QString file = Path(QStringLiteral("values.xls"));
    TXLSWrite w;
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
