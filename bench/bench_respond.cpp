// The respond window over a large database: with 100,000 History records,
// 5,000 contacts and 20 Inbox messages, the time from opening the window on a
// message until the suggested response is merged into the reply (subject,
// recipients and body filled), and the time to move on to the next message
// until its reply is merged. "memory [N [trim]]" measures instead what
// opening and closing N respond windows and N View Message windows (50
// unless given) leaves behind; "trim" reads memory after malloc_trim(0), so
// that what the allocator keeps of freed memory does not count.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_respond && QT_QPA_PLATFORM=offscreen build-rel/bench/bench_respond [REPETITIONS [warm]]
//   ... bench_respond memory [N [trim]]

#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "fields/Responses.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/EditorWarmUp.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/LiveSettings.h"
#include "shell/MessageCommands.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

// Fills a fresh database, then drives the program's own windows on it, running the event loop by
// hand until each window shows what was asked of it. main starts the program, fills History,
// Contacts and Inbox and stores one default response; only then does it hand over to MemoryRun or
// time openings, moves and views in turn. WaitMerged ends each wait on a respond window by
// comparing the editor with texts that FillInbox and AddBenchResponse stored, so subject and
// wording must stay in step across the three.
constexpr int HistoryRecords = 100000;
constexpr int Contacts = 5000;
constexpr int InboxMessages = 20;

