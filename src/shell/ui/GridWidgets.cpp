/*
 * Connects the mouse and the model of a grouped grid. The header turns a left press into either a
 * sort click or a drag carrying the column number; the strip accepts that drag and asks for
 * grouping, and the selector offers hidden columns. These widgets announce wishes by signal and
 * leave sorting, grouping and unhiding to whoever is connected, so the strip shows a new grouping
 * only after Refresh. Row heights and preview painting share one layout routine and must use the
 * same font, width and line spacing.
 */
#include "shell/ui/GridWidgets.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "shell/ui/MessageGridModel.h"
#include "shared/ui/GridRoutines.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives null for a missing view, a view without a model, or a model of another class; callers test
// for this before using the result.
TableGridModel *GridModel(const QAbstractItemView *view)
{
    return view ? qobject_cast<TableGridModel *>(view->model()) : nullptr;
}

// The data under this type is the logical column number as decimal text, written in
// GridHeaderView::mouseMoveEvent and parsed in GroupStrip::dropEvent; both ends must change
// together.
const char *ColumnMime = "application/x-vandor-grid-column";

// The preview text starts this far right of the row's left edge and ends this
// far left of the grid's right edge.
const int PreviewIndent = 24;
const int PreviewRightMargin = 4;

// Lays a preview text out in lines of Width pixels, Spacing apart, wrapped at
// word boundaries (a word longer than a line anywhere), at most MaxLines;
// returns the number of lines.
int LayOutPreview(QTextLayout &Layout, int Width, int Spacing, int MaxLines)
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(option);
    Layout.beginLayout();
    int lines = 0;
    while (lines < MaxLines) {
        QTextLine line = Layout.createLine();
        // An invalid line means the text is used up; otherwise MaxLines ends the loop and the rest
        // of the text is left out.
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, so it must be set before the next
        // createLine, which continues where this one stopped.
        line.setLineWidth(Width);
        // A fixed pitch keeps the total height at lines * Spacing, which RowHeight counts on: with
        // a spacing of 15 the third line starts at 30.
        line.setPosition(QPointF(0, lines * Spacing));
        ++lines;
    }
    Layout.endLayout();
    return lines;
}

// The preview text of a row with its line breaks as the layout takes them.
QString PreviewLayoutText(const QModelIndex &index)
{
    // The role is asked of column 0, so an index from whichever column yields the same text for
    // the row.
    QString text = index.sibling(index.row(), 0).data(TableGridModel::PreviewRole).toString();
    // The pair goes first; replaced singly, its two characters would give two breaks and an empty
    // line between them. QTextLayout breaks at LineSeparator, not at a plain newline.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("GridHeader"));
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The built-in indicator marks a single section; paintSection draws a mark on every sorted one
    // instead.
    setSortIndicatorShown(false);
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may leave the painter's state changed; restoring it gives DrawSortMark the
    // painter as it came in.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    auto *m = qobject_cast<TableGridModel *>(model());
    const int state = m ? m->SortState(logicalIndex) : TableGridModel::SortNone;
    if (state != TableGridModel::SortNone)
        DrawSortMark(painter, rect, state == TableGridModel::SortAscending, this);
}

void GridHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Stays -1 for other buttons and for the empty space after the last section, which rules out
    // both a sort click and a column drag.
    m_pressed = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

void GridHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared first, so no press is left pending while the base class and the signal's
    // receivers run.
    const int pressed = m_pressed;
    m_pressed = -1;
    const QPoint pos = event->position().toPoint();
    // A click must end near its start and on the same section: from (50, 8) to (53, 10) is 5
    // pixels, a click if the drag distance is 10. The split cursor means a border was grabbed for
    // resizing. This is worked out before the base class handles the release, which may move
    // sections.
    const bool click = event->button() == Qt::LeftButton && pressed >= 0 &&
                       (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance() &&
                       logicalIndexAt(pos) == pressed && cursor().shape() != Qt::SplitHCursor;
    QHeaderView::mouseReleaseEvent(event);
    if (click)
        Q_EMIT SortClicked(pressed, event->modifiers() & Qt::ShiftModifier);
}

void GridHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The pointer must leave by more than the header's height, up or down: pressed at y 10 in a
    // header 20 high, y 30 is still a section move and y 31 starts the drag.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && qAbs(pos.y() - m_pressPos.y()) > height()) {
        const int column = m_pressed;
        // Cleared so that further moves start no second drag and a later release is not taken for
        // a click.
        m_pressed = -1;
        // The header's own section move ends where it started.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), event->globalPosition(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        auto *data = new QMimeData;
        data->setData(QLatin1String(ColumnMime), QByteArray::number(column));
        // Qt disposes of the drag object after the drag, and the drag owns the mime data, so
        // neither is deleted here.
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // Runs until the drop, so the strip's GroupRequested receivers may already have changed
        // the model on return; nothing of the header is used afterwards.
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------

GroupingGridView::GroupingGridView(QWidget *parent) : QTreeView(parent), m_header(new GridHeaderView(this))
{
    setHeader(m_header);
}

int GroupingGridView::CellHeight() const
{
    // At least 18 pixels: a font height of 12 gives 18, one of 16 gives 20.
    return qMax(18, fontMetrics().height() + 4);
}

int GroupingGridView::PreviewLineCount(const QModelIndex &index) const
{
    const TableGridModel *m = GridModel(this);
    if (!m || !m->AutoPreview() || m->IsGroupRow(index))
        return 0;
    const QString text = PreviewLayoutText(index);
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font());
    // A viewport 300 wide leaves 272 for the text; the lower bound of 1 keeps the width positive
    // in a very narrow grid. drawRow must use the same width, or its lines would not match the
    // height.
    return LayOutPreview(layout, qMax(1, viewport()->width() - PreviewIndent - PreviewRightMargin),
                         fontMetrics().lineSpacing(), TableGridModel::PreviewLines);
}

int GroupingGridView::RowHeight(const QModelIndex &index) const
{
    const int lines = PreviewLineCount(index);
    // Two preview lines of 15 under cells of 20 give 20 + 30 + 2 = 52; the extra 2 pixels stay
    // free below the text.
    return CellHeight() + (lines > 0 ? lines * fontMetrics().lineSpacing() + 2 : 0);
}

void GroupingGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect cell = visualRect(index);
    // Only the horizontal overlap counts, and it is taken before the base class scrolls. Its
    // vertical scrolling is kept; only the sideways part is undone.
    const bool inView = cell.isValid() && cell.right() >= 0 && cell.left() < viewport()->width();
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (inView)
        horizontalScrollBar()->setValue(sideways);
}

void GroupingGridView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    const TableGridModel *m = GridModel(this);
    // Wrapping depends on the width alone, so a change of height needs no new layout. The delayed
    // call merges a burst of resizes into one.
    if (m && m->AutoPreview() && event->oldSize().width() != event->size().width())
        scheduleDelayedItemsLayout();
}

void GroupingGridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cells and their background come first; the preview would otherwise be painted over.
    QTreeView::drawRow(painter, option, index);
    const TableGridModel *m = GridModel(this);
    if (!m || !m->AutoPreview() || m->IsGroupRow(index))
        return;
    const QString text = PreviewLayoutText(index);
    if (text.isEmpty())
        return;
    // The preview text runs under the row's cells across the visible width,
    // indented like a cell's text, in blue; the lines are those the row's
    // height was measured for.
    const QRect area(qMax(option.rect.left(), 0) + PreviewIndent, option.rect.top() + CellHeight(),
                     qMax(1, viewport()->width() - PreviewIndent - PreviewRightMargin),
                     option.rect.height() - CellHeight());
    if (area.height() <= 0)
        return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    QTextLayout layout(text, font());
    LayOutPreview(layout, area.width(), fontMetrics().lineSpacing(), TableGridModel::PreviewLines);
    painter->save();
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(0, 0, 160));
    // Keeps text that no longer fits the measured height from running into the next row.
    painter->setClipRect(area);
    layout.draw(painter, area.topLeft());
    painter->restore();
}

