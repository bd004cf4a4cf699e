#pragma once
// The choices of the import wizard that do not need a window: its pages and
// their order, the file types of a folder import, the duplicate actions of
// each kind, the relevance texts and the choices kept in Settings.ini under
// [Import_Defaults].

#include <QString>
#include <QStringList>
#include <QVector>

// Wizard pages.
enum ImportPage : int {
    ipWhat = 0,
    ipFileOrFolder = 1,
    ipMapFields = 2,
    ipOptions = 3,
    ipProfiles = 4,
    ipProducts = 5,
};

// What decides the pages walked.
struct ImportPageChoices {
    bool SetupWizard = false;      // no first page
    bool FromFile = true;          // else a folder
    int Kind = 0;                  // ImportRecordKind
    bool MultipleProfiles = false; // more than one active profile
    bool GuessProducts = false;    // product guessing on and products exist
    bool ProfilesFromSource = false;
    bool ProductsFromSource = false;
};
QVector<int> ImportPageSequence(const ImportPageChoices &Choices);

// The file types of a folder import of the kind, and the label above the folder.
QStringList ImportFolderFormats(int Kind);
QString ImportFolderLabel(int Kind);
// The filter of a file type: the text between its first "(" and the next ")".
QString ImportFormatFilter(const QString &Item);
// Whether a filter takes the program's record files (".krs", ".kqt", ".kct").
bool IsRecordFileFilter(const QString &Filter);

// The duplicate actions offered for the kind (0 skip, 1 replace, 2 copy)
// and their captions.
QVector<int> ImportDuplicateActions(int Kind);
QString ImportDuplicateActionCaption(int Action);

// The relevance text of the checked record indexes: every index between two
// slashes ("/3/7/"); empty for none.
QString RelevanceIndexText(const QStringList &Indexes);

struct ImportDefaults {
    int ImportType = 0;
    QString ImportFile;
    QString ImportFolder;
    bool ImportSubfolders = false;
    int DuplicateAction = -1;   // the position in the list; -1 when not kept
    int ImportFormat = -1;      // the position in the file-type list
    bool ImportFromFile = true;
};
// Read and write errors are ignored. WriteType false keeps the kind as it was
// (the setup wizard's import of quick texts).
ImportDefaults ReadImportDefaults(const QString &IniFileName);
void WriteImportDefaults(const QString &IniFileName, const ImportDefaults &Defaults, bool WriteType);
