/*
 * Keeps the three custom-field name lists in memory and edits the NAME=value lines stored in the
 * current record of a table. LoadCustomFieldLists fills the lists, GetCustomFieldList hands out
 * the one for a type, and a name added or deleted later stays in memory until SaveCustomFieldLists
 * writes the files. Record access goes through TableOfType, so the caller must first place that
 * table on the wanted record. A write reads the memo as lines, changes them and posts the whole
 * memo back through StoreRecordLines. The grid functions translate between those lines and
 * name/value rows.
 */
#include "fields/CustomFields.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"

#include <QFileInfo>
#include "platform/ProgramServices.h"

const QString ContactCustomFieldsFile = QStringLiteral("vdr_user.cst");
const QString ProductCustomFieldsFile = QStringLiteral("vdr_prod.cst");
const QString ProfileCustomFieldsFile = QStringLiteral("vdr_prof.cst");

QStringList ContactCustomFieldNames;
QStringList ProductCustomFieldNames;
QStringList ProfileCustomFieldNames;

namespace {

// A plain scan that needs no sorted input, so it also serves the contact grid's column list in
// DeleteCustomFieldFromGrid.
int IndexOfText(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (SameText(list.at(i), name))
            return i;
    return -1;
}

// Adds to a sorted list at its place; false for a name already there.
bool InsertSorted(QStringList &list, const QString &name)
{
    // Binary search over the half-open range lo to hi. Adding "Price" to Gender, Web Site: mid 1
    // sorts after it, so hi is 1; mid 0 sorts before it, so lo is 1; the name goes in at 1.
    int lo = 0;
    int hi = list.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareText(list.at(mid), name);
        // The comparison ignores case, so "price" is refused while "Price" is in the list.
        if (c == 0)
            return false;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    list.insert(lo, name);
    return true;
}

// The line index of NAME in NAME=value lines, ignoring case; -1 when none.
int IndexOfName(const QStringList &lines, const QString &name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" never matches, and the whole text before the first "=" must agree, so
        // "Web" does not find "Web Site=x".
        if (eq >= 0 && SameText(line.left(eq), name))
            return i;
    }
    return -1;
}

// TStringList.Values[name] := value: an empty value removes the line.
void SetNameValue(QStringList &lines, const QString &name, const QString &value)
{
    const int i = IndexOfName(lines, name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
    } else if (i >= 0) {
        // The line keeps its place but takes the caller's spelling of the name.
        lines[i] = name + QLatin1Char('=') + value;
    } else {
        lines.append(name + QLatin1Char('=') + value);
    }
}

void SplitNameValue(const QString &line, QString &name, QString &value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // Without "=" the whole line is the name and the value is empty, which SetNameValue treats as
    // a removal.
    if (eq < 0) {
        name = line;
        value.clear();
    } else {
        // The first "=" divides the line, so a value may hold more of them: "Web Site=a=b" gives
        // "Web Site" and "a=b".
        name = line.left(eq);
        value = line.mid(eq + 1);
    }
}

// The table whose current record holds the type's fields; raises for an
// unknown type or a closed table.
Table &TableOfType(int Type)
{
    // The type is checked before the database, so an unknown type is reported as such even while
    // the database is closed. It also means the last branch of the choice below can only be the
    // profiles table.
    if (Type != cftContact && Type != cftProduct && Type != cftProfile)
        throw EError(QStringLiteral("Unknown Type"));
    if (!theDataModule)
        throw EDatabaseError(QStringLiteral("The database is not open"));
    Table *t = Type == cftContact ? theDataModule->tblContacts : Type == cftProduct ? theDataModule->tblProducts : theDataModule->tblProfiles;
    if (!t || !t->Active())
        throw EDatabaseError(QStringLiteral("The database is not open"));
    return *t;
}

QStringList ReadRecordLines(Table &table) { return SplitLines(table.FieldByName(FieldNames::CustomFields).AsString()); }

void StoreRecordLines(Table &table, const QStringList &lines)
{
    table.Edit();
    // The returned object must be held in a local: it then lives until the function ends and spans
    // both the field change and the Post, where an unnamed temporary would be gone at once.
    const auto cancel = CancelPendingOnExit(table);
    table.FieldByName(FieldNames::CustomFields).SetAsString(JoinLinesCRLF(lines));
    table.Post();
}

