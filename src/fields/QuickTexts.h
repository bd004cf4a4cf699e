#pragma once
// Quick texts: stored snippets (plain or HTML text, or files to attach) of the
// Quick Text table, kept in folders that exist as the Path of each item and
// as the list of the folders the user made.
// The record of one format, folder paths and the folder tree, the items
// relevant to a profile, products and a search text, and the routines that
// find, load, save, rename, move, delete, preview and hand over quick texts.
//
// Folder paths are names separated by "\" with one "\" at the end; "\" alone
// is the root. Paths compare without regard to case.
//
// Every routine works on the data module's Quick Text table and moves its
// current record.

#include "fields/FieldCatalogue.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QObject;

// One format (plain or HTML) of a quick text.
struct QuickTextMessage {
    // 0 not supported, 1 uses the other format's text, 2 own text.
    int BodyType = 0;
    QString Body;
};

// Tree images of the shared image list.
constexpr int QuickTextFolderImage = 108;
constexpr int QuickTextTextImage = 153;
constexpr int QuickTextFileImage = 67;

extern const QString QuickTextRootCaption;   // "Quick Text and Files"
extern const QString QuickTextShortcutsFolder; // "Shortcuts\"
// A keyboard shortcut (key code in the low byte; Shift 0x2000, Ctrl 0x4000,
// Alt 0x8000) as text, e.g. "Ctrl+Q"; empty when the key has no name.
QString ShortcutText(int Shortcut);

// Clipboard and drag formats besides text, HTML and the item's Index: the
// file list as a URI list, and as the file managers' copied-files list.
extern const QString QuickTextFileListFormat;   // "text/uri-list"
extern const QString QuickTextShellListFormat;  // "x-special/gnome-copied-files"

// ---- The folder tree ---------------------------------------------------------------

// One node: a folder (image 108, the root among them) or an item (its Index
// in Data).
class QuickTextNode {
public:
    QuickTextNode(const QString &Text, int ImageIndex, qint64 Data, QuickTextNode *Parent)
        : Text(Text), ImageIndex(ImageIndex), Data(Data), m_parent(Parent)
    {
    }

    QString Text;
    int ImageIndex = QuickTextFolderImage;
    qint64 Data = -1;        // the item's Index; -1 for folders
    bool Bold = false;
    bool Expanded = false;

    QuickTextNode *Parent() const { return m_parent; }
    int ChildCount() const { return int(m_children.size()); }
    QuickTextNode *Child(int Index) const { return m_children.at(size_t(Index)).get(); }
    // Appends a child as the last one.
    QuickTextNode *AddChild(const QString &Text, int ImageIndex, qint64 Data);

private:
    friend class QuickTextTree;
    QuickTextNode *m_parent;
    std::vector<std::unique_ptr<QuickTextNode>> m_children;
};

// The quick-text tree as the routines build it; a window shows it.
class QuickTextTree {
public:
    // nullptr when the tree is empty.
    QuickTextNode *Root() const { return m_root.get(); }
    QuickTextNode *SetRoot(const QString &Text, int ImageIndex);
    void Clear();

    QuickTextNode *Selected = nullptr;
    // The node last brought into view.
    QuickTextNode *ScrolledTo = nullptr;

    // All nodes, each parent before its children, children in order.
    QVector<QuickTextNode *> AllNodes() const;
    // Orders every level: items first, then folders, each by text in the
    // user's locale without regard to case.
    void Sort();

    // Bulk changes: OnChanged is called once when the outermost update ends.
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    std::function<void()> OnChanged;

private:
    std::unique_ptr<QuickTextNode> m_root;
    int m_updates = 0;
};

bool IsQuickTextFolderNode(const QuickTextNode *Node);
// The normalised path of the folder the node is or lies in; empty for none.
QString GetQuickTextNodeFolderPath(const QuickTextNode *Node);
// Expand-all: every node expanded; otherwise all collapsed and the root
// expanded one level. The selected node (or the root) is brought into view.
void ExpandQuickTextTree(QuickTextTree &Tree, bool ExpandAll);
// Asks for a folder name and adds the folder under the selected folder (or
// the selected item's folder) and selects it; nullptr when nothing is
// selected or the user cancels. No record changes.
QuickTextNode *CreateQuickTextFolderNode(QuickTextTree &Tree);

