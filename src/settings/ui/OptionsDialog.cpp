/*
 * Builds the Options dialog page by page and runs it on a copy of the live settings. showEvent
 * takes the copy; many controls write into it as they change, and the rest are read on OK.
 * btnOKClick checks the values before ApplyEditedSettings puts the copy over the live settings and
 * saves. Profile and product records, and the answers of a finished set-up wizard, do not wait for
 * OK. Dialogs that work on the live settings are opened through RunOnEditedSettings, which lends
 * them the copy. Refreshes block the controls' signals and then run the dependent updates
 * themselves.
 */
#include "settings/ui/OptionsDialog.h"
#include "settings/HelpTopics.h"
#include "data/MessageRecords.h"
#include "mail/MailStore.h"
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
#include "settings/SettingsFile.h"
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
// Looks the host up on each call instead of keeping a pointer. The pointer is dereferenced as it
// is, so the service has to be registered before the first call is made from this dialog.
OptionsDialogHost &Host() { return *Services().optionsDialogHost; }

// The routine name that LogOK puts on its debug log entries, which ties the steps of one OK
// together in the log.
const QString RoutineOK = QStringLiteral("btnOptionsOK");

// Marks how far an OK has come: Commence, the steps of ApplyEditedSettings, then End. An OK that a
// check refuses leaves Commence without End, so the last entry shows where the run stopped.
void LogOK(const QString &text) { Services().appServices->AddToDebugLog(text, RoutineOK); }
} // namespace

// ---- Texts ---------------------------------------------------------------------------

namespace {
// What the constructor needs to make one page, and the topic the Help button opens for it. The
// name becomes the object name of the page widget. The help text is a view that owns no
// characters, so it must point at constants that live as long as the program.
struct PageInfo {
    const char *name;
    const char *caption;
    QLatin1String help;
};
// Row i describes tabs[i], and the Build methods reach their page through the page constants, for
// example tabs[pgInbox]. The rows must therefore stand in the order of those constants; a swapped
// pair would put a page's controls under another page's caption and help topic.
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

// Proposals for an editable combo box, so the user may type other delays. The setting stores the
// text itself and not a position: a reworded entry must still be understood by PendingDelayToDays,
// which RefreshControls and btnOKClick use to check it.
const QStringList OverdueDelays{QStringLiteral("1 hour"),  QStringLiteral("2 hours"), QStringLiteral("4 hours"),
                                QStringLiteral("8 hours"), QStringLiteral("12 hours"), QStringLiteral("1 day"),
                                QStringLiteral("2 days"),  QStringLiteral("3 days"),  QStringLiteral("4 days"),
                                QStringLiteral("1 week"),  QStringLiteral("2 weeks"), QStringLiteral("4 weeks")};

// Proposals for the editable greeting box. Those with a condition carry two wordings, the second
// after CONDITION:ELSE for a message whose sender's name is not known: the fourth reads "Dear"
// with the first name, or else "Dear Customer". Adjacent literals join into one string, so a field
// that is cut at a line end is whole in the text.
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

// The one source of the action texts: the combo boxes of the Processing page and the notice of
// OriginalActionsFollowRetrieval both take them from here, so the notice quotes the choice in the
// words the user saw. A code outside 1 to 4 gives an empty text.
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
    // The remainder catches a fraction that rounds up to a full day: 0.999999999 gives
    // 86399999.9136, rounded 86400000, and the remainder turns that into 0, midnight. Without it
    // the value would lie outside the day and the QTime would be invalid.
    const qint64 ms = RoundHalfEven(Frac(value) * 86400000.0) % 86400000;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

// The reverse of ToTime, with a date part of zero: 18:00 is 64800000 / 86400000.0 = 0.75. The
// divisor has to be a floating point number, as a division of whole numbers would give 0 for every
// time of day.
SerialDateTime FromTime(const QTime &time) { return time.msecsSinceStartOfDay() / 86400000.0; }

// Selects the entry whose data is Code; none when no entry carries it.
void SelectByData(QComboBox *combo, int code)
{
    combo->setCurrentIndex(combo->findData(code));
}

// Reads the row texts from top to bottom. For the profile list these are record indexes and not
// names, so the result is the profile order in the form the settings keep it.
QStringList ListItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
}

// Turns the text of the retrieval folder box back into a folder. "Inbox" and "POP Server" are what
// ShowEmailSoftwareOptions displays when there is no folder to name, so they give way to the
// stored folder: "Inbox" with "Lists/News" stored gives "Lists/News", while "Archive" stays
// "Archive". The comparison is exact, so "INBOX" counts as a folder of that name.
QString NormalizeRetrievalFolder(const QString &text, const QString &stored)
{
    const auto resolve = [](const QString &t, const QString &s) {
        return (t == QLatin1String("Inbox") || t == QLatin1String("POP Server")) ? s : t;
    };
    // The stored value is resolved first, against an empty text, so that a display text that found
    // its way into the settings cannot come back as a folder: "Inbox" with "POP Server" stored
    // ends as an empty text.
    const QString resolvedStored = resolve(stored, QString());
    return resolve(text, resolvedStored);
}

// The captions of the sending methods. BuildSending puts the code beside each caption as the
// item's data, and the code is what the dialog reads back, so a caption may be reworded without
// touching stored settings. A code that is not listed gives an empty text.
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

// The explanation that UpdateSendMethodControls shows below the sending method. Its cases mirror
// those of SendMethodAsLongString; a method added there needs a text here too, or the label stays
// empty when it is chosen.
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
    // A tab bar on the left side normally has narrow, tall tabs with turned captions. This size is
    // wide and low instead, which gives paintEvent room to write the caption horizontally. The
    // text plays no part, so a long caption does not widen its tab.
    QSize tabSizeHint(int) const override { return QSize(133, 35); }
    // Lets the style draw the shape of the tab and writes the caption itself, because the style's
    // own label would be turned to follow the side the tabs are on.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            // Pages are switched off by hiding their tabs, as ShowOnlyPage does, so hidden tabs
            // still count here and must be passed over.
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            // Fills in the rectangle, the caption and the state of this tab; the style needs the
            // state to draw the selected tab differently.
            initStyleOption(&option, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            // The caption keeps 10 pixels free on the left and 4 on the right, which leaves 119 of
            // the 133 pixels for the text.
            painter.drawText(option.rect.adjusted(10, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, option.text);
        }
    }
};

class LeftTabWidget : public QTabWidget {
public:
    explicit LeftTabWidget(QWidget *parent) : QTabWidget(parent)
    {
        // The tab bar has to be replaced before the first tab is added. Doing it in the
        // constructor makes sure of that, since the dialog adds its pages afterwards.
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
    // A starting size: the end of the constructor may widen the dialog once the pages are built,
    // while the height stays at 548.
    setFixedSize(571, 548);
    // The pages are laid out for the small dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    pgcOptions = Named(new LeftTabWidget(this), "pgcOptions");
    // A widget is made for each page constant, the hidden page included, so a tab's index equals
    // its page constant. Pages are later hidden and not removed, because a removal would shift the
    // indexes that the rest of the dialog relies on.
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
    // The strip with the buttons is watched so that a click on its free area with Ctrl and Alt
    // held can uncover the hidden page; see eventFilter and Panel1MouseUp.
    Panel1->installEventFilter(this);

    // The builders create the controls and connect their buttons. They all have to run before
    // ConnectEditing, which connects through the member pointers, and before SetToolTips, which
    // looks the controls up by object name.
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
    // Cancel (its modal result), Esc and the close button drop the edited
    // settings: nothing needs undoing.
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        // The current index is -1 when no tab is current; the topic of the hidden page then serves
        // as the fallback, so the table is not read outside its bounds.
        const int page = pgcOptions->currentIndex();
        Host().ShowHelpTopic(this, page >= 0 && page < PageCount ? Pages[page].help : Pages[pgHidden].help);
    });
    // Connected after the controls have their items and limits, so that filling a combo box or
    // setting a range while building does not write into the edited settings.
    ConnectEditing();
    SetToolTips();

    pgcOptions->setCurrentIndex(pgGeneral);
    // Kept as a tab but out of sight until Panel1MouseUp shows it. Its controls exist all the same
    // and are filled and read like those of the other pages.
    pgcOptions->setTabVisible(pgHidden, false);
    m_profilesReordered = false;
    // As wide as the pages need to show every choice of their combo boxes
    // whole in the font they have.
    setFixedSize(qMax(width(), outer->minimumSize().width()), height());
}

// The General page. The address column box and the attachment choices write into the edited
// settings as they change. The interface style, the other check boxes and the three counters are
// not connected: RefreshControls fills them and ApplyEditedSettings reads them when OK is
// accepted.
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
    // The position of the entry is the style's number: it is set from Host().GetUISkin() and
    // handed to Host().SetUISkin() on OK. Reordering the entries would change which style a stored
    // number means.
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
    // Makes a number box with its limits and a common width, so that the three units after the
    // boxes line up. The box belongs to the group box, which deletes it.
    const auto spin = [misc](const char *name, int lo, int hi) {
        auto *s = Named(new SpinEdit(misc), name);
        s->SetMinValue(lo);
        s->SetMaxValue(hi);
        s->setFixedWidth(80);
        return s;
    };
    // The limits start at 1, so none of the three counters can be set to zero through its box.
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
    // The two radio buttons share a parent and so exclude each other. One setting stands for both:
    // rdbBlockedAttachSelected is stored, and "all attachments" is its opposite, derived in
    // ShowEditedValues.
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

    // The editor is given the line edit itself, with its list separated by commas. What ends up in
    // the box reaches the edited settings through the textChanged connection made in
    // ConnectEditing, so nothing is stored here.
    connect(btnEditAttachments, &QPushButton::clicked, this, [this] {
        EditCommaListItems(QStringLiteral("Edit Blocked Attachment List"),
                           QStringLiteral("Edit the extensions that will require confirmation when opening (to "
                                          "prevent inadvertent opening of hazardous file types):\r\n(Specify each "
                                          "extension on a separate line in the format: *.doc)"),
                           edtBlockedAttach, 129, this);
    });
    // The box is filled again from the settings and not simply cleared, because the setter decides
    // which list results from the empty one it is given. The change is part of the edited settings
    // and still waits for OK.
    connect(btnResetAttachments, &QPushButton::clicked, this, [this] {
        Edited().SetBlockedAttachmentExtensions(QString());
        ShowEditedValues();
    });
    connect(btnSettingsWizard, &QPushButton::clicked, this, [this] {
        // The wizard's Finish is the user's word on its own answers: what it
        // changed is kept for good, in the live settings and their files as
        // in its records, while the dialog's other changes still wait for OK
        // or Cancel. A cancelled wizard changes nothing, so nothing is saved.
        const LiveSettings before = m_edited;
        // Compared with the trusted certificates after the wizard. When they differ, the snapshot
        // taken at show is replaced by a new one, so that a later Cancel of the dialog goes back
        // to the certificates as the wizard left them.
        const TrustedCertificatesSnapshot trustBefore;
        // Runs on the edited settings, so the wizard starts from what the user has already changed
        // in the dialog and its answers land in m_edited. Without that, a later OK would write the
        // old values over the wizard's.
        RunOnEditedSettings([] { Host().SetUpWizard(); });
        // Compares the copy made before the wizard with the edited settings after it, and carries
        // what changed into the live settings. Changes made in the dialog before the wizard are in
        // both copies, so they do not count and go on waiting for OK.
        if (CarryOverChangedSettings(before, m_edited, Options()))
            Host().SaveEntries();
        // A cancelled wizard put the trusted certificates back itself; what
        // a finished one trusted is kept with its answers.
        if (m_trustAtShow && !(TrustedCertificatesSnapshot() == trustBefore))
            m_trustAtShow.emplace();
        // The wizard may have changed values on several pages, so the whole dialog is shown anew
        // from the edited settings.
        RefreshControls();
        // Selects the sending method by its code once more, since the change came from the wizard
        // and not from the combo box.
        UpdateSendMethodControls(true);
    });
}

