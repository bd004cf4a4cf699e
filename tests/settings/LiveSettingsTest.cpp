/*
 * Checks the settings object's computed getters, setters and questions directly, with no real
 * dialog on screen. The plain tests build their own settings and, where time matters, pin the
 * clock. The fixture's tests share one settings object between their steps, so later expectations
 * rest on what earlier steps left in it. User input comes from scripted answers, which have to be
 * in place before the call that uses them; afterwards the tests look at return values, fields and
 * recorded messages. The last test replaces the program-wide settings instead and goes through the
 * free functions.
 */
#include "FixedClock.h"
#include "FixedProfileProductLists.h"
#include "ScopedService.h"
#include "ScriptedSettingsDialogs.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "platform/FormatSettings.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Gives a time of day without a date, a fraction of a day such as 0.25 for 06:00, so that it can
// be added to a whole date.
SerialDateTime At(int h, int n, int s = 0) { return EncodeTime(h, n, s); }
}

TEST(LiveSettingsIgnorePeriods, WindowsIncludingMidnight)
{
    // Each row is run for retrieving and for sending, and both must give the same result.
    struct Case {
        SerialDateTime from, to, now;
        bool inside;
    };
    // When "from" is later than "to" the window wraps over midnight: with 22:00 to 06:00, 05:59 is
    // inside and 12:00 is not. Neither end belongs to the window in any of the three groups.
    const Case cases[] = {
        // Across midnight.
        {At(22, 0), At(6, 0), At(23, 30), true},
        {At(22, 0), At(6, 0), At(5, 59), true},
        {At(22, 0), At(6, 0), At(12, 0), false},
        {At(22, 0), At(6, 0), At(22, 0), false},
        {At(22, 0), At(6, 0), At(6, 0), false},
        // Within one day: both ends are outside.
        {At(9, 0), At(17, 0), At(9, 0), false},
        {At(9, 0), At(17, 0), At(9, 0, 1), true},
        {At(9, 0), At(17, 0), At(17, 0), false},
        {At(9, 0), At(17, 0), At(20, 0), false},
        // Equal ends: every other moment is inside.
        {At(8, 0), At(8, 0), At(8, 0), false},
        {At(8, 0), At(8, 0), At(8, 0, 1), true},
        {At(8, 0), At(8, 0), At(3, 0), true},
    };
    FixedClock clock(2024, 3, 5);
    for (const Case &c : cases) {
        // Fresh settings for each row, so no switch or time carries over from the row before.
        LiveSettings s;
        s.chkRetrieveIgnoreTime = true;
        s.dtpRetrieveIgnoreFrom = c.from;
        s.dtpRetrieveIgnoreTo = c.to;
        s.chkSendIgnoreTime = true;
        // The pickers may carry a date; only the time of day counts.
        s.dtpSendIgnoreFrom = 40000 + c.from;
        // The two dates lie 1000 days apart, so comparing the whole values instead of the times of
        // day would give a quite different window.
        s.dtpSendIgnoreTo = 41000 + c.to;
        clock.set(EncodeDate(2024, 3, 5) + c.now);
        // The label for a failing row. Only the current moment shows seconds, because 09:00:00 and
        // 09:00:01 are separate rows with opposite results.
        const std::string what = (FormatDateTime(QStringLiteral("hh:nn"), c.from) + QStringLiteral("-") +
                                  FormatDateTime(QStringLiteral("hh:nn"), c.to) + QStringLiteral(" at ") +
                                  FormatDateTime(QStringLiteral("hh:nn:ss"), c.now))
                                     .toStdString();
        EXPECT_EQ(s.InRetrieveIgnorePeriod(), c.inside) << what;
        EXPECT_EQ(s.InSendIgnorePeriod(), c.inside) << what;
    }
}

TEST(LiveSettingsIgnorePeriods, OffMeansNeverInside)
{
    // 23:30 lies inside the 22:00 to 06:00 window set below, so only the switch, left at its
    // default, can make the answer false.
    FixedClock clock(2024, 3, 5, 23, 30);
    LiveSettings s;
    s.dtpRetrieveIgnoreFrom = At(22, 0);
    s.dtpRetrieveIgnoreTo = At(6, 0);
    EXPECT_FALSE(s.InRetrieveIgnorePeriod());
    EXPECT_FALSE(s.InSendIgnorePeriod());
}

