/*
 * Presents the records of a database table as a Qt item model for message and contact grids: flat
 * rows, or a tree of groups with the records under the last level. Free functions turn plain field
 * values into cell texts and image numbers, and the model feeds them from the table's current
 * order. Sorting and grouping set the order of the table itself, after which the rows are counted
 * and the groups built, in that sequence. Rows here start at 0 and the table's record numbers at
 * 1. Model indexes hold raw pointers to group nodes, so groups may be rebuilt inside a model reset
 * only.
 */
#include "shell/ui/MessageGridModel.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"
#include "data/RecordRoutines.h"
#include "mail/SendingTexts.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/ImageRegistry.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "shared/DatePeriods.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include <QColor>
#include <QFont>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QString OneLine(const QString &memo)
{
    QString text = memo;
    // Blanks and line breaks off both ends, inner line breaks as ", ".
    while (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.front() == QLatin1Char('\r') ||
                               text.front() == QLatin1Char('\n')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\r') ||
                               text.back() == QLatin1Char('\n')))
        text.chop(1);
    // Just the pair \r\n is replaced, so "a\r\nb" gives "a, b" and an empty line between gives "a,
    // , b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return text;
}

QColor ColourOf(int bgr)
{
    // Stored colours are Windows colour values (red in the low byte).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// Shows the name when there is one, with the address if ShowAddress is set, and the bare address
// otherwise. The separator is added to a result that holds text, so an empty entry leaves no stray
// comma in a list.
QString FormatRecipientCellText(const QString &Text, bool AddComma, bool ShowAddress)
{
    SmtpAddress address;
    SetSmtpAddressFromText(address, Text);
    QString result;
    if (!address.Name.isEmpty())
        result = ShowAddress ? FormatSmtpAddress(address) : address.Name;
    else
        result = address.Address;
    if (AddComma && !result.isEmpty())
        result += QStringLiteral(", ");
    return result;
}

QString RecipientsCellText(const QString &Value, bool ShowAddress)
{
    QString text = Value;
    // Line breaks at the end go first, so a single recipient followed by a line break still takes
    // the short way below, without a comma.
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (!text.contains(QLatin1Char('\n')))
        return FormatRecipientCellText(text, false, ShowAddress);
    QString result;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Each entry that yields text brings its own ", " behind it. An empty line in the middle
        // adds nothing.
        result += FormatRecipientCellText(line, true, ShowAddress);
    }
    // Takes off the ", " after the last entry: "A, B, " becomes "A, B". If no line gave any text,
    // the result is empty and stays so.
    result.chop(2);
    return result;
}

QString SenderCellText(const QString &Address, const QString &Name, bool NameColumnVisible, bool ShowAddress)
{
    // With the name in a column of its own, this column keeps to the address. Without that column
    // the name replaces the address or stands beside it, as ShowAddress says.
    if (NameColumnVisible || Name.isEmpty())
        return Address;
    return ShowAddress ? FormatNameAddress(Address, Name) : Name;
}

// Finds the line "Name=value" in the memo, whatever the case of the name, and returns the value in
// its own case. With the memo "City=Rome\r\nZip=5" and the name "zip" the result is "5".
QString CustomFieldCellText(const QString &Memo, const QString &Name)
{
    // The added line breaks let the first and the last line match like those between. They also
    // make sure that the search for the end of the value finds one.
    const QString text = QStringLiteral("\r\n") + Memo + QStringLiteral("\r\n");
    const QString key = QStringLiteral("\r\n") + Name + QLatin1Char('=');
    // The position found in the upper-cased copy is used in the original text, so this counts on
    // both having the same length. The line break in the key keeps "Zip=" from matching inside
    // "MyZip=".
    const int at = UpperCase(text).indexOf(UpperCase(key));
    if (at < 0 || Name.isEmpty())
        return QString();
    const int start = at + key.size();
    const int end = text.indexOf(QStringLiteral("\r\n"), start);
    return text.mid(start, end - start);
}

QString DueDateCellText(const QVariant &Value, SerialDateTime Today)
{
    if (Value.isNull())
        return QString();
    bool ok = false;
    const double date = Value.toDouble(&ok);
    // A value that is no number is shown as it stands instead of being lost.
    if (!ok)
        return Value.toString();
    if (date == 0)
        return QString();
    // Just the day part is compared, so a time of day added to NoDueDate still reads "None".
    if (std::floor(date) == NoDueDate)
        return QStringLiteral("None");
    return RelativeDayText(date, Today);
}

