#pragma once
// The frame every message body is written or shown in: an HTML editor and a
// plain-text editor on top of each other, the formatting toolbar, the context
// and options menus, the attachment list and the format selector.
//
// The HTML editor becomes usable some time after it is created and after
// every load; what a host asks of it before then is kept and applied when it
// reports that the document can be read.
#include "respond/EditorRoutines.h"
#include "respond/EditorSpelling.h"
#include <QSet>
#include <QFrame>
#include <QPointer>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPageLayout;
class QPrinter;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class ImageOpenDialog;
class ColorComboBox;
class FontComboBox;
class AttachmentsFrame;
class UrlTextEdit;
class HtmlEditor;

class MessageEditorFrame : public QFrame {
    Q_OBJECT
public:
    // (frame, plain body, attachment list, HTML body): the host fills in the
    // fields of an inserted quick text.
    using QuickTextPersonalizer = std::function<void(MessageEditorFrame *, QString &, QStringList &, QString &)>;

    explicit MessageEditorFrame(QWidget *parent = nullptr);
    ~MessageEditorFrame() override;

    // ---- set-up ----
    // The host window's editing items (any may be null) act on this editor
    // and are enabled as it can do what they do.
    void InitializeForEditing(QAction *cutItem, QAction *copyItem, QAction *pasteItem, QAction *undoItem,
                              QAction *redoItem, QAction *insertImageItem, QAction *insertLinkItem,
                              bool bottomPanelAllowed, const QuickTextPersonalizer &onPersonalize);
    void InitializeReadOnly(const QuickTextPersonalizer &onPersonalize);
    void SetOptionItems(unsigned bits);
    void SetEditingToolbarVisible(bool visible);
    void SetFormatSelectorVisible(bool visible);
    void SetFileButton(bool visible, const std::function<void()> &onClick);
    void SetDetectURLs(bool value);
    void SetReadOnly(bool value);
    bool IsReadOnly() const;
    // Handlers of the context menu's four host items; the items show only
    // with a "Save as Quick Text..." handler.
    void SetSaveAsHandlers(const std::function<void()> &response, const std::function<void()> &quickText,
                           const std::function<void()> &autoText, const std::function<void()> &product);

    // ---- body and format ----
    bool HTMLMode() const { return m_htmlMode; }
    void SetHTMLMode(bool html);
    void SetHTMLBody(const QString &text);
    void SetPlainTextBody(const QString &text);
    // Both raise EVandorError "HTML Editor is still loading document" with
    // RaiseWhenBusy while the HTML editor has no document.
    // The body as it leaves the editor (sent, saved to a file, previewed): an
    // HTML body names the default font the editor shows it in.
    QString GetMessageBody(bool raiseWhenBusy);
    // The body as the document holds it, without that rule: what a stored
    // text keeps, so that it is shown in the default font of the day.
    QString GetDocumentBody(bool raiseWhenBusy);
    // The plain text of the body: the plain editor's text; in HTML, the
    // custom plain text when one is set, else the HTML laid out for a
    // plain-text reader (HtmlMessagePlainText).
    QString GetPlainTextBody();
    QString GetPlainText() { return GetPlainTextBody(); }
    QString GetEditorSource();
    bool HasBody();
    void SetCustomPlainTextBody(const QString &text) { m_customPlainTextBody = text; }
    void SetUseCustomPlainTextBody(bool use);
    bool HasCustomPlainTextBody() const { return m_htmlMode && !m_customPlainTextBody.isEmpty(); }
    QString GetHTMLBasePath();
    void SetHTMLBasePath(const QString &path);
    void SetCharSet(const QString &name);
    QString CharSetOverride() const { return m_charSetOverride; }
    void LoadHTMLFile(const QString &fileName, bool registerImages);
    bool SavePlainTextToFile(const QString &fileName);

    // ---- modified state ----
    bool Modified = false;
    void SetModified(bool value);
    void ResetModified();

