#include "settings/ui/OptionsDialog.h"
#include "settings/HelpTopics.h"
#include "data/MessageRecords.h"
#include "fields/FieldSources.h"
#include "fields/FieldCatalogue.h"
#include "fields/Personalization.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/MainServices.h"
#include "settings/SetupWizardRules.h"
#include "settings/WindowPlaces.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/ListBoxRoutines.h"
#include "shared/ui/GlyphButton.h"
#include "shared/ui/EditEntriesDialog.h"
#include "settings/ui/SettingsControls.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <list>
#include "platform/ProgramServices.h"

namespace {
OptionsDialogHost &Host() { return *Services().optionsDialogHost; }

const QString RoutineOK = QStringLiteral("btnOptionsOK");

void LogOK(const QString &text) { Services().appServices->AddToDebugLog(text, RoutineOK); }
} // namespace

// ---- Texts ---------------------------------------------------------------------------

namespace {
struct PageInfo {
    const char *name;
    const char *caption;
    QLatin1String help;
};
const PageInfo Pages[OptionsDialog::PageCount] = {
    {"tabGeneral", "General", HelpTopics::OptionsGeneral},
    {"tabProfiles", "Profiles", HelpTopics::OptionsProfiles},
    {"tabProducts", "Products", HelpTopics::OptionsProducts},
    {"tabInbox", "Inbox", HelpTopics::OptionsInbox},
    {"tabProcessing", "Processing", HelpTopics::OptionsProcessing},
    {"tabReply", "Replying", HelpTopics::OptionsReplying},
    {"tabSending", "Sending", HelpTopics::OptionsSending},
    {"tabForward", "Forwarding", HelpTopics::OptionsForwarding},
    {"tabDatabase", "Database", HelpTopics::OptionsDatabase},
    {"tabHidden", "Hidden", HelpTopics::OptionsHidden},
};

const QStringList OverdueDelays{QStringLiteral("1 hour"),  QStringLiteral("2 hours"), QStringLiteral("4 hours"),
                                QStringLiteral("8 hours"), QStringLiteral("12 hours"), QStringLiteral("1 day"),
                                QStringLiteral("2 days"),  QStringLiteral("3 days"),  QStringLiteral("4 days"),
                                QStringLiteral("1 week"),  QStringLiteral("2 weeks"), QStringLiteral("4 weeks")};

const QStringList SalutationPresets{
    QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%"),
    QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%%MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%Hi%"
                   "CONDITION:END%"),
    QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Dear %MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%"
                   "Hi%CONDITION:END%"),
    QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Dear %MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%"
                   "Dear Customer%CONDITION:END%"),
    QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Dear %MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%"
                   "Dear Sir/Madam%CONDITION:END%"),
    QStringLiteral("%CONDITION:MESSAGE_SENDER_LAST_NAME<>NOTHING%Dear Mr/Ms %MESSAGE_SENDER_LAST_NAME%%CONDITION:"
                   "ELSE%Dear Sir/Madam%CONDITION:END%"),
};

QString ActionCaption(int action)
{
    switch (action) {
    case 1: return QStringLiteral("Move the original message to a mail account folder");
    case 2: return QStringLiteral("Prompt me for a mail account folder to move the original message");
    case 3: return QStringLiteral("Forward the original message to an email address");
    case 4: return QStringLiteral("Delete the original message in my email software");
    default: return QString();
    }
}

QTime ToTime(SerialDateTime value)
{
    const qint64 ms = RoundHalfEven(Frac(value) * 86400000.0) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

SerialDateTime FromTime(const QTime &time) { return time.msecsSinceStartOfDay() / 86400000.0; }

// Selects the entry whose data is Code; none when no entry carries it.
void SelectByData(QComboBox *combo, int code)
{
    combo->setCurrentIndex(combo->findData(code));
}

QStringList ListItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
}

QString NormalizeRetrievalFolder(const QString &text, const QString &stored)
{
    const auto resolve = [](const QString &t, const QString &s) {
        return (t == QLatin1String("Inbox") || t == QLatin1String("POP Server")) ? s : t;
    };
    const QString resolvedStored = resolve(stored, QString());
    return resolve(text, resolvedStored);
}

QString OptionsDialog::SendMethodAsLongString(int code)
{
    switch (code) {
    case smLocalMailProgram: return QStringLiteral("Via your local mail program (sendmail)");
    case smMailAccount: return QStringLiteral("Via your mail account (IMAP)");
    case smSMTP: return QStringLiteral("SMTP (via your ISP's mail server)");
    case smDirect: return QStringLiteral("Vandor Relay's Internal SMTP Server");
    default: return QString();
    }
}

QString OptionsDialog::SendMethodDescription(int code)
{
    switch (code) {
    case smLocalMailProgram:
        return QStringLiteral("Vandor Relay uses your local mail program (sendmail) to send your messages\r\nNOTE: Does "
                              "not support Rich Text (HTML) messages");
    case smMailAccount:
        return QStringLiteral("Vandor Relay sends your messages through the outgoing server of your mail account "
                              "(IMAP) and files a copy in its Sent folder (Click \"Settings\" to set the outgoing "
                              "server or to override the account's sending address)");
    case smSMTP:
        return QStringLiteral("Vandor Relay connects to the mail server of your ISP or company to send messages.  "
                              "You will need to be connected to the Internet when sending");
    case smDirect:
        return QStringLiteral("Vandor Relay will use its own internal mail server to send messages directly to the "
                              "mail system of recipients.  You will need to configure your firewall to use this "
                              "option");
    default: return QString();
    }
}

namespace {
// Tabs on the left with their captions written across, 133 x 35 each.
class LeftTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int) const override { return QSize(133, 35); }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            painter.drawText(option.rect.adjusted(10, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, option.text);
        }
    }
};

class LeftTabWidget : public QTabWidget {
public:
    explicit LeftTabWidget(QWidget *parent) : QTabWidget(parent)
    {
        setTabBar(new LeftTabBar(this));
        setTabPosition(QTabWidget::West);
    }
};
}

// ---- Construction ----------------------------------------------------------------------

OptionsDialog::OptionsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(571, 548);
    // The pages are laid out for the small dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    pgcOptions = Named(new LeftTabWidget(this), "pgcOptions");
    for (int i = 0; i < PageCount; ++i) {
        tabs[i] = new QWidget(pgcOptions);
        tabs[i]->setObjectName(QLatin1String(Pages[i].name));
        pgcOptions->addTab(tabs[i], QLatin1String(Pages[i].caption));
    }
    outer->addWidget(pgcOptions, 1);

    Panel1 = Named(new QWidget(this), "Panel1");
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->addStretch();
    btnOK = NamedButton(QStringLiteral("OK"), "btnOK", Panel1);
    btnOK->setDefault(true);
    btnCancel = new GlyphButton(GlyphButton::bkCancel, Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", Panel1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    outer->addWidget(Panel1);
    Panel1->installEventFilter(this);

    BuildGeneral();
    BuildProfiles();
    BuildProducts();
    BuildInbox();
    BuildProcessing();
    BuildReply();
    BuildSending();
    BuildForward();
    BuildDatabase();
    BuildHidden();

    connect(btnOK, &QPushButton::clicked, this, &OptionsDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &OptionsDialog::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        const int page = pgcOptions->currentIndex();
        Host().ShowHelpTopic(this, page >= 0 && page < PageCount ? Pages[page].help : Pages[pgHidden].help);
    });
    ConnectLive();

    pgcOptions->setCurrentIndex(pgGeneral);
    pgcOptions->setTabVisible(pgHidden, false);
    m_profilesReordered = false;
    // As wide as the pages need to show every choice of their combo boxes
    // whole in the font they have.
    setFixedSize(qMax(width(), outer->minimumSize().width()), height());
}

void OptionsDialog::BuildGeneral()
{
    QWidget *page = tabs[pgGeneral];
    auto *v = new QVBoxLayout(page);
    v->setSpacing(3);   // a full page: room for the wrapped caption below
    v->addWidget(WrapLabel(QStringLiteral("General options of Vandor Relay.  Hover the cursor over any item to view "
                                          "more detail on its function"),
                           page));

    auto *interface = new QGroupBox(QStringLiteral("Interface Options"), page);
    auto *g = new QGridLayout(interface);
    g->setVerticalSpacing(2);
    g->addWidget(new QLabel(QStringLiteral("User Interface Style:"), interface), 0, 0);
    cmbUISkin = Named(new QComboBox(interface), "cmbUISkin");
    cmbUISkin->addItems({QStringLiteral("Classic"), QStringLiteral("Modern"), QStringLiteral("Office")});
    g->addWidget(cmbUISkin, 0, 1);
    chkDisplayEmailInFromColumn = Named(
        new QCheckBox(QStringLiteral("Always display email address in From/To columns"), interface),
        "chkDisplayEmailInFromColumn");
    chkCloseToTray = Named(
        new QCheckBox(QStringLiteral("Do not close the application.  Minimize it to the System Tray"), interface),
        "chkCloseToTray");
    chkAlwaysStartInInfo = Named(
        new QCheckBox(QStringLiteral("Always display the Message Center tab on start-up"), interface),
        "chkAlwaysStartInInfo");
    g->addWidget(chkDisplayEmailInFromColumn, 1, 0, 1, 3);
    g->addWidget(chkCloseToTray, 2, 0, 1, 3);
    g->addWidget(chkAlwaysStartInInfo, 3, 0, 1, 3);
    v->addWidget(interface);

    auto *misc = new QGroupBox(QStringLiteral("Miscellaneous Settings"), page);
    auto *m = new QGridLayout(misc);
    m->setVerticalSpacing(2);
    const auto spin = [misc](const char *name, int lo, int hi) {
        auto *s = Named(new SpinEdit(misc), name);
        s->SetMinValue(lo);
        s->SetMaxValue(hi);
        s->setFixedWidth(80);
        return s;
    };
    spn1StarStatus = spin("spn1StarStatus", 1, 100000);
    spn2StarStatus = spin("spn2StarStatus", 1, 100000);
    spnExpiredUserStatusMonths = spin("spnExpiredUserStatusMonths", 1, 12000);
    m->addWidget(new QLabel(QStringLiteral("Contacts have Star status after"), misc), 0, 0);
    m->addWidget(spn1StarStatus, 0, 1);
    m->addWidget(new QLabel(QStringLiteral("messages"), misc), 0, 2);
    m->addWidget(new QLabel(QStringLiteral("And Double Star status after"), misc), 1, 0);
    m->addWidget(spn2StarStatus, 1, 1);
    m->addWidget(new QLabel(QStringLiteral("messages"), misc), 1, 2);
    // Wrapped: beside its box and unit the whole text does not fit on one line.
    auto *grayedLabel = new QLabel(QStringLiteral("Show contacts as grayed if they haven't emailed in"), misc);
    grayedLabel->setWordWrap(true);
    m->addWidget(grayedLabel, 2, 0);
    m->addWidget(spnExpiredUserStatusMonths, 2, 1);
    m->addWidget(new QLabel(QStringLiteral("months"), misc), 2, 2);
    chkConfirmSingleItemDeletion = Named(
        new QCheckBox(QStringLiteral("Always confirm the deletion of messages and contacts"), misc),
        "chkConfirmSingleItemDeletion");
    chkBeepOnCompletingSlowOperation = Named(
        new QCheckBox(QStringLiteral("Beep upon completion of slow operations"), misc),
        "chkBeepOnCompletingSlowOperation");
    m->addWidget(chkConfirmSingleItemDeletion, 3, 0, 1, 3);
    m->addWidget(chkBeepOnCompletingSlowOperation, 4, 0, 1, 3);
    m->setColumnStretch(3, 1);
    v->addWidget(misc);

    auto *attach = new QGroupBox(QStringLiteral("Attachment Warnings"), page);
    auto *a = new QGridLayout(attach);
    rdbBlockedAttachAll = Named(new QRadioButton(QStringLiteral("Confirm the opening of all attachments"), attach),
                                "rdbBlockedAttachAll");
    rdbBlockedAttachSelected = Named(
        new QRadioButton(QStringLiteral("Confirm the opening of attachments of the following extensions:"), attach),
        "rdbBlockedAttachSelected");
    edtBlockedAttach = Named(new QLineEdit(attach), "edtBlockedAttach");
    btnEditAttachments = NamedButton(QStringLiteral("Edit..."), "btnEditAttachments", attach);
    btnResetAttachments = NamedButton(QStringLiteral("Reset"), "btnResetAttachments", attach);
    a->addWidget(rdbBlockedAttachAll, 0, 0, 1, 3);
    a->addWidget(rdbBlockedAttachSelected, 1, 0, 1, 3);
    a->addWidget(edtBlockedAttach, 2, 0);
    a->addWidget(btnEditAttachments, 2, 1);
    a->addWidget(btnResetAttachments, 2, 2);
    v->addWidget(attach);

    auto *h = new QHBoxLayout;
    btnSettingsWizard = NamedButton(QStringLiteral("Settings Wizard..."), "btnSettingsWizard", page);
    h->addStretch();
    h->addWidget(btnSettingsWizard);
    v->addLayout(h);
    v->addStretch();

    connect(btnEditAttachments, &QPushButton::clicked, this, [this] {
        EditCommaListItems(QStringLiteral("Edit Blocked Attachment List"),
                           QStringLiteral("Edit the extensions that will require confirmation when opening (to "
                                          "prevent inadvertent opening of hazardous file types):\r\n(Specify each "
                                          "extension on a separate line in the format: *.doc)"),
                           edtBlockedAttach, 129, this);
    });
    connect(btnResetAttachments, &QPushButton::clicked, this, [this] {
        Options().SetBlockedAttachmentExtensions(QString());
        ShowLiveValues();
    });
    connect(btnSettingsWizard, &QPushButton::clicked, this, [this] {
        Host().SetUpWizard();
        RefreshControls();
        UpdateSendMethodControls(true);
    });
}

