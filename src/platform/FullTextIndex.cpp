#include "platform/FullTextIndex.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/SqlStatement.h"
#include "platform/Text.h"

#include <QByteArray>
#include <algorithm>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <sqlite3.h>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The byte of the 8-bit code page for a code point; -1 when it has none.
int CodePageByte(uint cp)
{
    if (cp < 0x80)
        return int(cp);
    if (cp >= 0xA0 && cp <= 0xFF)
        return int(cp);   // the code page agrees with Latin-1 here
    if (cp > 0xFFFF)
        return -1;
    const QChar c{char16_t(cp)};
    if (!IsWin1252Char(c))
        return -1;
    const QByteArray b = ToWin1252(QString(c));
    return b.size() == 1 ? int(uchar(b.at(0))) : -1;
}

QString HexOf(const QString &s)
{
    return QStringLiteral("x") + QString::fromLatin1(s.toUtf8().toHex());
}

QString UnHex(const QString &s)
{
    if (!s.startsWith(QLatin1Char('x')))
        return QString();
    return QString::fromUtf8(QByteArray::fromHex(s.mid(1).toLatin1()));
}

QString SetToString(const QSet<uint> &set)
{
    QList<uint> list = set.values();
    std::sort(list.begin(), list.end());
    QString s;
    for (uint cp : list)
        s += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
    return s;
}

QSet<uint> StringToSet(const QString &s)
{
    QSet<uint> set;
    const auto ucs4 = s.toUcs4();
    for (uint cp : ucs4)
        set.insert(cp);
    return set;
}

uint UpperCodePoint(uint cp)
{
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    return QChar::toUpper(char32_t(cp));
}

// Word-character table for the Basic Multilingual Plane, built once per rule set.
class CharClass {
public:
    explicit CharClass(const FullTextRules &rules) : m_word(0x10000, 0)
    {
        for (uint cp = 0; cp < 0x10000; ++cp)
            m_word[cp] = rules.isWordChar(cp) ? 1 : 0;
        m_rules = rules;
    }
    bool isWord(uint cp) const { return cp < 0x10000 ? m_word[cp] != 0 : m_rules.isWordChar(cp); }

private:
    std::vector<char> m_word;
    FullTextRules m_rules;
};

// Decodes one UTF-8 code point at p (bounded by end); returns its length (>= 1).
int DecodeUtf8(const unsigned char *p, const unsigned char *end, uint &cp)
{
    const unsigned char c = p[0];
    if (c < 0x80) { cp = c; return 1; }
    int len = 0;
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { cp = 0xFFFD; return 1; }
    if (end - p < len) { cp = 0xFFFD; return 1; }
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) { cp = 0xFFFD; return 1; }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return len;
}

void AppendUtf8(std::string &out, uint cp)
{
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
}

struct Scanned {
    QString word;     // upper case
    bool star = false;
};

// Splits text into words under the rules; Star tells whether a "*" follows the word directly.
QVector<Scanned> Scan(const FullTextRules &rules, const QString &text)
{
    QVector<Scanned> out;
    const auto ucs4 = text.toUcs4();
    QString cur;
    auto flush = [&](bool star) {
        if (!cur.isEmpty()) {
            out.append({cur, star});
            cur.clear();
        }
    };
    for (int i = 0; i < ucs4.size(); ++i) {
        const uint cp = ucs4[i];
        if (rules.isWordChar(cp)) {
            const uint up = UpperCodePoint(cp);
            cur += QString::fromUcs4(reinterpret_cast<const char32_t *>(&up), 1);
        } else {
            flush(cp == '*');
        }
    }
    flush(false);
    return out;
}

// ---- the FTS5 tokenizer ----

struct VrTokenizer {
    std::unique_ptr<CharClass> cls;
    std::unordered_set<std::string> stopWords;
};

