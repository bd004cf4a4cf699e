/*
 * Runs one modal window for answering messages: a new message, a reply, a run over many messages
 * or an edited Outbox entry. Prepare stores the request, the first show event moves the source
 * table to the message, and LoadCurrentMessage then fills the panels in a fixed order, because
 * later panels read what earlier ones hold. The composer sits in the centre, and the other panels
 * are docks that put off work while they are not showing. Moving between messages follows a list
 * of keys taken once, so it keeps its place while records leave the table. Keys act on release and
 * pass through a filter on the whole application.
 */
#include "respond/ui/RespondWindow.h"
#include "mail/MailAccount.h"
#include "mail/SendingTexts.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "fields/Responses.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/ImageRegistry.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/Products.h"
#include "respond/ui/AutoHideDock.h"
#include "respond/ui/MessageGridLink.h"
#include "respond/ui/RespondPanels.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/LiveSettings.h"
#include "shared/ui/FormPlacement.h"
#include "shared/ui/WindowKeyPresses.h"
#include "shell/MessageCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

// Set by the constructor, cleared by the destructor when it still points to that window, and
// cleared once more when RunRespondWindow ends.
RespondWindow *theRespondWindow = nullptr;

// Declared ahead of its definition because it stands outside the unnamed namespace that follows,
// which holds the helpers it does not need.
class RespondKeyPreview;

namespace {
// The file lies in the settings folder. Its Layout section holds the main window's dock state;
// each panel also has a section under its object name, so renaming a dock object loses its saved
// settings.
const QString LayoutFile = QStringLiteral("RspLayout.ddt");
const QString LayoutSection = QStringLiteral("Layout");

// A side that is not right, top or bottom, including an unknown value from a layout record, gives
// the left area.
Qt::DockWidgetArea AreaOfSide(int side)
{
    switch (side) {
    case rdsRight: return Qt::RightDockWidgetArea;
    case rdsTop: return Qt::TopDockWidgetArea;
    case rdsBottom: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

// The window's own keys (FormKeyUp, step 3).
enum class FixedKey {
    None, Close, Search, Save, Delete, Forward, FocusEditor, OriginalMessage, Options, QuickText, ResponseCombo,
    DefaultResponse, Pending, ListEditor, AllQuickTexts
};

// Modifiers are compared for equality, so Ctrl+Shift+D is not Delete. Callers first reduce them to
// Shift, Ctrl and Alt; a keypad flag left in would make each of these tests fail.
FixedKey FixedKeyOf(int key, Qt::KeyboardModifiers shift)
{
    const bool none = shift == Qt::NoModifier;
    const bool ctrl = shift == Qt::ControlModifier;
    const bool alt = shift == Qt::AltModifier;
    const bool ctrlShift = shift == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool shiftAlt = shift == (Qt::ShiftModifier | Qt::AltModifier);
    // Tested before the modifiers matter: Esc means Close with whatever is held down.
    if (key == Qt::Key_Escape)
        return FixedKey::Close;
    if (none && key == Qt::Key_F4)
        return FixedKey::Search;
    if (none && key == Qt::Key_F12)
        return FixedKey::Save;
    if (ctrl && key == Qt::Key_D)
        return FixedKey::Delete;
    if (ctrl && key == Qt::Key_F)
        return FixedKey::Forward;
    // With Alt alone the switch decides for each key, unlisted ones included, so none of them
    // reaches the tests below.
    if (alt) {
        switch (key) {
        case Qt::Key_E: return FixedKey::FocusEditor;
        case Qt::Key_M: return FixedKey::OriginalMessage;
        case Qt::Key_O: return FixedKey::Options;
        case Qt::Key_Q: return FixedKey::QuickText;
        case Qt::Key_T: return FixedKey::ResponseCombo;
        case Qt::Key_Z: return FixedKey::DefaultResponse;
        default: return FixedKey::None;
        }
    }
    if (ctrlShift && key == Qt::Key_G)
        return FixedKey::Pending;
    // Two combinations open the list editor: Ctrl+Shift+R and Shift+Alt+R.
    if ((ctrlShift || shiftAlt) && key == Qt::Key_R)
        return FixedKey::ListEditor;
    if (shiftAlt && key == Qt::Key_Q)
        return FixedKey::AllQuickTexts;
    return FixedKey::None;
}

// Fires the composer's command of that name (its toolbar items).
void TriggerComposerItem(QWidget *composer, const char *name)
{
    // The name is the action's object name, searched for at any depth below the composer. An
    // unknown name or a disabled item does nothing, so a key cannot run a command whose toolbar
    // item is greyed out.
    if (!composer)
        return;
    if (QAction *item = composer->findChild<QAction *>(QLatin1String(name)))
        if (item->isEnabled())
            item->trigger();
}
} // namespace

// Key preview: a release sent to the focused control of the window (or of
// one of its floating panels) goes to FormKeyUp first. The release of a key
// pressed elsewhere (the Esc or Enter that answered a message box) reaches
// neither FormKeyUp nor any control of the window, and neither does an Esc
// that closes a toolbar opened by its arrow.
class RespondKeyPreview : public QObject {
public:
    // As a child of the window it is deleted with it, so the constructor of RespondWindow keeps no
    // pointer to it.
    explicit RespondKeyPreview(RespondWindow *window) : QObject(window), m_window(window), m_keyPresses(window)
    {
        // Installed on the application, it sees each event before the receiver does. That is also
        // why the handler has to check that the receiver is a widget of this window.
        qApp->installEventFilter(this);
    }
    ~RespondKeyPreview() override { qApp->removeEventFilter(this); }

protected:
    // Returning true ends the event here. The order matters: stray releases go first, then presses
    // are withheld from the focused control, then releases are turned into commands.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_keyPresses.ClosesOpenedToolBar(watched, event) || m_keyPresses.IsStrayRelease(watched, event))
            return true;
        // A key of the window is the window's wherever it is pressed: the
        // focused control (the editor, the Subject box) never takes it as
        // an edit (Ctrl+D deletes a character in an X11 text box). Its
        // release acts; a command item's shortcut fires on the press.
        if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
            watched->isWidgetType()) {
            // The widget check above makes this cast valid; an application filter also sees events
            // of objects that are not widgets.
            auto *w = static_cast<QWidget *>(watched);
            auto *key = static_cast<QKeyEvent *>(event);
            // A key event that a control ignores is offered to its parents in turn, and the filter
            // sees each offer. Asking for the focus widget handles the key once. The window itself
            // is left out because its own key handlers deal with what reaches it.
            if (w != m_window && w == QApplication::focusWidget() && m_window->isAncestorOf(w) &&
                (m_window->IsWindowKey(key->key(), key->modifiers()) ||
                 (event->type() == QEvent::ShortcutOverride && IsCommandShortcut(key))))
                return true;
        }
        if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w != m_window && w == QApplication::focusWidget() && m_window->isAncestorOf(w)) {
                auto *key = static_cast<QKeyEvent *>(event);
                // A key held down can send repeated releases. They are swallowed as well, but
                // FormKeyUp runs just for the real one, so holding Ctrl+D deletes one message and
                // not a series.
                if (!key->isAutoRepeat())
                    m_window->FormKeyUp(key->key(), key->modifiers());
                return true;
            }
        }
        return false;
    }

private:
    // The key is the shortcut of one of the window's command items: the
    // focused control does not keep it from the item.
    bool IsCommandShortcut(const QKeyEvent *key) const
    {
        // A disabled item does not count, so its key stays with the focused control. The search
        // covers actions at any depth, the composer's toolbar items among them.
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *item : m_window->findChildren<QAction *>())
            if (item->isEnabled() && item->shortcuts().contains(pressed))
                return true;
        return false;
    }

    RespondWindow *m_window;
    WindowKeyPresses m_keyPresses;
};

// ---------------------------------------------------------------------------
// FormCreate

