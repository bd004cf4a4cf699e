/*
 * Holds the table of message fields and converts between field names, IDs and "%NAME%" tokens. A
 * look-up splits a name at its first ":" into head and parameter, finds the head's ID in one hash
 * and the ID's table row in another; both hashes are built from SourceFields on first use and then
 * stay fixed. FieldToToken and FieldNameToToken are the way back to a token, and GetAutoTextField
 * uses them to exchange a typed word for one. BuildAvailableFieldsList walks the same table to
 * write a listing of the fields.
 */
#include "fields/FieldCatalogue.h"
#include "platform/ProgramServices.h"

#include "fields/FieldSources.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"

#include <QHash>
#include <QMap>

// Both prefixes end in ":", where SplitFieldName divides a name. "QUICK_TEXT:" has a row in
// SourceFields, while "RESPONSE:" has none, so FindFieldID gives fidNone for it.
const QString QuickTextFieldPrefix = QStringLiteral("QUICK_TEXT:");
const QString ResponseFieldPrefix = QStringLiteral("RESPONSE:");

// A name ending in ":" takes a parameter after the colon. The order of rows is the order of the
// listing, and the hash and alias list below hold row positions, so they follow when rows move.
// SourceFieldCount must equal the number of rows: with a larger count the code still compiles and
// the array ends in records without a name. IDs must be unique, and an empty caption is derived
// from the name in BuildAvailableFieldsList.
const SourceFieldRecord SourceFields[SourceFieldCount] = {
    {QStringLiteral("START"), 0, QStringLiteral("Position to Start Typing"), 29, 1, QStringLiteral("When the message editor is displayed your own typing will start where this field is specified"), 101, QStringLiteral("starttype")},
    {QStringLiteral("SALUTATION"), 0, QStringLiteral("Message Salutation"), 165, 1, QStringLiteral("The greeting at the top of the message, e.g. Hi and the sender's first name"), 102, QStringLiteral("mysal")},
    {QStringLiteral("NOW_LONG_DATE"), 1, QStringLiteral("Current Date"), 26, 1, QStringLiteral("The current date in long format (e.g. 13 September 2008)"), 103, QStringLiteral("nowdate")},
    {QStringLiteral("NOW_SHORT_DATE"), 1, QString(), 26, 1, QStringLiteral("The current date in short format (e.g. 13/9/08)"), 104, QString()},
    {QStringLiteral("NOW_TIME"), 1, QStringLiteral("Current Time"), 26, 1, QStringLiteral("The current time"), 105, QString()},
    {QStringLiteral("NOW_DAY_OF_WEEK"), 1, QString(), 26, 1, QStringLiteral("The day today (e.g. Monday)"), 106, QString()},
    {QStringLiteral("NOW_DAY_OF_MONTH"), 1, QString(), 26, 1, QStringLiteral("The current date (e.g. \"13\" if the date is 13 June)"), 107, QString()},
    {QStringLiteral("NOW_MONTH"), 1, QString(), 26, 1, QStringLiteral("The current month (e.g. June)"), 108, QString()},
    {QStringLiteral("NOW_NUMERIC_MONTH"), 1, QString(), 26, -99, QStringLiteral("The current month as a number (e.g. 6 for June)"), 109, QString()},
    {QStringLiteral("NOW_YEAR"), 1, QString(), 26, 1, QStringLiteral("The current year (e.g. 2008)"), 110, QString()},
    {QStringLiteral("MESSAGE_LONG_DATE"), 1, QStringLiteral("Message Date"), 26, 2, QStringLiteral("The date of the message in long format (e.g. 13 September 2008)"), 201, QString()},
    {QStringLiteral("MESSAGE_SHORT_DATE"), 1, QString(), 26, 2, QStringLiteral("The date of the message in short format (e.g. 11/9/08)"), 202, QString()},
    {QStringLiteral("MESSAGE_TIME"), 1, QStringLiteral("Message Time"), 26, 2, QStringLiteral("The time the message was sent"), 203, QString()},
    {QStringLiteral("MESSAGE_DAY_OF_WEEK"), 1, QString(), 26, 2, QStringLiteral("The day the message was sent (e.g. Monday)"), 204, QString()},
    {QStringLiteral("MESSAGE_DAY_OF_MONTH"), 1, QString(), 26, 2, QStringLiteral("The date if the message (e.g. \"13\" if the date is 13 June)"), 205, QString()},
    {QStringLiteral("MESSAGE_MONTH"), 1, QString(), 26, 2, QStringLiteral("The month the message was sent (e.g. June)"), 206, QString()},
    {QStringLiteral("MESSAGE_NUMERIC_MONTH"), 1, QString(), 26, -99, QStringLiteral("The month the message was sent as a number (e.g. \"6\" for June)"), 207, QString()},
    {QStringLiteral("MESSAGE_YEAR"), 1, QString(), 26, 2, QStringLiteral("The year the message was sent (e.g. 2008)"), 208, QString()},
    {QStringLiteral("MESSAGE_SENDER_FULL_EMAIL"), 0, QString(), 25, 2, QStringLiteral("The full address of the message sender (name and address)"), 212, QString()},
    {QStringLiteral("MESSAGE_SENDER_FULL_NAME"), 0, QStringLiteral("Sender Full Name"), 25, 2, QStringLiteral("The full name of the message sender (extracted from the sending address)"), 209, QStringLiteral("sdrname")},
    {QStringLiteral("MESSAGE_SENDER_FIRST_NAME"), 0, QStringLiteral("Sender First Name"), 25, 2, QStringLiteral("The first name of the message sender (extracted from the sending address)"), 210, QStringLiteral("sdrfname")},
    {QStringLiteral("MESSAGE_SENDER_LAST_NAME"), 0, QStringLiteral("Sender Last Name"), 25, 2, QStringLiteral("The last name of the message sender (extracted from the sending address)"), 211, QString()},
    {QStringLiteral("MESSAGE_SENDER_EMAIL"), 0, QStringLiteral("Sender Email Address"), 25, 2, QStringLiteral("The email address of the message sender (without any name)"), 213, QStringLiteral("sdremail")},
    {QStringLiteral("MESSAGE_SUBJECT"), 0, QStringLiteral("Subject of Message"), 25, 2, QStringLiteral("The subject line of the message"), 214, QString()},
    {QStringLiteral("MESSAGE_BODY"), 0, QString(), 25, 2, QStringLiteral("The body of the message"), 215, QString()},
    {QStringLiteral("MESSAGE_TO_RECIPIENTS"), 0, QString(), 25, 2, QStringLiteral("All the recipients of this message"), 216, QString()},
    {QStringLiteral("MESSAGE_TO_NAME"), 0, QString(), 25, 2, QStringLiteral("The full name of the principal recipients of this message"), 217, QString()},
    {QStringLiteral("MESSAGE_TO_EMAIL"), 0, QString(), 25, 2, QStringLiteral("The email of the principal recipients of this message"), 218, QString()},
    {QStringLiteral("MESSAGE_CC_RECIPIENTS"), 0, QString(), 25, 2, QStringLiteral("Any recipients in the CC field of this message"), 219, QString()},
    {QStringLiteral("MESSAGE_ATTACHMENT_FILENAME:"), 2, QString(), 82, 2, QStringLiteral("The filename of the specified attachment (1 for first attachment, 2 for second, etc)"), 220, QString()},
    {QStringLiteral("MESSAGE_ATTACHMENT_AS_TEXT:"), 2, QString(), 82, 2, QStringLiteral("The text contained in the specified attachment (1 for first attachment, 2 for second, etc)"), 221, QString()},
    {QStringLiteral("MESSAGE_WEB_FORM_FIELD:"), 3, QString(), 157, 2, QStringLiteral("The value for the specified web form field (if the message was sent from a web form)"), 222, QString()},
    {QStringLiteral("MESSAGE_SENDER_COUNTRY"), 0, QString(), 25, 2, QStringLiteral("The country of the message sender (as determined by their sending address)"), 223, QString()},
    {QStringLiteral("PROFILE_FULL_NAME"), 0, QStringLiteral("My Full Name"), 155, 3, QStringLiteral("The full name for the active profile"), 304, QStringLiteral("myname")},
    {QStringLiteral("PROFILE_FIRST_NAME"), 0, QStringLiteral("My First Name"), 155, 3, QStringLiteral("The first name for the active profile (extracted from the full name)"), 305, QString()},
    {QStringLiteral("PROFILE_LAST_NAME"), 0, QStringLiteral("My Last Name"), 155, 3, QStringLiteral("The last name for the active profile (extracted from the full name)"), 306, QString()},
    {QStringLiteral("PROFILE_FULL_EMAIL"), 0, QString(), 155, 3, QStringLiteral("The full address for the active profile (name and address)"), 303, QString()},
    {QStringLiteral("PROFILE_EMAIL"), 0, QStringLiteral("My Email"), 155, 3, QStringLiteral("The email address for the active profile (without any name)"), 307, QStringLiteral("myemail")},
    {QStringLiteral("PROFILE_COMPANY"), 0, QStringLiteral("My Company"), 155, 3, QStringLiteral("The company specified for the active profile"), 308, QStringLiteral("myco")},
    {QStringLiteral("PROFILE_WEB_SITE"), 0, QStringLiteral("My Web Site"), 155, 3, QStringLiteral("The web site specified for the active profile (without the http:// prefix)"), 309, QStringLiteral("myweb")},
    {QStringLiteral("PROFILE_LONG_WEB_SITE"), 0, QString(), 155, 3, QStringLiteral("The web site specified for the active profile (including the http:// prefix)"), 310, QString()},
    {QStringLiteral("PROFILE_SIGNATURE"), 0, QStringLiteral("My Signature"), 166, 3, QStringLiteral("The signature specified for the active profile"), 311, QStringLiteral("mysign")},
    {QStringLiteral("PROFILE_CUSTOM_FIELD:"), 6, QString(), 129, 3, QStringLiteral("A custom field you have set for the active profile"), 312, QString()},
    {QStringLiteral("PRODUCT_NAME"), 0, QStringLiteral("Product"), 156, 4, QStringLiteral("The name of any product(s) found in the message"), 401, QStringLiteral("prodname")},
    {QStringLiteral("PRODUCT_DESCRIPTION"), 0, QStringLiteral("Product Description"), 156, 4, QStringLiteral("The description of any product(s) found in the message"), 402, QStringLiteral("proddesc")},
    {QStringLiteral("PRODUCT_WEB_PAGE"), 0, QStringLiteral("Product Web Page"), 156, 4, QStringLiteral("The web page of any product(s) found in the message (without the http:// prefix)"), 403, QStringLiteral("prodweb")},
    {QStringLiteral("PRODUCT_LONG_WEB_PAGE"), 0, QString(), 156, 4, QStringLiteral("The web page of any product(s) found in the message (including the http:// prefix)"), 404, QString()},
    {QStringLiteral("PRODUCT_IMAGE_FILENAME"), 0, QString(), 156, 4, QStringLiteral("The filename for an image displaying any product(s) found in the message"), 405, QString()},
    {QStringLiteral("PRODUCT_IMAGE_EMBEDDED"), 0, QString(), 156, 4, QStringLiteral("Embeds an image displaying any product(s) found in the message (has no effect with plain text messages"), 406, QString()},
    {QStringLiteral("PRODUCT_CUSTOM_FIELD:"), 7, QString(), 129, 4, QStringLiteral("The value of the custom field for any products found in the message"), 407, QString()},
    {QStringLiteral("CONTACT_FULL_NAME"), 0, QString(), 117, 5, QStringLiteral("Reads the Full Name field from the database for the current contact"), 501, QString()},
    {QStringLiteral("CONTACT_FIRST_NAME"), 0, QString(), 117, 5, QStringLiteral("Reads the First Name field from the database for the current contact"), 502, QString()},
    {QStringLiteral("CONTACT_LAST_NAME"), 0, QString(), 117, 5, QStringLiteral("Reads the Last Name field from the database for the current contact"), 503, QString()},
    {QStringLiteral("CONTACT_COMPANY"), 0, QString(), 117, 5, QStringLiteral("Reads the Company field from the database for the current contact"), 504, QString()},
    {QStringLiteral("CONTACT_EMAIL"), 0, QString(), 117, 5, QStringLiteral("Reads the Email field from the database for the current contact"), 505, QString()},
    {QStringLiteral("CONTACT_EMAIL2"), 0, QString(), 117, -99, QStringLiteral("Reads the second Email field from the database for the current contact"), 506, QString()},
    {QStringLiteral("CONTACT_OLD_EMAILS"), 0, QString(), 117, 5, QStringLiteral("Outputs a list of old emails of the contact (one per line)"), 507, QString()},
    {QStringLiteral("CONTACT_ADDRESS"), 0, QString(), 117, 5, QStringLiteral("Reads the Address field from the database for the current contact"), 508, QString()},
    {QStringLiteral("CONTACT_COUNTRY"), 0, QString(), 117, 5, QStringLiteral("Reads the Country field from the database for the current contact"), 509, QString()},
    {QStringLiteral("CONTACT_PHONE"), 0, QString(), 117, 5, QStringLiteral("Reads the Phone field from the database for the current contact"), 510, QString()},
    {QStringLiteral("CONTACT_MOBILE"), 0, QString(), 117, 5, QStringLiteral("Reads the Mobile Phone field from the database for the current contact"), 511, QString()},
    {QStringLiteral("CONTACT_FAX"), 0, QString(), 117, 5, QStringLiteral("Reads the Fax field from the database for the current contact"), 512, QString()},
    {QStringLiteral("CONTACT_LONG_DATE"), 1, QString(), 26, 5, QStringLiteral("The date the contact was added to the database in long format (e.g. 8 October 2007)"), 513, QString()},
    {QStringLiteral("CONTACT_SHORT_DATE"), 1, QString(), 26, 5, QStringLiteral("The date the contact was added to the database in short format (e.g. 8/10/07)"), 514, QString()},
    {QStringLiteral("CONTACT_YEAR"), 1, QString(), 26, 5, QStringLiteral("The year the contact was added to the database (e.g. 2007)"), 515, QString()},
    {QStringLiteral("CONTACT_SENT_US_COUNT"), 0, QString(), 169, 5, QStringLiteral("The number of messages the contact has sent us"), 516, QString()},
    {QStringLiteral("CONTACT_SENT_US_LONG_DATE"), 1, QString(), 169, 5, QStringLiteral("The date the contact last sent us a message in long format (e.g. 8 October 2007)"), 517, QString()},
    {QStringLiteral("CONTACT_SENT_US_SHORT_DATE"), 1, QString(), 169, 5, QStringLiteral("The date the contact last sent us a message in short format (e.g. 8/10/07)"), 518, QString()},
    {QStringLiteral("CONTACT_WAS_SENT_COUNT"), 0, QString(), 169, 5, QStringLiteral("The number of messages we have sent to the contact"), 519, QString()},
    {QStringLiteral("CONTACT_WAS_SENT_LONG_DATE"), 1, QString(), 169, 5, QStringLiteral("The date we last sent a message to the contact in long format (e.g. 8 October 2007)"), 520, QString()},
    {QStringLiteral("CONTACT_WAS_SENT_SHORT_DATE"), 1, QString(), 169, 5, QStringLiteral("The date we last sent a message to the contact in short format (e.g. 8/10/07)"), 521, QString()},
    {QStringLiteral("CONTACT_CUSTOM_FIELD:"), 8, QString(), 129, 5, QStringLiteral("Any custom fields that you have specified for the current contact"), 522, QString()},
    {QStringLiteral("QUICK_TEXT:"), 4, QString(), 153, 6, QString(), 601, QString()},
    {QStringLiteral("ADVANCED_MESSAGE_FORMAT"), 0, QString(), 5, 7, QStringLiteral("Returns the format of the current message (either \"HTML\" or \"Plain\")"), 701, QString()},
    {QStringLiteral("ADVANCED_ATTACH_FILE:"), 5, QString(), 5, 7, QStringLiteral("Attaches the specified file to the messages"), 702, QString()},
    {QStringLiteral("ADVANCED_INSERT_TEXT_FROM_FILE:"), 5, QString(), 5, 7, QStringLiteral("Reads the text in the specified file and inserts it into the message"), 703, QString()},
    {QStringLiteral("ADVANCED_EMBED_IMAGE_FROM_FILE:"), 5, QString(), 5, 7, QStringLiteral("With rich text message the specified image is inserted.  With plain text messages the image is attached"), 704, QString()},
    {QStringLiteral("ADVANCED_READ_FROM_REGISTRY:"), 9, QString(), 5, 7, QStringLiteral("Reads a text value from the settings file"), 705, QString()},
    {QStringLiteral("ADVANCED_READ_FROM_INI_FILE:"), 10, QString(), 5, 7, QStringLiteral("Reads a text value from an Ini File"), 706, QString()},
    {QStringLiteral("ADVANCED_VDR_APPLICATION_FOLDER"), 0, QString(), 108, -99, QStringLiteral("Returns the path of the folder where Vandor Relay is installed"), 707, QString()},
    {QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER"), 0, QString(), 108, -99, QStringLiteral("Returns the path of the folder where Vandor Relay stores its settings and database"), 708, QString()},
    {QStringLiteral("ADVANCED_DOCUMENTS_FOLDER"), 0, QString(), 108, -99, QStringLiteral("Returns the path of your documents folder"), 709, QString()},
    {QStringLiteral("BREAK"), 0, QString(), 5, -99, QStringLiteral("Inserts a Carriage Return"), 6000, QString()},
};

namespace {

const QLatin1Char Percent('%');
const QLatin1Char Colon(':');

// Table names less their trailing ":" (upper case) -> ID; built once.
const QHash<QString, int> &FieldIDsByName()
{
    // A function-local static, so it is built on the first call and the table is not walked again
    // for later look-ups.
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> h;
        for (const SourceFieldRecord &e : SourceFields) {
            // The colon is taken off here and in FindFieldID alike. If only one side did so, no
            // field with a parameter would be found.
            const QString key = StripTrailingColon(e.Name);
            // The first row with a name keeps it, as a plain insert would replace the earlier ID.
            if (!h.contains(key))
                h.insert(key, e.ID);
        }
        return h;
    }();
    return ids;
}

const QHash<int, int> &FieldPositionsByID()
{
    static const QHash<int, int> positions = [] {
        QHash<int, int> h;
        // Insert replaces an existing key, so if two rows shared an ID only the later one could be
        // reached through it.
        for (int i = 0; i < SourceFieldCount; ++i)
            h.insert(SourceFields[i].ID, i);
        return h;
    }();
    return positions;
}

// Alias (upper case) -> 1-based table position; empty until built.
QMap<QString, int> g_aliasList;
// Set by BuildFieldAliasList once the map is filled. The map is not meant to be read before that.
bool g_aliasListBuilt = false;

// Texts are plain Latin-1 literals, which the getters below convert to QString on each call.
struct CategoryText {
    const char *name;
    const char *description;
    int image;
};

// The category number is the index into this array, so the order is fixed. Numbers 0 and 8, the
// common and the complete list, are carried by no row of SourceFields.
const CategoryText Categories[] = {
    {"Common Fields", "The most commonly used dynamic fields", 154},
    {"General Fields", "Date and other fields", 154},
    {"Message Fields", "Fields related to the current message you are replying to", 25},
    {"Profile Fields", "Fields of the active profile (your details)", 155},
    {"Product Fields", "Fields for any products that are found in the current message", 156},
    {"Contact Fields",
     "Fields of the contact's record (if the sender of the current message is in your contact list)", 117},
    {"Quick Text Items", "Dynamically embed any of your quick text items", 153},
    {"Advanced Fields", "An advanced set of fields", 5},
    {"All Fields", "Lists all fields that are available for use", 154},
};

// The bounds match the nine entries above, and an entry added there needs the upper bound raised
// as well. The value -99 used by some rows falls outside, so the getters give their fallback for
// it.
bool ValidCategory(int Category) { return Category >= 0 && Category <= 8; }

} // namespace

