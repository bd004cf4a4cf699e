#include "records/ui/FindContactDialog.h"
#include "data/FieldNames.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "records/ContactFields.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"
#include "shared/ui/ControlRoutines.h"

FindContactDialog::FindContactDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgContactFind"));
    setWindowTitle(QStringLiteral("Find Contact"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    chkEmail = Named(new QCheckBox(QStringLiteral(" E-mail address is:"), this), "chkEmail");
    edtEmail = Named(new QLineEdit(this), "edtEmail");
    grid->addWidget(chkEmail, 0, 0, 1, 2);
    grid->addWidget(edtEmail, 0, 2);
    chkField1 = Named(new QCheckBox(this), "chkField1");
    chkField2 = Named(new QCheckBox(this), "chkField2");
    chkField3 = Named(new QCheckBox(this), "chkField3");
    cmbField1 = Named(new QComboBox(this), "cmbField1");
    cmbField2 = Named(new QComboBox(this), "cmbField2");
    cmbField3 = Named(new QComboBox(this), "cmbField3");
    edtField1 = Named(new QLineEdit(this), "edtField1");
    edtField2 = Named(new QLineEdit(this), "edtField2");
    edtField3 = Named(new QLineEdit(this), "edtField3");
    const struct {
        QCheckBox *check;
        QComboBox *combo;
        QLineEdit *edit;
    } rows[] = {{chkField1, cmbField1, edtField1}, {chkField2, cmbField2, edtField2}, {chkField3, cmbField3, edtField3}};
    int row = 1;
    for (const auto &r : rows) {
        grid->addWidget(r.check, row, 0);
        grid->addWidget(r.combo, row, 1);
        grid->addWidget(r.edit, row, 2);
        r.combo->setMinimumContentsLength(14);
        QCheckBox *check = r.check;
        // Typing a value or choosing a field takes the row into the search.
        connect(r.edit, &QLineEdit::textEdited, check, [check] { check->setChecked(true); });
        connect(r.combo, &QComboBox::activated, check, [check] { check->setChecked(true); });
        ++row;
    }
    connect(edtEmail, &QLineEdit::textEdited, chkEmail, [this] { chkEmail->setChecked(true); });
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    chkPartial = Named(new QCheckBox(QStringLiteral("Allow Partial Matches"), this), "chkPartial");
    chkPartial->setChecked(true);
    layout->addWidget(chkPartial);
    layout->addStretch(1);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    resize(440, sizeHint().height());
}

void FindContactDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    DialogBase::showEvent(event);
}

void FindContactDialog::FormShow()
{
    const QStringList captions = GetContactFieldCaptions(
        {FieldNames::Contacts::Email, FieldNames::Contacts::CustomFields, FieldNames::Contacts::Comments}, false, false);
    for (QComboBox *combo : {cmbField1, cmbField2, cmbField3}) {
        combo->clear();
        combo->addItems(captions);
    }
    cmbField1->setCurrentIndex(0);
    cmbField2->setCurrentIndex(qMax(0, cmbField2->findText(QStringLiteral("Full Name"))));
    cmbField3->setCurrentIndex(qMax(0, cmbField3->findText(QStringLiteral("Company"))));
    for (QCheckBox *check : {chkEmail, chkField1, chkField2, chkField3})
        check->setChecked(false);
}

bool FindContactDialog::FormCloseQuery(int result)
{
    if (result != mrOK)
        return true;
    QStringList fields, values;
    if (chkEmail->isChecked() && !edtEmail->text().isEmpty()) {
        fields << FieldNames::Contacts::Email;
        values << edtEmail->text();
    }
    const struct {
        QCheckBox *check;
        QComboBox *combo;
        QLineEdit *edit;
    } rows[] = {{chkField1, cmbField1, edtField1}, {chkField2, cmbField2, edtField2}, {chkField3, cmbField3, edtField3}};
    for (const auto &r : rows) {
        if (r.check->isChecked() && !r.edit->text().isEmpty()) {
            fields << ContactCaptionToFieldName(r.combo->currentText());
            values << r.edit->text();
        }
    }
    if (fields.isEmpty()) {
        Services().prompter->Message(NoSearchFieldsMessage, MsgKind::Information, mbOK);
        return false;
    }
    bool found = false;
    try {
        Hourglass hourglass = ShowHourglass();
        found = FindContact(fields, values, chkPartial->isChecked());
    } catch (const std::exception &e) {
        Services().prompter->Message(ContactSearchErrorPrefix + ErrorText(e), MsgKind::Error, mbOK);
        return false;
    }
    if (!found) {
        Services().prompter->Message(NoContactFoundMessage, MsgKind::Information, mbOK);
        return false;
    }
    return true;
}
