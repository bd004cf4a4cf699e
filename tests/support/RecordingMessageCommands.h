#pragma once
#include "shell/MessageCommands.h"
#include <QList>
#include <QStringList>

// The message commands' respond window and mail account as a test sees them:
// the requests the respond window was opened on (it processes nothing), the
// folder "chosen" for an original, and the items marked read or unread.
// Tests derive from it to act inside the respond window.
class RecordingMessageCommands : public MessageCommandServices {
public:
    int RunRespondWindow(const RespondRequest &request) override
    {
        requests << request;
        return 0;
    }
    bool SelectOriginalMessageMoveFolder(QString &folder) override
    {
        folder = chosenFolder;
        return folderChosen;
    }
    bool MarkMailAccountMessage(const QString &id, bool read) override
    {
        marked << (id + (read ? QStringLiteral(" read") : QStringLiteral(" unread")));
        return true;
    }

    QList<RespondRequest> requests;
    QString chosenFolder;
    bool folderChosen = true;
    QStringList marked;
};
