#include "htmledit/ui/HtmlEngineHost.h"
#include "platform/Errors.h"
#include <QBuffer>
#include <QPainter>
#include <qdrawutil.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWebEngineLoadingInfo>
#include <memory>

// The program's resources live in the static library; referencing their
// initialiser keeps them linked in.
static void InitEditorResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {

const QByteArray SchemeName = QByteArrayLiteral("vrdoc");

const QString DocumentHost = QStringLiteral("editor");

// The width of the sunken border around the document.
constexpr int SunkenBorderWidth = 2;

// Our scheme must be known before the engine starts; registering it while the
// program's static objects are built is early enough.
const bool SchemeRegistered = [] {
    QWebEngineUrlScheme scheme(SchemeName);
    // One host for every document: they share one origin, so the engine
    // keeps them in one render process instead of starting a new one for
    // each document written.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

// The documents written into the controls, by path, until replaced.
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
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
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
        static const QStringList local = {QString::fromLatin1(SchemeName), QStringLiteral("file"),
                                          QStringLiteral("data"), QStringLiteral("blob"),
                                          QStringLiteral("about"), QStringLiteral("qrc")};
        if (!local.contains(scheme)) {
            ++RequestsRefused;
            info.block(true);
        }
    }
};

QString EditorScriptSource()
{
    InitEditorResources();
    QString source;
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channel.open(QIODevice::ReadOnly))
        source += QString::fromUtf8(channel.readAll()) + QLatin1Char('\n');
    else
        Log(Routine("TProfOleControl"), QStringLiteral("ERROR: the web channel script is missing"));
    QFile editor(QStringLiteral(":/htmledit/editor.js"));
    if (editor.open(QIODevice::ReadOnly))
        source += QString::fromUtf8(editor.readAll());
    else
        Log(Routine("TProfOleControl"), QStringLiteral("ERROR: the editor script is missing"));
    return source;
}

} // namespace

// ---- the page ---------------------------------------------------------------

class HtmlEnginePage : public QWebEnginePage {
public:
    HtmlEnginePage(QWebEngineProfile *profile, HtmlEngineHost *host) : QWebEnginePage(profile, host), m_host(host) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_host->AcceptNavigation(url, isMainFrame, type == NavigationTypeLinkClicked);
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
        Log(Routine("TProfOleControl"), QStringLiteral("console %1: %2 (%3:%4)")
                                            .arg(QLatin1String(levels[qBound(0, int(level), 2)]), message, source)
                                            .arg(line));
    }

private:
    HtmlEngineHost *m_host;
};

// The object the editor script reports its events to.
class HtmlScriptBridge : public QObject {
    Q_OBJECT
public:
    explicit HtmlScriptBridge(HtmlEngineHost *host) : QObject(host), m_host(host) {}
public Q_SLOTS:
    // Handed on from our own event loop: the engine delivers the message
    // inside a task of its own, where a handler's synchronous call to the
    // page could never be answered.
    void notify(const QString &kind, const QString &json)
    {
        const QJsonObject data = QJsonDocument::fromJson(json.toUtf8()).object();
        QMetaObject::invokeMethod(
            this,
            [this, kind, data] { m_host->DeliverScriptEvent(kind, data); },
            Qt::QueuedConnection);
    }

private:
    HtmlEngineHost *m_host;
};

// ---- the engine ---------------------------------------------------------------

namespace {

const QString SparePath = QStringLiteral("/spare");

// A hidden page that keeps the documents' render process running while no
// editor is open, so that a new editor finds it started. It shows an empty
// document and refuses everything else.
class SparePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl target;
    // Its render process ended (killed or crashed): loaded again by the next editor.
    bool lost = false;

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

// The profile and the spare page, released in that order's reverse when the
// application ends.
class Engine : public QObject {
public:
    explicit Engine(QObject *parent) : QObject(parent) {}
    ~Engine() override
    {
        delete spare;
        delete profile;
    }
    QWebEngineProfile *profile = nullptr;
    SparePage *spare = nullptr;
};

QPointer<Engine> TheEngine;

void LoadSpare(SparePage *spare)
{
    spare->lost = false;
    spare->load(spare->target);
}

} // namespace

void HtmlEngineHost::WarmUp()
{
    SharedProfile();
    // A spare whose process was lost starts a new one now, ahead of the next
    // editor.
    if (TheEngine && TheEngine->spare && TheEngine->spare->lost)
        LoadSpare(TheEngine->spare);
}

// ---- the host ---------------------------------------------------------------

