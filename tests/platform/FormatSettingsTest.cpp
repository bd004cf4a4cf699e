/*
 * Pins how dates, times and floating-point numbers turn into text and back under given
 * FormatSettings, mostly through tables of input and expected output. A date-time is a double that
 * counts days from 30 December 1899, with the time of day as the fraction. Settings reach the
 * functions in two ways: as an argument, or through the global settings that the short forms such
 * as DateToStr use. The tests that replace the global settings keep a copy and put it back at the
 * end, because others expect US texts from the short forms. Where a year is missing or has two
 * digits the result depends on the clock, so those tests set up a clock with a known date first.
 */
#include "CountingClock.h"
#include "FixedClock.h"
#include "TestUtil.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include <QLocale>
#include <cmath>

namespace {
// Tuesday, 5 March 2024, 14:07:09.045.
const SerialDateTime kAfternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);

// Returns a fresh object by value, so a test can change separators, names or formats in its own
// copy without touching the global settings or another test.
FormatSettings Us() { return FormatSettings::UsEnglish(); }
}

TEST(FormatDateTimeTest, EveryToken)
{
    struct Case { const char *format; const char *expected; };
    // The less obvious rows show that the meaning of a token depends on its neighbours. In "hh:nn
    // mm" the last token follows minutes, not an hour, so it gives the month 03, while in "h
    // \"at\" mm" the quoted text between does not break the link and mm gives the minutes 07.
    // "AMPM h:nn" gives "PM 2:07", so a marker anywhere in the format sets the clock, even for an
    // hour after it. An unclosed quote runs to the end of the format.
    const Case cases[] = {
        {"d", "5"}, {"dd", "05"}, {"ddd", "Tue"}, {"dddd", "Tuesday"},
        {"ddddd", "3/5/2024"}, {"dddddd", "Tuesday, March 05, 2024"},
        {"m", "3"}, {"mm", "03"}, {"mmm", "Mar"}, {"mmmm", "March"},
        {"yy", "24"}, {"yyyy", "2024"}, {"y", "24"},
        {"h", "14"}, {"hh", "14"}, {"n", "7"}, {"nn", "07"}, {"s", "9"}, {"ss", "09"},
        {"z", "45"}, {"zzz", "045"},
        {"t", "2:07 PM"}, {"tt", "2:07:09 PM"}, {"c", "3/5/2024 2:07:09 PM"}, {"", "3/5/2024 2:07:09 PM"},
        {"dd/mm/yyyy", "05/03/2024"}, {"hh:nn:ss.zzz", "14:07:09.045"},
        // Tokens ignore case.
        {"YYYY-MM-DD", "2024-03-05"}, {"HH:NN:SS", "14:07:09"}, {"DDDD", "Tuesday"}, {"MMMM", "March"},
        // "m" right after an hour token means minutes; anywhere else the month.
        {"h:m", "14:7"}, {"hh:mm", "14:07"}, {"hh:mm:ss", "14:07:09"}, {"hh mm", "14 07"},
        {"mm/dd hh:mm", "03/05 14:07"}, {"hh:nn mm", "14:07 03"}, {"h \"at\" mm", "14 at 07"},
        {"yyyy-mm-dd hh\":\"mm\":\"ss am/pm", "2024-03-05 02:07:09 pm"},
        // Twelve-hour clock.
        {"h:nn am/pm", "2:07 pm"}, {"h:nn AM/PM", "2:07 PM"}, {"h:nn Am/Pm", "2:07 Pm"}, {"h:nn a/p", "2:07 p"},
        {"h:nn A/P", "2:07 P"}, {"hh:nn ampm", "02:07 PM"}, {"AMPM h:nn", "PM 2:07"},
        // Quoted text is copied as it stands.
        {"\"Today is\" dddd", "Today is Tuesday"}, {"'dd mm' d", "dd mm 5"}, {"\"h:nn\"", "h:nn"},
        {"\"unclosed", "unclosed"}, {"d-x!", "5-x!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), kAfternoon, Us()), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(FormatDateTimeTest, TwelveHourClockAroundMidnightAndNoon)
{
    struct Case { int h, n; const char *expected; };
    // The hour is taken modulo 12 and a result of 0 is written as 12: 0:30 gives "12:30 am", 12:30
    // gives "12:30 pm" and 13:00 gives "1:00 pm". The marker changes at 12:00, not at 13:00.
    const Case cases[] = {
        {0, 30, "12:30 am"}, {1, 5, "1:05 am"}, {11, 59, "11:59 am"}, {12, 0, "12:00 pm"}, {12, 30, "12:30 pm"},
        {13, 0, "1:00 pm"}, {23, 59, "11:59 pm"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), EncodeDateTime(2024, 3, 5, c.h, c.n, 0), Us()),
                  QString::fromUtf8(c.expected))
            << c.h << ":" << c.n;
    // Without a marker the hour stays on the 24-hour clock.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn"), EncodeDateTime(2024, 3, 5, 0, 30, 0), Us()),
              QStringLiteral("0:30"));
    // A quoted "am/pm" does not switch the clock.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h \"am/pm\""), kAfternoon, Us()), QStringLiteral("14 am/pm"));
}

TEST(FormatDateTimeTest, RegionalSeparatorsNamesAndAmPmTexts)
{
    FormatSettings fs = Us();
    // In a format "/" and ":" are placeholders for these two fields, not fixed characters. With
    // "." and "-" the format "d/m/yyyy h:nn" therefore gives "5.3.2024 14-07".
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char('-');
    fs.TimeAMString = QStringLiteral("vorm.");
    fs.TimePMString = QStringLiteral("nachm.");
    // The name lists count from 0, so index 2 is March among the months. The day lists start with
    // Sunday, which makes index 2 Tuesday, the weekday of kAfternoon.
    fs.LongMonthNames[2] = QStringLiteral("März");
    fs.ShortDayNames[2] = QStringLiteral("Di");
    EXPECT_EQ(FormatDateTime(QStringLiteral("d/m/yyyy h:nn"), kAfternoon, fs), QStringLiteral("5.3.2024 14-07"));
    // The marker ampm takes its text from TimePMString, unlike am/pm and a/p, which the first
    // table shows written with the letters and case of the format itself.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn ampm"), kAfternoon, fs), QStringLiteral("2-07 nachm."));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddd d mmmm"), kAfternoon, fs), QStringLiteral("Di 5 März"));
    // The quoted separators are literal.
    EXPECT_EQ(FormatDateTime(QStringLiteral("d\"/\"m"), kAfternoon, fs), QStringLiteral("5/3"));
}

TEST(FormatDateTimeTest, DefaultTextsLeaveOutMidnight)
{
    // The calls below pass no settings, so the expected texts hold only while the global settings
    // are the US English ones. A value with no time of day is written as a date alone by
    // DateTimeToStr, whereas TimeToStr still writes "12:00:00 AM" for it.
    const SerialDateTime midnight = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DateTimeToStr(midnight), QStringLiteral("3/5/2024"));
    EXPECT_EQ(DateTimeToStr(kAfternoon), QStringLiteral("3/5/2024 2:07:09 PM"));
    // Milliseconds alone do not bring the time back.
    EXPECT_EQ(DateTimeToStr(midnight + 0.5 / 86400.0), QStringLiteral("3/5/2024"));
    EXPECT_EQ(DateToStr(kAfternoon), QStringLiteral("3/5/2024"));
    EXPECT_EQ(TimeToStr(kAfternoon), QStringLiteral("2:07:09 PM"));
    EXPECT_EQ(TimeToStr(midnight), QStringLiteral("12:00:00 AM"));
    EXPECT_EQ(DateToStr(0), QStringLiteral("12/30/1899"));
}

