#include "EditorFrameFixture.h"
#include "KeptScreenshot.h"
#include "platform/Errors.h"
#include "WhenModal.h"
#include "respond/ui/EditTextDialog.h"
#include "respond/ui/InsertLinkDialog.h"
#include "respond/ui/AttachmentsFrame.h"
#include "shared/ClipboardBlocks.h"
#include "shared/ui/UrlTextEdit.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

TEST(MessageEditorFrameStart, BodyGivenBeforeTheEditorIsReadyIsKeptAndThenLoaded)
{
    TestAppServices services;
    ScriptedPrompter prompter;
    MessageEditorFrame frame;
    frame.InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
    frame.show();
    ASSERT_FALSE(frame.IsHTMLEditorReady());

    // In HTML mode with nothing loaded yet, the body is not there.
    frame.SetHTMLMode(true);
    EXPECT_EQ(frame.GetMessageBody(false), QString());
    try {
        frame.GetMessageBody(true);
        ADD_FAILURE() << "no exception";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("HTML Editor is still loading document"));
    }

    frame.SetHTMLBody(QStringLiteral("<!-- saved --><html><body><p>Early words</p></body></html>"));
    EXPECT_EQ(frame.GetMessageBody(true), QStringLiteral("<html><body><p>Early words</p></body></html>"));
    EXPECT_TRUE(frame.HasBody());
    ASSERT_TRUE(WaitFor([&] { return frame.IsHTMLEditorReady() && frame.GetPlainTextBody() == "Early words"; }, 40000));
    const QString body = frame.GetMessageBody(true);
    EXPECT_TRUE(body.startsWith(QStringLiteral("<html"), Qt::CaseInsensitive)) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Early words")));
    EXPECT_FALSE(frame.Modified) << "a load is no change of the user's";
}

// The user switches a plain message to HTML before the HTML editor has come
// up, back to plain text and to HTML again: the text is there at every step,
// the document holds it once it can be written, and only the user's typing
// leaves the message modified.
TEST(MessageEditorFrameStart, TextSwitchedToHtmlBeforeTheEditorIsReadyIsKept)
{
    const struct {
        bool typed;
    } rows[] = {{true}, {false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed ? "typed by the user" : "given by the program");
        TestAppServices services;
        ScriptedPrompter prompter;
        const LiveSettings saved = Options();
        const auto restore = qScopeGuard([&saved] { Options() = saved; });
        Options().SendMethod = smSMTP;
        MessageEditorFrame frame;
        frame.InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
        frame.show();
        const auto choose = [&frame](int index) {
            frame.cmbFormat->setCurrentIndex(index);
            Q_EMIT frame.cmbFormat->activated(index);
        };
        ASSERT_FALSE(frame.IsHTMLEditorReady());
        if (row.typed) {
            frame.TextEditor->setFocus();
            QTest::keyClicks(frame.TextEditor, QStringLiteral("Hello there"));
        } else {
            frame.SetPlainTextBody(QStringLiteral("Hello there"));
            frame.SetModified(false);
        }
        ASSERT_EQ(frame.Modified, row.typed);

        choose(1);
        ASSERT_FALSE(frame.IsHTMLEditorReady()) << "the editor came up before the test could switch";
        EXPECT_TRUE(frame.HTMLMode());
        EXPECT_EQ(frame.TextEditor->toPlainText(), QString());
        EXPECT_EQ(frame.GetPlainTextBody(), QStringLiteral("Hello there"));
        EXPECT_TRUE(frame.HasBody());
        EXPECT_EQ(frame.Modified, row.typed);

        choose(0);
        ASSERT_FALSE(frame.IsHTMLEditorReady());
        EXPECT_FALSE(frame.HTMLMode());
        EXPECT_EQ(frame.TextEditor->toPlainText(), QStringLiteral("Hello there"));
        EXPECT_EQ(frame.Modified, row.typed);

        choose(1);
        ASSERT_FALSE(frame.IsHTMLEditorReady());
        ASSERT_TRUE(WaitFor([&] { return frame.IsHTMLEditorReady() && !frame.HTMLEditor->IsWaiting(); }, 40000));
        // Every event the document sent until now has been handled once the
        // display change asked for here arrives.
        int changes = 0;
        QObject::connect(frame.HTMLEditor, &HtmlEditor::OnDisplayChanged, &frame, [&changes] { ++changes; });
        frame.HTMLEditor->engine()->RunScript(QStringLiteral("document.dispatchEvent(new Event('selectionchange'))"),
                                             [](const QVariant &) {});
        ASSERT_TRUE(WaitFor([&] { return changes > 0; }));
        EXPECT_EQ(frame.HTMLEditor->GetBodyText(), QStringLiteral("Hello there"));
        EXPECT_EQ(frame.GetPlainTextBody(), QStringLiteral("Hello there"));
        EXPECT_TRUE(frame.GetMessageBody(true).contains(QStringLiteral("Hello there")));
        EXPECT_EQ(frame.TextEditor->toPlainText(), QString());
        EXPECT_EQ(frame.Modified, row.typed);
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
}

namespace {
using MessageEditorFrameTest = EditorFrameTest;
} // namespace

TEST_F(MessageEditorFrameTest, SwitchingFormatsConvertsTheTextAndKeepsTheModifiedState)
{
    EXPECT_FALSE(frame->HTMLMode());
    EXPECT_TRUE(frame->findChild<QToolBar *>(QStringLiteral("tbrEditing"))->isHidden() ||
                !frame->dckEditorTop->isVisible());
    frame->TextEditor->setFocus();
    QTest::keyClicks(frame->TextEditor, QStringLiteral("Hello"));
    EXPECT_TRUE(frame->Modified);

    ChooseFormat(1);
    EXPECT_TRUE(frame->HTMLMode());
    EXPECT_TRUE(frame->dckEditorTop->isVisible());
    EXPECT_EQ(frame->TextEditor->toPlainText(), QString());
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Hello"));
    EXPECT_TRUE(frame->Modified);

    // Back to plain text asks first; No keeps everything.
    prompter.answer(mrNo);
    ChooseFormat(0);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("If you change to Plain Text you will lose all of your formatting and "
                                         "embedded images.  Are you sure you want to continue?")});
    EXPECT_TRUE(frame->HTMLMode());
    EXPECT_EQ(frame->cmbFormat->currentText(), QStringLiteral("HTML (Rich Text)"));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Hello"));

    prompter.answer(mrYes);
    ChooseFormat(0);
    EXPECT_FALSE(frame->HTMLMode());
    EXPECT_EQ(frame->TextEditor->toPlainText(), QStringLiteral("Hello"));
    EXPECT_TRUE(frame->Modified);

    // An unmodified HTML body switches without a question.
    frame->SetHTMLBody(QStringLiteral("<html><body><p>Fresh</p></body></html>"));
    WaitIdle();
    frame->ResetModified();
    prompter.clear();
    ChooseFormat(0);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(frame->TextEditor->toPlainText(), QStringLiteral("Fresh"));
    EXPECT_FALSE(frame->Modified);
}