QWebEngineProfile *HtmlEngineHost::SharedProfile()
{
    if (!TheEngine) {
        Q_UNUSED(SchemeRegistered)
        // Every document of the program has the same origin: with one render
        // process per site they share one process, which starts once.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--process-per-site")) {
            flags.append(flags.isEmpty() ? "" : " ").append("--process-per-site");
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        }
        TheEngine = new Engine(QCoreApplication::instance());
        QWebEngineProfile *profile = new QWebEngineProfile();
        TheEngine->profile = profile;
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));
        profile->installUrlSchemeHandler(SchemeName, new SchemeHandler(profile));
        QWebEngineSettings *s = profile->settings();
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

        {
            QMutexLocker locker(&Documents().lock);
            Documents().documents.insert(SparePath, QByteArrayLiteral("<html><head></head><body></body></html>"));
        }
        auto *spare = new SparePage(profile);
        TheEngine->spare = spare;
        spare->target.setScheme(DocumentScheme());
        spare->target.setHost(DocumentHost);
        spare->target.setPath(SparePath);
        QObject::connect(spare, &QWebEnginePage::renderProcessTerminated, spare, [spare] { spare->lost = true; });
        LoadSpare(spare);
    }
    return TheEngine->profile;
}

HtmlEngineRequestCounts HtmlEngineHost::RequestCounts() { return {RequestsTotal.load(), RequestsRefused.load()}; }

QString HtmlEngineHost::DocumentScheme() { return QString::fromLatin1(SchemeName); }

HtmlEngineHost::HtmlEngineHost(QWidget *parent) : QWidget(parent)
{
    static int controls = 0;
    m_documentSerial = ++controls * 1000000;
    WarmUp();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(SunkenBorderWidth, SunkenBorderWidth, SunkenBorderWidth, SunkenBorderWidth);
    m_view = new QWebEngineView(this);
    m_page = new HtmlEnginePage(SharedProfile(), this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    QWebEngineScript script;
    script.setName(QStringLiteral("vrEditor"));
    // Read once: every editor runs the same script.
    static const QString source = EditorScriptSource();
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);

    m_channel = new QWebChannel(this);
    m_bridge = new HtmlScriptBridge(this);
    m_channel->registerObject(QStringLiteral("vrbridge"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    // Only the end of the load of our own target counts: a navigation the
    // document starts and we refuse (a refresh, a link) ends too, and must
    // not pass for the end of the document's load.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.isErrorPage() || info.url() != m_target)
            return;
        OnLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                OnRenderProcessTerminated(int(status), code);
            });
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ContextMenuAsked(m_view->mapTo(this, pos)); });
}

HtmlEngineHost::~HtmlEngineHost()
{
    FailPendingCalls();
    // Nothing of the page may reach the half-destroyed control any more.
    m_page->disconnect(this);
    m_view->disconnect(this);
    m_page->setWebChannel(nullptr);
    m_channel->deregisterObject(m_bridge);
    {
        QMutexLocker locker(&Documents().lock);
        Documents().documents.remove(m_target.path());
    }
    // The page goes before the view that shows it.
    m_view->setPage(nullptr);
    delete m_page;
    m_page = nullptr;
}

QWebEnginePage *HtmlEngineHost::page() const { return m_page; }

bool HtmlEngineHost::PageScriptsEnabled() const
{
    return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void HtmlEngineHost::SetScrollBarsShown(bool shown)
{
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, shown);
}

void HtmlEngineHost::SetSunkenBorder(bool sunken)
{
    if (sunken == m_sunkenBorder)
        return;
    m_sunkenBorder = sunken;
    const int w = sunken ? SunkenBorderWidth : 0;
    layout()->setContentsMargins(w, w, w, w);
    update();
}

void HtmlEngineHost::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_sunkenBorder)
        return;
    // The classic client edge: two pixels, shadowed at the top and left.
    QPainter p(this);
    qDrawWinPanel(&p, rect(), palette(), true);
}

void HtmlEngineHost::NavigateTo(const QUrl &url)
{
    m_target = url;
    m_navigationAllowed = true;
    m_page->load(url);
}

QUrl HtmlEngineHost::WriteWholeDocument(const QByteArray &utf8Html)
{
    const QString path = QStringLiteral("/doc/%1").arg(++m_documentSerial);
    {
        QMutexLocker locker(&Documents().lock);
        if (m_target.scheme() == DocumentScheme())
            Documents().documents.remove(m_target.path());
        // The byte-order mark tells the engine the encoding; it is not part of the document.
        Documents().documents.insert(path, QByteArrayLiteral("\xEF\xBB\xBF") + utf8Html);
    }
    QUrl url;
    url.setScheme(DocumentScheme());
    url.setHost(DocumentHost);
    url.setPath(path);
    NavigateTo(url);
    return url;
}

