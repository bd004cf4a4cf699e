#pragma once
#include "shell/MessageCommands.h"

// The program's message-command services: the respond window opened on a
// request, and the original messages in the user's mail account.
class RespondWindowServices : public MessageCommandServices {
public:
    int RunRespondWindow(const RespondRequest &Request) override;
    // Asks for the folder only where an original can move: in the mail
    // account (a POP3 or Maildir original has none to move to).
    bool SelectOriginalMessageMoveFolder(QString &Folder) override;
    // Read and unread reach the item in the user's mail account.
    bool MarkMailAccountMessage(const QString &MessageID, bool Read) override;
};