// ---- PersonalizationField ----------------------------------------------------------------

bool FieldAssigned(const PersonalizationField &Field) { return !Field.Name.isEmpty(); }

// A field is only its name, so an empty name is what marks a field as not set.
bool FieldIsEmpty(const PersonalizationField &Field) { return Field.Name.isEmpty(); }

void ClearField(PersonalizationField &Field) { Field.Name.clear(); }

// Keeps the name exactly as given, with case, spaces and percent signs. SetFieldFromToken is the
// one that takes the enclosing signs off.
PersonalizationField SetFieldName(const QString &Name) { return PersonalizationField{Name}; }

PersonalizationField SetFieldFromToken(const QString &Token) { return PersonalizationField{StripFieldToken(Token)}; }

PersonalizationField TokenToField(const QString &Token) { return SetFieldFromToken(Token); }

// The item name keeps its case and inner spaces here; they change only when the field is turned
// into a token.
PersonalizationField MakePrefixedField(const QString &Prefix, const QString &ItemName)
{
    return PersonalizationField{MakePrefixedFieldName(Prefix, ItemName)};
}

// Only the item name is trimmed, so "QUICK_TEXT:" and " Hours " give "QUICK_TEXT:Hours".
QString MakePrefixedFieldName(const QString &Prefix, const QString &Name) { return Prefix + Trim(Name); }