void OptionsDialog::BuildProfiles()
{
    QWidget *page = tabs[pgProfiles];
    auto *v = new QVBoxLayout(page);
    auto *h = new QHBoxLayout;
    lbxProfiles = Named(new QListWidget(page), "lbxProfiles");
    SetOwnerDraw(
        lbxProfiles,
        [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            const int profile = StrToIntDef(index.data().toString(), -1);
            const QString name = Host().GetProfileName(profile);
            DrawListItemWithSuffix(lbxProfiles, p, option, name, -1, -1, -1, -1, true, 155, ImageList::Grid,
                                   name == Options().DefaultProfile ? QStringLiteral(" *") : QString());
        },
        18);
    h->addWidget(lbxProfiles, 1);
    auto *b = new QVBoxLayout;
    btnAddProfile = NamedButton(QStringLiteral("Add Profile..."), "btnAddProfile", page);
    btnEditProfile = NamedButton(QStringLiteral("Edit Profile..."), "btnEditProfile", page);
    btnDeleteProfile = NamedButton(QStringLiteral("Delete Profile..."), "btnDeleteProfile", page);
    btnProfileUp = NamedButton(QStringLiteral("Up"), "btnProfileUp", page);
    btnProfileUp->setToolTip(
        QStringLiteral("Promote the selected Profile (its rules will be checked before profiles below it)"));
    btnProfileDown = NamedButton(QStringLiteral("Down"), "btnProfileDown", page);
    btnProfileDown->setToolTip(
        QStringLiteral("Demote the selected Profile (its rules will be checked after profiles above it)"));
    for (auto *w : {btnAddProfile, btnEditProfile, btnDeleteProfile, btnProfileUp, btnProfileDown})
        b->addWidget(w);
    b->addStretch();
    h->addLayout(b);
    v->addLayout(h, 1);

    auto *details = new QGroupBox(QStringLiteral("Detail of Selected Profile"), page);
    auto *g = new QGridLayout(details);
    const auto box = [details](const char *name) {
        auto *e = Named(new QLineEdit(details), name);
        e->setReadOnly(true);
        return e;
    };
    edtProfileName = box("edtProfileName");
    edtProfileDescription = box("edtProfileDescription");
    edtProfileEmail = box("edtProfileEmail");
    edtProfileCompany = box("edtProfileCompany");
    memProfileSignature = Named(new QPlainTextEdit(details), "memProfileSignature");
    memProfileSignature->setReadOnly(true);
    memProfileSignature->setMaximumHeight(90);
    g->addWidget(new QLabel(QStringLiteral("Name:"), details), 0, 0);
    g->addWidget(edtProfileName, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Description:"), details), 1, 0);
    g->addWidget(edtProfileDescription, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Email:"), details), 2, 0);
    g->addWidget(edtProfileEmail, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Company:"), details), 3, 0);
    g->addWidget(edtProfileCompany, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Signature:"), details), 4, 0, Qt::AlignTop);
    g->addWidget(memProfileSignature, 4, 1);
    v->addWidget(details);

    connect(lbxProfiles, &QListWidget::currentRowChanged, this, [this] { ShowProfileDetails(); });
    connect(btnAddProfile, &QPushButton::clicked, this, [this] {
        if (Host().CreateProfile() >= 0)
            FillProfileList();
    });
    const auto edit = [this] {
        const int index = SelectedProfileIndex(false);
        if (index > 0 && Host().EditProfile(index))
            FillProfileList();
    };
    connect(btnEditProfile, &QPushButton::clicked, this, edit);
    connect(lbxProfiles, &QListWidget::itemDoubleClicked, this, edit);
    connect(btnDeleteProfile, &QPushButton::clicked, this, [this] {
        const int index = SelectedProfileIndex(true);
        if (index < 0)
            return;
        if (lbxProfiles->count() == 1) {
            ShowInfo(QStringLiteral("You only have one profile.  You will need to create a new profile before "
                                    "deleting your current profile."));
            return;
        }
        if (MessageDlg(QStringLiteral("Are you sure you want to delete the Profile, %1?")
                           .arg(Host().GetProfileName(index)),
                       MsgKind::Confirmation, mbYesNo) == mrYes &&
            Host().DeleteProfile(index))
            FillProfileList();
    });
    const auto move = [this](int delta) {
        if (SelectedProfileIndex(true) < 0)
            return;
        const int row = lbxProfiles->currentRow();
        const int other = row + delta;
        if (other < 0 || other >= lbxProfiles->count())
            return;
        QListWidgetItem *item = lbxProfiles->takeItem(row);
        lbxProfiles->insertItem(other, item);
        lbxProfiles->setCurrentRow(other);
        Options().lbxProfiles = ListItems(lbxProfiles);
        m_profilesReordered = true;
    };
    connect(btnProfileUp, &QPushButton::clicked, this, [move] { move(-1); });
    connect(btnProfileDown, &QPushButton::clicked, this, [move] { move(1); });
}

void OptionsDialog::BuildProducts()
{
    QWidget *page = tabs[pgProducts];
    auto *v = new QVBoxLayout(page);
    chkGuessProducts = Named(
        new QCheckBox(QStringLiteral("I want Vandor Relay to guess the product(s) specified in each email"), page),
        "chkGuessProducts");
    v->addWidget(chkGuessProducts);
    lblProducts = Named(new QLabel(QStringLiteral("Products:"), page), "lblProducts");
    v->addWidget(lblProducts);
    auto *h = new QHBoxLayout;
    lbxProducts = Named(new QListWidget(page), "lbxProducts");
    SetOwnerDraw(lbxProducts, [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
        DrawListItem(lbxProducts, p, option,
                     {.Text = Host().GetProductName(StrToIntDef(index.data().toString(), -1)),
                      .Enabled = lbxProducts->isEnabled(),
                      .ImageIndex = 156,
                      .Images = ImageList::Grid,
                      .Shorten = true});
    });
    h->addWidget(lbxProducts, 1);
    auto *b = new QVBoxLayout;
    btnAddProduct = NamedButton(QStringLiteral("Add Product..."), "btnAddProduct", page);
    btnEditProduct = NamedButton(QStringLiteral("Edit Product..."), "btnEditProduct", page);
    btnDeleteProduct = NamedButton(QStringLiteral("Delete Product..."), "btnDeleteProduct", page);
    b->addWidget(btnAddProduct);
    b->addWidget(btnEditProduct);
    b->addWidget(btnDeleteProduct);
    b->addStretch();
    h->addLayout(b);
    v->addLayout(h, 1);

    connect(btnAddProduct, &QPushButton::clicked, this, [this] {
        if (Host().CreateProduct() >= 0)
            FillProductList();
    });
    const auto edit = [this] {
        const int index = SelectedProductIndex();
        if (index < 0) {
            ShowInfo(QStringLiteral("You have not selected a Product"));
            return;
        }
        if (Host().EditProduct(index))
            FillProductList();
    };
    connect(btnEditProduct, &QPushButton::clicked, this, edit);
    connect(lbxProducts, &QListWidget::itemDoubleClicked, this, edit);
    connect(btnDeleteProduct, &QPushButton::clicked, this, [this] {
        const int index = SelectedProductIndex();
        if (index < 0) {
            ShowInfo(QStringLiteral("You have not selected a Product"));
            return;
        }
        if (MessageDlg(QStringLiteral("Are you sure you want to delete the product, %1?")
                           .arg(Host().GetProductName(index)),
                       MsgKind::Confirmation, mbYesNo) == mrYes &&
            Host().DeleteProduct(index))
            FillProductList();
    });
}

void OptionsDialog::BuildInbox()
{
    QWidget *page = tabs[pgInbox];
    auto *v = new QVBoxLayout(page);
    v->setSpacing(3);   // a full page: room for the wrapped caption below
    v->addWidget(WrapLabel(QStringLiteral("Vandor Relay will read your messages from your favorite email software or "
                                          "download them directly from a mail server"),
                           page));
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Retrieve from:"), page), 0, 0);
    cmbRetrievalMethod = Named(new QComboBox(page), "cmbRetrievalMethod");
    cmbRetrievalMethod->addItems({QStringLiteral("Mail Account (IMAP) (Recommended)"),
                                  QStringLiteral("Local Mail Program (Using Maildir)"),
                                  QStringLiteral("Mail Server (Using POP)")});
    g->addWidget(cmbRetrievalMethod, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Retrieval Folder:"), page), 1, 0);
    edtRetrievalFolder = Named(new QLineEdit(page), "edtRetrievalFolder");
    edtRetrievalFolder->setReadOnly(true);
    btnRetrievalFolder = NamedButton(QStringLiteral("Select..."), "btnRetrievalFolder", page);
    g->addWidget(edtRetrievalFolder, 1, 1);
    g->addWidget(btnRetrievalFolder, 1, 2);
    v->addLayout(g);
    BuildMailSoftwareAccount(page, v);
    chkRetrieveMailBeforeProcess = Named(
        new QCheckBox(QStringLiteral("Always retrieve new messages when clicking \"Process Messages\""), page),
        "chkRetrieveMailBeforeProcess");
    v->addWidget(chkRetrieveMailBeforeProcess);
    auto *h = new QHBoxLayout;
    chkAutoRetrieve = Named(new QCheckBox(QStringLiteral("Automatically retrieve new messages every"), page),
                            "chkAutoRetrieve");
    spnAutoRetrieveDelay = Named(new SpinEdit(page), "spnAutoRetrieveDelay");
    spnAutoRetrieveDelay->SetMinValue(1);
    spnAutoRetrieveDelay->SetMaxValue(1000);
    spnAutoRetrieveDelay->SetIncrement(5);
    spnAutoRetrieveDelay->setFixedWidth(60);
    h->addWidget(chkAutoRetrieve);
    h->addWidget(spnAutoRetrieveDelay);
    h->addWidget(new QLabel(QStringLiteral("minutes"), page));
    h->addStretch();
    v->addLayout(h);
    h = new QHBoxLayout;
    chkRetrieveIgnoreTime = Named(new QCheckBox(QStringLiteral("Except between"), page), "chkRetrieveIgnoreTime");
    dtpRetrieveIgnoreFrom = Named(new QTimeEdit(page), "dtpRetrieveIgnoreFrom");
    dtpRetrieveIgnoreTo = Named(new QTimeEdit(page), "dtpRetrieveIgnoreTo");
    h->addSpacing(20);
    h->addWidget(chkRetrieveIgnoreTime);
    h->addWidget(dtpRetrieveIgnoreFrom);
    h->addWidget(new QLabel(QStringLiteral("and"), page));
    h->addWidget(dtpRetrieveIgnoreTo);
    h->addStretch();
    v->addLayout(h);
    g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("When double-clicking an Inbox message:"), page), 0, 0);
    cmbDoubleClickAction = Named(new QComboBox(page), "cmbDoubleClickAction");
    cmbDoubleClickAction->addItems({QStringLiteral("Display it"), QStringLiteral("Respond to it")});
    g->addWidget(cmbDoubleClickAction, 0, 1);
    chkReplyOverdueColor = Named(new QCheckBox(QStringLiteral("Show Inbox messages in the following color:"), page),
                                 "chkReplyOverdueColor");
    cmbReplyOverdueColor = Named(new ColorComboBox(page), "cmbReplyOverdueColor");
    g->addWidget(chkReplyOverdueColor, 1, 0);
    g->addWidget(cmbReplyOverdueColor, 1, 1);
    lblReplyOverdueDelay = Named(new QLabel(QStringLiteral("If I haven't replied within:"), page),
                                 "lblReplyOverdueDelay");
    cmbReplyOverdueDelay = Named(new QComboBox(page), "cmbReplyOverdueDelay");
    cmbReplyOverdueDelay->setEditable(true);
    cmbReplyOverdueDelay->addItems(OverdueDelays);
    g->addWidget(lblReplyOverdueDelay, 2, 0, Qt::AlignRight);
    g->addWidget(cmbReplyOverdueDelay, 2, 1);
    chkAutoPreviewOnlyUnread = Named(new QCheckBox(QStringLiteral("Only Auto-Preview unread messages"), page),
                                     "chkAutoPreviewOnlyUnread");
    g->addWidget(chkAutoPreviewOnlyUnread, 3, 0, 1, 2);
    // Wrapped: beside its combo box the whole text does not fit on one line.
    auto *afterReplyLabel = new QLabel(QStringLiteral("After moving/replying to a message (if not processing):"), page);
    afterReplyLabel->setWordWrap(true);
    g->addWidget(afterReplyLabel, 4, 0);
    cmbAfterSingleReplyAction = Named(new QComboBox(page), "cmbAfterSingleReplyAction");
    cmbAfterSingleReplyAction->addItems({QStringLiteral("Return to Inbox"), QStringLiteral("Reply to next")});
    g->addWidget(cmbAfterSingleReplyAction, 4, 1);
    v->addLayout(g);
    h = new QHBoxLayout;
    btnAdvancedInbox = NamedButton(QStringLiteral("Advanced Inbox Options..."), "btnAdvancedInbox", page);
    btnPendingOptions = NamedButton(QStringLiteral("Pending Message Options..."), "btnPendingOptions", page);
    h->addWidget(btnAdvancedInbox);
    h->addWidget(btnPendingOptions);
    h->addStretch();
    v->addLayout(h);
    v->addWidget(WrapLabel(QStringLiteral("NOTE: You can continue to use your email software as usual.  Only the "
                                          "messages that you reply to in Vandor Relay will be modified"),
                           page));
    v->addStretch();

    connect(btnRetrievalFolder, &QPushButton::clicked, this, &OptionsDialog::btnRetrievalFolderClick);
    connect(btnAdvancedInbox, &QPushButton::clicked, this, [this] { RunAdvInboxSettings(this); });
    connect(btnPendingOptions, &QPushButton::clicked, this, [] { Host().ShowPendingOptions(); });
}

// The account of the mail software: the IMAP account its messages live in,
// and the local Maildir of the default mail program.
void OptionsDialog::BuildMailSoftwareAccount(QWidget *page, QVBoxLayout *v)
{
    grpMailAccount = Named(new QGroupBox(QStringLiteral("Mail Software Account"), page), "grpMailAccount");
    auto *g = new QGridLayout(grpMailAccount);
    g->setVerticalSpacing(2);
    imapAccount = new ImapAccountBox(grpMailAccount);
    edtMaildirPath = Named(new QLineEdit(grpMailAccount), "edtMaildirPath");
    btnMaildirPath = NamedButton(QStringLiteral("Select..."), "btnMaildirPath", grpMailAccount);
    g->addWidget(imapAccount, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Mail Folder:"), grpMailAccount), 1, 0);
    g->addWidget(edtMaildirPath, 1, 1);
    g->addWidget(btnMaildirPath, 1, 2);
    v->addWidget(grpMailAccount);

    // Live, as the retrieval method itself.
    connect(imapAccount, &ImapAccountBox::Changed, this, [this] {
        // The outgoing server is the sending method's Settings' to change.
        ImapServerSettings account = imapAccount->Account();
        account.Outgoing = Options().ImapServer.Outgoing;
        Options().ImapServer = account;
    });
    connect(edtMaildirPath, &QLineEdit::textChanged, this,
            [](const QString &t) { Options().MaildirPath = Trim(t); });
    ConnectFolderChooser(btnMaildirPath, edtMaildirPath, QStringLiteral("Select Folder"));
}

void OptionsDialog::BuildProcessing()
{
    QWidget *page = tabs[pgProcessing];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Vandor Relay integrates directly with your email software.  Specify what "
                                          "should happen to the original copy of messages that you process in "
                                          "Vandor Relay"),
                           page));
    const auto actionGroup = [this, page, v](const QString &caption, const QString &prompt, QComboBox *&combo,
                                             const char *comboName, const QList<int> &codes, QLabel *&lblFolder,
                                             QLineEdit *&edtFolder, GlyphButton *&btnFolder, QLabel *&lblEmail,
                                             QLineEdit *&edtEmail, GlyphButton *&btnEmail, const char *folderName,
                                             const char *emailName, const char *folderButton,
                                             const char *emailButton) {
        auto *box = new QGroupBox(caption, page);
        auto *g = new QGridLayout(box);
        g->addWidget(new QLabel(prompt, box), 0, 0, 1, 3);
        combo = Named(new QComboBox(box), comboName);
        for (int code : codes)
            combo->addItem(ActionCaption(code), code);
        g->addWidget(combo, 1, 0, 1, 3);
        lblFolder = new QLabel(QStringLiteral("Folder:"), box);
        edtFolder = Named(new QLineEdit(box), folderName);
        edtFolder->setReadOnly(true);
        btnFolder = NamedButton(QStringLiteral("Select..."), folderButton, box);
        lblEmail = new QLabel(QStringLiteral("Email:"), box);
        edtEmail = Named(new QLineEdit(box), emailName);
        btnEmail = NamedButton(QStringLiteral("Specify..."), emailButton, box);
        // The e-mail controls take the places of the folder controls.
        g->addWidget(lblFolder, 2, 0);
        g->addWidget(edtFolder, 2, 1);
        g->addWidget(btnFolder, 2, 2);
        g->addWidget(lblEmail, 2, 0);
        g->addWidget(edtEmail, 2, 1);
        g->addWidget(btnEmail, 2, 2);
        v->addWidget(box);
        Q_UNUSED(this)
    };
    actionGroup(QStringLiteral("Original Message Processing"),
                QStringLiteral("After I reply, forward or archive a message with Vandor Relay:"), cmbAfterReplyingAction,
                "cmbAfterReplyingAction", {1, 2, 3, 4}, lblARAMoveProcessed, edtARAMoveProcessed, btnARAMoveProcessed,
                lblARAForwardProcessed, edtARAForwardProcessed, btnARAForwardProcessed, "edtARAMoveProcessed",
                "edtARAForwardProcessed", "btnARAMoveProcessed", "btnARAForwardProcessed");
    actionGroup(QStringLiteral("Original Message Deletion"),
                QStringLiteral("When I delete a message in Vandor Relay:"), cmbAfterDeletionAction,
                "cmbAfterDeletionAction", {1, 3, 4}, lblADAMoveProcessed, edtADAMoveProcessed, btnADAMoveProcessed,
                lblADAForwardProcessed, edtADAForwardProcessed, btnADAForwardProcessed, "edtADAMoveProcessed",
                "edtADAForwardProcessed", "btnADAMoveProcessed", "btnADAForwardProcessed");

    auto *box = new QGroupBox(QStringLiteral("Process All Messages"), page);
    auto *g = new QVBoxLayout(box);
    g->addWidget(new QLabel(QStringLiteral("When the Inbox is not displayed process messages in this order:"), box));
    cmbProcessOrder = Named(new QComboBox(box), "cmbProcessOrder");
    cmbProcessOrder->addItems({QStringLiteral("Oldest Messages to Newest"), QStringLiteral("Newest Messages to Oldest"),
                               QStringLiteral("Due Date (Most pressing first)"), QStringLiteral("Profile Order"),
                               QStringLiteral("Follow up Flag"), QStringLiteral("Subject Order"),
                               QStringLiteral("Sender Email Order"), QStringLiteral("To Email Order")});
    g->addWidget(cmbProcessOrder);
    chkDontUseInboxOrder = Named(
        new QCheckBox(QStringLiteral("Use this processing order even when the Inbox is displayed"), box),
        "chkDontUseInboxOrder");
    chkOnlyProcessInboxUnread = Named(
        new QCheckBox(QStringLiteral("Skip messages I have read when clicking \"Process All Messages\""), box),
        "chkOnlyProcessInboxUnread");
    g->addWidget(chkDontUseInboxOrder);
    g->addWidget(chkOnlyProcessInboxUnread);
    v->addWidget(box);
    v->addStretch();

    const auto selectFolder = [this](QLineEdit *edit, const QString &prompt) {
        QString folder = edit->text();
        const bool allowInbox = PosText(QStringLiteral("INBOX"), edtRetrievalFolder->text()) == 0;
        if (Host().SelectMailAccountFolder(prompt, allowInbox, folder))
            edit->setText(folder);
    };
    connect(btnARAMoveProcessed, &QPushButton::clicked, this, [this, selectFolder] {
        selectFolder(edtARAMoveProcessed,
                     QStringLiteral("Select the mail account folder where Vandor Relay should move a message after "
                                    "processing"));
    });
    connect(btnADAMoveProcessed, &QPushButton::clicked, this, [this, selectFolder] {
        selectFolder(edtADAMoveProcessed, QStringLiteral("Select the mail account folder where Vandor Relay should "
                                                         "move the original message after deleting"));
    });
    const auto specify = [](QLineEdit *edit) {
        QString text = edit->text();
        if (Host().EditForwardingRecipients(text))
            edit->setText(text);
    };
    connect(btnARAForwardProcessed, &QPushButton::clicked, this, [this, specify] { specify(edtARAForwardProcessed); });
    connect(btnADAForwardProcessed, &QPushButton::clicked, this, [this, specify] { specify(edtADAForwardProcessed); });
}

void OptionsDialog::BuildReply()
{
    QWidget *page = tabs[pgReply];
    auto *v = new QVBoxLayout(page);
    chkIncludeToRecips = Named(
        new QCheckBox(QStringLiteral("Include all addresses in \"To\" box of the original message"), page),
        "chkIncludeToRecips");
    chkIncludeCcRecips = Named(
        new QCheckBox(QStringLiteral("Include all addresses in \"Cc\" box of the original message"), page),
        "chkIncludeCcRecips");
    v->addWidget(chkIncludeToRecips);
    v->addWidget(chkIncludeCcRecips);
    lblIgnoredAddresses = Named(new QLabel(QStringLiteral("Except any addresses or domains specified below:"), page),
                                "lblIgnoredAddresses");
    v->addWidget(lblIgnoredAddresses);
    auto *h = new QHBoxLayout;
    lbxIgnoredAddresses = Named(new QListWidget(page), "lbxIgnoredAddresses");
    lbxIgnoredAddresses->setMaximumHeight(90);
    btnIgnoredAddresses = NamedButton(QStringLiteral("Edit..."), "btnIgnoredAddresses", page);
    h->addWidget(lbxIgnoredAddresses, 1);
    h->addWidget(btnIgnoredAddresses, 0, Qt::AlignTop);
    v->addLayout(h);
    v->addWidget(new QLabel(QStringLiteral("The greeting that is added to the top of your messages:"), page));
    h = new QHBoxLayout;
    cmbSalutation = Named(new QComboBox(page), "cmbSalutation");
    cmbSalutation->setEditable(true);
    cmbSalutation->addItems(SalutationPresets);
    cmbSalutation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnSalutation = NamedButton(QStringLiteral("Field..."), "btnSalutation", page);
    h->addWidget(cmbSalutation, 1);
    h->addWidget(btnSalutation);
    v->addLayout(h);
    lblSalutationPreview1 = Named(new QLabel(page), "lblSalutationPreview1");
    lblSalutationPreview2 = Named(new QLabel(page), "lblSalutationPreview2");
    v->addWidget(lblSalutationPreview1);
    v->addWidget(lblSalutationPreview2);
    h = new QHBoxLayout;
    lblMessageFormat = Named(new QLabel(QStringLiteral("Message Format:"), page), "lblMessageFormat");
    cmbMessageFormat = Named(new QComboBox(page), "cmbMessageFormat");
    cmbMessageFormat->addItems({QStringLiteral("Same as Original Message (or Plain Text for new messages)"),
                                QStringLiteral("Same as Original Message (or HTML for new messages)"),
                                QStringLiteral("Always Send in Plain Text"),
                                QStringLiteral("Always Send in HTML (Rich Text)")});
    h->addWidget(lblMessageFormat);
    h->addWidget(cmbMessageFormat, 1);
    v->addLayout(h);
    chkBayesianDetection = Named(
        new QCheckBox(QStringLiteral("Use Bayesian Analysis to guess the best response for each message"), page),
        "chkBayesianDetection");
    v->addWidget(chkBayesianDetection);
    h = new QHBoxLayout;
    lblMinimumBayesian1 = Named(
        new QLabel(QStringLiteral("Use the default response if the match probability is less than"), page),
        "lblMinimumBayesian1");
    lblMinimumBayesian1->setWordWrap(true);
    spnMinimumBayesianUsagePercent = Named(new SpinEdit(page), "spnMinimumBayesianUsagePercent");
    spnMinimumBayesianUsagePercent->SetMinValue(0);
    spnMinimumBayesianUsagePercent->SetMaxValue(100);
    spnMinimumBayesianUsagePercent->setFixedWidth(48);
    lblMinimumBayesian2 = Named(new QLabel(QStringLiteral("%"), page), "lblMinimumBayesian2");
    h->addSpacing(8);
    h->addWidget(lblMinimumBayesian1, 1);
    h->addWidget(spnMinimumBayesianUsagePercent);
    h->addWidget(lblMinimumBayesian2);
    v->addLayout(h);
    h = new QHBoxLayout;
    btnRespondingOptions = NamedButton(QStringLiteral("Responding Dialog Options..."), "btnRespondingOptions", page);
    h->addStretch();
    h->addWidget(btnRespondingOptions);
    v->addLayout(h);
    v->addStretch();

    connect(btnSalutation, &QPushButton::clicked, this, [this] { Host().ShowInsertFieldPopup(btnSalutation, cmbSalutation); });
    connect(btnIgnoredAddresses, &QPushButton::clicked, this, [this] {
        QStringList list = Options().lbxIgnoredAddresses;
        if (!Host().EditEmailAddressList(
                QStringLiteral("Specify the e-mail addresses or domains that should not be added as destination "
                               "addresses when replying (add a separate address on each line; domains may be "
                               "given as *@domain.com):"),
                list))
            return;
        Hourglass hourglass = ShowHourglass();
        QStringList bare;
        for (const QString &entry : std::as_const(list)) {
            const QString address = LowerCase(ExtractBareAddress(entry));
            if (!address.isEmpty() && !bare.contains(address))
                bare << address;
        }
        SortListBoxItems(bare);
        Options().lbxIgnoredAddresses = bare;
        FillListWidget(lbxIgnoredAddresses, bare);
    });
    connect(btnRespondingOptions, &QPushButton::clicked, this, [this] { RunRespondingOptions(this); });
}

void OptionsDialog::BuildSending()
{
    QWidget *page = tabs[pgSending];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Specify how Vandor Relay should send the messages that you create"), page));
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Sending Method:"), page));
    cmbSendMethod = Named(new QComboBox(page), "cmbSendMethod");
    for (int code = 1; code <= 5; ++code)
        if (code != 2)
            cmbSendMethod->addItem(SendMethodAsLongString(code), code);
    btnSMTPSettings = NamedButton(QStringLiteral("Settings..."), "btnSMTPSettings", page);
    h->addWidget(cmbSendMethod, 1);
    h->addWidget(btnSMTPSettings);
    v->addLayout(h);
    lblSendMethodDescription = Named(WrapLabel(QString(), page), "lblSendMethodDescription");
    lblSendMethodDescription->setMinimumHeight(48);
    lblSendMethodDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    v->addWidget(lblSendMethodDescription);
    chkSendMailImmediately = Named(new QCheckBox(QStringLiteral("Send messages immediately after processing"), page),
                                   "chkSendMailImmediately");
    v->addWidget(chkSendMailImmediately);
    h = new QHBoxLayout;
    chkAutoSend = Named(new QCheckBox(QStringLiteral("Automatically send messages every"), page), "chkAutoSend");
    spnAutoSendDelay = Named(new SpinEdit(page), "spnAutoSendDelay");
    spnAutoSendDelay->SetMinValue(1);
    spnAutoSendDelay->SetMaxValue(1000);
    spnAutoSendDelay->SetIncrement(5);
    spnAutoSendDelay->setFixedWidth(60);
    h->addWidget(chkAutoSend);
    h->addWidget(spnAutoSendDelay);
    h->addWidget(new QLabel(QStringLiteral("minutes"), page));
    h->addStretch();
    v->addLayout(h);
    h = new QHBoxLayout;
    chkSendIgnoreTime = Named(new QCheckBox(QStringLiteral("Except between"), page), "chkSendIgnoreTime");
    dtpSendIgnoreFrom = Named(new QTimeEdit(page), "dtpSendIgnoreFrom");
    dtpSendIgnoreTo = Named(new QTimeEdit(page), "dtpSendIgnoreTo");
    h->addSpacing(20);
    h->addWidget(chkSendIgnoreTime);
    h->addWidget(dtpSendIgnoreFrom);
    h->addWidget(new QLabel(QStringLiteral("and"), page));
    h->addWidget(dtpSendIgnoreTo);
    h->addStretch();
    v->addLayout(h);
    v->addWidget(new QLabel(QStringLiteral("Warn if any addresses contain the following text:"), page));
    h = new QHBoxLayout;
    lbxExceptions = Named(new QListWidget(page), "lbxExceptions");
    lbxExceptions->setMaximumHeight(90);
    btninvalidentries = NamedButton(QStringLiteral("Edit..."), "btninvalidentries", page);
    h->addWidget(lbxExceptions, 1);
    h->addWidget(btninvalidentries, 0, Qt::AlignTop);
    v->addLayout(h);
    chkCheckAddressesValid = Named(new QCheckBox(QStringLiteral("Warn if an email address appears to be invalid"), page),
                                   "chkCheckAddressesValid");
    v->addWidget(chkCheckAddressesValid);
    h = new QHBoxLayout;
    btnAdvancedSending = NamedButton(QStringLiteral("Advanced Sending Options..."), "btnAdvancedSending", page);
    h->addStretch();
    h->addWidget(btnAdvancedSending);
    v->addLayout(h);
    v->addStretch();

    connect(btnSMTPSettings, &QPushButton::clicked, this, &OptionsDialog::btnSMTPSettingsClick);
    connect(btninvalidentries, &QPushButton::clicked, this, [this] {
        QStringList items = Options().lbxExceptions;
        if (!EditListItems(QStringLiteral("Edit Invalid Address Text"),
                           QStringLiteral("Block any addresses that contain text specified in the following "
                                          "list:\r\n(Specify each item on a separate line)"),
                           items, 1, this))
            return;
        SortListBoxItems(items);
        Options().lbxExceptions = items;
        FillListWidget(lbxExceptions, items);
    });
    connect(btnAdvancedSending, &QPushButton::clicked, this, [this] { RunAdvSendingSettings(this); });
}

void OptionsDialog::BuildForward()
{
    QWidget *page = tabs[pgForward];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Vandor Relay offers one-click forwarding of messages, so you can quickly "
                                          "redirect messages that are best answered by others"),
                           page));
    v->addWidget(new QLabel(QStringLiteral("Quick Forward Address List:"), page));
    auto *h = new QHBoxLayout;
    lbxForwards = Named(new QListWidget(page), "lbxForwards");
    SetOwnerDraw(lbxForwards, [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
        DrawListItem(
            lbxForwards, p, option,
            {.Text = Host().ForwardRecipientsCaption(index.data().toString()), .Enabled = true, .Shorten = true});
    });
    auto *b = new QVBoxLayout;
    btnAddForward = NamedButton(QStringLiteral("Add Address..."), "btnAddForward", page);
    btnEditForward = NamedButton(QStringLiteral("Edit Address..."), "btnEditForward", page);
    btnDeleteForward = NamedButton(QStringLiteral("Delete Address..."), "btnDeleteForward", page);
    b->addWidget(btnAddForward);
    b->addWidget(btnEditForward);
    b->addWidget(btnDeleteForward);
    b->addStretch();
    h->addWidget(lbxForwards, 1);
    h->addLayout(b);
    v->addLayout(h, 1);
    chkForwardIncludeRecent = Named(
        new QCheckBox(QStringLiteral("Also include the five most recent addresses in Quick Forward list"), page),
        "chkForwardIncludeRecent");
    v->addWidget(chkForwardIncludeRecent);
    h = new QHBoxLayout;
    lblForwardReplyAddress = Named(new QLabel(QStringLiteral("Reply Address of forwarded messages:"), page),
                                   "lblForwardReplyAddress");
    cmbForwardReplyAddress = Named(new QComboBox(page), "cmbForwardReplyAddress");
    cmbForwardReplyAddress->addItems({QStringLiteral("Original sender of message"),
                                      QStringLiteral("Default address of Profile")});
    h->addWidget(lblForwardReplyAddress);
    h->addWidget(cmbForwardReplyAddress);
    v->addLayout(h);
    v->addWidget(WrapLabel(QStringLiteral("Specify the text that is added to the top of the original message when "
                                          "replying or forwarding a message:"),
                           page));
    h = new QHBoxLayout;
    memReplyHeaderPreview = Named(new QPlainTextEdit(page), "memReplyHeaderPreview");
    memReplyHeaderPreview->setReadOnly(true);
    memReplyHeaderPreview->setMaximumHeight(100);
    btnEditReplyHeader = NamedButton(QStringLiteral("Edit..."), "btnEditReplyHeader", page);
    h->addWidget(memReplyHeaderPreview, 1);
    h->addWidget(btnEditReplyHeader, 0, Qt::AlignTop);
    v->addLayout(h);

    const auto store = [this] {
        QStringList items = ListItems(lbxForwards);
        SortListBoxItems(items);
        Options().lbxForwards = items;
        FillListWidget(lbxForwards, items);
    };
    connect(btnAddForward, &QPushButton::clicked, this, [this, store] {
        QString text;
        if (Host().EditForwardingRecipients(text) && !text.isEmpty()) {
            // The list widget is what store() reads back.
            lbxForwards->addItem(text);
            store();
        }
    });
    const auto edit = [this, store] {
        QListWidgetItem *item = lbxForwards->currentItem();
        if (!item) {
            ShowError(QStringLiteral("You have not selected an address to edit"));
            return;
        }
        QString text = item->text();
        if (Host().EditForwardingRecipients(text)) {
            item->setText(text);
            store();
        }
    };
    connect(btnEditForward, &QPushButton::clicked, this, edit);
    connect(lbxForwards, &QListWidget::itemDoubleClicked, this, edit);
    connect(btnDeleteForward, &QPushButton::clicked, this, [this, store] {
        QListWidgetItem *item = lbxForwards->currentItem();
        if (!item) {
            ShowError(QStringLiteral("You have not selected an address to delete"));
            return;
        }
        if (MessageDlg(QStringLiteral("Are you sure you want to remove the address, %1?").arg(item->text()),
                       MsgKind::Confirmation, mbYesNo) != mrYes)
            return;
        delete item;
        store();
    });
    connect(btnEditReplyHeader, &QPushButton::clicked, this, [this] {
        QStringList plain = Options().ReplyHeaderText;
        QStringList html = Options().ReplyHeaderHTML;
        if (Host().EditReplyHeader(plain, html)) {
            Options().ReplyHeaderText = plain;
            Options().ReplyHeaderHTML = html;
        }
        UpdateReplyHeaderPreview();
    });
}

