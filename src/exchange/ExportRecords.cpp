/*
 * Writes the records of one table to a printout, a delimited text file, an .xls workbook or a
 * folder of single files, and holds the choices behind the export wizard. ExportRecordsToFile is
 * the common path: it picks an ExportRows output, opens it, walks the table inside a RunScope,
 * turns fields into cells with RecordCellText and hands each row to the output, which ends in
 * Finish or Abandon. Backing up and archiving only fill an ExportRun and call it. Archived records
 * are deleted after the file is finished and the RunScope has ended. ExportRecordsToFolder has its
 * own walk under the same RunScope.
 */
#include "exchange/ExportRecords.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/RecordRoutines.h"
#include "data/AttachmentSets.h"
#include "exchange/RecordFiles.h"
#include "exchange/XLSWriter.h"
#include "exchange/RecordImportExport.h"
#include "fields/CustomFields.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/FileLayer.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include "shared/StringLists.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// The flag belongs to the application services, not to a run, so both export functions set it to
// Running before they start; otherwise an earlier cancel would stop the next run at its first
// record.
bool Cancelled() { return Services().appServices->ProcessingCancelled() == AppServices::Cancelled; }

// A memo as one cell: trailing line breaks dropped, CR LF made LF.
QString MemoCellText(QString text)
{
    // Trimmed before the replacement, so that a lone CR or LF at the end goes too. "a\r\nb\r\n"
    // becomes "a\r\nb" here and "a\nb" below.
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

struct ExportRunText {
    QString Caption;
    QString Text;   // with %d for the record number
};

// A back-up, archive or print run differs from an export only in this wording as far as the
// progress display goes; an unlisted mode gets the export wording.
ExportRunText RunText(int Mode)
{
    switch (Mode) {
    case emPrint: return {QStringLiteral("Printing Records"), QStringLiteral("Printing record %d")};
    case emBackUp: return {QStringLiteral("Backing Up Records"), QStringLiteral("Backing up record %d")};
    case emArchive: return {QStringLiteral("Archiving Records"), QStringLiteral("Archiving record %d")};
    default: return {QStringLiteral("Exporting Records"), QStringLiteral("Exporting record %d")};
    }
}

// The columns that CustomFieldMapIndex expands to. For kinds other than contacts, or when there is
// no list, the result is empty and that field code adds no column at all.
QStringList CustomFieldNames(int Kind)
{
    if (Kind != ikContacts)
        return {};
    const QStringList *list = GetCustomFieldList(0);
    return list ? *list : QStringList();
}

// What every run sets up around its walk through the table and puts back
// afterwards, whatever the outcome: the filter, the current record, the
// data sources, the locks, the hourglass and the progress display.
class RunScope {
public:
    // The filter state and the key are read before anything is changed, because switching the
    // filter off can move the current record. With currentRecords true the filter stays on and the
    // walk covers only the records it lets through.
    RunScope(Table &table, bool currentRecords) : m_table(table), m_hourglass(ShowHourglass())
    {
        m_filtered = table.Filtered();
        // -1 stands for "no record to return to"; the destructor tests for it.
        m_key = table.IsEmpty() ? -1 : table.CurrentKey();
        if (theDataModule) {
            m_dataSources = theDataModule->DataSourcesEnabled();
            theDataModule->DisableDataSources();
            theDataModule->LockAllTables();
        }
        if (!currentRecords && m_filtered)
            table.SetFiltered(false);
    }
    ~RunScope()
    {
        // An exception must not leave a destructor, so failures are logged. Catching them here
        // also lets the unlocking and the hiding of the progress display below go ahead.
        try {
            // The filter comes back before the key, so that the record is looked up in the same
            // set of records it was current in.
            if (m_table.Filtered() != m_filtered)
                m_table.SetFiltered(m_filtered);
            if (m_key >= 0)
                m_table.GotoKey(m_key);
        } catch (const std::exception &e) {
            LogError(Routine("ExportRun"), e);
        } catch (...) {
            LogError(Routine("ExportRun"), QStringLiteral("Unknown error"));
        }
        if (theDataModule) {
            theDataModule->UnlockAllTables();
            // Data sources that were already disabled before the run stay disabled.
            if (m_dataSources)
                theDataModule->EnableDataSources();
        }
        // False when the run ended before its first record, for instance on an empty table; then
        // there is no display to hide and no beep.
        if (m_progress) {
            Services().appServices->HideProgress();
            if (m_count > 100 && Options().BeepOnCompletingSlowOperation)
                Services().desktop->Beep(0);
        }
    }
    // Shows the progress of record Number; false when the user cancelled.
    bool Progress(const ExportRunText &text, int number, int total)
    {
        AppServices &app = *Services().appServices;
        // Shown with the first record rather than in the constructor, so a run that finds nothing
        // to export never flashes a progress window.
        if (!m_progress) {
            app.ShowProgress(text.Caption, total, true);
            m_progress = true;
        }
        // Kept for the destructor, which beeps only after a run that got past record 100.
        m_count = number;
        app.UpdateProgress(number, QString(text.Text).replace(QStringLiteral("%d"), QString::number(number)));
        // Asked after the update, for each record. On false the caller stops before it exports the
        // record just announced.
        return !Cancelled();
    }

private:
    Table &m_table;
    Hourglass m_hourglass;
    bool m_filtered = false;
    qint64 m_key = -1;
    bool m_dataSources = true;
    bool m_progress = false;
    int m_count = 0;
};

// Lets the run code state its errors unconditionally; a silent run passes report as false and
// learns of the failure from the return value alone.
void ErrorBox(bool report, const QString &text)
{
    if (report)
        Services().prompter->Message(text, MsgKind::Error, mbOK);
}
} // namespace

