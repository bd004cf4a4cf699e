// The main window's views: the mode tree, the view switch, the refresh with
// its counts, caption and status bar, the information page with its chart,
// the reading pane and the help page.

#include "shell/ui/MainWindow.h"
#include "settings/ui/HelpPage.h"
#include "shell/ui/MainWindowCommands.h"
#include "data/RecordRoutines.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Statistics.h"
#include "records/ui/SetTreeNodeBold.h"
#include "records/ui/StatisticsDialog.h"
#include "settings/LiveSettings.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/CountAxis.h"
#include "shared/ui/GridRoutines.h"
#include "shared/ui/HeaderPanel.h"
#include "shell/ui/MessageGridModel.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include <QKeyEvent>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QValueAxis>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

// Builds the widgets in the middle of the window and keeps them in step with the tree's current
// node, from which GetCurrentMode derives the mode. A change of node runs ShowCurrentMode, which
// turns to the page, sets up its records and calls UpdateDisplay for filter, counts and toolbar,
// then RefreshPreview and, once start-up is over, UpdateInfoDisplay. BuildViews has to run before
// BuildModeTree, and both before a mode can be shown. A refresh asked for while the database is
// closed raises this flag, and the idle handler makes up for it once the database is open.
bool DeferredDisplayUpdate = false;

