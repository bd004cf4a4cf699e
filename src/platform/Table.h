#pragma once
#include "platform/DateTime.h"
#include "platform/TableSchema.h"
#include <QByteArray>
#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <unordered_map>

class Database;
class FullTextRowWriter;
class SqlStatement;
class Table;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// A field of a Table's current record (or of the record being edited). A small
// handle: it reads and writes through its table, so it stays valid while the
// cursor moves. Reads of NULL give 0, "", false, 0.0 or empty bytes.
//
// Conversions: AsString of a number
// is its decimal text, of a Boolean "True"/"False", of a Date/DateTime the
// regional short date (and long time); SetAsString of a number field parses
// the text (EConvertError when it is none; an empty text writes NULL).
// Writes need the Edit or Insert state (else EDatabaseError, DbErrorState).
// String(n) values are cut to n characters, Smallint values are clamped to
// -32768..32767, Integer values to the 32-bit range, Date values lose their time.
class Field {
public:
    Field() = default;
    Field(Table *table, int index) : m_table(table), m_index(index) {}

    bool IsValid() const { return m_table != nullptr && m_index >= 0; }
    int Index() const { return m_index; }
    QString FieldName() const;
    FieldType DataType() const;
    int Size() const;
    QString DisplayLabel() const;   // the def's label, else the field name

    bool IsNull() const;
    QVariant Value() const;          // the stored value (a null QVariant for NULL)
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    SerialDateTime AsDateTime() const;
    double AsFloat() const;
    QByteArray AsBytes() const;

    void SetValue(const QVariant &value);   // a null QVariant writes NULL
    void SetAsString(const QString &value);
    void SetAsInteger(qint64 value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(SerialDateTime value);
    void SetAsFloat(double value);
    void SetAsBytes(const QByteArray &value);
    void Clear();

private:
    Table *m_table = nullptr;
    int m_index = -1;
};

// The cursor over one table of a Database: the record-at-a-time interface
// that the program's data code is written against.
//
// Order: by the primary key "Index" (IndexName empty), by a named index of the
// TableDef (its case-insensitive and descending options honoured), or by
// field names (IndexFieldNames). Records with equal keys follow in "Index" order.
//
// Filter: a filter text (see FilterParser.h), applied
// while Filtered is on. Comparisons of text are case-insensitive (the
// program's tables all filter that way) unless SetFilterCaseInsensitive(false).
// A filter that cannot be understood is refused at SetFilter with
// EDatabaseError (DbErrorFilter or DbErrorField); the old filter stays.
// Setting the filter of an open filtered table (even to the same text), or
// switching Filtered, applies it anew and moves to the first record.
//
// The cursor holds a window of the ordered keys under the filter (a few
// hundred around the current record, with the values they are ordered by)
// and reads further keys by their order values as it moves, and rows on
// demand through a small cache, so a table of any size opens fast and a new
// record takes its place without counting the table. RecordCount, RecNo and
// reads by position count with SQL when the window does not hold the whole
// set, once, and keep the figures in step with this cursor's own Post and
// Delete. Changes by other Tables or by SQL are seen after Refresh (and
// after this cursor's own Post/Delete).
//
// A filter change reads no keys at once (unless an AfterScroll handler needs
// the first record): the first use reads the window it needs, so that Last
// after a new filter reads only the last records.
//
// Navigation: First sets Bof; Next at the last record sets
// Eof and stays there; Prior at the first sets Bof; on an empty set both are
// set. RecNo is 1-based (0 when there is no record).
//
// Where the cursor lands:
// - After Post it stays on the posted record, wherever the order puts it.
//   When the posted record does not pass the active filter, it leaves the
//   set and the cursor goes to the record that follows the place the posted
//   record had (an edited record: its old place; a new record: the place it
//   would take), or to the new last record when there is none after it.
// - After Delete it goes to the record after the deleted one; when the deleted
//   record was the last, to the new last record with Eof set (so that
//   "while not Eof: Delete or Next" loops end).
// - After Cancel of an insert it returns to the record that was current.
//
// Notifications: the std::function events below are the table's event
// handlers (one handler each; a handler that raises
// aborts the operation for the Before... events). The Qt signals serve views:
// DataSetChanged when the set of records or their order changed, CurrentChanged
// when the cursor moved or the current record's values changed. While controls
// are disabled (DisableControls, counted) the two signals are held back and
// one DataSetChanged follows the last EnableControls.
// The value a field of the definition holds once written through a Field
// (text cut to the field's size, integers clamped, dates without their
// time, see Field); a null QVariant for NULL. Raises EConvertError for a
// value the field cannot hold.
QVariant NormalizeFieldValue(const FieldDef &field, const QVariant &value);
// The INSERT (Inserting) or UPDATE ... WHERE "Index" = ? of a table's fields
// marked in Written (one byte a field, in the definition's order), with one
// "?" a field.
QString RowWriteSql(const TableDef &def, const QByteArray &written, bool inserting);

class Table : public QObject {
    Q_OBJECT
public:
    // The table's definition is taken from the database (Database::TableDefinition).
    Table(Database *database, const QString &tableName, QObject *parent = nullptr);
    Table(Database *database, const TableDef &def, QObject *parent = nullptr);
    ~Table() override;

