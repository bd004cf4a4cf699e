#pragma once
// Pending messages: the texts of delays ("2 hours", "1 week"), the delays
// offered, and the click cycle of the follow-up flag.

#include "data/RecordRoutines.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

// The delays offered, shortest first ("1 hour" ... "4 weeks").
const QStringList &PendingDelays();

// One "Respond in ..." item of the pending menus (main window, respond
// window, View Message window): its object name and its delay, which is the
// item's hint.
struct PendingDelayItem {
    QString ObjectName;
    QString Delay;
    QString Caption() const { return QStringLiteral("Respond in ") + Delay; }
};
// The seven items, shortest delay first.
const QList<PendingDelayItem> &PendingDelayItems();

void SetPendingMessageRecord(SerialDateTime DueDate, int Flag, const QString &Comment, PendingMessageRecord &Record);
// Due date 0, flag -1, no comment.
void ClearPendingMessageRecord(PendingMessageRecord &Record);

// Days of a delay text: the number before the first blank times the first
// unit word found (MINUTE, HOUR, DAY, WEEK, MONTH, YEAR, in that order, any
// case). Raises EConvertError 'Invalid Delay String: "text"' otherwise.
double PendingDelayToDays(const QString &Text);
// From one day on, "1 day" or "%d days" (rounded, halves to even); below,
// "1 hour" or "%d hours".
QString PendingDelayToText(double Days);

// The due-date choices of the pending dialog.
enum PendingDueChoice : int { pdcRespondIn = 0, pdcRespondBy = 1, pdcNoDueDate = 2 };

// How the pending dialog shows a due date: the choice, the delay text to put
// into the delay box (empty: leave the box as it is) and the day for the date
// picker (0: leave the picker).
struct PendingDueDisplay {
    PendingDueChoice Choice = pdcRespondIn;
    QString DelayText;
    SerialDateTime Day = 0;
};
// NoDueDate gives "No due date"; less than an hour away (or overdue) the
// delay choice with the box untouched; less than a week the delay as text;
// later the date.
PendingDueDisplay PendingDueDateDisplay(SerialDateTime DueDate, SerialDateTime Now);
// The due date the dialog's choice stands for: now + the delay (1.0, a day
// long past, when the delay does not read), the picked day at the time of
// day of StartTime, or NoDueDate.
SerialDateTime PendingDueDateOfChoice(PendingDueChoice Choice, const QString &DelayText, SerialDateTime PickedDay,
                                 SerialDateTime StartTime, SerialDateTime Now);
// The day a delay from Now ends on (0 when the delay does not read); the
// pending dialog's date follows its delay with it.
SerialDateTime PendingDelayEndDay(const QString &DelayText, SerialDateTime Now);
// The delay from Now to the picked day at the time of day of StartTime, as
// text; empty when that is less than an hour away or past. The pending
// dialog's delay follows its date with it.
QString PendingDelayTextToDay(SerialDateTime PickedDay, SerialDateTime StartTime, SerialDateTime Now);
// "None" (any case) or a delay that reads.
bool IsPendingDelayOrNone(const QString &Text);

// The follow-up flag names, 1 "Red Flag" ... 7 "Flag Complete"; "None" for
// 0 and empty for anything else.
QString FollowUpFlagName(int Flag);

// none -> the default flag (1 when it is 0 or none) -> "Flag Complete" (7)
// -> none; any other flag -> "Flag Complete".
void CycleFollowUpFlag(int &Flag, int DefaultFlag);