RespondWindow::RespondWindow(QWidget *parent) : DialogBase(parent)
{
    // The order of construction matters: docks with their object names, the docking manager, the
    // layout, the panel forms, then the layout menu. restoreState finds docks by object name, and
    // BuildLayoutMenu adds its submenu to a composer that has to exist by then.
    setObjectName(QStringLiteral("dlgRespond"));
    setWindowTitle(QStringLiteral("Respond"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(829, 607);
    UsePlacement(QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos"), QStringLiteral("Respond"));
    theRespondWindow = this;

    // 1. State.
    m_processedCount = 0;
    m_attachmentViewerActive = true;
    m_originalMessageActive = true;
    m_profileFilter = -1;
    // Not stored: the window owns it as its parent.
    new RespondKeyPreview(this);

    // The dock site and its panels, in the form's own arrangement.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dsHost = new QMainWindow(this);
    dsHost->setWindowFlags(Qt::Widget);   // a QMainWindow is made a window of its own otherwise
    dsHost->setObjectName(QStringLiteral("dsHost"));
    dsHost->setDockOptions(QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    // Keeps away QMainWindow's built-in menu of dock toggles. A panel hidden through it would
    // bypass the active flags that SetPanelActive relies on.
    dsHost->setContextMenuPolicy(Qt::PreventContextMenu);
    lblSendError = new QLabel(this);
    lblSendError->setObjectName(QStringLiteral("lblSendError"));
    // The text comes from the Outbox record's last error. Shown as plain text, angle brackets in a
    // server's answer, as around an address, stay readable and are not taken for markup.
    lblSendError->setTextFormat(Qt::PlainText);
    lblSendError->setWordWrap(true);
    // Lets the user select the error with the mouse and copy it.
    lblSendError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSendError->setStyleSheet(QStringLiteral("QLabel#lblSendError { background: #fde4e1; color: #7a1a10; "
                                               "padding: 5px 8px; border-bottom: 1px solid #e3aaa3; }"));
    // Stays hidden until LoadCurrentMessage finds an error to show.
    lblSendError->hide();
    layout->addWidget(lblSendError);
    layout->addWidget(dsHost);

    dpnResponse = new DockPanel(QStringLiteral("Response"), 30, dsHost);
    dpnResponse->setObjectName(QStringLiteral("dpnResponse"));
    // The composer's dock is the fixed centre: it has no dock features, and an empty widget
    // replaces the title bar, so it cannot be moved, floated or closed.
    dpnResponse->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dpnResponse->setTitleBarWidget(new QWidget(dpnResponse));
    dsHost->setCentralWidget(dpnResponse);
    dpnQuickText = new DockPanel(QStringLiteral("Quick Text"), 153, dsHost);
    dpnQuickText->setObjectName(QStringLiteral("dpnQuickText"));
    dpnOriginalMessage = new DockPanel(QStringLiteral("Original Message"), 25, dsHost);
    dpnOriginalMessage->setObjectName(QStringLiteral("dpnOriginalMessage"));
    dpnAttachmentViewer = new DockPanel(QStringLiteral("Attachment Viewer"), 82, dsHost);
    dpnAttachmentViewer->setObjectName(QStringLiteral("dpnAttachmentViewer"));
    dpnSearch = new DockPanel(QStringLiteral("Search"), 13, dsHost);
    dpnSearch->setObjectName(QStringLiteral("dpnSearch"));
    dsHost->addDockWidget(Qt::RightDockWidgetArea, dpnQuickText);
    dsHost->addDockWidget(Qt::LeftDockWidgetArea, dpnOriginalMessage);
    // The two splits stack the left side from top to bottom: Original Message, Attachment Viewer,
    // Search.
    dsHost->splitDockWidget(dpnOriginalMessage, dpnAttachmentViewer, Qt::Vertical);
    dsHost->splitDockWidget(dpnAttachmentViewer, dpnSearch, Qt::Vertical);

    // 2. The docking manager.
    dxDockManager = new AutoHideDockManager(dsHost);
    dxDockManager->setObjectName(QStringLiteral("dxDockManager"));
    // Starting sizes. LoadLayout, called further down, replaces them where the file holds a size
    // above 0, so these calls have to come first.
    dxDockManager->SetSlideSize(dpnQuickText, 258);
    dxDockManager->SetSlideSize(dpnOriginalMessage, 480);
    dxDockManager->SetSlideSize(dpnAttachmentViewer, 480);
    dxDockManager->SetSlideSize(dpnSearch, 480);
    ApplyDockAnimationSpeed();
    for (DockPanel *panel : {dpnQuickText, dpnOriginalMessage, dpnAttachmentViewer, dpnSearch}) {
        connect(panel, &DockPanel::HideButtonClicked, this, &RespondWindow::PanelHideButtonClicked);
        connect(panel, &DockPanel::CaptionMenuRequested, this,
                [this](DockPanel *, const QPoint &pos) { popLayout->popup(pos); });
        // A panel shown in its dock reports through this signal, one sliding out through
        // PanelSlidOut below. Both end in PanelBecameVisible, where postponed work is caught up.
        connect(panel, &QDockWidget::visibilityChanged, this, [this, panel](bool visible) {
            if (visible)
                PanelBecameVisible(panel);
        });
    }
    connect(dxDockManager, &AutoHideDockManager::HideButtonClicked, this, &RespondWindow::PanelHideButtonClicked);
    connect(dxDockManager, &AutoHideDockManager::PanelSlidOut, this, &RespondWindow::PanelBecameVisible);

    // 3. The layout.
    popLayout = new QMenu(this);
    popLayout->setObjectName(QStringLiteral("popLayout"));
    // Runs before the panel forms exist. Docks may become visible during it, which is why
    // PanelBecameVisible tests the form pointers first.
    LoadLayout();

    // 4. The panel forms.
    ResponsePanel = new ResponseComposer(this);
    EmbedPanel(dpnResponse, ResponsePanel);
    // A panel sliding out leaves the composer's toolbars (Send, Forward,
    // Pending, Archive, Delete) uncovered and usable.
    dxDockManager->SetKeepClear(ResponsePanel->dckTop);
    // Created without a parent; EmbedPanel hands it to the dock, which owns it from then on.
    OriginalMessagePanel = new ReadOnlyMessageView;
    EmbedPanel(dpnOriginalMessage, OriginalMessagePanel);
    if (OriginalMessagePanel->Editor)
        OriginalMessagePanel->Editor->SetDetectURLs(true);
    QuickTextPanel = new QuickTextDockPanel(this);
    EmbedPanel(dpnQuickText, QuickTextPanel);
    SearchPanel = new SearchDockPanel(this);
    EmbedPanel(dpnSearch, SearchPanel);
    AttachmentViewerPanel = new AttachmentViewerDockPanel;
    EmbedPanel(dpnAttachmentViewer, AttachmentViewerPanel);

    // 5. The layout menu, and its copy in the composer's File menu.
    BuildLayoutMenu();
}

RespondWindow::~RespondWindow()
{
    // A panel that is slid out goes back first, so that the manager shows none while the forms are
    // being deleted.
    if (dxDockManager)
        dxDockManager->SlideIn();
    // FormDestroy: the panel forms go first, while the window still stands.
    for (QWidget *form : std::initializer_list<QWidget *>{ResponsePanel, OriginalMessagePanel, QuickTextPanel,
                                                          SearchPanel, AttachmentViewerPanel}) {
        // The forms would otherwise be deleted by the docks that own them, after this destructor's
        // body. Three of them hold the window as their host, so they have to go while its members
        // can still be used.
        if (form) {
            form->hide();
            delete form;
        }
    }
    // From here on the methods that test these pointers treat the panels as absent.
    ResponsePanel = nullptr;
    OriginalMessagePanel = nullptr;
    QuickTextPanel = nullptr;
    SearchPanel = nullptr;
    AttachmentViewerPanel = nullptr;
    // Another window may have set the pointer since; its value is then left alone.
    if (theRespondWindow == this)
        theRespondWindow = nullptr;
}

void RespondWindow::EmbedPanel(DockPanel *dock, QWidget *form)
{
    // Makes the form an embedded child instead of a window of its own. Changing window flags hides
    // a widget, hence the show() after it has been placed in the dock.
    form->setWindowFlags(Qt::Widget);
    dock->setWidget(form);
    form->show();
}

void RespondWindow::BuildLayoutMenu()
{
    popLayout->clear();
    const QVector<RespondLayoutRecord> &layouts = RespondLayouts();
    // Used for the caption menu and for the composer's Edit menu, so both offer the same entries
    // in the same order.
    auto addItems = [this, &layouts](QMenu *menu) {
        for (int i = 0; i < layouts.size(); ++i) {
            QAction *item = menu->addAction(layouts[i].Name);
            item->setData(i + 1);
            // The index is captured by value and the record looked up when the item is chosen,
            // because the reference to the list ends with this method.
            connect(item, &QAction::triggered, this, [this, i] { ApplyLayout(RespondLayouts().at(i)); });
        }
        menu->addSeparator();
        QAction *undo = menu->addAction(QStringLiteral("Undo Layout Changes"));
        undo->setObjectName(QStringLiteral("UndoLayoutChanges"));
        // Undo reads the layout file again: it returns to the layout last saved, or to the first
        // built-in one when the file is missing or unreadable.
        connect(undo, &QAction::triggered, this, &RespondWindow::LoadLayout);
    };
    addItems(popLayout);
    if (ResponsePanel && ResponsePanel->tbiEdit) {
        ResponsePanel->tbiEdit->addSeparator();
        QMenu *sub = ResponsePanel->tbiEdit->addMenu(ImageRegistry::Icon(ImageList::Grid, 138), QStringLiteral("Layout"));
        sub->setObjectName(QStringLiteral("tbiLayout"));
        addItems(sub);
    }
}

// ---------------------------------------------------------------------------
// Opening

void RespondWindow::SetSourceTable(Table *table)
{
    // The original's view is given the same table, so the message shown and the record that
    // navigation moves to come from one cursor.
    m_sourceTable = table;
    if (OriginalMessagePanel)
        OriginalMessagePanel->SetMessageTable(table);
}

void RespondWindow::Prepare(const RespondRequest &request)
{
    // Has to run before the window is shown, since the first show event loads the message. For an
    // Outbox entry the source table becomes the History, where the original is looked up later;
    // until it is found the message index stays -1.
    if (request.Mode == rmEditOutbox) {
        SetSourceTable(theDataModule ? theDataModule->tblHistory : request.SourceTable);
        m_outboxIndex = request.OutboxIndex;
        m_messageIndex = -1;
    } else {
        SetSourceTable(request.SourceTable);
        m_messageIndex = request.MessageIndex;
        m_outboxIndex = -1;
    }
    m_profileFilter = request.ProfileFilter;
    m_showOriginalFirst = request.ShowOriginal;
    m_mode = request.Mode;
    m_defaultSender = request.Sender;
    m_pendingOnly = request.PendingOnly;
}

int RunRespondWindow(const RespondRequest &request, QWidget *parent)
{
    // Without a parent the active window is taken, so the dialog is modal above the window the
    // user was working in.
    if (!parent)
        parent = QApplication::activeWindow();
    int processed = 0;
    {
        // The block ends the window's life before the function returns. The count therefore has to
        // be read inside it, after exec() has come back.
        RespondWindow window(parent);
        window.Prepare(request);
        window.exec();
        processed = window.GetMessagesProcessed();
    }
    theRespondWindow = nullptr;
    return processed;
}

// ---------------------------------------------------------------------------
// What the panels ask

Table *RespondWindow::GetCurrentTable() const
{
    // The table whose record is being worked on, which differs from the source table when editing
    // the Outbox: there the source is the History. A new message has none, so callers have to
    // expect null.
    if (m_mode == rmNewMessage)
        return nullptr;
    if (m_mode == rmEditOutbox)
        return theDataModule ? theDataModule->tblOutbox : nullptr;
    return m_sourceTable;
}

qint64 RespondWindow::GetCurrentMessageIndex() const
{
    // The result is a key of the table GetCurrentTable returns; -1 for a new message or when no
    // message is set.
    if (m_mode == rmNewMessage)
        return -1;
    return m_mode == rmEditOutbox ? m_outboxIndex : m_messageIndex;
}

bool RespondWindow::HasOriginalMessage() const
{
    // The gate for the getters below: without a loaded original they return empty values, 0 or
    // false, so callers need no test of their own. While LoadCurrentMessage is reading a message
    // it answers false, so no value of the previous one gets through.
    return OriginalMessagePanel && m_originalLoaded && m_mode != rmNewMessage;
}

OutgoingMessage RespondWindow::GetOriginalMessage() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->Message() : OutgoingMessage();
}
QStringList RespondWindow::GetOriginalToList() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->ToList() : QStringList();
}
QStringList RespondWindow::GetOriginalCcList() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->CcList() : QStringList();
}
QStringList RespondWindow::GetOriginalAttachments() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->GetAttachmentItems() : QStringList();
}
double RespondWindow::GetOriginalDate() const { return HasOriginalMessage() ? OriginalMessagePanel->Date() : 0; }
qint64 RespondWindow::GetOriginalInternalMessageID() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->InternalMessageID() : 0;
}
int RespondWindow::GetOriginalFlag() const { return HasOriginalMessage() ? OriginalMessagePanel->Flag() : 0; }
QString RespondWindow::GetOriginalHeader() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->Header() : QString();
}
bool RespondWindow::IsOriginalPending() const { return HasOriginalMessage() && OriginalMessagePanel->IsPending(); }