// Null before the data module exists and for an unknown kind. Both export functions treat that as
// a failure.
Table *ExportKindTable(int Kind)
{
    if (!theDataModule)
        return nullptr;
    switch (Kind) {
    case ikResponses: return theDataModule->tblResponses;
    case ikQuickText: return theDataModule->tblQuickText;
    case ikContacts: return theDataModule->tblContacts;
    case ikHistory: return theDataModule->tblHistory;
    default: return nullptr;
    }
}

// Uses the same joining routine as TextFileRows::Row, but adds no line end.
QString CsvRow(const QStringList &Cells) { return GetDelimitedTextWith(Cells, QLatin1Char(',')); }

// Works on the record the table stands on. Fields whose stored value is an index or a code are
// replaced by readable text first, by kind and field name; whatever is left is formatted by data
// type. The name tests must therefore stay ahead of the type switch, or an index such as a profile
// number would be written as a bare number.
QString RecordCellText(Table &Table, int Kind, int FieldIndex)
{
    Field field = Table.Fields(FieldIndex);
    const QString name = field.FieldName();
    if (Kind == ikResponses || Kind == ikQuickText) {
        QString out;
        if (name == QLatin1String("RelevantProfiles")) {
            ProfileIndexesToNames(field.AsString(), QStringLiteral("/"), QStringLiteral(","), out);
            return out;
        }
        if (name == QLatin1String("RelevantProducts")) {
            ProductIndexesToNames(field.AsString(), QStringLiteral("/"), QStringLiteral(","), out);
            return out;
        }
        if (name == QLatin1String("Shortcut"))
            return ShortcutText(field.AsInteger());
    }
    if (Kind == ikHistory) {
        if (name == FieldNames::History::AttachmentSetIndex) {
            QStringList entries;
            // An index of 0 or less means no attachment set, and the cell stays empty. Entries are
            // joined by LF, the same line break that memo cells use.
            if (field.AsInteger() > 0)
                GetAttachmentSetEntries(field.AsInteger(), entries);
            return entries.join(QLatin1Char('\n'));
        }
        if (name == FieldNames::History::Profile)
            return GetProfileName(field.AsInteger());
        if (name == FieldNames::History::ResponseID)
            return field.AsInteger() > 0 ? GetResponseNameByIndex(field.AsInteger()) : QString();
    }
    switch (field.DataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::AutoInc: return QString::number(field.AsLargeInt());
    case FieldType::Boolean: return field.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // A stored 0 counts as no date, like null, and gives an empty cell instead of the calendar's
    // day zero.
    case FieldType::Date: return field.IsNull() || field.AsFloat() == 0 ? QString() : DateToStr(field.AsFloat());
    case FieldType::DateTime:
        return field.IsNull() || field.AsFloat() == 0 ? QString() : DateTimeToStr(field.AsFloat());
    case FieldType::Memo: return MemoCellText(field.AsString());
    default: return field.AsString();
    }
}

// ---------------------------------------------------------------------------
// Outputs

