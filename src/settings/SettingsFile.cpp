/*
 * Moves the settings between a LiveSettings record and their stores: Settings.ini, a set of list
 * files and the registry. KeyTable describes the ini entries with their defaults, ranges and
 * accessors, and LoadKey and SaveKey carry an entry out or hand it to its special routine.
 * LoadEntries reads the lists, then the keys in table order, then runs the first-run steps;
 * SaveEntries writes lists and keys back. SettingsRunState joins the two, so that a list file that
 * failed to load is not saved over. CarryOverChangedSettings uses the same table to move changed
 * entries between copies.
 */
#include "settings/SettingsFile.h"
#include "settings/MainServices.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/IniFileRoutines.h"
#include "shared/PasswordScrambling.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <climits>
#include <functional>
#include <vector>

const QString SettingsFileName = QStringLiteral("Settings.ini");
const QString ProgramRegistryProduct = QStringLiteral("Vandor Relay");
const QString ToolbarsRegistryKey = QStringLiteral("Software\\Orvelt\\Vandor Relay\\Toolbars");
const QString MakerWebSite = QStringLiteral("https://www.orvelt.com/");
// The line breaks around company and web site stand inside their conditions, so that a profile
// without them gets no empty line in its signature.
const QString DefaultProfileSignature =
    QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%\r\n%CONDITION:PROFILE_COMPANY<>NOTHING%%PROFILE_COMPANY%\r\n"
                   "%CONDITION:END%%PROFILE_EMAIL%%CONDITION:PROFILE_WEB_SITE<>NOTHING%\r\n"
                   "%PROFILE_WEB_SITE%%CONDITION:END%");

