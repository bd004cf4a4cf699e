/*
 * Turns delay texts into day counts and back, and works out due dates for pending messages along
 * with their follow-up flags. Dates are day numbers with the time of day as the fraction, so one
 * hour is 1/24 and delays are plain sums and differences. Callers pass in the current time, and
 * the functions keep no state beyond constant lists built on first use.
 */
#include "mail/PendingDelays.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"

namespace {
const int kFlagComplete = 7;
}

// Each of these delays also appears in PendingDelays(), which offers more. The returned reference
// stays valid because the list is a function static.
const QList<PendingDelayItem> &PendingDelayItems()
{
    static const QList<PendingDelayItem> items{
        {QStringLiteral("tbiPending1Hour"), QStringLiteral("1 hour")},
        {QStringLiteral("tbiPending4Hours"), QStringLiteral("4 hours")},
        {QStringLiteral("tbiPending8Hours"), QStringLiteral("8 hours")},
        {QStringLiteral("tbiPending1Day"), QStringLiteral("1 day")},
        {QStringLiteral("tbiPending2Days"), QStringLiteral("2 days")},
        {QStringLiteral("tbiPending1Week"), QStringLiteral("1 week")},
        {QStringLiteral("tbiPending2Weeks"), QStringLiteral("2 weeks")}};
    return items;
}

const QStringList &PendingDelays()
{
    static const QStringList delays = {
        QStringLiteral("1 hour"),  QStringLiteral("2 hours"), QStringLiteral("4 hours"), QStringLiteral("8 hours"),
        QStringLiteral("12 hours"), QStringLiteral("1 day"),   QStringLiteral("2 days"),  QStringLiteral("3 days"),
        QStringLiteral("4 days"),  QStringLiteral("1 week"),  QStringLiteral("2 weeks"), QStringLiteral("4 weeks")};
    return delays;
}

void SetPendingMessageRecord(SerialDateTime DueDate, int Flag, const QString &Comment, PendingMessageRecord &Record)
{
    Record.DueDate = DueDate;
    Record.Flag = Flag;
    Record.Comments = Comment;
}

// Flag -1 is distinct from 0: FollowUpFlagName gives an empty text for it, not "None".
void ClearPendingMessageRecord(PendingMessageRecord &Record) { SetPendingMessageRecord(0, -1, QString(), Record); }

double PendingDelayToDays(const QString &Text)
{
    double days = 0;
    if (!PendingDelayToDays(Text, days))
        throw EConvertError(QStringLiteral("Invalid Delay String: \"%1\"").arg(Text));
    return days;
}

QString PendingDelayToText(double Days)
{
    // The unit is chosen before rounding, so 0.99 days is 23.76 hours and reads "24 hours", not "1
    // day". Halves go to the even number: 1.5 and 2.5 both read "2 days".
    if (Days >= 1.0) {
        const qint64 n = RoundHalfEven(Days);
        return n < 2 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n);
    }
    // Zero and negative values also end up as "1 hour", so callers test for less than an hour
    // first.
    const qint64 n = RoundHalfEven(Days * 24.0);
    return n < 2 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(n);
}

PendingDueDisplay PendingDueDateDisplay(SerialDateTime DueDate, SerialDateTime Now)
{
    PendingDueDisplay display;
    // Comparing whole days ignores any time of day stored with NoDueDate.
    if (Trunc(DueDate) == qint64(NoDueDate)) {
        display.Choice = pdcNoDueDate;
        return display;
    }
    const double days = DueDate - Now;
    if (days < 1.0 / 24.0) {
        display.Choice = pdcRespondIn;
    } else if (days < 7.0) {
        display.Choice = pdcRespondIn;
        display.DelayText = PendingDelayToText(days);
    } else {
        display.Choice = pdcRespondBy;
        display.Day = DateOf(DueDate);
    }
    return display;
}

SerialDateTime PendingDueDateOfChoice(PendingDueChoice Choice, const QString &DelayText, SerialDateTime PickedDay,
                                 SerialDateTime StartTime, SerialDateTime Now)
{
    switch (Choice) {
    case pdcRespondIn: {
        double days = 0;
        // A delay that does not read makes the message overdue at once.
        return PendingDelayToDays(DelayText, days) ? Now + days : 1.0;
    }
    // The picked day's own time is dropped: day 100.9 with a start time of 40.25 gives 100.25.
    case pdcRespondBy: return DateOf(PickedDay) + TimeOf(StartTime);
    case pdcNoDueDate: break;
    }
    return NoDueDate;
}

SerialDateTime PendingDelayEndDay(const QString &DelayText, SerialDateTime Now)
{
    double days = 0;
    return PendingDelayToDays(DelayText, days) ? DateOf(Now + days) : 0;
}

QString PendingDelayTextToDay(SerialDateTime PickedDay, SerialDateTime StartTime, SerialDateTime Now)
{
    // Goes through PendingDueDateOfChoice so that the delay shown matches the due date that choice
    // yields.
    const double days = PendingDueDateOfChoice(pdcRespondBy, QString(), PickedDay, StartTime, Now) - Now;
    return days < 1.0 / 24.0 ? QString() : PendingDelayToText(days);
}

bool IsPendingDelayOrNone(const QString &Text)
{
    double days = 0;
    return SameText(Text, QStringLiteral("None")) || PendingDelayToDays(Text, days);
}

QString FollowUpFlagName(int Flag)
{
    static const char *const names[] = {"None",        "Red Flag",    "Blue Flag",   "Yellow Flag",
                                        "Orange Flag", "Green Flag",  "Purple Flag", "Flag Complete"};
    // kFlagComplete is also the last index of names, so the two must change together.
    return Flag >= 0 && Flag <= kFlagComplete ? QString::fromLatin1(names[Flag]) : QString();
}

void CycleFollowUpFlag(int &Flag, int DefaultFlag)
{
    // With default flag 3, successive calls give 0, 3, 7, 0.
    if (Flag == 0)
        Flag = DefaultFlag > 0 ? DefaultFlag : 1;
    else if (Flag == kFlagComplete)
        Flag = 0;
    else
        Flag = kFlagComplete;
}
