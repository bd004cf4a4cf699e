#pragma once
// User-defined fields of contacts, products and profiles: the three
// program-wide name lists with their files beside the database, the name
// rules, and reading and writing one record's NAME=value lines (the
// CustomFields memo of the current record of the type's table).

#include <QString>
#include <QStringList>
#include <QVector>

class DataModule;

enum CustomFieldType : int {
    cftContact = 0,
    cftProduct = 1,
    cftProfile = 2,
};

// The list files, in the folder passed to the loaders.
extern const QString ContactCustomFieldsFile; // "vdr_user.cst"
extern const QString ProductCustomFieldsFile; // "vdr_prod.cst"
extern const QString ProfileCustomFieldsFile; // "vdr_prof.cst"

// The three name lists: sorted, compared without case, no duplicates.
extern QStringList ContactCustomFieldNames;
extern QStringList ProductCustomFieldNames;
extern QStringList ProfileCustomFieldNames;

// The type's name list; nullptr for an unknown type.
QStringList *GetCustomFieldList(int Type);
// Loads the three lists from the folder (defaults for a missing file);
// a file that cannot be read is logged and shown.
void LoadCustomFieldLists(const QString &Folder);
// Writes the three lists into the folder; raises EFileError on failure.
void SaveCustomFieldLists(const QString &Folder);

// True when the name holds none of _ = " % '; otherwise tells the user and
// returns false.
bool ValidateCustomFieldName(const QString &Name);
// Adds the trimmed name to the type's list; false when it is there already,
// empty, or the type is unknown.
bool AddCustomFieldName(int Type, const QString &Name);
// Asks for a new name and adds it; the name, or empty.
QString AskNewCustomFieldName(int Type);
// The name is in the type's list; with TryUnderscore a name with spaces is
// also tried with "_" for each space.
bool CustomFieldExists(int Type, const QString &Name, bool TryUnderscore);

// Finds NAME in NAME=value lines (ignoring case). A name holding spaces is
// also tried with "_" for each space, and one holding "_" with a space for
// each "_" (field tokens write a name's spaces as "_"). Gives the value after
// the line's first "=" and the line's index.
bool FindCustomFieldLine(const QStringList &Lines, const QString &Name, QString &Value, int *LineIndex = nullptr);

// The lookup of GetACustomFieldOfCurrentUser on a CustomFields memo's text.
bool ReadCustomFieldFromText(const QString &Memo, const QString &Name, QString &Value, bool Log);
// Reads one field of the current record of the type's table; with Log every
// step goes to the debug log and an error is shown.
bool GetACustomFieldOfCurrentUser(int Type, const QString &Name, QString &Value, bool Log);
// The same without logging; empty when missing.
QString GetCustomFieldValue(int Type, const QString &Name);
// The lines of a record's custom fields once Names are written into its
// Stored lines: NAME=value lines, or names with their Values; Replace starts
// from no lines and leaves out the empty values; AddNames adds the names
// given a value to the type's list.
QStringList MergeCustomFieldLines(int Type, const QStringList &Stored, const QStringList &Names,
                                  const QStringList *Values, bool AddNames, bool Replace);
// Writes several fields into the current record (see the rules in the source);
// false (after a warning) when the record cannot be stored.
bool WriteCustomFields(int Type, const QStringList &Names, const QStringList *Values, bool AddNames, bool Replace);
// Sets one NAME=value line of the current record and posts it; raises EError
// on failure.
void SetCustomFieldOfCurrentRecord(int Type, const QString &Name, const QString &Value);

// ---- The name/value grid of the record dialogs, as rows --------------------------

struct CustomFieldRow {
    QString Name;
    QString Value;
};
using CustomFieldRows = QVector<CustomFieldRow>;

// The list's names (in order) with the record's values, then the record's
// other non-empty fields.
void LoadCustomFieldsIntoGrid(int Type, CustomFieldRows &Grid);
// Stores the rows as the record's fields (empty values left out).
bool SaveCustomFieldsFromGrid(int Type, const CustomFieldRows &Grid);
// Asks for a new name and appends it as a row; false when none was added.
bool AddCustomFieldToGrid(int Type, CustomFieldRows &Grid);
// Deletes the field of the selected row (-1: none) after confirmation.
void DeleteCustomFieldFromGrid(int Type, CustomFieldRows &Grid, int SelectedRow);
// One row a name of the type's list, values empty.
void LoadCustomFieldNamesIntoGrid(int Type, CustomFieldRows &Grid);
