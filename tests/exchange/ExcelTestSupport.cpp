/*
 * Gives the spreadsheet tests three things: reference readings from outside programs, readings by
 * our own reader, and hand-built BIFF8 files. The outside programs run as child processes with a
 * time limit, and a missing tool or failed run becomes a test failure with an empty or false
 * result, so callers need not report it again. A comparison usually runs ReadWithXlrd first and
 * hands its JSON to ExpectReadAsXlrdReadsIt, which calls ReadAll on the same path and matches
 * cells by sheet, row and column. For fixtures, the payload helpers feed Biff8Stream, whose bytes
 * WriteStorage can put into a compound file.
 */
#include "ExcelTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "exchange/CompoundFile.h"
#include "exchange/ExcelCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QUrl>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include "PythonModules.h"

namespace {

QString PythonWithXlrd() { return PythonWithModule(QStringLiteral("xlrd")); }

} // namespace

QJsonObject ReadWithXlrd(const QString &path, QString *error)
{
    const QString python = PythonWithXlrd();
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 with xlrd is missing (scripts/install-deps.sh installs python3-xlrd)";
        return {};
    }
    QProcess p;
    p.start(python, {QStringLiteral(VR_TEST_DATA_DIR "/../exchange/xlrd_dump.py"), path});
    // After a timeout the kill is followed by a second wait, so the child has ended before its
    // output is read. The killed run then counts as a failure in the exit check below.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString text = QString::fromUtf8(p.readAllStandardError());
        // A caller that passes error expects that the file may be unreadable, so it gets xlrd's
        // text and the test goes on. Without it the same text fails the test.
        if (error)
            *error = text;
        else
            ADD_FAILURE() << "xlrd cannot read " << path.toStdString() << ": " << text.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

QStringList SampleWorkbooks()
{
    // Beside the test executable, so that every test process of one build
    // shares the download.
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/sample-workbooks");
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(VR_TEST_DATA_DIR "/../exchange/fetch_sample_workbooks.sh"), cache});
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "fetching the sample workbooks did not end";
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "the sample workbooks cannot be fetched: " << p.readAllStandardError().toStdString();
        return {};
    }
    // The script prints one entry per line; skipping empty parts drops the one after the last line
    // break.
    QStringList files = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (files.isEmpty())
        ADD_FAILURE() << "no sample workbook was fetched";
    return files;
}

bool RunSoffice(const QString &ProfileDir, const QStringList &Arguments)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "soffice is missing (scripts/install-deps.sh installs libreoffice-calc-nogui)";
        return false;
    }
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(ProfileDir).toString(QUrl::FullyEncoded),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                     QStringLiteral("--nologo"), QStringLiteral("--nodefault")};
    args += Arguments;
    QProcess p;
    // Merged channels let the failure message below show what soffice wrote to either output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, args);
    // A loaded machine needs most of a minute for one start of LibreOffice.
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "soffice did not end: " << args.join(QLatin1Char(' ')).toStdString();
        return false;
    }
    const QByteArray out = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "soffice failed: " << out.toStdString();
        return false;
    }
    return true;
}

// Walks the text one character at a time, with quoted telling whether commas and line breaks are
// data or separators. An empty line gives a row with one empty field.
QList<QStringList> ReadCsvFile(const QString &path)
{
    QList<QStringList> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    const QString text = QString::fromUtf8(f.readAll());
    QStringList row;
    QString field;
    bool quoted = false;
    // True while characters have been read since the last row ended. It makes "a,b" without a
    // final line break still yield its row, and keeps "a,b\n" from yielding an extra empty one.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote, so "a""b" in quotes reads as
                // a"b. The extra step skips the second quote, which would otherwise end the quoted
                // part.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows << row;
            row.clear();
            // A carriage return outside quotes is dropped by the next branch, so CRLF and LF files
            // give the same rows; inside quotes it is kept.
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (any) {
        row << field;
        rows << row;
    }
    return rows;
}

