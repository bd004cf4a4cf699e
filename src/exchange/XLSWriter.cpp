/*
 * Builds an Excel workbook in memory as a run of BIFF records and saves it when it is closed.
 * OpenFile writes what describes the whole workbook (fonts, number formats, cell formats, sheet
 * names), cells then follow sheet by sheet with NextSheet moving on, and CloseFile completes and
 * stores the result. Records are appended by WriteRecord to one byte array, m_out; values known
 * too late, such as sheet offsets and used ranges, start as placeholders and are patched there by
 * saved position. For xls97, strings are gathered in a shared table that CloseFile inserts into
 * the globals. xls40 is a single bare sheet without globals, saved as a plain file, while the
 * other versions go into a compound file. Sheets and Formats have to be complete before OpenFile,
 * which writes them out.
 */
#include "exchange/XLSWriter.h"
#include "exchange/CompoundFile.h"
#include "exchange/ExcelCommon.h"
#include "platform/FileLayer.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"

#include <QSaveFile>
#include <array>

using namespace Biff;

namespace {

// Which colour ordinal each BIFF colour index stands for; a colour is written
// as the first index holding its ordinal.
const int kColorTable[65] = {56, 63, 58, 59, 60, 61, 62, 63, 0,  39, 16, 27, 13, 26, 24, 28, 8,
                             11, 5,  10, 22, 12, 31, 15, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
                             50, 51, 52, 53, 54, 55, 29, 36, 35, 34, 37, 32, 38, 33, 21, 20, 18,
                             25, 17, 9,  14, 23, 4,  19, 3,  2,  1,  30, 6,  7,  64};

// Number format indexes from here on belong to user formats: the cell format at position i in
// Formats uses 59 + i. WriteFormats and WriteXFs both compute it this way and must stay in step.
constexpr int kFirstUserFormat = 59;

// A regional date or time format in the Delphi syntax as an Excel number
// format: Excel's date letters are lower case, minutes are "mm" after an hour.
QString DelphiToExcelFormat(const QString &delphi)
{
    QString out;
    const int n = int(delphi.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = delphi.at(i);
        // Either quote character opens a literal, and it comes out in double quotes, so 'T'
        // becomes "T". A literal that is never closed takes the rest of the text and is closed
        // here.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = int(delphi.indexOf(c, i + 1));
            const QString inner = delphi.mid(i + 1, close < 0 ? -1 : close - i - 1);
            out += QLatin1Char('"') + inner + QLatin1Char('"');
            if (close < 0)
                break;
            i = close;
            continue;
        }
        // The AM/PM markers are tested before the single letters; otherwise the M in AMPM would be
        // taken for a date letter and put in lower case. Each branch advances i by one less than
        // the marker's length, because the loop adds the last step.
        const QString rest = delphi.mid(i);
        if (rest.startsWith(QLatin1String("AMPM"), Qt::CaseInsensitive)) {
            out += QStringLiteral("AM/PM");
            i += 3;
            continue;
        }
        if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
            out += QStringLiteral("AM/PM");
            i += 4;
            continue;
        }
        if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
            out += QStringLiteral("a/p");
            i += 2;
            continue;
        }
        const QChar lower = c.toLower();
        // Delphi's n for minutes becomes m, so "hh:nn" turns into "hh:mm". Other characters,
        // separators among them, pass through as they are.
        if (lower == QLatin1Char('n'))
            out += QLatin1Char('m');
        else if (lower == QLatin1Char('d') || lower == QLatin1Char('m') || lower == QLatin1Char('y') ||
                 lower == QLatin1Char('h') || lower == QLatin1Char('s'))
            out += lower;
        else
            out += c;
    }
    return out;
}

// The flag and characters of a BIFF8 string: 8-bit when every character fits.
void PutStringCharacters(QByteArray &b, const QString &s)
{
    // The flag byte tells a reader how wide the characters are: 0 for one byte each, 1 for two.
    // One character outside Latin-1 makes the whole string wide.
    if (FitsLatin1(s)) {
        Put8(b, 0);
        b.append(s.toLatin1());
    } else {
        Put8(b, 1);
        for (const QChar c : s)
            Put16(b, c.unicode());
    }
}

// A BIFF8 string with a 16-bit length: count, flag, characters.
void PutString16(QByteArray &b, const QString &s)
{
    // The count is in UTF-16 units, not bytes, so it is the same for narrow and wide strings.
    Put16(b, unsigned(s.size()));
    PutStringCharacters(b, s);
}

// A BIFF8 string with an 8-bit length.
void PutString8(QByteArray &b, const QString &s)
{
    // The count has one byte, so the caller must cut the text to 255 characters first, as
    // WriteGlobals8 does for sheet names.
    Put8(b, unsigned(s.size()));
    PutStringCharacters(b, s);
}

} // namespace

// Searches the table from the front, so a repeated ordinal gives its lowest index: 63 stands at 1
// and 7 and gives 1, while 0 gives 8. An ordinal that is not in the table, such as 57, gives 65.
int ExcelColorIndex(int color)
{
    for (int i = 0; i < 65; ++i)
        if (kColorTable[i] == color)
            return i;
    return 65;
}

XLSWriterBase::XLSWriterBase() : FuncArgSeparator(GlobalFormatSettings().ListSeparator) {}

// A workbook is written only by CloseFile: one left unfinished (an error
// while writing it) must not replace the file named.
XLSWriterBase::~XLSWriterBase() { AbandonFile(); }

void XLSWriterBase::SetXLSVersion(XLSWriteVersion version)
{
    // Record layouts differ between versions, so a change after OpenFile would mix two layouts in
    // one stream.
    if (m_open)
        throw EExcelError(QStringLiteral("Version can not be changed while file is open"));
    m_version = version;
}