int VrCreate(void *, const char **azArg, int nArg, Fts5Tokenizer **ppOut)
{
    QStringList args;
    for (int i = 0; i < nArg; ++i)
        args << QString::fromUtf8(azArg[i]);
    const FullTextRules rules = FullTextRules::Decode(args.join(QLatin1Char(' ')));
    auto *t = new VrTokenizer;
    t->cls = std::make_unique<CharClass>(rules);
    for (const QString &w : rules.stopWords)
        t->stopWords.insert(w.toUtf8().toStdString());
    *ppOut = reinterpret_cast<Fts5Tokenizer *>(t);
    return SQLITE_OK;
}

void VrDelete(Fts5Tokenizer *p)
{
    delete reinterpret_cast<VrTokenizer *>(p);
}

int VrTokenize(Fts5Tokenizer *p, void *ctx, int flags, const char *pText, int nText,
               int (*xToken)(void *, int, const char *, int, int, int))
{
    auto *t = reinterpret_cast<VrTokenizer *>(p);
    const bool query = (flags & FTS5_TOKENIZE_QUERY) != 0;
    const auto *begin = reinterpret_cast<const unsigned char *>(pText);
    const auto *end = begin + nText;
    const auto *s = begin;
    std::string word;
    int wordStart = -1;
    auto emit = [&](int wordEnd) -> int {
        if (wordStart < 0)
            return SQLITE_OK;
        int rc = SQLITE_OK;
        if (query || t->stopWords.find(word) == t->stopWords.end())
            rc = xToken(ctx, 0, word.data(), int(word.size()), wordStart, wordEnd);
        word.clear();
        wordStart = -1;
        return rc;
    };
    while (s < end) {
        uint cp = 0;
        const int len = DecodeUtf8(s, end, cp);
        const int at = int(s - begin);
        if (t->cls->isWord(cp)) {
            if (wordStart < 0)
                wordStart = at;
            AppendUtf8(word, UpperCodePoint(cp));
        } else {
            const int rc = emit(at);
            if (rc != SQLITE_OK)
                return rc;
        }
        s += len;
    }
    return emit(nText);
}

// vr_textsearch(text, searchText, encodedRules): 1 when all words of the search occur.
void TextSearchFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3) {
        sqlite3_result_error(ctx, "vr_textsearch takes 3 arguments", -1);
        return;
    }
    struct Prepared {
        FullTextRules rules;
        QVector<SearchWord> words;
    };
    auto *prep = static_cast<Prepared *>(sqlite3_get_auxdata(ctx, 1));
    if (!prep) {
        prep = new Prepared;
        prep->rules = FullTextRules::Decode(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2]))));
        prep->words = FullText::SearchWords(prep->rules, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))));
        sqlite3_set_auxdata(ctx, 1, prep, [](void *p) { delete static_cast<Prepared *>(p); });
        // The auxdata may be dropped at once when the argument is not constant; read it back.
        prep = static_cast<Prepared *>(sqlite3_get_auxdata(ctx, 1));
        if (!prep) {
            Prepared local;
            local.rules = FullTextRules::Decode(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2]))));
            local.words = FullText::SearchWords(local.rules, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))));
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
            sqlite3_result_int(ctx, FullText::Matches(local.rules, text, local.words) ? 1 : 0);
            return;
        }
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    sqlite3_result_int(ctx, FullText::Matches(prep->rules, text, prep->words) ? 1 : 0);
}

// vr_onecolumn(<index>): 1 when one column of the record holds every phrase
// of its match (in the columns the match looks in), else 0.
void OneColumnFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc, sqlite3_value **)
{
    if (argc != 0) {
        sqlite3_result_error(ctx, "vr_onecolumn takes the index alone", -1);
        return;
    }
    const int count = api->xColumnCount(fts);
    QVarLengthArray<bool, 64> common(count);
    std::fill(common.begin(), common.end(), true);
    const int phrases = api->xPhraseCount(fts);
    for (int i = 0; i < phrases; ++i) {
        QVarLengthArray<bool, 64> columns(count);
        std::fill(columns.begin(), columns.end(), false);
        Fts5PhraseIter it;
        int column = -1;
        const int rc = api->xPhraseFirstColumn(fts, i, &it, &column);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
        for (; column >= 0; api->xPhraseNextColumn(fts, &it, &column))
            if (column < count)
                columns[column] = true;
        for (int c = 0; c < count; ++c)
            common[c] = common[c] && columns[c];
    }
    sqlite3_result_int(ctx, std::find(common.begin(), common.end(), true) != common.end() ? 1 : 0);
}

