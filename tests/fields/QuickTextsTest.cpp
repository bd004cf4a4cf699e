/*
 * Tests the functions behind the quick text folders and items against a real database. Folders
 * have no table of their own: a tree is built from the path stored with each item, plus a list of
 * folders the user made, and a move or rename rewrites those paths. Most tests add rows, call one
 * function and read the rows back with SQL, or compare the tree as indented lines. Dialogs are
 * answered from a queue, so the answers must be set in the order in which the code will ask. The
 * wizard is replaced by a fake that logs its calls, which shows what the code that opens it does
 * and in which order.
 */
#include "ResponsesFixture.h"
#include "ScriptedResponseWindows.h"
#include "fields/QuickTexts.h"
#include "shared/ClipboardBlocks.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class QuickTextsTest : public ResponsesDb {
protected:
    // The map is copied and then Name and Path are inserted, so these two win over the same keys
    // in it. The path goes to the table as written, without being normalised, which lets tests
    // store odd forms such as "Support/Old".
    int AddItem(const QString &name, const QString &path, const QVariantMap &more = QVariantMap())
    {
        QVariantMap values = more;
        values.insert(QStringLiteral("Name"), name);
        values.insert(QStringLiteral("Path"), path);
        return Add(quickTexts(), values);
    }

    // Reads with SQL and not through the table, so the result does not depend on the table's
    // filter or on the record it is on.
    QString PathOf(int index)
    {
        return db().SelectValue(QStringLiteral("SELECT Path FROM QuickText WHERE \"Index\" = ?"), {index}).toString();
    }

    // The column is quoted in the statement because an identifier cannot be bound; the index is
    // bound.
    QVariant Column(int index, const QString &column)
    {
        return db().SelectValue(QStringLiteral("SELECT \"%1\" FROM QuickText WHERE \"Index\" = ?").arg(column), {index});
    }

    // The tree as indented lines: two blanks a level, "*" for bold items,
    // "/" after folders.
    static QStringList Outline(const QuickTextTree &tree)
    {
        QStringList lines;
        // The level is the number of parents, so the root gets 0 and no indent. Lines come in the
        // order of AllNodes, so comparing an outline checks sorting as well as nesting.
        for (QuickTextNode *n : tree.AllNodes()) {
            int level = 0;
            for (QuickTextNode *p = n->Parent(); p; p = p->Parent())
                ++level;
            lines << QString(level * 2, QLatin1Char(' ')) + (n->Bold ? QStringLiteral("*") : QString()) + n->Text
                    + (IsQuickTextFolderNode(n) ? QStringLiteral("/") : QString());
        }
        return lines;
    }

    // Sorted, so that tests about which items are shown do not depend on where the tree puts them.
    static QStringList ItemNames(const QuickTextTree &tree)
    {
        QStringList names;
        for (QuickTextNode *n : tree.AllNodes())
            if (!IsQuickTextFolderNode(n))
                names << n->Text;
        names.sort();
        return names;
    }

    // Gives the first node with exactly this text, item or folder, and null when there is none.
    // Callers mostly use the result directly, so they must name a node that exists and use texts
    // that are not repeated.
    static QuickTextNode *Find(const QuickTextTree &tree, const QString &text)
    {
        for (QuickTextNode *n : tree.AllNodes())
            if (n->Text == text)
                return n;
        return nullptr;
    }

    // The defaults restrict nothing: no profile, products ignored and no search. A test passes
    // just the condition it is about.
    void Fill(QuickTextTree &tree, int profile = -1, const QStringList *products = nullptr, bool ignoreProducts = true,
              const QString &search = QString())
    {
        FillQuickTextTree(tree, false, ignoreProducts, nullptr, false, profile, products, search, nullptr, false);
    }
};

TEST(QuickTextPathTest, NormalisedPaths)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", "\\"},
        {"\\", "\\"},
        {" /Sales/Europe/ ", "Sales\\Europe\\"},
        {"Sales\\\\Europe", "Sales\\\\Europe\\"},   // the inner double separator stays
        {"Sales//Europe", "Sales\\\\Europe\\"},
        {"\\\\ Sales \\", "Sales\\"},
        {"a/b\\c", "a\\b\\c\\"},
        {"///", "\\"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeQuickTextPath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    EXPECT_TRUE(ValidateQuickTextName(QStringLiteral(" Folder 1 "), false));
    // A separator in a name would split it into two folders as soon as it became part of a path.
    EXPECT_FALSE(ValidateQuickTextName(QStringLiteral("a\\b"), false));
    EXPECT_FALSE(ValidateQuickTextName(QStringLiteral(""), false));
    // Blanks become underscores and the percent sign becomes "^", since percent signs mark the
    // start and end of a field in text. The case of the name is kept here.
    EXPECT_EQ(MakeQuickTextField(QStringLiteral("My 50% Text")).Name, QStringLiteral("QUICK_TEXT:My_50^_Text"));
}

