#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/ui/VandorApplication.h"
#include <QElapsedTimer>
#include <QTimer>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <stdexcept>
#include "platform/ProgramServices.h"

TEST(FoldersTest, UserDataFolderIsMadeUnderTheDataLocation)
{
    const QString folder = Folders::GetUserAppDataFolder();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Orvelt/Vandor Relay/"))) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(QString::fromUtf8(qgetenv("XDG_DATA_HOME")))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Without a main window the settings folder is the same folder.
    EXPECT_EQ(Services().appServices->SettingsFolder(QStringLiteral("Settings.ini")),
              folder + QStringLiteral("Settings.ini"));
}

TEST(FoldersTest, PathHelpers)
{
    struct Case { const char *in, *out; };
    const Case slash[] = {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"C:\\x\\", "C:\\x\\"}, {"rel", "rel/"}};
    for (const Case &c : slash)
        EXPECT_EQ(Folders::WithTrailingSlash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(Folders::NormalizePath(QStringLiteral("C:\\Data\\Vandor Relay\\vdr_data.db")),
              QStringLiteral("C:/Data/Vandor Relay/vdr_data.db"));
    EXPECT_EQ(Folders::NormalizePath(QStringLiteral("/already/fine")), QStringLiteral("/already/fine"));
}

TEST(FoldersTest, ProgramAndResourceFolders)
{
    QTemporaryDir dir;
    Folders::SetProgramFolder(dir.path());
    EXPECT_EQ(Folders::ProgramFolder(), dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("resources")));
    EXPECT_EQ(Folders::ResourcesFolder(), dir.path() + QStringLiteral("/resources/"));
    Folders::SetProgramFolder(QString());
    EXPECT_EQ(Folders::ProgramFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_TRUE(Folders::ResourcesFolder().endsWith(QStringLiteral("resources/")));
}

