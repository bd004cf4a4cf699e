#include "fields/Bayes.h"

#include "data/KDBUtils.h"
#include "data/QVdata.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Table.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <climits>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const QString SubjectPrefix = QStringLiteral("Subject:");
constexpr int MinRunLength = 3;
constexpr int MaxRunLength = 30;
constexpr int MinWordLength = 3;
constexpr int WordFieldSize = 40;   // the Word column's size
// Tokens per scoring statement at most (two bound values each).
constexpr int ScoreChunk = 250;

// ---- Stop words -------------------------------------------------------------

QSet<QString> g_stopSet;      // lower case
QStringList g_stopSorted;     // sorted without case, each once

// ---- Tables -----------------------------------------------------------------

QPointer<Table> g_bayesTable;
QPointer<Table> g_responsesTable;

Table *BayesTableOrNull()
{
    if (g_bayesTable)
        return g_bayesTable.data();
    return dmQV ? dmQV->tblBayes : nullptr;
}

Table *ResponsesTableOrNull()
{
    if (g_responsesTable)
        return g_responsesTable.data();
    return dmQV ? dmQV->tblResponses : nullptr;
}

Database &DatabaseOf(Table *table, const char *what)
{
    if (!table || !table->GetDatabase())
        throw EDatabaseError(QStringLiteral("The %1 table is not available").arg(QLatin1String(what)), DbErrorNotOpen);
    return *table->GetDatabase();
}

QString Quoted(const Table &table) { return Database::QuoteName(table.TableName()); }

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
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

inline bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

void AddWords(const QString &Text, const QString &Prefix, QHash<QString, int> &Counts)
{
    QByteArray bytes = ToWin1252(Text);
    char *p = bytes.data();
    const qsizetype n = bytes.size();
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

bool TokenLess(const TBayesToken &a, const TBayesToken &b)
{
    const int c = CompareText(a.Word, b.Word);
    return c != 0 ? c < 0 : CompareStr(a.Word, b.Word) < 0;
}

// The rows of a chunk of tokens: for every stored row of any of the
// tokens, the token's place in the chunk, the response, the row's Index and
// its Count.
QString ScoreSql(const Table &bayes, int Chunk)
{
    QStringList rows;
    rows.reserve(Chunk);
    for (int i = 0; i < Chunk; ++i)
        rows << QStringLiteral("(?, ?)");
    return QStringLiteral("WITH doc(k, w) AS (VALUES %1) "
                          "SELECT doc.k, b.\"ResponseIndex\", b.\"Index\", COALESCE(b.\"Count\", 0) "
                          "FROM doc JOIN %2 AS b ON b.\"Word\" = doc.w COLLATE NOCASE")
        .arg(rows.join(QStringLiteral(", ")), Quoted(bayes));
}

struct StatementFinalizer {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Per response (by its place among the distinct responses), the sum over the
// document's tokens of the token's count x the Count of the response's row
// of that token. Of several rows of one response and token (differing in
// case) the first by Index counts, as a keyed look-up would find it.
QVector<qint64> SumTokenCounts(const TBayesDocument &Doc, const QHash<int, int> &Slots)
{
    const int slotCount = int(Slots.size());
    QVector<qint64> sums(slotCount, 0);
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    sqlite3 *handle = db.NativeHandle();
    if (!handle)
        throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
    // Fewer tokens a statement when there are many responses, so that the
    // table of first rows stays small.
    const int chunk = qBound(16, 250000 / qMax(1, slotCount), ScoreChunk);
    const QByteArray sql = ScoreSql(*bayes, chunk).toUtf8();
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK)
        db.RaiseNativeError(rc, QStringLiteral("Cannot score the message"));

    // The first row (lowest Index) of every response and token of a chunk.
    const size_t cells = size_t(slotCount) * size_t(chunk);
    std::vector<qint64> firstIndex(cells);
    std::vector<qint64> firstCount(cells);
    for (int start = 0; start < Doc.Tokens.size(); start += chunk) {
        std::fill(firstIndex.begin(), firstIndex.end(), 0);
        sqlite3_reset(statement.get());
        for (int i = 0; i < chunk; ++i) {
            const int t = start + i;
            // Unused places hold an empty word, which no stored token equals.
            const QByteArray word = t < Doc.Tokens.size() ? Doc.Tokens.at(t).Word.left(WordFieldSize).toUtf8() : QByteArray();
            sqlite3_bind_int(statement.get(), 2 * i + 1, i);
            sqlite3_bind_text(statement.get(), 2 * i + 2, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        }
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            const auto slot = Slots.constFind(sqlite3_column_int(statement.get(), 1));
            if (slot == Slots.constEnd())
                continue;
            const size_t cell = size_t(slot.value()) * size_t(chunk) + size_t(sqlite3_column_int(statement.get(), 0));
            const qint64 index = sqlite3_column_int64(statement.get(), 2);
            if (firstIndex[cell] == 0 || index < firstIndex[cell]) {
                firstIndex[cell] = index;
                firstCount[cell] = sqlite3_column_int64(statement.get(), 3);
            }
        }
        if (rc != SQLITE_DONE)
            db.RaiseNativeError(rc, QStringLiteral("Cannot score the message"));
        const int used = qMin(chunk, int(Doc.Tokens.size()) - start);
        for (int slot = 0; slot < slotCount; ++slot)
            for (int i = 0; i < used; ++i) {
                const size_t cell = size_t(slot) * size_t(chunk) + size_t(i);
                if (firstIndex[cell] != 0)
                    sums[slot] += firstCount[cell] * Doc.Tokens.at(start + i).Count;
            }
    }
    return sums;
}

} // namespace

