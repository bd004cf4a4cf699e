// F1 in a window that has a Help button (or Help toolbar item) opens the page
// that the button opens, wherever the focus is in the window; for the Options
// dialog, on every page.
#include "ShellFixture.h"
#include "WaitFor.h"
#include "WhenShown.h"
#include "exchange/ui/ExportWizard.h"
#include "exchange/ui/ImportWizard.h"
#include "fields/ui/ConditionalTextDialog.h"
#include "fields/ui/DefaultFieldValuesDialog.h"
#include "fields/ui/QuickTextWizard.h"
#include "fields/ui/ResponseListEditor.h"
#include "fields/ui/ResponseWizard.h"
#include "fields/ui/SelectFieldDialog.h"
#include "fields/ui/SpecifyTextDialog.h"
#include "mail/ui/PendingMessageDialog.h"
#include "mail/ui/RuleDialog.h"
#include "records/ui/ContactRecordDialog.h"
#include "records/ui/ProductWizard.h"
#include "records/ui/ProfileWizard.h"
#include "records/ui/StatisticsDialog.h"
#include "respond/ui/BodyEditorDialog.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "respond/ui/MessageEditorFrame.h"
#include "data/DataModule.h"
#include "settings/HelpTopics.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "settings/ui/SetupWizardDialog.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/OptimizeDatabaseDialog.h"
#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QApplication>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Asks a window for its help twice, by F1 and by its Help button or item, and compares the two
// answers. The pages come from help.pages, the fixture's record of pages asked for, so no help
// window has to open. Since the lists are compared whole, a route that opens nothing or opens a
// page twice fails just as a wrong page does.
class HelpKeyTest : public StartedProgramTest {
protected:
    // The pages asked for by F1, pressed where the focus is in Window, and
    // by its Help button or toolbar item.
    struct Asked {
        // One entry for each page asked for, as file name plus "#place" if the address has one.
        // Empty when that way of asking opened nothing.
        QStringList byKey, byButton;
    };
    // The window must already be shown: a Help button that is not visible is passed over. The
    // caller sets the focus beforehand if it matters where F1 is pressed.
    Asked AskHelp(QWidget *window)
    {
        Asked asked;
        // The window is made active and the events are run first, so that focus changes due to the
        // activation are over before the focus is read.
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        // Drops pages asked for earlier, which would otherwise count as F1's.
        help.pages.clear();
        // focusWidget() is null when no child of the window has been given the focus; the key then
        // goes to the window itself.
        QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_F1);
        for (const QUrl &page : std::as_const(help.pages))
            asked.byKey << page.fileName() + (page.hasFragment() ? QLatin1Char('#') + page.fragment() : QString());
        // Without this the page opened by F1 would be listed again under byButton.
        help.pages.clear();
        // A visible button goes first. With a hidden button, or none, the toolbar item is
        // triggered instead, and a window with neither leaves byButton empty.
        auto *button = window->findChild<QAbstractButton *>(QStringLiteral("btnHelp"));
        if (button && button->isVisible())
            button->click();
        else if (auto *item = window->findChild<QAction *>(QStringLiteral("tbiHelp")))
            item->trigger();
        for (const QUrl &page : std::as_const(help.pages))
            asked.byButton << page.fileName() + (page.hasFragment() ? QLatin1Char('#') + page.fragment() : QString());
        help.pages.clear();
        return asked;
    }
    // Opens the window Make makes and asks its help both ways.
    template <class W> Asked AskHelpOf(const std::function<W *()> &make)
    {
        // The window lives only for this call and is deleted on return, after close().
        std::unique_ptr<W> window(make());
        // The unique_ptr owns the window. If close() deleted it too, it would be deleted twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        QCoreApplication::processEvents();
        const Asked asked = AskHelp(window.get());
        window->close();
        return asked;
    }
    // For windows that can be made without arguments. W has to be named by the caller in both
    // forms, as it cannot be deduced from a lambda.
    template <class W> Asked AskHelpOf() { return AskHelpOf<W>([] { return new W; }); }
};

