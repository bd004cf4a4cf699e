// The response wizard walked as a user would, the records it stores, and
// what happens to them afterwards (the respond window's list, a restart,
// export and import through a record file).
#include "KeptScreenshot.h"
#include "ResponsesFixture.h"
#include "../htmledit/EditorFixture.h"
#include "WhenModal.h"
#include "WhenShown.h"
#include "WaitFor.h"
#include "data/FieldNames.h"
#include "exchange/RecordFiles.h"
#include "fields/Bayes.h"
#include "fields/ResponseSuggestion.h"
#include "fields/ShortcutKeys.h"
#include "fields/ui/QuickTextWizard.h"
#include "fields/ui/ResponseWizard.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/BodyEditorDialog.h"
#include "respond/ui/PreviewDialog.h"
#include "platform/DesktopFont.h"
#include "respond/ui/MessageEditorFrame.h"
#include "shared/ui/UrlTextEdit.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "shared/ui/EditEntriesDialog.h"
#include "fields/ui/WizardPageParts.h"
#include "mail/RuleRecords.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

namespace FN = FieldNames::Responses;

// Shared ground for the wizard tests, on top of the ResponsesDb fixture. Load opens the wizard on
// a stored record, ResponseIndex finds the record a wizard has written, Items reads a list's
// stored values, and Offered asks which responses a message would bring up. A typical test
// therefore fills a wizard, finishes it, looks its record up by name and compares the columns.
class ResponseWizardTest : public ResponsesDb {
protected:
    // The base class sets up first, so that nothing it does can overwrite the option set after it.
    void SetUp() override
    {
        ResponsesDb::SetUp();
        Options().chkGuessProducts = false;
    }

    // The wizard on the response with that Index (edit, or a copy as new).
    std::unique_ptr<ResponseWizard> Load(int index, bool asNew)
    {
        // SetAsNew comes before the loading, so the wizard already knows whether it is editing or
        // copying when it reads the record. LoadCurrentResponse takes no index: it works on the
        // record that LocateResponseByIndex has just made current. The checks are EXPECT because
        // ASSERT needs a function returning void, so after a failed load the caller still gets a
        // wizard and its own checks run on.
        auto w = std::make_unique<ResponseWizard>();
        w->SetAsNew(asNew);
        EXPECT_TRUE(dm->LocateResponseByIndex(index));
        EXPECT_TRUE(w->LoadCurrentResponse());
        return w;
    }

    // Gives the value kept under Qt::UserRole and not the text the list shows, so a test compares
    // what the wizard works with and is independent of how an item is worded for display.
    static QStringList Items(const QListWidget *list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->data(Qt::UserRole).toString();
        return items;
    }

    // Index is quoted because it is a keyword in SQL. The -1 stands for a name without a record,
    // which is why callers first assert that the result is above 0 before they read columns with
    // it.
    int ResponseIndex(const QString &name)
    {
        return db().SelectValue(QStringLiteral("SELECT \"Index\" FROM Responses WHERE Name = ?"), {name}, -1).toInt();
    }

    // The offered responses for a message, and the best one.
    QStringList Offered(const QString &subject, int &best)
    {
        // The body is the same on each call, so two calls differ by their subject alone. It
        // mentions prices on purpose for the rule test: a rule on the subject must not be met by
        // the word in the body.
        MsgFieldsForRuleEval message;
        message.Subject = subject;
        message.Body = QStringLiteral("Hello, what are your prices?");
        BayesTokenDocument doc;
        QStringList list;
        UpdateResponseList(-1, nullptr, message, doc, list, best);
        QStringList names;
        for (const QString &item : list) {
            // The decoder hands back all four parts of an encoded list item; the name is the one
            // kept, in the order of the offered list.
            int index = 0, image = 0;
            QString name, description;
            DecodeRecentResponseItem(item, index, name, description, image);
            names << name;
        }
        return names;
    }
};

// Walks the pages with Next, typing on each.
class ResponseWizardWalk : public ResponseWizardTest {};

