// The quick-text wizard walked as a user would, and the items it stores.
#include "KeptScreenshot.h"
#include "RecordingDesktop.h"
#include "ResponsesFixture.h"
#include "WhenShown.h"
#include "data/FieldNames.h"
#include "fields/QuickTexts.h"
#include "fields/ShortcutKeys.h"
#include "fields/ui/QuickTextFolderPrompt.h"
#include "fields/ui/QuickTextTreeWidget.h"
#include "fields/ui/QuickTextWizard.h"
#include "fields/ui/WizardPageParts.h"
#include "shared/ui/GlyphButton.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

namespace FN = FieldNames::QuickText;

// Fixture for tests that work the wizard's own widgets against a real responses database. The
// tests read results back with SQL through Column, so they judge what was stored and not what the
// wizard still holds in its boxes.
class QuickTextWizardTest : public ResponsesDb {
protected:
    // Declared before desktopService on purpose: members are built in this order and destroyed in
    // reverse, so the object is there for as long as the service pointer refers to it.
    RecordingDesktop desktop;
    ScopedService<Desktop> desktopService{&ProgramServices::desktop, &desktop};

    // The order matters: LocateQuickTextByIndex puts the table on the item, and
    // LoadCurrentQuickText then reads whatever record the table is on. EXPECT is used because an
    // ASSERT cannot return from a function that has a result, so a wizard comes back even when
    // loading failed.
    std::unique_ptr<QuickTextWizard> Load(int index, bool asNew)
    {
        auto w = std::make_unique<QuickTextWizard>();
        w->SetPrefill(asNew);
        EXPECT_TRUE(dm->LocateQuickTextByIndex(index));
        EXPECT_TRUE(w->LoadCurrentQuickText());
        return w;
    }

    // The name is bound as a parameter, but a column name cannot be, so it is put into the
    // statement in double quotes. The quotes are needed for columns such as Index, which is an SQL
    // keyword.
    QVariant Column(const QString &name, const QString &column)
    {
        return db().SelectValue(QStringLiteral("SELECT \"%1\" FROM QuickText WHERE Name = ?").arg(column), {name});
    }

    int AddItem(const QVariantMap &values) { return Add(quickTexts(), values); }
};

// Adds nothing to the fixture. It gives the tests that show the wizard and step through it a suite
// name of their own, so they can be run or filtered apart from the rest.
class QuickTextWizardWalk : public QuickTextWizardTest {};

