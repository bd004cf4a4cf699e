#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "shared/PasswordScrambling.h"
#include "settings/SettingsFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The main window's side of loading and saving, recorded.
class TestHost : public SettingsHost {
public:
    // Stands for the first command-line argument of the program. Tests set it before the load,
    // because LoadEntries asks for it while it runs.
    QString firstParameter;
    QString databasePath;
    // Ends in a slash, while RegistryValues sets the same folder without one; the save has to
    // treat both as the default folder.
    QString defaultDatabasePath = QStringLiteral("/home/ann/.local/share/Orvelt/Vandor Relay/");
    bool databaseOpen = false;
    bool profilesEmpty = false;
    bool toolbarsFail = false;
    // Keeps the calls in the order they came, so a test can compare the whole list. Debug logging
    // goes into its own list and does not disturb these comparisons.
    QStringList calls;
    QList<QPair<bool, QString>> debugLogging;
    // Runs inside RunSetUpWizard, while LoadEntries is still on the stack. That lets a test save
    // settings in the middle of a load, as a wizard would.
    std::function<void()> onWizard;

    QString FirstParameter() const override { return firstParameter; }
    void RestoreToolbarPositions() override
    {
        // Recorded before the throw, so a failed attempt shows up in the list too.
        calls << QStringLiteral("toolbars");
        if (toolbarsFail)
            throw EError(QStringLiteral("bad layout"));
    }
    QString DatabasePath() const override { return databasePath; }
    void SetDatabasePath(const QString &path) override { databasePath = path; }
    QString DefaultDatabasePath() const override { return defaultDatabasePath; }
    void UpdateDefaultResponseName(const QString &name) override { calls << QStringLiteral("response:") + name; }
    void SetDebugLogging(bool enabled, const QString &heading) override { debugLogging.append({enabled, heading}); }
    void OpenWebSite(const QString &url) override { calls << QStringLiteral("web:") + url; }
    bool DatabaseOpen() const override { return databaseOpen; }
    bool ProfilesTableEmpty() const override { return profilesEmpty; }
    void RunSetUpWizard(bool firstRun) override
    {
        // The bool is formatted as a number, so a first run is recorded as "wizard:1".
        calls << QStringLiteral("wizard:%1").arg(firstRun);
        if (onWizard)
            onWizard();
    }
    void CreateDefaultProfile(const SmtpAddress &sender, const QString &signature) override
    {
        calls << QStringLiteral("profile:") + sender.Address;
        // The signature is checked here because the recorded call keeps only the address.
        EXPECT_EQ(signature, DefaultProfileSignature);
    }
};

// Returns no bytes both for an empty file and for one that cannot be opened. Where that difference
// matters, a test also has to ask QFileInfo::exists.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Expects bare LF line ends: text that already has CR LF would come out with CR CR LF. The text
// also ends at its first NUL, since it arrives as a plain C string.
QByteArray Crlf(const char *text) { return QByteArray(text).replace("\n", "\r\n"); }

// Members are built in the order they are declared, and that order matters: folder is made from
// dir, and services from folder. Destruction runs the other way, so the temporary directory goes
// last, after everything that points into it.
class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Ends in a slash because path() only joins the two strings. The folder is a subfolder of the
    // temporary directory and does not exist until SetUp makes it.
    QString folder = Folders::WithTrailingSlash(dir.path()) + QStringLiteral("settings/");
    TestAppServices services{folder};
    ScriptedPrompter prompter;
    // The time of day matters as well as the day: the web-site reminder counts from 10:00, not
    // from midnight.
    FixedClock clock{2024, 3, 5, 10, 0}; // day 45356
    TestHost host;
    // Shared by all load() and save() calls of a test. It starts out not saveable; a load makes it
    // so.
    SettingsRunState state;
    LiveSettings s;

    void SetUp() override
    {
        QDir().mkpath(folder);
        // Keeps the tests away from the user's real registry values. Each test has its own
        // directory, so it starts without values left by another.
        RegistryStore::SetFolder(dir.filePath(QStringLiteral("registry")));
        Folders::SetProgramFolder(dir.filePath(QStringLiteral("program")));
    }
    void TearDown() override
    {
        // Both folders are static and outlive the fixture. Without the reset they would still name
        // a directory that the destructor of dir removes right after this.
        RegistryStore::SetFolder(QString());
        Folders::SetProgramFolder(QString());
    }

    QString path(const QString &name) const { return folder + name; }
    // Takes text with plain \n line ends; Crlf turns them into the line ends the settings file
    // uses.
    void writeIni(const char *text) { WriteTestFile(path(QStringLiteral("Settings.ini")), Crlf(text)); }
    QString iniText() const { return QString::fromUtf8(ReadBytes(path(QStringLiteral("Settings.ini")))); }
    // Opens the file anew on each call, so it sees what is on disk now and not what is in s. The
    // "<missing>" default separates a key that is absent from one stored with an empty value,
    // which reads as an empty string.
    QString iniValue(const char *section, const char *key) const
    {
        return IniFile(path(QStringLiteral("Settings.ini"))).ReadString(QLatin1String(section), QLatin1String(key),
                                                                          QStringLiteral("<missing>"));
    }
    // By default this is not a first load, which keeps the set-up wizard and the default profile
    // out of tests that are not about them.
    void load(bool firstLoad = false) { LoadEntries(folder, s, state, firstLoad, host); }
    void save() { SaveEntries(folder, s, state, host); }
    // Loads the current files into fresh settings.
    LiveSettings reload()
    {
        // Own settings and run state leave s and state as they are. The load is still a real one:
        // it records calls in host and can write the reminder day to the file, which is why most
        // ini texts here already hold LastSiteVisit.
        LiveSettings t;
        SettingsRunState st;
        LoadEntries(folder, t, st, false, host);
        return t;
    }
    // QFile::copy does not replace an existing file, so call this before anything has written to
    // the folder. A failed ASSERT leaves only this helper; the calling test goes on.
    void copyFixture(const QString &name)
    {
        const QDir source(TestDataPath(QStringLiteral("settings/") + name));
        for (const QString &file : source.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(file), path(file)));
    }
};