void OptionsDialog::BuildDatabase()
{
    QWidget *page = tabs[pgDatabase];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Vandor Relay uses a database to store your messages and settings.  This "
                                          "allows you to easily share your settings or move them to a new computer"),
                           page));
    auto *adv = new QGroupBox(QStringLiteral("Advanced Database Options"), page);
    auto *g = new QGridLayout(adv);
    chkStrictChangeDetection = Named(new QCheckBox(QStringLiteral("Allow sharing of the Vandor Relay database"), adv),
                                     "chkStrictChangeDetection");
    chkFastDB = Named(
        new QCheckBox(QStringLiteral("Disable all logging of history, message delivery and statistics"), adv),
        "chkFastDB");
    g->addWidget(chkStrictChangeDetection, 0, 0, 1, 3);
    g->addWidget(chkFastDB, 1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Settings Folder:"), adv), 2, 0);
    edtSettingsFolder = Named(new QLineEdit(adv), "edtSettingsFolder");
    edtSettingsFolder->setReadOnly(true);
    btnViewFiles = NamedButton(QStringLiteral("View Files..."), "btnViewFiles", adv);
    g->addWidget(edtSettingsFolder, 2, 1);
    g->addWidget(btnViewFiles, 2, 2);
    v->addWidget(adv);

    auto *backup = new QGroupBox(QStringLiteral("Back Up"), page);
    g = new QGridLayout(backup);
    g->addWidget(new QLabel(QStringLiteral("Automatic Back Up:"), backup), 0, 0);
    cmbAutoBackUp = Named(new QComboBox(backup), "cmbAutoBackUp");
    cmbAutoBackUp->addItems({QStringLiteral("None"), QStringLiteral("Back up on closure"),
                             QStringLiteral("Back up once a day and/or on closure")});
    g->addWidget(cmbAutoBackUp, 0, 1, 1, 2);
    chknewBUfilename = Named(new QCheckBox(QStringLiteral("Always save back up file to a new filename"), backup),
                             "chknewBUfilename");
    g->addWidget(chknewBUfilename, 1, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Back up database to folder:"), backup), 2, 0);
    edtBackUpFolder = Named(new QLineEdit(backup), "edtBackUpFolder");
    edtBackUpFolder->setReadOnly(true);
    btnBackUpFolder = NamedButton(QStringLiteral("..."), "btnBackUpFolder", backup);
    btnBackUpFolder->setFixedWidth(30);
    g->setColumnStretch(1, 1);
    g->addWidget(edtBackUpFolder, 2, 1);
    g->addWidget(btnBackUpFolder, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Note: You can also back up your database using ") + WindowPlaces::BackUp,
                            backup),
                 3, 0, 1, 3);
    v->addWidget(backup);

    auto *contacts = new QGroupBox(QStringLiteral("Contacts"), page);
    g = new QGridLayout(contacts);
    g->addWidget(new QLabel(QStringLiteral("Create Contacts for senders of:"), contacts), 0, 0, 1, 2);
    chkContactsForResponses = Named(new QCheckBox(QStringLiteral("Messages I Reply To"), contacts),
                                    "chkContactsForResponses");
    chkContactsForForwards = Named(new QCheckBox(QStringLiteral("Messages I Forward"), contacts),
                                   "chkContactsForForwards");
    chkContactsForArchives = Named(new QCheckBox(QStringLiteral("Messages I Archive"), contacts),
                                   "chkContactsForArchives");
    chkContactsForRecipients = Named(new QCheckBox(QStringLiteral("And anyone else I send messages to"), contacts),
                                     "chkContactsForRecipients");
    g->addWidget(chkContactsForResponses, 1, 0);
    g->addWidget(chkContactsForForwards, 1, 1);
    g->addWidget(chkContactsForArchives, 2, 0);
    g->addWidget(chkContactsForRecipients, 2, 1);
    v->addWidget(contacts);
    v->addStretch();

    connect(btnViewFiles, &QPushButton::clicked, this, [this] { Host().OpenSettingsFolder(edtSettingsFolder->text()); });
    connect(btnBackUpFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Services().prompter->ChooseFolder(QStringLiteral("Select Folder"), edtBackUpFolder->text());
        if (!folder.isEmpty())
            edtBackUpFolder->setText(folder);
    });
}