TEST_F(MessageEditorFrameTest, ASendingMethodWithoutHtmlKeepsPlainText)
{
    Options().SendMethod = smLocalMailProgram;
    ChooseFormat(1);
    EXPECT_FALSE(frame->HTMLMode());
    EXPECT_EQ(frame->cmbFormat->currentIndex(), 0);
    EXPECT_EQ(prompter.messages().size(), 1);
}

// The plain text of an HTML message, as its plain part goes out and as a
// switch to plain text leaves it in the plain editor: paragraphs apart, list
// items with bullets, a table row on one line, a quotation quoted with the
// addresses of its links.
TEST_F(MessageEditorFrameTest, TheHtmlBodysPlainTextIsLaidOutForAPlainTextReader)
{
    LoadHtml(QStringLiteral("<html><body><p>Dear Ann,</p><ul><li>one</li><li>two</li></ul>"
                            "<table><tr><td>Monday</td><td>9am</td></tr></table>"
                            "<blockquote>From: <a href=\"mailto:bob@x.example\">Bob</a><br>A question?</blockquote>"
                            "</body></html>"));
    const QString plain = QStringLiteral("Dear Ann,\n\n- one\n- two\n\nMonday | 9am\n\n> From: Bob <bob@x.example>\n"
                                         "> A question?");
    EXPECT_EQ(frame->GetPlainTextBody().replace(QLatin1String("\r\n"), QLatin1String("\n")), plain);
    frame->ResetModified();
    ChooseFormat(0);
    ASSERT_FALSE(frame->HTMLMode());
    EXPECT_EQ(frame->TextEditor->toPlainText(), plain);
    EXPECT_EQ(frame->GetPlainTextBody(), frame->TextEditor->toPlainText());
    KeepScreenshot(frame, QStringLiteral("html_switched_to_plain"));
}

TEST_F(MessageEditorFrameTest, StartMarkerLeavesTheCaretWhereItWas)
{
    LoadHtml(QStringLiteral("<html><body><p>Dear Ann,</p><p>#START#</p><p>Regards</p></body></html>"));
    frame->PlaceCursorAtStartMarker();
    EXPECT_FALSE(frame->GetPlainTextBody().contains(QStringLiteral("#START#")));
    frame->SetSelectedText(QStringLiteral("Thanks"));
    // (the plain text keeps the paragraphs apart)
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Dear Ann,\r\n\r\nThanks\r\n\r\nRegards"));

    frame->SetPlainTextBody(QStringLiteral("Hi\n#START#\nBye"));
    frame->PlaceCursorAtStartMarker();
    EXPECT_EQ(frame->TextEditor->toPlainText(), QStringLiteral("Hi\n\nBye"));
    EXPECT_EQ(frame->TextEditor->textCursor().position(), 3);
}

