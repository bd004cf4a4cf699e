/*
 * Shows one stored message in a window of its own and runs the message commands on it.
 * OpenMessageView creates the window, gives it a source and its permitted commands, then shows it;
 * the first showEvent puts the table on the message and loads it through View. Reply, forward,
 * archive and delete end in AfterAction, which loads the table's current record or closes the
 * window, so the table's position decides what appears next. A shared list of open windows lets
 * commands find, raise or close others on the same message.
 */
#include "respond/ui/MessageViewWindow.h"
#include "platform/ProgramServices.h"
#include "settings/HelpTopics.h"
#include "mail/PendingDelays.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "mail/ui/PendingMessageDialog.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "respond/ResponseComposerHost.h"
#include "respond/RespondHostRegister.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/QuickForwardMenu.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/DatePeriods.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/ControlRoutines.h"
#include "shell/MessageCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

namespace {

// The open windows, oldest first.
QList<MessageViewWindow *> &Views()
{
    // The list borrows its pointers: the constructor appends, and both closeEvent and the
    // destructor remove.
    static QList<MessageViewWindow *> views;
    return views;
}

QString Cut(const QString &subject)
{
    // A subject of blanks alone counts as empty. The trimming serves this test only; any other
    // subject is cut with its blanks in place.
    if (subject.trimmed().isEmpty())
        return QStringLiteral("Untitled");
    // Cut as the composer cuts its heading: 57 characters and "...".
    return TruncateWithEllipsis(subject, 60);
}

// The main window's bracket around the respond window.
DialogBracket GridBracket(MessageGridLink *grid)
{
    if (!grid)
        return {};
    // Both functions hold the raw grid pointer, so the grid must outlive the bracket.
    return {[grid] { grid->BeforeModalWindow(); }, [grid] { grid->AfterModalWindow(); }};
}

} // namespace