// The Profiles page. Adding, editing and deleting a profile goes to the host and changes the
// records at once, which Cancel does not undo. The order is different: moving a profile changes
// the edited settings, and SaveProfileOrder writes it into the records after OK.
void OptionsDialog::BuildProfiles()
{
    QWidget *page = tabs[pgProfiles];
    auto *v = new QVBoxLayout(page);
    auto *h = new QHBoxLayout;
    lbxProfiles = Named(new QListWidget(page), "lbxProfiles");
    // A row's text is the profile's record index; the name is looked up when the row is painted. A
    // renamed profile therefore shows its new name on the next paint, and code that reads the rows
    // gets the index. A text that is no number becomes -1.
    SetOwnerDraw(
        lbxProfiles,
        [this](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
            const int profile = StrToIntDef(index.data().toString(), -1);
            const QString name = Host().GetProfileName(profile);
            // The default profile is recognized by its name, which is how the settings store it,
            // and is marked with an asterisk after the name.
            DrawListItemWithSuffix(lbxProfiles, p, option, name, -1, -1, -1, -1, true, 155, ImageList::Grid,
                                   name == Edited().DefaultProfile ? QStringLiteral(" *") : QString());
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
    // The details below the list are for reading. They are filled by ShowProfileDetails; changes
    // go through the host's profile editor.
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

    // Runs when the selection moves. FillListWidget blocks this signal while it refills the list,
    // which is why FillProfileList makes the same two calls itself.
    connect(lbxProfiles, &QListWidget::currentRowChanged, this, [this] {
        ShowProfileDetails();
        UpdateProfileMoveButtons();
    });
    // A negative result means that no profile was created, and the list then stays as it is.
    // Otherwise FillProfileList reads the indexes from the records again, so the new profile also
    // gets into the live and the edited lists.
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
    // Asks for the index with a message when nothing is selected. The count of rows protects the
    // last profile before the question is asked, and DeleteProfile is reached after Yes, as the
    // condition is evaluated from left to right.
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
    // Moves the selected profile by one row, -1 for Up and 1 for Down. A move beyond either end
    // does nothing.
    const auto move = [this](int delta) {
        if (SelectedProfileIndex(true) < 0)
            return;
        // Row and target are worked out before the item is taken, because taking it changes the
        // current row. With rows 7, 3, 9 and the last one moved up, 9 is taken out and put in at
        // 1, which gives 7, 9, 3. Moving the first one down takes 7 out and puts it in at 1: 3, 7,
        // 9.
        const int row = lbxProfiles->currentRow();
        const int other = row + delta;
        if (other < 0 || other >= lbxProfiles->count())
            return;
        QListWidgetItem *item = lbxProfiles->takeItem(row);
        lbxProfiles->insertItem(other, item);
        // Selects the moved profile again at its new place, so that repeated clicks on Up or Down
        // carry the same profile further.
        lbxProfiles->setCurrentRow(other);
        // The new order is kept in the edited settings; the flag makes ApplyEditedSettings write
        // it into the records. If the dialog is cancelled, showEvent clears the flag the next time
        // and the priorities stay as they were.
        Edited().lbxProfiles = ListItems(lbxProfiles);
        m_profilesReordered = true;
        UpdateProfileMoveButtons();
    };
    connect(btnProfileUp, &QPushButton::clicked, this, [move] { move(-1); });
    connect(btnProfileDown, &QPushButton::clicked, this, [move] { move(1); });
    // The list is still empty here, so this starts both buttons disabled.
    UpdateProfileMoveButtons();
}

// The Products page, built like the Profiles page: a row's text is a record index, and changes
// made through the host are saved at once. With guessing switched off, UpdateEnabled disables the
// list and its buttons.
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
    // Paints the product's name for the index held by the row. The state of the list is passed on,
    // so the rows are drawn as disabled together with the list when guessing is off.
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

    // The result is the new product's index, or negative when none was made; the list is read
    // again from the records for a new one.
    connect(btnAddProduct, &QPushButton::clicked, this, [this] {
        if (Host().CreateProduct() >= 0)
            FillProductList();
    });
    // Shared by the button and the double-click. The list is refilled when the host reports a
    // change, which also repaints the row with the new name.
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
    // The question names the product as the record has it. After Yes the record is deleted at
    // once, and FillProductList then drops its index from the live and the edited list alike.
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

// The Inbox page: where messages come from and how the Inbox behaves. Which controls are usable
// depends on the retrieval method and partly on the sending method, so UpdateMailAccountEnabled,
// and not this method, decides it.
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
    // The position of an entry is the stored number of the method: RetrievalMethodFromStored turns
    // 0, 1 or 2 into the method, and RefreshControls selects by StoredRetrieveMethod. A further
    // entry needs both conversions and the range check in RefreshControls to know it.
    cmbRetrievalMethod->addItems({QStringLiteral("Mail Account (IMAP) (Recommended)"),
                                  QStringLiteral("Local Mail Program (Using Maildir)"),
                                  QStringLiteral("Mail Server (Using POP)")});
    g->addWidget(cmbRetrievalMethod, 0, 1, 1, 2);
    lblRetrievalFolder = Named(new QLabel(QStringLiteral("Retrieval Folder:"), page), "lblRetrievalFolder");
    g->addWidget(lblRetrievalFolder, 1, 0);
    edtRetrievalFolder = Named(new QLineEdit(page), "edtRetrievalFolder");
    // Read-only because the text may be a display text and not a folder. It is set by the folder
    // selection and by ShowEmailSoftwareOptions, and NormalizeRetrievalFolder interprets it.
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
    // From 1 to 1000 minutes, which is 16 hours and 40 minutes; the arrows move in steps of 5.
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
    // Stored by position: 0 displays the message, 1 responds to it.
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
    // Free text is allowed, so the value can be one that cannot be understood. RefreshControls
    // replaces such a stored delay, and btnOKClick questions one that was typed while the coloring
    // is on.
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
    // Stored by position, 0 for returning to the Inbox and 1 for going on to the next message.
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
    // These dialogs load the live settings and write them back on their own OK. Running them on
    // the edited settings lets them see the changes made here and keeps theirs subject to the OK
    // or Cancel of this dialog.
    connect(btnAdvancedInbox, &QPushButton::clicked, this,
            [this] { RunOnEditedSettings([this] { RunAdvInboxSettings(this); }); });
    connect(btnPendingOptions, &QPushButton::clicked, this,
            [this] { RunOnEditedSettings([] { Host().ShowPendingOptions(); }); });
}

// The account of the mail software: the IMAP account its messages live in,
// and the local Maildir of the default mail program.
void OptionsDialog::BuildMailSoftwareAccount(QWidget *page, QVBoxLayout *v)
{
    grpMailAccount = Named(new QGroupBox(QStringLiteral("Mail Software Account"), page), "grpMailAccount");
    auto *g = new QGridLayout(grpMailAccount);
    g->setVerticalSpacing(2);
    // The account is edited in a box of its own, which reports a change with one signal for the
    // whole account and not field by field.
    imapAccount = new ImapAccountBox(grpMailAccount);
    edtMaildirPath = Named(new QLineEdit(grpMailAccount), "edtMaildirPath");
    btnMaildirPath = NamedButton(QStringLiteral("Select..."), "btnMaildirPath", grpMailAccount);
    g->addWidget(imapAccount, 0, 0, 1, 3);
    lblMaildirPath = Named(new QLabel(QStringLiteral("Mail Folder:"), grpMailAccount), "lblMaildirPath");
    g->addWidget(lblMaildirPath, 1, 0);
    g->addWidget(edtMaildirPath, 1, 1);
    g->addWidget(btnMaildirPath, 1, 2);
    v->addWidget(grpMailAccount);

    connect(imapAccount, &ImapAccountBox::Changed, this, [this] {
        // The outgoing server is the sending method's Settings' to change.
        ImapServerSettings account = imapAccount->Account();
        // Taken over from the edited settings before the account is stored. The whole structure is
        // replaced below, so without this line a change to the account's name or server would also
        // replace the outgoing server.
        account.Outgoing = Edited().ImapServer.Outgoing;
        Edited().ImapServer = account;
    });
    // Spaces around the path are dropped in the setting while the box keeps what was typed, so the
    // cursor does not jump during typing. An empty path is a valid value and stands for the usual
    // Maildir.
    connect(edtMaildirPath, &QLineEdit::textChanged, this, [this](const QString &t) { Edited().MaildirPath = Trim(t); });
    ConnectFolderChooser(btnMaildirPath, edtMaildirPath, QStringLiteral("Select the Maildir Folder"));
}

// The Processing page: what becomes of the originals after a reply and after a deletion, and the
// order of processing. The two choices have the same controls, so one helper builds both; the
// showing and hiding that depends on the action is left to AfterActionChanged.
void OptionsDialog::BuildProcessing()
{
    QWidget *page = tabs[pgProcessing];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Vandor Relay integrates directly with your email software.  Specify what "
                                          "should happen to the original copy of messages that you process in "
                                          "Vandor Relay"),
                           page));
    // Builds one group. The pointers come in by reference because the helper sets the dialog's
    // members; the object names are passed along since SetToolTips finds the controls by them.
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
        // The action's code is kept as the item's data because the two combo boxes offer different
        // sets. Code 3 is at position 2 in the reply box and at position 1 in the deletion box, so
        // a position alone would not name an action.
        for (int code : codes)
            combo->addItem(ActionCaption(code), code);
        g->addWidget(combo, 1, 0, 1, 3);
        lblFolder = new QLabel(QStringLiteral("Folder:"), box);
        edtFolder = Named(new QLineEdit(box), folderName);
        // The folder is chosen with the button, whereas the e-mail box further down can also be
        // typed into.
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
    // Deletion leaves out code 2: it offers no prompt for a folder. ShowEmailSoftwareOptions
    // relies on that when it replaces the actions that need a mail account.
    actionGroup(QStringLiteral("Original Message Deletion"),
                QStringLiteral("When I delete a message in Vandor Relay:"), cmbAfterDeletionAction,
                "cmbAfterDeletionAction", {1, 3, 4}, lblADAMoveProcessed, edtADAMoveProcessed, btnADAMoveProcessed,
                lblADAForwardProcessed, edtADAForwardProcessed, btnADAForwardProcessed, "edtADAMoveProcessed",
                "edtADAForwardProcessed", "btnADAMoveProcessed", "btnADAForwardProcessed");

    auto *box = new QGroupBox(QStringLiteral("Process All Messages"), page);
    auto *g = new QVBoxLayout(box);
    g->addWidget(new QLabel(QStringLiteral("When the Inbox is not displayed process messages in this order:"), box));
    cmbProcessOrder = Named(new QComboBox(box), "cmbProcessOrder");
    // Stored by position, so a new order belongs at the end of the list; one put in between would
    // change the meaning of the numbers already stored.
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

    // Lets the user choose a folder for the originals and puts it into the box. The box's
    // textChanged connection then stores it in the edited settings; after a cancelled selection
    // the box stays untouched.
    const auto selectFolder = [this](QLineEdit *edit, const QString &prompt) {
        QString folder = edit->text();
        // The Inbox may be chosen as the target unless the text of the retrieval folder contains
        // INBOX. Otherwise the originals would be put back where messages are collected from,
        // which btnOKClick refuses as well.
        const bool allowInbox = PosText(QStringLiteral("INBOX"), edtRetrievalFolder->text()) == 0;
        bool chosen = false;
        // Runs on the edited settings, so that the folders offered are those of the account as it
        // stands in the dialog, even when it was typed in a moment ago and is not saved yet.
        RunOnEditedSettings([&] { chosen = Host().SelectMailAccountFolder(prompt, allowInbox, folder); });
        if (chosen)
            edit->setText(folder);
    };
    // The helper is captured by value: it is a local of this method, and the click comes long
    // after the method has returned.
    connect(btnARAMoveProcessed, &QPushButton::clicked, this, [this, selectFolder] {
        selectFolder(edtARAMoveProcessed,
                     QStringLiteral("Select the mail account folder where Vandor Relay should move a message after "
                                    "processing"));
    });
    connect(btnADAMoveProcessed, &QPushButton::clicked, this, [this, selectFolder] {
        selectFolder(edtADAMoveProcessed, QStringLiteral("Select the mail account folder where Vandor Relay should "
                                                         "move the original message after deleting"));
    });
    // The counterpart of selectFolder for addresses. The text is edited in a local copy and goes
    // into the box after a confirmation.
    const auto specify = [this](QLineEdit *edit) {
        QString text = edit->text();
        bool confirmed = false;
        RunOnEditedSettings([&] { confirmed = Host().EditForwardingRecipients(text); });
        if (confirmed)
            edit->setText(text);
    };
    connect(btnARAForwardProcessed, &QPushButton::clicked, this, [this, specify] { specify(edtARAForwardProcessed); });
    connect(btnADAForwardProcessed, &QPushButton::clicked, this, [this, specify] { specify(edtADAForwardProcessed); });
}