// ---- Tokens -------------------------------------------------------------------

QString FieldToToken(const PersonalizationField &Field) { return FieldNameToToken(Field.Name); }

QString FieldNameToToken(const QString &Name)
{
    // Enclosing signs come off first, since FormatFieldToken would turn them into "^". "%my
    // field%" becomes "my field", "MY FIELD" and then "%MY_FIELD%", and passing that result in
    // again gives the same token.
    return FormatFieldToken(QString(), UpperCase(StripFieldToken(Name)), true);
}

QString FormatFieldToken(const QString &Prefix, const QString &Name, bool WithPercent)
{
    // An empty name gives an empty token, even when there is a prefix, instead of a bare pair of
    // percent signs.
    if (Name.isEmpty())
        return QString();
    QString name = Name;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // A "%" inside the name would look like the end of the token, so it is written as "^": "10%
    // off" becomes "%10^_off%". The prefix is joined as it is, without these replacements.
    name.replace(Percent, QLatin1Char('^'));
    const QString sign = WithPercent ? QStringLiteral("%") : QString();
    // The signs are added after trimming, so no blank can stand between a sign and the text.
    return sign + Trim(Prefix + name) + sign;
}

QString StripFieldToken(const QString &Text)
{
    // Blanks around the token go first, otherwise the signs would not be at the ends. One sign at
    // most is removed from each end: "%%A%%" gives "%A%", and a lone "%" gives an empty text
    // because the second test no longer finds it.
    QString s = Trim(Text);
    if (s.startsWith(Percent))
        s.remove(0, 1);
    if (s.endsWith(Percent))
        s.chop(1);
    return s;
}