ReadResult ReadAll(const QString &path, XLSErrorLevel level, bool allSheets)
{
    ReadResult result;
    ScriptedPrompter prompter;
    // Enough Yes answers for the message boxes a read may show; the texts are returned in messages
    // for the caller to check.
    for (int i = 0; i < 1000; ++i)
        prompter.answer(mrYes);
    XLSReader r;
    r.FileName = path;
    r.ErrorLevel = level;
    // The cell callbacks are not told their sheet, so OnSheet stores the index here and add, which
    // captures it by reference, stamps it on the cells that follow.
    int sheet = -1;
    auto add = [&](int col, int row, const char *kind, const QVariant &v, int fmt, bool f) {
        ReadCell c;
        c.sheet = sheet;
        c.row = row;
        c.col = col;
        c.kind = QString::fromLatin1(kind);
        c.value = v;
        c.format = fmt;
        c.isFormula = f;
        result.cells.append(c);
    };
    r.OnSheet = [&](XLSReader &, const QString &name, int index, bool &readIt) {
        sheet = index;
        result.sheetNames << name;
        // With allSheets false, readIt keeps the value the reader passed in.
        if (allSheets)
            readIt = true;
    };
    r.OnNumberCell = [&](XLSReader &, int col, int row, int fmt, double v, bool f) { add(col, row, "number", v, fmt, f); };
    r.OnDateTimeCell = [&](XLSReader &, int col, int row, int fmt, SerialDateTime v, bool f) {
        add(col, row, "date", v, fmt, f);
    };
    r.OnStringCell = [&](XLSReader &, int col, int row, int fmt, const QString &v, bool f) {
        add(col, row, "string", v, fmt, f);
    };
    r.OnBoolCell = [&](XLSReader &, int col, int row, int fmt, bool v, bool f) { add(col, row, "bool", v, fmt, f); };
    // The text of a formula is an entry of its own, apart from the cell's result, and has no
    // number format, hence -1.
    r.OnFormulaCell = [&](XLSReader &, int col, int row, const QString &v) { add(col, row, "formula", v, -1, true); };
    try {
        r.Read();
    } catch (const std::exception &e) {
        // Cells and sheet names gathered before the exception stay in the result, so check
        // openError before relying on them.
        result.openError = ErrorText(e);
    }
    result.date1904 = r.Date1904();
    result.messages = prompter.messages();
    return result;
}

int ExpectReadAsXlrdReadsIt(const QString &path, const QJsonObject &Book)
{
    const ReadResult ours = ReadAll(path);
    EXPECT_TRUE(ours.openError.isEmpty()) << ours.openError.toStdString();
    if (!ours.openError.isEmpty())
        return 0;
    EXPECT_TRUE(ours.messages.isEmpty()) << ours.messages.join(QLatin1Char('|')).toStdString();
    QHash<QString, ReadCell> byPlace;
    for (const ReadCell &c : ours.cells)
        if (c.kind != QLatin1String("formula"))
            byPlace.insert(QStringLiteral("%1/%2/%3").arg(c.sheet).arg(c.row).arg(c.col), c);
    const QJsonArray sheets = Book.value(QStringLiteral("sheets")).toArray();
    // In a 1904 workbook xlrd counts days from 1904, while our reader is expected to give serials
    // of the 1900 system, 1462 days higher: 100 from xlrd must match 1562 here.
    const double dateOffset = Book.value(QStringLiteral("datemode")).toInt() ? 1462 : 0;
    int compared = 0;
    for (int s = 0; s < sheets.size(); ++s) {
        for (const auto &v : sheets.at(s).toObject().value(QStringLiteral("cells")).toArray()) {
            const QJsonArray a = v.toArray();
            const QString place = QStringLiteral("%1/%2/%3").arg(s).arg(a.at(0).toInt()).arg(a.at(1).toInt());
            SCOPED_TRACE(place.toStdString());
            if (!byPlace.contains(place)) {
                ADD_FAILURE() << "our reader reports no cell here";
                // A missing cell fails the test but is not counted, so the return value covers
                // only places both readers report.
                continue;
            }
            const ReadCell &c = byPlace.value(place);
            switch (a.at(2).toInt()) {
            case 1:
                EXPECT_EQ(c.kind, QStringLiteral("string"));
                EXPECT_EQ(c.value.toString(), a.at(3).toString());
                break;
            case 2:
                EXPECT_EQ(c.kind, QStringLiteral("number"));
                EXPECT_DOUBLE_EQ(c.value.toDouble(), a.at(3).toDouble());
                break;
            case 3:
                EXPECT_EQ(c.kind, QStringLiteral("date"));
                EXPECT_DOUBLE_EQ(c.value.toDouble(), a.at(3).toDouble() + dateOffset);
                break;
            case 4:
                EXPECT_EQ(c.kind, QStringLiteral("bool"));
                EXPECT_EQ(c.value.toBool(), a.at(3).toInt() != 0);
                break;
            case 5:
                // An error cell arrives from xlrd as a numeric code, so it is turned into its text
                // first; the kind is not compared.
                EXPECT_EQ(c.value.toString(), ExcelErrorText(a.at(3).toInt()));
                break;
            }
            ++compared;
        }
    }
    return compared;
}

