/*
 * Turns a message's subject and body into counted words, keeps how often each response was trained
 * with each word, and scores responses by how well their words match a message. AddMessage builds
 * the sorted token list, Train adds it to the Bayes table and to g_stats, and ScoreResponses works
 * from g_stats, which Stats reloads when it is stale. The stop words, the two table overrides and
 * g_stats are shared by the whole module. Stop words take effect while a message is tokenized and
 * while Prune runs, so they have to be loaded before either.
 */
#include "fields/Bayes.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/SqlStatement.h"
#include "platform/Table.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The colon cannot occur in a word cut by AddWords, so the same word in subject and body stays two
// tokens: "offer" in both gives "Subject:offer" and "offer", each with its own count.
const QString SubjectPrefix = QStringLiteral("Subject:");
constexpr int MinRunLength = 3;
// Limits the whole run before words are cut from it, and with it the token: 30 letters plus the 8
// characters of the subject prefix make 38, which fits WordFieldSize uncut.
constexpr int MaxRunLength = 30;
constexpr int MinWordLength = 3;
constexpr int WordFieldSize = 40;   // the Word column's size

// ---- Stop words -------------------------------------------------------------

QSet<QString> g_stopSet;      // lower case
QStringList g_stopSorted;     // sorted without case, each once

// ---- Tables -----------------------------------------------------------------

QPointer<Table> g_bayesTable;
QPointer<Table> g_responsesTable;

Table *BayesTableOrNull()
{
    // The QPointer turns null when the table given to SetBayesTables is destroyed. The data
    // module's table is then used, as it is when no table was given.
    if (g_bayesTable)
        return g_bayesTable.data();
    return theDataModule ? theDataModule->tblBayes : nullptr;
}

Table *ResponsesTableOrNull()
{
    if (g_responsesTable)
        return g_responsesTable.data();
    return theDataModule ? theDataModule->tblResponses : nullptr;
}

Database &DatabaseOf(Table *table, const char *what)
{
    if (!table || !table->GetDatabase())
        throw EDatabaseError(QStringLiteral("The %1 table is not available").arg(QLatin1String(what)), DbErrorNotOpen);
    return *table->GetDatabase();
}

QString Quoted(const Table &table) { return Database::QuoteName(table.TableName()); }
QString Quoted(const QString &column) { return Database::QuoteName(column); }

namespace BN = FieldNames::Bayes;
namespace RN = FieldNames::Responses;

void Exec(Database &db, QSqlQuery &q, const char *context)
{
    if (!q.exec())
        db.RaiseQueryError(q, QString::fromLatin1(context));
}

// ---- Tokenizing -------------------------------------------------------------

// Lower case of a Windows-1252 byte, as the code page defines its letters.
inline uchar Lower1252(uchar b)
{
    if (b >= 'A' && b <= 'Z')
        return uchar(b + 32);
    // 0xD7 is the multiplication sign, which sits among the capitals and has no lower case. 0xDF,
    // the sharp s, lies just past the range because it is lower case already.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
        return uchar(b + 32);
    switch (b) {
    case 0x8A: return 0x9A;   // S caron
    case 0x8C: return 0x9C;   // OE
    case 0x8E: return 0x9E;   // Z caron
    case 0x9F: return 0xFF;   // Y diaeresis
    default: return b;
    }
}