// ---- TBayesDocument -----------------------------------------------------------

void TBayesDocument::AddMessage(const QString &Subject, const QString &Body)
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

int TBayesDocument::CountOf(const QString &Token) const
{
    auto it = std::lower_bound(Tokens.cbegin(), Tokens.cend(), Token,
                               [](const TBayesToken &t, const QString &w) { return CompareText(t.Word, w) < 0; });
    return it != Tokens.cend() && CompareText(it->Word, Token) == 0 ? it->Count : 0;
}

// ---- TBayesDB -------------------------------------------------------------------

TBayesDB::TBayesDB(int AResponseIndex) : ResponseIndex(AResponseIndex)
{
    // A response that cannot be read starts from nothing.
    try {
        Table *responses = ResponsesTableOrNull();
        if (!responses || !responses->Active())
            return;
        Database &db = DatabaseOf(responses, "Responses");
        QSqlQuery &q = db.PreparedQuery(
            QStringLiteral("SELECT \"BayesTokenCount\" FROM %1 WHERE \"Index\" = ?").arg(Quoted(*responses)));
        q.bindValue(0, ResponseIndex);
        Exec(db, q, "Cannot read the response's word total");
        if (q.next())
            TotalCount = q.value(0).toInt();
        q.finish();
    } catch (const std::exception &) {
        TotalCount = 0;
    }
}

TBayesDB::~TBayesDB()
{
    if (!Dirty)
        return;
    try {
        SaveTotal(false);
    } catch (const std::exception &) {
    }
}

