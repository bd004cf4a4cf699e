#pragma once
// The quick-text, history search and attachment viewer panels of the
// respond window.
#include "fields/QuickTexts.h"
#include "respond/AttachmentLaunch.h"
#include "respond/AttachmentPreview.h"
#include "respond/HistorySearch.h"
#include "shared/MailRecords.h"
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class HtmlEditor;
class QLabel;
class QComboBox;
class QTreeView;
class HistorySearchModel;
class ReadOnlyMessageView;
class Table;
class PdfViewer;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// What the panels ask of the respond window.
class RespondPanelHost {
public:
    virtual ~RespondPanelHost() = default;
    // Inserts the quick text (its fields filled) at the editor's caret.
    virtual void InsertQuickText(int index) = 0;
    virtual void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText) = 0;
    virtual void PersonalizeQuickText(const QString &text, bool isHTML, QString &result, bool isShortText,
                                      QStringList &fileList) = 0;
    virtual void FocusEditor() = 0;
    // The reply's text for a new item (greeting and signature removed).
    virtual QString TextForNewItem() = 0;
    // A quick text became this response: the composer adds it to its list and merges it.
    virtual void ResponseAdded(int responseIndex) = 0;
    // The file the panels keep their splitter positions in.
    virtual QString LayoutFileName() const = 0;
    // The reply's response, its sender and the sender's contact (-1: none).
    virtual int GetResponseIndex() const = 0;
    virtual SmtpAddress GetOriginalSender() const = 0;
    virtual int GetOriginalSenderContactIndex() const = 0;
    // Whether the reply is written in HTML (quick texts preview in its format).
    virtual bool ReplyIsHTML() const = 0;
    // Keys released in a panel's message view.
    virtual void FormKeyUp(int key, Qt::KeyboardModifiers modifiers) = 0;
};

// The Quick Text panel: the quick texts relevant to the reply in their
// folders, filtered by a search text, with a preview personalized for the
// reply; inserts, drags, copies and edits them.
class QuickTextDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuickTextDockPanel(RespondPanelHost *host, QWidget *parent = nullptr);
    ~QuickTextDockPanel() override;

    QWidget *pnlTop = nullptr;
    QLabel *lblSearch = nullptr;
    QLineEdit *edtFilter = nullptr;
    QPushButton *btnFilter = nullptr;
    QPushButton *btnClear = nullptr;
    QTreeWidget *trvQuickText = nullptr;
    QSplitter *splQuickText = nullptr;
    QWidget *pnlBottom = nullptr;
    QPlainTextEdit *memQTPreview = nullptr;
    QWidget *pnlButtons = nullptr;
    QPushButton *btnInsertQuickText = nullptr;
    QPushButton *btnEditQT = nullptr;
    QMenu *popQuickText = nullptr;
    QAction *pukRenameQT = nullptr, *pukEditQT = nullptr, *pukExpandAll = nullptr, *pukCollapseAll = nullptr,
            *pukConvertToResponse = nullptr, *pukDeleteQT = nullptr, *pukNewQT = nullptr, *pukCopyQT = nullptr,
            *pukEditQTList = nullptr;
    QTimer *tmrUpdateFilter = nullptr;
    QTimer *tmrUpdateHint = nullptr;

    QString SearchText() const;
    // A new reply: its profile (-1: any), products and the text answered.
    void SetRelevance(int profileIndex, const QStringList &productList, bool panelVisible,
                      const QString &messageText);
    // The panel became visible: a refresh that waited is done now.
    void RefreshIfPending();
    // Clears the search text; with ShowAll every quick text is shown,
    // relevant or not.
    void ClearFilter(bool showAll);
    // The quick texts changed: filtered again.
    void Reload();
    void Refilter();
    // The selected item's Index; -1 for a folder or no selection.
    int GetSelectedIndex() const;
    // Selects the item of this Index; false when it is not shown.
    bool SelectQuickText(int index);
    void FocusTree();
    // The words of the message answered (made when first needed).
    const QStringList &MessageWords();
    // How often the tree was built (a filtering that changes nothing builds none).
    int FillCount() const { return m_fillCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTree();
    void UpdatePreview();
    void UpdateHint();
    void UpdatePopup();
    void FilterTextChanged();
    // Checks the selection for a command; false (with a message when asked)
    // when there is none, or a folder where an item is needed.
    bool CheckSelection(bool itemNeeded, bool showMessage);
    void InsertSelected();
    void CopySelected();
    void DragSelected();
    void RenameSelected();
    void EditSelected();
    void ConvertSelected();
    void DeleteSelected();
    void NewQuickText();
    void CopyQuickText();
    QString Personalized(const QString &text);

    RespondPanelHost *m_host;
    QuickTextTree m_tree;
    QHash<QTreeWidgetItem *, QuickTextNode *> m_nodes;
    int m_profileIndex = -1;
    QStringList m_productList;
    QString m_messageText;
    QStringList m_messageWords;
    bool m_wordsMade = false;
    QString m_filterKey;
    bool m_refreshPending = false;
    QTreeWidgetItem *m_hintNode = nullptr;
    int m_fillCount = 0;
    int m_previewHeight = 0;
    Qt::KeyboardModifiers m_clearModifiers;
};

