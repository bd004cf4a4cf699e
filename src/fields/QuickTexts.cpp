/*
 * Keeps the Quick Text library: reusable texts and file lists stored as records of one database
 * table, shown as a folder tree. A folder has no record of its own; it exists because an item's
 * path names it or because it is listed in a text file beside the database, so the tree is built
 * from both. Item functions first place the shared table on a record and then read or edit its
 * fields, which makes the locating step a precondition of what follows. Paths are compared in one
 * normalised form, without case. The last part hands items to drag and drop, the clipboard and the
 * wizard.
 */
#include "fields/QuickTexts.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "fields/ResponseWindows.h"
#include "fields/StoredItemNames.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/ClipboardBlocks.h"
#include "shared/HtmlPlainText.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QHash>
#include <QLocale>
#include <QMimeData>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include "platform/ProgramServices.h"

const QString QuickTextRootCaption = QStringLiteral("Quick Text and Files");
const QString QuickTextShortcutsFolder = QStringLiteral("Shortcuts\\");
const QString QuickTextFileListFormat = QStringLiteral("text/uri-list");
const QString QuickTextShellListFormat = QStringLiteral("x-special/gnome-copied-files");

namespace {

const QString ItemNotFound = QStringLiteral("Unable to locate the selected Quick Text item");
const QChar Backslash = QLatin1Char('\\');


// Null while there is no data module; a table that is returned may still be closed, so callers
// also test Active().
Table *QuickTextTable() { return theDataModule ? theDataModule->tblQuickText : nullptr; }

// The throwing counterpart of QuickTextTable, for writers that cannot carry on with a closed
// table. The reference is to the shared table, so its cursor, filter and edit state are seen by
// other users of it.
Table &OpenQuickTextTable()
{
    Table *t = QuickTextTable();
    if (!t || !t->Active())
        throw EDatabaseError(QStringLiteral("The Quick Text table is not open"), DbErrorNotOpen);
    return *t;
}

// Moves the shared table's cursor to the item and gives false, without throwing, when the table is
// closed or the item is not found. Callers read the fields of tblQuickText straight afterwards, so
// nothing that moves the cursor may come in between.
bool LocateItem(int Index) { return theDataModule && theDataModule->tblQuickText->Active() && theDataModule->LocateQuickTextByIndex(Index); }

// The file name without its folder ("\" or "/" separated).
QString FileNameOf(const QString &Path)
{
    // The later of the two separators counts, so mixed paths work: "C:\docs/list.pdf" gives
    // "list.pdf". With no separator both searches give -1, the cut is at 0 and the whole text is
    // returned.
    const int cut = qMax(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(Backslash));
    return Path.mid(cut + 1);
}

} // namespace

// The low byte of the number is the key and three higher bits are the modifiers, written in the
// order Shift, Ctrl, Alt. For example 0x4070 has key 0x70, which gives "F1", and bit 0x4000, so
// the result is "Ctrl+F1"; 0x6041 gives "Shift+Ctrl+A". A key without a name gives an empty text
// even if modifiers are set, and so does 0.
QString ShortcutText(int Shortcut)
{
    const int key = Shortcut & 0xFF;
    QString name;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        name = QChar(key);
    else if (key >= 0x70 && key <= 0x87)
        name = QStringLiteral("F%1").arg(key - 0x6F);
    else if (key >= 0x60 && key <= 0x69)
        name = QStringLiteral("Num %1").arg(key - 0x60);
    else {
        switch (key) {
        case 0x08: name = QStringLiteral("BkSp"); break;
        case 0x09: name = QStringLiteral("Tab"); break;
        case 0x0D: name = QStringLiteral("Enter"); break;
        case 0x1B: name = QStringLiteral("Esc"); break;
        case 0x20: name = QStringLiteral("Space"); break;
        case 0x21: name = QStringLiteral("PgUp"); break;
        case 0x22: name = QStringLiteral("PgDn"); break;
        case 0x23: name = QStringLiteral("End"); break;
        case 0x24: name = QStringLiteral("Home"); break;
        case 0x25: name = QStringLiteral("Left"); break;
        case 0x26: name = QStringLiteral("Up"); break;
        case 0x27: name = QStringLiteral("Right"); break;
        case 0x28: name = QStringLiteral("Down"); break;
        case 0x2D: name = QStringLiteral("Ins"); break;
        case 0x2E: name = QStringLiteral("Del"); break;
        default: return QString();
        }
    }
    QString text;
    if (Shortcut & 0x2000)
        text += QStringLiteral("Shift+");
    if (Shortcut & 0x4000)
        text += QStringLiteral("Ctrl+");
    if (Shortcut & 0x8000)
        text += QStringLiteral("Alt+");
    return text + name;
}

namespace {

// Empty names are skipped, and the separator stands between entries but not after the last one.
// Encoding the URL turns characters such as a space into %20, so a file name cannot break the
// list's line structure.
QByteArray UriList(const QStringList &Files, const QByteArray &Separator)
{
    QList<QByteArray> lines;
    for (const QString &f : Files)
        if (!f.isEmpty())
            lines << QUrl::fromLocalFile(Folders::NormalizePath(f)).toEncoded();
    return lines.join(Separator);
}

// In the text/uri-list format each line ends with CRLF, the last one too, so one is added after
// the joined list.
QByteArray FileListBlock(const QStringList &Files) { return UriList(Files, "\r\n") + "\r\n"; }

QByteArray ShellListBlock(const QStringList &Files, const char *Operation)
{
    return QByteArray(Operation) + '\n' + UriList(Files, "\n");
}

// A list holding nothing but empty names counts as no files, in step with UriList, which would
// skip them all and leave an empty block.
bool HasFiles(const QStringList &Files)
{
    return std::any_of(Files.cbegin(), Files.cend(), [](const QString &f) { return !f.isEmpty(); });
}

// Expands every folder above the node.
void MakeVisible(QuickTextTree &Tree, QuickTextNode *Node)
{
    // Starts at the parent, so the node's own expanded state stays as it was. A null node expands
    // nothing and clears ScrolledTo.
    for (QuickTextNode *p = Node ? Node->Parent() : nullptr; p; p = p->Parent())
        p->Expanded = true;
    Tree.ScrolledTo = Node;
}

void SetExpandedBelow(QuickTextNode *Node, bool Expanded)
{
    Node->Expanded = Expanded;
    for (int i = 0; i < Node->ChildCount(); ++i)
        SetExpandedBelow(Node->Child(i), Expanded);
}

// Folder nodes of one tree fill, found by their key (the path in upper case).
class FolderIndex {
public:
    // Holds references to the tree and the list of added nodes, so both must outlive it. The tree
    // must be empty at the start: the key of the root is entered only when Root() makes the root
    // itself.
    FolderIndex(QuickTextTree &Tree, QVector<QuickTextNode *> &Added) : m_tree(Tree), m_added(Added) {}