TEST_F(QuickTextsTest, TreeFoldersComeFromThePathsAndSortItemsFirst)
{
    AddItem(QStringLiteral("b"), QStringLiteral("Sales\\"));
    // Sales is written in three different cases in these rows, yet it must become one folder,
    // shown as Sales.
    AddItem(QStringLiteral("Euro"), QStringLiteral("sales\\Europe\\"));
    AddItem(QStringLiteral("Top"), QStringLiteral("\\"));
    AddItem(QStringLiteral("A"), QStringLiteral("SALES\\"));
    AddItem(QStringLiteral("In archive"), QStringLiteral("Sales\\Archive\\"));
    AddItem(QStringLiteral("Files"), QStringLiteral("Sales\\"), {{QStringLiteral("Type"), 1}});
    QuickTextTree tree;
    int changes = 0;
    // Counts notifications. Filling reports one change for the whole tree, not one for each node,
    // so a view redraws once.
    tree.OnChanged = [&changes] { ++changes; };
    Fill(tree);
    // On each level the items come first and then the sub-folders, both in alphabetical order
    // without regard to case. That is why Top stands before Sales, and b before Files but ahead of
    // Archive.
    EXPECT_EQ(Outline(tree), (QStringList{"Quick Text and Files/", "  Top", "  Sales/", "    A", "    b", "    Files",
                                          "    Archive/", "      In archive", "    Europe/", "      Euro"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Find(tree, QStringLiteral("Files"))->ImageIndex, QuickTextFileImage);
    EXPECT_EQ(Find(tree, QStringLiteral("A"))->ImageIndex, QuickTextTextImage);
    // A fill that does not keep the selection selects the root and opens it. The folders below
    // stay closed.
    EXPECT_EQ(tree.Selected, tree.Root());
    EXPECT_TRUE(tree.Root()->Expanded);
    EXPECT_FALSE(Find(tree, QStringLiteral("Sales"))->Expanded);

    // Folder paths of nodes.
    EXPECT_EQ(GetQuickTextNodeFolderPath(tree.Root()), QStringLiteral("\\"));
    // For an item the result is the folder it lies in; for a folder it is the folder itself. Euro
    // and Europe therefore give the same path, spelled as the tree shows it although Euro was
    // stored with a small s.
    EXPECT_EQ(GetQuickTextNodeFolderPath(Find(tree, QStringLiteral("Top"))), QStringLiteral("\\"));
    EXPECT_EQ(GetQuickTextNodeFolderPath(Find(tree, QStringLiteral("Euro"))), QStringLiteral("Sales\\Europe\\"));
    EXPECT_EQ(GetQuickTextNodeFolderPath(Find(tree, QStringLiteral("Europe"))), QStringLiteral("Sales\\Europe\\"));
    // No node gives an empty string, which is different from "\", the path of the top folder.
    EXPECT_EQ(GetQuickTextNodeFolderPath(nullptr), QString());
}

TEST_F(QuickTextsTest, OddSeparatorsKeepTheirFolderRoundTrip)
{
    // The doubled separator stands for a folder with an empty name between Sales and Europe. In
    // the outline it is the line that has just a slash.
    const int odd = AddItem(QStringLiteral("Odd"), QStringLiteral("Sales\\\\Europe\\"));
    const int slash = AddItem(QStringLiteral("Slashed"), QStringLiteral("Support/Old"));
    QuickTextTree tree;
    Fill(tree);
    EXPECT_EQ(Outline(tree), (QStringList{"Quick Text and Files/", "  Sales/", "    /", "      Europe/", "        Odd",
                                          "  Support/", "    Old/", "      Slashed"}));
    // The folder path read back from the tree finds the items again.
    const QString oddFolder = GetQuickTextNodeFolderPath(Find(tree, QStringLiteral("Odd")));
    EXPECT_EQ(oddFolder, QStringLiteral("Sales\\\\Europe\\"));
    // The arguments are the folder's full path, its own name and the new parent. Everything before
    // the name goes, including the empty folder, so "Sales\\Europe\" becomes "Archive\Europe\".
    EXPECT_TRUE(MoveQuickTextFolder(oddFolder, QStringLiteral("Europe"), QStringLiteral("Archive\\")));
    EXPECT_EQ(PathOf(odd), QStringLiteral("Archive\\Europe\\"));
    // The tree was not filled again after the first move, but this branch was not touched by it,
    // so its path is still right. Moving to the top gives "Old\" with no separator in front.
    EXPECT_TRUE(MoveQuickTextFolder(GetQuickTextNodeFolderPath(Find(tree, QStringLiteral("Slashed"))), QStringLiteral("Old"),
                                    QStringLiteral("\\")));
    EXPECT_EQ(PathOf(slash), QStringLiteral("Old\\"));
}

TEST_F(QuickTextsTest, RelevanceToProfileAndProducts)
{
    // Ids are stored between slashes, and an empty column means that the item is relevant
    // everywhere. Any_Product is a marker for items that need some product but do not mind which.
    AddItem(QStringLiteral("General"), QString());
    AddItem(QStringLiteral("Profile 5"), QString(), {{QStringLiteral("RelevantProfiles"), "/5/"}});
    AddItem(QStringLiteral("Profiles 3 and 7"), QString(), {{QStringLiteral("RelevantProfiles"), "/3/7/"}});
    AddItem(QStringLiteral("Any product"), QString(), {{QStringLiteral("RelevantProducts"), "Any_Product"}});
    AddItem(QStringLiteral("Products 2 and 9"), QString(), {{QStringLiteral("RelevantProducts"), "/2/9/"}});
    AddItem(QStringLiteral("Product 4"), QString(), {{QStringLiteral("RelevantProducts"), "/4/"}});
    AddItem(QStringLiteral("Profile 5 product 9"), QString(),
            {{QStringLiteral("RelevantProfiles"), "/5/"}, {QStringLiteral("RelevantProducts"), "/9/"}});

    // A null pointer, an empty list and a list holding one blank string are three ways to say that
    // there is no product. The rows for profile 5 expect the same items for all three.
    const QStringList none;
    const QStringList blank{QString()};
    const QStringList nine{QStringLiteral("9")};
    const QStringList twoAndFour{QStringLiteral("2"), QStringLiteral("4")};
    // Profile and products must both agree. For profile 3 with product 9, "Profiles 3 and 7" and
    // "Products 2 and 9" stay, while "Profile 5 product 9" fails on the profile and "Product 4" on
    // the product. Without any product even "Any product" is left out. A profile of -1 drops the
    // profile condition, and ignore drops the product condition, as in the last row.
    const struct {
        int profile;
        const QStringList *products;
        bool ignore;
        QStringList expected;
    } cases[] = {
        {-1, nullptr, true,
         {"Any product", "General", "Product 4", "Products 2 and 9", "Profile 5", "Profile 5 product 9", "Profiles 3 and 7"}},
        {5, nullptr, false, {"General", "Profile 5"}},
        {5, &none, false, {"General", "Profile 5"}},
        {5, &blank, false, {"General", "Profile 5"}},
        {3, &nine, false, {"Any product", "General", "Products 2 and 9", "Profiles 3 and 7"}},
        {5, &nine, false, {"Any product", "General", "Products 2 and 9", "Profile 5", "Profile 5 product 9"}},
        {-1, &twoAndFour, false, {"Any product", "General", "Product 4", "Products 2 and 9", "Profile 5", "Profiles 3 and 7"}},
        {8, nullptr, true, {"Any product", "General", "Product 4", "Products 2 and 9"}},
    };
    for (const auto &c : cases) {
        QuickTextTree tree;
        Fill(tree, c.profile, c.products, c.ignore);
        EXPECT_EQ(ItemNames(tree), c.expected) << "profile " << c.profile;
    }

    QVariantList params;
    // With nothing to restrict there must be no WHERE at all, and no parameter left over that the
    // statement has no place for.
    const QString sql = BuildQuickTextSelectSQL(-1, true, nullptr, QString(), params);
    EXPECT_FALSE(sql.contains(QStringLiteral("WHERE")));
    EXPECT_TRUE(params.isEmpty());
    params.clear();
    BuildQuickTextSelectSQL(-1, false, &twoAndFour, QString(), params);
    // The values are bound in the order of their placeholders: the marker first, then each id
    // wrapped in its slashes just as it is stored.
    EXPECT_EQ(params, (QVariantList{"Any_Product", "/2/", "/4/"}));
}

TEST_F(QuickTextsTest, SearchTextNarrowsWithoutUndoingTheRelevance)
{
    // The word is in the name here, in the description of the next item and in the body of the
    // third, so the search must cover all three columns.
    AddItem(QStringLiteral("Refund policy"), QString());
    AddItem(QStringLiteral("Shipping"), QString(), {{QStringLiteral("Description"), "refund of postage"}});
    AddItem(QStringLiteral("Other profile"), QString(),
            {{QStringLiteral("RelevantProfiles"), "/8/"}, {QStringLiteral("PlainBody"), "we refund quickly"}});
    AddItem(QStringLiteral("Unrelated"), QString(), {{QStringLiteral("PlainBody"), "hello"}});
    QuickTextTree tree;
    // "Other profile" contains the word but belongs to profile 8. The search conditions are
    // alternatives to one another, so they have to be grouped; otherwise a match in the body would
    // be enough to get past the profile condition.
    Fill(tree, 5, nullptr, true, QStringLiteral("refund"));
    EXPECT_EQ(ItemNames(tree), (QStringList{"Refund policy", "Shipping"}));
    Fill(tree, -1, nullptr, true, QStringLiteral("refund"));
    EXPECT_EQ(ItemNames(tree), (QStringList{"Other profile", "Refund policy", "Shipping"}));
    // Quotes and SQL in the search text are looked for as plain text. Nothing contains them, so
    // the tree has no items, and all four rows are still there afterwards.
    Fill(tree, -1, nullptr, true, QStringLiteral("ref\"und'); DROP TABLE QuickText; --"));
    EXPECT_TRUE(ItemNames(tree).isEmpty());
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 4);
}

TEST_F(QuickTextsTest, SelectionExtraFoldersFoldersOnlyAndKeywords)
{
    AddItem(QStringLiteral("Price"), QStringLiteral("Sales\\"), {{QStringLiteral("Keywords"), "price\r\ncost"}});
    AddItem(QStringLiteral("Classes"), QStringLiteral("Sales\\"), {{QStringLiteral("Keywords"), "class"}});
    AddItem(QStringLiteral("Many"), QStringLiteral("Sales\\"), {{QStringLiteral("Keywords"), "prices"}});
    QuickTextTree tree;

    // The words are those to match against the items' keywords, in mixed case. Matching ignores
    // case: "Prices" makes the item with the keyword "prices" bold.
    const QStringList words{QStringLiteral("Prices"), QStringLiteral("classes"), QStringLiteral("price")};
    FillQuickTextTree(tree, false, true, nullptr, false, -1, nullptr, QString(), &words, true);
    EXPECT_TRUE(Find(tree, QStringLiteral("Price"))->Bold);    // "price" and "prices" both there
    EXPECT_FALSE(Find(tree, QStringLiteral("Classes"))->Bold); // "class" is looked up only as it is
    EXPECT_TRUE(Find(tree, QStringLiteral("Many"))->Bold);

    // The plural works in one direction. The keyword "price" is found by the word "prices", but
    // the keyword "prices" is not found by the word "price".
    const QStringList fewer{QStringLiteral("price")};
    EXPECT_FALSE(QuickTextKeywordsMatch(QStringLiteral("prices"), &fewer));
    // The empty line in front of the keyword is skipped. It must not count as a keyword.
    EXPECT_TRUE(QuickTextKeywordsMatch(QStringLiteral("\r\nPRICE"), &fewer));
    const QStringList plural{QStringLiteral("prices")};
    EXPECT_TRUE(QuickTextKeywordsMatch(QStringLiteral("price"), &plural));
    EXPECT_FALSE(QuickTextKeywordsMatch(QStringLiteral("price"), nullptr));

    tree.Selected = Find(tree, QStringLiteral("Classes"));
    // The first path adds two folders, since a missing parent is made on the way. The second joins
    // the existing Sales in spite of its small s and adds just "new".
    const QStringList extra{QStringLiteral("Empty/Sub"), QStringLiteral("sales\\new")};
    FillQuickTextTree(tree, true, true, &extra, false, -1, nullptr, QString(), nullptr, false);
    ASSERT_TRUE(tree.Selected);
    // Compared by text and not by pointer, because filling builds the tree anew and the old node
    // cannot be relied on.
    EXPECT_EQ(tree.Selected->Text, QStringLiteral("Classes"));
    EXPECT_TRUE(tree.Selected->Parent()->Expanded);   // brought into view
    EXPECT_EQ(tree.ScrolledTo, tree.Selected);
    EXPECT_EQ(Outline(tree), (QStringList{"Quick Text and Files/", "  Empty/", "    Sub/", "  Sales/", "    Classes",
                                          "    Many", "    Price", "    new/"}));

    // Folders only, and without the extra list, so Empty and new are gone. Classes cannot be
    // selected again because items are left out, and the selection falls back to the root.
    FillQuickTextTree(tree, true, true, nullptr, true, -1, nullptr, QString(), nullptr, false);
    EXPECT_EQ(Outline(tree), (QStringList{"Quick Text and Files/", "  Sales/"}));
    EXPECT_EQ(tree.Selected, tree.Root());

    // Nothing at all: not even a root.
    db().ExecSql(QStringLiteral("DELETE FROM QuickText"));
    // The rows were deleted with SQL behind the table's back, so it has to be refreshed before the
    // tree is filled from it.
    quickTexts().Refresh();
    FillQuickTextTree(tree, true, true, nullptr, false, -1, nullptr, QString(), nullptr, false);
    // Here the root is null, so code that walks the tree has to check for that.
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(tree.Selected, nullptr);
}

TEST_F(QuickTextsTest, ExpandingAndNewFolderNodes)
{
    AddItem(QStringLiteral("Deep"), QStringLiteral("A\\B\\C\\"));
    AddItem(QStringLiteral("Top"), QString());
    QuickTextTree tree;
    // The option is read while filling, so it must be set first.
    Options().ExpandAllQTFolders = true;
    Fill(tree);
    for (QuickTextNode *n : tree.AllNodes())
        EXPECT_TRUE(n->Expanded || !IsQuickTextFolderNode(n)) << n->Text.toStdString();
    // Closing the tree leaves the root open, as otherwise nothing but one line would be visible.
    ExpandQuickTextTree(tree, false);
    EXPECT_TRUE(tree.Root()->Expanded);
    EXPECT_FALSE(Find(tree, QStringLiteral("A"))->Expanded);

    tree.Selected = Find(tree, QStringLiteral("Deep"));
    // Three answers for one call: a name with a separator, the OK for the box that refuses it, and
    // a good name when the question is asked again. In any other order the prompts would get the
    // wrong answers.
    prompter.answerText(QStringLiteral("bad/name"));
    prompter.answer(mrOK);   // the box about the name
    prompter.answerText(QStringLiteral(" Fresh "));
    QuickTextNode *fresh = CreateQuickTextFolderNode(tree);
    ASSERT_TRUE(fresh);
    // The blanks around the typed name are removed before the node is made.
    EXPECT_EQ(fresh->Text, QStringLiteral("Fresh"));
    EXPECT_EQ(fresh->Parent(), Find(tree, QStringLiteral("C")));   // beside the selected item
    EXPECT_EQ(tree.Selected, fresh);
    EXPECT_EQ(GetQuickTextNodeFolderPath(tree.Selected), QStringLiteral("A\\B\\C\\Fresh\\"));
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Create Quick Text Folder"));

    // Cancelling the name and having no node selected both give null, and neither adds a folder.
    prompter.answerCancel();
    EXPECT_EQ(CreateQuickTextFolderNode(tree), nullptr);
    tree.Selected = nullptr;
    EXPECT_EQ(CreateQuickTextFolderNode(tree), nullptr);
    // The new folder exists in the tree alone. No row is written for it, so the table still holds
    // the two items.
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 2);
}

