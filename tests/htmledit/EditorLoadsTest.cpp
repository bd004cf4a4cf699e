#include "EditorFixture.h"
#include "HostilePage.h"
#include "ui/KeptScreenshot.h"
#include "htmledit/HtmlEditRoutines.h"
#include "shared/GeneralRoutines.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QMouseEvent>
#include <QScopeGuard>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The engine's page of a control.
static QWebEnginePage *EnginePage(HtmlEngineHost *host)
{
    return qobject_cast<QWebEnginePage *>(host->engine()->Page());
}

using EditorBrowsing = EditorTest;

// A received message that tries everything a message must not do when shown:
// run scripts, fetch remote images, style sheets, fonts and frames, and
// navigate away.
TEST_F(EditorBrowsing, AHostileMessageRunsNothingAndFetchesNothing)
{
    ConnectionCounter server;
    ASSERT_TRUE(server.Listening());
    const QString remote = server.Url();
    const QString hostile = HostileHtmlPage(remote);
    editor->SetBrowseMode(true);
    EXPECT_TRUE(editor->GetDocumentBrowseMode());
    const HtmlEngineRequestCounts before = HtmlEngineHost::RequestCounts();
    Write(hostile);
    const QUrl shown = editor->LoadedUrl();
    Pump(500);

    EXPECT_EQ(server.Connections(), 0);
    // The document itself is the only request that got as far as the network layer.
    const HtmlEngineRequestCounts after = HtmlEngineHost::RequestCounts();
    EXPECT_EQ(after.total - before.total, 1);
    EXPECT_EQ(after.refused, before.refused);
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.title")).toString(), QStringLiteral("Mail"));
    EXPECT_TRUE(RunProbe(editor, QStringLiteral("document.body.getAttribute('data-ran')")).isNull());
    EXPECT_EQ(EnginePage(editor)->url(), shown);
    // Our own script still works in the document.
    EXPECT_TRUE(editor->ReadRawSource().contains(QStringLiteral("<p id=\"text\">Hostile</p>")));
    EXPECT_FALSE(editor->GetEditorState().designMode);

    // A followed link is reported, never navigated.
    QList<QUrl> followed;
    QObject::connect(editor, &HtmlEditor::OnFollowLink, [&](const QUrl &u) { followed << u; });
    const QVariantList rect = RunProbe(editor, QStringLiteral("(function(){var r=document.getElementById('link')"
                                                              ".getBoundingClientRect();return [r.left+3,r.top+3];})()"))
                                  .toList();
    ASSERT_EQ(rect.size(), 2);
    QWidget *target = editor->GetDocumentWindow();
    const QPoint at(rect.at(0).toInt(), rect.at(1).toInt());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &click);
    }
    ASSERT_TRUE(WaitFor([&] { return !followed.isEmpty(); }, 60000));
    EXPECT_EQ(followed.first(), QUrl(remote + QStringLiteral("link")));
    Pump(200);
    EXPECT_EQ(EnginePage(editor)->url(), shown);
    EXPECT_EQ(server.Connections(), 0);

    // Even a remote address the control is told to show is refused by the
    // interceptor, the last line before the network.
    editor->LoadURL(remote + QStringLiteral("page.html"));
    ASSERT_TRUE(WaitFor([&] { return HtmlEngineHost::RequestCounts().refused > after.refused; }));
    Pump(200);
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(EditorBrowsing, BrowseModeSwitchesBothWays)
{
    Write(QStringLiteral("<p>x</p>"));
    int switched = 0;
    QObject::connect(editor, &HtmlEditor::OnSetBrowseMode, [&] { ++switched; });
    editor->SetBrowseMode(true);
    EXPECT_TRUE(editor->GetDocumentBrowseMode());
    editor->SetBrowseMode(true);
    editor->SetBrowseMode(false);
    EXPECT_FALSE(editor->GetDocumentBrowseMode());
    EXPECT_EQ(switched, 2);
    // A later write keeps the mode.
    editor->SetBrowseMode(true);
    Write(QStringLiteral("<p>y</p>"));
    EXPECT_TRUE(editor->GetDocumentBrowseMode());
}

