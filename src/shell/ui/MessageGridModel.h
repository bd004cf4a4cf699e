#pragma once
#include "platform/DateTime.h"
#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QVector>

class Table;

// How a grid column shows its field.
enum class TGridCellKind {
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

struct TGridColumn {
    QString Name;      // objectName-style column name (dxgMessagesSubject)
    QString Field;     // bound field; empty = unbound
    QString Caption;
    TGridCellKind Kind = TGridCellKind::Text;
    int Width = 100;
    bool Visible = true;
    bool Customizable = true;   // listed in the column menus
    int HeaderImage = -1;       // Grid image shown in the header (no caption)
};

// What a message grid shows: the rules of its cells and rows depend on it.
enum class TGridView { Inbox, Pending, Outbox, History, Contacts };

// The program's grids over a Table: one row per record of the table's current
// order and filter, read by position without moving the cursor (so only the
// rows on screen are read). The model follows the table's change signals.
// Display: the cell texts of the grid rules; Decoration: the glyphs;
// Font: the row's bold rule; Foreground: the overdue colours; Edit: the raw
// value of the field; KeyRole: the record's Index.
class TTableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { KeyRole = Qt::UserRole + 1 };

    explicit TTableGridModel(QObject *parent = nullptr);

    // Binds the model to a table and its columns (table may be nullptr).
    void SetTable(Table *table, const QVector<TGridColumn> &columns, TGridView view);
    Table *GetTable() const { return m_table.data(); }
    TGridView View() const { return m_view; }
    const QVector<TGridColumn> &Columns() const { return m_columns; }
    TGridColumn &Column(int i) { return m_columns[i]; }
    int ColumnByName(const QString &name) const;

    // The row of the record with that Index; -1 when not shown.
    int RowOfKey(qint64 key) const;
    qint64 KeyOfRow(int row) const;
    // The text of a cell as the grid shows it.
    QString CellText(int row, int column) const;
    // Re-reads the table (the view's "Refresh").
    Q_INVOKABLE void Refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVariant value(int row, int column) const;
    QVariant fieldValue(int row, const QString &field) const;
    bool columnVisible(TGridCellKind kind) const;
    bool senderNameVisible() const;
    int glyphImage(int row, int column, bool &reminder) const;
    bool rowBold(int row) const;
    QVariant rowColour(int row) const;
    void tableChanged();

    QPointer<Table> m_table;
    QVector<TGridColumn> m_columns;
    QVector<int> m_fieldIndex;
    TGridView m_view = TGridView::Inbox;
    int m_rows = 0;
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
QString DueDateCellText(const QVariant &Value, TDateTime Today);
// Status images of the message and contact grids (Grid list; Reminder list
// when reminder is set).
int MessageGlyphImage(TGridView View, int Status, int HistoryCode, int Flag, bool FlagColumnVisible,
                      bool SendingPaused, bool &Reminder);
int ContactGlyphImage(TDateTime UserSentDate, int AdminSentCount, TDateTime Now, int ExpiredMonths, int Star1,
                      int Star2);