void XLSWriterBase::SetReservedExtnamesSize(int size)
{
    // This is the length of the zero-filled record that BeginSheet writes into each sheet.
    // Requests below 256 are ignored and leave the old size; larger ones are capped at the longest
    // record body.
    if (size < 256)
        return;
    m_reservedExtnames = qMin(size, MaxBuffsize());
}

// Returns the positive and the negative section of a number format, joined by a semicolon. With
// symbol $, CurrencyFormat 0, NegCurrFormat 1 and "#,##0" the result is "$" #,##0;-"$"#,##0, with
// the symbol in quotes so that Excel takes it as literal text.
QString XLSWriterBase::CurrencyFormatText(const QString &numberPart) const
{
    QString sym = CurrencyString;
    for (const QChar c : sym)
        if (c.unicode() > 185) {
            // One character above 185 drops the whole symbol: a pound sign (163) stays, a euro
            // sign (8364) does not. The break is needed because clearing the string invalidates
            // the loop running over it.
            sym.clear();
            break;
        }
    // Without a symbol the quotes are left out too, but the spaces of the chosen pattern remain.
    const QString q = sym.isEmpty() ? QString() : QLatin1Char('"') + sym + QLatin1Char('"');
    const QString &n = numberPart;
    QString pos;
    switch (CurrencyFormat) {
    case 1: pos = n + QLatin1Char(' ') + q; break;
    case 2: pos = q + QStringLiteral("  ") + n; break;
    case 3: pos = n + QStringLiteral("  ") + q; break;
    default: pos = q + QLatin1Char(' ') + n; break;
    }
    QString neg;
    switch (NegCurrFormat) {
    case 1: neg = QLatin1Char('-') + q + n; break;
    case 2: neg = q + QLatin1Char('-') + n; break;
    case 3: neg = q + n + QLatin1Char('-'); break;
    case 4: neg = QLatin1Char('(') + n + q + QLatin1Char(')'); break;
    case 5: neg = QLatin1Char('-') + n + q; break;
    case 6: neg = n + QLatin1Char('-') + q; break;
    case 7: neg = n + q + QLatin1Char('-'); break;
    case 8: neg = QLatin1Char('-') + n + QLatin1Char(' ') + q; break;
    case 9: neg = QLatin1Char('-') + q + QLatin1Char(' ') + n; break;
    case 10: neg = n + QLatin1Char(' ') + q + QLatin1Char('-'); break;
    case 11: neg = q + QLatin1Char(' ') + n + QLatin1Char('-'); break;
    case 12: neg = q + QStringLiteral(" -") + n; break;
    case 13: neg = n + QStringLiteral("- ") + q; break;
    case 14: neg = QLatin1Char('(') + q + QLatin1Char(' ') + n + QLatin1Char(')'); break;
    case 15: neg = QLatin1Char('(') + n + QLatin1Char(' ') + q + QLatin1Char(')'); break;
    default: neg = QLatin1Char('(') + q + n + QLatin1Char(')'); break;
    }
    return pos + QLatin1Char(';') + neg;
}

void XLSWriterBase::WriteRecord(quint16 id, QByteArray data)
{
    // The handler runs before the header is written, and the size is checked after it returns. A
    // body that is too long therefore throws before anything of the record reaches m_out.
    if (OnWriteData) {
        OnWriteData(*this, id, data);
        if (data.size() > MaxBuffsize())
            throw EExcelError(QStringLiteral("Data size too large, max %1 bytes").arg(MaxBuffsize()));
    }
    // The header takes four bytes, a 16-bit id and a 16-bit length. Code that saves a position for
    // later patching adds 4 to m_out.size() to get past it.
    Put16(m_out, id);
    Put16(m_out, unsigned(data.size()));
    m_out.append(data);
}

void XLSWriterBase::WriteRecord16(quint16 id, quint16 value)
{
    QByteArray d;
    Put16(d, value);
    WriteRecord(id, d);
}

void XLSWriterBase::BuildFontList()
{
    // Each distinct font is kept once, in order of first use. WriteFonts writes the list in this
    // order and WriteXFs turns positions in it into font indexes, so it must not change between
    // the two.
    m_fonts.clear();
    for (const CellFormat &f : Formats)
        if (!m_fonts.contains(f.Font))
            m_fonts.append(f.Font);
}

