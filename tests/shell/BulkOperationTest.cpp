/*
 * Tests the engine that applies one action to a list of record keys, and the display texts that go
 * with each operation code. Most cases build a run from callbacks that log into a shared recorder,
 * change one or two of them, run it and compare the log, the result counts and the prompts. For
 * each key the engine reports progress, locates the row and acts on it, with a transaction around
 * larger runs. The last case drives the same engine over a real Inbox table, where the deletions
 * themselves change the rows.
 */
#include "DataModuleFixture.h"
#include "data/DatabaseTables.h"
#include "platform/Errors.h"
#include "shell/BulkOperation.h"
#include "shell/MessageCommands.h"
#include <gtest/gtest.h>

namespace {

// Keys run from 1 to count, so each key equals its 1-based position and the expected events can be
// read as row numbers. A count of 0 gives an empty list.
QVector<qint64> Keys(int count)
{
    QVector<qint64> keys;
    for (int i = 1; i <= count; ++i)
        keys << i;
    return keys;
}

// A run over plain keys that records what the engine does.
struct Recorder {
    QStringList events;
    // Set by Locate and read by the other callbacks, so it stays -1 in a run where the engine
    // never locates.
    qint64 current = -1;
    // The callbacks capture this, so the recorder must outlive the run and stay at the same
    // address.
    BulkRun Run(int count)
    {
        BulkRun run;
        run.Keys = Keys(count);
        run.Display = BulkOperationText(boArchiveMessages);
        run.Locate = [this](qint64 key) {
            current = key;
            return true;
        };
        run.Action = [this] { events << QStringLiteral("act %1").arg(current); };
        // Returning true lets the run go on; false cancels it.
        run.Progress = [](const BulkOperationTexts &, int, int) { return true; };
        run.StartTransaction = [this] { events << QStringLiteral("start"); };
        // Names the last located key, which shows where a batch ended.
        run.CommitAndRestartTransaction = [this] { events << QStringLiteral("commit+restart after %1").arg(current); };
        run.CommitTransaction = [this] { events << QStringLiteral("commit"); };
        return run;
    }
};

} // namespace

TEST(BulkOperationTest, CaptionTextAndAnimationOfEachCode)
{
    const struct {
        int code;
        const char *arg, *caption, *text;
        int animation;
    } cases[] = {
        {boDeleteContacts, "", "Deleting Contacts", "Deleting Contacts", 1002},
        {boSetContactField, "", "Setting Database Fields", "Setting database field for contacts", 1001},
        {boDeleteMessages, "", "Deleting Messages", "Deleting Messages", 1002},
        {boMoveToPending, "", "Moving to Pending", "Moving Messages to Pending", 1001},
        {boMarkMailAccountRead, "True", "Marking Messages as Read", "Marking Messages as Read", 1001},
        {boMarkMailAccountRead, "False", "Marking Messages as Unread", "Marking Messages as Unread", 1001},
    };
    // Both mark-read rows share one code and differ only in the argument, "True" or "False", which
    // selects the wording.
    for (const auto &c : cases) {
        const BulkOperationTexts t = BulkOperationText(c.code, QString::fromLatin1(c.arg));
        EXPECT_EQ(t.Caption, QString::fromLatin1(c.caption)) << c.code;
        EXPECT_EQ(t.Text, QString::fromLatin1(c.text)) << c.code;
        EXPECT_EQ(t.Animation, c.animation) << c.code;
    }
}