// Picks the status image by the first rule that fits, so the order of the tests is the priority.
// Reminder tells the caller which image list the number belongs to: true for the Reminder list,
// false for the Grid list.
int MessageGlyphImage(GridViewKind View, int Status, int HistoryCode, int Flag, bool FlagColumnVisible,
                      bool SendingPaused, bool RefusedForGood, bool &Reminder)
{
    Reminder = false;
    // A history code wins over the paused state and the status. Records without a code follow the
    // Outbox rules below.
    if (View == GridViewKind::History && HistoryCode != 0)
        return HistoryCodeImageIndex(HistoryCode);
    if (View == GridViewKind::Outbox || View == GridViewKind::History) {
        if (SendingPaused)
            return 94;
        if (Status == 5)
            return 23;
        // A failed send: the error sign when it was refused for good, the
        // clock while it waits for its next attempt.
        if (Status == 9)
            return RefusedForGood ? 100 : 149;
        return 115;
    }
    // Without the Flag column a flagged message shows its flag here, whether
    // it is unread, read or pending.
    if (!FlagColumnVisible && Flag > 0) {
        Reminder = true;
        // Flags count from 1 and images from 0, with 0 standing for no flag: flag 3 shows image 2.
        return Flag - 1;
    }
    if (Status == 0)
        return 167;
    if (Status == 3)
        return 149;
    return 168;
}

// The expiry test comes before the star levels, so an expired contact shows no stars however high
// its count. With Star1 = 5 and Star2 = 10, a count of 4 gives 117, 5 to 9 give 119 and 10 gives
// 127.
int ContactGlyphImage(SerialDateTime UserSentDate, int AdminSentCount, SerialDateTime Now, int ExpiredMonths, int Star1,
                      int Star2)
{
    // A month counts as 30 days, so 6 months expire after 180 days. A date of 0 means there is
    // none and does not expire.
    if (UserSentDate > 0 && UserSentDate < Now - 30.0 * ExpiredMonths)
        return 97;
    if (AdminSentCount == 0)
        return 118;
    if (AdminSentCount < Star1)
        return 117;
    if (AdminSentCount < Star2)
        return 119;
    return 127;
}

// ---------------------------------------------------------------------------

TableGridModel::TableGridModel(QObject *parent) : QAbstractItemModel(parent) {}

namespace {

// The cells that show an image and no text.
bool IsImageCell(GridCellKind kind)
{
    switch (kind) {
    case GridCellKind::MessageGlyph:
    case GridCellKind::Attachments:
    case GridCellKind::Urgent:
    case GridCellKind::Flag:
    case GridCellKind::ContactGlyph:
        return true;
    default:
        return false;
    }
}

} // namespace

// Image columns get a fixed word in place of their own caption. Group rows use the same text in
// front of their value.
QString ColumnMenuCaption(const GridColumn &Column)
{
    switch (Column.Kind) {
    case GridCellKind::Attachments: return QStringLiteral("Attachments");
    case GridCellKind::Urgent: return QStringLiteral("Importance");
    case GridCellKind::MessageGlyph:
    case GridCellKind::ContactGlyph: return QStringLiteral("Status");
    case GridCellKind::Flag: return QStringLiteral("Flag");
    default: return Column.Caption;
    }
}

// Switches the model to a table, a set of columns and a view within one reset. Calling it again
// with the same table is allowed and keeps sorting and grouping as long as the number of columns
// is the same.
void TableGridModel::SetTable(Table *table, const QVector<GridColumn> &columns, GridViewKind view,
                               const std::function<void()> &Prepare)
{
    // The table being left gets back the order it had before the model sorted it, as others may go
    // on using it.
    if (m_table && m_table != table)
        restoreBaseOrder();
    beginResetModel();
    // Done for the same table too, or the connections made below would be doubled. It also keeps
    // changes made by Prepare from reaching tableChanged during the reset.
    if (m_table)
        disconnect(m_table, nullptr, this, nullptr);
    // The base order is noted just when the table is new to the model. Reading it again later
    // would take the model's own sorting for the base.
    if (table && table != m_table) {
        m_baseIndexName = table->IndexName();
        m_baseIndexFieldNames = table->IndexFieldNames();
    }
    // Both lists hold column numbers, which mean nothing for another table or another number of
    // columns.
    if (table != m_table || columns.size() != m_columns.size()) {
        m_sort.clear();
        m_groupColumns.clear();
    }
    // Another table or view starts without preview rows until it asks for them.
    if (table != m_table || view != m_view)
        m_autoPreview = false;
    m_table = table;
    m_columns = columns;
    m_view = view;
    // Runs parallel to m_columns and holds each column's field index, or -1 where the column has
    // no field or the table lacks it. Looking the fields up here spares a search by name for each
    // cell.
    m_fieldIndex.clear();
    for (const GridColumn &c : m_columns) {
        int index = -1;
        if (table && !c.Field.isEmpty()) {
            const Field f = table->FindField(c.Field);
            index = f.IsValid() ? f.Index() : -1;
        }
        m_fieldIndex.append(index);
    }
    // Prepare runs with table and columns in place but before the rows are counted, so that a
    // filter or an order it sets is counted in.
    if (Prepare)
        Prepare();
    countRows();
    buildGroups();
    if (table) {
        connect(table, &Table::DataSetChanged, this, &TableGridModel::tableChanged);
        connect(table, &Table::CurrentChanged, this, [this] {
            // The current record's values may have changed: repaint its row.
            const int row = m_table && m_table->Active() ? RowOfKey(m_table->CurrentKey()) : -1;
            // RowOfKey gives a record number, which IndexOfRecord turns into the right index even
            // when the record sits under a group.
            if (row >= 0 && !m_columns.isEmpty())
                Q_EMIT dataChanged(IndexOfRecord(row, 0), IndexOfRecord(row, int(m_columns.size()) - 1));
        });
        // When the table is destroyed the model shows no rows but keeps its columns and view.
        connect(table, &QObject::destroyed, this, [this] { SetTable(nullptr, m_columns, m_view); });
    }
    endResetModel();
}

