#pragma once
// The quick-text, history search and attachment viewer panels of the
// respond window.
#include "fields/QuickTexts.h"
#include "shared/MailRecords.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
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

class SearchDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchDockPanel(QWidget *parent = nullptr);
    QLineEdit *edtSearch = nullptr;
    QListWidget *lvResults = nullptr;

    // Back to the messages of this contact; searching now only when asked.
    void ResetToContact(const SmtpAddress &address, bool searchNow);
    void RefreshSearch();
    void FocusSearchText();

    SmtpAddress Contact;
    int SearchCount = 0;
};

class AttachmentViewerDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit AttachmentViewerDockPanel(QWidget *parent = nullptr);
    QListWidget *lvAttachments = nullptr;

    void ClearAttachments();
    // Lists the files; the preview of the current one is loaded only when asked.
    void LoadAttachments(const QStringList &fileNames, bool loadPreview);
    // The panel became visible: the current attachment's preview is loaded.
    void ReloadPreview();
    int Count() const;
    int PreviewLoads = 0;
};