bool HtmlEngineHost::AcceptNavigation(const QUrl &url, bool mainFrame, bool linkClicked)
{
    if (mainFrame && !linkClicked && m_navigationAllowed && url == m_target) {
        m_navigationAllowed = false;
        return true;
    }
    if (mainFrame && linkClicked) {
        try {
            LinkFollowed(url);
        } catch (const std::exception &e) {
            LogError(Routine("TProfOleControl"), e);
        }
    }
    return false;
}

void HtmlEngineHost::OnLoadFinished(bool ok)
{
    try {
        DocumentLoaded(ok);
    } catch (const std::exception &e) {
        LogError(Routine("TProfOleControl"), e);
    }
}

void HtmlEngineHost::OnRenderProcessTerminated(int status, int exitCode)
{
    Log(Routine("TProfOleControl"),
        QStringLiteral("ERROR: the page's render process ended (status %1, exit code %2)").arg(status).arg(exitCode));
    ++m_renderGeneration;
    FailPendingCalls();
    try {
        RenderProcessLost();
    } catch (const std::exception &e) {
        LogError(Routine("TProfOleControl"), e);
    }
}

bool HtmlEngineHost::WaitForPage(const std::function<bool()> &Done, int TimeoutMs)
{
    if (Done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(2); });
    timer.start(TimeoutMs);
    m_waits.append(&loop);
    m_pageWaits.append({&loop, Done});
    const int how = loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_pageWaits.removeLast();
    m_waits.removeAll(&loop);
    DeliverDeferredEvents();
    return how == 0;
}

void HtmlEngineHost::DeliverScriptEvent(const QString &kind, const QJsonObject &data, bool arrived)
{
    if (arrived) {
        try {
            ScriptEventArrived(kind, data);
        } catch (const std::exception &e) {
            LogError(Routine("TProfOleControl"), e);
        }
        for (const auto &wait : std::as_const(m_pageWaits))
            if (wait.first && wait.second())
                wait.first->exit(0);
    }
    if (!m_waits.isEmpty()) {
        m_deferredEvents.append({kind, data});
        return;
    }
    try {
        ScriptEvent(kind, data);
    } catch (const std::exception &e) {
        LogError(Routine("TProfOleControl"), e);
    }
}

void HtmlEngineHost::DeliverDeferredEvents()
{
    while (m_waits.isEmpty() && !m_deferredEvents.isEmpty()) {
        const auto event = m_deferredEvents.takeFirst();
        DeliverScriptEvent(event.first, event.second, false);
    }
}

void HtmlEngineHost::FailPendingCalls()
{
    const auto waits = m_waits;
    for (const QPointer<QEventLoop> &loop : waits)
        if (loop)
            loop->exit(1);
}

QJsonValue HtmlEngineHost::CallScript(const QString &op, const QJsonObject &args, bool *ok, bool quiet)
{
    if (ok)
        *ok = false;
    QJsonObject request{{QStringLiteral("op"), op}, {QStringLiteral("args"), args}};
    if (quiet)
        request.insert(QStringLiteral("quiet"), true);
    // The request goes in as a JSON literal; nothing of it is script text.
    const QString code = QStringLiteral("window.__vrEditor ? window.__vrEditor.call(%1) : null")
                             .arg(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));

    struct Pending {
        bool done = false;
        QVariant result;
        QPointer<QEventLoop> loop;
    };
    auto pending = std::make_shared<Pending>();
    QEventLoop loop;
    pending->loop = &loop;
    const quint64 generation = m_renderGeneration;
    m_page->runJavaScript(code, QWebEngineScript::ApplicationWorld, [pending](const QVariant &result) {
        pending->done = true;
        pending->result = result;
        if (pending->loop)
            pending->loop->exit(0);
    });
    if (!pending->done) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(2); });
        timer.start(m_scriptTimeoutMs);
        m_waits.append(&loop);
        const int how = loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waits.removeAll(&loop);
        if (how == 2)
            Log(Routine("TProfOleControl"), QStringLiteral("ERROR: the editor script did not answer \"%1\"").arg(op));
    }
    pending->loop = nullptr;
    // The page's events of the wait are handled now, before the caller goes
    // on, as if they had come in while it waited.
    DeliverDeferredEvents();
    if (!pending->done || generation != m_renderGeneration)
        return QJsonValue();
    const QString text = pending->result.toString();
    if (text.isEmpty())
        return QJsonValue();
    const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        Log(Routine("TProfOleControl"),
            QStringLiteral("ERROR: %1: %2").arg(op, answer.value(QStringLiteral("error")).toString()));
        return QJsonValue();
    }
    if (ok)
        *ok = true;
    return answer.value(QStringLiteral("value"));
}

#include "HtmlEngineHost.moc"
