#include "EditorFixture.h"
#include "KeptScreenshot.h"
#include "TestAppServices.h"
#include "htmledit/HtmlEditRoutines.h"
#include "htmledit/ui/ImagePropertiesDialog.h"
#include "WhenModal.h"
#include "shared/GeneralRoutines.h"
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
const auto *const Environment = ::testing::AddGlobalTestEnvironment(new SharedEditorEnvironment);
}

TEST(EditorStart, CreatedOnceAndReadyInDesignMode)
{
    HtmlEditor *editor = SharedEditor::Get();
    ASSERT_TRUE(editor->IsReady());
    EXPECT_EQ(SharedEditor::s_created, 1);
    EXPECT_EQ(SharedEditor::s_canGetDomAfterCreate, 1);
    EXPECT_FALSE(editor->GetDocumentBrowseMode());
    EXPECT_FALSE(editor->PageScriptsEnabled());
    EXPECT_EQ(HtmlEditor::EngineVersion(), 0.0);
}

TEST(EditorStart, EveryOperationAnswersBusyWhileTheFirstDocumentLoads)
{
    SharedEditor::Get();
    HtmlEditor fresh;
    ASSERT_FALSE(fresh.IsReady());
    EXPECT_EQ(fresh.ReadRawSource(), QStringLiteral("BUSY"));
    EXPECT_TRUE(IsEmptyEditorText(fresh.GetBaseURL()));
    EXPECT_EQ(fresh.GetBlockFormat(), QStringLiteral("BUSY"));
    EXPECT_FALSE(fresh.CanBold());
    EXPECT_FALSE(fresh.Bold());
    EXPECT_EQ(fresh.GetFontColor(), clNone);
    EXPECT_EQ(fresh.GetFontName(), QString());
    EXPECT_EQ(fresh.GetFontSize(), 0);
    EXPECT_EQ(fresh.GetAlignment(), 0);
    EXPECT_EQ(fresh.GetBackgroundColor(), clNone);
    EXPECT_EQ(fresh.FindText(QStringLiteral("x"), false), -1);
    EXPECT_EQ(fresh.GetDocumentWindow(), nullptr);
    EXPECT_FALSE(fresh.WriteDocumentSource(QStringLiteral("<p>x</p>")));
    EXPECT_FALSE(fresh.GetEditorState().valid);
}

using EditorCommands = EditorTest;

TEST_F(EditorCommands, BoldAppliesAndReadsAsOffOnAPartlyBoldSelection)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    Select(QStringLiteral("p"), 6, 11);
    EXPECT_TRUE(editor->CanBold());
    EXPECT_FALSE(editor->IsBold());
    EXPECT_TRUE(editor->Bold());
    EXPECT_EQ(Body(), QStringLiteral("<p id=\"p\">Hello <b>world</b></p>"));
    EXPECT_TRUE(editor->IsBold());
    Select(QStringLiteral("p"));
    EXPECT_FALSE(editor->IsBold());
}

TEST_F(EditorCommands, HeadingsRefuseBoldAndAddressesRefuseItalic)
{
    Write(QStringLiteral("<h2 id=h>Title</h2><address id=a>Street</address><p id=p>Text</p>"));
    struct Case {
        const char *id;
        bool bold, italic;
        const char *format;
    } cases[] = {{"h", false, true, "Heading 2"}, {"a", true, false, "Address"}, {"p", true, true, "Normal"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Select(QString::fromLatin1(c.id), 1, 3);
        EXPECT_EQ(editor->CanBold(), c.bold);
        EXPECT_EQ(editor->CanItalic(), c.italic);
        EXPECT_EQ(editor->GetBlockFormat(), QString::fromLatin1(c.format));
        EXPECT_EQ(editor->IsNormalBlockFormat(), c.bold && c.italic);
    }
}

TEST_F(EditorCommands, FontColourIsReadBackAndRemoved)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    Select(QStringLiteral("p"), 0, 5);
    EXPECT_EQ(editor->GetFontColor(), clBlack);
    EXPECT_TRUE(editor->SetFontColor(clRed));
    EXPECT_EQ(editor->GetFontColor(), clRed);
    EXPECT_TRUE(Body().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive)) << Body().toStdString();
    EXPECT_TRUE(editor->SetFontColor(clNone));
    EXPECT_EQ(Body(), QStringLiteral("<p id=\"p\">Hello world</p>"));
}

