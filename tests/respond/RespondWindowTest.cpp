// The respond window offscreen: its layouts, the panels it puts in and out of
// use, its captions, moving through the Inbox and its keyboard shortcuts.
#include "TypedReply.h"
#include "DataModuleFixture.h"
#include "KeptScreenshot.h"
#include "WindowManagerTitle.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "platform/IniFile.h"
#include "respond/EditorRoutines.h"
#include "respond/RespondLayout.h"
#include "respond/ReplyMerge.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/ui/AttachmentsFrame.h"
#include "shared/ui/NoFocusListBox.h"
#include "shared/ui/PriorityToolBar.h"
#include "shared/ui/UrlTextEdit.h"
#include "respond/ui/AutoHideDock.h"
#include "respond/ui/RespondPanels.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "platform/ProgramServices.h"
#include "FixedProfileProductLists.h"
#include "ScopedService.h"
#include "platform/ui/DialogPrompter.h"
#include "shell/MessageCommands.h"
#include "WaitFor.h"
#include "AnswerBox.h"
#include "SettledReply.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QComboBox>
#include <QImage>
#include <QTextEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QDir>
#include <QTest>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <utility>

namespace {

class RespondWindowTest : public DataModuleFixture {
protected:
    std::unique_ptr<RespondWindow> window;

    void TearDown() override
    {
        window.reset();
        DataModuleFixture::TearDown();
    }

    QString layoutFile() const { return services.SettingsFolder(QStringLiteral("RspLayout.ddt")); }

    RespondWindow *open(int mode = rmNewMessage, Table *table = nullptr, int profileFilter = -1,
                      bool showOriginal = false)
    {
        window = std::make_unique<RespondWindow>();
        RespondRequest request;
        request.Mode = mode;
        request.SourceTable = table;
        request.ProfileFilter = profileFilter;
        request.ShowOriginal = showOriginal;
        window->Prepare(request);
        return window.get();
    }
    void show()
    {
        window->show();
        QCoreApplication::processEvents();
    }
    // The editor takes the focus once its document is ready.
    // Saves a response of a plain and an HTML body (the subject "RE:" the
    // original's) and makes it the default response.
    void saveDefaultResponse(const QString &name, const QString &plainBody, const QString &htmlBody)
    {
        ResponseMessage plain, html;
        SetResponseMessage(plain, plainBody, QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
        SetResponseMessage(html, htmlBody, QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
        const QStringList none;
        ASSERT_GT(SaveResponse({.Name = name,
                                .Description = name,
                                .Plain = plain,
                                .HTML = html,
                                .AppendOriginalMessage = false,
                                .Attachments = &none,
                                .WebFormFields = &none}),
                  0);
        Options().DefaultResponse = name;
        dm->DefaultResponseName = name;
    }
    void showReady()
    {
        show();
        ASSERT_TRUE(WaitFor([this] { return window->ResponsePanel->Editor->IsHTMLEditorReady(); }, 40000));
        QTest::qWait(50);
    }

    qint64 addInbox(const QString &subject, int profile)
    {
        Table &t = *dm->tblInbox;
        t.Append();
        t.FieldByName(FieldNames::Message::Subject).SetAsString(subject);
        t.FieldByName(FieldNames::Message::SenderEmail).SetAsString(QStringLiteral("ann@example.com"));
        t.FieldByName(FieldNames::Message::Body).SetAsString(QStringLiteral("Hello"));
        t.FieldByName(FieldNames::Message::Profile).SetAsInteger(profile);
        t.FieldByName(FieldNames::Message::Date).SetAsFloat(46000.0);
        t.Post();
        return t.CurrentKey();
    }

    // A small file at Path, and an Inbox message from Bob that carries files.
    static QString writeFile(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 test");
        return path;
    }
    void addInboxWithFiles(const QString &subject, const QString &date, const QStringList &files)
    {
        const OutgoingMessage message = MakePlainOutgoingMessage(subject, QStringLiteral("See the invoice."), false);
        ASSERT_TRUE(AddMessageToInbox({.DateText = date,
                                       .To = QStringList{QStringLiteral("me@example.com")},
                                       .Profile = -1,
                                       .CopyAttachments = true,
                                       .Attachments = files,
                                       .Message = message,
                                       .Sender = MakeSmtpAddress(QStringLiteral("bob@example.com"),
                                                                 QStringLiteral("Bob"))}));
        dm->tblInbox->Refresh();
    }

    qint64 addResponse(const QString &name, int shortcut)
    {
        Table &t = *dm->tblResponses;
        t.Append();
        t.FieldByName(FieldNames::Name).SetAsString(name);
        t.FieldByName(FieldNames::Responses::Shortcut).SetAsInteger(shortcut);
        t.Post();
        return t.CurrentKey();
    }

    AutoHideDockManager *dock() const { return window->dxDockManager; }
    Qt::DockWidgetArea area(QDockWidget *panel) const { return window->dsHost->dockWidgetArea(panel); }
    QAction *presetItem(int tag) const
    {
        for (QAction *item : window->popLayout->actions())
            if (item->data().toInt() == tag)
                return item;
        return nullptr;
    }
};

TEST_F(RespondWindowTest, FirstOpeningWithoutLayoutFileShowsTheDefaultLayout)
{
    ASSERT_FALSE(QFile::exists(layoutFile()));
    open();
    show();
    EXPECT_EQ(area(window->dpnQuickText), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock()->AutoHide(window->dpnQuickText));
    EXPECT_TRUE(window->dpnQuickText->isVisible());
    // A new message has no original: the original's panels are out of use.
    EXPECT_FALSE(window->PanelInUse(window->dpnOriginalMessage));
    EXPECT_FALSE(window->PanelInUse(window->dpnAttachmentViewer));
    EXPECT_TRUE(dock()->AutoHide(window->dpnSearch));
    EXPECT_EQ(dock()->AutoHideSide(window->dpnSearch), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);

    // Back in use, the original's panels auto-hide on the left as the layout says.
    window->SetOriginalMessageActive(true);
    window->SetAttachmentViewerActive(true);
    QCoreApplication::processEvents();
    for (DockPanel *panel : {window->dpnOriginalMessage, window->dpnAttachmentViewer, window->dpnSearch}) {
        EXPECT_TRUE(dock()->AutoHide(panel)) << panel->objectName().toStdString();
        EXPECT_EQ(dock()->AutoHideSide(panel), Qt::LeftDockWidgetArea);
        EXPECT_TRUE(dock()->ButtonOf(panel)->isVisible());
    }

    // The layout menu: ten presets, a separator, "Undo Layout Changes"; its copy in the composer's File menu.
    const QList<QAction *> items = window->popLayout->actions();
    ASSERT_EQ(items.size(), 12);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(items[i]->text(), RespondLayouts().at(i).Name);
        EXPECT_EQ(items[i]->data().toInt(), i + 1);
    }
    EXPECT_TRUE(items[10]->isSeparator());
    EXPECT_EQ(items[11]->text(), QStringLiteral("Undo Layout Changes"));
    auto *layoutMenu = window->ResponsePanel->tbiEdit->findChild<QMenu *>(QStringLiteral("tbiLayout"));
    ASSERT_NE(layoutMenu, nullptr);
    EXPECT_EQ(layoutMenu->title(), QStringLiteral("Layout"));
    EXPECT_EQ(layoutMenu->actions().size(), 12);
}

TEST_F(RespondWindowTest, PresetEightReversesTheColumnsAndMaximizes)
{
    open();
    show();
    window->SetOriginalMessageActive(true);
    window->SetAttachmentViewerActive(true);
    presetItem(8)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(area(window->dpnQuickText), Qt::LeftDockWidgetArea);
    EXPECT_EQ(area(window->dpnOriginalMessage), Qt::RightDockWidgetArea);
    EXPECT_EQ(area(window->dpnAttachmentViewer), Qt::RightDockWidgetArea);
    EXPECT_EQ(area(window->dpnSearch), Qt::RightDockWidgetArea);
    for (DockPanel *panel :
         {window->dpnQuickText, window->dpnOriginalMessage, window->dpnAttachmentViewer, window->dpnSearch}) {
        EXPECT_FALSE(dock()->AutoHide(panel));
        EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
        EXPECT_FALSE(panel->isFloating());
    }
    // The Original Message column: viewer below the message, search below the viewer.
    EXPECT_LT(window->dpnOriginalMessage->y(), window->dpnAttachmentViewer->y());
    EXPECT_LT(window->dpnAttachmentViewer->y(), window->dpnSearch->y());
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);

