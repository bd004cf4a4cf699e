// The pages of the set-up wizard, one section each: its controls and texts
// (Build), the settings shown in them (Load), what Next refuses on the page
// (Check) and what Next proposes on entering it (Enter). The wizard's frame,
// its steps and Finish are in SetupWizardDialog.cpp.

#include "settings/ui/SetupWizardDialog.h"
#include "mail/MailAccount.h"
#include "mail/MailProgramAccounts.h"
#include "mail/SendMethodLack.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/SetupWizardRules.h"
#include "settings/WindowPlaces.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/SettingsControls.h"
#include "shared/GeneralRoutines.h"
#include "shared/MailRecords.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"
#include "shared/ui/SpinEdit.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Builds a label that acts as a link. The caption is escaped before it goes into the anchor, so a
// "&" or "<" in it shows as a character and not as markup. The target "#" leads nowhere: a click
// or the Enter key only makes the label emit linkActivated, which the page that owns the link must
// connect to.
QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *l = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent), name);
    // The keyboard flag is needed beside the mouse flag: with the mouse flag alone the link could
    // not be reached with the Tab key.
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

// The link that offers the mail programs' accounts of a kind, named after
// the mail programs they come from; shown only when there is one.
void OfferAccounts(QLabel *link, const QList<MailProgramAccount> &offered)
{
    // Replaces the whole text the link was built with, anchor included, so the caption given in
    // the Build method only lasts until the accounts are loaded. The mail programs' names are
    // escaped for the same reason as in Link.
    link->setText(QStringLiteral("<a href=\"#\">Retrieve settings from %1 Account...</a>")
                      .arg(MailProgramsText(offered).toHtmlEscaped()));
    // Set on each call in both directions, so a link hidden for an empty list comes back when a
    // later load finds accounts.
    link->setVisible(!offered.isEmpty());
}

// The explanation under a choice, its line breaks as the label shows them.
void SetExplanation(QLabel *label, const QString &text)
{
    // The text is const and replace() works in place, hence the copy. "Inbox.\r\nNote" becomes
    // "Inbox.\nNote".
    label->setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// A row of an edit and its "Select..." button, indented by Indent and led by
// Label when there is one.
QHBoxLayout *SelectRow(QLineEdit *edit, QPushButton *button, int indent = 0, QLabel *label = nullptr)
{
    // The layout is returned without a parent; the caller must add it to the page's layout, which
    // then owns it. The widgets must already be children of the page.
    auto *h = new QHBoxLayout;
    // An indent of 20 puts the row under the caption of the radio button or check box it belongs
    // to; 0 adds no spacing item at all.
    if (indent)
        h->addSpacing(indent);
    if (label)
        h->addWidget(label);
    // The stretch of 1 gives the edit all the spare width, while the label and the button keep
    // their natural size.
    h->addWidget(edit, 1);
    h->addWidget(button);
    return h;
}

// A page that asks which road the mail takes: through the mail software
// (with its explanation under it), through a server, or none yet. The
// page's layout, for what follows the choices.
QVBoxLayout *BuildRoadPage(QWidget *page, const QString &question, QRadioButton *software, QLabel *explanation,
                           QRadioButton *server, QRadioButton *none)
{
    // The caller creates the controls as children of the page and sets the members; this only lays
    // them out. Because the three radio buttons share the page as parent, Qt makes them exclusive
    // without a button group. A radio button added to the same page for another purpose would join
    // that group.
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(question, page));
    // 20 pixels on the left line the explanation up under the caption of the choice above it, and
    // 8 below set it apart from the next choice.
    explanation->setContentsMargins(20, 0, 0, 8);
    // The list needs its type spelled out: the elements are radio buttons and a label, from which
    // no common type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{software, explanation, server, none})
        v->addWidget(w);
    return v;
}

// Where a file or folder chooser opens: at what its box names (a name
// without a folder in the home folder), else in the user's home folder,
// never in the folder the program was started from.
QString ChooserStart(const QLineEdit *edit)
{
    // QDir::filePath leaves an absolute path as it is and puts a relative one under the directory.
    // With the home folder /home/user, "quick.csv" gives /home/user/quick.csv, "/data/quick.csv"
    // stays the same, and a box with only blanks gives /home/user.
    const QString typed = Trim(edit->text());
    return typed.isEmpty() ? QDir::homePath() : QDir(QDir::homePath()).filePath(typed);
}

// The entry the salutation and signature lists get for a text found at load.
const QString CustomEntry = QStringLiteral("Custom");

} // namespace

// ==== Welcome ===================================================================================

