// The response composer panel, driven offscreen as a user would.
#include "../htmledit/EditorFixture.h"
#include "KeptScreenshot.h"
#include "ReplyFixture.h"
#include "SendTestSupport.h"
#include "data/AttachmentSets.h"
#include "respond/EditorRoutines.h"
#include "fields/MessageRules.h"
#include "mail/RuleRecords.h"
#include "mail/SendingModule.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/CheckedComboBox.h"
#include "respond/ui/RespondContext.h"
#include "respond/ui/AttachmentsFrame.h"
#include "shared/ui/NoFocusListBox.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/ResponseComposer.h"
#include "fields/ui/SelectFieldDialog.h"
#include "shared/ui/FontComboBox.h"
#include "shared/ui/GlyphButton.h"
#include "WhenModal.h"
#include "WhenShown.h"
#include "SettledReply.h"
#include "fields/ui/ResponseWizard.h"
#include "htmledit/ui/ImagePropertiesDialog.h"
#include "platform/RegistryStore.h"
#include "respond/EditorSpelling.h"
#include "respond/ui/SpellingDialog.h"
#include "settings/SettingsFile.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/PriorityToolBar.h"
#include "shared/FileRoutines.h"
#include "shared/ui/UrlTextEdit.h"

#include <QAction>
#include <QImage>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {
// The respond window as the panel sees it.
class FakeRespondContext : public RespondContext {
public:
    // Borrowed pointer to the fixture's view. The accessors below dereference it without a null
    // check, so it has to be set before a composer is built on this context. Tests change the
    // view's fields and call UpdateSelection to present a different message.
    FakeComposerView *v = nullptr;
    QString caption;
    // Holds the flag of each MessageProcessedMoveToNext call in order. Tests compare the whole
    // list, so QList{false} asserts both that the panel moved on exactly once and which flag it
    // passed.
    QList<bool> movedOn;
    // Plain call counters for GoToNextMessage and CloseWindow. Nothing is really opened or closed,
    // so the panel stays usable after a test has made it ask for either.
    int nextCalls = 0, closed = 0;
    // Kept here and not in the view, so the panel's SetOriginalPending is seen by the next
    // IsOriginalPending without touching the view's data.
    bool pending = false;
    SmtpAddress defaultSender;

    int Mode() const override { return v->mode; }
    Table *SourceTable() const override { return v->source; }
    qint64 MessageIndex() const override { return v->messageIndex; }
    qint64 OutboxIndex() const override { return v->outboxIndex; }
    // The current table and index are the same as the source ones above: in this fake the message
    // being answered is also the one selected.
    Table *GetCurrentTable() const override { return v->source; }
    qint64 GetCurrentMessageIndex() const override { return v->messageIndex; }
    SmtpAddress DefaultSender() const override { return defaultSender; }
    bool HasOriginalMessage() const override { return v->hasOriginal; }
    OutgoingMessage GetOriginalMessage() const override { return v->original; }
    QStringList GetOriginalToList() const override { return v->originalTo; }
    QStringList GetOriginalCcList() const override { return v->originalCc; }
    QStringList GetOriginalAttachments() const override { return v->originalAttachments; }
    double GetOriginalDate() const override { return v->originalDate; }
    qint64 GetOriginalInternalMessageID() const override { return v->originalInternalId; }
    int GetOriginalFlag() const override { return v->originalFlag; }
    QString GetOriginalHeader() const override { return v->originalHeader; }
    bool IsOriginalPending() const override { return pending; }
    void SetOriginalPending(bool value) override { pending = value; }
    SmtpAddress GetOriginalSenderAddress() const override { return v->originalSender; }
    // Fills only Subject and Body, and leaves the other rule fields at their defaults. A response
    // rule used in these tests should therefore look at the subject or the body, as the "order"
    // subject rule further down does.
    MsgFieldsForRuleEval GetOriginalRuleFields() const override
    {
        MsgFieldsForRuleEval fields;
        fields.Subject = v->original.Subject;
        fields.Body = OutgoingMessagePlainText(v->original);
        return fields;
    }
    BayesTokenDocument &BayesDocument() override { return v->bayes; }
    void SetCaption(const QString &text) override { caption = text; }
    void RefreshQuickText(bool) override {}
    void ReloadQuickTexts() override {}
    void RefreshSearch() override {}
    void ApplyDockAnimationSpeed() override {}
    void MessageProcessedMoveToNext(bool advance) override { movedOn.append(advance); }
    // Reports that there is no next message after counting the call. The panel answers that by
    // calling CloseWindow, which is how the "Next" test gets nextCalls 1 and closed 1 from a
    // single trigger.
    bool GoToNextMessage(bool) override
    {
        ++nextCalls;
        return false;
    }
    bool GoToPreviousMessage() override { return false; }
    void CloseWindow() override { ++closed; }
};

// Strips the mnemonic ampersands from a copy of the text, so the action itself keeps them. A null
// action gives "<missing>", which turns an unknown object name into a failed comparison and not a
// crash.
QString Caption(QAction *a) { return a ? a->text().remove(QLatin1Char('&')) : QStringLiteral("<missing>"); }

// Builds a composer on the fake context with two stored responses and one inbox message, but loads
// nothing into it. A test first sets the options and view it needs, then calls UpdateSelection to
// load the message and merge a response, and reads the result from the panel, the scripted
// prompter, the database or the context's records.
class ResponseComposerTest : public ReplyTest {
protected:
    // Held by value, so it outlives the panel that points to it: TearDown deletes the panel before
    // the fixture's members are destroyed.
    FakeRespondContext context;
    ResponseComposer *panel = nullptr;
    // Indexes of the two stored responses as AddResponse returns them; -1 until SetUp has run.
    // Tests compare them with GetResponseIndex and use them to find rows in the response box.
    int plainResponse = -1, htmlResponse = -1;

    void SetUp() override
    {
        // The base class goes first because the lines below already use what it prepares, such as
        // the view, the database module and the prompter.
        ReplyTest::SetUp();
        context.v = &view;
        Options().chkBayesianDetection = false;
        // This response has a body and subject for both formats, so the same response can be
        // merged into an HTML or a plain reply. Its HTML body carries #START# before the second
        // paragraph; the tests check that the marker does not survive the merge.
        ResponseSpec html{QStringLiteral("Shipping times")};
        html.htmlBody = QStringLiteral("<HTML><BODY><P>Dear %MESSAGE_SENDER_FIRST_NAME%,</P><P>#START#Your order ships "
                                       "tomorrow.</P><P>%PROFILE_SIGNATURE%</P></BODY></HTML>");
        html.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
        html.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\nYour order ships tomorrow.\r\n\r\n"
                                        "%PROFILE_SIGNATURE%");
        html.plainSubject = html.htmlSubject;
        htmlResponse = AddResponse(html);
        // This one has plain text only. Choosing it turns an HTML reply into a plain one, which
        // several tests rely on to change the format without touching the format commands.
        ResponseSpec other{QStringLiteral("Price list")};
        other.plainBody = QStringLiteral("Prices attached.");
        other.plainSubject = QStringLiteral("Prices");
        other.htmlType = 0;
        plainResponse = AddResponse(other);
        // Both rows are in the database by now; the table is reread here so that the panel built
        // below starts from a list that holds them.
        dm->tblResponses->Refresh();
        // The example database's default response is the one to merge.
        Options().DefaultResponse = QStringLiteral("Shipping times");
        dm->DefaultResponseName = QStringLiteral("Shipping times");
        // Also makes the new message the view's current one: it sets the view's index and
        // original. A test that adds a second message and still wants the first must put these
        // back itself.
        AddInboxMessage(QStringLiteral("Where is my order?"), QStringLiteral("I ordered a gizmo last week."));
        view.bayes.Clear();
        panel = new ResponseComposer(&context);
        panel->resize(900, 620);
        panel->show();
        // A failed wait is fatal: GoogleTest then skips the test body but still runs TearDown,
        // which deletes the panel. The 40 seconds are an upper limit; the wait ends as soon as the
        // HTML editor is ready.
        ASSERT_TRUE(WaitFor([&] { return panel->Editor->IsHTMLEditorReady(); }, 40000));
        // Drops whatever was recorded while the panel was being built, so a test's checks on calls
        // and messages count from its own first action.
        prompter.clear();
    }
    void TearDown() override
    {
        // Deleted before the base class tears down, because the panel still refers to the context
        // and the view. Tests that delete the panel themselves set the pointer to null, and
        // deleting null does nothing.
        delete panel;
        ReplyTest::TearDown();
    }
    void Settle()
    {
        // The result is ignored on purpose here: Settle gives the editor time but does not fail a
        // test. The fixed pause of 300 ms is shorter than the 333 ms of tmrUpdate, so a choice
        // made in the response box needs ReplySettled or a WaitFor on the expected outcome.
        WaitFor([&] { return panel->Editor->IsHTMLEditorReady(); }, 20000);
        QTest::qWait(300);
    }
    // Searches all descendants by object name and gives null when the name is missing or belongs
    // to another type.
    template <class T> T *Find(const char *name) { return panel->findChild<T *>(QString::fromLatin1(name)); }
    // The US English dictionary as the editor's spell checker while it lives.
    struct InstalledSpellChecker {
        // Must stay declared before the checker: members are initialised in declaration order, and
        // the checker's user dictionary path is taken from this directory. In the reverse order of
        // destruction the checker also goes before its directory is removed.
        QTemporaryDir dictionaryDir;
        HunspellChecker checker{QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"),
                                dictionaryDir.filePath(QStringLiteral("user_sp.adl"))};
        // Only a pointer is registered, so this object has to live as long as spelling is used.
        // The destructor body unregisters it before the checker member is destroyed, and resets
        // the options so that a test which changed them does not influence the next one.
        InstalledSpellChecker() { SetEditorSpellChecker(&checker); }
        ~InstalledSpellChecker()
        {
            SetEditorSpellChecker(nullptr);
            SetSpellCheckerOptions(DefaultSpellOptions);
        }
    };
    // Runs a spelling item, ignoring every word the dialog asks about; the words asked.
    static QStringList IgnoringSpelling(QAction *item)
    {
        QStringList asked;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *dlg = qobject_cast<SpellingDialog *>(QApplication::activeModalWidget())) {
                asked << dlg->edtNotInDictionary->text();
                QTest::mouseClick(dlg->btnIgnore, Qt::LeftButton);
            }
        });
        answer.start();
        item->trigger();
        answer.stop();
        return asked;
    }
};