// A row is added in place of the single first row while its name is empty.
void AddGridRow(CustomFieldRows &grid, const QString &name, const QString &value)
{
    // The single nameless row is the placeholder of an empty grid, and the first real field takes
    // it over.
    if (grid.size() == 1 && grid.first().Name.isEmpty())
        grid.first() = CustomFieldRow{name, value};
    else
        grid.append(CustomFieldRow{name, value});
}

// Ties a type to its file name and to the names used when that file does not exist. The pointer
// refers to one of the constants above, which outlive every ListFile.
struct ListFile {
    int type;
    const QString *file;
    QStringList defaults;
};

QVector<ListFile> ListFiles()
{
    return {{cftContact, &ContactCustomFieldsFile, {QStringLiteral("Gender"), QStringLiteral("Web Site")}},
            {cftProduct, &ProductCustomFieldsFile, {QStringLiteral("Price")}},
            {cftProfile, &ProfileCustomFieldsFile, {QStringLiteral("Department")}}};
}

} // namespace

// Gives a pointer to the shared list itself, so a change made through it is seen by the whole
// program. Callers that have not checked the type must test for nullptr.
QStringList *GetCustomFieldList(int Type)
{
    switch (Type) {
    case cftContact: return &ContactCustomFieldNames;
    case cftProduct: return &ProductCustomFieldNames;
    case cftProfile: return &ProfileCustomFieldNames;
    default: return nullptr;
    }
}

void LoadCustomFieldLists(const QString &Folder)
{
    const QString routine = QStringLiteral("LoadCustomFieldLists");
    Log(Routine(routine), QStringLiteral("Open from: ") + Folder);
    for (const ListFile &f : ListFiles()) {
        QStringList &list = *GetCustomFieldList(f.type);
        // Cleared before the file is looked at, so a reload replaces the old names and a file that
        // cannot be read leaves its list empty, without the defaults.
        list.clear();
        const QString path = AddTrailingBackslash(Folder) + *f.file;
        try {
            if (QFileInfo::exists(path)) {
                QString text;
                if (!ReadTextFile(path, text))
                    throw EFileError(QStringLiteral("Unable to read the file"));
                // The file needs no order of its own: names are trimmed, blank lines dropped, and
                // InsertSorted places each one and ignores repeats.
                for (const QString &line : SplitLines(text)) {
                    const QString name = Trim(line);
                    if (!name.isEmpty())
                        InsertSorted(list, name);
                }
            } else {
                // Defaults apply only when the file is missing. An existing empty file gives an
                // empty list, so names the user has deleted do not come back.
                for (const QString &name : f.defaults)
                    InsertSorted(list, name);
            }
        } catch (const std::exception &e) {
            // The try block lies inside the loop, so a failure with one file is reported and the
            // next file is still loaded.
            const QString message = ErrorText(e);
            Log(Routine(routine), QStringLiteral("Error loading the file, ") + path + QLatin1Char(':') + message);
            Services().prompter->Message(QStringLiteral("Error encountered loading the custom field list file, ") +
                                             path + QLatin1Char(':') + CRLF + CRLF + message,
                                         MsgKind::Error, mbOK);
        }
    }
}

void SaveCustomFieldLists(const QString &Folder)
{
    for (const ListFile &f : ListFiles()) {
        const QString path = AddTrailingBackslash(Folder) + *f.file;
        // The first failure ends the loop: files written before it keep their new content and the
        // later ones are not touched.
        if (!WriteTextFile(path, JoinLinesCRLF(*GetCustomFieldList(f.type))))
            throw EFileError(QStringLiteral("Unable to write the file ") + path);
    }
}

bool ValidateCustomFieldName(const QString &Name)
{
    // "=" would end the name too early when a line is split, "%" encloses a field token, and "_"
    // stands for a space in tokens, so a name holding it could be taken for the spaced one.
    static const QString invalid = QStringLiteral("_=\"%'");
    // Returns at the first forbidden character found, so the user sees one message however many
    // there are. An empty name passes, and callers have to test for that themselves.
    for (const QChar c : invalid) {
        if (Name.contains(c)) {
            QString chars;
            for (const QChar d : invalid)
                chars += d + QLatin1Char(' ');
            Services().prompter->Message(QStringLiteral("The field \"") + Name +
                                             QStringLiteral("\" is not valid and could not be added.") + CRLF +
                                             CRLF + QStringLiteral("Field names cannot contain the following "
                                                                   "characters: ") +
                                             chars,
                                         MsgKind::Information, mbOK);
            return false;
        }
    }
    return true;
}