void TableGridModel::SetAutoPreview(bool on)
{
    // Contacts have no preview rows, so switching them on there counts as off.
    on = on && m_view != GridViewKind::Contacts;
    if (on == m_autoPreview)
        return;
    // The rows change their height: views lay them out anew.
    beginResetModel();
    m_autoPreview = on;
    endResetModel();
}

QString TableGridModel::PreviewText(int row) const
{
    if (!m_autoPreview)
        return QString();
    // With this option, Inbox messages whose Status is not 0 get no preview.
    if (m_view == GridViewKind::Inbox && Options().chkAutoPreviewOnlyUnread &&
        fieldValue(row, QStringLiteral("Status")).toString() != QLatin1String("0"))
        return QString();
    QString text = fieldValue(row, QStringLiteral("PlainTextBody")).toString();
    int start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char(' ') || text.at(start) == QLatin1Char('\r') ||
                                   text.at(start) == QLatin1Char('\n')))
        ++start;
    // Leading blanks and line breaks are skipped before the cut, so they use up none of the
    // PreviewMaxChars. A body made up of them alone gives an empty text.
    return text.mid(start, PreviewMaxChars);
}

int TableGridModel::SortState(int column) const
{
    for (const ColumnSort &s : m_sort)
        if (s.column == column)
            return s.descending ? SortDescending : SortAscending;
    return SortNone;
}

// Without KeepOthers the list starts empty, so the column becomes the one sort column, or with
// SortNone all sorting ends. With KeepOthers a column already sorted keeps its rank and changes
// its direction, and a new one goes last.
void TableGridModel::SetSortState(int column, int state, bool KeepOthers)
{
    if (column < 0 || column >= m_columns.size())
        return;
    QVector<ColumnSort> sort;
    if (KeepOthers)
        sort = m_sort;
    int at = -1;
    for (int i = 0; i < sort.size(); ++i)
        if (sort[i].column == column)
            at = i;
    if (state == SortNone) {
        if (at >= 0)
            sort.remove(at);
    } else if (at >= 0) {
        sort[at].descending = state == SortDescending;
    } else {
        sort.append({column, state == SortDescending});
    }
    SetSortColumns(sort);
}

// Keeps the first entry for a column and drops repeats, numbers out of range and columns without a
// field. SortFieldNames relies on this, as it uses the numbers unchecked.
void TableGridModel::SetSortColumns(const QVector<ColumnSort> &sort)
{
    QVector<ColumnSort> checked;
    for (const ColumnSort &s : sort) {
        bool twice = false;
        for (const ColumnSort &c : checked)
            twice = twice || c.column == s.column;
        if (!twice && s.column >= 0 && s.column < m_columns.size() && !m_columns[s.column].Field.isEmpty())
            checked.append(s);
    }
    reorder([&] { m_sort = checked; });
}

void TableGridModel::ClickSort(int column, bool Add)
{
    const int state = SortState(column);
    // An ascending column turns descending, and any other state turns ascending, so clicking does
    // not lead back to unsorted.
    SetSortState(column, state == SortAscending ? SortDescending : SortAscending, Add);
}

// Builds the table's order, such as "A ASC NOCASE;B DESC NOCASE" for grouping by A and sorting by
// B downwards. Grouped fields must lead, because a group covers an unbroken run of records.
QString TableGridModel::SortFieldNames() const
{
    // Grouped columns first (each as it is sorted, else ascending), then the
    // other sorted columns.
    QStringList parts;
    auto part = [this](int column, bool descending) {
        return m_columns[column].Field + (descending ? QStringLiteral(" DESC NOCASE") : QStringLiteral(" ASC NOCASE"));
    };
    for (int c : m_groupColumns)
        parts << part(c, SortState(c) == SortDescending);
    for (const ColumnSort &s : m_sort)
        if (!m_groupColumns.contains(s.column))
            parts << part(s.column, s.descending);
    return parts.join(QLatin1Char(';'));
}

// Sets the table's order anew from the sort and group columns already held, for when something
// else has changed it.
void TableGridModel::ApplyOrder() { reorder([] {}); }

