/*
 * Builds and runs the dialogs for the mail servers and for retrieving and sending mail. The
 * dialogs are filled from Options(), or from values handed in; on OK, FormCloseQuery checks the
 * entries and, in the dialogs that store for themselves, writes them back, while EditPOPSettings
 * does the storing for the POP dialog. "Test Settings" tries the entries as they stand in the
 * boxes, before they are stored. The dialogs based on ServerDetailsDialog also undo, unless closed
 * with OK, the certificate trust given while they were open. The Run routines show a dialog
 * modally and return whether it ended with OK.
 */
#include "settings/ui/MailAccountDialogs.h"
#include "settings/HelpTopics.h"
#include "mail/MailProgramAccounts.h"
#include "mail/MailAccount.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Pop3Client.h"
#include "platform/SmtpClient.h"
#include "platform/Text.h"
#include "platform/TlsTrust.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/SmtpAccount.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include "settings/ui/SettingsControls.h"
#include <QCheckBox>
#include <functional>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QRadioButton>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {
// Makes a number box with its limits, object name and a fixed width, so that the boxes of these
// dialogs line up. The parent passed in has to be the group box or dialog that lays the box out.
SpinEdit *Spin(const char *name, int lo, int hi, QWidget *parent)
{
    auto *s = Named(new SpinEdit(parent), name);
    s->SetMinValue(lo);
    s->SetMaxValue(hi);
    s->setFixedWidth(70);
    return s;
}

// The suggestions of the editable "Identify Sending Software as" box. Keep the first entry first:
// AdvancedSendingDialog shows it when the stored name is empty. "< None >" is also written out
// there, so a change of its wording has to be made in both places.
const QStringList XMailerItems{QStringLiteral("Vandor Relay %VERSION%"),
                               QStringLiteral("Microsoft Office Outlook, Build 11.0.5510"),
                               QStringLiteral("Microsoft Outlook Express 6.00.2800.1409"), QStringLiteral("< None >")};

// The OK and Cancel row of an account dialog with "Test Settings" first: the
// test runs under the hourglass and its outcome is shown (Failed followed by
// the error, which says itself whether the connection or the log-on failed,
// and a full stop).
// Test Settings with no server to test says so, as OK does, and puts the
// cursor in the server box; it tries no connection to an empty name.
QHBoxLayout *TestOkCancelButtons(DialogBase *Dialog, GlyphButton *&Test, GlyphButton *&OK, GlyphButton *&Cancel,
                                 const std::function<bool(QString &)> &Run, const QString &Succeeded,
                                 const QString &Failed, QLineEdit *Server, const QString &NoServer)
{
    auto *h = OkCancelButtons(Dialog, OK, Cancel);
    Test = NamedButton(QStringLiteral("Test Settings"), "btnTest", Dialog);
    h->insertWidget(0, Test);
    // The texts and Run are captured by value because the click comes long after this call has
    // returned and its reference parameters are gone. The dialog is the connection's context, so
    // the handler ends with it.
    QObject::connect(Test, &QPushButton::clicked, Dialog, [Run, Succeeded, Failed, Server, NoServer] {
        // A null Server skips this check and goes straight to the test. A box holding only blanks
        // counts as empty.
        if (Server && Trim(Server->text()).isEmpty()) {
            ShowInfo(NoServer);
            Server->setFocus();
            return;
        }
        QString error;
        // The hourglass is given back before the outcome is shown; otherwise the message box would
        // wait for the user under a busy cursor.
        Hourglass hourglass = ShowHourglass();
        const bool ok = Run(error);
        hourglass.reset();
        // The failure is a sentence too: closed with a full stop unless the
        // error's own words end one.
        const bool closed = error.endsWith(QLatin1Char('.')) || error.endsWith(QLatin1Char('!')) ||
                            error.endsWith(QLatin1Char('?'));
        if (ok)
            ShowInfo(Succeeded);
        else
            ShowError(Failed + error + (closed ? QString() : QStringLiteral(".")));
    });
    return h;
}
}

// Compares every field that makes up the log-on, letter case included, so "Mail" and "mail" count
// as two servers. EditPOPSettings relies on it to tell whether the log-in account is still the
// retrieval account; a field added to the account and left out here would be lost when the one
// overwrites the other.
bool SamePopAccount(const PopServerSettings &a, const PopServerSettings &b)
{
    return a.Server == b.Server && a.Port == b.Port && a.UserName == b.UserName && a.Password == b.Password &&
           a.UseSSL == b.UseSSL;
}

// ---- Test connections -------------------------------------------------------------------

bool TestPopAccount(const PopServerSettings &account, QString &error)
{
    // Names the routine in the log lines below. The log gets the server name and the error text,
    // not the user name or password.
    const Routine routine("TestPopAccount");
    Pop3Client client;
    client.Settings.Host = account.Server;
    // A port of 0 or less means none was entered and becomes 110, the standard POP3 port; 995, for
    // example, is used as it is. The trust scope below takes the host and port from the client's
    // settings, so it names the port really used.
    client.Settings.Port = quint16(account.Port > 0 ? account.Port : 110);
    client.Settings.UserName = account.UserName;
    client.Settings.Password = account.Password;
    client.Settings.UseTls = account.UseSSL;
    Log(routine, QStringLiteral("Connecting to POP Server: ") + account.Server);
    // A certificate trusted here belongs to the account being set up.
    const TlsTrust::ScopedAccountUnderTest underTest(QStringLiteral("POP3"), QStringLiteral("POPServer"),
                                                     client.Settings.Host, client.Settings.Port);
    // An exception from Connect or from Quit makes the test fail, with its text handed back in
    // error. On success error is left as it was, so callers go by the return value.
    try {
        client.Connect();
        client.Quit();
    } catch (const std::exception &e) {
        error = ErrorText(e);
        Log(routine, QStringLiteral("Test failed: ") + error);
        return false;
    }
    return true;
}

// Serves both the SMTP dialog and the mail account dialog. The time-out is a parameter because the
// SMTP dialog passes the value in its box, which is not stored yet, while the mail account dialog
// passes the stored one.
bool TestSmtpAccount(const SmtpServerSettings &account, int timeoutSeconds, QString &error)
{
    const Routine routine("TestSmtpAccount");
    SmtpClient client;
    // The resolved account is kept in a variable since the client, the log line and the trust
    // scope must all name the same host and port.
    const SmtpClient::Account a = SmtpClientAccount(account, timeoutSeconds, Options().SMTPServerHELOName);
    client.SetAccount(a);
    Log(routine, QStringLiteral("Connecting to SMTP Server: ") + a.Host);
    // Held to the end of the function, so that it covers the connection attempt below, as in
    // TestPopAccount.
    const TlsTrust::ScopedAccountUnderTest underTest(QStringLiteral("SMTP"), QStringLiteral("SmtpServer"), a.Host,
                                                     a.Port);
    // This client reports a failure through its return value and LastError(), where the POP test
    // above catches an exception.
    if (!client.Connect()) {
        error = client.LastError();
        Log(routine, QStringLiteral("Test failed: ") + error);
        return false;
    }
    client.Disconnect();
    return true;
}