// The Search panel: messages of the History that belong to the reply (the
// earlier messages of its contact by default, or of a contact typed, of its
// response, or of a text search) and the focused one in a read-only view. It
// searches on its own query: the History table the main window shows keeps
// its filter. The newest matches are listed, sorted as the grid's header
// shows (by date, the oldest first, until the user clicks another column);
// their number follows.
class SearchDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchDockPanel(RespondPanelHost *host, QWidget *parent = nullptr);
    ~SearchDockPanel() override;

    // At most this many messages are listed: the newest.
    static constexpr int MaxRows = 200;

    QWidget *pnlSentItemsFilter = nullptr;
    QComboBox *cmbHistoryFilter = nullptr;
    QComboBox *cmbHistorySearch = nullptr;
    QPushButton *btnHistorySearch = nullptr;
    QPushButton *btnViewContact = nullptr;
    QTreeView *dxgHistory = nullptr;
    QLabel *lblHistoryCount = nullptr;
    QSplitter *splHistory = nullptr;
    QWidget *pnlMessage = nullptr;
    ReadOnlyMessageView *View = nullptr;

    // A new message: back to the messages of its contact; the search runs
    // now only when the panel is visible.
    void ResetToContact(bool panelVisible);
    // The response changed: searched again when the list shows its messages.
    void RefreshOnShow(bool panelVisible);
    // Runs the search when one is due (also when the panel becomes visible).
    void RunHistorySearch();
    void FocusSearchText();
    // The filter type shown (1, 3, 4 or 5).
    int FilterType() const;
    void SelectFilterType(int type);
    bool RefreshPending() const { return m_refreshPending; }
    // Index of the message in the row; -1 for none.
    qint64 RowIndex(int row) const;
    int RowCount() const;
    // The number of matches (-1 until counted).
    qint64 MatchCount() const { return m_count; }
    // How many searches ran.
    int SearchCount() const { return m_searchCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FilterTypeChanged(bool byUser);
    void SearchClick();
    void ShowFocusedMessage();
    void OpenFocusedMessage();
    void CountMatches();
    void FillSearchCombo();

    RespondPanelHost *m_host;
    HistorySearchModel *m_model = nullptr;
    Table *m_cursor = nullptr; // the view's own cursor over the History
    bool m_refreshPending = false;
    HistorySearch m_search;
    qint64 m_count = -1;
    int m_searchCount = 0;
    int m_countGeneration = 0;
};

// The Attachment Viewer panel: the attachments of the message answered, one
// at a time: pictures, text files, web pages (no scripts, nothing remote) and
// PDF documents; each can be opened with the desktop's program.
class AttachmentViewerDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentViewerDockPanel(QWidget *parent = nullptr);
    ~AttachmentViewerDockPanel() override;

    QWidget *pnlHeading = nullptr;
    QLabel *lblHeading = nullptr;
    QToolButton *btnLaunch = nullptr, *btnLaunchAll = nullptr, *btnView = nullptr, *btnPrior = nullptr,
                *btnNext = nullptr;
    QScrollArea *scrPreview = nullptr;
    QLabel *imgPreview = nullptr;
    QTextEdit *memPreview = nullptr;
    // Made when first needed (each holds an engine of its own).
    HtmlEditor *prfPreview = nullptr;
    QWidget *pdfPreview = nullptr;
    QMenu *popView = nullptr;
    QAction *tbipShrinkImagesOn = nullptr, *tbipShrinkImagesOff = nullptr, *tbipWordWrapOn = nullptr,
            *tbipWordWrapOff = nullptr;
    // How Launch opens a file (none: the desktop's program).
    FileOpenFunction Opener;

    // The files of a new message; the preview is built at once only with LoadNow.
    void SetFiles(const QStringList &files, bool loadNow);
    void ClearAttachments() { SetFiles({}, false); }
    int GetFileCount() const { return int(m_files.size()); }
    int CurrentIndex() const { return m_current; }
    // Builds the preview when one is due (also when the panel becomes visible).
    void ShowPreview();
    void ShowNext();
    void ShowPrior();
    void SetShrinkImages(bool flag);
    void SetWordWrap(bool flag);
    bool ShrinkImages() const { return m_shrinkImages; }
    bool WordWrap() const { return m_wordWrap; }
    // The preview that shows (None when nothing does).
    AttachmentPreviewKind ShownPreview() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
    void HidePreviews();
    void ShowIn(QWidget *preview);
    void FitImage();
    void ShowViewMenu();

    QStringList m_files;
    int m_current = 0;
    bool m_previewPending = false;
    bool m_shrinkImages = true;
    bool m_wordWrap = true;
    QImage m_image;
    PdfViewer *m_pdf = nullptr;
    AttachmentPreviewKind m_shown = AttachmentPreviewKind::None;
    // A page for the HTML control that came while it was still starting.
    QString m_pendingHtml;
};
