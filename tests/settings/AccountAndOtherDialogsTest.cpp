/*
 * Drives the settings dialogs through their real widgets: a test puts values in the boxes, clicks
 * buttons, then compares what the user was told and what reached the shared Options(). The fixture
 * sets those options back to defaults around each test and collects messages in a scripted
 * prompter, whose answers have to be queued before the click that asks. Connection tests use
 * servers on the loopback address, or a port that was just closed. Dialogs that block their caller
 * are driven by a zero-delay timer started before the call. Beside the dialogs, the stationery
 * listing and the choice of where a help link leads are tested as plain functions.
 */
#include "BareSettingsHost.h"
#include "RecordingDesktop.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "ScriptedPop3Server.h"
#include "ScriptedPrompter.h"
#include "SettingsUiSupport.h"
#include "TestAppServices.h"
#include "SendTestSupport.h"
#include "TestUtil.h"
#include "MailProgramPlace.h"
#include "MailTestServers.h"
#include "mail/ui/MailFolderPickerDialog.h"
#include "platform/ImapClient.h"
#include "shell/ui/ProgramOptionsDialogHost.h"
#include "mail/MailProgramAccounts.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "settings/SettingsFile.h"
#include "settings/ui/SettingsControls.h"
#include "settings/HelpLinks.h"
#include "settings/SubsystemServices.h"
#include "settings/StationeryList.h"
#include "settings/ui/AboutBox.h"
#include "settings/ui/HelpPage.h"
#include "shared/GeneralRoutines.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "shared/PasswordScrambling.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <QCheckBox>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Common ground for the dialog tests. The order of the members matters: C++ builds them from top
// to bottom and destroys them in reverse, so a member may use only those declared above it.
class AccountDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body but still run TearDown.
        // That works here, because resetting a mailInstalled that was never filled does nothing.
        ASSERT_TRUE(dir.isValid());
        // Options() is one object shared by the tests, so it starts from defaults; otherwise an
        // account stored by one test would show up in the next one's dialogs. Several checks count
        // on those defaults, such as the SMTP port 25 and the empty POP server.
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
        // Held through a pointer so that the replacement starts here and ends at a chosen moment
        // in TearDown, not at the end of the fixture's life. It is given the address of mail,
        // which must outlive it.
        mailInstalled = std::make_unique<ScopedService<MailServices>>(&ProgramServices::mailServices, &mail);
    }
    void TearDown() override
    {
        // Ends the replacement first, while mail still exists, and then puts the options back to
        // defaults so that nothing stored by the test stays behind.
        mailInstalled.reset();
        Options() = LiveSettings();
    }
    // No mail program set up, whatever the machine's home holds.
    MailProgramPlace mailPrograms;
    // Must stay above services, whose initializer calls dir.path(). The directory and what the
    // tests write into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    StrictMail mail;
    std::unique_ptr<ScopedService<MailServices>> mailInstalled;
    ScriptedPrompter prompter;
    TestAppServices services{dir.path()};
};

// "Test Settings" of the POP dialog logs on to a real server as entered.
TEST_F(AccountDialogsTest, PopTestButtonLogsOnWithTheEnteredAccount)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Password = QStringLiteral("right-Pw");
    struct Case {
        QString password;
        bool ok;
    };
    // Both passwords go through the same steps, each with a dialog of its own and emptied records.
    // Without the two clear() calls the second round would still see the first round's message and
    // commands, and the count of one message would fail.
    for (const Case &c : {Case{QStringLiteral("right-Pw"), true}, Case{QStringLiteral("wrong"), false}}) {
        prompter.clear();
        server.Commands.clear();
        PopSettingsDialog dlg;
        dlg.show();
        dlg.edtServer->setText(QStringLiteral("127.0.0.1"));
        dlg.spnPort->SetValue(server.Port());
        dlg.edtUserName->setText(QStringLiteral("alice"));
        dlg.edtPassword->setText(c.password);
        dlg.chkSSL->setChecked(false);
        Click(dlg.btnTest);
        // ASSERT and not EXPECT, because first() on an empty list is not allowed: if no message
        // came, the test has to stop here.
        ASSERT_EQ(prompter.messages().size(), 1);
        if (c.ok) {
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("Vandor Relay connected and logged on to the POP server successfully."));
            // On success the session is also ended properly with QUIT. The refused log-on makes no
            // such demand.
            EXPECT_TRUE(server.Commands.contains(QStringLiteral("QUIT")));
        } else {
            // It did connect: the refused log-on is what is told.
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("The test of the POP server failed: The POP server 127.0.0.1:%1 refused the "
                                     "log-on: -ERR [AUTH] failed.")
                          .arg(server.Port()));
        }
        // Holds for both passwords: the name reached the server, so the refusal in the second
        // round is the server's own answer and not a check made by the dialog beforehand.
        EXPECT_TRUE(server.Commands.contains(QStringLiteral("USER alice")));
        EXPECT_TRUE(dlg.isVisible()) << "testing does not close the dialog";
        EXPECT_TRUE(Options().PopServer.Server.isEmpty()) << "nor store the account";
        // The password must not appear in the log, whether the log-on worked or was refused. The
        // log lines are joined so that one search covers them all.
        EXPECT_FALSE(services.log.join(QLatin1Char('\n')).contains(c.password));
    }
    // No server at all: said as OK says it, and no connection is tried
    // (blanks count as nothing).
    for (const QString &empty : {QString(), QStringLiteral("   ")}) {
        prompter.clear();
        server.Commands.clear();
        PopSettingsDialog none;
        none.show();
        none.edtServer->setText(empty);
        // The port of the running server is entered on purpose: if the dialog tried to connect in
        // spite of the empty name, the attempt could reach this server and show in Commands.
        none.spnPort->SetValue(server.Port());
        Click(none.btnTest);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a valid POP server.")});
        EXPECT_TRUE(server.Commands.isEmpty());
    }
    // Nothing listening: a clear failure.
    prompter.clear();
    PopSettingsDialog dlg;
    dlg.show();
    dlg.edtServer->setText(QStringLiteral("127.0.0.1"));
    QTcpServer closed;
    // Listening without naming a port lets the system pick a free one. Closing the listener again
    // leaves a port number at which nothing answers, so the connection is refused at once instead
    // of running into a time-out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Has to be read before close(): a QTcpServer that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    dlg.spnPort->SetValue(port);
    Click(dlg.btnTest);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral("The test of the POP server failed: ")));
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("Unable to reach the POP server 127.0.0.1:%1")
                                                         .arg(port)))
        << prompter.messages().first().toStdString();
}