TEST(BulkOperationTest, TransactionOnlyAboveTenRowsAndCommittedInBatches)
{
    ScriptedPrompter prompter;
    {
        Recorder r;
        RunBulkOperation(r.Run(10));
        // The list's contains compares whole strings, so "commit" here would not match a
        // "commit+restart after" entry.
        EXPECT_FALSE(r.events.contains(QStringLiteral("start")));
        EXPECT_FALSE(r.events.contains(QStringLiteral("commit")));
    }
    {
        Recorder r;
        // Eleven is the smallest count that gets a transaction; the ten rows above are the largest
        // that do not.
        const BulkResult result = RunBulkOperation(r.Run(11));
        EXPECT_EQ(result.Done, 11);
        EXPECT_EQ(r.events.first(), QStringLiteral("start"));
        EXPECT_EQ(r.events.last(), QStringLiteral("commit"));
    }
    {
        Recorder r;
        // No batch size is set, so the default applies: batches end after keys 5000 and 10000, and
        // the last 2000 rows are left to the final commit.
        const BulkResult result = RunBulkOperation(r.Run(12000));
        EXPECT_EQ(result.Done, 12000);
        QStringList commits;
        for (const QString &e : r.events)
            if (!e.startsWith(QLatin1String("act")))
                commits << e;
        EXPECT_EQ(commits, (QStringList{QStringLiteral("start"), QStringLiteral("commit+restart after 5000"),
                                        QStringLiteral("commit+restart after 10000"), QStringLiteral("commit")}));
    }
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST(BulkOperationTest, NoAfterAFailedRowKeepsWhatWasDoneAndNamesTheRecordAndTheError)
{
    ScriptedPrompter prompter;
    Recorder r;
    BulkRun run = r.Run(5);
    // Throws before it logs, so key 3 leaves no event. Five rows are too few for a transaction, so
    // the log holds only the two actions.
    run.Action = [&r] {
        if (r.current == 3)
            throw EVandorError(QStringLiteral("disk full"));
        r.events << QStringLiteral("act %1").arg(r.current);
    };
    run.Describe = [&r] { return QStringLiteral("message %1").arg(r.current); };
    // The answer is queued before the run because the question comes up in the middle of it.
    prompter.answer(mrNo);
    const BulkResult result = RunBulkOperation(run);
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("act 1"), QStringLiteral("act 2")}));
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Done, 2);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral("Error Encountered Archiving Messages:\r\n\r\nmessage 3\r\ndisk full\r\n\r\n"
                             "Do you want to continue processing?"));
    EXPECT_EQ(prompter.calls().first().buttons, mbYesNo);

    // Yes goes on with the next row; a transaction is still committed at the end.
    Recorder r2;
    // Twelve rows are enough for a transaction, and one failure among them leaves 11 done.
    BulkRun many = r2.Run(12);
    many.Action = [&r2] {
        if (r2.current == 3)
            throw EVandorError(QStringLiteral("locked"));
        r2.events << QStringLiteral("act %1").arg(r2.current);
    };
    prompter.clear();
    prompter.answer(mrYes);
    const BulkResult goneOn = RunBulkOperation(many);
    EXPECT_EQ(goneOn.Done, 11);
    EXPECT_EQ(goneOn.Failed, 1);
    EXPECT_EQ(r2.events.last(), QStringLiteral("commit"));
}

// A failed final commit rolls back the rows done: the caller must hear of it,
// however the loop ended, instead of getting a count of rows that are gone.
TEST(BulkOperationTest, AFailedFinalCommitReachesTheCallerHoweverTheLoopEnded)
{
    enum class End { AllDone, Cancelled, StoppedAfterError };
    for (const End end : {End::AllDone, End::Cancelled, End::StoppedAfterError}) {
        SCOPED_TRACE(int(end));
        ScriptedPrompter prompter;
        Recorder r;
        BulkRun run = r.Run(12);
        int commits = 0;
        run.CommitTransaction = [&commits] {
            ++commits;
            throw EDatabaseError(QStringLiteral("Cannot commit the transaction, its changes were rolled back: disk I/O error"));
        };
        // Positions 1 to 3 pass and position 4 cancels, so three rows are done when the final
        // commit is due.
        if (end == End::Cancelled)
            run.Progress = [](const BulkOperationTexts &, int position, int) { return position < 4; };
        // Key 6 fails after five rows are done, and the queued No ends the loop there.
        if (end == End::StoppedAfterError) {
            run.Action = [&r] {
                if (r.current == 6)
                    throw EVandorError(QStringLiteral("locked"));
            };
            prompter.answer(mrNo);
        }
        try {
            RunBulkOperation(run);
            ADD_FAILURE() << "the failed commit was swallowed";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("rolled back"))) << e.message().toStdString();
        }
        // Exactly one attempt: a failed commit is not tried again on the way out.
        EXPECT_EQ(commits, 1);
    }
}