    Database *GetDatabase() const { return m_database.data(); }
    const TableDef &Def() const { return m_def; }
    QString TableName() const { return m_def.name; }

    // ---- open / close ----
    // Opens the cursor on the first record. Raises when the database is not
    // open or the table is missing (DbErrorNoTable) or damaged.
    void Open();
    // Cancels a pending edit and closes.
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    DataSetState State() const { return m_state; }

    // ---- order ----
    QString IndexName() const { return m_indexName; }
    // "" = primary order. Unknown names raise DbErrorField. Keeps the current record.
    void SetIndexName(const QString &indexName);
    // Orders by these fields ("A;B"); the options of a named index with the
    // same fields are used when there is one, else those of an index that
    // leads with them. "" or "Index" = primary order. A field may be followed
    // by ASC or DESC and NOCASE ("Date DESC;Subject NOCASE"), which override
    // the index's options.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &fieldNames);

    // ---- filter ----
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filterText);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void SetFilterCaseInsensitive(bool value);

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by Distance records (negative backwards); returns the distance moved.
    int MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    // The number of records in the set (counted with SQL, once, when the set
    // is larger than the cursor's window).
    int RecordCount() const;
    // How many keys the cursor holds now: bounded, however large the set and
    // however many records were appended.
    int WindowSize() const { return int(m_keys.size()); }
    // The number of records when it is known without counting them (the
    // window holds the whole set, or the set was counted); -1 otherwise.
    int KnownRecordCount() const;
    // How many of the set's first records the window holds (read once after
    // a filter change): a lower bound of RecordCount that costs no count.
    int LeadingRecords() const;
    int RecNo() const;
    // Moves to the record at that 1-based position (clamped).
    void SetRecNo(int recNo);

    // The "Index" of the current record; -1 when none (or a new record not yet posted).
    qint64 CurrentKey() const;
    // Moves to the record with that "Index" when it is in the set; false otherwise (the cursor stays).
    bool GotoKey(qint64 key);
    // Locate (KeyFields "A;B", one value or a QVariantList of values):
    // moves to the first record in the current order and filter whose fields
    // equal the values; CaseInsensitive compares text without case (ASCII);
    // PartialKey lets each text value match the start of the field. NULL
    // counts as the empty value. False (cursor unchanged) when none matches.
    bool Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = LocateOptions());
    // The "Index" of the record Locate would move to; -1 when none. The
    // cursor stays, and a pending edit is left alone.
    qint64 FindKey(const QString &keyFields, const QVariant &keyValues, LocateOptions options = LocateOptions());

    // ---- fields ----
    int FieldCount() const { return m_def.fields.size(); }
    // Raises EDatabaseError (DbErrorField) naming the field when unknown.
    Field FieldByName(const QString &fieldName);
    // An invalid Field when unknown.
    Field FindField(const QString &fieldName);
    Field Fields(int index);

    // ---- editing ----
    // Starts a new record (NULL fields). Append and Insert differ only in
    // name: the new record takes its place by the order when posted.
    void Append();
    void Insert();
    // Starts editing the current record; on an empty set it starts a new
    // record instead. Nothing in the Edit/Insert state.
    void Edit();
    // Writes the record being edited or inserted. On failure (disk full, a
    // unique index) the state and the values stay, so the caller may Cancel
    // or retry; nothing else is changed.
    void Post();
    void Cancel();
    // Writes the current record's own "Index" into the field, as Edit,
    // setting the field and Post would: for a new record that names itself
    // (a message's internal id, the number of an attachment set). The cursor
    // stays on the record. Raises as Post does; DbErrorState outside the
    // Browse state or without a current record.
    void WriteKeyInto(const QString &fieldName);
    // Deletes the current record (a pending edit is cancelled first).
    void Delete();
    // Whether a field was written since Edit/Append.
    bool Modified() const { return m_modified; }

    // Re-reads the key list and rows; keeps the current record by key (or the
    // one that now stands at its place).
    void Refresh();

    // ---- views ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Reads of any record of the set by 1-based position, without moving the cursor.
    qint64 KeyAt(int recNo);
    int RecNoOfKey(qint64 key);   // 0 when not in the set
    QVariant ValueAt(int recNo, int fieldIndex);

    // ---- transactions (through the database) ----
    void StartTransaction();
    void Commit();
    void Rollback();

    // ---- event handlers ----
    std::function<void(Table &)> AfterOpen;
    std::function<void(Table &)> BeforeClose;
    std::function<void(Table &)> AfterClose;
    std::function<void(Table &)> OnNewRecord;    // after Append/Insert set up the new record
    std::function<void(Table &)> BeforeEdit;
    std::function<void(Table &)> BeforePost;
    std::function<void(Table &)> AfterPost;
    std::function<void(Table &)> AfterCancel;
    std::function<void(Table &)> BeforeDelete;
    std::function<void(Table &)> AfterDelete;
    std::function<void(Table &)> AfterScroll;    // the current record changed by navigation

