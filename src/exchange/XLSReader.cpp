/*
 * Reads Excel workbooks of the BIFF2 to BIFF8 generations and hands sheets, cells and formulas to
 * the caller through On... callbacks while it walks the stream, so no sheet is built in memory.
 * Both entry points settle the file level, reset the state and run one loop that cuts the stream
 * into records (id, length, data) and gives them to a dispatcher. Workbook-wide records (sheet
 * list, fonts, formats, names, shared strings) fill member tables that later cell records look up
 * by index, so stream order matters. The read position is a member too: the string table, cached
 * formula texts and skipped sheets move it ahead of the loop. Formulas are turned back into text
 * by a stack machine over their stored tokens.
 */
#include "exchange/XLSReader.h"
#include "exchange/CompoundFile.h"
#include "exchange/ExcelCommon.h"
#include "exchange/XLSFunctions.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include "platform/ProgramServices.h"

namespace {

// Raised by Rec::need for a read outside the record. The catch in ReadStream takes an EVandorError
// and lets ReportError decide whether the next record is still read.
[[noreturn]] void Short() { throw EExcelError(QStringLiteral("Record is shorter than its contents")); }

// Unpacks a 32-bit RK number. Bit 1 says whether the upper 30 bits are a signed integer or the top
// of a double; bit 0 says the value was stored times 100. For example 49383 is 12345 * 4 + 3: both
// bits are set, so the result is 12345 / 100 = 123.45.
double RkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        // The cast to a signed type comes before the shift, so that negative integers keep their
        // sign.
        v = double(qint32(rk) >> 2);
    } else {
        // The 30 stored bits are the high end of the double; the two flag bits and the low 32 bits
        // count as zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&v, &bits, sizeof v);
    }
    if (rk & 1)
        v /= 100.0;
    return v;
}

// Two upper-case hex digits for error texts; 7 gives "07".
QString Hex2(unsigned value) { return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

// Zero-based column to letters, taken modulo 256 so that a relative reference that ran over an
// edge wraps round. 25 is "Z"; 27 gives 27 / 26 - 1 = 0 and 27 % 26 = 1, thus "AB"; 255 is "IV".
QString ColumnName(int col)
{
    col &= 0xFF;
    if (col < 26)
        return QString(QChar(u'A' + col));
    return QString(QChar(u'A' + col / 26 - 1)) + QChar(u'A' + col % 26);
}

// Zero-based row and column as an A1 reference, with a "$" before each absolute part: row 4,
// column 1, with just the column relative, gives "B$5". The row wraps at 65536 as the column does
// at 256, so row -1 becomes 65536 in the text.
QString CellAddress(int row, int col, bool rowRel, bool colRel)
{
    return (colRel ? QString() : QStringLiteral("$")) + ColumnName(col) + (rowRel ? QString() : QStringLiteral("$")) +
           QString::number((row & 0xFFFF) + 1);
}

} // namespace

// A bounds-checked view of one record's data.
struct XLSReader::Rec {
    // Points into bytes owned by someone else, the stream or a token array, which must outlive the
    // view.
    const uchar *p = nullptr;
    int n = 0;
    // The other accessors check through here before they touch p. The sum is formed in 64 bits, so
    // large offsets cannot wrap round the test. With n = 8, u32(5) needs 9 bytes and raises; a
    // length of zero at the very end passes, a negative length raises.
    void need(qint64 off, qint64 len) const
    {
        if (off < 0 || len < 0 || off + len > n)
            Short();
    }
    quint8 u8(int off) const
    {
        need(off, 1);
        return p[off];
    }
    quint16 u16(int off) const
    {
        need(off, 2);
        return quint16(p[off] | (p[off + 1] << 8));
    }
    quint32 u32(int off) const
    {
        need(off, 4);
        return quint32(p[off]) | (quint32(p[off + 1]) << 8) | (quint32(p[off + 2]) << 16) |
               (quint32(p[off + 3]) << 24);
    }
    double f64(int off) const
    {
        need(off, 8);
        double v;
        // Copied bytewise because doubles in a record need not be aligned.
        memcpy(&v, p + off, 8);
        return v;
    }
    QByteArray bytes(int off, int len) const
    {
        need(off, len);
        return QByteArray(reinterpret_cast<const char *>(p + off), len);
    }
    // A deep copy, so a callback may keep the data after the read has ended.
    QByteArray toByteArray() const { return QByteArray(reinterpret_cast<const char *>(p), n); }
};

// The argument separator is taken from the format settings once, at construction; FormulaText puts
// it between function arguments and array items.
XLSReader::XLSReader() : FuncArgSeparator(GlobalFormatSettings().ListSeparator)
{
    DefaultFont.Name = QStringLiteral("Arial");
    DefaultFont.Size = 10;
}

// An index out of range gives an empty text here, whereas a cell record with such an index raises.
QString XLSReader::SharedString(int index) const
{
    return index >= 0 && index < m_sst.size() ? m_sst.at(index).text : QString();
}

// Puts the per-read state back to its start; both entry points call it before they set the
// version, which it clears. FileName, the callbacks and m_maxRecord are left as they are.
void XLSReader::Clear()
{
    m_version = m_blockVersion = xvNone;
    m_xfs.clear();
    m_formats.clear();
    m_fonts.clear();
    // A PALETTE record overwrites entries but does not add any, so the list has to hold the
    // default colours beforehand.
    m_palette.clear();
    for (quint32 c : Biff::DefaultPalette)
        m_palette.append(c);
    // Formula tokens count names from 1. The placeholder takes index 0, so a token's index can be
    // used on the list directly.
    m_names = QStringList{QStringLiteral("<Np0>")};
    m_externNames = QStringList{QStringLiteral("<Ep0>")};
    m_sheets.clear();
    m_sheetNames.clear();
    m_worksheetCount = 0;
    m_xti.clear();
    m_workbookCodepage = 0;
    m_date1904 = false;
    m_sheetIndex = -1;
    m_firstRow = m_lastRow = m_firstCol = m_lastCol = -1;
    m_sst.clear();
    m_pos = 0;
    // -1 matches no record start, so nothing is skipped until CachedResult sets a position.
    m_skipStringAt = -1;
    m_recordNo = 0;
    m_stop = false;
    m_skipDepth = 0;
}

// A read in progress: a second read while one runs does nothing, and the
// stream is forgotten when the read ends, however it ends.
struct XLSReader::ReadingScope {
    XLSReader &r;
    explicit ReadingScope(XLSReader &reader) : r(reader) { r.m_reading = true; }
    ~ReadingScope()
    {
        r.m_reading = false;
        r.m_stream = nullptr;
    }
    ReadingScope(const ReadingScope &) = delete;
    ReadingScope &operator=(const ReadingScope &) = delete;
};

