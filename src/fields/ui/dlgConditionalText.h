#pragma once
// "Insert Conditional Text": builds a conditional-text block (text shown only
// when a field matches a value) without typing its tokens.
#include "fields/FieldDialogRules.h"
#include "shared/ui/KDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TsitBitBtn;

class TdlgConditionalText : public TKDialog {
    Q_OBJECT
public:
    explicit TdlgConditionalText(const QStringList &extraNames = {}, QWidget *parent = nullptr);

    // The block the entries build.
    QString ConditionalText() const;

    QLabel *lblDescription, *lblIfField, *lblThen, *lblElse;
    QComboBox *cmbField, *cmbEvaluator;
    QLineEdit *edtValue;
    QPlainTextEdit *memThen, *memElse;
    TsitBitBtn *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FieldChosen(int index);
    void EvaluatorChosen();
    QStringList m_extraNames;
};

// Runs the dialog; the built block on OK, empty otherwise.
QString ExecuteConditionalTextDialog(const QStringList &extraNames, QWidget *parent = nullptr);