TEST_F(QuickTextWizardWalk, ATextItemIsWrittenPageByPageAndStoredInItsFolder)
{
    QuickTextWizard w;
    w.SetPrefill(true);
    w.SetFolder(QStringLiteral("Sales/Europe "));
    w.show();
    ASSERT_TRUE(WizardReady(w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Quick Text Wizard (Step 1 of 5)"));
    KeepPicture(&w, QStringLiteral("QuickTextWizard-0"));
    w.btnNext->click();
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Edit Text (Plain Text)"));
    // Next on the empty text page is refused with a message and the wizard stays there, which is
    // why the typing below still lands on the right page.
    w.btnNext->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified any text")});
    QTest::keyClicks(w.memPlainText, QStringLiteral("Our price list"));
    KeepPicture(&w, QStringLiteral("QuickTextWizard-1"));
    EXPECT_FALSE(w.btnFinish->isEnabled());   // no name yet
    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_2_HTML);
    // With the default choice the HTML comes from the plain text, so nothing has to be written on
    // this page. It is stored as HTML body type 1, while text of the item's own is type 2.
    EXPECT_TRUE(w.rdbHTMLUseDefault->isChecked());
    EXPECT_EQ(w.HtmlFragment(), QStringLiteral("Our price list"));
    KeepPicture(&w, QStringLiteral("QuickTextWizard-2"));
    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Files);
    KeepPicture(&w, QStringLiteral("QuickTextWizard-3"));
    // A text item may go on without any files. The same page refuses Next for a file item.
    w.btnNext->click();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Quick Text Wizard (Step 5 of 5)"));
    QTest::keyClicks(w.edtName, QStringLiteral("Price list"));
    // The field follows the name as it is typed: upper case, with the blank turned into an
    // underscore. Only the part after the prefix, PRICE_LIST, is stored.
    EXPECT_EQ(w.edtField->text(), QStringLiteral("%QUICK_TEXT:PRICE_LIST%"));
    w.edtKeywords->setText(QStringLiteral("price , cost"));
    // Stored as one number, the Ctrl bit 0x4000 combined with the key's code. P is 0x50, so the
    // column holds 0x4050.
    w.hkyShortcut->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_P));
    KeepPicture(&w, QStringLiteral("QuickTextWizard-4"));
    EXPECT_TRUE(w.btnFinish->isEnabled());
    w.btnFinish->click();
    EXPECT_EQ(w.ModalResult(), int(mrOK));

    const QString name = QStringLiteral("Price list");
    EXPECT_EQ(Column(name, FN::Path).toString(), QStringLiteral("Sales\\Europe\\"));
    EXPECT_EQ(Column(name, FN::FieldName).toString(), QStringLiteral("PRICE_LIST"));
    EXPECT_EQ(Column(name, FN::Type).toInt(), 0);
    EXPECT_EQ(Column(name, FN::PlainBody).toString(), QStringLiteral("Our price list"));
    EXPECT_EQ(Column(name, FN::PlainBodyType).toInt(), 2);
    EXPECT_EQ(Column(name, FN::HTMLBodyType).toInt(), 1);
    // The two keywords are stored on lines of their own. The comma that separated them in the box
    // is not kept.
    EXPECT_EQ(Column(name, FN::Keywords).toString().split('\n', Qt::SkipEmptyParts).size(), 2);
    EXPECT_EQ(Column(name, FN::Shortcut).toInt(), 0x4000 | 'P');
    // The tree shows it in its folder at once.
    QuickTextTree tree;
    FillQuickTextTree(tree, false, true, nullptr, false, -1, nullptr, QString(), nullptr, false);
    bool found = false;
    // The text is compared first, so Parent() is followed only for a node named like the item. The
    // root has no parent and would otherwise be dereferenced through null.
    for (QuickTextNode *n : tree.AllNodes())
        found = found || (n->Text == name && n->Parent()->Text == QStringLiteral("Europe"));
    EXPECT_TRUE(found);
}

// Opened as "New Item..." opens it, the wizard takes no step before its HTML
// editor is ready: two clicks on Next meanwhile are lost, so the text page is
// never judged empty by a click made before the user saw it.
TEST_F(QuickTextWizardWalk, ClicksBeforeTheEditorIsReadyNeverJudgeTheTextPage)
{
    QuickTextWizard w;
    w.SetPrefill(true);
    w.SetFolder(QStringLiteral("Sales\\"));
    w.show();
    ASSERT_FALSE(w.IsReady());   // the event loop has not run since the wizard was made
    EXPECT_FALSE(w.btnNext->isEnabled());
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    KeepPicture(&w, QStringLiteral("QuickTextWizard-loading"));
    // Real mouse events are sent because that is how a user's early click arrives. The disabled
    // button drops them and does not queue them: the wizard is still on the type page after it has
    // become ready.
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_0_QT_Type);

    ASSERT_TRUE(WizardReady(w));
    // Ready because its editor answered, not because a wait ran out.
    EXPECT_FALSE(services.logContains(QStringLiteral("did not answer"))) << services.log.join('\n').toStdString();
    EXPECT_FALSE(services.logContains(QStringLiteral("did not get ready")));
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_0_QT_Type);
    EXPECT_TRUE(prompter.messages().isEmpty());
    KeepPicture(&w, QStringLiteral("QuickTextWizard-ready"));
    // From here one click moves exactly one page, which would not hold if either of the earlier
    // clicks had been kept.
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_1_Plain_Text);
    QTest::keyClicks(w.memPlainText, QStringLiteral("Our price list"));
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_2_HTML);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(QuickTextWizardWalk, AFileItemHasThreeStepsAndNeedsItsFiles)
{
    QuickTextWizard w;
    w.SetPrefill(true);
    w.show();
    ASSERT_TRUE(WizardReady(w));
    // Choosing files drops the plain text and HTML pages, so the count falls from five steps to
    // three: type, files, options.
    w.rdbFiles->click();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Quick Text Wizard (Step 1 of 3)"));
    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Files);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Quick Text Wizard (Step 2 of 3)"));
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Select Files"));
    w.btnNext->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified any files")});
    // The answer for the file dialog has to be queued before the button that opens it is clicked.
    // Both paths name the same file and differ only in case.
    prompter.answerFiles({dbFolder() + QStringLiteral("vdr_data.db"), dbFolder() + QStringLiteral("VDR_DATA.DB")});
    w.btnAddFiles->click();
    EXPECT_EQ(w.lbxFiles->count(), 1);   // the same file once, whatever its case
    w.btnNext->click();
    w.edtName->setText(QStringLiteral("Database"));
    w.btnFinish->click();
    EXPECT_EQ(Column(QStringLiteral("Database"), FN::Type).toInt(), 1);
    // A file item has neither text format, so both body types are stored as 0.
    EXPECT_EQ(Column(QStringLiteral("Database"), FN::PlainBodyType).toInt(), 0);
    EXPECT_EQ(Column(QStringLiteral("Database"), FN::HTMLBodyType).toInt(), 0);
    EXPECT_TRUE(Column(QStringLiteral("Database"), FN::Attachments).toString().contains(QStringLiteral("vdr_data.db")));
    // No folder was set, and the item is stored under a single backslash, the path of the top
    // folder.
    EXPECT_EQ(Column(QStringLiteral("Database"), FN::Path).toString(), QStringLiteral("\\"));
}