// When something else leaves the loop, the rows done are still committed; a
// commit that fails then too is logged, and the first error is the one raised.
TEST(BulkOperationTest, AnErrorLeavingTheLoopStillCommitsAndKeepsItsOwnError)
{
    ScriptedPrompter prompter;
    TestAppServices app;
    Recorder r;
    BulkRun run = r.Run(12);
    // The first restart comes after row 5 of 12 and throws, which takes the error out of the loop
    // with rows already done.
    run.CommitEvery = 5;
    run.CommitAndRestartTransaction = [] { throw EDatabaseError(QStringLiteral("restart failed")); };
    int commits = 0;
    run.CommitTransaction = [&commits] {
        ++commits;
        throw EDatabaseError(QStringLiteral("final commit failed"));
    };
    try {
        RunBulkOperation(run);
        ADD_FAILURE() << "the failed restart was swallowed";
    } catch (const EDatabaseError &e) {
        // Both errors have the same type, so only the message tells which one was raised.
        EXPECT_EQ(e.message(), QStringLiteral("restart failed"));
    }
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(app.logContains(QStringLiteral("ERROR: final commit failed")));
}

TEST(BulkOperationTest, CancelStopsBeforeTheNextRowAndOneRowNeedsNeitherLocateNorProgress)
{
    ScriptedPrompter prompter;
    Recorder r;
    BulkRun run = r.Run(5);
    QList<int> positions;
    // Progress is asked before each row with its 1-based position. False at 3 stops the run before
    // row 3, so two rows are done and position 4 is never asked.
    run.Progress = [&positions](const BulkOperationTexts &, int position, int total) {
        EXPECT_EQ(total, 5);
        positions << position;
        return position < 3;
    };
    const BulkResult result = RunBulkOperation(run);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.Done, 2);
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));

    Recorder one;
    BulkRun single = one.Run(1);
    // Both callbacks throw, so a call to either would keep the single row from counting as plainly
    // done.
    single.Locate = [](qint64) -> bool { throw EVandorError(QStringLiteral("must not locate")); };
    single.Progress = [](const BulkOperationTexts &, int, int) -> bool {
        throw EVandorError(QStringLiteral("must not show progress"));
    };
    EXPECT_EQ(RunBulkOperation(single).Done, 1);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// Deleting rows during the loop shifts the positions of the rest: the engine
// goes by the keys taken before it started.
class BulkOnInboxTest : public DataModuleFixture {};

TEST_F(BulkOnInboxTest, DeletesExactlyTheSelectedMessagesAndReportsOneThatIsGone)
{
    Table *inbox = dm->tblInbox;
    QVector<qint64> keys;
    for (int i = 1; i <= 6; ++i) {
        inbox->Append();
        inbox->FieldByName(FieldNames::Inbox::Subject).SetAsString(QStringLiteral("m%1").arg(i));
        inbox->FieldByName(FieldNames::Inbox::SenderEmail).SetAsString(QStringLiteral("s%1@example.com").arg(i));
        inbox->Post();
        // The key is read after Post, when the row has been stored.
        keys << inbox->CurrentKey();
    }
    BulkRun run;
    // Rows 1, 3, 4 and 6 selected, plus a record that went away meanwhile.
    run.Keys = {keys[0], keys[2], 999999, keys[3], keys[5]};
    run.Display = BulkOperationText(boDeleteMessages);
    run.Locate = [inbox](qint64 key) { return LocateByIndex(*inbox, key); };
    // Deletes whichever row is current, so it depends on Locate having moved the cursor first.
    run.Action = [inbox] { inbox->Delete(); };
    run.Describe = [inbox] { return DescribeCurrentRecord(*inbox); };
    // Without a Yes the run would end at the missing record and leave the last two selected rows
    // in place.
    prompter.answer(mrYes);
    const BulkResult result = RunBulkOperation(run);
    EXPECT_EQ(result.Done, 4);
    EXPECT_EQ(result.Failed, 1);
    ASSERT_EQ(prompter.messages().size(), 1);
    // The message gives the key that was asked for, as there is no row to describe.
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("Record 999999")));
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("Unable to locate the selected message")));
    EXPECT_EQ(RowCount(TableNames::Inbox), 2);
    // Six rows less four leaves two; this checks that they are the two that were not selected.
    EXPECT_EQ(RowCount(TableNames::Inbox, QStringLiteral("Subject IN ('m2','m5')")), 2);
}