// The Replying page: which recipients a reply takes over, the greeting, the message format and the
// proposal of a response. The previews below the greeting are filled by SalutationChanged.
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
    // The presets are long field texts. Without this policy the box would ask for the width of the
    // longest one, and the constructor would widen the whole dialog to fit it.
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
    // Stored by position. The first two differ in what a new message gets, where there is no
    // original to follow.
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
    // A percentage, so the limits are 0 and 100. The box is enabled together with the Bayesian
    // analysis.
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

    // The popup inserts into the box, which writes the edited settings.
    connect(btnSalutation, &QPushButton::clicked, this,
            [this] { Host().ShowInsertFieldPopup(btnSalutation, cmbSalutation); });
    // The editor works on a copy of the list. The cleaned result replaces both the edited settings
    // and the rows shown after a confirmation.
    connect(btnIgnoredAddresses, &QPushButton::clicked, this, [this] {
        QStringList list = Edited().lbxIgnoredAddresses;
        bool confirmed = false;
        RunOnEditedSettings([&] {
            confirmed = Host().EditEmailAddressList(
                QStringLiteral("Specify the e-mail addresses or domains that should not be added as destination "
                               "addresses when replying (add a separate address on each line; domains may be "
                               "given as *@domain.com):"),
                list);
        });
        if (!confirmed)
            return;
        Hourglass hourglass = ShowHourglass();
        QStringList bare;
        for (const QString &entry : std::as_const(list)) {
            const QString address = LowerCase(ExtractBareAddress(entry));
            if (!address.isEmpty() && !bare.contains(address))
                bare << address;
        }
        SortListBoxItems(bare);
        // The list is stored here and not by a signal, because the list widget has no connection
        // that writes its rows into the settings.
        Edited().lbxIgnoredAddresses = bare;
        FillListWidget(lbxIgnoredAddresses, bare);
    });
    connect(btnRespondingOptions, &QPushButton::clicked, this,
            [this] { RunOnEditedSettings([this] { RunRespondingOptions(this); }); });
}

// The Sending page. Changing the method has effects on other pages: the reply address on the
// Forwarding page, the message format on the Replying page and the mail account on the Inbox page.
// UpdateSendMethodControls takes care of them.
void OptionsDialog::BuildSending()
{
    QWidget *page = tabs[pgSending];
    auto *v = new QVBoxLayout(page);
    v->addWidget(WrapLabel(QStringLiteral("Specify how Vandor Relay should send the messages that you create"), page));
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Sending Method:"), page));
    cmbSendMethod = Named(new QComboBox(page), "cmbSendMethod");
    // Offers the codes 1, 3, 4 and 5; code 2 is left out. Position and code therefore differ, for
    // example position 1 holds code 3, which is why the code travels as the item's data and the
    // box is read and set through it.
    for (int code = 1; code <= 5; ++code)
        if (code != 2)
            cmbSendMethod->addItem(SendMethodAsLongString(code), code);
    btnSMTPSettings = NamedButton(QStringLiteral("Settings..."), "btnSMTPSettings", page);
    h->addWidget(cmbSendMethod, 1);
    h->addWidget(btnSMTPSettings);
    v->addLayout(h);
    lblSendMethodDescription = Named(WrapLabel(QString(), page), "lblSendMethodDescription");
    // The descriptions differ in length. The reserved height, with the text at the top, keeps the
    // controls below from moving up when a method with a short text is chosen.
    lblSendMethodDescription->setMinimumHeight(48);
    lblSendMethodDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    v->addWidget(lblSendMethodDescription);
    chkSendMailImmediately = Named(new QCheckBox(QStringLiteral("Send messages immediately after processing"), page),
                                   "chkSendMailImmediately");
    v->addWidget(chkSendMailImmediately);
    h = new QHBoxLayout;
    chkAutoSend = Named(new QCheckBox(QStringLiteral("Automatically send messages every"), page), "chkAutoSend");
    spnAutoSendDelay = Named(new SpinEdit(page), "spnAutoSendDelay");
    // The same limits and steps as for the automatic retrieval.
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
    // Edits a copy and stores it after a confirmation. The texts are parts of addresses and not
    // addresses, so they are sorted but neither shortened nor put into lower case. The editor is
    // handed the list directly and needs no access to the settings, so it runs without
    // RunOnEditedSettings.
    connect(btninvalidentries, &QPushButton::clicked, this, [this] {
        QStringList items = Edited().lbxExceptions;
        if (!EditListItems(QStringLiteral("Edit Invalid Address Text"),
                           QStringLiteral("Block any addresses that contain text specified in the following "
                                          "list:\r\n(Specify each item on a separate line)"),
                           items, 1, this))
            return;
        SortListBoxItems(items);
        Edited().lbxExceptions = items;
        FillListWidget(lbxExceptions, items);
    });
    // The advanced dialog writes the live settings on its OK, so it is given the edited copy in
    // their place.
    connect(btnAdvancedSending, &QPushButton::clicked, this,
            [this] { RunOnEditedSettings([this] { RunAdvSendingSettings(this); }); });
}

// The Forwarding page: the quick forward addresses and the header above an original message. The
// address list is kept sorted, so an entry is found by its text and not by its row number.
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
    // The row keeps the entry as it is stored and paints a caption made from it. Editing and
    // deleting use the row's text as the key, so the caption must not be put into the row itself.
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

    // The forwarding-recipients dialog can change the quick-forward list
    // itself: each change starts from the list as edited after it.
    const auto store = [this](QStringList items) {
        // Sorts the list it received as a copy, then updates the settings and the rows together.
        // Refilling deletes the old row items, so a caller must not use an item pointer after this
        // call.
        SortListBoxItems(items);
        Edited().lbxForwards = items;
        FillListWidget(lbxForwards, items);
    };
    // Edits the recipients in place and tells whether the user confirmed them. As it runs on the
    // edited settings, a change that dialog makes to the quick forward list arrives in them too.
    const auto editRecipients = [this](QString &text) {
        bool confirmed = false;
        RunOnEditedSettings([&] { confirmed = Host().EditForwardingRecipients(text); });
        return confirmed;
    };
    connect(btnAddForward, &QPushButton::clicked, this, [this, store, editRecipients] {
        QString text;
        // A confirmed but empty text adds nothing.
        const bool added = editRecipients(text) && !text.isEmpty();
        // The list is read after the recipients dialog has closed. It is stored and shown even
        // when nothing was added, because that dialog may have changed the list and the rows would
        // otherwise show the old state.
        store(added ? Edited().lbxForwards + QStringList{text} : Edited().lbxForwards);
    });
    const auto edit = [this, store, editRecipients] {
        QListWidgetItem *item = lbxForwards->currentItem();
        if (!item) {
            ShowError(QStringLiteral("You have not selected an address to edit"));
            return;
        }
        // The old text is copied before the dialog opens. It identifies the entry afterwards, when
        // the row number may no longer be right.
        const QString old = item->text();
        QString text = old;
        if (!editRecipients(text)) {
            store(Edited().lbxForwards);
            return;
        }
        QStringList items = Edited().lbxForwards;
        // Looks the entry up again in the list as it is now. With the entries a and b, changing b
        // to c gives a and c. If b was removed meanwhile, c is appended, so the user's input is
        // not lost.
        const qsizetype at = items.indexOf(old);
        if (at >= 0)
            items[at] = text;
        else
            items << text;
        store(items);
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
        // Works on a copy of the edited list and takes out one entry with this text, so of two
        // equal entries one remains. store then refills the rows and selects a neighbour by row
        // number.
        QStringList items = Edited().lbxForwards;
        items.removeOne(item->text());
        store(items);
    });
    connect(btnEditReplyHeader, &QPushButton::clicked, this, [this] {
        // The header exists as plain text and as HTML. Both are edited as copies and stored
        // together after a confirmation, so the two forms cannot come from different runs of the
        // editor.
        QStringList plain = Edited().ReplyHeaderText;
        QStringList html = Edited().ReplyHeaderHTML;
        bool confirmed = false;
        RunOnEditedSettings([&] { confirmed = Host().EditReplyHeader(plain, html); });
        if (confirmed) {
            Edited().ReplyHeaderText = plain;
            Edited().ReplyHeaderHTML = html;
        }
        UpdateReplyHeaderPreview();
    });
}

// The Database page. The two advanced check boxes are not written as they change:
// ApplyEditedSettings reads them on OK, since one of them brings a notice and the other may stand
// for a mixed state. The back up and contact choices are stored as they change.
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
    // One check box for two settings, history and statistics. RefreshControls gives it the third,
    // grayed state when one of the two is disabled and the other is not.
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
    // Stored by position: 0 for none, 1 for closure, 2 for once a day and/or closure.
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
    // An empty result means that no folder was chosen, so the old one stays. A new folder is
    // stored through the box's textChanged connection.
    connect(btnBackUpFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Services().prompter->ChooseFolder(QStringLiteral("Select Folder"), edtBackUpFolder->text());
        if (!folder.isEmpty())
            edtBackUpFolder->setText(folder);
    });
}

// A page that is built and filled like the others but shown on request, by a click with Ctrl and
// Alt on the button strip. Its two check boxes are read by ApplyEditedSettings whether or not the
// page was ever shown.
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
    // Stands for two settings, one for quick text and one for fields. The grayed state means that
    // one of them is on; ApplyEditedSettings then leaves both as they are.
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
        // Inside this call Options() is the edited copy, so the stationery file is set in the copy
        // and not in the live settings.
        RunOnEditedSettings([] {
            QString file;
            if (Options().SelectStationery(false, file))
                Options().SetDefaultStationeryFile(file);
        });
        // Shows what the settings now hold, also after a cancelled selection, when the text stays
        // the same. The connection of this box then passes the text to the setter once more, which
        // is why it has to recognize the text for no stationery.
        edtStationeryFile->setText(Edited().edtStationeryFile);
    });
}

// ---- The edited settings -----------------------------------------------------------------

