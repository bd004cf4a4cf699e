#pragma once
#include "platform/DateTime.h"
#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <vector>
#include <QPointer>
#include <QString>
#include <QVector>

class Table;

// How a grid column shows its field.
enum class GridCellKind {
    Text,          // the field's text
    Memo,          // the memo on one line
    Date,          // the shared date text
    MessageGlyph,  // status image of a message (rule by the grid's view)
    Attachments,   // attachment image, no text
    Urgent,        // urgency image, no text
    Flag,          // follow-up flag image, no text
    Sender,        // sender e-mail (with the name column's rule)
    Recipients,    // To recipients on one line
    Size,          // byte count as a file size
    Profile,       // profile name
    DueDate,       // relative day of a pending due date
    ContactGlyph,  // contact status image
    CustomField,   // a contact custom field's value (named by the caption)
};

struct GridColumn {
    QString Name;      // objectName-style column name (dxgMessagesSubject)
    QString Field;     // bound field; empty = unbound
    QString Caption;
    GridCellKind Kind = GridCellKind::Text;
    int Width = 100;
    bool Visible = true;
    bool Customizable = true;   // listed in the column menus
    int HeaderImage = -1;       // Grid image shown in the header (no caption)
};

// What a message grid shows: the rules of its cells and rows depend on it.
enum class GridViewKind { Inbox, Pending, Outbox, History, Contacts };

// The caption of a column in the column menus and the column selector.
QString ColumnMenuCaption(const GridColumn &Column);