// Follows a start with an empty folder through load, save, reload and second save. The expected
// file in the test data holds every key, so a new setting or a changed default has to be entered
// there as well.
TEST_F(SettingsFileTest, FirstStartWithoutFilesGivesTheDefaults)
{
    load();
    EXPECT_TRUE(state.SettingsSaveable);
    EXPECT_TRUE(state.StartUpComplete);
    EXPECT_TRUE(prompter.calls().isEmpty());
    // No default response is stored, so the host is given an empty name after the toolbars are
    // restored.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("toolbars"), QStringLiteral("response:")}));

    // A sample of the documented defaults; the saved file below pins them all.
    EXPECT_EQ(s.spnAutoSendDelay.Value(), 10);
    EXPECT_EQ(s.spnAutoRetrieveDelay.Value(), 20);
    EXPECT_EQ(s.GetAfterReplyingAction(), 4);
    EXPECT_EQ(s.GetAfterDeletionAction(), 4);
    EXPECT_EQ(s.RetrieveMethod, RetrievalMethod::NeverSet);
    EXPECT_EQ(s.EmailSoftware, -1);
    EXPECT_EQ(s.GetReplyOverdueColor(), clNone);
    EXPECT_EQ(s.PendingMessageOverdueColor, clRed);
    // Times are fractions of a day: 7 / 24 = 0.29166..., which is 7:00 in the morning.
    EXPECT_DOUBLE_EQ(s.DatedPendingMessageStartTime, 0.2916666666666667);
    EXPECT_FALSE(s.chkRetrieveIgnoreTime);
    EXPECT_DOUBLE_EQ(s.dtpRetrieveIgnoreFrom, 7.0 / 24);
    EXPECT_EQ(s.GetBlockedAttachmentExtensions(), QString());
    EXPECT_EQ(s.DefaultProfileBody, DefaultProfileBodyCommaText);
    // The body is kept as comma text, which fits several lines into one ini value. Expanding it
    // must give back the blank lines and the final line break.
    EXPECT_EQ(CommaTextToLines(s.DefaultProfileBody),
              QStringLiteral("Thank you for emailing us.\r\n\r\nYour message has been queued and we will respond within "
                             "24-48 hours.\r\n\r\nThank you\r\n\r\nWebmaster\r\n"));
    // With no folder stored and no stationery value in the registry, the default lies below the
    // program folder. After the load it has to exist on disk, not merely be named.
    EXPECT_EQ(s.edtStationeryFolder, Folders::ProgramFolder() + QStringLiteral("Stationery/"));
    EXPECT_TRUE(QFileInfo(s.edtStationeryFolder).isDir());

    // The list files' defaults.
    EXPECT_TRUE(s.lbxExceptions.isEmpty());
    EXPECT_TRUE(s.lbxIgnoredAddresses.isEmpty());
    EXPECT_EQ(s.ReplyHeaderText,
              (QStringList{QStringLiteral("From: %MESSAGE_SENDER_FULL_EMAIL%"), QStringLiteral("Sent: %MESSAGE_LONG_DATE%"),
                           QStringLiteral("To: %MESSAGE_TO_RECIPIENTS%"),
                           QStringLiteral("%CONDITION:MESSAGE_CC_RECIPIENTS<>NOTHING%Cc: %MESSAGE_CC_RECIPIENTS%"),
                           QStringLiteral("%CONDITION:END%Subject: %MESSAGE_SUBJECT%")}));
    // ASSERT and not EXPECT, because first() and last() below may not be called on an empty list.
    ASSERT_EQ(s.ReplyHeaderHTML.size(), 7);
    EXPECT_EQ(s.ReplyHeaderHTML.first(), QStringLiteral("<DIV style=\"font-family: Tahoma, Arial, sans-serif; font-size: 10pt\">"));
    EXPECT_EQ(s.ReplyHeaderHTML.last(), QStringLiteral("</DIV>"));
    EXPECT_EQ(s.DefaultFieldValues,
              (QStringList{QStringLiteral("MESSAGE_SUBJECT=Your message"), QStringLiteral("PRODUCT_NAME=our products"),
                           QStringLiteral("PRODUCT_WEB_PAGE=%PROFILE_WEB_SITE%"),
                           QStringLiteral("PRODUCT_LONG_WEB_PAGE=%PROFILE_LONG_WEB_SITE%")}));

    // The first start stores the day of the web-site reminder at once.
    EXPECT_EQ(iniText(), QStringLiteral("[Other]\r\nLastSiteVisit=45356\r\n"));

    // Saving writes every key with its default, in the documented sections.
    save();
    QString saved = iniText();
    // The folder lies in the temporary directory, whose name differs on each run. A fixed marker
    // takes its place so that the text can be compared with the stored file.
    saved.replace(s.edtStationeryFolder, QStringLiteral("%STATIONERY%"));
    QString expected;
    ASSERT_TRUE(ReadTextFile(TestDataPath(QStringLiteral("settings/defaults/Settings.ini")), expected));
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(ReadBytes(path(QStringLiteral("ReplyHeader.txt"))),
              Crlf("From: %MESSAGE_SENDER_FULL_EMAIL%\nSent: %MESSAGE_LONG_DATE%\nTo: %MESSAGE_TO_RECIPIENTS%\n"
                   "%CONDITION:MESSAGE_CC_RECIPIENTS<>NOTHING%Cc: %MESSAGE_CC_RECIPIENTS%\n"
                   "%CONDITION:END%Subject: %MESSAGE_SUBJECT%\n"));
    // A list without entries is written too, as a file of zero length and not as a single line
    // break.
    for (const QString &list : SettingsListFiles)
        EXPECT_TRUE(QFileInfo::exists(path(list))) << list.toStdString();
    EXPECT_EQ(ReadBytes(path(QStringLiteral("Except.txt"))), QByteArray());

    // A second load and save changes nothing.
    const LiveSettings again = reload();
    SettingsRunState st;
    // reload() throws its run state away, so a new one is marked saveable by hand. With a default
    // state SaveEntries would return without writing, and the comparison below would pass without
    // testing anything.
    st.SettingsSaveable = true;
    const QByteArray before = ReadBytes(path(QStringLiteral("Settings.ini")));
    SaveEntries(folder, again, st, host);
    EXPECT_EQ(ReadBytes(path(QStringLiteral("Settings.ini"))), before);
}