namespace {

// One row of the mode tree. The image is an index into the tree's image list, the parent an index
// into the same table, and a %s in the hint is replaced by the program's title when the node is
// made.
struct ModeInfo {
    const char *caption;
    int image;
    int parent;   // -1 for a root
    const char *hint;
};

// The row number is the mode number: GetCurrentMode returns it, and the page names in
// ShowCurrentMode follow the same order. A parent has to stand before its children, since
// BuildModeTree looks up the parent's node while it goes down the table.
const ModeInfo Modes[7] = {
    {"Message Center", 0, -1, "Overview of %s Status"},
    {"Inbox", 8, 0, "Messages that are awaiting a reply"},
    {"Pending", 18, 0, "Messages you have marked for reply at a later date"},
    {"Outbox", 9, 0, "Messages you have sent that are awaiting delivery"},
    {"Mail History", 10, 0, "All messages that you have you have sent or received"},
    {"Contacts", 2, -1, "Contacts who have emailed you in the past"},
    {"Help", 17, -1, "%s Features and Help"},
};

// The lowest byte is red, the next green, the third blue. So 8421631, which is 0x8080FF, gives red
// 255, green 128 and blue 128; handing the number straight to QColor would swap red and blue.
QColor WindowsColour(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Changes a copy of the label's own font, so that family and size stay as the parent gives them.
// The parent owns the label.
QLabel *BoldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The object name lets the label be found by name; the caller keeps the pointer for later changes
// of the text.
QLabel *ValueLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// Building the window's centre

void MainWindow::BuildViews()
{
    // Left the tree, in the centre the header above the pages, the reading
    // pane beside or below the pages.
    splMain = new QSplitter(Qt::Horizontal, this);
    // tbcDatabase must already exist with its pages tabInformation, tabMessages, tabRespondents
    // and tabHelp, because they are looked up by name below and used without a check.
    splMain->setObjectName(QStringLiteral("splMain"));
    trvMode = new QTreeWidget(splMain);
    trvMode->setObjectName(QStringLiteral("trvMode"));
    trvMode->setHeaderHidden(true);
    trvMode->setRootIsDecorated(false);
    // Together with the hidden decorations this keeps the branches open as BuildModeTree leaves
    // them, so the user cannot fold the mail folders away.
    trvMode->setItemsExpandable(false);
    trvMode->setIndentation(12);
    trvMode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvMode->setIconSize(ImageRegistry::IconSize(ImageList::Tree));
    trvMode->setMinimumWidth(128);
    trvMode->setMouseTracking(true);

    auto *centre = new QWidget(splMain);
    centre->setObjectName(QStringLiteral("pnlCentre"));
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    hdrMain = new HeaderPanel(centre);
    hdrMain->setObjectName(QStringLiteral("hdrMain"));
    hdrMain->setFixedHeight(34);
    hdrMain->SetDrawGradient(true);
    hdrMain->SetBeginColor(5308416);
    hdrMain->SetEndColor(16742777);
    hdrMain->SetButtonsVisible(false);
    centreLayout->addWidget(hdrMain);

    splPreview = new QSplitter(Qt::Horizontal, centre);
    splPreview->setObjectName(QStringLiteral("splPreview"));
    // Dragging the handle can make neither side vanish; the pane is closed through SetReadingPane
    // instead.
    splPreview->setChildrenCollapsible(false);
    // The pages come first and the pane second. The stretch factor below and the size pairs in
    // ApplyReadingPaneSize rely on this order.
    tbcDatabase->setParent(splPreview);
    splPreview->addWidget(tbcDatabase);
    pnlMessagePreview = new QWidget(splPreview);
    pnlMessagePreview->setObjectName(QStringLiteral("pnlMessagePreview"));
    auto *previewLayout = new QVBoxLayout(pnlMessagePreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    pnlMessagePreview->hide();
    splPreview->addWidget(pnlMessagePreview);
    // The pane keeps its size when the window grows or shrinks; the pages
    // take the rest.
    splPreview->setStretchFactor(0, 1);
    connect(splPreview, &QSplitter::splitterMoved, this, [this] {
        // The pane's size is remembered for the next time it opens.
        if (!pnlMessagePreview->isVisible())
            return;
        // Side by side the width is what the user dragged, one above the other it is the height.
        // Each has a setting of its own, so changing the orientation does not turn a width into a
        // height.
        if (splPreview->orientation() == Qt::Horizontal)
            Options().ReadingPaneSizeX = pnlMessagePreview->width();
        else
            Options().ReadingPaneSizeY = pnlMessagePreview->height();
    });
    centreLayout->addWidget(splPreview, 1);
    splMain->addWidget(trvMode);
    splMain->addWidget(centre);
    splMain->setStretchFactor(1, 1);
    splMain->setSizes({150, 850});
    setCentralWidget(splMain);

    // SetCurrentMode blocks the tree's signals and calls ShowCurrentMode itself, so this
    // connection serves changes made by mouse or keyboard.
    connect(trvMode, &QTreeWidget::currentItemChanged, this, [this] {
        if (!trvMode->signalsBlocked())
            ShowCurrentMode(false);
    });
    // A click on the node that is already current changes no mode, yet still moves the focus. The
    // information and help pages have no grid, and there the focus stays where it is.
    connect(trvMode, &QTreeWidget::itemClicked, this, [this] {
        // Once the click is over the grid of the view takes the focus.
        QTimer::singleShot(0, this, [this] {
            if (QAbstractItemView *grid = GetCurrentGrid())
                grid->setFocus();
        });
    });

    // Information page.
    QWidget *info = tbcDatabase->findChild<QWidget *>(QStringLiteral("tabInformation"));
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    pnlInfo = new QWidget(info);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setAutoFillBackground(true);
    // The white background needs both the palette entry and the automatic fill switched on above,
    // as a plain child widget otherwise shows its parent's background.
    QPalette palette = pnlInfo->palette();
    palette.setColor(QPalette::Window, Qt::white);
    pnlInfo->setPalette(palette);
    infoLayout->addWidget(pnlInfo);
    auto *pageLayout = new QVBoxLayout(pnlInfo);
    auto *strip = new QWidget(pnlInfo);
    strip->setObjectName(QStringLiteral("pnlInfoCounts"));
    strip->setMinimumHeight(64);
    auto *grid = new QGridLayout(strip);
    const QString clickText = QStringLiteral("Click \"Process Messages\"");
    grid->addWidget(BoldLabel(QStringLiteral("Inbox:"), strip), 0, 0);
    grid->addWidget(lblInbox = ValueLabel("lblInbox", QString(), strip), 0, 1);
    QLabel *pendingCaption = BoldLabel(QStringLiteral("Pending:"), strip);
    // It counts the Inbox's pending messages (and those due), not the Outbox.
    pendingCaption->setToolTip(
        QStringLiteral("The number of messages you have moved to Pending, and how many of them are due"));
    grid->addWidget(pendingCaption, 1, 0);
    grid->addWidget(lblPending = ValueLabel("lblPending", QString(), strip), 1, 1);
    grid->addWidget(BoldLabel(QStringLiteral("Processed:"), strip), 2, 0);
    grid->addWidget(lblLastProcessed = ValueLabel("lblLastProcessed", clickText, strip), 2, 1);
    // The empty third column takes the spare width, which pushes the weekly figures to the right
    // edge.
    grid->setColumnStretch(2, 1);
    grid->addWidget(BoldLabel(QStringLiteral("Last Seven Days:"), strip), 0, 3, 1, 2);
    // Each row carries the address of the member that receives its label, so the loop can fill the
    // four members that ShowWeeklyCounts and UpdateInfoDisplay use later.
    struct Weekly {
        const char *caption;
        const char *name;
        const char *hint;
        QLabel **label;
    } weekly[] = {
        {"Replied:", "lblReplied", "The number of messages you have replied to in the last week", &lblReplied},
        {"Forwarded:", "lblForwarded", "The number of messages you have forwarded in the last week", &lblForwarded},
        {"Archived:", "lblArchived", "The number of messages you have archived in the last week", &lblArchived},
        {"Deleted:", "lblDeleted", "The number of messages you have deleted in the last week", &lblDeleted},
    };
    for (int i = 0; i < 4; ++i) {
        QLabel *caption = BoldLabel(QString::fromLatin1(weekly[i].caption), strip);
        caption->setToolTip(QString::fromLatin1(weekly[i].hint));
        // Two pairs to a row, below the heading in row 0: i = 0 gives row 1, column 3 and i = 1
        // row 1, column 5, while i = 2 and i = 3 take the same columns in row 2. The value goes
        // one column to the right of its caption.
        grid->addWidget(caption, 1 + i / 2, 3 + (i % 2) * 2);
        // The design caption stays until the page is first filled.
        *weekly[i].label = ValueLabel(weekly[i].name, QString::fromLatin1(weekly[i].name), strip);
        grid->addWidget(*weekly[i].label, 1 + i / 2, 4 + (i % 2) * 2);
    }
    pageLayout->addWidget(strip);
    auto *chart = new QChart;
    // The title "Activity" is kept but not shown.
    chart->setObjectName(QStringLiteral("Activity"));
    chart->legend()->setLabelColor(Qt::black);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chtMAIN = new QChartView(chart, pnlInfo);
    chtMAIN->setObjectName(QStringLiteral("chtMAIN"));
    chtMAIN->setRenderHint(QPainter::Antialiasing);
    chtMAIN->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(chtMAIN, 1);

    // Message grid page with the history filter bar.
    QWidget *messages = tbcDatabase->findChild<QWidget *>(QStringLiteral("tabMessages"));
    auto *messagesLayout = new QVBoxLayout(messages);
    messagesLayout->setContentsMargins(0, 0, 0, 0);
    messagesLayout->setSpacing(0);
    // This has to come before the next line, which places the pnlSentItemsFilter bar above the
    // grid.
    BuildHistoryFilterBar(messages);
    messagesLayout->addWidget(pnlSentItemsFilter);
    // One grid and one model serve the Inbox, Pending, Outbox and Mail History; GetCurrentGrid
    // returns this grid for all four.
    dxgMessages = MakeGrid(messages, "dxgMessages");
    messagesLayout->addWidget(dxgMessages, 1);
    m_messagesModel = new TableGridModel(this);
    m_messagesModel->setObjectName(QStringLiteral("dxgMessagesModel"));
    dxgMessages->setModel(m_messagesModel);
    // The status bar's count of a large set follows the grid's first screen.
    connect(m_messagesModel, &TableGridModel::RecordCountKnown, this, [this] { UpdateFolderCounts(); });

    // Contact grid page with its filter bar.
    QWidget *contacts = tbcDatabase->findChild<QWidget *>(QStringLiteral("tabRespondents"));
    auto *contactsLayout = new QVBoxLayout(contacts);
    contactsLayout->setContentsMargins(0, 0, 0, 0);
    contactsLayout->setSpacing(0);
    BuildContactsFilterBar(contacts);
    contactsLayout->addWidget(pnlContactsFilter);
    dxgRespondents = MakeGrid(contacts, "dxgRespondents");
    contactsLayout->addWidget(dxgRespondents, 1);
    m_contactsModel = new TableGridModel(this);
    m_contactsModel->setObjectName(QStringLiteral("dxgRespondentsModel"));
    dxgRespondents->setModel(m_contactsModel);

    auto *help = tbcDatabase->findChild<QWidget *>(QStringLiteral("tabHelp"));
    auto *helpLayout = new QVBoxLayout(help);
    helpLayout->setContentsMargins(0, 0, 0, 0);

    // setModel gives a view a new selection model, so these connections must come after the models
    // are set. A model set later would leave the handler tied to the old selection.
    for (QTreeView *view : {dxgMessages, dxgRespondents}) {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, view] {
            // The cursor follows the focused row, so that commands act on it.
            auto *model = static_cast<TableGridModel *>(view->model());
            Table *table = model->GetTable();
            // A negative key means there is no record to go to, and the cursor is then left alone.
            // It is also left alone when it already stands on the record, which saves a needless
            // move.
            const qint64 key = model->KeyOf(view->currentIndex());
            if (table && key >= 0 && table->CurrentKey() != key)
                table->GotoKey(key);
            if (view == dxgMessages)
                RefreshPreview();
        });
    }

    // Status bar: one text panel with the search progress inside it. The
    // text is a label of its own, so that status tips do not wipe it.
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusText = new QLabel(StatusBar);
    m_statusText->setObjectName(QStringLiteral("StatusBarText"));
    StatusBar->addWidget(m_statusText, 1);
    pbrStatus = new QProgressBar(StatusBar);
    pbrStatus->setObjectName(QStringLiteral("pbrStatus"));
    pbrStatus->setFixedWidth(69);
    pbrStatus->setTextVisible(false);
    StatusBar->addPermanentWidget(pbrStatus);
    pbrStatus->hide();
    // ShowCurrentMode shows the bar for the views with a grid and hides it for the information and
    // help pages.
    StatusBar->hide();

    // The View menu's reading pane and the Options entry.
    QMenu *viewMenu = mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("mnuView"));
    QMenu *paneMenu = viewMenu->addMenu(ImageRegistry::Icon(ImageList::Grid, 24), QStringLiteral("Reading Pane"));
    paneMenu->setObjectName(QStringLiteral("tbiReadingPane"));
    // The tag is the pane status that SetReadingPane takes: 1 for right, 2 for bottom, 0 for off.
    const struct {
        const char *caption;
        const char *name;
        int tag;
    } panes[] = {{"Right", "tbiReadingPaneRight", 1}, {"Bottom", "tbiReadingPaneBottom", 2}, {"Off", "tbiReadingPaneOff", 0}};
    for (const auto &pane : panes) {
        QAction *item = paneMenu->addAction(QString::fromLatin1(pane.caption));
        item->setObjectName(QString::fromLatin1(pane.name));
        item->setCheckable(true);
        // The handler outlives this loop and its table, so it takes a copy of the number and not a
        // reference to the row.
        const int tag = pane.tag;
        connect(item, &QAction::triggered, this, [this, tag] { SetReadingPane(tag); });
    }
    // The marks are set anew from the status each time the menu opens, because choosing a
    // checkable item flips its own mark without touching the others. The test goes by position, so
    // the entries must keep the order of the table above.
    connect(paneMenu, &QMenu::aboutToShow, this, [this, paneMenu] {
        const QList<QAction *> items = paneMenu->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked((i == 0 && m_readingPaneStatus == 1) || (i == 1 && m_readingPaneStatus == 2) ||
                                 (i == 2 && m_readingPaneStatus == 0));
    });
    BuildGridMenus();
    QMenu *toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    toolsMenu->setObjectName(QStringLiteral("mnuTools"));
    QAction *options = toolsMenu->addAction(ImageRegistry::Icon(ImageList::Grid, 5), QStringLiteral("Options..."));
    options->setObjectName(QStringLiteral("mkOptions"));
    options->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    connect(options, &QAction::triggered, this, [this] { m_commands->mkOptionsClick(); });
}

