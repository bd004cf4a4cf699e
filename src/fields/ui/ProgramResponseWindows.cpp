#include "fields/ui/ProgramResponseWindows.h"
#include "fields/ui/QuickTextFolderPrompt.h"
#include "fields/ui/QuickTextWizard.h"
#include "fields/ui/ResponseListEditor.h"
#include "fields/ui/ResponseWizard.h"

#include <QApplication>

namespace {
QWidget *Owner() { return QApplication::activeWindow(); }
} // namespace

std::unique_ptr<ResponseWizardHandle> ProgramResponseWindows::NewResponseWizard()
{
    return std::make_unique<ResponseWizard>(Owner());
}

std::unique_ptr<ResponseListEditorHandle> ProgramResponseWindows::NewResponseListEditor()
{
    return std::make_unique<ResponseListEditor>(Owner());
}

std::unique_ptr<QuickTextWizardHandle> ProgramResponseWindows::NewQuickTextWizard()
{
    return std::make_unique<QuickTextWizard>(Owner());
}

bool ProgramResponseWindows::PromptQuickTextFolder(QString &Path)
{
    QuickTextFolderPrompt prompt(Owner());
    prompt.SelectPath(Path);
    if (prompt.exec() != mrOK)
        return false;
    Path = prompt.SelectedPath();
    return true;
}
