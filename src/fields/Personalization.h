#pragma once
// The field-substitution engine: fills the field tokens and conditional text
// of a template from the message being answered, its sender's contact
// record, the profile, the products found in the message, the default field
// values and the clock, in passes (at most ten) so that values which hold
// fields themselves (the salutation, quick texts, files, default values) are
// filled too, and collects the files that fields ask to attach.
//
// Values taken from the received message or from the contact record (which
// is filled from mail) are never read as fields or conditions: each pass puts
// a placeholder in their place and the text itself goes in only when the
// fill ends. In HTML output such text is escaped.

#include "fields/FieldSources.h"
#include "shared/MailRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Everything one fill reads besides its sources. Lists that are not passed
// are null.
struct PersonalizeInputs {
    bool HTML = false;
    QString MessageDateText{};
    const QStringList *ToList = nullptr;
    const QStringList *CCList = nullptr;
    SmtpAddress Sender{};
    OutgoingMessage Message{};
    const QStringList *AttachmentList = nullptr;
    QString WebFormDelimiter{};
    ProfileRecord Profile{};
    const QStringList *ProfileCustomFields = nullptr;
    const QStringList *Products = nullptr;
    int ContactIndex = -1;
    bool ShowErrors = false;
    bool StartLeavesNothing = false;
};

// One computed field value: Text is what conditions compare, Output what
// goes into the text (escaped or made a link for HTML where that applies).
struct FieldValue {
    QString Text;
    QString Output;
    bool FromMessage = false;       // from the received message or the contact: never filled again
    bool LineBreaksEncoded = false; // stored with "|" for line breaks
};

// The values of one pass, by upper-cased field name or condition value name.
class FieldValueList {
public:
    void Clear();
    // Keeps the first value of a name.
    void Add(const QString &Name, const FieldValue &Value);
    // A condition's value, by its value name (ConditionToValueName).
    void AddCondition(const QString &ValueName, const FieldValue &Value);
    const FieldValue *Find(const QString &Name) const;
    int Count() const { return m_names.size(); }
    // NAME=value lines, in the order added.
    QStringList Lines() const;

private:
    QHash<QString, FieldValue> m_values;
    QStringList m_names;  // in the order added
    QStringList m_texts;
};

// The driver. OutAttachments (when passed) receives the files the fields ask
// to attach, each filled in turn.
void PersonalizeText(const QString &Text, const PersonalizeInputs &Inputs, QStringList *OutAttachments,
                     QString &OutText);
// Loads the profile with that Index and its custom fields first: they fill
// the text in place of Inputs' Profile and ProfileCustomFields (an unknown
// profile gives empty ones).
void PersonalizeTextForProfile(const QString &Text, int ProfileIndex, const PersonalizeInputs &Inputs,
                               QStringList *OutAttachments, QString &OutText);
// No message; ProfileIndex -99 is the default profile.
void PersonalizeTextWithoutMessage(const QString &Text, bool HTML, const QString &MessageDateText,
                                   const SmtpAddress &Sender, int ProfileIndex, int ContactIndex, bool ShowErrors,
                                   QString &OutText);
// A message with one To recipient.
void PersonalizeTextForMessage(const QString &Text, bool HTML, const QString &MessageDateText,
                               const SmtpAddress &ToAddress, const SmtpAddress &Sender, const OutgoingMessage &Message,
                               int ProfileIndex, int ContactIndex, bool ShowErrors, QString &OutText);

// The field tokens of the text (sorted, without duplicates ignoring case)
// followed by "CONDITION:" + expression for each conditional block; false
// when the conditional text has errors (shown when ShowErrors).
bool GetPersonalizationFieldsUsedInMessage(QStringList &FieldList, const QString &Text, bool ShowErrors);
// Appends "CONDITION:" + expression for each conditional block of the text;
// false when the blocks have errors (shown when ShowErrors).
bool GetConditionsUsedInText(QStringList &FieldList, const QString &Text, bool ShowErrors);
// One replacing step: every token of the field list found in the text by its
// value in the list (line breaks decoded where the value was stored with
// them), else by its default value, else removed; then the conditional
// blocks resolved by the condition values of the list.
void ReplacePersonalizationFields(const QString &Text, bool HTML, const QStringList &FieldList,
                                  const FieldValueList &Values, QString &OutText);
// The values of the listed fields; false when a condition expression was
// invalid and ShowErrors is set.
bool GetPersonalizationFieldsForCurrentUser(FieldValueList &Values, const QStringList &FieldList,
                                            const PersonalizeInputs &Inputs, QStringList *CollectedAttachments);
// The value of a field token or of a condition expression; empty when missing.
QString GetFieldValueFromList(const FieldValueList &Values, const QString &Item, bool IsCondition);
// The default value of a field (vdr_flds.ddt); empty when none.
QString GetDefaultFieldValue(const QString &FieldName);
// A web address for the output: without "http://" unless AsStored; a link in HTML.
QString FormatWebSiteValue(bool HTML, const QString &Address, bool AsStored);
