#pragma once
// What the respond window and the View Message window ask of the main
// window's message grid: whether it shows a table, where its focused row is,
// and moving that row. The main window registers its grid at start-up; until
// then (and in tests without a main window) no grid shows any table.
#include <QString>
#include <QtGlobal>

class Table;

class TMessageGridLink {
public:
    virtual ~TMessageGridLink() = default;
    // The grid currently shows this table.
    virtual bool ShowsTable(const Table *table) const { Q_UNUSED(table) return false; }
    // The record with this Index is the grid's focused data row.
    virtual bool IsFocusedMessage(const Table *table, qint64 index) const
    {
        Q_UNUSED(table) Q_UNUSED(index) return false;
    }
    // Moves the focus to the next or previous data row (group rows skipped)
    // and makes that record the table's current one; false when it cannot.
    virtual bool GotoNext() { return false; }
    virtual bool GotoPrevious() { return false; }
    // The grid re-reads its data set after a record left it.
    virtual void Resync() {}
    virtual bool HasRows() const { return false; }
    virtual bool FocusedIsFirst() const { return true; }
    virtual bool FocusedIsLast() const { return true; }
    // Index of the focused row's record; -1 when none.
    virtual qint64 FocusedIndex() const { return -1; }
    // The main window's skin: 0 standard, 1 XP, other values .NET.
    virtual int UISkin() const { return 0; }
    // The main window's bracket around a modal window opened from a message
    // view (its timers wait meanwhile).
    virtual void BeforeModalWindow() {}
    virtual void AfterModalWindow() {}
    // The main window's question before an existing file is replaced.
    virtual bool CheckOverwriteFile(const QString &FileName) { Q_UNUSED(FileName) return true; }

    static TMessageGridLink &instance();
    // Installs the main window's grid (not owned); nullptr restores the default.
    static void setInstance(TMessageGridLink *link);
};
