// Spelling in the message editor: the words that are checked, the on-demand
// check (F7) over the subject and the body, and live marks while typing.
#include "EditorFrameFixture.h"
#include "KeptScreenshot.h"
#include "WhenModal.h"
#include "respond/EditorSpelling.h"
#include "respond/ui/SpellingDialog.h"
#include "respond/ui/SpellingOptionsDialog.h"
#include "platform/RegistryStore.h"
#include "htmledit/TextSpellTarget.h"
#include "shared/FileRoutines.h"
#include "shared/ui/UrlTextEdit.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The system's American English dictionary with a user dictionary of the test.
class TestChecker {
public:
    // The checker is built on the system's en_US files, while words added by a test go to
    // user_sp.adl inside the temporary folder. A new object therefore starts with an empty user
    // dictionary.
    TestChecker()
        : checker(QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"),
                  dir.filePath(QStringLiteral("user_sp.adl")))
    {
        // From here until the destructor the editors use this checker. The destructor takes the
        // pointer back, because the checker dies with this object and the global pointer would
        // outlive it.
        SetEditorSpellChecker(&checker);
    }
    ~TestChecker() { SetEditorSpellChecker(nullptr); }
    // Has to stay declared before checker: members are initialised in the order of declaration,
    // and checker's initialiser already asks dir for a path. Destruction runs the other way round,
    // so the folder is removed only after the checker is gone.
    QTemporaryDir dir;
    HunspellChecker checker;
};

// Answers the spelling dialog in turn: (expected word, button, change-to text).
struct SpellingAnswer {
    QString word;
    // The object name of the button, looked up with findChild, so it has to match the name set in
    // the dialog.
    const char *button;
    // Empty means that the dialog's own proposal in the edit field is left alone.
    QString changeTo;
};
// Sets up a handler for the next spelling dialog, which answers it and sets up the handler for the
// one after. Call it before the check is started, since the check does not return while a dialog
// is open. The word shown is only recorded in asked, and the tests compare that list themselves.
// The recursion ends when no answers are left.
void AnswerSpelling(QObject *context, QList<SpellingAnswer> answers, QStringList *asked)
{
    if (answers.isEmpty())
        return;
    // Each handler holds its own copy of the remaining answers, and takeFirst on that copy is why
    // the lambda is mutable. The list behind asked is shared through the pointer and has to live
    // until the last dialog is answered.
    WhenModal<SpellingDialog>(context, [context, answers, asked](SpellingDialog *dlg) mutable {
        const SpellingAnswer a = answers.takeFirst();
        asked->append(dlg->edtNotInDictionary->text());
        // The size is taken after the append, so the picture is taken at the first dialog only,
        // before the change-to text is filled in.
        if (asked->size() == 1)
            KeepScreenshot(dlg, QStringLiteral("e1_spelling"));
        if (!a.changeTo.isEmpty())
            dlg->edtWord->setText(a.changeTo);
        // The next handler is set up before the click: the click lets the check go on, and the
        // next word's dialog may come up before control returns here.
        AnswerSpelling(context, answers, asked);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QString::fromLatin1(a.button)), Qt::LeftButton);
    });
}

// The length counts both percent signs, so "%Email%" gives 5 + 2 = 7 whatever follows it. Zero
// means that no token starts at the position. The limit of 16 applies to a part and not to the
// whole name: MESSAGE_SENDER_FIRST_NAME has 25 characters and still passes, giving 27. Where a
// line end closes the token it is counted too: "%ABCDEFG" and the line end make 9.
TEST(SpellingFieldTokens, TokensAreSkippedWholeAndOnlyWhenWellFormed)
{
    struct Case {
        const char *text;
        int length;
    } cases[] = {
        {"%MESSAGE_SENDER_FIRST_NAME%", 27},
        {"%QUICK_TEXT:Thanks%", 19},
        {"%Email% and more", 7},
        {"%NOW_SHORT_DATE:-2w%", 20},
        {"%two words%", 0},          // a space: checked word by word
        {"%abc,def%", 0},
        {"%abcdefghijklmnopqr%", 0}, // more than 16 characters in a part
        {"%abcdefghijklmnop%", 18},  // 16 are fine
        {"%unterminated", 0},        // the end of the text interrupts it
        {"%ABCDEFG\nnext", 9},       // a line end after a long part closes it
        {"%AB CD\n", 0},
        {"no token", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldTokenLength(QString::fromLatin1(c.text), 0), c.length) << c.text;
}

// The walk is tested without an editor. Two runs go over the same string: the first is stopped
// half way, the second starts again from the text the first one left and reaches the end.
TEST(SpellingWalk, AsksAboutMisspeltWordsOnlyAndAppliesTheDecisions)
{
    TestChecker t;
    // "%not a tokn%" has spaces, so it is no field token and its words are checked one by one. The
    // misspellings in the quoted line and in the two addresses are there to show that they are
    // passed over.
    QString text = QStringLiteral("Helo %MESSAGE_SENDER_FIRST_NAME%, thsi is %not a tokn% for thsi wrld.\n"
                                  "> qoted lien stays\nvisit www.exampel.com or mial@exampel.com");
    TextSpellTarget target;
    int selStart = 0, selEnd = 0;
    // The four callbacks make a plain string and two offsets behave like an editor. Replace works
    // on the range that SetSel stored last and leaves the offsets as they are, so the walk has to
    // select a word before it replaces it.
    target.Text = [&] { return text; };
    target.GetSel = [&](int &s, int &e) { s = selStart, e = selEnd; };
    target.SetSel = [&](int s, int e) { selStart = s, selEnd = e; };
    target.Replace = [&](const QString &r) { text.replace(selStart, selEnd - selStart, r); };

    QStringList asked;
    // One decision for each question expected. "thsi" occurs twice but uses up one entry, since
    // ChangeAll settles the second occurrence without asking.
    QList<SpellDecision> decisions{{SpellAction::Change, QStringLiteral("Hello")},
                                    {SpellAction::ChangeAll, QStringLiteral("this")},
                                    {SpellAction::Ignore, QString()},
                                    {SpellAction::Stop, QString()}};
    SpellCheckRun run(t.checker, [&](const QString &word, const QStringList &suggestions) {
        asked << word;
        if (word == QLatin1String("Helo")) {
            EXPECT_TRUE(suggestions.contains(QStringLiteral("Hello")));
        }
        return decisions.takeFirst();
    });
    // Stopped at "wrld": the run says so, and what was decided before stays.
    EXPECT_FALSE(run.Check(target, target.Text));
    // Four questions in the order of the text: "thsi" is there once, and "tokn" was asked about
    // although it stands between percent signs.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Helo"), QStringLiteral("thsi"), QStringLiteral("tokn"),
                                  QStringLiteral("wrld")}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%, this is %not a tokn% for this wrld.")))
        << text.toStdString();

    // Words that are not checked: field tokens, quoted lines and addresses;
    // a replacement that is itself misspelt is asked about in its turn.
    asked.clear();
    // "tokn" was only ignored in the first run, so the new run asks again. It becomes "wordl",
    // which is asked about in turn and becomes "world"; then "wrld" is ignored and the run reaches
    // its end.
    decisions = {{SpellAction::Change, QStringLiteral("wordl")}, {SpellAction::Change, QStringLiteral("world")},
                 {SpellAction::Ignore, QString()}};
    SpellCheckRun second(t.checker, [&](const QString &word, const QStringList &) {
        asked << word;
        return decisions.takeFirst();
    });
    EXPECT_TRUE(second.Check(target, target.Text));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("tokn"), QStringLiteral("wordl"), QStringLiteral("wrld")}));
    EXPECT_TRUE(text.contains(QStringLiteral("%not a world% for this wrld.\n> qoted lien stays"))) << text.toStdString();
}

