#pragma once
// The respond window: the user answers one message, or works through a run
// of Inbox messages, with a stored response. It hosts the response composer,
// the original message and the quick-text, search and attachment panels in
// dock panels, keeps their layout, moves from message to message and routes
// the keyboard shortcuts.
#include "fields/Bayes.h"
#include "respond/RespondLayout.h"
#include "respond/ui/RespondContext.h"
#include "respond/ui/RespondPanels.h"
#include "shared/ui/DialogBase.h"

class QLabel;
class QMainWindow;
class QMenu;
class QKeyEvent;
class AutoHideDockManager;
class DockPanel;
class AttachmentViewerDockPanel;
class ReadOnlyMessageView;
class QuickTextDockPanel;
class ResponseComposer;
class SearchDockPanel;
struct RespondRequest;

class RespondWindow : public DialogBase, public RespondContext, public RespondPanelHost {
    Q_OBJECT
public:
    explicit RespondWindow(QWidget *parent = nullptr);
    ~RespondWindow() override;

    // ---- the form ----
    QMainWindow *dsHost = nullptr;
    // Why the last send of the Outbox message being edited failed; hidden
    // when it did not.
    QLabel *lblSendError = nullptr;
    DockPanel *dpnResponse = nullptr;
    DockPanel *dpnQuickText = nullptr;
    DockPanel *dpnOriginalMessage = nullptr;
    DockPanel *dpnAttachmentViewer = nullptr;
    DockPanel *dpnSearch = nullptr;
    AutoHideDockManager *dxDockManager = nullptr;
    QMenu *popLayout = nullptr;

    ResponseComposer *ResponsePanel = nullptr;
    ReadOnlyMessageView *OriginalMessagePanel = nullptr;
    QuickTextDockPanel *QuickTextPanel = nullptr;
    SearchDockPanel *SearchPanel = nullptr;
    AttachmentViewerDockPanel *AttachmentViewerPanel = nullptr;

    // ---- opening ----
    // Sets the table worked on (the original-message view reads it too).
    void SetSourceTable(Table *table);
    // Takes over what the opener asks for (table, message, mode, ...).
    void Prepare(const RespondRequest &request);
    void SetMode(int mode) { m_mode = mode; }
    void SetMessageIndex(qint64 index) { m_messageIndex = index; }
    void SetOutboxIndex(qint64 index) { m_outboxIndex = index; }
    void SetProfileFilter(int filter) { m_profileFilter = filter; }
    int ProfileFilter() const { return m_profileFilter; }
    void SetShowOriginalFirst(bool value) { m_showOriginalFirst = value; }
    void SetDefaultSender(const SmtpAddress &sender) { m_defaultSender = sender; }
    int GetMessagesProcessed() const { return m_processedCount; }
    int ProcessedCount() const { return m_processedCount; }
    int TotalCount() const { return m_totalCount; }
    bool OriginalLoaded() const { return m_originalLoaded; }

    // ---- RespondContext ----
    int Mode() const override { return m_mode; }
    Table *SourceTable() const override { return m_sourceTable; }
    qint64 MessageIndex() const override { return m_messageIndex; }
    qint64 OutboxIndex() const override { return m_outboxIndex; }
    Table *GetCurrentTable() const override;
    qint64 GetCurrentMessageIndex() const override;
    SmtpAddress DefaultSender() const override { return m_defaultSender; }
    bool HasOriginalMessage() const override;
    OutgoingMessage GetOriginalMessage() const override;
    QStringList GetOriginalToList() const override;
    QStringList GetOriginalCcList() const override;
    QStringList GetOriginalAttachments() const override;
    double GetOriginalDate() const override;
    qint64 GetOriginalInternalMessageID() const override;
    int GetOriginalFlag() const override;
    QString GetOriginalHeader() const override;
    bool IsOriginalPending() const override;
    void SetOriginalPending(bool pending) override;
    SmtpAddress GetOriginalSenderAddress() const override;
    MsgFieldsForRuleEval GetOriginalRuleFields() const override;
    BayesTokenDocument &BayesDocument() override { return m_bayesDocument; }
    void SetCaption(const QString &text) override;
    void RefreshQuickText(bool onlyWhenUnfiltered) override;
    void ReloadQuickTexts() override;
    void RefreshSearch() override;
    void ApplyDockAnimationSpeed() override;
    void MessageProcessedMoveToNext(bool advance) override;
    bool GoToNextMessage(bool advance) override;
    bool GoToPreviousMessage() override;
    void CloseWindow() override;

