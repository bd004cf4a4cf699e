#pragma once
#include <QDateTime>

// Dates are doubles: days since 1899-12-30, the time as the fraction of a day.
// 0 means "no date"; 80000 means "no due date".
using SerialDateTime = double;

constexpr SerialDateTime NoDueDate = 80000.0;
// A SerialDateTime counts time to the millisecond: a day has this many.
constexpr double MSecsPerDay = 86400000.0;
// 0001-01-01 00:00 and 9999-12-31 23:59:59.999, the dates a SerialDateTime can name.
constexpr SerialDateTime MinDateTime = -693593.0;
constexpr SerialDateTime MaxDateTime = 2958465.99999999;
// Value within MinDateTime..MaxDateTime (NaN gives 0). Everything that turns
// a SerialDateTime into calendar fields clamps it this way first.
SerialDateTime ClampDateTime(SerialDateTime value);

// Delphi's Round: halves go to the even neighbour. Never use qRound for stored values.
qint64 RoundHalfEven(double value);
// Both saturate at the ends of qint64 (NaN gives 0).
// Integer part (towards zero) and fraction.
qint64 Trunc(double value);
double Frac(double value);

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);
// Raise EConvertError on invalid input.
SerialDateTime EncodeDate(int year, int month, int day);
SerialDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
SerialDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
bool TryEncodeDate(int year, int month, int day, SerialDateTime &result);
bool TryEncodeTime(int hour, int minute, int second, int msec, SerialDateTime &result);
void DecodeDate(SerialDateTime value, int &year, int &month, int &day);
void DecodeTime(SerialDateTime value, int &hour, int &minute, int &second, int &msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(SerialDateTime value);
// ISO 8601 rules: 1 = Monday ... 7 = Sunday.
int DayOfTheWeek(SerialDateTime value);
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);
// Adds months, keeping the day within the target month (31 Jan + 1 = 28/29 Feb). Time kept.
SerialDateTime IncMonth(SerialDateTime value, int months);
SerialDateTime DateOf(SerialDateTime value);
SerialDateTime TimeOf(SerialDateTime value);

// Conversions at the edges of the program.
QDateTime DateTimeToQDateTime(SerialDateTime value);
SerialDateTime QDateTimeToDateTime(const QDateTime &value);
QDate DateTimeToQDate(SerialDateTime value);
SerialDateTime QDateToDateTime(const QDate &value);