// Covers the ways in which a word stops being asked about without a change to the text, and then
// the two functions that live spelling rests on: marking a text and finding the word that ends at
// a position.
TEST(SpellingWalk, IgnoreAllAddAndTheWordCheckEvent)
{
    TestChecker t;
    QString text = QStringLiteral("Zelbrano wrote: qwzx qwzx Vandorix");
    TextSpellTarget target;
    target.Text = [&] { return text; };
    QStringList asked;
    SpellCheckRun run(
        t.checker,
        [&](const QString &word, const QStringList &) {
            // "qwzx" stands in the text twice and is recorded once, because IgnoreAll covers the
            // second one.
            asked << word;
            return SpellDecision{word == QLatin1String("qwzx") ? SpellAction::IgnoreAll : SpellAction::Add, {}};
        },
        // The host accepts the sender's name.
        [](const QString &word, int &type, QString &) {
            // The callback sees a word the checker has refused as wcDenied. Setting the type to
            // wcAccepted overrules that, so no question is asked about "Zelbrano".
            if (type == wcDenied && word == QLatin1String("Zelbrano"))
                type = wcAccepted;
        });
    EXPECT_TRUE(run.Check(target, target.Text));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("qwzx"), QStringLiteral("Vandorix")}));
    // Add reached the checker itself and not just this run, so the marking below would accept the
    // word as well.
    EXPECT_TRUE(t.checker.IsCorrect(QStringLiteral("Vandorix")));

    // Live marks: the same rules, one mark a word.
    text = QStringLiteral("Helo %FirstName%, see wrld and > not quoted\n> qoted");
    // The result is the number of marks. A ">" in the middle of a line does not make it a
    // quotation, while the second line starts with one and its "qoted" is left out.
    EXPECT_EQ(MarkMisspelledWords(target, text, t.checker, {}), 2);
    // A mark is a pair of start and end, the end being one past the last character. "Helo" is 0 to
    // 4. The token takes 5 to 16, then come a comma, a space and "see", so "wrld" starts at 22 and
    // ends at 26.
    EXPECT_EQ(target.Marks(), (QList<QPair<int, int>>{{0, 4}, {22, 26}}));

    int start = 0;
    QString word;
    // The position is a place between characters: 8 is the end of the text, just behind "tyvm",
    // whose first letter is at 4. At 6 a letter still follows, and at 4 in "say " a space comes
    // before, so in both cases no word ends there.
    EXPECT_TRUE(WordEndingAt(QStringLiteral("say tyvm"), 8, start, word));
    EXPECT_EQ(word, QStringLiteral("tyvm"));
    EXPECT_EQ(start, 4);
    EXPECT_FALSE(WordEndingAt(QStringLiteral("say tyvm"), 6, start, word)); // inside a word
    EXPECT_FALSE(WordEndingAt(QStringLiteral("say "), 4, start, word));
}

// ---- the frame ----------------------------------------------------------------------------

class EditorSpelling : public EditorFrameTest {
protected:
    // Sends a press and a release for each character straight to the widget, without waiting in
    // between. The key code is worked out for letters, space and full stop only: "h" is 7 after
    // "a" and gives Key_A + 7, which is Key_H. Upper and lower case share a key code, and the case
    // travels in the event's text.
    void Type(QWidget *target, const QString &text)
    {
        for (const QChar c : text) {
            const int key = c == QLatin1Char(' ') ? Qt::Key_Space : c == QLatin1Char('.') ? Qt::Key_Period
                                                                                          : Qt::Key_A + (c.toLower().unicode() - 'a');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &release);
        }
    }
    // Giving the widget the focus is not enough, as the page learns of it later. The helper
    // therefore asks the document itself until it says it has the focus; keys sent earlier could
    // be lost. It returns void because ASSERT_TRUE needs that.
    void FocusHtml()
    {
        frame->activateWindow();
        frame->HTMLEditor->setFocus();
        ASSERT_TRUE(WaitFor([&] {
            return RunProbe(frame->HTMLEditor, QStringLiteral("document.hasFocus()")).toBool();
        }));
    }
    // Built with the fixture and so before SetUp, and destroyed after TearDown, which keeps the
    // checker in place for the frame's whole test. Each test gets a new fixture, so words ignored
    // or added do not carry over to the next.
    TestChecker t;
};