bool ContainsFieldToken(const QString &Text)
{
    const int first = Text.indexOf(Percent);
    if (first < 0)
        return false;
    // Counts the characters between the first and the last "%". "%A%" gives 2 - 0 - 1 = 1 and is
    // refused, "%AB%" gives 2 and passes, and a single sign gives -1. It is a quick test only: "5%
    // and 10%" passes too, so true means that a token may be there.
    return Text.lastIndexOf(Percent) - first - 1 >= 2;
}

void SplitFieldName(const QString &Name, QString &Head, QString &Parameter)
{
    // The whole name is upper-cased, the parameter included. A caller that needs the parameter in
    // its own spelling uses GetFieldParameter.
    const QString name = UpperCase(Name);
    const int colon = name.indexOf(Colon);
    if (colon < 0) {
        Head = name;
        Parameter.clear();
    } else {
        // The head keeps its colon, which shows that the name had a parameter part. Only the first
        // colon divides, so "ADVANCED_ATTACH_FILE:C:\a.txt" gives the parameter "C:\A.TXT" with
        // its own colon intact.
        Head = name.left(colon + 1);
        Parameter = name.mid(colon + 1);
    }
}

QString GetFieldParameter(const PersonalizationField &Field)
{
    // Reads the stored name directly, so the case of the parameter is kept, unlike in
    // SplitFieldName. A name without a colon and a name that ends in its only colon both give an
    // empty parameter.
    const int colon = Field.Name.indexOf(Colon);
    return colon < 0 ? QString() : Field.Name.mid(colon + 1);
}