MessageViewWindow::MessageViewWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("dlgMessageView"));
    // An accepted close schedules the deletion for when control returns to the event loop. A
    // command that runs a dialog can therefore lose its window before it resumes, which is why
    // some handlers below hold a QPointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("View Message"));
    resize(780, 580);

    tbrMain = new QToolBar(QStringLiteral("View Message"), this);
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setMovable(false);
    tbrMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrMain->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, tbrMain);

    QStyle *s = style();
    tbiReply = AddButton("tbiReply", QStringLiteral("Reply"), QStringLiteral("Reply to this message"), 5,
                         QKeySequence(Qt::ALT | Qt::Key_R));
    connect(tbiReply, &QAction::triggered, this, &MessageViewWindow::tbiReplyClick);

    tbiForward = AddButton("tbiForward", QStringLiteral("Forward"),
                           QStringLiteral("Forward this message to another recipient"), 6,
                           QKeySequence(Qt::ALT | Qt::Key_F));
    // A null item stands for the button itself, as opposed to an entry of its menu.
    connect(tbiForward, &QAction::triggered, this, [this] { tbiForwardClick(nullptr); });
    popForward = new QMenu(this);
    popForward->setObjectName(QStringLiteral("popForward"));
    // The menu is filled at each opening, not once here, and the chosen entry goes to the same
    // handler as the button.
    connect(popForward, &QMenu::aboutToShow, this, [this] {
        BuildQuickForwardMenu(popForward, [this](QAction *item) { tbiForwardClick(item); }, this);
    });
    tbiForward->setMenu(popForward);

    tbiPending = AddButton("tbiPending", QStringLiteral("Pending"),
                           QStringLiteral("Move this message to the pending message folder for reply at a later date"),
                           7, QKeySequence(Qt::ALT | Qt::Key_P));
    connect(tbiPending, &QAction::triggered, this, [this] { tbiPendingClick(nullptr); });
    popPending = new QMenu(this);
    popPending->setObjectName(QStringLiteral("popPending"));
    for (const PendingDelayItem &d : PendingDelayItems()) {
        QAction *item = popPending->addAction(d.Caption());
        item->setObjectName(d.ObjectName);
        item->setStatusTip(d.Delay);
        // The item itself is passed on, so its object name and delay text reach
        // MoveMessageToPendingWithDelay with it. The menu owns the item, which keeps the captured
        // pointer valid as long as the menu lives.
        connect(item, &QAction::triggered, this, [this, item] { tbiPendingClick(item); });
    }
    popPending->addSeparator();
    tbiClearPending = popPending->addAction(QStringLiteral("Move to Inbox/Clear Pending Status"));
    tbiClearPending->setObjectName(QStringLiteral("tbiClearPending"));
    connect(tbiClearPending, &QAction::triggered, this, &MessageViewWindow::tbiClearPendingClick);
    // Decided at each opening, since the window can move between pending and other messages. View
    // is assigned further down, before this can run.
    connect(popPending, &QMenu::aboutToShow, this, [this] { tbiClearPending->setVisible(View->IsPending()); });
    tbiPending->setMenu(popPending);

    tbiArchive = AddButton("tbiArchive", QStringLiteral("Archive"),
                           QStringLiteral("Move this message to your History folder without a reply"), 8,
                           QKeySequence(Qt::ALT | Qt::Key_A));
    connect(tbiArchive, &QAction::triggered, this, &MessageViewWindow::tbiArchiveClick);
    tbiDelete = AddButton("tbiDelete", QStringLiteral("Delete"), QStringLiteral("Remove this message"), 9,
                          QKeySequence(Qt::ALT | Qt::Key_D));
    connect(tbiDelete, &QAction::triggered, this, &MessageViewWindow::tbiDeleteClick);
    tbrMain->addSeparator();
    // Image -1 makes AddButton leave the icon unset; a style icon follows.
    tbiPrevious = AddButton("tbiPrevious", QStringLiteral("Previous"), QStringLiteral("Show the previous message"),
                            -1, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    tbiPrevious->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    connect(tbiPrevious, &QAction::triggered, this, [this] { NavigateClick(false); });
    tbiNext = AddButton("tbiNext", QStringLiteral("Next"), QStringLiteral("Show the next message"), -1,
                        QKeySequence(Qt::CTRL | Qt::Key_Period));
    tbiNext->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    connect(tbiNext, &QAction::triggered, this, [this] { NavigateClick(true); });
    tbrMain->addSeparator();
    tbiSave = AddButton("tbiSave", QStringLiteral("Save Message..."), QStringLiteral("Save Message..."),
                        -1, QKeySequence(Qt::CTRL | Qt::Key_S));
    tbiSave->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(tbiSave, &QAction::triggered, this, [this] { View->SaveMessage(); });
    tbiPrint = AddButton("tbiPrint", QStringLiteral("Print Message..."), QStringLiteral("Print Message..."), -1,
                         QKeySequence(Qt::CTRL | Qt::Key_P));
    tbiPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), s->standardIcon(QStyle::SP_FileIcon)));
    connect(tbiPrint, &QAction::triggered, this, [this] { View->Editor->PrintMessage(); });
    tbiHelp = AddButton("tbiHelp", QStringLiteral("Help"), QStringLiteral("Display Help"), 16, QKeySequence());
    connect(tbiHelp, &QAction::triggered, this, [] { ShowHelpTopic(HelpTopics::ViewMessage); });
    // The items with menus open them from an arrow beside the button.
    for (QAction *a : {tbiForward, tbiPending})
        if (auto *button = qobject_cast<QToolButton *>(tbrMain->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    // Save, Print and Help show their images only (their texts are their tips).
    for (QAction *a : {tbiSave, tbiPrint, tbiHelp})
        if (auto *button = qobject_cast<QToolButton *>(tbrMain->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);

    pnlMessage = new QWidget(this);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto *layout = new QVBoxLayout(pnlMessage);
    layout->setContentsMargins(0, 0, 0, 0);
    View = new ReadOnlyMessageView(pnlMessage);
    View->Editor->SetDetectURLs(true);
    // The grid is looked up when the question is asked, so one given later through SetSource is
    // used. Without a grid of its own the window asks the program's link.
    View->CheckOverwriteFile = [this](const QString &file) {
        return m_grid ? m_grid->CheckOverwriteFile(file) : Services().messageGridLink->CheckOverwriteFile(file);
    };
    layout->addWidget(View);
    setCentralWidget(pnlMessage);
    View->show();

    // The window's keys, wherever the focus is inside it.
    const struct {
        QKeySequence keys;
        std::function<void()> run;
    } keys[] = {{QKeySequence(Qt::Key_Escape), [this] { close(); }},
                {QKeySequence(Qt::Key_F12), [this] { tbiSave->trigger(); }},
                {QKeySequence(Qt::Key_F1), [this] { tbiHelp->trigger(); }},
                {QKeySequence(Qt::CTRL | Qt::Key_D), [this] { tbiDelete->trigger(); }},
                {QKeySequence(Qt::CTRL | Qt::Key_F), [this] { tbiForward->trigger(); }},
                {QKeySequence(Qt::CTRL | Qt::Key_R), [this] { tbiReply->trigger(); }},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] { tbiPending->trigger(); }}};
    // These sequences must differ from the ones given to AddButton: Qt treats two matches in the
    // same window as ambiguous and activates neither normally.
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // The connection stores its own copy of the function, so it outlives the local array.
        connect(shortcut, &QShortcut::activated, this, k.run);
    }
    Views().append(this);
}