// Every control writes its value into the edited settings as it changes.
void OptionsDialog::ConnectEditing()
{
    // Ties a check box or radio button to its bool in the settings through a pointer to the
    // member. The signal also comes when the program changes the box, so refreshes must block it.
    // The settings are looked up when the signal arrives, not when the connection is made.
    const auto check = [this](QAbstractButton *box, bool LiveSettings::*field) {
        connect(box, &QAbstractButton::toggled, this, [this, field](bool on) { Edited().*field = on; });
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
    // The other radio button needs no connection: it is the opposite of this one, and this one is
    // toggled whichever of the two is clicked.
    check(rdbBlockedAttachSelected, &LiveSettings::rdbBlockedAttachSelected);

    // Stores on each change of the text, so the edited settings are up to date without the box
    // losing the focus. The number goes through SpinValue::SetValue and is not assigned to the
    // field directly.
    const auto spin = [this](SpinEdit *edit, SpinValue LiveSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, field] { (Edited().*field).SetValue(edit->Value()); });
    };
    spin(spnAutoRetrieveDelay, &LiveSettings::spnAutoRetrieveDelay);
    spin(spnMinimumBayesianUsagePercent, &LiveSettings::spnMinimumBayesianUsagePercent);
    spin(spnAutoSendDelay, &LiveSettings::spnAutoSendDelay);

    // For the combo boxes whose position is the stored value. Boxes that carry a code as item data
    // have their own connections below.
    const auto index = [this](QComboBox *combo, int LiveSettings::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, field](int i) { Edited().*field = i; });
    };
    index(cmbDoubleClickAction, &LiveSettings::cmbDoubleClickAction);
    index(cmbAfterSingleReplyAction, &LiveSettings::cmbAfterSingleReplyAction);
    index(cmbProcessOrder, &LiveSettings::cmbProcessOrder);
    index(cmbMessageFormat, &LiveSettings::cmbMessageFormat);
    index(cmbForwardReplyAddress, &LiveSettings::cmbForwardReplyAddress);
    index(cmbAutoBackUp, &LiveSettings::cmbAutoBackUp);

    // For the boxes whose text is stored exactly as it stands. Boxes with a display text or with
    // trimming, such as the retrieval folder and the Maildir path, are left out here.
    const auto text = [this](QLineEdit *edit, QString LiveSettings::*field) {
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &t) { Edited().*field = t; });
    };
    text(edtBlockedAttach, &LiveSettings::edtBlockedAttach);
    text(edtARAMoveProcessed, &LiveSettings::edtARAMoveProcessed);
    text(edtARAForwardProcessed, &LiveSettings::edtARAForwardProcessed);
    text(edtADAMoveProcessed, &LiveSettings::edtADAMoveProcessed);
    text(edtADAForwardProcessed, &LiveSettings::edtADAForwardProcessed);
    text(edtBackUpFolder, &LiveSettings::edtBackUpFolder);
    text(edtStationeryFolder, &LiveSettings::edtStationeryFolder);
    // The box shows NoStationeryText when there is no file. That text is turned back into an empty
    // name, so that it is not stored as the name of a file.
    connect(edtStationeryFile, &QLineEdit::textChanged, this,
            [this](const QString &t) { Edited().SetDefaultStationeryFile(t == NoStationeryText ? QString() : t); });

    // Stores the time of day as a fraction of a day, the form ToTime reads when the dialog is
    // filled.
    const auto time = [this](QTimeEdit *edit, SerialDateTime LiveSettings::*field) {
        connect(edit, &QTimeEdit::timeChanged, this, [this, field](const QTime &t) { Edited().*field = FromTime(t); });
    };
    time(dtpRetrieveIgnoreFrom, &LiveSettings::dtpRetrieveIgnoreFrom);
    time(dtpRetrieveIgnoreTo, &LiveSettings::dtpRetrieveIgnoreTo);
    time(dtpSendIgnoreFrom, &LiveSettings::dtpSendIgnoreFrom);
    time(dtpSendIgnoreTo, &LiveSettings::dtpSendIgnoreTo);

    connect(cmbReplyOverdueDelay, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { Edited().cmbReplyOverdueDelay = t; });
    connect(cmbReplyOverdueColor, &ColorComboBox::OnChange, this,
            [this] { Edited().cmbReplyOverdueColor = cmbReplyOverdueColor->ColorValue(); });
    // Not stored directly: SalutationChanged first takes the greeting's own field out of the text,
    // then stores it and renews the previews.
    connect(cmbSalutation, &QComboBox::currentTextChanged, this, [this] { SalutationChanged(); });

    // The order matters. The two actions are remembered first, because ShowEmailSoftwareOptions
    // may replace them for the new method. OriginalActionsFollowRetrieval then compares old and
    // new, to set the user's choices aside or bring them back.
    connect(cmbRetrievalMethod, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString replying = Edited().cmbAfterReplyingAction;
        const QString deletion = Edited().cmbAfterDeletionAction;
        Edited().RetrieveMethod = RetrievalMethodFromStored(i);
        ShowEmailSoftwareOptions();
        UpdateMailAccountEnabled();
        OriginalActionsFollowRetrieval(replying, deletion);
    });
    // Comes for changes by the program as well as by the user, so it stores and refreshes without
    // asking questions. The question about a method that lacks something is tied to activated,
    // which the user's own choice raises.
    connect(cmbSendMethod, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The method's code is the item's data; its caption is the method's name.
        Edited().SendMethod = cmbSendMethod->itemData(i).toInt();
        UpdateSendMethodControls(false);
    });
    // Chosen by the user: a method that cannot send says so at once.
    connect(cmbSendMethod, &QComboBox::activated, this, &OptionsDialog::SendMethodChosen);
    // The setter may store another action than the one selected. AfterActionChanged therefore
    // follows it, brings the combo box in line with the stored value and shows the matching
    // controls.
    connect(cmbAfterReplyingAction, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edited().SetAfterReplyingAction(cmbAfterReplyingAction->itemData(i).toInt());
        AfterActionChanged(true);
    });
    connect(cmbAfterDeletionAction, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edited().SetAfterDeletionAction(cmbAfterDeletionAction->itemData(i).toInt());
        AfterActionChanged(false);
    });

    // Enabling rules.
    for (QCheckBox *box : {chkGuessProducts, chkAutoRetrieve, chkRetrieveIgnoreTime, chkReplyOverdueColor,
                           chkIncludeToRecips, chkIncludeCcRecips, chkBayesianDetection, chkAutoSend,
                           chkSendIgnoreTime})
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::UpdateEnabled);
    // These connections and the loop above lead to the same method, which works out the whole
    // state anew. An additional rule needs a line in UpdateEnabled and a signal here that triggers
    // it.
    connect(rdbBlockedAttachSelected, &QRadioButton::toggled, this, &OptionsDialog::UpdateEnabled);
    connect(edtStationeryFolder, &QLineEdit::textChanged, this, &OptionsDialog::UpdateEnabled);
}

void OptionsDialog::FillListWidget(QListWidget *list, const QStringList &items)
{
    // Blocks the list's signals while the rows are replaced. Handlers for the selection do not
    // run, so a caller that shows details of the selected row must refresh them itself.
    const QSignalBlocker blocker(list);
    const int row = list->currentRow();
    list->clear();
    list->addItems(items);
    // Keeps the selection by row number, held within the new length: row 4 of five rows becomes
    // row 2 when three are left. Without an earlier selection none is made, and an empty list has
    // none.
    if (row >= 0 && list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
}

// Shows every value of the edited settings in its control; nothing is
// written back.
void OptionsDialog::ShowEditedValues()
{
    const LiveSettings &o = Edited();
    // Holds a blocker for each child widget until the list is cleared. Without them the setters
    // below would raise change signals, and their handlers would write into the edited settings
    // and run the dependent updates while half of the controls still show old values.
    std::list<QSignalBlocker> blockers;
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);

    chkDisplayEmailInFromColumn->setChecked(o.chkDisplayEmailInFromColumn);
    rdbBlockedAttachSelected->setChecked(o.rdbBlockedAttachSelected);
    // Both buttons are set, because the checked button of an exclusive pair cannot be unchecked by
    // itself; checking its partner is what releases it.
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
    // The action is stored as text. One that is no number becomes -1, which no entry carries, so
    // the box is left without a selection.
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
    // FillListWidget uses a blocker of its own. It restores the state it found, so the list stays
    // blocked until the end of this method.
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
    // Shown in gray while the path is empty, so the user sees which Maildir an empty box stands
    // for.
    edtMaildirPath->setPlaceholderText(LocalMaildirPath());
    // The signals are released first; the calls below then do what the blocked handlers would have
    // done. A new dependent update has to be added here as well as in its handler.
    blockers.clear();
    UpdateEnabled();
    UpdateMailAccountEnabled();
    AfterActionChanged(true);
    AfterActionChanged(false);
}

// Derives the enabled state of dependent controls from the check boxes and the stationery folder
// as shown. It reads no settings and changes no values, so it may run at any time after the pages
// are built, and a disabled control keeps its content.
void OptionsDialog::UpdateEnabled()
{
    const bool products = chkGuessProducts->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lblProducts), static_cast<QWidget *>(lbxProducts),
                       static_cast<QWidget *>(btnAddProduct), static_cast<QWidget *>(btnEditProduct),
                       static_cast<QWidget *>(btnDeleteProduct)})
        w->setEnabled(products);
    spnAutoRetrieveDelay->setEnabled(chkAutoRetrieve->isChecked());
    chkRetrieveIgnoreTime->setEnabled(chkAutoRetrieve->isChecked());
    // Two conditions: with automatic retrieval off and "Except between" checked, both times are
    // disabled, yet the check mark stays for when the retrieval is switched on again.
    dtpRetrieveIgnoreFrom->setEnabled(chkAutoRetrieve->isChecked() && chkRetrieveIgnoreTime->isChecked());
    dtpRetrieveIgnoreTo->setEnabled(dtpRetrieveIgnoreFrom->isEnabled());
    lblReplyOverdueDelay->setEnabled(chkReplyOverdueColor->isChecked());
    cmbReplyOverdueDelay->setEnabled(chkReplyOverdueColor->isChecked());
    cmbReplyOverdueColor->setEnabled(chkReplyOverdueColor->isChecked());
    // The exceptions apply to addresses taken over from either box, so one of the two is enough to
    // make the list usable.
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
    // Without a stationery folder there is nothing to choose a default file from, so the file's
    // controls wait for a folder.
    const bool folder = !edtStationeryFolder->text().isEmpty();
    lblStationeryFile->setEnabled(folder);
    edtStationeryFile->setEnabled(folder);
    btnStationeryFile->setEnabled(folder);
}

// ---- Refreshing -------------------------------------------------------------------------

void OptionsDialog::RefreshControls()
{
    LiveSettings &o = Edited();
    Hourglass hourglass = ShowHourglass();
    // Tells SalutationChanged to work out its previews even while the dialog is not visible yet.
    // The guard resets the flag on each way out, the early return below included.
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    // Settings without a sending method get one here, before the controls are filled, so that the
    // Sending page has a valid method to show. It goes into the edited settings and becomes
    // lasting with OK.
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
    // Fills the controls that are a plain picture of one setting. What follows handles the values
    // that are combined, checked or fetched from the host.
    ShowEditedValues();
    // The dialog shows the settings anew: nothing is put aside any more.
    m_replyingActionAside.clear();
    m_deletionActionAside.clear();
    std::list<QSignalBlocker> blockers;
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);

    // Adds the two settings up: 0 when neither is disabled, 1 when one is, 2 when both are. The
    // sum 1 is the mixed case, shown as the grayed state; the third state is offered for that case
    // alone, so otherwise a click just switches between on and off.
    const int fast = int(o.DisableHistory) + int(o.DisableStatistics);
    chkFastDB->setTristate(fast == 1);
    chkFastDB->setCheckState(fast == 0 ? Qt::Unchecked : fast == 2 ? Qt::Checked : Qt::PartiallyChecked);
    // Remembered so that ApplyEditedSettings can tell a box the user changed from one that was
    // merely shown.
    m_fastDBShownState = chkFastDB->checkState();
    edtSettingsFolder->setText(Host().SettingsFolder());
    chkStrictChangeDetection->setChecked(o.StrictChangeDetection);
    double days = 0;
    // A stored delay that cannot be understood is replaced by "1 day". The signals are blocked
    // here, so the edited setting and the box are both set by hand.
    if (!PendingDelayToDays(o.cmbReplyOverdueDelay, days)) {
        o.cmbReplyOverdueDelay = QStringLiteral("1 day");
        cmbReplyOverdueDelay->setCurrentText(o.cmbReplyOverdueDelay);
    }
    // Puts the stored folder into the box before ShowEmailSoftwareOptions runs, because that
    // method reads the box and turns its text into what is displayed for the retrieval method.
    edtRetrievalFolder->setText(o.MessageRetrievalFolder);
    // A stored number outside 0 to 2 leaves the box without a selection. ApplyEditedSettings then
    // does not read the box, so the method stays unchanged unless the user selects one.
    const int storedMethod = o.StoredRetrieveMethod();
    cmbRetrievalMethod->setCurrentIndex(storedMethod >= 0 && storedMethod <= 2 ? storedMethod : -1);
    chkShowNewMessageButton->setChecked(o.GetShowNewMessageButton());
    // Both settings on gives a check mark, one of them the grayed state, none an empty box.
    chkInternalAutoCorrect->setCheckState(o.AutoCorrectQuickText && o.AutoCorrectFields ? Qt::Checked
                                          : o.AutoCorrectQuickText || o.AutoCorrectFields ? Qt::PartiallyChecked
                                                                                          : Qt::Unchecked);
    const int send = cmbSendMethod->findData(o.SendMethod);
    // A code that the box does not offer shows the first entry. The signal is blocked, so the
    // edited settings keep their code until the user picks a method.
    cmbSendMethod->setCurrentIndex(send >= 0 ? send : 0);
    blockers.clear();

    // Needs the retrieval folder box filled above. For a method without mail account folders it
    // also corrects the two actions for the originals, which ShowEditedValues has shown as they
    // were stored.
    ShowEmailSoftwareOptions();
    UpdateSendMethodControls(false);
    FillProfileList();
    FillProductList();

    blockers.clear();
    for (QWidget *w : findChildren<QWidget *>())
        blockers.emplace_back(w);
    // The style comes from the host and not from the edited settings, just as ApplyEditedSettings
    // hands it back to the host.
    cmbUISkin->setCurrentIndex(Host().GetUISkin());
    chkCloseToTray->setChecked(o.CloseToTray);
    chkAlwaysStartInInfo->setChecked(o.AlwaysStartInInfo);
    chkConfirmSingleItemDeletion->setChecked(o.ConfirmSingleItemDeletion);
    chkBeepOnCompletingSlowOperation->setChecked(o.BeepOnCompletingSlowOperation);
    spn1StarStatus->SetValue(o.StarStatus1Star);
    spn2StarStatus->SetValue(o.StarStatus2Star);
    spnExpiredUserStatusMonths->SetValue(o.ExpiredUserStatusMonths);
    blockers.clear();

    // Called directly because the box was filled with its signals blocked. It also cleans a stored
    // greeting that contains its own field.
    SalutationChanged();
    ShowProfileDetails();
    UpdateReplyHeaderPreview();
}

