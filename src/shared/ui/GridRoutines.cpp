/*
 * Walks the rows of a flat or nested model in display order, and builds the grid's navigation,
 * first-letter search and focus helpers on that walk. The moves that select go through
 * DxGridSelectNode, which ignores an invalid node, so an empty model needs no check of its own.
 * The walk stays in column 0, where the rows' children are looked up, and other columns are
 * reached through sibling. The value readers and cell painters stand apart from this and share no
 * state.
 */
#include "shared/ui/GridRoutines.h"
#include "platform/Errors.h"

#include "platform/Hourglass.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// Rows in display order, depth first (expanded or not).
QModelIndex FirstRow(const QAbstractItemModel *m) { return m->index(0, 0); }

// Goes to the first child, else to the next sibling, else climbs until an ancestor has one. With
// group A holding a1 and a2, followed by group B: a2 is row 1, and 1 + 1 is not below A's 2 rows,
// so the walk climbs to A and returns B. Past the last row the climb reaches the invalid root and
// the result is invalid.
QModelIndex NextRow(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (m->rowCount(i) > 0)
        return m->index(0, 0, i);
    QModelIndex cur = i;
    while (cur.isValid()) {
        const QModelIndex parent = cur.parent();
        if (cur.row() + 1 < m->rowCount(parent))
            return m->index(cur.row() + 1, 0, parent);
        cur = parent;
    }
    return QModelIndex();
}

// Takes the last top-level row, then the last child on each level below until a row has no
// children; an empty model gives an invalid index.
QModelIndex LastRow(const QAbstractItemModel *m)
{
    QModelIndex parent;
    QModelIndex last;
    while (m->rowCount(parent) > 0) {
        last = m->index(m->rowCount(parent) - 1, 0, parent);
        parent = last;
    }
    return last;
}

// The reverse of NextRow: a first child leads to its parent, a later row to the deepest last
// descendant of the sibling above. From the top row the parent is invalid, which ends the walk.
QModelIndex PreviousRow(const QAbstractItemModel *m, const QModelIndex &i)
{
    if (!i.isValid())
        return QModelIndex();
    if (i.row() == 0)
        return i.parent();
    QModelIndex cur = m->index(i.row() - 1, 0, i.parent());
    while (m->rowCount(cur) > 0)
        cur = m->index(m->rowCount(cur) - 1, 0, cur);
    return cur;
}

bool IsGroup(const QAbstractItemModel *m, const QModelIndex &i) { return m->rowCount(i.sibling(i.row(), 0)) > 0; }

} // namespace

void RefreshDxGrid(QAbstractItemView *grid)
{
    if (!grid || !grid->model())
        return;
    const Hourglass busy = ShowHourglass();
    QAbstractItemModel *m = grid->model();
    // Looked up first because invokeMethod fails with a warning on a name the model lacks.
    if (m->metaObject()->indexOfMethod("Refresh()") >= 0)
        QMetaObject::invokeMethod(m, "Refresh");
    grid->viewport()->update();
}

bool DxGridIncrementalSearch(QAbstractItemView *grid, QChar typed, int column)
{
    if (!grid || !grid->model() || !typed.isLetterOrNumber())
        return false;
    try {
        const Hourglass busy = ShowHourglass();
        if (column < 0)
            column = grid->currentIndex().isValid() ? grid->currentIndex().column() : -1;
        if (column < 0)
            return false;
        const QAbstractItemModel *m = grid->model();
        const QString prefix = UpperCase(QString(typed));
        // The selection goes before the search, so a miss leaves nothing selected. The search
        // starts at the top each time, not after the current row.
        grid->clearSelection();
        for (QModelIndex row = FirstRow(m); row.isValid(); row = NextRow(m, row)) {
            const QString text = row.sibling(row.row(), column).data(Qt::DisplayRole).toString();
            if (UpperCase(text).startsWith(prefix)) {
                DxGridSelectNode(grid, row.sibling(row.row(), column));
                return true;
            }
        }
    } catch (const std::exception &e) {
        LogError(Routine("DxGridIncrementalSearch"), e);
    } catch (...) {
        LogError(Routine("DxGridIncrementalSearch"), QStringLiteral("Unknown error"));
    }
    return false;
}

void DxGridSelectNode(QAbstractItemView *grid, const QModelIndex &node)
{
    if (!grid || !node.isValid() || !grid->selectionModel())
        return;
    grid->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(node);
}

void DxGridGotoFirst(QAbstractItemView *grid)
{
    if (grid && grid->model())
        DxGridSelectNode(grid, FirstRow(grid->model()));
}

void DxGridGotoLast(QAbstractItemView *grid)
{
    if (grid && grid->model())
        DxGridSelectNode(grid, LastRow(grid->model()));
}

bool DxGridGotoNext(QAbstractItemView *grid)
{
    if (!grid || !grid->model())
        return false;
    const QAbstractItemModel *m = grid->model();
    const QModelIndex current = grid->currentIndex();
    // Without a current row the walk starts at the first one. Groups are then skipped, and when no
    // plain row is left the focus stays where it was.
    QModelIndex next = current.isValid() ? NextRow(m, current.sibling(current.row(), 0)) : FirstRow(m);
    while (next.isValid() && IsGroup(m, next))
        next = NextRow(m, next);
    if (!next.isValid())
        return false;
    DxGridSelectNode(grid, next);
    return true;
}

