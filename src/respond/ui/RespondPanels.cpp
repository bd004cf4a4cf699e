/*
 * Builds the three dock panels that sit beside the respond editor: a filtered tree of Quick Text
 * items, a search over the message history, and a previewer for attachments. The first two reach
 * the reply through a RespondPanelHost pointer that may be null, so uses of it are guarded; the
 * attachment panel works from the file list it is given. Each panel puts off its work with a
 * pending flag: new data sets the flag, and the refresh method does nothing until it is set and
 * clears it before it starts. Quick Text also compares a filter key to avoid needless rebuilds,
 * and the history search numbers its runs so that a delayed step left over from an older search is
 * dropped. The Quick Text and Search panels read the height of their preview from the host's
 * layout file when built and write it back when destroyed.
 */
#include "respond/ui/RespondPanels.h"
#include "shared/ui/SortMarkHeader.h"
#include "data/DataModule.h"
#include "exchange/RecordImportExport.h"
#include "fields/Responses.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/IniFile.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "respond/QuickTextFilter.h"
#include "respond/HistorySearch.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/PdfViewerLoader.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "records/Contacts.h"
#include "data/RecordRoutines.h"
#include "data/DatabaseTables.h"
#include "platform/FormatSettings.h"
#include "shared/GeneralRoutines.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/Hourglass.h"
#include "shared/FileRoutines.h"
#include "shared/FitImage.h"
#include "shared/HtmlText.h"
#include "shared/ui/GridRoutines.h"
#include "settings/LiveSettings.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QActionGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QImageReader>
#include <QScrollArea>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The layout is installed on the panel itself, so panel->layout() returns it later;
// AttachmentViewerDockPanel::ShowIn relies on it being a QVBoxLayout.
QVBoxLayout *PanelLayout(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}
} // namespace

// ---- Quick text ----------------------------------------------------------------

namespace {
const QString QuickTextLayoutSection = QStringLiteral("QuickTextFrame");
const QString PreviewHeightKey = QStringLiteral("PreviewHeight");
constexpr int NodeRole = Qt::UserRole + 1;

// The tree of the panel: a drag of an item is handed to the panel.
class QuickTextTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Called in place of Qt's own drag. Left empty, a drag of an item does nothing at all, because
    // startDrag does not call the base class.
    std::function<void()> OnDrag;

protected:
    void startDrag(Qt::DropActions) override
    {
        if (OnDrag)
            OnDrag();
    }
};

// The object name is how the action can be found with findChild; the text may change at run time,
// as UpdatePopup does with the rename entry.
QAction *NamedAction(QMenu *menu, const QString &text, const char *name)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Without a layout file, as when the panel has no host, the default is returned and no file is
// opened.
int ReadPreviewHeight(const QString &layoutFile, const QString &section, int def)
{
    return layoutFile.isEmpty() ? def : IniFile(layoutFile).ReadInteger(section, PreviewHeightKey, def);
}

// UpdateFile must follow the write: IniFile gets the new value first and is then told to put it on
// disk. An empty file name means there is nowhere to keep the height, and the call does nothing.
void WritePreviewHeight(const QString &layoutFile, const QString &section, int height)
{
    if (layoutFile.isEmpty())
        return;
    IniFile ini(layoutFile);
    ini.WriteInteger(section, PreviewHeightKey, height);
    ini.UpdateFile();
}
} // namespace

QuickTextDockPanel::QuickTextDockPanel(RespondPanelHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("rfmQuickTextPanel"));
    setWindowTitle(QStringLiteral("Quick Text"));
    auto *layout = PanelLayout(this);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 2, 4, 2);
    top->setSpacing(4);
    lblSearch = new QLabel(QStringLiteral("Search:"), pnlTop);
    edtFilter = new QLineEdit(pnlTop);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    lblSearch->setBuddy(edtFilter);
    btnFilter = new QPushButton(QStringLiteral("Filter"), pnlTop);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setEnabled(false);
    btnClear = new QPushButton(QStringLiteral("Clear"), pnlTop);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setEnabled(false);
    btnClear->setToolTip(QStringLiteral("Click: Clear the current filter\r\nCtrl+Click: Display all Quick Text items "
                                        "(even irrelevant ones)"));
    // Caps each button at the width of its caption plus 20 pixels, which leaves the rest of a
    // narrow row to the search box, the one widget there with a stretch factor.
    for (QPushButton *b : {btnFilter, btnClear})
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
    top->addWidget(lblSearch);
    top->addWidget(edtFilter, 1);
    top->addWidget(btnFilter);
    top->addWidget(btnClear);
    layout->addWidget(pnlTop);

    splQuickText = new QSplitter(Qt::Vertical, this);
    splQuickText->setObjectName(QStringLiteral("splQuickText"));
    splQuickText->setChildrenCollapsible(false);
    auto *tree = new QuickTextTreeWidget(splQuickText);
    // Qt's default drag would carry the tree item's own data; DragSelected puts the personalized
    // Quick Text on the drag instead.
    tree->OnDrag = [this] { DragSelected(); };
    trvQuickText = tree;
    trvQuickText->setObjectName(QStringLiteral("trvQuickText"));
    trvQuickText->setHeaderHidden(true);
    trvQuickText->setRootIsDecorated(false);
    trvQuickText->setIndentation(19);
    trvQuickText->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvQuickText->setDragEnabled(true);
    trvQuickText->setDragDropMode(QAbstractItemView::DragOnly);
    // itemEntered is emitted only while the mouse is tracked, and the tooltip of the item under
    // the pointer depends on that signal.
    trvQuickText->setMouseTracking(true);
    trvQuickText->setContextMenuPolicy(Qt::CustomContextMenu);
    trvQuickText->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    // Lets eventFilter see the keys pressed in the tree before the tree acts on them.
    trvQuickText->installEventFilter(this);

    pnlBottom = new QWidget(splQuickText);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 2, 0, 0);
    bottom->setSpacing(2);
    bottom->addWidget(new QLabel(QStringLiteral("Preview:"), pnlBottom));
    memQTPreview = new QPlainTextEdit(pnlBottom);
    memQTPreview->setObjectName(QStringLiteral("memQTPreview"));
    memQTPreview->setReadOnly(true);
    bottom->addWidget(memQTPreview, 1);
    pnlButtons = new QWidget(pnlBottom);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnInsertQuickText = new QPushButton(QStringLiteral("Insert Quick Text"), pnlButtons);
    btnInsertQuickText->setObjectName(QStringLiteral("btnInsertQuickText"));
    btnInsertQuickText->setEnabled(false);
    btnEditQT = new QPushButton(QStringLiteral("Edit..."), pnlButtons);
    btnEditQT->setObjectName(QStringLiteral("btnEditQT"));
    buttons->addWidget(btnInsertQuickText, 63);
    buttons->addWidget(btnEditQT, 37);
    bottom->addWidget(pnlButtons);
    splQuickText->addWidget(trvQuickText);
    splQuickText->addWidget(pnlBottom);
    splQuickText->setStretchFactor(0, 1);
    splQuickText->setStretchFactor(1, 0);
    // The preview's height is applied once the splitter has its size.
    m_previewHeight = qMax(40, ReadPreviewHeight(m_host ? m_host->LayoutFileName() : QString(), QuickTextLayoutSection, 150));
    // The first resize with a real height applies m_previewHeight. The minimum of 40 keeps the
    // value above zero, and zero is what eventFilter takes to mean already applied.
    splQuickText->installEventFilter(this);
    // The filter notes the modifier keys at the moment the button is pressed; the clicked signal
    // comes later, on release, and carries none.
    btnClear->installEventFilter(this);
    layout->addWidget(splQuickText, 1);

    popQuickText = new QMenu(this);
    popQuickText->setObjectName(QStringLiteral("popQuickText"));
    pukRenameQT = NamedAction(popQuickText, QStringLiteral("Rename Item..."), "pukRenameQT");
    // An F2 pressed in the tree is handled by eventFilter, so the key shown in the menu and the
    // key tested there have to stay the same.
    pukRenameQT->setShortcut(QKeySequence(Qt::Key_F2));
    pukEditQT = NamedAction(popQuickText, QStringLiteral("Edit Item..."), "pukEditQT");
    popQuickText->addSeparator();
    pukExpandAll = NamedAction(popQuickText, QStringLiteral("Expand All..."), "pukExpandAll");
    pukCollapseAll = NamedAction(popQuickText, QStringLiteral("Collapse All..."), "pukCollapseAll");
    popQuickText->addSeparator();
    pukConvertToResponse = NamedAction(popQuickText, QStringLiteral("Convert to Response..."), "pukConvertToResponse");
    pukDeleteQT = NamedAction(popQuickText, QStringLiteral("Delete Item"), "pukDeleteQT");
    popQuickText->addSeparator();
    pukNewQT = NamedAction(popQuickText, QStringLiteral("New Quick Text..."), "pukNewQT");
    pukCopyQT = NamedAction(popQuickText, QStringLiteral("Copy Quick Text..."), "pukCopyQT");
    popQuickText->addSeparator();
    pukEditQTList = NamedAction(popQuickText, QStringLiteral("Edit Quick Text list..."), "pukEditQTList");
    // The entries are enabled and named just before the menu opens, so both ways of opening it, a
    // right click and the Edit button, show the state of the current item.
    connect(popQuickText, &QMenu::aboutToShow, this, &QuickTextDockPanel::UpdatePopup);
    connect(pukRenameQT, &QAction::triggered, this, &QuickTextDockPanel::RenameSelected);
    connect(pukEditQT, &QAction::triggered, this, &QuickTextDockPanel::EditSelected);
    connect(pukExpandAll, &QAction::triggered, this, [this] { trvQuickText->expandAll(); });
    // The root is opened again after collapsing. Root items are drawn without an expander here, so
    // a closed root would hide the whole tree behind a single line with nothing to click on.
    connect(pukCollapseAll, &QAction::triggered, this, [this] {
        trvQuickText->collapseAll();
        if (trvQuickText->topLevelItemCount() > 0)
            trvQuickText->topLevelItem(0)->setExpanded(true);
    });
    connect(pukConvertToResponse, &QAction::triggered, this, &QuickTextDockPanel::ConvertSelected);
    connect(pukDeleteQT, &QAction::triggered, this, &QuickTextDockPanel::DeleteSelected);
    connect(pukNewQT, &QAction::triggered, this, &QuickTextDockPanel::NewQuickText);
    connect(pukCopyQT, &QAction::triggered, this, &QuickTextDockPanel::CopyQuickText);
    connect(pukEditQTList, &QAction::triggered, this, [this] {
        if (ShowResponseListEditor(1))
            Reload();
    });

    // Starting a running single-shot timer restarts it, so the filter runs 333 ms after the last
    // keystroke. Keys typed at 0, 100 and 200 ms cause one refill, at about 533 ms.
    tmrUpdateFilter = new QTimer(this);
    tmrUpdateFilter->setObjectName(QStringLiteral("tmrUpdateFilter"));
    tmrUpdateFilter->setSingleShot(true);
    tmrUpdateFilter->setInterval(333);
    // The short wait keeps the preview text from being loaded for each item the pointer merely
    // crosses on its way down the tree.
    tmrUpdateHint = new QTimer(this);
    tmrUpdateHint->setObjectName(QStringLiteral("tmrUpdateHint"));
    tmrUpdateHint->setSingleShot(true);
    tmrUpdateHint->setInterval(75);

    connect(tmrUpdateFilter, &QTimer::timeout, this, &QuickTextDockPanel::Refilter);
    connect(tmrUpdateHint, &QTimer::timeout, this, &QuickTextDockPanel::UpdateHint);
    connect(edtFilter, &QLineEdit::textChanged, this, &QuickTextDockPanel::FilterTextChanged);
    connect(edtFilter, &QLineEdit::returnPressed, this, &QuickTextDockPanel::Refilter);
    connect(btnFilter, &QPushButton::clicked, this, &QuickTextDockPanel::Refilter);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        // The keys held at the press are joined with those held now, so Ctrl or Shift counts even
        // if it was let go before the mouse button. The stored value is reset at once, or a later
        // click made from the keyboard would inherit it.
        const Qt::KeyboardModifiers mods = m_clearModifiers | QGuiApplication::keyboardModifiers();
        m_clearModifiers = Qt::NoModifier;
        ClearFilter(mods & (Qt::ShiftModifier | Qt::ControlModifier));
    });
    // A click on the button explains why nothing can be inserted; a double click on a folder stays
    // silent, since there it simply opens or closes the folder.
    connect(btnInsertQuickText, &QPushButton::clicked, this, [this] {
        if (CheckSelection(true, true))
            InsertSelected();
    });
    connect(btnEditQT, &QPushButton::clicked, this,
            [this] { popQuickText->popup(btnEditQT->mapToGlobal(QPoint(0, btnEditQT->height()))); });
    // BuildTree blocks this signal while it fills the tree, so Refilter calls UpdatePreview itself
    // afterwards.
    connect(trvQuickText, &QTreeWidget::currentItemChanged, this, [this] { UpdatePreview(); });
    connect(trvQuickText, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && CheckSelection(true, false))
            InsertSelected();
    });
    // Moving within the same item does not start the timer again. m_hintNode is remembered as a
    // raw item pointer, which is why BuildTree resets it before it deletes the items.
    connect(trvQuickText, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem *item) {
        if (item == m_hintNode)
            return;
        m_hintNode = item;
        tmrUpdateHint->start();
    });
    // The item under the pointer becomes current first, because the menu's commands work on the
    // current item and not on a position. A click on empty space keeps the selection as it was.
    connect(trvQuickText, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = trvQuickText->itemAt(pos))
            trvQuickText->setCurrentItem(item);
        popQuickText->popup(trvQuickText->viewport()->mapToGlobal(pos));
    });
    btnFilter->setVisible(!Options().AutomaticQTFiltering);
}

