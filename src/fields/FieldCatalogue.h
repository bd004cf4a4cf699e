#pragma once
// The catalogue of personalisation fields and the small routines that form,
// split, recognise and look up field tokens.
//
// A token is a field name between two "%" signs ("%MESSAGE_SUBJECT%"), or a
// name, ":" and a parameter between them ("%QUICK_TEXT:Thanks%"). PersonalizationField
// holds a token without its "%" signs.

#include <QString>
#include <QStringList>

// One field token without its enclosing "%" signs; empty means "no field".
struct PersonalizationField {
    QString Name;
    bool operator==(const PersonalizationField &other) const { return Name == other.Name; }
    bool operator!=(const PersonalizationField &other) const { return Name != other.Name; }
};

// What the parameter of a field is.
enum SourceFieldKind : int {
    sfkNone = 0,
    sfkDate = 1,            // optional date offset ("+3d")
    sfkAttachmentNumber = 2,
    sfkWebFormField = 3,
    sfkQuickText = 4,
    sfkFilePath = 5,
    sfkProfileCustomField = 6,
    sfkProductCustomField = 7,
    sfkContactCustomField = 8,
    sfkRegistryLocation = 9,
    sfkIniLocation = 10,
};

// Picker categories; 0 and 8 are picker views only, -99 means "All Fields" only.
enum SourceFieldCategory : int {
    sfcCommon = 0,
    sfcGeneral = 1,
    sfcMessage = 2,
    sfcProfile = 3,
    sfcProduct = 4,
    sfcContact = 5,
    sfcQuickText = 6,
    sfcAdvanced = 7,
    sfcAll = 8,
    sfcListedInAllOnly = -99,
};

// Field IDs; the engine dispatches on them.
enum RuleFieldId : int {
    fidNone = -1,
    fidStart = 101,
    fidSalutation = 102,
    fidNowLongDate = 103,
    fidNowShortDate = 104,
    fidNowTime = 105,
    fidNowDayOfWeek = 106,
    fidNowDayOfMonth = 107,
    fidNowMonth = 108,
    fidNowNumericMonth = 109,
    fidNowYear = 110,
    fidMessageLongDate = 201,
    fidMessageShortDate = 202,
    fidMessageTime = 203,
    fidMessageDayOfWeek = 204,
    fidMessageDayOfMonth = 205,
    fidMessageMonth = 206,
    fidMessageNumericMonth = 207,
    fidMessageYear = 208,
    fidMessageSenderFullName = 209,
    fidMessageSenderFirstName = 210,
    fidMessageSenderLastName = 211,
    fidMessageSenderFullEmail = 212,
    fidMessageSenderEmail = 213,
    fidMessageSubject = 214,
    fidMessageBody = 215,
    fidMessageToRecipients = 216,
    fidMessageToName = 217,
    fidMessageToEmail = 218,
    fidMessageCCRecipients = 219,
    fidMessageAttachmentFilename = 220,
    fidMessageAttachmentAsText = 221,
    fidMessageWebFormField = 222,
    fidMessageSenderCountry = 223,
    fidProfileFullEmail = 303,
    fidProfileFullName = 304,
    fidProfileFirstName = 305,
    fidProfileLastName = 306,
    fidProfileEmail = 307,
    fidProfileCompany = 308,
    fidProfileWebSite = 309,
    fidProfileLongWebSite = 310,
    fidProfileSignature = 311,
    fidProfileCustomField = 312,
    fidProductName = 401,
    fidProductDescription = 402,
    fidProductWebPage = 403,
    fidProductLongWebPage = 404,
    fidProductImageFilename = 405,
    fidProductImageEmbedded = 406,
    fidProductCustomField = 407,
    fidContactFullName = 501,
    fidContactFirstName = 502,
    fidContactLastName = 503,
    fidContactCompany = 504,
    fidContactEmail = 505,
    fidContactEmail2 = 506,
    fidContactOldEmails = 507,
    fidContactAddress = 508,
    fidContactCountry = 509,
    fidContactPhone = 510,
    fidContactMobile = 511,
    fidContactFax = 512,
    fidContactLongDate = 513,
    fidContactShortDate = 514,
    fidContactYear = 515,
    fidContactSentUsCount = 516,
    fidContactSentUsLongDate = 517,
    fidContactSentUsShortDate = 518,
    fidContactWasSentCount = 519,
    fidContactWasSentLongDate = 520,
    fidContactWasSentShortDate = 521,
    fidContactCustomField = 522,
    fidQuickText = 601,
    fidAdvancedMessageFormat = 701,
    fidAdvancedAttachFile = 702,
    fidAdvancedInsertTextFromFile = 703,
    fidAdvancedEmbedImageFromFile = 704,
    fidAdvancedReadFromRegistry = 705,
    fidAdvancedReadFromIniFile = 706,
    fidAdvancedApplicationFolder = 707,
    fidAdvancedSettingsFolder = 708,
    fidAdvancedDocumentsFolder = 709,
    // Names only the message rules use.
    fidMessageSubjectAndBody = 5001,
    fidMessageHeader = 5002,
    fidMessageAnyRecipient = 5003,
    fidMessageAnyField = 5004,
    fidBreak = 6000,
};