// Takes the mail account through two saves: first with no outgoing server, then with one. Each
// result is read into fresh settings, so nothing can pass merely because it was still in memory.
TEST_F(SettingsFileTest, MailProgramAccountRoundTrips)
{
    // Today's day number keeps the web-site reminder quiet: the load neither asks a question nor
    // writes a new day. Most tests below store it for the same reason.
    writeIni("[Other]\nLastSiteVisit=45356\n");
    load();
    // Defaults: implicit TLS on the IMAPS port.
    EXPECT_TRUE(s.ImapServer.UseSSL);
    EXPECT_EQ(s.ImapServer.Port, 993);
    EXPECT_FALSE(s.ImapServer.ServerFilesSent);
    // The blanks around the name are there on purpose; the reloaded value must come back without
    // them.
    s.ImapServer.Server = QStringLiteral(" imap.example.com ");
    s.ImapServer.UserName = QStringLiteral("ann.lee");
    // A letter outside ASCII shows that scrambling and unscrambling keep such characters.
    s.ImapServer.Password = QStringLiteral("Im\u00e4p");
    s.ImapServer.UseSSL = false;
    s.ImapServer.UseStartTLS = true;
    s.ImapServer.Port = 143;
    s.ImapServer.ServerFilesSent = true;
    s.MaildirPath = QStringLiteral("/home/ann/Mail");
    save();
    EXPECT_EQ(iniValue("Servers", "IMAPServerPasswordX"), EncryptPassword(QStringLiteral("Im\u00e4p")));
    // Searches the whole file, so the plain password may not turn up under some other key either.
    EXPECT_FALSE(iniText().contains(QStringLiteral("Im\u00e4p")));
    const LiveSettings t = reload();
    EXPECT_EQ(t.ImapServer.Server, QStringLiteral("imap.example.com"));
    EXPECT_EQ(t.ImapServer.UserName, QStringLiteral("ann.lee"));
    EXPECT_EQ(t.ImapServer.Password, QStringLiteral("Im\u00e4p"));
    EXPECT_FALSE(t.ImapServer.UseSSL);
    EXPECT_TRUE(t.ImapServer.UseStartTLS);
    EXPECT_EQ(t.ImapServer.Port, 143);
    EXPECT_TRUE(t.ImapServer.ServerFilesSent);
    EXPECT_EQ(t.MaildirPath, QStringLiteral("/home/ann/Mail"));
    EXPECT_TRUE(t.ImapServer.Outgoing.Server.isEmpty());

    // The account's outgoing server: its log-on is the account's.
    s.ImapServer.Outgoing.Server = QStringLiteral(" smtp.example.com ");
    s.ImapServer.Outgoing.Port = 465;
    s.ImapServer.Outgoing.UseSSL = true;
    s.ImapServer.Outgoing.UseAuth = false;
    save();
    EXPECT_EQ(iniValue("Servers", "IMAPServerSmtpHost"), QStringLiteral("smtp.example.com"));
    const LiveSettings u = reload();
    EXPECT_EQ(u.ImapServer.Outgoing.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(u.ImapServer.Outgoing.Port, 465);
    EXPECT_TRUE(u.ImapServer.Outgoing.UseSSL);
    EXPECT_FALSE(u.ImapServer.Outgoing.UseAuth);
}

// Settings written before the mail account had an outgoing server of its own
// sent through the SMTP account's server when sending through the account;
// they go on doing so. Stored once, the account's own server counts.
TEST_F(SettingsFileTest, MailAccountWithoutAnOutgoingServerOfItsOwnKeepsTheServerItSentThrough)
{
    // The old server is taken over only if SendMethod is 3 and the key IMAPServerSmtpHost is
    // absent. In the first case host and port 465 come from the SMTP account. In the second the
    // method is 4, so the server stays empty with port 587. In the third the key is present but
    // empty, which counts as stored and stops the takeover.
    const struct {
        const char *name;
        const char *ini;
        const char *server;
        int port;
    } cases[] = {
        {"sending through the account",
         "[Sending]\nSendMethod=3\n[Servers]\nSmtpServerHost=smtp.example.com\nSmtpServerPort=465\n"
         "SmtpServerUseSSL=True\nSmtpServerAuthenticate=True\nIMAPServerHost=imap.example.com\n",
         "smtp.example.com", 465},
        {"sending by SMTP", "[Sending]\nSendMethod=4\n[Servers]\nSmtpServerHost=smtp.example.com\n", "", 587},
        {"stored empty",
         "[Sending]\nSendMethod=3\n[Servers]\nSmtpServerHost=smtp.example.com\nIMAPServerSmtpHost=\n", "", 587},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        const LiveSettings t = reload();
        EXPECT_EQ(t.ImapServer.Outgoing.Server, QLatin1String(c.server));
        EXPECT_EQ(t.ImapServer.Outgoing.Port, c.port);
        // Both are true in all three cases, so the table has no column for them. The last two
        // files store neither value, so there they are the account's defaults.
        EXPECT_TRUE(t.ImapServer.Outgoing.UseSSL);
        EXPECT_TRUE(t.ImapServer.Outgoing.UseAuth);
    }
}

// A load followed by a save with no change must reproduce the fixture exactly. That covers key
// order, number and date spelling, scrambled passwords and line ends, so a change in how any value
// is written shows here first.
TEST_F(SettingsFileTest, FullFileRoundTripsByteForByte)
{
    copyFixture(QStringLiteral("full"));
    load();
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("toolbars"), QStringLiteral("response:Thank You")}));

    // Values of each kind arrived.
    EXPECT_EQ(s.CurrentMode, 4);
    EXPECT_FALSE(s.InboxAutoPreview);
    EXPECT_EQ(s.GetBlockedAttachmentExtensions(), QStringLiteral("*.exe,*.scr"));
    EXPECT_EQ(s.DefaultEmailAddress.Name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(s.DefaultEmailAddress.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(s.CCMessagesAddress.Address, QStringLiteral("copies@example.com"));
    EXPECT_EQ(s.spnAutoSendDelay.Value(), 25);
    EXPECT_TRUE(s.chkSendIgnoreTime);
    // EncodeTime gives a fraction of a day: 21:30 is 21.5 / 24, about 0.8958.
    EXPECT_DOUBLE_EQ(s.dtpSendIgnoreTo, EncodeTime(21, 30, 0));
    EXPECT_DOUBLE_EQ(s.dtpSendIgnoreFrom, EncodeTime(6, 15, 0));
    EXPECT_TRUE(s.chkRetrieveIgnoreTime);
    EXPECT_DOUBLE_EQ(s.dtpRetrieveIgnoreTo, EncodeTime(5, 45, 0));
    EXPECT_EQ(s.SendMethod, smSMTP);
    EXPECT_DOUBLE_EQ(s.LastCheckDate, EncodeDate(2024, 3, 1));
    EXPECT_EQ(s.GetSalutation(), QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%"));
    EXPECT_FALSE(s.GetForwardReplyAddressIsSender());
    EXPECT_TRUE(s.GetRespondOnDoubleClick());
    EXPECT_EQ(s.RetrieveMethod, RetrievalMethod::ImapAccount);
    EXPECT_EQ(s.ImapServer.Outgoing.Server, QStringLiteral("mail.example.com"));
    EXPECT_EQ(s.ImapServer.Outgoing.Port, 465);
    EXPECT_FALSE(s.ImapServer.Outgoing.UseAuth);
    EXPECT_EQ(s.GetAfterReplyingAction(), 1);
    EXPECT_EQ(s.GetAfterDeletionAction(), 3);
    EXPECT_EQ(s.ProfilePassword, QStringLiteral("letmein"));
    EXPECT_EQ(s.SmtpServer.Server, QStringLiteral("smtp.example.com"));
    EXPECT_TRUE(s.SmtpServer.UseAuth);
    // The trailing blank belongs to the password and must survive, whereas blanks around server
    // names are dropped.
    EXPECT_EQ(s.SmtpServer.Password, QStringLiteral("smtp pass "));
    EXPECT_EQ(s.SmtpServer.Port, 587);
    EXPECT_EQ(s.PopServer.UserName, QStringLiteral("ann.lee"));
    EXPECT_EQ(s.PopServer.Password, QStringLiteral("popsecret"));
    EXPECT_EQ(s.PopServer.Port, 995);
    EXPECT_EQ(s.AuthenticatePopServer.Password, QStringLiteral("relay"));
    EXPECT_EQ(s.GetAutoBackUp(), 2);
    EXPECT_EQ(s.GetReplyOverdueColor(), 0xFF8000);
    EXPECT_EQ(s.PendingMessageOverdueColor, clBlue);
    EXPECT_EQ(s.MainChartGradientColor, 0xF0FBFF);
    EXPECT_DOUBLE_EQ(s.DatedPendingMessageStartTime, EncodeTime(8, 30, 0));
    EXPECT_EQ(s.edtStationeryFolder, QStringLiteral("/srv/stationery/"));
    EXPECT_TRUE(s.StrictChangeDetection);
    EXPECT_EQ(s.lbxIgnoredAddresses, (QStringList{QStringLiteral("*@example.org"), QStringLiteral("ann.lee@example.com")}));
    EXPECT_EQ(s.DefaultFieldValues.at(1), QStringLiteral("PRODUCT_NAME=unsere Produkte \u00fcberall"));
    // Lists that were not there get their defaults.
    EXPECT_EQ(s.ReplyHeaderHTML.size(), 7);

    save();
    const QDir source(TestDataPath(QStringLiteral("settings/full")));
    // Walks the fixture's files and not the saved folder. Lists the save adds from their defaults,
    // such as the HTML reply header, have no counterpart to compare with.
    for (const QString &file : source.entryList(QDir::Files))
        EXPECT_EQ(ReadBytes(path(file)), ReadBytes(source.filePath(file))) << file.toStdString();
}

// The dates the settings keep come back as they were saved under any
// regional short date, two-digit years included: day 0 stays 1899-12-30 and
// 1950 stays 1950 (a century window would turn them into 1999 and 2050).
TEST_F(SettingsFileTest, SavedDatesComeBackUnderEveryShortDateFormat)
{
    // The formats are global to the process. The copy is taken when the object is built and put
    // back by its destructor, so later tests get the old formats however this one ends.
    struct RestoreFormats {
        FormatSettings saved = GlobalFormatSettings();
        ~RestoreFormats() { SetGlobalFormatSettings(saved); }
    } restore;
    // These differ in the order of day, month and year, in separators and in the length of the
    // year.
    const QLocale locales[] = {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::Dutch, QLocale::Netherlands),
                               QLocale(QLocale::Japanese, QLocale::Japan)};
    // Day 0 is the start of the count, and the others lie in both centuries. Read with two digits,
    // 2080 could just as well become 1980.
    const SerialDateTime dates[] = {0, EncodeDate(1950, 6, 1), EncodeDate(2024, 3, 1), EncodeDate(2080, 12, 31)};
    // The second value has a date as well as a time, so the date part must survive in a setting
    // that mostly holds times. The last is midnight, where there is no time of day to show. Three
    // times meet four dates, so case 3 uses 7:00 again (3 % 3 = 0).
    const SerialDateTime times[] = {EncodeTime(7, 0, 0), EncodeDateTime(1950, 6, 1, 23, 59, 58), 0};
    for (const QLocale &l : locales) {
        SetGlobalFormatSettings(FormatSettings::FromLocale(l));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(QStringLiteral("%1, case %2").arg(l.name()).arg(i).toStdString());
            s.LastCheckDate = dates[i];
            s.DatedPendingMessageStartTime = times[i % 3];
            // Makes each case begin like a new run of the program, with nothing carried over from
            // the last one.
            state = SettingsRunState();
            load();
            // The load has just replaced both fields with what the file holds, which after the
            // first pass is the previous case. They must be set again or the save would store the
            // old values.
            s.LastCheckDate = dates[i];
            s.DatedPendingMessageStartTime = times[i % 3];
            save();
            const LiveSettings back = reload();
            // The stored text is printed on failure, because the number alone would not show which
            // format went wrong.
            EXPECT_DOUBLE_EQ(back.LastCheckDate, dates[i]) << iniValue("Sending", "LastCheckDate").toStdString();
            EXPECT_DOUBLE_EQ(back.DatedPendingMessageStartTime, times[i % 3])
                << iniValue("Inbox", "DatedPendingMessageStartTime").toStdString();
        }
    }
    // German short dates are "dd.MM.yy"; what is written has the year in full.
    SetGlobalFormatSettings(FormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    s.LastCheckDate = 0;
    save();
    // With the two-digit form this would read "30.12.99" and come back as a date in 1999. Day 0
    // without a time is written as a date alone.
    EXPECT_EQ(iniValue("Sending", "LastCheckDate"), QStringLiteral("30.12.1899"));
}

// The moment messages were last processed keeps its time of day, so that the
// Message Center's "Processed:" is right after a restart; a value stored as a
// date alone still reads as that day.
TEST_F(SettingsFileTest, LastProcessingTimeKeepsTheTimeOfDay)
{
    // The load comes first because a save is refused until one has been done.
    load();
    s.LastCheckDate = EncodeDateTime(2024, 3, 1, 14, 37, 12);
    save();
    EXPECT_EQ(iniValue("Sending", "LastCheckDate"), QStringLiteral("3/1/2024 2:37:12 PM"));
    // The text holds whole seconds while the value is a fraction of a day, here 52632 / 86400
    // after the day number. The tolerance 1 / 86400 is one second.
    EXPECT_NEAR(reload().LastCheckDate, EncodeDateTime(2024, 3, 1, 14, 37, 12), 1.0 / 86400);

    writeIni("[Sending]\nLastCheckDate=3/1/2024\n");
    EXPECT_DOUBLE_EQ(reload().LastCheckDate, EncodeDate(2024, 3, 1));
}

// Puts each spelling into one key that defaults to false and one that defaults to true. A spelling
// that is understood gives the same result in both; one that is not gives each key its default. So
// "-1" means true, but "1" is not understood and yields false and true. An empty value also falls
// back, but without a log entry.
TEST_F(SettingsFileTest, BooleanSpellings)
{
    const struct {
        const char *text;
        bool whenDefaultFalse; // AutoRetrieve
        bool whenDefaultTrue;  // InboxAutoPreview
        bool logged;
    } cases[] = {
        {"True", true, true, false},   {"yes", true, true, false},    {"-1", true, true, false},
        {"False", false, false, false}, {"NO", false, false, false},  {"0", false, false, false},
        {"1", false, true, true},       {"maybe", false, true, true}, {"", false, true, false},
    };
    for (const auto &c : cases) {
        // Otherwise an entry from an earlier case would satisfy or spoil the check below.
        services.log.clear();
        // arg() replaces both places marked %1, so the two keys get the same text. The temporary
        // byte array lives until writeIni returns, which keeps the constData() pointer valid.
        writeIni(QStringLiteral("[MessageChecking]\nAutoRetrieve=%1\n[View]\nInboxAutoPreview=%1\n[Other]\nLastSiteVisit=45356\n")
                     .arg(QLatin1String(c.text))
                     .toUtf8()
                     .constData());
        const LiveSettings t = reload();
        EXPECT_EQ(t.chkAutoRetrieve, c.whenDefaultFalse) << c.text;
        EXPECT_EQ(t.InboxAutoPreview, c.whenDefaultTrue) << c.text;
        EXPECT_EQ(services.logContains(QStringLiteral("[MessageChecking] AutoRetrieve: the value")), c.logged) << c.text;
    }
}

TEST_F(SettingsFileTest, LimitsAndCoercions)
{
    // Out-of-range values are handled in different ways. Spin values move to the nearest limit: a
    // delay of -5 becomes 1 and 5000 becomes 1000. Choices go to a fixed value: skin 7 gives 2,
    // send method 300 gives 0, while 5 is kept. A backup choice of 127 means no selection, -1 in
    // memory. Some empty texts get their default and others, like the font names, stay empty. An
    // unknown colour gives 536870911, the value of clNone, and an impossible date gives 0.
    const struct {
        const char *section;
        const char *key;
        const char *value;
        // Turns the setting into text, so that numbers, dates and strings fit into one table with
        // one expected column.
        std::function<QString(const LiveSettings &)> read;
        const char *expected;
    } cases[] = {
        {"Sending", "AutoSendDelay", "0", [](const LiveSettings &t) { return IntToStr(t.spnAutoSendDelay.Value()); }, "1"},
        {"Sending", "AutoSendDelay", "-5", [](const LiveSettings &t) { return IntToStr(t.spnAutoSendDelay.Value()); }, "1"},
        {"Sending", "AutoSendDelay", "5000", [](const LiveSettings &t) { return IntToStr(t.spnAutoSendDelay.Value()); }, "1000"},
        {"MessageChecking", "AutoRetrieveDelay", "0", [](const LiveSettings &t) { return IntToStr(t.spnAutoRetrieveDelay.Value()); }, "1"},
        {"Other", "MinimumBayesianUsagePercent", "150",
         [](const LiveSettings &t) { return IntToStr(t.spnMinimumBayesianUsagePercent.Value()); }, "100"},
        {"Sending", "MessageFormat", "9", [](const LiveSettings &t) { return IntToStr(t.cmbMessageFormat); }, "1"},
        {"MessageChecking", "ProcessOrder", "12", [](const LiveSettings &t) { return IntToStr(t.cmbProcessOrder); }, "0"},
        {"View", "UISkin", "7", [](const LiveSettings &t) { return IntToStr(t.UISkin); }, "2"},
        {"Sending", "SendMethod", "abc", [](const LiveSettings &t) { return IntToStr(t.SendMethod); }, "0"},
        {"Sending", "SendMethod", "300", [](const LiveSettings &t) { return IntToStr(t.SendMethod); }, "0"},
        {"Sending", "SendMethod", "5", [](const LiveSettings &t) { return IntToStr(t.SendMethod); }, "5"},
        {"Database", "AutomaticBackUp", "127", [](const LiveSettings &t) { return IntToStr(t.cmbAutoBackUp); }, "-1"},
        {"Database", "AutomaticBackUp", "x", [](const LiveSettings &t) { return IntToStr(t.cmbAutoBackUp); }, "0"},
        {"Charts", "MainChartVisibleBars", "11", [](const LiveSettings &t) { return t.MainChartVisibleBars; }, "1110"},
        {"View", "PreviewFormatsText", "", [](const LiveSettings &t) { return t.PreviewFormatsText; }, "*.csv;*.txt;*.rtf"},
        {"Inbox", "ReplyOverdueDelay", "", [](const LiveSettings &t) { return t.cmbReplyOverdueDelay; }, "3 days"},
        {"Inbox", "DefaultPendingMessageDelay", "", [](const LiveSettings &t) { return t.DefaultPendingMessageDelay; }, "1 day"},
        {"Defaults", "DefaultProfileSubject", "", [](const LiveSettings &t) { return t.DefaultProfileSubject; },
         "Your Message has been received!"},
        // An empty font name stays empty: the desktop's normal font.
        {"Defaults", "DefaultFontName", "", [](const LiveSettings &t) { return t.DefaultFontName; }, ""},
        {"Defaults", "UnformattedTextSetFontName", "", [](const LiveSettings &t) { return t.UnformattedTextSetFontName; },
         ""},
        {"View", "CurrentMode", "", [](const LiveSettings &t) { return IntToStr(t.CurrentMode); }, "0"},
        {"MessageChecking", "AfterReplyingAction", "2", [](const LiveSettings &t) { return IntToStr(t.GetAfterReplyingAction()); }, "4"},
        {"Inbox", "MessageReplyOverdueColor", "clLime", [](const LiveSettings &t) { return IntToStr(t.GetReplyOverdueColor()); }, "65280"},
        {"Inbox", "MessageReplyOverdueColor", "green-ish", [](const LiveSettings &t) { return IntToStr(t.GetReplyOverdueColor()); }, "536870911"},
        {"Sending", "LastCheckDate", "31/31/2024", [](const LiveSettings &t) { return FloatToStr(t.LastCheckDate); }, "0"},
    };
    for (const auto &c : cases) {
        // A case from the section "Other" produces that heading twice. The key under the second
        // heading must still be found, as the percentage of 150 shows.
        writeIni(QStringLiteral("[Other]\nLastSiteVisit=45356\n[%1]\n%2=%3\n")
                     .arg(QLatin1String(c.section), QLatin1String(c.key), QLatin1String(c.value))
                     .toUtf8()
                     .constData());
        const LiveSettings t = reload();
        EXPECT_EQ(c.read(t), QLatin1String(c.expected)) << c.key << "=" << c.value;
    }
    // No selection is written back in its stored form.
    writeIni("[Database]\nAutomaticBackUp=127\n[Other]\nLastSiteVisit=45356\n");
    // In memory the choice is now -1; the save has to turn it back into 127 and not write "-1".
    load();
    save();
    EXPECT_EQ(iniValue("Database", "AutomaticBackUp"), QStringLiteral("127"));
    // Starting in the Message Center stores no mode.
    s.CurrentMode = 3;
    s.AlwaysStartInInfo = true;
    save();
    // An empty string and not "<missing>" means that the key is written without a value. The table
    // above shows that such a value loads as mode 0.
    EXPECT_EQ(iniValue("View", "CurrentMode"), QString());
}

// The retrieval method keeps the numbers earlier versions stored: each reads
// back as its method and is written back as the same number, and a number no
// method has survives a load and a save unchanged.
TEST_F(SettingsFileTest, RetrievalMethodKeepsItsStoredNumbers)
{
    // Value 7 has no named method, so it is built with RetrievalMethodFromStored. It must pass
    // through the enum untouched, or saving would change a setting this program does not know.
    const struct {
        const char *stored;
        RetrievalMethod method;
    } cases[] = {
        {"-1", RetrievalMethod::NeverSet},     {"0", RetrievalMethod::ImapAccount}, {"1", RetrievalMethod::LocalMaildir},
        {"2", RetrievalMethod::Pop3},          {"3", RetrievalMethod::NotSpecified},
        {"7", RetrievalMethodFromStored(7)},
    };
    for (const auto &c : cases) {
        writeIni(QStringLiteral("[Other]\nLastSiteVisit=45356\n[MessageChecking]\nRetrieveMethod=%1\n")
                     .arg(QLatin1String(c.stored))
                     .toUtf8()
                     .constData());
        load();
        EXPECT_TRUE(s.RetrieveMethod == c.method) << c.stored;
        save();
        EXPECT_EQ(iniValue("MessageChecking", "RetrieveMethod"), QLatin1String(c.stored));
    }
    // Pins the numbers themselves. Reordering the enum without adjusting the conversion would give
    // existing files another meaning.
    EXPECT_EQ(StoredRetrievalMethod(RetrievalMethod::ImapAccount), 0);
    EXPECT_EQ(StoredRetrievalMethod(RetrievalMethod::LocalMaildir), 1);
    EXPECT_EQ(StoredRetrievalMethod(RetrievalMethod::Pop3), 2);
    s.RetrieveMethod = RetrievalMethod::Pop3;
    save();
    EXPECT_EQ(iniValue("MessageChecking", "RetrieveMethod"), QStringLiteral("2"));
}

// A switch changes the value for the current run, yet a save must write what the file held before.
// A change the user makes during the run is different and does get stored.
TEST_F(SettingsFileTest, CommandLineSwitchesNeverPersist)
{
    writeIni("[Toolbox]\nDebugLogging=False\nConfirmAllAutomatedActions=False\n[Other]\nLastSiteVisit=45356\n");
    host.firstParameter = QStringLiteral("/debug");
    load();
    EXPECT_TRUE(s.DebugLogging);
    EXPECT_FALSE(s.ConfirmAllAutomatedActions);
    EXPECT_TRUE(prompter.calls().isEmpty()); // no question with the switch
    // Ends the test here if nothing was recorded, since first() needs an entry.
    ASSERT_EQ(host.debugLogging.size(), 1);
    EXPECT_TRUE(host.debugLogging.first().first);
    EXPECT_TRUE(host.debugLogging.first().second.startsWith(QStringLiteral("Vandor Relay ")));
    save();
    // At this moment s.DebugLogging is true, so the save cannot simply copy the field.
    EXPECT_EQ(iniValue("Toolbox", "DebugLogging"), QStringLiteral("False"));
    EXPECT_EQ(iniValue("Toolbox", "ConfirmAllAutomatedActions"), QStringLiteral("False"));

    // Separate settings and run state act as a second start of the program, free of what the
    // /debug run left in s and state.
    LiveSettings t;
    SettingsRunState st;
    host.firstParameter = QStringLiteral("/SAFEMODE");
    LoadEntries(folder, t, st, false, host);
    EXPECT_TRUE(t.ConfirmAllAutomatedActions);
    EXPECT_FALSE(t.DebugLogging);
    t.DebugLogging = true; // switched on by the user during the run: that is stored
    SaveEntries(folder, t, st, host);
    EXPECT_EQ(iniValue("Toolbox", "ConfirmAllAutomatedActions"), QStringLiteral("False"));
    EXPECT_EQ(iniValue("Toolbox", "DebugLogging"), QStringLiteral("True"));
}

// Logging that comes from the file, unlike the /debug switch, needs the user's consent at each of
// the two loads. Answers are queued beforehand because the question is asked inside LoadEntries.
TEST_F(SettingsFileTest, StoredDebugLoggingAsksFirst)
{
    writeIni("[Toolbox]\nDebugLogging=True\n[Other]\nLastSiteVisit=45356\n");
    prompter.answer(mrCancel);
    load();
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().text,
              QStringLiteral("You have enabled debug logging.  This outputs the processing of VR for testing purposes, "
                             "but will slow down your application."));
    EXPECT_EQ(prompter.calls().first().buttons, mbOKCancel);
    EXPECT_FALSE(s.DebugLogging);
    save();
    // Cancel is a decision by the user, so the save stores it, in contrast to a command-line
    // switch.
    EXPECT_EQ(iniValue("Toolbox", "DebugLogging"), QStringLiteral("False"));

    // The save above has stored False, so the file is written again to bring the question back.
    writeIni("[Toolbox]\nDebugLogging=True\n[Other]\nLastSiteVisit=45356\n");
    prompter.answer(mrOK);
    load();
    EXPECT_TRUE(s.DebugLogging);
    EXPECT_TRUE(host.debugLogging.last().first);
}

