/*
 * Turns what the user does in the main window, by menu, toolbar, grid menu, key, file drop, tray
 * icon or second program start, into message, contact and database operations. The constructor
 * builds the actions and installs event filters; UpdateToolbarButtons then sets the actions'
 * states by object name from the mode, selection and options. Several commands on selected records
 * share CommandFrame, which handles one record directly and passes several to the bulk engine
 * before refreshing the display. Commands that open a window tell the automation before and after
 * it, with guards so that the second call also comes after an exception.
 */
#include "shell/ui/MainWindowCommands.h"
#include "settings/HelpTopics.h"
#include "shell/ProcessOrder.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "exchange/ui/ExportWizard.h"
#include "records/ui/StatisticsDialog.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "mail/PendingDelays.h"
#include "mail/ui/PendingMessageDialog.h"
#include "settings/ui/OptionsDialog.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/ui/ContactFieldSetDialog.h"
#include "records/ui/FindContactDialog.h"
#include "respond/ForwardRecipients.h"
#include "respond/ui/QuickForwardMenu.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/SubsystemServices.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/ClipboardText.h"
#include "shell/CommandStates.h"
#include "shell/DatabaseBackUp.h"
#include "shell/GridExport.h"
#include "shell/KeyboardCommands.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "shell/MessageCommands.h"
#include "shell/AutomationTimers.h"
#include "shell/ui/MessageGridModel.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/MessageViewWindow.h"
#include "settings/ui/AboutBox.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SplashScreen.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/FormPlacement.h"
#include "shell/ui/OptimizeDatabaseDialog.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// The maker's pages.
const QString HomePage = QStringLiteral("https://www.orvelt.com/");
const QString SupportSite = QStringLiteral("https://support.orvelt.com/");
const QString ProductSupportPage = QStringLiteral("https://support.orvelt.com/vandor-relay/");
const QString ContactPage = QStringLiteral("https://www.orvelt.com/contact/");

// The clock starts at the first call and then runs for the rest of the process; later calls return
// the same object.
QElapsedTimer &ProgramClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

// Null until the data module exists, so callers reachable without a database test the result
// before they use it.
Table *Inbox() { return theDataModule ? theDataModule->tblInbox : nullptr; }

} // namespace

// As a child of the main window this object is deleted with it. Dialogs and system queries are put
// into function members first, and the commands call those members instead of the dialogs
// themselves. The build steps have to precede the final UpdateToolbarButtons, which finds the
// actions by walking the window's children and would miss those not yet made.
MainWindowCommands::MainWindowCommands(MainWindow &Main) : QObject(&Main), m(Main), m_keyPresses(&Main)
{
    setObjectName(QStringLiteral("MainWindowCommands"));
    // Elapsed milliseconds cut to 32 bits: the count wraps to 0 after 4294967296 ms, about 49.7
    // days, so whoever compares two ticks should do so by unsigned difference.
    TickCount = [] { return quint32(ProgramClock().elapsed()); };
    TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // Both texts are in and out parameters. They fill the dialog's fields, and they are
    // overwritten when it is accepted; on Cancel the caller's texts stay as they were.
    RunChangeAddressDialog = [this](QString &oldAddress, QString &newAddress) {
        ChangeAddressDialog dialog(&m);
        dialog.edtOldAddress->setText(oldAddress);
        dialog.edtNewAddress->setText(newAddress);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        oldAddress = dialog.edtOldAddress->text();
        newAddress = dialog.edtNewAddress->text();
        return true;
    };
    RunMaintenance = [](OptimizeDatabaseDialog &dialog) { dialog.PerformMaintenance(); };
    ShowOptionsDialog = [this] { ::ShowOptionsDialog(-1, &m); };
    RunExportWizard = [this](bool printMode, int mode) { return ::ShowExportWizard(&m, printMode, mode); };
    RunStatisticsWindow = [this] {
        ShowStatisticsWindow(
            &m, [this](QAbstractItemView *grid) { return ExportGridToFile(grid); },
            [](const QString &file) { return CheckOverwriteFile(file); });
    };
    RunGraphSettings = [this](GraphSettings &settings) { return ShowGraphSettings(&m, settings); };
    // Starts the clock now, so that tick counts run from the building of the window and not from
    // the first time somebody asks for one.
    ProgramClock();
    BuildMenus();
    BuildToolbar();
    BuildGridMenu();
    BuildTray();
    // The filter on the application sees events of all its objects, which is what lets a key
    // released in any child widget work as a window key. The window and the grid viewports
    // register the filter as well, so an event they receive can pass through eventFilter twice
    // unless the first pass consumes it; the handling there has to bear that.
    qApp->installEventFilter(this);
    m.installEventFilter(this);
    // The toolbar follows the mode and the selection; the display refresh
    // of the main window may call UpdateToolbarButtons as well.
    if (m.trvMode && m.trvMode->selectionModel())
        connect(m.trvMode->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { QueueToolbarUpdate(); });
    // A grid's selection also changes without the user's hand: a refilled
    // list (another display, a search, a filter) selects its current row
    // again, or none.
    for (QAbstractItemView *grid : {static_cast<QAbstractItemView *>(m.dxgMessages),
                                    static_cast<QAbstractItemView *>(m.dxgRespondents)}) {
        if (!grid)
            continue;
        grid->viewport()->installEventFilter(this);
        if (grid->selectionModel())
            connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this] { QueueToolbarUpdate(); });
        if (grid->model())
            connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { QueueToolbarUpdate(); });
    }
    UpdateToolbarButtons();
}

