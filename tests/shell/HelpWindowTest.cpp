// The help shows inside the program, in its help window: every topic the
// windows name, the main window's help commands and a dialog's Help button,
// with the real help window and the HTML engine.
#include "KeptScreenshot.h"
#include "ShellFixture.h"
#include "WaitFor.h"
#include "WhenShown.h"
#include "records/ui/StatisticsDialog.h"
#include "settings/HelpTopics.h"
#include "settings/MainServices.h"
#include "settings/ui/HelpPage.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/MainWindowCommands.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// The program's own help viewer, noting how the loads of the page asked for
// end: watched from the moment the page is asked for, so that a load that
// ends before a test looks is seen too.
class LoadNotingViewer : public HelpWindowViewer {
public:
    void ShowHelpPage(const QUrl &page) override
    {
        loads.clear();
        HelpWindowViewer::ShowHelpPage(page);
        HelpPage *shown = Window() ? Window()->fraHelp : nullptr;
        if (shown && shown != m_watched) {
            m_watched = shown;
            QObject::connect(shown, &HelpPage::PageLoaded, shown, [this](bool ok) { loads << ok; });
        }
    }
    // How the loads since the last page asked for ended.
    QList<bool> loads;

private:
    QPointer<HelpPage> m_watched;
};

class HelpWindowTest : public StartedProgramTest {
protected:
    // The program's own help window in place of the fixture's recording one.
    LoadNotingViewer viewer;
    ScopedService<HelpViewer> realHelp{&ProgramServices::helpViewer, &viewer};

    void SetUp() override
    {
        StartedProgramTest::SetUp();
        W().show();
    }
    void TearDown() override
    {
        delete viewer.Window();
        StartedProgramTest::TearDown();
    }

    // What the help window shows once it has loaded: the page's file and
    // place, and the title of the document the engine shows ("" when no
    // window or no page loaded).
    struct Shown {
        QString page;
        QString place;
        QString title;
    };
    // The page it shows once the engine has it: a new document once it has
    // loaded; a place on the document shown (SameDocument) once the engine
    // has scrolled there, which loads nothing.
    Shown WaitForPage(bool SameDocument = false)
    {
        HelpWindow *window = viewer.Window();
        if (!window)
            return {};
        HelpPage *page = window->fraHelp;
        QObject *enginePage = page->engine()->Page();
        const QUrl target = page->LoadedUrl();
        if (!SameDocument) {
            if (!WaitFor([this] { return !viewer.loads.isEmpty(); }) || !viewer.loads.first())
                return {};
        }
        if (!WaitFor([&] { return enginePage->property("url").toUrl() == target; }))
            return {};
        return {target.fileName(), target.fragment(), enginePage->property("title").toString()};
    }

    static QString TitleOfPage(const QString &page)
    {
        QFile f(GetHelpFolder() + page);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QRegularExpression(QStringLiteral("<title>([^<]*)</title>"))
            .match(QString::fromUtf8(f.readAll()))
            .captured(1);
    }
};

// Every topic the windows name shows in the help window, through the one
// route every Help button, menu item and key takes; none goes to the desktop.
TEST_F(HelpWindowTest, EveryTopicShowsInTheHelpWindow)
{
    HelpWindow *first = nullptr;
    QString previous;
    for (const QLatin1String &topic : HelpTopics::All) {
        SCOPED_TRACE(topic.data());
        const QString name = topic;
        const QString page = name.section(QLatin1Char('#'), 0, 0);
        const QString place = name.section(QLatin1Char('#'), 1);
        ShowHelpTopic(name);
        ASSERT_NE(viewer.Window(), nullptr);
        if (!first)
            first = viewer.Window();
        EXPECT_EQ(viewer.Window(), first) << "one help window serves every topic";
        const Shown shown = WaitForPage(page == previous);
        EXPECT_TRUE(viewer.Window()->isVisible());
        EXPECT_EQ(shown.page, page);
        EXPECT_EQ(shown.place, place);
        EXPECT_EQ(shown.title, TitleOfPage(page));
        previous = page;
    }
    EXPECT_EQ(viewer.Window()->windowTitle(), QStringLiteral("Vandor Relay Help"));
    KeepScreenshot(viewer.Window(), QStringLiteral("help_window"));
    EXPECT_TRUE(openedUrls.isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('|').toStdString();
}

// A new help window shows once its page has loaded, with the page: never as
// an empty frame while the engine prepares it. One already shown shows the
// next page at once.
TEST_F(HelpWindowTest, ANewHelpWindowShowsWithItsPage)
{
    // What the engine shows at the moment the window shows.
    struct ShowWatch : QObject {
        QString titleAtShow;
        bool shown = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && !shown) {
                shown = true;
                auto *window = static_cast<HelpWindow *>(watched);
                titleAtShow = window->fraHelp->engine()->Page()->property("title").toString();
            }
            return false;
        }
    } watch;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first help window" : "after it was closed");
        watch.shown = false;
        if (viewer.Window())
            viewer.Window()->close();
        QCoreApplication::processEvents();
        ShowHelpTopic(HelpTopics::OptionsSending);
        ASSERT_NE(viewer.Window(), nullptr);
        viewer.Window()->installEventFilter(&watch);
        EXPECT_FALSE(viewer.Window()->isVisible()) << "not before its page has loaded";
        EXPECT_EQ(WaitForPage().page, QStringLiteral("index21.htm"));
        EXPECT_TRUE(viewer.Window()->isVisible());
        EXPECT_TRUE(watch.shown);
        EXPECT_EQ(watch.titleAtShow, TitleOfPage(QStringLiteral("index21.htm")));
    }
    KeepScreenshot(viewer.Window(), QStringLiteral("help_window_shown"));

    // Shown already: the next page shows in it at once.
    ShowHelpTopic(HelpTopics::OptionsInbox);
    EXPECT_TRUE(viewer.Window()->isVisible());
    EXPECT_EQ(WaitForPage().page, QStringLiteral("index18.htm"));
}

