#pragma once
// Where the field engine reads its values from, besides the message that is
// passed to it: the sender's contact record, the profiles, the products, the
// quick texts and the settings. Each source is a small interface held by the
// program's services (Services().contactSource, ...); the program's own read
// the records, the tables and the live settings, tests install fixtures.

#include "platform/DateTime.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

// A loaded profile: the sender's name and address, company, web site and the
// two signatures.
struct ProfileRecord {
    SmtpAddress Sender;
    QString Company;
    QString Website;
    QString Signature;
    QString HTMLSignature;
    bool CustomHTMLSignature = false;
};

// The sender's contact record. The Locate calls make a contact current; the
// readers read the current one.
class FieldContactSource {
public:
    virtual ~FieldContactSource() = default;

    // Makes the contact with that Index current. With Retry a filtered table
    // is searched again without its filter.
    virtual bool LocateContactByIndex(int Index, bool Retry) = 0;
    // Makes the contact that holds the address (any of its address fields)
    // current; an empty address is never found.
    virtual bool LocateContactByAddress(const SmtpAddress &Address, bool Retry) = 0;
    // The named column of the current contact as text; "Address" comes with
    // its line breaks written as "|"; a date column gives the short date for
    // DateStyle -111, else DateTimeToStyledText of that style. Raises for an
    // unknown column.
    virtual QString GetContactFieldText(const QString &FieldName, int DateStyle) = 0;
    // The named date column of the current contact; 0 when empty.
    virtual SerialDateTime GetContactFieldDate(const QString &FieldName) = 0;
    // The current contact's alternate addresses joined by Separator.
    virtual QString GetContactAlternateEmailText(const QString &Separator) = 0;
    // Compares two condition values with an evaluator (dates as dates,
    // integers as integers, otherwise as upper-cased texts).
    virtual bool CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right) = 0;

    // The rules of CompareConditionValues, for sources that have no own.
    static bool StandardCompareConditionValues(const QString &Left, const QString &Operator, const QString &Right);
};

// Profiles.
class FieldProfileSource {
public:
    virtual ~FieldProfileSource() = default;
    // Fills the profile and its NAME=value custom fields from the profile
    // with that Index; false (outputs emptied) when there is none.
    virtual bool LoadProfile(int Index, ProfileRecord &Profile, QStringList &CustomFields) = 0;
    // The signature for the output: plain, the custom HTML signature, or the
    // plain one converted to HTML.
    virtual QString GetProfileSignature(const ProfileRecord &Profile, bool HTML) = 0;
};

// Products, named by a list of product Index texts.
class FieldProductSource {
public:
    virtual ~FieldProductSource() = default;
    // Names joined with ", " and " and " before the last.
    virtual QString GetProductNamesText(const QStringList &Products) = 0;
    // Descriptions joined by CR LF + "<BR>" (HTML) or CR LF.
    virtual QString GetProductDescriptionsText(const QStringList &Products, bool HTML) = 0;
    // Web pages formatted by FormatWebSiteValue, joined as the descriptions.
    virtual QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored) = 0;
    // Image files: Mode 1 adds them to Target, Mode 2 gives HTML image tags
    // joined by CR LF + "<P>", otherwise the names joined by CR LF.
    virtual QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target) = 0;
    // Each product's value of the custom field, joined as the names.
    virtual QString GetProductCustomFieldText(const QStringList &Products, const QString &Name) = 0;
};

// One quick text as the engine uses it.
struct FieldQuickText {
    int PlainBodyType = 0; // 0 not supported, 1 from the other format, 2 own text
    QString PlainBody;
    int HTMLBodyType = 1;
    QString HTMLBody;
    QStringList Files; // attachment lines (may hold field tokens)
};

// Quick texts.
class FieldQuickTextSource {
public:
    virtual ~FieldQuickTextSource() = default;
    // Loads the quick text whose field name is FieldName (ignoring case);
    // with MarkUsed its use is counted. False when there is none.
    virtual bool LoadQuickTextByFieldName(const QString &FieldName, FieldQuickText &QuickText, bool MarkUsed) = 0;
    // The field name of the quick text whose auto text is Word (ignoring
    // case); empty when none.
    virtual QString FindFieldNameByAutoText(const QString &Word) = 0;
};

// The settings the fields read.
class FieldSettingsSource {
public:
    virtual ~FieldSettingsSource() = default;
    virtual QString Salutation() = 0;
    // NAME=value lines of the default field values.
    virtual QStringList DefaultFieldValues() = 0;
    virtual bool TreatMultipleSpacesAsDelimitersInWebForms() = 0;
    virtual bool AutoCorrectFields() = 0;
    virtual bool AutoCorrectQuickText() = 0;
    virtual int DefaultProfileIndex() = 0;
    // The country of an address, guessed from its top-level domain.
    virtual QString GuessCountry(const QString &EmailAddress) = 0;
};
