/*
 * Checks how typed recipient fields are cut into items, validated with questions to the user, and
 * extended with further addresses. The splitting test needs no set-up, while the validation and
 * adding tests change the global options and so run on a fixture that puts them back. Questions go
 * to a scripted prompter: a test queues an answer, calls the function, then reads back which
 * messages were shown.
 */
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"

namespace {
// The options are global to the process, so a change left behind by one test would reach the next
// one; TearDown writes the saved copy back.
class Recipients : public ::testing::Test {
protected:
    void TearDown() override { Options() = saved; }
    // Declared before services, so the copy is taken before services is constructed.
    LiveSettings saved = Options();
    TestAppServices services;
    ScriptedPrompter prompter;
};
} // namespace

TEST(SplitRecipientField, SplitsAtCommasOutsideQuotes)
{
    struct Case {
        const char *field;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a@x.com", {"a@x.com"}},
        {"a@x.com, b@x.com", {"a@x.com", " b@x.com"}},
        {"a@x.com,", {"a@x.com", ""}},
        {"\"Smith, John\" <j@example.com>", {"\"Smith, John\" <j@example.com>"}},
        {"\"Smith, John\" <j@example.com>,\"Lee, Ann\" <a@example.com>",
         {"\"Smith, John\" <j@example.com>", "\"Lee, Ann\" <a@example.com>"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitRecipientField(QString::fromLatin1(c.field)), c.items) << c.field;
}

TEST_F(Recipients, ValidationAsksAboutDoubtfulAddresses)
{
    // Even with this check off, the empty item below still leads to a question.
    Options().SetCheckAddressesValid(false);
    Options().lbxExceptions = QStringList{QStringLiteral("hotmial")};
    QStringList to, cc, bcc;

    // A trailing comma gives an empty item, which is offered to the user; No fails.
    prompter.answer(mrNo);
    EXPECT_FALSE(ValidateRecipientFields(QStringLiteral("a@x.com,"), QString(), QString(), to, cc, bcc));
    ASSERT_EQ(prompter.messages().size(), 1);
    // The item is empty, so nothing stands between the colon and the line break.
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("An address in the To field does not appear to be valid: \r\n\r\nAre you sure you want "
                             "to use it?"));

    // Yes keeps the item; blocked text is named as such.
    prompter.clear();
    prompter.answer(mrYes);
    EXPECT_TRUE(ValidateRecipientFields(QStringLiteral("a@x.com"), QStringLiteral("ann@hotmial.com"), QString(), to,
                                        cc, bcc));
    // The blocked text "hotmial" is found inside the address, not compared with the whole of it.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An address in the Cc field contains text that you have blocked in Options: "
                                         "ann@hotmial.com\r\n\r\nAre you sure you want to use it?")});
    // The same lists went into the failed call above, yet they hold just the items of this call.
    EXPECT_EQ(to, QStringList{QStringLiteral("a@x.com")});
    EXPECT_EQ(cc, QStringList{QStringLiteral("ann@hotmial.com")});

    // A quoted name with a comma is one good recipient.
    prompter.clear();
    EXPECT_TRUE(ValidateRecipientFields(QString(), QString(), QStringLiteral("\"Smith, John\" <j@example.com>"), to,
                                        cc, bcc));
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(bcc, QStringList{QStringLiteral("\"Smith, John\" <j@example.com>")});

    // Nothing at all.
    prompter.clear();
    EXPECT_FALSE(ValidateRecipientFields(QString(), QString(), QString(), to, cc, bcc));
    EXPECT_EQ(prompter.messages(), QStringList{NoRecipientsText});
    // With no recipient there is nothing to decide, so the user gets a notice and not a question.
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Information);
}

TEST_F(Recipients, AddingSkipsIgnoredAddressesAndDomains)
{
    Options().lbxIgnoredAddresses = QStringList{QStringLiteral("*@spam.com"), QStringLiteral("noreply@x.com")};
    const QStringList addresses{QStringLiteral("a@spam.com"), QStringLiteral("b@x.com"),
                                QStringLiteral("noreply@x.com"), QStringLiteral("c@SPAM.com")};
    // With true the ignore list applies: the wildcard drops both spam.com entries, whatever their
    // case, and the exact entry drops the third, which leaves one of four.
    EXPECT_EQ(AppendRecipients(QString(), addresses, true), QStringLiteral("b@x.com"));
    // With false the ignore list is passed over, and the four addresses follow the existing one,
    // joined by commas without spaces.
    EXPECT_EQ(AppendRecipients(QStringLiteral("z@y.com"), addresses, false),
              QStringLiteral("z@y.com,a@spam.com,b@x.com,noreply@x.com,c@SPAM.com"));
}