// Mixes bad values, a duplicate key, a binary line and a section the settings do not use with good
// values. One bad value may not affect its neighbours, and a save may not drop lines it does not
// understand.
TEST_F(SettingsFileTest, DamagedFileLoadsWhatItCanAndLosesNothing)
{
    QByteArray text = Crlf("; hand-edited\n"
                           "[View]\n"
                           "UISkin=banana\n"
                           "InboxAutoPreview=False\n"
                           "InboxAutoPreview=True\n"
                           "ReadingPaneSizeX=333\n");
    // The length is given because the line contains a NUL, at which a plain C string would end. It
    // is 5 binary bytes, 27 characters of text and CR LF: 5 + 27 + 2 = 34. Change the number
    // together with the text.
    text += QByteArray("\x01\x02\xff\xfe\x00junk without an equals sign\r\n", 34);
    text += Crlf("[MessageChecking]\n"
                 "RetrieveIgnoreTime=True\n"
                 "RetrieveIgnoreFrom=25:99\n"
                 "RetrieveIgnoreTo=8:00:00 PM\n"
                 "AutoRetrieveDelay=15\n"
                 "[Servers]\n"
                 "SmtpServerHost=mail.example.com\n"
                 "SmtpServerPort=99999999999\n"
                 "SmtpServerPasswordX=ABC\n"
                 "[Inbox]\n"
                 "MessageReplyOverdueColor=not a colour\n"
                 "PendingMessageOverdueColor=clBlue\n"
                 "[Import]\n"
                 "LastFile=/home/ann/list.csv\n"
                 "[Other]\n"
                 "LastSiteVisit=45356\n");
    // Written directly and not through writeIni, which would stop at the NUL and convert the line
    // ends a second time.
    WriteTestFile(path(QStringLiteral("Settings.ini")), text);

    load();
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(s.UISkin, 2);
    EXPECT_FALSE(s.InboxAutoPreview); // the first of duplicate keys
    EXPECT_EQ(s.ReadingPaneSizeX, 333);
    EXPECT_FALSE(s.chkRetrieveIgnoreTime);               // a bad time switches the window off ...
    EXPECT_DOUBLE_EQ(s.dtpRetrieveIgnoreFrom, 7.0 / 24); // ... that picker keeps its time ...
    EXPECT_DOUBLE_EQ(s.dtpRetrieveIgnoreTo, 20.0 / 24);  // ... and the good one is still read
    EXPECT_EQ(s.spnAutoRetrieveDelay.Value(), 15);
    EXPECT_EQ(s.SmtpServer.Server, QStringLiteral("mail.example.com"));
    // 99999999999 does not fit into a 32-bit integer, whose largest value is 2147483647, so the
    // default port is used.
    EXPECT_EQ(s.SmtpServer.Port, 25);
    EXPECT_EQ(s.SmtpServer.Password, QString()); // odd length
    EXPECT_EQ(s.GetReplyOverdueColor(), clNone);
    EXPECT_EQ(s.PendingMessageOverdueColor, clBlue);
    EXPECT_TRUE(s.chkSendMailImmediately); // the missing section gives its defaults
    // A replaced value is logged with its section and key, so that a user can find the line in the
    // file.
    for (const char *key : {"[View] UISkin", "[MessageChecking] RetrieveIgnoreFrom", "[Servers] SmtpServerPort",
                            "[Inbox] MessageReplyOverdueColor"})
        EXPECT_TRUE(services.logContains(QLatin1String(key) + QStringLiteral(": the value"))) << key;

    // From here on the file's own content is at stake: the comment, the junk line and the foreign
    // section must still be there after the write.
    save();
    const QString saved = iniText();
    EXPECT_TRUE(saved.contains(QStringLiteral("; hand-edited\r\n")));
    EXPECT_TRUE(saved.contains(QStringLiteral("junk without an equals sign")));
    EXPECT_TRUE(saved.contains(QStringLiteral("[Import]\r\nLastFile=/home/ann/list.csv\r\n")));
    const LiveSettings t = reload();
    EXPECT_FALSE(t.InboxAutoPreview);
    EXPECT_EQ(t.ReadingPaneSizeX, 333);
    EXPECT_DOUBLE_EQ(t.dtpRetrieveIgnoreTo, 20.0 / 24);
    EXPECT_EQ(t.spnAutoRetrieveDelay.Value(), 15);
    EXPECT_EQ(t.SmtpServer.Server, QStringLiteral("mail.example.com"));
    EXPECT_EQ(t.PendingMessageOverdueColor, clBlue);
    // A value that could not be read is replaced in the file by the one in use: "banana" becomes
    // 2, and the port below becomes 25.
    EXPECT_EQ(iniValue("View", "UISkin"), QStringLiteral("2"));
    EXPECT_EQ(iniValue("Servers", "SmtpServerPort"), QStringLiteral("25"));
}