// ---------------------------------------------------------------------------
// Mode tree

void MainWindow::BuildModeTree()
{
    // Without the tree there is nothing to fill, so a call before BuildViews does nothing.
    if (!trvMode)
        return;
    // Clearing and filling the tree changes its current item. With signals on, that would run
    // ShowCurrentMode while m_modeNodes still points to deleted nodes.
    const QSignalBlocker blocker(trvMode);
    trvMode->clear();
    for (int mode = 0; mode < 7; ++mode) {
        const ModeInfo &info = Modes[mode];
        auto *node = info.parent < 0 ? new QTreeWidgetItem(trvMode) : new QTreeWidgetItem(m_modeNodes[info.parent]);
        node->setText(0, QString::fromLatin1(info.caption));
        node->setIcon(0, ImageRegistry::Icon(ImageList::Tree, info.image));
        QString hint = QString::fromLatin1(info.hint);
        if (hint.contains(QLatin1String("%s")))
            hint.replace(QLatin1String("%s"), AppTitle);
        node->setToolTip(0, hint);
        m_modeNodes[mode] = node;
    }
    trvMode->expandAll();
    // No node is current afterwards, so GetCurrentMode answers 0 until SetCurrentMode or the user
    // picks one.
    trvMode->setCurrentItem(nullptr);
}

