#include "FieldFixtures.h"
#include "fields/TextConditions.h"


namespace {

TEST(ConditionParseTest, OneBlockWithElse)
{
    const QString text = QStringLiteral("%CONDITION:A=1%yes%CONDITION:ELSE%no%CONDITION:END%");
    TextConditionList list;
    list.Parse(text);
    ASSERT_TRUE(list.Parsed);
    ASSERT_TRUE(list.Errors.isEmpty()) << list.Errors.join('\n').toStdString();
    ASSERT_EQ(1, list.Count());
    const TextCondition &c = list.GetCondition(0);
    EXPECT_EQ(QStringLiteral("A=1"), c.Expression);
    EXPECT_EQ(QStringLiteral("yes"), c.ThenText);
    EXPECT_EQ(QStringLiteral("no"), c.ElseText);
    EXPECT_EQ(1, c.StartPos);
    EXPECT_EQ(text.size(), c.BlockLength);
}

TEST(ConditionParseTest, ErrorLinesAndPositions)
{
    const struct {
        const char *text;
        const char *errors;
    } cases[] = {
        {"%CONDITION:ELSE%", "pos 1: \"%CONDITION:ELSE%\" outside of any condition"},
        {"ab%CONDITION:END%", "pos 3: \"%CONDITION:END%\" outside of any condition"},
        {"%CONDITION:A=1", "pos 1: no \"%\" after \"%CONDITION:\""},
        {"x%CONDITION:A=1%then", "pos 2: no \"%CONDITION:END%\" after \"%CONDITION:\""},
        {"%CONDITION:A=1%a%CONDITION:B=2%b%CONDITION:END%c%CONDITION:END%",
         "pos 17: \"%CONDITION:\" inside condition started at pos 1\n"
         "pos 49: \"%CONDITION:END%\" outside of any condition"},
        {"%CONDITION:A=1%a%CONDITION:ELSE%b%CONDITION:ELSE%c%CONDITION:END%",
         "pos 1: inside condition found second \"%CONDITION:ELSE%\"\n"
         "pos 17: \"%CONDITION:ELSE%\" outside of any condition\n"
         "pos 34: \"%CONDITION:ELSE%\" outside of any condition\n"
         "pos 51: \"%CONDITION:END%\" outside of any condition"},
    };
    for (const auto &c : cases) {
        TextConditionList list;
        list.Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(QString::fromUtf8(c.errors), list.Errors.join(QLatin1Char('\n'))) << c.text;
        EXPECT_TRUE(list.Parsed);
    }
}

TEST(ConditionParseTest, ResolvingKeepsPositionsAndSurroundingText)
{
    const QString text = QStringLiteral("<%CONDITION:A=1%one%CONDITION:END%|%CONDITION:B=2%two%CONDITION:ELSE%"
                                        "not two%CONDITION:END%|%CONDITION:A=1%uno%CONDITION:END%>");
    TextConditionList list;
    list.Parse(text);
    ASSERT_EQ(3, list.Count());
    EXPECT_TRUE(list.ResolveCondition(QStringLiteral("A=1"), true));
    EXPECT_EQ(1, list.Count());
    EXPECT_EQ(QStringLiteral("<one|%CONDITION:B=2%two%CONDITION:ELSE%not two%CONDITION:END%|uno>"), list.Text);
    // The remaining block's place moved with the text.
    EXPECT_EQ(QStringLiteral("%CONDITION:B=2%"),
              list.Text.mid(list.GetCondition(0).StartPos - 1, QStringLiteral("%CONDITION:B=2%").size()));
    EXPECT_TRUE(list.ResolveCondition(QStringLiteral("B=2"), false));
    EXPECT_EQ(QStringLiteral("<one|not two|uno>"), list.Text);
    EXPECT_FALSE(list.ResolveCondition(QStringLiteral("B=2"), true));

    // The one-pass form gives the same, true winning over false, unknown
    // expressions staying with their markers.
    QString t = text;
    ASSERT_TRUE(ApplyConditions(t, {QStringLiteral("A=1")}, {QStringLiteral("A=1"), QStringLiteral("C=3")}));
    EXPECT_EQ(QStringLiteral("<one|%CONDITION:B=2%two%CONDITION:ELSE%not two%CONDITION:END%|uno>"), t);

    // An empty then-text of a true condition removes the block.
    t = QStringLiteral("a%CONDITION:X<>NOTHING%%CONDITION:END%b");
    ASSERT_TRUE(ApplyConditions(t, {QStringLiteral("X<>NOTHING")}, {}));
    EXPECT_EQ(QStringLiteral("ab"), t);

    // A text with errors stays as it is.
    t = QStringLiteral("a%CONDITION:ELSE%b");
    EXPECT_FALSE(ApplyConditions(t, {QStringLiteral("X")}, {}));
    EXPECT_EQ(QStringLiteral("a%CONDITION:ELSE%b"), t);
}

TEST(ConditionParseTest, SplittingExpressions)
{
    const struct {
        const char *expression;
        bool ok;
        const char *field;
        const char *evaluator;
        const char *value;
        const char *error;
    } cases[] = {
        {"A<>NOTHING", true, "A", "<>", "", ""},
        {"A = b c ", true, "A", "=", "b c", ""},
        {"A=B<C", true, "A", "=", "B<C", ""},
        {"CONTACT_CUSTOM_FIELD:Gender=Female", true, "CONTACT_CUSTOM_FIELD:Gender", "=", "Female", ""},
        {"A*=x", true, "A", "*=", "x", ""},
        {"A*<>x", true, "A", "*<>", "x", ""},
        {"A*&lt;&gt;x", true, "A", "*&lt;&gt;", "x", ""},
        {"A&lt;&gt;x", true, "A", "&lt;&gt;", "x", ""},
        {"A>=3", true, "A", ">=", "3", ""},
        {"A&gt;=3", true, "A", "&gt;=", "3", ""},
        {"A<=3", true, "A", "<=", "3", ""},
        {"A&lt;3", true, "A", "&lt;", "3", ""},
        {"A>NOTHING", false, "A", ">", "", "Conditions using > require a value to be specified"},
        {"=x", false, "", "=", "x", "A field is not specified before ="},
        {"Gender*Female", false, "", "", "", "Only the following evaluators are supported: = <> *= *<> < <= > >="},
    };
    for (const auto &c : cases) {
        QString field, evaluator, value, error;
        EXPECT_EQ(c.ok, ParseConditionEx(QString::fromUtf8(c.expression), field, evaluator, value, error))
            << c.expression;
        EXPECT_EQ(QString::fromUtf8(c.field), field) << c.expression;
        EXPECT_EQ(QString::fromUtf8(c.evaluator), evaluator) << c.expression;
        EXPECT_EQ(QString::fromUtf8(c.value), value) << c.expression;
        EXPECT_EQ(QString::fromUtf8(c.error), error) << c.expression;
    }
}

TEST(ConditionParseTest, InvalidExpressionIsShownOnlyWhenAsked)
{
    ScriptedPrompter prompter;
    QString f, e, v;
    EXPECT_FALSE(ParseCondition(QStringLiteral("A>"), f, e, v, false));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(ParseCondition(QStringLiteral("A>"), f, e, v, true));
    ASSERT_EQ(1, prompter.calls().size());
    EXPECT_EQ(QStringLiteral("An specified condition (A>) is invalid: \r\n\r\nConditions using > require a value to be "
                             "specified"),
              prompter.calls().first().text);
    EXPECT_EQ(MsgKind::Error, prompter.calls().first().kind);
}

TEST(ConditionParseTest, SmallHelpers)
{
    EXPECT_EQ(QStringLiteral("A~1"), ConditionToValueName(QStringLiteral("A=1")));
    EXPECT_EQ(QStringLiteral("A<>~3"), ConditionToValueName(QStringLiteral("A&lt;&gt;=3")));
    EXPECT_EQ(QStringLiteral("A<>3"), UnescapeComparison(QStringLiteral("A&lt;&gt;3")));
    EXPECT_TRUE(IsConditionToken(QStringLiteral("%CONDITION:A=1")));
    EXPECT_FALSE(IsConditionToken(QStringLiteral("MESSAGE_SUBJECT")));
    EXPECT_EQ(QStringLiteral("A=1"), StripConditionPrefix(QStringLiteral("%CONDITION:A=1")));
    EXPECT_EQ(QStringLiteral("A=1"), StripConditionPrefix(QStringLiteral("CONDITION:A=1")));
    EXPECT_EQ(QStringLiteral("x"), StripConditionPrefix(QStringLiteral("x")));
    EXPECT_EQ(3, FindTextFrom(QStringLiteral("c"), QStringLiteral("abcabc"), 2));
    EXPECT_EQ(6, FindTextFrom(QStringLiteral("c"), QStringLiteral("abcabc"), 4));
    EXPECT_EQ(0, FindTextFrom(QStringLiteral("C"), QStringLiteral("abcabc"), 1));
    EXPECT_EQ(0, FindTextFrom(QStringLiteral("c"), QStringLiteral("abcabc"), 0));
    EXPECT_EQ(0, FindTextFrom(QStringLiteral("bc"), QStringLiteral("abcabc"), 6));
}

TEST(ConditionParseTest, ManyUnclosedBlocksParseInLinearTime)
{
    // 200,000 start markers without an end: each is reported. A scan that
    // went over the rest of the text again for each of them would not end
    // within the test's time limit.
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("%CONDITION:A=1%x");
    TextConditionList list;
    list.Parse(text);
    EXPECT_EQ(200000, list.Errors.size());
}

TEST(CompareConditionValuesTest, EveryEvaluator)
{
    const struct {
        const char *left;
        const char *op;
        const char *right;
        bool result;
    } cases[] = {
        {"10", ">=", "9", true},
        {"10", ">", "9", true},
        {"9", "&gt;", "10", false},
        {"9", "<", "10", true},
        {"9", "&lt;=", "9", true},
        {"abc", "=", "  ABC ", true},
        {"abc", "<>", "abd", true},
        {"abc", "&lt;&gt;", "ABC", false},
        {"abc", ">", "abd", false}, // texts count as 0
        {"abc", ">=", "abd", true},
        {"3/5/2024", ">=", "3/5/2024", true},
        {"3/5/2024", "<", "3/6/2024", true},
        {"3/5/2024", "=", "3/05/2024", true},
        {"Big Red Widget", "*=", "red", true},
        {"Big Red Widget", "*<>", "blue", true},
        {"Big Red Widget", "*&lt;&gt;", "RED", false},
        {"", "=", "", true},
        {"", "<>", "", false},
        {"a", "=>", "a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, FieldContactSource::StandardCompareConditionValues(
                                QString::fromUtf8(c.left), QString::fromUtf8(c.op), QString::fromUtf8(c.right)))
            << c.left << " " << c.op << " " << c.right;
}

} // namespace
