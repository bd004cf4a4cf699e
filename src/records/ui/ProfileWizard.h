#pragma once
// "Create Profile": the four-step wizard in which the user creates or edits a
// profile: name and identity, signature, rules, custom fields.
#include "records/ui/RecordWizard.h"

class QLabel;
class QListWidget;
class QRadioButton;
class SignatureEditorFrame;

class ProfileWizard : public RecordWizard {
    Q_OBJECT
public:
    explicit ProfileWizard(bool IsNew, QWidget *parent = nullptr);

    // Loads the current record of the Profiles table; false when it cannot.
    bool LoadFromCurrent();
    int ProfileIndex() const { return m_index; }
    // The encoded rules in their order.
    QStringList Rules() const;
    void AddRuleText(const QString &Encoded);

    // Handlers.
    void btnAddRuleClick();
    void btnEditRuleClick();
    void btnRemoveRuleClick();
    void lbxRulesDblClick();
    void SignatureEditorlnkOpenPlaininEditorClick();
    void SignatureEditorlnkOpenHTMLinEditorClick();
    void SignatureEditorlnkPreviewPlainClick();
    void SignatureEditorlnkPreviewHTMLClick();
    // The first page's checks; WithMessages false checks silently.
    bool ValidatePage0(bool WithMessages) const;

    QWidget *tab_1_Signatures, *tab_2_Rules, *tab_3_Custom_Fields;
    QLineEdit *edtReplyAddress, *edtFullName, *edtCompany, *edtWebSite;
    QLabel *lblReplyAddressWarning;
    SignatureEditorFrame *SignatureEditor;
    QListWidget *lbxRules;
    GlyphButton *btnAddRule, *btnEditRule, *btnRemoveRule;
    QRadioButton *rdbDefaultProfile, *rdbRulesProfile;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    bool CanFinishEarly() const override;
    void ShowHelp() override;
    bool FormCloseQuery(int result) override;
};
