// The main window's message and contact grids (columns per view, layouts in
// GridLayouts.ddt) and the filter bars above them.

#include "shell/ui/OLQVmain.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/uContactGlobals.h"
#include "records/ui/uContactCombos.h"
#include "settings/LiveSettings.h"
#include "shared/KDateUtils.h"
#include "shared/ui/KDXUtils.h"
#include "shared/ui/KSpin.h"
#include "shell/ui/KindCombo.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/uHistoryGlobals.h"
#include <QApplication>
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

namespace {

const QString GridLayoutsFile = QStringLiteral("GridLayouts.ddt");

bool IsGlyphKind(TGridCellKind kind)
{
    return kind == TGridCellKind::MessageGlyph || kind == TGridCellKind::Attachments ||
           kind == TGridCellKind::Urgent || kind == TGridCellKind::Flag || kind == TGridCellKind::ContactGlyph;
}

// Glyph cells show their image centred; other cells are drawn by the style
// (which cuts long texts with "...").
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *model = qobject_cast<const TTableGridModel *>(index.model());
        if (model && index.column() < model->Columns().size() &&
            IsGlyphKind(model->Columns()[index.column()].Kind)) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const bool selected = opt.state & QStyle::State_Selected;
            painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
            const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
            if (!icon.isNull()) {
                const QSize size = ImageRegistry::IconSize(ImageList::Grid);
                const QRect target(opt.rect.center().x() - size.width() / 2 + 1,
                                   opt.rect.center().y() - size.height() / 2 + 1, size.width(), size.height());
                icon.paint(painter, target);
            }
            return;
        }
        if (model && index.column() < model->Columns().size() &&
            model->Columns()[index.column()].Kind == TGridCellKind::Date) {
            // A date and time that does not fit shows the date alone.
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const double value = index.data(Qt::EditRole).toDouble();
            if (value != 0 && opt.rect.width() < opt.fontMetrics.horizontalAdvance(opt.text) + 3 + 6)
                opt.text = DateToStr(value);
            const QWidget *widget = opt.widget;
            (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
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

int ContactKindImage(int kind)
{
    static const int images[] = {26, 22, 53, 155, 129, 95};
    return kind >= 0 && kind <= 5 ? images[kind] : -1;
}

QList<int> InboxDefaults() { return {0, 1, 2, 3, 5, 7}; }
QList<int> PendingDefaults() { return {0, 1, 2, 3, 5, 7, 10}; }
QList<int> OutboxDefaults() { return {0, 1, 2, 3, 6, 7}; }
QList<int> ContactDefaults() { return {0, 1, 5, 15}; }

TTableGridModel *ModelOf(QTreeView *grid) { return grid ? qobject_cast<TTableGridModel *>(grid->model()) : nullptr; }

QString SectionName(QTreeView *grid, const QString &layout, const TGridColumn &column)
{
    return grid->objectName() + layout + QLatin1Char('_') + column.Name;
}

} // namespace

// ---------------------------------------------------------------------------
// Grids and their columns

QTreeView *Tfrmmain::MakeGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTreeView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setRootIsDecorated(false);
    grid->setUniformRowHeights(true);
    grid->setItemsExpandable(false);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setAllColumnsShowFocus(true);
    grid->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    grid->setItemDelegate(new GridCellDelegate(grid));
    grid->header()->setSectionsMovable(true);
    grid->header()->setStretchLastSection(false);
    grid->header()->setMinimumSectionSize(20);
    return grid;
}