TEST(FormatDateTimeTest, ARegionalFormatThatNamesItselfDoesNotRecurseForEver)
{
    FormatSettings fs = Us();
    // The token "c" expands to the short date format, which is now "c" again, and "tt" expands to
    // the long time format, which is now "tt". Expansion without a limit would exhaust the stack.
    // The test asks only that the call returns, not what text comes out.
    fs.ShortDateFormat = QStringLiteral("c");
    fs.LongTimeFormat = QStringLiteral("tt");
    EXPECT_NO_THROW(FormatDateTime(QStringLiteral("c"), kAfternoon, fs));
}

TEST(StrToDateTimeTest, ReadsUsTexts)
{
    // The row "3/5" has no year and takes 2024 from this clock, so the test gives the same result
    // in whatever year it runs.
    FixedClock clock(2024, 6, 15);
    struct Case { const char *text; SerialDateTime expected; };
    // Digits after the decimal separator are a fraction of a second, so "09.5" means 500
    // milliseconds, not 5. The marker may stand before or after the time, with or without a space.
    // Spaces around the separators are skipped too.
    const Case cases[] = {
        {"3/5/2024", EncodeDate(2024, 3, 5)},
        {"03/05/2024", EncodeDate(2024, 3, 5)},
        {"3/5/2024 2:07:09 pm", EncodeDateTime(2024, 3, 5, 14, 7, 9)},
        {"3/5/2024 2:07:09 PM", EncodeDateTime(2024, 3, 5, 14, 7, 9)},
        {"3/5/2024 2:07:09pm", EncodeDateTime(2024, 3, 5, 14, 7, 9)},
        {"3/5/2024 2:07 AM", EncodeDateTime(2024, 3, 5, 2, 7, 0)},
        {"3/5/2024 PM 2:07", EncodeDateTime(2024, 3, 5, 14, 7, 0)},
        {"3/5/2024 12:00 AM", EncodeDate(2024, 3, 5)},
        {"3/5/2024 12:30 pm", EncodeDateTime(2024, 3, 5, 12, 30, 0)},
        {"3/5/2024 14:07", EncodeDateTime(2024, 3, 5, 14, 7, 0)},
        {"3/5/2024 14:07:09.250", EncodeDateTime(2024, 3, 5, 14, 7, 9, 250)},
        {"3/5/2024 14:07:09.5", EncodeDateTime(2024, 3, 5, 14, 7, 9, 500)},
        {"  3 / 5 / 2024   2 : 07  ", EncodeDateTime(2024, 3, 5, 2, 7, 0)},
        {"12/30/1899", 0.0},
        {"2:07 PM", EncodeTime(14, 7, 0)},   // a time alone is a time on day 0
        {"3/5", EncodeDate(2024, 3, 5)},     // no year: this year
    };
    for (const Case &c : cases) {
        // Starts at a value that no row expects. With 0 here, a failed read of "12/30/1899" would
        // look right, because that date is 0.0.
        SerialDateTime v = -1;
        EXPECT_NO_THROW(v = StrToDateTime(QString::fromUtf8(c.text), Us())) << c.text;
        // The tolerance is in days: 1e-9 of a day is about 0.09 milliseconds, enough for rounding
        // in the fraction but too small to hide an error of one millisecond.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.text;
    }
}