    // The root is made on first demand and not in the constructor, so a fill that meets no folder
    // path leaves the tree without a root. Its key is the empty string.
    QuickTextNode *Root()
    {
        if (!m_tree.Root()) {
            m_added << m_tree.SetRoot(QuickTextRootCaption, QuickTextFolderImage);
            m_keys.insert(QString(), m_tree.Root());
        }
        return m_tree.Root();
    }

    // The folder of a stored path, made with its missing levels.
    QuickTextNode *Folder(const QString &StoredPath)
    {
        // Slashes at the ends and outer spaces are dropped, so "\", "/" and an empty path all lead
        // to the root.
        const QString path = TrimChars(NormalizeQuickTextPath(StoredPath), QStringLiteral(" \\"));
        QuickTextNode *root = Root();
        if (path.isEmpty())
            return root;
        // The whole path is looked up first, because many items share a folder and the walk
        // through the levels is then needed once per folder.
        const QString wholeKey = UpperCase(path);
        if (QuickTextNode *known = m_keys.value(wholeKey))
            return known;
        QuickTextNode *node = root;
        QStringList levels;
        // Each level is looked up by the path so far. For "Sales\Europe" the keys are "SALES" and
        // "SALES\EUROPE"; if "sales" was met before, its node is reused, with the spelling that
        // came first, and only "Europe" is added.
        for (const QString &part : path.split(Backslash)) {
            const QString name = Trim(part);
            levels << name;
            const QString key = UpperCase(levels.join(Backslash));
            QuickTextNode *next = m_keys.value(key);
            if (!next) {
                next = node->AddChild(name, QuickTextFolderImage, -1);
                m_added << next;
                m_keys.insert(key, next);
            }
            node = next;
        }
        // The levels are trimmed one by one, so "Sales \Europe" is found under "SALES\EUROPE". Its
        // untrimmed key is entered as well, so that the next item with the same spelling is found
        // at once.
        m_keys.insert(wholeKey, node);
        return node;
    }

private:
    QuickTextTree &m_tree;
    QVector<QuickTextNode *> &m_added;
    QHash<QString, QuickTextNode *> m_keys;
};

// Words must hold lower-case entries, as LowerCaseSet makes them; only the word asked for is
// converted here.
bool WordListHas(const QSet<QString> &Words, const QString &Word) { return Words.contains(LowerCase(Word)); }

// One keyword that occurs among the words is enough. Keywords are stored one per line, and empty
// lines are passed over so that they cannot match.
bool KeywordsMatch(const QString &Keywords, const QSet<QString> &Words)
{
    for (const QString &keyword : SplitLines(Keywords)) {
        if (keyword.isEmpty())
            continue;
        if (WordListHas(Words, keyword))
            return true;
        // A simple plural also counts: the keyword "refund" matches the word "refunds". It does
        // not work the other way round, as "refunds" ends in s and is compared as it stands.
        if (UpperCase(keyword.right(1)) != QLatin1String("S") && WordListHas(Words, keyword + QLatin1Char('s')))
            return true;
    }
    return false;
}

QSet<QString> LowerCaseSet(const QStringList &Words)
{
    QSet<QString> set;
    set.reserve(Words.size());
    for (const QString &w : Words)
        set.insert(LowerCase(w));
    return set;
}

// Asks (again while rejected) for a valid name; false when cancelled.
bool AskValidName(const QString &Caption, const QString &Prompt, QString &Answer)
{
    // The check is called with messages on, so the user is told why a name was refused before
    // being asked again.
    return AskValidItemName(Caption, Prompt, Answer,
                            [](const QString &name) { return ValidateQuickTextName(name, true); });
}

} // namespace

// ---- The folder tree ------------------------------------------------------------------

QuickTextNode *QuickTextNode::AddChild(const QString &Text, int ImageIndex, qint64 Data)
{
    // Children are held by unique_ptr, so the returned pointer stays valid when the vector grows
    // or is sorted. The parent owns the child; callers must not delete it.
    m_children.push_back(std::make_unique<QuickTextNode>(Text, ImageIndex, Data, this));
    return m_children.back().get();
}

QuickTextNode *QuickTextTree::SetRoot(const QString &Text, int ImageIndex)
{
    // Replacing the root destroys all nodes of the old tree, so the two pointers into it are
    // cleared first.
    Selected = nullptr;
    ScrolledTo = nullptr;
    m_root = std::make_unique<QuickTextNode>(Text, ImageIndex, -1, nullptr);
    return m_root.get();
}

void QuickTextTree::Clear()
{
    Selected = nullptr;
    ScrolledTo = nullptr;
    m_root.reset();
}

// Lists each node before its children, level order kept, starting with the root; the list is empty
// when the tree has no root. The pointers belong to the tree and end with its nodes.
QVector<QuickTextNode *> QuickTextTree::AllNodes() const
{
    QVector<QuickTextNode *> nodes;
    std::function<void(QuickTextNode *)> walk = [&](QuickTextNode *n) {
        nodes << n;
        for (int i = 0; i < n->ChildCount(); ++i)
            walk(n->Child(i));
    };
    if (m_root)
        walk(m_root.get());
    return nodes;
}

void QuickTextTree::Sort()
{
    // Captions are compared by the rules of the user's locale and without case, not by character
    // codes.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::function<void(QuickTextNode *)> sortLevel = [&](QuickTextNode *n) {
        std::stable_sort(n->m_children.begin(), n->m_children.end(),
                         [&](const std::unique_ptr<QuickTextNode> &a, const std::unique_ptr<QuickTextNode> &b) {
                             const bool aFolder = IsQuickTextFolderNode(a.get());
                             const bool bFolder = IsQuickTextFolderNode(b.get());
                             // Within one folder the items come before the sub-folders; the
                             // caption decides only between two nodes of the same kind. The sort
                             // is stable, so items with equal captions keep the order in which
                             // they were added.
                             if (aFolder != bFolder)
                                 return !aFolder;
                             return collator.compare(a->Text, b->Text) < 0;
                         });
        for (const std::unique_ptr<QuickTextNode> &c : n->m_children)
            sortLevel(c.get());
    };
    if (m_root)
        sortLevel(m_root.get());
}

void QuickTextTree::EndUpdate()
{
    // Updates nest: OnChanged runs when the outermost EndUpdate brings the count to zero. A call
    // without a matching BeginUpdate finds the count at 0 and does nothing.
    if (m_updates > 0 && --m_updates == 0 && OnChanged)
        OnChanged();
}

