#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "WhenShown.h"
#include "WaitFor.h"
#include "SendTestSupport.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "data/DatabaseTables.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "shared/ui/GlyphButton.h"
#include "platform/Table.h"
#include "shared/ui/SpinEdit.h"
#include "mail/MailAccountChange.h"
#include "shell/MessageCommands.h"
#include "RecordingMessageCommands.h"
#include "ScopedService.h"
#include "shared/ui/SystemDesktop.h"
#include "shell/ProcessOrder.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/SplashScreen.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/OptimizeDatabaseDialog.h"
#include "records/ui/StatisticsDialog.h"
#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeView>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include "settings/ui/OptionsDialog.h"
#include <QComboBox>

// A started program with a database, driven through its menus, toolbar and keys.
class MainWindowCommandsTest : public StartedProgramTest {
protected:
    MainWindowCommands &C() { return W().Commands(); }

    qint64 AddInbox(const QString &subject, int status = 0)
    {
        Table *t = theDataModule->tblInbox;
        t->Append();
        t->FieldByName(FieldNames::Inbox::Subject).SetAsString(subject);
        t->FieldByName(FieldNames::Inbox::SenderEmail).SetAsString(QStringLiteral("someone@example.com"));
        t->FieldByName(FieldNames::Inbox::Date).SetAsDateTime(Now());
        t->FieldByName(FieldNames::Inbox::Status).SetAsInteger(status);
        t->Post();
        return t->CurrentKey();
    }
    int Count(const QString &table, const QString &where = QString())
    {
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }
    // The Inbox while messages come from an IMAP account: two of its
    // messages, one stored here, one pending.
    void MailAccountInbox()
    {
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().ImapServer.Server = QStringLiteral("imap.example.com");
        Options().ImapServer.UserName = QStringLiteral("ann");
        Options().InboxAccount.clear();
        AdoptInboxMailAccount(Options());
        Options().SendMethod = smLocalMailProgram;
        for (const char *subject : {"from the account", "also from the account"}) {
            AddInbox(QString::fromLatin1(subject));
            theDataModule->tblInbox->Edit();
            theDataModule->tblInbox->FieldByName(FieldNames::Inbox::MessageID)
                .SetAsString(QStringLiteral("imap/7/%1/INBOX/").arg(subject[0] == 'f' ? 1 : 2));
            theDataModule->tblInbox->Post();
        }
        AddInbox(QStringLiteral("stored here"));
        AddInbox(QStringLiteral("waiting"), 3);
    }
    // Options: the local Maildir instead of the IMAP account, OK, and No to
    // keeping the account's messages.
    void ChangeToMaildirRemovingTheAccountsMessages()
    {
        // A real Maildir: OK asks nothing about the folder.
        const QString maildir = TempPath(QStringLiteral("ChosenMaildir"));
        for (const char *sub : {"cur", "new", "tmp"})
            QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
        WhenShown<QDialog>([maildir](QDialog &dialog) {
            auto *options = qobject_cast<OptionsDialog *>(&dialog);
            ASSERT_NE(options, nullptr);
            options->cmbRetrievalMethod->setCurrentIndex(StoredRetrievalMethod(RetrievalMethod::LocalMaildir));
            options->edtMaildirPath->setText(maildir);
            options->btnOK->click();
        });
        prompter.clear();
        prompter.answer(mrNo);
        W().findChild<QAction *>(QStringLiteral("mkOptions"))->trigger();
    }
    // Shows the Inbox and selects the rows of these subjects.
    void SelectInbox(const QStringList &subjects)
    {
        W().SetCurrentMode(MainWindow::mmInbox);
        W().ShowCurrentMode(true);
        QTreeView *grid = W().dxgMessages;
        auto *model = static_cast<TableGridModel *>(grid->model());
        model->Refresh();
        grid->selectionModel()->clearSelection();
        const int subjectColumn = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
        for (int row = 0; row < model->rowCount(); ++row)
            if (subjects.contains(model->CellText(row, subjectColumn)))
                grid->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(W().SelectedCount(), subjects.size());
    }
    QStringList Captions(const QList<QAction *> &actions)
    {
        QStringList list;
        for (QAction *a : actions)
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    }
};