TEST_F(EditorSpelling, F7ChecksTheSubjectAndThenThePlainBody)
{
    QLineEdit subject;
    // F7 in the body takes in this field because SetSubjectEdit has made it known to the frame.
    // The questions about the subject come first.
    subject.setText(QStringLiteral("Yuor order"));
    frame->SetSubjectEdit(&subject);
    frame->SetPlainTextBody(QStringLiteral("Thank you for the ordr.\n> the qoted original"));
    frame->TextEditor->setFocus();
    QStringList asked;
    AnswerSpelling(frame,
                   {{QStringLiteral("Yuor"), "btnChange", QStringLiteral("Your")},
                    {QStringLiteral("ordr"), "btnChange", QStringLiteral("order")}},
                   &asked);
    // The key click returns when the whole check is over, dialogs included, so the results can be
    // compared right after it without waiting.
    QTest::keyClick(frame->TextEditor, Qt::Key_F7);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Yuor"), QStringLiteral("ordr")}));
    EXPECT_EQ(subject.text(), QStringLiteral("Your order"));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Thank you for the order.\n> the qoted original"));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The spelling check is complete.")});

    // Stopping the subject check leaves the body unchecked and answers False.
    prompter.clear();
    asked.clear();
    subject.setText(QStringLiteral("Anothr"));
    frame->SetPlainTextBody(QStringLiteral("wrng"));
    AnswerSpelling(frame, {{QStringLiteral("Anothr"), "btnCancel", QString()}}, &asked);
    // Here the subject is passed in directly. Cancel ends the check at "Anothr": "wrng" is not
    // among the words asked, and there is no message of completion, since the check was not
    // completed.
    EXPECT_FALSE(frame->CheckSpelling(&subject, 0, true));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Anothr")});
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("wrng"));
}

TEST_F(EditorSpelling, F7InTheHtmlEditorSkipsFieldTokens)
{
    LoadHtml(QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>Thnaks for writing.</p>"
                            "</body></html>"));
    FocusHtml();
    QStringList asked;
    AnswerSpelling(frame, {{QStringLiteral("Thnaks"), "btnChange", QStringLiteral("Thanks")}}, &asked);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    // The key goes to the window inside the HTML editor that takes the document's keyboard input,
    // and not to the editor widget around it, so that F7 comes from where a person's typing would.
    QCoreApplication::sendEvent(frame->HTMLEditor->GetDocumentWindow(), &press);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Thnaks")});
    // The page takes the change over in its own time, so the text is polled for. Once it is there,
    // the token can be compared directly.
    EXPECT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("Thanks for writing.")); }))
        << BodyHtml().toStdString();
    EXPECT_TRUE(BodyHtml().contains(QStringLiteral("%MESSAGE_SENDER_FIRST_NAME%")));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The spelling check is complete.")});
}

TEST_F(EditorSpelling, LiveSpellingFollowsTheSettingAndMarksWhatIsTyped)
{
    // The setting is applied once the HTML editor is ready.
    delete frame;
    // The options are set between the deletion of the fixture's frame and the creation of the new
    // one, so that the new frame meets them when it reads its settings. It goes back into the
    // fixture's frame pointer, which helpers such as FocusHtml use.
    Options().UseLiveSpellChecking = true;
    Options().UseLiveAutoCorrect = false;
    frame = new MessageEditorFrame();
    frame->resize(640, 420);
    frame->InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
    frame->show();
    ASSERT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady(); }, 40000));
    // Waited for separately, since the setting may take effect a little after the editor reports
    // that it is ready.
    EXPECT_TRUE(WaitFor([&] { return frame->GetLiveSpelling(); }));
    EXPECT_FALSE(frame->GetAutoCorrect());

    // Typing in the plain editor: the misspelt words get a red wave once the
    // typing pauses; correcting one takes its mark away.
    frame->SetPlainTextBody(QString());
    frame->TextEditor->setFocus();
    // The space at the end finishes "wrld" too, so that both misspelt words are complete when the
    // typing pauses. "there" is correct, which leaves two marks.
    Type(frame->TextEditor, QStringLiteral("Helo there wrld "));
    ASSERT_TRUE(WaitFor([&] { return frame->LiveMarkCount() == 2; })) << frame->LiveMarkCount();
    // In the plain editor the marks are extra selections. These are drawn over the text and are
    // not part of the document, so they change neither its content nor its undo history.
    const QList<QTextEdit::ExtraSelection> marks = frame->TextEditor->extraSelections();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.at(0).cursor.selectedText(), QStringLiteral("Helo"));
    EXPECT_EQ(marks.at(0).format.underlineStyle(), QTextCharFormat::WaveUnderline);
    // The whole body is replaced here, so the marks are worked out afresh: "Hello" is correct now
    // and only "wrld" stays marked.
    frame->SetPlainTextBody(QStringLiteral("Hello there wrld "));
    EXPECT_TRUE(WaitFor([&] { return frame->LiveMarkCount() == 1; }));

    // In HTML the marks are drawn over the document.
    LoadHtml(QStringLiteral("<html><body><p id=p>Good</p></body></html>"));
    FocusHtml();
    // "Good" has four characters, so position 4 is right behind it and the typed text makes "Good
    // mornig ".
    frame->SetCursorPos(4);
    Type(frame->HTMLEditor->GetDocumentWindow(), QStringLiteral(" mornig "));
    // The count of marks and the rectangles drawn are two different things, and both have to be
    // there: the frame knows the word, and the HTML editor shows where it is.
    EXPECT_TRUE(WaitFor([&] { return frame->LiveMarkCount() == 1 && !frame->HTMLEditor->SpellingMarks().isEmpty(); }))
        << BodyHtml().toStdString();

    // Switched off: no marks.
    frame->SetLiveSpelling(false);
    // No waiting here: switching off has to clear the marks before the call returns.
    EXPECT_TRUE(frame->HTMLEditor->SpellingMarks().isEmpty());
    EXPECT_EQ(frame->LiveMarkCount(), 0);

    // A read-only frame keeps it off.
    frame->SetReadOnly(true);
    // The request is turned down and not kept in an error: GetLiveSpelling simply goes on
    // answering false.
    frame->SetLiveSpelling(true);
    EXPECT_FALSE(frame->GetLiveSpelling());
}