void RespondWindow::SetOriginalPending(bool pending)
{
    // The view reads the pending state from its record; the window only
    // shows it in its icon.
    Q_UNUSED(pending)
    UpdateWindowIcon();
}

SmtpAddress RespondWindow::GetOriginalSenderAddress() const
{
    return HasOriginalMessage() ? OriginalMessagePanel->GetSenderAddress() : SmtpAddress();
}

MsgFieldsForRuleEval RespondWindow::GetOriginalRuleFields() const
{
    if (!HasOriginalMessage())
        return MsgFieldsForRuleEval();
    // Fields that cannot be read count as empty ones; the error goes no further than this method.
    try {
        return OriginalMessagePanel->GetRuleFields();
    } catch (const std::exception &) {
        return MsgFieldsForRuleEval();
    }
}

SmtpAddress RespondWindow::GetOriginalSender() const
{
    // The composer's reply address comes before the sender of the original, so the contact search
    // follows the person the answer goes to. With no reply address the original's sender is used.
    if (ResponsePanel) {
        const SmtpAddress reply = ResponsePanel->ReplyAddress();
        if (!reply.Address.isEmpty())
            return reply;
    }
    return GetOriginalSenderAddress();
}

int RespondWindow::GetOriginalSenderContactIndex() const
{
    // Without an address or the data module there is no contact to look for, which the panels read
    // as -1.
    const SmtpAddress sender = GetOriginalSender();
    if (sender.Address.isEmpty() || !theDataModule)
        return -1;
    return GetContactIndexForAddress(sender, true, true);
}

bool RespondWindow::ReplyIsHTML() const { return ResponsePanel && ResponsePanel->Editor->HTMLMode(); }

int RespondWindow::GetResponseIndex() const { return ResponsePanel ? ResponsePanel->GetResponseIndex() : -1; }

void RespondWindow::SetCaption(const QString &text)
{
    // In a Process Messages run the text passed in is ignored and the caption is worked out here,
    // which is why callers in that mode pass an empty string.
    if (m_mode != rmProcessAll) {
        setWindowTitle(text);
        return;
    }
    // The place of the message on screen in the run, wherever Next and
    // Previous took the user (the run goes forward only, so it never falls
    // while the user only acts), beside the share processed.
    TakeRunKeys();
    // The run counts from 0 and the caption from 1: at index 2 the position is 3. A message that
    // is not in the run has index -1; the position is then the number processed plus one.
    const int position = m_runAt >= 0 ? m_runAt + 1 : m_processedCount + 1;
    setWindowTitle(ProcessAllCaption(position, m_processedCount, m_totalCount, m_pendingOnly));
}