TEST_F(MainWindowCommandsTest, MenusAndToolbarHoldTheCommandsInOrderAndFollowTheMode)
{
    QMenu *file = W().findChild<QMenu *>(QStringLiteral("mnuFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Captions(file->actions()),
              (QStringList{"Download New Messages...", "Process Messages...", "Process All Pending Messages...",
                           "Send Messages Now...", "-", "Pause Message Delivery", "-", "Optimize Database...", "-",
                           "Print...", "-", "Import...", "Export...", "Back Up...", "-", "Close to System Tray",
                           "Exit"}));
    QStringList menus;
    for (QAction *a : W().menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.indexOf(QStringLiteral("Edit")), menus.indexOf(QStringLiteral("File")) + 1);
    EXPECT_EQ(menus.last(), QStringLiteral("Help"));

    QToolBar *bar = W().findChild<QToolBar *>(QStringLiteral("tbrMain"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Captions(bar->actions()).mid(0, 5), (QStringList{"Download New", "Process Messages", "Send Messages",
                                                               "New Message", "View Message"}));
    // Every button shows an image.
    for (QAction *a : bar->actions()) {
        if (!a->isSeparator() && !a->objectName().isEmpty()) {
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        }
    }

    AddInbox(QStringLiteral("one"));
    SelectInbox({QStringLiteral("one")});
    C().UpdateToolbarButtons();
    auto action = [this](const char *name) { return W().findChild<QAction *>(QString::fromLatin1(name)); };
    EXPECT_TRUE(action("tbitReply")->isVisible());
    EXPECT_TRUE(action("tbitReply")->isEnabled());
    EXPECT_FALSE(action("tbiEditContact")->isVisible());
    W().SetCurrentMode(MainWindow::mmContacts);
    W().ShowCurrentMode(true);
    C().UpdateToolbarButtons();
    EXPECT_FALSE(action("tbitReply")->isVisible());
    EXPECT_TRUE(action("tbiEditContact")->isVisible());
    EXPECT_FALSE(action("mkSendToTray")->isVisible());

    W().resize(1000, 600);
    W().show();
    W().SetCurrentMode(MainWindow::mmInbox);
    W().ShowCurrentMode(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(action("tbiSkipReply")->isVisible());   // followed the mode by itself
    QCoreApplication::processEvents();
    KeepScreenshot(&W(), QStringLiteral("w3_mainwindow"));
    C().UpdateToolbarButtons();
    file->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    KeepScreenshot(file, QStringLiteral("w3_filemenu"));
    file->hide();
}

TEST_F(MainWindowCommandsTest, CtrlDDeletesTheSelectedMessagesAfterOneQuestion)
{
    AddInbox(QStringLiteral("keep"));
    AddInbox(QStringLiteral("a"));
    AddInbox(QStringLiteral("b"));
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    SelectInbox({QStringLiteral("a"), QStringLiteral("b")});
    prompter.answer(mrYes);
    QTest::keyClick(W().dxgMessages, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join('|').toStdString();
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("Are you sure you want to delete the 2 selected messages?"));
    EXPECT_EQ(Count(TableNames::Inbox), 1);
    EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Subject='keep'")), 1);
    EXPECT_FALSE(BulkOperationRunning);

    // One message without the confirmation setting goes without a question.
    Options().ConfirmSingleItemDeletion = false;
    SelectInbox({QStringLiteral("keep")});
    prompter.clear();
    QTest::keyClick(W().dxgMessages, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(Count(TableNames::Inbox), 0);
}

// A message moved to Pending leaves the Inbox view: the focus goes to the
// row after it (the one before, at the end), as after a delete; first,
// middle and last.
TEST_F(MainWindowCommandsTest, AfterMoveToPendingTheNextMessageHasTheFocus)
{
    for (const char *s : {"p1", "p2", "p3", "p4", "p5", "gone"})
        AddInbox(QString::fromLatin1(s));
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().ConfirmSingleItemDeletion = false;
    W().SetCurrentMode(MainWindow::mmInbox);
    W().ShowCurrentMode(true);
    QTreeView *grid = W().dxgMessages;
    auto *model = static_cast<TableGridModel *>(grid->model());
    const int subject = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
    const auto rows = [&] {
        model->Refresh();
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->CellText(row, subject);
        return list;
    };
    const auto focused = [&] { return model->CellText(model->RecordOf(grid->currentIndex()), subject); };
    // A delete first: where it left the focus is no guide for what follows.
    {
        const int at = int(rows().indexOf(QStringLiteral("gone")));
        SelectInbox({QStringLiteral("gone")});
        grid->setCurrentIndex(model->index(at, subject));
        C().mkDeleteClick();
        ASSERT_FALSE(rows().contains(QStringLiteral("gone")));
    }
    for (const char *where : {"first", "middle", "last"}) {
        SCOPED_TRACE(where);
        const QStringList before = rows();
        const int at = where[0] == 'f' ? 0 : where[0] == 'm' ? int(before.size()) / 2 : int(before.size()) - 1;
        const QString expected = before.value(at + 1, before.value(at - 1));
        SelectInbox({before.at(at)});
        grid->setCurrentIndex(model->index(at, subject));
        C().tbitPendingClick(QStringLiteral("1 day"));
        ASSERT_FALSE(rows().contains(before.at(at)));
        EXPECT_EQ(focused(), expected);
    }
}

TEST_F(MainWindowCommandsTest, ArchiveMovesEverySelectedMessageAndCtrlQTogglesRead)
{
    for (const char *s : {"m1", "m2", "m3", "m4"})
        AddInbox(QString::fromLatin1(s));
    SelectInbox({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m4")});
    C().UpdateToolbarButtons();   // as a click in the grid does
    W().findChild<QAction *>(QStringLiteral("tbiSkipReply"))->trigger();
    EXPECT_EQ(Count(TableNames::Inbox), 1);
    EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Subject='m3'")), 1);
    EXPECT_EQ(Count(TableNames::History, QStringLiteral("Subject IN ('m1','m2','m4')")), 3);

    SelectInbox({QStringLiteral("m3")});
    QTest::keyClick(W().dxgMessages, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Status<>0")), 1);
    SelectInbox({QStringLiteral("m3")});
    QTest::keyClick(W().dxgMessages, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Status=0")), 1);
}

TEST_F(MainWindowCommandsTest, TrayAndSecondStarts)
{
    quint32 tick = 100000;
    C().TickCount = [&tick] { return tick; };
    C().TrayAvailable = [] { return true; };
    W().show();   // loads the settings
    Options().CloseToTray = true;
    // Closing with the tray setting hides the window to the tray.
    W().close();
    EXPECT_TRUE(C().InTray());
    EXPECT_FALSE(W().isVisible());
    EXPECT_TRUE(C().TrayIcon->isVisible());

    // A second start with "/TRAY" as its third parameter leaves it there.
    C().AnotherInstanceStarted({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("/TRAY")});
    EXPECT_TRUE(C().InTray());
    // One without parameters within 5 seconds of it is ignored...
    tick += 4000;
    C().AnotherInstanceStarted({});
    EXPECT_TRUE(C().InTray());
    // ... and brings the window back later.
    tick += 2000;
    C().AnotherInstanceStarted({});
    EXPECT_FALSE(C().InTray());
    EXPECT_TRUE(W().isVisible());
    EXPECT_FALSE(C().TrayIcon->isVisible());
    QCoreApplication::processEvents();

    // A file from a second start while a dialog is open: the busy message, and
    // the file is not opened later.
    QDialog dialog(&W());
    dialog.setModal(true);
    dialog.show();
    tick += 6000;
    C().AnotherInstanceStarted({QStringLiteral("list.csv")});
    dialog.close();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("Vandor Relay is busy with another task.  Display the main "
                                                          "Vandor Relay window and try again."));
    EXPECT_FALSE(C().ParamsPending());
}

// On a desktop with no system tray nothing can bring a hidden window back:
// "Close to System Tray" is not offered there, and the close box minimises
// the window instead of hiding it. With a tray both hide it to the tray.
TEST_F(MainWindowCommandsTest, WithoutASystemTrayTheWindowIsNeverHidden)
{
    W().show();   // loads the settings
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    QAction *toTray = W().findChild<QAction *>(QStringLiteral("mkSendToTray"));
    ASSERT_TRUE(toTray);
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "a tray" : "no tray");
        C().TrayAvailable = [tray] { return tray; };
        Options().CloseToTray = true;
        C().UpdateToolbarButtons();
        EXPECT_EQ(toTray->isVisible(), tray);

        W().close();   // the close box
        EXPECT_TRUE(C().InTray());
        EXPECT_EQ(W().isVisible(), !tray);
        EXPECT_EQ(W().isMinimized(), !tray);
        EXPECT_EQ(C().TrayIcon->isVisible(), tray);
        C().pukOpenQVMClick();
        EXPECT_TRUE(W().isVisible());
        EXPECT_FALSE(W().isMinimized());

        // With the setting off the command is not offered either way.
        Options().CloseToTray = false;
        C().UpdateToolbarButtons();
        EXPECT_FALSE(toTray->isVisible());
    }
}

// A second start brings back a window the user minimised, whatever the tray
// setting: restored as it was (a maximised one maximised), shown and
// active. One that asks for the tray sends it there instead.
TEST_F(MainWindowCommandsTest, ASecondStartBringsBackAMinimisedWindow)
{
    quint32 tick = 100000;
    C().TickCount = [&tick] { return tick; };
    C().TrayAvailable = [] { return true; };
    W().show();   // loads the settings
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    const struct {
        const char *what;
        bool maximised, closeToTray;
    } rows[] = {{"normal", false, false}, {"maximised", true, false}, {"normal, the tray in use", false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Options().CloseToTray = row.closeToTray;
        W().setWindowState(row.maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        W().showMinimized();
        ASSERT_TRUE(W().isMinimized());
        tick += 6000;
        C().AnotherInstanceStarted({});
        EXPECT_FALSE(W().isMinimized());
        EXPECT_TRUE(W().isVisible());
        EXPECT_EQ(W().isMaximized(), row.maximised);
        EXPECT_FALSE(C().InTray());
        EXPECT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &W(); }));
    }
    // "/TRAY" with the tray in use: to the tray, not back.
    W().setWindowState(Qt::WindowNoState);
    W().showMinimized();
    tick += 6000;
    C().AnotherInstanceStarted({QStringLiteral("/TRAY")});
    EXPECT_TRUE(WaitFor([this] { return C().InTray(); }));
    EXPECT_FALSE(W().isVisible());
    Options().CloseToTray = false;
}

// The toolbar of a narrow window shows the buttons it has no room for when
// its arrow is clicked; Esc closes it again, as it closes a menu.
TEST_F(MainWindowCommandsTest, EscapeClosesTheToolbarOpenedByItsArrow)
{
    AddInbox(QStringLiteral("Question"));
    W().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W()));
    SelectInbox({QStringLiteral("Question")});
    C().UpdateToolbarButtons();
    W().resize(700, 500);
    W().activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == &W(); }));
    auto *arrow = C().tbrMain->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(WaitFor([arrow] { return arrow->isVisible(); }))
        << "the toolbar is not too narrow: " << W().width() << " " << C().tbrMain->sizeHint().width();
    QTest::mouseClick(arrow, Qt::LeftButton);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << "the toolbar opened as a menu";
    ASSERT_TRUE(arrow->isChecked());
    KeepScreenshot(&W(), QStringLiteral("main_toolbar_opened"));
    QTest::keyPress(W().windowHandle(), Qt::Key_Escape);
    QTest::keyRelease(W().windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(arrow->isChecked());
    EXPECT_TRUE(W().isVisible());
}