fts5_api *Fts5Api(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(stmt, 1, reinterpret_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return api;
}

QString CheckedName(const QString &name)
{
    if (!IsPlainIdentifier(name))
        throw EDatabaseError(QStringLiteral("Invalid name for the full-text index: %1").arg(name), 1);
    return name;
}

QString Quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

// ---- FullTextRules ----

FullTextRules FullTextRules::FromDef(const TextIndexDef &def)
{
    FullTextRules r;
    r.spaceChars = StringToSet(def.spaceChars);
    r.includeChars = StringToSet(def.includeChars);
    if (r.includeChars.isEmpty()) {
        // No rules given: letters, digits and the underscore make words.
        for (uint c = '0'; c <= '9'; ++c) r.includeChars.insert(c);
        for (uint c = 'A'; c <= 'Z'; ++c) r.includeChars.insert(c);
        for (uint c = 'a'; c <= 'z'; ++c) r.includeChars.insert(c);
        r.includeChars.insert('_');
        for (uint c = 128; c <= 254; ++c) r.includeChars.insert(c);
    }
    for (const QString &w : def.stopWords)
        if (!w.trimmed().isEmpty())
            r.stopWords.insert(UpperCase(w.trimmed()));
    return r;
}

bool FullTextRules::isWordChar(uint cp) const
{
    if (spaceChars.contains(cp))
        return false;
    if (includeChars.contains(cp))
        return true;
    const int b = CodePageByte(cp);
    if (b >= 0) {
        // Include sets may list the upper half of the code page either as
        // the code page's characters or as the byte values themselves.
        if (spaceChars.contains(uint(b)))
            return false;
        return includeChars.contains(uint(b));
    }
    // Not in the code page: letters and digits of other scripts make words.
    return QChar::isLetterOrNumber(char32_t(cp));
}

QString FullTextRules::Encode() const
{
    QStringList stops = stopWords.values();
    stops.sort();
    return HexOf(SetToString(spaceChars)) + QLatin1Char(' ') + HexOf(SetToString(includeChars)) + QLatin1Char(' ')
        + HexOf(stops.join(QLatin1Char(' ')));
}

FullTextRules FullTextRules::Decode(const QString &encoded)
{
    FullTextRules r;
    const QStringList parts = encoded.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 1)
        r.spaceChars = StringToSet(UnHex(parts.at(0)));
    if (parts.size() >= 2)
        r.includeChars = StringToSet(UnHex(parts.at(1)));
    if (parts.size() >= 3)
        for (const QString &w : UnHex(parts.at(2)).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r.stopWords.insert(w);
    return r;
}

// ---- word functions ----

QStringList FullText::IndexWords(const FullTextRules &rules, const QString &text)
{
    QStringList words;
    for (const Scanned &s : Scan(rules, text))
        if (!rules.stopWords.contains(s.word))
            words << s.word;
    return words;
}

QVector<SearchWord> FullText::SearchWords(const FullTextRules &rules, const QString &searchText)
{
    QVector<SearchWord> words;
    for (const Scanned &s : Scan(rules, searchText)) {
        SearchWord w{s.word, s.star};
        if (!words.contains(w))
            words.append(w);
    }
    return words;
}

bool FullText::Matches(const FullTextRules &rules, const QString &text, const QVector<SearchWord> &words)
{
    if (words.isEmpty())
        return false;
    const QStringList indexed = IndexWords(rules, text);
    for (const SearchWord &w : words) {
        bool found = false;
        for (const QString &iw : indexed) {
            if (w.prefix ? iw.startsWith(w.word) : iw == w.word) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

QString FullText::Fts5Query(const QVector<SearchWord> &words, const QStringList &columns)
{
    if (words.isEmpty())
        return QString();
    QStringList parts;
    for (const SearchWord &w : words) {
        QString word = w.word;
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + word + QLatin1Char('"') + (w.prefix ? QStringLiteral(" *") : QString());
    }
    QString q = QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    if (!columns.isEmpty())
        q = QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QStringLiteral("} : ") + q;
    return q;
}

// ---- SQL ----

QString FullText::FtsTableName(const QString &tableName)
{
    return tableName + QStringLiteral("_fts");
}

QString FullText::TokenizerSpec(const FullTextRules &rules)
{
    return QStringLiteral("vrwords ") + rules.Encode();
}

QStringList FullText::CreateSql(const TableDef &def)
{
    QStringList sql;
    if (def.textIndex.fields.isEmpty())
        return sql;
    const QString table = CheckedName(def.name);
    const QString fts = FtsTableName(table);
    QStringList cols, newCols, oldCols, quotedCols;
    for (const QString &f : def.textIndex.fields) {
        const FieldDef *fd = def.field(f);
        if (!fd)
            throw EDatabaseError(QStringLiteral("The full-text index of %1 names the unknown field %2").arg(table, f), 1);
        cols << CheckedName(fd->name);
        newCols << QStringLiteral("new.") + Quoted(fd->name);
        oldCols << QStringLiteral("old.") + Quoted(fd->name);
        quotedCols << Quoted(fd->name);
    }
    const FullTextRules rules = FullTextRules::FromDef(def.textIndex);
    sql << QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='Index', detail=column, tokenize='%4')")
               .arg(Quoted(fts), cols.join(QStringLiteral(", ")), table, TokenizerSpec(rules));
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.\"Index\", %3);")
                                  .arg(Quoted(fts), cols.join(QStringLiteral(", ")), newCols.join(QStringLiteral(", ")));
    // A record that has no index row (one written by SQL directly) has no
    // row to take out: FTS5 would take its words out of the index all the
    // same and leave the index damaged. A record has its row when FTS5 keeps
    // its size.
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) SELECT 'delete', old.\"Index\", %3 "
                                             "WHERE EXISTS (SELECT 1 FROM %4 WHERE id = old.\"Index\");")
                                  .arg(Quoted(fts), cols.join(QStringLiteral(", ")), oldCols.join(QStringLiteral(", ")),
                                       Quoted(fts + QStringLiteral("_docsize")));
    sql << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
               .arg(Quoted(fts + QStringLiteral("_ad")), Quoted(table), deleteOld);
    sql << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF \"Index\", %2 ON %3 BEGIN %4 %5 END")
               .arg(Quoted(fts + QStringLiteral("_au")), quotedCols.join(QStringLiteral(", ")), Quoted(table), deleteOld, insertNew);
    return sql;
}

