#pragma once
#include <QList>
#include <QString>
// "Edit Responses and Quick Text": the responses in a list and the quick
// texts in their folder tree, with the commands that create, copy, edit,
// rename, delete and convert them, set the default response, make folders,
// move items between folders and import files dropped on the lists. Every
// change goes through the response and quick-text routines at once; "Close"
// only closes.
#include "fields/Responses.h"
#include "shared/ui/DialogBase.h"

#include <QStringList>

class GlyphButton;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QuickTextNode;
class QuickTextTreeWidget;

class ResponseListEditor : public DialogBase, public ResponseListEditorHandle {
    Q_OBJECT
public:
    explicit ResponseListEditor(QWidget *parent = nullptr);

    // ResponseListEditorHandle
    void SetActivePage(int Page) override;
    int ActivePage() const override;
    bool Execute() override;

    // ---- Responses page ----
    void NewResponse();
    void CopyResponse();
    void EditSelectedResponse();
    void RenameSelectedResponse();
    void DeleteSelectedResponse();
    void SetDefaultResponse();
    // The list read again from the Responses table; Focus (> 0) becomes the
    // focused and only selected row, else the focused one stays.
    void RefreshResponses(int Focus = -1);
    // The Index of the focused response; -1 with none (with ShowMessage the
    // user is told).
    int SelectedResponse(bool ShowMessage) const;
    void SelectResponse(int Index);

    // ---- Quick Text page ----
    void NewQuickTextItem();
    void CopyQuickTextItem();
    void EditQuickTextItem();
    void RenameQuickTextItem();
    void NewFolder();
    void DeleteQuickTextItems();
    void ConvertToResponse();
    void ExpandAll();
    void CollapseAll();
    // A node of the tree found again after a refill: an item by its Index,
    // a folder by its path.
    struct QuickTextPlace {
        qint64 Index = -1;
        QString FolderPath;
    };
    static QuickTextPlace PlaceOf(const QuickTextNode *Node);
    // The tree filled again, keeping the selected node. With places given,
    // the first of them still in the tree is selected instead (a renamed node
    // or a deleted one's neighbour); the folders above it are opened.
    void RefillTree(const QList<QuickTextPlace> &Select = {});
    // The focused item's Index; -1 for a folder or none. With FolderAllowed a
    // folder passes the test (Index -1).
    bool QuickTextSelected(bool FolderAllowed, bool ShowMessage) const;
    int SelectedQuickText() const;
    // Moves the selected folders and items into the folder of Destination.
    void MoveSelectionTo(QuickTextNode *Destination);

    // ---- Dropped text and files ----
    // Node: where it was dropped on the tree (nullptr on the response list).
    void DropFiles(const QStringList &Files, QuickTextNode *Node);
    void DropText(const QString &Text, QuickTextNode *Node);

    QTabWidget *pgcResponses;
    QWidget *tabResponses, *tabQuickText;
    QTreeWidget *dxgResponses;
    QuickTextTreeWidget *trvQuickText;
    GlyphButton *btnAddResponse, *btnCopyResponse, *btnEditResponse, *btnSetDefaultResponse, *btnDeleteResponse;
    GlyphButton *btnAddQT, *btnCopyQT, *btnNewFolder, *btnEditQT, *btnDeleteQT;
    GlyphButton *btnClose, *btnHelp;
    QMenu *popResponse, *popQuickText;
    QAction *tbiNewResponse, *tbiCopyResponse, *tbiEditResponse, *tbiSetDefaultResponse, *tbiDeleteResponse,
        *tbiRenameResponse;
    QAction *tbiNewQuickText, *tbiCopyQT, *tbiEditQuickText, *tbiDeleteQuickText, *tbiRenameQT,
        *tbiConvertQTToResponse, *tbiExpandAll, *tbiCollapseAll;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildResponsesPage();
    QWidget *BuildQuickTextPage();
    void UpdateMenus();
    bool HandleKey(QObject *watched, int key, Qt::KeyboardModifiers modifiers);
    bool HandleDrop(QObject *watched, QEvent *event);
    // The selected items' Indexes ("1,5,9") and their count; Cancel on the
    // folder message abandons (false).
    bool CollectSelection(bool FolderMessage, QString &IndexList, int &Count) const;
    void ShowHelp();
    bool m_filled = false;
};