// Appends one record: id, payload length, payload. The length has 16 bits and nothing is split
// here, so the caller must keep the payload within what one record may hold.
void BiffBuilder::Rec(quint16 id, const QByteArray &data)
{
    Biff::Put16(m_data, id);
    Biff::Put16(m_data, unsigned(data.size()));
    m_data.append(data);
}

QByteArray Le16(std::initializer_list<unsigned> values)
{
    QByteArray b;
    for (unsigned v : values)
        Biff::Put16(b, v);
    return b;
}

QByteArray NumberRec(int row, int col, int xf, double value)
{
    QByteArray b = Le16({unsigned(row), unsigned(col), unsigned(xf)});
    Biff::PutDouble(b, value);
    return b;
}

// Four words and 12 zero bytes make the 20 bytes of a BIFF8 XF record; only the format index
// varies.
QByteArray XfRec(int format)
{
    QByteArray b = Le16({0, unsigned(format), 0x0001, 0x0020});
    b.append(QByteArray(12, '\0'));
    return b;
}

QByteArray FormatRec(int index, const QString &text)
{
    QByteArray b = Le16({unsigned(index), unsigned(text.size())});
    // The zero flag byte announces one byte per character, which is why the text follows as
    // Latin-1 and can hold only such characters.
    Biff::Put8(b, 0);
    b.append(text.toLatin1());
    return b;
}

// Sheet positions are unknown while the globals are written, so each BOUNDSHEET gets a zero offset
// that is filled in once its sheet begins. With no extra globals and one sheet "A", BOF takes 20
// bytes, BOUNDSHEET 13 and EOF 4, so the sheet's BOF lies at 37 and that number is written at
// position 24.
QByteArray Biff8Stream(const QList<QPair<quint16, QByteArray>> &globals, const QList<SheetSpec> &sheets)
{
    BiffBuilder b;
    QByteArray bof = Le16({0x0600, 0x0005, 0, 1998});
    bof.append(QByteArray(8, '\0'));
    b.Rec(0x0809, bof);
    for (const auto &g : globals)
        b.Rec(g.first, g.second);
    QList<qsizetype> offsets;
    for (const SheetSpec &s : sheets) {
        QByteArray d(4, '\0');
        Biff::Put8(d, 0);
        Biff::Put8(d, 0);
        Biff::Put8(d, unsigned(s.name.size()));
        Biff::Put8(d, 0);
        d.append(s.name.toLatin1());
        // Must be taken before Rec appends the record: the 4 skips the record's id and length, and
        // the offset field comes first in the payload.
        offsets.append(b.Pos() + 4);
        b.Rec(0x0085, d);
    }
    b.Rec(0x000A, QByteArray());
    for (int i = 0; i < sheets.size(); ++i) {
        // Has to run before the sheet's BOF is appended, since the offset must point at the start
        // of that record.
        Biff::Set32(b.Data(), offsets.at(i), quint32(b.Pos()));
        QByteArray sbof = Le16({0x0600, 0x0010, 0, 1998});
        sbof.append(QByteArray(8, '\0'));
        b.Rec(0x0809, sbof);
        for (const auto &r : sheets.at(i).records)
            b.Rec(r.first, r.second);
        b.Rec(0x000A, QByteArray());
    }
    return b.Data();
}

void WriteStorage(const QString &path, const QList<QPair<QString, QByteArray>> &streams)
{
    CompoundFileWriter w;
    w.Create(path);
    for (const auto &s : streams)
        w.AddStream(s.first, s.second);
    w.Close();
}