bool IsQuickTextFolderNode(const QuickTextNode *Node) { return Node && Node->ImageIndex == QuickTextFolderImage; }

// Walks up to the root caption and puts each folder's name in front of what was gathered. The
// folder "Europe" below "Sales" gives "Sales\Europe\", and so does an item inside it, since item
// nodes add nothing. The root gives "\" and a null node an empty text.
QString GetQuickTextNodeFolderPath(const QuickTextNode *Node)
{
    if (!Node)
        return QString();
    QString path;
    for (const QuickTextNode *n = Node; n && n->Text != QuickTextRootCaption; n = n->Parent())
        if (IsQuickTextFolderNode(n))
            path = n->Text + Backslash + path;
    return NormalizeQuickTextPath(path);
}

void ExpandQuickTextTree(QuickTextTree &Tree, bool ExpandAll)
{
    QuickTextNode *root = Tree.Root();
    if (!root)
        return;
    Tree.BeginUpdate();
    // All nodes are set first, then the root and the way to the selected node are opened again, so
    // that collapsing the tree still leaves the selection in view.
    SetExpandedBelow(root, ExpandAll);
    root->Expanded = true;
    MakeVisible(Tree, Tree.Selected ? Tree.Selected : root);
    Tree.EndUpdate();
}

// Adds the folder to the tree alone and stores nothing; the caller has to keep it, for example
// through AddUserQuickTextFolder. Null means that nothing was selected, the user cancelled or no
// parent folder was found.
QuickTextNode *CreateQuickTextFolderNode(QuickTextTree &Tree)
{
    QuickTextNode *selected = Tree.Selected;
    if (!selected)
        return nullptr;
    QString answer;
    if (!AskValidName(QStringLiteral("Create Quick Text Folder"),
                      QStringLiteral("Specify the name of your new Quick Text folder"), answer))
        return nullptr;
    // With an item selected the new folder goes beside it, into the folder that holds the item.
    QuickTextNode *parent = IsQuickTextFolderNode(selected) ? selected : selected->Parent();
    if (!parent)
        return nullptr;
    Tree.BeginUpdate();
    QuickTextNode *node = parent->AddChild(answer, QuickTextFolderImage, -1);
    Tree.Selected = node;
    MakeVisible(Tree, node);
    Tree.EndUpdate();
    return node;
}

