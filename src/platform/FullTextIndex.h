#pragma once
#include "platform/TableSchema.h"
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

struct sqlite3;
class Database;
class SqlStatement;

// The full-text word rules of a table: a word is a run of include characters;
// space characters, and characters in neither set, separate words. Characters
// outside the 8-bit code page count as include characters when they are
// letters or digits. Words are compared in upper case; stop words are never
// indexed, so a search for one finds nothing. A hyphenated word is two words.
struct FullTextRules {
    QSet<uint> spaceChars;
    QSet<uint> includeChars;
    QSet<QString> stopWords;     // upper case

    static FullTextRules FromDef(const TextIndexDef &def);
    bool isWordChar(uint codePoint) const;

    // A compact text form (for the tokenizer's arguments and the fallback function).
    QString Encode() const;
    static FullTextRules Decode(const QString &encoded);
};

struct SearchWord {
    QString word;      // upper case
    bool prefix = false;
    bool operator==(const SearchWord &o) const { return word == o.word && prefix == o.prefix; }
};

namespace FullText {
// The words of a text as the index holds them (upper case, stop words left out).
QStringList IndexWords(const FullTextRules &rules, const QString &text);
// The words of a search text: a "*" right after a word makes it a prefix.
// Stop words are kept (an exact stop word then matches nothing).
QVector<SearchWord> SearchWords(const FullTextRules &rules, const QString &searchText);
// Whether all words occur in Text (the slow path without an index).
bool Matches(const FullTextRules &rules, const QString &text, const QVector<SearchWord> &words);
// The FTS5 MATCH expression for Words within Columns; "" when Words is empty.
QString Fts5Query(const QVector<SearchWord> &words, const QStringList &columns);

// Name of a table's FTS5 index table ("<Table>_fts").
QString FtsTableName(const QString &tableName);
// The FTS5 tokenizer option for the rules ("vrwords <args>").
QString TokenizerSpec(const FullTextRules &rules);
// Statements that create the FTS5 table (external content) and the triggers
// that keep it in step with the table's deletes and updates (the table first,
// then the triggers by name); the index rows of new records are written by
// FullTextRowWriter. And the statement that fills the index from the table.
QStringList CreateSql(const TableDef &def);
QString RebuildSql(const TableDef &def);
// Statements that drop the FTS5 table and its triggers, the insert trigger of
// older databases included.
QStringList DropSql(const QString &tableName);
// The names of the FTS5 table and of the triggers DropSql drops.
QStringList ObjectNames(const QString &tableName);

// Registers on a connection: the "vrwords" FTS5 tokenizer and the FTS5
// function vr_onecolumn(<index>) (whether one column of a match holds all its
// words) when FTS5 is there (returns whether it is), and the SQL function
// vr_textsearch(text, searchText, encodedRules) used without an index.
bool RegisterWithSqlite(sqlite3 *db);
}

// The index row of each new record of a table, written by a statement of
// its own right after the record's INSERT, in the same transaction. An AFTER
// INSERT trigger would do the same, but SQLite opens a statement savepoint
// for a statement with a trigger, and FTS5 writes out its pending terms at
// every savepoint: once a record instead of once a transaction, which made
// an append three times as slow. Deletes and updates keep their triggers.
class FullTextRowWriter {
public:
    // Nothing is written for a table without an index, or while its index is
    // suspended (FullTextBulkWrite).
    FullTextRowWriter(Database &Db, const TableDef &Def);
    ~FullTextRowWriter();
    FullTextRowWriter(const FullTextRowWriter &) = delete;
    FullTextRowWriter &operator=(const FullTextRowWriter &) = delete;

    // Runs Insert, the bound INSERT of one record of the table whose values
    // by field are Values (as bound), then writes the record's index row;
    // returns the record's "Index". The two stay together or neither stays:
    // outside a transaction they are one transaction of their own; within
    // one, a failure of the index row rolls the transaction back, and the
    // error says so. Raises EDatabaseError.
    qint64 Insert(SqlStatement &Insert, const QVector<QVariant> &Values);

private:
    void writeRow(qint64 Key, const QVector<QVariant> &Values);

    Database &m_db;
    QString m_table;
    QVector<int> m_fields;   // the indexed fields' places in the definition; empty: no index
    std::unique_ptr<SqlStatement> m_row;
};

// Many rows written into a table with a full-text index in one transaction
// (an import): while the guard lives the index is not kept in step row by
// row (an update's trigger costs the index a flush for every statement);
// Finish rebuilds it once from the table. Nothing is suspended for a table
// without an index or outside a transaction. A guard that ends without
// Finish leaves the index to the transaction's rollback, which undoes the
// suspension with the rows.
class FullTextBulkWrite {
public:
    FullTextBulkWrite(Database &Db, const QString &TableName);
    ~FullTextBulkWrite();
    FullTextBulkWrite(const FullTextBulkWrite &) = delete;
    FullTextBulkWrite &operator=(const FullTextBulkWrite &) = delete;
    // Whether the index is suspended now.
    bool Active() const { return m_active; }
    // Keeps the index in step again and rebuilds it; raises on failure.
    void Finish();

private:
    Database &m_db;
    QString m_table;
    bool m_active = false;
};