// "Test Settings" of the SMTP dialog connects and authenticates.
TEST_F(AccountDialogsTest, SmtpTestButtonAuthenticatesWithTheEnteredAccount)
{
    SmtpSink sink;
    SmtpSink::Config config;
    config.user = QStringLiteral("bob");
    config.password = QStringLiteral("smtp-Pw");
    // If the server cannot start, FAIL leaves the test with the server's own error text, instead
    // of letting the later checks fail for reasons that are harder to read.
    if (!sink.Start(config))
        FAIL() << sink.Error().toStdString();
    struct Case {
        QString password;
        bool ok;
    };
    for (const Case &c : {Case{QStringLiteral("smtp-Pw"), true}, Case{QStringLiteral("wrong"), false}}) {
        prompter.clear();
        SmtpSettingsDialog dlg;
        dlg.show();
        dlg.edtServer->setText(QStringLiteral("127.0.0.1"));
        dlg.spnPort->SetValue(sink.Port());
        dlg.chkSSL->setChecked(false);
        // The log-on switch is ticked before name and password are entered, as a user would do it:
        // the user name box is disabled while the switch is off.
        dlg.chkSMTPAuthentication->setChecked(true);
        dlg.edtUserName->setText(QStringLiteral("bob"));
        dlg.edtPassword->setText(c.password);
        Click(dlg.btnTest);
        ASSERT_EQ(prompter.messages().size(), 1);
        if (c.ok)
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("Vandor Relay connected to the SMTP server successfully."));
        else
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("The test of the SMTP server failed: The SMTP server 127.0.0.1:%1 refused the "
                                     "login of bob: 535 5.7.8 Authentication credentials invalid.")
                          .arg(sink.Port()));
        EXPECT_TRUE(dlg.isVisible());
        // The server name proves little here, since SetUp already stored 127.0.0.1. The port is
        // the telling value: the box holds the sink's port, while the options must still hold the
        // default 25.
        EXPECT_EQ(Options().SmtpServer.Server, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Options().SmtpServer.Port, 25) << "testing stores nothing";
    }
    // Checked after the loop, so it covers the accepted and the refused log-on together.
    EXPECT_TRUE(sink.Messages().isEmpty()) << "a test sends no message";

    // Nothing listening: the connection's failure, said once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    prompter.clear();
    SmtpSettingsDialog dlg;
    dlg.show();
    dlg.edtServer->setText(QStringLiteral("127.0.0.1"));
    dlg.spnPort->SetValue(port);
    dlg.chkSSL->setChecked(false);
    Click(dlg.btnTest);
    // Compares the whole list and not just its first entry, so a second message about the same
    // failure would fail the test too.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The test of the SMTP server failed: Could not connect to the SMTP server "
                                         "127.0.0.1:%1 (Connection refused).")
                              .arg(port)});
}

// OK with a user name and no password asks first: No keeps the dialog open
// and stores nothing, Yes keeps the account.
TEST_F(AccountDialogsTest, SmtpAccountWithoutPasswordIsKeptOnlyWhenTheUserSaysSo)
{
    for (const ModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        prompter.clear();
        Options().SmtpServer = SmtpServerSettings();
        SmtpSettingsDialog dlg;
        dlg.show();
        dlg.edtServer->setText(QStringLiteral("smtp.example.com"));
        dlg.chkSSL->setChecked(false);
        dlg.chkSMTPAuthentication->setChecked(true);
        dlg.edtUserName->setText(QStringLiteral("bob"));
        dlg.edtPassword->clear();
        // Queued before the click, because the question is asked and answered while the click on
        // OK is still being handled.
        prompter.answer(answer);
        Click(dlg.btnOK);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a password for your SMTP "
                                                                  "server.  Are you sure you want to continue?")});
        // One comparison serves both rounds: No gives a dialog that is still open and an empty
        // stored server, Yes gives a closed dialog and smtp.example.com in the options.
        EXPECT_EQ(dlg.isVisible(), answer == mrNo);
        EXPECT_EQ(Options().SmtpServer.Server, answer == mrYes ? QStringLiteral("smtp.example.com") : QString());
    }
}

