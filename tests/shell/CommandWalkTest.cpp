// Every menu item and toolbar button of the main window in every view, and
// of the respond window, is chosen once as a user would choose it: each one
// opens a window, shows a message, changes what the program shows or holds,
// or is disabled. None may do nothing at all.
#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "platform/Clock.h"
#include "platform/ProgramServices.h"
#include "platform/Table.h"
#include "fields/ui/InsertFieldMenu.h"
#include "htmledit/ui/HtmlEditor.h"
#include "respond/EditorRoutines.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/MainServices.h"
#include "shell/MessageCommands.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MessageGridModel.h"
#include "WaitFor.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// An item is found again by the captions on its way: menus are rebuilt when
// they drop down, so the item itself may be a new object each time.
struct ItemPath {
    QString root;           // objectName of the menu or toolbar it starts from
    QStringList captions;   // the submenus' captions, then the item's
    QString Text() const { return root + QLatin1Char('/') + captions.join(QLatin1Char('/')); }
};

QString Caption(const QAction *a) { return a->text().isEmpty() ? a->objectName() : a->text(); }

// Drops the menu down as far as its rules go (the handlers of aboutToShow
// build and state its items) without showing it.
void DropDown(QMenu *menu)
{
    Q_EMIT menu->aboutToShow();
}

QAction *FindIn(const QList<QAction *> &actions, const QString &caption)
{
    for (QAction *a : actions)
        if (!a->isSeparator() && Caption(a) == caption)
            return a;
    return nullptr;
}

// The items under a menu, depth first; a submenu is walked, not chosen.
void Collect(QMenu *menu, const ItemPath &at, QList<ItemPath> &out)
{
    DropDown(menu);
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || (a->menu() && !a->isVisible()))
            continue;   // a hidden submenu is out of reach
        ItemPath p = at;
        p.captions << Caption(a);
        if (a->menu())
            Collect(a->menu(), p, out);
        else
            out << p;
    }
}

// The item of Path under Window: its menu, toolbar or tool button found by
// name (or the window's menu bar), each menu on the way dropped down.
// Reachable is false when a submenu on the way is hidden or disabled.
QAction *Resolve(QWidget *window, const ItemPath &path, bool *Reachable = nullptr)
{
    QList<QAction *> actions;
    if (QMenu *menu = window->findChild<QMenu *>(path.root)) {
        DropDown(menu);
        actions = menu->actions();
    } else if (QToolBar *bar = window->findChild<QToolBar *>(path.root)) {
        actions = bar->actions();
    } else if (QToolButton *button = window->findChild<QToolButton *>(path.root); button && button->menu()) {
        DropDown(button->menu());
        actions = button->menu()->actions();
    } else if (auto *main = qobject_cast<QMainWindow *>(window); main && path.root == QLatin1String("menuBar")) {
        actions = main->menuBar()->actions();
    }
    if (Reachable)
        *Reachable = true;
    QAction *a = nullptr;
    for (int i = 0; i < path.captions.size(); ++i) {
        a = FindIn(actions, path.captions[i]);
        if (!a)
            return nullptr;
        if (i + 1 < path.captions.size()) {
            if (!a->menu())
                return nullptr;
            if (Reachable && (!a->isVisible() || !a->isEnabled()))
                *Reachable = false;
            DropDown(a->menu());
            actions = a->menu()->actions();
        }
    }
    return a;
}

// What an item did, for the failure message and the record.
struct Outcome {
    QString path;
    QString what;   // "disabled", "hidden", "window X", "message", "help X", "changed", "nothing"
    bool chosen = false;   // the item was chosen (what says what it did)
};

// What a command may have done that a user sees or that the program keeps.
struct Observed {
    int messages = 0;
    int urls = 0;
    int helpPages = 0;
    QString data;
    QString view;
    bool operator==(const Observed &o) const
    {
        return messages == o.messages && urls == o.urls && helpPages == o.helpPages && data == o.data &&
               view == o.view;
    }
};