    // A floating layout.
    presetItem(10)->trigger();
    for (DockPanel *panel :
         {window->dpnQuickText, window->dpnOriginalMessage, window->dpnAttachmentViewer, window->dpnSearch})
        EXPECT_TRUE(panel->isFloating()) << panel->objectName().toStdString();
}

TEST_F(RespondWindowTest, PresetsKeepPanelsOutOfUseAndShrinkTheWindowToTheScreen)
{
    open();
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(screen.left() + 10, screen.top() + 10, screen.width() + 400, screen.height() + 300);
    window->ApplyLayout(RespondLayouts().at(0));
    EXPECT_EQ(window->width(), screen.width());
    EXPECT_EQ(window->height(), screen.height());
    EXPECT_EQ(window->x(), screen.left());
    EXPECT_EQ(window->y(), screen.top());
    // Out of use before, out of use after (no original: mode 0).
    show();
    ASSERT_FALSE(window->AttachmentViewerActive());
    window->ApplyLayout(RespondLayouts().at(3));
    EXPECT_FALSE(window->PanelInUse(window->dpnAttachmentViewer));
    EXPECT_FALSE(window->PanelInUse(window->dpnOriginalMessage));
    // ... and coming back into use, they show as that layout placed them: docked.
    window->SetAttachmentViewerActive(true);
    EXPECT_TRUE(window->dpnAttachmentViewer->isVisible());
    EXPECT_FALSE(dock()->AutoHide(window->dpnAttachmentViewer));
}

TEST_F(RespondWindowTest, LayoutIsSavedOnCloseAndRestoredOnTheNextOpening)
{
    open();
    show();
    window->SetOriginalMessageActive(true);
    window->ApplyLayout(RespondLayouts().at(7));   // reversed, all docked
    dock()->SetAutoHide(window->dpnSearch, true);
    window->done(mrCancel);
    ASSERT_TRUE(QFile::exists(layoutFile()));
    EXPECT_FALSE(Options().OriginalMessagePanelAutoHide);   // Original Message was in use and docked
    window.reset();

    open();
    EXPECT_EQ(area(window->dpnQuickText), Qt::LeftDockWidgetArea);
    EXPECT_EQ(area(window->dpnOriginalMessage), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window->OriginalMessageActive());
    EXPECT_TRUE(dock()->AutoHide(window->dpnSearch));
    EXPECT_EQ(dock()->AutoHideSide(window->dpnSearch), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock()->AutoHide(window->dpnQuickText));
    // The Attachment Viewer was out of use (no original) and stays so.
    EXPECT_FALSE(window->AttachmentViewerActive());

    // "Undo Layout Changes" goes back to the saved layout.
    presetItem(1)->trigger();
    EXPECT_EQ(area(window->dpnQuickText), Qt::RightDockWidgetArea);
    window->popLayout->actions().last()->trigger();
    EXPECT_EQ(area(window->dpnQuickText), Qt::LeftDockWidgetArea);

    // A damaged layout file gives the default layout.
    window.reset();
    IniFile ini(layoutFile());
    ini.WriteString(QStringLiteral("Layout"), QStringLiteral("State"), QStringLiteral("garbage"));
    ASSERT_TRUE(ini.UpdateFile());
    open();
    EXPECT_EQ(area(window->dpnQuickText), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock()->AutoHide(window->dpnSearch));
}

TEST_F(RespondWindowTest, MessageWithoutAttachmentsLeavesTheViewerOutOfUse)
{
    addInbox(QStringLiteral("Question"), 0);
    open(rmReply, dm->tblInbox);
    window->ApplyLayout(RespondLayouts().at(3));   // the layout shows the viewer docked
    show();
    EXPECT_FALSE(window->AttachmentViewerActive());
    EXPECT_FALSE(window->PanelInUse(window->dpnAttachmentViewer));
    EXPECT_EQ(window->dpnAttachmentViewer->windowTitle(), QStringLiteral("Attachment Viewer (0)"));
    EXPECT_EQ(window->AttachmentViewerPanel->GetFileCount(), 0);
    EXPECT_EQ(window->MessageIndex(), dm->tblInbox->CurrentKey());

    // A message with an attachment puts the viewer back in use, auto-hidden as before.
    window.reset();
    const QString file = writeFile(dir.path() + QStringLiteral("/invoice.pdf"));
    addInboxWithFiles(QStringLiteral("Invoice"), QStringLiteral("3/10/2024 9:30:00 AM"), QStringList{file});
    ASSERT_TRUE(dm->tblInbox->Locate(FieldNames::Message::Subject, QStringLiteral("Invoice")));
    open(rmReply, dm->tblInbox);
    show();
    ASSERT_TRUE(window->HasOriginalMessage());
    EXPECT_TRUE(window->AttachmentViewerActive());
    EXPECT_TRUE(window->PanelInUse(window->dpnAttachmentViewer));
    EXPECT_EQ(window->dpnAttachmentViewer->windowTitle(), QStringLiteral("Attachment Viewer (1)"));
    EXPECT_EQ(window->AttachmentViewerPanel->GetFileCount(), 1);
    // Its tab at the window's edge counts the file too, as does the panel
    // sliding out of it.
    ASSERT_TRUE(dock()->AutoHide(window->dpnAttachmentViewer));
    AutoHideButton *tab = dock()->ButtonOf(window->dpnAttachmentViewer);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->text(), QStringLiteral("Attachment Viewer (1)"));
    EXPECT_GE(tab->sizeHint().height(), tab->fontMetrics().horizontalAdvance(tab->text()));
    tab->click();
    EXPECT_EQ(dock()->Popup()->lblCaption->text(), QStringLiteral("Attachment Viewer (1)"));
    dock()->SlideIn();

    // The next message, without attachments, puts the viewer out of use; one
    // with two counts them on the tab again.
    window.reset();
    addInboxWithFiles(QStringLiteral("Two files"), QStringLiteral("3/11/2024 9:30:00 AM"), QStringList{file, file});
    ASSERT_TRUE(dm->tblInbox->Locate(FieldNames::Message::Subject, QStringLiteral("Question")));
    open(rmReply, dm->tblInbox);
    show();
    EXPECT_FALSE(window->PanelInUse(window->dpnAttachmentViewer));
    ASSERT_TRUE(dm->tblInbox->Locate(FieldNames::Message::Subject, QStringLiteral("Two files")));
    ASSERT_TRUE(window->LoadCurrentMessage());
    ASSERT_TRUE(dock()->AutoHide(window->dpnAttachmentViewer));
    EXPECT_EQ(dock()->ButtonOf(window->dpnAttachmentViewer)->text(), QStringLiteral("Attachment Viewer (2)"));
}