// The tree's current item is the one source of the mode, found by comparing node pointers. With no
// tree or no current node the answer is 0, the same as for the Message Center.
int MainWindow::GetCurrentMode() const
{
    const QTreeWidgetItem *node = trvMode ? trvMode->currentItem() : nullptr;
    for (int mode = 0; mode < 7; ++mode)
        if (node && m_modeNodes[mode] == node)
            return mode;
    return 0;
}

// The node is set with signals blocked and the view is then shown by a direct call, so the switch
// runs once. A number outside 0 to 6, such as a saved value of 9, leaves the current node as it
// is, and the mode it stands for is shown.
void MainWindow::SetCurrentMode(int Mode)
{
    if (!trvMode || !m_modeNodes[0])
        return;
    if (Mode >= 0 && Mode <= 6) {
        const QSignalBlocker blocker(trvMode);
        trvMode->setCurrentItem(m_modeNodes[Mode]);
    }
    ShowCurrentMode(false);
}

QString MainWindow::GetModeName() const
{
    const int mode = GetCurrentMode();
    if (mode == mmHelp)
        return QStringLiteral("Welcome to Vandor Relay");
    return QString::fromLatin1(Modes[mode].caption);
}

// Null for the information and help pages, so callers have to test the result.
QAbstractItemView *MainWindow::GetCurrentGrid() const
{
    const int mode = GetCurrentMode();
    if (mode >= mmInbox && mode <= mmHistory)
        return dxgMessages;
    if (mode == mmContacts)
        return dxgRespondents;
    return nullptr;
}

// Null when the mode has no grid, when the grid's model is of another kind, or when the model has
// no table yet.
Table *MainWindow::GetCurrentDataSet() const
{
    QAbstractItemView *grid = GetCurrentGrid();
    auto *model = grid ? qobject_cast<TableGridModel *>(grid->model()) : nullptr;
    return model ? model->GetTable() : nullptr;
}

// Counts selected rows, not cells, and answers 0 for a mode without a grid.
int MainWindow::SelectedCount() const
{
    QAbstractItemView *grid = GetCurrentGrid();
    if (!grid || !grid->selectionModel())
        return 0;
    return int(grid->selectionModel()->selectedRows().size());
}

