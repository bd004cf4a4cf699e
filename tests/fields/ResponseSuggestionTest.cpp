#include "ResponsesFixture.h"

namespace {

class ResponseSuggestionTest : public ResponsesDb {
protected:
    int defaultIndex = -1;

    void SetUp() override
    {
        ResponsesDb::SetUp();
        defaultIndex = AddResponse(QStringLiteral("Default Response"), {{QStringLiteral("RelevantProfiles"), "/9/"}});
        dm->DefaultResponseName = QStringLiteral("Default Response");
    }

    static MsgFieldsForRuleEval Message(const QString &subject, const QString &body)
    {
        MsgFieldsForRuleEval m;
        m.Subject = subject;
        m.Body = body;
        return m;
    }

    // The names of the list's items ("-----" as it is).
    static QStringList Names(const QStringList &list)
    {
        QStringList names;
        for (const QString &item : list) {
            if (item == ResponseListSeparator) {
                names << item;
                continue;
            }
            int index = 0, image = 0;
            QString name, description;
            DecodeRecentResponseItem(item, index, name, description, image);
            names << name;
        }
        return names;
    }

    struct Result {
        QStringList names;
        int best = -2;
    };

    Result Suggest(int profile, const QStringList *products, const QString &subject, const QString &body,
                   const BayesScoreProgress &progress = BayesScoreProgress())
    {
        BayesTokenDocument doc;
        doc.AddMessage(subject, body);
        QStringList list{QStringLiteral("stale entry")};
        Result r;
        UpdateResponseList(profile, products, Message(subject, body), doc, list, r.best, progress);
        r.names = Names(list);
        return r;
    }
};

TEST_F(ResponseSuggestionTest, WithoutTheClassifierEveryFittingResponseIsListedInNameOrder)
{
    Options().chkBayesianDetection = false;
    AddResponse(QStringLiteral("Alpha"));
    AddResponse(QStringLiteral("Profile Three"), {{QStringLiteral("RelevantProfiles"), "/3/7/"}});
    AddResponse(QStringLiteral("Any Product"), {{QStringLiteral("RelevantProducts"), " Any_Product "}});
    AddResponse(QStringLiteral("Product Five"), {{QStringLiteral("RelevantProducts"), "/2/5/"}});
    AddResponse(QStringLiteral("Web Order"), {{QStringLiteral("Type"), 1}, {QStringLiteral("WebFormSubject"), "Order Form"}});
    AddResponse(QStringLiteral("Invoice Rule"), {{QStringLiteral("Rules"), "MESSAGE_SUBJECT~=*~invoice"}});

    const QStringList none;
    const QStringList five{QStringLiteral("5")};
    const QStringList notANumber{QStringLiteral("abc")};
    const struct {
        int profile;
        const QStringList *products;
        const char *subject;
        QStringList expected;
    } cases[] = {
        {-1, nullptr, "Hello", {"Alpha", "Default Response", "Profile Three"}},
        {-1, &none, "Hello", {"Alpha", "Default Response", "Profile Three"}},
        {5, &five, "Invoice from the ORDER FORM",
         {"Alpha", "Any Product", "Default Response", "Invoice Rule", "Product Five", "Web Order"}},
        {3, &notANumber, "Hello", {"Alpha", "Any Product", "Default Response", "Profile Three"}},
        {7, &five, "order form", {"Alpha", "Any Product", "Default Response", "Product Five", "Profile Three", "Web Order"}},
    };
    for (const auto &c : cases) {
        const Result r = Suggest(c.profile, c.products, QString::fromLatin1(c.subject), QStringLiteral("body"));
        EXPECT_EQ(r.names, c.expected) << c.subject << " profile " << c.profile;
        EXPECT_EQ(r.best, defaultIndex) << c.subject;
    }
    EXPECT_TRUE(services.logContains(QStringLiteral("[UpdateResponseList] Skipping: Does not match Profile: 5 not in /3/7/")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[UpdateResponseList] Skipping: Not a PRODUCT")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[UpdateResponseList] Set Best as Default: %1").arg(defaultIndex)));
}

TEST_F(ResponseSuggestionTest, RulesAndWebFormSubjectsClaimTheMessage)
{
    const int mike = AddResponse(QStringLiteral("Mike"), {{QStringLiteral("Rules"), "MESSAGE_SUBJECT~=*~invoice"},
                                                          {QStringLiteral("RulesUsage"), 1}});
    AddResponse(QStringLiteral("Zulu"), {{QStringLiteral("Rules"), "MESSAGE_SUBJECT~=*~invoice"}, {QStringLiteral("RulesUsage"), 1}});
    const int web = AddResponse(QStringLiteral("Web"), {{QStringLiteral("Type"), 1},
                                                        {QStringLiteral("WebFormSubject"), "order form"},
                                                        {QStringLiteral("RulesUsage"), 2}});
    Seed(defaultIndex, {{QStringLiteral("invoice"), 50}});   // the classifier is not asked

    Result r = Suggest(-1, nullptr, QStringLiteral("Your INVOICE"), QStringLiteral("invoice attached"));
    EXPECT_EQ(r.best, mike);
    EXPECT_EQ(r.names, (QStringList{"Mike", "-----", "Default Response", "Mike", "Zulu"}));

    r = Suggest(-1, nullptr, QStringLiteral("New Order Form entry"), QStringLiteral("text"));
    EXPECT_EQ(r.best, web);
    EXPECT_EQ(r.names, (QStringList{"Web", "-----", "Default Response", "Web"}));
    EXPECT_TRUE(services.logContains(QStringLiteral("BEST: Matches subject: order form in New Order Form entry")));
}