bool PrintRows::Open()
{
    // Cleared so that a second Open does not print the rows of an earlier run. The caption row is
    // collected here as well, as the first line.
    Lines.clear();
    return true;
}

void PrintRows::Row(const QStringList &Cells, const QVector<bool> &)
{
    if (!Cells.isEmpty())
        Lines << Cells.join(QLatin1Char('\t'));
}

TextFileRows::TextFileRows(const QString &FileName, QChar Delimiter) : m_fileName(FileName), m_delimiter(Delimiter) {}

TextFileRows::~TextFileRows() { Abandon(); }

bool TextFileRows::Open()
{
    // Asked before the QSaveFile is created, so a refused name leaves nothing on disk.
    if (!FileLayer::Current().MayWriteFile(m_fileName))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // file keeps its content until Finish succeeds.
    m_file = std::make_unique<QSaveFile>(m_fileName);
    if (!m_file->open(QIODevice::WriteOnly)) {
        // m_file is non-null only while a file is open for writing; Flush, Finish and Abandon rely
        // on that.
        m_file.reset();
        return false;
    }
    return true;
}

void TextFileRows::Row(const QStringList &Cells, const QVector<bool> &)
{
    if (Cells.isEmpty())
        return;
    m_pending += GetDelimitedTextWith(Cells, m_delimiter) + CRLF;
    // Rows are gathered and written in batches of 20: the 20th row triggers the write and the
    // counter starts again at 0. A shorter last batch is written by Finish.
    if (++m_pendingRows >= 20)
        Flush();
}

// Writes the pending rows as UTF-8. A failure is remembered in m_failed, and later batches are
// then dropped without another attempt. Row ignores the result, so a write error surfaces when
// Finish flushes and gets false.
bool TextFileRows::Flush()
{
    if (!m_file)
        return false;
    if (!m_pending.isEmpty() && !m_failed && !FileLayer::Current().Write(*m_file, m_pending.toUtf8()))
        m_failed = true;
    m_pending.clear();
    m_pendingRows = 0;
    return !m_failed;
}

bool TextFileRows::Finish()
{
    if (!m_file)
        return false;
    // Flushed by hand: a write error that shows only with the last bytes must
    // not let the temporary file replace the old one.
    const bool ok = Flush() && m_file->flush() && m_file->commit();
    if (!ok)
        m_file->cancelWriting();
    m_file.reset();
    return ok;
}

// Discards the temporary file and leaves the target as it was. After Finish, or when called twice,
// m_file is null and nothing happens, which is why the destructor can call it unconditionally.
void TextFileRows::Abandon()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

WorkbookRows::WorkbookRows(const QString &FileName) : m_fileName(FileName) {}

WorkbookRows::~WorkbookRows() { Abandon(); }

// Starts one workbook file. It runs once from Open and again from Row each time a workbook is
// full.
void WorkbookRows::Begin(const QString &FileName)
{
    m_xls = std::make_unique<XLSWriter>();
    m_xls->SetXLSVersion(xls97);
    m_xls->Sheets = QStringList{QStringLiteral("Export")};
    m_xls->FuncArgSeparator = QLatin1Char(';');
    m_xls->FileName = FileName;
    m_xls->OpenFile();
    // Listed only after OpenFile has returned, so a name whose opening threw does not enter the
    // list. Abandon depends on this when it removes the last name.
    FileNames << FileName;
}

bool WorkbookRows::Open()
{
    // The workbook is written whole when it is finished; whether it can be
    // written at all is known now.
    if (!FileLayer::Current().MayWriteFile(m_fileName))
        return false;
    // Failures to start become a false result here; the same call from Row lets the exception
    // through to the handler in ExportRecordsToFile.
    try {
        Begin(m_fileName);
    } catch (const std::exception &) {
        m_xls.reset();
        return false;
    }
    return true;
}

