#pragma once
// The export wizard (and, with its print flag, the print wizard): which
// records, to a file or a folder, which fields; the writing itself is
// ExportRecordsToFile / ExportRecordsToFolder.

#include "exchange/ExportRecords.h"
#include "exchange/ui/RecordExchangeWizard.h"
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QRadioButton;
class QStackedWidget;
class GlyphButton;

class ExportWizard : public RecordExchangeWizard {
    Q_OBJECT
public:
    explicit ExportWizard(QWidget *parent = nullptr);

    // Set by the caller before showing: print instead of export, and the
    // main window's mode (the shown records may be exported in modes 4 and 5).
    bool PrintMode = false;
    int MainMode = -1;
    // Shows the print dialog for Printer; false when cancelled. Tests
    // replace it to print into a PDF file.
    std::function<bool(QPrinter &printer)> RunPrintDialog;

    int ImportKind() const;
    void PrepareKind();
    void LoadDefaults();
    void SaveDefaults();
    QStringList CheckedFieldCodes() const;
    int SelectedFolderFormat() const;
    // Prints the lines once per copy asked for.
    PrintOutcome PrintLines(const QStringList &Lines, const QString &Title);

    // Handlers.
    void FormShow() override;
    void btnNextClick();
    void btnPreviousClick();
    void btnCancelClick();
    void btnHelpClick();
    void rdbExportMessagesClick();
    void rdbExportToFileClick();
    void edtExportToFileChange();
    void edtExportToFolderChange();
    void cmbExportFormatChange();
    void btnExportToFileClick();
    void btnExportToFolderClick();
    void btnUpClick();
    void btnDownClick();
    void lnkSelectAllProfClick();
    void lnkDeselectAllProfClick();

    QWidget *tab_0_Export_What, *tab_1_File_Or_Folder, *tab_2_Choose_Fields;
    // Page 0
    QLabel *lblExportWhat;
    QRadioButton *rdbExportResponses, *rdbExportQuickText, *rdbExportContacts, *rdbExportMessages;
    QLabel *lblOptions;
    QCheckBox *chkCurrentRecords;
    // Page 1
    QRadioButton *rdbExportToFile, *rdbExportToFolder;
    QLineEdit *edtExportToFile, *edtExportToFolder;
    GlyphButton *btnExportToFile, *btnExportToFolder;
    QCheckBox *chkReplicateFolderTree;
    QLabel *lblExportFormat;
    QComboBox *cmbExportFormat;
    QLabel *lblWarning1, *lblWarning2;
    // Page 2
    QLabel *lblFields;
    QListWidget *cbxFields;
    QLabel *lnkSelectAllProf, *lnkDeselectAllProf;
    GlyphButton *btnUp, *btnDown;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    void ShowHelp() override;

private:
    bool CheckPage(int page);
    bool Finish();
    void UpdateTargetControls();
    bool m_settingFileName = false;
};

// Shows the export (or print) wizard modally over Parent; its modal result.
int ShowExportWizard(QWidget *Parent, bool PrintMode, int MainMode);