TEST(LiveSettingsSpins, IntervalsAndLimits)
{
    // The intervals are kept in minutes and returned in milliseconds: the default 20 minutes reads
    // as 20 * 60000 = 1200000.
    LiveSettings s;
    EXPECT_EQ(s.GetRetrieveInterval(), 20 * 60000);
    EXPECT_EQ(s.GetSendInterval(), 10 * 60000);
    // Values out of range are moved to the nearest limit, not refused: 0 becomes 1 minute, 5000
    // becomes 1000 minutes and -3 becomes 0 percent.
    s.spnAutoRetrieveDelay.SetValue(0);
    s.spnAutoSendDelay.SetValue(5000);
    s.spnMinimumBayesianUsagePercent.SetValue(-3);
    EXPECT_EQ(s.GetRetrieveInterval(), 60000);
    EXPECT_EQ(s.GetSendInterval(), 1000 * 60000);
    EXPECT_EQ(s.spnMinimumBayesianUsagePercent.Value(), 0);
    // Two equal limits of 0 mean no limits at all; otherwise -7 would come back as 0.
    SpinValue unlimited(0, 0, -7);
    EXPECT_EQ(unlimited.Value(), -7);
}

class LiveSettingsDialogs : public ::testing::Test {
protected:
    TestAppServices services;
    ScriptedPrompter prompter;
    ScriptedSettingsDialogs dialogs;
    // Holds the address of the member declared just above. Members are destroyed in reverse order,
    // so this goes before the object it points to; keep that order when adding services.
    ScopedService<SettingsDialogs> installedDialogs{&ProgramServices::settingsDialogs, &dialogs};
    FixedProfileProductLists lists;
    ScopedService<ProfileProductLists> installedLists{&ProgramServices::profileProductLists, &lists};
    LiveSettings s;
};