void TableGridModel::applySort()
{
    if (!m_table)
        return;
    try {
        if (m_sort.isEmpty() && m_groupColumns.isEmpty())
            restoreBaseOrder();
        else
            m_table->SetIndexFieldNames(SortFieldNames());
    } catch (const std::exception &e) {
        // A column whose field the table lacks sorts nothing.
        LogError(Routine("TableGridModel.applySort"), e);
    }
}

// Index field names take precedence; the index name is used when the table had none at the start.
void TableGridModel::restoreBaseOrder()
{
    if (!m_table)
        return;
    try {
        if (!m_baseIndexFieldNames.isEmpty())
            m_table->SetIndexFieldNames(m_baseIndexFieldNames);
        else
            m_table->SetIndexName(m_baseIndexName);
    } catch (const std::exception &e) {
        LogError(Routine("TableGridModel.restoreBaseOrder"), e);
    }
}

void TableGridModel::tableChanged()
{
    // While reorder runs, the table may report the new order here. A second reset inside the open
    // one would break the model's begin and end pairs.
    if (m_resetting)
        return;
    beginResetModel();
    countRows();
    buildGroups();
    endResetModel();
}

// Gets the row count the cheapest way at hand: a count already known, else the leading records
// with the full count to follow, else a full count at once.
void TableGridModel::countRows()
{
    m_countPending = false;
    ++m_countGeneration;
    if (!m_table || !m_table->Active()) {
        m_rows = 0;
        return;
    }
    // Groups are built from the whole set's counts.
    const int known = m_groupColumns.isEmpty() ? m_table->KnownRecordCount() : -1;
    const int leading = m_groupColumns.isEmpty() && known < 0 ? m_table->LeadingRecords() : 0;
    if (known >= 0) {
        m_rows = known;
    } else if (leading > 0) {
        // The first screen shows now; the count and the scroll range follow
        // once the events waiting (the paint among them) have run.
        m_rows = leading;
        m_countPending = true;
        // Each count raises the generation, so a timer left over from an earlier count finds
        // another number and does nothing. If a count of generation 5 is pending and the table
        // changes, generation 6 is in force when that timer fires.
        const quint64 generation = m_countGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_countGeneration)
                finishCount();
        });
    } else {
        m_rows = m_table->RecordCount();
    }
}

// Replaces the provisional row count by the real one. The timer calls it, and so do methods that
// need the full count earlier.
void TableGridModel::finishCount()
{
    if (!m_countPending)
        return;
    // Cleared before counting, so that a call coming in meanwhile returns at once instead of
    // counting twice.
    m_countPending = false;
    ++m_countGeneration;
    int count = m_rows;
    try {
        if (m_table && m_table->Active())
            count = m_table->RecordCount();
    } catch (const std::exception &e) {
        // The rows read stay; a refresh counts again.
        LogError(Routine("TableGridModel.finishCount"), e);
    }
    // The rows shown are the first of the set, so the rest can be added at the end and selection
    // and scroll position survive. With 50 rows shown and 1200 counted, rows 50 to 1199 are
    // inserted. They go under the root, as a count is left pending just when there are no groups.
    if (count > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginResetModel();
        m_rows = count;
        endResetModel();
    }
    // Sent even if the number stayed the same or the count failed, so a listener need not wait for
    // a change of rows.
    Q_EMIT RecordCountKnown();
}

// Gives the full count and may therefore insert rows or reset the model while it runs. rowCount
// gives the provisional number instead and has no such effect.
int TableGridModel::RecordCount() const
{
    if (m_countPending)
        const_cast<TableGridModel *>(this)->finishCount();
    return m_rows;
}

void TableGridModel::reorder(const std::function<void()> &change)
{
    // One reset for the change and the new order of the table it causes.
    m_resetting = true;
    beginResetModel();
    // The change must come first, since applySort reads the new columns. The count comes before
    // the groups, because buildGroups checks its total against m_rows.
    change();
    applySort();
    countRows();
    buildGroups();
    endResetModel();
    m_resetting = false;
    // The reset covers the rows; this lets the header show the new sort marks. qMax keeps the last
    // section valid when there are no columns.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, int(m_columns.size()) - 1));
    Q_EMIT SortChanged();
}

// ---- grouping ----

void TableGridModel::SetGroupColumns(const QVector<int> &columns)
{
    QVector<int> checked;
    for (int c : columns)
        if (c >= 0 && c < m_columns.size() && !m_columns[c].Field.isEmpty() && !checked.contains(c))
            checked.append(c);
    if (checked == m_groupColumns)
        return;
    reorder([&] { m_groupColumns = checked; });
}

// Puts the column at the given level, or innermost when Level is out of range. The column is taken
// out first, so Level counts the others: with groups {2, 4}, GroupBy(4, 0) gives {4, 2}.
void TableGridModel::GroupBy(int column, int Level)
{
    QVector<int> columns = m_groupColumns;
    columns.removeAll(column);
    if (Level < 0 || Level > columns.size())
        Level = int(columns.size());
    columns.insert(Level, column);
    SetGroupColumns(columns);
}