// Builds the query and fills Params in step with it. The question marks are bound by position, so
// each condition must append its values in the order in which its marks appear. The caller relies
// on the column order: index, name, path, type, keywords.
QString BuildQuickTextSelectSQL(int ProfileIndex, bool IgnoreProducts, const QStringList *Products,
                                const QString &SearchText, QVariantList &Params)
{
    const QString profiles = Database::QuoteName(FieldNames::QuickText::RelevantProfiles);
    const QString products = Database::QuoteName(FieldNames::QuickText::RelevantProducts);
    QStringList conditions;
    if (ProfileIndex >= 0) {
        // Items without a profile list suit every profile. Otherwise the number is searched
        // between slashes, so that profile 3 looks for "/3/" and is not found in "/13/". A
        // negative ProfileIndex leaves this condition out.
        conditions << QStringLiteral("((COALESCE(%1, '') = '') OR (instr(%1, ?) > 0))").arg(profiles);
        Params << QStringLiteral("/%1/").arg(ProfileIndex);
    }
    if (!IgnoreProducts) {
        const bool chosen = Products && std::any_of(Products->cbegin(), Products->cend(),
                                                    [](const QString &p) { return !p.isEmpty(); });
        // Without a chosen product only items that are tied to no product are shown; those marked
        // with AnyProductText need at least one chosen product.
        if (!chosen) {
            conditions << QStringLiteral("(COALESCE(%1, '') = '')").arg(products);
        } else {
            // Besides unrestricted items this admits those marked for any product and those that
            // list one of the chosen products. Each product adds one mark to the text and one
            // value to Params, again enclosed in slashes to match a whole entry.
            QString c = QStringLiteral("((COALESCE(%1, '') = '') OR (%1 = ?)").arg(products);
            Params << AnyProductText;
            for (const QString &entry : *Products) {
                c += QStringLiteral(" OR (instr(%1, ?) > 0)").arg(products);
                Params << QLatin1Char('/') + entry + QLatin1Char('/');
            }
            conditions << c + QLatin1Char(')');
        }
    }
    if (!SearchText.isEmpty()) {
        if (!theDataModule)
            throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
        const QString filter = BuildTextSearchFilter(
            {FieldNames::QuickText::Name, FieldNames::QuickText::Description, FieldNames::QuickText::PlainBody},
            SearchText);
        // In brackets: the search's alternatives must not undo the other conditions.
        conditions << QLatin1Char('(') + theDataModule->DBVdr().FilterToSql(TableNames::QuickText, filter, Params)
                          + QLatin1Char(')');
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6%7 ORDER BY %1")
        .arg(Database::QuoteName(FieldNames::QuickText::Index), Database::QuoteName(FieldNames::QuickText::Name),
             Database::QuoteName(FieldNames::QuickText::Path), Database::QuoteName(FieldNames::QuickText::Type),
             Database::QuoteName(FieldNames::QuickText::Keywords), Database::QuoteName(QStringLiteral("QuickText")),
             where);
}

// For a single item; a null word list matches nothing. FillQuickTextTree lowers the words once and
// calls KeywordsMatch directly, which saves building the set again for each row.
bool QuickTextKeywordsMatch(const QString &Keywords, const QStringList *MessageWords)
{
    if (!MessageWords)
        return false;
    return KeywordsMatch(Keywords, LowerCaseSet(*MessageWords));
}

// Rebuilds the tree in a fixed order: remember the selection, clear, add the folders and items of
// the matching rows, add the extra folders, sort, then select and expand. If the table is closed
// or the query fails, only the extra folders appear.
void FillQuickTextTree(QuickTextTree &Tree, bool KeepSelection, bool IgnoreProducts, const QStringList *ExtraFolders,
                       bool FoldersOnly, int ProfileIndex, const QStringList *Products, const QString &SearchText,
                       const QStringList *MessageWords, bool HighlightKeywords)
{
    const bool keep = KeepSelection && Tree.Selected;
    // Only the caption can be kept, since Clear destroys the selected node.
    const QString remembered = keep ? Tree.Selected->Text : QString();

    Tree.BeginUpdate();
    // The guard ends the update even when the query throws; otherwise the count would stay raised
    // and OnChanged would not run for later changes.
    const auto endUpdate = qScopeGuard([&Tree] { Tree.EndUpdate(); });
    Tree.Clear();
    QVector<QuickTextNode *> added;
    FolderIndex folders(Tree, added);
    const QSet<QString> words = MessageWords ? LowerCaseSet(*MessageWords) : QSet<QString>();
    {
        Table *t = QuickTextTable();
        if (t && t->Active() && theDataModule) {
            t->SetFiltered(false);
            QVariantList params;
            const QString sql = BuildQuickTextSelectSQL(ProfileIndex, IgnoreProducts, Products, SearchText, params);
            if (theDataModule->PerformSQLOpen(sql, false, params)) {
                // Rows is a reference into the shared query object, so the rows must be read
                // before Close.
                const SqlResult &rows = theDataModule->qryOtherOpen.Rows;
                for (int r = 0; r < rows.rowCount(); ++r) {
                    // The folder is made before the item may be skipped, so with FoldersOnly the
                    // folders still appear while their items do not.
                    QuickTextNode *folder = folders.Folder(rows.value(r, 2).toString());
                    const QString name = rows.value(r, 1).toString();
                    if (FoldersOnly || name.isEmpty())
                        continue;
                    const int type = rows.value(r, 3).toInt();
                    // The node's data is the item's index, while folder nodes carry -1.
                    QuickTextNode *item = folder->AddChild(name, type == 1 ? QuickTextFileImage : QuickTextTextImage,
                                                            rows.value(r, 0).toLongLong());
                    added << item;
                    const QString keywords = rows.value(r, 4).toString();
                    if (HighlightKeywords && !keywords.isEmpty())
                        item->Bold = MessageWords && KeywordsMatch(keywords, words);
                }
            }
            theDataModule->qryOtherOpen.Close();
        }
        // These folders may hold no items, so no row would bring them in. A path that is already
        // in the tree is found by its key and not added twice.
        if (ExtraFolders)
            for (const QString &path : *ExtraFolders)
                folders.Folder(path);

        Tree.Sort();
        QuickTextNode *selected = nullptr;
        // The match is by caption alone, over folders and items. If several nodes have the same
        // caption, the one added last is selected; if none has, the root is. Sorting moves the
        // owning pointers and not the nodes, so the pointers in the list are still valid.
        if (keep)
            for (QuickTextNode *n : added)
                if (n->Text == remembered)
                    selected = n;
        Tree.Selected = selected ? selected : Tree.Root();
        if (QuickTextNode *root = Tree.Root()) {
            if (Options().ExpandAllQTFolders)
                SetExpandedBelow(root, true);
            root->Expanded = true;
            MakeVisible(Tree, Tree.Selected);
        }
    }
}

// ---- Paths and folders -------------------------------------------------------------

QString NormalizeQuickTextPath(const QString &Path)
{
    // The one form used for storing and comparing: backslashes, none in front, exactly one put at
    // the end. "/Sales/Europe" becomes "Sales\Europe\", and the root, like an empty path, becomes
    // "\". The closing backslash lets a prefix test stop at a folder name's end.
    QString path = Path;
    path.replace(QLatin1Char('/'), Backslash);
    return TrimChars(path, QStringLiteral(" \\")) + Backslash;
}

QString QuickTextFolderShown(const QString &Path)
{
    // A blank path is excluded first, because normalising would turn it into "\" and it would be
    // shown as the root; it stays blank instead.
    if (!Path.trimmed().isEmpty() && NormalizeQuickTextPath(Path) == Backslash)
        return QuickTextRootCaption;
    return QString(Path).replace(Backslash, QLatin1Char('/'));
}

// The reverse of QuickTextFolderShown: the root's caption, in any case, becomes "\", and slashes
// become backslashes. The result is not normalised; the functions that store a path do that.
QString QuickTextFolderTyped(const QString &Text)
{
    return SameText(Text.trimmed(), QuickTextRootCaption) ? QString(Backslash)
                                                          : QString(Text).replace(QLatin1Char('/'), Backslash);
}

bool ValidateQuickTextName(const QString &Name, bool ShowMessage)
{
    return ValidateItemName(Name, ShowMessage, QStringLiteral("Quick Text"));
}

// ---- Folders the user made ----------------------------------------------------------

namespace {

const QString UserFoldersFile = QStringLiteral("QuickTextFolders.ddt");

QString UserFoldersPath() { return Folders::WithTrailingSlash(GetDatabaseFolder()) + UserFoldersFile; }

// Adds the normalised path unless it is the root or listed already (paths
// compare without case).
void AddFolderOnce(QStringList &List, const QString &Path)
{
    const QString path = NormalizeQuickTextPath(Path);
    // The root needs no entry.
    if (path == QString(Backslash))
        return;
    for (const QString &listed : List)
        if (SameText(listed, path))
            return;
    List << path;
}

// The kept folders. A list that is there but cannot be read throws, so that
// it is never written over with fewer folders.
QStringList ReadUserFolders()
{
    QStringList folders;
    // A closed database and a list that does not exist yet both give an empty list and no error.
    if (!theDataModule || !theDataModule->DatabaseOpen())
        return folders;
    const QString file = UserFoldersPath();
    if (!QFileInfo::exists(file))
        return folders;
    QString text;
    if (!ReadTextFile(file, text))
        throw EFileError(QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(file)));
    // Each line goes through AddFolderOnce, so doubled lines, blank lines and other spellings of a
    // path are tidied while reading.
    for (const QString &line : SplitLines(text))
        AddFolderOnce(folders, line);
    return folders;
}

// Change edits the kept folders and tells whether it changed them; the list
// is then stored. An error is logged under Name and told to the user.
bool ChangeUserFolders(const Routine &Name, const std::function<bool(QStringList &)> &Change)
{
    try {
        QStringList folders = ReadUserFolders();
        // True means that nothing failed, not that something changed: a folder that was already
        // listed leaves the file untouched and still gives true.
        if (!Change(folders))
            return true;
        // ReadUserFolders also gives an empty list when the database is closed. Without this check
        // a folder added in that state would be written as if it were the whole list.
        if (!theDataModule || !theDataModule->DatabaseOpen())
            throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
        const QString file = UserFoldersPath();
        if (!WriteTextFile(file, JoinLinesCRLF(folders)))
            throw EFileError(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(file)));
        return true;
    } catch (const std::exception &e) {
        LogError(Name, e);
        MessageDlg(QStringLiteral("An error was encountered updating your Quick Text folder: ") + ErrorText(e),
                   MsgKind::Error, mbOK);
        return false;
    }
}

} // namespace

