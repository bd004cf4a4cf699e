#include "platform/SystemLibrary.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace {

using VersionRoutine = const char *(*)();

TEST(SystemLibraryTest, RoutinesAreFoundAndWhatIsMissingIsSaid)
{
    // zlib is under Qt itself, so it is on every machine the program runs on.
    SystemLibrary zlib(QStringLiteral("z"), 1);
    VersionRoutine version = nullptr;
    zlib.Find("zlibVersion", version);
    ASSERT_NE(version, nullptr) << zlib.Error().toStdString();
    EXPECT_TRUE(zlib.Error().isEmpty());
    EXPECT_STRNE(version(), "");

    VersionRoutine missing = version;
    zlib.Find("no_such_routine_here", missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(zlib.Error().contains(QStringLiteral("no_such_routine_here"))) << zlib.Error().toStdString();

    // A later routine that exists is still found; the first fault is kept.
    zlib.Find("zlibVersion", version);
    EXPECT_NE(version, nullptr);
    EXPECT_TRUE(zlib.Error().contains(QStringLiteral("no_such_routine_here")));
}

TEST(SystemLibraryTest, ALibraryThatIsNotThereFindsNothingAndSaysWhy)
{
    SystemLibrary none(QStringLiteral("vandor-relay-no-such-library"), 7);
    EXPECT_FALSE(none.Error().isEmpty());
    VersionRoutine routine = reinterpret_cast<VersionRoutine>(1);
    none.Find("zlibVersion", routine);
    EXPECT_EQ(routine, nullptr);
    EXPECT_TRUE(none.Error().contains(QStringLiteral("vandor-relay-no-such-library"))) << none.Error().toStdString();

    // What the user is told by the reading or writing that needed it.
    try {
        SystemLibrary::RaiseNotLoaded(QStringLiteral("Mail messages"), QStringLiteral("libgmime"), none.Error());
        FAIL() << "nothing was raised";
    } catch (const EFileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mail messages cannot be read or written: the library libgmime could not "
                                              "be loaded (%1)")
                                   .arg(none.Error()));
    }
}

} // namespace
