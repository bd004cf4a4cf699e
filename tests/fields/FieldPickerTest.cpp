// The field picker, the text prompt and the insert-field popup: the picker's
// lists and tokens without a window, and the dialogs driven as a user would.
#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "FieldFixtures.h"
#include "ScriptedPrompter.h"
#include "ScriptedResponseWindows.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "WhenShown.h"
#include "data/FieldNames.h"
#include "fields/FieldDialogRules.h"
#include "fields/FieldPicker.h"
#include "fields/FieldLocations.h"
#include "fields/CustomFields.h"
#include "fields/Responses.h"
#include "fields/ui/InsertFieldMenu.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/SelectFieldDialog.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/ui/GlyphButton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "ScopedService.h"

namespace {
// VR_SCREENSHOTS keeps a picture of a dialog for a look.
void KeepPicture(QWidget *widget, const char *name)
{
    KeepScreenshot(widget, QLatin1String(name));
}

class FieldPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        RememberedFieldPickerCategory = 0;
        Options().chkGuessProducts = false;
    }
    void TearDown() override
    {
        Options() = saved;
        RememberedFieldPickerCategory = 0;
        ProfileCustomFieldNames.clear();
        ContactCustomFieldNames.clear();
    }
    LiveSettings saved = Options();
    TestAppServices services;
    ScriptedPrompter prompter;
};


QStringList Fields(const QVector<FieldPickerItem> &items)
{
    QStringList fields;
    for (const FieldPickerItem &item : items)
        fields << item.Field;
    return fields;
}

// Shows the category and selects the row of the field, as a click would.
void Pick(SelectFieldDialog *dlg, const QString &category, const QString &field)
{
    dlg->cmbCategory->setCurrentIndex(dlg->cmbCategory->findText(category));
    for (int row = 0; row < dlg->lstFields->count(); ++row) {
        dlg->lstFields->setCurrentRow(row);
        if (dlg->SelectedItem() && dlg->SelectedItem()->Field == field)
            return;
    }
    ADD_FAILURE() << "no row for " << field.toStdString();
}

QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

