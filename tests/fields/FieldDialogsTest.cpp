// The conditional-text builder and the default-values editor: their rules
// without a window, and the dialogs driven as a user would.
#include "ScriptedPrompter.h"
#include "KeptScreenshot.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "WhenShown.h"
#include "fields/FieldDialogRules.h"
#include "fields/CustomFields.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "settings/LiveSettings.h"
#include "shared/ui/StringGrid.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class FieldDialogs : public ::testing::Test {
protected:
    void TearDown() override { Options() = saved; }
    LiveSettings saved = Options();
    TestAppServices services;
    ScriptedPrompter prompter;
};

TEST_F(FieldDialogs, ConditionalTextItemsBlocksAndChecks)
{
    Options().chkGuessProducts = true;
    Options().lbxProducts = QStringList{QStringLiteral("Widget")};
    EXPECT_EQ(ConditionalFieldItems({}, true),
              (QStringList{QStringLiteral("SALUTATION"), QStringLiteral("NOW_LONG_DATE"), QStringLiteral("NOW_TIME"),
                           QStringLiteral("MESSAGE_LONG_DATE"), QStringLiteral("MESSAGE_TIME"),
                           QStringLiteral("MESSAGE_SENDER_FULL_NAME"), QStringLiteral("MESSAGE_SENDER_FIRST_NAME"),
                           QStringLiteral("MESSAGE_SENDER_LAST_NAME"), QStringLiteral("MESSAGE_SENDER_EMAIL"),
                           QStringLiteral("MESSAGE_SUBJECT"), QStringLiteral("PRODUCT_NAME"),
                           QStringLiteral("PRODUCT_DESCRIPTION"), QStringLiteral("PRODUCT_WEB_PAGE"), OtherFieldItem}));
    const QStringList withoutProducts = ConditionalFieldItems({QStringLiteral("Order No")}, false);
    EXPECT_FALSE(withoutProducts.contains(QStringLiteral("PRODUCT_NAME")));
    EXPECT_EQ(withoutProducts.mid(withoutProducts.size() - 2),
              (QStringList{QStringLiteral("MESSAGE_WEB_FORM_FIELD:ORDER NO"), OtherFieldItem}));
    EXPECT_EQ(ConditionalEvaluatorItems(true).size(), 10);
    EXPECT_EQ(ConditionalEvaluatorItems(false).size(), 8);

    EXPECT_EQ(BuildConditionalText(QStringLiteral("MESSAGE_SENDER_FIRST_NAME"), HasNoTextItem, QStringLiteral("ignored"),
                                   QStringLiteral("Dear Customer"), QString()),
              QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME=NOTHING%Dear Customer%CONDITION:END%"));
    EXPECT_EQ(BuildConditionalText(QStringLiteral("MESSAGE_SUBJECT"), QStringLiteral("Contains (*=)"),
                                   QStringLiteral("refund"), QStringLiteral("Sorry."), QStringLiteral("Thanks.")),
              QStringLiteral("%CONDITION:MESSAGE_SUBJECT*=refund%Sorry.%CONDITION:ELSE%Thanks.%CONDITION:END%"));
    EXPECT_EQ(ConditionEvaluatorText(HasTextItem), QStringLiteral("<>NOTHING"));
    EXPECT_EQ(ConditionEvaluatorText(QStringLiteral("Is less than or equal to (<=)")), QStringLiteral("<="));

    struct Case {
        ConditionValueKind kind;
        QString evaluator, value, thenText, elseText, error;
    } cases[] = {
        {ConditionValueKind::Text, QStringLiteral("Is equal to (=)"), QString(), QStringLiteral("x"), QString(),
         QStringLiteral("You have not specified the value to look for")},
        {ConditionValueKind::Text, HasTextItem, QString(), QStringLiteral("x"), QString(), QString()},
        {ConditionValueKind::Text, QStringLiteral("Is greater than (>)"), QStringLiteral("5"), QStringLiteral("x"),
         QString(),
         QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> *= or *<>).")},
        {ConditionValueKind::Boolean, QStringLiteral("Contains (*=)"), QStringLiteral("True"), QStringLiteral("x"),
         QString(), QStringLiteral("You have not selected a valid evaluator.  True/False fields only support: = or <>")},
        {ConditionValueKind::Number, QStringLiteral("Is greater than (>)"), QStringLiteral("5"), QString(),
         QStringLiteral("y"), QString()},
        {ConditionValueKind::Text, QStringLiteral("Does not contain (*<>)"), QStringLiteral("a"), QString(), QString(),
         QStringLiteral("You have not specified any text to output when your condition is met.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckConditionalText(c.kind, c.evaluator, c.value, c.thenText, c.elseText), c.error)
            << c.evaluator.toStdString();
}

TEST_F(FieldDialogs, TheBuilderRefusesUntilTheEntriesMakeABlock)
{
    QString shown;
    WhenShown<ConditionalTextDialog>([&](ConditionalTextDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Insert Conditional Text"));
        EXPECT_EQ(dlg->cmbField->currentText(), QStringLiteral("SALUTATION"));
        EXPECT_EQ(dlg->cmbEvaluator->currentText(), QStringLiteral("Is equal to (=)"));
        // No value: refused, the dialog stays.
        dlg->memThen->setPlainText(QStringLiteral("Hi"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        // A text field does not compare by size.
        dlg->edtValue->setText(QStringLiteral("5"));
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Is greater than (>)")));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        // "Has Text" needs no value and hides it.
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(HasTextItem));
        EXPECT_FALSE(dlg->edtValue->isVisible());
        // The web-form field of the caller, and a Ctrl-click shows the block.
        dlg->cmbField->setCurrentIndex(dlg->cmbField->findText(QStringLiteral("MESSAGE_WEB_FORM_FIELD:ORDER")));
        QTest::mouseClick(dlg->lblDescription, Qt::LeftButton, Qt::ControlModifier);
        KeepScreenshot(dlg, QStringLiteral("e1_conditional_text"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    const QString block = ExecuteConditionalTextDialog({QStringLiteral("order")});
    EXPECT_EQ(block, QStringLiteral("%CONDITION:MESSAGE_WEB_FORM_FIELD:ORDER<>NOTHING%Hi%CONDITION:END%"));
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("You have not specified the value to look for"),
                           QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> "
                                          "*= or *<>)."),
                           block}));

    // Cancel gives nothing.
    WhenShown<ConditionalTextDialog>([](ConditionalTextDialog *dlg) { QTest::mouseClick(dlg->btnCancel, Qt::LeftButton); });
    EXPECT_EQ(ExecuteConditionalTextDialog({}), QString());
}

TEST_F(FieldDialogs, DefaultValueRowsAndStorage)
{
    Options().DefaultFieldValues = QStringList{QStringLiteral("MESSAGE_SUBJECT=your message"),
                                               QStringLiteral("PROFILE_COMPANY=Acme")};
    const QStringList used{QStringLiteral("MESSAGE_SUBJECT"), QStringLiteral("message_subject"),
                           QStringLiteral("NOW_LONG_DATE"), QStringLiteral("START"),
                           QStringLiteral("CONDITION:MESSAGE_SUBJECT=x"), QStringLiteral("PROFILE_COMPANY")};
    EXPECT_EQ(DefaultValueRowsForFields(used, false),
              (DefaultValueRows{{QStringLiteral("MESSAGE_SUBJECT"), QStringLiteral("your message")},
                                 {QStringLiteral("PROFILE_COMPANY"), QStringLiteral("Acme")}}));
    EXPECT_TRUE(DefaultValueRowsForFields({QStringLiteral("NOW_LONG_DATE"), QStringLiteral("START")}, false).isEmpty());

    ContactCustomFieldNames = QStringList{QStringLiteral("Region")};
    const DefaultValueRows all = AllDefaultValueRows(false);
    bool region = false, subject = false, product = false, date = false;
    for (const auto &row : all) {
        region |= row.first == QLatin1String("CONTACT_CUSTOM_FIELD:REGION") ||
                  row.first.endsWith(QLatin1String(":REGION"));
        subject |= row.first == QLatin1String("MESSAGE_SUBJECT");
        product |= row.first.startsWith(QLatin1String("PRODUCT_"));
        date |= row.first == QLatin1String("NOW_LONG_DATE");
    }
    EXPECT_TRUE(region && subject);
    EXPECT_FALSE(product) << "products are off";
    EXPECT_FALSE(date);
    ContactCustomFieldNames.clear();

    QStringList stored = Options().DefaultFieldValues;
    StoreDefaultValueRows(stored, {{QStringLiteral("MESSAGE_SUBJECT"), QString()},
                                   {QStringLiteral("profile_company"), QStringLiteral("Acme Ltd")},
                                   {QStringLiteral("MESSAGE_SENDER_FIRST_NAME"), QStringLiteral("Sir/Madam")}});
    EXPECT_EQ(stored, (QStringList{QStringLiteral("PROFILE_COMPANY=Acme Ltd"),
                                   QStringLiteral("MESSAGE_SENDER_FIRST_NAME=Sir/Madam")}));
}

TEST_F(FieldDialogs, TheEditorAsksWhenTheTextUsesNoFieldThatTakesADefault)
{
    // No: nothing is shown.
    prompter.answer(mrNo);
    EditDefaultFieldValues({QStringLiteral("NOW_LONG_DATE"), QStringLiteral("START")});
    EXPECT_EQ(prompter.messages(), QStringList{NoPersonalizationFieldsQuestion});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Information);

    // Yes: every field; Cancel keeps the values.
    prompter.clear();
    prompter.answer(mrYes);
    int rows = 0;
    bool linkHidden = false;
    WhenShown<DefaultFieldValuesDialog>([&](DefaultFieldValuesDialog *dlg) {
        rows = dlg->grdFields->RowCount();
        linkHidden = dlg->lblShowAll->isHidden();
        EXPECT_EQ(dlg->grdFields->Cells(0, 0), QStringLiteral("Field"));
        EXPECT_EQ(dlg->grdFields->Cells(1, 0), QStringLiteral("Default Value"));
        dlg->grdFields->SetCells(1, 1, QStringLiteral("changed"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    const QStringList before = Options().DefaultFieldValues;
    EditDefaultFieldValues({});
    EXPECT_GT(rows, 10);
    EXPECT_TRUE(linkHidden);
    EXPECT_EQ(Options().DefaultFieldValues, before);

    // "Show all fields" adds the rest below the fields of the text.
    WhenShown<DefaultFieldValuesDialog>([&](DefaultFieldValuesDialog *dlg) {
        EXPECT_EQ(dlg->grdFields->RowCount(), 2);
        EXPECT_EQ(dlg->grdFields->Cells(0, 1), QStringLiteral("MESSAGE_SUBJECT"));
        Q_EMIT dlg->lblShowAll->linkActivated(QStringLiteral("all"));
        EXPECT_GT(dlg->grdFields->RowCount(), 10);
        int subjects = 0;
        for (int r = 1; r < dlg->grdFields->RowCount(); ++r)
            subjects += dlg->grdFields->Cells(0, r) == QLatin1String("MESSAGE_SUBJECT");
        EXPECT_EQ(subjects, 1);
        dlg->grdFields->SetCells(1, 1, QStringLiteral("your enquiry"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EditDefaultFieldValues({QStringLiteral("MESSAGE_SUBJECT")});
    EXPECT_TRUE(Options().DefaultFieldValues.contains(QStringLiteral("MESSAGE_SUBJECT=your enquiry")));
}

} // namespace