// One plain e-mail reply from the first page to the stored record. On the way the pages that need
// something (a text, a name, a rule) are left once without it, to see the message and that the
// wizard stays; then the columns of the record are checked, and last the list offered for two
// messages.
TEST_F(ResponseWizardWalk, AnEmailReplyIsStoredWithAllItsSettingsAndOfferedAtOnce)
{
    AddResponse(QStringLiteral("General"), {{FN::PlainBodyType, 2}, {FN::PlainBody, QStringLiteral("Hi")}});
    dm->DefaultResponseName = QStringLiteral("General");
    ResponseWizard w;
    w.SetAsNew(true);
    w.show();
    // The step buttons take no click until the HTML editor is ready, so each walk waits here
    // before its first Next. It is an ASSERT because the steps after it would mean nothing
    // otherwise.
    ASSERT_TRUE(WizardReady(w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Response Wizard (Step 1 of 6)"));
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Create Response Wizard"));
    EXPECT_TRUE(w.rdbStandardEmail->isChecked());
    EXPECT_EQ(w.focusWidget(), w.rdbStandardEmail);
    KeepPicture(&w, QStringLiteral("ResponseWizard-0"));

    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Plain_Text);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Response Wizard (Step 2 of 6)"));
    EXPECT_EQ(w.edtPlainSubject->text(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
    w.btnNext->click();   // no text yet
    // The whole list of messages is compared, so a second message would fail the test as well as a
    // missing one. The list grows until it is cleared, hence the clear() before the later checks
    // of this kind.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified any text")});
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Plain_Text);
    w.memPlainText->setPlainText(QStringLiteral("%SALUTATION%\r\n\r\nOur prices are on the web site."));
    KeepPicture(&w, QStringLiteral("ResponseWizard-3"));

    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_4_HTML);
    EXPECT_EQ(w.lblHeading->text(), QStringLiteral("Edit Response Message (HTML)"));
    EXPECT_TRUE(w.rdbHTMLUseDefault->isChecked());
    EXPECT_EQ(w.edtHTMLSubject->text(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
    // The HTML page was given no text: with the default choice it shows the plain text of the page
    // before, which is why the record below holds an empty HTML body.
    EXPECT_TRUE(w.HtmlBody().contains(QStringLiteral("Our prices are on the web site.")));

    KeepPicture(&w, QStringLiteral("ResponseWizard-4"));
    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_5_Files);
    KeepPicture(&w, QStringLiteral("ResponseWizard-5"));
    w.btnNext->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_6_Options);
    EXPECT_FALSE(w.btnFinish->isEnabled());   // no name yet
    prompter.clear();
    w.btnNext->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a name for this response")});
    // The spaces are there to be removed. Leaving the page with Next trims the name to "Prices",
    // and that trimmed form is the one stored and looked up below.
    w.edtName->setText(QStringLiteral("  Prices  "));
    w.memDescription->setPlainText(QStringLiteral("Where the prices are"));
    w.hkyShortcut->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_Q));
    KeepPicture(&w, QStringLiteral("ResponseWizard-6"));
    w.btnNext->click();
    EXPECT_EQ(w.edtName->text(), QStringLiteral("Prices"));
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_7_Rules);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Response Wizard (Step 6 of 6)"));
    EXPECT_FALSE(w.rdbRulesWebFormSubject->isVisible());   // no web-form subject
    KeepPicture(&w, QStringLiteral("ResponseWizard-7"));
    EXPECT_TRUE(w.btnFinish->isEnabled());
    EXPECT_FALSE(w.btnNext->isEnabled());

    // Always for messages about prices: without a rule it may not finish.
    w.rdbRulesAlways->setChecked(true);
    prompter.clear();
    w.btnFinish->click();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have specified the option to always use this response when your rules "
                                         "are met.  However you have not specified any rules")});
    // The rule is put in the list directly, without its dialog. The item's text is the readable
    // description, while the encoded rule goes under Qt::UserRole; the Rules column is compared
    // with that encoded form further down. Created with the list as its parent, the item belongs
    // to the list and is not deleted here.
    RuleRecord rule;
    SetRuleRecord(GetRuleFieldID(QStringLiteral("MESSAGE_SUBJECT")), roContains, QStringLiteral("price"), QString(),
                  QString(), QString(), rule);
    auto *item = new QListWidgetItem(DescribeRule(rule), w.lbxRules);
    item->setData(Qt::UserRole, EncodeRule(rule));
    w.btnFinish->click();
    EXPECT_EQ(w.ModalResult(), int(mrOK));

    const int saved = ResponseIndex(QStringLiteral("Prices"));
    // The columns below are read with this index, so the test stops here if no record of that name
    // was stored.
    ASSERT_GT(saved, 0);
    EXPECT_EQ(ResponseColumn(saved, FN::Description).toString(), QStringLiteral("Where the prices are"));
    EXPECT_EQ(ResponseColumn(saved, FN::FieldName).toString(), QStringLiteral("Prices"));
    EXPECT_EQ(ResponseColumn(saved, FN::Type).toInt(), 0);
    EXPECT_EQ(ResponseColumn(saved, FN::PlainBodyType).toInt(), 2);
    EXPECT_EQ(ResponseColumn(saved, FN::PlainBodySubject).toString(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
    // The text was set with \r\n line ends. QPlainTextEdit keeps paragraphs and gives them back
    // joined by \n, so the blank line between the two texts is stored as \n\n.
    EXPECT_EQ(ResponseColumn(saved, FN::PlainBody).toString(),
              QStringLiteral("%SALUTATION%\n\nOur prices are on the web site."));
    // Type 1 goes with the choice to use the plain text, and the body stays empty: the HTML is
    // made from the plain text and no second copy is stored that could fall out of step with it. A
    // text of its own has type 2, as in the records of the later tests.
    EXPECT_EQ(ResponseColumn(saved, FN::HTMLBodyType).toInt(), 1);
    EXPECT_EQ(ResponseColumn(saved, FN::HTMLBody).toString(), QString());
    EXPECT_EQ(ResponseColumn(saved, FN::AppendOriginalMessage).toInt(), 1);
    // Ctrl+Q is stored as one number, the modifier bit 0x4000 joined with the key's code: 0x4000 |
    // 0x51 gives 0x4051.
    EXPECT_EQ(ResponseColumn(saved, FN::Shortcut).toInt(), 0x4000 | 'Q');
    EXPECT_EQ(ResponseColumn(saved, FN::RulesUsage).toInt(), 1);
    // trimmed() takes off white space around the stored rule, such as a line end, so the
    // comparison is with the one encoded rule alone.
    EXPECT_EQ(ResponseColumn(saved, FN::Rules).toString().trimmed(), EncodeRule(rule));
    EXPECT_EQ(ResponseColumn(saved, FN::UsageCount).toInt(), 0);

    // The respond window offers it at once, and as the best one for a message on prices.
    int best = -1;
    // "Your price list" contains "price", so the rule is met, and with the choice to always use it
    // then, this response must be the best one and not just one of the list.
    EXPECT_TRUE(Offered(QStringLiteral("Your price list"), best).contains(QStringLiteral("Prices")));
    EXPECT_EQ(best, saved);
    // Here the subject lacks the word while the body still asks for prices. As the rule looks at
    // the subject, the response must lose its place as the best one.
    Offered(QStringLiteral("Hello"), best);
    EXPECT_NE(best, saved);
}

// The HTML editor gets its document a while after the wizard shows (seconds
// on a busy machine). Until then the wizard shows that it is busy and its
// step buttons take no click: two clicks on Next and an Enter meanwhile
// leave it on the step it showed, for a new response and for one opened to
// be edited, and are not kept for later. Once it is ready a click is a step.
TEST_F(ResponseWizardWalk, ClicksBeforeTheEditorIsReadyAreLostNotQueued)
{
    // Both bodies have a text of their own (type 2), so in the edited round the plain-text page
    // can be left without a message and the HTML page has a stored text to show.
    const int edited = AddResponse(QStringLiteral("Prices"),
                                   {{FN::PlainBodyType, 2}, {FN::PlainBodySubject, QStringLiteral("Prices")},
                                    {FN::PlainBody, QStringLiteral("Our prices")}, {FN::HTMLBodyType, 2},
                                    {FN::HTMLBodySubject, QStringLiteral("Prices")},
                                    {FN::HTMLBody, QStringLiteral("<p>Our prices</p>")}});
    // Each round makes its own wizard, so the second one starts loading its editor afresh and is
    // again not ready when it is shown.
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "new");
        prompter.clear();
        ResponseWizard w;
        w.SetAsNew(!edit);
        if (edit) {
            ASSERT_TRUE(dm->LocateResponseByIndex(edited));
            ASSERT_TRUE(w.LoadCurrentResponse());
            w.StartAndAdvance();   // as the driver opens an edited response
        }
        // Taken before the wizard shows and after StartAndAdvance, so it is the first page for the
        // new response and the plain-text page for the edited one. The later checks compare with
        // this position, whichever page it is.
        const int step = w.StepPosition();
        w.show();
        ASSERT_FALSE(w.IsReady());   // the event loop has not run since the wizard was made
        for (QWidget *b : {w.btnPrevious, w.btnNext, w.btnFinish})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w.btnCancel->isEnabled());
        EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
        KeepPicture(&w, edit ? QStringLiteral("ResponseWizard-edit-loading") : QStringLiteral("ResponseWizard-loading"));
        // These clicks must come before anything that runs the event loop for long. Once the
        // editor has had time to load, the buttons are enabled and the clicks would rightly count
        // as steps.
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        // Enter goes to the widget with the focus as it would from the keyboard, or to the wizard
        // itself if no widget has it, since keyClick needs a widget to send to.
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
        EXPECT_EQ(w.StepPosition(), step);

        ASSERT_TRUE(WizardReady(w));
        // Ready because its editor answered, not because a wait ran out (the
        // editor sits on a page not shown yet).
        EXPECT_FALSE(services.logContains(QStringLiteral("did not answer"))) << services.log.join('\n').toStdString();
        EXPECT_FALSE(services.logContains(QStringLiteral("did not get ready")));
        EXPECT_EQ(w.StepPosition(), step);   // nothing came out later
        EXPECT_TRUE(w.btnNext->isEnabled());
        EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
        KeepPicture(&w, edit ? QStringLiteral("ResponseWizard-edit-ready") : QStringLiteral("ResponseWizard-ready"));
        // The same click as before now counts, and exactly once. The new response goes from the
        // first page to the plain text, the edited one from its filled plain-text page to the HTML
        // page, so neither step brings up a message.
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        EXPECT_EQ(w.StepPosition(), step + 1);
        EXPECT_TRUE(prompter.messages().isEmpty());
        if (edit) {
            EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_4_HTML);
            EXPECT_TRUE(w.HtmlBody().contains(QStringLiteral("Our prices")));
        }
    }
}

