#include "ScriptedPrompter.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "htmledit/ui/HtmlEngineLoader.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A folder holding a file of the module's name with Content (none when
// Content is null).
struct ModuleFolder {
    QTemporaryDir dir;
    explicit ModuleFolder(const QByteArray &content)
    {
        if (content.isNull())
            return;
        QFile file(QDir(dir.path()).filePath(HtmlEngineLoader::ModuleFileName()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What the user and the debug log are told when the module cannot be used:
// one error box for the first control, none for later ones, and no engine.
TEST(HtmlEngineLoaderTest, AnUnusableModuleIsReportedOnceAndGivesNoEngine)
{
    struct Case {
        const char *name;
        QByteArray content;
        QString errorPart;
    };
    const QList<Case> cases = {
        {"missing", QByteArray(), QStringLiteral("was not found in")},
        {"not a library", QByteArrayLiteral("#!/bin/sh\necho hello\n"), HtmlEngineLoader::ModuleFileName()},
        {"a library without the entry", FileBytes(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1")),
         QStringLiteral("is not the program's HTML engine module")},
    };
    ASSERT_FALSE(cases.at(2).content.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        ModuleFolder folder(c.content);
        HtmlEngineLoader loader({folder.dir.path()});
        EXPECT_EQ(loader.Engine(), nullptr);
        EXPECT_EQ(loader.Engine(), nullptr);
        EXPECT_EQ(loader.Loaded(), nullptr);
        EXPECT_TRUE(loader.Error().contains(c.errorPart)) << loader.Error().toStdString();
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Error);
        EXPECT_TRUE(prompter.calls().at(0).text.startsWith(
            QStringLiteral("The HTML engine could not be loaded: HTML messages cannot be shown or edited.\n\n")));
        EXPECT_TRUE(prompter.calls().at(0).text.endsWith(loader.Error()));
    }
}

// The module of the build, beside the test program as beside the program:
// loaded without a word, and one engine for the whole process however it is
// reached.
TEST(HtmlEngineLoaderTest, TheModuleBesideTheProgramGivesTheProcessItsOneEngine)
{
    ScriptedPrompter prompter;
    HtmlEngineLoader loader({QStringLiteral("/nonexistent"), QCoreApplication::applicationDirPath()});
    HtmlEngine *engine = loader.Engine();
    ASSERT_NE(engine, nullptr) << loader.Error().toStdString();
    EXPECT_TRUE(loader.Error().isEmpty());
    EXPECT_EQ(loader.Loaded(), engine);
    EXPECT_EQ(HtmlEngineLoader::Program().Engine(), engine);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

namespace {

// A control over an engine that could not be loaded.
class EnginelessControl : public HtmlEngineHost {
public:
    EnginelessControl() : HtmlEngineHost(nullptr, nullptr) {}
    QList<bool> loads;

protected:
    void DocumentLoaded(bool ok) override { loads << ok; }
    void ScriptEvent(const QString &, const QJsonObject &) override {}
    void ScriptEventArrived(const QString &, const QJsonObject &) override {}
    void LinkFollowed(const QUrl &) override {}
    void RenderProcessLost() override {}
    void ContextMenuAsked(const QPoint &) override {}
};

} // namespace

// Without its engine a control still shows (an empty area), its loads end in
// failure and its calls fail at once instead of waiting for an answer that
// cannot come.
TEST(HtmlEngineLoaderTest, AControlWithoutItsEngineFailsEveryCallAtOnce)
{
    EnginelessControl control;
    control.resize(200, 100);
    control.show();
    ASSERT_NE(control.view(), nullptr);
    EXPECT_TRUE(control.view()->isVisible());
    // A call that waited for an answer would end only with the time-out.
    const int timeoutMs = 120000;
    control.SetScriptTimeoutMs(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    EXPECT_TRUE(control.CallScript(QStringLiteral("document"), {}, &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_LT(clock.elapsed(), timeoutMs);

    const QUrl url = control.WriteWholeDocument(QByteArrayLiteral("<p>x</p>"));
    EXPECT_EQ(url.scheme(), HtmlEngineHost::DocumentScheme());
    EXPECT_EQ(control.LoadedUrl(), url);
    for (int i = 0; i < 1000 && control.loads.isEmpty(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(control.loads, QList<bool>{false});
    EXPECT_FALSE(control.PageScriptsEnabled());
}