TEST_F(QuickTextWizardTest, AutoTextKeepsLettersAndDigitsAndTheOptionsPageChecksInOrder)
{
    // This item holds a name, an AutoText and a shortcut for the rows below to collide with. The
    // response holds another shortcut, since quick texts and responses share one set of keys.
    AddItem({{FN::Name, QStringLiteral("Taken")}, {FN::AutoText, QStringLiteral("sig")}, {FN::Shortcut, 0x4000 | 'T'}});
    AddResponse(QStringLiteral("Reply"), {{QStringLiteral("Shortcut"), 0x4000 | 'R'}});
    QuickTextWizard w;
    w.SetPrefill(true);
    // Seven keys are sent and five are kept. The filter works on each key as it arrives, so every
    // refused key gives its own beep.
    QTest::keyClicks(w.edtAutoText, QStringLiteral("my web!"));
    EXPECT_EQ(w.edtAutoText->text(), QStringLiteral("myweb"));
    EXPECT_EQ(desktop.beeps.size(), 2);   // the blank and the "!"

    w.memPlainText->setPlainText(QStringLiteral("x"));
    // Each row has a single fault, listed with the message it must give; an empty message means
    // the page passes. TAKEN and SIG differ from the stored values only in case, so both
    // comparisons ignore it. "ab" is too short and "abc" passes, so AutoText needs three
    // characters, while none at all is accepted.
    const struct {
        const char *name, *autoText;
        QKeySequence keys;
        const char *message;
    } cases[] = {
        {"  ", "", QKeySequence(), "You have not specified a name for this quick text item"},
        {"TAKEN", "", QKeySequence(), "You already have a quick text item of the name, TAKEN.  Please specify a new name"},
        {"New", "", QKeySequence(Qt::CTRL | Qt::Key_T),
         "This keyboard shortcut is already used by the Quick Text item, Taken.  Please specify a new keyboard shortcut."},
        {"New", "", QKeySequence(Qt::CTRL | Qt::Key_R),
         "This keyboard shortcut is already used by the Response, Reply.  Please specify a new keyboard shortcut."},
        {"New", "ab", QKeySequence(), "The AutoText you have specified is too short."},
        {"New", "SIG", QKeySequence(),
         "The autotext, SIG, is already used by the Quick Text item, Taken.  Please specify a new autotext shortcut."},
        {"New", "", QKeySequence(), ""},
        {"New", "abc", QKeySequence(Qt::CTRL | Qt::Key_N), ""},
    };
    for (const auto &c : cases) {
        // Without this the messages of earlier rows would still be in the list and the comparison
        // below would fail.
        prompter.clear();
        w.edtName->setText(QString::fromLatin1(c.name));
        w.edtAutoText->setText(QString::fromLatin1(c.autoText));
        w.hkyShortcut->setKeySequence(c.keys);
        // The first character of an empty string is the terminating zero, so !*c.message is true
        // exactly for the rows that expect no complaint.
        EXPECT_EQ(w.CheckPage(4, true), !*c.message) << c.name << c.autoText;
        EXPECT_EQ(prompter.messages().join('|'), QString::fromLatin1(c.message)) << c.name << c.autoText;
    }
    // An edited item keeps its own name, AutoText and shortcut.
    auto edit = Load(int(db().SelectValue(QStringLiteral("SELECT \"Index\" FROM QuickText")).toInt()), false);
    // The wizard above was never finished, so Taken is the one quick text in the table and the
    // query without a condition can only find it.
    EXPECT_EQ(edit->edtAutoText->text(), QStringLiteral("sig"));
    EXPECT_TRUE(edit->CheckPage(4, true)) << prompter.messages().join('|').toStdString();
}