TEST_F(EditorCommands, FontNameAndSizeTravelAsDataNotScript)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    Select(QStringLiteral("p"), 0, 5);
    // A name that would break out of a script text if it were spliced into one.
    const QString name = QStringLiteral("x'); document.body.innerHTML=''; ('\"</script>");
    EXPECT_TRUE(editor->SetFontName(name));
    EXPECT_TRUE(Body().contains(QStringLiteral("Hello")));
    EXPECT_TRUE(editor->SetFontSize(5));
    EXPECT_EQ(editor->GetFontSize(), 5);
    EXPECT_TRUE(editor->SetFontName(QStringLiteral("Courier New")));
    EXPECT_TRUE(editor->GetFontName().contains(QStringLiteral("Courier New")));
}

TEST_F(EditorCommands, AlignmentAndLists)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    Select(QStringLiteral("p"), 0, 5);
    for (int index : {2, 3, 4, 1}) {
        EXPECT_TRUE(editor->SetAlignment(index));
        EXPECT_EQ(editor->GetAlignment(), index);
    }
    EXPECT_FALSE(editor->SetAlignment(7));
    EXPECT_FALSE(editor->IsUnorderedList());
    EXPECT_TRUE(editor->InsertUnorderedList());
    EXPECT_TRUE(editor->IsUnorderedList());
    EXPECT_FALSE(editor->IsOrderedList());
}

TEST_F(EditorCommands, LinksGetTheirTargetOnlyWhenOneIsGiven)
{
    Write(QStringLiteral("<p id=p>Hello world</p><p id=q>Second line</p>"));
    Select(QStringLiteral("p"), 0, 5);
    EXPECT_TRUE(editor->CanInsertLink());
    EXPECT_TRUE(editor->CreateLink(QStringLiteral("x.htm"), QStringLiteral("_blank")));
    QString url, target;
    Select(QStringLiteral("p"), 6, 8);
    EXPECT_FALSE(editor->GetLink(url, target));
    RunProbe(editor, QStringLiteral("(function(){var a=document.querySelector('a');var r=document.createRange();"
                                    "r.setStart(a.firstChild,1);r.collapse(true);var s=getSelection();"
                                    "s.removeAllRanges();s.addRange(r);})()"));
    EXPECT_TRUE(editor->GetLink(url, target));
    EXPECT_EQ(url, QStringLiteral("x.htm"));
    EXPECT_EQ(target, QStringLiteral("_blank"));

    Select(QStringLiteral("q"), 0, 6);
    EXPECT_TRUE(editor->CreateLink(QStringLiteral("file:///tmp/a b.htm"), QString()));
    const QString body = Body();
    EXPECT_TRUE(body.contains(QStringLiteral("<a href=\"x.htm\" target=\"_blank\">Hello</a>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<a href=\"file:///tmp/a b.htm\">Second</a>"))) << body.toStdString();
}