// "Ignore All" (and "Add") in the spelling dialog take the live marks of that
// word away at once, every occurrence, while the check goes on; by the time
// the check is reported complete no mark of a word ignored is left. Plain and
// HTML.
TEST_F(EditorSpelling, IgnoreAllInTheDialogTakesTheWordsMarksAwayAtOnce)
{
    delete frame;
    Options().UseLiveSpellChecking = true;
    Options().UseLiveAutoCorrect = false;
    frame = new MessageEditorFrame();
    frame->resize(640, 420);
    frame->InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
    frame->show();
    ASSERT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady(); }, 40000));
    ASSERT_TRUE(WaitFor([&] { return frame->GetLiveSpelling(); }));

    // The marks left when the check is reported complete.
    struct MarksAtTheEnd : ScriptedPrompter {
        // The prompter needs the frame to read its marks, and it has to be set before the check
        // starts, as Message uses it without a test.
        MessageEditorFrame *frame = nullptr;
        // Starts at -1 so that "no message came" can be told from "no marks were left", which is
        // 0.
        int marks = -1;
        int htmlMarks = -1;
        ModalResult Message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                            MsgButton defaultButton) override
        {
            // The marks are read first and the call is then passed on, so the message is still
            // recorded and answered by the base class as usual.
            marks = frame->LiveMarkCount();
            htmlMarks = int(frame->HTMLEditor->SpellingMarks().size());
            return ScriptedPrompter::Message(text, kind, buttons, caption, defaultButton);
        }
    };
    // Each form with words of its own: the checker keeps what was ignored.
    const struct {
        bool html;
        const char *first, *second;
    } cases[] = {{false, "Helo", "wrld"}, {true, "Thnaks", "ordr"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html ? "HTML" : "plain");
        const QString first = QString::fromLatin1(c.first), second = QString::fromLatin1(c.second);
        // Each of the two words occurs twice, which makes four marks: "Helo wrld at once." and
        // "Helo again, wrld and the end." For HTML the line break becomes a paragraph border, so
        // the occurrences lie in different paragraphs.
        const QString body = first + QStringLiteral(" ") + second + QStringLiteral(" at once.\n") + first +
                             QStringLiteral(" again, ") + second + QStringLiteral(" and the end.");
        if (c.html)
            LoadHtml(QStringLiteral("<html><body><p>") + body.split(QLatin1Char('\n')).join(QStringLiteral("</p><p>")) +
                     QStringLiteral("</p></body></html>"));
        else
            frame->SetPlainTextBody(body);
        ASSERT_TRUE(WaitFor([&] { return frame->LiveMarkCount() == 4; })) << frame->LiveMarkCount();
        if (c.html) {
            ASSERT_EQ(frame->HTMLEditor->SpellingMarks().size(), 4);
        }

        QStringList asked;
        int marksAtSecond = -1;
        // The handler for the second dialog is set up inside the first, before "Ignore All" is
        // clicked, as that click brings the second dialog on. The captures by reference hold
        // because CheckSpelling returns only after both dialogs are answered.
        WhenModal<SpellingDialog>(frame, [&](SpellingDialog *dlg) {
            asked << dlg->edtNotInDictionary->text();
            WhenModal<SpellingDialog>(frame, [&](SpellingDialog *next) {
                asked << next->edtNotInDictionary->text();
                // Read while the second dialog is open and before its button is clicked, so it
                // shows what "Ignore All" alone has done: 4 marks less the 2 of the first word.
                marksAtSecond = frame->LiveMarkCount();
                QTest::mouseClick(next->btnAdd, Qt::LeftButton);
            });
            QTest::mouseClick(dlg->btnIgnoreAll, Qt::LeftButton);
        });
        // Made anew for each case, so the counts start at -1 again and the list of messages is
        // empty.
        MarksAtTheEnd end;
        end.frame = frame;
        EXPECT_TRUE(frame->CheckSpelling(nullptr, 0, true));
        EXPECT_EQ(asked, (QStringList{first, second}));
        EXPECT_EQ(marksAtSecond, 2);   // the second word's two, the first one's gone
        EXPECT_EQ(end.messages(), QStringList{QStringLiteral("The spelling check is complete.")});
        EXPECT_EQ(end.marks, 0);
        if (c.html) {
            EXPECT_EQ(end.htmlMarks, 0);
        }
    }
}

TEST_F(EditorSpelling, OffByTheSettingAndAWordJustTypedGoesToTheWordCheckEvent)
{
    delete frame;
    Options().UseLiveSpellChecking = false;
    Options().UseLiveAutoCorrect = true;
    frame = new MessageEditorFrame();
    frame->resize(640, 420);
    frame->InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
    QStringList seen;
    // A word just finished arrives as wcJustTyped. To have it replaced, the handler fills in the
    // replacement and sets the type to wcCorrected; a word whose type is left alone stays as
    // typed. Calls with another type are passed over, so that seen holds typed words only.
    frame->OnWordCheck = [&](MessageEditorFrame *, const QString &word, int &type, QString &replacement) {
        if (type == wcJustTyped) {
            seen << word;
            if (word == QLatin1String("tyvm")) {
                replacement = QStringLiteral("thank you very much");
                type = wcCorrected;
            }
        }
    };
    frame->show();
    ASSERT_TRUE(WaitFor([&] { return frame->IsHTMLEditorReady(); }, 40000));
    EXPECT_TRUE(WaitFor([&] { return frame->GetAutoCorrect(); }));
    EXPECT_FALSE(frame->GetLiveSpelling());

    frame->SetPlainTextBody(QString());
    frame->TextEditor->setFocus();
    // The spaces end "ok" and "tyvm", and the full stop ends "wrld", so there are three events.
    // The replacement has several words, and the space that ended "tyvm" has to come out behind
    // it.
    Type(frame->TextEditor, QStringLiteral("ok tyvm wrld."));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ok"), QStringLiteral("tyvm"), QStringLiteral("wrld")}));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("ok thank you very much wrld."));
    // The condition is never met, so this just lets events run for the full time. A mark that came
    // late would show up in the checks below.
    WaitFor([&] { return false; }, 1000);
    EXPECT_EQ(frame->LiveMarkCount(), 0) << "live spelling is off";
    EXPECT_TRUE(frame->TextEditor->extraSelections().isEmpty());
}