TEST_F(ResponseSuggestionTest, SuggestionsAtSeveralMinimumPercentages)
{
    // Relevances for the one-word message "alpha": Xray 0.4, Yankee 0.35,
    // the default 0.25, Whiskey 0.
    const int whiskey = AddResponse(QStringLiteral("Whiskey"));
    const int xray = AddResponse(QStringLiteral("Xray"));
    const int yankee = AddResponse(QStringLiteral("Yankee"));
    Seed(xray, {{QStringLiteral("alpha"), 4}, {QStringLiteral("filler"), 6}});
    Seed(yankee, {{QStringLiteral("alpha"), 35}, {QStringLiteral("filler"), 65}});
    Seed(defaultIndex, {{QStringLiteral("alpha"), 1}, {QStringLiteral("filler"), 3}});
    Seed(whiskey, {{QStringLiteral("filler"), 9}});
    const QStringList all{"Default Response", "Whiskey", "Xray", "Yankee"};

    const struct {
        int minimum;
        QStringList top;
        int best;
    } cases[] = {
        {0, {"Xray", "Yankee", "Default Response", "-----"}, xray},
        {25, {"Xray", "Yankee", "Default Response", "-----"}, xray},   // equal to the minimum is enough
        {30, {"Xray", "Yankee", "-----"}, xray},
        {36, {"Xray", "-----"}, xray},
        {50, {}, defaultIndex},
        {100, {}, defaultIndex},
    };
    for (const auto &c : cases) {
        Options().spnMinimumBayesianUsagePercent.SetValue(c.minimum);
        int progressCalls = 0;
        const Result r = Suggest(-1, nullptr, QStringLiteral("Hi"), QStringLiteral("alpha"),
                                 [&](const BayesTokenDocument &, int, bool &, int count, int) {
                                     EXPECT_EQ(count, 4);
                                     ++progressCalls;
                                 });
        EXPECT_EQ(r.names, c.top + all) << "minimum " << c.minimum;
        EXPECT_EQ(r.best, c.best) << "minimum " << c.minimum;
        EXPECT_EQ(progressCalls, 4);
    }
    EXPECT_NEAR(GetResponseBayesDB(xray)->Relevance, 0.4, 1e-12);
    EXPECT_NEAR(GetResponseBayesDB(yankee)->Relevance, 0.35, 1e-12);
    EXPECT_NEAR(GetResponseBayesDB(defaultIndex)->Relevance, 0.25, 1e-12);
}

TEST_F(ResponseSuggestionTest, MessagesWithoutSubjectOrBodyNeverUseTheClassifier)
{
    const int xray = AddResponse(QStringLiteral("Xray"));
    Seed(xray, {{QStringLiteral("alpha"), 10}});
    Options().spnMinimumBayesianUsagePercent.SetValue(0);
    for (const auto &m : {qMakePair(QStringLiteral("Hi"), QString()), qMakePair(QString(), QStringLiteral("alpha"))}) {
        const Result r = Suggest(-1, nullptr, m.first, m.second);
        EXPECT_EQ(r.names, (QStringList{"Default Response", "Xray"}));
        EXPECT_EQ(r.best, defaultIndex);
    }
    EXPECT_EQ(BayesDBCacheCount(), 0);
}

TEST_F(ResponseSuggestionTest, ATableWithoutADefaultResponse)
{
    dm->DefaultResponseName.clear();
    db().ExecSql(QStringLiteral("DELETE FROM Responses"));
    responses().Refresh();

    Result r = Suggest(-1, nullptr, QStringLiteral("Hello there"), QStringLiteral("anything at all"));
    EXPECT_TRUE(r.names.isEmpty());
    EXPECT_EQ(r.best, -1);

    AddResponse(QStringLiteral("Bravo"));
    AddResponse(QStringLiteral("Alpha"));
    r = Suggest(-1, nullptr, QStringLiteral("Hello there"), QStringLiteral("nothing was ever learnt"));
    EXPECT_EQ(r.names, (QStringList{"Alpha", "Bravo"}));
    EXPECT_EQ(r.best, -1);
    Options().chkBayesianDetection = false;
    r = Suggest(-1, nullptr, QStringLiteral("Hello there"), QStringLiteral("text"));
    EXPECT_EQ(r.best, -1);
}

TEST_F(ResponseSuggestionTest, HugeAndForeignMessages)
{
    const int xray = AddResponse(QStringLiteral("Xray"));
    Seed(xray, {{QStringLiteral("alpha"), 10}});
    Options().spnMinimumBayesianUsagePercent.SetValue(0);

    // Nothing to count in a message without Latin words.
    Result r = Suggest(-1, nullptr, QString::fromUtf8("\xd0\x97\xd0\xb0\xd0\xba\xd0\xb0\xd0\xb7"),
                       QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c"));
    EXPECT_EQ(r.names, (QStringList{"Default Response", "Xray"}));
    EXPECT_EQ(r.best, defaultIndex);

    QString body;
    while (body.size() < (1 << 20))
        body += QStringLiteral("alpha bravo charlie %1 ").arg(body.size());
    r = Suggest(-1, nullptr, QStringLiteral("Big one"), body);
    EXPECT_EQ(r.best, xray);
    EXPECT_EQ(r.names.first(), QStringLiteral("Xray"));
}

} // namespace