TEST_F(QuickTextsTest, MovingFoldersRefusesItsOwnSubFoldersWithoutRegardToCase)
{
    const int old = AddItem(QStringLiteral("Old"), QStringLiteral("Sales\\Old\\"));
    const int top = AddItem(QStringLiteral("Top"), QStringLiteral("Sales\\"));
    // Begins with the same five letters as Sales but is another folder. Comparing paths with their
    // closing separator keeps the two apart: "Salesmen\" does not start with "Sales\".
    const int men = AddItem(QStringLiteral("Men"), QStringLiteral("Salesmen\\"));
    // A sub-folder, the same one in another case, and the folder itself. All three are refused
    // with the same message, as a path inside itself could not be resolved.
    for (const char *destination : {"Sales\\Europe\\", "sales\\europe\\", "SALES\\"}) {
        prompter.clear();
        EXPECT_FALSE(MoveQuickTextFolder(QStringLiteral("Sales\\"), QStringLiteral("Sales"), QString::fromLatin1(destination)))
            << destination;
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You cannot move a folder into its own sub-folder")});
    }
    EXPECT_EQ(PathOf(old), QStringLiteral("Sales\\Old\\"));

    // The filter hides both items that have to move. The move must therefore reach rows the filter
    // does not show, and put the filter back when it is done.
    quickTexts().SetFilter(QStringLiteral("Name = 'Men'"));
    quickTexts().SetFiltered(true);
    // The destination has no closing separator and is normalised. The folder keeps its own name
    // below it, so "Sales\Old\" becomes "Support\Sales\Old\".
    EXPECT_TRUE(MoveQuickTextFolder(QStringLiteral("Sales\\"), QStringLiteral("Sales"), QStringLiteral("Support")));
    EXPECT_EQ(PathOf(old), QStringLiteral("Support\\Sales\\Old\\"));
    EXPECT_EQ(PathOf(top), QStringLiteral("Support\\Sales\\"));
    EXPECT_EQ(PathOf(men), QStringLiteral("Salesmen\\"));
    EXPECT_TRUE(quickTexts().Filtered());   // the filter is as it was
    EXPECT_EQ(quickTexts().RecordCount(), 1);
    // Controls are disabled and enabled in pairs; one call left open would keep attached views
    // from updating.
    EXPECT_FALSE(quickTexts().ControlsDisabled());
}

