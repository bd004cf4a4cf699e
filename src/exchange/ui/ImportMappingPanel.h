#pragma once
// The panel of the import wizard on which the user maps the columns of the
// import file to fields: one grid row per column (its heading or first
// value, an example, the destination with its "Specify..." button), the
// header option, Move Up / Move Down and "Guess Best Mapping". The mapping
// itself is ImportFieldMapping.

#include "exchange/ImportFieldMapping.h"

#include <QStyledItemDelegate>
#include <QWidget>

class DestinationCellDelegate;
class GlyphButton;
class QCheckBox;
class QLabel;
class QMenu;
class QTableWidget;

class ImportMappingPanel : public QWidget {
    Q_OBJECT
public:
    explicit ImportMappingPanel(QWidget *parent = nullptr);

    ImportFieldMapping Mapping;

    // Builds the grid for Mapping's kind and rows (see ImportFieldMapping::Build).
    void UpdateImportGrid(bool LoadSaved, bool GuessHeader, bool GuessFields);
    // Back to one empty row.
    void Reset();
    bool HasHeaderRow() const { return Mapping.HasHeaderRow(); }
    QStringList MappingList() const { return Mapping.MappingList(); }
    bool CheckPage() { return Mapping.CheckPage(); }

    // The row selected in the grid (from 0), -1 for none.
    int SelectedRow() const;
    // Opens the destination menu of a row (as the row's "Specify..." button does).
    void PopUpDestinationMenu(int Row);
    // The rectangle of a row's "Specify..." button in the grid's viewport.
    QRect SpecifyButtonRect(int Row) const;

    // Handlers.
    void chkHeaderRowClick();
    void btnUpClick();
    void btnDownClick();
    void lnkGuessMappingClick();
    void tbiSelectFieldClick(int Code);

    QLabel *Label4;
    QTableWidget *grdFieldMap;
    QCheckBox *chkHeaderRow;
    GlyphButton *btnUp;
    GlyphButton *btnDown;
    QLabel *lnkGuessMapping;
    QMenu *popSelectField;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Refill();
    void LayOutColumns();
    void RebuildMenu();
    void Move(int Delta);
    int m_menuRow = -1;
    DestinationCellDelegate *m_delegate = nullptr;
};

// Draws a destination cell: the caption (grey for "Ignore this Field") and a
// push-button face labelled "Specify..." at its right end.
class DestinationCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The button's rectangle inside a cell.
    static QRect ButtonRect(const QRect &cell, const QFontMetrics &metrics);
    // The rectangle of the caption, left of the button.
    static QRect TextRect(const QRect &cell, const QFontMetrics &metrics);
};