bool AddCustomFieldName(int Type, const QString &Name)
{
    QStringList *list = GetCustomFieldList(Type);
    // Only trims and tests for empty. The character check is left to the caller, as
    // AskNewCustomFieldName does before it calls this.
    const QString name = Trim(Name);
    if (!list || name.isEmpty())
        return false;
    return InsertSorted(*list, name);
}

QString AskNewCustomFieldName(int Type)
{
    QString name;
    // A cancelled dialog and a blank entry both return an empty name without a message, while a
    // forbidden character or a duplicate is explained to the user.
    if (!Services().prompter->InputQuery(QStringLiteral("New Custom Field"), QStringLiteral("Specify the new field name"),
                                         name))
        return QString();
    name = Trim(name);
    if (name.isEmpty())
        return QString();
    if (!ValidateCustomFieldName(name))
        return QString();
    // The name is already trimmed and not empty, so for a known type false means that it is in the
    // list.
    if (!AddCustomFieldName(Type, name)) {
        Services().prompter->Message(QStringLiteral("The field, ") + name + QStringLiteral(", already exists"),
                                     MsgKind::Information, mbOK);
        return QString();
    }
    return name;
}

bool CustomFieldExists(int Type, const QString &Name, bool TryUnderscore)
{
    const QStringList *list = GetCustomFieldList(Type);
    if (!list)
        return false;
    if (IndexOfText(*list, Name) >= 0)
        return true;
    // The name as given has failed by now. "Web Site" is tried once more as "Web_Site".
    if (TryUnderscore && Name.contains(QLatin1Char(' '))) {
        QString underscored = Name;
        underscored.replace(QLatin1Char(' '), QLatin1Char('_'));
        return IndexOfText(*list, underscored) >= 0;
    }
    return false;
}

bool FindCustomFieldLine(const QStringList &Lines, const QString &Name, QString &Value, int *LineIndex)
{
    Value.clear();
    // Tries the name as given first, so an exact match wins over the two respelled forms. Value
    // was cleared above and stays empty when none of them is found.
    int index = IndexOfName(Lines, Name);
    if (index < 0 && Name.contains(QLatin1Char(' '))) {
        QString underscored = Name;
        underscored.replace(QLatin1Char(' '), QLatin1Char('_'));
        index = IndexOfName(Lines, underscored);
    }
    // A token writes the spaces of a name as "_", and names never hold "_".
    if (index < 0 && Name.contains(QLatin1Char('_'))) {
        // A token's "WEB_SITE" becomes "WEB SITE" here and finds the line "Web Site=x", since case
        // is ignored.
        QString spaced = Name;
        spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
        index = IndexOfName(Lines, spaced);
    }
    if (LineIndex)
        *LineIndex = index;
    if (index < 0)
        return false;
    // IndexOfName only returns lines that hold "=", so the position looked up here is never -1.
    const QString &line = Lines.at(index);
    Value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return true;
}

bool ReadCustomFieldFromText(const QString &Memo, const QString &Name, QString &Value, bool Log)
{
    // Carries the name of GetACustomFieldOfCurrentUser, so the entries of both functions appear
    // under one routine in the log.
    const QString routine = QStringLiteral("GetACustomFieldOfCurrentUser");
    Value.clear();
    if (Name.isEmpty())
        return false;
    const QStringList lines = SplitLines(Memo);
    // The parameter Log hides the function of that name in this scope, which is why the calls are
    // written with "::".
    if (Log) {
        ::Log(Routine(routine), QStringLiteral("Field: ") + Name);
        ::Log(Routine(routine), QStringLiteral("FieldRec: ") + lines.join(CRLF));
    }
    if (lines.isEmpty())
        return false;
    int index = -1;
    const bool found = FindCustomFieldLine(lines, Name, Value, &index);
    if (Log)
        ::Log(Routine(routine), QStringLiteral("Index: ") + QString::number(index));
    ::Log(Routine(routine), QStringLiteral("Value: ") + Value);
    return found;
}