TEST(StrToDateTimeTest, TwoDigitYearsFallWithinFiftyYearsOfTheClocksYear)
{
    struct Case { int clockYear; const char *text; int year; };
    // The window runs from 50 years before the clock's year to 49 years after it. For 2024 that is
    // 1974 to 2073, so "74" gives 1974 and "73" gives 2073; for 2031 it is 1981 to 2080. The
    // number of digits typed decides whether the window applies: "0" and "00" both give 2000, but
    // "024" has three digits and stays the year 24.
    const Case cases[] = {
        {2024, "3/5/24", 2024}, {2024, "3/5/74", 1974}, {2024, "3/5/73", 2073}, {2024, "3/5/99", 1999},
        {2024, "3/5/00", 2000}, {2024, "3/5/0", 2000},  {2031, "3/5/80", 2080}, {2031, "3/5/81", 1981},
        {2031, "3/5", 2031},    {2024, "3/5/024", 24},  {2024, "3/5/1850", 1850},
    };
    for (const Case &c : cases) {
        // Created anew for each row, since the rows differ in the clock's year. It must exist
        // before StrToDate runs.
        FixedClock clock(c.clockYear, 1, 10);
        int y, m, d;
        DecodeDate(StrToDate(QString::fromUtf8(c.text), Us()), y, m, d);
        EXPECT_EQ(y, c.year) << c.text << " in " << c.clockYear;
        // Packs month and day into one number, so 305 stands for month 3, day 5.
        EXPECT_EQ(m * 100 + d, 305) << c.text;
    }
}

