// The main window's message and contact grids (columns per view, layouts in
// GridLayouts.ddt) and the filter bars above them.

#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowCommands.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "mail/PendingDelays.h"
#include "records/Contacts.h"
#include "records/ui/ContactCombos.h"
#include "settings/LiveSettings.h"
#include "shared/DatePeriods.h"
#include "shared/ui/GridRoutines.h"
#include "shared/ui/SpinEdit.h"
#include "shell/ui/KindCombo.h"
#include "shell/ui/GridWidgets.h"
#include "shell/ui/GridTextCell.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/HistoryFilters.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include "platform/ProgramServices.h"

namespace {

// Both LoadGridPositions and SaveGridPositions join this name to the host's settings folder, so a
// layout is read from the file it was written to.
const QString GridLayoutsFile = QStringLiteral("GridLayouts.ddt");

// The one test for an image column. The delegate paints such a cell as icon only,
// ApplyColumnStates fixes its width and never stretches it, and GridLaidOut widens it for the
// group indentation when it stands first. A new image kind has to be added here to get all of
// that.
bool IsGlyphKind(GridCellKind kind)
{
    return kind == GridCellKind::MessageGlyph || kind == GridCellKind::Attachments ||
           kind == GridCellKind::Urgent || kind == GridCellKind::Flag || kind == GridCellKind::ContactGlyph;
}

// What a date cell keeps beside its text: a date and time narrower by this
// than the cell shows whole, a wider one shows its date alone.
constexpr int DateCellMargin = 3 + 6;

// The width a date column takes to show every row's date and time: the
// widest hours of both halves of the day in the grid's bold font (unread
// messages are bold), with the cell's margin.
int FullDateTimeWidth(const QWidget *grid)
{
    // Without a grid the application's font stands in, so a width can be worked out before the
    // widget exists.
    QFont bold = grid ? grid->font() : QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    // 28 December with 58 minutes and 58 seconds gives two digits in each of those parts. Where
    // the format counts twelve hours, 10 and 22 cover the two-digit hour in both halves of the
    // day, and 12 covers noon.
    for (const int hour : {10, 12, 22})
        widest = qMax(widest, metrics.horizontalAdvance(DateTimeToStr(EncodeDateTime(2000, 12, 28, hour, 58, 58))));
    // The delegate's date branch tests against the same margin. With a widest text of 130 pixels
    // the column is 139, and as 139 is not less than 130 + 9, the time is kept.
    return widest + DateCellMargin;
}

// A date column starts as wide as a full date and time.
void WidenDateColumns(QVector<GridColumn> &columns, const QWidget *grid)
{
    // The design width is a lower limit only: with a measured width of 139, a date column designed
    // at 106 becomes 139, while one designed at 150 stays 150. Due date columns are of another
    // kind and keep their own width.
    for (GridColumn &c : columns)
        if (c.Kind == GridCellKind::Date)
            c.Width = qMax(c.Width, FullDateTimeWidth(grid));
}

// Glyph cells show their image centred; other cells are drawn as the style
// draws them (long texts cut with "..."), one-line texts the quick way.
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width is the style's own, which FitColumn relies on. The height comes from the grid,
    // because rows with preview lines are taller than their cell text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // MakeGrid makes the grid the delegate's parent, which is how the row height is reached
        // from here. Under another parent the height falls back to 18.
        auto *view = qobject_cast<const GroupingGridView *>(parent());
        size.setHeight(view ? view->RowHeight(index) : 18);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &original, const QModelIndex &index) const override
    {
        // Null for an index of another model class. Each branch below tests it, and such a cell
        // ends in the plain text path at the bottom.
        auto *model = qobject_cast<const TableGridModel *>(index.model());
        QStyleOptionViewItem option = original;
        // Group rows are left out because they carry no preview lines and keep their full
        // rectangle.
        if (model && model->AutoPreview() && !model->IsGroupRow(index)) {
            // The cell's own line on top; the preview lines below are the
            // row's (the grid draws them across the cells).
            auto *view = qobject_cast<const GroupingGridView *>(parent());
            // The whole height is filled from the untouched option, since what follows paints
            // inside a rectangle cut to one line and would leave the lower part of the cell
            // without a background.
            QStyleOptionViewItem back = original;
            initStyleOption(&back, index);
            painter->fillRect(original.rect, (back.state & QStyle::State_Selected) ? back.palette.highlight()
                                                                                     : back.palette.base());
            // From here on the cell is one line high, so its text or icon is centred in the top
            // line and not in the whole row.
            option.rect.setHeight(view ? view->CellHeight() : 18);
        }
        // A group row goes to the base class before the column's kind is looked at: its text spans
        // the row, so the kind of the column under it means nothing.
        if (model && model->IsGroupRow(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (model && index.column() < model->Columns().size() &&
            IsGlyphKind(model->Columns()[index.column()].Kind)) {
            // The view's option holds all an image cell draws (its place,
            // selection and palette): only the image is asked of the model.
            const bool selected = option.state & QStyle::State_Selected;
            // This branch returns without calling initStyleOption or the style, so it has to paint
            // the selection or base colour itself before the icon.
            painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
            const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            if (!icon.isNull()) {
                const QSize size = ImageRegistry::IconSize(ImageList::Grid);
                // QRect::center rounds down, and the + 1 makes up for it. In a cell 22 wide at x =
                // 0 the centre is 10; a 16-pixel image starts at 10 - 8 + 1 = 3 and leaves 3
                // pixels on either side.
                const QRect target(option.rect.center().x() - size.width() / 2 + 1,
                                   option.rect.center().y() - size.height() / 2 + 1, size.width(), size.height());
                icon.paint(painter, target);
            }
            return;
        }
        if (model && index.column() < model->Columns().size() &&
            model->Columns()[index.column()].Kind == GridCellKind::Date) {
            // A date and time that does not fit shows the date alone.
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            // The edit role gives the date as a number, while opt.text already holds it formatted.
            // The number is needed to format the date again without its time.
            const double value = index.data(Qt::EditRole).toDouble();
            const int width = opt.fontMetrics.horizontalAdvance(opt.text);
            // With a text of 120 pixels, a cell of 129 shows date and time and one of 128 shows
            // the date alone. A value of 0 is never reformatted, so the model's text for it
            // stands.
            if (value != 0 && opt.rect.width() < width + DateCellMargin) {
                opt.text = DateToStr(value);
                // No known width is passed here: the one measured above belongs to the longer text
                // that was just replaced.
                PaintTextCell(painter, opt);
            } else {
                // The width is rounded to whole pixels: the text is narrower
                // than one more.
                PaintTextCell(painter, opt, width + 1);
            }
            return;
        }
        // Texts, and cells of a model that is not a TableGridModel, end here, drawn from the
        // option as initStyleOption fills it.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        PaintTextCell(painter, opt);
    }

private:
    // A one-line text cell takes the quick way; anything else the style's.
    static void PaintTextCell(QPainter *painter, const QStyleOptionViewItem &option, qreal KnownWidth = -1)
    {
        // The result tells whether the quick way painted the cell; on false nothing may be skipped
        // and the style draws it. A KnownWidth of -1 means that the caller has not measured the
        // text.
        if (PaintPlainTextCell(painter, option, KnownWidth))
            return;
        // The widget's own style comes first, so that a style set on the grid is respected; the
        // application's serves an option without a widget.
        const QWidget *widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    }
};

QString ContactKindCaption(int kind)
{
    switch (kind) {
    case cfkRecent: return QStringLiteral("Recent Contacts:");
    case cfkEmail: return QStringLiteral("Search for Email:");
    case cfkName: return QStringLiteral("Search for Name:");
    case cfkCompany: return QStringLiteral("Search for Company:");
    case cfkAllFields: return QStringLiteral("Search All Fields:");
    case cfkAll: return QStringLiteral("All Contacts");
    default: return QStringLiteral("???");
    }
}

// The kind is the index into the table, so the bound of 5 and the six entries belong together: a
// new kind needs both changed. A number outside 0 to 5 gives -1.
int ContactKindImage(int kind)
{
    static const int images[] = {26, 22, 53, 155, 129, 95};
    return kind >= 0 && kind <= 5 ? images[kind] : -1;
}

// These numbers are positions in the list MessageColumns builds, for example 3 for the date, 5 for
// the sender's address and 7 for the subject. Inserting a column there moves the ones after it and
// means changing these lists too.
QList<int> InboxDefaults() { return {0, 1, 2, 3, 5, 7}; }
// The Inbox set plus 10, the due date.
QList<int> PendingDefaults() { return {0, 1, 2, 3, 5, 7, 10}; }
// Column 6, the recipients, takes the place of 5, the sender. The History view uses this set as
// well.
QList<int> OutboxDefaults() { return {0, 1, 2, 3, 6, 7}; }
// Positions in the list of ContactColumns: the glyph, Email, FullName and AdminSentDate.
QList<int> ContactDefaults() { return {0, 1, 5, 15}; }

// Gives null both for no grid and for a grid whose model is of another class, so a caller needs
// one test only.
TableGridModel *ModelOf(QTreeView *grid) { return grid ? qobject_cast<TableGridModel *>(grid->model()) : nullptr; }

// A grid named dxgMessages with the layout Inbox gives dxgMessagesInbox_dxgMessagesDate for its
// date column. The grid's object name, the layout name and the column name are thus part of the
// file format: renaming one of them makes the saved values unreachable.
QString SectionName(QTreeView *grid, const QString &layout, const GridColumn &column)
{
    return grid->objectName() + layout + QLatin1Char('_') + column.Name;
}

// The column layouts of the grids in GridLayouts.ddt: one section a column.
void SaveGridColumns(const QString &FileName, QTreeView *Grid, const QString &LayoutName)
{
    TableGridModel *model = ModelOf(Grid);
    if (!model)
        return;
    IniFile ini(FileName);
    // The file is read before it is written, so that the sections of the other views and of the
    // other grid are in hand when UpdateFile runs.
    ini.Load();
    QHeaderView *header = Grid->header();
    for (int i = 0; i < model->Columns().size(); ++i) {
        const GridColumn &c = model->Columns()[i];
        const QString section = SectionName(Grid, LayoutName, c);
        // Taken from the header and not from the column's Visible, so what is on screen is what
        // gets stored.
        ini.WriteString(section, QStringLiteral("Visible"), header->isSectionHidden(i) ? QStringLiteral("0")
                                                                                     : QStringLiteral("1"));
        // The position on screen, not the column's number. LoadGridPositions uses it both to place
        // the columns and to rank several sorted ones.
        ini.WriteInteger(section, QStringLiteral("Index"), header->visualIndex(i));
        ini.WriteInteger(section, QStringLiteral("GroupIndex"), model->GroupIndex(i));
        // QHeaderView reports a size of 0 for a hidden section, so the column's own width is
        // written instead. Otherwise a column hidden now would come back with no width.
        ini.WriteInteger(section, QStringLiteral("Width"), header->isSectionHidden(i) ? c.Width : header->sectionSize(i));
        // Only the state is kept, not the rank among several sorted columns; that is taken from
        // the positions on loading.
        ini.WriteInteger(section, QStringLiteral("Sorted"), model->SortState(i));
    }
    ini.UpdateFile();
}

// Probes a single key, the Visible of the first column, since SaveGridColumns writes that key for
// each column whenever it saves. An exception counts as "no layout", so a bad file leads to the
// defaults and not to an error.
bool GridLayoutExists(const QString &FileName, QTreeView *Grid, const QString &LayoutName)
{
    try {
        TableGridModel *model = ModelOf(Grid);
        if (!model || model->Columns().isEmpty())
            return false;
        IniFile ini(FileName);
        if (!ini.Load())
            return false;
        return ini.ValueExists(SectionName(Grid, LayoutName, model->Columns()[0]), QStringLiteral("Visible"));
    } catch (...) {
        return false;
    }
}

// The order of this list is a contract: the default sets above refer to columns by position. The
// names are one too, as the layout file and ColumnByName find columns by them.
QVector<GridColumn> MessageColumns(GridViewKind view, const QWidget *grid)
{
    const bool history = view == GridViewKind::History;
    // Only these two views have a due date field. In the others the column gets an empty field and
    // is not customizable, which LoadGridPositions takes as the sign to hide it.
    const bool inbox = view == GridViewKind::Inbox || view == GridViewKind::Pending;
    using K = GridCellKind;
    // After the name, field, caption, kind and width come three values: shown at first, offered to
    // the user in the menus, and the header image, with -1 for none.
    QVector<GridColumn> columns = {
        {QStringLiteral("dxgMessagesGlyph"), history ? QStringLiteral("HistoryCode") : QStringLiteral("Status"),
         QStringLiteral("Status"), K::MessageGlyph, 20, true, true, -1},
        {QStringLiteral("dxgMessagesAttachments"), QStringLiteral("AttachmentCount"), QStringLiteral("Attachments"),
         K::Attachments, 20, true, true, 82},
        {QStringLiteral("dxgMessagesUrgent"), QStringLiteral("Urgent"), QStringLiteral("Importance"), K::Urgent, 20,
         true, true, 79},
        {QStringLiteral("dxgMessagesDate"), QStringLiteral("Date"), QStringLiteral("Date"), K::Date, 106, true, true, -1},
        {QStringLiteral("dxgMessagesSenderFullName"), QStringLiteral("SenderFullName"), QStringLiteral("From Name"),
         K::Memo, 120, false, true, -1},
        {QStringLiteral("dxgMessagesSenderEmail"), QStringLiteral("SenderEmail"), QStringLiteral("From"), K::Sender,
         152, true, true, -1},
        {QStringLiteral("dxgMessagesToRecipients"), QStringLiteral("ToRecipients"), QStringLiteral("To"),
         K::Recipients, 123, false, true, -1},
        {QStringLiteral("dxgMessagesSubject"), QStringLiteral("Subject"), QStringLiteral("Subject"), K::Text, 238, true,
         true, -1},
        {QStringLiteral("dxgMessagesMessageSize"), QStringLiteral("MessageSize"), QStringLiteral("Size"), K::Size, 70,
         false, true, -1},
        {QStringLiteral("dxgMessagesProfile"), QStringLiteral("Profile"), QStringLiteral("Profile"), K::Profile, 30,
         false, true, -1},
        {QStringLiteral("dxgMessagesPendingDueDate"), inbox ? QStringLiteral("PendingDueDate") : QString(),
         QStringLiteral("Due Date"), K::DueDate, 90, false, inbox, -1},
        {QStringLiteral("dxgMessagesFlag"), QStringLiteral("Flag"), QStringLiteral("Flag"), K::Flag, 20, true, true, -1},
    };
    // Done after the list is built, because the width depends on the grid's font and cannot be a
    // constant in it.
    WidenDateColumns(columns, grid);
    // Captions come from the fields' display labels where the table has them.
    return columns;
}

QVector<GridColumn> ContactColumns(const QWidget *grid)
{
    using K = GridCellKind;
    // A contact column starts with its field's name as caption; SetupContactsView replaces it
    // where the table knows a display label.
    auto text = [](const char *name, const char *field, int width, K kind = K::Text) {
        GridColumn c;
        c.Name = QString::fromLatin1(name);
        c.Field = QString::fromLatin1(field);
        c.Caption = c.Field;
        c.Kind = kind;
        c.Width = width;
        return c;
    };
    // The three custom columns share one field and differ in name only, so the layout sections and
    // UpdateCustomFieldColumns tell them apart by name.
    QVector<GridColumn> columns = {
        text("dxgRespondentsGlyph", "Status", 22, K::ContactGlyph),
        text("dxgRespondentsEmail", "Email", 123),
        text("dxgRespondentsPhone", "Phone", 100),
        text("dxgRespondentsMobile", "Mobile", 100),
        text("dxgRespondentsFax", "Fax", 150),
        text("dxgRespondentsFullName", "FullName", 126),
        text("dxgRespondentsLastName", "LastName", 100),
        text("dxgRespondentsFirstName", "FirstName", 100),
        text("dxgRespondentsCompany", "Company", 150),
        text("dxgRespondentsAddress", "Address", 138, K::Memo),
        text("dxgRespondentsCountry", "Country", 100),
        text("dxgRespondentsRecordDate", "RecordDate", 150, K::Date),
        text("dxgRespondentsUserSentDate", "UserSentDate", 130, K::Date),
        text("dxgRespondentsUserSentCount", "UserSentCount", 100),
        text("dxgRespondentsAdminSentCount", "AdminSentCount", 150),
        text("dxgRespondentsAdminSentDate", "AdminSentDate", 134, K::Date),
        text("dxgRespondentsCustomField1", "CustomFields", 72, K::CustomField),
        text("dxgRespondentsCustomField2", "CustomFields", 72, K::CustomField),
        text("dxgRespondentsCustomField3", "CustomFields", 72, K::CustomField),
    };
    // The glyph column has no heading. SetupContactsView starts its captions at column 1 and so
    // leaves this one empty.
    columns[0].Caption.clear();
    WidenDateColumns(columns, grid);
    return columns;
}

} // namespace