TEST_F(SettingsFileTest, PasswordsAreStoredScrambled)
{
    // An older file holds the profile password in plain text.
    writeIni("[Servers]\nProfilePassword=Hunter2!\n[Other]\nLastSiteVisit=45356\n");
    load();
    EXPECT_EQ(s.ProfilePassword, QStringLiteral("Hunter2!"));
    // The three passwords use plain ASCII, an accented Latin letter and a Cyrillic one, whose code
    // does not fit into a single byte.
    s.SmtpServer.Password = QStringLiteral("Smtp#Pass");
    s.PopServer.Password = QStringLiteral("P\u00f6p");
    s.AuthenticatePopServer.Password = QStringLiteral("\u0416");
    save();
    // Read from ProfilePassword but written to ProfilePasswordX, so one load and save moves an
    // older file to the scrambled form.
    EXPECT_EQ(iniValue("Servers", "ProfilePasswordX"), EncryptPassword(QStringLiteral("Hunter2!")));
    EXPECT_EQ(iniValue("Servers", "SmtpServerPasswordX"), EncryptPassword(QStringLiteral("Smtp#Pass")));
    EXPECT_EQ(iniValue("Servers", "POPServerPasswordX"), EncryptPassword(QStringLiteral("P\u00f6p")));
    EXPECT_FALSE(iniText().contains(QStringLiteral("Smtp#Pass")));
    const LiveSettings t = reload();
    EXPECT_EQ(t.ProfilePassword, QStringLiteral("Hunter2!"));
    EXPECT_EQ(t.SmtpServer.Password, QStringLiteral("Smtp#Pass"));
    EXPECT_EQ(t.PopServer.Password, QStringLiteral("P\u00f6p"));
    EXPECT_EQ(t.AuthenticatePopServer.Password, QStringLiteral("\u0416"));

    // The scrambled form wins over the plain one.
    writeIni("[Servers]\nProfilePassword=old\nProfilePasswordX=D5CD287961F681\n[Other]\nLastSiteVisit=45356\n");
    // The stored text has 14 hexadecimal digits for the 7 letters expected here. If the plain key
    // were preferred, the result would be "old".
    EXPECT_EQ(reload().ProfilePassword, QStringLiteral("letmein"));
}