// ---- Trust given in an account dialog ---------------------------------------------------------

void ServerDetailsDialog::showEvent(QShowEvent *event)
{
    // A dialog can get more than one show event, for instance when its window is restored after
    // being minimised. Taking the snapshot only once keeps the state from before the first test; a
    // later one would already hold certificates trusted in the meantime.
    if (!m_trustAtShow)
        m_trustAtShow.emplace();
    DialogBase::showEvent(event);
}

// Ends the snapshot taken at show: with OK the trust given meanwhile stays, with any other result
// it is put back to what it was. Resetting the optional makes a second call do nothing and lets
// the next show take a fresh snapshot.
void EndTrustSnapshot(std::optional<TrustedCertificatesSnapshot> &Snapshot, int Result)
{
    if (!Snapshot)
        return;
    if (Result != mrOK)
        Snapshot->Restore();
    Snapshot.reset();
}

// The base class goes first because closing can be refused, in which case the dialog stays
// visible. The snapshot must then live on: if a refused OK ended it, a later Cancel would have
// nothing to restore.
void ServerDetailsDialog::done(int result)
{
    DialogBase::done(result);
    if (!isVisible())
        EndTrustSnapshot(m_trustAtShow, result);
}

// ---- POP ------------------------------------------------------------------------------

PopSettingsDialog::PopSettingsDialog(QWidget *parent) : ServerDetailsDialog(parent)
{
    setObjectName(QStringLiteral("dlgPopSettings"));
    setWindowTitle(QStringLiteral("POP Server Details"));
    auto *v = new QVBoxLayout(this);
    chkUseDefaultPOP = Named(new QCheckBox(QStringLiteral("Use same account settings as for message retrieval"), this),
                             "chkUseDefaultPOP");
    // Hidden unless EditPOPSettings offers the choice. The click handler and FormCloseQuery take a
    // hidden box to mean that there is no such choice, whatever its tick says.
    chkUseDefaultPOP->hide();
    lblSpecify = Named(new QLabel(QStringLiteral("Specify the settings of your POP mail server:"), this), "lblSpecify");
    v->addWidget(chkUseDefaultPOP);
    v->addWidget(lblSpecify);
    // Creates the five boxes and fills in the member pointers. It has to run before the button row
    // is made, since edtServer is passed there by value and would not yet point to a box.
    AddPopAccountBoxes(v, this, "", edtServer, spnPort, edtUserName, edtPassword, chkSSL);
    chkPOPShowErrs = Named(
        new QCheckBox(QStringLiteral("Display an error when unable to connect to the POP Server"), this),
        "chkPOPShowErrs");
    v->addWidget(chkPOPShowErrs);
    // The test calls Account() at the click, so it tries what the boxes hold at that moment rather
    // than the account the dialog was opened with.
    v->addLayout(TestOkCancelButtons(
        this, btnTest, btnOK, btnCancel, [this](QString &error) { return TestPopAccount(Account(), error); },
        QStringLiteral("Vandor Relay connected and logged on to the POP server successfully."),
        QStringLiteral("The test of the POP server failed: "), edtServer,
        QStringLiteral("You have not specified a valid POP server.")));
    edtServer->setMinimumWidth(260);

    connect(chkUseDefaultPOP, &QCheckBox::toggled, this, &PopSettingsDialog::chkUseDefaultPOPClick);
}

// Gathers the box pointers for the shared code that shows and reads an account; SetAccount and
// Account both go through it. The braces fill the members by position, so the order here must
// match PopAccountBoxes.
PopAccountBoxes PopSettingsDialog::Boxes() const { return {edtServer, spnPort, edtUserName, edtPassword, chkSSL}; }

void PopSettingsDialog::SetAccount(const PopServerSettings &account) { Boxes().Show(account); }

PopServerSettings PopSettingsDialog::Account() const { return Boxes().Entered(); }

void PopSettingsDialog::chkUseDefaultPOPClick()
{
    // isHidden, not isVisible: before the dialog itself is shown isVisible is false for all its
    // children, and EditPOPSettings calls this handler at that point. isHidden is already false
    // once show() was called on the box.
    if (chkUseDefaultPOP->isHidden())
        return;
    const bool on = !chkUseDefaultPOP->isChecked();
    // The casts give the list one element type; a braced list of different widget classes would
    // not compile in a range-for.
    for (QWidget *w : {static_cast<QWidget *>(edtServer), static_cast<QWidget *>(spnPort),
                       static_cast<QWidget *>(edtUserName), static_cast<QWidget *>(edtPassword),
                       static_cast<QWidget *>(chkSSL)})
        w->setEnabled(on);
}

// Decides whether the dialog may close: false keeps it open with the entries as they are. Nothing
// is stored here; EditPOPSettings reads the boxes after exec has returned.
bool PopSettingsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    // With the retrieval account chosen, the boxes are disabled and their contents are not used,
    // so they are not checked either.
    if (!chkUseDefaultPOP->isHidden() && chkUseDefaultPOP->isChecked())
        return true;
    if (Trim(edtServer->text()).isEmpty()) {
        ShowWarning(QStringLiteral("You have not specified a valid POP server."));
        return false;
    }
    if (!Boxes().LogOnGivenOrAccepted())
        return false;
    // The support files matter only for an encrypted connection, so an account without SSL can be
    // accepted when they are missing.
    if (chkSSL->isChecked() && !Services().optionsDialogHost->CheckSSLSupportFiles())
        return false;
    return true;
}

// Edits one of the two POP accounts: the one messages are retrieved from, or the one used to log
// in before sending by SMTP. Cancel changes nothing. The account is a reference and may be the
// very object in Options(), as it is when SmtpSettingsDialog calls this, so the order of the
// assignments below matters.
void EditPOPSettings(QWidget *parent, PopServerSettings &account, bool retrievalAccount, bool offerSameAsRetrieval)
{
    LiveSettings &o = Options();
    PopSettingsDialog dlg(parent);
    dlg.chkPOPShowErrs->setChecked(o.POPShowConnectionErrors);
    dlg.SetAccount(account);
    // The retrieval account cannot be offered as "same as" itself, so the tick box appears just
    // for the other account, and then only if the caller allows it.
    const bool offered = !retrievalAccount && offerSameAsRetrieval;
    if (offered) {
        dlg.lblSpecify->hide();
        dlg.chkUseDefaultPOP->show();
        dlg.chkUseDefaultPOP->setChecked(SamePopAccount(o.AuthenticatePopServer, o.PopServer));
        // setChecked emits toggled only when the state changes, so the handler is called directly
        // as well; the boxes then suit the tick in either case.
        dlg.chkUseDefaultPOPClick();
    }
    if (dlg.exec() != mrOK)
        return;
    o.POPShowConnectionErrors = dlg.chkPOPShowErrs->isChecked();
    const PopServerSettings entered = dlg.Account();
    if (retrievalAccount) {
        // A log-in account that was the same as the retrieval account follows it to the new
        // values; one that differs is left alone. Compare before anything is assigned: once
        // PopServer holds the new values, two accounts that were equal would look different. With
        // both on server A and B entered, both become B; with the log-in account on C, it stays C.
        if (SamePopAccount(o.AuthenticatePopServer, o.PopServer))
            o.AuthenticatePopServer = entered;
        account = entered;
        o.PopServer = account;
    } else {
        // With the box ticked the retrieval account is copied, and what stands in the disabled
        // boxes is dropped. It is a copy, not a link: later changes reach it through the
        // comparison in the branch above.
        account = (offered && dlg.chkUseDefaultPOP->isChecked()) ? o.PopServer : entered;
    }
    // A log-in account with no server takes over the retrieval account, so that setting up
    // retrieval for the first time fills both.
    if (o.AuthenticatePopServer.Server.isEmpty())
        o.AuthenticatePopServer = o.PopServer;
}

