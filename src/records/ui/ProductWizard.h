#pragma once
// "Create Product": the two-step wizard in which the user creates or edits a
// product: name, description and search keywords, then web page, image and
// custom fields. The product is written on Finish only.
#include "records/ui/RecordWizard.h"

class QLabel;
class QListWidget;

class ProductWizard : public RecordWizard {
    Q_OBJECT
public:
    explicit ProductWizard(bool IsNew, QWidget *parent = nullptr);
    ~ProductWizard() override;

    // Loads the current record of the Products table; false when it cannot.
    bool LoadFromCurrent();
    int ProductIndex() const { return m_index; }
    QStringList Keywords() const;

    // Handlers.
    void btnAddKeywordClick();
    void btnEditKeywordClick();
    void btnDeleteKeywordClick();
    void btnSelectFolderClick();
    void edtNameExit();
    // The pages' checks; WithMessages false checks silently.
    bool ValidatePage0(bool WithMessages) const;
    bool ValidatePage1(bool WithMessages) const;

    QWidget *tab_1_Custom_Fields;
    QLabel *lblKeywords;
    QListWidget *lbxKeywords;
    GlyphButton *btnAddKeyword, *btnEditKeyword, *btnDeleteKeyword;
    QLineEdit *edtProductPage, *edtProductImage;
    GlyphButton *btnSelectFolder;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    bool CanFinishEarly() const override;
    void ShowHelp() override;

private:
    // The image dialog's folder: the current image's folder, else the
    // default image folder, when it exists.
    QString ImageFolder() const;
    void AddNameAsKeyword();
};