void OptionsDialog::BuildHidden()
{
    QWidget *page = tabs[pgHidden];
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Location of Stationery Files:"), page), 0, 0, 1, 2);
    edtStationeryFolder = Named(new QLineEdit(page), "edtStationeryFolder");
    edtStationeryFolder->setReadOnly(true);
    btnStationeryFolder = NamedButton(QStringLiteral("Select..."), "btnStationeryFolder", page);
    g->addWidget(edtStationeryFolder, 1, 0);
    g->addWidget(btnStationeryFolder, 1, 1);
    lblStationeryFile = Named(new QLabel(QStringLiteral("Default Stationery File:"), page), "lblStationeryFile");
    g->addWidget(lblStationeryFile, 2, 0, 1, 2);
    edtStationeryFile = Named(new QLineEdit(page), "edtStationeryFile");
    edtStationeryFile->setReadOnly(true);
    btnStationeryFile = NamedButton(QStringLiteral("Select..."), "btnStationeryFile", page);
    g->addWidget(edtStationeryFile, 3, 0);
    g->addWidget(btnStationeryFile, 3, 1);
    chkShowNewMessageButton = Named(new QCheckBox(QStringLiteral("Show \"New Message\" button"), page),
                                    "chkShowNewMessageButton");
    chkInternalAutoCorrect = Named(new QCheckBox(QStringLiteral("Allow Auto Correct to insert Quick Text"), page),
                                   "chkInternalAutoCorrect");
    chkInternalAutoCorrect->setTristate(true);
    g->addWidget(chkShowNewMessageButton, 4, 0, 1, 2);
    g->addWidget(chkInternalAutoCorrect, 5, 0, 1, 2);
    g->setRowStretch(6, 1);

    connect(btnStationeryFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Services().prompter->ChooseFolder(QStringLiteral("Select Folder"),
                                                                 edtStationeryFolder->text());
        if (!folder.isEmpty())
            edtStationeryFolder->setText(folder);
    });
    connect(btnStationeryFile, &QPushButton::clicked, this, [this] {
        QString file;
        if (Options().SelectStationery(false, file)) {
            Options().SetDefaultStationeryFile(file);
            edtStationeryFile->setText(Options().edtStationeryFile);
        }
    });
}

