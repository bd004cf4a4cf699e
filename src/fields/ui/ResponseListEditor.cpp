#include "fields/ui/ResponseListEditor.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "exchange/RecordFiles.h"
#include "exchange/RecordImportExport.h"
#include "fields/QuickTexts.h"
#include "fields/ui/QuickTextTreeWidget.h"
#include "platform/Hourglass.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/FileRoutines.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include "shared/ui/SortMarkHeader.h"
#include <QUrl>
#include <QScopeGuard>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {

namespace FN = FieldNames::Responses;

const int IndexRole = Qt::UserRole + 1;
// Import of dropped files: a record of a name already taken is added under a
// new unique name.
const int AddUnderUniqueName = 2;
const QString BodyFileFilter = QStringLiteral("*.html;*.htm;*.txt");

QLabel *Text(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QAction *MenuItem(QMenu *menu, const char *name, const QString &caption, const QString &hint = QString())
{
    QAction *a = Named(menu->addAction(caption), name);
    a->setToolTip(hint);
    return a;
}

GlyphButton *Button(const QString &caption, const char *name, const QString &hint, QWidget *parent)
{
    GlyphButton *b = NamedButton(caption, name, parent);
    b->setToolTip(hint);
    return b;
}

// The files of a drop (local files only).
// A response row; the list sorts without regard to case.
class ResponseRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
        return QString::compare(text(column), other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QString DroppedText(const QMimeData *data)
{
    QString text = data ? data->text() : QString();
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace

ResponseListEditor::ResponseListEditor(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgResponseListEdit"));
    setWindowTitle(QStringLiteral("Edit Responses and Quick Text"));
    // A place of its own: "Statistics" is the statistics window's.
    UsePlacement(QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos"), QStringLiteral("ResponseList"));
    resize(760, 520);

    auto *main = new QVBoxLayout(this);
    pgcResponses = Named(new QTabWidget(this), "pgcResponses");
    QFont bold = pgcResponses->font();
    bold.setBold(true);
    pgcResponses->tabBar()->setFont(bold);
    pgcResponses->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    tabResponses = BuildResponsesPage();
    tabQuickText = BuildQuickTextPage();
    pgcResponses->addTab(tabResponses, ImageRegistry::Icon(ImageList::Grid, ResponseImageEmail),
                         QStringLiteral("  Responses  "));
    pgcResponses->addTab(tabQuickText, ImageRegistry::Icon(ImageList::Grid, QuickTextTextImage),
                         QStringLiteral("  Quick Text and Files  "));
    main->addWidget(pgcResponses, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnClose = NamedButton(QStringLiteral("Close"), "btnClose", this);
    btnClose->SetCancel(true);
    btnClose->SetModalResult(mrOK);
    btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", this);
    bottom->addWidget(btnClose);
    bottom->addWidget(btnHelp);
    main->addLayout(bottom);
    connect(btnHelp, &QPushButton::clicked, this, &ResponseListEditor::ShowHelp);
    connect(pgcResponses, &QTabWidget::currentChanged, this, [this] { UpdateMenus(); });
    pgcResponses->setCurrentWidget(tabResponses);
}

QWidget *ResponseListEditor::BuildResponsesPage()
{
    auto *page = Named(new QWidget, "tabResponses");
    auto *l = new QVBoxLayout(page);
    l->addWidget(Text(QStringLiteral("Responses are complete message templates that Vandor Relay will use to reply to "
                                     "common emails you receive.  You can also use them as the basis for messages "
                                     "that you will finish by typing or inserting Quick Text.  Create responses for "
                                     "any messages you frequently send and Vandor Relay will learn which response is "
                                     "best for each message"),
                      page));
    auto *row = new QHBoxLayout;
    dxgResponses = Named(new QTreeWidget(page), "dxgResponses");
    // Its sort mark points as every grid's does (up: A to Z).
    dxgResponses->setHeader(new SortMarkHeader(dxgResponses));
    dxgResponses->setColumnCount(3);
    dxgResponses->setHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Description")});
    dxgResponses->setRootIsDecorated(false);
    dxgResponses->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxgResponses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxgResponses->setTextElideMode(Qt::ElideRight);
    dxgResponses->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    dxgResponses->setColumnWidth(0, 22);
    dxgResponses->setColumnWidth(1, 169);
    dxgResponses->setColumnWidth(2, 315);
    dxgResponses->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    dxgResponses->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    dxgResponses->header()->setStretchLastSection(true);
    dxgResponses->setSortingEnabled(true);
    dxgResponses->sortByColumn(1, Qt::AscendingOrder);
    dxgResponses->setContextMenuPolicy(Qt::CustomContextMenu);
    dxgResponses->setAcceptDrops(true);
    dxgResponses->viewport()->setAcceptDrops(true);
    dxgResponses->installEventFilter(this);
    dxgResponses->viewport()->installEventFilter(this);
    row->addWidget(dxgResponses, 1);

    auto *buttons = new QVBoxLayout;
    btnAddResponse = Button(QStringLiteral("New Response..."), "btnAddResponse", QStringLiteral("Create a new response"), page);
    btnCopyResponse = Button(QStringLiteral("Copy Response..."), "btnCopyResponse",
                             QStringLiteral("Make a copy of the selected response and edit it"), page);
    btnEditResponse = Button(QStringLiteral("Edit Response..."), "btnEditResponse",
                             QStringLiteral("Edit the selected response"), page);
    btnSetDefaultResponse =
        Button(QStringLiteral("Set as Default..."), "btnSetDefaultResponse",
               QStringLiteral("Set the selected response as the default.  The default response is used when no other "
                              "response is suitable for a message, and also as the basis for any new responses you "
                              "create"),
               page);
    btnDeleteResponse = Button(QStringLiteral("Delete Response..."), "btnDeleteResponse",
                               QStringLiteral("Delete the selected response"), page);
    for (GlyphButton *b : {btnAddResponse, btnCopyResponse, btnEditResponse, btnSetDefaultResponse, btnDeleteResponse})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    l->addLayout(row, 1);
    l->addWidget(Text(QStringLiteral("Power Tip: To quickly create a new Response drag text or a file and drop it onto "
                                     "the grid"),
                      page));

    popResponse = Named(new QMenu(this), "popResponse");
    tbiNewResponse = MenuItem(popResponse, "tbiNewResponse", QStringLiteral("New Response..."),
                              btnAddResponse->toolTip());
    tbiCopyResponse = MenuItem(popResponse, "tbiCopyResponse", QStringLiteral("Copy Response..."),
                               btnCopyResponse->toolTip());
    tbiEditResponse = MenuItem(popResponse, "tbiEditResponse", QStringLiteral("Edit Response..."),
                               btnEditResponse->toolTip());
    tbiRenameResponse = MenuItem(popResponse, "tbiRenameResponse", QStringLiteral("Rename Response..."));
    popResponse->addSeparator();
    tbiSetDefaultResponse = MenuItem(popResponse, "tbiSetDefaultResponse", QStringLiteral("Set as Default..."),
                                     btnSetDefaultResponse->toolTip());
    popResponse->addSeparator();
    tbiDeleteResponse = MenuItem(popResponse, "tbiDeleteResponse", QStringLiteral("Delete Response"),
                                 btnDeleteResponse->toolTip());

    const auto both = [this](QAbstractButton *button, QAction *action, void (ResponseListEditor::*command)()) {
        connect(button, &QAbstractButton::clicked, this, command);
        connect(action, &QAction::triggered, this, command);
    };
    both(btnAddResponse, tbiNewResponse, &ResponseListEditor::NewResponse);
    both(btnCopyResponse, tbiCopyResponse, &ResponseListEditor::CopyResponse);
    both(btnEditResponse, tbiEditResponse, &ResponseListEditor::EditSelectedResponse);
    both(btnSetDefaultResponse, tbiSetDefaultResponse, &ResponseListEditor::SetDefaultResponse);
    both(btnDeleteResponse, tbiDeleteResponse, &ResponseListEditor::DeleteSelectedResponse);
    connect(tbiRenameResponse, &QAction::triggered, this, &ResponseListEditor::RenameSelectedResponse);
    connect(dxgResponses, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedResponse(false) > 0)
            EditSelectedResponse();
    });
    connect(dxgResponses, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateMenus();
        popResponse->popup(dxgResponses->viewport()->mapToGlobal(at));
    });
    connect(dxgResponses, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMenus(); });
    return page;
}

QWidget *ResponseListEditor::BuildQuickTextPage()
{
    auto *page = Named(new QWidget, "tabQuickText");
    auto *l = new QVBoxLayout(page);
    l->addWidget(Text(QStringLiteral("Quick Text are snippets of text that you commonly type in messages or files that "
                                     "you commonly attach.  Quick Text items are available when replying to a message "
                                     "so you can rapidly build a custom response"),
                      page));
    auto *row = new QHBoxLayout;
    trvQuickText = Named(new QuickTextTreeWidget(page), "trvQuickText");
    trvQuickText->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvQuickText->setRootIsDecorated(false);
    trvQuickText->setContextMenuPolicy(Qt::CustomContextMenu);
    trvQuickText->setDragEnabled(true);
    trvQuickText->setAcceptDrops(true);
    trvQuickText->viewport()->setAcceptDrops(true);
    trvQuickText->setDragDropMode(QAbstractItemView::DragDrop);
    trvQuickText->setDefaultDropAction(Qt::CopyAction);
    trvQuickText->installEventFilter(this);
    trvQuickText->viewport()->installEventFilter(this);
    row->addWidget(trvQuickText, 1);

    auto *buttons = new QVBoxLayout;
    btnAddQT = Button(QStringLiteral("New Item..."), "btnAddQT", QStringLiteral("Create a new Quick Text item"), page);
    btnCopyQT = Button(QStringLiteral("Copy Item..."), "btnCopyQT",
                       QStringLiteral("Make a copy of the selected item and edit it"), page);
    btnNewFolder = Button(QStringLiteral("New Folder..."), "btnNewFolder",
                          QStringLiteral("Creates a new sub-folder of the currently selected folder"), page);
    btnEditQT = Button(QStringLiteral("Edit Item..."), "btnEditQT", QStringLiteral("Edit the selected item"), page);
    btnDeleteQT = Button(QStringLiteral("Delete Item..."), "btnDeleteQT", QStringLiteral("Delete the selected item"), page);
    for (GlyphButton *b : {btnAddQT, btnCopyQT, btnNewFolder, btnEditQT, btnDeleteQT})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    l->addLayout(row, 1);
    l->addWidget(Text(QStringLiteral("Power Tip: To quickly create a new item drag text or a file and drop it into a "
                                     "folder"),
                      page));

    popQuickText = Named(new QMenu(this), "popQuickText");
    tbiNewQuickText = MenuItem(popQuickText, "tbiNewQuickText", QStringLiteral("New Quick Text..."), btnAddQT->toolTip());
    tbiCopyQT = MenuItem(popQuickText, "tbiCopyQT", QStringLiteral("Copy Quick Text..."), btnCopyQT->toolTip());
    tbiEditQuickText = MenuItem(popQuickText, "tbiEditQuickText", QStringLiteral("Edit Item..."), btnEditQT->toolTip());
    tbiRenameQT = MenuItem(popQuickText, "tbiRenameQT", QStringLiteral("Rename Item..."));
    popQuickText->addSeparator();
    tbiConvertQTToResponse = MenuItem(popQuickText, "tbiConvertQTToResponse", QStringLiteral("Convert to Response..."));
    popQuickText->addSeparator();
    tbiDeleteQuickText = MenuItem(popQuickText, "tbiDeleteQuickText", QStringLiteral("Delete Item"),
                                  btnDeleteQT->toolTip());
    popQuickText->addSeparator();
    tbiExpandAll = MenuItem(popQuickText, "tbiExpandAll", QStringLiteral("Expand All..."));
    tbiCollapseAll = MenuItem(popQuickText, "tbiCollapseAll", QStringLiteral("Collapse All..."));

    const auto both = [this](QAbstractButton *button, QAction *action, void (ResponseListEditor::*command)()) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, command);
        if (action)
            connect(action, &QAction::triggered, this, command);
    };
    both(btnAddQT, tbiNewQuickText, &ResponseListEditor::NewQuickTextItem);
    both(btnCopyQT, tbiCopyQT, &ResponseListEditor::CopyQuickTextItem);
    both(btnNewFolder, nullptr, &ResponseListEditor::NewFolder);
    both(btnEditQT, tbiEditQuickText, &ResponseListEditor::EditQuickTextItem);
    both(btnDeleteQT, tbiDeleteQuickText, &ResponseListEditor::DeleteQuickTextItems);
    both(nullptr, tbiRenameQT, &ResponseListEditor::RenameQuickTextItem);
    both(nullptr, tbiConvertQTToResponse, &ResponseListEditor::ConvertToResponse);
    both(nullptr, tbiExpandAll, &ResponseListEditor::ExpandAll);
    both(nullptr, tbiCollapseAll, &ResponseListEditor::CollapseAll);
    connect(trvQuickText, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!IsQuickTextFolderNode(trvQuickText->NodeOf(item)))
            EditQuickTextItem();
    });
    connect(trvQuickText, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateMenus();
        popQuickText->popup(trvQuickText->viewport()->mapToGlobal(at));
    });
    connect(trvQuickText, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMenus(); });
    return page;
}