// The window's stored place is the one it had when it was last shown: hiding
// it to the tray saves it once, and nothing done to the hidden or minimised
// window reaches the store until the window is shown again.
TEST_F(MainWindowCommandsTest, ThePlacementRestsWhileTheWindowIsInTheTray)
{
    const QString key = QStringLiteral("Software\\Orvelt\\VandorRelay\\FormPos\\Main");
    auto stored = [&key](const char *name) {
        return RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QString::fromLatin1(name));
    };
    auto normWidth = [&stored] {
        const QStringList four = stored("NormPos").split(QLatin1Char(','));
        return four.size() == 4 ? four[2].toInt() - four[0].toInt() : -1;
    };
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray: minimised to the taskbar");
        C().TrayAvailable = [tray] { return tray; };
        W().show();
        Options().CloseToTray = true;
        W().resize(1040, 700);
        W().close();   // to the tray (or the taskbar)
        ASSERT_TRUE(C().InTray());
        EXPECT_EQ(normWidth(), 1040);
        EXPECT_EQ(stored("ShowCmd"), QStringLiteral("1"));

        // Closing again while hidden or minimised saves nothing.
        W().resize(1100, 720);
        W().close();
        EXPECT_TRUE(C().InTray());
        EXPECT_EQ(normWidth(), 1040);
        EXPECT_EQ(stored("ShowCmd"), QStringLiteral("1"));

        // Shown again, the window keeps its size (no restore on the way back)
        // and saves once more when it closes for real.
        C().pukOpenQVMClick();
        EXPECT_FALSE(C().InTray());
        EXPECT_EQ(W().width(), 1100);
    }
    W().resize(1200, 740);
    Options().CloseToTray = false;
    ExitRequested = true;
    W().close();
    EXPECT_EQ(normWidth(), 1200);
}

TEST_F(MainWindowCommandsTest, AnEmptyNewAddressIsRefusedAndAskedAgain)
{
    Table *t = theDataModule->tblContacts;
    t->Append();
    t->FieldByName(FieldNames::Contacts::Email).SetAsString(QStringLiteral("old@example.com"));
    t->Post();
    QStringList offered;
    C().RunChangeAddressDialog = [&offered](QString &, QString &newAddress) {
        offered << newAddress;
        if (offered.size() == 1) {
            newAddress = QStringLiteral("   ");
            return true;
        }
        newAddress = QStringLiteral("new@example.com");
        return true;
    };
    EXPECT_TRUE(C().PromptToModifyAddress(QStringLiteral("old@example.com"), QString()));
    EXPECT_EQ(offered.size(), 2);
    ASSERT_GE(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("You have not specified an e-mail address."));
    EXPECT_EQ(Count(TableNames::Contacts, QStringLiteral("Email='new@example.com'")), 1);
    EXPECT_EQ(Count(TableNames::Contacts, QStringLiteral("Email=''")), 0);
}

