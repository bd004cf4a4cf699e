/*
 * Runs the record routines of the data module `dm` against database tables and checks the rows,
 * counts, filter texts and messages that result. Tests mostly write through the `Table` objects or
 * by direct SQL, call one routine, then read back through the table's cursor or by SQL. A table
 * object does not notice direct SQL by itself, so such writes are followed by `Refresh`. Questions
 * and messages land in `prompter`, whose answers must be queued before the call, while `host`
 * records the notifications and can hook into a running query. Tests that depend on the time
 * freeze it with a `FixedClock` first.
 */
#include "MessagesTestUtil.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace {

class RecordRoutinesTest : public MessageDbTest {
protected:
    // The example responses of an empty Responses table: one "Default Response".
    int examplesMade = 0;

    // The hook is set before the base set-up runs, so it is in place for whatever that does. The
    // lambda reads `dm` only when it is called, which is why it can be installed this early.
    void SetUp() override
    {
        lifecycle.ExampleResponses = [this] {
            ++examplesMade;
            dm->tblResponses->Append();
            dm->tblResponses->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Default Response"));
            dm->tblResponses->Post();
        };
        MessageDbTest::SetUp();
    }

    // Walks the cursor from first to last, so the list follows the table's current filter and
    // index order. The cursor is left at the end: a caller that needs a current record must locate
    // it again.
    QStringList subjects(Table *t)
    {
        QStringList out;
        for (t->First(); !t->Eof(); t->Next())
            out << t->FieldByName(QStringLiteral("Subject")).AsString();
        return out;
    }

    // Status 0 is unread, 1 is read and 3 is pending. `due` counts in days, so a second is
    // 1/86400, and it matters for pending records only; the others pass 0.
    void addInboxRecord(const QString &subject, int status, SerialDateTime due)
    {
        Table *t = dm->tblInbox;
        t->Append();
        t->FieldByName(QStringLiteral("Subject")).SetAsString(subject);
        t->FieldByName(QStringLiteral("Status")).SetAsInteger(status);
        t->FieldByName(QStringLiteral("PendingDueDate")).SetAsDateTime(due);
        t->Post();
    }

    // `Post` leaves the cursor on the new record, so `CurrentKey` is the key it was just given.
    int addNamed(Table *t, const QString &name)
    {
        t->Append();
        t->FieldByName(QStringLiteral("Name")).SetAsString(name);
        t->Post();
        return int(t->CurrentKey());
    }

    // The counts of the Statistics rows of one type and ID, all days together.
    QString statRow(int type, int id)
    {
        // An aggregate without GROUP BY returns one row even when nothing matches. The sums are
        // then null and read as 0, so a missing counter row shows as "0 rows: 0/0/0/0" instead of
        // failing.
        const SqlResult r = dm->DBVdr().Select(
            QStringLiteral("SELECT COUNT(*), SUM(Replied), SUM(Forwarded), SUM(Archived), SUM(Deleted) FROM Stats "
                           "WHERE Type=? AND IDForType=?"),
            {type, id});
        return QStringLiteral("%1 rows: %2/%3/%4/%5")
            .arg(r.value(0, 0).toInt())
            .arg(r.value(0, 1).toInt())
            .arg(r.value(0, 2).toInt())
            .arg(r.value(0, 3).toInt())
            .arg(r.value(0, 4).toInt());
    }
};