// OK with "requires an encrypted connection" ticked asks the program whether
// secure connections can be made (OpenSSL loads): here they can, so the
// dialog closes without a word.
TEST_F(AccountDialogsTest, SslAccountIsAcceptedWhereSecureConnectionsCanBeMade)
{
    prompter.clear();
    PopSettingsDialog dlg;
    dlg.show();
    dlg.edtServer->setText(QStringLiteral("pop.example.com"));
    dlg.edtUserName->setText(QStringLiteral("alice"));
    dlg.edtPassword->setText(QStringLiteral("secret"));
    dlg.chkSSL->setChecked(true);
    Click(dlg.btnOK);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(dlg.isVisible());
    // A hidden dialog alone could also have been cancelled; the result tells that it was OK that
    // closed it.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// The mail software's account is edited with the other options and kept at
// OK, its password scrambled in the settings file. (Sending through the
// account while messages come from the local mail program: both the
// account and the mail folder apply.)
TEST_F(AccountDialogsTest, OptionsMailSoftwareAccountIsKeptAtOkAndStoredScrambled)
{
    Options().ImapServer.Server = QStringLiteral("imap.example.com");
    Options().ImapServer.UserName = QStringLiteral("desk");
    Options().ImapServer.Outgoing.Server = QStringLiteral("smtp.example.com");
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    Options().SendMethod = smMailAccount;
    OptionsDialog dlg;
    dlg.show();
    dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    KeepScreenshot(&dlg, QStringLiteral("options_inbox_account"));
    EXPECT_EQ(dlg.imapAccount->edtImapServer->text(), QStringLiteral("imap.example.com"));
    // Neither port nor encryption was set above, so 993 with SSL ticked are the defaults of a new
    // account.
    EXPECT_EQ(dlg.imapAccount->spnImapPort->Value(), 993);
    EXPECT_TRUE(dlg.imapAccount->chkImapSSL->isChecked());
    EXPECT_FALSE(dlg.imapAccount->chkImapStartTLS->isEnabled()) << "STARTTLS only on a plain connection";
    EXPECT_FALSE(dlg.grpMailAccount->isHidden());

    Type(dlg.imapAccount->edtImapServer, QStringLiteral("127.0.0.1"));
    Type(dlg.imapAccount->spnImapPort, QStringLiteral("1143"));
    Type(dlg.imapAccount->edtImapPassword, QStringLiteral("imap-Pw9"));
    // The order counts: the STARTTLS box is disabled while SSL is ticked, so SSL has to be
    // unticked before the next click can tick STARTTLS. The port typed earlier, 1143, is not moved
    // by the switch, as the check of a.Port shows.
    Click(dlg.imapAccount->chkImapSSL);
    Click(dlg.imapAccount->chkImapStartTLS);
    Click(dlg.imapAccount->chkImapServerFilesSent);
    Type(dlg.edtMaildirPath, QStringLiteral("/var/mail/desk"));
    const ImapServerSettings &a = dlg.EditedSettings().ImapServer;
    EXPECT_EQ(a.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(a.Port, 1143);
    EXPECT_EQ(a.UserName, QStringLiteral("desk"));
    EXPECT_EQ(a.Password, QStringLiteral("imap-Pw9"));
    EXPECT_FALSE(a.UseSSL);
    EXPECT_TRUE(a.UseStartTLS);
    EXPECT_TRUE(a.ServerFilesSent);
    EXPECT_EQ(a.Outgoing.Server, QStringLiteral("smtp.example.com")) << "the sending settings' own";
    EXPECT_EQ(dlg.EditedSettings().MaildirPath, QStringLiteral("/var/mail/desk"));
    EXPECT_EQ(Options().ImapServer.Server, QStringLiteral("imap.example.com")) << "nothing before OK";
    EXPECT_TRUE(Options().MaildirPath.isEmpty());

    Click(dlg.btnOK);
    // The dialog has to be closed before the stored values mean anything, so a dialog that stayed
    // open ends the test here.
    ASSERT_FALSE(dlg.isVisible());
    EXPECT_EQ(Options().ImapServer.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Options().ImapServer.Password, QStringLiteral("imap-Pw9"));
    EXPECT_EQ(Options().MaildirPath, QStringLiteral("/var/mail/desk"));

    const QString folder = dir.path() + QLatin1Char('/');
    // Saving and loading each get a run state of their own, and the settings are loaded into a
    // fresh object. What comes back therefore comes from the file and not from values still in
    // memory.
    SettingsRunState state;
    state.SettingsSaveable = true;
    BareSettingsHost host;
    ::SaveEntries(folder, Options(), state, host);
    QFile f(folder + SettingsFileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(f.readAll());
    // Belongs together with the password check after loading: the file does not contain the
    // password as typed, yet reading it gives imap-Pw9 back. Either check alone would also pass if
    // the password were dropped or stored in plain text.
    EXPECT_FALSE(ini.contains(QStringLiteral("imap-Pw9")));
    LiveSettings next;
    SettingsRunState readState;
    ::LoadEntries(folder, next, readState, false, host);
    EXPECT_EQ(next.ImapServer.Password, QStringLiteral("imap-Pw9"));
    EXPECT_TRUE(next.ImapServer.UseStartTLS);
    EXPECT_EQ(next.MaildirPath, QStringLiteral("/var/mail/desk"));

    // Showing again shows the stored account and writes nothing back.
    Options().ImapServer.Server = QStringLiteral("mail.example.org");
    dlg.show();
    EXPECT_EQ(dlg.imapAccount->edtImapServer->text(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(Options().ImapServer.Password, QStringLiteral("imap-Pw9"));
    dlg.reject();
}

// The accounts of the user's mail programs (a fixture home with Thunderbird
// and Evolution set up) offered by the SMTP dialog; without them the link
// stays hidden.
TEST_F(AccountDialogsTest, MailProgramAccountsFillTheSmtpBoxes)
{
    {
        // A dialog in a scope of its own, gone before the fixture accounts are switched on. The
        // one made afterwards starts with the accounts in place.
        SmtpSettingsDialog dlg;
        dlg.show();
        EXPECT_TRUE(dlg.lnkOutlookSMTP->isHidden());
    }

    mailPrograms.SetAccounts(true);
    // An unusual value, so that the last check can tell a time-out that was left alone from one
    // that a chosen account overwrote.
    Options().SMTPTimeOut = 77;
    SmtpSettingsDialog dlg;
    dlg.show();
    ASSERT_FALSE(dlg.lnkOutlookSMTP->isHidden());
    EXPECT_TRUE(dlg.lnkOutlookSMTP->text().contains(QStringLiteral(">Get settings from Thunderbird or Evolution...<")))
        << dlg.lnkOutlookSMTP->text().toStdString();
    QStringList names;
    for (QAction *a : dlg.mnuOutlookAccounts->actions())
        names << a->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Support desk"), QStringLiteral("ann@example.com"),
                                  QStringLiteral("Shop mail"), QStringLiteral("Orders at Example")}));
    KeepScreenshot(&dlg, QStringLiteral("smtp_settings_accounts"));
    Type(dlg.edtPassword, QStringLiteral("typed"));
    // Chooses "Orders at Example". The account replaces all the boxes it knows about and also
    // empties the password box, so the "typed" entered just before cannot stay beside another
    // account's user name.
    dlg.mnuOutlookAccounts->actions().at(3)->trigger();
    EXPECT_EQ(dlg.edtServer->text(), QStringLiteral("smtp.example.coop"));
    EXPECT_EQ(dlg.spnPort->Value(), 587);
    EXPECT_TRUE(dlg.chkSSL->isChecked());
    EXPECT_TRUE(dlg.chkSMTPAuthentication->isChecked());
    EXPECT_TRUE(dlg.edtUserName->isEnabled());
    EXPECT_EQ(dlg.edtUserName->text(), QStringLiteral("orders@example.coop"));
    EXPECT_TRUE(dlg.edtPassword->text().isEmpty()) << "the mail program's password is never read";
    dlg.mnuOutlookAccounts->actions().at(1)->trigger();
    EXPECT_EQ(dlg.edtServer->text(), QStringLiteral("smtp.example.com"));
    EXPECT_EQ(dlg.spnPort->Value(), 465);
    EXPECT_FALSE(dlg.chkSMTPAuthentication->isChecked());
    EXPECT_FALSE(dlg.edtUserName->isEnabled());
    EXPECT_EQ(dlg.spnTimeOut->Value(), 77) << "the time-out is not the account's";
}

namespace {

// The mail account's sending Settings offer no "Activate Send/Receive": a
// reply goes to the outgoing server at once, and nothing is held back to be
// sent later. Its stored switch stays as it was; "Delete any messages ..."
// is stored by OK. Opened for a window that stores its settings later (the
// set-up wizard), OK stores nothing and hands the values back.
TEST_F(AccountDialogsTest, MailAccountSendingSettingsOfferOnlyWhatTheAccountDoes)
{
    Options().ImapServer.Server = QStringLiteral("imap.example.net");
    Options().ImapServer.Outgoing.Server = QStringLiteral("smtp.example.net");
    // Both switches start as false. The dialog may change the second one, while the first has to
    // come through OK untouched although the dialog has no box for it.
    Options().TriggerSendReceiveAfterOLE = false;
    Options().OutlookDeleteMessageAfterSend = false;
    {
        ImapAccountDialog dlg;
        dlg.show();
        EXPECT_EQ(dlg.findChild<QCheckBox *>(QStringLiteral("chkTriggerSendReceive")), nullptr);
        // The search by object name above would miss a switch that was given another name, so the
        // captions of all buttons, check boxes included, are looked through as well.
        for (const QAbstractButton *box : dlg.findChildren<QAbstractButton *>())
            EXPECT_FALSE(box->text().contains(QLatin1String("Send/Receive"))) << box->text().toStdString();
        KeepScreenshot(&dlg, QStringLiteral("mail_account_sending_settings_switches"));
        Click(dlg.chkAfterSendDelete);
        Click(dlg.btnOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_TRUE(Options().OutlookDeleteMessageAfterSend);
    EXPECT_FALSE(Options().TriggerSendReceiveAfterOLE);

    ImapServerSettings account;
    account.Server = QStringLiteral("imap.example.org");
    account.UserName = QStringLiteral("desk");
    // From here on the dialog works for a caller that stores later: account and values go in
    // through the constructor, and the result is read with Values() after OK.
    MailAccountSending values;
    values.DeleteSentMessages = true;
    ImapAccountDialog dlg(account, values);
    dlg.show();
    EXPECT_TRUE(dlg.lblAccount->text().contains(QLatin1String("desk on imap.example.org")));
    EXPECT_EQ(dlg.edtOutgoingServer->text(), QStringLiteral("smtp.example.org")) << "proposed from the account";
    EXPECT_TRUE(dlg.chkAfterSendDelete->isChecked());
    Click(dlg.rdbCustom);
    // Unticks the switch that came in ticked. The live option was set to true by the first dialog,
    // so the two now differ, and the checks below can tell whether OK wrote to the options or only
    // handed the values back.
    Click(dlg.chkAfterSendDelete);
    Click(dlg.btnOK);
    EXPECT_FALSE(dlg.isVisible());
    // The live options still hold what the first half left: smtp.example.net, deleting switched on
    // and no custom sender.
    EXPECT_EQ(Options().ImapServer.Outgoing.Server, QStringLiteral("smtp.example.net"));
    EXPECT_TRUE(Options().OutlookDeleteMessageAfterSend);
    EXPECT_FALSE(Options().OutlookUseCustomSender);
    const MailAccountSending chosen = dlg.Values();
    EXPECT_EQ(chosen.Outgoing.Server, QStringLiteral("smtp.example.org"));
    // The port was not touched in the dialog, so the proposal's 587 is handed back along with the
    // proposed server name.
    EXPECT_EQ(chosen.Outgoing.Port, 587);
    EXPECT_TRUE(chosen.UseCustomSender);
    EXPECT_FALSE(chosen.DeleteSentMessages);
}

} // namespace

// The stationery folder's listing leaves out blank pages and "~" copies,
// whichever separator their path uses.
// The settings of sending through the mail account name the account and its
// outgoing server (not a Windows mail program). While the account has no
// outgoing server, the one its mail program uses is proposed; OK stores what
// the boxes show, and refuses an empty server.
TEST_F(AccountDialogsTest, MailAccountSendingSettingsNameTheAccountAndItsOutgoingServer)
{
    mailPrograms.SetAccounts(true);
    Options().ImapServer.Server = QStringLiteral("imap.example.net");
    Options().ImapServer.UserName = QStringLiteral("support");
    Options().ImapServer.Password = QStringLiteral("pw");
    {
        ImapAccountDialog dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Mail Account Sending Settings"));
        // The captions that speak of the way of sending are gathered so that one loop can hold
        // each to the same two rules: it names the mail account and does not name Outlook.
        const QStringList texts{dlg.rdbDefault->text(), dlg.rdbCustom->text(),    dlg.lblNote->text(),
                                dlg.chkAfterSendDelete->text(), dlg.lblAccount->text(), dlg.chkOutgoingAuth->text()};
        for (const QString &text : texts) {
            EXPECT_FALSE(text.contains(QLatin1String("Outlook"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("mail account"))) << text.toStdString();
        }
        EXPECT_TRUE(dlg.lblAccount->text().contains(QLatin1String("support on imap.example.net")))
            << dlg.lblAccount->text().toStdString();
        // Thunderbird's account on that server sends through smtp.example.net.
        EXPECT_EQ(dlg.edtOutgoingServer->text(), QStringLiteral("smtp.example.net"));
        EXPECT_EQ(dlg.spnOutgoingPort->Value(), 587);
        EXPECT_TRUE(dlg.chkOutgoingSSL->isChecked());
        EXPECT_TRUE(dlg.chkOutgoingAuth->isChecked());
        EXPECT_FALSE(dlg.lblProposed->isHidden());
        EXPECT_TRUE(dlg.lblProposed->text().contains(QLatin1String("Thunderbird")));
        KeepScreenshot(&dlg, QStringLiteral("mail_account_sending_settings"));
        // The boxes already show smtp.example.net, but the options stay empty. If showing the
        // dialog stored the proposal, a user who cancelled would still end up with it.
        EXPECT_TRUE(Options().ImapServer.Outgoing.Server.isEmpty()) << "a proposal is stored only by OK";

        // "Test Settings" tries the server as entered, with the account's log-on.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const int port = closed.serverPort();
        closed.close();
        Type(dlg.edtOutgoingServer, QStringLiteral("127.0.0.1"));
        dlg.spnOutgoingPort->SetValue(port);
        // Unticks the proposed encryption. The port was set just before and has to be kept by the
        // switch, since the message checked below names exactly that port.
        Click(dlg.chkOutgoingSSL);
        prompter.clear();
        Click(dlg.btnTest);
        ASSERT_EQ(prompter.messages().size(), 1);
        // The server's words follow, said once.
        EXPECT_EQ(prompter.messages().first(),
                  QStringLiteral("The test of the outgoing server failed: Could not connect to the SMTP server "
                                 "127.0.0.1:%1 (Connection refused).")
                      .arg(port));

        // No server: refused, and the dialog stays.
        dlg.edtOutgoingServer->clear();
        prompter.clear();
        Click(dlg.btnOK);
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("You have not specified the outgoing (SMTP) server of your mail account.")});
        EXPECT_TRUE(dlg.isVisible());
        Type(dlg.edtOutgoingServer, QStringLiteral("mail.example.net"));
        // Set after the encryption was switched off, so the switch has no chance to move it. The
        // dialog stores the pair as entered: port 465 with UseSSL false.
        dlg.spnOutgoingPort->SetValue(465);
        Click(dlg.chkOutgoingAuth);
        Click(dlg.btnOK);
        EXPECT_FALSE(dlg.isVisible());
    }
    // A reference into the live options, not a copy. It has to be read before the account is
    // replaced further down, after which it would show the defaults.
    const SmtpServerSettings &stored = Options().ImapServer.Outgoing;
    EXPECT_EQ(stored.Server, QStringLiteral("mail.example.net"));
    EXPECT_EQ(stored.Port, 465);
    EXPECT_FALSE(stored.UseSSL);
    EXPECT_FALSE(stored.UseAuth);
    EXPECT_TRUE(stored.UserName.isEmpty()) << "the log-on is the account's";
    {
        ImapAccountDialog dlg;
        dlg.show();
        // Now that a server is stored, it takes the place of the proposal: the boxes show
        // mail.example.net and 465, not the mail program's smtp.example.net and 587, and the note
        // about a proposal is hidden.
        EXPECT_EQ(dlg.edtOutgoingServer->text(), QStringLiteral("mail.example.net"));
        EXPECT_EQ(dlg.spnOutgoingPort->Value(), 465);
        EXPECT_TRUE(dlg.lblProposed->isHidden());
    }

    // Without an account there is nothing to send through, and nothing to
    // propose: the dialog says where the account is set.
    Options().ImapServer = ImapServerSettings();
    // The mail program's accounts are still there in the fixture home. The empty boxes therefore
    // come from the missing account, not from a lack of anything to propose from.
    ImapAccountDialog dlg;
    dlg.show();
    EXPECT_TRUE(dlg.lblAccount->text().startsWith(QStringLiteral("No mail account is set.")))
        << dlg.lblAccount->text().toStdString();
    EXPECT_TRUE(dlg.edtOutgoingServer->text().isEmpty());
    EXPECT_TRUE(dlg.lblProposed->isHidden());
    KeepScreenshot(&dlg, QStringLiteral("mail_account_sending_settings_no_account"));
}

// The proposed outgoing server is said to be a proposal only while the boxes
// hold it: once the user changes the server, the port, the encryption or the
// log-on, the note says the values are the user's; the proposal's note comes
// back when the proposal is restored. The
// account as the set-up wizard shows it (kept by the wizard), with a
// proposal from its server and one from its mail program.
TEST_F(AccountDialogsTest, TheProposalsNoteHoldsOnlyWhileTheProposalIsShown)
{
    ImapServerSettings account;
    account.Server = QStringLiteral("imap.example.net");
    account.UserName = QStringLiteral("support");
    // The same edits run against both sources of a proposal. Without a mail program's account the
    // server is derived from the account's own server name; with one it is taken from there, and
    // the note begins differently.
    for (const bool mailProgram : {false, true}) {
        SCOPED_TRACE(mailProgram ? "proposed from the mail program" : "proposed from the account's server");
        mailPrograms.SetAccounts(mailProgram);
        ImapAccountDialog dlg(account, MailAccountSending());
        dlg.show();
        // Kept before anything is changed, as the text that has to come back after each undo.
        const QString note = dlg.lblProposed->text();
        ASSERT_FALSE(dlg.lblProposed->isHidden());
        ASSERT_TRUE(note.startsWith(QLatin1String(mailProgram ? "Proposed from your mail account in"
                                                              : "Proposed from the server of your mail account:")))
            << note.toStdString();
        // Pairs each edit with the step that takes it back. The captures "server = ..." and "port
        // = ..." copy the box texts while this table is built, before the first edit, so undo
        // types the proposed values. The dialog itself is captured by reference, so the table must
        // not outlive it. For the two switches a second click is the undo.
        const struct {
            const char *what;
            std::function<void()> change, undo;
        } edits[] = {
            {"server", [&] { Type(dlg.edtOutgoingServer, QStringLiteral("mail.example.org")); },
             [&, server = dlg.edtOutgoingServer->text()] { Type(dlg.edtOutgoingServer, server); }},
            {"port", [&] { Type(dlg.spnOutgoingPort, QStringLiteral("2525")); },
             [&, port = dlg.spnOutgoingPort->text()] { Type(dlg.spnOutgoingPort, port); }},
            {"encryption (the port follows)", [&] { Click(dlg.chkOutgoingSSL); }, [&] { Click(dlg.chkOutgoingSSL); }},
            {"log-on", [&] { Click(dlg.chkOutgoingAuth); }, [&] { Click(dlg.chkOutgoingAuth); }},
        };
        const QString own = QStringLiteral("Your own settings: check them with \"Test Settings\" and click OK to "
                                           "use them.");
        // The rows share one dialog, so each has to leave the proposal fully restored; an undo
        // that missed a box would make the rows after it fail too.
        for (const auto &e : edits) {
            SCOPED_TRACE(e.what);
            e.change();
            EXPECT_EQ(dlg.lblProposed->text(), own);
            e.undo();
            EXPECT_FALSE(dlg.lblProposed->isHidden());
            EXPECT_EQ(dlg.lblProposed->text(), note);
        }
        // All at once, as the walker did: port, encryption and log-on.
        Type(dlg.spnOutgoingPort, QStringLiteral("25"));
        Click(dlg.chkOutgoingSSL);
        Click(dlg.chkOutgoingAuth);
        EXPECT_EQ(dlg.lblProposed->text(), own);
        EXPECT_FALSE(dlg.lblProposed->isHidden());
        if (!mailProgram)
            KeepScreenshot(&dlg, QStringLiteral("mail_account_sending_settings_changed_proposal"));
        // Closes the dialog with the changed values still in its boxes, without going through OK.
        dlg.reject();
    }
}

TEST_F(AccountDialogsTest, StationeryListing)
{
    const QString root = dir.path() + QStringLiteral("/stationery");
    // A mix of names to be listed and left out: two pages, a blank page, a "~" copy, a text file,
    // a subfolder with a page and a "~" folder with a page.
    for (const char *name : {"Clouds.htm", "Plain.html", "blank.htm", "~Draft.htm", "notes.txt", "Seasons/Winter.htm",
                             "~old/Gone.htm"})
        WriteTestFile(root + QLatin1Char('/') + QLatin1String(name), "<p>x</p>");
    // Of these the top level yields four entries: the "none" entry, Clouds.htm, Plain.html and,
    // after the files, the folder Seasons. The page inside Seasons is not listed here, and with an
    // empty own list there is no entry for the user's own stationery.
    const QStringList top = StationeryEntries(root, root, {});
    EXPECT_EQ(top, (QStringList{StationeryNoneEntry, root + QStringLiteral("/Clouds.htm"),
                                root + QStringLiteral("/Plain.html"), root + QStringLiteral("/Seasons")}));
    const QStringList own{QStringLiteral("/x/a.htm")};
    // With a stationery of the user's own, its entry comes second, right after "none". value(1)
    // gives an empty string for a list that is too short, so a missing entry fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(StationeryEntries(root, root, own).value(1), StationeryOwnEntry);
    // Inside a subfolder the second place belongs to the way back to the parent. The entry for the
    // user's own stationery is not offered there, although own is passed in.
    EXPECT_EQ(StationeryEntries(root + QStringLiteral("/Seasons"), root, own),
              (QStringList{StationeryNoneEntry, StationeryParentEntry, root + QStringLiteral("/Seasons/Winter.htm")}));
    EXPECT_EQ(StationeryEntries(StationeryOwnEntry, root, own), (QStringList{StationeryNoneEntry, own.first()}));
    EXPECT_EQ(StationeryParentOf(StationeryOwnEntry, root), root) << "back to the stationery folder, not its parent";
}

// Follows the picker from a missing folder, through moving about and adding files, to a choice
// handed back to a caller. The first two pickers live in scopes of their own, so they are gone
// before the next one opens.
TEST_F(AccountDialogsTest, StationeryPickerNavigatesAddsAndChooses)
{
    // Without a stationery folder: the message and an empty list.
    {
        // Having no stationery folder does not keep the picker from opening: the message comes as
        // it is shown, and OK then refuses because nothing is selected. That first message is
        // still in the prompter, hence last() for the second one.
        StationeryDialog dlg;
        dlg.show();
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a stationery folder!")});
        EXPECT_EQ(dlg.lbxFiles->count(), 0);
        Click(dlg.btnOK);
        EXPECT_EQ(prompter.messages().last(), QStringLiteral("You have not made a selection."));
        EXPECT_TRUE(dlg.isVisible());
    }
    const QString root = dir.path() + QStringLiteral("/stationery");
    WriteTestFile(root + QStringLiteral("/Clouds.htm"), "<p>Clouds above</p>");
    WriteTestFile(root + QStringLiteral("/Seasons/Winter.htm"), "<p>Snow</p>");
    // Lies outside the stationery folder, so these two pages can enter the picker only by being
    // added as the user's own.
    const QString mine = dir.path() + QStringLiteral("/mine");
    WriteTestFile(mine + QStringLiteral("/Logo.html"), "<p>Logo</p>");
    WriteTestFile(mine + QStringLiteral("/Letter.htm"), "<p>Letter</p>");
    Options().edtStationeryFolder = root;
    Options().SetDefaultStationeryFile(root + QStringLiteral("/Clouds.htm"));

    prompter.clear();
    {
    StationeryDialog dlg;
    dlg.show();
    EXPECT_EQ(dlg.Selected(), root + QStringLiteral("/Clouds.htm")) << "the default stationery is selected";
    EXPECT_TRUE(dlg.wbPreview->toPlainText().contains(QStringLiteral("Clouds above")));
    KeepScreenshot(&dlg, QStringLiteral("stationery"));

    // A folder entry navigates instead of closing.
    dlg.lbxFiles->setCurrentRow(dlg.lbxFiles->count() - 1);
    // Folders are listed after the files, so the last row is Seasons. A folder can be selected
    // like a file; it is OK that treats it differently.
    EXPECT_EQ(dlg.Selected(), root + QStringLiteral("/Seasons"));
    Click(dlg.btnOK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.CurrentFolder(), root + QStringLiteral("/Seasons"));
    EXPECT_EQ(dlg.lbxFiles->item(1)->text(), StationeryParentEntry);

    // Adding two HTML files and a text file keeps the HTML files and shows
    // the user's own stationery with the last one selected.
    prompter.answerFiles({mine + QStringLiteral("/Logo.html"), mine + QStringLiteral("/Letter.htm"),
                          dir.path() + QStringLiteral("/notes.txt")});
    Click(dlg.btnAdd);
    EXPECT_EQ(dlg.CurrentFolder(), StationeryOwnEntry);
    // The list is sorted, with Letter before Logo, although Logo was picked first. The selection
    // goes to Letter.htm as the last page added, even though it is not the last one in the list.
    EXPECT_EQ(dlg.OwnStationery(),
              (QStringList{mine + QStringLiteral("/Letter.htm"), mine + QStringLiteral("/Logo.html")}));
    EXPECT_EQ(dlg.Selected(), mine + QStringLiteral("/Letter.htm"));
    EXPECT_FALSE(dlg.btnRemove->isHidden());
    // "< None >" is a choice and closes the picker.
    dlg.lbxFiles->setCurrentRow(0);
    EXPECT_EQ(dlg.Selected(), StationeryNoneEntry);
    Click(dlg.btnOK);
    EXPECT_FALSE(dlg.isVisible()) << "< None > is a choice";
    }

    // The own list is kept for the next picker.
    QString chosen;
    // Starts as true so that the false expected at the end must have been written by the call.
    bool useAsDefault = true;
    // RunStationeryDialog does not return until its dialog is closed, so the clicks are queued
    // beforehand. The timer fires once the dialog's event loop runs and finds the dialog as the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<StationeryDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Closes the dialog when this function is left, even through a failed check that returns
        // early. Without it the modal call below would keep waiting and the test would hang.
        const auto closeAnyway = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        EXPECT_EQ(d->OwnStationery().size(), 2);
        // Row 1 means two things in turn. At the top it is the entry for the user's own
        // stationery, and OK opens that list; there row 1 is Letter.htm, after "none" in row 0,
        // and the second OK chooses it and closes the dialog.
        d->lbxFiles->setCurrentRow(1);
        EXPECT_EQ(d->Selected(), StationeryOwnEntry);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
        d->lbxFiles->setCurrentRow(1);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(RunStationeryDialog(false, chosen, useAsDefault));
    EXPECT_EQ(chosen, mine + QStringLiteral("/Letter.htm"));
    EXPECT_FALSE(useAsDefault);
}

// "Get More Stationery..." opens the maker's stationery page in the web
// browser; a browser that does not start is reported.
TEST_F(AccountDialogsTest, StationeryPickerOpensTheDownloadPage)
{
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop(&ProgramServices::desktop, &desktop);
    // A reference to the desktop's own list, so addresses recorded by later clicks show up here
    // without asking again.
    const QList<QUrl> &opened = desktop.openedUrls;
    Options().edtStationeryFolder = dir.path();
    StationeryDialog dlg;
    dlg.show();
    ASSERT_FALSE(dlg.btnGetMore->isHidden());
    EXPECT_EQ(dlg.btnGetMore->text(), QStringLiteral("Get More Stationery..."));
    Click(dlg.btnGetMore);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.orvelt.com/vandorrelay/stationery/"))});
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(dlg.isVisible()) << "the picker stays open";

    // From now on the desktop reports that opening failed. The same click must then lead to a
    // message, and the picker must stay open as before.
    desktop.opens = false;
    Click(dlg.btnGetMore);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Error encountered launching your web browser")});
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(AccountDialogsTest, SingleAddressDialog)
{
    struct Case {
        QString email;
        ModalResult answer;
        QString message;
        bool closes;
    };
    const QString odd = QStringLiteral("The e-mail address that you specified does not appear to be valid.  Are you sure "
                                       "you want to use it?");
    // The four ways through OK: an empty address is refused outright; "nobody" is questioned, and
    // stays with No or is accepted with Yes; a well-formed address passes without a word. An empty
    // message in a row means that no prompt may appear at all.
    for (const Case &c : {Case{QString(), mrOK, QStringLiteral("You have not specified an e-mail address."), false},
                          Case{QStringLiteral("nobody"), mrNo, odd, false},
                          Case{QStringLiteral("nobody"), mrYes, odd, true},
                          Case{QStringLiteral("ann@example.com"), mrOK, QString(), true}}) {
        prompter.clear();
        prompter.answer(c.answer);
        AskAddressDialog dlg;
        dlg.show();
        dlg.edtEmailAddress->setText(c.email);
        Click(dlg.btnOK);
        EXPECT_EQ(prompter.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.email.toStdString();
        EXPECT_EQ(dlg.isVisible(), !c.closes) << c.email.toStdString();
    }
    // Through the settings: the prompt shows without accelerators.
    SmtpAddress address = MakeSmtpAddress(QString(), QStringLiteral("Ann"));
    // AskEmailAddress below blocks until its dialog is closed, so the timer has to be started
    // first. As in the stationery test, the guard closes the dialog if a check returns early.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<AskAddressDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        const auto closeAnyway = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Specify Email Address"));
        // The prompt is passed as "Your &reply address:"; the "&" that marks an accelerator key
        // must be gone from the label.
        EXPECT_EQ(d->lblMessage->text(), QStringLiteral("Your reply address:"));
        EXPECT_EQ(d->edtEmailName->text(), QStringLiteral("Ann"));
        KeepScreenshot(d, QStringLiteral("askemail"));
        d->edtEmailAddress->setText(QStringLiteral("ann@example.com"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Options().AskEmailAddress(QStringLiteral("Your &reply address:"), address));
    // address works in both directions: the name Ann went in and filled its box, and the typed
    // address came back beside the unchanged name.
    EXPECT_EQ(address.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(address.Name, QStringLiteral("Ann"));
}

// "Specify E-mail Addresses...": the buttons in their order, "Paste" from the
// clipboard, "Load from File..." appending the file's valid addresses.
TEST_F(AccountDialogsTest, AddressListDialogPastesAndLoadsAddresses)
{
    AddressListDialog dlg;
    dlg.memEmailList->setPlainText(QStringLiteral("first@example.com"));
    dlg.show();
    QList<QPushButton *> buttons = dlg.findChildren<QPushButton *>();
    // findChildren gives the buttons in the order they were attached, which need not be the order
    // on screen. Sorting by x gives the visible order from left to right, which needs the dialog
    // shown first so that the layout has placed them.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList order;
    for (QPushButton *b : buttons)
        order << b->text();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Clear All"), QStringLiteral("Paste"), QStringLiteral("Load from File..."),
                                  QStringLiteral("OK"), QStringLiteral("Cancel")}));
    KeepScreenshot(&dlg, QStringLiteral("askemaillist"));

    // Paste: at the cursor; with no text on the clipboard, a message.
    QApplication::clipboard()->setText(QStringLiteral("\npasted@example.com"));
    // setPlainText leaves the cursor at the start of the text, so it is moved to the end;
    // otherwise the paste would land before the first address. The copied text begins with a line
    // break and so gets a line of its own.
    dlg.memEmailList->moveCursor(QTextCursor::End);
    Click(dlg.btnPaste);
    EXPECT_EQ(dlg.memEmailList->toPlainText(), QStringLiteral("first@example.com\npasted@example.com"));
    EXPECT_TRUE(prompter.calls().isEmpty());
    QApplication::clipboard()->clear();
    Click(dlg.btnPaste);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Clipboard does not contain text!")});
    EXPECT_EQ(dlg.memEmailList->toPlainText(), QStringLiteral("first@example.com\npasted@example.com"));

    // Load from File: valid addresses appended as "Name <address>", the rest left out.
    const QString good = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(WriteTextFile(good, QStringLiteral("\"Smith, Ann\" <ann@example.com>\r\nnot-an-address\r\n\r\n"
                                                   "bob@example.org\r\n")));
    const QString none = dir.filePath(QStringLiteral("none.txt"));
    ASSERT_TRUE(WriteTextFile(none, QStringLiteral("nothing here\r\nhalf@\r\n")));
    const QString noText =
        QStringLiteral("No valid e-mails were found in the specified file (each address must be on a separate line).");
    const QString before = dlg.memEmailList->toPlainText();
    // Each row gives the chosen file, the text expected to be added and the message expected. In
    // the last three rows and in the first, at most one of the two is filled, so a failed load
    // must leave the list as it was.
    const struct {
        const char *what;
        QString file;   // empty: the chooser cancelled
        QString appended;
        QString message;
    } rows[] = {
        {"cancelled", QString(), QString(), QString()},
        {"two valid lines", good, QStringLiteral("\nAnn Smith <ann@example.com>\nbob@example.org"), QString()},
        {"no valid line", none, QString(), noText},
        {"a file that cannot be read", dir.filePath(QStringLiteral("missing.txt")), QString(),
         QStringLiteral("An error was encountered loading your file.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        prompter.clear();
        // Puts the starting text back, so that a row does not build on the addresses loaded by the
        // one before it.
        dlg.memEmailList->setPlainText(before);
        if (row.file.isEmpty())
            prompter.answerCancel();
        else
            prompter.answerText(row.file);
        Click(dlg.btnLoadFromFile);
        ASSERT_FALSE(prompter.calls().isEmpty());
        // The file chooser comes first in the record; a message about the file's contents can only
        // follow it.
        EXPECT_EQ(prompter.calls().first().what, QStringLiteral("open"));
        EXPECT_EQ(prompter.calls().first().filter, QStringLiteral("Text Files (*.csv,*.txt)|*.csv;*.txt"));
        EXPECT_EQ(dlg.memEmailList->toPlainText(), before + row.appended);
        EXPECT_EQ(prompter.messages(), row.message.isEmpty() ? QStringList() : QStringList{row.message});
        // Has to hold after a cancelled or failed load as well: a list whose updates stayed
        // switched off would no longer repaint.
        EXPECT_TRUE(dlg.memEmailList->updatesEnabled());
    }
    // Into an empty list the first address takes the first line.
    prompter.clear();
    Click(dlg.btnClearAll);
    prompter.answerText(good);
    Click(dlg.btnLoadFromFile);
    // Compare the "two valid lines" row, where the added text begins with a line break. Here the
    // list was emptied first, so no blank line may come before Ann Smith.
    EXPECT_EQ(dlg.memEmailList->toPlainText(), QStringLiteral("Ann Smith <ann@example.com>\nbob@example.org"));
}

TEST_F(AccountDialogsTest, AddressChangeDialogFocusesWhatIsMissing)
{
    for (const bool filled : {false, true}) {
        ChangeAddressDialog dlg;
        // Filled before show(), because which box gets the focus depends on what is empty when the
        // dialog appears: the old address if it is missing, otherwise the new one.
        dlg.edtOldAddress->setText(filled ? QStringLiteral("old@example.com") : QString());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Update E-mail Address"));
        EXPECT_EQ(dlg.focusWidget(), filled ? dlg.edtNewAddress : dlg.edtOldAddress);
        if (filled)
            KeepScreenshot(&dlg, QStringLiteral("changeaddress"));
        dlg.edtNewAddress->setText(QStringLiteral("anything"));
        Click(dlg.btnOK);
        EXPECT_FALSE(dlg.isVisible()) << "no checks: the caller acts";
        EXPECT_EQ(dlg.result(), int(mrOK));
    }
}

} // namespace

namespace {

TEST_F(AccountDialogsTest, AboutBoxLayoutAndLinks)
{
    QPixmap picture(416, 173);
    picture.fill(QColor(0x00, 0x00, 0x51));
    AboutBox dlg(picture);
    int webSite = 0;
    dlg.OnWebSite = [&webSite] { ++webSite; };
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop(&ProgramServices::desktop, &desktop);
    const QList<QUrl> &opened = desktop.openedUrls;
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("about"));
    // The picture is 416 by 173, so the dialog takes its width and adds 216 - 173 = 43 pixels
    // below it. The Close button sits in that strip, from 180 to 208.
    EXPECT_EQ(dlg.size(), QSize(416, 216));
    EXPECT_EQ(dlg.lblVersion->pos(), QPoint(163, 82));
    // The shadow is a second label with the same text, one pixel to the right and one down.
    // Whoever moves or rewrites one of the labels has to do the same with the other.
    EXPECT_EQ(dlg.lblVersionShadow->pos(), QPoint(164, 83));
    EXPECT_TRUE(dlg.lblVersion->text().contains(GetAppProductVersion()));
    EXPECT_EQ(dlg.lblVersionShadow->text(), dlg.lblVersion->text());
    EXPECT_EQ(dlg.btnClose->geometry(), QRect(329, 180, 78, 28));
    // The signal is sent directly, so the test need not hit the link's text with the mouse.
    Q_EMIT dlg.lnkWebSite->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(webSite, 1);
    Q_EMIT dlg.lnkEmail->linkActivated(QStringLiteral("#"));
    // Exactly one address was opened after both links were followed, and it is the mailto one. The
    // web site link went to the OnWebSite callback alone and did not open anything itself.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("mailto"));
    Click(dlg.btnClose);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(mrOK));
}

// Needs no fixture, since the decision depends on nothing but the address passed in.
TEST(HelpLinksTest, WhereAFollowedLinkLeads)
{
    struct Case {
        QString url;
        HelpLinkActionKind action;
        QString topic;
    };
    // The manual's address is tried in capitals, so the comparison must ignore letter case. The
    // manual and the tutorial lead to topics of the local help, other web addresses to the
    // browser, and a local file is loaded in the page itself.
    for (const Case &c : {Case{MakerManualUrl.toUpper(), HelpLinkActionKind::ShowTopic, QStringLiteral("index1.htm")},
                          Case{MakerTutorialUrl, HelpLinkActionKind::ShowTopic, QStringLiteral("index60.htm")},
                          Case{QStringLiteral("https://example.com/page"), HelpLinkActionKind::OpenInBrowser, QString()},
                          Case{QStringLiteral("http://example.com/"), HelpLinkActionKind::OpenInBrowser, QString()},
                          Case{QStringLiteral("file:///opt/vandor/help/index26.htm"), HelpLinkActionKind::LoadHere,
                               QString()}}) {
        // Fresh for each address, so a topic left by an earlier one cannot hide that a later link
        // set none.
        QString topic;
        EXPECT_EQ(HelpLinkAction(QUrl(c.url), topic), c.action) << c.url.toStdString();
        EXPECT_EQ(topic, c.topic) << c.url.toStdString();
    }
}

// The help page keeps showing its local page when a web link is followed, and
// says so when no browser opens it.
TEST_F(AccountDialogsTest, HelpPageShowsTheWelcomePageAndSendsWebLinksOut)
{
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop(&ProgramServices::desktop, &desktop);
    const QList<QUrl> &opened = desktop.openedUrls;
    HelpPage help;
    help.resize(640, 480);
    help.show();
    // Set up before the page is loaded, so that the signal cannot be missed however quickly
    // loading ends.
    QSignalSpy loaded(qobject_cast<QWebEngineView *>(help.view()), &QWebEngineView::loadFinished);
    help.ShowWelcomePage();
    const QUrl welcome = help.LoadedUrl();
    EXPECT_TRUE(welcome.toLocalFile().endsWith(QStringLiteral("Welcome.html")));
    // wait() returns as soon as the page is loaded; the minute is merely the upper limit for a
    // slow start of the web engine.
    ASSERT_TRUE(loaded.wait(60000));
    KeepScreenshot(&help, QStringLiteral("help"));
    QStringList topics;
    help.OnShowTopic = [&topics](const QString &topic) { topics << topic; };
    // Two links with two outcomes: the news page goes out to the desktop, while the manual's
    // address becomes the topic index1.htm for the callback. The page shown stays the welcome page
    // in both cases.
    help.HandleLink(QUrl(QStringLiteral("https://example.com/news")));
    help.HandleLink(QUrl(MakerManualUrl));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/news"))});
    EXPECT_EQ(topics, QStringList{QStringLiteral("index1.htm")});
    EXPECT_EQ(help.LoadedUrl(), welcome);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // A desktop without a web browser: the user is told.
    desktop.opens = false;
    help.HandleLink(QUrl(QStringLiteral("https://example.com/news")));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered opening the following site: "
                                                              "\r\n\r\nhttps://example.com/news")});
    EXPECT_EQ(help.LoadedUrl(), welcome);
}


// The account dialogs of the Options: the port follows the encryption
// switch from a usual port (POP3 110 and 995, SMTP 25 and 465, the mail
// account's outgoing server likewise); SMTP's submission port and a typed
// port stay.
TEST_F(AccountDialogsTest, PortsFollowTheEncryption)
{
    {
        PopSettingsDialog dlg;
        // Starts from the default account, on port 110 without encryption, so the first click must
        // give 995 and the second must lead back to 110.
        dlg.SetAccount(DefaultPopServerSettings());
        dlg.show();
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 995);
        KeepScreenshot(&dlg, QStringLiteral("pop_settings_ssl"));
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 110);
        // The number stays the same, but typing it makes it the user's own choice. The next click
        // therefore leaves 110 alone, where the same click moved it to 995 before.
        Type(dlg.spnPort, QStringLiteral("110"));
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 110) << "typed by the user";
    }
    {
        Options().SmtpServer.Port = 25;
        Options().SmtpServer.UseSSL = false;
        SmtpSettingsDialog dlg;
        dlg.show();
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 465);
        KeepScreenshot(&dlg, QStringLiteral("smtp_settings_ssl"));
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 25);
        // Set by the program and not typed, so it is the number itself that keeps it in place: 587
        // is not one of the ports that the switch moves.
        dlg.spnPort->SetValue(587);
        Click(dlg.chkSSL);
        EXPECT_EQ(dlg.spnPort->Value(), 587);
    }
    {
        ImapServerSettings account;
        account.Server = QStringLiteral("imap.example.org");
        MailAccountSending sending;
        // Starts at the encrypted end, on port 465, so the first click goes down to 25 and the
        // second back up. The two blocks above take the opposite way.
        sending.Outgoing = MakeSmtpServerSettings(QStringLiteral("smtp.example.org"), true, QString(), QString(), true,
                                                  465);
        ImapAccountDialog dlg(account, sending);
        dlg.show();
        Click(dlg.chkOutgoingSSL);
        EXPECT_EQ(dlg.spnOutgoingPort->Value(), 25);
        Click(dlg.chkOutgoingSSL);
        EXPECT_EQ(dlg.spnOutgoingPort->Value(), 465);
        KeepScreenshot(&dlg, QStringLiteral("mail_account_sending_ssl"));
    }
}


