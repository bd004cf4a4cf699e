#pragma once
#include "data/FieldNames.h"
#include "platform/TableSchema.h"
#include <QString>
#include <QStringList>
#include <QVector>

// The twelve tables of the database: fields in stored order with their types,
// sizes and display labels, the indexes, and the full-text settings.

// SQLite names of the tables, in creation order.
namespace TableNames {
extern const QString History;
extern const QString Inbox;
extern const QString Responses;
extern const QString Contacts;
extern const QString Stats;
extern const QString Outbox;
extern const QString Products;
extern const QString Issues;
extern const QString QuickText;
extern const QString Profiles;
extern const QString Attachments;
extern const QString Bayes;
}

// The longest subject the message tables hold.
constexpr int MessageSubjectLength = 250;

// Appends the 22 fields that History, Inbox and Outbox share. TableName picks
// the display labels that differ between the three ("Received", "Queued", ...).
void CreateMessageFieldDefs(QVector<FieldDef> &fieldDefs, const QString &tableName = QString());

// The full-text settings shared by History, Respondents and Quick Text.
QStringList FullTextStopWords();
QString FullTextSpaceChars();
QString FullTextIncludeChars();

// All twelve definitions, in creation order.
const QVector<TableDef> &AllTableDefs();
// One definition by SQLite table name (without case); nullptr when unknown.
const TableDef *FindTableDef(const QString &tableName);

// Creates every missing table in the database of Folder and brings every
// table to the definitions above, keeping the data of existing columns and the
// auto-increment counters of existing tables. Raises EDatabaseError on engine
// failures. Index compression is the storage engine's business; the switch
// is accepted for the callers' sake. RepairAfter runs an integrity repair of
// each table afterwards.
void CreateOrRestructureTables(const QString &Folder, bool CompressIndexes, bool RepairAfter);
