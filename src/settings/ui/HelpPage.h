#pragma once
// The help page the main window embeds in its help tab and the help window
// shows: the local help pages in a browser. Links to the maker's manual and
// tutorial show the local topics instead; other web links open in the
// system's web browser.

#include "htmledit/ui/HtmlEngineHost.h"
#include <functional>

class HelpPage : public HtmlEngineHost {
    Q_OBJECT
public:
    explicit HelpPage(QWidget *parent = nullptr);

    // Loads "Welcome.html" of the help folder.
    void ShowWelcomePage();
    // Acts on a followed link as the help page does (see HelpLinks).
    void HandleLink(const QUrl &url);

    // Opens a help topic; the default is ShowHelpTopic.
    std::function<void(const QString &topic)> OnShowTopic;

Q_SIGNALS:
    // A page finished loading (ok false when it could not be shown).
    void PageLoaded(bool ok);

protected:
    void DocumentLoaded(bool ok) override { Q_EMIT PageLoaded(ok); }
    // A help page runs no editor script: no event comes.
    void ScriptEvent(const QString &kind, const QJsonObject &data) override
    {
        Q_UNUSED(kind) Q_UNUSED(data)
    }
    void ScriptEventArrived(const QString &kind, const QJsonObject &data) override
    {
        Q_UNUSED(kind) Q_UNUSED(data)
    }
    void LinkFollowed(const QUrl &url) override { HandleLink(url); }
    // The page cannot be shown: as a load that failed.
    void RenderProcessLost() override { Q_EMIT PageLoaded(false); }
    void ContextMenuAsked(const QPoint &pos) override { Q_UNUSED(pos) }
};