// ---------------------------------------------------------------------------
// Grids and their columns

QTreeView *MainWindow::MakeGrid(QWidget *parent, const char *name)
{
    // ConnectGrid casts its grid to this class without a check, so a grid given to it has to come
    // from here. The parent widget owns the grid.
    auto *grid = new GroupingGridView(parent);
    // The name also opens the section names in the layout file; see SectionName.
    grid->setObjectName(QString::fromLatin1(name));
    // This is the state for ungrouped rows: decoration, expanding and uniform heights are set anew
    // by GridLaidOut whenever grouping or preview changes.
    grid->setRootIsDecorated(false);
    grid->setUniformRowHeights(true);
    grid->setItemsExpandable(false);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setAllColumnsShowFocus(true);
    grid->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    // The grid is passed as the parent, which the delegate casts back to ask for row and cell
    // heights.
    grid->setItemDelegate(new GridCellDelegate(grid));
    grid->header()->setSectionsMovable(true);
    grid->header()->setStretchLastSection(false);
    // Has to stay at or below 22, the width that ApplyColumnStates gives the image columns.
    grid->header()->setMinimumSectionSize(20);
    return grid;
}

void MainWindow::ApplyColumnStates(QTreeView *grid)
{
    // Carries the model's column list over to the header: visibility, resize mode and width.
    // Positions are not touched; LoadGridPositions moves the sections itself.
    TableGridModel *model = ModelOf(grid);
    if (!model)
        return;
    QHeaderView *header = grid->header();
    for (int i = 0; i < model->Columns().size(); ++i) {
        const GridColumn &c = model->Columns()[i];
        header->setSectionHidden(i, !c.Visible);
        if (IsGlyphKind(c.Kind)) {
            // Image columns cannot be dragged wider, and a width read from the layout file has no
            // effect on them.
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            // Set on each pass, so that a column stretched earlier becomes adjustable again, and
            // regains its own width, once the automatic widths are switched off.
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            // With the automatic widths a date column is as wide as a full
            // date and time: no row loses its time to a narrower share.
            header->resizeSection(i, Options().AutoResizeColumnsToFit && c.Kind == GridCellKind::Date ? FullDateTimeWidth(grid)
                                                                                       : c.Width);
        }
    }
    // The last visible column takes the rest of the width. With the
    // automatic widths the text columns share the width instead (a date
    // column keeps the width of a full date and time): a last column that
    // also stretched would never grow narrower than its stored width, and a
    // narrower grid (the reading pane, a smaller window) would cut it.
    header->setStretchLastSection(!Options().AutoResizeColumnsToFit);
    // A second pass, after the modes and sizes of the first: whatever is neither an image nor a
    // date shares the width left over.
    if (Options().AutoResizeColumnsToFit)
        for (int i = 0; i < model->Columns().size(); ++i)
            if (!IsGlyphKind(model->Columns()[i].Kind) && model->Columns()[i].Kind != GridCellKind::Date)
                header->setSectionResizeMode(i, QHeaderView::Stretch);
    // Has to come last: it may widen the first image column for the group indentation, which the
    // loop above has just set back to 22.
    GridLaidOut(grid);
}

void MainWindow::BindMessageGrid(Table *table, GridViewKind view, const std::function<void()> &BeforeCount)
{
    // Built anew for each binding, since the view decides the status field and whether there is a
    // due date. A null table is accepted and leaves the built-in captions.
    QVector<GridColumn> columns = MessageColumns(view, dxgMessages);
    if (table) {
        for (GridColumn &c : columns) {
            // A column without a field, such as the due date outside Inbox and Pending, gets an
            // invalid Field and keeps its caption.
            const Field f = c.Field.isEmpty() ? Field() : table->FindField(c.Field);
            // Columns with a header image, and the glyph and flag columns, also keep the caption
            // from the list whatever label the table has for them.
            if (f.IsValid() && c.HeaderImage < 0 && !c.Name.endsWith(QLatin1String("Glyph")) &&
                !c.Name.endsWith(QLatin1String("Flag")))
                c.Caption = f.DisplayLabel();
        }
    }
    // Silences only what the grid itself sends. The model's signals still go out, so the reset
    // handler set up in ConnectGrid lays the grid out for the new columns.
    const QSignalBlocker blocker(dxgMessages);
    m_messagesModel->SetTable(table, columns, view, BeforeCount);
}