namespace {
// Subject, line break, plain body: the text that quick texts are matched against and products are
// detected in.
QString OriginalText(const OutgoingMessage &message) { return message.Subject + CRLF + OutgoingMessagePlainText(message); }
} // namespace

void RespondWindow::RefreshQuickText(bool onlyWhenUnfiltered)
{
    if (!QuickTextPanel || !ResponsePanel)
        return;
    // Lets a caller refresh without disturbing a list the user has narrowed with a search text.
    if (onlyWhenUnfiltered && !QuickTextPanel->SearchText().isEmpty())
        return;
    // Showing means slid out, or docked or floating without auto-hide. An auto-hidden panel that
    // is not out counts as not showing, and the panel may then put off its refresh until it
    // appears.
    const bool visible = dxDockManager->SlidOutPanel() == dpnQuickText ||
                         (!dpnQuickText->isHidden() && !dxDockManager->AutoHide(dpnQuickText));
    QuickTextPanel->SetRelevance(ResponsePanel->GetProfileIndex(), ResponsePanel->GetProductIndexList(), visible,
                                 OriginalText(GetOriginalMessage()));
}

void RespondWindow::ReloadQuickTexts()
{
    if (QuickTextPanel)
        QuickTextPanel->Reload();
}

bool RespondWindow::SearchPanelShows() const
{
    // The same test as for the quick texts: slid out, or neither hidden nor set to auto-hide.
    return dxDockManager->SlidOutPanel() == dpnSearch || (!dpnSearch->isHidden() && !dxDockManager->AutoHide(dpnSearch));
}

void RespondWindow::RefreshSearch()
{
    if (SearchPanel)
        SearchPanel->RefreshOnShow(SearchPanelShows());
}

void RespondWindow::ApplyDockAnimationSpeed()
{
    if (dxDockManager)
        dxDockManager->SetMovingSize(Options().DockedPanelsAnimationSpeed);
}

void RespondWindow::InsertQuickText(int index)
{
    if (ResponsePanel && ResponsePanel->Editor)
        ResponsePanel->Editor->InsertQuickText(index);
}

void RespondWindow::PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText)
{
    // Used where attached files are of no interest: no list is passed. Without a composer the text
    // comes back with its fields unfilled.
    if (ResponsePanel)
        ResponsePanel->PersonalizeText(text, isHTML, result, isShortText, nullptr, true);
    else
        result = text;
}

void RespondWindow::PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText,
                                       QStringList &fileList)
{
    // This form also hands the composer a list, in which files belonging to the text can be
    // returned. Without a composer the list stays as it was.
    if (ResponsePanel)
        ResponsePanel->PersonalizeText(text, isHTML, result, isShortText, &fileList, false);
    else
        result = text;
}

QString RespondWindow::TextForNewItem() { return ResponsePanel ? ResponsePanel->GetTextForNewItem(true) : QString(); }

void RespondWindow::ResponseAdded(int responseIndex)
{
    if (ResponsePanel)
        ResponsePanel->AppendNewResponse(responseIndex);
}

void RespondWindow::UpdateCommands()
{
    if (ResponsePanel)
        ResponsePanel->UpdateCommands();
}

void RespondWindow::FocusEditor()
{
    if (ResponsePanel && ResponsePanel->Editor)
        ResponsePanel->Editor->FocusEditor();
}

bool RespondWindow::ShowDockPanel(DockPanel *panel)
{
    // Returns true when the call changed something: an auto-hidden panel slid out or a hidden one
    // was shown. False means it was already there, and nothing was raised or moved.
    if (dxDockManager->AutoHide(panel)) {
        if (dxDockManager->SlidOutPanel() == panel)
            return false;
        dxDockManager->SlideOut(panel);
        return true;
    }
    if (!panel->isHidden())
        return false;
    panel->show();
    panel->raise();
    return true;
}

bool RespondWindow::ShowOriginalMessagePanel() { return HasOriginalMessage() && ShowDockPanel(dpnOriginalMessage); }

void RespondWindow::ShowOriginalForReading()
{
    if (!HasOriginalMessage())
        return;
    // An auto-hidden panel comes out through ShowForReading instead of SlideOut, since the user is
    // to go on typing in the reply. A docked or floating one has no such difference and is merely
    // shown.
    if (dxDockManager->AutoHide(dpnOriginalMessage))
        dxDockManager->ShowForReading(dpnOriginalMessage);
    else
        ShowDockPanel(dpnOriginalMessage);
}

void RespondWindow::ShowSearchPanel(bool focus)
{
    // The panel is shown before the focus moves, so that the search box is on screen when it
    // receives the keys.
    ShowDockPanel(dpnSearch);
    if (focus)
        SearchPanel->FocusSearchText();
}

void RespondWindow::ShowQuickTextPanel(bool focus)
{
    ShowDockPanel(dpnQuickText);
    if (focus)
        QuickTextPanel->FocusTree();
}

// ---------------------------------------------------------------------------
// Layout

QString RespondWindow::LayoutFileName() const { return Services().appServices->SettingsFolder(LayoutFile); }

bool RespondWindow::PanelInUse(DockPanel *panel) const
{
    // An auto-hidden panel is in use even while its dock is hidden, so isHidden() alone would take
    // it for closed.
    return dxDockManager->AutoHide(panel) || !panel->isHidden();
}

void RespondWindow::LoadLayout()
{
    const QString fileName = LayoutFileName();
    bool loaded = false;
    // A missing file, a failed load, an empty state, a state that restoreState refuses and an
    // exception all leave loaded at false and lead to the default layout below.
    if (QFile::exists(fileName)) {
        try {
            IniFile ini(fileName);
            if (ini.Load()) {
                const QByteArray state =
                    QByteArray::fromBase64(ini.ReadString(LayoutSection, QStringLiteral("State"), QString()).toLatin1());
                // The docks are taken out of auto-hide before the state is restored, because
                // restoreState arranges them as ordinary docks. Their auto-hide flags are applied
                // afterwards from the panel sections.
                dxDockManager->SlideIn();
                for (DockPanel *panel : {dpnQuickText, dpnOriginalMessage, dpnAttachmentViewer, dpnSearch})
                    dxDockManager->SetAutoHide(panel, false);
                loaded = !state.isEmpty() && dsHost->restoreState(state);
                if (loaded)
                    for (DockPanel *panel : {dpnQuickText, dpnOriginalMessage, dpnAttachmentViewer, dpnSearch}) {
                        const QString section = panel->objectName();
                        // A missing size reads as 0 and leaves the current one in force. It is set
                        // before auto-hide is switched on, so the panel has its size by then.
                        const int size = ini.ReadInteger(section, QStringLiteral("SlideSize"), 0);
                        if (size > 0)
                            dxDockManager->SetSlideSize(panel, size);
                        if (ini.ReadBool(section, QStringLiteral("AutoHide"), false))
                            dxDockManager->SetAutoHide(panel, true);
                    }
                dxDockManager->UpdateStrips();
            }
        } catch (const std::exception &) {
            loaded = false;   // an unreadable layout gives the default one
        }
    }
    if (!loaded) {
        // ApplyLayout keeps panels out of use when their flag is false. With both flags true the
        // default layout places each panel.
        m_attachmentViewerActive = true;
        m_originalMessageActive = true;
        ApplyLayout(RespondLayouts().at(0));
    }
    // The flags are read from what the layout produced. The auto-hide to return to comes from the
    // options, because a panel that was out of use at saving time was written to the file without
    // its auto-hide.
    m_attachmentViewerActive = PanelInUse(dpnAttachmentViewer);
    m_attachmentViewerAutoHide = Options().AttachmentPanelAutoHide;
    m_originalMessageActive = PanelInUse(dpnOriginalMessage);
    m_originalMessageAutoHide = Options().OriginalMessagePanelAutoHide;
}

