/*
 * Turns a search request into a condition in the History filter dialect and, for a text search,
 * the bare words, then runs it as a query. MakeHistorySearch builds the value that both
 * FindNewestHistory and CountHistory take. Each of these first asks MatchExpression whether the
 * full-text index can answer alone, and otherwise has the same filter translated to SQL over the
 * History table. Nothing but the constant field list is kept between calls, so one search can be
 * listed first and counted later.
 */
#include "respond/HistorySearch.h"

#include "data/RecordRoutines.h"
#include "data/DatabaseTables.h"
#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/FilterParser.h"
#include "platform/FullTextIndex.h"
#include "records/Contacts.h"
#include "shared/MailRecords.h"

namespace {
// The types of the history filter (as the main window numbers them).
constexpr int ContactType = 1;
constexpr int ThisResponseType = 3;
constexpr int ThisContactType = 5;
// The Index no contact has: the filter of a contact that is not there.
constexpr int NoContact = -12345;

// The list is built once and handed out by reference. It decides which fields a text search
// covers, so a change here changes both the rows found and their count.
const QStringList &TextSearchFields()
{
    namespace N = FieldNames::History;
    static const QStringList fields = {N::PlainTextBody, N::Subject, N::SenderEmail, N::ToRecipients};
    return fields;
}

// The order of these columns is a contract with Rows, which reads them back by position 0 to 7. A
// column added or moved here has to be added or moved there as well.
QString Columns()
{
    namespace N = FieldNames::History;
    QStringList columns;
    for (const QString &c : {N::Index, N::HistoryCode, N::Date, N::SenderFullName, N::SenderEmail, N::ToRecipients,
                             N::Subject, N::MessageSize})
        columns << Database::QuoteName(c);
    return columns.join(QStringLiteral(", "));
}

// The MATCH expression of a text search over the full-text index, as the
// History grid's filter asks it (all words within one of the fields); empty
// when the index cannot answer it alone.
QString MatchExpression(const Database &db, const HistorySearch &search)
{
    // Searches by contact or response leave Words empty, so they stop here without parsing and run
    // on the table.
    if (search.Words.isEmpty() || !db.HasFts5())
        return QString();
    const TableDef *def = db.TableDefinition(TableNames::History);
    if (!def)
        return QString();
    FilterParser::Options options;
    options.useFts5 = true;
    const FilterParser::Result filter = FilterParser::Parse(*def, search.Filter, options);
    // A filter the index counts alone is one full-text term: its one value is the MATCH.
    return filter.countSql.isEmpty() ? QString() : filter.params.value(0).toString();
}

// Reads by column number, not by name, and so fits only results selected with Columns().
QVector<HistorySearchRow> Rows(const SqlResult &result)
{
    QVector<HistorySearchRow> rows;
    rows.reserve(result.rowCount());
    for (int r = 0; r < result.rowCount(); ++r) {
        HistorySearchRow row;
        row.Index = result.value(r, 0).toLongLong();
        row.HistoryCode = result.value(r, 1).toInt();
        row.Date = result.value(r, 2).toDouble();
        row.SenderFullName = result.value(r, 3).toString();
        row.SenderEmail = result.value(r, 4).toString();
        row.ToRecipients = result.value(r, 5).toString();
        row.Subject = result.value(r, 6).toString();
        row.MessageSize = result.value(r, 7).toLongLong();
        rows << row;
    }
    return rows;
}
} // namespace

HistorySearch MakeHistorySearch(int type, const QString &searchText, int contactIndex, int responseIndex)
{
    namespace N = FieldNames::History;
    int contact = contactIndex;
    if (type == ContactType) {
        contact = searchText.contains(QLatin1Char('@'))
                      ? GetContactIndexForAddress(MakeSmtpAddress(searchText, QString()), true, false)
                      : GetContactIndexByName(searchText, true);
        // From here on the request is an ordinary text search for what was typed. A type 1 that
        // gets past this point therefore has a contact index of 0 or more.
        if (contact < 0)
            type = 4;
    }
    HistorySearch search;
    if (type == ContactType || type == ThisContactType) {
        // The replacement matters for type 5 only: a contactIndex of -1 would be compared as
        // -12345, an Index no contact has, instead of -1.
        search.Filter = QStringLiteral("%1=%2").arg(N::UserID).arg(contact < 0 ? NoContact : contact);
    } else if (type == ThisResponseType) {
        search.Filter = QStringLiteral("%1=%2").arg(N::ResponseID).arg(responseIndex);
    } else {
        search.Filter = BuildTextSearchFilter(TextSearchFields(), searchText);
        // The words as the filter puts them: TEXTSEARCH("<words>" in <field>).
        const QString one = BuildTextSearchFilter({N::Subject}, searchText);
        // For TEXTSEARCH("big* red*" in ...) the opening quote is at 11 and the closing one at 21,
        // so the 9 characters from 12 on are taken: big* red*. The closing quote is sought from
        // the end together with " in ", so that a quote within the words does not cut them short.
        const int open = int(one.indexOf(QLatin1Char('"')));
        const int close = int(one.lastIndexOf(QStringLiteral("\" in ")));
        // When the filter holds no such term, Words stays empty and the queries fall back to
        // Filter alone.
        if (open >= 0 && close > open)
            search.Words = one.mid(open + 1, close - open - 1);
    }
    return search;
}

QVector<HistorySearchRow> FindNewestHistory(Database &db, const HistorySearch &search, int limit)
{
    const QString history = Database::QuoteName(TableNames::History);
    const QString index = Database::QuoteName(FieldNames::History::Index);
    const QString match = MatchExpression(db, search);
    if (!match.isEmpty()) {
        // The index gives its newest matches without looking at the others.
        const QString fts = Database::QuoteName(FullText::FtsTableName(TableNames::History));
        // The inner query picks the newest matches by rowid, which must therefore equal the
        // History Index. The outer query sorts again because IN passes no order on. The words are
        // bound before the limit, as their placeholders stand in the text.
        return Rows(db.Select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (SELECT rowid FROM %4 WHERE %4 MATCH ? "
                                             "ORDER BY rowid DESC LIMIT ?) ORDER BY %3 DESC")
                                  .arg(Columns(), history, index, fts),
                              {match, limit}));
    }
    // An empty filter gives no WHERE at all, so the newest records of the whole table are
    // returned.
    QVariantList params;
    const QString where = search.Filter.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + db.FilterToSql(TableNames::History, search.Filter, params);
    // The limit has to be appended after FilterToSql has put in its own values, since the LIMIT
    // placeholder is the last one in the statement.
    params << limit;
    return Rows(db.Select(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 DESC LIMIT ?").arg(Columns(), history, where, index), params));
}

// Chooses between index and table exactly as FindNewestHistory does, so that the number belongs to
// the rows listed; only the limit is left out.
qint64 CountHistory(Database &db, const HistorySearch &search)
{
    const QString match = MatchExpression(db, search);
    if (!match.isEmpty()) {
        // The count needs no column of History, so the index table alone is read.
        const QString fts = Database::QuoteName(FullText::FtsTableName(TableNames::History));
        return db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1 MATCH ?").arg(fts), {match}, 0).toLongLong();
    }
    QVariantList params;
    const QString where = search.Filter.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + db.FilterToSql(TableNames::History, search.Filter, params);
    return db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(Database::QuoteName(TableNames::History), where),
                          params, 0)
        .toLongLong();
}