TEST_F(EditorCommands, HyperlinkAndImageDialogsAskThroughThePrompter)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    Select(QStringLiteral("p"), 0, 5);
    prompter.answerText(QStringLiteral("https://example.org/a\"b"));
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_TRUE(Body().contains(QStringLiteral("href=\"https://example.org/a&quot;b\""))) << Body().toStdString();

    // The image dialog: Cancel inserts nothing; without an image selected it
    // inserts one, with its values escaped.
    Select(QStringLiteral("p"), 6, 11);
    WhenModal<ImagePropertiesDialog>(editor, [](ImagePropertiesDialog *dlg) {
        EXPECT_TRUE(dlg->edtSource->text().isEmpty());
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(editor->ShowImageDialog());
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("document.images.length === 0")).toBool());
    WhenModal<ImagePropertiesDialog>(editor, [](ImagePropertiesDialog *dlg) {
        dlg->edtSource->setText(QStringLiteral("pic.png"));
        dlg->edtAltText->setText(QStringLiteral("a \"b\" <c>"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_TRUE(editor->ShowImageDialog());
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("document.images.length === 1")).toBool());
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.images[0].getAttribute('alt')")).toString(),
              QStringLiteral("a \"b\" <c>"));
    RunProbe(editor, QStringLiteral("(function(){var r=document.createRange();r.selectNode(document.images[0]);"
                                    "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    EXPECT_TRUE(editor->IsImageSelected());

    // With the image selected the dialog shows its values and edits it; a
    // border that is not a number keeps the dialog open with a message.
    ImageProperties shown;
    WhenModal<ImagePropertiesDialog>(editor, [&shown, this](ImagePropertiesDialog *dlg) {
        shown = dlg->Properties();
        dlg->edtSource->setText(QStringLiteral("other.gif"));
        dlg->cmbAlignment->setCurrentIndex(dlg->cmbAlignment->findData(QStringLiteral("right")));
        dlg->edtBorder->setText(QStringLiteral("thick"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompter.messages().value(prompter.messages().size() - 1),
                  QStringLiteral("Please enter a whole number from 0 to 999."));
        dlg->edtBorder->setText(QStringLiteral("2"));
        dlg->edtAltText->clear();
        KeepScreenshot(dlg, QStringLiteral("h_image_properties"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_TRUE(editor->ShowImageDialog());
    EXPECT_EQ(shown.Source, QStringLiteral("pic.png"));
    EXPECT_EQ(shown.AltText, QStringLiteral("a \"b\" <c>"));
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("document.images.length === 1")).toBool());
    const QString body = Body();
    EXPECT_TRUE(body.contains(QStringLiteral("src=\"other.gif\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("align=\"right\""))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("border=\"2\""))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("alt="))) << body.toStdString();
}

TEST_F(EditorCommands, BackgroundColourAndImage)
{
    Write(QStringLiteral("<p>x</p>"));
    EXPECT_EQ(editor->GetBackgroundColor(), clNone);
    editor->SetBackgroundColor(0x336699);
    EXPECT_EQ(editor->GetBackgroundColor(), 0x336699);
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.body.getAttribute('bgcolor')")).toString(),
              QStringLiteral("#996633"));
    editor->SetBackgroundColor(clDefault);
    EXPECT_EQ(editor->GetBackgroundColor(), clNone);
    editor->SetBackgroundImage(QStringLiteral("paper.gif"));
    EXPECT_EQ(editor->GetBackgroundImage(), QStringLiteral("paper.gif"));
}

TEST_F(EditorCommands, TableStateFollowsTheSelection)
{
    Write(QStringLiteral("<table><tr><td id=a>one</td><td id=b>two</td></tr></table><p id=p>after</p>"));
    Select(QStringLiteral("a"), 0, 2);
    EXPECT_TRUE(editor->IsInTableCell());
    EXPECT_FALSE(editor->IsTableSelected());
    RunProbe(editor, QStringLiteral("(function(){var r=document.createRange();r.setStart(document.getElementById('a')"
                                    ".firstChild,1);r.setEnd(document.getElementById('b').firstChild,2);var s=getSelection();"
                                    "s.removeAllRanges();s.addRange(r);})()"));
    EXPECT_FALSE(editor->IsInTableCell());
    EXPECT_TRUE(editor->IsTableSelected());
    EXPECT_FALSE(editor->CanCreateLink());
    Select(QStringLiteral("p"), 0, 2);
    EXPECT_FALSE(editor->IsInTableCell());
    EXPECT_FALSE(editor->IsTableSelected());
}

TEST_F(EditorCommands, ClipboardUndoAndRedo)
{
    Write(QStringLiteral("<p id=p>Hello world</p><p id=q>x</p>"));
    Select(QStringLiteral("p"), 0, 5);
    EXPECT_TRUE(editor->CanCopy());
    EXPECT_TRUE(editor->Copy());
    Select(QStringLiteral("q"));
    EXPECT_TRUE(editor->Paste());
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("document.getElementById('q').textContent")).toString() ==
                QStringLiteral("Hello"))
        << Body().toStdString();
    EXPECT_TRUE(editor->CanUndo());
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('q').textContent")).toString(),
              QStringLiteral("x"));
    EXPECT_TRUE(editor->CanRedo());
    Select(QStringLiteral("p"), 0, 6);
    EXPECT_TRUE(editor->Delete());
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("world"));
}

