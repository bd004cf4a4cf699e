/*
 * Shows how the columns of an import file map to database fields and lets the user change that
 * mapping. Mapping holds the data; the grid is only a view of it, and Refill rebuilds that view
 * after each change. A click on a destination cell's button passes through eventFilter to
 * PopUpDestinationMenu, and the chosen entry comes back through tbiSelectFieldClick. The button is
 * painted by the delegate and is no widget, so painting and hit testing share one rectangle
 * calculation. UpdateImportGrid must run before the menu has entries, since the constructor fills
 * only the grid.
 */
#include "exchange/ui/ImportMappingPanel.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "settings/ui/SettingsControls.h"
#include "shared/Desktop.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Used both to measure the button and to label it, so the rectangle follows the caption if the
// text is changed.
const QString kSpecify = QStringLiteral("Specify...");
constexpr int kCodeRole = Qt::UserRole;
} // namespace

// ---------------------------------------------------------------------------
// Destination cells

QRect DestinationCellDelegate::ButtonRect(const QRect &cell, const QFontMetrics &metrics)
{
    // The button hugs the right edge and is 13 pixels wider than its label. For a cell with right
    // edge 299, top 0 and bottom 21 and a label of 50, it runs from 234 to 296 across and from 3
    // to 21 down.
    const int label = metrics.horizontalAdvance(kSpecify);
    return QRect(QPoint(cell.right() - 15 - label, cell.top() + 3), QPoint(cell.right() - 3, cell.bottom()));
}

QRect DestinationCellDelegate::TextRect(const QRect &cell, const QFontMetrics &metrics)
{
    const QRect button = ButtonRect(cell, metrics);
    // Keeps 4 pixels free on both sides of the text. With the cell starting at 100 and the button
    // at 234, the text starts at 104 and is 126 wide, ending 4 pixels before the button.
    return QRect(cell.left() + 4, cell.top(), button.left() - cell.left() - 8, cell.height());
}

void DestinationCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QRect button = ButtonRect(option.rect, option.fontMetrics);
    const bool selected = option.state & QStyle::State_Selected;
    // The view uses the same painter for other cells, so the pen set below must not leak out;
    // restore at the end undoes it.
    painter->save();
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    // The test uses the raw code stored with the cell, not its caption. An ignored field is drawn
    // in the disabled text colour even when its row is selected, because this case is tested
    // first.
    const bool ignored = index.data(kCodeRole).toString().trimmed() == QString::number(IgnoreFieldCode);
    painter->setPen(ignored ? option.palette.color(QPalette::Disabled, QPalette::Text)
                            : selected ? option.palette.highlightedText().color()
                                       : option.palette.text().color());
    const QRect text = TextRect(option.rect, option.fontMetrics);
    // No ellipsis is added. A caption that is too long is cut off at the edge of its rectangle and
    // so does not run under the button.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(opt.text, Qt::ElideNone, text.width()));
    QStyleOptionButton face;
    face.rect = button;
    face.text = kSpecify;
    face.state = QStyle::State_Enabled | QStyle::State_Raised;
    face.palette = option.palette;
    face.fontMetrics = option.fontMetrics;
    const QWidget *widget = option.widget;
    // The option may carry no widget, in which case the application's style draws the button.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &face, painter, widget);
    painter->restore();
}

// ---------------------------------------------------------------------------
// The panel