// The Original Message panel lists the original's attachments by name and
// size, each row whole: no scroll bar across it, however long the path.
TEST_F(RespondWindowTest, OriginalMessageShowsItsAttachmentRowsWhole)
{
    const QString folder = dir.path() + QStringLiteral("/a folder with a rather long name for the attachments of March");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = writeFile(folder + QStringLiteral("/Quarterly invoice for March 2024.pdf"));
    addInboxWithFiles(QStringLiteral("Invoice"), QStringLiteral("3/10/2024 9:30:00 AM"), QStringList{file});
    ASSERT_TRUE(dm->tblInbox->Locate(FieldNames::Message::Subject, QStringLiteral("Invoice")));
    open(rmReply, dm->tblInbox);
    window->resize(1000, 640);
    show();
    window->ApplyLayout(RespondLayouts().at(3));   // all docked
    window->showNormal();
    window->resize(1000, 640);
    QCoreApplication::processEvents();
    auto *list = window->OriginalMessagePanel->findChild<QListWidget *>(QStringLiteral("lbxAttachments"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_GT(list->fontMetrics().horizontalAdvance(list->item(0)->text()), list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const QRect row = list->visualItemRect(list->item(0));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), list->viewport()->rect().bottom());
    EXPECT_EQ(row.left(), 0);
    KeepScreenshot(window->dpnOriginalMessage, QStringLiteral("respond_original_attachment"));
}

// The caption follows the message on screen, wherever Next Message and
// Previous Message took the user, and counts the messages processed.
TEST_F(RespondWindowTest, ProcessAllCaptionFollowsTheMessageOnScreenAndCountsTheProcessed)
{
    for (int i = 1; i <= 3; ++i)
        addInbox(QStringLiteral("Message %1").arg(i), 0);
    dm->tblInbox->First();
    open(rmProcessAll, dm->tblInbox);
    show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processing All Messages: 1 of 3 - 0% Complete"));
    // The composer's heading does not replace the progress caption.
    window->SetCaption(QStringLiteral("Reply to Ann"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processing All Messages: 1 of 3 - 0% Complete"));
    ResponseComposer &panel = *window->ResponsePanel;
    const auto step = [&](QAction *item, const char *caption) {
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        item->trigger();
        EXPECT_EQ(window->windowTitle(), QLatin1String(caption));
    };
    step(panel.tbiNext, "Processing All Messages: 2 of 3 - 0% Complete");
    step(panel.tbiNext, "Processing All Messages: 3 of 3 - 0% Complete");
    step(panel.tbiPrevious, "Processing All Messages: 2 of 3 - 0% Complete");
    step(panel.tbiPrevious, "Processing All Messages: 1 of 3 - 0% Complete");
    const qint64 first = window->MessageIndex();
    window->MessageProcessedMoveToNext(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processing All Messages: 2 of 3 - 33% Complete"));
    EXPECT_NE(window->MessageIndex(), first);
    EXPECT_TRUE(window->isVisible());
    step(panel.tbiNext, "Processing All Messages: 3 of 3 - 33% Complete");
    step(panel.tbiPrevious, "Processing All Messages: 2 of 3 - 33% Complete");
    window->MessageProcessedMoveToNext(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processing All Messages: 3 of 3 - 67% Complete"));
    // The last one processed ends the run.
    window->MessageProcessedMoveToNext(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetMessagesProcessed(), 3);
}

// Process All goes through the messages it began with, each once, whatever
// it writes to them: ordered by due date, a message put off for a week goes
// to the end, and is neither met again nor in the way of the others.
TEST_F(RespondWindowTest, ProcessAllVisitsEachMessageOnceWhatItWritesToThem)
{
    for (int i = 1; i <= 3; ++i) {
        const qint64 key = addInbox(QStringLiteral("Message %1").arg(i), 0);
        ASSERT_TRUE(dm->tblInbox->GotoKey(key));
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(46000.0 + i);
        dm->tblInbox->Post();
    }
    dm->tblInbox->SetIndexName(QStringLiteral("ByPendingDueDate"));
    dm->tblInbox->First();
    open(rmProcessAll, dm->tblInbox);
    show();
    const auto subject = [this] {
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT Subject FROM Inbox WHERE \"Index\" = ?"), {window->MessageIndex()})
            .toString();
    };
    QAction putOff;
    putOff.setStatusTip(QStringLiteral("1 Week"));
    QStringList visited;
    for (int i = 0; i < 6 && window->isVisible(); ++i) {
        visited << subject();
        window->ResponsePanel->PendingClick(&putOff);
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("Message 1"), QStringLiteral("Message 2"),
                                    QStringLiteral("Message 3")}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->GetMessagesProcessed(), 3);
}

TEST(RespondCaption, PercentRoundsHalvesToEven)
{
    const struct {
        int position, processed, total;
        const char *text;
    } cases[] = {
        {1, 0, 0, "Processing All Messages: 1 of 0 - 0% Complete"},
        {2, 1, 8, "Processing All Messages: 2 of 8 - 12% Complete"},   // 12.5
        {4, 3, 8, "Processing All Messages: 4 of 8 - 38% Complete"},   // 37.5
        {2, 1, 200, "Processing All Messages: 2 of 200 - 0% Complete"},  // 0.5
        {4, 3, 200, "Processing All Messages: 4 of 200 - 2% Complete"},  // 1.5
        {3, 2, 3, "Processing All Messages: 3 of 3 - 67% Complete"},
        {4, 0, 6, "Processing All Messages: 4 of 6 - 0% Complete"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcessAllCaption(c.position, c.processed, c.total), QString::fromLatin1(c.text))
            << c.processed << "/" << c.total;
}

// A reply's caption as the window manager shows it: the subject and
// "- Message", the program's name not added, no space left trailing.
TEST_F(RespondWindowTest, ReplyCaptionReachesTheWindowManagerAsTheWindowSaysIt)
{
    addInbox(QStringLiteral("Refund request"), 0);
    dm->tblInbox->First();
    open(rmReply, dm->tblInbox);
    show();
    QLineEdit *subject = window->ResponsePanel->RecipientsPanel->edtSubject;
    subject->clear();
    QTest::keyClicks(subject, QStringLiteral("RE: Refund request"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("RE: Refund request - Message"));
    EXPECT_EQ(WindowManagerTitle(window.get()), QStringLiteral("RE: Refund request - Message"));
}

TEST_F(RespondWindowTest, ProfileFilterOfTheDefaultProfileAlsoVisitsMessagesWithoutProfile)
{
    FixedProfileProductLists lists;
    lists.profileIndexes = {{QStringLiteral("Sales"), 5}};
    ScopedService installedLists(&ProgramServices::profileProductLists, &lists);
    Options().DefaultProfile = QStringLiteral("Sales");
    ASSERT_EQ(Options().GetDefaultProfileIndex(), 5);
    const int profiles[] = {7, 5, 0, 7, -1, 5, 7};
    for (int i = 0; i < 7; ++i)
        addInbox(QStringLiteral("M%1").arg(i), profiles[i]);
    dm->tblInbox->SetIndexFieldNames(QStringLiteral("Index"));
    dm->tblInbox->First();
    open(rmProcessAll, dm->tblInbox, 5);
    auto profile = [&] { return int(dm->tblInbox->FieldByName(FieldNames::Message::Profile).AsInteger()); };
    // The first message is not of the profile: the run starts at the next one that is.
    ASSERT_TRUE(window->GoToNextMessage(false));
    QList<int> visited{profile()};
    while (window->GoToNextMessage(true))
        visited << profile();
    EXPECT_EQ(visited, (QList<int>{5, 0, -1, 5}));
    // Back through the same messages, from the last one of the profile.
    QList<int> back;
    while (window->GoToPreviousMessage())
        back << profile();
    EXPECT_EQ(back, (QList<int>{-1, 0, 5}));

    // Another profile as filter visits only its own messages.
    dm->tblInbox->First();
    open(rmProcessAll, dm->tblInbox, 7);
    ASSERT_TRUE(window->GoToNextMessage(false));
    visited = {profile()};
    while (window->GoToNextMessage(true))
        visited << profile();
    EXPECT_EQ(visited, (QList<int>{7, 7, 7}));
}

TEST_F(RespondWindowTest, PreviousReachesTheFirstMessage)
{
    for (int i = 1; i <= 3; ++i)
        addInbox(QStringLiteral("Message %1").arg(i), 0);
    dm->tblInbox->SetIndexFieldNames(QStringLiteral("Index"));
    dm->tblInbox->Last();
    open(rmReply, dm->tblInbox);
    ASSERT_TRUE(window->GoToPreviousMessage());
    ASSERT_TRUE(window->GoToPreviousMessage());
    EXPECT_EQ(dm->tblInbox->RecNo(), 1);
    EXPECT_EQ(window->MessageIndex(), dm->tblInbox->CurrentKey());
    EXPECT_FALSE(window->GoToPreviousMessage());
    EXPECT_EQ(dm->tblInbox->RecNo(), 1);
}

TEST_F(RespondWindowTest, HideButtonDocksThePanelBackInsteadOfClosingIt)
{
    open();
    show();
    window->SetOriginalMessageActive(true);
    DockPanel *om = window->dpnOriginalMessage;
    ASSERT_TRUE(dock()->AutoHide(om));

    // Slid out, its hide button docks it on the left.
    dock()->ButtonOf(om)->click();
    ASSERT_EQ(dock()->SlidOutPanel(), om);
    EXPECT_TRUE(dock()->Popup()->isVisible());
    dock()->Popup()->btnHide->click();
    EXPECT_FALSE(dock()->AutoHide(om));
    EXPECT_EQ(area(om), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(om->isVisible());
    EXPECT_FALSE(dock()->Popup()->isVisible());
    EXPECT_EQ(om->widget(), static_cast<QWidget *>(window->OriginalMessagePanel));

    // Floating on the right, its own hide button docks it back on the left too.
    window->dsHost->addDockWidget(Qt::RightDockWidgetArea, om);
    om->setFloating(true);
    auto *close = om->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(om->isFloating());
    EXPECT_EQ(area(om), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(om->isVisible());

    // Quick Text goes back to the right and stops auto-hiding.
    dock()->SetAutoHide(window->dpnQuickText, true);
    dock()->SlideOut(window->dpnQuickText);
    dock()->Popup()->btnHide->click();
    EXPECT_FALSE(dock()->AutoHide(window->dpnQuickText));
    EXPECT_EQ(area(window->dpnQuickText), Qt::RightDockWidgetArea);
}

// "Display original message when responding": on, the Original Message
// panel comes out for every message loaded (auto-hidden, as on first use, it
// slides out over the reply); off, it waits at its edge. Either way the reply
// has the keyboard focus: what the user types goes into it, plain or HTML,
// and slides the panel back.
TEST_F(RespondWindowTest, DisplayOriginalMessageShowsItAndTheReplyKeepsTheKeys)
{
    saveDefaultResponse(QStringLiteral("Answer"), QStringLiteral("Dear Ann,\r\n\r\n#START#\r\n\r\nRegards"),
                        QStringLiteral("<html><body><p>Dear Ann,</p><p>#START#</p><p>Regards</p></body></html>"));
    addInbox(QStringLiteral("Where is my order?"), 0);
    addInbox(QStringLiteral("Can I pay later?"), 0);
    // Keys as the keyboard sends them: to the widget that has the focus.
    const auto typeWhereTheFocusIs = [](const QString &text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(focus, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(focus, &release);
        }
    };
    for (const bool html : {false, true})
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(on ? "on" : "off") + (html ? ", HTML" : ", plain"));
            Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
            dm->tblInbox->First();
            open(rmProcessAll, dm->tblInbox, -1, on);
            ResponseComposer &panel = *window->ResponsePanel;
            MessageEditorFrame &editor = *panel.Editor;
            show();
            window->activateWindow();
            ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
            ASSERT_TRUE(ReplySettled(panel));
            ASSERT_EQ(editor.HTMLMode(), html);
            DockPanel *om = window->dpnOriginalMessage;
            ASSERT_TRUE(window->HasOriginalMessage());
            EXPECT_TRUE(dock()->AutoHide(om));
            EXPECT_EQ(dock()->SlidOutPanel() == om, on);
            EXPECT_EQ(dock()->Popup()->isVisible(), on);
            EXPECT_TRUE(editor.isAncestorOf(QApplication::focusWidget()))
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
            if (on) {
                // It shows the message loaded.
                auto *subject = dock()->Popup()->findChild<QLineEdit *>(QStringLiteral("edtSubject"));
                ASSERT_NE(subject, nullptr);
                EXPECT_EQ(subject->text(), QStringLiteral("Where is my order?"));
                if (!html)
                    KeepScreenshot(window.get(), QStringLiteral("respond_original_shown_first"));
                // A click on its tab slides it back; the next message brings it out again.
                dock()->ButtonOf(om)->click();
                EXPECT_EQ(dock()->SlidOutPanel(), nullptr);
            }
            panel.tbiNext->trigger();
            ASSERT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Can I pay later?"));
            ASSERT_TRUE(ReplySettled(panel));
            EXPECT_EQ(dock()->SlidOutPanel() == om, on);
            EXPECT_TRUE(editor.isAncestorOf(QApplication::focusWidget()));

            // Typing goes into the reply and slides the panel back.
            typeWhereTheFocusIs(QStringLiteral("Thanks"));
            EXPECT_TRUE(WaitFor([&] { return editor.GetPlainTextBody().contains(QStringLiteral("Thanks")); }))
                << editor.GetPlainTextBody().toStdString();
            EXPECT_EQ(dock()->SlidOutPanel(), nullptr);
            EXPECT_FALSE(dock()->Popup()->isVisible());
            EXPECT_EQ(window->OriginalMessagePanel->parentWidget(), static_cast<QWidget *>(om));
            if (!html)
                KeepScreenshot(window.get(), on ? QStringLiteral("respond_original_shown_first_typed")
                                                : QStringLiteral("respond_original_left_at_its_edge"));

            // Alt+M brings it out on request either way, to work in.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
            EXPECT_EQ(dock()->SlidOutPanel(), om);
            EXPECT_TRUE(dock()->Popup()->isAncestorOf(QApplication::focusWidget()));
            editor.SetModified(false);
            window.reset();
        }
}

// Processing messages with "Display original message when responding": after
// Send, Delete or Archive the next message's original comes out beside the
// toolbar, never over it, so that the user's next click on Send (where Send
// was) sends; the mouse leaving the original slides it back. Off, nothing
// comes out. At the default size and maximised.
TEST_F(RespondWindowTest, TheOriginalShownAfterAnActionLeavesTheToolbarUsable)
{
    saveDefaultResponse(QStringLiteral("Answer"), QStringLiteral("Dear Ann,\r\n\r\n#START#\r\n\r\nRegards"),
                        QStringLiteral("<html><body><p>Dear Ann,</p><p>#START#</p><p>Regards</p></body></html>"));
    Options().cmbMessageFormat = mfAlwaysPlain;
    // The mouse rests away from the window (not on a panel's tab).
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    for (const bool maximised : {false, true})
        for (const bool on : {true, false})
            for (const char *action : {"send", "delete", "archive"}) {
                SCOPED_TRACE(std::string(action) + (on ? ", on" : ", off") + (maximised ? ", maximised" : ""));
                dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
                dm->tblInbox->Refresh();
                for (int i = 1; i <= 3; ++i)
                    addInbox(QStringLiteral("Ticket %1").arg(i), 0);
                dm->tblInbox->First();
                open(rmProcessAll, dm->tblInbox, -1, on);
                if (maximised)
                    window->showMaximized();
                show();
                window->activateWindow();
                ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
                ResponseComposer &panel = *window->ResponsePanel;
                ASSERT_TRUE(ReplySettled(panel));
                ASSERT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Ticket 1"));

                prompter.clear();
                const QString a = QLatin1String(action);
                if (a == QLatin1String("delete")) {
                    prompter.answer(mrYes);
                    panel.tbiDelete->trigger();
                } else if (a == QLatin1String("archive"))
                    panel.tbitArchive->trigger();
                else
                    panel.tbiSendMessage->trigger();
                ASSERT_EQ(window->ProcessedCount(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
                ASSERT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Ticket 2"));
                ASSERT_TRUE(ReplySettled(panel));
                QCoreApplication::processEvents();

                DockPanel *om = window->dpnOriginalMessage;
                EXPECT_EQ(dock()->SlidOutPanel() == om, on);
                EXPECT_EQ(dock()->Popup()->isVisible(), on);
                // The window's commands lie uncovered: the widget under the
                // middle of each of them is its button.
                for (QAction *command :
                     {panel.tbiSendMessage, panel.tbitForward, panel.tbitPending, panel.tbitArchive, panel.tbiDelete}) {
                    QWidget *button = panel.tbrSending->widgetForAction(command);
                    ASSERT_NE(button, nullptr) << command->objectName().toStdString();
                    const QPoint at = button->mapTo(window.get(), button->rect().center());
                    EXPECT_EQ(window->childAt(at), button) << command->objectName().toStdString();
                }
                if (on) {
                    const QRect toolbars(panel.dckTop->mapTo(window.get(), QPoint(0, 0)), panel.dckTop->size());
                    const QRect popup(dock()->Popup()->mapTo(window.get(), QPoint(0, 0)), dock()->Popup()->size());
                    EXPECT_FALSE(popup.intersects(toolbars));
                    EXPECT_GE(popup.top(), toolbars.bottom());
                    EXPECT_GT(popup.height(), window->height() / 2);
                    if (a == QLatin1String("send") &&
                        WaitFor([this] { return dock()->Popup()->width() == dock()->SlideSize(window->dpnOriginalMessage); }))
                        KeepScreenshot(window.get(), maximised ? QStringLiteral("respond_original_after_send_maximised")
                                                               : QStringLiteral("respond_original_after_send"));
                }

                // The next click where Send is sends.
                QWidget *send = panel.tbrSending->widgetForAction(panel.tbiSendMessage);
                QWidget *under = window->childAt(send->mapTo(window.get(), send->rect().center()));
                ASSERT_NE(under, nullptr);
                QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->rect().center());
                EXPECT_EQ(window->ProcessedCount(), 2) << prompter.messages().join(QLatin1Char('|')).toStdString();
                ASSERT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Ticket 3"));
                ASSERT_TRUE(ReplySettled(panel));
                QCoreApplication::processEvents();
                EXPECT_EQ(dock()->SlidOutPanel() == om, on);

                if (on) {
                    // The mouse passing over the original and leaving it
                    // slides it back; coming back in time keeps it out.
                    AutoHidePopup *popup = dock()->Popup();
                    QTest::mouseMove(popup, popup->rect().center());
                    QTest::mouseMove(send, send->rect().center());
                    QTest::mouseMove(popup, popup->rect().center());
                    QTest::qWait(600);
                    EXPECT_EQ(dock()->SlidOutPanel(), om);
                    QTest::mouseMove(send, send->rect().center());
                    EXPECT_TRUE(WaitFor([this] { return dock()->SlidOutPanel() == nullptr; }));
                    EXPECT_FALSE(popup->isVisible());
                    EXPECT_EQ(window->OriginalMessagePanel->parentWidget(), static_cast<QWidget *>(om));
                }
                panel.Editor->SetModified(false);
                window.reset();
            }
}

// Out for reading, the Original Message panel goes back when the user clicks
// elsewhere in the window; a click in it makes it the user's to work in, and
// it then goes back when the focus leaves it.
TEST_F(RespondWindowTest, OriginalShownForReadingGoesBackAtAClickElsewhere)
{
    addInbox(QStringLiteral("Where is my order?"), 0);
    open(rmReply, dm->tblInbox, -1, true);
    showReady();
    window->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    DockPanel *om = window->dpnOriginalMessage;
    ASSERT_EQ(dock()->SlidOutPanel(), om);
    QLineEdit *filter = window->QuickTextPanel->edtFilter;
    QTest::mouseClick(filter, Qt::LeftButton);
    EXPECT_EQ(dock()->SlidOutPanel(), nullptr);

    window->LoadCurrentMessage();
    ASSERT_EQ(dock()->SlidOutPanel(), om);
    auto *subject = dock()->Popup()->findChild<QLineEdit *>(QStringLiteral("edtSubject"));
    ASSERT_NE(subject, nullptr);
    QTest::mouseClick(subject, Qt::LeftButton);
    subject->setFocus();
    EXPECT_EQ(dock()->SlidOutPanel(), om);
    window->FocusEditor();
    EXPECT_TRUE(WaitFor([this] { return dock()->SlidOutPanel() == nullptr; }));
}

// Docked by its hide button, the Original Message panel opens docked next
// time, and the reply stays uncovered.
TEST_F(RespondWindowTest, ADockedOriginalMessageOpensDocked)
{
    addInbox(QStringLiteral("Where is my order?"), 0);
    open(rmReply, dm->tblInbox, -1, true);
    showReady();
    DockPanel *om = window->dpnOriginalMessage;
    dock()->SlideOut(om);
    dock()->Popup()->btnHide->click();
    ASSERT_FALSE(dock()->AutoHide(om));
    window->done(mrCancel);
    window.reset();
    open(rmReply, dm->tblInbox, -1, true);
    showReady();
    om = window->dpnOriginalMessage;
    EXPECT_FALSE(dock()->AutoHide(om));
    EXPECT_TRUE(om->isVisible());
    EXPECT_EQ(area(om), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(dock()->Popup()->isVisible());
}

// The window opens with its panels as the user left them, whatever lies
// under the mouse: a panel's tab that comes to lie under the resting mouse
// does not slide its panel out over the toolbar and the reply. Moving the
// mouse onto the tab does.
TEST_F(RespondWindowTest, ATabUnderTheRestingMouseLeavesItsPanelAtTheEdge)
{
    addInbox(QStringLiteral("Where is my order?"), 0);
    open(rmReply, dm->tblInbox, -1, false);
    showReady();
    AutoHideButton *tab = dock()->ButtonOf(window->dpnOriginalMessage);
    ASSERT_NE(tab, nullptr);
    const QPoint under = tab->mapToGlobal(tab->rect().center());
    window->done(mrCancel);
    window.reset();

    // Opened again in its place, with the mouse resting on the tab's place.
    QCursor::setPos(under);
    open(rmReply, dm->tblInbox, -1, false);
    showReady();
    QTest::qWait(100);
    tab = dock()->ButtonOf(window->dpnOriginalMessage);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->mapToGlobal(tab->rect().center()), under);
    EXPECT_EQ(dock()->SlidOutPanel(), nullptr);
    EXPECT_FALSE(dock()->Popup()->isVisible());
    KeepScreenshot(window.get(), QStringLiteral("respond_opened_under_the_mouse"));

    // The mouse moved onto the tab.
    window->activateWindow();
    QTest::mouseMove(tab, tab->rect().center() + QPoint(0, 4));
    QTest::mouseMove(tab, tab->rect().center());
    EXPECT_EQ(dock()->SlidOutPanel(), window->dpnOriginalMessage);
    EXPECT_TRUE(dock()->Popup()->isVisible());
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
}

TEST_F(RespondWindowTest, SlidOutPanelReturnsWhenTheFocusLeaves)
{
    open();
    showReady();
    window->activateWindow();
    DockPanel *search = window->dpnSearch;
    dock()->SlideIn();
    // A search that waited while the panel was hidden runs when it shows.
    window->SearchPanel->ResetToContact(false);
    const int loads = window->SearchPanel->SearchCount();
    dock()->ButtonOf(search)->click();
    EXPECT_EQ(dock()->SlidOutPanel(), search);
    EXPECT_EQ(window->SearchPanel->SearchCount(), loads + 1);
    EXPECT_EQ(window->SearchPanel->parentWidget(), dock()->Popup());
    EXPECT_TRUE(WaitFor([this] { return dock()->Popup()->geometry().width() == 480; }));
    EXPECT_EQ(dock()->Popup()->x(), dock()->ButtonOf(search)->parentWidget()->geometry().right() + 1);
    // Focus elsewhere in the window slides it back in; its content returns to the panel.
    window->QuickTextPanel->edtFilter->setFocus();
    EXPECT_TRUE(WaitFor([this] { return !dock()->Popup()->isVisible(); }));
    EXPECT_EQ(search->widget(), static_cast<QWidget *>(window->SearchPanel));
    EXPECT_TRUE(dock()->AutoHide(search));
}

TEST_F(RespondWindowTest, ShortcutsWithCtrlOrAltSelectAResponseAndShiftAloneNever)
{
    const qint64 ctrlR = addResponse(QStringLiteral("Ctrl R"), 0x4000 | 'R');
    const qint64 altK = addResponse(QStringLiteral("Alt K"), 0x8000 | 'K');
    const qint64 shiftK = addResponse(QStringLiteral("Shift K"), 0x2000 | 'K');
    const qint64 plain = addResponse(QStringLiteral("Plain"), 0);
    open();
    showReady();
    QWidget *target = window->ResponsePanel->RecipientsPanel->edtSubject;
    target->setFocus();
    QCoreApplication::processEvents();

    auto responseAfter = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        dm->tblResponses->GotoKey(plain);
        QTest::keyClick(target, key, modifiers);
        return dm->tblResponses->CurrentKey();
    };
    EXPECT_EQ(responseAfter(Qt::Key_R, Qt::ControlModifier), ctrlR);
    EXPECT_EQ(window->GetResponseIndex(), ctrlR);   // selected in the composer
    EXPECT_EQ(responseAfter(Qt::Key_K, Qt::AltModifier), altK);
    EXPECT_EQ(window->GetResponseIndex(), altK);
    EXPECT_EQ(responseAfter(Qt::Key_K, Qt::ShiftModifier), plain);   // Shift alone never
    EXPECT_EQ(window->GetResponseIndex(), altK);
    EXPECT_EQ(responseAfter(Qt::Key_K, Qt::NoModifier), plain);
    EXPECT_NE(shiftK, plain);
    EXPECT_TRUE(window->isVisible());

    // Fixed keys: Alt+Q shows the Quick Text panel, F4 the Search panel; Esc closes.
    dock()->SetAutoHide(window->dpnQuickText, true);
    QTest::keyClick(target, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(dock()->SlidOutPanel(), window->dpnQuickText);
    QTest::keyClick(window->QuickTextPanel->trvQuickText, Qt::Key_F4);
    EXPECT_EQ(dock()->SlidOutPanel(), window->dpnSearch);
    QTest::keyClick(window->SearchPanel->dxgHistory, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// Every shortcut of the window acts as its command wherever the focus is (the
// editor in plain text and in HTML, the Subject box), once, and never reaches
// that control as an edit: on X11 a text box takes Ctrl+D as "delete the next
// character", which joined the greeting to the line after it. Half the cases
// let go of the modifiers before the key, as a quick hand (and X11) does.
TEST_F(RespondWindowTest, EveryShortcutActsAsItsCommandWhereverTheFocusIsAndEditsNothing)
{
    saveDefaultResponse(QStringLiteral("Thanks"), QStringLiteral("Hi Tina\r\n\r\nThank you."),
                        QStringLiteral("<p>Hi Tina</p><p>Thank you.</p>"));
    addInbox(QStringLiteral("Question"), 0);
    open(rmReply, dm->tblInbox);
    showReady();
    window->activateWindow();
    MessageEditorFrame &editor = *window->ResponsePanel->Editor;
    QLineEdit *subject = window->ResponsePanel->RecipientsPanel->edtSubject;
    // The commands the keys fire are counted instead of run.
    QHash<QString, int> fired;
    for (const char *name : {"tbiDelete", "tbitForward", "tbiSave", "tbiOptions", "tbiDefaultResponse", "tbitPending",
                             "tbitArchive", "tbiSendMessage", "tbiPrint", "tbiEditResponses"}) {
        QAction *item = window->ResponsePanel->findChild<QAction *>(QLatin1String(name));
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        QObject::connect(item, &QAction::triggered, [&fired, name] { ++fired[QLatin1String(name)]; });
    }
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *item;   // the command item it fires, or nullptr for what Acted checks
    };
    const QList<Case> cases = {
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, "tbiDelete"},
        {"Alt+D", Qt::Key_D, Qt::AltModifier, "tbiDelete"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "tbitForward"},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "tbitForward"},
        {"F12", Qt::Key_F12, Qt::NoModifier, "tbiSave"},
        {"Alt+O", Qt::Key_O, Qt::AltModifier, "tbiOptions"},
        {"Alt+Z", Qt::Key_Z, Qt::AltModifier, "tbiDefaultResponse"},
        {"Ctrl+Shift+G", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, "tbitPending"},
        {"Alt+P", Qt::Key_P, Qt::AltModifier, "tbitPending"},
        {"Alt+A", Qt::Key_A, Qt::AltModifier, "tbitArchive"},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, "tbiSendMessage"},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "tbiPrint"},
        {"Ctrl+Shift+R", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "tbiEditResponses"},
        {"F4", Qt::Key_F4, Qt::NoModifier, nullptr},
        {"Alt+T", Qt::Key_T, Qt::AltModifier, nullptr},
        {"Ctrl+Alt+L", Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, nullptr},
    };
    const auto acted = [&](const Case &c) -> bool {
        if (c.item)
            return fired.value(QLatin1String(c.item)) == 1 && fired.size() == 1;
        if (c.key == Qt::Key_F4)
            return dock()->SlidOutPanel() == window->dpnSearch;
        if (c.key == Qt::Key_T)
            return window->ResponsePanel->findChild<QComboBox *>(QStringLiteral("cmbResponse"))->hasFocus();
        return prompter.messages().size() == 1;   // Ctrl+Alt+L asks for the character set
    };
    const auto text = [&] { return editor.HTMLMode() ? editor.GetMessageBody(false) : editor.TextEditor->toPlainText(); };
    for (const bool html : {false, true}) {
        editor.SetHTMLMode(html);
        ASSERT_EQ(editor.HTMLMode(), html);
        ASSERT_TRUE(WaitFor([&] { return !html || editor.IsHTMLEditorReady(); }));
        for (const char *where : {"editor", "Subject"}) {
            for (const Case &c : cases) {
                const bool modifiersFirst = (&c - cases.data()) % 2 == 1;
                SCOPED_TRACE(std::string(c.name) + " in the " + where + (html ? " (HTML)" : " (plain text)") +
                             (modifiersFirst ? ", modifiers let go of first" : ""));
                if (QApplication::activeWindow() != window.get()) {
                    window->activateWindow();
                    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
                }
                dock()->SetAutoHide(window->dpnSearch, true);
                QWidget *target = subject;
                if (QLatin1String(where) == QLatin1String("editor")) {
                    editor.FocusEditor();
                    target = html ? editor.HTMLEditor->GetDocumentWindow() : editor.TextEditor;
                    ASSERT_TRUE(target);
                    if (!html) {   // at the end of the greeting, before the line break
                        editor.TextEditor->moveCursor(QTextCursor::Start);
                        editor.TextEditor->moveCursor(QTextCursor::EndOfLine);
                    }
                } else {
                    subject->setFocus();
                    subject->setCursorPosition(2);
                }
                ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == target; }))
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
                const QString textBefore = text(), subjectBefore = subject->text();
                // What of the key reaches the focused control itself.
                int reached = 0;
                struct Watch : QObject {
                    int &count;
                    int key;
                    Watch(int &c, int k) : count(c), key(k) {}
                    bool eventFilter(QObject *, QEvent *e) override
                    {
                        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
                            static_cast<QKeyEvent *>(e)->key() == key)
                            ++count;
                        return false;
                    }
                } watch(reached, c.key);
                target->installEventFilter(&watch);
                fired.clear();
                prompter.clear();
                prompter.answer(mrNo);
                QTest::keyPress(target, c.key, c.modifiers);
                QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : target, c.key,
                                  modifiersFirst ? Qt::NoModifier : c.modifiers);
                QTest::qWait(20);
                EXPECT_TRUE(acted(c)) << "fired " << QStringList(fired.keys()).join(QLatin1Char(' ')).toStdString()
                                      << " boxes " << prompter.messages().join(QLatin1Char('|')).toStdString();
                target->removeEventFilter(&watch);
                EXPECT_EQ(reached, 0) << "the key reached the focused control";
                EXPECT_EQ(text(), textBefore);
                EXPECT_EQ(subject->text(), subjectBefore);
                EXPECT_TRUE(window->isVisible());
            }
        }
    }
}

