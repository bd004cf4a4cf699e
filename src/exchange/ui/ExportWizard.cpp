/*
 * Builds the three pages of a wizard that exports or prints records, and turns the choices made
 * there into one call to ExportRecordsToFile or ExportRecordsToFolder. The widgets themselves hold
 * the state: the kind, target, format and fields are read back from them whenever they are needed.
 * Changing the kind only marks the field and format lists as stale, and CheckPage refills them
 * when the first page is left. The last step runs Finish, which saves the choices before any
 * record is written. PrintMode and MainMode must be set after construction and before the dialog
 * is shown, because FormShow and LoadDefaults depend on them.
 */
#include "exchange/ui/ExportWizard.h"
#include "settings/HelpTopics.h"
#include "shared/ui/ControlRoutines.h"
#include "exchange/RecordImportExport.h"
#include "platform/Prompter.h"
#include "settings/MainServices.h"
#include "shared/FileRoutines.h"
#include "shared/ui/CheckListRoutines.h"
#include "shared/ui/ListBoxRoutines.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

namespace {
// The href is a dummy: it makes the label clickable, so that linkActivated fires and the wizard
// can run its own handler. The keyboard flag lets the link be reached without a mouse.
QLabel *Link(const QString &caption, const char *name, QWidget *parent)
{
    auto *l = Named(new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption), parent), name);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

} // namespace

