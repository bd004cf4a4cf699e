/*
 * Packs dates into sortable integers, the year times 100 plus a month, quarter or week, and turns
 * month and quarter keys and day differences into display text. The key texts are cut by digit
 * position, which relies on four-digit years.
 */
#include "shared/DatePeriods.h"

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"

int CurrentMonth()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return m;
}

int CurrentYear()
{
    return YearOfDate(Date());
}

int YearOfDate(SerialDateTime Date)
{
    int y, m, d;
    DecodeDate(Date, y, m, d);
    return y;
}

int YearMonth(SerialDateTime Date)
{
    int y, m, d;
    DecodeDate(Date, y, m, d);
    return y * 100 + m;
}

int YearQuarter(SerialDateTime Date)
{
    int y, m, d;
    DecodeDate(Date, y, m, d);
    // August gives (8 - 1) / 3 + 1 = 3, so August 2024 becomes 202403.
    return y * 100 + (m - 1) / 3 + 1;
}

int YearWeek(SerialDateTime Date)
{
    int isoYear = 0;
    // The week's ISO year can differ from the calendar year: 30 December 2024 gives 202501.
    const int week = DateTimeToQDate(Date).weekNumber(&isoYear);
    return isoYear * 100 + week;
}

QString YearMonthToText(int YearMonth)
{
    static const char *const months[12] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                           "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
    const QString text = QString::number(YearMonth);
    const QString year = text.left(4);
    const QString rest = text.mid(4);
    int month = 0;
    if (!TryStrToInt(rest, month))
        return text;
    // 202403 gives "Mar 2024"; an out-of-range 202413 gives "13 2024".
    if (month >= 1 && month <= 12)
        return QLatin1String(months[month - 1]) + year;
    return rest + QLatin1Char(' ') + year;
}

QString YearQuarterToText(int YearQuarter)
{
    const QString text = QString::number(YearQuarter);
    // Position 4 holds the padding zero and is skipped: 202403 gives "Q3 2024".
    return QLatin1Char('Q') + text.mid(5) + QLatin1Char(' ') + text.left(4);
}

QString RelativeDayText(SerialDateTime Date, SerialDateTime Today)
{
    // Times of day are dropped first, so 23:00 seen from 01:00 the next day is "Yesterday".
    switch (Trunc(Date) - Trunc(Today)) {
    case 3: return QStringLiteral("In 3 days");
    case 2: return QStringLiteral("In 2 days");
    case 1: return QStringLiteral("Tomorrow");
    case 0: return QStringLiteral("Today");
    case -1: return QStringLiteral("Yesterday");
    case -2: return QStringLiteral("2 days ago");
    case -3: return QStringLiteral("3 days ago");
    default: return QStringLiteral("On ") + DateToStr(Date);
    }
}
