/*
 * Finds, counts, filters, edits and deletes records in the module's tables, and gathers daily
 * statistics about handled messages. Much of the code works on a table's current record: a locate
 * call moves the cursor, and readers take fields from wherever it stands, so the locate must come
 * first and nothing may move the cursor in between. Some locates switch off a filter that may hide
 * the record, and leave it off. Statistics events pass from RecordStatisticsEvent into in-memory
 * counters, which are flushed into tblStats rows by day, type and ID. Caller-supplied SQL runs
 * through PerformSQLOpen and ExecuteSQL, which share the SearchAbort flag and report failure by
 * log entry and return value.
 */
#include "data/RecordRoutines.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/DatabaseLifecycle.h"
#include "data/DatabaseTables.h"
#include "platform/Clock.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "platform/QueryProgress.h"
#include "platform/Text.h"
#include "shared/DatePeriods.h"
#include "settings/LiveSettings.h"

#include <QElapsedTimer>
#include <optional>
#include "platform/ProgramServices.h"

// Cached totals, so that readers need no query. UpdateDBRecordsCount refreshes them, and a total
// keeps its last value when its table is closed, filtered or cannot be counted.
int ResponseCount = 0;
int QuickTextCount = 0;
int OutboxCount = 0;
// InboxCount and PendingInboxCount do not overlap and together make up the table. UnreadInboxCount
// is a part of the first, DuePendingInboxCount a part of the second.
int InboxCount = 0;
int UnreadInboxCount = 0;
int PendingInboxCount = 0;
int DuePendingInboxCount = 0;