ExportWizard::ExportWizard(QWidget *parent) : RecordExchangeWizard(parent)
{
    setObjectName(QStringLiteral("dlgExport"));
    setWindowTitle(QStringLiteral("Export Wizard"));
    // The default asks through the system print dialog, parented on the wizard. Since it is a
    // replaceable function, PrintLines never opens a dialog by itself and also copes with an empty
    // one.
    RunPrintDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    };


    // Page 0: what to export.
    tab_0_Export_What = Named(new QWidget(pgcWiz), "tab_0_Export_What");
    {
        auto *l = new QVBoxLayout(tab_0_Export_What);
        lblExportWhat = Named(new QLabel(QStringLiteral("What are you exporting?"), tab_0_Export_What), "lblExportWhat");
        l->addWidget(lblExportWhat);
        rdbExportResponses = Named(new QRadioButton(QStringLiteral("Responses"), tab_0_Export_What), "rdbExportResponses");
        rdbExportQuickText = Named(new QRadioButton(QStringLiteral("Quick Text"), tab_0_Export_What), "rdbExportQuickText");
        rdbExportContacts = Named(new QRadioButton(QStringLiteral("Contacts"), tab_0_Export_What), "rdbExportContacts");
        rdbExportMessages = Named(new QRadioButton(QStringLiteral("Messages"), tab_0_Export_What), "rdbExportMessages");
        // All four buttons share one handler, which works out the chosen kind itself. It hangs on
        // clicked, which setChecked does not emit, so code that checks a button must call the
        // handler too, as LoadDefaults does.
        for (QRadioButton *r : {rdbExportResponses, rdbExportQuickText, rdbExportContacts, rdbExportMessages}) {
            l->addWidget(r);
            connect(r, &QRadioButton::clicked, this, &ExportWizard::rdbExportMessagesClick);
        }
        rdbExportResponses->setChecked(true);
        l->addSpacing(12);
        lblOptions = Named(new QLabel(QStringLiteral("Options:"), tab_0_Export_What), "lblOptions");
        l->addWidget(lblOptions);
        chkCurrentRecords = Named(new QCheckBox(QStringLiteral("Only export the currently displayed records"),
                                                tab_0_Export_What),
                                  "chkCurrentRecords");
        l->addWidget(chkCurrentRecords);
        l->addStretch(1);
    }
    pgcWiz->addWidget(tab_0_Export_What);

    // Page 1: a file or a folder.
    tab_1_File_Or_Folder = Named(new QWidget(pgcWiz), "tab_1_File_Or_Folder");
    {
        auto *g = new QGridLayout(tab_1_File_Or_Folder);
        rdbExportToFile = Named(new QRadioButton(QStringLiteral("Export to a File"), tab_1_File_Or_Folder), "rdbExportToFile");
        edtExportToFile = Named(new QLineEdit(tab_1_File_Or_Folder), "edtExportToFile");
        btnExportToFile = NamedButton(QStringLiteral("Select..."), "btnExportToFile", tab_1_File_Or_Folder);
        rdbExportToFolder =
            Named(new QRadioButton(QStringLiteral("Export to a Folder"), tab_1_File_Or_Folder), "rdbExportToFolder");
        edtExportToFolder = Named(new QLineEdit(tab_1_File_Or_Folder), "edtExportToFolder");
        btnExportToFolder = NamedButton(QStringLiteral("Select..."), "btnExportToFolder", tab_1_File_Or_Folder);
        chkReplicateFolderTree = Named(new QCheckBox(QStringLiteral("Create Sub-Folders to match Quick Text folder tree"),
                                                     tab_1_File_Or_Folder),
                                       "chkReplicateFolderTree");
        lblExportFormat = Named(new QLabel(QStringLiteral("Format:"), tab_1_File_Or_Folder), "lblExportFormat");
        cmbExportFormat = Named(new QComboBox(tab_1_File_Or_Folder), "cmbExportFormat");
        lblWarning1 = Named(new QLabel(QStringLiteral("Warning: You have selected an Export Only Format"),
                                       tab_1_File_Or_Folder),
                            "lblWarning1");
        lblWarning1->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
        lblWarning2 = Named(new QLabel(QStringLiteral("If you export in this format you will not be able to fully "
                                                      "import the data back into Vandor Relay"),
                                       tab_1_File_Or_Folder),
                            "lblWarning2");
        lblWarning2->setWordWrap(true);
        g->addWidget(rdbExportToFile, 0, 0, 1, 3);
        g->addWidget(edtExportToFile, 1, 1);
        g->addWidget(btnExportToFile, 1, 2);
        g->setRowMinimumHeight(2, 12);
        g->addWidget(rdbExportToFolder, 3, 0, 1, 3);
        g->addWidget(edtExportToFolder, 4, 1);
        g->addWidget(btnExportToFolder, 4, 2);
        g->addWidget(chkReplicateFolderTree, 5, 1, 1, 2);
        auto *format = new QHBoxLayout;
        format->addWidget(lblExportFormat);
        format->addWidget(cmbExportFormat, 1);
        g->addLayout(format, 6, 1, 1, 2);
        g->addWidget(lblWarning1, 7, 1, 1, 2);
        g->addWidget(lblWarning2, 8, 1, 1, 2);
        // Column 0 is an indent of 20 pixels. The radio buttons start in it and span the grid,
        // while the controls that belong to them start in column 1 and so appear set in below
        // their button.
        g->setColumnMinimumWidth(0, 20);
        g->setColumnStretch(1, 1);
        g->setRowStretch(9, 1);
        connect(rdbExportToFile, &QRadioButton::clicked, this, &ExportWizard::rdbExportToFileClick);
        connect(rdbExportToFolder, &QRadioButton::clicked, this, &ExportWizard::rdbExportToFileClick);
        connect(edtExportToFile, &QLineEdit::editingFinished, this, &ExportWizard::edtExportToFileChange);
        connect(edtExportToFolder, &QLineEdit::editingFinished, this, &ExportWizard::edtExportToFolderChange);
        // This signal also fires when code changes the index, unlike the clicked and
        // editingFinished signals connected above. PrepareKind therefore blocks it while it
        // refills the list.
        connect(cmbExportFormat, &QComboBox::currentIndexChanged, this, &ExportWizard::cmbExportFormatChange);
        connect(btnExportToFile, &QPushButton::clicked, this, &ExportWizard::btnExportToFileClick);
        connect(btnExportToFolder, &QPushButton::clicked, this, &ExportWizard::btnExportToFolderClick);
        // Radio buttons exclude each other only among siblings, so this pair is independent of the
        // four buttons on the first page: each page keeps its own choice.
        rdbExportToFile->setChecked(true);
    }
    pgcWiz->addWidget(tab_1_File_Or_Folder);

    // Page 2: the fields.
    tab_2_Choose_Fields = Named(new QWidget(pgcWiz), "tab_2_Choose_Fields");
    {
        auto *g = new QGridLayout(tab_2_Choose_Fields);
        lblFields = Named(new QLabel(QStringLiteral("What fields do you want to export?"), tab_2_Choose_Fields),
                          "lblFields");
        cbxFields = Named(new QListWidget(tab_2_Choose_Fields), "cbxFields");
        lnkSelectAllProf = Link(QStringLiteral("Select All"), "lnkSelectAllProf", tab_2_Choose_Fields);
        lnkDeselectAllProf = Link(QStringLiteral("Deselect All"), "lnkDeselectAllProf", tab_2_Choose_Fields);
        btnUp = NamedButton(QStringLiteral("Move Up"), "btnUp", tab_2_Choose_Fields);
        btnDown = NamedButton(QStringLiteral("Move Down"), "btnDown", tab_2_Choose_Fields);
        g->addWidget(lblFields, 0, 0, 1, 2);
        g->addWidget(cbxFields, 1, 0, 4, 1);
        g->addWidget(btnUp, 1, 1);
        g->addWidget(btnDown, 2, 1);
        g->setRowStretch(3, 1);
        auto *links = new QHBoxLayout;
        links->addWidget(lnkSelectAllProf);
        links->addWidget(lnkDeselectAllProf);
        links->addStretch(1);
        g->addLayout(links, 5, 0);
        connect(lnkSelectAllProf, &QLabel::linkActivated, this, &ExportWizard::lnkSelectAllProfClick);
        connect(lnkDeselectAllProf, &QLabel::linkActivated, this, &ExportWizard::lnkDeselectAllProfClick);
        connect(btnUp, &QPushButton::clicked, this, &ExportWizard::btnUpClick);
        connect(btnDown, &QPushButton::clicked, this, &ExportWizard::btnDownClick);
    }
    pgcWiz->addWidget(tab_2_Choose_Fields);

    // The page constant is used directly as an index into the stack, so the order of the addWidget
    // calls above has to agree with the numbering of the page constants.
    pgcWiz->setCurrentIndex(epWhat);
    resize(520, 400);
}