namespace {
using L = LiveSettings;

const QString LoadRoutine = QStringLiteral("LoadEntries");
const QString SaveRoutine = QStringLiteral("SaveEntries");


// Called by the boolean, integer, colour, date and time readers and by LoadLastSiteVisit, so texts
// and passwords do not reach the log from here. The value is cut to 80 characters. The four texts
// go into one arg call, which fills all places in one pass; a "%1" inside a stored value is
// therefore left as it is.
void LogUnreadable(const QString &section, const QString &key, const QString &value, const QString &outcome)
{
    Log(Routine(LoadRoutine), QStringLiteral("Settings.ini [%1] %2: the value \"%3\" could not be read; %4")
            .arg(section, key, value.left(80), outcome));
}

// The parameter alone is put into upper case, so switchText must be given in upper case, as
// "/DEBUG" is. An empty parameter, such as CarryHost's, matches no switch.
bool IsFirstParameter(const SettingsHost &host, const char *switchText)
{
    return UpperCase(host.FirstParameter()) == QLatin1String(switchText);
}

// ---- The list files --------------------------------------------------------------------

struct ListFileDef {
    const char *FileName;
    // A pointer to member rather than to a list: the same table serves whichever LiveSettings is
    // being loaded, saved or compared.
    QStringList L::*List;
    // Used when the file is missing. A file that is there but empty stays empty, so a user can
    // clear a reply header for good.
    QString DefaultText;
    // The list is sorted after loading; saving writes it in the order it then has.
    bool Sorted;
};

// The table of list files, built at the first call, which is the initialising of SettingsListFiles
// further down. A file added here needs its name in ListSaveOrder as well: SaveEntries walks that
// order and looks each name up here, so a file listed only here would be loaded but not saved.
const std::vector<ListFileDef> &ListFiles()
{
    static const std::vector<ListFileDef> files{
        {"ContactSearches.ddt", &L::ContactSearches, QString(), false},
        {"HistorySearches.ddt", &L::HistorySearches, QString(), false},
        {"HistoryEmails.ddt", &L::HistoryEmails, QString(), false},
        {"Except.txt", &L::lbxExceptions, QString(), true},
        {"RecentFwd.ddt", &L::RecentFwd, QString(), false},
        {"SendAddresses.ddt", &L::SendAddresses, QString(), false},
        {"QuickForward.ddt", &L::lbxForwards, QString(), true},
        {"IgnoreList.ddt", &L::lbxIgnoredAddresses, QString(), true},
        {"ReplyHeader.txt", &L::ReplyHeaderText,
         QStringLiteral("From: %MESSAGE_SENDER_FULL_EMAIL%\r\n"
                        "Sent: %MESSAGE_LONG_DATE%\r\n"
                        "To: %MESSAGE_TO_RECIPIENTS%\r\n"
                        "%CONDITION:MESSAGE_CC_RECIPIENTS<>NOTHING%Cc: %MESSAGE_CC_RECIPIENTS%\r\n"
                        "%CONDITION:END%Subject: %MESSAGE_SUBJECT%"),
         false},
        {"ReplyHeader.html", &L::ReplyHeaderHTML,
         QStringLiteral("<DIV style=\"font-family: Tahoma, Arial, sans-serif; font-size: 10pt\">\r\n"
                        "<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%\r\n"
                        "<BR><b>Sent:</b> %MESSAGE_LONG_DATE%\r\n"
                        "<BR><b>To:</b> %MESSAGE_TO_RECIPIENTS%\r\n"
                        "%CONDITION:MESSAGE_CC_RECIPIENTS<>NOTHING%<BR><b>Cc:</b> %MESSAGE_CC_RECIPIENTS%\r\n"
                        "%CONDITION:END%<BR><b>Subject:</b> %MESSAGE_SUBJECT%\r\n"
                        "</DIV>"),
         false},
        {"vdr_flds.ddt", &L::DefaultFieldValues,
         QStringLiteral("MESSAGE_SUBJECT=Your message\r\n"
                        "PRODUCT_NAME=our products\r\n"
                        "PRODUCT_WEB_PAGE=%PROFILE_WEB_SITE%\r\n"
                        "PRODUCT_LONG_WEB_PAGE=%PROFILE_LONG_WEB_SITE%"),
         false},
    };
    return files;
}

// The order in which the list files are saved.
const char *const ListSaveOrder[] = {"ContactSearches.ddt", "HistorySearches.ddt", "HistoryEmails.ddt",
                                     "Except.txt",          "QuickForward.ddt",    "RecentFwd.ddt",
                                     "SendAddresses.ddt",   "IgnoreList.ddt",      "ReplyHeader.txt",
                                     "ReplyHeader.html",    "vdr_flds.ddt"};

// Missing is an ordinary case, in which the list holds its default text. Failed means that
// something went wrong with the reading; LoadEntries then notes the file's name, so that
// SaveEntries does not replace content the user never saw.
enum class ListLoad { Loaded, Missing, Failed };

// Fills the list from the file, or from defaultText when there is no such file. When reading fails
// the list keeps what it held before, since it is assigned only after a successful read; the
// failure is logged, shown to the user and returned instead of thrown.
ListLoad LoadList(const QString &folder, QStringList &list, const QString &fileName, const QString &defaultText)
{
    try {
        const QString path = Folders::WithTrailingSlash(folder) + fileName;
        if (QFileInfo(path).isFile()) {
            QString text;
            // Thrown to reach the handler below, which deals in one place with a failed read and
            // with other errors.
            if (!ReadTextFile(path, text))
                throw EFileError(QStringLiteral("Cannot read ") + path);
            list = SplitLines(text);
            return ListLoad::Loaded;
        }
        list = SplitLines(defaultText);
        return ListLoad::Missing;
    } catch (const std::exception &e) {
        Log(Routine(LoadRoutine), QStringLiteral("Error loading ") + fileName + QStringLiteral(": ") + ErrorText(e));
        MessageDlg(QStringLiteral("Error encountered loading ") + fileName, MsgKind::Error, mbOK);
        return ListLoad::Failed;
    }
}

// ---- Colour texts -----------------------------------------------------------------------

// A colour as the settings file stores it: its name ("clRed") or "$" and
// eight hexadecimal digits.
QString ColorToString(int color)
{
    // The fixed colours, searched first and compared by their full value. A colour found here is
    // stored by name, so these names must be ones StringToColorDef reads back.
    static const struct {
        int value;
        const char *name;
    } names[] = {
        {clBlack, "clBlack"},   {clMaroon, "clMaroon"},   {clGreen, "clGreen"},     {clOlive, "clOlive"},
        {clNavy, "clNavy"},     {clPurple, "clPurple"},   {clTeal, "clTeal"},       {clGray, "clGray"},
        {clSilver, "clSilver"}, {clRed, "clRed"},         {clLime, "clLime"},       {clYellow, "clYellow"},
        {clBlue, "clBlue"},     {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},       {clWhite, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
        {clNone, "clNone"},     {clDefault, "clDefault"},
    };
    for (const auto &n : names)
        if (n.value == color)
            return QLatin1String(n.name);
    // Indexed by the low byte of a system colour, so the order of the names is fixed: 0xFF000005
    // gives entry 5, "clWindow", and 0xFF00000F gives entry 15, "clBtnFace". Entry 25 has no name
    // and holds a null pointer to keep the later names in their places; such a colour is written
    // in digits.
    static const char *const systemNames[] = {
        "clScrollBar",     "clBackground",       "clActiveCaption",     "clInactiveCaption",
        "clMenu",          "clWindow",           "clWindowFrame",       "clMenuText",
        "clWindowText",    "clCaptionText",      "clActiveBorder",      "clInactiveBorder",
        "clAppWorkSpace",  "clHighlight",        "clHighlightText",     "clBtnFace",
        "clBtnShadow",     "clGrayText",         "clBtnText",           "clInactiveCaptionText",
        "clBtnHighlight",  "cl3DDkShadow",       "cl3DLight",           "clInfoText",
        "clInfoBk",        nullptr,              "clHotLight",          "clGradientActiveCaption",
        "clGradientInactiveCaption", "clMenuHighlight", "clMenuBar"};
    // Taken as unsigned so that the masks and the hexadecimal digits are not disturbed by the sign
    // of a system colour, whose top bit is set. The test wants exactly 0xFF in the top byte and
    // zeros in the middle two.
    const uint u = uint(color);
    if ((u & 0xFFFFFF00u) == 0xFF000000u && (u & 0xFFu) < std::size(systemNames) && systemNames[u & 0xFFu])
        return QLatin1String(systemNames[u & 0xFFu]);
    // Padded with zeros to eight digits: 0xD7FFFF becomes "$00D7FFFF".
    return QStringLiteral("$%1").arg(u, 8, 16, QLatin1Char('0')).toUpper();
}

// ---- Value readers ---------------------------------------------------------------------
// Each reader gives the default for a missing key and for a value it cannot
// read; an unreadable, non-empty value is logged.

bool ReadBoolValue(const IniFile &ini, const QString &section, const QString &key, bool def)
{
    // Read as text first, with an empty default, because the conversion alone can't tell a missing
    // key from an unreadable value.
    const QString s = ini.ReadString(section, key, QString());
    const bool value = StringToBooleanDef(s, def);
    // A result equal to the default may have been read or may be the fallback. Converting again
    // with the opposite default settles it: with def true, a text that means true gives true both
    // times, while an unreadable one gives true and then false. Only the second case is logged.
    if (!s.isEmpty() && value == def && StringToBooleanDef(s, !def) == !def)
        LogUnreadable(section, key, s, QStringLiteral("the default is used"));
    return value;
}

// Reads a whole number within low and high, both included. A number outside the range is treated
// like an unreadable one and gives the default, not the nearest limit: ReadingPaneStatus, with
// range 0 to 2 and default 0, reads "3" as 0.
int ReadIntValue(const IniFile &ini, const QString &section, const QString &key, int def, int low = INT_MIN,
                 int high = INT_MAX)
{
    const QString s = ini.ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    int value = 0;
    if (!TryStrToInt(s, value) || value < low || value > high) {
        LogUnreadable(section, key, s, QStringLiteral("the default is used"));
        return def;
    }
    return value;
}

// The counterpart of the IniEncodeValue calls on saving. The default goes through the decoding as
// well when the key is missing, so a default text must be one that IniDecodeValue gives back
// unchanged.
QString ReadTextValue(const IniFile &ini, const QString &section, const QString &key, const QString &def)
{
    return IniDecodeValue(ini.ReadString(section, key, def));
}

int ReadColorValue(const IniFile &ini, const QString &section, const QString &key, int def)
{
    const QString s = ini.ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    const int value = StringToColorDef(s, def);
    // The same test as for booleans: ~def differs from def for each integer, so a text that
    // returns whichever default it is given was not read.
    if (value == def && StringToColorDef(s, ~def) == ~def)
        LogUnreadable(section, key, s, QStringLiteral("the default is used"));
    return value;
}

SerialDateTime ReadDateValue(const IniFile &ini, const QString &section, const QString &key, SerialDateTime def)
{
    const QString s = ini.ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    const SerialDateTime value = StrToDateTimeDef(s, def);
    // Again a second conversion with another default, here one day later. A stored date that
    // happens to equal the default gives def both times and is not logged.
    if (value == def && StrToDateTimeDef(s, def + 1) == def + 1)
        LogUnreadable(section, key, s, QStringLiteral("the default is used"));
    return value;
}

// A time of day; false (logged when the key is there) when it does not read.
bool ReadTimeValue(const IniFile &ini, const QString &section, const QString &key, SerialDateTime &value)
{
    // A missing key gives an empty text and takes the same way out as an unreadable one, but
    // without a log line. The caller's value is assigned only after a successful read, so a
    // failure leaves the time that was there.
    const QString s = ini.ReadString(section, key, QString());
    SerialDateTime t = 0;
    if (!TryStrToTime(s, t)) {
        if (!s.isEmpty())
            LogUnreadable(section, key, s, QStringLiteral("the time window is switched off"));
        return false;
    }
    value = t;
    return true;
}

// Writes the time of day alone; Frac drops the day, which a picker's value may carry and which has
// no meaning for a daily window.
QString TimeText(SerialDateTime value) { return FormatDateTime(GlobalFormatSettings().LongTimeFormat, Frac(value)); }

// ---- The key table ------------------------------------------------------------------------

enum class Kind { Bool, Int, Text, Color, Date, DateTime, Special };

// Bits that are combined in KeyDef::Rules. LoadKey looks at AtLeastOne for integers and at
// EmptyMeansDefault and FourCharacters for texts; SaveKey looks at TrimOnWrite for texts. A bit
// set on another kind of key has no effect.
enum Rule : unsigned {
    NoRule = 0,
    EmptyMeansDefault = 1u << 0, // an empty text reads as the default
    TrimOnWrite = 1u << 1,       // texts are written trimmed
    AtLeastOne = 1u << 2,        // integers are raised to at least 1
    FourCharacters = 1u << 3,    // a text shorter than four characters reads as the default
};

// What a loading routine works on. The three references must outlive the context, which the
// callers ensure by keeping it a local beside them.
struct LoadContext {
    IniFile &Ini;
    LiveSettings &Settings;
    SettingsHost &Host;
    // Set by a loader that has written into Ini. LoadEntries then writes the file; without the
    // flag the change would stay in memory and be lost.
    bool Changed = false;
};

// The settings are const here, so saving can't alter them. The host is not: SaveDatabasePath may
// set its database path.
struct SaveContext {
    IniFile &Ini;
    const LiveSettings &Settings;
    SettingsHost &Host;
};

// Declared ahead because the two routine types take a KeyDef and KeyDef in turn holds pointers of
// those types.
struct KeyDef;
using LoadFn = void (*)(LoadContext &, const KeyDef &);
using SaveFn = void (*)(SaveContext &, const KeyDef &);

// One entry of the key table. Type decides which members count: Bool uses DefBool with the Bool
// accessors, Int and Color use DefInt with the Int accessors, Text uses DefText, and the two date
// kinds use DefFloat. An accessor that the kind needs must be set, since calling an empty
// std::function throws.
struct KeyDef {
    QString Section;
    QString Key;
    Kind Type = Kind::Special;
    unsigned Rules = NoRule;
    // Looked at for Kind::Int alone. The preset limits take in each int, so an entry without a
    // range accepts what TryStrToInt accepts.
    int Low = INT_MIN;
    int High = INT_MAX;
    bool DefBool = false;
    int DefInt = 0;
    QString DefText;
    double DefFloat = 0;
    // The accessors take the settings as a parameter and capture just a member pointer or a method
    // pointer. That lets the table, which is built once, work on any LiveSettings object.
    std::function<bool(const L &)> GetBool;
    std::function<void(L &, bool)> SetBool;
    std::function<int(const L &)> GetInt;
    std::function<void(L &, int)> SetInt;
    std::function<QString(const L &)> GetText;
    std::function<void(L &, const QString &)> SetText;
    std::function<double(const L &)> GetFloat;
    std::function<void(L &, double)> SetFloat;
    // When set, these two replace the handling by Type altogether. They are looked at separately,
    // so an entry could have one without the other.
    LoadFn Load = nullptr;
    SaveFn Save = nullptr;
};

// The common start of the builders below. Accessors and defaults are left unset, so a builder must
// add those that its kind needs.
KeyDef Def(const char *section, const char *key, Kind type)
{
    KeyDef k;
    k.Section = QLatin1String(section);
    k.Key = QLatin1String(key);
    k.Type = type;
    return k;
}

// For a flag that is a plain member, read and written directly.
KeyDef Bool(const char *section, const char *key, bool L::*m, bool def)
{
    KeyDef k = Def(section, key, Kind::Bool);
    k.DefBool = def;
    k.GetBool = [m](const L &s) { return s.*m; };
    k.SetBool = [m](L &s, bool v) { s.*m = v; };
    return k;
}

// For a flag behind a getter and setter: loading goes through the setter, so whatever rule the
// setter holds applies to a value from the file too.
KeyDef BoolVia(const char *section, const char *key, bool def, bool (L::*get)() const, void (L::*set)(bool))
{
    KeyDef k = Def(section, key, Kind::Bool);
    k.DefBool = def;
    k.GetBool = [get](const L &s) { return (s.*get)(); };
    k.SetBool = [set](L &s, bool v) { (s.*set)(v); };
    return k;
}

// For a plain integer member. The member has no check of its own here, so low and high are what
// keeps a damaged file from setting a value outside them.
KeyDef Int(const char *section, const char *key, int L::*m, int def, int low = INT_MIN, int high = INT_MAX,
           unsigned rules = NoRule)
{
    KeyDef k = Def(section, key, Kind::Int);
    k.DefInt = def;
    k.Low = low;
    k.High = high;
    k.Rules = rules;
    k.GetInt = [m](const L &s) { return s.*m; };
    k.SetInt = [m](L &s, int v) { s.*m = v; };
    return k;
}

// As Int, but through a getter and setter. The range is checked on the number as stored, before
// the setter sees it.
KeyDef IntVia(const char *section, const char *key, int def, int (L::*get)() const, void (L::*set)(int),
              int low = INT_MIN, int high = INT_MAX)
{
    KeyDef k = Def(section, key, Kind::Int);
    k.DefInt = def;
    k.Low = low;
    k.High = high;
    k.GetInt = [get](const L &s) { return (s.*get)(); };
    k.SetInt = [set](L &s, int v) { (s.*set)(v); };
    return k;
}

// A spin edit: the value is limited to the spin edit's range when set.
KeyDef Spin(const char *section, const char *key, SpinValue L::*m, int def, unsigned rules = NoRule)
{
    // Low and High stay at their full range: any integer is passed on, and SetValue brings it
    // within the spin edit's limits. That differs from Int, where a number out of range gives the
    // default.
    KeyDef k = Def(section, key, Kind::Int);
    k.DefInt = def;
    k.Rules = rules;
    k.GetInt = [m](const L &s) { return (s.*m).Value(); };
    k.SetInt = [m](L &s, int v) { (s.*m).SetValue(v); };
    return k;
}

// For a plain text member. The rules say whether an empty or short text gives way to the default
// and whether the text is trimmed when written.
KeyDef Text(const char *section, const char *key, QString L::*m, const QString &def = QString(),
            unsigned rules = NoRule)
{
    KeyDef k = Def(section, key, Kind::Text);
    k.DefText = def;
    k.Rules = rules;
    k.GetText = [m](const L &s) { return s.*m; };
    k.SetText = [m](L &s, const QString &v) { s.*m = v; };
    return k;
}

// Takes callables instead of method pointers, so that an entry can convert on the way, as Address
// does. No rules can be given here; an empty text is passed to set as it is.
KeyDef TextVia(const char *section, const char *key, const QString &def, std::function<QString(const L &)> get,
               std::function<void(L &, const QString &)> set)
{
    KeyDef k = Def(section, key, Kind::Text);
    k.DefText = def;
    k.GetText = std::move(get);
    k.SetText = std::move(set);
    return k;
}

// A "Name <address>" text kept as an address record.
KeyDef Address(const char *section, const char *key, SmtpAddress L::*m)
{
    return TextVia(
        section, key, QString(), [m](const L &s) { return TrimText(FormatSmtpAddress(s.*m)); },
        [m](L &s, const QString &v) {
            // Parsed into a new record that then replaces the old one whole, so no part of the
            // former address is left when the text holds less.
            SmtpAddress a;
            SetSmtpAddressFromText(a, v);
            s.*m = a;
        });
}

// Shares the integer accessors with Int; the kind makes the difference, since the file holds a
// colour name or hexadecimal digits instead of a decimal number.
KeyDef Color(const char *section, const char *key, int L::*m, int def)
{
    KeyDef k = Def(section, key, Kind::Color);
    k.DefInt = def;
    k.GetInt = [m](const L &s) { return s.*m; };
    k.SetInt = [m](L &s, int v) { s.*m = v; };
    return k;
}

// Dates are day numbers with the time as a fraction: the default 0.2916666666666667 in the table
// is 7/24 of a day, 07:00. withTime matters for writing alone, as LoadKey reads both kinds in the
// same way.
KeyDef Date(const char *section, const char *key, SerialDateTime L::*m, double def, bool withTime)
{
    KeyDef k = Def(section, key, withTime ? Kind::DateTime : Kind::Date);
    k.DefFloat = def;
    k.GetFloat = [m](const L &s) { return s.*m; };
    k.SetFloat = [m](L &s, double v) { s.*m = v; };
    return k;
}

// For entries that the kinds can't express. The key need not be a single key of the file: for the
// server records it is a prefix, for the two time windows it names one of three keys, and the
// database path has none.
KeyDef Special(const char *section, const char *key, LoadFn load, SaveFn save)
{
    KeyDef k = Def(section, key, Kind::Special);
    k.Load = load;
    k.Save = save;
    return k;
}

// ---- Special rules ---------------------------------------------------------------------

void LoadCurrentMode(LoadContext &c, const KeyDef &k)
{
    // No range is given, so any integer is taken over; a missing or empty key gives 0.
    c.Settings.CurrentMode = ReadIntValue(c.Ini, k.Section, k.Key, 0);
}

void SaveCurrentMode(SaveContext &c, const KeyDef &k)
{
    // With AlwaysStartInInfo on, the key is written empty, which the next load reads as mode 0,
    // whatever mode was in use at the end.
    c.Ini.WriteString(k.Section, k.Key,
                      c.Settings.AlwaysStartInInfo ? QString() : IntToStr(c.Settings.CurrentMode));
}

void LoadDefaultProfileBody(LoadContext &c, const KeyDef &k)
{
    // Undoes the saving in reverse order: the ini decoding first, then the tilde quoting.
    const QString body = UnquoteTilde(ReadTextValue(c.Ini, k.Section, k.Key, QString()));
    // A body that comes out empty gives the default body, so an emptied body does not survive a
    // save and a load.
    c.Settings.DefaultProfileBody = body.isEmpty() ? DefaultProfileBodyCommaText : body;
}

void SaveDefaultProfileBody(SaveContext &c, const KeyDef &k)
{
    // Quoted first and encoded second; LoadDefaultProfileBody relies on this order.
    c.Ini.WriteString(k.Section, k.Key, IniEncodeValue(QuoteTilde(c.Settings.DefaultProfileBody)));
}

void LoadDefaultEmailAddress(LoadContext &c, const KeyDef &k)
{
    SmtpAddress a;
    SetSmtpAddressFromText(a, ReadTextValue(c.Ini, k.Section, k.Key, QString()));
    c.Settings.DefaultEmailAddress = a;
    // Apart from this log line, the entry behaves like one made by Address.
    Log(Routine(QStringLiteral("StartUp")), QStringLiteral("DefaultEmailAddress: ") + FormatSmtpAddress(a));
}

void SaveDefaultEmailAddress(SaveContext &c, const KeyDef &k)
{
    // Stored as one "Name <address>" text, trimmed, which SetSmtpAddressFromText takes apart again
    // on loading.
    c.Ini.WriteString(k.Section, k.Key, IniEncodeValue(TrimText(FormatSmtpAddress(c.Settings.DefaultEmailAddress))));
}

void LoadDefaultResponse(LoadContext &c, const KeyDef &k)
{
    c.Settings.DefaultResponse = ReadTextValue(c.Ini, k.Section, k.Key, QString());
    // The host is told at each load, after the setting is in place, so that what it shows agrees
    // with it. CarryHost ignores the call.
    c.Host.UpdateDefaultResponseName(c.Settings.DefaultResponse);
}

void SaveDefaultResponse(SaveContext &c, const KeyDef &k)
{
    c.Ini.WriteString(k.Section, k.Key, IniEncodeValue(c.Settings.DefaultResponse));
}

// The two "Except between" windows. A time that does not read switches its
// window off and leaves that picker's time as it was; the other keys of the
// window are still read.
void LoadSendWindow(LoadContext &c, const KeyDef &k)
{
    L &s = c.Settings;
    bool ok = ReadTimeValue(c.Ini, k.Section, QStringLiteral("SendIgnoreTo"), s.dtpSendIgnoreTo);
    // The reader stands to the left of && so that the second time is read even when the first
    // failed; the other way round, the second picker would keep its old value.
    ok = ReadTimeValue(c.Ini, k.Section, QStringLiteral("SendIgnoreFrom"), s.dtpSendIgnoreFrom) && ok;
    // If a time did not read, the switch is off and its own key is not looked at. A file without
    // the two time keys therefore has the window off.
    s.chkSendIgnoreTime = ok && ReadBoolValue(c.Ini, k.Section, QStringLiteral("SendIgnoreTime"), false);
}

// Writes the three keys of the window under the one table entry. CarryOverChangedSettings thereby
// sees them as a unit: a change to one of them carries all three.
void SaveSendWindow(SaveContext &c, const KeyDef &k)
{
    const L &s = c.Settings;
    c.Ini.WriteString(k.Section, QStringLiteral("SendIgnoreTo"), TimeText(s.dtpSendIgnoreTo));
    c.Ini.WriteString(k.Section, QStringLiteral("SendIgnoreFrom"), TimeText(s.dtpSendIgnoreFrom));
    c.Ini.WriteString(k.Section, QStringLiteral("SendIgnoreTime"), BooleanToStr(s.chkSendIgnoreTime));
}

void LoadRetrieveWindow(LoadContext &c, const KeyDef &k)
{
    L &s = c.Settings;
    // Here the switch is read first, whatever the times give, and combined with them at the end.
    // The result is the same as for sending: on when the key says so and both times were read.
    const bool on = ReadBoolValue(c.Ini, k.Section, QStringLiteral("RetrieveIgnoreTime"), false);
    bool ok = ReadTimeValue(c.Ini, k.Section, QStringLiteral("RetrieveIgnoreFrom"), s.dtpRetrieveIgnoreFrom);
    ok = ReadTimeValue(c.Ini, k.Section, QStringLiteral("RetrieveIgnoreTo"), s.dtpRetrieveIgnoreTo) && ok;
    s.chkRetrieveIgnoreTime = on && ok;
}

void SaveRetrieveWindow(SaveContext &c, const KeyDef &k)
{
    const L &s = c.Settings;
    c.Ini.WriteString(k.Section, QStringLiteral("RetrieveIgnoreTime"), BooleanToStr(s.chkRetrieveIgnoreTime));
    c.Ini.WriteString(k.Section, QStringLiteral("RetrieveIgnoreFrom"), TimeText(s.dtpRetrieveIgnoreFrom));
    c.Ini.WriteString(k.Section, QStringLiteral("RetrieveIgnoreTo"), TimeText(s.dtpRetrieveIgnoreTo));
}

// The web-site reminder: the day of the last reminder is kept; 90 days
// later the user is asked once and the key is emptied, so that the next
// start stores a new day.
void LoadLastSiteVisit(LoadContext &c, const KeyDef &k)
{
    try {
        // The key is read as plain text because its three states need different handling: empty,
        // unreadable and a day number.
        const QString stored = c.Ini.ReadString(k.Section, k.Key, QString());
        int day = 0;
        if (!stored.isEmpty() && !TryStrToInt(stored, day))
            LogUnreadable(k.Section, k.Key, stored, QStringLiteral("today is stored instead"));
        // Starts the count: today's day number is stored, with the time cut off, and nothing is
        // asked. This covers the first start, a key emptied by an earlier reminder and an
        // unreadable value.
        if (stored.isEmpty() || !TryStrToInt(stored, day)) {
            c.Ini.WriteString(k.Section, k.Key, IntToStr(Trunc(Now())));
            c.Changed = true;
            return;
        }
        // Now() carries the time of day while the stored day doesn't, so the limit is passed
        // during the 90th day: stored 45000, the user is asked at 45090.5, as 90.5 is more than
        // 90. A stored day in the future gives a negative difference and no question.
        if (Now() - day > 90) {
            if (MessageDlg(QStringLiteral("You have not visited the Orvelt web site for over ") + QStringLiteral("3") +
                               QStringLiteral(" months.  There may be new versions of this software or plug-ins "
                                              "available for download.  Would you like to go to the Orvelt web "
                                              "site now?"),
                           MsgKind::Information, mbYesNo) == mrYes)
                c.Host.OpenWebSite(MakerWebSite);
            // Emptied after either answer, so a user who says no is not asked again at the next
            // start.
            c.Ini.WriteString(k.Section, k.Key, QString());
            c.Changed = true;
        }
    } catch (const std::exception &e) {
        // Caught here so that a failing reminder or browser does not stop the keys that follow in
        // the table.
        Log(Routine(LoadRoutine), QStringLiteral("LastSiteVisit: ") + ErrorText(e));
    }
}

// For a key that its loader maintains. SaveEntries begins with the file as it is on disk, so a key
// that is not written keeps its stored value.
void SaveNothing(SaveContext &, const KeyDef &) {}

// Finds the stationery folder in three steps: the stored setting, the folder in the registry, and
// a "Stationery" folder beside the program. A folder from the setting is taken as it is; one that
// was searched for must exist or be made.
void LoadStationeryFolder(LoadContext &c, const KeyDef &k)
{
    QString folder = ReadTextValue(c.Ini, k.Section, k.Key, QString());
    if (folder.isEmpty()) {
        folder = ReadRegistryString(RegRoot::HKEY_LOCAL_MACHINE,
                                    QStringLiteral("Software\\Microsoft\\Shared Tools\\Stationery"),
                                    QStringLiteral("Stationery Folder"));
        // Asked for without the fallback path, so this may be empty; the place-holder is then
        // replaced by nothing.
        QString programFiles = GetProgramFilesFolder(false);
        // A registry text such as "%ProgramFiles%\Stationery" has its own separator after the
        // place-holder, so one at the end of the replacement would be doubled.
        if (programFiles.endsWith(QLatin1Char('\\')) || programFiles.endsWith(QLatin1Char('/')))
            programFiles.chop(1);
        folder = Folders::NormalizePath(ReplaceAll(folder, QStringLiteral("%ProgramFiles%"), programFiles, false));
        if (folder.isEmpty())
            folder = GetProgramFolder() + QStringLiteral("Stationery/");
        // A folder that can't be had leaves the setting empty. Saved like that, it starts the
        // search again at the next load.
        if (!EnsureFolderExists(folder, false))
            folder.clear();
    }
    c.Settings.edtStationeryFolder = folder;
}

void SaveStationeryFolder(SaveContext &c, const KeyDef &k)
{
    c.Ini.WriteString(k.Section, k.Key, IniEncodeValue(c.Settings.edtStationeryFolder));
}

void LoadProfilePassword(LoadContext &c, const KeyDef &k)
{
    QString password = DecryptPassword(c.Ini.ReadString(k.Section, k.Key, QString()));
    // When the first key gives nothing, the key "ProfilePassword" is tried. Its value is ordinary
    // encoded text and is not decrypted.
    if (password.isEmpty())
        password = ReadTextValue(c.Ini, k.Section, QStringLiteral("ProfilePassword"), QString());
    c.Settings.ProfilePassword = password;
}

void SaveProfilePassword(SaveContext &c, const KeyDef &k)
{
    // EncryptPassword's result is stored without IniEncodeValue, and the loader reads it without
    // IniDecodeValue; the two must stay alike.
    c.Ini.WriteString(k.Section, k.Key, EncryptPassword(c.Settings.ProfilePassword));
}

// The entry's key is a prefix here: with "SmtpServer" the record's keys are "SmtpServerHost",
// "SmtpServerPort" and so on. LoadImapRecord may borrow from this record, so it has to be loaded
// earlier.
void LoadSmtpRecord(LoadContext &c, const KeyDef &k)
{
    LoadServerSettingsSMTP(c.Ini, k.Section, k.Key, c.Settings.SmtpServer);
}

void SaveSmtpRecord(SaveContext &c, const KeyDef &k)
{
    SaveServerSettingsSMTP(c.Ini, k.Section, k.Key, c.Settings.SmtpServer);
}

// Prefix "POPServer". The server for authenticating before sending has the same set of keys under
// its own prefix, so the two records do not touch.
void LoadPopRecord(LoadContext &c, const KeyDef &k)
{
    LoadServerSettingsPOP(c.Ini, k.Section, k.Key, c.Settings.PopServer);
}

void SavePopRecord(SaveContext &c, const KeyDef &k)
{
    SaveServerSettingsPOP(c.Ini, k.Section, k.Key, c.Settings.PopServer);
}

// Reads the account with its incoming and outgoing server from keys that begin with the entry's
// key, such as "IMAPServerHost". SaveImapRecord writes the same names, and a name changed in one
// must be changed in the other.
void LoadImapRecord(LoadContext &c, const KeyDef &k)
{
    ImapServerSettings &r = c.Settings.ImapServer;
    const QString p = k.Key;
    // Reset first, so that members without a key here do not keep values from an earlier load.
    r = ImapServerSettings();
    r.Server = ReadTextValue(c.Ini, k.Section, p + QStringLiteral("Host"), QString());
    r.UserName = ReadTextValue(c.Ini, k.Section, p + QStringLiteral("Username"), QString());
    r.Password = DecryptPassword(c.Ini.ReadString(k.Section, p + QStringLiteral("PasswordX"), QString()));
    r.UseSSL = ReadBoolValue(c.Ini, k.Section, p + QStringLiteral("UseSSL"), true);
    r.UseStartTLS = ReadBoolValue(c.Ini, k.Section, p + QStringLiteral("UseStartTLS"), false);
    // Port 993 goes with the SSL default above: it is the standard port for IMAP over TLS.
    r.Port = ReadIntValue(c.Ini, k.Section, p + QStringLiteral("Port"), 993);
    r.ServerFilesSent = ReadBoolValue(c.Ini, k.Section, p + QStringLiteral("ServerFilesSent"), false);
    // The outgoing server; its log-on is the account's.
    const QString outgoing = p + QStringLiteral("SmtpHost");
    r.Outgoing.Server = ReadTextValue(c.Ini, k.Section, outgoing, QString());
    r.Outgoing.Port = ReadIntValue(c.Ini, k.Section, p + QStringLiteral("SmtpPort"), 587);
    r.Outgoing.UseSSL = ReadBoolValue(c.Ini, k.Section, p + QStringLiteral("SmtpUseSSL"), true);
    r.Outgoing.UseAuth = ReadBoolValue(c.Ini, k.Section, p + QStringLiteral("SmtpAuthenticate"), true);
    // Settings from before the account had an outgoing server of its own:
    // sending through the account went through the SMTP account's server,
    // and goes on doing so. The key table loads both before this record.
    if (!c.Ini.ValueExists(k.Section, outgoing) && c.Settings.SendMethod == smMailAccount) {
        const SmtpServerSettings &smtp = c.Settings.SmtpServer;
        r.Outgoing.Server = smtp.Server;
        r.Outgoing.Port = smtp.Port;
        r.Outgoing.UseSSL = smtp.UseSSL;
        r.Outgoing.UseAuth = smtp.UseAuth;
    }
}

// Texts are trimmed on the way out, so a blank typed around a host or user name is gone after the
// next load; the live record keeps it until then. For the outgoing server no log-on is written,
// since it uses the account's.
void SaveImapRecord(SaveContext &c, const KeyDef &k)
{
    const ImapServerSettings &r = c.Settings.ImapServer;
    const QString p = k.Key;
    c.Ini.WriteString(k.Section, p + QStringLiteral("Host"), IniEncodeValue(TrimText(r.Server)));
    c.Ini.WriteString(k.Section, p + QStringLiteral("Username"), IniEncodeValue(TrimText(r.UserName)));
    c.Ini.WriteString(k.Section, p + QStringLiteral("PasswordX"), EncryptPassword(r.Password));
    c.Ini.WriteString(k.Section, p + QStringLiteral("UseSSL"), BooleanToStr(r.UseSSL));
    c.Ini.WriteString(k.Section, p + QStringLiteral("UseStartTLS"), BooleanToStr(r.UseStartTLS));
    c.Ini.WriteString(k.Section, p + QStringLiteral("Port"), IntToStr(r.Port));
    c.Ini.WriteString(k.Section, p + QStringLiteral("ServerFilesSent"), BooleanToStr(r.ServerFilesSent));
    c.Ini.WriteString(k.Section, p + QStringLiteral("SmtpHost"), IniEncodeValue(TrimText(r.Outgoing.Server)));
    c.Ini.WriteString(k.Section, p + QStringLiteral("SmtpPort"), IntToStr(r.Outgoing.Port));
    c.Ini.WriteString(k.Section, p + QStringLiteral("SmtpUseSSL"), BooleanToStr(r.Outgoing.UseSSL));
    c.Ini.WriteString(k.Section, p + QStringLiteral("SmtpAuthenticate"), BooleanToStr(r.Outgoing.UseAuth));
}

void LoadAuthPopRecord(LoadContext &c, const KeyDef &k)
{
    // Has its own prefix, "AuthenticatePOPServer", and its own record in the settings.
    LoadServerSettingsPOP(c.Ini, k.Section, k.Key, c.Settings.AuthenticatePopServer);
}

void SaveAuthPopRecord(SaveContext &c, const KeyDef &k)
{
    SaveServerSettingsPOP(c.Ini, k.Section, k.Key, c.Settings.AuthenticatePopServer);
}

// "/SAFEMODE" confirms every automated action for this run only.
void LoadConfirmAll(LoadContext &c, const KeyDef &k)
{
    // The stored value is kept out of the way when the switch is given: the setting becomes true
    // either way, and SaveConfirmAll then leaves the key alone.
    c.Settings.ConfirmAllAutomatedActions =
        ReadBoolValue(c.Ini, k.Section, k.Key, false) || IsFirstParameter(c.Host, "/SAFEMODE");
}

void SaveConfirmAll(SaveContext &c, const KeyDef &k)
{
    // Under the switch the setting is true whatever the user chose, so writing it would make one
    // run's choice lasting.
    if (!IsFirstParameter(c.Host, "/SAFEMODE"))
        c.Ini.WriteString(k.Section, k.Key, BooleanToStr(c.Settings.ConfirmAllAutomatedActions));
}

// "/DEBUG" switches the debug log on for this run only, without asking.
void LoadDebugLogging(LoadContext &c, const KeyDef &k)
{
    bool enabled = true;
    // With the switch, neither the key nor the question below is reached.
    if (!IsFirstParameter(c.Host, "/DEBUG")) {
        enabled = ReadBoolValue(c.Ini, k.Section, k.Key, false);
        // Asked at each load while the stored value is true. Cancel turns the log off for this
        // run, and a later save stores that answer.
        if (enabled &&
            MessageDlg(QStringLiteral("You have enabled debug logging.  This outputs the processing of VR for testing "
                                      "purposes, but will slow down your application."),
                       MsgKind::Confirmation, mbOKCancel) == mrCancel)
            enabled = false;
    }
    c.Settings.DebugLogging = enabled;
    // Called with false as well, so that a log left on by an earlier load is switched off. The
    // title goes along only when the log is on.
    c.Host.SetDebugLogging(enabled, enabled ? QStringLiteral("Vandor Relay ") + GetAppProductVersion() : QString());
}

void SaveDebugLogging(SaveContext &c, const KeyDef &k)
{
    // As with "/SAFEMODE", a value forced by the command line is not stored.
    if (!IsFirstParameter(c.Host, "/DEBUG"))
        c.Ini.WriteString(k.Section, k.Key, BooleanToStr(c.Settings.DebugLogging));
}

// The back-up combo's index, written in seven bits: no selection is 127.
void LoadAutoBackUp(LoadContext &c, const KeyDef &k)
{
    // The number goes to SetAutoBackUp as it was stored, 127 included; turning it into a combo
    // index is left to that method.
    c.Settings.SetAutoBackUp(ReadIntValue(c.Ini, k.Section, k.Key, 0));
}

void SaveAutoBackUp(SaveContext &c, const KeyDef &k)
{
    // Without a selection the index is -1, and -1 & 0x7F is 127; an index such as 3 is unchanged.
    c.Ini.WriteString(k.Section, k.Key, IntToStr(c.Settings.cmbAutoBackUp & 0x7F));
}

// Written before the database switches: the database folder, as "%DB%" when
// it is the default one.
void SaveDatabasePath(SaveContext &c, const KeyDef &)
{
    // The path goes to the registry and not to the ini file, which is why the table entry has an
    // empty key and does nothing on loading.
    QString path = c.Host.DatabasePath();
    // Both paths are normalised and given a final slash before they are compared, so the same
    // folder written with and without the slash counts as equal.
    const QString withSlash = Folders::WithTrailingSlash(Folders::NormalizePath(path));
    const QString defaultPath = Folders::WithTrailingSlash(Folders::NormalizePath(c.Host.DefaultDatabasePath()));
    if (!withSlash.isEmpty() && withSlash == defaultPath) {
        path = QStringLiteral("%DB%");
        // The host gets the "%DB%" text too, so after a save its path and the registry agree.
        c.Host.SetDatabasePath(path);
    }
    WriteAppRegistryString(ProgramRegistryProduct, QString(), QStringLiteral("DatabasePath"), path);
}

// Needed for the database path, which has no key to read.
void LoadNothing(LoadContext &, const KeyDef &) {}

// The entries in the order in which they are loaded and saved. Order matters where a loader or
// setter looks at a setting read earlier: SendMethod and SmtpServer must come before IMAPServer,
// whose loader may take over the SMTP server. The time windows and server records stand for
// several keys each. A new setting needs one entry here and is then loaded, saved and carried
// between copies.
const std::vector<KeyDef> &KeyTable()
{
    // Built at the first call and not changed afterwards. Being local, it can use text constants
    // defined in other source files, which might not yet be initialised if the table were a
    // global.
    static const std::vector<KeyDef> table{
        // View
        Special("View", "CurrentMode", LoadCurrentMode, SaveCurrentMode),
        Int("View", "UISkin", &L::UISkin, 2, 0, 2),
        Int("View", "ViewMessageDlgSizeX", &L::ViewMessageDlgSizeX, 0),
        Int("View", "ViewMessageDlgSizeY", &L::ViewMessageDlgSizeY, 0),
        Bool("View", "InboxAutoPreview", &L::InboxAutoPreview, true),
        Bool("View", "AutoPreviewOnlyUnread", &L::chkAutoPreviewOnlyUnread, true),
        Bool("View", "PendingInboxAutoPreview", &L::PendingInboxAutoPreview, false),
        Bool("View", "OutboxAutoPreview", &L::OutboxAutoPreview, false),
        Bool("View", "SentItemsAutoPreview", &L::SentItemsAutoPreview, false),
        Bool("View", "ShowAllMenuGlyphs", &L::ShowAllMenuGlyphs, false),
        Int("View", "ReadingPaneSizeX", &L::ReadingPaneSizeX, 250),
        Int("View", "ReadingPaneSizeY", &L::ReadingPaneSizeY, 220),
        Int("View", "ReadingPaneStatus", &L::ReadingPaneStatus, 0, 0, 2),
        Bool("View", "AttachmentsPreviewWordWrap", &L::AttachmentsPreviewWordWrap, true),
        Bool("View", "AttachmentsPreviewShinkImages", &L::AttachmentsPreviewShinkImages, true),
        Text("View", "PreviewFormatsIE", &L::PreviewFormatsIE, DefaultPreviewFormatsIE, EmptyMeansDefault),
        Text("View", "PreviewFormatsImages", &L::PreviewFormatsImages, DefaultPreviewFormatsImages,
             EmptyMeansDefault),
        Text("View", "PreviewFormatsText", &L::PreviewFormatsText, DefaultPreviewFormatsText, EmptyMeansDefault),
        Bool("View", "DisplayEmailInFromColumn", &L::chkDisplayEmailInFromColumn, false),
        Bool("View", "CloseToTray", &L::CloseToTray, false),
        TextVia(
            "View", "BlockedAttachmentExtensions", QString(),
            [](const L &s) { return s.GetBlockedAttachmentExtensions(); },
            [](L &s, const QString &v) { s.SetBlockedAttachmentExtensions(v); }),
        Bool("View", "AlwaysStartInInfo", &L::AlwaysStartInInfo, false),

        // Defaults
        Bool("Defaults", "AutoResizeColumnsToFit", &L::AutoResizeColumnsToFit, true),
        Bool("Defaults", "ShowGroupingPanel", &L::ShowGroupingPanel, false),
        Int("Defaults", "ForwardingDialogSizeX", &L::ForwardingDialogSizeX, 0),
        Int("Defaults", "ForwardingDialogSizeY", &L::ForwardingDialogSizeY, 0),
        Int("Defaults", "ContactsRecentValue", &L::ContactsRecentValue, 7),
        Int("Defaults", "ContactsRecentPeriod", &L::ContactsRecentPeriod, 0),
        Bool("Defaults", "AttachmentPanelAutoHide", &L::AttachmentPanelAutoHide, true),
        Bool("Defaults", "OriginalMessagePanelAutoHide", &L::OriginalMessagePanelAutoHide, true),
        Text("Defaults", "DefaultAttachmentFolder", &L::DefaultAttachmentFolder),
        Text("Defaults", "DefaultMessageFolder", &L::DefaultMessageFolder),
        Text("Defaults", "DefaultImageFolder", &L::DefaultImageFolder),
        Text("Defaults", "DefaultProfileSubject", &L::DefaultProfileSubject, DefaultProfileSubjectText,
             EmptyMeansDefault),
        Special("Defaults", "DefaultProfileBody", LoadDefaultProfileBody, SaveDefaultProfileBody),
        Bool("Defaults", "DefaultProfileHTML", &L::DefaultProfileHTML, false),
        Int("Defaults", "DefaultActionInProcessAddresses", &L::DefaultActionInProcessAddresses, 0),
        Text("Defaults", "DefaultAddressRetrievalFields", &L::DefaultAddressRetrievalFields),
        Int("Defaults", "DefaultFontSize", &L::DefaultFontSize, 0),
        Text("Defaults", "DefaultFontName", &L::DefaultFontName),
        Text("Defaults", "UnformattedTextSetFontName", &L::UnformattedTextSetFontName),
        Int("Defaults", "UnformattedTextSetFontSize", &L::UnformattedTextSetFontSize, 0),
        Special("Defaults", "DefaultEmailAddress", LoadDefaultEmailAddress, SaveDefaultEmailAddress),
        Special("Defaults", "DefaultResponse", LoadDefaultResponse, SaveDefaultResponse),
        Text("Defaults", "DefaultProfile", &L::DefaultProfile),
        Text("Defaults", "DefaultResponseSubject", &L::DefaultResponseSubject),

        // Sending
        Bool("Sending", "ReadReceipt", &L::ReadReceipt, false),
        Bool("Sending", "AlwaysShowSendingErrors", &L::AlwaysShowSendingErrors, true),
        Bool("Sending", "RightToLeftMode", &L::RightToLeftMode, false),
        Int("Sending", "MessageFormat", &L::cmbMessageFormat, mfSameOrHTML, mfSameOrPlain, mfAlwaysHTML),
        Bool("Sending", "SendMailImmediately", &L::chkSendMailImmediately, true),
        Bool("Sending", "AutoSend", &L::chkAutoSend, true),
        Spin("Sending", "AutoSendDelay", &L::spnAutoSendDelay, 10, AtLeastOne),
        Special("Sending", "SendIgnoreTo", LoadSendWindow, SaveSendWindow),
        Bool("Sending", "ShowBccField", &L::ShowBccField, false),
        Bool("Sending", "ShowFromField", &L::ShowFromField, false),
        Int("Sending", "SendMethod", &L::SendMethod, smNotSpecified, 0, 255),
        Bool("Sending", "AlwaysResolveAddresses", &L::AlwaysResolveAddresses, true),
        Address("Sending", "CCMessagesAddress", &L::CCMessagesAddress),
        Int("Sending", "CCMessagesField", &L::CCMessagesField, 1, 0, 2),
        Date("Sending", "LastCheckDate", &L::LastCheckDate, 0, true),
        Bool("Sending", "PauseMessageSending", &L::PauseMessageSending, false),
        TextVia(
            "Sending", "Salutation", QString(), [](const L &s) { return s.GetSalutation(); },
            [](L &s, const QString &v) { s.SetSalutation(v); }),
        Bool("Sending", "CheckForInternetConnection", &L::CheckForInternetConnection, true),
        Bool("Sending", "TriggerSendReceiveAfterOLE", &L::TriggerSendReceiveAfterOLE, true),
        Bool("Sending", "OutlookUseCustomSender", &L::OutlookUseCustomSender, false),
        Bool("Sending", "OutlookDeleteMessageAfterSend", &L::OutlookDeleteMessageAfterSend, false),
        Bool("Sending", "CheckSpellingBeforeSending", &L::CheckSpellingBeforeSending, false),

        // Other
        Special("Other", "LastSiteVisit", LoadLastSiteVisit, SaveNothing),
        Bool("Other", "ConfirmSingleItemDeletion", &L::ConfirmSingleItemDeletion, true),
        Bool("Other", "UseLiveAutoCorrect", &L::UseLiveAutoCorrect, true),
        Bool("Other", "UseLiveSpellChecking", &L::UseLiveSpellChecking, true),
        Bool("Other", "BayesianDetection", &L::chkBayesianDetection, true),
        Spin("Other", "MinimumBayesianUsagePercent", &L::spnMinimumBayesianUsagePercent, 20),
        Bool("Other", "ExpandAllQTFolders", &L::ExpandAllQTFolders, false),
        Bool("Other", "AutomaticQTFiltering", &L::AutomaticQTFiltering, true),
        Bool("Other", "AddSalutationAndSignatureIfNotDefined", &L::AddSalutationAndSignatureIfNotDefined, true),
        Bool("Other", "HighlightQTItemsWithKeywords", &L::HighlightQTItemsWithKeywords, true),
        Bool("Other", "GuessProducts", &L::chkGuessProducts, false),
        Bool("Other", "ForwardIncludeRecent", &L::chkForwardIncludeRecent, true),
        BoolVia("Other", "ForwardReplyAddressIsSender", true, &L::GetForwardReplyAddressIsSender,
                &L::SetForwardReplyAddressIsSender),
        TextVia(
            "Other", "StationeryFile", QString(), [](const L &s) { return s.GetDefaultStationeryFile(); },
            [](L &s, const QString &v) { s.SetDefaultStationeryFile(v); }),
        Special("Other", "StationeryFolder", LoadStationeryFolder, SaveStationeryFolder),
        Int("Other", "LastDailyTaskProcessing", &L::LastDailyTaskProcessing, 0),
        Int("Other", "NewMessageUsageCount", &L::NewMessageUsageCount, 0),
        Bool("Other", "AutoCorrectQuickText", &L::AutoCorrectQuickText, false),
        Bool("Other", "AutoCorrectFields", &L::AutoCorrectFields, true),

        // MessageChecking. The retrieval method comes before the actions,
        // whose mail-account-only rule depends on it.
        Bool("MessageChecking", "RetrieveMailBeforeProcessing", &L::chkRetrieveMailBeforeProcess, true),
        Bool("MessageChecking", "AutoRetrieve", &L::chkAutoRetrieve, false),
        Spin("MessageChecking", "AutoRetrieveDelay", &L::spnAutoRetrieveDelay, 20),
        Special("MessageChecking", "RetrieveIgnoreTime", LoadRetrieveWindow, SaveRetrieveWindow),
        Bool("MessageChecking", "UnreadMessagesOnly", &L::UnreadMessagesOnly, false),
        Bool("MessageChecking", "IncludeToRecipients", &L::chkIncludeToRecips, false),
        Bool("MessageChecking", "IncludeCcRecipients", &L::chkIncludeCcRecips, true),
        Int("MessageChecking", "SenderEmailRetrievalMethod", &L::SenderEmailRetrievalMethod, 1, -32768, 32767),
        Int("MessageChecking", "AfterSingleReplyAction", &L::cmbAfterSingleReplyAction, 0, 0, 1),
        BoolVia("MessageChecking", "RespondOnDoubleClick", false, &L::GetRespondOnDoubleClick,
                &L::SetRespondOnDoubleClick),
        Bool("MessageChecking", "AutomaticallyShowOriginalMessage", &L::AutomaticallyShowOriginalMessage, true),
        Int("MessageChecking", "DockedPanelsAnimationSpeed", &L::DockedPanelsAnimationSpeed, 500),
        Bool("MessageChecking", "OnlyProcessInboxUnread", &L::chkOnlyProcessInboxUnread, false),
        Bool("MessageChecking", "DontUseInboxOrder", &L::chkDontUseInboxOrder, false),
        Int("MessageChecking", "ProcessOrder", &L::cmbProcessOrder, poOldestFirst, poOldestFirst, poToEmail),
        Bool("MessageChecking", "TreatMultipleSpacesAsDelimitersInWebForms",
             &L::TreatMultipleSpacesAsDelimitersInWebForms, false),
        Bool("MessageChecking", "MarkAsReadBeforeDelete", &L::MarkAsReadBeforeDelete, false),
        IntVia("MessageChecking", "RetrieveMethod", StoredRetrievalMethod(RetrievalMethod::NeverSet),
               &L::StoredRetrieveMethod, &L::SetStoredRetrieveMethod, -32768, 32767),
        Int("MessageChecking", "RetrieveExchangeAddresses", &L::RetrieveExchangeAddresses, -1),
        Text("MessageChecking", "ARAMoveFolder", &L::edtARAMoveProcessed),
        Text("MessageChecking", "ARAForwardEmail", &L::edtARAForwardProcessed),
        Text("MessageChecking", "ADAMoveFolder", &L::edtADAMoveProcessed),
        Text("MessageChecking", "ADAForwardEmail", &L::edtADAForwardProcessed),
        IntVia("MessageChecking", "AfterReplyingAction", omaDelete, &L::GetAfterReplyingAction,
               &L::SetAfterReplyingAction),
        IntVia("MessageChecking", "DeleteMessageAction", omaDelete, &L::GetAfterDeletionAction,
               &L::SetAfterDeletionAction),

        // Servers
        Text("Servers", "MessageRetrievalFolder", &L::MessageRetrievalFolder),
        Text("Servers", "OutlookExportFolder", &L::OutlookExportFolder),
        Text("Servers", "PendingMessageFolder", &L::PendingMessageFolder),
        Bool("Servers", "UseRedemption", &L::UseRedemption, true),
        Bool("Servers", "AlwaysSendMultipartHTML", &L::AlwaysSendMultipartHTML, true),
        Text("Servers", "ProfileName", &L::ProfileName),
        Special("Servers", "ProfilePasswordX", LoadProfilePassword, SaveProfilePassword),
        Bool("Servers", "SMTPServerMXRetry", &L::SMTPServerMXRetry, true),
        Bool("Servers", "SMTPServerConnectRetry", &L::SMTPServerConnectRetry, true),
        Bool("Servers", "AlwaysUseMultiThreadSMTPEngine", &L::AlwaysUseMultiThreadSMTPEngine, false),
        Int("Servers", "SMTPTimeOut", &L::SMTPTimeOut, 120),
        Int("Servers", "SMTPServerThreadCount", &L::SMTPServerThreadCount, 5),
        Int("Servers", "SMTPServerTimeOut", &L::SMTPServerTimeOut, 120),
        Text("Servers", "SMTPXMailerApp", &L::SMTPXMailerApp, QString(), TrimOnWrite),
        Bool("Servers", "PersistentMultiSMTPSend", &L::PersistentMultiSMTPSend, false),
        Text("Servers", "OverrideCharSet", &L::OverrideCharSet, QString(), TrimOnWrite),
        Text("Servers", "OverrideContentTransferEncoding", &L::OverrideContentTransferEncoding, QString(),
             TrimOnWrite),
        Special("Servers", "SmtpServer", LoadSmtpRecord, SaveSmtpRecord),
        Int("Servers", "EmailSoftware", &L::EmailSoftware, -1),
        Text("Servers", "DNSHost", &L::DNSHost),
        Text("Servers", "SMTPServerHELOName", &L::SMTPServerHELOName),
        Int("Servers", "ServerLastSendMethod", &L::ServerLastSendMethod, 0),
        Int("Servers", "ServerMaxSendAttempts", &L::ServerMaxSendAttempts, 1),
        Int("Servers", "ServerResendDelay", &L::ServerResendDelay, 5),
        Text("Servers", "ServerNoSendDomains", &L::ServerNoSendDomains),
        Special("Servers", "POPServer", LoadPopRecord, SavePopRecord),
        Special("Servers", "AuthenticatePOPServer", LoadAuthPopRecord, SaveAuthPopRecord),
        Special("Servers", "IMAPServer", LoadImapRecord, SaveImapRecord),
        Text("Servers", "MaildirPath", &L::MaildirPath, QString(), TrimOnWrite),
        Text("Servers", "InboxAccount", &L::InboxAccount),
        Bool("Servers", "POPShowConnectionErrors", &L::POPShowConnectionErrors, true),
        Int("Servers", "POPMaxMessageSize", &L::POPMaxMessageSize, 0),
        Bool("Servers", "AuthenticateSMTPViaPOP", &L::AuthenticateSMTPViaPOP, false),
        Bool("Servers", "AlwaysCheckForDisconnect", &L::AlwaysCheckForDisconnect, false),

        // Toolbox
        Special("Toolbox", "ConfirmAllAutomatedActions", LoadConfirmAll, SaveConfirmAll),
        Int("Toolbox", "ChokeDownload", &L::ChokeDownload, 0),
        Bool("Toolbox", "ExtraSafeEmbeddedImageChecking", &L::ExtraSafeEmbeddedImageChecking, false),
        Bool("Toolbox", "NavigateOutlookByEntryID", &L::NavigateOutlookByEntryID, true),
        Bool("Toolbox", "EncodeSMTPWithAlternateEncoder", &L::EncodeSMTPWithAlternateEncoder, true),
        Bool("Toolbox", "AddDoctypeToHTMLSource", &L::AddDoctypeToHTMLSource, false),
        Bool("Toolbox", "StripPRETags", &L::StripPRETags, false),
        Bool("Toolbox", "StripWordLineBreaks", &L::StripWordLineBreaks, true),
        Special("Toolbox", "DebugLogging", LoadDebugLogging, SaveDebugLogging),
        Bool("Toolbox", "MissingEmbeddedImageWarning", &L::MissingEmbeddedImageWarning, false),

        // Database
        Bool("Database", "UseDBTransactions", &L::UseDBTransactions, true),
        Bool("Database", "ArchiveHistoryAsCSV", &L::ArchiveHistoryAsCSV, false),
        Bool("Database", "DisableHistory", &L::DisableHistory, false),
        Bool("Database", "DisableStatistics", &L::DisableStatistics, false),
        Bool("Database", "BeepOnCompletingSlowOperation", &L::BeepOnCompletingSlowOperation, false),
        BoolVia("Database", "CheckAddressesValid", true, &L::GetCheckAddressesValid, &L::SetCheckAddressesValid),
        Int("Database", "StarStatus1Star", &L::StarStatus1Star, 10),
        Int("Database", "StarStatus2Star", &L::StarStatus2Star, 20),
        Int("Database", "ExpiredUserStatusMonths", &L::ExpiredUserStatusMonths, 36),
        Bool("Database", "FixCommonEmailErrors", &L::FixCommonEmailErrors, false),
        Bool("Database", "GuessFirstLastName", &L::GuessFirstLastName, true),
        Bool("Database", "GuessCountry", &L::GuessCountry, true),
        Special("Database", "AutomaticBackUp", LoadAutoBackUp, SaveAutoBackUp),
        Text("Database", "BackUpFolder", &L::edtBackUpFolder),
        Text("Database", "BackUpFileExtension", &L::BackUpFileExtension),
        Bool("Database", "NewBackUpFilename", &L::chknewBUfilename, false),
        Bool("Database", "UniqueFilenamesWhenExporting", &L::UniqueFilenamesWhenExporting, true),
        Bool("Database", "UpdateFieldsofOldEntry", &L::UpdateFieldsofOldEntry, true),
        Special("Database", "", LoadNothing, SaveDatabasePath),
        Bool("Database", "StrictChangeDetection", &L::StrictChangeDetection, false),
        Bool("Database", "DBIsExclusive", &L::DBIsExclusive, false),
        Bool("Database", "CompressDBIndexes", &L::CompressDBIndexes, false),

        // Contacts
        Bool("Contacts", "ContactsForResponses", &L::chkContactsForResponses, true),
        Bool("Contacts", "ContactsForForwards", &L::chkContactsForForwards, true),
        Bool("Contacts", "ContactsForArchives", &L::chkContactsForArchives, true),
        Bool("Contacts", "ContactsForRecipients", &L::chkContactsForRecipients, false),

        // Inbox
        Text("Inbox", "ReplyOverdueDelay", &L::cmbReplyOverdueDelay, QStringLiteral("3 days"), EmptyMeansDefault),
        [] {
            // Both accessors that Color made from the member are replaced, so the colour goes
            // through the settings' own methods while name, kind and default stay.
            KeyDef k = Color("Inbox", "MessageReplyOverdueColor", &L::cmbReplyOverdueColor, clNone);
            k.GetInt = [](const L &s) { return s.GetReplyOverdueColor(); };
            k.SetInt = [](L &s, int v) { s.SetReplyOverdueColor(v); };
            return k;
        }(),
        Int("Inbox", "DisplayPendingInInbox", &L::DisplayPendingInInbox, 0),
        Int("Inbox", "DisplayPendingWhenProcessing", &L::DisplayPendingWhenProcessing, 1),
        Color("Inbox", "PendingMessageOverdueColor", &L::PendingMessageOverdueColor, clRed),
        Text("Inbox", "DefaultPendingMessageDelay", &L::DefaultPendingMessageDelay, QStringLiteral("1 day"),
             EmptyMeansDefault),
        Date("Inbox", "DatedPendingMessageStartTime", &L::DatedPendingMessageStartTime, 0.2916666666666667, true),
        Int("Inbox", "PendingMessageDefaultGlyph", &L::PendingMessageDefaultGlyph, -1),

        // Charts
        Text("Charts", "MainChartVisibleBars", &L::MainChartVisibleBars, QStringLiteral("1110"), FourCharacters),
        Bool("Charts", "MainChartStackedBars", &L::MainChartStackedBars, true),
        Bool("Charts", "MainChartShowLegend", &L::MainChartShowLegend, true),
        Int("Charts", "MainChartStyle", &L::MainChartStyle, 1),
        Int("Charts", "MainChartWeekCount", &L::MainChartWeekCount, 52),
        Color("Charts", "MainChartGradientColor", &L::MainChartGradientColor, 0xD7FFFF),
        Int("Charts", "StatsChartsTimeScale", &L::StatsChartsTimeScale, 1),
        Int("Charts", "StatsChartsStyle", &L::StatsChartsStyle, 0),
        Bool("Charts", "StatsChartsVerticalLabels", &L::StatsChartsVerticalLabels, false),
        Bool("Charts", "StatsChartsStackColumns", &L::StatsChartsStackColumns, false),
        Bool("Charts", "StatsChartsShowLegends", &L::StatsChartsShowLegends, true),
    };
    return table;
}

// Reads one entry into the settings. An entry without its own loader is set on each call, to the
// default when its key is missing, so loading again does not leave old values behind for keys that
// are not in the file.
void LoadKey(LoadContext &c, const KeyDef &k)
{
    if (k.Load) {
        k.Load(c, k);
        return;
    }
    switch (k.Type) {
    case Kind::Bool:
        k.SetBool(c.Settings, ReadBoolValue(c.Ini, k.Section, k.Key, k.DefBool));
        break;
    case Kind::Int: {
        int v = ReadIntValue(c.Ini, k.Section, k.Key, k.DefInt, k.Low, k.High);
        // Applied after the default and range. For AutoSendDelay, "0" and "-5" become 1, while an
        // unreadable text has already become the default 10.
        if (k.Rules & AtLeastOne)
            v = Larger(v, 1);
        k.SetInt(c.Settings, v);
        break;
    }
    case Kind::Text: {
        QString v = ReadTextValue(c.Ini, k.Section, k.Key, k.DefText);
        // ReadTextValue covers a missing key; this covers a key that is there with too little in
        // it. For MainChartVisibleBars "11" gives the default "1110", while "0000" has its four
        // characters and is kept.
        if (((k.Rules & EmptyMeansDefault) && v.isEmpty()) || ((k.Rules & FourCharacters) && v.size() < 4))
            v = k.DefText;
        k.SetText(c.Settings, v);
        break;
    }
    case Kind::Color:
        k.SetInt(c.Settings, ReadColorValue(c.Ini, k.Section, k.Key, k.DefInt));
        break;
    case Kind::Date:
    // Both kinds are read alike; they differ in whether SaveKey writes the time.
    case Kind::DateTime:
        k.SetFloat(c.Settings, ReadDateValue(c.Ini, k.Section, k.Key, k.DefFloat));
        break;
    // Reached when a special entry has no loader; the settings are then left as they are.
    case Kind::Special:
        break;
    }
}

// Writes one entry into the ini object in memory; the file on disk changes when the caller updates
// it. An ordinary key is written even when it equals its default, so a stored file keeps its
// values if a default in the table is changed later.
void SaveKey(SaveContext &c, const KeyDef &k)
{
    if (k.Save) {
        k.Save(c, k);
        return;
    }
    QString text;
    switch (k.Type) {
    case Kind::Bool: text = BooleanToStr(k.GetBool(c.Settings)); break;
    case Kind::Int: text = IntToStr(k.GetInt(c.Settings)); break;
    case Kind::Text: {
        const QString v = k.GetText(c.Settings);
        // The trimming affects the stored text alone; the live setting is not changed by a save.
        // Trimming comes before the encoding, which may have its own use for outer blanks.
        text = IniEncodeValue((k.Rules & TrimOnWrite) ? TrimText(v) : v);
        break;
    }
    case Kind::Color: text = ColorToString(k.GetInt(c.Settings)); break;
    // Dates read back under the regional short date, but with a four-digit
    // year: a two-digit one would come back a century off.
    case Kind::Date: text = DateTimeToStoredStr(k.GetFloat(c.Settings), false); break;
    case Kind::DateTime: text = DateTimeToStoredStr(k.GetFloat(c.Settings), true); break;
    // Leaves before the WriteString below, which would otherwise store an empty text under the
    // entry's key.
    case Kind::Special: return;
    }
    c.Ini.WriteString(k.Section, k.Key, text);
}

// The host of settings carried from one copy to another: no command line,
// no database, and nothing of the program acts on what is read.
class CarryHost : public SettingsHost {
public:
    // With no first parameter, "/SAFEMODE" does not count here. SaveConfirmAll then writes its
    // key, and a change to that setting is seen and carried.
    QString FirstParameter() const override { return QString(); }
    void RestoreToolbarPositions() override {}
    QString DatabasePath() const override { return QString(); }
    void SetDatabasePath(const QString &) override {}
    // Loading DefaultResponse into a copy calls this; the main program must not show the copy's
    // value as its own.
    void UpdateDefaultResponseName(const QString &) override {}
    void SetDebugLogging(bool, const QString &) override {}
    // Reported as closed: nothing done for a copy may reach into the database.
    bool DatabaseOpen() const override { return false; }
    bool ProfilesTableEmpty() const override { return false; }
    void RunSetUpWizard(bool) override {}
    void CreateDefaultProfile(const SmtpAddress &, const QString &) override {}
};

// The text a key's saving writes for Settings.
QString SavedKeyText(const KeyDef &k, const LiveSettings &settings, SettingsHost &host)
{
    // An ini object without a file: the entry is saved into it and its whole text is returned,
    // section and keys included. For an entry with several keys the text holds them all, so
    // comparing two such texts compares the whole group.
    IniFile ini;
    SaveContext context{ini, settings, host};
    SaveKey(context, k);
    return ini.Text();
}

// Runs one step at most, in this order: the wizard when the database is open but no default sender
// is known, a first profile when there is a sender but no profile, and the wizard again when no
// mail software has been chosen.
void RunFirstLoadSteps(LiveSettings &s, SettingsHost &host)
{
    if (host.DatabaseOpen() && NoSmtpAddress(s.DefaultEmailAddress)) {
        host.RunSetUpWizard(true);
        return;
    }
    // The sender's address is what the profile is made from, so this step has to come after the
    // test for a missing one.
    if (host.DatabaseOpen() && host.ProfilesTableEmpty() && !NoSmtpAddress(s.DefaultEmailAddress)) {
        host.CreateDefaultProfile(s.DefaultEmailAddress, DefaultProfileSignature);
        return;
    }
    // EmailSoftware is -1 by default, so a new settings file leads here when neither step above
    // applied, for example while the database is closed.
    if (s.EmailSoftware < 0)
        host.RunSetUpWizard(true);
}
}

// ---- Public routines ---------------------------------------------------------------------

const QStringList SettingsListFiles = [] {
    // Runs while the program's globals are being initialised. ListFiles builds its table on this
    // call, so no order between globals is relied on.
    QStringList names;
    for (const ListFileDef &f : ListFiles())
        names << QLatin1String(f.FileName);
    return names;
}();

// The folder that SaveDatabasePath compares with; a database there is stored as "%DB%" instead of
// a fixed path.
QString SettingsHost::DefaultDatabasePath() const { return Folders::GetUserAppDataFolder(); }

// Copies to target what differs between before and after, and leaves the rest of target alone, so
// changes made to target in the meantime survive unless the same entry was changed. If
// AutoSendDelay went from 10 to 15, that one key is written to an ini text and loaded into target.
// The result tells whether anything was carried.
bool CarryOverChangedSettings(const LiveSettings &before, const LiveSettings &after, LiveSettings &target)
{
    CarryHost host;
    bool carried = false;
    // In the table's order, as loading goes: a key read after another may
    // depend on it (the actions on the retrieval method).
    for (const KeyDef &k : KeyTable()) {
        // Keys whose reading asks the user or acts on the program, and the
        // database folder, which is the program's and not a copy's.
        if (k.Load == LoadLastSiteVisit || k.Load == LoadDebugLogging || k.Save == SaveDatabasePath)
            continue;
        // Compared as they would be saved, not member by member: a difference that saving drops,
        // such as outer blanks in a trimmed text, does not count as a change.
        const QString was = SavedKeyText(k, before, host);
        const QString now = SavedKeyText(k, after, host);
        if (was == now)
            continue;
        IniFile ini;
        ini.SetText(now);
        LoadContext context{ini, target, host};
        // Loaded through the table, so the ranges, rules and setters apply to target as they do
        // when a file is read.
        LoadKey(context, k);
        carried = true;
    }
    for (const ListFileDef &f : ListFiles()) {
        // A list is compared and replaced as a whole, its order included; lines added to the same
        // list in target are not merged.
        if (before.*(f.List) != after.*(f.List)) {
            target.*(f.List) = after.*(f.List);
            carried = true;
        }
    }
    return carried;
}


// The leading "::" picks the free routine; without it the method would call itself without end.
void SettingsHost::OpenWebSite(const QString &url) { ::OpenWebSite(url); }

bool LoadListFile(const QString &settingsFolder, QStringList &list, const QString &fileName,
                  const QString &defaultText)
{
    // False for a missing file as well as for a failed one, but the list differs: for a missing
    // file it holds the default text, after a failure its old content.
    return LoadList(settingsFolder, list, fileName, defaultText) == ListLoad::Loaded;
}

QString GetProgramFilesFolder(bool useFallback)
{
    const QString folder = ReadRegistryString(RegRoot::HKEY_LOCAL_MACHINE,
                                              QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"),
                                              QStringLiteral("ProgramFilesDir"));
    // The fallback ends with a backslash, while the registry's text is returned as it stands, so a
    // caller that appends to the result has to deal with both forms.
    if (folder.isEmpty() && useFallback)
        return QStringLiteral("C:\\Program Files\\");
    return folder;
}

void LoadServerSettingsPOP(const IniFile &ini, const QString &section, const QString &prefix,
                           PopServerSettings &record)
{
    // Starting from the default record gives members without a key here a known value, whatever
    // the record held before.
    record = DefaultPopServerSettings();
    record.Server = ReadTextValue(ini, section, prefix + QStringLiteral("Host"), QString());
    record.UserName = ReadTextValue(ini, section, prefix + QStringLiteral("Username"), QString());
    // The password is read without IniDecodeValue, since SaveServerSettingsPOP stores it without
    // encoding.
    record.Password = DecryptPassword(ini.ReadString(section, prefix + QStringLiteral("PasswordX"), QString()));
    record.UseSSL = ReadBoolValue(ini, section, prefix + QStringLiteral("UseSSL"), false);
    // Port 110 is the standard POP3 port without SSL, in keeping with the SSL default above.
    record.Port = ReadIntValue(ini, section, prefix + QStringLiteral("Port"), 110);
}

void LoadServerSettingsSMTP(const IniFile &ini, const QString &section, const QString &prefix,
                            SmtpServerSettings &record)
{
    // Replaces the old record whole before the keys are read, as for POP.
    record = DefaultSmtpServerSettings();
    record.Server = ReadTextValue(ini, section, prefix + QStringLiteral("Host"), QString());
    record.UseAuth = ReadBoolValue(ini, section, prefix + QStringLiteral("Authenticate"), false);
    record.UserName = ReadTextValue(ini, section, prefix + QStringLiteral("Username"), QString());
    record.Password = DecryptPassword(ini.ReadString(section, prefix + QStringLiteral("PasswordX"), QString()));
    record.UseSSL = ReadBoolValue(ini, section, prefix + QStringLiteral("UseSSL"), false);
    // Port 25 is the standard SMTP port and goes with the defaults of no SSL and no log-on.
    record.Port = ReadIntValue(ini, section, prefix + QStringLiteral("Port"), 25);
}

// Writes the keys that LoadServerSettingsPOP reads. Host and user name are trimmed and encoded,
// the password is encrypted and not encoded, and the port is written without a range check.
void SaveServerSettingsPOP(IniFile &ini, const QString &section, const QString &prefix,
                           const PopServerSettings &record)
{
    ini.WriteString(section, prefix + QStringLiteral("Host"), IniEncodeValue(TrimText(record.Server)));
    ini.WriteString(section, prefix + QStringLiteral("Username"), IniEncodeValue(TrimText(record.UserName)));
    ini.WriteString(section, prefix + QStringLiteral("PasswordX"), EncryptPassword(record.Password));
    ini.WriteString(section, prefix + QStringLiteral("UseSSL"), BooleanToStr(record.UseSSL));
    ini.WriteString(section, prefix + QStringLiteral("Port"), IntToStr(record.Port));
}

// The same form as for POP, with the "Authenticate" key in addition.
void SaveServerSettingsSMTP(IniFile &ini, const QString &section, const QString &prefix,
                            const SmtpServerSettings &record)
{
    ini.WriteString(section, prefix + QStringLiteral("Host"), IniEncodeValue(TrimText(record.Server)));
    ini.WriteString(section, prefix + QStringLiteral("Authenticate"), BooleanToStr(record.UseAuth));
    ini.WriteString(section, prefix + QStringLiteral("Username"), IniEncodeValue(TrimText(record.UserName)));
    ini.WriteString(section, prefix + QStringLiteral("PasswordX"), EncryptPassword(record.Password));
    ini.WriteString(section, prefix + QStringLiteral("UseSSL"), BooleanToStr(record.UseSSL));
    ini.WriteString(section, prefix + QStringLiteral("Port"), IntToStr(record.Port));
}

bool SaveToolbarPositions(const QByteArray &layout, const QString &window)
{
    // The layout is binary, so it is stored as Base64 text in a registry string. Each window has
    // its own value under the one key, named by window.
    return RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, ToolbarsRegistryKey, window,
                                      QString::fromLatin1(layout.toBase64()));
}