TEST_F(EditorCommands, OneSnapshotCarriesTheToolbarState)
{
    Write(QStringLiteral("<p id=p><b>Hello</b> world</p>"));
    Select(QStringLiteral("p"), 0, 1);
    RunProbe(editor, QStringLiteral("(function(){var b=document.querySelector('b').firstChild;var r=document.createRange();"
                                    "r.setStart(b,1);r.setEnd(b,3);var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    const HtmlEditorState s = editor->GetEditorState();
    ASSERT_TRUE(s.valid);
    EXPECT_TRUE(s.State("bold"));
    EXPECT_FALSE(s.State("italic"));
    EXPECT_TRUE(s.Enabled("copy"));
    EXPECT_TRUE(s.Enabled("createLink"));
    EXPECT_EQ(s.selectionType, QStringLiteral("Text"));
    EXPECT_EQ(s.formatBlock, QStringLiteral("p"));
    EXPECT_TRUE(s.designMode);
}

TEST_F(EditorCommands, OneReadingOfTheToolbarStateAnswersUntilThePageChanges)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    int displays = 0;
    QObject::connect(editor, &HtmlEditorBase::OnDisplayChanged, [&] { ++displays; });
    Select(QStringLiteral("p"), 0, 5);
    ASSERT_TRUE(WaitFor([&] { return displays > 0; }));
    // The page counts the readings it is asked for (until its next load).
    RunProbe(editor, QStringLiteral("window.__readings=0;var call=window.__vrEditor.call;"
                                    "window.__vrEditor.call=function(r){if(r.op==='snapshot')++window.__readings;"
                                    "return call.apply(this,arguments);};true"));
    auto readings = [&] { return RunProbe(editor, QStringLiteral("window.__readings")).toInt(); };

    // A toolbar update's questions, one after the other: one reading.
    EXPECT_TRUE(editor->CanBold());
    EXPECT_TRUE(editor->CanCopy());
    EXPECT_TRUE(editor->CanAlignCenter());
    EXPECT_FALSE(editor->IsBold());
    EXPECT_EQ(editor->GetBlockFormat(), QStringLiteral("Normal"));
    EXPECT_EQ(readings(), 1);

    // The editor's own command changes the page: the next question reads
    // it again.
    EXPECT_TRUE(editor->Bold());
    EXPECT_TRUE(editor->IsBold());
    EXPECT_EQ(readings(), 2);

    // A change made behind the editor's back: once the event loop has run,
    // the next question reads the page again.
    RunProbe(editor, QStringLiteral("document.execCommand('bold');true"));
    EXPECT_FALSE(editor->IsBold());

    // A new document is read afresh.
    Write(QStringLiteral("<h2 id=h>Title</h2>"));
    Select(QStringLiteral("h"));
    EXPECT_EQ(editor->GetBlockFormat(), QStringLiteral("Heading 2"));
}

using EditorEvents = EditorTest;

TEST_F(EditorEvents, ChangesAndSelectionsComeBackAsEvents)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    int changes = 0, displays = 0;
    QObject::connect(editor, &HtmlEditorBase::OnChange, [&] { ++changes; });
    QObject::connect(editor, &HtmlEditorBase::OnDisplayChanged, [&] { ++displays; });
    Select(QStringLiteral("p"), 0, 5);
    EXPECT_TRUE(WaitFor([&] { return displays > 0; }));
    EXPECT_TRUE(editor->Bold());
    EXPECT_TRUE(WaitFor([&] { return changes > 0; }));
}

