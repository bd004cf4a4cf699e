/*
 * Imports a folder of files, one record from each, and words the message that tells the user how
 * it went. ImportFromFolder opens one database transaction and lets a FolderWalk go through the
 * folder; the walk picks the files, hands each to the record routine of its kind and gathers the
 * outcomes in one FolderImportResult. A stop on the progress display leaves the transaction
 * uncommitted, while a No at an error question only ends the walk early. ReportFolderImport turns
 * such a result into counts for ReportImported, whose return value is the wizard's next step.
 */
#include "exchange/FolderImport.h"
#include "data/DataModule.h"
#include "data/TableHelpers.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "platform/AppServices.h"
#include "platform/ProgramServices.h"
#include "settings/LiveSettings.h"
#include "shared/Desktop.h"
#include "exchange/RecordFiles.h"
#include "exchange/RecordImportExport.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QDir>
#include <QFileInfo>

namespace {
const Routine kRoutine("ImportFromFolder");
const QString kBodyFiles = QStringLiteral("*.html;*.htm;*.txt");

// One walk over the folder, used for a single Run. It holds the import choices by reference, so
// they must outlive it, and its destructor takes the progress display down however the walk ends.
class FolderWalk {
public:
    FolderWalk(const FolderImport &import) : m_import(import) {}

    FolderImportResult Run()
    {
        Walk(m_import.Folder);
        return m_result;
    }

private:
    void Walk(const QString &folder)
    {
        // Sorted by name with folders last, so the files of a folder are imported before those of
        // its subfolders.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
        for (const QFileInfo &entry : entries) {
            // Tested before each entry, because the flag may have been set by the previous file or
            // deep inside a subfolder; every level of the recursion then returns without touching
            // another file.
            if (m_result.Cancelled)
                return;
            if (entry.isDir()) {
                if (m_import.IncludeSubfolders && !entry.fileName().startsWith(QLatin1Char('.')))
                    Walk(entry.filePath());
            } else if (!entry.isHidden()) {
                ImportFile(entry);
            }
        }
    }

    // The text file of an HTML and text pair is left to the HTML file.
    bool LeftToHtmlFile(const QFileInfo &file) const
    {
        if (!SameText(file.suffix(), QStringLiteral("txt")))
            return false;
        // Only the last suffix is cut off: "offer.v2.txt" looks for "offer.v2.htm" or
        // "offer.v2.html" in the same folder. A text file left out here enters none of the counts.
        const QString base = file.path() + QLatin1Char('/') + file.completeBaseName();
        const QString filter = LowerCase(m_import.Filter);
        return (filter.contains(QLatin1String(".htm")) && QFileInfo::exists(base + QStringLiteral(".htm"))) ||
               (filter.contains(QLatin1String(".html")) && QFileInfo::exists(base + QStringLiteral(".html")));
    }

    // Rebuilds the file's place below the import folder under the chosen quick text folder. With
    // "/in" imported, "/in/Shop/Prices/a.htm" gives the relative path "Shop/Prices", which is
    // appended to the chosen folder; a file directly in "/in" goes into the chosen folder itself.
    QString QuickTextFolderOf(const QFileInfo &file) const
    {
        QString relative = QDir(m_import.Folder).relativeFilePath(file.path());
        if (relative == QLatin1String("."))
            relative.clear();
        while (!relative.isEmpty() && QStringLiteral("/:\\").contains(relative.at(0)))
            relative.remove(0, 1);
        // A path that leads out of the import folder has no subfolder to copy, so the chosen
        // folder is used as it is.
        if (relative.startsWith(QLatin1String("..")))
            return m_import.QuickTextFolder;
        if (relative.isEmpty())
            return m_import.QuickTextFolder;
        // The chosen folder ends in its separator ("Shop\", the root "\"),
        // so no folder without a name comes between; the root's leading "\"
        // goes when the joined path is normalised.
        return NormalizeQuickTextPath(NormalizeQuickTextPath(m_import.QuickTextFolder) + relative);
    }

    // Picks the routine by kind, and for responses and quick texts also by file type: HTML and
    // text bodies receive the relevance choices of the import, record files only the duplicate
    // action.
    ImportOutcome ImportOne(const QFileInfo &file)
    {
        const QString name = file.filePath();
        const bool body = FileMatchesFilter(name, kBodyFiles);
        // Stands unless the record routine reports something else, so a routine that returns
        // without setting an outcome counts as a refusal.
        ImportOutcome outcome = ImportOutcome::Refused;
        switch (m_import.Kind) {
        case ikResponses:
            if (body)
                ImportBodyFileAsResponse(name, m_import.Profiles, m_import.Products, m_import.DuplicateAction, &outcome);
            else
                ImportResponseFile(name, m_import.DuplicateAction, &outcome);
            break;
        case ikQuickText:
            if (body)
                ImportBodyFileAsQuickText(name, QuickTextFolderOf(file), m_import.Keywords, m_import.Profiles,
                                          m_import.Products, m_import.DuplicateAction, &outcome);
            else
                ImportQuickTextFile(name, m_import.DuplicateAction, &outcome);
            break;
        // Contacts know only replace or not: action 1 replaces, any other value passes false.
        case ikContacts: ImportContactFile(name, m_import.DuplicateAction == 1, &outcome); break;
        default: ImportMessageFile(name, &outcome); break;
        }
        return outcome;
    }

