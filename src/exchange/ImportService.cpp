/*
 * Sends a preset that names only a source folder straight to the folder import and returns the
 * reported result; any other request shows a notice and returns 0.
 */
#include "exchange/ImportService.h"
#include "exchange/FolderImport.h"
#include "platform/Prompter.h"

int ImportService::RunImportWizard(const ImportPreset &preset)
{
    // A named source file takes precedence, so a preset with both a file and a folder ends at the
    // notice.
    if (preset.startFromSource && preset.sourceFile.isEmpty() && !preset.sourceFolder.isEmpty()) {
        FolderImport import;
        import.Kind = ikQuickText;
        import.Folder = preset.sourceFolder;
        import.Filter = QStringLiteral("*.kqt");
        import.IncludeSubfolders = preset.includeSubfolders;
        import.DuplicateAction = 2;
        return ReportFolderImport(ikQuickText, ImportFromFolder(import), true);
    }
    MessageDlg(QStringLiteral("The import wizard is not available yet in this version."), MsgKind::Information, mbOK);
    return 0;
}