bool GetACustomFieldOfCurrentUser(int Type, const QString &Name, QString &Value, bool Log)
{
    Value.clear();
    if (Name.isEmpty())
        return false;
    QString memo;
    // TableOfType is called inside the try block, so an unknown type or a closed database ends in
    // false here instead of an exception. The user is told only when Log is set.
    try {
        memo = TableOfType(Type).FieldByName(FieldNames::CustomFields).AsString();
    } catch (const std::exception &) {
        if (Log)
            Services().prompter->Message(QStringLiteral("An error was encountered retrieving your custom field"),
                                         MsgKind::Warning, mbOK);
        ::Log(Routine("GetACustomFieldOfCurrentUser"), QStringLiteral("Value: "));
        return false;
    }
    return ReadCustomFieldFromText(memo, Name, Value, Log);
}

QString GetCustomFieldValue(int Type, const QString &Name)
{
    if (Name.isEmpty())
        return QString();
    try {
        QString value;
        // The result can be ignored because a missing field leaves the value empty. The caller
        // cannot tell a missing field from an empty one.
        FindCustomFieldLine(ReadRecordLines(TableOfType(Type)), Name, value);
        return value;
    } catch (const std::exception &) {
        return QString();
    }
}

QStringList MergeCustomFieldLines(int Type, const QStringList &Stored, const QStringList &Names,
                                  const QStringList *Values, bool AddNames, bool Replace)
{
    // Works on a copy of the stored lines and writes no record, so the caller decides what to do
    // with the result.
    QStringList lines = Replace ? QStringList() : Stored;
    for (int i = 0; i < Names.size(); ++i) {
        QString name;
        QString value;
        if (Values) {
            name = Names.at(i);
            // A list of values shorter than the names counts as empty values for the rest.
            value = i < Values->size() ? Values->at(i) : QString();
        } else {
            SplitNameValue(Names.at(i), name, value);
        }
        if (!value.isEmpty() && AddNames)
            AddCustomFieldName(Type, name);
        // Skipping differs from passing an empty value on, which would remove an earlier line of
        // the same name. "A=1" then "A=" leaves "A=1" with Replace, and no line for A without it.
        if (Replace && value.isEmpty())
            continue;
        // When a name is given twice with values, the later value wins.
        SetNameValue(lines, name, value);
    }
    return lines;
}

bool WriteCustomFields(int Type, const QStringList &Names, const QStringList *Values, bool AddNames, bool Replace)
{
    Table &table = TableOfType(Type); // raises "Unknown Type"
    try {
        // Names are added to the type's list during the merge, before the record is stored, so
        // they stay there even when storing fails.
        const QStringList lines =
            MergeCustomFieldLines(Type, Replace ? QStringList() : ReadRecordLines(table), Names, Values, AddNames, Replace);
        StoreRecordLines(table, lines);
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("WriteCustomFields"), e);
        Services().prompter->Message(QStringLiteral("Error encountered writing your custom fields"), MsgKind::Warning,
                                     mbOK);
        return false;
    }
}

void SetCustomFieldOfCurrentRecord(int Type, const QString &Name, const QString &Value)
{
    // Outside the try block, so an unknown type or a closed database keeps its own error text.
    // Later errors are logged and replaced by one that names the field.
    Table &table = TableOfType(Type);
    try {
        QStringList lines = ReadRecordLines(table);
        SetNameValue(lines, Name, Value);
        StoreRecordLines(table, lines);
    } catch (const std::exception &e) {
        LogError(Routine("SetCustomFieldOfCurrentRecord"), e);
        throw EError(QStringLiteral("Error encountered setting the custom field: \"") + Name + QLatin1Char('"'));
    }
}

// ---- Grid rows ----------------------------------------------------------------------