bool DxGridGotoPrevious(QAbstractItemView *grid)
{
    if (!grid || !grid->model())
        return false;
    const QAbstractItemModel *m = grid->model();
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return false;
    QModelIndex prev = PreviousRow(m, current.sibling(current.row(), 0));
    while (prev.isValid() && IsGroup(m, prev))
        prev = PreviousRow(m, prev);
    if (!prev.isValid())
        return false;
    DxGridSelectNode(grid, prev);
    return true;
}

int DxNodeValueAsInt(const QModelIndex &node, int column)
{
    if (!node.isValid())
        return 0;
    const QVariant v = node.sibling(node.row(), column).data(Qt::EditRole);
    bool ok = false;
    // Text such as "abc" clears ok and yields 0, which a caller cannot tell from a stored 0.
    const int value = v.toInt(&ok);
    return ok ? value : 0;
}

QString DxNodeValueAsString(const QModelIndex &node, int column)
{
    if (!node.isValid())
        return QString();
    const QVariant v = node.sibling(node.row(), column).data(Qt::EditRole);
    return v.isNull() ? QString() : v.toString();
}

SerialDateTime DxNodeValueAsDateTime(const QModelIndex &node, int column, SerialDateTime def)
{
    if (!node.isValid())
        return def;
    const QVariant v = node.sibling(node.row(), column).data(Qt::EditRole);
    if (v.isNull())
        return def;
    // A QDateTime is converted; other types must read as a number, which is taken as the serial
    // value itself, so "45000.5" gives 45000.5 and other text gives def.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().isValid() ? QDateTimeToDateTime(v.toDateTime()) : def;
    if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
        return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

void DxGridFocusFirstIfNone(QAbstractItemView *grid)
{
    if (!grid || !grid->model() || !grid->selectionModel())
        return;
    const QModelIndex first = FirstRow(grid->model());
    if (!first.isValid())
        return;
    const QModelIndex current = grid->currentIndex();
    // NoUpdate moves the focus alone and leaves the selection as it is; DxGridSelectFocused can
    // select the row afterwards.
    if (!current.isValid() || !grid->selectionModel()->isSelected(current))
        grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void DxGridSelectFocused(QAbstractItemView *grid)
{
    if (!grid || !grid->selectionModel())
        return;
    const QModelIndex current = grid->currentIndex();
    if (current.isValid() && !grid->selectionModel()->isSelected(current))
        DxGridSelectNode(grid, current);
}

void DxGridDrawCell(QPainter *p, const QRect &rect, bool selected, const QString &text, bool &done, int imageIndex,
                    std::optional<ImageList> images)
{
    // Set before any drawing, so it is true even when an exception is caught below.
    done = true;
    try {
        const QPalette pal;
        p->fillRect(rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        int start = 2;
        if (images.has_value() && imageIndex >= 0) {
            const QSize size = ImageRegistry::IconSize(*images);
            const QRect at(rect.left() + (rect.width() - size.width()) / 2,
                           rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
            ImageRegistry::Icon(*images, imageIndex).paint(p, at);
            // Counted from the cell's left edge: with a 16 pixel icon in a 100 pixel cell the text
            // starts at 20 and is shortened to 100 - 20 - 2 = 78 pixels.
            start = size.width() + 4;
        }
        if (!text.isEmpty()) {
            const QFontMetrics fm = p->fontMetrics();
            const QString shown = ShortenTextToWidth(fm, text, rect.width() - start - 2);
            p->drawText(QRect(rect.left() + start, rect.top(), rect.width() - start, rect.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    } catch (const std::exception &e) {
        LogError(Routine("DxGridDrawCell"), e);
    } catch (...) {
        LogError(Routine("DxGridDrawCell"), QStringLiteral("Unknown error"));
    }
}

void DxGridDrawTextCell(QPainter *p, const QRect &rect, bool selected, bool &done, const QString &text)
{
    DxGridDrawCell(p, rect, selected, text, done);
}

void DxGridDrawMemoCell(QPainter *p, const QRect &rect, bool selected, const QString &replacement, bool &done,
                        const QString &text)
{
    // Trimming comes first so that line breaks at the ends vanish instead of turning into the
    // replacement. Only CR LF pairs are replaced; a lone LF stays.
    QString t = TrimText(text, true);
    if (!replacement.isEmpty())
        t.replace(QStringLiteral("\r\n"), replacement);
    DxGridDrawTextCell(p, rect, selected, done, t);
}

void DrawSortMark(QPainter *p, const QRect &section, bool ascending, const QWidget *header)
{
    if (section.width() < 14)
        return;
    QStyleOption arrow;
    arrow.initFrom(header);
    // Set after initFrom, which puts the whole header's rectangle into the option. In a section
    // from x 0 to 99 the arrow covers 88 to 95.
    arrow.rect = QRect(section.right() - 11, section.center().y() - 4, 8, 8);
    p->save();
    header->style()->drawPrimitive(ascending ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow, p,
                                   header);
    p->restore();
}
