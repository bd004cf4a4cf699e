#pragma once
// The response and quick-text windows replaced for the life of the object:
// each call is answered by the function a test sets (a fake wizard, a fake
// list editor, a folder choice).
#include "ScopedService.h"
#include "fields/ResponseWindows.h"

#include <functional>

class ScriptedResponseWindows : public ResponseWindows {
public:
    std::function<std::unique_ptr<ResponseWizardHandle>()> responseWizard;
    std::function<std::unique_ptr<ResponseListEditorHandle>()> listEditor;
    std::function<std::unique_ptr<QuickTextWizardHandle>()> quickTextWizard;
    // Without a function the prompt is cancelled.
    std::function<bool(QString &path)> folderPrompt;

    std::unique_ptr<ResponseWizardHandle> NewResponseWizard() override { return responseWizard(); }
    std::unique_ptr<ResponseListEditorHandle> NewResponseListEditor() override { return listEditor(); }
    std::unique_ptr<QuickTextWizardHandle> NewQuickTextWizard() override { return quickTextWizard(); }
    bool PromptQuickTextFolder(QString &path) override { return folderPrompt && folderPrompt(path); }

private:
    ScopedService<ResponseWindows> m_installed{&ProgramServices::responseWindows, this};
};
