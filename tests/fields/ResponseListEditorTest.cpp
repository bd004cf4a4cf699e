// The list editor of responses and quick texts, and the quick-text folder
// prompt, driven as a user would.
#include "ResponsesFixture.h"
#include "ScriptedResponseWindows.h"
#include "TestUtil.h"
#include "WhenShown.h"
#include "fields/QuickTexts.h"
#include "fields/ui/QuickTextFolderPrompt.h"
#include "fields/ui/QuickTextTreeWidget.h"
#include "fields/ui/ResponseListEditor.h"
#include "shared/ui/SortMarkHeader.h"
#include "shared/ui/GlyphButton.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A wizard that records how the editor started it and saves nothing.
class RecordingWizard : public ResponseWizardHandle {
public:
    explicit RecordingWizard(QStringList &calls) : m_calls(calls) {}
    void SetAsNew(bool asNew) override { m_calls << QStringLiteral("new=%1").arg(asNew); }
    bool LoadCurrentResponse() override
    {
        m_calls << QStringLiteral("load ") + theDataModule->tblResponses->FieldByName(QStringLiteral("Name")).AsString();
        return true;
    }
    void PrefillText(const QString &, const QString &body) override { m_calls << QStringLiteral("text ") + body; }
    void StartAndAdvance() override { m_calls << QStringLiteral("advance"); }
    bool Execute() override { return false; }

private:
    QStringList &m_calls;
};

class ResponseListEditorTest : public ResponsesDb {
protected:
    ScriptedResponseWindows windows;
    QStringList wizardCalls;

    void SetUp() override
    {
        ResponsesDb::SetUp();
        windows.responseWizard = [this] { return std::make_unique<RecordingWizard>(wizardCalls); };
    }

    std::unique_ptr<ResponseListEditor> Open(int page = 0)
    {
        auto editor = std::make_unique<ResponseListEditor>();
        editor->SetActivePage(page);
        editor->show();
        return editor;
    }

    static QStringList Names(QTreeWidget *grid)
    {
        QStringList names;
        for (int i = 0; i < grid->topLevelItemCount(); ++i)
            names << grid->topLevelItem(i)->text(1);
        return names;
    }

    int AddItem(const QString &name, const QString &path)
    {
        return Add(quickTexts(), {{QStringLiteral("Name"), name}, {QStringLiteral("Path"), path},
                                  {QStringLiteral("PlainBody"), name + QStringLiteral(" text")},
                                  {QStringLiteral("PlainBodyType"), 2}});
    }

    QuickTextNode *Node(ResponseListEditor &editor, const QString &text)
    {
        for (QuickTextNode *n : editor.trvQuickText->Tree.AllNodes())
            if (n->Text == text)
                return n;
        return nullptr;
    }