void LoadCustomFieldsIntoGrid(int Type, CustomFieldRows &Grid)
{
    // Starts with one blank row, so the grid is never empty, not even after an error. AddGridRow
    // replaces that row with the first field.
    Grid = CustomFieldRows(1);
    try {
        QStringList lines = ReadRecordLines(TableOfType(Type));
        const QStringList *names = GetCustomFieldList(Type);
        // The pointer needs no null test, as TableOfType has already raised for an unknown type.
        for (const QString &name : *names) {
            const int i = IndexOfName(lines, name);
            QString value;
            if (i >= 0) {
                QString ignored;
                SplitNameValue(lines.at(i), ignored, value);
                // Taking out the matched line leaves only the fields that are not in the list for
                // the second loop. With names Gender, Web Site and lines "Web Site=x", "Size=9"
                // the rows are Gender (empty), Web Site x, Size 9.
                lines.removeAt(i);
            }
            AddGridRow(Grid, name, value);
        }
        for (const QString &line : std::as_const(lines)) {
            QString name;
            QString value;
            SplitNameValue(line, name, value);
            if (!value.isEmpty())
                AddGridRow(Grid, name, value);
        }
    } catch (const std::exception &) {
        Services().prompter->Message(QStringLiteral("An error was encountered retrieving your custom fields"),
                                     MsgKind::Warning, mbOK);
    }
}

bool SaveCustomFieldsFromGrid(int Type, const CustomFieldRows &Grid)
{
    QStringList names;
    QStringList values;
    for (const CustomFieldRow &row : Grid) {
        names << row.Name;
        values << row.Value;
    }
    // Replace drops whatever is no longer in the grid, including deleted rows, and skips the blank
    // placeholder row because its value is empty. No names are added to the list here.
    return WriteCustomFields(Type, names, &values, false, true);
}

bool AddCustomFieldToGrid(int Type, CustomFieldRows &Grid)
{
    const QString name = AskNewCustomFieldName(Type);
    if (name.isEmpty())
        return false;
    if (Grid.isEmpty())
        Grid.append(CustomFieldRow());
    // The name is in the type's list by now, but the record gains it only when the grid is saved
    // with a value in this row.
    AddGridRow(Grid, name, QString());
    return true;
}

void DeleteCustomFieldFromGrid(int Type, CustomFieldRows &Grid, int SelectedRow)
{
    if (SelectedRow < 0 || SelectedRow >= Grid.size()) {
        Services().prompter->Message(QStringLiteral("You have not selected a field to delete"), MsgKind::Information,
                                     mbOK);
        return;
    }
    const QString name = Grid.at(SelectedRow).Name;
    // The blank placeholder row stands for no field, so there is nothing to confirm or delete.
    if (name.isEmpty())
        return;
    try {
        if (Services().prompter->Message(QStringLiteral("Are you sure you want to delete the field, ") + name +
                                             QLatin1Char('?'),
                                         MsgKind::Confirmation, mbYesNo) == mrNo)
            return;
        // Removes the name from the shared list and leaves stored records alone. The current
        // record loses its line when the grid is saved, and other records that have a value still
        // show it as an unlisted field.
        QStringList *list = GetCustomFieldList(Type);
        if (list) {
            const int i = IndexOfText(*list, name);
            if (i >= 0)
                list->removeAt(i);
        }
        // Only contact fields are shown as columns of the contact grid.
        if (Type == cftContact) {
            DataModuleHost &host = *Services().dataModuleHost;
            QStringList columns = host.CustomFieldColumns();
            const int c = IndexOfText(columns, name);
            // The grid's columns are stored and rebuilt only when the field was one of them.
            if (c >= 0) {
                columns.removeAt(c);
                host.SetCustomFieldColumns(columns);
                host.UpdateCustomFieldColumns();
            }
        }
        // The last row is blanked instead of removed, so the grid keeps the placeholder that
        // AddGridRow looks for.
        if (Grid.size() > 1)
            Grid.removeAt(SelectedRow);
        else
            Grid.first() = CustomFieldRow();
    } catch (const std::exception &) {
        Services().prompter->Message(QStringLiteral("An error was encountered deleting the selected field."),
                                     MsgKind::Warning, mbOK);
    }
}

void LoadCustomFieldNamesIntoGrid(int Type, CustomFieldRows &Grid)
{
    Grid = CustomFieldRows(1);
    // An unknown type leaves the single blank row.
    if (const QStringList *names = GetCustomFieldList(Type))
        for (const QString &name : *names)
            AddGridRow(Grid, name, QString());
}