// After a normal close the entry is already gone and this removes nothing; it matters for a window
// destroyed without being closed.
MessageViewWindow::~MessageViewWindow() { Views().removeAll(this); }

QAction *MessageViewWindow::AddButton(const char *name, const QString &caption, const QString &hint, int image,
                                    const QKeySequence &shortcut)
{
    QAction *a = tbrMain->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (image >= 0)
        a->setIcon(ImageRegistry::Icon(ImageList::Toolbar, image));
    // Help passes an empty sequence and gets no key here; its F1 comes from the constructor's
    // table of keys.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

// Records the source without loading the message; the first showEvent or a call to LoadMessage
// does that. Grid and table are borrowed and must outlive their use by the window.
void MessageViewWindow::SetSource(MessageGridLink *grid, Table *table, qint64 index)
{
    m_grid = grid;
    m_table = table;
    m_index = index;
    View->SetMessageTable(table);
}

void MessageViewWindow::UpdateCommands(bool allowReply, bool allowPending, bool allowArchive, bool allowNavigation)
{
    m_allowReply = allowReply;
    m_allowNavigation = allowNavigation;
    // Reply needs both the caller's permission and a respond host that is not already showing. The
    // host is asked at this moment and not watched afterwards.
    tbiReply->setEnabled(allowReply && !Services().respondHostRegister->Showing());
    tbiForward->setEnabled(true);
    tbiDelete->setEnabled(true);
    tbiPending->setEnabled(allowPending);
    tbiArchive->setEnabled(allowArchive);
    tbiPrevious->setVisible(allowNavigation);
    tbiNext->setVisible(allowNavigation);
}

Table *MessageViewWindow::GetMessageTable() const { return View->MessageTable(); }

// While View reports a negative index, the one from SetSource stands in, so a window that has not
// loaded its message yet can still be found by it.
qint64 MessageViewWindow::GetMessageIndex() const { return View->MessageIndex() >= 0 ? View->MessageIndex() : m_index; }

bool MessageViewWindow::LoadMessage()
{
    // View receives the Next and Previous actions only when there is a grid and navigation is
    // allowed; otherwise it gets null for both.
    const bool grid = m_grid && m_allowNavigation;
    if (!View->ReloadMessage(grid ? tbiNext : nullptr, grid ? tbiPrevious : nullptr))
        return false;
    // The table may have moved since SetSource, so the index is taken from the record that was
    // actually loaded. A failed load returns above and keeps the old index, title and icon.
    m_index = View->MessageIndex();
    UpdateCaption();
    UpdateIcon();
    return true;
}

void MessageViewWindow::UpdateCaption()
{
    QString caption = Cut(View->Message().Subject);
    // A pending message without a due date, stored as 0 or NoDueDate, gets no suffix.
    if (View->IsPending() && View->DueDate() > 0 && View->DueDate() != NoDueDate)
        caption += QStringLiteral(" (Due: ") + RelativeDayText(View->DueDate(), Now()) + QLatin1Char(')');
    setWindowTitle(caption);
}

void MessageViewWindow::UpdateIcon()
{
    QIcon icon;
    // Flags count from 1 but the Reminder images from 0, so flag 3 takes image 2. A pending
    // message with a flag below 1 takes the general Grid image instead.
    if (View->IsPending())
        icon = View->Flag() < 1 ? ImageRegistry::Icon(ImageList::Grid, 149)
                                : ImageRegistry::Icon(ImageList::Reminder, View->Flag() - 1);
    else
        icon = ImageRegistry::Icon(ImageList::Grid, View->HistoryImage());
    setWindowIcon(icon);
}

void MessageViewWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later show events, such as those after hiding the window, leave its size, place and message
    // alone.
    if (m_shownOnce)
        return;
    // closeEvent tests this too, so a window closed without ever being shown does not overwrite
    // the stored size.
    m_shownOnce = true;
    const LiveSettings &o = Options();
    // A stored width of 50 or less counts as no stored size and leaves the constructor's 780 by
    // 580. The width alone decides for both values.
    if (o.ViewMessageDlgSizeX > 50)
        resize(o.ViewMessageDlgSizeX, o.ViewMessageDlgSizeY);
    // A window of its own, in the middle of the screen rather than its corner.
    CentreOnScreen(this);
    // The view reads the table's current record: the window's message.
    if (m_table && m_index >= 0 && m_table->Active() && m_table->CurrentKey() != m_index)
        m_table->GotoKey(m_index);
    // A failed load is logged and the window stays open.
    if (!LoadMessage())
        Log(Routine("TdlgMessageView"), QStringLiteral("The message could not be loaded"));
}