void TableGridModel::Ungroup(int column)
{
    QVector<int> columns = m_groupColumns;
    columns.removeAll(column);
    SetGroupColumns(columns);
}

// Builds the group tree from one counting query, without reading the records. The query must use
// the table's filter and order, because a group's place is worked out by adding up the counts
// before it. Callers hold a model reset open, as clearing m_groups deletes the nodes that indexes
// point to.
void TableGridModel::buildGroups()
{
    m_groups.clear();
    m_leaves.clear();
    if (m_groupColumns.isEmpty() || !m_table || !m_table->Active() || m_rows == 0)
        return;
    try {
        Database *db = m_table->GetDatabase();
        QVariantList params;
        QString where;
        // The table's own filter goes into the query, or the counts would include records the grid
        // does not show.
        if (m_table->Filtered() && !m_table->Filter().isEmpty())
            where = QStringLiteral(" WHERE (") + db->FilterToSql(m_table->TableName(), m_table->Filter(), params) +
                    QLatin1Char(')');
        QStringList columns, groupBy, orderBy;
        QVector<bool> text;
        for (int c : m_groupColumns) {
            const QString field = m_columns[c].Field;
            const FieldDef *fd = m_table->Def().field(field);
            const bool isText = fd && (fd->type == FieldType::String || fd->type == FieldType::Memo);
            const QString name = Database::QuoteName(fd ? fd->name : field);
            // Text is grouped and ordered without regard to case, to match the NOCASE in
            // SortFieldNames.
            const QString collate = isText ? QStringLiteral(" COLLATE NOCASE") : QString();
            columns << name;
            groupBy << name + collate;
            orderBy << name + collate + (SortState(c) == SortDescending ? QStringLiteral(" DESC") : QString());
            text << isText;
        }
        const SqlResult r = db->Select(QStringLiteral("SELECT %1, COUNT(*) FROM %2%3 GROUP BY %4 ORDER BY %5")
                                           .arg(columns.join(QStringLiteral(", ")),
                                                Database::QuoteName(m_table->TableName()), where,
                                                groupBy.join(QStringLiteral(", ")), orderBy.join(QStringLiteral(", "))),
                                       params);
        const int levels = int(m_groupColumns.size());
        // Holds the open group of each level while the result is read. The nodes are owned by
        // their sibling lists and stay in place when those lists grow.
        std::vector<GroupNode *> path(levels, nullptr);
        // Null equals only null, so records without a value form a group apart from those with an
        // empty text. Text is compared without case, as in the query.
        auto same = [&](const QVariant &a, const QVariant &b, bool isText) {
            if (a.isNull() || b.isNull())
                return a.isNull() && b.isNull();
            return isText ? UpperCase(a.toString()) == UpperCase(b.toString()) : a == b;
        };
        int record = 0;
        // Each result row is one combination of values with its count. The rows (x, 1, 3), (x, 2,
        // 2), (y, 1, 4) give x from record 0 with 5 records and y from record 5 with 4; the
        // last-level groups start at 0, 3 and 5.
        for (int i = 0; i < r.rowCount(); ++i) {
            const int count = r.value(i, levels).toInt();
            bool fresh = false;
            for (int level = 0; level < levels; ++level) {
                const QVariant value = r.value(i, level);
                // Once one level has changed, those below start anew even if their value is the
                // same: the 1 under y is not the 1 under x.
                if (!fresh && path[level] && same(path[level]->value, value, text[level]))
                    continue;
                fresh = true;
                auto node = std::make_unique<GroupNode>();
                node->value = value;
                node->column = m_groupColumns[level];
                node->first = record;
                node->parent = level > 0 ? path[level - 1] : nullptr;
                auto &siblings = level > 0 ? path[level - 1]->children : m_groups;
                // The position among the siblings is kept so that parent() can make the node's
                // index without a search.
                node->row = int(siblings.size());
                path[level] = node.get();
                siblings.push_back(std::move(node));
                // Leaves are added in record order, so they are sorted by their first record,
                // which the binary search in IndexOfRecord needs.
                if (level == levels - 1)
                    m_leaves.push_back(path[level]);
            }
            // The count goes to the open group of every level, so an outer group ends up with the
            // sum of its inner ones.
            for (int level = 0; level < levels; ++level)
                path[level]->count += count;
            record += count;
        }
        if (record != m_rows) {
            // The table and the count disagree (changed in between): the
            // records show ungrouped until the next refresh.
            m_groups.clear();
            m_leaves.clear();
        }
    } catch (const std::exception &) {
        // If the query fails, the tree is dropped whole and the records show ungrouped. Both lists
        // go together, since m_leaves points into m_groups.
        m_groups.clear();
        m_leaves.clear();
    }
}