// Typing re-checks every page silently to enable Finish; a shortcut another
// item has keeps Finish off without moving the table's cursor to that item.
TEST_F(QuickTextWizardWalk, TypingWithATakenShortcutLeavesTheTableWhereItWas)
{
    const int first = AddItem({{FN::Name, QStringLiteral("First")}});
    AddItem({{FN::Name, QStringLiteral("Taken")}, {FN::Shortcut, 0x4000 | 'T'}});
    QuickTextWizard w;
    w.SetPrefill(true);
    w.show();
    ASSERT_TRUE(WizardReady(w));
    w.btnNext->click();
    w.edtName->setText(QStringLiteral("New"));
    w.hkyShortcut->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Done after the name and shortcut are set and right before the typing, so that whatever the
    // set-up did to the cursor cannot influence the result.
    ASSERT_TRUE(dm->LocateQuickTextByIndex(first));
    QTest::keyClicks(w.memPlainText, QStringLiteral("Our price list"));
    EXPECT_FALSE(w.btnFinish->isEnabled());
    EXPECT_EQ(quickTexts().CurrentKey(), first);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(QuickTextWizardTest, HtmlOnlyItemsKeepTheirTextForPlainMessagesAndProfilesRoundTrip)
{
    // Three profiles, so that one in the middle can stay unchecked. Checking the first and third
    // then tells a list of chosen profiles apart from a range or a single choice.
    for (const char *name : {"One", "Two", "Three"})
        Add(*dm->tblProfiles, {{QStringLiteral("Name"), QString::fromLatin1(name)}, {QStringLiteral("Active"), true}});
    Options().lbxProfiles.clear();
    ASSERT_TRUE(Options().HasMultipleProfiles());
    QuickTextWizard w;
    w.SetPrefill(true);
    w.rdbPlainTextDisabled->setChecked(true);
    w.rdbHTML->setChecked(true);
    w.SetHtmlFragment(QStringLiteral("<b>Hello</b> there"));
    w.edtName->setText(QStringLiteral("Bold hello"));
    EXPECT_EQ(w.cbxProfiles->count(), 3);
    w.rdbSpecifyProfiles->setChecked(true);
    w.cbxProfiles->item(0)->setCheckState(Qt::Checked);
    w.cbxProfiles->item(2)->setCheckState(Qt::Checked);
    // Page 5 is the profiles page. It passes with two profiles checked and is refused further down
    // when none is.
    EXPECT_TRUE(w.CheckPage(5, false));
    w.FinishNow();
    const QString name = QStringLiteral("Bold hello");
    // Plain text is disabled, so its type is 0, yet its body is still filled from the HTML with
    // the tags removed: "<b>Hello</b> there" gives "Hello there".
    EXPECT_EQ(Column(name, FN::PlainBody).toString(), QStringLiteral("Hello there"));
    EXPECT_EQ(Column(name, FN::PlainBodyType).toInt(), 0);
    EXPECT_EQ(Column(name, FN::HTMLBody).toString(), QStringLiteral("<b>Hello</b> there"));
    EXPECT_EQ(Column(name, FN::HTMLBodyType).toInt(), 2);
    const QString first = w.cbxProfiles->item(0)->data(Qt::UserRole).toString();
    const QString third = w.cbxProfiles->item(2)->data(Qt::UserRole).toString();
    // The ids are stored with a slash on both sides of each. A search for /1/ can then not match
    // inside /11/.
    EXPECT_EQ(Column(name, FN::RelevantProfiles).toString(), QStringLiteral("/%1/%2/").arg(first, third));

    auto again = Load(Column(name, FN::Index).toInt(), false);
    EXPECT_TRUE(again->rdbSpecifyProfiles->isChecked());
    EXPECT_EQ(again->cbxProfiles->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(again->cbxProfiles->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again->cbxProfiles->item(2)->checkState(), Qt::Checked);
    EXPECT_TRUE(again->rdbHTML->isChecked());
    EXPECT_EQ(again->HtmlFragment(), QStringLiteral("<b>Hello</b> there"));
    // Nothing checked is refused.
    again->rdbSpecifyProfiles->setChecked(true);
    for (int i = 0; i < 3; ++i)
        again->cbxProfiles->item(i)->setCheckState(Qt::Unchecked);
    prompter.clear();
    EXPECT_FALSE(again->CheckPage(5, true));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have not selected any Profiles that this Quick Text item is relevant for")});
}

TEST_F(QuickTextWizardWalk, TheDriverOpensOnTheTextOrOnTheAutoText)
{
    // The callback has to be in place before CreateQuickText is called, because that call does not
    // return until the wizard has been closed.
    WhenShown<QuickTextWizard>([&](QuickTextWizard &w) {
        if (!WizardReady(w))
            return;
        EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_1_Plain_Text);
        EXPECT_EQ(w.memPlainText->toPlainText(), QStringLiteral("See you soon"));
        // The box shows folders with forward slashes although the caller passes backslashes. The
        // stored path has backslashes again.
        EXPECT_EQ(w.edtFolder->text(), QStringLiteral("Sales/"));
        w.edtName->setText(QStringLiteral("Soon"));
        EXPECT_TRUE(w.btnFinish->isEnabled());
        w.btnFinish->click();
    });
    EXPECT_TRUE(CreateQuickText(-1, QStringLiteral("Sales\\"), QStringLiteral("See you soon"), false));
    EXPECT_EQ(Column(QStringLiteral("Soon"), FN::Path).toString(), QStringLiteral("Sales\\"));

    WhenShown<QuickTextWizard>([&](QuickTextWizard &w) {
        if (!WizardReady(w))
            return;
        // With the last argument true the text is there to get a shortcut, so the wizard opens on
        // the options page with the AutoText box focused. The folder becomes Shortcuts although
        // none was passed.
        EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_5_Options);
        EXPECT_EQ(w.focusWidget(), w.edtAutoText);
        EXPECT_EQ(w.edtFolder->text(), QStringLiteral("Shortcuts/"));
        w.edtName->setText(QStringLiteral("Regards"));
        // Two letters are one short of the minimum, so Finish leaves the wizard open. The letter
        // added afterwards makes "krg", which is accepted.
        QTest::keyClicks(w.edtAutoText, QStringLiteral("kr"));
        w.btnFinish->click();   // too short
        EXPECT_TRUE(w.isVisible());
        QTest::keyClicks(w.edtAutoText, QStringLiteral("g"));
        w.btnFinish->click();
    });
    EXPECT_TRUE(CreateQuickText(-1, QString(), QStringLiteral("Kind regards"), true));
    EXPECT_EQ(Column(QStringLiteral("Regards"), FN::AutoText).toString(), QStringLiteral("krg"));
    // Saving an item with a usable AutoText switches the option on; without it the new shortcut
    // would have no effect while typing.
    EXPECT_TRUE(Options().AutoCorrectQuickText);
}