void MessageViewWindow::closeEvent(QCloseEvent *event)
{
    if (m_shownOnce) {
        Options().ViewMessageDlgSizeX = width();
        Options().ViewMessageDlgSizeY = height();
    }
    // The destructor runs later than this, so the list entry is dropped below as soon as the close
    // is accepted; otherwise a search could still match the closed window.
    QMainWindow::closeEvent(event);
    // A closed window no longer counts as showing its message.
    if (event->isAccepted())
        Views().removeAll(this);
}

// ---- commands ---------------------------------------------------------------

void MessageViewWindow::AfterAction()
{
    // LoadMessage stands last so that it runs only for an Inbox window with navigation. It shows
    // whatever record the table is on after the command; when there is nothing to load, the window
    // closes like those on other tables.
    if (m_allowNavigation && theDataModule && m_table == theDataModule->tblInbox && LoadMessage())
        return;
    close();
}

void MessageViewWindow::tbiReplyClick()
{
    if (!tbiReply->isEnabled() || !m_table)
        return;
    // Becomes null if the window is destroyed while the composer is open; no member may be touched
    // after the call until this has been tested.
    QPointer<MessageViewWindow> self(this);
    // Passed on by address, so it is valid only until this handler returns.
    const DialogBracket bracket = GridBracket(m_grid ? m_grid : Services().messageGridLink);
    // Stays 0 when PrepareSendDialog throws, so a failed reply leaves the window on its message.
    int processed = 0;
    try {
        processed = PrepareSendDialog(true, m_table, GetMessageIndex(), true, rmReply, -1, SmtpAddress(), &bracket);
    } catch (const std::exception &e) {
        LogError(Routine("tbiReplyClick"), e);
        ShowError(ErrorText(e));
    }
    if (self && processed > 0)
        AfterAction();
}

