#include "exchange/ui/ImportWizard.h"
#include "exchange/FolderImport.h"
#include "exchange/ui/ImportMappingPanel.h"
#include "fields/QuickTexts.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/CheckListRoutines.h"
#include "shared/ui/EditEntriesDialog.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const Routine kFileChange("FileChange");

QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *l = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption), parent), name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

QLabel *Explanation(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setIndent(20);
    return l;
}

// A check list of records: the name shown, the record's Index kept.
void FillRecordList(QListWidget *box, const QStringList &indexes, QString (*name)(int))
{
    for (const QString &index : indexes) {
        auto *item = new QListWidgetItem(name(index.toInt()), box);
        item->setData(Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList CheckedIndexes(const QListWidget *box)
{
    QStringList indexes;
    for (int i = 0; i < box->count(); ++i)
        if (box->item(i)->checkState() == Qt::Checked)
            indexes << box->item(i)->data(Qt::UserRole).toString();
    return indexes;
}

// The page of a check list of profiles or products with its radio buttons.
QWidget *CheckListPage(QWidget *parent, const char *name, const QList<QRadioButton *> &choices, QListWidget *&list,
                       const char *listName)
{
    auto *page = Named(new QWidget(parent), name);
    auto *l = new QVBoxLayout(page);
    for (QRadioButton *r : choices) {
        r->setParent(page);
        l->addWidget(r);
    }
    list = Named(new QListWidget(page), listName);
    l->addWidget(list, 1);
    auto *links = new QHBoxLayout;
    QLabel *all = Link(QStringLiteral("Select All"), "lnkSelectAll", page);
    QLabel *none = Link(QStringLiteral("Deselect All"), "lnkDeselectAll", page);
    links->addWidget(all);
    links->addWidget(none);
    links->addStretch(1);
    l->addLayout(links);
    QListWidget *box = list;
    QObject::connect(all, &QLabel::linkActivated, page, [box] { CheckListCheckAll(box); });
    QObject::connect(none, &QLabel::linkActivated, page, [box] { CheckListUncheckAll(box); });
    return page;
}
} // namespace

ImportWizard::ImportWizard(QWidget *parent) : RecordExchangeWizard(parent)
{
    setObjectName(QStringLiteral("dlgImport"));
    setWindowTitle(QStringLiteral("Import Wizard"));

    // Page 0: what to import.
    tab_0_Import_What = Named(new QWidget(pgcWiz), "tab_0_Import_What");
    {
        auto *l = new QVBoxLayout(tab_0_Import_What);
        l->addWidget(new QLabel(QStringLiteral("What are you importing?"), tab_0_Import_What));
        rdbImportResponses = Named(new QRadioButton(QStringLiteral("Responses"), tab_0_Import_What), "rdbImportResponses");
        rdbImportQuickText = Named(new QRadioButton(QStringLiteral("Quick Text"), tab_0_Import_What), "rdbImportQuickText");
        rdbImportContacts = Named(new QRadioButton(QStringLiteral("Contacts"), tab_0_Import_What), "rdbImportContacts");
        rdbImportMessages = Named(new QRadioButton(QStringLiteral("Messages"), tab_0_Import_What), "rdbImportMessages");
        const QStringList explanations{
            QStringLiteral("Responses from Vandor Relay response files, HTML or text files, or a spreadsheet or CSV file "
                           "with a response on each row."),
            QStringLiteral("Quick Text items from Vandor Relay quick text files, HTML or text files, or a spreadsheet "
                           "or CSV file."),
            QStringLiteral("Contacts (e-mail addresses with names and details) from a spreadsheet, a CSV file exported "
                           "by another program, or Vandor Relay contact files."),
            QStringLiteral("Messages into the Mail History from message files or a spreadsheet or CSV file."),
        };
        int i = 0;
        for (QRadioButton *r : {rdbImportResponses, rdbImportQuickText, rdbImportContacts, rdbImportMessages}) {
            l->addWidget(r);
            l->addWidget(Explanation(explanations[i++], tab_0_Import_What));
            connect(r, &QRadioButton::clicked, this, &ImportWizard::rdbImportKindClick);
        }
        rdbImportResponses->setChecked(true);
        l->addStretch(1);
    }
    AddPage(tab_0_Import_What);

    // Page 1: a file or a folder.
    tab_1_File_Or_Folder = Named(new QWidget(pgcWiz), "tab_1_File_Or_Folder");
    {
        auto *g = new QGridLayout(tab_1_File_Or_Folder);
        rdbImportFromFile =
            Named(new QRadioButton(QStringLiteral("Import from a File"), tab_1_File_Or_Folder), "rdbImportFromFile");
        edtImportFromFile = Named(new QLineEdit(tab_1_File_Or_Folder), "edtImportFromFile");
        btnImportFromFile = NamedButton(QStringLiteral("Select..."), "btnImportFromFile", tab_1_File_Or_Folder);
        rdbImportFromFolder = Named(new QRadioButton(QStringLiteral("Import All Files from a Folder"),
                                                     tab_1_File_Or_Folder),
                                    "rdbImportFromFolder");
        lblImportFolderTypes = Named(new QLabel(tab_1_File_Or_Folder), "lblImportFolderTypes");
        lblImportFolderTypes->setWordWrap(true);
        edtImportFromFolder = Named(new QLineEdit(tab_1_File_Or_Folder), "edtImportFromFolder");
        btnImportFromFolder = NamedButton(QStringLiteral("Select..."), "btnImportFromFolder", tab_1_File_Or_Folder);
        chkImportSubfolders =
            Named(new QCheckBox(QStringLiteral("Include all Sub-Folders"), tab_1_File_Or_Folder), "chkImportSubfolders");
        auto *fileTypes = new QLabel(QStringLiteral("Supported File Types: Microsoft Excel Files (*.xls), Comma "
                                                    "Separated Files (*.csv, *.txt)"),
                                     tab_1_File_Or_Folder);
        fileTypes->setWordWrap(true);
        g->addWidget(rdbImportFromFile, 0, 0, 1, 3);
        g->addWidget(fileTypes, 1, 1, 1, 2);
        g->addWidget(edtImportFromFile, 2, 1);
        g->addWidget(btnImportFromFile, 2, 2);
        g->setRowMinimumHeight(3, 12);
        g->addWidget(rdbImportFromFolder, 4, 0, 1, 3);
        g->addWidget(lblImportFolderTypes, 5, 1, 1, 2);
        g->addWidget(edtImportFromFolder, 6, 1);
        g->addWidget(btnImportFromFolder, 6, 2);
        g->addWidget(chkImportSubfolders, 7, 1, 1, 2);
        g->setColumnMinimumWidth(0, 20);
        g->setColumnStretch(1, 1);
        g->setRowStretch(8, 1);
        connect(rdbImportFromFile, &QRadioButton::clicked, this, &ImportWizard::rdbImportFromFileClick);
        connect(rdbImportFromFolder, &QRadioButton::clicked, this, &ImportWizard::rdbImportFromFileClick);
        connect(edtImportFromFile, &QLineEdit::textChanged, this, &ImportWizard::edtImportFromFileChange);
        connect(btnImportFromFile, &QPushButton::clicked, this, &ImportWizard::btnImportFromFileClick);
        connect(btnImportFromFolder, &QPushButton::clicked, this, &ImportWizard::btnImportFromFolderClick);
        rdbImportFromFile->setChecked(true);
        edtImportFromFile->installEventFilter(this);
        edtImportFromFolder->installEventFilter(this);
    }
    AddPage(tab_1_File_Or_Folder);

    // Page 2: the mapping.
    tab_2_Map_Fields = Named(new QWidget(pgcWiz), "tab_2_Map_Fields");
    {
        auto *l = new QVBoxLayout(tab_2_Map_Fields);
        l->setContentsMargins(0, 0, 0, 0);
        auto *delimiter = new QHBoxLayout;
        lblDelimiter = Named(new QLabel(QStringLiteral("Columns separated by:"), tab_2_Map_Fields), "lblDelimiter");
        cmbDelimiter = Named(new QComboBox(tab_2_Map_Fields), "cmbDelimiter");
        cmbDelimiter->addItem(QStringLiteral("Comma"), QChar(QLatin1Char(',')));
        cmbDelimiter->addItem(QStringLiteral("Semicolon"), QChar(QLatin1Char(';')));
        cmbDelimiter->addItem(QStringLiteral("Tab"), QChar(QLatin1Char('\t')));
        lblDelimiter->setBuddy(cmbDelimiter);
        delimiter->addWidget(lblDelimiter);
        delimiter->addWidget(cmbDelimiter);
        delimiter->addStretch(1);
        l->addLayout(delimiter);
        m_mapping = new ImportMappingPanel(tab_2_Map_Fields);
        l->addWidget(m_mapping, 1);
        connect(cmbDelimiter, &QComboBox::activated, this, &ImportWizard::cmbDelimiterChange);
    }
    AddPage(tab_2_Map_Fields);

    // Page 3: options.
    tab_3_Options = Named(new QWidget(pgcWiz), "tab_3_Options");
    {
        auto *g = new QGridLayout(tab_3_Options);
        lblQuickTextOptions = Named(new QLabel(QStringLiteral("Quick Text Options"), tab_3_Options), "lblQuickTextOptions");
        QFont bold = lblQuickTextOptions->font();
        bold.setBold(true);
        lblQuickTextOptions->setFont(bold);
        lblQTFolder = Named(new QLabel(QStringLiteral("Quick Text Folder:"), tab_3_Options), "lblQTFolder");
        edtQTFolder = Named(new QLineEdit(tab_3_Options), "edtQTFolder");
        btnSelectQTFolder = NamedButton(QStringLiteral("Select..."), "btnSelectQTFolder", tab_3_Options);
        lblQTKeywords = Named(new QLabel(QStringLiteral("Keywords:"), tab_3_Options), "lblQTKeywords");
        edtQTKeywords = Named(new QLineEdit(tab_3_Options), "edtQTKeywords");
        btnEditQTKeywords = NamedButton(QStringLiteral("Edit..."), "btnEditQTKeywords", tab_3_Options);
        lblQTOptions = Named(new QLabel(QStringLiteral("(These options are used for every item imported)"),
                                        tab_3_Options),
                             "lblQTOptions");
        lblDuplicateAction = Named(new QLabel(QStringLiteral("When an identical item already exists:"), tab_3_Options),
                                   "lblDuplicateAction");
        cmbDuplicateAction = Named(new QComboBox(tab_3_Options), "cmbDuplicateAction");
        lblImportFormat = Named(new QLabel(QStringLiteral("Import files of type:"), tab_3_Options), "lblImportFormat");
        cmbImportFormat = Named(new QComboBox(tab_3_Options), "cmbImportFormat");
        g->addWidget(lblQuickTextOptions, 0, 0, 1, 3);
        g->addWidget(lblQTFolder, 1, 0);
        g->addWidget(edtQTFolder, 1, 1);
        g->addWidget(btnSelectQTFolder, 1, 2);
        g->addWidget(lblQTKeywords, 2, 0);
        g->addWidget(edtQTKeywords, 2, 1);
        g->addWidget(btnEditQTKeywords, 2, 2);
        g->addWidget(lblQTOptions, 3, 1, 1, 2);
        g->setRowMinimumHeight(4, 12);
        g->addWidget(lblDuplicateAction, 5, 0, 1, 3);
        g->addWidget(cmbDuplicateAction, 6, 0, 1, 3);
        g->setRowMinimumHeight(7, 12);
        g->addWidget(lblImportFormat, 8, 0, 1, 3);
        g->addWidget(cmbImportFormat, 9, 0, 1, 3);
        g->setColumnStretch(1, 1);
        g->setRowStretch(10, 1);
        connect(cmbImportFormat, &QComboBox::currentIndexChanged, this, &ImportWizard::cmbImportFormatChange);
        connect(btnSelectQTFolder, &QPushButton::clicked, this, &ImportWizard::btnSelectQTFolderClick);
        connect(btnEditQTKeywords, &QPushButton::clicked, this, &ImportWizard::btnEditQTKeywordsClick);
    }
    AddPage(tab_3_Options);

    // Pages 4 and 5: profiles and products.
    rdbAllProfiles = Named(new QRadioButton(QStringLiteral("This item is relevant for all Profiles")), "rdbAllProfiles");
    rdbSpecifyProfiles = Named(new QRadioButton(QStringLiteral("This item is only relevant for the following Profiles:")),
                               "rdbSpecifyProfiles");
    tab_4_Profiles = CheckListPage(pgcWiz, "tab_4_Profiles", {rdbAllProfiles, rdbSpecifyProfiles}, cbxProfiles,
                                   "cbxProfiles");
    rdbAllProfiles->setChecked(true);
    AddPage(tab_4_Profiles);
    rdbNotProduct = Named(new QRadioButton(QStringLiteral("This item is not relevant to any specific Product")),
                          "rdbNotProduct");
    rdbAnyProduct = Named(new QRadioButton(QStringLiteral("This item is relevant to any Product")), "rdbAnyProduct");
    rdbSpecifiedProducts = Named(new QRadioButton(QStringLiteral("This item is only relevant to the following Products:")),
                                 "rdbSpecifiedProducts");
    tab_5_Products = CheckListPage(pgcWiz, "tab_5_Products", {rdbNotProduct, rdbAnyProduct, rdbSpecifiedProducts},
                                   cbxProducts, "cbxProducts");
    rdbNotProduct->setChecked(true);
    AddPage(tab_5_Products);

    QStringList profiles, products;
    GetProfileIndexList(profiles);
    GetProductList(products, false);
    FillRecordList(cbxProfiles, profiles, [](int i) { return GetProfileName(i); });
    FillRecordList(cbxProducts, products, [](int i) { return GetProductName(i); });

    LoadDefaults();
    SetActivePage(ipWhat);
    // Wide enough for the mapping grid to show an e-mail address whole as its
    // example and the destinations beside their "Specify..." buttons.
    resize(720, 440);
}

int ImportWizard::GetImportKind() const
{
    return ChosenKind(rdbImportQuickText, rdbImportContacts, rdbImportMessages);
}

QString ImportWizard::FolderFilter() const { return ImportFormatFilter(cmbImportFormat->currentText()); }

bool ImportWizard::ProfilesFromSource() const
{
    return rdbImportFromFile->isChecked() ? m_mapping->Mapping.ProfilesMapped() : IsRecordFileFilter(FolderFilter());
}

bool ImportWizard::ProductsFromSource() const
{
    return rdbImportFromFile->isChecked() ? m_mapping->Mapping.ProductsMapped() : IsRecordFileFilter(FolderFilter());
}

QVector<int> ImportWizard::PageSequence() const
{
    ImportPageChoices c;
    c.SetupWizard = FromSetupWizard;
    c.FromFile = rdbImportFromFile->isChecked();
    c.Kind = GetImportKind();
    c.MultipleProfiles = Options().HasMultipleProfiles();
    c.GuessProducts = Options().GuessProductsEnabled();
    c.ProfilesFromSource = ProfilesFromSource();
    c.ProductsFromSource = ProductsFromSource();
    return ImportPageSequence(c);
}

QString ImportWizard::StepCaption() const { return QStringLiteral("Import into Vandor Relay (Step %1 of %2)"); }

QString ImportWizard::PageHeading(int page) const
{
    switch (page) {
    case ipWhat: return QStringLiteral("Import into Vandor Relay");
    case ipFileOrFolder: return QStringLiteral("Specify Import File or Folder");
    case ipMapFields: return QStringLiteral("Map Fields in Import File");
    case ipOptions: return QStringLiteral("Import Options");
    case ipProfiles: return QStringLiteral("Relevant Profiles");
    default: return QStringLiteral("Relevant Products");
    }
}

void ImportWizard::ShowHelp() { ShowHelpTopic(HelpTopics::ImportWizard); }

void ImportWizard::rdbImportKindClick()
{
    m_kindPrepared = false;
    m_fileLoaded = false;
    PrepareKind();
    UpdateStep();
}

void ImportWizard::SelectKind(int Kind)
{
    if (Kind == GetImportKind())
        return;
    QRadioButton *kinds[] = {rdbImportResponses, rdbImportQuickText, rdbImportContacts, rdbImportMessages};
    kinds[qBound(0, Kind, 3)]->setChecked(true);
    rdbImportKindClick();
}

void ImportWizard::PrepareKind()
{
    const int kind = GetImportKind();
    m_mapping->Mapping.Kind = kind;
    lblImportFolderTypes->setText(ImportFolderLabel(kind));
    {
        const QSignalBlocker block(cmbImportFormat);
        cmbImportFormat->clear();
        cmbImportFormat->addItems(ImportFolderFormats(kind));
        cmbImportFormat->setCurrentIndex(0);
        if (kind == m_kept.ImportType && m_kept.ImportFormat >= 0)
            cmbImportFormat->setCurrentIndex(qBound(0, m_kept.ImportFormat, cmbImportFormat->count() - 1));
    }
    cmbDuplicateAction->clear();
    for (int action : ImportDuplicateActions(kind))
        cmbDuplicateAction->addItem(ImportDuplicateActionCaption(action), action);
    cmbDuplicateAction->setCurrentIndex(cmbDuplicateAction->count() - 1);
    if (kind == m_kept.ImportType && m_kept.DuplicateAction >= 0)
        cmbDuplicateAction->setCurrentIndex(qBound(0, m_kept.DuplicateAction, cmbDuplicateAction->count() - 1));
    cmbDuplicateAction->setEnabled(kind != ikHistory);
    lblDuplicateAction->setEnabled(kind != ikHistory);
    m_kindPrepared = true;
    UpdateQuickTextOptions();
}

void ImportWizard::UpdateSourceControls()
{
    const bool file = rdbImportFromFile->isChecked();
    edtImportFromFile->setEnabled(file);
    btnImportFromFile->setEnabled(file);
    edtImportFromFolder->setEnabled(!file);
    btnImportFromFolder->setEnabled(!file);
    chkImportSubfolders->setEnabled(!file);
}

void ImportWizard::UpdateQuickTextOptions()
{
    const bool file = rdbImportFromFile->isChecked();
    const bool record = IsRecordFileFilter(FolderFilter());
    const bool folder = file ? !m_mapping->Mapping.FolderMapped() : !record;
    const bool keywords = file ? !m_mapping->Mapping.KeywordsMapped() : !record;
    lblQTFolder->setEnabled(folder);
    edtQTFolder->setEnabled(folder);
    btnSelectQTFolder->setEnabled(folder);
    lblQTKeywords->setEnabled(keywords);
    edtQTKeywords->setEnabled(keywords);
    btnEditQTKeywords->setEnabled(keywords);
    lblQTOptions->setEnabled(folder || keywords);
}

void ImportWizard::rdbImportFromFileClick()
{
    UpdateSourceControls();
    UpdateStep();
    FocusSourceBox();
}

void ImportWizard::FocusSourceBox()
{
    QLineEdit *box = rdbImportFromFile->isChecked() ? edtImportFromFile : edtImportFromFolder;
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

bool ImportWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == edtImportFromFile || watched == edtImportFromFolder)) {
        auto *box = static_cast<QLineEdit *>(watched);
        // Entered by a click, the click places the cursor after this: the
        // text is selected once it has.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, box, [box] {
                if (box->hasFocus())
                    box->selectAll();
            });
        else
            box->selectAll();
    }
    return RecordExchangeWizard::eventFilter(watched, event);
}