void SetupWizardDialog::BuildWelcomePage()
{
    // The first page holds no input, so it has no Load, Check or Enter part. The logo stands on
    // the left and a column with the title, tagline and two texts on the right.
    QWidget *page = NewPage(swpWelcome, "tab_0_Welcome", QStringLiteral("Vandor Relay Configuration Wizard"),
                            HelpTopics::SetupWizard);
    auto *h = new QHBoxLayout(page);
    imgLogo = Named(new QLabel(page), "imgLogo");
    QPixmap logo(Folders::ResourcesFolder() + QStringLiteral("help/VdrLogo.gif"));
    // A pixmap that could not be loaded is null. Hiding the label takes it out of the layout, so
    // the page also works when the picture is not in the resources folder.
    if (logo.isNull())
        imgLogo->hide(); // the texts then start at the logo's edge
    else
        imgLogo->setPixmap(logo);
    h->addWidget(imgLogo, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    auto *welcome = Named(new QLabel(QStringLiteral("Welcome to Vandor Relay"), page), "lblWelcome");
    QFont f = welcome->font();
    f.setBold(true);
    // Scaled from the label's own font, so the title keeps its proportion to the other texts
    // whatever font the user has set: 10 points become 16.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    welcome->setFont(f);
    v->addWidget(welcome);
    auto *tagline = Named(new QLabel(QStringLiteral("Fast answers to repeated e-mail"), page), "lblTagline");
    QFont it = tagline->font();
    it.setItalic(true);
    tagline->setFont(it);
    v->addWidget(tagline);
    auto *text1 = Named(WrapLabel(QStringLiteral("Vandor Relay answers the e-mail that reaches you again and again. "
                                                 "It reads your messages from your mail account or a mail server, "
                                                 "suggests the right response for each one and sends your replies, "
                                                 "personalised for every sender."),
                                  page),
                        "lblWelcome1");
    // The place of the Options is taken from WindowPlaces and not typed here, so this text follows
    // a change of the menu's wording.
    auto *text2 = Named(WrapLabel(QStringLiteral("This wizard sets up the options you need to start: your details, "
                                                 "where your messages come from, how your replies are sent, and your "
                                                 "greeting and signature. You can change every choice later under ") +
                                      WindowPlaces::Options + QStringLiteral(".\n\nClick Next to commence..."),
                                  page),
                        "lblWelcome2");
    v->addSpacing(12);
    v->addWidget(text1);
    v->addSpacing(8);
    v->addWidget(text2);
    // Takes up the spare height below the texts; without it the layout would spread the labels
    // over the page.
    v->addStretch();
    h->addLayout(v, 1);
}

// ==== Specify your Details ======================================================================

namespace {
// An empty web site shows the scheme alone.
const QString WebSitePrefix = QStringLiteral("http://");

// A group of labelled edits under an explanation.
struct DetailsEdit {
    // Caption shown to the left of the edit.
    QString label;
    // Object name given to the edit, the same as the name of the member that receives it.
    const char *name;
    // Address of the dialog's member pointer, not of an edit: the edit does not exist yet, and
    // DetailsGroup stores the one it creates through this pointer.
    QLineEdit **edit;
};
// Creates one edit for each entry and writes it to the member the entry points at, so the members
// of a group are not valid before this has run. The edits are children of the group box, and the
// box is a child of the page, so Qt frees them with the dialog.
QGroupBox *DetailsGroup(QWidget *page, const QString &caption, const QString &explanation,
                        std::initializer_list<DetailsEdit> edits)
{
    auto *group = new QGroupBox(caption, page);
    auto *g = new QGridLayout(group);
    // The explanation takes row 0 across both columns, which is why the edits start at row 1.
    g->addWidget(WrapLabel(explanation, group), 0, 0, 1, 2);
    int row = 1;
    for (const DetailsEdit &e : edits) {
        *e.edit = Named(new QLineEdit(group), e.name);
        g->addWidget(new QLabel(e.label, group), row, 0);
        // The row is only advanced here, after the label has been placed, so that the caption and
        // its edit share a row. With two entries they take rows 1 and 2.
        g->addWidget(*e.edit, row++, 1);
    }
    return group;
}
} // namespace

// The two groups are built in the order in which they are shown, which also gives the Tab key its
// order: address, full name, company, web site.
void SetupWizardDialog::BuildDetailsPage()
{
    QWidget *page = NewPage(swpUserDetails, "tab_1_User_Details", QStringLiteral("Specify your Details"),
                            HelpTopics::SetupWizardDetails);
    auto *v = new QVBoxLayout(page);
    v->addWidget(DetailsGroup(page, QStringLiteral("Reply Address"),
                              QStringLiteral("The email address from which your messages show as being sent"),
                              {{QStringLiteral("Email:"), "edtEmail", &edtEmail},
                               {QStringLiteral("Full Name:"), "edtFullName", &edtFullName}}));
    v->addWidget(DetailsGroup(page, QStringLiteral("Other Details"),
                              QStringLiteral("These details will be available for use in your responses"),
                              {{QStringLiteral("Company:"), "edtCompany", &edtCompany},
                               {QStringLiteral("Web Site:"), "edtWebSite", &edtWebSite}}));
    v->addStretch();
}

// The default profile's sender and details; while it has no address, the
// mail program's default sender.
void SetupWizardDialog::LoadDetailsPage(const ProfileRecord &profile)
{
    // Shows what the profile holds first and falls back on the mail program only when that leaves
    // the address empty. The address alone decides this.
    edtEmail->setText(profile.Sender.Address);
    edtFullName->setText(profile.Sender.Name);
    edtCompany->setText(profile.Company);
    edtWebSite->setText(profile.Website.isEmpty() ? WebSitePrefix : profile.Website);
    // A stored address means that the user has given the details before, so the mail program is
    // not asked and nothing shown is replaced.
    if (!edtEmail->text().isEmpty())
        return;
    SmtpAddress sender;
    QString company;
    // The boxes change only when a default sender was found. Address, name and company are then
    // set together, so that they come from one source; the web site keeps what the profile or the
    // prefix gave it.
    if (Host().GetDefaultAccountSender(sender, company)) {
        edtEmail->setText(sender.Address);
        edtFullName->setText(sender.Name);
        edtCompany->setText(company);
    }
}

// Returns false in every case, so a check can focus the box and refuse the page in one statement,
// "return RefusedAt(box)". The caller shows its message first; the focus is set once that message
// has been closed.
bool SetupWizardDialog::RefusedAt(QWidget *Box)
{
    Box->setFocus();
    return false;
}

bool SetupWizardDialog::CheckDetailsPage()
{
    // A greyed box is not checked: the user could not correct what it holds, and the page could
    // then not be left.
    if (edtEmail->isEnabled()) {
        // An address of blanks only counts as missing. A missing address refuses the page, with no
        // question to get past it.
        if (Trim(edtEmail->text()).isEmpty()) {
            ShowError(QStringLiteral("You have not specified your reply address"));
            return RefusedAt(edtEmail);
        }
        // The form of the address is only asked about, since the user may know better than the
        // test. It is tested alone, with an empty name, so nothing typed as the full name can
        // affect the result.
        if (!IsValidEmailAddress(MakeSmtpAddress(Trim(edtEmail->text()), QString()), true, false))
            return MessageDlg(QStringLiteral("You do not appear to have specified a valid reply email address.  "
                                             "Are you sure you want to continue?"),
                              MsgKind::Confirmation, mbYesNo) == mrYes ||
                   RefusedAt(edtEmail);
    }
    // The name follows the same two rules as the address: ignored while greyed, and blanks alone
    // do not count.
    if (edtFullName->isEnabled() && Trim(edtFullName->text()).isEmpty()) {
        ShowError(QStringLiteral("You have not specified your full name for this profile"));
        return RefusedAt(edtFullName);
    }
    return true;
}

// ==== Specify your Email Software ===============================================================

void SetupWizardDialog::BuildSoftwarePage()
{
    // Lays out three exclusive choices, the first two each with its own settings indented under
    // it. The IMAP boxes sit in a group box and the Maildir row directly on the page, which is why
    // UpdateSoftwarePage greys them in different ways.
    QWidget *page = NewPage(swpEmailSoftware, "tab_2_Email_Software", QStringLiteral("Specify your Email Software"),
                            HelpTopics::SetupWizardSoftware);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("What e-mail software do you use?"), page));
    // Despite its name this button stands for the IMAP mail account, and the methods of this page
    // treat it so.
    rdbOutlook = Named(new QRadioButton(QStringLiteral("My Mail Account (IMAP)"), page), "rdbOutlook");
    v->addWidget(rdbOutlook);
    grpImapAccount = Named(new QGroupBox(QStringLiteral("Mail Account (IMAP)"), page), "grpImapAccount");
    auto *box = new QVBoxLayout(grpImapAccount);
    imapAccount = new ImapAccountBox(grpImapAccount);
    box->addWidget(imapAccount);
    // Under its choice, as the Maildir row is.
    auto *indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(grpImapAccount, 1);
    v->addLayout(indented);
    rdbOtherSoftware = Named(new QRadioButton(QStringLiteral("Local Mail Program (Maildir and sendmail)"), page),
                             "rdbOtherSoftware");
    v->addWidget(rdbOtherSoftware);
    edtMaildirPath = Named(new QLineEdit(page), "edtMaildirPath");
    // While the box is empty it shows the local Maildir's path in grey. The placeholder is not
    // part of text(), so an empty box still reads as empty.
    edtMaildirPath->setPlaceholderText(LocalMaildirPath());
    btnMaildirPath = NamedButton(QStringLiteral("Select..."), "btnMaildirPath", page);
    lblMaildirPath = Named(new QLabel(QStringLiteral("Mail Folder:"), page), "lblMaildirPath");
    v->addLayout(SelectRow(edtMaildirPath, btnMaildirPath, 20, lblMaildirPath));
    rdbNoSoftware = Named(new QRadioButton(QStringLiteral("None"), page), "rdbNoSoftware");
    v->addWidget(rdbNoSoftware);
    v->addStretch();
    // A change of choice toggles two buttons, the one left and the one chosen, so
    // UpdateSoftwarePage runs twice. It only reads the present states, so the repeat does no harm.
    for (QRadioButton *r : {rdbOutlook, rdbOtherSoftware, rdbNoSoftware})
        connect(r, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateSoftwarePage);
    ConnectFolderChooser(btnMaildirPath, edtMaildirPath, QStringLiteral("Select the Maildir Folder"));
}

// The choice that matches how messages are retrieved and sent now, and the
// account and Maildir it stands for.
void SetupWizardDialog::LoadSoftwarePage(const QList<MailProgramAccount> &accounts)
{
    // Sets the choice first and then fills the boxes of both the mail account and the Maildir,
    // whichever is chosen, so that switching between the choices shows settings at once.
    const LiveSettings &o = Options();
    // A negative EmailSoftware means that no choice is stored; only then is the software detected.
    // A stored 0 is a choice and is kept.
    const int detected = o.EmailSoftware >= 0 ? o.EmailSoftware : DetectEmailSoftware();
    SetEmailSoftwareCode(SetupWizardEmailSoftware(o.EmailSoftware, o.StoredRetrieveMethod(), o.SendMethod, detected));
    imapAccount->OfferAccounts(accounts);
    // A copy, so that filling it from the mail program below changes what the wizard shows and not
    // the live settings.
    ImapServerSettings imap = o.ImapServer;
    // The missing server alone decides the fallback. The empty account name asks for the mail
    // program's default IMAP account.
    if (imap.Server.isEmpty())
        Host().GetAccountIMAPSettings(QString(), imap);
    imapAccount->SetAccount(imap);
    edtMaildirPath->setText(o.MaildirPath);
}

// Each choice's account or folder, captions too, greyed unless it is chosen.
void SetupWizardDialog::UpdateSoftwarePage()
{
    // Disabling a group box disables all that is in it, so one call covers the whole account. The
    // Maildir row has no box around it and needs each of its controls set.
    grpImapAccount->setEnabled(rdbOutlook->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{lblMaildirPath, edtMaildirPath, btnMaildirPath})
        w->setEnabled(rdbOtherSoftware->isChecked());
}

