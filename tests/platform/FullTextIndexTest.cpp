#include "DbTestUtil.h"
#include "platform/FullTextIndex.h"

using namespace dbtest;

namespace {

FullTextRules Rules()
{
    return FullTextRules::FromDef(MsgDef().textIndex);
}

TEST(FullTextWords, TextIsSplitByTheWordRules)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const QVector<Case> cases = {
        {QStringLiteral("The quick, brown fox."), {"QUICK", "BROWN", "FOX"}},
        {QStringLiteral("e-mail to: a.b@example.com"), {"E", "MAIL", "B", "EXAMPLE", "COM"}},   // A and TO are stop words
        {QStringLiteral("don't  stop"), {"DON", "T", "STOP"}},
        {QStringLiteral("foo_bar v2.0 x*y"), {"FOO_BAR", "V2", "0", "X", "Y"}},
        {QStringLiteral("na\u00efve Stra\u00dfe"), {QStringLiteral("NA\u00cfVE"), QStringLiteral("STRA\u00dfE")}},
        {QStringLiteral("ma\u00ffbe"), {"MA"}},                               // 255 is no word character; BE is a stop word
        {QStringLiteral("\u65e5\u672c\u8a9e text"), {QStringLiteral("\u65e5\u672c\u8a9e"), "TEXT"}},
        {QStringLiteral("\u20acuro"), {QStringLiteral("\u20acURO")}},          // the euro sign is in the upper code page
        {QStringLiteral("line1\r\nline2\ttab"), {"LINE1", "LINE2", "TAB"}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FullText::IndexWords(Rules(), c.text), c.words);
    }
}

TEST(FullTextWords, SearchWordsMarkPrefixes)
{
    const FullTextRules rules = Rules();
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("big* red*")),
              (QVector<SearchWord>{{"BIG", true}, {"RED", true}}));
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("big *red")),
              (QVector<SearchWord>{{"BIG", false}, {"RED", false}}));
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("e-mail* the")),
              (QVector<SearchWord>{{"E", false}, {"MAIL", true}, {"THE", false}}));
    EXPECT_TRUE(FullText::SearchWords(rules, QStringLiteral(" * - ")).isEmpty());
    // Words never carry quotes into the index query.
    EXPECT_EQ(FullText::Fts5Query(FullText::SearchWords(rules, QStringLiteral("a\"b*")), {QStringLiteral("Subject")}),
              QStringLiteral("{Subject} : (\"A\" AND \"B\" *)"));
}

TEST(FullTextWords, RulesSurviveTheirTextForm)
{
    const FullTextRules rules = Rules();
    const FullTextRules back = FullTextRules::Decode(rules.Encode());
    EXPECT_EQ(back.spaceChars, rules.spaceChars);
    EXPECT_EQ(back.includeChars, rules.includeChars);
    EXPECT_EQ(back.stopWords, rules.stopWords);
    EXPECT_EQ(back.stopWords.size(), 22);
}

} // namespace