// Keys reach the document by another road than the editor's calls, and a
// fast typist runs ahead of it: live correction still sees each word whole
// when the key that ends it goes down, and the keys after it land after the
// correction.
TEST_F(EditorSpelling, LiveCorrectionInHtmlKeepsUpWithKeysTypedInOneBurst)
{
    QTemporaryDir dir;
    AutoCorrectList list(dir.filePath(QStringLiteral("ann.adu")));
    ASSERT_TRUE(list.Add(QStringLiteral("teh"), QStringLiteral("the")));
    SetEditorAutoCorrectList(&list);
    // Declared after list and therefore destroyed before it, also when an ASSERT leaves the test
    // early. The global pointer is cleared while the list still exists.
    const struct Reset {
        ~Reset() { SetEditorAutoCorrectList(nullptr); }
    } reset;
    frame->SetAutoCorrect(true);
    LoadHtml(QStringLiteral("<html><body><p id=p>Good</p></body></html>"));
    FocusHtml();
    frame->SetCursorPos(4);
    // The text goes out in one go, with no wait for the page. "teh" comes three times, each ended
    // by a space, and the words after it must not end up in front of or inside a correction.
    Type(frame->HTMLEditor->GetDocumentWindow(), QStringLiteral(" teh cat. teh dog teh end."));
    EXPECT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("Good the cat. the dog the end.")); }))
        << BodyHtml().toStdString();
}

TEST(AutoCorrectList, CorrectionsFollowTheTypedCaseAndSurviveARestart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ann.adu"));
    AutoCorrectList list(file);
    list.Load();
    EXPECT_EQ(list.Count(), 0) << "a missing file is an empty list";
    EXPECT_TRUE(list.Add(QStringLiteral("teh"), QStringLiteral("the")));
    EXPECT_TRUE(list.Add(QStringLiteral("alot"), QStringLiteral("a lot")));
    // An entry in mixed case is kept as it is, beside the entry for "teh".
    EXPECT_TRUE(list.Add(QStringLiteral("THe"), QStringLiteral("The")));
    // Entries that cannot be one: more than one word, nothing to put in place.
    EXPECT_FALSE(list.Add(QStringLiteral("two words"), QStringLiteral("x")));
    // Two spaces count as nothing, so a correction is judged by more than its length.
    EXPECT_FALSE(list.Add(QStringLiteral("x"), QStringLiteral("  ")));
    EXPECT_FALSE(list.Add(QString(), QStringLiteral("x")));
    // A tab separates the two halves of an entry in the file, so a correction with a tab in it
    // could not be read back as it was.
    EXPECT_FALSE(list.Add(QStringLiteral("x"), QStringLiteral("a\tb")));
    // A second entry for a misspelling replaces the first.
    EXPECT_TRUE(list.Add(QStringLiteral("alot"), QStringLiteral("a great deal")));

    // A second object on the same file stands for the restart. The test makes no call to save, so
    // each Add must have written the file itself. Four calls succeeded, but the second "alot" took
    // the place of the first, which leaves three entries.
    AutoCorrectList again(file);
    again.Load();
    EXPECT_EQ(again.Count(), 3);
    // An empty correction means that the list has none. Capitals are carried over: "Teh" gets a
    // capital first letter and "TEH" becomes all capitals. "THe" fits neither pattern and is found
    // by its own entry. In a correction of several words only the first letter is raised, as in "A
    // great deal". "tehx" shows that the whole word has to match.
    const struct {
        const char *typed, *corrected;
    } cases[] = {
        {"teh", "the"},   {"Teh", "The"},   {"TEH", "THE"},          {"THe", "The"}, // its own entry
        {"the", ""},      {"tehx", ""},     {"alot", "a great deal"}, {"Alot", "A great deal"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(again.Correction(QString::fromLatin1(c.typed)), QString::fromLatin1(c.corrected)) << c.typed;
    // One entry a line, tab between misspelling and correction.
    EXPECT_EQ(LoadFileToString(file), QStringLiteral("teh\tthe\r\nalot\ta great deal\r\nTHe\tThe\r\n"));
}

TEST_F(EditorSpelling, AutoCorrectInTheDialogFillsTheListThatLiveCorrectionUses)
{
    QTemporaryDir dir;
    AutoCorrectList list(dir.filePath(QStringLiteral("ann.adu")));
    SetEditorAutoCorrectList(&list);
    const struct Reset {
        ~Reset() { SetEditorAutoCorrectList(nullptr); }
    } reset;

    // "Auto-Correct" in the spelling dialog changes every "teh" of the check
    // and keeps the pair.
    frame->SetPlainTextBody(QStringLiteral("I saw teh cat and teh dog."));
    QStringList asked;
    // One answer is enough for both occurrences of "teh": the second is changed without a
    // question.
    AnswerSpelling(frame, {{QStringLiteral("teh"), "btnAutoCorrect", QStringLiteral("the")}}, &asked);
    EXPECT_TRUE(frame->CheckSpelling(nullptr, 0, false));
    EXPECT_EQ(asked, QStringList{QStringLiteral("teh")});
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("I saw the cat and the dog."));
    EXPECT_EQ(list.Correction(QStringLiteral("teh")), QStringLiteral("the"));

    // Live correction on: a misspelling of the list is replaced as soon as
    // the word is finished, in the case it was typed.
    frame->SetAutoCorrect(true);
    frame->SetPlainTextBody(QString());
    frame->TextEditor->setFocus();
    // Two words end in a way that matters here: "teh" at the first space, and "Teh" at the last
    // one, which has to keep its capital. In the plain editor the result can be compared at once.
    Type(frame->TextEditor, QStringLiteral("teh end. Teh "));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("the end. The "));
    // In HTML too.
    LoadHtml(QStringLiteral("<html><body><p id=p>Good</p></body></html>"));
    FocusHtml();
    frame->SetCursorPos(4);
    // The word is checked when the key that ends it goes down, against the
    // document as the page has it then: like a person, the test lets the
    // page show the word before ending it.
    Type(frame->HTMLEditor->GetDocumentWindow(), QStringLiteral(" teh"));
    ASSERT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("Good teh")); })) << BodyHtml().toStdString();
    Type(frame->HTMLEditor->GetDocumentWindow(), QStringLiteral(" "));
    EXPECT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("Good the")); })) << BodyHtml().toStdString();

    // Live correction off: the word stays as typed.
    frame->SetAutoCorrect(false);
    frame->SetPlainTextBody(QString());
    frame->TextEditor->setFocus();
    Type(frame->TextEditor, QStringLiteral("teh "));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("teh "));

    // The on-demand check offers the list's correction first.
    QStringList offered;
    // The body is still the "teh " left by the step above, so the check has exactly one word to
    // ask about. Ignore closes the dialog without a change.
    WhenModal<SpellingDialog>(frame, [&offered](SpellingDialog *dlg) {
        for (int i = 0; i < dlg->lstSuggestions->count(); ++i)
            offered << dlg->lstSuggestions->item(i)->text();
        KeepScreenshot(dlg, QStringLiteral("e1_spelling_autocorrect"));
        QTest::mouseClick(dlg->btnIgnore, Qt::LeftButton);
    });
    EXPECT_TRUE(frame->CheckSpelling(nullptr, 0, false));
    // value(0) gives an empty string if nothing was offered, so the comparison fails in an
    // ordinary way instead of reading past the end of the list.
    EXPECT_EQ(offered.value(0), QStringLiteral("the"));
}