void TBayesDB::SaveTotal(bool KeepDirty)
{
    Table *responses = ResponsesTableOrNull();
    if (responses && responses->GetDatabase() && responses->GetDatabase()->IsOpen()) {
        Database &db = *responses->GetDatabase();
        QSqlQuery &q = db.PreparedQuery(
            QStringLiteral("UPDATE %1 SET \"BayesTokenCount\" = ? WHERE \"Index\" = ?").arg(Quoted(*responses)));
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
void TBayesDB::Train(const TBayesDocument &Doc)
{
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    const QString table = Quoted(*bayes);
    qint64 added = 0;
    {
        TLocalTransaction transaction(db);
        const QString findSql = QStringLiteral("SELECT \"Index\", COALESCE(\"Count\", 0) FROM %1 WHERE \"ResponseIndex\" = ? "
                                               "AND \"Word\" = ? COLLATE NOCASE ORDER BY \"Index\" LIMIT 1")
                                    .arg(table);
        const QString updateSql = QStringLiteral("UPDATE %1 SET \"Count\" = ? WHERE \"Index\" = ?").arg(table);
        const QString insertSql =
            QStringLiteral("INSERT INTO %1 (\"ResponseIndex\", \"Word\", \"Count\") VALUES (?, ?, ?)").arg(table);
        for (const TBayesToken &token : Doc.Tokens) {
            const QString word = token.Word.left(WordFieldSize);
            QSqlQuery &find = db.PreparedQuery(findSql);
            find.bindValue(0, ResponseIndex);
            find.bindValue(1, word);
            Exec(db, find, "Cannot look up a word");
            const bool found = find.next();
            const qint64 key = found ? find.value(0).toLongLong() : -1;
            const qint64 count = found ? find.value(1).toLongLong() : 0;
            find.finish();
            if (found) {
                QSqlQuery &update = db.PreparedQuery(updateSql);
                update.bindValue(0, count + token.Count);
                update.bindValue(1, key);
                Exec(db, update, "Cannot update a word count");
                update.finish();
            } else {
                QSqlQuery &insert = db.PreparedQuery(insertSql);
                insert.bindValue(0, ResponseIndex);
                insert.bindValue(1, word);
                insert.bindValue(2, token.Count);
                Exec(db, insert, "Cannot add a word");
                insert.finish();
            }
            added += token.Count;
        }
        db.NoteChange();
        transaction.Commit();
    }
    TotalCount = int(qBound(qint64(INT_MIN), qint64(TotalCount) + added, qint64(INT_MAX)));
    Dirty = true;
    SaveTotal(true);
}

void TBayesDB::Prune()
{
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    const QString table = Quoted(*bayes);
    qint64 total = 0;
    {
        TLocalTransaction transaction(db);
        struct Row {
            qint64 key;
            QString word;
            qint64 count;
        };
        QVector<Row> rows;
        {
            QSqlQuery &q = db.PreparedQuery(QStringLiteral("SELECT \"Index\", \"Word\", COALESCE(\"Count\", 0) FROM %1 "
                                                           "WHERE \"ResponseIndex\" = ? ORDER BY \"Index\"")
                                                .arg(table));
            q.bindValue(0, ResponseIndex);
            Exec(db, q, "Cannot read the response's words");
            while (q.next())
                rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
            q.finish();
        }
        const QString updateSql = QStringLiteral("UPDATE %1 SET \"Count\" = ? WHERE \"Index\" = ?").arg(table);
        const QString deleteSql = QStringLiteral("DELETE FROM %1 WHERE \"Index\" = ?").arg(table);
        for (const Row &row : rows) {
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
    TotalCount = int(qMin<qint64>(total, INT_MAX));
    Dirty = true;
    SaveTotal(true);
}

double TBayesDB::WordProbability(const QString &Word) const
{
    if (TotalCount <= 0)
        return 0;
    Table *bayes = BayesTableOrNull();
    Database &db = DatabaseOf(bayes, "Bayes");
    QSqlQuery &q = db.PreparedQuery(QStringLiteral("SELECT COALESCE(\"Count\", 0) FROM %1 WHERE \"ResponseIndex\" = ? "
                                                   "AND \"Word\" = ? COLLATE NOCASE ORDER BY \"Index\" LIMIT 1")
                                        .arg(Quoted(*bayes)));
    q.bindValue(0, ResponseIndex);
    q.bindValue(1, Word);
    Exec(db, q, "Cannot look up a word");
    const double count = q.next() ? q.value(0).toDouble() : 0.0;
    q.finish();
    return count / TotalCount;
}

// ---- Scoring ----------------------------------------------------------------------

void ScoreResponses(const TBayesDocument &Doc, const QVector<TBayesDB *> &List, const TBayesScoreProgress &Progress)
{
    for (TBayesDB *db : List)
        db->Score = 0;

    bool anyTotal = false;
    for (const TBayesDB *db : List)
        anyTotal = anyTotal || db->TotalCount > 0;

    // One look-up per chunk of tokens reads the rows of every response that
    // knows any of them.
    if (anyTotal && !Doc.Tokens.isEmpty()) {
        QHash<int, int> slots;
        for (const TBayesDB *db : List)
            if (db->TotalCount > 0 && !slots.contains(db->ResponseIndex))
                slots.insert(db->ResponseIndex, int(slots.size()));
        const QVector<qint64> sums = SumTokenCounts(Doc, slots);
        for (TBayesDB *entry : List)
            if (entry->TotalCount > 0)
                entry->Score = double(sums.at(slots.value(entry->ResponseIndex))) / double(entry->TotalCount);
    }

    double total = 0;
    for (const TBayesDB *db : List)
        total += db->Score;
    for (int i = 0; i < List.size(); ++i) {
        TBayesDB *db = List.at(i);
        if (Progress) {
            bool cancel = false;
            Progress(Doc, db->ResponseIndex, cancel, int(List.size()), i);
            if (cancel)
                return;
        }
        db->Relevance = total != 0 ? db->Score / total : 0;
    }
}

// ---- Stop words -------------------------------------------------------------------

void SetBayesStopWords(const QStringList &Words)
{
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

void SetBayesTables(Table *Bayes, Table *Responses)
{
    g_bayesTable = Bayes;
    g_responsesTable = Responses;
}