// Reading for display: an unreadable list is logged and shown as empty. Changes go through
// ReadUserFolders directly, where the same error stops them.
QStringList GetUserQuickTextFolders()
{
    try {
        return ReadUserFolders();
    } catch (const std::exception &e) {
        LogError(Routine("GetUserQuickTextFolders"), e);
        return QStringList();
    }
}

bool AddUserQuickTextFolder(const QString &Path)
{
    return ChangeUserFolders(Routine("AddUserQuickTextFolder"), [&Path](QStringList &folders) {
        const int before = int(folders.size());
        AddFolderOnce(folders, Path);
        return folders.size() != before;
    });
}

bool RemoveUserQuickTextFolder(const QString &Path)
{
    const QString path = NormalizeQuickTextPath(Path);
    return ChangeUserFolders(Routine("RemoveUserQuickTextFolder"), [&path](QStringList &folders) {
        return folders.removeIf([&path](const QString &f) { return SameText(f, path); }) > 0;
    });
}

// Moves or renames a folder by rewriting the start of each path inside it, first in the items and
// then in the user's folder list. From "Sales\" to "Archive\Sales\", the path "Sales\Europe\"
// keeps its part after the first 6 characters and becomes "Archive\Sales\Europe\". Errors are
// logged and shown here and not passed on.
void UpdateQuickTextFolderPaths(const QString &OldPath, const QString &NewPath)
{
    const QString oldPath = NormalizeQuickTextPath(OldPath);
    const QString newPath = NormalizeQuickTextPath(NewPath);
    // The closing backslash belongs to the key, so "SALES\" matches "Sales\Europe\" but not "Sales
    // 2\".
    const QString oldKey = UpperCase(oldPath);
    Hourglass hourglass = ShowHourglass();
    Table *t = QuickTextTable();
    bool wasFiltered = false;
    bool controlsOff = false;
    bool walked = false;
    try {
        Table &table = OpenQuickTextTable();
        wasFiltered = table.Filtered();
        table.DisableControls();
        controlsOff = true;
        // A filter would hide items of the folder, and they would keep the old path.
        table.SetFiltered(false);
        // The items to move are chosen first: a path written may move its
        // record in the table's order, past the records still to come.
        QList<qint64> keys;
        for (table.First(); !table.Eof(); table.Next())
            if (UpperCase(NormalizeQuickTextPath(table.FieldByName(FieldNames::QuickText::Path).AsString()))
                    .startsWith(oldKey))
                keys << table.CurrentKey();
        for (const qint64 key : std::as_const(keys)) {
            // A record that can no longer be found is passed over, and the remaining ones are
            // still moved.
            if (!table.GotoKey(key))
                continue;
            const QString path = NormalizeQuickTextPath(table.FieldByName(FieldNames::QuickText::Path).AsString());
            const QString moved = NormalizeQuickTextPath(newPath + path.mid(oldPath.size()));
            // Compared with the path as stored, so an item is written when its path moves or when
            // its stored spelling was not yet normalised.
            if (moved == table.FieldByName(FieldNames::QuickText::Path).AsString())
                continue;
            table.Edit();
            table.FieldByName(FieldNames::QuickText::Path).SetAsString(moved);
            table.Post();
        }
        walked = true;
    } catch (const std::exception &e) {
        // The pointer is used here because the reference was local to the try block; the edit left
        // open by the failure is dropped.
        CancelQuietly(t);
        LogError(Routine("UpdateQuickTextFolderPaths"), e);
        MessageDlg(QStringLiteral("An error was encountered updating your Quick Text folder: ") + ErrorText(e),
                   MsgKind::Error, mbOK);
    }
    // Set right after DisableControls, so that EnableControls is called only if the controls were
    // turned off. A failure to restore the filter is logged and must not keep them off.
    if (controlsOff) {
        try {
            if (t->Filtered() != wasFiltered)
                t->SetFiltered(wasFiltered);
        } catch (const std::exception &e) {
            LogError(Routine("UpdateQuickTextFolderPaths"), e);
        }
        t->EnableControls();
    }
    // The folders the user made inside move with the items.
    if (walked)
        ChangeUserFolders(Routine("UpdateQuickTextFolderPaths"), [&](QStringList &folders) {
            QStringList moved;
            bool changed = false;
            for (const QString &f : folders) {
                const bool inside = UpperCase(f).startsWith(oldKey);
                changed = changed || inside;
                // Paths are added again one by one, since a moved folder may now coincide with one
                // that was listed before; the two then become one entry.
                AddFolderOnce(moved, inside ? newPath + f.mid(oldPath.size()) : f);
            }
            folders = moved;
            return changed;
        });
}

bool MoveQuickTextFolder(const QString &FolderPath, const QString &FolderName, const QString &DestinationPath)
{
    const QString folder = NormalizeQuickTextPath(FolderPath);
    const QString destination = NormalizeQuickTextPath(DestinationPath);
    // Paths compare without case: "sales\europe\" lies inside "Sales\".
    if (UpperCase(destination).startsWith(UpperCase(folder))) {
        MessageDlg(QStringLiteral("You cannot move a folder into its own sub-folder"), MsgKind::Error, mbOK);
        return false;
    }
    // Works for the root as destination too: "\" and "Sales" make "\Sales", which normalises to
    // "Sales\".
    UpdateQuickTextFolderPaths(folder, NormalizeQuickTextPath(destination + FolderName));
    return true;
}

bool RenameQuickTextFolder(const QString &FolderPath, const QString &FolderName, QString *NewPath)
{
    // The root's path is the single character "\", so the length test keeps the root from being
    // renamed.
    if (FolderPath.size() < 2 || Trim(FolderName).isEmpty()) {
        MessageDlg(QStringLiteral("You have not selected a valid folder to rename"), MsgKind::Error, mbOK);
        return false;
    }
    QString path = FolderPath;
    if (path.endsWith(Backslash))
        path.chop(1);
    // The name must be the last level of the path, in the same case, because the parent is found
    // below by cutting off that many characters. A mismatch is a caller's error and is thrown.
    if (!path.endsWith(FolderName))
        throw EError(QStringLiteral("Unexpected QT Folder Process Error"));
    QString answer = FolderName;
    if (!AskValidName(QStringLiteral("Rename Quick Text Folder"),
                      QStringLiteral("Specify a new name for the folder, ") + FolderName, answer))
        return false;
    // A change of case alone counts as no change here, since paths are compared without case.
    if (SameText(answer, FolderName))
        return false;
    // For "Sales\Europe" the part left of the name is "Sales\". For the top-level folder "Sales"
    // it is empty, which normalises to "\", and the new name then yields a top-level path again.
    const QString parent = NormalizeQuickTextPath(path.left(path.size() - FolderName.size()));
    const QString newPath = NormalizeQuickTextPath(parent + answer);
    UpdateQuickTextFolderPaths(FolderPath, newPath);
    if (NewPath)
        *NewPath = newPath;
    return true;
}

