#include "respond/HistorySearch.h"

#include "data/DataModuleServices.h"
#include "data/FieldNames.h"
#include "data/DatabaseTables.h"
#include "platform/Database.h"
#include "records/Contacts.h"
#include "shared/MailRecords.h"

namespace {
// The types of the history filter (as the main window numbers them).
constexpr int ContactType = 1;
constexpr int ThisResponseType = 3;
constexpr int ThisContactType = 5;
// The Index no contact has: the filter of a contact that is not there.
constexpr int NoContact = -12345;

QString Where(Database &db, const QString &filter, QVariantList &params)
{
    return filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + db.FilterToSql(TableNames::History, filter, params);
}
} // namespace

QString HistorySearchFilter(int type, const QString &searchText, int contactIndex, int responseIndex)
{
    namespace N = FieldNames::History;
    int contact = contactIndex;
    if (type == ContactType) {
        contact = searchText.contains(QLatin1Char('@'))
                      ? GetContactIndexForAddress(MakeSmtpAddress(searchText, QString()), true, false)
                      : GetContactIndexByName(searchText, true);
        if (contact < 0)
            type = 4;
    }
    if (type == ContactType || type == ThisContactType)
        return QStringLiteral("%1=%2").arg(N::UserID).arg(contact < 0 ? NoContact : contact);
    if (type == ThisResponseType)
        return QStringLiteral("%1=%2").arg(N::ResponseID).arg(responseIndex);
    return BuildTextSearchFilter({N::PlainTextBody, N::Subject, N::SenderEmail, N::ToRecipients}, searchText);
}

QVector<HistorySearchRow> FindNewestHistory(Database &db, const QString &filter, int limit)
{
    namespace N = FieldNames::History;
    QVariantList params;
    const QString where = Where(db, filter, params);
    params << limit;
    QStringList columns;
    for (const QString &c : {N::Index, N::HistoryCode, N::Date, N::SenderFullName, N::SenderEmail, N::ToRecipients,
                             N::Subject, N::MessageSize})
        columns << Database::QuoteName(c);
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 DESC, %5 DESC LIMIT ?")
                            .arg(columns.join(QStringLiteral(", ")), Database::QuoteName(TableNames::History), where,
                                 Database::QuoteName(N::Date), Database::QuoteName(N::Index));
    const SqlResult result = db.Select(sql, params);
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

qint64 CountHistory(Database &db, const QString &filter)
{
    QVariantList params;
    const QString where = Where(db, filter, params);
    return db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(Database::QuoteName(TableNames::History), where),
                          params, 0)
        .toLongLong();
}