void XLSWriterBase::OpenFile()
{
    // An xls40 file has no globals, sheet names or fonts of its own: the sheet begins at once, and
    // this branch returns before any of the workbook setup below.
    if (m_version == xls40) {
        if (m_open)
            throw EExcelError(QStringLiteral("File is already open"));
        if (Trim(FileName).isEmpty())
            throw EExcelError(QStringLiteral("Filename is missing"));
        // Written whole by CloseFile; whether it can be is known now, and the
        // file keeps what it holds until then.
        if (!FileLayer::Current().MayWriteFile(FileName))
            throw EFileError(QStringLiteral("Cannot create \"%1\"").arg(FileName));
        m_out.clear();
        m_open = true;
        m_inGlobals = false;
        m_sheetIndex = 0;
        QByteArray bof;
        Put16(bof, 0x0400);
        Put16(bof, 0x0010);
        Put16(bof, 0);
        Put16(bof, 0);
        WriteRecord(0x0409, bof);
        // Labels are Windows-1252; without this record readers guess.
        WriteRecord16(0x0042, 1252);
        // The cell XF comes last, after twenty style XFs. The bodies are otherwise alike.
        for (int i = 0; i < 21; ++i) {
            QByteArray xf;
            Put8(xf, 0);                       // font
            Put8(xf, 0);                       // number format
            Put16(xf, i < 20 ? 0xFFF5 : 0x0001); // style XFs, then one cell XF
            Put16(xf, 0x0020);                 // bottom aligned
            Put16(xf, 0xCE00);                 // automatic colours, no pattern
            Put32(xf, 0);                      // no borders
            WriteRecord(0x0443, xf);
        }
        // Points at the body of the dimensions record, which is written as zeros here. CloseFile
        // fills in the used range, and the zeros stay if no cell is written.
        m_dimensionsPos = m_out.size() + 4;
        m_minRow = m_maxRow = m_minCol = m_maxCol = -1;
        WriteRecord(0x0200, QByteArray(10, '\0'));
        return;
    }

    for (const QString &name : Sheets)
        if (name.isEmpty())
            throw EExcelError(QStringLiteral("Sheet Name is missing"));
    if (m_open)
        throw EExcelError(QStringLiteral("File is already open"));
    if (Trim(FileName).isEmpty())
        throw EExcelError(QStringLiteral("Filename is missing"));

    // The storage becomes a member only after Create has succeeded. If Create throws, the writer
    // still counts as closed and holds no half-made container.
    auto storage = std::make_unique<CompoundFileWriter>();
    storage->Create(FileName);
    m_storage = std::move(storage);
    m_out.clear();
    m_out.reserve(1 << 16);
    m_sst.clear();
    m_sstIndex.clear();
    m_sstTotal = 0;
    m_boundSheetPos.clear();
    // Stays at -1 for xls50, which has no shared string table; WriteGlobals8 sets the real
    // position.
    m_sstPos = -1;
    m_open = true;
    m_inGlobals = true;
    m_sheetIndex = -1;
    // Has to run before the globals are written, since both the font records and the XFs are made
    // from this list.
    BuildFontList();
    if (m_version == xls97)
        WriteGlobals8();
    else
        WriteGlobals5();
    // With WriteGlobalData set, the globals stay open so that the caller can add records of its
    // own, and the caller must then call NextSheet before the first cell.
    if (!WriteGlobalData)
        NextSheet();
}

void XLSWriterBase::WriteFormats()
{
    const FormatSettings &fs = GlobalFormatSettings();
    // WriteXFs selects from this list by number: a TextFormat of value v, other than tfGeneral and
    // tfUser, uses index 49 + v, so value 1 means 50, "0.00". Reordering the entries or the
    // enumeration would give cells the wrong format.
    QList<QPair<int, QString>> formats = {
        {50, QStringLiteral("0.00")},
        {51, QStringLiteral("#,##0")},
        {52, QStringLiteral("#,##0.00")},
        {53, QStringLiteral("0.00%")},
        {54, CurrencyFormatText(QStringLiteral("#,##0"))},
        {55, CurrencyFormatText(QStringLiteral("#,##0.00"))},
        {56, DelphiToExcelFormat(fs.ShortDateFormat)},
        {57, DelphiToExcelFormat(fs.ShortTimeFormat)},
        {58, QStringLiteral("@")},
    };
    // The index follows the position in Formats, not a running count of user formats. If just the
    // third cell format is a user one, it gets 61, and 59 and 60 are not used.
    for (int i = 0; i < Formats.size(); ++i)
        if (Formats.at(i).TextFormat == tfUser)
            formats.append({kFirstUserFormat + i, Formats.at(i).TextFormatUser});
    for (const auto &f : formats) {
        QByteArray d;
        Put16(d, unsigned(f.first));
        if (m_version == xls97) {
            PutString16(d, f.second.left(255));
        } else {
            // In this layout the count is one byte and counts encoded bytes, so it is taken after
            // the conversion.
            const QByteArray text = ToWin1252(f.second.left(255));
            Put8(d, unsigned(text.size()));
            d.append(text);
        }
        WriteRecord(0x041E, d);
    }
}