void WorkbookRows::Row(const QStringList &Cells, const QVector<bool> &Numeric)
{
    for (int c = 0; c < Cells.size(); ++c) {
        bool ok = false;
        // value(c) gives false beyond the end of the list, so a short Numeric is allowed. A
        // numeric column still falls back to text when its cell does not parse: "42" is written as
        // a number, an empty cell as a string.
        const double value = Numeric.value(c) ? Cells.at(c).toDouble(&ok) : 0.0;
        if (ok)
            m_xls->WriteNumber(c, m_row, -1, value);
        else
            m_xls->WriteString(c, m_row, -1, Cells.at(c));
    }
    // Checked after the row is written. Past the limit the current workbook is closed and the
    // export goes on in a new file, whose unique name is derived from the original name, not from
    // the previous continuation.
    if (m_row > RowLimit) {
        m_xls->CloseFile();
        Begin(MakeUniqueFileName(m_fileName, QStringLiteral("_"), 0));
        m_row = 0;
    }
    ++m_row;
}

void WorkbookRows::Abandon()
{
    if (!m_xls)
        return;
    // Read before AbandonFile, which ends the open state. Only the file in progress is given up
    // and taken off the list; workbooks closed earlier by Row stay listed.
    const bool begun = m_xls->FileIsOpen();   // its name is the last one listed
    m_xls->AbandonFile();
    m_xls.reset();
    if (begun)
        FileNames.removeLast();
}

bool WorkbookRows::Finish()
{
    if (!m_xls)
        return false;
    try {
        m_xls->CloseFile();
    } catch (const std::exception &) {
        return false;
    }
    // Closing without an exception is not taken as proof: the last file must also exist on disk.
    return QFileInfo::exists(FileNames.last());
}

// ---------------------------------------------------------------------------
// Runs

QVector<int> FieldCodesToIndexes(const QStringList &Codes)
{
    // Order and duplicates are kept, since they set the columns. Entries that are not numbers are
    // dropped: " 3", "x", "5" gives 3, 5.
    QVector<int> fields;
    for (const QString &code : Codes) {
        bool ok = false;
        const int value = code.trimmed().toInt(&ok);
        if (ok)
            fields << value;
    }
    return fields;
}

QString ExportFieldCaption(int Kind, int Code)
{
    // This code stands for no single table field. It has one caption here, for choosing, but in an
    // exported file it expands into one column per custom field.
    if (Code == CustomFieldMapIndex)
        return QStringLiteral("All Custom Fields");
    return RecordKindFieldCaption(Kind, Code);
}