// ---- options, dictionaries and the live-spelling menu ----------------------------------------

TEST(SpellingOptions, WhatTheOptionsReportInLiveMarks)
{
    TestChecker t;
    QString text;
    TextSpellTarget target;
    target.Text = [&] { return text; };
    // Puts a text in the target, marks it with the given options and turns the marks back into
    // words, so that the table can be written in words and not in offsets.
    auto marked = [&](const QString &body, unsigned options) {
        text = body;
        MarkMisspelledWords(target, text, t.checker, {}, options);
        QStringList words;
        for (const auto &m : target.Marks())
            words << text.mid(m.first, m.second - m.first);
        return words;
    };
    const unsigned none = 0;
    // Each option is shown beside the same text without it. A repeated word gives one mark for the
    // pair, so "you you" and "the the" give two marks together. In the last row the capitals are
    // checked, yet the capitals inside the token are still passed over.
    const struct {
        const char *text;
        unsigned options;
        QStringList marked;
    } cases[] = {
        {"The QWZX code", none, {}},                                  // capitals unchecked
        {"The QWZX code", soUpcase, {"QWZX"}},
        {"Order abc123x now", none, {}},                              // digits unchecked
        {"Order abc123x now", soNumbers, {"abc123x"}},
        {"Thank you you for the the order", soRepeated, {"you", "the"}},
        {"Thank you you for the order", none, {}},
        {"Thank you. You are welcome", soRepeated, {}},               // not repeated across a full stop
        {"THank you", soDualCaps, {"THank"}},
        {"Dear %MESSAGE_SENDER_FIRST_NAME%, thnaks", DefaultSpellOptions, {"thnaks"}},   // field tokens never
        {"Dear %MESSAGE_SENDER_FIRST_NAME:Customer%, fine", DefaultSpellOptions | soUpcase, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(marked(QString::fromLatin1(c.text), c.options), c.marked) << c.text;
    // The on-demand walk skips the same words.
    text = QStringLiteral("QWZX abc123x wrod");
    QStringList asked;
    // With the default options neither capitals nor words with digits are checked, so of the three
    // unknown words only "wrod" comes up.
    SpellCheckRun run(t.checker, [&](const QString &word, const QStringList &) {
        asked << word;
        return SpellDecision{SpellAction::Ignore, {}};
    }, {}, nullptr, DefaultSpellOptions);
    EXPECT_TRUE(run.Check(target, target.Text));
    EXPECT_EQ(asked, QStringList{QStringLiteral("wrod")});
}

TEST(SpellingDictionaries, TheUsersOtherDictionariesAreFoundAndAccepted)
{
    QTemporaryDir dir;
    // A dictionary of the user's own beside the system's.
    ASSERT_TRUE(SaveStringToFile(dir.filePath(QStringLiteral("xx_XX.aff")), QStringLiteral("SET UTF-8\n")));
    // The first line of a .dic file is the number of words, here 2, and the words follow one to a
    // line. The .aff file of the same name belongs to it and gives the encoding.
    ASSERT_TRUE(SaveStringToFile(dir.filePath(QStringLiteral("xx_XX.dic")), QStringLiteral("2\nbrolwig\nzantuff\n")));
    // A hyphenation file is no dictionary.
    ASSERT_TRUE(SaveStringToFile(dir.filePath(QStringLiteral("hyph_xx_XX.dic")), QStringLiteral("UTF-8\n")));
    const QStringList languages = HunspellChecker::Languages({dir.path(), QStringLiteral("/usr/share/hunspell")});
    EXPECT_TRUE(languages.contains(QStringLiteral("xx_XX")));
    EXPECT_TRUE(languages.contains(QStringLiteral("en_US")));
    EXPECT_FALSE(languages.contains(QStringLiteral("hyph_xx_XX")));

    HunspellChecker checker(QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"),
                            dir.filePath(QStringLiteral("user_sp.adl")));
    ASSERT_TRUE(checker.IsLoaded());
    // Refused before the second dictionary is added and accepted after it, so it is AddDictionary
    // that makes the difference. The words below show that the main dictionary still decides as
    // before.
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("brolwig")));
    EXPECT_TRUE(checker.AddDictionary(dir.path(), QStringLiteral("xx_XX")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("brolwig")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("house")));
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("hosue")));
    // There are no files for this language in the folder, so the call answers false.
    EXPECT_FALSE(checker.AddDictionary(dir.path(), QStringLiteral("yy_YY")));
}

