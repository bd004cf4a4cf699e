/*
 * Checks the conversions between calendar fields, Qt date values and a serial date, a double whose
 * whole part counts days from 1899-12-30 and whose fraction is the time of day. Most tests walk a
 * table of cases, often encoding a value and decoding it again so that both directions must agree.
 * The rest pin down the edges: dates before day 0, rounding at midnight, invalid parts and doubles
 * outside the calendar. The tests share no state and can run in any order.
 */
#include "TestUtil.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"

#include <limits>

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour)
{
    struct Case { double in; qint64 out; };
    // Halves are exact in binary, so these are true ties: 2.5 goes down to 2 while 3.5 goes up to
    // 4. The last case shows that a tie is still seen at 1e12.
    const Case cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},   {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4, 2},   {2.6, 3},   {-2.4, -2}, {-2.6, -3}, {0.0, 0},  {7.0, 7},   {1e12 + 0.5, 1000000000000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(DateTimeTest, EncodeDateCountsDaysFromTheEpoch)
{
    struct Case { int y, m, d; double serial; };
    // Day 0 is 1899-12-30, so 1900-01-01 is 2. The last case, 0001-01-01, is the earliest date
    // that decoding yields.
    const Case cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1899, 12, 29, -1}, {1900, 1, 1, 2},
        {2024, 3, 5, 45356}, {2000, 2, 29, 36585}, {2119, 1, 11, 80000}, {1, 1, 1, -693593},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        // Packing the fields as yyyymmdd, such as 20240305, lets one comparison cover all three,
        // since month and day stay below 100.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
    EXPECT_DOUBLE_EQ(NoDueDate, EncodeDate(2119, 1, 11));
}

TEST(DateTimeTest, InvalidPartsRaiseAndTryLeavesTheResultAlone)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(1, 60, 0), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    // The 42 is a marker: a Try function that wrote its result before failing would change it.
    SerialDateTime r = 42;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
    EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, r));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, r));
    EXPECT_DOUBLE_EQ(r, 42.0);
}

TEST(DateTimeTest, TimesAreFractionsOfADay)
{
    struct Case { double value; int h, n, s, ms; };
    const Case cases[] = {
        {0.5, 12, 0, 0, 0},
        {0.25, 6, 0, 0, 0},
        {0.75, 18, 0, 0, 0},
        {45356.5, 12, 0, 0, 0},
        {1.0 / 86400.0, 0, 0, 1, 0},
        {-1.25, 6, 0, 0, 0},   // before the epoch the time part still counts forward
    };
    for (const Case &c : cases) {
        int h, n, s, ms;
        DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ((QList<int>{h, n, s, ms}), (QList<int>{c.h, c.n, c.s, c.ms})) << c.value;
    }
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);

    // This time has no exact binary fraction, so decoding has to round to the nearest millisecond;
    // cutting off could give 249 instead of 250.
    const SerialDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 250);
    int y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, ms}), (QList<int>{2024, 3, 5, 14, 7, 9, 250}));

    // A date before the epoch carries its time as a negative fraction.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    // The day comes from cutting -1.25 to -1, not from rounding down to -2, which would name
    // 1899-12-28.
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{1899, 12, 29}));
}

TEST(DateTimeTest, AValueJustBeforeMidnightRoundsIntoTheNextDayConsistently)
{
    // The time rounds up to a full 86400000 ms, so the date has to move on with it. If only the
    // time wrapped, the result would be midnight on March 5, almost a day early.
    const SerialDateTime v = 45356.0 + (86400000.0 - 0.2) / 86400000.0;   // 0.2 ms before midnight
    int y, m, d, h, n, s, ms;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, ms}), (QList<int>{2024, 3, 6, 0, 0, 0, 0}));
}

TEST(DateTimeTest, WeekDaysAndMonths)
{
    const SerialDateTime tue = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DayOfWeek(tue), 3);      // Sunday = 1
    EXPECT_EQ(DayOfTheWeek(tue), 2);   // Monday = 1
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);
    // Sunday is where the two numberings part: 1 in one, 7 in the other.
    EXPECT_EQ(DayOfTheWeek(EncodeDate(2024, 3, 3)), 7);
    EXPECT_EQ(DayOfWeek(0), 7);        // 1899-12-30 was a Saturday

    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    // Century years are leap years only when divisible by 400, hence 28 days here and 29 in 2000.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2024, 4), 30);
    // A month out of range gives 0 here, whereas EncodeDate raises.
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