namespace {

// What the data module asks of the application and its main window.
DataModuleHost &Host() { return *Services().dataModuleHost; }

// Runs Fn and reports whether it finished without an exception.
template <class Fn> bool Quietly(Fn fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &) {
        // Only exceptions derived from std::exception end here, and they leave no log entry. A
        // caller for whom the failure matters has to test the result.
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Free helpers

QString FilterDateTimeText(SerialDateTime Value)
{
    // The colons are quoted so that they are copied as they stand, and minutes are nn because mm
    // is taken by the month. The text is put between quotes in Inbox filters, so its form has to
    // stay one that the filter translation can read.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh\":\"nn\":\"ss am/pm"), Value);
}

// Builds one TEXTSEARCH term per field, joined by OR, so a hit in one field is enough. Words "red
// car" with fields A and B give TEXTSEARCH("red* car*" in A) OR TEXTSEARCH("red* car*" in B). An
// empty field list gives an empty string.
QString BuildTextSearchFilter(const QStringList &Fields, const QString &Words)
{
    QString words = Trim(Words);
    // Blank input is replaced by a fixed term. It already holds a star, so the prefix step below
    // leaves it as it is.
    if (words.isEmpty())
        words = QStringLiteral("N0_T&*T");
    // The words are placed between double quotes in the expression, so a quote inside them would
    // end the term early.
    words.remove(QLatin1Char('"'));
    // A star typed by the user means that the wildcards are already chosen, and the words stay as
    // they are. Without one, each word becomes a prefix search.
    if (!words.contains(QLatin1Char('*'))) {
        // Runs of spaces must shrink to one before the stars go in; "a  b" would otherwise turn
        // into "a* * b*", with a star standing alone.
        while (words.contains(QStringLiteral("  ")))
            words.replace(QStringLiteral("  "), QStringLiteral(" "));
        words.replace(QStringLiteral(" "), QStringLiteral("* "));
        words += QLatin1Char('*');
    }
    QString result;
    for (int i = 0; i < Fields.size(); ++i) {
        // Both values go in through a single arg call, which replaces the markers in one pass.
        // With two chained calls, a "%2" typed as a search word would be taken for the field's
        // place.
        const QString one = QStringLiteral("TEXTSEARCH(\"%1\" in %2)").arg(words, Fields.at(i));
        result += i == 0 ? one : QStringLiteral(" OR ") + one;
    }
    return result;
}

// A hit also makes the record current, which the callers rely on when they read fields right after
// it.
bool LocateByIndex(Table &Dataset, qint64 Index) { return LocateFieldInteger(Dataset, FieldNames::Index, Index); }

int HistoryCodeImageIndex(int Code)
{
    switch (Code) {
    case 1:
        return 151;
    case 2:
        return 152;
    case 3:
    case 5:
        return 168;
    case 4:
        return 169;
    default:
        return -1;
    }
}

// The handlers capture this, so the module must outlive any event that these tables can still
// raise.
void DataModule::bindRecordHandlers()
{
    tblResponses->AfterOpen = [this](Table &t) { tblResponsesAfterOpen(t); };
    tblResponses->AfterPost = [this](Table &t) { tblResponsesAfterPost(t); };
    // Opening, posting and deleting share one handler here and for the profiles, because each of
    // these events only has to make the cached names stale. The responses have separate handlers,
    // since their post also refreshes ResponseCount.
    tblProducts->AfterOpen = [this](Table &t) { tblProductsAfterPost(t); };
    tblProducts->AfterPost = [this](Table &t) { tblProductsAfterPost(t); };
    tblProducts->AfterDelete = [this](Table &t) { tblProductsAfterPost(t); };
    tblProfiles->AfterOpen = [this](Table &t) { tblProfilesAfterPost(t); };
    tblProfiles->AfterPost = [this](Table &t) { tblProfilesAfterPost(t); };
    tblProfiles->AfterDelete = [this](Table &t) { tblProfilesAfterPost(t); };
}

// ---------------------------------------------------------------------------
// Statistics, contact and response records

bool DataModule::UpdateStatisticsRecord(int Type, int IDForType, int Replied, int Forwarded, int Archived,
                                        int Deleted, SerialDateTime Day, bool Add)
{
    // Writes the four counts into the row for one day, type and ID, and creates that row when
    // there is none. The false result on failure matters: FlushStatisticsCounter then keeps its
    // counts.
    try {
        Table &t = *tblStats;
        // GotoKey below has to reach the row even if a filter would hide it.
        t.SetFiltered(false);
        // Rows are kept per whole day, so the time part must go before the day is used as a search
        // key or stored.
        const SerialDateTime day = DateOf(Day);
        // IFNULL lets a row with an empty type or ID match 0, the ID used for the overall counts.
        // If several rows match, the lowest key wins, so repeated updates go to the same row.
        const QVariant key = m_db.SelectValue(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND IFNULL(%4, 0) = ? AND IFNULL(%5, 0) = ? ORDER BY %1 LIMIT 1")
                .arg(Database::QuoteName(FieldNames::Stats::Index), Database::QuoteName(TableNames::Stats),
                     Database::QuoteName(FieldNames::Stats::Date), Database::QuoteName(FieldNames::Stats::Type),
                     Database::QuoteName(FieldNames::Stats::IDForType)),
            {day, Type, IDForType});
        bool existed = false;
        if (key.isValid() && !key.isNull()) {
            existed = t.GotoKey(key.toLongLong());
            // The database knows the key but the table does not hold it yet, so its rows are read
            // again before the second try. Without this, a second row for the same day would be
            // appended.
            if (!existed) {
                t.Refresh();
                existed = t.GotoKey(key.toLongLong());
            }
        }
        if (existed) {
            t.Edit();
        } else {
            t.Append();
            t.FieldByName(FieldNames::Stats::Date).SetAsDateTime(day);
            t.FieldByName(FieldNames::Stats::Week).SetAsInteger(YearWeek(day));
            t.FieldByName(FieldNames::Stats::Month).SetAsInteger(YearMonth(day));
            t.FieldByName(FieldNames::Stats::Quarter).SetAsInteger(YearQuarter(day));
            t.FieldByName(FieldNames::Stats::Year).SetAsInteger(YearOfDate(day));
            t.FieldByName(FieldNames::Stats::Type).SetAsInteger(Type);
            t.FieldByName(FieldNames::Stats::IDForType).SetAsInteger(IDForType);
        }
        // A new row has no earlier counts to add to, so its values are stored directly. With 5
        // replies in an existing row and Replied at 3, Add gives 8 and no Add gives 3; a new row
        // gets 3 either way.
        const bool add = Add && existed;
        auto store = [&](const QString &name, int value) {
            Field f = t.FieldByName(name);
            f.SetAsInteger(add ? f.AsInteger() + value : value);
        };
        store(FieldNames::Stats::Replied, Replied);
        store(FieldNames::Stats::Forwarded, Forwarded);
        store(FieldNames::Stats::Archived, Archived);
        store(FieldNames::Stats::Deleted, Deleted);
        t.Post();
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("UpdateStatisticsRecord")), QStringLiteral("ERROR: ") + ErrorText(e));
        // Leaves the edit or append state that the failed update may have left open. An error from
        // Cancel itself is ignored, as the first one is already logged.
        Quietly([this] { tblStats->Cancel(); });
        return false;
    }
}

// Makes the contact current and returns true, or returns false for a closed table or an unknown
// index. With RetryUnfiltered, success may cost the caller the filter, which is not switched on
// again.
bool DataModule::LocateContactByIndex(qint64 Index, bool RetryUnfiltered)
{
    Table &t = *tblContacts;
    if (!t.Active())
        return false;
    if (LocateByIndex(t, Index))
        return true;
    if (RetryUnfiltered && t.Filtered()) {
        Quietly([&] { t.SetFiltered(false); });
        return LocateByIndex(t, Index);
    }
    return false;
}

// Returns the index of the response with this name, or -1 for a blank name, a closed table or no
// match. The search moves the cursor of tblResponses and may switch its filter off, so callers
// must locate their own record again afterwards.
int DataModule::responseIndexByName(const QString &Name)
{
    Table &t = *tblResponses;
    const QString name = Trim(Name);
    if (!t.Active() || name.isEmpty())
        return -1;
    bool found = LocateFieldString(t, FieldNames::Responses::Name, name, true);
    if (!found && t.Filtered()) {
        Quietly([&] { t.SetFiltered(false); });
        found = LocateFieldString(t, FieldNames::Responses::Name, name, true);
    }
    return found ? t.FieldByName(FieldNames::Index).AsInteger() : -1;
}