// A quick text that ends with a table leaves the caret after the table, so
// that what is typed or inserted next does not land in its last cell; one
// pasted inside a table's cell stays there.
TEST_F(MessageEditorFrameTest, TextPastedAfterATableQuickTextFollowsTheTable)
{
    const QString table = QStringLiteral("<p>Open:</p><table border=\"1\"><tr><td>Monday</td><td>9am to 5pm</td></tr>"
                                         "<tr><td>Saturday</td><td>10am to 1pm</td></tr></table>");
    const struct {
        const char *name;
        QString body;
    } rows[] = {
        {"greeting and signature", QStringLiteral("<html><body><p>Dear Ann,#START#</p><p>Regards</p></body></html>")},
        {"nothing after the greeting", QStringLiteral("<html><body><p>Dear Ann,#START#</p></body></html>")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LoadHtml(row.body);
        frame->PlaceCursorAtStartMarker();
        ASSERT_TRUE(frame->HTMLEditor->SetSelectionSource(table));
        frame->SetSelectedText(QStringLiteral("Today"));
        const QString body = frame->GetMessageBody(false);
        EXPECT_TRUE(body.contains(QStringLiteral("10am to 1pm</td>"), Qt::CaseInsensitive)) << body.toStdString();
        EXPECT_FALSE(body.contains(QStringLiteral("1pmToday"))) << body.toStdString();
        const QString text = frame->GetPlainTextBody();
        EXPECT_GT(text.indexOf(QStringLiteral("Today")), text.indexOf(QStringLiteral("10am to 1pm"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Dear Ann,"))) << text.toStdString();
    }
    KeepScreenshot(frame, QStringLiteral("editor_after_table_quick_text"));

    // Inside a cell, the pasted words stay in the cell.
    LoadHtml(QStringLiteral("<html><body><table><tr><td>A#START#</td><td>B</td></tr></table></body></html>"));
    frame->PlaceCursorAtStartMarker();
    ASSERT_TRUE(frame->HTMLEditor->SetSelectionSource(QStringLiteral("<b>x</b>")));
    frame->SetSelectedText(QStringLiteral("y"));
    const QString cell = frame->GetMessageBody(false);
    EXPECT_TRUE(cell.contains(QStringLiteral("<td>A<b>xy</b></td>"), Qt::CaseInsensitive) ||
                cell.contains(QStringLiteral("<td>A<b>x</b>y</td>"), Qt::CaseInsensitive))
        << cell.toStdString();
}

TEST_F(MessageEditorFrameTest, ResetModifiedSurvivesTheLoadThatFollows)
{
    LoadHtml(QStringLiteral("<html><body><p>one</p></body></html>"));
    frame->SetModified(true);
    frame->ResetModified();
    LoadHtml(QStringLiteral("<html><body><p>two</p></body></html>"));
    WaitFor([&] { return false; }, 300);
    EXPECT_FALSE(frame->Modified);
    // A key the user types changes the message.
    frame->activateWindow();
    frame->HTMLEditor->setFocus();
    ASSERT_TRUE(WaitFor([&] { return RunProbe(frame->HTMLEditor, QStringLiteral("document.hasFocus()")).toBool(); }));
    frame->SetCursorPos(1);
    QWidget *document = frame->HTMLEditor->GetDocumentWindow();
    ASSERT_TRUE(document);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(document, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(document, &release);
    EXPECT_TRUE(WaitFor([&] { return frame->Modified; }, 60000));
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("txwo"));
}

TEST_F(MessageEditorFrameTest, CharacterSetOverride)
{
    LoadHtml(QStringLiteral("<html><body><p>x</p></body></html>"));
    frame->SetCharSet(QStringLiteral("iso-8859-2"));
    EXPECT_EQ(Options().OverrideCharSet, QStringLiteral("iso-8859-2"));
    EXPECT_EQ(frame->CharSetOverride(), QStringLiteral("iso-8859-2"));
    prompter.answer(mrNo);
    EXPECT_TRUE(frame->HandleShortcutKey(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, nullptr));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("Override the default character set with: ")));
    EXPECT_EQ(Options().OverrideCharSet, QString());
    EXPECT_EQ(frame->CharSetOverride(), QString());
}

TEST_F(MessageEditorFrameTest, PastingAWholeHtmlPageAsksToReplaceTheMessage)
{
    LoadHtml(QStringLiteral("<html><body><p id=p>Mine</p></body></html>"));
    const QString page = QStringLiteral("<html><body><p>From the browser</p></body></html>");
    SetClipboardText(page);

    prompter.answer(mrCancel);
    EXPECT_TRUE(frame->Paste(true));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You appear to have pasted an HTML body. Do you want to replace your current "
                                         "message with the pasted one?")});
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("Mine"));

    prompter.answer(mrYes);
    EXPECT_TRUE(frame->Paste(true));
    WaitIdle();
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("From the browser"));

    // No goes on to the other forms: plain text pastes at the caret.
    frame->SetCursorPos(16);
    prompter.answer(mrNo);
    SetClipboardText(QStringLiteral("<html> is a tag"));
    EXPECT_TRUE(frame->Paste(true));
    EXPECT_TRUE(frame->GetPlainTextBody().contains(QStringLiteral("<html> is a tag")))
        << frame->GetPlainTextBody().toStdString();
}

TEST_F(MessageEditorFrameTest, APastedScreenshotBecomesAJpegImageOnlyInHtml)
{
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::red);
    QApplication::clipboard()->setImage(shot);
    EXPECT_FALSE(frame->PasteImage(true)) << "plain text takes no pictures";
    LoadHtml(QStringLiteral("<html><body><p>x</p></body></html>"));
    QApplication::clipboard()->setImage(shot);
    ASSERT_TRUE(frame->PasteImage(true));
    const QString src = RunProbe(frame->HTMLEditor, QStringLiteral("document.images[0].getAttribute('src')")).toString();
    EXPECT_TRUE(src.endsWith(QStringLiteral(".jpg"))) << src.toStdString();
    EXPECT_FALSE(QImage(src).isNull());
    QApplication::clipboard()->clear();
}

