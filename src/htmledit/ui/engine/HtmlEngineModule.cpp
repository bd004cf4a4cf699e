// The HTML engine module: the only code that uses the engine's libraries. The
// program loads it the first time a window needs the engine (HtmlEngineLoader)
// and reaches it through the classes of HtmlEngine.h alone. It links nothing
// of the program: what it must tell, it tells through HtmlEngineEvents.
#include "htmledit/ui/HtmlEngine.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QMutex>
#include <QPageLayout>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <atomic>
#include <utility>

namespace {

QByteArray SchemeName() { return HtmlDocumentScheme().toLatin1(); }

// Our scheme must be known before the engine starts; registering it while the
// module's static objects are built (before any profile exists) is early
// enough.
const bool SchemeRegistered = [] {
    QWebEngineUrlScheme scheme(SchemeName());
    // One host for every document: they share one origin, so the engine
    // keeps them in one render process instead of starting a new one for
    // each document written.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

// The documents written into the views, by path, until replaced.
struct DocumentStore {
    QMutex lock;
    QHash<QString, QByteArray> documents;
};
DocumentStore &Documents()
{
    static DocumentStore store;
    return store;
}

class SchemeHandler : public QWebEngineUrlSchemeHandler {
    // The program's own texts name their pictures by file path (the example
    // texts, embedded images, the base path of a reply), and a bare path in
    // a document of ours resolves to an address of our scheme. Such a path
    // that is no document is served from the disk, and only when the file
    // is a picture: nothing else of the machine reaches a page this way.
    static void ServeLocalPicture(QWebEngineUrlRequestJob *job)
    {
        const QString path = job->requestUrl().path();
        const QFileInfo info(path);
        const QMimeType type = info.isAbsolute() && info.isFile() ? QMimeDatabase().mimeTypeForFile(info)
                                                                  : QMimeType();
        if (!type.isValid() || !type.name().startsWith(QLatin1String("image/"))) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *file = new QFile(path, job);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(type.name().toLatin1(), file);
    }

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        QByteArray data;
        bool found = false;
        {
            QMutexLocker locker(&Documents().lock);
            auto it = Documents().documents.constFind(job->requestUrl().path());
            if (it != Documents().documents.constEnd()) {
                data = it.value();
                found = true;
            }
        }
        if (!found) {
            ServeLocalPicture(job);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }
};

std::atomic<int> RequestsTotal{0};
std::atomic<int> RequestsRefused{0};

// Nothing a document asks for may leave the machine: only our own scheme and
// local addresses are fetched.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        ++RequestsTotal;
        const QString scheme = info.requestUrl().scheme().toLower();
        static const QStringList local = {HtmlDocumentScheme(),    QStringLiteral("file"),
                                          QStringLiteral("data"),  QStringLiteral("blob"),
                                          QStringLiteral("about"), QStringLiteral("qrc")};
        if (!local.contains(scheme)) {
            ++RequestsRefused;
            info.block(true);
        }
    }
};

// The page of a view: everything it asks is answered by the view's owner or
// refused.
class EditorPage : public QWebEnginePage {
public:
    EditorPage(QWebEngineProfile *profile, HtmlEngineEvents *events, QObject *parent)
        : QWebEnginePage(profile, parent), m_events(events)
    {
    }
    // The page changes hands (a prepared page taken over by a view).
    void SetEvents(HtmlEngineEvents *events) { m_events = events; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_events->NavigationRequested(url, isMainFrame, type == NavigationTypeLinkClicked);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override { return {}; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        static const char *const levels[] = {"info", "warning", "error"};
        m_events->EngineLog(QStringLiteral("console %1: %2 (%3:%4)")
                                .arg(QLatin1String(levels[qBound(0, int(level), 2)]), message, source)
                                .arg(line));
    }

private:
    HtmlEngineEvents *m_events;
};

const QString SparePath = QStringLiteral("/spare");

// A hidden page that keeps the documents' render process running while no
// view is open, so that a new view finds it started. It shows an empty
// document and refuses everything else.
class SparePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl target;
    // Its render process ended (killed or crashed): loaded again by the next view.
    bool lost = false;

    void Load()
    {
        lost = false;
        load(target);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == target;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

} // namespace

// The object the editor script reports its events to.
class HtmlScriptBridge : public QObject {
    Q_OBJECT
public:
    HtmlScriptBridge(HtmlEngineEvents *events, QObject *parent) : QObject(parent), m_events(events) {}
    void SetEvents(HtmlEngineEvents *events) { m_events = events; }
public Q_SLOTS:
    // Handed on from our own event loop: the engine delivers the message
    // inside a task of its own, where a handler's synchronous call to the
    // page could never be answered.
    void notify(const QString &kind, const QString &json)
    {
        QMetaObject::invokeMethod(
            this, [this, kind, json] { m_events->ScriptMessage(kind, json); }, Qt::QueuedConnection);
    }

private:
    HtmlEngineEvents *m_events;
};

namespace {

// The editor's script with the web channel's client in front of it.
QString ViewScript(const QString &editorScript, HtmlEngineEvents *events)
{
    QString source;
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channel.open(QIODevice::ReadOnly))
        source += QString::fromUtf8(channel.readAll()) + QLatin1Char('\n');
    else
        events->EngineLog(QStringLiteral("ERROR: the web channel script is missing"));
    return source + editorScript;
}

// The page of an editor with its script and its channel to the program, not
// yet shown in a view.
struct EditorPageParts {
    EditorPage *page = nullptr;
    QWebChannel *channel = nullptr;
    HtmlScriptBridge *bridge = nullptr;
    QString script;