void MainWindow::ShowMessageTable(Table *table, GridViewKind view, int Mode)
{
    // A std::exception from the filter is logged and goes no further, so the binding and the rest
    // of the view's set-up still run.
    const auto filter = [this, Mode] {
        try {
            ApplyModeFilter(Mode);
        } catch (const std::exception &e) {
            LogError(Routine(QStringLiteral("UpdateDisplay")), e);
        }
    };
    // A grid that shows the table already follows the filter change itself.
    if (m_messagesModel->GetTable() != table || m_messagesModel->View() != view)
        BindMessageGrid(table, view, filter);
    else
        filter();
}

bool MainWindow::GridShowsTable(Grid grid, const Table *table) const
{
    // A null table never counts as shown, even while the model has none itself.
    TableGridModel *model = grid == Grid::Messages ? m_messagesModel : m_contactsModel;
    return model && table && model->GetTable() == table;
}

DataModuleHost::GridPlace MainWindow::GridRememberPlace(Grid grid)
{
    GridPlace place;
    QTreeView *view = grid == Grid::Messages ? dxgMessages : dxgRespondents;
    TableGridModel *model = ModelOf(view);
    if (!model)
        return place;
    // A negative row, as when nothing is focused, leaves the place as it was constructed, and
    // GridRestorePlace then works from those default values.
    place.row = model->RecordOf(view->currentIndex());
    if (place.row >= 0) {
        // With row 4 focused, its key and that of row 5 are kept. If row 4 is the last one, asking
        // for row 5 gives a negative key and row 3 is taken instead, so deleting the last record
        // moves the focus up.
        place.focused = model->KeyOfRow(place.row);
        place.key = model->KeyOfRow(place.row + 1);
        if (place.key < 0)
            place.key = model->KeyOfRow(place.row - 1);
    }
    return place;
}

void MainWindow::GridRestorePlace(Grid grid, const GridPlace &place)
{
    QTreeView *view = grid == Grid::Messages ? dxgMessages : dxgRespondents;
    TableGridModel *model = ModelOf(view);
    if (!model)
        return;
    // The focused record stays focused while it is there (a command that
    // left it where it was); else the row after it takes the focus.
    const QModelIndex kept = place.focused >= 0 ? model->IndexOfKey(place.focused) : QModelIndex();
    // Keys are used and not row numbers, because the rows may have moved since GridRememberPlace.
    // When neither key is found, the first row is selected.
    const QModelIndex node = kept.isValid() ? kept : model->IndexOfKey(place.key);
    if (node.isValid())
        DxGridSelectNode(view, node);
    else
        DxGridGotoFirst(view);
}

// ---------------------------------------------------------------------------
// View set-up

void MainWindow::SetupMessageView(int Mode)
{
    Hourglass hourglass = ShowHourglass();
    // The steps have a fixed order in each branch: the table is bound first, as the layout is read
    // into the columns the model then holds, and the focus goes to the first row once sorting and
    // grouping are in place.
    if (Mode == mmOutbox) {
        ShowMessageTable(theDataModule->tblOutbox, GridViewKind::Outbox, mmOutbox);
        SetAutoPreview(Options().OutboxAutoPreview);
        // The layout name becomes part of the section names in the layout file, so changing it
        // loses what users have saved for this view.
        LoadGridPositions(dxgMessages, QStringLiteral("Outbox"), OutboxDefaults());
    } else if (Mode == mmPending) {
        ShowMessageTable(theDataModule->tblInbox, GridViewKind::Pending, mmPending);
        SetAutoPreview(Options().PendingInboxAutoPreview);
        LoadGridPositions(dxgMessages, QStringLiteral("Pending"), PendingDefaults());
    } else {
        // Any other mode ends up as the Inbox. History is set up by SetupHistoryView, not here.
        ShowMessageTable(theDataModule->tblInbox, GridViewKind::Inbox, mmInbox);
        SetAutoPreview(Options().InboxAutoPreview);
        LoadGridPositions(dxgMessages, QStringLiteral("Inbox"), InboxDefaults());
    }
    DxGridGotoFirst(dxgMessages);
}

void MainWindow::SetupHistoryView()
{
    // Has to come first: the lines below use the bar's boxes, which do not exist before the first
    // fill.
    FillHistoryFilterBar();
    Hourglass hourglass = ShowHourglass();
    // Still -1 only while no month has been set since the bar was filled, so a month picked
    // earlier survives leaving the view and returning.
    if (cmbHistoryMonth->currentIndex() < 0) {
        const QSignalBlocker blocker(cmbHistoryMonth);
        // Months count from 1 and the box from 0, so June is entry 5. Both boxes are blocked
        // because each would run cmbHistoryFilterChange, and with it a filter, on its own.
        cmbHistoryMonth->setCurrentIndex(CurrentMonth() - 1);
        const QSignalBlocker yearBlocker(spnHistoryYear);
        spnHistoryYear->SetValue(CurrentYear());
    }
    // The filter is applied once, here, before the grid counts the records:
    // each application makes the table read its order anew.
    if (cmbHistoryFilter->currentIndex() < 0 || !theDataModule->tblHistory->Filtered()) {
        {
            const QSignalBlocker filterBlocker(cmbHistoryFilter);
            SelectHistoryFilterType(cmbHistoryFilter, hftMonth);
        }
        // Called by hand because the selection was made silently. Besides filtering, it shows the
        // controls that belong to the kind.
        cmbHistoryFilterChange();
    } else {
        ApplyHistoryViewFilter();
    }
    // Bound after the filter, so the model never has to go through the unfiltered table first.
    if (m_messagesModel->GetTable() != theDataModule->tblHistory)
        BindMessageGrid(theDataModule->tblHistory, GridViewKind::History);
    SetAutoPreview(Options().SentItemsAutoPreview);
    // Sent messages start with the Outbox columns, as the recipient matters here more than the
    // sender.
    LoadGridPositions(dxgMessages, QStringLiteral("Sent_Items"), OutboxDefaults());
    DxGridGotoFirst(dxgMessages);
}

void MainWindow::SetupContactsView()
{
    FillContactsFilterBar();
    // A table without a filter is right for "All Contacts" only; with any other kind the box and
    // the table disagree, and it goes back to the recent ones. The box is not blocked, so a change
    // of entry runs cmbContactsFilterChange, which applies the filter.
    if (cmbContactsFilter->currentIndex() < 0 ||
        (!theDataModule->tblContacts->Filtered() && GetComboItemNumber(cmbContactsFilter, -1) != cfkAll))
        SetComboItemNumber(cmbContactsFilter, cfkRecent);
    // Later visits stop here, which keeps the grid's columns, sorting and focus as the user left
    // them.
    if (m_contactsBound && m_contactsModel->GetTable() == theDataModule->tblContacts)
        return;
    m_contactsBound = true;
    QVector<GridColumn> columns = ContactColumns(dxgRespondents);
    // Starts at 1 to leave the glyph column without a caption.
    for (int i = 1; i < columns.size(); ++i) {
        // The try is inside the loop, so a field that cannot be read costs only its own label: it
        // is logged, the column keeps the field's name and the next one goes on.
        try {
            const Field f = theDataModule->tblContacts->FindField(columns[i].Field);
            // Custom columns are skipped because their captions are the names the user gave them,
            // set by UpdateCustomFieldColumns.
            if (f.IsValid() && columns[i].Kind != GridCellKind::CustomField)
                columns[i].Caption = f.DisplayLabel();
        } catch (const std::exception &e) {
            LogError(Routine("SetupContactsView"), e);
        } catch (...) {
            LogError(Routine("SetupContactsView"), QStringLiteral("Unknown error"));
        }
    }
    // Columns first, then the layout: LoadGridPositions changes the columns the model holds and
    // finds nothing to do on an empty list.
    m_contactsModel->SetTable(theDataModule->tblContacts, columns, GridViewKind::Contacts);
    LoadGridPositions(dxgRespondents, QStringLiteral("Respondents"), ContactDefaults());
    DxGridGotoFirst(dxgRespondents);
}

// ---------------------------------------------------------------------------
// Layouts