// Meant as a guard before a command: with ShowMessage the user hears a beep and reads why nothing
// happens, without it the answer comes silently.
bool MainWindow::HasSelection(bool ShowMessage)
{
    if (SelectedCount() > 0)
        return true;
    if (ShowMessage) {
        QApplication::beep();
        Services().prompter->Message(QStringLiteral("You have not selected any items."), MsgKind::Information, mbOK);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The view switch

void MainWindow::SelectSavedMode() { SetCurrentMode(Options().CurrentMode); }

// Shows the mode of the tree's current node. A call for the mode already shown does nothing unless
// Force is set, which repeats the whole set-up.
void MainWindow::ShowCurrentMode(bool Force)
{
    if (!trvMode)
        return;
    const int mode = GetCurrentMode();
    if (!Force && mode == m_lastShownMode)
        return;
    // Noted before the work starts, so that a nested call for the same mode returns at once
    // instead of setting up the view again.
    m_lastShownMode = mode;
    // The view the next start opens in (saved with the settings).
    Options().CurrentMode = mode;
    const QString routine = QStringLiteral("ShowCurrentMode");
    Log(Routine(routine), QStringLiteral("Mode ") + QString::number(mode));
    if (theDataModule)
        theDataModule->SearchAbort = true;

    // The four message modes share one grid, so its positions are saved before the set-up below
    // uses it for another view.
    SaveGridPositions();

    // Indexed by mode. Four modes lead to the same message page and differ only in the records and
    // filter given to it.
    static const char *pages[7] = {"tabInformation", "tabMessages", "tabMessages", "tabMessages",
                                   "tabMessages", "tabRespondents", "tabHelp"};
    // A filter bar is filled before its page shows.
    if (mode == mmHistory)
        FillHistoryFilterBar();
    else if (mode == mmContacts)
        FillContactsFilterBar();
    if (QWidget *page = tbcDatabase->findChild<QWidget *>(QString::fromLatin1(pages[mode])))
        tbcDatabase->setCurrentWidget(page);
    chtMAIN->setVisible(!Options().DisableStatistics);
    // The header's title is given while the panel is hidden, which measures
    // it only once it shows.
    const bool headerShown = mode >= mmInbox && mode <= mmContacts;
    if (!headerShown)
        hdrMain->hide();
    hdrMain->SetTitle(GetModeName());
    if (headerShown)
        hdrMain->show();
    UpdateCaption();
    // The help page exists only while Help is the mode. Leaving deletes it, and coming back makes
    // a new one that starts at the welcome page.
    if (mode != mmHelp) {
        delete fraHelp;
        fraHelp = nullptr;
    } else if (!fraHelp) {
        QWidget *help = tbcDatabase->findChild<QWidget *>(QStringLiteral("tabHelp"));
        fraHelp = new HelpPage(help);
        fraHelp->setObjectName(QStringLiteral("fraHelp"));
        fraHelp->ShowWelcomePage();
        help->layout()->addWidget(fraHelp);
    }
    pnlInfo->setVisible(mode == mmMessageCenter);
    StatusBar->setVisible(mode >= mmInbox && mode <= mmContacts);
    pnlSentItemsFilter->setVisible(mode == mmHistory);

    // The message views apply their filter while they are set up, before
    // the grid reads the records; a set-up that failed leaves it to the
    // refresh.
    bool refilter = mode < mmInbox || mode > mmHistory;
    try {
        switch (mode) {
        case mmInbox:
        case mmPending:
        case mmOutbox: SetupMessageView(mode); break;
        case mmHistory: SetupHistoryView(); break;
        case mmContacts: SetupContactsView(); break;
        case mmHelp: if (fraHelp) fraHelp->ShowWelcomePage(); break;
        default: break;
        }
    } catch (const std::exception &e) {
        // A failed set-up is logged and the switch goes on, so caption, counts and toolbar still
        // match the node the user chose.
        LogError(Routine(routine), e);
        refilter = true;
    }
    UpdateDisplay(refilter);
    if (QAbstractItemView *grid = GetCurrentGrid())
        DxGridGotoFirst(grid);
    RefreshPreview();
    // During start-up the information page is not filled from here, which keeps the counting and
    // the drawing of the chart out of that phase.
    if (m_host.StartUpComplete())
        UpdateInfoDisplay();
}

// The views with a grid add their name after the program's title; the information page and Help
// show the title alone.
void MainWindow::UpdateCaption()
{
    const int mode = GetCurrentMode();
    m_host.SetCaption(mode >= mmInbox && mode <= mmContacts ? AppTitle + QStringLiteral(" - ") + GetModeName()
                                                            : AppTitle);
}

// ---------------------------------------------------------------------------
// Refresh

void MainWindow::UpdateDisplay(bool Refilter)
{
    // Brings filter, counts, focus, caption and toolbar up to date for the current mode. With
    // Refilter false the filter in force is kept, which spares a second filtering just after a
    // message view was set up.
    const QString routine = QStringLiteral("UpdateDisplay");
    Log(Routine(routine), QStringLiteral("Start"));
    if (!theDataModule || !theDataModule->DatabaseOpen()) {
        // The flag does not record Refilter, which is why DoIdle later passes true. The caption
        // and toolbar are left as they are too.
        DeferredDisplayUpdate = true;
        return;
    }
    DeferredDisplayUpdate = false;
    // The row number is taken before filtering and counting, which can move the cursor, and is set
    // again below. Zero stands for a table that is missing or closed, and then nothing is
    // restored.
    const int contactRecNo = theDataModule->tblContacts && theDataModule->tblContacts->Active() ? theDataModule->tblContacts->RecNo() : 0;
    {
        // The inner block ends the hourglass before the cursor is restored and the grid gets its
        // focus.
        Hourglass hourglass = ShowHourglass();
        if (Refilter) {
            try {
                ApplyModeFilter(GetCurrentMode());
            } catch (const std::exception &e) {
                // A filter that fails is logged here, and the counts are still refreshed
                // afterwards.
                LogError(Routine(routine), e);
            }
        }
        Log(Routine(routine), QStringLiteral("Set Datasource"));
        UpdateFolderCounts();
    }
    try {
        if (contactRecNo > 0)
            theDataModule->tblContacts->SetRecNo(contactRecNo);
    } catch (const std::exception &e) {
        LogError(Routine(routine), e);
    } catch (...) {
        LogError(Routine(routine), QStringLiteral("Unknown error"));
    }
    // The first row is focused only if the grid has no focused row, so a plain refresh does not
    // take the user away from the current record.
    if (QAbstractItemView *grid = GetCurrentGrid())
        DxGridFocusFirstIfNone(grid);
    UpdateCaption();
    if (m_commands)
        Commands().UpdateToolbarButtons();
    Log(Routine(routine), QStringLiteral("End"));
}

// Sets the filter that belongs to a mode. The tables are used without a check, so the database
// must be open, as UpdateDisplay makes sure before it calls.
void MainWindow::ApplyModeFilter(int Mode)
{
    switch (Mode) {
    case mmInbox:
        theDataModule->SetInboxViewFilter(Options().DisplayPendingInInbox, true);
        break;
    case mmPending:
        theDataModule->SetPendingOnlyFilter(false);
        break;
    case mmOutbox:
        // The Outbox is shown whole; a filter is switched off only when one is on, so the table is
        // not disturbed for nothing.
        if (theDataModule->tblOutbox->Filtered())
            theDataModule->tblOutbox->SetFiltered(false);
        break;
    case mmHistory:
        ApplyHistoryViewFilter();
        break;
    case mmContacts:
        // The filter is on exactly when it has a text, so clearing the text brings back all
        // contacts at the next refresh.
        theDataModule->tblContacts->SetFiltered(!theDataModule->tblContacts->Filter().isEmpty());
        theDataModule->LogFilterOptimization(theDataModule->tblContacts);
        break;
    default:
        break;
    }
}

void MainWindow::UpdateFolderCounts()
{
    // The counters are brought up to date before the tree captions below read them.
    if (theDataModule && theDataModule->DatabaseOpen())
        theDataModule->UpdateDBRecordsCount(false);
    QString text;
    try {
        const int mode = GetCurrentMode();
        if (theDataModule && theDataModule->DatabaseOpen()) {
            // Picks the singular for exactly one: 1 gives " 1 contact", while 0 and 2 give " 0
            // contacts" and " 2 contacts".
            auto count = [](int n, const char *one, const char *many) {
                return QStringLiteral(" %1 %2").arg(FormatThousands(n), QLatin1String(n == 1 ? one : many));
            };
            if (mode == mmContacts)
                text = count(theDataModule->tblContacts->RecordCount(), "contact", "contacts");
            else if (mode >= mmInbox && mode <= mmHistory && m_messagesModel->GetTable() &&
                     !m_messagesModel->CountPending())
                text = count(m_messagesModel->GetTable()->RecordCount(), "message", "messages");
        }
    } catch (...) {
        // A failed count leaves the status text empty, but the tree captions below are still set.
        text.clear();
    }
    m_statusText->setText(text);
    if (!m_modeNodes[0])
        return;
    // With 3 the node reads "Inbox (3)", with 0 just "Inbox". The Inbox shows its unread messages
    // and Pending those that are due, not their totals; the Outbox shows its whole count.
    auto caption = [](const char *name, int count) {
        return count != 0 ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), FormatThousands(count))
                          : QString::fromLatin1(name);
    };
    m_modeNodes[mmInbox]->setText(0, caption("Inbox", UnreadInboxCount));
    m_modeNodes[mmPending]->setText(0, caption("Pending", DuePendingInboxCount));
    m_modeNodes[mmOutbox]->setText(0, caption("Outbox", OutboxCount));
    SetTreeNodeBold(m_modeNodes[mmOutbox], OutboxCount != 0);
}