// Adapts the Inbox page to the retrieval method, and the actions for the originals with it.
// RefreshControls calls it when the dialog is filled, the retrieval combo box when the user
// changes the method, and the button handler after the POP settings were edited.
void OptionsDialog::ShowEmailSoftwareOptions()
{
    LiveSettings &o = Edited();
    if (o.RetrieveMethod != RetrievalMethod::ImapAccount) {
        // Without the IMAP account there are no account folders, so moving or prompting for a
        // folder becomes deletion; forwarding and deletion stay. The deletion action is tested for
        // moving alone, since its combo box does not offer the prompt.
        const int replying = o.GetAfterReplyingAction();
        if (replying == omaMoveToFolder || replying == omaPromptForFolder)
            o.SetAfterReplyingAction(omaDelete);
        if (o.GetAfterDeletionAction() == omaMoveToFolder)
            o.SetAfterDeletionAction(omaDelete);
        // The setters have already stored the new actions. The blockers keep the selection below
        // from storing them a second time through the handlers, and AfterActionChanged is called
        // by hand instead.
        const QSignalBlocker b1(cmbAfterReplyingAction);
        const QSignalBlocker b2(cmbAfterDeletionAction);
        SelectByData(cmbAfterReplyingAction, StrToIntDef(o.cmbAfterReplyingAction, -1));
        SelectByData(cmbAfterDeletionAction, StrToIntDef(o.cmbAfterDeletionAction, -1));
        AfterActionChanged(true);
        AfterActionChanged(false);
    }
    // With POP the same button opens the server's settings and not a folder selection, so it
    // changes its caption and loses its picture; btnRetrievalFolderClick makes the same
    // distinction.
    if (o.RetrieveMethod == RetrievalMethod::Pop3) {
        btnRetrievalFolder->setText(QStringLiteral("Settings..."));
        btnRetrievalFolder->ClearImages();
    } else {
        btnRetrievalFolder->setText(QStringLiteral("Select..."));
        btnRetrievalFolder->SetImages(ImageList::Buttons);
        btnRetrievalFolder->SetImageIndex(40);
    }
    // The folder box shows a fixed word for Maildir and POP, where there is no folder to choose.
    // These words are the ones NormalizeRetrievalFolder knows; a new one has to be added there, or
    // it would be saved as a folder.
    QString text;
    if (o.RetrieveMethod == RetrievalMethod::LocalMaildir)
        text = QStringLiteral("Inbox");
    else if (o.RetrieveMethod != RetrievalMethod::ImapAccount)
        text = QStringLiteral("POP Server");
    else {
        // After a change from POP the box still reads "POP Server", which is resolved to the
        // stored folder, for example "Lists/News". With nothing stored the result is empty, and
        // "Inbox" is displayed.
        text = NormalizeRetrievalFolder(edtRetrievalFolder->text(), o.MessageRetrievalFolder);
        if (text.isEmpty())
            text = QStringLiteral("Inbox");
    }
    edtRetrievalFolder->setText(text);
}

// Keeps the user's choices for the originals through a change of the retrieval method. Replying
// and Deletion are the stored actions from before the change, and ShowEmailSoftwareOptions must
// already have run, since this method recognizes a replacement by comparing them with the present
// values.
void OptionsDialog::OriginalActionsFollowRetrieval(const QString &Replying, const QString &Deletion)
{
    LiveSettings &o = Edited();
    if (o.RetrieveMethod == RetrievalMethod::ImapAccount) {
        // Back to the mail account: its actions again, unless the user chose
        // others meanwhile.
        const QString replaced = IntToStr(omaDelete);
        // An action is brought back when one was set aside and the present one is still the
        // deletion that replaced it. If the user has chosen forwarding meanwhile, that stays. The
        // deletion action is treated in the same way.
        if (!m_replyingActionAside.isEmpty() && o.cmbAfterReplyingAction == replaced)
            o.SetAfterReplyingAction(StrToIntDef(m_replyingActionAside, omaDelete));
        if (!m_deletionActionAside.isEmpty() && o.cmbAfterDeletionAction == replaced)
            o.SetAfterDeletionAction(StrToIntDef(m_deletionActionAside, omaDelete));
        // Emptied once used, so that the next change away from the mail account sets aside what is
        // chosen then.
        m_replyingActionAside.clear();
        m_deletionActionAside.clear();
        AfterActionChanged(true);
        AfterActionChanged(false);
        return;
    }
    // A difference means that ShowEmailSoftwareOptions replaced the action. With no replacement
    // there is nothing to keep and nothing to tell.
    const bool replying = o.cmbAfterReplyingAction != Replying;
    const bool deletion = o.cmbAfterDeletionAction != Deletion;
    if (!replying && !deletion)
        return;
    // The first action set aside stays. When the user goes on from Maildir to POP, a second
    // replacement does not overwrite the choice that was made for the mail account.
    if (replying && m_replyingActionAside.isEmpty())
        m_replyingActionAside = Replying;
    if (deletion && m_deletionActionAside.isEmpty())
        m_deletionActionAside = Deletion;
    // The choices are set aside even when the dialog is not visible; just the notice is left out
    // then.
    if (!isVisible())
        return;
    const QString road =
        o.RetrieveMethod == RetrievalMethod::LocalMaildir
            ? QStringLiteral("Messages now come from your local mail program (Maildir), which has no mail account "
                             "folders: once you have processed a message in Vandor Relay, its original moves to the "
                             "Trash folder of the Maildir (.Trash).")
        : o.RetrieveMethod == RetrievalMethod::Pop3
            ? QStringLiteral("Messages now come from a POP server, which has no mail account folders to move their "
                             "originals to.")
            : QStringLiteral("Messages no longer come from your mail account, so there are no mail account folders "
                             "to move their originals to.");
    // Builds the sentence for one action. Moving to the folder Done reads: "prompt" changes from
    // "Move the original message to a mail account folder" (Done) to "Delete the original message
    // in my email software". The folder is named for the move action when there is one.
    const auto change = [](const QString &prompt, const QString &from, const QString &folder) {
        const int action = StrToIntDef(from, 0);
        // The texts are filled in with one call. Separate calls in a row would search the result
        // again, so a percent sign with a digit in a folder name could be taken for a place to
        // fill.
        return QStringLiteral("\"%1\" changes from \"%2\"%3 to \"%4\".")
            .arg(prompt, ActionCaption(action),
                 action == omaMoveToFolder && !Trim(folder).isEmpty() ? QStringLiteral(" (%1)").arg(Trim(folder))
                                                                      : QString(),
                 ActionCaption(omaDelete));
    };
    QString text = road + QStringLiteral("\r\n\r\nOn the Processing page:");
    if (replying)
        text += QStringLiteral("\r\n") + change(QStringLiteral("After I reply, forward or archive a message with "
                                                                "Vandor Relay:"),
                                                 Replying, o.edtARAMoveProcessed);
    if (deletion)
        text += QStringLiteral("\r\n") +
                change(QStringLiteral("When I delete a message in Vandor Relay:"), Deletion, o.edtADAMoveProcessed);
    text += QStringLiteral("\r\n\r\nChoose the mail account (IMAP) again before you close the Options to keep "
                           "your choice.");
    ShowInfo(text);
}

// Brings the controls on three pages in line with the sending method. Pass true when the method
// may have changed outside the combo box, as after the wizard; the selection is then set with its
// signal blocked. The box's own handler passes false, as its selection is already right.
void OptionsDialog::UpdateSendMethodControls(bool selectCurrent)
{
    LiveSettings &o = Edited();
    if (selectCurrent) {
        const QSignalBlocker blocker(cmbSendMethod);
        cmbSendMethod->setCurrentIndex(cmbSendMethod->findData(o.SendMethod));
    }
    // The local mail program has no settings dialog. The three methods named here are the ones
    // btnSMTPSettingsClick can serve.
    btnSMTPSettings->setEnabled(o.SendMethod == smSMTP || o.SendMethod == smDirect || o.SendMethod == smMailAccount);
    // The reply address of forwarded messages is a choice only when the method lets a message
    // carry another sender than the account's own.
    const bool custom = o.SendMethodAllowsCustomSender(o.SendMethod);
    lblForwardReplyAddress->setEnabled(custom);
    cmbForwardReplyAddress->setEnabled(custom);
    lblSendMethodDescription->setText(SendMethodDescription(o.SendMethod));
    // The message format is offered only for a method that can send HTML. The choice made earlier
    // stays selected while the box is disabled.
    const bool html = o.CheckSendMethodSupportsHTML(false);
    lblMessageFormat->setEnabled(html);
    cmbMessageFormat->setEnabled(html);
    // The mail account can be needed for sending alone, so the account box has to be looked at
    // again as well.
    UpdateMailAccountEnabled();
}

void OptionsDialog::UpdateMailAccountEnabled()
{
    // The mail account is where messages are retrieved from, or what they
    // are sent through; the local mail folder is read by its retrieval only.
    const bool account = Edited().RetrieveMethod == RetrievalMethod::ImapAccount || Edited().SendMethod == smMailAccount;
    // An example of the three flags: retrieval by POP with sending through the mail account
    // enables the account and the retrieval row with its Settings button, while the Maildir row is
    // disabled.
    const bool maildir = Edited().RetrieveMethod == RetrievalMethod::LocalMaildir;
    // A Maildir is read from its Inbox only; POP has its server's Settings.
    const bool folder =
        Edited().RetrieveMethod == RetrievalMethod::ImapAccount || Edited().RetrieveMethod == RetrievalMethod::Pop3;
    for (QWidget *w : {static_cast<QWidget *>(lblRetrievalFolder), static_cast<QWidget *>(edtRetrievalFolder),
                       static_cast<QWidget *>(btnRetrievalFolder)})
        w->setEnabled(folder);
    imapAccount->setEnabled(account);
    for (QWidget *w : {static_cast<QWidget *>(lblMaildirPath), static_cast<QWidget *>(edtMaildirPath),
                       static_cast<QWidget *>(btnMaildirPath)})
        w->setEnabled(maildir);
    // A disabled group box disables everything in it, so it has to be enabled as soon as one of
    // its two parts is. The parts were set one by one above.
    grpMailAccount->setEnabled(account || maildir);
}

// Makes the controls of one action match its stored value; true stands for the action after
// replying, false for the one after deleting. It first corrects the combo box and then shows
// either the folder or the address controls.
void OptionsDialog::AfterActionChanged(bool replying)
{
    QComboBox *combo = replying ? cmbAfterReplyingAction : cmbAfterDeletionAction;
    // The setter may have replaced an action only a mail account can take.
    const QString stored = replying ? Edited().cmbAfterReplyingAction : Edited().cmbAfterDeletionAction;
    if (combo->currentData().toString() != stored) {
        // Blocked, as the handler of the combo box calls this method and would store the action
        // again.
        const QSignalBlocker blocker(combo);
        SelectByData(combo, StrToIntDef(stored, -1));
    }
    // Without a selection the data reads as 0, which is none of the offered codes; the folder
    // controls then show but cannot be used.
    const int action = combo->currentData().toInt();
    QWidget *folder[] = {replying ? lblARAMoveProcessed : lblADAMoveProcessed,
                         replying ? edtARAMoveProcessed : edtADAMoveProcessed,
                         replying ? btnARAMoveProcessed : btnADAMoveProcessed};
    QWidget *email[] = {replying ? lblARAForwardProcessed : lblADAForwardProcessed,
                        replying ? edtARAForwardProcessed : edtADAForwardProcessed,
                        replying ? btnARAForwardProcessed : btnADAForwardProcessed};
    for (QWidget *w : folder) {
        // Both sets of controls lie in the same cells of the grid, so one of them must be hidden.
        // The folder stays visible but disabled for prompting and deletion, where it is not used;
        // it can be chosen for moving alone.
        w->setVisible(action != omaForward);
        w->setEnabled(action == omaMoveToFolder);
    }
    for (QWidget *w : email)
        w->setVisible(action == omaForward);
}

