#pragma once
// "Create Rule": the dialog in which one message rule is made or changed.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class RuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit RuleDialog(QWidget *parent = nullptr);

    // Shows an encoded rule; an empty text changes nothing.
    void SetRule(const QString &Text);
    // The encoded rule of the dialog's choices; empty when it is no valid rule.
    QString GetRule() const;
    // Shows the alternative values in place of the "More" link.
    void ShowMoreValues();
    bool MoreValuesShown() const;

    void btnOKClick();
    void btnHelpClick();

    QComboBox *cmbField = nullptr;
    QComboBox *cmbModifier = nullptr;
    QLineEdit *edtValue1 = nullptr;
    QLineEdit *edtValue2 = nullptr;
    QLineEdit *edtValue3 = nullptr;
    QLineEdit *edtValue4 = nullptr;
    QWidget *pnlTop = nullptr;
    QWidget *pnlMoreLink = nullptr;
    QLabel *lblMore = nullptr;
    QWidget *pnlMoreValues = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

private:
    void UpdateClientHeight();
};

// Shows the rule dialog on an encoded rule; on OK Text becomes the dialog's
// rule and the result is true.
bool EditRule(QString &Text);
// The encoded rule made in the dialog; empty when it was cancelled.
QString CreateRule();