using EditorLoads = EditorTest;

TEST_F(EditorLoads, AnEditorWhoseLoadEndsWhileAnotherWaitsStartsOnceTheWaitIsOver)
{
    // A window opens several editors at once: the handlers of one that
    // comes up while another waits for its page must not run inside that
    // wait (holding it, and the editor behind it, until they are done).
    HtmlEditor second;
    int created = 0;
    bool inWait = false;
    int createdInWait = 0;
    QObject::connect(&second, &HtmlEditor::OnCreate, [&] {
        ++created;
        createdInWait += inWait;
    });
    bool pageLoaded = false;
    QObject::connect(EnginePage(&second), &QWebEnginePage::loadFinished, [&] { pageLoaded = true; });
    QElapsedTimer limit;
    limit.start();
    while (!pageLoaded && limit.elapsed() < 30000) {
        bool ok = false;
        inWait = true;
        editor->CallScript(QStringLiteral("document"), {}, &ok);
        inWait = false;
        ASSERT_TRUE(ok);
    }
    ASSERT_TRUE(pageLoaded);
    EXPECT_EQ(createdInWait, 0);
    EXPECT_FALSE(second.IsReady());
    // Its start comes with the next turn of the event loop.
    ASSERT_TRUE(WaitFor([&] { return second.IsReady(); }, 30000));
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(second.WriteDocumentSource(QStringLiteral("<p>Second</p>")));
    EXPECT_TRUE(second.ReadRawSource().contains(QStringLiteral("Second")));
}

TEST_F(EditorLoads, AnEditorInADialogOpenedDuringAWaitComesUp)
{
    // Only the wait's own loop holds a load's end back: a dialog opened
    // while a call waits runs a loop of its own, and its editor comes up.
    bool inWait = false;
    bool ready = false;
    QTimer::singleShot(0, [&] {
        inWait = editor->IsWaitingForScript();
        HtmlEditor second;
        QEventLoop dialog;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (second.IsReady())
                dialog.quit();
        });
        poll.start(5);
        QTimer::singleShot(30000, &dialog, &QEventLoop::quit);
        dialog.exec();
        ready = second.IsReady();
    });
    bool ok = false;
    editor->CallScript(QStringLiteral("document"), {}, &ok);
    EXPECT_TRUE(inWait);
    EXPECT_TRUE(ready);
}

TEST_F(EditorLoads, LargeDocumentsAreWrittenWhole)
{
    // Beyond the size inline content is limited to (2 MB); hidden, so that the
    // test pays for the transfer and not for laying out pages of text.
    QString html = QStringLiteral("<html><body><div style=\"display:none\">");
    const QString paragraph =
        QStringLiteral("<p>%1</p>").arg(QStringLiteral("Paragraph with some text, ümlauts and € signs. ").repeated(80));
    while (html.size() < 2560 * 1024)
        html += paragraph;
    html += QStringLiteral("</div><p id=last>The end</p></body></html>");
    int written = 0;
    QObject::connect(editor, &HtmlEditor::OnSetSource, [&] { ++written; });
    Write(html);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.getElementById('last').textContent")).toString(),
              QStringLiteral("The end"));
    const QString source = editor->ReadRawSource();
    EXPECT_GT(source.size(), 2560 * 1024);
    EXPECT_TRUE(source.contains(QStringLiteral("ümlauts and € signs")));
}

TEST_F(EditorLoads, NewDocumentAndBaseUrl)
{
    Write(QStringLiteral("<html><head><base href=\"file:///a/\"><base href=\"file:///b/\"></head><body>x</body></html>"));
    EXPECT_EQ(editor->GetBaseURL(), QStringLiteral("ERROR"));
    int changed = 0;
    QObject::connect(editor, &HtmlEditor::OnSetBaseURL, [&] { ++changed; });
    editor->SetBaseURL(QString());
    EXPECT_EQ(editor->GetBaseURL(), QString());
    editor->SetBaseURL(QStringLiteral("file:///tmp/"));
    EXPECT_EQ(editor->GetBaseURL(), QStringLiteral("file:///tmp/"));
    editor->SetBaseURL(QStringLiteral("file:///tmp/"));
    EXPECT_EQ(changed, 2);

    int created = 0;
    QObject::connect(editor, &HtmlEditor::OnNewDocument, [&] { ++created; });
    EXPECT_TRUE(editor->NewDocument());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(Body(), QString());
    EXPECT_EQ(editor->GetCurrentURL(), QString());
}