// ---- Live values ------------------------------------------------------------------------

void OptionsDialog::ConnectLive()
{
    LiveSettings &o = Options();
    const auto check = [this](QAbstractButton *box, bool LiveSettings::*field) {
        connect(box, &QAbstractButton::toggled, this, [field](bool on) { Options().*field = on; });
    };
    check(chkDisplayEmailInFromColumn, &LiveSettings::chkDisplayEmailInFromColumn);
    check(chkGuessProducts, &LiveSettings::chkGuessProducts);
    check(chkRetrieveMailBeforeProcess, &LiveSettings::chkRetrieveMailBeforeProcess);
    check(chkAutoRetrieve, &LiveSettings::chkAutoRetrieve);
    check(chkRetrieveIgnoreTime, &LiveSettings::chkRetrieveIgnoreTime);
    check(chkReplyOverdueColor, &LiveSettings::chkReplyOverdueColor);
    check(chkAutoPreviewOnlyUnread, &LiveSettings::chkAutoPreviewOnlyUnread);
    check(chkDontUseInboxOrder, &LiveSettings::chkDontUseInboxOrder);
    check(chkOnlyProcessInboxUnread, &LiveSettings::chkOnlyProcessInboxUnread);
    check(chkIncludeToRecips, &LiveSettings::chkIncludeToRecips);
    check(chkIncludeCcRecips, &LiveSettings::chkIncludeCcRecips);
    check(chkBayesianDetection, &LiveSettings::chkBayesianDetection);
    check(chkSendMailImmediately, &LiveSettings::chkSendMailImmediately);
    check(chkAutoSend, &LiveSettings::chkAutoSend);
    check(chkSendIgnoreTime, &LiveSettings::chkSendIgnoreTime);
    check(chkCheckAddressesValid, &LiveSettings::chkCheckAddressesValid);
    check(chkForwardIncludeRecent, &LiveSettings::chkForwardIncludeRecent);
    check(chknewBUfilename, &LiveSettings::chknewBUfilename);
    check(chkContactsForResponses, &LiveSettings::chkContactsForResponses);
    check(chkContactsForForwards, &LiveSettings::chkContactsForForwards);
    check(chkContactsForArchives, &LiveSettings::chkContactsForArchives);
    check(chkContactsForRecipients, &LiveSettings::chkContactsForRecipients);
    check(rdbBlockedAttachSelected, &LiveSettings::rdbBlockedAttachSelected);

    const auto spin = [this](SpinEdit *edit, SpinValue LiveSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [edit, field] { (Options().*field).SetValue(edit->Value()); });
    };
    spin(spnAutoRetrieveDelay, &LiveSettings::spnAutoRetrieveDelay);
    spin(spnMinimumBayesianUsagePercent, &LiveSettings::spnMinimumBayesianUsagePercent);
    spin(spnAutoSendDelay, &LiveSettings::spnAutoSendDelay);

    const auto index = [this](QComboBox *combo, int LiveSettings::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [field](int i) { Options().*field = i; });
    };
    index(cmbDoubleClickAction, &LiveSettings::cmbDoubleClickAction);
    index(cmbAfterSingleReplyAction, &LiveSettings::cmbAfterSingleReplyAction);
    index(cmbProcessOrder, &LiveSettings::cmbProcessOrder);
    index(cmbMessageFormat, &LiveSettings::cmbMessageFormat);
    index(cmbForwardReplyAddress, &LiveSettings::cmbForwardReplyAddress);
    index(cmbAutoBackUp, &LiveSettings::cmbAutoBackUp);

    const auto text = [this](QLineEdit *edit, QString LiveSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [field](const QString &t) { Options().*field = t; });
    };
    text(edtBlockedAttach, &LiveSettings::edtBlockedAttach);
    text(edtARAMoveProcessed, &LiveSettings::edtARAMoveProcessed);
    text(edtARAForwardProcessed, &LiveSettings::edtARAForwardProcessed);
    text(edtADAMoveProcessed, &LiveSettings::edtADAMoveProcessed);
    text(edtADAForwardProcessed, &LiveSettings::edtADAForwardProcessed);
    text(edtBackUpFolder, &LiveSettings::edtBackUpFolder);
    text(edtStationeryFolder, &LiveSettings::edtStationeryFolder);
    connect(edtStationeryFile, &QLineEdit::textChanged, this,
            [](const QString &t) { Options().SetDefaultStationeryFile(t == NoStationeryText ? QString() : t); });

    const auto time = [this](QTimeEdit *edit, SerialDateTime LiveSettings::*field) {
        connect(edit, &QTimeEdit::timeChanged, this, [field](const QTime &t) { Options().*field = FromTime(t); });
    };
    time(dtpRetrieveIgnoreFrom, &LiveSettings::dtpRetrieveIgnoreFrom);
    time(dtpRetrieveIgnoreTo, &LiveSettings::dtpRetrieveIgnoreTo);
    time(dtpSendIgnoreFrom, &LiveSettings::dtpSendIgnoreFrom);
    time(dtpSendIgnoreTo, &LiveSettings::dtpSendIgnoreTo);

    connect(cmbReplyOverdueDelay, &QComboBox::currentTextChanged, this,
            [](const QString &t) { Options().cmbReplyOverdueDelay = t; });
    connect(cmbReplyOverdueColor, &ColorComboBox::OnChange, this,
            [this] { Options().cmbReplyOverdueColor = cmbReplyOverdueColor->ColorValue(); });
    connect(cmbSalutation, &QComboBox::currentTextChanged, this, [this] { SalutationChanged(); });

    connect(cmbRetrievalMethod, &QComboBox::currentIndexChanged, this, [this](int i) {
        Options().RetrieveMethod = RetrievalMethodFromStored(i);
        ShowEmailSoftwareOptions();
    });
    connect(cmbSendMethod, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The method's code is the item's data; its caption is the method's name.
        Options().SendMethod = cmbSendMethod->itemData(i).toInt();
        UpdateSendMethodControls(false);
    });
    // Chosen by the user: a method that cannot send says so at once.
    connect(cmbSendMethod, &QComboBox::activated, this, &OptionsDialog::SendMethodChosen);
    connect(cmbAfterReplyingAction, &QComboBox::currentIndexChanged, this, [this](int i) {
        Options().SetAfterReplyingAction(cmbAfterReplyingAction->itemData(i).toInt());
        AfterActionChanged(true);
    });
    connect(cmbAfterDeletionAction, &QComboBox::currentIndexChanged, this, [this](int i) {
        Options().SetAfterDeletionAction(cmbAfterDeletionAction->itemData(i).toInt());
        AfterActionChanged(false);
    });

    // Enabling rules.
    for (QCheckBox *box : {chkGuessProducts, chkAutoRetrieve, chkRetrieveIgnoreTime, chkReplyOverdueColor,
                           chkIncludeToRecips, chkIncludeCcRecips, chkBayesianDetection, chkAutoSend,
                           chkSendIgnoreTime})
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::UpdateEnabled);
    connect(rdbBlockedAttachSelected, &QRadioButton::toggled, this, &OptionsDialog::UpdateEnabled);
    connect(edtStationeryFolder, &QLineEdit::textChanged, this, &OptionsDialog::UpdateEnabled);
    Q_UNUSED(o)
}

