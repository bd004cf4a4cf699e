#include "respond/ui/InsertLinkDialog.h"
#include "platform/Errors.h"

#include "platform/AppServices.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "shared/ui/GlyphButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include "platform/ProgramServices.h"

namespace {
QString SettingsIniPath() { return Services().appServices->SettingsFolder(QStringLiteral("Settings.ini")); }
} // namespace

InsertLinkDialog::InsertLinkDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgInsertLink"));
    setWindowTitle(QStringLiteral("Insert Link"));
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name, const char *caption) {
        auto *l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this](const char *name, const char *hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(QString::fromLatin1(hint));
        e->setMinimumWidth(280);
        return e;
    };
    lblLinkText = label("lblLinkText", "Link Text:");
    edtLinkText = edit("edtLinkText", "Text displayed for the link");
    lblLinkType = label("lblLinkType", "Link Type:");
    cmbLinkType = new QComboBox(this);
    cmbLinkType->setObjectName(QStringLiteral("cmbLinkType"));
    cmbLinkType->setToolTip(QStringLiteral("Display a web page or send an email?"));
    cmbLinkType->addItems({QStringLiteral("Web Link (http:)"), QStringLiteral("Email Link (mailto:)")});
    lblLinkTo = label("lblLinkTo", "Link To:");
    edtLinkTo = edit("edtLinkTo", "The web page to display or email address to send to");
    lnkMailToSubject = label("lnkMailToSubject", "Email Subject:");
    edtMailToSubject =
        edit("edtMailToSubject", "The text displayed in the subject box when this email link is clicked");
    grid->addWidget(lblLinkText, 0, 0);
    grid->addWidget(edtLinkText, 0, 1);
    grid->addWidget(lblLinkType, 1, 0);
    grid->addWidget(cmbLinkType, 1, 1);
    grid->addWidget(lblLinkTo, 2, 0);
    grid->addWidget(edtLinkTo, 2, 1);
    grid->addWidget(lnkMailToSubject, 3, 0);
    grid->addWidget(edtMailToSubject, 3, 1);
    QHBoxLayout *buttons = OkCancelButtons(this, btnOK, btnCancel);
    btnOK->setDefault(true);
    grid->addLayout(buttons, 4, 0, 1, 2);

    InsertLinkValues values;
    try {
        values.Load(IniFile(SettingsIniPath()));
    } catch (const std::exception &e) {
        // The defaults stay.
        LogError(Routine("InsertLinkDialog"), e);
    }
    cmbLinkType->setCurrentIndex(values.MailTo ? 1 : 0);
    edtLinkText->setText(values.LinkText);
    edtLinkTo->setText(values.LinkTo);
    edtMailToSubject->setText(values.Subject);
    LinkTypeChanged();
    connect(cmbLinkType, &QComboBox::currentIndexChanged, this, &InsertLinkDialog::LinkTypeChanged);
}

InsertLinkValues InsertLinkDialog::Values() const
{
    InsertLinkValues v;
    v.MailTo = cmbLinkType->currentIndex() == 1;
    v.LinkText = edtLinkText->text();
    v.LinkTo = edtLinkTo->text();
    v.Subject = edtMailToSubject->text();
    v.LinkTextEnabled = edtLinkText->isEnabled();
    return v;
}

void InsertLinkDialog::LinkTypeChanged()
{
    InsertLinkValues v = Values();
    v.ChangeLinkType();
    edtLinkTo->setText(v.LinkTo);
    edtMailToSubject->setEnabled(v.MailTo);
    lnkMailToSubject->setEnabled(v.MailTo);
}

QString InsertLinkDialog::GetLinkTarget() const { return Values().GetLinkTarget(); }
QString InsertLinkDialog::GetLinkText() const { return Values().GetLinkText(); }
QString InsertLinkDialog::MakeLink() const { return Values().MakeLink(); }

void InsertLinkDialog::SetSelectionMode()
{
    edtLinkText->setText(SelectedTextCaption);
    edtLinkText->setEnabled(false);
}

bool InsertLinkDialog::FormCloseQuery(int result)
{
    if (result == mrOK && GetLinkTarget().isEmpty()) {
        Services().prompter->Message(NoLinkText, MsgKind::Error, mbOK);
        return false;
    }
    try {
        IniFile ini(SettingsIniPath());
        Values().Save(ini);
        ini.UpdateFile();
    } catch (const std::exception &e) {
        // Not remembering the entries is no reason to keep the dialog open.
        LogError(Routine("InsertLinkDialog"), e);
    }
    return true;
}