    // ---- editing ----
    void Undo();
    void Redo();
    void CutToClipboard();
    void CopyToClipboard();
    bool Paste(bool allowOrdinaryPaste);
    bool PasteImage(bool doIt);
    void OrdinaryPaste();
    bool HasSelection();
    QString GetSelectedText();
    void SetSelectedText(const QString &text);
    void InsertQuickText(int index);
    void InsertImage(const QString &fileName);
    void InsertImageFromDialog();
    void InsertLink();
    bool SetStationery(const QString &fileName, bool interactive);
    void ApplyDefaultStationery();
    void EditHTMLSource();
    // Shows the print dialog, then prints. Printer: where to print (the
    // default printer when none is given).
    void PrintMessage(QPrinter *printer = nullptr);
    void UpdateEditCommands();
    // F7, Ctrl+H, Ctrl+P, Shift+Alt+E and Ctrl+Alt+L of the host forms; true
    // when the key was used.
    bool HandleShortcutKey(int key, Qt::KeyboardModifiers shift, QLineEdit *subjectEdit);
    // True for a key HandleShortcutKey uses (Ctrl+H only while the text
    // format may change).
    bool IsShortcutKey(int key, Qt::KeyboardModifiers shift) const;
    void FocusEditor();
    void PlaceCursorAtStartMarker();
    void SetCursorPos(int position);
    void AfterHostShow() {}
    void RegisterEmbeddedImages(const QString &html, bool updateBasePath);
    void UpdateAttachmentStatus(const QString &text);
    bool IsHTMLEditorReady() const;
    void _FixWordLineBreakTags();

    // ---- spelling ----
    // F7: the subject edit (when given) and then the body, in the spelling
    // dialog; true when the check ran to its end, false when the user stopped.
    // EndLine: in HTML, a display line of the HTML editor (as its FindText
    // counts them); only the lines above it are checked. Below 1: all.
    bool CheckSpelling(QLineEdit *subjectEdit, int endLine, bool showEndMessage);
    // Live spelling marks the misspelt words of the visible editor as the user
    // types; live correction lets the word-check event replace a word just
    // typed. Neither is on in a read-only frame.
    void SetLiveSpelling(bool on);
    void SetAutoCorrect(bool on);
    bool GetLiveSpelling() const { return m_liveSpelling; }
    bool GetAutoCorrect() const { return m_autoCorrect; }
    // The subject edit that F7 pressed in the editors checks first.
    void SetSubjectEdit(QLineEdit *edit);
    // The word-check event (frame, word, check type, replacement): raised for
    // every word the checker judges (wcAccepted or wcDenied), and with
    // wcJustTyped for a word the user has just finished typing while live
    // spelling or live correction is on; answering wcCorrected then replaces
    // that word by the replacement.
    std::function<void(MessageEditorFrame *, const QString &, int &, QString &)> OnWordCheck;
    // The number of words live spelling marked in the visible editor.
    int LiveMarkCount() const { return m_liveMarkCount; }
    // The live-spelling menu of the marked word at Pos (in the HTML control's
    // coordinates, or the text editor viewport's): its suggestions, "Ignore"
    // (in this editor), "Ignore All", "Add" (to the user dictionary),
    // auto-correct and change-all with a suggestion, and the spelling dialog.
    // False when no marked word lies there.
    bool ShowSpellingMenuAt(const QPoint &pos);

    // The print dialog (tests answer it); true to print.
    std::function<bool(QPrinter &)> PrintDialogExec;

    // ---- components ----
    QWidget *pnlEditor;
    HtmlEditor *HTMLEditor;
    UrlTextEdit *TextEditor;
    QWidget *dckEditorTop;
    QToolBar *tbrEditing;
    QSplitter *splAttach;
    AttachmentsFrame *Attachments;
    QWidget *pnlBottom;
    QLabel *lblFormat, *lblStatus;
    QComboBox *cmbFormat;
    QPushButton *btnOptions, *btnFile;
    QMenu *popEditor, *popOptions, *popSpelling;
    QTimer *tmrLiveCheck;
    ImageOpenDialog *dlgOpenPic;

    FontComboBox *cmbFontName;
    QComboBox *cmbFontSize;
    ColorComboBox *cmbFontColour;
    QAction *tbiBold, *tbiItalics, *tbiUnderline;
    QAction *tbiAlignLeft, *tbiAlignCenter, *tbiAlignRight, *tbiAlignFull;
    QAction *tbiUnIndent, *tbiIndent, *tbiBullets, *tbiNumber, *tbiLine;
    QToolButton *tbibackground;
    QAction *tbibackgroundColor, *tbibackgroundImage;

    QAction *pukCut, *pukCopy, *pukPaste, *pukUndo2;
    QAction *tbiSaveAsResponse, *tbiSaveAsQuickText, *tbiSaveAsAutoText, *tbiSaveAsProduct;