    // Parts owned by Owner, reporting to Events.
    static EditorPageParts Make(QWebEngineProfile *profile, QObject *owner, HtmlEngineEvents *events,
                                const QString &script)
    {
        EditorPageParts parts;
        parts.script = script;
        parts.page = new EditorPage(profile, events, owner);
        QWebEngineScript editor;
        editor.setName(QStringLiteral("vrEditor"));
        // Built once: every view runs the same script.
        static const QString source = ViewScript(script, events);
        editor.setSourceCode(source);
        editor.setInjectionPoint(QWebEngineScript::DocumentReady);
        editor.setWorldId(QWebEngineScript::ApplicationWorld);
        editor.setRunsOnSubFrames(false);
        parts.page->scripts().insert(editor);

        parts.channel = new QWebChannel(owner);
        parts.bridge = new HtmlScriptBridge(events, owner);
        parts.channel->registerObject(QStringLiteral("vrbridge"), parts.bridge);
        parts.page->setWebChannel(parts.channel, QWebEngineScript::ApplicationWorld);
        return parts;
    }

    // Hands the parts to Owner and Events.
    void MoveTo(QObject *owner, HtmlEngineEvents *events)
    {
        page->setParent(owner);
        channel->setParent(owner);
        bridge->setParent(owner);
        page->SetEvents(events);
        bridge->SetEvents(events);
    }

    // Releases the parts (the page before the channel it uses).
    void Release()
    {
        if (!page)
            return;
        page->setWebChannel(nullptr);
        channel->deregisterObject(bridge);
        delete page;
        delete channel;
        delete bridge;
        page = nullptr;
        channel = nullptr;
        bridge = nullptr;
    }
};

class View : public QObject, public HtmlEngineView {
public:
    // The view widget is Parent's child; the owner deletes this object
    // before Parent goes, and the widget with it. The view shows the page
    // of Prepared where it has one, else a new one.
    View(QWebEngineProfile *profile, QWidget *parent, HtmlEngineEvents *events, const QString &script,
         EditorPageParts prepared)
        : m_events(events)
    {
        if (prepared.page)
            prepared.MoveTo(this, events);
        else
            prepared = EditorPageParts::Make(profile, this, events, script);
        m_page = prepared.page;
        m_channel = prepared.channel;
        m_bridge = prepared.bridge;
        m_view = new QWebEngineView(parent);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::CustomContextMenu);

        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.isErrorPage())
                return;
            m_events->LoadEnded(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
        });
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                    m_events->RenderProcessEnded(int(status), code);
                });
        connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                    m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(m_view, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &pos) { m_events->MenuRequested(pos); });
    }

    ~View() override
    {
        // Nothing of the page may reach the half-destroyed owner any more.
        m_page->disconnect(this);
        m_view->disconnect(this);
        m_page->setWebChannel(nullptr);
        m_channel->deregisterObject(m_bridge);
        // The page goes before the view that shows it.
        m_view->setPage(nullptr);
        delete m_page;
        delete m_view;
    }

    QWidget *Widget() const override { return m_view; }
    QObject *Page() const override { return m_page; }
    void Load(const QUrl &url) override { m_page->load(url); }
    void RunScript(const QString &code, std::function<void(const QVariant &)> done) override
    {
        m_page->runJavaScript(code, QWebEngineScript::ApplicationWorld, done);
    }
    bool PageScriptsEnabled() const override
    {
        return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    }
    void SetScrollBarsShown(bool shown) override
    {
        m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
    }
    double ZoomFactor() const override { return m_view->zoomFactor(); }
    QString DefaultTextEncoding() const override { return m_page->settings()->defaultTextEncoding(); }
    void SetDefaultTextEncoding(const QString &encoding) override
    {
        m_page->settings()->setDefaultTextEncoding(encoding);
    }
    void Print(QPrinter *printer, std::function<void(bool)> done) override
    {
        // One print at a time: the connection ends with the first answer.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_view, &QWebEngineView::printFinished, this, [connection, done](bool ok) {
            disconnect(*connection);
            done(ok);
        });
        m_view->print(printer);
    }
    void PrintToPdf(const QString &fileName, const QPageLayout &layout, std::function<void(bool)> done) override
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                              [connection, done](const QString &, bool ok) {
                                  disconnect(*connection);
                                  done(ok);
                              });
        m_page->printToPdf(fileName, layout);
    }