// Pins object names, captions and shortcuts as well as the state before a message is loaded. Other
// tests and the panel's saved state depend on lookups by name, so a renamed action fails here with
// its name in the message.
TEST_F(ResponseComposerTest, CommandsCarryTheirNamesAndCaptions)
{
    const struct {
        const char *name, *caption;
    } items[] = {
        {"tbiSendMessage", " Send   "}, {"tbitForward", "Forward"}, {"tbitPending", "Pending"},
        {"tbitArchive", "Archive"}, {"tbiDelete", "Delete"}, {"tbiPrevious", "Previous Message"},
        {"tbiNext", "Next Message"}, {"tbiOpen", "Open Message..."}, {"tbiSave", "Save Message..."},
        {"tbiPrint", "Print Message..."}, {"tbiStationery", "Stationery..."}, {"tbiPlainText", "Plain Text"},
        {"tbiHTML", "HTML (Rich Text)"}, {"tbiOptions", "Options..."}, {"tbiCut", "Cut"}, {"tbiCopy", "Copy"},
        {"tbiPaste", "Paste"}, {"tbiUndo", "Undo"}, {"tbiRedo", "Redo"}, {"tbiImage", "Insert Image"},
        {"tbiInsertImage", "Insert Image from File"}, {"tbiLinkToImage", "Link to Image on Web"},
        {"tbiImageProps", "Image Properties..."}, {"tbiLink", "Insert Link"}, {"tbiAttach", "Attach..."},
        {"tbiUrgent", "Urgent"}, {"tbiSpell", "Spelling"}, {"tbiSpelling", "Check for Spelling Errors..."},
        {"tbiLiveSpellCheck", "Live Spell Checking"}, {"tbiAutoCorrect", "Auto-Correct Text"},
        {"tbiSpellingOptions", "Spelling Options..."}, {"tbiHelp", "Help"}, {"tbipEditProfile", "Edit Profile..."},
        {"tbipNewProfile", "New Profile..."}, {"tbipEditProfileList", "Edit Profile List..."},
        {"tbipEditProduct", "Edit Product..."}, {"tbipNewProduct", "New Product..."},
        {"tbipEditProductList", "Edit Product List..."}, {"tbipEditResponse", "Edit Response..."},
        {"tbipNewResponse", "New Response..."}, {"tbiDefaultResponse", "Go to Default Response"},
        {"tbipUpdateResponse", "Update Response"}, {"tbiEditResponses", "Edit Response List..."},
        {"tbitClearPending", "Move to Inbox/Clear Pending Status"}, {"tbiOtherFields", "Other Fields..."},
        {"tbiPending1Hour", "Respond in 1 hour"}, {"tbiPending2Weeks", "Respond in 2 weeks"},
    };
    // Captions are compared without their ampersands but with their spaces, so the blanks around "
    // Send   " are part of what is checked.
    for (const auto &item : items)
        EXPECT_EQ(Caption(Find<QAction>(item.name)), QString::fromLatin1(item.caption)) << item.name;
    EXPECT_EQ(panel->tbiSendMessage->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(panel->tbiNext->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Period));
    EXPECT_EQ(panel->tbiDefaultResponse->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));
    EXPECT_EQ(Find<QAction>("tbiPending4Hours")->statusTip(), QStringLiteral("4 hours"));
    // Looked up as plain QObjects because the names cover toolbars, panels, combo boxes, menus and
    // a timer; only their existence matters here.
    for (const char *name : {"tbrSending", "dckTop", "pnlProfile", "pnlProduct", "pnlResponse", "cmbProfile",
                             "cmbProduct", "cmbResponse", "btnProfile", "btnProduct", "btnResponse", "popEdit",
                             "tmrUpdate", "tbiPersonalize", "tbiWebFormFields", "tbiEncoding", "tbiEdit"})
        EXPECT_TRUE(panel->findChild<QObject *>(QString::fromLatin1(name))) << name;
    EXPECT_EQ(panel->tbrSending->windowTitle(), QStringLiteral("Message Sending"));
    // The timer delays the merge after a choice in the response box. It must be idle at the start,
    // since an active one would mean that a merge is already due.
    EXPECT_EQ(panel->tmrUpdate->interval(), 333);
    EXPECT_FALSE(panel->tmrUpdate->isActive());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Message"));
    // One profile and no product guessing: those rows stay hidden.
    EXPECT_TRUE(panel->pnlProfile->isHidden());
    EXPECT_TRUE(panel->pnlProduct->isHidden());
    // SMTP: urgency offered, the encoding menu enabled.
    EXPECT_TRUE(panel->tbiUrgent->isVisible());
    EXPECT_TRUE(panel->tbiEncoding->menuAction()->isEnabled());
    EXPECT_TRUE(panel->tbitArchive->isEnabled());
}

// Follows one reply all the way: load and merge, choose another response in the box, go back to
// the first, send. Each stage starts from what the one before left in the panel, so the order of
// the blocks matters.
TEST_F(ResponseComposerTest, LoadingAMessageMergesTheBestResponseAndSendQueuesIt)
{
    // The format option is set before UpdateSelection, because the load decides from it which body
    // of the response is merged.
    Options().cmbMessageFormat = mfAlwaysHTML;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);
    EXPECT_EQ(panel->RecipientsPanel->edtTo->text(), QStringLiteral("Ann Lee <ann@customer.example>"));
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
    EXPECT_EQ(panel->RecipientsPanel->GetSenderAddress().Address, QStringLiteral("sales@vendor.example"));
    EXPECT_TRUE(panel->Editor->HTMLMode());
    const QString body = panel->Editor->GetMessageBody(false);
    EXPECT_TRUE(body.contains(QStringLiteral("Dear Ann,"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("#START#"))) << body.toStdString();
    EXPECT_FALSE(body.contains(CaretMarker)) << body.toStdString();
    // Text put in by a merge does not count as a change by the user. Otherwise choosing another
    // response just below would ask a question for which no answer has been scripted.
    EXPECT_FALSE(panel->Editor->Modified);
    EXPECT_EQ(context.caption, QStringLiteral("RE: Where is my order? - Message"));
    KeepScreenshot(panel, QStringLiteral("compose_panel_html"));

    // The response combo holds both responses; choosing the other merges it after the timer.
    QStringList items;
    // Box entries have the form index~name~..., so filtering for "~Price list~" matches the whole
    // name between its separators and not a part of a longer one.
    for (int i = 0; i < panel->cmbResponse->count(); ++i)
        items.append(panel->cmbResponse->itemText(i));
    EXPECT_EQ(items.filter(QStringLiteral("~Price list~")).size(), 1) << items.join(QLatin1Char('|')).toStdString();
    // The row is found by its index and the separator. With index 2 the prefix "2~" matches
    // "2~Price list~" but not "12~...", which a search without the separator or the anchor at the
    // start could confuse.
    for (int i = 0; i < panel->cmbResponse->count(); ++i)
        if (panel->cmbResponse->itemText(i).startsWith(QString::number(plainResponse) + QLatin1Char('~')))
            panel->cmbResponse->setCurrentIndex(i);
    // Changing the box only starts the timer; the merge follows later. The test therefore waits
    // for the new subject and cannot read the result straight away.
    EXPECT_TRUE(panel->tmrUpdate->isActive());
    ASSERT_TRUE(WaitFor([&] { return panel->RecipientsPanel->GetSubject() == QStringLiteral("Prices"); }, 60000));
    EXPECT_FALSE(panel->Editor->HTMLMode());   // the plain-only response
    EXPECT_EQ(panel->Editor->TextEditor->toPlainText(), QStringLiteral("Prices attached."));
    KeepScreenshot(panel, QStringLiteral("compose_panel_plain"));

    // Back to the HTML response, then Send. The response names no font: the
    // editor shows its default one, and the message sent names that font.
    panel->ApplyResponse(htmlResponse);
    Settle();
    const HtmlEditor *html = panel->Editor->HTMLEditor;
    ASSERT_FALSE(html->DefaultFontFamily().isEmpty());
    EXPECT_EQ(panel->Editor->cmbFontName->currentText(), html->DefaultFontFamily());
    EXPECT_EQ(panel->Editor->cmbFontSize->currentText(), QString::number(html->DefaultFontPoints()));
    // Sending an unproblematic reply asks nothing, so the recorder must still be empty afterwards.
    // The rows checked next are written by the time the trigger returns; there is no wait in
    // between.
    panel->tbiSendMessage->trigger();
    EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(RowCount(QStringLiteral("Outbox")), 1);
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT Subject FROM Outbox")).toString(),
              QStringLiteral("RE: Where is my order?"));
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT HTMLFormat FROM Outbox")).toInt(), 1);
    const QString sent = dm->DBVdr().SelectValue(QStringLiteral("SELECT Body FROM Outbox")).toString();
    EXPECT_TRUE(sent.contains(QStringLiteral("Dear Ann,"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("<TITLE>RE: Where is my order?</TITLE>"), Qt::CaseInsensitive))
        << sent.toStdString();
    // The expected rule is built from the editor's own default font, so the test holds whatever
    // font that is. It ties what the editor shows to what the receiver gets.
    EXPECT_TRUE(sent.contains(QStringLiteral("body { font-family: %1; font-size: %2pt; }")
                                  .arg(html->DefaultFontFamily())
                                  .arg(html->DefaultFontPoints())))
        << sent.toStdString();
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("HistoryCode=1")), 1);
    EXPECT_EQ(context.movedOn, QList<bool>{false});
    EXPECT_TRUE(panel->Sent());
}