TEST_F(QuickTextsTest, RenamingFolders)
{
    // Sup is also the start of Support. A plain text replacement would change the parent as well,
    // giving "Help deskport\Help desk\".
    const int sup = AddItem(QStringLiteral("In Sup"), QStringLiteral("Support\\Sup\\"));
    const int deeper = AddItem(QStringLiteral("Deeper"), QStringLiteral("support\\sup\\x\\"));
    const int top = AddItem(QStringLiteral("Top"), QStringLiteral("Support\\"));
    prompter.answerText(QStringLiteral("Help desk"));
    EXPECT_TRUE(RenameQuickTextFolder(QStringLiteral("Support\\Sup\\"), QStringLiteral("Sup")));
    EXPECT_EQ(PathOf(sup), QStringLiteral("Support\\Help desk\\"));
    // The stored path was in small letters. The part up to the renamed folder is written anew in
    // the spelling of the call, and just the rest, "x\", is carried over.
    EXPECT_EQ(PathOf(deeper), QStringLiteral("Support\\Help desk\\x\\"));
    EXPECT_EQ(PathOf(top), QStringLiteral("Support\\"));
    EXPECT_EQ(prompter.calls().first().text, QStringLiteral("Specify a new name for the folder, Sup"));

    // Renaming the parent carries the result of the first rename along, so Deeper now has both new
    // names in its path.
    prompter.answerText(QStringLiteral("Service"));
    EXPECT_TRUE(RenameQuickTextFolder(QStringLiteral("Support\\"), QStringLiteral("Support")));
    EXPECT_EQ(PathOf(top), QStringLiteral("Service\\"));
    EXPECT_EQ(PathOf(deeper), QStringLiteral("Service\\Help desk\\x\\"));

    // The same name in another case counts as no change: the result is false and the stored path
    // keeps its spelling.
    prompter.answerText(QStringLiteral("SERVICE"));   // a change of case only
    EXPECT_FALSE(RenameQuickTextFolder(QStringLiteral("Service\\"), QStringLiteral("Service")));
    EXPECT_EQ(PathOf(top), QStringLiteral("Service\\"));

    prompter.clear();
    // The top folder has no name in any path, so there is nothing to rename. The user is told and
    // no new name is asked for.
    EXPECT_FALSE(RenameQuickTextFolder(QStringLiteral("\\"), QStringLiteral("Quick Text and Files")));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not selected a valid folder to rename")});
    // The name has to be the last part of the path. A pair that does not fit is an error of the
    // caller, so it raises and does not show a box.
    EXPECT_THROW(RenameQuickTextFolder(QStringLiteral("Service\\"), QStringLiteral("Other")), EVandorError);
}