bool FieldIsCondition(const PersonalizationField &Field)
{
    // Accepts the name with or without its leading percent sign. The comparison respects case, so
    // the word has to be in capitals.
    return Field.Name.startsWith(QLatin1String("CONDITION:")) || Field.Name.startsWith(QLatin1String("%CONDITION:"));
}

QString StripTrailingColon(const QString &Name)
{
    // Removes one colon at the end and leaves any other where it is.
    return Name.endsWith(Colon) ? Name.left(Name.size() - 1) : Name;
}

// ---- Look-up ------------------------------------------------------------------

int FindFieldID(const QString &Name, QString &Parameter)
{
    QString head;
    // "message_attachment_filename:2" gives the head "MESSAGE_ATTACHMENT_FILENAME:" and the
    // parameter "2", and without its colon the head finds ID 220. Percent signs are not removed
    // here, so a token has to go through StripFieldToken first. Parameter is set even when the
    // name turns out to be unknown.
    SplitFieldName(Name, head, Parameter);
    head = StripTrailingColon(head);
    const auto it = FieldIDsByName().constFind(head);
    if (it != FieldIDsByName().constEnd())
        return it.value();
    // This name and the three after it have no row in SourceFields, so the hash cannot find them
    // and they do not appear in the listing either.
    if (head == QLatin1String("MESSAGE_SUBJECT_AND_BODY"))
        return fidMessageSubjectAndBody;
    if (head == QLatin1String("MESSAGE_HEADER"))
        return fidMessageHeader;
    if (head == QLatin1String("MESSAGE_ANY_RECIPIENT"))
        return fidMessageAnyRecipient;
    if (head == QLatin1String("MESSAGE_ANY_FIELD"))
        return fidMessageAnyField;
    return fidNone;
}