// What cannot act on plain text is disabled in a plain reply (the styles,
// the alignment, lists, the line, the image button and its items, the
// link) and enabled again in an HTML one, whichever way the format changed.
TEST_F(ResponseComposerTest, FormattingAndImageCommandsFollowTheFormat)
{
    // The expected format is asserted first, so a failed switch is reported as such and not as a
    // row of wrongly enabled actions. The assertion leaves only this lambda; the test goes on with
    // its next step.
    auto check = [&](bool html) {
        SCOPED_TRACE(html ? "HTML" : "plain text");
        ASSERT_EQ(panel->Editor->HTMLMode(), html);
        MessageEditorFrame *frame = panel->Editor;
        for (QAction *a : {frame->tbiBold, frame->tbiItalics, frame->tbiUnderline, frame->tbiAlignLeft,
                           frame->tbiBullets, frame->tbiLine, panel->tbiImage, panel->tbiInsertImage,
                           panel->tbiLinkToImage, panel->tbiLink})
            EXPECT_EQ(a->isEnabled(), html) << a->objectName().toStdString();
        // And they look it: a disabled glyph is drawn lighter than an enabled one.
        for (QAction *a : {frame->tbiBold, frame->tbiUnderline, frame->tbiLine}) {
            // Takes the darkest pixel of the drawn button, with 0 for black and 255 for white. An
            // enabled glyph must go below 80 and a disabled one must stay above 100. A value
            // between these, such as 90, fails in both states, so the two looks cannot drift
            // together unnoticed.
            const QImage shown = frame->tbrEditing->widgetForAction(a)->grab().toImage();
            int darkest = 255;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    darkest = qMin(darkest, qGray(shown.pixel(x, y)));
            if (html)
                EXPECT_LT(darkest, 80) << a->objectName().toStdString();
            else
                EXPECT_GT(darkest, 100) << a->objectName().toStdString();
        }
    };
    Options().cmbMessageFormat = mfAlwaysPlain;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    check(false);
    KeepScreenshot(panel, QStringLiteral("compose_plain_commands"));
    panel->tbiHTML->trigger();
    Settle();
    ASSERT_TRUE(WaitFor([&] { return panel->Editor->IsHTMLEditorReady(); }));
    // Brings the enabled states up to date with the format before they are checked.
    panel->UpdateCommands();
    check(true);
    panel->tbiPlainText->trigger();
    Settle();
    check(false);
}

// Walks through three commands that would lose the user's text: merging a response, Delete and
// Next. The first two are answered No and must leave everything as it was, so the reply is still
// modified when the last one asks.
TEST_F(ResponseComposerTest, ModifiedTextIsKeptWhenTheUserSaysNo)
{
    Options().cmbMessageFormat = mfAlwaysPlain;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    ASSERT_FALSE(panel->Editor->HTMLMode());
    const QString own = WriteFile(QStringLiteral("own.txt"), "mine");
    panel->Editor->Attachments->AddFile(own, true);
    panel->Editor->TextEditor->setPlainText(QStringLiteral("My own text"));
    // Set explicitly, so the test does not depend on whether replacing the text from code counts
    // as a change by the user.
    panel->Editor->SetModified(true);
    // Answers are scripted before the action that asks, since the question comes up inside the
    // call that follows.
    prompter.answer(mrNo);
    panel->ApplyResponse(plainResponse);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have modified this message.  Are you sure you "
                                                              "want to replace your text with the selected response?")});
    EXPECT_EQ(panel->Editor->TextEditor->toPlainText(), QStringLiteral("My own text"));
    // The user's own attachment has to survive a refused merge just as the text does.
    EXPECT_EQ(panel->Editor->Attachments->GetAttachments(), QStringList{own});
    // The box keeps the response chosen; choosing it again does nothing.
    EXPECT_EQ(panel->GetResponseIndex(), plainResponse);
    prompter.clear();
    // The response asked for is already the chosen one, so there is nothing to replace and no
    // question, although the reply is still modified and its text differs from the response.
    panel->ApplyResponse(plainResponse);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(panel->GetResponseIndex(), plainResponse);
    EXPECT_EQ(panel->Editor->TextEditor->toPlainText(), QStringLiteral("My own text"));

    // Delete asks the same question while modified; No keeps everything.
    prompter.clear();
    prompter.answer(mrNo);
    panel->tbiDelete->trigger();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have modified this message.  Are you sure you "
                                                              "want to delete it?")});
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 1);
    EXPECT_TRUE(context.movedOn.isEmpty());

    // Next: Yes leaves the message; no next message closes the window.
    prompter.clear();
    // Yes allows leaving the modified reply. The fake context then reports that there is no next
    // message, and the panel closes the window: one call of each kind.
    prompter.answer(mrYes);
    panel->tbiNext->trigger();
    EXPECT_EQ(context.nextCalls, 1);
    EXPECT_EQ(context.closed, 1);
}

// With mode 0, no source table and no original, the panel writes a new message. Forward and
// Archive have nothing to act on and are disabled, and Delete only discards the unmodified draft,
// so it moves on without asking.
TEST_F(ResponseComposerTest, ANewMessageDeletesWithoutAQuestion)
{
    view.mode = 0;
    view.source = nullptr;
    view.hasOriginal = false;
    // Without an original there is nobody the message was sent to, so the context supplies an
    // address of its own as the sender's default.
    context.defaultSender = MakeSmtpAddress(QStringLiteral("carl@x.example"), QStringLiteral("Carl"));
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    EXPECT_FALSE(panel->tbitForward->isEnabled());
    EXPECT_FALSE(panel->tbitArchive->isEnabled());
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QString());   // "RE: %MESSAGE_SUBJECT%" dropped
    panel->tbiDelete->trigger();
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(context.movedOn, QList<bool>{false});
}

// Choosing another response for a reply the user changed asks first, in
// either format and whichever way the response is chosen (the Response box,
// Alt+Z): No keeps the text and the response chosen, Yes merges it.
TEST_F(ResponseComposerTest, ChoosingAnotherResponseForAChangedReplyAsksAndKeepsTheChoice)
{
    const QString question = QStringLiteral("You have modified this message.  Are you sure you want to replace your "
                                            "text with the selected response?");
    // All eight combinations of format, way of choosing and answer. Here html is the format the
    // message is loaded in; it is not the format at the time of typing in the rows that use Alt+Z.
    const struct {
        bool html, byBox;
        ModalResult answer;
    } rows[] = {
        {false, true, mrNo}, {false, true, mrYes}, {false, false, mrNo}, {false, false, mrYes},
        {true, true, mrNo},  {true, true, mrYes},  {true, false, mrNo},  {true, false, mrYes},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "html " << row.html << ", by the box " << row.byBox << ", answer "
                                        << (row.answer == mrYes ? "Yes" : "No"));
        Options().cmbMessageFormat = row.html ? mfAlwaysHTML : mfAlwaysPlain;
        // Loads the same message again in each round, so the rows do not build on each other. A
        // round ends with an unmodified reply, which the last check in the loop confirms.
        panel->UpdateSelection(profileIndex, QString());
        Settle();
        // Alt+Z goes to the default response: start from the other one.
        if (!row.byBox) {
            // The load has already chosen the default response, and going to it again would change
            // nothing. Moving to the plain-only response first makes Alt+Z a real change of
            // response.
            panel->ApplyResponse(plainResponse);
            Settle();
            if (row.html) {
                // The plain-only response made the reply plain; HTML again for the default one.
                ASSERT_FALSE(panel->Editor->HTMLMode());
            }
        }
        const int from = panel->GetResponseIndex();
        const int to = row.byBox ? plainResponse : htmlResponse;
        ASSERT_NE(from, to);
        // Qt matches shortcuts against the active window, so Alt+Z would not reach the action if
        // the panel were merely visible.
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        // Only the HTML rows that use the box are still in HTML here; the HTML rows that use Alt+Z
        // became plain through the response applied above and are typed into like the plain ones.
        if (panel->Editor->HTMLMode()) {
            // Text put in at the caret, as a field from the Fields menu is
            // (keys typed into an HTML reply: RespondWindowGridTest).
            panel->InsertString(QStringLiteral("Thanks "), false);
        } else {
            panel->Editor->TextEditor->setFocus();
            QTest::keyClicks(panel->Editor->TextEditor, QStringLiteral("Thanks "));
        }
        ASSERT_TRUE(WaitFor([&] { return panel->Editor->GetPlainTextBody().contains(QStringLiteral("Thanks")); }));
        ASSERT_TRUE(ReplySettled(*panel));
        ASSERT_TRUE(panel->Editor->Modified);
        // Read after the reply has settled, so the comparison after a No is not upset by an update
        // that was still on its way.
        const QString typed = panel->Editor->GetPlainTextBody();
        ASSERT_TRUE(typed.contains(QStringLiteral("Thanks"))) << typed.toStdString();
        const QString subject = panel->RecipientsPanel->GetSubject();

        prompter.clear();
        prompter.answer(row.answer);
        if (row.byBox) {
            for (int i = 0; i < panel->cmbResponse->count(); ++i)
                if (panel->cmbResponse->itemText(i).startsWith(QString::number(to) + QLatin1Char('~')))
                    panel->cmbResponse->setCurrentIndex(i);
        } else {
            // This branch is reached only with a plain reply, as described above, so the plain
            // text editor is the visible one that receives the key.
            QTest::keyClick(panel->Editor->TextEditor, Qt::Key_Z, Qt::AltModifier);
        }
        ASSERT_TRUE(ReplySettled(*panel));
        EXPECT_EQ(prompter.messages(), QStringList{question});
        // Holds for both answers: the box shows the newly chosen response even when the user kept
        // the old text. After a No, the chosen response and the text therefore belong to different
        // responses until the merge is made.
        EXPECT_EQ(panel->GetResponseIndex(), to);
        const QString text = panel->Editor->GetPlainTextBody();
        if (row.answer == mrNo) {
            EXPECT_EQ(text, typed);
            EXPECT_EQ(panel->RecipientsPanel->GetSubject(), subject);
            EXPECT_TRUE(panel->Editor->Modified);
            if (row.html && row.byBox)
                KeepScreenshot(panel, QStringLiteral("compose_kept_text_new_choice"));
            // The same response again: nothing to ask; "Update Response" asks again.
            prompter.clear();
            // Separates the two commands: applying the response that is already chosen is ignored,
            // while "Update Response" merges it again and so has to ask, because the text is still
            // the user's.
            panel->ApplyResponse(to);
            EXPECT_TRUE(prompter.calls().isEmpty());
            prompter.answer(mrYes);
            panel->tbipUpdateResponse->trigger();
            ASSERT_TRUE(ReplySettled(*panel));
            EXPECT_EQ(prompter.messages(), QStringList{question});
        }
        EXPECT_EQ(panel->GetResponseIndex(), to);
        const QString merged = panel->Editor->GetPlainTextBody();
        EXPECT_FALSE(merged.contains(QStringLiteral("Thanks"))) << merged.toStdString();
        // By now the chosen response has been merged in all rows, either by the first Yes or by
        // "Update Response", so one set of checks serves both answers.
        EXPECT_TRUE(merged.contains(to == plainResponse ? QStringLiteral("Prices attached.")
                                                        : QStringLiteral("Your order ships tomorrow.")))
            << merged.toStdString();
        EXPECT_FALSE(panel->Editor->Modified);
    }
}