// ---------------------------------------------------------------------------
// Counts and SQL

void DataModule::UpdateDBRecordsCount(bool FlushStatistics)
{
    try {
        struct {
            Table *table;
            int *count;
        } plain[] = {{tblResponses, &ResponseCount}, {tblQuickText, &QuickTextCount}, {tblOutbox, &OutboxCount}};
        // A filtered table reports only the rows that pass its filter, so its total is left at the
        // last full count.
        for (const auto &p : plain)
            if (p.table->Active() && !p.table->Filtered())
                *p.count = p.table->RecordCount();
        // The Inbox count leaves out pending messages, so the table's own
        // record count is no Inbox count; it only tells that the counts are
        // stale when it differs from their sum.
        bool inboxStale = InboxCount == 0 || InboxChanged;
        // With InboxCount 40 and PendingInboxCount 5, a record count of 45 is taken as current and
        // 46 starts a recount. A filtered table cannot be compared with the sum in this way.
        if (tblInbox->Active() && !tblInbox->Filtered() &&
            tblInbox->RecordCount() != InboxCount + PendingInboxCount)
            inboxStale = true;

        if (m_db.IsOpen() && inboxStale) {
            // A count that fails returns def, which is the present value at each call below, so
            // one failed query neither clears a total nor stops the others.
            auto count = [this](const QString &filter, int def) {
                try {
                    QVariantList params;
                    const QString where = m_db.FilterToSql(TableNames::Inbox, filter, params);
                    return m_db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE ") + where, params, def)
                        .toInt();
                } catch (const std::exception &e) {
                    Log(Routine(QStringLiteral("UpdateDBRecordsCount")), QStringLiteral("Error: ") + ErrorText(e));
                    return def;
                }
            };
            // Status 3 marks a pending message and 0 an unread one. The totals come from SQL on
            // the whole table, so a filter on the Inbox view does not change them.
            InboxCount = count(QStringLiteral("%1<>%2").arg(FieldNames::Inbox::Status).arg(3), InboxCount);
            // No unread messages can exist when the wider count is zero, so that query is saved.
            // The due messages below follow the same rule with the pending count.
            UnreadInboxCount =
                InboxCount > 0 ? count(QStringLiteral("%1=%2").arg(FieldNames::Inbox::Status).arg(0), UnreadInboxCount)
                               : 0;
            PendingInboxCount = count(QStringLiteral("%1=%2").arg(FieldNames::Inbox::Status).arg(3), PendingInboxCount);
            DuePendingInboxCount = PendingInboxCount > 0
                                       ? count(QStringLiteral("(%1=%2) and (%3<='%4')")
                                                   .arg(FieldNames::Inbox::Status)
                                                   .arg(3)
                                                   .arg(FieldNames::Inbox::PendingDueDate, FilterDateTimeText(Now())),
                                               DuePendingInboxCount)
                                       : 0;
            InboxChanged = false;
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("UpdateDBRecordsCount")), QStringLiteral("Error: ") + ErrorText(e));
    }
    // Stands outside the try block, so the statistics are written even when counting has failed.
    if (FlushStatistics)
        FlushStatisticsCounters();
}

// Runs a query and leaves its rows in qryOtherOpen for the caller to read. That result set is
// shared: the next call closes it, so rows still needed must be read first. False means failure or
// a stop by the user.
bool DataModule::PerformSQLOpen(const QString &SQL, bool WithProgress, const QVariantList &Params)
{
    SearchAbort = false;
    qryOtherOpen.Close();
    // SQLite reports no percentage: while the query runs, the window handles
    // its events now and then, and the Stop command interrupts the query.
    QElapsedTimer timer;
    timer.start();
    std::optional<QueryProgress> progress;
    if (WithProgress)
        progress.emplace(m_db, [this, &timer] {
            // The callback can run very often, so events are handled at most about ten times a
            // second. SearchAbort can change while they are handled, and returning it passes the
            // stop on to the query.
            if (timer.elapsed() >= 100) {
                timer.restart();
                Host().ProcessMessages();
            }
            return SearchAbort;
        });
    bool result = false;
    try {
        qryOtherOpen.Rows = m_db.Select(SQL, Params);
        qryOtherOpen.Active = true;
        result = !SearchAbort;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("PerformSQLOpen")), QStringLiteral("Error: ") + ErrorText(e));
        result = false;
    }
    // The callback belongs to this query alone and is removed before anything else happens here.
    progress.reset();
    // A stopped query counts as failed whether Select threw an exception or returned normally, so
    // callers do not take partial rows for a full result.
    if (SearchAbort) {
        Log(Routine(QStringLiteral("qrySearchQueryProgress")), QStringLiteral("AbortQuery"));
        result = false;
    }
    return result;
}