TEST(StrToDateTimeTest, OrderAndSeparatorsFollowTheRegionalFormat)
{
    FixedClock clock(2024, 6, 15);
    FormatSettings dmy = Us();
    // Only the order of day, month and year changes here; the separator is still "/". The same
    // order serves a text without a year, so "5/3" is 5 March of the clock's year.
    dmy.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("5/3/2024"), dmy), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("5/3"), dmy), EncodeDate(2024, 3, 5));

    FormatSettings ymd = Us();
    ymd.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    ymd.DateSeparator = QLatin1Char('-');
    EXPECT_NEAR(StrToDateTime(QStringLiteral("2024-03-05 02:07:09 pm"), ymd), EncodeDateTime(2024, 3, 5, 14, 7, 9),
                1e-9);
    // With "-" as the date separator a text written with "/" is refused, not read in some other
    // order.
    EXPECT_THROW(StrToDate(QStringLiteral("3/5/2024"), ymd), EConvertError);

    FormatSettings de = Us();
    de.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    de.DateSeparator = QLatin1Char('.');
    // The decimal separator also sets off the fraction of a second, so "09,5" below is 9 seconds
    // and 500 milliseconds.
    de.DecimalSeparator = QLatin1Char(',');
    EXPECT_NEAR(StrToDateTime(QStringLiteral("05.03.2024 14:07:09,5"), de),
                EncodeDateTime(2024, 3, 5, 14, 7, 9, 500), 1e-9);
    // The regional AM/PM texts are read as well as the English ones, in any case.
    FormatSettings fs = Us();
    fs.TimeAMString = QStringLiteral("vorm.");
    fs.TimePMString = QStringLiteral("nachm.");
    EXPECT_NEAR(StrToTime(QStringLiteral("2:07 NACHM."), fs), EncodeTime(14, 7, 0), 1e-9);
    EXPECT_NEAR(StrToTime(QStringLiteral("2:07 pm"), fs), EncodeTime(14, 7, 0), 1e-9);
}

TEST(StrToDateTimeTest, BadTextRaisesTheErrorAndChangesNothing)
{
    FixedClock clock(2024, 6, 15);
    // Several rows look almost valid. With a marker the hour must be 1 to 12, so "13:00 PM" and
    // "0:30 AM" fail. An hour without minutes is not a time, so "3/5/2024 2" and "14" fail. A
    // fraction of four digits, a second marker, a trailing separator and a fourth date part are
    // refused as well.
    const char *bad[] = {
        "", "   ", "abc", "2/30/2024", "13/1/2024", "0/1/2024", "3/5/2024 25:00", "3/5/2024 2:60",
        "3/5/2024 13:00 PM", "3/5/2024 0:30 AM", "3/5/2024 2:07 xyz", "3/5/2024 2", "2024-03-05", "3/5/2024/7",
        "3/5/20245", "3/5/2024 2:07:09.1234", "3/5/", "14", "3-5-2024", "3/5/2024 2:07 PM PM",
    };
    for (const char *text : bad) {
        const QString s = QString::fromUtf8(text);
        try {
            StrToDateTime(s, Us());
            // Reached only if the text was accepted. The message test in the handler would
            // otherwise be skipped without a failure.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid date and time").arg(s));
        }
        // A value no conversion here would produce, so the check below shows that a failed Try
        // call leaves the caller's variable as it was.
        SerialDateTime v = 123.25;
        EXPECT_FALSE(TryStrToDateTime(s, v, Us())) << text;
        EXPECT_DOUBLE_EQ(v, 123.25) << text;
    }
}

TEST(StrToDateTimeTest, DateAloneAndTimeAlone)
{
    FixedClock clock(2024, 6, 15);
    // 5 March 2024 is day 45356 counted from 30 December 1899. A date without a time is a whole
    // number, which a double holds exactly, so no wider tolerance is needed.
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("3/5/2024"), Us()), 45356.0);
    EXPECT_NEAR(StrToTime(QStringLiteral("2:07:09 PM"), Us()), EncodeTime(14, 7, 9), 1e-9);
    try {
        StrToDate(QStringLiteral("3/5/2024 2:07"), Us());
        ADD_FAILURE() << "a date with a time is not a date";
    } catch (const EConvertError &e) {
        // The message names the kind that was asked for, a date here and a time below, and repeats
        // the whole input, including the part that made it fail.
        EXPECT_EQ(e.message(), QStringLiteral("'3/5/2024 2:07' is not a valid date"));
    }
    try {
        StrToTime(QStringLiteral("25:00"), Us());
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'25:00' is not a valid time"));
    }
    EXPECT_THROW(StrToTime(QStringLiteral("3/5/2024 2:07"), Us()), EConvertError);
    // Both failing calls below share this variable, and one check after them shows that neither
    // wrote to it.
    SerialDateTime v = 9;
    EXPECT_FALSE(TryStrToTime(QStringLiteral("2:07 x"), v, Us()));
    EXPECT_FALSE(TryStrToDate(QStringLiteral("3/5/2024x"), v, Us()));
    EXPECT_DOUBLE_EQ(v, 9.0);
    // The global settings serve the short forms.
    EXPECT_DOUBLE_EQ(StrToDate(QStringLiteral("3/5/2024")), 45356.0);
}