// Closes every window a command opens, modal or not, and names them.
class WindowCloser : public QObject {
public:
    WindowCloser()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before.insert(w);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Sweep(); });
        m_timer.start();
    }
    ~WindowCloser() override { m_timer.stop(); }

    // Closes what is open now; the modal one first.
    void Sweep()
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (!m_before.contains(modal)) {
                Close(modal);
                return;
            }
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !m_before.contains(w) && !qobject_cast<QMenu *>(w) &&
                !w->inherits("QTipLabel") && !w->inherits("QComboBoxPrivateContainer"))
                Close(w);
    }
    QStringList opened;

private:
    void Close(QWidget *w)
    {
        if (m_closing.contains(w))
            return;
        m_closing.insert(w);
        opened << QString::fromLatin1(w->metaObject()->className());
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [this, guard, w] {
            // A window shown again afterwards (one Sending Error window for
            // each failed message of a run) is closed again.
            m_closing.remove(w);
            if (!guard)
                return;
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
            if (guard && guard->isVisible())
                guard->close();
        });
    }
    QSet<QWidget *> m_before;
    QSet<QWidget *> m_closing;
    QTimer m_timer;
};

class CommandWalkTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(TempPath(QStringLiteral("cache"))));
        StartedProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        // No server anywhere: the commands that would reach one say so.
        Options().RetrieveMethod = RetrievalMethod::NotSpecified;
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server.clear();
        Options().CheckForInternetConnection = false;
        Options().ConfirmSingleItemDeletion = true;
        // The queued rows stay queued while the walk runs: no sending timer.
        Options().PauseMessageSending = true;
        W().resize(1000, 640);
        W().show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        StartedProgramTest::TearDown();
        qputenv("XDG_CACHE_HOME", m_savedCache);
    }
    MainWindowCommands &C() { return W().Commands(); }

    // A message from Ann with Subject (an Inbox one with Status; pending,
    // status 3, since before now) and Flag.
    void AddRow(Table *t, const QString &subject, int status = 0, int flag = 0)
    {
        MessageRow row(QStringLiteral("ann@example.com"), subject, status, m_now - 1, status == 3 ? m_now - 0.5 : 0);
        row.senderName = QStringLiteral("ANN LEE");
        row.body = QStringLiteral("Hello, where is my order?");
        AddMessage(t, row, FieldNames::Message::Flag, flag);
    }

    // The same rows before every command: what the last one deleted, moved
    // or marked is back.
    void Seed()
    {
        DataModule &dm = *theDataModule;
        dm.StartTransaction();
        auto commit = qScopeGuard([&dm] { dm.CommitTransaction(); });
        for (const QString &table : {TableNames::Inbox, TableNames::History, TableNames::Outbox, TableNames::Contacts})
            dm.DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + table);
        for (Table *t : {dm.tblInbox, dm.tblHistory, dm.tblOutbox, dm.tblContacts})
            t->Refresh();
        AddRow(dm.tblInbox, QStringLiteral("Unread question"), 0);
        AddRow(dm.tblInbox, QStringLiteral("Read question"), 1, 2);
        AddRow(dm.tblInbox, QStringLiteral("Another question"), 0);
        AddRow(dm.tblInbox, QStringLiteral("Pending question"), 3);
        AddRow(dm.tblInbox, QStringLiteral("Second pending question"), 3);
        AddRow(dm.tblHistory, QStringLiteral("Answered"));
        AddRow(dm.tblHistory, QStringLiteral("Answered too"));
        AddRow(dm.tblOutbox, QStringLiteral("Queued reply"));
        AddRow(dm.tblOutbox, QStringLiteral("Second queued reply"));
        for (const char *address : {"ann@example.com", "bob@example.com"}) {
            Table *c = dm.tblContacts;
            c->Append();
            c->FieldByName(FieldNames::Contacts::Email).SetAsString(QString::fromLatin1(address));
            c->FieldByName(FieldNames::Contacts::FullName).SetAsString(QStringLiteral("ANN LEE"));
            c->FieldByName(FieldNames::Contacts::FirstName).SetAsString(QStringLiteral("ANN"));
            c->FieldByName(FieldNames::Contacts::LastName).SetAsString(QStringLiteral("LEE"));
            c->FieldByName(FieldNames::Contacts::RecordDate).SetAsDateTime(m_now - 1);
            c->FieldByName(FieldNames::Contacts::UserSentDate).SetAsDateTime(m_now - 1);
            c->Post();
        }
    }

    // The view of Mode with its first row the one selected row.
    void Show(int mode, bool full = true)
    {
        Options().PauseMessageSending = true;
        W().tmrSendMessages->stop();
        W().tmrRetrieveMessages->stop();
        if (C().InTray())
            C().pukOpenQVMClick();
        if (!W().isVisible())
            W().show();
        W().SetCurrentMode(mode);
        if (full)
            W().ShowCurrentMode(true);
        W().UpdateDisplay(true);
        if (auto *grid = qobject_cast<QTreeView *>(W().GetCurrentGrid())) {
            grid->selectionModel()->clearSelection();
            if (grid->model()->rowCount() > 0) {
                const QModelIndex first = grid->model()->index(0, 0);
                grid->selectionModel()->setCurrentIndex(
                    first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
        C().UpdateToolbarButtons();
        QCoreApplication::processEvents();
    }

    // The rows of a table as text, read beside the table's cursor (a refresh
    // of the cursor would reset the grid and lose its selection).
    static QString TableText(const QString &table, const QStringList &fields)
    {
        QStringList parts;
        for (const QString &f : fields)
            parts << QStringLiteral("IFNULL(\"%1\",'')").arg(f);
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT group_concat(%1, ';') FROM (SELECT * FROM \"%2\" ORDER BY \"Index\")")
                             .arg(parts.join(QStringLiteral("||','||")), table))
            .toString();
    }

    Observed Observe()
    {
        Observed o;
        o.messages = prompter.calls().size();
        o.urls = openedUrls.size();
        o.helpPages = helpPages.size();
        // The data: the rows of each table and what commands change on them.
        const QStringList message{FieldNames::Message::Subject, FieldNames::Message::Flag};
        o.data = TableText(TableNames::Inbox, message + QStringList{FieldNames::Inbox::Status,
                                                                   FieldNames::Inbox::PendingDueDate}) +
                 QLatin1Char('|') + TableText(TableNames::History, message) + QLatin1Char('|') +
                 TableText(TableNames::Outbox, message) + QLatin1Char('|') +
                 TableText(TableNames::Contacts, {FieldNames::Contacts::Email, FieldNames::Contacts::FullName});
        // The view: mode, panes, grid options, the grid's columns, order and selection.
        QString v = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(W().GetCurrentMode())
                        .arg(W().ReadingPaneStatus())
                        .arg(W().GetAutoPreview())
                        .arg(Options().AutoResizeColumnsToFit)
                        .arg(W().GetShowGroupPanel())
                        .arg(Options().PauseMessageSending)
                        .arg(C().InTray())
                        .arg(W().isVisible())
                        .arg(W().SelectedCount());
        if (auto *grid = qobject_cast<QTreeView *>(W().GetCurrentGrid())) {
            auto *model = static_cast<TableGridModel *>(grid->model());
            for (int i = 0; i < model->Columns().size(); ++i)
                v += grid->header()->isSectionHidden(i) ? QLatin1Char('-') : QLatin1Char('+');
            for (const auto &s : model->SortColumns())
                v += QStringLiteral(" s%1%2").arg(s.column).arg(s.descending ? QLatin1Char('d') : QLatin1Char('a'));
            for (const int g : model->GroupColumns())
                v += QStringLiteral(" g%1").arg(g);
        }
        o.view = v;
        return o;
    }

    QAction *Resolve(const ItemPath &path) { return ::Resolve(&W(), path); }

    // The main window's items: the menu bar's menus, the toolbar's buttons
    // with their drop-down menus, and the grid's menu.
    QList<ItemPath> MainWindowItems()
    {
        QList<ItemPath> items;
        for (QAction *top : W().menuBar()->actions())
            if (top->menu())
                Collect(top->menu(), ItemPath{QStringLiteral("menuBar"), {Caption(top)}}, items);
        QToolBar *bar = C().tbrMain;
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            items << ItemPath{bar->objectName(), {Caption(a)}};
            // The menu of a hidden button is out of reach too.
            if (a->menu() && a->isVisible())
                Collect(a->menu(), ItemPath{bar->objectName(), {Caption(a)}}, items);
        }
        // The grid's menu, where there is a grid to click.
        if (W().GetCurrentGrid())
            Collect(C().popRightClick, ItemPath{C().popRightClick->objectName(), {}}, items);
        return items;
    }

    // Chooses Item and tells what it did: the windows it opened (closed again
    // at once), a message, a web page, a change of the data or of what the
    // windows show (View), or the choice it shows as checked (Again finds
    // the item once more); "nothing" when none of these.
    QString Act(QAction *item, const std::function<QString()> &View, const std::function<QAction *()> &Again,
                int SettleMs = 0)
    {
        const Observed before = Observe();
        const QString shownBefore = View();
        const bool checkable = item->isCheckable();
        const auto showsChoice = [&] {
            QAction *again = checkable ? Again() : nullptr;
            return again && again->isChecked();
        };
        QStringList opened;
        {
            WindowCloser closer;
            item->trigger();
            // The command's first effect, however late it comes (a window
            // opened once its work is done, on a busy machine); the bound
            // only ends the wait for a command that does nothing.
            WaitFor(
                [&] {
                    closer.Sweep();
                    return !closer.opened.isEmpty() || !(Observe() == before) || View() != shownBefore ||
                           showsChoice();
                },
                20000);
            // Windows the command opened close; what it started settles.
            for (int i = 0; i < 4; ++i) {
                QTest::qWait(20);
                closer.Sweep();
            }
            WaitFor([] { return !QApplication::activeModalWidget(); }, 20000);
            // What the command started (a message loading into an editor) ends.
            if (SettleMs > 0) {
                QTest::qWait(SettleMs);
                closer.Sweep();
                WaitFor([] { return !QApplication::activeModalWidget(); }, 20000);
            }
            QCoreApplication::processEvents();
            opened = closer.opened;
        }
        const bool checked = showsChoice();
        const Observed after = Observe();
        const QString shownAfter = View();
        if (!opened.isEmpty())
            return QStringLiteral("window ") + opened.join(QLatin1Char(','));
        if (after.messages != before.messages)
            return QStringLiteral("message: ") + prompter.calls().at(before.messages).text.left(60);
        if (after.urls != before.urls)
            return QStringLiteral("opened ") + openedUrls.last().toString();
        if (after.helpPages != before.helpPages)
            return QStringLiteral("help ") + helpPages.last().fileName();
        if (shownAfter == QLatin1String("closed") && shownBefore != shownAfter)
            return QStringLiteral("closed the window");
        if (after.data != before.data || after.view != before.view || shownAfter != shownBefore)
            return QStringLiteral("changed");
        if (checked)
            return QStringLiteral("checked");
        return QStringLiteral("nothing");
    }

    // How a walk chooses an item.
    struct Choice {
        QString label;                   // what the record calls it (the path's text when empty)
        std::function<QString()> view;   // what the window shows (Act's View); nothing when empty
        int settleMs = 0;                // Act's SettleMs
        // Runs first when a user can choose the item: gives it something to
        // do ("" back), or tells what it does that the walk cannot see (the
        // item is not chosen then).
        std::function<QString()> prepare;
    };

    // The item of Path under Window chosen as a user chooses it: what it did
    // (Act), or why a user cannot choose it ("disabled (its submenu)",
    // "hidden", "disabled"). What is empty when there is no such item (a
    // dynamic one the fresh rows do not bring back).
    Outcome Choose(QWidget *window, const ItemPath &path, const Choice &how)
    {
        Outcome outcome{how.label.isEmpty() ? path.Text() : how.label, QString()};
        bool reachable = true;
        QAction *item = ::Resolve(window, path, &reachable);
        if (!item)
            return outcome;
        if (!reachable)
            outcome.what = QStringLiteral("disabled (its submenu)");
        else if (!item->isVisible())
            outcome.what = QStringLiteral("hidden");
        else if (!item->isEnabled())
            outcome.what = QStringLiteral("disabled");
        if (!outcome.what.isEmpty())
            return outcome;
        if (how.prepare) {
            outcome.what = how.prepare();
            if (!outcome.what.isEmpty())
                return outcome;
            // What it was given to do enables it (the menus are built anew).
            if (!WaitFor([&] { return (item = ::Resolve(window, path)) && item->isEnabled(); }, 20000)) {
                ADD_FAILURE() << outcome.path.toStdString() << " stays disabled once prepared";
                outcome.what = QStringLiteral("disabled once prepared");
                return outcome;
            }
        }
        fprintf(stderr, "walk: %s\n", qPrintable(outcome.path));
        const std::function<QString()> view = how.view ? how.view : [] { return QString(); };
        outcome.what = Act(
            item, view, [window, &path] { return window->window()->isVisible() ? ::Resolve(window, path) : nullptr; },
            how.settleMs);
        outcome.chosen = true;
        return outcome;
    }

    // The key of the first Inbox message, focused in the main window's grid
    // as a user opens the respond window on it.
    qint64 FirstInboxKey()
    {
        Show(MainWindow::mmInbox, false);
        return W().MessagesModel()->KeyOfRow(0);
    }

    // The record of a walk, for a reader of the test's output.
    // Keeps what each command did, as Name in the VR_SCREENSHOTS folder
    // beside the pictures, for a look; nothing without it.
    static void Record(const QString &name, const QList<Outcome> &outcomes)
    {
        const QString folder = qEnvironmentVariable("VR_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QFile record(folder + QLatin1Char('/') + name);
        if (record.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const Outcome &o : outcomes)
                record.write((o.path + QStringLiteral(" -> ") + o.what + QLatin1Char('\n')).toUtf8());
    }

    QByteArray m_savedCache;
    // The rows' dates: the same in every seeding.
    const SerialDateTime m_now = Now();
};


// The walk of the main window, one view at a time: each view is a case of
// its own, so the views can be walked side by side.
class MainWindowWalk : public CommandWalkTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowWalk, EveryCommandOfTheViewActsOrIsDisabled)
{
    // Ends the run: chosen on its own (ExitClosesTheMainWindow).
    const QStringList endsTheRun{QStringLiteral("menuBar/File/Exit")};
    QList<Outcome> outcomes;
    const int mode = GetParam();
    {
        Seed();
        Show(mode);
        Observed base = Observe();
        const QList<ItemPath> items = MainWindowItems();
        ASSERT_GT(items.size(), 30) << mode;
        for (const ItemPath &path : items) {
            if (endsTheRun.contains(path.Text()))
                continue;
            // What the last command changed is put back.
            const Observed now = Observe();
            if (now.data != base.data)
                Seed();
            if (now.data != base.data || now.view != base.view) {
                // The mode and the one selected row; grid options stay as the
                // last command left them.
                Show(mode, false);
                base.view = Observe().view;
            }
            prompter.clear();
            QElapsedTimer took;
            took.start();
            Choice how;
            how.label = QStringLiteral("mode %1: ").arg(mode) + path.Text();
            Outcome outcome = Choose(&W(), path, how);
            if (outcome.what.isEmpty())
                continue;
            if (outcome.chosen)
                outcome.what += QStringLiteral(" (%1 ms)").arg(took.elapsed());
            outcomes << outcome;
            EXPECT_FALSE(outcome.what.startsWith(QLatin1String("nothing"))) << outcome.path.toStdString();
        }
    }
    Record(QStringLiteral("command_walk_main_%1.txt").arg(mode), outcomes);
    // The view offered plenty to choose (the fewest, the help view, offers
    // about forty commands).
    int chosen = 0;
    for (const Outcome &o : outcomes)
        chosen += o.what != QLatin1String("hidden") && o.what != QLatin1String("disabled") ? 1 : 0;
    EXPECT_GT(chosen, 20);
}