int FindFieldIDOfField(const PersonalizationField &Field, QString &Parameter) { return FindFieldID(Field.Name, Parameter); }

// For callers that need only the ID; the parameter is split off and dropped.
int GetFieldID(const PersonalizationField &Field)
{
    QString parameter;
    return FindFieldIDOfField(Field, parameter);
}

// Gives the 0-based row in SourceFields, or -1 for an ID without a row. Callers must test for that
// before they index the table.
int SourceFieldIndexOfID(int ID) { return FieldPositionsByID().value(ID, -1); }

QString GetFieldCategoryName(int Category)
{
    // An unknown category gets the visible text "ERROR", while its description is empty and its
    // image falls back to a general one.
    return ValidCategory(Category) ? QString::fromLatin1(Categories[Category].name) : QStringLiteral("ERROR");
}

QString GetFieldCategoryDescription(int Category)
{
    return ValidCategory(Category) ? QString::fromLatin1(Categories[Category].description) : QString();
}

int GetFieldCategoryImageIndex(int Category)
{
    // The fallback 154 is also the image of the common, general and complete categories.
    return ValidCategory(Category) ? Categories[Category].image : 154;
}

bool FieldTakesDefaultValue(const SourceFieldRecord &Entry, bool ProductsEnabled, bool HasParameter)
{
    // Only the categories listed here can have a default value; a row of another category is
    // refused whatever its kind or parameter.
    switch (Entry.Category) {
    case sfcMessage:
    case sfcProfile:
    case sfcProduct:
    case sfcContact:
    case sfcAdvanced:
        break;
    default:
        return false;
    }
    // Product fields depend on the caller's setting, the other categories do not.
    if (Entry.Category == sfcProduct && !ProductsEnabled)
        return false;
    if (Entry.Kind == sfkDate)
        return false;
    // A name with a colon is incomplete until a parameter follows. "MESSAGE_WEB_FORM_FIELD:" fails
    // this test alone and passes with a parameter, while "MESSAGE_SUBJECT" needs none.
    return !Entry.Name.contains(Colon) || HasParameter;
}

