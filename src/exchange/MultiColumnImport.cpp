/*
 * Previews a workbook or delimited text file, imports its rows into the table of the chosen kind
 * and words the outcome for the user. LoadImportFile reads a workbook's first sheet completely
 * into a grid, but only the heading and first row of a text file. ImportMultiColumnFile then takes
 * its rows from the grid when one is passed and otherwise parses the text file from its start.
 * Rows with content go, after an optional heading, to the row importer of their kind, all within
 * one transaction. The counts and messages gathered on the way are what ReportMultiColumnImport
 * turns into the final report.
 */
#include "exchange/MultiColumnImport.h"
#include "data/DataModule.h"
#include "data/TableHelpers.h"
#include "exchange/CsvParser.h"
#include "exchange/ExportRecords.h"
#include "exchange/FolderImport.h"
#include "exchange/XLSReader.h"
#include "fields/Responses.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/FullTextIndex.h"
#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/ContactImportBatch.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "shared/Desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <climits>
#include <memory>

namespace {
const Routine kRoutine("ImportMultiColumnFile");

// The workbook's first worksheet as rows of cells.
class WorkbookGrid {
public:
    explicit WorkbookGrid(QVector<QStringList> &grid) : m_grid(grid) {}

    // Keeps the grid rectangular whatever order the cells arrive in, so cells the sheet leaves out
    // read as empty strings. Set(2, 1, "x") on an empty grid makes the width 3, adds rows 0 and 1
    // with three empty cells each, then fills the last cell of row 1.
    void Set(int col, int row, const QString &text)
    {
        if (col < 0 || row < 0)
            return;
        if (col >= m_columns) {
            m_columns = col + 1;
            for (QStringList &r : m_grid)
                while (r.size() < m_columns)
                    r << QString();
        }
        while (m_grid.size() <= row)
            m_grid << QStringList(QList<QString>(m_columns));
        m_grid[row][col] = text;
    }

private:
    QVector<QStringList> &m_grid;
    int m_columns = 0;
};

void LoadWorkbook(const QString &FileName, ImportFileContent &Content, const std::function<void(int)> &Progress)
{
    WorkbookGrid grid(Content.Grid);
    XLSReader reader;
    reader.FileName = FileName;
    reader.StrTRUE = QStringLiteral("TRUE");
    reader.StrFALSE = QStringLiteral("FALSE");
    reader.ErrorLevel = xelMessage;
    reader.FuncArgSeparator = QLatin1Char(';');
    reader.SetCodepage(0);
    reader.OnSheet = [](XLSReader &, const QString &, int index, bool &readIt) { readIt = index == 0; };
    reader.OnStringCell = [&](XLSReader &, int col, int row, int, const QString &value, bool) {
        QString text = value;
        // Brings each kind of line break to "\n" before widening it to CRLF. The pair must go
        // first, or "\r\n" would turn into two breaks; "a\r\nb\rc" becomes "a\nb\nc" and ends as
        // three lines.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        grid.Set(col, row, text.replace(QLatin1Char('\n'), CRLF));
    };
    reader.OnNumberCell = [&](XLSReader &, int col, int row, int, double value, bool) {
        // Fifteen significant digits hide binary rounding: the sum 0.1 + 0.2 is written as "0.3",
        // not "0.30000000000000004".
        grid.Set(col, row, QString::number(value, 'g', 15));
    };
    reader.OnDateTimeCell = [&](XLSReader &, int col, int row, int, SerialDateTime value, bool) {
        grid.Set(col, row, DateTimeToStr(value));
    };
    reader.OnBoolCell = [&](XLSReader &, int col, int row, int, bool value, bool) {
        grid.Set(col, row, value ? QStringLiteral("True") : QStringLiteral("False"));
    };
    if (Progress)
        reader.OnProgress = [&](XLSReader &, int percent) { Progress(percent); };
    reader.Read();
    // Row 0 is copied without checking that it holds headings; HasHeaderRow settles that at the
    // import. A sheet of one row leaves FirstRow empty.
    if (!Content.Grid.isEmpty())
        Content.HeaderRow = Content.Grid.at(0);
    if (Content.Grid.size() >= 2)
        Content.FirstRow = Content.Grid.at(1);
}

// From this many rows on, an import may rebuild the full-text index once.
constexpr qint64 BulkRows = 1000;

// The number of lines of a text file: at least its number of records.
qint64 CountLines(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return lines;
}

// True also for a list without fields, which is how the import loop passes over the end of a text
// file. A cell holding a single space counts as filled.
bool AllEmpty(const QStringList &fields)
{
    for (const QString &f : fields)
        if (!f.isEmpty())
            return false;
    return true;
}

// The progress display of the run, closed (with the completion beep after
// many rows) whatever the outcome.
class ImportProgress {
public:
    ImportProgress(int kind, int maximum) : m_kind(kind), m_maximum(maximum) {}
    ~ImportProgress() { Close(); }
    // False when the user has cancelled.
    bool Update(int row)
    {
        AppServices &app = *Services().appServices;
        if (!m_open) {
            app.ShowProgress(ImportProgressCaption(m_kind), m_maximum, true);
            m_open = true;
        }
        // Redrawn for rows 1, 30, 60 and so on, with row - 1 as the number already done;
        // cancellation is still checked on each call.
        if (row <= 1 || row % 30 == 0)
            app.UpdateProgress(row - 1, QStringLiteral("Processing record %1").arg(row));
        return app.ProcessingCancelled() != AppServices::Cancelled;
    }
    // Clearing m_open first makes further calls, the destructor's included, do nothing. The beep
    // needs more than 100 handed rows, so the default of 0 closes silently.
    void Close(int handed = 0)
    {
        if (!m_open)
            return;
        m_open = false;
        Services().appServices->HideProgress();
        if (handed > 100 && Options().BeepOnCompletingSlowOperation)
            Services().desktop->Beep(0);
    }

private:
    int m_kind;
    int m_maximum;
    bool m_open = false;
};
} // namespace