// Worked out from the buttons at each call, so there is no stored kind that could fall out of
// step. The Responses button is not passed, which leaves it as the case where none of the other
// three is checked.
int ExportWizard::ImportKind() const
{
    return ChosenKind(rdbExportQuickText, rdbExportContacts, rdbExportMessages);
}

// The sequence depends on the live state of the file button, so the number of steps can change
// while the wizard is open. Whoever changes that button must refresh the step display, as
// rdbExportToFileClick does.
QVector<int> ExportWizard::PageSequence() const
{
    return ExportPageSequence(PrintMode, rdbExportToFile->isChecked());
}

// %1 and %2 are left in the text on purpose: the caller has to fill in the step number and the
// step count, so a new caption must keep both.
QString ExportWizard::StepCaption() const
{
    return PrintMode ? QStringLiteral("Print Vandor Relay Records (Step %1 of %2)")
                     : QStringLiteral("Export from Vandor Relay (Step %1 of %2)");
}

QString ExportWizard::PageHeading(int page) const
{
    switch (page) {
    case epWhat:
        return PrintMode ? QStringLiteral("Print Vandor Relay Records") : QStringLiteral("Export from Vandor Relay");
    case epFileOrFolder: return QStringLiteral("Export to File or Folder");
    default: return PrintMode ? QStringLiteral("Choose Fields to Print") : QStringLiteral("Choose Fields to Export");
    }
}

bool ExportWizard::LeavePage(int page) { return CheckPage(page); }

bool ExportWizard::FinishWizard() { return Finish(); }

void ExportWizard::ShowHelp() { ShowHelpTopic(HelpTopics::ExportWizard); }

// Runs for each of the four kind buttons. Clearing the flag makes CheckPage rebuild the fields and
// formats when the page is left, which replaces earlier ticks and field order with the defaults of
// the kind.
void ExportWizard::rdbExportMessagesClick()
{
    m_kindPrepared = false;
    const int kind = ImportKind();
    // The displayed records can be exported only if the main window shows the very kind chosen,
    // for example contacts while in ContactsViewMode. Disabling the box does not untick it, which
    // is why Finish tests both states.
    const bool shown =
        (kind == ikContacts && MainMode == ContactsViewMode) || (kind == ikHistory && MainMode == HistoryViewMode);
    chkCurrentRecords->setEnabled(shown);
    lblOptions->setEnabled(shown);
}