// Finds the workbook stream and its level, then reads it. A compound file holds it as a named
// stream; other files must begin with a BOF record, whose id and length give the level. A file
// that cannot be opened or is of another kind raises, and the tables are then already empty.
void XLSReader::Read()
{
    if (m_reading)
        return;
    const ReadingScope scope(*this);

    Clear();
    if (Trim(FileName).isEmpty())
        throw EExcelError(QStringLiteral("Filename is missing"));

    QByteArray stream;
    if (IsCompoundFile(FileName)) {
        CompoundFileReader storage;
        storage.Open(FileName);
        const QStringList names = storage.TopLevelNames();
        // Compares without regard to case but returns the name as stored, which is then used to
        // open the stream.
        auto has = [&names](const char *name) {
            for (const QString &n : names)
                if (SameText(n, QLatin1String(name)))
                    return n;
            return QString();
        };
        // "Workbook" is asked for before "Book", so a file holding both streams is read at the
        // BIFF8 level.
        QString name = has("Workbook");
        if (!name.isEmpty()) {
            m_version = xvBIFF8;
            m_maxRecord = 8224;
        } else if (!(name = has("Book")).isEmpty()) {
            m_version = xvBIFF5;
            m_maxRecord = 2080;
        } else {
            throw EExcelError(QStringLiteral("File is not a Excel Workbook"));
        }
        stream = storage.ReadStream(name);
    } else {
        QFile f(FileName);
        if (!f.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Cannot open \"%1\": %2").arg(FileName, f.errorString()));
        // Only a file that starts like a worksheet is read into memory.
        stream = f.read(4);
        // Must not be called before the size test; the || below takes care of that by testing the
        // size first.
        const auto u16 = [&stream](int at) { return int(uchar(stream[at])) | (int(uchar(stream[at + 1])) << 8); };
        if (stream.size() < 4 || (u16(0) & 0xFF) != 0x09)
            throw EExcelError(QStringLiteral("File is not a Excel file"));
        // The low byte of a BOF id is 09 and the high byte tells the level: id 0x0209 has high
        // byte 02 and so means BIFF3.
        const int high = u16(0) >> 8;
        const int length = u16(2);
        switch (high) {
        case 0x00: m_version = xvBIFF2; break;
        case 0x02: m_version = xvBIFF3; break;
        case 0x04: m_version = xvBIFF4; break;
        // For this id the level depends on the length of the BOF record: 4 is taken as BIFF2, 8 as
        // xvBIFF45, any other as BIFF4.
        case 0x08: m_version = length == 4 ? xvBIFF2 : length == 8 ? xvBIFF45 : xvBIFF4; break;
        default: throw EExcelError(QStringLiteral("File is not a Excel file"));
        }
        m_maxRecord = 2080;
        // Appended to the four bytes already read, so that positions count from the start of the
        // file and the loop meets the BOF record again.
        stream += f.readAll();
    }
    m_blockVersion = m_version;
    ReadStream(stream);
}

// The same read for a workbook stream already in memory. The caller states the level, and FileName
// plays no part. The array is used by pointer, so callbacks must not change it during the read.
void XLSReader::ReadWorkbookStream(const QByteArray &stream, bool biff8)
{
    if (m_reading)
        return;
    const ReadingScope scope(*this);
    Clear();
    m_version = m_blockVersion = biff8 ? xvBIFF8 : xvBIFF5;
    m_maxRecord = biff8 ? 8224 : 2080;
    ReadStream(stream);
}

// Answers whether the read may go on. At xelException the message is shown and the read ends, at
// xelMessage the user chooses, and at xelIgnore nothing is shown and the read continues.
bool XLSReader::ReportError(const QString &message)
{
    switch (ErrorLevel) {
    case xelException:
        Services().prompter->Message(message, MsgKind::Error, mbOK);
        return false;
    case xelMessage:
        return Services().prompter->Message(message + QStringLiteral("\nRec# ") + QString::number(m_recordNo) +
                                                QStringLiteral("\nContinue?"),
                                            MsgKind::Error, mbYesNo) == mrYes;
    case xelIgnore:
        return true;
    }
    return true;
}

// The record loop. m_pos is moved past a record before that record is handled, so handlers see the
// position of the next one and may move it further: ReadSST over its CONTINUE records,
// CachedResult over a text, HandleBOF to another sheet. The loop ends at the end of the stream,
// when a handler returns false, or when ReportError does not want to go on.
void XLSReader::ReadStream(const QByteArray &stream)
{
    // Handlers that look ahead need the whole stream. The pointer holds only during the read;
    // ReadingScope clears it when an exception leaves this method.
    m_stream = &stream;
    const qsizetype size = stream.size();
    const uchar *base = reinterpret_cast<const uchar *>(stream.constData());
    // Shared formulas may not expand into more cells than the file could
    // hold formula records for.
    m_sharedBudget = size / 16 + 4096;
    // At least 1, so that streams under 100 bytes do not lead to a division by zero below.
    const qsizetype step = qMax<qsizetype>(1, size / 100);
    qsizetype nextStep = step;

    m_pos = 0;
    // A record header takes four bytes; a shorter rest at the end is ignored.
    while (!m_stop && m_pos + 4 <= size) {
        const int id = base[m_pos] | (base[m_pos + 1] << 8);
        const int length = base[m_pos + 2] | (base[m_pos + 3] << 8);
        // The start is kept because m_skipStringAt and the sheet positions refer to a record's
        // first header byte.
        const qsizetype start = m_pos;
        m_pos += 4;
        ++m_recordNo;
        if (length > size - m_pos) {
            ReportError(QStringLiteral("The file ends inside a record"));
            break;
        }
        m_pos += length;
        // Longer than the format level allows: passed over without a message, before OnRecord or
        // any handler sees it.
        if (length > m_maxRecord)
            continue;
        // The text of this STRING record was already reported by CachedResult, which could not
        // move m_pos past it.
        if (start == m_skipStringAt)
            continue;
        Rec r;
        r.p = base + start + 4;
        r.n = length;
        if (OnRecord)
            OnRecord(*this, id, length, r.toByteArray());
        try {
            if (!HandleRecord(id, r))
                m_stop = true;
        } catch (const EVandorError &e) {
            if (!ReportError(e.message()))
                m_stop = true;
        }
        if (OnProgress && m_pos >= nextStep) {
            // The cap is needed because the step is rounded down: with 250 bytes the step is 2,
            // and the last position would give 125.
            OnProgress(*this, int(qMin<qsizetype>(100, m_pos / step)));
            // The next multiple of step above the position, so a record that crosses several steps
            // causes one call.
            nextStep = (m_pos / step + 1) * step;
        }
    }
    if (OnProgress)
        OnProgress(*this, 100);
    // Colours are resolved at the end because a PALETTE record may come after the fonts; during
    // the read just ColorIndex is usable. Indexes start at 8, so 10 takes palette entry 2, and an
    // index outside the palette gives 0.
    for (XLSFont &f : m_fonts) {
        const int i = f.ColorIndex - 8;
        f.Color = i >= 0 && i < m_palette.size() ? m_palette.at(i) : 0;
    }
    m_stream = nullptr;
}

QString XLSReader::Decode8(const QByteArray &bytes) const
{
    // BIFF8's one-byte strings are the low bytes of UTF-16; older files hold
    // text in the workbook's code page.
    if (m_blockVersion == xvBIFF8)
        return QString::fromLatin1(bytes);
    return FromWin1252(bytes);
}

// A string with a length of lengthBytes (1 or 2) at `at`, with BIFF8's flag
// byte when wideAllowed and the block is BIFF8.
QString XLSReader::ReadString(const Rec &r, int at, int lengthBytes, bool wideAllowed, int *consumed) const
{
    const int count = lengthBytes == 1 ? r.u8(at) : r.u16(at);
    int pos = at + lengthBytes;
    QString s;
    if (wideAllowed && m_blockVersion == xvBIFF8) {
        const quint8 flag = r.u8(pos++);
        int runs = 0, farEast = 0;
        if (flag & 0x08) {
            runs = r.u16(pos);
            pos += 2;
        }
        if (flag & 0x04) {
            // Limited to the record size so that the value fits an int; a position past the end
            // then makes the caller's next read raise.
            farEast = int(qMin<quint32>(r.u32(pos), quint32(r.n)));
            pos += 4;
        }
        if (flag & 0x01) {
            // Checked before the resize, since the loop reads r.p directly.
            r.need(pos, qint64(count) * 2);
            s.resize(count);
            for (int i = 0; i < count; ++i)
                s[i] = QChar(char16_t(r.p[pos + 2 * i] | (r.p[pos + 2 * i + 1] << 8)));
            pos += count * 2;
        } else {
            s = QString::fromLatin1(r.bytes(pos, count));
            pos += count;
        }
        // A formatting run takes four bytes. No check is made here, so consumed may reach beyond
        // the record.
        pos += runs * 4 + farEast;
    } else {
        s = Decode8(r.bytes(pos, count));
        pos += count;
    }
    if (consumed)
        *consumed = pos - at;
    return s;
}

