#include "htmledit/ui/HtmlEngineHost.h"
#include "htmledit/ui/HtmlEngineLoader.h"
#include "platform/Errors.h"
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <qdrawutil.h>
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

// The event loop levels of the synchronous waits of every control, innermost
// last, and the controls whose load ended inside one of them.
QList<int> WaitLevels;
QList<QPointer<HtmlEngineHost>> EndedLoads;

// The width of the sunken border around the document.
constexpr int SunkenBorderWidth = 2;

QString EditorScriptSource()
{
    InitEditorResources();
    QFile editor(QStringLiteral(":/htmledit/editor.js"));
    if (editor.open(QIODevice::ReadOnly))
        return QString::fromUtf8(editor.readAll());
    Log(Routine("TProfOleControl"), QStringLiteral("ERROR: the editor script is missing"));
    return QString();
}

// Read once: every editor runs the same script.
const QString &EditorScript()
{
    static const QString source = EditorScriptSource();
    return source;
}

// The page of a control whose engine could not be loaded: an empty widget;
// every load ends in failure and every call fails at once.
class MissingEngineView : public QObject, public HtmlEngineView {
public:
    MissingEngineView(QWidget *parent, HtmlEngineEvents *events) : m_events(events), m_widget(new QWidget(parent)) {}
    ~MissingEngineView() override { delete m_widget; }
    QWidget *Widget() const override { return m_widget; }
    QObject *Page() const override { return nullptr; }
    void Load(const QUrl &url) override
    {
        // As a load of the engine ends: after the caller has gone on.
        QMetaObject::invokeMethod(this, [this, url] { m_events->LoadEnded(url, false); }, Qt::QueuedConnection);
    }
    void RunScript(const QString &, std::function<void(const QVariant &)> done) override { done(QVariant()); }
    bool PageScriptsEnabled() const override { return false; }
    void SetScrollBarsShown(bool) override {}
    double ZoomFactor() const override { return 1.0; }
    QString DefaultTextEncoding() const override { return m_encoding; }
    void SetDefaultTextEncoding(const QString &encoding) override { m_encoding = encoding; }
    void Print(QPrinter *, std::function<void(bool)> done) override { done(false); }
    void PrintToPdf(const QString &, const QPageLayout &, std::function<void(bool)> done) override { done(false); }

private:
    HtmlEngineEvents *m_events;
    QWidget *m_widget;
    QString m_encoding;
};

} // namespace

void HtmlEngineHost::WarmUp()
{
    if (HtmlEngine *engine = HtmlEngineLoader::Program().Engine())
        engine->WarmUp(EditorScript());
}

HtmlEngineRequestCounts HtmlEngineHost::RequestCounts()
{
    HtmlEngine *engine = HtmlEngineLoader::Program().Loaded();
    return engine ? engine->RequestCounts() : HtmlEngineRequestCounts();
}

QString HtmlEngineHost::DocumentScheme() { return HtmlDocumentScheme(); }

HtmlEngineHost::HtmlEngineHost(QWidget *parent) : HtmlEngineHost(parent, HtmlEngineLoader::Program().Engine()) {}

HtmlEngineHost::HtmlEngineHost(QWidget *parent, HtmlEngine *engine) : QWidget(parent), m_module(engine)
{
    static int controls = 0;
    m_documentSerial = ++controls * 1000000;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(SunkenBorderWidth, SunkenBorderWidth, SunkenBorderWidth, SunkenBorderWidth);
    if (m_module) {
        m_module->WarmUp(QString());
        m_engine = m_module->CreateView(this, this, EditorScript());
    } else {
        m_engine = new MissingEngineView(this, this);
    }
    m_view = m_engine->Widget();
    layout->addWidget(m_view);
    setFocusProxy(m_view);
}

HtmlEngineHost::~HtmlEngineHost()
{
    FailPendingCalls();
    if (m_module && m_target.scheme() == DocumentScheme())
        m_module->RemoveDocument(m_target.path());
    // The page and its view go before the control they report to.
    delete m_engine;
    m_engine = nullptr;
    m_view = nullptr;
}

bool HtmlEngineHost::PageScriptsEnabled() const { return m_engine->PageScriptsEnabled(); }

void HtmlEngineHost::SetScrollBarsShown(bool shown) { m_engine->SetScrollBarsShown(shown); }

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
    ++m_pageChanges;
    m_target = url;
    m_navigationAllowed = true;
    m_engine->Load(url);
}