void OptionsDialog::FillListWidget(QListWidget *list, const QStringList &items)
{
    const QSignalBlocker blocker(list);
    const int row = list->currentRow();
    list->clear();
    list->addItems(items);
    if (row >= 0 && list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
}

// Shows every live value of the settings in its control; nothing is written back.
void OptionsDialog::ShowLiveValues()
{
    const LiveSettings &o = Options();
    std::list<QSignalBlocker> blockers;
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);

    chkDisplayEmailInFromColumn->setChecked(o.chkDisplayEmailInFromColumn);
    rdbBlockedAttachSelected->setChecked(o.rdbBlockedAttachSelected);
    rdbBlockedAttachAll->setChecked(!o.rdbBlockedAttachSelected);
    edtBlockedAttach->setText(o.edtBlockedAttach);
    chkGuessProducts->setChecked(o.chkGuessProducts);
    chkRetrieveMailBeforeProcess->setChecked(o.chkRetrieveMailBeforeProcess);
    chkAutoRetrieve->setChecked(o.chkAutoRetrieve);
    spnAutoRetrieveDelay->SetValue(o.spnAutoRetrieveDelay.Value());
    chkRetrieveIgnoreTime->setChecked(o.chkRetrieveIgnoreTime);
    dtpRetrieveIgnoreFrom->setTime(ToTime(o.dtpRetrieveIgnoreFrom));
    dtpRetrieveIgnoreTo->setTime(ToTime(o.dtpRetrieveIgnoreTo));
    cmbDoubleClickAction->setCurrentIndex(o.cmbDoubleClickAction);
    chkReplyOverdueColor->setChecked(o.chkReplyOverdueColor);
    cmbReplyOverdueDelay->setCurrentText(o.cmbReplyOverdueDelay);
    cmbReplyOverdueColor->SetColorValue(o.cmbReplyOverdueColor);
    chkAutoPreviewOnlyUnread->setChecked(o.chkAutoPreviewOnlyUnread);
    cmbAfterSingleReplyAction->setCurrentIndex(o.cmbAfterSingleReplyAction);
    SelectByData(cmbAfterReplyingAction, StrToIntDef(o.cmbAfterReplyingAction, -1));
    edtARAMoveProcessed->setText(o.edtARAMoveProcessed);
    edtARAForwardProcessed->setText(o.edtARAForwardProcessed);
    SelectByData(cmbAfterDeletionAction, StrToIntDef(o.cmbAfterDeletionAction, -1));
    edtADAMoveProcessed->setText(o.edtADAMoveProcessed);
    edtADAForwardProcessed->setText(o.edtADAForwardProcessed);
    cmbProcessOrder->setCurrentIndex(o.cmbProcessOrder);
    chkDontUseInboxOrder->setChecked(o.chkDontUseInboxOrder);
    chkOnlyProcessInboxUnread->setChecked(o.chkOnlyProcessInboxUnread);
    chkIncludeToRecips->setChecked(o.chkIncludeToRecips);
    chkIncludeCcRecips->setChecked(o.chkIncludeCcRecips);
    FillListWidget(lbxIgnoredAddresses, o.lbxIgnoredAddresses);
    cmbSalutation->setCurrentText(o.cmbSalutation);
    cmbMessageFormat->setCurrentIndex(o.cmbMessageFormat);
    chkBayesianDetection->setChecked(o.chkBayesianDetection);
    spnMinimumBayesianUsagePercent->SetValue(o.spnMinimumBayesianUsagePercent.Value());
    chkSendMailImmediately->setChecked(o.chkSendMailImmediately);
    chkAutoSend->setChecked(o.chkAutoSend);
    spnAutoSendDelay->SetValue(o.spnAutoSendDelay.Value());
    chkSendIgnoreTime->setChecked(o.chkSendIgnoreTime);
    dtpSendIgnoreFrom->setTime(ToTime(o.dtpSendIgnoreFrom));
    dtpSendIgnoreTo->setTime(ToTime(o.dtpSendIgnoreTo));
    FillListWidget(lbxExceptions, o.lbxExceptions);
    chkCheckAddressesValid->setChecked(o.chkCheckAddressesValid);
    FillListWidget(lbxForwards, o.lbxForwards);
    chkForwardIncludeRecent->setChecked(o.chkForwardIncludeRecent);
    cmbForwardReplyAddress->setCurrentIndex(o.cmbForwardReplyAddress);
    cmbAutoBackUp->setCurrentIndex(o.cmbAutoBackUp);
    chknewBUfilename->setChecked(o.chknewBUfilename);
    edtBackUpFolder->setText(o.edtBackUpFolder);
    chkContactsForResponses->setChecked(o.chkContactsForResponses);
    chkContactsForForwards->setChecked(o.chkContactsForForwards);
    chkContactsForArchives->setChecked(o.chkContactsForArchives);
    chkContactsForRecipients->setChecked(o.chkContactsForRecipients);
    edtStationeryFolder->setText(o.edtStationeryFolder);
    edtStationeryFile->setText(o.edtStationeryFile);
    imapAccount->SetAccount(o.ImapServer);
    edtMaildirPath->setText(o.MaildirPath);
    edtMaildirPath->setPlaceholderText(LocalMaildirPath());
    blockers.clear();
    UpdateEnabled();
    AfterActionChanged(true);
    AfterActionChanged(false);
}