TEST(StrToDateTimeTest, WhatIsWrittenReadsBack)
{
    FixedClock clock(2024, 6, 15);
    // The values have no milliseconds because the long time format writes none, and they could not
    // come back. Midnight values are written as a date alone, which reads back as the same whole
    // number; 0.0 goes through "12/30/1899".
    const SerialDateTime values[] = {
        EncodeDateTime(2024, 3, 5, 14, 7, 9), EncodeDateTime(2024, 3, 5, 0, 0, 1), EncodeDateTime(1999, 12, 31, 23, 59, 59),
        EncodeDateTime(2024, 3, 5, 12, 0, 0), EncodeDate(2024, 2, 29), 0.0,
    };
    for (SerialDateTime v : values)
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(v)), v, 1e-9) << DateTimeToStr(v).toStdString();
}

// A short date with a two-digit year ("dd.MM.yy") holds the hundred years
// around today; what the program writes under it reads back as the same
// day, outside those years too.
TEST(StrToDateTimeTest, TwoDigitYearShortDatesReadBackTheDayWritten)
{
    // With the clock in 2026 two-digit years cover 1976 to 2075. The rows below lie on both sides
    // of each edge.
    FixedClock clock(2026, 12, 13);
    // A copy, not a reference, so it keeps the old settings after the global ones are replaced.
    const FormatSettings saved = GlobalFormatSettings();
    SetGlobalFormatSettings(FormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    ASSERT_EQ(GlobalFormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yy"));
    // A year inside the window is written with two digits, and one outside it with four. If 1975
    // were written as "75" it would read back as 2075, so the writer has to use the same window as
    // the reader.
    const struct {
        const char *name;
        SerialDateTime value;
        const char *date;   // DateToStr
    } cases[] = {
        {"day 0, no date", 0, "30.12.1899"},
        {"1950", EncodeDate(1950, 6, 1), "01.06.1950"},
        {"last day before the window", EncodeDate(1975, 12, 31), "31.12.1975"},
        {"first day of the window", EncodeDate(1976, 1, 1), "01.01.76"},
        {"this year, with a time", EncodeDateTime(2024, 3, 5, 14, 7, 9), "05.03.24"},
        {"last year of the window", EncodeDate(2075, 12, 31), "31.12.75"},
        {"after the window", EncodeDate(2076, 1, 1), "01.01.2076"},
        {"the last date there is", EncodeDate(9999, 12, 31), "31.12.9999"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateToStr(c.value), QString::fromLatin1(c.date)) << c.name;
        // DateToStr drops the time of day, so the row with 14:07:09 can only come back as its
        // whole day. The floor removes that fraction from the expected value.
        EXPECT_DOUBLE_EQ(StrToDate(DateToStr(c.value)), std::floor(c.value)) << c.name;
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(c.value)), c.value, 1e-8)
            << c.name << ": " << DateTimeToStr(c.value).toStdString();
    }
    SetGlobalFormatSettings(saved);
}

// A date written with its year in full reads back whatever the clock says:
// writing it does not read the clock (a grid writes one a cell). A
// two-digit year depends on the clock's year.
TEST(FormatSettingsTest, ADateWithItsYearInFullIsWrittenWithoutReadingTheClock)
{
    CountingClock clock(EncodeDate(2024, 6, 15));
    const FormatSettings saved = GlobalFormatSettings();
    const struct {
        FormatSettings settings;
        const char *date;
        bool readsClock;
    } cases[] = {
        {Us(), "3/5/2024", false},
        {FormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)), "05.03.24", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        SetGlobalFormatSettings(c.settings);
        // Set back after the settings are installed, so that reads from the previous row or from
        // the installation do not count.
        clock.reads = 0;
        EXPECT_EQ(DateToStr(kAfternoon), QString::fromLatin1(c.date));
        // Only the start is compared, because DateTimeToStr adds the time in the style of the
        // settings, which differs between the rows.
        EXPECT_TRUE(DateTimeToStr(kAfternoon).startsWith(QString::fromLatin1(c.date)));
        // Compares whether the clock was read, not how often. The German format has a two-digit
        // year, so the writer must know the clock's year to see if 2024 lies in the window.
        EXPECT_EQ(clock.reads > 0, c.readsClock);
    }
    SetGlobalFormatSettings(saved);
}

