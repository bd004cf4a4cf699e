/*
 * Writes the database out to files in two ways. The back-up exports four kinds of records in a row
 * and leaves the database as it is, while the archiving exports old History records and then
 * deletes them. Both share the program-wide cancel state of AppServices, which each resets at its
 * start. In the archiving the order matters: the export must have succeeded before the first
 * record is deleted.
 */
#include "shell/DatabaseBackUp.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "exchange/XLSWriter.h"
#include "exchange/RecordImportExport.h"
#include "fields/CustomFields.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include "shared/StringLists.h"
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <cmath>
#include "platform/ProgramServices.h"

// The array order is the order of writing, and each Name becomes part of a file name, so changing
// one makes later back-ups go to a new file beside the old.
const BackUpKind BackUpKinds[4] = {
    {ikResponses, "Responses"}, {ikQuickText, "Quick_Text"}, {ikContacts, "Contacts"}, {ikHistory, "Message_History"}};

namespace {
// Reads the shared state, so a cancel stays visible here until the next SetProcessingCancelled.
bool Cancelled() { return Services().appServices->ProcessingCancelled() == AppServices::Cancelled; }
} // namespace

// Without NewFileName the name is the same on every run, for example
// Vandor_Relay_Contacts_Backup.csv, so each back-up goes to the same file as the last. Extension
// must bring its own dot.
QString BackUpFileName(const QString &Folder, const QString &KindName, bool NewFileName, SerialDateTime Now,
                       const QString &Extension)
{
    QString name = AddTrailingBackslash(Folder) + QStringLiteral("Vandor_Relay_") + KindName;
    if (NewFileName)
        name += QStringLiteral("_Backup_") + DateTimeToStyledText(Now, 1, QStringLiteral(" "), false, 1);
    else
        name += QStringLiteral("_Backup");
    return name + Extension;
}

bool BackUpDatabase(bool ShowDone, bool ShowErrors)
{
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    LiveSettings &o = Options();
    QString folder = Trim(o.edtBackUpFolder);
    // A configured folder that cannot be used is treated like a missing one: the empty string
    // sends control into the loop below.
    if (folder.isEmpty() || !EnsureFolderExists(folder, ShowErrors))
        folder.clear();
    // Goes round until a folder can be used. The user gets out by not answering Yes or by choosing
    // no folder, and either one ends the back-up with false before a file is written.
    while (folder.isEmpty()) {
        if (Services().prompter->Message(QStringLiteral("You have not specified a valid folder for backing up your "
                                                        "database.  Do you want to do this now?"),
                                         MsgKind::Confirmation, mbYesNo) != mrYes)
            return false;
        const QString chosen = Services().prompter->ChooseFolder(QStringLiteral("Select Folder"), o.edtBackUpFolder);
        if (chosen.isEmpty())
            return false;
        if (EnsureFolderExists(chosen, ShowErrors)) {
            folder = chosen;
            // Only a folder that passed the check is stored in the Options, so a bad choice does
            // not replace the setting.
            o.edtBackUpFolder = chosen;
        }
    }
    if (o.BackUpFileExtension.isEmpty())
        o.BackUpFileExtension = QStringLiteral(".csv");
    // Taken once, so that all four file names carry the same date even when the run passes
    // midnight.
    const SerialDateTime now = Now();
    for (const BackUpKind &kind : BackUpKinds) {
        const QString file =
            BackUpFileName(folder, QString::fromLatin1(kind.Name), o.chknewBUfilename, now, o.BackUpFileExtension);
        // Files written before the failing one stay in the folder; only the remaining kinds are
        // skipped.
        if (!BackUpToCSVFile(kind.Number, file, ShowErrors))
            return false;
    }
    if (ShowDone)
        Services().prompter->Message(QStringLiteral("Your back up has been saved to the folder ") + folder +
                                         QStringLiteral(".  You can view it with a spreadsheet program or with a text "
                                                        "editor."),
                                     MsgKind::Information, mbOK);
    return true;
}

