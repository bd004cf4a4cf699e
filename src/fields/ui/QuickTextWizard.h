#pragma once
// "Create Quick Text Item": the wizard in which a quick text is created,
// edited or copied: its type (text or files), its plain and HTML texts, its
// files, its options (name, folder, field, keywords, AutoText, shortcut,
// description) and the profiles and products it is relevant to. Finish
// stores it with SaveQuickText.
#include "fields/QuickTexts.h"
#include "fields/ui/TextItemWizard.h"

class QuickTextWizard : public TextItemWizard, public QuickTextWizardHandle {
    Q_OBJECT
public:
    explicit QuickTextWizard(QWidget *parent = nullptr);

    // QuickTextWizardHandle
    void SetPrefill(bool Prefill) override { m_asNew = Prefill; }
    bool LoadCurrentQuickText() override;
    void StartAndAdvance() override { StartOnSecondStep(); }
    void SetAutoText(const QString &Text) override;
    void SetPlainText(const QString &Text) override;
    void SetFolder(const QString &Folder) override;
    bool Execute() override;

    bool CheckPage(int Page, bool Messages) override;
    // The HTML fragment as it will be stored.
    QString HtmlFragment() const { return EditorHtml(); }
    void SetHtmlFragment(const QString &Fragment) { SetEditorHtml(Fragment); }

    // Page 0
    QWidget *tab_0_QT_Type;
    QRadioButton *rdbText, *rdbFiles;
    // Page 1
    QWidget *tab_1_Plain_Text;
    // Page 2
    QWidget *tab_2_HTML;
    // Page 3
    QWidget *tab_3_Files;
    // Page 4
    QWidget *tab_5_Options;
    QLineEdit *edtFolder, *edtField, *edtKeywords, *edtAutoText;
    GlyphButton *btnSelectFolder, *btnEditKeywords;
    // Page 5, 6
    QWidget *tab_6_Profiles, *tab_6_Products;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool FinishWizard() override;
    void ShowHelp() override;
    void PageShown(int page) override;
    QString PlainAsHtml() const override;
    int FirstFinishingPage() const override;

private:
    void BuildPages();
    void FilterAutoText();
};