bool ExportRecordsToFile(const ExportRun &Run)
{
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    // An explicit source table wins over the one of the kind; Kind still decides captions and cell
    // texts.
    Table *table = Run.Source ? Run.Source : ExportKindTable(Run.Kind);
    if (!table || !table->Active())
        return false;

    std::unique_ptr<ExportRows> rows;
    // A second, non-owning pointer, because the collected lines are needed after ownership has
    // moved to rows. It also marks a print run further down.
    PrintRows *printRows = nullptr;
    if (Run.Mode == emPrint) {
        auto lines = std::make_unique<PrintRows>();
        printRows = lines.get();
        rows = std::move(lines);
    } else if (SameText(QFileInfo(Run.FileName).suffix(), QStringLiteral("xls"))) {
        // The extension alone picks the format: xls gives a workbook, any other or none gives
        // delimited text, also for back-ups and archives.
        rows = std::make_unique<WorkbookRows>(Run.FileName);
    } else {
        rows = std::make_unique<TextFileRows>(Run.FileName,
                                               Run.Delimiter.isNull() ? QLatin1Char(',') : Run.Delimiter);
    }
    // Opened before the RunScope, so a target that cannot be written fails without touching
    // filter, locks or display.
    if (!rows->Open()) {
        if (Run.Report)
            ShowMessage(QStringLiteral("Unable to write to the file, ") + Run.FileName);
        return false;
    }

    bool ok = false;
    QVector<qint64> written;   // the keys of the records written (archive mode)
    {
        // The enclosing block ends this scope before the archive step, so filter, position and
        // locks are back in place when records are deleted.
        RunScope scope(*table, Run.CurrentRecords);
        // Counted after the scope has set the filter, so the progress total matches the records
        // walked.
        const int total = table->RecordCount();
        if (total == 0 && !Run.AllowEmpty) {
            rows->Abandon();
            ErrorBox(Run.Report, QStringLiteral("There are no records to export"));
            return false;
        }
        const ExportRunText text = RunText(Run.Mode);
        bool stopped = false;
        try {
            // Read once for the whole run, so that the caption row and each record have the same
            // columns.
            const QStringList customNames = CustomFieldNames(Run.Kind);
            QStringList header;
            QVector<bool> numeric;
            for (int f : Run.Fields) {
                if (f == CustomFieldMapIndex) {
                    header << customNames;
                    // The added entries are false, so custom fields are written as text and
                    // numeric keeps step with header. With three custom names, a plain field, the
                    // map code and another plain field give 1 + 3 + 1 = 5 columns.
                    numeric.resize(header.size());
                    continue;
                }
                header << RecordKindFieldCaption(Run.Kind, f);
                const FieldType type = table->Fields(f).DataType();
                numeric << (type == FieldType::Integer || type == FieldType::Smallint || type == FieldType::AutoInc);
            }
            // All flags are false here, so captions go out as text even above numeric columns.
            rows->Row(header, QVector<bool>(header.size(), false));
            int number = 0;
            for (table->First(); !table->Eof(); table->Next()) {
                ++number;
                if (!scope.Progress(text, number, total)) {
                    stopped = true;
                    break;
                }
                QStringList row;
                // Covers only the reading of one record. The row is built completely before it
                // reaches the output, so a record that fails halfway leaves no partial row.
                try {
                    for (int f : Run.Fields) {
                        if (f == CustomFieldMapIndex) {
                            const QString memo = table->FieldByName(FieldNames::Contacts::CustomFields).AsString();
                            for (const QString &custom : customNames) {
                                QString value;
                                // Adds a cell whether or not the memo holds the name; skipping one
                                // would shift the columns after it.
                                ReadCustomFieldFromText(memo, custom, value, false);
                                row << value;
                            }
                        } else {
                            row << RecordCellText(*table, Run.Kind, f);
                        }
                    }
                } catch (const std::exception &e) {
                    LogError(Routine("ExportRecordsToFile"), e);
                    if (Run.Report && Services().prompter->Message(
                                          QStringLiteral("An error was encountered exporting your database: ") +
                                              CRLF2 + ErrorText(e) + CRLF2 +
                                              QStringLiteral("Do you want to continue?"),
                                          MsgKind::Warning, mbYesNo) == mrNo) {
                        stopped = true;
                        break;
                    }
                    // Skips the rest of the loop body, so in archive mode the key of an unreadable
                    // record is not noted and the record stays in the database. Without Report the
                    // run continues here without asking.
                    continue;
                }
                // Outside the inner try on purpose: an exception from the output ends the run in
                // the outer handler instead of asking whether to continue for each further record.
                rows->Row(row, numeric);
                if (Run.Mode == emArchive)
                    written << table->CurrentKey();
            }
        } catch (const std::exception &e) {
            // The output itself failed (a workbook that could not be written).
            LogError(Routine("ExportRecordsToFile"), e);
            rows->Abandon();
            ErrorBox(Run.Report,
                     QStringLiteral("An error was encountered exporting your records to the file, %1.  Check that you "
                                    "have sufficient disk space and try again.")
                         .arg(Run.FileName));
            return false;
        }
        // A cancel or a "No" gives up the whole output, not only the remaining records, and false
        // keeps the archive step from deleting anything.
        if (stopped) {
            rows->Abandon();
            return false;
        }
        if (printRows) {
            const PrintOutcome printed =
                Run.Print ? Run.Print(printRows->Lines, Run.PrintTitle) : PrintOutcome::Failed;
            // Only Printed counts as success. An outcome that is neither Printed nor Failed
            // returns false without a message. A run without a Print function counts as Failed.
            ok = printed == PrintOutcome::Printed;
            if (printed == PrintOutcome::Failed)
                ErrorBox(Run.Report, QStringLiteral("An error was encountered printing your records"));
        } else {
            ok = rows->Finish();
            if (!ok)
                ErrorBox(Run.Report, QStringLiteral("An error was encountered exporting your records to the file, "
                                                    "%1.  Check that you have sufficient disk space and try again.")
                                         .arg(Run.FileName));
        }
    }

    // Archived records leave the database only once the file holding them is
    // complete.
    if (ok && Run.Mode == emArchive && Run.DeleteArchived) {
        try {
            // Deleting waits for the end of the walk because removing records during it would
            // disturb Next. Each key is looked up again, and one that is no longer found is passed
            // over.
            for (qint64 key : written)
                if (table->GotoKey(key))
                    table->Delete();
        } catch (const std::exception &e) {
            LogError(Routine("ExportRecordsToFile"), e);
            ErrorBox(Run.Report, QStringLiteral("An error was encountered exporting your database: ") + CRLF2 +
                                     ErrorText(e));
            // The finished file stays, and records deleted before the failure are not put back
            // here.
            return false;
        }
    }
    return ok;
}

