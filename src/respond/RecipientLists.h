#pragma once
// The address fields of an outgoing message as lists: splitting a field,
// checking every address before sending, and adding addresses to a field.
#include <QString>
#include <QStringList>

// The field split at every comma outside double quotes, items taken as they
// are (no trimming): "\"Smith, John\" <j@example.com>" is one item. An empty
// field gives an empty list.
QStringList SplitRecipientField(const QString &Field);

// Checks the items of the To, Cc and Bcc fields in that order, each without
// the blanks around it. An address that fails its check (of its form: nothing
// is looked up) is offered to the user (Yes keeps it, No fails the
// validation). Every kept item lands in its list, without the blanks. Without
// any item at all the user is told so and the validation fails.
bool ValidateRecipientFields(const QString &To, const QString &Cc, const QString &Bcc, QStringList &ToList,
                             QStringList &CcList, QStringList &BccList);

// Field with the addresses appended ("," between, no blank); with
// SkipIgnored an address on the ignored-address list (by address or by its
// domain's wildcard entry) is left out.
QString AppendRecipients(const QString &Field, const QStringList &Addresses, bool SkipIgnored);

// The user texts.
extern const QString NoRecipientsText; // "You have not specified any recipients for this message"