// ---- Handle -------------------------------------------------------------------------------

void ResponseListEditor::SetActivePage(int Page)
{
    pgcResponses->setCurrentWidget(Page == 1 ? tabQuickText : tabResponses);
}

int ResponseListEditor::ActivePage() const { return pgcResponses->currentWidget() == tabQuickText ? 1 : 0; }

bool ResponseListEditor::Execute() { return exec() == mrOK; }

void ResponseListEditor::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    RefillTree();
    RefreshResponses();
    if (QTreeWidgetItem *first = dxgResponses->topLevelItem(0)) {
        dxgResponses->setCurrentItem(first);
        first->setSelected(true);
    }
    UpdateMenus();
}

void ResponseListEditor::ShowHelp()
{
    ShowHelpTopic(ActivePage() == 1 ? QString(HelpTopics::QuickTextList) : QString(HelpTopics::ResponseList));
}

void ResponseListEditor::UpdateMenus()
{
    const bool response = SelectedResponse(false) > 0;
    for (QAction *a : {tbiEditResponse, tbiRenameResponse, tbiDeleteResponse, tbiSetDefaultResponse, tbiCopyResponse})
        a->setEnabled(response);
    QuickTextNode *focused = trvQuickText->FocusedNode();
    const bool folder = IsQuickTextFolderNode(focused);
    tbiRenameQT->setText(folder ? QStringLiteral("Rename Folder...") : QStringLiteral("Rename Item..."));
    tbiRenameQT->setEnabled(focused != nullptr);
    const bool item = focused && !folder;
    for (QAction *a : {tbiDeleteQuickText, tbiConvertQTToResponse, tbiCopyQT, tbiEditQuickText})
        a->setEnabled(item);
}

