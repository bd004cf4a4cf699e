#include "platform/FileFilterExtension.h"
#include "FixedClock.h"
#include "KeptScreenshot.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "WaitFor.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/ProgramServices.h"
#include "platform/ui/DialogPrompter.h"
#include <QApplication>
#include <QDateTime>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

TEST(ScriptedPrompterTest, ShortFormsRecordTextKindAndButtons)
{
    // Not passed to any of the calls below: constructing it puts it in place as the current
    // prompter, which the free functions use.
    ScriptedPrompter p;
    ShowMessage(QStringLiteral("plain"));
    ShowInfo(QStringLiteral("info"));
    ShowWarning(QStringLiteral("careful"));
    ShowError(QStringLiteral("failed"));
    // No answer was scripted, so the result is the default for Yes and No, which is Yes.
    EXPECT_EQ(MessageDlg(QStringLiteral("sure?"), MsgKind::Confirmation, mbYesNo, QStringLiteral("Cap")), mrYes);

    ASSERT_EQ(p.calls().size(), 5);
    EXPECT_EQ(p.messages(), (QStringList{"plain", "info", "careful", "failed", "sure?"}));
    // In the order of the calls above. ShowMessage carries the kind Custom, which sets it apart
    // from ShowInfo.
    const MsgKind kinds[] = {MsgKind::Custom, MsgKind::Information, MsgKind::Warning, MsgKind::Error,
                             MsgKind::Confirmation};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.calls().at(i).what, QStringLiteral("message"));
        EXPECT_EQ(p.calls().at(i).kind, kinds[i]) << i;
    }
    // The short forms take no buttons; ShowError offers OK alone.
    EXPECT_EQ(p.calls().at(3).buttons, MsgButtons(mbOK));
    EXPECT_EQ(p.calls().at(4).buttons, mbYesNo);
    EXPECT_EQ(p.calls().at(4).caption, QStringLiteral("Cap"));
}

