// The page the warm-up prepares for the first editor: taken over by the
// first editor, which then works as any other, and released cleanly when no
// editor ever takes it. And the waits for the page, which must not stop the
// engine's own work.
#include "EditorFixture.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "htmledit/ui/HtmlEngineLoader.h"
#include <QPointer>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// True once the prepared page's document has loaded and the editor's script
// runs in it.
bool PreparedPageReady(QObject *page)
{
    auto *webPage = qobject_cast<QWebEnginePage *>(page);
    if (!webPage)
        return false;
    bool answered = false;
    bool ready = false;
    QPointer<QWebEnginePage> guard(webPage);
    webPage->runJavaScript(QStringLiteral("!!window.__vrEditor"), QWebEngineScript::ApplicationWorld,
                           [&](const QVariant &v) {
                               answered = true;
                               ready = v.toBool();
                           });
    WaitFor([&] { return answered || !guard; });
    return ready;
}

} // namespace

TEST(EditorStart, TheFirstEditorAfterTheWarmUpTakesOverThePreparedPage)
{
    ScriptedPrompter prompter;
    HtmlEngineHost::WarmUp();
    HtmlEngine *engine = HtmlEngineLoader::Program().Loaded();
    ASSERT_NE(engine, nullptr);
    QPointer<QObject> prepared = engine->PreparedPage();
    ASSERT_NE(prepared, nullptr);
    // A second warm-up prepares no second page.
    HtmlEngineHost::WarmUp();
    EXPECT_EQ(engine->PreparedPage(), prepared.data());
    ASSERT_TRUE(WaitFor([&] { return PreparedPageReady(prepared); }, 30000));

    HtmlEditor first;
    EXPECT_EQ(first.engine()->Page(), prepared.data());
    EXPECT_EQ(engine->PreparedPage(), nullptr);
    HtmlEditor second;
    EXPECT_NE(second.engine()->Page(), prepared.data());

    // Both start, load what they are given and report the user's selection
    // to their own control.
    int created[2] = {0, 0};
    int displays[2] = {0, 0};
    HtmlEditor *editors[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        QObject::connect(editors[i], &HtmlEditor::OnCreate, [&created, i] { ++created[i]; });
        QObject::connect(editors[i], &HtmlEditorBase::OnDisplayChanged, [&displays, i] { ++displays[i]; });
        editors[i]->resize(400, 300);
        editors[i]->show();
    }
    ASSERT_TRUE(WaitFor([&] { return first.IsReady() && second.IsReady(); }, 30000));
    QString sources[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(created[i], 1);
        editors[i]->SetTimeout(30);
        ASSERT_TRUE(editors[i]->WriteDocumentSource(QStringLiteral("<p id=p>Hello world</p>")));
        sources[i] = editors[i]->ReadRawSource();
        EXPECT_TRUE(sources[i].contains(QStringLiteral("Hello world"))) << sources[i].toStdString();
        EXPECT_TRUE(RunProbe(editors[i], QStringLiteral("var r=document.createRange();"
                                                        "r.selectNodeContents(document.getElementById('p'));"
                                                        "var s=document.getSelection();s.removeAllRanges();"
                                                        "s.addRange(r);true"))
                        .toBool());
        EXPECT_TRUE(WaitFor([&] { return displays[i] > 0; })) << "no selection event";
    }
    EXPECT_EQ(sources[0], sources[1]);
}

// Run by the next test in a process of its own: a warm-up whose page no
// editor takes, then the end of the program.
TEST(EditorStart, PreparedPageLeftAtTheEnd)
{
    if (qgetenv("VR_PREPARED_PAGE_CHILD") != "1")
        GTEST_SKIP() << "only run by the exit test";
    HtmlEngineHost::WarmUp();
    HtmlEngine *engine = HtmlEngineLoader::Program().Loaded();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PreparedPageReady(engine->PreparedPage()); }, 30000));
    std::printf("CHILD-PREPARED\n");
    std::fflush(stdout);
}

TEST(EditorStart, AProgramEndingWithAnUnusedPreparedPageEndsCleanly)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VR_PREPARED_PAGE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EditorStart.PreparedPageLeftAtTheEnd")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(out.contains(QStringLiteral("CHILD-PREPARED"))) << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    // The engine's own complaint about pages outliving their profile.
    EXPECT_FALSE(err.contains(QStringLiteral("still not deleted"))) << err.toStdString();
}

TEST(HostWaits, AWaitStartedInAQueuedCallHandsOnTheCallsQueuedBehindIt)
{
    // The engine reports a load's end from a queued call, and its own work
    // waits as a queued call too: a wait for the page started there must
    // hand on what was queued behind it, or the engine does nothing until
    // the wait gives up. (Without the engine, as here, nothing else posts
    // meanwhile that would hand them on by chance.)
    QObject context;
    QPointer<QEventLoop> wait;
    int how = -1;
    bool done = false;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            QEventLoop loop;
            wait = &loop;
            // Ends a hang only.
            QTimer::singleShot(30000, &loop, [&loop] { loop.exit(2); });
            how = HtmlEngineHost::ExecWait(loop);
            done = true;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            if (wait)
                wait->exit(0);
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(how, 0) << "the call queued behind the wait came only after it gave up";
}
