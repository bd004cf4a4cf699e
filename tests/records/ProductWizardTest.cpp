/*
 * Drives the two-page product wizard through its own widgets and checks both the screen and the
 * Products rows it leaves behind. The first test goes through CreateProduct, so the wizard opens
 * as a modal window from the registered record windows; the others build a ProductWizard directly
 * and click its buttons. Answers to questions are queued in the prompter before the click that
 * asks them, and the prompter's recorded messages are then compared as whole lists. It is cleared
 * between steps so that such a list holds just the messages of the step at hand.
 */
#include "KeptScreenshot.h"
#include "RecordsFixture.h"
#include "WhenShown.h"
#include "records/Products.h"
#include "records/ui/CustomFieldGrid.h"
#include "records/ui/ProductWizard.h"
#include "records/ui/RecordWindows.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {
namespace PN = FieldNames::Products;

class ProductWizardTest : public RecordsTest {
protected:
    // Declared before the service that points at it, so it is built first and destroyed last.
    RecordWindows windows;
    ScopedService<RecordDialogs> real{&ProgramServices::recordDialogs, &windows};

    void SetUp() override
    {
        RecordsTest::SetUp();
        // One custom field gives the grid on the second page a row 0 to fill in.
        ProductCustomFieldNames = QStringList{QStringLiteral("Price")};
    }
    void Look(QWidget &w, const QString &name)
    {
        // Lets the event loop run for a moment, so that pending layout and paint events are
        // handled before the picture is taken.
        QTest::qWait(10);
        KeepScreenshot(w.grab().toImage(), name);
    }
    // The column name goes into the SQL text because an identifier cannot be a bound value; the
    // row's index is bound. Index is quoted since it is also an SQL keyword.
    QString ProductText(int index, const QString &field)
    {
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"%1\" FROM Products WHERE \"Index\"=?").arg(field), {index})
            .toString();
    }
    static QStringList Items(QListWidget *list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    // Sends real key events, unlike setText, so the edit box behaves as it does under a user's
    // hands. Selecting the old text first makes the first key replace it.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(ProductWizardTest, ANewProductGetsItsNameAsKeywordOnceAndIsSavedWithItsCustomFields)
{
    // Neither an index nor the -1 that CreateProduct gives when nothing was created.
    int created = -2;
    // Has to be set up before CreateProduct is called: that call comes back only after the wizard
    // is closed, so these steps run while it is still waiting.
    WhenShown<ProductWizard>([&](ProductWizard *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Create Product Wizard (Step 1 of 2)"));
        EXPECT_EQ(w->lblHeading->text(), QStringLiteral("Create Product Wizard"));
        EXPECT_EQ(w->edtName->text(), QStringLiteral("Gadget"));
        EXPECT_FALSE(w->btnPrevious->isEnabled());
        EXPECT_TRUE(w->btnNext->isEnabled());
        EXPECT_TRUE(w->btnFinish->isEnabled());   // both pages check out already
        // Leaving the name box fills the empty keyword list.
        Type(w->edtName, QStringLiteral("  Gizmo "));
        // The event is sent straight to the box, so the test does not depend on the window system
        // moving the focus. "  Gizmo " arrives in the keyword list without its spaces.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w->edtName, &leave);
        EXPECT_EQ(Items(w->lbxKeywords), QStringList{QStringLiteral("Gizmo")});
        prompter.answerText(QStringLiteral("  gizmoe  "));
        w->btnAddKeyword->click();
        w->memDescription->setPlainText(QStringLiteral("A small thing"));
        Look(*w, QStringLiteral("ProductWizard"));
        // Going on must not add the name a second time: the list still holds Gizmo once, followed
        // by the keyword added by hand.
        w->btnNext->click();
        EXPECT_EQ(Items(w->lbxKeywords), (QStringList{QStringLiteral("Gizmo"), QStringLiteral("gizmoe")}));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Create Product Wizard (Step 2 of 2)"));
        EXPECT_EQ(w->lblHeading->text(), QStringLiteral("Custom Fields of Product"));
        EXPECT_EQ(w->edtProductPage->text(), QStringLiteral("http://"));
        EXPECT_FALSE(w->btnNext->isEnabled());
        EXPECT_TRUE(w->btnFinish->isDefault());
        w->edtProductPage->setText(QStringLiteral("http://gizmo.example.com"));
        // Column 1 of row 0 is the value of Price, which is saved as "Price=10".
        w->sgdCustomFields->item(0, 1)->setText(QStringLiteral("10"));
        Look(*w, QStringLiteral("ProductWizardStep2"));
        // Closes the wizard and so lets the waiting CreateProduct return.
        w->btnFinish->click();
    });
    created = CreateProduct(QStringLiteral("Gadget"));
    ASSERT_GT(created, 0);
    EXPECT_EQ(ProductText(created, PN::Name), QStringLiteral("Gizmo"));
    // The keywords share one text field, one to a line, with CR LF between them.
    EXPECT_EQ(ProductText(created, PN::SearchAs).split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("Gizmo"), QStringLiteral("gizmoe")}));
    EXPECT_EQ(ProductText(created, PN::Description), QStringLiteral("A small thing"));
    EXPECT_EQ(ProductText(created, PN::WebPage), QStringLiteral("http://gizmo.example.com"));
    EXPECT_EQ(ProductText(created, PN::CustomFields).trimmed(), QStringLiteral("Price=10"));
    // "GIZMOES" contains both keywords when case is ignored, yet the product is named once.
    EXPECT_EQ(DetectProducts(QStringLiteral("my GIZMOES broke")), QStringLiteral("Gizmo"));
    EXPECT_EQ(prompter.messages(), QStringList());
}