// New Response from the Response row's "..." menu: the wizard opens on the
// reply's own words between the salutation and signature fields, under the
// default reply subject, not this message's subject; saved, the response is
// chosen and merged.
TEST_F(ResponseComposerTest, NewResponseStoresTheRepliesTextWithFieldsNotThisMessagesSubject)
{
    // Both formats have to offer and store the same plain text, which is why the expectations
    // below are shared by the two rounds.
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "plain");
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        panel->UpdateSelection(profileIndex, QString());
        Settle();
        ASSERT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
        // The user writes the reply: the salutation and signature the fields
        // give, and their own words.
        Options().cmbSalutation = QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%,");
        // The salutation is personalised here and then written into the body as literal text. The
        // wizard can then only offer %SALUTATION% if it recognises the finished words and turns
        // them back into the field.
        const QString salutation = panel->Composer().PersonalizeText(QStringLiteral("%SALUTATION%"), false, true, nullptr);
        ASSERT_FALSE(salutation.isEmpty());
        const QString words = QStringLiteral("The part ships on Monday.");
        // The closing lines repeat the text that the profile's signature field gives, so that they
        // too can be turned back into a field. The salutation is escaped because it goes into
        // markup, while the user's words contain nothing that needs it.
        if (html)
            panel->Editor->SetHTMLBody(QStringLiteral("<HTML><BODY><P>%1</P><P>%2</P><P>Sam Seller<BR>Vendor Sales</P>"
                                                      "</BODY></HTML>")
                                           .arg(salutation.toHtmlEscaped(), words));
        else
            panel->Editor->SetPlainTextBody(salutation + QStringLiteral("\r\n\r\n") + words +
                                            QStringLiteral("\r\n\r\nSam Seller\r\nVendor Sales"));
        ASSERT_TRUE(ReplySettled(*panel));
        panel->Editor->SetModified(true);

        // A name of its own for each round, since the stored row is later looked up by name and
        // both rounds write to the same database.
        const QString name = QStringLiteral("Shipping Monday %1").arg(html ? QStringLiteral("HTML") : QStringLiteral("plain"));
        QString subjectOffered, bodyOffered;
        // Registered before the item is triggered, because the wizard appears during that call.
        // What it offers is copied into locals, which can still be compared once it is gone. If it
        // does not get ready, it is hidden and the failure recorded, and the test goes on.
        WhenShown<ResponseWizard>([&](ResponseWizard &w) {
            if (!WaitFor([&w] { return w.IsReady(); })) {
                ADD_FAILURE() << "the wizard did not get ready";
                w.hide();
                return;
            }
            subjectOffered = w.edtPlainSubject->text();
            bodyOffered = w.memPlainText->toPlainText();
            KeepScreenshot(&w, QStringLiteral("compose_new_response_wizard"));
            w.edtName->setText(name);
            w.memDescription->setPlainText(QStringLiteral("Ships Monday"));
            w.btnFinish->click();
        });
        prompter.clear();
        prompter.answer(mrYes);   // merging it replaces the text the user changed
        // The click shows that the row's menu really offers the item. The menu is then hidden and
        // the action triggered directly, so the wizard does not open over an open menu.
        QTest::mouseClick(panel->btnResponse, Qt::LeftButton);
        ASSERT_TRUE(panel->tbipNewResponse->isVisible());
        panel->popEdit->hide();
        panel->tbipNewResponse->trigger();

        EXPECT_EQ(subjectOffered, QStringLiteral("RE: %MESSAGE_SUBJECT%"));
        // The salutation line became %SALUTATION%, the two signature lines became
        // %PROFILE_SIGNATURE%, and %START% was put before the first of the user's own words. The
        // blank lines between the paragraphs are kept as \n\n.
        EXPECT_EQ(bodyOffered, QStringLiteral("%SALUTATION%\n\n%START%") + words + QStringLiteral("\n\n%PROFILE_SIGNATURE%"));
        // The column name is quoted because Index is also an SQL keyword, and the response's name
        // is passed as a bound value.
        auto column = [&](const char *field) {
            return dm->DBVdr().SelectValue(
                QStringLiteral("SELECT \"%1\" FROM Responses WHERE Name = ?").arg(QLatin1String(field)), {name});
        };
        const int stored = column("Index").toInt();
        ASSERT_GT(stored, 0);
        EXPECT_EQ(column("PlainBodySubject").toString(), QStringLiteral("RE: %MESSAGE_SUBJECT%"));
        const QString storedBody = column("PlainBody").toString();
        EXPECT_FALSE(storedBody.contains(QStringLiteral("Where is my order"))) << storedBody.toStdString();
        EXPECT_FALSE(storedBody.contains(QStringLiteral("Ann"))) << storedBody.toStdString();
        EXPECT_FALSE(storedBody.contains(QStringLiteral("Sam Seller"))) << storedBody.toStdString();
        // Chosen and merged for this message.
        ASSERT_TRUE(ReplySettled(*panel));
        EXPECT_EQ(panel->GetResponseIndex(), stored);
        EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
        const QString merged = panel->Editor->GetPlainTextBody();
        EXPECT_TRUE(merged.contains(words)) << merged.toStdString();
        EXPECT_TRUE(merged.contains(QStringLiteral("Sam Seller"))) << merged.toStdString();
        // None of the fixed texts contains a percent sign, so one left in the merged reply would
        // be a field that was not replaced.
        EXPECT_FALSE(merged.contains(QStringLiteral("%"))) << merged.toStdString();
    }
}

// A product ticked or unticked asks for the best guess again. A response the
// guess chose follows the products (here a response tied to Gizmo whose rule
// always matches); a response the user chose (in the box, with Alt+Z) stays
// chosen while the list offers it, merged anew for the products. A newly
// loaded message is guessed afresh.
TEST_F(ResponseComposerTest, ATickedProductKeepsTheResponseTheUserChose)
{
    // A second product beside the fixture's Gizmo, so that the tests can tick one, the other or
    // both.
    ASSERT_GT(SaveProduct(true, -1, QStringLiteral("Widget Pro"), false, nullptr, nullptr, QString(), QString(),
                          QStringLiteral("The widget")),
              0);
    ResponseSpec answer{QStringLiteral("Product answer")};
    // The text depends on the ticked products: with none it reads "about our products.", with
    // Widget Pro "about Widget Pro.". A merge for each tick is therefore visible in the text, even
    // though the response stays the same.
    answer.plainBody = QStringLiteral("Thanks for asking about %CONDITION:PRODUCT_NAME<>NOTHING%%PRODUCT_NAME%"
                                      "%CONDITION:ELSE%our products%CONDITION:END%.");
    answer.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    answer.htmlType = 1;
    const int productAnswer = AddResponse(answer);
    ResponseSpec gizmo{QStringLiteral("Gizmo orders")};
    gizmo.plainBody = QStringLiteral("Your gizmo order is on its way.");
    gizmo.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    gizmo.htmlType = 1;
    const int gizmoOrders = AddResponse(gizmo);
    RuleRecord rule;
    // The rule looks for "order" in the subject, and "Where is my order?" contains it. What
    // decides whether this response is the best guess is then only whether its product is ticked.
    SetRuleRecord(GetRuleFieldID(QStringLiteral("MESSAGE_SUBJECT")), roContains, QStringLiteral("order"), QString(),
                  QString(), QString(), rule);
    // The products are stored as indexes between slashes, so product 7 is written "/7/". The
    // statement goes straight to the database, past the table object and the cache of names, so
    // both have to be renewed below.
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Responses SET RelevantProducts = ?, Rules = ?, RulesUsage = 1 "
                                       "WHERE \"Index\" = ?"),
                        {QStringLiteral("/%1/").arg(productIndex), EncodeRule(rule), gizmoOrders});
    dm->tblResponses->Refresh();
    ResetResponseNameCache();
    Options().cmbMessageFormat = mfAlwaysPlain;
    Options().chkGuessProducts = true;
    Options().lbxProducts.clear();
    // SetUp's panel was built with product guessing off and before these responses existed. It is
    // replaced so that the product row is shown and both products are in its list.
    delete panel;
    panel = new ResponseComposer(&context);
    panel->resize(900, 620);
    panel->show();
    ASSERT_TRUE(WaitFor([&] { return panel->Editor->IsHTMLEditorReady(); }, 40000));
    ASSERT_TRUE(panel->pnlProduct->isVisible());
    ASSERT_EQ(panel->cmbProduct->Items(), (QStringList{QStringLiteral("Gizmo"), QStringLiteral("Widget Pro")}));

    // Clicks the item as a user would, which toggles it: a second call with the same name unticks
    // the product. The popup has to be open, since the position of the click comes from the
    // laid-out list.
    auto tick = [&](const QString &name) {
        panel->cmbProduct->showPopup();
        QAbstractItemView *list = panel->cmbProduct->view();
        const int row = panel->cmbProduct->Items().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        panel->cmbProduct->hidePopup();
        ASSERT_TRUE(ReplySettled(*panel));
    };
    // Goes through the box, as a user's choice does. ApplyResponse is avoided here because the
    // test is about which choices count as the user's.
    auto choose = [&](int response) {
        for (int i = 0; i < panel->cmbResponse->count(); ++i)
            if (panel->cmbResponse->itemText(i).startsWith(QString::number(response) + QLatin1Char('~')))
                panel->cmbResponse->setCurrentIndex(i);
        ASSERT_TRUE(ReplySettled(*panel));
    };
    auto text = [&] { return panel->Editor->TextEditor->toPlainText(); };

    // The guess follows the products.
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);
    tick(QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetProductText(), QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetResponseIndex(), gizmoOrders);
    EXPECT_EQ(text(), QStringLiteral("Your gizmo order is on its way."));
    // Unticking takes the guess back to the default response: the panel keeps following the
    // products as long as the user has not chosen a response.
    tick(QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetProductText(), QString());
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);

    // The user's choice stays, merged for each tick and untick.
    choose(productAnswer);
    EXPECT_EQ(text(), QStringLiteral("Thanks for asking about our products."));
    tick(QStringLiteral("Widget Pro"));
    EXPECT_EQ(panel->GetResponseIndex(), productAnswer);
    EXPECT_EQ(text(), QStringLiteral("Thanks for asking about Widget Pro."));
    KeepScreenshot(panel, QStringLiteral("compose_product_keeps_choice"));
    tick(QStringLiteral("Gizmo"));   // the guess would now be "Gizmo orders"
    EXPECT_EQ(panel->GetResponseIndex(), productAnswer);
    EXPECT_TRUE(text().contains(QStringLiteral("Gizmo"))) << text().toStdString();
    // Both products are unticked again, so the condition in the body falls back to its second
    // branch, "our products".
    tick(QStringLiteral("Widget Pro"));
    tick(QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetResponseIndex(), productAnswer);
    EXPECT_EQ(text(), QStringLiteral("Thanks for asking about our products."));
    // Merging for a tick leaves the reply unmodified, which is why the ticks so far came without a
    // question.
    EXPECT_FALSE(panel->Editor->Modified);

    // Text the user changed: the tick asks before merging; No keeps the text
    // and the choice.
    panel->Editor->TextEditor->setFocus();
    QTest::keyClicks(panel->Editor->TextEditor, QStringLiteral("Hello. "));
    const QString typed = text();
    prompter.clear();
    prompter.answer(mrNo);
    tick(QStringLiteral("Widget Pro"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have modified this message.  Are you sure you want "
                                                              "to replace your text with the selected response?")});
    EXPECT_EQ(text(), typed);
    EXPECT_EQ(panel->GetResponseIndex(), productAnswer);
    prompter.clear();

    // "Go to Default Response" (Alt+Z): the default stays when Gizmo is ticked.
    Settle();
    // A fresh load with Widget Pro already ticked. It drops the user's earlier choice and the
    // typed text, and the guess is the default response, since Widget Pro is not the product Gizmo
    // orders is tied to.
    panel->UpdateSelection(profileIndex, QStringLiteral("Widget Pro"));
    Settle();
    ASSERT_EQ(panel->GetResponseIndex(), htmlResponse);
    // Moves away from the default first, so that the command below has something to change and
    // counts as a choice by the user.
    choose(productAnswer);
    panel->tbiDefaultResponse->trigger();
    ASSERT_TRUE(ReplySettled(*panel));
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);
    tick(QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);
    EXPECT_TRUE(text().contains(QStringLiteral("Your order ships tomorrow."))) << text().toStdString();

    // A response the list no longer offers gives way to the guess: Gizmo
    // orders chosen, Gizmo unticked.
    choose(gizmoOrders);
    tick(QStringLiteral("Gizmo"));
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);

    // The next message is guessed afresh.
    choose(productAnswer);
    panel->UpdateSelection(profileIndex, QStringLiteral("Gizmo"));
    Settle();
    EXPECT_EQ(panel->GetResponseIndex(), gizmoOrders);
    // The recorder was last cleared after the refused merge. The check covers the loads and merges
    // since then, including the load that replaced the user's typed text.
    EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

