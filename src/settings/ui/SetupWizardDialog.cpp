#include "settings/ui/SetupWizardDialog.h"
#include "settings/HelpTopics.h"
#include "shared/ui/ControlRoutines.h"
#include "data/DataModule.h"
#include "fields/Personalization.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "mail/MailProgramAccounts.h"
#include "mail/MailAccount.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/MailAccountDialogs.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include "settings/ui/SettingsControls.h"
#include "platform/ProgramServices.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "settings/WindowPlaces.h"

namespace {
SetupWizardHost &Host() { return *Services().setupWizardHost; }
}

// ---- Texts -------------------------------------------------------------------------------

namespace {
struct PageInfo {
    const char *name;
    const char *heading;
    QLatin1String help;   // the page Help opens on it
};
const PageInfo Pages[swpPageCount] = {
    {"tab_0_Welcome", "Vandor Relay Configuration Wizard", HelpTopics::SetupWizard},
    {"tab_1_User_Details", "Specify your Details", HelpTopics::SetupWizardDetails},
    {"tab_2_Email_Software", "Specify your Email Software", HelpTopics::SetupWizardSoftware},
    {"tab_3_Retrieve_Email", "Retrieval of Email", HelpTopics::SetupWizardRetrieval},
    {"tab_4_Outlook_Folders", "Mail Account Options", HelpTopics::SetupWizardFolders},
    {"tab_4_Pop_Server", "POP Server Settings", HelpTopics::SetupWizardPop},
    {"tab_5_Send_Email", "Sending of Email", HelpTopics::SetupWizardSending},
    {"tab_6_Smtp_Server", "SMTP Server Settings", HelpTopics::SetupWizardSmtp},
    {"tab_7_Signature", "Salutation and Signature", HelpTopics::SetupWizardSignature},
    {"tab_8_Products", "Specify Products (Advanced)", HelpTopics::SetupWizardProducts},
    {"tab_9_QT_Import", "Add Quick Text Items", HelpTopics::SetupWizardQuickText},
    {"tab_4_Local_Mail_Options", "Local Mail Program Options", HelpTopics::SetupWizardLocalMail},
};

const QString CustomEntry = QStringLiteral("Custom");
const QString WebSitePrefix = QStringLiteral("http://");

QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *l = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent), name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

SpinEdit *Port(const char *name, int value, QWidget *parent)
{
    auto *s = Named(new SpinEdit(parent), name);
    s->SetValue(value);
    s->setFixedWidth(70);
    return s;
}

// The explanation under a choice, its line breaks as the label shows them.
void SetExplanation(QLabel *label, const QString &text)
{
    label->setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// A group of labelled edits under an explanation.
struct DetailsEdit {
    QString label;
    const char *name;
    QLineEdit **edit;
};
QGroupBox *DetailsGroup(QWidget *page, const QString &caption, const QString &explanation,
                        std::initializer_list<DetailsEdit> edits)
{
    auto *group = new QGroupBox(caption, page);
    auto *g = new QGridLayout(group);
    g->addWidget(WrapLabel(explanation, group), 0, 0, 1, 2);
    for (const DetailsEdit &e : edits)
        *e.edit = Named(new QLineEdit(group), e.name);
    int row = 1;
    for (const DetailsEdit &e : edits) {
        g->addWidget(new QLabel(e.label, group), row, 0);
        g->addWidget(*e.edit, row++, 1);
    }
    return group;
}

// A row of an edit and its "Select..." button, indented by Indent and led by
// Label when there is one.
QHBoxLayout *SelectRow(QLineEdit *edit, QPushButton *button, int indent = 0, QLabel *label = nullptr)
{
    auto *h = new QHBoxLayout;
    if (indent)
        h->addSpacing(indent);
    if (label)
        h->addWidget(label);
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
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(question, page));
    explanation->setContentsMargins(20, 0, 0, 8);
    for (QWidget *w : std::initializer_list<QWidget *>{software, explanation, server, none})
        v->addWidget(w);
    return v;
}

QStringList NonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = Trim(line);
        if (!t.isEmpty())
            lines << t;
    }
    return lines;
}
}

// ---- Construction ----------------------------------------------------------------------------

SetupWizardDialog::SetupWizardDialog(QWidget *parent) : WizardDialog(parent)
{
    setObjectName(QStringLiteral("dlgSetupWizard"));
    setWindowTitle(QStringLiteral("Setup Wizard"));
    setFixedSize(610, 470);

    // The heading stands on a white band across the top.
    MainLayout()->setContentsMargins(0, 0, 0, 8);
    auto *top = Named(new QWidget(this), "pnlTop");
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 10, 14, 10);
    MainLayout()->removeWidget(lblHeading);
    lblHeading->setParent(top);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    lblHeading->setFont(bold);
    topLayout->addWidget(lblHeading);
    MainLayout()->insertWidget(0, top);

    pgcWizard = pgcWiz;
    pgcWizard->setObjectName(QStringLiteral("pgcWizard"));
    pgcWizard->setContentsMargins(14, 8, 14, 0);
    for (int i = 0; i < swpPageCount; ++i)
        AddPage(pages[i] = Named(new QWidget(pgcWizard), Pages[i].name));

    ButtonRow()->setContentsMargins(14, 0, 14, 0);
    ButtonRow()->insertSpacing(ButtonRow()->indexOf(btnCancel), 12);
    btnPrevious->setText(QStringLiteral("Previous"));
    btnNext->setText(QStringLiteral("Next"));
    // Cancel asks first on a first run; Esc closes without asking.
    btnCancel->SetCancel(false);
    btnNext->setDefault(true);

    BuildPages();
    // A choice that adds or drops pages shows in the step at once.
    const auto stepFollows = [this] {
        if (m_loaded)
            UpdateStep();
    };
    for (QRadioButton *r : {rdbOutlook, rdbOtherSoftware, rdbNoSoftware, rdbRetrieveSoftware, rdbRetrievePOP,
                            rdbRetrieveNowhere, rdbSendSoftware, rdbSendSMTP, rdbSendNone})
        connect(r, &QRadioButton::toggled, this, stepFollows);
    // As wide as the pages need to show their check boxes and choices whole
    // in the font they have.
    setFixedSize(qMax(width(), layout()->minimumSize().width()), height());

    SetActivePage(swpUserDetails);
}