// A message box closes on the press of the key that answers it; the release
// of that key then comes to the respond window behind it. The window does
// not act on it: Esc does not close it (nor ask again whether to close a
// modified reply), Ctrl+Enter does not apply the response it is the shortcut
// of. Pressed in the window, both keys still do.
TEST_F(RespondWindowTest, TheKeyThatAnswersABoxDoesNotActOnTheWindowBehindIt)
{
    const qint64 ctrlEnter = addResponse(QStringLiteral("Ctrl Enter"), 0x4000 | 0x0D);
    const qint64 plain = addResponse(QStringLiteral("Plain"), 0);
    Options().DefaultResponse = QStringLiteral("Plain");
    dm->DefaultResponseName = QStringLiteral("Plain");
    open();
    showReady();
    ASSERT_EQ(window->GetResponseIndex(), plain);
    MessageEditorFrame &editor = *window->ResponsePanel->Editor;
    window->activateWindow();
    QWidget *subject = window->ResponsePanel->RecipientsPanel->edtSubject;
    subject->setFocus();
    QCoreApplication::processEvents();

    DialogPrompter realBoxes;
    ScopedService<Prompter> boxes{&ProgramServices::prompter, &realBoxes};
    // Each box that shows is noted; the next one is answered with the key
    // given, pressed as a keyboard presses it. Any further box is closed
    // without a key.
    QStringList shown;
    Qt::Key answerKey = Qt::Key_unknown;
    Qt::KeyboardModifiers answerModifiers;
    QPointer<QMessageBox> seen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == seen)
            return;
        seen = box;
        shown << box->text();
        if (answerKey == Qt::Key_unknown) {
            box->reject();
            return;
        }
        PressKeyInBox(*box, std::exchange(answerKey, Qt::Key_unknown), answerModifiers);
    });
    watch.start();
    // Once the box has gone the window is active again, and the box's key is
    // released where its focus is.
    const auto releaseAfterBox = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        window->activateWindow();
        EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
        QWidget *focused = QApplication::focusWidget();
        QTest::keyRelease(focused && focused->window() == window.get() ? focused : window.get(), key, modifiers);
    };
    const auto answerBoxWith = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        answerKey = key;
        answerModifiers = modifiers;
        Services().prompter->Message(QStringLiteral("The message was saved."), MsgKind::Information, mbOK);
        releaseAfterBox(key, modifiers);
    };

    dm->tblResponses->GotoKey(plain);
    answerBoxWith(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(dm->tblResponses->CurrentKey(), plain) << "the box's Ctrl+Enter looked for a response";
    EXPECT_EQ(window->GetResponseIndex(), plain);
    QTest::keyClick(subject, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window->GetResponseIndex(), ctrlEnter);

    answerBoxWith(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(window->isVisible()) << "the box's Esc closed the window";

    // A modified reply: Esc asks whether to close, and Esc answers No.
    ASSERT_FALSE(editor.HTMLMode());
    editor.TextEditor->setFocus();
    QTest::keyClicks(editor.TextEditor, QStringLiteral("Thanks"));
    ASSERT_TRUE(editor.Modified);
    shown.clear();
    answerKey = Qt::Key_Escape;
    answerModifiers = Qt::NoModifier;
    QTest::keyClick(editor.TextEditor, Qt::Key_Escape);
    releaseAfterBox(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(shown, QStringList{QStringLiteral("You have modified this message.  Are you sure you want to close?")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(editor.TextEditor->toPlainText(), QStringLiteral("Thanks"));

    // Esc pressed in the window closes it.
    editor.SetModified(false);
    QTest::keyClick(editor.TextEditor, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
}

// Esc that closes a popup of the respond window is the popup's: the "»"
// menu of the composer's toolbar, the menu of a toolbar item, and the
// editing toolbar opened by its own arrow (a toolbar too narrow for its
// items shows them in a second row over the window until Esc closes it).
// The window stays open and does not ask whether to close a modified reply.
// The next Esc, pressed in the window, does ask.
TEST_F(RespondWindowTest, EscapeThatClosesAPopupLeavesTheWindowOpen)
{
    open();
    window->resize(760, 560);
    showReady();
    window->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    MessageEditorFrame &editor = *window->ResponsePanel->Editor;
    TypeIntoReply(editor, QStringLiteral("Thanks"));
    ASSERT_TRUE(WaitFor([&] { return editor.GetPlainTextBody().contains(QStringLiteral("Thanks")); }));
    ASSERT_TRUE(editor.Modified);
    auto *bar = window->ResponsePanel->findChild<PriorityToolBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([bar] { return bar->OverflowButton()->isVisible(); })) << "the toolbar is not too narrow";
    QToolButton *spelling = qobject_cast<QToolButton *>(bar->widgetForAction(window->ResponsePanel->tbiSpell));
    auto *editing = window->findChild<QToolBar *>(QStringLiteral("tbrEditing"));
    ASSERT_NE(editing, nullptr);
    auto *extension = editing->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    ASSERT_TRUE(WaitFor([extension] { return extension->isVisible(); })) << "the editing toolbar is not too narrow";

    const struct {
        const char *what;
        QToolButton *button;
        bool arrow;
    } rows[] = {{"the overflow menu", bar->OverflowButton(), false},
                {"a toolbar item's menu", spelling, true},
                {"the editing toolbar opened by its arrow", extension, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.button || !row.button->isVisible())
            continue;   // the item went into the overflow menu at this width
        prompter.clear();
        bool menu = false;
        QTimer press;
        press.setInterval(10);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (QApplication::activePopupWidget()) {
                press.stop();
                menu = true;
                // The press goes to the popup, as the window system delivers it.
                QTest::keyPress(window->windowHandle(), Qt::Key_Escape);
            }
        });
        press.start();
        const QPoint at = row.arrow ? QPoint(row.button->width() - 4, row.button->height() / 2)
                                    : row.button->rect().center();
        // A menu runs its own loop until Esc closes it.
        QTest::mouseClick(row.button, Qt::LeftButton, Qt::NoModifier, at);
        press.stop();
        if (!menu) {
            // The toolbar opened over the window: the window has the focus.
            ASSERT_TRUE(row.button->isChecked()) << "nothing opened";
            KeepScreenshot(window.get(), QStringLiteral("respond_editing_toolbar_opened"));
            QTest::keyPress(window->windowHandle(), Qt::Key_Escape);
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(row.button->isChecked()) << "still open";
        // The release comes to the window once the popup has gone.
        QTest::keyRelease(window->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(window->isVisible());
    }

    // Esc pressed in the window asks, and No keeps the reply.
    prompter.clear();
    prompter.answer(mrNo);
    QTest::keyPress(window->windowHandle(), Qt::Key_Escape);
    QTest::keyRelease(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have modified this message.  Are you sure you want to close?")});
    EXPECT_TRUE(window->isVisible());
    editor.SetModified(false);
}

TEST(RespondShortcut, KeyValues)
{
    EXPECT_EQ(ShortcutValue(Qt::Key_R, Qt::ControlModifier), 0x4000 | 'R');
    EXPECT_EQ(ShortcutValue(Qt::Key_5, Qt::AltModifier | Qt::ShiftModifier), 0xA000 | '5');
    EXPECT_EQ(ShortcutValue(Qt::Key_F2, Qt::ControlModifier), 0x4000 | 0x71);
    EXPECT_EQ(ShortcutValue(Qt::Key_Control, Qt::ControlModifier), 0);
}

TEST_F(RespondWindowTest, InstalledServicesOpenTheWindow)
{
    addInbox(QStringLiteral("Question"), 0);
    RespondRequest request;
    request.Mode = rmReply;
    request.SourceTable = dm->tblInbox;
    request.MessageIndex = dm->tblInbox->CurrentKey();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(theRespondWindow, nullptr);
        seen = theRespondWindow->isVisible() && theRespondWindow->Mode() == rmReply &&
               theRespondWindow->MessageIndex() == request.MessageIndex;
        theRespondWindow->done(mrCancel);
    });
    EXPECT_EQ(Services().messageCommands->RunRespondWindow(request), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(theRespondWindow, nullptr);
}


TEST_F(RespondWindowTest, EditingAnOutboxMessageThatFailedShowsWhy)
{
    const QString error = QStringLiteral("The SMTP server mail.example.com refused the recipient bob@example.org "
                                         "(550 5.1.1 No such user); the message was not sent (not tried again until "
                                         "the message is edited or queued anew)");
    Table &t = *dm->tblOutbox;
    auto add = [&t](const QString &subject, int status, const QString &lastError) {
        t.Append();
        t.FieldByName(FieldNames::Message::Subject).SetAsString(subject);
        t.FieldByName(FieldNames::Message::ToRecipients).SetAsString(QStringLiteral("bob@example.org"));
        t.FieldByName(FieldNames::Message::Body).SetAsString(QStringLiteral("Hello Bob"));
        t.FieldByName(FieldNames::Message::Date).SetAsFloat(46000.0);
        t.FieldByName(FieldNames::Outbox::Status).SetAsInteger(status);
        t.FieldByName(FieldNames::Outbox::LastError).SetAsString(lastError);
        t.Post();
        return t.CurrentKey();
    };
    const QString later = QStringLiteral("The SMTP server mail.example.com refused the sender: 450 4.7.1 Try again "
                                         "later");
    const qint64 failed = add(QStringLiteral("Failed"), 9, error);
    const qint64 queued = add(QStringLiteral("Queued"), 0, QString());
    const qint64 deferred =
        add(QStringLiteral("Deferred"), 9, later + QStringLiteral(" (next attempt after 12/10/2025 9:01:00 AM)"));
    // A message some recipients have: the heading says it did not reach all.
    const QString partly = QStringLiteral("550 5.1.1 <rolf@example.org>: User unknown; mail server mx.example.org. "
                                          "Already delivered to: mia@example.org, who will not receive it twice (not "
                                          "tried again until the message is edited or queued anew)");
    const qint64 partlySent = add(QStringLiteral("Partly"), 9, partly);

    // While sending is paused no timer tries the deferred one: it says it
    // waits for Send Messages.
    const struct {
        qint64 key;
        bool paused;
        QString shown;
        QString heading = QStringLiteral("This message could not be sent: ");
    } rows[] = {
        {failed, false, error},
        {partlySent, false, partly, QStringLiteral("This message could not be sent to all its recipients: ")},
        {failed, true, error},
        {queued, false, QString()},
        {deferred, false, later + QStringLiteral(" (next attempt after 12/10/2025 9:01:00 AM)")},
        {deferred, true, later + QStringLiteral(" (sending is paused: it waits until you click Send Messages)")},
    };
    for (const auto &row : rows) {
        const qint64 key = row.key;
        const bool shown = !row.shown.isEmpty();
        SCOPED_TRACE(key);
        Options().PauseMessageSending = row.paused;
        window = std::make_unique<RespondWindow>();
        RespondRequest request;
        request.Mode = rmEditOutbox;
        request.OutboxIndex = key;
        window->Prepare(request);
        window->resize(900, 560);
        showReady();
        QLabel *label = window->findChild<QLabel *>(QStringLiteral("lblSendError"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isVisible(), shown);
        if (shown) {
            EXPECT_EQ(label->text(), row.heading + row.shown);
            if (key == failed)
                KeepScreenshot(window.get(), QStringLiteral("respond_send_error"));
        }
        window.reset();
    }
    Options().PauseMessageSending = false;
}

} // namespace

namespace {
TEST_F(RespondWindowTest, QuickTextPanelInsertsTheChosenTextWithFieldsFilled)
{
    QuickTextMessage plain{2, QStringLiteral("About your message %MESSAGE_SUBJECT%, thank you.")}, html{1, QString()};
    const int index = SaveQuickText({.Name = QStringLiteral("Thanks"),
                                     .FolderPath = QStringLiteral("Closing"),
                                     .Field = MakeQuickTextField(QStringLiteral("Thanks")),
                                     .Plain = plain,
                                     .HTML = html,
                                     .ShowErrors = true});
    ASSERT_GT(index, 0);
    addInbox(QStringLiteral("Order 55"), 0);
    open(rmReply, dm->tblInbox);
    showReady();
    QuickTextDockPanel *panel = window->QuickTextPanel;
    ASSERT_TRUE(window->dpnQuickText->isVisible());
    panel->edtFilter->setText(QStringLiteral("thank"));
    panel->Refilter();
    ASSERT_TRUE(panel->SelectQuickText(index));
    EXPECT_EQ(panel->memQTPreview->toPlainText(), QStringLiteral("About your message Order 55, thank you."));
    const QString before = window->ResponsePanel->Editor->GetPlainTextBody();
    panel->btnInsertQuickText->click();
    EXPECT_TRUE(WaitFor([&] { return window->ResponsePanel->Editor->GetPlainTextBody() != before; }));
    EXPECT_TRUE(window->ResponsePanel->Editor->GetPlainTextBody().contains(
        QStringLiteral("About your message Order 55, thank you.")));
    KeepScreenshot(window.get(), QStringLiteral("respond_quicktext"));
}

// The preview is of the reply shown: moving on to the next message (its
// subject, its sender; the same text from another sender too) personalises
// the selected quick text again for that message.
TEST_F(RespondWindowTest, QuickTextPreviewFollowsTheMessageShown)
{
    QuickTextMessage plain{2, QStringLiteral("About %MESSAGE_SUBJECT% from %MESSAGE_SENDER_EMAIL%.")},
        html{1, QString()};
    const int index = SaveQuickText({.Name = QStringLiteral("About"),
                                     .FolderPath = QString(),
                                     .Field = MakeQuickTextField(QStringLiteral("About")),
                                     .Plain = plain,
                                     .HTML = html,
                                     .ShowErrors = true});
    ASSERT_GT(index, 0);
    saveDefaultResponse(QStringLiteral("Thanks"), QStringLiteral("Thank you."), QStringLiteral("<p>Thank you.</p>"));
    for (const int format : {int(mfAlwaysPlain), int(mfAlwaysHTML)}) {
        SCOPED_TRACE(format == mfAlwaysHTML ? "HTML replies" : "plain replies");
        Options().cmbMessageFormat = format;
        dm->tblInbox->First();
        while (!dm->tblInbox->IsEmpty())
            dm->tblInbox->Delete();
        addInbox(QStringLiteral("Order 55"), 0);
        addInbox(QStringLiteral("Order 56"), 0);
        addInbox(QStringLiteral("Order 56"), 0);
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(FieldNames::Message::SenderEmail).SetAsString(QStringLiteral("bob@example.com"));
        dm->tblInbox->Post();
        dm->tblInbox->SetIndexFieldNames(QStringLiteral("Index"));
        dm->tblInbox->First();
        open(rmReply, dm->tblInbox);
        showReady();
        QuickTextDockPanel *panel = window->QuickTextPanel;
        ASSERT_TRUE(window->dpnQuickText->isVisible());
        ASSERT_TRUE(panel->SelectQuickText(index));
        EXPECT_EQ(panel->memQTPreview->toPlainText(), QStringLiteral("About Order 55 from ann@example.com."));
        for (const char *next : {"About Order 56 from ann@example.com.", "About Order 56 from bob@example.com."}) {
            ASSERT_TRUE(window->GoToNextMessage(true));
            ASSERT_TRUE(WaitFor([&] { return window->ResponsePanel->Editor->IsHTMLEditorReady(); }, 40000));
            QTest::qWait(50);
            EXPECT_EQ(panel->GetSelectedIndex(), index);
            EXPECT_EQ(panel->memQTPreview->toPlainText(), QString::fromLatin1(next));
        }
        window.reset();
    }
}

// Quick texts of every kind inserted at the start, in the middle and at the
// end of a plain and of an HTML reply. The reply keeps its format unless the
// quick text has its text only in the other format; the text lands where the
// caret was; the start marker is never seen, neither in the editor nor in
// what is sent; a file is attached once however often it is inserted.
TEST_F(RespondWindowTest, QuickTextsOfEveryKindKeepTheFormatAndShowNoMarker)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = dir.path() + QStringLiteral("/Widget.png");
    ASSERT_TRUE(image.save(picture));
    const auto save = [&](const QString &name, int type, const QuickTextMessage &plain, const QuickTextMessage &html,
                          const QStringList &files) {
        const int index = SaveQuickText({.Name = name,
                                         .Field = MakeQuickTextField(name),
                                         .Type = type,
                                         .Plain = plain,
                                         .HTML = html,
                                         .Attachments = files.isEmpty() ? nullptr : &files,
                                         .ShowErrors = true});
        EXPECT_GT(index, 0) << name.toStdString();
        return index;
    };
    const int plainText = save(QStringLiteral("Thanks"), 0, {2, QStringLiteral("Thank you.")}, {1, QString()}, {});
    const int plainOnly = save(QStringLiteral("Plain only"), 0, {2, QStringLiteral("Only plain.")}, {0, QString()}, {});
    const int htmlOnly =
        save(QStringLiteral("Hours"), 0, {0, QString()}, {2, QStringLiteral("<b>Open daily</b>")}, {});
    const int both = save(QStringLiteral("Both"), 0, {2, QStringLiteral("Plain words")},
                          {2, QStringLiteral("<i>Rich words</i>")}, {});
    const int file = save(QStringLiteral("Widget Picture File"), 1, {0, QString()}, {1, QString()}, {picture});
    const int embedded =
        save(QStringLiteral("Embedded Picture"), 0, {2, QStringLiteral("Here is the Widget.")},
             {2, QStringLiteral("<p>See the Widget: <img src=\"") + picture + QStringLiteral("\"></p>")}, {});

    addInbox(QStringLiteral("Order 55"), 0);
    open(rmReply, dm->tblInbox);
    showReady();
    MessageEditorFrame *editor = window->ResponsePanel->Editor;
    QStringList markersSeen;
    QObject::connect(editor->TextEditor, &QTextEdit::textChanged, editor, [&] {
        if (editor->TextEditor->toPlainText().contains(QStringLiteral("#START#")))
            markersSeen << editor->TextEditor->toPlainText();
    });

    const struct {
        int quickText;
        const char *name;
        bool htmlReply;
        bool htmlAfter;
        const char *inserted; // the text the reply shows; empty: none
    } kinds[] = {
        {plainText, "plain text", false, false, "Thank you."},
        {plainOnly, "plain text only", false, false, "Only plain."},
        {htmlOnly, "HTML only", false, true, "Open daily"},
        {both, "both formats", false, false, "Plain words"},
        {file, "file", false, false, ""},
        {embedded, "embedded picture", false, false, "Here is the Widget."},
        {plainText, "plain text", true, true, "Thank you."},
        {plainOnly, "plain text only", true, false, "Only plain."},
        {htmlOnly, "HTML only", true, true, "Open daily"},
        {both, "both formats", true, true, "Rich words"},
        {file, "file", true, true, ""},
        {embedded, "embedded picture", true, true, "See the Widget:"},
    };
    const struct {
        const char *name;
        int caret;
    } places[] = {{"start", 0}, {"middle", 6}, {"end", 11}};
    for (const auto &kind : kinds) {
        for (const auto &place : places) {
            SCOPED_TRACE(std::string(kind.name) + (kind.htmlReply ? " into HTML at " : " into plain at ") +
                         place.name);
            editor->Attachments->Clear();
            if (kind.htmlReply) {
                editor->SetHTMLBody(QStringLiteral("<html><body><p>Alpha Bravo</p></body></html>"));
                ASSERT_TRUE(WaitFor([&] { return editor->IsHTMLEditorReady(); }));
                editor->HTMLEditor->SetSelStart(place.caret);
            } else {
                editor->SetPlainTextBody(QStringLiteral("Alpha Bravo"));
                QTextCursor c = editor->TextEditor->textCursor();
                c.setPosition(place.caret);
                editor->TextEditor->setTextCursor(c);
            }
            window->InsertQuickText(kind.quickText);
            if (kind.quickText == file)
                window->InsertQuickText(kind.quickText);
            ASSERT_TRUE(WaitFor([&] { return editor->IsHTMLEditorReady(); }));
            EXPECT_EQ(editor->HTMLMode(), kind.htmlAfter);
            EXPECT_EQ(editor->cmbFormat->currentIndex(), kind.htmlAfter ? 1 : 0);

            const QString text = editor->GetPlainTextBody();
            const QString sent = window->ResponsePanel->Composer().GetMessageBody() +
                                 window->ResponsePanel->Composer().GetPlainTextBody();
            for (const QString &marker : {QStringLiteral("#START#"), CaretMarker}) {
                EXPECT_FALSE(text.contains(marker)) << text.toStdString();
                EXPECT_FALSE(sent.contains(marker)) << sent.toStdString();
            }
            const qsizetype alpha = text.indexOf(QStringLiteral("Alpha")), bravo = text.indexOf(QStringLiteral("Bravo"));
            ASSERT_GE(alpha, 0) << text.toStdString();
            ASSERT_GT(bravo, alpha) << text.toStdString();
            const QString inserted = QString::fromLatin1(kind.inserted);
            if (inserted.isEmpty()) {
                EXPECT_EQ(text.trimmed(), QStringLiteral("Alpha Bravo"));
            } else {
                const qsizetype at = text.indexOf(inserted);
                ASSERT_GE(at, 0) << text.toStdString();
                if (place.caret == 0)
                    EXPECT_LT(at, alpha) << text.toStdString();
                else if (place.caret == 6)
                    EXPECT_TRUE(at > alpha && at < bravo) << text.toStdString();
                else
                    EXPECT_GT(at, bravo) << text.toStdString();
            }
            EXPECT_EQ(editor->Attachments->GetAttachments(),
                      kind.quickText == file ? QStringList{picture} : QStringList());
            EXPECT_EQ(editor->Attachments->isVisible(), kind.quickText == file);
            if (kind.quickText == file && !kind.htmlReply && place.caret == 6)
                KeepScreenshot(window.get(), QStringLiteral("respond_file_quicktext_plain"));
        }
    }
    EXPECT_TRUE(markersSeen.isEmpty()) << markersSeen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

// The reply's files, added with Attach... and by a quick text, are listed
// whenever it has any, at the window's default size and maximised; each can
// be removed.
TEST_F(RespondWindowTest, TheRepliesFilesAreListedAtEverySize)
{
    const QString a = writeFile(dir.path() + QStringLiteral("/a.pdf"));
    const QString b = writeFile(dir.path() + QStringLiteral("/b.pdf"));
    const QString c = writeFile(dir.path() + QStringLiteral("/c.pdf"));
    const QStringList files{c};
    const int fileText = SaveQuickText({.Name = QStringLiteral("Price list"),
                                        .Field = MakeQuickTextField(QStringLiteral("Price list")),
                                        .Type = 1,
                                        .Plain = {0, QString()},
                                        .HTML = {1, QString()},
                                        .Attachments = &files,
                                        .ShowErrors = true});
    ASSERT_GT(fileText, 0);
    addInbox(QStringLiteral("Order 56"), 0);
    open(rmReply, dm->tblInbox);
    window->resize(829, 607);
    showReady();
    ResponseComposer *composer = window->ResponsePanel;
    AttachmentsFrame *frame = composer->Editor->Attachments;
    QListWidget *list = frame->lbxAttachments;
    EXPECT_FALSE(frame->isVisible()) << "nothing attached, nothing listed";

    prompter.answerFiles(QStringList{a});
    composer->tbiAttach->trigger();
    prompter.answerFiles(QStringList{b});
    composer->tbiAttach->trigger();
    window->InsertQuickText(fileText);
    ASSERT_EQ(frame->GetAttachments(), (QStringList{a, b, c}));
    const auto shown = [&](const char *size) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->isVisible()) << size;
        // Its three rows are inside the window, not cut away by the editor.
        const QRect rows = QRect(list->viewport()->mapTo(window.get(), QPoint(0, 0)), list->viewport()->size());
        EXPECT_GE(list->viewport()->height(), 3 * 18) << size;
        EXPECT_TRUE(window->rect().contains(rows)) << size;
        EXPECT_LT(list->visualItemRect(list->item(2)).bottom(), list->viewport()->height()) << size;
        EXPECT_FALSE(frame->visibleRegion().isEmpty()) << size;
    };
    shown("default size");
    KeepScreenshot(window.get(), QStringLiteral("respond_attachments_default"));
    window->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return window->isMaximized(); }));
    shown("maximised");
    KeepScreenshot(window.get(), QStringLiteral("respond_attachments_maximised"));

    // The middle one goes, then the last, then the first: the list hides
    // with its last item.
    const struct {
        int row;
        QStringList left;
    } removals[] = {{1, {a, c}}, {1, {a}}, {0, {}}};
    for (const auto &r : removals) {
        list->clearSelection();
        list->setCurrentRow(r.row);
        list->item(r.row)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(frame->GetAttachments(), r.left);
        EXPECT_EQ(frame->isVisible(), !r.left.isEmpty());
    }
}