// When the user cancels, the start path comes back unchanged, so a caller cannot tell a cancel
// from choosing the same folder.
QString SelectQuickTextFolder(const QString &StartPath)
{
    QString path = StartPath;
    if (Services().responseWindows->PromptQuickTextFolder(path))
        return path;
    return StartPath;
}

// ---- Records ----------------------------------------------------------------------------

bool QuickTextMessageIsEmpty(const QuickTextMessage &Message) { return Message.Body.isEmpty(); }

void ClearQuickTextMessage(QuickTextMessage &Message, int BodyType)
{
    Message.Body.clear();
    Message.BodyType = BodyType;
}

void SetQuickTextMessage(QuickTextMessage &Message, const QString &Body, int BodyType)
{
    Message.Body = Body;
    Message.BodyType = BodyType;
}

PersonalizationField MakeQuickTextField(const QString &Name) { return PersonalizationField{FormatFieldToken(QuickTextFieldPrefix, Name, false)}; }

// Gives -1 for an empty name, a closed table or no match; only the last of these shows a message.
// A match leaves the shared table on the item.
int GetQuickTextIndexByName(const QString &Name, bool ShowError)
{
    const QString name = Trim(Name);
    Table *t = QuickTextTable();
    if (name.isEmpty() || !t || !t->Active())
        return -1;
    if (!LocateWithFilterRetry(*t, [&] { return LocateFieldString(*t, FieldNames::QuickText::Name, name, true); })) {
        if (ShowError)
            MessageDlg(QStringLiteral("The QuickText \"%1\" could not be found").arg(name), MsgKind::Error, mbOK);
        return -1;
    }
    return t->FieldByName(FieldNames::QuickText::Index).AsInteger();
}

QString MakeUniqueQuickTextName(const QString &BaseName)
{
    // The lookup is a quiet one, since a trial name that is not found is the wanted outcome and
    // must not raise a message.
    return MakeUniqueItemName(BaseName, QStringLiteral("No Base QuickText Name"),
                              [](const QString &name) { return GetQuickTextIndexByName(name, false); });
}

// Looks in the stored field name, which SaveQuickText takes from the field's parameter, and not in
// the item's display name.
int GetQuickTextIndexByField(const PersonalizationField &Field)
{
    const QString parameter = GetFieldParameter(Field);
    Table *t = QuickTextTable();
    if (parameter.isEmpty() || !t || !t->Active())
        return -1;
    const bool found = LocateWithFilterRetry(
        *t, [&] { return LocateFieldString(*t, FieldNames::QuickText::FieldName, parameter, true); });
    return found ? t->FieldByName(FieldNames::QuickText::Index).AsInteger() : -1;
}

void LoadQuickTextMessages(int Index, QuickTextMessage &Plain, QuickTextMessage &HTML, QStringList *Files,
                           bool MarkUsed)
{
    // The outputs are emptied before anything can throw, so a caller that catches the error does
    // not go on with the texts of an earlier item.
    ClearQuickTextMessage(Plain, 0);
    ClearQuickTextMessage(HTML, 1);
    if (Files)
        Files->clear();
    if (!LocateItem(Index))
        throw EError(ItemNotFound);
    Table &t = *theDataModule->tblQuickText;
    theDataModule->GetQuickTextPlainBody(Plain);
    theDataModule->GetQuickTextHTMLBody(HTML);
    if (Files)
        *Files = GetMemoLines(t.FieldByName(FieldNames::QuickText::Attachments));
    // Counts the use in the record itself, so loading with MarkUsed writes to the table; previews
    // and the like should pass false.
    if (MarkUsed) {
        t.Edit();
        t.FieldByName(FieldNames::QuickText::LastUsedDate).SetAsDateTime(Now());
        t.FieldByName(FieldNames::QuickText::UsageCount)
            .SetAsInteger(t.FieldByName(FieldNames::QuickText::UsageCount).AsInteger() + 1);
        t.Post();
    }
}

void LoadQuickTextMessagesByField(const PersonalizationField &Field, QuickTextMessage &Plain, QuickTextMessage &HTML,
                                  QStringList *Files, bool MarkUsed)
{
    const int index = GetQuickTextIndexByField(Field);
    if (index < 0) {
        ClearQuickTextMessage(Plain, 0);
        ClearQuickTextMessage(HTML, 1);
        if (Files)
            Files->clear();
        throw EError(ItemNotFound);
    }
    LoadQuickTextMessages(index, Plain, HTML, Files, MarkUsed);
}

// Makes the text for a preview or, with Hint, for a tooltip with heading and description. Type 0
// shows the body, type 1 the names of its files, and another type leaves the text part empty. An
// index of 0 or less gives an empty text even with RaiseIfMissing.
QString GetQuickTextPreviewText(int Index, bool Hint, int MaxLength, bool RaiseIfMissing, bool HTMLFirst,
                                const std::function<QString(const QString &)> &Fill)
{
    if (Index <= 0)
        return QString();
    if (!LocateItem(Index)) {
        if (RaiseIfMissing)
            throw EError(ItemNotFound);
        return QString();
    }
    Table &t = *theDataModule->tblQuickText;
    QString text;
    const int type = t.FieldByName(FieldNames::QuickText::Type).AsInteger();
    if (type == 0) {
        // The HTML body is read only when its type is 2; otherwise html stays empty and the plain
        // body is what can be shown.
        const bool ownHtml = t.FieldByName(FieldNames::QuickText::HTMLBodyType).AsInteger() == 2;
        const QString html = ownHtml ? t.FieldByName(FieldNames::QuickText::HTMLBody).AsString() : QString();
        if (HTMLFirst && !html.isEmpty())
            text = HtmlMessagePlainText(html);
        else
            text = t.FieldByName(FieldNames::QuickText::PlainBody).AsString();
        // The last resort when the plain body is empty, even if HTML was not asked for first.
        if (text.isEmpty() && ownHtml)
            text = HtmlMessagePlainText(html);
        // The fields are filled before trimming and cutting, so MaxLength applies to the finished
        // text and cannot cut a field token in half.
        if (Fill && !text.isEmpty())
            text = Fill(text);
        text = TrimText(text, true);
        // The limit covers the body alone: quotes, heading and description come on top, and file
        // lists are not cut.
        if (MaxLength > 0)
            text = text.left(MaxLength);
        if (Hint && !text.isEmpty())
            text = QLatin1Char('"') + text + QLatin1Char('"');
    } else if (type == 1) {
        const QStringList files = GetMemoLines(t.FieldByName(FieldNames::QuickText::Attachments));
        if (files.size() == 1) {
            text = QStringLiteral("Attach File: ") + FileNameOf(files.first());
        } else {
            text = QStringLiteral("Attach Files: ");
            for (const QString &f : files)
                text += FileNameOf(f) + QStringLiteral(", ");
            // Removes the last ", ". When there are no files it takes the ": " of the opening
            // words instead and leaves "Attach Files".
            text.chop(2);
        }
    }
    if (Hint) {
        QString heading = UpperCase(t.FieldByName(FieldNames::QuickText::Name).AsString());
        const int shortcut = t.FieldByName(FieldNames::QuickText::Shortcut).AsInteger();
        const QString keys = shortcut > 0 ? ShortcutText(shortcut) : QString();
        const QString autoText = t.FieldByName(FieldNames::QuickText::AutoText).AsString();
        if (!keys.isEmpty() || !autoText.isEmpty())
            heading += QStringLiteral(" (") + JoinWithSeparator(keys, QStringLiteral("/"), autoText) + QLatin1Char(')');
        const QString description = t.FieldByName(FieldNames::QuickText::Description).AsString();
        text = heading + CRLF + (description.isEmpty() ? QString() : description + CRLF) + CRLF + text;
    }
    return text;
}