// Checks the menu as it is built for the loaded message: captions carry the field's current value
// in brackets, for example "(Ann Lee)", and the field itself is kept in the item's status tip.
TEST_F(ResponseComposerTest, FieldsMenuListsTheFieldsWithTheirValues)
{
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    // Emitted by hand because the menu is built when it is about to show; opening a real popup is
    // not needed for that.
    Q_EMIT panel->tbiPersonalize->aboutToShow();
    EXPECT_TRUE(panel->FieldsMenuBuilt);
    QStringList captions;
    for (QAction *a : panel->tbiPersonalize->actions())
        captions.append(a->text());
    EXPECT_TRUE(captions.filter(QStringLiteral("(Ann Lee)")).size() >= 1) << captions.join(QLatin1Char('|')).toStdString();
    // Every item is named: none is a bare " (value)".
    for (QAction *a : panel->tbiPersonalize->actions()) {
        // Separators, submenus and "Other Fields..." stand for no single field, so the rule about
        // names does not apply to them.
        if (!a->isSeparator() && !a->menu() && a != panel->tbiOtherFields) {
            EXPECT_FALSE(a->text().startsWith(QStringLiteral(" ("))) << a->toolTip().toStdString();
        }
    }
    EXPECT_FALSE(panel->tbiWebFormFields->menuAction()->isVisible());
    // A field item inserts its value into the subject when that had the focus.
    for (QAction *a : panel->tbiPersonalize->actions())
        if (a->statusTip() == QStringLiteral("%MESSAGE_SENDER_FULL_NAME%")) {
            // The property tells the menu where to insert, standing in for a subject box that had
            // the focus when the menu was opened. With the caret at 0 the value lands before the
            // old text: "Ann Lee" followed by "RE: Where is my order?".
            panel->tbiPersonalize->setProperty("subjectFocused", true);
            panel->RecipientsPanel->edtSubject->setCursorPosition(0);
            a->trigger();
        }
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("Ann LeeRE: Where is my order?"));
}

TEST_F(ResponseComposerTest, OtherFieldsInsertsTheValueOfTheChosenField)
{
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    // Has to be called before the action is triggered, as the dialog is modal and the trigger does
    // not return until it closes. The names are captured by copy because the handler runs after
    // this lambda has returned and its parameters are gone.
    auto choose = [this](const QString &category, const QString &field) {
        WhenModal<SelectFieldDialog>(panel, [category, field](SelectFieldDialog *dlg) {
            dlg->cmbCategory->setCurrentIndex(dlg->cmbCategory->findText(category));
            // An exact match is needed because field names can be part of longer ones; a looser
            // search could return several rows and pick the wrong field.
            const QList<QListWidgetItem *> rows = dlg->lstFields->findItems(field, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1);
            dlg->lstFields->setCurrentItem(rows.first());
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
    };
    // Into the subject when it had the focus.
    Q_EMIT panel->tbiPersonalize->aboutToShow();
    panel->tbiPersonalize->setProperty("subjectFocused", true);
    panel->RecipientsPanel->edtSubject->setCursorPosition(0);
    choose(QStringLiteral("Message Fields"), QStringLiteral("MESSAGE_SENDER_FIRST_NAME"));
    panel->tbiOtherFields->trigger();
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("AnnRE: Where is my order?"));

    // Else into the editor, at its cursor.
    panel->tbiPersonalize->setProperty("subjectFocused", false);
    // Makes sure that the text is not there beforehand, so finding it afterwards proves the
    // insertion.
    EXPECT_FALSE(panel->Editor->GetPlainText().contains(QStringLiteral("Where is my order?")));
    choose(QStringLiteral("Message Fields"), QStringLiteral("MESSAGE_SUBJECT"));
    panel->tbiOtherFields->trigger();
    Settle();
    EXPECT_TRUE(panel->Editor->GetPlainText().contains(QStringLiteral("Where is my order?")))
        << panel->Editor->GetPlainText().toStdString();
    // The second insertion went to the editor alone; the subject still shows only the first one.
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("AnnRE: Where is my order?"));
}

// Drops one document and one image. Only the image raises a question, and a No attaches it like
// the document, in the order dropped.
TEST_F(ResponseComposerTest, DroppedFilesAreAttachedOrInserted)
{
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    const QString doc = WriteFile(QStringLiteral("terms.pdf"), "pdf");
    const QString picture = WriteFile(QStringLiteral("map.jpg"), "jpg");
    prompter.answer(mrNo);
    panel->DropFiles({doc, picture});
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("You have dropped an image (map.jpg) onto the window.  Do you want to insert the image "
                             "into your message?\r\n\r\nYES: Insert the image into the message\r\nNO: Add the file as "
                             "an attachment"));
    EXPECT_EQ(panel->Editor->Attachments->GetAttachments(), (QStringList{doc, picture}));
    // Both files hold three bytes, "pdf" and "jpg", which gives the 6 bytes in the status text.
    EXPECT_TRUE(panel->AttachmentStatusText().endsWith(QStringLiteral("2 Attachments, ") + FormatFileSize(6)))
        << panel->AttachmentStatusText().toStdString();
}

