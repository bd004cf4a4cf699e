#pragma once
// "Select Field": the field picker. The user chooses a category, a field of
// it and, for a field that takes one, its parameter; the token is shown as
// it will be inserted.
#include "fields/FieldPicker.h"
#include "shared/ui/DialogBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QWidget;
class GlyphButton;

class SelectFieldDialog : public DialogBase {
    Q_OBJECT
public:
    // ExtraNames: web-form field names offered beside the fields; AllowStart:
    // whether START is listed.
    explicit SelectFieldDialog(const QStringList &ExtraNames = {}, bool AllowStart = false, QWidget *parent = nullptr);

    // The field of the token shown under "Selected Field:".
    PersonalizationField SelectedField() const;
    // The row of the field list that is selected; nullptr when none.
    const FieldPickerItem *SelectedItem() const;

    QLabel *lblDescription, *lblCategory, *lblSelectedField;
    QComboBox *cmbCategory;
    QListWidget *lstFields;
    // The parameter panels; at most one is visible.
    QWidget *pnlDate, *pnlAttachment, *pnlWebForm, *pnlFile, *pnlRegistry, *pnlIniFile;
    QComboBox *cmbDateDirection, *cmbDateUnit;
    QSpinBox *spnDateAmount, *spnAttachment;
    QLineEdit *edtWebFormField, *edtFileName;
    GlyphButton *btnSelectFile;
    QComboBox *cmbRegistryRoot;
    QLineEdit *edtRegistryFolder, *edtRegistryValue;
    QLineEdit *edtIniFile, *edtIniSection, *edtIniIdentity;
    GlyphButton *btnSelectIniFile;
    QLineEdit *edtSelectedField;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

    void done(int result) override;

protected:
    bool FormCloseQuery(int result) override;

private:
    void FillFieldList();
    void ComposeSelection();
    FieldPickerParameters Parameters() const;
    void SelectFile(QLineEdit *edit, const QString &filter);
    void FieldDoubleClicked();

    QStringList m_extraNames;
    bool m_allowStart;
    QuickTextPickerNames m_quickTexts;
    QVector<FieldPickerItem> m_items;
};

// Runs the picker; the chosen field, or an empty field when cancelled.
PersonalizationField SelectField(const QStringList &ExtraNames, bool AllowStart, QWidget *parent = nullptr);