bool FieldNameTakesDefaultValue(const QString &FieldName, bool ProductsEnabled)
{
    QString parameter;
    // The signs are stripped because FindFieldID does not accept them, so both "%MESSAGE_SUBJECT%"
    // and "MESSAGE_SUBJECT" work. The path goes from name to ID to table row.
    const int position = SourceFieldIndexOfID(FindFieldID(StripFieldToken(FieldName), parameter));
    // Covers unknown names and also names that have an ID but no row, for which there is no entry
    // to judge.
    if (position < 0)
        return false;
    return FieldTakesDefaultValue(SourceFields[position], ProductsEnabled, !parameter.isEmpty());
}

// ---- Auto-correct and the field listing -------------------------------------------

void BuildFieldAliasList()
{
    // The table never changes, so one build is enough and later calls return at once.
    if (g_aliasListBuilt)
        return;
    for (int i = 0; i < SourceFieldCount; ++i) {
        // Keys are upper-cased here and the typed word is upper-cased in GetAutoTextField, which
        // makes the match independent of case.
        const QString alias = UpperCase(SourceFields[i].Alias);
        // Rows without an alias are left out, and the first row with an alias keeps it. Positions
        // are stored from 1: "STARTTYPE" belongs to row 0 and is stored as 1, so the reader has to
        // subtract 1.
        if (!alias.isEmpty() && !g_aliasList.contains(alias))
            g_aliasList.insert(alias, i + 1);
    }
    g_aliasListBuilt = true;
}

bool GetAutoTextField(const QString &Word, QString &Token)
{
    // Cleared first, so Token is empty whenever the result is false.
    Token.clear();
    // Short words are turned away before any setting or list is consulted. The shortest alias in
    // the table, "myco", has exactly 4 characters; a shorter alias would never be matched.
    if (Word.size() < 4)
        return false;
    FieldSettingsSource &settings = *Services().fieldSettings;
    // Field aliases are tried before quick texts, so an alias wins when both settings are on and
    // both would match.
    if (settings.AutoCorrectFields()) {
        BuildFieldAliasList();
        const auto it = g_aliasList.constFind(UpperCase(Word));
        if (it != g_aliasList.constEnd()) {
            // The typed word "MyCo" is looked up as "MYCO", finds the row of PROFILE_COMPANY and
            // gives "%PROFILE_COMPANY%".
            Token = FieldToToken(SetFieldName(SourceFields[it.value() - 1].Name));
            return true;
        }
    }
    if (settings.AutoCorrectQuickText()) {
        // The word is handed over as typed, not upper-cased as for the aliases.
        const QString fieldName = Services().quickTextSource->FindFieldNameByAutoText(Word);
        if (!fieldName.isEmpty()) {
            // An item named "Opening Hours" gives the field "QUICK_TEXT:Opening Hours" and the
            // token "%QUICK_TEXT:OPENING_HOURS%".
            Token = FieldToToken(MakePrefixedField(QuickTextFieldPrefix, fieldName));
            return true;
        }
    }
    return false;
}