QString ArchiveFileName(const QString &Folder, SerialDateTime Today, bool AsCSV)
{
    // Year, month and day in this order make the archives sort by date when sorted by name.
    const QString name = AddTrailingBackslash(Folder) + QStringLiteral("History-") +
                         FormatDateTime(QStringLiteral("yyyy-mm-dd"), Today) +
                         (AsCSV ? QStringLiteral(".csv") : QStringLiteral(".xls"));
    // A second archive on the same day must not replace the first one: the
    // records in it are gone from the database.
    return MakeUniqueFileName(name, QStringLiteral("_"), 0);
}

MaintenanceStep ArchiveOldHistory(DataModule &DataModule, int Months)
{
    AppServices &app = *Services().appServices;
    // A cancel left over from an earlier operation would otherwise end this run as Stopped.
    app.SetProcessingCancelled(AppServices::Running);
    Table *history = DataModule.tblHistory;
    bool progressShown = false;
    bool complete = true;
    const QString archiveFolder = GetDatabaseFolder() + QStringLiteral("Archive/");
    QString folder = archiveFolder;
    // A folder made here and left empty goes again (rmdir removes only an
    // empty folder).
    const bool madeFolder = !QFileInfo::exists(archiveFolder);
    const auto unusedFolder = qScopeGuard([&] {
        if (madeFolder)
            QDir().rmdir(archiveFolder);
    });
    try {
        if (!EnsureFolderExists(folder, false))
            folder = GetDatabaseFolder();
        // A month counts as 30 days, so 36 months reach back 1080 days. The time of day of Now is
        // part of the limit.
        const SerialDateTime cutOff = Now() - Months * 30.0;
        const QString file = ArchiveFileName(folder, Now(), Options().ArchiveHistoryAsCSV);

        // Leaves before anything is deleted. The cancel state tells a user's cancel from a failed
        // export.
        if (!ArchiveRecordsBefore(ikHistory, *history, FieldNames::History::Date, cutOff, file, false))
            return Cancelled() ? MaintenanceStep::Stopped : MaintenanceStep::Incomplete;
        // The order may have been set by index name or by field names. Both are remembered, and
        // restoreOrder uses the name when there was one, else the fields.
        const QString oldIndex = history->IndexName();
        const QString oldIndexFields = history->IndexFieldNames();
        auto restoreOrder = [&] {
            if (!oldIndex.isEmpty())
                history->SetIndexName(oldIndex);
            else
                history->SetIndexFieldNames(oldIndexFields);
        };
        // The deletion has to walk all records, not just those a filter lets through.
        history->SetFiltered(false);

        // The records leave the database only once the file holding them is
        // complete.
        history->SetIndexName(QString());
        history->First();
        int i = 0;
        // There is no step to the next record: the loop relies on Delete making the following
        // record current.
        while (!history->Eof()) {
            ++i;
            progressShown = true;
            app.ShowProgress(QStringLiteral("Deleting Old History Records"), history->RecordCount(), true);
            app.UpdateProgress(i, QStringLiteral("Deleting old History record %1").arg(i));
            // Records deleted so far are in the archive file, so nothing is lost by stopping here.
            // Those not yet reached remain in the database as well as in the file.
            if (Cancelled())
                break;
            // A record dated exactly at the limit is kept. With the limit at 500 and records dated
            // 100, 200 and 900 in this order, the first two go and the third ends the loop.
            if (history->FieldByName(FieldNames::History::Date).AsFloat() >= cutOff)
                break;
            history->Delete();
        }
        restoreOrder();
    } catch (const std::exception &e) {
        LogError(Routine("ArchiveOldHistory"), e);
        complete = false;
        Services().prompter->Message(QStringLiteral("An error was encountered archiving your database log: ") +
                                         ErrorText(e),
                                     MsgKind::Error, mbOK);
    }
    if (progressShown)
        app.HideProgress();
    // Tested before complete, so a cancel counts as Stopped even when an error occurred too.
    // PerformMaintenance ends on Stopped but goes on after Incomplete.
    if (Cancelled())
        return MaintenanceStep::Stopped;
    return complete ? MaintenanceStep::Done : MaintenanceStep::Incomplete;
}