QByteArray LoadToolbarPositions(const QString &window)
{
    const QString stored = RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, ToolbarsRegistryKey, window);
    // A window without a stored value gives an empty array, which the caller has to take as "no
    // layout".
    return QByteArray::fromBase64(stored.toLatin1());
}

void WriteShutdownRegistryValues(const QString &databasePath)
{
    // The path is written as the caller gives it; the change to "%DB%" for the default folder
    // belongs to SaveDatabasePath and is not repeated here.
    WriteAppRegistryString(ProgramRegistryProduct, QString(), QStringLiteral("DatabasePath"), databasePath);
    WriteAppRegistryString(ProgramRegistryProduct, QString(), QStringLiteral("EXEPath"),
                           QCoreApplication::applicationFilePath());
    WriteAppRegistryString(ProgramRegistryProduct, QString(), QStringLiteral("Version"), GetAppProductVersion());
    // Stored under "Common" and not under the program's own product name, unlike the three values
    // above.
    WriteAppRegistryString(QStringLiteral("Common"), QString(), QStringLiteral("Vandor_Relay_Path"),
                           GetProgramFolder());
}

// Loads lists and settings in three separate steps, each with its own handler: an error in the
// toolbars or the lists is reported and the settings file is still read. Errors do not reach the
// caller, who sees them in state.UnreadListFiles or in the message boxes.
void LoadEntries(const QString &settingsFolder, LiveSettings &settings, SettingsRunState &state, bool firstLoad,
                 SettingsHost &host)
{
    state.StartUpComplete = false;
    // SaveEntries does nothing while this is false; a load makes saving possible again.
    state.SettingsSaveable = true;
    // Sets the flag in its destructor, so StartUpComplete turns true on each way out of the
    // routine, even by an exception that the handlers below do not take.
    struct CompleteAtEnd {
        SettingsRunState &state;
        ~CompleteAtEnd() { state.StartUpComplete = true; }
    } completeAtEnd{state};

    try {
        host.RestoreToolbarPositions();
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("Unexpected start up error (1):\r\n\r\n") + ErrorText(e), MsgKind::Error, mbOK);
    }

    try {
        // Emptied first, so that a file which failed in an earlier load but reads now is saved
        // again.
        state.UnreadListFiles.clear();
        for (const ListFileDef &f : ListFiles()) {
            QStringList &list = settings.*(f.List);
            const QString name = QLatin1String(f.FileName);
            const ListLoad result = LoadList(settingsFolder, list, name, f.DefaultText);
            // The name is kept for SaveEntries, which then leaves that file alone. The other two
            // results are usable lists, and a sorted one is sorted even if it came from the
            // default text.
            if (result == ListLoad::Failed)
                state.UnreadListFiles << name;
            else if (f.Sorted)
                SortListBoxItems(list);
        }
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("Unexpected start up error (2):\r\n\r\n") + ErrorText(e), MsgKind::Error, mbOK);
    }

    try {
        const QString path = Folders::WithTrailingSlash(settingsFolder) + SettingsFileName;
        IniFile ini(path);
        // After this throw no key is loaded and the first-run steps are left out, so the wizard
        // does not start over settings that could not be read.
        if (!ini.Load())
            throw EFileError(QStringLiteral("The settings file %1 cannot be read.").arg(path));
        LoadContext context{ini, settings, host};
        for (const KeyDef &k : KeyTable())
            LoadKey(context, k);
        // The file is written before the first-run steps, which save the
        // settings themselves and must not be overwritten afterwards.
        if (context.Changed) {
            // The folder may not exist yet at a first start, and the file can't be created without
            // it.
            QDir().mkpath(Folders::WithTrailingSlash(settingsFolder));
            if (!ini.UpdateFile())
                throw EFileError(QStringLiteral("The settings file %1 cannot be written.").arg(path));
        }
        // Inside the same try, so an error in the wizard or in creating the profile is reported by
        // the handler below. A later reload passes false and skips this.
        if (firstLoad)
            RunFirstLoadSteps(settings, host);
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("Unexpected error encountered loading user settings from your settings file:"
                                  "\r\n\r\n") +
                       ErrorText(e),
                   MsgKind::Warning, mbOK);
    }
}