    // Selects the nodes in this order, the last one focused.
    void Select(ResponseListEditor &editor, const QStringList &texts)
    {
        QuickTextTreeWidget *tree = editor.trvQuickText;
        tree->clearSelection();
        for (const QString &t : texts) {
            QTreeWidgetItem *item = tree->ItemOf(Node(editor, t));
            ASSERT_NE(item, nullptr) << t.toStdString();
            tree->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
    }

    // The paths of the folders a tree shows, sorted.
    static QStringList FolderPaths(const QuickTextTree &tree)
    {
        QStringList paths;
        for (QuickTextNode *n : tree.AllNodes())
            if (IsQuickTextFolderNode(n))
                paths << GetQuickTextNodeFolderPath(n);
        paths.sort();
        return paths;
    }

    // The node's folders are open and its line lies in the tree's window.
    static bool InView(ResponseListEditor &editor, QuickTextNode *node)
    {
        QuickTextTreeWidget *tree = editor.trvQuickText;
        QTreeWidgetItem *item = tree->ItemOf(node);
        if (!item)
            return false;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            if (!p->isExpanded())
                return false;
        const QRect line = tree->visualItemRect(item);
        return !line.isEmpty() && tree->viewport()->rect().contains(line.center());
    }

    QString PathOf(int item)
    {
        return db().SelectValue(QStringLiteral("SELECT Path FROM QuickText WHERE \"Index\" = ?"), {item}).toString();
    }
};

TEST_F(ResponseListEditorTest, ResponsesListTheDefaultAndRunTheirCommands)
{
    const int answer = AddResponse(QStringLiteral("Answer"), {{QStringLiteral("Type"), 0}});
    const int web = AddResponse(QStringLiteral("Web"), {{QStringLiteral("Type"), 1},
                                                        {QStringLiteral("Description"), QStringLiteral("  From\r\nthe form  ")}});
    dm->DefaultResponseName = QStringLiteral("ANSWER");   // any case marks it
    auto editor = Open();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Responses and Quick Text"));
    EXPECT_EQ(Names(editor->dxgResponses), (QStringList{"Answer (Default)", "Web"}));
    EXPECT_EQ(editor->dxgResponses->topLevelItem(1)->text(2), QStringLiteral("From the form"));
    // Sorted A to Z, its header's mark points up, as the main window's grids
    // and the Search panel draw it (the style's own points the other way).
    EXPECT_NE(dynamic_cast<SortMarkHeader *>(editor->dxgResponses->header()), nullptr);
    EXPECT_EQ(editor->dxgResponses->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(editor->SelectedResponse(false), answer);   // the first row is selected on opening
    KeepPicture(editor.get(), QStringLiteral("ResponseListEditor-responses"));

    // Nothing selected: the commands say so and the menu's response items are off.
    editor->dxgResponses->clearSelection();
    editor->EditSelectedResponse();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not selected a response item.")});
    EXPECT_FALSE(editor->tbiEditResponse->isEnabled());
    EXPECT_FALSE(editor->tbiDeleteResponse->isEnabled());
    EXPECT_TRUE(editor->tbiNewResponse->isEnabled());
    EXPECT_TRUE(wizardCalls.isEmpty());

    // New starts from the default response; Copy and Edit from the selected one.
    editor->btnAddResponse->click();
    EXPECT_EQ(wizardCalls, (QStringList{"new=1", "load Answer"}));
    wizardCalls.clear();
    editor->SelectResponse(web);
    editor->btnCopyResponse->click();
    editor->btnEditResponse->click();
    EXPECT_EQ(wizardCalls, (QStringList{"new=1", "load Web", "new=0", "load Web", "advance"}));

    // Set as Default, then the old default can be deleted.
    editor->btnSetDefaultResponse->click();
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Web"));
    EXPECT_EQ(Options().DefaultResponse, QStringLiteral("Web"));
    EXPECT_EQ(Names(editor->dxgResponses), (QStringList{"Answer", "Web (Default)"}));
    editor->SelectResponse(answer);
    prompter.clear();
    prompter.answer(mrYes);
    editor->btnDeleteResponse->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to delete the Response, Answer?")});
    EXPECT_EQ(Names(editor->dxgResponses), QStringList{"Web (Default)"});
    EXPECT_EQ(editor->SelectedResponse(false), web);
}

TEST_F(ResponseListEditorTest, FoldersAreMadeDeletedWhenEmptyAndItemsMovedOrDeletedTogether)
{
    const int price = AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"));
    const int euro = AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    const int hello = AddItem(QStringLiteral("Hello"), QStringLiteral("\\"));
    auto editor = Open(1);
    EXPECT_EQ(editor->ActivePage(), 1);
    ASSERT_NE(Node(*editor, QStringLiteral("Europe")), nullptr);
    editor->ExpandAll();
    KeepPicture(editor.get(), QStringLiteral("ResponseListEditor-quicktext"));

    // A new folder lives in the tree until it is deleted.
    Select(*editor, {QStringLiteral("Sales")});
    prompter.answerText(QStringLiteral("Archive"));
    editor->btnNewFolder->click();
    ASSERT_NE(Node(*editor, QStringLiteral("Archive")), nullptr);
    EXPECT_EQ(editor->trvQuickText->FocusedNode(), Node(*editor, QStringLiteral("Archive")));
    EXPECT_EQ(GetUserQuickTextFolders(), QStringList{QStringLiteral("Sales\\Archive\\")});
    editor->RefillTree();
    ASSERT_NE(Node(*editor, QStringLiteral("Archive")), nullptr);   // kept across refills
    editor->btnDeleteQT->click();
    EXPECT_EQ(Node(*editor, QStringLiteral("Archive")), nullptr);
    EXPECT_TRUE(GetUserQuickTextFolders().isEmpty());

    // A folder with items is not deleted.
    prompter.clear();
    Select(*editor, {QStringLiteral("Europe")});
    editor->btnDeleteQT->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("To delete a Quick Text folder you need to remove all of "
                                                              "the items that it contains")});
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 3);

    // One item dropped on a folder moves without a question; two ask with their count.
    prompter.clear();
    Select(*editor, {QStringLiteral("Hello")});
    editor->MoveSelectionTo(Node(*editor, QStringLiteral("Europe")));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(PathOf(hello), QStringLiteral("Sales\\Europe\\"));
    Select(*editor, {QStringLiteral("Hello"), QStringLiteral("Price")});
    prompter.answer(mrYes);
    editor->MoveSelectionTo(Node(*editor, QStringLiteral("Quick Text and Files")));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to move the 2 selected Quick Text items?")});
    EXPECT_EQ(PathOf(hello), QStringLiteral("\\"));
    EXPECT_EQ(PathOf(price), QStringLiteral("\\"));

    // Two items and a folder: one word about the folder, then the count.
    prompter.clear();
    Select(*editor, {QStringLiteral("Euro"), QStringLiteral("Europe"), QStringLiteral("Hello")});
    prompter.answer(mrOK);
    prompter.answer(mrYes);
    editor->btnDeleteQT->click();
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("You have selected a folder.  It will not be processed."),
                           QStringLiteral("Are you sure you want to delete the 2 selected Quick Text items?")}));
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 1);
    EXPECT_EQ(RowCount(QStringLiteral("QuickText"), QStringLiteral("\"Index\" = ?"), {price}), 1);
    EXPECT_EQ(Node(*editor, QStringLiteral("Euro")), nullptr);
    (void)euro;
}