// An index carries a pointer to the group above it, not to its own node, and null at the top
// level. The node is found as that group's child at the index's row; null means the index is a
// record or invalid.
TableGridModel::GroupNode *TableGridModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || m_groups.empty())
        return nullptr;
    auto *parentNode = static_cast<GroupNode *>(index.internalPointer());
    const auto &siblings = siblingsUnder(parentNode);
    if (parentNode && parentNode->children.empty())
        return nullptr;   // a record under a last-level group
    return index.row() < int(siblings.size()) ? siblings[index.row()].get() : nullptr;
}

const std::vector<std::unique_ptr<TableGridModel::GroupNode>> &TableGridModel::siblingsUnder(GroupNode *parent) const
{
    return parent ? parent->children : m_groups;
}

bool TableGridModel::IsGroupRow(const QModelIndex &index) const { return nodeOf(index) != nullptr; }

int TableGridModel::GroupRecordCount(const QModelIndex &index) const
{
    const GroupNode *node = nodeOf(index);
    return node ? node->count : 0;
}

// Joins caption and value, as in "Flag: 2". Dates and multi-line texts are made readable, with a
// date of 0 left blank, and other kinds show the stored value.
QString TableGridModel::groupText(const GroupNode *node) const
{
    const GridColumn &c = m_columns[node->column];
    QString value;
    if (c.Kind == GridCellKind::Date) {
        const double date = node->value.toDouble();
        value = date == 0 ? QString() : DateTimeToStr(date);
    } else if (c.Kind == GridCellKind::Memo || c.Kind == GridCellKind::Recipients) {
        value = OneLine(node->value.toString());
    } else {
        value = node->value.toString();
    }
    return ColumnMenuCaption(c) + QStringLiteral(": ") + value;
}

QModelIndex TableGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return QModelIndex();
    if (!parent.isValid()) {
        const int rows = m_groups.empty() ? m_rows : int(m_groups.size());
        return row < rows ? createIndex(row, column, nullptr) : QModelIndex();
    }
    // As is usual in Qt models, children hang under column 0 alone.
    GroupNode *node = parent.column() == 0 ? nodeOf(parent) : nullptr;
    if (!node)
        return QModelIndex();
    // A group without inner groups is of the last level, and its rows are the records it counts.
    const int rows = node->children.empty() ? node->count : int(node->children.size());
    return row < rows ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex TableGridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || m_groups.empty())
        return QModelIndex();
    // The stored pointer is already the parent's node. The parent's index in turn carries the
    // pointer to the group above it.
    auto *node = static_cast<GroupNode *>(child.internalPointer());
    return node ? createIndex(node->row, 0, node->parent) : QModelIndex();
}

bool TableGridModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

// Turns an index into a record number from 0, or -1 for group rows and for indexes of another
// model. Under groups it adds the row to the group's first record: row 1 in a group starting at 3
// is record 4.
int TableGridModel::RecordOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    auto *parentNode = static_cast<GroupNode *>(index.internalPointer());
    if (m_groups.empty())
        return parentNode ? -1 : (index.row() < m_rows ? index.row() : -1);
    if (!parentNode || !parentNode->children.empty())
        return -1;
    return parentNode->first + index.row();
}

// The reverse of RecordOf. With leaves starting at 0, 3 and 5, record 4 stops the search at 5; the
// leaf before it starts at 3, so the row is 1.
QModelIndex TableGridModel::IndexOfRecord(int record, int column) const
{
    if (record < 0 || record >= m_rows || column < 0 || column >= m_columns.size())
        return QModelIndex();
    if (m_groups.empty())
        return createIndex(record, column, nullptr);
    // The last group that starts at or before the record.
    auto it = std::upper_bound(m_leaves.begin(), m_leaves.end(), record,
                               [](int r, const GroupNode *g) { return r < g->first; });
    if (it == m_leaves.begin())
        return QModelIndex();
    GroupNode *leaf = *(it - 1);
    return record < leaf->first + leaf->count ? createIndex(record - leaf->first, column, leaf) : QModelIndex();
}

void TableGridModel::Refresh()
{
    if (m_table && m_table->Active())
        m_table->Refresh();
    // Called whether or not the table was refreshed, so that a closed table leaves the grid
    // without rows.
    tableChanged();
}

int TableGridModel::ColumnByName(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name == name)
            return i;
    return -1;
}

// Gives the record number from 0, or -1 if the key is negative or not among the rows. The number
// is no index row when groups are shown; IndexOfRecord translates it.
int TableGridModel::RowOfKey(qint64 key) const
{
    if (!m_table || !m_table->Active() || key < 0)
        return -1;
    const int recNo = m_table->RecNoOfKey(key);
    // The record may lie beyond the leading rows shown so far, so the full count is fetched before
    // giving up on it.
    if (recNo > m_rows && m_countPending)
        const_cast<TableGridModel *>(this)->finishCount();
    return recNo > 0 && recNo <= m_rows ? recNo - 1 : -1;
}

qint64 TableGridModel::KeyOfRow(int row) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows)
        return -1;
    return m_table->KeyAt(row + 1);
}

int TableGridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_groups.empty() ? m_rows : int(m_groups.size());
    const GroupNode *node = parent.column() == 0 ? nodeOf(parent) : nullptr;
    if (!node)
        return 0;
    return node->children.empty() ? node->count : int(node->children.size());
}

int TableGridModel::columnCount(const QModelIndex &parent) const
{
    // Records have no children and so report no columns beneath them.
    return !parent.isValid() || nodeOf(parent) ? int(m_columns.size()) : 0;
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows cannot be selected, so a selection holds records alone.
    if (IsGroupRow(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Reads a cell as stored. A row or column out of range, a column without a field and a failed read
// all give an empty value, so painting goes on without an exception.
QVariant TableGridModel::value(int row, int column) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows || column < 0 || column >= m_columns.size())
        return QVariant();
    const int field = m_fieldIndex.value(column, -1);
    if (field < 0)
        return QVariant();
    try {
        return const_cast<Table *>(m_table.data())->ValueAt(row + 1, field);
    } catch (...) {
        return QVariant();
    }
}

// Reads a field by its name, whether or not a column shows it, for rules that depend on other
// fields of the record.
QVariant TableGridModel::fieldValue(int row, const QString &field) const
{
    if (!m_table || !m_table->Active() || row < 0 || row >= m_rows)
        return QVariant();
    Table *table = const_cast<Table *>(m_table.data());
    const Field f = table->FindField(field);
    if (!f.IsValid())
        return QVariant();
    try {
        return table->ValueAt(row + 1, f.Index());
    } catch (...) {
        return QVariant();
    }
}

bool TableGridModel::senderNameVisible() const
{
    const int column = ColumnByName(QStringLiteral("dxgMessagesSenderFullName"));
    return column >= 0 && m_columns[column].Visible;
}

bool TableGridModel::columnVisible(GridCellKind kind) const
{
    for (const GridColumn &c : m_columns)
        if (c.Kind == kind)
            return c.Visible;
    return false;
}

int TableGridModel::glyphImage(int row, int column, bool &reminder) const
{
    reminder = false;
    const GridColumn &c = m_columns[column];
    if (!IsImageCell(c.Kind))
        return -1;   // a text cell: nothing to read
    const QVariant v = value(row, column);
    switch (c.Kind) {
    case GridCellKind::MessageGlyph: {
        const int flag = fieldValue(row, QStringLiteral("Flag")).toInt();
        // In the History view this column holds the history code, so the status is read from its
        // own field. In the other views the column's value is the status itself.
        const int status = m_view == GridViewKind::History ? fieldValue(row, QStringLiteral("Status")).toInt()
                                                        : v.toInt();
        const int code = m_view == GridViewKind::History ? v.toInt() : 0;
        // The error text is read just for failed Outbox messages, the one case where it affects
        // the image.
        const bool refused = m_view == GridViewKind::Outbox && status == 9 &&
                             RefusedForGood(fieldValue(row, FieldNames::Outbox::LastError).toString());
        return MessageGlyphImage(m_view, status, code, flag, columnVisible(GridCellKind::Flag),
                                 Options().PauseMessageSending, refused, reminder);
    }
    case GridCellKind::Attachments: {
        const QString text = v.toString();
        return !text.isEmpty() && text != QLatin1String("0") ? 82 : -1;
    }
    case GridCellKind::Urgent:
        // The value may be a real boolean or a text, so a true one is put into words first and
        // both pass the same test. Text that cannot be read as a boolean counts as not urgent.
        return StringToBooleanDef(v.toBool() ? QStringLiteral("True") : v.toString(), false) ? 79 : -1;
    case GridCellKind::Flag: {
        const int flag = v.toInt();
        reminder = true;
        return flag > 0 ? flag - 1 : -1;
    }
    case GridCellKind::ContactGlyph:
        return ContactGlyphImage(fieldValue(row, QStringLiteral("UserSentDate")).toDouble(),
                                 fieldValue(row, QStringLiteral("AdminSentCount")).toInt(), Now(),
                                 Options().ExpiredUserStatusMonths, Options().StarStatus1Star,
                                 Options().StarStatus2Star);
    default:
        return -1;
    }
}

QString TableGridModel::CellText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns[column];
    if (IsImageCell(c.Kind))
        return QString();   // an image cell: no text, nothing to read
    const QVariant v = value(row, column);
    const bool showAddress = Options().chkDisplayEmailInFromColumn;
    switch (c.Kind) {
    case GridCellKind::Memo:
        return OneLine(v.toString());
    case GridCellKind::Date: {
        const double date = v.toDouble();
        return date == 0 ? QString() : DateTimeToStr(date);
    }
    case GridCellKind::Sender:
        return SenderCellText(v.toString(), fieldValue(row, QStringLiteral("SenderFullName")).toString(),
                              senderNameVisible(), showAddress);
    case GridCellKind::Recipients:
        return RecipientsCellText(v.toString(), showAddress);
    case GridCellKind::Size:
        // A size that is no whole number counts as 0.
        return FormatFileSize(StrToIntDef(v.toString(), 0), 1);
    case GridCellKind::Profile: {
        bool ok = false;
        const int profile = v.toString().toInt(&ok);
        // A missing, unreadable or negative number shows the default profile, while 0 shows
        // nothing.
        if (!ok || profile < 0)
            return Options().DefaultProfile;
        return profile == 0 ? QString() : GetProfileName(profile);
    }
    case GridCellKind::DueDate:
        return c.Field.isEmpty() ? QString() : DueDateCellText(v, Now());
    case GridCellKind::CustomField:
        // The column's caption is the name looked up in the memo, so changing the caption changes
        // which line is shown.
        return CustomFieldCellText(v.toString(), c.Caption);
    default:   // plain text (image cells have returned above)
        break;
    }
    return v.toString();
}