// Counts the rows that the query returns, so SQL must select the rows themselves: a SELECT
// COUNT(*) would give 1. Default comes back on failure, and the shared result set is closed in
// either case.
int DataModule::GetSQLRecordCount(const QString &SQL, int Default, const QVariantList &Params)
{
    int result = Default;
    try {
        if (PerformSQLOpen(SQL, false, Params))
            result = qryOtherOpen.RecordCount();
    } catch (const std::exception &) {
        result = Default;
    }
    qryOtherOpen.Close();
    return result;
}

bool DataModule::ExecuteSQL(Table *Table, const QString &SQL, const QVariantList &Params)
{
    SearchAbort = false;
    bool result = false;
    try {
        m_db.ExecSql(SQL, Params);
        // The statement goes past the table object, which would go on showing its old rows. An
        // error while refreshing also gives false, although the statement itself has run by then.
        if (Table && Table->Active())
            Table->Refresh();
        result = true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("ExecuteSQL")), QStringLiteral("Error: ") + ErrorText(e));
        result = false;
    }
    Host().HideStatusProgress();
    return result;
}

// Deletes the rows that match Where, written in the filter syntax of the tables; an empty Where
// deletes every row. Each failure is raised as an exception inside the method, so that logging and
// the dialog sit in one place.
bool DataModule::DeleteRecords(Table *Table, const QString &Where, bool ShowError)
{
    // Read before the try block so that the error message can name the file, and left empty for a
    // null table.
    const QString fileName = Table ? Table->Def().fileName : QString();
    try {
        if (!Table)
            throw EDatabaseError(QStringLiteral("No table"));
        QVariantList params;
        QString sql = QStringLiteral("DELETE FROM ") + Database::QuoteName(Table->TableName());
        if (!Where.isEmpty())
            sql += QStringLiteral(" WHERE ") + m_db.FilterToSql(Table->TableName(), Where, params);
        if (!ExecuteSQL(Table, sql, params))
            throw EDatabaseError(QStringLiteral("Execsql Error"));
        // After a full delete the table is counted again, and rows that remain are reported as an
        // error. A delete with a condition is not checked, since rows may rightly remain.
        if (Where.isEmpty()
            && m_db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + Database::QuoteName(Table->TableName()))
                       .toInt()
                   != 0)
            throw EDatabaseError(QStringLiteral("Table not empty!"));
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(Routine(QStringLiteral("DeleteRecords")), QStringLiteral("ERROR: ") + text);
        if (ShowError)
            MessageDlg(QStringLiteral("Error encountered emptying the table, %1: %2").arg(fileName, text),
                       MsgKind::Error, mbOK);
        return false;
    }
}

// The engine's own report is replaced by SQLite's query plan: a filter that
// is searched through an index counts as optimized, a full scan as not.
void DataModule::LogFilterOptimization(Table *Table)
{
    if (!Table || !Table->Filtered() || Table->Filter().isEmpty() || !m_db.IsOpen())
        return;
    try {
        QVariantList params;
        const QString where = m_db.FilterToSql(Table->TableName(), Table->Filter(), params);
        // EXPLAIN QUERY PLAN returns the planned steps without running the query, so this costs
        // little even on a large table.
        const SqlResult plan = m_db.Select(QStringLiteral("EXPLAIN QUERY PLAN SELECT %1 FROM %2 WHERE ")
                                                   .arg(Database::QuoteName(FieldNames::Index),
                                                        Database::QuoteName(Table->TableName()))
                                               + where,
                                           params);
        bool scan = false, search = false;
        for (int i = 0; i < plan.rowCount(); ++i) {
            const QString detail = plan.value(i, QStringLiteral("detail")).toString();
            scan = scan || detail.startsWith(QLatin1String("SCAN"));
            search = search || detail.startsWith(QLatin1String("SEARCH"));
        }
        // A plan can hold several steps, for example one for each side of an OR. SEARCH steps
        // alone count as full, SEARCH together with SCAN as partial, and a plan without SEARCH as
        // not optimized.
        const QString kind = !search ? QStringLiteral("Filter is NOT optimized (")
                             : scan  ? QStringLiteral("Filter is partially optimized (")
                                     : QStringLiteral("Filter is fully optimized (");
        Log(Routine(QStringLiteral("Testing ") + Table->objectName() + QStringLiteral(" Filter")), kind + Table->Filter() + (Table->Filtered() ? QStringLiteral(" [on]") : QStringLiteral(" [off]"))
                + QStringLiteral(")"));
    } catch (const std::exception &e) {
        LogError(Routine("LogFilterOptimization"), e);
    }
}

void DataModule::qrySearchQueryProgress(const QString &Sender, int Tag, int PercentDone, bool &Abort)
{
    Abort = SearchAbort;
    if (Abort)
        Log(Routine(QStringLiteral("qrySearchQueryProgress")), QStringLiteral("AbortQuery"));
    DataModuleHost &host = Host();
    host.ShowStatusProgress(PercentDone, 100);
    // Contact filtering takes over the progress text. Otherwise the status text is set only for
    // qrySearch with a Tag of 0 or more; other queries move just the progress bar.
    if (host.FilteringContacts())
        Services().appServices->UpdateProgress(PercentDone,
                                               QStringLiteral("Filtering Contacts - %1%").arg(PercentDone));
    else if (Sender == QLatin1String("qrySearch") && Tag >= 0)
        host.SetStatusText(QStringLiteral(" Searching - %1%").arg(PercentDone));
    // Events are handled once per step of six percent rather than at each call. Values 12 to 17
    // share step 2, so after 12 the next time is at 18.
    if (PercentDone != 0 && PercentDone / 6 != m_lastProgressStep) {
        m_lastProgressStep = PercentDone / 6;
        host.ProcessMessages();
    }
}