// One entry of the field table.
struct SourceFieldRecord {
    QString Name;        // ends with ":" when the field takes a parameter
    int Kind;            // SourceFieldKind
    QString Caption;     // non-empty for the common fields
    int ImageIndex;
    int Category;        // SourceFieldCategory
    QString Description;
    int ID;              // RuleFieldId
    QString Alias;       // old short name for auto-correct, or empty
};

constexpr int SourceFieldCount = 83;
// The fixed field table, in the order every field list shows.
extern const SourceFieldRecord SourceFields[SourceFieldCount];

// The prefixes of fields that name a stored item.
extern const QString QuickTextFieldPrefix; // "QUICK_TEXT:"
extern const QString ResponseFieldPrefix;  // "RESPONSE:"

// ---- PersonalizationField ----------------------------------------------------------------

bool FieldAssigned(const PersonalizationField &Field);
bool FieldIsEmpty(const PersonalizationField &Field);
void ClearField(PersonalizationField &Field);
PersonalizationField SetFieldName(const QString &Name);
// A field holding StripFieldToken of the text.
PersonalizationField SetFieldFromToken(const QString &Token);
PersonalizationField TokenToField(const QString &Token);
// Prefix + the trimmed item name.
PersonalizationField MakePrefixedField(const QString &Prefix, const QString &ItemName);
QString MakePrefixedFieldName(const QString &Prefix, const QString &Name);

// ---- Tokens -------------------------------------------------------------------

QString FieldToToken(const PersonalizationField &Field);
// "%" + the name (without any "%" signs of its own, upper-cased) + "%", with
// spaces written as "_" and "%" as "^".
QString FieldNameToToken(const QString &Name);
// ("%" when WithPercent) + Prefix + Name (spaces as "_", "%" as "^"), trimmed,
// + ("%" when WithPercent); empty for an empty name.
QString FormatFieldToken(const QString &Prefix, const QString &Name, bool WithPercent);
// The text trimmed, less one leading and one trailing "%".
QString StripFieldToken(const QString &Text);
// A "%" followed later by another "%" with at least two characters between.
bool ContainsFieldToken(const QString &Text);
// Upper-cases the name and splits it at its first ":" into Head (with the
// ":") and Parameter; without ":" Head is the whole name.
void SplitFieldName(const QString &Name, QString &Head, QString &Parameter);
// The text after the first ":" of the field; empty without ":".
QString GetFieldParameter(const PersonalizationField &Field);
// The field names a conditional-text condition ("CONDITION:" or "%CONDITION:").
bool FieldIsCondition(const PersonalizationField &Field);
QString StripTrailingColon(const QString &Name);

// ---- Look-up ------------------------------------------------------------------

// The ID of a field name (the table, the four rule-only names, or -1) and its
// upper-cased parameter.
int FindFieldID(const QString &Name, QString &Parameter);
int FindFieldIDOfField(const PersonalizationField &Field, QString &Parameter);
int GetFieldID(const PersonalizationField &Field);
// The table position (0-based) of an ID; -1 when the ID is not in the table.
int SourceFieldIndexOfID(int ID);

QString GetFieldCategoryName(int Category);
QString GetFieldCategoryDescription(int Category);
int GetFieldCategoryImageIndex(int Category);

// Whether the user may set a default value for the field.
bool FieldTakesDefaultValue(const SourceFieldRecord &Entry, bool ProductsEnabled, bool HasParameter);
bool FieldNameTakesDefaultValue(const QString &FieldName, bool ProductsEnabled);

// ---- Auto-correct and the field listing -------------------------------------------

// Builds the alias list (alias -> 1-based table position) once.
void BuildFieldAliasList();
// True with a token when the typed word is a field alias or a quick text's
// auto text (each as the settings allow).
bool GetAutoTextField(const QString &Word, QString &Token);
// Writes the listing of the fields (HTML or plain) to the file; false on failure.
bool BuildAvailableFieldsList(const QString &FileName, bool HTML);

// ---- Multi-line values in NAME=value lists ----------------------------------------

// Every CR LF as "|".
QString EncodeLineBreaks(const QString &Value);
// Every "|" as "<BR>" (HTML) or CR LF.
QString DecodeLineBreaks(const QString &Value, bool HTML);