ImportMappingPanel::ImportMappingPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmImportMapping"));
    setWindowTitle(QStringLiteral("Field Mapping"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    Label4 = Named(new QLabel(QStringLiteral("Match the fields in your import file with the destination fields in the "
                                             "Vandor Relay database:"),
                              this),
                   "Label4");
    Label4->setWordWrap(true);
    main->addWidget(Label4);

    auto *row = new QHBoxLayout;
    grdFieldMap = Named(new QTableWidget(this), "grdFieldMap");
    grdFieldMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFieldMap->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFieldMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFieldMap->verticalHeader()->hide();
    grdFieldMap->verticalHeader()->setDefaultSectionSize(22);
    // The vertical bar is always shown, so the usable width does not jump with the number of rows.
    // A horizontal bar is not needed, as LayOutColumns makes the columns fill the width exactly.
    grdFieldMap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdFieldMap->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont bold = grdFieldMap->horizontalHeader()->font();
    bold.setBold(true);
    grdFieldMap->horizontalHeader()->setFont(bold);
    grdFieldMap->horizontalHeader()->setSectionsClickable(false);
    grdFieldMap->horizontalHeader()->setHighlightSections(false);
    // Mouse and resize events of the cell area go to the viewport and not to the table itself, so
    // the filter has to be installed there.
    grdFieldMap->viewport()->installEventFilter(this);
    // Owned by the table as its parent. Assigning a delegate to a column does not transfer
    // ownership, so Refill can attach and detach it freely.
    m_delegate = new DestinationCellDelegate(grdFieldMap);
    row->addWidget(grdFieldMap, 1);
    auto *buttons = new QVBoxLayout;
    btnUp = NamedButton(QStringLiteral("Move Up"), "btnUp", this);
    btnUp->setToolTip(QStringLiteral("Move the selected field up"));
    btnDown = NamedButton(QStringLiteral("Move Down"), "btnDown", this);
    btnDown->setToolTip(QStringLiteral("Move the selected field down"));
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch(1);
    row->addLayout(buttons);
    main->addLayout(row, 1);

    auto *bottom = new QHBoxLayout;
    chkHeaderRow = Named(new QCheckBox(QStringLiteral("File has a row of column headings"), this), "chkHeaderRow");
    chkHeaderRow->setToolTip(QStringLiteral("Set this option if your file has a row of headings, e.g. Email,Name,Date"));
    lnkGuessMapping = Named(new QLabel(QStringLiteral("<a href=\"#\">Guess Best Mapping</a>"), this), "lnkGuessMapping");
    lnkGuessMapping->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lnkGuessMapping->setToolTip(
        QStringLiteral("Detect the correct mapping for the current import file based on the header row "));
    bottom->addWidget(chkHeaderRow);
    bottom->addStretch(1);
    bottom->addWidget(lnkGuessMapping);
    main->addLayout(bottom);

    popSelectField = Named(new QMenu(this), "popSelectField");

    connect(chkHeaderRow, &QCheckBox::clicked, this, &ImportMappingPanel::chkHeaderRowClick);
    connect(btnUp, &QPushButton::clicked, this, &ImportMappingPanel::btnUpClick);
    connect(btnDown, &QPushButton::clicked, this, &ImportMappingPanel::btnDownClick);
    connect(lnkGuessMapping, &QLabel::linkActivated, this, &ImportMappingPanel::lnkGuessMappingClick);
    Refill();
}

// The captions depend on Mapping.Kind, so the menu has to be rebuilt when the kind changes.
// Clearing it also deletes the old actions together with their connections.
void ImportMappingPanel::RebuildMenu()
{
    popSelectField->clear();
    const QVector<int> codes = Mapping.MenuCodes();
    for (int code : codes) {
        if (code == IgnoreFieldCode)
            popSelectField->addSeparator();
        QAction *item =
            popSelectField->addAction(ImportFieldMapping::CodeCaption(Mapping.Kind, QString::number(code)));
        // Gives each entry a predictable object name: code 5 becomes tbiSelectField5, and a
        // negative code becomes tbiSelectFieldIgnore.
        item->setObjectName(QStringLiteral("tbiSelectField%1").arg(code < 0 ? QStringLiteral("Ignore")
                                                                             : QString::number(code)));
        item->setData(code);
        connect(item, &QAction::triggered, this, [this, code] { tbiSelectFieldClick(code); });
    }
}

void ImportMappingPanel::LayOutColumns()
{
    const int width = grdFieldMap->viewport()->width();
    const int columns = grdFieldMap->columnCount();
    // Resize events can arrive before Refill has set up the columns, so other column counts are
    // left alone.
    if (columns < 2 || columns > 3)
        return;
    // With headings the field names and the examples take 30 % of the width
    // each and the destinations the rest; without, the two columns share it.
    const int share = columns == 3 ? width * 30 / 100 : width / 2;
    // The last column takes what is left and so absorbs the rounding. At a width of 333 with
    // headings, the first two get 99 each and the last gets 135.
    int rest = width;
    for (int c = 0; c < columns - 1; ++c) {
        grdFieldMap->setColumnWidth(c, share);
        rest -= share;
    }
    grdFieldMap->setColumnWidth(columns - 1, rest);
}

void ImportMappingPanel::Refill()
{
    // Clearing the grid drops the selection, so the row is remembered here and selected again at
    // the end if it still exists.
    const int selected = SelectedRow();
    const bool header = Mapping.HasHeaderRow();
    {
        // The box is only being matched to the mapping, so its signals are held back and nothing
        // takes this for a change by the user.
        const QSignalBlocker block(chkHeaderRow);
        chkHeaderRow->setChecked(header);
    }
    const int columns = header ? 3 : 2;
    grdFieldMap->clear();
    // The column count is set before the labels, because labels beyond the existing columns would
    // be ignored.
    grdFieldMap->setColumnCount(columns);
    grdFieldMap->setHorizontalHeaderLabels(header ? QStringList{QStringLiteral("Import Field Name"),
                                                                QStringLiteral("Example"),
                                                                QStringLiteral("Destination Field")}
                                                  : QStringList{QStringLiteral("Import Field"),
                                                                QStringLiteral("Destination Field")});
    grdFieldMap->setRowCount(Mapping.RowCount());
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < Mapping.RowCount(); ++row) {
        auto *field = new QTableWidgetItem(Mapping.FieldText(row));
        field->setBackground(face);
        grdFieldMap->setItem(row, 0, field);
        if (header) {
            auto *example = new QTableWidgetItem(Mapping.Example(row));
            example->setBackground(face);
            grdFieldMap->setItem(row, 1, example);
        }
        auto *destination =
            new QTableWidgetItem(ImportFieldMapping::CodeCaption(Mapping.Kind, Mapping.Destination(row)));
        // The cell shows the caption, while the raw code goes into a separate role, where the
        // delegate looks for ignored fields.
        destination->setData(kCodeRole, Mapping.Destination(row));
        grdFieldMap->setItem(row, columns - 1, destination);
    }
    // The destination column is index 2 with headings and index 1 without. Resetting all three
    // stops a left-over delegate from drawing a button in the Example column after a switch.
    for (int c = 0; c < 3; ++c)
        grdFieldMap->setItemDelegateForColumn(c, c == columns - 1 ? m_delegate : nullptr);
    LayOutColumns();
    if (selected >= 0 && selected < Mapping.RowCount())
        grdFieldMap->selectRow(selected);
}

void ImportMappingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOutColumns();
}

// Loads or guesses a mapping according to the three flags, which go straight to Mapping.Build. The
// grid is refilled last, because it reads the rows that Build produces.
void ImportMappingPanel::UpdateImportGrid(bool LoadSaved, bool GuessHeader, bool GuessFields)
{
    RebuildMenu();
    Mapping.Build(LoadSaved, GuessHeader, GuessFields);
    Refill();
}

void ImportMappingPanel::Reset()
{
    Mapping.Reset();
    Refill();
}

int ImportMappingPanel::SelectedRow() const
{
    const QModelIndexList rows = grdFieldMap->selectionModel() ? grdFieldMap->selectionModel()->selectedRows()
                                                               : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// In viewport coordinates, like the mouse position it is compared with. It must give the same
// rectangle that the delegate paints, or clicks would miss the visible button.
QRect ImportMappingPanel::SpecifyButtonRect(int Row) const
{
    const QRect cell = grdFieldMap->visualRect(grdFieldMap->model()->index(Row, grdFieldMap->columnCount() - 1));
    return DestinationCellDelegate::ButtonRect(cell, grdFieldMap->fontMetrics());
}

void ImportMappingPanel::PopUpDestinationMenu(int Row)
{
    if (Row < 0 || Row >= Mapping.RowCount())
        return;
    grdFieldMap->selectRow(Row);
    // The popup call below returns at once and the choice arrives later, so the row is kept until
    // tbiSelectFieldClick picks it up.
    m_menuRow = Row;
    const QRect button = SpecifyButtonRect(Row);
    popSelectField->popup(grdFieldMap->viewport()->mapToGlobal(button.bottomLeft()));
}

bool ImportMappingPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change its width without the panel being resized, so the columns are laid
    // out here as well as in resizeEvent.
    if (watched == grdFieldMap->viewport() && event->type() == QEvent::Resize)
        LayOutColumns();
    if (watched == grdFieldMap->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = grdFieldMap->indexAt(mouse->position().toPoint());
        if (at.isValid() && at.column() == grdFieldMap->columnCount() - 1 &&
            SpecifyButtonRect(at.row()).contains(mouse->position().toPoint()))
            PopUpDestinationMenu(at.row());
    }
    // The event is passed on even when the menu was opened, so the table still gets its normal
    // mouse handling.
    return QWidget::eventFilter(watched, event);
}

void ImportMappingPanel::tbiSelectFieldClick(int Code)
{
    // The row whose button opened the menu wins over the selected row. It is reset right away so
    // that it serves for one choice only.
    const int row = m_menuRow >= 0 ? m_menuRow : SelectedRow();
    m_menuRow = -1;
    if (Mapping.ChooseDestination(row, Code))
        Refill();
}

void ImportMappingPanel::chkHeaderRowClick()
{
    // The mapping changes first and the grid follows, because the header setting decides whether
    // Refill shows two or three columns.
    Mapping.SetHasHeaderRow(chkHeaderRow->isChecked());
    Refill();
}

// Moves the destination of the selected row by Delta rows. Without a selection the user gets a
// message; a move that the mapping refuses gives a beep and leaves the grid as it is.
void ImportMappingPanel::Move(int Delta)
{
    const int row = SelectedRow();
    if (row < 0) {
        MessageDlg(QStringLiteral("You have not selected a field to move!"), MsgKind::Warning, mbOK);
        return;
    }
    if (!Mapping.MoveDestination(row, Delta)) {
        Services().desktop->Beep(0);
        return;
    }
    Refill();
    // Refill selects the old row again, so the selection is moved afterwards to follow the
    // destination. Moving row 2 up selects row 1, and a second click moves the same destination
    // further.
    grdFieldMap->selectRow(row + Delta);
}

void ImportMappingPanel::btnUpClick() { Move(-1); }

void ImportMappingPanel::btnDownClick() { Move(1); }

// Skips the saved mapping and guesses both the header row and the fields afresh, which replaces
// the assignments made by hand.
void ImportMappingPanel::lnkGuessMappingClick() { UpdateImportGrid(false, true, true); }