// ---- Responses page -----------------------------------------------------------------------

void ResponseListEditor::RefreshResponses(int Focus)
{
    const int keep = Focus > 0 ? Focus : SelectedResponse(false);
    dxgResponses->setSortingEnabled(false);
    dxgResponses->clear();
    Table *t = theDataModule ? theDataModule->tblResponses : nullptr;
    if (t && t->Active()) {
        t->SetFiltered(false);
        const QString defaultName = UpperCase(theDataModule->DefaultResponseName);
        for (t->First(); !t->Eof(); t->Next()) {
            auto *item = new ResponseRow(dxgResponses);
            const int index = t->FieldByName(FN::Index).AsInteger();
            const QString name = t->FieldByName(FN::Name).AsString();
            bool ok = false;
            const int type = t->FieldByName(FN::Type).AsString().toInt(&ok);
            const int image = !ok ? -1 : type == 0 ? ResponseImageEmail : type == 1 ? ResponseImageWebForm : -1;
            if (image >= 0)
                item->setIcon(0, ImageRegistry::Icon(ImageList::Grid, image));
            item->setText(1, !defaultName.isEmpty() && UpperCase(name) == defaultName ? name + QStringLiteral(" (Default)")
                                                                                     : name);
            item->setText(2, Trim(t->FieldByName(FN::Description).AsString()).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                 .remove(QLatin1Char('\r')));
            item->setData(0, IndexRole, index);
        }
    }
    dxgResponses->setSortingEnabled(true);
    dxgResponses->sortByColumn(1, Qt::AscendingOrder);
    SelectResponse(keep);
    UpdateMenus();
}