// The folders the user made follow a move or a rename of a folder they lie
// in (paths compare without case), each listed once, the root never; the
// list lies in the database folder.
TEST_F(QuickTextsTest, FoldersTheUserMadeFollowMovesAndRenames)
{
    // Six calls leave three entries. The second path repeats the first in another case, "\" and ""
    // are both the top folder, and "Salesmen/" gets its backslash. Adding one that is not listed
    // again still succeeds.
    for (const char *path : {"Sales\\Old\\", "sales\\old\\", "Salesmen/", "\\", "Sales\\Old\\Spare\\", ""})
        EXPECT_TRUE(AddUserQuickTextFolder(QString::fromLatin1(path))) << path;
    EXPECT_EQ(GetUserQuickTextFolders(),
              (QStringList{"Sales\\Old\\", "Salesmen\\", "Sales\\Old\\Spare\\"}));
    EXPECT_TRUE(QFileInfo::exists(dbFolder() + QStringLiteral("QuickTextFolders.ddt")));

    // Salesmen is left alone here for the same reason as with items: the comparison includes the
    // separator. The new paths take the folder's name from the second argument, so SALES does not
    // appear in them.
    EXPECT_TRUE(MoveQuickTextFolder(QStringLiteral("SALES\\"), QStringLiteral("Sales"), QStringLiteral("Support")));
    EXPECT_EQ(GetUserQuickTextFolders(),
              (QStringList{"Support\\Sales\\Old\\", "Salesmen\\", "Support\\Sales\\Old\\Spare\\"}));
    prompter.answerText(QStringLiteral("Archive"));
    EXPECT_TRUE(RenameQuickTextFolder(QStringLiteral("Support\\Sales\\Old\\"), QStringLiteral("Old")));
    EXPECT_EQ(GetUserQuickTextFolders(),
              (QStringList{"Support\\Sales\\Archive\\", "Salesmen\\", "Support\\Sales\\Archive\\Spare\\"}));

    // Removing one leaves those below it.
    EXPECT_TRUE(RemoveUserQuickTextFolder(QStringLiteral("support/sales/archive")));
    EXPECT_EQ(GetUserQuickTextFolders(), (QStringList{"Salesmen\\", "Support\\Sales\\Archive\\Spare\\"}));
    QuickTextTree tree;
    const QStringList kept = GetUserQuickTextFolders();
    FillQuickTextTree(tree, false, true, &kept, false, -1, nullptr, QString(), nullptr, false);
    // Archive is no longer in the list but still appears, because Spare lies below it. The folders
    // alone are enough for a tree: the table has no items in this test.
    EXPECT_EQ(Outline(tree), (QStringList{"Quick Text and Files/", "  Salesmen/", "  Support/", "    Sales/",
                                          "      Archive/", "        Spare/"}));
}

// A list that cannot be read is never written over with fewer folders: the
// change is refused and the user told.
TEST_F(QuickTextsTest, AnUnreadableFolderListIsLeftAsItIs)
{
    // A directory with the file's name makes reading fail on every platform and for every user,
    // which taking permissions away would not do.
    ASSERT_TRUE(QDir().mkpath(dbFolder() + QStringLiteral("QuickTextFolders.ddt")));
    // Just reading the list gives an empty one without a message. The single message counted below
    // comes from the attempt to add.
    EXPECT_TRUE(GetUserQuickTextFolders().isEmpty());
    EXPECT_FALSE(AddUserQuickTextFolder(QStringLiteral("Support\\")));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered updating your Quick Text folder: Cannot read ")));
    EXPECT_TRUE(QFileInfo(dbFolder() + QStringLiteral("QuickTextFolders.ddt")).isDir());
}

// A folder's items move once each, whatever order the table is read in:
// ordered by path, an item moved goes past those still to come.
TEST_F(QuickTextsTest, EveryItemOfAFolderMovesWhateverTheTablesOrder)
{
    const int folder = AddItem(QStringLiteral("Folder"), QStringLiteral("Alpha\\"));
    const int deeper = AddItem(QStringLiteral("Deeper"), QStringLiteral("Alpha\\x\\"));
    const int other = AddItem(QStringLiteral("Other"), QStringLiteral("Beta\\"));
    const int last = AddItem(QStringLiteral("Last"), QStringLiteral("alpha\\y\\"));
    // Makes the table sort by the very column that the rename changes.
    quickTexts().SetIndexFieldNames(QStringLiteral("Path"));
    prompter.answerText(QStringLiteral("Zulu"));
    EXPECT_TRUE(RenameQuickTextFolder(QStringLiteral("Alpha\\"), QStringLiteral("Alpha")));
    EXPECT_EQ(PathOf(folder), QStringLiteral("Zulu\\"));
    EXPECT_EQ(PathOf(deeper), QStringLiteral("Zulu\\x\\"));
    EXPECT_EQ(PathOf(last), QStringLiteral("Zulu\\y\\"));
    // The row in between must be passed over, not changed.
    EXPECT_EQ(PathOf(other), QStringLiteral("Beta\\"));
}

TEST_F(QuickTextsTest, SavingKeywordsAutoTextAndPaths)
{
    QuickTextMessage plain, html;
    SetQuickTextMessage(plain, QStringLiteral("Our prices"), 2);
    ClearQuickTextMessage(html, 1);
    const QStringList files{QStringLiteral("/tmp/a.pdf")};
    // Named initialisers must follow the order in which the structure declares its fields, and
    // those left out keep their defaults. IsNew is left out here and the call adds an item; the
    // edits below set it to false.
    const int index = SaveQuickText({.Name = QStringLiteral("Prices"),
                                     .Description = QStringLiteral("d"),
                                     .FolderPath = QStringLiteral(" Sales/Europe "),
                                     .Field = MakeQuickTextField(QStringLiteral("Prices")),
                                     .Plain = plain,
                                     .HTML = html,
                                     .Attachments = &files,
                                     .RelevantProfiles = QStringLiteral("/5/"),
                                     .KeywordsText = QStringLiteral("price , cost,  fee"),
                                     .AutoText = QStringLiteral("ab"),
                                     .ShowErrors = true});
    ASSERT_GT(index, 0);
    EXPECT_EQ(PathOf(index), QStringLiteral("Sales\\Europe\\"));
    // One blank on each side of a comma goes with it. "price , cost" splits cleanly, while the
    // second of the two blanks before fee stays in the keyword.
    EXPECT_EQ(Column(index, QStringLiteral("Keywords")).toString(), QStringLiteral("price\r\ncost\r\n fee"));
    EXPECT_EQ(Column(index, QStringLiteral("FieldName")).toString(), QStringLiteral("Prices"));
    EXPECT_EQ(Column(index, QStringLiteral("UsageCount")).toInt(), 0);
    // An AutoText of two letters is stored, but it does not switch the option on. The one of five
    // letters saved below does.
    EXPECT_FALSE(Options().AutoCorrectQuickText);

    // An edit writes all the fields, not just the ones given. Folder and attachments are left out,
    // so the item goes to the top folder and loses its file. A caller has to pass on what should
    // be kept.
    EXPECT_EQ(SaveQuickText({.IsNew = false,
                             .Index = index,
                             .Name = QStringLiteral("Prices"),
                             .Field = MakeQuickTextField(QStringLiteral("Prices")),
                             .Plain = plain,
                             .HTML = html,
                             .KeywordsText = QStringLiteral("single"),
                             .AutoText = QStringLiteral("myweb"),
                             .ShowErrors = true}),
              index);
    EXPECT_TRUE(Options().AutoCorrectQuickText);
    EXPECT_EQ(PathOf(index), QStringLiteral("\\"));
    EXPECT_EQ(Column(index, QStringLiteral("Keywords")).toString(), QStringLiteral("single"));
    EXPECT_TRUE(Column(index, QStringLiteral("Attachments")).toString().isEmpty());

    // No item has this index. The result is -1, and with ShowErrors set the reason is shown in a
    // box and not raised.
    EXPECT_EQ(SaveQuickText({.IsNew = false,
                             .Index = 4242,
                             .Name = QStringLiteral("X"),
                             .Plain = plain,
                             .HTML = html,
                             .ShowErrors = true}),
              -1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered editing your Quick Text:\r\n\r\n"
                                                              "Unable to locate the selected Quick Text item (4242)")});
    // The failed save must not leave the table in edit or insert state, which would disturb the
    // next operation on it.
    EXPECT_EQ(quickTexts().State(), DataSetState::Browse);

    // The comparison with existing names ignores case, but the result keeps the case it was given.
    // The number starts at 2 and goes up until the name is free, so "Prices [2]" pushes it on to
    // 3.
    EXPECT_EQ(MakeUniqueQuickTextName(QStringLiteral("prices")), QStringLiteral("prices [2]"));
    AddItem(QStringLiteral("Prices [2]"), QStringLiteral("\\"));
    EXPECT_EQ(MakeUniqueQuickTextName(QStringLiteral("prices")), QStringLiteral("prices [3]"));
    // Written out and not as EXPECT_THROW because the message is checked too.
    try {
        MakeUniqueQuickTextName(QString());
        FAIL() << "an empty base name must raise";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No Base QuickText Name"));
    }
    // Blanks around the name and its case are ignored.
    EXPECT_EQ(GetQuickTextIndexByName(QStringLiteral(" PRICES "), false), index);
    EXPECT_EQ(GetQuickTextIndexByField(MakeQuickTextField(QStringLiteral("prices"))), index);
    // A field with nothing after its prefix finds no item, so rows with an empty field name are
    // not matched by accident.
    EXPECT_EQ(GetQuickTextIndexByField(PersonalizationField{QStringLiteral("QUICK_TEXT:")}), -1);
    EXPECT_EQ(GetQuickTextIndexByName(QStringLiteral("nothing"), true), -1);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("The QuickText \"nothing\" could not be found"));
}