// A response needs at least one of the two texts. With the plain text disabled, the HTML page may
// offer neither "use the plain text" nor "no HTML", so the choice falls on a text of its own and
// the other two are disabled.
TEST_F(ResponseWizardWalk, WithoutPlainTextTheHtmlPageHasItsOwnText)
{
    ResponseWizard w;
    w.SetAsNew(true);
    w.show();
    ASSERT_TRUE(WizardReady(w));
    w.btnNext->click();
    w.memPlainText->setPlainText(QStringLiteral("Line one\r\nLine two"));
    // Disabling the plain text does not empty its box: what was typed there becomes the starting
    // text of the HTML page, with the line end turned into <BR>.
    w.rdbPlainTextDisabled->setChecked(true);
    w.btnNext->click();
    ASSERT_EQ(w.pgcWiz->currentWidget(), w.tab_4_HTML);
    EXPECT_TRUE(w.rdbHTML->isChecked());
    EXPECT_FALSE(w.rdbHTMLUseDefault->isEnabled());
    EXPECT_FALSE(w.rdbHTMLDisabled->isEnabled());
    EXPECT_TRUE(w.edtHTMLSubject->isEnabled());
    EXPECT_TRUE(w.HtmlBody().contains(QStringLiteral("Line one<BR>Line two")));
    // Back to plain text: the other choices come back.
    w.btnPrevious->click();
    w.rdbPlainText->setChecked(true);
    w.btnNext->click();
    EXPECT_TRUE(w.rdbHTMLUseDefault->isEnabled());
    // Enabling the other choices again does not change the selection: the response keeps its own
    // HTML text until the user chooses otherwise.
    EXPECT_TRUE(w.rdbHTML->isChecked());
}

namespace {

// The wizards that edit an HTML body hold their HTML editor before they are
// first shown. The engine draws through OpenGL: an editor added to a window
// already shown makes Qt make the window anew, and the window manager then
// places the new one elsewhere, so that the wizard jumps as the user reaches
// its HTML page. (The offscreen platform of the tests draws no window through
// OpenGL, so the jump itself shows only on a real display.)
// The Relevant Products step of each wizard names what the wizard makes.
TEST_F(ResponseWizardTest, TheProductsStepNamesWhatTheWizardMakes)
{
    ResponseWizard response;
    QuickTextWizard quickText;
    // Looks the button up by its object name, as the same name is used in both wizards. A wizard
    // without the button gives an empty text, which fails the comparison instead of crashing on a
    // null pointer.
    const auto caption = [](QWidget &w) {
        auto *button = w.findChild<QRadioButton *>(QStringLiteral("rdbNotProduct"));
        return button ? button->text() : QString();
    };
    EXPECT_EQ(caption(response), QStringLiteral("Not Relevant to Products: This response is always shown"));
    EXPECT_EQ(caption(quickText), QStringLiteral("Not Relevant to Products: This Quick Text is always shown"));
    // Goes straight to the page by its index in the page control, without walking the steps before
    // it.
    response.SetActivePage(response.pgcWiz->indexOf(response.tab_9_Products));
    response.show();
    KeepPicture(&response, QStringLiteral("ResponseWizard-products"));
}

// Both wizards are looked at straight after their construction and are not shown here.
// WA_WState_Created is set once Qt has made the native window, so its absence together with an
// HtmlEditor among the children proves that the editor came first.
TEST_F(ResponseWizardTest, TheWizardsWithAnHtmlPageHoldTheirEditorBeforeTheyShow)
{
    ResponseWizard response;
    QuickTextWizard quickText;
    // The casts give both pointers the one type QWidget *; a braced list with two different
    // pointer types would not compile in a range-for.
    for (QWidget *w : {static_cast<QWidget *>(&response), static_cast<QWidget *>(&quickText)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->testAttribute(Qt::WA_WState_Created));
        EXPECT_NE(w->findChild<HtmlEditor *>(), nullptr);
    }
}

} // namespace

// Arriving on the HTML page with the plain text as its default, then
// choosing a text of its own: the HTML editor takes typing.
TEST_F(ResponseWizardWalk, ChoosingItsOwnHtmlTextLetsTheHtmlEditorBeUsed)
{
    // While the page follows the plain text its editor is disabled, since typing there would have
    // no effect on the default. Choosing rdbHTML must enable the editor and the subject at once,
    // without leaving the page and coming back.
    ResponseWizard w;
    w.SetAsNew(true);
    w.show();
    ASSERT_TRUE(WizardReady(w));
    w.btnNext->click();
    w.memPlainText->setPlainText(QStringLiteral("Hello"));
    w.btnNext->click();
    ASSERT_EQ(w.pgcWiz->currentWidget(), w.tab_4_HTML);
    ASSERT_TRUE(w.rdbHTMLUseDefault->isChecked());
    ASSERT_NE(w.HTMLEditor, nullptr);
    EXPECT_FALSE(w.HTMLEditor->isEnabled());
    w.rdbHTML->setChecked(true);
    EXPECT_TRUE(w.HTMLEditor->isEnabled());
    EXPECT_TRUE(w.edtHTMLSubject->isEnabled());
}