QString FullText::RebuildSql(const TableDef &def)
{
    const QString fts = Quoted(FtsTableName(def.name));
    return QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild')").arg(fts);
}

QStringList FullText::ObjectNames(const QString &tableName)
{
    const QString fts = FtsTableName(tableName);
    return {fts, fts + QStringLiteral("_ad"), fts + QStringLiteral("_ai"), fts + QStringLiteral("_au")};
}

QStringList FullText::DropSql(const QString &tableName)
{
    const QStringList names = ObjectNames(tableName);
    QStringList sql;
    for (int i = 1; i < names.size(); ++i)
        sql << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(Quoted(names.at(i)));
    sql << QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quoted(names.first()));
    return sql;
}

bool FullText::RegisterWithSqlite(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "vr_textsearch", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &TextSearchFunction, nullptr, nullptr, nullptr);
    fts5_api *api = Fts5Api(db);
    if (!api)
        return false;
    static fts5_tokenizer tokenizer = {&VrCreate, &VrDelete, &VrTokenize};
    return api->xCreateTokenizer(api, "vrwords", nullptr, &tokenizer, nullptr) == SQLITE_OK &&
           api->xCreateFunction(api, "vr_onecolumn", nullptr, &OneColumnFunction, nullptr) == SQLITE_OK;
}

