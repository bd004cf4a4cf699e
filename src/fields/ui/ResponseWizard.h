#pragma once
// "Create Response": the wizard in which a response is created, edited or
// copied, page by page: its type, the layout of the web-form messages it
// answers, its plain and HTML subjects and bodies, attachments, name and
// shortcut, rules, and the profiles and products it is relevant to. Finish
// stores it with SaveResponse.
#include "fields/Responses.h"
#include "fields/ui/TextItemWizard.h"

class QCheckBox;
class QComboBox;

class ResponseWizard : public TextItemWizard, public ResponseWizardHandle {
    Q_OBJECT
public:
    explicit ResponseWizard(QWidget *parent = nullptr);

    // ResponseWizardHandle
    void SetAsNew(bool AsNew) override { m_asNew = AsNew; }
    bool LoadCurrentResponse() override;
    void PrefillText(const QString &Subject, const QString &Body) override;
    void StartAndAdvance() override { StartOnSecondStep(); }
    bool Execute() override;

    bool CheckPage(int Page, bool Messages) override;
    // Reads the fields of the example message (Train).
    void Train();
    // The HTML body as it will be stored.
    QString HtmlBody() const { return EditorHtml(); }
    void SetHtmlBody(const QString &Html) { SetEditorHtml(Html); }

    // Page 0
    QWidget *tab_0_Response_Type;
    QRadioButton *rdbStandardEmail, *rdbWebFormReply;
    // Page 1
    QWidget *tab_1_Web_Form_Training;
    QPlainTextEdit *memWebFormExample;
    GlyphButton *btnPaste, *btnTrain;
    QComboBox *cmbTrainingDelimiter;
    // Page 2
    QWidget *tab_2_Web_Form_Format;
    QListWidget *lbxWebFormFields;
    GlyphButton *btnEditFieldList, *btnRetrain;
    QComboBox *cmbDelimiter, *cmbReplyEmail, *cmbReplyFullName;
    QLabel *lblReplyEmail, *lblReplyFullName;
    QCheckBox *chkWebFormSubject;
    QLineEdit *edtWebFormSubject;
    // Page 3
    QWidget *tab_3_Plain_Text;
    QLineEdit *edtPlainSubject;
    GlyphButton *btnPlainField;
    QLabel *lnkPlainReset;
    // Page 4
    QWidget *tab_4_HTML;
    QLineEdit *edtHTMLSubject;
    GlyphButton *btnHTMLField;
    QLabel *lnkHTMLReset;
    // Page 5
    QWidget *tab_5_Files;
    // Page 6
    QWidget *tab_6_Options;
    QCheckBox *chkAppendOriginalMsg;
    // Page 7
    QWidget *tab_7_Rules;
    QRadioButton *rdbRulesBayesian, *rdbRulesWebFormSubject, *rdbRulesAlways;
    QListWidget *lbxRules;
    GlyphButton *btnAddRule, *btnEditRule, *btnRemoveRule;
    // Page 8
    QWidget *tab_8_Profiles;
    // Page 9
    QWidget *tab_9_Products;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool FinishWizard() override;
    void ShowHelp() override;
    void PageShown(int page) override;
    QString PlainAsHtml() const override;
    void TakePlainTextAsHtml() override;
    void UpdateBodyControls() override;
    int FirstFinishingPage() const override;

private:
    void BuildPages();
    void TypeChanged();
    void RefreshReplyCombos();
    void ArriveOnRulesPage();
    QStringList Fields() const;
    QStringList Rules() const;
    QString StandardText() const;
    // "Edit Text" and "Preview" of the plain-text page, or with Html of the
    // HTML page.
    void EditBody(bool Html);
    void PreviewBody(bool Html);
    void AddRule();
    void EditSelectedRule();
    void AddRuleItem(const QString &Rule, int Row = -1);

    bool m_guessReplyFields = false;
};