TEST(FormatSettingsTest, UsEnglishIsTheWindowsDefault)
{
    const FormatSettings fs = FormatSettings::UsEnglish();
    EXPECT_EQ(fs.ShortDateFormat, QStringLiteral("M/d/yyyy"));
    EXPECT_EQ(fs.LongDateFormat, QStringLiteral("dddd, MMMM dd, yyyy"));
    // The "mm" here means minutes because it follows an hour token, whereas the "M" in the short
    // date is the month, as tokens ignore case.
    EXPECT_EQ(fs.ShortTimeFormat, QStringLiteral("h:mm AMPM"));
    EXPECT_EQ(fs.LongTimeFormat, QStringLiteral("h:mm:ss AMPM"));
    EXPECT_EQ(fs.TimeAMString, QStringLiteral("AM"));
    EXPECT_EQ(fs.TimePMString, QStringLiteral("PM"));
    // The first separator is wrapped in a QString so that each "+" appends a character. The order
    // is date, time, decimal, thousands, list.
    EXPECT_EQ(QString(fs.DateSeparator) + fs.TimeSeparator + fs.DecimalSeparator + fs.ThousandSeparator +
                  fs.ListSeparator,
              QStringLiteral("/:.,,"));
    EXPECT_EQ(fs.ShortMonthNames.size(), 12);
    EXPECT_EQ(fs.LongMonthNames.at(11), QStringLiteral("December"));
    EXPECT_EQ(fs.ShortDayNames.first(), QStringLiteral("Sun"));
    EXPECT_EQ(fs.LongDayNames.at(6), QStringLiteral("Saturday"));
}

TEST(FormatSettingsTest, QtPatternsTranslateIntoTheDelphiSyntax)
{
    struct Case { const char *qt; const char *delphi; };
    const Case cases[] = {
        {"M/d/yy", "m/d/yy"},
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"},
        {"MMM d", "mmm d"},
        {"h:mm:ss AP t", "h:nn:ss AMPM"},
        {"h:mm ap", "h:nn AMPM"},
        {"h:mm A", "h:nn AMPM"},
        {"HH:mm", "hh:nn"},
        {"H.mm.ss", "h.nn.ss"},
        {"t HH:mm:ss", "hh:nn:ss"},
        {"H:mm:ss (t)", "h:nn:ss"},
        {"HH:mm:ss.zzz", "hh:nn:ss.zzz"},
        {"h:mm\u202fAP", "h:nn AMPM"},
        {"dddd, d 'de' MMMM 'de' yyyy", "dddd, d \"de\" mmmm \"de\" yyyy"},
        {"yyyy\u5e74M\u6708d\u65e5", "yyyy\u5e74m\u6708d\u65e5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QtPatternToDelphiFormat(QString::fromUtf8(c.qt)), QString::fromUtf8(c.delphi)) << c.qt;

    // Literal letters and quotes survive as literal text.
    EXPECT_EQ(FormatDateTime(QtPatternToDelphiFormat(QStringLiteral("'o''clock' h")), kAfternoon, Us()),
              QStringLiteral("o'clock 14"));
    // The literal itself holds double quotes, which are also what marks literal text in the target
    // syntax. The check therefore goes through FormatDateTime and compares the final text,
    // whatever quoting the translation chose.
    EXPECT_EQ(FormatDateTime(QtPatternToDelphiFormat(QStringLiteral("'\"at\"' HH")), kAfternoon, Us()),
              QStringLiteral("\"at\" 14"));
    EXPECT_EQ(FormatDateTime(QtPatternToDelphiFormat(QStringLiteral("'week' d")), kAfternoon, Us()),
              QStringLiteral("week 5"));
}

TEST(FormatSettingsTest, FromLocale)
{
    const FormatSettings us = FormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The locale data give a two-digit year here, unlike UsEnglish() with "M/d/yyyy", so the two
    // US settings are not interchangeable.
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yy"));
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:nn AMPM"));
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral("h:nn:ss AMPM"));
    EXPECT_EQ(QString(us.DateSeparator) + us.TimeSeparator + us.DecimalSeparator + us.ThousandSeparator +
                  us.ListSeparator,
              QStringLiteral("/:.,,"));
    EXPECT_EQ(us.LongMonthNames.first(), QStringLiteral("January"));
    EXPECT_EQ(us.ShortDayNames.first(), QStringLiteral("Sun"));
    EXPECT_EQ(us.LongDayNames.at(2), QStringLiteral("Tuesday"));

    const FormatSettings de = FormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(QString(de.DateSeparator) + de.TimeSeparator + de.DecimalSeparator + de.ThousandSeparator +
                  de.ListSeparator,
              QStringLiteral(".:,.;"));
    EXPECT_EQ(FormatDateTime(de.LongDateFormat, kAfternoon, de), QStringLiteral("Dienstag, 5. März 2024"));

    const FormatSettings es = FormatSettings::FromLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    // The word "de" must stay quoted in the format: a bare "d" would be a day token and put the
    // number 5 into the word.
    EXPECT_EQ(FormatDateTime(es.LongDateFormat, kAfternoon, es), QStringLiteral("martes, 5 de marzo de 2024"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), kAfternoon, es), QStringLiteral("14:07:09"));

    // The C locale has no regional settings: the US English defaults serve.
    const FormatSettings c = FormatSettings::FromLocale(QLocale::c());
    EXPECT_EQ(c.ShortDateFormat, FormatSettings::UsEnglish().ShortDateFormat);
    EXPECT_EQ(c.LongTimeFormat, FormatSettings::UsEnglish().LongTimeFormat);
}