    void Refused(const QFileInfo &file)
    {
        // The old count is compared, so only the first refusal sets FirstError; later ones just
        // raise the number.
        if (m_result.Errors++ == 0)
            m_result.FirstError = QStringLiteral("Error importing ") + file.fileName();
    }

    // The progress of the file about to be imported; false once the user
    // has cancelled.
    bool Progress(const QFileInfo &file)
    {
        AppServices &app = *Services().appServices;
        const int number = m_result.Processed + 1;
        // The display opens with the first file that passes the filter, so a folder without
        // matching files never shows it. The walk does not count the files beforehand; Processed
        // is still 0 here, which makes the figure passed 500.
        if (!m_progress) {
            app.ShowProgress(ImportProgressCaption(m_import.Kind), m_result.Processed + 500, true);
            m_progress = true;
        }
        app.UpdateProgress(m_result.Processed,
                           QStringLiteral("Processing file %1: %2").arg(number).arg(file.fileName()));
        return app.ProcessingCancelled() != AppServices::Cancelled;
    }

    void ImportFile(const QFileInfo &file)
    {
        if (!FileMatchesFilter(file.filePath(), m_import.Filter) || LeftToHtmlFile(file))
            return;
        // Asked before the file is imported. Stopped makes ImportFromFolder drop everything, and
        // Cancelled ends the loops in Walk.
        if (!Progress(file)) {
            m_result.Cancelled = true;
            m_result.Stopped = true;
            return;
        }
        try {
            switch (ImportOne(file)) {
            case ImportOutcome::Imported: ++m_result.Imported; break;
            case ImportOutcome::Skipped: ++m_result.Skipped; break;
            case ImportOutcome::Refused: Refused(file); break;
            }
            // Reached by refused files too, but not by one that raised: that one is counted in
            // Errors alone. Three files imported, one refused and one that raised give Processed 4
            // and Errors 2.
            ++m_result.Processed;
        } catch (const std::exception &e) {
            LogError(kRoutine, e);
            Refused(file);
            // After Yes to All, later failures are still logged and counted, only no longer asked
            // about.
            if (!m_ask)
                return;
            // Both texts go into one arg call, so a "%2" within a file name is not taken for the
            // second placeholder.
            const ModalResult answer = MessageDlg(
                QStringLiteral("An error was encountered processing file, %1:\r\n\r\n%2\r\n\r\nDo you want to continue "
                               "importing?")
                    .arg(file.filePath(), ErrorText(e)),
                MsgKind::Warning, mbYes | mbNo | mbYesToAll);
            // Any answer but the two kinds of Yes ends the walk. Stopped stays false, so the files
            // imported so far are committed.
            if (answer == mrYesToAll)
                m_ask = false;
            else if (answer != mrYes)
                m_result.Cancelled = true;
        }
    }

public:
    // Runs at the end of the statement in ImportFromFolder that creates the walk, before the
    // commit, and also when an exception leaves Run. Without a display shown there is nothing to
    // hide.
    ~FolderWalk()
    {
        if (!m_progress)
            return;
        Services().appServices->HideProgress();
        if (m_result.Processed > 100 && Options().BeepOnCompletingSlowOperation)
            Services().desktop->Beep(0);
    }

private:
    const FolderImport &m_import;
    FolderImportResult m_result;
    bool m_ask = true;
    bool m_progress = false;
};
} // namespace

FolderImportResult ImportFromFolder(const FolderImport &Import)
{
    Log(kRoutine, QStringLiteral("Start: ") + Import.Folder);
    Hourglass hourglass = ShowHourglass();
    FolderImportResult result;
    // Clears a cancel left from an earlier run, which would otherwise stop this one at its first
    // file.
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    try {
        // Thrown inside the try, so a closed database is logged and shown by the same handler as
        // other failures.
        if (!theDataModule || !theDataModule->DatabaseOpen())
            throw EDatabaseError(QStringLiteral("The database is not open"));
        // One transaction for the whole folder: Cancel on the progress
        // display leaves nothing of the import behind.
        LocalTransaction transaction(theDataModule->DBVdr());
        result = FolderWalk(Import).Run();
        // Leaving the block without Commit undoes the import. The response name cache is reset on
        // both ways out that keep nothing, here and in the handler below.
        if (result.Stopped) {
            Log(kRoutine, QStringLiteral("Cancelled: nothing of the import is kept"));
            ResetResponseNameCache();
        } else {
            transaction.Commit();
        }
    } catch (const std::exception &e) {
        // The transaction was local to the try block and is already gone, so it is not held open
        // while the message waits for the user.
        ResetResponseNameCache();
        Log(kRoutine, QStringLiteral("ERROR 2: ") + ErrorText(e));
        MessageDlg(ErrorText(e), MsgKind::Error, mbOK);
    }
    Log(kRoutine, QStringLiteral("End, process count: ") + QString::number(result.Processed));
    return result;
}