// ---------------------------------------------------------------------------
// Statistics counters

void DataModule::ResetStatisticsCounter(StatisticsCounters &Counter) { Counter = StatisticsCounters(); }

// Drops counts that have not been flushed; nothing is written to tblStats.
void DataModule::ClearStatisticsCounters()
{
    for (StatisticsCounters &c : m_statCounters)
        ResetStatisticsCounter(c);
}

void DataModule::FlushStatisticsCounter(StatisticsCounters &Counter, int Type)
{
    try {
        // A negative Day marks a counter that holds nothing. With statistics disabled, the counts
        // stay in memory and are not written.
        if (Options().DisableStatistics || Counter.Day < 0)
            return;
        // The last argument asks for adding, because one day and ID can be flushed many times into
        // the same row. The reset waits for success; otherwise the counts would be lost.
        if (UpdateStatisticsRecord(Type, Counter.ID, Counter.Replied, Counter.Forwarded, Counter.Archived,
                                   Counter.Deleted, Counter.Day, true))
            ResetStatisticsCounter(Counter);
    } catch (const std::exception &e) {
        // The counter keeps its counts for the next flush.
        LogError(Routine("FlushStatisticsCounter"), e);
    }
}

void DataModule::FlushStatisticsCounters()
{
    // The type serves both as the array index and as the value stored in the row, so the types
    // from stOverall to stProduct must stay consecutive and within the array.
    for (int type = stOverall; type <= stProduct; ++type)
        FlushStatisticsCounter(m_statCounters[type], type);
}

void DataModule::AddToStatisticsCounter(int Type, int ID, StatisticsCounters &Counter, int Event)
{
    try {
        // Negative IDs stand for no profile, response or product and are not counted. The overall
        // counter has no ID of its own and is exempt.
        if (Type != stOverall && ID < 0)
            return;
        const SerialDateTime today = DateOf(Now());
        // A counter holds counts for one day and one ID, so old counts go out before a new pair is
        // set. With 3 replies held for ID 4, an event for ID 7 first flushes those 3. The limit
        // has the same effect once 101 events are held.
        if (Counter.Day >= 0
            && (today != Counter.Day || ID != Counter.ID
                || Counter.Replied + Counter.Forwarded + Counter.Archived + Counter.Deleted > 100))
            FlushStatisticsCounter(Counter, Type);
        Counter.Day = today;
        Counter.ID = ID;
        switch (Event) {
        case seReplied:
            ++Counter.Replied;
            break;
        case seForwarded:
            ++Counter.Forwarded;
            break;
        case seArchived:
            ++Counter.Archived;
            break;
        case seDeleted:
            ++Counter.Deleted;
            break;
        default:
            break;
        }
        // One message event reaches this method several times, for its profile, response and
        // products. Reporting the overall call alone keeps the activity counter at one per event.
        if (Type == stOverall)
            Host().AddToActivityCounter(Event);
        // Outside a transaction each event is written at once. Inside one, counts gather until the
        // day or ID changes, the limit is passed or a flush is asked for.
        if (!m_db.InTransaction())
            FlushStatisticsCounter(Counter, Type);
    } catch (const std::exception &e) {
        LogError(Routine("AddToStatisticsCounter"), e);
    }
}

void DataModule::RecordStatisticsEvent(int Profile, int Response, int Event, const QStringList *Products)
{
    AddToStatisticsCounter(stOverall, 0, m_statCounters[stOverall], Event);
    AddToStatisticsCounter(stProfile, Profile, m_statCounters[stProfile], Event);
    AddToStatisticsCounter(stResponse, Response, m_statCounters[stResponse], Event);
    // All products share one counter, so a change from one product ID to the next triggers a
    // flush. Text that is no number becomes -1 and is skipped; a null list means no products.
    if (Products)
        for (const QString &p : *Products)
            AddToStatisticsCounter(stProduct, StrToIntDef(Trim(p), -1), m_statCounters[stProduct], Event);
    Quietly([] { Host().UpdateWeeklyStatsDisplay(); });
}

void DataModule::ResetStatisticsOrder()
{
    // The steps stop at the first error, which is ignored, so a caller cannot tell whether the
    // order was set.
    Quietly([this] {
        tblStats->SetFiltered(false);
        tblStats->SetFilter(QString());
        tblStats->SetIndexFieldNames(FieldNames::Stats::Date);
    });
}