void FillHistoryAndContacts(Database &db)
{
    const SerialDateTime now = Now();
    FillBenchHistory(db, HistoryRecords, Contacts, now - 400.0, now);
    sqlite3 *h = db.NativeHandle();
    sqlite3_stmt *st = nullptr;
    // One transaction holds all the inserts; without it SQLite would commit each row on its own,
    // which is far slower.
    db.StartTransaction();
    sqlite3_prepare_v2(h,
                       "INSERT INTO \"Contacts\" (\"Email\", \"FullName\", \"FirstName\", \"LastName\", \"Company\") "
                       "VALUES (?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < Contacts; ++i) {
        const QByteArray email = QStringLiteral("customer%1@example.org").arg(i).toUtf8();
        const QByteArray first = QStringLiteral("First%1").arg(i).toUtf8();
        const QByteArray last = QStringLiteral("Last%1").arg(i).toUtf8();
        const QByteArray full = first + ' ' + last;
        // SQLITE_TRANSIENT makes SQLite take its own copy. The byte arrays die at the end of each
        // pass, while a binding stays in the statement until it is bound again.
        sqlite3_bind_text(st, 1, email.constData(), int(email.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, full.constData(), int(full.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, first.constData(), int(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        // A literal lives as long as the program, so SQLite may keep the pointer; -1 lets it find
        // the length from the terminating zero.
        sqlite3_bind_text(st, 5, "Example Ltd", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(h));
        // A stepped statement must be reset before it takes new bindings; without this the second
        // contact could not be bound.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The rows went in by plain SQL, past the Table class, so their indexing is asked for here,
    // before the commit that also covers the inserts.
    IndexRowsWrittenBySql(db, TableNames::Contacts);
    db.Commit();
}

// The number makes each subject different, which lets WaitMerged tell the reply to one message
// from the reply to the message before it.
QString InboxSubject(int i) { return QStringLiteral("Order question %1").arg(i); }

void FillInbox()
{
    benchtext::Generator g(99);
    for (int i = 0; i < InboxMessages; ++i) {
        const OutgoingMessage m = MakePlainOutgoingMessage(InboxSubject(i), g.Text(1500), false);
        const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("customer%1@example.org").arg(i * 37 % Contacts),
                                                    QStringLiteral("First%1 Last%1").arg(i * 37 % Contacts));
        if (!AddMessageToInbox({.DateText = QStringLiteral("3/10/2024 9:30:00 AM"),
                                .To = QStringList{QStringLiteral("support@example.com")},
                                .Profile = -1,
                                .Message = m,
                                .Sender = sender}))
            qFatal("the Inbox message was not stored");
    }
    theDataModule->tblInbox->Refresh();
}

int AddBenchResponse()
{
    ResponseMessage plain, html;
    // WaitMerged looks for the words around %MESSAGE_SUBJECT% in the body and for "RE: " in the
    // subject. Change either text here and the wait there must change too, or each run ends in its
    // timeout.
    SetResponseMessage(plain,
                       QStringLiteral("Dear %CONTACT_FIRST_NAME% of %CONTACT_COMPANY%,\r\n\r\n#START#Thank you for "
                                      "your message about \"%MESSAGE_SUBJECT%\".\r\n\r\n%PROFILE_SIGNATURE%"),
                       QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
    SetResponseMessage(html, QString(), QString(), 0);
    // SaveResponse gets pointers to this list, so it has to be a named variable that outlives the
    // call; attachments and form fields share the one empty list.
    const QStringList none;
    const int index = SaveResponse({.Name = QStringLiteral("Bench reply"),
                                    .Description = QStringLiteral("The benchmark's reply"),
                                    .Plain = plain,
                                    .HTML = html,
                                    .AppendOriginalMessage = true,
                                    .Attachments = &none,
                                    .WebFormFields = &none});
    if (index <= 0)
        qFatal("the response was not stored");
    // The default is set in the live options and in the data module, both with the exact name
    // saved above, before any window opens.
    Options().DefaultResponse = QStringLiteral("Bench reply");
    theDataModule->DefaultResponseName = QStringLiteral("Bench reply");
    theDataModule->tblResponses->Refresh();
    return index;
}

// Runs the event loop until the reply to the message with this subject is merged.
bool WaitMerged(RespondWindow &w, int response, const QString &subject, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    ResponseComposer *panel = w.ResponsePanel;
    const QString wanted = QStringLiteral("RE: ") + subject;
    while (t.elapsed() < ms) {
        // The tests run from left to right, so the body is fetched only once the editor is ready
        // and the response and subject already fit. The closing quote and full stop belong to the
        // search: without them "Order question 1" would also be found in a reply about "Order
        // question 10".
        if (panel->Editor->IsHTMLEditorReady() && panel->GetResponseIndex() == response &&
            panel->RecipientsPanel->GetSubject() == wanted &&
            panel->Editor->GetMessageBody(false).contains(QStringLiteral("your message about \"") + subject +
                                                          QStringLiteral("\".")))
            return true;
        // This handles what is pending for at most about 1 ms and does not sleep when there is
        // nothing, so the loop polls closely and adds little to the measured time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The time ran out. The window is still open here, and the caller decides what becomes of it.
    return false;
}

// The memory the program holds, and its engine's processes.
struct MemoryReading {
    // All three are in MB; PrintGrowth relies on that when it multiplies by 1024 to print KB.
    double resident, heap, children;
    qsizetype widgets, objects;
};

// Counts the object itself and all its descendants: one with two childless children gives 3. The
// pointer must not be null.
qsizetype ObjectsUnder(const QObject *o)
{
    qsizetype n = 1;
    for (const QObject *child : o->children())
        n += ObjectsUnder(child);
    return n;
}

MemoryReading ReadMemory(bool trim)
{
    // Whatever a closed window left for later goes first.
    for (int i = 0; i < 3; ++i) {
        // processEvents alone can leave objects passed to deleteLater waiting, so their deletion
        // is sent explicitly. Several rounds are made because a destructor may post or delete
        // later in its turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (trim)
        malloc_trim(0);
    // Windows are not children of the application object, so its tree misses them and the
    // top-level widgets are walked separately.
    qsizetype objects = ObjectsUnder(qApp);
    for (const QWidget *w : QApplication::topLevelWidgets())
        objects += ObjectsUnder(w);
    return {ResidentMB(), HeapInUseMB(), ChildProcessesResidentMB(), QApplication::allWidgets().size(), objects};
}

// The growth is shared out over the windows opened between the two readings: 10 MB over 50 windows
// prints as 205 KB a window. The count must not be zero, which main ensures by raising it to at
// least 1.
void PrintGrowth(const char *what, const MemoryReading &a, const MemoryReading &b, int windows)
{
    std::printf("  %s: resident %.1f -> %.1f MB, growth %.1f MB (%.0f KB a window); heap in use %.1f -> %.1f MB "
                "(%.0f KB a window); engine processes %.1f -> %.1f MB; widgets %lld -> %lld, objects %lld -> %lld\n",
                what, a.resident, b.resident, b.resident - a.resident, (b.resident - a.resident) * 1024 / windows,
                a.heap, b.heap, (b.heap - a.heap) * 1024 / windows, a.children, b.children, (long long)a.widgets,
                (long long)b.widgets, (long long)a.objects, (long long)b.objects);
}

// After one window to warm up, opens and closes the given number of respond
// windows as a user does (on a message, until its reply is merged, then
// closed), and as many View Message windows (until the body shows); prints
// what each kind left behind.
bool MemoryRun(Table *inbox, int response, int windows, bool trim)
{
    auto respond = [&](int i) {
        inbox->First();
        // The message number wraps round the Inbox: window 23 takes 23 % 20 = 3 steps and opens on
        // the fourth message.
        for (int k = 0; k < i % InboxMessages; ++k)
            inbox->Next();
        const QString subject = inbox->FieldByName(QStringLiteral("Subject")).AsString();
        RespondRequest request;
        request.Mode = rmProcessAll;
        request.SourceTable = inbox;
        bool merged = false;
        // Queued before RunRespondWindow, so that it fires in the event loop running while the
        // window is open and does the user's part there. It holds references to locals of this
        // call, so it must have run before respond returns.
        QTimer::singleShot(0, [&] {
            // With no window merged stays false, and the run counts as failed.
            if (!theRespondWindow)
                return;
            merged = WaitMerged(*theRespondWindow, response, subject);
            // The modified mark goes first, so that closing does not depend on how the window
            // treats an edited reply. The close follows even after a timeout, since
            // RunRespondWindow is waiting for it.
            theRespondWindow->ResponsePanel->Editor->SetModified(false);
            theRespondWindow->close();
        });
        RunRespondWindow(request);
        return merged;
    };
    auto view = [&](int i) {
        inbox->First();
        for (int k = 0; k < i % InboxMessages; ++k)
            inbox->Next();
        const qint64 index = inbox->FieldByName(FieldNames::Index).AsInteger();
        // simplified() turns each run of white space into one blank and trims the ends; a short
        // piece from the start is enough to recognise the body.
        const QString words = inbox->FieldByName(FieldNames::Message::PlainTextBody).AsString().simplified().left(20);
        MessageViewWindow *w = OpenMessageView(true, nullptr, true, false, index, inbox);
        QElapsedTimer t;
        t.start();
        bool shown = false;
        // If no window came back the loop is skipped and shown stays false, which the caller
        // reports as a failure.
        while (w && !shown && t.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            shown = w->View->Editor->IsHTMLEditorReady() && w->View->Editor->GetMessageBody(false).contains(words);
        }
        if (w)
            w->close();
        // It deletes itself when the event loop next runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    };
    std::printf("Memory over %d History records, %d contacts: %d windows of each kind%s\n", HistoryRecords, Contacts,
                windows, trim ? ", read after malloc_trim(0)" : "");
    const std::pair<const char *, std::function<bool(int)>> kinds[] = {{"respond windows", respond},
                                                                       {"View Message windows", view}};
    for (const auto &[name, open] : kinds) {
        // Two readings surround the first window. What is set up only once shows in the difference
        // printed below, while the growth is counted from the second reading.
        const MemoryReading before = ReadMemory(trim);
        if (!open(0))
            return false;
        const MemoryReading start = ReadMemory(trim);
        std::printf("  the first of the %s: resident %.1f -> %.1f MB, engine processes %.1f -> %.1f MB\n", name,
                    before.resident, start.resident, before.children, start.children);
        // Number 0 was the warm-up, so exactly the given number of windows opens between start and
        // the last reading.
        for (int i = 1; i <= windows; ++i)
            if (!open(i)) {
                std::fprintf(stderr, "%s %d did not show its message\n", name, i);
                return false;
            }
        PrintGrowth(name, start, ReadMemory(trim), windows);
        // Flushed so that the figures of this kind are out even if the next kind does not finish.
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    PrepareOffscreenRun(dir);
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1. That also happens to "memory",
    // whose run does not use this value.
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const bool memory = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("memory");
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    if (!StartBenchProgram(dir, composition, prompter, objects))
        return 1;
    std::fprintf(stderr, "building a History of %d records and %d contacts ...\n", HistoryRecords, Contacts);
    FillHistoryAndContacts(theDataModule->DBVdr());
    // These tables were filled by SQL behind their backs, so they are refreshed before anything
    // reads them.
    theDataModule->tblHistory->Refresh();
    theDataModule->tblContacts->Refresh();
    FillInbox();
    const int response = AddBenchResponse();
    // Set before the first window opens, so that all the runs meet the same options.
    Options().SendMethod = smSMTP;
    Options().cmbMessageFormat = mfSameOrPlain;
    Options().chkContactsForResponses = true;

    // "warm": the program's warm-up first, as it runs half a second after
    // the main window shows, so that the first opening is the one a user
    // meets.
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("warm")) {
        WarmUpEditors();
        QElapsedTimer warm;
        warm.start();
        // The event loop runs for a fixed 1.5 seconds, so that work the warm-up leaves to it is
        // done before any clock starts.
        while (warm.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    if (memory) {
        const int windows = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 50;
        const bool trim = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("trim");
        const bool ran = MemoryRun(theDataModule->tblInbox, response, windows, trim);
        ShutDown(objects);
        // The exit code is 1 if a window failed to show its message, 2 if the run finished but the
        // prompter had something to show, and 0 otherwise.
        return !ran ? 1 : prompter.shown == 0 ? 0 : 2;
    }

    // Opening on the first message until its reply is merged; a new window each time.
    std::vector<double> opens;
    double firstOpen = 0;
    Table *inbox = theDataModule->tblInbox;
    // One round more than asked: the first is kept apart in firstOpen, so 7 repetitions open 8
    // windows and take the median of 7.
    for (int r = 0; r < repetitions + 1; ++r) {
        inbox->First();
        const QString subject = inbox->FieldByName(QStringLiteral("Subject")).AsString();
        RespondRequest request;
        request.Mode = rmProcessAll;
        request.SourceTable = inbox;
        QElapsedTimer t;
        // The clock starts before the window is constructed, so its construction counts; closing
        // and destruction come after the reading and do not.
        t.start();
        {
            RespondWindow w;
            w.Prepare(request);
            w.show();
            if (!WaitMerged(w, response, subject)) {
                std::fprintf(stderr, "the reply was not merged\n");
                return 1;
            }
            const double ms = Ms(t);
            if (r == 0)
                firstOpen = ms;
            else
                opens.push_back(ms);
            w.ResponsePanel->Editor->SetModified(false);
            w.done(mrCancel);
        }
        // Events left over from the closed window are handled here, between two measurements, and
        // not inside the next one.
        QApplication::processEvents();
    }

    // Moving on from message to message in one window.
    std::vector<double> moves;
    {
        inbox->First();
        RespondRequest request;
        request.Mode = rmProcessAll;
        request.SourceTable = inbox;
        RespondWindow w;
        w.Prepare(request);
        w.show();
        if (!WaitMerged(w, response, inbox->FieldByName(QStringLiteral("Subject")).AsString()))
            return 1;
        // The first message was merged above without being timed, so 20 messages give at most 19
        // moves.
        for (int i = 1; i < InboxMessages; ++i) {
            // Clears the mark that the merge may have left, before the clock starts, so that
            // moving on does not meet an edited reply.
            w.ResponsePanel->Editor->SetModified(false);
            QElapsedTimer t;
            t.start();
            if (!w.GoToNextMessage(true))
                break;
            // The window works on this same Table, so after the move the subject is read afresh
            // from the record it now stands on.
            if (!WaitMerged(w, response, inbox->FieldByName(QStringLiteral("Subject")).AsString())) {
                std::fprintf(stderr, "the next reply was not merged\n");
                return 1;
            }
            moves.push_back(Ms(t));
        }
        w.ResponsePanel->Editor->SetModified(false);
        w.done(mrCancel);
    }

    // The View Message window on an Inbox message until its body shows; a
    // new window each time.
    std::vector<double> views;
    double firstView = 0;
    for (int r = 0; r < repetitions + 1; ++r) {
        inbox->First();
        // Each round views the next message, starting again at the first after InboxMessages
        // rounds.
        for (int i = 0; i < r % InboxMessages; ++i)
            inbox->Next();
        const qint64 index = inbox->FieldByName(FieldNames::Index).AsInteger();
        const QString words = inbox->FieldByName(FieldNames::Message::PlainTextBody).AsString().simplified().left(40);
        QElapsedTimer t;
        t.start();
        MessageViewWindow *view = OpenMessageView(true, nullptr, true, false, index, inbox);
        bool shown = false;
        while (view && !shown && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // The test for empty words is needed because every string contains the empty one,
            // which would count as shown at once. Only 20 of the 40 characters are compared; the
            // full 40 go into the error text.
            shown = view->View->Editor->IsHTMLEditorReady() && !words.isEmpty() &&
                    view->View->Editor->GetMessageBody(false).contains(words.left(20));
        }
        if (!shown) {
            std::fprintf(stderr, "the message view did not show the body (%s): %s\n", qPrintable(words),
                         view ? qPrintable(view->View->Editor->GetMessageBody(false).left(300)) : "no window");
            return 1;
        }
        const double ms = Ms(t);
        if (r == 0)
            firstView = ms;
        else
            views.push_back(ms);
        view->close();
        QApplication::processEvents();
    }

    std::printf("Respond window over %d History records, %d contacts, %d Inbox messages\n", HistoryRecords, Contacts,
                InboxMessages);
    std::printf("  opening on a message until the suggested response is merged: first %.1f ms, then median %.1f ms "
                "(of %d)\n",
                firstOpen, Median(opens), repetitions);
    std::printf("  moving to the next message until its reply is merged: median %.1f ms, slowest %.1f ms (of %zu)\n",
                Median(moves), *std::max_element(moves.begin(), moves.end()), moves.size());
    std::printf("  View Message window until the body shows: first %.1f ms, then median %.1f ms (of %d)\n", firstView,
                Median(views), repetitions);
    ShutDown(objects);
    return prompter.shown == 0 ? 0 : 2;
}