INSTANTIATE_TEST_SUITE_P(EveryView, MainWindowWalk, ::testing::Range(int(MainWindow::mmMessageCenter), int(MainWindow::mmHelp) + 1));

// "Exit" closes the window for real.
TEST_F(CommandWalkTest, ExitClosesTheMainWindow)
{
    Seed();
    theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM Outbox"));
    theDataModule->tblOutbox->Refresh();
    Show(MainWindow::mmMessageCenter);
    QAction *exitItem = Resolve(ItemPath{QStringLiteral("menuBar"), {QStringLiteral("File"), QStringLiteral("Exit")}});
    ASSERT_NE(exitItem, nullptr);
    exitItem->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(W().isVisible());
}

// The respond window on a reply to the first Inbox message, with its editors ready.
class RespondWalk {
public:
    explicit RespondWalk(qint64 message)
    {
        window = std::make_unique<RespondWindow>();
        RespondRequest request;
        request.Mode = rmReply;
        request.SourceTable = theDataModule->tblInbox;
        request.MessageIndex = message;
        window->Prepare(request);
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        // The reply's editor, and those that show the original message and
        // the search's message, each with its document loaded (and its
        // toolbar showing the state at its caret).
        ready = WaitFor(
            [this] {
                for (const MessageEditorFrame *editor : window->findChildren<MessageEditorFrame *>())
                    if (!editor->IsHTMLEditorReady())
                        return false;
                return true;
            },
            60000);
    }
    ~RespondWalk()
    {
        if (window) {
            window->hide();
            window.reset();
        }
        QCoreApplication::processEvents();
    }
    MessageEditorFrame *Editor() const { return window->ResponsePanel->Editor; }