TEST_F(MainWindowCommandsTest, ExportAndPrintOpenTheWizardInsideTheDialogBracket)
{
    QList<QPair<bool, int>> runs;
    bool bracketed = true;
    C().RunExportWizard = [&](bool printMode, int mode) {
        runs << qMakePair(printMode, mode);
        bracketed = bracketed && theDataModule->tblContacts->ControlsDisabled();
        return int(mrCancel);
    };
    W().SetCurrentMode(MainWindow::mmContacts);
    C().UpdateToolbarButtons();
    QAction *exportItem = W().findChild<QAction *>(QStringLiteral("mnuExport"));
    QAction *printItem = W().findChild<QAction *>(QStringLiteral("mnuPrint"));
    ASSERT_TRUE(exportItem && printItem);
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_TRUE(printItem->isEnabled());
    EXPECT_EQ(printItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    exportItem->trigger();
    printItem->trigger();
    EXPECT_EQ(runs, (QList<QPair<bool, int>>{{false, 5}, {true, 5}}));
    EXPECT_TRUE(bracketed);
    EXPECT_FALSE(theDataModule->tblContacts->ControlsDisabled());
}

// Counts imported in the statistics window show in the Message Center as
// soon as the window closes, without switching views.
TEST_F(MainWindowCommandsTest, TheMessageCenterShowsTheCountsImportedInTheStatisticsWindow)
{
    W().resize(1000, 650);
    W().show();
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    W().ShowCurrentMode(true);
    ASSERT_EQ(W().lblReplied->text(), QStringLiteral("0"));
    ASSERT_EQ(W().lblDeleted->text(), QStringLiteral("0"));
    // The sum of the chart's bars of replies.
    const auto replied = [this] {
        qreal total = 0;
        for (QAbstractSeries *series : W().chtMAIN->chart()->series())
            if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
                for (QBarSet *set : bars->barSets())
                    if (set->label() == QLatin1String("Replied"))
                        total += set->sum();
        return total;
    };
    const qreal before = replied();

    const QString csv = m_dir.path() + QStringLiteral("/counts.csv");
    ASSERT_TRUE(WriteTextFile(csv, DateToStr(Now() - 1) + QStringLiteral(",4,1,0,2\r\n")));
    bool shown = false;
    WhenShown<StatisticsDialog>([&](StatisticsDialog *d) {
        shown = true;
        prompter.answer(mrYes);
        prompter.answerText(csv);
        d->btnImportStats->click();
        d->btnClose->click();
    });
    QAction *stats = W().findChild<QAction *>(QStringLiteral("mnuStatistics"));
    ASSERT_NE(stats, nullptr);
    stats->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Imported 1 statistics record"));
    EXPECT_EQ(W().lblReplied->text(), QStringLiteral("4"));
    EXPECT_EQ(W().lblForwarded->text(), QStringLiteral("1"));
    EXPECT_EQ(W().lblDeleted->text(), QStringLiteral("2"));
    EXPECT_EQ(replied(), before + 4);
    KeepScreenshot(&W(), QStringLiteral("message_center_after_statistics_import"));
}

TEST_F(MainWindowCommandsTest, StatisticsAndGraphSettingsOfTheViewMenu)
{
    int shown = 0;
    C().RunStatisticsWindow = [&shown] { ++shown; };
    QAction *stats = W().findChild<QAction *>(QStringLiteral("mnuStatistics"));
    QAction *graph = W().findChild<QAction *>(QStringLiteral("mnuGraphSettings"));
    ASSERT_TRUE(stats && graph);
    EXPECT_TRUE(stats->isVisible());
    EXPECT_TRUE(stats->isEnabled());
    C().mkDisplayStatsClick();
    EXPECT_EQ(shown, 1);

    // Graph Settings belongs to the information page.
    W().SetCurrentMode(MainWindow::mmInbox);
    Q_EMIT W().mnuView->aboutToShow();
    EXPECT_FALSE(graph->isVisible());
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    Q_EMIT W().mnuView->aboutToShow();
    EXPECT_TRUE(graph->isVisible());

    GraphSettings offered;
    C().RunGraphSettings = [&offered](GraphSettings &s) {
        offered = s;
        s.WeekCount = 12;
        s.Style = 0;
        s.StackBars = !s.StackBars;
        s.VisibleBars = QStringLiteral("0100");
        return true;
    };
    const bool stacked = Options().MainChartStackedBars;
    const int weeks = Options().MainChartWeekCount;
    graph->trigger();
    EXPECT_EQ(offered.WeekCount, weeks);
    EXPECT_EQ(offered.StackBars, stacked);
    EXPECT_EQ(Options().MainChartWeekCount, 12);
    EXPECT_EQ(Options().MainChartStyle, 0);
    EXPECT_EQ(Options().MainChartStackedBars, !stacked);
    EXPECT_EQ(Options().MainChartVisibleBars, QStringLiteral("0100"));
}

TEST_F(MainWindowCommandsTest, OptimizeDatabaseDialogShowsSavesAndRunsTheChosenSteps)
{
    const QString ini = W().Host().SettingsFolder(QStringLiteral("Settings.ini"));
    QStringList ran;
    C().RunMaintenance = [&ran](OptimizeDatabaseDialog &dialog) {
        MaintenanceSteps steps;
        steps.DeleteBackupFiles = [&ran](const QString &) { ran << QStringLiteral("files"); };
        steps.DeleteOldStatistics = [&ran](int m) {
            ran << QStringLiteral("statistics %1").arg(m);
            return true;
        };
        steps.ArchiveOldHistory = [&ran](int m) {
            ran << QStringLiteral("archive %1").arg(m);
            return MaintenanceStep::Done;
        };
        steps.RepairAndOptimizeTables = [&ran](bool r, bool o) {
            ran << QStringLiteral("repair %1 %2").arg(r).arg(o);
            return true;
        };
        steps.OptimizeBayes = [&ran] { ran << QStringLiteral("bayes"); };
        dialog.PerformMaintenance(steps);
    };
    bool looked = false;
    // Acts on the dialog once it shows.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<OptimizeDatabaseDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Optimize Database"));
        EXPECT_EQ(dialog->lblLastUpdated->text(), QStringLiteral("Last Updated: Never"));
        EXPECT_TRUE(dialog->chkOptimize->isChecked() && dialog->chkRepair->isChecked() &&
                    dialog->chkOptimizeBayesDB->isChecked());
        EXPECT_FALSE(dialog->chkStatistics->isChecked() || dialog->chkDBLogs->isChecked());
        EXPECT_EQ(dialog->spnDBLogs->Value(), 36);
        KeepScreenshot(dialog, QStringLiteral("w3_optimize"));
        looked = true;
        dialog->findChild<QCheckBox *>(QStringLiteral("chkRepair"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("chkDBLogs"))->setChecked(true);
        dialog->spnDBLogs->SetValue(5);   // below the least: 12
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    poll.start();
    C().UpdateToolbarButtons();
    prompter.clear();
    W().findChild<QAction *>(QStringLiteral("mnuOptimizeDatabase"))->trigger();
    poll.stop();
    EXPECT_TRUE(looked);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("files"), QStringLiteral("archive 12"), QStringLiteral("repair 0 1"),
                                QStringLiteral("bayes")}));
    // The user hears that it has finished.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Database maintenance is complete.")});
    const IniFile saved(ini);
    EXPECT_EQ(saved.ReadString(QStringLiteral("Optimize_Settings"), QStringLiteral("Repair"), QString()),
              QStringLiteral("False"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Optimize_Settings"), QStringLiteral("DBLogs_Months"), QString()),
              QStringLiteral("12"));
    EXPECT_NE(saved.ReadString(QStringLiteral("Optimize_Settings"), QStringLiteral("LastUpdate"), QString()),
              QStringLiteral("Never"));
}

