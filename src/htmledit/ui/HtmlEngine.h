#pragma once
// The seam between the program and the HTML engine. The engine and its
// libraries live in a module of their own (HtmlEngineModule), loaded the
// first time a window needs it, so that the program starts without them.
// Nothing here names an engine type: the program sees the engine's view as a
// plain widget and talks to it through these classes only.
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QObject;
class QPageLayout;
class QPoint;
class QPrinter;
class QWidget;

// Counts what the engine asked to fetch, and what it was refused.
struct HtmlEngineRequestCounts {
    int total = 0;
    int refused = 0;
};

// The URL scheme and host of the documents the program writes into a view.
inline QString HtmlDocumentScheme() { return QStringLiteral("vrdoc"); }
inline QString HtmlDocumentHost() { return QStringLiteral("editor"); }

// What a view reports to the control that owns it. Called on the user
// interface thread; the owner catches what its handlers throw.
class HtmlEngineEvents {
public:
    // The page asks to navigate to Url; true lets it.
    virtual bool NavigationRequested(const QUrl &url, bool mainFrame, bool linkClicked) = 0;
    // A load of Url ended (not for error pages).
    virtual void LoadEnded(const QUrl &url, bool ok) = 0;
    // The editor script reported an event; handed on from the program's own
    // event loop, never from inside the engine's delivery.
    virtual void ScriptMessage(const QString &kind, const QString &json) = 0;
    // The page's render process ended.
    virtual void RenderProcessEnded(int status, int exitCode) = 0;
    // The right mouse button asked for a menu at Pos (view coordinates).
    virtual void MenuRequested(const QPoint &pos) = 0;
    // A line for the debug log (console lines of the page, missing scripts).
    virtual void EngineLog(const QString &line) = 0;

protected:
    ~HtmlEngineEvents() = default;
};

// One page of the engine in its view widget.
class HtmlEngineView {
public:
    virtual ~HtmlEngineView() = default;
    // The widget that shows the page (its focus proxy takes the keys).
    virtual QWidget *Widget() const = 0;
    // The engine's page object (tests reach the page through it).
    virtual QObject *Page() const = 0;
    virtual void Load(const QUrl &url) = 0;
    // Runs Code in the editor script's isolated world; Done gets its result,
    // unless the view is destroyed first.
    virtual void RunScript(const QString &code, std::function<void(const QVariant &)> done) = 0;
    virtual bool PageScriptsEnabled() const = 0;
    virtual void SetScrollBarsShown(bool shown) = 0;
    virtual double ZoomFactor() const = 0;
    // The encoding of documents that declare none.
    virtual QString DefaultTextEncoding() const = 0;
    virtual void SetDefaultTextEncoding(const QString &encoding) = 0;
    // Prints the page; Done tells whether it succeeded.
    virtual void Print(QPrinter *printer, std::function<void(bool)> done) = 0;
    virtual void PrintToPdf(const QString &fileName, const QPageLayout &layout, std::function<void(bool)> done) = 0;
};

// The engine as a whole: one per process.
class HtmlEngine {
public:
    // A view of a new page under Parent, with the editor's Script run in an
    // isolated world of each document it loads.
    virtual HtmlEngineView *CreateView(QWidget *parent, HtmlEngineEvents *events, const QString &script) = 0;
    // Starts the engine and its render process ahead of the first view.
    // With a Script, also prepares a page running it for the next view of
    // that script to take over (one at a time).
    virtual void WarmUp(const QString &script) = 0;
    // The engine's page prepared for the next view, until a view takes it
    // over (nullptr then and before WarmUp).
    virtual QObject *PreparedPage() const = 0;
    virtual HtmlEngineRequestCounts RequestCounts() const = 0;
    // The documents served under HtmlDocumentScheme(), by path.
    virtual void PutDocument(const QString &path, const QByteArray &data) = 0;
    virtual void RemoveDocument(const QString &path) = 0;

protected:
    ~HtmlEngine() = default;
};

// The module's one exported function: its engine, when it was built against
// the same version of this seam (HtmlEngineSeamVersion), else nullptr.
#define VR_HTML_ENGINE_ENTRY "VandorRelayHtmlEngine"
constexpr int HtmlEngineSeamVersion = 2;
using HtmlEngineEntry = HtmlEngine *(*)(int seamVersion);