// Renders the window in several layouts (VR_SCREENSHOTS keeps the pictures
// for a look).
TEST_F(RespondWindowTest, RendersInItsLayouts)
{
    addInbox(QStringLiteral("Where is my order?"), 0);
    open(rmReply, dm->tblInbox);
    window->resize(1000, 640);
    showReady();
    window->SetOriginalMessageActive(true);
    window->SetAttachmentViewerActive(true);
    auto shot = [&](const QString &name) {
        QCoreApplication::processEvents();
        const QPixmap pixmap = window->grab();
        EXPECT_FALSE(pixmap.isNull());
        KeepScreenshot(pixmap.toImage(), QStringLiteral("respond_") + name);
    };
    window->ApplyLayout(RespondLayouts().at(0));
    shot(QStringLiteral("default"));
    dock()->SetMovingSize(0);
    ASSERT_TRUE(dock()->AutoHide(window->dpnOriginalMessage));
    dock()->SlideOut(window->dpnOriginalMessage);
    QCoreApplication::processEvents();
    ASSERT_EQ(dock()->SlidOutPanel(), window->dpnOriginalMessage);
    ASSERT_TRUE(WaitFor([this] { return dock()->Popup()->width() > 200; }));
    shot(QStringLiteral("slidout"));
    dock()->SlideIn();
    window->showNormal();
    window->ApplyLayout(RespondLayouts().at(7));
    window->resize(1000, 640);
    shot(QStringLiteral("preset8"));
    window->ApplyLayout(RespondLayouts().at(8));
    shot(QStringLiteral("floating"));
    KeepScreenshot(window->dpnOriginalMessage, QStringLiteral("respond_floating_om"));
}