// Takes the choices as separate values and field codes as text. Source, AllowEmpty and
// DeleteArchived keep the defaults of ExportRun, so deleting archived records has to be asked for
// through the other overload.
bool ExportRecordsToFile(int Mode, int Kind, const QString &FileName, const QString &PrintTitle,
                         const QStringList &FieldCodes, bool CurrentRecords, bool Report, QChar Delimiter,
                         const PrintLinesFunc &Print)
{
    ExportRun run;
    run.Mode = Mode;
    run.Kind = Kind;
    run.FileName = FileName;
    run.PrintTitle = PrintTitle;
    run.Fields = FieldCodesToIndexes(FieldCodes);
    run.CurrentRecords = CurrentRecords;
    run.Report = Report;
    run.Delimiter = Delimiter.isNull() ? QLatin1Char(',') : Delimiter;
    run.Print = Print;
    return ExportRecordsToFile(run);
}

// Writes each record through the export routine of its kind. Those routines are given no table;
// they work on the current record, so the walk itself decides what they write. A cancel or a "No"
// returns false but leaves the files already written. A record that failed and was passed over
// does not change the final true.
bool ExportRecordsToFolder(int Kind, const QString &Folder, bool ReplicateTree, int FolderFormat,
                           bool CurrentRecords, bool Report, bool BackUp)
{
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    if (!EnsureFolderExists(Folder, false)) {
        ErrorBox(Report, QStringLiteral("Unable to create export folder:\r\n\r\n") + Folder);
        return false;
    }
    Table *table = ExportKindTable(Kind);
    if (!table || !table->Active())
        return false;
    // Covers the rest of the function, so each return below restores the table and hides the
    // progress display.
    RunScope scope(*table, CurrentRecords);
    const int total = table->RecordCount();
    if (total == 0) {
        ErrorBox(Report, QStringLiteral("There are no records to export"));
        return false;
    }
    const ExportRunText text = BackUp ? ExportRunText{QStringLiteral("Backing Up Records"), QStringLiteral("Backing up record %d")}
                                 : RunText(emExport);
    const QString folder = AddTrailingBackslash(Folder);
    int number = 0;
    for (table->First(); !table->Eof(); table->Next()) {
        ++number;
        if (!scope.Progress(text, number, total))
            return false;
        try {
            bool written = false;
            switch (Kind) {
            case ikResponses: written = ExportCurrentResponse(folder, FolderFormat); break;
            case ikQuickText: written = ExportCurrentQuickText(folder, ReplicateTree, FolderFormat); break;
            case ikContacts: written = ExportCurrentContact(folder, FolderFormat != fefPlainText); break;
            case ikHistory: written = ExportMessage(folder, FolderFormat); break;
            default: break;
            }
            // Turns a false result into an exception, so both ways of failing meet the same
            // handler, log entry and question.
            if (!written)
                throw EVandorError(QStringLiteral("Export record failure"));
        } catch (const std::exception &e) {
            LogError(Routine("ExportRecordsToFolder"), e);
            if (Report && Services().prompter->Message(
                              QStringLiteral("An error was encountered exporting record %1: ").arg(number) + CRLF2 +
                                  QStringLiteral("Do you want to continue exporting?"),
                              MsgKind::Warning, mbYesNo) == mrNo)
                return false;
        }
    }
    return true;
}

bool BackUpToCSVFile(int Kind, const QString &FileName, bool ShowErrors)
{
    // No Source is set, so the table comes from the kind.
    ExportRun run;
    run.Mode = emBackUp;
    run.Kind = Kind;
    run.FileName = FileName;
    // Every field an import restores, so that the back-up comes back as it was.
    run.Fields = ImportFieldIndexes(Kind);
    run.Report = ShowErrors;
    // An empty table backs up as its caption row: a database without quick
    // texts is no reason for the back-up to fail.
    run.AllowEmpty = true;
    return ExportRecordsToFile(run);
}