// Every file of the reply is listed while it has any, one, two or three of
// them, and each can be removed; the queued reply carries what is listed,
// and the receiver gets each file under its own name, also when the
// attachment folder already holds a file of that name.
TEST_F(ResponseComposerTest, TheReplysFilesAreListedRemovableAndSentUnderTheirNames)
{
    Options().cmbMessageFormat = mfAlwaysPlain;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    AttachmentsFrame *frame = panel->Editor->Attachments;
    QListWidget *list = frame->lbxAttachments;
    EXPECT_FALSE(frame->isVisible()) << "nothing attached, nothing listed";
    const QString a = WriteFile(QStringLiteral("Widget.gif"), "GIF89a a");
    const QString b = WriteFile(QStringLiteral("b.txt"), "b");
    const QString c = WriteFile(QStringLiteral("c.txt"), "c");

    int rows = 0;
    // The rounds leave one, two and three files. The last one picks c and a, of which a is already
    // attached, so only c is added and three rows remain.
    for (const QStringList &chosen : {QStringList{a}, QStringList{b}, QStringList{c, a}}) {
        prompter.answerFiles(chosen);
        panel->tbiAttach->trigger();
        // Lets the layout react to the new row before its geometry is measured.
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->isVisible());
        // Every item shows, above the format row.
        EXPECT_GE(list->viewport()->height(), ++rows * 18);
        // Both positions are converted to the panel's coordinates, since the two widgets have
        // different parents and their own positions could not be compared.
        EXPECT_LE(frame->mapTo(panel, QPoint(0, frame->height())).y(),
                  panel->Editor->pnlBottom->mapTo(panel, QPoint(0, 0)).y());
    }
    EXPECT_EQ(frame->GetAttachments(), (QStringList{a, b, c})) << "a file added twice is listed once";
    KeepScreenshot(panel, QStringLiteral("compose_attachments"));

    const struct {
        int row;
        QStringList left;
    } removals[] = {{0, {b, c}}, {1, {a, c}}, {2, {a, b}}};
    for (const auto &r : removals) {
        // Starts each removal from the full list again, so the rows 0, 1 and 2 refer to a, b and c
        // in all rounds.
        frame->Clear();
        frame->AddFiles(QStringList{a, b, c});
        list->clearSelection();
        list->setCurrentRow(r.row);
        list->item(r.row)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(frame->GetAttachments(), r.left) << "row " << r.row;
        EXPECT_TRUE(frame->isVisible());
    }
    list->selectAll();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(frame->GetAttachments().isEmpty());
    // The frame disappears with the last file, just as it was hidden before the first one was
    // attached.
    EXPECT_FALSE(frame->isVisible());

    // Two replies, each with the picture: the second copy in the attachment
    // folder is "Widget [2].gif", the receiver still gets "Widget.gif".
    const auto sendWith = [&](const QStringList &files) {
        frame->AddFiles(files);
        panel->tbiSendMessage->trigger();
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    };
    sendWith({a, c});
    // Becomes the view's current message, so the next load starts a second reply and the panel has
    // to forget the files of the first.
    AddInboxMessage(QStringLiteral("Another order"), QStringLiteral("And this one?"));
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    EXPECT_TRUE(frame->GetAttachments().isEmpty()) << "a new reply starts without files";
    sendWith({a});
    dm->tblOutbox->Refresh();
    ASSERT_EQ(RowCount(QStringLiteral("Outbox")), 2);
    // Ordered by index, so row 0 is the reply sent first and matches the first entry of the
    // expected names.
    const SqlResult sets = dm->DBVdr().Select(
        QStringLiteral("SELECT AttachmentSetIndex, AttachmentCount FROM Outbox ORDER BY \"Index\""));
    const QList<QStringList> wanted{{QStringLiteral("Widget.gif"), QStringLiteral("c.txt")},
                                    {QStringLiteral("Widget.gif")}};
    SendingModule sending;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sets.value(i, 1).toInt(), wanted[i].size());
        QStringList entries;
        // Takes the entries as they are stored for the queued reply, not the original paths, since
        // the renamed copy only exists in the attachment folder.
        GetAttachmentSetEntries(sets.value(i, 0).toInt(), entries);
        ASSERT_EQ(entries.size(), wanted[i].size());
        PreparedSmtpMessage built;
        ASSERT_TRUE(sending.PrepareSmtpMessage({QStringLiteral("ann@customer.example")}, {}, {},
                                               MakePlainOutgoingMessage(QStringLiteral("Re"), QStringLiteral("Hi"), false),
                                               entries, view.sender, QStringLiteral("x%1").arg(i), built));
        // The built message is parsed back, so the names checked are the ones a receiver's mail
        // program would read. Only parts marked as attachments count; the text part is skipped.
        const ParsedMessage parsed = ParseMessage(built.Data);
        ASSERT_TRUE(parsed.ok);
        QStringList names;
        for (const ParsedPart &part : parsed.body.children)
            if (part.disposition == QLatin1String("attachment"))
                names << part.fileName;
        EXPECT_EQ(names, wanted[i]) << built.Data.constData();
    }
    // Proves that the collision really took place. Without a stored "Widget [2].gif" the name
    // checks above would pass without having tested the case.
    EXPECT_EQ(RowCount(QStringLiteral("Attachments"), QStringLiteral("SavedFilename LIKE '%Widget [2].gif'")), 1);

    // Handed to the local sendmail program, it is named the same way.
    QTemporaryDir bin;
    const QString captured = bin.path() + QStringLiteral("/message");
    QFile script(bin.path() + QStringLiteral("/sendmail"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ncat > '%1'\n").arg(captured).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old search path, so this script is found before an installed sendmail,
    // while cat, which the script needs, is still found through the rest.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // Restores the path however the test ends: a failed ASSERT returns from the function early and
    // would otherwise leave the changed environment to later tests.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    QStringList entries;
    // The second reply's set, because its file is the one stored under the name with "[2]".
    GetAttachmentSetEntries(sets.value(1, 0).toInt(), entries);
    ASSERT_TRUE(sending.SendMessage({QStringLiteral("ann@customer.example")}, {}, {},
                                    MakePlainOutgoingMessage(QStringLiteral("Re"), QStringLiteral("Hi"), false), entries,
                                    view.sender, false, smLocalMailProgram, false))
        << sending.LastError.toStdString();
    QFile message(captured);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const QByteArray sent = message.readAll();
    // The name has no characters that need quotes in a MIME parameter, so both spellings are
    // valid.
    EXPECT_TRUE(sent.contains("filename=Widget.gif") || sent.contains("filename=\"Widget.gif\"")) << sent.constData();
    EXPECT_FALSE(sent.contains("[2]")) << sent.constData();
}

// The loaded reply is unmodified, so changing the format may merge the chosen response again from
// its plain body, with no question and no conversion of the HTML text.
TEST_F(ResponseComposerTest, SwitchingFormatMergesTheResponseAgain)
{
    Options().cmbMessageFormat = mfAlwaysHTML;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    ASSERT_TRUE(panel->Editor->HTMLMode());
    // The user picks plain text on an unchanged reply: the same response in plain text.
    panel->Editor->cmbFormat->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the switch count as the user's.
    Q_EMIT panel->Editor->cmbFormat->activated(0);
    Settle();
    EXPECT_FALSE(panel->Editor->HTMLMode());
    EXPECT_EQ(panel->Editor->TextEditor->toPlainText().remove(QLatin1Char('\r')),
              QStringLiteral("Dear Ann,\n\nYour order ships tomorrow.\n\nSam Seller\nVendor Sales"));
    EXPECT_EQ(panel->GetResponseIndex(), htmlResponse);
    EXPECT_FALSE(panel->Editor->Modified);
}

// The image items insert into an HTML body only: "Insert Image from File" and
// "Link to Image on Web" are enabled together, in HTML, and disabled together
// in a plain-text reply.
TEST_F(ResponseComposerTest, TheImageItemsAgreeInEitherFormat)
{
    Options().cmbMessageFormat = mfAlwaysHTML;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    ASSERT_TRUE(panel->Editor->HTMLMode());
    const auto choose = [&](int format) {
        panel->Editor->cmbFormat->setCurrentIndex(format);
        Q_EMIT panel->Editor->cmbFormat->activated(format);
        Settle();
    };
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "plain text" : "HTML");
        choose(format);
        ASSERT_EQ(panel->Editor->HTMLMode(), format == 1);
        // The item's state may follow the new format a little later, so it is waited for. The link
        // item is checked only after the menu has been told it is about to show.
        EXPECT_TRUE(WaitFor([&] { return panel->tbiInsertImage->isEnabled() == (format == 1); }));
        Q_EMIT panel->mnuImage->aboutToShow();
        EXPECT_EQ(panel->tbiLinkToImage->isEnabled(), format == 1);
        // The real popup is opened only when screenshots are wanted; the checks themselves do not
        // need it.
        if (format == 0 && qEnvironmentVariableIsSet("VR_SCREENSHOTS")) {
            panel->mnuImage->popup(panel->mapToGlobal(QPoint(40, 40)));
            QTest::qWait(50);
            KeepScreenshot(panel->mnuImage, QStringLiteral("compose_image_menu_plain"));
            panel->mnuImage->hide();
        }
    }
}

// Archiving takes the original out of the inbox and leaves one history row with code 3, where
// sending leaves code 1. No reply is queued, and the panel moves on just as it does after a send.
TEST_F(ResponseComposerTest, ArchiveMovesTheOriginalToTheHistory)
{
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    panel->tbitArchive->trigger();
    EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("HistoryCode=3")), 1);
    EXPECT_EQ(context.movedOn, QList<bool>{false});
    EXPECT_EQ(RowCount(QStringLiteral("Outbox")), 0);
}

// Queues a message directly, opens it from the outbox and sends it again after a change. The
// outcome must be the same row with new contents: a second row would send the message twice.
TEST_F(ResponseComposerTest, AnOutboxMessageIsLoadedAndRewritten)
{
    const QString file = WriteFile(QStringLiteral("invoice.txt"), "invoice");
    // The last argument makes the message urgent, which is what the Urgent item is expected to
    // show after loading.
    const OutgoingMessage queued = MakePlainOutgoingMessage(QStringLiteral("Your invoice"), QStringLiteral("Invoice attached."), true);
    ASSERT_TRUE(AddMessageToOutbox({.To = QStringList{QStringLiteral("Ann Lee <ann@customer.example>")},
                                    .Cc = QStringList{QStringLiteral("boss@customer.example")},
                                    .ResponseID = plainResponse,
                                    .Profile = profileIndex,
                                    .CopyAttachments = true,
                                    .Attachments = QStringList{file},
                                    .Message = queued,
                                    .Sender = MakeSmtpAddress(QStringLiteral("sales@vendor.example"),
                                                              QStringLiteral("Sam Seller"))}));
    // The highest index belongs to the message just queued. It is kept to prove at the end that
    // the row was rewritten and not replaced.
    const qint64 outboxIndex = dm->DBVdr().SelectValue(QStringLiteral("SELECT MAX(\"Index\") FROM Outbox")).toLongLong();
    dm->tblOutbox->Refresh();
    view.mode = 3;
    view.source = dm->tblHistory;
    view.outboxIndex = outboxIndex;
    view.hasOriginal = false;
    // Set before the load, so that UpdateSelection reads the queued message and does not start a
    // reply with a merged response.
    panel->SetOutboxEdit(true);
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    EXPECT_EQ(panel->GetResponseIndex(), plainResponse);
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("Your invoice"));
    EXPECT_EQ(panel->RecipientsPanel->edtTo->text(), QStringLiteral("Ann Lee <ann@customer.example>"));
    EXPECT_EQ(panel->RecipientsPanel->edtCC->text(), QStringLiteral("boss@customer.example"));
    EXPECT_EQ(panel->Editor->TextEditor->toPlainText(), QStringLiteral("Invoice attached."));
    EXPECT_TRUE(panel->tbiUrgent->isChecked());
    ASSERT_EQ(panel->Editor->Attachments->GetAttachments().size(), 1);
    EXPECT_EQ(panel->ReplyAddress().Address, QStringLiteral("ann@customer.example"));

    panel->RecipientsPanel->SetSubject(QStringLiteral("Your corrected invoice"));
    panel->tbiSendMessage->trigger();
    EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(RowCount(QStringLiteral("Outbox")), 1);
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT Subject FROM Outbox")).toString(),
              QStringLiteral("Your corrected invoice"));
    // An unchanged index, together with the single row above, shows an update in place.
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT \"Index\" FROM Outbox")).toLongLong(), outboxIndex);
    QStringList entries;
    GetAttachmentSetEntries(dm->DBVdr().SelectValue(QStringLiteral("SELECT AttachmentSetIndex FROM Outbox")).toInt(),
                            entries);
    ASSERT_EQ(entries.size(), 1);
    // The attachment's contents are read back, since rewriting the row also stores its attachment
    // set again and must not lose the file.
    EXPECT_EQ(LoadFileToString(entries.first()), QStringLiteral("invoice"));
    // True here, while sending a new reply, archiving and deleting pass false.
    EXPECT_EQ(context.movedOn, QList<bool>{true});
}