// Refills the field list and the format list for the chosen kind, with every field ticked. Any
// saved format or field states must be applied after this call, since it discards what the lists
// held.
void ExportWizard::PrepareKind()
{
    const int kind = ImportKind();
    cbxFields->clear();
    for (int code : RecordFieldIndexesWithStatistics(kind)) {
        auto *item = new QListWidgetItem(ExportFieldCaption(kind, code), cbxFields);
        // The field code is stored in the item itself, because the user can reorder the rows and a
        // row number would then no longer identify the field.
        item->setData(Qt::UserRole, code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Clearing and filling the list changes its current index, which would run
    // UpdateTargetControls on a half-filled list. The signals stay blocked to the end of the
    // method, and the one explicit call below does the update.
    const QSignalBlocker block(cmbExportFormat);
    cmbExportFormat->clear();
    for (int format : ExportFolderFormats(kind))
        cmbExportFormat->addItem(ExportFolderFormatCaption(kind, format), format);
    cmbExportFormat->setCurrentIndex(0);
    m_kindPrepared = true;
    UpdateTargetControls();
}

// Brings the second page in line with the file or folder choice, the kind and the format. It only
// reads widgets and sets their enabled or visible state, so it can be called again after any
// change.
void ExportWizard::UpdateTargetControls()
{
    const bool toFile = rdbExportToFile->isChecked();
    edtExportToFile->setEnabled(toFile);
    btnExportToFile->setEnabled(toFile);
    edtExportToFolder->setEnabled(!toFile);
    btnExportToFolder->setEnabled(!toFile);
    chkReplicateFolderTree->setEnabled(!toFile && ImportKind() == ikQuickText);
    // A single format leaves nothing to choose, so the list is enabled only from two entries up,
    // and only for a folder. For a file, the extension of its name decides instead.
    const bool formats = !toFile && cmbExportFormat->count() >= 2;
    cmbExportFormat->setEnabled(formats);
    lblExportFormat->setEnabled(formats);
    // For a folder, each format other than fefRecordFile brings up both warning lines. For a file
    // they stay hidden, whatever the disabled format list still has selected.
    const bool warn = !toFile && SelectedFolderFormat() != fefRecordFile;
    lblWarning1->setVisible(warn);
    lblWarning2->setVisible(warn);
}

// Serves both target buttons. The second call is needed because PageSequence depends on this
// choice, so the step count in the caption may have changed.
void ExportWizard::rdbExportToFileClick()
{
    UpdateTargetControls();
    UpdateStep();
}

// A name without an extension becomes a workbook once the user is done with
// it (leaving the box, or Next), never while typing: a name typed key by key
// would otherwise get ".xls" after its first letter and keep it behind
// whatever extension the user goes on to type.
void ExportWizard::edtExportToFileChange()
{
    if (m_settingFileName)
        return;
    // Two steps complete the name: first the extension, then the folder. A bare "report" gets its
    // ".xls" and is then placed in the export folder.
    const QString named = ExportTargetPath(ExportFileNameWithExtension(edtExportToFile->text().trimmed()));
    if (named == edtExportToFile->text())
        return;
    m_settingFileName = true;
    const int cursor = edtExportToFile->cursorPosition();
    edtExportToFile->setText(named);
    // Trimming can make the new text shorter than the typed one, so the old cursor position is
    // limited to the new length.
    edtExportToFile->setCursorPosition(qMin(cursor, int(named.size())));
    m_settingFileName = false;
}

// A folder typed without its own folder lies in the export folder, as a file does.
void ExportWizard::edtExportToFolderChange()
{
    // Spaces around the name are not removed here; CheckPage trims the text when it reads the
    // folder.
    const QString folder = ExportTargetPath(edtExportToFolder->text());
    if (folder != edtExportToFolder->text())
        edtExportToFolder->setText(folder);
}

void ExportWizard::cmbExportFormatChange() { UpdateTargetControls(); }

// An empty list has no current data. It then counts as fefRecordFile, so callers always get a
// usable format and UpdateTargetControls shows no warning.
int ExportWizard::SelectedFolderFormat() const
{
    const QVariant data = cmbExportFormat->currentData();
    return data.isValid() ? data.toInt() : fefRecordFile;
}

void ExportWizard::btnExportToFileClick()
{
    // The typed name is resolved first, so the dialog opens in the folder the export would really
    // use. With an empty box it starts in the default export folder and proposes
    // VandorRelayExport.csv.
    const QString current = ExportTargetPath(edtExportToFile->text());
    const QString chosen = Services().prompter->SaveFile(
        QString(), current.isEmpty() ? DefaultExportFolder() : QFileInfo(current).absolutePath(),
        QStringLiteral("Excel Spreadsheet (*.xls)|*.xls|Comma-delimited Files (*.csv)|*.csv|Tab Delimited Text File "
                       "(*.txt)|*.txt"),
        current.isEmpty() ? QStringLiteral("VandorRelayExport.csv") : QFileInfo(current).fileName());
    // An empty answer leaves the old name in place. Setting the text from code does not emit
    // editingFinished, so the handler is called by hand to complete a name chosen without an
    // extension.
    if (!chosen.isEmpty()) {
        edtExportToFile->setText(chosen);
        edtExportToFileChange();
    }
}

void ExportWizard::btnExportToFolderClick()
{
    const QString current = ExportTargetPath(edtExportToFolder->text());
    const QString chosen = Services().prompter->ChooseFolder(QStringLiteral("Select a Folder to Export To"),
                                                             current.isEmpty() ? DefaultExportFolder() : current);
    if (!chosen.isEmpty())
        edtExportToFolder->setText(chosen);
}

// The row order matters beyond the display: CheckedFieldCodes walks the list from top to bottom,
// so moving a row changes the order in which the fields are handed to the export.
void ExportWizard::btnUpClick() { ListBoxMoveSelectedUp(cbxFields); }

void ExportWizard::btnDownClick() { ListBoxMoveSelectedDown(cbxFields); }

void ExportWizard::lnkSelectAllProfClick() { CheckListCheckAll(cbxFields); }

void ExportWizard::lnkDeselectAllProfClick() { CheckListUncheckAll(cbxFields); }

// Returns the codes of the ticked rows in display order, as decimal text. Rows with the codes 5
// (ticked), 2 (not ticked) and 9 (ticked) give "5", "9".
QStringList ExportWizard::CheckedFieldCodes() const
{
    QStringList codes;
    for (int i = 0; i < cbxFields->count(); ++i)
        if (cbxFields->item(i)->checkState() == Qt::Checked)
            codes << QString::number(cbxFields->item(i)->data(Qt::UserRole).toInt());
    return codes;
}

void ExportWizard::LoadDefaults()
{
    const ExportDefaults d = ReadExportDefaults(SettingsFileName, PrintMode);
    // The kind is used as an index into this array without a check. The order of the buttons must
    // therefore follow the numbering of the kinds, and KindShownInMode must return a value from 0
    // to 3.
    QRadioButton *kinds[] = {rdbExportResponses, rdbExportQuickText, rdbExportContacts, rdbExportMessages};
    // Opened over the contacts or the Mail History, the wizard offers what
    // that view shows; elsewhere the kind of the last run.
    const int kind = KindShownInMode(MainMode, d.ExportType);
    kinds[kind]->setChecked(true);
    rdbExportMessagesClick();
    // Must come before the saved format and fields are restored, because it refills both lists. It
    // also marks the kind as prepared, so leaving the first page without touching a kind button
    // keeps what is restored below.
    PrepareKind();
    // The format and fields of the last run belong to its kind.
    if (kind == d.ExportType) {
        // The saved value is a position in the list and is forced into the present range: with
        // three formats, a saved 7 selects position 2 and a saved -1 selects position 0.
        cmbExportFormat->setCurrentIndex(qBound(0, d.ExportFormat, cmbExportFormat->count() - 1));
        CheckListSetStates(cbxFields, d.ExportFields, true);
    }
    m_settingFileName = true;
    edtExportToFile->setText(d.ExportFile);
    m_settingFileName = false;
    edtExportToFolder->setText(d.ExportFolder);
    chkCurrentRecords->setChecked(d.ExportSelection);
    chkReplicateFolderTree->setChecked(d.ReplicateFolderTree);
    (d.ExportToFile ? rdbExportToFile : rdbExportToFolder)->setChecked(true);
    // Without a remembered file the box gets a full path in the default export folder, so the user
    // can go on without typing a name.
    if (edtExportToFile->text().isEmpty()) {
        m_settingFileName = true;
        edtExportToFile->setText(AddTrailingBackslash(DefaultExportFolder()) + QStringLiteral("VandorRelayExport.csv"));
        m_settingFileName = false;
    }
    // Checking a target button from code does not emit clicked, so the dependent controls have to
    // be updated explicitly, once all values are in place.
    UpdateTargetControls();
}

void ExportWizard::SaveDefaults()
{
    ExportDefaults d;
    d.ExportType = ImportKind();
    // Stored as a position in the list, not as a format code. It means something only together
    // with ExportType, and so LoadDefaults applies it only when the kind is the same.
    d.ExportFormat = cmbExportFormat->currentIndex();
    d.ExportFile = edtExportToFile->text();
    d.ExportFolder = edtExportToFolder->text();
    CheckListGetStates(cbxFields, d.ExportFields);
    d.ExportSelection = chkCurrentRecords->isChecked();
    d.ReplicateFolderTree = chkReplicateFolderTree->isChecked();
    d.ExportToFile = rdbExportToFile->isChecked();
    WriteExportDefaults(SettingsFileName, PrintMode, d);
}

void ExportWizard::FormShow()
{
    // The wording for printing is set here and not in the constructor, because PrintMode still has
    // its default value while the constructor runs.
    if (PrintMode) {
        setWindowTitle(QStringLiteral("Print Wizard"));
        lblExportWhat->setText(QStringLiteral("What are you printing?"));
        chkCurrentRecords->setText(QStringLiteral("Only print the currently displayed records"));
        lblFields->setText(QStringLiteral("What fields do you want to print?"));
    }
    // The restored values come first, since the step count shown by UpdateStep depends on the
    // restored target button.
    LoadDefaults();
    SetActivePage(epWhat);
    FocusFirstControl();
    UpdateStep();
}

// Decides whether a page may be left, and does more than check: it may fill the lists, complete a
// typed path or create a folder. False means the input was missing or the user declined, so the
// page has to stay.
bool ExportWizard::CheckPage(int page)
{
    Prompter &p = *Services().prompter;
    switch (page) {
    case epWhat:
        if (!m_kindPrepared)
            PrepareKind();
        return true;
    case epFileOrFolder:
        if (rdbExportToFile->isChecked()) {
            // Completes the name before the tests below, so that the overwrite question is about
            // the path that will really be written. "report" typed by the user is looked up as
            // "report.xls" in the export folder.
            edtExportToFileChange();
            const QString file = edtExportToFile->text().trimmed();
            if (file.isEmpty()) {
                p.Message(QStringLiteral("You have not specified a file to Export"), MsgKind::Error, mbOK);
                return false;
            }
            if (QFileInfo::exists(file) &&
                p.Message(QStringLiteral("A file already exists by the name, %1.  Are you sure you want to overwrite it?")
                              .arg(file),
                          MsgKind::Confirmation, mbYesNo) != mrYes)
                return false;
            return true;
        } else {
            edtExportToFolderChange();
            const QString folder = edtExportToFolder->text().trimmed();
            if (folder.isEmpty()) {
                p.Message(QStringLiteral("You have not specified a folder to Export files to"), MsgKind::Error, mbOK);
                return false;
            }
            if (!QFileInfo(folder).isDir()) {
                if (p.Message(QStringLiteral("The folder you have specified does not exist.  Would you like to create it?"),
                              MsgKind::Confirmation, mbYesNo) != mrYes)
                    return false;
                // The user agreed to create the folder, but creation can still fail; its result
                // decides whether the page may be left.
                return EnsureFolderExists(folder, true);
            }
            return true;
        }
    case epFields:
        if (CheckedFieldCodes().isEmpty()) {
            p.Message(PrintMode ? QStringLiteral("You have not specified any fields to print.")
                                : QStringLiteral("You have not specified any fields to export."),
                      MsgKind::Information, mbOK);
            return false;
        }
        return true;
    default: return true;
    }
}

// Carries out the export or print and returns false if it did not go through. The choices are
// saved first, so they are remembered even when writing fails or printing is cancelled.
bool ExportWizard::Finish()
{
    SaveDefaults();
    const QStringList codes = CheckedFieldCodes();
    // A tick can survive on a disabled box. If the user ticks it for contacts and then switches to
    // Quick Text, the enabled test makes this false and the export is not limited to displayed
    // records.
    const bool current = chkCurrentRecords->isEnabled() && chkCurrentRecords->isChecked();
    // Printing uses the same routine as the file export, with empty paths and a callback that
    // receives the finished lines. Tabs separate the fields because PrintLines expands them when
    // drawing.
    if (PrintMode)
        return ExportRecordsToFile(emPrint, ImportKind(), QString(), QString(), codes, current, true,
                                   QLatin1Char('\t'),
                                   [this](const QStringList &lines, const QString &title) { return PrintLines(lines, title); });
    if (rdbExportToFile->isChecked()) {
        const QString file = edtExportToFile->text().trimmed();
        // Only the extension txt, in upper or lower case, selects tabs. "LIST.TXT" is written with
        // tabs and "list.csv" with commas; an xls name also passes a comma.
        const QChar delimiter =
            QFileInfo(file).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ? QLatin1Char('\t')
                                                                                              : QLatin1Char(',');
        if (!ExportRecordsToFile(emExport, ImportKind(), file, QString(), codes, current, true, delimiter))
            return false;
        Services().prompter->Message(
            QStringLiteral("Your records have been exported to the file, %1").arg(QDir::toNativeSeparators(file)),
            MsgKind::Information, mbOK);
        return true;
    }
    const QString folder = edtExportToFolder->text().trimmed();
    // The ticked field codes are not passed here: a folder export depends on the kind, the format
    // and the folder options only.
    if (!ExportRecordsToFolder(ImportKind(), folder, chkReplicateFolderTree->isChecked(), SelectedFolderFormat(),
                               current, true, false))
        return false;
    Services().prompter->Message(
        QStringLiteral("Your records have been exported to the folder, %1").arg(QDir::toNativeSeparators(folder)),
        MsgKind::Information, mbOK);
    return true;
}

void ExportWizard::btnNextClick() { GoNext(); }

void ExportWizard::btnPreviousClick() { GoPrevious(); }

// Closes the dialog at once without saving the choices. The value given here is what exec returns,
// and so what ShowExportWizard hands to its caller.
void ExportWizard::btnCancelClick() { done(mrCancel); }

void ExportWizard::btnHelpClick() { ShowHelp(); }

PrintOutcome ExportWizard::PrintLines(const QStringList &Lines, const QString &Title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Title.isEmpty() ? QStringLiteral("Vandor Relay") : Title);
    // A missing dialog function counts as a cancel, so nothing is printed without a confirmed
    // dialog.
    if (!RunPrintDialog || !RunPrintDialog(printer))
        return PrintOutcome::Cancelled;
    // The copies are produced by the loop below, so the printer's own count is set back to 1.
    // Otherwise three requested copies could come out as nine.
    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::Failed;
    QFont font(QStringLiteral("Arial"), 10);
    painter.setFont(font);
    const QRect page = painter.viewport();
    // Measured through the painter after the font is set, so the height is in the printer's units.
    // Screen metrics would be far too small at high resolution.
    const int lineHeight = painter.fontMetrics().lineSpacing();
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        // Beginning to paint already opens the first page. Only later copies ask for a new one, so
        // each copy starts on a fresh page with no blank page in front.
        if (!first && !printer.newPage())
            return PrintOutcome::Failed;
        first = false;
        int y = 0;
        if (!Title.isEmpty()) {
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft, Title);
            // Leaves one blank line below the title. The title is drawn once per copy, not on each
            // page.
            y += 2 * lineHeight;
        }
        for (const QString &line : Lines) {
            // Breaks before a line that would not fit completely. With a page height of 1000 and a
            // line height of 90, the line at 900 still fits and the one at 990 goes to the next
            // page.
            if (y + lineHeight > page.height()) {
                if (!printer.newPage())
                    return PrintOutcome::Failed;
                y = 0;
            }
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft | Qt::TextExpandTabs, line);
            y += lineHeight;
        }
    }
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::Failed;
}

// The two settings are assigned between construction and exec, because showing the dialog is what
// reads them.
int ShowExportWizard(QWidget *Parent, bool PrintMode, int MainMode)
{
    ExportWizard dialog(Parent);
    dialog.PrintMode = PrintMode;
    dialog.MainMode = MainMode;
    return dialog.exec();
}
