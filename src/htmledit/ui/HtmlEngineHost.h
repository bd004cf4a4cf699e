#pragma once
// The host of the HTML engine: one widget that owns a web view and its page on
// the program's off-the-record profile. It knows nothing of HTML editing; the
// editor control builds on it.
//
// - The editor's own script runs in an isolated world of every document and is
//   set up again by the engine on every load.
// - Calls into that script are one JSON request in and one JSON answer out;
//   user text travels only inside the JSON, never as script source.
// - A synchronous call waits in a local event loop that leaves user input
//   queued, and gives up after a time-out.
// - Page scripts never run; requests that would leave the machine are refused
//   and counted; navigation and new windows are refused unless asked for;
//   script dialogs are answered silently; console lines go to the debug log.
// - Whole documents are served by our own URL scheme, so their size is not
//   limited the way inline content is.
// - A bare file path in a document (the program's own texts name their
//   pictures so) is served by that scheme too, when the file is a picture.
// - The engine itself is a module loaded the first time a control is made
//   (HtmlEngineLoader). Where it cannot be loaded, the user has been told and
//   the control shows nothing: every call to its page fails at once.
#include "htmledit/ui/HtmlEngine.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <atomic>

class QEventLoop;

class HtmlEngineHost : public QWidget, private HtmlEngineEvents {
    Q_OBJECT
public:
    explicit HtmlEngineHost(QWidget *parent = nullptr);
    ~HtmlEngineHost() override;

    // The widget that shows the document.
    QWidget *view() const { return m_view; }
    // The engine's page and view (a blank one where the engine is missing).
    HtmlEngineView *engine() const { return m_engine; }
    // A synchronous call to the page is waiting for its answer.
    bool IsWaitingForScript() const { return !m_waits.isEmpty(); }
    // Loads the HTML engine and starts its render process ahead of the first
    // editor (the program calls it once its main window shows); every
    // editor keeps them running.
    static void WarmUp();
    // Requests of every page of the shared profile since the program started.
    static HtmlEngineRequestCounts RequestCounts();
    // The URL scheme of the documents the control writes.
    static QString DocumentScheme();

    // One call of the editor script: Op with Args; the answer's value, or
    // ok = false on an error, a time-out, a lost render process or while no
    // document has been set up. Quiet: changes the call makes raise no change
    // event.
    QJsonValue CallScript(const QString &op, const QJsonObject &args, bool *ok, bool quiet = false);
    // Runs Loop as every wait for the page runs: the user's input stays
    // queued, and the events queued before the wait began (the engine's own
    // work among them) are handed on inside it. Returns Loop's exit code.
    static int ExecWait(QEventLoop &loop);
    // Longest wait of CallScript, in milliseconds.
    int ScriptTimeoutMs() const { return m_scriptTimeoutMs; }
    void SetScriptTimeoutMs(int ms) { m_scriptTimeoutMs = ms > 0 ? ms : m_scriptTimeoutMs; }

    // Starts loading Url (our own navigation; refused navigations are others').
    void NavigateTo(const QUrl &url);
    // Starts loading Html (UTF-8) as a whole document, served by our own URL
    // scheme; returns the URL the document gets.
    QUrl WriteWholeDocument(const QByteArray &utf8Html);
    // Whether the documents' own scripts may run (never: only the editor's
    // isolated-world script does).
    bool PageScriptsEnabled() const;
    // Scroll bars of the document.
    void SetScrollBarsShown(bool shown);
    // A sunken 3-D border around the document (the default), or none.
    void SetSunkenBorder(bool sunken);
    bool SunkenBorder() const { return m_sunkenBorder; }

    // The last document address the control loaded.
    QUrl LoadedUrl() const { return m_target; }
    // Counts what may have changed the page: loads, lost render processes,
    // events of the page and every call that is more than a question. An
    // answer read while it stood still holds while it still does.
    quint64 PageChanges() const { return m_pageChanges; }

protected:
    // A control over Engine; nullptr gives the blank control of a missing engine.
    HtmlEngineHost(QWidget *parent, HtmlEngine *engine);
    void paintEvent(QPaintEvent *event) override;
    // A load ended (ok false for a failure). The page may be asked at once.
    virtual void DocumentLoaded(bool ok) = 0;
    // An event of the editor script: kind "change", "selection", "key",
    // "mouse", "paste", "layout" (the text moved on the screen) with its JSON
    // data.
    virtual void ScriptEvent(const QString &kind, const QJsonObject &data) = 0;
    // A link the user followed in the document (never navigated).
    virtual void LinkFollowed(const QUrl &url) = 0;
    // The render process ended; pending calls have already failed.
    virtual void RenderProcessLost() = 0;
    // The right mouse button asked for a menu at Pos (control coordinates).
    virtual void ContextMenuAsked(const QPoint &pos) = 0;
    // Every event of the editor script as it arrives, before its handler
    // runs (which waits while a call to the page waits).
    virtual void ScriptEventArrived(const QString &kind, const QJsonObject &data) = 0;
    // Waits as a call to the page does (the user's input waits, the page's
    // events are handled after it) until Done holds, checked as each event of
    // the page arrives, or TimeoutMs pass. False on the time-out.
    bool WaitForPage(const std::function<bool()> &Done, int TimeoutMs);

private:
    // What the engine's page reports.
    bool NavigationRequested(const QUrl &url, bool mainFrame, bool linkClicked) override;
    void LoadEnded(const QUrl &url, bool ok) override;
    void ScriptMessage(const QString &kind, const QString &json) override;
    void RenderProcessEnded(int status, int exitCode) override;
    void MenuRequested(const QPoint &pos) override;
    void EngineLog(const QString &line) override;
    void FailPendingCalls();
    // Runs the event loop of a synchronous wait, and hands on the loads of
    // other controls that ended during it once no wait is left.
    int RunWait(QEventLoop &loop);
    static void DeliverEndedLoads();

    HtmlEngine *m_module = nullptr;
    HtmlEngineView *m_engine = nullptr;
    QWidget *m_view = nullptr;
    QUrl m_target;
    bool m_navigationAllowed = false;
    int m_scriptTimeoutMs = 10000;
    int m_documentSerial = 0;
    QList<QPointer<QEventLoop>> m_waits;
    // The conditions WaitForPage waits for, innermost last.
    QList<QPair<QPointer<QEventLoop>, std::function<bool()>>> m_pageWaits;
    // Page events that arrived while a synchronous call waited: handed on
    // once the outermost call has its answer, so that no handler's own
    // calls nest inside another call's wait.
    QList<QPair<QString, QJsonObject>> m_deferredEvents;
    void DeliverScriptEvent(const QString &kind, const QJsonObject &data, bool arrived = true);
    void DeliverDeferredEvents();
    quint64 m_renderGeneration = 0;
    quint64 m_pageChanges = 0;
    // The end of our load, held while another control's wait delivered it.
    QUrl m_endedLoad;
    bool m_endedLoadOk = false;
    bool m_sunkenBorder = true;
};
