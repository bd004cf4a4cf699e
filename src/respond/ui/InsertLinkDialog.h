#pragma once
// "Insert Link": a web or e-mail link for an HTML message; remembers the last
// entries in the settings file.
#include "respond/EditorRoutines.h"
#include "shared/ui/DialogBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class GlyphButton;

class InsertLinkDialog : public DialogBase {
    Q_OBJECT
public:
    explicit InsertLinkDialog(QWidget *parent = nullptr);

    QString GetLinkTarget() const;
    QString GetLinkText() const;
    // The link as HTML (text and target escaped).
    QString MakeLink() const;
    // Disables the link-text edit and shows "Selected Text" in it.
    void SetSelectionMode();

    QLabel *lblLinkText, *lblLinkType, *lblLinkTo, *lnkMailToSubject;
    QLineEdit *edtLinkText, *edtLinkTo, *edtMailToSubject;
    QComboBox *cmbLinkType;
    GlyphButton *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;

private:
    InsertLinkValues Values() const;
    void LinkTypeChanged();
};