TEST_F(ProductWizardTest, NamesWithCommasOrOfAnotherProductAreRefusedAndTheOwnNameIsAccepted)
{
    const int widget = AddProductRow(QStringLiteral("Widget"), {QStringLiteral("Widget"), QStringLiteral("wdgt")});
    // Names with quotes are bound values, not pieces of SQL: they are found too.
    const int quoted = AddProductRow(QStringLiteral("The \"Big\" One"));
    AddProductRow(QStringLiteral("Bob's Widget"));
    // True starts a new product; the wizard made with false further down edits a stored one.
    ProductWizard w(true);
    w.show();
    // The third name has spaces around it, but its message says "Widget" without them: names are
    // trimmed before they are compared.
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("You have not specified a name for this Product")},
        {QStringLiteral("Red, Blue"), QStringLiteral("Product names cannot contain commas")},
        {QStringLiteral(" Widget "), QStringLiteral("You already have a Product of the name, Widget.  Please specify a new name")},
        {QStringLiteral("The \"Big\" One"),
         QStringLiteral("You already have a Product of the name, The \"Big\" One.  Please specify a new name")},
        {QStringLiteral("Bob's Widget"),
         QStringLiteral("You already have a Product of the name, Bob's Widget.  Please specify a new name")},
    };
    for (const auto &c : cases) {
        prompter.clear();
        // Changing the text is enough to disable Finish; the box need not lose the focus.
        w.edtName->setText(c.name);
        EXPECT_FALSE(w.btnFinish->isEnabled()) << c.name.toStdString();
        // A click on a disabled button does nothing in Qt, so the expected message also shows that
        // Next stays enabled while the name is bad.
        w.btnNext->click();
        EXPECT_EQ(w.ActivePage(), 0) << c.name.toStdString();
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Error);
    }

    // Editing keeps the keywords in their order and accepts the own name.
    Table &t = *dm->tblProducts;
    // LoadFromCurrent reads the table's current record, so the table must stand on the product
    // first.
    ASSERT_TRUE(t.GotoKey(widget));
    ProductWizard edit(false);
    ASSERT_TRUE(edit.LoadFromCurrent());
    edit.show();
    EXPECT_EQ(Items(edit.lbxKeywords), (QStringList{QStringLiteral("Widget"), QStringLiteral("wdgt")}));
    prompter.clear();
    edit.btnNext->click();
    EXPECT_EQ(edit.ActivePage(), 1);
    EXPECT_EQ(Items(edit.lbxKeywords), (QStringList{QStringLiteral("Widget"), QStringLiteral("wdgt")}));
    edit.btnFinish->click();
    EXPECT_EQ(edit.ModalResult(), mrOK);
    // Still the three rows added above: the edit went back into its own row.
    EXPECT_EQ(Count(QStringLiteral("Products")), 3);
    EXPECT_EQ(prompter.messages(), QStringList());
    Q_UNUSED(quoted)
}