private:
    HtmlEngineEvents *m_events;
    QWebEngineView *m_view = nullptr;
    EditorPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    HtmlScriptBridge *m_bridge = nullptr;
};

const QString PreparedPath = QStringLiteral("/prepared");

// What the page prepared for the next view reports while no view has it: it
// loads its own document and nothing else.
class PreparingEvents : public HtmlEngineEvents {
public:
    QUrl target;
    bool NavigationRequested(const QUrl &url, bool mainFrame, bool linkClicked) override
    {
        return mainFrame && !linkClicked && url == target;
    }
    void LoadEnded(const QUrl &, bool) override {}
    void ScriptMessage(const QString &, const QString &) override {}
    void RenderProcessEnded(int, int) override {}
    void MenuRequested(const QPoint &) override {}
    void EngineLog(const QString &) override {}
};

void ReleaseTheEngine();

// The profile every view of the program shares (off the record), the spare
// page and the page prepared for the next view, released in that order's
// reverse when the application ends.
class Engine : public QObject, public HtmlEngine {
public:
    Engine() : QObject(QCoreApplication::instance()) {}
    ~Engine() override
    {
        // The pages go before their profile.
        m_prepared.Release();
        delete m_spare;
        delete m_profile;
    }

    HtmlEngineView *CreateView(QWidget *parent, HtmlEngineEvents *events, const QString &script) override
    {
        EditorPageParts prepared;
        if (m_prepared.page && m_prepared.script == script) {
            std::swap(prepared, m_prepared);
            RemoveDocument(PreparedPath);
        }
        return new View(Profile(), parent, events, script, prepared);
    }

    void WarmUp(const QString &script) override
    {
        Profile();
        // A spare whose process was lost starts a new one now, ahead of the
        // next view.
        if (m_spare && m_spare->lost)
            m_spare->Load();
        if (script.isEmpty() || m_prepared.page)
            return;
        // The next view's page, its script set up in the render process and
        // its channel open, showing an empty document until the view loads
        // its own.
        m_preparing.target.setScheme(HtmlDocumentScheme());
        m_preparing.target.setHost(HtmlDocumentHost());
        m_preparing.target.setPath(PreparedPath);
        PutDocument(PreparedPath, QByteArrayLiteral("<html><head></head><body></body></html>"));
        m_prepared = EditorPageParts::Make(m_profile, this, &m_preparing, script);
        m_prepared.page->load(m_preparing.target);
    }

    QObject *PreparedPage() const override { return m_prepared.page; }

    HtmlEngineRequestCounts RequestCounts() const override { return {RequestsTotal.load(), RequestsRefused.load()}; }

    void PutDocument(const QString &path, const QByteArray &data) override
    {
        QMutexLocker locker(&Documents().lock);
        Documents().documents.insert(path, data);
    }

    void RemoveDocument(const QString &path) override
    {
        QMutexLocker locker(&Documents().lock);
        Documents().documents.remove(path);
    }

private:
    QWebEngineProfile *Profile()
    {
        if (m_profile)
            return m_profile;
        Q_UNUSED(SchemeRegistered)
        // Every document of the program has the same origin: with one render
        // process per site they share one process, which starts once.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--process-per-site")) {
            flags.append(flags.isEmpty() ? "" : " ").append("--process-per-site");
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
        m_profile = new QWebEngineProfile();
        // The engine's own clean-up at the application's end (registered
        // with the first profile) releases the profiles it knows; our pages
        // and profile go before it, while everything they use is there.
        qAddPostRoutine(ReleaseTheEngine);
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(m_profile));
        m_profile->installUrlSchemeHandler(SchemeName(), new SchemeHandler(m_profile));
        QWebEngineSettings *s = m_profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

        PutDocument(SparePath, QByteArrayLiteral("<html><head></head><body></body></html>"));
        m_spare = new SparePage(m_profile);
        m_spare->target.setScheme(HtmlDocumentScheme());
        m_spare->target.setHost(HtmlDocumentHost());
        m_spare->target.setPath(SparePath);
        SparePage *spare = m_spare;
        QObject::connect(spare, &QWebEnginePage::renderProcessTerminated, spare, [spare] { spare->lost = true; });
        m_spare->Load();
        return m_profile;
    }

    QWebEngineProfile *m_profile = nullptr;
    SparePage *m_spare = nullptr;
    PreparingEvents m_preparing;
    EditorPageParts m_prepared;
};

QPointer<Engine> TheEngine;

void ReleaseTheEngine() { delete TheEngine.data(); }

} // namespace

extern "C" Q_DECL_EXPORT HtmlEngine *VandorRelayHtmlEngine(int seamVersion)
{
    if (seamVersion != HtmlEngineSeamVersion)
        return nullptr;
    // Made with the application and released with it.
    if (!TheEngine && QCoreApplication::instance())
        TheEngine = new Engine();
    return TheEngine.data();
}

#include "HtmlEngineModule.moc"