// The program's grids over a Table: one row per record of the table's current
// order and filter, read by position without moving the cursor (so only the
// rows on screen are read). The model follows the table's change signals.
// Display: the cell texts of the grid rules; Decoration: the glyphs;
// Font: the row's bold rule; Foreground: the overdue colours; Edit: the raw
// value of the field; KeyRole: the record's Index.
//
// A large set (more records than the table's window holds) is not counted
// when the set changes: the model shows the first records the table has read
// at once, and the count follows on a later pass of the event loop, when the
// rows beyond them are inserted (so views grow their scroll range) and
// RecordCountKnown is emitted. RecordCount and RowOfKey count at once when
// they need the whole set.
//
// Grouped columns make group rows: the table is ordered by the grouped
// columns first, so each group is a run of consecutive records; one SQL
// count per distinct value finds the runs, and a group's records are read
// only when it is expanded and shown.
//
// "Record" below is a record's 0-based place in the table's order.
class TableGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum { KeyRole = Qt::UserRole + 1, PreviewRole };

    explicit TableGridModel(QObject *parent = nullptr);

    // Binds the model to a table and its columns (table may be nullptr);
    // another table or view has no preview rows until SetAutoPreview.
    // Prepare runs once the model no longer follows its old table and before
    // it counts the new one (a filter set there is read once).
    void SetTable(Table *table, const QVector<GridColumn> &columns, GridViewKind view,
                  const std::function<void()> &Prepare = {});
    Table *GetTable() const { return m_table.data(); }
    GridViewKind View() const { return m_view; }
    const QVector<GridColumn> &Columns() const { return m_columns; }
    GridColumn &Column(int i) { return m_columns[i]; }
    int ColumnByName(const QString &name) const;

    // ---- preview rows ----
    // Preview rows show the start of each message's plain-text body under
    // its row (PreviewRole of column 0).
    bool AutoPreview() const { return m_autoPreview; }
    void SetAutoPreview(bool on);
    // The preview text of a row: at most PreviewMaxChars characters of the
    // body without leading blanks and line breaks; empty for a read Inbox
    // message when only unread messages are previewed.
    QString PreviewText(int row) const;
    static constexpr int PreviewMaxChars = 1000;
    // A row shows as many preview lines as its text takes, at most these.
    static constexpr int PreviewLines = 3;

    // ---- sorting ----
    // Sort states of a column, as the layout file stores them.
    enum { SortNone = 0, SortDescending = 1, SortAscending = 2 };
    struct ColumnSort {
        int column;
        bool descending;
    };
    // The sorted columns, the one that sorts first first.
    const QVector<ColumnSort> &SortColumns() const { return m_sort; }
    int SortState(int column) const;
    // Sets a column's sort state; without KeepOthers it becomes the only
    // sorted column. A column that was sorted keeps its precedence.
    void SetSortState(int column, int state, bool KeepOthers);
    // Sets all sort states at once (in order of precedence).
    void SetSortColumns(const QVector<ColumnSort> &sort);
    // A header click: an unsorted column sorts ascending, a sorted one turns
    // round; with Add (Shift held) the other sorted columns stay.
    void ClickSort(int column, bool Add);
    // The table's order for the sorted columns ("Date ASC NOCASE;..."); empty
    // when no column is sorted.
    QString SortFieldNames() const;
    // Orders the table again as the sorted and grouped columns say, after
    // something else gave it another order (a processing run's index).
    void ApplyOrder();

    // ---- grouping ----
    // The grouped columns, the first level first.
    const QVector<int> &GroupColumns() const { return m_groupColumns; }
    // A column's grouping level; -1 when not grouped.
    int GroupIndex(int column) const { return int(m_groupColumns.indexOf(column)); }
    // Sets all grouping levels at once.
    void SetGroupColumns(const QVector<int> &columns);
    // Groups by a column at the last level (or at Level).
    void GroupBy(int column, int Level = -1);
    void Ungroup(int column);
    bool IsGroupRow(const QModelIndex &index) const;
    // The number of records under a group row.
    int GroupRecordCount(const QModelIndex &index) const;

    // The record of the record with that Index; -1 when not shown.
    int RowOfKey(qint64 key) const;
    qint64 KeyOfRow(int row) const;
    // The grid index of a record; invalid when not shown.
    QModelIndex IndexOfRecord(int record, int column = 0) const;
    QModelIndex IndexOfKey(qint64 key, int column = 0) const { return IndexOfRecord(RowOfKey(key), column); }
    // The record of a grid index; -1 for a group row or an invalid index.
    int RecordOf(const QModelIndex &index) const;
    qint64 KeyOf(const QModelIndex &index) const { return KeyOfRow(RecordOf(index)); }
    // The number of records shown (all groups together); counts at once when
    // the count is still to follow.
    int RecordCount() const;
    // The records are counted on a later pass of the event loop; until then
    // the model holds the first records only.
    bool CountPending() const { return m_countPending; }
    // Whether the model shows any record (never counts).
    bool HasRecords() const { return m_rows > 0; }
    // The text of a cell as the grid shows it.
    QString CellText(int row, int column) const;
    // Re-reads the table (the view's "Refresh").
    Q_INVOKABLE void Refresh();
    // Takes the table's records as they are now, also while the table holds
    // back its change signals (a modal window works on it).
    void Resync() { tableChanged(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The sort states changed (the table was ordered anew).
    void SortChanged();
    // A count that followed the first records is known: RecordCount is the whole set's.
    void RecordCountKnown();

private:
    struct GroupNode {
        QVariant value;
        int column = -1;
        int first = 0;    // the group's first record
        int count = 0;
        int row = 0;      // the place among its siblings
        GroupNode *parent = nullptr;
        std::vector<std::unique_ptr<GroupNode>> children;   // empty at the last level
    };
    // The node a grid index stands for; nullptr for a record row.
    GroupNode *nodeOf(const QModelIndex &index) const;
    const std::vector<std::unique_ptr<GroupNode>> &siblingsUnder(GroupNode *parent) const;
    void buildGroups();
    QString groupText(const GroupNode *node) const;
    void applySort();
    void restoreBaseOrder();
    // Runs a change of the sort or grouping under one model reset.
    void reorder(const std::function<void()> &change);
    QVariant value(int row, int column) const;
    QVariant fieldValue(int row, const QString &field) const;
    bool columnVisible(GridCellKind kind) const;
    bool senderNameVisible() const;
    int glyphImage(int row, int column, bool &reminder) const;
    bool rowBold(int row) const;
    QVariant rowColour(int row) const;
    void tableChanged();
    // Sets m_rows for the table's set: at once when it is known or cheap,
    // else the first records now and the count on a later pass.
    void countRows();
    void finishCount();

    QPointer<Table> m_table;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldIndex;
    GridViewKind m_view = GridViewKind::Inbox;
    int m_rows = 0;
    QVector<ColumnSort> m_sort;
    QVector<int> m_groupColumns;
    std::vector<std::unique_ptr<GroupNode>> m_groups;
    // The last-level groups in order, for finding a record's group.
    std::vector<GroupNode *> m_leaves;
    bool m_autoPreview = false;
    bool m_resetting = false;
    bool m_countPending = false;
    quint64 m_countGeneration = 0;
    // The table's own order, given back when no column sorts it.
    QString m_baseIndexName;
    QString m_baseIndexFieldNames;
};

// One line of a recipients cell: the name (or the name and address in angle
// brackets when ShowAddress), or the address when there is no name; ", "
// appended to a non-empty result with AddComma.
QString FormatRecipientCellText(const QString &Text, bool AddComma, bool ShowAddress);
// The text of a To recipients cell: every line of a multi-line value
// formatted and joined by ", ".
QString RecipientsCellText(const QString &Value, bool ShowAddress);
// The sender cell: the address when the name column shows or the name is
// empty; otherwise the name, or name and address when ShowAddress.
QString SenderCellText(const QString &Address, const QString &Name, bool NameColumnVisible, bool ShowAddress);
// The value of the custom field Name in a contact's CustomFields memo ("NAME=value" lines).
QString CustomFieldCellText(const QString &Memo, const QString &Name);
// The text of a pending due-date cell ("None" for the no-due-date value).
QString DueDateCellText(const QVariant &Value, SerialDateTime Today);
// Status images of the message and contact grids (Grid list; Reminder list
// when reminder is set). An Outbox message whose send failed shows whether
// it waits for its next attempt or was refused for good.
int MessageGlyphImage(GridViewKind View, int Status, int HistoryCode, int Flag, bool FlagColumnVisible,
                      bool SendingPaused, bool RefusedForGood, bool &Reminder);
int ContactGlyphImage(SerialDateTime UserSentDate, int AdminSentCount, SerialDateTime Now, int ExpiredMonths, int Star1,
                      int Star2);