// Whether a cell format shows a date. Without an OnDateTimeCell callback the answer is no, and
// dates then arrive as plain numbers. Bytes 2 and 3 of the stored XF data are the number format
// index.
bool XLSReader::IsDateXF(int xf) const
{
    if (!OnDateTimeCell || m_blockVersion < xvBIFF4 || xf < 0 || xf >= m_xfs.size())
        return false;
    const QByteArray &x = m_xfs.at(xf);
    if (x.size() < 4)
        return false;
    const int format = uchar(x[2]) | (uchar(x[3]) << 8);
    // Formats 14 to 22 are built-in date and time formats that need no FORMAT record, so they are
    // decided by number; others are judged by their mask.
    if (format >= 14 && format <= 22)
        return true;
    const auto it = m_formats.find(format);
    return it != m_formats.end() && it->second.IsDateFormat();
}

// Common exit for numeric cells. Row comes before column here, as in the records, but the
// callbacks take column before row. The date callback is called without a test because IsDateXF is
// true only when it is set.
void XLSReader::NumberCell(int row, int col, int xf, double value, bool isFormula)
{
    if (IsDateXF(xf)) {
        // The 1904 date system counts from 1904-01-01.
        OnDateTimeCell(*this, col, row, xf, m_date1904 ? value + 1462.0 : value, isFormula);
    } else if (OnNumberCell) {
        OnNumberCell(*this, col, row, xf, value, isFormula);
    }
}

// Starts a substream: sets the level for the records that follow and decides whether they are
// read, skipped up to their EOF or jumped over. stop is set when the worksheet is not wanted and
// no later one is listed.
void XLSReader::HandleBOF(int id, const Rec &r, bool &stop)
{
    const int type = r.u16(2);
    if (id == 0x0809) {
        // A BIFF5 sheet may stand inside a BIFF8 workbook; plain files keep
        // the level their first BOF gave them.
        if (m_version == xvBIFF8 && r.u16(0) >= 0x0600)
            m_blockVersion = xvBIFF8;
        else if (m_version == xvBIFF8 || m_version == xvBIFF5)
            m_blockVersion = xvBIFF5;
        else
            m_blockVersion = m_version;
    } else {
        m_blockVersion = id == 0x0009 ? xvBIFF2 : id == 0x0209 ? xvBIFF3 : xvBIFF4;
    }

    // The workbook globals take the level of the stream as a whole, whatever their own BOF says.
    if (type == 0x0005) {
        m_blockVersion = m_version;
        return;
    }
    if (type != 0x0010) {
        // A chart, macro sheet or other sheet: skipped to its own end.
        m_skipDepth = 1;
        return;
    }
    // Counts worksheets alone; charts and macro sheets have left the method above.
    ++m_sheetIndex;
    m_firstRow = m_lastRow = m_firstCol = m_lastCol = -1;
    // m_pos already stands behind this record, so its data and the four header bytes are taken off
    // to get the position that the sheet list holds.
    const qsizetype bofPos = m_pos - r.n - 4;
    QString name;
    for (const SheetEntry &s : m_sheets)
        if (qsizetype(s.pos) == bofPos) {
            name = s.name;
            break;
        }
    // No sheet is listed at this position, so the name is taken by order. m_sheetNames holds
    // worksheets only and therefore matches m_sheetIndex.
    if (name.isEmpty() && m_sheetIndex < m_sheetNames.size())
        name = m_sheetNames.at(m_sheetIndex);
    // The first worksheet is the default; with no OnSheet callback it is the one that is read.
    bool readIt = m_sheetIndex == 0;
    if (OnSheet)
        OnSheet(*this, name, m_sheetIndex, readIt);
    if (readIt)
        return;
    // Jump to the next worksheet's BOF; only ever forwards.
    qsizetype target = -1;
    // Takes the nearest position behind this BOF, as the list need not be in stream order: at
    // 2000, with sheets at 2000, 9000 and 5000, the target is 5000. Never going back means the
    // loop cannot circle.
    for (const SheetEntry &s : m_sheets)
        if (s.type == 0 && qsizetype(s.pos) > bofPos && (target < 0 || qsizetype(s.pos) < target))
            target = qsizetype(s.pos);
    if (target < 0 || target + 4 > m_stream->size()) {
        stop = true;
        return;
    }
    m_pos = target;
}