// Cleans, stores and previews the greeting. The edited settings are written before the visibility
// is tested, so a change is not lost when the previews are skipped.
void OptionsDialog::SalutationChanged()
{
    QString text = cmbSalutation->currentText();
    // The field that stands for the greeting itself. Left in the text, the greeting would contain
    // itself, so it is taken out.
    const QString token = FieldNameToToken(QStringLiteral("SALUTATION"));
    const QString stripped = ReplaceAll(text, token, QString(), false);
    if (stripped != text) {
        // The corrected text goes back into the box with the signal blocked, as the box would
        // otherwise call this method again from within. It is set only when something was removed,
        // so ordinary typing is not disturbed.
        const QSignalBlocker blocker(cmbSalutation);
        cmbSalutation->setCurrentText(stripped);
    }
    Edited().cmbSalutation = stripped;
    // The previews ask the host to fill in the fields, which is of no use while nobody sees them;
    // RefreshControls sets its flag to have them made in time for the first display.
    if (!isVisible() && !m_refreshing)
        return;
    // Shown twice, with and without a known name, so that both branches of a conditional greeting
    // can be judged at once.
    lblSalutationPreview1->setText(QStringLiteral("Preview (Name is Known): ") +
                                   Host().PersonalizeSalutation(stripped, true));
    lblSalutationPreview2->setText(QStringLiteral("Preview (Name Unknown): ") +
                                   Host().PersonalizeSalutation(stripped, false));
}

void OptionsDialog::UpdateReplyHeaderPreview()
{
    // Previews the plain text form of the header with its fields filled in. The HTML form is
    // edited together with it but is not shown here.
    memReplyHeaderPreview->setPlainText(Host().PersonalizeReplyHeader(JoinLinesCRLF(Edited().ReplyHeaderText)));
}

// ---- Profiles and products ----------------------------------------------------------------

void OptionsDialog::FillProfileList()
{
    // Reads the records first, so that the rows and the mark of the default profile match what the
    // host has just created, changed or deleted.
    TakeRecordValues();
    FillListWidget(lbxProfiles, Edited().lbxProfiles);
    if (lbxProfiles->currentRow() < 0 && lbxProfiles->count() > 0) {
        // Selects the first profile when nothing is selected, so the details below are not empty
        // without need. The signal is blocked because the two calls that its handler makes follow
        // anyway.
        const QSignalBlocker blocker(lbxProfiles);
        lbxProfiles->setCurrentRow(0);
    }
    ShowProfileDetails();
    UpdateProfileMoveButtons();
}

// Up and Down are offered only where they move the selected profile: not
// above the first, not below the last, not for the only one.
void OptionsDialog::UpdateProfileMoveButtons()
{
    const int row = lbxProfiles->currentItem() ? lbxProfiles->currentRow() : -1;
    btnProfileUp->setEnabled(row > 0);
    btnProfileDown->setEnabled(row >= 0 && row < lbxProfiles->count() - 1);
}

// Like FillProfileList, but without choosing a first row, as no details depend on the selection of
// a product.
void OptionsDialog::FillProductList()
{
    TakeRecordValues();
    FillListWidget(lbxProducts, Edited().lbxProducts);
}

// Copies the lists of profile and product indexes from the records into both the live and the
// edited settings. The records are already saved at this point, so Cancel must not bring back a
// live list that names a deleted record, and OK must not write an outdated one.
void OptionsDialog::TakeRecordValues()
{
    LiveSettings &live = Options();
    QStringList profiles;
    Host().GetProfileIndexList(profiles);   // may name another default profile
    // The default profile is copied after the index list was fetched, because fetching it may
    // change the default in the live settings. Read earlier, the edited settings could carry the
    // old name back with OK.
    live.lbxProfiles = profiles;
    Edited().lbxProfiles = profiles;
    Edited().DefaultProfile = live.DefaultProfile;
    QStringList products;
    Host().GetProductList(products);
    live.lbxProducts = products;
    Edited().lbxProducts = products;
}

void OptionsDialog::ShowProfileDetails()
{
    // Skipped while the dialog is not visible; RefreshControls calls this method again when it is
    // shown.
    if (!isVisible())
        return;
    QString name, description, email, company, signature;
    // Asks without a message, since this runs on each change of the selection. With no profile
    // selected the five texts stay empty, which clears the details of the previous one.
    const int index = SelectedProfileIndex(false);
    if (index >= 0)
        Host().ProfileDetails(index, name, description, email, company, signature);
    edtProfileName->setText(name);
    edtProfileDescription->setText(description);
    edtProfileEmail->setText(email);
    edtProfileCompany->setText(company);
    memProfileSignature->setPlainText(signature);
}

// Returns the record index written in the selected row, which is not the row number: in a list of
// 7, 3, 9 the second row gives 3. The result is -1 when nothing is selected; withMessage decides
// whether the user is told.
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

// The record index of the selected product, or -1 without a selection. The callers show the
// message themselves.
int OptionsDialog::SelectedProductIndex()
{
    QListWidgetItem *item = lbxProducts->currentItem();
    return item ? StrToIntDef(item->text(), -1) : -1;
}

// Writes the order of the rows into the records as priorities counted from 1: the rows 7, 3, 9
// give profile 7 priority 1, profile 3 priority 2 and profile 9 priority 3. It runs when an OK has
// been accepted, so a cancelled dialog leaves the records alone.
void OptionsDialog::SaveProfileOrder()
{
    for (int i = 0; i < lbxProfiles->count(); ++i)
        Host().SetProfilePriority(StrToIntDef(lbxProfiles->item(i)->text(), -1), i + 1);
    m_profilesReordered = false;
}

// ---- Tool tips ----------------------------------------------------------------------------

// What each control does, shown when the cursor rests on it (the General
// page promises it).
void OptionsDialog::SetToolTips()
{
    // Pairs an object name with its text. The names are those given when the controls were built,
    // so renaming a control means changing its row here. The texts are read as Latin-1 and escaped
    // afterwards, so they are written as plain characters without markup.
    static const struct {
        const char *name;
        const char *tip;
    } tips[] = {
        // General
        {"cmbUISkin", "The style of the toolbars.  On Linux the toolbars and panels are drawn in the style of your "
                      "desktop whichever is chosen: the choice is only kept in the settings"},
        {"chkDisplayEmailInFromColumn", "Show the e-mail address beside the name in the From and To columns of the "
                                        "message lists, instead of the name alone"},
        {"chkCloseToTray", "Closing the main window keeps Vandor Relay running in the system tray, so that it goes on "
                           "retrieving and sending; File, Exit ends it"},
        {"chkAlwaysStartInInfo", "Start in the Message Center, instead of the view that was shown when Vandor Relay "
                                 "was closed"},
        {"spn1StarStatus", "The number of messages you have sent to a contact from which the contact is shown with "
                           "a star in the Contacts view"},
        {"spn2StarStatus", "The number of messages you have sent to a contact from which the contact is shown with "
                           "a double star"},
        {"spnExpiredUserStatusMonths", "Contacts who have not written to you for this many months are shown "
                                       "grayed in the Contacts view"},
        {"chkConfirmSingleItemDeletion", "Ask before a message or a contact is deleted"},
        {"chkBeepOnCompletingSlowOperation", "Beep when a long operation has finished: an import or export of more "
                                             "than 100 records, a command on more than 100 messages, optimizing "
                                             "the database"},
        {"rdbBlockedAttachAll", "Ask before any attachment is opened"},
        {"rdbBlockedAttachSelected", "Ask before an attachment is opened only when its file name matches one of "
                                     "the extensions listed below"},
        {"edtBlockedAttach", "The file types that are confirmed before they are opened, separated by commas (for "
                             "example *.exe,*.js)"},
        {"btnEditAttachments", "Edit the list of file types, one on each line"},
        {"btnResetAttachments", "Put back the list of hazardous file types that Vandor Relay starts with"},
        {"btnSettingsWizard", "Run the set-up wizard again: your mail account, sending method, profile and greeting, "
                              "step by step"},
        // Profiles
        {"lbxProfiles", "Your profiles, in the order their rules are checked (a message gets the first profile "
                        "whose rules match it); * marks the default profile.  Double-click to edit one"},
        {"btnAddProfile", "Create a new profile"},
        {"btnEditProfile", "Edit the selected profile: its name, sender, signature and rules"},
        {"btnDeleteProfile", "Delete the selected profile (you always keep one)"},
        {"edtProfileName", "The name of the selected profile"},
        {"edtProfileDescription", "The description of the selected profile"},
        {"edtProfileEmail", "The sender of the messages answered with the selected profile"},
        {"edtProfileCompany", "The company of the selected profile"},
        {"memProfileSignature", "The signature of the selected profile, as it is added to a reply"},
        // Products
        {"chkGuessProducts", "Look for the names of your products in each message, so that the product fields of "
                             "a response can name the products the sender asks about"},
        {"lbxProducts", "The products Vandor Relay looks for.  Double-click to edit one"},
        {"btnAddProduct", "Add a product"},
        {"btnEditProduct", "Edit the selected product: its name, the words that find it and its fields"},
        {"btnDeleteProduct", "Delete the selected product"},
        // Inbox
        {"cmbRetrievalMethod", "Where Vandor Relay collects your messages from: an IMAP account, the Maildir of "
                               "your local mail program, or a POP server"},
        {"edtRetrievalFolder", "The folder of the mail account whose messages are collected"},
        {"btnRetrievalFolder", "Choose the folder of the mail account to collect from (with POP: the server's "
                               "details)"},
        {"edtMaildirPath", "The Maildir folder of your local mail program; empty for the usual place ($MAIL, or "
                           "~/Maildir)"},
        {"btnMaildirPath", "Choose the Maildir folder"},
        {"chkRetrieveMailBeforeProcess", "Collect new messages first each time you start processing your messages"},
        {"chkAutoRetrieve", "Collect new messages on a timer while Vandor Relay runs"},
        {"spnAutoRetrieveDelay", "Minutes between two automatic collections of new messages"},
        {"chkRetrieveIgnoreTime", "Do not collect messages automatically between the two times of day (for example "
                                  "at night)"},
        {"dtpRetrieveIgnoreFrom", "The time of day from which messages are not collected automatically"},
        {"dtpRetrieveIgnoreTo", "The time of day from which messages are collected automatically again"},
        {"cmbDoubleClickAction", "What a double-click on an Inbox message does: show it in the View Message window, "
                                 "or open the respond window on it"},
        {"chkReplyOverdueColor", "Show the Inbox messages you have not answered in time in the color chosen"},
        {"cmbReplyOverdueColor", "The color of the Inbox messages that wait too long for a reply"},
        {"cmbReplyOverdueDelay", "How long a message may wait for your reply before it is shown in the color (a "
                                 "number with minutes, hours, days or weeks)"},
        {"chkAutoPreviewOnlyUnread", "With View, Auto Preview Messages on, show the first lines only of the Inbox "
                                     "messages that are unread"},
        {"cmbAfterSingleReplyAction", "When you answer a single message (not a processing run): go back to the "
                                      "Inbox afterwards, or go on to the next message"},
        {"btnAdvancedInbox", "More settings of the collection of messages"},
        {"btnPendingOptions", "How pending messages are shown and the defaults for putting messages aside"},
        // Processing
        {"cmbAfterReplyingAction", "What becomes of the original message in your mail software once you have "
                                   "answered, forwarded or archived it in Vandor Relay (moving needs the mail account)"},
        {"edtARAMoveProcessed", "The folder of the mail account the originals are moved to"},
        {"btnARAMoveProcessed", "Choose the folder of the mail account the originals are moved to"},
        {"edtARAForwardProcessed", "The address or addresses the originals are forwarded to"},
        {"btnARAForwardProcessed", "Choose the addresses the originals are forwarded to"},
        {"cmbAfterDeletionAction", "What becomes of the original message in your mail software when you delete it "
                                   "in Vandor Relay (moving needs the mail account)"},
        {"edtADAMoveProcessed", "The folder of the mail account deleted messages are moved to"},
        {"btnADAMoveProcessed", "Choose the folder of the mail account deleted messages are moved to"},
        {"edtADAForwardProcessed", "The address or addresses deleted messages are forwarded to"},
        {"btnADAForwardProcessed", "Choose the addresses deleted messages are forwarded to"},
        {"cmbProcessOrder", "The order in which Process Messages goes through the Inbox when the Inbox is not the "
                            "view shown (otherwise the order of its list)"},
        {"chkDontUseInboxOrder", "Keep the order above also when the Inbox is shown, instead of the order of its "
                                 "list"},
        {"chkOnlyProcessInboxUnread", "Process Messages goes through the unread messages only"},
        // Replying
        {"chkIncludeToRecips", "A reply also goes to the other addresses the original message was sent to"},
        {"chkIncludeCcRecips", "A reply also goes to the addresses the original message was copied to"},
        {"lbxIgnoredAddresses", "Addresses and domains (*@example.com) that are never added to a reply this way, "
                                "such as your own"},
        {"btnIgnoredAddresses", "Edit the addresses and domains left out, one on each line"},
        {"cmbSalutation", "The greeting at the top of your replies; its fields are filled in for each message "
                          "(%SALUTATION% in a response)"},
        {"btnSalutation", "Insert a field into the greeting"},
        {"cmbMessageFormat", "Whether your messages are sent as plain text or as HTML"},
        {"chkBayesianDetection", "Let Vandor Relay propose the response that answered similar messages before"},
        {"spnMinimumBayesianUsagePercent", "Below this match probability the default response is proposed "
                                           "instead"},
        {"btnRespondingOptions", "Settings of the respond window: quick text, panels, fields shown, spelling and "
                                 "font"},
        // Sending
        {"cmbSendMethod", "How your messages are sent: the local mail program, your mail account's outgoing "
                          "server, your own SMTP server, or Vandor Relay's built-in server"},
        {"btnSMTPSettings", "The settings of the sending method chosen"},
        {"chkSendMailImmediately", "Send each reply as soon as it reaches the Outbox, instead of at the interval "
                                   "below"},
        {"chkAutoSend", "Send the messages waiting in the Outbox on a timer while Vandor Relay runs"},
        {"spnAutoSendDelay", "Minutes between two automatic sending runs"},
        {"chkSendIgnoreTime", "Do not send automatically between the two times of day"},
        {"dtpSendIgnoreFrom", "The time of day from which messages are not sent automatically"},
        {"dtpSendIgnoreTo", "The time of day from which messages are sent automatically again"},
        {"lbxExceptions", "Texts that are frequent typing errors in addresses: an address that contains one is "
                          "questioned before it is used"},
        {"btninvalidentries", "Edit the texts, one on each line"},
        {"chkCheckAddressesValid", "Question an address that does not look like a valid e-mail address before it is "
                                   "used"},
        {"btnAdvancedSending", "More sending settings: copies of every message, read receipts, errors and the "
                               "sending software's name"},
        // Forwarding
        {"lbxForwards", "The addresses offered by the arrow beside Forward, for one-click forwarding.  Double-click "
                        "to edit one"},
        {"btnAddForward", "Add an address, several addresses or a named group"},
        {"btnEditForward", "Edit the selected entry"},
        {"btnDeleteForward", "Remove the selected entry"},
        {"chkForwardIncludeRecent", "Also offer the five addresses you forwarded to most recently"},
        {"cmbForwardReplyAddress", "Where an answer to a forwarded message goes: to the original sender, or to "
                                   "your profile's address (the sending method must allow another sender)"},
        {"memReplyHeaderPreview", "The header above the original message in a reply or forward, as it would read"},
        {"btnEditReplyHeader", "Edit the header, with its fields, for plain text and HTML messages"},
        // Database
        {"chkStrictChangeDetection", "Kept in the settings for a database that several copies of Vandor Relay "
                                     "use.  The database is always opened so that other copies can use it too, "
                                     "whether this is on or off"},
        {"chkFastDB", "Keep no statistics (the charts stay empty) and show no history in the contact records "
                      "(grayed: only one of the two is off)"},
        {"edtSettingsFolder", "The folder that holds your database, your settings and the debug log"},
        {"btnViewFiles", "Open the folder in your file manager"},
        {"cmbAutoBackUp", "When the database is backed up by itself: never, each time Vandor Relay closes, or once "
                          "a day and when it closes"},
        {"chknewBUfilename", "Give each back up a file name of its own (with the date), instead of replacing the last "
                             "one"},
        {"edtBackUpFolder", "The folder the back ups are written to"},
        {"btnBackUpFolder", "Choose the folder the back ups are written to"},
        {"chkContactsForResponses", "Keep a contact for the sender of every message you answer"},
        {"chkContactsForForwards", "Keep a contact for the sender of every message you forward"},
        {"chkContactsForArchives", "Keep a contact for the sender of every message you archive without a reply"},
        {"chkContactsForRecipients", "Also keep a contact for every other address you send a message to"},
        // Hidden
        {"edtStationeryFolder", "The folder of the HTML stationery offered for new messages"},
        {"btnStationeryFolder", "Choose the stationery folder"},
        {"edtStationeryFile", "The stationery a new HTML message starts with"},
        {"btnStationeryFile", "Choose the stationery a new HTML message starts with"},
        {"chkShowNewMessageButton", "Show the New Message button in the toolbar of the main window"},
        {"chkInternalAutoCorrect", "As you type a reply, the name of a quick text or a field is replaced by the "
                                   "quick text or the field (grayed: for one of the two only)"},
        // The buttons of the dialog
        {"btnOK", "Keep the changes made on every page"},
        {"btnCancel", "Close without keeping any change"},
        {"btnHelp", "Open the help page of the page shown (F1)"},
    };
    for (const auto &t : tips) {
        // Searches the whole tree of child widgets, as the controls lie inside pages and group
        // boxes.
        QWidget *w = findChild<QWidget *>(QLatin1String(t.name));
        // Stops a debug build at a row whose control does not exist and names it. In a release
        // build the row is skipped by the test that follows.
        Q_ASSERT_X(w, "OptionsDialog::SetToolTips", t.name);
        // As a paragraph, which the tip wraps to a readable width.
        if (w)
            w->setToolTip(QStringLiteral("<p>") + QString::fromLatin1(t.tip).toHtmlEscaped() + QStringLiteral("</p>"));
    }
}