void ImportWizard::edtImportFromFileChange() { m_fileLoaded = false; }

void ImportWizard::btnImportFromFileClick()
{
    // A name without its folder names no folder to start in.
    const QFileInfo current(edtImportFromFile->text());
    const QString chosen = Services().prompter->OpenFile(
        QStringLiteral("Select a File to Import"), current.isAbsolute() ? current.absolutePath() : QString(),
        QStringLiteral("Supported File Types (*.xls, *.csv, *.txt)|*.xls;*.csv;*.txt|Microsoft Excel Files (*.xls)|*.xls|"
                       "Comma Separated Files (*.csv, *.txt)|*.csv;*.txt|All Files (*.*)|*"));
    if (!chosen.isEmpty())
        edtImportFromFile->setText(chosen);
}

void ImportWizard::btnImportFromFolderClick()
{
    const QString chosen =
        Services().prompter->ChooseFolder(QStringLiteral("Select a Folder to Import From"), edtImportFromFolder->text());
    if (!chosen.isEmpty())
        edtImportFromFolder->setText(chosen);
}

void ImportWizard::cmbImportFormatChange() { UpdateQuickTextOptions(); UpdateStep(); }

// The user's delimiter: the file is read again with it and its mapping built anew.
void ImportWizard::cmbDelimiterChange()
{
    const QChar chosen = cmbDelimiter->currentData().toChar();
    if (chosen != m_content.Delimiter)
        FileChange(chosen);
}