void OptionsDialog::UpdateEnabled()
{
    const bool products = chkGuessProducts->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblProducts), static_cast<QWidget *>(lbxProducts),
                       static_cast<QWidget *>(btnAddProduct), static_cast<QWidget *>(btnEditProduct),
                       static_cast<QWidget *>(btnDeleteProduct)})
        w->setEnabled(products);
    spnAutoRetrieveDelay->setEnabled(chkAutoRetrieve->isChecked());
    chkRetrieveIgnoreTime->setEnabled(chkAutoRetrieve->isChecked());
    dtpRetrieveIgnoreFrom->setEnabled(chkAutoRetrieve->isChecked() && chkRetrieveIgnoreTime->isChecked());
    dtpRetrieveIgnoreTo->setEnabled(dtpRetrieveIgnoreFrom->isEnabled());
    lblReplyOverdueDelay->setEnabled(chkReplyOverdueColor->isChecked());
    cmbReplyOverdueDelay->setEnabled(chkReplyOverdueColor->isChecked());
    cmbReplyOverdueColor->setEnabled(chkReplyOverdueColor->isChecked());
    const bool include = chkIncludeToRecips->isChecked() || chkIncludeCcRecips->isChecked();
    lblIgnoredAddresses->setEnabled(include);
    lbxIgnoredAddresses->setEnabled(include);
    btnIgnoredAddresses->setEnabled(include);
    const bool bayes = chkBayesianDetection->isChecked();
    lblMinimumBayesian1->setEnabled(bayes);
    lblMinimumBayesian2->setEnabled(bayes);
    spnMinimumBayesianUsagePercent->setEnabled(bayes);
    spnAutoSendDelay->setEnabled(chkAutoSend->isChecked());
    chkSendIgnoreTime->setEnabled(chkAutoSend->isChecked());
    dtpSendIgnoreFrom->setEnabled(chkAutoSend->isChecked() && chkSendIgnoreTime->isChecked());
    dtpSendIgnoreTo->setEnabled(dtpSendIgnoreFrom->isEnabled());
    const bool selected = rdbBlockedAttachSelected->isChecked();
    edtBlockedAttach->setEnabled(selected);
    btnEditAttachments->setEnabled(selected);
    btnResetAttachments->setEnabled(selected);
    const bool folder = !edtStationeryFolder->text().isEmpty();
    lblStationeryFile->setEnabled(folder);
    edtStationeryFile->setEnabled(folder);
    btnStationeryFile->setEnabled(folder);
}

// ---- Refreshing -------------------------------------------------------------------------

void OptionsDialog::RefreshControls()
{
    LiveSettings &o = Options();
    Hourglass hourglass = ShowHourglass();
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    if (o.SendMethod == smNotSpecified) {
        if (MessageDlg(QStringLiteral("Your preferred e-mail sending method has not been specified.  The default, "
                                      "your local mail program (sendmail), will be used.  You can change this now under the 'Sending' "
                                      "tab if you prefer."),
                       MsgKind::Information, mbOKCancel) != mrOK)
            return;
        o.SendMethod = smLocalMailProgram;
        // Chosen for the user: told as when the user chooses it.
        AskToMendSendingLack(SendMethodLack(smLocalMailProgram), QString());
    }
    ShowLiveValues();
    std::list<QSignalBlocker> blockers;
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);

    const int fast = int(o.DisableHistory) + int(o.DisableStatistics);
    chkFastDB->setTristate(fast == 1);
    chkFastDB->setCheckState(fast == 0 ? Qt::Unchecked : fast == 2 ? Qt::Checked : Qt::PartiallyChecked);
    m_fastDBShownState = chkFastDB->checkState();
    edtSettingsFolder->setText(Host().SettingsFolder());
    chkStrictChangeDetection->setChecked(o.StrictChangeDetection);
    double days = 0;
    if (!PendingDelayToDays(o.cmbReplyOverdueDelay, days)) {
        o.cmbReplyOverdueDelay = QStringLiteral("1 day");
        cmbReplyOverdueDelay->setCurrentText(o.cmbReplyOverdueDelay);
    }
    edtRetrievalFolder->setText(o.MessageRetrievalFolder);
    const int storedMethod = o.StoredRetrieveMethod();
    cmbRetrievalMethod->setCurrentIndex(storedMethod >= 0 && storedMethod <= 2 ? storedMethod : -1);
    chkShowNewMessageButton->setChecked(o.GetShowNewMessageButton());
    chkInternalAutoCorrect->setCheckState(o.AutoCorrectQuickText && o.AutoCorrectFields ? Qt::Checked
                                          : o.AutoCorrectQuickText || o.AutoCorrectFields ? Qt::PartiallyChecked
                                                                                          : Qt::Unchecked);
    const int send = cmbSendMethod->findData(o.SendMethod);
    cmbSendMethod->setCurrentIndex(send >= 0 ? send : 0);
    blockers.clear();

    ShowEmailSoftwareOptions();
    UpdateSendMethodControls(false);
    FillProfileList();
    FillProductList();

    blockers.clear();
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);
    cmbUISkin->setCurrentIndex(Host().GetUISkin());
    chkCloseToTray->setChecked(o.CloseToTray);
    chkAlwaysStartInInfo->setChecked(o.AlwaysStartInInfo);
    chkConfirmSingleItemDeletion->setChecked(o.ConfirmSingleItemDeletion);
    chkBeepOnCompletingSlowOperation->setChecked(o.BeepOnCompletingSlowOperation);
    spn1StarStatus->SetValue(o.StarStatus1Star);
    spn2StarStatus->SetValue(o.StarStatus2Star);
    spnExpiredUserStatusMonths->SetValue(o.ExpiredUserStatusMonths);
    blockers.clear();

    SalutationChanged();
    ShowProfileDetails();
    UpdateReplyHeaderPreview();
}

void OptionsDialog::ShowEmailSoftwareOptions()
{
    LiveSettings &o = Options();
    if (o.RetrieveMethod != RetrievalMethod::ImapAccount) {
        const int replying = o.GetAfterReplyingAction();
        if (replying == omaMoveToFolder || replying == omaPromptForFolder)
            o.SetAfterReplyingAction(omaDelete);
        if (o.GetAfterDeletionAction() == omaMoveToFolder)
            o.SetAfterDeletionAction(omaDelete);
        const QSignalBlocker b1(cmbAfterReplyingAction);
        const QSignalBlocker b2(cmbAfterDeletionAction);
        SelectByData(cmbAfterReplyingAction, StrToIntDef(o.cmbAfterReplyingAction, -1));
        SelectByData(cmbAfterDeletionAction, StrToIntDef(o.cmbAfterDeletionAction, -1));
        AfterActionChanged(true);
        AfterActionChanged(false);
    }
    if (o.RetrieveMethod == RetrievalMethod::Pop3) {
        btnRetrievalFolder->setText(QStringLiteral("Settings..."));
        btnRetrievalFolder->ClearImages();
    } else {
        btnRetrievalFolder->setText(QStringLiteral("Select..."));
        btnRetrievalFolder->SetImages(ImageList::Buttons);
        btnRetrievalFolder->SetImageIndex(40);
    }
    QString text;
    if (o.RetrieveMethod == RetrievalMethod::LocalMaildir)
        text = QStringLiteral("Inbox");
    else if (o.RetrieveMethod != RetrievalMethod::ImapAccount)
        text = QStringLiteral("POP Server");
    else {
        text = NormalizeRetrievalFolder(edtRetrievalFolder->text(), o.MessageRetrievalFolder);
        if (text.isEmpty())
            text = QStringLiteral("Inbox");
    }
    edtRetrievalFolder->setText(text);
}

void OptionsDialog::UpdateSendMethodControls(bool selectCurrent)
{
    LiveSettings &o = Options();
    if (selectCurrent) {
        const QSignalBlocker blocker(cmbSendMethod);
        cmbSendMethod->setCurrentIndex(cmbSendMethod->findData(o.SendMethod));
    }
    btnSMTPSettings->setEnabled(o.SendMethod == smSMTP || o.SendMethod == smDirect || o.SendMethod == smMailAccount);
    const bool custom = o.SendMethodAllowsCustomSender(o.SendMethod);
    lblForwardReplyAddress->setEnabled(custom);
    cmbForwardReplyAddress->setEnabled(custom);
    lblSendMethodDescription->setText(SendMethodDescription(o.SendMethod));
    const bool html = o.CheckSendMethodSupportsHTML(false);
    lblMessageFormat->setEnabled(html);
    cmbMessageFormat->setEnabled(html);
}

void OptionsDialog::AfterActionChanged(bool replying)
{
    QComboBox *combo = replying ? cmbAfterReplyingAction : cmbAfterDeletionAction;
    // The setter may have replaced an action only a mail account can take.
    const QString stored = replying ? Options().cmbAfterReplyingAction : Options().cmbAfterDeletionAction;
    if (combo->currentData().toString() != stored) {
        const QSignalBlocker blocker(combo);
        SelectByData(combo, StrToIntDef(stored, -1));
    }
    const int action = combo->currentData().toInt();
    QWidget *folder[] = {replying ? lblARAMoveProcessed : lblADAMoveProcessed,
                         replying ? edtARAMoveProcessed : edtADAMoveProcessed,
                         replying ? btnARAMoveProcessed : btnADAMoveProcessed};
    QWidget *email[] = {replying ? lblARAForwardProcessed : lblADAForwardProcessed,
                        replying ? edtARAForwardProcessed : edtADAForwardProcessed,
                        replying ? btnARAForwardProcessed : btnADAForwardProcessed};
    for (QWidget *w : folder) {
        w->setVisible(action != omaForward);
        w->setEnabled(action == omaMoveToFolder);
    }
    for (QWidget *w : email)
        w->setVisible(action == omaForward);
}

void OptionsDialog::SalutationChanged()
{
    QString text = cmbSalutation->currentText();
    const QString token = FieldNameToToken(QStringLiteral("SALUTATION"));
    const QString stripped = ReplaceAll(text, token, QString(), false);
    if (stripped != text) {
        const QSignalBlocker blocker(cmbSalutation);
        cmbSalutation->setCurrentText(stripped);
    }
    Options().cmbSalutation = stripped;
    if (!isVisible() && !m_refreshing)
        return;
    lblSalutationPreview1->setText(QStringLiteral("Preview (Name is Known): ") +
                                   Host().PersonalizeSalutation(stripped, true));
    lblSalutationPreview2->setText(QStringLiteral("Preview (Name Unknown): ") +
                                   Host().PersonalizeSalutation(stripped, false));
}

void OptionsDialog::UpdateReplyHeaderPreview()
{
    memReplyHeaderPreview->setPlainText(Host().PersonalizeReplyHeader(JoinLinesCRLF(Options().ReplyHeaderText)));
}

// ---- Profiles and products ----------------------------------------------------------------

void OptionsDialog::FillProfileList()
{
    QStringList list;
    Host().GetProfileIndexList(list);
    Options().lbxProfiles = list;
    FillListWidget(lbxProfiles, list);
    if (lbxProfiles->currentRow() < 0 && lbxProfiles->count() > 0) {
        const QSignalBlocker blocker(lbxProfiles);
        lbxProfiles->setCurrentRow(0);
    }
    ShowProfileDetails();
}

void OptionsDialog::FillProductList()
{
    QStringList list;
    Host().GetProductList(list);
    Options().lbxProducts = list;
    FillListWidget(lbxProducts, list);
}

void OptionsDialog::ShowProfileDetails()
{
    if (!isVisible())
        return;
    QString name, description, email, company, signature;
    const int index = SelectedProfileIndex(false);
    if (index >= 0)
        Host().ProfileDetails(index, name, description, email, company, signature);
    edtProfileName->setText(name);
    edtProfileDescription->setText(description);
    edtProfileEmail->setText(email);
    edtProfileCompany->setText(company);
    memProfileSignature->setPlainText(signature);
}

int OptionsDialog::SelectedProfileIndex(bool withMessage)
{
    QListWidgetItem *item = lbxProfiles->currentItem();
    if (!item) {
        if (withMessage)
            ShowInfo(QStringLiteral("You have not selected a Profile"));
        return -1;
    }
    return StrToIntDef(item->text(), -1);
}

int OptionsDialog::SelectedProductIndex()
{
    QListWidgetItem *item = lbxProducts->currentItem();
    return item ? StrToIntDef(item->text(), -1) : -1;
}

void OptionsDialog::SaveProfileOrder()
{
    for (int i = 0; i < lbxProfiles->count(); ++i)
        Host().SetProfilePriority(StrToIntDef(lbxProfiles->item(i)->text(), -1), i + 1);
    m_profilesReordered = false;
}