QUrl HtmlEngineHost::WriteWholeDocument(const QByteArray &utf8Html)
{
    const QString path = QStringLiteral("/doc/%1").arg(++m_documentSerial);
    if (m_module) {
        if (m_target.scheme() == DocumentScheme())
            m_module->RemoveDocument(m_target.path());
        // The byte-order mark tells the engine the encoding; it is not part of the document.
        m_module->PutDocument(path, QByteArrayLiteral("\xEF\xBB\xBF") + utf8Html);
    }
    QUrl url;
    url.setScheme(DocumentScheme());
    url.setHost(HtmlDocumentHost());
    url.setPath(path);
    NavigateTo(url);
    return url;
}

bool HtmlEngineHost::NavigationRequested(const QUrl &url, bool mainFrame, bool linkClicked)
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

void HtmlEngineHost::LoadEnded(const QUrl &url, bool ok)
{
    // Only the end of the load of our own target counts: a navigation the
    // document starts and we refuse (a refresh, a link) ends too, and must
    // not pass for the end of the document's load.
    if (url != m_target)
        return;
    // Delivered by another control's wait for its page: our handlers'
    // calls would nest inside that wait and hold it (and all that waits
    // below it) until they are done. They run once the waits are over, in
    // the order the loads ended.
    if (m_waits.isEmpty() && !WaitLevels.isEmpty() && QThread::currentThread()->loopLevel() == WaitLevels.last()) {
        m_endedLoad = url;
        m_endedLoadOk = ok;
        if (!EndedLoads.contains(this))
            EndedLoads.append(this);
        return;
    }
    m_endedLoad.clear();
    ++m_pageChanges;
    try {
        DocumentLoaded(ok);
    } catch (const std::exception &e) {
        LogError(Routine("TProfOleControl"), e);
    }
}

void HtmlEngineHost::ScriptMessage(const QString &kind, const QString &json)
{
    DeliverScriptEvent(kind, QJsonDocument::fromJson(json.toUtf8()).object());
}

void HtmlEngineHost::MenuRequested(const QPoint &pos)
{
    try {
        ContextMenuAsked(m_view->mapTo(this, pos));
    } catch (const std::exception &e) {
        LogError(Routine("TProfOleControl"), e);
    }
}

void HtmlEngineHost::EngineLog(const QString &line) { Log(Routine("TProfOleControl"), line); }

void HtmlEngineHost::RenderProcessEnded(int status, int exitCode)
{
    Log(Routine("TProfOleControl"),
        QStringLiteral("ERROR: the page's render process ended (status %1, exit code %2)").arg(status).arg(exitCode));
    ++m_renderGeneration;
    ++m_pageChanges;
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
    const int how = RunWait(loop);
    m_pageWaits.removeLast();
    m_waits.removeAll(&loop);
    DeliverDeferredEvents();
    return how == 0;
}

void HtmlEngineHost::DeliverScriptEvent(const QString &kind, const QJsonObject &data, bool arrived)
{
    if (arrived) {
        ++m_pageChanges;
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

int HtmlEngineHost::ExecWait(QEventLoop &loop)
{
    // A wait often starts inside the handling of a posted event: the engine
    // reports the end of a load that way, and handlers run from queued calls.
    // The GLib event dispatcher then hands on the events queued behind that
    // one only once something new is posted. The engine's own pending work is
    // such an event: until it runs, the engine takes in nothing, the page's
    // answer included, and the wait ran into its time-out. A shown page hid
    // this, its frames posting new events all the time. Woken, the dispatcher
    // hands the queued events on at the wait's first turn.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    return loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int HtmlEngineHost::RunWait(QEventLoop &loop)
{
    WaitLevels.append(QThread::currentThread()->loopLevel() + 1);
    const int how = ExecWait(loop);
    WaitLevels.removeLast();
    if (WaitLevels.isEmpty() && !EndedLoads.isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &HtmlEngineHost::DeliverEndedLoads,
                                  Qt::QueuedConnection);
    return how;
}

void HtmlEngineHost::DeliverEndedLoads()
{
    while (WaitLevels.isEmpty() && !EndedLoads.isEmpty()) {
        const QPointer<HtmlEngineHost> host = EndedLoads.takeFirst();
        // Not handed on meanwhile (a load started since replaces it: its
        // target is no longer the control's).
        if (host && !host->m_endedLoad.isEmpty()) {
            const QUrl url = host->m_endedLoad;
            host->LoadEnded(url, host->m_endedLoadOk);
        }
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
    // The editor script's questions; every other call may change the page.
    static const QStringList questions = {QStringLiteral("snapshot"), QStringLiteral("selectedText"),
                                          QStringLiteral("document"), QStringLiteral("dom"),
                                          QStringLiteral("source")};
    if (!questions.contains(op))
        ++m_pageChanges;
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
    m_engine->RunScript(code, [pending](const QVariant &result) {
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
        const int how = RunWait(loop);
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

