// The respond window over a large database: with 100,000 History records,
// 5,000 contacts and 20 Inbox messages, the time from opening the window on a
// message until the suggested response is merged into the reply (subject,
// recipients and body filled), and the time to move on to the next message
// until its reply is merged.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_respond && QT_QPA_PLATFORM=offscreen build-rel/bench/bench_respond [REPETITIONS [warm]]

#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "fields/Responses.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/LiveSettings.h"
#include "shell/MessageCommands.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int HistoryRecords = 100000;
constexpr int Contacts = 5000;
constexpr int InboxMessages = 20;

void FillHistoryAndContacts(Database &db)
{
    const TDateTime now = Now();
    FillBenchHistory(db, HistoryRecords, Contacts, now - 400.0, now);
    sqlite3 *h = db.NativeHandle();
    sqlite3_stmt *st = nullptr;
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
        sqlite3_bind_text(st, 1, email.constData(), int(email.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, full.constData(), int(full.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, first.constData(), int(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, last.constData(), int(last.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, "Example Ltd", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    db.Commit();
    sqlite3_finalize(st);
}

QString InboxSubject(int i) { return QStringLiteral("Order question %1").arg(i); }

void FillInbox()
{
    benchtext::Generator g(99);
    for (int i = 0; i < InboxMessages; ++i) {
        const OutgoingMessage m = MakePlainKMessage(InboxSubject(i), g.Text(1500), false);
        const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("customer%1@example.org").arg(i * 37 % Contacts),
                                                    QStringLiteral("First%1 Last%1").arg(i * 37 % Contacts));
        if (!AddMessageToInbox(QStringLiteral("3/10/2024 9:30:00 AM"), QStringList{QStringLiteral("support@example.com")},
                               QStringList(), QString(), -1, false, false, QString(), false, QStringList(), m, sender))
            qFatal("the Inbox message was not stored");
    }
    dmQV->tblInbox->Refresh();
}

int AddBenchResponse()
{
    ResponseMessage plain, html;
    SetResponseMessage(plain,
                       QStringLiteral("Dear %CONTACT_FIRST_NAME% of %CONTACT_COMPANY%,\r\n\r\n#START#Thank you for "
                                      "your message about \"%MESSAGE_SUBJECT%\".\r\n\r\n%PROFILE_SIGNATURE%"),
                       QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
    SetResponseMessage(html, QString(), QString(), 0);
    const QStringList none;
    const int index = SaveResponse(true, -1, 0, QStringLiteral("Bench reply"), QStringLiteral("The benchmark's reply"),
                                   PersonalizationField(), plain, html, true, &none, &none, QString(), QString(), QString(), QString(),
                                   QString(), QString(), nullptr, 0, 0, false);
    if (index <= 0)
        qFatal("the response was not stored");
    Options().DefaultResponse = QStringLiteral("Bench reply");
    dmQV->DefaultResponseName = QStringLiteral("Bench reply");
    dmQV->tblResponses->Refresh();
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
        if (panel->Editor->IsHTMLEditorReady() && panel->GetResponseIndex() == response &&
            panel->RecipientsPanel->GetSubject() == wanted &&
            panel->Editor->GetMessageBody(false).contains(QStringLiteral("your message about \"") + subject +
                                                          QStringLiteral("\".")))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    PrepareOffscreenRun(dir);
    // The engine is loaded after the application object, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    if (!StartBenchProgram(dir, composition, prompter, objects))
        return 1;
    std::fprintf(stderr, "building a History of %d records and %d contacts ...\n", HistoryRecords, Contacts);
    FillHistoryAndContacts(dmQV->DBVdr());
    dmQV->tblHistory->Refresh();
    dmQV->tblContacts->Refresh();
    FillInbox();
    const int response = AddBenchResponse();
    Options().SendMethod = smSMTP;
    Options().cmbMessageFormat = mfSameOrPlain;
    Options().chkContactsForResponses = true;

    // "warm": the HTML engine started first, as the program starts it half a
    // second after its main window shows, so that the first opening is the
    // one a user meets.
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("warm")) {
        HtmlEngineHost::WarmUp();
        QElapsedTimer warm;
        warm.start();
        while (warm.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Opening on the first message until its reply is merged; a new window each time.
    std::vector<double> opens;
    double firstOpen = 0;
    Table *inbox = dmQV->tblInbox;
    for (int r = 0; r < repetitions + 1; ++r) {
        inbox->First();
        const QString subject = inbox->FieldByName(QStringLiteral("Subject")).AsString();
        RespondRequest request;
        request.Mode = rmProcessAll;
        request.SourceTable = inbox;
        QElapsedTimer t;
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
        for (int i = 1; i < InboxMessages; ++i) {
            w.ResponsePanel->Editor->SetModified(false);
            QElapsedTimer t;
            t.start();
            if (!w.GoToNextMessage(true))
                break;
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