TEST_F(MessageEditorFrameTest, InsertedImagesKeepTheirNamesIntactAndClashesAreAsked)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    const QString odd = dir.filePath(QStringLiteral("a/say \"hi\" & <wave>.gif"));
    const QString first = dir.filePath(QStringLiteral("a/logo.gif"));
    const QString second = dir.filePath(QStringLiteral("b/logo.gif"));
    for (const QString &f : {odd, first, second}) {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        ASSERT_TRUE(img.save(f, "GIF") || img.save(f, "PNG"));
    }
    FakeRespondHost host;
    LoadHtml(QStringLiteral("<html><body><p>x</p></body></html>"));
    frame->InsertImage(odd);
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.images.length")).toInt(), 1);
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.images[0].getAttribute('src')")).toString(), odd);

    frame->InsertImage(first);
    prompter.answer(mrNo);
    frame->InsertImage(second);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("There is already an image of an identical filename (logo.gif) in this "
                                         "message.  It is not possible for a message to have two images of the same "
                                         "name.  Are you sure you want to insert it?")});
    EXPECT_EQ(host.images, (QStringList{odd, first}));
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.images.length")).toInt(), 2);
    prompter.answer(mrYes);
    frame->InsertImage(second);
    EXPECT_EQ(host.images, (QStringList{odd, first, second}));
    EXPECT_FALSE(host.statusTexts.isEmpty());

    // The chooser inserts every chosen file and remembers the folder.
    prompter.answerFiles(QStringList{first});
    prompter.answer(mrYes);
    frame->InsertImageFromDialog();
    EXPECT_EQ(Options().DefaultImageFolder, dir.filePath(QStringLiteral("a/")));
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.images.length")).toInt(), 4);
}