    QAction *tbiInsertLink, *tbiInsertImage, *tbiShowEditAttachments, *tbiSpellChecker;
    QMenu *tbiShowInsertField, *tbiShowSetEncoding;
    QAction *tbiShowInsertFieldItem, *tbiShowSetEncodingItem;
    QAction *tbiEditDefaultFieldValues, *tbiInsertConditionalText, *tbiPersonalizationHelp;
    QList<QAction *> FieldItems;

Q_SIGNALS:
    // After every switch between HTML and plain text.
    void OnFormatChange(MessageEditorFrame *frame, bool userChange);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolbar();
    void BuildMenus();
    void Initialize(bool bottomPanelAllowed, const QuickTextPersonalizer &onPersonalize);
    void _SetHTMLMode(bool html, bool byUser, bool keepStartMarker, bool confirm);
    // The HTML document (or the source waiting for it) laid out as plain
    // text; empty while there is none.
    QString DocumentPlainText();
    void FormatChosen(int index);
    void HTMLEditorCreate();
    void HTMLEditorCanGetDOM();
    // Edited: a change made in the document, not the load of a file.
    void HTMLEditorChange(const char *routine, bool edited);
    void HTMLEditorDisplayChanged();
    void ReflectEditorState();
    void DocumentArrived();
    void HTMLEditorKeyDown(int &key, Qt::KeyboardModifiers shift);
    void UpdateToolbarVisibility();
    void FitAttachmentPane();
    void UpdateOptionsMenu();
    void UpdateBottomPanel();
    void UpdateContextMenu();
    void UpdateBackgroundMenu();
    void ApplyReadOnly();
    void ShowOptionsMenu();
    void InsertFieldText(const QString &text);
    // A quick text's plain text at the plain-text editor's caret.
    void InsertPlainSnippet(const QString &text);
    void PasteTextIntoEditor();
    void SetBackgroundColour();
    void SetBackgroundTexture();
    void RunWordCheck();
    void LoadFileSuspendingLiveSpelling(const QString &fileName);
    void PlaceStartMarkerNow();
    void ApplyDefaultStationeryNow();
    bool ChooseImages(QStringList &files);
    bool PrintHtmlToPdf(const QString &fileName, const QPageLayout &layout);
    WordCheckHandler WordCheckEvent();
    void LiveCheckTimer();
    void LiveMarkNow();
    void UpdateLiveControl();
    void BuildSpellingMenu(const QString &text, int start, int end);
    void ReplaceSpellingRange(int start, int end, const QString &text);
    void ChangeAllWords(const QString &word, const QString &text);
    void StartLiveTimer(int tag, int milliseconds);
    bool CheckWordJustTyped();
    QString HtmlText();
    void EditDefaultFieldValues();
    void InsertConditionalText();
    bool DebugLogging() const;
    void LogLine(const char *routine, const QString &text, bool always = false) const;
    QStringList *EmbeddedImageList() const;

    bool m_htmlMode = false;
    // Where the caret stood after the last block of plain text that went in,
    // while the text has not changed since.
    struct PlainBlockEnd {
        int position = -1;
        int revision = -1;
    } m_plainBlockEnd;
    bool m_readOnly = false;
    bool m_resetModifiedPending = false;
    bool m_editorCreated = false;
    bool m_hasPendingSource = false;
    QString m_pendingHTMLSource;
    // The plain text a switch to HTML made the body's text while the HTML
    // editor could not take it yet.
    bool m_hasPendingBodyText = false;
    QString m_pendingBodyText;
    int m_pendingCaretPos = -1;
    QString m_pendingBasePath;
    QString m_charSetOverride;
    QString m_pendingCharSet = QStringLiteral("-");
    bool m_pendingStartMarker = false;
    bool m_pendingWordCheck = false;
    bool m_pendingDefaultFont = false;
    bool m_pendingLiveOptions = false;
    bool m_defaultStationeryPending = false;
    bool m_stationeryApplied = false;
    QString m_customPlainTextBody;
    bool m_toolbarAllowed = true;
    bool m_bottomPanelAllowed = false;
    bool m_formatSelectorVisible = true;
    unsigned m_optionItems = 0;
    bool m_urlDetection = true;
    bool m_updatingToolbar = false;
    bool m_liveSpelling = false;
    bool m_autoCorrect = false;
    int m_liveTag = 0;
    int m_liveMarkCount = 0;
    QSet<QString> m_ignoredWords;
    QWidget *m_liveControl = nullptr;
    QPointer<QLineEdit> m_subjectEdit;
    TextSpellTarget m_textTarget;
    QPointer<QAction> m_hostCut, m_hostCopy, m_hostPaste, m_hostUndo, m_hostRedo, m_hostInsertImage,
        m_hostInsertLink;
    QuickTextPersonalizer m_onPersonalize;
    std::function<void()> m_fileClick;
    std::function<void()> m_saveAsResponse, m_saveAsQuickText, m_saveAsAutoText, m_saveAsProduct;
};