// Fills the tree with the items relevant to the profile (< 0: any), the
// products (ignored with IgnoreProducts; none: only items not related to
// products) and the search text, plus the extra folders. With
// HighlightKeywords an item whose keywords occur in MessageWords is bold.
void FillQuickTextTree(QuickTextTree &Tree, bool KeepSelection, bool IgnoreProducts, const QStringList *ExtraFolders,
                       bool FoldersOnly, int ProfileIndex, const QStringList *Products, const QString &SearchText,
                       const QStringList *MessageWords, bool HighlightKeywords);
// The SELECT of the items FillQuickTextTree shows; its values go to Params.
QString BuildQuickTextSelectSQL(int ProfileIndex, bool IgnoreProducts, const QStringList *Products,
                                const QString &SearchText, QVariantList &Params);
// A keyword line occurs in the word list (without case), also with an "s"
// added when it does not end in "s".
bool QuickTextKeywordsMatch(const QString &Keywords, const QStringList *MessageWords);

// ---- Paths and folders -------------------------------------------------------------

// "/" as "\", blanks and "\" off both ends, one "\" appended ("\" when empty).
QString NormalizeQuickTextPath(const QString &Path);
// A folder path as the windows show it: the root by the name the folder
// tree gives it (QuickTextRootCaption), any other folder with "/" between
// its folders, as the program's paths are written ("Sales/Europe/"); empty
// stays empty. The stored path keeps "\".
QString QuickTextFolderShown(const QString &Path);
// The folder path of what a folder box holds: the root's name is the root;
// "/" (or "\") separates the folders.
QString QuickTextFolderTyped(const QString &Text);
// The trimmed name is not empty and holds none of \ / : * ? " < > |.
bool ValidateQuickTextName(const QString &Name, bool ShowMessage);
// Moves the items of OldPath and its sub-folders to NewPath.
void UpdateQuickTextFolderPaths(const QString &OldPath, const QString &NewPath);
// Moves the folder (with its items) under DestinationPath; refuses a move
// into the folder itself or below it.
bool MoveQuickTextFolder(const QString &FolderPath, const QString &FolderName, const QString &DestinationPath);
bool RenameQuickTextFolder(const QString &FolderPath, const QString &FolderName, QString *NewPath = nullptr);
// The folder prompt; the start path when cancelled.
QString SelectQuickTextFolder(const QString &StartPath);

// Folders the user made (New Folder) stay, also while no item lies in them,
// until the user deletes them: their normalised paths are kept in
// "QuickTextFolders.ddt" in the database folder, one a line. Renaming and
// moving a folder (UpdateQuickTextFolderPaths) moves the kept ones in it.
QStringList GetUserQuickTextFolders();
// Keeps the folder; false (the user told) when the list cannot be stored.
bool AddUserQuickTextFolder(const QString &Path);
// Forgets the folder (not the folders below it).
bool RemoveUserQuickTextFolder(const QString &Path);

// ---- Records ----------------------------------------------------------------------------

bool QuickTextMessageIsEmpty(const QuickTextMessage &Message);
void ClearQuickTextMessage(QuickTextMessage &Message, int BodyType);
void SetQuickTextMessage(QuickTextMessage &Message, const QString &Body, int BodyType);
// "QUICK_TEXT:" + the name with blanks as "_" and "%" as "^", trimmed.
PersonalizationField MakeQuickTextField(const QString &Name);
QString MakeUniqueQuickTextName(const QString &BaseName);
int GetQuickTextIndexByName(const QString &Name, bool ShowError);
// The item whose FieldName equals the field's parameter (without case); -1 when none.
int GetQuickTextIndexByField(const PersonalizationField &Field);