void ResponseListEditor::SelectResponse(int Index)
{
    for (int i = 0; i < dxgResponses->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = dxgResponses->topLevelItem(i);
        if (item->data(0, IndexRole).toInt() == Index) {
            dxgResponses->clearSelection();
            dxgResponses->setCurrentItem(item);
            item->setSelected(true);
            dxgResponses->scrollToItem(item);
            return;
        }
    }
}

int ResponseListEditor::SelectedResponse(bool ShowMessage) const
{
    QTreeWidgetItem *item = dxgResponses->currentItem();
    if (dxgResponses->selectedItems().isEmpty() || !item) {
        if (ShowMessage)
            Services().prompter->Message(QStringLiteral("You have not selected a response item."),
                                         MsgKind::Information, mbOK);
        return -1;
    }
    return item->data(0, IndexRole).toInt();
}

void ResponseListEditor::NewResponse()
{
    const int made = RunResponseWizard(theDataModule->GetDefaultResponseIndex(), true, QString(), QString());
    RefreshResponses(made);
}

void ResponseListEditor::CopyResponse()
{
    const int index = SelectedResponse(true);
    if (index <= 0)
        return;
    RefreshResponses(RunResponseWizard(index, true, QString(), QString()));
}

void ResponseListEditor::EditSelectedResponse()
{
    const int index = SelectedResponse(true);
    if (index <= 0)
        return;
    EditResponse(index);
    RefreshResponses(index);
}