TEST_F(MainWindowCommandsTest, SavingAGridWritesQuotedCellsWithTheirQuotesDoubled)
{
    AddInbox(QStringLiteral("say \"hi\", twice"));
    SelectInbox({QStringLiteral("say \"hi\", twice")});
    const QString file = TempPath(QStringLiteral("grid"));   // no extension: csv
    prompter.answerText(file);
    EXPECT_TRUE(C().ExportGridToFile(W().dxgMessages));
    QString text;
    ReadTextFile(file + QStringLiteral(".csv"), text);
    const QStringList lines = SplitLines(text);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"Subject\""))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"say \"\"hi\"\", twice\""))) << lines[1].toStdString();
    EXPECT_EQ(lines.size(), 2);

    // Under a name ending in .xls the workbook writer is used.
    prompter.answerText(TempPath(QStringLiteral("grid.xls")));
    EXPECT_TRUE(C().ExportGridToFile(W().dxgMessages)) << prompter.messages().join('|').toStdString();
    const QByteArray workbook = FileBytes(TempPath(QStringLiteral("grid.xls")));
    EXPECT_FALSE(workbook.isEmpty());
    EXPECT_FALSE(workbook.startsWith('"'));
}

TEST_F(MainWindowCommandsTest, TheAboutBoxOpensFromTheHelpMenu)
{
    QAction *about = W().findChild<QAction *>(QStringLiteral("mnuAbout"));
    ASSERT_NE(about, nullptr);
    C().UpdateToolbarButtons();
    EXPECT_TRUE(about->isEnabled());
    QString shown;
    QImage picture;
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(box->metaObject()->className());
            if (auto *splash = box->findChild<QLabel *>(QStringLiteral("imgSplash")))
                picture = splash->pixmap().toImage();
            box->close();
        }
    });
    about->trigger();
    EXPECT_EQ(shown, QStringLiteral("AboutBox"));
    // The program's picture, without the starting program's "Loading ..." line.
    EXPECT_EQ(picture, SplashScreen::SplashPicture().toImage());
    EXPECT_NE(picture, SplashScreen::LoadingPicture().toImage());
}

TEST_F(MainWindowCommandsTest, TheAddressChangeDialogOffersBothAddresses)
{
    QString offeredOld, offeredNew;
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            auto *oldEdit = box->findChild<QLineEdit *>(QStringLiteral("edtOldAddress"));
            auto *newEdit = box->findChild<QLineEdit *>(QStringLiteral("edtNewAddress"));
            if (oldEdit && newEdit) {
                offeredOld = oldEdit->text();
                offeredNew = newEdit->text();
            }
            box->close();
        }
    });
    // Cancelled: nothing changes.
    EXPECT_FALSE(C().PromptToModifyAddress(QStringLiteral("old@example.com"), QStringLiteral("new@example.com")));
    EXPECT_EQ(offeredOld, QStringLiteral("old@example.com"));
    EXPECT_EQ(offeredNew, QStringLiteral("new@example.com"));
}

namespace {
// A respond window that reads the Inbox in the order it would process it.
struct OrderReadingRespondWindow : RecordingMessageCommands {
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    int RunRespondWindow(const RespondRequest &request) override
    {
        for (Table *t = request.SourceTable; !t->Eof(); t->Next())
            subjects << t->FieldByName(FieldNames::Inbox::Subject).AsString();
        return 0;
    }
    QStringList subjects;
};
} // namespace

TEST_F(MainWindowCommandsTest, ProcessMessagesFollowsTheInboxGridsOrderUnlessTheOptionsKeepTheirs)
{
    Options().SendMethod = smLocalMailProgram;
    Options().chkRetrieveMailBeforeProcess = false;
    Options().chkOnlyProcessInboxUnread = false;
    for (const char *subject : {"RE: banana", "cherry", "Apple"})
        AddInbox(QString::fromLatin1(subject));
    SelectInbox({});
    auto *model = static_cast<TableGridModel *>(W().dxgMessages->model());
    model->SetSortState(model->ColumnByName(QStringLiteral("dxgMessagesSubject")), TableGridModel::SortDescending,
                        false);

    OrderReadingRespondWindow window;
    Options().cmbProcessOrder = poOldestFirst;
    Options().chkDontUseInboxOrder = false;
    C().ProcessMessages(-1, false);
    EXPECT_EQ(window.subjects, (QStringList{"RE: banana", "cherry", "Apple"}));   // the grid's rows from the top

    window.subjects.clear();
    Options().cmbProcessOrder = poSubject;
    Options().chkDontUseInboxOrder = true;
    C().ProcessMessages(-1, false);
    EXPECT_EQ(window.subjects, (QStringList{"Apple", "RE: banana", "cherry"}));   // subjects without prefixes
}

namespace {
// The respond window and the mail account as the commands reach them: the
// messages a run would process and the items marked in the account.
struct RecordingMessageServices : RecordingMessageCommands {
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    int RunRespondWindow(const RespondRequest &request) override
    {
        for (Table *t = request.SourceTable; !t->Eof(); t->Next())
            processed << t->FieldByName(FieldNames::Inbox::Subject).AsString();
        return 0;
    }
    QStringList processed;
};

// A user's choice of a menu item: the menu drops down (its rules run), then
// the item, which must be there to be chosen, is clicked.
void Choose(QMenu *menu, QAction *item)
{
    ASSERT_TRUE(menu && item);
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(item->isVisible()) << item->objectName().toStdString();
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    item->trigger();
    Q_EMIT menu->aboutToHide();
}
} // namespace

