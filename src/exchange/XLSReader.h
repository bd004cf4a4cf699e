#pragma once
#include "exchange/ExcelMask.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

// Reads an Excel workbook record by record and reports what it finds through
// events: cells with their values and formats, worksheets, rows, columns and
// the text of formulas. BIFF8 and BIFF5 workbooks in a structured-storage file
// ("Workbook", "Book") and plain BIFF2 to BIFF5 worksheet files are read;
// nothing is written and nothing decrypted. Workbooks are untrusted input:
// every read is bounds-checked, only forward jumps are followed, and a damaged
// file gives an error, never a crash or an endless loop.

enum XLSErrorLevel { xelException, xelMessage, xelIgnore };
enum XLSFileVersion { xvNone, xvBIFF2, xvBIFF3, xvBIFF4, xvBIFF45, xvBIFF5, xvBIFF8 };

struct XLSFont {
    QString Name;
    double Size = 10;
    bool Bold = false, Italic = false, StrikeOut = false, Underline = false;
    int Charset = 0;
    int ColorIndex = 0;
    quint32 Color = 0;   // RGB, resolved through the palette at the end of a read
};

class XLSReader;
using IntegerEvent = std::function<void(XLSReader &sender, int value)>;
using RecordEvent = std::function<void(XLSReader &sender, int id, int length, const QByteArray &data)>;
using SheetEvent = std::function<void(XLSReader &sender, const QString &name, int index, bool &readIt)>;
using NotifyEvent = std::function<void(XLSReader &sender)>;
using BlankCellEvent = std::function<void(XLSReader &sender, int col, int row, int formatIndex)>;
using NumberCellEvent =
    std::function<void(XLSReader &sender, int col, int row, int formatIndex, double value, bool isFormulaValue)>;
using DateTimeCellEvent =
    std::function<void(XLSReader &sender, int col, int row, int formatIndex, SerialDateTime value, bool isFormulaValue)>;
using StringCellEvent = std::function<void(XLSReader &sender, int col, int row, int formatIndex,
                                            const QString &value, bool isFormulaValue)>;
using BoolCellEvent =
    std::function<void(XLSReader &sender, int col, int row, int formatIndex, bool value, bool isFormulaValue)>;
// Formatting: a 16-bit run count, then per run the first character and the font index, 16 bits each.
using RichCellEvent = std::function<void(XLSReader &sender, int col, int row, int formatIndex, const QString &value,
                                          const QByteArray &formatting)>;
using FormulaCellEvent = std::function<void(XLSReader &sender, int col, int row, const QString &formula)>;
using ColEvent = std::function<void(XLSReader &sender, int col1, int col2, int formatIndex, int width)>;
using RowEvent = std::function<void(XLSReader &sender, int row, int col1, int col2, int formatIndex, int height)>;

class XLSReader {
public:
    XLSReader();

    QString FileName;
    QString StrTRUE = QStringLiteral("TRUE");
    QString StrFALSE = QStringLiteral("FALSE");
    XLSErrorLevel ErrorLevel = xelMessage;
    QChar FuncArgSeparator;
    int Codepage() const { return m_codepage; }
    void SetCodepage(int codepage) { m_codepage = codepage < 0 ? 0 : codepage; }
    XLSFont DefaultFont;

    IntegerEvent OnProgress;
    RecordEvent OnRecord;
    RecordEvent OnUnhandled;
    SheetEvent OnSheet;
    NotifyEvent OnDimension;
    BlankCellEvent OnBlankCell;
    NumberCellEvent OnNumberCell;
    DateTimeCellEvent OnDateTimeCell;
    StringCellEvent OnStringCell;
    BoolCellEvent OnBoolCell;
    RichCellEvent OnRichCell;
    FormulaCellEvent OnFormulaCell;
    ColEvent OnCol;
    RowEvent OnRow;

    // Reads FileName to the end (or until told to stop), firing the events.
    // Failures while opening raise; failures inside a record go by ErrorLevel.
    // Does nothing while a read is under way.
    void Read();
    // The same for a workbook stream already taken out of its container
    // ("Workbook" when biff8, else "Book"); FileName is not used.
    void ReadWorkbookStream(const QByteArray &stream, bool biff8);

    // What the last read found.
    XLSFileVersion Version() const { return m_version; }
    const QStringList &SheetNames() const { return m_sheetNames; }
    int SheetIndex() const { return m_sheetIndex; }
    int FirstRow() const { return m_firstRow; }
    int LastRow() const { return m_lastRow; }
    int FirstCol() const { return m_firstCol; }
    int LastCol() const { return m_lastCol; }
    bool Date1904() const { return m_date1904; }
    const QList<XLSFont> &Fonts() const { return m_fonts; }
    const QStringList &Names() const { return m_names; }
    int SharedStringCount() const { return int(m_sst.size()); }
    QString SharedString(int index) const;

    // The text of a formula token stream, for the block version given; base
    // row and column offset the relative references of shared formulas.
    QString FormulaText(const QByteArray &tokens, const QByteArray &extra, XLSFileVersion version, int baseRow,
                        int baseCol) const;

private:
    struct Rec;
    struct ReadingScope;
    struct SheetEntry {
        QString name;
        quint32 pos = 0;
        int type = 0;
    };
    struct SstEntry {
        QString text;
        QByteArray runs;
    };

    void Clear();
    void ReadStream(const QByteArray &stream);
    bool HandleRecord(int id, const Rec &r);   // false: stop reading
    bool ReportError(const QString &message);  // false: stop reading
    void HandleBOF(int id, const Rec &r, bool &stop);
    void ReadSST(const Rec &first);
    void ReadFormula(int id, const Rec &r);
    void ReadSharedFormula(const Rec &r);
    void CachedResult(int row, int col, int xf, const Rec &r, int at);
    void NumberCell(int row, int col, int xf, double value, bool isFormula);
    bool IsDateXF(int xf) const;
    QString ReadString(const Rec &r, int at, int lengthBytes, bool wideAllowed, int *consumed = nullptr) const;
    QString Decode8(const QByteArray &bytes) const;
    int BlockVersionOf(int id, const Rec &r) const;

    bool m_reading = false;
    int m_codepage = 0;
    XLSFileVersion m_version = xvNone;
    XLSFileVersion m_blockVersion = xvNone;
    int m_maxRecord = 2080;

    // The stream being read.
    const QByteArray *m_stream = nullptr;
    qsizetype m_pos = 0;
    qsizetype m_skipStringAt = -1;
    int m_recordNo = 0;
    bool m_stop = false;
    int m_skipDepth = 0;   // > 0 while skipping a chart or macro sheet
    qint64 m_sharedBudget = 0;

    QList<QByteArray> m_xfs;
    std::map<int, ExcelMask> m_formats;   // by format index
    QList<XLSFont> m_fonts;
    QList<quint32> m_palette;
    QStringList m_names;
    QStringList m_externNames;
    QList<SheetEntry> m_sheets;   // every BOUNDSHEET in order
    QStringList m_sheetNames;     // the names of the worksheets
    int m_worksheetCount = 0;
    struct Xti {
        int supbook, first, last;
    };
    QList<Xti> m_xti;
    int m_workbookCodepage = 0;
    bool m_date1904 = false;
    int m_sheetIndex = -1;
    int m_firstRow = -1, m_lastRow = -1, m_firstCol = -1, m_lastCol = -1;
    QList<SstEntry> m_sst;
};