QVector<TGridColumn> Tfrmmain::MessageColumns(TGridView view) const
{
    const bool history = view == TGridView::History;
    const bool inbox = view == TGridView::Inbox || view == TGridView::Pending;
    using K = TGridCellKind;
    QVector<TGridColumn> columns = {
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
    // Captions come from the fields' display labels where the table has them.
    return columns;
}

QVector<TGridColumn> Tfrmmain::ContactColumns() const
{
    using K = TGridCellKind;
    auto text = [](const char *name, const char *field, int width, K kind = K::Text) {
        TGridColumn c;
        c.Name = QString::fromLatin1(name);
        c.Field = QString::fromLatin1(field);
        c.Caption = c.Field;
        c.Kind = kind;
        c.Width = width;
        return c;
    };
    QVector<TGridColumn> columns = {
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
    columns[0].Caption.clear();
    return columns;
}

void Tfrmmain::ApplyColumnStates(QTreeView *grid)
{
    TTableGridModel *model = ModelOf(grid);
    if (!model)
        return;
    QHeaderView *header = grid->header();
    for (int i = 0; i < model->Columns().size(); ++i) {
        const TGridColumn &c = model->Columns()[i];
        header->setSectionHidden(i, !c.Visible);
        if (IsGlyphKind(c.Kind)) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, 22);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            header->resizeSection(i, c.Width);
        }
    }
    // The last visible text column takes the rest of the width.
    header->setStretchLastSection(true);
}

void Tfrmmain::BindMessageGrid(Table *table, TGridView view)
{
    QVector<TGridColumn> columns = MessageColumns(view);
    if (table) {
        for (TGridColumn &c : columns) {
            const Field f = c.Field.isEmpty() ? Field() : table->FindField(c.Field);
            if (f.IsValid() && c.HeaderImage < 0 && !c.Name.endsWith(QLatin1String("Glyph")) &&
                !c.Name.endsWith(QLatin1String("Flag")))
                c.Caption = f.DisplayLabel();
        }
    }
    const QSignalBlocker blocker(dxgMessages);
    m_messagesModel->SetTable(table, columns, view);
}

bool Tfrmmain::GridShowsTable(Grid grid, const Table *table) const
{
    TTableGridModel *model = grid == Grid::Messages ? m_messagesModel : m_contactsModel;
    return model && table && model->GetTable() == table;
}

DataModuleHost::GridPlace Tfrmmain::GridRememberPlace(Grid grid)
{
    GridPlace place;
    QTreeView *view = grid == Grid::Messages ? dxgMessages : dxgRespondents;
    TTableGridModel *model = ModelOf(view);
    if (!model)
        return place;
    place.row = view->currentIndex().row();
    if (place.row >= 0) {
        place.key = model->KeyOfRow(place.row + 1);
        if (place.key < 0)
            place.key = model->KeyOfRow(place.row - 1);
    }
    return place;
}

void Tfrmmain::GridRestorePlace(Grid grid, const GridPlace &place)
{
    QTreeView *view = grid == Grid::Messages ? dxgMessages : dxgRespondents;
    TTableGridModel *model = ModelOf(view);
    if (!model)
        return;
    const int row = model->RowOfKey(place.key);
    if (row >= 0)
        DxGridSelectNode(view, model->index(row, 0));
    else
        DxGridGotoFirst(view);
}

// ---------------------------------------------------------------------------
// View set-up

void Tfrmmain::SetupInboxGrid(const QString &LayoutName, const QList<int> &DefaultVisible, bool AutoPreview)
{
    Q_UNUSED(AutoPreview)
    Hourglass hourglass = ShowHourglass();
    const TGridView view = LayoutName == QLatin1String("Pending") ? TGridView::Pending : TGridView::Inbox;
    if (m_messagesModel->GetTable() != dmQV->tblInbox || m_messagesModel->View() != view)
        BindMessageGrid(dmQV->tblInbox, view);
    LoadGridPositions(dxgMessages, LayoutName, DefaultVisible);
    DxGridGotoFirst(dxgMessages);
}

void Tfrmmain::SetupInboxView() { SetupInboxGrid(QStringLiteral("Inbox"), InboxDefaults(), Options().InboxAutoPreview); }

void Tfrmmain::SetupPendingView()
{
    SetupInboxGrid(QStringLiteral("Pending"), PendingDefaults(), Options().PendingInboxAutoPreview);
}

void Tfrmmain::SetupOutboxView()
{
    Hourglass hourglass = ShowHourglass();
    if (m_messagesModel->GetTable() != dmQV->tblOutbox)
        BindMessageGrid(dmQV->tblOutbox, TGridView::Outbox);
    LoadGridPositions(dxgMessages, QStringLiteral("Outbox"), OutboxDefaults());
    DxGridGotoFirst(dxgMessages);
}

