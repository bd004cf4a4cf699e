/*
 * Builds the input boxes for POP, SMTP and IMAP accounts and moves settings records into those
 * boxes and back out. The POP and SMTP sets are plain groups of widget pointers: Show writes a
 * record to the boxes, Entered makes a new record from them, and a check asks before an incomplete
 * log-on is accepted. The IMAP set is a widget of its own that keeps SSL and STARTTLS exclusive
 * and reports edits through Changed. Ports are tied to clicks on the encryption switch, so filling
 * the boxes from a record leaves its port alone.
 */
#include "settings/ui/SettingsControls.h"
#include "mail/MailProgramAccounts.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <memory>
#include "platform/ProgramServices.h"

QLabel *WrapLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QLineEdit *PasswordEdit(const char *name, QWidget *parent)
{
    auto *e = Named(new QLineEdit(parent), name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

void ConnectFolderChooser(QAbstractButton *button, QLineEdit *edit, const QString &caption)
{
    // The edit is the connection's context object, so the link ends when the edit is destroyed and
    // the lambda cannot reach a dead pointer.
    QObject::connect(button, &QAbstractButton::clicked, edit, [edit, caption] {
        const QString folder = Services().prompter->ChooseFolder(
            caption, edit->text().isEmpty() ? edit->placeholderText() : edit->text());
        // An empty answer leaves the edit's present text in place.
        if (!folder.isEmpty())
            edit->setText(folder);
    });
}

void PortFollowsEncryption(QAbstractButton *encryption, SpinEdit *port, MailServerKind kind)
{
    // The text the user last typed into the box; the program fills the box
    // with other texts (an account's) as well.
    auto typed = std::make_shared<QString>();
    // textEdited comes from the user's typing and not from setText, so a port filled in by the
    // program is not remembered as typed. Both lambdas share the string, which lives as long as
    // either connection.
    QObject::connect(port, &QLineEdit::textEdited, port, [typed](const QString &text) { *typed = text; });
    // clicked rather than toggled: setChecked emits only toggled, so showing an account with SSL
    // on does not replace the port stored with it.
    QObject::connect(encryption, &QAbstractButton::clicked, port, [encryption, port, kind, typed] {
        // If the user typed 2525 and the box still shows it, a click leaves it. If an account has
        // since put 995 there, the texts differ and the click sets the port again. A box the user
        // emptied counts as not typed.
        if (typed->isEmpty() || port->text() != *typed)
            port->SetValue(PortForEncryption(kind, encryption->isChecked(), port->Value()));
    });
}

// The new widgets are handed back through the reference parameters, so the caller's members can be
// used only after this call. Parent owns the widgets.
void AddPopAccountBoxes(QBoxLayout *layout, QWidget *parent, const QByteArray &kind, QLineEdit *&server,
                        SpinEdit *&port, QLineEdit *&userName, QLineEdit *&password, QCheckBox *&ssl)
{
    auto *g = new QGridLayout;
    server = Named(new QLineEdit(parent), ("edt" + kind + "Server").constData());
    port = Named(new SpinEdit(parent), ("spn" + kind + "Port").constData());
    // 110 is the standard port of unencrypted POP3, which agrees with the SSL box starting
    // unticked.
    port->SetValue(110);
    port->setFixedWidth(70);
    userName = Named(new QLineEdit(parent), ("edt" + kind + "UserName").constData());
    password = PasswordEdit(("edt" + kind + "Password").constData(), parent);
    g->addWidget(new QLabel(QStringLiteral("POP Server:"), parent), 0, 0);
    g->addWidget(server, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Port:"), parent), 1, 0);
    g->addWidget(port, 1, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Username:"), parent), 2, 0);
    g->addWidget(userName, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Password:"), parent), 3, 0);
    g->addWidget(password, 3, 1);
    layout->addLayout(g);
    ssl = Named(new QCheckBox(QStringLiteral("This server requires an encrypted connection (SSL)"), parent),
                ("chk" + kind + "SSL").constData());
    layout->addWidget(ssl);
    // Comes last because the link needs both the port box and the switch to exist.
    PortFollowsEncryption(ssl, port, MailServerKind::Pop3);
}

void PopAccountBoxes::Show(const PopServerSettings &account) const
{
    Server->setText(account.Server);
    Port->SetValue(account.Port);
    UserName->setText(account.UserName);
    Password->setText(account.Password);
    SSL->setChecked(account.UseSSL);
}

// Only the server name is trimmed. The user name and password are passed on exactly as typed, so a
// leading or trailing space in them counts.
PopServerSettings PopAccountBoxes::Entered() const
{
    return MakePopServerSettings(Trim(Server->text()), UserName->text(), Password->text(), SSL->isChecked(),
                                 Port->Value());
}

// The question comes up when either box is empty. On No, the focus goes to the first empty one:
// the user name if both are missing, the password if only that is.
bool PopAccountBoxes::LogOnGivenOrAccepted() const
{
    if ((!UserName->text().isEmpty() && !Password->text().isEmpty()) ||
        MessageDlg(QStringLiteral("You have not specified a username or password for your POP server.  Are you sure "
                                  "you want to continue?"),
                   MsgKind::Confirmation, mbYesNo) == mrYes)
        return true;
    (UserName->text().isEmpty() ? UserName : Password)->setFocus();
    return false;
}

// Does not grey the log-on boxes to match Auth; EnableLogOn has to run for that.
void SmtpAccountBoxes::Show(const SmtpServerSettings &account) const
{
    Server->setText(account.Server);
    Port->SetValue(account.Port);
    Auth->setChecked(account.UseAuth);
    UserName->setText(account.UserName);
    Password->setText(account.Password);
    SSL->setChecked(account.UseSSL);
}

// The user name and password are returned even while Auth is unticked, so switching authentication
// off does not lose them.
SmtpServerSettings SmtpAccountBoxes::Entered() const
{
    return MakeSmtpServerSettings(Trim(Server->text()), Auth->isChecked(), UserName->text(), Password->text(),
                                  SSL->isChecked(), Port->Value());
}

void SmtpAccountBoxes::EnableLogOn() const
{
    // The casts give the braced list one element type, which a range-for over labels and edits
    // together needs.
    for (QWidget *w : {static_cast<QWidget *>(UserNameLabel), static_cast<QWidget *>(PasswordLabel),
                       static_cast<QWidget *>(UserName), static_cast<QWidget *>(Password)})
        w->setEnabled(Auth->isChecked());
}

bool SmtpAccountBoxes::PasswordGivenOrAccepted() const
{
    // The question is asked only with Auth ticked, a user name present and the password empty. An
    // empty user name passes without a question.
    if (!Auth->isChecked() || UserName->text().isEmpty() || !Password->text().isEmpty() ||
        MessageDlg(QStringLiteral("You have not specified a password for your SMTP server.  Are you sure you want "
                                  "to continue?"),
                   MsgKind::Confirmation, mbYesNo) == mrYes)
        return true;
    Password->setFocus();
    return false;
}

ImapAccountBox::ImapAccountBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImapAccountBox"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(2);
    edtImapServer = Named(new QLineEdit(this), "edtImapServer");
    spnImapPort = Named(new SpinEdit(this), "spnImapPort");
    spnImapPort->setFixedWidth(60);
    edtImapUserName = Named(new QLineEdit(this), "edtImapUserName");
    edtImapPassword = PasswordEdit("edtImapPassword", this);
    chkImapSSL = Named(new QCheckBox(QStringLiteral("SSL/TLS"), this), "chkImapSSL");
    chkImapStartTLS = Named(new QCheckBox(QStringLiteral("STARTTLS"), this), "chkImapStartTLS");
    chkImapServerFilesSent = Named(new QCheckBox(QStringLiteral("Server files sent mail"), this),
                                   "chkImapServerFilesSent");
    g->addWidget(new QLabel(QStringLiteral("IMAP Server:"), this), 0, 0);
    g->addWidget(edtImapServer, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Port:"), this), 0, 2);
    g->addWidget(spnImapPort, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Username:"), this), 1, 0);
    g->addWidget(edtImapUserName, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 2);
    g->addWidget(edtImapPassword, 1, 3);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkImapSSL);
    checks->addWidget(chkImapStartTLS);
    checks->addWidget(chkImapServerFilesSent);
    checks->addStretch();
    lnkImapAccounts = Named(new QLabel(this), "lnkImapAccounts");
    lnkImapAccounts->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Stays hidden until OfferAccounts finds an IMAP account to put in the menu.
    lnkImapAccounts->hide();
    mnuImapAccounts = Named(new QMenu(this), "mnuImapAccounts");
    connect(lnkImapAccounts, &QLabel::linkActivated, this, [this] {
        mnuImapAccounts->popup(lnkImapAccounts->mapToGlobal(QPoint(0, lnkImapAccounts->height())));
    });
    g->addLayout(checks, 2, 0, 1, 4);
    g->addWidget(lnkImapAccounts, 3, 0, 1, 4, Qt::AlignLeft);
    g->setColumnStretch(1, 1);

    // Only the SSL switch moves the port. STARTTLS begins on the plain connection, so its box has
    // no such link.
    PortFollowsEncryption(chkImapSSL, spnImapPort, MailServerKind::Imap);
    edtImapServer->setToolTip(QStringLiteral("The IMAP server of your mail account, such as imap.example.com"));
    spnImapPort->setToolTip(QStringLiteral("The port of the IMAP server: usually 993 with SSL/TLS, 143 otherwise"));
    edtImapUserName->setToolTip(QStringLiteral("The user name you log on to the mail account with"));
    edtImapPassword->setToolTip(QStringLiteral("The password of the mail account (kept scrambled in the settings)"));
    chkImapSSL->setToolTip(QStringLiteral("Connect to the server encrypted from the start (SSL/TLS)"));
    chkImapStartTLS->setToolTip(QStringLiteral("On a plain connection, switch to an encrypted one before logging on "
                                               "(STARTTLS)"));
    chkImapServerFilesSent->setToolTip(QStringLiteral("The server files a copy of each message sent through it in the "
                                                      "Sent folder itself, so Vandor Relay files none"));
    lnkImapAccounts->setToolTip(QStringLiteral("Fill the boxes from an account set up in your mail program"));
    // textChanged also fires when the program fills the boxes, which is why SetAccount has to
    // block this widget's signals.
    for (QLineEdit *e : {edtImapServer, static_cast<QLineEdit *>(spnImapPort), edtImapUserName, edtImapPassword})
        connect(e, &QLineEdit::textChanged, this, &ImapAccountBox::Changed);
    for (QCheckBox *c : {chkImapSSL, chkImapStartTLS, chkImapServerFilesSent})
        connect(c, &QCheckBox::toggled, this, [this] {
            // The switches are settled before Changed goes out, so a listener that calls Account
            // reads a consistent state. Ticking SSL while STARTTLS is ticked emits Changed twice,
            // once for each box that changes.
            UpdateEnabled();
            Q_EMIT Changed();
        });
    UpdateEnabled();
}

void ImapAccountBox::SetAccount(const ImapServerSettings &account)
{
    {
        // Blocks only the signals of this widget. The child boxes still emit theirs, so
        // UpdateEnabled keeps running during the fill while Changed is held back.
        const QSignalBlocker blocker(this);
        edtImapServer->setText(account.Server);
        spnImapPort->SetValue(account.Port);
        edtImapUserName->setText(account.UserName);
        edtImapPassword->setText(account.Password);
        // SSL has to be set before STARTTLS. When going from an SSL account to a STARTTLS one, the
        // reverse order would tick STARTTLS while SSL is still on, and UpdateEnabled would untick
        // it again.
        chkImapSSL->setChecked(account.UseSSL);
        chkImapStartTLS->setChecked(account.UseStartTLS && !account.UseSSL);
        chkImapServerFilesSent->setChecked(account.ServerFilesSent);
    }
    UpdateEnabled();
}

// Fills only the fields that have a box here. Others, such as Outgoing, keep their defaults, so a
// caller that stores the result must carry them over.
ImapServerSettings ImapAccountBox::Account() const
{
    ImapServerSettings a;
    a.Server = Trim(edtImapServer->text());
    a.Port = spnImapPort->Value();
    a.UserName = Trim(edtImapUserName->text());
    a.Password = edtImapPassword->text();
    a.UseSSL = chkImapSSL->isChecked();
    // STARTTLS upgrades a plain connection only.
    a.UseStartTLS = chkImapStartTLS->isChecked() && !a.UseSSL;
    a.ServerFilesSent = chkImapServerFilesSent->isChecked();
    return a;
}

void ImapAccountBox::OfferAccounts(const QList<MailProgramAccount> &accounts)
{
    // Clearing deletes the menu's own actions and their connections with them, so accounts can be
    // offered again without duplicates.
    mnuImapAccounts->clear();
    QList<MailProgramAccount> offered;
    for (const MailProgramAccount &a : accounts) {
        if (a.Protocol != QLatin1String("imap"))
            continue;
        offered << a;
        // Converted now and captured by value, so the menu entry does not depend on the caller's
        // list after this call.
        const ImapServerSettings found = ImapSettingsOf(a);
        connect(mnuImapAccounts->addAction(a.Name), &QAction::triggered, this, [this, found] {
            ImapServerSettings account = found;
            // Whether the server files sent mail is not the mail program's
            // to say: the box keeps it.
            account.ServerFilesSent = chkImapServerFilesSent->isChecked();
            SetAccount(account);
            // SetAccount is silent, so the user's choice from the menu is announced here, once,
            // with all boxes filled.
            Q_EMIT Changed();
        });
    }
    // The label shows rich text, so program names are escaped to keep characters such as < or &
    // from being read as markup.
    lnkImapAccounts->setText(
        QStringLiteral("<a href=\"#\">Get settings from %1...</a>").arg(MailProgramsText(offered).toHtmlEscaped()));
    lnkImapAccounts->setVisible(!offered.isEmpty());
}

// Unticking STARTTLS emits toggled and so calls this method again. The inner call finds the box
// already unticked, and the recursion ends there.
void ImapAccountBox::UpdateEnabled()
{
    // STARTTLS is for a plain connection only: with SSL/TLS on it is off,
    // as it is stored, not shown ticked and greyed.
    if (chkImapSSL->isChecked())
        chkImapStartTLS->setChecked(false);
    chkImapStartTLS->setEnabled(!chkImapSSL->isChecked());
}