QString DataModule::FormatCountAndLastDate(int Count, SerialDateTime Date) const
{
    QString result = IntToStr(Count);
    // A date of 0 means that there is none, and the count then stands alone, as in "7".
    if (Date != 0)
        result += QStringLiteral(", last at ") + DateTimeToStr(Date);
    return result;
}

// ---------------------------------------------------------------------------
// Locating

bool DataModule::LocateMessageByIndex(Table *Table, qint64 Index, bool RetryUnfiltered, bool ShowError)
{
    // A null table counts as not found and so leads to the same message and result as an unknown
    // index.
    bool found = Table && LocateByIndex(*Table, Index);
    if (!found && Table && RetryUnfiltered) {
        // The filter stays off after this, even if the second search fails as well.
        Quietly([Table] { Table->SetFiltered(false); });
        found = LocateByIndex(*Table, Index);
    }
    if (!found && ShowError)
        MessageDlg(QStringLiteral("The message could not be located"), MsgKind::Error, mbOK);
    return found;
}

// Unlike the other locate methods, this one throws when it fails, so code after the call can rely
// on the record. The node gets the focus first and keeps it even if its record is not found.
void DataModule::LocateNodeRecord(Table *Dataset, GridNode *Node)
{
    if (!Node)
        throw EError(QStringLiteral("Invalid Node"));
    Node->MakeFocused();
    if (!Dataset || !LocateByIndex(*Dataset, Node->KeyValue()))
        throw EError(QStringLiteral("Cannot locate node"));
}

bool DataModule::LocateResponseByIndex(qint64 Index) { return LocateByIndex(*tblResponses, Index); }

// Switches the filter off before searching, whereas the look-ups for responses, profiles and
// products by index search with the filter as it stands.
bool DataModule::LocateQuickTextByIndex(qint64 Index)
{
    Quietly([this] { tblQuickText->SetFiltered(false); });
    return LocateByIndex(*tblQuickText, Index);
}

bool DataModule::LocateProfileByIndex(qint64 Index) { return LocateByIndex(*tblProfiles, Index); }

bool DataModule::LocateProductByIndex(qint64 Index) { return LocateByIndex(*tblProducts, Index); }

namespace {
bool LocateByName(Table &t, const QString &Name)
{
    // Tries with the filter in place first, so that the user's view is left alone when the record
    // is visible. The filter is given up only after a miss.
    if (LocateFieldString(t, FieldNames::Name, Name, false))
        return true;
    if (!t.Filtered())
        return false;
    if (!Quietly([&t] { t.SetFiltered(false); }))
        return false;
    return LocateFieldString(t, FieldNames::Name, Name, false);
}
} // namespace

bool DataModule::LocateProfileByName(const QString &Name) { return LocateByName(*tblProfiles, Name); }

bool DataModule::LocateProductByName(const QString &Name) { return LocateByName(*tblProducts, Name); }

bool DataModule::LocateResponseByShortcut(int Shortcut)
{
    return LocateFieldInteger(*tblResponses, FieldNames::Responses::Shortcut, Shortcut);
}

bool DataModule::LocateQuickTextByShortcut(int Shortcut)
{
    return LocateFieldInteger(*tblQuickText, FieldNames::QuickText::Shortcut, Shortcut);
}

// ---------------------------------------------------------------------------
// Readers

namespace {
// Works for History, Inbox and Outbox alike because all three use the same sender field names. It
// reads the current record and does no locating.
SmtpAddress SenderOf(Table &t)
{
    return MakeSmtpAddress(t.FieldByName(FieldNames::Message::SenderEmail).AsString(),
                           t.FieldByName(FieldNames::Message::SenderFullName).AsString());
}
} // namespace

void DataModule::GetHistorySender(SmtpAddress &Sender) { Sender = SenderOf(*tblHistory); }

void DataModule::GetInboxSender(SmtpAddress &Sender) { Sender = SenderOf(*tblInbox); }

void DataModule::GetOutboxSender(SmtpAddress &Sender) { Sender = SenderOf(*tblOutbox); }

void DataModule::GetCurrentContactEmailAddress(SmtpAddress &Address)
{
    Address = MakeSmtpAddress(tblContacts->FieldByName(FieldNames::Contacts::Email).AsString(),
                              tblContacts->FieldByName(FieldNames::Contacts::FullName).AsString());
}

void DataModule::GetCurrentContactPostalAddress(PostalAddress &Address)
{
    Table &t = *tblContacts;
    namespace FN = FieldNames::Contacts;
    auto v = [&t](const QString &name) { return t.FieldByName(name).AsString(); };
    // The arguments are told apart only by position. All are strings, so two in the wrong order
    // would still compile.
    Address = MakeVdrAddress(v(FN::FirstName), v(FN::LastName), v(FN::Company), v(FN::Address), v(FN::Country),
                             v(FN::Phone), v(FN::Mobile), v(FN::Fax));
}

// ---------------------------------------------------------------------------
// Issue references