TEST_F(FieldPicker, EachCategoryListsItsFields)
{
    EXPECT_EQ(FieldPickerCategories(true), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(FieldPickerCategories(false), (QList<int>{0, 1, 2, 3, 5, 6, 7, 8}));

    // The common fields show their captions; START only when allowed, the
    // product fields only with products on.
    const QVector<FieldPickerItem> common = FieldPickerItems(sfcCommon, false, {}, false, {});
    ASSERT_FALSE(common.isEmpty());
    EXPECT_EQ(common.first(), (FieldPickerItem{165, QStringLiteral("SALUTATION"), QStringLiteral("Message Salutation"),
                                                SourceFields[1].Description, sfkNone}));
    EXPECT_FALSE(Fields(common).contains(QStringLiteral("PRODUCT_NAME")));
    EXPECT_TRUE(Fields(FieldPickerItems(sfcCommon, false, {}, true, {})).contains(QStringLiteral("PRODUCT_NAME")));
    EXPECT_EQ(FieldPickerItems(sfcCommon, true, {}, false, {}).first().Display,
              QStringLiteral("Position to Start Typing"));
    EXPECT_EQ(FieldPickerItems(sfcGeneral, false, {}, false, {}).first().Display, QStringLiteral("SALUTATION"));

    // The caller's web-form fields come before the web-form field itself.
    const QVector<FieldPickerItem> message =
        FieldPickerItems(sfcMessage, false, {QStringLiteral("Order No"), QStringLiteral("Email")}, false, {});
    const QStringList messageFields = Fields(message);
    const int at = messageFields.indexOf(QStringLiteral("MESSAGE_WEB_FORM_FIELD:Order No"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(messageFields.mid(at, 3),
              (QStringList{QStringLiteral("MESSAGE_WEB_FORM_FIELD:Order No"),
                           QStringLiteral("MESSAGE_WEB_FORM_FIELD:Email"), QStringLiteral("MESSAGE_WEB_FORM_FIELD:")}));
    EXPECT_EQ(message.at(at).Kind, sfkNone);
    EXPECT_EQ(message.at(at + 2).Kind, sfkWebFormField);
    EXPECT_FALSE(messageFields.contains(QStringLiteral("NOW_LONG_DATE")));

    // Quick texts and custom fields: one row each, no row for the bare entry.
    // A "~" in a name or description is kept whole.
    const QVector<FieldPickerItem> quick = FieldPickerItems(
        sfcQuickText, false, {}, false, {{QStringLiteral("THANKS"), QStringLiteral("Says thanks ~ warmly")}});
    ASSERT_EQ(quick.size(), 1);
    EXPECT_EQ(quick.first(), (FieldPickerItem{153, QStringLiteral("QUICK_TEXT:THANKS"),
                                               QStringLiteral("QUICK_TEXT:THANKS"),
                                               QStringLiteral("Says thanks ~ warmly"), sfkNone}));
    ProfileCustomFieldNames = QStringList{QStringLiteral("Desk~2"), QString()};
    const QStringList profile = Fields(FieldPickerItems(sfcProfile, false, {}, false, {}));
    EXPECT_TRUE(profile.contains(QStringLiteral("PROFILE_CUSTOM_FIELD:Desk~2")));
    EXPECT_FALSE(profile.contains(QStringLiteral("PROFILE_CUSTOM_FIELD:")));
    EXPECT_EQ(profile.filter(QStringLiteral("PROFILE_CUSTOM_FIELD:")).size(), 1);

    // All fields: the 83 entries less START, the quick-text entry and the
    // three custom-field entries, plus one row for each name.
    ProfileCustomFieldNames.clear();
    EXPECT_EQ(FieldPickerItems(sfcAll, false, {}, false, {}).size(), 78);
    EXPECT_EQ(FieldPickerItems(sfcAll, true, {QStringLiteral("A")}, false,
                               {{QStringLiteral("Q"), QString()}})
                  .size(),
              81);
}

TEST_F(FieldPicker, ParametersMakeTheFieldAndOkChecksThem)
{
    auto item = [](const QString &name) {
        for (const FieldPickerItem &i : FieldPickerItems(sfcAll, true, {}, true, {}))
            if (i.Field == name)
                return i;
        return FieldPickerItem();
    };
    const QChar sp = LocationSpaceChar;
    struct Case {
        QString field;
        std::function<void(FieldPickerParameters &)> set;
        QString name, error;
    } cases[] = {
        {QStringLiteral("NOW_SHORT_DATE"),
         [](FieldPickerParameters &p) { p.DateMinus = true, p.DateAmount = 2, p.DateUnit = 2; },
         QStringLiteral("NOW_SHORT_DATE:-2w"), QString()},
        {QStringLiteral("NOW_SHORT_DATE"), [](FieldPickerParameters &p) { p.DateUnit = 2; },
         QStringLiteral("NOW_SHORT_DATE"), QString()},
        {QStringLiteral("MESSAGE_LONG_DATE"), [](FieldPickerParameters &p) { p.DateAmount = 36, p.DateUnit = 0; },
         QStringLiteral("MESSAGE_LONG_DATE:+36h"), QString()},
        {QStringLiteral("MESSAGE_ATTACHMENT_FILENAME:"), [](FieldPickerParameters &p) { p.AttachmentNumber = 2; },
         QStringLiteral("MESSAGE_ATTACHMENT_FILENAME:2"), QString()},
        {QStringLiteral("MESSAGE_WEB_FORM_FIELD:"), [](FieldPickerParameters &) {},
         QStringLiteral("MESSAGE_WEB_FORM_FIELD:???"), QStringLiteral("You have not specified a web form name")},
        {QStringLiteral("MESSAGE_WEB_FORM_FIELD:"), [](FieldPickerParameters &p) { p.WebFormName = QStringLiteral("Order"); },
         QStringLiteral("MESSAGE_WEB_FORM_FIELD:Order"), QString()},
        {QStringLiteral("ADVANCED_READ_FROM_REGISTRY:"),
         [](FieldPickerParameters &p) { p.RegistryFolder = QStringLiteral("Software\\My App"); },
         QStringLiteral("ADVANCED_READ_FROM_REGISTRY:???"),
         QStringLiteral("You have not specified your registry details")},
        {QStringLiteral("ADVANCED_READ_FROM_REGISTRY:"),
         [](FieldPickerParameters &p) {
             p.RegistryFolder = QStringLiteral("Software\\My App");
             p.RegistryValueName = QStringLiteral("Install Path");
         },
         QStringLiteral("ADVANCED_READ_FROM_REGISTRY:HKEY_LOCAL_MACHINE\\Software\\My") + sp + QStringLiteral("App,Install") + sp +
             QStringLiteral("Path"),
         QString()},
        {QStringLiteral("ADVANCED_READ_FROM_INI_FILE:"),
         [](FieldPickerParameters &p) { p.IniFileName = QStringLiteral("/etc/app.ini"); },
         QStringLiteral("ADVANCED_READ_FROM_INI_FILE:???"),
         QStringLiteral("You have not specified your Ini file details")},
        {QStringLiteral("ADVANCED_READ_FROM_INI_FILE:"),
         [](FieldPickerParameters &p) {
             p.IniFileName = QStringLiteral("/etc/app.ini");
             p.IniSection = QStringLiteral("Main");
             p.IniIdentity = QStringLiteral("Name");
         },
         QStringLiteral("ADVANCED_READ_FROM_INI_FILE:") + BuildIniLocation(QStringLiteral("/etc/app.ini"), QStringLiteral("Main"), QStringLiteral("Name")), QString()},
        {QStringLiteral("ADVANCED_ATTACH_FILE:"), [](FieldPickerParameters &) {},
         QStringLiteral("ADVANCED_ATTACH_FILE:???"), QStringLiteral("You have not specified a filename")},
        {QStringLiteral("ADVANCED_ATTACH_FILE:"),
         [](FieldPickerParameters &p) { p.FileName = QStringLiteral("/tmp/price list.pdf"); },
         QStringLiteral("ADVANCED_ATTACH_FILE:/tmp/price") + sp + QStringLiteral("list.pdf"), QString()},
        {QStringLiteral("MESSAGE_SUBJECT"), [](FieldPickerParameters &p) { p.DateAmount = 5; },
         QStringLiteral("MESSAGE_SUBJECT"), QString()},
    };
    for (const Case &c : cases) {
        const FieldPickerItem i = item(c.field);
        ASSERT_EQ(i.Field, c.field);
        FieldPickerParameters p;
        c.set(p);
        EXPECT_EQ(ComposePickerFieldName(i, p), c.name) << c.field.toStdString();
        EXPECT_EQ(CheckPickerSelection(&i, p), c.error) << c.field.toStdString();
    }
    EXPECT_EQ(CheckPickerSelection(nullptr, FieldPickerParameters()), QStringLiteral("You have not selected a field"));
    EXPECT_EQ(FieldNameToToken(QStringLiteral("NOW_SHORT_DATE:-2w")), QStringLiteral("%NOW_SHORT_DATE:-2W%"));
}

TEST_F(FieldPicker, TheUserComposesADateFieldAndAnIniField)
{
    RememberedFieldPickerCategory = 1;
    prompter.answerText(QStringLiteral("/etc/my app.ini"));
    int rememberedAfter = -1;
    WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Select Field"));
        EXPECT_EQ(dlg->cmbCategory->count(), 8) << "no product fields";
        EXPECT_EQ(dlg->cmbCategory->currentText(), QStringLiteral("General Fields"));
        EXPECT_EQ(dlg->cmbDateUnit->currentText(), QStringLiteral("hours"));
        EXPECT_FALSE(ListTexts(dlg->lstFields).contains(QStringLiteral("START")));
        EXPECT_TRUE(dlg->edtSelectedField->text().isEmpty());
        EXPECT_TRUE(dlg->edtSelectedField->isReadOnly());
        // The categories show their description under their name.
        dlg->cmbCategory->showPopup();
        EXPECT_GE(dlg->cmbCategory->view()->visualRect(dlg->cmbCategory->model()->index(0, 0)).height(), 38);
        KeepPicture(dlg->cmbCategory->view()->window(), "fields_select_categories");
        dlg->cmbCategory->hidePopup();

        Pick(dlg, QStringLiteral("General Fields"), QStringLiteral("NOW_SHORT_DATE"));
        EXPECT_EQ(dlg->edtSelectedField->text(), QStringLiteral("%NOW_SHORT_DATE%"));
        EXPECT_TRUE(dlg->pnlDate->isVisible());
        EXPECT_FALSE(dlg->pnlIniFile->isVisible());
        dlg->cmbDateDirection->setCurrentText(QStringLiteral("Minus"));
        dlg->spnDateAmount->setValue(2);
        dlg->cmbDateUnit->setCurrentText(QStringLiteral("weeks"));
        EXPECT_EQ(dlg->edtSelectedField->text(), QStringLiteral("%NOW_SHORT_DATE:-2W%"));
        EXPECT_TRUE(dlg->edtSelectedField->toolTip().endsWith(QStringLiteral("\r\nThe current date in short format "
                                                                             "(e.g. 13/9/08)")));

        // The INI field needs a file, a section and an identity.
        Pick(dlg, QStringLiteral("Advanced Fields"), QStringLiteral("ADVANCED_READ_FROM_INI_FILE:"));
        EXPECT_FALSE(dlg->pnlDate->isVisible());
        EXPECT_TRUE(dlg->pnlIniFile->isVisible());
        QTest::mouseClick(dlg->btnSelectIniFile, Qt::LeftButton);
        EXPECT_EQ(dlg->edtIniFile->text(), QStringLiteral("/etc/my app.ini"));
        EXPECT_TRUE(dlg->edtSelectedField->text().endsWith(QStringLiteral("???%")));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        QTest::keyClicks(dlg->edtIniSection, QStringLiteral("Main"));
        QTest::keyClicks(dlg->edtIniIdentity, QStringLiteral("Name"));
        KeepPicture(dlg, "fields_select_ini");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        rememberedAfter = RememberedFieldPickerCategory;
    });
    const PersonalizationField field = SelectField({}, false);
    EXPECT_EQ(field.Name, FieldNameToToken(QStringLiteral("ADVANCED_READ_FROM_INI_FILE:") +
                                           BuildIniLocation(QStringLiteral("/etc/my app.ini"), QStringLiteral("Main"),
                                                            QStringLiteral("Name")))
                              .mid(1)
                              .chopped(1));
    EXPECT_TRUE(field.Name.contains(LocationSpaceChar));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified your Ini file details")});
    ASSERT_FALSE(prompter.calls().isEmpty());
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Select File"));
    EXPECT_EQ(rememberedAfter, 6) << "the Advanced Fields row without product fields";

    // The next picker starts where this one ended; a double click on a field
    // without a parameter chooses it, and a web-form name of the caller is a
    // field of its own.
    WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
        EXPECT_EQ(dlg->cmbCategory->currentText(), QStringLiteral("Advanced Fields"));
        Pick(dlg, QStringLiteral("Message Fields"), QStringLiteral("MESSAGE_WEB_FORM_FIELD:Order No"));
        EXPECT_FALSE(dlg->pnlWebForm->isVisible());
        KeepPicture(dlg, "fields_select_message");
        Q_EMIT dlg->lstFields->itemDoubleClicked(dlg->lstFields->currentItem());
    });
    EXPECT_EQ(SelectField({QStringLiteral("Order No")}, false).Name, QStringLiteral("MESSAGE_WEB_FORM_FIELD:ORDER_NO"));

    // OK with nothing selected is refused; Cancel gives no field.
    prompter.clear();
    WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
        dlg->lstFields->clearSelection();
        dlg->lstFields->setCurrentRow(-1);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(FieldAssigned(SelectField({}, true)));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not selected a field")});
}

