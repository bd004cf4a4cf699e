#include "platform/FormatSettings.h"
#include "platform/ProgramServices.h"
#include "platform/RegistryStore.h"
#include "platform/ui/VandorApplication.h"
#include "shell/ui/ProgramComposition.h"
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test binary runs headless, with US English formats and its own
// temporary home for per-user data, configuration and the registry store.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("TZ", "UTC");

    // The program's own application object, so that its exception handler
    // is what the tests run under.
    VandorApplication app(argc, argv);
    // The program's own wiring; a test replaces what it needs (ScopedService).
    ProgramComposition composition;
    composition.Install(Services());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetGlobalFormatSettings(FormatSettings::UsEnglish());

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
