#pragma once
// The response composer: the panel of the respond window in which the reply
// is written. The user picks a profile, products and a stored response; the
// panel merges the response into the editor, and its toolbar queues the reply
// and acts on the original.
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QMainWindow;
class QMenu;
class MessageEditorFrame;
class PriorityToolBar;
class RecipientsFrame;
class RespondContext;

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolBar;
class CheckedComboBox;
class ReplyComposer;
class ResponseComposerHost;
class Table;

class ResponseComposer : public QWidget {
    Q_OBJECT
public:
    explicit ResponseComposer(RespondContext *context, QWidget *parent = nullptr);
    ~ResponseComposer() override;

    RecipientsFrame *RecipientsPanel = nullptr;
    MessageEditorFrame *Editor = nullptr;
    // The File menu; the respond window adds its "Layout" submenu to it.
    QMenu *tbiEdit = nullptr;

    // Starts the composition of a newly loaded message.
    void UpdateSelection(int profileIndex, const QString &productNames);
    // Set by the respond window before UpdateSelection in mode 3.
    void SetOutboxEdit(bool value);
    // Merges the selected response.
    void SetReplyToResponse(bool keepFormat);
    void SelectResponse(int index);
    // Selects the response with this Index and merges it at once.
    void ApplyResponse(int index);
    int GetResponseIndex() const;
    // Adds a new response to the list and merges it.
    void AppendNewResponse(int index);
    int GetProfileIndex() const;
    QString GetProductText() const;
    // The selected products as Index texts; empty when products are not used
    // (ProductsUsed tells the two apart).
    QStringList GetProductIndexList() const;
    bool ProductsUsed() const;
    // The address the reply goes to, set by every merge.
    SmtpAddress ReplyAddress() const;
    // Next and Previous: shown only when navigation is possible.
    void SetNavigationItems(bool visible, bool nextEnabled, bool previousEnabled);
    void UpdateCommands();
    void UpdateHeading();
    // "You have modified this message.  Are you sure you want to %s?"
    bool ConfirmDiscardChanges(const QString &action);
    // Fills the fields of a text for this reply (quick texts use it).
    void PersonalizeText(const QString &text, bool isHTML, QString &result, bool isShortText, QStringList *fileList,
                         bool noAttach);
    void FocusResponseCombo();

    // ---- further operations ----
    // The list forms: every line of a list in place; a subject, a body and a file list at once.
    void PersonalizeList(QStringList &lines, bool isHTML, bool isShortText);
    void PersonalizeMessage(QString &subject, QString &body, bool isHTML, QStringList *fileList);
    // Ranks the responses for the message and merges the best one.
    void RefreshResponses(bool resetHeader);
    void LoadOutboxMessage();
    void UpdateSendingItems();
    // The editor frame's format callback.
    void ChangeHTMLMode(bool userChange);
    void UpdateAttachmentStatusText(const QString &html = QString());
    // The attachment text of the last status update (files and summary).
    QString AttachmentStatusText() const;
    void InsertString(const QString &text, bool intoSubject);
    QString GetTextForNewItem(bool strip);
    void SelectProfile(int index);
    void SelectProducts(const QString &names);
    // Reads an HTML file for the editor; the editor's body when it cannot be read.
    QString LoadHTMLFromFile(const QString &fileName);
    // The spell checker's word check (see ReplyComposer::WordCheck).
    int WordCheck(const QString &word, int checkType, QString &replacement);
    // Files dropped onto the panel.
    void DropFiles(const QStringList &files);
    // The images the HTML body refers to (filled by the editor frame).
    QStringList &EmbeddedImages();
    // What the editor frame asks of the respond window, answered by this
    // panel; the respond window may register it (Services().respondHostRegister).
    ResponseComposerHost *RespondHost() const;
    ReplyComposer &Composer() const { return *m_composer; }
    bool Sent() const;
    void SaveToolbarLayout();
    // Where the spelling check of the reply ends: 0 (everything) unless the
    // reply is HTML with an original and quoted text is not checked; then the
    // HTML editor's display line at which the quoted original begins.
    int SpellCheckStart() const;
    // The panel's own close question; false keeps it open.
    bool CanClose();

    // Commands of the toolbar.
    void btnSendClick();
    void ForwardClick(QAction *item);
    void ArchiveClick();
    void PendingClick(QAction *item);
    void ClearPendingClick();
    void DeleteClick();
    void NextClick();
    void PreviousClick();
    void OpenMessageClick();
    bool SaveMessageClick();
    void DefaultResponseClick();
    void UpdateResponseClick();
    void EditResponseClick();
    void NewResponseClick();
    void LinkToImageClick();
    // "Image Properties...": the HTML control's dialog for the selected image.
    void ImagePropertiesClick();

