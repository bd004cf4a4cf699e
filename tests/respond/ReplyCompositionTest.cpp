// Replies written in the respond window as a user writes them (typing, the
// quick text panel, the editor's toolbar), sent to a recording SMTP server and
// read back as the recipient gets them.
#include "DataModuleFixture.h"
#include "../htmledit/EditorFixture.h"
#include "HtmlBlockTexts.h"
#include "KeptScreenshot.h"
#include "RecordingDesktop.h"
#include "ReplyFixture.h"
#include "ScopedService.h"
#include "SendTestSupport.h"
#include "BareSettingsHost.h"
#include "ComboChoice.h"
#include "SettledReply.h"
#include "TestAutomationHost.h"
#include "TypedReply.h"
#include "WaitFor.h"
#include "PythonModules.h"
#include "fields/QuickTexts.h"
#include "htmledit/ui/HtmlEditor.h"
#include "mail/SendingModule.h"
#include "platform/DesktopFont.h"
#include "platform/IniFile.h"
#include "platform/MimeMessage.h"
#include "platform/Text.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RespondPanels.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/LiveSettings.h"
#include "settings/SettingsFile.h"
#include "shared/ui/FontComboBox.h"
#include "shell/AutomationTimers.h"
#include "shell/ExampleData.h"
#include "shell/MessageCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <memory>

namespace {

class ReplyCompositionTest : public ReplyTest {
protected:
    // The beeps of the sending runs, heard by no one.
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop{&ProgramServices::desktop, &desktop};
    SmtpSink sink;
    std::unique_ptr<RespondWindow> window;

    void SetUp() override
    {
        ReplyTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
        Options().SendMethod = smSMTP;
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                      sink.Port());
        Options().SMTPTimeOut = 60;
        Options().AlwaysShowSendingErrors = false;
        Options().CheckForInternetConnection = false;
        Options().CheckSpellingBeforeSending = false;
        Options().cmbAfterSingleReplyAction = 0;
        // The quick texts a new database starts with.
        CreateExampleQuickTexts();
        dm->tblQuickText->Refresh();
    }
    void TearDown() override
    {
        window.reset();
        FreeMailSendModule();
        ReplyTest::TearDown();
    }

    // The default response: a greeting with the caret after it.
    void UseResponse(const QString &plainBody, const QString &htmlBody)
    {
        ResponseSpec spec{QStringLiteral("Greeting")};
        spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
        spec.plainBody = plainBody;
        spec.htmlBody = htmlBody;
        AddResponse(spec);
        Options().DefaultResponse = spec.name;
        dm->DefaultResponseName = spec.name;
        dm->tblResponses->Refresh();
    }

    // The respond window on the Inbox message, the response merged.
    MessageEditorFrame &Answer(qint64 inboxIndex)
    {
        RespondRequest request;
        request.Mode = rmReply;
        request.SourceTable = dm->tblInbox;
        request.MessageIndex = inboxIndex;
        window = std::make_unique<RespondWindow>();
        window->Prepare(request);
        window->show();
        EXPECT_TRUE(WaitFor([&] { return window->ResponsePanel->Editor->IsHTMLEditorReady(); }, 40000));
        EXPECT_TRUE(ReplySettled(*window->ResponsePanel));
        return *window->ResponsePanel->Editor;
    }