    // The menus and toolbars of the window: its own layout menu, and the
    // composer's and the editor's toolbars and menus.
    QList<ItemPath> Items() const
    {
        QList<ItemPath> items;
        for (QToolBar *bar : window->findChildren<QToolBar *>()) {
            if (bar->objectName().isEmpty())
                continue;
            for (QAction *a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                if (qobject_cast<QWidgetAction *>(a)) {
                    // A control on the toolbar: a button's menu is walked, a
                    // combo box is no command.
                    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                    if (button && button->menu() && !button->objectName().isEmpty())
                        Collect(button->menu(), ItemPath{button->objectName(), {}}, items);
                    continue;
                }
                // A button that only drops its menu down is no command itself.
                if (!a->menu() || a->menu()->menuAction() != a)
                    items << ItemPath{bar->objectName(), {Caption(a)}};
                if (a->menu())
                    Collect(a->menu(), ItemPath{bar->objectName(), {Caption(a)}}, items);
            }
        }
        Collect(window->popLayout, ItemPath{window->popLayout->objectName(), {}}, items);
        Collect(Editor()->popEditor, ItemPath{Editor()->popEditor->objectName(), {}}, items);
        return items;
    }

    // What the window shows: the message being written, the panels, the caption.
    QString View() const
    {
        if (!window->isVisible())
            return QStringLiteral("closed");
        ResponseComposer *panel = window->ResponsePanel;
        QString v = window->windowTitle() + QLatin1Char('|') + QString::number(window->GetCurrentMessageIndex()) +
                    QLatin1Char('|') + Editor()->GetEditorSource() + QLatin1Char('|') +
                    panel->RecipientsPanel->edtTo->text() + panel->RecipientsPanel->edtCC->text() +
                    panel->RecipientsPanel->edtBCC->text() + panel->RecipientsPanel->edtSubject->text() +
                    QLatin1Char('|') + QApplication::clipboard()->text();
        for (QDockWidget *dock : window->findChildren<QDockWidget *>())
            v += QStringLiteral(" %1:%2").arg(dock->objectName()).arg(dock->isVisible());
        for (QAction *a : window->findChildren<QAction *>())
            if (a->isCheckable())
                v += a->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        for (QWidget *w : window->findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && w->isVisibleTo(window.get()))
                v += QLatin1Char('.');
        return v;
    }

