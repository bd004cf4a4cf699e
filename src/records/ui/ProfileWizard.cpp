#include "records/ui/ProfileWizard.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "mail/RuleRecords.h"
#include "mail/ui/RuleDialog.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Profiles.h"
#include "records/RecordsCommon.h"
#include "records/ui/CustomFieldGrid.h"
#include "fields/ui/BodyEditorDialog.h"
#include "fields/ui/PreviewDialog.h"
#include "records/ui/SignatureEditorFrame.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/SettingsFile.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
namespace PN = FieldNames::Profiles;

QListWidgetItem *RuleItem(const QString &Encoded)
{
    auto *item = new QListWidgetItem(DescribeRule(DecodeRule(Encoded)));
    item->setData(Qt::UserRole, Encoded);
    return item;
}
} // namespace

ProfileWizard::ProfileWizard(bool IsNew, QWidget *parent)
    : RecordWizard(IsNew, cftProfile, parent)
{
    setObjectName(QStringLiteral("dlgProfileCreate"));
    setWindowTitle(QStringLiteral("Create Profile"));

    {
        QGridLayout *g = StartGeneralPage(120, 70);
        edtReplyAddress = Named(new QLineEdit(tab_0_General), "edtReplyAddress");
        edtFullName = Named(new QLineEdit(tab_0_General), "edtFullName");
        edtCompany = Named(new QLineEdit(tab_0_General), "edtCompany");
        edtWebSite = Named(new QLineEdit(QStringLiteral("http://"), tab_0_General), "edtWebSite");
        int row = 0;
        auto add = [&](const char *caption, QWidget *w) {
            g->addWidget(new QLabel(QString::fromLatin1(caption), tab_0_General), row, 0, Qt::AlignTop);
            g->addWidget(w, row++, 1);
        };
        add("Profile Name:", edtName);
        add("Description:", memDescription);
        add("Reply Address:", edtReplyAddress);
        add("Full Name:", edtFullName);
        add("Company:", edtCompany);
        add("Web Site:", edtWebSite);
        lblReplyAddressWarning =
            Named(WrapLabel(QStringLiteral("Note: Due to your sending settings, your messages will use the reply address "
                                           "from your email software rather than that specified here"),
                            tab_0_General),
                  "lblReplyAddressWarning");
        g->addWidget(lblReplyAddressWarning, row++, 0, 1, 2);
        g->setRowStretch(row, 1);
        g->setColumnStretch(1, 1);
        for (QLineEdit *e : {edtName, edtReplyAddress, edtFullName})
            connect(e, &QLineEdit::textChanged, this, [this] { UpdateStep(); });
    }
    AddPage(tab_0_General);

    tab_1_Signatures = Named(new QWidget(this), "tab_1_Signatures");
    {
        auto *l = new QVBoxLayout(tab_1_Signatures);
        SignatureEditor = new SignatureEditorFrame(tab_1_Signatures);
        SignatureEditor->setObjectName(QStringLiteral("SignatureEditor"));
        l->addWidget(SignatureEditor);
        connect(SignatureEditor->lnkOpenPlaininEditor, &QLabel::linkActivated, this,
                &ProfileWizard::SignatureEditorlnkOpenPlaininEditorClick);
        connect(SignatureEditor->lnkOpenHTMLinEditor, &QLabel::linkActivated, this,
                &ProfileWizard::SignatureEditorlnkOpenHTMLinEditorClick);
        connect(SignatureEditor->lnkPreviewPlain, &QLabel::linkActivated, this,
                &ProfileWizard::SignatureEditorlnkPreviewPlainClick);
        connect(SignatureEditor->lnkPreviewHTML, &QLabel::linkActivated, this,
                &ProfileWizard::SignatureEditorlnkPreviewHTMLClick);
    }
    AddPage(tab_1_Signatures);

    tab_2_Rules = Named(new QWidget(this), "tab_2_Rules");
    {
        auto *g = new QGridLayout(tab_2_Rules);
        rdbDefaultProfile = Named(new QRadioButton(QStringLiteral("This is the Default Profile"), tab_2_Rules),
                                  "rdbDefaultProfile");
        rdbRulesProfile = Named(new QRadioButton(QStringLiteral("This is a Rules-based Profile"), tab_2_Rules),
                                "rdbRulesProfile");
        rdbRulesProfile->setChecked(true);
        g->addWidget(rdbDefaultProfile, 0, 0, 1, 2);
        g->addWidget(rdbRulesProfile, 1, 0, 1, 2);
        lbxRules = Named(new QListWidget(tab_2_Rules), "lbxRules");
        g->addWidget(lbxRules, 2, 0);
        auto *buttons = new QVBoxLayout;
        btnAddRule = NamedButton(QStringLiteral("Add Rule..."), "btnAddRule", tab_2_Rules);
        btnEditRule = NamedButton(QStringLiteral("Edit Rule..."), "btnEditRule", tab_2_Rules);
        btnRemoveRule = NamedButton(QStringLiteral("Remove Rule"), "btnRemoveRule", tab_2_Rules);
        buttons->addWidget(btnAddRule);
        buttons->addWidget(btnEditRule);
        buttons->addWidget(btnRemoveRule);
        buttons->addStretch(1);
        g->addLayout(buttons, 2, 1);
        g->setColumnStretch(0, 1);
        connect(btnAddRule, &QPushButton::clicked, this, &ProfileWizard::btnAddRuleClick);
        connect(btnEditRule, &QPushButton::clicked, this, &ProfileWizard::btnEditRuleClick);
        connect(btnRemoveRule, &QPushButton::clicked, this, &ProfileWizard::btnRemoveRuleClick);
        connect(lbxRules, &QListWidget::itemDoubleClicked, this, &ProfileWizard::lbxRulesDblClick);
    }
    AddPage(tab_2_Rules);

    tab_3_Custom_Fields = Named(new QWidget(this), "tab_3_Custom_Fields");
    {
        auto *l = new QVBoxLayout(tab_3_Custom_Fields);
        QHBoxLayout *buttons = NewCustomFields(tab_3_Custom_Fields);
        l->addWidget(sgdCustomFields, 1);
        l->addLayout(buttons);
    }
    AddPage(tab_3_Custom_Fields);

    SignatureEditor->SetPlainText(DefaultProfileSignature);
    // Every sending method sends with the profile's name and address: the
    // SMTP server and direct delivery, the mail account's outgoing server,
    // and sendmail (the From header, and the envelope sender by -f). None
    // takes the reply address from the mail program, so the note stays
    // hidden.
    lblReplyAddressWarning->hide();
    resize(580, 520);
    StartWizard();
}