// What the user types counts, whatever the program did before: typed into a
// plain reply before the HTML editor came up, or into a reply just saved to a
// file (plain text and HTML), it makes Escape ask before the window closes.
TEST_F(RespondWindowTest, TypingAfterTheProgramsOwnWorkStillAsksBeforeClosing)
{
    Options().SendMethod = smSMTP;
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    saveDefaultResponse(QStringLiteral("Answer"), QStringLiteral("Dear Ann,\r\n\r\n#START#\r\n\r\nRegards"),
                        QStringLiteral("<html><body><p>Dear Ann,</p><p>#START#</p><p>Regards</p></body></html>"));
    addInbox(QStringLiteral("Question"), 0);
    const QString closeQuestion = QStringLiteral("You have modified this message.  Are you sure you want to close?");

    const struct {
        bool html, beforeEditorReady;
    } rows[] = {{false, true}, {false, false}, {true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.beforeEditorReady ? "typed before the HTML editor was ready"
                                           : row.html ? "HTML, typed after Save Message" : "plain, typed after Save Message");
        Options().cmbMessageFormat = row.html ? mfAlwaysHTML : mfAlwaysPlain;
        prompter.clear();
        dm->tblInbox->First();
        open(rmReply, dm->tblInbox);
        ResponseComposer &panel = *window->ResponsePanel;
        MessageEditorFrame &editor = *panel.Editor;
        show();
        if (!row.beforeEditorReady) {
            ASSERT_TRUE(ReplySettled(panel));
            prompter.answerText(QDir(dir.path()).filePath(QStringLiteral("reply.kmsg")));
            panel.findChild<QAction *>(QStringLiteral("tbiSave"))->trigger();
            ASSERT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("reply.kmsg"))));
            QFile::remove(QDir(dir.path()).filePath(QStringLiteral("reply.kmsg")));
        } else {
            ASSERT_FALSE(editor.IsHTMLEditorReady()) << "the editor came up before the test could type";
        }
        ASSERT_EQ(editor.HTMLMode(), row.html);
        TypeIntoReply(editor, QStringLiteral("More"));
        ASSERT_TRUE(WaitFor([&] { return editor.GetPlainTextBody().contains(QStringLiteral("More")); }));
        ASSERT_TRUE(ReplySettled(panel));
        prompter.clear();
        prompter.answer(mrNo);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_EQ(prompter.messages(), QStringList{closeQuestion});
        EXPECT_TRUE(window->isVisible());
        editor.SetModified(false);
        window.reset();
    }
}