QString MainWindow::StatusText() const { return m_statusText ? m_statusText->text() : QString(); }

void MainWindow::ShowStatusBarText(const QString &text)
{
    if (m_statusText)
        m_statusText->setText(text);
}

// The labels are made in BuildViews, so each is tested in case the figures arrive earlier.
void MainWindow::ShowWeeklyCounts(int replied, int forwarded, int archived, int deleted)
{
    const struct {
        QLabel *label;
        int count;
    } counts[] = {{lblReplied, replied}, {lblForwarded, forwarded}, {lblArchived, archived}, {lblDeleted, deleted}};
    for (const auto &c : counts)
        if (c.label)
            c.label->setText(FormatThousands(c.count));
}

void MainWindow::InstallIdleHandler()
{
    // The idle moment: the event loop is about to wait for events.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        // The signal comes from inside the event dispatcher, so the work is not done here but
        // queued as an event of its own. m_idleQueued keeps further idle moments from queueing it
        // twice.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_idleQueued || !DeferredDisplayUpdate || !theDataModule || !theDataModule->DatabaseOpen())
                return;
            m_idleQueued = true;
            QTimer::singleShot(0, this, [this] {
                // Reset before the work, so that a refresh postponed again during DoIdle can be
                // queued at the next idle moment.
                m_idleQueued = false;
                DoIdle();
            });
        });
    }
}

void MainWindow::DoIdle()
{
    // Tested again because an event between the queueing and this call may have closed the
    // database or already done the refresh.
    if (!DeferredDisplayUpdate || !theDataModule || !theDataModule->DatabaseOpen())
        return;
    Log(Routine("DoIdle"), QStringLiteral("UpdateFilter!"));
    // Cleared before the refresh; UpdateDisplay raises it again if it has to postpone once more.
    DeferredDisplayUpdate = false;
    UpdateDisplay(true);
    RefreshPreview();
    Log(Routine("DoIdle"), QStringLiteral("UpdateFilter done"));
}

// Position counts up to Total, and a larger position is treated as the end. A total of 1 changes
// nothing at all, neither the bar nor the title.
void MainWindow::ShowStatusBarProgress(bool Visible, int Position, int Total)
{
    if (Total == 1)
        return;
    try {
        if (Position > Total)
            Position = Total;
        int percent = 0;
        // The product is formed in 64 bits, since 30,000,000 times 100 does not fit into an int.
        // Position 50 of 200 gives 25; with a total of 0 the title shows 0 and the bar keeps its
        // value.
        if (Total > 0)
            percent = int(qint64(Position) * 100 / Total);
        // The database's open runs statements before the bar is built.
        if (pbrStatus) {
            if (Total > 0)
                pbrStatus->setValue(percent);
            pbrStatus->setVisible(Visible);
        }
        m_host.SetApplicationTitleText(AppTitle + QStringLiteral(" (Searching - ") + QString::number(percent) +
                                       QStringLiteral("%)"));
    } catch (const std::exception &e) {
        LogError(Routine("ShowStatusBarProgress"), e);
    } catch (...) {
        LogError(Routine("ShowStatusBarProgress"), QStringLiteral("Unknown error"));
    }
}

void MainWindow::EnableDatabaseCommands(bool databaseOpen)
{
    m_databaseCommandsEnabled = databaseOpen;
    // Remembers that the state was set before the views existed, when there was no tree yet to
    // show it.
    m_unshownDatabaseCommands = !trvMode;
    // Without a database the window falls back to the information page, whose fields can be shown
    // empty.
    if (!databaseOpen)
        SetCurrentMode(mmMessageCenter);
}

// ---------------------------------------------------------------------------
// Information page