void RespondWindow::SaveLayout()
{
    // An inactive panel has had its auto-hide switched off by SetPanelActive. Storing that would
    // lose the user's choice, so the option keeps its earlier value.
    if (m_attachmentViewerActive)
        Options().AttachmentPanelAutoHide = dxDockManager->AutoHide(dpnAttachmentViewer);
    if (m_originalMessageActive)
        Options().OriginalMessagePanelAutoHide = dxDockManager->AutoHide(dpnOriginalMessage);
    // The saved state describes the docks at rest, so a panel that is slid out goes back first.
    dxDockManager->SlideIn();
    const QString fileName = LayoutFileName();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    IniFile ini(fileName);
    // saveState returns binary data; Base64 turns it into text that fits on one line of the file.
    ini.WriteString(LayoutSection, QStringLiteral("State"), QString::fromLatin1(dsHost->saveState().toBase64()));
    for (DockPanel *panel : {dpnQuickText, dpnOriginalMessage, dpnAttachmentViewer, dpnSearch}) {
        const QString section = panel->objectName();
        ini.WriteBool(section, QStringLiteral("AutoHide"), dxDockManager->AutoHide(panel));
        ini.WriteInteger(section, QStringLiteral("SlideSize"), dxDockManager->SlideSize(panel));
    }
    // A failed save is logged and nothing more: it does not keep the window from closing.
    if (!ini.UpdateFile())
        Log(Routine("FormClose"), QStringLiteral("Unable to save the layout to ") + fileName);
}

void RespondWindow::ApplyLayout(const RespondLayoutRecord &layout)
{
    // 1. Which panels are out of use stays so.
    const bool attachmentViewerActive = m_attachmentViewerActive;
    // Copied because the guard below has to know the state from before the layout, and it sets the
    // members itself.
    const bool originalMessageActive = m_originalMessageActive;
    const bool updates = dsHost->updatesEnabled();
    dsHost->setUpdatesEnabled(false);
    // Runs when the method ends, after the new layout is in place. Each flag is set to true first
    // because SetPanelActive ignores a call that changes nothing. Switching it off then also
    // remembers the new layout's auto-hide, so the panel comes back as that layout wants it.
    // Repainting resumes last, which hides the steps in between.
    auto finish = qScopeGuard([&] {
        if (!attachmentViewerActive) {
            m_attachmentViewerActive = true;
            SetAttachmentViewerActive(false);
        }
        if (!originalMessageActive) {
            m_originalMessageActive = true;
            SetOriginalMessageActive(false);
        }
        dsHost->setUpdatesEnabled(updates);
    });

    // 2. Every panel shows.
    dxDockManager->SlideIn();
    // A common starting point: whatever the previous arrangement was, each panel is an ordinary
    // visible dock before it is placed.
    for (DockPanel *panel : {dpnQuickText, dpnOriginalMessage, dpnAttachmentViewer, dpnSearch}) {
        dxDockManager->SetAutoHide(panel, false);
        panel->show();
    }

    // 3. The window fits the screen.
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    // The window is made smaller when it does not fit, never larger. After the width is cut the
    // two widths are equal, so the offset is 0 and the window starts at the left edge of the area;
    // the same goes for the height.
    if (scr) {
        const QRect area = scr->availableGeometry();
        QRect g = geometry();
        if (area.width() < g.width()) {
            g.setWidth(area.width());
            g.moveLeft(area.left() + (area.width() - g.width()) / 2);
        }
        if (area.height() < g.height()) {
            g.setHeight(area.height());
            g.moveTop(area.top() + (area.height() - g.height()) / 2);
        }
        if (g != geometry())
            setGeometry(g);
    }
    if (layout.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    // 4.-8. Response is the client; the others dock or float.
    auto floatPanel = [this](DockPanel *panel, const QPoint &offset, const QSize &size) {
        // The offset counts from the top left corner of the window's client area, so floating
        // panels open over the window on whichever screen it is.
        panel->setFloating(true);
        panel->resize(size);
        panel->move(mapToGlobal(QPoint(0, 0)) + offset);
    };
    int floated = 0;
    // A panel that is to be auto-hidden is docked here like a docked one and gets its auto-hide at
    // the end. Each floating panel shifts the next by 30 pixels: the first opens at 40, 40, the
    // second at 70, 70.
    auto place = [&](DockPanel *panel, int state, Qt::DockWidgetArea area, DockPanel *below, QSize floatSize) {
        if (state == rpsFloating) {
            floatPanel(panel, QPoint(40 + 30 * floated, 40 + 30 * floated), floatSize);
            ++floated;
            return;
        }
        panel->setFloating(false);
        // A panel meant to go below another joins that one's area and is split under it. When the
        // other floats there is nothing to split, and the given side is used.
        if (below && !below->isFloating()) {
            dsHost->addDockWidget(dsHost->dockWidgetArea(below), panel);
            dsHost->splitDockWidget(below, panel, Qt::Vertical);
        } else
            dsHost->addDockWidget(area, panel);
    };
    place(dpnQuickText, layout.QuickTextState, AreaOfSide(layout.QuickTextSide), nullptr, QSize(258, 420));
    place(dpnOriginalMessage, layout.OriginalMessageState, AreaOfSide(layout.OriginalMessageSide), nullptr,
          QSize(480, 420));
    // The viewer and the search take the Original Message's side, so the three form one column.
    // The order of the calls matters: a panel can go below another once that one is placed.
    place(dpnAttachmentViewer, layout.AttachmentViewerState, AreaOfSide(layout.OriginalMessageSide),
          dpnOriginalMessage, QSize(480, 300));
    // With the viewer floating, the search moves up to stand directly below the original.
    place(dpnSearch, layout.SearchState, AreaOfSide(layout.OriginalMessageSide),
          dpnAttachmentViewer->isFloating() ? dpnOriginalMessage : dpnAttachmentViewer, QSize(480, 300));
    // Design widths, narrowed on a small window so that the reply keeps
    // nearly half of it.
    QList<QDockWidget *> docks;
    QList<int> widths;
    // The viewer and the search get no width of their own: they share the Original Message's
    // column. Floating panels were sized when they were placed.
    if (!dpnQuickText->isFloating()) {
        docks << dpnQuickText;
        widths << 258;
    }
    if (!dpnOriginalMessage->isFloating()) {
        docks << dpnOriginalMessage;
        widths << 480;
    }
    int total = 0;
    for (int w : std::as_const(widths))
        total += w;
    // The docks get at most 11/20 of the width. At 829 pixels that is 455, less than 258 + 480 =
    // 738, so the widths become 159 and 295. From 1342 pixels on the design widths fit. For a
    // maximized layout the screen's width counts, since the window may not have its new size yet.
    const int room = (layout.Maximized && scr ? scr->availableGeometry().width() : width()) * 11 / 20;
    if (total > room && total > 0)
        for (int &w : widths)
            w = w * room / total;
    if (!docks.isEmpty())
        dsHost->resizeDocks(docks, widths, Qt::Horizontal);

    // 5., 9. Auto-hide.
    dxDockManager->SetAutoHide(dpnQuickText, layout.QuickTextState == rpsAutoHide);
    dxDockManager->SetAutoHide(dpnOriginalMessage, layout.OriginalMessageState == rpsAutoHide);
    dxDockManager->SetAutoHide(dpnAttachmentViewer, layout.AttachmentViewerState == rpsAutoHide);
    dxDockManager->SetAutoHide(dpnSearch, layout.SearchState == rpsAutoHide);
}

void RespondWindow::SetPanelActive(DockPanel *panel, bool active, bool &current, bool &rememberedAutoHide)
{
    // Returning when nothing changes protects the remembered auto-hide: a second deactivation
    // would read the auto-hide already switched off and store false.
    if (active == current)
        return;
    current = active;
    if (!active) {
        // Remembered before it is switched off, since the manager cannot tell afterwards.
        rememberedAutoHide = dxDockManager->AutoHide(panel);
        dxDockManager->SetAutoHide(panel, false);
        // Auto-hide is off by now, so the manager no longer handles the panel and hiding the dock
        // removes it from view. On return it goes back to auto-hide without sliding out, or is
        // shown in its dock.
        panel->hide();
    } else if (rememberedAutoHide)
        dxDockManager->SetAutoHide(panel, true);
    else
        panel->show();
}

void RespondWindow::SetAttachmentViewerActive(bool active)
{
    SetPanelActive(dpnAttachmentViewer, active, m_attachmentViewerActive, m_attachmentViewerAutoHide);
}

void RespondWindow::SetOriginalMessageActive(bool active)
{
    SetPanelActive(dpnOriginalMessage, active, m_originalMessageActive, m_originalMessageAutoHide);
}

void RespondWindow::PanelHideButtonClicked(DockPanel *panel)
{
    // The hide button never closes a panel: it is docked back in its place.
    dxDockManager->SlideIn();
    // The Original Message returns to the left and Quick Text to the right, whatever side the
    // current layout had given them.
    if (panel == dpnOriginalMessage) {
        dxDockManager->SetAutoHide(panel, false);
        panel->setFloating(false);
        dsHost->addDockWidget(Qt::LeftDockWidgetArea, panel);
    } else if (panel == dpnQuickText) {
        dxDockManager->SetAutoHide(panel, false);
        panel->setFloating(false);
        dsHost->addDockWidget(Qt::RightDockWidgetArea, panel);
    } else if (panel == dpnAttachmentViewer || panel == dpnSearch) {
        // The viewer goes back under the Original Message, the search under the viewer.
        DockPanel *above = panel == dpnAttachmentViewer ? dpnOriginalMessage : dpnAttachmentViewer;
        dxDockManager->SetAutoHide(panel, false);
        panel->setFloating(false);
        // When the panel above floats, is auto-hidden or is hidden, there is no place below it to
        // split, so the panel takes the left area directly.
        if (above->isFloating() || dxDockManager->AutoHide(above) || above->isHidden())
            dsHost->addDockWidget(Qt::LeftDockWidgetArea, panel);
        else {
            dsHost->addDockWidget(dsHost->dockWidgetArea(above), panel);
            dsHost->splitDockWidget(above, panel, Qt::Vertical);
        }
    } else
        return;
    panel->show();
}

void RespondWindow::PanelBecameVisible(DockPanel *panel)
{
    // These three panels put off work while they are out of sight and do it here. The calls may
    // come often, since a panel that has nothing pending is expected to do nothing. The Original
    // Message is loaded by LoadCurrentMessage and has nothing to catch up.
    if (panel == dpnQuickText && QuickTextPanel)
        QuickTextPanel->RefreshIfPending();
    else if (panel == dpnSearch && SearchPanel)
        SearchPanel->RunHistorySearch();
    else if (panel == dpnAttachmentViewer && AttachmentViewerPanel)
        AttachmentViewerPanel->ShowPreview();
}

// ---------------------------------------------------------------------------
// Show and close

void RespondWindow::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    // Show events also arrive when a hidden window is shown again; loading the message a second
    // time would replace a reply already begun.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_closed = false;
        FormShow();
    }
}

