#pragma once
// "Insert Conditional Text": builds a conditional-text block (text shown only
// when a field matches a value) without typing its tokens.
#include "fields/FieldDialogRules.h"
#include "shared/ui/DialogBase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class GlyphButton;

class ConditionalTextDialog : public DialogBase {
    Q_OBJECT
public:
    explicit ConditionalTextDialog(const QStringList &extraNames = {}, QWidget *parent = nullptr);

    // The block the entries build.
    QString ConditionalText() const;

    QLabel *lblDescription, *lblIfField, *lblThen, *lblElse;
    QComboBox *cmbField, *cmbEvaluator;
    // The value controls; the field's type in the contact table picks one.
    QLineEdit *edtValue;
    QDateEdit *dtpValue;
    QSpinBox *spnValue;
    QComboBox *cmbValue;
    QPlainTextEdit *memThen, *memElse;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FieldChosen(int index);
    void ShowValueControl();
    void EvaluatorChosen();
    QString ValueText() const;
    QStringList m_extraNames;
    ConditionValueKind m_valueKind = ConditionValueKind::Text;
    QString m_lastFieldText; // the field before "Other..." was chosen
};

// Runs the dialog; the built block on OK, empty otherwise.
QString ExecuteConditionalTextDialog(const QStringList &extraNames, QWidget *parent = nullptr);
