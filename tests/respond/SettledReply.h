#pragma once
// The reply as the user finds it once the respond window has done its own
// work: the editor ready, no merge and no live check waiting, and every event
// the document sent before this moment handled (its events come over one
// channel in order, so one sent now arrives after all of those).
#include "WaitFor.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/ResponseComposer.h"

#include <QTimer>
#include <memory>

inline bool ReplySettled(ResponseComposer &panel)
{
    MessageEditorFrame &editor = *panel.Editor;
    const auto quiet = [&] {
        return editor.IsHTMLEditorReady() && !panel.tmrUpdate->isActive() && !editor.tmrLiveCheck->isActive();
    };
    if (!WaitFor(quiet))
        return false;
    int arrived = 0;
    const QMetaObject::Connection connection =
        QObject::connect(editor.HTMLEditor, &HtmlEditor::OnDisplayChanged, [&arrived] { ++arrived; });
    auto sent = std::make_shared<bool>(false);
    editor.HTMLEditor->engine()->RunScript(QStringLiteral("document.dispatchEvent(new Event('selectionchange'))"),
                                          [sent](const QVariant &) { *sent = true; });
    const bool settled = WaitFor([&] { return *sent && arrived > 0; });
    QObject::disconnect(connection);
    return settled && WaitFor(quiet);
}