TEST_F(QuickTextsTest, LoadingAndPreviews)
{
    const int text = AddItem(QStringLiteral("Price"), QString(),
                             {{QStringLiteral("PlainBody"), "\r\n  The price is right.  \r\n"}, {QStringLiteral("PlainBodyType"), 2},
                              {QStringLiteral("HTMLBodyType"), 1}, {QStringLiteral("AutoText"), "pr"},
                              {QStringLiteral("Description"), "Quote"}});
    // The shortcut 0x4051 is the Ctrl bit 0x4000 plus 0x51, the code of Q. The preview below shows
    // it as Ctrl+Q.
    const int html = AddItem(QStringLiteral("Html only"), QString(),
                             {{QStringLiteral("HTMLBody"), "<html><body><b>Bold</b> offer</body></html>"},
                              {QStringLiteral("HTMLBodyType"), 2}, {QStringLiteral("Shortcut"), 0x4051},
                              {QStringLiteral("AutoText"), "ho"}});
    const int noFiles = AddItem(QStringLiteral("No files"), QString(), {{QStringLiteral("Type"), 1}});
    // Both body types are set to 2 although this is a file item, to show further down that loading
    // does not take them over.
    const int files = AddItem(QStringLiteral("Files"), QString(),
                              {{QStringLiteral("Type"), 1}, {QStringLiteral("Attachments"), "C:\\a\\x.pdf\r\ny.doc"},
                               {QStringLiteral("PlainBodyType"), 2}, {QStringLiteral("HTMLBodyType"), 2}});
    const int one = AddItem(QStringLiteral("One"), QString(), {{QStringLiteral("Type"), 1}, {QStringLiteral("Attachments"), "/srv/z.txt"}});

    EXPECT_EQ(GetQuickTextPreviewText(text, false, 0, true), QStringLiteral("The price is right."));
    // The third argument limits the length, and 0 means no limit. It counts after trimming: "The
    // price" is nine characters, so the leading line break and blanks do not use up any of them.
    EXPECT_EQ(GetQuickTextPreviewText(text, false, 9, true), QStringLiteral("The price"));
    // With a heading the name is in capitals with its AutoText in brackets, then the description,
    // an empty line and the quoted text.
    EXPECT_EQ(GetQuickTextPreviewText(text, true, 0, true),
              QStringLiteral("PRICE (pr)\r\nQuote\r\n\r\n\"The price is right.\""));
    EXPECT_EQ(GetQuickTextPreviewText(html, false, 0, true), QStringLiteral("Bold offer"));
    // The description is empty, so its line is left out. With both a shortcut and an AutoText the
    // two share the brackets, divided by a slash. The text is taken from the HTML without its
    // tags.
    EXPECT_EQ(GetQuickTextPreviewText(html, true, 0, true), QStringLiteral("HTML ONLY (Ctrl+Q/ho)\r\n\r\n\"Bold offer\""));
    EXPECT_EQ(GetQuickTextPreviewText(noFiles, false, 0, true), QStringLiteral("Attach Files"));
    // Only file names are shown, cut at the last separator of either kind: C:\a\x.pdf gives x.pdf
    // and, below, /srv/z.txt gives z.txt. One file has the singular form.
    EXPECT_EQ(GetQuickTextPreviewText(files, false, 0, true), QStringLiteral("Attach Files: x.pdf, y.doc"));
    EXPECT_EQ(GetQuickTextPreviewText(one, false, 0, true), QStringLiteral("Attach File: z.txt"));
    // Index 0 stands for no item and gives an empty text even when errors are to be raised. An
    // index that is not found gives an empty text or raises, depending on the last argument.
    EXPECT_EQ(GetQuickTextPreviewText(0, true, 0, true), QString());
    EXPECT_EQ(GetQuickTextPreviewText(999, true, 0, false), QString());
    EXPECT_THROW(GetQuickTextPreviewText(999, true, 0, true), EVandorError);

    QuickTextMessage plain, htmlMessage;
    // Filled beforehand to show that loading replaces the list and does not add to it.
    QStringList list{QStringLiteral("stale")};
    LoadQuickTextMessages(files, plain, htmlMessage, &list, true);
    EXPECT_EQ(plain.BodyType, 0);   // a file item has no text formats
    EXPECT_EQ(htmlMessage.BodyType, 1);
    EXPECT_EQ(list, (QStringList{"C:\\a\\x.pdf", "y.doc"}));
    // The last argument counts this as a use. The load below passes false, and its count stays 0.
    EXPECT_EQ(Column(files, QStringLiteral("UsageCount")).toInt(), 1);
    // The comparison is exact, so it relies on Now() giving the same value during the call and
    // here.
    EXPECT_DOUBLE_EQ(Column(files, QStringLiteral("LastUsedDate")).toDouble(), Now());

    LoadQuickTextMessages(text, plain, htmlMessage, nullptr, false);
    EXPECT_EQ(plain.BodyType, 2);
    EXPECT_EQ(plain.Body, QStringLiteral("\r\n  The price is right.  \r\n"));
    EXPECT_EQ(Column(text, QStringLiteral("UsageCount")).toInt(), 0);

    // AddItem left the field name empty, so it is set here for the search by field, which ignores
    // case.
    db().ExecSql(QStringLiteral("UPDATE QuickText SET FieldName = 'PRICE' WHERE \"Index\" = ?"), {text});
    LoadQuickTextMessagesByField(MakeQuickTextField(QStringLiteral("price")), plain, htmlMessage, nullptr, false);
    EXPECT_EQ(plain.BodyType, 2);
    EXPECT_THROW(LoadQuickTextMessagesByField(MakeQuickTextField(QStringLiteral("none")), plain, htmlMessage, nullptr, false),
                 EVandorError);
    // The message held a body from the load before. It is emptied even though the call raises, so
    // a caller that catches the error cannot go on with the text of another item.
    EXPECT_TRUE(QuickTextMessageIsEmpty(plain));
}