void ImportWizard::btnSelectQTFolderClick()
{
    edtQTFolder->setText(QuickTextFolderShown(SelectQuickTextFolder(QuickTextFolderTyped(edtQTFolder->text()))));
}

void ImportWizard::btnEditQTKeywordsClick()
{
    EditCommaListItems(QStringLiteral("Edit Quick Text Keywords"),
                       QStringLiteral("Specify any relevant terms for this Quick Text item (the item will be "
                                      "highlighted if any are found in a message):\r\n(Specify each keyword or phrase "
                                      "on a separate line)"),
                       edtQTKeywords, 0, this);
}

bool ImportWizard::FileChange(QChar Delimiter)
{
    m_fileLoaded = false;
    m_mapping->Reset();
    m_content = ImportFileContent();
    const QString file = edtImportFromFile->text().trimmed();
    // A file that is not there, or cannot be read, is named as such.
    const QString problem = ImportFileProblem(file);
    if (!problem.isEmpty()) {
        Log(kFileChange, problem);
        MessageDlg(QStringLiteral("An error was encountered opening your import file!  ") + problem, MsgKind::Error,
                   mbOK);
        return false;
    }
    try {
        Hourglass hourglass = ShowHourglass();
        LoadImportFile(
            file, m_content,
            [this](int percent) { setWindowTitle(QStringLiteral("Loading Import File - %1%").arg(percent)); },
            Delimiter);
        // A workbook of contacts is one of e-mail addresses; one of responses
        // or quick texts takes its step caption back.
        if (m_content.Workbook) {
            if (GetImportKind() == ikContacts)
                setWindowTitle(QStringLiteral("Import E-mail Addresses"));
            else
                UpdateStep();
        }
    } catch (const std::exception &e) {
        LogError(kFileChange, e);
        m_content = ImportFileContent();
        MessageDlg(QStringLiteral("An error was encountered opening your import file!  It may be locked by another "
                                  "program or inaccessible."),
                   MsgKind::Error, mbOK);
        return false;
    }
    bool any = false;
    for (const QString &field : m_content.HeaderRow)
        any = any || !field.isEmpty();
    if (!any) {
        Log(kFileChange, QStringLiteral("import file is blank"));
        MessageDlg(QStringLiteral("Your import file is blank."), MsgKind::Information, mbOK);
        return false;
    }
    Log(kFileChange, QStringLiteral("ImportingExcelSpreadsheet=") +
                         (m_content.Workbook ? QStringLiteral("True") : QStringLiteral("False")));
    m_mapping->Mapping.Kind = GetImportKind();
    m_mapping->Mapping.HeaderRow = m_content.HeaderRow;
    m_mapping->Mapping.FirstRow = m_content.FirstRow;
    m_mapping->UpdateImportGrid(true, true, true);
    lblDelimiter->setVisible(!m_content.Workbook);
    cmbDelimiter->setVisible(!m_content.Workbook);
    cmbDelimiter->setCurrentIndex(cmbDelimiter->findData(QChar(m_content.Delimiter)));
    m_fileLoaded = true;
    Log(kFileChange, QStringLiteral("End"));
    return true;
}