// The folder picker of the Options' "Select..." buttons, on an IMAPS account
// whose certificate the user does not trust: every try asks again, and the
// empty list says why.
TEST_F(AccountDialogsTest, TheOptionsFolderPickerAsksAgainAboutAnUntrustedCertificate)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    // With no additional certificate authorities set, the test server's certificate is not
    // accepted by itself, and the user has to be asked.
    ImapClient::SetDefaultAdditionalCaCertificates({});
    ImapClient::SetDefaultTimeouts(30000, 60000);
    LiveSettings &o = Options();
    o.RetrieveMethod = RetrievalMethod::ImapAccount;
    o.ImapServer.Server = QStringLiteral("127.0.0.1");
    o.ImapServer.Port = dovecot.ImapsPort();
    o.ImapServer.UseSSL = true;
    o.ImapServer.UserName = dovecot.UserName();
    o.ImapServer.Password = dovecot.Password();
    // Made once for both rounds. If the refusal were remembered after the first try, the second
    // round would count no certificate question and fail.
    ProgramOptionsDialogHost options;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QString said;
        QTimer::singleShot(0, [&said] {
            auto *picker = qobject_cast<MailFolderPickerDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            // Calls the picker's timer handler directly instead of waiting for it to fire. The
            // folders are read within this call, so the label can be checked on the next line.
            picker->tmrLoadFoldersTimer();
            said = picker->lblLoadError->isHidden() ? QString() : picker->lblLoadError->text();
            picker->reject();
        });
        prompter.clear();   // no answer: the certificate is not trusted
        QString folder = QStringLiteral("Inbox");
        EXPECT_FALSE(options.SelectMailAccountFolder(QStringLiteral("Select the mail account folder"), true, folder));
        // The record was cleared at the start of the round, so this means exactly one question for
        // each try.
        EXPECT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(said, QStringLiteral("The folders of your mail account were not read: you did not trust the "
                                       "certificate of its IMAP server."));
        EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);
        // The folder name is passed in and may be replaced by a choice; a picker that was closed
        // without one must leave it as it was.
        EXPECT_EQ(folder, QStringLiteral("Inbox"));
    }
}

} // namespace