// The HTML page shows its text in the font a reply made from the response
// is written and sent in, and so does the preview of the reply: the
// desktop's font, or the one chosen in the Options; whether the page shows
// the plain text as HTML or a text of its own.
TEST_F(ResponseWizardWalk, TheHtmlPageAndItsPreviewShowTheRepliesFont)
{
    // Built in the same form as the result of DrawnFont, the family, a bar and the size in points,
    // so that the two can be compared as plain strings.
    const QString desktop = DesktopFontFamily() + QLatin1Char('|') + QString::number(DesktopFontPointSize());
    // An empty name with size 0 means that no font is chosen and the desktop's one applies. The
    // third case is what shows that the option is followed: DejaVu Serif in 14 points must come
    // out as "DejaVu Serif|14".
    const struct {
        const char *name;
        QString fontName;
        int fontSize;
        bool ownText;
        QString shown;   // "family|points"
    } cases[] = {
        {"the desktop's font, the plain text", QString(), 0, false, desktop},
        {"the desktop's font, a text of its own", QString(), 0, true, desktop},
        {"a font chosen in the Options", QStringLiteral("DejaVu Serif"), 14, true, QStringLiteral("DejaVu Serif|14")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The options are set in each round, before the wizard is made, so the font of one case
        // does not carry over into the next and the editor starts out with the right one.
        Options().DefaultFontName = c.fontName;
        Options().DefaultFontSize = c.fontSize;
        const int index = AddResponse(
            QString::fromLatin1(c.name),
            {{FN::PlainBody, QStringLiteral("Thank you for contacting us.")},
             {FN::PlainBodySubject, QStringLiteral("RE: %MESSAGE_SUBJECT%")},
             {FN::HTMLBodySubject, QStringLiteral("RE: %MESSAGE_SUBJECT%")},
             {FN::PlainBodyType, 2},
             {FN::HTMLBody, QStringLiteral("<html><body><p id=t>Thank you for contacting <b>us</b>.</p></body></html>")},
             {FN::HTMLBodyType, c.ownText ? 2 : 1}});
        const std::unique_ptr<ResponseWizard> w = Load(index, false);
        w->show();
        ASSERT_TRUE(WizardReady(*w));
        // At most five steps: a page that refuses Next would otherwise keep the loop going for
        // ever. The check after it then fails and prints the page reached and the messages shown,
        // which tell why.
        for (int step = 0; step < 5 && w->pgcWiz->currentWidget() != w->tab_4_HTML; ++step)
            w->btnNext->click();
        ASSERT_EQ(w->pgcWiz->currentWidget(), w->tab_4_HTML)
            << w->pgcWiz->currentWidget()->objectName().toStdString() << prompter.messages().join('|').toStdString();
        ASSERT_EQ(w->rdbHTML->isChecked(), c.ownText);
        ASSERT_TRUE(WaitFor([&] { return w->HTMLEditor->IsReady(); }));
        // The id t belongs to the response's own HTML. When the page shows the plain text instead,
        // that paragraph cannot be relied on, so the font is read from the body.
        EXPECT_EQ(DrawnFont(w->HTMLEditor, c.ownText ? QStringLiteral("#t") : QStringLiteral("body")), c.shown);

        // The preview of the reply.
        QString previewed;
        // Set up before the link is activated, because the preview is modal and the signal does
        // not return until it closes. The callback does its checks while the dialog is open and
        // must close it, or the test would hang there.
        WhenModal<PreviewDialog>(w.get(), [&](PreviewDialog *dlg) {
            dlg->UpdatePreview();   // (without the pause after the opening)
            MessageEditorFrame *editor = dlg->PreviewMsgEditor;
            EXPECT_TRUE(editor->HTMLMode());
            // The preview has an HTML editor of its own that loads separately from the wizard's,
            // so it needs its own wait, both for the editor and for the body to arrive in it.
            EXPECT_TRUE(WaitFor([&] { return editor->IsHTMLEditorReady() && editor->HasBody(); }, 40000));
            EXPECT_TRUE(editor->HTMLEditor->GetBodyText().contains(QLatin1String("Thank you")));
            previewed = DrawnFont(editor->HTMLEditor, QStringLiteral("p, body"));
            // c is a reference into the array, so its address minus the array's start is the
            // number of the case: 0, 1 or 2. Each case thus keeps a picture of its own.
            KeepPicture(dlg, QStringLiteral("response_wizard_preview_%1").arg(&c - cases));
            dlg->close();
        });
        Q_EMIT w->lnkHTMLPreview->linkActivated(QString());
        // previewed is empty until the callback fills it, so this also fails when the preview did
        // not open at all.
        EXPECT_EQ(previewed, c.shown);
        KeepPicture(w.get(), QStringLiteral("response_wizard_html_page_%1").arg(&c - cases));
        w->close();
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    }
}

// "Edit Text" on the plain-text page opens the body editor on the page's
// text; what the user saves there comes back to the page.
TEST_F(ResponseWizardWalk, EditTextOpensTheBodyEditorAndTakesBackTheSavedText)
{
    ResponseWizard w;
    w.SetAsNew(true);
    w.show();
    ASSERT_TRUE(WizardReady(w));
    w.btnNext->click();
    ASSERT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Plain_Text);
    w.memPlainText->setPlainText(QStringLiteral("Thanks for writing."));
    QString shownText;
    // Registered before the link opens the dialog. The text is read before anything is typed,
    // which shows what the page handed over; the cursor is then moved to the end so that the new
    // sentence follows the old one instead of going in front of it.
    WhenShown<BodyEditorDialog>([&](BodyEditorDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Response Plain Text Body"));
        shownText = dlg->Editor->GetPlainTextBody();
        dlg->Editor->TextEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(dlg->Editor->TextEditor, QStringLiteral(" We will reply soon."));
        dlg->SaveChangesClick();
    });
    Q_EMIT w.lnkPlainEdit->linkActivated(QString());
    EXPECT_EQ(shownText, QStringLiteral("Thanks for writing."));
    EXPECT_EQ(w.memPlainText->toPlainText(), QStringLiteral("Thanks for writing. We will reply soon."));
}