// Creating and editing a quick text run the one wizard, captioned as it is
// named ("Create Quick Text Wizard", also when an existing item is edited),
// and its boxes open on the starts of long values.
TEST_F(QuickTextWizardWalk, CreatingAndEditingShowTheWizardsCaptionAndTheStartsOfLongValues)
{
    const QString name = QStringLiteral("Returns within thirty days of delivery for every order abroad");
    const int index = AddItem({{FN::Name, name},
                               {FN::Path, QStringLiteral("Customer Service\\Replies to the Spring Campaign\\Returns\\")},
                               {FN::Keywords, QStringLiteral("return\r\nrefund\r\nexchange\r\nparcel\r\nlabel")},
                               {FN::PlainBody, QStringLiteral("Send it back.")},
                               {FN::PlainBodyType, 2},
                               {FN::HTMLBodyType, 1}});
    // Both ways in must give the same captions, so one expected list serves both rounds. Only the
    // edited item has long values, which is why the boxes are examined in that round alone.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "create");
        QStringList captions;
        WhenShown<QuickTextWizard>([&](QuickTextWizard &w) {
            if (!WizardReady(w))
                return;
            captions << w.windowTitle();
            // The wizard opened on step 2. Going back one and then forward four times reaches step
            // 5 and passes each page on the way.
            w.btnPrevious->click();
            captions << w.windowTitle() + QLatin1Char('|') + w.lblHeading->text();
            for (int i = 0; i < 4; ++i)
                w.btnNext->click();
            ASSERT_EQ(w.pgcWiz->currentWidget(), w.tab_5_Options);
            captions << w.windowTitle();
            if (edit) {
                for (QLineEdit *box : {w.edtName, w.edtFolder, w.edtField, w.edtKeywords}) {
                    // An empty or short box would have its cursor at 0 without showing anything,
                    // so the length is checked first. QLineEdit::setText leaves the cursor at the
                    // end, so position 0 means that it was moved back deliberately.
                    EXPECT_GT(box->text().size(), 30) << box->objectName().toStdString();
                    EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString();
                }
                KeepScreenshot(w.grab().toImage(), QStringLiteral("QuickTextWizardEditOptions"));
            }
            // Cancel asks for confirmation. The answer is queued first so that the wizard closes,
            // and both calls then return false.
            prompter.answer(mrYes);
            w.btnCancel->click();
        });
        if (edit)
            EXPECT_FALSE(EditQuickText(index));
        else
            EXPECT_FALSE(CreateQuickText(-1, QString(), QStringLiteral("Thank you."), false));
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Create Quick Text Wizard (Step 2 of 5)"),
                               QStringLiteral("Create Quick Text Wizard (Step 1 of 5)|Create Quick Text Wizard"),
                               QStringLiteral("Create Quick Text Wizard (Step 5 of 5)")}));
    }
}