    std::unique_ptr<RespondWindow> window;
    bool ready = false;
};

// The walk of the respond window in four parts (every fourth command each),
// walked side by side: every command needs a fresh window.
class RespondWindowWalk : public CommandWalkTest, public ::testing::WithParamInterface<int> {
public:
    static constexpr int Parts = 4;
};

TEST_P(RespondWindowWalk, EveryCommandActsOrIsDisabled)
{
    const int part = GetParam();
    Seed();
    Show(MainWindow::mmInbox);
    QList<ItemPath> items;
    {
        RespondWalk walk(FirstInboxKey());
        ASSERT_TRUE(walk.ready);
        KeepScreenshot(walk.window.get(), QStringLiteral("command_walk_respond"));
        items = walk.Items();
    }
    ASSERT_GT(items.size(), 30);
    // Items whose effect the walk cannot see by itself: the expected effect,
    // or (none given) what is done first so that the item has something to do.
    const auto otherLayout = [](RespondWalk &walk) {
        QAction *preset = FindIn(walk.window->popLayout->actions(), QStringLiteral("Small Screen Layout 1"));
        ASSERT_NE(preset, nullptr);
        preset->trigger();
    };
    const struct {
        const char *endsWith;
        const char *expected;
        std::function<void(RespondWalk &)> prepare;
    } special[] = {
        // A field whose value for this message is empty inserts that empty value.
        {"(None)", "inserts an empty value", {}},
        // Undo needs an edit to undo: one is typed first.
        {"/Undo", "", [](RespondWalk &walk) { walk.Editor()->SetSelectedText(QStringLiteral("typed")); }},
        // The default layout is the one in use, and there is no change to undo:
        // another layout is chosen first.
        {"/Default Layout", "", otherLayout},
        {"/Undo Layout Changes", "", otherLayout},
    };
    QList<Outcome> outcomes;
    for (int at = part; at < items.size(); at += RespondWindowWalk::Parts) {
        const ItemPath &path = items.at(at);
        Seed();
        prompter.clear();
        RespondWalk walk(FirstInboxKey());
        ASSERT_TRUE(walk.ready) << path.Text().toStdString();
        // Some text to act on, selected, and other text on the clipboard.
        walk.Editor()->HTMLEditor->SelectAll();
        QApplication::clipboard()->setText(QStringLiteral("Text from the clipboard"));
        QCoreApplication::processEvents();
        Choice how;
        how.view = [&walk] { return walk.View(); };
        how.settleMs = 300;
        for (const auto &entry : special)
            if (path.Text().endsWith(QLatin1String(entry.endsWith))) {
                how.prepare = [&walk, &entry] {
                    if (entry.prepare)
                        entry.prepare(walk);
                    return QString::fromLatin1(entry.expected);
                };
                break;
            }
        const Outcome outcome = Choose(walk.window.get(), path, how);
        if (outcome.what.isEmpty())
            continue;
        outcomes << outcome;
        EXPECT_NE(outcome.what, QStringLiteral("nothing")) << outcome.path.toStdString();
    }
    Record(QStringLiteral("command_walk_respond_%1.txt").arg(part), outcomes);
}

