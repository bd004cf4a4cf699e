#pragma once
// The body editor ("Edit Text") and the preview window, as the editors of
// responses, quick texts, signatures and text snippets open them. Both
// windows are built on the message editor frame of the respond windows, which
// itself uses the field dialogs; so the windows answer through this service
// (set by the composition root) and the field windows never include them.
#include "fields/TextEditorContexts.h"

class QWidget;

class TextEditorWindows {
public:
    virtual ~TextEditorWindows() = default;
    // Runs the body editor modally; true when the user saved, Text then holds
    // the edited text and Context.Attachments the attachment list as the user
    // left it. Otherwise neither is changed.
    virtual bool EditBody(BodyEditorContext &Context, QString &Text, QWidget *Parent) = 0;
    // Runs the preview window modally.
    virtual void ShowPreview(const PreviewContext &Context, QWidget *Parent) = 0;
};