// ---- SMTP -------------------------------------------------------------------------------

SmtpSettingsDialog::SmtpSettingsDialog(QWidget *parent) : ServerDetailsDialog(parent)
{
    setObjectName(QStringLiteral("dlgSMTPSettings"));
    setWindowTitle(QStringLiteral("SMTP Settings"));
    const LiveSettings &o = Options();
    auto *v = new QVBoxLayout(this);
    auto *details = new QGroupBox(QStringLiteral("SMTP Server Details"), this);
    auto *g = new QGridLayout(details);
    // The boxes have the group box as parent, but the member pointers belong to the dialog;
    // Boxes() needs all eight of them set before the first Show or UpdateEnabled.
    edtServer = Named(new QLineEdit(details), "edtServer");
    edtServer->setMinimumWidth(240);
    spnPort = Spin("spnPort", 0, 0, details);
    spnTimeOut = Spin("spnTimeOut", 10, 1200, details);
    g->addWidget(new QLabel(QStringLiteral("SMTP Server:"), details), 0, 0);
    g->addWidget(edtServer, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Port (generally this is 25): "), details), 1, 0);
    g->addWidget(spnPort, 1, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Time Out (Seconds):"), details), 2, 0);
    g->addWidget(spnTimeOut, 2, 1, Qt::AlignLeft);
    v->addWidget(details);
    auto *auth = new QGroupBox(QStringLiteral("Authentication"), this);
    // The variable is used again for the second grid; the first one already belongs to its group
    // box.
    g = new QGridLayout(auth);
    chkSMTPAuthentication = Named(new QCheckBox(QStringLiteral("My SMTP Server requires authentication:"), auth),
                                  "chkSMTPAuthentication");
    lblUserName = new QLabel(QStringLiteral("Username:"), auth);
    lblPassword = new QLabel(QStringLiteral("Password:"), auth);
    edtUserName = Named(new QLineEdit(auth), "edtUserName");
    edtPassword = PasswordEdit("edtPassword", auth);
    chkAuthenticateSMTPViaPOP = Named(
        new QCheckBox(QStringLiteral("My SMTP Server requires me to login via POP before sending"), auth),
        "chkAuthenticateSMTPViaPOP");
    btnPOPSettings = NamedButton(QStringLiteral("Specify POP Account Settings..."), "btnPOPSettings", auth);
    chkSSL = Named(new QCheckBox(QStringLiteral("This server requires an encrypted connection (SSL)"), auth), "chkSSL");
    g->addWidget(chkSMTPAuthentication, 0, 0, 1, 2);
    g->addWidget(lblUserName, 1, 0);
    g->addWidget(edtUserName, 1, 1);
    g->addWidget(lblPassword, 2, 0);
    g->addWidget(edtPassword, 2, 1);
    g->addWidget(chkAuthenticateSMTPViaPOP, 3, 0, 1, 2);
    g->addWidget(btnPOPSettings, 4, 1, Qt::AlignLeft);
    g->addWidget(chkSSL, 5, 0, 1, 2);
    v->addWidget(auth);
    auto *links = new QHBoxLayout;
    LinkLabel1 = Named(new QLabel(QStringLiteral("<a href=\"#\">Obtaining your SMTP Settings</a>"), this), "LinkLabel1");
    lnkOutlookSMTP = Named(new QLabel(this), "lnkOutlookSMTP");
    mnuOutlookAccounts = Named(new QMenu(this), "mnuOutlookAccounts");
    links->addWidget(LinkLabel1);
    links->addWidget(lnkOutlookSMTP);
    links->addStretch();
    v->addLayout(links);
    // The time-out is read from its box at the click too, so a longer one can be tried before it
    // is stored.
    v->addLayout(TestOkCancelButtons(
        this, btnTest, btnOK, btnCancel,
        [this](QString &error) { return TestSmtpAccount(Account(), spnTimeOut->Value(), error); },
        QStringLiteral("Vandor Relay connected to the SMTP server successfully."),
        QStringLiteral("The test of the SMTP server failed: "), edtServer,
        QStringLiteral("You have not specified your SMTP server.")));

    // Show.
    Boxes().Show(o.SmtpServer);
    spnTimeOut->SetValue(o.SMTPTimeOut);
    // Logging in through POP needs a POP account, so a stored switch without a POP server shows as
    // off. FormCloseQuery applies the same rule when it stores.
    chkAuthenticateSMTPViaPOP->setChecked(o.AuthenticateSMTPViaPOP && !o.AuthenticatePopServer.Server.isEmpty());
    {
        // The mail programs' accounts that can fill the boxes (the time-out
        // and the POP log-in stay as they are).
        Hourglass hourglass = ShowHourglass();
        // Collects the accounts that have an outgoing server. The link is named after their
        // programs and hidden when there are none. The hourglass lasts until the end of this
        // block.
        QList<MailProgramAccount> offered;
        for (const MailProgramAccount &account : MailProgramAccounts()) {
            if (account.Smtp.Host.isEmpty())
                continue;
            offered << account;
            // Converted here and captured by value, so each menu entry keeps its own settings
            // after the loop's list is gone. Choosing one only fills the boxes; nothing is stored
            // before OK.
            const SmtpServerSettings smtp = SmtpSettingsOf(account);
            connect(mnuOutlookAccounts->addAction(account.Name), &QAction::triggered, this,
                    [this, smtp] { Boxes().Show(smtp); });
        }
        // The label shows rich text, so the program names are escaped: a "<" or "&" in one would
        // otherwise be read as markup.
        lnkOutlookSMTP->setText(QStringLiteral("<a href=\"#\">Get settings from %1...</a>")
                                    .arg(MailProgramsText(offered).toHtmlEscaped()));
        lnkOutlookSMTP->setVisible(!offered.isEmpty());
    }
    // Called once by hand, since the toggled signals are connected only further down and the ticks
    // set above did not reach it.
    UpdateEnabled();
    // Hooked up after the stored server is in the boxes, so filling them above cannot set it off
    // and change the stored port.
    PortFollowsEncryption(chkSSL, spnPort, MailServerKind::Smtp);

    connect(chkSMTPAuthentication, &QCheckBox::toggled, this, &SmtpSettingsDialog::UpdateEnabled);
    connect(chkAuthenticateSMTPViaPOP, &QCheckBox::toggled, this, &SmtpSettingsDialog::UpdateEnabled);
    connect(lnkOutlookSMTP, &QLabel::linkActivated, this, [this] {
        // Opens the menu with its top left corner at the lower left corner of the link, in screen
        // coordinates as popup expects.
        mnuOutlookAccounts->popup(lnkOutlookSMTP->mapToGlobal(QPoint(0, lnkOutlookSMTP->height())));
    });
    connect(LinkLabel1, &QLabel::linkActivated, this,
            [this] { Services().optionsDialogHost->ShowHelpTopic(this, HelpTopics::SmtpSettings); });
    // This account is stored when its own dialog ends with OK, independently of how this one is
    // closed later. "Same as retrieval" is offered only while messages are retrieved by POP,
    // because otherwise that account is not in use.
    connect(btnPOPSettings, &QPushButton::clicked, this, [this] {
        LiveSettings &s = Options();
        EditPOPSettings(this, s.AuthenticatePopServer, false, s.RetrieveMethod == RetrievalMethod::Pop3);
    });
}

// Filled by position as in PopSettingsDialog::Boxes. The two labels are passed along with their
// edits so that the log-on controls can be switched together.
SmtpAccountBoxes SmtpSettingsDialog::Boxes() const
{
    return {edtServer, spnPort, chkSMTPAuthentication, lblUserName, lblPassword, edtUserName, edtPassword, chkSSL};
}

SmtpServerSettings SmtpSettingsDialog::Account() const { return Boxes().Entered(); }

// Keeps the log-on boxes and the POP button in step with the two tick boxes; it runs after the
// boxes are filled and on each toggle.
void SmtpSettingsDialog::UpdateEnabled()
{
    Boxes().EnableLogOn();
    btnPOPSettings->setEnabled(chkAuthenticateSMTPViaPOP->isChecked());
}

// Checks first and stores last: every refusal returns before Options() is touched, so a dialog
// kept open, and then cancelled, leaves the SMTP settings as they were.
bool SmtpSettingsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    if (!Boxes().PasswordGivenOrAccepted())
        return false;
    if (Trim(edtServer->text()).isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified your SMTP server."));
        return false;
    }
    if (chkSSL->isChecked() && !Services().optionsDialogHost->CheckSSLSupportFiles())
        return false;
    LiveSettings &o = Options();
    o.SmtpServer = Account();
    // Ticked but with no POP server set, the switch is stored as off. The server is read from
    // Options() because EditPOPSettings puts it there while this dialog is still open.
    o.AuthenticateSMTPViaPOP = chkAuthenticateSMTPViaPOP->isChecked() && !o.AuthenticatePopServer.Server.isEmpty();
    o.SMTPTimeOut = spnTimeOut->Value();
    return true;
}

// ---- SMTP server (direct delivery) ----------------------------------------------------------

SmtpServerSettingsDialog::SmtpServerSettingsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgSMTPServerSettings"));
    setWindowTitle(QStringLiteral("SMTP Server Settings"));
    const LiveSettings &o = Options();
    auto *v = new QVBoxLayout(this);
    auto *dns = new QGroupBox(QStringLiteral("DNS Server (for resolving e-mail addresses):"), this);
    auto *g = new QGridLayout(dns);
    // Radio buttons exclude each other within one parent. The DNS pair and the name pair therefore
    // have their own group boxes as parents; with the dialog as parent of all four, only one could
    // be on.
    rdbDefaultServer = Named(new QRadioButton(QStringLiteral("Use the default DNS Server (Recommended)"), dns),
                             "rdbDefaultServer");
    rdbSpecifiedServer = Named(new QRadioButton(QStringLiteral("Use the following DNS Server:"), dns),
                               "rdbSpecifiedServer");
    edtDNS = Named(new QLineEdit(dns), "edtDNS");
    g->addWidget(rdbDefaultServer, 0, 0, 1, 2);
    g->addWidget(rdbSpecifiedServer, 1, 0);
    g->addWidget(edtDNS, 1, 1);
    v->addWidget(dns);
    auto *helo = new QGroupBox(QStringLiteral("Identify Server As:"), this);
    g = new QGridLayout(helo);
    rdbDefaultHeloName = Named(new QRadioButton(QStringLiteral("Use the Computer's Host Name"), helo), "rdbDefaultHeloName");
    rdbSpecifiedHeloName = Named(new QRadioButton(QStringLiteral("Use the following Name:"), helo),
                                 "rdbSpecifiedHeloName");
    edtHeloName = Named(new QLineEdit(helo), "edtHeloName");
    g->addWidget(rdbDefaultHeloName, 0, 0, 1, 2);
    g->addWidget(rdbSpecifiedHeloName, 1, 0);
    g->addWidget(edtHeloName, 1, 1);
    v->addWidget(helo);
    g = new QGridLayout;
    spnConnections = Spin("spnConnections", 1, 200, this);
    spnTimeOut = Spin("spnTimeOut", 30, 1200, this);
    g->addWidget(new QLabel(QStringLiteral("Number of Simultaneous Connections:"), this), 0, 0);
    g->addWidget(spnConnections, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Time Out (Seconds):"), this), 1, 0);
    g->addWidget(spnTimeOut, 1, 1);
    v->addLayout(g);
    // The retry group keeps its values but is not shown.
    grpRetry = Named(new QGroupBox(QStringLiteral("Automatic Retrying of Failed Addresses"), this), "grpRetry");
    g = new QGridLayout(grpRetry);
    spnServerMaxReSendAttempts = Spin("spnServerMaxReSendAttempts", 0, 100, grpRetry);
    spnResendDelay = Spin("spnResendDelay", 1, 6000, grpRetry);
    chkServerLastSend = Named(new QCheckBox(QStringLiteral("On the final attempt send via"), grpRetry),
                              "chkServerLastSend");
    cmbServerLastSend = Named(new QComboBox(grpRetry), "cmbServerLastSend");
    // The order counts: index 0 is stored as method 1 and index 1 as method 2, while method 0
    // means the box above is not ticked.
    cmbServerLastSend->addItems({QStringLiteral("Normal SMTP"), QStringLiteral("Mail Account (IMAP)")});
    btnSMTPSettings = NamedButton(QStringLiteral("Settings..."), "btnSMTPSettings", grpRetry);
    g->addWidget(new QLabel(QStringLiteral("If sending to an address fails, retry"), grpRetry), 0, 0);
    g->addWidget(spnServerMaxReSendAttempts, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("time(s)"), grpRetry), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("With a"), grpRetry), 1, 0);
    g->addWidget(spnResendDelay, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("minute delay between each attempt"), grpRetry), 1, 2);
    g->addWidget(chkServerLastSend, 2, 0);
    g->addWidget(cmbServerLastSend, 2, 1);
    g->addWidget(btnSMTPSettings, 2, 2);
    grpRetry->hide();
    v->addWidget(grpRetry);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel));

    chkServerLastSend->setChecked(o.ServerLastSendMethod != 0);
    // The mail account entry is chosen only if it was stored and EmailSoftware is 1. Method 2
    // gives index 1 then; with another EmailSoftware it gives index 0, as do methods 0 and 1.
    cmbServerLastSend->setCurrentIndex(o.ServerLastSendMethod == 2 && o.EmailSoftware == 1 ? 1 : 0);
    spnServerMaxReSendAttempts->SetValue(o.ServerMaxSendAttempts);
    spnTimeOut->SetValue(o.SMTPServerTimeOut);
    spnConnections->SetValue(o.SMTPServerThreadCount);
    spnResendDelay->SetValue(o.ServerResendDelay);
    if (!o.SMTPServerHELOName.isEmpty()) {
        edtHeloName->setText(o.SMTPServerHELOName);
        rdbSpecifiedHeloName->setChecked(true);
    } else {
        // With no name stored, one made from the sender's domain is put in the box as a
        // suggestion: "Office.Test" gives "mail.office.test". The host name stays selected, so the
        // suggestion is not stored unless the user picks the other button.
        SmtpAddress sender;
        GetDefaultSenderAddress(sender);
        const QString domain = ExtractEmailDomain(sender.Address, true, false);
        edtHeloName->setText(domain.isEmpty() ? QString() : QStringLiteral("mail.") + LowerCase(domain));
        rdbDefaultHeloName->setChecked(true);
    }
    if (!o.DNSHost.isEmpty()) {
        edtDNS->setText(o.DNSHost);
        rdbSpecifiedServer->setChecked(true);
    } else {
        rdbDefaultServer->setChecked(true);
    }
    // Brings the enabled states in line with the values just set, as the signals that call it
    // later are not connected yet.
    UpdateDependentControls();

    // Typing an address selects "Use the following", and clearing the box goes back to the
    // default. textEdited comes only from the user's typing, not from setText.
    connect(edtDNS, &QLineEdit::textEdited, this, [this](const QString &t) {
        (t.isEmpty() ? rdbDefaultServer : rdbSpecifiedServer)->setChecked(true);
    });
    connect(edtHeloName, &QLineEdit::textEdited, this, [this](const QString &t) {
        (t.isEmpty() ? rdbDefaultHeloName : rdbSpecifiedHeloName)->setChecked(true);
    });
    connect(spnServerMaxReSendAttempts, &QLineEdit::textChanged, this, &SmtpServerSettingsDialog::UpdateDependentControls);
    connect(spnResendDelay, &QLineEdit::textChanged, this, &SmtpServerSettingsDialog::UpdateDependentControls);
    connect(chkServerLastSend, &QCheckBox::toggled, this, &SmtpServerSettingsDialog::UpdateDependentControls);
    connect(cmbServerLastSend, &QComboBox::currentIndexChanged, this, &SmtpServerSettingsDialog::UpdateDependentControls);
    // Opens the settings that belong to the chosen way of sending: index 1 is the mail account,
    // otherwise SMTP. Those dialogs store for themselves on OK.
    connect(btnSMTPSettings, &QPushButton::clicked, this, [this] {
        if (cmbServerLastSend->currentIndex() == 1)
            RunMailAccountSettings(this);
        else
            RunSMTPSettings(this);
    });
}