FullTextRowWriter::FullTextRowWriter(Database &Db, const TableDef &Def) : m_db(Db), m_table(Def.name)
{
    if (Def.textIndex.fields.isEmpty() || !Db.HasFts5() || !Db.TableExists(FullText::FtsTableName(Def.name)))
        return;
    QStringList cols, marks{QStringLiteral("?")};
    for (const QString &f : Def.textIndex.fields) {
        const int i = Def.fieldIndex(f);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("The full-text index of %1 names the unknown field %2").arg(Def.name, f), 1);
        m_fields << i;
        cols << Quoted(CheckedName(Def.fields.at(i).name));
        marks << QStringLiteral("?");
    }
    m_row = std::make_unique<SqlStatement>(
        Db,
        QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (%3)")
            .arg(Quoted(FullText::FtsTableName(Def.name)), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        QStringLiteral("Cannot write the full-text index of %1").arg(Def.name), true);
}

FullTextRowWriter::~FullTextRowWriter() = default;

void FullTextRowWriter::writeRow(qint64 Key, const QVector<QVariant> &Values)
{
    m_row->Reset();
    m_row->BindInt64(1, Key);
    for (int i = 0; i < m_fields.size(); ++i)
        m_row->Bind(i + 2, Values.at(m_fields.at(i)));
    m_row->Exec();
    m_row->Reset();
}

qint64 FullTextRowWriter::Insert(SqlStatement &Insert, const QVector<QVariant> &Values)
{
    sqlite3 *h = m_db.NativeHandle();
    if (!m_row || m_db.FullTextSuspended(m_table)) {
        Insert.Exec();
        return sqlite3_last_insert_rowid(h);
    }
    if (!m_db.InTransaction()) {
        const QString context = QStringLiteral("Cannot write a record of %1").arg(m_table);
        // Nothing else runs on the connection until this transaction ends.
        const int rc = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            m_db.RaiseNativeError(rc, context);
        auto rollback = qScopeGuard([h] {
            if (!sqlite3_get_autocommit(h))
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        });
        Insert.Exec();
        const qint64 key = sqlite3_last_insert_rowid(h);
        writeRow(key, Values);
        const int commit = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        if (commit != SQLITE_OK)
            m_db.RaiseNativeError(commit, context);
        rollback.dismiss();
        return key;
    }
    // A record that cannot be written leaves nothing behind.
    Insert.Exec();
    const qint64 key = sqlite3_last_insert_rowid(h);
    try {
        writeRow(key, Values);
    } catch (const EDatabaseError &e) {
        // The record is in the transaction and FTS5 may hold part of its
        // row: only the whole transaction can be undone.
        if (!m_db.InTransaction())
            throw;   // SQLite has rolled it back already, and the error says so
        m_db.Rollback();
        throw EDatabaseError(e.message() + QStringLiteral("; the transaction was rolled back"), e.code());
    }
    return key;
}

FullTextBulkWrite::FullTextBulkWrite(Database &Db, const QString &TableName) : m_db(Db), m_table(TableName)
{
    const TableDef *def = Db.TableDefinition(TableName);
    if (!def || def->textIndex.fields.isEmpty() || !Db.HasFts5() || !Db.InTransaction() ||
        !Db.TableExists(FullText::FtsTableName(def->name)))
        return;
    m_table = def->name;
    const QStringList drops = FullText::DropSql(def->name);
    for (const QString &sql : drops)
        if (sql.startsWith(QLatin1String("DROP TRIGGER")))
            Db.ExecSql(sql);
    Db.SetFullTextSuspended(m_table, true);
    m_active = true;
}

FullTextBulkWrite::~FullTextBulkWrite()
{
    if (m_active)
        m_db.SetFullTextSuspended(m_table, false);
}

void FullTextBulkWrite::Finish()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.SetFullTextSuspended(m_table, false);
    const TableDef *def = m_db.TableDefinition(m_table);
    if (!def)
        throw EDatabaseError(QStringLiteral("The full-text index of %1 cannot be rebuilt").arg(m_table), 1);
    for (const QString &sql : FullText::CreateSql(*def))
        if (sql.startsWith(QLatin1String("CREATE TRIGGER")))
            m_db.ExecSql(sql);
    m_db.ExecSql(FullText::RebuildSql(*def));
}