// The top folder is named as the folder tree names it, never "\": for an
// item filed there, and when the folder prompt chooses it; the prompt opens
// on it, and the item is stored in it again.
TEST_F(QuickTextWizardTest, TheTopFolderIsShownByTheNameTheFolderTreeGivesIt)
{
    // Folders exist in the tree because items lie in them. This item is what makes Sales available
    // to the prompt below.
    AddItem({{FN::Name, QStringLiteral("Euro")}, {FN::Path, QStringLiteral("Sales\\Europe\\")}});
    const int top = AddItem({{FN::Name, QStringLiteral("Thanks")}, {FN::Path, QStringLiteral("\\")},
                             {FN::PlainBody, QStringLiteral("Thank you")}, {FN::PlainBodyType, 2},
                             {FN::HTMLBodyType, 1}});
    auto w = Load(top, false);
    w->show();
    EXPECT_EQ(w->edtFolder->text(), QuickTextRootCaption);

    QString opened;
    WhenShown<QuickTextFolderPrompt>([&](QuickTextFolderPrompt &prompt) {
        // Read before SelectPath changes it, so this is the folder on which the prompt opened.
        opened = prompt.SelectedPath();
        prompt.SelectPath(QStringLiteral("Sales\\"));
        prompt.btnOK->click();
    });
    w->btnSelectFolder->click();
    EXPECT_EQ(opened, QStringLiteral("\\"));
    EXPECT_EQ(w->edtFolder->text(), QStringLiteral("Sales/"));
    // The folder box is on the options page, which has to be in front for the picture to show it.
    w->SetActivePage(w->pgcWiz->indexOf(w->tab_5_Options));
    KeepPicture(w.get(), QStringLiteral("QuickTextWizard-sub-folder"));
    WhenShown<QuickTextFolderPrompt>([&](QuickTextFolderPrompt &prompt) {
        prompt.SelectPath(QStringLiteral("\\"));
        prompt.btnOK->click();
    });
    w->btnSelectFolder->click();
    EXPECT_EQ(w->edtFolder->text(), QuickTextRootCaption);
    w->SetActivePage(w->pgcWiz->indexOf(w->tab_5_Options));
    KeepPicture(w.get(), QStringLiteral("QuickTextWizard-top-folder"));

    w->FinishNow();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    // The caption shown in the box is turned back into the path "\" on saving and is not stored as
    // a folder of that name.
    EXPECT_EQ(Column(QStringLiteral("Thanks"), FN::Path).toString(), QStringLiteral("\\"));
}

