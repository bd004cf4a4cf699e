#pragma once
// Importing one multi-column file (CSV, tab-separated text or an Excel
// workbook): every row becomes one record of the chosen kind through the
// mapping of its columns to fields.

#include "exchange/RecordImportExport.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// A loaded import file: its first two records, the delimiter found for a
// text file, and for a workbook the cells of its first worksheet (every row
// as long as the widest one).
struct ImportFileContent {
    QStringList HeaderRow;
    QStringList FirstRow;
    QChar Delimiter = QLatin1Char(',');
    bool Workbook = false;
    QVector<QStringList> Grid;
};

// Whether the file is read as a workbook (".xls", any case).
bool IsWorkbookFile(const QString &FileName);

// What keeps an import file from being read, told to the user: "The file
// /x/y.csv does not exist.", "... is a folder, not a file.", "The file ...
// cannot be read: <reason>"; empty when it can be opened.
QString ImportFileProblem(const QString &FileName);

// Reads what the mapping needs of the file: a text file's first two records
// with Delimiter, or, when it is null, with the delimiter told from the
// file's first records (DetectCsvDelimiter; a ".csv" file falls back to the
// comma, any other to the tab); a workbook's first worksheet whole. Raises
// "No file specified" for no name and "Load Error" for a text file without a
// record; reader errors propagate. Progress, when given, hears the workbook
// reader's percentage.
void LoadImportFile(const QString &FileName, ImportFileContent &Content,
                    const std::function<void(int Percent)> &Progress = {}, QChar Delimiter = QChar());

// The choices of a file import.
struct MultiColumnImport {
    int Kind = ikContacts;            // ImportRecordKind
    QString FileName;
    bool HasHeaderRow = false;        // the first non-empty row holds headings
    QChar Delimiter = QLatin1Char(',');
    const QVector<QStringList> *Grid = nullptr;   // the workbook's cells; nullptr: read the text file
    QStringList Mapping;              // destination code per column
    int DuplicateAction = 0;          // 0 skip, 1 replace, 2 copy
    bool UseProfiles = true;          // the values below instead of the file's
    QString Profiles;
    bool UseProducts = true;
    QString Products;
    bool UseFolder = true;
    QString Folder;
    bool UseKeywords = true;
    QString Keywords;
};

struct MultiColumnImportResult {
    int Handed = 0;        // rows handed to the row routine
    int Imported = 0;      // of those, stored
    int Skipped = 0;       // of those, left out: their records are there already
    QStringList Errors;    // of those, refused, with why
    QList<int> ErrorLines; // where each refused one is in the file: its (first) line, or its row of a workbook (from 1)
    bool Workbook = false; // the file was a workbook: its records are rows, not lines
    QList<int> SkippedLines;  // lines of a text file that could not be read (from 1)
    bool Cancelled = false;   // the user cancelled the progress: nothing was kept
    bool Failed = false;      // the run failed as a whole: nothing was kept
};

// Runs the import in one transaction with a cancellable progress display.
// A broken line of a text file (a quote never closed) is left out and
// listed, whatever the delimiter, and the records after it are read; a row
// that raises is logged and the user asked whether to go on; Cancel on
// the progress display rolls the whole import back, so nothing of it stays;
// a failure of the run as a whole rolls back and is shown.
MultiColumnImportResult ImportMultiColumnFile(const MultiColumnImport &Import);

// What the report says of the lines a text file could not give: "1 line of
// the file could not be read and was skipped (line 3)."; empty for none.
QString SkippedLinesText(const QList<int> &Lines);

// What the report says of the records refused, after their number: where the
// first is and why, "line 4: No email specified for record", or "the first is
// line 4: ..." of several ("row" in a workbook).
QString RefusedRecordsText(const MultiColumnImportResult &Result);

// Tells the user how the import went; the wizard's modal result (1001 view
// the responses, 1002 view the quick texts, 1 done, 0 the wizard stays).
int ReportMultiColumnImport(int Kind, const MultiColumnImportResult &Result, bool SetupWizard);