    // The user clicks the quick text in the panel, then "Insert Quick Text".
    void InsertQuickText(const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        QuickTextDockPanel *panel = window->QuickTextPanel;
        const QList<QTreeWidgetItem *> found =
            panel->trvQuickText->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        panel->trvQuickText->scrollToItem(found.first());
        const QRect item = panel->trvQuickText->visualItemRect(found.first());
        QTest::mouseClick(panel->trvQuickText->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_TRUE(panel->btnInsertQuickText->isEnabled());
        QTest::mouseClick(panel->btnInsertQuickText, Qt::LeftButton);
        ASSERT_TRUE(ReplySettled(*window->ResponsePanel));
    }

    // A key pressed in the reply's HTML document.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
    {
        MessageEditorFrame &editor = *window->ResponsePanel->Editor;
        editor.HTMLEditor->setFocus();
        QWidget *document = editor.HTMLEditor->GetDocumentWindow();
        ASSERT_TRUE(document);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(document, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(document, &release);
        ASSERT_TRUE(ReplySettled(*window->ResponsePanel));
    }

    // Send queues the reply; the automated run delivers it. The message as
    // the recipient gets it.
    MimeMessage Send()
    {
        const qsizetype before = sink.Messages().size();
        QAction *send = window->ResponsePanel->findChild<QAction *>(QStringLiteral("tbiSendMessage"));
        EXPECT_NE(send, nullptr);
        if (!send)
            return {};
        send->trigger();
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        window.reset();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
        const QList<SmtpSink::Received> received = sink.Messages();
        EXPECT_EQ(received.size(), before + 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        return received.size() > before ? DecodeMimeMessage(received.last().data) : MimeMessage();
    }

    static QString PartText(const MimeMessage &message, const QString &type)
    {
        for (const MimePart &part : message.Parts)
            if (!part.IsAttachment && part.ContentType == type)
                return part.Text;
        return message.ContentType == type ? message.Body : QString();
    }
};

// The example quick texts inserted one after another into an HTML reply, as
// a user does: a picture with its sentence after the greeting, a plain
// sentence after the picture, another after that sentence, and the opening
// hours (a paragraph and a table) after a paragraph the user typed. Each
// stands where the user expects it: a block on lines of its own, a sentence
// a space after the one before, and what the user types next on the line
// after a block.
TEST_F(ReplyCompositionTest, QuickTextsOfTheExamplesStandApartInAnHtmlReply)
{
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%#START#"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%#START#</p></body></html>"));
    const qint64 question =
        AddInboxMessage(QStringLiteral("Opening times"), QStringLiteral("<p>When are you open?</p>"), true);
    MessageEditorFrame &editor = Answer(question);
    ASSERT_TRUE(editor.HTMLMode());

    InsertQuickText(QStringLiteral("Embedded Picture"));   // at the caret after the greeting
    InsertQuickText(QStringLiteral("Thank You"));          // after the picture
    InsertQuickText(QStringLiteral("Product Picture"));    // after that sentence
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    TypeIntoReply(editor, QStringLiteral("We are glad you asked."));
    InsertQuickText(QStringLiteral("Opening Hours"));      // at the end of the typed paragraph
    TypeIntoReply(editor, QStringLiteral("Regards, Sam"));
    ASSERT_TRUE(ReplySettled(*window->ResponsePanel));
    KeepScreenshot(window.get(), QStringLiteral("respond_quick_texts_stand_apart"));

    const MimeMessage received = Send();
    const QString html = PartText(received, QStringLiteral("text/html"));
    ASSERT_FALSE(html.isEmpty()) << received.Header.toStdString();
    EXPECT_EQ(HtmlBlockTexts(html),
              (QStringList{QStringLiteral("Hi Ann"), QStringLiteral("This is the Widget, our example product."),
                           QString(QChar::ObjectReplacementCharacter),
                           QStringLiteral("Thank you for taking the time to write to us. We appreciate your feedback. "
                                          "I have attached a picture of the Widget for you."),
                           QStringLiteral("We are glad you asked."), QStringLiteral("Our support desk is open:"),
                           QStringLiteral("Monday to Friday"), QStringLiteral("9am to 5pm"), QStringLiteral("Saturday"),
                           QStringLiteral("10am to 1pm"), QStringLiteral("Regards, Sam")}))
        << html.toStdString();
    // The picture travels with the message, and the file the quick text attaches.
    QStringList files;
    for (const MimePart &part : received.Parts)
        if (part.IsAttachment)
            files << part.FileName;
    EXPECT_TRUE(files.contains(QStringLiteral("Widget.gif"))) << files.join(QLatin1Char('|')).toStdString();
}

// The example opening hours in an HTML reply: the table's text is drawn in
// the reply's font and size, as the paragraphs around it are, in the editor
// and in the sent message as a mail reader shows it (in a document without
// a document type a table would otherwise take the engine's own size);
// with the desktop's font and with a font chosen in the Options.
TEST_F(ReplyCompositionTest, TheOpeningHoursTableIsInTheRepliesFont)
{
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%#START#"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%#START#</p></body></html>"));
    const QString desktop = DesktopFontFamily() + QLatin1Char('|') + QString::number(DesktopFontPointSize());
    const struct {
        const char *name;
        QString fontName;
        int fontSize;
        QString shown;   // "family|points"
    } cases[] = {
        {"the desktop's font", QString(), 0, desktop},
        {"a font chosen in the Options", QStringLiteral("DejaVu Serif"), 14, QStringLiteral("DejaVu Serif|14")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Options().DefaultFontName = c.fontName;
        Options().DefaultFontSize = c.fontSize;
        const qint64 question =
            AddInboxMessage(QStringLiteral("Opening times"), QStringLiteral("<p>When are you open?</p>"), true);
        MessageEditorFrame &editor = Answer(question);
        ASSERT_TRUE(editor.HTMLMode());
        InsertQuickText(QStringLiteral("Opening Hours"));
        const QStringList places{QStringLiteral("p"), QStringLiteral("tr:first-child td:first-child"),
                                 QStringLiteral("tr:last-child td:last-child")};
        for (const QString &place : places)
            EXPECT_EQ(DrawnFont(editor.HTMLEditor, place), c.shown) << place.toStdString();
        KeepScreenshot(window.get(), QStringLiteral("respond_opening_hours_%1").arg(c.fontSize));

        const QString html = PartText(Send(), QStringLiteral("text/html"));
        ASSERT_FALSE(html.isEmpty());
        for (const QString &place : places)
            EXPECT_EQ(FontInAnotherReader(html, place), c.shown) << place.toStdString() << "\n" << html.toStdString();
    }
}

// The same in a plain-text reply: a sentence a space after the one the user
// typed, the lines of the opening hours on lines of their own, the caret at
// their end, and what the user types after Enter on the line after them.
TEST_F(ReplyCompositionTest, QuickTextsOfTheExamplesStandApartInAPlainReply)
{
    Options().cmbMessageFormat = mfSameOrPlain;
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n#START#"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%,</p><p>#START#</p></body></html>"));
    const qint64 question = AddInboxMessage(QStringLiteral("Opening times"), QStringLiteral("When are you open?"));
    MessageEditorFrame &editor = Answer(question);
    ASSERT_FALSE(editor.HTMLMode());

    TypeIntoReply(editor, QStringLiteral("We were glad to hear from you."));
    InsertQuickText(QStringLiteral("Thank You"));
    InsertQuickText(QStringLiteral("Opening Hours"));
    QTest::keyClick(editor.TextEditor, Qt::Key_Return);
    TypeIntoReply(editor, QStringLiteral("Regards, Sam"));

    const MimeMessage received = Send();
    QString text = PartText(received, QStringLiteral("text/plain"));
    if (text.endsWith(QStringLiteral("\r\n")))   // the message's last line break
        text.chop(2);
    EXPECT_EQ(text.split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("Hi Ann,"), QString(),
                           QStringLiteral("We were glad to hear from you. Thank you for taking the time to write to us.  "
                                          "We appreciate your feedback."),
                           QStringLiteral("Our support desk is open:"), QStringLiteral("  Monday to Friday: 9am to 5pm"),
                           QStringLiteral("  Saturday: 10am to 1pm"), QStringLiteral("Regards, Sam")}))
        << text.toStdString();
}

// Quick texts inserted one after another on the empty line between the
// greeting and a paragraph of a plain reply keep their order and the blank
// line before that paragraph: the opening hours take the empty line, the
// picture's sentence goes on the line after their last one (not onto it, not
// into the blank line), and a sentence after it joins it a space apart.
TEST_F(ReplyCompositionTest, QuickTextsInARowKeepTheBlankLinesOfAPlainReply)
{
    Options().cmbMessageFormat = mfSameOrPlain;
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%\r\n#START#\r\nThank you for your interest.\r\n\r\n"
                               "Regards"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%</p><p>#START#</p></body></html>"));
    const qint64 question = AddInboxMessage(QStringLiteral("Opening times"), QStringLiteral("When are you open?"));
    MessageEditorFrame &editor = Answer(question);
    ASSERT_FALSE(editor.HTMLMode());

    InsertQuickText(QStringLiteral("Opening Hours"));
    InsertQuickText(QStringLiteral("Embedded Picture"));
    InsertQuickText(QStringLiteral("Thank You"));
    TypeIntoReply(editor, QStringLiteral(" Sam"));

    QString text = PartText(Send(), QStringLiteral("text/plain"));
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    EXPECT_EQ(text.split(QStringLiteral("\r\n")),
              (QStringList{QStringLiteral("Hi Ann"), QStringLiteral("Our support desk is open:"),
                           QStringLiteral("  Monday to Friday: 9am to 5pm"), QStringLiteral("  Saturday: 10am to 1pm"),
                           QStringLiteral("Here is the Widget (the picture is shown in formatted messages). Thank you "
                                          "for taking the time to write to us.  We appreciate your feedback. Sam"),
                           QString(), QStringLiteral("Thank you for your interest."), QString(),
                           QStringLiteral("Regards")}))
        << text.toStdString();
}

// A font and a size picked in the editor's toolbar for a few selected words
// are those words' own, in that reply: the default font of the program (the
// one every reply opens and is sent in) stays as it was, in the settings and
// in Settings.ini, and the next reply, after a restart, is written and sent
// in it. The Options' font is every reply's.
TEST_F(ReplyCompositionTest, AFontPickedForSelectedWordsStaysInThatReply)
{
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%#START#"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%#START#</p></body></html>"));
    const qint64 first = AddInboxMessage(QStringLiteral("Prices"), QStringLiteral("<p>Your prices?</p>"), true);
    const qint64 second = AddInboxMessage(QStringLiteral("Delivery"), QStringLiteral("<p>When?</p>"), true);
    const QString settingsFolder = dir.path() + QStringLiteral("/settings/");
    SettingsRunState state;
    state.SettingsSaveable = true;
    BareSettingsHost settingsHost;
    const QString defaultName = Options().DefaultFontName;
    const int defaultSize = Options().DefaultFontSize;

    MessageEditorFrame &editor = Answer(first);
    const QString defaultFamily = editor.HTMLEditor->DefaultFontFamily();
    const QString picked = defaultFamily == QStringLiteral("DejaVu Serif") ? QStringLiteral("DejaVu Sans Mono")
                                                                          : QStringLiteral("DejaVu Serif");
    Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    TypeIntoReply(editor, QStringLiteral("Please see our price list"));
    ASSERT_TRUE(ReplySettled(*window->ResponsePanel));
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(editor.GetSelectedText(), QStringLiteral("price list"));
    ChooseComboItem(editor.cmbFontName, picked);
    ChooseComboItem(editor.cmbFontSize, QStringLiteral("18"));
    ASSERT_TRUE(ReplySettled(*window->ResponsePanel));
    KeepScreenshot(window.get(), QStringLiteral("respond_font_for_selected_words"));
    EXPECT_EQ(Options().DefaultFontName, defaultName);
    EXPECT_EQ(Options().DefaultFontSize, defaultSize);
    const QString firstHtml = PartText(Send(), QStringLiteral("text/html"));

    // The words picked are in that font and size, the words before them not.
    QTextDocument read;
    read.setHtml(firstHtml);
    const auto format = [&](const QString &words) {
        QTextCursor at = read.find(words);
        EXPECT_FALSE(at.isNull()) << words.toStdString() << " in " << firstHtml.toStdString();
        return at.charFormat();
    };
    EXPECT_TRUE(format(QStringLiteral("price list")).fontFamilies().toStringList().contains(picked))
        << firstHtml.toStdString();
    EXPECT_FALSE(format(QStringLiteral("Please see")).fontFamilies().toStringList().contains(picked));
    EXPECT_GT(format(QStringLiteral("price list")).font().pointSizeF(), format(QStringLiteral("Please see")).font().pointSizeF())
        << firstHtml.toStdString();

    // The program ends, keeping its settings, and starts again.
    SaveEntries(settingsFolder, Options(), state, settingsHost);
    const IniFile ini(settingsFolder + SettingsFileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Defaults"), QStringLiteral("DefaultFontName"), QStringLiteral("?")),
              defaultName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Defaults"), QStringLiteral("DefaultFontSize"), -1), defaultSize);
    LiveSettings restarted;
    SettingsRunState restartedState;
    LoadEntries(settingsFolder, restarted, restartedState, false, settingsHost);
    Options().DefaultFontName = restarted.DefaultFontName;
    Options().DefaultFontSize = restarted.DefaultFontSize;
    Options().UnformattedTextSetFontName = restarted.UnformattedTextSetFontName;
    Options().UnformattedTextSetFontSize = restarted.UnformattedTextSetFontSize;

    MessageEditorFrame &next = Answer(second);
    EXPECT_EQ(next.HTMLEditor->DefaultFontFamily(), defaultFamily);
    EXPECT_EQ(next.cmbFontName->currentText(), defaultFamily);
    EXPECT_NE(next.cmbFontSize->currentText(), QStringLiteral("18"));
    TypeIntoReply(next, QStringLiteral(" Thanks."));
    const QString secondHtml = PartText(Send(), QStringLiteral("text/html"));
    EXPECT_EQ(HtmlBlockTexts(secondHtml), (QStringList{QStringLiteral("Hi Ann Thanks.")})) << secondHtml.toStdString();
    EXPECT_TRUE(secondHtml.contains(defaultFamily)) << secondHtml.toStdString();
    EXPECT_FALSE(secondHtml.contains(picked)) << secondHtml.toStdString();
    EXPECT_FALSE(secondHtml.contains(QStringLiteral("18pt"))) << secondHtml.toStdString();

    // Where the program offers the default font (the Options' font for all
    // unformatted text), the choice is every reply's.
    Options().UnformattedTextSetFontName = picked;
    Options().UnformattedTextSetFontSize = 12;
    const qint64 third = AddInboxMessage(QStringLiteral("Returns"), QStringLiteral("<p>How?</p>"), true);
    MessageEditorFrame &chosen = Answer(third);
    EXPECT_EQ(chosen.HTMLEditor->DefaultFontFamily(), picked);
    EXPECT_EQ(Options().DefaultFontName, picked);
    TypeIntoReply(chosen, QStringLiteral(" Thanks."));
    const QString thirdHtml = PartText(Send(), QStringLiteral("text/html"));
    EXPECT_TRUE(thirdHtml.contains(picked)) << thirdHtml.toStdString();
    EXPECT_TRUE(thirdHtml.contains(QStringLiteral("12pt"))) << thirdHtml.toStdString();
}

// The attributes of the links and pictures of the HTML a reply is sent in, as
// Python's HTML parser reads them: tag, attribute and value, one a line.
QStringList PythonHtmlAttributes(const QString &Html)
{
    const QString python = PythonWithModule(QStringLiteral("html.parser"));
    if (python.isEmpty())
        return {QStringLiteral("(no python3)")};
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, html.parser\n"
                                          "class P(html.parser.HTMLParser):\n"
                                          "    def handle_starttag(self, tag, attrs):\n"
                                          "        if tag in ('a', 'img'):\n"
                                          "            for k, v in attrs:\n"
                                          "                if k in ('href', 'src', 'alt', 'title'):\n"
                                          "                    print(tag + '\\t' + k + '\\t' + (v or ''))\n"
                                          "sys.stdout.reconfigure(encoding='utf-8')\n"
                                          "P().feed(sys.stdin.buffer.read().decode('utf-8'))\n")});
    process.write(Html.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {QStringLiteral("(python3 did not finish)")};
    return SplitLines(QString::fromUtf8(process.readAllStandardOutput()));
}

// Links and pictures whose addresses and texts hold "&", quotes, "<" and ">"
// keep them in the HTML the recipient gets, whichever way they came in: the
// response's own, a quick text's, the quoted original's, the forwarded
// original's. The HTML carries them escaped, and a parser reads the values
// back as they were.
TEST_F(ReplyCompositionTest, AttributeValuesReachTheRecipientEscapedAndWhole)
{
    ResponseSpec spec{QStringLiteral("Links")};
    spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Hi,\r\n\r\n#START#");
    spec.htmlBody = QStringLiteral("<html><body><p>See <a href=\"https://example.com/faq?x=1&amp;y=&quot;2&quot;\" "
                                   "title=\"FAQ &amp; more\">the FAQ</a>.</p><p>#START#</p></body></html>");
    spec.append = true;
    AddResponse(spec);
    Options().DefaultResponse = spec.name;
    dm->DefaultResponseName = spec.name;
    dm->tblResponses->Refresh();
    Options().cmbMessageFormat = mfSameOrHTML;
    ASSERT_GT(SaveQuickText({.Name = QStringLiteral("Shop link"),
                             .Field = MakeQuickTextField(QStringLiteral("Shop link")),
                             .Plain = {1, QString()},
                             .HTML = {2, QStringLiteral("<p>Our <a href=\"https://example.com/shop?c=3&amp;d=4\">shop"
                                                        "</a> <img src=\"https://example.com/logo.png?s=1&amp;t=2\" "
                                                        "alt=\"Bits &amp; &quot;Bobs&quot;\"></p>")}}),
              0);
    dm->tblQuickText->Refresh();
    const QString original =
        QStringLiteral("<html><body><p>Please fix <a href=\"https://example.com/download?id=5&amp;x=1\" "
                       "title=\"Say &quot;hi&quot; &amp; &lt;wave&gt;\">the download</a>.</p>"
                       "<p><img src=\"https://example.com/p.png?a=1&amp;b=2\" alt=\"Tom &amp; &quot;Jerry&quot;\" "
                       "title=\"5 &lt; 6 &gt; 4\"></p></body></html>");
    const QStringList originalAttributes{
        "a\thref\thttps://example.com/download?id=5&x=1", "a\ttitle\tSay \"hi\" & <wave>",
        "img\tsrc\thttps://example.com/p.png?a=1&b=2",   "img\talt\tTom & \"Jerry\"",
        "img\ttitle\t5 < 6 > 4"};
    const qint64 question = AddInboxMessage(QStringLiteral("Download"), original, true);

    MessageEditorFrame &editor = Answer(question);
    ASSERT_TRUE(editor.HTMLMode());
    InsertQuickText(QStringLiteral("Shop link"));
    const QString sent = PartText(Send(), QStringLiteral("text/html"));
    ASSERT_FALSE(sent.isEmpty());
    const QStringList attributes = PythonHtmlAttributes(sent);
    for (const QString &expected :
         QStringList{"a\thref\thttps://example.com/faq?x=1&y=\"2\"", "a\ttitle\tFAQ & more",
                     "a\thref\thttps://example.com/shop?c=3&d=4", "img\tsrc\thttps://example.com/logo.png?s=1&t=2",
                     "img\talt\tBits & \"Bobs\""} + originalAttributes)
        EXPECT_TRUE(attributes.contains(expected)) << expected.toStdString() << "\n" << sent.toStdString();
    // Written escaped, not left to the reader's guess.
    for (const char *escaped : {"id=5&amp;x=1", "a=1&amp;b=2", "c=3&amp;d=4", "x=1&amp;y=&quot;2&quot;", "s=1&amp;t=2",
                                "&amp; &lt;wave&gt;\"", "\"5 &lt; 6 &gt; 4\"", "Tom &amp; &quot;Jerry&quot;"})
        EXPECT_TRUE(sent.contains(QLatin1String(escaped))) << escaped << "\n" << sent.toStdString();
    for (const char *bare : {"id=5&x=1", "a=1&b=2", "c=3&d=4", "x=1&y=", "s=1&t=2"})
        EXPECT_FALSE(sent.contains(QLatin1String(bare))) << bare << "\n" << sent.toStdString();

    // The original forwarded as it came.
    const qint64 another = AddInboxMessage(QStringLiteral("Download"), original, true);
    ASSERT_TRUE(ForwardMessage(dm->tblInbox, another, {QStringLiteral("repairs@vendor.example")}));
    const qsizetype before = sink.Messages().size();
    {
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
    }
    ASSERT_EQ(sink.Messages().size(), before + 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    const QString forwarded = PartText(DecodeMimeMessage(sink.Messages().last().data), QStringLiteral("text/html"));
    const QStringList forwardedAttributes = PythonHtmlAttributes(forwarded);
    for (const QString &expected : originalAttributes)
        EXPECT_TRUE(forwardedAttributes.contains(expected)) << expected.toStdString() << "\n" << forwarded.toStdString();
    EXPECT_TRUE(forwarded.contains(QLatin1String("id=5&amp;x=1"))) << forwarded.toStdString();
}

// A quick text put into a plain reply leaves exactly the text it holds: one
// that ends with a line break (the example "Returns Policy") keeps that one
// break, never a second from the line it went into, and the caret goes after
// it; one without (the opening hours) keeps the caret at its end. At the
// start, between the greeting and the closing, and at the end of the reply;
// once and twice.
TEST_F(ReplyCompositionTest, PlainQuickTextsLeaveExactlyTheirTextAndTheCaretAfterIt)
{
    Options().cmbMessageFormat = mfSameOrPlain;
    UseResponse(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n#START#\r\n\r\nRegards"),
                QStringLiteral("<html><body><p>Hi %MESSAGE_SENDER_FIRST_NAME%,</p><p>#START#</p></body></html>"));
    const QStringList policy{
        "You may return any product within 30 days of its delivery for a full refund.", "",
        "Please include your order number with the returned item, and keep the receipt of the postage until the "
        "refund has reached you."};
    const QStringList hours{"Our support desk is open:", "  Monday to Friday: 9am to 5pm", "  Saturday: 10am to 1pm"};
    const QStringList greeting{"Hi Ann,", ""};
    const struct {
        const char *what;
        Qt::Key move;   // Ctrl + this key before the inserts; none: at the response's caret
        QStringList quickTexts;
        QStringList lines;   // the sent text, "|" where the caret stood after the inserts
    } cases[] = {
        {"the policy between greeting and closing", Qt::Key_unknown, {"Returns Policy"},
         greeting + policy + QStringList{"|", "Regards"}},
        {"the policy twice there", Qt::Key_unknown, {"Returns Policy", "Returns Policy"},
         greeting + policy + policy + QStringList{"|", "Regards"}},
        {"the hours, then the policy", Qt::Key_unknown, {"Opening Hours", "Returns Policy"},
         greeting + hours + policy + QStringList{"|", "Regards"}},
        {"the hours there", Qt::Key_unknown, {"Opening Hours"},
         greeting + hours.mid(0, 2) + QStringList{hours.at(2) + "|", "", "Regards"}},
        {"the policy at the start", Qt::Key_Home, {"Returns Policy"},
         policy + QStringList{"|Hi Ann,", "", "", "", "Regards"}},
        {"the policy at the end", Qt::Key_End, {"Returns Policy"},
         greeting + QStringList{"", "", "Regards"} + policy + QStringList{"|"}},
        {"the policy twice at the end", Qt::Key_End, {"Returns Policy", "Returns Policy"},
         greeting + QStringList{"", "", "Regards"} + policy + policy + QStringList{"|"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MessageEditorFrame &editor = Answer(AddInboxMessage(QStringLiteral("Returns"), QStringLiteral("Can I?")));
        ASSERT_FALSE(editor.HTMLMode());
        editor.TextEditor->setFocus();
        if (c.move != Qt::Key_unknown)
            QTest::keyClick(editor.TextEditor, c.move, Qt::ControlModifier);
        for (const QString &name : c.quickTexts)
            InsertQuickText(name);
        // The caret where the user goes on typing.
        QString shown = editor.TextEditor->toPlainText();
        shown.insert(editor.TextEditor->textCursor().position(), QLatin1Char('|'));
        EXPECT_EQ(shown.split(QLatin1Char('\n')), c.lines) << shown.toStdString();
        KeepScreenshot(window.get(), QStringLiteral("plain_quick_text_%1").arg(&c - cases));

        QString text = PartText(Send(), QStringLiteral("text/plain"));
        if (text.endsWith(QStringLiteral("\r\n")))   // the message's last line break
            text.chop(2);
        QStringList expected = c.lines;
        for (QString &line : expected)
            line.remove(QLatin1Char('|'));
        while (!expected.isEmpty() && expected.last().isEmpty())   // a message ends with its last line's break
            expected.removeLast();
        EXPECT_EQ(text.split(QStringLiteral("\r\n")), expected) << text.toStdString();
    }
}

} // namespace