bool ArchiveRecordsBefore(int Kind, Table &Table, const QString &DateFieldName, SerialDateTime Date,
                          const QString &FileName, bool DeleteArchived)
{
    // Everything changed below is noted first, and the guard is armed before the first change, so
    // the early return and exceptions restore the table too.
    const QString oldFilter = Table.Filter();
    const bool oldFiltered = Table.Filtered();
    const QString oldIndex = Table.IndexName();
    const QString oldIndexFields = Table.IndexFieldNames();
    auto restore = qScopeGuard([&] {
        try {
            // Filtering is off while the filter text is exchanged, so no half-restored filter is
            // applied in between.
            Table.SetFiltered(false);
            Table.SetFilter(oldFilter);
            Table.SetFiltered(oldFiltered);
            // The table was sorted either by a named index or by field names; an empty name means
            // the latter.
            if (!oldIndex.isEmpty())
                Table.SetIndexName(oldIndex);
            else
                Table.SetIndexFieldNames(oldIndexFields);
        } catch (const std::exception &e) {
            LogError(Routine("ArchiveRecordsBefore"), e);
        } catch (...) {
            LogError(Routine("ArchiveRecordsBefore"), QStringLiteral("Unknown error"));
        }
    });
    Table.SetFiltered(false);
    // Strictly earlier: a record dated exactly Date is kept in the database.
    Table.SetFilter(QStringLiteral("(%1<'%2')").arg(DateFieldName, FilterDateTimeText(Date)));
    Table.SetFiltered(true);
    // The walk follows this order, so the archive file is sorted by date.
    Table.SetIndexFieldNames(DateFieldName);
    // Nothing old enough counts as success, and no file is created.
    if (Table.IsEmpty())
        return true;
    ExportRun run;
    run.Mode = emArchive;
    run.Kind = Kind;
    run.Source = &Table;
    run.FileName = FileName;
    // What an export writes, and all a restore needs: the archived records
    // leave the database.
    run.Fields = RecordFieldIndexesWithStatistics(Kind);
    // Appends only what is missing, so no column appears twice: 1, 2, 5 followed by 2, 7 gives 1,
    // 2, 5, 7.
    for (int field : ImportFieldIndexes(Kind))
        if (!run.Fields.contains(field))
            run.Fields << field;
    // Must stay true. With false, RunScope would switch the date filter off, and the whole table
    // would be archived and, with DeleteArchived, deleted.
    run.CurrentRecords = true;
    run.Report = true;
    run.DeleteArchived = DeleteArchived;
    // The guard runs after this call returns, so the deletion still happens under the date filter.
    return ExportRecordsToFile(run);
}

// ---------------------------------------------------------------------------
// The wizard's choices

QVector<int> ExportPageSequence(bool PrintMode, bool ToFile)
{
    // Printing needs no target page, whatever ToFile says. The field page is left out for a folder
    // export, which takes no field list.
    if (PrintMode)
        return {epWhat, epFields};
    if (ToFile)
        return {epWhat, epFileOrFolder, epFields};
    return {epWhat, epFileOrFolder};
}

QVector<int> ExportFolderFormats(int Kind)
{
    // Contacts are not offered the body files format.
    if (Kind == ikContacts)
        return {fefRecordFile, fefPlainText};
    return {fefRecordFile, fefBodyFiles, fefPlainText};
}

QString ExportFolderFormatCaption(int Kind, int Format)
{
    // The two formats common to the kinds are settled first; any other value gets the caption of
    // the kind's own record file.
    if (Format == fefBodyFiles)
        return QStringLiteral("HTML and Plain Text Files (*.html;*.txt)");
    if (Format == fefPlainText)
        return QStringLiteral("Plain Text Only (*.txt)");
    switch (Kind) {
    case ikResponses: return QStringLiteral("Vandor Relay Response Files (*.krs)");
    case ikQuickText: return QStringLiteral("Vandor Relay Quick Text Files (*.kqt)");
    case ikContacts: return QStringLiteral("Vandor Relay Contact Files (*.kct)");
    default: return QStringLiteral("Vandor Relay Messages (*.kmsg)");
    }
}

QString ExportFileNameWithExtension(const QString &FileName)
{
    if (FileName.isEmpty())
        return FileName;
    const QString suffix = QFileInfo(FileName).suffix();
    const bool hasDot = QFileInfo(FileName).fileName().contains(QLatin1Char('.'));
    // An extension is the dot and what follows; ".x" is too short to count.
    if (hasDot && suffix.size() + 1 >= 2)
        return FileName;
    // Reached without a dot or with only a trailing one. "list" and "list." both become
    // "list.xls"; without the chop the second would end in "..xls".
    QString name = FileName;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name + QStringLiteral(".xls");
}

