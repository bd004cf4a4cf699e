#pragma once
// What the respond window and the View Message window ask of the main
// window's message grid (Services().messageGridLink): whether it shows a
// table, where its focused row is, and moving that row. While there is no
// main window, no grid shows any table.
#include <QString>
#include <QVector>
#include <QtGlobal>

class Table;

class MessageGridLink {
public:
    virtual ~MessageGridLink() = default;
    // The grid currently shows this table.
    virtual bool ShowsTable(const Table *table) const = 0;
    // The record with this Index is the grid's focused data row.
    virtual bool IsFocusedMessage(const Table *table, qint64 index) const = 0;
    // Moves the focus to the next or previous data row (group rows skipped)
    // and makes that record the table's current one; false when it cannot.
    virtual bool GotoNext() = 0;
    virtual bool GotoPrevious() = 0;
    // The grid re-reads its data set after a record left it.
    virtual void Resync() = 0;
    virtual bool HasRows() const = 0;
    // The Index of every data row's record, in the grid's order (group rows
    // left out).
    virtual QVector<qint64> RowKeys() const = 0;
    virtual bool FocusedIsFirst() const = 0;
    virtual bool FocusedIsLast() const = 0;
    // Index of the focused row's record; -1 when none.
    virtual qint64 FocusedIndex() const = 0;
    // The main window's skin: 0 standard, 1 XP, other values .NET.
    virtual int UISkin() const = 0;
    // The main window's bracket around a modal window opened from a message
    // view (its timers wait meanwhile).
    virtual void BeforeModalWindow() = 0;
    virtual void AfterModalWindow() = 0;
    // The question before an existing file is replaced; true to replace it.
    virtual bool CheckOverwriteFile(const QString &FileName) = 0;
};