// Appends or edits one record and gives its index, or -1 after an error, which is logged and shown
// only if the item asks for it.
int SaveQuickText(const QuickTextToSave &Item)
{
    Table *t = QuickTextTable();
    try {
        Table &table = OpenQuickTextTable();
        if (Item.IsNew) {
            table.Append();
        } else {
            // The item is looked up only when the table does not already stand on it. Without this
            // step the edit would go into whichever record is current.
            if (table.CurrentKey() != Item.Index && !theDataModule->LocateQuickTextByIndex(Item.Index))
                throw EError(QStringLiteral("Unable to locate the selected Quick Text item (%1)").arg(Item.Index));
            table.Edit();
        }
        table.FieldByName(FieldNames::QuickText::Name).SetAsString(Item.Name);
        table.FieldByName(FieldNames::QuickText::Description).SetAsString(Item.Description);
        table.FieldByName(FieldNames::QuickText::Path).SetAsString(NormalizeQuickTextPath(Item.FolderPath));
        table.FieldByName(FieldNames::QuickText::FieldName).SetAsString(GetFieldParameter(Item.Field));
        table.FieldByName(FieldNames::QuickText::Type).SetAsInteger(Item.Type);
        table.FieldByName(FieldNames::QuickText::PlainBody).SetAsString(Item.Plain.Body);
        table.FieldByName(FieldNames::QuickText::PlainBodyType).SetAsInteger(Item.Plain.BodyType);
        table.FieldByName(FieldNames::QuickText::HTMLBody).SetAsString(Item.HTML.Body);
        table.FieldByName(FieldNames::QuickText::HTMLBodyType).SetAsInteger(Item.HTML.BodyType);
        AssignMemoFromStrings(table.FieldByName(FieldNames::QuickText::Attachments), Item.Attachments);
        table.FieldByName(FieldNames::QuickText::RelevantProfiles).SetAsString(Item.RelevantProfiles);
        table.FieldByName(FieldNames::QuickText::RelevantProducts).SetAsString(Item.RelevantProducts);

        QString keywords = Trim(Item.KeywordsText);
        // Spaces around the commas go first, so "refund, money back" is stored as the two lines
        // "refund" and "money back"; the space inside a keyword stays. Empty text gives one empty
        // line, which KeywordsMatch passes over.
        keywords.replace(QStringLiteral(", "), QStringLiteral(","));
        keywords.replace(QStringLiteral(" ,"), QStringLiteral(","));
        AssignMemoFromStrings(table.FieldByName(FieldNames::QuickText::Keywords), keywords.split(QLatin1Char(',')));

        table.FieldByName(FieldNames::QuickText::Shortcut).SetAsInteger(Item.Shortcut);
        table.FieldByName(FieldNames::QuickText::AutoText).SetAsString(Item.AutoText);
        // Set for new items only, so that editing an item keeps its usage record.
        if (Item.IsNew) {
            table.FieldByName(FieldNames::QuickText::LastUsedDate).SetAsDateTime(0);
            table.FieldByName(FieldNames::QuickText::UsageCount).SetAsInteger(0);
        }
        table.Post();
        // An abbreviation of three characters or more turns on the program-wide option as well; it
        // is not turned off again here when the text is removed.
        if (Item.AutoText.size() >= 3)
            Options().AutoCorrectQuickText = true;
        // Read after Post, when a new record has its key.
        return int(table.CurrentKey());
    } catch (const std::exception &e) {
        CancelQuietly(t);
        LogError(Routine("SaveQuickText"), e);
        if (Item.ShowErrors)
            MessageDlg(ItemSaveErrorText(Item.IsNew, QStringLiteral("Quick Text"), ErrorText(e)), MsgKind::Error, mbOK);
        return -1;
    }
}

bool RenameQuickText(int Index)
{
    // Stands before the try block, so a missing item throws to the caller, while errors during the
    // renaming are shown here and give false.
    if (!LocateItem(Index))
        throw EError(ItemNotFound);
    Table &t = *theDataModule->tblQuickText;
    try {
        const QString oldName = t.FieldByName(FieldNames::QuickText::Name).AsString();
        QString answer = oldName;
        if (!AskValidName(QStringLiteral("Rename Quick Text"), QStringLiteral("Specify a new name for the item, ") + oldName,
                          answer))
            return false;
        // Cancelling, an unchanged name and a name differing only in case all return false without
        // writing.
        if (SameText(answer, oldName))
            return false;
        t.Edit();
        t.FieldByName(FieldNames::QuickText::Name).SetAsString(answer);
        t.Post();
        return true;
    } catch (const std::exception &e) {
        CancelQuietly(&t);
        LogError(Routine("RenameQuickText"), e);
        MessageDlg(QStringLiteral("An error was encountered renaming your item: ") + ErrorText(e), MsgKind::Error, mbOK);
        return false;
    }
}

bool MoveQuickTextsToFolder(const QString &IndexList, const QString &FolderPath)
{
    Hourglass hourglass = ShowHourglass();
    try {
        const QVector<qint64> indexes = ParseIndexList(IndexList);
        Table &t = OpenQuickTextTable();
        const QString path = NormalizeQuickTextPath(FolderPath);
        // The path is written by one statement on the database, past the table object, so the
        // table is refreshed afterwards to show it. The path is normalised first because the
        // folder functions rely on that form.
        UpdateWhereIndexIn(theDataModule->DBVdr(), t.TableName(), FieldNames::QuickText::Path, path, indexes);
        t.Refresh();
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("MoveQuickTextsToFolder"), e);
        MessageDlg(QStringLiteral("An error was encountered moving your items: ") + ErrorText(e), MsgKind::Error, mbOK);
        return false;
    }
}

