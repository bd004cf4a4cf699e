// The HTML editor's load times, as the program meets them:
// - the first editor window of a run: from the window's creation until the
//   editor is ready and until a key typed into the document lands there
//   (goal < 500 ms); each run is a new process. Measured twice: opened as
//   the program starts (the HTML engine's start, the profile and the page
//   included), and opened after the warm-up the program does once its main
//   window shows;
// - a later editor window of the same run (goal < 100 ms);
// - a later reply written into an open editor (goal < 100 ms);
// - a message of 1 MB of mixed markup and English text (goal < 1 s).
// Usage: htmledit_bench [runs] (default 5); figures are medians. With
// VR_BENCH_TRACE set each load is printed with its render process.
#include "BenchSupport.h"
#include "BenchText.h"
#include "htmledit/ui/HtmlEditor.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cstdio>
#include <unistd.h>

namespace {

void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        Pump(1);
    return done();
}

QWebEnginePage *EnginePage(HtmlEditor *editor) { return qobject_cast<QWebEnginePage *>(editor->engine()->Page()); }

QString Probe(HtmlEditor &editor, const QString &code)
{
    bool done = false;
    QString result;
    EnginePage(&editor)->runJavaScript(code, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v.toString();
        done = true;
    });
    WaitUntil([&] { return done; });
    return result;
}

// Clicks into the document and types a character there as the mouse and
// keyboard would, and waits until the document holds it.
bool TypeAndSee(HtmlEditor &editor, QChar c)
{
    QWidget *target = editor.GetDocumentWindow();
    if (!target)
        return false;
    const QPointF at(20, 12);
    QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
    const QString text(c);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.toLower().unicode() - 'a'), Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
    return WaitUntil([&] { return Probe(editor, QStringLiteral("document.body.textContent")).contains(c); }, 10000);
}

// A reply of mixed markup and English text of about Bytes characters:
// headings, paragraphs with bold, italic, coloured and linked words, lists,
// tables and quoted blocks, as mail is written.
QString Message(int bytes, quint32 seed)
{
    benchtext::Generator g(seed);
    auto words = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += g.Word() + QLatin1Char(' ');
        return s.trimmed();
    };
    QString html = QStringLiteral("<html><head><title>%1</title>"
                                  "<style>p { margin: 0 0 8px 0 } td { padding: 2px }</style></head>"
                                  "<body style=\"font-family: Arial; font-size: 10pt\">")
                       .arg(words(6));
    int block = 0;
    while (html.size() < bytes) {
        switch (block++ % 8) {
        case 0:
            html += QStringLiteral("<h2>%1</h2>").arg(words(5).toHtmlEscaped());
            break;
        case 1:
        case 2:
        case 5:
            html += QStringLiteral("<p>%1 <b>%2</b> %3 <i>%4</i> <a href=\"https://example.com/%5\">%6</a> "
                                   "<font color=\"#%7\">%8</font> %9</p>")
                        .arg(g.Text(180).toHtmlEscaped(), words(2), g.Text(120).toHtmlEscaped(), words(3))
                        .arg(block)
                        .arg(words(2))
                        .arg(g.Rng().bounded(0xFFFFFF), 6, 16, QLatin1Char('0'))
                        .arg(words(4), g.Text(150).toHtmlEscaped());
            break;
        case 3: {
            html += QStringLiteral("<ul>");
            for (int i = 0; i < 4; ++i)
                html += QStringLiteral("<li>%1</li>").arg(g.Text(60).toHtmlEscaped());
            html += QStringLiteral("</ul>");
            break;
        }
        case 4: {
            html += QStringLiteral("<table border=1 cellspacing=0 width=\"100%\">");
            for (int r = 0; r < 3; ++r) {
                html += QStringLiteral("<tr>");
                for (int c = 0; c < 3; ++c)
                    html += QStringLiteral("<td>%1</td>").arg(words(3));
                html += QStringLiteral("</tr>");
            }
            html += QStringLiteral("</table>");
            break;
        }
        case 6:
            html += QStringLiteral("<blockquote style=\"border-left: 2px solid #999; padding-left: 6px\">"
                                   "<div>%1</div><div><br></div><div>%2</div></blockquote>")
                        .arg(g.Text(200).toHtmlEscaped(), g.Text(100).toHtmlEscaped());
            break;
        default:
            html += QStringLiteral("<div>%1<br>%2</div>").arg(g.Text(90).toHtmlEscaped(), words(8));
            break;
        }
    }
    return html + QStringLiteral("</body></html>");
}

struct FirstLoad {
    double created = 0; // the window with its editor exists
    double loaded = 0;  // the engine reports the empty document loaded
    double ready = 0;   // the editor answers (not "BUSY"), in design mode
    double typed = 0;   // a key typed then is in the document
    qint64 pid = 0;
};