bool IsWorkbookFile(const QString &FileName)
{
    // Compares the whole suffix: "LIST.XLS" is a workbook, while "list.xlsx" is not and would be
    // read as text by LoadImportFile.
    return QFileInfo(FileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
}

// Gives the reason the file cannot be used, or an empty string when it can. Opening it tests the
// read access for real, and the folder test comes first to give a clearer message than a failed
// open.
QString ImportFileProblem(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return QStringLiteral("The file %1 does not exist.").arg(FileName);
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file.").arg(FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file %1 cannot be read: %2").arg(FileName, file.errorString());
    return QString();
}

void LoadImportFile(const QString &FileName, ImportFileContent &Content, const std::function<void(int)> &Progress,
                    QChar Delimiter)
{
    // Clears what an earlier load left, so that a text file does not keep the grid of a workbook
    // chosen before it.
    Content = ImportFileContent();
    if (FileName.isEmpty())
        throw EError(QStringLiteral("No file specified"));
    if (IsWorkbookFile(FileName)) {
        Content.Workbook = true;
        LoadWorkbook(FileName, Content, Progress);
        return;
    }
    if (!QFileInfo(FileName).isFile())
        throw EFileError(QStringLiteral("Cannot open file \"%1\"").arg(FileName));
    if (Delimiter.isNull()) {
        const bool csv = QFileInfo(FileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
        Delimiter = DetectCsvFileDelimiter(FileName, csv ? QLatin1Char(',') : QLatin1Char('\t'));
    }
    // Handed back to the caller, since the import needs the same delimiter as the preview to split
    // the columns alike.
    Content.Delimiter = Delimiter;
    if (!ReadCsvHeader(FileName, Content.HeaderRow, &Content.FirstRow, Content.Delimiter))
        throw EError(QStringLiteral("Load Error"));
}

// An error inside the try block sets Failed and shows a dialog instead of reaching the caller.
// After a cancelled or failed run the counts keep the values they had reached, so test those two
// flags before using them.
MultiColumnImportResult ImportMultiColumnFile(const MultiColumnImport &Import)
{
    Log(kRoutine, QStringLiteral("Start: ") + Import.FileName);
    Hourglass hourglass = ShowHourglass();
    MultiColumnImportResult result;
    result.Workbook = Import.Grid != nullptr;
    AppServices &app = *Services().appServices;
    // Clears a cancellation left from an earlier run, which would otherwise stop this one at its
    // first Update.
    app.SetProcessingCancelled(AppServices::Running);
    const bool workbook = Import.Grid != nullptr;
    // The number of records in a text file is not known ahead, so INT_MAX lets the loop start and
    // the parser ends it; the progress display gets 0 as its maximum instead.
    const int rowCount = workbook ? int(Import.Grid->size()) : INT_MAX;
    Log(kRoutine, QStringLiteral("Row Count: ") + QString::number(rowCount));
    ImportProgress progress(Import.Kind, workbook ? rowCount : 0);
    try {
        if (!theDataModule || !theDataModule->DatabaseOpen())
            throw EDatabaseError(QStringLiteral("The database is not open"));
        CsvParser parser;
        if (!workbook) {
            parser.SetDelimiter(Import.Delimiter);
            parser.SetSkipBrokenLines(true);
            parser.Open(Import.FileName);
        }
        // One transaction for the whole file: a cancelled import leaves
        // nothing of itself behind, and the rows are written at full speed.
        // The views of the tables follow once, at the end, not row by row.
        const bool sources = theDataModule->DataSourcesEnabled();
        theDataModule->DisableDataSources();
        // Declared before the transaction and so destroyed after it: the views return once the
        // data is settled. They stay off if they were off on entry.
        auto enable = qScopeGuard([sources] {
            if (sources && theDataModule)
                theDataModule->EnableDataSources();
        });
        LocalTransaction transaction(theDataModule->DBVdr());
        // Many rows: the table's full-text index is rebuilt once at the end
        // instead of being kept in step row by row, when that is the cheaper.
        std::unique_ptr<FullTextBulkWrite> bulk;
        Table *table = ExportKindTable(Import.Kind);
        const qint64 rows = workbook ? rowCount : CountLines(Import.FileName);
        // Needs at least 1000 rows that also make up a sixteenth of the table: 1000 rows qualify
        // against 16000 records (1000 * 16 = 16000), but not against 20000.
        if (transaction.Own() && table && rows >= BulkRows && rows * 16 >= table->RecordCount())
            bulk = std::make_unique<FullTextBulkWrite>(theDataModule->DBVdr(), table->TableName());
        // Contacts are written in bulk once the contacts cursor is open and
        // unfiltered (a filtered one keeps the look-ups until a miss has
        // switched its filter off).
        std::unique_ptr<ContactImportBatch> contacts;
        bool headerPending = Import.HasHeaderRow;
        QStringList headings;
        bool more = rowCount > 0;
        int k = 0;
        int number = 0;
        while (more) {
            ++number;
            if (!progress.Update(number)) {
                result.Cancelled = true;
                break;
            }
            try {
                QStringList fields;
                if (workbook) {
                    // Both k and more are settled before the row is handled, so a row that raises
                    // is not tried again. Afterwards k is the row number counted from 1, as
                    // ErrorLines needs: the row at index 1 is reported as row 2.
                    fields = Import.Grid->at(k++);
                    more = k < rowCount;
                } else if (parser.Next()) {
                    fields = parser.Fields();
                } else {
                    more = false;
                }
                if (AllEmpty(fields))
                    continue;
                // Empty rows were passed over above, so the heading is the first row with content,
                // even when blank lines precede it.
                if (headerPending) {
                    headerPending = false;
                    headings = fields;
                    continue;
                }
                QString error;
                ImportOutcome outcome = ImportOutcome::Refused;
                switch (Import.Kind) {
                case ikResponses:
                    outcome = ImportResponseRow(Import.Mapping, fields, Import.DuplicateAction, Import.UseProfiles,
                                                Import.Profiles, Import.UseProducts, Import.Products, error);
                    break;
                case ikQuickText:
                    outcome = ImportQuickTextRow(Import.Mapping, fields, Import.DuplicateAction, Import.UseProfiles,
                                                 Import.Profiles, Import.UseProducts, Import.Products, Import.UseFolder,
                                                 Import.Folder, Import.UseKeywords, Import.Keywords, error);
                    break;
                case ikContacts:
                    // Tried again at each row until the batch can be made; up to then
                    // ImportContactRow gets a null pointer.
                    if (!contacts && ContactImportBatch::Ready())
                        contacts = std::make_unique<ContactImportBatch>();
                    outcome = ImportContactRow(Import.Mapping, fields, headings, Import.DuplicateAction == 1, error,
                                               contacts.get());
                    break;
                default: outcome = ImportHistoryRow(Import.Mapping, fields, error); break;
                }
                // Reached only when the row importer returned, so a row that raised appears in
                // neither Handed nor Errors.
                ++result.Handed;
                switch (outcome) {
                case ImportOutcome::Imported: ++result.Imported; break;
                case ImportOutcome::Skipped: ++result.Skipped; break;
                case ImportOutcome::Refused:
                    result.Errors << error;
                    result.ErrorLines << (workbook ? k : parser.RecordLine());
                    break;
                }
            } catch (const std::exception &e) {
                LogError(kRoutine, e);
                // Any answer but Yes leaves the loop without setting Cancelled, so the rows
                // imported so far are still committed below.
                if (MessageDlg(QStringLiteral("An error was encountered processing line %1:\r\n\r\n%2\r\n\r\nDo you "
                                              "want to continue importing?")
                                   .arg(number)
                                   .arg(ErrorText(e)),
                               MsgKind::Warning, mbYesNo) != mrYes)
                    break;
            }
        }
        result.SkippedLines = parser.SkippedLines();
        for (int line : std::as_const(result.SkippedLines))
            Log(kRoutine, QStringLiteral("Line %1 could not be read and was skipped").arg(line));
        if (result.Cancelled) {
            Log(kRoutine, QStringLiteral("Cancelled: nothing of the import is kept"));
        } else {
            // Both must finish before Commit, so that their work belongs to the transaction; an
            // exception in either skips the commit and sets Failed.
            if (contacts)
                contacts->Finish();
            if (bulk)
                bulk->Finish();
            transaction.Commit();
        }
    } catch (const std::exception &e) {
        result.Failed = true;
        // Closed before the message box appears; the Close after the try block then finds nothing
        // open and does not beep.
        progress.Close();
        Log(kRoutine, QStringLiteral("ERROR 2: ") + ErrorText(e));
        MessageDlg(ErrorText(e), MsgKind::Error, mbOK);
    }
    if (result.Cancelled || result.Failed) {
        // The names remembered for look-ups may name records that are gone.
        ResetResponseNameCache();
    }
    progress.Close(result.Handed);
    Log(kRoutine, QStringLiteral("End, process count: ") + QString::number(result.Handed));
    return result;
}

QString SkippedLinesText(const QList<int> &Lines)
{
    if (Lines.isEmpty())
        return QString();
    if (Lines.size() == 1)
        return QStringLiteral("1 line of the file could not be read and was skipped (line %1).").arg(Lines.first());
    return QStringLiteral("%1 lines of the file could not be read and were skipped (the first is line %2).")
        .arg(Lines.size())
        .arg(Lines.first());
}

QString RefusedRecordsText(const MultiColumnImportResult &Result)
{
    if (Result.Errors.isEmpty())
        return QString();
    const QString place = (Result.Workbook ? QStringLiteral("row %1") : QStringLiteral("line %1"))
                              .arg(Result.ErrorLines.value(0));
    return (Result.Errors.size() == 1 ? place : QStringLiteral("the first is ") + place) + QStringLiteral(": ") +
           Result.Errors.first();
}

int ReportMultiColumnImport(int Kind, const MultiColumnImportResult &Result, bool SetupWizard)
{
    // No message here: a failed run has already shown its own, and a cancelled one was ended by
    // the user.
    if (Result.Cancelled || Result.Failed)
        return 0;
    const QString lines = SkippedLinesText(Result.SkippedLines);
    // Handed includes refused rows, so a file whose rows were all refused still gets the full
    // report below.
    if (Result.Handed == 0) {
        MessageDlg(QStringLiteral("No records valid were found in your import file.") +
                       (lines.isEmpty() ? QString() : QStringLiteral("  ") + lines),
                   MsgKind::Warning, mbOK);
        return 0;
    }
    ImportCounts counts;
    counts.Imported = Result.Imported;
    counts.Skipped = Result.Skipped;
    counts.Refused = int(Result.Errors.size());
    return ReportImported(Kind, counts, SetupWizard, QStringLiteral("file"), RefusedRecordsText(Result), lines);
}