// Without a load the fields hold only built-in values. Writing them would replace the user's
// settings, so SaveEntries has to stop before it touches the ini file, the lists or the registry.
TEST_F(SettingsFileTest, ARunThatNeverLoadedNeverSaves)
{
    s.UISkin = 0;
    save();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Settings.ini"))));
    for (const QString &list : SettingsListFiles)
        EXPECT_FALSE(QFileInfo::exists(path(list)));
    EXPECT_EQ(ReadAppRegistryString(QStringLiteral("Vandor Relay"), QString(), QStringLiteral("InstallDir")), QString());
    // The whole log is compared: the save was entered, and nothing was logged after that.
    EXPECT_EQ(services.log, QStringList{QStringLiteral("[SaveEntries] Commence")});
}

TEST_F(SettingsFileTest, ListFiles)
{
    QStringList list{QStringLiteral("kept")};
    // With no file the result is false and the list is filled from the default text, split at its
    // line breaks. The old entry "kept" is replaced, not added to.
    EXPECT_FALSE(LoadListFile(folder, list, QStringLiteral("RecentFwd.ddt"), QStringLiteral("a\r\nb")));
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    WriteTestFile(path(QStringLiteral("RecentFwd.ddt")), "x@example.com\ny@example.com"); // LF, no final break
    // The file exists now, so the result is true and its lines are used in place of the default.
    // The missing final line break must not cost the last entry.
    EXPECT_TRUE(LoadListFile(folder, list, QStringLiteral("RecentFwd.ddt"), QString()));
    EXPECT_EQ(list, (QStringList{QStringLiteral("x@example.com"), QStringLiteral("y@example.com")}));

    // Sorted list boxes come back sorted; written whole with CR LF.
    WriteTestFile(path(QStringLiteral("QuickForward.ddt")), "zed@example.com\r\nAnn@example.com\r\nbob@example.com\r\n");
    load();
    EXPECT_EQ(s.lbxForwards, (QStringList{QStringLiteral("Ann@example.com"), QStringLiteral("bob@example.com"),
                                          QStringLiteral("zed@example.com")}));
    // This list keeps the order of its file, unlike the sorted one above. An entry put in front
    // must therefore stay in front when saved.
    EXPECT_EQ(s.RecentFwd.size(), 2);
    s.RecentFwd.prepend(QStringLiteral("new@example.com"));
    save();
    EXPECT_EQ(ReadBytes(path(QStringLiteral("RecentFwd.ddt"))),
              QByteArray("new@example.com\r\nx@example.com\r\ny@example.com\r\n"));
    EXPECT_EQ(ReadBytes(path(QStringLiteral("QuickForward.ddt"))),
              QByteArray("Ann@example.com\r\nbob@example.com\r\nzed@example.com\r\n"));
}