TEST(DateTimeTest, IncMonthKeepsTheDayWithinTheTargetMonthAndTheTime)
{
    struct Case { int y, m, d, months, ey, em, ed; };
    // A day the target month lacks becomes its last day: 18 months before 2024-08-31 is February
    // 2023, so 31 becomes 28.
    const Case cases[] = {
        {2024, 1, 31, 1, 2024, 2, 29},  {2023, 1, 31, 1, 2023, 2, 28},   {2024, 3, 31, -1, 2024, 2, 29},
        {2024, 11, 15, 3, 2025, 2, 15}, {2024, 1, 15, -1, 2023, 12, 15}, {2024, 5, 31, 12, 2025, 5, 31},
        {2024, 8, 31, -18, 2023, 2, 28}, {2024, 6, 10, 0, 2024, 6, 10},
    };
    for (const Case &c : cases) {
        int y, m, d;
        DecodeDate(IncMonth(EncodeDate(c.y, c.m, c.d), c.months), y, m, d);
        EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{c.ey, c.em, c.ed}))
            << c.y << "-" << c.m << "-" << c.d << " + " << c.months;
    }
    const SerialDateTime r = IncMonth(EncodeDateTime(2024, 1, 31, 14, 30, 0), 1);
    // The tolerance of 1e-9 day is under a tenth of a millisecond.
    EXPECT_NEAR(r, EncodeDateTime(2024, 2, 29, 14, 30, 0), 1e-9);
}

TEST(DateTimeTest, DateOfTimeOfTruncAndFrac)
{
    EXPECT_DOUBLE_EQ(DateOf(45356.75), 45356.0);
    EXPECT_DOUBLE_EQ(TimeOf(45356.75), 0.75);
    EXPECT_DOUBLE_EQ(DateOf(-1.25), -1.0);
    // TimeOf drops the sign that Frac keeps, so before day 0 adding DateOf and TimeOf does not
    // restore the value: -1 + 0.25 is -0.75.
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
}

TEST(DateTimeTest, QtConversionsAtTheEdges)
{
    const SerialDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 250);
    const QDateTime q(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
    EXPECT_EQ(DateTimeToQDateTime(v), q);
    EXPECT_NEAR(QDateTimeToDateTime(q), v, 1e-9);
    EXPECT_EQ(DateTimeToQDate(v), QDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(QDateToDateTime(QDate(2024, 3, 5)), 45356.0);
    // Invalid Qt values are "no date".
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
    // 0.0 is also midnight on 1899-12-30, so that moment and "no date" look the same.
    EXPECT_DOUBLE_EQ(QDateToDateTime(QDate()), 0.0);
    // Before the epoch.
    const QDateTime early(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(early), -1.25);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), early);
}

// A date read from a damaged or crafted record can be any double: every
// routine that turns it into calendar fields stays inside the dates a
// SerialDateTime can name, and the integer helpers saturate instead of
// converting a double that no qint64 holds.
TEST(DateTimeTest, ValuesOutOfRangeAreClamped)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double in; int ymd; };
    // 2958466.5 lies just past 9999-12-31 and -693594.5 just before 0001-01-01; 9.3e18 exceeds the
    // qint64 range. NaN has no nearest end and becomes day 0.
    const Case cases[] = {
        {1e300, 99991231}, {inf, 99991231}, {9.3e18, 99991231}, {2958466.5, 99991231}, {3e9, 99991231},
        {-1e300, 10101}, {-inf, 10101}, {-9.3e18, 10101}, {-693594.5, 10101}, {nan, 18991230},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(c.in, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.ymd);
        DecodeTime(c.in, h, n, s, ms);
        EXPECT_TRUE(IsValidTime(h, n, s, ms));
        EXPECT_TRUE(DateTimeToQDateTime(c.in).isValid());
        EXPECT_GE(DayOfWeek(c.in), 1);
        EXPECT_LE(DayOfWeek(c.in), 7);
        EXPECT_FALSE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), c.in).isEmpty());
    }
    EXPECT_DOUBLE_EQ(ClampDateTime(80000.25), 80000.25);
    EXPECT_DOUBLE_EQ(ClampDateTime(nan), 0.0);
    EXPECT_EQ(Trunc(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Trunc(-inf), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Trunc(nan), 0);
    EXPECT_EQ(RoundHalfEven(inf), std::numeric_limits<qint64>::max());
    EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(RoundHalfEven(nan), 0);
    // -2^63 is exactly the lowest qint64, so it is a valid result in its own right and not only a
    // saturated one.
    EXPECT_EQ(RoundHalfEven(-9223372036854775808.0), std::numeric_limits<qint64>::min());
}