// The first editor of this process, timed from the window's creation.
bool MeasureFirst(FirstLoad &f)
{
    QElapsedTimer t;
    t.start();
    QWidget window;
    window.resize(800, 600);
    auto *editor = new HtmlEditor(&window);
    editor->setGeometry(0, 0, 800, 600);
    f.created = Ms(t);
    QObject::connect(EnginePage(editor), &QWebEnginePage::loadingChanged, editor, [&](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && f.loaded == 0)
            f.loaded = Ms(t);
    });
    window.show();
    editor->setFocus();
    if (!WaitUntil([&] { return editor->IsReady(); })) {
        std::fprintf(stderr, "the editor did not become ready\n");
        return false;
    }
    f.ready = Ms(t);
    f.pid = EnginePage(editor)->renderProcessPid();
    if (!TypeAndSee(*editor, QLatin1Char('q'))) {
        std::fprintf(stderr, "a key typed into the editor did not arrive\n");
        return false;
    }
    f.typed = Ms(t);
    return true;
}

int RunFirst(bool warm)
{
    if (warm) {
        // As the program does once its main window shows; the editor window
        // opens two seconds later.
        HtmlEngineHost::WarmUp();
        Pump(2000);
    }
    FirstLoad f;
    if (!MeasureFirst(f)) {
        return 1;
    }
    std::printf("first %.1f %.1f %.1f %.1f\n", f.created, f.loaded, f.ready, f.typed);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--first")))
        return RunFirst(false);
    if (app.arguments().contains(QStringLiteral("--first-warm")))
        return RunFirst(true);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    // The first editor, each in a new process: opened the moment the program
    // starts (the engine's start included), and opened after the program's
    // warm-up.
    for (const QString &mode : {QStringLiteral("--first"), QStringLiteral("--first-warm")}) {
        std::vector<double> created, loaded, ready, typed;
        for (int i = 0; i < runs; ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {mode});
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                std::fprintf(stderr, "a first-load run failed\n");
                return 1;
            }
            const QStringList parts =
                QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
            if (parts.size() != 5)
                return 1;
            created.push_back(parts[1].toDouble());
            loaded.push_back(parts[2].toDouble());
            ready.push_back(parts[3].toDouble());
            typed.push_back(parts[4].toDouble());
        }
        std::printf("first editor window, %s (new process each, %d runs, medians):\n"
                    "  window created %.1f ms, document loaded %.1f ms, ready %.1f ms, typed key seen %.1f ms "
                    "(goal: ready < 500 ms)\n",
                    mode == QLatin1String("--first") ? "opened as the program starts"
                                                     : "opened 2 s after the program's warm-up began",
                    runs, Median(created), Median(loaded), Median(ready), Median(typed));
    }

    // This process's own first editor warms the engine, as the program's first window does.
    {
        FirstLoad f;
        if (!MeasureFirst(f))
            return 1;
    }

    const int later = std::max(runs * 2, 10);
    std::vector<double> opens, typedLater;
    for (int i = 0; i < later; ++i) {
        FirstLoad f;
        if (!MeasureFirst(f))
            return 1;
        opens.push_back(f.ready);
        if (qEnvironmentVariableIsSet("VR_BENCH_TRACE"))
            std::fprintf(stderr, "later window: created %.1f, loaded %.1f, ready %.1f ms, render process %lld\n",
                         f.created, f.loaded, f.ready, static_cast<long long>(f.pid));
        typedLater.push_back(f.typed);
    }
    std::printf("later editor window (%d, medians): ready %.1f ms, typed key seen %.1f ms (goal: < 100 ms)\n", later,
                Median(opens), Median(typedLater));

    QWidget window;
    window.resize(800, 600);
    auto *editor = new HtmlEditor(&window);
    editor->setGeometry(0, 0, 800, 600);
    window.show();
    if (!WaitUntil([&] { return editor->IsReady(); }))
        return 1;

    const QString reply = Message(4 * 1024, 7);
    std::vector<double> writes;
    for (int i = 0; i < later; ++i) {
        QElapsedTimer t;
        t.start();
        if (!editor->WriteDocumentSource(reply))
            return 1;
        writes.push_back(Ms(t));
        if (qEnvironmentVariableIsSet("VR_BENCH_TRACE"))
            std::fprintf(stderr, "write %.1f ms, render process %lld\n", writes.back(),
                         static_cast<long long>(EnginePage(editor)->renderProcessPid()));
    }
    std::printf("later load of a %lld-character reply (%d, median): %.1f ms (goal: < 100 ms)\n",
                static_cast<long long>(reply.size()), later, Median(writes));

    const QString big = Message(1024 * 1024, 11);
    std::vector<double> bigWrites;
    qsizetype length = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QMetaObject::Connection trace;
        if (qEnvironmentVariableIsSet("VR_BENCH_TRACE"))
            trace = QObject::connect(EnginePage(editor), &QWebEnginePage::loadingChanged, editor,
                                     [&](const QWebEngineLoadingInfo &info) {
                                         std::fprintf(stderr, "  load status %d at %.1f ms\n", int(info.status()), Ms(t));
                                     });
        if (!editor->WriteDocumentSource(big))
            return 1;
        bigWrites.push_back(Ms(t));
        QObject::disconnect(trace);
        if (qEnvironmentVariableIsSet("VR_BENCH_TRACE"))
            std::fprintf(stderr, "big write %.1f ms\n", bigWrites.back());
        length = Probe(*editor, QStringLiteral("String(document.body.innerHTML.length)")).toLongLong();
    }
    std::printf("load of a %lld-character message (%d, median): %.1f ms (goal: < 1000 ms); body %lld characters\n",
                static_cast<long long>(big.size()), runs, Median(bigWrites), static_cast<long long>(length));
    return 0;
}