// The program's own name, and its maker's, are no misspelling in the
// editors whichever dictionary the user chose, alone or with the others; a
// misspelling of the name is offered it; and the user's dictionary is not
// written for them.
TEST(SpellingDictionaries, TheProgramsOwnWordsAreAcceptedWithoutTheUsersDictionary)
{
    // soPrimaryOnly leaves out the other dictionaries, so in the last case the checker knows just
    // one ordinary word, "brolwig". If the program's own words are accepted there, they cannot
    // come from an English dictionary.
    const struct {
        const char *name;
        const char *language;
        unsigned options;
    } cases[] = {
        {"American English and the others", "en_US", DefaultSpellOptions},
        {"American English alone", "en_US", DefaultSpellOptions | soPrimaryOnly},
        {"the user's own dictionary alone", "xx_XX", DefaultSpellOptions | soPrimaryOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settings;
        QTemporaryDir registry;
        // The language and the options set below are stored through the registry, so it is pointed
        // at a folder of this case first. Each case thus starts without stored settings.
        RegistryStore::SetFolder(registry.path() + QStringLiteral("/"));
        TestAppServices services(settings.path() + QStringLiteral("/"));
        ScriptedPrompter prompter;
        // Declared after the folders, the services and the prompter, so it runs before they are
        // destroyed. The checker is dropped while the files it was made from still exist, also
        // when an ASSERT leaves the case early.
        const auto restore = qScopeGuard([] {
            ResetEditorSpellChecker();
            RegistryStore::SetFolder(QString());
        });
        ASSERT_TRUE(SaveStringToFile(settings.filePath(QStringLiteral("xx_XX.aff")), QStringLiteral("SET UTF-8\n")));
        ASSERT_TRUE(SaveStringToFile(settings.filePath(QStringLiteral("xx_XX.dic")), QStringLiteral("1\nbrolwig\n")));
        // The user's dictionary holds a word of theirs.
        const QString userDictionary = settings.filePath(SpellConfigID() + QStringLiteral("_sp.adl"));
        ASSERT_TRUE(SaveStringToFile(userDictionary, QStringLiteral("zantuff\r\n")));
        ASSERT_TRUE(SetSpellDictionaryLanguage(QString::fromLatin1(c.language)));
        ASSERT_TRUE(SetSpellCheckerOptions(c.options));
        // Any checker made earlier is dropped, so that the next call makes one from the files and
        // settings stored above. The reference taken below is good until the guard resets the
        // checker again.
        ResetEditorSpellChecker();
        SpellChecker &checker = EditorSpellChecker();

        for (const char *word : {"Vandor", "Relay", "Orvelt", "Vdr", "zantuff"})
            EXPECT_TRUE(checker.IsCorrect(QString::fromLatin1(word))) << word;
        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("Vandorr")));
        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("hosue")));
        // Asked of American English only; what the small dictionary suggests is left open.
        if (QLatin1String(c.language) == QLatin1String("en_US")) {
            EXPECT_TRUE(checker.Suggestions(QStringLiteral("Vandr")).contains(QStringLiteral("Vandor")))
                << checker.Suggestions(QStringLiteral("Vandr")).join(QLatin1Char(' ')).toStdString();
        }
        // As live spelling marks a reply.
        QString text = QStringLiteral("Thank you for choosing Vandor Relay by Orvelt, the hosue of replies.");
        TextSpellTarget target;
        target.Text = [&] { return text; };
        MarkMisspelledWords(target, text, checker, {}, c.options);
        QStringList marked;
        for (const auto &m : target.Marks())
            marked << text.mid(m.first, m.second - m.first);
        // (the user's own dictionary knows one word of English)
        const QStringList misspelt =
            QLatin1String(c.language) == QLatin1String("en_US")
                ? QStringList{QStringLiteral("hosue")}
                : QStringList{QStringLiteral("Thank"), QStringLiteral("you"), QStringLiteral("for"),
                              QStringLiteral("choosing"), QStringLiteral("by"), QStringLiteral("the"),
                              QStringLiteral("hosue"), QStringLiteral("of"), QStringLiteral("replies")};
        EXPECT_EQ(marked, misspelt);
        // Compared as a whole, with its line end: accepting the program's words has added nothing
        // to the user's file and has not rewritten it in another form.
        EXPECT_EQ(LoadFileToString(userDictionary), QStringLiteral("zantuff\r\n"));
    }
}

class LiveSpellingMenu : public EditorSpelling {
protected:
    QTemporaryDir registry;
    void SetUp() override
    {
        // Set before the base SetUp, so that whatever the frame reads or stores while it is set up
        // already goes to the temporary folder. TearDown keeps the reverse order: the frame is
        // taken down first and the folder given back after it.
        RegistryStore::SetFolder(registry.path() + QStringLiteral("/"));
        EditorSpelling::SetUp();
        frame->SetLiveSpelling(true);
    }
    void TearDown() override
    {
        EditorSpelling::TearDown();
        RegistryStore::SetFolder(QString());
    }
    // The centre of the text range in the plain editor's viewport.
    QPoint PlainPoint(int start, int end)
    {
        // A cursor of its own on the document, so measuring does not move the editor's caret. The
        // point lies half way between the left edges of the two positions, at the height of the
        // first, so both have to be on the same line.
        QTextCursor c(frame->TextEditor->document());
        c.setPosition(start);
        const QRect a = frame->TextEditor->cursorRect(c);
        c.setPosition(end);
        const QRect b = frame->TextEditor->cursorRect(c);
        return QPoint((a.left() + b.left()) / 2, a.center().y());
    }
    // Suggestions share one object name and differ by text, so the text picks out one of them.
    // Without a text the first action of that name is returned, and nullptr if there is none.
    QAction *Item(const char *name, const QString &text = QString())
    {
        for (QAction *a : frame->popSpelling->actions())
            if (a->objectName() == QLatin1String(name) && (text.isEmpty() || a->text() == text))
                return a;
        return nullptr;
    }
    // Marks are set after a pause, so the count is waited for. The result is false when it has not
    // been reached in time.
    bool Marked(int count) { return WaitFor([&] { return frame->LiveMarkCount() == count; }); }
};