int DataModule::GetIssueContactIndex(const QString &Text)
{
    // Takes a reference such as "vrid123": the prefix is matched in either case, the rest is read
    // as issue 123, and that issue's UserID is returned. Other text, a bad number, a closed table
    // or an unknown issue gives -1. A hit moves the cursor of tblIssues.
    const QString text = Trim(Text);
    if (!UpperCase(text).startsWith(QLatin1String("VRID")))
        return -1;
    const int number = StrToIntDef(text.mid(4), -1);
    if (number < 0 || !tblIssues->Active() || !LocateByIndex(*tblIssues, number))
        return -1;
    return tblIssues->FieldByName(FieldNames::Issues::UserID).AsInteger();
}

void DataModule::GetIssueContactAddress(const QString &Text, SmtpAddress &Address)
{
    // Cleared first, so that a failed look-up leaves an empty address and not the caller's earlier
    // one. Success also changes the current contact and may switch the contacts filter off.
    Address = SmtpAddress();
    const int contact = GetIssueContactIndex(Text);
    if (contact >= 0 && LocateContactByIndex(contact, true))
        Address = MakeSmtpAddress(tblContacts->FieldByName(FieldNames::Contacts::Email).AsString(),
                                  tblContacts->FieldByName(FieldNames::Contacts::FullName).AsString());
}

// ---------------------------------------------------------------------------
// The default response

int DataModule::FindDefaultResponse()
{
    // Searches in falling order of preference: the stored name, the standard name, examples made
    // for an empty table, then the first record. It returns -1 only when none of these gives an
    // index.
    if (!tblResponses->Active())
        return -1;
    const QString standard = QStringLiteral("Default Response");
    int index = -1;
    if (!DefaultResponseName.isEmpty()) {
        index = responseIndexByName(DefaultResponseName);
        // A stored name that matches no response is dropped, which lets the standard name take its
        // place below.
        if (index < 0)
            DefaultResponseName.clear();
    }
    bool examplesMade = false;
    // Runs at most twice: the second pass looks for the standard name among the new examples, and
    // examplesMade ends the loop if it is not there.
    while (index < 0) {
        index = responseIndexByName(standard);
        if (index >= 0) {
            DefaultResponseName = standard;
            break;
        }
        // Examples are made only for an empty table, so a user's own responses are not mixed with
        // them.
        if (examplesMade || !tblResponses->IsEmpty())
            break;
        examplesMade = true;
        Services().databaseLifecycle->CreateExampleResponses();
    }
    // This last choice returns an index without storing its name; UpdateDefaultResponseName does
    // that.
    if (index < 0 && Quietly([this] { tblResponses->First(); }) && !tblResponses->Eof())
        index = tblResponses->FieldByName(FieldNames::Responses::Index).AsInteger();
    return index;
}

// Answers from the stored name alone. It neither picks a substitute nor creates examples as
// FindDefaultResponse does, but it still moves the cursor of tblResponses.
int DataModule::GetDefaultResponseIndex()
{
    if (DefaultResponseName.isEmpty())
        return -1;
    return responseIndexByName(DefaultResponseName);
}

void DataModule::UpdateDefaultResponseName()
{
    const int index = FindDefaultResponse();
    if (index >= 0 && LocateResponseByIndex(index))
        DefaultResponseName = tblResponses->FieldByName(FieldNames::Responses::Name).AsString();
}

bool DataModule::DeleteResponse(qint64 Index, bool Interactive)
{
    // The default must be settled before the comparison below: with an empty name
    // GetDefaultResponseIndex gives -1, and the default response would not be recognised.
    if (DefaultResponseName.isEmpty())
        UpdateDefaultResponseName();
    // Counted by SQL so that a filter on the table cannot make several responses look like one.
    // The last remaining response is refused in the same way as the default.
    const int total = m_db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Responses"), {}, 0).toInt();
    if (Index == GetDefaultResponseIndex() || total <= 1) {
        if (Interactive)
            MessageDlg(QStringLiteral("This is the default response.  The default response cannot be deleted!")
                           + QStringLiteral("\r\n\r\n")
                           + QStringLiteral("Set another response as the default if you wish to delete this one."),
                       MsgKind::Error, mbOK);
        return false;
    }
    // This must come after GetDefaultResponseIndex, which can leave the cursor on the default
    // response. Delete works on the current record, so without this step the wrong response could
    // go.
    if (!LocateResponseByIndex(Index))
        throw EDatabaseError(QStringLiteral("Response was not found"));
    if (Interactive) {
        const QString name = tblResponses->FieldByName(FieldNames::Responses::Name).AsString();
        if (MessageDlg(QStringLiteral("Are you sure you want to delete the Response, %1?").arg(name),
                       MsgKind::Confirmation, mbYesNo)
            != mrYes)
            return false;
    }
    tblResponses->Delete();
    // The stored name is checked again after the deletion, and replaced if it no longer leads to a
    // response.
    UpdateDefaultResponseName();
    return true;
}

// ---------------------------------------------------------------------------
// Inbox state and flags

int DataModule::GetMessageFlag(Table *Table) { return Table->FieldByName(FieldNames::Message::Flag).AsInteger(); }