// Saves the list files and then the settings file, each part with its own handler: an error in the
// lists does not keep the settings from being written. Errors are logged and shown, not passed on.
void SaveEntries(const QString &settingsFolder, const LiveSettings &settings, SettingsRunState &state,
                 SettingsHost &host)
{
    Log(Routine(SaveRoutine), QStringLiteral("Commence"));
    if (!state.SettingsSaveable)
        return;
    const Hourglass hourglass = ShowHourglass();
    // With the slash added once here, the file names below can simply be appended.
    const QString folder = Folders::WithTrailingSlash(settingsFolder);
    QDir().mkpath(folder);

    Log(Routine(SaveRoutine), QStringLiteral("Saving Data files"));
    try {
        for (const char *name : ListSaveOrder) {
            const QString fileName = QLatin1String(name);
            // This file failed to load, so the list in memory is not its content; writing it would
            // destroy what is on disk.
            if (state.UnreadListFiles.contains(fileName))
                continue;
            for (const ListFileDef &f : ListFiles()) {
                if (fileName != QLatin1String(f.FileName))
                    continue;
                // The first file that can't be written ends the loop, so the lists after it in
                // ListSaveOrder are not saved in this run.
                if (!WriteTextFile(folder + fileName, JoinLinesCRLF(settings.*(f.List))))
                    throw EFileError(QStringLiteral("Cannot write ") + folder + fileName);
            }
        }
    } catch (const std::exception &e) {
        Log(Routine(SaveRoutine), QStringLiteral("Data file save Error: ") + ErrorText(e));
        MessageDlg(QStringLiteral("An Error was encountered saving your data files.  Please check that you have "
                                  "sufficient disk space and the application is run from a write-enabled directory"),
                   MsgKind::Warning, mbOK);
    }

    const QString path = folder + SettingsFileName;
    Log(Routine(SaveRoutine), QStringLiteral("Create Ini File: ") + path);
    try {
        // The existing file is loaded and then updated, so keys that the table does not write,
        // such as LastSiteVisit, keep their values.
        IniFile ini(path);
        // A file that is there but cannot be read is never replaced: its
        // content would be lost.
        if (!ini.Load())
            throw EFileError(QStringLiteral("The settings file %1 cannot be read.").arg(path));
        Log(Routine(SaveRoutine), QStringLiteral("Saving Registry Settings"));
        WriteAppRegistryString(ProgramRegistryProduct, QString(), QStringLiteral("InstallDir"), GetProgramFolder());
        SaveContext context{ini, settings, host};
        // The keys change in memory here, and one update below writes them together: an exception
        // on the way leaves the ini file as it was. The database path is the exception, as its
        // routine writes to the registry at once.
        for (const KeyDef &k : KeyTable())
            SaveKey(context, k);
        if (!ini.UpdateFile())
            throw EFileError(QStringLiteral("The settings file %1 cannot be written.").arg(path));
    } catch (const std::exception &e) {
        Log(Routine(SaveRoutine), QStringLiteral("Registry Write Error: ") + ErrorText(e));
        MessageDlg(QStringLiteral("Error encountered writing your settings to the settings file: ") + ErrorText(e),
                   MsgKind::Warning, mbOK);
    }
    Log(Routine(SaveRoutine), QStringLiteral("End"));
}