QuickTextDockPanel::~QuickTextDockPanel()
{
    // The height is kept only if the splitter still has both parts and the lower one was really
    // laid out; a panel that never got a size would otherwise store 0.
    if (m_host && splQuickText->sizes().size() == 2 && pnlBottom->height() > 0)
        WritePreviewHeight(m_host->LayoutFileName(), QuickTextLayoutSection, pnlBottom->height());
}

QString QuickTextDockPanel::SearchText() const { return edtFilter->text(); }

// Takes over the data of another message: its profile, its products and its text. With the panel
// hidden only the pending flag is left behind, and RefreshIfPending does the filtering when it is
// next called.
void QuickTextDockPanel::SetRelevance(int profileIndex, const QStringList &productList, bool panelVisible,
                                      const QString &messageText)
{
    m_refreshPending = true;
    m_profileIndex = profileIndex;
    m_productList = productList;
    {
        // Blocking the signal keeps clear() from reaching FilterTextChanged, which could start the
        // timer for a filter run that is handled here anyway. The button must then be disabled by
        // hand.
        const QSignalBlocker block(edtFilter);
        edtFilter->clear();
    }
    btnFilter->setEnabled(false);
    // The filter key is made of profile, products and search text and says nothing of the message.
    // Two messages with the same profile and products would give equal keys, so a changed text
    // clears the key to force a refill with newly highlighted words.
    if (messageText != m_messageText) {
        m_filterKey.clear();
        m_messageWords.clear();
        m_wordsMade = false;
        m_messageText = messageText;
    }
    if (panelVisible)
        RefreshIfPending();
}

void QuickTextDockPanel::RefreshIfPending()
{
    if (!m_refreshPending)
        return;
    // Cleared before the work, so that a failing filter run is not repeated each time the panel is
    // shown.
    m_refreshPending = false;
    Refilter();
}

// With showAll the profile and the product list are overwritten, not just bypassed, so the
// relevant items alone come back only when SetRelevance is next called.
void QuickTextDockPanel::ClearFilter(bool showAll)
{
    if (showAll) {
        m_profileIndex = -1;
        // The marker must be the first entry of the list; Refilter looks at that position alone to
        // decide that relevance is ignored.
        m_productList = QStringList{IgnoreRelevanceLine};
    }
    btnClear->setEnabled(false);
    {
        const QSignalBlocker block(edtFilter);
        edtFilter->clear();
    }
    btnFilter->setEnabled(false);
    tmrUpdateFilter->stop();
    Refilter();
}

// After an item was created, edited, renamed or deleted, the filter settings are unchanged and the
// key would match. Clearing it makes Refilter read the items again.
void QuickTextDockPanel::Reload()
{
    m_filterKey.clear();
    Refilter();
}

// Splits the message text on first use and keeps the words until SetRelevance brings a different
// text. The separate flag is needed because a text without words gives an empty list, which would
// otherwise look like one not yet made.
const QStringList &QuickTextDockPanel::MessageWords()
{
    if (!m_wordsMade) {
        m_messageWords = SplitMessageWords(m_messageText);
        m_wordsMade = true;
    }
    return m_messageWords;
}

