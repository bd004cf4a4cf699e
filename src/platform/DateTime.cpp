/*
 * Converts between calendar dates, clock times, Qt's date types and a serial double that counts
 * days from 1899-12-30, with the time of day as the fraction. The fraction's size is the time even
 * when the day number is negative, so encoders subtract the time from a negative day and decoders
 * take its absolute value. Decoding to fields or Qt values goes through Split, which clamps and
 * rounds to whole milliseconds; encoding validates first, and the Try forms report failure where
 * the others throw.
 */
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include <cmath>
#include <limits>

namespace {
// 1899-12-30 as a Julian day. A number rather than a QDate object, so that
// dates computed while other files initialise their statics are right too.
constexpr qint64 kEpochJulianDay = 2415019;

// Day 0 is the epoch itself, so 1899-12-31 is 1 and 1899-12-29 is -1.
qint64 DaysSinceEpoch(const QDate &d) { return d.toJulianDay() - kEpochJulianDay; }
QDate EpochPlus(qint64 days) { return QDate::fromJulianDay(kEpochJulianDay + days); }
}

namespace {
// The doubles a qint64 holds: 2^63 is the first one past its range.
constexpr double kInt64Limit = 9223372036854775808.0;

// NaN and values past the range of qint64 would make the conversion
// undefined: NaN counts as 0, the rest saturate.
bool OutOfInt64(double value, qint64 &result)
{
    if (std::isnan(value)) {
        result = 0;
        return true;
    }
    if (value >= kInt64Limit) {
        result = std::numeric_limits<qint64>::max();
        return true;
    }
    // The test is strict here, unlike the upper one, because -2^63 itself fits a qint64.
    if (value < -kInt64Limit) {
        result = std::numeric_limits<qint64>::min();
        return true;
    }
    return false;
}
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The second range
// check covers floor + 1, so that stepping up cannot overflow.
qint64 RoundHalfEven(double value)
{
    qint64 saturated = 0;
    if (OutOfInt64(value, saturated) || OutOfInt64(std::floor(value) + 1.0, saturated))
        return saturated;
    const double fl = std::floor(value);
    const double diff = value - fl;
    if (diff > 0.5)
        return static_cast<qint64>(fl) + 1;
    if (diff < 0.5)
        return static_cast<qint64>(fl);
    const qint64 f = static_cast<qint64>(fl);
    return (f % 2 == 0) ? f : f + 1;
}

qint64 Trunc(double value)
{
    qint64 saturated = 0;
    if (OutOfInt64(value, saturated))
        return saturated;
    return static_cast<qint64>(std::trunc(value));
}

double Frac(double value) { return value - std::trunc(value); }

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

// NaN is tested first because every ordering comparison with it is false, so qBound could not
// place it.
SerialDateTime ClampDateTime(SerialDateTime value)
{
    if (std::isnan(value))
        return 0;
    return qBound(MinDateTime, value, MaxDateTime);
}

// An invalid month gives 0 days, so no day number can pass as valid for it.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Refusing 24:00 and second 60 keeps an encoded time below 1, so it cannot spill into the day
// number.
bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, SerialDateTime &result)
{
    if (!IsValidDate(year, month, day))
        return false;
    result = static_cast<double>(DaysSinceEpoch(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, SerialDateTime &result)
{
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    // The 60.0 makes the arithmetic floating point, so the division keeps the fraction: 18:00
    // gives 0.75.
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

SerialDateTime EncodeDate(int year, int month, int day)
{
    SerialDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

SerialDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    SerialDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

SerialDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const SerialDateTime d = EncodeDate(year, month, day);
    const SerialDateTime t = EncodeTime(hour, minute, second, msec);
    // 1899-12-29 06:00 is day -1 and becomes -1.25; adding the time would give -0.75, which
    // decodes as day 0.
    return d >= 0 ? d + t : d - t;
}

namespace {
// Whole milliseconds since the epoch; dates before it keep a positive time part.
// A stored value outside 0001-01-01 .. 9999-12-31 (a damaged or crafted
// record) reads as the nearest end of that range, and NaN as no date.
void Split(SerialDateTime value, qint64 &days, qint64 &msOfDay)
{
    value = ClampDateTime(value);
    // Truncation, not floor, matches the encoding: -1.25 splits into day -1 and 0.25, or 06:00.
    days = Trunc(value);
    double frac = std::fabs(value - static_cast<double>(days));
    msOfDay = RoundHalfEven(frac * MSecsPerDay);
    // Rounding can reach a full day: 1.9999999999 becomes day 2 at 0 ms, which keeps msOfDay
    // within one day.
    if (msOfDay >= static_cast<qint64>(MSecsPerDay)) {
        msOfDay -= static_cast<qint64>(MSecsPerDay);
        days += value >= 0 ? 1 : -1;
    }
}
}

void DecodeDate(SerialDateTime value, int &year, int &month, int &day)
{
    qint64 days, ms;
    Split(value, days, ms);
    const QDate d = EpochPlus(days);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(SerialDateTime value, int &hour, int &minute, int &second, int &msec)
{
    qint64 days, ms;
    Split(value, days, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>((ms / 60000) % 60);
    second = static_cast<int>((ms / 1000) % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(SerialDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Qt counts Monday as 1 and Sunday as 7; this shifts them to Sunday 1 through Saturday 7.
    return QDate(y, m, d).dayOfWeek() % 7 + 1;
}

int DayOfTheWeek(SerialDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QDate(y, m, d).dayOfWeek();
}

// Cuts the fraction without Split's rounding, so 1.9999999999 stays on day 1 here while DecodeDate
// reports day 2.
SerialDateTime DateOf(SerialDateTime value) { return static_cast<double>(Trunc(value)); }

SerialDateTime TimeOf(SerialDateTime value) { return std::fabs(Frac(value)); }

SerialDateTime IncMonth(SerialDateTime value, int months)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Months are counted from zero so that division carries the year: 2024-01-31 plus 1 gives
    // 24289, hence year 2024, month 2, and the day is cut to 29. A resulting year outside 1 to
    // 9999 makes EncodeDate throw.
    int total = y * 12 + (m - 1) + months;
    int ny = total / 12;
    int nm = total % 12 + 1;
    int nd = qMin(d, DaysInMonth(ny, nm));
    const SerialDateTime date = EncodeDate(ny, nm, nd);
    const SerialDateTime time = TimeOf(value);
    return date >= 0 ? date + time : date - time;
}

QDateTime DateTimeToQDateTime(SerialDateTime value)
{
    qint64 days, ms;
    Split(value, days, ms);
    return QDateTime(EpochPlus(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

SerialDateTime QDateTimeToDateTime(const QDateTime &value)
{
    // An invalid value gives 0, which callers cannot tell from midnight on the epoch day.
    if (!value.isValid())
        return 0;
    const double days = static_cast<double>(DaysSinceEpoch(value.date()));
    const double t = value.time().msecsSinceStartOfDay() / MSecsPerDay;
    return days >= 0 ? days + t : days - t;
}

QDate DateTimeToQDate(SerialDateTime value) { return DateTimeToQDateTime(value).date(); }

SerialDateTime QDateToDateTime(const QDate &value)
{
    return value.isValid() ? static_cast<double>(DaysSinceEpoch(value)) : 0.0;
}