void SetupWizardDialog::BuildPages()
{
    // Welcome.
    {
        QWidget *page = pages[swpWelcome];
        auto *h = new QHBoxLayout(page);
        imgLogo = Named(new QLabel(page), "imgLogo");
        QPixmap logo(Folders::ResourcesFolder() + QStringLiteral("help/VdrLogo.gif"));
        if (logo.isNull())
            imgLogo->hide(); // the texts then start at the logo's edge
        else
            imgLogo->setPixmap(logo);
        h->addWidget(imgLogo, 0, Qt::AlignTop);
        auto *v = new QVBoxLayout;
        auto *welcome = Named(new QLabel(QStringLiteral("Welcome to Vandor Relay"), page), "lblWelcome");
        QFont f = welcome->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.6);
        welcome->setFont(f);
        v->addWidget(welcome);
        auto *tagline = Named(new QLabel(QStringLiteral("Fast answers to repeated e-mail"), page), "lblTagline");
        QFont it = tagline->font();
        it.setItalic(true);
        tagline->setFont(it);
        v->addWidget(tagline);
        auto *text1 = Named(WrapLabel(QStringLiteral(
                                          "Vandor Relay answers the e-mail that reaches you again and again. It reads "
                                          "your messages from your mail account or a mail server, suggests the right "
                                          "response for each one and sends your replies, personalised for every "
                                          "sender."),
                                      page),
                            "lblWelcome1");
        auto *text2 = Named(WrapLabel(QStringLiteral("This wizard sets up the options you need to start: your "
                                                     "details, where your messages come from, how your replies are "
                                                     "sent, and your greeting and signature. You can change every "
                                                     "choice later under ") +
                                          WindowPlaces::Options + QStringLiteral(".\n\nClick Next to commence..."),
                                      page),
                            "lblWelcome2");
        v->addSpacing(12);
        v->addWidget(text1);
        v->addSpacing(8);
        v->addWidget(text2);
        v->addStretch();
        h->addLayout(v, 1);
    }
    // User details.
    {
        QWidget *page = pages[swpUserDetails];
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
    // E-mail software, and the account it stands for on this system.
    {
        QWidget *page = pages[swpEmailSoftware];
        auto *v = new QVBoxLayout(page);
        v->addWidget(new QLabel(QStringLiteral("What e-mail software do you use?"), page));
        rdbOutlook = Named(new QRadioButton(QStringLiteral("My Mail Account (IMAP)"), page), "rdbOutlook");
        v->addWidget(rdbOutlook);
        auto *imap = Named(new QGroupBox(QStringLiteral("Mail Account (IMAP)"), page), "grpImapAccount");
        auto *box = new QVBoxLayout(imap);
        imapAccount = new ImapAccountBox(imap);
        box->addWidget(imapAccount);
        // Under its choice, as the Maildir row is.
        auto *indented = new QHBoxLayout;
        indented->addSpacing(20);
        indented->addWidget(imap, 1);
        v->addLayout(indented);
        rdbOtherSoftware = Named(
            new QRadioButton(QStringLiteral("Local Mail Program (Maildir and sendmail)"), page),
            "rdbOtherSoftware");
        v->addWidget(rdbOtherSoftware);
        edtMaildirPath = Named(new QLineEdit(page), "edtMaildirPath");
        edtMaildirPath->setPlaceholderText(LocalMaildirPath());
        btnMaildirPath = NamedButton(QStringLiteral("Select..."), "btnMaildirPath", page);
        v->addLayout(SelectRow(edtMaildirPath, btnMaildirPath, 20, new QLabel(QStringLiteral("Mail Folder:"), page)));
        rdbNoSoftware = Named(new QRadioButton(QStringLiteral("None"), page), "rdbNoSoftware");
        v->addWidget(rdbNoSoftware);
        v->addStretch();
        for (QRadioButton *r : {rdbOutlook, rdbOtherSoftware, rdbNoSoftware})
            connect(r, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateEnabled);
        ConnectFolderChooser(btnMaildirPath, edtMaildirPath, QStringLiteral("Select Folder"));
    }
    // Retrieval.
    {
        QWidget *page = pages[swpRetrieveEmail];
        rdbRetrieveSoftware = Named(new QRadioButton(page), "rdbRetrieveSoftware");
        lblRetrieveSoftware = Named(WrapLabel(QString(), page), "lblRetrieveSoftware");
        rdbRetrievePOP = Named(
            new QRadioButton(QStringLiteral("Directly from a mail server (POP) - Requires Configuration"), page),
            "rdbRetrievePOP");
        rdbRetrieveNowhere = Named(new QRadioButton(QStringLiteral("Nowhere.  I will configure it later"), page),
                                   "rdbRetrieveNowhere");
        BuildRoadPage(page, QStringLiteral("Where should Vandor Relay look for messages to reply to?"),
                      rdbRetrieveSoftware, lblRetrieveSoftware, rdbRetrievePOP, rdbRetrieveNowhere)
            ->addStretch();
    }
    // The mail program's folders.
    {
        QWidget *page = pages[swpMailAccountFolders];
        auto *v = new QVBoxLayout(page);
        lblARAMoveProcessed = Named(
            new QLabel(QStringLiteral("Move messages to the following mail account folder after processing them:"), page),
            "lblARAMoveProcessed");
        v->addWidget(lblARAMoveProcessed);
        edtARAMoveProcessed = Named(new QLineEdit(page), "edtARAMoveProcessed");
        btnARAMoveProcessed = NamedButton(QStringLiteral("Select..."), "btnARAMoveProcessed", page);
        v->addLayout(SelectRow(edtARAMoveProcessed, btnARAMoveProcessed));
        chkARAOther = Named(new QCheckBox(QStringLiteral("Don't move processed message (Delete or Forward message)"),
                                          page),
                            "chkARAOther");
        chkARAOther->hide();
        v->addWidget(chkARAOther);
        v->addSpacing(16);
        chkMovePending = Named(new QCheckBox(QStringLiteral("If I mark a message as pending in Vandor Relay move the "
                                                            "original message in my mail account"),
                                             page),
                               "chkMovePending");
        v->addWidget(chkMovePending);
        // The pending folder's label and box under the check box that
        // enables them.
        lblMovePending = Named(new QLabel(QStringLiteral("Pending Messages Folder in the Mail Account:"), page), "lblMovePending");
        auto *label = new QHBoxLayout;
        label->addSpacing(20);
        label->addWidget(lblMovePending, 1);
        v->addLayout(label);
        edtMovePending = Named(new QLineEdit(page), "edtMovePending");
        btnMovePending = NamedButton(QStringLiteral("Select..."), "btnMovePending", page);
        v->addLayout(SelectRow(edtMovePending, btnMovePending, 20));
        v->addStretch();
        connect(chkARAOther, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateEnabled);
        connect(chkMovePending, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateEnabled);
        const auto select = [this](QLineEdit *edit, const QString &prompt) {
            QString folder = edit->text();
            if (Host().SelectMailFolder(imapAccount->Account(), prompt, !RetrievalFolderIsInbox(), folder))
                edit->setText(folder);
        };
        connect(btnARAMoveProcessed, &QPushButton::clicked, this, [this, select] {
            select(edtARAMoveProcessed, QStringLiteral("Select the mail account folder where Vandor Relay should move a "
                                                       "message after processing"));
        });
        connect(btnMovePending, &QPushButton::clicked, this, [this, select] {
            select(edtMovePending, QStringLiteral("Select the mail account folder where Vandor Relay should move the "
                                                  "original message when you mark it as Pending"));
        });
    }
    // The local mail program: what becomes of the original in the Maildir.
    {
        QWidget *page = pages[swpLocalMailOptions];
        auto *v = new QVBoxLayout(page);
        v->addWidget(new QLabel(QStringLiteral("After I reply, forward or archive a message with Vandor Relay:"), page));
        rdbMaildirDeleteOriginal =
            Named(new QRadioButton(QStringLiteral("Delete the original message in my email software"), page),
                  "rdbMaildirDeleteOriginal");
        v->addWidget(rdbMaildirDeleteOriginal);
        rdbMaildirForwardOriginal =
            Named(new QRadioButton(QStringLiteral("Forward the original message to an email address"), page),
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
        v->addWidget(Named(WrapLabel(QStringLiteral("Vandor Relay shows the messages in the Inbox of your Maildir.  "
                                                    "Once you have replied to a message, its original moves to the "
                                                    "Trash folder of the Maildir (.Trash), where your mail program "
                                                    "still shows it, so that it is not retrieved again; when you "
                                                    "choose to forward it, it is forwarded first."),
                                     page),
                           "lblMaildirOriginal"));
        v->addStretch();
        connect(rdbMaildirForwardOriginal, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateEnabled);
    }
    // POP.
    {
        QWidget *page = pages[swpPopServer];
        auto *v = new QVBoxLayout(page);
        AddPopAccountBoxes(v, page, "POP", edtPOPServer, spnPOPPort, edtPOPUserName, edtPOPPassword, chkPOPSSL);
        lnkOutlookPOP = Link(QStringLiteral("Retrieve settings from Outlook Account..."), "lnkOutlookPOP", page);
        v->addWidget(lnkOutlookPOP);
        v->addStretch();
    }
    // Sending.
    {
        QWidget *page = pages[swpSendEmail];
        rdbSendSoftware = Named(new QRadioButton(page), "rdbSendSoftware");
        lblSendSoftware = Named(WrapLabel(QString(), page), "lblSendSoftware");
        rdbSendSMTP = Named(new QRadioButton(QStringLiteral("Via a mail server (SMTP)  - Requires Configuration"), page),
                            "rdbSendSMTP");
        rdbSendNone = Named(new QRadioButton(QStringLiteral("None.  I will configure it later"), page), "rdbSendNone");
        QVBoxLayout *v = BuildRoadPage(page, QStringLiteral("How should Vandor Relay send your messages?"),
                                       rdbSendSoftware, lblSendSoftware, rdbSendSMTP, rdbSendNone);
        // Why Next stayed on the page: the chosen way cannot send yet.
        lblSendLack = Named(WrapLabel(QString(), page), "lblSendLack");
        lblSendLack->hide();
        v->addSpacing(12);
        v->addWidget(lblSendLack);
        v->addStretch();
        for (QRadioButton *r : {rdbSendSoftware, rdbSendSMTP, rdbSendNone})
            connect(r, &QRadioButton::toggled, lblSendLack, &QWidget::hide);
    }
    // SMTP.
    {
        QWidget *page = pages[swpSmtpServer];
        auto *v = new QVBoxLayout(page);
        auto *g = new QGridLayout;
        edtSMTPServer = Named(new QLineEdit(page), "edtSMTPServer");
        spnSMTPPort = Port("spnSMTPPort", 25, page);
        g->addWidget(new QLabel(QStringLiteral("SMTP Host"), page), 0, 0);
        g->addWidget(edtSMTPServer, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Port (generally this is 25): "), page), 1, 0);
        g->addWidget(spnSMTPPort, 1, 1, Qt::AlignLeft);
        v->addLayout(g);
        chkSMTPAuthentication = Named(new QCheckBox(QStringLiteral("My SMTP Server requires authentication:"), page),
                                      "chkSMTPAuthentication");
        v->addWidget(chkSMTPAuthentication);
        g = new QGridLayout;
        lblSMTPUserName = Named(new QLabel(QStringLiteral("User name:"), page), "lblSMTPUserName");
        lblSMTPPassword = Named(new QLabel(QStringLiteral("Password:"), page), "lblSMTPPassword");
        edtSMTPUserName = Named(new QLineEdit(page), "edtSMTPUserName");
        edtSMTPPassword = PasswordEdit("edtSMTPPassword", page);
        g->setContentsMargins(20, 0, 0, 0);
        g->addWidget(lblSMTPUserName, 0, 0);
        g->addWidget(edtSMTPUserName, 0, 1);
        g->addWidget(lblSMTPPassword, 1, 0);
        g->addWidget(edtSMTPPassword, 1, 1);
        v->addLayout(g);
        chkSMTPSSL = Named(new QCheckBox(QStringLiteral("This server requires an encrypted connection (SSL)"), page),
                           "chkSMTPSSL");
        v->addWidget(chkSMTPSSL);
        lnkOutlookSMTP = Link(QStringLiteral("Retrieve settings from Outlook Account..."), "lnkOutlookSMTP", page);
        lnkSMTP = Link(QStringLiteral("Obtaining your SMTP Settings"), "lnkSMTP", page);
        v->addWidget(lnkOutlookSMTP);
        v->addWidget(lnkSMTP);
        v->addStretch();
        connect(chkSMTPAuthentication, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateEnabled);
        PortFollowsEncryption(chkSMTPSSL, spnSMTPPort, MailServerKind::Smtp);
        connect(lnkSMTP, &QLabel::linkActivated, this,
                [this] { Host().ShowHelpTopic(this, HelpTopics::SmtpSettings); });
    }
    // Salutation and signature.
    {
        QWidget *page = pages[swpSignature];
        auto *v = new QVBoxLayout(page);
        v->addWidget(new QLabel(QStringLiteral("Text added at top of message when the recipient's name IS known:"), page));
        cmbNameSalutation = Named(new QComboBox(page), "cmbNameSalutation");
        cmbNameSalutation->addItems({QStringLiteral("None"), QStringLiteral("Hi First_Name"),
                                     QStringLiteral("Dear First_Name"), QStringLiteral("Dear Mr/Ms Last_Name ")});
        v->addWidget(cmbNameSalutation);
        v->addWidget(
            new QLabel(QStringLiteral("Text added at top of message when the recipient's name is NOT known:"), page));
        cmbNoNameSalutation = Named(new QComboBox(page), "cmbNoNameSalutation");
        cmbNoNameSalutation->addItems({QStringLiteral("None"), QStringLiteral("Hi"), QStringLiteral("Dear Sir/Madam"),
                                       QStringLiteral("Dear Customer")});
        v->addWidget(cmbNoNameSalutation);
        auto *g = new QGridLayout;
        g->addWidget(new QLabel(QStringLiteral("Personal details displayed in your signature:"), page), 0, 0);
        cmbSignatureDetails = Named(new QComboBox(page), "cmbSignatureDetails");
        cmbSignatureDetails->addItems({QStringLiteral("None"), QStringLiteral("First Name"), QStringLiteral("Full Name"),
                                       QStringLiteral("Full Name and Email"),
                                       QStringLiteral("Name, Company and Web Site"), QStringLiteral("Full Details")});
        g->addWidget(cmbSignatureDetails, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Signoff text displayed before your signature:"), page), 1, 0);
        cmbSignatureSignOff = Named(new QComboBox(page), "cmbSignatureSignOff");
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
            cmbSignatureSignOff->setEnabled(cmbSignatureDetails->itemText(index) != CustomEntry);
            if (index == 0)
                cmbSignatureSignOff->setCurrentText(QString());
            UpdateSignaturePreview();
        });
        connect(cmbSignatureSignOff, &QComboBox::currentTextChanged, this, [this] { UpdateSignaturePreview(); });
    }
    // Products.
    {
        QWidget *page = pages[swpProducts];
        auto *v = new QVBoxLayout(page);
        chkGuessProducts = Named(
            new QCheckBox(QStringLiteral("I want Vandor Relay to guess the product(s) specified in each email"), page),
            "chkGuessProducts");
        v->addWidget(chkGuessProducts);
        lblProducts = Named(new QLabel(QStringLiteral("Products (one per line):"), page), "lblProducts");
        v->addWidget(lblProducts);
        memProducts = Named(new QPlainTextEdit(page), "memProducts");
        v->addWidget(memProducts, 1);
        connect(chkGuessProducts, &QCheckBox::toggled, this, &SetupWizardDialog::UpdateEnabled);
    }
    // Quick text import.
    {
        QWidget *page = pages[swpQTImport];
        auto *v = new QVBoxLayout(page);
        // One way to import: its choice and, under it, a labelled edit with its
        // "Select..." button; the controls are named "rdb", "lbl", "edt" and
        // "btn" + Name.
        const auto addSource = [page, v](const QString &choice, const QString &label, const QByteArray &name,
                                         QRadioButton *&radio, QLabel *&caption, QLineEdit *&edit, GlyphButton *&button) {
            radio = Named(new QRadioButton(choice, page), ("rdb" + name).constData());
            v->addWidget(radio);
            caption = Named(new QLabel(label, page), ("lbl" + name).constData());
            edit = Named(new QLineEdit(page), ("edt" + name).constData());
            button = NamedButton(QStringLiteral("Select..."), ("btn" + name).constData(), page);
            v->addLayout(SelectRow(edit, button, 20, caption));
        };
        // Both boxes start at one edge.
        const auto alignCaptions = [](QLabel *a, QLabel *b) {
            const int width = qMax(a->sizeHint().width(), b->sizeHint().width());
            a->setMinimumWidth(width);
            b->setMinimumWidth(width);
        };
        addSource(QStringLiteral("I have an Excel or CSV Import file"), QStringLiteral("Filename:"),
                  "ImportQTFromFile", rdbImportQTFromFile, lblImportQTFromFile, edtImportQTFromFile,
                  btnImportQTFromFile);
        addSource(QStringLiteral("I have Text or HTML files in a folder"), QStringLiteral("Folder:"),
                  "ImportQTFromFolder", rdbImportQTFromFolder, lblImportQTFromFolder, edtImportQTFromFolder,
                  btnImportQTFromFolder);
        alignCaptions(lblImportQTFromFile, lblImportQTFromFolder);
        auto *h = new QHBoxLayout;
        h->addSpacing(20);
        chkImportQTSubfolders = Named(new QCheckBox(QStringLiteral("Include all Sub-Folders"), page),
                                      "chkImportQTSubfolders");
        h->addWidget(chkImportQTSubfolders);
        v->addLayout(h);
        rdbImportQTNothing = Named(new QRadioButton(QStringLiteral("I have nothing that I want to import"), page),
                                   "rdbImportQTNothing");
        rdbImportQTNothing->setChecked(true);
        v->addWidget(rdbImportQTNothing);
        v->addStretch();
        for (QRadioButton *r : {rdbImportQTFromFile, rdbImportQTFromFolder, rdbImportQTNothing})
            connect(r, &QRadioButton::toggled, this, &SetupWizardDialog::UpdateEnabled);
        connect(btnImportQTFromFile, &QPushButton::clicked, this, [this] {
            // The import wizard reads a .txt file as comma separated values.
            const QString file = Services().prompter->OpenFile(
                QStringLiteral("Select a File to Import"), edtImportQTFromFile->text(),
                QStringLiteral("Supported File Types (*.xls, *.csv, *.txt)|*.xls;*.csv;*.txt|Microsoft Excel Files "
                               "(*.xls)|*.xls|Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*.*"));
            if (!file.isEmpty())
                edtImportQTFromFile->setText(file);
        });
        connect(btnImportQTFromFolder, &QPushButton::clicked, this, [this] {
            const QString folder = Services().prompter->ChooseFolder(QStringLiteral("Select a Folder to Import From"),
                                                                     edtImportQTFromFolder->text());
            if (!folder.isEmpty())
                edtImportQTFromFolder->setText(folder);
        });
    }

    // The mail programs' accounts, offered by the account links.
    mnuAccounts = Named(new QMenu(this), "mnuAccounts");
    mnuPOPAccounts = Named(new QMenu(this), "mnuPOPAccounts");
    const auto popup = [](QMenu *menu, QLabel *under) {
        menu->popup(under->mapToGlobal(QPoint(0, under->height())));
    };
    connect(lnkOutlookPOP, &QLabel::linkActivated, this, [this, popup] { popup(mnuPOPAccounts, lnkOutlookPOP); });
    connect(lnkOutlookSMTP, &QLabel::linkActivated, this, [this, popup] { popup(mnuAccounts, lnkOutlookSMTP); });
    UpdateEnabled();
}

// ---- Codes of the choices ---------------------------------------------------------------------

int SetupWizardDialog::EmailSoftwareCode() const
{
    if (rdbNoSoftware->isChecked())
        return 0;
    if (rdbOutlook->isChecked())
        return 1;
    return 5;
}

void SetupWizardDialog::SetEmailSoftwareCode(int code)
{
    (code == 0 ? rdbNoSoftware : code == 1 ? rdbOutlook : rdbOtherSoftware)->setChecked(true);
}

SetupWizardChoices SetupWizardDialog::Choices() const
{
    const auto road = [](const QRadioButton *none, const QRadioButton *server) {
        return none->isChecked()     ? SetupWizardRoad::None
               : server->isChecked() ? SetupWizardRoad::Server
                                     : SetupWizardRoad::Software;
    };
    SetupWizardChoices choices;
    choices.FirstRun = m_firstRun;
    choices.EmailSoftware = EmailSoftwareCode();
    choices.Retrieve = road(rdbRetrieveNowhere, rdbRetrievePOP);
    choices.Send = road(rdbSendNone, rdbSendSMTP);
    choices.SendPageEntered = m_sendPageEntered;
    return choices;
}

int SetupWizardDialog::RetrieveCode() const { return SetupWizardChosenRetrieveCode(Choices()); }

void SetupWizardDialog::SetRetrieveCode(int code)
{
    const RetrievalMethod method = RetrievalMethodFromStored(code);
    (method == RetrievalMethod::Pop3           ? rdbRetrievePOP
     : method == RetrievalMethod::NotSpecified ? rdbRetrieveNowhere
                                               : rdbRetrieveSoftware)
        ->setChecked(true);
}

int SetupWizardDialog::SendCode() const { return SetupWizardChosenSendCode(Choices()); }

void SetupWizardDialog::SetSendCode(int code)
{
    (code == smNotSpecified ? rdbSendNone : code == smSMTP ? rdbSendSMTP : rdbSendSoftware)->setChecked(true);
}

// ---- Pages -----------------------------------------------------------------------------------

void SetupWizardDialog::SetFirstRun(bool firstRun)
{
    m_firstRun = firstRun;
    SetActivePage(firstRun ? swpWelcome : swpUserDetails);
}

int SetupWizardDialog::PlannedRetrieveCode() const { return SetupWizardRetrieveCode(Choices()); }

int SetupWizardDialog::PlannedSendCode() const { return SetupWizardSendCode(Choices()); }

QString SetupWizardDialog::GetPageSequence() const { return SetupWizardPageSequence(Choices()); }

QVector<int> SetupWizardDialog::PageSequence() const
{
    QVector<int> pages;
    for (const QChar digit : GetPageSequence())
        pages << QString(digit).toInt(nullptr, 16);
    return pages;
}

QString SetupWizardDialog::StepCaption() const { return QStringLiteral("Vandor Relay Setup Wizard (Step %1 of %2)"); }

QString SetupWizardDialog::PageHeading(int page) const
{
    return page >= 0 && page < swpPageCount ? QLatin1String(Pages[page].heading) : QString();
}

bool SetupWizardDialog::LeavePage(int page)
{
    m_movingOn = CheckPage(page);
    return m_movingOn;
}

void SetupWizardDialog::PageShown(int page)
{
    // Only Next enters a page with its proposals; Previous goes back to it as it was.
    if (m_movingOn)
        EnteredPage(page);
    m_movingOn = false;
    // The page's own choices may add or drop pages: the step shows the
    // sequence as it now stands.
    UpdateStep();
}

void SetupWizardDialog::ShowHelp()
{
    const int page = ActivePage();
    Host().ShowHelpTopic(this, page >= 0 && page < swpPageCount ? Pages[page].help : HelpTopics::SetupWizard);
}

void SetupWizardDialog::UpdateEnabled()
{
    imapAccount->setEnabled(rdbOutlook->isChecked());
    edtMaildirPath->setEnabled(rdbOtherSoftware->isChecked());
    btnMaildirPath->setEnabled(rdbOtherSoftware->isChecked());

    const bool move = !chkARAOther->isChecked();
    lblARAMoveProcessed->setEnabled(move);
    edtARAMoveProcessed->setEnabled(move);
    btnARAMoveProcessed->setEnabled(move);
    lblMaildirForward->setEnabled(rdbMaildirForwardOriginal->isChecked());
    edtMaildirForward->setEnabled(rdbMaildirForwardOriginal->isChecked());
    const bool pending = chkMovePending->isChecked();
    lblMovePending->setEnabled(pending);
    edtMovePending->setEnabled(pending);
    btnMovePending->setEnabled(pending);

    SmtpBoxes().EnableLogOn();

    lblProducts->setEnabled(chkGuessProducts->isChecked());
    memProducts->setEnabled(chkGuessProducts->isChecked());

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

// The folder a box names, found or made at the top of the account the
// wizard shows (a folder's name is its identity there); the box then shows
// the folder's name as the account spells it.
bool SetupWizardDialog::CreateMailFolderOfEdit(QLineEdit *edit)
{
    QString folder;
    if (!Host().CreateMailFolder(imapAccount->Account(), edit->text(), folder) || folder.isEmpty())
        return false;
    edit->setText(folder);
    return true;
}

PopAccountBoxes SetupWizardDialog::PopBoxes() const
{
    return {edtPOPServer, spnPOPPort, edtPOPUserName, edtPOPPassword, chkPOPSSL};
}

SmtpAccountBoxes SetupWizardDialog::SmtpBoxes() const
{
    return {edtSMTPServer,   spnSMTPPort,     chkSMTPAuthentication, lblSMTPUserName,
            lblSMTPPassword, edtSMTPUserName, edtSMTPPassword,       chkSMTPSSL};
}

void SetupWizardDialog::AccountChosen(const MailProgramAccount &account)
{
    if (ActivePage() == swpPopServer) {
        if (account.Protocol == QLatin1String("pop3"))
            PopBoxes().Show(PopSettingsOf(account));
    } else if (ActivePage() == swpSmtpServer) {
        if (!account.Smtp.Host.isEmpty())
            SmtpBoxes().Show(SmtpSettingsOf(account));
    }
}

// ---- Loading ---------------------------------------------------------------------------------

void SetupWizardDialog::LoadFromSettings()
{
    LiveSettings &o = Options();
    {
        Hourglass hourglass = ShowHourglass();
        mnuAccounts->clear();
        mnuPOPAccounts->clear();
        QList<MailProgramAccount> pop, smtp;
        const QList<MailProgramAccount> accounts = Host().GetAccounts();
        for (const MailProgramAccount &account : accounts) {
            if (account.Protocol == QLatin1String("pop3")) {
                pop << account;
                connect(mnuPOPAccounts->addAction(account.Name), &QAction::triggered, this,
                        [this, account] { AccountChosen(account); });
            }
            if (!account.Smtp.Host.isEmpty()) {
                smtp << account;
                connect(mnuAccounts->addAction(account.Name), &QAction::triggered, this,
                        [this, account] { AccountChosen(account); });
            }
        }
        // The links name the mail program the accounts come from.
        const auto linkText = [](const QList<MailProgramAccount> &offered) {
            return QStringLiteral("<a href=\"#\">Retrieve settings from %1 Account...</a>")
                .arg(MailProgramsText(offered).toHtmlEscaped());
        };
        lnkOutlookPOP->setText(linkText(pop));
        lnkOutlookSMTP->setText(linkText(smtp));
        lnkOutlookPOP->setVisible(!pop.isEmpty());
        lnkOutlookSMTP->setVisible(!smtp.isEmpty());
        imapAccount->OfferAccounts(accounts);
    }

    ProfileRecord profile;
    Host().LoadDefaultProfile(profile);
    edtEmail->setText(profile.Sender.Address);
    edtFullName->setText(profile.Sender.Name);
    edtCompany->setText(profile.Company);
    edtWebSite->setText(profile.Website.isEmpty() ? WebSitePrefix : profile.Website);
    m_signatureAtLoad = profile.Signature;
    if (!m_signatureAtLoad.isEmpty()) {
        cmbSignatureDetails->addItem(CustomEntry);
        cmbSignatureDetails->setCurrentIndex(6);
    } else {
        cmbSignatureDetails->setCurrentIndex(Host().ProfilesTableEmpty() ? 5 : 0);
    }
    Q_EMIT cmbSignatureDetails->currentIndexChanged(cmbSignatureDetails->currentIndex());

    if (edtEmail->text().isEmpty()) {
        SmtpAddress sender;
        QString company;
        if (Host().GetDefaultAccountSender(sender, company)) {
            edtEmail->setText(sender.Address);
            edtFullName->setText(sender.Name);
            edtCompany->setText(company);
        }
    }

    // The choice that matches how messages are retrieved and sent now.
    const int detected = o.EmailSoftware >= 0 ? o.EmailSoftware : DetectEmailSoftware();
    SetEmailSoftwareCode(SetupWizardEmailSoftware(o.EmailSoftware, o.StoredRetrieveMethod(), o.SendMethod, detected));
    SetRetrieveCode(o.StoredRetrieveMethod());
    ImapServerSettings imap = o.ImapServer;
    if (imap.Server.isEmpty())
        Host().GetAccountIMAPSettings(QString(), imap);
    imapAccount->SetAccount(imap);
    edtMaildirPath->setText(o.MaildirPath);

    if (o.EmailSoftware == 1 && o.GetAfterReplyingAction() != omaMoveToFolder) {
        chkARAOther->show();
        chkARAOther->setChecked(true);
    } else {
        chkARAOther->hide();
        chkARAOther->setChecked(false);
        edtARAMoveProcessed->setText(o.edtARAMoveProcessed);
    }
    if (edtARAMoveProcessed->text().isEmpty())
        edtARAMoveProcessed->setText(QStringLiteral("Archive"));
    // The Maildir's originals can only be deleted, or forwarded and deleted.
    (o.GetAfterReplyingAction() == omaForward ? rdbMaildirForwardOriginal : rdbMaildirDeleteOriginal)->setChecked(true);
    edtMaildirForward->setText(o.edtARAForwardProcessed);
    if (!o.PendingMessageFolder.isEmpty()) {
        chkMovePending->setChecked(true);
        edtMovePending->setText(o.PendingMessageFolder);
    } else {
        chkMovePending->setChecked(false);
        edtMovePending->setText(QStringLiteral("Pending"));
    }

    PopServerSettings pop = o.PopServer;
    if (pop.Server.isEmpty())
        Host().GetAccountPOPSettings(QString(), pop);
    PopBoxes().Show(pop);
    SetSendCode(o.SendMethod);
    SmtpServerSettings smtp = o.SmtpServer;
    if (smtp.Server.isEmpty())
        Host().GetAccountSMTPSettings(QString(), smtp);
    SmtpBoxes().Show(smtp);

    m_salutationAtLoad = o.GetSalutation();
    if (!m_salutationAtLoad.isEmpty()) {
        cmbNameSalutation->addItem(CustomEntry);
        cmbNoNameSalutation->addItem(CustomEntry);
        cmbNameSalutation->setCurrentIndex(4);
        cmbNoNameSalutation->setCurrentIndex(4);
    } else {
        cmbNameSalutation->setCurrentIndex(1);
        cmbNoNameSalutation->setCurrentIndex(1);
    }

    chkGuessProducts->setChecked(o.chkGuessProducts);
    QStringList products;
    // The products as the Options list them, the example product included:
    // Finish keeps what stays listed and adds what the user adds.
    Host().GetProductNames(products);
    memProducts->setPlainText(products.join(QLatin1Char('\n')));

    if (m_firstRun) {
        const QString folder = GetMailProgramSignaturesFolder();
        if (!folder.isEmpty()) {
            edtImportQTFromFolder->setText(folder);
            rdbImportQTFromFolder->setChecked(true);
        }
    }
    UpdateEnabled();
    m_loaded = true;
}

void SetupWizardDialog::showEvent(QShowEvent *event)
{
    WizardDialog::showEvent(event);
    if (!m_loaded) {
        LoadFromSettings();
        SetActivePage(m_firstRun ? swpWelcome : swpUserDetails);
        FocusFirstControl();
        UpdateStep();
    }
}

// ---- Salutation and signature -------------------------------------------------------------

QString SetupWizardDialog::GetSalutation() const
{
    return SetupWizardSalutation(cmbNameSalutation->currentIndex(), cmbNoNameSalutation->currentIndex(),
                                 cmbNameSalutation->currentText() == CustomEntry, m_salutationAtLoad);
}

QString SetupWizardDialog::GetSignature() const
{
    return SetupWizardSignature(cmbSignatureDetails->currentIndex(), cmbSignatureSignOff->currentText(),
                                m_signatureAtLoad);
}

void SetupWizardDialog::UpdateSignaturePreview()
{
    ProfileRecord profile;
    const SmtpAddress sender = MakeSmtpAddress(Trim(edtEmail->text()), Trim(edtFullName->text()));
    SetProfileRecord(sender, edtCompany->text(), edtWebSite->text(), GetSignature(), QString(), false, profile);
    memSignaturePreview->setPlainText(Host().PersonalizeSignature(profile.Signature, profile, sender));
}

// ---- Next, Previous, Cancel ----------------------------------------------------------------------

bool SetupWizardDialog::CheckPage(int page)
{
    const LiveSettings &o = Options();
    // A folder to move the processed or pending messages to: given and not
    // the retrieval folder.
    const auto moveFolderGiven = [&o](QLineEdit *edit, const QString &which) {
        if (edit->text().isEmpty()) {
            ShowError(QStringLiteral("You have not specified a mail account folder to move your %1 messages").arg(which));
            return false;
        }
        // The account's Inbox is named in any case, and an unset retrieval
        // folder is the Inbox.
        if (SetupWizardIsRetrievalFolder(edit->text(), o.MessageRetrievalFolder)) {
            ShowError(QStringLiteral("The folder that you have specified for moving %1 messages is the same as your "
                                     "retrieval (Inbox) folder.  Choose a different folder")
                          .arg(which));
            return false;
        }
        return true;
    };
    switch (page) {
    case swpEmailSoftware: {
        // Every later page of the mail account's road works in the account.
        if (!rdbOutlook->isChecked())
            return true;
        const ImapServerSettings account = imapAccount->Account();
        if (Trim(account.Server).isEmpty()) {
            ShowInfo(QStringLiteral("You have not specified your IMAP server."));
            imapAccount->edtImapServer->setFocus();
            return false;
        }
        return (!account.UserName.isEmpty() && !account.Password.isEmpty()) ||
               MessageDlg(QStringLiteral("You have not specified a username or password for your IMAP server.  Are "
                                         "you sure you want to continue?"),
                          MsgKind::Confirmation, mbYesNo) == mrYes;
    }
    case swpUserDetails:
        if (edtEmail->isEnabled()) {
            if (Trim(edtEmail->text()).isEmpty()) {
                ShowError(QStringLiteral("You have not specified your reply address"));
                return false;
            }
            if (!IsValidEmailAddress(MakeSmtpAddress(Trim(edtEmail->text()), QString()), true, false))
                return MessageDlg(QStringLiteral("You do not appear to have specified a valid reply email address.  "
                                                 "Are you sure you want to continue?"),
                                  MsgKind::Confirmation, mbYesNo) == mrYes;
        }
        if (edtFullName->isEnabled() && Trim(edtFullName->text()).isEmpty()) {
            ShowError(QStringLiteral("You have not specified your full name for this profile"));
            return false;
        }
        return true;
    case swpMailAccountFolders: {
        // Both boxes are checked before any folder is made in the account, so
        // that a refused page leaves the account as it was.
        const bool processed = edtARAMoveProcessed->isEnabled();
        const bool pending = chkMovePending->isChecked();
        if ((processed && !moveFolderGiven(edtARAMoveProcessed, QStringLiteral("processed"))) ||
            (pending && !moveFolderGiven(edtMovePending, QStringLiteral("pending"))))
            return false;
        return (!processed || CreateMailFolderOfEdit(edtARAMoveProcessed)) &&
               (!pending || CreateMailFolderOfEdit(edtMovePending));
    }
    case swpLocalMailOptions:
        if (!rdbMaildirForwardOriginal->isChecked())
            return true;
        if (Trim(edtMaildirForward->text()).isEmpty()) {
            ShowInfo(QStringLiteral("You have chosen the option to forward messages after they are processed, but "
                                    "have not specified a destination address."));
            return false;
        }
        return IsValidEmailAddress(MakeSmtpAddress(Trim(edtMaildirForward->text()), QString()), true, false) ||
               MessageDlg(QStringLiteral("You have chosen the option to forward messages after they are processed, "
                                         "but the destination address you have specified does not appear to be "
                                         "valid.\r\n\r\nAre you sure you want to use it?"),
                          MsgKind::Confirmation, mbYesNo) == mrYes;
    case swpPopServer:
        if (Trim(edtPOPServer->text()).isEmpty() &&
            MessageDlg(QStringLiteral("You have not specified a valid POP server.  You can fill this in later under ") +
                           WindowPlaces::OptionsInboxSettings + QStringLiteral("  Do you want to continue?"),
                       MsgKind::Confirmation, mbYesNo) != mrYes)
            return false;
        if (!PopBoxes().LogOnGivenOrAccepted())
            return false;
        return !chkPOPSSL->isChecked() || Host().CheckSSLSupportFiles();
    case swpSendEmail:
        return SendRoadChosen();
    case swpSmtpServer:
        if (Trim(edtSMTPServer->text()).isEmpty()) {
            ShowInfo(QStringLiteral("You have not specified your SMTP server."));
            return false;
        }
        if (!SmtpBoxes().PasswordGivenOrAccepted())
            return false;
        return !chkSMTPSSL->isChecked() || Host().CheckSSLSupportFiles();
    case swpQTImport:
        if (rdbImportQTFromFile->isChecked() && Trim(edtImportQTFromFile->text()).isEmpty()) {
            ShowError(QStringLiteral("You have not specified a file from which to import your quick text"));
            return false;
        }
        if (rdbImportQTFromFolder->isChecked() && Trim(edtImportQTFromFolder->text()).isEmpty()) {
            ShowError(QStringLiteral("You have not specified a folder from which to import your quick text"));
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Leaving the sending page with a road that cannot send: told as the
// Options tell it, and mended on request (the mail account's outgoing server
// in the method's Settings, kept until Finish). The page is left only once
// the road can send or the user has said to go on without it; otherwise it
// stays and says why. The SMTP road's server is asked for on the page that
// follows.
bool SetupWizardDialog::SendRoadChosen()
{
    const int method = SendCode();
    if (method == smSMTP)
        return true;
    ImapServerSettings account = imapAccount->Account();
    const MailAccountSending sending = m_accountSending ? *m_accountSending : MailAccountSending::FromOptions();
    account.Outgoing = sending.Outgoing;
    const SendingLack lack = SendMethodLack(method, account, SmtpServerSettings());
    if (lack == SendingLack::None)
        return true;
    if (!SendingLackMendable(lack)) {
        // Nothing here can mend it: another road, or on without one.
        if (Services().prompter->Message(SendingLackText(lack) +
                                             QStringLiteral("\r\n\r\nDo you want to continue without a way to send "
                                                            "your messages?"),
                                         MsgKind::Warning, mbYesNo, QString(), mbNo) == mrYes)
            return true;
        return RefuseSendRoad(lack);
    }
    // No: not now, the user goes on without it.
    if (MessageDlg(SendingLackQuestion(lack, QStringLiteral("on the page \"Specify your Email Software\"")),
                   MsgKind::Warning, mbYesNo) != mrYes)
        return true;
    if (lack == SendingLack::MailAccount) {
        SetActivePage(swpEmailSoftware);
        UpdateStep();
        imapAccount->edtImapServer->setFocus();
        return false;
    }
    ImapAccountDialog dlg(account, sending, this);
    if (dlg.exec() != mrOK)
        return RefuseSendRoad(lack);
    m_accountSending = dlg.Values();
    return true;
}

bool SetupWizardDialog::RefuseSendRoad(SendingLack lack)
{
    lblSendLack->setText(lack == SendingLack::Sendmail
                             ? SendingLackText(lack) + QStringLiteral("  Choose another way to send your messages, or "
                                                                      "click Next and say to continue without one.")
                             : QStringLiteral("Your mail account has no outgoing (SMTP) server, so Vandor Relay cannot "
                                              "send through it yet.  Click Next to set the server, or choose another "
                                              "way to send your messages."));
    lblSendLack->show();
    return false;
}

void SetupWizardDialog::EnteredPage(int page)
{
    const int software = EmailSoftwareCode();
    const bool mailAccount = software == 1;
    if (page == swpRetrieveEmail) {
        rdbRetrieveSoftware->setEnabled(software != 0);
        lblRetrieveSoftware->setEnabled(software != 0);   // greyed with its choice
        rdbRetrieveNowhere->setVisible(software == 0);
        rdbRetrieveSoftware->setText(mailAccount ? QStringLiteral("From my Mail Account (IMAP)")
                                             : QStringLiteral("From my E-mail Software"));
        SetExplanation(lblRetrieveSoftware,
            mailAccount ? QStringLiteral("Vandor Relay will allow you to reply to messages in the Inbox of your mail account (or "
                                     "other folder).\r\nNote: You can continue to use your mail program as usual.  Your "
                                     "messages will not be affected unless you process them with Vandor Relay")
                    : QStringLiteral("Vandor Relay will allow you to reply to messages in the Inbox of your e-mail "
                                     "software.\r\nNote: You can continue to use your email software as usual.  Your "
                                     "messages will not be affected unless you process them with Vandor Relay"));
        SetRetrieveCode(PlannedRetrieveCode());
    } else if (page == swpSendEmail) {
        rdbSendSoftware->setEnabled(software != 0);
        lblSendSoftware->setEnabled(software != 0);
        rdbSendNone->setVisible(software == 0);
        lblSendLack->hide();
        SetSendCode(PlannedSendCode());
        m_sendPageEntered = true;
        rdbSendSoftware->setText(mailAccount ? QStringLiteral("Via my Mail Account (IMAP)")
                                         : QStringLiteral("Via my E-mail Software"));
        SetExplanation(lblSendSoftware, mailAccount ? QStringLiteral("Vandor Relay will send messages through the mail server of your mail account")
                                         : QStringLiteral("Vandor Relay will send plain text messages with the sendmail "
                                                          "command of your local mail program (rich text messages "
                                                          "are not supported)"));
    } else if (page == swpSignature) {
        UpdateSignaturePreview();
    }
}

bool SetupWizardDialog::FinishWizard()
{
    ApplySettings();
    return true;
}

int SetupWizardDialog::FinishedResult() const
{
    return rdbImportQTFromFile->isChecked()     ? int(mrImportFile)
           : rdbImportQTFromFolder->isChecked() ? int(mrImportFolder)
                                                : int(mrOK);
}

void SetupWizardDialog::CancelWizard()
{
    if (Options().EmailSoftware < 0 &&
        MessageDlg(QStringLiteral("Are you sure you want to cancel the setup of Vandor Relay?"), MsgKind::Confirmation,
                   mbYesNo) != mrYes)
        return;
    done(mrCancel);
}

bool SetupWizardDialog::FormCloseQuery(int result)
{
    Q_UNUSED(result)
    return true;
}

void SetupWizardDialog::done(int result)
{
    WizardDialog::done(result);
    if (ModalResult() == result && result != mrNone)
        Host().SaveDatabase();
}

// ---- Finishing ---------------------------------------------------------------------------------

bool SetupWizardDialog::ApplySettings()
{
    LiveSettings &o = Options();
    const QString email = Trim(edtEmail->text());
    o.AddIgnoredAddress(email);

    ProfileRecord profile;
    SetProfileRecord(MakeSmtpAddress(email, Trim(edtFullName->text())), Trim(edtCompany->text()),
                     Trim(edtWebSite->text()), GetSignature(), QString(), false, profile);
    Host().SaveDefaultProfile(profile);

    const int software = EmailSoftwareCode();
    if (software != o.EmailSoftware)
        o.SetEmailSoftware(software);
    {
        // The outgoing server is the sending method's Settings' to change.
        ImapServerSettings account = imapAccount->Account();
        account.Outgoing = o.ImapServer.Outgoing;
        o.ImapServer = account;
        if (m_accountSending)
            m_accountSending->Store();
    }
    o.MaildirPath = Trim(edtMaildirPath->text());

    if (o.MessageRetrievalFolder.isEmpty())
        o.MessageRetrievalFolder = QStringLiteral("Inbox");
    o.SetStoredRetrieveMethod(RetrieveCode());
    // What becomes of an original is set on the road whose page asked it;
    // the other roads keep what the Options say.
    if (o.RetrieveMethod == RetrievalMethod::ImapAccount && edtARAMoveProcessed->isEnabled() &&
        !edtARAMoveProcessed->text().isEmpty()) {
        o.SetAfterReplyingAction(omaMoveToFolder);
        o.edtARAMoveProcessed = edtARAMoveProcessed->text();
    } else if (o.RetrieveMethod == RetrievalMethod::LocalMaildir) {
        if (rdbMaildirForwardOriginal->isChecked())
            o.edtARAForwardProcessed = Trim(edtMaildirForward->text());
        o.SetAfterReplyingAction(rdbMaildirForwardOriginal->isChecked() ? omaForward : omaDelete);
    }
    o.PendingMessageFolder = chkMovePending->isChecked() ? edtMovePending->text() : QString();

    o.PopServer = PopBoxes().Entered();
    o.SendMethod = SendCode();
    o.SmtpServer = SmtpBoxes().Entered();
    o.SetSalutation(GetSalutation());
    o.chkGuessProducts = chkGuessProducts->isChecked();
    if (o.chkGuessProducts)
        Host().ImportProductNames(NonEmptyLines(memProducts->toPlainText()));
    return true;
}

// ---- Entry routine ---------------------------------------------------------------------------

SetupWizardOutcome RunSetupWizard(bool firstRun, QWidget *parent)
{
    SetupWizardDialog dlg(parent);
    dlg.SetFirstRun(firstRun);
    SetupWizardOutcome outcome;
    outcome.modalResult = dlg.exec();
    outcome.edtImportQTFromFile = dlg.edtImportQTFromFile->text();
    outcome.edtImportQTFromFolder = dlg.edtImportQTFromFolder->text();
    outcome.chkImportQTSubfolders = dlg.chkImportQTSubfolders->isChecked();
    return outcome;
}