TEST_F(HelpKeyTest, F1OpensThePageOfTheHelpButtonInEveryWindow)
{
    // Each row holds a function and not a window, so a window is made only when its row is run and
    // is gone before the next one opens.
    const struct {
        const char *window;
        std::function<Asked()> ask;
        // A place within a page is part of the expected text: Conditional Text must give
        // "index11.htm#Conditional_text", while Select Field must give plain "index11.htm".
        const char *page;
    } windows[] = {
        {"Advanced Inbox Settings", [this] { return AskHelpOf<AdvancedRetrievalDialog>([] { return new AdvancedRetrievalDialog(0); }); },
         "index74.htm"},
        {"Advanced Sending Settings", [this] { return AskHelpOf<AdvancedSendingDialog>(); }, "index7.htm"},
        {"Responding Dialog Options", [this] { return AskHelpOf<RespondingOptionsDialog>(); }, "index29.htm"},
        // Not the first run: the wizard opens on the user's details, whose page it is.
        {"Setup Wizard", [this] { return AskHelpOf<SetupWizardDialog>(); }, "index651.htm"},
        {"Import Wizard", [this] { return AskHelpOf<ImportWizard>(); }, "index12.htm"},
        {"Export Wizard", [this] { return AskHelpOf<ExportWizard>(); }, "index14.htm"},
        {"Response Wizard", [this] { return AskHelpOf<ResponseWizard>(); }, "index4.htm"},
        {"Quick Text Wizard", [this] { return AskHelpOf<QuickTextWizard>(); }, "index17.htm"},
        {"Profile Wizard", [this] { return AskHelpOf<ProfileWizard>([] { return new ProfileWizard(true); }); },
         "index27.htm"},
        {"Product Wizard", [this] { return AskHelpOf<ProductWizard>([] { return new ProductWizard(true); }); },
         "index19.htm"},
        {"Conditional Text", [this] { return AskHelpOf<ConditionalTextDialog>(); }, "index11.htm#Conditional_text"},
        {"Default Field Values", [this] { return AskHelpOf<DefaultFieldValuesDialog>(); }, "index11.htm"},
        {"Select Field", [this] { return AskHelpOf<SelectFieldDialog>(); }, "index11.htm"},
        {"Specify Text", [this] { return AskHelpOf<SpecifyTextDialog>(); }, "index11.htm"},
        {"Move Message to Pending", [this] { return AskHelpOf<PendingMessageDialog>(); }, "index49.htm"},
        {"Pending Message Options", [this] { return AskHelpOf<PendingOptionsDialog>(); }, "index13.htm"},
        {"Create Rule", [this] { return AskHelpOf<RuleDialog>(); }, "index76.htm"},
        {"Contact Record",
         [this] { return AskHelpOf<ContactRecordDialog>([] { return new ContactRecordDialog(true, SmtpAddress()); }); },
         "index67.htm"},
        {"Statistics", [this] { return AskHelpOf<StatisticsDialog>(); }, "index30.htm"},
        {"Specify Forwarding Recipients", [this] { return AskHelpOf<ForwardingRecipientsDialog>(); }, "index23.htm"},
        {"Response list", [this] { return AskHelpOf<ResponseListEditor>(); }, "index4.htm"},
        {"Message editor", [this] { return AskHelpOf<BodyEditorDialog>(); }, "index1.htm"},
        {"View Message", [this] { return AskHelpOf<MessageViewWindow>(); }, "index61.htm"},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.window);
        const Asked asked = w.ask();
        // Compared with a list of one, so the button has to open exactly one page. This also keeps
        // the next check from passing on two empty lists unnoticed.
        EXPECT_EQ(asked.byButton, QStringList{QString::fromLatin1(w.page)});
        EXPECT_EQ(asked.byKey, asked.byButton);
    }
}