// ---- Pages ---------------------------------------------------------------------------------

void OptionsDialog::ShowOnlyPage(bool all, int page)
{
    for (int i = 0; i < PageCount; ++i)
        pgcOptions->setTabVisible(i, i == pgHidden ? false : (i == page ? !all : all));
    if (!pgcOptions->isTabVisible(pgcOptions->currentIndex()))
        for (int i = 0; i < PageCount; ++i)
            if (pgcOptions->isTabVisible(i))
                pgcOptions->setCurrentIndex(i);
}

void OptionsDialog::Panel1MouseUp(Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) ==
        (Qt::ControlModifier | Qt::AltModifier))
        pgcOptions->setTabVisible(pgHidden, true);
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonRelease)
        Panel1MouseUp(static_cast<QMouseEvent *>(event)->modifiers());
    return DialogBase::eventFilter(watched, event);
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    Options().OptionsDialogVisible = true;
    DialogBase::showEvent(event);
    m_okPassed = false;
    RefreshControls();
    m_retrieveMethodAtShow = cmbRetrievalMethod->currentIndex();
}

void OptionsDialog::hideEvent(QHideEvent *event)
{
    Options().OptionsDialogVisible = false;
    DialogBase::hideEvent(event);
}

// ---- Buttons -----------------------------------------------------------------------------

void OptionsDialog::btnRetrievalFolderClick()
{
    LiveSettings &o = Options();
    if (o.RetrieveMethod == RetrievalMethod::LocalMaildir) {
        ShowInfo(QStringLiteral("You are not using the mail account (IMAP) option, so only the default folder can "
                                "be accessed."));
    } else if (o.RetrieveMethod == RetrievalMethod::Pop3) {
        EditPOPSettings(o.PopServer, true, false);
    } else {
        QString folder = edtRetrievalFolder->text();
        if (Host().SelectMailAccountFolder(QStringLiteral("Select the mail account folder that Vandor Relay should check for "
                                                      "new messages"),
                                       true, folder))
            edtRetrievalFolder->setText(folder);
    }
}

void OptionsDialog::btnSMTPSettingsClick()
{
    switch (Options().SendMethod) {
    case smMailAccount: GetMailAccountSettings(); break;
    case smSMTP: GetSMTPSettings(); break;
    default: GetSMTPServerSettings(); break;
    }
    UpdateSendMethodControls(false);
}

void OptionsDialog::SendMethodChosen()
{
    const SendingLack lack = SendMethodLack(Options().SendMethod);
    if (!AskToMendSendingLack(lack, QStringLiteral("on the Inbox page")))
        return;
    if (lack == SendingLack::MailAccount) {
        pgcOptions->setCurrentIndex(pgInbox);
        imapAccount->edtImapServer->setFocus();
    } else {
        btnSMTPSettingsClick();
    }
}

bool OptionsDialog::GetSMTPSettings() { return RunSMTPSettings(this); }
bool OptionsDialog::GetMailAccountSettings() { return RunMailAccountSettings(this); }
bool OptionsDialog::GetSMTPServerSettings() { return RunSMTPServerSettings(this); }

void OptionsDialog::EditPOPSettings(PopServerSettings &account, bool retrievalAccount, bool offerSameAsRetrieval)
{
    ::EditPOPSettings(this, account, retrievalAccount, offerSameAsRetrieval);
    ShowEmailSoftwareOptions();
}

bool OptionsDialog::Refuse(const QString &text, MsgKind kind, int page)
{
    Services().prompter->Message(text, kind, mbOK);
    if (page >= 0)
        pgcOptions->setCurrentIndex(page);
    return false;
}

void OptionsDialog::btnOKClick()
{
    LiveSettings &o = Options();
    LogOK(QStringLiteral("Commence"));
    const auto refuse = [this](const QString &text, MsgKind kind, int page) { return Refuse(text, kind, page); };

    if (o.RetrieveMethod == RetrievalMethod::Pop3 && o.PopServer.Server.isEmpty()) {
        refuse(QStringLiteral("You have specified that Vandor Relay should retrieve your messages from a POP Server, "
                              "but you have not specified your mail server details."),
               MsgKind::Information, pgInbox);
        return;
    }
    double days = 0;
    if (chkReplyOverdueColor->isChecked() && !PendingDelayToDays(cmbReplyOverdueDelay->currentText(), days)) {
        if (MessageDlg(QStringLiteral("You have not specified a valid value for overdue message coloring.  Do you "
                                      "want to reset it to %1?")
                           .arg(QStringLiteral("3 days")),
                       MsgKind::Error, mbYesNo) != mrYes) {
            pgcOptions->setCurrentIndex(pgInbox);
            return;
        }
        cmbReplyOverdueDelay->setCurrentText(QStringLiteral("3 days"));
    }
    const auto invalid = [](const QString &text) {
        return !IsValidEmailAddress(MakeSmtpAddress(text, QString()), true, false);
    };
    const int replying = o.GetAfterReplyingAction();
    const QString retrievalFolder = edtRetrievalFolder->text();
    if (replying == omaMoveToFolder && edtARAMoveProcessed->text().isEmpty()) {
        refuse(QStringLiteral("You have chosen the option to move messages after they are processed, but have not "
                              "specified the destination folder."),
               MsgKind::Information, pgProcessing);
        return;
    }
    if (o.RetrieveMethod == RetrievalMethod::ImapAccount && replying == omaMoveToFolder && edtARAMoveProcessed->text() == retrievalFolder) {
        refuse(QStringLiteral("The folder that you have specified for moving processed messages is the same as your "
                              "retrieval (Inbox) folder.  Choose a different folder"),
               MsgKind::Error, pgProcessing);
        return;
    }
    if (replying == omaForward && edtARAForwardProcessed->text().isEmpty()) {
        refuse(QStringLiteral("You have chosen the option to forward messages after they are processed, but have not "
                              "specified a destination address."),
               MsgKind::Information, pgProcessing);
        return;
    }
    if (replying == omaForward && invalid(edtARAForwardProcessed->text()) &&
        MessageDlg(QStringLiteral("You have chosen the option to forward messages after they are processed, but the "
                                  "destination address you have specified does not appear to be valid.\r\n\r\nAre "
                                  "you sure you want to use it?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes) {
        pgcOptions->setCurrentIndex(pgProcessing);
        return;
    }
    const int deletion = o.GetAfterDeletionAction();
    if (deletion == omaMoveToFolder && edtADAMoveProcessed->text().isEmpty()) {
        refuse(QStringLiteral("You have chosen the option to move messages that you delete, but have not specified "
                              "the destination folder."),
               MsgKind::Error, pgProcessing);
        return;
    }
    if (o.RetrieveMethod == RetrievalMethod::ImapAccount && deletion == omaMoveToFolder && edtADAMoveProcessed->text() == retrievalFolder) {
        refuse(QStringLiteral("You have specified the same folder for message retrieval and as a destination for your "
                              "messages after deletion."),
               MsgKind::Error, pgProcessing);
        return;
    }
    if (deletion == omaForward && edtADAForwardProcessed->text().isEmpty()) {
        refuse(QStringLiteral("You have chosen the option to forward messages that you delete, but have not specified "
                              "a destination address."),
               MsgKind::Information, pgProcessing);
        return;
    }
    if (deletion == omaForward && invalid(edtADAForwardProcessed->text()) &&
        MessageDlg(QStringLiteral("You have chosen the option to forward messages that you delete, but the "
                                  "destination address you have specified does not appear to be valid.\r\n\r\nAre "
                                  "you sure you want to use it?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes) {
        pgcOptions->setCurrentIndex(pgProcessing);
        return;
    }
    if (o.SendMethod == smSMTP && SendMethodLack(smSMTP) == SendingLack::SmtpServer &&
        AskToMendSendingLack(SendingLack::SmtpServer, QString()))
        GetSMTPSettings();

    // A change of the mail account is told, and its old records dealt with,
    // once every check has passed, so that a refused OK changes nothing.
    if (!Host().ConfirmMailAccountChange(o)) {
        pgcOptions->setCurrentIndex(pgInbox);
        return;
    }
    o.SetShowNewMessageButton(chkShowNewMessageButton->isChecked());
    if (chkInternalAutoCorrect->checkState() != Qt::PartiallyChecked) {
        o.AutoCorrectQuickText = chkInternalAutoCorrect->isChecked();
        o.AutoCorrectFields = chkInternalAutoCorrect->isChecked();
    }
    if (chkFastDB->checkState() != Qt::PartiallyChecked && chkFastDB->checkState() != m_fastDBShownState) {
        o.DisableHistory = chkFastDB->isChecked();
        o.DisableStatistics = chkFastDB->isChecked();
    }
    if (m_profilesReordered)
        SaveProfileOrder();
    LogOK(QStringLiteral("Other settings"));
    if (chkStrictChangeDetection->isChecked() != o.StrictChangeDetection) {
        ShowInfo(QStringLiteral("The changes to the database settings you have made will not take effect until you "
                                "restart the application!"));
        o.StrictChangeDetection = chkStrictChangeDetection->isChecked();
    }
    if (cmbRetrievalMethod->currentIndex() >= 0)
        o.RetrieveMethod = RetrievalMethodFromStored(cmbRetrievalMethod->currentIndex());
    LogOK(QStringLiteral("Other Settings"));
    o.MessageRetrievalFolder = NormalizeRetrievalFolder(edtRetrievalFolder->text(), o.MessageRetrievalFolder);
    Host().SetCloseToTray(chkCloseToTray->isChecked());
    o.AlwaysStartInInfo = chkAlwaysStartInInfo->isChecked();
    o.BeepOnCompletingSlowOperation = chkBeepOnCompletingSlowOperation->isChecked();
    o.ConfirmSingleItemDeletion = chkConfirmSingleItemDeletion->isChecked();
    Host().SetUISkin(cmbUISkin->currentIndex());
    o.StarStatus1Star = spn1StarStatus->Value();
    o.StarStatus2Star = spn2StarStatus->Value();
    o.ExpiredUserStatusMonths = spnExpiredUserStatusMonths->Value();
    LogOK(QStringLiteral("Save Entries"));
    Host().SaveEntries();
    m_okPassed = true;
    done(mrOK);
    LogOK(QStringLiteral("End"));
}

void OptionsDialog::btnCancelClick()
{
    if (pgcOptions->currentIndex() == pgProfiles)
        Host().LoadEntries();
}

bool OptionsDialog::FormCloseQuery(int result)
{
    Q_UNUSED(result)
    return true;
}

// ---- Entry routines -----------------------------------------------------------------------

OptionsDialog *GetOptionsDialog(QWidget *parent)
{
    static QPointer<OptionsDialog> dialog;
    if (!dialog)
        dialog = new OptionsDialog(parent);
    return dialog;
}

bool ShowOptionsDialog(int page, QWidget *parent)
{
    OptionsDialog *dlg = GetOptionsDialog(parent);
    Hourglass hourglass = ShowHourglass();
    const auto restore = qScopeGuard([dlg] {
        if (dlg)
            dlg->ShowOnlyPage(true, -1);
    });
    Services().optionsDialogHost->SaveEntries();
    if (page >= 0)
        dlg->ShowOnlyPage(false, page);
    hourglass.reset();
    return dlg->exec() == mrOK;
}

bool ShowOptionsProfilesPage(QWidget *parent) { return ShowOptionsDialog(OptionsDialog::pgProfiles, parent); }
bool ShowOptionsProductsPage(QWidget *parent) { return ShowOptionsDialog(OptionsDialog::pgProducts, parent); }