void MessageViewWindow::tbiForwardClick(QAction *item)
{
    QPointer<MessageViewWindow> self(this);
    bool forwarded = false;
    try {
        forwarded = ForwardFromMenuItem(item, m_table, GetMessageIndex());
    } catch (const std::exception &e) {
        LogError(Routine("tbiForwardClick"), e);
        ShowError(ErrorText(e));
    }
    // An exception leaves forwarded false, so the window moves on only after a reported success,
    // and only if it still exists.
    if (self && forwarded)
        AfterAction();
}

void MessageViewWindow::tbiPendingClick(QAction *item)
{
    if (!tbiPending->isEnabled() || !m_table)
        return;
    QPointer<MessageViewWindow> self(this);
    // Read before the move, because the table may stand on another record afterwards. If the same
    // id is still current below, a reload would show the same message again, so the grid is
    // stepped; if the id differs, the table has already moved and AfterAction can load its record.
    const qint64 id = View->InternalMessageID();
    bool done = false;
    try {
        // The move is given the table but no index, so the table must first stand on this window's
        // message; the grid or another window may have moved it. If the message cannot be found,
        // nothing is moved.
        if (m_table->CurrentKey() != GetMessageIndex() && !m_table->GotoKey(GetMessageIndex()))
            return;
        done = MoveMessageToPendingWithDelay(item, m_table);
    } catch (const std::exception &e) {
        LogError(Routine("tbiPendingClick"), e);
        ShowError(ErrorText(e));
    }
    if (!self || !done)
        return;
    // Still on the message (it stays in the Inbox as pending): step on.
    if (m_table->Active() && !m_table->IsEmpty()
        && m_table->FieldByName(FieldNames::Message::InternalMessageID).AsInteger() == id)
        NavigateClick(true);
    else
        AfterAction();
}

void MessageViewWindow::tbiClearPendingClick()
{
    try {
        // The record carries no due date (0) and no flag (-1), to go with the false that takes the
        // pending state away.
        PendingMessageRecord record;
        record.DueDate = 0;
        record.Flag = -1;
        // The window stays on its message here: the reload refreshes its title and icon, and
        // AfterAction is not called.
        if (SetMessagePending(m_table, GetMessageIndex(), false, record))
            LoadMessage();
    } catch (const std::exception &e) {
        LogError(Routine("tbiClearPendingClick"), e);
        ShowError(ErrorText(e));
    }
}

void MessageViewWindow::tbiArchiveClick()
{
    if (!tbiArchive->isEnabled())
        return;
    bool done = false;
    try {
        done = ArchiveMessage(m_table, GetMessageIndex());
    } catch (const std::exception &e) {
        LogError(Routine("tbiArchiveClick"), e);
        ShowError(ErrorText(e));
    }
    // Resync comes first, so the grid has re-read its data set before AfterAction loads the next
    // message and offers Next and Previous again.
    if (done) {
        (m_grid ? m_grid : Services().messageGridLink)->Resync();
        AfterAction();
    }
}

void MessageViewWindow::tbiDeleteClick()
{
    // With the option off the deletion starts at once. With it on, every answer other than Yes
    // leaves the message alone.
    if (Options().ConfirmSingleItemDeletion
        && Services().prompter->Message(QStringLiteral("Are you sure you want to delete the current message?"),
                                        MsgKind::Confirmation, mbYesNo, QStringLiteral("Confirm Deletion"))
               != mrYes)
        return;
    // An exception and a plain refusal both leave this false and share the error message below,
    // after which the window closes.
    bool done = false;
    try {
        // Other windows on the message close; this one moves on.
        done = DeleteMessage(m_table, GetMessageIndex(),
                             [this](Table *table, qint64 index) { FindMessageViewWindow(table, index, this, true); });
    } catch (const std::exception &e) {
        LogError(Routine("tbiDeleteClick"), e);
    }
    if (!done) {
        Services().prompter->Message(QStringLiteral("An error was encountered removing the current message."),
                                     MsgKind::Error, mbOK, QStringLiteral("Error!"));
        close();
        return;
    }
    (m_grid ? m_grid : Services().messageGridLink)->Resync();
    AfterAction();
}