void ResponseListEditor::RenameSelectedResponse()
{
    const int index = SelectedResponse(true);
    if (index <= 0)
        return;
    if (RenameResponse(index))
        RefreshResponses(index);
}

void ResponseListEditor::DeleteSelectedResponse()
{
    const int index = SelectedResponse(true);
    if (index <= 0)
        return;
    if (theDataModule->DeleteResponse(index, true)) {
        RefreshResponses();
        if (dxgResponses->selectedItems().isEmpty())
            if (QTreeWidgetItem *first = dxgResponses->topLevelItem(0)) {
                dxgResponses->setCurrentItem(first);
                first->setSelected(true);
            }
    }
}

void ResponseListEditor::SetDefaultResponse()
{
    const int index = SelectedResponse(true);
    if (index <= 0)
        return;
    theDataModule->DefaultResponseName = GetResponseNameByIndex(index);
    Options().DefaultResponse = theDataModule->DefaultResponseName;
    RefreshResponses(index);
}

// ---- Quick Text page ----------------------------------------------------------------------

ResponseListEditor::QuickTextPlace ResponseListEditor::PlaceOf(const QuickTextNode *Node)
{
    if (!Node)
        return {};
    if (IsQuickTextFolderNode(Node))
        return {-1, GetQuickTextNodeFolderPath(Node)};
    return {Node->Data, QString()};
}

void ResponseListEditor::RefillTree(const QList<QuickTextPlace> &Select)
{
    Hourglass hourglass = ShowHourglass();
    trvQuickText->TakeSelection();
    const QStringList userFolders = GetUserQuickTextFolders();
    QuickTextTree &tree = trvQuickText->Tree;
    FillQuickTextTree(tree, true, Options().GuessProductsEnabled(), &userFolders, false, -1, nullptr, QString(),
                      nullptr, false);
    trvQuickText->EnsureRoot();
    const QVector<QuickTextNode *> nodes = tree.AllNodes();
    auto find = [&nodes](const QuickTextPlace &place) -> QuickTextNode * {
        for (QuickTextNode *node : nodes) {
            const bool folder = IsQuickTextFolderNode(node);
            if (place.Index >= 0 ? !folder && node->Data == place.Index
                                 : folder && !place.FolderPath.isEmpty() &&
                                       SameText(GetQuickTextNodeFolderPath(node), place.FolderPath))
                return node;
        }
        return nullptr;
    };
    for (const QuickTextPlace &place : Select) {
        if (QuickTextNode *node = find(place)) {
            for (QuickTextNode *p = node->Parent(); p; p = p->Parent())
                p->Expanded = true;
            tree.Selected = node;
            tree.ScrolledTo = node;
            break;
        }
    }
    trvQuickText->ShowTree();
    UpdateMenus();
}

bool ResponseListEditor::QuickTextSelected(bool FolderAllowed, bool ShowMessage) const
{
    QuickTextNode *node = trvQuickText->FocusedNode();
    QString message;
    if (!node)
        message = QStringLiteral("You have not selected an item.");
    else if (IsQuickTextFolderNode(node) && !FolderAllowed)
        message = QStringLiteral("You have selected a folder.  Please choose a Quick Text item.");
    if (message.isEmpty())
        return true;
    if (ShowMessage)
        Services().prompter->Message(message, MsgKind::Error, mbOK);
    return false;
}

int ResponseListEditor::SelectedQuickText() const
{
    QuickTextNode *node = trvQuickText->FocusedNode();
    return node && !IsQuickTextFolderNode(node) ? int(node->Data) : -1;
}

void ResponseListEditor::NewQuickTextItem()
{
    trvQuickText->TakeSelection();
    if (CreateQuickText(-1, GetQuickTextNodeFolderPath(trvQuickText->FocusedNode()), QString(), false))
        RefillTree();
}