Q_SIGNALS:
    void DataSetChanged();
    void CurrentChanged();
    void StateChanged(DataSetState state);

private:
    friend class Field;
    friend class Database;

    using Row = QVector<QVariant>;
    using Values = QVector<QVariant>;   // a record's values of the order's fields

    void requireActive(const char *what) const;
    void requireEditing(const char *what) const;
    // Reads the window anew: around KeepKey when it is in the set, else at the
    // place that Place (order values of the same order) takes, else at the start.
    void reloadKeys(qint64 keepKey, const Values *place = nullptr);
    // After a filter change: the window is read at first use (ensureWindow).
    void applyFilterChange();
    void ensureWindow() const;
    const Row *currentRow();
    const Row *rowForKey(qint64 key);
    // Reads the record at RecNo (Key) together with the records after it
    // whose keys are at hand, in one statement, when it is not read yet.
    void readRowsFrom(int recNo, qint64 key);
    const Row *cacheRow(qint64 key, const Row &row);
    QVariant readField(int index);
    void writeField(int index, const QVariant &value);
    QVariant normalizeValue(int index, const QVariant &value) const;
    qint64 findKey(const QString &keyFields, const QVariant &keyValues, LocateOptions options, Values *orderVals);
    // Makes the record current: from the window, else a window read around it (Vals: its order values).
    void moveToKey(qint64 key, const Values &vals);
    QString orderBySql(bool reversed = false) const;
    QString whereSql(QVariantList &params) const;
    // Whether SQLite can read the records in the order along an index.
    bool orderHasIndex() const;
    Values orderValues(const Row &row) const;
    // The condition for the records beyond the point (Vals, Key) in the order
    // (Forward) or before it.
    QString beyondSql(const Values &vals, qint64 key, bool forward, QVariantList &params) const;
    // Runs a key query: "Index" and the order values of each row, appended.
    void runKeyQuery(const QString &sql, const QVariantList &params, QVector<qint64> &keys, QVector<Values> &vals);
    QString keySelectSql(const QString &cond, bool reversed, bool offset = false) const;
    // Up to Limit records beyond the point, nearest first; true when there are more.
    bool fetchBeyond(const Values &vals, qint64 key, bool forward, int limit, QVector<qint64> &keys, QVector<Values> &out);
    void loadEdge(bool tail);
    // The first WindowChunk + 1 records of the order (of the reversed order
    // when Tail), read from the full-text index by key; false when that
    // cannot be shown to be the order's first records.
    bool edgeInKeyOrder(bool tail, QVector<qint64> &keys, QVector<Values> &vals);
    // A window around the point; returns the place of the point in it (the
    // point's own key is in the window when IncludeKey).
    int loadAround(const Values &vals, qint64 key, bool includeKey);
    bool extendForward();
    bool extendBackward();
    void trimWindow();
    // The order values of the record when it is in the set (filter applied).
    bool memberValues(qint64 key, Values &vals);
    // -1, 0 or 1: how the point (a, ka) sorts against (b, kb).
    int compareOrder(const Values &a, qint64 ka, const Values &b, qint64 kb) const;
    // The first place in the window whose record sorts after the point.
    int placeInWindow(const Values &vals, qint64 key) const;
    int countSet() const;
    int windowStart() const;
    void forgetPositions();
    // A pending edit is posted (when a field was written) or dropped, as before any move.
    void settleEdit();
    void setPosition(int pos, bool scrolled);
    // One record on (Forward) or back; at the end of the set the cursor stays
    // and the end flag of that side is set.
    void step(bool Forward);
    void setState(DataSetState state);
    void notifyDataSetChanged();
    void notifyCurrentChanged();
    void invalidateCache();
    void databaseRolledBack();
    void databaseClosing();
    // The field's place in the definition (-1 when unknown), names compared without case.
    int fieldIndexOf(const QString &fieldName) const;
    // The INSERT or UPDATE of the fields marked in Written (one byte a field), prepared once.
    SqlStatement &postStatement(const QByteArray &written, bool inserting, const std::function<QString()> &context);
    bool storedForm(int index, const QVariant &value, QVariant &stored) const;
    // The record this cursor posted last as SQLite now holds it; false when
    // a value's stored form is not plain (it is read back then).
    bool postedRowAsStored(Row &row) const;
    // A prepared statement kept while the table is open (reset before use).
    SqlStatement &cachedStatement(const QString &sql, const QString &context);
    void finalizeStatements();

    struct OrderPart {
        QString field;
        bool caseInsensitive = false;
        bool descending = false;
    };

    QPointer<Database> m_database;
    TableDef m_def;
    DataSetState m_state = DataSetState::Inactive;
    QString m_indexName;
    QString m_indexFieldNames;
    QVector<OrderPart> m_order;
    QString m_filter;
    QString m_filterSql;
    QVariantList m_filterParams;
    QString m_filterCountSql;   // counts the filtered set from the full-text index alone; "" when it cannot
    QString m_filterScanSql;    // the full-text filter for a walk of the order's index; "" when none
    QString m_filterKeysSql;    // lists the full-text filter's keys from the index alone; "" when it cannot
    bool m_filtered = false;
    bool m_filterCaseInsensitive = true;

    mutable bool m_windowPending = false;   // the window is still to be read from the start
    QVector<qint64> m_keys;      // the window: consecutive records of the set
    QVector<Values> m_vals;      // their order values
    bool m_atHead = true;        // the window starts with the set's first record
    bool m_atTail = true;        // and ends with its last
    mutable int m_winStart = 0;  // the set's place of m_keys[0]; -1 not yet counted
    mutable int m_count = -1;    // records in the set; -1 not yet counted
    QVector<qint64> m_viewKeys;  // keys read by position for views, from m_viewStart
    int m_viewStart = -1;
    int m_pos = -1;              // 0-based position in m_keys; -1 when empty
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingDataSetChanged = false;

    std::unordered_map<QString, std::unique_ptr<SqlStatement>> m_statements;
    QString m_rowSql;            // SELECT of one record by key
    QString m_rowsSql;           // SELECT of the records of several keys
    mutable QHash<QString, int> m_fieldIndexes;   // names as callers spell them
    QHash<QByteArray, SqlStatement *> m_insertStatements;   // by the fields written; owned by m_statements
    QHash<QByteArray, SqlStatement *> m_updateStatements;
    std::unique_ptr<FullTextRowWriter> m_fullTextRows;   // made at the first insert
    QHash<qint64, Row> m_cache;
    // The record this cursor posted last, as written (kept in the cache as
    // stored once read), while nothing else was written.
    qint64 m_postedKey = -1;
    Row m_postedRow;
    QVector<bool> m_postedChanged;
    QVector<qint64> m_cacheOrder;
    quint64 m_cacheStamp = 0;

    Row m_editRow;               // the record being edited or inserted
    QVector<bool> m_changed;     // fields written since Edit/Append
    bool m_modified = false;
    qint64 m_editKey = -1;       // the edited record's key
    int m_editPos = -1;          // its place when Edit started / the place of the cursor at Append
};
