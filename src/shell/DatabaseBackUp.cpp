#include "shell/DatabaseBackUp.h"
#include "data/KDBUtils.h"
#include "data/QVdata.h"
#include "exchange/XLSWrite.h"
#include "exchange/uImportExportGlobals.h"
#include "fields/uCustomFields.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/uProductGlobals.h"
#include "records/uProfileGlobals.h"
#include "settings/LiveSettings.h"
#include "shared/KFileRoutine.h"
#include "shared/KRoutine.h"
#include "shared/kStringListUtils.h"
#include <QFileInfo>
#include <cmath>

const TBackUpKind BackUpKinds[4] = {
    {ikResponses, "Responses"}, {ikQuickText, "Quick_Text"}, {ikContacts, "Contacts"}, {ikHistory, "Message_History"}};

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");

Table *KindTable(int Kind)
{
    if (!dmQV)
        return nullptr;
    switch (Kind) {
    case ikResponses: return dmQV->tblResponses;
    case ikQuickText: return dmQV->tblQuickText;
    case ikContacts: return dmQV->tblContacts;
    case ikHistory: return dmQV->tblHistory;
    default: return nullptr;
    }
}

bool Cancelled() { return AppServices::instance().ProcessingCancelled() == AppServices::Cancelled; }

// A memo as one cell: trailing line breaks dropped, CR LF made LF.
QString MemoCellText(QString text)
{
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The output of a records run: comma-separated text collected in memory
// and saved in one atomic write, or a workbook.
class RowSink {
public:
    RowSink(const QString &fileName) : m_fileName(fileName)
    {
        m_workbook = SameText(QFileInfo(fileName).suffix(), QStringLiteral("xls"));
        if (m_workbook) {
            m_xls.FileName = fileName;
            m_xls.Sheets = QStringList{QStringLiteral("Export")};
            m_xls.OpenFile();
        }
    }
    void Row(const QStringList &cells, const QVector<bool> &numeric)
    {
        if (!m_workbook) {
            m_text += CsvRow(cells) + QStringLiteral("\r\n");
            return;
        }
        for (int c = 0; c < cells.size(); ++c) {
            bool ok = false;
            const double value = numeric.value(c) ? cells.at(c).toDouble(&ok) : 0.0;
            if (ok)
                m_xls.WriteNumber(c, m_row, -1, value);
            else
                m_xls.WriteString(c, m_row, -1, cells.at(c));
        }
        ++m_row;
    }
    bool Finish()
    {
        if (m_workbook) {
            m_xls.CloseFile();
            return QFileInfo::exists(m_fileName);
        }
        return WriteTextFile(m_fileName, m_text);
    }

private:
    QString m_fileName;
    bool m_workbook = false;
    TXLSWrite m_xls;
    QString m_text;
    int m_row = 0;
};
} // namespace

QString BackUpFileName(const QString &Folder, const QString &KindName, bool NewFileName, TDateTime Now,
                       const QString &Extension)
{
    QString name = AddTrailingBackslash(Folder) + QStringLiteral("Vandor_Relay_") + KindName;
    if (NewFileName)
        name += QStringLiteral("_Backup_") + DateTimeToStyledText(Now, 1, QStringLiteral(" "), false, 1);
    else
        name += QStringLiteral("_Backup");
    return name + Extension;
}

QString CsvRow(const QStringList &Cells) { return GetDelimitedTextWith(Cells, QLatin1Char(',')); }

QString RecordCellText(Table &Table, int Kind, int FieldIndex)
{
    Field field = Table.Fields(FieldIndex);
    const QString name = field.FieldName();
    if (Kind == ikResponses || Kind == ikQuickText) {
        if (name == QLatin1String("RelevantProfiles") || name == QLatin1String("RelevantProducts")) {
            QString out;
            if (name == QLatin1String("RelevantProfiles"))
                ProfileIndexesToNames(field.AsString(), QStringLiteral("/"), QStringLiteral(","), out);
            else
                ProductIndexesToNames(field.AsString(), QStringLiteral("/"), QStringLiteral(","), out);
            return out;
        }
    }
    switch (field.DataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::AutoInc: return QString::number(field.AsLargeInt());
    case FieldType::Boolean: return field.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: return field.IsNull() || field.AsFloat() == 0 ? QString() : DateToStr(field.AsFloat());
    case FieldType::DateTime:
        return field.IsNull() || field.AsFloat() == 0 ? QString() : DateTimeToStr(field.AsFloat());
    case FieldType::Memo: return MemoCellText(field.AsString());
    default: return field.AsString();
    }
}