// Dispatches one record by its id; false ends the read. Cell records share a start: row at 0,
// column at 2 and, from BIFF3 on, the format index at 4. Lengths are not checked beforehand, as
// the Rec accessors raise on a short record.
bool XLSReader::HandleRecord(int id, const Rec &r)
{
    const bool b8 = m_blockVersion == xvBIFF8;
    // Substreams can be nested, so BOF records count up and EOF records count down until the
    // skipped one is closed. The test on the low byte catches the BOF ids of every level.
    if (m_skipDepth > 0) {
        if ((id & 0xFF) == 0x09)
            ++m_skipDepth;
        else if (id == 0x000A)
            --m_skipDepth;
        return true;
    }

    switch (id) {
    case 0x0009:
    case 0x0209:
    case 0x0409:
    case 0x0809: {
        bool stop = false;
        HandleBOF(id, r, stop);
        return !stop;
    }
    case 0x000A:
        // At the end of the globals the index is still -1, so reading goes on if there is a
        // worksheet; after the last worksheet it stops. With three worksheets the EOF of index 1
        // continues (1 < 2) and that of index 2 does not.
        return m_sheetIndex < m_worksheetCount - 1;
    case 0x002F:
        // The answer is ignored: the read ends here even when errors are to be passed over.
        ReportError(QStringLiteral("Can not read, file is encrypted"));
        return false;
    case 0x0085: {
        SheetEntry s;
        s.pos = r.u32(0);
        s.type = r.u8(5);
        s.name = ReadString(r, 6, 1, true);
        m_sheets.append(s);
        // Type 0 is a worksheet. Other sheets stay in m_sheets, because formulas refer to sheets
        // by their place in the full list, but they are not counted.
        if (s.type == 0) {
            m_sheetNames.append(s.name);
            ++m_worksheetCount;
        }
        return true;
    }
    case 0x0018:
    case 0x0218: {
        // A damaged name still gets an entry, an empty one. Without it the names after it would
        // move down by one and formulas would show the wrong ones.
        try {
            const int options = r.u16(0);
            const int length = r.u8(3);
            QString name;
            if (m_blockVersion >= xvBIFF5) {
                if (b8) {
                    const quint8 flag = r.u8(14);
                    if (flag & 1) {
                        r.need(15, qint64(length) * 2);
                        for (int i = 0; i < length; ++i)
                            name += QChar(char16_t(r.p[15 + 2 * i] | (r.p[16 + 2 * i] << 8)));
                    } else {
                        name = QString::fromLatin1(r.bytes(15, length));
                    }
                } else {
                    name = Decode8(r.bytes(14, length));
                }
            } else {
                name = Decode8(r.bytes(6, length));
            }
            // A built-in name is stored as a single character whose code is its number: code 6
            // gives "<Built-in 6>".
            if ((options & 0x20) && !name.isEmpty())
                name = QStringLiteral("<Built-in %1>").arg(int(name.at(0).unicode()));
            m_names.append(name);
        } catch (const EVandorError &) {
            m_names.append(QString());
        }
        return true;
    }
    case 0x0023:
    case 0x0223: {
        QString name;
        if (b8)
            name = ReadString(r, 6, 1, true);
        else if (m_blockVersion == xvBIFF5 || m_blockVersion == xvBIFF45)
            name = ReadString(r, 6, 1, false);
        else if (m_blockVersion == xvBIFF2)
            name = ReadString(r, 0, 1, false);
        else
            name = ReadString(r, 2, 1, false);
        // Kept in stream order behind the placeholder at index 0, for the same reason as the
        // defined names.
        m_externNames.append(name);
        return true;
    }
    case 0x0017:
        // In BIFF8 this is a table of sheet ranges that 3D references point into. The sheet
        // numbers are read as signed, so that FormulaText can tell a deleted sheet by a negative
        // one. The loop ends at the stated count or the end of the record, whichever comes first.
        if (b8) {
            const int count = r.u16(0);
            m_xti.clear();
            for (int i = 0; i < count && 2 + i * 6 + 6 <= r.n; ++i)
                m_xti.append(Xti{r.u16(2 + i * 6), qint16(r.u16(4 + i * 6)), qint16(r.u16(6 + i * 6))});
        }
        return true;
    case 0x01AE:
        // Accepted without effect; left to the default branch it would reach OnUnhandled.
        return true;
    case 0x0042:
        m_workbookCodepage = r.u16(0);
        return true;
    case 0x0022:
        m_date1904 = r.u16(0) == 1;
        return true;
    case 0x0031:
    case 0x0231: {
        XLSFont f;
        // Stored in twentieths of a point: 200 is 10 points.
        f.Size = r.u16(0) / 20.0;
        const int options = r.u16(2);
        f.Italic = options & 0x02;
        f.StrikeOut = options & 0x08;
        if (id == 0x0031 && m_blockVersion == xvBIFF2) {
            f.Bold = options & 0x01;
            f.Underline = options & 0x04;
            f.Name = ReadString(r, 4, 1, false);
        } else if (id == 0x0231 || m_blockVersion < xvBIFF5) {
            f.ColorIndex = r.u16(4);
            f.Name = ReadString(r, 6, 1, false);
        } else {
            f.ColorIndex = r.u16(4);
            // A weight rather than a flag: 400 is normal and 700 is bold.
            f.Bold = r.u16(6) > 699;
            f.Underline = r.u8(10) != 0;
            f.Charset = r.u8(12);
            f.Name = ReadString(r, 14, 1, true);
        }
        m_fonts.append(f);
        // Font index 4 does not occur in the format. A copy of the first font fills the gap, so
        // that the fifth record gets index 5 and list positions equal the indexes used in the
        // file.
        if (m_fonts.size() == 4)
            m_fonts.append(m_fonts.first());
        return true;
    }
    case 0x0092: {
        const int count = r.u16(0);
        r.need(2, qint64(count) * 4);
        // Entries beyond the palette's present size are ignored. The bytes are red, green, blue
        // and an unused one, packed here with red highest.
        for (int i = 0; i < count && i < m_palette.size(); ++i)
            m_palette[i] = (quint32(r.u8(2 + 4 * i)) << 16) | (quint32(r.u8(3 + 4 * i)) << 8) | r.u8(4 + 4 * i);
        return true;
    }
    case 0x00E0:
        // Kept raw, at most 20 or 16 bytes; IsDateXF picks out the format index. The order of
        // arrival is the index that cells use.
        m_xfs.append(r.bytes(0, qMin(r.n, b8 ? 20 : 16)));
        return true;
    case 0x041E: {
        const int index = r.u16(0);
        // BIFF8 has a two-byte length and a flag byte here, older levels a one-byte length.
        const QString text = b8 ? ReadString(r, 2, 2, true) : ReadString(r, 2, 1, false);
        ExcelMask mask;
        mask.SetMask(text);
        mask.FormatIndex = index;
        m_formats[index] = mask;
        return true;
    }
    case 0x001E:
        return true;
    case 0x0200: {
        if (b8) {
            m_firstRow = int(qMin<quint32>(r.u32(0), 65536));
            // The record names the first row after the used area, hence the -1: 0 and 10 mean rows
            // 0 to 9. An empty area gives a last row of -1, for which ReadSharedFormula reports
            // nothing.
            m_lastRow = int(qMin<quint32>(r.u32(4), 65536)) - 1;
            m_firstCol = r.u16(8);
            m_lastCol = r.u16(10) - 1;
        } else {
            m_firstRow = r.u16(0);
            m_lastRow = r.u16(2) - 1;
            m_firstCol = r.u16(4);
            m_lastCol = r.u16(6) - 1;
        }
        if (OnDimension)
            OnDimension(*this);
        return true;
    }
    case 0x0208:
        if (OnRow) {
            const int options = r.n >= 14 ? r.u16(12) : 0;
            // The row has a format of its own only when bit 0x80 is set; otherwise -1 is passed.
            // The upper four bits of the word are not part of the index.
            const int xf = (options & 0x80) ? (r.u16(14) & 0x0FFF) : -1;
            const int height = r.u16(6);
            // The stored last column is one past the end. A height with the top bit set is passed
            // as -1.
            OnRow(*this, r.u16(0), r.u16(2), r.u16(4) - 1, xf, (height & 0x8000) ? -1 : height);
        }
        return true;
    case 0x007D:
        if (OnCol)
            OnCol(*this, r.u16(0), r.u16(2), r.u16(6), r.u16(4));
        return true;
    case 0x0201:
        if (OnBlankCell)
            OnBlankCell(*this, r.u16(2), r.u16(0), r.u16(4));
        return true;
    case 0x00BE:
        if (OnBlankCell) {
            const int row = r.u16(0), first = r.u16(2);
            // Row, first and last column are three words and the rest are format indexes: 12 bytes
            // are 6 words and give 3 cells.
            const int count = r.n / 2 - 3;
            for (int i = 0; i < count; ++i)
                OnBlankCell(*this, first + i, row, r.u16(4 + 2 * i));
        }
        return true;
    case 0x0203:
        NumberCell(r.u16(0), r.u16(2), r.u16(4), r.f64(6), false);
        return true;
    case 0x007E:
    case 0x027E:
        NumberCell(r.u16(0), r.u16(2), r.u16(4), RkValue(r.u32(6)), false);
        return true;
    case 0x00BD:
        if (OnNumberCell) {
            const int row = r.u16(0), first = r.u16(2);
            // Six bytes are row, first and last column; each cell takes a format index and an RK
            // number, again six bytes. A record of 24 bytes gives 3 cells.
            const int count = (r.n - 6) / 6;
            for (int i = 0; i < count; ++i)
                NumberCell(row, first + i, r.u16(4 + 6 * i), RkValue(r.u32(6 + 6 * i)), false);
        }
        return true;
    case 0x0204:
        if (OnStringCell)
            OnStringCell(*this, r.u16(2), r.u16(0), r.u16(4), ReadString(r, 6, 2, true), false);
        return true;
    case 0x00FC:
        ReadSST(r);
        return true;
    case 0x00FD: {
        // The cell holds just an index, so the string table must have been read before.
        const quint32 index = r.u32(6);
        if (index >= quint32(m_sst.size()))
            throw EExcelError(QStringLiteral("Shared string index %1 out of range").arg(index));
        const SstEntry &s = m_sst.at(int(index));
        // Formatted text falls back to the plain callback when no OnRichCell is set.
        if (!s.runs.isEmpty() && OnRichCell)
            OnRichCell(*this, r.u16(2), r.u16(0), r.u16(4), s.text, s.runs);
        else if (OnStringCell)
            OnStringCell(*this, r.u16(2), r.u16(0), r.u16(4), s.text, false);
        return true;
    }
    case 0x00D6: {
        int used = 0;
        const QString text = ReadString(r, 6, 2, true, &used);
        int at = 6 + used;
        // The runs are passed on in one layout for all levels, a 16-bit count followed by pairs of
        // 16-bit values. BIFF8 stores them that way; the older single bytes are widened.
        QByteArray runs;
        if (b8) {
            const int count = r.u16(at);
            Biff::Put16(runs, unsigned(count));
            runs.append(r.bytes(at + 2, count * 4));
        } else {
            const int count = r.u8(at);
            Biff::Put16(runs, unsigned(count));
            for (int i = 0; i < count; ++i) {
                Biff::Put16(runs, r.u8(at + 1 + 2 * i));
                Biff::Put16(runs, r.u8(at + 2 + 2 * i));
            }
        }
        if (OnRichCell)
            OnRichCell(*this, r.u16(2), r.u16(0), r.u16(4), text, runs);
        else if (OnStringCell)
            OnStringCell(*this, r.u16(2), r.u16(0), r.u16(4), text, false);
        return true;
    }
    case 0x0205: {
        const int value = r.u8(6);
        // Byte 7 tells whether byte 6 is an error code or a truth value. Errors are reported as
        // text through OnStringCell.
        if (r.u8(7)) {
            if (OnStringCell)
                OnStringCell(*this, r.u16(2), r.u16(0), r.u16(4), ExcelErrorText(value), false);
        } else if (OnBoolCell) {
            OnBoolCell(*this, r.u16(2), r.u16(0), r.u16(4), value != 0, false);
        }
        return true;
    }
    case 0x0006:
    case 0x0206:
    case 0x0406:
        ReadFormula(id, r);
        return true;
    case 0x00BC:
    case 0x04BC:
        ReadSharedFormula(r);
        return true;
    case 0x0002:
        // The BIFF2 cells have three attribute bytes instead of a format index, so the value
        // starts at 7 and the format is passed as -1.
        if (OnNumberCell)
            OnNumberCell(*this, r.u16(2), r.u16(0), -1, r.u16(7), false);
        return true;
    case 0x0003:
        if (OnNumberCell)
            OnNumberCell(*this, r.u16(2), r.u16(0), -1, r.f64(7), false);
        return true;
    case 0x0004:
        if (OnStringCell)
            OnStringCell(*this, r.u16(2), r.u16(0), -1, ReadString(r, 7, 1, false), false);
        return true;
    default:
        if (OnUnhandled)
            OnUnhandled(*this, id, r.n, r.toByteArray());
        return true;
    }
}