TEST_F(QuickTextsTest, BulkMoveAndDeleteTakeOnlyIntegerLists)
{
    const int a = AddItem(QStringLiteral("a"), QStringLiteral("Old\\"));
    const int b = AddItem(QStringLiteral("b"), QStringLiteral("Old\\"));
    const int c = AddItem(QStringLiteral("c"), QStringLiteral("Old\\"));

    // A blank after the comma is allowed. The middle item is left out of the list to show that
    // only the named ones move.
    EXPECT_TRUE(MoveQuickTextsToFolder(QStringLiteral("%1, %2").arg(a).arg(c), QStringLiteral("New/Place")));
    EXPECT_EQ(PathOf(a), QStringLiteral("New\\Place\\"));
    EXPECT_EQ(PathOf(b), QStringLiteral("Old\\"));
    EXPECT_EQ(PathOf(c), QStringLiteral("New\\Place\\"));

    // A list must consist of whole numbers and nothing else. The error repeats the part that
    // failed, and a list with only blanks and commas counts as empty.
    const struct {
        const char *list, *error;
    } refused[] = {
        {"", "No indexes specified"},
        {" , ", "No indexes specified"},
        {"1) OR (1=1", "Invalid index in the list: 1) OR (1=1"},
        {"1; DELETE FROM QuickText", "Invalid index in the list: 1; DELETE FROM QuickText"},
        {"2 OR 1=1", "Invalid index in the list: 2 OR 1=1"},
    };
    for (const auto &r : refused) {
        prompter.clear();
        // The two functions report differently: moving shows a box and returns false, while
        // deleting raises and leaves the message to its caller.
        EXPECT_FALSE(MoveQuickTextsToFolder(QString::fromLatin1(r.list), QStringLiteral("Elsewhere"))) << r.list;
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("An error was encountered moving your items: ") + QString::fromLatin1(r.error)});
        try {
            DeleteQuickTexts(QString::fromLatin1(r.list));
            ADD_FAILURE() << "a bad list must raise: " << r.list;
        } catch (const EVandorError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.error));
        }
    }
    // Counted after the loop: none of the refused lists deleted or moved a row.
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 3);
    EXPECT_EQ(PathOf(b), QStringLiteral("Old\\"));

    EXPECT_TRUE(DeleteQuickTexts(QStringLiteral("%1,%2").arg(a).arg(b)));
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 1);
    // The table's own count agrees with the database, so it was refreshed after the rows were
    // deleted.
    EXPECT_EQ(quickTexts().RecordCount(), 1);

    prompter.answer(mrNo);
    EXPECT_FALSE(DeleteQuickText(c, true));
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Are you sure you want to delete the Quick Text item, c?"));
    prompter.answer(mrYes);
    EXPECT_TRUE(DeleteQuickText(c, true));
    EXPECT_EQ(RowCount(QStringLiteral("QuickText")), 0);
    // Deleting an item that is already gone raises, so false is left to mean that the user said
    // no.
    EXPECT_THROW(DeleteQuickText(c, false), EVandorError);
}

TEST_F(QuickTextsTest, RenamingItems)
{
    const int item = AddItem(QStringLiteral("Greeting"), QString(), {{QStringLiteral("FieldName"), "GREETING"}});
    // A change of case alone counts as no new name, so the call returns false and the item stays
    // as it is.
    prompter.answerText(QStringLiteral("greeting"));
    EXPECT_FALSE(RenameQuickText(item));
    // A forbidden character brings up a box that has to be answered before the name is asked for
    // again, hence the three answers.
    prompter.answerText(QStringLiteral("Hi|there"));
    prompter.answer(mrOK);
    prompter.answerText(QStringLiteral(" Welcome "));
    EXPECT_TRUE(RenameQuickText(item));
    EXPECT_EQ(Column(item, QStringLiteral("Name")).toString(), QStringLiteral("Welcome"));
    // The field name does not follow the new name. Text that already contains the field would
    // otherwise no longer find the item.
    EXPECT_EQ(Column(item, QStringLiteral("FieldName")).toString(), QStringLiteral("GREETING"));
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Rename Quick Text"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("A Quick Text name cannot contain any of the following "
                                                              "characters:\r\n\\ / : * ? \" < > |")});
    EXPECT_THROW(RenameQuickText(item + 100), EVandorError);
}