TEST_F(EditorLoads, FindTextCountsDisplayLinesAbove)
{
    Write(QStringLiteral("<p>first</p><p>second</p><p>third needle</p>"));
    EXPECT_EQ(editor->FindText(QStringLiteral("Needle"), false), 2);
    EXPECT_EQ(editor->FindText(QStringLiteral("Needle"), true), -1);
    EXPECT_EQ(editor->FindText(QStringLiteral("first"), true), 0);
    EXPECT_EQ(editor->FindText(QStringLiteral("missing"), false), -1);

    // A text that spans elements is found; the selection does not move; the
    // start of a counted line is a text position of that line's first character.
    Write(QStringLiteral("<p>Dear Ann,</p><p>Thanks.</p><div><b>Sent:</b> Monday, May 6</div><p>quoted</p>"));
    editor->SetSelStart(2);
    EXPECT_EQ(editor->FindText(QStringLiteral(": Monday"), true), 2);
    EXPECT_EQ(editor->GetSelStart(), 2);
    QString text;
    ASSERT_TRUE(editor->GetTextByCharacter(text));
    EXPECT_EQ(editor->LineStartPosition(2), text.indexOf(QStringLiteral("Sent:")));
    EXPECT_EQ(editor->LineStartPosition(1), text.indexOf(QStringLiteral("Thanks")));
    EXPECT_EQ(editor->LineStartPosition(0), 0);
    EXPECT_EQ(editor->LineStartPosition(99), text.size());
}

TEST_F(EditorLoads, UnknownElementsGoAndTheirContentStays)
{
    Write(QStringLiteral("<p>a<o:p>b</o:p><o:p>c</o:p><foo>d</foo><span>e</span></p>"));
    editor->RemoveUnknownElements();
    EXPECT_EQ(Body(), QStringLiteral("<p>abcd<span>e</span></p>"));
}

TEST_F(EditorLoads, SaveToFileWritesTheCodePageOrUtf16AndReportsFailure)
{
    QTemporaryDir dir;
    struct Case {
        const char *text;
        QByteArray start;
    } cases[] = {{"Plain café", QByteArray("<html><head></head><body><p>Plain caf\xE9")},
                 {"Greek Ω", QByteArray("\xFF\xFE<\0h\0", 6)}};
    // The document's own text, so that characters reach the file as they are.
    editor->SourceCodePreservation = true;
    auto restore = qScopeGuard([this] { editor->SourceCodePreservation = false; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Write(QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(c.text)));
        const QString name = dir.filePath(QStringLiteral("saved.html"));
        ASSERT_TRUE(editor->SaveToFile(name));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.start));
        // The document now belongs to the file.
        EXPECT_EQ(editor->GetCurrentURL(), name);
        EXPECT_TRUE(editor->IsReady());
    }
    // A file that cannot be written is a failure, not a success.
    EXPECT_FALSE(editor->SaveToFile(dir.filePath(QStringLiteral("missing/folder/x.html"))));
    EXPECT_FALSE(editor->SaveToFile(dir.path() + QStringLiteral("/")));
    EXPECT_FALSE(editor->SaveToFile(QString()));
}