// Each control depends on the one before it. With 0 attempts all four are disabled; with 3
// attempts and no tick the delay and the tick box are enabled; with the tick the button is too,
// and the list only if EmailSoftware is 1. Disabling changes no value.
void SmtpServerSettingsDialog::UpdateDependentControls()
{
    const bool attempts = spnServerMaxReSendAttempts->Value() > 0;
    chkServerLastSend->setEnabled(attempts);
    const bool last = attempts && chkServerLastSend->isChecked();
    cmbServerLastSend->setEnabled(last && Options().EmailSoftware == 1);
    btnSMTPSettings->setEnabled(last);
    spnResendDelay->setEnabled(attempts);
}

bool SmtpServerSettingsDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    LiveSettings &o = Options();
    // The reverse of the mapping in the constructor: no tick gives 0, a tick with the first entry
    // 1, a tick with the second 2.
    const int last = !chkServerLastSend->isChecked() ? 0 : (cmbServerLastSend->currentIndex() == 1 ? 2 : 1);
    if (last == 1 && o.SmtpServer.Server.isEmpty()) {
        ShowInfo(QStringLiteral("You have selected the option to send via standard SMTP on your last attempt, but have "
                                "not specified your SMTP settings."));
        return false;
    }
    o.SMTPServerTimeOut = spnTimeOut->Value();
    // An empty setting stands for the default, for the DNS server as for the name below: the
    // constructor selects the default button when it finds one. Text left in a box whose button is
    // off is therefore dropped.
    o.DNSHost = rdbSpecifiedServer->isChecked() ? edtDNS->text() : QString();
    o.SMTPServerHELOName = rdbSpecifiedHeloName->isChecked() ? edtHeloName->text() : QString();
    o.SMTPServerThreadCount = spnConnections->Value();
    o.ServerLastSendMethod = last;
    o.ServerMaxSendAttempts = spnServerMaxReSendAttempts->Value();
    o.ServerResendDelay = spnResendDelay->Value();
    return true;
}