// Fills m_tree from the stored profile, products and search text and mirrors it into the widget.
// It is reached from the timer, the Return key, the Filter button and the panel's own refreshes,
// and calls that would give the same items are cut short by the key.
void QuickTextDockPanel::Refilter()
{
    // Return or a click may come before the timer has fired; stopping it avoids a second run for
    // the same text.
    tmrUpdateFilter->stop();
    btnFilter->setVisible(!Options().AutomaticQTFiltering);
    const QString search = edtFilter->text();
    const QString key = QuickTextFilterKey(m_profileIndex, m_productList, search);
    if (key == m_filterKey) {
        // The same items; the preview follows the reply (a new message, a
        // response merged since).
        UpdatePreview();
        return;
    }
    // Stored before the fill and cleared again in the catch block, so that a failed fill is tried
    // anew by the next call instead of passing for an up-to-date tree.
    m_filterKey = key;
    try {
        const bool ignoreRelevance = !m_productList.isEmpty() && m_productList.first() == IgnoreRelevanceLine;
        const bool highlight = Options().HighlightQTItemsWithKeywords;
        // The selected node's text is kept.
        QTreeWidgetItem *current = trvQuickText->currentItem();
        // The old node is handed to the fill, which may put a new node in its place; BuildTree
        // then makes the item for m_tree.Selected current. It has to be read before the fill,
        // while m_nodes still matches the tree.
        m_tree.Selected = current ? m_nodes.value(current) : nullptr;
        // The words of the message are split only when highlighting is on; with it off a null
        // pointer is passed and MessageWords is not called.
        FillQuickTextTree(m_tree, true, ignoreRelevance, nullptr, false, ignoreRelevance ? -1 : m_profileIndex,
                          &m_productList, search, highlight ? &MessageWords() : nullptr, highlight);
        BuildTree();
        btnClear->setEnabled(!search.isEmpty());
        UpdatePreview();
    } catch (const std::exception &e) {
        m_filterKey.clear();
        LogError(Routine("TrfmQuickTextPanel.Refilter"), e);
        Services().prompter->Message(QStringLiteral("Error encountered filtering your Quick Text items: ") + ErrorText(e),
                                     MsgKind::Error, mbOK);
    }
}

// Replaces the widget's items by a copy of m_tree, depth first, and records in m_nodes which node
// each item stands for. The other methods go from item to node through that map, so both have to
// be rebuilt together.
void QuickTextDockPanel::BuildTree()
{
    ++m_fillCount;
    // clear() and setCurrentItem would each emit currentItemChanged and so load a preview in the
    // middle of the fill, when m_nodes is incomplete.
    const QSignalBlocker block(trvQuickText);
    // Points to an item that clear() is about to delete; a hint timer still running then finds
    // null and shows no text.
    m_hintNode = nullptr;
    trvQuickText->clear();
    m_nodes.clear();
    QTreeWidgetItem *selected = nullptr;
    std::function<void(QuickTextNode *, QTreeWidgetItem *)> add = [&](QuickTextNode *node, QTreeWidgetItem *parent) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(trvQuickText);
        item->setText(0, node->Text);
        item->setIcon(0, ImageRegistry::Icon(ImageList::Grid, node->ImageIndex));
        item->setData(0, NodeRole, node->Data);
        if (node->Bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        m_nodes.insert(item, node);
        if (node == m_tree.Selected)
            selected = item;
        for (int i = 0; i < node->ChildCount(); ++i)
            add(node->Child(i), item);
        // Takes the open or closed state from the node, so it is m_tree and not the old widget
        // items that decides which folders are open after a refill.
        item->setExpanded(node->Expanded);
    };
    if (QuickTextNode *root = m_tree.Root())
        add(root, nullptr);
    if (selected) {
        trvQuickText->setCurrentItem(selected);
        trvQuickText->scrollToItem(selected);
    }
}

// Gives -1 for no selection and for a folder. Callers test for values above 0, so an item whose
// number is 0 is not inserted, copied or previewed either.
int QuickTextDockPanel::GetSelectedIndex() const
{
    QTreeWidgetItem *item = trvQuickText->currentItem();
    QuickTextNode *node = item ? m_nodes.value(item) : nullptr;
    if (!node || IsQuickTextFolderNode(node))
        return -1;
    return int(node->Data);
}

// Searches the items now in the tree, so an item that the current filter leaves out gives false
// and the selection stays as it is.
bool QuickTextDockPanel::SelectQuickText(int index)
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (!IsQuickTextFolderNode(it.value()) && it.value()->Data == index) {
            trvQuickText->setCurrentItem(it.key());
            return true;
        }
    return false;
}

void QuickTextDockPanel::FocusTree() { trvQuickText->setFocus(); }

// The result starts as a copy of the text, so without a host the text comes back unchanged except
// for the trimming.
QString QuickTextDockPanel::Personalized(const QString &text)
{
    QString result = text;
    if (m_host && !text.isEmpty())
        m_host->PersonalizeQuickText(text, false, result, false);
    return Trim(result);
}

// Runs even when the tree has not changed, since the personalized text depends on the reply as
// well as on the item. A folder, no selection or an error leaves the preview empty.
void QuickTextDockPanel::UpdatePreview()
{
    const int index = GetSelectedIndex();
    btnInsertQuickText->setEnabled(index > 0);
    QString text;
    try {
        if (index > 0)
            text = Personalized(GetQuickTextPreviewText(index, false, 0, false, m_host && m_host->ReplyIsHTML()));
    } catch (const std::exception &e) {
        // Logged without a message box: the preview follows each move through the tree, and a box
        // would come up at each step.
        LogError(Routine("TrfmQuickTextPanel.UpdatePreview"), e);
        text.clear();
    }
    memQTPreview->setPlainText(text);
}

// Loads the tooltip for the item the pointer rested on. The text is set on the whole tree, so the
// old tooltip is hidden first and a folder or a failure sets an empty one, which shows nothing.
void QuickTextDockPanel::UpdateHint()
{
    tmrUpdateHint->stop();
    QToolTip::hideText();
    QString text;
    try {
        QuickTextNode *node = m_hintNode ? m_nodes.value(m_hintNode) : nullptr;
        if (node && !IsQuickTextFolderNode(node))
            text = Trim(GetQuickTextPreviewText(int(node->Data), true, 350, false, false,
                                                [this](const QString &body) { return Personalized(body); }));
    } catch (const std::exception &) {
        text.clear();
    }
    trvQuickText->setToolTip(text);
}

// With automatic filtering off, typing only enables the Filter button, and the search waits for
// that button or the Return key.
void QuickTextDockPanel::FilterTextChanged()
{
    btnFilter->setEnabled(!edtFilter->text().isEmpty());
    if (Options().AutomaticQTFiltering)
        tmrUpdateFilter->start();
}