// The lists and the ini file are saved in separate steps. A failure ends the writing of lists with
// a single message, but the ini file is still written.
TEST_F(SettingsFileTest, AListThatCannotBeWrittenStillLetsTheSettingsFileBeSaved)
{
    load();
    // The first list of the save order cannot be written.
    QDir().mkpath(path(QStringLiteral("ContactSearches.ddt")));
    s.UISkin = 0;
    save();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An Error was encountered saving your data files.  Please check that you have "
                                         "sufficient disk space and the application is run from a write-enabled directory")});
    EXPECT_TRUE(services.logContains(QStringLiteral("[SaveEntries] Data file save Error: ")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("HistorySearches.ddt")))); // the rest are skipped
    EXPECT_EQ(iniValue("View", "UISkin"), QStringLiteral("0"));
}

TEST_F(SettingsFileTest, TextsWithLineBreaksCannotBreakTheFile)
{
    load();
    // Written as it stands, this text would start a second [Servers] section with a host of its
    // own. The save has to keep it within one value, and the load has to restore the line breaks.
    s.SetSalutation(QStringLiteral("Dear friend\r\n[Servers]\r\nSmtpServerHost=evil.example.com"));
    s.SmtpServer.Server = QStringLiteral("good.example.com");
    save();
    const LiveSettings t = reload();
    EXPECT_EQ(t.GetSalutation(), s.GetSalutation());
    EXPECT_EQ(t.SmtpServer.Server, QStringLiteral("good.example.com"));
    // Reading the key would not be enough, because the first of two duplicates wins and a second
    // would go unnoticed. So the lines themselves are counted.
    int hostLines = 0;
    for (const QString &line : SplitLines(iniText()))
        hostLines += line.startsWith(QStringLiteral("SmtpServerHost=")) ? 1 : 0;
    EXPECT_EQ(hostLines, 1);
}

// Covers the values kept in the registry and not in the settings folder, where a marker takes the
// place of the default database folder. The store is redirected by SetUp, so it holds only what
// this test writes.
TEST_F(SettingsFileTest, RegistryValues)
{
    const QString product = QStringLiteral("Vandor Relay");
    load();

    // The default database folder is stored as "%DB%" (also in the program's own setting).
    host.databasePath = QStringLiteral("/home/ann/.local/share/Orvelt/Vandor Relay");
    save();
    EXPECT_EQ(ReadAppRegistryString(product, QString(), QStringLiteral("DatabasePath")), QStringLiteral("%DB%"));
    // The save also hands the marker back through SetDatabasePath, so a later save in the same run
    // starts from "%DB%" and not from the full path.
    EXPECT_EQ(host.databasePath, QStringLiteral("%DB%"));
    EXPECT_EQ(ReadAppRegistryString(product, QString(), QStringLiteral("InstallDir")), Folders::ProgramFolder());
    // Another folder is stored as it is.
    host.databasePath = QStringLiteral("/srv/shared/relay");
    save();
    EXPECT_EQ(ReadAppRegistryString(product, QString(), QStringLiteral("DatabasePath")), QStringLiteral("/srv/shared/relay"));

    // Toolbar positions.
    EXPECT_TRUE(LoadToolbarPositions().isEmpty());
    // Zero and high bytes show that the layout is stored as binary data and not as text. The
    // length 10 is the 9 bytes written here plus the literal's own closing NUL.
    const QByteArray layout("\x00\x01layout\xff", 10);
    ASSERT_TRUE(SaveToolbarPositions(layout));
    EXPECT_EQ(LoadToolbarPositions(), layout);
    EXPECT_TRUE(RegistryStore::ValueExists(RegRoot::HKEY_CURRENT_USER,
                                           QStringLiteral("Software\\Orvelt\\Vandor Relay\\Toolbars"), QStringLiteral("Layout")));

    // The values written at the end of the run.
    WriteShutdownRegistryValues(QStringLiteral("%DB%"));
    EXPECT_EQ(ReadAppRegistryString(product, QString(), QStringLiteral("DatabasePath")), QStringLiteral("%DB%"));
    // Path and version depend on the build that runs the test, so it is only checked that
    // something was written.
    EXPECT_FALSE(ReadAppRegistryString(product, QString(), QStringLiteral("EXEPath")).isEmpty());
    EXPECT_FALSE(ReadAppRegistryString(product, QString(), QStringLiteral("Version")).isEmpty());
    EXPECT_EQ(ReadAppRegistryString(QStringLiteral("Common"), QString(), QStringLiteral("Vandor_Relay_Path")),
              Folders::ProgramFolder());

    // The program-files folder.
    EXPECT_EQ(GetProgramFilesFolder(false), QString());
    EXPECT_EQ(GetProgramFilesFolder(true), QStringLiteral("C:\\Program Files\\"));
}

// An empty stored folder sends the load to the registry. Compare the first test, where that value
// is absent too and the folder below the program folder is used.
TEST_F(SettingsFileTest, StationeryFolderFallbacks)
{
    const QString programFiles = dir.filePath(QStringLiteral("pf"));
    // The value ends in a slash and the path below follows the placeholder with a backslash. The
    // result must have a single separator there, and all backslashes must have become slashes.
    RegistryStore::WriteString(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                               QStringLiteral("ProgramFilesDir"), programFiles + QStringLiteral("/"));
    RegistryStore::WriteString(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Shared Tools\\Stationery"),
                               QStringLiteral("Stationery Folder"), QStringLiteral("%PROGRAMFILES%\\Common\\Stationery\\"));
    writeIni("[Other]\nLastSiteVisit=45356\nStationeryFolder=\n");
    load();
    EXPECT_EQ(s.edtStationeryFolder, programFiles + QStringLiteral("/Common/Stationery/"));
    // Nothing here has created the folder on disk, so the load must have made it, with its parent
    // folders.
    EXPECT_TRUE(QFileInfo(s.edtStationeryFolder).isDir());

    // A stored folder is kept as it is, even when it is not there.
    writeIni("[Other]\nLastSiteVisit=45356\nStationeryFolder=/mnt/offline/stationery/\n");
    EXPECT_EQ(reload().edtStationeryFolder, QStringLiteral("/mnt/offline/stationery/"));
}

