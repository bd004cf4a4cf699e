#pragma once
// What a retrieval pass shows of itself: the application title and the
// progress display through AppServices, and an error of the connection to
// the mail account as a message box.

#include "mail/RetrievalRun.h"

class RetrievalShell : public RetrievalShellHooks {
public:
    void SetApplicationTitle(const QString &title) override;
    void ResetApplicationTitle() override;
    void HideProgress() override;
    void ShowMailAccountConnectionError(const QString &ErrorText) override;
};
