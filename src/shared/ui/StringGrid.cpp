/*
 * Turns a table widget into a grid whose headings are ordinary cells: Qt's own headers are hidden,
 * and IsFixedCell decides which cells SetCells makes unselectable and the delegate paints as
 * headings. UpdateColumnWidths applies the width mode on a resize, on a change of the mode or auto
 * column, and before painting until a first run has succeeded. Setting texts, margins or the
 * column count does not call it, so a caller that needs new widths then must do so.
 */
#include "shared/ui/StringGrid.h"

#include <QHeaderView>
#include <QPainter>

namespace {
const QString kDots = QStringLiteral("...");
}

StringGrid::StringGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Lets computed widths go down to one pixel; the style's minimum section size would otherwise
    // hold narrow columns wider.
    horizontalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setColumnCount(5);
    setRowCount(5);
    for (int c = 0; c < 5; ++c)
        setColumnWidth(c, 64);
    verticalHeader()->setDefaultSectionSize(24);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate, so the grid is made its parent to have it deleted.
    setItemDelegate(new StringGridDelegate(this));
}

void StringGrid::SetFixedRows(int n)
{
    // Only repaints: cells already filled keep the item flags SetCells gave them, so set the fixed
    // counts before the texts.
    m_fixedRows = qMax(0, n);
    viewport()->update();
}

void StringGrid::SetFixedCols(int n)
{
    m_fixedCols = qMax(0, n);
    viewport()->update();
}

void StringGrid::SetAutoWidthColumn(int v)
{
    m_autoWidthColumn = v;
    UpdateColumnWidths();
}

void StringGrid::SetAutoColumnWidthMode(AutoColumnWidthModes v)
{
    m_mode = v;
    UpdateColumnWidths();
}

QString StringGrid::Cells(int col, int row) const
{
    // QTableWidget takes the row first, this class the column first. A cell that never got a text
    // may have no item and reads as empty.
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::SetCells(int col, int row, const QString &text)
{
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem(text);
        setItem(row, col, it);
    } else {
        it->setText(text);
    }
    if (IsFixedCell(col, row))
        it->setFlags(it->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsSelectable);
}

