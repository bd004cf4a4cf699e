#include "ResponsesFixture.h"
#include "platform/Folders.h"

#include <QFile>

namespace {

// "word:count" for every token, in the document's order.
QStringList TokensOf(const BayesTokenDocument &doc)
{
    QStringList out;
    for (const BayesToken &t : doc.Tokens)
        out << QStringLiteral("%1:%2").arg(t.Word).arg(t.Count);
    return out;
}

QStringList Tokenize(const QString &subject, const QString &body)
{
    BayesTokenDocument doc;
    doc.AddMessage(subject, body);
    return TokensOf(doc);
}

class TokenizerTest : public ::testing::Test {
protected:
    void SetUp() override { SetBayesStopWords({}); }
    void TearDown() override { SetBayesStopWords({}); }
};

TEST_F(TokenizerTest, RunsWordsAndLengthLimits)
{
    const struct {
        const char *body;
        QStringList expected;
    } cases[] = {
        {"to be or", {}},
        {"abcdefghijklmnopqrstuvwxyz12345", {}},                                      // a run of 31
        {"abcdefghijklmnopqrstuvwxyz1234", {"abcdefghijklmnopqrstuvwxyz:1"}},         // a run of 30
        {"abc123def", {"abc:1", "def:1"}},
        {"ab12cd", {}},                                     // no stretch of three letters
        {"x+y=zzz/ab", {"zzz:1"}},                          // one run; "+", "=", "/" only separate words
        {"Spam spam SPAM, eggs!", {"eggs:1", "spam:3"}},    // lower-cased and counted once
        {"one-two_three", {"one:1", "three:1", "two:1"}},   // "-" and "_" end runs
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokenize(QString(), QString::fromUtf8(c.body)), c.expected) << c.body;
}

TEST_F(TokenizerTest, EightBitCharactersLoseTheirTopBitAfterLowerCasing)
{
    const struct {
        const char *body;
        QStringList expected;
    } cases[] = {
        {"caf\xc3\xa9", {"cafi:1"}},            // e acute 0xE9 -> 0x69 "i"
        {"CAF\xc3\x89", {"cafi:1"}},            // E acute lower-cased first, then cut
        {"na\xc3\xafve", {"naove:1"}},           // i diaeresis 0xEF -> "o"
        {"abc\xc3\x97" "def", {"abc:1", "def:1"}},   // multiplication sign 0xD7 -> "W": not a run character
        {"stra\xc3\x9f" "e", {"stra:1"}},        // sharp s 0xDF -> "_"
        {"abc\xc2\xb9" "def", {"abc:1", "def:1"}},   // superscript one 0xB9 -> "9": one run "abc9def"
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 hello \xe4\xbd\xa0\xe5\xa5\xbd", {"hello:1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokenize(QString(), QString::fromUtf8(c.body)), c.expected) << c.body;
}

TEST_F(TokenizerTest, SubjectWordsCarryTheirPrefix)
{
    EXPECT_EQ(Tokenize(QStringLiteral("Re: Invoice #12345 for order abc-def-2024"), QString()),
              (QStringList{"Subject:abc:1", "Subject:def:1", "Subject:for:1", "Subject:invoice:1", "Subject:order:1"}));
    // The same word in subject and body gives two tokens.
    EXPECT_EQ(Tokenize(QStringLiteral("Refund"), QStringLiteral("refund please")),
              (QStringList{"please:1", "refund:1", "Subject:refund:1"}));
}

TEST_F(TokenizerTest, StopWordsDropWholeRuns)
{
    SetBayesStopWords({QStringLiteral("The"), QStringLiteral("and"), QStringLiteral("the"), QStringLiteral(" ")});
    EXPECT_EQ(BayesStopWords(), (QStringList{"and", "The"}));
    // A run equal to a stop word goes; a longer run that holds one stays whole.
    EXPECT_EQ(Tokenize(QStringLiteral("The end"), QStringLiteral("the theory and/the rest")),
              (QStringList{"and:1", "rest:1", "Subject:end:1", "the:1", "theory:1"}));
}

TEST_F(TokenizerTest, StopWordsLoadFromAFileWhenItExists)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BayesIgnore.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello\r\n\r\n  world \r\nHELLO\r\n");
    f.close();
    LoadStopWords(file);
    EXPECT_EQ(BayesStopWords(), (QStringList{"hello", "world"}));
    EXPECT_TRUE(IsBayesStopWord(QStringLiteral("World")));
    // A missing file leaves the list as it is.
    LoadStopWords(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(BayesStopWords().size(), 2);
}

TEST_F(TokenizerTest, TheShippedListHoldsCommonWords)
{
    LoadDefaultStopWords();
    EXPECT_TRUE(IsBayesStopWord(QStringLiteral("the")));
    EXPECT_TRUE(IsBayesStopWord(QStringLiteral("with")));
    EXPECT_FALSE(IsBayesStopWord(QStringLiteral("invoice")));
}

TEST_F(TokenizerTest, AMegabyteMessageIsCountedWithoutTrouble)
{
    QString body;
    body.reserve(1 << 20);
    while (body.size() < (1 << 20))
        body += QStringLiteral("alpha beta gamma ") + QString::number(body.size()) + QStringLiteral(" word") +
                QString::number(body.size() % 977, 36) + QStringLiteral("x\r\n");
    BayesTokenDocument doc;
    doc.AddMessage(QStringLiteral("big"), body);
    EXPECT_GT(doc.CountOf(QStringLiteral("alpha")), 10000);
    EXPECT_EQ(doc.CountOf(QStringLiteral("ALPHA")), doc.CountOf(QStringLiteral("alpha")));
    EXPECT_EQ(doc.CountOf(QStringLiteral("Subject:big")), 1);
    EXPECT_EQ(doc.CountOf(QStringLiteral("missing")), 0);
    for (int i = 1; i < doc.Tokens.size(); ++i)
        ASSERT_LT(CompareText(doc.Tokens.at(i - 1).Word, doc.Tokens.at(i).Word), 0);
}

// ---- Training, pruning and scoring ---------------------------------------------------

using BayesDbTest = ResponsesDb;

TEST_F(BayesDbTest, TrainingTwiceThenPruningTwice)
{
    const int r = AddResponse(QStringLiteral("Answer"));
    BayesTokenDocument doc;
    doc.AddMessage(QString(), QStringLiteral("refund"));
    BayesDB bayes(r);
    EXPECT_EQ(bayes.TotalCount, 0);
    EXPECT_EQ(bayes.WordProbability(QStringLiteral("refund")), 0.0);   // no total: always 0

    bayes.Train(doc);
    bayes.Train(doc);
    EXPECT_EQ(StoredCount(r, QStringLiteral("refund")), 2);
    EXPECT_EQ(bayes.TotalCount, 2);
    EXPECT_EQ(ResponseColumn(r, QStringLiteral("BayesTokenCount")).toInt(), 2);
    EXPECT_TRUE(bayes.Dirty);
    EXPECT_DOUBLE_EQ(bayes.WordProbability(QStringLiteral("REFUND")), 1.0);

    bayes.Prune();
    EXPECT_EQ(StoredCount(r, QStringLiteral("refund")), 1);
    EXPECT_EQ(bayes.TotalCount, 1);
    bayes.Prune();
    EXPECT_EQ(RowCount(QStringLiteral("Bayes")), 0);
    EXPECT_EQ(bayes.TotalCount, 0);
    EXPECT_EQ(ResponseColumn(r, QStringLiteral("BayesTokenCount")).toInt(), 0);
}

TEST_F(BayesDbTest, TrainingAddsToTheStoredRowWhateverItsCase)
{
    const int a = AddResponse(QStringLiteral("A"));
    const int b = AddResponse(QStringLiteral("B"));
    Seed(a, {{QStringLiteral("SUBJECT:HELLO"), 5}});
    Seed(b, {{QStringLiteral("Subject:hello"), 7}});
    BayesDB bayes(a);
    EXPECT_EQ(bayes.TotalCount, 5);   // read back from the response
    BayesTokenDocument doc;
    doc.AddMessage(QStringLiteral("Hello hello"), QStringLiteral("world"));
    bayes.Train(doc);
    EXPECT_EQ(StoredCount(a, QStringLiteral("SUBJECT:HELLO")), 7);
    EXPECT_EQ(StoredCount(a, QStringLiteral("world")), 1);
    EXPECT_EQ(StoredCount(b, QStringLiteral("Subject:hello")), 7);   // other responses untouched
    EXPECT_EQ(RowCount(QStringLiteral("Bayes")), 3);
    EXPECT_EQ(bayes.TotalCount, 8);
}

TEST_F(BayesDbTest, PruningHalvesAndDropsSingletonsAndStopWords)
{
    const int r = AddResponse(QStringLiteral("A"));
    Seed(r, {{QStringLiteral("invoice"), 7}, {QStringLiteral("once"), 1}, {QStringLiteral("common"), 8},
             {QStringLiteral("Subject:common"), 4}});
    SetBayesStopWords({QStringLiteral("COMMON")});
    BayesDB bayes(r);
    bayes.Prune();
    EXPECT_EQ(StoredCount(r, QStringLiteral("invoice")), 3);
    EXPECT_EQ(StoredCount(r, QStringLiteral("once")), -1);
    EXPECT_EQ(StoredCount(r, QStringLiteral("common")), -1);
    EXPECT_EQ(StoredCount(r, QStringLiteral("Subject:common")), 2);   // a subject token is no stop word
    EXPECT_EQ(bayes.TotalCount, 5);
    EXPECT_EQ(ResponseColumn(r, QStringLiteral("BayesTokenCount")).toInt(), 5);
}

TEST_F(BayesDbTest, ScoringAgainstHandComputedRelevances)
{
    const int a = AddResponse(QStringLiteral("A"));
    const int b = AddResponse(QStringLiteral("B"));
    const int c = AddResponse(QStringLiteral("C"));
    Seed(a, {{QStringLiteral("apple"), 3}, {QStringLiteral("banana"), 1}});
    Seed(b, {{QStringLiteral("apple"), 1}, {QStringLiteral("cherry"), 3}});
    BayesDB da(a), db(b), dc(c);
    BayesTokenDocument doc;
    doc.AddMessage(QString(), QStringLiteral("apple Apple cherry durian"));

    // A: 2 x 3/4 = 1.5; B: 2 x 1/4 + 1 x 3/4 = 1.25; C knows nothing.
    ScoreResponses(doc, {&da, &db, &dc});
    EXPECT_DOUBLE_EQ(da.Score, 1.5);
    EXPECT_DOUBLE_EQ(db.Score, 1.25);
    EXPECT_DOUBLE_EQ(dc.Score, 0.0);
    EXPECT_DOUBLE_EQ(da.Relevance, 1.5 / 2.75);
    EXPECT_DOUBLE_EQ(db.Relevance, 1.25 / 2.75);
    EXPECT_DOUBLE_EQ(dc.Relevance, 0.0);

    // Only one response knows a token: it takes everything.
    BayesTokenDocument banana;
    banana.AddMessage(QString(), QStringLiteral("banana"));
    ScoreResponses(banana, {&da, &db});
    EXPECT_DOUBLE_EQ(da.Relevance, 1.0);
    EXPECT_DOUBLE_EQ(db.Relevance, 0.0);

    // Nobody knows anything: all 0.
    BayesTokenDocument none;
    none.AddMessage(QString(), QStringLiteral("zebra"));
    ScoreResponses(none, {&da, &db});
    EXPECT_DOUBLE_EQ(da.Relevance, 0.0);
    EXPECT_DOUBLE_EQ(db.Relevance, 0.0);
}

TEST_F(BayesDbTest, ScoringAgreesWithWordProbabilityOverManyTokensAndCaseTwins)
{
    // More distinct tokens than one look-up takes, and a second row of a
    // word in other letter case, which a keyed look-up passes over.
    const int a = AddResponse(QStringLiteral("A"));
    const int b = AddResponse(QStringLiteral("B"));
    QList<QPair<QString, int>> wordsA, wordsB;
    auto letters = [](int n) {
        QString s;
        do {
            s += QChar('a' + n % 26);
            n /= 26;
        } while (n);
        return s;
    };
    QString body;
    for (int i = 0; i < 700; ++i) {
        const QString word = QStringLiteral("w") + letters(i) + QStringLiteral("zz");
        body += word + QLatin1Char(' ');
        if (i % 2 == 0)
            wordsA << qMakePair(word, 1 + i % 5);
        if (i % 3 == 0)
            wordsB << qMakePair(word, 2 + i % 7);
    }
    wordsA << qMakePair(QStringLiteral("apple"), 4) << qMakePair(QStringLiteral("APPLE"), 50);
    Seed(a, wordsA);
    Seed(b, wordsB);
    body += QStringLiteral("apple apple");
    BayesTokenDocument doc;
    doc.AddMessage(QString(), body);
    ASSERT_GT(doc.Tokens.size(), 600);

    BayesDB da(a), db(b);
    ScoreResponses(doc, {&da, &db});
    for (BayesDB *d : {&da, &db}) {
        double expected = 0;
        for (const BayesToken &t : doc.Tokens)
            expected += t.Count * d->WordProbability(t.Word);
        EXPECT_NEAR(d->Score, expected, 1e-9) << d->ResponseIndex;
    }
    EXPECT_DOUBLE_EQ(da.WordProbability(QStringLiteral("apple")), 4.0 / da.TotalCount);
    EXPECT_NEAR(da.Relevance + db.Relevance, 1.0, 1e-12);
}

TEST_F(BayesDbTest, CancellingTheScoringLeavesTheRestAsTheyWere)
{
    const int a = AddResponse(QStringLiteral("A"));
    const int b = AddResponse(QStringLiteral("B"));
    Seed(a, {{QStringLiteral("apple"), 1}});
    Seed(b, {{QStringLiteral("apple"), 1}});
    BayesDB da(a), db(b);
    db.Relevance = 0.77;
    BayesTokenDocument doc;
    doc.AddMessage(QString(), QStringLiteral("apple"));
    QStringList calls;
    ScoreResponses(doc, {&da, &db}, [&](const BayesTokenDocument &d, int index, bool &cancel, int count, int position) {
        EXPECT_EQ(&d, &doc);
        calls << QStringLiteral("%1/%2/%3").arg(index).arg(count).arg(position);
        cancel = position == 1;
    });
    EXPECT_EQ(calls, (QStringList{QStringLiteral("%1/2/0").arg(a), QStringLiteral("%1/2/1").arg(b)}));
    EXPECT_DOUBLE_EQ(da.Relevance, 0.5);
    EXPECT_DOUBLE_EQ(db.Relevance, 0.77);
}

TEST_F(BayesDbTest, TheCacheTrainsOptimizesAndFrees)
{
    const int a = AddResponse(QStringLiteral("Beta"));
    const int b = AddResponse(QStringLiteral("Alpha"));
    BayesTokenDocument empty;
    TrainResponseBayesDB(empty, a);   // nothing to learn: no object, no row
    EXPECT_EQ(BayesDBCacheCount(), 0);

    BayesTokenDocument doc;
    doc.AddMessage(QStringLiteral("order"), QStringLiteral("order order status"));
    TrainResponseBayesDB(doc, a);
    TrainResponseBayesDB(doc, a);
    TrainResponseBayesDB(doc, b);
    EXPECT_EQ(BayesDBCacheCount(), 2);
    EXPECT_EQ(GetResponseBayesDB(a), GetResponseBayesDB(a));
    EXPECT_EQ(GetResponseBayesDB(a)->TotalCount, 8);
    EXPECT_EQ(StoredCount(a, QStringLiteral("order")), 4);

    QStringList seen;
    OptimizeAllBayesDBs([&](BayesDB &d, int index, bool &cancel, int count, int done) {
        EXPECT_EQ(d.ResponseIndex, index);
        seen << QStringLiteral("%1/%2/%3").arg(index).arg(count).arg(done);
        cancel = done == 1;
    });
    // Name order: Alpha first; the second call cancels before Beta is pruned.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("%1/2/0").arg(b), QStringLiteral("%1/2/1").arg(a)}));
    EXPECT_EQ(StoredCount(b, QStringLiteral("order")), 1);
    EXPECT_EQ(StoredCount(a, QStringLiteral("order")), 4);

    FreeAllBayesDBs();
    EXPECT_EQ(BayesDBCacheCount(), 0);
    // A new object starts from the stored total.
    EXPECT_EQ(GetResponseBayesDB(b)->TotalCount, 1);
}

TEST_F(BayesDbTest, AClosedDatabaseIsReportedNotCrashedOn)
{
    const int r = AddResponse(QStringLiteral("A"));
    BayesDB *cached = GetResponseBayesDB(r);
    BayesTokenDocument doc;
    doc.AddMessage(QString(), QStringLiteral("refund"));
    cached->Train(doc);
    dm->CloseAllTables();
    db().Close();
    EXPECT_THROW(cached->Train(doc), EDatabaseError);
    BayesDB fresh(r);
    EXPECT_EQ(fresh.TotalCount, 0);
    FreeAllBayesDBs();   // a dirty object on a closed database goes quietly
}

// Scoring reads the word counts from memory: they must follow every change
// of the table, whoever makes it.
TEST_F(BayesDbTest, ScoringFollowsTrainingRollbacksAndOtherWriters)
{
    const int a = AddResponse(QStringLiteral("A"));
    const int b = AddResponse(QStringLiteral("B"));
    Seed(a, {{QStringLiteral("apple"), 2}});
    Seed(b, {{QStringLiteral("cherry"), 2}});
    BayesDB da(a), db_(b);
    BayesTokenDocument apple, cherry;
    apple.AddMessage(QString(), QStringLiteral("apple"));
    cherry.AddMessage(QString(), QStringLiteral("cherry"));
    ScoreResponses(apple, {&da, &db_});
    EXPECT_DOUBLE_EQ(da.Score, 1.0);

    // Training B with "apple" is seen at once.
    db_.Train(apple);
    ScoreResponses(apple, {&da, &db_});
    EXPECT_DOUBLE_EQ(db_.Score, 1.0 / 3.0);

    // Training undone by a rollback is forgotten.
    db().StartTransaction();
    da.Train(cherry);
    EXPECT_GT(da.WordProbability(QStringLiteral("cherry")), 0.0);
    db().Rollback();
    EXPECT_EQ(da.WordProbability(QStringLiteral("cherry")), 0.0);
    EXPECT_EQ(StoredCount(a, QStringLiteral("cherry")), -1);

    // Rows added by SQL, and counts changed through the Bayes cursor.
    Seed(a, {{QStringLiteral("durian"), 5}});
    BayesTokenDocument durian;
    durian.AddMessage(QString(), QStringLiteral("durian"));
    ScoreResponses(durian, {&da, &db_});
    EXPECT_DOUBLE_EQ(da.Relevance, 1.0);
    Table &bayes = *dm->tblBayes;
    bayes.Refresh();
    ASSERT_TRUE(bayes.Locate(QStringLiteral("ResponseIndex;Word"), QVariantList{b, QStringLiteral("cherry")}));
    bayes.Edit();
    bayes.FieldByName(QStringLiteral("Word")).SetAsString(QStringLiteral("durian"));
    bayes.Post();
    ScoreResponses(durian, {&da, &db_});
    EXPECT_GT(db_.Score, 0.0);
}

} // namespace
