#pragma once
// Date-period numbers and their labels. Periods are plain integers:
// year * 100 + month, year * 100 + quarter, or ISO year * 100 + ISO week.

#include "platform/DateTime.h"

#include <QString>

// Month (1-12) and year of today, by the program's clock.
int CurrentMonth();
int CurrentYear();
int YearOfDate(SerialDateTime Date);
int YearMonth(SerialDateTime Date);
int YearQuarter(SerialDateTime Date);
// ISO 8601: 1 January 2010 gives 200953.
int YearWeek(SerialDateTime Date);

// 200712 gives "Dec 2007"; a month outside 1-12 gives "13 2007"; a number
// that cannot be read gives its plain decimal text.
QString YearMonthToText(int YearMonth);
// 200803 gives "Q3 2008" (the quarter is the text from the sixth digit on).
QString YearQuarterToText(int YearQuarter);
// "Today", "Tomorrow", "Yesterday", "In 2 days", "3 days ago" ... for whole
// days up to three away; otherwise "On " + the date in the short date format.
QString RelativeDayText(SerialDateTime Date, SerialDateTime Today);