// Builds the body of one XF record, 20 bytes for xls97 and 16 for xls50. Without a cell format it
// describes plain bottom-aligned, unfilled cells. Each property that differs from the default also
// sets its bit in usedAttr, which tells Excel that the XF carries its own value for that group.
QByteArray XLSWriterBase::XFData(int font, int format, quint16 type, quint8 usedAttr, const CellFormat *cf) const
{
    int horiz = 0, vert = 2;
    bool wrap = false;
    unsigned border = 0;
    int fore = 0x40, back = 0x41, pattern = 0;
    if (cf) {
        if (cf->HorizAlignment != chaGeneral || cf->VertAlignment != cvaBottom || cf->WrapText) {
            // The enumeration values go into the file as they are, so their order must match the
            // codes Excel uses for alignment.
            horiz = int(cf->HorizAlignment);
            vert = int(cf->VertAlignment);
            wrap = cf->WrapText;
            usedAttr |= 0x10;
        }
        if (cf->Border) {
            border = cf->Border;
            usedAttr |= 0x20;
        }
        if (cf->CellColor != xcNoColor) {
            // The cell colour is written as the pattern foreground, because a solid pattern (1)
            // paints with the foreground.
            fore = ExcelColorIndex(cf->CellColor);
            pattern = 1;
            usedAttr |= 0x40;
        }
        if (cf->Protection != cpLocked) {
            // The two low bits of the type hold locked (1) and hidden (2) and are replaced
            // together. A type of 0x0001 with just cpHidden becomes 0x0002.
            type = quint16((type & ~0x0003u) | ((cf->Protection & cpLocked) ? 1u : 0u) |
                           ((cf->Protection & cpHidden) ? 2u : 0u));
            usedAttr |= 0x80;
        }
    }
    // Horizontal alignment takes bits 0 to 2, wrapping bit 3, and vertical alignment starts at bit
    // 4. The default, 0 and 2 without wrapping, gives 0x20.
    const unsigned align = unsigned(horiz) | (wrap ? 0x08u : 0u) | (unsigned(vert) << 4);
    QByteArray d;
    Put16(d, unsigned(font));
    Put16(d, unsigned(format));
    Put16(d, type);
    const unsigned thin = 1, black = 8;
    if (m_version == xls97) {
        Put8(d, align);
        Put8(d, 0);        // rotation
        Put8(d, 0);        // indent
        Put8(d, usedAttr);
        // Line styles sit in the low 16 bits, four bits a side, with the left and right colours
        // above them. Left and right borders together give 0x04080011.
        quint32 lines = 0;
        if (border & cbLeft)
            lines |= thin | (black << 16);
        if (border & cbRight)
            lines |= (thin << 4) | (black << 23);
        if (border & cbTop)
            lines |= thin << 8;
        if (border & cbBottom)
            lines |= thin << 12;
        if (border & cbDiag)
            lines |= 1u << 30;   // diagonal down
        Put32(d, lines);
        // The top, bottom and diagonal colours find no room in the first word and go here, along
        // with the diagonal's line style and the fill pattern.
        quint32 more = quint32(pattern) << 26;
        if (border & cbTop)
            more |= black;
        if (border & cbBottom)
            more |= black << 7;
        if (border & cbDiag)
            more |= (black << 14) | (thin << 21);
        Put32(d, more);
        // Both fill colours share one word, seven bits each: the defaults 0x40 and 0x41 give
        // 0x20C0.
        Put16(d, unsigned(fore) | (unsigned(back) << 7));
    } else {
        Put8(d, align);
        Put8(d, usedAttr);
        // The older layout puts the bottom border into the fill word; the other three sides go
        // into the next one. Diagonal borders are not written here.
        quint32 a = unsigned(fore) | (unsigned(back) << 7) | (unsigned(pattern) << 16);
        if (border & cbBottom)
            a |= (thin << 22) | (black << 25);
        Put32(d, a);
        quint32 b = 0;
        if (border & cbTop)
            b |= thin | (black << 9);
        if (border & cbLeft)
            b |= (thin << 3) | (black << 16);
        if (border & cbRight)
            b |= (thin << 6) | (black << 23);
        Put32(d, b);
    }
    return d;
}

void XLSWriterBase::WriteXFs()
{
    // Fifteen style XFs come first, then the default cell XF at index 15. CellXF counts on exactly
    // sixteen: it returns 15 for cells without a format and 16 + i for the cell format at position
    // i.
    for (int i = 0; i < 16; ++i) {
        const int font = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        if (i == 15)
            WriteRecord(0x00E0, XFData(0, 0, 0x0001, 0, nullptr));
        else
            WriteRecord(0x00E0, XFData(font, 0, 0xFFF5, i == 0 ? 0 : 0xF4, nullptr));
    }
    // BIFF font numbering skips index 4. The four default fonts of xls97 are therefore 0 to 3 and
    // the next record is 5; the six of xls50 are 0 to 3, 5 and 6, and the next is 7. These bases
    // depend on the number of defaults in WriteFonts.
    const int fontBase = m_version == xls97 ? 5 : 7;
    for (int i = 0; i < Formats.size(); ++i) {
        const CellFormat &cf = Formats.at(i);
        const int fontIndex = int(m_fonts.indexOf(cf.Font));
        if (fontIndex < 0)
            throw EExcelError(QStringLiteral("Font index out of range"));
        int format = 0;
        if (cf.TextFormat == tfUser)
            format = kFirstUserFormat + i;
        else if (cf.TextFormat != tfGeneral)
            format = 49 + int(cf.TextFormat);
        // Bit 0x08 says the XF has its own font, which holds for each cell format; 0x04 is added
        // when it has a number format other than general.
        WriteRecord(0x00E0, XFData(fontIndex + fontBase, format, 0x0001, quint8(0x08 | (format ? 0x04 : 0)), &cf));
    }
}

QByteArray XLSWriterBase::FontRecordData(const ExcelFont &font) const
{
    QByteArray d;
    // The height is stored in twentieths of a point: size 10 gives 200. Sizes are held to 1 to
    // 409, so the largest value is 8180.
    Put16(d, unsigned(qBound(1, font.Size, 409) * 20));
    Put16(d, ((font.Style & xfsItalic) ? 0x0002u : 0u) | ((font.Style & xfsStrikeOut) ? 0x0008u : 0u));
    Put16(d, unsigned(ExcelColorIndex(font.Color)));
    Put16(d, (font.Style & xfsBold) ? 700 : 400);
    Put16(d, 0);
    static const unsigned underline[] = {0, 1, 2, 0x21, 0x22};
    // The underline value is used as an index, so the enumeration must have its values within 0 to
    // 4, in the order of this table.
    Put8(d, underline[int(font.Underline)]);
    Put8(d, 0);
    Put8(d, unsigned(font.Charset));
    Put8(d, 0);
    const QString name = font.Name.left(255);
    if (m_version == xls97) {
        Put8(d, unsigned(name.size()));
        // Font names are written wide whatever characters they hold, so the flag is fixed at 1.
        Put8(d, 1);
        for (const QChar c : name)
            Put16(d, c.unicode());
    } else {
        const QByteArray text = ToWin1252(name);
        Put8(d, unsigned(text.size()));
        d.append(text);
    }
    return d;
}

