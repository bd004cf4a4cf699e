#pragma once
// The widgets of the main window's grids: the grid view (preview rows under
// the rows, no built-in type-ahead search), its header (a sort mark on every
// sorted column, clicks with their modifier keys), the group strip above it
// and the column selector.
#include <QHeaderView>
#include <QDialog>
#include <QTreeView>
#include <QWidget>

class QListWidget;
class QLabel;
class QHBoxLayout;
class TableGridModel;

class GridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeaderView(QWidget *parent = nullptr);

Q_SIGNALS:
    // A left click on a section (no drag); Add is true when Shift was held.
    void SortClicked(int logicalIndex, bool Add);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Dragging a header down out of the header starts a drag that the group
    // strip accepts.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_pressed = -1;
    QPoint m_pressPos;
};

class GroupingGridView : public QTreeView {
    Q_OBJECT
public:
    explicit GroupingGridView(QWidget *parent = nullptr);
    GridHeaderView *GridHeader() const { return m_header; }
    // The height of a row's cells, without its preview lines.
    int CellHeight() const;
    // The preview lines under a record's row: as many as its preview text
    // takes at the grid's width, at most the model's PreviewLines; none
    // without a text, for a group row or with preview rows off.
    int PreviewLineCount(const QModelIndex &index) const;
    // The height of a row with its preview lines.
    int RowHeight(const QModelIndex &index) const;

    // Typing in the grid searches through the window's key handler.
    void keyboardSearch(const QString &) override {}
    // A cell already partly in view keeps the columns where they are: a
    // click on a Subject wider than the grid does not push the columns
    // before it out of view.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A new width wraps the preview texts anew.
    void resizeEvent(QResizeEvent *event) override;

private:
    GridHeaderView *m_header;
};

// The strip above a grid that shows its grouped columns, the first level
// first; without grouped columns it asks for a header to be dragged there.
// A column header dropped on it groups by that column; a button's menu
// ungroups.
class GroupStrip : public QWidget {
    Q_OBJECT
public:
    explicit GroupStrip(QTreeView *grid, QWidget *parent = nullptr);
    // Shows the grouped columns of the grid's model.
    void Refresh();

Q_SIGNALS:
    void GroupRequested(int column);
    void UngroupRequested(int column);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QTreeView *m_grid;
    QHBoxLayout *m_layout;
    QLabel *m_hint;
};

// The column selector: the hidden columns of a grid that may be shown; a
// double click (or "Show") shows one. Columns that are not customisable are
// not listed.
class GridColumnSelector : public QDialog {
    Q_OBJECT
public:
    GridColumnSelector(QTreeView *grid, QWidget *parent = nullptr);
    void Refresh();
    QListWidget *List() const { return m_list; }
    // Shows the column of the list's current item.
    void ShowCurrent();

Q_SIGNALS:
    void ColumnShown(int column);

private:
    QTreeView *m_grid;
    QListWidget *m_list;
};
