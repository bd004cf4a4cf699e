#pragma once
// The main window's message grid as the message views and the respond
// window see it (Services().messageGridLink). It reaches the main window
// (the one registered with the application host) when there is one; without it no grid shows any table.
#include "respond/ui/MessageGridLink.h"

class MainWindow;

class MainMessageGridLink : public MessageGridLink {
public:
    bool ShowsTable(const Table *table) const override;
    bool IsFocusedMessage(const Table *table, qint64 index) const override;
    bool GotoNext() override;
    bool GotoPrevious() override;
    void Resync() override;
    bool HasRows() const override;
    QVector<qint64> RowKeys() const override;
    bool FocusedIsFirst() const override;
    bool FocusedIsLast() const override;
    qint64 FocusedIndex() const override;
    int UISkin() const override;
    void BeforeModalWindow() override;
    void AfterModalWindow() override;
    bool CheckOverwriteFile(const QString &FileName) override;

private:
    // Moves to the next (Step 1) or previous (-1) data row and makes its
    // record the table's current one.
    bool Go(int Step);
    // The focused row is the first (or last) data row, or there is none.
    bool FocusedIsEnd(bool First) const;
};