QVector<int> ProfileWizard::PageSequence() const { return {0, 1, 2, 3}; }

QString ProfileWizard::StepCaption() const { return QStringLiteral("Create Profile Wizard (Step %1 of %2)"); }

QString ProfileWizard::PageHeading(int page) const
{
    switch (page) {
    case 0: return QStringLiteral("Create Profile Wizard");
    case 1: return QStringLiteral("Edit Profile Signature");
    case 2: return QStringLiteral("Profile Rules");
    default: return QStringLiteral("Custom Fields of Profile");
    }
}

void ProfileWizard::ShowHelp() { ShowHelpTopic(HelpTopics::OptionsProfiles); }

bool ProfileWizard::LoadFromCurrent()
{
    try {
        Table &t = *theDataModule->tblProfiles;
        if (!t.Active() || t.IsEmpty())
            return false;
        const QString name = t.FieldByName(PN::Name).AsString();
        if (!m_new) {
            m_index = t.FieldByName(PN::Index).AsInteger();
            edtName->setText(name);
            memDescription->setPlainText(t.FieldByName(PN::Description).AsString());
        }
        edtReplyAddress->setText(t.FieldByName(PN::Email).AsString());
        edtFullName->setText(t.FieldByName(PN::FullName).AsString());
        edtCompany->setText(t.FieldByName(PN::Company).AsString());
        const QString web = t.FieldByName(PN::Website).AsString();
        edtWebSite->setText(web.isEmpty() ? QStringLiteral("http://") : web);
        SignatureEditor->LoadSignature(t.FieldByName(PN::Signature).AsString(),
                                       t.FieldByName(PN::CustomHTMLSignature).AsBoolean(),
                                       t.FieldByName(PN::HTMLSignature).AsString());
        // A new profile made from the default one is not the default itself.
        const bool isDefault = !m_new && Trim(name) == Options().DefaultProfile;
        rdbDefaultProfile->setChecked(isDefault);
        rdbRulesProfile->setChecked(!isDefault);
        lbxRules->clear();
        for (const QString &rule : GetMemoLines(t.FieldByName(PN::Rules)))
            if (!rule.isEmpty())
                lbxRules->addItem(RuleItem(rule));
        sgdCustomFields->ShowFields(cftProfile);
        UpdateStep();
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("LoadProfileRecord"), e);
        return false;
    }
}

QStringList ProfileWizard::Rules() const
{
    QStringList rules;
    for (int i = 0; i < lbxRules->count(); ++i)
        rules << lbxRules->item(i)->data(Qt::UserRole).toString();
    return rules;
}

void ProfileWizard::AddRuleText(const QString &Encoded)
{
    if (!Encoded.isEmpty())
        lbxRules->addItem(RuleItem(Encoded));
}

void ProfileWizard::btnAddRuleClick() { AddRuleText(CreateRule()); }

void ProfileWizard::btnEditRuleClick()
{
    QListWidgetItem *item = lbxRules->currentItem();
    if (!item || !item->isSelected()) {
        MessageDlg(QStringLiteral("You have not selected a rule to edit"), MsgKind::Error, mbOK);
        return;
    }
    QString rule = item->data(Qt::UserRole).toString();
    if (!EditRule(rule) || rule.isEmpty())
        return;
    item->setText(DescribeRule(DecodeRule(rule)));
    item->setData(Qt::UserRole, rule);
}

