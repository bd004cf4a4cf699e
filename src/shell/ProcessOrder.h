#pragma once
// The order in which Process Messages walks the Inbox: the order chosen in
// the options, or the order the grid shows when the Inbox is on screen, and
// the numbering of the Inbox records for the orders no index gives.
#include <QString>
#include <QVector>
#include "settings/LiveSettings.h"

class Table;

// The options' orders are ProcessOrder; this one is no option: the grid's
// own order, numbered row by row.
constexpr int poGridOrder = -1;

// What the message grid shows, as far as the processing order cares.
struct GridOrderState {
    bool Grouped = false;
    // The field of the column sorted first (empty when none) and its direction.
    QString FirstSortField;
    bool FirstSortDescending = false;
};

// The order to process in. With the Inbox or the pending messages on screen
// (GridShowsInbox) the grid decides unless DontUseInboxOrder: ungrouped and
// sorted by date gives the date orders, anything else the grid order.
int ChooseProcessOrder(int OptionOrder, bool GridShowsInbox, bool DontUseInboxOrder, const GridOrderState &Grid);

// The Inbox index an order reads by; empty for an order outside the options.
QString ProcessOrderIndexName(int Order);

// Numbers the records of the Inbox's current filter by a field, sorted
// without regard to case (equal texts keep their order): SortOrder becomes
// 1, 2, 3 ... The subject is compared without its reply and forward prefixes.
// Orders 5 to 7 number themselves this way; other orders do nothing.
void NumberInboxForOrder(Table &Inbox, int Order);
void NumberInboxByField(Table &Inbox, const QString &Field, bool StripPrefixes);
// Numbers the records in the order of Keys (the grid's rows from the top);
// a key that is no longer there is skipped.
void NumberInboxInGridOrder(Table &Inbox, const QVector<qint64> &Keys);