TEST_F(LiveSpellingMenu, AMarkedWordOffersSuggestionsIgnoreAndAdd)
{
    // The words start at 0, 5, 11, 17 and 21. The ranges used below need not fit a word exactly,
    // as only their middle counts: 6 to 11 has its middle in "there", 12 to 17 in "qwzxv" and 22
    // to 26 in "wrld".
    frame->SetPlainTextBody(QStringLiteral("Helo there qwzxv and wrld %MESSAGE_SENDER_FIRST_NAME%"));
    ASSERT_TRUE(Marked(3)) << frame->LiveMarkCount();
    // Not on a mark: the editor's own menu.
    EXPECT_FALSE(frame->ShowSpellingMenuAt(PlainPoint(6, 11)));
    // On "Helo": suggestions first; choosing one replaces the word.
    ASSERT_TRUE(frame->ShowSpellingMenuAt(PlainPoint(0, 4)));
    EXPECT_TRUE(frame->popSpelling->isVisible());
    KeepScreenshot(frame->popSpelling, QStringLiteral("spelling_menu"));
    // Looked up by its text, since other suggestions may stand before it. The check after it asks
    // only that the menu begins with some suggestion.
    QAction *help = Item("pukSpellSuggestion", QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(frame->popSpelling->actions().first(), Item("pukSpellSuggestion"));
    ASSERT_NE(Item("pukSpellIgnore"), nullptr);
    ASSERT_NE(Item("pukSpellIgnoreAll"), nullptr);
    ASSERT_NE(Item("pukSpellAdd"), nullptr);
    ASSERT_NE(Item("pukSpellDialog"), nullptr);
    // The menu is shown without blocking, so the test closes it itself and triggers the action by
    // hand.
    frame->popSpelling->hide();
    help->trigger();
    // "Help" is as long as "Helo", so the positions of the words behind it still hold for the
    // steps below.
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Help there qwzxv and wrld %MESSAGE_SENDER_FIRST_NAME%"));
    ASSERT_TRUE(Marked(2)) << frame->LiveMarkCount();

    // "Add" puts the word in the user dictionary file.
    ASSERT_TRUE(frame->ShowSpellingMenuAt(PlainPoint(12, 17)));
    frame->popSpelling->hide();
    Item("pukSpellAdd")->trigger();
    ASSERT_TRUE(Marked(1)) << frame->LiveMarkCount();
    EXPECT_TRUE(LoadFileToString(t.dir.filePath(QStringLiteral("user_sp.adl"))).contains(QStringLiteral("qwzxv")));

    // "Ignore": no longer marked in this editor.
    ASSERT_TRUE(frame->ShowSpellingMenuAt(PlainPoint(22, 26)));
    frame->popSpelling->hide();
    Item("pukSpellIgnore")->trigger();
    ASSERT_TRUE(Marked(0)) << frame->LiveMarkCount();
    // The same place as before, but without a mark the call shows nothing and answers false.
    EXPECT_FALSE(frame->ShowSpellingMenuAt(PlainPoint(22, 26)));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(LiveSpellingMenu, ChangeAllAndAutoCorrectInTheHtmlEditor)
{
    QTemporaryDir dir;
    AutoCorrectList list(dir.filePath(QStringLiteral("ann.adu")));
    SetEditorAutoCorrectList(&list);
    const struct Reset {
        ~Reset() { SetEditorAutoCorrectList(nullptr); }
    } reset;
    LoadHtml(QStringLiteral("<html><body><p>teh cat saw teh dog</p></body></html>"));
    ASSERT_TRUE(Marked(2)) << frame->LiveMarkCount();
    const QList<QRect> marks = frame->HTMLEditor->SpellingMarks();
    ASSERT_EQ(marks.size(), 2);
    // The rectangles of the marks and the point for the menu use the same coordinates, so the
    // centre of a mark can be passed on as it is.
    ASSERT_TRUE(frame->ShowSpellingMenuAt(marks.first().center()));
    frame->popSpelling->hide();
    // "Change All" is a submenu, found by its object name among the children of the menu, with the
    // suggestions as its actions.
    auto *changeAll = frame->popSpelling->findChild<QMenu *>(QStringLiteral("pukSpellChangeAll"));
    ASSERT_NE(changeAll, nullptr);
    QAction *the = nullptr;
    for (QAction *a : changeAll->actions())
        if (a->text() == QLatin1String("the"))
            the = a;
    ASSERT_NE(the, nullptr);
    the->trigger();
    EXPECT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("the cat saw the dog")); })) << BodyHtml().toStdString();
    ASSERT_TRUE(Marked(0)) << frame->LiveMarkCount();

    // Auto-correct: replaced now and kept for live correction.
    // A new document gets its own marks.
    LoadHtml(QStringLiteral("<html><body><p>recieve it</p></body></html>"));
    ASSERT_TRUE(Marked(1)) << frame->LiveMarkCount();
    ASSERT_TRUE(frame->ShowSpellingMenuAt(frame->HTMLEditor->SpellingMarks().first().center()));
    frame->popSpelling->hide();
    auto *autoCorrect = frame->popSpelling->findChild<QMenu *>(QStringLiteral("pukSpellAutoCorrect"));
    ASSERT_NE(autoCorrect, nullptr);
    // If "receive" is not among the actions nothing is triggered, and the wait below fails with
    // the body as its message.
    for (QAction *a : autoCorrect->actions())
        if (a->text() == QLatin1String("receive"))
            a->trigger();
    EXPECT_TRUE(WaitFor([&] { return BodyHtml().contains(QStringLiteral("receive it")); })) << BodyHtml().toStdString();
    EXPECT_EQ(list.Correction(QStringLiteral("recieve")), QStringLiteral("receive"));
}

TEST_F(LiveSpellingMenu, TheOptionsDialogStoresTheOptionsAndTheEditorFollows)
{
    // Unmarked at first because capitals are not checked by default. The same word shows later
    // that the new options have reached the editor.
    frame->SetPlainTextBody(QStringLiteral("Call QWZX now"));
    ASSERT_TRUE(Marked(0)) << frame->LiveMarkCount();
    SpellingOptionsDialog dlg(frame);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Spelling Options"));
    EXPECT_FALSE(dlg.chkUpcase->isChecked());
    EXPECT_TRUE(dlg.chkRepeated->isChecked());
    EXPECT_TRUE(dlg.chkQuoted->isChecked());
    EXPECT_EQ(dlg.cmbDictionary->currentText(), QStringLiteral("en_US"));
    // Shown without blocking, so the test can go on to set the boxes and click.
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("spelling_options"));
    dlg.chkUpcase->setChecked(true);
    dlg.chkRepeated->setChecked(false);
    dlg.chkLiveCorrect->setChecked(true);
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(mrOK));
    // The default options with one bit added and one taken away, as the two boxes were changed.
    // The result says that the other options were stored unchanged.
    EXPECT_EQ(SpellCheckerOptions(), (DefaultSpellOptions | soUpcase) & ~unsigned(soRepeated));
    EXPECT_TRUE(Options().UseLiveAutoCorrect);
    frame->SetLiveSpelling(true);
    ASSERT_TRUE(Marked(1)) << frame->LiveMarkCount();   // capitals are checked now

    // Cancel keeps what is stored.
    SpellingOptionsDialog again(frame);
    // A new dialog reads what the first one stored. The box is then cleared and the dialog
    // cancelled, so the bit has to be set still.
    EXPECT_TRUE(again.chkUpcase->isChecked());
    again.chkUpcase->setChecked(false);
    again.show();
    QTest::mouseClick(again.btnCancel, Qt::LeftButton);
    EXPECT_TRUE(SpellCheckerOptions() & soUpcase);
}

} // namespace