bool WriteRecordsToCsvFile(Table &Table, int Kind, const QVector<int> &Fields, const QString &FileName,
                           bool ShowErrors, const TRecordsRunText &Text, bool AllowEmpty)
{
    AppServices &app = AppServices::instance();
    app.SetProcessingCancelled(AppServices::Running);
    Hourglass hourglass = ShowHourglass();
    const bool dataSources = dmQV && dmQV->DataSourcesEnabled();
    if (dmQV)
        dmQV->DisableDataSources();
    const qint64 keepKey = Table.IsEmpty() ? -1 : Table.CurrentKey();
    bool ok = false;
    bool progressShown = false;
    try {
        const int total = Table.RecordCount();
        if (total == 0 && !AllowEmpty) {
            if (ShowErrors)
                Prompter::instance().Message(QStringLiteral("There are no records to export"), MsgKind::Error, mbOK);
        } else {
            const QStringList customNames =
                Kind == ikContacts && GetCustomFieldList(0) ? *GetCustomFieldList(0) : QStringList();
            QStringList header;
            QVector<bool> numeric;
            for (int f : Fields) {
                if (f == CustomFieldMapIndex) {
                    header << customNames;
                    numeric.resize(header.size());
                    continue;
                }
                header << RecordKindFieldCaption(Kind, f);
                const FieldType type = Table.Fields(f).DataType();
                numeric << (type == FieldType::Integer || type == FieldType::Smallint || type == FieldType::AutoInc);
            }
            RowSink sink(FileName);
            sink.Row(header, QVector<bool>(header.size(), false));
            if (total > 0) {
                app.ShowProgress(Text.Caption, total, true);
                progressShown = true;
            }
            bool cancelled = false;
            int position = 0;
            for (Table.First(); !Table.Eof(); Table.Next()) {
                ++position;
                app.UpdateProgress(position, QString(Text.Text).replace(QStringLiteral("%d"), QString::number(position)));
                if (Cancelled()) {
                    cancelled = true;
                    break;
                }
                QStringList row;
                for (int f : Fields) {
                    if (f == CustomFieldMapIndex) {
                        const QString memo = Table.FieldByName(FieldNames::Contacts::CustomFields).AsString();
                        for (const QString &custom : customNames) {
                            QString value;
                            ReadCustomFieldFromText(memo, custom, value, false);
                            row << value;
                        }
                    } else {
                        row << RecordCellText(Table, Kind, f);
                    }
                }
                sink.Row(row, numeric);
            }
            if (!cancelled) {
                ok = sink.Finish();
                if (!ok && ShowErrors)
                    Prompter::instance().Message(
                        QStringLiteral("An error was encountered exporting your records to the file, %1.  Check "
                                       "that you have sufficient disk space and try again.")
                            .arg(FileName),
                        MsgKind::Error, mbOK);
            }
        }
    } catch (const std::exception &e) {
        ok = false;
        LogError(Routine("WriteRecordsToCsvFile"), e);
        if (ShowErrors)
            Prompter::instance().Message(QStringLiteral("An error was encountered exporting your database: ") + CRLF2 +
                                             ErrorText(e),
                                         MsgKind::Error, mbOK);
    }
    if (keepKey >= 0)
        Table.GotoKey(keepKey);
    if (dmQV && dataSources)
        dmQV->EnableDataSources();
    if (progressShown)
        app.HideProgress();
    return ok;
}

bool BackUpToCSVFile(int Kind, const QString &FileName, bool ShowErrors)
{
    Table *table = KindTable(Kind);
    if (!table || !table->Active())
        return false;
    const bool filtered = table->Filtered();
    if (filtered)
        table->SetFiltered(false);
    // An empty table backs up as its caption row: a database without quick
    // texts is no reason for the back-up to fail.
    const bool ok = WriteRecordsToCsvFile(*table, Kind, RecordFieldIndexes(Kind), FileName, ShowErrors,
                                          {QStringLiteral("Backing Up Records"), QStringLiteral("Backing up record %d")},
                                          true);
    if (filtered)
        table->SetFiltered(true);
    return ok;
}

