// The steps of a sending run, each on its own: choosing the records,
// considering one, noting a failure on it and telling the user.
#include "DataModuleFixture.h"
#include "FixedClock.h"
#include "ScopedService.h"
#include "TestAutomationHost.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "platform/IniFile.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shell/SendingRun.h"

#include <gtest/gtest.h>

namespace {

// The "Sending Error" window, recording what it is shown.
class ShownErrors : public ISendErrorWindow {
public:
    QStringList shown;
    Answer Show(const QString &Text, bool ShowErrors) override
    {
        shown << Text;
        Answer a;
        a.ShowErrors = ShowErrors;
        return a;
    }
};

class SendingRunTest : public DataModuleFixture {
protected:
    void BeforeOpen() override
    {
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().AlwaysShowSendingErrors = false;
        Options().CheckForInternetConnection = false;
    }
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        CreateMailSendModule();
    }
    void TearDown() override
    {
        FreeMailSendModule();
        dm->CloseDatabase();
        DataModuleFixture::TearDown();
    }

    qint64 Queue(const QString &to, const QString &subject)
    {
        const OutgoingMessage msg = MakePlainOutgoingMessage(subject, QStringLiteral("Body of ") + subject, false);
        EXPECT_TRUE(AddMessageToOutbox({to}, {}, {}, true, 0, 0, 7, -1, true, {}, msg,
                                       MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"))));
        return dm->tblOutbox->CurrentKey();
    }
    QVariant Field(qint64 key, const QString &field)
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT \"%1\" FROM Outbox WHERE \"Index\" = ?").arg(field), {key});
    }
    std::unique_ptr<SendingRun> Run(SendingRun::Kind kind)
    {
        return std::make_unique<SendingRun>(shell, *dm->tblOutbox, kind, told);
    }

    TestAutomationHost shell;
    ToldSendErrors told;
};

// The run's records are the Outbox's as the run starts, in its order; one
// queued later is not the run's.
TEST_F(SendingRunTest, TheRecordsAreTheOutboxsAsTheRunStarts)
{
    const qint64 a = Queue(QStringLiteral("a@example.org"), QStringLiteral("A"));
    const qint64 b = Queue(QStringLiteral("b@example.org"), QStringLiteral("B"));
    const qint64 c = Queue(QStringLiteral("c@example.org"), QStringLiteral("C"));
    dm->tblOutbox->SetIndexFieldNames(QStringLiteral("Subject DESC"));
    auto run = Run(SendingRun::Kind::Asked);
    run->ChooseRecords();
    Queue(QStringLiteral("d@example.org"), QStringLiteral("D"));
    EXPECT_EQ(run->Keys(), (QList<qint64>{c, b, a}));
}

// Whether a record is sent now: by what earlier runs left with it, and by
// who asks.
TEST_F(SendingRunTest, EachRecordIsConsideredAsItsStateSays)
{
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const qint64 fresh = Queue(QStringLiteral("a@example.org"), QStringLiteral("Fresh"));
    const qint64 deferred = Queue(QStringLiteral("b@example.org"), QStringLiteral("Deferred"));
    const qint64 refused = Queue(QStringLiteral("c@example.org"), QStringLiteral("Refused"));
    const qint64 heldBack = Queue(QStringLiteral("d@example.org"), QStringLiteral("Held back"));
    const qint64 gone = Queue(QStringLiteral("e@example.org"), QStringLiteral("Gone"));
    {
        auto run = Run(SendingRun::Kind::Asked);
        run->NoteFailed(deferred, QStringLiteral("451 Try again later"), false, false);
        run->NoteFailed(refused, QStringLiteral("550 No such user"), true, false);
    }
    // Sent by an earlier run, but it could not leave the Outbox.
    IniFile ini(dbFolder() + OutboxSendState::FileName);
    ini.WriteString(QStringLiteral("Held back"), QString::number(heldBack),
                    QString::number(Field(heldBack, QStringLiteral("Date")).toDouble(), 'g', 17));
    ASSERT_TRUE(ini.UpdateFile());
    ASSERT_TRUE(dm->tblOutbox->GotoKey(gone));
    dm->tblOutbox->Delete();

    using Turn = SendingRun::Turn;
    const struct {
        const char *name;
        qint64 key;
        Turn timed, asked;
    } cases[] = {
        {"fresh", fresh, Turn::Send, Turn::Send},
        {"deferred", deferred, Turn::Waiting, Turn::Send},
        {"refused for good", refused, Turn::Waiting, Turn::Waiting},
        {"sent, held back", heldBack, Turn::HeldBack, Turn::HeldBack},
        {"deleted since", gone, Turn::Gone, Turn::Gone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(SendingRun::Kind::Timed)->Consider(c.key), c.timed);
        EXPECT_EQ(Run(SendingRun::Kind::Asked)->Consider(c.key), c.asked);
    }
    // Due: the timer's runs send it too.
    clock.advanceSeconds(61);
    EXPECT_EQ(Run(SendingRun::Kind::Timed)->Consider(deferred), Turn::Send);
}