TEST_F(MessageEditorFrameTest, InsertLinkDialogMakesTheSelectionALink)
{
    QTemporaryDir dir;
    services.settingsFolder = dir.path() + QLatin1Char('/');
    LoadHtml(QStringLiteral("<html><body><p id=p>Visit our site today</p></body></html>"));
    ASSERT_TRUE(RunProbe(frame->HTMLEditor,
                      QStringLiteral("(function(){var t=document.getElementById('p').firstChild;var r=document."
                                     "createRange();r.setStart(t,10);r.setEnd(t,14);var s=document.getSelection();"
                                     "s.removeAllRanges();s.addRange(r);return true;})()"))
                    .toBool());
    bool sawSelectionMode = false;
    WhenModal<InsertLinkDialog>(frame, [&](InsertLinkDialog *dlg) {
        auto *text = dlg->findChild<QLineEdit *>(QStringLiteral("edtLinkText"));
        sawSelectionMode = !text->isEnabled() && text->text() == QStringLiteral("Selected Text");
        dlg->findChild<QLineEdit *>(QStringLiteral("edtLinkTo"))->setText(QStringLiteral("https://example.com/"));
        QTest::mouseClick(dlg->findChild<GlyphButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    frame->InsertLink();
    EXPECT_TRUE(sawSelectionMode);
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.querySelector('a').getAttribute('href')")).toString(),
              QStringLiteral("https://example.com/"));
    EXPECT_EQ(RunProbe(frame->HTMLEditor, QStringLiteral("document.querySelector('a').textContent")).toString(),
              QStringLiteral("site"));
}

TEST_F(MessageEditorFrameTest, OptionsButtonFollowsTheOptionItems)
{
    struct Case {
        unsigned bits;
        bool html;
        bool button, encoding, personalization, conditional, attach, image;
    } cases[] = {
        {1 | 16, true, false, false, false, false, false, false},
        {2, false, false, false, false, false, false, false},
        {2, true, true, true, false, false, false, false},
        {4, false, true, false, true, true, false, false},
        {8, false, true, false, false, false, true, false},
        {32, false, true, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        frame->SetHTMLMode(c.html);
        frame->SetOptionItems(c.bits);
        EXPECT_EQ(!frame->findChild<QPushButton *>(QStringLiteral("btnOptions"))->isHidden(), c.button);
        EXPECT_EQ(frame->tbiShowSetEncodingItem->isVisible(), c.encoding);
        EXPECT_EQ(frame->tbiShowInsertFieldItem->isVisible(), c.personalization);
        EXPECT_EQ(frame->tbiInsertConditionalText->isVisible(), c.conditional);
        EXPECT_EQ(frame->tbiShowEditAttachments->isVisible(), c.attach);
        EXPECT_EQ(frame->tbiInsertImage->isVisible(), c.image);
        EXPECT_EQ(frame->tbiInsertLink->isVisible(), c.image);
    }
    // A field item pastes its text into the active editor.
    frame->SetPlainTextBody(QStringLiteral("Dear "));
    frame->TextEditor->moveCursor(QTextCursor::End);
    frame->FieldItems.at(1)->trigger();
    EXPECT_EQ(frame->TextEditor->toPlainText(), QStringLiteral("Dear %FirstName%"));
}

TEST_F(MessageEditorFrameTest, KeysOfTheHtmlEditor)
{
    LoadHtml(QStringLiteral("<html><body><p id=p>ab</p></body></html>"));
    frame->HTMLEditor->SetSelStart(1);
    frame->HTMLEditor->SetSelLength(0);
    int key = Qt::Key_Tab;
    Q_EMIT frame->HTMLEditor->OnKeyDown(key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(frame->GetPlainTextBody().replace(QChar(0xA0), QLatin1Char(' ')), QStringLiteral("a    b"))
        << "four spaces, no tab character";

    key = Qt::Key_E;
    Q_EMIT frame->HTMLEditor->OnKeyDown(key, Qt::ControlModifier);
    EXPECT_EQ(frame->HTMLEditor->GetAlignment(), 2);
    key = Qt::Key_X;
    Q_EMIT frame->HTMLEditor->OnKeyDown(key, Qt::ControlModifier);
    EXPECT_EQ(key, int(Qt::Key_X)) << "other keys go on to the document";
}

TEST_F(MessageEditorFrameTest, StationeryTurnsAPlainMessageIntoHtml)
{
    QTemporaryDir dir;
    const QString stationery = dir.filePath(QStringLiteral("paper.htm"));
    QFile f(stationery);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body style=\"background:#ffeedd\"><p>Letterhead</p></body></html>");
    f.close();
    frame->SetPlainTextBody(QStringLiteral("Old <text>"));

    prompter.answer(mrNo);
    EXPECT_FALSE(frame->SetStationery(stationery, true));
    EXPECT_FALSE(frame->HTMLMode());

    prompter.answer(mrYes);
    EXPECT_TRUE(frame->SetStationery(stationery, true));
    WaitIdle();
    EXPECT_TRUE(frame->HTMLMode());
    const QString text = frame->GetPlainTextBody();
    EXPECT_TRUE(text.contains(QStringLiteral("Letterhead"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Old <text>"))) << text.toStdString();
    EXPECT_EQ(frame->TextEditor->toPlainText(), QString());

    prompter.clear();
    EXPECT_FALSE(frame->SetStationery(dir.filePath(QStringLiteral("missing.htm")), true));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Error encountered setting your stationery.")});
}

TEST_F(MessageEditorFrameTest, PrintsTheMessageToPdf)
{
    QTemporaryDir dir;
    int asked = 0;
    frame->PrintDialogExec = [&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out%1.pdf").arg(asked)));
        return true;
    };
    auto pdfText = [&](int n) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("out%1.pdf").arg(n)), QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    frame->SetPlainTextBody(QStringLiteral("Plain reply line one\nline two"));
    frame->PrintMessage();
    EXPECT_TRUE(pdfText(1).contains(QStringLiteral("Plain reply line one")));

    LoadHtml(QStringLiteral("<html><body><p>Rich <b>printed</b> reply</p></body></html>"));
    EXPECT_TRUE(frame->HandleShortcutKey(Qt::Key_P, Qt::ControlModifier, nullptr));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(pdfText(2).contains(QStringLiteral("Rich printed reply"))) << pdfText(2).toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty());

    frame->PrintDialogExec = [](QPrinter &) { return false; };
    frame->PrintMessage();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out3.pdf"))));
}

TEST_F(MessageEditorFrameTest, EditingTheSourceReplacesTheBody)
{
    LoadHtml(QStringLiteral("<html><body><p>before</p></body></html>"));
    WhenModal<EditTextDialog>(frame, [](EditTextDialog *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit HTML Source"));
        auto *memo = dlg->findChild<QPlainTextEdit *>(QStringLiteral("memText"));
        EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("before")));
        // The document's own source: the default font's rule is no part of it.
        EXPECT_FALSE(memo->toPlainText().contains(QStringLiteral("font-family"))) << memo->toPlainText().toStdString();
        memo->setPlainText(QStringLiteral("<html><body><p>after</p></body></html>"));
        QTest::mouseClick(dlg->findChild<GlyphButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_TRUE(frame->HandleShortcutKey(Qt::Key_E, Qt::ShiftModifier | Qt::AltModifier, nullptr));
    WaitIdle();
    EXPECT_EQ(frame->GetPlainTextBody(), QStringLiteral("after"));
}

TEST_F(MessageEditorFrameTest, LooksRightWithToolbarAndAttachments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quote.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
    f.close();
    frame->SetOptionItems(4 | 8 | 32);
    frame->Attachments->Setup(QString(), false, true, {});
    frame->Attachments->SetAttachmentsEnabled(true);
    frame->Attachments->AddFile(file, true);
    LoadHtml(QStringLiteral("<html><body><p>Dear Ann,</p><p>Thank you for your <b>order</b>.</p></body></html>"));
    WaitFor([&] { return false; }, 500);
    EXPECT_EQ(frame->Attachments->geometry().bottom() + 1 + frame->pnlBottom->height(), frame->height())
        << "the list sits right above the bottom panel";
    EXPECT_TRUE(frame->dckEditorTop->isVisible());
    EXPECT_TRUE(frame->Attachments->isVisible());
    EXPECT_TRUE(frame->pnlBottom->isVisible());
    KeepScreenshot(frame, QStringLiteral("e1_editor_html"));
    frame->SetHTMLMode(false);
    frame->SetPlainTextBody(QStringLiteral("Dear Ann,\n\nThank you for your order.\nhttps://example.com/track"));
    WaitFor([&] { return false; }, 200);
    KeepScreenshot(frame, QStringLiteral("e1_editor_plain"));
    // The context menu of a plain editor without a selection.
    frame->popEditor->popup(QPoint(10, 10));
    EXPECT_FALSE(frame->pukCut->isEnabled());
    EXPECT_TRUE(frame->pukPaste->isEnabled());
    EXPECT_FALSE(frame->tbiSaveAsQuickText->isVisible());
    frame->popEditor->hide();
}

#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "shared/ui/FontComboBox.h"
#include "shared/ui/StringGrid.h"
#include <QToolButton>

TEST_F(MessageEditorFrameTest, FontCombosFollowTheDocumentAfterEveryLoad)
{
    // Two families of a font package the dependencies install
    // (scripts/install-deps.sh), whatever else the machine has.
    const QString first = QStringLiteral("DejaVu Sans");
    const QString second = QStringLiteral("DejaVu Serif");
    for (const QString &family : {first, second})
        ASSERT_GE(frame->cmbFontName->findText(family), 0) << family.toStdString() << " is not installed";
    struct Case {
        QString html, font, size;
    } cases[] = {
        {QStringLiteral("<html><body><p><font face=\"%1\" size=5>Big</font></p></body></html>").arg(first), first,
         QStringLiteral("18")},
        {QStringLiteral("<html><body><p style=\"font-family: '%1', serif\"><font size=2>Small</font></p></body></html>")
             .arg(second),
         second, QStringLiteral("10")},
        // A font list: the first family that is offered.
        {QStringLiteral("<html><body><p><font face=\"No Such Font, %1\" size=4>x</font></p></body></html>").arg(first),
         first, QStringLiteral("14")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        LoadHtml(c.html);
        EXPECT_TRUE(WaitFor([&] {
            return frame->cmbFontName->currentText() == c.font && frame->cmbFontSize->currentText() == c.size;
        })) << frame->cmbFontName->currentText().toStdString() << " / " << frame->cmbFontSize->currentText().toStdString();
    }
}

TEST_F(MessageEditorFrameTest, EveryToolbarItemIsReachableAt640Pixels)
{
    LoadHtml(QStringLiteral("<html><body><p>Dear Ann,</p></body></html>"));
    for (int width : {640, 800}) {
        SCOPED_TRACE(width);
        frame->resize(width, 420);
        WaitFor([&] { return false; }, 200);
        ASSERT_TRUE(frame->tbrEditing->isVisible());
        EXPECT_LE(frame->tbrEditing->width(), width);
        int items = 0;
        for (QAction *a : frame->tbrEditing->actions()) {
            if (a->isSeparator())
                continue;
            QWidget *w = frame->tbrEditing->widgetForAction(a);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString() << " " << a->text().toStdString();
            EXPECT_LE(w->geometry().right(), frame->tbrEditing->width()) << w->objectName().toStdString();
            ++items;
        }
        EXPECT_EQ(items, 16); // three combos, twelve buttons and the background drop-down
        auto *overflow = frame->tbrEditing->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!overflow || !overflow->isVisible()) << "nothing behind the overflow arrow";
        if (width == 640)
            KeepScreenshot(frame, QStringLiteral("e1_editor_640"));
    }
}

namespace {

// Clicks the item of Menu with that caption as a user would; false when the
// menu does not show it.
bool ClickMenuItem(QMenu *menu, const QString &caption)
{
    if (!WaitFor([menu] { return menu->isVisible(); }, 5000))
        return false;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->text() == caption) {
            QTest::mouseMove(menu, menu->actionGeometry(a).center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    return false;
}
} // namespace

// The user reaches the field dialogs from the "Options..." button: its
// menu, the "Personalization" submenu, then the item; what the dialog is
// given on OK is stored or inserted.
TEST_F(MessageEditorFrameTest, TheFieldDialogsAreReachedThroughTheOptionsButton)
{
    frame->SetOptionItems(4);
    ASSERT_TRUE(frame->btnOptions->isVisible());
    LoadHtml(QStringLiteral("<html><body><p>Re %MESSAGE_SUBJECT%: dear %MESSAGE_SENDER_FIRST_NAME%,</p></body></html>"));
    Options().DefaultFieldValues = QStringList{QStringLiteral("MESSAGE_SUBJECT=Your message"),
                                               QStringLiteral("PRODUCT_NAME=our products")};
    const auto openPersonalization = [&] {
        QTest::mouseClick(frame->btnOptions, Qt::LeftButton);
        EXPECT_TRUE(ClickMenuItem(frame->popOptions, QStringLiteral("Personalization")));
        EXPECT_TRUE(WaitFor([&] { return frame->tbiShowInsertField->isVisible(); }, 5000));
        KeepScreenshot(frame->tbiShowInsertField, QStringLiteral("editor-personalization-menu"));
    };

    // Default values: the subject's is changed and the sender's name gets one.
    QStringList names;
    WhenModal<DefaultFieldValuesDialog>(frame, [&](DefaultFieldValuesDialog *dlg) {
        // A failed check below still closes the dialog.
        const auto close = qScopeGuard([dlg] {
            if (dlg->isVisible())
                dlg->reject();
        });
        KeepScreenshot(dlg, QStringLiteral("default-field-values"));
        QPointer<QLineEdit> previous;
        for (int r = 1; r < dlg->grdFields->RowCount(); ++r) {
            names << dlg->grdFields->Cells(0, r);
            dlg->grdFields->setCurrentCell(r, 1);
            QTest::keyClick(dlg->grdFields, Qt::Key_F2);
            // The cell editor of this row, not the one of the row before
            // (removed later, when events are processed).
            QLineEdit *cell = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                cell = qobject_cast<QLineEdit *>(dlg->focusWidget());
                return cell && cell != previous && cell->isVisible();
            }, 5000));
            previous = cell;
            cell->selectAll();
            const QString typed = names.last() == QLatin1String("MESSAGE_SUBJECT") ? QStringLiteral("your question")
                                                                                   : QStringLiteral("Customer");
            QTest::keyClicks(cell, typed);
            QTest::keyClick(cell, Qt::Key_Return);
            // The next row is edited once this one's value is in and its
            // editor has gone (on a loaded machine both come later).
            ASSERT_TRUE(WaitFor([&] {
                return dlg->grdFields->Cells(1, r) == typed && (!previous || !previous->isVisible());
            }, 5000)) << names.last().toStdString() << " holds " << dlg->grdFields->Cells(1, r).toStdString();
        }
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    openPersonalization();
    ASSERT_TRUE(ClickMenuItem(frame->tbiShowInsertField, QStringLiteral("Edit Default Field Values...")));
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 10000));
    EXPECT_EQ(names, (QStringList{QStringLiteral("MESSAGE_SENDER_FIRST_NAME"), QStringLiteral("MESSAGE_SUBJECT")}));
    EXPECT_EQ(Options().DefaultFieldValues,
              (QStringList{QStringLiteral("MESSAGE_SUBJECT=your question"), QStringLiteral("PRODUCT_NAME=our products"),
                           QStringLiteral("MESSAGE_SENDER_FIRST_NAME=Customer")}));

    // Conditional text, typed into the builder, goes in at the caret.
    frame->SetCursorPos(0);
    WhenModal<ConditionalTextDialog>(frame, [&](ConditionalTextDialog *dlg) {
        const auto close = qScopeGuard([dlg] {
            if (dlg->isVisible())
                dlg->reject();
        });
        dlg->cmbField->setCurrentIndex(dlg->cmbField->findText(QStringLiteral("MESSAGE_SUBJECT")));
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Contains (*=)")));
        QTest::keyClicks(dlg->edtValue, QStringLiteral("order"));
        QTest::keyClicks(dlg->memThen, QStringLiteral("About your order: "));
        QTest::keyClicks(dlg->memElse, QStringLiteral("Hello! "));
        KeepScreenshot(dlg, QStringLiteral("insert-conditional-text"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    openPersonalization();
    ASSERT_TRUE(ClickMenuItem(frame->tbiShowInsertField, QStringLiteral("Insert Conditional Text...")));
    EXPECT_TRUE(WaitFor([&] {
        return frame->GetPlainTextBody().startsWith(
            QStringLiteral("%CONDITION:MESSAGE_SUBJECT*=order%About your order: %CONDITION:ELSE%Hello! "
                           "%CONDITION:END%Re %MESSAGE_SUBJECT%"));
    })) << frame->GetPlainTextBody().toStdString();
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(MessageEditorFrameTest, PersonalizationMenuOpensTheFieldDialogs)
{
    frame->SetOptionItems(4);
    LoadHtml(QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>%NOW_LONG_DATE%</p>"
                            "</body></html>"));
    Options().DefaultFieldValues = QStringList{QStringLiteral("MESSAGE_SUBJECT=your message")};

    // The default values of the fields the message uses.
    QStringList names;
    WhenModal<DefaultFieldValuesDialog>(frame, [&](DefaultFieldValuesDialog *dlg) {
        for (int r = 1; r < dlg->grdFields->RowCount(); ++r)
            names << dlg->grdFields->Cells(0, r);
        dlg->grdFields->SetCells(1, 1, QStringLiteral("Customer"));
        KeepScreenshot(dlg, QStringLiteral("e1_default_values"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    frame->tbiEditDefaultFieldValues->trigger();
    EXPECT_EQ(names, QStringList{QStringLiteral("MESSAGE_SENDER_FIRST_NAME")}); // a date takes no default
    EXPECT_EQ(Options().DefaultFieldValues,
              (QStringList{QStringLiteral("MESSAGE_SUBJECT=your message"),
                           QStringLiteral("MESSAGE_SENDER_FIRST_NAME=Customer")}));

    // The conditional text goes in at the caret.
    frame->SetCursorPos(0);
    WhenModal<ConditionalTextDialog>(frame, [&](ConditionalTextDialog *dlg) {
        dlg->cmbField->setCurrentIndex(dlg->cmbField->findText(QStringLiteral("MESSAGE_SENDER_FIRST_NAME")));
        dlg->cmbEvaluator->setCurrentIndex(dlg->cmbEvaluator->findText(QStringLiteral("Does not have Text")));
        dlg->memThen->setPlainText(QStringLiteral("Dear Customer"));
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    frame->tbiInsertConditionalText->trigger();
    EXPECT_TRUE(WaitFor([&] {
        return frame->GetPlainTextBody().startsWith(
            QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME=NOTHING%Dear Customer%CONDITION:END%"));
    })) << frame->GetPlainTextBody().toStdString();
    EXPECT_TRUE(prompter.calls().isEmpty());
}

#include "platform/DesktopFont.h"

// Text for which the message names no font is written in the default font:
// the desktop's normal font and size, unless the settings name another. The
// toolbar shows it, and the message names it when it leaves the editor, so
// that it reads elsewhere as it was written; the message's own fonts win.
// A table's text is in the body's font too.
TEST_F(MessageEditorFrameTest, TheDefaultFontIsShownAndNamedByTheMessage)
{
    const QString desktop = DesktopFontFamily() + QLatin1Char('|') + QString::number(DesktopFontPointSize());
    ASSERT_FALSE(DesktopFontFamily().isEmpty());
    // Another family the list offers, whichever fonts the machine has.
    QString other;
    for (int i = 0; i < frame->cmbFontName->count() && other.isEmpty(); ++i)
        if (frame->cmbFontName->itemText(i) != DesktopFontFamily())
            other = frame->cmbFontName->itemText(i);
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char *name;
        QString defaultName;
        int defaultSize;
        QString html;
        QString shown;   // "family|points" of the paragraph and of the table
    } cases[] = {
        {"the desktop's font", QString(), 0,
         QStringLiteral("<html><body><p id=t>Thank you</p><table><tr><td id=c>9am</td></tr></table></body></html>"),
         desktop},
        {"the default font of the settings", other, 14,
         QStringLiteral("<html><body><p id=t>Thank you</p><table><tr><td id=c>9am</td></tr></table></body></html>"),
         other + QStringLiteral("|14")},
        {"the message's own font", QString(), 0,
         QStringLiteral("<html><head><style>body { font-family: '%1'; font-size: 18pt }</style></head>"
                        "<body><p id=t>Thank you</p>"
                        "<table><tr><td id=c>9am</td></tr></table></body></html>")
             .arg(other),
         other + QStringLiteral("|18")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options().DefaultFontName = c.defaultName;
        Options().DefaultFontSize = c.defaultSize;
        Options().UnformattedTextSetFontName.clear();
        MessageEditorFrame editor;
        editor.resize(640, 420);
        editor.InitializeForEditing(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true, {});
        editor.show();
        ASSERT_TRUE(WaitFor([&] { return editor.IsHTMLEditorReady(); }, 40000));
        editor.SetHTMLBody(c.html);
        ASSERT_TRUE(WaitFor([&] { return editor.IsHTMLEditorReady() && editor.HasBody(); }));
        EXPECT_EQ(DrawnFont(editor.HTMLEditor, QStringLiteral("#t")), c.shown);
        EXPECT_EQ(DrawnFont(editor.HTMLEditor, QStringLiteral("#c")), c.shown);
        const QStringList shown = c.shown.split(QLatin1Char('|'));
        EXPECT_TRUE(WaitFor([&] {
            return editor.cmbFontName->currentText() == shown[0] && editor.cmbFontSize->currentText() == shown[1];
        })) << editor.cmbFontName->currentText().toStdString() << " / " << editor.cmbFontSize->currentText().toStdString();
        const QString sent = editor.GetMessageBody(true);
        EXPECT_EQ(FontInAnotherReader(sent, QStringLiteral("#t")), c.shown) << sent.toStdString();
        EXPECT_EQ(FontInAnotherReader(sent, QStringLiteral("#c")), c.shown) << sent.toStdString();
    }
}

// Where two foundries ship a family, Qt lists it once for each with the
// foundry in brackets ("DejaVu Serif [UKWN]"). The list offers the family
// by its own name, and the text it is chosen for is sent in that family: a
// reader of the message sees the font the editor showed.
TEST_F(MessageEditorFrameTest, AFamilyChosenFromTheListIsTheOneTheMessageNames)
{
    const QString family = QStringLiteral("DejaVu Serif");
    frame->cmbFontName->SetInstalledFamilies(
        {QStringLiteral("DejaVu Sans"), family + QStringLiteral(" [UKWN]"), family + QStringLiteral(" [URW ]")});
    LoadHtml(QStringLiteral("<html><body><p id=t>Thank you</p></body></html>"));
    frame->HTMLEditor->SelectAll();
    const int item = frame->cmbFontName->findText(family);
    ASSERT_GE(item, 0);
    frame->cmbFontName->setCurrentIndex(item);
    Q_EMIT frame->cmbFontName->activated(item);
    WaitIdle();
    const QString sent = frame->GetMessageBody(true);
    EXPECT_FALSE(sent.contains(QLatin1Char('['))) << sent.toStdString();
    EXPECT_TRUE(FontInAnotherReader(sent, QStringLiteral("#t font, #t span"))
                    .startsWith(family + QLatin1Char('|')))
        << sent.toStdString();
}