bool TableGridModel::rowBold(int row) const
{
    switch (m_view) {
    case GridViewKind::Outbox:
        return true;
    case GridViewKind::Inbox:
    case GridViewKind::Pending:
        // A row with an overdue colour is bold too, even if its Status is no longer 0.
        return fieldValue(row, QStringLiteral("Status")).toInt() == 0 ||
               rowColour(row).isValid();
    default:
        return false;
    }
}

QVariant TableGridModel::rowColour(int row) const
{
    // Only the Pending and Inbox rules colour rows, and only when their
    // colour is set; the clock is read only when a date is compared with it.
    if (m_view != GridViewKind::Pending && m_view != GridViewKind::Inbox)
        return QVariant();
    const LiveSettings &options = Options();
    if (m_view == GridViewKind::Pending && options.PendingMessageOverdueColor != clNone) {
        const double due = fieldValue(row, QStringLiteral("PendingDueDate")).toDouble();
        // A due date of 0 means none is set and is not overdue.
        if (due > 0 && due < Now())
            return ColourOf(options.PendingMessageOverdueColor);
    }
    if (m_view == GridViewKind::Inbox && options.GetReplyOverdueColor() != clNone) {
        const double date = fieldValue(row, QStringLiteral("Date")).toDouble();
        // The date has a time part, so with 3 days a message turns overdue 72 hours after its
        // date, not at midnight.
        if (date > 0 && date < Now() - options.GetReplyOverdueDays())
            return ColourOf(options.GetReplyOverdueColor());
    }
    return QVariant();
}

QVariant TableGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    // Group rows are answered here and go no further, as they have no record. Their text stands in
    // column 0 and their font is bold in every column.
    if (const GroupNode *node = nodeOf(index)) {
        if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return groupText(node);
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    }
    const int row = RecordOf(index);
    if (row < 0)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, column);
    case Qt::ToolTipRole:
        // An Outbox message whose send failed tells why over its whole row.
        if (m_view == GridViewKind::Outbox && fieldValue(row, FieldNames::Outbox::Status).toInt() == 9) {
            const QString error = fieldValue(row, FieldNames::Outbox::LastError).toString().trimmed();
            // Without an error text the tooltip falls back to the cell's own text.
            if (!error.isEmpty())
                return QStringLiteral("Not sent: ") + OutboxErrorShown(error);
        }
        return CellText(row, column);
    case Qt::EditRole:
        // Gives the stored value, not the formatted text shown in the cell.
        return value(row, column);
    case Qt::DecorationRole: {
        bool reminder = false;
        const int image = glyphImage(row, column, reminder);
        if (image < 0)
            return QVariant();
        // The same number means different pictures in the two lists, so the reminder mark from
        // glyphImage decides where to look it up.
        return ImageRegistry::Icon(reminder ? ImageList::Reminder : ImageList::Grid, image);
    }
    case Qt::FontRole: {
        if (m_view == GridViewKind::Contacts || !rowBold(row))
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ForegroundRole:
        return m_view == GridViewKind::Contacts ? QVariant() : rowColour(row);
    case KeyRole:
        return KeyOfRow(row);
    case PreviewRole:
        // The preview belongs to the whole row, so column 0 alone carries it.
        return column == 0 ? QVariant(PreviewText(row)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractItemModel::headerData(section, orientation, role);
    const GridColumn &c = m_columns[section];
    if (role == Qt::DisplayRole) {
        const bool glyph = c.Kind == GridCellKind::MessageGlyph || c.Kind == GridCellKind::ContactGlyph;
        // A header with an image, or over a status column, shows no text; its caption can still be
        // read in the tooltip.
        return c.HeaderImage >= 0 || glyph ? QString() : c.Caption;
    }
    if (role == Qt::DecorationRole && c.HeaderImage >= 0)
        return ImageRegistry::Icon(ImageList::Grid, c.HeaderImage);
    if (role == Qt::ToolTipRole)
        return c.Caption;
    return QVariant();
}
