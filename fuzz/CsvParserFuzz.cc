// libFuzzer target for the CSV parser (fuzz/run.sh csv-read).
// The first input byte chooses what the rest is:
//   0: a file read record by record (the delimiter from the byte's upper bits);
//   1: a file read by ReadCsvHeader, which must agree with reading its first
//      two records one by one;
//   2: cells (separated by 0x00, rows by 0x01) written in the export's
//      delimited form, which must read back as the same cells.
#include "exchange/CsvParser.h"
#include "shared/StringLists.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "CSV parser: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

const QChar Delimiters[] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(' '),
                            QLatin1Char('"'), QLatin1Char('|'), QChar(0x00E9), QLatin1Char('\r')};

// Every record of Content, or false when it is damaged.
bool ReadAll(const QByteArray &content, QChar delimiter, QList<QStringList> &records)
{
    CsvParser parser;
    parser.SetDelimiter(delimiter);
    parser.OpenBytes(content);
    records.clear();
    try {
        while (parser.Next()) {
            if (parser.Fields().isEmpty())
                Fail("a record without fields", QString());
            records << parser.Fields();
        }
    } catch (const ECsvError &) {
        if (!parser.Fields().isEmpty())
            Fail("a damaged record handed over", parser.Fields().join(QLatin1Char('|')));
        if (parser.Next())
            Fail("a record after the damage", QString());
        return false;
    }
    return true;
}

void Header(const QByteArray &body, QChar delimiter)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(body);
    f.close();

    // The header and first row are the first two records.
    CsvParser parser;
    parser.SetDelimiter(delimiter);
    parser.OpenBytes(body);
    QStringList one, two;
    try {
        if (parser.Next()) {
            one = parser.Fields();
            if (parser.Next())
                two = parser.Fields();
        }
    } catch (const ECsvError &) {
    }
    QStringList header, first;
    const bool found = ReadCsvHeader(path, header, &first, delimiter);
    if (found != !one.isEmpty() || header != one || first != two)
        Fail("the header differs from the first records", header.join(QLatin1Char('|')));
}

void RoundTrip(const QByteArray &body, QChar delimiter)
{
    QList<QStringList> rows;
    for (const QByteArray &row : body.split('\x01')) {
        QStringList cells;
        for (const QByteArray &cell : row.split('\x00'))
            cells << QString::fromUtf8(cell);
        rows << cells;
    }
    // The file starts with a BOM's character only when the first cell does;
    // a reader cannot tell the two apart.
    if (rows.first().first().startsWith(QChar(0xFEFF)))
        return;
    QString text;
    QList<QStringList> expected;
    for (QStringList row : rows) {
        text += GetDelimitedTextWith(row, delimiter) + QStringLiteral("\r\n");
        // A line break in a cell comes back as CR LF.
        for (QString &cell : row)
            cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        expected << row;
    }
    QList<QStringList> records;
    if (!ReadAll(text.toUtf8(), delimiter, records))
        Fail("the export's text is damaged", text);
    if (records != expected)
        Fail("the export's text reads back otherwise", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "csv-read-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QChar delimiter = Delimiters[(data[0] >> 4) % (sizeof Delimiters / sizeof Delimiters[0])];
    QList<QStringList> records;
    switch (data[0] % 3) {
    case 0: ReadAll(body, delimiter, records); break;
    case 1: Header(body, delimiter); break;
    default:
        // The export quotes by the comma or the tab; other delimiters that are
        // blanks or quotes would be ambiguous in its form.
        RoundTrip(body, data[0] & 0x80 ? QLatin1Char('\t') : QLatin1Char(','));
        break;
    }
    return 0;
}
