#pragma once
// The response and quick-text windows replaced for the life of the object:
// each call is answered by the function a test sets (a fake wizard, a fake
// list editor, a folder choice).
#include "ScopedService.h"
#include "fields/ResponseWindows.h"

#include <QList>
#include <functional>

class ScriptedResponseWindows : public ResponseWindows {
public:
    std::function<std::unique_ptr<ResponseWizardHandle>()> responseWizard;
    // Without a function the list editor closes at once on the page it was
    // opened on, which listEditorPages records.
    std::function<std::unique_ptr<ResponseListEditorHandle>()> listEditor;
    QList<int> listEditorPages;
    std::function<std::unique_ptr<QuickTextWizardHandle>()> quickTextWizard;
    // Without a function the prompt is cancelled.
    std::function<bool(QString &path)> folderPrompt;

    std::unique_ptr<ResponseWizardHandle> NewResponseWizard() override { return responseWizard(); }
    std::unique_ptr<ResponseListEditorHandle> NewResponseListEditor() override
    {
        if (listEditor)
            return listEditor();
        return std::make_unique<RecordedListEditor>(listEditorPages);
    }
    std::unique_ptr<QuickTextWizardHandle> NewQuickTextWizard() override { return quickTextWizard(); }
    bool PromptQuickTextFolder(QString &path) override { return folderPrompt && folderPrompt(path); }

private:
    class RecordedListEditor : public ResponseListEditorHandle {
    public:
        explicit RecordedListEditor(QList<int> &pages) : m_pages(pages) {}
        void SetActivePage(int page) override { m_page = page; }
        int ActivePage() const override { return m_page; }
        bool Execute() override
        {
            m_pages << m_page;
            return true;
        }

    private:
        QList<int> &m_pages;
        int m_page = 0;
    };
    ScopedService<ResponseWindows> m_installed{&ProgramServices::responseWindows, this};
};