inline bool IsRunChar(char c)
{
    // Digits, +, / and = join letters into one run, so a long line of base64 text exceeds
    // MaxRunLength and is dropped whole instead of yielding chance words.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

inline bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

void AddWords(const QString &Text, const QString &Prefix, QHash<QString, int> &Counts)
{
    QByteArray bytes = ToWin1252(Text);
    char *p = bytes.data();
    const qsizetype n = bytes.size();
    // Every byte ends up below 0x80, so the tests for a to z suffice and fromLatin1 gets plain
    // ASCII. The stored words depend on this folding: E acute, 0xC9, is lowered to 0xE9 and masked
    // to 0x69, the letter i. With another folding, new messages would no longer match rows trained
    // before.
    for (qsizetype i = 0; i < n; ++i)
        p[i] = char(Lower1252(uchar(p[i])) & 0x7F);

    qsizetype i = 0;
    while (i < n) {
        if (!IsRunChar(p[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && IsRunChar(p[j]))
            ++j;
        const qsizetype runLength = j - i;
        // Length and stop words are judged on the whole run, MinWordLength on each stretch of
        // letters inside it. "abc123de" is a run of 8 that counts only "abc", since "de" is too
        // short.
        if (runLength >= MinRunLength && runLength <= MaxRunLength
            && (g_stopSet.isEmpty() || !g_stopSet.contains(QString::fromLatin1(p + i, runLength)))) {
            qsizetype k = i;
            while (k < j) {
                if (!IsLetter(p[k])) {
                    ++k;
                    continue;
                }
                qsizetype m = k;
                while (m < j && IsLetter(p[m]))
                    ++m;
                if (m - k >= MinWordLength)
                    ++Counts[Prefix + QString::fromLatin1(p + k, m - k)];
                k = m;
            }
        }
        i = j;
    }
}

bool TokenLess(const BayesToken &a, const BayesToken &b)
{
    // CompareText has to decide first because CountOf searches by CompareText alone, and
    // lower_bound needs the list sorted that way. CompareStr only settles words that differ in
    // case, so the order does not depend on how QHash hands out its keys.
    const int c = CompareText(a.Word, b.Word);
    return c != 0 ? c < 0 : CompareStr(a.Word, b.Word) < 0;
}

// ---- Word statistics in memory -------------------------------------------------
//
// Every response's rows of the Bayes table, read once and then kept in step
// by training and pruning, so that scoring reads no table. Per word (folded
// as the table's NOCASE comparison folds it) the first row by Index of each
// response that has one, as a keyed look-up finds it. They are read again
// after a rollback, after the Bayes cursor itself changed or reopened, and
// when the table holds a row newer than the last one seen (a writer that
// went round this module).

struct Posting {
    int response = 0;     // the response's ordinal in WordStats::responses
    qint64 index = 0;     // the row's Index
    qint64 count = 0;
};

struct WordStats {
    QPointer<Table> table;
    QPointer<Database> database;
    bool loaded = false;
    qint64 lastIndex = 0;
    QHash<QString, QVector<Posting>> words;
    QHash<int, int> responses;   // ResponseIndex -> ordinal
    QVector<QMetaObject::Connection> connections;
};

WordStats g_stats;

QString WordKey(const QString &word)
{
    // Cut to the column's size just as Train cuts the word it stores, so a longer token still
    // finds its own row.
    return LowerCase(word.left(WordFieldSize));
}

void ForgetStats()
{
    // The connections go together with the statistics they guard; Stats makes new ones after each
    // load, so they never pile up. Pointers got from FindPosting are dead after this call.
    for (const QMetaObject::Connection &c : std::as_const(g_stats.connections))
        QObject::disconnect(c);
    g_stats.connections.clear();
    g_stats.words.clear();
    g_stats.responses.clear();
    g_stats.loaded = false;
    g_stats.lastIndex = 0;
    g_stats.table = nullptr;
    g_stats.database = nullptr;
}

qint64 LastBayesIndex(Database &db, const Table &bayes)
{
    // An empty table gives 0, the value lastIndex starts from, so statistics without rows also
    // count as current and are not read again at each call.
    SqlStatement st(db, QStringLiteral("SELECT COALESCE(max(%1), 0) FROM %2").arg(Quoted(BN::Index), Quoted(bayes)),
                    QStringLiteral("Cannot read the word statistics"));
    return st.Step() ? st.ColumnInt64(0) : 0;
}

int ResponseOrdinal(int responseIndex)
{
    auto it = g_stats.responses.constFind(responseIndex);
    if (it != g_stats.responses.constEnd())
        return it.value();
    // Ordinals run from 0 without gaps, because the size before the insertion is the next free
    // number. SumTokenCounts relies on this when it uses them as positions in a vector.
    const int ordinal = int(g_stats.responses.size());
    g_stats.responses.insert(responseIndex, ordinal);
    return ordinal;
}

// The pointer leads into a list that Train appends to, so it must be used before the next append
// and before ForgetStats.
Posting *FindPosting(const QString &key, int ordinal)
{
    auto it = g_stats.words.find(key);
    if (it == g_stats.words.end())
        return nullptr;
    for (Posting &p : it.value())
        if (p.response == ordinal)
            return &p;
    return nullptr;
}

// The statistics of the Bayes table, read when they are not at hand.
WordStats &Stats(Table *bayes)
{
    Database &db = DatabaseOf(bayes, "Bayes");
    // Comparing the highest Index costs one small query per call and notices rows added elsewhere.
    // A Count changed by other SQL leaves that Index as it was and goes unnoticed here;
    // ForgetBayesWordStatistics forces a fresh read in such a case.
    if (g_stats.loaded && g_stats.table == bayes && g_stats.database == &db && LastBayesIndex(db, *bayes) == g_stats.lastIndex)
        return g_stats;
    ForgetStats();
    SqlStatement st(db,
                    QStringLiteral("SELECT %1, %2, %3, COALESCE(%4, 0) FROM %5 ORDER BY %1, %3")
                        .arg(Quoted(BN::ResponseIndex), Quoted(BN::Word), Quoted(BN::Index), Quoted(BN::Count),
                             Quoted(*bayes)),
                    QStringLiteral("Cannot read the word statistics"));
    while (st.Step()) {
        const int ordinal = ResponseOrdinal(int(st.ColumnInt64(0)));
        const qint64 index = st.ColumnInt64(2);
        // Taken from every row, even one skipped below as a repeat. Otherwise a repeat with the
        // highest Index would make the check above fail, and the whole table would be read at
        // every call.
        g_stats.lastIndex = qMax(g_stats.lastIndex, index);
        // If one response has "offer" in row 12 and "Offer" in row 40, both fold to the same key
        // and only row 12 is kept; the ORDER BY puts it first.
        QVector<Posting> &list = g_stats.words[WordKey(st.ColumnText(1))];
        // Rows of one response come together, the first by Index first.
        if (!list.isEmpty() && list.constLast().response == ordinal)
            continue;
        list.append({ordinal, index, st.ColumnInt64(3)});
    }
    // loaded is set only after the last row. When the read throws half-way, the next call finds it
    // false, drops the partial lists and starts over.
    g_stats.table = bayes;
    g_stats.database = &db;
    g_stats.loaded = true;
    g_stats.connections << QObject::connect(bayes, &Table::DataSetChanged, [] { ForgetStats(); })
                        << QObject::connect(bayes, &Table::StateChanged, [] { ForgetStats(); })
                        << QObject::connect(&db, &Database::RolledBack, [] { ForgetStats(); });
    return g_stats;
}

// Per response (by its place among the distinct responses), the sum over the
// document's tokens of the token's count x the Count of the response's row
// of that token.
QVector<qint64> SumTokenCounts(const BayesTokenDocument &Doc, const QHash<int, int> &Slots)
{
    QVector<qint64> sums(int(Slots.size()), 0);
    const WordStats &stats = Stats(BayesTableOrNull());
    // Slot of every known response ordinal (-1: not scored).
    std::vector<int> slotOf(size_t(stats.responses.size()), -1);
    for (auto it = stats.responses.cbegin(); it != stats.responses.cend(); ++it) {
        const auto slot = Slots.constFind(it.key());
        // A response that has rows but is not being scored keeps -1. One being scored that has no
        // rows never gets an ordinal here, so its sum stays 0.
        if (slot != Slots.constEnd())
            slotOf[size_t(it.value())] = slot.value();
    }
    for (const BayesToken &token : Doc.Tokens) {
        const auto it = stats.words.constFind(WordKey(token.Word));
        if (it == stats.words.constEnd())
            continue;
        for (const Posting &p : it.value()) {
            const int slot = slotOf[size_t(p.response)];
            // A word found 2 times in the message and trained 5 times for the response adds 10.
            // The sum is kept in 64 bits because such products can outgrow an int.
            if (slot >= 0)
                sums[slot] += p.count * token.Count;
        }
    }
    return sums;
}

} // namespace

// ---- BayesTokenDocument -----------------------------------------------------------

void BayesTokenDocument::AddMessage(const QString &Subject, const QString &Body)
{
    Clear();
    QHash<QString, int> counts;
    AddWords(Subject, SubjectPrefix, counts);
    AddWords(Body, QString(), counts);
    Tokens.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        Tokens.append({it.key(), it.value()});
    std::sort(Tokens.begin(), Tokens.end(), TokenLess);
}

int BayesTokenDocument::CountOf(const QString &Token) const
{
    auto it = std::lower_bound(Tokens.cbegin(), Tokens.cend(), Token,
                               [](const BayesToken &t, const QString &w) { return CompareText(t.Word, w) < 0; });
    return it != Tokens.cend() && CompareText(it->Word, Token) == 0 ? it->Count : 0;
}

// ---- BayesDB -------------------------------------------------------------------

BayesDB::BayesDB(int AResponseIndex) : ResponseIndex(AResponseIndex)
{
    // A response that cannot be read starts from nothing.
    try {
        Table *responses = ResponsesTableOrNull();
        // With the table missing or closed, TotalCount keeps its initial value, as it does when
        // the response has no row. A NULL total reads as 0 through toInt.
        if (!responses || !responses->Active())
            return;
        Database &db = DatabaseOf(responses, "Responses");
        QSqlQuery &q = db.PreparedQuery(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(Quoted(RN::BayesTokenCount), Quoted(*responses), Quoted(RN::Index)));
        q.bindValue(0, ResponseIndex);
        Exec(db, q, "Cannot read the response's word total");
        if (q.next())
            TotalCount = q.value(0).toInt();
        q.finish();
    } catch (const std::exception &) {
        TotalCount = 0;
    }
}

BayesDB::~BayesDB()
{
    if (!Dirty)
        return;
    try {
        // An exception must not leave a destructor, so a failed write is only logged here. After
        // Train and Prune the same failure reaches their caller.
        SaveTotal(false);
    } catch (const std::exception &e) {
        LogError(Routine("BayesDB.SaveTotal"), e);
    }
}

void BayesDB::SaveTotal(bool KeepDirty)
{
    Table *responses = ResponsesTableOrNull();
    // Without the table or an open database nothing is written and nothing is thrown, so a BayesDB
    // destroyed after the database was closed skips its write quietly.
    if (responses && responses->GetDatabase() && responses->GetDatabase()->IsOpen()) {
        Database &db = *responses->GetDatabase();
        QSqlQuery &q = db.PreparedQuery(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                .arg(Quoted(*responses), Quoted(RN::BayesTokenCount), Quoted(RN::Index)));
        q.bindValue(0, TotalCount);
        q.bindValue(1, ResponseIndex);
        Exec(db, q, "Cannot write the response's word total");
        q.finish();
        db.NoteChange();
    }
    if (!KeepDirty)
        Dirty = false;
}

// Training and pruning write the rows by SQL in one transaction of their own
// (or the caller's). Nothing browses the Bayes table's cursor; it sees the
// rows after its next Refresh.
void BayesDB::Train(const BayesTokenDocument &Doc)
{
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    const QString table = Quoted(*bayes);
    // Loaded before the first write, so FindPosting can tell a known word from a new one. From
    // here on the rows and g_stats are changed side by side, which spares a reload after each
    // training.
    Stats(bayes);
    // Whatever fails half-way, the statistics are read anew next time.
    auto forget = qScopeGuard([] { ForgetStats(); });
    const int ordinal = ResponseOrdinal(ResponseIndex);
    qint64 added = 0;
    {
        LocalTransaction transaction(db);
        SqlStatement update(db,
                            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                .arg(table, Quoted(BN::Count), Quoted(BN::Index)),
                            QStringLiteral("Cannot update a word count"));
        SqlStatement insert(db,
                            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?) RETURNING %5")
                                .arg(table, Quoted(BN::ResponseIndex), Quoted(BN::Word), Quoted(BN::Count),
                                     Quoted(BN::Index)),
                            QStringLiteral("Cannot add a word"));
        for (const BayesToken &token : Doc.Tokens) {
            const QString word = token.Word.left(WordFieldSize);
            const QString key = WordKey(word);
            // A known word has its count raised in the row whose Index was kept: a stored 5 and 2
            // in the message become 7. The posting is raised only after the row was written.
            if (Posting *p = FindPosting(key, ordinal)) {
                update.Reset();
                update.BindInt64(1, p->count + token.Count);
                update.BindInt64(2, p->index);
                update.Exec();
                p->count += token.Count;
            } else {
                insert.Reset();
                insert.BindInt64(1, ResponseIndex);
                insert.BindText(2, word);
                insert.BindInt64(3, token.Count);
                const qint64 index = insert.Step() ? insert.ColumnInt64(0) : 0;
                insert.Exec();
                // The new posting joins the list at once, so a later token folding to the same key
                // updates this row instead of adding a second one. Raising lastIndex keeps the
                // module's own insert from looking like a foreign row to Stats.
                g_stats.words[key].append({ordinal, index, token.Count});
                g_stats.lastIndex = qMax(g_stats.lastIndex, index);
            }
            added += token.Count;
        }
        db.NoteChange();
        transaction.Commit();
    }
    // Reached only after the commit. An exception before this leaves the guard armed, and counts
    // in g_stats that may never have been stored are dropped.
    forget.dismiss();
    // Added in 64 bits and then held within int: 2147483000 plus 1000 stops at 2147483647 instead
    // of overflowing.
    TotalCount = int(qBound(qint64(INT_MIN), qint64(TotalCount) + added, qint64(INT_MAX)));
    Dirty = true;
    // The total is written after the block that commits the rows. Dirty stays true, so the
    // destructor writes the total once more.
    SaveTotal(true);
}

void BayesDB::Prune()
{
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    const QString table = Quoted(*bayes);
    qint64 total = 0;
    {
        LocalTransaction transaction(db);
        struct Row {
            qint64 key;
            QString word;
            qint64 count;
        };
        QVector<Row> rows;
        {
            // All rows are gathered and the query is finished before any row is changed, so no
            // read of the table is in progress while its rows are updated and deleted.
            QSqlQuery &q = db.PreparedQuery(QStringLiteral("SELECT %2, %3, COALESCE(%4, 0) FROM %1 WHERE %5 = ? ORDER BY %2")
                                                .arg(table, Quoted(BN::Index), Quoted(BN::Word), Quoted(BN::Count),
                                                     Quoted(BN::ResponseIndex)));
            q.bindValue(0, ResponseIndex);
            Exec(db, q, "Cannot read the response's words");
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
            q.finish();
        }
        const QString updateSql =
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, Quoted(BN::Count), Quoted(BN::Index));
        const QString deleteSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, Quoted(BN::Index));
        for (const Row &row : rows) {
            // Counts of 5, 3 and 1 become 2, 1 and a deleted row, and the new total is 3. A word
            // halved to 1 goes at the next pruning unless it is trained again. The stop word test
            // also removes words that were trained before they joined the list.
            if (row.count > 1 && !IsBayesStopWord(row.word)) {
                const qint64 halved = row.count / 2;
                QSqlQuery &update = db.PreparedQuery(updateSql);
                update.bindValue(0, halved);
                update.bindValue(1, row.key);
                Exec(db, update, "Cannot update a word count");
                update.finish();
                total += halved;
            } else {
                QSqlQuery &remove = db.PreparedQuery(deleteSql);
                remove.bindValue(0, row.key);
                Exec(db, remove, "Cannot delete a word");
                remove.finish();
            }
        }
        db.NoteChange();
        transaction.Commit();
    }
    // Read again at the next scoring.
    ForgetStats();
    // Summed anew from the halved counts, since halving the old total would ignore rounding and
    // deleted rows. Only halves of counts above 1 are added, so the sum cannot be negative and
    // needs just the upper limit.
    TotalCount = int(qMin<qint64>(total, INT_MAX));
    Dirty = true;
    SaveTotal(true);
}

