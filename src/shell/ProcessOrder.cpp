/*
 * Picks the order for processing the Inbox, names the index that delivers it, and numbers the
 * records where the order has no index of its own. Subject, sender and recipient orders sort the
 * texts in memory, the grid order takes its keys from the caller, and both end in WriteSortOrder.
 * Numbering must come before reading by BySortOrder, and NumberInboxForOrder ignores poGridOrder,
 * which needs NumberInboxInGridOrder.
 */
#include "shell/ProcessOrder.h"
#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/MailRecords.h"
#include <QScopeGuard>
#include <algorithm>

namespace {

// Writes SortOrder := 1, 2, 3 ... in the order of Keys, in one transaction.
void WriteSortOrder(Table &Inbox, const QVector<qint64> &Keys)
{
    Inbox.StartTransaction();
    // An exception on any record undoes the numbers written so far, so old and new numbering never
    // mix.
    auto rollback = qScopeGuard([&Inbox] { Inbox.Rollback(); });
    int position = 0;
    for (qint64 key : Keys) {
        if (!Inbox.GotoKey(key))
            continue;
        // Counts only keys that were found, leaving no gaps: for keys 7, 9, 4 with 9 gone, 7 gets
        // 1 and 4 gets 2.
        ++position;
        if (Inbox.FieldByName(FieldNames::Inbox::SortOrder).AsInteger() == position)
            continue;
        Inbox.Edit();
        Inbox.FieldByName(FieldNames::Inbox::SortOrder).SetAsInteger(position);
        Inbox.Post();
    }
    rollback.dismiss();
    Inbox.Commit();
}

} // namespace

int ChooseProcessOrder(int OptionOrder, bool GridShowsInbox, bool DontUseInboxOrder, const GridOrderState &Grid)
{
    if (!GridShowsInbox || DontUseInboxOrder)
        return OptionOrder;
    // A grouped grid falls through to the grid order even when sorted by date, because a date
    // index knows nothing of groups.
    if (!Grid.Grouped && SameText(Grid.FirstSortField, FieldNames::Inbox::Date))
        return Grid.FirstSortDescending ? poNewestFirst : poOldestFirst;
    return poGridOrder;
}

QString ProcessOrderIndexName(int Order)
{
    switch (Order) {
    case poOldestFirst: return QStringLiteral("ByDate");
    case poNewestFirst: return QStringLiteral("ByDateReversed");
    case poDueDate: return QStringLiteral("ByPendingDueDate");
    case poProfile: return QStringLiteral("ByProfile");
    case poFollowUpFlag: return QStringLiteral("ByFlag");
    // These four share one SortOrder field, so the index reflects whichever numbering ran last.
    case poSubject:
    case poSenderEmail:
    case poToEmail:
    case poGridOrder: return QStringLiteral("BySortOrder");
    default: return QString();
    }
}

void NumberInboxForOrder(Table &Inbox, int Order)
{
    switch (Order) {
    case poSubject: NumberInboxByField(Inbox, FieldNames::Inbox::Subject, true); break;
    case poSenderEmail: NumberInboxByField(Inbox, FieldNames::Inbox::SenderEmail, false); break;
    case poToEmail: NumberInboxByField(Inbox, FieldNames::Inbox::ToRecipients, false); break;
    default: break;
    }
}

void NumberInboxByField(Table &Inbox, const QString &Field, bool StripPrefixes)
{
    Inbox.SetIndexName(QString());
    struct Entry {
        QString text;
        qint64 key;
    };
    // Keys are gathered first and written after the walk, so no record is edited while the cursor
    // steps through them.
    QVector<Entry> entries;
    for (Inbox.First(); !Inbox.Eof(); Inbox.Next()) {
        QString text = Inbox.FieldByName(Field).AsString();
        if (StripPrefixes)
            text = StripSubjectPrefixes(text).trimmed();
        entries.push_back({text, Inbox.CurrentKey()});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return CompareText(a.text, b.text) < 0; });
    QVector<qint64> keys;
    keys.reserve(entries.size());
    for (const Entry &e : entries)
        keys.push_back(e.key);
    WriteSortOrder(Inbox, keys);
}

void NumberInboxInGridOrder(Table &Inbox, const QVector<qint64> &Keys) { WriteSortOrder(Inbox, Keys); }