// Tells whether the current item can be worked on. itemNeeded refuses folders as well; showMessage
// says whether the user is told the reason or the call just returns false.
bool QuickTextDockPanel::CheckSelection(bool itemNeeded, bool showMessage)
{
    QTreeWidgetItem *item = trvQuickText->currentItem();
    if (!item || !m_nodes.value(item)) {
        if (showMessage)
            Services().prompter->Message(QStringLiteral("You have not selected an item."), MsgKind::Error, mbOK);
        return false;
    }
    if (itemNeeded && IsQuickTextFolderNode(m_nodes.value(item))) {
        if (showMessage)
            Services().prompter->Message(QStringLiteral("You have selected a folder.  Please choose a Quick Text item."),
                                         MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

// Folders can be renamed but not edited, copied, converted or deleted, so with a folder selected
// rename is the one of these five commands left enabled. The remaining commands do not need a
// selection.
void QuickTextDockPanel::UpdatePopup()
{
    QTreeWidgetItem *item = trvQuickText->currentItem();
    QuickTextNode *node = item ? m_nodes.value(item) : nullptr;
    const bool folder = node && IsQuickTextFolderNode(node);
    pukRenameQT->setText(folder ? QStringLiteral("Rename Folder...") : QStringLiteral("Rename Item..."));
    pukRenameQT->setEnabled(node != nullptr);
    const bool itemSelected = node && !folder;
    pukDeleteQT->setEnabled(itemSelected);
    pukCopyQT->setEnabled(itemSelected);
    pukEditQT->setEnabled(itemSelected);
    pukConvertToResponse->setEnabled(itemSelected);
}

// The editor gets the focus after the insertion, so the user can go on typing in the reply without
// a click.
void QuickTextDockPanel::InsertSelected()
{
    const int index = GetSelectedIndex();
    if (index <= 0 || !m_host)
        return;
    m_host->InsertQuickText(index);
    m_host->FocusEditor();
}

namespace {
// The item's text, HTML and files personalized for the reply.
struct PersonalizedQuickText {
    QString Text, HTML;
    QStringList Files;
};
// Loads both forms of an item and personalizes each. The file list is filled by the load and then
// handed to the host with each text, so the load has to come first. markUsed is passed on as
// given: true for a copy to the clipboard, false for a drag.
PersonalizedQuickText LoadPersonalized(RespondPanelHost *host, int index, bool markUsed)
{
    QuickTextMessage plain, html;
    PersonalizedQuickText result;
    LoadQuickTextMessages(index, plain, html, &result.Files, markUsed);
    auto personalize = [host, &result](const QString &text, bool isHTML) {
        // Starts as the plain input, so the text survives unpersonalized when there is no host.
        QString out = text;
        if (host && !text.isEmpty())
            host->PersonalizeQuickText(text, isHTML, out, false, result.Files);
        return out;
    };
    // Each form is taken only if its BodyType is 2; otherwise its string stays empty, and the
    // caller sees an item with text only, HTML only or neither.
    if (plain.BodyType == 2)
        result.Text = personalize(plain.Body, false);
    if (html.BodyType == 2)
        result.HTML = personalize(html.Body, true);
    return result;
}
} // namespace

void QuickTextDockPanel::CopySelected()
{
    const int index = GetSelectedIndex();
    if (index <= 0)
        return;
    try {
        const PersonalizedQuickText q = LoadPersonalized(m_host, index, true);
        CopyQuickTextToClipboard(index, q.Text, q.HTML, q.Files);
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.CopyQuickText"), e);
    }
}

// Runs inside the tree's startDrag, so a failure is logged and no drag begins, without a message
// box in the middle of a mouse action.
void QuickTextDockPanel::DragSelected()
{
    const int index = GetSelectedIndex();
    if (index <= 0)
        return;
    try {
        const PersonalizedQuickText q = LoadPersonalized(m_host, index, false);
        SetQuickTextDragData(trvQuickText, index, q.Text, q.Files, q.HTML);
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.DragQuickText"), e);
    }
}

// Works for folders and items alike. A folder is known by its path, which is worked out from the
// node, while an item is known by its number.
void QuickTextDockPanel::RenameSelected()
{
    if (!CheckSelection(false, true))
        return;
    try {
        QuickTextNode *node = m_nodes.value(trvQuickText->currentItem());
        const bool changed = IsQuickTextFolderNode(node)
                                 ? RenameQuickTextFolder(GetQuickTextNodeFolderPath(node), node->Text)
                                 : RenameQuickText(int(node->Data));
        // Reload replaces the contents of m_tree, so the node pointer fetched above must not be
        // used after this call.
        if (changed)
            Reload();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.Rename"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void QuickTextDockPanel::EditSelected()
{
    if (!CheckSelection(false, true))
        return;
    QuickTextNode *node = m_nodes.value(trvQuickText->currentItem());
    // A folder has nothing to edit but its name, so the command turns into a rename.
    if (IsQuickTextFolderNode(node)) {
        RenameSelected();
        return;
    }
    try {
        if (EditQuickText(int(node->Data)))
            Reload();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.EditQuickText"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

// Turns the selected item into a Response. The record is located first and the conversion is not
// tried if that fails; then the user may edit the new response, and at the end the host is told of
// it.
void QuickTextDockPanel::ConvertSelected()
{
    if (!CheckSelection(true, true) || !theDataModule)
        return;
    const int index = GetSelectedIndex();
    if (!theDataModule->LocateQuickTextByIndex(index))
        return;
    if (!ConvertQuickTextToResponse(true))
        return;
    // The key is read right after the conversion, before the question and the editor get a chance
    // to move the table to another record.
    const int response = int(theDataModule->tblResponses->CurrentKey());
    if (Services().prompter->Message(QStringLiteral("Your Quick Text item has been converted to a Response.  Do you "
                                                    "want to edit this response now?"),
                                     MsgKind::Confirmation, mbYesNo) == mrYes)
        EditResponse(response);
    // Comes after the optional editing, so the host hears of the response in its edited state, and
    // it is told even if the user answered No.
    if (m_host)
        m_host->ResponseAdded(response);
}

void QuickTextDockPanel::DeleteSelected()
{
    if (!CheckSelection(false, true))
        return;
    QuickTextNode *node = m_nodes.value(trvQuickText->currentItem());
    // The menu entry is disabled for folders, but the method keeps its own check and explains how
    // a folder goes away.
    if (IsQuickTextFolderNode(node)) {
        Services().prompter->Message(
            QStringLiteral("To delete a Quick Text folder you need to remove all of the items that it contains"),
            MsgKind::Information, mbOK);
        return;
    }
    try {
        if (DeleteQuickText(int(node->Data), true))
            Reload();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.DeleteQuickText"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void QuickTextDockPanel::NewQuickText()
{
    // The new item is to go in the folder of the current node; with nothing selected a null node
    // is passed on. The text offered for it comes from the host, or is empty without one.
    QTreeWidgetItem *item = trvQuickText->currentItem();
    const QString folder = GetQuickTextNodeFolderPath(item ? m_nodes.value(item) : nullptr);
    try {
        if (CreateQuickText(-1, folder, m_host ? m_host->TextForNewItem() : QString(), false))
            Reload();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.NewQuickText"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void QuickTextDockPanel::CopyQuickText()
{
    const int index = GetSelectedIndex();
    if (index <= 0)
        return;
    try {
        // The same creation routine as for a new item, but started from an existing one: its
        // number takes the place of the -1 that NewQuickText passes.
        if (CreateQuickText(index, QString(), QString(), false))
            Reload();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmQuickTextPanel.CopyQuickText"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

// Does three jobs for the children it watches: the first sizing of the preview, the modifiers of
// the Clear button and the keys of the tree. Keys that are handled return true and do not reach
// the tree; the rest goes on as usual.
bool QuickTextDockPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == splQuickText && event->type() == QEvent::Resize && m_previewHeight > 0 &&
        splQuickText->height() > 0) {
        // The handle takes part of the height. With a splitter 500 high, a handle of 5 and a
        // stored height of 150, the tree gets 495 - 150 = 345. Setting m_previewHeight to 0 makes
        // this happen once, so later resizes keep what the user has dragged.
        const int total = splQuickText->height() - splQuickText->handleWidth();
        splQuickText->setSizes({qMax(40, total - m_previewHeight), m_previewHeight});
        m_previewHeight = 0;
    }
    if (watched == btnClear && event->type() == QEvent::MouseButtonPress)
        m_clearModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    if (watched == trvQuickText && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelected();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) &&
            key->modifiers() == Qt::NoModifier) {
            // On a folder the key does nothing, silently, and is still swallowed, so Space and
            // Return do not fall through to the tree's own handling.
            if (CheckSelection(true, false))
                InsertSelected();
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            RenameSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Search ----------------------------------------------------------------------

namespace {
const QString SearchLayoutSection = QStringLiteral("SearchFrame");
// The filter types the panel offers, in the order of its list.
constexpr int SearchTypes[] = {5, 1, 3, 4};

// Kind 5 has no case of its own and takes the default caption; the same holds for its image below.
QString SearchTypeCaption(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Messages of Contact:");
    case 3: return QStringLiteral("Messages of this Response");
    case 4: return QStringLiteral("Text Search:");
    default: return QStringLiteral("Messages of this Contact");
    }
}

int SearchTypeImage(int type)
{
    switch (type) {
    case 1: return 117;
    case 3: return 30;
    case 4: return 13;
    default: return 22;
    }
}
} // namespace

// The messages found, as the grid shows them.
class HistorySearchModel : public QAbstractTableModel {
public:
    // The order has to match the captions in headerData, whose array is indexed by these values;
    // ColumnCount stays last, as it is used as the number of columns.
    enum Column { Glyph, Date, SenderFullName, SenderEmail, ToRecipients, Subject, MessageSize, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    // The rows in the order of the column the grid is sorted by.
    void SetRows(QVector<HistorySearchRow> rows)
    {
        // A reset drops the view's selection and current row, so whoever calls this has to choose
        // a current row again.
        beginResetModel();
        m_rows = std::move(rows);
        SortRows();
        endResetModel();
    }
    // Reorders the rows without a reset, so the current row and the selection stay with their
    // messages. Each persistent index is noted by the message's Index before the sort and pointed
    // to that message's new row after it.
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= ColumnCount)
            return;
        // Remembered so that SetRows sorts the results of the next search in the same way.
        m_sortColumn = column;
        m_sortOrder = order;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        // Holds the Index of the message behind each persistent index. If row 0 held message 42
        // and the sort moves that message to row 3, the index for row 0 is changed to row 3 in the
        // same column.
        QVector<qint64> keys;
        keys.reserve(before.size());
        for (const QModelIndex &index : before)
            keys << m_rows.at(index.row()).Index;
        SortRows();
        QHash<qint64, int> rowOf;
        for (int r = 0; r < m_rows.size(); ++r)
            rowOf.insert(m_rows.at(r).Index, r);
        QModelIndexList after;
        after.reserve(before.size());
        for (int i = 0; i < before.size(); ++i)
            after << index(rowOf.value(keys.at(i)), before.at(i).column());
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Gives null for a row out of range, including the -1 of an invalid model index; RowIndex
    // turns that into -1.
    const HistorySearchRow *Row(int row) const { return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const HistorySearchRow *r = index.isValid() ? Row(index.row()) : nullptr;
        if (!r || index.column() >= ColumnCount)
            return QVariant();
        if (role == Qt::DecorationRole && index.column() == Glyph)
            return ImageRegistry::Icon(ImageList::Grid, HistoryCodeImageIndex(r->HistoryCode));
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return QVariant();
        switch (index.column()) {
        // A date of 0 stands for no date and shows as an empty cell.
        case Date: return r->Date == 0 ? QString() : DateTimeToStr(r->Date);
        // Several names may stand one to a line, and a grid row has room for one line: Ann and Bob
        // on two lines become "Ann, Bob". The pair of carriage return and line feed is replaced
        // first, or the carriage return would be left behind.
        case SenderFullName: return QString(r->SenderFullName).replace(QStringLiteral("\r\n"), QStringLiteral(", ")).replace(QLatin1Char('\n'), QStringLiteral(", "));
        case SenderEmail: return r->SenderEmail;
        case ToRecipients: return r->ToRecipients;
        case Subject: return r->Subject;
        case MessageSize: return FormatFileSize(r->MessageSize, 1);
        default: return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        static const char *const captions[] = {"", "Date", "From Name", "From", "To", "Subject", "Size"};
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
    }

private:
    // Sorts by the sort column, without regard to case; rows that tie keep
    // the order they were filed in.
    void SortRows()
    {
        const int column = m_sortColumn;
        auto compare = [column](const HistorySearchRow &a, const HistorySearchRow &b) {
            switch (column) {
            // Gives 1, 0 or -1 without subtracting, so large values cannot overflow and fractions
            // are not cut off. For 5 and 9 it is 0 - 1 = -1.
            case Glyph: return (a.HistoryCode > b.HistoryCode) - (a.HistoryCode < b.HistoryCode);
            case Date: return (a.Date > b.Date) - (a.Date < b.Date);
            case SenderFullName: return CompareText(a.SenderFullName, b.SenderFullName);
            case SenderEmail: return CompareText(a.SenderEmail, b.SenderEmail);
            case ToRecipients: return CompareText(a.ToRecipients, b.ToRecipients);
            case Subject: return CompareText(a.Subject, b.Subject);
            default: return (a.MessageSize > b.MessageSize) - (a.MessageSize < b.MessageSize);
            }
        };
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        // std::sort does not keep equal elements in order, so ties are broken by Index. That
        // comparison is not turned round for a descending sort, so messages with the same subject
        // run from the lower to the higher Index in both directions.
        std::sort(m_rows.begin(), m_rows.end(), [&](const HistorySearchRow &a, const HistorySearchRow &b) {
            const int order = compare(a, b);
            if (order != 0)
                return descending ? order > 0 : order < 0;
            return a.Index < b.Index;
        });
    }

    QVector<HistorySearchRow> m_rows;
    int m_sortColumn = Date;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

SearchDockPanel::SearchDockPanel(RespondPanelHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("rfmSearchPanel"));
    setWindowTitle(QStringLiteral("Search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    pnlSentItemsFilter = new QWidget(this);
    pnlSentItemsFilter->setObjectName(QStringLiteral("pnlSentItemsFilter"));
    auto *top = new QHBoxLayout(pnlSentItemsFilter);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    auto *display = new QLabel(QStringLiteral("Display:"), pnlSentItemsFilter);
    cmbHistoryFilter = new QComboBox(pnlSentItemsFilter);
    cmbHistoryFilter->setObjectName(QStringLiteral("cmbHistoryFilter"));
    // The kind is stored as the item's data, and FilterType and SelectFilterType use that, not the
    // position; the list can be reordered without touching them.
    for (int type : SearchTypes)
        cmbHistoryFilter->addItem(ImageRegistry::Icon(ImageList::Grid, SearchTypeImage(type)), SearchTypeCaption(type), type);
    display->setBuddy(cmbHistoryFilter);
    // The kinds of search show whole ("Messages of this Response"); the
    // search text box is the one that shrinks in a narrow panel.
    cmbHistoryFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // So does the drop-down list: its items are drawn as a list's (as the
    // main window's kinds of display are), and it is as wide as the longest.
    cmbHistoryFilter->setItemDelegate(new QStyledItemDelegate(cmbHistoryFilter));
    cmbHistoryFilter->view()->setIconSize(cmbHistoryFilter->iconSize());
    cmbHistoryFilter->view()->setMinimumWidth(cmbHistoryFilter->view()->sizeHintForColumn(0) +
                                              2 * cmbHistoryFilter->view()->frameWidth());
    cmbHistorySearch = new QComboBox(pnlSentItemsFilter);
    cmbHistorySearch->setObjectName(QStringLiteral("cmbHistorySearch"));
    cmbHistorySearch->setEditable(true);
    cmbHistorySearch->setInsertPolicy(QComboBox::NoInsert);
    cmbHistorySearch->setToolTip(QStringLiteral("Search Text"));
    cmbHistorySearch->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbHistorySearch->setMinimumContentsLength(6);
    cmbHistorySearch->lineEdit()->setPlaceholderText(QStringLiteral("Search Text"));
    cmbHistorySearch->hide();
    btnHistorySearch = new QPushButton(QStringLiteral("Search"), pnlSentItemsFilter);
    btnHistorySearch->setObjectName(QStringLiteral("btnHistorySearch"));
    btnHistorySearch->hide();
    btnHistorySearch->setEnabled(false);
    btnViewContact = new QPushButton(QStringLiteral("View Contact..."), pnlSentItemsFilter);
    btnViewContact->setObjectName(QStringLiteral("btnViewContact"));
    btnViewContact->hide();
    top->addWidget(display);
    top->addWidget(cmbHistoryFilter);
    top->addWidget(cmbHistorySearch, 1);
    top->addStretch(0);
    top->addWidget(btnHistorySearch);
    top->addWidget(btnViewContact);
    layout->addWidget(pnlSentItemsFilter);

    splHistory = new QSplitter(Qt::Vertical, this);
    splHistory->setObjectName(QStringLiteral("splHistory"));
    splHistory->setChildrenCollapsible(false);
    auto *gridPanel = new QWidget(splHistory);
    auto *gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(2);
    dxgHistory = new QTreeView(gridPanel);
    dxgHistory->setObjectName(QStringLiteral("dxgHistory"));
    dxgHistory->setHeader(new SortMarkHeader(dxgHistory));
    m_model = new HistorySearchModel(dxgHistory);
    dxgHistory->setModel(m_model);
    dxgHistory->setRootIsDecorated(false);
    dxgHistory->setUniformRowHeights(true);
    dxgHistory->setAllColumnsShowFocus(true);
    dxgHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxgHistory->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxgHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxgHistory->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    // Sorted by date, the oldest first, as the main window's History; a
    // click on a column's header sorts by that column.
    dxgHistory->setSortingEnabled(true);
    // Switching sorting on sorts by whatever the header marks at that moment, so the wanted column
    // is set afterwards.
    dxgHistory->sortByColumn(HistorySearchModel::Date, Qt::AscendingOrder);
    dxgHistory->setColumnHidden(HistorySearchModel::SenderFullName, true);
    dxgHistory->setColumnHidden(HistorySearchModel::ToRecipients, true);
    dxgHistory->setColumnHidden(HistorySearchModel::MessageSize, true);
    // The column scales with the screen: 20 * 96 / 96 + 8 = 28 pixels at 96 dpi, and 20 * 144 / 96
    // + 8 = 38 at 144 dpi.
    dxgHistory->header()->resizeSection(HistorySearchModel::Glyph, 20 * logicalDpiX() / 96 + 8);
    dxgHistory->header()->resizeSection(HistorySearchModel::Date, 130);
    dxgHistory->header()->resizeSection(HistorySearchModel::SenderEmail, 170);
    dxgHistory->viewport()->installEventFilter(this);
    dxgHistory->installEventFilter(this);
    lblHistoryCount = new QLabel(gridPanel);
    lblHistoryCount->setObjectName(QStringLiteral("lblHistoryCount"));
    gridLayout->addWidget(dxgHistory, 1);
    gridLayout->addWidget(lblHistoryCount);
    pnlMessage = new QWidget(splHistory);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto *messageLayout = new QVBoxLayout(pnlMessage);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    View = new ReadOnlyMessageView(pnlMessage);
    if (View->Editor)
        View->Editor->SetDetectURLs(true);
    // Key releases in the message view are passed to the host, so its window can react to them
    // although the focus is inside this panel.
    View->OnKeyUp = [this](QKeyEvent *e) {
        if (m_host)
            m_host->FormKeyUp(e->key(), e->modifiers());
    };
    messageLayout->addWidget(View);
    splHistory->addWidget(gridPanel);
    splHistory->addWidget(pnlMessage);
    layout->addWidget(splHistory, 1);
    const int previewHeight = ReadPreviewHeight(m_host ? m_host->LayoutFileName() : QString(), SearchLayoutSection, 250);
    // QSplitter spreads the real height in proportion to these numbers, so they act as shares
    // until the panel is laid out: with the default, 300 parts for the list and 250 for the
    // message.
    splHistory->setSizes({300, qMax(60, previewHeight)});

    // activated comes from a choice by the user, not from setCurrentIndex, so changes made in code
    // do not start a search here.
    connect(cmbHistoryFilter, &QComboBox::activated, this, [this] { FilterTypeChanged(true); });
    // Typing marks the search as due but does not run it; Return or the Search button does that.
    connect(cmbHistorySearch, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_refreshPending = true;
        btnHistorySearch->setEnabled(!text.isEmpty());
    });
    connect(cmbHistorySearch->lineEdit(), &QLineEdit::returnPressed, this, &SearchDockPanel::SearchClick);
    connect(btnHistorySearch, &QPushButton::clicked, this, &SearchDockPanel::SearchClick);
    connect(btnViewContact, &QPushButton::clicked, this, [this] {
        if (m_host)
            OpenContactRecord(m_host->GetOriginalSender(), m_host->GetOriginalSenderContactIndex());
    });
    connect(dxgHistory, &QAbstractItemView::doubleClicked, this, [this] { OpenFocusedMessage(); });
    // The selection model was created by setModel above. Another setModel would bring a new one,
    // and this connection would have to be made again.
    connect(dxgHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowFocusedMessage(); });
    // Sets up the controls for the first kind in the list without searching, and leaves the search
    // pending.
    FilterTypeChanged(false);
}

SearchDockPanel::~SearchDockPanel()
{
    if (m_host && pnlMessage->height() > 0)
        WritePreviewHeight(m_host->LayoutFileName(), SearchLayoutSection, pnlMessage->height());
    // The view goes first, while its table is still there.
    View->hide();
    // m_cursor is a child object of the panel and is destroyed later, by the base class; by then
    // the view that reads from it must be gone.
    delete View;
    View = nullptr;
}

int SearchDockPanel::FilterType() const { return cmbHistoryFilter->currentData().toInt(); }

// An unknown kind changes nothing. The search itself is not run, only marked as pending.
void SearchDockPanel::SelectFilterType(int type)
{
    const int item = cmbHistoryFilter->findData(type);
    if (item < 0)
        return;
    cmbHistoryFilter->setCurrentIndex(item);
    FilterTypeChanged(false);
}

// Shows the controls that belong to the chosen kind. A choice by the user then either searches at
// once, for kinds that need no text, or empties the list until a text is entered; a change made in
// code stops after marking the search as pending.
void SearchDockPanel::FilterTypeChanged(bool byUser)
{
    const int type = FilterType();
    const bool searchText = type == 1 || type == 2 || type == 4;
    cmbHistorySearch->setVisible(searchText);
    btnHistorySearch->setVisible(searchText);
    btnViewContact->setVisible(type == 5);
    FillSearchCombo();
    // Must be set before RunHistorySearch, which returns at once without it.
    m_refreshPending = true;
    if (!byUser)
        return;
    if (!searchText) {
        RunHistorySearch();
        return;
    }
    // The list follows the kind chosen: with no text typed yet, nothing is
    // found (the last search's messages do not stay under another heading).
    ++m_countGeneration;
    // The generation was raised just above, so the delayed step of a search that has already
    // filled the list does nothing and cannot bring back its message or its count.
    View->ClearMessage();
    m_model->SetRows({});
    m_count = 0;
    lblHistoryCount->setText(QStringLiteral("0 messages"));
}

// Offers the recent entries of the chosen kind, addresses for kind 1 and search texts for kind 4,
// and leaves the text box empty. Whatever was typed before is lost.
void SearchDockPanel::FillSearchCombo()
{
    const QSignalBlocker block(cmbHistorySearch);
    cmbHistorySearch->clear();
    const int type = FilterType();
    if (type == 1)
        cmbHistorySearch->addItems(Options().HistoryEmails);
    else if (type == 4)
        cmbHistorySearch->addItems(Options().HistorySearches);
    // Adding items to an empty combo box can make the first one current, which would look like a
    // text the user had entered.
    cmbHistorySearch->setCurrentIndex(-1);
    cmbHistorySearch->setEditText(QString());
    // The signals are blocked, so the handler that normally sets the button's state does not run.
    btnHistorySearch->setEnabled(false);
}

void SearchDockPanel::SearchClick()
{
    const QString text = cmbHistorySearch->currentText();
    // The empty text is refused only while the box is showing, since the other kinds search
    // without one.
    if (cmbHistorySearch->isVisible() && text.isEmpty()) {
        Services().prompter->Message(QStringLiteral("You have not specified your search text"), MsgKind::Information,
                                     mbOK);
        return;
    }
    if (!text.isEmpty()) {
        const int type = FilterType();
        if (type == 1 || type == 4) {
            // A reference into the options, so the list changed by AddToRecentList is the stored
            // one and FillSearchCombo offers it again later.
            QStringList &recent = type == 1 ? Options().HistoryEmails : Options().HistorySearches;
            AddToRecentList(recent, text, 20, true);
            // Rebuilding the list wipes the text box, so the text is put back. With the signals
            // on, the steps in between would look like typing.
            const QSignalBlocker block(cmbHistorySearch);
            cmbHistorySearch->clear();
            cmbHistorySearch->addItems(recent);
            cmbHistorySearch->setEditText(text);
        }
    }
    // Set even if nothing was changed, so pressing Search again with the same text does search
    // again.
    m_refreshPending = true;
    RunHistorySearch();
}

// Goes back to the messages of the contact, dropping the kind and text chosen for the message
// before. A hidden panel searches only when RunHistorySearch is next called.
void SearchDockPanel::ResetToContact(bool panelVisible)
{
    m_refreshPending = true;
    const int item = cmbHistoryFilter->findData(5);
    cmbHistoryFilter->setCurrentIndex(item);
    FilterTypeChanged(false);
    if (panelVisible)
        RunHistorySearch();
}

// The messages of a response depend on which response the host has now, so that kind is searched
// afresh; for the others the list stays as it is.
void SearchDockPanel::RefreshOnShow(bool panelVisible)
{
    if (FilterType() != 3)
        return;
    m_refreshPending = true;
    if (panelVisible)
        RunHistorySearch();
}

// Finds the newest matches, up to MaxRows, and shows them at once. The focused message and, if the
// limit was reached, the total number follow from a zero timer, after the list has had a chance to
// be drawn.
void SearchDockPanel::RunHistorySearch()
{
    if (!m_refreshPending)
        return;
    m_refreshPending = false;
    ++m_searchCount;
    // Each search takes a new number. If one search has number 7 and another starts before its
    // delayed step has run, the number is 8, the step compares 7 with 8 and returns.
    ++m_countGeneration;
    View->ClearMessage();
    // Stands for an unknown number. It stays that way if the search fails or until CountMatches
    // has the total.
    m_count = -1;
    lblHistoryCount->clear();
    if (!theDataModule || !theDataModule->DatabaseOpen()) {
        m_model->SetRows({});
        return;
    }
    // The wait cursor lasts as long as this object, that is to the end of the method, also after
    // an exception.
    Hourglass hourglass = ShowHourglass();
    try {
        m_search = MakeHistorySearch(FilterType(), cmbHistorySearch->currentText(),
                                     m_host ? m_host->GetOriginalSenderContactIndex() : -1,
                                     m_host ? m_host->GetResponseIndex() : -1);
        QVector<HistorySearchRow> rows = FindNewestHistory(theDataModule->DBVdr(), m_search, MaxRows);
        // A full list means that there may be more. With exactly MaxRows matches this is true as
        // well, and the count then gives the same number twice.
        const bool more = rows.size() >= MaxRows;
        m_model->SetRows(std::move(rows));
        if (m_model->rowCount() > 0) {
            // The first row becomes current without the signal, or the message would be loaded
            // here and a second time by the timer.
            const QSignalBlocker block(dxgHistory->selectionModel());
            dxgHistory->setCurrentIndex(m_model->index(0, HistorySearchModel::Date));
        }
        if (more) {
            lblHistoryCount->setText(QStringLiteral("The newest %1 messages").arg(MaxRows));
        } else {
            m_count = m_model->rowCount();
            lblHistoryCount->setText(m_count == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(m_count));
        }
        // The list shows first; the focused message and the number of
        // matches follow.
        const int generation = m_countGeneration;
        // Passing this as the context drops the call if the panel is destroyed first.
        QTimer::singleShot(0, this, [this, generation, more] {
            if (generation != m_countGeneration)
                return;
            ShowFocusedMessage();
            if (more)
                CountMatches();
        });
    } catch (const std::exception &e) {
        m_model->SetRows({});
        LogError(Routine("TrfmSearchPanel.RunHistorySearch"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

// Counts all matches of the last search, using the search stored in m_search rather than the
// present state of the controls. If it fails, the label keeps saying "The newest" without a total.
void SearchDockPanel::CountMatches()
{
    if (!theDataModule || !theDataModule->DatabaseOpen())
        return;
    try {
        m_count = CountHistory(theDataModule->DBVdr(), m_search);
        lblHistoryCount->setText(QStringLiteral("The newest %1 of %2 messages").arg(m_model->rowCount()).arg(m_count));
    } catch (const std::exception &e) {
        LogError(Routine("TrfmSearchPanel.CountMatches"), e);
    }
}

qint64 SearchDockPanel::RowIndex(int row) const
{
    const HistorySearchRow *r = m_model->Row(row);
    return r ? r->Index : -1;
}

int SearchDockPanel::RowCount() const { return m_model->rowCount(); }

// Loads the current row's message into the view through a History table of the panel's own, so
// moving in this list does not move another window's table.
void SearchDockPanel::ShowFocusedMessage()
{
    const qint64 index = RowIndex(dxgHistory->currentIndex().row());
    if (index <= 0 || !theDataModule || !theDataModule->DatabaseOpen()) {
        View->ClearMessage();
        return;
    }
    try {
        // The cursor is opened for the first message shown and then reused; the view is given the
        // table once and afterwards only told to reload.
        if (!m_cursor) {
            m_cursor = new Table(&theDataModule->DBVdr(), TableNames::History, this);
            m_cursor->Open();
            View->SetMessageTable(m_cursor);
        }
        // The row was read during the search and the record may have gone since; the view is then
        // emptied instead of showing the message before.
        if (m_cursor->GotoKey(index))
            View->ReloadMessage();
        else
            View->ClearMessage();
    } catch (const std::exception &e) {
        LogError(Routine("TrfmSearchPanel.ShowMessage"), e);
        View->ClearMessage();
    }
}

void SearchDockPanel::OpenFocusedMessage()
{
    const qint64 index = RowIndex(dxgHistory->currentIndex().row());
    if (index <= 0 || !theDataModule || !theDataModule->DatabaseOpen())
        return;
    try {
        // A cursor of the window's own: the History table the main window
        // shows keeps its filter and its place.
        auto *cursor = new Table(&theDataModule->DBVdr(), TableNames::History);
        cursor->Open();
        if (!cursor->GotoKey(index)) {
            // Until a window exists the cursor has no parent, so each of the two early returns has
            // to delete it.
            delete cursor;
            Services().prompter->Message(QStringLiteral("The message could not be located"), MsgKind::Error, mbOK);
            return;
        }
        MessageViewWindow *window = OpenMessageView(false, nullptr, false, false, index, cursor);
        if (!window) {
            delete cursor;
            return;
        }
        // From here on the window owns the cursor, and the table lives exactly as long as the
        // window that reads it.
        cursor->setParent(window);
        window->UpdateCommands(false, false, false, false);
    } catch (const std::exception &e) {
        LogError(Routine("TrfmSearchPanel.OpenMessage"), e);
        Services().prompter->Message(ErrorText(e), MsgKind::Error, mbOK);
    }
}

void SearchDockPanel::FocusSearchText()
{
    if (cmbHistorySearch->isVisible())
        cmbHistorySearch->setFocus();
    else
        dxgHistory->setFocus();
}

bool SearchDockPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A key may have moved the focus to another message. The event is not swallowed and goes on to
    // the list.
    if (watched == dxgHistory && event->type() == QEvent::KeyRelease)
        ShowFocusedMessage();
    return QWidget::eventFilter(watched, event);
}

// ---- Attachment viewer ---------------------------------------------------------------

namespace {
QToolButton *HeadingButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// Items of one group exclude each other, since an action group is exclusive by default. Image size
// and word wrap therefore need a group each, or choosing one would uncheck the other.
QAction *CheckItem(QMenu *menu, QActionGroup *group, const QString &text, const char *name)
{
    QAction *a = NamedAction(menu, text, name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}
} // namespace

AttachmentViewerDockPanel::AttachmentViewerDockPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rfmAttachmentViewerPanel"));
    auto *layout = PanelLayout(this);
    pnlHeading = new QWidget(this);
    pnlHeading->setObjectName(QStringLiteral("pnlHeading"));
    auto *heading = new QHBoxLayout(pnlHeading);
    heading->setContentsMargins(4, 0, 0, 0);
    heading->setSpacing(1);
    lblHeading = new QLabel(pnlHeading);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    lblHeading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblHeading->setMinimumWidth(20);
    // The label's text does not count towards the panel's width, so a long file name is cut off
    // instead of forcing the dock wider; the full path is in the tooltip.
    lblHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btnLaunch = HeadingButton(pnlHeading, "btnLaunch", QStyle::SP_DialogOpenButton,
                              QStringLiteral("Display this attachment in the default program"));
    btnLaunchAll = HeadingButton(pnlHeading, "btnLaunchAll", QStyle::SP_DirOpenIcon,
                                 QStringLiteral("Display all attachments in the default program"));
    btnView = HeadingButton(pnlHeading, "btnView", QStyle::SP_FileDialogDetailedView,
                            QStringLiteral("Change the preview of the current file"));
    btnPrior = HeadingButton(pnlHeading, "btnPrior", QStyle::SP_ArrowLeft,
                             QStringLiteral("Display the previous attachment"));
    btnNext = HeadingButton(pnlHeading, "btnNext", QStyle::SP_ArrowRight,
                            QStringLiteral("Display the next attachment"));
    heading->addWidget(lblHeading, 1);
    for (QToolButton *b : {btnLaunch, btnLaunchAll, btnView, btnPrior, btnNext})
        heading->addWidget(b);
    layout->addWidget(pnlHeading);

    scrPreview = new QScrollArea(this);
    scrPreview->setObjectName(QStringLiteral("scrPreview"));
    // FitImage sets the size of the canvas itself; a resizable widget would be forced to the size
    // of the viewport.
    scrPreview->setWidgetResizable(false);
    scrPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *canvas = new QWidget;
    imgPreview = new QLabel(canvas);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // The label stretches the picture to its own geometry, so FitImage changes the scale by moving
    // the label and never has to make a second pixmap.
    imgPreview->setScaledContents(true);
    // The canvas was made without a parent; the scroll area takes ownership of it here.
    scrPreview->setWidget(canvas);
    scrPreview->viewport()->installEventFilter(this);
    memPreview = new QTextEdit(this);
    memPreview->setObjectName(QStringLiteral("memPreview"));
    memPreview->setReadOnly(true);
    memPreview->setAcceptRichText(false);
    memPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QWidget *w : {static_cast<QWidget *>(scrPreview), static_cast<QWidget *>(memPreview)}) {
        w->hide();
        layout->addWidget(w, 1);
    }
    // Takes up the room while no preview is showing, which keeps the heading at the top. ShowIn
    // counts on it being the last item of the layout.
    layout->addStretch(0);

    popView = new QMenu(this);
    popView->setObjectName(QStringLiteral("popView"));
    auto *shrink = new QActionGroup(popView);
    auto *wrap = new QActionGroup(popView);
    tbipShrinkImagesOn = CheckItem(popView, shrink, QStringLiteral("Shrink Images to Fit"), "tbipShrinkImagesOn");
    tbipShrinkImagesOff = CheckItem(popView, shrink, QStringLiteral("Show Images Full Size"), "tbipShrinkImagesOff");
    tbipWordWrapOn = CheckItem(popView, wrap, QStringLiteral("Wrap Text to Width"), "tbipWordWrapOn");
    tbipWordWrapOff = CheckItem(popView, wrap, QStringLiteral("Don't Wrap Text"), "tbipWordWrapOff");
    connect(tbipShrinkImagesOn, &QAction::triggered, this, [this] { SetShrinkImages(true); });
    connect(tbipShrinkImagesOff, &QAction::triggered, this, [this] { SetShrinkImages(false); });
    connect(tbipWordWrapOn, &QAction::triggered, this, [this] { SetWordWrap(true); });
    connect(tbipWordWrapOff, &QAction::triggered, this, [this] { SetWordWrap(false); });

    connect(btnNext, &QToolButton::clicked, this, &AttachmentViewerDockPanel::ShowNext);
    connect(btnPrior, &QToolButton::clicked, this, &AttachmentViewerDockPanel::ShowPrior);
    connect(btnView, &QToolButton::clicked, this, &AttachmentViewerDockPanel::ShowViewMenu);
    // The range check also covers an empty list, for which m_current is 0.
    connect(btnLaunch, &QToolButton::clicked, this, [this] {
        if (m_current >= 0 && m_current < m_files.size())
            LaunchFile(m_files.at(m_current), true, Options().GetBlockedAttachmentExtensions(), Opener);
    });
    connect(btnLaunchAll, &QToolButton::clicked, this,
            [this] { LaunchFiles(m_files, true, Options().GetBlockedAttachmentExtensions(), Opener); });

    m_shrinkImages = Options().AttachmentsPreviewShinkImages;
    m_wordWrap = Options().AttachmentsPreviewWordWrap;
    // Applies the stored setting to the text box; writing the same value back to the options
    // changes nothing.
    SetWordWrap(m_wordWrap);
    // Brings the heading and the buttons into the state for no attachments.
    SetFiles({}, false);
}

AttachmentViewerDockPanel::~AttachmentViewerDockPanel() = default;

// Starts over at the first file. Without loadNow the heading shows the number of files and no file
// is opened until ShowPreview is called.
void AttachmentViewerDockPanel::SetFiles(const QStringList &files, bool loadNow)
{
    m_files = files;
    m_current = 0;
    lblHeading->setText(AttachmentCountHeading(int(m_files.size())));
    lblHeading->setToolTip(lblHeading->text());
    HidePreviews();
    UpdateButtons();
    m_previewPending = true;
    if (loadNow)
        ShowPreview();
}

void AttachmentViewerDockPanel::UpdateButtons()
{
    const bool files = !m_files.isEmpty();
    btnLaunch->setEnabled(files);
    btnLaunchAll->setEnabled(files);
    btnPrior->setEnabled(m_current > 0);
    // With three files the button works at positions 0 and 1 and not at 2. With none the test is 0
    // < -1, which is false too.
    btnNext->setEnabled(m_current < m_files.size() - 1);
    // The menu has entries for images and text alone, so the other kinds of preview leave the
    // button disabled.
    btnView->setEnabled(files && (m_shown == AttachmentPreviewKind::Image || m_shown == AttachmentPreviewKind::Text));
}

// Empties as well as hides, which frees the memory of a large picture. The HTML and PDF views are
// made on first use, hence the test for null.
void AttachmentViewerDockPanel::HidePreviews()
{
    m_shown = AttachmentPreviewKind::None;
    for (QWidget *w : {static_cast<QWidget *>(scrPreview), static_cast<QWidget *>(memPreview),
                       static_cast<QWidget *>(prfPreview), static_cast<QWidget *>(pdfPreview)})
        if (w)
            w->hide();
    m_image = QImage();
    imgPreview->clear();
    memPreview->clear();
    // An HTML editor still starting up would otherwise write the page of the file before once it
    // was ready.
    m_pendingHtml.clear();
}

void AttachmentViewerDockPanel::ShowIn(QWidget *preview)
{
    // Views made on demand go in just before the closing stretch; those already in the layout are
    // only shown.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (layout->indexOf(preview) < 0)
        layout->insertWidget(layout->count() - 1, preview, 1);
    preview->show();
}

// Shows the current file if a preview is pending. A file that is missing, or of a kind without a
// preview, gets its heading and nothing below it.
void AttachmentViewerDockPanel::ShowPreview()
{
    // Done before the early return, so the arrows are right even when there is nothing to load.
    UpdateButtons();
    if (!m_previewPending || m_files.isEmpty())
        return;
    // Cleared before loading, so a file that fails is not tried again until the user moves to a
    // file or a new list arrives.
    m_previewPending = false;
    const QString file = m_files.value(m_current);
    lblHeading->setText(AttachmentHeading(m_current, int(m_files.size()), file));
    lblHeading->setToolTip(file);
    HidePreviews();
    if (QFileInfo::exists(file)) {
        Hourglass hourglass = ShowHourglass();
        try {
            switch (AttachmentPreviewKindOf(file)) {
            case AttachmentPreviewKind::Image: {
                // The label is hidden until it has its new place and size, so the picture is not
                // seen at the geometry of the one before. The scroll area is shown first because
                // FitImage measures its viewport.
                imgPreview->hide();
                ShowIn(scrPreview);
                QImageReader reader(file);
                // Turns the picture as its orientation tag asks. FitImage takes width and height
                // from the turned image, so a photo held upright is fitted as upright.
                reader.setAutoTransform(true);
                m_image = reader.read();
                if (m_image.isNull()) {
                    // A file that cannot be decoded leaves m_shown at None, and the View button
                    // stays disabled.
                    scrPreview->hide();
                } else {
                    m_shown = AttachmentPreviewKind::Image;
                    imgPreview->setPixmap(QPixmap::fromImage(m_image));
                    FitImage();
                }
                imgPreview->show();
                break;
            }
            case AttachmentPreviewKind::Text: {
                ShowIn(memPreview);
                QString text = LoadFileToString(file);
                if (FileHasExtension(file, QStringLiteral(".rtf")))
                    text = RtfToPlainText(text);
                memPreview->setPlainText(text);
                m_shown = AttachmentPreviewKind::Text;
                break;
            }
            case AttachmentPreviewKind::Html: {
                if (!prfPreview) {
                    prfPreview = new HtmlEditor(this, true);
                    prfPreview->setObjectName(QStringLiteral("prfPreview"));
                    prfPreview->SetFlat(true);
                    // The editor may not be ready when the first page is to be shown; the page
                    // then waits in m_pendingHtml and is written from here.
                    connect(prfPreview, &HtmlEditor::OnCreate, this, [this] {
                        if (!m_pendingHtml.isEmpty()) {
                            const QString html = m_pendingHtml;
                            // Taken out before writing, so the same page is not written a second
                            // time if the signal comes again.
                            m_pendingHtml.clear();
                            prfPreview->WriteDocumentSource(html);
                        }
                    });
                }
                ShowIn(prfPreview);
                // A file that is not HTML itself is escaped and set between pre tags: a tag such
                // as <a> is then seen as text, and line breaks are kept.
                QString html = LoadFileToString(file);
                // XML shows as its text.
                if (!IsHtmlFile(file, false))
                    html = QStringLiteral("<html><body><pre>") + EscapeHtmlText(html) + QStringLiteral("</pre></body></html>");
                // Kept for OnCreate if the editor is still loading or did not accept the text.
                if (prfPreview->IsLoading() || !prfPreview->WriteDocumentSource(html))
                    m_pendingHtml = html;
                m_shown = AttachmentPreviewKind::Html;
                break;
            }
            case AttachmentPreviewKind::Pdf: {
                // The viewer's module is loaded with the first PDF; without
                // it (the user was told) PDF files show no preview.
                if (!m_pdf) {
                    // If no viewer could be made, m_pdf stays null and the next PDF file tries
                    // again.
                    m_pdf = PdfViewerLoader::Program().CreateViewer(this);
                    if (!m_pdf)
                        break;
                    pdfPreview = m_pdf->Widget();
                    pdfPreview->setObjectName(QStringLiteral("pdfPreview"));
                }
                // Loaded before it is shown, so a file the viewer refuses leaves the space empty.
                if (m_pdf->Load(file)) {
                    ShowIn(pdfPreview);
                    m_shown = AttachmentPreviewKind::Pdf;
                }
                break;
            }
            case AttachmentPreviewKind::None:
                break;
            }
        } catch (const std::exception &e) {
            LogError(Routine("TrfmAttachmentViewerPanel.ShowPreview"), e);
            // Removes whatever was half set up, and sets m_shown back to None before the buttons
            // are updated below.
            HidePreviews();
            Services().prompter->Message(QStringLiteral("Error Encountered loading the file: ") + file, MsgKind::Error,
                                         mbOK);
        }
    }
    // The second call is needed because the View button depends on m_shown, which has just been
    // settled.
    UpdateButtons();
}

// Stops at the last file without wrapping round. The pending flag must be set again, since
// ShowPreview does nothing without it.
void AttachmentViewerDockPanel::ShowNext()
{
    if (m_current >= m_files.size() - 1)
        return;
    ++m_current;
    m_previewPending = true;
    ShowPreview();
}

void AttachmentViewerDockPanel::ShowPrior()
{
    if (m_current <= 0)
        return;
    --m_current;
    m_previewPending = true;
    ShowPreview();
}

// The choice goes to the options, for later panels, and to the field that FitImage reads. Without
// a picture the refit does nothing and the choice waits for the next one.
void AttachmentViewerDockPanel::SetShrinkImages(bool flag)
{
    Options().AttachmentsPreviewShinkImages = flag;
    m_shrinkImages = flag;
    FitImage();
}

void AttachmentViewerDockPanel::SetWordWrap(bool flag)
{
    Options().AttachmentsPreviewWordWrap = flag;
    m_wordWrap = flag;
    memPreview->setLineWrapMode(flag ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    // Wrapped text never needs a horizontal bar. Unwrapped text always has one, so the bar does
    // not come and go from file to file.
    memPreview->setHorizontalScrollBarPolicy(flag ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

// Places the picture with a margin of 6 pixels on each side: a viewport of 400 by 300 leaves 388
// by 288. Called after a load, a resize and a change of the shrink setting.
void AttachmentViewerDockPanel::FitImage()
{
    if (m_image.isNull())
        return;
    const QSize box = scrPreview->viewport()->size();
    const FitRect r = FitImageInRect(m_image.width(), m_image.height(), box.width() - 12, box.height() - 12, 6, 6,
                                     false, m_shrinkImages, true, false, 0);
    imgPreview->setGeometry(r.toQRect());
    // The canvas is at least as large as the viewport and grows with the picture. If the picture
    // ends at 806 in a viewport 400 wide, the canvas is 812 wide and can be scrolled.
    scrPreview->widget()->resize(qMax(box.width(), r.Right + 6), qMax(box.height(), r.Bottom + 6));
}

// Shows the pair of entries that fits the current preview and sets the check marks from the
// fields, so they are right even if the setting was never changed through this menu.
void AttachmentViewerDockPanel::ShowViewMenu()
{
    const bool image = m_shown == AttachmentPreviewKind::Image;
    const bool text = m_shown == AttachmentPreviewKind::Text;
    tbipShrinkImagesOn->setVisible(image);
    tbipShrinkImagesOff->setVisible(image);
    tbipWordWrapOn->setVisible(text);
    tbipWordWrapOff->setVisible(text);
    tbipShrinkImagesOn->setChecked(m_shrinkImages);
    tbipShrinkImagesOff->setChecked(!m_shrinkImages);
    tbipWordWrapOn->setChecked(m_wordWrap);
    tbipWordWrapOff->setChecked(!m_wordWrap);
    popView->popup(btnView->mapToGlobal(QPoint(0, btnView->height())));
}

bool AttachmentViewerDockPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps a shrunken picture fitted while the dock is resized; with the scroll area hidden there
    // is nothing to fit.
    if (watched == scrPreview->viewport() && event->type() == QEvent::Resize && scrPreview->isVisible())
        FitImage();
    return QWidget::eventFilter(watched, event);
}