// ---------------------------------------------------------------------------
// Shared string table

namespace {

// Reads across the SST record and the CONTINUE records after it.
class SstReader {
public:
    // Takes the data of the records in stream order. The views do not own their bytes and are
    // valid only while the stream is.
    explicit SstReader(QList<QByteArrayView> segments) : m_segs(std::move(segments)) {}

    // True when no byte is left, also when empty records follow.
    bool AtEnd() const
    {
        for (int s = m_seg; s < m_segs.size(); ++s)
            if ((s == m_seg ? m_segs[s].size() - m_off : m_segs[s].size()) > 0)
                return false;
        return true;
    }
    // Raw bytes: a header cut by the end of a record goes on in the next one.
    quint32 Raw(int count)
    {
        quint32 v = 0;
        for (int i = 0; i < count; ++i) {
            while (m_seg < m_segs.size() && m_off >= m_segs[m_seg].size()) {
                ++m_seg;
                m_off = 0;
            }
            if (m_seg >= m_segs.size())
                throw EExcelError(QStringLiteral("SST Buffer overflow (%1)").arg(count));
            v |= quint32(uchar(m_segs[m_seg][m_off++])) << (8 * i);
        }
        return v;
    }
    // Used for data that has no width byte at a record start, so it crosses records by plain
    // counting.
    void Skip(qint64 count)
    {
        while (count > 0) {
            if (m_seg >= m_segs.size())
                throw EExcelError(QStringLiteral("SST Buffer overflow (%1)").arg(count));
            const qint64 avail = m_segs[m_seg].size() - m_off;
            const qint64 take = qMin(avail, count);
            m_off += int(take);
            count -= take;
            if (count > 0) {
                ++m_seg;
                m_off = 0;
            }
        }
    }
    QByteArray Bytes(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out.append(char(Raw(1)));
        return out;
    }
    // Characters; where they run over the end of a record the next one
    // starts with the width of the rest.
    QString Chars(int count, bool wide)
    {
        QString s;
        s.reserve(qMin(count, 8224));
        while (s.size() < count) {
            if (m_seg < m_segs.size() && m_off >= m_segs[m_seg].size()) {
                ++m_seg;
                m_off = 0;
                if (m_seg >= m_segs.size())
                    throw EExcelError(QStringLiteral("CONTINUE record missing"));
                // An empty record has no flag byte; the next turn of the loop moves on.
                if (m_segs[m_seg].isEmpty())
                    continue;
                const uchar flag = uchar(m_segs[m_seg][0]);
                if (flag > 1)
                    throw EExcelError(
                        QStringLiteral("Unknown string [%1] in SST").arg(Hex2(flag)));
                wide = flag == 1;
                // Behind the flag byte. If the record holds nothing else, the next turn goes to
                // the following record.
                m_off = 1;
                continue;
            }
            if (m_seg >= m_segs.size())
                throw EExcelError(QStringLiteral("CONTINUE record missing"));
            const QByteArrayView seg = m_segs[m_seg];
            if (wide) {
                while (s.size() < count && m_off + 1 < seg.size()) {
                    s += QChar(char16_t(uchar(seg[m_off]) | (uchar(seg[m_off + 1]) << 8)));
                    m_off += 2;
                }
                // One byte left means that a two-byte character is cut in half by the record
                // border, which is not accepted.
                if (s.size() < count && m_off + 1 == seg.size())
                    throw EExcelError(QStringLiteral("SST Buffer overflow (%1)").arg(1));
            } else {
                while (s.size() < count && m_off < seg.size())
                    s += QChar(char16_t(uchar(seg[m_off++])));
            }
        }
        return s;
    }

private:
    QList<QByteArrayView> m_segs;
    int m_seg = 0;
    int m_off = 0;
};

} // namespace

// Loads the shared strings. The table may be longer than one record, so the CONTINUE records
// behind it are collected first and m_pos is moved past them, which keeps the main loop from
// seeing them. Strings already appended stay when a later one raises.
void XLSReader::ReadSST(const Rec &first)
{
    const QByteArray &stream = *m_stream;
    const uchar *base = reinterpret_cast<const uchar *>(stream.constData());
    QList<QByteArrayView> segs;
    segs.append(QByteArrayView(first.p, first.n));
    // The CONTINUE records that follow belong to the table.
    while (m_pos + 4 <= stream.size()) {
        const int id = base[m_pos] | (base[m_pos + 1] << 8);
        const int length = base[m_pos + 2] | (base[m_pos + 3] << 8);
        if (id != 0x003C || length > stream.size() - m_pos - 4)
            break;
        segs.append(QByteArrayView(base + m_pos + 4, length));
        m_pos += 4 + length;
        // Counted here since the main loop does not meet them; the number is shown in error
        // messages.
        ++m_recordNo;
    }
    SstReader in(segs);
    // The first count is the total number of uses and is not needed; the second is the number of
    // different strings.
    in.Raw(4);
    const quint32 unique = in.Raw(4);
    for (quint32 i = 0; i < unique; ++i) {
        // The stated count can be larger than the data; the table then ends with the last string
        // present.
        if (in.AtEnd())
            break;
        const int count = int(in.Raw(2));
        const quint32 flag = in.Raw(1);
        // Known bits are 0x01 wide, 0x04 far-east data and 0x08 formatting runs. Another bit would
        // mean a layout whose length is not known, and the following strings could not be found.
        if (flag & ~0x0Du)
            throw EExcelError(QStringLiteral("Unhandled string in SST [%1]").arg(Hex2(flag)));
        int runs = 0;
        qint64 farEast = 0;
        // The two sizes stand before the characters but their data stands after them, runs first.
        // Everything has to be stepped over in this order to reach the next string.
        if (flag & 0x08)
            runs = int(in.Raw(2));
        if (flag & 0x04)
            farEast = in.Raw(4);
        SstEntry e;
        e.text = in.Chars(count, flag & 0x01);
        if (runs) {
            if (flag & 0x04) {
                in.Skip(qint64(runs) * 4);
            } else {
                // Same layout as for rich text cells: the count, then four bytes per run.
                Biff::Put16(e.runs, unsigned(runs));
                e.runs.append(in.Bytes(runs * 4));
            }
        }
        if (farEast)
            in.Skip(farEast);
        m_sst.append(e);
    }
}