bool ImportWizard::LeavePage(int page)
{
    switch (page) {
    case ipWhat:
        if (!m_kindPrepared)
            PrepareKind();
        return true;
    case ipFileOrFolder:
        if (rdbImportFromFile->isChecked()) {
            if (edtImportFromFile->text().trimmed().isEmpty()) {
                MessageDlg(QStringLiteral("You have not specified a file to import"), MsgKind::Error, mbOK);
                return false;
            }
            return m_fileLoaded || FileChange();
        }
        if (edtImportFromFolder->text().trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("You have not specified a folder to import files from"), MsgKind::Error, mbOK);
            return false;
        }
        if (!QFileInfo(edtImportFromFolder->text().trimmed()).isDir()) {
            MessageDlg(QStringLiteral("The folder %1 does not exist.").arg(edtImportFromFolder->text().trimmed()),
                       MsgKind::Error, mbOK);
            return false;
        }
        return true;
    case ipMapFields: return m_mapping->CheckPage();
    case ipOptions:
        if (GetImportKind() == ikQuickText && edtQTFolder->isEnabled() && edtQTFolder->text().trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("You have not specified a Quick Text folder for your imported items"),
                       MsgKind::Error, mbOK);
            return false;
        }
        return true;
    case ipProfiles:
        if (rdbSpecifyProfiles->isChecked() && !CheckListAnyChecked(cbxProfiles)) {
            MessageDlg(QStringLiteral("You have not selected any Profiles that this Quick Text item is relevant for"),
                       MsgKind::Error, mbOK);
            return false;
        }
        return true;
    case ipProducts:
        if (rdbSpecifiedProducts->isChecked() && !CheckListAnyChecked(cbxProducts)) {
            MessageDlg(QStringLiteral("You have not selected any Products that this Quick Text item is relevant for"),
                       MsgKind::Error, mbOK);
            return false;
        }
        return true;
    default: return true;
    }
}