// A failure is noted on its record (its error with the next try, one
// attempt more) and told once: a retry of the timer that fails the same way
// tells nothing; a new error in the "Sending Error" window when the Options
// show errors; the user's run tells it again.
TEST_F(SendingRunTest, AFailureIsNotedOnItsRecordAndToldOnce)
{
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    ShownErrors window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    const qint64 key = Queue(QStringLiteral("bob@example.org"), QStringLiteral("A"));
    const QString later = QStringLiteral("451 Try again later");
    const QString head = QStringLiteral("Sending to bob@example.org failed with the error: ");
    {
        auto run = Run(SendingRun::Kind::Timed);
        run->NoteFailed(key, later, false, true);
        EXPECT_EQ(Field(key, QStringLiteral("Status")).toInt(), 9);
        EXPECT_EQ(Field(key, QStringLiteral("SendAttempts")).toInt(), 1);
        const QString error = later + QStringLiteral(" (next attempt after 3/5/2024 9:01:00 AM)");
        EXPECT_EQ(Field(key, QStringLiteral("LastError")).toString(), error);
        EXPECT_DOUBLE_EQ(run->NextDue(), clock.now() + 1 / 1440.0);
        // Its first failure, told though the Options show no window.
        EXPECT_EQ(run->Untold(), QStringList{head + error});
        run->TellUser(false);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 message could not be sent:\r\n\r\n") + head + error});
    }
    struct Step {
        const char *name;
        SendingRun::Kind kind;
        bool windows;
        QString error;
        int shown;      // windows shown so far
        bool untold;    // in the run's message at its end
    };
    const Step steps[] = {
        {"the timer's retry, the same error", SendingRun::Kind::Timed, false, later, 0, false},
        {"the same error, errors shown", SendingRun::Kind::Timed, true, later, 0, false},
        {"a new error, errors shown", SendingRun::Kind::Timed, true, QStringLiteral("421 Busy"), 1, false},
        {"a new error, no window", SendingRun::Kind::Timed, false, QStringLiteral("452 Full"), 1, false},
        {"the user's run", SendingRun::Kind::Asked, false, QStringLiteral("452 Full"), 1, true},
        {"the user's run, errors shown", SendingRun::Kind::Asked, true, QStringLiteral("452 Full"), 2, false},
    };
    int attempts = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        Options().AlwaysShowSendingErrors = s.windows;
        auto run = Run(s.kind);
        run->NoteFailed(key, s.error, false, true);
        EXPECT_EQ(Field(key, QStringLiteral("SendAttempts")).toInt(), ++attempts);
        EXPECT_EQ(window.shown.size(), s.shown);
        EXPECT_EQ(run->Untold().size(), s.untold ? 1 : 0);
    }
    EXPECT_TRUE(window.shown.last().startsWith(head + QStringLiteral("\r\n\r\n452 Full (next attempt after ")))
        << window.shown.last().toStdString();
}

} // namespace