// ---------------------------------------------------------------------------
// Formulas

void XLSReader::CachedResult(int row, int col, int xf, const Rec &r, int at)
{
    r.need(at, 8);
    if (r.u8(at + 6) != 0xFF || r.u8(at + 7) != 0xFF) {
        NumberCell(row, col, xf, r.f64(at), true);
        return;
    }
    switch (r.u8(at)) {
    case 0: {
        // The text follows in a STRING record, possibly after a SHRFMLA.
        const QByteArray &stream = *m_stream;
        const uchar *base = reinterpret_cast<const uchar *>(stream.constData());
        // Looks at a record header without moving m_pos; false when the header or its data would
        // reach past the end of the stream.
        auto header = [&](qsizetype pos, int &id, int &length) {
            if (pos + 4 > stream.size())
                return false;
            id = base[pos] | (base[pos + 1] << 8);
            length = base[pos + 2] | (base[pos + 3] << 8);
            return length <= stream.size() - pos - 4;
        };
        int id = 0, length = 0;
        qsizetype pos = m_pos;
        if (!header(pos, id, length))
            return;
        bool afterShared = false;
        if (id == 0x04BC || id == 0x00BC) {
            pos += 4 + length;
            afterShared = true;
            if (!header(pos, id, length))
                return;
        }
        const bool biff2 = m_blockVersion == xvBIFF2;
        // Some other record follows, so there is no text to read and the cell is not reported.
        if (id != (biff2 ? 0x0007 : 0x0207))
            return;
        Rec s;
        s.p = base + pos + 4;
        s.n = length;
        const QString text = biff2 ? ReadString(s, 0, 1, false) : ReadString(s, 0, 2, true);
        // With a shared formula record in between, m_pos must stay, because that record is still
        // to be handled by the main loop; the text is marked to be skipped later. Without one,
        // m_pos can pass the text at once.
        if (afterShared)
            m_skipStringAt = pos;
        else
            m_pos = pos + 4 + length;
        if (OnStringCell)
            OnStringCell(*this, col, row, xf, text, true);
        return;
    }
    case 1:
        if (OnBoolCell)
            OnBoolCell(*this, col, row, xf, r.u8(at + 2) != 0, true);
        return;
    case 2:
        if (OnStringCell)
            OnStringCell(*this, col, row, xf, ExcelErrorText(r.u8(at + 2)), true);
        return;
    case 3:
        if (OnStringCell)
            OnStringCell(*this, col, row, xf, QString(), true);
        return;
    default:
        return;
    }
}

// Reports the formula text first and the cached value after it. BIFF2 has its own layout: a
// one-byte token length at 16, the value at 7 and no format index.
void XLSReader::ReadFormula(int id, const Rec &r)
{
    const int row = r.u16(0), col = r.u16(2);
    if (id == 0x0006 && m_blockVersion == xvBIFF2) {
        if (!OnFormulaCell)
            return;
        const int cce = r.u8(16);
        r.need(17, cce);
        OnFormulaCell(*this, col, row,
                      FormulaText(r.bytes(17, cce), r.bytes(17 + cce, r.n - 17 - cce), m_blockVersion, row, col));
        r.need(7, 8);
        if (OnNumberCell)
            OnNumberCell(*this, col, row, -1, r.f64(7), true);
        return;
    }
    const int xf = r.u16(4);
    // The token length stands at 20 from BIFF5 on and at 16 in BIFF3 and BIFF4.
    const int cceAt = id == 0x0006 ? 20 : 16;
    const int cce = r.u16(cceAt);
    r.need(cceAt + 2, cce);
    const QByteArray tokens = r.bytes(cceAt + 2, cce);
    // A leading token 0x01 only refers to a formula stored elsewhere. For id 0x0006 no text is
    // reported here; ReadSharedFormula reports the cells of a shared one.
    const bool shared = !tokens.isEmpty() && uchar(tokens[0]) == 0x01;
    if (!(id == 0x0006 && shared) && OnFormulaCell)
        OnFormulaCell(*this, col, row,
                      FormulaText(tokens, r.bytes(cceAt + 2 + cce, r.n - cceAt - 2 - cce), m_blockVersion, row, col));
    CachedResult(row, col, xf, r, 6);
}

// Writes the shared formula out for each cell of its range. Its tokens hold offsets relative to
// the cell, so the text has to be built anew every time: a reference one row up reads A1 in row 2
// and A2 in row 3.
void XLSReader::ReadSharedFormula(const Rec &r)
{
    int firstRow = r.u16(0), lastRow = r.u16(2);
    int firstCol = r.u8(4), lastCol = r.u8(5);
    const int cce = r.u16(8);
    r.need(10, cce);
    if (!OnFormulaCell)
        return;
    // Only the cells of the worksheet's own area.
    if (m_firstRow < 0 || m_lastRow < 0)
        return;
    firstRow = qMax(firstRow, m_firstRow);
    lastRow = qMin(lastRow, m_lastRow);
    firstCol = qMax(firstCol, m_firstCol);
    lastCol = qMin(lastCol, m_lastCol);
    const QByteArray tokens = r.bytes(10, cce);
    const QByteArray extra = r.bytes(10 + cce, r.n - 10 - cce);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            // A small record can name a huge range; the budget ends the work after a number of
            // cells in proportion to the stream size. Cells reported up to then stay reported.
            if (--m_sharedBudget < 0)
                throw EExcelError(QStringLiteral("Shared formula covers more cells than the file holds"));
            OnFormulaCell(*this, col, row, FormulaText(tokens, extra, m_blockVersion, row, col));
        }
}

