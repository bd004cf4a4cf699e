#pragma once
// What the message editor asks of the respond window while that window is
// showing. The respond window registers itself with
// Services().respondHostRegister when it shows and withdraws when it hides;
// while none is registered the editor asks nothing.
#include <QString>
#include <QStringList>

class ResponseComposerHost {
public:
    virtual ~ResponseComposerHost() = default;
    // The composer's list of the images embedded in the reply.
    virtual QStringList &EmbeddedImages() = 0;
    // Refreshes the composer's attachment status line for an HTML text.
    virtual void UpdateAttachmentStatusText(const QString &html) = 0;
    // The composer reads a stationery file's HTML.
    virtual void LoadHTMLFromFile(const QString &fileName) = 0;
    // The respond window updates its commands from the editor.
    virtual void UpdateEditCommands() = 0;
};