void RespondWindow::FormShow()
{
    Table *table = GetCurrentTable();
    // Taken once at opening, so the total in the caption stays the same while messages leave the
    // table.
    m_totalCount = table && table->Active() ? table->RecordCount() : 0;
    if (m_mode == rmProcessAll)
        SetCaption(QString());
    // ReloadMessage is given no key, so the cursor has to stand on the requested message before
    // loading. An Outbox entry is left out: its record is looked up by LoadCurrentMessage itself.
    if (m_mode != rmEditOutbox && m_sourceTable && m_messageIndex >= 0 && m_sourceTable->Active() &&
        m_sourceTable->CurrentKey() != m_messageIndex)
        m_sourceTable->GotoKey(m_messageIndex);
    LoadCurrentMessage();
}

bool RespondWindow::FormCloseQuery(int result)
{
    // The user is asked about unsaved text first, then the base class. The layout is saved after
    // both have agreed, so a cancelled close leaves the file untouched.
    if (ResponsePanel && !ResponsePanel->ConfirmDiscardChanges(QStringLiteral("close")))
        return false;
    if (!DialogBase::FormCloseQuery(result))
        return false;
    FormClose();
    return true;
}

void RespondWindow::FormClose()
{
    // Closing can be asked for more than once; the flag makes the layout be saved once for the
    // window.
    if (m_closed)
        return;
    m_closed = true;
    SaveLayout();
}

void RespondWindow::CloseWindow() { done(mrOK); }

// ---------------------------------------------------------------------------
// The current message

bool RespondWindow::LoadCurrentMessage()
{
    // 1.
    m_bayesDocument.Clear();
    // Cleared before anything is read, so the getters give empty values and not the previous
    // message's if loading fails.
    m_originalLoaded = false;
    // A new message and an Outbox entry give true even without an original; in the other modes the
    // result tells whether the message could be read.
    bool result = false;
    // 2.
    QString sendError;
    if (m_mode == rmNewMessage)
        result = true;
    else if (m_mode == rmEditOutbox) {
        Table *outbox = GetCurrentTable();
        qint64 id = 0;
        // The cursor moves just when it is not on the entry yet. If the entry is gone, id stays 0
        // and sendError empty: no original is looked up and the error bar remains hidden.
        if (outbox && outbox->Active() && (outbox->CurrentKey() == m_outboxIndex || outbox->GotoKey(m_outboxIndex))) {
            id = outbox->FieldByName(FieldNames::Message::InternalMessageID).AsLargeInt();
            // LastError is shown for this status alone; an entry in another state may still carry
            // the text of an earlier attempt.
            if (outbox->FieldByName(FieldNames::Outbox::Status).AsInteger() == 9)
                sendError = OutboxErrorShown(outbox->FieldByName(FieldNames::Outbox::LastError).AsString());
        }
        // The original of an Outbox entry is found in the History by its internal ID. An ID of 0
        // or less means the entry answers no message, and the Original Message panel is then put
        // out of use.
        m_originalLoaded = id > 0 && theDataModule && OriginalMessagePanel->ReloadByInternalID(theDataModule->tblHistory, id);
        m_messageIndex = m_originalLoaded ? OriginalMessagePanel->MessageIndex() : -1;
        result = true;
    } else {
        // When the message cannot be read, the index is still taken from the table's cursor, so
        // navigation and the commands know which record they stand on.
        m_originalLoaded = result = OriginalMessagePanel->ReloadMessage();
        if (m_originalLoaded)
            m_messageIndex = OriginalMessagePanel->MessageIndex();
        else if (m_sourceTable && m_sourceTable->Active() && !m_sourceTable->IsEmpty())
            m_messageIndex = m_sourceTable->CurrentKey();
    }
    // The wording depends on whether some recipients were reached. With no error the label gets
    // the bare sentence, which is never seen because the next step hides it.
    lblSendError->setText((PartlyDelivered(sendError) ? QStringLiteral("This message could not be sent to all its "
                                                                       "recipients: ")
                                                      : QStringLiteral("This message could not be sent: ")) +
                          sendError);
    lblSendError->setVisible(!sendError.isEmpty());
    // 3.
    SetOriginalMessageActive(m_originalLoaded);
    // 4.
    AttachmentViewerPanel->ClearAttachments();
    // The viewer was emptied just above, so that becoming visible in the next step cannot bring up
    // the previous message's files.
    const QStringList files = m_originalLoaded ? OriginalMessagePanel->GetAttachmentItems() : QStringList();
    SetAttachmentViewerActive(m_originalLoaded && !files.isEmpty());
    // Asked after the viewer was switched on or off, since that changes the answer. If it does not
    // show, the preview waits until PanelBecameVisible asks for it.
    const bool viewerShows = dxDockManager->SlidOutPanel() == dpnAttachmentViewer ||
                             (!dpnAttachmentViewer->isHidden() && !dxDockManager->AutoHide(dpnAttachmentViewer));
    AttachmentViewerPanel->SetFiles(files, viewerShows);
    dpnAttachmentViewer->setWindowTitle(QStringLiteral("Attachment Viewer (%1)").arg(files.size()));
    // 5.
    const OutgoingMessage original = GetOriginalMessage();
    if (m_originalLoaded)
        m_bayesDocument.AddMessage(original.Subject, OutgoingMessagePlainText(original));
    // 6.
    UpdateNavigationItems();
    // 7.
    int profile = -1;
    // Stays -1, meaning no particular profile, with a single profile, for a new message, or when
    // the table has no record to read it from.
    if (Options().HasMultipleProfiles()) {
        Table *record = m_mode == rmEditOutbox ? GetCurrentTable()
                        : (m_mode == rmReply || m_mode == rmProcessAll) ? m_sourceTable
                                                                        : nullptr;
        if (record && record->Active() && !record->IsEmpty())
            profile = record->FieldByName(FieldNames::Message::Profile).AsInteger();
    }
    // 8.
    QString products;
    // Products are guessed when the option is on and an original exists; otherwise the composer
    // gets an empty list.
    if (m_originalLoaded && Options().GuessProductsEnabled())
        products = DetectProducts(OriginalText(original));
    // 9.
    ResponsePanel->SetOutboxEdit(m_mode == rmEditOutbox);
    // Comes before the next step because RefreshQuickText reads the profile and the products back
    // from the composer. In the reverse order the quick texts would be matched to the previous
    // message.
    ResponsePanel->UpdateSelection(profile, products);
    // 10.
    RefreshQuickText(false);
    SearchPanel->ResetToContact(SearchPanelShows());
    // 11. "Display original message when responding": the Original Message
    // panel comes out for every message (an auto-hidden one slides out over
    // the reply until the user types or clicks elsewhere); the reply keeps
    // the keyboard focus either way. Off, the panel stays as the user left it.
    if (m_showOriginalFirst)
        ShowOriginalForReading();
    FocusEditor();
    // 12.
    UpdateWindowIcon();
    return result;
}