// "Process All Pending Messages..." walks the pending messages only.
TEST_F(MainWindowCommandsTest, ProcessAllPendingWalksThePendingMessagesOnly)
{
    Options().SendMethod = smLocalMailProgram;
    Options().chkRetrieveMailBeforeProcess = false;
    AddInbox(QStringLiteral("unread"));
    AddInbox(QStringLiteral("read"), 1);
    AddInbox(QStringLiteral("later"), 3);
    AddInbox(QStringLiteral("much later"), 3);
    RecordingMessageServices services;
    W().SetCurrentMode(MainWindow::mmPending);
    Choose(C().mnuFile, W().findChild<QAction *>(QStringLiteral("mnuProcessPendingMessages")));
    EXPECT_EQ(services.processed.size(), 2) << services.processed.join('|').toStdString();
    for (const QString &s : services.processed)
        EXPECT_TRUE(s.contains(QLatin1String("later"))) << s.toStdString();
}

// Process Messages collects the new mail first, from whichever view it is
// chosen: the records the view hides (a pending message seen from the Inbox,
// an opened one seen from the Pending view) stay while their messages are in
// the Maildir, the same records with their states, run after run.
TEST_F(MainWindowCommandsTest, ProcessMessagesFromAnyViewKeepsTheRecordsOfMessagesStillInTheMaildir)
{
    const QString root = TempPath(QStringLiteral("Maildir"));
    for (const char *sub : {"cur", "new", "tmp"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)));
    const auto deliver = [&](int n) {
        QFile file(root + QStringLiteral("/new/170000000%1.M%1P1.host").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("From: ann@example.com\r\nTo: help@shop.example\r\nSubject: Question %1\r\n"
                                  "Date: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\nHello\r\n")
                       .arg(n)
                       .toUtf8());
    };
    for (int n = 1; n <= 3; ++n)
        deliver(n);
    Options().SendMethod = smLocalMailProgram;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    Options().MaildirPath = root;
    Options().UnreadMessagesOnly = false;
    Options().InboxAccount = MailAccountKey(Options());
    Options().chkRetrieveMailBeforeProcess = true;
    Options().chkOnlyProcessInboxUnread = false;
    RecordingMessageServices services;
    QAction *process = W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"));
    SelectInbox({});
    C().UpdateToolbarButtons();
    process->trigger();
    ASSERT_EQ(Count(TableNames::Inbox), 3) << prompter.messages().join('|').toStdString();
    // The first is put off a day, the second opened.
    theDataModule->DBVdr().ExecSql(
        QStringLiteral("UPDATE Inbox SET Status=3, PendingDueDate=46000.5 WHERE Subject='Question 1'"));
    theDataModule->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Status=1 WHERE Subject='Question 2'"));
    const QString keysOfFirstThree = QStringLiteral(
        "SELECT group_concat(\"Index\") FROM (SELECT \"Index\" FROM Inbox WHERE Subject IN "
        "('Question 1','Question 2','Question 3') ORDER BY \"Index\")");
    const QString keys = theDataModule->DBVdr().SelectValue(keysOfFirstThree).toString();

    int next = 4;
    for (const int mode : {int(MainWindow::mmPending), int(MainWindow::mmInbox), int(MainWindow::mmPending)}) {
        SCOPED_TRACE(mode);
        W().SetCurrentMode(mode);
        W().ShowCurrentMode(true);
        deliver(next);
        services.processed.clear();
        C().UpdateToolbarButtons();
        process->trigger();
        EXPECT_EQ(Count(TableNames::Inbox), next) << prompter.messages().join('|').toStdString();
        EXPECT_EQ(theDataModule->DBVdr().SelectValue(keysOfFirstThree).toString(), keys);
        EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Subject='Question 1' AND Status=3 AND PendingDueDate=46000.5")), 1);
        EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Subject='Question 2' AND Status=1")), 1);
        EXPECT_TRUE(services.processed.contains(QStringLiteral("Question %1").arg(next)))
            << services.processed.join('|').toStdString();
        ++next;
    }
}

// File > Import... opens the program's import for a source still to choose,
// subfolders included.
TEST_F(MainWindowCommandsTest, ImportReachesTheProgramsImport)
{
    RecordingImport import;
    ScopedService installedImport(&ProgramServices::importWizard, &import);
    ScriptedResponseWindows responseWindows;
    Choose(C().mnuFile, W().findChild<QAction *>(QStringLiteral("mnuImport")));
    ASSERT_EQ(import.presets.size(), 1);
    EXPECT_FALSE(import.presets.first().startFromSource);
    EXPECT_TRUE(import.presets.first().includeSubfolders);
    EXPECT_TRUE(import.presets.first().sourceFile.isEmpty());
    // Imported quick texts show in their list.
    EXPECT_EQ(responseWindows.listEditorPages, QList<int>{1});
}

