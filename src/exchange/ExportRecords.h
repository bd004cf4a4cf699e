#pragma once
// Writing records of one kind (responses, quick texts, contacts, History
// messages) out of the database: the chosen fields of each record as one row
// of a text file, a workbook or the lines to print, or every record as a
// file of its own in a folder. The export and print wizard, the database
// back-up and the archiving of old History records all run through here.
//
// Files are written under a temporary name and take their real name only
// when they are complete: a failed or cancelled run leaves the previous file
// as it was.

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class Table;
class XLSWriter;
class QSaveFile;

// What a run does with the records it writes.
enum ExportMode : int {
    emExport = 0,
    emPrint = 1,
    emBackUp = 2,
    emArchive = 3,   // each written record is deleted
};

// Folder formats of the records written one file each.
enum FolderExportFormat : int {
    fefRecordFile = 0,   // the program's record or message files
    fefBodyFiles = 1,    // HTML and plain text bodies
    fefPlainText = 2,    // plain text bodies only
};

// The table of a record kind; nullptr without a data module.
Table *ExportKindTable(int Kind);

// ---- Cells and rows ---------------------------------------------------------------

// The text of one field of the table's current record as an exported cell.
QString RecordCellText(Table &Table, int Kind, int FieldIndex);
// One row of comma-separated text: a cell holding a blank, a control
// character, a double quote or a comma is quoted with inner quotes doubled.
QString CsvRow(const QStringList &Cells);

// Where the rows of a run go. Open is called once before the first row,
// Finish once after the last one; a run that ends early calls Abandon, which
// drops what was written: a file named keeps what it held.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    // False when the output cannot be written.
    virtual bool Open() = 0;
    // Numeric marks the cells that hold integers (number cells of a workbook).
    virtual void Row(const QStringList &Cells, const QVector<bool> &Numeric) = 0;
    virtual bool Finish() = 0;
    virtual void Abandon() = 0;
};

// The rows as lines to print, the cells joined by tabs; an empty row is left out.
class PrintRows : public ExportRows {
public:
    bool Open() override;
    void Row(const QStringList &Cells, const QVector<bool> &Numeric) override;
    bool Finish() override { return true; }
    void Abandon() override { Lines.clear(); }
    QStringList Lines;
};

// The rows as lines of delimited text (CR LF), an empty row left out.
class TextFileRows : public ExportRows {
public:
    TextFileRows(const QString &FileName, QChar Delimiter);
    ~TextFileRows() override;
    bool Open() override;
    void Row(const QStringList &Cells, const QVector<bool> &Numeric) override;
    bool Finish() override;
    void Abandon() override;

private:
    bool Flush();
    QString m_fileName;
    QChar m_delimiter;
    std::unique_ptr<QSaveFile> m_file;
    QString m_pending;
    int m_pendingRows = 0;
    bool m_failed = false;
};

// The rows as the sheet "Export" of a workbook. When a row past RowLimit
// (rows counted from 0, the caption row being row 0) has been written, the
// workbook is finished and the next one begun under a unique name (name_2.xls,
// name_3.xls ...); its first row stays empty.
class WorkbookRows : public ExportRows {
public:
    static constexpr int RowLimit = 65500;
    explicit WorkbookRows(const QString &FileName);
    ~WorkbookRows() override;
    bool Open() override;
    void Row(const QStringList &Cells, const QVector<bool> &Numeric) override;
    bool Finish() override;
    // The workbook being written is not written (those finished before it
    // stay).
    void Abandon() override;
    // The workbooks written, in order.
    QStringList FileNames;

private:
    void Begin(const QString &FileName);
    QString m_fileName;
    std::unique_ptr<XLSWriter> m_xls;
    int m_row = 0;
};

// ---- Runs -------------------------------------------------------------------------

// What printing the collected lines answered.
enum class PrintOutcome { Printed, Cancelled, Failed };
// Prints Lines (the print dialog is its business).
using PrintLinesFunc = std::function<PrintOutcome(const QStringList &Lines, const QString &Title)>;

