#include "exchange/CsvParser.h"
#include "platform/Text.h"

#include <QFile>
#include <QVector>

#include <array>
#include <iterator>

namespace {

// Where the scanner is within the record being read.
enum class CsvState {
    Between,     // at the start of a field, nothing of it read yet
    Plain,       // inside an unquoted field
    Quoted,      // inside a quoted field
    QuoteSeen,   // a quote inside a quoted field, followed by something other than the delimiter
};

const QChar Quote = QLatin1Char('"');

} // namespace

CsvParser::CsvParser() = default;

CsvParser::~CsvParser() { Close(); }

void CsvParser::Open(const QString &FileName)
{
    Close();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open \"%1\": %2").arg(FileName, f.errorString()));
    QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, f.errorString()));
    OpenBytes(content);
}

void CsvParser::OpenBytes(const QByteArray &Content)
{
    Close();
    m_text = DecodeText(Content);
    m_pos = 0;
    m_line = 0;
    m_recordLine = 0;
    m_skipped.clear();
    m_open = true;
}

void CsvParser::Close()
{
    m_text.clear();
    m_pos = 0;
    m_line = 0;
    m_open = false;
}

QString CsvParser::ReadLine()
{
    qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
    const qsizetype next = end < 0 ? m_text.size() : end + 1;
    if (end < 0)
        end = m_text.size();
    else if (end > m_pos && m_text.at(end - 1) == QLatin1Char('\r'))
        --end;
    const QString line = m_text.mid(m_pos, end - m_pos);
    m_pos = next;
    ++m_line;
    return line;
}

bool CsvParser::Next()
{
    m_fields.clear();
    if (!m_open)
        throw EFileError(QStringLiteral("File not open"));
    for (;;) {
        int brokenLine = 0;
        qsizetype brokenPos = 0;
        switch (ReadRecord(brokenLine, brokenPos)) {
        case Read::Record: return true;
        case Read::End: return false;
        case Read::Broken: break;
        }
        if (!m_skipBroken)
            throw ECsvError(QStringLiteral("Corrupt CSV File"));
        // The line that opened the record is left out; reading goes on with
        // the line after it.
        m_pos = brokenPos;
        m_line = brokenLine - 1;
        ReadLine();
        m_skipped << brokenLine;
    }
}

CsvParser::Read CsvParser::ReadRecord(int &BrokenLine, qsizetype &BrokenPos)
{
    if (AtEnd())
        return Read::End;

    qsizetype firstPos = -1;   // where the record's first line that is not blank begins
    int firstLine = 0;
    QStringList fields;
    QString field;
    CsvState state = CsvState::Between;
    const auto addField = [&]() {
        fields.append(field);
        field.clear();
        state = CsvState::Between;
    };

    for (;;) {
        const qsizetype linePos = m_pos;
        const QString line = ReadLine();
        const QChar delimiter = m_delimiter;
        const qsizetype n = line.size();
        if (firstPos < 0 && n > 0) {
            firstPos = linePos;
            firstLine = m_line;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = line.at(i);
            const bool last = i == n - 1;
            switch (state) {
            case CsvState::Between:
                if (c == Quote) {
                    state = CsvState::Quoted;
                } else if (c == delimiter) {
                    addField();
                    if (last)
                        fields.append(QString());
                } else {
                    field = c;
                    state = CsvState::Plain;
                    if (last)
                        addField();
                }
                break;
            case CsvState::Plain:
                if (c == delimiter) {
                    addField();
                    if (last)
                        fields.append(QString());
                } else {
                    field += c;
                    if (last)
                        addField();
                }
                break;
            case CsvState::Quoted:
                if (c == Quote) {
                    if (last)
                        addField();
                    else if (line.at(i + 1) == delimiter)
                        state = CsvState::Plain;
                    else
                        state = CsvState::QuoteSeen;
                } else {
                    field += c;
                }
                break;
            case CsvState::QuoteSeen:
                // After a closing quote only the delimiter, a second quote or
                // the end of the line belong; anything else is dropped up to
                // the next quote, which stands for itself and reopens the field.
                if (c == Quote) {
                    field += Quote;
                    state = CsvState::Quoted;
                }
                break;
            }
        }

        if (n > 0 && (state == CsvState::Between || state == CsvState::Plain))
            break;
        if (state == CsvState::Quoted || (n > 0 && state == CsvState::QuoteSeen))
            field += CRLF;
        if (AtEnd()) {
            // Blank lines at the end of the file close no record: the file
            // simply ends there. Anything else open at the end is damage.
            if (state == CsvState::Between && fields.isEmpty())
                return Read::End;
            BrokenLine = firstLine;
            BrokenPos = firstPos;
            return Read::Broken;
        }
    }
    m_fields = fields;
    m_recordLine = firstLine;
    return Read::Record;
}

bool ReadCsvHeader(const QString &FileName, QStringList &HeaderRow, QStringList *FirstRow, QChar Delimiter)
{
    HeaderRow.clear();
    if (FirstRow)
        FirstRow->clear();
    CsvParser parser;
    parser.SetDelimiter(Delimiter);
    bool found = false;
    try {
        parser.Open(FileName);
        if (parser.Next()) {
            HeaderRow = parser.Fields();
            found = !HeaderRow.isEmpty();
            if (FirstRow && parser.Next())
                *FirstRow = parser.Fields();
        }
    } catch (const std::exception &) {
        // What could not be read is simply not there; the caller says so.
    }
    return found;
}

QChar DetectCsvDelimiter(const QString &Text, QChar Fallback)
{
    const QChar candidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')};
    constexpr int kinds = int(std::size(candidates));
    // How often each candidate stands outside quotes, per record.
    QVector<std::array<int, kinds>> records;
    std::array<int, kinds> counts{};
    bool quoted = false, blank = true, fieldStart = true;
    const auto endRecord = [&] {
        if (!blank)
            records << counts;
        counts = {};
        blank = true;
        fieldStart = true;
    };
    for (qsizetype i = 0; i < Text.size() && records.size() < CsvDetectionRecords; ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            // A doubled quote is text; a single one closes the field.
            if (c == Quote && i + 1 < Text.size() && Text.at(i + 1) == Quote)
                ++i;
            else if (c == Quote)
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            endRecord();
            continue;
        }
        blank = false;
        // As the parser reads it: a quote opens a quoted field only at the
        // start of a field, elsewhere it is text.
        if (c == Quote && fieldStart) {
            quoted = true;
            fieldStart = false;
            continue;
        }
        fieldStart = false;
        for (int k = 0; k < kinds; ++k)
            if (c == candidates[k]) {
                ++counts[k];
                fieldStart = true;
            }
    }
    if (records.size() < CsvDetectionRecords)
        endRecord();
    if (records.isEmpty())
        return Fallback;

    int best = -1;
    for (int k = 0; k < kinds; ++k) {
        bool steady = records.first()[k] > 0;
        for (const auto &r : std::as_const(records))
            steady = steady && r[k] == records.first()[k];
        if (steady && (best < 0 || records.first()[k] > records.first()[best]))
            best = k;
    }
    if (best >= 0)
        return candidates[best];
    for (int k = 0; k < kinds; ++k)
        if (records.first()[k] > 0 && (best < 0 || records.first()[k] > records.first()[best]))
            best = k;
    return best >= 0 ? candidates[best] : Fallback;
}

QChar DetectCsvFileDelimiter(const QString &FileName, QChar Fallback)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return Fallback;
    // Enough for the first records of any ordinary file.
    return DetectCsvDelimiter(DecodeText(f.read(64 * 1024)), Fallback);
}