// Every later page of the mail account's road works in the account: its
// server is needed, its log-on asked for.
bool SetupWizardDialog::CheckSoftwarePage()
{
    // Only the mail account is checked here. The local mail program and "None" pass without a
    // question.
    if (!rdbOutlook->isChecked())
        return true;
    const ImapServerSettings account = imapAccount->Account();
    // The server is required and cannot be waved through, unlike the log-on below.
    if (Trim(account.Server).isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified your IMAP server."));
        imapAccount->edtImapServer->setFocus();
        return false;
    }
    // With both a user name and a password the condition is already true and no question is asked.
    // If either is missing the user may still go on by answering Yes.
    if ((!account.UserName.isEmpty() && !account.Password.isEmpty()) ||
        MessageDlg(QStringLiteral("You have not specified a username or password for your IMAP server.  Are you "
                                  "sure you want to continue?"),
                   MsgKind::Confirmation, mbYesNo) == mrYes)
        return true;
    // The cursor goes to the first gap: to the user name when that is empty, even if the password
    // is missing too, otherwise to the password.
    return RefusedAt(account.UserName.isEmpty() ? imapAccount->edtImapUserName : imapAccount->edtImapPassword);
}

// ==== Retrieval of Email ========================================================================

void SetupWizardDialog::BuildRetrievalPage()
{
    // Creates the controls only. The software's button and its explanation are left without text
    // because both depend on the choice made on the software page; EnterRetrievalPage fills them
    // in.
    QWidget *page = NewPage(swpRetrieveEmail, "tab_3_Retrieve_Email", QStringLiteral("Retrieval of Email"),
                            HelpTopics::SetupWizardRetrieval);
    rdbRetrieveSoftware = Named(new QRadioButton(page), "rdbRetrieveSoftware");
    lblRetrieveSoftware = Named(WrapLabel(QString(), page), "lblRetrieveSoftware");
    rdbRetrievePOP = Named(
        new QRadioButton(QStringLiteral("Directly from a mail server (POP) - Requires Configuration"), page),
        "rdbRetrievePOP");
    rdbRetrieveNowhere =
        Named(new QRadioButton(QStringLiteral("Nowhere.  I will configure it later"), page), "rdbRetrieveNowhere");
    // The order of the arguments is the order on the page. The layout returned needs nothing
    // further but the stretch that keeps the choices at the top.
    BuildRoadPage(page, QStringLiteral("Where should Vandor Relay look for messages to reply to?"),
                  rdbRetrieveSoftware, lblRetrieveSoftware, rdbRetrievePOP, rdbRetrieveNowhere)
        ->addStretch();
}

// The mail software's choice names the software chosen; without software
// it is greyed and gives way to POP. "Nowhere" shows without software, or
// with the software of an account stored to only send; a "Nowhere" the page
// does not show gives way to the software's choice.
void SetupWizardDialog::EnterRetrievalPage()
{
    // Runs on entering the page and not at load, because the user can go back and choose other
    // software. All that depends on the software is therefore set again each time, in both
    // directions.
    const int software = EmailSoftwareCode();
    rdbRetrieveSoftware->setEnabled(software != 0);
    lblRetrieveSoftware->setEnabled(software != 0); // greyed with its choice
    rdbRetrieveNowhere->setVisible(SetupWizardRetrieveNowhereShown(Choices()));
    // Code 1 is the mail account. Every other code gets the general wording, also 0 (no software),
    // where the button is greyed but still needs a caption.
    rdbRetrieveSoftware->setText(software == 1 ? QStringLiteral("From my Mail Account (IMAP)")
                                               : QStringLiteral("From my E-mail Software"));
    SetExplanation(lblRetrieveSoftware,
                   software == 1
                       ? QStringLiteral("Vandor Relay will allow you to reply to messages in the Inbox of your mail "
                                        "account (or other folder).\r\nNote: You can continue to use your mail program "
                                        "as usual.  Your messages will not be affected unless you process them with "
                                        "Vandor Relay")
                       : QStringLiteral("Vandor Relay will allow you to reply to messages in the Inbox of your e-mail "
                                        "software.\r\nNote: You can continue to use your email software as usual.  "
                                        "Your messages will not be affected unless you process them with Vandor "
                                        "Relay"));
    // The choice is set last, when the buttons already stand as the software allows. The planned
    // code comes from the same method that tells the rest of the wizard where Next will lead, so
    // the page shows what the plan said.
    SetRetrieveCode(PlannedRetrieveCode());
}

// ==== Mail Account Options (the folders in the IMAP account) ====================================

void SetupWizardDialog::BuildFoldersPage()
{
    // Two parts, one for processed and one for pending messages, each with a folder box and its
    // "Select..." button. Each part has a check box that enables or greys its controls, but in
    // opposite senses: ticking chkARAOther greys the folder, ticking chkMovePending enables it.
    QWidget *page = NewPage(swpMailAccountFolders, "tab_4_Outlook_Folders", QStringLiteral("Mail Account Options"),
                            HelpTopics::SetupWizardFolders);
    auto *v = new QVBoxLayout(page);
    lblARAMoveProcessed = Named(
        new QLabel(QStringLiteral("Move messages to the following mail account folder after processing them:"), page),
        "lblARAMoveProcessed");
    v->addWidget(lblARAMoveProcessed);
    edtARAMoveProcessed = Named(new QLineEdit(page), "edtARAMoveProcessed");
    btnARAMoveProcessed = NamedButton(QStringLiteral("Select..."), "btnARAMoveProcessed", page);
    v->addLayout(SelectRow(edtARAMoveProcessed, btnARAMoveProcessed));
    chkARAOther = Named(
        new QCheckBox(QStringLiteral("Don't move processed message (Delete or Forward message)"), page), "chkARAOther");
    // Hidden from the start; LoadFoldersPage shows it only to a user whose settings already do
    // something other than move the message.
    chkARAOther->hide();
    v->addWidget(chkARAOther);
    v->addSpacing(16);
    chkMovePending = Named(new QCheckBox(QStringLiteral("If I mark a message as pending in Vandor Relay move the "
                                                        "original message in my mail account"),
                                         page),
                           "chkMovePending");
    v->addWidget(chkMovePending);
    // The pending folder's label and box under the check box that enables
    // them.
    lblMovePending =
        Named(new QLabel(QStringLiteral("Pending Messages Folder in the Mail Account:"), page), "lblMovePending");
    auto *label = new QHBoxLayout;
    label->addSpacing(20);
    label->addWidget(lblMovePending, 1);
    v->addLayout(label);
    edtMovePending = Named(new QLineEdit(page), "edtMovePending");
    btnMovePending = NamedButton(QStringLiteral("Select..."), "btnMovePending", page);
    v->addLayout(SelectRow(edtMovePending, btnMovePending, 20));
    v->addStretch();
    connect(chkARAOther, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateFoldersPage);
    connect(chkMovePending, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateFoldersPage);
    // "Select..." lists the folders of the account the wizard shows.
    const auto select = [this](QLineEdit *edit, const QString &prompt) {
        // The folder goes in as the box's present text and comes back as the one selected. The box
        // is written only on true, so closing the selection without a choice leaves it as it was.
        QString folder = edit->text();
        // The Inbox is offered only when messages are retrieved from another folder. When it is
        // the retrieval folder, CheckFoldersPage would refuse it anyway.
        if (Host().SelectMailFolder(imapAccount->Account(), prompt, !RetrievalFolderIsInbox(), folder))
            edit->setText(folder);
    };
    // The helper is captured by value because it is a local of this method, which has long
    // returned when the button is clicked. "this" is captured as well, to reach the edit.
    connect(btnARAMoveProcessed, &QPushButton::clicked, this, [this, select] {
        select(edtARAMoveProcessed, QStringLiteral("Select the mail account folder where Vandor Relay should move a "
                                                   "message after processing"));
    });
    connect(btnMovePending, &QPushButton::clicked, this, [this, select] {
        select(edtMovePending, QStringLiteral("Select the mail account folder where Vandor Relay should move the "
                                              "original message when you mark it as Pending"));
    });
}