void MainWindow::LoadGridPositions(QTreeView *Grid, const QString &LayoutName, const QList<int> &DefaultVisible)
{
    // Remembered for SaveGridPositions, which builds its section names from the layout loaded
    // last.
    m_currentLayoutName = LayoutName;
    TableGridModel *model = ModelOf(Grid);
    if (!model)
        return;
    const QString file = m_host.SettingsFolder(GridLayoutsFile);
    // Without a saved layout the defaults are put into the model and header first. The reading
    // below then runs just the same and finds no keys, so each value falls back to what was set
    // here.
    if (!GridLayoutExists(file, Grid, LayoutName)) {
        // With OutboxDefaults column 6 is shown and column 5 hidden, whatever MessageColumns gave
        // them. A column past position 31 starts hidden even if the list names it.
        for (int i = 0; i < model->Columns().size(); ++i)
            model->Column(i).Visible = i <= 31 && DefaultVisible.contains(i);
        // Columns come back in their design order.
        QHeaderView *header = Grid->header();
        // Going from the left, each step leaves the places before it alone. From the order 2, 0, 1
        // the first step gives 0, 2, 1 and the second 0, 1, 2.
        for (int i = 0; i < model->Columns().size(); ++i)
            header->moveSection(header->visualIndex(i), i);
        // The message grid is sorted by date at first.
        const int date = model->ColumnByName(QStringLiteral("dxgMessagesDate"));
        model->SetGroupColumns({});
        model->SetSortColumns(date >= 0 ? QVector<TableGridModel::ColumnSort>{{date, false}}
                                        : QVector<TableGridModel::ColumnSort>());
        ApplyColumnStates(Grid);
    }
    // The saved layout, each value defaulting to the column's current state.
    IniFile ini(file);
    // The result is not needed: when nothing is read, the defaults given to each call below apply.
    ini.Load();
    QHeaderView *header = Grid->header();
    QVector<QPair<int, int>> positions;
    // Sort states in the order of the columns' positions, grouping levels
    // by their numbers; each key's default is the column's current state.
    QVector<QPair<int, TableGridModel::ColumnSort>> sorted;
    QVector<QPair<int, int>> groups;
    for (int i = 0; i < model->Columns().size(); ++i) {
        GridColumn &c = model->Column(i);
        const QString section = SectionName(Grid, LayoutName, c);
        c.Visible = ini.ReadBool(section, QStringLiteral("Visible"), c.Visible);
        // Custom columns are hidden whatever the file says, because the user's list of names
        // decides about them and not the layout. The host is asked to update them at the end.
        if (c.Field == QLatin1String("CustomFields"))
            c.Visible = false;
        // Hides the due date in the Outbox and History, where it has neither a field nor a menu
        // item, even if the file says it is visible.
        if (!c.Customizable && c.Field.isEmpty())
            c.Visible = false;
        c.Width = ini.ReadInteger(section, QStringLiteral("Width"), c.Width);
        const int position = ini.ReadInteger(section, QStringLiteral("Index"), header->visualIndex(i));
        positions.append({position, i});
        // A negative level means that the column is not grouped.
        const int group = ini.ReadInteger(section, QStringLiteral("GroupIndex"), model->GroupIndex(i));
        if (group >= 0)
            groups.append({group, i});
        // Any other value, such as one from a damaged file, leaves the column unsorted.
        const int state = ini.ReadInteger(section, QStringLiteral("Sorted"), model->SortState(i));
        if (state == TableGridModel::SortDescending || state == TableGridModel::SortAscending)
            sorted.append({position, {i, state == TableGridModel::SortDescending}});
    }
    // With Subject sorted at position 2 and Date at position 5, rows go by Subject first and by
    // Date within it. The stable sort keeps the column order where positions are equal.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<TableGridModel::ColumnSort> sort;
    for (const auto &p : sorted)
        sort.append(p.second);
    QVector<int> groupColumns;
    for (const auto &g : groups)
        groupColumns.append(g.second);
    // Matches SetShowGroupPanel, which leaves no column grouped without the panel: a grouping
    // stored earlier must not come back while the user has no panel to undo it.
    if (!GetShowGroupPanel())
        groupColumns.clear();
    {
        // Keeps focus changes made by the regrouping away from the handler in ConnectGrid that
        // notes the focused key, so the key of the record focused before is still there to be
        // found again.
        const QSignalBlocker blocker(Grid->selectionModel());
        model->SetGroupColumns(groupColumns);
        model->SetSortColumns(sort);
    }
    // Applied before the sections are moved, so sizes and visibility are settled by column number
    // and the moves only change the order.
    ApplyColumnStates(Grid);
    // Sorted by target place and moved from the left, so a section once placed is not pushed away
    // by the next. Places out of range are brought in: with 12 columns, 40 becomes 11 and -3
    // becomes 0.
    std::sort(positions.begin(), positions.end());
    for (const auto &p : positions)
        header->moveSection(header->visualIndex(p.second), qBound(0, p.first, int(positions.size()) - 1));
    if (Grid == dxgRespondents)
        m_host.UpdateCustomFieldColumns();
}

void MainWindow::SaveGridPositions()
{
    if (m_currentLayoutName.isEmpty() || !tbcDatabase)
        return;
    QTreeView *grid = nullptr;
    // The page on screen decides which grid is saved; on any other page nothing is written.
    const QString page = tbcDatabase->currentWidget() ? tbcDatabase->currentWidget()->objectName() : QString();
    if (page == QLatin1String("tabMessages"))
        grid = dxgMessages;
    else if (page == QLatin1String("tabRespondents"))
        grid = dxgRespondents;
    // A grid with no table bound has no layout of its own yet, so saving it would replace the
    // stored one.
    if (!grid || !ModelOf(grid)->GetTable())
        return;
    SaveGridColumns(m_host.SettingsFolder(GridLayoutsFile), grid, m_currentLayoutName);
}

void MainWindow::UpdateCustomFieldColumns()
{
    // The host keeps the names (at most three); the grid shows them.
    const QStringList names = m_host.CustomFieldColumns();
    // Notes that names came in while there was no contact model to show them.
    m_unshownCustomFieldColumns = !m_contactsModel;
    // The model exists but has no columns until SetupContactsView has bound it.
    if (!m_contactsModel || m_contactsModel->Columns().isEmpty())
        return;
    // Slot 0 belongs to dxgRespondentsCustomField1. With two names given, slots 0 and 1 are shown
    // under them and slot 2 is hidden.
    for (int slot = 2; slot >= 0; --slot) {
        const int column = m_contactsModel->ColumnByName(QStringLiteral("dxgRespondentsCustomField%1").arg(slot + 1));
        if (column < 0)
            continue;
        GridColumn &c = m_contactsModel->Column(column);
        c.Visible = slot < names.size() && !names[slot].isEmpty();
        if (c.Visible)
            c.Caption = names[slot];
        // The header keeps its own hidden state, so it is set along with the column's Visible; the
        // two have to agree.
        if (dxgRespondents)
            dxgRespondents->header()->setSectionHidden(column, !c.Visible);
    }
    // The captions were written straight into the columns, which the model does not notice, so the
    // header is told here to ask for them again.
    Q_EMIT m_contactsModel->headerDataChanged(Qt::Horizontal, 0, int(m_contactsModel->Columns().size()) - 1);
}

// ---------------------------------------------------------------------------
// The filter bars

namespace {

// A filter bar's search box and its "Search" button, which is off until there
// is a text; then the stretch that keeps them at the left. Editing the text
// runs Changed; Enter in the box or the button runs Search.
template <typename Changed, typename Search>
void AddSearchControls(QWidget *Bar, QHBoxLayout *Layout, const QString &BoxName, const QString &BoxHint,
                       const QString &ButtonName, QComboBox *&Box, QPushButton *&Button, QObject *Context,
                       Changed changed, Search search)
{
    // Box and Button are references to the window's own pointers, so they are set before a signal
    // connected below can need them.
    Box = new QComboBox(Bar);
    Box->setObjectName(BoxName);
    Box->setEditable(true);
    // Qt would otherwise add the typed text to the list on Enter. Which texts are remembered is
    // decided in BarSearch::Clicked.
    Box->setInsertPolicy(QComboBox::NoInsert);
    Box->setToolTip(BoxHint);
    Box->setMinimumWidth(200);
    Layout->addWidget(Box);
    Button = new QPushButton(QStringLiteral("Search"), Bar);
    Button->setObjectName(ButtonName);
    Button->setToolTip(QStringLiteral("Search for the specified text"));
    Button->setEnabled(false);
    Layout->addWidget(Button);
    // Whatever a caller adds to the layout after this stands at the right end, as the two arrow
    // buttons of the History bar do.
    Layout->addStretch(1);
    QObject::connect(Box, &QComboBox::editTextChanged, Context, changed);
    // Enter reaches the search even while the button is disabled, which is why Clicked tests for
    // an empty text itself.
    QObject::connect(Box->lineEdit(), &QLineEdit::returnPressed, Context, search);
    QObject::connect(Button, &QPushButton::clicked, Context, search);
}

// The start of a filter bar in its panel: "Display:" and the box of the
// kinds of filter (the numbers of Kinds, none chosen yet).
QHBoxLayout *StartFilterBar(QWidget *Panel, KindCombo::CaptionFn Caption, KindCombo::ImageFn Image, QComboBox *&Box,
                            const QString &KindName, const QString &KindHint, const QStringList &Kinds)
{
    // Constructing the layout with the panel installs it there, so the widgets added later by the
    // callers are placed by it as well.
    auto *bar = new QHBoxLayout(Panel);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(new QLabel(QStringLiteral("Display:"), Panel));
    Box = new KindCombo(Caption, Image, Panel);
    Box->setObjectName(KindName);
    Box->setToolTip(KindHint);
    Box->addItems(Kinds);
    // Filling an empty combo box makes Qt select its first entry. Back at -1, SetupHistoryView and
    // SetupContactsView can tell that nothing has been chosen yet.
    Box->setCurrentIndex(-1);
    bar->addWidget(Box);
    return bar;
}

// A number box of a filter bar, 70 pixels wide.
SpinEdit *FilterNumberBox(QWidget *Bar, QHBoxLayout *Layout, const QString &Name, const QString &Hint, int Min,
                            int Max, int Value)
{
    auto *box = new SpinEdit(Bar);
    box->setObjectName(Name);
    box->setToolTip(Hint);
    box->SetMinValue(Min);
    box->SetMaxValue(Max);
    box->SetValue(Value);
    box->setFixedWidth(70);
    Layout->addWidget(box);
    return box;
}

// A panel given its controls after it was laid out, perhaps shown: its size
// is asked for anew, and the controls show with it as they would have had
// they been made before it showed (those hidden on purpose stay so).
void ControlsAdded(QWidget *Panel)
{
    Panel->updateGeometry();
    // A hidden panel needs no more, as its children show with it. Under a panel already on screen,
    // Qt keeps new children hidden until they are shown themselves.
    if (!Panel->isVisible())
        return;
    for (QWidget *control : Panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!control->testAttribute(Qt::WA_WState_ExplicitShowHide))
            control->show();
}

} // namespace

// The filter bars are filled the first time their view or one of their
// commands needs them: the first screen shows neither.
void MainWindow::BuildHistoryFilterBar(QWidget *parent)
{
    // Only the empty panel is made at first. FillHistoryFilterBar puts the controls in, and each
    // handler that uses them calls it beforehand.
    pnlSentItemsFilter = new QWidget(parent);
    pnlSentItemsFilter->setObjectName(QStringLiteral("pnlSentItemsFilter"));
    pnlSentItemsFilter->hide();
}