TEST_F(QuickTextsTest, ClipboardAndDragFormats)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    // Something for the first copy to replace, so that its text cannot be mistaken for what was
    // there before.
    clipboard->setText(QStringLiteral("old text"));

    CopyQuickTextToClipboard(12, QStringLiteral("Hello"), QString(), {});
    const QMimeData *data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(CF_TEXT), QByteArray("Hello"));
    EXPECT_EQ(data->data(CF_QUICKTEXT), QByteArray("12"));
    EXPECT_FALSE(data->hasFormat(QuickTextFileListFormat));

    CopyQuickTextToClipboard(7, QString(), QString(), {QStringLiteral("/tmp/a b.pdf"), QStringLiteral("/tmp/c.doc")});
    // Fetched again after each copy: the clipboard owns the object, and new contents make the
    // earlier pointer invalid.
    data = clipboard->mimeData();
    EXPECT_FALSE(data->hasFormat(CF_TEXT));   // the old text is gone
    // The two file formats are built differently. The first ends each address with a carriage
    // return and line feed, the last one too. The second starts with the word copy and puts single
    // line feeds between the entries, with none at the end. A blank in a path becomes %20 in both.
    EXPECT_EQ(data->data(QuickTextFileListFormat), QByteArray("file:///tmp/a%20b.pdf\r\nfile:///tmp/c.doc\r\n"));
    EXPECT_EQ(data->data(QuickTextShellListFormat), QByteArray("copy\nfile:///tmp/a%20b.pdf\nfile:///tmp/c.doc"));
    EXPECT_EQ(data->data(CF_QUICKTEXT), QByteArray("7"));
    EXPECT_FALSE(ClipboardIsOpen());

    CopyQuickTextToClipboard(0, QString(), QStringLiteral("<b>Hi</b>"), {});
    EXPECT_EQ(clipboard->mimeData()->data(CF_HTMLFORMAT), QByteArray("<b>Hi</b>"));
    // Index 0 stands for no item, so the format that carries an index is left out.
    EXPECT_FALSE(clipboard->mimeData()->hasFormat(CF_QUICKTEXT));

    Qt::DropActions allowed;
    Qt::DropAction preferred = Qt::IgnoreAction;
    // The function hands over a plain pointer that the caller owns; the unique_ptr deletes it. The
    // allowed and preferred actions come back through the last two arguments.
    std::unique_ptr<QMimeData> drag(BuildQuickTextDragData(3, QString(), {QStringLiteral("/tmp/a.pdf")}, QString(), allowed, preferred));
    // Files may be copied or linked, with linking preferred. A drag that has text, like the next
    // one, allows nothing but copying.
    EXPECT_EQ(allowed, Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(preferred, Qt::LinkAction);
    EXPECT_EQ(drag->data(QuickTextFileListFormat), QByteArray("file:///tmp/a.pdf\r\n"));
    EXPECT_EQ(drag->data(CF_QUICKTEXT), QByteArray("3"));

    drag.reset(BuildQuickTextDragData(0, QStringLiteral("Hi"), {QStringLiteral("/tmp/a.pdf")}, QStringLiteral("<p>Hi</p>"),
                                      allowed, preferred));
    EXPECT_EQ(allowed, Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(drag->data(CF_TEXT), QByteArray("Hi"));
    EXPECT_EQ(drag->data(CF_HTMLFORMAT), QByteArray("<p>Hi</p>"));
    EXPECT_FALSE(drag->hasFormat(QuickTextFileListFormat));   // text wins over files
    EXPECT_FALSE(drag->hasFormat(CF_QUICKTEXT));
}

// Kept apart from the fake because each call of the driver uses up a wizard of its own, while the
// test reads the log afterwards.
struct QuickWizardLog {
    QStringList calls;
};

// Writes each call into the log as one line, so a comparison checks the calls, their arguments and
// their order together.
class FakeQuickWizard : public QuickTextWizardHandle {
public:
    explicit FakeQuickWizard(QuickWizardLog &log) : m_log(log) {}
    void SetPrefill(bool prefill) override { m_log.calls << QStringLiteral("prefill=%1").arg(prefill); }
    bool LoadCurrentQuickText() override
    {
        // Takes the name from the table's current record. The log therefore shows whether the
        // driver had put the table on the right item before it asked for the load.
        m_log.calls << QStringLiteral("load ") + theDataModule->tblQuickText->FieldByName(QStringLiteral("Name")).AsString();
        return true;
    }
    void StartAndAdvance() override { m_log.calls << QStringLiteral("advance"); }
    void SetAutoText(const QString &text) override { m_log.calls << QStringLiteral("autotext ") + text; }
    void SetPlainText(const QString &text) override { m_log.calls << QStringLiteral("text ") + text; }
    void SetFolder(const QString &folder) override { m_log.calls << QStringLiteral("folder ") + folder; }
    // Not logged. True stands for a user who finished the wizard, and the driver passes this on as
    // its own result.
    bool Execute() override { return true; }

private:
    // A reference, so the log has to outlive every wizard made with it.
    QuickWizardLog &m_log;
};

TEST_F(QuickTextsTest, WizardDriverPrefillsTextAutoTextAndFolder)
{
    QuickWizardLog log;
    ScriptedResponseWindows windows;
    // A function and not a finished object, since each row below needs a new wizard, and ownership
    // goes to the driver.
    windows.quickTextWizard = [&log] { return std::make_unique<FakeQuickWizard>(log); };
    const int item = AddItem(QStringLiteral("Greeting"), QStringLiteral("Sales\\"));
    // Text goes in after loading, so that it replaces the body of a copied item. With autoText set
    // the chosen folder gives way to Shortcuts. In the last row neither text nor folder is given,
    // so neither setter is called and the wizard keeps its own defaults.
    const struct {
        int index;
        const char *folder, *text;
        bool autoText;
        QStringList expected;
    } cases[] = {
        {-1, "Sales\\", "", false, {"prefill=1", "folder Sales\\"}},           // a new item in the chosen folder
        {-1, "Sales\\", "Hello", false, {"prefill=1", "text Hello", "folder Sales\\"}},
        {-1, "Sales\\", "brb", true, {"prefill=1", "autotext brb", "folder Shortcuts\\"}},
        {item, "Other\\", "Hello", false, {"prefill=1", "load Greeting", "text Hello"}},   // a copy keeps its folder
        {-1, "", "", false, {"prefill=1"}},
    };
    for (const auto &c : cases) {
        log.calls.clear();
        EXPECT_TRUE(CreateQuickText(c.index, QString::fromLatin1(c.folder), QString::fromLatin1(c.text), c.autoText));
        EXPECT_EQ(log.calls, c.expected) << c.text;
    }
    log.calls.clear();
    EXPECT_TRUE(EditQuickText(item));
    // Editing turns prefill off, loads the item and then moves on from the first page. Creating,
    // even from an existing item, does not make that last call.
    EXPECT_EQ(log.calls, (QStringList{"prefill=0", "load Greeting", "advance"}));
    EXPECT_THROW(EditQuickText(item + 50), EVandorError);

    // No prompt has been scripted yet, and the folder passed in comes back unchanged.
    EXPECT_EQ(SelectQuickTextFolder(QStringLiteral("Start\\")), QStringLiteral("Start\\"));
    // The path is passed by reference and serves both ways: it holds the starting folder and takes
    // the chosen one. Returning true accepts the choice.
    windows.folderPrompt = [](QString &path) {
        path = QStringLiteral("Chosen\\");
        return true;
    };
    EXPECT_EQ(SelectQuickTextFolder(QStringLiteral("Start\\")), QStringLiteral("Chosen\\"));
}

} // namespace
