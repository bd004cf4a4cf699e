/*
 * Converts pending delays between text and days, holds the list of delays offered, and fills or
 * clears the record of a pending message.
 */
#include "mail/uPending.h"

#include "platform/Errors.h"
#include "settings/LiveSettings.h"

namespace {
const int kFlagComplete = 7;
}

const QStringList &PendingDelays()
{
    static const QStringList delays = {
        QStringLiteral("1 hour"),  QStringLiteral("2 hours"), QStringLiteral("4 hours"), QStringLiteral("8 hours"),
        QStringLiteral("12 hours"), QStringLiteral("1 day"),   QStringLiteral("2 days"),  QStringLiteral("3 days"),
        QStringLiteral("4 days"),  QStringLiteral("1 week"),  QStringLiteral("2 weeks"), QStringLiteral("4 weeks")};
    return delays;
}

void SetPendingMessageRecord(TDateTime DueDate, int Flag, const QString &Comment, TPendingMessageRecord &Record)
{
    Record.DueDate = DueDate;
    Record.Flag = Flag;
    Record.Comments = Comment;
}

void ClearPendingMessageRecord(TPendingMessageRecord &Record) { SetPendingMessageRecord(0, -1, QString(), Record); }

double PendingDelayToDays(const QString &Text)
{
    double days = 0;
    // The two-argument overload reports an unreadable text by returning false; this one turns that
    // into an exception.
    if (!PendingDelayToDays(Text, days))
        throw EConvertError(QStringLiteral("Invalid Delay String: \"%1\"").arg(Text));
    return days;
}

QString PendingDelayToText(double Days)
{
    if (Days >= 1.0) {
        // Halves go to the even number, so 2.5 days reads "2 days" and 3.5 days "4 days".
        const qint64 n = RoundHalfEven(Days);
        return n < 2 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n);
    }
    // 0.25 days gives "6 hours"; a delay of zero gives "1 hour", since counts below 2 use the
    // singular.
    const qint64 n = RoundHalfEven(Days * 24.0);
    return n < 2 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(n);
}

// A flag of -1, as a cleared record carries, takes the last branch and becomes 7.
void CycleFollowUpFlag(int &Flag, int DefaultFlag)
{
    if (Flag == 0)
        Flag = DefaultFlag > 0 ? DefaultFlag : 1;
    else if (Flag == kFlagComplete)
        Flag = 0;
    else
        Flag = kFlagComplete;
}
