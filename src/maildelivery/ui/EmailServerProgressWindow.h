#pragma once
// The window every run of the built-in mail server shows
// (ProgramServices::emailServerProgressWindow): a "Message Sending Progress"
// window from Begin to End.

#include "maildelivery/uEmailServer.h"

#include <QPointer>

class TdlgEmailServer;

class EmailServerProgressWindow : public IEmailServerProgressWindow {
public:
    void Begin(IEmailServerRunControl &Run, const TEmailServerProgress &Progress) override;
    void Update(const TEmailServerProgress &Progress) override;
    void End(bool Sent) override;

private:
    QPointer<TdlgEmailServer> m_dialog;
};