TEST_F(RecordRoutinesTest, TextSearchFilterTextsAndWhatTheyFind)
{
    const QStringList subjectAndBody{QStringLiteral("Subject"), QStringLiteral("Body")};
    // Each bare word gets a `*` and so matches as a prefix; a word in quotes loses them and is
    // matched whole, and a word already ending in `*` gets no second one. Blank input still yields
    // a filter, one that finds nothing.
    const struct {
        QStringList fields;
        const char *words;
        const char *filter;
    } cases[] = {
        {subjectAndBody, "  big   red  ",
         "TEXTSEARCH(\"big* red*\" in Subject) OR TEXTSEARCH(\"big* red*\" in Body)"},
        {{QStringLiteral("Subject")}, "\"big\" re*", "TEXTSEARCH(\"big re*\" in Subject)"},
        {{QStringLiteral("Subject")}, "", "TEXTSEARCH(\"N0_T&*T\" in Subject)"},
        {{QStringLiteral("Subject")}, "   ", "TEXTSEARCH(\"N0_T&*T\" in Subject)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildTextSearchFilter(c.fields, QLatin1String(c.words)), QLatin1String(c.filter)) << c.words;

    // On the History: both words as prefixes, in either field.
    Table *h = dm->tblHistory;
    // The first row matches in Subject because "Bigger" starts with big and "reddish" with red.
    // The second matches through Body alone. The third has "Big" but no word starting with red, so
    // it must drop out.
    for (const auto &row : {std::pair<const char *, const char *>{"Bigger reddish boxes", ""},
                            {"Small boxes", "a big red one"},
                            {"Big blue", "no colour"}}) {
        h->Append();
        h->FieldByName(QStringLiteral("Subject")).SetAsString(QLatin1String(row.first));
        h->FieldByName(QStringLiteral("Body")).SetAsString(QLatin1String(row.second));
        h->Post();
    }
    // Sorting by Subject fixes the order of the expected list, whatever order the rows were added
    // in.
    h->SetIndexFieldNames(QStringLiteral("Subject"));
    h->SetFilter(BuildTextSearchFilter(subjectAndBody, QStringLiteral("big red")));
    h->SetFiltered(true);
    EXPECT_EQ(subjects(h), QStringList({QStringLiteral("Bigger reddish boxes"), QStringLiteral("Small boxes")}));
    // An empty search must show no records, not all of them.
    h->SetFilter(BuildTextSearchFilter(subjectAndBody, QString()));
    EXPECT_TRUE(subjects(h).isEmpty());
}

TEST_F(RecordRoutinesTest, InboxViewFiltersAndCountsAtAFixedTime)
{
    // With the clock stopped, "due now" is exactly equal to the limit the filter computes later.
    // With a running clock the records one second either side could change places during the test.
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    const SerialDateTime now = Now();
    addInboxRecord(QStringLiteral("unread"), 0, 0);
    addInboxRecord(QStringLiteral("read"), 1, 0);
    addInboxRecord(QStringLiteral("due a second ago"), 3, now - 1.0 / 86400);
    addInboxRecord(QStringLiteral("due in a second"), 3, now + 1.0 / 86400);
    addInboxRecord(QStringLiteral("due now"), 3, now);
    // A pending record without a due date never becomes due: mode 1 hides it, mode 2 shows it, and
    // it counts as pending but not as due.
    addInboxRecord(QStringLiteral("no due date"), 3, NoDueDate);
    const QString unread = QStringLiteral("unread"), read = QStringLiteral("read"), past = QStringLiteral("due a second ago"),
                  future = QStringLiteral("due in a second"), dueNow = QStringLiteral("due now"),
                  noDue = QStringLiteral("no due date");

    // Mode 0 leaves out the pending messages, mode 1 adds those already due, and mode 2 adds all
    // of them. Turning `showRead` off removes only records of status 1, in each mode. The lists
    // are in the order the records were added.
    const struct {
        int mode;
        bool showRead;
        QStringList shown;
    } cases[] = {
        {0, true, {unread, read}},
        {0, false, {unread}},
        {1, true, {unread, read, past, dueNow}},
        {1, false, {unread, past, dueNow}},
        {2, true, {unread, read, past, future, dueNow, noDue}},
        {2, false, {unread, past, future, dueNow, noDue}},
    };
    Table *t = dm->tblInbox;
    for (const auto &c : cases) {
        dm->SetInboxViewFilter(c.mode, c.showRead);
        // Mode 2 with read messages shown excludes nothing, so it is the one combination that
        // switches filtering off.
        EXPECT_EQ(t->Filtered(), !(c.mode == 2 && c.showRead));
        EXPECT_EQ(subjects(t), c.shown) << c.mode << "/" << c.showRead << ": " << t->Filter().toStdString();
    }
    dm->SetInboxViewFilter(1, true);
    // The comparison includes the limit itself, so a message due this very second is shown.
    // 14:07:09 is written as 02:07:09 pm.
    EXPECT_EQ(t->Filter(), QStringLiteral("(Status<>3) OR (PendingDueDate<='2024-03-05 02:07:09 pm')"));
    dm->SetInboxViewFilter(1, false);
    EXPECT_EQ(t->Filter(), QStringLiteral("(Status=0) or ((Status=3) AND (PendingDueDate<='2024-03-05 02:07:09 pm'))"));

    // The argument works the opposite way to what the name suggests: false limits the view to
    // pending messages, true removes the filter.
    dm->SetPendingOnlyFilter(false);
    EXPECT_EQ(subjects(t), QStringList({past, future, dueNow, noDue}));
    dm->SetPendingOnlyFilter(true);
    EXPECT_FALSE(t->Filtered());

    // With the flag set the call recounts and then clears it. The Inbox count is 2, the unread and
    // the read message; the four records of status 3 are counted apart, and two of them are due,
    // one a second ago and one now.
    dm->InboxChanged = true;
    dm->UpdateDBRecordsCount(false);
    EXPECT_EQ(InboxCount, 2);
    EXPECT_EQ(UnreadInboxCount, 1);
    EXPECT_EQ(PendingInboxCount, 4);
    EXPECT_EQ(DuePendingInboxCount, 2);
    EXPECT_FALSE(dm->InboxChanged);

    // With the Inbox unfiltered and unchanged the count still leaves out
    // the pending messages.
    dm->SetInboxViewFilter(2, true);
    ASSERT_FALSE(t->Filtered());
    dm->InboxChanged = false;
    dm->UpdateDBRecordsCount(false);
    EXPECT_EQ(InboxCount, 2);
    EXPECT_EQ(PendingInboxCount, 4);
    // A record written behind the table's back is counted once the table
    // shows it.
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Status=1 WHERE Subject='no due date'"));
    dm->DBVdr().ExecSql(QStringLiteral("INSERT INTO Inbox (Subject, Status) VALUES ('late', 0)"));
    t->Refresh();
    dm->InboxChanged = false;
    dm->UpdateDBRecordsCount(false);
    // The update turns "no due date" into a read message and "late" is a new unread one. That
    // makes unread, read, "no due date" and "late" 4 in the Inbox, 2 of them unread, and leaves 3
    // pending.
    EXPECT_EQ(InboxCount, 4);
    EXPECT_EQ(UnreadInboxCount, 2);
    EXPECT_EQ(PendingInboxCount, 3);
}

TEST_F(RecordRoutinesTest, TwelveHourTimesInTheFilterAroundMidnightAndNoon)
{
    // Hours 0 and 12 are both written as 12 and differ only in am or pm. Were 00:30 taken for
    // 12:30, the record due a second later would already show; were 12:30 taken for 00:30, the one
    // due a second earlier would be hidden.
    const struct {
        int h, n;
        const char *text;
    } times[] = {{0, 30, "2024-03-05 12:30:00 am"}, {12, 30, "2024-03-05 12:30:00 pm"}, {23, 59, "2024-03-05 11:59:00 pm"},
                 {1, 0, "2024-03-05 01:00:00 am"}};
    for (const auto &tm : times) {
        SCOPED_TRACE(tm.text);
        FixedClock clock(2024, 3, 5, tm.h, tm.n, 0);
        // Each round starts from an empty table. The refresh makes the table object drop the
        // previous round's records, which were deleted by SQL.
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        dm->tblInbox->Refresh();
        addInboxRecord(QStringLiteral("before"), 3, Now() - 1.0 / 86400);
        addInboxRecord(QStringLiteral("after"), 3, Now() + 1.0 / 86400);
        EXPECT_EQ(FilterDateTimeText(Now()), QLatin1String(tm.text));
        // Both records are pending, so only the due date decides which one is shown.
        dm->SetInboxViewFilter(1, false);
        EXPECT_EQ(subjects(dm->tblInbox), QStringList({QStringLiteral("before")}));
    }
}

TEST_F(RecordRoutinesTest, CountersOutsideATransactionWriteEveryEvent)
{
    FixedClock clock(2024, 3, 5, 10, 0, 0);
    // "x" is not a number and gets no row. The event therefore writes five: one overall, one for
    // profile 7, one for ID 3 under type 2, and one each for products 12 and 13.
    const QStringList products{QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("13")};
    dm->RecordStatisticsEvent(7, 3, seReplied, &products);
    EXPECT_EQ(statRow(0, 0), QStringLiteral("1 rows: 1/0/0/0"));
    EXPECT_EQ(statRow(1, 7), QStringLiteral("1 rows: 1/0/0/0"));
    EXPECT_EQ(statRow(2, 3), QStringLiteral("1 rows: 1/0/0/0"));
    EXPECT_EQ(statRow(3, 12), QStringLiteral("1 rows: 1/0/0/0"));
    EXPECT_EQ(statRow(3, 13), QStringLiteral("1 rows: 1/0/0/0"));
    EXPECT_EQ(count(QStringLiteral("Stats")), 5);

    // An ID of -1 means there is none, so no type 2 row is touched. On the same day the existing
    // rows are raised in place, and the table stays at five.
    dm->RecordStatisticsEvent(7, -1, seDeleted);
    dm->RecordStatisticsEvent(7, -1, 99);   // counts nothing
    EXPECT_EQ(statRow(0, 0), QStringLiteral("1 rows: 1/0/0/1"));
    EXPECT_EQ(statRow(1, 7), QStringLiteral("1 rows: 1/0/0/1"));
    EXPECT_EQ(count(QStringLiteral("Stats")), 5);

    const SqlResult r = dm->DBVdr().Select(
        QStringLiteral("SELECT \"Date\", Week, Month, Quarter, \"Year\" FROM Stats WHERE Type=0"));
    EXPECT_EQ(r.value(0, 0).toDouble(), EncodeDate(2024, 3, 5));
    // Week, month and quarter are stored as the year times 100 plus the number: 5 March 2024 lies
    // in week 10, month 3 and quarter 1.
    EXPECT_EQ(r.value(0, 1).toInt(), 202410);
    EXPECT_EQ(r.value(0, 2).toInt(), 202403);
    EXPECT_EQ(r.value(0, 3).toInt(), 202401);
    EXPECT_EQ(r.value(0, 4).toInt(), 2024);
    // The host hears of every event, even of kind 99, which changes no counter.
    EXPECT_EQ(host.activity, QVector<int>({seReplied, seDeleted, 99}));
    EXPECT_EQ(host.weeklyUpdates, 3);
}

TEST_F(RecordRoutinesTest, CountersInsideATransactionWaitForTheCommit)
{
    FixedClock clock(2024, 3, 5, 10, 0, 0);
    dm->Switches.UseDBTransactions = true;
    dm->StartTransaction();
    for (int i = 0; i < 5; ++i)
        dm->RecordStatisticsEvent(7, 3, i < 3 ? seReplied : seArchived);
    // Inside the transaction the events are only added up in memory; the commit writes them as one
    // row per counter, here 3 replied and 2 archived.
    EXPECT_EQ(count(QStringLiteral("Stats")), 0);
    dm->CommitTransaction();
    EXPECT_EQ(statRow(0, 0), QStringLiteral("1 rows: 3/0/2/0"));
    EXPECT_EQ(statRow(1, 7), QStringLiteral("1 rows: 3/0/2/0"));
    EXPECT_EQ(statRow(2, 3), QStringLiteral("1 rows: 3/0/2/0"));

    // A full counter writes its 101 events before it counts the 102nd.
    dm->StartTransaction();
    for (int i = 0; i < 101; ++i)
        dm->RecordStatisticsEvent(8, -1, seForwarded);
    EXPECT_EQ(statRow(1, 8), QStringLiteral("0 rows: 0/0/0/0"));
    dm->RecordStatisticsEvent(8, -1, seForwarded);
    EXPECT_EQ(statRow(1, 8), QStringLiteral("1 rows: 0/101/0/0"));
    // The 102nd event first pushed the full 101 to the table and then started the counter again at
    // 1.
    EXPECT_EQ(dm->StatisticsCounter(DataModule::stProfile).Forwarded, 1);

    // Another profile or another day writes what was counted before.
    dm->RecordStatisticsEvent(9, -1, seForwarded);
    EXPECT_EQ(statRow(1, 8), QStringLiteral("1 rows: 0/102/0/0"));
    // One second past midnight is a new day. The event held for 5 March goes to that day's row,
    // and the new one becomes a second row at the commit. Overall, forwarded comes to 102 + 2 =
    // 104.
    clock.set(EncodeDateTime(2024, 3, 6, 0, 0, 1));
    dm->RecordStatisticsEvent(9, -1, seForwarded);
    EXPECT_EQ(statRow(1, 9), QStringLiteral("1 rows: 0/1/0/0"));
    dm->CommitTransaction();
    EXPECT_EQ(statRow(1, 9), QStringLiteral("2 rows: 0/2/0/0"));
    EXPECT_EQ(statRow(0, 0), QStringLiteral("2 rows: 3/104/2/0"));
    // After the commit the counter is empty again, marked by a day of -1.
    EXPECT_EQ(dm->StatisticsCounter(DataModule::stOverall).Day, -1.0);
}

TEST_F(RecordRoutinesTest, DisabledStatisticsKeepTheCountsInMemory)
{
    FixedClock clock(2024, 3, 5, 10, 0, 0);
    Options().DisableStatistics = true;
    dm->RecordStatisticsEvent(1, 1, seReplied);
    // While statistics are disabled a flush writes nothing but also discards nothing, so the same
    // event reaches the table once they are enabled.
    dm->FlushStatisticsCounters();
    EXPECT_EQ(count(QStringLiteral("Stats")), 0);
    Options().DisableStatistics = false;
    dm->FlushStatisticsCounters();
    EXPECT_EQ(statRow(0, 0), QStringLiteral("1 rows: 1/0/0/0"));

    // A new database starts with empty counters.
    Options().DisableStatistics = true;
    dm->RecordStatisticsEvent(1, 1, seReplied);
    dm->ClearStatisticsCounters();
    Options().DisableStatistics = false;
    dm->FlushStatisticsCounters();
    // The cleared event is gone for good: the row still shows only the first one.
    EXPECT_EQ(statRow(0, 0), QStringLiteral("1 rows: 1/0/0/0"));
}

TEST_F(RecordRoutinesTest, TheDefaultResponseCannotBeDeleted)
{
    Table *r = dm->tblResponses;
    const int alpha = addNamed(r, QStringLiteral("Alpha"));
    const int standard = addNamed(r, QStringLiteral("Default Response"));
    const int zeta = addNamed(r, QStringLiteral("Zeta"));
    // The name decides, not the order: "Alpha" sorts first but is not chosen.
    EXPECT_EQ(dm->FindDefaultResponse(), standard);

    const QString refusal = QStringLiteral(
        "This is the default response.  The default response cannot be deleted!\r\n\r\nSet another response as the "
        "default if you wish to delete this one.");
    // The refusal comes instead of the confirmation question, so no answer is queued here.
    EXPECT_FALSE(dm->DeleteResponse(standard, true));
    EXPECT_EQ(prompter.messages(), QStringList({refusal}));

    prompter.clear();
    prompter.answer(mrNo);
    EXPECT_FALSE(dm->DeleteResponse(alpha, true));
    EXPECT_EQ(prompter.messages(), QStringList({QStringLiteral("Are you sure you want to delete the Response, Alpha?")}));
    prompter.answer(mrYes);
    EXPECT_TRUE(dm->DeleteResponse(alpha, true));
    // Deleting a key that no longer exists raises an error rather than returning false. With the
    // second argument false no question is asked.
    EXPECT_THROW(dm->DeleteResponse(alpha, false), EDatabaseError);
    EXPECT_TRUE(dm->DeleteResponse(zeta, false));

    // The last response is refused whatever it is called.
    prompter.clear();
    EXPECT_FALSE(dm->DeleteResponse(standard, false));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Responses")), 1);
}

TEST_F(RecordRoutinesTest, FindingTheDefaultResponse)
{
    Table *r = dm->tblResponses;
    // An empty table gets the example responses.
    EXPECT_GT(dm->FindDefaultResponse(), 0);
    EXPECT_EQ(examplesMade, 1);
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("Default Response"));

    // Without one of that name: the first by name, remembered by name.
    dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Responses"));
    r->Refresh();
    addNamed(r, QStringLiteral("Mike"));
    const int bravo = addNamed(r, QStringLiteral("bravo"));
    // The order ignores case. By character codes "Mike" would come before "bravo".
    EXPECT_EQ(dm->FindDefaultResponse(), bravo);
    // The search falls back to another response but leaves the remembered name empty;
    // `UpdateDefaultResponseName` is what stores "bravo".
    EXPECT_TRUE(dm->DefaultResponseName.isEmpty());
    dm->UpdateDefaultResponseName();
    EXPECT_EQ(dm->DefaultResponseName, QStringLiteral("bravo"));
    EXPECT_EQ(dm->GetDefaultResponseIndex(), bravo);
    EXPECT_EQ(examplesMade, 1);

    // A closed table gives -1, and no examples are created.
    dm->tblResponses->Close();
    EXPECT_EQ(dm->FindDefaultResponse(), -1);
}

TEST_F(RecordRoutinesTest, LocatingRecords)
{
    Table *p = dm->tblProfiles;
    const int sales = addNamed(p, QStringLiteral("Sales"));
    addNamed(p, QStringLiteral("Support"));
    // This filter hides "Sales", so the lookup can succeed only by switching filtering off, and it
    // stays off afterwards.
    p->SetFilter(QStringLiteral("Name='Support'"));
    p->SetFiltered(true);
    EXPECT_FALSE(dm->LocateProfileByName(QStringLiteral("sales"))) << "names compare with case";
    EXPECT_TRUE(dm->LocateProfileByName(QStringLiteral("Sales")));
    EXPECT_FALSE(p->Filtered());
    EXPECT_EQ(p->CurrentKey(), sales);

    ASSERT_TRUE(addInbox(QStringLiteral("one")));
    const qint64 key = dm->tblInbox->CurrentKey();
    // This filter hides the new record. With both flags false the lookup respects that and fails
    // silently; with both true it finds the record anyway, and a key that does not exist is
    // reported.
    dm->SetPendingOnlyFilter(false);
    EXPECT_FALSE(dm->LocateMessageByIndex(dm->tblInbox, key, false, false));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(dm->LocateMessageByIndex(dm->tblInbox, key, true, true));
    EXPECT_FALSE(dm->LocateMessageByIndex(dm->tblInbox, key + 100, true, true));
    EXPECT_EQ(prompter.messages(), QStringList({QStringLiteral("The message could not be located")}));

    EXPECT_THROW(dm->LocateNodeRecord(dm->tblInbox, nullptr), EError);
    // A minimal grid node that supplies a key and remembers whether it was focused. `gone` carries
    // a key that no record has, which must raise an error just as a null node does.
    struct Node : GridNode {
        qint64 key;
        bool focused = false;
        explicit Node(qint64 k) : key(k) {}
        qint64 KeyValue() const override { return key; }
        void MakeFocused() override { focused = true; }
    } node(key), gone(key + 1);
    EXPECT_NO_THROW(dm->LocateNodeRecord(dm->tblInbox, &node));
    EXPECT_TRUE(node.focused);
    EXPECT_THROW(dm->LocateNodeRecord(dm->tblInbox, &gone), EError);

    // Issue references: "VRID" and the issue's number.
    Table *c = dm->tblContacts;
    c->Append();
    c->FieldByName(QStringLiteral("Email")).SetAsString(QStringLiteral("zoe@example.com"));
    c->FieldByName(QStringLiteral("FullName")).SetAsString(QStringLiteral("Zoe Park"));
    c->Post();
    const int contact = int(c->CurrentKey());
    Table *i = dm->tblIssues;
    i->Append();
    i->FieldByName(QStringLiteral("UserID")).SetAsInteger(contact);
    i->Post();
    const int issue = int(i->CurrentKey());
    // Letter case and surrounding blanks do not matter. An unknown issue, a number that cannot be
    // read, a missing prefix and an empty text all give -1.
    const struct {
        QString text;
        int contact;
    } refs[] = {{QStringLiteral("VRID%1").arg(issue), contact},
                {QStringLiteral("  vrid%1 ").arg(issue), contact},
                {QStringLiteral("VRID%1").arg(issue + 1), -1},
                {QStringLiteral("VRIDx"), -1},
                {QStringLiteral("ID%1").arg(issue), -1},
                {QString(), -1}};
    for (const auto &ref : refs)
        EXPECT_EQ(dm->GetIssueContactIndex(ref.text), ref.contact) << ref.text.toStdString();
    SmtpAddress address = sender();
    dm->GetIssueContactAddress(QStringLiteral("VRID%1").arg(issue), address);
    EXPECT_EQ(address.Address, QStringLiteral("zoe@example.com"));
    EXPECT_EQ(address.Name, QStringLiteral("Zoe Park"));
    // A failed lookup empties the address, so the one from the previous call cannot linger.
    dm->GetIssueContactAddress(QStringLiteral("nothing"), address);
    EXPECT_TRUE(address.Address.isEmpty());
}

TEST_F(RecordRoutinesTest, DeletingRecordsByFilter)
{
    for (int s : {0, 1, 1})
        addInboxRecord(QStringLiteral("m"), s, 0);
    EXPECT_TRUE(dm->DeleteRecords(dm->tblInbox, QStringLiteral("Status=1"), true));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 1);
    // The table object has to agree with the database after the deletion, without a refresh by the
    // caller.
    EXPECT_EQ(dm->tblInbox->RecordCount(), 1);

    // Text that does not form a single condition makes the call return false with a message naming
    // the table's file, and the remaining record stays.
    EXPECT_FALSE(dm->DeleteRecords(dm->tblInbox, QStringLiteral("Status=1; DROP TABLE Inbox"), true));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("Error encountered emptying the table, vdr_inbx.dat: ")));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 1);

    // An empty filter means every record.
    EXPECT_TRUE(dm->DeleteRecords(dm->tblInbox, QString(), false));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 0);
}