TEST_F(ResponseWizardTest, ChecksOfTheOptionsPageExcludeTheEditedResponse)
{
    // Three shortcuts are taken: Ctrl+Q by the response to be edited, Ctrl+R by another response
    // and Ctrl+S by a Quick Text. Responses and Quick Texts share one set of shortcuts, so the
    // wizard has to look in both tables.
    const int mine = AddResponse(QStringLiteral("Mine"), {{FN::Description, QStringLiteral("d")},
                                                          {FN::Shortcut, 0x4000 | 'Q'}});
    AddResponse(QStringLiteral("Other"), {{FN::Shortcut, 0x4000 | 'R'}});
    Add(quickTexts(), {{QStringLiteral("Name"), QStringLiteral("Snippet")}, {QStringLiteral("Shortcut"), 0x4000 | 'S'}});
    auto w = Load(mine, false);
    EXPECT_EQ(w->edtName->text(), QStringLiteral("Mine"));
    EXPECT_EQ(w->hkyShortcut->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(w->CheckPage(6, true));   // its own name and shortcut are free for it

    // Each refused case spoils one thing in an otherwise good page. "OTHER" differs from the
    // stored "Other" in case alone, so names are compared without regard to case; a description of
    // one space counts as none. The last case, with the unused Ctrl+T, has an empty message and
    // must pass.
    const struct {
        const char *name, *description;
        QKeySequence keys;
        const char *message;
    } cases[] = {
        {"OTHER", "d", QKeySequence(), "You already have a response of the name, OTHER.  Please specify a new name"},
        {"Mine", " ", QKeySequence(), "You have not specified a description of this response"},
        {"Mi:ne", "d", QKeySequence(),
         "A Response name cannot contain any of the following characters:\r\n\\ / : * ? \" < > |"},
        {"Mine", "d", QKeySequence(Qt::CTRL | Qt::Key_R),
         "This keyboard shortcut is already used by the response, Other.  Please specify a new keyboard shortcut."},
        {"Mine", "d", QKeySequence(Qt::CTRL | Qt::Key_S),
         "This keyboard shortcut is already used by the Quick Text item, Snippet.  Please specify a new keyboard "
         "shortcut."},
        {"Mine", "d", QKeySequence(Qt::CTRL | Qt::Key_T), ""},
    };
    for (const auto &c : cases) {
        prompter.clear();
        w->edtName->setText(QString::fromLatin1(c.name));
        w->memDescription->setPlainText(QString::fromLatin1(c.description));
        w->hkyShortcut->setKeySequence(c.keys);
        // An empty message in the table stands for a page that is accepted, so the one column
        // gives both the expected result and the expected text.
        EXPECT_EQ(w->CheckPage(6, true), !*c.message) << c.name;
        EXPECT_EQ(prompter.messages().join('|'), QString::fromLatin1(c.message)) << c.name;
    }

    // A copy opens without name and description and is stored as a new
    // record; it may take neither the name nor the shortcut of its original.
    auto copy = Load(mine, true);
    EXPECT_TRUE(copy->edtName->text().isEmpty());
    EXPECT_TRUE(copy->memDescription->toPlainText().isEmpty());
    copy->edtName->setText(QStringLiteral("Mine"));
    copy->memDescription->setPlainText(QStringLiteral("d"));
    EXPECT_FALSE(copy->CheckPage(6, false));
    copy->edtName->setText(QStringLiteral("Mine too"));
    // The copy keeps the shortcut of its original although its name and description start empty.
    // With the name now free, the refusal that follows can come from the shortcut, and clearing it
    // lets the page pass.
    EXPECT_EQ(copy->hkyShortcut->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(copy->CheckPage(6, false));
    copy->hkyShortcut->clear();
    ASSERT_TRUE(copy->CheckPage(6, false));
    copy->memPlainText->setPlainText(QStringLiteral("Text"));
    copy->FinishNow();
    // Three records: Mine, Other and the copy. The Quick Text is in a table of its own. The two
    // checks after it make sure that the original was not overwritten by its copy.
    EXPECT_EQ(RowCount(QStringLiteral("Responses")), 3);
    EXPECT_EQ(ResponseColumn(mine, FN::Name).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(ResponseColumn(mine, FN::Shortcut).toInt(), 0x4000 | 'Q');
}

TEST_F(ResponseWizardWalk, TrainingReadsTheFieldsAndACopyGuessesTheReplySources)
{
    // Four lines have the form "name: value" and the fifth has no colon, so training must find
    // exactly four fields, in the order of the lines, and pass over the last line.
    const QString example = QStringLiteral("Email: jane@example.com\r\nFullname: Jane Smith\r\nSurname: Smith\r\n"
                                           "Comments: Please call me\r\nno field on this line");
    {
        // A brand-new response learns the fields but guesses nothing.
        ResponseWizard w;
        w.SetAsNew(true);
        w.show();
        ASSERT_TRUE(WizardReady(w));
        // A web-form reply has two pages more than an e-mail reply, the training and the format of
        // the form, so the count of steps goes from 6 to 8.
        w.rdbWebFormReply->click();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Response Wizard (Step 1 of 8)"));
        w.btnNext->click();
        EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_1_Web_Form_Training);
        KeepPicture(&w, QStringLiteral("ResponseWizard-1"));
        w.btnTrain->click();
        EXPECT_EQ(prompter.messages().last(),
                  QStringLiteral("You have not pasted the body of an example web form message into the text box."));
        w.memWebFormExample->setPlainText(example);
        w.btnTrain->click();
        EXPECT_EQ(Items(w.lbxWebFormFields), (QStringList{"Email", "Fullname", "Surname", "Comments"}));
        EXPECT_FALSE(w.btnTrain->isEnabled());
        EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_2_Web_Form_Format);   // training moves on
        KeepPicture(&w, QStringLiteral("ResponseWizard-2"));
        // The form has an Email field, yet a new response stays on the first entry, the sending
        // address. The copy further down does pick the field, so the two must not be made alike.
        EXPECT_EQ(w.cmbReplyEmail->currentIndex(), 0);
        EXPECT_EQ(w.cmbReplyEmail->currentText(), QStringLiteral("Use Sending Email"));
        EXPECT_EQ(w.cmbReplyFullName->currentIndex(), 0);
        EXPECT_EQ(w.cmbReplyFullName->currentText(), QStringLiteral("Use Sending Full Name"));
        // With more than one field the training page drops out of the steps.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Response Wizard (Step 2 of 7)"));
    }
    // A copy of an e-mail reply guesses the address and name fields.
    const int mail = AddResponse(QStringLiteral("Mail"), {{FN::Type, 0}, {FN::PlainBodyType, 2}});
    auto w = Load(mail, true);
    w->rdbWebFormReply->click();
    w->cmbTrainingDelimiter->setCurrentText(QStringLiteral(":"));
    w->memWebFormExample->setPlainText(example);
    w->Train();
    // Both "Fullname" and "Surname" could serve as a name; the full name is the one taken.
    EXPECT_EQ(w->cmbReplyEmail->currentData().toString(), QStringLiteral("Email"));
    EXPECT_EQ(w->cmbReplyFullName->currentData().toString(), QStringLiteral("Fullname"));
    EXPECT_EQ(w->cmbReplyFullName->itemText(0), QStringLiteral("None"));

    // A separator that splits no line.
    prompter.clear();
    // No line of the example contains "=", so nothing is found. The message names the separator
    // that was tried, and the Train button stays enabled so that the user can correct it and train
    // again.
    w->cmbTrainingDelimiter->setCurrentText(QStringLiteral("="));
    w->Train();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("There were no fields located in the message text that you specified.\r\n\r\n"
                                         "Check that the field separation character that you specified (=) is "
                                         "correct")});
    EXPECT_TRUE(w->btnTrain->isEnabled());
}