void SetupWizardDialog::LoadFoldersPage()
{
    const LiveSettings &o = Options();
    // A mail account whose settings delete or forward the original gets the check box, already
    // ticked, so that going through the wizard does not quietly turn that into a move. The stored
    // folder is not loaded in that case.
    if (o.EmailSoftware == 1 && o.GetAfterReplyingAction() != omaMoveToFolder) {
        chkARAOther->show();
        chkARAOther->setChecked(true);
    } else {
        chkARAOther->hide();
        chkARAOther->setChecked(false);
        edtARAMoveProcessed->setText(o.edtARAMoveProcessed);
    }
    // Covers both branches: no folder stored, and a folder not loaded because messages are not
    // moved. The box thus has a proposal ready if the user clears the check box.
    if (edtARAMoveProcessed->text().isEmpty())
        edtARAMoveProcessed->setText(QStringLiteral("Archive"));
    // An empty pending folder is how the settings say that pending messages stay where they are,
    // so the check box follows from the folder's name.
    if (!o.PendingMessageFolder.isEmpty()) {
        chkMovePending->setChecked(true);
        edtMovePending->setText(o.PendingMessageFolder);
    } else {
        // setChecked signals only a real change. A box that is already clear stays silent, so this
        // method cannot count on the signal to grey the folder's controls.
        chkMovePending->setChecked(false);
        // A proposal only: it stands in the greyed box and CheckFoldersPage ignores it until the
        // check box is ticked.
        edtMovePending->setText(QStringLiteral("Pending"));
    }
}

void SetupWizardDialog::UpdateFoldersPage()
{
    // Sets the enabled state from the two check boxes alone, so it can be called at any time.
    // CheckFoldersPage reads the processed folder's enabled state as "messages are to be moved",
    // so this must have run since the last change.
    const bool move = !chkARAOther->isChecked();
    lblARAMoveProcessed->setEnabled(move);
    edtARAMoveProcessed->setEnabled(move);
    btnARAMoveProcessed->setEnabled(move);
    const bool pending = chkMovePending->isChecked();
    lblMovePending->setEnabled(pending);
    edtMovePending->setEnabled(pending);
    btnMovePending->setEnabled(pending);
}

// Both boxes are checked before any folder is made in the account, so that
// a refused page leaves the account as it was.
bool SetupWizardDialog::CheckFoldersPage()
{
    const LiveSettings &o = Options();
    // A folder to move the processed or pending messages to: given and not
    // the retrieval folder.
    const auto moveFolderGiven = [this, &o](QLineEdit *edit, const QString &which) {
        // The box is judged before any comparison, so that an empty name gets its own message and
        // is not compared with the retrieval folder.
        if (edit->text().isEmpty()) {
            ShowError(QStringLiteral("You have not specified a mail account folder to move your %1 messages").arg(which));
            return RefusedAt(edit);
        }
        // The account's Inbox is named in any case, and an unset retrieval
        // folder is the Inbox.
        if (SetupWizardIsRetrievalFolder(edit->text(), o.MessageRetrievalFolder)) {
            ShowError(QStringLiteral("The folder that you have specified for moving %1 messages is the same as your "
                                     "retrieval (Inbox) folder.  Choose a different folder")
                          .arg(which));
            return RefusedAt(edit);
        }
        return true;
    };
    // The enabled state of the box stands for "move processed messages". When chkARAOther is
    // ticked the box is greyed, and its folder is neither checked nor created.
    const bool processed = edtARAMoveProcessed->isEnabled();
    const bool pending = chkMovePending->isChecked();
    // The processed folder is judged first, and a refusal there ends the check, so the user sees
    // one message at a time.
    if ((processed && !moveFolderGiven(edtARAMoveProcessed, QStringLiteral("processed"))) ||
        (pending && !moveFolderGiven(edtMovePending, QStringLiteral("pending"))))
        return false;
    // Reached only when both names have passed. A part that is switched off counts as done, and
    // the pending folder is not attempted when the processed one was refused.
    return (!processed || CreateMailFolderOfEdit(edtARAMoveProcessed)) &&
           (!pending || CreateMailFolderOfEdit(edtMovePending));
}

// The folder a box names, found or made at the top of the account the
// wizard shows (a folder's name is its identity there); the box then shows
// the folder's name as the account spells it.
bool SetupWizardDialog::CreateMailFolderOfEdit(QLineEdit *edit)
{
    // The host gets the account as the wizard shows it, because the settings still hold the
    // earlier one until Finish. Success without a folder name counts as a refusal, so the box is
    // never overwritten with an empty text.
    QString folder;
    if (!Host().CreateMailFolder(imapAccount->Account(), edit->text(), folder) || folder.isEmpty())
        return RefusedAt(edit);
    edit->setText(folder);
    return true;
}

// ==== POP Server Settings =======================================================================

void SetupWizardDialog::BuildPopPage()
{
    // The boxes of the account come from a routine shared through MailAccountDialogs; this page
    // adds the link below them and the menu the link opens.
    QWidget *page = NewPage(swpPopServer, "tab_4_Pop_Server", QStringLiteral("POP Server Settings"),
                            HelpTopics::SetupWizardPop);
    auto *v = new QVBoxLayout(page);
    // Creates the five controls and hands them back through the members, so PopBoxes() must not be
    // used before this call.
    AddPopAccountBoxes(v, page, "POP", edtPOPServer, spnPOPPort, edtPOPUserName, edtPOPPassword, chkPOPSSL);
    // The caption is a stand-by text: LoadPopPage replaces it with the names of the mail programs
    // found, or hides the link.
    lnkOutlookPOP = Link(QStringLiteral("Retrieve settings from Outlook Account..."), "lnkOutlookPOP", page);
    v->addWidget(lnkOutlookPOP);
    v->addStretch();
    // The mail programs' POP3 accounts, offered by the link.
    mnuPOPAccounts = Named(new QMenu(this), "mnuPOPAccounts");
    // The menu opens at the link's lower left corner: the point (0, height) of the label, turned
    // into screen coordinates. popup() returns at once, and the action chosen reports itself
    // through its own signal.
    connect(lnkOutlookPOP, &QLabel::linkActivated, this, [this] {
        mnuPOPAccounts->popup(lnkOutlookPOP->mapToGlobal(QPoint(0, lnkOutlookPOP->height())));
    });
}

// The retrieval POP account, while it has no server the mail programs'
// default POP3 account; the mail programs' POP3 accounts under the link.
void SetupWizardDialog::LoadPopPage(const QList<MailProgramAccount> &accounts)
{
    // Clearing the menu also deletes the actions it owns, and their connections with them, so a
    // second load does not list the accounts twice.
    mnuPOPAccounts->clear();
    QList<MailProgramAccount> offered;
    for (const MailProgramAccount &account : accounts) {
        // Only POP3 accounts can fill these boxes. The same list also holds IMAP accounts, which
        // are skipped both in the menu and in the link's caption.
        if (account.Protocol != QLatin1String("pop3"))
            continue;
        offered << account;
        // The account is captured by value: the loop's reference ends with the loop, while the
        // action may be triggered much later. Choosing an entry overwrites what the boxes hold.
        connect(mnuPOPAccounts->addAction(account.Name), &QAction::triggered, this,
                [this, account] { PopBoxes().Show(PopSettingsOf(account)); });
    }
    OfferAccounts(lnkOutlookPOP, offered);
    // A copy of the settings, so the fallback from the mail program stays in the wizard until
    // Finish.
    PopServerSettings pop = Options().PopServer;
    if (pop.Server.isEmpty())
        Host().GetAccountPOPSettings(QString(), pop);
    // Shown in either case. When neither the settings nor the mail program gave a server, the
    // boxes show the settings without one.
    PopBoxes().Show(pop);
}