void ImportWizard::PageShown(int page)
{
    if (page == ipFileOrFolder)
        FocusSourceBox();
    if (page != ipOptions)
        return;
    const bool folder = rdbImportFromFolder->isChecked();
    cmbImportFormat->setEnabled(folder);
    lblImportFormat->setEnabled(folder);
    const bool quickText = GetImportKind() == ikQuickText;
    for (QWidget *w : {static_cast<QWidget *>(lblQuickTextOptions), static_cast<QWidget *>(lblQTFolder),
                       static_cast<QWidget *>(edtQTFolder), static_cast<QWidget *>(btnSelectQTFolder),
                       static_cast<QWidget *>(lblQTKeywords), static_cast<QWidget *>(edtQTKeywords),
                       static_cast<QWidget *>(btnEditQTKeywords), static_cast<QWidget *>(lblQTOptions)})
        w->setVisible(quickText);
    UpdateQuickTextOptions();
}

bool ImportWizard::FinishWizard()
{
    SaveDefaults();
    const int result = RunImport();
    if (result != 0)
        done(result);
    return false;
}

int ImportWizard::RunImport()
{
    const int kind = GetImportKind();
    const QString profiles = rdbAllProfiles->isChecked() ? QString() : RelevanceIndexText(CheckedIndexes(cbxProfiles));
    const QString products = rdbNotProduct->isChecked()   ? QString()
                             : rdbAnyProduct->isChecked() ? QStringLiteral("Any_Product")
                                                          : RelevanceIndexText(CheckedIndexes(cbxProducts));
    const int duplicate = cmbDuplicateAction->currentData().toInt();
    if (rdbImportFromFolder->isChecked()) {
        FolderImport import;
        import.Kind = kind;
        import.Folder = edtImportFromFolder->text().trimmed();
        import.Filter = FolderFilter();
        import.IncludeSubfolders = chkImportSubfolders->isChecked();
        import.DuplicateAction = duplicate;
        import.Profiles = profiles;
        import.Products = products;
        import.QuickTextFolder = QuickTextFolderTyped(edtQTFolder->text().trimmed());
        import.Keywords = edtQTKeywords->text().trimmed();
        return ReportFolderImport(kind, ImportFromFolder(import), FromSetupWizard);
    }
    MultiColumnImport import;
    import.Kind = kind;
    import.FileName = edtImportFromFile->text().trimmed();
    import.HasHeaderRow = m_mapping->HasHeaderRow();
    import.Delimiter = m_content.Delimiter;
    import.Grid = m_content.Workbook ? &m_content.Grid : nullptr;
    import.Mapping = m_mapping->MappingList();
    import.DuplicateAction = duplicate;
    import.UseProfiles = !m_mapping->Mapping.ProfilesMapped();
    import.Profiles = profiles;
    import.UseProducts = !m_mapping->Mapping.ProductsMapped();
    import.Products = products;
    import.UseFolder = !m_mapping->Mapping.FolderMapped() && edtQTFolder->isEnabled();
    import.Folder = QuickTextFolderTyped(edtQTFolder->text().trimmed());
    import.UseKeywords = !m_mapping->Mapping.KeywordsMapped() && edtQTKeywords->isEnabled();
    import.Keywords = edtQTKeywords->text().trimmed();
    return ReportMultiColumnImport(kind, ImportMultiColumnFile(import), FromSetupWizard);
}

