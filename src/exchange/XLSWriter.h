#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CompoundFileWriter;

// Writes an Excel workbook record by record: BIFF8 (stream "Workbook") or
// BIFF5 (stream "Book") inside a structured-storage file, or a plain BIFF4
// worksheet file. The caller opens the file, writes number and string cells
// into the current worksheet, moves to the next worksheet when it wants and
// closes the file; the fixed workbook and worksheet records, fonts, number
// formats, cell formats and (BIFF8) the shared string table are written here.

enum XLSWriteVersion { xls40, xls50, xls97 };

// 65 colours: xcBlack, xc1 .. xc38, xcWhite, xc40 .. xc63, xcNoColor (the
// unnamed ones are their ordinals).
enum ExcelColor : int { xcBlack = 0, xcWhite = 39, xcNoColor = 64 };
// The BIFF colour index written for a colour (8 for black, 9 for white).
int ExcelColorIndex(int color);

enum ExcelFontStyle : unsigned { xfsBold = 1u, xfsItalic = 2u, xfsStrikeOut = 4u };
enum ExcelSubSuperscript { xssNone, xssSuperscript, xssSubscript };
enum ExcelUnderline { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };

struct ExcelFont {
    int Charset = 0;
    int Color = xcBlack;
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    unsigned Style = 0;   // ExcelFontStyle bits
    ExcelSubSuperscript SubSuperScript = xssNone;   // kept, never written
    ExcelUnderline Underline = xulNone;
    bool operator==(const ExcelFont &o) const
    {
        return Charset == o.Charset && Color == o.Color && Name == o.Name && Size == o.Size && Style == o.Style &&
               SubSuperScript == o.SubSuperScript && Underline == o.Underline;
    }
};

enum CellTextFormat { tfGeneral, tf2Dec, tf0Dec1000, tf2Dec1000, tfPercent, tfCurrency0Dec, tfCurrency2Dec, tfDate, tfTime,
                   tfText, tfUser };
enum CellProtection : unsigned { cpLocked = 1u, cpHidden = 2u };
enum CellHorizAlignment { chaGeneral, chaLeft, chaCenter, chaRight, chaFill, chaJustify, chaCenterAcross };
enum CellVertAlignment { cvaTop, cvaCenter, cvaBottom, cvaJustify };
enum CellBorder : unsigned { cbLeft = 1u, cbTop = 2u, cbRight = 4u, cbBottom = 8u, cbDiag = 16u };

struct CellFormat {
    QString Name;   // "Format " + index when empty
    ExcelFont Font;
    CellTextFormat TextFormat = tfGeneral;
    QString TextFormatUser;
    bool WrapText = false;
    int CellColor = xcNoColor;
    unsigned Protection = cpLocked;
    CellHorizAlignment HorizAlignment = chaGeneral;
    CellVertAlignment VertAlignment = cvaBottom;
    unsigned Border = 0;
};

enum SheetOption : unsigned { soGridlines = 1u, soRowColHeadings = 2u, soProtected = 4u };
enum PageSetupOption : unsigned { psoLeftToRight = 1u, psoPortrait = 2u, psoNoColor = 4u, psoDraftQuality = 8u,
                                   psoPrintNotes = 16u };

struct SheetPageSetup {
    int Copies = 1;
    double FooterMargin = 0.5;
    double HeaderMargin = 0.5;
    unsigned Options = psoPortrait;
    int ScalingFactor = 46;
    int StartingPage = 1;
    double MarginLeft = -1, MarginRight = -1, MarginTop = -1, MarginBottom = -1;   // negative: not written
};

class XLSWriterBase {
public:
    XLSWriterBase();
    virtual ~XLSWriterBase();
    XLSWriterBase(const XLSWriterBase &) = delete;
    XLSWriterBase &operator=(const XLSWriterBase &) = delete;

    QString FileName;
    QStringList Sheets{QStringLiteral("Sheet1")};
    ExcelFont Font;
    QList<CellFormat> Formats;
    unsigned Options = soGridlines | soRowColHeadings;
    SheetPageSetup PageSetup;
    QChar FuncArgSeparator;
    bool RecalcFormulas = true;
    QString StrTRUE = QStringLiteral("TRUE");
    QString StrFALSE = QStringLiteral("FALSE");
    bool WriteGlobalData = false;
    // Regional currency: symbol, positive order 0-3, negative order 0-15.
    QString CurrencyString = QStringLiteral("$");
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    // Called before each record is written; may change it.
    std::function<void(XLSWriterBase &sender, quint16 &header, QByteArray &data)> OnWriteData;

    XLSWriteVersion XLSVersion() const { return m_version; }
    void SetXLSVersion(XLSWriteVersion version);
    int ReservedExtnamesSize() const { return m_reservedExtnames; }
    void SetReservedExtnamesSize(int size);
    int CurrSheetIndex() const { return m_sheetIndex; }
    bool FileIsOpen() const { return m_open; }
    int MaxBuffsize() const { return m_version == xls97 ? 8224 : 2080; }

    void OpenFile();
    void NextSheet();
    void WriteNumber(int col, int row, int formatIndex, double value);
    void WriteString(int col, int row, int formatIndex, const QString &text);
    // Writes the workbook; a writer destroyed before this abandons it.
    void CloseFile();
    // Ends the workbook without writing it: the file keeps what it held.
    void AbandonFile();

    // The Excel form of a currency number part ("#,##0.00") by the regional order.
    QString CurrencyFormatText(const QString &numberPart) const;

private:
    void WriteRecord(quint16 id, QByteArray data);
    void WriteRecord16(quint16 id, quint16 value);
    void WriteGlobals8();
    void WriteGlobals5();
    void WriteFormats();
    void WriteXFs();
    void WriteFonts();
    void WriteStylesAndPalette();
    // The window, calculation and format records that BIFF5 and BIFF8 globals share.
    void WriteWindowAndFormats();
    void BeginSheet();
    void EndSheet();
    QByteArray SstRecords();
    void CheckCell(int col, int row) const;
    quint16 CellXF(int formatIndex) const;
    QByteArray FontRecordData(const ExcelFont &font) const;
    QByteArray XFData(int font, int format, quint16 type, quint8 usedAttr, const CellFormat *cf) const;
    void BuildFontList();
    void Cleanup();

    XLSWriteVersion m_version = xls50;
    int m_reservedExtnames = 256;
    bool m_open = false;
    bool m_inGlobals = false;
    int m_sheetIndex = -1;
    QByteArray m_out;                 // the whole stream, written on close
    std::unique_ptr<CompoundFileWriter> m_storage;
    QList<qsizetype> m_boundSheetPos;  // where each BOUNDSHEET's offset field lies
    qsizetype m_sstPos = -1;
    qsizetype m_dimensionsPos = -1;   // the current worksheet's DIMENSIONS data
    int m_minRow = -1, m_maxRow = -1, m_minCol = -1, m_maxCol = -1;
    QList<ExcelFont> m_fonts;
    QStringList m_sst;
    QHash<QString, int> m_sstIndex;
    int m_sstTotal = 0;
};

class XLSWriter : public XLSWriterBase {
public:
    using XLSWriterBase::XLSWriterBase;
};
