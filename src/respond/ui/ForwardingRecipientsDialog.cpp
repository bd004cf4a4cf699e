#include "respond/ui/ForwardingRecipientsDialog.h"
#include "settings/HelpTopics.h"

#include "platform/ImageRegistry.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/MailRecords.h"
#include "shared/ui/PathLabel.h"
#include "shared/ui/GlyphButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include "platform/ProgramServices.h"
#include "shared/ui/ControlRoutines.h"

namespace {
// The tab used last, for the program run.
int LastForwardTab = 0;

// The sample recipients of the multiple-recipients heading.
const QString SampleAddress = QStringLiteral("jane.doe@example.com");
const QString SampleNameAddress = QStringLiteral("John Smith <john.smith@example.com>");

QLabel *PlainLabel(const QString &caption, const char *name, QWidget *parent)
{
    auto *label = Named(new QLabel(caption, parent), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QComboBox *EditCombo(const char *name, QWidget *parent)
{
    auto *combo = Named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(260);
    return combo;
}

void AddUnique(QComboBox *combo, const QString &text)
{
    if (combo->findText(text, Qt::MatchFixedString) < 0)
        combo->addItem(text);
}
} // namespace

ForwardingRecipientsDialog::ForwardingRecipientsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgForwardingAddress"));
    setWindowTitle(QStringLiteral("Specify Forwarding Recipients"));
    auto *main = new QVBoxLayout(this);

    pgcForward = Named(new QTabWidget(this), "pgcForward");
    main->addWidget(pgcForward, 1);

    // ---- Single Recipient ----
    tabSingleRecipient = Named(new QWidget, "tabSingleRecipient");
    auto *singleLayout = new QVBoxLayout(tabSingleRecipient);
    pnlSingle = Named(new QWidget(tabSingleRecipient), "pnlSingle");
    singleLayout->addWidget(pnlSingle);
    singleLayout->addStretch(1);
    auto *single = new QGridLayout(pnlSingle);
    single->setContentsMargins(4, 4, 4, 4);
    lblSingleRecipHeading = PlainLabel(QString(), "lblSingleRecipHeading", pnlSingle);
    lblSingleRecipHeading->setWordWrap(true);
    single->addWidget(lblSingleRecipHeading, 0, 0, 1, 3);
    single->setRowMinimumHeight(1, 6);
    lblSingleEmail = PlainLabel(QStringLiteral("E-mail:"), "lblSingleEmail", pnlSingle);
    edtSingleEmail = EditCombo("edtSingleEmail", pnlSingle);
    lblSingleEmail->setBuddy(edtSingleEmail);
    single->addWidget(lblSingleEmail, 2, 0);
    single->addWidget(edtSingleEmail, 2, 1);
    lblSingleName = PlainLabel(QStringLiteral("Name:"), "lblSingleName", pnlSingle);
    edtSingleName = EditCombo("edtSingleName", pnlSingle);
    lblSingleName->setBuddy(edtSingleName);
    lblOptional = PlainLabel(QStringLiteral("(Optional)"), "lblOptional", pnlSingle);
    single->addWidget(lblSingleName, 3, 0);
    single->addWidget(edtSingleName, 3, 1);
    single->addWidget(lblOptional, 3, 2);
    single->setColumnStretch(1, 1);
    single->setRowMinimumHeight(4, 4);
    chkAddAddressToQuickForward = Named(
        new QCheckBox(QStringLiteral("Add this address to my Quick Forward list"), pnlSingle), "chkAddAddressToQuickForward");
    single->addWidget(chkAddAddressToQuickForward, 5, 1, 1, 2);
    pgcForward->addTab(tabSingleRecipient, QStringLiteral("Single Recipient"));

    // ---- Multiple Recipients ----
    tabMultipleRecipients = Named(new QWidget, "tabMultipleRecipients");
    auto *multipleLayout = new QVBoxLayout(tabMultipleRecipients);
    splMultiple = Named(new QSplitter(Qt::Vertical, tabMultipleRecipients), "splMultiple");
    splMultiple->setChildrenCollapsible(false);
    multipleLayout->addWidget(splMultiple);

    pnlMultipleTop = Named(new QWidget(splMultiple), "pnlMultipleTop");
    auto *top = new QVBoxLayout(pnlMultipleTop);
    top->setContentsMargins(4, 4, 4, 4);
    lblMultipleRecipHeading = PlainLabel(QString(), "lblMultipleRecipHeading", pnlMultipleTop);
    lblMultipleRecipHeading->setWordWrap(true);
    top->addWidget(lblMultipleRecipHeading);
    memMultipleEmails = Named(new QPlainTextEdit(pnlMultipleTop), "memMultipleEmails");
    memMultipleEmails->setLineWrapMode(QPlainTextEdit::NoWrap);
    memMultipleEmails->setTabChangesFocus(true);
    top->addWidget(memMultipleEmails, 1);

    pnlMultipleBottom = Named(new QWidget(splMultiple), "pnlMultipleBottom");
    auto *bottom = new QVBoxLayout(pnlMultipleBottom);
    bottom->setContentsMargins(4, 4, 4, 4);
    lblQuickForwardingRecipients = PlainLabel(QStringLiteral("And/or select recipients from your Quick Forwarding list"),
                                              "lblQuickForwardingRecipients", pnlMultipleBottom);
    bottom->addWidget(lblQuickForwardingRecipients);
    cbxQuickForwardingRecipients = Named(new QListWidget(pnlMultipleBottom), "cbxQuickForwardingRecipients");
    cbxQuickForwardingRecipients->setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    bottom->addWidget(cbxQuickForwardingRecipients, 1);
    auto *group = new QHBoxLayout;
    chkAddGroupToQuickForward = Named(
        new QCheckBox(QStringLiteral("Add this group to my Quick Forward list"), pnlMultipleBottom), "chkAddGroupToQuickForward");
    group->addWidget(chkAddGroupToQuickForward);
    group->addStretch(1);
    lnkEditQuickForward = Named(new LinkLabel(QStringLiteral("Edit Quick Recipients"), pnlMultipleBottom),
                                "lnkEditQuickForward");
    group->addWidget(lnkEditQuickForward);
    bottom->addLayout(group);
    auto *name = new QHBoxLayout;
    lblGroupName = PlainLabel(QStringLiteral("Group Name:"), "lblGroupName", pnlMultipleBottom);
    edtGroupName = Named(new QLineEdit(pnlMultipleBottom), "edtGroupName");
    lblGroupName->setBuddy(edtGroupName);
    name->addWidget(lblGroupName);
    name->addWidget(edtGroupName, 1);
    bottom->addLayout(name);
    splMultiple->addWidget(pnlMultipleTop);
    splMultiple->addWidget(pnlMultipleBottom);
    splMultiple->setStretchFactor(0, 1);
    splMultiple->setStretchFactor(1, 1);
    pgcForward->addTab(tabMultipleRecipients, QStringLiteral("Multiple Recipients"));

    popEditQuickForward = Named(new QMenu(this), "popEditQuickForward");
    pukAddQuickForward = popEditQuickForward->addAction(QStringLiteral("Add Address..."));
    pukAddQuickForward->setObjectName(QStringLiteral("pukAddQuickForward"));
    pukEditQuickForward = popEditQuickForward->addAction(QStringLiteral("Edit Address..."));
    pukEditQuickForward->setObjectName(QStringLiteral("pukEditQuickForward"));
    pukDeleteQuickForward = popEditQuickForward->addAction(QStringLiteral("Delete Address..."));
    pukDeleteQuickForward->setObjectName(QStringLiteral("pukDeleteQuickForward"));

    // ---- Buttons ----
    pnlBottom = Named(new QWidget(this), "pnlBottom");
    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    lnkClearSelection = Named(new LinkLabel(QStringLiteral("Clear Selection"), pnlBottom), "lnkClearSelection");
    buttons->addWidget(lnkClearSelection);
    buttons->addStretch(1);
    btnOK = Named(new GlyphButton(GlyphButton::bkOK, pnlBottom), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new GlyphButton(GlyphButton::bkCancel, pnlBottom), "btnCancel");
    btnHelp = Named(new GlyphButton(GlyphButton::bkHelp, pnlBottom), "btnHelp");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    main->addWidget(pnlBottom);

    // ---- FormCreate ----
    pgcForward->setCurrentWidget(tabSingleRecipient);
    FillQuickForwardList(QStringList());
    m_recent = RecentSingleForwardRecipients(Options().RecentFwd);
    for (const RecentForwardRecipient &r : m_recent) {
        if (!r.Address.isEmpty())
            AddUnique(edtSingleEmail, r.Address);
        if (!r.Name.isEmpty())
            AddUnique(edtSingleName, r.Name);
    }
    edtSingleEmail->setEditText(QString());
    edtSingleName->setEditText(QString());
    SetGroupNameAndMode(QString(), false);

    connect(pgcForward, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
    connect(edtSingleEmail, &QComboBox::editTextChanged, this, &ForwardingRecipientsDialog::SingleEmailChanged);
    connect(edtSingleName, &QComboBox::editTextChanged, this, &ForwardingRecipientsDialog::SingleNameChanged);
    connect(chkAddGroupToQuickForward, &QCheckBox::toggled, this, [this] { UpdateGroupNameState(); });
    connect(lnkEditQuickForward, &LinkLabel::OnClick, this, [this] {
        popEditQuickForward->popup(lnkEditQuickForward->mapToGlobal(QPoint(0, lnkEditQuickForward->height())));
    });
    connect(pukAddQuickForward, &QAction::triggered, this, [this] { AddQuickForward(); });
    connect(pukEditQuickForward, &QAction::triggered, this, [this] { EditQuickForward(); });
    connect(pukDeleteQuickForward, &QAction::triggered, this, [this] { DeleteQuickForward(); });
    connect(lnkClearSelection, &LinkLabel::OnClick, this, [this] { ClearSelection(); });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopics::ForwardingRecipients); });
    TabChanged();
}

