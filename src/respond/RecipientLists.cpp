/*
 * Turns comma-separated recipient fields into lists, checks them before sending and adds addresses
 * to a field. Validation runs each field through the quote-aware splitter, lets the user decide
 * about items that fail the address check, and stops at the first refusal. Appending tests each
 * address against the ignored list only when asked to.
 */
#include "respond/RecipientLists.h"

#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/MailRecords.h"
#include "platform/ProgramServices.h"

const QString NoRecipientsText = QStringLiteral("You have not specified any recipients for this message");

QStringList SplitRecipientField(const QString &Field)
{
    QStringList items;
    if (Field.isEmpty())
        return items;
    QString current;
    bool quoted = false;
    // Quotes stay in the item and only switch whether a comma splits. A quote left open makes the
    // rest of the field one item.
    for (const QChar c : Field) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            items.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last item has no comma behind it, so it is added here; "a," gives "a" and an empty item.
    items.append(current);
    return items;
}

namespace {
bool ValidateField(const QString &field, const QString &fieldName, QStringList &list)
{
    list.clear();
    const bool fullCheck = Options().GetCheckAddressesValid();
    for (const QString &typed : SplitRecipientField(field)) {
        // The blanks around an item ("a@x.com, b@x.com") belong to no
        // address: the message goes to the address without them, so the
        // check (of its form only: nothing is looked up) judges that.
        const QString item = Trim(typed);
        const SmtpAddress address = MakeSmtpAddress(item, QString());
        int code = 0;
        if (!CheckEmailAddress(address, fullCheck, true, code)) {
            const QString question =
                (code == EmailErrorExceptionText
                     ? QStringLiteral("An address in the ") + fieldName +
                           QStringLiteral(" field contains text that you have blocked in Options: ")
                     : QStringLiteral("An address in the ") + fieldName +
                           QStringLiteral(" field does not appear to be valid: ")) +
                item + QStringLiteral("\r\n\r\nAre you sure you want to use it?");
            if (Services().prompter->Message(question, MsgKind::Confirmation, mbYesNo) != mrYes)
                return false;
        }
        list.append(item);
    }
    return true;
}
} // namespace

bool ValidateRecipientFields(const QString &To, const QString &Cc, const QString &Bcc, QStringList &ToList,
                             QStringList &CcList, QStringList &BccList)
{
    // The lists count only when the result is true: after a refusal the refused field's list is
    // partly filled and later ones keep what the caller passed in.
    if (!ValidateField(To, QStringLiteral("To"), ToList) || !ValidateField(Cc, QStringLiteral("Cc"), CcList) ||
        !ValidateField(Bcc, QStringLiteral("Bcc"), BccList))
        return false;
    if (ToList.isEmpty() && CcList.isEmpty() && BccList.isEmpty()) {
        Services().prompter->Message(NoRecipientsText, MsgKind::Information, mbOK);
        return false;
    }
    return true;
}

QString AppendRecipients(const QString &Field, const QStringList &Addresses, bool SkipIgnored)
{
    QString out = Field;
    for (const QString &address : Addresses) {
        if (SkipIgnored && AddressInList(MakeSmtpAddress(address, QString()), Options().lbxIgnoredAddresses, true, true))
            continue;
        // The comma goes in only between two entries, so an empty field gets no leading one: "a"
        // with b and c gives "a,b,c".
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += address;
    }
    return out;
}