void RespondWindow::UpdateWindowIcon()
{
    // A pending message shows its flag as the window icon. Flags count from 1 and the Reminder
    // images from 0, so flag 3 shows image 2; without a flag a general pending icon is used.
    if (IsOriginalPending()) {
        const int flag = GetOriginalFlag();
        setWindowIcon(flag < 1 ? ImageRegistry::Icon(ImageList::Grid, 149)
                               : ImageRegistry::Icon(ImageList::Reminder, flag - 1));
    } else
        setWindowIcon(ImageRegistry::Icon(ImageList::Grid, 125));
}

// ---------------------------------------------------------------------------
// Navigation

bool RespondWindow::CanNavigate() const
{
    // A run can always be walked. A single reply can move on when it was opened from the Inbox,
    // not from another table.
    if (m_mode == rmProcessAll)
        return true;
    return m_mode == rmReply && theDataModule && m_sourceTable == theDataModule->tblInbox;
}

bool RespondWindow::NavigatesByGrid() const
{
    // A Process Messages run over the Inbox goes by the table's own order, even while the grid
    // shows that table. Otherwise the grid's order counts when it shows the source table, so Next
    // matches the row the user sees below.
    if (m_mode == rmProcessAll && theDataModule && m_sourceTable == theDataModule->tblInbox)
        return false;
    return m_sourceTable && Services().messageGridLink->ShowsTable(m_sourceTable);
}

bool RespondWindow::ProfilePasses() const
{
    // A message without a profile, stored as 0 or less, belongs to the default profile. With
    // filter 2 and default 2 it passes; with filter 3 it does not.
    const int profile = m_sourceTable->FieldByName(FieldNames::Message::Profile).AsInteger();
    return profile == m_profileFilter || (m_profileFilter == Options().GetDefaultProfileIndex() && profile <= 0);
}

void RespondWindow::TakeRunKeys()
{
    // The keys are taken once for the window's life, so messages that leave, arrive or are sorted
    // anew do not shift the positions. An inactive table leaves the flag unset, and a later call
    // tries again.
    if (m_runTaken || !m_sourceTable || !m_sourceTable->Active())
        return;
    m_runTaken = true;
    Table &table = *m_sourceTable;
    m_runByGrid = NavigatesByGrid();
    if (m_runByGrid) {
        m_runKeys = Services().messageGridLink->RowKeys();
    } else {
        const int count = table.RecordCount();
        m_runKeys.reserve(count);
        // Record numbers run from 1 to the count, unlike the positions in m_runKeys, which start
        // at 0.
        for (int rec = 1; rec <= count; ++rec)
            m_runKeys.append(table.KeyAt(rec));
    }
    // The position is -1 when the message is not among the keys; the search for the next one then
    // begins at position 0.
    m_runAt = int(m_runKeys.indexOf(m_messageIndex >= 0 ? m_messageIndex : table.CurrentKey()));
}

// Walks from the given position by step, 1 or -1, and returns the first position that is still in
// the table and passes the profile filter. GotoKey fails for a record that is gone, which skips
// it. On success the cursor stays on the message found. A start outside the list, such as -1
// before the first message, ends at once with -1.
int RespondWindow::FindRunMessage(int from, int step)
{
    Table &table = *m_sourceTable;
    // The profile filter applies to the Inbox alone, and a filter of 0 or less means no filter.
    const bool filtered = m_profileFilter > 0 && theDataModule && &table == theDataModule->tblInbox;
    for (int at = from; at >= 0 && at < m_runKeys.size(); at += step)
        if (table.GotoKey(m_runKeys.at(at)) && (!filtered || ProfilePasses()))
            return at;
    // None: the cursor goes back to the message shown, when it is still there.
    if (m_messageIndex >= 0)
        table.GotoKey(m_messageIndex);
    return -1;
}

bool RespondWindow::RunHasMessage(int from, int step)
{
    // Asks for the record number instead of going to the key, so the cursor stays on the message
    // shown while the buttons are updated.
    for (int at = from; at >= 0 && at < m_runKeys.size(); at += step)
        if (m_sourceTable->RecNoOfKey(m_runKeys.at(at)) > 0)
            return true;
    return false;
}

bool RespondWindow::ShowRunMessage(int at)
{
    Table &table = *m_sourceTable;
    const qint64 key = m_runKeys.at(at);
    // Set before loading, because LoadCurrentMessage works out the Next and Previous items from it
    // and the caption shows it.
    m_runAt = at;
    MessageGridLink &grid = *Services().messageGridLink;
    if (table.CurrentKey() != key && !table.GotoKey(key))
        return false;
    // The main window's grid focuses the message on screen (it focuses the
    // table's current record), whether it leads the run or not.
    if (grid.ShowsTable(&table)) {
        grid.Resync();
        // The resync may move the cursor, so it is checked again; otherwise LoadCurrentMessage
        // would read another record than the one found.
        if (table.CurrentKey() != key && !table.GotoKey(key))
            return false;
    }
    // Its result is not passed on: true here means that the window moved to the message, not that
    // the message could be read.
    LoadCurrentMessage();
    if (m_mode == rmProcessAll)
        SetCaption(QString());
    return true;
}