// The main window's Help menu, F1 and the Help and Tutorial buttons show
// their pages in the program.
TEST_F(HelpWindowTest, TheMainWindowsHelpCommandsShowTheirPages)
{
    const auto action = [this](const char *name) { return W().findChild<QAction *>(QString::fromLatin1(name)); };
    QToolBar *toolbar = W().Commands().tbrMain;
    const struct {
        const char *what;
        std::function<void()> act;
        const char *page;
    } cases[] = {
        {"Help > Help...", [&] { action("mnuHelpContents")->trigger(); }, "index1.htm"},
        {"F1", [&] { QTest::keyClick(&W(), Qt::Key_F1); }, "index1.htm"},
        {"Help > View Tutorial...", [&] { action("mnuTutorial")->trigger(); }, "index60.htm"},
        {"Help > Keyboard Shortcuts...", [&] { action("mnuShortcuts")->trigger(); }, "index70.htm"},
        {"toolbar Help", [&] { toolbar->findChild<QAction *>(QStringLiteral("tbiHelp"))->trigger(); }, "index1.htm"},
        {"toolbar Tutorial", [&] { toolbar->findChild<QAction *>(QStringLiteral("tbiTutorial"))->trigger(); },
         "index60.htm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // From the main window each time, the help window closed before.
        if (viewer.Window())
            viewer.Window()->close();
        QApplication::setActiveWindow(&W());
        QCoreApplication::processEvents();
        c.act();
        ASSERT_NE(viewer.Window(), nullptr);
        EXPECT_EQ(WaitForPage().page, QString::fromLatin1(c.page));
        EXPECT_TRUE(viewer.Window()->isVisible());
    }
    EXPECT_TRUE(openedUrls.isEmpty());
}

// A modal dialog's Help shows the help window as the dialog's own, so that
// it takes the user's input while the dialog waits: the statistics window's
// and the Options dialog's.
TEST_F(HelpWindowTest, ADialogsHelpShowsOverTheModalDialog)
{
    QString statisticsPage;
    bool ownedByDialog = false;
    WhenShown<StatisticsDialog>([&](StatisticsDialog &dialog) {
        QTest::mouseClick(dialog.btnHelp, Qt::LeftButton);
        if (viewer.Window()) {
            statisticsPage = WaitForPage().page;
            ownedByDialog = viewer.Window()->parentWidget() == &dialog && viewer.Window()->isVisible();
        }
        dialog.reject();
    });
    W().findChild<QAction *>(QStringLiteral("mnuStatistics"))->trigger();
    EXPECT_EQ(statisticsPage, QStringLiteral("index30.htm"));
    EXPECT_TRUE(ownedByDialog);

    // The help window went with the dialog; the Options dialog's Help
    // brings it back for the page of the options shown.
    QString optionsPage;
    ownedByDialog = false;
    WhenShown<OptionsDialog>([&](OptionsDialog &dialog) {
        QTest::mouseClick(dialog.btnHelp, Qt::LeftButton);
        if (viewer.Window()) {
            optionsPage = WaitForPage().page;
            ownedByDialog = viewer.Window()->parentWidget() == &dialog && viewer.Window()->isVisible();
            KeepScreenshot(viewer.Window(), QStringLiteral("help_window_of_options"));
        }
        dialog.reject();
    });
    W().findChild<QAction *>(QStringLiteral("mkOptions"))->trigger();
    EXPECT_EQ(optionsPage, QStringLiteral("index26.htm"));
    EXPECT_TRUE(ownedByDialog);
    EXPECT_TRUE(openedUrls.isEmpty());
}

// Esc closes the help window, with the focus on its page as after a click
// into it, and only the help window: the main window, and a modal dialog
// whose help it shows, stay.
TEST_F(HelpWindowTest, EscapeClosesTheHelpWindowOnly)
{
    auto escapeInHelp = [this] {
        QPointer<HelpWindow> help = viewer.Window();
        if (!help || WaitForPage().page.isEmpty())
            return false;
        help->activateWindow();
        if (!QTest::qWaitForWindowActive(help))
            return false;
        QWidget *page = help->fraHelp->focusProxy() ? help->fraHelp->focusProxy() : help->fraHelp;
        page->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help.data(), Qt::Key_Escape);
        return WaitFor([&] { return help.isNull() || !help->isVisible(); });
    };

    QApplication::setActiveWindow(&W());
    QTest::keyClick(&W(), Qt::Key_F1);
    EXPECT_TRUE(escapeInHelp());
    EXPECT_TRUE(W().isVisible());

    bool closed = false, dialogStays = false;
    WhenShown<OptionsDialog>([&](OptionsDialog &dialog) {
        QTest::mouseClick(dialog.btnHelp, Qt::LeftButton);
        closed = escapeInHelp();
        QCoreApplication::processEvents();
        dialogStays = dialog.isVisible();
        dialog.reject();
    });
    W().findChild<QAction *>(QStringLiteral("mkOptions"))->trigger();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogStays);
}

} // namespace