void MainWindow::UpdateInfoDisplay()
{
    // Does nothing in other modes, so callers need not test the mode first. With the database open
    // it counts, fills the labels and redraws the chart; otherwise it empties both.
    if (GetCurrentMode() != mmMessageCenter)
        return;
    Hourglass hourglass = ShowHourglass();
    m_host.ResetApplicationTitle();
    auto *chart = chtMAIN->chart();
    try {
        if (theDataModule && theDataModule->DatabaseOpen()) {
            theDataModule->UpdateDBRecordsCount(true);
            // With 12 messages, 3 of them unread, the text is "12 (3 Unread)"; an empty Inbox
            // shows a plain 0. The Pending label below works the same way with the messages that
            // are due.
            lblInbox->setText(InboxCount != 0 ? QStringLiteral("%1 (%2 Unread)")
                                                    .arg(FormatThousands(InboxCount), FormatThousands(UnreadInboxCount))
                                              : QStringLiteral("0"));
            lblPending->setText(PendingInboxCount != 0
                                    ? QStringLiteral("%1 (%2 Due)")
                                          .arg(FormatThousands(PendingInboxCount), FormatThousands(DuePendingInboxCount))
                                    : QStringLiteral("0"));
            UpdateLastProcessedDisplay();
            int replied = 0, forwarded = 0, archived = 0, deleted = 0;
            GetRecentStatisticsTotals(7, replied, forwarded, archived, deleted);
            m_host.SetWeeklyCounts(replied, forwarded, archived, deleted);
            UpdateWeeklyStatsDisplay();
        } else {
            for (QLabel *label : {lblInbox, lblPending, lblLastProcessed, lblReplied, lblForwarded, lblArchived,
                                  lblDeleted})
                label->clear();
            chart->removeAllSeries();
        }
    } catch (const std::exception &e) {
        LogError(Routine("GetTrueAttachmentsList"), e);
    }
}

void MainWindow::UpdateLastProcessedDisplay()
{
    // The page's other values change with what the program does; this one
    // also changes as time goes by (its timer calls it).
    if (!lblLastProcessed || GetCurrentMode() != mmMessageCenter || !theDataModule || !theDataModule->DatabaseOpen())
        return;
    const SerialDateTime last = Options().LastCheckDate;
    // A date of 0 means that no check has been made. Otherwise the difference is handed over in
    // days and is negative for the past: a check six hours ago gives -0.25.
    lblLastProcessed->setText(last != 0 ? TimeAgoText(last - Now()) : QStringLiteral("Click \"Process Messages\""));
}