MainWindowCommands::~MainWindowCommands()
{
    // Detached before the members go, so that no application event is handed to a half destroyed
    // object.
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------------------
// Building

QAction *MainWindowCommands::addItem(QMenu *menu, const char *name, const char *caption, int image,
                                      const std::function<void()> &handler, const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(QString::fromLatin1(caption));
    // The object name is more than a label: UpdateToolbarButtons looks up the state of an action
    // by it, and FormKeyUp finds buttons by it. Renaming an item here without its entry in
    // CommandStates leaves it permanently in the state it was created with.
    item->setObjectName(QString::fromLatin1(name));
    // Image numbers start at 0, so a negative number stands for an item without an icon.
    if (image >= 0)
        item->setIcon(ImageRegistry::Icon(ImageList::Grid, image));
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    // An exception must not travel out of a slot into Qt's event loop. The wrapper catches it here
    // and hands it to the window's handler, so the command methods, such as CommandFrame, may
    // simply throw to report a failure.
    if (handler)
        connect(item, &QAction::triggered, this, [this, handler] {
            try {
                handler();
            } catch (const std::exception &e) {
                m.AppException(&e);
            }
        });
    return item;
}

QAction *MainWindowCommands::addButton(const char *name, const char *caption, const char *hint, int image,
                                        const std::function<void()> &handler)
{
    // The toolbar's own images come one per button, in the toolbar's order;
    // a button without one shows its image of the general list.
    int order = 0;
    // Counts the named buttons that are already there, before the new one is added. Separators and
    // nameless actions add 0, so with three named buttons and one separator present the new button
    // gets toolbar image 3.
    for (const QAction *a : tbrMain->actions())
        order += a->isSeparator() || a->objectName().isEmpty() ? 0 : 1;
    QAction *button = tbrMain->addAction(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    button->setStatusTip(QString::fromLatin1(hint));
    if (ImageRegistry::HasImage(ImageList::Toolbar, order))
        button->setIcon(ImageRegistry::Icon(ImageList::Toolbar, order));
    else if (image >= 0)
        button->setIcon(ImageRegistry::Icon(ImageList::Grid, image));
    if (handler)
        connect(button, &QAction::triggered, this, [this, handler] {
            try {
                handler();
            } catch (const std::exception &e) {
                m.AppException(&e);
            }
        });
    return button;
}

void MainWindowCommands::BuildMenus()
{
    QMenuBar *bar = m.menuBar();
    // The window may have made the File menu already, with its Exit item inside, so it is looked
    // up by name and created here when it is absent.
    mnuFile = m.findChild<QMenu *>(QStringLiteral("mnuFile"));
    if (!mnuFile) {
        mnuFile = bar->addMenu(QStringLiteral("File"));
        mnuFile->setObjectName(QStringLiteral("mnuFile"));
    }
    // "Exit" is the window's own item; the File menu's items go above it.
    QMenu items;
    // The items are first gathered in a local menu and moved into the File menu in one go further
    // down, which keeps their order and puts them all above Exit.
    addItem(&items, "mnuDownloadMessages", "Download New Messages...", 150, [this] { tbitDownloadMessagesClick(); });
    // Unlike the plain items, this submenu gets the File menu as its parent from the start, so
    // neither it nor its action belongs to the local menu.
    mnuProcess = new QMenu(QStringLiteral("Process Messages..."), mnuFile);
    mnuProcess->setObjectName(QStringLiteral("mnuProcessMessagesMenu"));
    mnuProcess->menuAction()->setObjectName(QStringLiteral("mnuProcessMessages"));
    mnuProcess->menuAction()->setIcon(ImageRegistry::Icon(ImageList::Grid, 23));
    // Filled anew at each opening, so profiles added, renamed or switched off in the meantime show
    // up without any notification.
    connect(mnuProcess, &QMenu::aboutToShow, this, [this] { BuildProcessMenu(mnuProcess); });
    items.addAction(mnuProcess->menuAction());
    addItem(&items, "mnuProcessPendingMessages", "Process All Pending Messages...", 23,
            [this] { ProcessMessages(-1, true); });
    addItem(&items, "mnuSendNow", "Send Messages Now...", 115, [this] { tbiTBSendNowClick(); });
    items.addSeparator();
    QAction *pause = addItem(&items, "mnuPauseSending", "Pause Message Delivery", -1,
                             [this] { m.Automation().tbiPauseSendingClick(); });
    pause->setCheckable(true);
    items.addSeparator();
    addItem(&items, "mnuOptimizeDatabase", "Optimize Database...", 32, [this] { OptimizeDatabase1Click(); });
    items.addSeparator();
    addItem(&items, "mnuPrint", "Print...", 11, [this] { mkPrintClick(); }, QKeySequence(Qt::CTRL | Qt::Key_P));
    items.addSeparator();
    addItem(&items, "mnuImport", "Import...", 18, [this] { ShowImportWizard(QString(), QString(), true); });
    addItem(&items, "mnuExport", "Export...", 17, [this] { ExportMailingListEntries1Click(); });
    addItem(&items, "mnuBackUp", "Back Up...", 39, [this] { SaveBackUpFile1Click(); },
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    items.addSeparator();
    addItem(&items, "mkSendToTray", "Close to System Tray", 3, [this] { mkSystemtrayClick(); });
    QAction *exitItem = m.pukExit;
    // The loop walks a copy of the action list, so removing entries does not disturb it. The plain
    // items are children of the local menu and would be deleted with it when this method ends;
    // giving them the File menu as parent keeps them alive. The submenu's action has another
    // parent and is left alone.
    for (QAction *a : items.actions()) {
        items.removeAction(a);
        if (a->parent() == &items)
            a->setParent(mnuFile);
        // Inserting each item before Exit preserves the sequence: A, B and C end up as A, B, C,
        // Exit. If there is no Exit item, the null position makes Qt append the item instead.
        mnuFile->insertAction(exitItem, a);
    }
    if (exitItem) {
        exitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        exitItem->setIcon(ImageRegistry::Icon(ImageList::Grid, 3));
    }

    mnuEdit = new QMenu(QStringLiteral("Edit"), bar);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QMenu *viewMenu = m.findChild<QMenu *>(QStringLiteral("mnuView"));
    // The Edit menu goes in front of the View menu when that exists already; otherwise it is
    // appended to the bar.
    if (viewMenu)
        bar->insertMenu(viewMenu->menuAction(), mnuEdit);
    else
        bar->addMenu(mnuEdit);
    addItem(mnuEdit, "mnuNewMessage", "New Message...", 137, [this] { tbimNewMessageClick(); },
            QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuNewContact", "New Contact...", 90, [this] { tbimCreateContactClick(); },
            QKeySequence(Qt::ALT | Qt::Key_C));
    // Ctrl+O is also the key of mnuViewMessage below, and both run the same handler. Qt treats a
    // key held by two enabled actions of a window as ambiguous and triggers neither, so the
    // command states must not enable both at once. The same holds for Alt+D on the two delete
    // items.
    addItem(mnuEdit, "mnuEditContact", "Edit Contact...", 88, [this] { tbiViewItemClick(); },
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(mnuEdit, "mnuEmailContact", "Email Contact...", 22, [this] { tbitEmailContactClick(); });
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuViewMessage", "View Message...", 34, [this] { tbiViewItemClick(); },
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(mnuEdit, "mnuReply", "Reply to Message...", 151, [this] { tbitReplyClick(); },
            QKeySequence(Qt::ALT | Qt::Key_R));
    addItem(mnuEdit, "mnuForward", "Forward Message...", 152, [this] { tbitForwardClick(); },
            QKeySequence(Qt::ALT | Qt::Key_F));
    addItem(mnuEdit, "mnuMoveToPending", "Move to Pending", 52, [this] { tbitPendingClick(QString()); },
            QKeySequence(Qt::ALT | Qt::Key_P));
    addItem(mnuEdit, "mnuSkipReply", "Skip Reply and Archive", 160, [this] { tbiSkipReply(); },
            QKeySequence(Qt::ALT | Qt::Key_A));
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuEditPending", "Edit Pending Message Settings", 52, [this] { tbitPendingClick(QString()); });
    addItem(mnuEdit, "mnuClearPending", "Move to Inbox/Clear Pending Status", 114, [this] { tbitClearPendingClick(); });
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuDeleteContact", "Delete Contact", 89, [this] { mkDeleteClick(); },
            QKeySequence(Qt::ALT | Qt::Key_D));
    addItem(mnuEdit, "mnuDeleteMessage", "Delete Message", 146, [this] { mkDeleteClick(); },
            QKeySequence(Qt::ALT | Qt::Key_D));
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuUpdateEmail", "Update Email of Contact...", -1, [this] { mkUpdateEmailClick(); });
    addItem(mnuEdit, "mnuSetField", "Set Field of Selected Contacts...", -1, [this] { tbiSetFieldClick(); });
    mnuEdit->addSeparator();
    addItem(mnuEdit, "mnuFindContact", "Find Contact...", 35, [this] { FindEntry1Click(); });
    // The item is hidden (and so disabled for Qt), so its key is a window
    // shortcut of its own that follows the item's rule: a database is open.
    auto *findKey = new QShortcut(QKeySequence(Qt::Key_F4), &m);
    findKey->setObjectName(QStringLiteral("scFindContact"));
    connect(findKey, &QShortcut::activated, this, [this] {
        if (m.Host().Settings().DatabaseOpen())
            FindEntry1Click();
    });

    if (viewMenu) {
        viewMenu->addSeparator();
        addItem(viewMenu, "mnuStatistics", "Statistics...", 50, [this] { mkDisplayStatsClick(); });
        viewMenu->addSeparator();
        addItem(viewMenu, "mnuEditResponses", "Edit Responses and Quick Text...", 30,
                [] { ShowResponseListEditor(-1); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        QAction *graph = addItem(viewMenu, "mnuGraphSettings", "Graph Settings...", -1, [this] { tbiGraphSettingsClick(); });
        // Graph settings concern the chart of the Message Center, so the item's visibility is
        // decided from the mode at each opening of the menu. The action is the context object,
        // which ends the connection when the action is deleted.
        connect(viewMenu, &QMenu::aboutToShow, graph,
                [this, graph] { graph->setVisible(m.GetCurrentMode() == MainWindow::mmMessageCenter); });
    }

    mnuHelp = bar->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    addItem(mnuHelp, "mnuHelpContents", "Help...", 19, [this] { ShowHelpTopic(HelpTopics::Contents); },
            QKeySequence(Qt::Key_F1));
    addItem(mnuHelp, "mnuTutorial", "View Tutorial...", 128, [this] { ShowHelpTopic(HelpTopics::Tutorial); });
    addItem(mnuHelp, "mnuShortcuts", "Keyboard Shortcuts...", -1,
            [this] { ShowHelpTopic(HelpTopics::KeyboardShortcuts); });
    mnuHelp->addSeparator();
    addItem(mnuHelp, "mnuWebsite", "Orvelt Web Site...", -1, [this] { tbiWebsiteClick(HomePage); });
    addItem(mnuHelp, "mnuFAQ", "Frequently Asked Questions...", -1, [this] { tbiWebsiteClick(ProductSupportPage); });
    addItem(mnuHelp, "mnuSupportSite", "Orvelt Support Site...", 4, [this] { tbiWebsiteClick(SupportSite); });
    addItem(mnuHelp, "mnuContactSupport", "Contact Support...", -1, [this] { tbiWebsiteClick(ContactPage); });
    mnuHelp->addSeparator();
    addItem(mnuHelp, "mnuAbout", "About Vandor Relay...", 6,
            [this] { ShowAboutBox(SplashScreen::SplashPicture(), [this] { tbiWebsiteClick(HomePage); }, &m); });

    // States are worked out again when a menu opens, so a menu is right even if nothing has queued
    // an update since the last change. The View menu may be missing, hence the test in the loop.
    for (QMenu *menu : {mnuFile, mnuEdit, viewMenu, mnuHelp})
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, [this] { UpdateToolbarButtons(); });
}

void MainWindowCommands::BuildToolbar()
{
    tbrMain = new QToolBar(QStringLiteral("Main"), &m);
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m.addToolBar(Qt::TopToolBarArea, tbrMain);
    // The sequence of these calls matters beyond the layout: addButton numbers the toolbar's own
    // images by position. A button inserted in the middle shifts the images of all the buttons
    // after it, so the image list has to change along with it.
    addButton("tbitDownloadMessages", "Download New", "Retrieve new messages from your email software or mail server",
              150, [this] { tbitDownloadMessagesClick(); });
    // A click on the button handles the whole Inbox, while the menu attached below offers the run
    // for a single profile.
    QAction *process = addButton("tbitProcessMessages", "Process Messages",
                                 "Review and reply to all messages in your Inbox", 23,
                                 [this] { ProcessMessages(-1, false); });
    auto *processMenu = new QMenu(tbrMain);
    processMenu->setObjectName(QStringLiteral("popProcessMessages"));
    connect(processMenu, &QMenu::aboutToShow, this, [this, processMenu] { BuildProcessMenu(processMenu); });
    process->setMenu(processMenu);
    addButton("tbiTBSendNow", "Send Messages", "Deliver any unsent messages in the Outbox", 115,
              [this] { tbiTBSendNowClick(); });
    addButton("tbimNewMessage", "New Message", "Create a blank message", 137, [this] { tbimNewMessageClick(); });
    addButton("tbiViewItem", "View Message", "Display the selected message", 34, [this] { tbiViewItemClick(); });
    addButton("tbitReply", "Reply", "Reply to the selected message", 151, [this] { tbitReplyClick(); });
    QAction *forward = addButton("tbitForward", "Forward",
                                 "Forward the selected message to another recipient and remove it from your Inbox",
                                 152, [this] { tbitForwardClick(); });
    auto *forwardMenu = new QMenu(tbrMain);
    forwardMenu->setObjectName(QStringLiteral("popForward"));
    connect(forwardMenu, &QMenu::aboutToShow, this, [this, forwardMenu] {
        // The chosen menu item itself is passed on, because tbitForwardClick reads the recipients
        // from the item's status tip.
        BuildQuickForwardMenu(forwardMenu, [this](QAction *item) { tbitForwardClick(item); }, this);
    });
    forward->setMenu(forwardMenu);
    QAction *pending = addButton("tbitPending", "Pending",
                                 "Move this message to the pending message folder for reply at a later date", 52,
                                 [this] { tbitPendingClick(QString()); });
    auto *pendingMenu = new QMenu(tbrMain);
    pendingMenu->setObjectName(QStringLiteral("popPending"));
    QAction *editPending = addItem(pendingMenu, "tbiEditPending", "Edit Pending Message Settings", 52,
                                   [this] { tbitPendingClick(QString()); });
    pendingMenu->addSeparator();
    // Each delay entry passes its Delay text to tbitPendingClick, which turns it into a due date
    // without a dialog. The empty text used by the button itself leads to the dialog instead. The
    // text is copied into a local so that the handler owns its own copy after the loop has moved
    // on.
    for (const PendingDelayItem &d : PendingDelayItems()) {
        const QString hint = d.Delay;
        // The byte arrays behind these two pointers are temporaries that live until the end of
        // this statement. That is long enough, since addItem makes its own strings from them.
        QAction *item = addItem(pendingMenu, d.ObjectName.toLatin1().constData(), d.Caption().toLatin1().constData(), -1,
                                [this, hint] { tbitPendingClick(hint); });
        item->setToolTip(hint);
        item->setStatusTip(hint);
    }
    pendingMenu->addSeparator();
    QAction *clear = addItem(pendingMenu, "tbiClearPending", "Move to Inbox/Clear Pending Status", 114,
                             [this] { tbitClearPendingClick(); });
    connect(pendingMenu, &QMenu::aboutToShow, this, [editPending, clear] {
        // The tests run from left to right, so the pending question is put to the data module when
        // there is an Inbox with at least one record. Editing or clearing makes sense for a
        // message that is pending already, so both entries are hidden otherwise.
        const bool pendingNow = theDataModule && theDataModule->tblInbox && !theDataModule->tblInbox->IsEmpty() && theDataModule->IsInboxMessagePending();
        editPending->setVisible(pendingNow);
        clear->setVisible(pendingNow);
    });
    pending->setMenu(pendingMenu);
    addButton("tbiSkipReply", "Archive", "Move the selected message(s) from your Inbox to your History folder", 160,
              [this] { tbiSkipReply(); });
    addButton("tbiDelete", "Delete", "Remove the selected message", 146, [this] { mkDeleteClick(); });
    addButton("tbiEditContact", "Edit Contact", "View or modify the details of the selected contact", 88,
              [this] { tbiViewItemClick(); });
    addButton("tbitEmailContact", "Email Contact", "Send an email to the selected contact", 22,
              [this] { tbitEmailContactClick(); });
    addButton("tbiDeleteContact", "Delete Contact", "Remove the selected contact from your database", 89,
              [this] { mkDeleteClick(); });
    // The argument picks the page of the editor: 0 here for the responses and 1 for the quick
    // texts below. The View menu, which names both in one item, passes -1.
    addButton("tbitEditResponses", "Responses",
              "Edit the responses that allow you to quickly generate a response to common messages", 30,
              [] { ShowResponseListEditor(0); });
    addButton("tbitEditQuickText", "Quick Text", "Edit the text snippets that you can drag and drop into your messages",
              31, [] { ShowResponseListEditor(1); });
    addButton("tbiOptions", "Options", "Display program options", 5, [this] { mkOptionsClick(); });
    addButton("tbiHelp", "Help", "Display Help", 19, [this] { ShowHelpTopic(HelpTopics::Contents); });
    addButton("tbiTutorial", "Tutorial", "Display a quick tutorial to help you get started with Vandor Relay", 128,
              [this] { ShowHelpTopic(HelpTopics::Tutorial); });
    addButton("tbiSupport", "Support", "Go to the Orvelt Support Site for assistance", 4,
              [this] { tbiWebsiteClick(SupportSite); });
    // The items with menus open them from an arrow beside the button (a
    // click on the button itself does its command). Their buttons were made
    // before the menus were set, so the buttons take no mode of their own.
    for (QAction *a : tbrMain->actions())
        if (a->menu())
            if (auto *button = qobject_cast<QToolButton *>(tbrMain->widgetForAction(a)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
}

void MainWindowCommands::BuildGridMenu()
{
    // One menu serves both grids and holds the contact items and the message items together.
    // UpdateToolbarButtons, called as the menu opens, shows those that fit the current mode.
    popRightClick = new QMenu(&m);
    popRightClick->setObjectName(QStringLiteral("popRightClick"));
    addItem(popRightClick, "pukSelectAll", "Select All", -1, [this] { SelectAll(); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukEditContact", "Edit Contact...", 88, [this] { tbiViewItemClick(); });
    addItem(popRightClick, "pukEmailContact", "Email Contact...", 22, [this] { tbitEmailContactClick(); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukSetField", "Set Field of Selected Contacts...", 132, [this] { tbiSetFieldClick(); });
    addItem(popRightClick, "pukFixCapitalization", "Fix Capitalization of Names...", -1,
            [this] { FixNameCapitalization(true); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukViewMessage", "View Message...", 34, [this] { tbiViewItemClick(); });
    addItem(popRightClick, "pukReply", "Reply to Message...", 151, [this] { tbitReplyClick(); });
    addItem(popRightClick, "pukForward", "Forward Message...", 152, [this] { tbitForwardClick(); });
    addItem(popRightClick, "pukMoveToPending", "Move to Pending", 52, [this] { tbitPendingClick(QString()); });
    addItem(popRightClick, "pukSkipReply", "Skip Reply and Archive", 160, [this] { tbiSkipReply(); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukEditPending", "Edit Pending Message Settings", 52, [this] { tbitPendingClick(QString()); });
    addItem(popRightClick, "pukClearPending", "Move to Inbox/Clear Pending Status", 114,
            [this] { tbitClearPendingClick(); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukMarkUnread", "Mark as Unread", -1, [this] { tbiReadStatusClick(false); });
    addItem(popRightClick, "pukMarkRead", "Mark as Read", -1, [this] { tbiReadStatusClick(true); });
    popRightClick->addSeparator();
    popFollowUp = popRightClick->addMenu(QStringLiteral("Follow Up"));
    popFollowUp->setObjectName(QStringLiteral("popFollowUp"));
    // A submenu is shown or hidden through its menu action, so that action needs the object name
    // by which the command states are looked up.
    popFollowUp->menuAction()->setObjectName(QStringLiteral("pukFollowUp"));
    connect(popFollowUp, &QMenu::aboutToShow, this, [this] { BuildFollowUpMenu(popFollowUp); });
    popRightClick->addSeparator();
    addItem(popRightClick, "pukDeleteContact", "Delete Contact", 89, [this] { mkDeleteClick(); });
    addItem(popRightClick, "pukDeleteMessage", "Delete Message", 146, [this] { mkDeleteClick(); });
    connect(popRightClick, &QMenu::aboutToShow, this, [this] { UpdateToolbarButtons(); });

    // The grids ask for their menu by a right click.
    for (QAbstractItemView *grid : {static_cast<QAbstractItemView *>(m.dxgMessages),
                                    static_cast<QAbstractItemView *>(m.dxgRespondents)}) {
        if (!grid)
            continue;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            // An item view reports the click in the coordinates of its viewport and not of the
            // whole widget. Mapping from the grid itself would misplace the menu by the height of
            // the header.
            popRightClick->popup(grid->viewport()->mapToGlobal(pos));
        });
    }
}

void MainWindowCommands::BuildTray()
{
    popTray = new QMenu(&m);
    popTray->setObjectName(QStringLiteral("popTray"));
    addItem(popTray, "pukOpenQVM", "Open Vandor Relay", -1, [this] { pukOpenQVMClick(); });
    popTray->addSeparator();
    addItem(popTray, "pukCheckOutlook", "Process Messages...", -1, [this] { ProcessMessages(-1, false); });
    addItem(popTray, "pukSendEmail", "Send Messages...", -1, [this] { tbiTBSendNowClick(); });
    popTray->addSeparator();
    addItem(popTray, "pukTrayExit", "Exit Vandor Relay", -1, [this] { m.pukExitClick(); });
    // The icon is made here but stays invisible; SendToSystemTray shows it while the window is in
    // the tray.
    TrayIcon = new QSystemTrayIcon(&m);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    // Without an application icon the tray entry would be blank, so an image of the program's own
    // list takes its place.
    TrayIcon->setIcon(QApplication::windowIcon().isNull() ? ImageRegistry::Icon(ImageList::Tree, 0)
                                                          : QApplication::windowIcon());
    TrayIcon->setContextMenu(popTray);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A plain click and a double click both bring the window back. Other reasons, such as the
        // right click that opens the context menu, are left alone.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            pukOpenQVMClick();
    });
}

void MainWindowCommands::BuildProcessMenu(QMenu *menu)
{
    // Clearing also deletes the actions that the menu owns, and their connections go with them, so
    // repeated openings do not pile up handlers.
    menu->clear();
    Table *profiles = theDataModule ? theDataModule->tblProfiles : nullptr;
    if (profiles && profiles->Active()) {
        const int count = profiles->RecordCount();
        // Record numbers of a table start at 1, so the loop includes the count itself.
        for (int rec = 1; rec <= count; ++rec) {
            const int index = profiles->ValueAt(rec, profiles->FieldByName(FieldNames::Profiles::Index).Index()).toInt();
            const QString name =
                profiles->ValueAt(rec, profiles->FieldByName(FieldNames::Profiles::Name).Index()).toString();
            // Profiles that are switched off get no entry, though their messages are still covered
            // by the entry for all messages.
            if (!profiles->ValueAt(rec, profiles->FieldByName(FieldNames::Profiles::Active).Index()).toBool())
                continue;
            QAction *item = menu->addAction(ImageRegistry::Icon(ImageList::Grid, 155),
                                            QStringLiteral("Process \"") + name + QLatin1Char('"'));
            item->setData(index);
            // The profile's index is captured by value, since the loop variable is gone when the
            // item is clicked. ProcessMessages searches for a profile when the number is above 0;
            // the entry for all messages passes -1 and so skips that search.
            connect(item, &QAction::triggered, this, [this, index] { ProcessMessages(index, false); });
        }
        if (count > 0)
            menu->addSeparator();
    }
    QAction *all = menu->addAction(ImageRegistry::Icon(ImageList::Grid, 23), QStringLiteral("Process All Messages"));
    all->setObjectName(QStringLiteral("tbiProcessAll"));
    all->setData(0);
    connect(all, &QAction::triggered, this, [this] { ProcessMessages(-1, false); });
}

void MainWindowCommands::BuildFollowUpMenu(QMenu *menu)
{
    menu->clear();
    Table *table = m.GetCurrentDataSet();
    // -1 stands for an unknown flag: no table, no record, or a read that failed. It matches
    // neither the flags 1 to 7 nor the 0 of Clear Flag, so no entry is checked. A message without
    // a flag gives 0 and checks Clear Flag.
    int current = -1;
    try {
        if (table && theDataModule && !table->IsEmpty())
            current = theDataModule->GetMessageFlag(table);
    } catch (const std::exception &e) {
        LogError(Routine("BuildFollowUpMenu"), e);
    } catch (...) {
        LogError(Routine("BuildFollowUpMenu"), QStringLiteral("Unknown error"));
    }
    // Flags count from 1 and their images from 0: flag 1 takes image 0, flag 7 takes image 6, and
    // image 7 is left for Clear Flag.
    for (int flag = 1; flag <= 7; ++flag) {
        QAction *item = menu->addAction(ImageRegistry::Icon(ImageList::Reminder, flag - 1), FollowUpFlagName(flag));
        item->setCheckable(true);
        item->setChecked(current == flag);
        connect(item, &QAction::triggered, this, [this, flag] { SetFlagOfSelected(flag); });
    }
    menu->addSeparator();
    QAction *clear = menu->addAction(ImageRegistry::Icon(ImageList::Reminder, 7), QStringLiteral("Clear Flag"));
    clear->setCheckable(true);
    clear->setChecked(current == 0);
    connect(clear, &QAction::triggered, this, [this] { SetFlagOfSelected(0); });
}

bool MainWindowCommands::FlagColumnShown() const
{
    const TableGridModel *model = m.MessagesModel();
    if (!model || !m.dxgMessages)
        return false;
    // Both the model's column list and isSectionHidden use the logical column number, so the
    // answer holds after the user has dragged columns into another order. A model without a flag
    // column counts as not shown.
    for (int i = 0; i < model->Columns().size(); ++i)
        if (model->Columns()[i].Kind == GridCellKind::Flag)
            return !m.dxgMessages->header()->isSectionHidden(i);
    return false;
}

void MainWindowCommands::UpdateToolbarButtons()
{
    // Gathers the facts the command rules need into one context, lets CommandStates derive the
    // states from it, and applies them by name. The rules themselves stay out of here; a new
    // condition needs a field in the context and a line that fills it.
    CommandContext c;
    c.DbOpen = m.Host().Settings().DatabaseOpen();
    c.Mode = m.GetCurrentMode();
    c.Selected = m.SelectedCount();
    c.Paused = Options().PauseMessageSending;
    c.NewMessageUsageCount = Options().NewMessageUsageCount;
    c.RetrieveBeforeProcess = Options().chkRetrieveMailBeforeProcess;
    // Without a system tray the close box minimises the window; there is no
    // tray to close to, so the command is not offered.
    c.CloseToTray = Options().CloseToTray && TrayAvailable();
    c.FlagColumnVisible = FlagColumnShown();
    try {
        if (c.DbOpen && theDataModule) {
            c.OutboxFilled = theDataModule->tblOutbox && theDataModule->tblOutbox->Active() && !theDataModule->tblOutbox->IsEmpty();
            Table *inbox = Inbox();
            // Modes 1 and 2 are the Inbox and the Pending view, and both read tblInbox. Pending
            // and SingleStatus describe the table's current record, so the status is taken when
            // exactly one row is selected and stays at its default for several.
            if ((c.Mode == 1 || c.Mode == 2) && inbox && !inbox->IsEmpty()) {
                c.Pending = theDataModule->IsInboxMessagePending();
                if (c.Selected == 1)
                    c.SingleStatus = inbox->FieldByName(FieldNames::Inbox::Status).AsInteger();
            }
        }
    } catch (const std::exception &e) {
        LogError(Routine("UpdateToolbarButtons"), e);
    } catch (...) {
        // A failed read is logged and not passed on. The states are still applied below, from
        // whatever had been filled in before the failure.
        LogError(Routine("UpdateToolbarButtons"), QStringLiteral("Unknown error"));
    }
    const QHash<QString, CommandState> states = CommandStates(c);
    // One walk over the window's actions, not one per command: a command's
    // name may be on several (a menu item and its toolbar button).
    const QList<QAction *> actions = m.findChildren<QAction *>();
    for (QAction *action : actions) {
        const auto it = states.constFind(action->objectName());
        // Actions that CommandStates does not know, such as the entries of the delay and profile
        // menus, keep the state they have.
        if (it == states.cend())
            continue;
        action->setVisible(it->Visible);
        action->setEnabled(it->Enabled);
        // setChecked does not emit the triggered signal, and the commands are connected to that
        // one. Showing the check mark of Pause Message Delivery therefore does not run the
        // command.
        if (action->isCheckable())
            action->setChecked(it->Checked);
    }
}

// ---------------------------------------------------------------------------
// Keyboard and drops

bool MainWindowCommands::SearchBoxHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    // The keyboard focus may lie on a child of the combo box, such as its edit line, so
    // descendants count as the box too.
    for (QWidget *box : {static_cast<QWidget *>(m.cmbHistorySearch), static_cast<QWidget *>(m.cmbContactsSearch)})
        if (box && focus && (focus == box || box->isAncestorOf(focus)))
            return true;
    return false;
}

bool MainWindowCommands::FormKeyUp(int Key, Qt::KeyboardModifiers Modifiers)
{
    // The result tells whether the key belongs to a command, not whether the command ran. A key
    // whose command is disabled at the moment still returns true, and eventFilter then swallows
    // its release.
    const KeyAction action = KeyUpAction(Key, Modifiers);
    if (action.Command == KeyCommand::None)
        return false;
    // Answering false hands the release back to the search box, which needs the key for editing
    // its text.
    if (action.NotInSearchBox && SearchBoxHasFocus())
        return false;
    // Uses the toolbar button as the rule for the key, so that both agree on when a command is
    // allowed. The states are worked out first, because a queued update from the last selection
    // change may not have run yet.
    auto enabled = [this](const char *name) {
        UpdateToolbarButtons();
        QAction *a = m.findChild<QAction *>(QString::fromLatin1(name));
        return a && a->isVisible() && a->isEnabled();
    };
    switch (action.Command) {
    case KeyCommand::Refresh:
        m.Automation().CommenceTimer(false);
        m.UpdateDisplay(true);
        m.RefreshPreview();
        break;
    case KeyCommand::SwitchFocus:
        // Works as a toggle: from the tree the focus goes to the current grid, and from anywhere
        // else to the tree. In a mode without a grid the focus stays on the tree.
        if (m.trvMode && !m.trvMode->hasFocus())
            m.trvMode->setFocus();
        else if (QAbstractItemView *grid = m.GetCurrentGrid())
            grid->setFocus();
        break;
    case KeyCommand::SendAndRetrieve:
        // Sending comes first and is left out when nothing waits in the Outbox; retrieval is
        // started in either case.
        if (m.Host().PendingMessagesInOutbox())
            m.Automation().SendAutomatedMessages(true);
        m.Automation().CheckForNewEntries(true);
        break;
    case KeyCommand::SetMode: m.SetCurrentMode(action.Mode); break;
    case KeyCommand::Delete:
        // Messages and contacts have separate delete buttons. Either one being enabled is enough,
        // since mkDeleteClick picks the kind of record from the mode.
        if (enabled("tbiDelete") || enabled("tbiDeleteContact"))
            mkDeleteClick();
        break;
    case KeyCommand::Forward:
        if (enabled("tbitForward"))
            tbitForwardClick();
        break;
    case KeyCommand::ProcessMessages:
        if (enabled("tbitProcessMessages"))
            ProcessMessages(-1, false);
        break;
    case KeyCommand::ToggleRead:
        // Limited to mode 1, the Inbox. The current record decides for the whole selection: a
        // Status of 0 passes true and marks the messages as read, while another value passes false
        // and marks them as unread.
        if (m.GetCurrentMode() == 1 && Inbox() && !Inbox()->IsEmpty())
            tbiReadStatusClick(Inbox()->FieldByName(FieldNames::Inbox::Status).AsInteger() == 0);
        break;
    case KeyCommand::Reply:
        if (enabled("tbitReply"))
            tbitReplyClick();
        break;
    case KeyCommand::DebugLogging: {
        const bool on = Services().prompter->Message(QStringLiteral("Do you want to enable Debug Logging?"),
                                                     MsgKind::Confirmation, mbYesNo) == mrYes;
        // Called for both answers, so the same key also switches the logging off again: anything
        // but Yes passes false.
        m.Host().Settings().SetDebugLogging(on, QStringLiteral("Vandor Relay ") + GetAppProductVersion());
        break;
    }
    case KeyCommand::MoveToPending:
        if (enabled("tbitPending"))
            tbitPendingClick(QString());
        break;
    case KeyCommand::SettingsFolder: ShowSettingsFolderNotice(); break;
    case KeyCommand::RegisterLibraries:
        // Linux finds the libraries the program uses itself: there is nothing
        // to register, and the command says so.
        Services().mailServices->CheckMailRoads();
        Services().prompter->Message(
            QStringLiteral("Vandor Relay has nothing to register on Linux: the system finds the libraries it uses."),
            MsgKind::Information, mbOK);
        break;
    case KeyCommand::ConfirmAutomation:
        // The answer is stored directly: OK switches the confirmation on and Cancel switches it
        // off, whatever it was before.
        Options().ConfirmAllAutomatedActions =
            Services().prompter->Message(QStringLiteral("All automated actions will now require confirmation."),
                                         MsgKind::Confirmation, mbOKCancel) == mrOK;
        break;
    case KeyCommand::SetFieldOfSelected:
        // Only over the contact grid: the change is made to the current grid's records.
        if (m.GetCurrentMode() == MainWindow::mmContacts && m.SelectedCount() > 0)
            tbiSetFieldClick();
        break;
    case KeyCommand::SelectAll: SelectAll(); break;
    case KeyCommand::CopyRecords: CopyRecordsToClipboard(); break;
    case KeyCommand::FixCapitalization: FixNameCapitalization(true); break;
    case KeyCommand::None: break;
    }
    return true;
}

// Selecting, refilling and resetting a grid can emit many signals in a row. The first one posts an
// update and the rest find the flag set, so a burst costs a single walk over the actions, made
// once the selection has settled.
void MainWindowCommands::QueueToolbarUpdate()
{
    if (m_toolbarUpdateQueued)
        return;
    m_toolbarUpdateQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update runs, so a change that the update itself brings about can
        // queue another one.
        m_toolbarUpdateQueued = false;
        UpdateToolbarButtons();
    });
}

bool MainWindowCommands::eventFilter(QObject *watched, QEvent *event)
{
    // The release of a key pressed in another window (the Enter that answered
    // a message box) reaches no control of this one: neither the grids nor
    // the window's own keys act on it. Esc that closes the toolbar opened by
    // its arrow is the toolbar's too.
    if (m_keyPresses.ClosesOpenedToolBar(watched, event) || m_keyPresses.IsStrayRelease(watched, event))
        return true;
    // A mouse or key release in a grid may have changed the selection. The update is merely
    // queued, and the event goes on to its normal handling.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) &&
        ((m.dxgMessages && watched == m.dxgMessages->viewport()) ||
         (m.dxgRespondents && watched == m.dxgRespondents->viewport())))
        QueueToolbarUpdate();
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // The filter sits on the whole application, so releases in other top level windows are
        // sorted out here. Auto-repeat releases are dropped, which makes a held key act once, and
        // nothing runs while a modal dialog is open.
        if (w->window() == &m && !key->isAutoRepeat() && QApplication::activeModalWidget() == nullptr) {
            try {
                if (FormKeyUp(key->key(), key->modifiers()))
                    return true;
            } catch (const std::exception &e) {
                // Reported here because the exception must not leave an event filter. The release
                // counts as handled, so the failed command is not tried a second time by the
                // window's own registration of this filter.
                m.AppException(&e);
                return true;
            }
        }
        return false;
    }
    if (watched == &m && event->type() == QEvent::DragEnter) {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        // Accepting the drag as it enters is what makes Qt deliver the drop later. Drags that
        // carry no URLs fall through and are not accepted here.
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == &m && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // Opening the file can bring up the import wizard, whose event loop would take another
        // drop while this one is still being handled. Drops are therefore off until the guard
        // turns them on again, which also happens after an exception.
        m.setAcceptDrops(false);
        auto again = qScopeGuard([this] { m.setAcceptDrops(true); });
        drop->acceptProposedAction();
        const QString file = DroppedLocalFiles(drop->mimeData()).value(0);   // the first file only
        if (!file.isEmpty())
            OpenFileParam(QFileInfo(file).absoluteFilePath());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The bulk engine and the command frame

QVector<qint64> MainWindowCommands::SelectedKeys() const
{
    // Returns record keys and not row numbers, because rows move or vanish with a refresh while a
    // key still finds its record. The list is empty when the current mode has no grid or nothing
    // is selected.
    QVector<qint64> keys;
    QAbstractItemView *grid = m.GetCurrentGrid();
    if (!grid || !grid->selectionModel())
        return keys;
    for (const QModelIndex &row : grid->selectionModel()->selectedRows())
        keys << row.data(TableGridModel::KeyRole).toLongLong();
    return keys;
}

BulkResult MainWindowCommands::OperationOnSelectedRows(int Code, bool CheckSelection, const QStringList &AddressList,
                                                         const QString &Text)
{
    // With CheckSelection set, an empty selection is reported to the user by HasSelection and a
    // default result comes back. Without it the call goes on with whatever keys there are.
    if (CheckSelection && !m.HasSelection(true))
        return BulkResult();
    return OperationOnRows(Code, SelectedKeys(), AddressList, Text);
}

BulkResult MainWindowCommands::OperationOnRows(int Code, const QVector<qint64> &Keys, const QStringList &AddressList,
                                                 const QString &Text)
{
    Table *table = m.GetCurrentDataSet();
    if (!table)
        return BulkResult();
    // The bulk engine knows nothing of tables or windows. It gets the keys and a set of callbacks
    // to find a record, act on it, describe it, report progress and handle the transaction; the
    // switch below supplies the action that fits the code.
    BulkRun run;
    run.Keys = Keys;
    run.Display = BulkOperationText(Code, Text);
    const bool several = run.Keys.size() > 1;
    run.Locate = [table](qint64 key) { return LocateByIndex(*table, key); };
    run.Progress = [this](const BulkOperationTexts &d, int position, int total) {
        // The returned value tells whether the run may go on, so a cancel in the progress window
        // reaches the engine through this callback.
        return m.Host().ShowCancellableProgress(d.Caption, d.Text, position, total, d.Animation, true);
    };
    run.Describe = [table] { return DescribeCurrentRecord(*table); };
    run.StartTransaction = [] { theDataModule->StartTransaction(); };
    run.CommitAndRestartTransaction = [] { theDataModule->CommitAndRestartTransaction(); };
    run.CommitTransaction = [] { theDataModule->CommitTransaction(); };
    // Text carries the read state for boMarkMailAccountRead. Anything other than "False" counts as
    // read, an empty text included.
    const bool read = !SameText(Text, QStringLiteral("False"));
    switch (Code) {
    case boDeleteContacts:
        run.Action = [] { RemoveCurrentUserAndSubbedGroups(QStringLiteral("Deletion by Administrator"), true); };
        break;
    case boSetContactField:
        // The request cannot come in as a parameter, so it is read from the member that
        // tbiSetFieldClick fills before it starts the run. CurrentPendingRecord serves
        // boMoveToPending in the same way.
        run.Action = [this] { ApplyContactFieldSetRequest(CurrentFieldSetRequest); };
        break;
    case boFixCapitalization:
        // The three names are changed between one Edit and one Post, so a contact is written once
        // with all of them.
        run.Action = [table] {
            table->Edit();
            for (const QString &name : {FieldNames::Contacts::FirstName, FieldNames::Contacts::LastName,
                                        FieldNames::Contacts::FullName}) {
                Field f = table->FieldByName(name);
                f.SetAsString(CapitalizeWords(f.AsString()));
            }
            table->Post();
        };
        break;
    // The -1 in this and the following actions gives no key of its own: the record has been
    // located by its key before the action is called.
    case boDeleteMessages: run.Action = [table] { DeleteMessageClosingItsViews(table, -1); }; break;
    case boForwardMessages: run.Action = [table, AddressList] { ForwardMessage(table, -1, AddressList); }; break;
    case boMoveToPending: run.Action = [this, table] { SetMessagePending(table, -1, true, CurrentPendingRecord); }; break;
    case boMoveFromPending:
        run.Action = [table] { SetMessagePending(table, -1, false, PendingMessageRecord()); };
        break;
    case boArchiveMessages: run.Action = [table] { ArchiveMessage(table, -1); }; break;
    case boMarkMailAccountRead:
        run.Action = [table, read] {
            Services().messageCommands->MarkMailAccountMessage(
                table->FieldByName(FieldNames::Inbox::MessageID).AsString(), read);
        };
        break;
    // An unknown code leaves before the controls are disabled, so there is nothing to undo.
    default: return BulkResult();
    }
    Hourglass hourglass = ShowHourglass();
    // With several records the grid would otherwise follow the table through every record it
    // visits. A single record skips this and the progress window as well.
    if (several)
        table->DisableControls();
    BulkResult result;
    {
        // The guard sits in an inner scope so that the controls are back and the progress window
        // is gone before the refresh below, and also when the run throws. The end is signalled by
        // a beep above 100 records: 101 beep, 100 do not.
        auto after = qScopeGuard([&] {
            if (several) {
                table->EnableControls();
                m.Host().HideProgress(run.Keys.size() > 100);
            }
        });
        result = RunBulkOperation(run);
    }
    m.UpdateDisplay(true);
    m.RefreshPreview();
    return result;
}

void MainWindowCommands::CommandFrame(int Code, const std::function<void(Table *)> &Single,
                                       const QStringList &AddressList, bool SkipAfterDelete)
{
    // The common course of the commands that change or remove selected records: check the
    // selection, remember where the focus should go, do the work, then put the focus right and
    // refresh. Single handles one record; Code and AddressList describe the same work for the bulk
    // engine.
    if (!m.HasSelection(true))
        return;
    Table *table = m.GetCurrentDataSet();
    if (!table)
        return;
    Hourglass hourglass = ShowHourglass();
    // Where the grid's focus goes once the selection has left the view (or
    // stays, when it has not): remembered before anything moves.
    if (!SkipAfterDelete && theDataModule && table != theDataModule->tblContacts)
        theDataModule->MessageTableBeforeDelete(*table);
    // Set for a single record as well as for many, and cleared in the guard so that an exception
    // cannot leave it set.
    BulkOperationRunning = true;
    // Runs on each way out, a thrown exception included. The flag is cleared first, then the hook
    // moves the focus, and the refresh comes last so that it shows the final position.
    auto done = qScopeGuard([&] {
        BulkOperationRunning = false;
        if (!SkipAfterDelete && theDataModule) {
            if (table == theDataModule->tblContacts)
                theDataModule->tblContactsAfterDelete(*table);
            else
                theDataModule->MessageTableAfterDelete(*table);
        }
        m.UpdateDisplay(true);
        m.RefreshPreview();
    });
    // One key takes the direct path and lets errors surface as exceptions, while several go
    // through the bulk engine with its progress display and transactions.
    const QVector<qint64> keys = SelectedKeys();
    if (keys.size() == 1) {
        // The record may have disappeared since the grid was filled. Throwing prevents Single from
        // acting on whichever record the table happens to stand on; the caller's wrapper passes
        // the message to the window's handler.
        if (!LocateByIndex(*table, keys.first()))
            throw EVandorError(QStringLiteral("Unable to locate the selected message"));
        Single(table);
    } else {
        OperationOnSelectedRows(Code, true, AddressList, QString());
    }
}

// ---------------------------------------------------------------------------
// Message commands

namespace {
// Packs the two automation calls into one object, so that PrepareSendDialog can make them around
// its window. Commands that open their window directly make the same calls themselves.
DialogBracket BracketOf(MainWindow &m)
{
    return DialogBracket{[&m] { m.Automation().newformpreparation(); },
                          [&m] { m.Automation().AfterDialogDisplay(false, false); }};
}
} // namespace

void MainWindowCommands::tbitReplyClick()
{
    if (!m.HasSelection(true))
        return;
    // With several messages selected, the reply goes to the first key in the selection.
    const QVector<qint64> keys = SelectedKeys();
    if (keys.isEmpty())
        return;
    const DialogBracket bracket = BracketOf(m);
    // A message in the Outbox has not been sent yet, so the command opens it for editing there. In
    // the other views it starts a reply to the selected message.
    if (m.GetCurrentMode() == MainWindow::mmOutbox)
        PrepareSendDialog(false, theDataModule->tblOutbox, keys.first(), false, rmEditOutbox, -1, SmtpAddress(), &bracket);
    else
        PrepareSendDialog(true, m.GetCurrentDataSet(), keys.first(), true, rmReply, -1, SmtpAddress(), &bracket);
}

void MainWindowCommands::tbimNewMessageClick()
{
    // Counted before the window opens, so a message that is then abandoned counts too.
    // UpdateToolbarButtons passes the number to the command rules.
    ++Options().NewMessageUsageCount;
    const DialogBracket bracket = BracketOf(m);
    PrepareSendDialog(false, nullptr, -1, false, rmNewMessage, -1, SmtpAddress(), &bracket);
}

void MainWindowCommands::tbitEmailContactClick()
{
    // Exactly one contact has to be selected; with none or several the command quietly does
    // nothing.
    if (!theDataModule || SelectedKeys().size() != 1)
        return;
    // The address is read from the contacts table's current record, so the table has to be moved
    // to the selected contact first.
    LocateByIndex(*theDataModule->tblContacts, SelectedKeys().first());
    SmtpAddress address;
    theDataModule->GetCurrentContactEmailAddress(address);
    const DialogBracket bracket = BracketOf(m);
    PrepareSendDialog(false, nullptr, -1, false, rmNewMessage, -1, address, &bracket);
}

void MainWindowCommands::tbimCreateContactClick()
{
    m.Automation().newformpreparation();
    // Made straight after the preparation, so the automation gets its closing call even if
    // creating the contact throws.
    auto close = qScopeGuard([this] { m.Automation().AfterDialogDisplay(false, false); });
    CreateContactRecord(SmtpAddress());
}

void MainWindowCommands::tbiViewItemClick()
{
    const int mode = m.GetCurrentMode();
    const QVector<qint64> keys = SelectedKeys();
    // The order of the tests matters: the address is read after the table has been moved to the
    // selected contact. A contact with an empty address is not opened here and ends at the beep
    // below, because the contacts mode (5) lies beyond mmHistory (4).
    if (mode == MainWindow::mmContacts && theDataModule && keys.size() == 1 && LocateByIndex(*theDataModule->tblContacts, keys.first()) &&
        !theDataModule->tblContacts->FieldByName(FieldNames::Contacts::Email).AsString().isEmpty()) {
        m.Automation().newformpreparation();
        auto close = qScopeGuard([this] { m.Automation().AfterDialogDisplay(false, false); });
        EditContactRecord(int(keys.first()));
        return;
    }
    // A single message in the Outbox opens for editing. With several selected this step is passed
    // over and the first of them is displayed like any other message.
    if (mode == MainWindow::mmOutbox && keys.size() == 1) {
        const DialogBracket bracket = BracketOf(m);
        PrepareSendDialog(false, theDataModule->tblOutbox, keys.first(), false, rmEditOutbox, -1, SmtpAddress(), &bracket);
        return;
    }
    if (mode < MainWindow::mmInbox || mode > MainWindow::mmHistory || keys.isEmpty()) {
        QApplication::beep();
        return;
    }
    Table *table = m.GetCurrentDataSet();
    // OpenMessageView is reached when ShowExistingMessageView answers false, which keeps one
    // message from getting a second window.
    if (!ShowExistingMessageView(table, keys.first()))
        OpenMessageView(false, Services().messageGridLink, true, true, keys.first(), table);
}

void MainWindowCommands::ProcessMessages(int Profile, bool PendingOnly)
{
    if (!theDataModule || !theDataModule->DatabaseOpen())
        return;
    m.Automation().newformpreparation();
    Table *inbox = theDataModule->tblInbox;
    // There are several early returns below, and each of them needs the same ending: the index
    // taken off the Inbox, the grid's own order restored and the automation told that the run is
    // over.
    auto always = qScopeGuard([&] {
        try {
            // The guard has an error handler of its own, because an exception leaving it during
            // stack unwinding would end the program. The automation call after it is made in any
            // case.
            inbox->SetIndexName(QString());
            // The grid's order is the table's: a grid showing the Inbox
            // orders it as its columns say again.
            if (TableGridModel *model = m.MessagesModel(); model && model->GetTable() == inbox)
                model->ApplyOrder();
        } catch (const std::exception &e) {
            LogError(Routine("ProcessMessages"), e);
        } catch (...) {
            LogError(Routine("ProcessMessages"), QStringLiteral("Unknown error"));
        }
        m.Automation().AfterDialogDisplay(true, false);
    });
    // Retrieval comes before the ordering and filtering, so that mail which arrives now is part of
    // this run.
    if (Options().chkRetrieveMailBeforeProcess)
        m.Automation().CheckForNewEntries(false);
    // The grid decides the order when it shows the Inbox, unless the options
    // say to keep theirs; orders no index gives number the records first.
    const int mode = m.GetCurrentMode();
    // The Pending view is a filtered Inbox, so both modes count as showing it. In the other modes
    // the grid holds another table, and its order says nothing about the Inbox.
    const bool gridShowsInbox = (mode == MainWindow::mmInbox || mode == MainWindow::mmPending) && m.MessagesModel();
    GridOrderState grid;
    if (gridShowsInbox) {
        const TableGridModel &model = *m.MessagesModel();
        grid.Grouped = !model.GroupColumns().isEmpty();
        if (!model.SortColumns().isEmpty()) {
            // The first sort column leads the order. An index outside the column list yields a
            // default column, and so an empty field name, instead of an invalid access.
            grid.FirstSortField = model.Columns().value(model.SortColumns().first().column).Field;
            grid.FirstSortDescending = model.SortColumns().first().descending;
        }
    }
    const int order =
        ChooseProcessOrder(Options().cmbProcessOrder, gridShowsInbox, Options().chkDontUseInboxOrder, grid);
    try {
        if (order == poGridOrder) {
            // The keys are collected in full before the numbering begins, because that writes to
            // the same table the grid displays. Their position in the list is the order on the
            // screen.
            const TableGridModel &model = *m.MessagesModel();
            QVector<qint64> keys;
            keys.reserve(model.RecordCount());
            for (int row = 0; row < model.RecordCount(); ++row)
                keys.push_back(model.KeyOfRow(row));
            NumberInboxInGridOrder(*inbox, keys);
        } else {
            NumberInboxForOrder(*inbox, order);
        }
        inbox->SetIndexName(ProcessOrderIndexName(order));
    } catch (const std::exception &e) {
        LogError(Routine("ProcessMessages"), e);
        // A failed numbering does not stop the run. The index is taken off and the messages come
        // in the table's own order.
        inbox->SetIndexName(QString());
    }
    if (PendingOnly) {
        // False: only the pending messages (true would show every message).
        theDataModule->SetPendingOnlyFilter(false);
        if (inbox->IsEmpty()) {
            Services().prompter->Message(QStringLiteral("There are no pending messages"), MsgKind::Information, mbOK);
            return;
        }
    } else {
        // The option is stored the other way round: with "unread only" switched on, showRead is
        // false. The filter then leaves out the read messages, and the text below speaks of unread
        // messages.
        const bool showRead = !Options().chkOnlyProcessInboxUnread;
        theDataModule->SetInboxViewFilter(Options().DisplayPendingWhenProcessing, showRead);
        if (inbox->IsEmpty()) {
            Services().prompter->Message(showRead ? QStringLiteral("There are no messages in the Inbox")
                                                  : QStringLiteral("There are no unread messages in the Inbox"),
                                         MsgKind::Information, mbOK);
            return;
        }
    }
    inbox->First();
    // Moves the table to the first message of the wanted profile; the filter itself is unchanged.
    // A number of 0 or below, such as the -1 of the general commands, starts at the first record.
    if (Profile > 0) {
        bool found = false;
        for (; !inbox->Eof(); inbox->Next()) {
            int p = inbox->FieldByName(FieldNames::Inbox::Profile).AsInteger();
            // A message with a profile number below 1 belongs to the default profile. If the
            // default is 2, a message that holds 0 is found when profile 2 is asked for.
            if (p < 1)
                p = GetDefaultProfileIndex();
            if (p == Profile) {
                found = true;
                break;
            }
        }
        if (!found) {
            Services().prompter->Message(QStringLiteral("No messages of the specified Profile were found in the Inbox"),
                                         MsgKind::Information, mbOK);
            return;
        }
    }
    // No key is given (-1): the Inbox goes along with the index, filter and position set above, so
    // nothing may move it in between. The bracket is null because this method makes the automation
    // calls itself.
    PrepareSendDialog(false, inbox, -1, Options().AutomaticallyShowOriginalMessage, rmProcessAll, Profile,
                      SmtpAddress(), nullptr, PendingOnly);
    // Reached when the window was opened; the early returns above leave the date as it was.
    Options().LastCheckDate = Now();
}

void MainWindowCommands::tbitForwardClick() { tbitForwardClick(nullptr); }

void MainWindowCommands::tbitForwardClick(QAction *Item)
{
    if (!m.HasSelection(true))
        return;
    // A quick-forward item carries its recipients in its hint; otherwise ask.
    const QString hint = Item ? Item->statusTip() : QString();
    QStringList list;
    QString caption;
    // An address sign in the hint marks a quick-forward item. The plain button and menu entries
    // pass no item, so the hint is empty and the user is asked.
    if (hint.contains(QLatin1Char('@')))
        ParseForwardRecipients(hint, list, caption);
    else
        AskForwardingRecipients(list, &m);
    // No recipients means that there is nobody to forward to, as when the question was not
    // answered. Nothing has been changed up to here.
    if (list.isEmpty())
        return;
    AddRecentForwardRecipients(list, caption);
    // The list is handed over twice: the function for one message refers to it, and the bulk run
    // gets it as the address list. The reference holds because CommandFrame finishes before the
    // list goes out of scope.
    CommandFrame(boForwardMessages, [&list](Table *t) { ForwardMessage(t, -1, list); }, list);
}

void MainWindowCommands::tbiSkipReply()
{
    // The key and the menus can reach this in any mode, but archiving applies to Inbox records, so
    // other modes leave without a message.
    const int mode = m.GetCurrentMode();
    if (mode != MainWindow::mmInbox && mode != MainWindow::mmPending)
        return;
    CommandFrame(boArchiveMessages, [](Table *t) { ArchiveMessage(t, -1); }, QStringList());
}

void MainWindowCommands::mkDeleteClick()
{
    if (!m.HasSelection(true))
        return;
    const int count = m.SelectedCount();
    const int mode = m.GetCurrentMode();
    // The question appears when the number of records or the user's option calls for it. Any
    // answer other than Yes, closing the box included, leaves the records alone.
    if (DeleteNeedsConfirmation(count, Options().ConfirmSingleItemDeletion) &&
        Services().prompter->Message(DeleteQuestion(count, mode, Options().RetrieveMethod), MsgKind::Confirmation,
                                     mbYesNo) != mrYes)
        return;
    if (mode == MainWindow::mmContacts)
        CommandFrame(boDeleteContacts,
                     [](Table *) { RemoveCurrentUserAndSubbedGroups(QStringLiteral("Admin Delete"), true); },
                     QStringList());
    else
        CommandFrame(boDeleteMessages, [](Table *t) { DeleteMessageClosingItsViews(t, -1); }, QStringList());
}

void MainWindowCommands::tbitPendingClick(const QString &Hint)
{
    const int mode = m.GetCurrentMode();
    if ((mode != MainWindow::mmInbox && mode != MainWindow::mmPending) || !m.HasSelection(true))
        return;
    const QVector<qint64> keys = SelectedKeys();
    Table *inbox = Inbox();
    // The pending state below is read from the table's current record, so the first selected
    // message has to become the current one before it is asked.
    if (!inbox || keys.isEmpty() || !LocateByIndex(*inbox, keys.first()))
        return;
    const bool pendingNow = theDataModule->IsInboxMessagePending();
    // Starts from an empty record, so no value of an earlier message carries over. If the first
    // selected message is pending already, its settings are loaded for the user to change.
    CurrentPendingRecord = PendingMessageRecord();
    if (pendingNow)
        theDataModule->GetInboxPendingSettings(CurrentPendingRecord);
    double days = 0;
    // A hint from the delay menu sets the due date at once: a delay of 2 days gives this moment
    // plus 2. A hint that is no delay, such as the empty one, opens the dialog, and cancelling
    // that ends the command with the messages unchanged.
    if (PendingDelayToDays(Hint, days)) {
        CurrentPendingRecord.DueDate = Now() + days;
    } else if (!ShowPendingMessageDialog(CurrentPendingRecord, !pendingNow)) {
        return;
    }
    // The settings sit in a member because the bulk action reads them there, so one or many
    // messages get the same values. In the Pending view the message stays listed, so the last
    // argument skips the moving of the focus.
    CommandFrame(boMoveToPending, [this](Table *t) { SetMessagePending(t, -1, true, CurrentPendingRecord); },
                 QStringList(), mode == MainWindow::mmPending);
}

void MainWindowCommands::tbitClearPendingClick()
{
    const int mode = m.GetCurrentMode();
    if (mode != MainWindow::mmInbox && mode != MainWindow::mmPending)
        return;
    // An empty record goes with the false, since there are no pending settings to keep once the
    // message returns to the Inbox.
    CommandFrame(boMoveFromPending, [](Table *t) { SetMessagePending(t, -1, false, PendingMessageRecord()); },
                 QStringList());
}

void MainWindowCommands::SetFlagOfSelected(int Flag)
{
    Table *table = m.GetCurrentDataSet();
    const QVector<qint64> keys = SelectedKeys();
    if (!table || keys.isEmpty()) {
        QApplication::beep();
        return;
    }
    // One message is located and flagged through the data module. If it cannot be found, no flag
    // is set, since the table would stand on another record.
    if (keys.size() == 1) {
        if (LocateByIndex(*table, keys.first()))
            theDataModule->SetMessageFlag(table, Flag);
    } else {
        // Several messages are changed in one call that takes their keys as a comma separated
        // text, for example "12,15,20".
        QStringList list;
        for (qint64 k : keys)
            list << QString::number(k);
        SetFlagForMessages(table, list.join(QLatin1Char(',')), Flag);
    }
    m.UpdateDisplay(true);
}

void MainWindowCommands::tbiReadStatusClick(bool Read)
{
    Hourglass hourglass = ShowHourglass();
    // Copied before anything is changed, because the refreshes below alter the selection and the
    // mail account step needs the original keys.
    const QVector<qint64> keys = SelectedKeys();
    if (keys.isEmpty()) {
        QApplication::beep();
        return;
    }
    QStringList list;
    for (qint64 k : keys)
        list << QString::number(k);
    SetInboxMessagesRead(list.join(QLatin1Char(',')), Read);
    m.UpdateFolderCounts();
    // The originals in the IMAP account or the Maildir are marked as well
    // (a POP3 message has none).
    const RetrievalMethod method = Options().RetrieveMethod;
    // Requires that the Inbox table is on show as well, because the message ID is looked up in
    // that table and OperationOnRows works on the current one.
    if ((method == RetrievalMethod::ImapAccount || method == RetrievalMethod::LocalMaildir) &&
        m.GetCurrentDataSet() == Inbox()) {
        if (keys.size() == 1) {
            if (LocateByIndex(*Inbox(), keys.first()))
                Services().messageCommands->MarkMailAccountMessage(
                    Inbox()->FieldByName(FieldNames::Inbox::MessageID).AsString(), Read);
        } else {
            // The rows chosen before the refresh above: it leaves only the
            // focused row selected.
            OperationOnRows(boMarkMailAccountRead, keys, QStringList(),
                            Read ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    m.UpdateDisplay(true);
}

void MainWindowCommands::CopyRecordsToClipboard()
{
    const int mode = m.GetCurrentMode();
    Table *table = m.GetCurrentDataSet();
    // Modes 1 to 5 have a grid with records. The Message Center (0) and the help page (6) have
    // nothing to copy.
    if (!table || mode < 1 || mode > 5)
        return;
    // Contacts and messages keep the name and the address under different field names, so these
    // are chosen once for the whole run.
    const QString addressField = mode == 5 ? FieldNames::Contacts::Email : FieldNames::Message::SenderEmail;
    const QString nameField = mode == 5 ? FieldNames::Contacts::FullName : FieldNames::Message::SenderFullName;
    Hourglass hourglass = ShowHourglass();
    // Resets the shared cancel state, so that a cancel from an earlier run does not stop this one
    // at its first record.
    m.Host().SetProcessingCancelled(AppServices::Running);
    const QVector<qint64> keys = SelectedKeys();
    BeginClipboardText();
    bool cancelled = false;
    for (int i = 0; i < keys.size(); ++i) {
        if (!LocateByIndex(*table, keys[i]))
            continue;
        const QString address = table->FieldByName(addressField).AsString();
        // Progress appears for more than one record, with i + 1 as the position so that it counts
        // from 1. A false answer means cancelled; the lines gathered so far still go to the
        // clipboard, because the closing call below is made either way.
        if (keys.size() > 1 &&
            !m.Host().ShowCancellableProgress(QStringLiteral("Copy Records"),
                                       QStringLiteral("Copying record to clipboard: %1").arg(address), i + 1,
                                       keys.size(), 1001, true)) {
            cancelled = true;
            break;
        }
        const QString line = FormatNameAddress(address, table->FieldByName(nameField).AsString());
        // Records that give no text add no line. The flag tells the clipboard helper that this is
        // the last key of the list.
        if (!line.isEmpty())
            AddClipboardTextLine(line, i == keys.size() - 1);
    }
    Q_UNUSED(cancelled)
    EndClipboardText(false);
    m.Host().HideProgress(false);
}

void MainWindowCommands::SelectAll()
{
    QAbstractItemView *grid = m.GetCurrentGrid();
    if (!grid)
        return;
    Hourglass hourglass = ShowHourglass();
    // The selection change queues one toolbar update, however many rows are selected.
    grid->selectAll();
}

void MainWindowCommands::FixNameCapitalization(bool Ask)
{
    // The bulk action writes contact name fields in the current grid's table, so the command must
    // not run over a message table. It can be reached by key in any mode, which is why the mode is
    // tested here.
    if (m.GetCurrentMode() != MainWindow::mmContacts || !m.HasSelection(true))
        return;
    if (Ask) {
        const QString question =
            QStringLiteral("Do you want to fix the capitalization for the %1 selected entries (e.g. JOHN SMITH will be "
                           "corrected to John Smith)?")
                .arg(m.SelectedCount());
        if (Services().prompter->Message(question, MsgKind::Confirmation, mbYesNo) == mrNo)
            return;
    }
    OperationOnSelectedRows(boFixCapitalization, true, QStringList(), QString());
}

void MainWindowCommands::FindEntry1Click()
{
    bool found = false;
    {
        // The dialog lives in its own scope, so it is gone before the contact's window opens.
        FindContactDialog dialog(&m);
        found = dialog.exec() == mrOK;
    }
    if (!found)
        return;
    m.Automation().newformpreparation();
    auto after = qScopeGuard([this] { m.Automation().AfterDialogDisplay(false, true); });
    EditContactRecord(-1);
}

void MainWindowCommands::tbiSetFieldClick()
{
    // The mode is tested first because the change is made to the records of the current grid.
    if (m.GetCurrentMode() != MainWindow::mmContacts)
        return;
    ContactFieldSetDialog dialog(m.SelectedCount(), &m);
    if (dialog.exec() != mrOK)
        return;
    // Copied out of the dialog into the member from which the bulk action takes it. This has to
    // happen before the run starts.
    CurrentFieldSetRequest = dialog.Request();
    OperationOnSelectedRows(boSetContactField, true, QStringList(), QString());
}

// ---------------------------------------------------------------------------
// Other commands

void MainWindowCommands::tbiTBSendNowClick()
{
    // An empty Outbox makes the command do nothing, without a message.
    if (m.Host().PendingMessagesInOutbox())
        m.Automation().SendAutomatedMessages(true);
}

void MainWindowCommands::tbitDownloadMessagesClick() { m.Automation().CheckForNewEntries(true); }

void MainWindowCommands::OptimizeDatabase1Click()
{
    OptimizeDatabaseDialog dialog(m.Host().SettingsFolder(QStringLiteral("Settings.ini")), &m);
    // The settings are written out before the maintenance can begin, even if the dialog is then
    // cancelled.
    m.Host().Settings().SaveEntries();
    m.Automation().newformpreparation();
    // This guard belongs to the whole method, so the beep and the automation call come after the
    // closing message has been answered, and also when the dialog was cancelled.
    auto always = qScopeGuard([this] {
        m.Host().BeepIfConfigured();
        m.Automation().AfterDialogDisplay(false, false);
    });
    if (dialog.exec() != mrOK)
        return;
    {
        Hourglass hourglass = ShowHourglass();
        // The daily tasks run first, so the maintenance works on the database as they leave it.
        // The scope around both ends the hourglass before the message below.
        m.Automation().PerformDailyTasks();
        RunMaintenance(dialog);
    }
    // Told once the work is over, with the normal cursor.
    Services().prompter->Message(MaintenanceEndText(dialog.RunEnd()),
                                 dialog.RunEnd() == MaintenanceEnd::Finished ? MsgKind::Information : MsgKind::Warning,
                                 mbOK);
}

int MainWindowCommands::ShowImportWizard(const QString &SourceFile, const QString &SourceFolder,
                                         bool IncludeSubfolders, bool FromSetupWizard)
{
    ImportExportServices::ImportPreset preset;
    preset.sourceFile = SourceFile;
    preset.sourceFolder = SourceFolder;
    preset.includeSubfolders = IncludeSubfolders;
    // A given file or folder lets the wizard begin from that source, as for a dropped file. The
    // File menu passes two empty texts, so the wizard starts by asking.
    preset.startFromSource = !SourceFile.isEmpty() || !SourceFolder.isEmpty();
    preset.fromSetupWizard = FromSetupWizard;
    preset.mainMode = m.GetCurrentMode();
    // The window shows what the import added (rows, counts) once it is over.
    int result = 0;
    {
        // The inner scope ends the automation's dialog state and refreshes the window before the
        // response editor can open below.
        m.Automation().newformpreparation();
        const auto after = qScopeGuard([this] { m.Automation().AfterDialogDisplay(true, false); });
        result = Services().importWizard->RunImportWizard(preset);
    }
    // After an import of responses or quick texts the matching page of the editor shows what came
    // in: 0 for responses, 1 for quick texts. Other results are simply returned to the caller.
    if (result == ImportExportServices::ImportedResponses)
        ShowResponseListEditor(0);
    else if (result == ImportExportServices::ImportedQuickTexts)
        ShowResponseListEditor(1);
    return result;
}

void MainWindowCommands::mkOptionsClick()
{
    // The dialog may change the tables the window shows (another retrieval
    // source removes the mail account's Inbox messages): the window shows
    // them as the dialog leaves them, the Message Center's counts included.
    m.Automation().newformpreparation();
    const auto after = qScopeGuard([this] { m.Automation().AfterDialogDisplay(true, false); });
    ShowOptionsDialog();
}

// The user asked for this back up, so both its success and its errors are reported.
void MainWindowCommands::SaveBackUpFile1Click() { BackUpDatabase(true, true); }

void MainWindowCommands::ShowExportWizard(bool PrintMode)
{
    // Export and print share one wizard that differs by PrintMode, and the current mode goes along
    // with it.
    m.Automation().newformpreparation();
    auto close = qScopeGuard([this] { m.Automation().AfterDialogDisplay(false, false); });
    RunExportWizard(PrintMode, m.GetCurrentMode());
}

void MainWindowCommands::ExportMailingListEntries1Click() { ShowExportWizard(false); }

void MainWindowCommands::mkPrintClick() { ShowExportWizard(true); }

void MainWindowCommands::mkDisplayStatsClick()
{
    // The Message Center shows what an import of counts added once the
    // window is closed.
    m.Automation().newformpreparation();
    const auto after = qScopeGuard([this] { m.Automation().AfterDialogDisplay(true, false); });
    RunStatisticsWindow();
}

void MainWindowCommands::tbiGraphSettingsClick()
{
    // The dialog works on a copy of the chart options. They are written back when it is accepted,
    // so a cancel leaves the chart as it was.
    GraphSettings settings;
    settings.Style = Options().MainChartStyle;
    settings.WeekCount = Options().MainChartWeekCount;
    settings.GradientColor = Options().MainChartGradientColor;
    settings.ShowLegend = Options().MainChartShowLegend;
    settings.StackBars = Options().MainChartStackedBars;
    settings.VisibleBars = Options().MainChartVisibleBars;
    if (!RunGraphSettings(settings))
        return;
    Options().MainChartStyle = settings.Style;
    Options().MainChartWeekCount = settings.WeekCount;
    Options().MainChartGradientColor = settings.GradientColor;
    Options().MainChartShowLegend = settings.ShowLegend;
    Options().MainChartStackedBars = settings.StackBars;
    // The stored text is kept at exactly four characters, so that it can be read by position. A
    // shorter one is replaced by "1110", and a longer one is cut: "11011" becomes "1101".
    Options().MainChartVisibleBars =
        settings.VisibleBars.size() < 4 ? QStringLiteral("1110") : settings.VisibleBars.left(4);
    m.UpdateWeeklyStatsDisplay();
}

void MainWindowCommands::tbiWebsiteClick(const QString &Address)
{
    Hourglass hourglass = ShowHourglass();
    OpenWebSite(Address);
}

void MainWindowCommands::ShowSettingsFolderNotice()
{
    const QString folder = m.Host().SettingsFolder();
    if (Services().prompter->Message(QStringLiteral("Your settings and database are located in the folder: ") + CRLF2 +
                                         folder + CRLF2 + QStringLiteral("Do you want to view this folder?"),
                                     MsgKind::Confirmation, mbYesNo) == mrYes)
        Services().desktop->OpenUrl(QUrl::fromLocalFile(folder));
}

bool MainWindowCommands::PromptToModifyAddress(const QString &OldAddress, const QString &NewAddress)
{
    m.Automation().newformpreparation();
    auto close = qScopeGuard([this] { m.Automation().AfterDialogDisplay(false, false); });
    QString oldText = OldAddress;
    QString newText = NewAddress;
    // Comes back until both addresses are filled in or the dialog is cancelled. The two texts keep
    // what the user typed, so a refused entry does not have to be typed again.
    while (RunChangeAddressDialog(oldText, newText)) {
        // An empty address would wipe the contact's address: it is refused
        // and the dialog comes again.
        if (Trim(newText).isEmpty() || Trim(oldText).isEmpty()) {
            Services().prompter->Message(QStringLiteral("You have not specified an e-mail address."),
                                         MsgKind::Information, mbOK);
            continue;
        }
        ChangeContactEmailAddress(MakeSmtpAddress(oldText, QString()), MakeSmtpAddress(newText, QString()), true);
        return true;
    }
    return false;
}

void MainWindowCommands::mkUpdateEmailClick()
{
    QString old;
    const int mode = m.GetCurrentMode();
    // Offers the address of the current contact as the old one when the contact grid has a
    // selection. Without one the dialog opens with both fields empty.
    if (mode >= 1 && mode <= 5 && theDataModule && m.dxgRespondents && m.dxgRespondents->selectionModel() &&
        m.dxgRespondents->selectionModel()->hasSelection())
        old = theDataModule->tblContacts->FieldByName(FieldNames::Contacts::Email).AsString();
    PromptToModifyAddress(old, QString());
}

bool MainWindowCommands::ExportGridToFile(QAbstractItemView *Grid)
{
    if (!Grid || !Grid->model())
        return false;
    QString file = Services().prompter->SaveFile(
        QString(), QString(),
        QStringLiteral("Comma Separated Text File (*.csv)|*.csv|Microsoft Excel Worksheet (*.xls)|*.xls|HTML File "
                       "(*.htm; *.html)|*.htm; *.html"),
        QStringLiteral("Export.csv"));
    // An empty name means that the user cancelled, which returns false without a message.
    if (file.isEmpty())
        return false;
    // A name without an extension becomes a CSV file: "Report" turns into "Report.csv". This
    // precedes the overwrite check, which has to see the final name.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    if (!CheckOverwriteFile(file))
        return false;
    Hourglass hourglass = ShowHourglass();
    // The columns that have a caption, in the order the grid shows them.
    QVector<int> columns;
    QAbstractItemModel *model = Grid->model();
    auto *tree = qobject_cast<QTreeView *>(Grid);
    for (int visual = 0; visual < model->columnCount(); ++visual) {
        // The header translates the position on the screen into the model's column: if column 3
        // was dragged to the front, position 0 gives 3. A view that is no tree has no such header
        // here, so its columns are taken in the model's order.
        const int logical = tree ? tree->header()->logicalIndex(visual) : visual;
        if (tree && tree->header()->isSectionHidden(logical))
            continue;
        if (!model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty())
            columns << logical;
    }
    bool ok = false;
    try {
        ok = WriteGridToFile(*model, columns, file);
    } catch (const std::exception &e) {
        LogError(Routine("ExportGridToFile"), e);
        // A thrown error is logged and then treated like a failed write, so that both lead to the
        // one message below.
        ok = false;
    }
    if (!ok)
        Services().prompter->Message(QStringLiteral("An error was encountered saving your file"), MsgKind::Warning,
                                     mbOK);
    return ok;
}

// ---------------------------------------------------------------------------
// Tray and second starts

void MainWindowCommands::SendToSystemTray(bool ToTray)
{
    // The placement neither restores on the show nor saves while the window
    // is hidden or minimised: the place it had when it was shown stays stored.
    TrayTransition = true;
    FormPlacement *placement = m.FormPlacement1;
    if (placement)
        placement->SetActive(false);
    // Restores the state on each way out. The placement becomes active again when the window was
    // brought back, and stays suspended while it is in the tray.
    auto done = qScopeGuard([placement, ToTray] {
        if (placement)
            placement->SetActive(!ToTray);
        TrayTransition = false;
    });
    const bool tray = TrayAvailable();
    if (ToTray) {
        // The place is stored on the way from the screen to the tray. A second request while the
        // window is there already would store the place of a hidden window, so it is skipped.
        if (placement && !m_inTray)
            placement->SaveFormPlacement();
        m.Host().ResetApplicationTitle();
        TrayIcon->setToolTip(AppTitle + QStringLiteral(", ") + ProductDescription);
        if (tray)
            m.hide();
        else
            m.showMinimized();   // no tray on this desktop: the taskbar keeps the window
    } else {
        // Showing a minimised window would leave it minimised, so it is restored first and then
        // brought to the front.
        if (m.isMinimized())
            m.showNormal();
        m.show();
        m.raise();
        m.activateWindow();
    }
    // Remembered even when the desktop has no tray and the window was just minimised, so that a
    // second start knows to bring it back. The icon needs a real tray to be shown.
    m_inTray = ToTray;
    TrayIcon->setVisible(ToTray && tray);
}

void MainWindowCommands::pukOpenQVMClick()
{
    SendToSystemTray(false);
    if (m.isMinimized())
        m.showNormal();
}

// Takes the same way as the close box. ExitRequested stays unset here, which is what tells this
// apart from a real exit.
void MainWindowCommands::mkSystemtrayClick() { m.close(); }

void MainWindowCommands::AnotherInstanceStarted(const QStringList &Params)
{
    const Routine routine("OneInstanceInstanceStarted");
    Log(routine, QStringLiteral("Start"));
    // The gate gets the millisecond clock and decides whether this start is acted on. A refused
    // start changes nothing, not even the window.
    if (!m_startGate.Accept(TickCount()))
        return;
    // Missing parameters become empty texts, so the code below needs no count.
    const QString p1 = Params.value(0), p2 = Params.value(1), p3 = Params.value(2);
    // A second start brings the window back, out of the tray or minimised
    // (a maximised window stays maximised), and in front; one that sends it
    // to the tray does not.
    if (m_inTray) {
        if (!HasTraySwitch(p1, p2, p3))
            pukOpenQVMClick();
    } else if (!(HasTraySwitch(p1, p2, p3) && Options().CloseToTray)) {
        // Takes away the minimised bit alone and leaves the others as they are.
        if (m.isMinimized())
            m.setWindowState(m.windowState() & ~Qt::WindowMinimized);
        m.show();
        m.raise();
        m.activateWindow();
    }
    // True when no modal dialog is open. A start without parameters passes in either case, since
    // DelayedProcessParams returns at once for it; so the busy message appears when there was
    // something to do.
    const bool active = QApplication::activeModalWidget() == nullptr;
    if (Params.isEmpty() || active)
        DelayedProcessParams(p1, p2, p3);
    else
        Services().prompter->Message(QStringLiteral("Vandor Relay is busy with another task.  Display the main Vandor "
                                                    "Relay window and try again."),
                                     MsgKind::Information, mbOK);
}

void MainWindowCommands::DelayedProcessParams(const QString &P1, const QString &P2, const QString &P3)
{
    const Routine routine("DelayedProcessParams");
    // There is room for one set of parameters. While it waits or is being worked on, later ones
    // are dropped and not queued.
    if (m_paramsPending) {
        Log(routine, QStringLiteral("Pending ProcessParams"));
        return;
    }
    Log(routine, QStringLiteral("Param1: ") + P1);
    Log(routine, QStringLiteral("Param2: ") + P2);
    // Nothing to process: no parameter at all, or "/M" in either case of the letter.
    if (P1.isEmpty() || UpperCase(P1) == QLatin1String("/M"))
        return;
    // Kept in a member because the hourglass has to outlast this method, up to the end of the
    // posted step.
    m_paramsHourglass = ShowHourglass();
    m_p1 = P1;
    m_p2 = P2;
    m_p3 = P3;
    m_paramsPending = true;
    // Posted, so that the caller can return first; the parameters may open a window that stays up
    // for a long time.
    QTimer::singleShot(0, this, [this] { WMProcessStartUpParams(); });
}

void MainWindowCommands::WMProcessStartUpParams()
{
    Log(Routine("WMProcessStartUpParams"), QStringLiteral("calling ProcessParams"));
    // The pending mark falls when the processing is over, including any window it opened, so
    // parameters that arrive meanwhile are turned away. Assigning an empty hourglass lets go of
    // the one that was held.
    auto clear = qScopeGuard([this] {
        m_paramsPending = false;
        m_paramsHourglass = Hourglass();
    });
    try {
        ProcessParams(m_p1, m_p2, m_p3);
    } catch (const std::exception &e) {
        // This runs from a timer, with no command wrapper around it, so exceptions have to be
        // caught here.
        m.AppException(&e);
    }
}

void MainWindowCommands::ProcessParams(const QString &P1, const QString &P2, const QString &P3)
{
    // The decision depends on the tray option and on whether the window is in the tray now, as
    // well as on the parameters. It is made here, after the posting, and so sees the state at the
    // time of processing.
    switch (ParamsAction(P1, P2, P3, Options().CloseToTray, m_inTray)) {
    case ParamAction::ProcessMessages: ProcessMessages(-1, false); break;
    case ParamAction::OpenFile: OpenFileParam(P1); break;
    case ParamAction::ToTray: SendToSystemTray(true); break;
    case ParamAction::None: break;
    }
}

void MainWindowCommands::OpenFileParam(const QString &FileName)
{
    // Dropped files and files named on the command line both end here. A file of an unknown kind
    // is passed over without a message.
    if (IsImportableFile(FileName))
        ShowImportWizard(FileName, QString(), false);
}