// Marking several selected messages marks each one's original, in the IMAP
// account or in the local Maildir, not only the first one's; a POP3
// message has no original to mark.
TEST_F(MainWindowCommandsTest, MarkReadAndUnreadReachEverySelectedOriginal)
{
    for (const char *s : {"m1", "m2", "m3"}) {
        AddInbox(QString::fromLatin1(s));
        theDataModule->tblInbox->Edit();
        theDataModule->tblInbox->FieldByName(FieldNames::Inbox::MessageID).SetAsString(QStringLiteral("INBOX/1/") + s);
        theDataModule->tblInbox->Post();
    }
    QAction *read = W().findChild<QAction *>(QStringLiteral("pukMarkRead"));
    QAction *unread = W().findChild<QAction *>(QStringLiteral("pukMarkUnread"));
    for (const RetrievalMethod method : {RetrievalMethod::ImapAccount, RetrievalMethod::LocalMaildir, RetrievalMethod::Pop3}) {
        SCOPED_TRACE(StoredRetrievalMethod(method));
        Options().RetrieveMethod = method;
        const bool reached = method != RetrievalMethod::Pop3;
        RecordingMessageServices services;
        SelectInbox({QStringLiteral("m1"), QStringLiteral("m3")});
        Choose(C().popRightClick, read);
        EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Status=1")), 2);
        services.marked.sort();
        EXPECT_EQ(services.marked, reached ? (QStringList{QStringLiteral("INBOX/1/m1 read"), QStringLiteral("INBOX/1/m3 read")})
                                           : QStringList());

        services.marked.clear();
        SelectInbox({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")});
        Choose(C().popRightClick, unread);
        EXPECT_EQ(Count(TableNames::Inbox, QStringLiteral("Status=0")), 3);
        services.marked.sort();
        EXPECT_EQ(services.marked, reached ? (QStringList{QStringLiteral("INBOX/1/m1 unread"), QStringLiteral("INBOX/1/m2 unread"),
                                                          QStringLiteral("INBOX/1/m3 unread")})
                                           : QStringList());

        // One message: its original alone.
        services.marked.clear();
        SelectInbox({QStringLiteral("m2")});
        Choose(C().popRightClick, read);
        EXPECT_EQ(services.marked, reached ? QStringList{QStringLiteral("INBOX/1/m2 read")} : QStringList());
        theDataModule->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Status=0"));
    }
}

// "Follow Up" is offered where the Flag column shows (and always among the
// pending messages).
TEST_F(MainWindowCommandsTest, FollowUpFollowsTheFlagColumn)
{
    AddInbox(QStringLiteral("one"));
    QAction *followUp = W().findChild<QAction *>(QStringLiteral("pukFollowUp"));
    ASSERT_NE(followUp, nullptr);
    auto flagShown = [this] {
        QMenu columns;
        W().tbiColumnsPopup(&columns);
        QAction *flag = columns.findChild<QAction *>(QStringLiteral("tbiColumndxgMessagesFlag"));
        return flag && flag->isChecked();
    };
    auto toggleFlag = [this] {
        QMenu columns;
        W().tbiColumnsPopup(&columns);
        QAction *flag = columns.findChild<QAction *>(QStringLiteral("tbiColumndxgMessagesFlag"));
        ASSERT_NE(flag, nullptr);
        flag->trigger();
    };
    for (const int mode : {int(MainWindow::mmInbox), int(MainWindow::mmHistory), int(MainWindow::mmPending)}) {
        SCOPED_TRACE(mode);
        W().SetCurrentMode(mode);
        for (int pass = 0; pass < 2; ++pass) {
            Q_EMIT C().popRightClick->aboutToShow();
            EXPECT_EQ(followUp->isVisible(), flagShown() || mode == MainWindow::mmPending);
            toggleFlag();
        }
    }
    // The Inbox both ways at least once.
    W().SetCurrentMode(MainWindow::mmInbox);
    if (flagShown())
        toggleFlag();
    Q_EMIT C().popRightClick->aboutToShow();
    EXPECT_FALSE(followUp->isVisible());
}

// "Statistics..." of the View menu opens the statistics window while a
// database is open.
TEST_F(MainWindowCommandsTest, StatisticsWindowOpensFromTheViewMenu)
{
    QAction *stats = W().findChild<QAction *>(QStringLiteral("mnuStatistics"));
    ASSERT_NE(stats, nullptr);
    bool shown = false;
    WhenShown<StatisticsDialog>([&shown](StatisticsDialog &dialog) {
        shown = dialog.isVisible();
        KeepScreenshot(&dialog, QStringLiteral("q1_statistics"));
        dialog.reject();
    });
    Choose(W().mnuView, stats);
    EXPECT_TRUE(shown);

    // The menus as they drop down.
    W().resize(1000, 600);
    W().show();
    for (const char *name : {"mnuView", "mnuTools"}) {
        QMenu *menu = W().findChild<QMenu *>(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr);
        menu->popup(W().mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        KeepScreenshot(menu, QStringLiteral("q1_%1").arg(QString::fromLatin1(name)));
        menu->hide();
    }
}

// "Options..." answers Alt+O.
TEST_F(MainWindowCommandsTest, OptionsAnswersAltO)
{
    int shown = 0;
    C().ShowOptionsDialog = [&shown] { ++shown; };
    QAction *options = W().findChild<QAction *>(QStringLiteral("mkOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
    W().show();
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QTest::keyClick(&W(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(shown, 1);
}

// Switching the retrieval source in the Options dialog, and answering No to
// what becomes of the mail account's messages, removes them from the Inbox;
// the window shows the Inbox as it is then: its rows, the status bar's count
// and its filter (pending messages stay out).
TEST_F(MainWindowCommandsTest, TheWindowShowsTheInboxAsTheOptionsDialogLeftIt)
{
    W().resize(900, 500);
    W().show();
    MailAccountInbox();
    SelectInbox({});
    ASSERT_EQ(W().MessagesModel()->rowCount(), 3);
    ASSERT_EQ(W().StatusText(), QStringLiteral(" 3 messages"));

    ChangeToMaildirRemovingTheAccountsMessages();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QLatin1String("Your Inbox holds 2 messages of the IMAP account ann "
                                                                   "on imap.example.com, port 993.")))
        << prompter.messages().first().toStdString();
    EXPECT_EQ(Count(QStringLiteral("Inbox")), 2);
    auto *model = W().MessagesModel();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->CellText(0, model->ColumnByName(QStringLiteral("dxgMessagesSubject"))), QStringLiteral("stored here"));
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 1 message"));
    EXPECT_EQ(W().trvMode->topLevelItem(0)->child(0)->text(0), QStringLiteral("Inbox (1)"));
}

// The same in the Message Center: its Inbox counts are those of the Inbox
// as the Options dialog left it (the pending message stays counted).
TEST_F(MainWindowCommandsTest, TheMessageCenterCountsTheInboxAsTheOptionsDialogLeftIt)
{
    W().resize(900, 500);
    W().show();
    W().Host().Settings().State().StartUpComplete = true;
    MailAccountInbox();
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    W().ShowCurrentMode(true);
    ASSERT_EQ(W().lblInbox->text(), QStringLiteral("3 (3 Unread)"));
    const QString pending = W().lblPending->text();
    ASSERT_NE(pending, QStringLiteral("0"));

    ChangeToMaildirRemovingTheAccountsMessages();
    ASSERT_EQ(prompter.messages().size(), 1);
    ASSERT_EQ(Count(QStringLiteral("Inbox")), 2);
    EXPECT_EQ(W().lblInbox->text(), QStringLiteral("1 (1 Unread)"));
    EXPECT_EQ(W().lblPending->text(), pending);
    EXPECT_EQ(W().trvMode->topLevelItem(0)->child(0)->text(0), QStringLiteral("Inbox (1)"));
}

// "Support" without a program that opens web pages says so: the opener
// starts and then fails, or cannot be started at all. One that opens the
// page is given the address and nothing is said.
TEST_F(MainWindowCommandsTest, SupportSaysWhenNoBrowserOpensThePage)
{
    SystemDesktop system;   // the desktop's own opener, run as a program
    ScopedService<Desktop> installedSystem(&ProgramServices::desktop, &system);
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    C().UpdateToolbarButtons();
    QAction *support = W().findChild<QAction *>(QStringLiteral("tbiSupport"));
    ASSERT_TRUE(support && support->isVisible());
    const char *openers[] = {"false", "/nonexistent/xdg-open"};
    for (const char *opener : openers) {
        SCOPED_TRACE(opener);
        system.webPageOpener = QString::fromLatin1(opener);
        prompter.clear();
        support->trigger();
        ASSERT_TRUE(WaitFor([this] { return !prompter.messages().isEmpty(); }));
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages().first().startsWith(
            QStringLiteral("An error was encountered opening the following site: \r\n\r\nhttps://")))
            << prompter.messages().first().toStdString();
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);
    }

    // An opener that takes the page: it gets the address, and nothing is said.
    // It notes its process id first, to be seen ending: the program has
    // taken its end once it is gone (reaped) too.
    const QString marker = TempPath(QStringLiteral("opened.txt"));
    const QString pidFile = TempPath(QStringLiteral("opener.pid"));
    const QString script = TempPath(QStringLiteral("browser.sh"));
    ASSERT_TRUE(WriteTextFile(script, QStringLiteral("#!/bin/sh\necho $$ > \"%1\"\necho \"$1\" > \"%2\"\n")
                                          .arg(pidFile, marker)));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    system.webPageOpener = script;
    prompter.clear();
    support->trigger();
    // The file is there before echo writes to it: its line is waited for.
    QString opened;
    EXPECT_TRUE(WaitFor([&] { return ReadTextFile(marker, opened) && opened.endsWith(QLatin1Char('\n')); }));
    EXPECT_TRUE(opened.startsWith(QStringLiteral("https://"))) << opened.toStdString();
    QString pid;
    ReadTextFile(pidFile, pid);
    ASSERT_FALSE(pid.trimmed().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(QStringLiteral("/proc/") + pid.trimmed()); }));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

namespace {
// A respond window that archives every message it is shown, as a user who
// skips them all would.
struct ArchivingRespondWindow : RecordingMessageCommands {
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    int RunRespondWindow(const RespondRequest &request) override
    {
        int done = 0;
        while (!request.SourceTable->IsEmpty() && ArchiveMessage(request.SourceTable, -1))
            ++done;
        return done;
    }
};
} // namespace

// After a retrieval run, the respond window and a sending run the tree, the
// status bar and the grid show what changed, without a switch of views.
TEST_F(MainWindowCommandsTest, TheWindowShowsWhatARunOrTheRespondWindowChanged)
{
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(TempPath(QStringLiteral("cache"))));
    auto restore = qScopeGuard([&savedCache] { qputenv("XDG_CACHE_HOME", savedCache); });
    QTreeWidgetItem *inboxNode = W().trvMode->topLevelItem(0)->child(0);
    QTreeWidgetItem *outboxNode = W().trvMode->topLevelItem(0)->child(2);
    auto status = [this] { return W().StatusText(); };
    AddInbox(QStringLiteral("waiting"));
    W().SetCurrentMode(MainWindow::mmInbox);
    W().ShowCurrentMode(true);
    ASSERT_EQ(inboxNode->text(0), QStringLiteral("Inbox (1)"));

    // A retrieval run brings 20 messages.
    ScriptedPop3Server pop;
    ASSERT_TRUE(pop.Start());
    for (int i = 1; i <= 20; ++i)
        pop.Messages << QStringLiteral("From: ann@example.com\r\nTo: help@shop.example\r\nSubject: Question %1\r\n"
                                       "Date: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\nHello\r\n")
                            .arg(i)
                            .toUtf8();
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), QStringLiteral("alice"),
                                                QStringLiteral("secret"), false, pop.Port());
    Choose(C().mnuFile, W().findChild<QAction *>(QStringLiteral("mnuDownloadMessages")));
    ASSERT_EQ(Count(TableNames::Inbox), 21) << prompter.messages().join('|').toStdString();
    EXPECT_EQ(inboxNode->text(0), QStringLiteral("Inbox (21)"));
    EXPECT_EQ(status(), QStringLiteral(" 21 messages"));
    EXPECT_EQ(W().dxgMessages->model()->rowCount(), 21);

    // The respond window archives them all.
    {
        ArchivingRespondWindow respond;
        Options().SendMethod = smLocalMailProgram;
        Options().chkRetrieveMailBeforeProcess = false;
        C().UpdateToolbarButtons();
        W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"))->trigger();
    }
    ASSERT_EQ(Count(TableNames::Inbox), 0);
    EXPECT_EQ(inboxNode->text(0), QStringLiteral("Inbox"));
    EXPECT_EQ(status(), QStringLiteral(" 0 messages"));
    EXPECT_EQ(W().dxgMessages->model()->rowCount(), 0);

    // A queued reply goes out in a sending run.
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SendMethod = smSMTP;
    Options().CheckForInternetConnection = false;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    W().SetCurrentMode(MainWindow::mmOutbox);
    W().ShowCurrentMode(true);
    ASSERT_TRUE(AddMessageToOutbox({.To = {QStringLiteral("bob@example.org")},
                                    .ResponseID = 7,
                                    .Profile = -1,
                                    .CopyAttachments = true,
                                    .Message = MakePlainOutgoingMessage(QStringLiteral("Reply"), QStringLiteral("Body"),
                                                                        false),
                                    .Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"),
                                                              QStringLiteral("Ann"))}));
    W().UpdateDisplay(true);   // as queuing a reply does
    ASSERT_EQ(outboxNode->text(0), QStringLiteral("Outbox (1)"));
    ASSERT_TRUE(outboxNode->font(0).bold());
    Choose(C().mnuFile, W().findChild<QAction *>(QStringLiteral("mnuSendNow")));
    ASSERT_EQ(sink.Messages().size(), 1);
    EXPECT_EQ(Count(TableNames::Outbox), 0);
    EXPECT_EQ(outboxNode->text(0), QStringLiteral("Outbox"));
    EXPECT_FALSE(outboxNode->font(0).bold());
    EXPECT_EQ(status(), QStringLiteral(" 0 messages"));
    EXPECT_EQ(W().dxgMessages->model()->rowCount(), 0);
    EXPECT_FALSE(W().findChild<QAction *>(QStringLiteral("tbiTBSendNow"))->isEnabled());
}