void ResponseListEditor::CopyQuickTextItem()
{
    if (!QuickTextSelected(false, true))
        return;
    if (CreateQuickText(SelectedQuickText(), QString(), QString(), false))
        RefillTree();
}

void ResponseListEditor::EditQuickTextItem()
{
    if (!QuickTextSelected(true, true))
        return;
    QuickTextNode *node = trvQuickText->FocusedNode();
    bool changed;
    QString newPath;
    if (IsQuickTextFolderNode(node))
        changed = RenameQuickTextFolder(GetQuickTextNodeFolderPath(node),
                                        node->Text == QuickTextRootCaption ? QString() : node->Text, &newPath);
    else
        changed = EditQuickText(int(node->Data));
    if (changed)
        RefillTree({IsQuickTextFolderNode(node) ? QuickTextPlace{-1, newPath} : PlaceOf(node)});
}

void ResponseListEditor::RenameQuickTextItem()
{
    if (!QuickTextSelected(true, true))
        return;
    QuickTextNode *node = trvQuickText->FocusedNode();
    bool changed;
    QuickTextPlace renamed = PlaceOf(node);
    if (IsQuickTextFolderNode(node)) {
        const QString oldPath = GetQuickTextNodeFolderPath(node);
        changed = RenameQuickTextFolder(oldPath, node->Text == QuickTextRootCaption ? QString() : node->Text,
                                        &renamed.FolderPath);
    } else {
        changed = RenameQuickText(int(node->Data));
    }
    if (changed)
        RefillTree({renamed});
}

void ResponseListEditor::NewFolder()
{
    trvQuickText->TakeSelection();
    if (QuickTextNode *folder = CreateQuickTextFolderNode(trvQuickText->Tree)) {
        AddUserQuickTextFolder(GetQuickTextNodeFolderPath(folder));
        trvQuickText->SelectNode(folder);
    }
    UpdateMenus();
}

bool ResponseListEditor::CollectSelection(bool FolderMessage, QString &IndexList, int &Count) const
{
    QStringList indexes;
    bool folderSeen = false;
    for (QuickTextNode *node : trvQuickText->SelectedNodes()) {
        if (IsQuickTextFolderNode(node)) {
            if (FolderMessage && !folderSeen &&
                Services().prompter->Message(QStringLiteral("You have selected a folder.  It will not be processed."),
                                             MsgKind::Information, mbOKCancel) == mrCancel)
                return false;
            folderSeen = true;
            continue;
        }
        indexes << QString::number(node->Data);
    }
    IndexList = indexes.join(QLatin1Char(','));
    Count = int(indexes.size());
    return true;
}

void ResponseListEditor::DeleteQuickTextItems()
{
    QuickTextNode *focused = trvQuickText->FocusedNode();
    // After a delete the focused node stays selected when it is still there,
    // else its nearest neighbour: the next, else the previous, else its
    // folder (or the folder above, when the folder went with its last item).
    QList<QuickTextPlace> keep{PlaceOf(focused)};
    if (QuickTextNode *parent = focused ? focused->Parent() : nullptr) {
        int at = 0;
        while (parent->Child(at) != focused)
            ++at;
        for (int i = at + 1; i < parent->ChildCount(); ++i)
            keep << PlaceOf(parent->Child(i));
        for (int i = at - 1; i >= 0; --i)
            keep << PlaceOf(parent->Child(i));
        for (; parent; parent = parent->Parent())
            keep << PlaceOf(parent);
    }
    if (IsQuickTextFolderNode(focused)) {
        // Only an empty folder goes; one that still holds items or folders
        // stays as it is, also in the list of the folders the user made.
        if (focused->ChildCount() == 0) {
            RemoveUserQuickTextFolder(GetQuickTextNodeFolderPath(focused));
            keep.removeFirst();
            RefillTree(keep);
        } else {
            Services().prompter->Message(QStringLiteral("To delete a Quick Text folder you need to remove all of the "
                                                        "items that it contains"),
                                         MsgKind::Information, mbOK);
        }
        return;
    }
    if (!trvQuickText->SelectedNodes().isEmpty()) {
        QString list;
        int count = 0;
        if (!CollectSelection(true, list, count) || count == 0)
            return;
        if (Services().prompter->Message(
                QStringLiteral("Are you sure you want to delete the %1 selected Quick Text items?").arg(count),
                MsgKind::Confirmation, mbYesNo) != mrYes)
            return;
        DeleteQuickTexts(list);
        RefillTree(keep);
        return;
    }
    if (!QuickTextSelected(false, true))
        return;
    DeleteQuickText(SelectedQuickText(), true);
    RefillTree(keep);
}