INSTANTIATE_TEST_SUITE_P(InParts, RespondWindowWalk, ::testing::Range(0, RespondWindowWalk::Parts));

// The options menu of the message editor, as a host shows it that turns on
// all of its items (the respond window itself shows none): every item acts,
// and the two personalization dialogs open.
TEST_F(CommandWalkTest, EveryEditorOptionsCommandActsOrIsDisabled)
{
    const unsigned allItems = eoiEncoding | eoiPersonalization | eoiAttachFiles | eoiImageAndLink;
    Seed();
    Show(MainWindow::mmInbox);
    QList<ItemPath> items;
    {
        RespondWalk walk(FirstInboxKey());
        ASSERT_TRUE(walk.ready);
        walk.Editor()->SetOptionItems(allItems);
        Collect(walk.Editor()->popOptions, ItemPath{walk.Editor()->popOptions->objectName(), {}}, items);
    }
    ASSERT_GE(items.size(), 15);
    const struct {
        const char *endsWith;
        const char *outcome;
    } dialogs[] = {
        {"/Edit Default Field Values...", "window DefaultFieldValuesDialog"},
        {"/Insert Conditional Text...", "window ConditionalTextDialog"},
    };
    QList<Outcome> outcomes;
    int dialogsSeen = 0;
    for (const ItemPath &path : items) {
        Seed();
        prompter.clear();
        RespondWalk walk(FirstInboxKey());
        ASSERT_TRUE(walk.ready) << path.Text().toStdString();
        MessageEditorFrame *editor = walk.Editor();
        editor->SetOptionItems(allItems);
        // A field for the default values to list, selected, and other text
        // on the clipboard.
        editor->HTMLEditor->SelectAll();
        editor->SetSelectedText(QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%"));
        editor->HTMLEditor->SelectAll();
        QApplication::clipboard()->setText(QStringLiteral("Text from the clipboard"));
        QCoreApplication::processEvents();
        Choice how;
        how.view = [&walk] { return walk.View(); };
        how.settleMs = 300;
        const Outcome outcome = Choose(editor, path, how);
        ASSERT_FALSE(outcome.what.isEmpty()) << path.Text().toStdString() << " is not there";
        outcomes << outcome;
        if (!outcome.chosen)
            continue;
        EXPECT_NE(outcome.what, QStringLiteral("nothing")) << outcome.path.toStdString();
        for (const auto &dialog : dialogs)
            if (outcome.path.endsWith(QLatin1String(dialog.endsWith))) {
                EXPECT_EQ(outcome.what, QString::fromLatin1(dialog.outcome));
                ++dialogsSeen;
            }
    }
    EXPECT_EQ(dialogsSeen, 2);
    Record(QStringLiteral("command_walk_editor_options.txt"), outcomes);
}

// The insert-field popup the main window lends to edits of other windows:
// each item opens its dialog or the help on fields.
TEST_F(CommandWalkTest, EveryInsertFieldPopupCommandActs)
{
    QWidget owner;
    auto *target = new QLineEdit(QStringLiteral("Hello ,"), &owner);
    auto *button = new QPushButton(QStringLiteral("Field..."), &owner);
    owner.show();
    ShowInsertFieldPopup(button, target, {QStringLiteral("Order")});
    QMenu *menu = Services().insertFieldPopup->popInsertField;
    ASSERT_TRUE(menu->isVisible());
    menu->hide();
    QList<ItemPath> items;
    Collect(menu, ItemPath{menu->objectName(), {}}, items);
    const QStringList expected{QStringLiteral("window SelectFieldDialog"), QStringLiteral("window ConditionalTextDialog"),
                               QStringLiteral("help index11.htm")};
    QStringList outcomes;
    for (const ItemPath &path : items) {
        QAction *item = nullptr;
        for (QAction *a : menu->actions())
            if (Caption(a) == path.captions.last())
                item = a;
        ASSERT_NE(item, nullptr) << path.Text().toStdString();
        outcomes << Act(
            item, [target] { return target->text(); }, [item] { return item; });
    }
    EXPECT_EQ(outcomes, expected);
}

// A command that acts late (its window opens once its work is done, long
// after the walk's own settling on a busy machine) is seen acting.
TEST_F(CommandWalkTest, ACommandThatActsLateIsSeenActing)
{
    QAction late(QStringLiteral("Late"));
    QObject::connect(&late, &QAction::triggered, &late, [&late] {
        QTimer::singleShot(500, &late, [] {
            QDialog dialog;
            dialog.exec();
        });
    });
    EXPECT_EQ(Act(&late, [] { return QString(); }, [&late] { return &late; }), QStringLiteral("window QDialog"));
}

// The program's message commands reach the user's mail account when they
// mark a message read: with the account's server not answering, the user
// is told that the mark did not reach it.
TEST_F(CommandWalkTest, ReadMarksGoToTheMailAccount)
{
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().ImapServer.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.Port = 1;   // nothing listens there
    Options().ImapServer.UseSSL = false;
    Options().ImapServer.UserName = QStringLiteral("ann");
    Options().ImapServer.Password = QStringLiteral("secret");
    prompter.clear();
    EXPECT_FALSE(Services().messageCommands->MarkMailAccountMessage(QStringLiteral("INBOX/1/5"), true));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("Vandor Relay was unable to mark the current message in your mail account as read")))
        << prompter.messages().first().toStdString();

    // A message of the local Maildir is marked there, whatever the account.
    const QString maildir = TempPath(QStringLiteral("Maildir"));
    for (const char *sub : {"/cur", "/new", "/tmp"})
        QDir().mkpath(maildir + QLatin1String(sub));
    ASSERT_TRUE(WriteTestFile(maildir + QStringLiteral("/new/1700000001.M1P1.host"), "Subject: one\r\n\r\nHello\r\n"));
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    Options().MaildirPath = maildir;
    prompter.clear();
    EXPECT_TRUE(Services().messageCommands->MarkMailAccountMessage(QStringLiteral("maildir/1700000001.M1P1.host"), true));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(maildir + QStringLiteral("/cur/1700000001.M1P1.host:2,S")));
}

} // namespace