void StringGrid::SetDefaultColWidth(int width)
{
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

QString StringGrid::EllipsizedText(const QFontMetrics &fm, const QString &text, int available)
{
    if (fm.horizontalAdvance(text) <= available)
        return text;
    QString t = text;
    // With 10 pixels for each character and 60 available, "ab cdef" is cut to "ab " and, with the
    // space removed, shown as "ab...". The cut stops at one character, so in a very narrow cell
    // the result can still be too wide.
    while (t.size() >= 2 && fm.horizontalAdvance(t + kDots) > available)
        t.chop(1);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t + kDots;
}

QVector<int> StringGrid::SetAutoColumn(QVector<int> widths, int autoColumn, int w, int lineWidth)
{
    const int count = widths.size();
    if (autoColumn < 0 || autoColumn >= count)
        return widths;
    widths[autoColumn] = w;
    if (count < 2)
        return widths;
    int r = 0;
    for (int c = 0; c < count; ++c)
        r += widths[c] + lineWidth;
    // What remains is the present widths of the other columns plus one line for each column, the
    // auto column included. Widths of 50, 50, 50 with column 0 set to 80 and a line of 1 leave
    // 103: column 1 gets 103 / 2 - 1 = 50, and the last gets 103 - 50 - 1 = 52. When the auto
    // column is itself the last, no other column takes the rest.
    r -= w;
    if (r <= 0)
        return widths;
    for (int c = 0; c < count; ++c) {
        if (c == autoColumn)
            continue;
        if (c == count - 1) {
            widths[c] = r - lineWidth;
        } else {
            widths[c] = r / (count - 1) - lineWidth;
            r -= widths[c];
        }
    }
    return widths;
}

void StringGrid::UpdateColumnWidths()
{
    // Setting widths can show or hide the scroll bar and so resize the viewport, which comes back
    // here through resizeEvent; the flag stops that recursion.
    if (m_inWidths || columnCount() == 0)
        return;
    m_inWidths = true;
    const int line = GridLineWidth();
    const int client = viewport()->width();
    const int count = columnCount();
    QVector<int> widths(count);
    for (int c = 0; c < count; ++c)
        widths[c] = columnWidth(c);
    const bool validAuto = m_autoWidthColumn >= 0 && m_autoWidthColumn < count;
    switch (m_mode) {
    case acwNone:
        break;
    case acwEqualWidths:
        // Whole pixels only: 200 pixels over 3 columns give 66 each and leave 2 unused.
        SetDefaultColWidth(client / count);
        break;
    case acwAutoSizeColumn:
        if (validAuto) {
            int w = client;
            for (int c = 0; c < count; ++c)
                if (c != m_autoWidthColumn)
                    w -= widths[c] + line;
            // In a viewport of 300 with other columns of 80 and 100, 118 remain and w is 117. When
            // the others leave too little, the minimum of 12 gives 11.
            w = qMax(w, m_minimumAutoColumnWidth) - line;
            widths = SetAutoColumn(widths, m_autoWidthColumn, w, line);
            for (int c = 0; c < count; ++c)
                setColumnWidth(c, widths[c]);
        }
        break;
    case acwFitToColumnTextWidth:
        if (validAuto) {
            int widest = 0;
            for (int r = 0; r < rowCount(); ++r) {
                QFont f = font();
                // Bold text is wider, so this condition must match the one in
                // StringGridDelegate::paint, or headings are measured in the wrong font.
                f.setBold((IsFixedCell(m_autoWidthColumn, r) && m_boldFixedRows) || (r == 0 && m_boldTopRow &&
                                                                                   IsFixedCell(m_autoWidthColumn, r)));
                widest = qMax(widest, QFontMetrics(f).horizontalAdvance(Cells(m_autoWidthColumn, r)));
            }
            const int w = widest + 2 * m_textMargin + line;
            widths = SetAutoColumn(widths, m_autoWidthColumn, w, line);
            for (int c = 0; c < count; ++c)
                setColumnWidth(c, widths[c]);
        }
        break;
    }
    m_widthsDone = true;
    m_inWidths = false;
}

void StringGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    UpdateColumnWidths();
}

void StringGrid::paintEvent(QPaintEvent *event)
{
    if (!m_widthsDone)
        UpdateColumnWidths();
    QTableWidget::paintEvent(event);
}

StringGridDelegate::StringGridDelegate(StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void StringGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = index.column();
    const int row = index.row();
    const bool fixed = m_grid->IsFixedCell(col, row);
    const QPalette &pal = option.palette;
    QFont font = option.font;
    font.setBold((fixed && m_grid->BoldFixedRows()) || (fixed && row == 0 && m_grid->BoldTopRow()));

    QColor back = pal.color(QPalette::Base);
    QColor fore = pal.color(QPalette::Text);
    // Tested before the selection, so a heading keeps its colours even when its cell is selected.
    if (fixed) {
        back = pal.color(QPalette::Button);
        fore = pal.color(QPalette::WindowText);
    } else if (option.state & QStyle::State_Selected) {
        back = pal.color(QPalette::Highlight);
        fore = pal.color(QPalette::HighlightedText);
    }
    painter->save();
    painter->fillRect(option.rect, back);
    painter->setFont(font);
    painter->setPen(fore);
    QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(font);
    if (m_grid->EllipsesForWideText() && (fixed || !m_grid->Editable()))
        text = StringGrid::EllipsizedText(
            fm, text, option.rect.width() - 2 * m_grid->TextMargin() - m_grid->GridLineWidth());
    // Centres the line by hand, since drawText with a point takes the baseline: a cell 24 high
    // with a 16 high font starts 4 down, and the ascent is added to that.
    const int top = option.rect.top() + (option.rect.height() - fm.height()) / 2;
    painter->drawText(QPoint(option.rect.left() + m_grid->TextMargin(), top + fm.ascent()), text);
    painter->restore();
}