TEST(FormatSettingsTest, EveryLocalesDatesAndTimesReadBack)
{
    // Some of these locales write two-digit years. The clock in 2024 puts 1999 inside the window
    // 1974 to 2073, so "99" reads back as 1999.
    FixedClock clock(2024, 6, 15);
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),       QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Spanish, QLocale::Spain),        QLocale(QLocale::Dutch, QLocale::Netherlands),
        QLocale(QLocale::Finnish, QLocale::Finland),      QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale(QLocale::Chinese, QLocale::China),        QLocale(QLocale::Korean, QLocale::SouthKorea),
    };
    // Whole minutes only, since the format below uses the short time, which need not show seconds.
    // The value at 0:05 tests the midnight hour, which a twelve-hour locale writes as 12.
    const SerialDateTime values[] = {EncodeDateTime(2024, 3, 5, 14, 7, 0), EncodeDateTime(2024, 11, 28, 9, 30, 0),
                                EncodeDateTime(1999, 12, 31, 0, 5, 0)};
    for (const QLocale &l : locales) {
        const FormatSettings fs = FormatSettings::FromLocale(l);
        for (SerialDateTime v : values) {
            const QString text = FormatDateTime(QStringLiteral("ddddd t"), v, fs);
            SerialDateTime back = -1;
            EXPECT_TRUE(TryStrToDateTime(text, back, fs)) << l.name().toStdString() << ": " << text.toStdString();
            EXPECT_NEAR(back, v, 1e-9) << l.name().toStdString() << ": " << text.toStdString();
        }
    }
}