void ImportWizard::LoadDefaults()
{
    const ImportDefaults d = ReadImportDefaults(SettingsFileName);
    m_kept = d;
    QRadioButton *kinds[] = {rdbImportResponses, rdbImportQuickText, rdbImportContacts, rdbImportMessages};
    kinds[d.ImportType]->setChecked(true);
    // Preparing the kind selects the kept duplicate action and file type.
    PrepareKind();
    edtImportFromFile->setText(d.ImportFile);
    edtImportFromFolder->setText(d.ImportFolder);
    chkImportSubfolders->setChecked(d.ImportSubfolders);
    (d.ImportFromFile ? rdbImportFromFile : rdbImportFromFolder)->setChecked(true);
    UpdateSourceControls();
    m_fileLoaded = false;
}

void ImportWizard::SaveDefaults()
{
    ImportDefaults d;
    d.ImportType = GetImportKind();
    d.ImportFile = edtImportFromFile->text();
    d.ImportFolder = edtImportFromFolder->text();
    d.ImportSubfolders = chkImportSubfolders->isChecked();
    d.DuplicateAction = cmbDuplicateAction->currentIndex();
    d.ImportFormat = cmbImportFormat->currentIndex();
    d.ImportFromFile = rdbImportFromFile->isChecked();
    WriteImportDefaults(SettingsFileName, d, !FromSetupWizard);
}