void MainWindow::FillHistoryFilterBar()
{
    // The kind box doubles as the mark that the bar is filled, so repeated calls cost nothing.
    // Without a panel nothing is made and the control pointers stay as they were.
    if (cmbHistoryFilter || !pnlSentItemsFilter)
        return;
    // The items are kind numbers, not positions: the fourth entry is kind 4. The kind therefore
    // has to be read with GetHistoryFilterType and not from the current index.
    auto *bar = StartFilterBar(pnlSentItemsFilter, HistoryFilterTypeCaption, HistoryFilterTypeImage, cmbHistoryFilter,
                               QStringLiteral("cmbHistoryFilter"), QStringLiteral("History display option"),
                               {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
    cmbHistoryMonth = new QComboBox(pnlSentItemsFilter);
    cmbHistoryMonth->setObjectName(QStringLiteral("cmbHistoryMonth"));
    cmbHistoryMonth->setToolTip(QStringLiteral("Month to display"));
    // The twelve months take the entries 0 to 11 and "(All Year)" is 12. ApplyHistoryViewFilter
    // and StepHistoryMonth rely on these positions.
    cmbHistoryMonth->addItems({QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                               QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                               QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                               QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
                               QStringLiteral("(All Year)")});
    // Undoes Qt's choice of the first entry. SetupHistoryView takes -1 as the sign to put in the
    // current month and year.
    cmbHistoryMonth->setCurrentIndex(-1);
    bar->addWidget(cmbHistoryMonth);
    spnHistoryYear = FilterNumberBox(pnlSentItemsFilter, bar, QStringLiteral("spnHistoryYear"),
                                     QStringLiteral("Year to display"), 1990, 2190, CurrentYear());
    AddSearchControls(pnlSentItemsFilter, bar, QStringLiteral("cmbHistorySearch"), QStringLiteral("Search text"),
                      QStringLiteral("btnHistorySearch"), cmbHistorySearch, btnHistorySearch, this,
                      [this] { cmbHistorySearchChange(); }, [this] { btnHistorySearchClick(); });
    tbiActivityOlder = new QToolButton(pnlSentItemsFilter);
    tbiActivityOlder->setObjectName(QStringLiteral("tbiActivityOlder"));
    tbiActivityOlder->setArrowType(Qt::LeftArrow);
    tbiActivityOlder->setToolTip(QStringLiteral("Display the previous month"));
    bar->addWidget(tbiActivityOlder);
    tbiActivityNewer = new QToolButton(pnlSentItemsFilter);
    tbiActivityNewer->setObjectName(QStringLiteral("tbiActivityNewer"));
    tbiActivityNewer->setArrowType(Qt::RightArrow);
    tbiActivityNewer->setToolTip(QStringLiteral("Display the next month"));
    bar->addWidget(tbiActivityNewer);

    // Connected only now, with the starting values in place, so that filling the bar does not set
    // off a filter for each box.
    connect(cmbHistoryFilter, &QComboBox::currentIndexChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(cmbHistoryMonth, &QComboBox::currentIndexChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(spnHistoryYear, &QLineEdit::textChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(tbiActivityOlder, &QToolButton::clicked, this, [this] { tbiActivityOlderClick(); });
    connect(tbiActivityNewer, &QToolButton::clicked, this, [this] { tbiActivityNewerClick(); });
    ControlsAdded(pnlSentItemsFilter);
}

void MainWindow::BuildContactsFilterBar(QWidget *parent)
{
    pnlContactsFilter = new QWidget(parent);
    pnlContactsFilter->setObjectName(QStringLiteral("pnlContactsFilter"));
}

void MainWindow::FillContactsFilterBar()
{
    // As in the History bar, the kind box tells whether the controls were made already.
    if (cmbContactsFilter || !pnlContactsFilter)
        return;
    // Entries are kind numbers here too: the third one is kind 4 and the fourth is kind 5.
    auto *bar = StartFilterBar(pnlContactsFilter, ContactKindCaption, ContactKindImage, cmbContactsFilter,
                               QStringLiteral("cmbContactsFilter"), QStringLiteral("Contact display option"),
                               {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")});
    lblContactsLast = new QLabel(QStringLiteral("Last"), pnlContactsFilter);
    lblContactsLast->setObjectName(QStringLiteral("lblContactsLast"));
    bar->addWidget(lblContactsLast);
    spnContactsRecentValue = FilterNumberBox(pnlContactsFilter, bar, QStringLiteral("spnContactsRecentValue"),
                                             QStringLiteral("Time period"), 1, 3650, 7);
    cmbContactsRecentPeriod = new QComboBox(pnlContactsFilter);
    cmbContactsRecentPeriod->setObjectName(QStringLiteral("cmbContactsRecentPeriod"));
    cmbContactsRecentPeriod->setToolTip(QStringLiteral("Time period"));
    // The position in this list is passed on to BuildContactPeriodFilter as the unit, so the order
    // must not change on its own.
    cmbContactsRecentPeriod->addItems(
        {QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("Months"), QStringLiteral("Years")});
    bar->addWidget(cmbContactsRecentPeriod);
    AddSearchControls(pnlContactsFilter, bar, QStringLiteral("cmbContactsSearch"), QStringLiteral("Text to search for"),
                      QStringLiteral("btnContactsSearch"), cmbContactsSearch, btnContactsSearch, this,
                      [this] { cmbContactsSearchChange(); }, [this] { btnContactsSearchClick(); });

    // The last step but one, for the same reason as in the History bar: the defaults above must
    // not start a filter.
    connect(cmbContactsFilter, &QComboBox::currentIndexChanged, this, [this] { cmbContactsFilterChange(); });
    connect(spnContactsRecentValue, &QLineEdit::textChanged, this, [this] { cmbContactsFilterChange(); });
    connect(cmbContactsRecentPeriod, &QComboBox::currentIndexChanged, this, [this] { cmbContactsFilterChange(); });
    ControlsAdded(pnlContactsFilter);
}

namespace {

// The search part of the History and Contacts filter bars: the search box,
// its button, and the view's filter applied again (with the folder counts).
struct BarSearch {
    QComboBox *box;
    QPushButton *button;
    std::function<void()> refilter;

    // The kind of filter changed: the box and its button show for the kinds
    // that search, the box offers the kind's searches (Load), and the view is
    // filtered again.
    void KindChanged(bool Searching, const std::function<void()> &Load) const
    {
        // Load may put another text into the box, so the button is checked after it, and the
        // filter runs last with the new kind and text. TextChanged is called outright because the
        // contacts' Load keeps the box silent.
        box->setVisible(Searching);
        button->setVisible(Searching);
        Load();
        TextChanged();
        refilter();
    }
    // The button is usable once there is a text to search for.
    void TextChanged() const { button->setEnabled(!box->currentText().isEmpty()); }
    // The button clicked: a search text given is remembered (Remember) and
    // the view filtered by it; without one the user is told and nothing runs.
    void Clicked(const std::function<void()> &Remember) const
    {
        // Returns before Remember, so an empty text never gets into the search history.
        if (box->currentText().isEmpty()) {
            Services().prompter->Message(QStringLiteral("You have not specified your search text"), MsgKind::Information,
                                         mbOK);
            return;
        }
        // Remembered before filtering, so the text is kept even if the filter fails.
        Remember();
        refilter();
    }
};

BarSearch HistoryBarSearch(MainWindow *w)
{
    // A value made anew for each use from the window's pointers: the bar has to be filled first,
    // or the pointers are null. The counts are updated after the filter, in that order.
    return {w->cmbHistorySearch, w->btnHistorySearch, [w] {
                w->ApplyHistoryViewFilter();
                w->UpdateFolderCounts();
            }};
}

BarSearch ContactsBarSearch(MainWindow *w)
{
    return {w->cmbContactsSearch, w->btnContactsSearch, [w] {
                w->ApplyContactsViewFilter();
                w->UpdateFolderCounts();
            }};
}

// Applies a view's filter; a failure is logged under the routine's name and shown.
template <typename Apply>
void ApplyViewFilter(const char *RoutineName, Apply apply)
{
    // A failure ends here, so the folder counts that BarSearch updates next are still brought up
    // to date.
    try {
        apply();
    } catch (const std::exception &e) {
        LogError(Routine(RoutineName), e);
        ShowError(ErrorText(e));
    }
}

} // namespace

void MainWindow::cmbHistoryFilterChange()
{
    FillHistoryFilterBar();
    // With no kind chosen this is -1, which matches no case: the month controls and the search box
    // are both hidden.
    const int type = GetHistoryFilterType(cmbHistoryFilter, -1);
    const bool month = type == hftMonth;
    for (QWidget *w : std::initializer_list<QWidget *>{cmbHistoryMonth, spnHistoryYear, tbiActivityOlder,
                                                        tbiActivityNewer})
        w->setVisible(month);
    // A text that the loading puts into the box reaches only TextChanged through the box's signal,
    // so the filter still runs once, at the end of KindChanged.
    HistoryBarSearch(this).KindChanged(type == hftContact || type == hftResponse || type == hftTextSearch,
                                       [this] { FillHistorySearchCombo(cmbHistoryFilter, cmbHistorySearch); });
}

void MainWindow::cmbHistorySearchChange()
{
    FillHistoryFilterBar();
    HistoryBarSearch(this).TextChanged();
}

void MainWindow::btnHistorySearchClick()
{
    FillHistoryFilterBar();
    // The kind box goes along, since the search texts belong to the kind they were typed for.
    HistoryBarSearch(this).Clicked([this] { AddHistorySearchText(cmbHistoryFilter, cmbHistorySearch); });
}

void MainWindow::ApplyHistoryViewFilter()
{
    // The filter needs an open database and a panel to fill. Before both are there the call does
    // nothing, so handlers may run early.
    if (!theDataModule || !theDataModule->DatabaseOpen() || !pnlSentItemsFilter)
        return;
    FillHistoryFilterBar();
    const int position = cmbHistoryMonth->currentIndex();
    // Entries 0 to 11 become months 1 to 12, and entry 12 stands for the whole year. With no month
    // chosen, -1 becomes 0.
    const int month = position == 12 ? HistoryWholeYear : position + 1;
    ApplyViewFilter("ApplyHistoryViewFilter", [&] {
        ApplyHistoryFilter(cmbHistoryFilter, cmbHistorySearch->currentText(), month, spnHistoryYear->Value(), -1, -1);
    });
}

namespace {

// The History bar's month and year one step (+1 or -1) on: a month from
// December goes on to January of the next year (and back); "(All Year)"
// steps the year. No month chosen stays so. The boxes change quietly.
void StepHistoryMonth(QComboBox *Month, SpinEdit *Year, int Step)
{
    const int position = Month->currentIndex();
    if (position < 0)
        return;
    // Stepping over a year's end changes both boxes, and each would filter by itself. They are
    // silent here, and the click handlers filter once afterwards.
    const QSignalBlocker monthBlocker(Month);
    const QSignalBlocker yearBlocker(Year);
    // "(All Year)" stays selected and only the year moves.
    if (position == 12) {
        Year->SetValue(Year->Value() + Step);
        return;
    }
    const int month = position + Step;
    // From December, 11 + 1 gives 24 % 12 = 0 and the year goes up; from January, 0 - 1 gives 11 %
    // 12 = 11 and it goes down. The 12 is added because -1 % 12 is -1 in C++.
    Month->setCurrentIndex((month + 12) % 12);
    if (month < 0 || month > 11)
        Year->SetValue(Year->Value() + Step);
}

} // namespace

void MainWindow::tbiActivityNewerClick()
{
    FillHistoryFilterBar();
    StepHistoryMonth(cmbHistoryMonth, spnHistoryYear, 1);
    // Refilters directly and not through KindChanged, as the kind, and with it the visible
    // controls, stays the same.
    HistoryBarSearch(this).refilter();
}

void MainWindow::tbiActivityOlderClick()
{
    FillHistoryFilterBar();
    StepHistoryMonth(cmbHistoryMonth, spnHistoryYear, -1);
    HistoryBarSearch(this).refilter();
}

void MainWindow::cmbContactsFilterChange()
{
    FillContactsFilterBar();
    // The kind's number, not the position in the box, with -1 for none. The period controls belong
    // to the recent contacts alone.
    const int kind = GetComboItemNumber(cmbContactsFilter, -1);
    const bool recent = kind == cfkRecent;
    lblContactsLast->setVisible(recent);
    spnContactsRecentValue->setVisible(recent);
    cmbContactsRecentPeriod->setVisible(recent);
    // The search kinds are taken as one unbroken range, so a kind added between cfkEmail and
    // cfkAllFields becomes a search kind as well.
    ContactsBarSearch(this).KindChanged(kind >= cfkEmail && kind <= cfkAllFields, [this] {
        // Loading the list can change the text, and the box would report it. KindChanged checks
        // the button itself right after.
        const QSignalBlocker blocker(cmbContactsSearch);
        LoadSearchHistory(cmbContactsFilter, cmbContactsSearch);
    });
}

void MainWindow::cmbContactsSearchChange()
{
    FillContactsFilterBar();
    ContactsBarSearch(this).TextChanged();
}

void MainWindow::btnContactsSearchClick()
{
    FillContactsFilterBar();
    ContactsBarSearch(this).Clicked([this] { AddToSearchHistory(cmbContactsFilter, cmbContactsSearch); });
}

void MainWindow::ApplyContactsViewFilter()
{
    if (!theDataModule || !theDataModule->DatabaseOpen() || !pnlContactsFilter)
        return;
    FillContactsFilterBar();
    // The host tells the data module's query progress that contacts are filtered.
    m_host.SetFilteringContacts(true);
    // Clears the mark on each way out, also for an exception that ApplyViewFilter does not catch.
    const auto filtered = qScopeGuard([this] { m_host.SetFilteringContacts(false); });
    ApplyViewFilter("ApplyContactsViewFilter", [&] {
        BuildContactPeriodFilter(cmbContactsFilter, cmbContactsSearch->currentText(), spnContactsRecentValue->Value(),
                                 cmbContactsRecentPeriod->currentIndex());
    });
}

// ---------------------------------------------------------------------------
// Grid options

namespace {

// A sorting menu's item: sorts by its column (Data: the column's position),
// ascending, or descending when it is sorted ascending already.
void ClickColumnSorting(QTreeView *grid, QAction *Item)
{
    // The item holds the place on screen noted when the menu was opened. It is -1 for "Reversed
    // Sorting" while nothing is sorted, and the click then does nothing.
    const int position = Item->data().toInt();
    if (position < 0)
        return;
    TableGridModel *model = ModelOf(grid);
    // Turns the place on screen back into the column's number, which is what the model counts by.
    const int column = grid ? grid->header()->logicalIndex(position) : -1;
    if (!model || column < 0) {
        QApplication::beep();
        return;
    }
    Hourglass hourglass = ShowHourglass();
    // Unsorted or descending becomes ascending, and ascending becomes descending, so repeated
    // clicks alternate between the two.
    const int state = model->SortState(column);
    model->SetSortState(column,
                        state == TableGridModel::SortAscending ? TableGridModel::SortDescending
                                                                : TableGridModel::SortAscending,
                        false);
}

// "Sort by this field": sorts by the column alone, ascending unless it is
// sorted already.
void SortByColumn(QTreeView *grid, int column)
{
    TableGridModel *model = ModelOf(grid);
    if (!model || column < 0)
        return;
    Hourglass hourglass = ShowHourglass();
    // Unlike ClickColumnSorting this does not alternate: an ascending column becomes descending,
    // and a descending one stays so.
    model->SetSortState(column,
                        model->SortState(column) == TableGridModel::SortNone ? TableGridModel::SortAscending
                                                                              : TableGridModel::SortDescending,
                        false);
}

// "Size Columns to Fit": the column as wide as its content in the rows on
// screen (a large table is not read whole).
void FitColumn(QTreeView *grid, int column)
{
    if (!grid || column < 0)
        return;
    QHeaderView *header = grid->header();
    // The header sets the width of a stretched section itself, so a fitted one could not hold.
    if (header->sectionResizeMode(column) == QHeaderView::Stretch)
        return;
    // Starts from the caption's width, which is also the result for a grid without rows.
    int width = header->sectionSizeHint(column);
    // Walks down from the row at the top of the viewport and stops at the first one below its
    // bottom edge. The sibling gives the cell of the wanted column, since indexAt and indexBelow
    // may answer for another.
    for (QModelIndex row = grid->indexAt(QPoint(1, 1)); row.isValid() && grid->visualRect(row).top() < grid->viewport()->height();
         row = grid->indexBelow(row))
        width = qMax(width, grid->sizeHintForIndex(row.sibling(row.row(), column)).width());
    header->resizeSection(column, width);
}

// Routes a grid's key presses and releases to the window's handlers.
class GridKeyFilter : public QObject {
public:
    // The grid is the parent, so the filter goes when the grid does.
    GridKeyFilter(MainWindow *window, QTreeView *grid) : QObject(grid), m_window(window), m_grid(grid) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning true keeps the press from the grid. Only the press is held back; its release
        // goes on to GridKeyUp, which copies the records.
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The grid's own copy never runs: Ctrl+C is the records' copy.
            return (key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_C;
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A held key sends repeated releases. Skipping them makes a command such as Delete run
            // once, when the key is let go.
            if (!key->isAutoRepeat())
                m_window->GridKeyUp(m_grid, key->key(), key->modifiers(), key->text());
        }
        return false;
    }

private:
    MainWindow *m_window;
    QTreeView *m_grid;
};

} // namespace

void MainWindow::ConnectGrid(QTreeView *grid)
{
    // Valid for grids from MakeGrid only. The model has to be set already: some handlers below
    // keep this pointer, and Qt gives a view a new selection model with each setModel, which would
    // cut off the connection to the old one.
    auto *view = static_cast<GroupingGridView *>(grid);
    TableGridModel *model = ModelOf(grid);
    connect(view->GridHeader(), &GridHeaderView::SortClicked, this,
            [grid](int column, bool add) {
                TableGridModel *model = ModelOf(grid);
                // A column without a field has nothing to sort by, so a click on it does nothing.
                if (!model || column < 0 || column >= model->Columns().size() ||
                    model->Columns()[column].Field.isEmpty())
                    return;
                Hourglass hourglass = ShowHourglass();
                model->ClickSort(column, add);
            });
    view->GridHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view->GridHeader(), &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        // The items of pmHeader act on the column and grid noted here, so both are set before the
        // menu opens.
        m_headerColumn = grid->header()->logicalIndexAt(pos);
        m_headerGrid = grid;
        TableGridModel *model = ModelOf(grid);
        if (!model || m_headerColumn < 0)
            return;
        // The item is used without a test, which holds because BuildGridMenus fills pmHeader
        // before it calls ConnectGrid.
        pmHeader->findChild<QAction *>(QStringLiteral("pukSortDescending"))
            ->setChecked(model->SortState(m_headerColumn) == TableGridModel::SortDescending);
        pmHeader->popup(grid->header()->mapToGlobal(pos));
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
        // A negative column makes the header menu's column commands do nothing, so none of them
        // acts on a column clicked earlier.
        m_headerColumn = -1;
        // The grid menu of the commands.
        if (auto *menu = findChild<QMenu *>(QStringLiteral("popRightClick")))
            menu->popup(grid->viewport()->mapToGlobal(pos));
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        auto *m = qobject_cast<const TableGridModel *>(index.model());
        // A group row stands for no record, so there is nothing to open or answer.
        if (m && !m->IsGroupRow(index))
            GridDblClick();
    });
    // A click on a cell of the Flag column steps the message's follow-up flag.
    connect(grid, &QAbstractItemView::clicked, this, [model](const QModelIndex &index) {
        if (index.column() < 0 || index.column() >= model->Columns().size() || model->IsGroupRow(index) ||
            model->Columns()[index.column()].Kind != GridCellKind::Flag)
            return;
        Table *table = model->GetTable();
        const qint64 key = model->KeyOf(index);
        // The flag is read and written at the table's current record, so the table has to be moved
        // to the clicked one first. If that fails, no flag changes.
        if (!theDataModule || !table || key < 0 || !table->GotoKey(key))
            return;
        int flag = theDataModule->GetMessageFlag(table);
        CycleFollowUpFlag(flag, Options().PendingMessageDefaultGlyph);
        theDataModule->SetMessageFlag(table, flag);
    });
    // Owned by the grid through its constructor.
    grid->installEventFilter(new GridKeyFilter(this, grid));
    // A reset (new rows, another order) keeps the focused record, or takes
    // the table's current one when it is gone (the record after a deleted
    // one). The focused record is noted as the focus moves: by the time of
    // the reset the table may have moved its records under the rows.
    auto focused = std::make_shared<qint64>(-1);
    // The key is kept in a shared value because two handlers use it after this method has
    // returned: this one writes it, and the reset handler reads it.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [model, focused](const QModelIndex &current) { *focused = model->KeyOf(current); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, grid, model, focused] {
        // A reset makes the tree forget its spanned and expanded rows, so the group rows have to
        // be set up again.
        GridLaidOut(grid);
        Table *table = model->GetTable();
        QModelIndex node = model->IndexOfKey(*focused);
        // The table is asked only when the noted record is gone, and only while it is open.
        if (!node.isValid() && table && table->Active())
            node = model->IndexOfKey(table->CurrentKey());
        if (node.isValid()) {
            // Selects this row alone, and through currentChanged its key is noted for the next
            // reset. If no record is found, nothing is selected.
            grid->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            grid->scrollTo(node);
        }
    });
    connect(model, &TableGridModel::SortChanged, this, [this, grid] { GridLaidOut(grid); });
    // Expanding shows group rows that were not set up before, because GridLaidOut goes down into
    // expanded groups only.
    connect(grid, &QTreeView::expanded, this, [this, grid] { GridLaidOut(grid); });
}

void MainWindow::ResyncMessageGrid()
{
    if (!m_messagesModel)
        return;
    Table *table = m_messagesModel->GetTable();
    // Read before Resync, so it is the record the table stood on when the call came in.
    const qint64 current = table && table->Active() ? table->CurrentKey() : -1;
    m_messagesModel->Resync();
    // The table's current record is focused rather than the one the grid had.
    const QModelIndex node = current >= 0 ? m_messagesModel->IndexOfKey(current) : QModelIndex();
    // Comes after the model's own reset handler, which prefers the record the grid had focused;
    // this choice therefore has the last word.
    if (node.isValid()) {
        dxgMessages->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        dxgMessages->scrollTo(node);
    }
}

void MainWindow::GridLaidOut(QTreeView *grid)
{
    TableGridModel *model = ModelOf(grid);
    if (!model)
        return;
    // Tree decoration and expanding are wanted only while there are groups, so both follow from
    // this each time the rows change.
    const bool grouped = !model->GroupColumns().isEmpty();
    grid->setRootIsDecorated(grouped);
    grid->setItemsExpandable(grouped);
    // Rows differ in height when grouped (group rows are one line high) and
    // when they carry preview lines, as many as each one's text takes.
    grid->setUniformRowHeights(!grouped && !model->AutoPreview());
    // The first column makes room for the levels' indentation.
    const int first = grid->header()->logicalIndex(0);
    // Room for each level and one more for the records. With one grouped column and an indentation
    // of 20 the width is 22 + 20 * 2 = 62.
    if (first >= 0 && IsGlyphKind(model->Columns()[first].Kind))
        grid->header()->resizeSection(first, 22 + (grouped ? grid->indentation() * int(model->GroupColumns().size() + 1) : 0));
    if (grouped) {
        // Group rows show their text across the row.
        std::function<void(const QModelIndex &)> span = [&](const QModelIndex &parent) {
            const int rows = model->rowCount(parent);
            // No more than 5000 rows of a level are gone through, which bounds the time a grid
            // with very many groups takes.
            for (int r = 0; r < rows && r < 5000; ++r) {
                const QModelIndex child = model->index(r, 0, parent);
                // A level holds either groups or records, so the first record ends it. This keeps
                // the walk from going through the messages themselves.
                if (!model->IsGroupRow(child))
                    return;
                grid->setFirstColumnSpanned(r, parent, true);
                // Closed groups are left out; opening one sends expanded, and this method runs
                // again.
                if (grid->isExpanded(child))
                    span(child);
            }
        };
        span(QModelIndex());
    }
    // Null until BuildGridMenus has made the strips, so a grid can be laid out before that.
    if (GroupStrip *strip = grid == dxgMessages ? dxgMessagesGroupPanel : dxgRespondentsGroupPanel)
        strip->Refresh();
}

bool MainWindow::GetAutoPreview() const { return m_messagesModel && m_messagesModel->AutoPreview(); }

void MainWindow::SetAutoPreview(bool Value)
{
    if (!m_messagesModel)
        return;
    m_messagesModel->SetAutoPreview(Value);
    // Preview lines change the row heights, so the uniform heights have to be set again.
    GridLaidOut(dxgMessages);
}

void MainWindow::SetAutoSizeColumns(bool Value)
{
    // Stored first, because ApplyColumnStates reads the option and not the argument.
    Options().AutoResizeColumnsToFit = Value;
    for (QTreeView *grid : {dxgMessages, dxgRespondents})
        if (grid)
            ApplyColumnStates(grid);
}

bool MainWindow::GetShowGroupPanel() const
{
    // Asks isHidden and not isVisible: a panel on a page that is not on screen is not visible,
    // though it has not been switched off.
    return dxgRespondentsGroupPanel && !dxgRespondentsGroupPanel->isHidden();
}

void MainWindow::SetShowGroupPanel(bool Show)
{
    Options().ShowGroupingPanel = Show;
    for (GroupStrip *strip : {dxgMessagesGroupPanel, dxgRespondentsGroupPanel})
        if (strip)
            strip->setVisible(Show);
    if (Show)
        return;
    // Without the panel no column stays grouped: ungrouped from the last
    // level to the first.
    for (TableGridModel *model : {m_messagesModel, m_contactsModel}) {
        if (!model)
            continue;
        // Ends because each Ungroup shortens the list by its last level.
        while (!model->GroupColumns().isEmpty())
            model->Ungroup(model->GroupColumns().last());
    }
}

// ---------------------------------------------------------------------------
// Column and sorting menus

void MainWindow::tbiColumnsPopup(QMenu *Menu)
{
    // Filled anew at each opening, so captions, checks and positions are those of the current
    // grid.
    Menu->clear();
    QTreeView *grid = GetCurrentMode() == mmContacts ? dxgRespondents : dxgMessages;
    TableGridModel *model = ModelOf(grid);
    if (!model)
        return;
    for (int i = 0; i < model->Columns().size(); ++i) {
        const GridColumn &c = model->Columns()[i];
        const QString caption = ColumnMenuCaption(c);
        // Custom columns are not offered here, as their names in the host's list decide whether
        // they show.
        if (caption.isEmpty() || !c.Customizable || c.Field == QLatin1String("CustomFields"))
            continue;
        QAction *item = Menu->addAction(caption);
        item->setObjectName(QStringLiteral("tbiColumn") + c.Name);
        item->setCheckable(true);
        item->setChecked(!grid->header()->isSectionHidden(i));
        // The place on screen, which holds while the menu is open; the handler turns it back into
        // a column number.
        item->setData(grid->header()->visualIndex(i));
        connect(item, &QAction::triggered, this, [this, grid, model, item] {
            const int column = grid->header()->logicalIndex(item->data().toInt());
            if (column < 0)
                return;
            GridColumn &c = model->Column(column);
            // The new state is the opposite of the header's. The column's Visible is set along
            // with it, or the next ApplyColumnStates would bring the old state back.
            c.Visible = grid->header()->isSectionHidden(column);
            grid->header()->setSectionHidden(column, !c.Visible);
            if (ColumnSelector)
                ColumnSelector->Refresh();
        });
    }
}

void MainWindow::mkSortingPopup(QMenu *Menu)
{
    Menu->clear();
    QTreeView *grid = qobject_cast<QTreeView *>(GetCurrentGrid());
    TableGridModel *model = ModelOf(grid);
    if (!model)
        return;
    int lastSorted = -1;
    bool anyDescending = false;
    // Goes by place on screen, so the items stand in the order the user sees the columns.
    for (int visual = 0; visual < grid->header()->count(); ++visual) {
        const int i = grid->header()->logicalIndex(visual);
        const GridColumn &c = model->Columns()[i];
        const int state = model->SortState(i);
        // Comes before the test that skips columns, so a sorted column without an item of its own
        // still counts for "Reversed Sorting".
        if (state != TableGridModel::SortNone)
            lastSorted = visual;
        anyDescending = anyDescending || state == TableGridModel::SortDescending;
        const QString caption = ColumnMenuCaption(c);
        if (caption.isEmpty() || !c.Customizable || c.Field == QLatin1String("CustomFields"))
            continue;
        QAction *item = Menu->addAction(caption);
        item->setObjectName(QStringLiteral("mkSort") + c.Name);
        item->setCheckable(true);
        item->setChecked(state != TableGridModel::SortNone);
        item->setData(visual);
        connect(item, &QAction::triggered, this, [grid, item] { ClickColumnSorting(grid, item); });
    }
    Menu->addSeparator();
    QAction *reversed = Menu->addAction(QStringLiteral("Reversed Sorting"));
    reversed->setObjectName(QStringLiteral("mkReversedSorting"));
    reversed->setCheckable(true);
    reversed->setChecked(anyDescending);
    // Among several sorted columns the rightmost is reversed: with places 2 and 5 sorted, the item
    // acts on 5.
    reversed->setData(lastSorted);
    connect(reversed, &QAction::triggered, this, [grid, reversed] { ClickColumnSorting(grid, reversed); });
}

// ---------------------------------------------------------------------------
// The header menu

void MainWindow::BuildGridMenus()
{
    // View menu: preview rows, the reading pane (built with the views),
    // sorting, columns, widths and grouping.
    QAction *preview = new QAction(QStringLiteral("Auto Preview Messages"), mnuView);
    preview->setObjectName(QStringLiteral("tbiAutoPreview"));
    preview->setCheckable(true);
    preview->setIcon(ImageRegistry::Icon(ImageList::Grid, 34));
    // The preview rows are each message view's own setting.
    const auto toggleAutoPreview = [this] {
        // The new state comes from the model and not from the menu item, so the View menu and the
        // header menu can share this handler.
        const bool on = !GetAutoPreview();
        SetAutoPreview(on);
        // The option written here is the one SetupMessageView or SetupHistoryView reads when the
        // view is opened next. In other modes nothing is stored.
        switch (GetCurrentMode()) {
        case mmInbox: Options().InboxAutoPreview = on; break;
        case mmPending: Options().PendingInboxAutoPreview = on; break;
        case mmOutbox: Options().OutboxAutoPreview = on; break;
        case mmHistory: Options().SentItemsAutoPreview = on; break;
        default: break;
        }
    };
    connect(preview, &QAction::triggered, this, toggleAutoPreview);
    QMenu *pane = findChild<QMenu *>(QStringLiteral("tbiReadingPane"));
    // Placed just before the reading pane's menu. With null as the place, Qt appends the action at
    // the end.
    mnuView->insertAction(pane ? pane->menuAction() : nullptr, preview);
    mnuView->addSeparator();
    QMenu *sorting = mnuView->addMenu(ImageRegistry::Icon(ImageList::Grid, 48), QStringLiteral("Sorting"));
    sorting->setObjectName(QStringLiteral("mkSorting"));
    // The items depend on the current grid, so the menu is filled when it opens and not here.
    connect(sorting, &QMenu::aboutToShow, this, [this, sorting] { mkSortingPopup(sorting); });
    QMenu *columns = mnuView->addMenu(ImageRegistry::Icon(ImageList::Grid, 16), QStringLiteral("Columns"));
    columns->setObjectName(QStringLiteral("tbiColumns"));
    connect(columns, &QMenu::aboutToShow, this, [this, columns] { tbiColumnsPopup(columns); });
    QAction *autoFit = mnuView->addAction(QStringLiteral("Auto Size Columns to Fit"));
    autoFit->setObjectName(QStringLiteral("tbiAutoFit"));
    autoFit->setCheckable(true);
    const auto toggleAutoFit = [this] { SetAutoSizeColumns(!Options().AutoResizeColumnsToFit); };
    // Shared by the View menu and the header menu. The panel is asked for its state, and the
    // items' check marks are only brought into line when a menu opens.
    const auto toggleGrouping = [this] { SetShowGroupPanel(!GetShowGroupPanel()); };
    connect(autoFit, &QAction::triggered, this, toggleAutoFit);
    QAction *grouping = mnuView->addAction(QStringLiteral("Allow Column Grouping"));
    grouping->setObjectName(QStringLiteral("mkShowGroupPanel"));
    grouping->setCheckable(true);
    connect(grouping, &QAction::triggered, this, toggleGrouping);
    // The checks and states are set at each opening, because they can change elsewhere. Both tests
    // take the modes as an ordered range, from mmInbox over mmHistory to mmContacts, so a mode
    // added in between counts too.
    connect(mnuView, &QMenu::aboutToShow, this, [this] {
        const int mode = GetCurrentMode();
        const bool messages = mode >= mmInbox && mode <= mmHistory;
        const bool grid = mode >= mmInbox && mode <= mmContacts;
        auto item = [this](const char *name) { return findChild<QAction *>(QString::fromLatin1(name)); };
        if (QAction *a = item("tbiAutoPreview")) {
            // What concerns messages only disappears for contacts, while the sorting, column and
            // width items stay in place and are merely disabled without a grid.
            a->setVisible(messages);
            a->setChecked(GetAutoPreview());
        }
        if (QMenu *pane = findChild<QMenu *>(QStringLiteral("tbiReadingPane")))
            pane->menuAction()->setVisible(messages);
        for (const char *name : {"mkSorting", "tbiColumns"})
            if (QMenu *menu = findChild<QMenu *>(QString::fromLatin1(name)))
                menu->menuAction()->setEnabled(grid);
        if (QAction *a = item("tbiAutoFit")) {
            a->setEnabled(grid);
            a->setChecked(Options().AutoResizeColumnsToFit);
        }
        if (QAction *a = item("mkShowGroupPanel")) {
            a->setEnabled(grid);
            a->setChecked(GetShowGroupPanel());
        }
    });

    // The grid whose header was clicked last, else the current one.
    const auto headerGrid = [this] {
        return m_headerGrid ? m_headerGrid : qobject_cast<QTreeView *>(GetCurrentGrid());
    };
    pmHeader = new QMenu(this);
    pmHeader->setObjectName(QStringLiteral("pmHeader"));
    // Returns the item, so a caller can go on to make it checkable or give it a shortcut.
    auto add = [this](const char *name, const QString &caption, const std::function<void()> &handler) {
        QAction *item = pmHeader->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    add("pukSortDescending", QStringLiteral("Sort by this field"), [this, headerGrid] {
        SortByColumn(headerGrid(), m_headerColumn);
    })->setCheckable(true);
    add("pukRemoveThisColumn", QStringLiteral("Remove This Column"), [this, headerGrid] {
        QTreeView *grid = headerGrid();
        TableGridModel *model = ModelOf(grid);
        if (!model || m_headerColumn < 0)
            return;
        GridColumn &c = model->Column(m_headerColumn);
        c.Visible = false;
        grid->header()->setSectionHidden(m_headerColumn, true);
        // For a custom column, hiding is not enough: while its name stays in the host's list,
        // UpdateCustomFieldColumns would show it again. The caption is that name.
        if (GetCurrentMode() == mmContacts && c.Kind == GridCellKind::CustomField &&
            m_host.CustomFieldColumns().contains(c.Caption)) {
            QStringList names = m_host.CustomFieldColumns();
            names.removeAll(c.Caption);
            m_host.SetCustomFieldColumns(names);
            m_host.UpdateCustomFieldColumns();
        }
        if (ColumnSelector)
            ColumnSelector->Refresh();
    });
    add("pukColumnSelector", QStringLiteral("Column Selector..."), [this, headerGrid] {
        QTreeView *grid = headerGrid();
        if (!grid || m_headerColumn < 0)
            return;
        // The command works as a switch: chosen while the selector is open, it closes it.
        if (ColumnSelector && ColumnSelector->isVisible()) {
            ColumnSelector->close();
            return;
        }
        // A selector belongs to one grid, so a closed one is dropped and not shown again; the
        // header clicked now may be the other grid's.
        delete ColumnSelector;
        ColumnSelector = new GridColumnSelector(grid, this);
        connect(ColumnSelector, &GridColumnSelector::ColumnShown, this, [grid](int column) {
            TableGridModel *model = ModelOf(grid);
            model->Column(column).Visible = true;
            grid->header()->setSectionHidden(column, false);
        });
        ColumnSelector->show();
    });
    add("pukBestFit", QStringLiteral("Size Columns to Fit"), [this, headerGrid] { FitColumn(headerGrid(), m_headerColumn); });
    pmHeader->addSeparator();
    add("pukAutoFit", QStringLiteral("Auto Size Columns to Fit"), toggleAutoFit)->setCheckable(true);
    add("pukShowGroupPanel", QStringLiteral("Allow Column Grouping"), toggleGrouping)->setCheckable(true);
    add("pukAutoPreview", QStringLiteral("Auto Preview Messages"), toggleAutoPreview)->setCheckable(true);
    QMenu *headerPane = pmHeader->addMenu(QStringLiteral("Reading Pane"));
    headerPane->setObjectName(QStringLiteral("pukReadingPane"));
    // The tag is what SetReadingPane takes and what m_readingPaneStatus is compared with when the
    // menu opens: 0 for off, 1 for right, 2 for bottom.
    const struct {
        const char *caption;
        const char *name;
        int tag;
    } panes[] = {{"Right", "pukReadingPaneRight", 1}, {"Bottom", "pukReadingPaneBottom", 2}, {"Off", "pukReadingPaneOff", 0}};
    for (const auto &p : panes) {
        QAction *item = headerPane->addAction(QString::fromLatin1(p.caption));
        item->setObjectName(QString::fromLatin1(p.name));
        item->setCheckable(true);
        item->setData(p.tag);
        // Copied into a local so that the handler keeps the number itself and not the loop's
        // variable.
        const int tag = p.tag;
        connect(item, &QAction::triggered, this, [this, tag] { SetReadingPane(tag); });
    }
    // The same move as Ctrl+Home in GridKeyUp, made on the current grid.
    QAction *first = add("pukFirst", QStringLiteral("Go to First Record"), [this] {
        Hourglass hourglass = ShowHourglass();
        DxGridGotoFirst(GetCurrentGrid());
    });
    first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    first->setVisible(false);
    QAction *last = add("pukLast", QStringLiteral("Go to Last Record"), [this] {
        Hourglass hourglass = ShowHourglass();
        DxGridGotoLast(GetCurrentGrid());
    });
    last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    last->setVisible(false);
    connect(pmHeader, &QMenu::aboutToShow, this, [this] {
        const int mode = GetCurrentMode();
        const bool messages = mode >= mmInbox && mode <= mmHistory;
        auto item = [this](const char *name) { return pmHeader->findChild<QAction *>(QString::fromLatin1(name)); };
        // Found by object name and used without a test, so a name changed where the item is added
        // above has to be changed here too.
        item("pukAutoFit")->setChecked(Options().AutoResizeColumnsToFit);
        item("pukShowGroupPanel")->setChecked(GetShowGroupPanel());
        item("pukAutoPreview")->setVisible(messages);
        item("pukAutoPreview")->setChecked(GetAutoPreview());
        auto *pane = pmHeader->findChild<QMenu *>(QStringLiteral("pukReadingPane"));
        pane->menuAction()->setVisible(messages);
        // The marks follow the stored state. A click toggles its own item, and this puts the three
        // right again at the next opening.
        for (QAction *a : pane->actions())
            a->setChecked(a->data().toInt() == m_readingPaneStatus);
    });

    for (QTreeView *grid : {dxgMessages, dxgRespondents}) {
        auto *strip = new GroupStrip(grid, grid->parentWidget());
        auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout());
        // Inserted at the grid's own place in the layout, which moves the grid one on and puts the
        // strip before it.
        if (layout)
            layout->insertWidget(layout->indexOf(grid), strip);
        strip->setVisible(Options().ShowGroupingPanel);
        (grid == dxgMessages ? dxgMessagesGroupPanel : dxgRespondentsGroupPanel) = strip;
        connect(strip, &GroupStrip::GroupRequested, this, [this, grid](int column) {
            Hourglass hourglass = ShowHourglass();
            ModelOf(grid)->GroupBy(column);
        });
        connect(strip, &GroupStrip::UngroupRequested, this, [this, grid](int column) {
            Hourglass hourglass = ShowHourglass();
            ModelOf(grid)->Ungroup(column);
        });
        // Comes after pmHeader has been filled and the strip stored, both of which the handlers
        // connected there use.
        ConnectGrid(grid);
    }
}

// ---------------------------------------------------------------------------
// Mouse and keys

void MainWindow::GridKeyUp(QTreeView *Grid, int Key, Qt::KeyboardModifiers Shift, const QString &Text)
{
    // Leaves out other modifiers such as that of the numeric keypad, so Ctrl+Home typed there
    // counts as the same key.
    const Qt::KeyboardModifiers mods = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Copying changes neither the focus nor the selection, so it returns without refreshing the
    // preview.
    if (mods == Qt::ControlModifier && (Key == Qt::Key_C || Key == Qt::Key_K)) {
        Commands().CopyRecordsToClipboard();
        return;
    }
    if (mods == Qt::ControlModifier && Key == Qt::Key_A) {
        Hourglass hourglass = ShowHourglass();
        Grid->selectAll();
    } else if (Key == Qt::Key_Delete) {
        Commands().mkDeleteClick();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        GridDblClick();
    } else if (mods == Qt::ControlModifier && Key == Qt::Key_Home) {
        DxGridGotoFirst(Grid);
    } else if (mods == Qt::ControlModifier && Key == Qt::Key_End) {
        DxGridGotoLast(Grid);
    } else if (mods == Qt::NoModifier && Text.size() == 1) {
        // Only a single character typed without Shift, Ctrl or Alt goes to the search; a longer or
        // empty text, as cursor keys give, does not.
        DxGridIncrementalSearch(Grid, Text.at(0));
    }
    // Keys are handled on release, when the grid has already moved its focus on the press. The
    // preview therefore loads the row arrived at, once, and not each row passed while an arrow key
    // is held.
    RefreshPreview();
}

void MainWindow::GridDblClick()
{
    const int mode = GetCurrentMode();
    // A reply is started only for received messages, with something selected and the user's option
    // set. In each other case, such as History or Contacts, the item is opened.
    if ((mode == mmInbox || mode == mmPending) && HasSelection(false) && Options().GetRespondOnDoubleClick())
        Commands().tbitReplyClick();
    else
        Commands().tbiViewItemClick();
}


// No respond window reports that it is sending and moving on: the data
// module's after-delete handlers never wait for one.
bool MainWindow::RespondWindowBusy() const { return false; }