// Moving a folder asks about the folder it goes to as the windows write
// folder paths: "/" between the folders, the top folder by its name.
TEST_F(ResponseListEditorTest, MovingAFolderNamesWhereItGoesAsThePaths)
{
    AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    AddItem(QStringLiteral("Help"), QStringLiteral("Support\\"));
    auto editor = Open(1);
    editor->ExpandAll();
    const struct {
        const char *destination, *shown;
    } rows[] = {{"Europe", "Sales/Europe/"}, {"Quick Text and Files", "Quick Text and Files"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.destination);
        prompter.clear();
        Select(*editor, {QStringLiteral("Support")});
        prompter.answer(mrCancel);
        editor->MoveSelectionTo(Node(*editor, QLatin1String(row.destination)));
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("Are you sure you want to move the folder, Support, to:\r\n\r\n") +
                              QLatin1String(row.shown)});
    }
}

// A refill frees the tree's nodes before the items are made again: a
// selection change heard in between would hand the editor's menus a freed
// node. Every change it hears shows the items and the nodes in step.
TEST_F(ResponseListEditorTest, SelectionChangesDuringARefillSeeOnlyTheTreesNodes)
{
    AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"));
    AddItem(QStringLiteral("Hello"), QStringLiteral("\\"));
    auto editor = Open(1);
    QuickTextTreeWidget *tree = editor->trvQuickText;
    int heard = 0;
    QStringList outOfStep;
    QObject::connect(tree, &QTreeWidget::itemSelectionChanged, editor.get(), [&] {
        ++heard;
        const QList<QuickTextNode *> nodes = tree->Tree.AllNodes();
        int items = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++items)
            if (!nodes.contains(tree->NodeOf(*it)))
                outOfStep << (*it)->text(0);
        if (items != nodes.size())
            outOfStep << QStringLiteral("%1 items for %2 nodes").arg(items).arg(nodes.size());
    });

    Select(*editor, {QStringLiteral("Sales")});
    prompter.answerText(QStringLiteral("Archive"));
    editor->btnNewFolder->click();                      // one node more
    ASSERT_NE(Node(*editor, QStringLiteral("Archive")), nullptr);
    editor->RefillTree();
    editor->btnDeleteQT->click();                       // one node fewer
    ASSERT_EQ(Node(*editor, QStringLiteral("Archive")), nullptr);
    Select(*editor, {QStringLiteral("Hello")});
    editor->RefillTree();
    EXPECT_GT(heard, 0);
    EXPECT_TRUE(outOfStep.isEmpty()) << outOfStep.join(QStringLiteral(", ")).toStdString();
    // The menus follow the focused item once the items are whole again.
    EXPECT_EQ(tree->FocusedNode(), Node(*editor, QStringLiteral("Hello")));
    EXPECT_TRUE(editor->tbiDeleteQuickText->isEnabled());
    EXPECT_EQ(editor->tbiRenameQT->text(), QStringLiteral("Rename Item..."));
}

