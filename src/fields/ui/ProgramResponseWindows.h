#pragma once
// The program's response and quick-text windows.
#include "fields/ResponseWindows.h"

class ProgramResponseWindows : public ResponseWindows {
public:
    std::unique_ptr<ResponseWizardHandle> NewResponseWizard() override;
    std::unique_ptr<ResponseListEditorHandle> NewResponseListEditor() override;
    std::unique_ptr<QuickTextWizardHandle> NewQuickTextWizard() override;
    bool PromptQuickTextFolder(QString &Path) override;
};