TEST_F(EditorLoads, FilesLoadAndRelativeImagesResolveFromTheirFolder)
{
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>From file</title></head><body><p id=p>On disk</p>"
               "<img src=\"pics/dot.png\"></body></html>");
    page.close();
    QImage dot(3, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pics")));
    ASSERT_TRUE(dot.save(dir.filePath(QStringLiteral("pics/dot.png"))));
    int loaded = 0, domReady = 0;
    QObject::connect(editor, &HtmlEditor::OnLoadFromFile, [&] { ++loaded; });
    QObject::connect(editor, &HtmlEditor::OnCanGetDOM, [&] { ++domReady; });
    EXPECT_TRUE(editor->LoadFromFile(page.fileName()));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(domReady, 1);
    EXPECT_EQ(editor->GetTitle(), QStringLiteral("From file"));
    EXPECT_EQ(editor->GetCurrentURL(), page.fileName());
    EXPECT_FALSE(editor->GetDocumentBrowseMode());
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.images[0].naturalWidth")).toInt(), 3);
    EXPECT_FALSE(editor->LoadFromFile(dir.filePath(QStringLiteral("none.html"))));

    prompter.answerCancel();
    int cancelled = 0;
    QObject::connect(editor, &HtmlEditor::OnOpenDialogCancel, [&] { ++cancelled; });
    EXPECT_EQ(editor->OpenFileWithDialog(dir.path()), page.fileName());
    EXPECT_EQ(cancelled, 1);
}