void MainWindow::UpdateWeeklyStatsDisplay()
{
    // The chart of the weeks the settings ask for, one bar group a week.
    if (!theDataModule || !theDataModule->DatabaseOpen())
        return;
    StatisticsChart settings;
    ChartSeries replied, forwarded, archived, deleted;
    const SerialDateTime now = Now();
    // As the Options hold them: loaded, or set in the graph settings.
    const QString visibleBars = Options().MainChartVisibleBars;
    // Dates are counted in days, so a week count of 4 starts the chart 28 days before now. The
    // call fills the four series and the axis settings used further down.
    FillActivityChart(settings, &replied, &forwarded, &archived, &deleted, 0, 1, Options().MainChartStyle,
                      now - 7.0 * Options().MainChartWeekCount, now);
    // The layouts pending in the window (a bar just shown or hidden, a count
    // that changed width, the chart's own) are applied first, so that the
    // chart makes and lays out its labels once, at its size.
    if (chtMAIN->isVisible())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QChart *chart = chtMAIN->chart();
    // Every call adds a new series and new axes, so the old contents must go first. The chart owns
    // what is added to it, and the series owns its bar sets.
    ClearChart(chart);
    QLinearGradient gradient(0, 0, 0, 1);
    // In this mode the coordinates run from 0 to 1 over the area painted, so the colour fades to
    // white from top to bottom at any size of the chart.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, WindowsColour(Options().MainChartGradientColor));
    gradient.setColorAt(1, Qt::white);
    chart->setBackgroundBrush(gradient);
    QAbstractBarSeries *series = Options().MainChartStackedBars ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                                : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->setBarWidth(0.8);
    const struct {
        const char *title;
        ChartSeries *points;
        QColor colour;
    } sets[] = {{"Replied", &replied, Qt::blue},
                {"Forwarded  ", &forwarded, Qt::darkGreen},
                // A dark yellow: a pale one vanishes into the pale background.
                {"Archived", &archived, QColor(184, 134, 11)},
                {"Deleted", &deleted, WindowsColour(8421631)}};
    // The labels come from the replied series alone, and the other series are matched to them by
    // position. The replied series is filled even when its bars are not shown, so the weeks do not
    // depend on which bars are visible.
    QStringList categories;
    for (const ChartPoint &p : replied.Points)
        categories << p.Label;
    // The highest bar, or the highest stack of bars.
    QVector<double> heights(categories.size(), 0.0);
    for (int i = 0; i < 4; ++i) {
        // One character for each set, in the order of the table above: "1011" leaves out
        // Forwarded. A place beyond the end of the setting counts as not shown.
        if (visibleBars.mid(i, 1) != QLatin1String("1"))
            continue;
        auto *set = new QBarSet(QString::fromLatin1(sets[i].title));
        set->setColor(sets[i].colour);
        for (int p = 0; p < categories.size(); ++p) {
            // A series with fewer points than there are labels counts as 0 for the rest, so each
            // set has a value for every week.
            const double value = p < sets[i].points->Points.size() ? sets[i].points->Points[p].Value : 0;
            set->append(value);
            // Keeps the height the axis must reach. For bars of 3, 2, 0 and 4 in one week, stacked
            // bars need 9 and bars side by side need 4.
            heights[p] = Options().MainChartStackedBars ? heights[p] + value : qMax(heights[p], value);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto *xAxis = new QBarCategoryAxis;
    xAxis->append(categories);
    xAxis->setGridLineVisible(false);
    xAxis->setLabelsColor(Qt::black);
    xAxis->setLabelsAngle(-90);
    // A series can be attached to an axis only when both belong to the same chart, so series and
    // axis are added before they are joined. The same goes for the other axis below.
    chart->addAxis(xAxis, Qt::AlignBottom);
    series->attachAxis(xAxis);
    auto *yAxis = new QValueAxis;
    yAxis->setGridLineVisible(false);
    yAxis->setLabelsColor(Qt::black);
    chart->addAxis(yAxis, Qt::AlignLeft);
    series->attachAxis(yAxis);
    // The range follows the bars only when both ends are automatic. The test for an empty list
    // matters because max_element would then return the end, which must not be read.
    if (settings.LeftAxisAutomaticMinimum && settings.LeftAxisAutomaticMaximum)
        SetCountAxisRange(yAxis, 0, heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend()), true);
    else
        SetCountAxisRange(yAxis, settings.LeftAxisMinimum, settings.LeftAxisMaximum, false);
    chart->legend()->setVisible(Options().MainChartShowLegend);
}

// ---------------------------------------------------------------------------
// Reading pane

void MainWindow::SetReadingPane(int Position)
{
    // Changes where the pane stands: 0 off, 2 below the pages, other values beside them. The
    // choice is kept in the settings as well as in the member.
    if (Position == m_readingPaneStatus)
        return;
    m_readingPaneStatus = Position;
    Options().ReadingPaneStatus = Position;
    if (Position != 0) {
        // The orientation comes first, because ApplyReadingPaneSize reads it to choose between the
        // stored width and height.
        splPreview->setOrientation(Position == 2 ? Qt::Vertical : Qt::Horizontal);
        ApplyReadingPaneSize();
    }
    if (Position == 0) {
        delete PreviewView;
        PreviewView = nullptr;
        // Hidden here because RefreshPreview will not do it: with the pane off its key is empty,
        // equals the cleared one, and it returns early.
        pnlMessagePreview->hide();
    } else if (!PreviewView) {
        PreviewView = new ReadOnlyMessageView(pnlMessagePreview);
        PreviewView->setObjectName(QStringLiteral("PreviewView"));
        pnlMessagePreview->layout()->addWidget(PreviewView);
        // Keys released while the reading pane has the focus are passed on to the window's
        // commands.
        PreviewView->OnKeyUp = [this](QKeyEvent *e) { Commands().FormKeyUp(e->key(), e->modifiers()); };
        PreviewView->show();
        SetMessageViewAttachmentsVisible(PreviewView, false);
    }
    // Forgets what was shown, so that a newly made view loads the focused message even though the
    // row has not changed.
    m_previewKey.clear();
    RefreshPreview();
}

// Loads the focused message into the pane, or hides the pane when there is none to show. It may be
// called at any change of row or view, since an unchanged message ends it early.
void MainWindow::RefreshPreview()
{
    QString key;
    const int mode = GetCurrentMode();
    Table *table = m_messagesModel ? m_messagesModel->GetTable() : nullptr;
    const qint64 index = m_messagesModel && dxgMessages ? m_messagesModel->KeyOf(dxgMessages->currentIndex()) : -1;
    if (m_host.StartUpComplete() && m_readingPaneStatus != 0 && mode >= mmInbox && mode <= mmHistory && table &&
        index >= 0)
        key = table->TableName() + QString::number(index);
    if (key == m_previewKey)
        return;
    // Set before the load: reading a message may refresh the grid, which
    // asks for the preview again.
    m_previewKey = key;
    bool shown = false;
    if (!key.isEmpty() && PreviewView) {
        Hourglass hourglass = ShowHourglass();
        try {
            PreviewView->SetMessageTable(table);
            // A record that can no longer be found, or a load that fails, leaves shown false, and
            // the pane is hidden below instead of keeping the previous message.
            if (table->GotoKey(index))
                shown = PreviewView->ReloadMessage();
            if (table == theDataModule->tblInbox)
                UpdateFolderCounts();   // the message may have been read now
        } catch (const std::exception &e) {
            Log(Routine("RefreshPreview"), QStringLiteral("ERROR: ") + ErrorText(e));
        }
        // The grid keeps the previewed message focused.
        if (m_messagesModel->KeyOf(dxgMessages->currentIndex()) != index) {
            const QModelIndex node = m_messagesModel->IndexOfKey(index);
            if (node.isValid())
                DxGridSelectNode(dxgMessages, node);
        }
    }
    // Must be read before setVisible changes the state. A pane that is already open is not
    // resized, so moving from message to message keeps the size the user dragged.
    const bool appearing = shown && pnlMessagePreview->isHidden();
    pnlMessagePreview->setVisible(shown);
    // A hidden pane has no size in the splitter: it gets its own as it shows.
    if (appearing)
        ApplyReadingPaneSize();
}

// Gives the pane its stored size and the pages the rest, neither less than 80. In a splitter 1000
// wide a stored width of 300 gives 700 and 300, and a stored 0 gives 920 and 80. If the two sum to
// more than the space there is, the splitter shares it out in proportion.
void MainWindow::ApplyReadingPaneSize()
{
    if (splPreview->orientation() == Qt::Vertical) {
        const int height = qMax(Options().ReadingPaneSizeY, 80);
        splPreview->setSizes({qMax(splPreview->height() - height, 80), height});
    } else {
        const int width = qMax(Options().ReadingPaneSizeX, 80);
        splPreview->setSizes({qMax(splPreview->width() - width, 80), width});
    }
}