void LoadQuickTextMessages(int Index, QuickTextMessage &Plain, QuickTextMessage &HTML, QStringList *Files,
                           bool MarkUsed);
void LoadQuickTextMessagesByField(const PersonalizationField &Field, QuickTextMessage &Plain, QuickTextMessage &HTML,
                                  QStringList *Files, bool MarkUsed);
// The text a quick text shows before it is inserted: its plain body (its HTML
// body as plain text, HtmlMessagePlainText, when it has no plain one; with
// HTMLFirst, its HTML body so whenever it has one of its own), or the names of
// its files. Fill, when given, fills the fields of the text before it is cut
// to MaxLength: a cut through a field or a conditional block would leave
// half of it, which the filling then reports as an error.
QString GetQuickTextPreviewText(int Index, bool Hint, int MaxLength, bool RaiseIfMissing, bool HTMLFirst = false,
                                const std::function<QString(const QString &)> &Fill = {});

// Everything SaveQuickText writes: every column of the item except its
// search hits, and how to save it. Attachments that are not given (null)
// clear their memo.
struct QuickTextToSave {
    bool IsNew = true;   // append a new item; false: edit the one with Index
    int Index = -1;
    QString Name{};
    QString Description{};
    QString FolderPath{};   // normalised when stored (NormalizeQuickTextPath)
    PersonalizationField Field{};
    int Type = 0;
    QuickTextMessage Plain{};
    QuickTextMessage HTML{};
    const QStringList *Attachments = nullptr;
    QString RelevantProfiles{};
    QString RelevantProducts{};
    QString KeywordsText{};   // keywords separated by commas: one line each
    quint16 Shortcut = 0;
    QString AutoText{};
    bool ShowErrors = false;   // a failure is shown to the user (it is always logged)
};
// Appends (IsNew) or edits the item with that Index. Returns the record's
// Index, or -1 after an error (shown when ShowErrors).
int SaveQuickText(const QuickTextToSave &Item);
bool RenameQuickText(int Index);
// Index lists are comma-separated item Indexes.
bool MoveQuickTextsToFolder(const QString &IndexList, const QString &FolderPath);
bool DeleteQuickTexts(const QString &IndexList);
bool DeleteQuickText(int Index, bool Confirm);

// ---- Handing over -------------------------------------------------------------------------

// The data of a drag: text, HTML, the files (only when there is neither text
// nor HTML) and the Index. AllowedActions and DefaultAction are set for the drag.
QMimeData *BuildQuickTextDragData(int Index, const QString &Text, const QStringList &Files, const QString &HTML,
                                  Qt::DropActions &AllowedActions, Qt::DropAction &DefaultAction);
// Builds the data and runs the drag from Source.
void SetQuickTextDragData(QObject *Source, int Index, const QString &Text, const QStringList &Files,
                          const QString &HTML);
void CopyQuickTextToClipboard(int Index, const QString &Text, const QString &HTML, const QStringList &Files);

// ---- Wizard driver -------------------------------------------------------------------------

// The quick-text wizard as its driver uses it; the wizard's window implements it.
class QuickTextWizardHandle {
public:
    virtual ~QuickTextWizardHandle() = default;
    // A prefilled wizard always appends a new item on Finish.
    virtual void SetPrefill(bool Prefill) = 0;
    // Loads the Quick Text table's current record; false when it cannot.
    virtual bool LoadCurrentQuickText() = 0;
    // The first page, then one press of Next.
    virtual void StartAndAdvance() = 0;
    // The text as a new AutoText item.
    virtual void SetAutoText(const QString &Text) = 0;
    // The text as the item's plain text.
    virtual void SetPlainText(const QString &Text) = 0;
    virtual void SetFolder(const QString &Folder) = 0;
    // Shows the wizard modally; true on OK.
    virtual bool Execute() = 0;
};

bool RunQuickTextWizard(int Index, bool Prefill, const QString &Folder, bool AsAutoText, const QString &Text);
bool CreateQuickText(int Index, const QString &Folder, const QString &Text, bool AsAutoText);
bool EditQuickText(int Index);