// The wizard is filled without being shown and finished directly. The same check of the columns
// then runs three times, on the record as saved, after the database is opened again, and after the
// trip through a record file, so a value lost on one of these ways is found there.
TEST_F(ResponseWizardTest, ATabSeparatorTrainsStoresAndSurvivesRestartAndRecordFiles)
{
    ResponseWizard w;
    w.SetAsNew(true);
    w.rdbWebFormReply->click();
    w.cmbTrainingDelimiter->setCurrentText(QStringLiteral("Tab"));
    EXPECT_EQ(w.cmbDelimiter->currentText(), QStringLiteral("Tab"));   // the two follow each other
    // A field's name runs up to the tab, so "Order No" keeps its space. In the response's text the
    // same field is written ORDER_NO.
    w.memWebFormExample->setPlainText(QStringLiteral("Email\tjane@example.com\r\nOrder No\t1234"));
    w.Train();
    EXPECT_EQ(Items(w.lbxWebFormFields), (QStringList{"Email", "Order No"}));
    SelectComboValue(w.cmbReplyEmail, QStringLiteral("Email"));
    w.chkWebFormSubject->setChecked(true);
    w.edtWebFormSubject->setText(QStringLiteral("Order form"));
    w.memPlainText->setPlainText(QStringLiteral("Thank you for order %MESSAGE_WEB_FORM_FIELD:ORDER_NO%."));
    w.edtName->setText(QStringLiteral("Order reply"));
    w.memDescription->setPlainText(QStringLiteral("Web orders"));
    w.hkyShortcut->setKeySequence(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F5));
    AddFileItem(w.lbxFiles, QStringLiteral("%DATABASE_FOLDER%\\terms.pdf"));
    w.rdbRulesWebFormSubject->setChecked(true);
    w.FinishNow();
    const int saved = ResponseIndex(QStringLiteral("Order reply"));
    ASSERT_GT(saved, 0) << prompter.messages().join('|').toStdString();

    // Takes the index as a parameter because the imported record may get a new one. The separator
    // is stored as the tab character itself and not as the word "Tab" the box shows. Alt+Shift+F5
    // is 0x8000 | 0x2000 | 0x74, which makes 0xA074. The types and uses are those of a web-form
    // reply with a rule on its subject: 1 and 2, where the first test's e-mail reply has 0 and 1.
    const auto check = [&](int index) {
        EXPECT_EQ(ResponseColumn(index, FN::Type).toInt(), 1);
        EXPECT_EQ(ResponseColumn(index, FN::WebFormDelimiter).toString(), QStringLiteral("\t"));
        EXPECT_EQ(ResponseColumn(index, FN::WebFormFields).toString().split('\n', Qt::SkipEmptyParts).size(), 2);
        EXPECT_EQ(ResponseColumn(index, FN::WebFormEmail).toString(), QStringLiteral("Email"));
        EXPECT_EQ(ResponseColumn(index, FN::WebFormSubject).toString(), QStringLiteral("Order form"));
        EXPECT_EQ(ResponseColumn(index, FN::RulesUsage).toInt(), 2);
        EXPECT_EQ(ResponseColumn(index, FN::AppendOriginalMessage).toInt(), 0);
        EXPECT_EQ(ResponseColumn(index, FN::Shortcut).toInt(), 0x8000 | 0x2000 | 0x74);
        EXPECT_TRUE(ResponseColumn(index, FN::Attachments).toString().contains(QStringLiteral("terms.pdf")));
    };
    check(saved);

    // A restart keeps it, and the wizard shows the separator as "Tab" again.
    dm.reset();
    dm = std::make_unique<DataModule>();
    dm->OpenDatabase(dbFolder(), false);
    ASSERT_TRUE(dm->DatabaseOpen());
    check(saved);
    {
        auto again = Load(saved, false);
        EXPECT_EQ(again->cmbDelimiter->currentText(), QStringLiteral("Tab"));
        EXPECT_EQ(again->hkyShortcut->keySequence(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F5));
        EXPECT_EQ(again->cmbReplyEmail->currentData().toString(), QStringLiteral("Email"));
    }

    // Exported to a record file, deleted and imported: the same response.
    const QString folder = dir.path() + QStringLiteral("/export/");
    QDir().mkpath(folder);
    ASSERT_TRUE(dm->LocateResponseByIndex(saved));
    ASSERT_TRUE(ExportCurrentResponse(folder, 0));
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.krs")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The record is deleted by SQL, past the table object, so tblResponses has to be refreshed
    // before the import or it could still hold the deleted record.
    db().ExecSql(QStringLiteral("DELETE FROM Responses WHERE \"Index\" = ?"), {saved});
    dm->tblResponses->Refresh();
    ASSERT_TRUE(ImportResponseFile(folder + files.first(), 0));
    // Looked up again by name, since nothing promises the imported record its old index.
    const int imported = ResponseIndex(QStringLiteral("Order reply"));
    ASSERT_GT(imported, 0);
    check(imported);
    EXPECT_EQ(ResponseColumn(imported, FN::PlainBody).toString().trimmed(),
              QStringLiteral("Thank you for order %MESSAGE_WEB_FORM_FIELD:ORDER_NO%."));
}