// The editor lets the panel decide about each word it doubts through OnWordCheck. Words from the
// names of the people in the message are to be accepted, even when the dictionary does not have
// them.
TEST_F(ResponseComposerTest, TheEditorsSpellCheckerAcceptsTheRepliesNames)
{
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    ASSERT_TRUE(panel->Editor->OnWordCheck);
    const struct {
        const char *word;
        int checkType, expected;
    } cases[] = {{"Ann", 3, 0}, {"ANN", 2, 0}, {"Lee", 3, 0}, {"Anne", 3, 3}};
    for (const auto &c : cases) {
        int type = c.checkType;
        QString replacement;
        // The type is passed in and may be changed by the call. "Ann", "ANN" and "Lee" come back
        // as 0, while "Anne" keeps its 3: only the exact name is accepted, apart from its
        // capitals.
        panel->Editor->OnWordCheck(panel->Editor, QString::fromLatin1(c.word), type, replacement);
        EXPECT_EQ(type, c.expected) << c.word;
    }
}

// Narrows the panel step by step and checks at each width which items moved to the overflow menu.
// The rules are checked for all widths; fixed outcomes are stated only for 1400, 900 and 200, as
// exact widths depend on fonts.
TEST_F(ResponseComposerTest, ANarrowToolbarKeepsSendAndTheMessageActionsLongest)
{
    panel->SetNavigationItems(true, true, true);
    PriorityToolBar *bar = panel->tbrSending;
    const QList<QAction *> priority{panel->tbiSendMessage, panel->tbitForward, panel->tbitPending,
                                    panel->tbitArchive,    panel->tbiDelete,   panel->tbiNext,
                                    panel->tbiPrevious,    panel->tbiAttach,   panel->tbiSpell};
    EXPECT_EQ(bar->PriorityItems(), priority);
    // Starts below any possible count, so the first width passes the comparison. After that the
    // number of hidden items may only stay or grow.
    int previousOverflow = -1;
    for (int width : {1400, 900, 640, 480, 330, 200}) {
        SCOPED_TRACE(width);
        panel->resize(width, 620);
        QTest::qWait(100);
        const QList<QAction *> overflow = bar->OverflowItems();
        // Narrower never shows more.
        EXPECT_GE(int(overflow.size()), previousOverflow);
        previousOverflow = int(overflow.size());
        // Every item without a priority goes before any with one, and the
        // priority items go from the last of the list.
        int firstKept = -1;
        // Runs to the end, so in spite of its name the variable holds the last priority item still
        // shown. If items 7 and 8 of 0 to 8 are hidden it is 6, and the next loop requires 0 to 5
        // to be shown, so there is no gap in the middle.
        for (int i = 0; i < priority.size(); ++i)
            if (!overflow.contains(priority.at(i)))
                firstKept = i;
        for (int i = 0; i < firstKept; ++i)
            EXPECT_FALSE(overflow.contains(priority.at(i))) << priority.at(i)->objectName().toStdString();
        // Applies once at least one priority item has been hidden and one is still shown. From
        // then on, no visible item without a priority may remain on the bar.
        if (overflow.size() > 0 && firstKept >= 0 && firstKept < priority.size() - 1)
            for (QAction *a : bar->actions())
                if (a->isVisible() && !a->isSeparator() && !priority.contains(a)) {
                    EXPECT_TRUE(overflow.contains(a)) << a->objectName().toStdString();
                }
        // What stays fits left of the overflow button, which shows exactly
        // when something is behind it; the toolbar's own arrow never shows.
        QToolButton *more = bar->OverflowButton();
        EXPECT_EQ(more->isVisible(), !overflow.isEmpty());
        // Without an overflow button the whole width of the bar is available; with it, items have
        // to end at its left edge.
        const int right = more->isVisible() ? more->geometry().left() : bar->width();
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            if (a->isVisible() && w && !overflow.contains(a) && w->width() > 0) {
                EXPECT_LE(w->geometry().right(), right) << a->objectName().toStdString();
            }
        }
        // The object name Qt gives its own extension button. It may not exist, which is fine; it
        // only must not be visible beside the bar's own overflow button.
        auto *arrow = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!arrow || !arrow->isVisible()) << bar->width() << " " << bar->sizeHint().width() << " "
                                                   << bar->minimumSizeHint().width() << " " << overflow.size();
        // The overflow menu lists what was moved, in toolbar order.
        if (!overflow.isEmpty()) {
            QMenu *menu = more->menu();
            // The menu gets its items when it is about to show, so the signal has to come before
            // they are read.
            Q_EMIT menu->aboutToShow();
            EXPECT_EQ(menu->actions(), overflow);
        }
        if (width == 1400) {
            EXPECT_TRUE(overflow.isEmpty());
        }
        if (width == 900) {
            EXPECT_TRUE(overflow.contains(panel->tbiHelp));
            EXPECT_FALSE(overflow.contains(panel->tbiSendMessage));
        }
        if (width == 200) {
            EXPECT_FALSE(overflow.contains(panel->tbiSendMessage));
            EXPECT_TRUE(overflow.contains(panel->tbiSpell));
        }
        KeepScreenshot(panel, QStringLiteral("compose_toolbar_%1").arg(width));
    }
    // A moved item keeps its shortcut: Alt+D deletes the new message.
    view.mode = 0;
    view.source = nullptr;
    view.hasOriginal = false;
    // Together with the view of a new message this makes Delete act without a question, so the
    // single move recorded below can only come from the shortcut.
    panel->Editor->ResetModified();
    ASSERT_TRUE(bar->OverflowItems().contains(panel->tbiDelete));
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    // The bar still has the last width of the loop, 200, where Delete is in the overflow. The key
    // goes to the subject box to show that the shortcut works from a field that takes text.
    QTest::keyClick(panel->RecipientsPanel->edtSubject, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(context.movedOn, QList<bool>{false});
}

// Goes through three panels: one whose arrangement is changed and saved, one that has to restore
// it, and one that finds an unusable value and has to fall back to the first arrangement.
TEST_F(ResponseComposerTest, TheToolbarsArrangementIsKeptInTheRegistry)
{
    const QString key = QStringLiteral("Software\\Orvelt\\Vandor Relay\\Toolbars");
    QToolBar *editing = panel->Editor->tbrEditing;
    EXPECT_GT(editing->y(), panel->tbrSending->y()) << "a row of its own at first";
    // The user puts the formatting toolbar beside the sending toolbar.
    panel->dckTop->removeToolBarBreak(editing);
    QTest::qWait(100);
    ASSERT_EQ(editing->y(), panel->tbrSending->y());
    // Destroying the panel is what saves the arrangement; the value is looked for right after. The
    // pointer is cleared so that TearDown does not delete the panel again if the test stops here.
    delete panel;
    panel = nullptr;
    EXPECT_FALSE(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("Sending")).isEmpty());
    EXPECT_TRUE(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("Layout")).isEmpty())
        << "the main window's value is its own";

    panel = new ResponseComposer(&context);
    // Wide enough for both toolbars to have room in one row, so the positions show the restored
    // arrangement and not a lack of space.
    panel->resize(1400, 620);
    panel->show();
    QTest::qWait(100);
    EXPECT_EQ(panel->Editor->tbrEditing->y(), panel->tbrSending->y());
    EXPECT_GT(panel->Editor->tbrEditing->x(), panel->tbrSending->x());
    KeepScreenshot(panel, QStringLiteral("compose_toolbars_one_row"));
    // Has to go before the damaged value is written: its destruction saves the arrangement and
    // would overwrite that value.
    delete panel;
    panel = nullptr;

    // A damaged value gives the first arrangement.
    ASSERT_TRUE(SaveToolbarPositions(QByteArray("not a layout"), QStringLiteral("Sending")));
    panel = new ResponseComposer(&context);
    panel->resize(900, 620);
    panel->show();
    QTest::qWait(100);
    EXPECT_GT(panel->Editor->tbrEditing->y(), panel->tbrSending->y());
}