// After Rename the renamed node stays selected and in view (its folders open):
// items first, in the middle and last in their folder, one in a sub-folder,
// a folder and a sub-folder.
TEST_F(ResponseListEditorTest, ARenamedNodeStaysSelectedAndInView)
{
    AddItem(QStringLiteral("Alpha"), QStringLiteral("Sales\\"));
    AddItem(QStringLiteral("Beta"), QStringLiteral("Sales\\"));
    AddItem(QStringLiteral("Gamma"), QStringLiteral("Sales\\"));
    AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    AddItem(QStringLiteral("Hello"), QStringLiteral("\\"));
    auto editor = Open(1);
    const struct {
        const char *node, *newName;
        bool byKey;   // F2, else the menu's "Rename Item..."
    } rows[] = {
        {"Alpha", "Aardvark", true}, {"Beta", "Bravo", false},   {"Gamma", "Golf", true},
        {"Euro", "Euros", true},     {"Europe", "Asia", false},  {"Sales", "Selling", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.node);
        editor->RefillTree();   // as opened: only the root open
        ASSERT_NE(Node(*editor, QLatin1String(row.node)), nullptr);
        editor->trvQuickText->SelectNode(Node(*editor, QLatin1String(row.node)));
        prompter.answerText(QLatin1String(row.newName));
        if (row.byKey)
            QTest::keyClick(editor->trvQuickText, Qt::Key_F2);
        else
            editor->tbiRenameQT->trigger();
        QuickTextNode *renamed = Node(*editor, QLatin1String(row.newName));
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(editor->trvQuickText->FocusedNode(), renamed);
        EXPECT_EQ(editor->trvQuickText->SelectedNodes(), QList<QuickTextNode *>{renamed});
        EXPECT_TRUE(InView(*editor, renamed));
    }
    KeepPicture(editor.get(), QStringLiteral("ResponseListEditor-renamed"));
}

// After Delete the nearest neighbour is selected and in view: the next node,
// else the one before, else the folder (the folder above when the folder
// went with its last item). An item the user keeps stays selected.
TEST_F(ResponseListEditorTest, AfterADeleteTheNeighbourIsSelected)
{
    for (const char *name : {"A", "B", "C", "D"})
        AddItem(QLatin1String(name), QStringLiteral("Letters\\"));
    AddItem(QStringLiteral("Intro"), QStringLiteral("Sales\\"));
    AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    AddItem(QStringLiteral("Solo"), QStringLiteral("Sales\\Europe\\Spain\\"));
    AddItem(QStringLiteral("Hello"), QStringLiteral("\\"));
    auto editor = Open(1);
    const struct {
        const char *what, *deleted, *selected;
        ModalResult answer;
    } rows[] = {
        {"kept: the user says No", "B", "B", mrNo},
        {"middle: the next one", "B", "C", mrYes},
        {"last: the one before", "D", "C", mrYes},
        {"first: the next one", "A", "C", mrYes},
        {"the only item: its folder goes, the folder above", "C", "Quick Text and Files", mrYes},
        {"the only item in a sub-folder: the folder above", "Solo", "Europe", mrYes},
        {"an item before a folder: the folder after it", "Intro", "Europe", mrYes},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        editor->RefillTree();
        ASSERT_NE(Node(*editor, QLatin1String(row.deleted)), nullptr);
        editor->trvQuickText->SelectNode(Node(*editor, QLatin1String(row.deleted)));
        prompter.answer(row.answer);
        QTest::keyClick(editor->trvQuickText, Qt::Key_Delete);
        EXPECT_EQ(prompter.pendingAnswers(), 0);
        EXPECT_EQ(Node(*editor, QLatin1String(row.deleted)) != nullptr, row.answer == mrNo);
        QuickTextNode *selected = Node(*editor, QLatin1String(row.selected));
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(editor->trvQuickText->FocusedNode(), selected);
        EXPECT_EQ(editor->trvQuickText->SelectedNodes(), QList<QuickTextNode *>{selected});
        EXPECT_TRUE(InView(*editor, selected));
    }
    // An empty folder the user made: its neighbour before it.
    editor->trvQuickText->SelectNode(Node(*editor, QStringLiteral("Sales")));
    prompter.answerText(QStringLiteral("Zulu"));
    editor->btnNewFolder->click();
    ASSERT_NE(Node(*editor, QStringLiteral("Zulu")), nullptr);
    editor->RefillTree();
    editor->trvQuickText->SelectNode(Node(*editor, QStringLiteral("Zulu")));
    editor->btnDeleteQT->click();
    EXPECT_EQ(Node(*editor, QStringLiteral("Zulu")), nullptr);
    EXPECT_EQ(editor->trvQuickText->FocusedNode(), Node(*editor, QStringLiteral("Europe")));
    EXPECT_TRUE(InView(*editor, Node(*editor, QStringLiteral("Europe"))));
}