TEST_F(QuickTextWizardTest, SelectFolderOpensTheFolderPromptOnTheTypedFolder)
{
    AddItem({{FN::Name, QStringLiteral("Euro")}, {FN::Path, QStringLiteral("Sales\\Europe\\")}});
    QuickTextWizard w;
    w.SetPrefill(true);
    // Neither the case nor the closing separator matches the stored path. The prompt still finds
    // the folder and reports it in the tree's own spelling, Sales\.
    w.edtFolder->setText(QStringLiteral("sales"));
    QString shown;
    WhenShown<QuickTextFolderPrompt>([&](QuickTextFolderPrompt &prompt) {
        shown = prompt.SelectedPath();
        prompt.SelectPath(QStringLiteral("Sales\\Europe\\"));
        prompt.btnOK->click();
    });
    w.btnSelectFolder->click();
    EXPECT_EQ(shown, QStringLiteral("Sales\\"));
    EXPECT_EQ(w.edtFolder->text(), QStringLiteral("Sales/Europe/"));

    // Cancel keeps the folder as it was typed.
    WhenShown<QuickTextFolderPrompt>([](QuickTextFolderPrompt &prompt) { prompt.btnCancel->click(); });
    w.edtFolder->setText(QStringLiteral("New/"));
    w.btnSelectFolder->click();
    EXPECT_EQ(w.edtFolder->text(), QStringLiteral("New/"));

    // A typed folder that is not there: nothing is selected, and OK (and New
    // Folder...) ask for a folder instead of filing the item at the top; a
    // click on a folder then chooses it.
    prompter.clear();
    bool stayed = false;
    // Starts at -1, a value no selection count can have, so a prompt that never opened is not
    // mistaken for one with nothing selected.
    int selectedAtFirst = -1;
    WhenShown<QuickTextFolderPrompt>([&](QuickTextFolderPrompt &prompt) {
        selectedAtFirst = int(prompt.trvQTFolders->selectedItems().size());
        KeepScreenshot(&prompt, QStringLiteral("fields_folder_prompt_missing_folder"));
        QTest::mouseClick(prompt.btnNewFolder, Qt::LeftButton);
        QTest::mouseClick(prompt.btnOK, Qt::LeftButton);
        stayed = prompt.isVisible();
        // Europe lies below Sales, and findItems looks at the top level only unless it is told to
        // search recursively.
        const QList<QTreeWidgetItem *> europe =
            prompt.trvQTFolders->findItems(QStringLiteral("Europe"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(europe.size(), 1);
        // A row inside a closed folder or outside the view has no usable rectangle. Scrolling to
        // the item opens its parents and brings it into view, so the click below hits it.
        prompt.trvQTFolders->scrollToItem(europe.first());
        // An item view takes its mouse events on the viewport, and visualItemRect gives its
        // coordinates relative to that same widget.
        QTest::mouseClick(prompt.trvQTFolders->viewport(), Qt::LeftButton, {},
                          prompt.trvQTFolders->visualItemRect(europe.first()).center());
        QTest::mouseClick(prompt.btnOK, Qt::LeftButton);
    });
    // Sales exists and Asia does not. The prompt does not fall back to the parent folder.
    w.edtFolder->setText(QStringLiteral("Sales/Asia/"));
    w.btnSelectFolder->click();
    EXPECT_EQ(selectedAtFirst, 0);
    EXPECT_TRUE(stayed);
    // One message for New Folder and one for OK, so each button refused separately.
    EXPECT_EQ(prompter.messages(), QStringList(2, QStringLiteral("You have not selected a folder")));
    EXPECT_EQ(w.edtFolder->text(), QStringLiteral("Sales/Europe/"));
}

} // namespace
