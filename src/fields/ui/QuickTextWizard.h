#pragma once
// "Create Quick Text Item": the wizard in which a quick text is created,
// edited or copied: its type (text or files), its plain and HTML texts, its
// files, its options (name, folder, field, keywords, AutoText, shortcut,
// description) and the profiles and products it is relevant to. Finish
// stores it with SaveQuickText.
#include "fields/QuickTexts.h"
#include "shared/ui/WizardDialog.h"

class HtmlEditor;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

class QuickTextWizard : public WizardDialog, public QuickTextWizardHandle {
    Q_OBJECT
public:
    explicit QuickTextWizard(QWidget *parent = nullptr);

    // QuickTextWizardHandle
    void SetPrefill(bool Prefill) override { m_asNew = Prefill; }
    bool LoadCurrentQuickText() override;
    void StartAndAdvance() override;
    void SetAutoText(const QString &Text) override;
    void SetPlainText(const QString &Text) override;
    void SetFolder(const QString &Folder) override;
    bool Execute() override;

    bool CheckPage(int Page, bool Messages);
    // The HTML fragment as it will be stored.
    QString HtmlFragment() const;
    void SetHtmlFragment(const QString &Fragment);
    void CreateHtmlEditor();

    // Page 0
    QWidget *tab_0_QT_Type;
    QRadioButton *rdbText, *rdbFiles;
    // Page 1
    QWidget *tab_1_Plain_Text;
    QRadioButton *rdbPlainText, *rdbPlainTextDisabled;
    QPlainTextEdit *memPlainText;
    QLabel *lnkPlainPreview, *lnkPlainEdit;
    // Page 2
    QWidget *tab_2_HTML;
    QRadioButton *rdbHTMLUseDefault, *rdbHTML, *rdbHTMLDisabled;
    QWidget *pnlHTMLEditor;
    HtmlEditor *HTMLEditor = nullptr;
    QLabel *lnkHTMLPreview, *lnkHTMLEdit;
    // Page 3
    QWidget *tab_3_Files;
    QListWidget *lbxFiles;
    GlyphButton *btnAddFiles, *btnAddCustomFile, *btnModifyFile, *btnRemoveFile;
    // Page 4
    QWidget *tab_5_Options;
    QLineEdit *edtName, *edtFolder, *edtField, *edtKeywords, *edtAutoText;
    GlyphButton *btnSelectFolder, *btnEditKeywords;
    QKeySequenceEdit *hkyShortcut;
    QPlainTextEdit *memDescription;
    // Page 5, 6
    QWidget *tab_6_Profiles, *tab_6_Products;
    QRadioButton *rdbAllProfiles, *rdbSpecifyProfiles;
    QListWidget *cbxProfiles;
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
    void UpdateBodyControls();
    void FilterAutoText();
    QStringList Files() const;
    QString PlainAsFragment() const;

    bool m_asNew = false;
    int m_editedIndex = -1;
    bool m_htmlReady = false;
    QString m_lastHtml;
    QString m_pendingHtml;
};