void ProfileWizard::btnRemoveRuleClick()
{
    QListWidgetItem *item = lbxRules->currentItem();
    if (!item || !item->isSelected()) {
        MessageDlg(QStringLiteral("You have not selected a rule to delete"), MsgKind::Error, mbOK);
        return;
    }
    delete item;
}

void ProfileWizard::lbxRulesDblClick()
{
    QListWidgetItem *item = lbxRules->currentItem();
    if (item && item->isSelected())
        btnEditRuleClick();
    else
        btnAddRuleClick();
}

bool ProfileWizard::ValidatePage0(bool WithMessages) const
{
    auto fail = [WithMessages](const QString &text) {
        if (WithMessages)
            MessageDlg(text, MsgKind::Error, mbOK);
        return false;
    };
    const QString name = Trim(edtName->text());
    if (!CheckNameGiven(WithMessages, name, QStringLiteral("Profile")) ||
        !CheckNameFree(WithMessages, name, TableNames::Profiles, QStringLiteral("Profile")))
        return false;
    const QString address = edtReplyAddress->text();
    if (address.isEmpty())
        return fail(QStringLiteral("You have not specified a reply address for this profile"));
    int code = 0;
    if (!CheckEmailAddress(MakeSmtpAddress(address, QString()), Options().GetCheckAddressesValid(), false, code)) {
        if (!WithMessages)
            return false;
        // The answer decides at once.
        return MessageDlg(QStringLiteral("You do not appear to have specified a valid reply email address.  Are you sure "
                                         "you want to continue?"),
                          MsgKind::Confirmation, mbYesNo) == mrYes;
    }
    if (edtFullName->text().isEmpty())
        return fail(QStringLiteral("You have not specified your full name for this profile"));
    return true;
}

bool ProfileWizard::CanFinishEarly() const { return ValidatePage0(false); }

bool ProfileWizard::LeavePage(int page) { return page != 0 || ValidatePage0(true); }

bool ProfileWizard::FinishWizard()
{
    const QString address = edtReplyAddress->text();
    Options().AddIgnoredAddress(address);
    ProfileRecord profile;
    SetProfileRecord(MakeSmtpAddress(address, edtFullName->text()), edtCompany->text(), edtWebSite->text(),
                     SignatureEditor->GetPlainText(), SignatureEditor->GetHTMLText(), SignatureEditor->GetCustomHTML(),
                     profile);
    const QStringList rules = Rules();
    const int index = SaveProfile(m_new, m_index, Trim(edtName->text()), true, rdbDefaultProfile->isChecked(), &rules,
                                  nullptr, profile, memDescription->toPlainText());
    if (!RecordSaved(index))
        return false;
    // The settings' list of profiles is read again when next needed (the
    // respond window offers the profiles once there are two).
    Options().lbxProfiles.clear();
    return true;
}

bool ProfileWizard::FormCloseQuery(int result)
{
    if (result != mrOK && m_new && ActivePage() > 0
        && MessageDlg(QStringLiteral("Are you sure you want to cancel the creation of your Profile?"),
                      MsgKind::Confirmation, mbYesNo) == mrNo)
        return false;
    return WizardDialog::FormCloseQuery(result);
}

void ProfileWizard::SignatureEditorlnkOpenPlaininEditorClick()
{
    QString text = SignatureEditor->GetPlainText();
    if (EditProfileSignature(false, QStringLiteral("Edit Signature"), text,
                             MakeSmtpAddress(edtReplyAddress->text(), edtFullName->text()), edtCompany->text(),
                             edtWebSite->text()))
        SignatureEditor->SetPlainText(text);
}

void ProfileWizard::SignatureEditorlnkOpenHTMLinEditorClick()
{
    QString text = SignatureEditor->GetHTMLText();
    if (EditProfileSignature(true, QStringLiteral("Edit Rich Text Signature"), text,
                             MakeSmtpAddress(edtReplyAddress->text(), edtFullName->text()), edtCompany->text(),
                             edtWebSite->text()))
        SignatureEditor->SetHTMLText(text);
}

void ProfileWizard::SignatureEditorlnkPreviewPlainClick()
{
    PreviewProfileSignature(false, SignatureEditor->GetPlainText(),
                            MakeSmtpAddress(edtReplyAddress->text(), edtFullName->text()), edtCompany->text(),
                            edtWebSite->text());
}

void ProfileWizard::SignatureEditorlnkPreviewHTMLClick()
{
    PreviewProfileSignature(true, SignatureEditor->GetHTMLText(),
                            MakeSmtpAddress(edtReplyAddress->text(), edtFullName->text()), edtCompany->text(),
                            edtWebSite->text());
}