int ReportFolderImport(int Kind, const FolderImportResult &Result, bool SetupWizard)
{
    // The user stopped the import and nothing was kept, so there is no message and the wizard
    // stays.
    if (Result.Stopped)
        return 0;
    // Both counts are needed: if every file raised, Processed is 0 although files were found.
    if (Result.Processed == 0 && Result.Errors == 0) {
        MessageDlg(QStringLiteral("No files were found to import in the specified folder."), MsgKind::Warning, mbOK);
        return 0;
    }
    ImportCounts counts;
    counts.Imported = Result.Imported;
    counts.Skipped = Result.Skipped;
    counts.Refused = Result.Errors;
    return ReportImported(Kind, counts, SetupWizard, QStringLiteral("folder"), Result.FirstError);
}

QString AllRecordsFailedText(int Count, const QString &Source)
{
    if (Count == 1)
        return QStringLiteral("An error was encountered importing the only record from your %1.").arg(Source);
    return QStringLiteral("Errors were encountered importing all %1 records from your %2.").arg(Count).arg(Source);
}

int ReportImported(int Kind, const ImportCounts &Counts, bool SetupWizard, const QString &Source,
                   const QString &FirstError, const QString &Note)
{
    const QString note = Note.isEmpty() ? QString() : QStringLiteral("  ") + Note;
    // Neither imported nor skipped means that all were refused, which has a wording of its own.
    if (Counts.Imported == 0 && Counts.Skipped == 0) {
        MessageDlg(AllRecordsFailedText(Counts.Refused, Source) + note, MsgKind::Warning, mbOK);
        return 0;
    }
    // "1 contact was imported", "2 contacts were imported", "No contacts were imported".
    static const char *const nouns[][2] = {
        {"response", "responses"}, {"Quick Text item", "Quick Text items"}, {"contact", "contacts"}, {"message", "messages"}};
    // The nouns stand in the order of the kind numbers, singular first; a kind outside 0 to 3 is
    // clamped to the nearest row.
    const auto &noun = nouns[qBound(0, Kind, 3)];
    const int imported = Counts.Imported;
    QString text = imported == 0 ? QStringLiteral("No %1 were").arg(QLatin1String(noun[1]))
                   : imported == 1 ? QStringLiteral("1 %1 was").arg(QLatin1String(noun[0]))
                                   : QStringLiteral("%1 %2 were").arg(imported).arg(QLatin1String(noun[1]));
    text += QStringLiteral(" imported into your database.");
    if (Counts.Skipped == 1)
        text += QStringLiteral("  1 was skipped: it is in your database already.");
    else if (Counts.Skipped > 1)
        text += QStringLiteral("  %1 were skipped: they are in your database already.").arg(Counts.Skipped);
    if (Counts.Refused > 0) {
        text += QStringLiteral("  %1 could not be imported").arg(Counts.Refused);
        // Filled in before it joins the text, so a percent sign in the reason cannot disturb the
        // other numbers.
        text += FirstError.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (%1).").arg(FirstError);
    }
    text += note;
    if (imported == 0) {
        // Nothing new: the import is done unless something was refused.
        MessageDlg(text, Counts.Refused > 0 ? MsgKind::Warning : MsgKind::Information, mbOK);
        // With only skipped records the import counts as done (1); one refusal keeps the wizard
        // open (0).
        return Counts.Refused > 0 ? 0 : 1;
    }
    const bool offerToView = (Kind == ikResponses || Kind == ikQuickText) && !SetupWizard;
    if (!offerToView) {
        MessageDlg(text, MsgKind::Information, mbOK);
        return 1;
    }
    text += imported == 1 ? QStringLiteral("  Would you like to view it now?")
                          : QStringLiteral("  Would you like to view them now?");
    // The question closes a report: pressing Enter on it, as on any report,
    // opens no window.
    if (Services().prompter->Message(text, MsgKind::Information, mbYesNo, QString(), mbNo) != mrYes)
        return 1;
    // Reached only for responses and quick texts, since other kinds returned above.
    return Kind == ikResponses ? 1001 : 1002;
}