// The reminder compares the stored day with the current moment, time of day included. Day 45267
// lies about 89.4 days back and stays quiet. Day 45266 lies about 90.4 days back and asks,
// although the whole day numbers differ by exactly 90.
TEST_F(SettingsFileTest, WebSiteReminder)
{
    const QString question = QStringLiteral(
        "You have not visited the Orvelt web site for over 3 months.  There may be new versions of this software or "
        "plug-ins available for download.  Would you like to go to the Orvelt web site now?");
    // Within 90 days (now is day 45356 at 10:00): nothing asked, nothing written.
    writeIni("[Other]\nLastSiteVisit=45267\n");
    load();
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(iniValue("Other", "LastSiteVisit"), QStringLiteral("45267"));

    // Past 90 days: asked once; Yes opens the site; the key is emptied ...
    writeIni("[Other]\nLastSiteVisit=45266\n");
    // Must be queued before the load, which asks the question itself.
    prompter.answer(mrYes);
    load();
    EXPECT_EQ(prompter.messages(), QStringList{question});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Information);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("web:") + MakerWebSite));
    EXPECT_EQ(iniValue("Other", "LastSiteVisit"), QString());
    // ... so that the next start stores a new day without asking.
    prompter.clear();
    // An empty value is treated like a first start: today's day is stored without a question.
    // Together with the emptying above, this starts a new period of 90 days.
    load();
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_EQ(iniValue("Other", "LastSiteVisit"), QStringLiteral("45356"));

    // No opens nothing; an unreadable day is replaced by today.
    writeIni("[Other]\nLastSiteVisit=1\n");
    // The earlier Yes left a "web:" entry in the list, which would make the check after No fail.
    host.calls.clear();
    prompter.answer(mrNo);
    load();
    EXPECT_FALSE(host.calls.contains(QStringLiteral("web:") + MakerWebSite));
    writeIni("[Other]\nLastSiteVisit=soon\n");
    load();
    EXPECT_EQ(iniValue("Other", "LastSiteVisit"), QStringLiteral("45356"));
}

TEST_F(SettingsFileTest, FirstRunSteps)
{
    // On a first load the wizard runs if the address is empty or the mail software was never
    // chosen (-1). One combination avoids it: with an address, software -1, an open database and
    // no profiles, a default profile is created for that address. With both address and software
    // set, nothing is left to do, and later loads do none of this.
    const struct {
        bool firstLoad, databaseOpen, profilesEmpty;
        const char *address;
        int emailSoftware;
        const char *expected;
    } cases[] = {
        {true, true, false, "", 1, "wizard:1"},
        {true, true, true, "", -1, "wizard:1"},
        {true, true, true, "ann@example.com", -1, "profile:ann@example.com"},
        {true, true, false, "ann@example.com", -1, "wizard:1"},
        {true, false, true, "ann@example.com", -1, "wizard:1"},
        {true, true, false, "ann@example.com", 1, ""},
        {false, true, true, "", -1, ""},
    };
    for (const auto &c : cases) {
        writeIni(QStringLiteral("[Other]\nLastSiteVisit=45356\n[Defaults]\nDefaultEmailAddress=%1\n[Servers]\nEmailSoftware=%2\n")
                     .arg(QLatin1String(c.address))
                     .arg(c.emailSoftware)
                     .toUtf8()
                     .constData());
        // The host is shared by all cases, so each one starts with an empty list.
        host.calls.clear();
        host.databaseOpen = c.databaseOpen;
        host.profilesEmpty = c.profilesEmpty;
        LiveSettings t;
        SettingsRunState st;
        LoadEntries(folder, t, st, c.firstLoad, host);
        // These two calls come with each load, whatever the case. Removing them leaves just the
        // first-run step, or an empty text if there was none.
        host.calls.removeAll(QStringLiteral("toolbars"));
        host.calls.removeAll(QStringLiteral("response:"));
        EXPECT_EQ(host.calls.join(QLatin1Char(',')), QLatin1String(c.expected))
            << c.firstLoad << c.databaseOpen << c.profilesEmpty << c.address << c.emailSoftware;
    }
}

TEST_F(SettingsFileTest, WhatTheWizardSavesOnAFirstStartIsNotOverwritten)
{
    host.databaseOpen = true;
    // Saves through the same s and state that the surrounding load is using. So the state must
    // already be saveable when the wizard opens, and the load may not put older values back into
    // the file afterwards.
    host.onWizard = [this] {
        s.EmailSoftware = 1;
        s.DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
        save();
    };
    load(true);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("wizard:1")));
    EXPECT_EQ(iniValue("Servers", "EmailSoftware"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Defaults", "DefaultEmailAddress"), QStringLiteral("Ann <ann@example.com>"));
    // The reminder day is written by the load and the two values above by the wizard's save.
    // Finding all three shows that neither write drops what the other stored.
    EXPECT_EQ(iniValue("Other", "LastSiteVisit"), QStringLiteral("45356"));
}

TEST_F(SettingsFileTest, StartUpErrorsAreReportedAndLoadingGoesOn)
{
    // Makes the toolbar step throw an EError. The load has to catch it, show its text and
    // continue, since a damaged layout is no reason to lose the other settings.
    host.toolbarsFail = true;
    writeIni("[View]\nUISkin=0\n[Other]\nLastSiteVisit=45356\n");
    load();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Unexpected start up error (1):\r\n\r\nbad layout")});
    EXPECT_EQ(s.UISkin, 0);
    EXPECT_TRUE(state.StartUpComplete);
}

TEST_F(SettingsFileTest, ServerRecordsThroughTheirOwnRoutines)
{
    // No file is named, so the records are written to and read from memory, apart from LoadEntries
    // and SaveEntries.
    IniFile ini;
    // Blanks around the server and user name are gone by the time they are stored, while those of
    // the password stay, since they may be part of it.
    SmtpServerSettings smtp = MakeSmtpServerSettings(QStringLiteral("  smtp.example.com "), true, QStringLiteral(" ann "),
                                                      QStringLiteral(" pw "), true, 465);
    SaveServerSettingsSMTP(ini, QStringLiteral("Servers"), QStringLiteral("SmtpServer"), smtp);
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Servers")),
              (QStringList{QStringLiteral("SmtpServerHost=smtp.example.com"), QStringLiteral("SmtpServerAuthenticate=True"),
                           QStringLiteral("SmtpServerUsername=ann"),
                           QStringLiteral("SmtpServerPasswordX=") + EncryptPassword(QStringLiteral(" pw ")),
                           QStringLiteral("SmtpServerUseSSL=True"), QStringLiteral("SmtpServerPort=465")}));
    SmtpServerSettings back;
    // The prefix is in capitals here although the keys were saved as "SmtpServer...", so key names
    // must be found whatever their case.
    LoadServerSettingsSMTP(ini, QStringLiteral("Servers"), QStringLiteral("SMTPSERVER"), back);
    EXPECT_EQ(back.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(back.Password, QStringLiteral(" pw "));
    EXPECT_EQ(back.Port, 465);

    // Filled with other values first, and the ini has no keys with this prefix. The load must
    // therefore set each field to its default, an empty server, no SSL and port 110, and not leave
    // old content behind.
    PopServerSettings pop = MakePopServerSettings(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), true, 1);
    LoadServerSettingsPOP(ini, QStringLiteral("Servers"), QStringLiteral("PopServer"), pop);
    EXPECT_EQ(pop.Server, QString());
    EXPECT_FALSE(pop.UseSSL);
    EXPECT_EQ(pop.Port, 110);
}

} // namespace
