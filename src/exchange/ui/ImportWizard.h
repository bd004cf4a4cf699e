#pragma once
// The import wizard: what to import (responses, quick texts, contacts or
// messages), from one multi-column file (CSV, tab-separated text, an Excel
// workbook) whose columns are mapped to fields, or from every file of a
// folder; the options, profiles and products; then the import itself
// (MultiColumnImport, FolderImport). ImportService shows it for the
// program's Import command, a file named on the command line and the setup
// wizard's import of quick texts.

#include "exchange/ImportChoices.h"
#include "exchange/MultiColumnImport.h"
#include "exchange/ui/RecordExchangeWizard.h"
#include "settings/SubsystemServices.h"

class ImportMappingPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

class ImportWizard : public RecordExchangeWizard {
    Q_OBJECT
public:
    explicit ImportWizard(QWidget *parent = nullptr);

    // Set by the caller before showing: opened by the setup wizard for quick
    // texts (no first page, the kind stays Quick Text, no question at the end).
    bool FromSetupWizard = false;

    int GetImportKind() const;
    const QStringList &HeaderRow() const { return m_content.HeaderRow; }
    const QStringList &FirstRow() const { return m_content.FirstRow; }
    QChar Delimiter() const { return m_content.Delimiter; }
    ImportMappingPanel *MappingPanel() const { return m_mapping; }

    void PrepareKind();
    // Chooses the kind on the first page, as a click on its button does.
    void SelectKind(int Kind);
    void LoadDefaults();
    void SaveDefaults();
    // Loads the file named in the file box and builds the mapping; false
    // (after telling the user) when it cannot be loaded or is blank. A text
    // file is read with Delimiter, or with the one told from its first
    // records when it is null.
    bool FileChange(QChar Delimiter = QChar());

    // Handlers.
    void FormShow() override;
    void rdbImportKindClick();
    void rdbImportFromFileClick();
    void edtImportFromFileChange();
    void btnImportFromFileClick();
    void btnImportFromFolderClick();
    void cmbImportFormatChange();
    void cmbDelimiterChange();
    void btnSelectQTFolderClick();
    void btnEditQTKeywordsClick();

    QWidget *tab_0_Import_What, *tab_1_File_Or_Folder, *tab_2_Map_Fields, *tab_3_Options, *tab_4_Profiles,
        *tab_5_Products;
    // Page 0
    QRadioButton *rdbImportResponses, *rdbImportQuickText, *rdbImportContacts, *rdbImportMessages;
    // Page 1
    QRadioButton *rdbImportFromFile, *rdbImportFromFolder;
    QLineEdit *edtImportFromFile, *edtImportFromFolder;
    GlyphButton *btnImportFromFile, *btnImportFromFolder;
    QCheckBox *chkImportSubfolders;
    QLabel *lblImportFolderTypes;
    // Page 2 (a text file only): what separates its columns.
    QLabel *lblDelimiter;
    QComboBox *cmbDelimiter;
    // Page 3
    QLabel *lblQuickTextOptions, *lblQTFolder, *lblQTKeywords, *lblQTOptions;
    QLineEdit *edtQTFolder, *edtQTKeywords;
    GlyphButton *btnSelectQTFolder, *btnEditQTKeywords;
    QLabel *lblDuplicateAction;
    QComboBox *cmbDuplicateAction;
    QLabel *lblImportFormat;
    QComboBox *cmbImportFormat;
    // Page 4
    QRadioButton *rdbAllProfiles, *rdbSpecifyProfiles;
    QListWidget *cbxProfiles;
    // Page 5
    QRadioButton *rdbNotProduct, *rdbAnyProduct, *rdbSpecifiedProducts;
    QListWidget *cbxProducts;

protected:
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    void ShowHelp() override;
    void PageShown(int page) override;
    // The file and folder boxes: entered, their whole text is selected.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString FolderFilter() const;
    // The box of the source chosen, focused with its text selected: what
    // the user types is the path, not an addition to the one remembered.
    void FocusSourceBox();
    bool ProfilesFromSource() const;
    bool ProductsFromSource() const;
    void UpdateSourceControls();
    void UpdateQuickTextOptions();
    int RunImport();

    ImportMappingPanel *m_mapping = nullptr;
    ImportFileContent m_content;
    bool m_fileLoaded = false;
    // The choices kept from the last import, for the kind it was of: that
    // kind, whenever it is chosen, shows them again.
    ImportDefaults m_kept;
};

// Puts what the main window asks for into the wizard before it shows: the
// file, or the folder with its sub-folder choice, and the setup wizard's mode.
void PresetImportWizard(ImportWizard &Wizard, const ImportExportServices::ImportPreset &Preset);

// The program's import wizard behind Services().importWizard.
class ImportService : public ImportExportServices {
public:
    int RunImportWizard(const ImportPreset &preset) override;
};