// ---- Sending through the mail account --------------------------------------------------------------------------

MailAccountSending MailAccountSending::FromOptions()
{
    // A copy of the options that this dialog edits, so that changes in the dialog reach Options()
    // only through Store().
    const LiveSettings &o = Options();
    MailAccountSending values;
    values.Outgoing = o.ImapServer.Outgoing;
    values.UseCustomSender = o.OutlookUseCustomSender;
    values.DeleteSentMessages = o.OutlookDeleteMessageAfterSend;
    return values;
}

// Copies Outgoing field by field because Values() fills in just these four. Assigning the whole
// structure would reset any other member of the stored one to its initial value.
void MailAccountSending::Store() const
{
    LiveSettings &o = Options();
    o.ImapServer.Outgoing.Server = Outgoing.Server;
    o.ImapServer.Outgoing.Port = Outgoing.Port;
    o.ImapServer.Outgoing.UseSSL = Outgoing.UseSSL;
    o.ImapServer.Outgoing.UseAuth = Outgoing.UseAuth;
    o.OutlookUseCustomSender = UseCustomSender;
    o.OutlookDeleteMessageAfterSend = DeleteSentMessages;
}

ImapAccountDialog::ImapAccountDialog(QWidget *parent)
    : ImapAccountDialog(Options().ImapServer, MailAccountSending::FromOptions(), parent)
{
    // Opened on the program's own account, the dialog writes to Options() itself. A caller that
    // uses the other constructor passes its own account and collects the result with Values().
    m_storeOnOK = true;
}