TEST_F(LiveSettingsDialogs, OriginalMessageActions)
{
    // Nothing selected yet.
    EXPECT_EQ(s.GetAfterReplyingAction(), 2);
    // The two combos have different fallbacks, 2 and 4. That the 2 survives here shows that
    // default settings count as retrieving from the mail account, since under the other methods it
    // would turn into 4.
    EXPECT_EQ(s.GetAfterDeletionAction(), 4);

    struct Case {
        RetrievalMethod retrieveMethod;
        int set;
        int replying; // result for the after-replying combo
        int deletion; // result for the after-deletion combo
    };
    // The two result columns differ where only one combo lists the action. Under ImapAccount, 2 is
    // kept for replying, but the deletion combo selects nothing and so reads as 4.
    const Case cases[] = {
        // Retrieving from the mail account: every listed action is kept.
        {RetrievalMethod::ImapAccount, 1, 1, 1},
        {RetrievalMethod::ImapAccount, 2, 2, 4}, // the deletion combo has no entry 2: nothing selected
        {RetrievalMethod::ImapAccount, 3, 3, 3},
        {RetrievalMethod::ImapAccount, 4, 4, 4},
        {RetrievalMethod::ImapAccount, 9, 2, 4}, // no entry: nothing selected, so the fallbacks
        // Otherwise the mail-account-only actions become 4.
        {RetrievalMethod::Pop3, 1, 4, 4},
        {RetrievalMethod::Pop3, 2, 4, 4},
        {RetrievalMethod::Pop3, 3, 3, 3},
        {RetrievalMethod::LocalMaildir, 9, 4, 4}, // nothing selected reads as 2, which needs the mail account
        {RetrievalMethod::NeverSet, 1, 4, 4},
    };
    for (const Case &c : cases) {
        LiveSettings t;
        // The method comes before the actions because the replying setter already consults it:
        // further down, setting 1 under Pop3 stores "4" at once.
        t.RetrieveMethod = c.retrieveMethod;
        t.SetAfterReplyingAction(c.set);
        t.SetAfterDeletionAction(c.set);
        EXPECT_EQ(t.GetAfterReplyingAction(), c.replying) << StoredRetrievalMethod(c.retrieveMethod) << "/" << c.set;
        EXPECT_EQ(t.GetAfterDeletionAction(), c.deletion) << StoredRetrievalMethod(c.retrieveMethod) << "/" << c.set;
    }
    // The fallback explains itself only while the dialog is on screen.
    EXPECT_TRUE(prompter.messages().isEmpty());
    s.RetrieveMethod = RetrievalMethod::Pop3;
    s.OptionsDialogVisible = true;
    s.SetAfterReplyingAction(1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The selected processing method is only available when retrieving from your mail account (IMAP).")});
    // The replacement is written into the field, which keeps the action number as text; it is not
    // merely what the getter reports.
    EXPECT_EQ(s.cmbAfterReplyingAction, QStringLiteral("4"));
}

TEST_F(LiveSettingsDialogs, TwoWayChoices)
{
    s.SetRespondOnDoubleClick(true);
    EXPECT_EQ(s.cmbDoubleClickAction, 1);
    EXPECT_TRUE(s.GetRespondOnDoubleClick());
    // The index runs the other way round from the double-click choice: here true is entry 0 and
    // false is entry 1.
    s.SetForwardReplyAddressIsSender(false);
    EXPECT_EQ(s.cmbForwardReplyAddress, 1);
    EXPECT_FALSE(s.GetForwardReplyAddressIsSender());
    s.SetCheckAddressesValid(false);
    EXPECT_FALSE(s.chkCheckAddressesValid);

    s.SetAutoBackUp(2);
    EXPECT_EQ(s.GetAutoBackUp(), 2);
    s.SetAutoBackUp(127); // the stored form of "nothing selected"
    EXPECT_EQ(s.cmbAutoBackUp, -1);
    // An empty selection reads back as 0, so 127 does not survive a round trip through the setter
    // and getter.
    EXPECT_EQ(s.GetAutoBackUp(), 0);

    // The "New Message" button follows the usage count.
    EXPECT_FALSE(s.GetShowNewMessageButton());
    // The button has no switch of its own. Showing it raises a low count to 11, and hiding it
    // drops the count to -1000.
    s.SetShowNewMessageButton(true);
    EXPECT_EQ(s.NewMessageUsageCount, 11);
    // Any count high enough to show the button has to survive a second "show"; setting it to 11
    // again would lose the real usage of 50.
    s.NewMessageUsageCount = 50;
    s.SetShowNewMessageButton(true); // already shown: the count stays
    EXPECT_EQ(s.NewMessageUsageCount, 50);
    s.SetShowNewMessageButton(false);
    EXPECT_EQ(s.NewMessageUsageCount, -1000);
}

TEST_F(LiveSettingsDialogs, ReplyOverdueColourAndDelay)
{
    s.SetReplyOverdueColor(clNone);
    EXPECT_FALSE(s.chkReplyOverdueColor);
    // The colour field holds a real colour even when none is wanted, so the getter has to go by
    // the check box to return clNone.
    EXPECT_EQ(s.cmbReplyOverdueColor, 0x0080FF);
    EXPECT_EQ(s.GetReplyOverdueColor(), clNone);
    s.SetReplyOverdueColor(0x123456);
    EXPECT_TRUE(s.chkReplyOverdueColor);
    EXPECT_EQ(s.GetReplyOverdueColor(), 0x123456);

    // Units are read in any letter case, with a month as 30 days and a year as 365, so "90
    // minutes" is 90 / 1440 = 0.0625 days. Text that does not read as a whole number with a unit
    // gives 3 days, "1.5 days" included. The row "3" gives 3 whether it is read as days or falls
    // back.
    const struct {
        const char *text;
        double days;
    } delays[] = {
        {"3 days", 3},  {"90 minutes", 90.0 / 1440}, {"2 HOURS", 2.0 / 24}, {"1 week", 7},
        {"2 months", 60}, {"1 year", 365},          {"3", 3},              {"three days", 3},
        {"1.5 days", 3}, {"", 3},
    };
    for (const auto &d : delays) {
        s.cmbReplyOverdueDelay = QLatin1String(d.text);
        EXPECT_DOUBLE_EQ(s.GetReplyOverdueDays(), d.days) << d.text;
    }
}

TEST_F(LiveSettingsDialogs, BlockedAttachmentExtensions)
{
    // The stored text has three meanings: empty is the default list, "-" is a chosen but empty
    // list, and other text is the list itself. In the first case the box shows the defaults while
    // the getter still returns empty.
    struct Case {
        QString set;
        QString get;
        bool selected;
        QString box;
    };
    const Case cases[] = {
        {QString(), QString(), false, DefaultBlockedAttachmentExtensions},
        {QStringLiteral("-"), QStringLiteral("-"), true, QString()},
        {QStringLiteral("*.exe,*.bat"), QStringLiteral("*.exe,*.bat"), true, QStringLiteral("*.exe,*.bat")},
    };
    for (const Case &c : cases) {
        // The same object takes all rows in turn, so each call must overwrite both the choice and
        // the box; "-" has to clear the default list left by the row before.
        s.SetBlockedAttachmentExtensions(c.set);
        EXPECT_EQ(s.GetBlockedAttachmentExtensions(), c.get);
        EXPECT_EQ(s.rdbBlockedAttachSelected, c.selected);
        EXPECT_EQ(s.edtBlockedAttach, c.box);
    }
    // The user empties the box with "extensions" chosen: stored as "-".
    s.rdbBlockedAttachSelected = true;
    // Returned as an empty text, this state would be read back as the default list, and the user's
    // empty list would be lost.
    s.edtBlockedAttach.clear();
    EXPECT_EQ(s.GetBlockedAttachmentExtensions(), QStringLiteral("-"));
}

TEST_F(LiveSettingsDialogs, MessageFormatAndHtmlSupport)
{
    // The stored choice stays at HTML throughout; the getter only overrides it while the sending
    // method cannot carry HTML.
    s.cmbMessageFormat = mfAlwaysHTML;
    s.SendMethod = smSMTP;
    EXPECT_EQ(s.GetMessageFormat(), mfAlwaysHTML);
    s.SendMethod = smLocalMailProgram;
    EXPECT_EQ(s.GetMessageFormat(), mfAlwaysPlain);
    EXPECT_TRUE(prompter.messages().isEmpty());
    // Both entries come from the two getter calls above, which run the same support check without
    // explaining anything to the user.
    EXPECT_TRUE(services.logContains(QStringLiteral("[CheckSendMethodSupportsHTML] 1 Supports HTML?: False")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[CheckSendMethodSupportsHTML] 4 Supports HTML?: True")));

    // Explaining names the way out that fits the mail software.
    s.EmailSoftware = 1;
    EXPECT_FALSE(s.CheckSendMethodSupportsHTML(true));
    s.EmailSoftware = 5;
    EXPECT_FALSE(s.CheckSendMethodSupportsHTML(true));
    // Stops the test here if a message is missing, because the lines below index into the list.
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages().at(0).endsWith(QStringLiteral("change your sending to your mail account under Tools>Options, Sending.")));
    EXPECT_TRUE(prompter.messages().at(1).endsWith(QStringLiteral("change your sending to SMTP under Tools>Options, Sending.")));
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Information);
}

TEST_F(LiveSettingsDialogs, CustomSenderAndInboxFolder)
{
    // The mail account's outgoing server takes any sender: its own switch
    // decides, whatever the stored switch of the mail program's security
    // prompts (UseRedemption) says.
    const struct {
        int method;
        bool redemption, customSender, allowed;
    } cases[] = {
        {smSMTP, false, false, true},  {smDirect, false, false, true}, {smMailAccount, true, true, true},
        {smMailAccount, true, false, false}, {smMailAccount, false, true, true}, {smMailAccount, false, false, false},
        {smLocalMailProgram, true, true, false}, {smNotSpecified, true, true, false}, {2, true, true, false},
    };
    for (const auto &c : cases) {
        s.UseRedemption = c.redemption;
        // For smMailAccount this switch alone decides: on with the other off gives true, off with
        // the other on gives false. The remaining methods give the same answer whatever it holds.
        s.OutlookUseCustomSender = c.customSender;
        EXPECT_EQ(s.SendMethodAllowsCustomSender(c.method), c.allowed) << c.method;
    }

    // An empty folder counts as the Inbox. Otherwise the name is looked for within the path in any
    // letter case, so a subfolder of INBOX counts too.
    const struct {
        const char *folder;
        bool inbox;
    } folders[] = {{"", true}, {"\\\\Mailbox\\Inbox", true}, {"Personal/INBOX/Sub", true}, {"\\\\Mailbox\\Sales", false}};
    for (const auto &f : folders) {
        s.MessageRetrievalFolder = QLatin1String(f.folder);
        EXPECT_EQ(s.RetrievalFolderIsInbox(), f.inbox) << f.folder;
    }
}

TEST_F(LiveSettingsDialogs, ReplyHeader)
{
    // In the plain form each line ends with a line break, the last one included. The placeholders
    // stay unfilled at this stage.
    s.ReplyHeaderText = {QStringLiteral("From: %MESSAGE_SENDER_FULL_EMAIL%"), QStringLiteral("Subject: <%MESSAGE_SUBJECT%>")};
    EXPECT_EQ(s.GetReplyHeader(false),
              QStringLiteral("From: %MESSAGE_SENDER_FULL_EMAIL%\r\nSubject: <%MESSAGE_SUBJECT%>\r\n"));
    // No HTML header: the plain one with HTML breaks, its text escaped.
    const QString html = s.GetReplyHeader(true);
    // Only the markup characters are escaped; the percent signs of the placeholders pass through.
    // The end of the text is left open here.
    EXPECT_TRUE(html.startsWith(QStringLiteral("From: %MESSAGE_SENDER_FULL_EMAIL%<BR>Subject: &lt;%MESSAGE_SUBJECT%&gt;")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1Char('\n')));
    // A header written in HTML is used as it stands, without escaping, and takes precedence over
    // the plain one.
    s.ReplyHeaderHTML = {QStringLiteral("<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%")};
    EXPECT_EQ(s.GetReplyHeader(true), QStringLiteral("<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%\r\n"));
}

TEST_F(LiveSettingsDialogs, IgnoredAddresses)
{
    // The list starts out sorted with a gap between its entries, so the new address must land in
    // the middle instead of at the end.
    s.lbxIgnoredAddresses = {QStringLiteral("*@example.org"), QStringLiteral("zed@x.com")};
    // This and the next two spellings reduce to the same bare, lower-case address, which must be
    // stored once.
    s.AddIgnoredAddress(QStringLiteral("Ann Lee <Ann.Lee@Example.COM>"));
    s.AddIgnoredAddress(QStringLiteral("ANN.LEE@EXAMPLE.COM"));
    s.AddIgnoredAddress(QStringLiteral("\"Lee, Ann\" <ann.lee@example.com>"));
    s.AddIgnoredAddress(QStringLiteral("@nobody.com")); // "@" first: no address
    s.AddIgnoredAddress(QStringLiteral("just a name"));
    s.AddIgnoredAddress(QString());
    EXPECT_EQ(s.lbxIgnoredAddresses, (QStringList{QStringLiteral("*@example.org"), QStringLiteral("ann.lee@example.com"),
                                                  QStringLiteral("zed@x.com")}));
}

TEST_F(LiveSettingsDialogs, SenderAddressCheck)
{
    int shown = 0;
    QList<QPair<QString, QString>> answers; // name, e-mail; empty list = Cancel
    // Stands in for the address dialog. It holds the counter and the answers by reference, so each
    // stage below can load new answers and read the running count.
    dialogs.emailAddress = [&](const QString &prompt, QString &name, QString &email) {
        ++shown;
        EXPECT_EQ(prompt, QStringLiteral("Specify the sender (reply) address for your message:"));
        if (answers.isEmpty())
            return false;
        // The name has to be read first, because takeFirst on the next line removes the entry.
        name = answers.first().first;
        email = answers.takeFirst().second;
        return true;
    };

    // A valid address asks nothing.
    SmtpAddress good = MakeSmtpAddress(QStringLiteral("me@example.com"), QStringLiteral("Me"));
    EXPECT_TRUE(s.CheckSenderAddress(good));
    EXPECT_TRUE(prompter.calls().isEmpty());

    // "No" to the question. (An empty address is refused by every check; the
    // syntax rules themselves are the mail subsystem's.)
    SmtpAddress bad = MakeSmtpAddress(QString(), QStringLiteral("Me"));
    prompter.answer(mrNo);
    EXPECT_FALSE(s.CheckSenderAddress(bad));
    EXPECT_EQ(shown, 0);

    // Cancel in the address dialog: false, the default address left alone.
    prompter.answer(mrYes);
    EXPECT_FALSE(s.CheckSenderAddress(bad));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(s.DefaultEmailAddress.Address.isEmpty());

    // An invalid answer asks again; the valid one becomes the default sender
    // because there is none yet.
    answers = {{QStringLiteral("Ann"), QString()}, {QStringLiteral("Ann"), QStringLiteral("ann@example.com")}};
    prompter.answer(mrYes);
    EXPECT_TRUE(s.CheckSenderAddress(bad));
    // One dialog from the cancelled round plus two here: the empty address is turned down and the
    // dialog opens again.
    EXPECT_EQ(shown, 3);
    // The address passed in is rewritten with the accepted answer, so the caller can send with it
    // straight away.
    EXPECT_EQ(bad.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(bad.Name, QStringLiteral("Ann"));
    EXPECT_EQ(s.DefaultEmailAddress.Address, QStringLiteral("ann@example.com"));

    // With a default sender already set, it stays.
    SmtpAddress other = MakeSmtpAddress(QString(), QStringLiteral("X"));
    answers = {{QString(), QStringLiteral("bob@example.com")}};
    prompter.answer(mrYes);
    EXPECT_TRUE(s.CheckSenderAddress(other));
    EXPECT_EQ(s.DefaultEmailAddress.Address, QStringLiteral("ann@example.com"));
}

TEST_F(LiveSettingsDialogs, StationeryDefaultFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Blue.htm"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_EQ(s.edtStationeryFile, QStringLiteral("< None >"));
    s.SetDefaultStationeryFile(file);
    EXPECT_EQ(s.GetDefaultStationeryFile(), QString()); // no stationery folder: the box is disabled
    // The file is not set again, so its appearance now shows that the box kept it while there was
    // no folder.
    s.edtStationeryFolder = dir.path();
    EXPECT_EQ(s.GetDefaultStationeryFile(), file);
    // A file that does not exist is not reported as the default, even with the folder set.
    s.SetDefaultStationeryFile(dir.filePath(QStringLiteral("Gone.htm")));
    EXPECT_EQ(s.GetDefaultStationeryFile(), QString());
    s.SetDefaultStationeryFile(QString());
    EXPECT_EQ(s.edtStationeryFile, QStringLiteral("< None >"));

    // The picker: "< None >" is no file; the default is set only when offered and ticked.
    QString chosen = QStringLiteral("unchanged");
    EXPECT_FALSE(s.SelectStationery(true, chosen)); // the picker cancelled
    // Ticks "use as default" on every call, so the first call, which does not offer it, shows that
    // the tick is then ignored.
    dialogs.stationery = [&](bool offer, QString &name, bool &useAsDefault) {
        name = offer ? file : QStringLiteral("< None >");
        useAsDefault = true;
        return true;
    };
    EXPECT_TRUE(s.SelectStationery(false, chosen));
    EXPECT_EQ(chosen, QString());
    EXPECT_EQ(s.edtStationeryFile, QStringLiteral("< None >"));
    EXPECT_TRUE(s.SelectStationery(true, chosen));
    EXPECT_EQ(chosen, file);
    EXPECT_EQ(s.GetDefaultStationeryFile(), file);
}

TEST_F(LiveSettingsDialogs, ProfilesAndProducts)
{
    lists.products = {QStringLiteral("4")};
    lists.profiles = {QStringLiteral("1"), QStringLiteral("2")};
    lists.profileIndexes = {{QStringLiteral("Sales"), 7}};

    EXPECT_FALSE(s.GuessProductsEnabled()); // filled, but guessing is off
    s.chkGuessProducts = true;
    EXPECT_TRUE(s.GuessProductsEnabled());
    // Both calls above needed the product list, yet it was filled only once.
    EXPECT_EQ(lists.productFills, 1); // a filled list is not filled again
    EXPECT_TRUE(s.HasMultipleProfiles());
    // A list that already has entries is taken as it is; refilling it would bring back the two
    // profiles and make the answer true.
    s.lbxProfiles = {QStringLiteral("1")};
    EXPECT_FALSE(s.HasMultipleProfiles());

    // Without a default profile the index is -1; with one, it is looked up by name, here "Sales"
    // for 7.
    EXPECT_EQ(s.GetDefaultProfileIndex(), -1);
    s.DefaultProfile = QStringLiteral("Sales");
    EXPECT_EQ(s.GetDefaultProfileIndex(), 7);
    EXPECT_FALSE(s.ShowRespondingOptions());
}

TEST(LiveSettingsGlobal, FreeOperationsReadTheProgramsSettings)
{
    TestAppServices services;
    // These settings belong to the whole program and outlive the test, so they are reset here and
    // again before the last checks.
    Options() = LiveSettings();
    Options().SendMethod = smLocalMailProgram;
    Options().MessageRetrievalFolder = QStringLiteral("Archive");
    EXPECT_FALSE(CheckSendMethodSupportsHTML(false));
    EXPECT_FALSE(RetrievalFolderIsInbox());
    // The method passed in counts, not the stored one: the local mail program set above would not
    // allow a custom sender.
    EXPECT_TRUE(SendMethodAllowsCustomSender(smSMTP));
    Options() = LiveSettings();
    EXPECT_TRUE(CheckSendMethodSupportsHTML(false));
    EXPECT_TRUE(RetrievalFolderIsInbox());
}