// A corrected address or subject is the user's work too: typed into To, Cc,
// Bcc or Subject (plain and HTML reply), it makes Escape ask; a window the
// user only looked at closes at once.
TEST_F(RespondWindowTest, AnEditedRecipientOrSubjectAsksBeforeClosing)
{
    Options().SendMethod = smSMTP;
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    saveDefaultResponse(QStringLiteral("Answer"), QStringLiteral("Dear Ann,\r\n\r\n#START#\r\n\r\nRegards"),
                        QStringLiteral("<html><body><p>Dear Ann,</p><p>#START#</p><p>Regards</p></body></html>"));
    addInbox(QStringLiteral("Question"), 0);
    const QString closeQuestion = QStringLiteral("You have modified this message.  Are you sure you want to close?");

    const struct {
        const char *field;
        bool html;
    } rows[] = {{"", false},          {"edtTo", false}, {"edtCC", true},
                {"edtBCC", false},    {"edtSubject", true}, {"edtTo", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.field) + (row.html ? " (HTML)" : " (plain)"));
        Options().cmbMessageFormat = row.html ? mfAlwaysHTML : mfAlwaysPlain;
        Options().ShowBccField = true;
        prompter.clear();
        dm->tblInbox->First();
        open(rmReply, dm->tblInbox);
        ResponseComposer &panel = *window->ResponsePanel;
        show();
        ASSERT_TRUE(ReplySettled(panel));
        const bool typed = *row.field;
        if (typed) {
            auto *edit = panel.RecipientsPanel->findChild<QLineEdit *>(QString::fromLatin1(row.field));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->end(false);
            QTest::keyClicks(edit, QStringLiteral(" x"));
        }
        prompter.answer(mrNo);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_EQ(prompter.messages(), typed ? QStringList{closeQuestion} : QStringList());
        EXPECT_EQ(window->isVisible(), typed);
        panel.Editor->SetModified(false);
        window.reset();
    }
}