// ---------------------------------------------------------------------------

GroupStrip::GroupStrip(QTreeView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    // Built from the grid's name, so the grid must be named before its strip is created.
    setObjectName(grid->objectName() + QStringLiteral("GroupPanel"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Mid));
    setPalette(p);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_hint = new QLabel(QStringLiteral("Drag a column header here to group by that column"), this);
    m_hint->setObjectName(QStringLiteral("lblGroupHint"));
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
    Refresh();
}

void GroupStrip::Refresh()
{
    // Buttons of the grouped columns, then the hint when there are none.
    while (m_layout->count() > 0) {
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately and the hint label lives on for reuse.
        QLayoutItem *item = m_layout->takeAt(0);
        if (item->widget() && item->widget() != m_hint) {
            item->widget()->hide();
            // Refresh may run from this button's own Ungroup action; deleting at once would
            // destroy the menu while its signal is still being delivered.
            item->widget()->deleteLater();
        }
        delete item;
    }
    const TableGridModel *m = GridModel(m_grid);
    const QVector<int> groups = m ? m->GroupColumns() : QVector<int>();
    for (int level = 0; level < groups.size(); ++level) {
        const int column = groups[level];
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btnGroup%1").arg(level));
        button->setText(m->Columns()[column].Caption);
        button->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(button);
        QAction *ungroup = menu->addAction(QStringLiteral("Ungroup"));
        // Captures the column, not the level, as the signal speaks of model columns.
        connect(ungroup, &QAction::triggered, this, [this, column] { Q_EMIT UngroupRequested(column); });
        button->setMenu(menu);
        m_layout->addWidget(button, 0, Qt::AlignLeft);
        button->show();
    }
    m_hint->setVisible(groups.isEmpty());
    m_layout->addWidget(m_hint);
    m_layout->addStretch(100);
}

void GroupStrip::dragEnterEvent(QDragEnterEvent *event)
{
    // Without acceptance here Qt would not deliver the drop.
    if (event->mimeData()->hasFormat(QLatin1String(ColumnMime)))
        event->acceptProposedAction();
}

void GroupStrip::dropEvent(QDropEvent *event)
{
    bool ok = false;
    const int column = QString::fromLatin1(event->mimeData()->data(QLatin1String(ColumnMime))).toInt(&ok);
    // Data that is no number is neither accepted nor announced.
    if (ok) {
        event->acceptProposedAction();
        Q_EMIT GroupRequested(column);
    }
}

// ---------------------------------------------------------------------------

GridColumnSelector::GridColumnSelector(QTreeView *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("dlgColumnSelector"));
    setWindowTitle(QStringLiteral("Customize"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstColumns"));
    layout->addWidget(m_list);
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShowColumn"));
    layout->addWidget(show);
    connect(show, &QPushButton::clicked, this, &GridColumnSelector::ShowCurrent);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &GridColumnSelector::ShowCurrent);
    resize(180, 240);
    Refresh();
}

void GridColumnSelector::Refresh()
{
    m_list->clear();
    const TableGridModel *m = GridModel(m_grid);
    if (!m)
        return;
    for (int i = 0; i < m->Columns().size(); ++i) {
        const GridColumn &c = m->Columns()[i];
        // Sections are asked by logical index, which equals the model's column even after the user
        // has moved them.
        if (!m_grid->header()->isSectionHidden(i) || !c.Customizable || c.Field == QLatin1String("CustomFields") ||
            c.Field.isEmpty())
            continue;
        auto *item = new QListWidgetItem(ColumnMenuCaption(c), m_list);
        // List rows and columns differ: with columns 2 and 5 hidden, row 1 carries 5.
        item->setData(Qt::UserRole, i);
    }
}

void GridColumnSelector::ShowCurrent()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Read before the signal, since refilling the list deletes the item.
    const int column = item->data(Qt::UserRole).toInt();
    Q_EMIT ColumnShown(column);
    // The column leaves the list only if a receiver has unhidden it by now, so ColumnShown needs a
    // direct connection.
    Refresh();
}