// The program's own texts name their pictures by bare file path, absolute or
// relative to the base path the reply editor sets; a written document shows
// them. A file that is no picture is not served to the page.
TEST_F(EditorLoads, PicturesNamedByFilePathShowInAWrittenDocument)
{
    QTemporaryDir dir;
    // A space in the folder, as in the program's own data folder.
    const QString folder = dir.filePath(QStringLiteral("Relay Data/Example"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage wide(50, 20, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(folder + QStringLiteral("/Wide Widget.gif"), "PNG"));
    QImage tall(20, 70, QImage::Format_RGB32);
    tall.fill(Qt::green);
    ASSERT_TRUE(tall.save(folder + QStringLiteral("/tall.png")));
    // A style sheet beside them is no picture: it stays out of the page.
    QFile sheet(folder + QStringLiteral("/local.css"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("#s { display: block; width: 77px; }");
    sheet.close();

    Write(QStringLiteral("<html><head><link rel=stylesheet href=\"%1/local.css\"></head><body>"
                         "<img id=a src=\"%1/Wide Widget.gif\"><img id=m src=\"%1/none.png\"><span id=s>x</span>"
                         "</body></html>")
              .arg(folder));
    // The reply editor sets its base path once the document is there; a
    // picture inserted then is relative to it.
    editor->SetBaseURL(folder + QStringLiteral("/"));
    ASSERT_TRUE(RunProbe(editor, QStringLiteral("(function(){var i=document.createElement('img');i.id='r';"
                                                "i.src='tall.png';document.body.appendChild(i);return true;})()"))
                    .toBool());
    const auto width = [&](const QString &id) {
        return RunProbe(editor, QStringLiteral("document.getElementById('%1').naturalWidth").arg(id)).toInt();
    };
    const auto complete = [&](const QString &id) {
        return RunProbe(editor, QStringLiteral("document.getElementById('%1').complete").arg(id)).toBool();
    };
    ASSERT_TRUE(WaitFor([&] { return complete(QStringLiteral("a")) && complete(QStringLiteral("r")); }));
    EXPECT_EQ(width(QStringLiteral("a")), 50);
    EXPECT_EQ(width(QStringLiteral("r")), 20);
    EXPECT_EQ(width(QStringLiteral("m")), 0);
    EXPECT_NE(RunProbe(editor, QStringLiteral("getComputedStyle(document.getElementById('s')).width")).toString(),
              QStringLiteral("77px"));
    KeepScreenshot(editor, QStringLiteral("editor_pictures_by_file_path"));
}

// A control whose loads the test can hang: a named pipe without a writer
// never delivers its content.
class HangingEditor : public HtmlEditor {
public:
    using HtmlEditor::HtmlEditor;
    // Loads the pipe; with Release, the recovery lets the engine's reader go
    // first, so that the engine need not give up on the read itself.
    bool LoadHanging(const QString &fifo, bool release)
    {
        m_release = release ? fifo : QString();
        return RunLoad(4, [this, fifo] { return LoadFileStep(fifo); });
    }
    static void ReleasePipe(const QString &fifo)
    {
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    QString recoverFrom;
    int recoveries = 0;

protected:
    bool RecoverFromTimeout() override
    {
        ++recoveries;
        if (!m_release.isEmpty())
            ReleasePipe(m_release);
        if (recoverFrom.isEmpty())
            return HtmlEditor::RecoverFromTimeout();
        return LoadFileStep(recoverFrom);
    }

private:
    QString m_release;
};

class EditorTimeouts : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        fifo = dir.filePath(QStringLiteral("never.html"));
        ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    }
    void TearDown() override
    {
        // Let the engine's reader go.
        HangingEditor::ReleasePipe(fifo);
        EditorTest::TearDown();
    }
    QTemporaryDir dir;
    QString fifo;
};

TEST_F(EditorTimeouts, ALoadThatNeverEndsIsReplacedByAnEmptyDocument)
{
    HangingEditor hanging;
    ASSERT_TRUE(WaitFor([&] { return hanging.IsReady(); }, 30000));
    hanging.SetTimeout(0.5);
    hanging.SetTimeout(0);   // ignored
    hanging.SetTimeout(-1);  // ignored
    EXPECT_EQ(hanging.Timeout(), 0.5);

    // Without an OnTimeout handler the user is told.
    EXPECT_FALSE(hanging.LoadHanging(fifo, true));
    EXPECT_EQ(hanging.recoveries, 1);
    EXPECT_TRUE(hanging.IsReady());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The operation timed out.")});
    EXPECT_EQ(RunProbe(static_cast<HtmlEditor *>(&hanging), QStringLiteral("document.body.innerHTML")).toString(),
              QString());

    // With a handler the handler is told instead.
    int timeouts = 0;
    QObject::connect(&hanging, &HtmlEditor::OnTimeout, [&] { ++timeouts; });
    EXPECT_FALSE(hanging.LoadHanging(fifo, true));
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(prompter.messages().size(), 1);

    // A recovery that hangs as well gives up instead of waiting for ever.
    hanging.recoverFrom = fifo;
    EXPECT_FALSE(hanging.LoadHanging(fifo, false));
    EXPECT_EQ(hanging.recoveries, 3);
    EXPECT_FALSE(hanging.IsLoading());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(EditorLoads, ALostRenderProcessIsRecovered)
{
    Write(QStringLiteral("<p id=p>Survivor</p>"));
    const qint64 pid = EnginePage(editor)->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    // The document comes back in a new render process and can be edited.
    ASSERT_TRUE(WaitFor([&] { return EnginePage(editor)->renderProcessPid() != pid && editor->IsReady() &&
                                     editor->ReadRawSource().contains(QStringLiteral("Survivor")); },
                        30000));
    Select(QStringLiteral("p"), 0, 3);
    EXPECT_TRUE(editor->Bold());
    EXPECT_TRUE(Body().contains(QStringLiteral("<b>Sur</b>")));
}

TEST_F(EditorLoads, EveryDocumentAndEveryEditorShareOneRenderProcess)
{
    Write(QStringLiteral("<p>one</p>"));
    const qint64 pid = EnginePage(editor)->renderProcessPid();
    ASSERT_GT(pid, 0);
    Write(QStringLiteral("<p>two</p>"));
    EXPECT_EQ(EnginePage(editor)->renderProcessPid(), pid);
    ASSERT_TRUE(editor->NewDocument());
    EXPECT_EQ(EnginePage(editor)->renderProcessPid(), pid);

    // A second editor needs no process of its own.
    HtmlEditor other(nullptr, true);
    ASSERT_TRUE(WaitFor([&] { return other.IsReady(); }, 30000));
    EXPECT_EQ(EnginePage(&other)->renderProcessPid(), pid);
    EXPECT_TRUE(other.GetDocumentBrowseMode());
    EXPECT_FALSE(other.PageScriptsEnabled());
}
