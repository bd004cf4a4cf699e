#pragma once
// "Create Response": the wizard in which a response is created, edited or
// copied, page by page: its type, the layout of the web-form messages it
// answers, its plain and HTML subjects and bodies, attachments, name and
// shortcut, rules, and the profiles and products it is relevant to. Finish
// stores it with SaveResponse.
#include "fields/Responses.h"
#include "shared/ui/WizardDialog.h"

class HtmlEditor;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QVBoxLayout;

class ResponseWizard : public WizardDialog, public ResponseWizardHandle {
    Q_OBJECT
public:
    explicit ResponseWizard(QWidget *parent = nullptr);

    // ResponseWizardHandle
    void SetAsNew(bool AsNew) override { m_asNew = AsNew; }
    bool LoadCurrentResponse() override;
    void PrefillText(const QString &Subject, const QString &Body) override;
    void StartAndAdvance() override;
    bool Execute() override;

    // Checks a page; with Messages the user is told why it fails.
    bool CheckPage(int Page, bool Messages);
    // Reads the fields of the example message (Train).
    void Train();
    // The HTML body as it will be stored.
    QString HtmlBody() const;
    void SetHtmlBody(const QString &Html);
    // Creates the HTML editor (it starts the browser engine); called when the
    // HTML page is first shown.
    void CreateHtmlEditor();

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
    QRadioButton *rdbPlainText, *rdbPlainTextDisabled;
    QLineEdit *edtPlainSubject;
    GlyphButton *btnPlainField;
    QPlainTextEdit *memPlainText;
    QLabel *lnkPlainPreview, *lnkPlainEdit, *lnkPlainReset;
    // Page 4
    QWidget *tab_4_HTML;
    QRadioButton *rdbHTMLUseDefault, *rdbHTML, *rdbHTMLDisabled;
    QLineEdit *edtHTMLSubject;
    GlyphButton *btnHTMLField;
    QWidget *pnlHTMLEditor;
    HtmlEditor *HTMLEditor = nullptr;
    QLabel *lnkHTMLPreview, *lnkHTMLEdit, *lnkHTMLReset;
    // Page 5
    QWidget *tab_5_Files;
    QListWidget *lbxFiles;
    GlyphButton *btnAddFiles, *btnAddCustomFile, *btnModifyFile, *btnRemoveFile;
    // Page 6
    QWidget *tab_6_Options;
    QLineEdit *edtName;
    QPlainTextEdit *memDescription;
    QKeySequenceEdit *hkyShortcut;
    QCheckBox *chkAppendOriginalMsg;
    // Page 7
    QWidget *tab_7_Rules;
    QRadioButton *rdbRulesBayesian, *rdbRulesWebFormSubject, *rdbRulesAlways;
    QListWidget *lbxRules;
    GlyphButton *btnAddRule, *btnEditRule, *btnRemoveRule;
    // Page 8
    QWidget *tab_8_Profiles;
    QRadioButton *rdbAllProfiles, *rdbSpecifyProfiles;
    QListWidget *cbxProfiles;
    // Page 9
    QWidget *tab_9_Products;
    QRadioButton *rdbNotProduct, *rdbAnyProduct, *rdbSpecifiedProducts;
    QListWidget *cbxProducts;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    bool CanFinishEarly() const override;
    void ShowHelp() override;
    void PageShown(int page) override;
    bool FormCloseQuery(int result) override;

private:
    void BuildPages();
    void TypeChanged();
    void RefreshReplyCombos();
    void UpdateBodyControls();
    void TakePlainTextAsHtml();
    void ArriveOnHtmlPage();
    void ArriveOnRulesPage();
    QStringList Fields() const;
    QStringList Files() const;
    QStringList Rules() const;
    QString StandardText() const;
    void AddFiles(const QStringList &Files);
    void ModifyFile();
    void OpenFileEntry(const QString &Entry);
    void AddRule();
    void EditSelectedRule();
    void AddRuleItem(const QString &Rule, int Row = -1);

    bool m_asNew = false;
    int m_editedIndex = -1;
    bool m_guessReplyFields = false;
    bool m_htmlReady = false;
    QString m_lastHtml;
    QString m_pendingHtml;
};