ForwardingRecipientsDialog::~ForwardingRecipientsDialog() = default;

QString ForwardingRecipientsDialog::EntryText(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool ForwardingRecipientsDialog::MultipleTabActive() const
{
    return pgcForward->currentWidget() == tabMultipleRecipients;
}

void ForwardingRecipientsDialog::FillQuickForwardList(const QStringList &Checked)
{
    cbxQuickForwardingRecipients->clear();
    const QString self = m_excludedGroup.isEmpty() ? QString() : QLatin1Char('{') + m_excludedGroup + QLatin1Char('}');
    for (const QString &text : Options().lbxForwards) {
        // A group being edited is not offered as a member of itself.
        if (!self.isEmpty() && text.contains(self, Qt::CaseInsensitive))
            continue;
        auto *item = new QListWidgetItem(GetForwardRecipientsCaption(text), cbxQuickForwardingRecipients);
        item->setData(Qt::UserRole, text);
        item->setToolTip(text);
        item->setIcon(ImageRegistry::Icon(ImageList::Grid, GetForwardRecipientsImageIndex(text)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool checked =
            std::any_of(Checked.cbegin(), Checked.cend(), [&text](const QString &c) { return c == text; });
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList ForwardingRecipientsDialog::CheckedEntries() const
{
    QStringList checked;
    for (int i = 0; i < cbxQuickForwardingRecipients->count(); ++i) {
        const QListWidgetItem *item = cbxQuickForwardingRecipients->item(i);
        if (item->checkState() == Qt::Checked)
            checked << EntryText(item);
    }
    return checked;
}

void ForwardingRecipientsDialog::ClearSelection()
{
    m_filling = true;
    edtSingleEmail->setEditText(QString());
    edtSingleName->setEditText(QString());
    m_filling = false;
    memMultipleEmails->clear();
    for (int i = 0; i < cbxQuickForwardingRecipients->count(); ++i)
        cbxQuickForwardingRecipients->item(i)->setCheckState(Qt::Unchecked);
    chkAddAddressToQuickForward->setChecked(false);
    chkAddGroupToQuickForward->setChecked(false);
}

void ForwardingRecipientsDialog::SetRecipients(const QStringList &Recipients)
{
    ClearSelection();
    if (Recipients.size() == 1) {
        m_filling = true;
        edtSingleEmail->setEditText(ExtractBareAddress(Recipients.first()));
        edtSingleName->setEditText(ExtractNamePart(Recipients.first()));
        m_filling = false;
        pgcForward->setCurrentWidget(tabSingleRecipient);
    } else if (Recipients.size() > 1) {
        QStringList memo;
        for (const QString &recipient : Recipients) {
            bool found = false;
            for (int i = 0; i < cbxQuickForwardingRecipients->count(); ++i) {
                QListWidgetItem *item = cbxQuickForwardingRecipients->item(i);
                if (SameText(EntryText(item), recipient)) {
                    item->setCheckState(Qt::Checked);
                    found = true;
                }
            }
            if (!found)
                memo << recipient;
        }
        memMultipleEmails->setPlainText(memo.join(QLatin1Char('\n')));
        pgcForward->setCurrentWidget(tabMultipleRecipients);
    } else {
        pgcForward->setCurrentIndex(LastForwardTab);
    }
}

void ForwardingRecipientsDialog::SetGroupNameAndMode(const QString &GroupName, bool EditMode)
{
    m_editMode = EditMode;
    edtGroupName->setText(GroupName);
    chkAddAddressToQuickForward->setHidden(EditMode);
    chkAddGroupToQuickForward->setHidden(EditMode);
    lnkEditQuickForward->setHidden(EditMode);
    if (EditMode) {
        lblSingleRecipHeading->setText(QStringLiteral("Specify an email address to add to your Quick Forwarding list:"));
        lblMultipleRecipHeading->setText(
            QStringLiteral("Specify the addresses to add as a group to your Quick Forwarding list (one per line), "
                           "e.g. %1 or %2")
                .arg(SampleAddress, SampleNameAddress));
    } else {
        lblSingleRecipHeading->setText(QStringLiteral("Specify an email address for forwarding of the current message:"));
        lblMultipleRecipHeading->setText(
            QStringLiteral("Specify the addresses to forward this message to (one per line), e.g. %1 or %2")
                .arg(SampleAddress, SampleNameAddress));
    }
    const QString excluded = EditMode ? GroupName : QString();
    if (excluded != m_excludedGroup) {
        m_excludedGroup = excluded;
        FillQuickForwardList(CheckedEntries());
    }
    UpdateGroupNameState();
    TabChanged();
}

QStringList ForwardingRecipientsDialog::GetRecipients() const
{
    if (MultipleTabActive())
        return MultipleForwardRecipients(CheckedEntries(), memMultipleEmails->toPlainText());
    return SingleForwardRecipients(edtSingleEmail->currentText(), edtSingleName->currentText());
}

QString ForwardingRecipientsDialog::GetGroupName() const { return Trim(edtGroupName->text()); }

void ForwardingRecipientsDialog::UpdateGroupNameState()
{
    const bool enabled = chkAddGroupToQuickForward->isChecked() || chkAddGroupToQuickForward->isHidden();
    lblGroupName->setEnabled(enabled);
    edtGroupName->setEnabled(enabled);
}

void ForwardingRecipientsDialog::SingleEmailChanged(const QString &text)
{
    FillFromRecent(edtSingleName, RecentNameForAddress(m_recent, text));
}

void ForwardingRecipientsDialog::SingleNameChanged(const QString &text)
{
    FillFromRecent(edtSingleEmail, RecentAddressForName(m_recent, text));
}

void ForwardingRecipientsDialog::FillFromRecent(QComboBox *combo, const QString &text)
{
    // Only what the user types fills the other combo, and only a known entry.
    if (m_filling || text.isEmpty())
        return;
    m_filling = true;
    combo->setEditText(text);
    m_filling = false;
}

void ForwardingRecipientsDialog::TabChanged()
{
    lnkClearSelection->setVisible(m_editMode && MultipleTabActive());
    if (isVisible())
        ApplyTabSize();
}

void ForwardingRecipientsDialog::ApplyTabSize()
{
    const bool multiple = MultipleTabActive();
    // The tab widget follows the size of the page shown only.
    tabSingleRecipient->setSizePolicy(multiple ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                      multiple ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    tabMultipleRecipients->setSizePolicy(multiple ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                         multiple ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pgcForward->updateGeometry();
    layout()->invalidate();
    layout()->activate();
    const QWidget *page = pgcForward->currentWidget();
    const int around = width() - page->width();
    const int singleWidth = std::max(tabSingleRecipient->sizeHint().width() + around, minimumSizeHint().width());
    setMinimumSize(minimumSizeHint());
    if (!multiple) {
        resize(sizeHint().expandedTo(minimumSizeHint()));
    } else {
        const int tabTop = page->mapTo(this, QPoint(0, 0)).y();
        const int bottomPanel = std::max(0, height() - tabTop - page->height());
        const double scale = logicalDpiY() / 96.0;
        const QSize remembered(Options().ForwardingDialogSizeX, Options().ForwardingDialogSizeY);
        resize(MultipleForwardTabSize(remembered, singleWidth, tabTop, bottomPanel, scale));
    }
    CentreOnScreen(this);
}

void ForwardingRecipientsDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        ApplyTabSize();
    }
}

void ForwardingRecipientsDialog::resizeEvent(QResizeEvent *event)
{
    DialogBase::resizeEvent(event);
    // The memo takes the upper half of the tab, the quick list the lower.
    const int total = splMultiple->height() - splMultiple->handleWidth();
    if (total > 0)
        splMultiple->setSizes({total / 2, total - total / 2});
}

bool ForwardingRecipientsDialog::FormCloseQuery(int result)
{
    if (result == mrOK) {
        const bool multiple = MultipleTabActive();
        const QStringList recipients = GetRecipients();
        const QString refusal =
            ForwardRecipientsRefusal(multiple, edtGroupName->isEnabled(), GetGroupName(), int(recipients.size()));
        if (!refusal.isEmpty()) {
            Services().prompter->Message(refusal, MsgKind::Information, mbOK);
            return false;
        }
        for (const QString &recipient : recipients) {
            if (!IsValidForwardRecipient(recipient) &&
                Services().prompter->Message(InvalidForwardRecipientQuestion(recipient), MsgKind::Confirmation,
                                             mbYesNo) != mrYes)
                return false;
        }
        const QCheckBox *addToQuick = multiple ? chkAddGroupToQuickForward : chkAddAddressToQuickForward;
        if (!m_editMode && addToQuick->isChecked())
            AddToQuickForwardList(FormatForwardRecipients(recipients, GetGroupName()));
    }
    // Remembered for the next opening.
    LastForwardTab = pgcForward->currentIndex();
    if (MultipleTabActive() && m_placed) {
        Options().ForwardingDialogSizeX = width();
        Options().ForwardingDialogSizeY = height();
    }
    return true;
}

// ---- The quick-forwarding list ------------------------------------------------

void ForwardingRecipientsDialog::AddQuickForward()
{
    QString text;
    const QStringList checked = CheckedEntries();
    if (EditForwardingRecipients(text, this))
        AddToQuickForwardList(text);
    FillQuickForwardList(checked);
}

void ForwardingRecipientsDialog::EditQuickForward()
{
    const QListWidgetItem *item = cbxQuickForwardingRecipients->currentItem();
    if (!item) {
        Services().prompter->Message(QStringLiteral("You have not selected an address to edit"), MsgKind::Error, mbOK);
        return;
    }
    const QString old = EntryText(item);
    const bool wasChecked = item->checkState() == Qt::Checked;
    QStringList checked = CheckedEntries();
    QStringList &quick = Options().lbxForwards;
    if (!quick.contains(old)) {
        Services().prompter->Message(QStringLiteral("Error encountered locating the address to edit"), MsgKind::Error,
                                     mbOK);
        return;
    }
    QString text = old;
    if (EditForwardingRecipients(text, this)) {
        const int at = int(quick.indexOf(old));
        if (at < 0) {
            Services().prompter->Message(QStringLiteral("Error encountered locating the address to edit"),
                                         MsgKind::Error, mbOK);
        } else {
            quick.removeAt(at);
            AddToQuickForwardList(text);
            checked.removeAll(old);
            if (wasChecked)
                checked << text;
        }
    }
    FillQuickForwardList(checked);
}

void ForwardingRecipientsDialog::DeleteQuickForward()
{
    const QListWidgetItem *item = cbxQuickForwardingRecipients->currentItem();
    if (!item) {
        Services().prompter->Message(QStringLiteral("You have not selected an address to delete"), MsgKind::Error,
                                     mbOK);
        return;
    }
    const QString text = EntryText(item);
    QStringList checked = CheckedEntries();
    if (Services().prompter->Message(RemoveQuickForwardQuestion(text), MsgKind::Confirmation, mbYesNo) != mrYes)
        return;
    QStringList &quick = Options().lbxForwards;
    const int at = int(quick.indexOf(text));
    if (at < 0) {
        Services().prompter->Message(QStringLiteral("Error encountered locating the address to delete"),
                                     MsgKind::Error, mbOK);
        return;
    }
    quick.removeAt(at);
    checked.removeAll(text);
    FillQuickForwardList(checked);
}

// ---- Running the dialog ---------------------------------------------------------

bool AskForwardingRecipients(QStringList &List, QWidget *Parent)
{
    List.clear();
    ForwardingRecipientsDialog dialog(Parent);
    dialog.SetRecipients(QStringList());
    dialog.SetGroupNameAndMode(QString(), false);
    if (dialog.exec() != mrOK)
        return false;
    List = dialog.GetRecipients();
    return true;
}

bool EditForwardingRecipients(QString &Text, QWidget *Parent)
{
    QStringList recipients;
    QString groupName;
    ParseForwardRecipients(Text, recipients, groupName);
    ForwardingRecipientsDialog dialog(Parent);
    dialog.SetRecipients(recipients);
    dialog.SetGroupNameAndMode(groupName, true);
    // The window adds to or edits the Quick Forward list, and says so.
    dialog.setWindowTitle(Text.trimmed().isEmpty() ? QStringLiteral("Add Quick Forward Address")
                                                   : QStringLiteral("Edit Quick Forward Address"));
    if (dialog.exec() != mrOK)
        return false;
    const QStringList result = dialog.GetRecipients();
    const QString group = dialog.GetGroupName();
    Text = FormatForwardRecipients(result, group);
    AddRecentForwardRecipients(result, group);
    return !Text.isEmpty();
}