void ResponseListEditor::ConvertToResponse()
{
    if (!QuickTextSelected(false, true))
        return;
    if (!theDataModule->LocateQuickTextByIndex(SelectedQuickText()))
        return;
    if (!ConvertQuickTextToResponse(true))
        return;
    const int made = int(theDataModule->tblResponses->CurrentKey());
    if (Services().prompter->Message(QStringLiteral("Your Quick Text item has been converted to a Response.  Do you "
                                                    "want to edit the response now?"),
                                     MsgKind::Confirmation, mbYesNo) == mrYes)
        EditResponse(made);
    RefreshResponses(made);
}

void ResponseListEditor::ExpandAll()
{
    trvQuickText->TakeSelection();
    ExpandQuickTextTree(trvQuickText->Tree, true);
    trvQuickText->ShowTree();
}

void ResponseListEditor::CollapseAll()
{
    trvQuickText->TakeSelection();
    ExpandQuickTextTree(trvQuickText->Tree, false);
    trvQuickText->ShowTree();
}

void ResponseListEditor::MoveSelectionTo(QuickTextNode *Destination)
{
    if (!Destination)
        return;
    const QString destination = GetQuickTextNodeFolderPath(Destination);
    const QList<QuickTextNode *> selected = trvQuickText->SelectedNodes();
    bool moved = false;
    auto refill = qScopeGuard([&] {
        if (moved)
            RefillTree();
    });
    for (QuickTextNode *node : selected) {
        if (!IsQuickTextFolderNode(node))
            continue;
        const auto answer = Services().prompter->Message(
            QStringLiteral("Are you sure you want to move the folder, %1, to:").arg(node->Text) + QStringLiteral("\r\n\r\n") +
                QuickTextFolderShown(destination),
            MsgKind::Information, mbOK | mbCancel | mbAll);
        if (answer != mrOK)
            break;   // Cancel and All end the folder questions
        if (MoveQuickTextFolder(GetQuickTextNodeFolderPath(node), node->Text, destination))
            moved = true;
    }
    QString list;
    int count = 0;
    CollectSelection(false, list, count);
    if (count == 0)
        return;
    if (count > 1 &&
        Services().prompter->Message(QStringLiteral("Are you sure you want to move the %1 selected Quick Text items?").arg(count),
                                     MsgKind::Confirmation, mbYesNo) != mrYes)
        return;
    if (MoveQuickTextsToFolder(list, destination))
        moved = true;
}

// ---- Dropping -----------------------------------------------------------------------------

void ResponseListEditor::DropFiles(const QStringList &Files, QuickTextNode *Node)
{
    Hourglass hourglass = ShowHourglass();
    const bool quickText = ActivePage() == 1;
    const QString folder = GetQuickTextNodeFolderPath(Node);
    for (const QString &file : Files) {
        bool added;
        if (quickText) {
            if (FileMatchesFilter(file, BodyFileFilter))
                added = ImportBodyFileAsQuickText(file, folder, QString(), QString(), QString(), AddUnderUniqueName);
            else if (FileHasExtension(file, QStringLiteral(".kqt")))
                added = ImportQuickTextFile(file, AddUnderUniqueName);
            else
                added = ImportFileAsFileQuickText(file, folder, QString(), QString(), QString(), AddUnderUniqueName);
        } else {
            if (FileMatchesFilter(file, BodyFileFilter)) {
                added = ImportBodyFileAsResponse(file, QString(), QString(), AddUnderUniqueName);
            } else if (FileHasExtension(file, QStringLiteral(".krs"))) {
                added = ImportResponseFile(file, AddUnderUniqueName);
            } else {
                if (Services().prompter->Message(QStringLiteral("You have dropped a file that is not supported (%1).  "
                                                                "It will not be added.")
                                                     .arg(file),
                                                 MsgKind::Error, mbOKCancel) == mrCancel)
                    break;
                continue;
            }
        }
        if (!added)
            break;
    }
    if (quickText)
        RefillTree();
    else
        RefreshResponses();
}

void ResponseListEditor::DropText(const QString &Text, QuickTextNode *Node)
{
    if (ActivePage() == 1) {
        if (CreateQuickText(-1, GetQuickTextNodeFolderPath(Node), Text, false))
            RefillTree();
        return;
    }
    const int before = SelectedResponse(false);
    if (CreateResponseFromText(theDataModule->GetDefaultResponseIndex(), QString(), Text))
        RefreshResponses(int(theDataModule->tblResponses->CurrentKey()));
    else
        RefreshResponses(before);
}