TEST_F(ResponseWizardWalk, TheDriverOpensANewResponseOnItsTextAndReturnsTheSavedOne)
{
    AddResponse(QStringLiteral("General"));
    bool onPlainPage = false;
    // CreateResponseFromText runs the wizard and returns when it is closed, so what the user does
    // has to be registered beforehand. onPlainPage is set in here alone and thus also tells that
    // the wizard came up and got ready.
    WhenShown<ResponseWizard>([&](ResponseWizard &w) {
        if (!WizardReady(w))
            return;
        onPlainPage = w.pgcWiz->currentWidget() == w.tab_3_Plain_Text;
        EXPECT_EQ(w.memPlainText->toPlainText(),
                  QStringLiteral("%SALUTATION%\n\n%START%Please see the attached form.\n\n%PROFILE_SIGNATURE%"));
        EXPECT_EQ(w.edtPlainSubject->text(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
        w.edtName->setText(QStringLiteral("Form"));
        w.memDescription->setPlainText(QStringLiteral("The form"));
        EXPECT_TRUE(w.btnFinish->isEnabled());
        w.btnFinish->click();
    });
    EXPECT_TRUE(CreateResponseFromText(-1, QString(), QStringLiteral("Please see the attached form.")));
    EXPECT_TRUE(onPlainPage);
    // The count takes in the HTML type as well: the response was finished from the plain-text
    // page, without a visit to the HTML page, and must still be stored with the HTML that follows
    // the plain text.
    EXPECT_EQ(RowCount(QStringLiteral("Responses"), QStringLiteral("Name = 'Form' AND HTMLBodyType = 1")), 1);

    // Cancelling a new response after its first pages asks first.
    WhenShown<ResponseWizard>([&](ResponseWizard &w) {
        if (!WizardReady(w))
            return;
        w.btnNext->click();
        w.btnNext->click();
        // The question is answered twice: No leaves the wizard open with its pages, Yes closes it.
        // That is why the same question is expected twice after the call, which returns false as
        // nothing was created.
        prompter.answer(mrNo);
        w.btnCancel->click();
        EXPECT_TRUE(w.isVisible());
        prompter.answer(mrYes);
        w.btnCancel->click();
    });
    prompter.clear();
    EXPECT_FALSE(CreateResponseFromText(-1, QString(), QStringLiteral("Another text")));
    EXPECT_EQ(prompter.messages(),
              QStringList(2, QStringLiteral("Are you sure you want to cancel the creation of your Response?")));
}

// Creating and editing a response run the one wizard, captioned as it is
// named ("Create Response Wizard", also when an existing response is edited),
// and its boxes open on the starts of long values.
TEST_F(ResponseWizardWalk, CreatingAndEditingShowTheWizardsCaptionAndTheStartsOfLongValues)
{
    // Both values are meant to be longer than their boxes. A line edit that is given a text puts
    // its cursor at the end and scrolls there, so the boxes show the start just when the cursor is
    // set back to 0.
    const QString subject = QStringLiteral("RE: Your order of the spring catalogue and the delivery dates we promised");
    const QString name = QStringLiteral("Delivery dates of the spring catalogue orders for customers abroad");
    const int index = AddResponse(name, {{FN::Description, QStringLiteral("Dates")},
                                         {FN::PlainBody, QStringLiteral("They ship in May.")},
                                         {FN::PlainBodySubject, subject},
                                         {FN::PlainBodyType, 2},
                                         {FN::HTMLBodyType, 1}});
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "create");
        QStringList captions;
        WhenShown<ResponseWizard>([&](ResponseWizard &w) {
            if (!WizardReady(w))
                return;
            captions << w.windowTitle();
            EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_3_Plain_Text);
            if (edit) {
                EXPECT_EQ(w.edtPlainSubject->text(), subject);
                EXPECT_EQ(w.edtPlainSubject->cursorPosition(), 0);
            }
            // Back to step 1 and then four times Next: plain text, HTML, files, options, which is
            // step 5 of 6. Each page on the way has to accept what it holds, so the created
            // response needs its text too.
            w.btnPrevious->click();
            captions << w.windowTitle() + QLatin1Char('|') + w.lblHeading->text();
            for (int i = 0; i < 4; ++i)
                w.btnNext->click();
            ASSERT_EQ(w.pgcWiz->currentWidget(), w.tab_6_Options);
            captions << w.windowTitle();
            if (edit) {
                EXPECT_EQ(w.edtName->text(), name);
                EXPECT_EQ(w.edtName->cursorPosition(), 0);
                EXPECT_EQ(w.edtHTMLSubject->cursorPosition(), 0);
                KeepScreenshot(w.grab().toImage(), QStringLiteral("ResponseWizardEditOptions"));
            }
            prompter.answer(mrYes);
            w.btnCancel->click();
        });
        if (edit)
            EXPECT_FALSE(EditResponse(index));
        else
            EXPECT_FALSE(CreateResponseFromText(-1, QString(), QStringLiteral("Thank you.")));
        // Compared after the wizard has closed. If the callback returned early, entries are
        // missing from the list and the comparison fails, so a wizard that did not get ready is
        // not taken for a success.
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Create Response Wizard (Step 2 of 6)"),
                                         QStringLiteral("Create Response Wizard (Step 1 of 6)|Create Response Wizard"),
                                         QStringLiteral("Create Response Wizard (Step 5 of 6)")}));
    }
}

// A stored shortcut is one number: the key's code in the low byte, with 0x2000 for Shift, 0x4000
// for Ctrl and 0x8000 for Alt. Alt+Shift+Delete is 0x8000 | 0x2000 | 0x2E, or 0xA02E. Each row is
// converted both ways. Needs no database, hence no fixture.
TEST(ShortcutKeys, StoredShortcutsAndKeySequencesConvertBothWays)
{
    const struct {
        QKeySequence keys;
        int stored;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Q), 0x4000 | 'Q'},
        {QKeySequence(Qt::Key_F5), 0x74},
        {QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Delete), 0x8000 | 0x2000 | 0x2E},
        {QKeySequence(Qt::CTRL | Qt::Key_7), 0x4000 | '7'},
        {QKeySequence(Qt::Key_Space), 0x20},
        {QKeySequence(Qt::SHIFT | Qt::Key_F24), 0x2000 | 0x87},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeySequenceToShortcut(c.keys), c.stored) << c.keys.toString().toStdString();
        EXPECT_EQ(ShortcutToKeySequence(c.stored), c.keys) << c.stored;
    }
    // From here on the conversions are checked in one direction. What has no counterpart becomes
    // "no shortcut", 0 or an empty sequence, and drops its modifiers too: Ctrl with an unknown key
    // must not be stored as a bare 0x4000.
    EXPECT_EQ(KeySequenceToShortcut(QKeySequence(Qt::Key_Enter)), 0x0D);
    EXPECT_EQ(KeySequenceToShortcut(QKeySequence(Qt::CTRL | Qt::Key_Menu)), 0);   // a key without a stored code
    EXPECT_EQ(KeySequenceToShortcut(QKeySequence()), 0);
    EXPECT_TRUE(ShortcutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortcutToKeySequence(0x4000 | 0xFF).isEmpty());
    EXPECT_EQ(ShortcutToKeySequence(0x4000 | 0x61), QKeySequence(Qt::CTRL | Qt::Key_1));   // the number pad's 1
}

