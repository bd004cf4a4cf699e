#include "UiTestUtil.h"

#include "ScriptedCustomFieldNameCheck.h"
#include "ScriptedPrompter.h"
#include "shared/ui/GlyphButton.h"
#include "shared/ui/EditEntriesDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class EditEntriesDialogTest : public UiTest {
protected:
    ScriptedCustomFieldNameCheck names;
    ScopedService<CustomFieldNameCheck> installedNames{&ProgramServices::customFieldNameCheck, &names};
};

QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromLatin1(s);
    return out;
}

TEST_F(EditEntriesDialogTest, CleaningByFlags)
{
    struct Case {
        const char *name;
        int flags;
        QStringList lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"plain", 0, L({" b", "a", "", "A"}), L({"a", "b"})},
        {"extensions", eifLowerCase | eifExtension, L({"DOC", "*.exe", "doc"}), L({"*.doc", "*.exe"})},
        {"upper wins", eifLowerCase | eifUpperCase, L({"MiXed"}), L({"MIXED"})},
        {"domain", eifDomain, L({"example.com", "joe@example.com"}), L({"*@example.com", "joe@example.com"})},
        {"first of a case pair stays", 0, L({"Beta", "alpha", "BETA"}), L({"alpha", "Beta"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        EXPECT_EQ(CleanListItems(c.lines, c.flags), c.expected);
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
}

TEST_F(EditEntriesDialogTest, QuestionsDecideEachItemOnItsOwn)
{
    ScriptedPrompter prompter;
    prompter.answer(mrCancel);   // "it's": dropped
    prompter.answer(mrOK);       // "a,b": kept as "a_b"
    prompter.answer(mrOK);       // "two words": kept as "two_words"
    const QStringList out = CleanListItems(L({"it's", "a,b", "two words", "plain"}),
                                           eifNoCommaApostrophe | eifNoSpaces);
    EXPECT_EQ(out, L({"a_b", "plain", "two_words"}));
    ASSERT_EQ(prompter.calls().size(), 3);
    EXPECT_EQ(prompter.calls()[0].text,
              QStringLiteral("An item contains a comma or an apostrophe.  These characters have special meanings, so "
                             "cannot be used.  They will be converted to an underscore character (_)"));
    EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Information);
    EXPECT_EQ(prompter.calls()[0].buttons, mbOKCancel);
    EXPECT_EQ(prompter.calls()[2].text,
              QStringLiteral("An item contains a space.  The space character is not supported and will be converted "
                             "to an underscore character (_)"));
}

TEST_F(EditEntriesDialogTest, CommandsAndInvalidFieldNamesAreDropped)
{
    ScriptedPrompter prompter;
    names.isValid = [](const QString &name) { return !name.startsWith(QLatin1Char('9')); };
    const QStringList out =
        CleanListItems(L({"Please unsubscribe me", "9lives", "Order"}), eifNoCommands | eifValidate);
    EXPECT_EQ(out, L({"Order"}));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The subject lines for web submission messages cannot contain command "
                                         "strings, such as Subscribe or Unsubscribe.")});
}

// The program's own rule for custom field names refuses what a field name
// cannot hold, and says why.
TEST_F(UiTest, TheProgramsFieldNameRuleDropsInvalidNames)
{
    ScriptedPrompter prompter;
    const QStringList out = CleanListItems(L({"Order_Number", "Order"}), eifValidate);
    EXPECT_EQ(out, L({"Order"}));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("The field \"Order_Number\" is not valid and could not be added.")));
}

TEST_F(EditEntriesDialogTest, OkReplacesTheItemsWithTheCleanedList)
{
    QStringList items = L({"doc", "exe"});
    WhenModal([](QWidget *w) {
        auto *dlg = static_cast<EditEntriesDialog *>(w);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Blocked Attachment List"));
        EXPECT_EQ(dlg->findChild<QLabel *>(QStringLiteral("lblHeading"))->text(),
                  QStringLiteral("Attachments with these extensions are blocked:"));
        auto *memo = dlg->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("doc\nexe"));
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        Input::keyClicks(memo, QStringLiteral("\nDOC\n*.PIF"));
        dlg->resize(365, 359);
        Render(dlg, QStringLiteral("editentries"));
        Input::mouseClick(dlg->findChild<GlyphButton *>(QStringLiteral("btnOK")));
    });
    ASSERT_TRUE(EditListItems(QStringLiteral("Edit Blocked Attachment List"),
                              QStringLiteral("Attachments with these extensions are blocked:"), items,
                              eifLowerCase | eifExtension));
    EXPECT_EQ(items, L({"*.doc", "*.exe", "*.pif"}));
}

TEST_F(EditEntriesDialogTest, EscAndCancelLeaveTheItems)
{
    for (const bool useEsc : {true, false}) {
        QStringList items = L({"b", "a"});
        WhenModal([useEsc](QWidget *w) {
            auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
            memo->setPlainText(QStringLiteral("changed"));
            if (useEsc)
                Input::keyClick(memo, Qt::Key_Escape);
            else
                Input::mouseClick(w->findChild<GlyphButton *>(QStringLiteral("btnCancel")));
        });
        EXPECT_FALSE(EditListItems(QStringLiteral("Edit Items"), QString(), items, 0));
        EXPECT_EQ(items, L({"b", "a"}));
    }
}

TEST_F(EditEntriesDialogTest, CommaListOfAnEditBox)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("zeta,,Alpha"));
    WhenModal([](QWidget *w) {
        auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("zeta\nAlpha"));
        Input::mouseClick(w->findChild<GlyphButton *>(QStringLiteral("btnOK")));
    });
    ASSERT_TRUE(EditCommaListItems(QStringLiteral("Edit Invalid Address Text"), QString(), &edit, eifLowerCase));
    EXPECT_EQ(edit.text(), QStringLiteral("alpha,zeta"));
}

// Every image number the program's windows name exists as a real image.
TEST(ImageRegistryTest, ListsHoldTheNamedImages)
{
    for (int i = 0; i <= 9; ++i)
        EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Buttons, i)) << i;
    for (int i : {5, 13, 22, 23, 25, 26, 29, 30, 40, 53, 55, 67, 73, 79, 82, 94, 95, 97, 100, 107, 108, 115, 117,
                  118, 119, 125, 127, 129, 136, 138, 140, 141, 142, 149, 151, 152, 153, 154, 155, 156, 157, 158,
                  159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 16, 24, 34, 48})
        EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Grid, i)) << i;
    for (int i = 0; i <= 18; ++i)
        EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Toolbar, i)) << i;
    EXPECT_EQ(ImageRegistry::IconSize(ImageList::Toolbar), QSize(24, 24));
    for (int i : {0, 2, 8, 9, 10, 17, 18})
        EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Tree, i)) << i;
    for (int i = 0; i <= 7; ++i)
        EXPECT_TRUE(ImageRegistry::HasImage(ImageList::Reminder, i)) << i;
    EXPECT_FALSE(ImageRegistry::HasImage(ImageList::Grid, 1));
    EXPECT_TRUE(ImageRegistry::Icon(ImageList::Grid, 1).isNull());
    // The images draw.
    const QImage flag = ImageRegistry::Icon(ImageList::Reminder, 0).pixmap(16, 16).toImage();
    bool red = false;
    for (int x = 0; x < flag.width(); ++x)
        for (int y = 0; y < flag.height(); ++y)
            red = red || (flag.pixelColor(x, y).alpha() > 200 && flag.pixelColor(x, y).red() > 150 &&
                          flag.pixelColor(x, y).green() < 60);
    EXPECT_TRUE(red);
}

} // namespace
