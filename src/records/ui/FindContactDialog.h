#pragma once
// "Find Contact": finds one contact by its address and up to three other
// field values; a found contact is the current record of the Contacts table
// when the dialog closes with OK.
#include "shared/ui/DialogBase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class GlyphButton;

class FindContactDialog : public DialogBase {
    Q_OBJECT
public:
    explicit FindContactDialog(QWidget *parent = nullptr);

    QCheckBox *chkEmail, *chkField1, *chkField2, *chkField3, *chkPartial;
    QLineEdit *edtEmail, *edtField1, *edtField2, *edtField3;
    QComboBox *cmbField1, *cmbField2, *cmbField3;
    GlyphButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery(int result) override;

private:
    void FormShow();
};
