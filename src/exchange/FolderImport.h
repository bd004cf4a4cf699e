#pragma once
#include "exchange/RecordImportExport.h"
#include <QString>

// The choices of a folder import.
struct FolderImport {
    int Kind = ikQuickText;    // ImportRecordKind
    QString Folder;
    QString Filter;             // e.g. "*.kqt;*.htm;*.html;*.txt"
    bool IncludeSubfolders = false;
    int DuplicateAction = 2;    // 0 skip, 1 replace, 2 copy
    QString Profiles;           // relevance texts ("" all, "/1/3/" some)
    QString Products;
    QString QuickTextFolder;    // where quick texts go; their own subfolder is added
    QString Keywords;
};

// The outcome of a folder import.
struct FolderImportResult {
    int Processed = 0;          // files handed to a record routine
    int Imported = 0;           // of those, stored
    int Skipped = 0;            // of those, left out: their records are there already
    int Errors = 0;             // files refused (those that raised too)
    QString FirstError;         // why the first of them was refused
    bool Cancelled = false;     // the user stopped at an error question or cancelled
    bool Stopped = false;       // cancelled on the progress display: nothing was kept
};

// Imports every file of the folder (and its subfolders when asked) that
// matches the filter, each as one record of the kind, in one transaction,
// with a cancellable progress display. A file that raises is logged and the
// user is asked whether to go on (Yes, No, Yes to All; No ends the run and
// keeps what was imported). Cancel on the progress display rolls the whole
// import back. A ".txt" file beside an HTML
// file of the same name is imported through the HTML file when the filter
// takes HTML files.
FolderImportResult ImportFromFolder(const FolderImport &Import);

// The message that reports a folder import, and the wizard's modal result
// after it (1001 view the responses, 1002 view the quick texts, 1 done, 0 the
// wizard stays). SetupWizard: quick texts imported for the setup wizard ask
// no question.
int ReportFolderImport(int Kind, const FolderImportResult &Result, bool SetupWizard);

// The warning that none of Count records of the import's Source ("file",
// "folder") could be imported: "Errors were encountered importing all 2
// records from your file.", for one record "An error was encountered
// importing the only record from your file."
QString AllRecordsFailedText(int Count, const QString &Source);

// The message that reports what an import did: the records it imported,
// those it skipped because they are there already and those it could not
// take (FirstError, when given, says why the first of them was refused),
// and for responses and quick texts that were imported whether to view
// them. Source ("file", "folder") names where the records came from. The
// wizard's modal result: 1001 or 1002 to view, 1 done, 0 the wizard stays
// (nothing imported and something refused).
// Note, when given, is a sentence added after the counts.
int ReportImported(int Kind, const ImportCounts &Counts, bool SetupWizard, const QString &Source = QStringLiteral("file"),
                   const QString &FirstError = QString(), const QString &Note = QString());
