#pragma once
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVector>

// A grid of texts addressed as Cells(column, row), the first FixedRows rows
// and FixedCols columns drawn as headings, with optional automatic column
// widths and "..." for texts wider than their cell.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    enum AutoColumnWidthModes { acwNone, acwEqualWidths, acwAutoSizeColumn, acwFitToColumnTextWidth };
    Q_ENUM(AutoColumnWidthModes)

    Q_PROPERTY(bool BoldTopRow READ BoldTopRow WRITE SetBoldTopRow)
    Q_PROPERTY(bool BoldFixedRows READ BoldFixedRows WRITE SetBoldFixedRows)
    Q_PROPERTY(bool EllipsesForWideText READ EllipsesForWideText WRITE SetEllipsesForWideText)
    Q_PROPERTY(int TextMargin READ TextMargin WRITE SetTextMargin)
    Q_PROPERTY(int AutoWidthColumn READ AutoWidthColumn WRITE SetAutoWidthColumn)
    Q_PROPERTY(int MinimumAutoColumnWidth READ MinimumAutoColumnWidth WRITE SetMinimumAutoColumnWidth)
    Q_PROPERTY(AutoColumnWidthModes AutoColumnWidthMode READ AutoColumnWidthMode WRITE SetAutoColumnWidthMode)

    explicit StringGrid(QWidget *parent = nullptr);

    bool BoldTopRow() const { return m_boldTopRow; }
    void SetBoldTopRow(bool v) { m_boldTopRow = v; viewport()->update(); }
    bool BoldFixedRows() const { return m_boldFixedRows; }
    void SetBoldFixedRows(bool v) { m_boldFixedRows = v; viewport()->update(); }
    bool EllipsesForWideText() const { return m_ellipses; }
    void SetEllipsesForWideText(bool v) { m_ellipses = v; viewport()->update(); }
    int TextMargin() const { return m_textMargin; }
    void SetTextMargin(int v) { m_textMargin = v; viewport()->update(); }
    int AutoWidthColumn() const { return m_autoWidthColumn; }
    void SetAutoWidthColumn(int v);
    int MinimumAutoColumnWidth() const { return m_minimumAutoColumnWidth; }
    void SetMinimumAutoColumnWidth(int v) { m_minimumAutoColumnWidth = v; }
    AutoColumnWidthModes AutoColumnWidthMode() const { return m_mode; }
    void SetAutoColumnWidthMode(AutoColumnWidthModes v);

    // The grid's shape: ColCount x RowCount cells, the first rows and columns fixed.
    int ColCount() const { return columnCount(); }
    void SetColCount(int n) { setColumnCount(n); }
    int RowCount() const { return rowCount(); }
    void SetRowCount(int n) { setRowCount(n); }
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int GridLineWidth() const { return 1; }
    bool IsFixedCell(int col, int row) const { return row < m_fixedRows || col < m_fixedCols; }
    bool Editable() const { return editTriggers() != QAbstractItemView::NoEditTriggers; }

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);
    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int width) { setColumnWidth(col, width); }
    // Sets every column to the width.
    void SetDefaultColWidth(int width);

    // Recomputes the column widths by AutoColumnWidthMode now.
    void UpdateColumnWidths();

    // The text shown in a cell TextWidth pixels wide (the whole cell less
    // margins and grid line): cut from its end while it has at least 2
    // characters until it fits with "...", trailing spaces removed, "..." added.
    static QString EllipsizedText(const QFontMetrics &fm, const QString &text, int available);
    // The widths after the auto column was set to W: the other columns share
    // what the auto column gave up or took (the last column takes the rest).
    static QVector<int> SetAutoColumn(QVector<int> widths, int autoColumn, int w, int lineWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_boldTopRow = false;
    bool m_boldFixedRows = false;
    bool m_ellipses = false;
    int m_textMargin = 4;
    int m_autoWidthColumn = 0;
    int m_minimumAutoColumnWidth = 12;
    AutoColumnWidthModes m_mode = acwNone;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    bool m_widthsDone = false;
    bool m_inWidths = false;
};

// Paints the cells of a StringGrid.
class StringGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StringGridDelegate(StringGrid *grid);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    StringGrid *m_grid;
};