    // ---- further operations ----
    SmtpAddress GetOriginalSender() const override;
    int GetOriginalSenderContactIndex() const override;
    bool ReplyIsHTML() const override;
    int GetResponseIndex() const override;
    bool LoadCurrentMessage();
    bool CanNavigate() const;
    bool NavigatesByGrid() const;
    void UpdateNavigationItems();
    void InsertQuickText(int index) override;
    void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText) override;
    void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText,
                              QStringList &fileList) override;
    QString TextForNewItem() override;
    void ResponseAdded(int responseIndex) override;
    void UpdateCommands();
    void ShowSearchPanel(bool focus);
    void ShowQuickTextPanel(bool focus);
    bool ShowOriginalMessagePanel();
    // Brings the Original Message panel out to be read, the focus left where it is.
    void ShowOriginalForReading();
    bool ShowDockPanel(DockPanel *panel);
    void FocusEditor() override;

    // ---- layout ----
    void LoadLayout();
    void ApplyLayout(const RespondLayoutRecord &layout);
    // Saves the layout and the two auto-hide settings (what closing does).
    void SaveLayout();
    QString LayoutFileName() const override;
    bool AttachmentViewerActive() const { return m_attachmentViewerActive; }
    bool OriginalMessageActive() const { return m_originalMessageActive; }
    void SetAttachmentViewerActive(bool active);
    void SetOriginalMessageActive(bool active);
    // Shown or auto-hidden (in use).
    bool PanelInUse(DockPanel *panel) const;
    // The key-up handler the panels route their keys to.
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    // True for a key FormKeyUp acts on: the window's fixed keys, the
    // editor's and the shortcuts of responses and quick texts.
    bool IsWindowKey(int key, Qt::KeyboardModifiers modifiers) const;

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void BuildLayoutMenu();
    void PanelHideButtonClicked(DockPanel *panel);
    void PanelBecameVisible(DockPanel *panel);
    void EmbedPanel(DockPanel *dock, QWidget *form);
    void SetPanelActive(DockPanel *panel, bool active, bool &current, bool &rememberedAutoHide);
    bool ProfilePasses() const;
    // The run: the records the window moves through, taken once, when it
    // first moves (the grid's rows in its order when the grid leads, else
    // the table's records in its order), so that each is met once whatever
    // the cursor does meanwhile.
    void TakeRunKeys();
    // The first place of the run from From on (Step 1 forward, -1 back) whose
    // record is still in the table (and of the profile, with a filter); the
    // table's cursor is on it. -1 when there is none.
    int FindRunMessage(int from, int step);
    // Whether a record of the run from From on is still in the table; the
    // cursor stays.
    bool RunHasMessage(int from, int step);
    // Makes the run's record at At the current message and loads it.
    bool ShowRunMessage(int at);
    // The Search panel is docked and shown, or slid out.
    bool SearchPanelShows() const;
    void UpdateWindowIcon();

    int m_mode = 0;
    Table *m_sourceTable = nullptr;
    qint64 m_messageIndex = -1;
    qint64 m_outboxIndex = -1;
    int m_profileFilter = -1;
    // A run over the pending messages only (its caption says so).
    bool m_pendingOnly = false;
    bool m_showOriginalFirst = false;
    SmtpAddress m_defaultSender;
    int m_processedCount = 0;
    int m_totalCount = 0;
    bool m_originalLoaded = false;
    BayesTokenDocument m_bayesDocument;
    bool m_attachmentViewerActive = true;
    bool m_attachmentViewerAutoHide = true;
    bool m_originalMessageActive = true;
    bool m_originalMessageAutoHide = true;
    QVector<qint64> m_runKeys;
    int m_runAt = -1;
    bool m_runTaken = false;
    bool m_runByGrid = false;
    bool m_shownOnce = false;
    bool m_closed = false;
};

// The respond window while one exists; nullptr otherwise.
extern RespondWindow *theRespondWindow;

// Shows the window modally for a request; the number of messages processed.
int RunRespondWindow(const RespondRequest &request, QWidget *parent = nullptr);