// ---- Pages ---------------------------------------------------------------------------------

void OptionsDialog::ShowOnlyPage(bool all, int page)
{
    // With all set, the tabs show except for page and the hidden one; without it, page alone
    // shows. (true, -1) shows the nine ordinary pages and (false, pgProfiles) only the profiles.
    // The hidden page is switched off in each case, which also takes back an earlier uncovering.
    for (int i = 0; i < PageCount; ++i)
        pgcOptions->setTabVisible(i, i == pgHidden ? false : (i == page ? !all : all));
    // When the current page is among those just hidden, the selection moves to a visible tab. The
    // loop runs to the end, so the last visible one stays current; after a call for a single page
    // that is the page asked for.
    if (!pgcOptions->isTabVisible(pgcOptions->currentIndex()))
        for (int i = 0; i < PageCount; ++i)
            if (pgcOptions->isTabVisible(i))
                pgcOptions->setCurrentIndex(i);
}

void OptionsDialog::Panel1MouseUp(Qt::KeyboardModifiers modifiers)
{
    // Ctrl and Alt have to be held, without Shift or Meta. Other flags, such as the one for the
    // numeric keypad, are masked out and do not matter. The page then stays visible until
    // ShowOnlyPage is called again.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) ==
        (Qt::ControlModifier | Qt::AltModifier))
        pgcOptions->setTabVisible(pgHidden, true);
}

bool OptionsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts to the release on the strip and lets the event go on to the base class, so nothing is
    // taken away from the normal handling of the mouse.
    if (watched == Panel1 && event->type() == QEvent::MouseButtonRelease)
        Panel1MouseUp(static_cast<QMouseEvent *>(event)->modifiers());
    return DialogBase::eventFilter(watched, event);
}

// Each showing starts from the live settings as they are at that moment. The dialog object is
// reused, so this is where the changes of a cancelled run disappear. The copy must be taken before
// RefreshControls, which fills the controls from it.
void OptionsDialog::showEvent(QShowEvent *event)
{
    // The dialog edits a copy of the settings as they are now.
    m_edited = Options();
    // Taken once for each run of the dialog: if a snapshot is still held, the older state stays
    // the one that Cancel returns to.
    if (!m_trustAtShow)
        m_trustAtShow.emplace();
    // The flag is set in the copy and in the live settings, so it reads the same whichever of the
    // two stands in as the live settings during RunOnEditedSettings.
    m_edited.OptionsDialogVisible = true;
    Options().OptionsDialogVisible = true;
    m_profilesReordered = false;
    DialogBase::showEvent(event);
    // Runs after the base class has handled the event, and may show a message of its own when the
    // sending method has not been specified.
    RefreshControls();
    m_retrieveMethodAtShow = cmbRetrievalMethod->currentIndex();
}

void OptionsDialog::done(int result)
{
    DialogBase::done(result);
    // The base class may leave the dialog open. The trusted certificates are settled once it is
    // really closed: kept after OK, put back otherwise. While it stays open the snapshot is still
    // needed.
    if (!isVisible())
        EndTrustSnapshot(m_trustAtShow, result);
}

void OptionsDialog::hideEvent(QHideEvent *event)
{
    // Cleared when the dialog is hidden and not in done, so that the flag falls whichever way the
    // dialog disappears.
    Options().OptionsDialogVisible = false;
    m_edited.OptionsDialogVisible = false;
    DialogBase::hideEvent(event);
}

// Lends the edited settings to code that works on the live ones. The copy takes the place of
// Options() while run is executing; afterwards what run changed is taken back into m_edited and
// the live settings are restored. Live settings with SMTP and a dialog switched to the mail
// account show the mail account to run, and SMTP again after it.
void OptionsDialog::RunOnEditedSettings(const std::function<void()> &run)
{
    // A call from inside another one finds the edited settings already in place. Swapping again
    // would put the older m_edited over the changes made since, so run is simply executed.
    if (m_runningOnEdited) {
        run();
        return;
    }
    LiveSettings live = Options();
    Options() = m_edited;
    m_runningOnEdited = true;
    // The guard also works when run throws, so the edited values cannot remain in place as the
    // live settings. The changes have to be fetched before the live values go back, as the second
    // assignment overwrites them.
    const auto back = qScopeGuard([this, &live] {
        m_edited = Options();
        // The default profile is a profile record's name: a profile saved
        // meanwhile (the set-up wizard saves one) is saved for good.
        live.DefaultProfile = m_edited.DefaultProfile;
        Options() = live;
        m_runningOnEdited = false;
    });
    run();
}

// ---- Buttons -----------------------------------------------------------------------------

void OptionsDialog::btnRetrievalFolderClick()
{
    if (Edited().RetrieveMethod == RetrievalMethod::LocalMaildir) {
        ShowInfo(QStringLiteral("You are not using the mail account (IMAP) option, so only the default folder can "
                                "be accessed."));
    } else if (Edited().RetrieveMethod == RetrievalMethod::Pop3) {
        // The POP account is passed by reference. During this call Options() holds the edited
        // settings, so the dialog changes the edited account and Cancel of the Options still drops
        // it.
        RunOnEditedSettings([this] { EditPOPSettings(this, Options().PopServer, true, false); });
        ShowEmailSoftwareOptions();
    } else {
        // The current text is the starting point of the selection. The chosen folder goes into the
        // box alone; ApplyEditedSettings takes it from there into the settings.
        QString folder = edtRetrievalFolder->text();
        bool chosen = false;
        RunOnEditedSettings([&] {
            chosen = Host().SelectMailAccountFolder(
                QStringLiteral("Select the mail account folder that Vandor Relay should check for new messages"), true,
                folder);
        });
        if (chosen)
            edtRetrievalFolder->setText(folder);
    }
}

void OptionsDialog::btnSMTPSettingsClick()
{
    // The button is enabled for three methods. Two are named here, so the default branch stands
    // for the internal server.
    switch (Edited().SendMethod) {
    case smMailAccount: GetMailAccountSettings(); break;
    case smSMTP: GetSMTPSettings(); break;
    default: GetSMTPServerSettings(); break;
    }
    // A settings dialog can change what the method is able to do, for example allow another
    // sender, so the dependent controls are worked out again after it.
    UpdateSendMethodControls(false);
}

// Runs after the user has picked a method in the combo box. By then the handler of
// currentIndexChanged has stored its code, so the check sees the new method together with the
// accounts as edited.
void OptionsDialog::SendMethodChosen()
{
    const SendingLack lack = SendMethodLack(Edited().SendMethod, Edited().ImapServer, Edited().SmtpServer);
    if (!AskToMendSendingLack(lack, QStringLiteral("on the Inbox page")))
        return;
    // The mail account is set on the Inbox page, so the user is taken there with the cursor in the
    // server box. What else can be missing belongs to the settings dialog of the method itself.
    if (lack == SendingLack::MailAccount) {
        pgcOptions->setCurrentIndex(pgInbox);
        imapAccount->edtImapServer->setFocus();
    } else {
        btnSMTPSettingsClick();
    }
}