TEST(HourglassTest, NestedGuardsRestoreOnlyAfterTheOuterOne)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    auto shape = []() {
        const QCursor *c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::BlankCursor;
    };
    {
        Hourglass outer = ShowHourglass();
        EXPECT_EQ(shape(), Qt::WaitCursor);
        {
            Hourglass inner = ShowHourglass();
            EXPECT_EQ(shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(shape(), Qt::WaitCursor) << "the outer guard still holds";
        // A copy of the reference keeps the same hourglass.
        Hourglass copy = outer;
        outer.reset();
        EXPECT_EQ(shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The cursor that showed before comes back.
    QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor));
    {
        Hourglass h = ShowHourglass();
        EXPECT_EQ(shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(shape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ErrorsTest, LogErrorWritesTheRoutineAndMessage)
{
    TestAppServices services;
    LogError(Routine("LoadEntries"), QStringLiteral("disk full"));
    LogError(Routine("OpenDatabase"), EDatabaseError(QStringLiteral("locked"), 5));
    LogError(Routine("Other"), std::runtime_error("plain"));
    EXPECT_EQ(services.log, (QStringList{"[LoadEntries] ERROR: disk full", "[OpenDatabase] ERROR: locked",
                                          "[Other] ERROR: plain"}));
    EXPECT_STREQ(EConvertError(QStringLiteral("caf\u00e9")).what(), "caf\xc3\xa9");
}

// An object destroyed after the program's services are gone (or made before
// they are set) may still log on its way out: the line is dropped.
TEST(ErrorsTest, ALogWithoutTheProgramsServicesIsDropped)
{
    ScopedService<AppServices> none(&ProgramServices::appServices, nullptr);
    Log(Routine("Late"), QStringLiteral("after the end"));
    LogError(Routine("Late"), std::runtime_error("after the end"));
}

TEST(VandorApplicationTest, AnEscapedExceptionIsLoggedAndShown)
{
    TestAppServices services;
    ScriptedPrompter prompter;
    const EConvertError convert(QStringLiteral("'x' is not a valid date"));
    const std::runtime_error runtime("socket closed");
    VandorApplication::HandleException(&convert);
    VandorApplication::HandleException(&runtime);
    VandorApplication::HandleException(nullptr);

    EXPECT_EQ(services.log, (QStringList{"[AppException] ERROR: 'x' is not a valid date",
                                          "[AppException] ERROR: socket closed", "[AppException] ERROR: Unknown error"}));
    EXPECT_EQ(prompter.messages(), (QStringList{"'x' is not a valid date", "socket closed", "Unknown error"}));
    for (const auto &call : prompter.calls()) {
        EXPECT_EQ(call.kind, MsgKind::Error);
        EXPECT_EQ(call.buttons, MsgButtons(mbOK));
    }
}

// The application object leaves OpenGL to the HTML engine's first use: asking
// for shared contexts before it is made brings up the OpenGL driver at every
// start, the longest single step of it on a desktop.
TEST(VandorApplicationTest, TheApplicationObjectDoesNotBringUpOpenGL)
{
    ASSERT_NE(qobject_cast<VandorApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
}

// An exception thrown by a slot that the event loop called is caught by the
// application object: logged and shown, and the loop goes on.
TEST(VandorApplicationTest, AnExceptionThrownInASlotIsLoggedAndShownNotFatal)
{
    ASSERT_NE(qobject_cast<VandorApplication *>(QCoreApplication::instance()), nullptr);
    TestAppServices services;
    ScriptedPrompter prompter;
    QTimer thrower;
    thrower.setSingleShot(true);
    QObject::connect(&thrower, &QTimer::timeout, [] { throw EError(QStringLiteral("The folder has gone")); });
    bool loopWentOn = false;
    thrower.start(0);
    QTimer::singleShot(20, [&loopWentOn] { loopWentOn = true; });
    QElapsedTimer waited;
    waited.start();
    while (!loopWentOn && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(loopWentOn);
    EXPECT_EQ(services.log, QStringList{"[AppException] ERROR: The folder has gone"});
    EXPECT_EQ(prompter.messages(), QStringList{"The folder has gone"});
}

TEST(VandorApplicationTest, AnInstalledHandlerTakesOver)
{
    TestAppServices services;
    ScriptedPrompter prompter;
    QStringList seen;
    VandorApplication::SetExceptionHandler([&](const std::exception *e) {
        seen << VandorApplication::ExceptionMessage(e);
    });
    const EError error(QStringLiteral("handled"));
    VandorApplication::HandleException(&error);
    EXPECT_EQ(seen, QStringList{"handled"});
    EXPECT_TRUE(services.log.isEmpty());
    EXPECT_TRUE(prompter.calls().isEmpty());

    // A handler that fails itself falls back to the default.
    VandorApplication::SetExceptionHandler([](const std::exception *) { throw std::runtime_error("again"); });
    VandorApplication::HandleException(&error);
    EXPECT_EQ(prompter.messages(), QStringList{"handled"});

    VandorApplication::SetExceptionHandler({});
    VandorApplication::HandleException(&error);
    EXPECT_EQ(prompter.messages(), (QStringList{"handled", "handled"}));
    EXPECT_EQ(services.log.size(), 2);
}

namespace {
// A prompter whose message box fails, as a dialog can while the program shuts down.
class FailingPrompter : public ScriptedPrompter {
public:
    ModalResult Message(const QString &, MsgKind, MsgButtons, const QString &, MsgButton) override
    {
        throw std::runtime_error("no display");
    }
};
} // namespace

TEST(VandorApplicationTest, NothingEscapesEvenWhenReportingFails)
{
    TestAppServices services;
    FailingPrompter prompter;
    const EError error(QStringLiteral("boom"));
    EXPECT_NO_THROW(VandorApplication::HandleException(&error));
    VandorApplication::SetExceptionHandler([](const std::exception *) { throw std::runtime_error("again"); });
    EXPECT_NO_THROW(VandorApplication::HandleException(&error));
    VandorApplication::SetExceptionHandler({});
    EXPECT_EQ(services.log, (QStringList{"[AppException] ERROR: boom", "[AppException] ERROR: boom"}));
}
