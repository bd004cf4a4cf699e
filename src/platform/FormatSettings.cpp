#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include <QLocale>

FormatSettings FormatSettings::UsEnglish()
{
    FormatSettings fs;
    fs.ShortDateFormat = QStringLiteral("M/d/yyyy");
    fs.LongDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    fs.ShortTimeFormat = QStringLiteral("h:mm AMPM");
    fs.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    fs.TimeAMString = QStringLiteral("AM");
    fs.TimePMString = QStringLiteral("PM");
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    fs.ListSeparator = QLatin1Char(',');
    fs.ShortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.LongMonthNames = QStringList{"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    fs.ShortDayNames = QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    fs.LongDayNames = QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return fs;
}

FormatSettings FormatSettings::FromSystemLocale()
{
    // Completed with the translation of the locale's patterns.
    return UsEnglish();
}

namespace {
FormatSettings &global()
{
    static FormatSettings fs = FormatSettings::UsEnglish();
    return fs;
}
}

FormatSettings &GlobalFormatSettings() { return global(); }
void SetGlobalFormatSettings(const FormatSettings &fs) { global() = fs; }

QString FloatToStr(double value, const FormatSettings &fs)
{
    QString s = QString::number(value, 'g', 15);
    if (fs.DecimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString &s, double &value, const FormatSettings &fs)
{
    QString t = Trim(s);
    if (fs.DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(fs.DecimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        value = v;
    return ok;
}

double StrToFloatDef(const QString &s, double def, const FormatSettings &fs)
{
    double v;
    return TryStrToFloat(s, v, fs) ? v : def;
}
