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
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
        for (const QFileInfo &entry : entries) {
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
        const QString base = file.path() + QLatin1Char('/') + file.completeBaseName();
        const QString filter = LowerCase(m_import.Filter);
        return (filter.contains(QLatin1String(".htm")) && QFileInfo::exists(base + QStringLiteral(".htm"))) ||
               (filter.contains(QLatin1String(".html")) && QFileInfo::exists(base + QStringLiteral(".html")));
    }

    QString QuickTextFolderOf(const QFileInfo &file) const
    {
        QString relative = QDir(m_import.Folder).relativeFilePath(file.path());
        if (relative == QLatin1String("."))
            relative.clear();
        while (!relative.isEmpty() && QStringLiteral("/:\\").contains(relative.at(0)))
            relative.remove(0, 1);
        if (relative.startsWith(QLatin1String("..")))
            return m_import.QuickTextFolder;
        if (relative.isEmpty())
            return m_import.QuickTextFolder;
        // The chosen folder ends in its separator ("Shop\", the root "\"),
        // so no folder without a name comes between; the root's leading "\"
        // goes when the joined path is normalised.
        return NormalizeQuickTextPath(NormalizeQuickTextPath(m_import.QuickTextFolder) + relative);
    }

    bool ImportOne(const QFileInfo &file)
    {
        const QString name = file.filePath();
        const bool body = FileMatchesFilter(name, kBodyFiles);
        switch (m_import.Kind) {
        case ikResponses:
            return body ? ImportBodyFileAsResponse(name, m_import.Profiles, m_import.Products, m_import.DuplicateAction)
                        : ImportResponseFile(name, m_import.DuplicateAction);
        case ikQuickText:
            return body ? ImportBodyFileAsQuickText(name, QuickTextFolderOf(file), m_import.Keywords, m_import.Profiles,
                                                    m_import.Products, m_import.DuplicateAction)
                        : ImportQuickTextFile(name, m_import.DuplicateAction);
        case ikContacts:
            return ImportContactFile(name, m_import.DuplicateAction == 1);
        default:
            return ImportMessageFile(name);
        }
    }

    // The progress of the file about to be imported; false once the user
    // has cancelled.
    bool Progress(const QFileInfo &file)
    {
        AppServices &app = *Services().appServices;
        const int number = m_result.Processed + 1;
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
        if (!Progress(file)) {
            m_result.Cancelled = true;
            m_result.Stopped = true;
            return;
        }
        try {
            if (ImportOne(file))
                ++m_result.Imported;
            else
                ++m_result.Errors;
            ++m_result.Processed;
        } catch (const std::exception &e) {
            LogError(kRoutine, e);
            if (!m_ask)
                return;
            const ModalResult answer = MessageDlg(
                QStringLiteral("An error was encountered processing file, %1:\r\n\r\n%2\r\n\r\nDo you want to continue "
                               "importing?")
                    .arg(file.filePath(), ErrorText(e)),
                MsgKind::Warning, mbYes | mbNo | mbYesToAll);
            if (answer == mrYesToAll)
                m_ask = false;
            else if (answer != mrYes)
                m_result.Cancelled = true;
        }
    }

public:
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
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    try {
        if (!theDataModule || !theDataModule->DatabaseOpen())
            throw EDatabaseError(QStringLiteral("The database is not open"));
        // One transaction for the whole folder: Cancel on the progress
        // display leaves nothing of the import behind.
        LocalTransaction transaction(theDataModule->DBVdr());
        result = FolderWalk(Import).Run();
        if (result.Stopped) {
            Log(kRoutine, QStringLiteral("Cancelled: nothing of the import is kept"));
            ResetResponseNameCache();
        } else {
            transaction.Commit();
        }
    } catch (const std::exception &e) {
        ResetResponseNameCache();
        Log(kRoutine, QStringLiteral("ERROR 2: ") + ErrorText(e));
        MessageDlg(ErrorText(e), MsgKind::Error, mbOK);
    }
    Log(kRoutine, QStringLiteral("End, process count: ") + QString::number(result.Processed));
    return result;
}

int ReportFolderImport(int Kind, const FolderImportResult &Result, bool SetupWizard)
{
    if (Result.Stopped)
        return 0;
    if (Result.Processed == 0) {
        MessageDlg(QStringLiteral("No files were found to import in the specified folder."), MsgKind::Warning, mbOK);
        return 0;
    }
    if (Result.Imported == 0) {
        MessageDlg(AllRecordsFailedText(Result.Errors, QStringLiteral("folder")), MsgKind::Warning, mbOK);
        return 0;
    }
    return ReportImported(Kind, Result.Imported, SetupWizard);
}

QString AllRecordsFailedText(int Count, const QString &Source)
{
    if (Count == 1)
        return QStringLiteral("An error was encountered importing the only record from your %1.").arg(Source);
    return QStringLiteral("Errors were encountered importing all %1 records from your %2.").arg(Count).arg(Source);
}

int ReportImported(int Kind, int Imported, bool SetupWizard)
{
    // "1 contact was imported", "2 contacts were imported".
    const auto imported = [Imported](const char *one, const char *many) {
        return QString::number(Imported) + QLatin1Char(' ') + QLatin1String(Imported == 1 ? one : many) +
               QLatin1String(Imported == 1 ? " was" : " were") + QStringLiteral(" imported into your database.");
    };
    const QString viewNow = Imported == 1 ? QStringLiteral("  Would you like to view it now?")
                                          : QStringLiteral("  Would you like to view them now?");
    switch (Kind) {
    case ikResponses:
        return MessageDlg(imported("response", "responses") + viewNow, MsgKind::Information, mbYesNo) == mrYes ? 1001
                                                                                                               : 1;
    case ikQuickText:
        if (SetupWizard) {
            MessageDlg(imported("Quick Text item", "Quick Text items"), MsgKind::Information, mbOK);
            return 1;
        }
        return MessageDlg(imported("Quick Text item", "Quick Text items") + viewNow, MsgKind::Information,
                          mbYesNo) == mrYes
                   ? 1002
                   : 1;
    case ikContacts:
        MessageDlg(imported("contact", "contacts"), MsgKind::Information, mbOK);
        return 1;
    default:
        MessageDlg(imported("message", "messages"), MsgKind::Information, mbOK);
        return 1;
    }
}