// A new message with a default stationery and no response starts as plain
// text with an empty body; the stationery waits in the HTML editor. Choosing
// HTML shows it, untouched or with the text typed before the switch in it,
// and the program's own loading leaves the message unmodified.
TEST_F(RespondWindowTest, ANewMessageOffersTheDefaultStationeryOnceItIsHtml)
{
    Options().SendMethod = smSMTP;
    const QString folder = dir.path() + QStringLiteral("/stationery");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString paper = folder + QStringLiteral("/paper.htm");
    WriteTestFile(paper, "<html><body style=\"background-color:#ffeecc\"><p>Paper top</p></body></html>");
    Options().edtStationeryFolder = folder;
    Options().SetDefaultStationeryFile(paper);
    const struct {
        const char *typed;
        const char *text;
    } rows[] = {{"", "Paper top"}, {"Typed first", "Typed first"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        open(rmNewMessage);
        show();
        ResponseComposer &panel = *window->ResponsePanel;
        ASSERT_TRUE(ReplySettled(panel));
        MessageEditorFrame &editor = *panel.Editor;
        EXPECT_FALSE(editor.HTMLMode());
        EXPECT_EQ(editor.TextEditor->toPlainText(), QString());
        const QString typed = QString::fromLatin1(row.typed);
        if (!typed.isEmpty()) {
            editor.TextEditor->setFocus();
            QTest::keyClicks(editor.TextEditor, typed);
        }
        editor.cmbFormat->setCurrentIndex(1);
        Q_EMIT editor.cmbFormat->activated(1);
        ASSERT_TRUE(ReplySettled(panel));
        EXPECT_TRUE(editor.HTMLMode());
        const QString body = editor.GetMessageBody(true);
        EXPECT_TRUE(body.contains(QStringLiteral("#ffeecc"))) << body.toStdString();
        EXPECT_EQ(editor.GetPlainTextBody(), QString::fromLatin1(row.text));
        EXPECT_EQ(editor.Modified, !typed.isEmpty());
        KeepScreenshot(window.get(), typed.isEmpty() ? QStringLiteral("new_message_stationery")
                                                     : QStringLiteral("new_message_stationery_typed"));
        editor.SetModified(false);
        window.reset();
    }
}

} // namespace

namespace {
// A reply made from a response that names no caret place opens with the
// caret at the end of its greeting, in plain text and in HTML: what the user
// types first follows the greeting instead of standing before it.
TEST_F(RespondWindowTest, AReplyOpensWithTheCaretAfterTheGreeting)
{
    saveDefaultResponse(QStringLiteral("Greeting"), QStringLiteral("%SALUTATION%\r\n\r\nThank you for writing.\r\n\r\nRegards"),
                        QStringLiteral("<html><body><p>%SALUTATION%</p><p>Thank you for writing.</p>"
                                       "<p>Regards</p></body></html>"));
    Options().SetSalutation(QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%,"));
    addInbox(QStringLiteral("Question"), 0);

    for (const bool htmlReply : {false, true}) {
        SCOPED_TRACE(htmlReply ? "HTML" : "plain text");
        Options().cmbMessageFormat = htmlReply ? mfAlwaysHTML : mfAlwaysPlain;
        prompter.clear();
        dm->tblInbox->First();
        open(rmReply, dm->tblInbox);
        ResponseComposer &panel = *window->ResponsePanel;
        MessageEditorFrame &editor = *panel.Editor;
        show();
        ASSERT_TRUE(ReplySettled(panel));
        ASSERT_EQ(editor.HTMLMode(), htmlReply);
        const QString greeting = editor.GetPlainTextBody().section(QLatin1Char('\n'), 0, 0).trimmed();
        ASSERT_FALSE(greeting.isEmpty()) << editor.GetPlainTextBody().toStdString();
        ASSERT_FALSE(greeting.startsWith(QLatin1String("Thank you")));
        TypeIntoReply(editor, QStringLiteral("More"));
        ASSERT_TRUE(WaitFor([&] { return editor.GetPlainTextBody().contains(QStringLiteral("More")); }));
        const QString text = editor.GetPlainTextBody();
        EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0).trimmed(), greeting + QStringLiteral("More")) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Thank you for writing."))) << text.toStdString();
        KeepScreenshot(window.get(), QStringLiteral("respond_caret_after_greeting_") + (htmlReply ? "html" : "plain"));
        editor.SetModified(false);
        window.reset();
    }
}
} // namespace