    // ---- components ----
    // The top dock: the sending toolbar and the editor's formatting toolbar,
    // which the user may arrange in rows; their places are kept in the
    // registry ("Software\Orvelt\Vandor Relay\Toolbars", value "Sending").
    QMainWindow *dckTop = nullptr;
    PriorityToolBar *tbrSending = nullptr;
    QWidget *pnlProfile = nullptr, *pnlProduct = nullptr, *pnlResponse = nullptr;
    QComboBox *cmbProfile = nullptr;
    CheckedComboBox *cmbProduct = nullptr;
    QComboBox *cmbResponse = nullptr;
    QPushButton *btnProfile = nullptr, *btnProduct = nullptr, *btnResponse = nullptr;
    QMenu *popEdit = nullptr;
    QTimer *tmrUpdate = nullptr;

    QAction *tbiSendMessage = nullptr, *tbitForward = nullptr, *tbitPending = nullptr, *tbitClearPending = nullptr,
            *tbitArchive = nullptr, *tbiDelete = nullptr, *tbiPrevious = nullptr, *tbiNext = nullptr;
    QMenu *mnuForward = nullptr, *mnuPending = nullptr;
    QList<QAction *> PendingDelayItems;
    QAction *tbiEditItem = nullptr;
    QAction *tbiOpen = nullptr, *tbiSave = nullptr, *tbiPrint = nullptr, *tbiStationery = nullptr,
            *tbiPlainText = nullptr, *tbiHTML = nullptr, *tbiOptions = nullptr;
    QMenu *tbiEncoding = nullptr;
    QAction *tbiCut = nullptr, *tbiCopy = nullptr, *tbiPaste = nullptr, *tbiUndo = nullptr, *tbiRedo = nullptr;
    QMenu *tbiPersonalize = nullptr;
    QAction *tbiSep1 = nullptr, *tbiSep2 = nullptr, *tbiOtherFields = nullptr;
    QMenu *tbiWebFormFields = nullptr;
    QMenu *mnuImage = nullptr;
    QAction *tbiImage = nullptr, *tbiInsertImage = nullptr, *tbiLinkToImage = nullptr, *tbiImageProps = nullptr;
    QAction *tbiLink = nullptr, *tbiAttach = nullptr, *tbiUrgent = nullptr, *tbiUrgentSep = nullptr;
    QMenu *mnuSpell = nullptr;
    QAction *tbiSpell = nullptr, *tbiSpelling = nullptr, *tbiLiveSpellCheck = nullptr, *tbiAutoCorrect = nullptr,
            *tbiSpellingOptions = nullptr;
    QAction *tbiHelp = nullptr;
    QAction *tbipEditProfile = nullptr, *tbipNewProfile = nullptr, *tbipEditProfileList = nullptr;
    QAction *tbipEditProduct = nullptr, *tbipNewProduct = nullptr, *tbipEditProductList = nullptr;
    QAction *tbipEditResponse = nullptr, *tbipNewResponse = nullptr, *tbiDefaultResponse = nullptr,
            *tbipUpdateResponse = nullptr, *tbiEditResponses = nullptr;

    // Set from the Fields menu's state.
    bool FieldsMenuBuilt = false;
    QString LastImageURL = QStringLiteral("http://");

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class View;
    class Host;
    void BuildToolbar();
    void BuildRows();
    void BuildEditMenu();
    void FillProfileCombo();
    void FillProductCombo();
    void ScheduleUpdate(int kind);
    void tmrUpdateTimer();
    void ShowEditMenuFor(int row, QPushButton *button);
    void BuildFieldsMenu();
    void AfterProfileEdit(int select);
    void AfterProductEdit(const QString &checkName);
    void ReselectEditedResponse(int index);
    void NewQuickText(bool autoText);
    void SetCharSetFromItem(QAction *item);
    bool ProductsRowUsed() const;
    Table *CurrentTable() const;
    qint64 CurrentIndex() const;

    RespondContext *m_context;
    std::unique_ptr<View> m_view;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ReplyComposer> m_composer;
    bool m_isOutboxEdit = false;
    // The response the user chose for this message (-1: the best guess stands).
    int m_chosenResponse = -1;
    bool m_acceptDrops = false;
    bool m_hostRegistered = false;
    QString m_attachmentStatus;
    struct TTempFolder;
    std::unique_ptr<TTempFolder> m_tempFolder;
    bool m_attachmentDialogUsed = false;
    bool m_messageDialogUsed = false;
};
