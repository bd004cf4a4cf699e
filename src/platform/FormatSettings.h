#pragma once
#include "platform/DateTime.h"
#include <QString>
#include <QStringList>

class QLocale;

// Regional formats in the Delphi format-string syntax. Built from the system
// locale at start-up; tests pin the US English defaults.
struct FormatSettings {
    QString ShortDateFormat;   // "M/d/yyyy"
    QString LongDateFormat;    // "dddd, MMMM dd, yyyy"
    QString ShortTimeFormat;   // "h:mm AMPM"
    QString LongTimeFormat;    // "h:mm:ss AMPM"
    QString TimeAMString;      // "AM"
    QString TimePMString;      // "PM"
    QChar DateSeparator;       // '/'
    QChar TimeSeparator;       // ':'
    QChar DecimalSeparator;    // '.'
    QChar ThousandSeparator;   // ','
    QChar ListSeparator;       // ','
    QStringList ShortMonthNames; // 12 entries, "Jan".."Dec"
    QStringList LongMonthNames;  // "January".."December"
    QStringList ShortDayNames;   // 7 entries, Sunday first: "Sun".."Sat"
    QStringList LongDayNames;    // "Sunday".."Saturday"

    // US English Windows defaults.
    static FormatSettings UsEnglish();
    // From the system locale (Qt patterns translated into the Delphi syntax).
    static FormatSettings FromSystemLocale();
    // The same from a given locale; the C locale, which has no regional
    // settings of its own, gives the US English defaults.
    static FormatSettings FromLocale(const QLocale &locale);
};

// Translates a Qt date or time pattern ("M/d/yy", "h:mm:ss AP t") into the
// Delphi syntax ("m/d/yy", "h:nn:ss AMPM"): minutes become "n", am/pm markers
// "AMPM", quoted text stays quoted, the time zone is left out.
QString QtPatternToDelphiFormat(const QString &qtPattern);

// The program-wide settings; set once at start-up (and by tests).
FormatSettings &GlobalFormatSettings();
void SetGlobalFormatSettings(const FormatSettings &fs);

// Delphi FormatDateTime. Tokens (case-insensitive): c d dd ddd dddd ddddd dddddd
// m mm mmm mmmm (minutes right after h/hh) yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm, "/" (date separator), ":" (time separator), "quoted" and 'quoted' text.
QString FormatDateTime(const QString &format, SerialDateTime value);
QString FormatDateTime(const QString &format, SerialDateTime value, const FormatSettings &fs);
// Short date + " " + long time; the time is left out when it is midnight.
QString DateTimeToStr(SerialDateTime value);
QString DateToStr(SerialDateTime value);
QString TimeToStr(SerialDateTime value);

// DateToStr (or with WithTime DateTimeToStr) for a value the program writes
// for itself and reads back with StrToDateTime under the same settings: the
// regional short date with its year always in four digits, so that a short
// date with a two-digit year ("dd.MM.yy") cannot bring it back a century off.
QString DateTimeToStoredStr(SerialDateTime value, bool withTime, const FormatSettings &fs = GlobalFormatSettings());

// Delphi StrToDateTime / StrToDate / StrToTime: read with ShortDateFormat's
// order of day, month and year and the separators; times with optional seconds
// and AM/PM. Raise EConvertError "'<s>' is not a valid date and time" (or "date",
// "time") when the text does not convert.
SerialDateTime StrToDateTime(const QString &s);
SerialDateTime StrToDateTime(const QString &s, const FormatSettings &fs);
SerialDateTime StrToDate(const QString &s);
SerialDateTime StrToDate(const QString &s, const FormatSettings &fs);
SerialDateTime StrToTime(const QString &s);
SerialDateTime StrToTime(const QString &s, const FormatSettings &fs);
bool TryStrToDateTime(const QString &s, SerialDateTime &value, const FormatSettings &fs = GlobalFormatSettings());
bool TryStrToDate(const QString &s, SerialDateTime &value, const FormatSettings &fs = GlobalFormatSettings());
bool TryStrToTime(const QString &s, SerialDateTime &value, const FormatSettings &fs = GlobalFormatSettings());

// Numbers in the regional form.
// Delphi FormatFloat with "0", "#", ".", "," and literal text; up to three
// sections "positive;negative;zero". Rounds half away from zero on the
// value's 15 significant digits. An empty format gives FloatToStr.
QString FormatFloat(const QString &format, double value, const FormatSettings &fs = GlobalFormatSettings());
// Delphi FloatToStr: up to 15 significant digits, "1E15" / "1.5E-6" outside
// the fixed range.
QString FloatToStr(double value, const FormatSettings &fs = GlobalFormatSettings());
bool TryStrToFloat(const QString &s, double &value, const FormatSettings &fs = GlobalFormatSettings());
double StrToFloatDef(const QString &s, double def, const FormatSettings &fs = GlobalFormatSettings());