void MessageViewWindow::NavigateClick(bool next)
{
    MessageGridLink *grid = m_grid;
    // The tests run left to right, so the grid moves only when its focused row is this window's
    // message; a step from elsewhere would land on an unrelated neighbour. Having no grid, another
    // focused row or no further row closes the window.
    if (!grid || !View->IsFocusedInGrid() || !(next ? grid->GotoNext() : grid->GotoPrevious())) {
        close();
        return;
    }
    const qint64 index = grid->FocusedIndex();
    // When another window already shows the new row, that one comes to the front and this one,
    // passed as the exception, closes. Stepping thus does not open a second view of a message.
    if (ShowExistingMessageView(m_table, index, this))
        return;
    // The grid's step made the new record the table's current one, which is what gets loaded.
    if (!LoadMessage())
        close();
}

// ---- the open windows ------------------------------------------------------------

QList<MessageViewWindow *> OpenMessageViews() { return Views(); }

bool FindMessageViewWindow(Table *table, qint64 index, MessageViewWindow *except, bool closeIt)
{
    bool found = false;
    // A copy, because close() takes windows out of the shared list while this loop runs.
    const QList<MessageViewWindow *> views = Views();
    for (MessageViewWindow *view : views) {
        // The table is compared as well as the index, since an index identifies a message only
        // within its table.
        if (view == except || view->GetMessageTable() != table || view->GetMessageIndex() != index)
            continue;
        found = true;
        // When closing, the loop goes on to further matches and never reaches the lines below, so
        // the excepted window stays open.
        if (closeIt) {
            view->close();
            continue;
        }
        // Closed before the found window is raised, so that the activation below comes last.
        if (except)
            except->close();
        // Raising alone does not bring back a minimized window.
        if (view->isMinimized())
            view->showNormal();
        view->raise();
        view->activateWindow();
        break;
    }
    return found;
}

bool ShowExistingMessageView(Table *table, qint64 index, MessageViewWindow *except)
{
    return FindMessageViewWindow(table, index, except, false);
}

// No window is excepted, so a view that is itself in use on the message closes too.
void CloseMessageViewWindows(Table *table, qint64 index) { FindMessageViewWindow(table, index, nullptr, true); }

bool DeleteMessageClosingItsViews(Table *table, qint64 index)
{
    // Unlike tbiDeleteClick, which spares its own window, this hands over a callback that closes
    // all views of the message.
    return DeleteMessage(table, index, CloseMessageViewWindows);
}

MessageViewWindow *OpenMessageView(bool locate, MessageGridLink *grid, bool allowReply, bool showPrevNext,
                                 qint64 index, Table *table)
{
    // The data module is needed both to locate the record and to tell the Inbox and History tables
    // apart below.
    if (!table || !theDataModule)
        return nullptr;
    // Without locate the record is not checked here; the first showEvent goes to its key if the
    // table stands elsewhere.
    if (locate && !theDataModule->LocateMessageByIndex(table, index, true, true))
        return nullptr;
    // Created without a parent: the window frees itself on closing, so the returned pointer is
    // borrowed and valid only until then.
    auto *view = new MessageViewWindow();
    // The source and the commands must be set before show(), because the first showEvent loads
    // with the table, index and navigation setting given here.
    view->SetSource(grid, table, index);
    // An Inbox message can be made pending and archived, a History message neither, and one from
    // another table can only be archived.
    view->UpdateCommands(allowReply, table == theDataModule->tblInbox, table != theDataModule->tblHistory, showPrevNext);
    // Opened from a modal dialog (the contact record's History page, the
    // respond window's history search): the window stays a window of its
    // own that outlives the dialog, but is transient for it, so that the
    // dialog's modality lets the user work in it and the window manager
    // keeps it in front of the dialog (X11 names the transient parent of
    // dialog windows only).
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // Changing the flags can recreate the native window, so this precedes both the handle and
        // show().
        view->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // Forces the native window into being; before that windowHandle() can be null and there
        // would be nothing to attach the transient parent to.
        view->winId();
        view->windowHandle()->setTransientParent(modal->window()->windowHandle());
    }
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}
