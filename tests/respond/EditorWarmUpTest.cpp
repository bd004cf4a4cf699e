// The warm-up of the editors, run once the main window shows.
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "platform/RegistryStore.h"
#include "respond/EditorSpelling.h"
#include "respond/ui/EditorWarmUp.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The dictionaries that live spelling checks the first reply with are read
// by the warm-up, not by the first window; without live spelling they are
// left unread until a check needs them.
TEST(EditorFrameStart, TheWarmUpReadsTheDictionariesOnlyWhenLiveSpellingWillUseThem)
{
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live spelling on" : "live spelling off");
        QTemporaryDir settings;
        QTemporaryDir registry;
        RegistryStore::SetFolder(registry.path() + QStringLiteral("/"));
        TestAppServices services(settings.path() + QStringLiteral("/"));
        ScriptedPrompter prompter;
        const bool wasLive = Options().UseLiveSpellChecking;
        const auto restore = qScopeGuard([wasLive] {
            Options().UseLiveSpellChecking = wasLive;
            ResetEditorSpellChecker();
            RegistryStore::SetFolder(QString());
        });
        // The user's own dictionary, the only one read.
        const QString aff = settings.filePath(QStringLiteral("xx_XX.aff"));
        const QString dic = settings.filePath(QStringLiteral("xx_XX.dic"));
        ASSERT_TRUE(SaveStringToFile(aff, QStringLiteral("SET UTF-8\n")));
        ASSERT_TRUE(SaveStringToFile(dic, QStringLiteral("1\nbrolwig\n")));
        ASSERT_TRUE(SetSpellDictionaryLanguage(QStringLiteral("xx_XX")));
        ASSERT_TRUE(SetSpellCheckerOptions(DefaultSpellOptions | soPrimaryOnly));
        ResetEditorSpellChecker();
        Options().UseLiveSpellChecking = live;

        WarmUpEditors();
        // Gone after the warm-up: only a checker read before knows the word.
        ASSERT_TRUE(QFile::remove(aff));
        ASSERT_TRUE(QFile::remove(dic));
        EXPECT_EQ(EditorSpellChecker().IsCorrect(QStringLiteral("brolwig")), live);
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
}