// Three checks in turn: server, log-on, encryption. A missing server is a question and not a
// refusal, since it can be given later in the Options.
bool SetupWizardDialog::CheckPopPage()
{
    if (Trim(edtPOPServer->text()).isEmpty() &&
        MessageDlg(QStringLiteral("You have not specified a valid POP server.  You can fill this in later under ") +
                       WindowPlaces::OptionsInboxSettings + QStringLiteral("  Do you want to continue?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes)
        return RefusedAt(edtPOPServer);
    // No focus is set here, as it is for the server; the page only passes the refusal on.
    if (!PopBoxes().LogOnGivenOrAccepted())
        return false;
    // The support files are looked for only when encryption is ticked. If they are not there the
    // page is refused, and clearing the check box is the way on.
    return !chkPOPSSL->isChecked() || Host().CheckSSLSupportFiles();
}

// Bundles pointers to the page's controls for the shared routines and holds no settings itself, so
// it is made afresh for each use. The order counts: server, user name and password are all line
// edits, and swapping two of them would still compile.
PopAccountBoxes SetupWizardDialog::PopBoxes() const
{
    return {edtPOPServer, spnPOPPort, edtPOPUserName, edtPOPPassword, chkPOPSSL};
}

// ==== Sending of Email ==========================================================================

void SetupWizardDialog::BuildSendingPage()
{
    // Laid out like the retrieval page, with the software's texts left to EnterSendingPage. What
    // it has in addition is the label that tells what the chosen way lacks.
    QWidget *page = NewPage(swpSendEmail, "tab_5_Send_Email", QStringLiteral("Sending of Email"),
                            HelpTopics::SetupWizardSending);
    rdbSendSoftware = Named(new QRadioButton(page), "rdbSendSoftware");
    lblSendSoftware = Named(WrapLabel(QString(), page), "lblSendSoftware");
    rdbSendSMTP =
        Named(new QRadioButton(QStringLiteral("Via a mail server (SMTP)  - Requires Configuration"), page), "rdbSendSMTP");
    rdbSendNone = Named(new QRadioButton(QStringLiteral("None.  I will configure it later"), page), "rdbSendNone");
    QVBoxLayout *v = BuildRoadPage(page, QStringLiteral("How should Vandor Relay send your messages?"),
                                   rdbSendSoftware, lblSendSoftware, rdbSendSMTP, rdbSendNone);
    // What the chosen way lacks to send, as soon as it is chosen.
    lblSendLack = Named(WrapLabel(QString(), page), "lblSendLack");
    // Hidden until ShowSendLack has something to say, so that the empty label takes no room.
    lblSendLack->hide();
    v->addSpacing(12);
    v->addWidget(lblSendLack);
    v->addStretch();
    // The new and the former choice both signal, so ShowSendLack runs twice for each change. It
    // works out its text anew each time, and the last run stands.
    for (QRadioButton *r : {rdbSendSoftware, rdbSendSMTP, rdbSendNone})
        connect(r, &QRadioButton::toggled, this, &SetupWizardDialog::ShowSendLack);
}

// The mail software's choice names the software chosen; without software
// it is greyed and gives way to SMTP, "None" shows only then.
void SetupWizardDialog::EnterSendingPage()
{
    // As on the retrieval page, all that depends on the software is set again on each entry,
    // because the user may have gone back and changed it.
    const int software = EmailSoftwareCode();
    rdbSendSoftware->setEnabled(software != 0);
    lblSendSoftware->setEnabled(software != 0);
    // With software chosen, "None" is not offered; someone who cannot send yet is asked by
    // CheckSendingPage instead.
    rdbSendNone->setVisible(software == 0);
    // The plan is taken while m_sendPageEntered still has its earlier value, and only then is the
    // flag set. Turning the two lines round would make the first entry look like a later one.
    SetSendCode(PlannedSendCode());
    m_sendPageEntered = true;
    // Called directly because the signals are not enough: if the choice is the same as before, no
    // button toggles, although the account may have changed on the software page.
    ShowSendLack();
    rdbSendSoftware->setText(software == 1 ? QStringLiteral("Via my Mail Account (IMAP)")
                                           : QStringLiteral("Via my E-mail Software"));
    SetExplanation(lblSendSoftware,
                   software == 1 ? QStringLiteral("Vandor Relay will send messages through the mail server of your "
                                                  "mail account")
                                 : QStringLiteral("Vandor Relay will send plain text messages with the sendmail command "
                                                  "of your local mail program (rich text messages are not supported)"));
}

// Leaving the sending page with a road that cannot send: told as the
// Options tell it, and mended on request (the mail account's outgoing server
// in the method's Settings, kept until Finish). The page is left only once
// the road can send or the user has said to go on without it; otherwise it
// stays and says why. The SMTP road's server is asked for on the page that
// follows.
bool SetupWizardDialog::CheckSendingPage()
{
    // Falls into four cases: nothing lacking, a lack that cannot be mended here, a missing IMAP
    // server (back to the software page) and a missing outgoing server (the account's dialog). A
    // return of true lets Next go on.
    const SendingLack lack = ChosenSendLack();
    if (lack == SendingLack::None)
        return true;
    // No is the default button, so pressing Enter without reading does not leave the user without
    // a way to send.
    if (!SendingLackMendable(lack)) {
        // Nothing here can mend it: another road, or on without one.
        if (Services().prompter->Message(SendingLackText(lack) +
                                             QStringLiteral("\r\n\r\nDo you want to continue without a way to send "
                                                            "your messages?"),
                                         MsgKind::Warning, mbYesNo, QString(), mbNo) == mrYes)
            return true;
        // Refreshes the explanation under the choices, so the reason stays on the page after the
        // message is closed.
        ShowSendLack();
        return false;
    }
    // No: not now, the user goes on without it.
    if (MessageDlg(SendingLackQuestion(lack, QStringLiteral("on the page \"Specify your Email Software\"")),
                   MsgKind::Warning, mbYesNo) != mrYes)
        return true;
    // The account itself has no server, which only the software page can supply. This goes there
    // directly and then returns false: the page has already been changed, and true would let Next
    // move on from it.
    if (lack == SendingLack::MailAccount) {
        SetActivePage(swpEmailSoftware);
        UpdateStep();
        imapAccount->edtImapServer->setFocus();
        return false;
    }
    // Opened on the account as shown in the wizard and the sending settings in force, not on the
    // stored ones, so a second visit starts from what the user entered the first time.
    ImapAccountDialog dlg(ShownAccount(), AccountSending(), this);
    // Cancel keeps the user on the page with the reason shown. Nothing has been changed by then.
    if (dlg.exec() != mrOK) {
        ShowSendLack();
        return false;
    }
    // From here on AccountSending(), and through it ShownAccount() and ChosenSendLack(), answer
    // with these values instead of the Options'. The refresh that follows must therefore come
    // after this line.
    m_accountSending = dlg.Values();
    ShowSendLack();
    return true;
}

// While nothing has been set in this run, each call reads the Options afresh; once the dialog has
// been accepted, its values win.
MailAccountSending SetupWizardDialog::AccountSending() const
{
    return m_accountSending ? *m_accountSending : MailAccountSending::FromOptions();
}

// The account's boxes supply the retrieval side. The outgoing server is then overwritten from
// AccountSending(), because that is where this page keeps it.
ImapServerSettings SetupWizardDialog::ShownAccount() const
{
    ImapServerSettings account = imapAccount->Account();
    account.Outgoing = AccountSending().Outgoing;
    return account;
}

// SMTP is answered first, as its server has a page of its own still to come. That is also why
// empty SMTP settings can be passed on: the methods that reach the call do not include SMTP.
SendingLack SetupWizardDialog::ChosenSendLack() const
{
    const int method = SendCode();
    return method == smSMTP ? SendingLack::None : SendMethodLack(method, ShownAccount(), SmtpServerSettings());
}

// Works out the lack anew and shows it as a text; it asks nothing and changes no choice.
// CheckSendingPage puts the questions, from the same ChosenSendLack(), so the label and the
// questions agree.
void SetupWizardDialog::ShowSendLack()
{
    const SendingLack lack = ChosenSendLack();
    // One sentence serves two cases, with the missing server put in for %1: "Your mail account has
    // no IMAP server, so ...".
    const QString account = QStringLiteral("Your mail account has no %1, so Vandor Relay cannot send through it yet.  "
                                           "Click Next to set the server, or choose another way to send your "
                                           "messages.");
    switch (lack) {
    case SendingLack::Sendmail:
        lblSendLack->setText(SendingLackText(lack) + QStringLiteral("  Choose another way to send your messages, or "
                                                                    "click Next and say to continue without one."));
        break;
    case SendingLack::OutgoingServer: lblSendLack->setText(account.arg(QStringLiteral("outgoing (SMTP) server"))); break;
    case SendingLack::MailAccount: lblSendLack->setText(account.arg(QStringLiteral("IMAP server"))); break;
    // The SMTP server is asked for on its own page, so its lack is treated like none at all and
    // the label is emptied.
    case SendingLack::SmtpServer:
    case SendingLack::None: lblSendLack->clear(); break;
    }
    // The text decides the visibility: an empty label is hidden and gives up its place in the
    // layout.
    lblSendLack->setVisible(!lblSendLack->text().isEmpty());
}

// ==== SMTP Server Settings ======================================================================

void SetupWizardDialog::BuildSmtpPage()
{
    // Server and port come first, then the log-on under the check box that enables it, then
    // encryption, and at the end two links: one offers the mail programs' accounts, the other
    // opens a help page.
    QWidget *page = NewPage(swpSmtpServer, "tab_6_Smtp_Server", QStringLiteral("SMTP Server Settings"),
                            HelpTopics::SetupWizardSmtp);
    auto *v = new QVBoxLayout(page);
    auto *g = new QGridLayout;
    edtSMTPServer = Named(new QLineEdit(page), "edtSMTPServer");
    spnSMTPPort = Named(new SpinEdit(page), "spnSMTPPort");
    // The usual SMTP port as a start; LoadSmtpPage replaces it with that of the settings shown.
    spnSMTPPort->SetValue(25);
    spnSMTPPort->setFixedWidth(70);
    g->addWidget(new QLabel(QStringLiteral("SMTP Host:"), page), 0, 0);
    g->addWidget(edtSMTPServer, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Port (generally this is 25): "), page), 1, 0);
    g->addWidget(spnSMTPPort, 1, 1, Qt::AlignLeft);
    v->addLayout(g);
    chkSMTPAuthentication =
        Named(new QCheckBox(QStringLiteral("My SMTP Server requires authentication:"), page), "chkSMTPAuthentication");
    v->addWidget(chkSMTPAuthentication);
    // The variable is used again for a second grid. The first one already belongs to the page's
    // layout, so nothing is lost.
    g = new QGridLayout;
    lblSMTPUserName = Named(new QLabel(QStringLiteral("User name:"), page), "lblSMTPUserName");
    lblSMTPPassword = Named(new QLabel(QStringLiteral("Password:"), page), "lblSMTPPassword");
    edtSMTPUserName = Named(new QLineEdit(page), "edtSMTPUserName");
    edtSMTPPassword = PasswordEdit("edtSMTPPassword", page);
    // The left margin of 20 sets the log-on under its check box, as the indent of SelectRow does
    // for folders.
    g->setContentsMargins(20, 0, 0, 0);
    g->addWidget(lblSMTPUserName, 0, 0);
    g->addWidget(edtSMTPUserName, 0, 1);
    g->addWidget(lblSMTPPassword, 1, 0);
    g->addWidget(edtSMTPPassword, 1, 1);
    v->addLayout(g);
    chkSMTPSSL =
        Named(new QCheckBox(QStringLiteral("This server requires an encrypted connection (SSL)"), page), "chkSMTPSSL");
    v->addWidget(chkSMTPSSL);
    lnkOutlookSMTP = Link(QStringLiteral("Retrieve settings from Outlook Account..."), "lnkOutlookSMTP", page);
    lnkSMTP = Link(QStringLiteral("Obtaining your SMTP Settings"), "lnkSMTP", page);
    v->addWidget(lnkOutlookSMTP);
    v->addWidget(lnkSMTP);
    v->addStretch();
    // The boxes are gathered when the signal comes and not now, since chkSMTPSSL, which is among
    // them, was created only a few lines above and the bundle is cheap to make.
    connect(chkSMTPAuthentication, &QCheckBox::toggled, this, [this] { SmtpBoxes().EnableLogOn(); });
    PortFollowsEncryption(chkSMTPSSL, spnSMTPPort, MailServerKind::Smtp);
    connect(lnkSMTP, &QLabel::linkActivated, this, [this] { Host().ShowHelpTopic(this, HelpTopics::SmtpSettings); });
    // The mail programs' accounts with an outgoing server, offered by the
    // link.
    mnuAccounts = Named(new QMenu(this), "mnuAccounts");
    // Opens the menu under the link in the same way as on the POP page.
    connect(lnkOutlookSMTP, &QLabel::linkActivated, this, [this] {
        mnuAccounts->popup(lnkOutlookSMTP->mapToGlobal(QPoint(0, lnkOutlookSMTP->height())));
    });
}

// The SMTP account, while it has no server the mail programs' default
// outgoing server; their accounts with an outgoing server under the link.
void SetupWizardDialog::LoadSmtpPage(const QList<MailProgramAccount> &accounts)
{
    // Emptied first, so that loading again rebuilds the list and does not add to it.
    mnuAccounts->clear();
    QList<MailProgramAccount> offered;
    for (const MailProgramAccount &account : accounts) {
        // The test is the outgoing server and not the protocol, so POP3 and IMAP accounts are both
        // offered here. An account can thus stand in this menu and in that of the POP page.
        if (account.Smtp.Host.isEmpty())
            continue;
        offered << account;
        // Captured by value, as on the POP page, because the action outlives the loop.
        connect(mnuAccounts->addAction(account.Name), &QAction::triggered, this,
                [this, account] { SmtpBoxes().Show(SmtpSettingsOf(account)); });
    }
    OfferAccounts(lnkOutlookSMTP, offered);
    SmtpServerSettings smtp = Options().SmtpServer;
    // Works on a copy. The default account's server is looked up only when the settings have none,
    // so a stored server is never replaced.
    if (smtp.Server.isEmpty())
        Host().GetAccountSMTPSettings(QString(), smtp);
    SmtpBoxes().Show(smtp);
}

// Stricter than the POP page: without a server the page is refused outright. Password and
// encryption follow, in that order.
bool SetupWizardDialog::CheckSmtpPage()
{
    if (Trim(edtSMTPServer->text()).isEmpty()) {
        ShowInfo(QStringLiteral("You have not specified your SMTP server."));
        return RefusedAt(edtSMTPServer);
    }
    if (!SmtpBoxes().PasswordGivenOrAccepted())
        return false;
    return !chkSMTPSSL->isChecked() || Host().CheckSSLSupportFiles();
}

// Eight pointers in a fixed order. The labels and line edits stand in pairs of the same type, so
// the compiler would not notice if user name and password were swapped.
SmtpAccountBoxes SetupWizardDialog::SmtpBoxes() const
{
    return {edtSMTPServer,   spnSMTPPort,     chkSMTPAuthentication, lblSMTPUserName,
            lblSMTPPassword, edtSMTPUserName, edtSMTPPassword,       chkSMTPSSL};
}

// ==== Salutation and Signature ==================================================================

void SetupWizardDialog::BuildSignaturePage()
{
    // The order of the entries in the two salutation lists and the details list is their meaning:
    // the index goes to SetupWizardSalutation and SetupWizardSignature. An entry put in or moved
    // here needs the same change there and in LoadSignaturePage.
    QWidget *page = NewPage(swpSignature, "tab_7_Signature", QStringLiteral("Salutation and Signature"),
                            HelpTopics::SetupWizardSignature);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Text added at top of message when the recipient's name IS known:"), page));
    cmbNameSalutation = Named(new QComboBox(page), "cmbNameSalutation");
    // Four entries, 0 to 3, so a "Custom" added at load gets index 4. The list for unknown names
    // must have as many, since LoadSignaturePage uses 4 for both.
    cmbNameSalutation->addItems({QStringLiteral("None"), QStringLiteral("Hi First_Name"),
                                 QStringLiteral("Dear First_Name"), QStringLiteral("Dear Mr/Ms Last_Name ")});
    v->addWidget(cmbNameSalutation);
    v->addWidget(new QLabel(QStringLiteral("Text added at top of message when the recipient's name is NOT known:"), page));
    cmbNoNameSalutation = Named(new QComboBox(page), "cmbNoNameSalutation");
    cmbNoNameSalutation->addItems(
        {QStringLiteral("None"), QStringLiteral("Hi"), QStringLiteral("Dear Sir/Madam"), QStringLiteral("Dear Customer")});
    v->addWidget(cmbNoNameSalutation);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Personal details displayed in your signature:"), page), 0, 0);
    cmbSignatureDetails = Named(new QComboBox(page), "cmbSignatureDetails");
    // Six entries, 0 to 5: "None" is 0, "Full Details" is 5, and the "Custom" added at load
    // becomes 6.
    cmbSignatureDetails->addItems({QStringLiteral("None"), QStringLiteral("First Name"), QStringLiteral("Full Name"),
                                   QStringLiteral("Full Name and Email"), QStringLiteral("Name, Company and Web Site"),
                                   QStringLiteral("Full Details")});
    g->addWidget(cmbSignatureDetails, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Signoff text displayed before your signature:"), page), 1, 0);
    cmbSignatureSignOff = Named(new QComboBox(page), "cmbSignatureSignOff");
    // The entries are only suggestions; the user may type any sign-off, which is why its text is
    // used and not its index.
    cmbSignatureSignOff->setEditable(true);
    cmbSignatureSignOff->addItems({QStringLiteral("Best Regards"), QStringLiteral("Regards"),
                                   QStringLiteral("Yours Sincerely"), QStringLiteral("Thanks"),
                                   QStringLiteral("Thank you")});
    cmbSignatureSignOff->setCurrentText(QStringLiteral("Regards"));
    g->addWidget(cmbSignatureSignOff, 1, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("Preview:"), page));
    memSignaturePreview = Named(new QPlainTextEdit(page), "memSignaturePreview");
    memSignaturePreview->setReadOnly(true);
    v->addWidget(memSignaturePreview, 1);
    connect(cmbSignatureDetails, &QComboBox::currentIndexChanged, this, [this](int index) {
        // "Custom" is the signature found at load as it stands, with no
        // sign-off of the box's: the greyed box shows none, as the preview
        // has none. Its text comes back with another entry.
        const bool custom = cmbSignatureDetails->itemText(index) == CustomEntry;
        // The enabled state tells whether the text has already been put aside. The handler can run
        // twice for "Custom": the first run saves "Regards" and empties the box, and without this
        // test the second would save the empty text over it.
        if (custom && cmbSignatureSignOff->isEnabled()) {
            m_signOffAside = cmbSignatureSignOff->currentText();
            cmbSignatureSignOff->setCurrentText(QString());
        } else if (!custom && !cmbSignatureSignOff->isEnabled()) {
            cmbSignatureSignOff->setCurrentText(m_signOffAside);
        }
        // Changed only after the tests above, which need to see the state from before this change.
        cmbSignatureSignOff->setEnabled(!custom);
        // "None" means no signature at all, so the sign-off goes too. It is not put aside here;
        // with another entry the box stays empty until the user fills it.
        if (index == 0)
            cmbSignatureSignOff->setCurrentText(QString());
        // Needed even though changes of the sign-off refresh the preview: choosing other details
        // often leaves that text as it is, and then no signal comes.
        UpdateSignaturePreview();
    });
    connect(cmbSignatureSignOff, &QComboBox::currentTextChanged, this, [this] { UpdateSignaturePreview(); });
}

// A salutation or signature found at load is "Custom" (an entry added for
// it) and kept unless another entry is chosen; without a signature a new
// user gets full details, a user with profiles none.
void SetupWizardDialog::LoadSignaturePage(const ProfileRecord &profile)
{
    // Kept as it was found, because GetSignature() hands it on for the "Custom" entry.
    m_signatureAtLoad = profile.Signature;
    if (!m_signatureAtLoad.isEmpty()) {
        cmbSignatureDetails->addItem(CustomEntry);
        // The entry just added: it follows the six built in, 0 to 5.
        cmbSignatureDetails->setCurrentIndex(6);
    } else {
        // 5 is "Full Details", for a user without profiles; 0 is "None", for one who has profiles
        // but no signature and so seems to do without.
        cmbSignatureDetails->setCurrentIndex(Host().ProfilesTableEmpty() ? 5 : 0);
    }
    // The handler is run by hand because setCurrentIndex signals only a change. The list already
    // stands at 0 after it is filled, so choosing 0 would neither empty the sign-off nor draw the
    // preview. If the index did change, the handler runs a second time, which it allows for.
    Q_EMIT cmbSignatureDetails->currentIndexChanged(cmbSignatureDetails->currentIndex());

    m_salutationAtLoad = Options().GetSalutation();
    // One stored salutation covers both cases, known and unknown names, so both lists get the
    // entry and both are set to it.
    if (!m_salutationAtLoad.isEmpty()) {
        cmbNameSalutation->addItem(CustomEntry);
        cmbNoNameSalutation->addItem(CustomEntry);
        cmbNameSalutation->setCurrentIndex(4);
        cmbNoNameSalutation->setCurrentIndex(4);
    } else {
        // Index 1 proposes "Hi First_Name" for a known name and "Hi" for an unknown one.
        cmbNameSalutation->setCurrentIndex(1);
        cmbNoNameSalutation->setCurrentIndex(1);
    }
}

// "Custom" is recognised by its text and not by its index, since the entry exists only when a
// salutation was found at load. That salutation is passed along so it can be returned unchanged.
QString SetupWizardDialog::GetSalutation() const
{
    return SetupWizardSalutation(cmbNameSalutation->currentIndex(), cmbNoNameSalutation->currentIndex(),
                                 cmbNameSalutation->currentText() == CustomEntry, m_salutationAtLoad);
}

// Called both for the result and by the preview, so the two cannot differ. With "Custom" the
// sign-off passed is empty, because the handler has cleared the box.
QString SetupWizardDialog::GetSignature() const
{
    return SetupWizardSignature(cmbSignatureDetails->currentIndex(), cmbSignatureSignOff->currentText(),
                                m_signatureAtLoad);
}

// The signature as a reply from the details of the first page shows it.
void SetupWizardDialog::UpdateSignaturePreview()
{
    // The record is a local one, filled from the boxes and dropped afterwards, so the preview
    // stores nothing. The details come from the boxes of the first page as they are now, not from
    // the saved profile.
    ProfileRecord profile;
    const SmtpAddress sender = MakeSmtpAddress(Trim(edtEmail->text()), Trim(edtFullName->text()));
    SetProfileRecord(sender, edtCompany->text(), edtWebSite->text(), GetSignature(), QString(), false, profile);
    // The signature can hold fields to be filled for a sender, so the host personalises it before
    // it is shown.
    memSignaturePreview->setPlainText(Host().PersonalizeSignature(profile.Signature, profile, sender));
}

// ==== Specify Products (Advanced) ===============================================================

void SetupWizardDialog::BuildProductsPage()
{
    // A check box and a list of products in a plain text box, one per line. The list matters only
    // while the box is ticked, and UpdateProductsPage greys it otherwise.
    QWidget *page = NewPage(swpProducts, "tab_8_Products", QStringLiteral("Specify Products (Advanced)"),
                            HelpTopics::SetupWizardProducts);
    auto *v = new QVBoxLayout(page);
    chkGuessProducts = Named(
        new QCheckBox(QStringLiteral("I want Vandor Relay to guess the product(s) specified in each email"), page),
        "chkGuessProducts");
    v->addWidget(chkGuessProducts);
    lblProducts = Named(new QLabel(QStringLiteral("Products (one per line):"), page), "lblProducts");
    v->addWidget(lblProducts);
    memProducts = Named(new QPlainTextEdit(page), "memProducts");
    v->addWidget(memProducts, 1);
    connect(chkGuessProducts, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateProductsPage);
}

// The active products without the sample product "Widget": Finish adds what
// the user lists, and the sample gives way to the user's own products when
// it is the only one.
void SetupWizardDialog::LoadProductsPage()
{
    chkGuessProducts->setChecked(Options().chkGuessProducts);
    QStringList products;
    Host().GetProductNames(products);
    // Taken out before the list is shown, so the sample does not look like a product of the
    // user's. With "Widget" alone the box comes up empty.
    products.removeAll(ExampleProductName);
    memProducts->setPlainText(products.join(QLatin1Char('\n')));
}

// Greying keeps the text, so the list is still there when the user ticks the box again.
void SetupWizardDialog::UpdateProductsPage()
{
    lblProducts->setEnabled(chkGuessProducts->isChecked());
    memProducts->setEnabled(chkGuessProducts->isChecked());
}

// ==== Add Quick Text Items ======================================================================

void SetupWizardDialog::BuildQuickTextPage()
{
    // Three exclusive choices: a file, a folder, or nothing. The two sources have the same parts
    // and are built by one helper; the check box for sub-folders belongs to the folder alone.
    QWidget *page = NewPage(swpQTImport, "tab_9_QT_Import", QStringLiteral("Add Quick Text Items"),
                            HelpTopics::SetupWizardQuickText);
    auto *v = new QVBoxLayout(page);
    // One way to import: its choice and, under it, a labelled edit with its
    // "Select..." button; the controls are named "rdb", "lbl", "edt" and
    // "btn" + Name.
    const auto addSource = [page, v](const QString &choice, const QString &label, const QByteArray &name,
                                     QRadioButton *&radio, QLabel *&caption, QLineEdit *&edit, GlyphButton *&button) {
        // The members are passed as references to pointers, so the controls created here are the
        // dialog's own. For "ImportQTFromFile" the button becomes rdbImportQTFromFile and the edit
        // edtImportQTFromFile.
        radio = Named(new QRadioButton(choice, page), ("rdb" + name).constData());
        v->addWidget(radio);
        caption = Named(new QLabel(label, page), ("lbl" + name).constData());
        edit = Named(new QLineEdit(page), ("edt" + name).constData());
        button = NamedButton(QStringLiteral("Select..."), ("btn" + name).constData(), page);
        v->addLayout(SelectRow(edit, button, 20, caption));
    };
    addSource(QStringLiteral("I have an Excel or CSV Import file"), QStringLiteral("Filename:"), "ImportQTFromFile",
              rdbImportQTFromFile, lblImportQTFromFile, edtImportQTFromFile, btnImportQTFromFile);
    addSource(QStringLiteral("I have Text or HTML files in a folder"), QStringLiteral("Folder:"), "ImportQTFromFolder",
              rdbImportQTFromFolder, lblImportQTFromFolder, edtImportQTFromFolder, btnImportQTFromFolder);
    // Both boxes start at one edge.
    const int captions = qMax(lblImportQTFromFile->sizeHint().width(), lblImportQTFromFolder->sizeHint().width());
    lblImportQTFromFile->setMinimumWidth(captions);
    lblImportQTFromFolder->setMinimumWidth(captions);
    auto *h = new QHBoxLayout;
    h->addSpacing(20);
    chkImportQTSubfolders =
        Named(new QCheckBox(QStringLiteral("Include all Sub-Folders"), page), "chkImportQTSubfolders");
    h->addWidget(chkImportQTSubfolders);
    v->addLayout(h);
    rdbImportQTNothing =
        Named(new QRadioButton(QStringLiteral("I have nothing that I want to import"), page), "rdbImportQTNothing");
    // Nothing is imported unless the user asks for it. The choice is set before the buttons are
    // connected, so it does not itself call UpdateQuickTextPage.
    rdbImportQTNothing->setChecked(true);
    v->addWidget(rdbImportQTNothing);
    v->addStretch();
    for (QRadioButton *r : {rdbImportQTFromFile, rdbImportQTFromFolder, rdbImportQTNothing})
        connect(r, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateQuickTextPage);
    connect(btnImportQTFromFile, &QPushButton::clicked, this, [this] {
        // The import wizard reads a .txt file as comma separated values.
        const QString file = Services().prompter->OpenFile(
            QStringLiteral("Select a File to Import"), ChooserStart(edtImportQTFromFile),
            QStringLiteral("Supported File Types (*.xls, *.csv, *.txt)|*.xls;*.csv;*.txt|Microsoft Excel Files "
                           "(*.xls)|*.xls|Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*.*"));
        // An empty name means that no file was chosen; the box then keeps what it had.
        if (!file.isEmpty())
            edtImportQTFromFile->setText(file);
    });
    connect(btnImportQTFromFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Services().prompter->ChooseFolder(QStringLiteral("Select a Folder to Import From"),
                                                                 ChooserStart(edtImportQTFromFolder));
        // The same rule as for the file: no choice, no change.
        if (!folder.isEmpty())
            edtImportQTFromFolder->setText(folder);
    });
}

// On the first run, a folder of signature files worth importing is offered.
void SetupWizardDialog::LoadQuickTextPage()
{
    // On later runs the boxes stay empty and the choice stays at "nothing", so going through the
    // wizard again does not offer the same import a second time.
    if (!m_firstRun)
        return;
    const QString folder = GetMailProgramSignaturesFolder();
    if (!folder.isEmpty()) {
        edtImportQTFromFolder->setText(folder);
        // Checking this button clears "nothing" and, through the signals, enables the folder's
        // controls. It is a proposal the user can still undo on the page.
        rdbImportQTFromFolder->setChecked(true);
    }
}

// Each source's controls follow their own radio button. With "nothing" chosen both are false and
// all seven controls are greyed.
void SetupWizardDialog::UpdateQuickTextPage()
{
    const bool file = rdbImportQTFromFile->isChecked();
    const bool folder = rdbImportQTFromFolder->isChecked();
    lblImportQTFromFile->setEnabled(file);
    edtImportQTFromFile->setEnabled(file);
    btnImportQTFromFile->setEnabled(file);
    lblImportQTFromFolder->setEnabled(folder);
    edtImportQTFromFolder->setEnabled(folder);
    btnImportQTFromFolder->setEnabled(folder);
    chkImportQTSubfolders->setEnabled(folder);
}

// Only the source chosen is checked; text left in the other one's box does not matter, and with
// "nothing" chosen the page always passes.
bool SetupWizardDialog::CheckQuickTextPage()
{
    if (rdbImportQTFromFile->isChecked() && Trim(edtImportQTFromFile->text()).isEmpty()) {
        ShowError(QStringLiteral("You have not specified a file from which to import your quick text"));
        return RefusedAt(edtImportQTFromFile);
    }
    if (rdbImportQTFromFolder->isChecked() && Trim(edtImportQTFromFolder->text()).isEmpty()) {
        ShowError(QStringLiteral("You have not specified a folder from which to import your quick text"));
        return RefusedAt(edtImportQTFromFolder);
    }
    return true;
}

// ==== Local Mail Program Options (the Maildir's originals) ======================================

void SetupWizardDialog::BuildLocalMailPage()
{
    // Two exclusive choices for the original of a message that has been dealt with, the second
    // with an address. The text below tells the user where the original ends up in both cases.
    QWidget *page = NewPage(swpLocalMailOptions, "tab_4_Local_Mail_Options", QStringLiteral("Local Mail Program Options"),
                            HelpTopics::SetupWizardLocalMail);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("After I reply, forward or archive a message with Vandor Relay:"), page));
    rdbMaildirDeleteOriginal = Named(
        new QRadioButton(QStringLiteral("Delete the original message in my email software"), page),
        "rdbMaildirDeleteOriginal");
    v->addWidget(rdbMaildirDeleteOriginal);
    rdbMaildirForwardOriginal = Named(
        new QRadioButton(QStringLiteral("Forward the original message to an email address"), page),
        "rdbMaildirForwardOriginal");
    v->addWidget(rdbMaildirForwardOriginal);
    lblMaildirForward = Named(new QLabel(QStringLiteral("Email address:"), page), "lblMaildirForward");
    edtMaildirForward = Named(new QLineEdit(page), "edtMaildirForward");
    auto *h = new QHBoxLayout;
    h->addSpacing(20);
    h->addWidget(lblMaildirForward);
    h->addWidget(edtMaildirForward, 1);
    v->addLayout(h);
    v->addSpacing(12);
    v->addWidget(Named(WrapLabel(QStringLiteral("Vandor Relay shows the messages in the Inbox of your Maildir.  Once "
                                                "you have replied to a message, its original moves to the Trash "
                                                "folder of the Maildir (.Trash), where your mail program still shows "
                                                "it, so that it is not retrieved again; when you choose to forward "
                                                "it, it is forwarded first."),
                                 page),
                       "lblMaildirOriginal"));
    v->addStretch();
    // One connection is enough: with two exclusive buttons, this one toggles whichever of them the
    // user clicks.
    connect(rdbMaildirForwardOriginal, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateLocalMailPage);
}

// The Maildir's originals can only be deleted, or forwarded and deleted.
void SetupWizardDialog::LoadLocalMailPage()
{
    // Any stored action other than forwarding shows as "Delete", also moving to a folder, which
    // this page does not offer.
    const LiveSettings &o = Options();
    (o.GetAfterReplyingAction() == omaForward ? rdbMaildirForwardOriginal : rdbMaildirDeleteOriginal)->setChecked(true);
    // Loaded whatever the choice is, so a stored address is there when the user turns to
    // forwarding.
    edtMaildirForward->setText(o.edtARAForwardProcessed);
}

// The address is enabled only for forwarding. It keeps its text while greyed.
void SetupWizardDialog::UpdateLocalMailPage()
{
    lblMaildirForward->setEnabled(rdbMaildirForwardOriginal->isChecked());
    edtMaildirForward->setEnabled(rdbMaildirForwardOriginal->isChecked());
}

// Deleting needs nothing more and passes at once. For forwarding, a missing address is refused,
// while one of doubtful form is only asked about.
bool SetupWizardDialog::CheckLocalMailPage()
{
    if (!rdbMaildirForwardOriginal->isChecked())
        return true;
    if (Trim(edtMaildirForward->text()).isEmpty()) {
        ShowInfo(QStringLiteral("You have chosen the option to forward messages after they are processed, but have "
                                "not specified a destination address."));
        return RefusedAt(edtMaildirForward);
    }
    // The question is asked only when the test fails: a valid address makes the condition true
    // before the message is reached. Any answer but Yes falls through to the refusal below.
    if (IsValidEmailAddress(MakeSmtpAddress(Trim(edtMaildirForward->text()), QString()), true, false) ||
        MessageDlg(QStringLiteral("You have chosen the option to forward messages after they are processed, but "
                                  "the destination address you have specified does not appear to be "
                                  "valid.\r\n\r\nAre you sure you want to use it?"),
                   MsgKind::Confirmation, mbYesNo) == mrYes)
        return true;
    return RefusedAt(edtMaildirForward);
}