void XLSWriterBase::WriteFonts()
{
    const QByteArray def = FontRecordData(Font);
    // The defaults fill the low font indexes that the built-in XFs refer to. The fonts of the cell
    // formats follow in m_fonts order, and fontBase in WriteXFs must be changed along with this
    // number.
    const int defaults = m_version == xls97 ? 4 : 6;
    for (int i = 0; i < defaults; ++i)
        WriteRecord(0x0031, def);
    for (const ExcelFont &f : m_fonts)
        WriteRecord(0x0031, FontRecordData(f));
}

void XLSWriterBase::WriteStylesAndPalette()
{
    static const int styles[6][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    for (const auto &s : styles) {
        QByteArray d;
        // The top bit marks a built-in style, and the low bits name the XF it uses.
        Put16(d, unsigned(s[0]) | 0x8000u);
        Put8(d, unsigned(s[1]));
        Put8(d, 0xFF);
        WriteRecord(0x0293, d);
    }
    // The default colours, with index 47 made light grey.
    std::array<quint32, 56> palette = DefaultPalette;
    // The palette record starts at colour index 8, since the lower indexes are fixed, so index 47
    // is entry 39.
    palette[47 - 8] = 0xE3E3E3;
    QByteArray p;
    Put16(p, 56);
    for (quint32 rgb : palette) {
        Put8(p, (rgb >> 16) & 0xFF);
        Put8(p, (rgb >> 8) & 0xFF);
        Put8(p, rgb & 0xFF);
        Put8(p, 0);
    }
    WriteRecord(0x0092, p);
}

// Shared by the workbook globals and by EndSheet, which repeats the record in each xls50 sheet.
static QByteArray Window1Data()
{
    QByteArray d;
    for (unsigned v : {120u, 120u, 23820u, 15720u, 0x0038u, 0u, 0u, 1u, 600u})
        Put16(d, v);
    return d;
}

void XLSWriterBase::WriteGlobals8()
{
    QByteArray bof;
    Put16(bof, 0x0600);
    Put16(bof, 0x0005);
    Put16(bof, 0);
    Put16(bof, 1998);
    Put32(bof, 0);
    Put32(bof, 6);
    WriteRecord(0x0809, bof);
    QByteArray wa;
    Put16(wa, 1);
    Put8(wa, 0);
    wa.append('K');
    // The body has a fixed length of 112 bytes; the four bytes before it are followed by 108
    // spaces.
    wa.append(QByteArray(112 - wa.size(), ' '));
    WriteRecord(0x005C, wa);
    WriteRecord16(0x0042, 1200);
    WriteRecord16(0x0161, 0);
    QByteArray tabid;
    for (int i = 1; i <= Sheets.size(); ++i)
        Put16(tabid, unsigned(i));
    WriteRecord(0x013D, tabid);
    WriteRecord16(0x009C, 14);
    WriteRecord16(0x0019, 0);
    WriteRecord16(0x0012, (Options & soProtected) ? 1 : 0);
    WriteRecord16(0x0013, 0);
    WriteRecord16(0x01AF, 0);
    WriteRecord16(0x01BC, 0);
    WriteWindowAndFormats();
    WriteRecord16(0x0160, 1);
    for (const QString &name : Sheets) {
        QByteArray d;
        // The sheet's stream offset is not known yet, so zero holds its place. The saved position
        // lets NextSheet fill it in and CloseFile correct it later.
        Put32(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        PutString8(d, name.left(255));
        m_boundSheetPos.append(m_out.size() + 4);
        WriteRecord(0x0085, d);
    }
    QByteArray country;
    Put16(country, 1);
    Put16(country, 1);
    WriteRecord(0x008C, country);
    // The string table belongs here but is not known until the last cell is written. CloseFile
    // inserts it at this point, behind all the sheet entries, so their saved positions stay valid.
    m_sstPos = m_out.size();
}

void XLSWriterBase::WriteWindowAndFormats()
{
    WriteRecord(0x003D, Window1Data());
    WriteRecord16(0x0040, 0);
    WriteRecord16(0x008D, 0);
    WriteRecord16(0x0022, 0);
    WriteRecord16(0x000E, 1);
    WriteRecord16(0x01B7, 0);
    WriteRecord16(0x00DA, 0);
    WriteFormats();
    WriteXFs();
    WriteFonts();
    WriteStylesAndPalette();
}

void XLSWriterBase::WriteGlobals5()
{
    QByteArray bof;
    Put16(bof, 0x0500);
    Put16(bof, 0x0005);
    Put16(bof, 3515);
    Put16(bof, 1998);
    WriteRecord(0x0809, bof);
    QByteArray wa;
    Put8(wa, 0);
    wa.append(QByteArray(32 - wa.size(), ' '));
    WriteRecord(0x005C, wa);
    WriteRecord16(0x0042, 1252);
    WriteRecord16(0x009C, 14);
    // Announces how many of the external sheet records follow, one for each sheet; the 3 before a
    // name marks a sheet of this same workbook.
    WriteRecord16(0x0016, quint16(Sheets.size()));
    for (const QString &name : Sheets) {
        const QByteArray text = ToWin1252(name.left(253));
        QByteArray d;
        Put8(d, unsigned(text.size() + 1));
        Put8(d, 3);
        d.append(text);
        WriteRecord(0x0017, d);
    }
    WriteRecord16(0x0019, 0);
    WriteRecord16(0x0012, (Options & soProtected) ? 1 : 0);
    WriteRecord16(0x0013, 0);
    WriteWindowAndFormats();
    for (const QString &name : Sheets) {
        const QByteArray text = ToWin1252(name.left(255));
        QByteArray d;
        Put32(d, 0);
        Put8(d, 0);
        Put8(d, 0);
        Put8(d, unsigned(text.size()));
        d.append(text);
        m_boundSheetPos.append(m_out.size() + 4);
        WriteRecord(0x0085, d);
    }
}

void XLSWriterBase::NextSheet()
{
    if (!m_open)
        throw EExcelError(QStringLiteral("Call to NextSheet without OpenFile"));
    if (m_version == xls40 || m_sheetIndex + 1 >= Sheets.size())
        throw EExcelError(QStringLiteral("Sheet index out of range"));
    // A sheet in progress gets its closing records first; after the globals there is none to
    // finish. The end-of-file record below then closes whichever of the two came before.
    if (!m_inGlobals)
        EndSheet();
    WriteRecord(0x000A, QByteArray());
    m_inGlobals = false;
    ++m_sheetIndex;
    // The new sheet begins at the current end of m_out, so its offset must be taken before
    // BeginSheet appends anything.
    Set32(m_out, m_boundSheetPos.at(m_sheetIndex), quint32(m_out.size()));
    BeginSheet();
}

void XLSWriterBase::BeginSheet()
{
    QByteArray bof;
    if (m_version == xls97) {
        Put16(bof, 0x0600);
        Put16(bof, 0x0010);
        Put16(bof, 0);
        Put16(bof, 1998);
        Put32(bof, 0);
        Put32(bof, 6);
    } else {
        Put16(bof, 0x0500);
        Put16(bof, 0x0010);
        Put16(bof, 3515);
        Put16(bof, 1998);
    }
    WriteRecord(0x0809, bof);
    WriteRecord16(0x005E, 0);
    WriteRecord16(0x000D, 1);
    WriteRecord16(0x000C, 100);
    WriteRecord16(0x000F, 1);
    WriteRecord16(0x0011, 0);
    QByteArray delta;
    PutDouble(delta, 0.001);
    WriteRecord(0x0010, delta);
    WriteRecord16(0x005F, 1);
    WriteRecord16(0x002A, 0);
    WriteRecord16(0x002B, 0);
    WriteRecord16(0x0082, 1);
    WriteRecord(0x0080, QByteArray(8, '\0'));
    QByteArray rowHeight;
    Put16(rowHeight, 0);
    Put16(rowHeight, 255);
    WriteRecord(0x0225, rowHeight);
    QByteArray country;
    Put16(country, 1);
    Put16(country, 1);
    WriteRecord(0x008C, country);
    WriteRecord16(0x0081, 0x04C1);
    WriteRecord(0x0014, QByteArray());
    WriteRecord(0x0015, QByteArray());
    WriteRecord16(0x0083, 0);
    WriteRecord16(0x0084, 0);
    const double margins[4] = {PageSetup.MarginLeft, PageSetup.MarginRight, PageSetup.MarginTop,
                               PageSetup.MarginBottom};
    // Record ids 0x0026 to 0x0029 stand for left, right, top and bottom, so the array order
    // matters. A negative margin is left out and Excel's own default applies; zero is written.
    for (int i = 0; i < 4; ++i) {
        if (margins[i] < 0)
            continue;
        QByteArray m;
        PutDouble(m, margins[i]);
        WriteRecord(quint16(0x0026 + i), m);
    }
    QByteArray setup;
    Put16(setup, 0);
    Put16(setup, unsigned(PageSetup.ScalingFactor));
    Put16(setup, unsigned(PageSetup.StartingPage));
    Put16(setup, 1);
    Put16(setup, 1);
    const unsigned o = PageSetup.Options;
    Put16(setup, ((o & psoLeftToRight) ? 0x01u : 0u) | ((o & psoPortrait) ? 0x02u : 0u) |
                     ((o & psoNoColor) ? 0x08u : 0u) | ((o & psoDraftQuality) ? 0x10u : 0u) |
                     ((o & psoPrintNotes) ? 0x20u : 0u));
    Put16(setup, 600);
    Put16(setup, 600);
    PutDouble(setup, PageSetup.HeaderMargin);
    PutDouble(setup, PageSetup.FooterMargin);
    Put16(setup, unsigned(PageSetup.Copies));
    WriteRecord(0x00A1, setup);
    WriteRecord16(0x0016, 1);
    QByteArray ext;
    Put8(ext, 1);
    Put8(ext, 2);
    WriteRecord(0x0017, ext);
    WriteRecord(0x0000, QByteArray(m_reservedExtnames, '\0'));
    WriteRecord16(0x0055, 8);
    m_minRow = m_maxRow = m_minCol = m_maxCol = -1;
    // Just xls97 gets a dimensions record here. With -1, EndSheet skips the patching for xls50.
    m_dimensionsPos = -1;
    if (m_version == xls97) {
        QByteArray dim;
        // The placeholder describes a single cell, rows 0 to 1 and columns 0 to 1 with the ends
        // exclusive. It stays in place if the sheet receives no cells.
        Put32(dim, 0);
        Put32(dim, 1);
        Put16(dim, 0);
        Put16(dim, 1);
        Put16(dim, 0);
        m_dimensionsPos = m_out.size() + 4;
        WriteRecord(0x0200, dim);
    }
}

void XLSWriterBase::EndSheet()
{
    // The worksheet's extent, now that its cells are known.
    if (m_dimensionsPos >= 0 && m_maxRow >= 0 && m_dimensionsPos + 10 <= m_out.size()) {
        QByteArray &o = m_out;
        if (m_version == xls97) {
            Set32(o, m_dimensionsPos, quint32(m_minRow));
            // The end of a range is one past the last cell used: rows 2 to 9 are stored as 2 and
            // 10.
            Set32(o, m_dimensionsPos + 4, quint32(m_maxRow + 1));
            o[m_dimensionsPos + 8] = char(m_minCol & 0xFF);
            o[m_dimensionsPos + 9] = char(m_minCol >> 8);
            o[m_dimensionsPos + 10] = char((m_maxCol + 1) & 0xFF);
            o[m_dimensionsPos + 11] = char((m_maxCol + 1) >> 8);
        } else {
            const unsigned v[4] = {unsigned(m_minRow), unsigned(m_maxRow + 1), unsigned(m_minCol),
                                   unsigned(m_maxCol + 1)};
            for (int i = 0; i < 4; ++i) {
                o[m_dimensionsPos + 2 * i] = char(v[i] & 0xFF);
                o[m_dimensionsPos + 2 * i + 1] = char((v[i] >> 8) & 0xFF);
            }
        }
    }
    if (m_version == xls50)
        WriteRecord(0x003D, Window1Data());
    // The two values differ in bit 0x0200, which marks the sheet as selected, so the workbook
    // opens with just its first tab selected.
    unsigned options = m_sheetIndex == 0 ? 0x06B0 : 0x04B0;
    if (Options & soGridlines)
        options |= 0x0002;
    if (Options & soRowColHeadings)
        options |= 0x0004;
    QByteArray w2;
    Put16(w2, options);
    w2.append(QByteArray(m_version == xls97 ? 16 : 8, '\0'));
    WriteRecord(0x023E, w2);
    QByteArray sel;
    Put8(sel, 3);
    Put16(sel, 0);
    Put16(sel, 0);
    Put16(sel, 0);
    Put16(sel, 1);
    Put16(sel, 0);
    Put16(sel, 0);
    Put8(sel, 0);
    Put8(sel, 0);
    WriteRecord(0x001D, sel);
}

// Called before any part of a cell record is built, so a refused cell leaves both the stream and
// the used range unchanged. Rows and columns count from zero.
void XLSWriterBase::CheckCell(int col, int row) const
{
    if (!m_open)
        throw EExcelError(QStringLiteral("Can not write cells when file is closed"));
    // A row or column beyond the format's 16-bit and 8-bit fields would wrap
    // around and overwrite another cell.
    if (row < 0 || row > 65535 || col < 0 || col > 255)
        throw EExcelError(QStringLiteral("Cell R%1,C%2: Row or column out of range").arg(row).arg(col));
    // A cell record added now would land among the workbook globals instead of in a sheet.
    if (m_inGlobals)
        throw EExcelError(QStringLiteral("Can not write cells before the first worksheet"));
}

quint16 XLSWriterBase::CellXF(int formatIndex) const
{
    // The format index is not used for xls40: its cells all get XF 0, and an index out of range
    // raises no error there.
    if (m_version == xls40)
        return 0;
    if (formatIndex < 0)
        return 15;
    if (formatIndex >= Formats.size())
        throw EExcelError(QStringLiteral("Cell format index out of range"));
    return quint16(formatIndex + 16);
}

static void Extend(int &lo, int &hi, int v)
{
    // Both bounds start at -1, so the first value sets them both. After 5 and then 3 the range is
    // 3 to 5.
    if (lo < 0 || v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

void XLSWriterBase::WriteNumber(int col, int row, int formatIndex, double value)
{
    CheckCell(col, row);
    QByteArray d;
    Put16(d, unsigned(row));
    Put16(d, unsigned(col));
    Put16(d, CellXF(formatIndex));
    PutDouble(d, value);
    WriteRecord(0x0203, d);
    // The range grows after the record is written, so a record that WriteRecord refuses does not
    // count as used.
    Extend(m_minRow, m_maxRow, row);
    Extend(m_minCol, m_maxCol, col);
}

void XLSWriterBase::WriteString(int col, int row, int formatIndex, const QString &text)
{
    CheckCell(col, row);
    // An empty string writes no record, so the cell's format is not stored either and the used
    // range does not grow.
    if (text.isEmpty())
        return;
    QByteArray d;
    Put16(d, unsigned(row));
    Put16(d, unsigned(col));
    Put16(d, CellXF(formatIndex));
    if (m_version == xls97) {
        if (text.size() > 32767)
            throw EExcelError(
                QStringLiteral("Cell R%1,C%2: String length more than 32767 bytes").arg(row).arg(col));
        // The cell stores an index into the shared table, not the text. Repeated text reuses its
        // first index, which is why entries in m_sst must not be moved or removed while the file
        // is open.
        auto it = m_sstIndex.constFind(text);
        int index;
        if (it == m_sstIndex.constEnd()) {
            index = int(m_sst.size());
            m_sst.append(text);
            m_sstIndex.insert(text, index);
        } else {
            index = it.value();
        }
        ++m_sstTotal;
        Put32(d, quint32(index));
        WriteRecord(0x00FD, d);
    } else {
        const QByteArray bytes = ToWin1252(text);
        if (text.size() >= 256)
            throw EExcelError(QStringLiteral("Cell R%1,C%2: String length more than 255 bytes").arg(row).arg(col));
        Put16(d, unsigned(bytes.size()));
        d.append(bytes);
        d.append('\0');
        WriteRecord(0x0204, d);
    }
    Extend(m_minRow, m_maxRow, row);
    Extend(m_minCol, m_maxCol, col);
}

// The SST record and its CONTINUE records. A string that does not fit into
// the rest of a record starts the next one; a string longer than a record is
// split between characters, each continuation starting with its width flag.
QByteArray XLSWriterBase::SstRecords()
{
    const int max = MaxBuffsize();
    QList<QByteArray> records;
    QByteArray cur;
    Put32(cur, quint32(m_sst.size()));
    Put32(cur, quint32(m_sst.size()));
    for (const QString &s : m_sst) {
        const bool wide = !FitsLatin1(s);
        const int width = wide ? 2 : 1;
        // Three bytes go to the length and the width flag, the rest to the characters. If 4 bytes
        // are left in a record, a 10-character Latin-1 string needs 13 and so starts the next one.
        const qsizetype whole = 3 + s.size() * width;
        if (cur.size() + whole > max && cur.size() > 0) {
            records.append(cur);
            cur.clear();
        }
        Put16(cur, unsigned(s.size()));
        Put8(cur, wide ? 1 : 0);
        qsizetype done = 0;
        while (done < s.size()) {
            // Rounds down to whole characters: 5 bytes left hold two wide characters, and the last
            // byte stays unused.
            qsizetype room = (max - cur.size()) / width;
            if (room <= 0) {
                records.append(cur);
                cur.clear();
                // A continued string repeats the width flag but not its length, since the reader
                // is still counting down the length given at its start.
                Put8(cur, wide ? 1 : 0);
                continue;
            }
            const qsizetype take = qMin(room, s.size() - done);
            for (qsizetype k = done; k < done + take; ++k) {
                if (wide)
                    Put16(cur, s.at(k).unicode());
                else
                    Put8(cur, s.at(k).unicode());
            }
            done += take;
        }
    }
    // Added even when no string was written, so a table with zero counts is still produced.
    records.append(cur);

    // WriteRecord can append just to m_out, so the stream is set aside while the table's records
    // are collected in an empty array. The second swap puts the stream back and leaves the records
    // in saved. OnWriteData sees these records too.
    QByteArray saved;
    saved.swap(m_out);
    for (int i = 0; i < records.size(); ++i)
        WriteRecord(i == 0 ? 0x00FC : 0x003C, records.at(i));
    saved.swap(m_out);
    return saved;
}

void XLSWriterBase::CloseFile()
{
    if (!m_open)
        return;
    // Cleanup runs on each way out, exceptions included, so after a failed save the writer is
    // closed and its data is gone; the file has to be written again from OpenFile.
    struct Guard {
        XLSWriterBase *w;
        ~Guard() { w->Cleanup(); }
    } guard{this};

    if (m_version == xls40) {
        // Fills the placeholder from OpenFile with the first and one-past-last row and column, 16
        // bits each. The record's last two bytes stay zero.
        if (m_dimensionsPos >= 0 && m_maxRow >= 0) {
            const unsigned v[4] = {unsigned(m_minRow), unsigned(m_maxRow + 1), unsigned(m_minCol),
                                   unsigned(m_maxCol + 1)};
            for (int i = 0; i < 4; ++i) {
                m_out[m_dimensionsPos + 2 * i] = char(v[i] & 0xFF);
                m_out[m_dimensionsPos + 2 * i + 1] = char((v[i] >> 8) & 0xFF);
            }
        }
        QByteArray w1;
        for (unsigned v : {120u, 120u, 23820u, 15720u, 0u})
            Put16(w1, v);
        WriteRecord(0x003D, w1);
        unsigned options = (Options & soGridlines) ? 0x00B2 : 0x00B0;
        if (Options & soRowColHeadings)
            options |= 0x0004;
        QByteArray w2;
        Put16(w2, options);
        w2.append(QByteArray(8, '\0'));
        WriteRecord(0x023E, w2);
        WriteRecord(0x000A, QByteArray());
        // QSaveFile writes to a temporary file and replaces the target in commit, so a failed
        // write leaves an earlier file of that name as it was.
        QSaveFile f(FileName);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_out) != m_out.size() || !f.commit())
            throw EFileError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, f.errorString()));
        return;
    }

    // Sheets the caller never reached are still written, empty, because each has an entry in the
    // globals that needs a real offset.
    while (m_sheetIndex + 1 < Sheets.size())
        NextSheet();
    if (!m_inGlobals)
        EndSheet();
    if (m_version == xls97 && m_sstPos >= 0) {
        const QByteArray sst = SstRecords();
        m_out.insert(m_sstPos, sst);
        // All sheets lie behind the insertion point, so their offsets grow by the size of the
        // table: with 300 bytes inserted, 2000 becomes 2300. The uchar casts keep bytes from 0x80
        // up from being sign-extended where char is signed.
        for (qsizetype pos : m_boundSheetPos) {
            const quint32 old = quint32(uchar(m_out[pos])) | (quint32(uchar(m_out[pos + 1])) << 8) |
                                (quint32(uchar(m_out[pos + 2])) << 16) | (quint32(uchar(m_out[pos + 3])) << 24);
            Set32(m_out, pos, old + quint32(sst.size()));
        }
    }
    // Ends the last sheet, or the globals if no sheet was begun.
    WriteRecord(0x000A, QByteArray());
    m_storage->AddStream(m_version == xls97 ? QStringLiteral("Workbook") : QStringLiteral("Book"), m_out);
    m_storage->Close();
}

void XLSWriterBase::AbandonFile()
{
    // Must come before Cleanup, which destroys the storage. After a completed CloseFile m_storage
    // is already empty, so the destructor's call does not touch the finished file.
    if (m_storage)
        m_storage->Abandon();
    Cleanup();
}

// Drops the state of the open file and gives its memory back, but leaves settings such as Sheets,
// Formats and FileName alone, so the same writer can be opened again.
void XLSWriterBase::Cleanup()
{
    m_open = false;
    m_inGlobals = false;
    m_out.clear();
    m_out.squeeze();
    m_storage.reset();
    m_sst.clear();
    m_sstIndex.clear();
    m_fonts.clear();
    m_boundSheetPos.clear();
    m_sheetIndex = -1;
}