QString DefaultExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString ExportTargetPath(const QString &Typed)
{
    const QString path = Typed.trimmed();
    // Only a bare "~" or "~/" means the home folder: "~/a.csv" keeps its "/a.csv" behind the home
    // path. "~name/a.csv" is treated as a relative path.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    // Relative paths are placed under the default export folder rather than the process's working
    // directory. An empty entry stays empty, so the caller can still tell that nothing was typed.
    if (!path.isEmpty() && QDir::isRelativePath(path))
        return QDir(DefaultExportFolder()).filePath(path);
    return path;
}

namespace {
// Printing and exporting remember their choices separately, under the same key names.
QString DefaultsSection(bool PrintMode)
{
    return PrintMode ? QStringLiteral("Print_Defaults") : QStringLiteral("Export_Defaults");
}
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

// Does not throw for an unreadable file. Values read before a failure are kept, and the others
// stay as ExportDefaults sets them.
ExportDefaults ReadExportDefaults(const QString &IniFileName, bool PrintMode)
{
    ExportDefaults d;
    try {
        IniFile ini(IniFileName);
        const QString s = DefaultsSection(PrintMode);
        d.ExportType = ini.ReadInteger(s, QStringLiteral("DefaultExportType"), 0);
        d.ExportFormat = ini.ReadInteger(s, QStringLiteral("DefaultExportFormat"), 0);
        d.ExportFile = ini.ReadString(s, QStringLiteral("DefaultExportFile"), QString());
        d.ExportFolder = ini.ReadString(s, QStringLiteral("DefaultExportFolder"), QString());
        d.ExportFields = ini.ReadString(s, QStringLiteral("DefaultExportFields"), QString());
        d.ExportSelection =
            StringToBooleanDef(ini.ReadString(s, QStringLiteral("DefaultExportSelection"), QString()), false);
        d.ReplicateFolderTree =
            StringToBooleanDef(ini.ReadString(s, QStringLiteral("DefaultReplicateFolderTree"), QString()), true);
        d.ExportToFile = StringToBooleanDef(ini.ReadString(s, QStringLiteral("DefaultExportToFile"), QString()), true);
    } catch (const std::exception &e) {
        // The defaults below serve.
        LogError(Routine("ReadExportDefaults"), e);
    } catch (...) {
        LogError(Routine("ReadExportDefaults"), QStringLiteral("Unknown error"));
    }
    // Outside the try, so it also checks a value read just before a failure. A number outside the
    // known kinds, such as one edited by hand, becomes 0.
    if (d.ExportType < ikResponses || d.ExportType > ikHistory)
        d.ExportType = 0;
    return d;
}

// Uses the sections and keys that ReadExportDefaults reads, so a key must be changed in both.
// Numbers and flags are stored as text, the flags as "True" or "False".
void WriteExportDefaults(const QString &IniFileName, bool PrintMode, const ExportDefaults &Defaults)
{
    try {
        IniFile ini(IniFileName);
        const QString s = DefaultsSection(PrintMode);
        ini.WriteString(s, QStringLiteral("DefaultExportType"), QString::number(Defaults.ExportType));
        ini.WriteString(s, QStringLiteral("DefaultExportFormat"), QString::number(Defaults.ExportFormat));
        ini.WriteString(s, QStringLiteral("DefaultExportFile"), Defaults.ExportFile);
        ini.WriteString(s, QStringLiteral("DefaultExportFolder"), Defaults.ExportFolder);
        ini.WriteString(s, QStringLiteral("DefaultExportFields"), Defaults.ExportFields);
        ini.WriteString(s, QStringLiteral("DefaultExportSelection"), BoolText(Defaults.ExportSelection));
        ini.WriteString(s, QStringLiteral("DefaultReplicateFolderTree"), BoolText(Defaults.ReplicateFolderTree));
        ini.WriteString(s, QStringLiteral("DefaultExportToFile"), BoolText(Defaults.ExportToFile));
        // Comes last, so an exception in one of the writes above skips it.
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // Not remembering the choices is no reason to stop the export.
        LogError(Routine("WriteExportDefaults"), e);
    } catch (...) {
        LogError(Routine("WriteExportDefaults"), QStringLiteral("Unknown error"));
    }
}
