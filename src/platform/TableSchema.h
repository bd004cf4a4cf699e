#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// Declarative description of a database table: its fields in stored order, its
// indexes and its full-text index. The data layer creates and restructures
// SQLite tables from these descriptions.
enum class FieldType { String, Smallint, Integer, Boolean, Date, DateTime, AutoInc, Memo, Blob, Float };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;              // String(n): at most n characters
    QString displayLabel;      // empty: the field name
};

struct IndexDef {
    QString name;              // e.g. "BySenderEmail"; the SQLite index is named <Table>_<name>
    QStringList fields;
    bool caseInsensitive = false;
    bool descending = false;
    bool unique = false;
};

struct TextIndexDef {
    QStringList fields;        // empty: no full-text index
    QStringList stopWords;     // upper case
    QString spaceChars;        // characters that separate words
    QString includeChars;      // characters that make up words
};

struct TableDef {
    QString name;              // SQLite table name ("History", "Inbox", ...)
    QString fileName;          // the original table file name ("vdr_hist.dat")
    QString caption;           // the table's caption ("History", "Respondents", ...)
    QVector<FieldDef> fields;  // "Index" (AutoInc) first
    QVector<IndexDef> indexes; // secondary indexes; the primary key is "Index"
    bool primaryCaseInsensitive = false;
    TextIndexDef textIndex;
    int firstAutoInc = 1;      // the first record's Index in a new table

    const FieldDef *field(const QString &fieldName) const;
    int fieldIndex(const QString &fieldName) const;   // -1 when missing (name compared without case)
};
