#pragma once
// The Bayesian classifier: the words of a message (BayesTokenDocument), the word
// statistics of one response (BayesDB, kept in the Bayes table), training,
// pruning and the scoring of a message against several responses.
//
// Tokens: the text is lower-cased in the Windows-1252 code page and every
// character is then cut to 7 bits; runs of "+", "/", "=", digits and a-z of
// 3 to 30 characters that are not stop words are kept, and every stretch of
// 3 or more letters inside a run is a word. Subject words carry the prefix
// "Subject:".

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Table;

// One token and how often it occurs.
struct BayesToken {
    QString Word;
    int Count = 0;
};

class BayesBase {
public:
    virtual ~BayesBase() = default;
    // The tokens with their counts.
    QVector<BayesToken> Tokens;
};

// One tokenized message. Its tokens are sorted without regard to case (ASCII)
// and each occurs once, with the number of times it was met.
class BayesTokenDocument : public BayesBase {
public:
    void Clear() { Tokens.clear(); }
    // Clears, then adds the subject's words (prefix "Subject:") and the body's.
    void AddMessage(const QString &Subject, const QString &Body);
    bool HasTokens() const { return !Tokens.isEmpty(); }
    // The count of a token (compared without case); 0 when missing.
    int CountOf(const QString &Token) const;
};

// The statistics of one response: its rows of the Bayes table and their
// total, which is kept in the response's BayesTokenCount.
class BayesDB {
public:
    // TotalCount is read from the response's BayesTokenCount (0 when the
    // response is not there).
    explicit BayesDB(int AResponseIndex);
    // Writes the total when it changed since it was last written; never raises.
    ~BayesDB();
    BayesDB(const BayesDB &) = delete;
    BayesDB &operator=(const BayesDB &) = delete;

    int ResponseIndex = 0;
    int TotalCount = 0;
    double Score = 0;
    double Relevance = 0;
    bool Dirty = false;

    // Adds the document's token counts to the response's rows.
    void Train(const BayesTokenDocument &Doc);
    // Halves every count; rows of count 1 and rows of stop words go.
    void Prune();
    // Count of the word / TotalCount; 0 when TotalCount <= 0 or no row.
    double WordProbability(const QString &Word) const;
    // Writes TotalCount into the response's BayesTokenCount (when the
    // response exists); clears Dirty unless KeepDirty.
    void SaveTotal(bool KeepDirty);
};

// Progress of a scoring: the document, the response, a cancel flag the
// callback may set, the number of responses and the 0-based position.
using BayesScoreProgress =
    std::function<void(const BayesTokenDocument &Doc, int ResponseIndex, bool &Cancel, int Count, int Position)>;

// Scores the document against every entry: Score = sum over the document's
// tokens of count x WordProbability; Relevance = Score / the sum of all
// Scores (0 when that sum is 0). A cancel from the callback leaves the
// remaining entries with their previous Relevance.
void ScoreResponses(const BayesTokenDocument &Doc, const QVector<BayesDB *> &List,
                    const BayesScoreProgress &Progress = BayesScoreProgress());

// ---- Stop words ---------------------------------------------------------------

// Replaces the stop-word list with the lines of the file when it exists
// (one word a line; blanks around a word and empty lines are ignored).
void LoadStopWords(const QString &FileName);
// The program's list: "BayesIgnore.txt" of the resources folder.
void LoadDefaultStopWords();
void SetBayesStopWords(const QStringList &Words);
// The stop words, sorted without regard to case, each once.
QStringList BayesStopWords();
bool IsBayesStopWord(const QString &Word);

// ---- Tables ---------------------------------------------------------------------

// The Bayes table and the Responses table the classifier works on; until set
// (or after setting nullptr) the data module's tblBayes and tblResponses.
void SetBayesTables(Table *Bayes, Table *Responses);
// Scoring keeps every response's word counts in memory, read once from the
// Bayes table and kept in step by Train and Prune (and read again after a
// rollback or a change through the Bayes cursor). Code that changes the
// table's counts by SQL of its own calls this.
void ForgetBayesWordStatistics();