// One click on a field and OK chooses that field, as a double click does;
// a click on another field moves the choice to it.
TEST_F(FieldPicker, AClickOnAFieldAndOkChooseIt)
{
    RememberedFieldPickerCategory = 1;
    QString shown;
    WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
        const auto click = [dlg](const QString &text) {
            const QList<QListWidgetItem *> rows = dlg->lstFields->findItems(text, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1) << text.toStdString();
            const QRect rect = dlg->lstFields->visualItemRect(rows.first());
            QTest::mouseClick(dlg->lstFields->viewport(), Qt::LeftButton, {}, rect.center());
        };
        ASSERT_EQ(dlg->cmbCategory->currentText(), QStringLiteral("General Fields"));
        click(QStringLiteral("NOW_LONG_DATE"));
        click(QStringLiteral("NOW_TIME"));
        shown = dlg->edtSelectedField->text();
        KeepPicture(dlg, "fields_select_clicked");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(SelectField({}, false).Name, QStringLiteral("NOW_TIME"));
    EXPECT_EQ(shown, QStringLiteral("%NOW_TIME%"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(FieldPicker, TheTextPromptInsertsAFieldThroughThePopup)
{
    QWidget owner;
    InsertFieldMenu popup(&owner);
    ScopedService<InsertFieldMenu> usePopup(&ProgramServices::insertFieldPopup, &popup);
    QString before, after;
    bool okEnabledEmpty = true;
    WhenShown<SpecifyTextDialog>([&](SpecifyTextDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Specify Filename"));
        EXPECT_EQ(dlg->lblHeading->text(), QStringLiteral("Specify the location of a file:"));
        before = dlg->edtText->text();
        dlg->edtText->clear();
        okEnabledEmpty = dlg->btnOK->isEnabled();
        QTest::keyClicks(dlg->edtText, QStringLiteral("/home/ann/x.txt"));
        dlg->edtText->setSelection(10, 1); // the "x"
        QTest::mouseClick(dlg->btnField, Qt::LeftButton);
        EXPECT_TRUE(popup.popInsertField->isVisible());
        EXPECT_TRUE(popup.InsertFieldTarget.data() == dlg->edtText);
        // A focus change on the way to the picker may clear the selection
        // (a line edit deselects on most kinds of focus loss): the field
        // still takes the place of what was selected.
        dlg->edtText->deselect();
        WhenShown<SelectFieldDialog>([](SelectFieldDialog *picker) {
            Pick(picker, QStringLiteral("Message Fields"), QStringLiteral("MESSAGE_SENDER_FIRST_NAME"));
            QTest::mouseClick(picker->btnOK, Qt::LeftButton);
        });
        popup.tbiInsertField->trigger();
        popup.popInsertField->hide();
        after = dlg->edtText->text();
        KeepPicture(dlg, "fields_specify_text");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    const QString text = ExecuteSpecifyStringDialog(QStringLiteral("Specify Filename"),
                                                    QStringLiteral("Specify the location of a file:"),
                                                    QStringLiteral("start.txt"));
    EXPECT_EQ(before, QStringLiteral("start.txt"));
    EXPECT_FALSE(okEnabledEmpty);
    EXPECT_EQ(after, QStringLiteral("/home/ann/%MESSAGE_SENDER_FIRST_NAME%.txt"));
    EXPECT_EQ(text, after);

    // Cancel gives the starting text back; without a caption the title is the
    // prompt's own.
    WhenShown<SpecifyTextDialog>([](SpecifyTextDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Specify Text"));
        dlg->edtText->setText(QStringLiteral("changed"));
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(ExecuteSpecifyStringDialog(QString(), QStringLiteral("Text:"), QStringLiteral("kept")),
              QStringLiteral("kept"));
}

// A response wizard whose showing runs the popup's "Insert Field...".
class PopupWizard : public ResponseWizardHandle {
public:
    std::function<void()> whileShown;
    void SetAsNew(bool) override {}
    bool LoadCurrentResponse() override { return true; }
    void PrefillText(const QString &, const QString &) override {}
    void StartAndAdvance() override {}
    bool Execute() override
    {
        whileShown();
        return false;
    }
};

TEST_F(FieldPicker, ThePopupOffersStartOnlyWhileTheResponseWizardShows)
{
    QWidget owner;
    InsertFieldMenu popup(&owner);
    const QStringList captions{popup.popInsertField->actions().at(0)->text(),
                               popup.popInsertField->actions().at(1)->text(),
                               popup.popInsertField->actions().at(3)->text()};
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Insert Field..."), QStringLiteral("Insert Conditional Text..."),
                                     QStringLiteral("What are Fields?")}));
    EXPECT_TRUE(popup.popInsertField->actions().at(2)->isSeparator());

    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("Hi "));
    QPushButton button;
    popup.Show(&button, &combo, {QStringLiteral("Order")});
    popup.popInsertField->hide();
    EXPECT_EQ(popup.InsertFieldExtraNames, QStringList{QStringLiteral("Order")});

    auto firstGeneralRow = [&popup] {
        QString first;
        WhenShown<SelectFieldDialog>([&first](SelectFieldDialog *dlg) {
            Pick(dlg, QStringLiteral("General Fields"), QStringLiteral("SALUTATION"));
            first = dlg->lstFields->item(0)->text();
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        popup.tbiInsertFieldClick();
        return first;
    };
    EXPECT_EQ(firstGeneralRow(), QStringLiteral("SALUTATION"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Hi %SALUTATION%"));

    PopupWizard *wizard = nullptr;
    QString duringWizard;
    ScriptedResponseWindows windows;
    windows.responseWizard = [&] {
        auto w = std::make_unique<PopupWizard>();
        w->whileShown = [&] {
            EXPECT_TRUE(ResponseWizardIsOpen());
            duringWizard = firstGeneralRow();
        };
        wizard = w.get();
        return w;
    };
    RunResponseWizard(-1, true, QString(), QString());
    EXPECT_NE(wizard, nullptr);
    EXPECT_EQ(duringWizard, QStringLiteral("START"));
    EXPECT_FALSE(ResponseWizardIsOpen());

    // A conditional-text block replaces the selection the same way.
    combo.lineEdit()->selectAll();
    WhenShown<ConditionalTextDialog>([](ConditionalTextDialog *dlg) {
        dlg->cmbField->setCurrentIndex(dlg->cmbField->findText(QStringLiteral("MESSAGE_WEB_FORM_FIELD:ORDER")));
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(HasTextItem));
        dlg->memThen->setPlainText(QStringLiteral("Thanks for your order."));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    popup.tbiConditionalText->trigger();
    EXPECT_EQ(combo.currentText(),
              QStringLiteral("%CONDITION:MESSAGE_WEB_FORM_FIELD:ORDER<>NOTHING%Thanks for your order.%CONDITION:END%"));
    // Cancelled dialogs change nothing.
    WhenShown<ConditionalTextDialog>([](ConditionalTextDialog *dlg) { QTest::mouseClick(dlg->btnCancel, Qt::LeftButton); });
    popup.tbiConditionalTextClick();
    EXPECT_TRUE(combo.currentText().startsWith(QStringLiteral("%CONDITION:")));
}

TEST_F(FieldPicker, TheConditionValueFollowsTheContactFieldsType)
{
    const struct {
        const char *name;
        ConditionValueKind kind;
    } kinds[] = {{"RecordDate", ConditionValueKind::Date},   {"lastbounce", ConditionValueKind::Date},
                 {"BounceCount", ConditionValueKind::Number}, {"UserSentCount", ConditionValueKind::Number},
                 {"Email", ConditionValueKind::Text},         {"SALUTATION", ConditionValueKind::Text},
                 {"", ConditionValueKind::Text},             {"NoSuchColumn", ConditionValueKind::Text}};
    for (const auto &k : kinds)
        EXPECT_EQ(ContactFieldEditorKind(QString::fromLatin1(k.name)), k.kind) << k.name;

    QString shownWithDate;
    WhenShown<ConditionalTextDialog>([&](ConditionalTextDialog *dlg) {
        // A date column of the contacts: a date picker and no text tests.
        dlg->cmbField->setEditText(QStringLiteral("RecordDate"));
        EXPECT_TRUE(dlg->dtpValue->isVisible());
        EXPECT_FALSE(dlg->edtValue->isVisible());
        EXPECT_EQ(dlg->cmbEvaluator->count(), 8);
        dlg->dtpValue->setDate(QDate(2024, 3, 5));
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Is greater than (>)")));
        dlg->memThen->setPlainText(QStringLiteral("x"));
        shownWithDate = dlg->ConditionalText();
        KeepPicture(dlg, "fields_conditional_date");

        // A number column: a spin edit, and comparisons by size pass.
        dlg->cmbField->setEditText(QStringLiteral("BounceCount"));
        EXPECT_TRUE(dlg->spnValue->isVisible());
        EXPECT_FALSE(dlg->dtpValue->isVisible());
        dlg->spnValue->setValue(3);
        EXPECT_EQ(dlg->cmbEvaluator->currentText(), QStringLiteral("Is greater than (>)"));

        // "Other...": a field from the picker; Cancel there keeps the field.
        WhenShown<SelectFieldDialog>([](SelectFieldDialog *picker) {
            Pick(picker, QStringLiteral("General Fields"), QStringLiteral("SALUTATION"));
            EXPECT_NE(picker->lstFields->item(0)->text(), QStringLiteral("START"));
            QTest::mouseClick(picker->btnCancel, Qt::LeftButton);
        });
        const int other = dlg->cmbField->findText(OtherFieldItem);
        dlg->cmbField->setCurrentIndex(other);
        Q_EMIT dlg->cmbField->activated(other);
        EXPECT_EQ(dlg->cmbField->currentText(), QStringLiteral("BounceCount"));
        EXPECT_TRUE(dlg->spnValue->isVisible());
        WhenShown<SelectFieldDialog>([](SelectFieldDialog *picker) {
            Pick(picker, QStringLiteral("Message Fields"), QStringLiteral("MESSAGE_WEB_FORM_FIELD:Ref"));
            QTest::mouseClick(picker->btnOK, Qt::LeftButton);
        });
        dlg->cmbField->setCurrentIndex(other);
        Q_EMIT dlg->cmbField->activated(other);
        EXPECT_EQ(dlg->cmbField->currentText(), QStringLiteral("MESSAGE_WEB_FORM_FIELD:REF"));
        EXPECT_TRUE(dlg->edtValue->isVisible());
        EXPECT_EQ(dlg->cmbEvaluator->count(), 10);
        // Text compares by equality or containment only.
        dlg->edtValue->setText(QStringLiteral("A-1"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Contains (*=)")));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    const QString block = ExecuteConditionalTextDialog({QStringLiteral("Ref")});
    EXPECT_EQ(shownWithDate, QStringLiteral("%CONDITION:RecordDate>3/5/2024%x%CONDITION:END%"));
    EXPECT_EQ(block, QStringLiteral("%CONDITION:MESSAGE_WEB_FORM_FIELD:REF*=A-1%x%CONDITION:END%"));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> "
                                         "*= or *<>).")});

    WhenShown<ConditionalTextDialog>([](ConditionalTextDialog *dlg) {
        dlg->cmbField->setEditText(QStringLiteral("BounceCount"));
        dlg->spnValue->setValue(3);
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Is greater than (>)")));
        dlg->memElse->setPlainText(QStringLiteral("Welcome back"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(ExecuteConditionalTextDialog({}),
              QStringLiteral("%CONDITION:BounceCount>3%%CONDITION:ELSE%Welcome back%CONDITION:END%"));
}

class FieldPickerWithDatabase : public DataModuleFixture {};

TEST_F(FieldPickerWithDatabase, QuickTextsAreListedFromTheTableWhateverItsFilter)
{
    Table *t = dm->tblQuickText;
    auto add = [t](const QString &name, const QString &fieldName, const QString &description) {
        t->Append();
        t->FieldByName(FieldNames::QuickText::Name).SetAsString(name);
        t->FieldByName(FieldNames::QuickText::FieldName).SetAsString(fieldName);
        t->FieldByName(FieldNames::QuickText::Description).SetAsString(description);
        t->Post();
    };
    add(QStringLiteral("Thanks"), QStringLiteral("THANKS"), QStringLiteral("Says thanks"));
    add(QStringLiteral("Prices"), QStringLiteral("PRICES"), QStringLiteral("Our ~ price list"));
    add(QString(), QString(), QString());
    t->SetFilter(QStringLiteral("Name = 'Thanks'"));
    t->SetFiltered(true);

    EXPECT_EQ(ReadQuickTextPickerNames(),
              (QuickTextPickerNames{{QStringLiteral("THANKS"), QStringLiteral("Says thanks")},
                                     {QStringLiteral("PRICES"), QStringLiteral("Our ~ price list")}}));
    EXPECT_TRUE(t->Filtered()) << "the table's own filter stays";

    QStringList rows;
    WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
        dlg->cmbCategory->setCurrentIndex(dlg->cmbCategory->findText(QStringLiteral("Quick Text Items")));
        rows = ListTexts(dlg->lstFields);
        dlg->lstFields->setCurrentRow(1);
        KeepPicture(dlg, "fields_select_quicktext");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(SelectField({}, false).Name, QStringLiteral("QUICK_TEXT:PRICES"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("QUICK_TEXT:THANKS"), QStringLiteral("QUICK_TEXT:PRICES")}));
}

// The picker writes a date offset as part of an upper-cased token ("-2W");
// the fill reads the unit letter in either case, in a field and in a
// condition on the field.
class PickedDateOffsets : public FieldEngineTest {
protected:
    void TearDown() override
    {
        Options() = saved;
        RememberedFieldPickerCategory = 0;
    }
    LiveSettings saved = Options();
};

TEST_F(PickedDateOffsets, FillWhateverTheCaseOfTheirUnit)
{
    // Now is Tuesday 28 May 2024, 14:30.
    const struct {
        const char *direction;
        int amount;
        const char *unit;
        const char *token;
        const char *date;
    } cases[] = {
        {"Minus", 2, "weeks", "%NOW_SHORT_DATE:-2W%", "5/14/2024"},
        {"Plus", 3, "days", "%NOW_SHORT_DATE:+3D%", "5/31/2024"},
        {"Plus", 10, "hours", "%NOW_SHORT_DATE:+10H%", "5/29/2024"},
        {"Minus", 1, "months", "%NOW_SHORT_DATE:-1M%", "4/28/2024"},
        {"Plus", 1, "years", "%NOW_SHORT_DATE:+1Y%", "5/28/2025"},
        {"Minus", 0, "weeks", "%NOW_SHORT_DATE%", "5/28/2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        WhenShown<SelectFieldDialog>([&](SelectFieldDialog *dlg) {
            Pick(dlg, QStringLiteral("General Fields"), QStringLiteral("NOW_SHORT_DATE"));
            dlg->cmbDateDirection->setCurrentText(QString::fromLatin1(c.direction));
            dlg->spnDateAmount->setValue(c.amount);
            dlg->cmbDateUnit->setCurrentText(QString::fromLatin1(c.unit));
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        const QString token = FieldToToken(SelectField({}, false));
        EXPECT_EQ(token, QString::fromLatin1(c.token));
        const QString date = QString::fromLatin1(c.date);
        EXPECT_EQ(fill(token), date);
        EXPECT_EQ(fill(token.toLower()), date);
        const QString name = token.mid(1).chopped(1);
        EXPECT_EQ(fill(QStringLiteral("%CONDITION:") + name + QLatin1Char('=') + date +
                       QStringLiteral("%yes%CONDITION:ELSE%no%CONDITION:END%")),
                  QStringLiteral("yes"));
    }
    EXPECT_TRUE(prompter.calls().isEmpty());
}

} // namespace