TEST_F(EditorEvents, HandlersRunAfterTheWaitOfACallNeverInsideIt)
{
    // A handler that asks the page something must not start its own wait
    // inside another call's wait: the nested waits stalled the window.
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    int displays = 0, nested = 0;
    QObject::connect(editor, &HtmlEditorBase::OnDisplayChanged, [&] {
        ++displays;
        if (editor->IsWaitingForScript())
            ++nested;
        editor->GetSelectedText();
    });
    for (int round = 0; round < 5; ++round) {
        Select(QStringLiteral("p"), round, round + 5);
        editor->Bold();
        editor->GetSelectedText();
    }
    EXPECT_TRUE(WaitFor([&] { return displays > 0; }));
    EXPECT_EQ(nested, 0);
}

TEST_F(EditorEvents, AChangeMadeByTheChangeHandlerRaisesNoSecondChange)
{
    Write(QStringLiteral("<p id=p>Hello world</p>"));
    int changes = 0;
    QObject::connect(editor, &HtmlEditorBase::OnChange, [&] {
        ++changes;
        editor->SetBackgroundColor(clYellow);
    });
    Select(QStringLiteral("p"), 0, 5);
    EXPECT_TRUE(editor->Italic());
    ASSERT_TRUE(WaitFor([&] { return changes > 0; }));
    Pump(200);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor->GetBackgroundColor(), clYellow);
}

TEST_F(EditorEvents, KeysReachTheHandlerFirstAndCanBeKept)
{
    Write(QStringLiteral("<p id=p>ab</p>"));
    editor->activateWindow();
    editor->setFocus();
    ASSERT_TRUE(WaitFor([&] {
        return editor->Focused() && RunProbe(editor, QStringLiteral("document.hasFocus()")).toBool();
    }));
    Select(QStringLiteral("p"), 2, 2);
    QList<int> downs;
    QObject::connect(editor, &HtmlEditor::OnKeyDown, [&](int &key, Qt::KeyboardModifiers) {
        downs << key;
        if (key == Qt::Key_Y)
            key = 0;
    });
    QWidget *target = editor->GetDocumentWindow();
    ASSERT_NE(target, nullptr);
    for (Qt::Key k : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z}) {
        const QString text = QKeySequence(k).toString().toLower();
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    }
    EXPECT_EQ(downs, (QList<int>{Qt::Key_X, Qt::Key_Y, Qt::Key_Z}));
    EXPECT_TRUE(WaitFor([&] { return Body().contains(QStringLiteral("abxz")); })) << Body().toStdString();
}

TEST_F(EditorCommands, TheDocumentIsDrawnInTheControl)
{
    Write(QStringLiteral("<body bgcolor=\"#336699\"><h2>Dear customer,</h2><p id=p>Thank you for your "
                         "<b>message</b>. <font color=\"#FF0000\">Red text</font></p>"
                         "<ul><li>first</li><li>second</li></ul></body>"));
    Select(QStringLiteral("p"), 0, 5);
    // Wait until the engine has drawn a frame, then look at it.
    QImage shot;
    ASSERT_TRUE(WaitFor([&] {
        shot = editor->grab().toImage();
        return !shot.isNull() && shot.pixelColor(shot.width() - 20, shot.height() - 20) == QColor(0x33, 0x66, 0x99);
    }));
    KeepScreenshot(shot, QStringLiteral("htmledit_editor"));
    EXPECT_EQ(shot.pixelColor(5, shot.height() / 2), QColor(0x33, 0x66, 0x99));
}

