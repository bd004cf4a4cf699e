#pragma once
// "Set Database Field": one field, its new value and an optional condition
// for a change of all contacts selected in the main window. The caller reads
// the choice after OK and applies it to each contact.
#include "records/ContactFields.h"
#include "shared/ui/DialogBase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SpinEdit;
class GlyphButton;

class ContactFieldSetDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ContactFieldSetDialog(int SelectedCount, QWidget *parent = nullptr);

    QString GetFieldName() const;
    QString GetValue() const;
    // The operator of the evaluator; empty (after a message) when the
    // condition field does not take it.
    QString GetEvaluator() const;
    QString GetOnlyIfFieldName() const;
    QString GetOnlyIfValue() const;
    // All of the above as the bulk change takes them.
    ContactFieldSetRequest Request() const;

    QLabel *lblHeading;
    QComboBox *cmbField;
    QLineEdit *edtValueString;
    QDateEdit *dtValueDate;
    SpinEdit *spnValueInteger;
    QComboBox *cmbValueBoolean;
    QCheckBox *chkAppendData;
    QPushButton *btnNewField;
    QCheckBox *chkOnlyIf;
    QComboBox *cmbOnlyIfField, *cmbOnlyIfEvaluator;
    QLineEdit *edtOnlyIfValueString;
    QDateEdit *dtOnlyIfValueDate;
    SpinEdit *spnOnlyIfValueInteger;
    QComboBox *cmbOnlyIfValueBoolean;
    GlyphButton *btnOK, *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery(int result) override;
    void done(int result) override;

private:
    struct Editors {
        QLineEdit *Text;
        QDateEdit *Date;
        SpinEdit *Integer;
        QComboBox *Boolean;
    };
    void FormShow();
    void FieldChosen();
    void OnlyIfFieldChosen();
    void OnlyIfToggled();
    void NewFieldClick();
    static void ShowEditorFor(const QString &FieldName, const Editors &E);
    static QString EditorValue(const QString &FieldName, const Editors &E);
    static bool SetEditorValue(const QString &FieldName, const Editors &E, const QString &Value);
    QList<QWidget *> ValueEditorsList() const;
    Editors ValueEditors() const;
    Editors OnlyIfEditors() const;
    int m_selectedCount;
};