bool BackUpDatabase(bool ShowDone, bool ShowErrors)
{
    AppServices::instance().SetProcessingCancelled(AppServices::Running);
    LiveSettings &o = Options();
    QString folder = Trim(o.edtBackUpFolder);
    if (folder.isEmpty() || !EnsureFolderExists(folder, ShowErrors))
        folder.clear();
    while (folder.isEmpty()) {
        if (Prompter::instance().Message(QStringLiteral("You have not specified a valid folder for backing up your "
                                                        "database.  Do you want to do this now?"),
                                         MsgKind::Confirmation, mbYesNo) != mrYes)
            return false;
        const QString chosen = Prompter::instance().ChooseFolder(QStringLiteral("Select Folder"), o.edtBackUpFolder);
        if (chosen.isEmpty())
            return false;
        if (EnsureFolderExists(chosen, ShowErrors)) {
            folder = chosen;
            o.edtBackUpFolder = chosen;
        }
    }
    if (o.BackUpFileExtension.isEmpty())
        o.BackUpFileExtension = QStringLiteral(".csv");
    const TDateTime now = Now();
    for (const TBackUpKind &kind : BackUpKinds) {
        const QString file =
            BackUpFileName(folder, QString::fromLatin1(kind.Name), o.chknewBUfilename, now, o.BackUpFileExtension);
        if (!BackUpToCSVFile(kind.Number, file, ShowErrors))
            return false;
    }
    if (ShowDone)
        Prompter::instance().Message(QStringLiteral("Your back up has been saved to the folder ") + folder +
                                         QStringLiteral(".  You can view it with a spreadsheet program, such as "
                                                        "Microsoft Excel, or with Notepad."),
                                     MsgKind::Information, mbOK);
    return true;
}

QString ArchiveFileName(const QString &Folder, TDateTime Today, bool AsCSV)
{
    const QString name = AddTrailingBackslash(Folder) + QStringLiteral("History-") +
                         FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today) +
                         (AsCSV ? QStringLiteral(".csv") : QStringLiteral(".xls"));
    // A second archive on the same day must not replace the first one: the
    // records in it are gone from the database.
    return MakeUniqueFileName(name, QStringLiteral("_"), 0);
}

bool ArchiveOldHistory(TdmQV &DataModule, int Months)
{
    AppServices &app = AppServices::instance();
    app.SetProcessingCancelled(AppServices::Running);
    Table *history = DataModule.tblHistory;
    bool progressShown = false;
    try {
        QString folder = GetDatabaseFolder() + QStringLiteral("Archive/");
        if (!EnsureFolderExists(folder, false))
            folder = GetDatabaseFolder();
        const TDateTime cutOff = Now() - Months * 30.0;
        const QString file = ArchiveFileName(folder, Now(), Options().ArchiveHistoryAsCSV);

        const QString oldFilter = history->Filter();
        const bool oldFiltered = history->Filtered();
        const QString oldIndex = history->IndexName();
        const QString oldIndexFields = history->IndexFieldNames();
        history->SetFilter(QStringLiteral("(Date<'") + FilterDateTimeText(cutOff) + QStringLiteral("')"));
        history->SetFiltered(true);
        history->SetIndexFieldNames(FieldNames::History::Date);
        bool written = true;
        if (!history->IsEmpty())
            written = WriteRecordsToCsvFile(*history, ikHistory, RecordFieldIndexesWithStatistics(ikHistory), file,
                                            true,
                                            {QStringLiteral("Archiving Records"), QStringLiteral("Archiving record %d")},
                                            false);
        history->SetFiltered(false);
        history->SetFilter(oldFilter);
        Q_UNUSED(oldFiltered)
        auto restoreOrder = [&] {
            if (!oldIndex.isEmpty())
                history->SetIndexName(oldIndex);
            else
                history->SetIndexFieldNames(oldIndexFields);
        };
        if (!written) {
            restoreOrder();
            return !Cancelled();
        }

        // The records leave the database only once the file holding them is
        // complete.
        history->SetIndexName(QString());
        history->First();
        int i = 0;
        while (!history->Eof()) {
            ++i;
            progressShown = true;
            app.ShowProgress(QStringLiteral("Deleting Error Logs"), history->RecordCount(), true);
            app.UpdateProgress(i, QStringLiteral("Deleting old error log %1").arg(i));
            if (Cancelled())
                break;
            if (history->FieldByName(FieldNames::History::Date).AsFloat() >= cutOff)
                break;
            history->Delete();
        }
        restoreOrder();
    } catch (const std::exception &e) {
        LogError(Routine("ArchiveOldHistory"), e);
        Prompter::instance().Message(QStringLiteral("An error was encountered archiving your database log: ") +
                                         ErrorText(e),
                                     MsgKind::Error, mbOK);
    }
    if (progressShown)
        app.HideProgress();
    return !Cancelled();
}