bool BuildAvailableFieldsList(const QString &FileName, bool HTML)
{
    const QString product = QStringLiteral("Vandor Relay");
    QString text;
    // Only the heading, the row layout and the closing part differ between the two formats; the
    // choice of fields and their captions is shared.
    if (HTML) {
        text = QStringLiteral("<P><FONT SIZE=\"4\"><B>Fields Available in ") + product +
               QStringLiteral("</B></FONT></P>\r\n"
                              "<TABLE bgcolor=\"#FFFFFF\" border=\"1\" cellpadding=\"2\" bordercolor=\"#969696\" "
                              "cellspacing=\"2\">\r\n"
                              "<tr>\r\n"
                              "<td width=\"140\"><b>Field Name</b></td>\r\n"
                              "<td width=\"140\"><b>Field</b></td>\r\n"
                              "<td width=\"300\"><b>Value</b></td>\r\n"
                              "</tr>\r\n");
    } else {
        text = QStringLiteral("FIELDS AVAILABLE IN ") + UpperCase(product) + QStringLiteral("\r\n\r\n");
    }
    for (const SourceFieldRecord &e : SourceFields) {
        // START marks where typing begins and BREAK inserts a line end, so neither has a value to
        // list.
        if (e.ID == fidStart || e.ID == fidBreak)
            continue;
        QString example;
        // A field with a parameter needs a sample one to form a complete token. Kinds that take
        // none fall to the default and leave the example empty.
        switch (e.Kind) {
        case sfkAttachmentNumber: example = QStringLiteral("1"); break;
        case sfkWebFormField: example = QStringLiteral("Email"); break;
        case sfkProfileCustomField: example = QStringLiteral("Department"); break;
        case sfkProductCustomField: example = QStringLiteral("Price"); break;
        case sfkContactCustomField: example = QStringLiteral("Web Site"); break;
        case sfkQuickText:
        case sfkFilePath:
        case sfkRegistryLocation:
        case sfkIniLocation:
            // Inside the switch this continues the loop over the fields, so fields of these four
            // kinds get no row.
            continue;
        default: break;
        }
        QString caption = e.Caption;
        // Rows without a caption get one from their name: "MESSAGE_ATTACHMENT_FILENAME:" loses its
        // colon and underscores and becomes "MESSAGE ATTACHMENT FILENAME" before CapitalizeWords
        // sets the case.
        if (caption.isEmpty()) {
            caption = e.Name;
            caption.remove(Colon);
            caption.replace(QLatin1Char('_'), QLatin1Char(' '));
            caption = CapitalizeWords(caption);
        }
        // The example can be joined directly because names with a parameter end in ":".
        // "PROFILE_CUSTOM_FIELD:" and "Department" give "%PROFILE_CUSTOM_FIELD:DEPARTMENT%".
        const QString token = FieldToToken(SetFieldName(e.Name + example));
        if (HTML) {
            QString shown = token;
            // Writes each percent sign as a numeric character reference, which a browser shows as
            // "%". The second column therefore displays the token's name, while the third holds
            // the real token under the heading "Value".
            shown.replace(Percent, QStringLiteral("&#037;"));
            // All three texts go into one arg call, which fills the places in a single pass. With
            // chained calls, a "%" followed by a digit in an inserted text could be taken for a
            // place to fill.
            text += QStringLiteral("<tr>\r\n<td>%1</td>\r\n<td>%2</td>\r\n<td>%3</td>\r\n</tr>")
                        .arg(caption, shown, token) +
                    CRLF;
        } else {
            // A plain line reads "Sender Full Name: %MESSAGE_SENDER_FULL_NAME%".
            text += caption + QStringLiteral(": ") + token + CRLF;
        }
    }
    // Every row is closed where it ends: the table only is left to close.
    if (HTML)
        text += QStringLiteral("</table>");
    // The text is built completely before the file is written, and the result of that single write
    // is the function's result.
    return SaveStringToFile(FileName, text);
}

// ---- Multi-line values ---------------------------------------------------------------

QString EncodeLineBreaks(const QString &Value)
{
    QString s = Value;
    // Puts a multi-line value on one line: "a", CRLF, "b" becomes "a|b". Only whole CRLF pairs are
    // replaced, so a lone line feed stays as it is.
    s.replace(CRLF, QStringLiteral("|"));
    return s;
}

QString DecodeLineBreaks(const QString &Value, bool HTML)
{
    // A value without "|" is returned unchanged in either format.
    if (!Value.contains(QLatin1Char('|')))
        return Value;
    QString s = Value;
    // The inverse of EncodeLineBreaks for plain text. For HTML each "|" becomes a line-break tag
    // instead, since a browser shows a CRLF in running text only as a blank.
    s.replace(QLatin1Char('|'), HTML ? QStringLiteral("<BR>") : CRLF);
    return s;
}