TEST_F(ProductWizardTest, AMissingLocalImageAsksAndAWebImageDoesNot)
{
    ProductWizard w(true);
    w.show();
    w.edtName->setText(QStringLiteral("Gizmo"));
    w.btnNext->click();
    ASSERT_EQ(w.ActivePage(), 1);
    // No such file is made in the test's folder, so the name cannot be valid.
    w.edtProductImage->setText(dir.path() + QStringLiteral("/missing.jpg"));
    EXPECT_TRUE(w.btnFinish->isEnabled());   // the last step
    // Answering No keeps the wizard open: the modal result stays mrNone and no row is written.
    prompter.answer(mrNo);
    w.btnFinish->click();
    EXPECT_EQ(w.ModalResult(), mrNone);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The filename you have specified for your product image does not appear to be "
                                         "valid.\r\n\r\nAre you sure you want to use it?")});
    EXPECT_EQ(Count(QStringLiteral("Products")), 0);

    prompter.clear();
    // The upper-case scheme shows that a web address is recognised whatever its case; no file is
    // looked for and no question is asked.
    w.edtProductImage->setText(QStringLiteral("HTTPS://example.com/gizmo.jpg"));
    w.btnFinish->click();
    EXPECT_EQ(w.ModalResult(), mrOK);
    EXPECT_EQ(prompter.messages(), QStringList());
    EXPECT_EQ(Count(QStringLiteral("Products")), 1);
}

TEST_F(ProductWizardTest, KeywordsAreAddedEditedAndRemovedThroughTheirBoxes)
{
    ProductWizard w(true);
    w.show();
    // The list is empty, so no row is selected and both buttons only report that.
    w.btnEditKeyword->click();
    w.btnDeleteKeyword->click();
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("You have not selected a keyword to edit"),
                                                QStringLiteral("You have not selected a keyword to delete")}));
    prompter.clear();
    prompter.answerText(QStringLiteral("   "));   // blank: nothing added
    w.btnAddKeyword->click();
    prompter.answerText(QStringLiteral("gizmo"));
    w.btnAddKeyword->click();
    // Adding uses the same caption as editing. The first recorded call is the one that got the
    // blank answer.
    EXPECT_EQ(prompter.calls().value(0).caption, QStringLiteral("Edit Keyword"));
    EXPECT_EQ(prompter.calls().value(0).text, QStringLiteral("Specify the keyword to search for"));
    EXPECT_EQ(Items(w.lbxKeywords), QStringList{QStringLiteral("gizmo")});
    // Edit and Delete work on the current row, so one has to be chosen first.
    w.lbxKeywords->setCurrentRow(0);
    prompter.answerText(QStringLiteral(" gadget "));
    w.btnEditKeyword->click();
    EXPECT_EQ(Items(w.lbxKeywords), QStringList{QStringLiteral("gadget")});
    prompter.clear();
    prompter.answer(mrYes);
    w.btnDeleteKeyword->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to delete the keyword, gadget?")});
    EXPECT_EQ(w.lbxKeywords->count(), 0);
}

// A wizard shown with the focus in its name box can be destroyed (closing
// the window as the program ends, or its owner going away): the name box
// loses the focus on the way out and nothing reaches the gone wizard.
TEST_F(ProductWizardTest, AShownWizardIsDestroyedWithTheFocusInTheNameBox)
{
    // Held by pointer so that the test decides when the wizard is destroyed.
    auto w = std::make_unique<ProductWizard>(true);
    w->show();
    // A widget has the focus only in an active window; without this the check below would stop the
    // test before the case it is for.
    QApplication::setActiveWindow(w.get());
    w->edtName->setFocus();
    QTest::keyClicks(w->edtName, QStringLiteral("Widget"));
    ASSERT_TRUE(w->edtName->hasFocus());
    w.reset();
    // Delivers events still queued from the destruction, which must not reach the wizard.
    QApplication::processEvents();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

} // namespace
