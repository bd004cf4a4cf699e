/*
 * Lets message views step through the main window's message grid and ask where its focus stands.
 * The window is looked up on each call, and its absence gives a plain answer: false, -1, an empty
 * list, or true for being at an end. Grid rows and table records are tied together by key, so a
 * step focuses a row, reads its key and sends the table to that record.
 */
#include "shell/ui/MainMessageGridLink.h"
#include "data/DataModule.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/ui/GridRoutines.h"
#include "shell/AutomationTimers.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/MainWindow.h"
#include <QTreeView>

namespace {

// The data rows of the model in display order (group rows left out).
QList<QModelIndex> DataRows(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QList<QModelIndex> rows;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex node = model->index(r, 0, parent);
        // A row with children is a group, and its rows are added in its place: group A with two
        // rows and then group B with one give A1, A2, B1.
        if (model->hasChildren(node))
            rows += DataRows(model, node);
        else
            rows.append(node);
    }
    return rows;
}

} // namespace

bool MainMessageGridLink::ShowsTable(const Table *table) const
{
    if (!RegisteredMainWindow())
        return false;
    const MainWindow &m = *RegisteredMainWindow();
    // The model and table can match while the window shows something else, so the mode must also
    // lie within 1 to 4.
    return table && m.MessagesModel() && m.MessagesModel()->GetTable() == table && m.GetCurrentMode() >= 1
           && m.GetCurrentMode() <= 4;
}

bool MainMessageGridLink::IsFocusedMessage(const Table *table, qint64 index) const
{
    if (!theDataModule || !ShowsTable(table) || FocusedIndex() != index)
        return false;
    // Reached only when the focus matches. The locate call takes a writable table, hence the cast,
    // so callers should not count on the table keeping its position.
    return theDataModule->LocateMessageByIndex(const_cast<Table *>(table), index, false, false);
}

bool MainMessageGridLink::Go(int Step)
{
    if (!RegisteredMainWindow())
        return false;
    MainWindow &m = *RegisteredMainWindow();
    if (!m.MessagesModel() || !m.dxgMessages)
        return false;
    const bool moved = Step > 0 ? DxGridGotoNext(m.dxgMessages) : DxGridGotoPrevious(m.dxgMessages);
    if (!moved)
        return false;
    // Read after the move, so this is the key of the new row, not of the one just left.
    const qint64 index = FocusedIndex();
    Table *table = m.MessagesModel()->GetTable();
    return index >= 0 && table && table->GotoKey(index);
}

bool MainMessageGridLink::GotoNext() { return Go(1); }
bool MainMessageGridLink::GotoPrevious() { return Go(-1); }

void MainMessageGridLink::Resync()
{
    MainWindow *m = RegisteredMainWindow();
    if (!m)
        return;
    // The table holds back its change signals while a respond window works
    // on it: the grid takes its records as they are now (one that left it is
    // gone) and focuses the table's current record. The filter stays.
    m->ResyncMessageGrid();
    m->UpdateDisplay(false);
}

bool MainMessageGridLink::HasRows() const
{
    return RegisteredMainWindow() && RegisteredMainWindow()->MessagesModel() && RegisteredMainWindow()->MessagesModel()->HasRecords();
}

QVector<qint64> MainMessageGridLink::RowKeys() const
{
    QVector<qint64> keys;
    const MainWindow *m = RegisteredMainWindow();
    if (!m || !m->MessagesModel())
        return keys;
    const TableGridModel &model = *m->MessagesModel();
    for (const QModelIndex &row : DataRows(&model))
        keys.append(model.KeyOf(row));
    return keys;
}

bool MainMessageGridLink::FocusedIsFirst() const { return FocusedIsEnd(true); }
bool MainMessageGridLink::FocusedIsLast() const { return FocusedIsEnd(false); }

// With no window, model, rows or focus, both ends answer true, which tells a caller that there is
// nowhere to step. A focused group row equals no data row and gives false.
bool MainMessageGridLink::FocusedIsEnd(bool First) const
{
    if (!RegisteredMainWindow())
        return true;
    const MainWindow &m = *RegisteredMainWindow();
    if (!m.dxgMessages || !m.dxgMessages->model())
        return true;
    const QList<QModelIndex> rows = DataRows(m.dxgMessages->model());
    // The focus may be in another column, such as row 4, column 3, while DataRows lists column 0;
    // the sibling call below makes the two comparable.
    const QModelIndex current = m.dxgMessages->currentIndex();
    return rows.isEmpty() || !current.isValid()
           || (First ? rows.first() : rows.last()) == current.sibling(current.row(), 0);
}

qint64 MainMessageGridLink::FocusedIndex() const
{
    if (!RegisteredMainWindow())
        return -1;
    const MainWindow &m = *RegisteredMainWindow();
    if (!m.MessagesModel() || !m.dxgMessages)
        return -1;
    return m.MessagesModel()->KeyOf(m.dxgMessages->currentIndex());
}

int MainMessageGridLink::UISkin() const { return Options().UISkin; }

void MainMessageGridLink::BeforeModalWindow()
{
    // Opens the bracket that AfterModalWindow closes, so the two belong on either side of the same
    // modal window.
    if (RegisteredMainWindow())
        RegisteredMainWindow()->Automation().newformpreparation();
}

void MainMessageGridLink::AfterModalWindow()
{
    if (RegisteredMainWindow())
        RegisteredMainWindow()->Automation().AfterDialogDisplay(false, false);
}

bool MainMessageGridLink::CheckOverwriteFile(const QString &FileName) { return ::CheckOverwriteFile(FileName); }