// A folder or item name left empty is asked for again with a word that a
// name is needed (not the list of characters); Cancel still cancels.
TEST_F(ResponseListEditorTest, AnEmptyNameIsAskedForAgain)
{
    const int price = AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"));
    auto editor = Open(1);
    const QString needed = QStringLiteral("You have not specified a name.");
    const QString badChars =
        QStringLiteral("A Quick Text name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |");
    const struct {
        const char *what, *node;
        QStringList answers;   // all but the last refused; a null string cancels
        QStringList messages;
        const char *made;      // the node then in the tree, none when empty
    } rows[] = {
        {"new folder: empty, then a name", "Sales", {"", "Support"}, {needed}, "Support"},
        {"new folder: blanks, bad characters, then Cancel", "Sales", {"   ", "a/b", QString()}, {needed, badChars}, ""},
        {"rename folder: empty, then Cancel", "Sales", {"", QString()}, {needed}, ""},
        {"rename item: empty, then a name", "Price", {"", "Prices"}, {needed}, "Prices"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        prompter.clear();
        const int nodesBefore = int(editor->trvQuickText->Tree.AllNodes().size());
        editor->trvQuickText->SelectNode(Node(*editor, QLatin1String(row.node)));
        for (int i = 0; i < row.answers.size(); ++i) {
            if (row.answers[i].isNull()) {
                prompter.answerCancel();
                continue;
            }
            prompter.answerText(row.answers[i]);
            if (i + 1 < row.answers.size())   // refused: the message's OK, then the prompt again
                prompter.answer(mrOK);
        }
        if (QLatin1String(row.what).startsWith(QLatin1String("new folder")))
            editor->btnNewFolder->click();
        else
            QTest::keyClick(editor->trvQuickText, Qt::Key_F2);
        EXPECT_EQ(prompter.pendingAnswers(), 0);
        EXPECT_EQ(prompter.messages(), row.messages);
        if (*row.made) {
            EXPECT_NE(Node(*editor, QLatin1String(row.made)), nullptr);
        } else {
            EXPECT_EQ(int(editor->trvQuickText->Tree.AllNodes().size()), nodesBefore);
            EXPECT_NE(Node(*editor, QLatin1String(row.node)), nullptr);
        }
    }
    EXPECT_EQ(PathOf(price), QStringLiteral("Sales\\"));
}

TEST_F(ResponseListEditorTest, EmptyTableStillOffersTheRootForNewFolders)
{
    auto editor = Open(1);
    ASSERT_NE(editor->trvQuickText->Tree.Root(), nullptr);
    EXPECT_EQ(editor->trvQuickText->FocusedNode(), editor->trvQuickText->Tree.Root());
    prompter.answerText(QStringLiteral("Support"));
    editor->btnNewFolder->click();
    EXPECT_EQ(GetUserQuickTextFolders(), QStringList{QStringLiteral("Support\\")});
}

// A folder the user made stays, empty as it is, until the user deletes it:
// in the editor opened again, after a restart and in the folder prompt. A
// renamed one keeps its new name; one that holds a folder is not deleted.
TEST_F(ResponseListEditorTest, FoldersTheUserMadeStayUntilTheUserDeletesThem)
{
    AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"));
    const QStringList made{QStringLiteral("Projects\\"), QStringLiteral("Projects\\2024\\"),
                           QStringLiteral("Sales\\Archive\\"), QStringLiteral("Support\\")};
    QStringList shown = made;
    shown << QStringLiteral("Sales\\") << QStringLiteral("\\");
    shown.sort();
    {
        auto editor = Open(1);
        const auto newFolder = [&](const QString &under, const QString &name) {
            Select(*editor, {under});
            prompter.answerText(name);
            editor->btnNewFolder->click();
        };
        newFolder(QuickTextRootCaption, QStringLiteral("Support"));      // in the root
        newFolder(QStringLiteral("Sales"), QStringLiteral("Archive"));   // beside items
        newFolder(QuickTextRootCaption, QStringLiteral("Projects"));     // two nested
        newFolder(QStringLiteral("Projects"), QStringLiteral("2024"));
        EXPECT_EQ(FolderPaths(editor->trvQuickText->Tree), shown);
    }
    EXPECT_EQ(FolderPaths(Open(1)->trvQuickText->Tree), shown);

    // A restart: a new data module over the same folder.
    dm.reset();
    dm = std::make_unique<DataModule>();
    dm->OpenDatabase(dbFolder(), false);
    ASSERT_TRUE(dm->DatabaseOpen());
    auto editor = Open(1);
    EXPECT_EQ(FolderPaths(editor->trvQuickText->Tree), shown);
    editor->ExpandAll();
    KeepPicture(editor.get(), QStringLiteral("ResponseListEditor-kept-folders"));
    for (const QString &path : made) {
        QuickTextFolderPrompt prompt;
        prompt.SelectPath(path);
        EXPECT_EQ(prompt.SelectedPath(), path);
        if (path == made.at(1)) {
            prompt.show();
            KeepPicture(&prompt, QStringLiteral("QuickTextFolderPrompt-kept-folders"));
        }
    }

    // Renamed, it is kept under its new name.
    Select(*editor, {QStringLiteral("Support")});
    prompter.answerText(QStringLiteral("Help desk"));
    QTest::keyClick(editor->trvQuickText, Qt::Key_F2);
    ASSERT_NE(Node(*editor, QStringLiteral("Help desk")), nullptr);
    EXPECT_EQ(Node(*editor, QStringLiteral("Support")), nullptr);

    // A folder that holds one is not deleted; empty ones are, one by one.
    prompter.clear();
    Select(*editor, {QStringLiteral("Projects")});
    editor->btnDeleteQT->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("To delete a Quick Text folder you need to remove all of "
                                                              "the items that it contains")});
    for (const char *name : {"2024", "Projects", "Help desk", "Archive"}) {
        Select(*editor, {QString::fromLatin1(name)});
        editor->btnDeleteQT->click();
        EXPECT_EQ(Node(*editor, QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_TRUE(GetUserQuickTextFolders().isEmpty());
    const QStringList left{QStringLiteral("Sales\\"), QStringLiteral("\\")};
    EXPECT_EQ(FolderPaths(Open(1)->trvQuickText->Tree), left);
    QuickTextFolderPrompt prompt;
    EXPECT_EQ(FolderPaths(prompt.trvQTFolders->Tree), left);
}

TEST_F(ResponseListEditorTest, DroppedFilesAreImportedUntilTheUserStops)
{
    AddResponse(QStringLiteral("Answer"));
    dm->DefaultResponseName = QStringLiteral("Answer");
    const auto write = [this](const QString &name, const QByteArray &data) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        WriteTestFile(path, data);
        return path;
    };
    const QStringList files{write(QStringLiteral("Thanks.txt"), "Thank you for writing."),
                            write(QStringLiteral("Brochure.pdf"), "%PDF-1.4"),
                            write(QStringLiteral("Later.txt"), "We will be in touch.")};
    auto editor = Open(0);
    prompter.answer(mrCancel);
    editor->DropFiles(files, nullptr);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have dropped a file that is not supported (%1).  It will not be added.")
                              .arg(files.at(1))});
    EXPECT_EQ(Names(editor->dxgResponses), (QStringList{"Answer (Default)", "Thanks"}));

    // On the Quick Text page every file becomes an item of the folder it was dropped on.
    prompter.clear();
    editor->SetActivePage(1);
    editor->DropFiles(files, editor->trvQuickText->Tree.Root());
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 3);
    EXPECT_EQ(RowCount(QStringLiteral("QuickText"), QStringLiteral("Type = 1")), 1);
}