void Tfrmmain::SetupHistoryView()
{
    Hourglass hourglass = ShowHourglass();
    if (cmbHistoryMonth->currentIndex() < 0) {
        const QSignalBlocker blocker(cmbHistoryMonth);
        cmbHistoryMonth->setCurrentIndex(CurrentMonth() - 1);
        const QSignalBlocker yearBlocker(spnHistoryYear);
        spnHistoryYear->SetValue(CurrentYear());
    }
    if (cmbHistoryFilter->currentIndex() < 0 || !dmQV->tblHistory->Filtered())
        SelectHistoryFilterType(cmbHistoryFilter, hftMonth);
    if (m_messagesModel->GetTable() != dmQV->tblHistory)
        BindMessageGrid(dmQV->tblHistory, TGridView::History);
    LoadGridPositions(dxgMessages, QStringLiteral("Sent_Items"), OutboxDefaults());
    DxGridGotoFirst(dxgMessages);
}

void Tfrmmain::SetupContactsView()
{
    if (cmbContactsFilter->currentIndex() < 0 ||
        (!dmQV->tblContacts->Filtered() && GetComboItemNumber(cmbContactsFilter, -1) != cfkAll))
        SetComboItemNumber(cmbContactsFilter, cfkRecent);
    if (m_contactsBound && m_contactsModel->GetTable() == dmQV->tblContacts)
        return;
    m_contactsBound = true;
    QVector<TGridColumn> columns = ContactColumns();
    for (int i = 1; i < columns.size(); ++i) {
        try {
            const Field f = dmQV->tblContacts->FindField(columns[i].Field);
            if (f.IsValid() && columns[i].Kind != TGridCellKind::CustomField)
                columns[i].Caption = f.DisplayLabel();
        } catch (...) {
        }
    }
    m_contactsModel->SetTable(dmQV->tblContacts, columns, TGridView::Contacts);
    LoadGridPositions(dxgRespondents, QStringLiteral("Respondents"), ContactDefaults());
    DxGridGotoFirst(dxgRespondents);
}

// ---------------------------------------------------------------------------
// Layouts

void Tfrmmain::ClearGridLayoutState() { m_currentLayoutName.clear(); }

void Tfrmmain::CaptureGridColumnLists() {}

void Tfrmmain::AlignInfoPanel() {}

void Tfrmmain::SetGlyphColumnWidths() {}

void Tfrmmain::SaveGridColumns(const QString &FileName, QTreeView *Grid, const QString &LayoutName)
{
    TTableGridModel *model = ModelOf(Grid);
    if (!model)
        return;
    IniFile ini(FileName);
    ini.Load();
    QHeaderView *header = Grid->header();
    for (int i = 0; i < model->Columns().size(); ++i) {
        const TGridColumn &c = model->Columns()[i];
        const QString section = SectionName(Grid, LayoutName, c);
        ini.WriteString(section, QStringLiteral("Visible"), header->isSectionHidden(i) ? QStringLiteral("0")
                                                                                     : QStringLiteral("1"));
        ini.WriteInteger(section, QStringLiteral("Index"), header->visualIndex(i));
        ini.WriteInteger(section, QStringLiteral("GroupIndex"), -1);
        ini.WriteInteger(section, QStringLiteral("Width"), header->isSectionHidden(i) ? c.Width : header->sectionSize(i));
        const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == i;
        ini.WriteInteger(section, QStringLiteral("Sorted"),
                         sorted ? (header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 2) : 0);
    }
    ini.UpdateFile();
}