double BayesDB::WordProbability(const QString &Word) const
{
    if (TotalCount <= 0)
        return 0;
    Stats(BayesTableOrNull());
    // Looked up directly rather than through ResponseOrdinal, which would enter an untrained
    // response into the statistics. Such a response gives 0, as does an unknown word; a count of 5
    // in a total of 50 gives 0.1.
    const auto it = g_stats.responses.constFind(ResponseIndex);
    const Posting *p = it == g_stats.responses.constEnd() ? nullptr : FindPosting(WordKey(Word), it.value());
    return (p ? double(p->count) : 0.0) / TotalCount;
}

// ---- Scoring ----------------------------------------------------------------------

void ScoreResponses(const BayesTokenDocument &Doc, const QVector<BayesDB *> &List, const BayesScoreProgress &Progress)
{
    for (BayesDB *db : List)
        db->Score = 0;

    // With no trained response in the list the Bayes table is not touched at all, and every Score
    // and Relevance ends as 0 unless the progress callback cancels.
    bool anyTotal = false;
    for (const BayesDB *db : List)
        anyTotal = anyTotal || db->TotalCount > 0;

    // One look-up per chunk of tokens reads the rows of every response that
    // knows any of them.
    if (anyTotal && !Doc.Tokens.isEmpty()) {
        QHash<int, int> slots;
        // Entries with the same ResponseIndex share one slot, and each still divides the sum by
        // its own TotalCount. A sum of 10 and a total of 50 give a Score of 0.2. Untrained entries
        // get no slot, which also keeps them out of that division.
        for (const BayesDB *db : List)
            if (db->TotalCount > 0 && !slots.contains(db->ResponseIndex))
                slots.insert(db->ResponseIndex, int(slots.size()));
        const QVector<qint64> sums = SumTokenCounts(Doc, slots);
        for (BayesDB *entry : List)
            if (entry->TotalCount > 0)
                entry->Score = double(sums.at(slots.value(entry->ResponseIndex))) / double(entry->TotalCount);
    }

    double total = 0;
    for (const BayesDB *db : List)
        total += db->Score;
    for (int i = 0; i < List.size(); ++i) {
        BayesDB *db = List.at(i);
        // Every Score is final by now, but this entry's Relevance is not set yet. Cancelling
        // returns at once, so this entry and those after it keep the Relevance they had.
        if (Progress) {
            bool cancel = false;
            Progress(Doc, db->ResponseIndex, cancel, int(List.size()), i);
            if (cancel)
                return;
        }
        // Relevance is the entry's share of all scores: 0.2 and 0.05 become 0.8 and 0.2. When no
        // word matched, the total is 0 and the test avoids dividing by it.
        db->Relevance = total != 0 ? db->Score / total : 0;
    }
}