bool DeleteQuickTexts(const QString &IndexList)
{
    const QVector<qint64> indexes = ParseIndexList(IndexList);
    Table &t = OpenQuickTextTable();
    Hourglass hourglass = ShowHourglass();
    LocalTransaction transaction(theDataModule->DBVdr());
    // Splits the list so that no condition holds more than IndexBatchSize numbers; with a size of
    // n, 2n + 1 indexes take three deletes, the last for one record. An empty list deletes nothing
    // and gives true.
    for (int start = 0; start < indexes.size(); start += IndexBatchSize) {
        QStringList numbers;
        for (int i = start; i < qMin(int(indexes.size()), start + IndexBatchSize); ++i)
            numbers << QString::number(indexes.at(i));
        // The condition holds only numbers checked above; the filter parser binds them.
        if (!theDataModule->DeleteRecords(&t, QStringLiteral("Index in (%1)").arg(numbers.join(QLatin1Char(','))), true))
            return false;
    }
    // Reached only after the last batch; a batch that fails returns before it, so the earlier
    // batches are not committed alone.
    transaction.Commit();
    return true;
}

bool DeleteQuickText(int Index, bool Confirm)
{
    if (!LocateItem(Index))
        throw EError(QStringLiteral("Quick Text item was not found"));
    Table &t = *theDataModule->tblQuickText;
    // The name in the question comes from the record just located, which is also the one deleted
    // below.
    if (Confirm
        && MessageDlg(QStringLiteral("Are you sure you want to delete the Quick Text item, %1?")
                          .arg(t.FieldByName(FieldNames::QuickText::Name).AsString()),
                      MsgKind::Confirmation, mbYesNo)
               != mrYes)
        return false;
    t.Delete();
    return true;
}

// ---- Handing over -------------------------------------------------------------------------

QMimeData *BuildQuickTextDragData(int Index, const QString &Text, const QStringList &Files, const QString &HTML,
                                  Qt::DropActions &AllowedActions, Qt::DropAction &DefaultAction)
{
    auto *data = new QMimeData;
    AllowedActions = Qt::CopyAction;
    DefaultAction = Qt::CopyAction;
    if (!Text.isEmpty())
        data->setData(CF_TEXT, Text.toUtf8());
    if (!HTML.isEmpty())
        data->setData(CF_HTMLFORMAT, HTML.toUtf8());
    if (Text.isEmpty() && HTML.isEmpty() && HasFiles(Files)) {
        // Files are offered as links, as a drop of the originals.
        AllowedActions = Qt::CopyAction | Qt::LinkAction;
        DefaultAction = Qt::LinkAction;
        data->setData(QuickTextShellListFormat, ShellListBlock(Files, "copy"));
        data->setData(QuickTextFileListFormat, FileListBlock(Files));
    }
    // The index travels as decimal digits in a format of the program's own, so that a target
    // inside the program can find the item itself.
    if (Index > 0)
        data->setData(RegisterClipboardFormat(QStringLiteral("Quick Text Format")), QByteArray::number(Index));
    return data;
}

void SetQuickTextDragData(QObject *Source, int Index, const QString &Text, const QStringList &Files, const QString &HTML)
{
    if (!Source)
        return;
    Qt::DropActions allowed;
    Qt::DropAction preferred = Qt::CopyAction;
    QMimeData *data = BuildQuickTextDragData(Index, Text, Files, HTML, allowed, preferred);
    // The drag object takes over the data and has Source as its parent, so neither is deleted
    // here. The call to exec returns when the drag has ended.
    auto *drag = new QDrag(Source);
    drag->setMimeData(data);
    drag->exec(allowed, preferred);
}

void CopyQuickTextToClipboard(int Index, const QString &Text, const QString &HTML, const QStringList &Files)
{
    // Keeps the clipboard open until the function returns. It is emptied before the first block
    // goes in, so the old contents do not mix with the new. Unlike a drag, files are added here
    // next to text and HTML.
    ClipboardOpener clipboard;
    EmptyClipboard();
    if (!Text.isEmpty())
        PutClipboardBlock(CF_TEXT, Text.toUtf8());
    if (!HTML.isEmpty())
        PutClipboardBlock(CF_HTMLFORMAT, HTML.toUtf8());
    if (HasFiles(Files)) {
        PutClipboardBlock(QuickTextFileListFormat, FileListBlock(Files));
        PutClipboardBlock(QuickTextShellListFormat, ShellListBlock(Files, "copy"));
    }
    if (Index > 0)
        PutClipboardBlock(RegisterClipboardFormat(QStringLiteral("Quick Text Format")), QByteArray::number(Index));
}

// ---- Wizard driver -------------------------------------------------------------------------

bool RunQuickTextWizard(int Index, bool Prefill, const QString &Folder, bool AsAutoText, const QString &Text)
{
    // Must come before the load below, which is given no index and depends on the table standing
    // on this item.
    if (Index > 0 && !LocateItem(Index))
        throw EError(ItemNotFound);
    std::unique_ptr<QuickTextWizardHandle> wizard = Services().responseWindows->NewQuickTextWizard();
    wizard->SetPrefill(Prefill);
    if (Index >= 1 && !wizard->LoadCurrentQuickText())
        throw EError(QStringLiteral("Unable to load the selected Quick Text item"));
    if (!Prefill) {
        wizard->StartAndAdvance();
    } else if (AsAutoText) {
        // A text used as an abbreviation goes into the Shortcuts folder, whatever Folder says;
        // with an empty text neither is set.
        if (!Text.isEmpty()) {
            wizard->SetAutoText(Text);
            wizard->SetFolder(QuickTextShortcutsFolder);
        }
    } else {
        if (!Text.isEmpty())
            wizard->SetPlainText(Text);
        // A new item goes into the folder it was created from, with or without a text.
        if (Index < 1 && !Folder.isEmpty())
            wizard->SetFolder(Folder);
    }
    return wizard->Execute();
}

// An Index above 0 loads that item as the starting point; its folder is then left as loaded, since
// Folder applies only to an Index below 1.
bool CreateQuickText(int Index, const QString &Folder, const QString &Text, bool AsAutoText)
{
    return RunQuickTextWizard(Index, true, Folder, AsAutoText, Text);
}

bool EditQuickText(int Index) { return RunQuickTextWizard(Index, false, QString(), false, QString()); }
