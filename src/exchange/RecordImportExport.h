#pragma once
// Importing and exporting single records: message files into and out of the
// History, the fields of each record kind that the import and export
// wizards can map, one mapped row of CSV or workbook data turned into a
// record, body files imported as responses or quick texts, and a quick text
// converted into a response.
//
// A mapped row is two parallel lists: for each column the index of the table
// field it is mapped to (as text; "999" a contact custom field), and the
// row's values.

#include "exchange/ImportOutcome.h"
#include "platform/TableSchema.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ContactImportBatch;

// Record kinds.
enum ImportRecordKind : int { ikResponses = 0, ikQuickText = 1, ikContacts = 2, ikHistory = 3 };

// The mapping code of a contact custom field.
constexpr int CustomFieldMapIndex = 999;

// ---- Message files and the History ------------------------------------------------

// Adds the message of a ".kmsg"/".qvm" file (or an ".msg"/".eml" file) to the
// History with history code 5; a message with the same sender, subject (and
// date, when the file gives one) is skipped. True when added or skipped
// (Outcome, when given, tells which); every failure raises ("Data read
// error" for a file that cannot be read).
bool ImportMessageFile(const QString &FileName, ImportOutcome *Outcome = nullptr);
// The current History record as a message file (mode 0), an HTML or text
// body file with the reply header (1) or a text body file (2).
bool ExportMessage(const QString &Folder, int Mode);
// The reply header of the options, filled for the current History record,
// put in front of the body (after the opening BODY tag for HTML).
QString AddReplyHeaderToBody(const QString &Body, bool HTML);

// ---- Mappable fields ---------------------------------------------------------------

// The field indexes (positions in the table definition) a wizard may map,
// in field order; contacts end with CustomFieldMapIndex.
QVector<int> RecordFieldIndexes(int Kind);
// The same with the statistics fields of the kind.
QVector<int> RecordFieldIndexesWithStatistics(int Kind);
// The fields an import maps columns to: RecordFieldIndexes, and for contacts
// their dates and counts as well (after the others, before the custom
// field), so that the program's own export of contacts reads back whole.
QVector<int> ImportFieldIndexes(int Kind);
// The field of the kind's table; raises "Unknown Field" for an unknown kind,
// and for an index out of range.
const FieldDef &RecordKindField(int Kind, int Index);
// Display label and field name; "???" for an index out of range.
QString RecordKindFieldCaption(int Kind, int Index);
QString RecordKindFieldName(int Kind, int Index);

// The value of the first column mapped to the field; empty when none is.
QString MappedFieldText(const QStringList &Columns, const QStringList &Values, int Field);
bool MappedBoolean(const QStringList &Columns, const QStringList &Values, int Field, bool Default);
int MappedInteger(const QStringList &Columns, const QStringList &Values, int Field, int Default);
QStringList MappedLines(const QStringList &Columns, const QStringList &Values, int Field);
// Whether any column is mapped to the field.
bool FieldIsMapped(const QStringList &Columns, int Field);

// The caption of an import's progress display, naming what the kind brings
// in ("Importing Addresses" for contacts).
QString ImportProgressCaption(int Kind);

// ---- Rows -------------------------------------------------------------------------

// Row imports never raise: they answer what became of the row, and ErrorText
// holds why it was refused (empty when it was stored or skipped). Duplicate
// actions: 0 skip, 1 replace, 2 add under a new unique name. The fixed lists
// are index lists ("/1/2/").
ImportOutcome ImportResponseRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                       bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts, const QString &Products,
                       QString &ErrorText);
ImportOutcome ImportQuickTextRow(const QStringList &Columns, const QStringList &Values, int DuplicateAction,
                        bool UseGivenProfiles, const QString &Profiles, bool UseGivenProducts, const QString &Products,
                        bool UseGivenFolder, const QString &Folder, bool UseGivenKeywords, const QString &Keywords,
                        QString &ErrorText);
// A contact row goes through Batch when one is given (a bulk import), else
// through the contacts cursor; the records are the same.
ImportOutcome ImportContactRow(const QStringList &Columns, const QStringList &Values, const QStringList &CustomFieldNames,
                      bool Replace, QString &ErrorText, ContactImportBatch *Batch = nullptr);
// A row the History holds already (the same sender and subject, and date
// to the second when the row has one) is skipped. The profile and the
// response are given by name (a number naming a record is taken too).
ImportOutcome ImportHistoryRow(const QStringList &Columns, const QStringList &Values, QString &ErrorText);

// A key name with its modifiers ("Ctrl+Shift+Q", "Alt+F5") as the stored
// shortcut value; 0 when it names no key.
quint16 TextToShortcutValue(const QString &Text);

// ---- Body files and conversion ----------------------------------------------------

// The pictures of an HTML file that lie beside it (or below) are kept as
// imported files (KeepImportedImages). Outcome as for the record files.
bool ImportBodyFileAsResponse(const QString &FileName, const QString &Profiles, const QString &Products,
                              int DuplicateAction, ImportOutcome *Outcome = nullptr);
bool ImportBodyFileAsQuickText(const QString &FileName, const QString &Folder, const QString &Keywords,
                               const QString &Profiles, const QString &Products, int DuplicateAction,
                               ImportOutcome *Outcome = nullptr);
bool ImportFileAsFileQuickText(const QString &FileName, const QString &Folder, const QString &Keywords,
                               const QString &Profiles, const QString &Products, int DuplicateAction);
// The current quick text as a new response; with Ask the user is told why
// it cannot be converted and asked before a name is changed.
bool ConvertQuickTextToResponse(bool Ask);