TEST_F(RecordRoutinesTest, StopEndsALongQuery)
{
    // The abort is requested from within the running query, when it lets the host process
    // messages. The query counts up to 50 million so that it runs long enough for this to happen.
    host.onProcessMessages = [this] { dm->SearchAbort = true; };
    const QString slow = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 50000000) SELECT COUNT(*) FROM n");
    EXPECT_FALSE(dm->PerformSQLOpen(slow, true));
    EXPECT_TRUE(services.logContains(QStringLiteral("AbortQuery")));

    // Without progress nothing interrupts; bound values are used.
    host.onProcessMessages = nullptr;
    ASSERT_TRUE(dm->PerformSQLOpen(QStringLiteral("SELECT ? + 1"), false, {41}));
    EXPECT_EQ(dm->qryOtherOpen.Rows.value(0, 0).toInt(), 42);
    EXPECT_EQ(dm->GetSQLRecordCount(QStringLiteral("SELECT 1 UNION ALL SELECT 2"), -1), 2);
    // The second argument is what comes back when the query fails. Counting also leaves no query
    // open, even after a failure.
    EXPECT_EQ(dm->GetSQLRecordCount(QStringLiteral("SELECT nonsense FROM nowhere"), 17), 17);
    EXPECT_FALSE(dm->qryOtherOpen.Active);
}

} // namespace
