/*
 * Tests that forwarding from the main window turns the selected Inbox messages into Outbox rows
 * and takes them out of the Inbox. The fixture starts the program, fills the Inbox with three
 * messages and selects two, so the message left over shows that only the selection was forwarded.
 * The tests then go through the drop-down, the recipients dialog and real mouse clicks on the
 * toolbar, and check the result by counting database rows and reading the recent recipients in the
 * options. Menus and modal windows block the caller, so timers started beforehand operate them.
 */
#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "platform/Table.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "shared/ui/GlyphButton.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MessageGridModel.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// The main window's Forward button and its quick-forward drop-down.
class ForwardCommandTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so this stops before the
        // window and the tables are used.
        if (HasFatalFailure())
            return;
        for (const char *subject : {"first", "second", "third"})
            AddMessage(theDataModule->tblInbox, MessageRow(QStringLiteral("client@example.com"), QString::fromLatin1(subject)));
        MainWindow &w = W();
        w.SetCurrentMode(MainWindow::mmInbox);
        w.ShowCurrentMode(true);
        QTreeView *grid = w.dxgMessages;
        auto *model = static_cast<TableGridModel *>(grid->model());
        model->Refresh();
        const int subject = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
        grid->selectionModel()->clearSelection();
        // Selects by subject and not by row number, so the grid's sort order does not matter.
        // "third" stays unselected and is the one message expected to remain in the Inbox.
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->CellText(row, subject) != QStringLiteral("third"))
                grid->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(w.SelectedCount(), 2);
        prompter.clear();
    }
    int Count(const QString &sql)
    {
        // The argument follows FROM as it stands, so it can be a bare table name or a table with a
        // WHERE clause.
        return theDataModule->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt();
    }
};

TEST_F(ForwardCommandTest, AQuickEntryOfTheDropDownForwardsTheSelectedMessages)
{
    Options().lbxForwards = {QStringLiteral("{Team} a@example.com,b@example.com")};
    Options().RecentFwd = {QStringLiteral("old@example.com")};
    auto *menu = objects.theMainWindow->findChild<QMenu *>(QStringLiteral("popForward"));
    ASSERT_NE(menu, nullptr);
    QAction *button = objects.theMainWindow->findChild<QAction *>(QStringLiteral("tbitForward"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), menu);
    // The menu is never really opened here; sending its signal by hand lets the entries be built
    // without a popup that would wait for input.
    Q_EMIT menu->aboutToShow();
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"\"Team\" Group", "-", "old@example.com", "-", "Specify Recipients..."}));

    menu->actions().first()->trigger();
    EXPECT_EQ(Count(QStringLiteral("Outbox")), 2);
    // One row for each message, not for each recipient: two messages to two addresses give 2 rows,
    // not 4, and the comma of the entry has become a line break.
    EXPECT_EQ(Count(QStringLiteral("Outbox WHERE ToRecipients = 'a@example.com\r\nb@example.com'")), 2);
    EXPECT_EQ(Count(QStringLiteral("Inbox")), 1);
    // The entry used moves to the front in its full form, group name included, and the older one
    // follows.
    EXPECT_EQ(Options().RecentFwd,
              (QStringList{"{Team} a@example.com,b@example.com", "old@example.com"}));
}

TEST_F(ForwardCommandTest, TheButtonAsksForTheRecipients)
{
    QObject context;
    auto *timer = new QTimer(&context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, &context, [timer] {
        if (auto *dlg = qobject_cast<ForwardingRecipientsDialog *>(QApplication::activeModalWidget())) {
            // Stopped before typing, so that no later tick enters the address a second time.
            timer->stop();
            dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
            QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), QStringLiteral("helper@example.com"));
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        }
    });
    // Must run before the trigger, which does not return until the modal dialog is closed.
    timer->start();
    objects.theMainWindow->findChild<QAction *>(QStringLiteral("tbitForward"))->trigger();
    EXPECT_EQ(Count(QStringLiteral("Outbox WHERE ToRecipients = 'helper@example.com'")), 2);
    EXPECT_EQ(Count(QStringLiteral("Inbox")), 1);
    EXPECT_EQ(Options().RecentFwd, QStringList{QStringLiteral("helper@example.com")});
}

// The toolbar items with a menu open it from the arrow beside the button, as
// a click: Forward's arrow offers the Quick Forward list, Pending's its
// delays, Process Messages' its profiles. A click on the button itself does
// its command (Forward asks for the recipients).
TEST_F(ForwardCommandTest, TheArrowBesideAButtonOpensItsMenuAndTheButtonItsCommand)
{
    Options().lbxForwards = {QStringLiteral("{Team} a@example.com,b@example.com")};
    MainWindow &w = W();
    w.resize(1000, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The first showing opens the start view: back to the Inbox.
    w.SetCurrentMode(MainWindow::mmInbox);
    w.ShowCurrentMode(true);
    w.dxgMessages->setCurrentIndex(w.dxgMessages->model()->index(0, 0));
    ASSERT_EQ(w.SelectedCount(), 1);
    // The selection has just changed from two messages to one; the actions must be enabled for it,
    // as a disabled button ignores clicks.
    w.Commands().UpdateToolbarButtons();
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("tbrMain"));
    ASSERT_NE(bar, nullptr);
    // What a click on the action's button (on its arrow, or on the button
    // itself) opened: the menu shown, or the modal window, closed at once.
    const auto clickOn = [bar](QAction *action, bool arrow) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        EXPECT_NE(button, nullptr);
        // ASSERT cannot be used in a lambda that returns a value, hence the check and the plain
        // return.
        if (!button)
            return QString();
        QString opened;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                opened = popup->objectName();
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }
        });
        watch.start();
        // On a button 60 wide and 40 high, the arrow click lands at (56, 20) and the other at (20,
        // 8).
        const QPoint at = arrow ? QPoint(button->width() - 4, button->height() / 2) : QPoint(button->width() / 3, 8);
        // The menu and the dialog run their own loops until they are closed.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        return opened;
    };
    const struct {
        const char *action, *menu;
    } items[] = {{"tbitForward", "popForward"}, {"tbitPending", "popPending"}, {"tbitProcessMessages", "popProcessMessages"}};
    for (const auto &item : items) {
        SCOPED_TRACE(item.action);
        QAction *action = w.findChild<QAction *>(QLatin1String(item.action));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        EXPECT_EQ(clickOn(action, true), QLatin1String(item.menu));
    }
    KeepScreenshot(&w, QStringLiteral("toolbar-menu-arrows"));
    EXPECT_EQ(clickOn(w.findChild<QAction *>(QStringLiteral("tbitForward")), false),
              QStringLiteral("dlgForwardingAddress"));
    // Menus closed without a choice and a rejected dialog must forward nothing.
    EXPECT_EQ(Count(QStringLiteral("Outbox")), 0);
}