TEST_F(EditorCommands, TheDocumentHasASunkenBorderUnlessFlat)
{
    Write(QStringLiteral("<body bgcolor=\"#336699\"><p>Flat or not</p></body>"));
    const QPalette pal = editor->palette();
    auto shot = [&] {
        QImage image;
        WaitFor([&] {
            image = editor->grab().toImage();
            return !image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(0x33, 0x66, 0x99);
        });
        return image;
    };
    EXPECT_FALSE(editor->Flat());
    QImage image = shot();
    KeepScreenshot(image, QStringLiteral("htmledit_sunken"));
    EXPECT_EQ(editor->view()->geometry(), editor->rect().adjusted(2, 2, -2, -2));
    // Shadowed at the top and left, lit at the bottom and right.
    EXPECT_EQ(image.pixel(0, image.height() / 2), pal.dark().color().rgb());
    EXPECT_EQ(image.pixel(image.width() / 2, 1), pal.shadow().color().rgb());
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() / 2), pal.light().color().rgb());
    EXPECT_EQ(image.pixelColor(2, image.height() / 2), QColor(0x33, 0x66, 0x99));

    editor->SetFlat(true);
    EXPECT_TRUE(editor->Flat());
    EXPECT_TRUE(WaitFor([&] { return editor->view()->geometry() == editor->rect(); }));
    image = shot();
    KeepScreenshot(image, QStringLiteral("htmledit_flat"));
    EXPECT_EQ(image.pixelColor(0, image.height() / 2), QColor(0x33, 0x66, 0x99));
    editor->SetFlat(false);
    EXPECT_TRUE(WaitFor([&] { return editor->view()->geometry() == editor->rect().adjusted(2, 2, -2, -2); }));
}

TEST_F(EditorCommands, FlatScrollBarsChangeNothingInTheSource)
{
    QString html = QStringLiteral("<p id=wide style=\"width:2000px\">wide</p>");
    for (int i = 0; i < 100; ++i)
        html += QStringLiteral("<p>Line %1 of a long reply</p>").arg(i);
    Write(html);
    const QString before = editor->ReadRawSource();
    // The width of the vertical scroll bar, and the colour of its track.
    const QString width = QStringLiteral("window.innerWidth - document.documentElement.clientWidth");
    const QString track = QStringLiteral("getComputedStyle(document.documentElement, '::-webkit-scrollbar-track').backgroundColor");
    const int engineWidth = RunProbe(editor, width).toInt();
    ASSERT_GT(engineWidth, 0);
    EXPECT_FALSE(editor->FlatScrollBars());

    editor->SetFlatScrollBars(true);
    EXPECT_TRUE(editor->FlatScrollBars());
    EXPECT_EQ(RunProbe(editor, width).toInt(), 17);
    EXPECT_EQ(RunProbe(editor, track).toString(), QStringLiteral("rgb(240, 240, 240)"));
    EXPECT_EQ(editor->ReadRawSource(), before);
    QImage image;
    ASSERT_TRUE(WaitFor([&] {
        image = editor->grab().toImage();
        const QPoint corner = editor->view()->geometry().bottomRight() - QPoint(3, 3);
        return !image.isNull() && image.pixelColor(corner) == QColor(0xF0, 0xF0, 0xF0);
    }));
    KeepScreenshot(image, QStringLiteral("htmledit_flatscroll"));

    // Kept across loads until switched off.
    Write(html);
    EXPECT_EQ(RunProbe(editor, width).toInt(), 17);
    editor->SetFlatScrollBars(false);
    EXPECT_EQ(RunProbe(editor, width).toInt(), engineWidth);
}

TEST_F(EditorCommands, PrintsToAFile)
{
    Write(QStringLiteral("<p>Printed reply</p>"));
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("reply.pdf")));
    EXPECT_TRUE(editor->Print(QStringLiteral(" "), QStringLiteral(" "), QByteArray(" "), false, &printer));
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 500);
}