// Runs the SMTP settings on the edited copy and tells whether they were closed with OK. The two
// methods after it do the same for the mail account and for the internal server.
bool OptionsDialog::GetSMTPSettings()
{
    bool ok = false;
    RunOnEditedSettings([&] { ok = RunSMTPSettings(this); });
    return ok;
}

bool OptionsDialog::GetMailAccountSettings()
{
    bool ok = false;
    RunOnEditedSettings([&] { ok = RunMailAccountSettings(this); });
    return ok;
}

bool OptionsDialog::GetSMTPServerSettings()
{
    bool ok = false;
    RunOnEditedSettings([&] { ok = RunSMTPServerSettings(this); });
    return ok;
}

// Shows the reason and then opens the page where the value can be corrected; a negative page
// leaves the current one open. The result is false in every case, so a caller can return it
// directly as its refusal.
bool OptionsDialog::Refuse(const QString &text, MsgKind kind, int page)
{
    Services().prompter->Message(text, kind, mbOK);
    if (page >= 0)
        pgcOptions->setCurrentIndex(page);
    return false;
}

// Checks the edited values one after another and leaves the dialog open at the first one that is
// refused. Nothing is written into the live settings before ApplyEditedSettings, so the user can
// still cancel after a refusal.
void OptionsDialog::btnOKClick()
{
    const LiveSettings &o = Edited();
    LogOK(QStringLiteral("Commence"));
    const auto refuse = [this](const QString &text, MsgKind kind, int page) { return Refuse(text, kind, page); };

    if (o.RetrieveMethod == RetrievalMethod::Pop3 && o.PopServer.Server.isEmpty()) {
        refuse(QStringLiteral("You have specified that Vandor Relay should retrieve your messages from a POP Server, "
                              "but you have not specified your mail server details."),
               MsgKind::Information, pgInbox);
        return;
    }
    double days = 0;
    // The delay matters only while the coloring is on, so an unusable text is let through when it
    // is off. days receives the result of the conversion, which is not needed here.
    if (chkReplyOverdueColor->isChecked() && !PendingDelayToDays(cmbReplyOverdueDelay->currentText(), days)) {
        if (MessageDlg(QStringLiteral("You have not specified a valid value for overdue message coloring.  Do you "
                                      "want to reset it to %1?")
                           .arg(QStringLiteral("3 days")),
                       MsgKind::Error, mbYesNo) != mrYes) {
            pgcOptions->setCurrentIndex(pgInbox);
            return;
        }
        // Setting the box also sets the edited value through its connection, so the check does not
        // need to be repeated.
        cmbReplyOverdueDelay->setCurrentText(QStringLiteral("3 days"));
    }
    // Tells whether a forwarding address looks wrong. The answer leads to a question and not to a
    // refusal, so an unusual address can still be used.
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
    // Compared for the mail account alone, since with other methods the box shows a fixed word and
    // not a folder. The texts are compared exactly as shown: "Inbox" in both boxes is refused,
    // because the originals would be moved to where messages are collected.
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
    // Asked when forwarding is chosen and the address looks wrong. An answer other than Yes leads
    // back to the Processing page with the dialog still open.
    if (replying == omaForward && invalid(edtARAForwardProcessed->text()) &&
        MessageDlg(QStringLiteral("You have chosen the option to forward messages after they are processed, but the "
                                  "destination address you have specified does not appear to be valid.\r\n\r\nAre "
                                  "you sure you want to use it?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes) {
        pgcOptions->setCurrentIndex(pgProcessing);
        return;
    }
    // The same checks as for replying, now for the action after a deletion, which has a folder and
    // an address of its own.
    const int deletion = o.GetAfterDeletionAction();
    if (deletion == omaMoveToFolder && edtADAMoveProcessed->text().isEmpty()) {
        refuse(QStringLiteral("You have chosen the option to move messages that you delete, but have not specified "
                              "the destination folder."),
               MsgKind::Error, pgProcessing);
        return;
    }
    // Keeps deleted messages from being moved into the folder that new messages are collected
    // from.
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
    // Offers to complete missing SMTP details. Unlike the checks above this one does not stop the
    // OK: the user may decline or cancel the settings and still save the rest. What is entered
    // goes into the edited settings, in time for ApplyEditedSettings.
    if (o.SendMethod == smSMTP && SendMethodLack(smSMTP, o.ImapServer, o.SmtpServer) == SendingLack::SmtpServer &&
        AskToMendSendingLack(SendingLack::SmtpServer, QString()))
        GetSMTPSettings();
    if (!MaildirFolderAccepted())
        return;
    // False means that the change of the mail account was not confirmed, so the dialog stays open
    // on the page where the account is.
    if (!ApplyEditedSettings()) {
        pgcOptions->setCurrentIndex(pgInbox);
        return;
    }
    // Closes the dialog after the settings have been applied and saved. The result OK also makes
    // done keep the certificates trusted meanwhile.
    done(mrOK);
    LogOK(QStringLiteral("End"));
}

// Tells whether an OK may go on with the chosen Maildir. It compares the edited values with the
// live ones, so it has to run before ApplyEditedSettings makes them equal.
bool OptionsDialog::MaildirFolderAccepted()
{
    const LiveSettings &o = Edited();
    // Nothing to check for another retrieval method, or when the live settings already use this
    // folder; a user who has accepted a missing folder once is then not asked again at each OK.
    if (o.RetrieveMethod != RetrievalMethod::LocalMaildir ||
        (Options().RetrieveMethod == RetrievalMethod::LocalMaildir && Trim(o.MaildirPath) == Trim(Options().MaildirPath)))
        return true;
    // The store is made from the root that belongs to the path in the settings, so the check looks
    // at the folder that the path stands for.
    const MaildirStore store(MaildirStore::RootFor(o.MaildirPath));
    try {
        // Reports a folder that is no Maildir by an exception, whose text begins the question
        // below. No is the preselected answer there.
        store.CheckExists();
        return true;
    } catch (const std::exception &e) {
        // A mail program may make its Maildir only when the first message
        // arrives: the user may keep the folder, but is told first.
        if (Services().prompter->Message(ErrorText(e) +
                                             QStringLiteral(" (a Maildir holds the folders cur and new).\r\n\r\n"
                                                            "Messages cannot be retrieved from it until it is one.  Do "
                                                            "you want to use this folder anyway?"),
                                         MsgKind::Warning, mbYesNo, QString(), mbNo) == mrYes)
            return true;
    }
    // After a No the user lands in the path box with its text selected, ready to be typed over.
    pgcOptions->setCurrentIndex(pgInbox);
    edtMaildirPath->setFocus();
    edtMaildirPath->selectAll();
    return false;
}

// Collects what the controls have not written yet, puts the edited settings over the live ones and
// saves. It returns false when the change of the mail account is not confirmed; the live settings
// are not replaced in that case.
bool OptionsDialog::ApplyEditedSettings()
{
    LiveSettings &o = Edited();
    // An empty selection, shown for an unknown stored number, leaves the method as it was.
    if (cmbRetrievalMethod->currentIndex() >= 0)
        o.RetrieveMethod = RetrievalMethodFromStored(cmbRetrievalMethod->currentIndex());
    // Turns the displayed text into the folder to store. With POP the box reads "POP Server", so
    // the stored folder is kept for a later return to the mail account.
    o.MessageRetrievalFolder = NormalizeRetrievalFolder(edtRetrievalFolder->text(), o.MessageRetrievalFolder);
    // A change of the mail account is told, and its old records dealt with,
    // once every check has passed, so that a refused OK changes nothing.
    if (!Host().ConfirmMailAccountChange(o))
        return false;
    o.SetShowNewMessageButton(chkShowNewMessageButton->isChecked());
    // The grayed state stands for two settings that differ. It is left alone, since writing one
    // value into both would lose the difference.
    if (chkInternalAutoCorrect->checkState() != Qt::PartiallyChecked) {
        o.AutoCorrectQuickText = chkInternalAutoCorrect->isChecked();
        o.AutoCorrectFields = chkInternalAutoCorrect->isChecked();
    }
    // Written when the user changed the box to a definite state. A box shown grayed and left so
    // keeps, for example, disabled history with enabled statistics; a click to the check mark
    // disables both.
    if (chkFastDB->checkState() != Qt::PartiallyChecked && chkFastDB->checkState() != m_fastDBShownState) {
        o.DisableHistory = chkFastDB->isChecked();
        o.DisableStatistics = chkFastDB->isChecked();
    }
    LogOK(QStringLiteral("Other settings"));
    // The notice about the restart comes only when the value differs from the one in the settings,
    // so an OK without this change stays silent.
    if (chkStrictChangeDetection->isChecked() != o.StrictChangeDetection) {
        ShowInfo(QStringLiteral("The changes to the database settings you have made will not take effect until you "
                                "restart the application!"));
        o.StrictChangeDetection = chkStrictChangeDetection->isChecked();
    }
    LogOK(QStringLiteral("Other Settings"));
    // From here on the General page's controls that have no connection of their own are read. A
    // new control without a connection in ConnectEditing needs a line here and one in
    // RefreshControls.
    o.AlwaysStartInInfo = chkAlwaysStartInInfo->isChecked();
    o.BeepOnCompletingSlowOperation = chkBeepOnCompletingSlowOperation->isChecked();
    o.ConfirmSingleItemDeletion = chkConfirmSingleItemDeletion->isChecked();
    o.StarStatus1Star = spn1StarStatus->Value();
    o.StarStatus2Star = spn2StarStatus->Value();
    o.ExpiredUserStatusMonths = spnExpiredUserStatusMonths->Value();

    // The live settings change here, and nowhere else in the dialog: what
    // must be settled before they change (comparing the edited values with
    // the live ones) belongs before this line.
    o.OptionsDialogVisible = Options().OptionsDialogVisible;
    // The whole copy is assigned, not just the changed values. Code that changes the live settings
    // while the dialog is open must change the edited ones too, as TakeRecordValues does, or this
    // line undoes it.
    Options() = o;

    // What acts on the settings, now that they hold.
    if (m_profilesReordered)
        SaveProfileOrder();
    // The tray choice and the style go through the host instead of being assigned. They come after
    // the live settings were replaced, so that the old copy does not overwrite what these calls
    // set.
    Host().SetCloseToTray(chkCloseToTray->isChecked());
    Host().SetUISkin(cmbUISkin->currentIndex());
    LogOK(QStringLiteral("Save Entries"));
    // Saved last, when the settings, the profile order and the host's two values are all in place.
    Host().SaveEntries();
    return true;
}

// ---- Entry routines -----------------------------------------------------------------------

OptionsDialog *GetOptionsDialog(QWidget *parent)
{
    // One dialog serves the whole program and is made on first use. The guarded pointer becomes
    // null when the dialog is deleted, for example together with its parent, and the next call
    // makes a new one. The parent is used for that creation and ignored while a dialog exists.
    static QPointer<OptionsDialog> dialog;
    if (!dialog)
        dialog = new OptionsDialog(parent);
    return dialog;
}

// Shows the dialog modally, with all ordinary pages for a negative page or with the given page
// alone. True means that it was closed with OK, so the settings have been applied and saved.
bool ShowOptionsDialog(int page, QWidget *parent)
{
    OptionsDialog *dlg = GetOptionsDialog(parent);
    Hourglass hourglass = ShowHourglass();
    // The dialog is reused, so the tabs are put back after it has closed; otherwise the next call
    // for all pages would still show a single one. This also hides the extra page again if it was
    // uncovered.
    const auto restore = qScopeGuard([dlg] {
        if (dlg)
            dlg->ShowOnlyPage(true, -1);
    });
    if (page >= 0)
        dlg->ShowOnlyPage(false, page);
    // The hourglass ends before the dialog opens. exec returns only after the dialog has closed,
    // and the waiting cursor would stay for all that time.
    hourglass.reset();
    return dlg->exec() == mrOK;
}

// Shows one tab, but the dialog works as usual behind it: OK checks and saves the values of all
// pages and not just those of the visible one. The same holds for the products below.
bool ShowOptionsProfilesPage(QWidget *parent) { return ShowOptionsDialog(OptionsDialog::pgProfiles, parent); }
bool ShowOptionsProductsPage(QWidget *parent) { return ShowOptionsDialog(OptionsDialog::pgProducts, parent); }
