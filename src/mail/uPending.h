#pragma once
// Pending messages: the texts of delays ("2 hours", "1 week"), the delays
// offered, and the click cycle of the follow-up flag.

#include "data/QVdataServices.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

// The delays offered, shortest first ("1 hour" ... "4 weeks").
const QStringList &PendingDelays();

void SetPendingMessageRecord(TDateTime DueDate, int Flag, const QString &Comment, TPendingMessageRecord &Record);
// Due date 0, flag -1, no comment.
void ClearPendingMessageRecord(TPendingMessageRecord &Record);

// Days of a delay text: the number before the first blank times the first
// unit word found (MINUTE, HOUR, DAY, WEEK, MONTH, YEAR, in that order, any
// case). Raises EConvertError 'Invalid Delay String: "text"' otherwise.
double PendingDelayToDays(const QString &Text);
// From one day on, "1 day" or "%d days" (rounded, halves to even); below,
// "1 hour" or "%d hours".
QString PendingDelayToText(double Days);

// none -> the default flag (1 when it is 0 or none) -> "Flag Complete" (7)
// -> none; any other flag -> "Flag Complete".
void CycleFollowUpFlag(int &Flag, int DefaultFlag);
