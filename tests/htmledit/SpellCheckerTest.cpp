// The Hunspell checker with the system's English dictionary and a user
// dictionary in a temporary folder.
#include "TestUtil.h"
#include "htmledit/SpellChecker.h"
#include "platform/Text.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HunspellChecker, JudgesSuggestsAndKeepsTheUserDictionary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString userFile = dir.filePath(QStringLiteral("user_sp.adl"));
    {
        // The inner block destroys this checker before the file is read below, so the test sees
        // what really reached the disk and not state held in memory.
        HunspellChecker checker(QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"), userFile);
        // Stops the test here, because a checker without a dictionary accepts any word and the
        // expectations below would fail for a misleading reason. The machine needs the en_US
        // dictionary in this folder.
        ASSERT_TRUE(checker.IsLoaded());
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("message")));
        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("mesage")));
        EXPECT_TRUE(checker.Suggestions(QStringLiteral("mesage")).contains(QStringLiteral("message")));

        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("Vandorix")));
        EXPECT_TRUE(checker.AddToUserDictionary(QStringLiteral("Vandorix")));
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("Vandorix")));
        // The user dictionary holds one word per line, so a word with a line break in it would
        // come back as two entries; it is refused instead.
        EXPECT_FALSE(checker.AddToUserDictionary(QStringLiteral("two\nlines")));

        checker.IgnoreAll(QStringLiteral("qwzx"));
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("qwzx")));
    }
    QString text;
    ASSERT_TRUE(ReadTextFile(userFile, text));
    // Comparing the whole text also proves that neither the refused entry nor the ignored word was
    // written.
    EXPECT_EQ(text, QStringLiteral("Vandorix\r\n"));

    // A new checker reads the user dictionary back; ignored words are forgotten.
    HunspellChecker again(QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"), userFile);
    EXPECT_TRUE(again.IsCorrect(QStringLiteral("Vandorix")));
    EXPECT_FALSE(again.IsCorrect(QStringLiteral("qwzx")));
}

TEST(HunspellChecker, MissingDictionaryAcceptsEverything)
{
    HunspellChecker checker(QStringLiteral("/nonexistent"), QStringLiteral("xx_XX"), QString());
    EXPECT_FALSE(checker.IsLoaded());
    // The same misspelling is rejected when the dictionary is loaded, so it is the missing
    // dictionary that lets it pass.
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("mesage")));
    EXPECT_TRUE(checker.Suggestions(QStringLiteral("mesage")).isEmpty());
}