TEST_F(ResponseListEditorTest, FolderPromptShowsTheRootAndSelectsTheStartPath)
{
    {
        // An empty table: the root is there and chosen; a folder that is not
        // there chooses nothing.
        QuickTextFolderPrompt prompt;
        ASSERT_NE(prompt.trvQTFolders->Tree.Root(), nullptr);
        EXPECT_EQ(prompt.SelectedPath(), QStringLiteral("\\"));
        prompt.SelectPath(QStringLiteral("Sales\\"));
        EXPECT_EQ(prompt.SelectedFolder(), nullptr);
    }
    AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    AddItem(QStringLiteral("Hello"), QStringLiteral("Support\\"));
    const struct {
        const char *start, *selected;
    } cases[] = {
        {"Sales\\Europe\\", "Sales\\Europe\\"}, {"sales/europe", "Sales\\Europe\\"}, {"Support\\", "Support\\"},
        {"\\", "\\"},                            {"", "\\"},
        {"Sales\\Asia\\", ""},   // a folder that is not there: nothing is chosen
    };
    for (const auto &c : cases) {
        QuickTextFolderPrompt prompt;
        EXPECT_EQ(prompt.trvQTFolders->Tree.Root()->Text, QStringLiteral("Quick Text and Files"));
        prompt.SelectPath(QString::fromLatin1(c.start));
        EXPECT_EQ(prompt.SelectedPath(), QString::fromLatin1(c.selected)) << c.start;
        EXPECT_EQ(prompt.trvQTFolders->selectedItems().size(), *c.selected ? 1 : 0) << c.start;
    }
    {
        // A path that is not there takes the selection away.
        QuickTextFolderPrompt prompt;
        prompt.SelectPath(QStringLiteral("Support\\"));
        prompt.SelectPath(QStringLiteral("Support\\Old\\"));
        EXPECT_EQ(prompt.SelectedFolder(), nullptr);
        EXPECT_TRUE(prompt.trvQTFolders->selectedItems().isEmpty());
    }
    // Folders only: items are not listed. OK without a selection asks for one.
    QuickTextFolderPrompt prompt;
    prompt.SelectPath(QStringLiteral("Sales\\Europe\\"));
    prompt.show();
    KeepPicture(&prompt, QStringLiteral("QuickTextFolderPrompt"));
    for (QuickTextNode *n : prompt.trvQTFolders->Tree.AllNodes())
        EXPECT_TRUE(IsQuickTextFolderNode(n));
    prompt.trvQTFolders->setCurrentItem(nullptr);
    prompt.show();
    prompt.btnOK->click();
    EXPECT_TRUE(prompt.isVisible());
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("You have not selected a folder"));
}