bool RespondWindow::GoToNextMessage(bool advance)
{
    // For a new message or an Outbox entry there is no next message; the false answer makes
    // MessageProcessedMoveToNext close the window.
    if (m_mode != rmReply && m_mode != rmProcessAll)
        return false;
    if (!m_sourceTable || !m_sourceTable->Active())
        return false;
    TakeRunKeys();
    // A record that left the table leaves the grid too.
    MessageGridLink &grid = *Services().messageGridLink;
    if (!advance && grid.ShowsTable(m_sourceTable))
        grid.Resync();
    // Without advance the message shown has left the run: the next one that
    // is still there follows it. Process Messages walks its run forward
    // only, so a message acted on at the end of it ends the run; Reply to
    // next goes on with the grid's row before it, as the grid's focus does.
    int at = FindRunMessage(advance ? m_runAt + 1 : m_runAt, 1);
    // If 13 was the last one and has left, a single reply goes back to 12 at position 1, while a
    // Process Messages run stops here and the window closes.
    if (at < 0 && !advance && m_mode != rmProcessAll)
        at = FindRunMessage(m_runAt - 1, -1);
    return at >= 0 && ShowRunMessage(at);
}

bool RespondWindow::GoToPreviousMessage()
{
    if (m_mode == rmNewMessage)
        return false;
    if (!m_sourceTable || !m_sourceTable->Active())
        return false;
    TakeRunKeys();
    // At the first message the search starts at -1 and finds nothing, so the window stays where it
    // is.
    const int at = FindRunMessage(m_runAt - 1, -1);
    return at >= 0 && ShowRunMessage(at);
}

void RespondWindow::UpdateNavigationItems()
{
    if (!ResponsePanel)
        return;
    // Without navigation the items are hidden and the keys are not collected. Otherwise each item
    // is enabled when a record is left in its direction.
    const bool visible = CanNavigate();
    bool nextEnabled = false;
    bool previousEnabled = false;
    if (visible && m_sourceTable && m_sourceTable->Active()) {
        TakeRunKeys();
        nextEnabled = RunHasMessage(m_runAt + 1, 1);
        previousEnabled = RunHasMessage(m_runAt - 1, -1);
    }
    ResponsePanel->SetNavigationItems(visible, nextEnabled, previousEnabled);
}

void RespondWindow::MessageProcessedMoveToNext(bool advance)
{
    // Raised before moving on, because ShowRunMessage writes the caption with this number.
    ++m_processedCount;
    Log(Routine("MessageProcessedMoveToNext"), QStringLiteral("Set Modified = False"));
    // The reply has been dealt with, so its text no longer counts as an unsaved change when the
    // window closes or loads the next message.
    if (ResponsePanel && ResponsePanel->Editor)
        ResponsePanel->Editor->SetModified(false);
    const bool inbox = theDataModule && m_sourceTable == theDataModule->tblInbox;
    // A single reply moves on when it came from the Inbox and the option asks for it; a Process
    // Messages run does so whatever the option says.
    const bool moveOn = (m_mode == rmReply && CanNavigate() && Options().cmbAfterSingleReplyAction == 1 && inbox) ||
                        m_mode == rmProcessAll;
    // Closes when moving on is not wanted, and also when it is but no message is left.
    if (!moveOn || !GoToNextMessage(advance))
        CloseWindow();
    if (m_mode == rmProcessAll)
        SetCaption(QString());
}

// ---------------------------------------------------------------------------
// Keyboard

void RespondWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc acts when it is released (FormKeyUp), through the key preview that
    // knows whether the window received its press.
    if (event->key() == Qt::Key_Escape) {
        // Accepted and not passed on: a dialog's own handling of the Esc press would close the
        // window before the release is seen.
        event->accept();
        return;
    }
    DialogBase::keyPressEvent(event);
}

void RespondWindow::keyReleaseEvent(QKeyEvent *event)
{
    // A release that no control of the window took.
    event->accept();
    // The key preview leaves out events sent to the window itself, so such a release is handled
    // here, and no release runs FormKeyUp twice.
    if (!event->isAutoRepeat())
        FormKeyUp(event->key(), event->modifiers());
}

void RespondWindow::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (!ResponsePanel)
        return;
    // Drops flags such as the keypad's, since the comparisons that follow expect exact
    // combinations of these three.
    const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // 1. The editor's own shortcuts.
    if (ResponsePanel->Editor &&
        ResponsePanel->Editor->HandleShortcutKey(key, shift,
                                                 ResponsePanel->RecipientsPanel ? ResponsePanel->RecipientsPanel->edtSubject
                                                                                : nullptr))
        return;
    // 2. Response and quick-text shortcuts: never without a modifier, never with Shift alone.
    if (shift != Qt::NoModifier && shift != Qt::ShiftModifier && theDataModule) {
        // Shortcuts given to responses and quick texts come before the fixed keys: a response on
        // Ctrl+D is applied, and the message is not deleted. A value of 0 means that the key
        // cannot be a shortcut.
        const int value = ShortcutValue(key, shift);
        if (value != 0) {
            if (theDataModule->LocateResponseByShortcut(value)) {
                // Locating moves the table's cursor to the match, and the index is read from that
                // record. It has to be read before anything else moves the cursor. A response wins
                // over a quick text with the same shortcut.
                const int index = theDataModule->tblResponses->FieldByName(FieldNames::Index).AsInteger();
                ResponsePanel->ApplyResponse(index);
                return;
            }
            if (theDataModule->LocateQuickTextByShortcut(value)) {
                InsertQuickText(theDataModule->tblQuickText->FieldByName(FieldNames::Index).AsInteger());
                return;
            }
        }
    }
    // 3. Fixed keys.
    switch (FixedKeyOf(key, shift)) {
    // Leaves by way of the dialog's cancel result, unlike CloseWindow, which ends with OK after a
    // message was processed.
    case FixedKey::Close: done(mrCancel); break;
    case FixedKey::Search: ShowSearchPanel(true); break;
    // The names passed here are object names in the composer; renaming an action there silently
    // disables its key.
    case FixedKey::Save: TriggerComposerItem(ResponsePanel, "tbiSave"); break;
    case FixedKey::Delete: TriggerComposerItem(ResponsePanel, "tbiDelete"); break;
    case FixedKey::Forward: TriggerComposerItem(ResponsePanel, "tbitForward"); break;
    case FixedKey::FocusEditor: FocusEditor(); break;
    case FixedKey::OriginalMessage: ShowOriginalMessagePanel(); break;
    case FixedKey::Options: TriggerComposerItem(ResponsePanel, "tbiOptions"); break;
    case FixedKey::QuickText: ShowQuickTextPanel(true); break;
    case FixedKey::ResponseCombo: ResponsePanel->FocusResponseCombo(); break;
    case FixedKey::DefaultResponse: TriggerComposerItem(ResponsePanel, "tbiDefaultResponse"); break;
    case FixedKey::Pending: TriggerComposerItem(ResponsePanel, "tbitPending"); break;
    case FixedKey::ListEditor: ShowResponseListEditor(2); break;
    case FixedKey::AllQuickTexts:
        // The filter is cleared before the panel comes out, so that it opens with the full list;
        // the focus stays where it was.
        QuickTextPanel->ClearFilter(true);
        ShowQuickTextPanel(false);
        break;
    case FixedKey::None: break;
    }
}

bool RespondWindow::IsWindowKey(int key, Qt::KeyboardModifiers modifiers) const
{
    if (!ResponsePanel)
        return false;
    // Has to accept the same keys as FormKeyUp, with the same modifiers. A key missing here would
    // be typed into the focused control on its press and still run its command on release. The
    // order of the tests is free, since nothing is carried out.
    const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (FixedKeyOf(key, shift) != FixedKey::None)
        return true;
    if (ResponsePanel->Editor && ResponsePanel->Editor->IsShortcutKey(key, shift))
        return true;
    // As in FormKeyUp, plain and Shift-only keys are never looked up, so ordinary typing reaches
    // the editor without a search in the tables.
    if (shift == Qt::NoModifier || shift == Qt::ShiftModifier || !theDataModule)
        return false;
    const int value = ShortcutValue(key, shift);
    return value != 0 &&
           (theDataModule->LocateResponseByShortcut(value) || theDataModule->LocateQuickTextByShortcut(value));
}
