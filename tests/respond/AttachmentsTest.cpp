#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "data/AttachmentSets.h"
#include "respond/AttachmentLaunch.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/RespondPanels.h"
#include "settings/LiveSettings.h"
#include "shared/ui/NoFocusListBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

namespace {
QString Touch(const QString &path, QFileDevice::Permissions extra = {})
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    if (extra)
        f.setPermissions(f.permissions() | extra);
    return path;
}

class Launching : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString File(const char *name) { return Touch(dir.path() + QLatin1Char('/') + QString::fromLatin1(name)); }
    FileOpenFunction Recorder()
    {
        return [this](const QString &file) { opened.append(file); };
    }
    QTemporaryDir dir;
    TestAppServices services;
    ScriptedPrompter prompter;
    QStringList opened;
};

TEST_F(Launching, ConfirmationFollowsTheMasks)
{
    const QString exe = File("setup.exe");
    const QString doc = File("report.pdf");
    const QString question = QStringLiteral("Are you sure you want to launch the following file(s):\r\n");
    const QString warning = QStringLiteral("WARNING: You have selected a potentially dangerous file!\r\n\r\n");
    struct Case {
        const char *what;
        QString file;
        bool confirm;
        QString masks;
        QString expectedQuestion; // empty: none
    } cases[] = {
        {"received, masks empty: every file asks", doc, true, QString(), question + QStringLiteral("report.pdf")},
        {"received, \"-\": never asks", exe, true, QStringLiteral("-"), QString()},
        {"received, listed dangerous file warns", exe, true, QStringLiteral("*.exe,*.com"),
         warning + question + QStringLiteral("setup.exe")},
        {"received, dangerous file the masks leave out", exe, true, QStringLiteral("*.doc"), QString()},
        {"a reply opens without a question", exe, false, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        opened.clear();
        prompter.answer(mrYes);
        LaunchFiles(QStringList{c.file}, c.confirm, c.masks, Recorder());
        EXPECT_EQ(prompter.messages(), c.expectedQuestion.isEmpty() ? QStringList() : QStringList{c.expectedQuestion});
        EXPECT_EQ(opened, QStringList{c.file});
    }
    // No opens nothing.
    prompter.clear();
    opened.clear();
    prompter.answer(mrNo);
    LaunchFiles(QStringList{doc, exe}, true, QString(), Recorder());
    EXPECT_EQ(prompter.messages(), QStringList{warning + question + QStringLiteral("report.pdf\r\nsetup.exe")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Launching, FilesThatCanRunCodeOnTheDesktopAreDangerous)
{
    for (const char *name : {"run.desktop", "install.sh", "setup.run", "Tool.AppImage", "app.jar", "x.EXE", "a.vbs"})
        EXPECT_TRUE(IsDangerousFile(QString::fromLatin1(name))) << name;
    for (const char *name : {"photo.jpg", "notes.txt", "sheet.xls", "shell", "archive.tar.gz"})
        EXPECT_FALSE(IsDangerousFile(QString::fromLatin1(name))) << name;
}

TEST_F(Launching, MissingFilesAreReported)
{
    const QString there = File("there.txt");
    const QString gone = dir.path() + QStringLiteral("/gone.txt");
    LaunchFile(gone, false, QString(), Recorder());
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The selected file is no longer available.")});
    prompter.clear();
    LaunchFiles(QStringList{there, QStringLiteral("CID//id1///") + gone}, false, QString(), Recorder());
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The following file is no longer available:\r\n\r\n") + gone});
    EXPECT_EQ(opened, QStringList{there});
}

// ---- the frame ----------------------------------------------------------------------

class AttachmentFrame : public Launching {
protected:
    void SetUp() override
    {
        Launching::SetUp();
        frame.resize(400, 80);
        frame.Setup(QString(), false, true, [this] { ++changes; });
        frame.SetAttachmentsEnabled(true);
        frame.OnVisibilityChange = [this] { ++visibilityChanges; };
        frame.FileOpener = Recorder();
        list = frame.findChild<NoFocusListBox *>(QStringLiteral("lbxAttachments"));
        ASSERT_TRUE(list);
    }
    void TearDown() override { Options() = saved; }
    LiveSettings saved = Options();
    QWidget host;
    AttachmentsFrame frame{&host};
    NoFocusListBox *list = nullptr;
    int changes = 0;
    int visibilityChanges = 0;
};

TEST_F(AttachmentFrame, GrowsToThreeRowsAndShowsOnlyWithItems)
{
    host.show();
    EXPECT_TRUE(frame.isHidden());
    const int oneRow = frame.height();
    frame.AddFile(File("a.txt"), true);
    EXPECT_FALSE(frame.isHidden());
    EXPECT_EQ(visibilityChanges, 1);
    EXPECT_EQ(frame.height(), oneRow);
    frame.AddFile(File("a.txt"), true);
    EXPECT_EQ(list->count(), 1) << "the same file is listed once";
    frame.AddFiles(QStringList{File("b.txt"), File("c.txt"), File("d.txt")});
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(frame.height(), oneRow + 2 * 18) << "four items: three rows";
    frame.Clear();
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(frame.height(), oneRow);
    EXPECT_EQ(visibilityChanges, 2);
    EXPECT_EQ(changes, 4);
    const int rows[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {40, 3}};
    for (const auto &r : rows)
        EXPECT_EQ(AttachmentsFrame::RowsForCount(r[0]), r[1]);
}

// One file is one item however its path is spelt; another file of the same
// name is another item.
TEST_F(AttachmentFrame, AFileAddedAgainIsListedOnce)
{
    const QString a = File("a.txt");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString other = Touch(dir.path() + QStringLiteral("/sub/a.txt"));
    frame.AddFile(a, true);
    for (const QString &again : {a, dir.path() + QStringLiteral("/./a.txt"), dir.path() + QStringLiteral("//a.txt"),
                                 dir.path() + QStringLiteral("/sub/../a.txt")}) {
        frame.AddFile(again, true);
        frame.AddFiles(QStringList{again});
        EXPECT_EQ(frame.GetAttachments(), QStringList{a}) << again.toStdString();
    }
    prompter.answerFiles(QStringList{dir.path() + QStringLiteral("/./a.txt"), other});
    frame.BrowseForAttachments();
    EXPECT_EQ(frame.GetAttachments(), (QStringList{a, other}));
}

TEST_F(AttachmentFrame, UserAddsByButtonAndDropAndRemovesWithDelete)
{
    host.show();
    const QString a = File("a.txt"), b = File("b.txt"), c = File("c.txt");
    prompter.answerFiles(QStringList{a, b});
    QTest::mouseClick(frame.findChild<QPushButton *>(QStringLiteral("btnAttachment")), Qt::LeftButton);
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Attach File"));
    EXPECT_EQ(frame.GetAttachments(), (QStringList{a, b}));
    EXPECT_EQ(Options().DefaultAttachmentFolder, dir.path() + QLatin1Char('/'));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.com/x"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    EXPECT_EQ(frame.GetAttachments(), (QStringList{a, b, c}));

    list->setFocus();
    list->item(1)->setSelected(true);
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(frame.GetAttachments(), (QStringList{a, c}));
    EXPECT_TRUE(list->item(1)->isSelected()) << "the item at the old index is selected again";

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, (QStringList{a, c})) << "a reply's files open without a question";
    EXPECT_TRUE(prompter.messages().isEmpty());

    frame.findChild<QMenu *>(QStringLiteral("popAttachments"))->popup(QPoint(0, 0));
    EXPECT_TRUE(frame.findChild<QAction *>(QStringLiteral("tbiRemoveAttachment"))->isEnabled());
    EXPECT_TRUE(frame.findChild<QAction *>(QStringLiteral("tbiDisplayAll"))->isEnabled());
    frame.findChild<QMenu *>(QStringLiteral("popAttachments"))->hide();
    KeepScreenshot(&frame, QStringLiteral("e1_attachments"));
}

TEST_F(AttachmentFrame, ReadOnlyFrameShowsALabelAndAsksBeforeOpening)
{
    const QString exe = File("tool.sh");
    frame.Setup(QStringLiteral("*.sh"), true, true, [this] { ++changes; });
    frame.SetAttachmentsEnabled(true);
    host.show();
    EXPECT_TRUE(frame.IsReadOnly());
    EXPECT_TRUE(frame.findChild<QPushButton *>(QStringLiteral("btnAttachment"))->isHidden());
    EXPECT_FALSE(frame.findChild<QLabel *>(QStringLiteral("lblAttachmentRO"))->isHidden());
    EXPECT_FALSE(frame.findChild<QAction *>(QStringLiteral("tbiAddAttachment"))->isVisible());
    frame.AddFile(exe, true);
    frame.BrowseForAttachments();
    EXPECT_TRUE(prompter.calls().isEmpty()) << "no chooser in a read-only frame";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("more.txt"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    EXPECT_EQ(frame.GetAttachments(), QStringList{exe});
    prompter.answer(mrNo);
    frame.DisplayAll();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("WARNING: ")));
    EXPECT_TRUE(opened.isEmpty());
    KeepScreenshot(&frame, QStringLiteral("e1_attachments_ro"));
}

// ---- stored copies -------------------------------------------------------------------

using StoredAttachments = DataModuleFixture;

TEST_F(StoredAttachments, ACopyNeverCarriesAnExecutableBit)
{
    const QString script = Touch(dir.path() + QStringLiteral("/run.sh"),
                                 QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    int setIndex = 0, count = 0;
    qint64 size = 0;
    StoreAttachmentSet(QStringList{script}, setIndex, size, count, true);
    ASSERT_GT(setIndex, 0);
    QStringList files, images;
    ReadAttachmentSet(setIndex, files, &images);
    ASSERT_EQ(files.size(), 1);
    EXPECT_NE(files.first(), script);
    const QFileDevice::Permissions p = QFile(files.first()).permissions();
    EXPECT_FALSE(p & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser));
}

// Two attachments of one name ("data.csv" twice, as a message may carry
// them): the attachment folder keeps them apart by a number in the copy's
// name, but the list and the attachment viewer show, and a forward sends,
// each under the name it came with. A file of the user's own shows its name.
TEST_F(StoredAttachments, FilesOfOneNameShowTheNameTheyCameWith)
{
    QDir(dir.path()).mkpath(QStringLiteral("in/a"));
    QDir(dir.path()).mkpath(QStringLiteral("in/b"));
    const QStringList received{Touch(dir.path() + QStringLiteral("/in/a/data.csv")),
                               Touch(dir.path() + QStringLiteral("/in/b/data.csv")),
                               Touch(dir.path() + QStringLiteral("/in/a/notes.txt"))};
    int setIndex = 0, count = 0;
    qint64 size = 0;
    StoreAttachmentSet(received, setIndex, size, count, true);
    ASSERT_GT(setIndex, 0);

    QWidget host;
    AttachmentsFrame frame(&host);
    frame.Setup(QString(), true, true, [] {});
    frame.SetAttachmentsEnabled(true);
    frame.resize(400, 80);
    frame.LoadAttachmentSet(setIndex);
    const QStringList saved = frame.GetAttachments();
    ASSERT_EQ(saved.size(), 3);
    // On disk the copies differ, the second one numbered.
    EXPECT_EQ(QSet<QString>(saved.cbegin(), saved.cend()).size(), 3);
    EXPECT_TRUE(std::any_of(saved.cbegin(), saved.cend(),
                            [](const QString &f) { return f.endsWith(QStringLiteral("/data [2].csv")); }))
        << saved.join(QLatin1Char('|')).toStdString();
    QStringList shown, sent;
    for (int i = 0; i < saved.size(); ++i) {
        shown << frame.ShownName(i);
        sent << AttachmentSentName(saved.at(i));
    }
    shown.sort();
    sent.sort();
    const QStringList own{QStringLiteral("data.csv"), QStringLiteral("data.csv"), QStringLiteral("notes.txt")};
    EXPECT_EQ(shown, own);
    EXPECT_EQ(sent, own);
    // A file the user adds (not a stored copy) shows its own name, numbered
    // or not.
    const QString mine = Touch(dir.path() + QStringLiteral("/in/report [2].csv"));
    frame.AddFile(mine, true);
    EXPECT_EQ(frame.ShownName(3), QStringLiteral("report [2].csv"));
    host.show();
    KeepScreenshot(&frame, QStringLiteral("attachments_of_one_name"));

    // The attachment viewer's heading names the file the same way.
    AttachmentViewerDockPanel viewer;
    viewer.SetFiles(saved, true);
    for (int i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved.at(i).toStdString());
        EXPECT_TRUE(viewer.lblHeading->text().startsWith(
            QStringLiteral("Attachment %1 of 3: %2 (").arg(i + 1).arg(AttachmentSentName(saved.at(i)))))
            << viewer.lblHeading->text().toStdString();
        EXPECT_FALSE(viewer.lblHeading->text().contains(QStringLiteral("[2]")));
        viewer.ShowNext();
    }
}

} // namespace