// The Options dialog's Help is the page of the options shown; so is F1's,
// also with the focus in a control of the page.
TEST_F(HelpKeyTest, F1InTheOptionsOpensThePageOfTheOptionsShown)
{
    // Indexed by the tab's position in pgcOptions. The loop below reads one entry for each of the
    // PageCount pages, so a page added to or moved in the dialog needs its entry added or moved
    // here.
    const char *pages[] = {"index26.htm", "index27.htm", "index19.htm", "index18.htm", "index20.htm",
                           "index25.htm", "index21.htm", "index24.htm", "index28.htm", "index16.htm"};
    OptionsDialog dlg;
    dlg.show();
    QTest::mouseClick(dlg.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);   // the Hidden page too
    for (int page = 0; page < OptionsDialog::PageCount; ++page) {
        SCOPED_TRACE(pages[page]);
        dlg.pgcOptions->setCurrentIndex(page);
        // Lets the page switch finish, since the search below takes only controls that are visible
        // by now.
        QCoreApplication::processEvents();
        // The focus in the first control of the page.
        for (QWidget *w : dlg.tabs[page]->findChildren<QWidget *>()) {
            // Labels and other widgets that take no focus are skipped, as are disabled or hidden
            // controls. If no control qualifies, the focus stays where it was and F1 is pressed
            // there.
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                // AskHelp reads the dialog's focusWidget(), so this choice decides which control
                // receives F1.
                w->setFocus();
                break;
            }
        }
        const Asked asked = AskHelp(&dlg);
        EXPECT_EQ(asked.byButton, QStringList{QString::fromLatin1(pages[page])});
        EXPECT_EQ(asked.byKey, asked.byButton);
    }
    dlg.reject();
}

// A dialog without a Help button opens its page on F1 all the same, with the
// focus on any of its controls.
TEST_F(HelpKeyTest, F1InTheOptimizeDatabaseDialogOpensItsPage)
{
    OptimizeDatabaseDialog dlg(TempPath(QStringLiteral("Settings.ini")));
    dlg.show();
    QCoreApplication::processEvents();
    // Confirms that there is no button to compare with, which is why only byKey is checked below.
    EXPECT_EQ(dlg.findChild<QAbstractButton *>(QStringLiteral("btnHelp")), nullptr);
    // The element type is spelled out so that pointers to different control classes can stand in
    // one list.
    for (QWidget *focus : std::initializer_list<QWidget *>{dlg.chkOptimize, dlg.chkDBLogs, dlg.btnOK}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        const Asked asked = AskHelp(&dlg);
        EXPECT_EQ(asked.byKey, QStringList{QStringLiteral("index31.htm")});
    }
    // F1 must not close the dialog, not even with the focus on its OK button.
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
}

// The respond window's toolbar Help, and F1 in its message editor.
TEST_F(HelpKeyTest, F1InTheRespondWindowOpensItsPage)
{
    // Gives the Inbox a message, so that there is a row to reply to.
    AddMessage(theDataModule->tblInbox,
               MessageRow(QStringLiteral("ann@example.com"), QStringLiteral("Refund request"), 0, 46000));
    W().SetCurrentMode(MainWindow::mmInbox);
    QAbstractItemView *grid = W().GetCurrentGrid();
    // Makes a cell of the first row current, so that Reply has a message to work on.
    grid->setCurrentIndex(grid->model()->index(0, 5));
    QCoreApplication::processEvents();
    // Filled in by the callback below. If the window never shows or its editor does not get ready,
    // both lists stay empty and the check of byButton fails.
    Asked asked;
    // Has to be set up before Reply is triggered, because the respond window is used and closed
    // from within this callback while the trigger is still running.
    WhenShown<RespondWindow>([&](RespondWindow &respond) {
        // ASSERT_TRUE leaves the callback at once when it fails. The guard rejects the window on
        // that way out too, so that it does not stay open.
        const auto close = qScopeGuard([&respond] { respond.reject(); });
        // The editor gets ready some time after the window shows, and F1 is to be pressed only
        // once it can take keys.
        ASSERT_TRUE(WaitFor([&] { return respond.ResponsePanel->Editor->IsHTMLEditorReady(); }));
        asked = AskHelp(&respond);
    });
    W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
    EXPECT_EQ(asked.byButton, QStringList{QStringLiteral("index9.htm")});
    EXPECT_EQ(asked.byKey, asked.byButton);
}

} // namespace