struct ExportRun {
    int Mode = emExport;
    int Kind = 0;
    // The table to walk; nullptr: the table of the kind.
    Table *Source = nullptr;
    QString FileName;              // ".xls" a workbook, anything else text (unused when printing)
    QString PrintTitle;
    QVector<int> Fields;           // field positions; 999 every contact custom field
    bool CurrentRecords = false;   // keep the table's filter: only the shown records
    bool Report = true;            // messages to the user
    QChar Delimiter = QLatin1Char(',');
    // An empty table still gives a file of the caption row (the back-up).
    bool AllowEmpty = false;
    // Archive mode deletes the written records once the file is complete;
    // false leaves that to the caller.
    bool DeleteArchived = true;
    PrintLinesFunc Print;
};

// Writes the records of a run into one output. True when the output was
// completed; false when there was nothing to write, the user cancelled, or
// the output failed (told to the user when Report).
bool ExportRecordsToFile(const ExportRun &Run);
// The same with the arguments of the export wizard's routine. A delimiter of
// 0 means the comma.
bool ExportRecordsToFile(int Mode, int Kind, const QString &FileName, const QString &PrintTitle,
                         const QStringList &FieldCodes, bool CurrentRecords, bool Report, QChar Delimiter,
                         const PrintLinesFunc &Print = PrintLinesFunc());

// Writes every record of the kind as a file of its own into Folder (created
// when missing).
bool ExportRecordsToFolder(int Kind, const QString &Folder, bool ReplicateTree, int FolderFormat,
                           bool CurrentRecords, bool Report, bool BackUp);

// All records of a kind (filter off) with the kind's import fields, as
// comma-separated text.
bool BackUpToCSVFile(int Kind, const QString &FileName, bool ShowErrors);

// Writes the records of the table dated before Date (ordered by the date
// field) into FileName and, unless told otherwise, deletes them once the
// file is complete. True when none were that old. The table's filter and
// order are put back.
bool ArchiveRecordsBefore(int Kind, Table &Table, const QString &DateFieldName, SerialDateTime Date,
                          const QString &FileName, bool DeleteArchived = true);

// The field codes as field positions; texts that are no number are left out.
QVector<int> FieldCodesToIndexes(const QStringList &Codes);
// The caption of a field code ("All Custom Fields" for 999).
QString ExportFieldCaption(int Kind, int Code);

// ---- The wizard's choices ---------------------------------------------------------

// Wizard pages: what to export, file or folder, the fields.
enum ExportPage : int { epWhat = 0, epFileOrFolder = 1, epFields = 2 };
// The pages walked: printing 0 and 2, a file 0, 1 and 2, a folder 0 and 1.
QVector<int> ExportPageSequence(bool PrintMode, bool ToFile);
// The folder formats offered for a kind (codes 0 and 2 for contacts, else 0 to 2).
QVector<int> ExportFolderFormats(int Kind);
// The caption of a folder format for a kind.
QString ExportFolderFormatCaption(int Kind, int Format);
// A file name without an extension (shorter than two characters) gets ".xls".
QString ExportFileNameWithExtension(const QString &FileName);
// The folder an export starts in: the user's documents folder, or the home
// folder when there is none.
QString DefaultExportFolder();
// A file or folder the user typed for an export, as the path to write:
// "~/..." lies in the home folder and a name without a folder in the export
// folder, never wherever the program was started.
QString ExportTargetPath(const QString &Typed);

// The wizard's last choices, kept in Settings.ini under [Export_Defaults]
// ([Print_Defaults] when printing).
struct ExportDefaults {
    int ExportType = 0;
    int ExportFormat = 0;             // the position in the format list
    QString ExportFile;
    QString ExportFolder;
    QString ExportFields;             // "1"/"0" per field in list order
    bool ExportSelection = false;     // only the shown records
    bool ReplicateFolderTree = true;
    bool ExportToFile = true;
};
ExportDefaults ReadExportDefaults(const QString &IniFileName, bool PrintMode);
// Errors are ignored.
void WriteExportDefaults(const QString &IniFileName, bool PrintMode, const ExportDefaults &Defaults);