ImapAccountDialog::ImapAccountDialog(const ImapServerSettings &Account, const MailAccountSending &Values,
                                     QWidget *parent)
    : ServerDetailsDialog(parent), m_account(Account)
{
    setObjectName(QStringLiteral("dlgOutlookSettings"));
    setWindowTitle(QStringLiteral("Mail Account Sending Settings"));
    auto *v = new QVBoxLayout(this);
    lblAccount = Named(new QLabel(this), "lblAccount");
    lblAccount->setWordWrap(true);
    // Names the account the outgoing server belongs to: user name and server, or the server alone
    // when there is no user name.
    lblAccount->setText(
        Account.Server.trimmed().isEmpty()
            ? QStringLiteral("No mail account is set.  Specify your IMAP server under Mail Software Account on the "
                             "Inbox page of the Options.")
            : QStringLiteral("Messages are sent through the outgoing server of your mail account (%1), and a copy "
                             "is filed in its Sent folder%2.")
                  .arg(Account.UserName.isEmpty() ? Account.Server.trimmed()
                                                  : Account.UserName + QStringLiteral(" on ") + Account.Server.trimmed(),
                       Account.ServerFilesSent ? QStringLiteral(" by the server") : QString()));
    v->addWidget(lblAccount);

    auto *outgoing = new QGroupBox(QStringLiteral("Outgoing Server (SMTP)"), this);
    auto *g = new QGridLayout(outgoing);
    // The outgoing boxes hold no user name or password of their own; the log-on, when ticked, uses
    // those of the mail account.
    edtOutgoingServer = Named(new QLineEdit(outgoing), "edtOutgoingServer");
    edtOutgoingServer->setMinimumWidth(240);
    spnOutgoingPort = Spin("spnOutgoingPort", 0, 0, outgoing);
    chkOutgoingSSL = Named(new QCheckBox(QStringLiteral("This server requires an encrypted connection (SSL)"), outgoing),
                           "chkOutgoingSSL");
    chkOutgoingAuth = Named(
        new QCheckBox(QStringLiteral("Log on with the user name and password of the mail account"), outgoing),
        "chkOutgoingAuth");
    lblProposed = Named(new QLabel(outgoing), "lblProposed");
    lblProposed->setWordWrap(true);
    g->addWidget(new QLabel(QStringLiteral("Outgoing Server:"), outgoing), 0, 0);
    g->addWidget(edtOutgoingServer, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Port:"), outgoing), 1, 0);
    g->addWidget(spnOutgoingPort, 1, 1, Qt::AlignLeft);
    g->addWidget(chkOutgoingSSL, 2, 0, 1, 2);
    g->addWidget(chkOutgoingAuth, 3, 0, 1, 2);
    g->addWidget(lblProposed, 4, 0, 1, 2);
    v->addWidget(outgoing);

    rdbDefault = Named(new QRadioButton(QStringLiteral("Use my default address specified in the mail account "), this),
                       "rdbDefault");
    rdbCustom = Named(
        new QRadioButton(QStringLiteral("Override the mail account address with the Vandor Relay sender address"), this),
        "rdbCustom");
    lblNote = Named(new QLabel(QStringLiteral("Note: The custom address will not be shown in the messages in the "
                                              "Sent folder of your mail account, but will display in received "
                                              "messages"),
                               this),
                    "lblNote");
    lblNote->setWordWrap(true);
    // A reply is handed to the outgoing server at once: the mail account
    // holds nothing back to be sent later, so there is no Send/Receive to
    // start after a run (the stored switch stays as it is).
    chkAfterSendDelete = Named(
        new QCheckBox(QStringLiteral("Delete any messages from the mail account that Vandor Relay sends"), this),
        "chkAfterSendDelete");
    for (QWidget *w : {static_cast<QWidget *>(rdbDefault), static_cast<QWidget *>(rdbCustom),
                       static_cast<QWidget *>(lblNote), static_cast<QWidget *>(chkAfterSendDelete)})
        v->addWidget(w);
    // The test goes through OutgoingServer(), which joins the boxes with the account, rather than
    // through Values() alone.
    v->addLayout(TestOkCancelButtons(
        this, btnTest, btnOK, btnCancel,
        [this](QString &error) { return TestSmtpAccount(OutgoingServer(), Options().SMTPTimeOut, error); },
        QStringLiteral("Vandor Relay connected to the outgoing server successfully."),
        QStringLiteral("The test of the outgoing server failed: "), edtOutgoingServer,
        QStringLiteral("You have not specified the outgoing (SMTP) server of your mail account.")));

    // The outgoing server set, or while there is none a proposal, which is
    // taken once the user confirms it with OK.
    SmtpServerSettings server = Values.Outgoing;
    QString source;
    // A proposal is looked for only while no server is set, so it can never replace one the user
    // has stored. Otherwise proposed stays empty, and an empty server in m_proposed is how
    // UpdateProposedNote knows that there is none.
    const SmtpServerSettings proposed =
        server.Server.trimmed().isEmpty() ? ProposedOutgoingServer(Account, &source) : SmtpServerSettings();
    if (!proposed.Server.isEmpty()) {
        server = proposed;
        m_proposed = proposed;
        // The wording depends on where the proposal came from: source is empty when no mail
        // program is named for it, and the user is then asked to test it first.
        m_proposedNote =
            source.isEmpty()
                ? QStringLiteral("Proposed from the server of your mail account: check it with \"Test "
                                 "Settings\" and click OK to use it.")
                : QStringLiteral("Proposed from your mail account in %1: click OK to use it.").arg(source);
    }
    edtOutgoingServer->setText(server.Server);
    spnOutgoingPort->SetValue(server.Port);
    chkOutgoingSSL->setChecked(server.UseSSL);
    chkOutgoingAuth->setChecked(server.UseAuth);
    // The note is set once when all four boxes are filled, and the signals are connected after
    // that; connected earlier, it would be worked out again from half-filled boxes.
    UpdateProposedNote();
    // Values the user changed are no longer a proposal.
    connect(edtOutgoingServer, &QLineEdit::textChanged, this, &ImapAccountDialog::UpdateProposedNote);
    connect(spnOutgoingPort, &QLineEdit::textChanged, this, &ImapAccountDialog::UpdateProposedNote);
    connect(chkOutgoingSSL, &QCheckBox::toggled, this, &ImapAccountDialog::UpdateProposedNote);
    connect(chkOutgoingAuth, &QCheckBox::toggled, this, &ImapAccountDialog::UpdateProposedNote);

    chkAfterSendDelete->setChecked(Values.DeleteSentMessages);
    (Values.UseCustomSender ? rdbCustom : rdbDefault)->setChecked(true);
    // The note concerns only the custom address. Its state is set here for the start, and the
    // connection below keeps it in step from then on.
    lblNote->setEnabled(rdbCustom->isChecked());
    connect(rdbCustom, &QRadioButton::toggled, lblNote, &QWidget::setEnabled);
    PortFollowsEncryption(chkOutgoingSSL, spnOutgoingPort, MailServerKind::Smtp);
}

// Compares the boxes with the proposal each time one of them changes, so going back to the
// proposed values brings the proposal's note back. With port 587 proposed, entering 25 shows "Your
// own settings", and entering 587 again restores the first text.
void ImapAccountDialog::UpdateProposedNote()
{
    // Values() trims the server name, which is why the proposed name is trimmed as well before the
    // two are compared.
    const SmtpServerSettings shown = Values().Outgoing;
    const bool proposal = !m_proposed.Server.isEmpty() && SameText(shown.Server, Trim(m_proposed.Server)) &&
                          shown.Port == m_proposed.Port && shown.UseSSL == m_proposed.UseSSL &&
                          shown.UseAuth == m_proposed.UseAuth;
    // Once the user changed the proposal the note says so, in the place the
    // proposal's note had (the window keeps its layout while the user types).
    lblProposed->setText(m_proposed.Server.isEmpty() ? QString()
                         : proposal                  ? m_proposedNote
                                                     : QStringLiteral("Your own settings: check them with \"Test "
                                                                      "Settings\" and click OK to use them."));
    // Without a proposal the text is empty and the label takes no room.
    lblProposed->setVisible(!lblProposed->text().isEmpty());
}

// Reads the boxes as they stand, unchecked. The test, the note and the storing all use it, so they
// agree on what was entered.
MailAccountSending ImapAccountDialog::Values() const
{
    MailAccountSending values;
    values.Outgoing.Server = Trim(edtOutgoingServer->text());
    values.Outgoing.Port = spnOutgoingPort->Value();
    values.Outgoing.UseSSL = chkOutgoingSSL->isChecked();
    values.Outgoing.UseAuth = chkOutgoingAuth->isChecked();
    values.UseCustomSender = rdbCustom->isChecked();
    values.DeleteSentMessages = chkAfterSendDelete->isChecked();
    return values;
}

// Puts the entered outgoing server into a copy of the mail account and has
// MailAccountOutgoingServer work out the server to use from both. m_account itself stays as it was
// given.
SmtpServerSettings ImapAccountDialog::OutgoingServer() const
{
    ImapServerSettings account = m_account;
    account.Outgoing = Values().Outgoing;
    return MailAccountOutgoingServer(account);
}

bool ImapAccountDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    if (Trim(edtOutgoingServer->text()).isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified the outgoing (SMTP) server of your mail account."));
        return false;
    }
    if (chkOutgoingSSL->isChecked() && !Services().optionsDialogHost->CheckSSLSupportFiles())
        return false;
    // Stored last, after all checks have passed. Without m_storeOnOK the options stay untouched
    // and the caller takes Values() after an OK.
    if (m_storeOnOK)
        Values().Store();
    return true;
}