// A blank line among the stored attachments is no file: the list shows the
// files only (as the quick-text wizard's does).
TEST_F(ResponseWizardTest, ABlankLineAmongTheStoredAttachmentsIsNoFile)
{
    // Split at the line ends this gives four pieces, a.pdf, an empty one, b.pdf and another empty
    // one after the last line end; two files must remain.
    const int index = AddResponse(QStringLiteral("Files"), {{FN::Attachments, QStringLiteral("/tmp/a.pdf\r\n\r\n/tmp/b.pdf\r\n")}});
    auto w = Load(index, false);
    EXPECT_EQ(Items(w->lbxFiles), (QStringList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")}));
}

// In both wizards "Remove File" waits for a selected file, and the shortcut
// box takes one key chord: it shows "Ctrl+Alt+1" (not "Ctrl+Alt+1, ...")
// at once, and the next chord typed replaces it.
TEST_F(ResponseWizardTest, RemoveFileWaitsForASelectionAndAShortcutIsOneChord)
{
    ResponseWizard response;
    response.SetAsNew(true);
    QuickTextWizard quickText;
    // Both wizards share the base class TextItemWizard, which has the list, the buttons and the
    // shortcut box. Their pages have different names, so the table brings each wizard's own pages
    // along.
    const struct {
        const char *what;
        TextItemWizard *w;
        QWidget *files, *options;
    } rows[] = {{"response", &response, response.tab_5_Files, response.tab_6_Options},
                {"quick text", &quickText, quickText.tab_3_Files, quickText.tab_5_Options}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TextItemWizard &w = *row.w;
        w.show();
        w.pgcWiz->setCurrentWidget(row.files);
        QListWidget *list = w.lbxFiles;
        EXPECT_FALSE(w.btnRemoveFile->isEnabled());   // an empty list
        const QStringList files{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf"), QStringLiteral("/tmp/c.pdf"),
                                QStringLiteral("/tmp/d.pdf")};
        prompter.answerFiles(files);
        w.btnAddFiles->click();
        ASSERT_EQ(Items(list), files);
        EXPECT_FALSE(w.btnRemoveFile->isEnabled());   // nothing selected yet
        KeepPicture(&w, QStringLiteral("Wizard-files-%1").arg(QString::fromLatin1(row.what).section(QLatin1Char(' '), 0, 0)));
        // The click goes to the viewport, because that is the widget of a list view that receives
        // the mouse, and visualItemRect is given in its coordinates.
        auto clickRow = [list](int r) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(r)).center());
        };
        // The middle, the last, then the first file.
        const struct {
            int row;
            QStringList left;
        } removals[] = {{1, {"/tmp/a.pdf", "/tmp/c.pdf", "/tmp/d.pdf"}},
                        {2, {"/tmp/a.pdf", "/tmp/c.pdf"}},
                        {0, {"/tmp/c.pdf"}},
                        {0, {}}};
        for (const auto &r : removals) {
            clickRow(r.row);
            ASSERT_TRUE(w.btnRemoveFile->isEnabled()) << r.row;
            QTest::mouseClick(w.btnRemoveFile, Qt::LeftButton);
            EXPECT_EQ(Items(list), r.left);
            // After a removal Qt may make a neighbour the current item. The button has to agree
            // with that state, whichever it is; on the emptied list there is no current item,
            // hence the test for null first.
            QListWidgetItem *current = list->currentItem();
            EXPECT_EQ(w.btnRemoveFile->isEnabled(), current && current->isSelected());
        }
        EXPECT_FALSE(w.btnRemoveFile->isEnabled());

        w.pgcWiz->setCurrentWidget(row.options);
        QKeySequenceEdit *edit = w.hkyShortcut;
        // QKeySequenceEdit shows its keys in a line edit inside it. The test reads that text too,
        // since the sequence could be right while the box still displays the "..." of an
        // unfinished one.
        auto *shown = edit->findChild<QLineEdit *>();
        ASSERT_NE(shown, nullptr);
        w.activateWindow();
        // A widget has the keyboard focus only in an active window, so the checks of the focus
        // below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(edit->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1));
        EXPECT_EQ(shown->text(), QStringLiteral("Ctrl+Alt+1"));
        EXPECT_TRUE(edit->hasFocus());
        // By default QKeySequenceEdit collects several chords in one sequence. Here the second
        // chord has to replace the first: Ctrl+Alt+2 alone, and not Ctrl+Alt+1 followed by it.
        QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(edit->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2));
        EXPECT_EQ(shown->text(), QStringLiteral("Ctrl+Alt+2"));
        // Backspace or Delete alone empties the box: no shortcut.
        for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
            // A chord is typed before each of the two keys, so that the box has something to lose
            // and is not found empty merely because it already was.
            QTest::keyClick(edit, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
            QTest::keyClick(edit, key);
            EXPECT_TRUE(edit->keySequence().isEmpty()) << edit->keySequence().toString().toStdString();
            EXPECT_TRUE(shown->text().isEmpty()) << shown->text().toStdString();
        }
        QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        KeepPicture(&w, QStringLiteral("Wizard-shortcut-%1").arg(QString::fromLatin1(row.what).section(QLatin1Char(' '), 0, 0)));
        w.hide();
    }
}

TEST_F(ResponseWizardTest, AttachmentButtonsAndTheWebFormFieldList)
{
    ResponseWizard w;
    w.SetAsNew(true);
    w.show();
    // The path is in the test's own folder but no such file is made, so the wizard gets a file
    // name it cannot find.
    const QString missing = dir.path() + QStringLiteral("/gone.pdf");
    prompter.answerFiles({missing});
    w.btnAddFiles->click();
    // The chooser is the respond window's "Attach File" one, for any file.
    ASSERT_FALSE(prompter.calls().isEmpty());
    EXPECT_EQ(prompter.calls().last().what, QStringLiteral("openmany"));
    EXPECT_EQ(prompter.calls().last().caption, QStringLiteral("Attach File"));
    EXPECT_EQ(prompter.calls().last().filter, QStringLiteral("All Files (*.*)|*.*"));
    WhenShown<SpecifyTextDialog>([](SpecifyTextDialog &d) {
        d.edtText->setText(QStringLiteral("%DATABASE_FOLDER%\\terms.pdf"));
        d.btnOK->click();
    });
    w.btnAddCustomFile->click();
    ASSERT_EQ(Items(w.lbxFiles), (QStringList{missing, QStringLiteral("%DATABASE_FOLDER%\\terms.pdf")}));
    EXPECT_TRUE(w.lbxFiles->item(0)->font().italic());    // a file that is not there
    EXPECT_FALSE(w.lbxFiles->item(1)->font().italic());   // a name made of fields is not looked for

    prompter.clear();
    // setCurrentItem(nullptr) takes the selection away, so Modify has no file to work on and must
    // say so instead of opening the chooser.
    w.lbxFiles->setCurrentItem(nullptr);
    w.btnModifyFile->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Please select a file.")});
    Q_EMIT w.lbxFiles->itemDoubleClicked(w.lbxFiles->item(0));
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("The file, %1, could not be located!").arg(missing));
    // Modify Filename... opens the same chooser on the file.
    w.lbxFiles->setCurrentRow(0);
    prompter.clear();
    // The chooser is cancelled, so the entry must keep its name. Row 0 stays selected, and it is
    // the one that Remove File takes out next.
    prompter.answerCancel();
    w.btnModifyFile->click();
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().what, QStringLiteral("open"));
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Attach File"));
    EXPECT_EQ(prompter.calls().first().filter, QStringLiteral("All Files (*.*)|*.*"));
    EXPECT_EQ(Items(w.lbxFiles).first(), missing);
    w.btnRemoveFile->click();
    EXPECT_EQ(Items(w.lbxFiles), QStringList{QStringLiteral("%DATABASE_FOLDER%\\terms.pdf")});

    // The field list edited by hand, after a warning; Retrain goes back to the training page.
    w.rdbWebFormReply->click();
    prompter.clear();
    prompter.answer(mrYes);
    // The typed list has an empty line at its end and its names in the order Order, E-Mail
    // Address. The field list must come back without the empty line and with E-Mail Address first,
    // and the reply address box must offer the new fields.
    WhenShown<EditEntriesDialog>([](EditEntriesDialog &d) {
        d.Memo1->setPlainText(QStringLiteral("Order\nE-Mail Address\n\n"));
        d.btnOK->click();
    });
    w.btnEditFieldList->click();
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("Editing the web form message fields directly is not recommended.")));
    EXPECT_EQ(Items(w.lbxWebFormFields), (QStringList{"E-Mail Address", "Order"}));
    EXPECT_EQ(w.cmbReplyEmail->count(), 3);   // the sender's own address and the two fields
    w.btnRetrain->click();
    EXPECT_EQ(w.pgcWiz->currentWidget(), w.tab_1_Web_Form_Training);
    EXPECT_TRUE(w.btnTrain->isEnabled());
}

} // namespace