TEST(FormatFloatTest, Placeholders)
{
    struct Case { const char *format; double value; const char *expected; };
    // Halves round away from zero on the decimal form of the value: 1.005 is stored slightly below
    // 1.005 and still gives "1.01". Digits beyond the placeholders go in at the first one, so
    // "#-#" writes 12345 as "1234-5". Rounding comes before grouping, so 999.5 becomes "1,000". A
    // negative value that rounds to 0 loses its sign. An empty negative section falls back to the
    // first one with a minus, and a quoted semicolon does not split sections.
    const Case cases[] = {
        {"0", 2.5, "3"},          {"0", 3.5, "4"},           {"0", -2.5, "-3"},        {"0", 0.4, "0"},
        {"0", -0.4, "0"},         {"0.00", 1.005, "1.01"},   {"0.0", 0.15, "0.2"},     {"0.00", 2.675, "2.68"},
        {"0.00", 1.2, "1.20"},    {"0.##", 1.5, "1.5"},      {"0.##", 1, "1"},         {"0.0#", 1.234, "1.23"},
        {"0.0#", 1.2, "1.2"},     {"#.##", 0, ""},           {"000", 7, "007"},        {"0", 1234567, "1234567"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},           {"#,##0", 999.5, "1,000"},
        {"#,##0", 0, "0"},        {"#,##0.##", 1234, "1,234"}, {"#,##0", -1234567, "-1,234,567"},
        {"0,000", 5, "0,005"},    {"00-00", 1234, "12-34"},  {"#-#", 12345, "1234-5"},  {".00", 0.5, ".50"},
        {"0.00", 0.999, "1.00"},  {"0", 99.5, "100"},         {"0.00", 1e20, "100000000000000000000.00"},
        {"0.0", 123456789.25, "123456789.3"},
        // Literal text.
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"}, {"0.00 'kg'", 3, "3.00 kg"}, {"0.0 x", 2, "2.0 x"},
        {"\"a;b\" 0", 1, "a;b 1"},
        // Sections: positive;negative;zero.
        {"0.00;(0.00)", -5.5, "(5.50)"}, {"0.00;(0.00)", 5.5, "5.50"}, {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;;\"zero\"", -1, "-1.00"}, {"0;-0;-", 0, "-"}, {"0;", -3, "-3"},
        // No format: the general form.
        {"", 1.5, "1.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value, Us()), QString::fromUtf8(c.expected))
            << c.format << " with " << c.value;
}

TEST(FormatFloatTest, RegionalSeparators)
{
    FormatSettings de = Us();
    // In the format "," and "." keep their fixed meaning of grouping and decimal point; these
    // fields decide only which characters are written. The same fields govern reading, so "1.5" is
    // refused below although it is a valid US number.
    de.DecimalSeparator = QLatin1Char(',');
    de.ThousandSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, de), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0"), -0.25, de), QStringLiteral("-0,3"));
    EXPECT_EQ(FloatToStr(1.5, de), QStringLiteral("1,5"));
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v, de));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), v, de));
}

TEST(FloatToStrTest, GeneralFormWithFifteenDigits)
{
    struct Case { double value; const char *expected; };
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3". Fifteen digits
    // before the point still print plainly, while 1e15 needs sixteen and switches to the exponent
    // form. On the small side 0.00001 stays plain and 2.5e-6 does not. Negative zero loses its
    // sign.
    const Case cases[] = {
        {1.5, "1.5"},   {0, "0"},         {-0.0, "0"},      {100, "100"},     {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},                {1.0 / 3.0, "0.333333333333333"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"}, {1.5e20, "1.5E20"}, {0.00001, "0.00001"}, {1.5e-7, "1.5E-7"}, {2.5e-6, "2.5E-6"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value, Us()), QString::fromUtf8(c.expected)) << c.value;
}

TEST(FloatToStrTest, TextToFloat)
{
    struct Case { const char *text; bool ok; double value; };
    // Spaces around the number are accepted, but not between sign and digits. Grouping separators,
    // hexadecimal, "inf", "nan", an overflowing exponent and a digit outside ASCII are refused.
    const Case cases[] = {
        {"1.5", true, 1.5},  {" 2 ", true, 2},     {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"-.5", true, -0.5},
        {"+4", true, 4},     {"1.", true, 1},      {"", false, 0},      {"abc", false, 0},    {"1,5", false, 0},
        {"1,000", false, 0}, {"inf", false, 0},    {"nan", false, 0},   {"1.5x", false, 0},   {"0x10", false, 0},
        {"1e999", false, 0}, {"- 1", false, 0},    {"١", false, 0},
    };
    for (const Case &c : cases) {
        // Differs from the result in each row, so the later check shows that a refused text leaves
        // the variable unchanged.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, Us()), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 7.5, Us()), 7.5);
    // What FloatToStr writes reads back.
    for (double d : {1.5, -2.25, 1e15, 1.5e-7, 123456.789, 1.0 / 3.0})
        EXPECT_NEAR(StrToFloatDef(FloatToStr(d, Us()), 0, Us()), d, std::abs(d) * 1e-14) << d;
}