// Returns true only if the user agrees to mend the lack now. False covers three cases: nothing is
// lacking, the lack cannot be mended here and was just reported, or the user said no. So false
// does not mean that sending can go ahead.
bool AskToMendSendingLack(SendingLack Lack, const QString &AccountPlace)
{
    if (Lack == SendingLack::None)
        return false;
    if (!SendingLackMendable(Lack)) {
        Services().prompter->Message(SendingLackText(Lack), MsgKind::Warning, mbOK);
        return false;
    }
    return MessageDlg(SendingLackQuestion(Lack, AccountPlace), MsgKind::Warning, mbYesNo) == mrYes;
}

// ---- Advanced inbox ------------------------------------------------------------------------------

AdvancedRetrievalDialog::AdvancedRetrievalDialog(int retrievalIndex, QWidget *parent)
    : DialogBase(parent), m_retrievalIndex(retrievalIndex)
{
    setObjectName(QStringLiteral("dlgAdvInboxSettings"));
    setWindowTitle(QStringLiteral("Advanced Inbox Settings"));
    auto *v = new QVBoxLayout(this);
    // Only the switches that the mail account and Maildir roads read are
    // offered: the sender-address method, the Exchange address conversion,
    // the mail program's security prompts and its login profiles are left
    // in the settings file as they were, for nothing here reads them.
    chkUnreadMessagesOnly = Named(
        new QCheckBox(QStringLiteral("Only retrieve unread messages from your mail account or local mail program"), this),
        "chkUnreadMessagesOnly");
    v->addWidget(chkUnreadMessagesOnly);
    btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", this);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel, btnHelp));

    // Set before the enabled state: the tick shows the stored value even when the box is then
    // disabled for a POP server.
    chkUnreadMessagesOnly->setChecked(Options().UnreadMessagesOnly);
    UpdateDependentControls();
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { Services().optionsDialogHost->ShowHelpTopic(this, HelpTopics::AdvancedInbox); });
}

// m_retrievalIndex counts as StoredRetrievalMethod does, so the method is converted before the two
// are compared.
void AdvancedRetrievalDialog::UpdateDependentControls()
{
    // A POP server keeps no read state, and its messages leave it at once.
    const bool keepsMarks = m_retrievalIndex != StoredRetrievalMethod(RetrievalMethod::Pop3);
    chkUnreadMessagesOnly->setEnabled(keepsMarks);
}

bool AdvancedRetrievalDialog::FormCloseQuery(int result)
{
    if (result == mrOK) {
        // A disabled box keeps its tick, so with a POP server this writes back the value that was
        // stored, ready for a later change of method.
        Options().UnreadMessagesOnly = chkUnreadMessagesOnly->isChecked();
    }
    return true;
}

// ---- Advanced sending ------------------------------------------------------------------------------