// Turns stored tokens, which are in postfix order, into text: operands are pushed, operators and
// functions pop what they need and push the result. For A1, 2, "+" the stack goes "A1", then "A1"
// and "2", then "A1+2". extraBytes is the data behind the tokens, with the contents of array
// constants. baseRow and baseCol are the cell that relative offsets count from.
QString XLSReader::FormulaText(const QByteArray &tokenBytes, const QByteArray &extraBytes, XLSFileVersion v,
                              int baseRow, int baseCol) const
{
    Rec t;
    t.p = reinterpret_cast<const uchar *>(tokenBytes.constData());
    t.n = int(tokenBytes.size());
    Rec x;
    x.p = reinterpret_cast<const uchar *>(extraBytes.constData());
    x.n = int(extraBytes.size());
    // Runs on through extraBytes, so several array constants in one formula are read one after the
    // other.
    int xpos = 0;

    const bool b8 = v == xvBIFF8;
    const bool b5 = v == xvBIFF5 || v == xvBIFF45;
    const bool b2 = v == xvBIFF2;
    const bool wideFunc = v >= xvBIFF4;
    const QString sep(FuncArgSeparator);
    // Limit for each stack entry; a longer text loses its end.
    constexpr int kMaxText = 8192;
    QStringList stack;
    bool externMode = false;
    auto push = [&stack](const QString &s) { stack.append(s.left(kMaxText)); };
    // An empty stack gives an empty text, so operators with a missing operand do not fail.
    auto pop = [&stack]() { return stack.isEmpty() ? QString() : stack.takeLast(); };

    // A cell reference at `at`; relative parts are offsets when `offsets`.
    auto ref = [&](int at, bool offsets, int &used) {
        int row, col;
        bool rowRel, colRel;
        // BIFF8 has a full 16-bit row and keeps the relative bits in the column word.
        if (b8) {
            row = t.u16(at);
            const int c = t.u16(at + 2);
            rowRel = c & 0x8000;
            colRel = c & 0x4000;
            col = c & 0xFF;
            if (offsets) {
                if (rowRel)
                    row = baseRow + qint16(row);
                if (colRel)
                    col = baseCol + qint8(col);
            }
            used = 4;
        } else {
            const int r = t.u16(at);
            rowRel = r & 0x8000;
            colRel = r & 0x4000;
            // Before BIFF8 the row word holds the relative bits as well, which leaves 14 bits for
            // the row.
            row = r & 0x3FFF;
            col = t.u8(at + 2);
            if (offsets) {
                if (rowRel)
                    row = baseRow + ((row & 0x2000) ? row - 0x4000 : row);
                if (colRel)
                    col = baseCol + qint8(col);
            }
            used = 3;
        }
        return CellAddress(row, col, rowRel, colRel);
    };
    // The same decoding for two corners. Rows come first, then columns, and each corner has its
    // own relative bits, as in "$A1:B$2".
    auto area = [&](int at, bool offsets, int &used) {
        int r1, r2, c1, c2;
        bool r1Rel, r2Rel, c1Rel, c2Rel;
        if (b8) {
            r1 = t.u16(at);
            r2 = t.u16(at + 2);
            const int a = t.u16(at + 4), b = t.u16(at + 6);
            r1Rel = a & 0x8000;
            c1Rel = a & 0x4000;
            r2Rel = b & 0x8000;
            c2Rel = b & 0x4000;
            c1 = a & 0xFF;
            c2 = b & 0xFF;
            if (offsets) {
                if (r1Rel)
                    r1 = baseRow + qint16(r1);
                if (r2Rel)
                    r2 = baseRow + qint16(r2);
                if (c1Rel)
                    c1 = baseCol + qint8(c1);
                if (c2Rel)
                    c2 = baseCol + qint8(c2);
            }
            used = 8;
        } else {
            const int a = t.u16(at), b = t.u16(at + 2);
            r1Rel = a & 0x8000;
            c1Rel = a & 0x4000;
            r2Rel = b & 0x8000;
            c2Rel = b & 0x4000;
            r1 = a & 0x3FFF;
            r2 = b & 0x3FFF;
            c1 = t.u8(at + 4);
            c2 = t.u8(at + 5);
            if (offsets) {
                if (r1Rel)
                    r1 = baseRow + ((r1 & 0x2000) ? r1 - 0x4000 : r1);
                if (r2Rel)
                    r2 = baseRow + ((r2 & 0x2000) ? r2 - 0x4000 : r2);
                if (c1Rel)
                    c1 = baseCol + qint8(c1);
                if (c2Rel)
                    c2 = baseCol + qint8(c2);
            }
            used = 6;
        }
        return CellAddress(r1, c1, r1Rel, c1Rel) + QLatin1Char(':') + CellAddress(r2, c2, r2Rel, c2Rel);
    };
    // The number counts sheets of all kinds, in the order of the sheet list.
    auto sheetName = [&](int tab) -> QString {
        if (tab < 0 || tab >= m_sheets.size())
            return QString();
        return m_sheets.at(tab).name;
    };
    auto callFunction = [&](int number, int argc) {
        const XLSFunctionInfo *f = XLSFunction(number);
        QStringList args;
        for (int i = 0; i < argc && !stack.isEmpty(); ++i)
            args.prepend(pop());
        QString name;
        if (number == 255) {
            // An add-in function: its name was pushed as the first argument and is counted in
            // argc.
            name = args.isEmpty() ? QString() : args.takeFirst();
        } else if (f && f->Name) {
            name = QString::fromLatin1(f->Name);
        } else {
            name = QStringLiteral("?<%1>?").arg(number);
        }
        push(name + QLatin1Char('(') + args.join(sep) + QLatin1Char(')'));
    };

    static const char *const ops[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
    int pos = 0;
    while (pos < t.n) {
        const int token = t.u8(pos++);
        // Two-operand operators; the token minus 3 is the place in ops, so 0x05 is "*". No
        // parentheses are added, since those of the formula have a token of their own (0x15).
        if (token >= 0x03 && token <= 0x0E) {
            if (stack.size() < 2) {
                stack.clear();
                push(QStringLiteral("<Val missing>"));
                continue;
            }
            // The right operand was pushed last and therefore comes off first.
            const QString right = pop();
            const QString left = pop();
            push(left + QLatin1String(ops[token - 3]) + right);
            continue;
        }
        switch (token) {
        case 0x00:
            pos = t.n;
            continue;
        case 0x01:
            push(QStringLiteral("<Shared>"));
            pos = t.n;
            continue;
        // Unary plus changes nothing, so it is left out of the text.
        case 0x12:
            continue;
        case 0x13:
            push(QLatin1Char('-') + pop());
            continue;
        case 0x14:
            push(pop() + QLatin1Char('%'));
            continue;
        case 0x15:
            push(QLatin1Char('(') + pop() + QLatin1Char(')'));
            continue;
        // A left-out argument. The empty entry keeps its place between the separators, as in
        // IF(A1,,2).
        case 0x16:
            push(QString());
            continue;
        case 0x17: {
            const int count = t.u8(pos);
            QString s;
            if (b8) {
                const int flag = t.u8(pos + 1);
                if (flag & 1) {
                    t.need(pos + 2, qint64(count) * 2);
                    for (int i = 0; i < count; ++i)
                        s += QChar(char16_t(t.p[pos + 2 + 2 * i] | (t.p[pos + 3 + 2 * i] << 8)));
                    pos += 2 + count * 2;
                } else {
                    s = QString::fromLatin1(t.bytes(pos + 2, count));
                    pos += 2 + count;
                }
            } else {
                s = FromWin1252(t.bytes(pos + 1, count));
                pos += 1 + count;
            }
            push(QLatin1Char('"') + s + QLatin1Char('"'));
            continue;
        }
        // Attribute tokens. Bit 0x10 is a SUM with one argument, stored without a function token;
        // bit 0x04 is followed by a jump table that has to be stepped over; the others have no
        // effect on the text.
        case 0x19: {
            const int options = t.u8(pos);
            const int w = b2 ? t.u8(pos + 1) : t.u16(pos + 1);
            pos += b2 ? 2 : 3;
            if (options & 0x10)
                push(QStringLiteral("SUM(") + pop() + QLatin1Char(')'));
            else if (options & 0x04) {
                // The table has one entry more than w says: w = 3 in BIFF8 is 4 * 2 = 8 bytes.
                const qint64 skip = qint64(w + 1) * (b2 ? 1 : 2);
                t.need(pos, skip);
                pos += int(skip);
            }
            continue;
        }
        // Tokens 0x1A and 0x1B enclose a reference to another workbook before BIFF5; in between,
        // name tokens use the external names. From BIFF5 on they count as unknown and lead to the
        // test below the switch.
        case 0x1A:
            if (b8 || b5)
                break;
            t.need(pos, b2 ? 4 : 10);
            pos += b2 ? 4 : 10;
            externMode = true;
            continue;
        case 0x1B:
            if (b8 || b5)
                break;
            t.need(pos, b2 ? 1 : 3);
            pos += b2 ? 1 : 3;
            externMode = false;
            continue;
        case 0x1C:
            push(ExcelErrorText(t.u8(pos++)));
            continue;
        case 0x1D:
            push(t.u8(pos++) ? StrTRUE : StrFALSE);
            continue;
        case 0x1E:
            push(QString::number(t.u16(pos)));
            pos += 2;
            continue;
        case 0x1F:
            push(FloatToStr(t.f64(pos)));
            pos += 8;
            continue;
        default:
            break;
        }
        // The length of an unknown token is not known, so what follows cannot be read; the formula
        // text becomes this message.
        if (token < 0x20) {
            push(QStringLiteral("Unknown ptg[%1]").arg(Hex2(token)));
            break;
        }
        // Operand tokens come in three classes, at 0x20, 0x40 and 0x60, which differ in use but
        // not in layout. They are folded into the first: 0x44 and 0x64 both become 0x24.
        const int op = (token & 0x1F) | 0x20;
        int used = 0;
        switch (op) {
        case 0x20: {
            // The token itself has just unused bytes; the array's size and items are in the extra
            // data.
            pos += b8 ? 7 : 6;
            t.need(0, pos);
            int cols = x.u8(xpos) + 1;
            int rows = x.u16(xpos + 1) + 1;
            if (!b8 && cols == 1 && x.u8(xpos) == 0xFF)
                cols = 256;
            xpos += 3;
            QStringList items;
            const qint64 total = qint64(cols) * rows;
            for (qint64 i = 0; i < total; ++i) {
                // Each item takes at least this byte, so a size larger than the data ends with an
                // exception at the end of x.
                const int type = x.u8(xpos++);
                if (type == 0x01) {
                    items << FloatToStr(x.f64(xpos));
                    xpos += 8;
                } else if (type == 0x02) {
                    QString s;
                    if (b8) {
                        const int count = x.u16(xpos);
                        const int flag = x.u8(xpos + 2);
                        if (flag & 1) {
                            x.need(xpos + 3, qint64(count) * 2);
                            for (int k = 0; k < count; ++k)
                                s += QChar(char16_t(x.p[xpos + 3 + 2 * k] | (x.p[xpos + 4 + 2 * k] << 8)));
                            xpos += 3 + count * 2;
                        } else {
                            s = QString::fromLatin1(x.bytes(xpos + 3, count));
                            xpos += 3 + count;
                        }
                    } else {
                        const int count = x.u8(xpos);
                        s = FromWin1252(x.bytes(xpos + 1, count));
                        xpos += 1 + count;
                    }
                    items << QLatin1Char('"') + s + QLatin1Char('"');
                } else {
                    x.need(xpos, 8);
                    xpos += 8;
                }
            }
            push(QLatin1Char('{') + items.join(sep) + QLatin1Char('}'));
            continue;
        }
        // A function with a fixed number of arguments, which is not stored but looked up. One
        // argument is assumed when the table has no fixed count for it.
        case 0x21: {
            const int number = wideFunc ? t.u16(pos) : t.u8(pos);
            pos += wideFunc ? 2 : 1;
            const XLSFunctionInfo *f = XLSFunction(number);
            if (number > 360 || !f || !f->Name || f->ArgCount < 0)
                callFunction(number, 1);
            else
                callFunction(number, f->ArgCount);
            continue;
        }
        case 0x22: {
            // The count is in the low seven bits and the function number in the low fifteen; the
            // top bit of each is a flag.
            const int argc = t.u8(pos) & 0x7F;
            const int number = wideFunc ? (t.u16(pos + 1) & 0x7FFF) : t.u8(pos + 1);
            pos += wideFunc ? 3 : 2;
            callFunction(number, argc);
            continue;
        }
        case 0x23: {
            const int index = t.u16(pos);
            // The index is followed by unused bytes whose number depends on the level; they have
            // to be passed to reach the next token.
            const int size = b8 ? 4 : b5 ? 14 : b2 ? 7 : 10;
            t.need(pos, size);
            pos += size;
            const QStringList &list = externMode ? m_externNames : m_names;
            push(index < list.size() ? list.at(index)
                                     : (externMode ? QStringLiteral("<Ep%1>") : QStringLiteral("<Np%1>")).arg(index));
            continue;
        }
        case 0x24:
            push(ref(pos, false, used));
            pos += used;
            continue;
        // Offset forms of the two reference tokens. They give different cells for different base
        // cells, unlike 0x24 and 0x25.
        case 0x2C:
            push(ref(pos, true, used));
            pos += used;
            continue;
        case 0x25:
            push(area(pos, false, used));
            pos += used;
            continue;
        case 0x2D:
            push(area(pos, true, used));
            pos += used;
            continue;
        // References to deleted cells: the operand is as long as that of a living one and is
        // stepped over.
        case 0x2A:
        case 0x2B: {
            const int size = op == 0x2A ? (b8 ? 4 : 3) : (b8 ? 8 : 6);
            t.need(pos, size);
            pos += size;
            push(QStringLiteral("#REF!"));
            continue;
        }
        case 0x39: {
            const int index = b8 ? t.u16(pos + 2) : t.u16(pos + 10);
            const int size = b8 ? 6 : 24;
            t.need(pos, size);
            pos += size;
            push(index < m_externNames.size() ? m_externNames.at(index) : QStringLiteral("<Ep%1>").arg(index));
            continue;
        }
        // References with a sheet or a range of sheets in front, as in "Jan:Mar!B2". BIFF8 finds
        // the sheets through m_xti, BIFF5 holds their numbers in the token. Negative numbers mean
        // that the sheet was deleted.
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D: {
            QString sheet;
            if (b8) {
                const int ixti = t.u16(pos);
                pos += 2;
                if (ixti >= m_xti.size()) {
                    sheet = QStringLiteral("<??? Ref3d>");
                } else {
                    const Xti &e = m_xti.at(ixti);
                    if (e.first < 0 || e.last < 0)
                        sheet = QStringLiteral("[DELETED]");
                    else if (e.first >= m_sheets.size() || e.last >= m_sheets.size())
                        sheet = QStringLiteral("<??? Ref3d>");
                    else
                        sheet = e.first == e.last ? sheetName(e.first)
                                                  : sheetName(e.first) + QLatin1Char(':') + sheetName(e.last);
                }
            } else {
                const int ixals = qint16(t.u16(pos));
                const int first = qint16(t.u16(pos + 10));
                const int last = qint16(t.u16(pos + 12));
                pos += 14;
                if (first < 0 || last < 0) {
                    sheet = QStringLiteral("[DELETED]");
                } else {
                    sheet = first == last ? sheetName(first) : sheetName(first) + QLatin1Char(':') + sheetName(last);
                    if (ixals > 0)
                        sheet = QStringLiteral("[EXTERN ???]:") + sheet;
                }
            }
            if (op == 0x3A) {
                push(sheet + QLatin1Char('!') + ref(pos, false, used));
            } else if (op == 0x3B) {
                push(sheet + QLatin1Char('!') + area(pos, false, used));
            } else {
                // The deleted forms have no usable address, but their length must be counted to
                // stay in step.
                used = op == 0x3C ? (b8 ? 4 : 3) : (b8 ? 8 : 6);
                t.need(pos, used);
                push(sheet + QStringLiteral("!#REF!"));
            }
            pos += used;
            continue;
        }
        default:
            push(QStringLiteral("Unknown ptg[%1]").arg(Hex2(token)));
            pos = t.n;
            continue;
        }
    }
    // Nothing was pushed, for instance because there were no tokens. Otherwise the top entry is
    // the result, and entries left below it are dropped.
    if (stack.isEmpty())
        return QStringLiteral("[ERROR]");
    return stack.last();
}