TEST(ScriptedPrompterTest, ScriptedAnswersAreTakenInOrderThenDefaultsApply)
{
    ScriptedPrompter p;
    // Answers form a queue, and each box shown takes the next one.
    p.answer(mrNo);
    p.answer(mrCancel);
    p.answerCancel();
    EXPECT_EQ(MessageDlg(QStringLiteral("1"), MsgKind::Confirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(MessageDlg(QStringLiteral("2"), MsgKind::Confirmation, mbYesNoCancel), mrCancel);
    // A box closed without a button counts as Cancel.
    EXPECT_EQ(MessageDlg(QStringLiteral("3"), MsgKind::Confirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(p.pendingAnswers(), 0);

    // With no answer left, the first button in OK, Yes, No, Cancel ... order.
    struct Case { MsgButtons buttons; ModalResult expected; };
    // The order is fixed and does not depend on how the set was written: No comes before Cancel,
    // and Abort before Retry and Ignore. An empty set has no button to choose and gives mrNone.
    const Case cases[] = {
        {mbOK, mrOK}, {mbOKCancel, mrOK}, {mbYesNoCancel, mrYes}, {mbNo | mbCancel, mrNo},
        {mbAbort | mbRetry | mbIgnore, mrAbort}, {mbAll | mbNoToAll, mrAll}, {0, mrNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageDlg(QStringLiteral("d"), MsgKind::Warning, c.buttons), c.expected) << c.buttons;
}

TEST(ScriptedPrompterTest, AskYesNo)
{
    ScriptedPrompter p;
    // True without a scripted answer, since Yes is the first of the two buttons.
    EXPECT_TRUE(AskYesNo(QStringLiteral("Delete?")));
    p.answer(mrNo);
    EXPECT_FALSE(AskYesNo(QStringLiteral("Really?"), QStringLiteral("Confirm")));
    // Not one of the buttons offered, but what closing the box amounts to. Anything other than Yes
    // has to count as no, or closing a question could delete something.
    p.answer(mrCancel);
    EXPECT_FALSE(AskYesNo(QStringLiteral("Again?")));
    ASSERT_EQ(p.calls().size(), 3);
    EXPECT_EQ(p.calls().at(1).kind, MsgKind::Confirmation);
    EXPECT_EQ(p.calls().at(1).buttons, mbYesNo);
    EXPECT_EQ(p.calls().at(1).caption, QStringLiteral("Confirm"));
}

TEST(ScriptedPrompterTest, InputBoxesAndChoosers)
{
    ScriptedPrompter p;
    // Passed by reference: it holds the proposed text on the way in and the user's text on the way
    // out.
    QString value = QStringLiteral("old");
    p.answerText(QStringLiteral("new"));
    EXPECT_TRUE(Services().prompter->InputQuery(QStringLiteral("Cap"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, QStringLiteral("new"));
    p.answerCancel();
    EXPECT_FALSE(Services().prompter->InputQuery(QStringLiteral("Cap"), QStringLiteral("Name:"), value));
    // The queue is empty here. An input box then counts as cancelled, unlike a message box, which
    // falls back on its first button.
    EXPECT_FALSE(Services().prompter->InputQuery(QStringLiteral("Cap"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, QStringLiteral("new")) << "a cancelled input box leaves the value alone";

    // Queued for the four choosers below, in the order in which they are called.
    p.answerText(QStringLiteral("/tmp/a.txt"));
    p.answerFiles({QStringLiteral("/tmp/1"), QStringLiteral("/tmp/2")});
    p.answerText(QStringLiteral("/tmp/out.csv"));
    p.answerText(QStringLiteral("/tmp"));
    Prompter &pr = *Services().prompter;
    EXPECT_EQ(pr.OpenFile(QStringLiteral("Open"), QString(), QString()), QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(pr.OpenFiles(QStringLiteral("Many"), QString(), QString()),
              (QStringList{"/tmp/1", "/tmp/2"}));
    EXPECT_EQ(pr.SaveFile(QStringLiteral("Save"), QString(), QString(), QStringLiteral("x.csv")),
              QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(pr.ChooseFolder(QStringLiteral("Folder"), QString()), QStringLiteral("/tmp"));
    // Unscripted choosers are cancelled.
    EXPECT_TRUE(pr.OpenFile(QStringLiteral("Open"), QString(), QString()).isEmpty());
    EXPECT_TRUE(pr.OpenFiles(QStringLiteral("Many"), QString(), QString()).isEmpty());

    QStringList whats;
    for (const auto &c : p.calls())
        whats << c.what;
    // Nine calls: three input boxes, four choosers with an answer and two without. Cancelled ones
    // are recorded as well, so a test can tell that a box was shown.
    EXPECT_EQ(whats, (QStringList{"input", "input", "input", "open", "openmany", "save", "folder", "open",
                                  "openmany"}));
    EXPECT_EQ(p.calls().at(0).text, QStringLiteral("Name:"));
    EXPECT_EQ(p.calls().at(5).caption, QStringLiteral("Save"));
}

TEST(ScriptedPrompterTest, InstallsItselfAndRestoresThePreviousPrompter)
{
    // Whatever was installed before, which need not be a scripted prompter.
    Prompter *before = Services().prompter;
    {
        ScriptedPrompter outer;
        EXPECT_EQ(Services().prompter, &outer);
        {
            // Remembers the outer one and puts it back when destroyed, so prompters have to end in
            // the reverse order of their creation, as scopes make sure.
            ScriptedPrompter inner;
            EXPECT_EQ(Services().prompter, &inner);
        }
        EXPECT_EQ(Services().prompter, &outer);
    }
    EXPECT_EQ(Services().prompter, before);
}

TEST(PrompterTest, FileFiltersInTheOriginalFormBecomeQtFilters)
{
    // The input has pairs of caption and patterns, all parted by bars, with semicolons between
    // patterns; Qt wants "caption (patterns)" joined by ";;". "Documents|*.doc;*.rtf" has no
    // brackets, so its patterns are added. Where the caption ends in brackets, the given patterns
    // replace what they hold: "(*.csv, *.txt)" with "*.txt;*.csv" becomes "(*.txt *.csv)", in the
    // order of the patterns. Text already in Qt's form passes through, with commas between
    // patterns turned into spaces.
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*", "Text files (*.txt);;All files (*.*)"},
        {"Documents|*.doc;*.rtf", "Documents (*.doc *.rtf)"},
        {"CSV (*.csv)|*.csv", "CSV (*.csv)"},
        {"Images (*.png *.jpg)", "Images (*.png *.jpg)"},
        {"", ""},
        // Patterns a caption shows apart by commas: Qt matches the given ones.
        {"Supported File Types (*.xls, *.csv, *.txt)|*.xls;*.csv;*.txt|Microsoft Excel Files (*.xls)|*.xls|"
         "Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*",
         "Supported File Types (*.xls *.csv *.txt);;Microsoft Excel Files (*.xls);;"
         "Comma Separated Files (*.csv *.txt);;All Files (*)"},
        {"Comma Separated Files (*.csv, *.txt)|*.txt;*.csv", "Comma Separated Files (*.txt *.csv)"},
        {"Pages (*.htm, *.html);;Text (*.txt)", "Pages (*.htm *.html);;Text (*.txt)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The chooser of "Select a File to Import" lists the files each filter
// names, while its list of filters reads as the program wrote them.
TEST(DialogPrompterTest, AChooserListsTheFilesOfFiltersWhosePatternsAreApartByCommas)
{
    DialogPrompter dialogs;
    // Puts the real dialogs in place until the end of the test. It is declared after them and so
    // is undone before they are destroyed.
    ScopedService<Prompter> useDialogs(&ProgramServices::prompter, &dialogs);
    QTemporaryDir dir;
    // One file for each of the three import patterns, and d.doc, which the last filter alone lets
    // through.
    for (const char *name : {"a.csv", "b.xls", "c.txt", "d.doc"})
        ASSERT_TRUE(WriteTestFile(dir.path() + QLatin1Char('/') + QLatin1String(name), "x"));
    const QString filter = QStringLiteral(
        "Supported File Types (*.xls, *.csv, *.txt)|*.xls;*.csv;*.txt|Microsoft Excel Files (*.xls)|*.xls|"
        "Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*");

    // One list per filter, in the order of the filter text. The names are sorted, as the lambda
    // below sorts what it reads.
    const QList<QStringList> expected{{"a.csv", "b.xls", "c.txt"},
                                      {"b.xls"},
                                      {"a.csv", "c.txt"},
                                      {"a.csv", "b.xls", "c.txt", "d.doc"}};
    QStringList captions;
    QList<QStringList> listed;   // by filter
    // Returns nothing, because the ASSERT macros leave the function with a plain return.
    auto choose = [&]() {
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }, 10000));
        // Whatever the checks find, the chooser closes.
        auto close = qScopeGuard([dialog] { dialog->reject(); });
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a File to Import"));
        // These are the object names inside Qt's own file dialog, so the test depends on that
        // dialog being shown and not one of the desktop's.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < types->count(); ++i)
            captions << types->itemText(i);
        // Reads the rows below the view's root index, which is the folder on show; the model holds
        // more than that folder.
        auto shown = [&] {
            QStringList names;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                names << view->model()->index(r, 0, root).data().toString();
            names.sort();
            return names;
        };
        // Also bounded by the expected lists, so that a filter too many fails the comparison of
        // captions instead of reading past their end.
        for (int i = 0; i < types->count() && i < expected.size(); ++i) {
            // As the user chooses it in the list.
            types->setCurrentIndex(i);
            // Changing the index in code does not emit activated, which Qt keeps for a choice by
            // the user and which the dialog applies its filter on.
            Q_EMIT types->activated(i);
            // The folder is read and filtered in the background.
            WaitFor([&] { return shown() == expected.at(i); }, 10000);
            listed << shown();
            if (i == 2)
                KeepScreenshot(dialog, QStringLiteral("import-chooser-csv"));
        }
        // Back to the CSV filter, under which a.csv is listed, before its name is typed.
        types->setCurrentIndex(2);
        Q_EMIT types->activated(2);
        // The user types the name and presses Enter.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Enter closes the dialog by accepting it, so the guard must not reject it afterwards.
        // Until here it is still needed for the ASSERT above.
        close.dismiss();
        QTest::keyClicks(name, QStringLiteral("a.csv"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    // Started before OpenFile, which does not return until the chooser is closed. The callback
    // then runs inside the chooser's event loop.
    QTimer::singleShot(0, choose);
    const QString chosen = Services().prompter->OpenFile(QStringLiteral("Select a File to Import"), dir.path(), filter);

    // What the user reads keeps the commas and "(*.*)", although the filters given to Qt have
    // spaces and "(*)". The two forms are thus kept apart.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Supported File Types (*.xls, *.csv, *.txt)"),
                                     QStringLiteral("Microsoft Excel Files (*.xls)"),
                                     QStringLiteral("Comma Separated Files (*.csv, *.txt)"),
                                     QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(chosen, dir.path() + QStringLiteral("/a.csv"));
}

// A chooser whose caller names no folder (or a name without its folder)
// starts in the user's home folder, and after a pick in the folder picked
// in by a chooser of its kind; never in the folder the program was started
// from. A folder the caller names is kept, and a cancelled chooser changes
// nothing.
TEST(ScriptedPrompterTest, AChooserStartsAtHomeThenWhereTheUserLastPicked)
{
    // The current directory is moved to a fresh folder, so that a chooser starting there can be
    // told from one starting at home.
    QTemporaryDir work;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // Declared after the temporary folder and so run before its removal: the process is not left
    // in a folder that is gone.
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    const QString home = QDir::homePath();
    ASSERT_NE(home, QDir::currentPath());

    // Two rows share ChooserKind::Open, as choosing one file or several counts as the same kind. A
    // file leads to the folder that holds it; a picked folder is itself the start, without its
    // closing slash.
    struct Kind {
        const char *what;
        ChooserKind kind;
        const char *picked;   // what the user picks
        const char *folder;   // where the next chooser of the kind starts
    } const kinds[] = {
        {"open", ChooserKind::Open, "/srv/mail/export/Thanks.kqt", "/srv/mail/export"},
        {"openmany", ChooserKind::Open, "/srv/mail/many/a.gif", "/srv/mail/many"},
        {"save", ChooserKind::Save, "/srv/out/ann.txt", "/srv/out"},
        {"folder", ChooserKind::Folder, "/srv/records/", "/srv/records"},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        // A new prompter for each row. The second row expects home again although the first has
        // picked a file under the same kind, so the last folder has to belong to the prompter.
        ScriptedPrompter p;
        const QString what = QString::fromLatin1(k.what);
        // Opens the chooser that the row names and returns the folder recorded for it, which is
        // the one proposed and not the bare argument.
        const auto choose = [&](const QString &folder) {
            Prompter &pr = *Services().prompter;
            if (what == QLatin1String("open"))
                pr.OpenFile(QStringLiteral("Select a File to Import"), folder, QString());
            else if (what == QLatin1String("openmany"))
                pr.OpenFiles(QStringLiteral("Attach File"), folder, QString());
            else if (what == QLatin1String("save"))
                pr.SaveFile(QString(), folder, QStringLiteral("Text file (*.txt)|*.txt"), QString());
            else
                pr.ChooseFolder(QStringLiteral("Select a Folder to Import From"), folder);
            EXPECT_EQ(p.calls().last().what, what);
            return p.calls().last().folder;
        };
        const auto pick = [&] {
            // With several files the first decides: /srv/mail/many comes from a.gif, and
            // /elsewhere is ignored.
            if (what == QLatin1String("openmany"))
                p.answerFiles({QString::fromLatin1(k.picked), QStringLiteral("/elsewhere/b.gif")});
            else
                p.answerText(QString::fromLatin1(k.picked));
        };
        EXPECT_EQ(choose(QString()), home);
        // A file name without a folder counts as no folder. Taken as a relative path, it would
        // lead to the current directory.
        EXPECT_EQ(choose(QStringLiteral("answers.csv")), home);
        EXPECT_EQ(p.ProposedFolder(k.kind), home);
        pick();
        // The chooser that takes the pick still starts at home; the folder picked in shows from
        // the next one on.
        EXPECT_EQ(choose(QString()), home);
        EXPECT_EQ(choose(QString()), QString::fromLatin1(k.folder));
        EXPECT_EQ(choose(QStringLiteral("answers.csv")), QString::fromLatin1(k.folder));
        EXPECT_EQ(p.ProposedFolder(k.kind), QString::fromLatin1(k.folder));
        // A folder the caller names is where it starts.
        EXPECT_EQ(choose(QStringLiteral("/var/backups")), QStringLiteral("/var/backups"));
        // Cancelled: still where the user picked last.
        p.answerCancel();
        // Takes the cancel. The call after it has to start where this one did.
        choose(QString());
        EXPECT_EQ(choose(QString()), QString::fromLatin1(k.folder));
        // The other kinds start where they did.
        for (const Kind &other : kinds) {
            // Compares kinds, not rows: for "open", the row "openmany" is left out because it
            // shares the remembered folder.
            if (other.kind != k.kind) {
                EXPECT_EQ(p.ProposedFolder(other.kind), home) << other.what;
            }
        }
    }
}

// The program's own choosers start where the Prompter proposes: at home
// first, then in the folder of the last pick, also for a save chooser with
// a proposed name.
TEST(DialogPrompterTest, TheChoosersStartAtHomeThenWhereTheUserLastPicked)
{
    // The same rules as above, now with real dialogs, where the start is read from the dialog
    // itself.
    DialogPrompter dialogs;
    ScopedService<Prompter> useDialogs(&ProgramServices::prompter, &dialogs);
    QTemporaryDir work, elsewhere;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    // The chooser for opening accepts just a file that exists, so it is created first.
    ASSERT_TRUE(WriteTestFile(elsewhere.path() + QStringLiteral("/answers.csv"), "x"));

    // Answers the chooser about to open: notes where it starts, then picks
    // Name there (typed with its folder) or cancels.
    QString startedIn;
    int shown = 0;
    const auto answer = [&](const QString &name) {
        // The name is copied because the timer fires after this call has returned, when the
        // argument may be gone. The rest is captured by reference and outlives the dialog.
        QTimer::singleShot(0, [&, name] {
            QFileDialog *dialog = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog != nullptr;
            }, 10000));
            // Read before a name is entered, since it is the start that counts and not where the
            // user goes.
            startedIn = dialog->directory().absolutePath();
            KeepScreenshot(dialog, QStringLiteral("chooser-%1").arg(++shown));
            // An empty name stands for the user pressing Cancel.
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    };
    const QString filter = QStringLiteral("Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*");
    // The name is entered with its full folder, so the pick lies elsewhere than the chooser's
    // start.
    answer(elsewhere.path() + QStringLiteral("/answers.csv"));
    EXPECT_EQ(dialogs.OpenFile(QStringLiteral("Select a File to Import"), QString(), filter),
              elsewhere.path() + QStringLiteral("/answers.csv"));
    EXPECT_EQ(startedIn, QDir::homePath());
    answer(QString());
    EXPECT_TRUE(dialogs.OpenFile(QStringLiteral("Select a File to Import"), QString(), filter).isEmpty());
    EXPECT_EQ(startedIn, elsewhere.path());

    answer(elsewhere.path() + QStringLiteral("/ann.txt"));
    EXPECT_EQ(dialogs.SaveFile(QString(), QString(), QStringLiteral("Text file (*.txt)|*.txt"), QString()),
              elsewhere.path() + QStringLiteral("/ann.txt"));
    // The file opened above was picked elsewhere, yet the first save chooser starts at home: the
    // kinds are remembered apart.
    EXPECT_EQ(startedIn, QDir::homePath());
    answer(QString());
    // The name proposed has no folder of its own and must not lead the chooser back to the current
    // directory.
    dialogs.SaveFile(QString(), QString(), QStringLiteral("Text file (*.txt)|*.txt"), QStringLiteral("Export.txt"));
    EXPECT_EQ(startedIn, elsewhere.path());
}

TEST(PrompterTest, ASavedNameWithoutExtensionTakesTheChosenFiltersExtension)
{
    // The first pattern gives the extension: "*.htm *.html" adds ".htm". A name that has one keeps
    // it, even if the filter asks for another. In "/home/a.b/contacts" the dot belongs to the
    // folder, so the name counts as having none. "*.*" and an empty filter have nothing to add,
    // and an empty name, as from a cancelled chooser, stays empty.
    struct Case {
        const char *file, *filter, *out;
    } const cases[] = {
        {"/home/ann/contacts", "Comma-delimited Files (*.csv)", "/home/ann/contacts.csv"},
        {"/home/ann/contacts", "Excel Spreadsheet (*.xls)", "/home/ann/contacts.xls"},
        {"/home/ann/contacts.txt", "Excel Spreadsheet (*.xls)", "/home/ann/contacts.txt"},
        {"/home/a.b/contacts", "Pages (*.htm *.html)", "/home/a.b/contacts.htm"},
        {"/home/ann/contacts", "All Files (*.*)", "/home/ann/contacts"},
        {"/home/ann/contacts", "", "/home/ann/contacts"},
        {"", "Comma-delimited Files (*.csv)", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddFilterExtension(QString::fromUtf8(c.file), QString::fromUtf8(c.filter)), QString::fromUtf8(c.out))
            << c.file << " " << c.filter;
}

TEST(ClockTest, FixedClockDrivesNowDateAndTimeAndRestoresTheSystemClock)
{
    // Kept to check below that the same clock is back, not merely some working one.
    Clock *before = Services().clock;
    {
        FixedClock clock(2024, 3, 5, 14, 7, 9);
        EXPECT_DOUBLE_EQ(Now(), EncodeDateTime(2024, 3, 5, 14, 7, 9));
        // Dates are counted in days, with the time as the fraction. 1 January 2024 is 45292; 31
        // days of January, 29 of February and 4 of March make 45356.
        EXPECT_DOUBLE_EQ(Date(), 45356.0);
        // Compared with a margin because taking the day off a number above 45000 costs some
        // digits. 1e-9 of a day is under a tenth of a millisecond.
        EXPECT_NEAR(Time(), EncodeTime(14, 7, 9), 1e-9);
        // 14:07:09 becomes 15:07:09. The clock moves when told to and not by itself, which is why
        // the comparisons above can be exact.
        clock.advanceSeconds(3600);
        int h, n, s, ms;
        DecodeTime(Now(), h, n, s, ms);
        EXPECT_EQ(h, 15);
        // A date without a time means midnight, hence the time of 0.0 below.
        clock.set(EncodeDate(2000, 1, 1));
        EXPECT_DOUBLE_EQ(Date(), EncodeDate(2000, 1, 1));
        EXPECT_DOUBLE_EQ(Time(), 0.0);
    }
    // Back on the system clock.
    EXPECT_EQ(Services().clock, before);
    const SerialDateTime system = QDateTimeToDateTime(QDateTime::currentDateTime());
    // The difference is in days; 86400 turns it into seconds. Five of them allow for a pause
    // between the two readings.
    EXPECT_LT(std::fabs(Now() - system) * 86400.0, 5.0);
}

TEST(DialogPrompterTest, TextsAreShownAsPlainTextNeverAsMarkupOrLinks)
{
    DialogPrompter dialogs;   // the prompter that shows real dialogs
    ScopedService<Prompter> useDialogs(&ProgramServices::prompter, &dialogs);
    // Shown as markup, this would hide the address behind a link and drop the tags. As plain text
    // the user sees it character by character.
    const QString hostile = QStringLiteral("<a href=\"https://attacker.example/\">support@example.com</a> <b>bold</b>");
    QList<Qt::TextFormat> formats;
    QStringList texts;
    // Serves both dialogs. It picks out the labels by a word of the text, since a dialog may hold
    // other labels, such as one for an icon.
    auto inspectAndClose = [&]() {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral("attacker"))) {
                formats << label->textFormat();
                texts << label->text();
                EXPECT_FALSE(label->openExternalLinks());
            }
        }
        // A message box has a text format of its own besides that of its label, so it adds a
        // second entry.
        if (auto *message = qobject_cast<QMessageBox *>(box))
            formats << message->textFormat();
        // Ends the modal loop so that the blocked call returns. For the input box this is a
        // cancel, hence the false and the unchanged value below.
        qobject_cast<QDialog *>(box)->reject();
    };

    QTimer::singleShot(0, inspectAndClose);
    Services().prompter->Message(hostile, MsgKind::Warning, mbOK);
    QTimer::singleShot(0, inspectAndClose);
    QString value = QStringLiteral("x");
    EXPECT_FALSE(Services().prompter->InputQuery(QStringLiteral("Caption"), hostile, value));
    EXPECT_EQ(value, QStringLiteral("x"));

    // Two from the message box, its label and the box itself, and one from the label of the input
    // box. The count guards against a loop that passes because no label was found.
    ASSERT_EQ(formats.size(), 3);
    for (Qt::TextFormat format : formats)
        EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(texts, (QStringList{hostile, hostile}));
}