// The image button does two things depending on the selection: it opens the image's dialog when
// one is selected and asks for a file otherwise. The test starts without a selection, then selects
// the image and edits it.
TEST_F(ResponseComposerTest, ImagePropertiesEditTheSelectedImage)
{
    const QString first = WriteFile(QStringLiteral("logo.gif"), QByteArray("GIF89a"));
    const QString second = WriteFile(QStringLiteral("badge.gif"), QByteArray("GIF89a"));
    Options().cmbMessageFormat = mfAlwaysHTML;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    // The image is named by a file URL, as the properties dialog later shows and takes it.
    panel->Editor->SetHTMLBody(QStringLiteral("<html><body><p>Hello <img src=\"%1\"> there</p></body></html>")
                                   .arg(QUrl::fromLocalFile(first).toString()));
    Settle();

    // Without a selected image: the item is disabled and the button inserts
    // from a file.
    Q_EMIT panel->mnuImage->aboutToShow();
    EXPECT_FALSE(panel->tbiImageProps->isEnabled());
    prompter.clear();
    panel->tbiImage->trigger();
    ASSERT_FALSE(prompter.calls().isEmpty());
    EXPECT_TRUE(prompter.calls().first().what.startsWith(QStringLiteral("open"))) << prompter.calls().first().what.toStdString();

    // With the image selected: enabled, and both the item and the button open
    // the image's own dialog.
    RunProbe(panel->Editor->HTMLEditor,
             QStringLiteral("(function(){var r=document.createRange();r.selectNode(document.images[0]);"
                            "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    ASSERT_TRUE(WaitFor([&] { return panel->Editor->HTMLEditor->IsImageSelected(); }));
    Q_EMIT panel->mnuImage->aboutToShow();
    EXPECT_TRUE(panel->tbiImageProps->isEnabled());
    QString shown;
    // Cancelled, so the image stays unchanged and the next dialog still works on logo.gif.
    WhenModal<ImagePropertiesDialog>(panel, [&](ImagePropertiesDialog *dlg) {
        shown = dlg->edtSource->text();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    panel->tbiImage->trigger();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("logo.gif"))) << shown.toStdString();

    WhenModal<ImagePropertiesDialog>(panel, [&](ImagePropertiesDialog *dlg) {
        dlg->edtSource->setText(QUrl::fromLocalFile(second).toString());
        dlg->edtAltText->setText(QStringLiteral("Our badge"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    panel->tbiImageProps->trigger();
    const QString body = panel->Editor->GetMessageBody(false);
    EXPECT_TRUE(body.contains(QStringLiteral("badge.gif"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("logo.gif"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("alt=\"Our badge\""))) << body.toStdString();
    // The list of images to embed has to follow the edit, or the message would be sent without the
    // picture its body names.
    EXPECT_TRUE(panel->EmbeddedImages().join(QLatin1Char('|')).contains(QStringLiteral("badge.gif")))
        << panel->EmbeddedImages().join(QLatin1Char('|')).toStdString();
}

// The check has to stop where the quoted original begins. The panel finds that place by the
// original's date, so the body below contains the date in the same form as a reply header would.
TEST_F(ResponseComposerTest, SpellingStopsAtTheQuotedOriginal)
{
    const InstalledSpellChecker installed;
    Options().cmbMessageFormat = mfAlwaysHTML;
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    // Must give exactly the text the panel looks for; in a different date format the Sent line
    // would not be recognised as the start of the original.
    const QString date = DateTimeToStyledText(view.originalDate, 4, QStringLiteral(" "), false, 0);
    panel->Editor->SetHTMLBody(QStringLiteral("<html><body><p>Thsi is my replyy.</p><p>Regards</p>"
                                              "<div><b>From:</b> Ann<br><b>Sent:</b> %1</div>"
                                              "<blockquote>Quoted mispeled wordz</blockquote></body></html>")
                                   .arg(date));
    Settle();
    panel->RecipientsPanel->SetSubject(QStringLiteral("Your order"));
    EXPECT_EQ(panel->SpellCheckStart(), 3) << "the Sent line is the fourth display line";

    const auto check = &ResponseComposerTest::IgnoringSpelling;
    // "Check for Spelling Errors..." and the Spelling button: the reply's
    // own words, not the quoted original.
    EXPECT_EQ(check(panel->tbiSpelling), (QStringList{QStringLiteral("Thsi"), QStringLiteral("replyy")}));
    // The same words again: those ignored in the first run are asked about in the second, so
    // ignoring does not last beyond one check.
    EXPECT_EQ(check(panel->tbiSpell), (QStringList{QStringLiteral("Thsi"), QStringLiteral("replyy")}));
    EXPECT_EQ(prompter.messages().value(prompter.messages().size() - 1), QStringLiteral("The spelling check is complete."));

    // Quoted text checked as well: everything.
    SetSpellCheckerOptions(DefaultSpellOptions & ~soQuoted);
    EXPECT_EQ(panel->SpellCheckStart(), 0);
    EXPECT_EQ(check(panel->tbiSpelling), (QStringList{QStringLiteral("Thsi"), QStringLiteral("replyy"),
                                                      QStringLiteral("mispeled"), QStringLiteral("wordz")}));
    SetSpellCheckerOptions(DefaultSpellOptions);
    // No original, or plain text: everything.
    view.hasOriginal = false;
    EXPECT_EQ(panel->SpellCheckStart(), 0);
    view.hasOriginal = true;
    EXPECT_EQ(panel->SpellCheckStart(), 3);
}

// A load lets the window process events while it runs. Neither a second load nor the deletion of
// the panel may happen inside it, as both would change what the first load is still working on.
TEST_F(ResponseComposerTest, NothingElseRunsInsideALoad)
{
    const qint64 first = view.messageIndex;
    const OutgoingMessage firstMessage = view.original;
    AddInboxMessage(QStringLiteral("Refund please"), QStringLiteral("The gizmo broke."));
    const OutgoingMessage second = view.original;
    const qint64 secondIndex = view.messageIndex;
    // Adding the second message made it the current one, so the first is put back; the second is
    // kept in locals and only becomes current when the timer fires.
    view.messageIndex = first;
    view.original = firstMessage;
    // A second load that is due while the first one lets the window catch up
    // waits until the first is done, and then wins.
    bool loading = false, nested = false;
    int loads = 0;
    // A timer of 0 is due the next time events are processed, which is as early as possible during
    // the load below. The flag read here tells whether it fired inside that load.
    QTimer::singleShot(0, panel, [&] {
        ++loads;
        nested = loading;
        view.messageIndex = secondIndex;
        view.original = second;
        panel->UpdateSelection(profileIndex, QString());
    });
    loading = true;
    panel->UpdateSelection(profileIndex, QString());
    loading = false;
    // Checked before events are processed again: the first load finished with its own message,
    // undisturbed by the waiting one.
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
    // Gives the waiting timer its chance; the second load runs during this pause.
    Settle();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(nested);
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Refund please"));
    EXPECT_FALSE(panel->Editor->Modified);

    // Closing the panel meanwhile waits for the load too.
    QTimer::singleShot(0, [&] {
        delete panel;
        panel = nullptr;
    });
    panel->UpdateSelection(profileIndex, QString());
    // The load has returned and the panel still exists. The deletion follows once events are
    // processed, which the last line waits for.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Refund please"));
    EXPECT_TRUE(WaitFor([&] { return panel == nullptr; }));
}

// A long subject and To line the merge fills show their start (the caret at
// the start of each box), not their end.
TEST_F(ResponseComposerTest, ALongSubjectShowsItsStart)
{
    ResponseSpec longOne{QStringLiteral("Long subject")};
    longOne.plainBody = QStringLiteral("Thanks.");
    longOne.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT% and a very long subject line that goes on and on "
                                          "well past the width of the box, and further still, so that no window of any size shows all of it at once");
    longOne.htmlType = 0;
    // The response is not the default one, so it is applied by hand after the load below.
    const int index = AddResponse(longOne);
    dm->tblResponses->Refresh();
    panel->UpdateSelection(profileIndex, QString());
    Settle();
    panel->ApplyResponse(index);
    Settle();
    QLineEdit *subject = panel->RecipientsPanel->edtSubject;
    ASSERT_TRUE(subject->text().startsWith(QStringLiteral("RE: Where is my order? and a very long"))) << subject->text().toStdString();
    // QLineEdit puts the caret at the end when text is set and scrolls to it. At position 0 the
    // box shows the start, so the caret has to be moved after the merge has filled it.
    EXPECT_EQ(subject->cursorPosition(), 0);
    EXPECT_EQ(panel->RecipientsPanel->edtTo->cursorPosition(), 0);
    KeepScreenshot(panel, QStringLiteral("composer_long_subject"));
}

// The spelling check of an HTML reply finds the same words as that of a plain
// one: a line of the reply's own that names the original's date (as the
// header of the quoted original below it does) is checked, and so is what
// follows it; the quoted original is not.
TEST_F(ResponseComposerTest, SpellingAnHtmlReplyChecksItsOwnTextWhateverDatesItNames)
{
    const InstalledSpellChecker installed;
    // Both header templates contain the original's date, so in either format the date appears in
    // the quotation as well as in the reply's own line. Finding the first occurrence of the date
    // is therefore not enough to find the start of the original.
    Options().ReplyHeaderHTML = QStringList{
        QStringLiteral("<DIV style=\"font-family: Tahoma, Arial, sans-serif; font-size: 10pt\">"),
        QStringLiteral("<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%"), QStringLiteral("<BR><b>Sent:</b> %MESSAGE_LONG_DATE%"),
        QStringLiteral("<BR><b>Subject:</b> %MESSAGE_SUBJECT%"), QStringLiteral("</DIV>")};
    Options().ReplyHeaderText = QStringList{QStringLiteral("On %MESSAGE_LONG_DATE%, %MESSAGE_SENDER_FULL_NAME% wrote:")};
    // The misspelt "ordred" marks the quoted text: it must be in the reply but must not be asked
    // about. Both bodies are set so that quoting gives it whichever one is used.
    view.original.Body = view.original.PlainTextBody = QStringLiteral("I ordred a gizmo.");
    ResponseSpec quoting{QStringLiteral("Quoting")};
    quoting.htmlBody = QStringLiteral("<p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>Thank you for contacting us.</p>"
                                      "<p>Your message came: %MESSAGE_LONG_DATE% Thnaks agian</p>"
                                      "<p>Our reply is sure.</p><p>%PROFILE_SIGNATURE%</p>");
    quoting.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    quoting.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\nThank you for contacting us.\r\n\r\n"
                                       "Your message came: %MESSAGE_LONG_DATE% Thnaks agian\r\n\r\nOur reply is sure.");
    quoting.plainSubject = quoting.htmlSubject;
    // Puts the original below the response's text, with the header templates above it.
    quoting.append = true;
    const int index = AddResponse(quoting);
    dm->tblResponses->Refresh();
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "HTML" : "plain");
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        panel->UpdateSelection(profileIndex, QString());
        Settle();
        panel->ApplyResponse(index);
        Settle();
        ASSERT_EQ(panel->Editor->HTMLMode(), html);
        const QString text = panel->Editor->GetPlainTextBody();
        // Without the quoted text in the reply, the check below would pass without testing where
        // spelling stops.
        ASSERT_TRUE(text.contains(QStringLiteral("ordred"))) << text.toStdString();
        prompter.clear();
        // The same two words are expected in both rounds: those after the date in the reply's own
        // line, and not "ordred" from the quotation.
        EXPECT_EQ(IgnoringSpelling(panel->tbiSpelling), (QStringList{QStringLiteral("Thnaks"), QStringLiteral("agian")}))
            << text.toStdString();
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The spelling check is complete.")});
    }
}

} // namespace