TEST_F(EditorCommands, ZeroBorderTablesShowTheirCellsWithoutChangingTheSource)
{
    Write(QStringLiteral("<table><tr><td id=c>cell</td></tr></table><table border=1><tr><td id=d>x</td></tr></table>"));
    const QString before = editor->ReadRawSource();
    const QString outline = QStringLiteral("getComputedStyle(document.getElementById('%1')).outlineStyle");
    EXPECT_EQ(RunProbe(editor, outline.arg(QLatin1Char('c'))).toString(), QStringLiteral("none"));
    editor->SetShowBorders(true);
    EXPECT_TRUE(editor->ShowBorders());
    EXPECT_EQ(RunProbe(editor, outline.arg(QLatin1Char('c'))).toString(), QStringLiteral("dotted"));
    EXPECT_EQ(RunProbe(editor, outline.arg(QLatin1Char('d'))).toString(), QStringLiteral("none"));
    EXPECT_EQ(editor->ReadRawSource(), before);
    // Kept across loads until switched off.
    Write(QStringLiteral("<table><tr><td id=c>again</td></tr></table>"));
    EXPECT_EQ(RunProbe(editor, outline.arg(QLatin1Char('c'))).toString(), QStringLiteral("dotted"));
    editor->SetShowBorders(false);
    EXPECT_EQ(RunProbe(editor, outline.arg(QLatin1Char('c'))).toString(), QStringLiteral("none"));
}

TEST_F(EditorCommands, DetailMarksShowBlocksAndHiddenElementsWithoutChangingTheSource)
{
    const QString html = QStringLiteral("<p id=p>one<br id=br>two</p><div id=d><span id=s>in</span></div>"
                                        "<form id=f>f</form><style id=st>i{color:red}</style>"
                                        "<script id=sc>var x;</script><img id=i width=10 height=10>");
    Write(html);
    const QString before = editor->ReadRawSource();
    const QString height = QStringLiteral("document.getElementById('p').getBoundingClientRect().height");
    const double lines = RunProbe(editor, height).toDouble();
    const QString marks = QStringLiteral(
        "(function(){var r=[];['p','d','s','f'].forEach(function(id){var e=document.getElementById(id);"
        "r.push(getComputedStyle(e,'::before').content.indexOf('data:image/svg')>=0);"
        "r.push(getComputedStyle(e,'::after').content.indexOf('data:image/svg')>=0);});"
        "['st','sc'].forEach(function(id){r.push(getComputedStyle(document.getElementById(id)).display!=='none');});"
        "return r;})()");
    for (const QVariant &v : RunProbe(editor, marks).toList())
        EXPECT_FALSE(v.toBool());

    editor->SetShowDetails(true);
    EXPECT_TRUE(editor->ShowDetails());
    for (const QVariant &v : RunProbe(editor, marks).toList())
        EXPECT_TRUE(v.toBool());
    EXPECT_EQ(editor->ReadRawSource(), before);
    // The line break still breaks the line.
    EXPECT_GE(RunProbe(editor, height).toDouble(), lines);
    KeepScreenshot(editor, QStringLiteral("details"));

    // Kept across loads until switched off.
    Write(html);
    EXPECT_TRUE(RunProbe(editor, marks).toList().first().toBool());
    editor->SetShowDetails(false);
    for (const QVariant &v : RunProbe(editor, marks).toList())
        EXPECT_FALSE(v.toBool());
}

TEST_F(EditorEvents, ConsoleLinesAndScriptFailuresGoToTheDebugLog)
{
    TestAppServices services;
    Write(QStringLiteral("<html><head><title>T</title></head><body>x</body></html>"));
    RunProbe(editor, QStringLiteral("console.warn('a line from the document')"));
    EXPECT_TRUE(WaitFor([&] { return services.logContains(QStringLiteral("a line from the document")); }));

    // The request is data: an operation name that looks like script is just an
    // unknown operation.
    bool ok = true;
    editor->CallScript(QStringLiteral("x'); document.title='changed'; ('"), {}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(services.logContains(QStringLiteral("unknown operation")));
    EXPECT_EQ(editor->GetTitle(), QStringLiteral("T"));
}