// "New Folder..." makes the folder under the selected one, also when the
// tree's current row (the focus) is on another.
TEST_F(ResponseListEditorTest, FolderPromptMakesTheNewFolderUnderTheSelectedOne)
{
    AddItem(QStringLiteral("Euro"), QStringLiteral("Sales\\Europe\\"));
    AddItem(QStringLiteral("Hello"), QStringLiteral("Support\\"));
    QuickTextFolderPrompt prompt;
    prompt.show();
    prompt.SelectPath(QStringLiteral("Sales\\Europe\\"));
    const QList<QTreeWidgetItem *> support =
        prompt.trvQTFolders->findItems(QStringLiteral("Support"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(support.size(), 1);
    prompt.trvQTFolders->selectionModel()->setCurrentIndex(prompt.trvQTFolders->indexFromItem(support.first()),
                                                           QItemSelectionModel::NoUpdate);
    ASSERT_EQ(prompt.trvQTFolders->currentItem(), support.first());
    ASSERT_EQ(prompt.SelectedPath(), QStringLiteral("Sales\\Europe\\"));
    prompter.answerText(QStringLiteral("Spain"));
    QTest::mouseClick(prompt.btnNewFolder, Qt::LeftButton);
    EXPECT_EQ(prompt.SelectedPath(), QStringLiteral("Sales\\Europe\\Spain\\"));
    const QList<QTreeWidgetItem *> spain =
        prompt.trvQTFolders->findItems(QStringLiteral("Spain"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(spain.size(), 1);
    EXPECT_EQ(spain.first()->parent()->text(0), QStringLiteral("Europe"));
    KeepPicture(&prompt, QStringLiteral("QuickTextFolderPrompt_new_folder"));
    // It is kept as a folder the user made, offered the next time too.
    EXPECT_EQ(GetUserQuickTextFolders(), QStringList{QStringLiteral("Sales\\Europe\\Spain\\")});
    QuickTextFolderPrompt again;
    again.SelectPath(QStringLiteral("Sales\\Europe\\Spain\\"));
    EXPECT_EQ(again.SelectedPath(), QStringLiteral("Sales\\Europe\\Spain\\"));
}

TEST_F(ResponseListEditorTest, KeysRenameFoldersAndItemsConvertAndTakeDroppedText)
{
    const int price = AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"));
    AddResponse(QStringLiteral("Answer"));
    dm->DefaultResponseName = QStringLiteral("Answer");
    auto editor = Open(1);

    // F2 on a folder renames the folder in the paths of its items.
    Select(*editor, {QStringLiteral("Sales")});
    prompter.answerText(QStringLiteral("Selling"));
    QTest::keyClick(editor->trvQuickText, Qt::Key_F2);
    EXPECT_EQ(PathOf(price), QStringLiteral("Selling\\"));
    ASSERT_NE(Node(*editor, QStringLiteral("Selling")), nullptr);
    EXPECT_EQ(editor->tbiRenameQT->text(), QStringLiteral("Rename Folder..."));

    // F2 on an item renames the item.
    Select(*editor, {QStringLiteral("Price")});
    EXPECT_EQ(editor->tbiRenameQT->text(), QStringLiteral("Rename Item..."));
    prompter.answerText(QStringLiteral("Prices"));
    QTest::keyClick(editor->trvQuickText, Qt::Key_F2);
    ASSERT_NE(Node(*editor, QStringLiteral("Prices")), nullptr);

    // Copy and Convert need an item, not a folder.
    prompter.clear();
    Select(*editor, {QStringLiteral("Selling")});
    editor->CopyQuickTextItem();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have selected a folder.  Please choose a Quick Text item.")});
    EXPECT_FALSE(editor->tbiConvertQTToResponse->isEnabled());

    // The item becomes a response; the user does not edit it now.
    Select(*editor, {QStringLiteral("Prices")});
    prompter.clear();
    prompter.answer(mrNo);
    editor->tbiConvertQTToResponse->trigger();
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Your Quick Text item has been converted to a Response.  Do "
                                                         "you want to edit the response now?"));
    EXPECT_EQ(RowCount(QStringLiteral("Responses"), QStringLiteral("Name = 'Prices'")), 1);
    EXPECT_EQ(Names(editor->dxgResponses), (QStringList{"Answer (Default)", "Prices"}));
    EXPECT_TRUE(wizardCalls.isEmpty());

    // Text dropped on the response list opens a new response on it, based on the default one.
    editor->SetActivePage(0);
    editor->DropText(QStringLiteral("Thanks for your order."), nullptr);
    EXPECT_EQ(wizardCalls.mid(0, 2), (QStringList{"new=1", "load Answer"}));
    ASSERT_EQ(wizardCalls.size(), 3);
    EXPECT_TRUE(wizardCalls.at(2).contains(QStringLiteral("%START%Thanks for your order.")));

    // Delete in the response list asks; the default response may not go.
    editor->SelectResponse(dm->GetDefaultResponseIndex());
    prompter.clear();
    QTest::keyClick(editor->dxgResponses, Qt::Key_Delete);
    EXPECT_TRUE(prompter.messages().join('|').startsWith(
        QStringLiteral("This is the default response.  The default response cannot be deleted!")));
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 2);
}

TEST_F(ResponseListEditorTest, TheResponseListSortsByNameWithoutRegardToCase)
{
    for (const char *name : {"web", "Answer", "billing", "Zebra"})
        AddResponse(QString::fromLatin1(name));
    auto editor = Open();
    EXPECT_EQ(Names(editor->dxgResponses), (QStringList{"Answer", "billing", "web", "Zebra"}));
}

TEST_F(ResponseListEditorTest, TheDriverOpensTheEditorOnTheRememberedPage)
{
    windows.listEditor = [] { return std::make_unique<ResponseListEditor>(); };
    QList<int> shown;
    const auto closeOn = [&shown](int page) {
        WhenShown<ResponseListEditor>([&shown, page](ResponseListEditor &editor) {
            shown << editor.ActivePage();
            editor.SetActivePage(page);
            editor.btnClose->click();
        });
    };
    closeOn(1);
    EXPECT_TRUE(ShowResponseListEditor(2));   // first use: responses; closed on quick texts
    closeOn(0);
    EXPECT_TRUE(ShowResponseListEditor(2));   // the page shown last
    closeOn(0);
    EXPECT_TRUE(ShowResponseListEditor(1));
    EXPECT_EQ(shown, (QList<int>{0, 1, 1}));
}

} // namespace