bool Tfrmmain::GridLayoutExists(const QString &FileName, QTreeView *Grid, const QString &LayoutName)
{
    try {
        TTableGridModel *model = ModelOf(Grid);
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

void Tfrmmain::LoadGridColumns(const QString &FileName, QTreeView *Grid, const QString &LayoutName)
{
    TTableGridModel *model = ModelOf(Grid);
    if (!model)
        return;
    IniFile ini(FileName);
    ini.Load();
    QHeaderView *header = Grid->header();
    QVector<QPair<int, int>> positions;
    for (int i = 0; i < model->Columns().size(); ++i) {
        TGridColumn &c = model->Column(i);
        const QString section = SectionName(Grid, LayoutName, c);
        c.Visible = ini.ReadBool(section, QStringLiteral("Visible"), c.Visible);
        if (c.Field == QLatin1String("CustomFields"))
            c.Visible = false;
        if (!c.Customizable && c.Field.isEmpty())
            c.Visible = false;
        c.Width = ini.ReadInteger(section, QStringLiteral("Width"), c.Width);
        positions.append({ini.ReadInteger(section, QStringLiteral("Index"), header->visualIndex(i)), i});
        const int sorted = ini.ReadInteger(section, QStringLiteral("Sorted"), 0);
        if (sorted == 1 || sorted == 2) {
            header->setSortIndicatorShown(true);
            header->setSortIndicator(i, sorted == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }
    ApplyColumnStates(Grid);
    std::sort(positions.begin(), positions.end());
    for (const auto &p : positions)
        header->moveSection(header->visualIndex(p.second), qBound(0, p.first, int(positions.size()) - 1));
    if (Grid == dxgRespondents)
        UpdateCustomFieldColumns();
}

void Tfrmmain::LoadGridPositions(QTreeView *Grid, const QString &LayoutName, const QList<int> &DefaultVisible)
{
    m_currentLayoutName = LayoutName;
    TTableGridModel *model = ModelOf(Grid);
    if (!model)
        return;
    const QString file = SettingsFolder(GridLayoutsFile);
    if (!GridLayoutExists(file, Grid, LayoutName)) {
        for (int i = 0; i < model->Columns().size(); ++i)
            model->Column(i).Visible = i <= 31 && DefaultVisible.contains(i);
        // Columns come back in their design order.
        QHeaderView *header = Grid->header();
        for (int i = 0; i < model->Columns().size(); ++i)
            header->moveSection(header->visualIndex(i), i);
        ApplyColumnStates(Grid);
    }
    LoadGridColumns(file, Grid, LayoutName);
}

void Tfrmmain::SaveGridPositions()
{
    if (m_currentLayoutName.isEmpty() || !tbcDatabase)
        return;
    QTreeView *grid = nullptr;
    const QString page = tbcDatabase->currentWidget() ? tbcDatabase->currentWidget()->objectName() : QString();
    if (page == QLatin1String("tabMessages"))
        grid = dxgMessages;
    else if (page == QLatin1String("tabRespondents"))
        grid = dxgRespondents;
    if (!grid || !ModelOf(grid)->GetTable())
        return;
    SaveGridColumns(SettingsFolder(GridLayoutsFile), grid, m_currentLayoutName);
}

void Tfrmmain::UpdateCustomFieldColumns()
{
    while (m_customFieldColumns.size() > 3)
        m_customFieldColumns.removeFirst();
    if (!m_contactsModel || m_contactsModel->Columns().isEmpty())
        return;
    for (int slot = 2; slot >= 0; --slot) {
        const int column = m_contactsModel->ColumnByName(QStringLiteral("dxgRespondentsCustomField%1").arg(slot + 1));
        if (column < 0)
            continue;
        TGridColumn &c = m_contactsModel->Column(column);
        c.Visible = slot < m_customFieldColumns.size() && !m_customFieldColumns[slot].isEmpty();
        if (c.Visible)
            c.Caption = m_customFieldColumns[slot];
        if (dxgRespondents)
            dxgRespondents->header()->setSectionHidden(column, !c.Visible);
    }
    Q_EMIT m_contactsModel->headerDataChanged(Qt::Horizontal, 0, int(m_contactsModel->Columns().size()) - 1);
}

// ---------------------------------------------------------------------------
// The filter bars

void Tfrmmain::BuildHistoryFilterBar(QWidget *parent)
{
    pnlSentItemsFilter = new QWidget(parent);
    pnlSentItemsFilter->setObjectName(QStringLiteral("pnlSentItemsFilter"));
    auto *bar = new QHBoxLayout(pnlSentItemsFilter);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(new QLabel(QStringLiteral("Display:"), pnlSentItemsFilter));
    cmbHistoryFilter = new TKindCombo(HistoryFilterTypeCaption, HistoryFilterTypeImage, pnlSentItemsFilter);
    cmbHistoryFilter->setObjectName(QStringLiteral("cmbHistoryFilter"));
    cmbHistoryFilter->setToolTip(QStringLiteral("History display option"));
    cmbHistoryFilter->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
    cmbHistoryFilter->setCurrentIndex(-1);
    bar->addWidget(cmbHistoryFilter);
    cmbHistoryMonth = new QComboBox(pnlSentItemsFilter);
    cmbHistoryMonth->setObjectName(QStringLiteral("cmbHistoryMonth"));
    cmbHistoryMonth->setToolTip(QStringLiteral("Month to display"));
    cmbHistoryMonth->addItems({QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                               QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                               QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                               QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
                               QStringLiteral("(All Year)")});
    cmbHistoryMonth->setCurrentIndex(-1);
    bar->addWidget(cmbHistoryMonth);
    spnHistoryYear = new TKSpinEdit(pnlSentItemsFilter);
    spnHistoryYear->setObjectName(QStringLiteral("spnHistoryYear"));
    spnHistoryYear->setToolTip(QStringLiteral("Year to display"));
    spnHistoryYear->SetMinValue(1990);
    spnHistoryYear->SetMaxValue(2190);
    spnHistoryYear->SetValue(CurrentYear());
    spnHistoryYear->setFixedWidth(70);
    bar->addWidget(spnHistoryYear);
    cmbHistorySearch = new QComboBox(pnlSentItemsFilter);
    cmbHistorySearch->setObjectName(QStringLiteral("cmbHistorySearch"));
    cmbHistorySearch->setEditable(true);
    cmbHistorySearch->setInsertPolicy(QComboBox::NoInsert);
    cmbHistorySearch->setToolTip(QStringLiteral("Search text"));
    cmbHistorySearch->setMinimumWidth(200);
    bar->addWidget(cmbHistorySearch);
    btnHistorySearch = new QPushButton(QStringLiteral("Search"), pnlSentItemsFilter);
    btnHistorySearch->setObjectName(QStringLiteral("btnHistorySearch"));
    btnHistorySearch->setToolTip(QStringLiteral("Search for the specified text"));
    btnHistorySearch->setEnabled(false);
    bar->addWidget(btnHistorySearch);
    bar->addStretch(1);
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
    pnlSentItemsFilter->hide();

    connect(cmbHistoryFilter, &QComboBox::currentIndexChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(cmbHistoryMonth, &QComboBox::currentIndexChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(spnHistoryYear, &QLineEdit::textChanged, this, [this] { cmbHistoryFilterChange(); });
    connect(cmbHistorySearch, &QComboBox::editTextChanged, this, [this] { cmbHistorySearchChange(); });
    connect(cmbHistorySearch->lineEdit(), &QLineEdit::returnPressed, this, [this] { btnHistorySearchClick(); });
    connect(btnHistorySearch, &QPushButton::clicked, this, [this] { btnHistorySearchClick(); });
    connect(tbiActivityOlder, &QToolButton::clicked, this, [this] { tbiActivityOlderClick(); });
    connect(tbiActivityNewer, &QToolButton::clicked, this, [this] { tbiActivityNewerClick(); });
}

void Tfrmmain::BuildContactsFilterBar(QWidget *parent)
{
    pnlContactsFilter = new QWidget(parent);
    pnlContactsFilter->setObjectName(QStringLiteral("pnlContactsFilter"));
    auto *bar = new QHBoxLayout(pnlContactsFilter);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(new QLabel(QStringLiteral("Display:"), pnlContactsFilter));
    cmbContactsFilter = new TKindCombo(ContactKindCaption, ContactKindImage, pnlContactsFilter);
    cmbContactsFilter->setObjectName(QStringLiteral("cmbContactsFilter"));
    cmbContactsFilter->setToolTip(QStringLiteral("Contact display option"));
    cmbContactsFilter->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")});
    cmbContactsFilter->setCurrentIndex(-1);
    bar->addWidget(cmbContactsFilter);
    lblContactsLast = new QLabel(QStringLiteral("Last"), pnlContactsFilter);
    lblContactsLast->setObjectName(QStringLiteral("lblContactsLast"));
    bar->addWidget(lblContactsLast);
    spnContactsRecentValue = new TKSpinEdit(pnlContactsFilter);
    spnContactsRecentValue->setObjectName(QStringLiteral("spnContactsRecentValue"));
    spnContactsRecentValue->setToolTip(QStringLiteral("Time period"));
    spnContactsRecentValue->SetMinValue(1);
    spnContactsRecentValue->SetMaxValue(3650);
    spnContactsRecentValue->SetValue(7);
    spnContactsRecentValue->setFixedWidth(70);
    bar->addWidget(spnContactsRecentValue);
    cmbContactsRecentPeriod = new QComboBox(pnlContactsFilter);
    cmbContactsRecentPeriod->setObjectName(QStringLiteral("cmbContactsRecentPeriod"));
    cmbContactsRecentPeriod->setToolTip(QStringLiteral("Time period"));
    cmbContactsRecentPeriod->addItems(
        {QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("Months"), QStringLiteral("Years")});
    bar->addWidget(cmbContactsRecentPeriod);
    cmbContactsSearch = new QComboBox(pnlContactsFilter);
    cmbContactsSearch->setObjectName(QStringLiteral("cmbContactsSearch"));
    cmbContactsSearch->setEditable(true);
    cmbContactsSearch->setInsertPolicy(QComboBox::NoInsert);
    cmbContactsSearch->setToolTip(QStringLiteral("Text to search for"));
    cmbContactsSearch->setMinimumWidth(200);
    bar->addWidget(cmbContactsSearch);
    btnContactsSearch = new QPushButton(QStringLiteral("Search"), pnlContactsFilter);
    btnContactsSearch->setObjectName(QStringLiteral("btnContactsSearch"));
    btnContactsSearch->setToolTip(QStringLiteral("Search for the specified text"));
    btnContactsSearch->setEnabled(false);
    bar->addWidget(btnContactsSearch);
    bar->addStretch(1);

    connect(cmbContactsFilter, &QComboBox::currentIndexChanged, this, [this] { cmbContactsFilterChange(); });
    connect(spnContactsRecentValue, &QLineEdit::textChanged, this, [this] { cmbContactsFilterChange(); });
    connect(cmbContactsRecentPeriod, &QComboBox::currentIndexChanged, this, [this] { cmbContactsFilterChange(); });
    connect(cmbContactsSearch, &QComboBox::editTextChanged, this, [this] { cmbContactsSearchChange(); });
    connect(cmbContactsSearch->lineEdit(), &QLineEdit::returnPressed, this, [this] { btnContactsSearchClick(); });
    connect(btnContactsSearch, &QPushButton::clicked, this, [this] { btnContactsSearchClick(); });
}

void Tfrmmain::cmbHistoryFilterChange()
{
    const int type = GetHistoryFilterType(cmbHistoryFilter, -1);
    const bool month = type == hftMonth;
    const bool search = type == hftContact || type == hftResponse || type == hftTextSearch;
    for (QWidget *w : std::initializer_list<QWidget *>{cmbHistoryMonth, spnHistoryYear, tbiActivityOlder,
                                                        tbiActivityNewer})
        w->setVisible(month);
    cmbHistorySearch->setVisible(search);
    btnHistorySearch->setVisible(search);
    FillHistorySearchCombo(cmbHistoryFilter, cmbHistorySearch);
    cmbHistorySearchChange();
    ApplyHistoryViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::cmbHistorySearchChange() { btnHistorySearch->setEnabled(!cmbHistorySearch->currentText().isEmpty()); }

void Tfrmmain::btnHistorySearchClick()
{
    if (cmbHistorySearch->currentText().isEmpty()) {
        Prompter::instance().Message(QStringLiteral("You have not specified your search text"), MsgKind::Information,
                                     mbOK);
        return;
    }
    AddHistorySearchText(cmbHistoryFilter, cmbHistorySearch);
    ApplyHistoryViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::ApplyHistoryViewFilter()
{
    if (!dmQV || !dmQV->DatabaseOpen() || !cmbHistoryFilter)
        return;
    const int position = cmbHistoryMonth->currentIndex();
    const int month = position == 12 ? HistoryWholeYear : position + 1;
    try {
        ApplyHistoryFilter(cmbHistoryFilter, cmbHistorySearch->currentText(), month, spnHistoryYear->Value(), -1, -1);
    } catch (const std::exception &e) {
        AddToDebugLog(QStringLiteral("ERROR: ") + ErrorText(e), QStringLiteral("ApplyHistoryViewFilter"));
        ShowError(ErrorText(e));
    }
}

void Tfrmmain::tbiActivityNewerClick()
{
    const int position = cmbHistoryMonth->currentIndex();
    const QSignalBlocker monthBlocker(cmbHistoryMonth);
    const QSignalBlocker yearBlocker(spnHistoryYear);
    if (position >= 0 && position <= 10) {
        cmbHistoryMonth->setCurrentIndex(position + 1);
    } else if (position == 11) {
        cmbHistoryMonth->setCurrentIndex(0);
        spnHistoryYear->SetValue(spnHistoryYear->Value() + 1);
    } else if (position == 12) {
        spnHistoryYear->SetValue(spnHistoryYear->Value() + 1);
    }
    ApplyHistoryViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::tbiActivityOlderClick()
{
    const int position = cmbHistoryMonth->currentIndex();
    const QSignalBlocker monthBlocker(cmbHistoryMonth);
    const QSignalBlocker yearBlocker(spnHistoryYear);
    if (position >= 1 && position <= 11) {
        cmbHistoryMonth->setCurrentIndex(position - 1);
    } else if (position == 0) {
        cmbHistoryMonth->setCurrentIndex(11);
        spnHistoryYear->SetValue(spnHistoryYear->Value() - 1);
    } else if (position == 12) {
        spnHistoryYear->SetValue(spnHistoryYear->Value() - 1);
    }
    ApplyHistoryViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::cmbContactsFilterChange()
{
    const int kind = GetComboItemNumber(cmbContactsFilter, -1);
    const bool recent = kind == cfkRecent;
    const bool search = kind >= cfkEmail && kind <= cfkAllFields;
    lblContactsLast->setVisible(recent);
    spnContactsRecentValue->setVisible(recent);
    cmbContactsRecentPeriod->setVisible(recent);
    cmbContactsSearch->setVisible(search);
    btnContactsSearch->setVisible(search);
    {
        const QSignalBlocker blocker(cmbContactsSearch);
        LoadSearchHistory(cmbContactsFilter, cmbContactsSearch);
    }
    cmbContactsSearchChange();
    ApplyContactsViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::cmbContactsSearchChange() { btnContactsSearch->setEnabled(!cmbContactsSearch->currentText().isEmpty()); }

void Tfrmmain::btnContactsSearchClick()
{
    if (cmbContactsSearch->currentText().isEmpty()) {
        Prompter::instance().Message(QStringLiteral("You have not specified your search text"), MsgKind::Information,
                                     mbOK);
        return;
    }
    AddToSearchHistory(cmbContactsFilter, cmbContactsSearch);
    ApplyContactsViewFilter();
    UpdateFolderCounts();
}

void Tfrmmain::ApplyContactsViewFilter()
{
    if (!dmQV || !dmQV->DatabaseOpen())
        return;
    try {
        BuildContactPeriodFilter(cmbContactsFilter, cmbContactsSearch->currentText(), spnContactsRecentValue->Value(),
                                 cmbContactsRecentPeriod->currentIndex());
    } catch (const std::exception &e) {
        AddToDebugLog(QStringLiteral("ERROR: ") + ErrorText(e), QStringLiteral("ApplyContactsViewFilter"));
        ShowError(ErrorText(e));
    }
}