void ImportWizard::FormShow()
{
    if (!FromSetupWizard) {
        SetActivePage(ipWhat);
    } else {
        rdbImportQuickText->setChecked(true);
        PrepareKind();
        if (rdbImportFromFile->isChecked() && !edtImportFromFile->text().trimmed().isEmpty())
            SetActivePage(FileChange() ? ipMapFields : ipFileOrFolder);
        else if (rdbImportFromFolder->isChecked() && !edtImportFromFolder->text().trimmed().isEmpty())
            SetActivePage(ipOptions);
        else
            SetActivePage(ipFileOrFolder);
    }
    UpdateSourceControls();
    UpdateStep();
    FocusFirstControl();
    PageShown(ActivePage());
}

// ---------------------------------------------------------------------------
// The service

void PresetImportWizard(ImportWizard &Wizard, const ImportExportServices::ImportPreset &Preset)
{
    if (!Preset.sourceFile.isEmpty()) {
        Wizard.edtImportFromFile->setText(Preset.sourceFile);
        Wizard.rdbImportFromFile->setChecked(true);
    } else if (!Preset.sourceFolder.isEmpty()) {
        Wizard.edtImportFromFolder->setText(Preset.sourceFolder);
        Wizard.rdbImportFromFolder->setChecked(true);
        Wizard.chkImportSubfolders->setChecked(Preset.includeSubfolders);
    }
    Wizard.FromSetupWizard = Preset.fromSetupWizard;
    // Opened over the contacts or the Mail History, the wizard imports what
    // that view shows; elsewhere the kind of the last import.
    Wizard.SelectKind(RecordExchangeWizard::KindShownInMode(Preset.mainMode, Wizard.GetImportKind()));
}

int ImportService::RunImportWizard(const ImportPreset &preset)
{
    ImportWizard wizard;
    PresetImportWizard(wizard, preset);
    return wizard.exec();
}