void DataModule::SetMessageFlag(Table *Table, int Flag)
{
    try {
        // Changes the current record, so the message must be located first. The method returns
        // nothing; on an error the edit is cancelled and the user sees a dialog.
        Table->Edit();
        Table->FieldByName(FieldNames::Message::Flag).SetAsInteger(Flag);
        Table->Post();
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("SetMessageFlag")), QStringLiteral("ERROR: ") + ErrorText(e));
        Quietly([Table] { Table->Cancel(); });
        MessageDlg(QStringLiteral("Error Encountered setting flag"), MsgKind::Error, mbOK);
    }
}

bool DataModule::IsInboxMessagePending() { return tblInbox->FieldByName(FieldNames::Inbox::Status).AsInteger() == 3; }

void DataModule::GetInboxPendingSettings(PendingMessageRecord &Settings)
{
    Settings.DueDate = tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).AsDateTime();
    Settings.Comments = tblInbox->FieldByName(FieldNames::Inbox::PendingComments).AsString();
    const int status = tblInbox->FieldByName(FieldNames::Inbox::Status).AsInteger();
    // Status values from 4 up carry the flag with 4 added: status 6 gives flag 2. Lower values
    // carry none and give -1.
    Settings.Flag = status >= 4 ? status - 4 : -1;
}

// Only sets fields. The caller has to put the record into edit state before the call and post it
// afterwards.
void DataModule::SetInboxMessagePendingState(bool Pending)
{
    if (Pending) {
        tblInbox->FieldByName(FieldNames::Inbox::Status).SetAsInteger(3);
        // A due date already set is kept. A missing one becomes NoDueDate, because a stored 0
        // would pass the "due by now" test in the filters at once.
        if (tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).AsDateTime() == 0)
            tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(NoDueDate);
    } else {
        tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(0);
        // A message that stops being pending comes back as read, status 1, and not as unread.
        tblInbox->FieldByName(FieldNames::Inbox::Status).SetAsInteger(1);
    }
}

void DataModule::SetInboxViewFilter(int PendingMode, bool ShowRead)
{
    // The time is fixed when the filter is built, so a message that falls due later appears only
    // after this method is called again.
    const QString time = FilterDateTimeText(Now());
    QString filter;
    switch (PendingMode) {
    case 0:
        // Mode 0 leaves pending messages out altogether; without ShowRead only unread ones remain.
        filter = ShowRead ? QStringLiteral("%1<>%2").arg(FieldNames::Inbox::Status).arg(3)
                          : QStringLiteral("%1=%2").arg(FieldNames::Inbox::Status).arg(0);
        break;
    case 1:
        // Mode 1 adds pending messages that are due. The first form needs no status test beside
        // the date, since messages that are not pending pass already; the second needs it, or read
        // messages could slip in by their date.
        filter = ShowRead ? QStringLiteral("(%1<>%2) OR (%3<='%4')")
                                .arg(FieldNames::Inbox::Status)
                                .arg(3)
                                .arg(FieldNames::Inbox::PendingDueDate, time)
                          : QStringLiteral("(%1=%2) or ((%1=%3) AND (%4<='%5'))")
                                .arg(FieldNames::Inbox::Status)
                                .arg(0)
                                .arg(3)
                                .arg(FieldNames::Inbox::PendingDueDate, time);
        break;
    // Mode 2 shows pending messages whether due or not. With ShowRead nothing is left to exclude,
    // so the filter is empty.
    case 2: filter = ShowRead ? QString() : QStringLiteral("%1<>%2").arg(FieldNames::Inbox::Status).arg(1); break;
    default:
        // An unknown mode leaves the present filter as it is.
        return;
    }
    tblInbox->SetFilter(filter);
    // An empty filter is switched off as well as cleared, so the table counts as unfiltered for
    // UpdateDBRecordsCount.
    tblInbox->SetFiltered(!filter.isEmpty());
}

// Uses the same table filter as SetInboxViewFilter, so the later of the two calls decides what the
// Inbox shows. All set to true lifts the filter and shows every message.
void DataModule::SetPendingOnlyFilter(bool All)
{
    const QString filter = All ? QString() : QStringLiteral("%1=%2").arg(FieldNames::Inbox::Status).arg(3);
    tblInbox->SetFilter(filter);
    tblInbox->SetFiltered(!filter.isEmpty());
}

// ---------------------------------------------------------------------------
// Handlers of the Responses, Products and Profiles tables

// The name caches over these tables (the response, product and profile
// look-ups of the record routines) hold only while the table's stamp stays.
void DataModule::tblResponsesAfterOpen(Table &) { ++m_responsesStamp; }

void DataModule::tblResponsesAfterPost(Table &table)
{
    // Under a filter the record count covers only part of the table, so the last full total is
    // kept. The stamp moves on either way, since a name may have changed.
    if (!table.Filtered())
        ResponseCount = table.RecordCount();
    ++m_responsesStamp;
}

void DataModule::tblProductsAfterPost(Table &) { ++m_productsStamp; }

void DataModule::tblProfilesAfterPost(Table &) { ++m_profilesStamp; }