AdvancedSendingDialog::AdvancedSendingDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgAdvSendingSettings"));
    setWindowTitle(QStringLiteral("Advanced Sending Settings"));
    const LiveSettings &o = Options();
    auto *v = new QVBoxLayout(this);
    chkCheck4InternetConnection = Named(
        new QCheckBox(QStringLiteral("When sending via SMTP check for an active Internet connection"), this),
        "chkCheck4InternetConnection");
    chkPersistentMultiSMTPSend = Named(
        new QCheckBox(QStringLiteral("Use a persistent connection when sending via SMTP"), this),
        "chkPersistentMultiSMTPSend");
    auto *h = new QHBoxLayout;
    cmbXMailer = Named(new QComboBox(this), "cmbXMailer");
    cmbXMailer->setEditable(true);
    cmbXMailer->addItems(XMailerItems);
    h->addWidget(new QLabel(QStringLiteral("Identify Sending Software as:"), this));
    h->addWidget(cmbXMailer, 1);
    chkRequestReadReceipts = Named(new QCheckBox(QStringLiteral("Request \"Read Receipts\" for sent messages"), this),
                                   "chkRequestReadReceipts");
    auto *cc = new QHBoxLayout;
    chkCCAllMessages = Named(new QCheckBox(QStringLiteral("Send a copy of all messages to:"), this), "chkCCAllMessages");
    edtCCAllMessages = Named(new QLineEdit(this), "edtCCAllMessages");
    cmbCCAllMessagesField = Named(new QComboBox(this), "cmbCCAllMessagesField");
    cmbCCAllMessagesField->addItems({QStringLiteral("CC Field (Visible)"), QStringLiteral("BCC Field (Hidden)")});
    cc->addWidget(chkCCAllMessages);
    cc->addWidget(edtCCAllMessages, 1);
    cc->addWidget(cmbCCAllMessagesField);
    chkAlwaysShowSendingErrors = Named(new QCheckBox(QStringLiteral("Always show errors encountered while sending"), this),
                                       "chkAlwaysShowSendingErrors");
    v->addWidget(chkCheck4InternetConnection);
    v->addWidget(chkPersistentMultiSMTPSend);
    v->addLayout(h);
    v->addWidget(chkRequestReadReceipts);
    v->addLayout(cc);
    v->addWidget(chkAlwaysShowSendingErrors);
    btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", this);
    v->addLayout(OkCancelButtons(this, btnOK, btnCancel, btnHelp));

    // Without AlwaysUseMultiThreadSMTPEngine there is no choice: the box is shown ticked and
    // disabled. That tick is not the stored value, so FormCloseQuery leaves the setting alone
    // while the box is disabled.
    chkPersistentMultiSMTPSend->setEnabled(o.AlwaysUseMultiThreadSMTPEngine);
    chkPersistentMultiSMTPSend->setChecked(o.AlwaysUseMultiThreadSMTPEngine ? o.PersistentMultiSMTPSend : true);
    chkCheck4InternetConnection->setChecked(o.CheckForInternetConnection);
    chkRequestReadReceipts->setChecked(o.ReadReceipt);
    chkAlwaysShowSendingErrors->setChecked(o.AlwaysShowSendingErrors);
    // The name can be set only for the two send methods that use SMTP directly. For others the box
    // is disabled and not filled from the options, and FormCloseQuery must not store what it
    // shows.
    cmbXMailer->setEnabled(o.SendMethod == smSMTP || o.SendMethod == smDirect);
    edtCCAllMessages->setText(FormatSmtpAddress(o.CCMessagesAddress));
    chkCCAllMessages->setChecked(Pos(QStringLiteral("@"), o.CCMessagesAddress.Address) > 1);
    // Stored as 1 for CC and 2 for BCC, one more than the index in the list; any value but 2 shows
    // as CC.
    cmbCCAllMessagesField->setCurrentIndex(o.CCMessagesField == 2 ? 1 : 0);
    if (cmbXMailer->isEnabled())
        cmbXMailer->setCurrentText(o.SMTPXMailerApp == QLatin1String("-") ? QStringLiteral("< None >")
                                   : o.SMTPXMailerApp.isEmpty()           ? XMailerItems.first()
                                                                          : o.SMTPXMailerApp);
    // Used for the start and for each toggle, so the address and its field can be changed only
    // while copying is on.
    const auto update = [this] {
        edtCCAllMessages->setEnabled(chkCCAllMessages->isChecked());
        cmbCCAllMessagesField->setEnabled(chkCCAllMessages->isChecked());
    };
    update();
    connect(chkCCAllMessages, &QCheckBox::toggled, this, update);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { Services().optionsDialogHost->ShowHelpTopic(this, HelpTopics::AdvancedSending); });
}

bool AdvancedSendingDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    LiveSettings &o = Options();
    const bool copy = chkCCAllMessages->isChecked();
    // A doubtful address is the user's decision: Yes stores it as typed, No keeps the dialog open.
    // The question comes before the first assignment to the options, so No leaves them unchanged.
    // With copying off the address is not looked at.
    if (copy && !IsValidEmailAddress(MakeSmtpAddress(edtCCAllMessages->text(), QString()), true, false) &&
        MessageDlg(QStringLiteral("The address that you specified, %1, to copy messages to does not appear to be "
                                  "valid.  Are you sure you want to use it?")
                       .arg(edtCCAllMessages->text()),
                   MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    // With copying off the address stays blank and replaces the stored one, so there is no
    // separate switch to keep: the constructor works out the tick from the address.
    SmtpAddress address;
    if (copy)
        SetSmtpAddressFromText(address, edtCCAllMessages->text());
    o.CCMessagesAddress = address;
    o.CCMessagesField = cmbCCAllMessagesField->currentIndex() == 1 ? 2 : 1;
    o.AlwaysShowSendingErrors = chkAlwaysShowSendingErrors->isChecked();
    o.CheckForInternetConnection = chkCheck4InternetConnection->isChecked();
    // Only enabled controls are stored, here and for the name below, since a disabled one may show
    // something other than its setting.
    if (chkPersistentMultiSMTPSend->isEnabled())
        o.PersistentMultiSMTPSend = chkPersistentMultiSMTPSend->isChecked();
    if (cmbXMailer->isEnabled())
        o.SMTPXMailerApp = cmbXMailer->currentText().isEmpty() ? QStringLiteral("< None >") : cmbXMailer->currentText();
    o.ReadReceipt = chkRequestReadReceipts->isChecked();
    return true;
}

// ---- Entry routines ------------------------------------------------------------------------------

bool RunSMTPSettings(QWidget *parent)
{
    // The dialog has already stored its values when exec returns mrOK; the result only tells the
    // caller that they may have changed.
    SmtpSettingsDialog dlg(parent);
    return dlg.exec() == mrOK;
}

bool RunMailAccountSettings(QWidget *parent)
{
    // The constructor with just a parent is the one that works on Options() and stores on OK.
    ImapAccountDialog dlg(parent);
    return dlg.exec() == mrOK;
}

bool RunSMTPServerSettings(QWidget *parent)
{
    SmtpServerSettingsDialog dlg(parent);
    return dlg.exec() == mrOK;
}

bool RunAdvInboxSettings(QWidget *parent, int retrievalIndex)
{
    // An index of -2 means that the caller named no method. The one selected in the options dialog
    // then counts, even if it is not stored yet; with another parent, or none, the cast gives null
    // and the stored method is used. The list's order must match StoredRetrievalMethod for the two
    // to mean the same.
    int r = retrievalIndex;
    if (r == -2) {
        auto *options = qobject_cast<OptionsDialog *>(parent);
        r = options ? options->cmbRetrievalMethod->currentIndex() : StoredRetrievalMethod(Options().RetrieveMethod);
    }
    AdvancedRetrievalDialog dlg(r, parent);
    return dlg.exec() == mrOK;
}

bool RunAdvSendingSettings(QWidget *parent)
{
    AdvancedSendingDialog dlg(parent);
    return dlg.exec() == mrOK;
}
