#pragma once
#include "mail/RetrievalShell.h"

#include <QStringList>

// The program's retrieval shell that records the application titles and the
// progress hides instead of passing them to the main window; errors of the
// mail account connection are recorded and then shown as the program shows
// them.
class RecordingRetrievalShell : public RetrievalShell {
public:
    QStringList Titles;
    int TitleResets = 0;
    int ProgressHides = 0;
    QStringList ConnectionErrors;

    void SetApplicationTitle(const QString &title) override { Titles << title; }
    void ResetApplicationTitle() override { ++TitleResets; }
    void HideProgress() override { ++ProgressHides; }
    void ShowMailAccountConnectionError(const QString &ErrorText) override
    {
        ConnectionErrors << ErrorText;
        RetrievalShell::ShowMailAccountConnectionError(ErrorText);
    }
};