// ---- Stop words -------------------------------------------------------------------

void SetBayesStopWords(const QStringList &Words)
{
    // The new list replaces the old one and is not added to it. Words that differ only in case or
    // outer blanks count once, and the sorted list shows the first spelling given.
    g_stopSet.clear();
    g_stopSorted.clear();
    for (const QString &w : Words) {
        const QString word = Trim(w);
        if (word.isEmpty())
            continue;
        const QString key = LowerCase(word);
        if (g_stopSet.contains(key))
            continue;
        g_stopSet.insert(key);
        g_stopSorted << word;
    }
    std::sort(g_stopSorted.begin(), g_stopSorted.end(),
              [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
}

void LoadStopWords(const QString &FileName)
{
    // A missing or unreadable file leaves the present stop words in place, while a file that is
    // readable but empty clears them.
    if (!QFileInfo::exists(FileName))
        return;
    QString text;
    if (!ReadTextFile(FileName, text))
        return;
    SetBayesStopWords(SplitLines(text));
}

void LoadDefaultStopWords()
{
    LoadStopWords(Folders::ResourcesFolder() + QStringLiteral("BayesIgnore.txt"));
}

QStringList BayesStopWords() { return g_stopSorted; }

bool IsBayesStopWord(const QString &Word)
{
    return !g_stopSet.isEmpty() && g_stopSet.contains(LowerCase(Word));
}

void ForgetBayesWordStatistics()
{
    ForgetStats();
}

void SetBayesTables(Table *Bayes, Table *Responses)
{
    // Forgets first, because the statistics and their connections belong to the tables used so
    // far. Passing null for a table goes back to the one of the data module.
    ForgetStats();
    g_bayesTable = Bayes;
    g_responsesTable = Responses;
}
