#pragma once
// The windows of the responses and quick texts as their drivers use them:
// the response wizard, the list editor of responses and quick texts, the
// quick-text wizard and the folder prompt. The windows lie above this
// folder; the program's services hold them (Services().responseWindows).

#include "fields/QuickTexts.h"
#include "fields/Responses.h"

#include <QString>
#include <memory>

class ResponseWindows {
public:
    virtual ~ResponseWindows() = default;
    virtual std::unique_ptr<ResponseWizardHandle> NewResponseWizard() = 0;
    virtual std::unique_ptr<ResponseListEditorHandle> NewResponseListEditor() = 0;
    virtual std::unique_ptr<QuickTextWizardHandle> NewQuickTextWizard() = 0;
    // "Select Quick Text Folder" started on Path; true with the chosen path in
    // Path, false when cancelled.
    virtual bool PromptQuickTextFolder(QString &Path) = 0;
};