bool ResponseListEditor::HandleDrop(QObject *watched, QEvent *event)
{
    const bool onTree = watched == trvQuickText->viewport();
    auto *drop = static_cast<QDropEvent *>(event);
    const QPoint at = drop->position().toPoint();
    QuickTextNode *node = onTree ? trvQuickText->NodeOf(trvQuickText->itemAt(at)) : nullptr;
    const bool internal = onTree && drop->source() == trvQuickText;
    const QMimeData *data = drop->mimeData();
    const bool offered = internal || !DroppedLocalFiles(data).isEmpty() || data->hasText();
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        if (onTree) {
            // Near the top or bottom edge the tree scrolls a line.
            QScrollBar *bar = trvQuickText->verticalScrollBar();
            if (at.y() < 15)
                bar->setValue(bar->value() - 1);
            else if (at.y() > trvQuickText->viewport()->height() - 15)
                bar->setValue(bar->value() + 1);
        }
        const bool accept = offered && (!onTree || IsQuickTextFolderNode(node));
        if (accept) {
            // Moves are made by the routines, never by the tree removing the dragged rows.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    // The drop itself. The work runs after the drag has ended, so that the
    // lists are not rebuilt under it.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (onTree && !node)
        return true;
    const QStringList files = internal ? QStringList() : DroppedLocalFiles(data);
    const QString text = internal ? QString() : DroppedText(data);
    QMetaObject::invokeMethod(
        this,
        [this, files, text, onTree, internal, path = GetQuickTextNodeFolderPath(node)] {
            QuickTextNode *target = nullptr;
            if (onTree)
                for (QuickTextNode *n : trvQuickText->Tree.AllNodes())
                    if (IsQuickTextFolderNode(n) && GetQuickTextNodeFolderPath(n) == path)
                        target = n;
            if (internal)
                MoveSelectionTo(target);
            else if (!files.isEmpty())
                DropFiles(files, target);
            else if (!text.isEmpty())
                DropText(text, target);
        },
        Qt::QueuedConnection);
    return true;
}

bool ResponseListEditor::HandleKey(QObject *watched, int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (watched == dxgResponses) {
        if (ctrl && key == Qt::Key_N)
            NewResponse();
        else if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && SelectedResponse(false) > 0)
            EditSelectedResponse();
        else if (key == Qt::Key_F2)
            RenameSelectedResponse();
        else if (key == Qt::Key_Delete)
            DeleteSelectedResponse();
        else
            return false;
        return true;
    }
    if (ctrl && key == Qt::Key_N) {
        NewQuickTextItem();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        QuickTextNode *node = trvQuickText->FocusedNode();
        if (!node)
            return false;
        if (IsQuickTextFolderNode(node)) {
            if (QTreeWidgetItem *item = trvQuickText->ItemOf(node))
                item->setExpanded(true);
        } else {
            EditQuickTextItem();
        }
    } else if (key == Qt::Key_F2) {
        RenameQuickTextItem();
    } else if (key == Qt::Key_Delete) {
        DeleteQuickTextItems();
    } else {
        return false;
    }
    return true;
}

bool ResponseListEditor::eventFilter(QObject *watched, QEvent *event)
{
    const bool tree = watched == trvQuickText || watched == trvQuickText->viewport();
    const bool grid = watched == dxgResponses || watched == dxgResponses->viewport();
    if (tree || grid) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((watched == dxgResponses || watched == trvQuickText) && HandleKey(watched, key->key(), key->modifiers()))
                return true;
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched == trvQuickText->viewport() || watched == dxgResponses->viewport())
                return HandleDrop(watched, event);
            break;
        case QEvent::ToolTip:
            if (watched == trvQuickText->viewport()) {
                auto *help = static_cast<QHelpEvent *>(event);
                QuickTextNode *node = trvQuickText->NodeOf(trvQuickText->itemAt(help->pos()));
                QString hint;
                if (node && !IsQuickTextFolderNode(node)) {
                    try {
                        hint = Trim(GetQuickTextPreviewText(int(node->Data), true, 350, false));
                    } catch (const std::exception &) {
                        hint.clear();
                    }
                }
                if (hint.isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(help->globalPos(), hint, trvQuickText);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return DialogBase::eventFilter(watched, event);
}
