/*
 * Splits an address at its first @ and tests the parts in a fixed order, stopping at the first
 * fault with a code and, for some codes, a position. The correction code uses that pair to edit
 * the address, checks the result again and collects candidates along the way.
 * AutoCorrectEmailAddress then takes the first candidate that passes. The class at the end
 * forwards to these free functions.
 */
#include "mail/EmailAddressCheck.h"
#include "mail/SendingModule.h"
#include "platform/Errors.h"
#include "settings/MainServices.h"   // EmailErrorExceptionText, EmailErrorNoAddress

#include <exception>

namespace {

// Compares code units, so accented letters and non-Latin digits are refused, which QChar's own
// letter and digit tests would accept.
bool IsAsciiLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool IsUserChar(QChar c)
{
    return IsAsciiLetterOrDigit(c) || QStringLiteral("$%&'+-./=@_").contains(c);
}

// The @ is let through here so that a second one reaches the label loop and is reported as
// eaeTooManyAt instead of eaeInvalidChar.
bool IsDomainChar(QChar c) { return IsAsciiLetterOrDigit(c) || QStringLiteral("-.@").contains(c); }

// Returns false in every case, so a caller can set both results and leave in one statement.
bool Fail(int code, int position, int &Code, int &Position)
{
    Code = code;
    Position = position;
    return false;
}

// With several faults, the order of the tests decides which one is reported. A valid address
// leaves Code at eaeUnknown and Position at 0.
bool CheckSyntax(const QString &address, int &Code, int &Position)
{
    Code = eaeUnknown;
    Position = 0;
    if (address.isEmpty())
        return Fail(eaeTooSmall, 0, Code, Position);
    const int at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return Fail(eaeNoAtSymbol, 0, Code, Position);
    const QString user = address.left(at);
    const QString domain = address.mid(at + 1);
    if (user.isEmpty())
        return Fail(eaeNoUserName, 0, Code, Position);
    if (domain.isEmpty())
        return Fail(eaeNoDomain, 0, Code, Position);

    const int userLen = user.size();
    // 1-based position in the address of the domain's first character.
    const int domainStart = userLen + 2;
    for (int i = 0; i < userLen; ++i)
        if (!IsUserChar(user.at(i)))
            return Fail(eaeInvalidChar, i + 1, Code, Position);
    // For "ab@c!.de" domainStart is 4 and i is 1, so the position is 5.
    for (int i = 0; i < domain.size(); ++i)
        if (!IsDomainChar(domain.at(i)))
            return Fail(eaeInvalidChar, domainStart + i, Code, Position);

    // Exactly 72 characters still pass, as do 64 in the user part. If both parts are too long, the
    // domain is reported.
    if (domain.size() > MaxEmailDomainLength)
        return Fail(eaeDomainTooLong, 0, Code, Position);
    if (userLen > MaxEmailUserLength)
        return Fail(eaeUserTooLong, 0, Code, Position);

    if (user.startsWith(QLatin1Char('.')))
        return Fail(eaeInvalidChar, 1, Code, Position);
    if (user.endsWith(QLatin1Char('.')))
        return Fail(eaeInvalidChar, userLen, Code, Position);
    const int userDots = user.indexOf(QStringLiteral(".."));
    if (userDots >= 0)
        return Fail(eaeInvalidChar, userDots + 1, Code, Position);

    if (domain.startsWith(QLatin1Char('.')))
        return Fail(eaeInvalidChar, domainStart, Code, Position);
    if (domain.endsWith(QLatin1Char('.')))
        return Fail(eaeInvalidChar, domainStart + domain.size() - 1, Code, Position);

    // Label by label; the last label is not tested for hyphens.
    const int lastDot = domain.lastIndexOf(QLatin1Char('.'));
    int start = 0;
    // The loop ends through the break at the last label, the one with no dot after it.
    while (start <= domain.size()) {
        int end = domain.indexOf(QLatin1Char('.'), start);
        const bool last = end < 0;
        if (last)
            end = domain.size();
        const QString label = domain.mid(start, end - start);
        // An empty label comes from two dots in a row. In "a@b..c" start is 2 and domainStart 3,
        // giving 4, the first of the dots.
        if (label.isEmpty())
            return Fail(eaeInvalidChar, domainStart + start - 1, Code, Position);
        if (!last && label.startsWith(QLatin1Char('-')))
            return Fail(eaeInvalidChar, domainStart + start, Code, Position);
        // end is the index of the dot, so the hyphen sits one before it: "a@b-.com" gives 3 + 2 -
        // 1 = 4.
        if (!last && label.endsWith(QLatin1Char('-')))
            return Fail(eaeInvalidChar, domainStart + end - 1, Code, Position);
        const int atInLabel = label.indexOf(QLatin1Char('@'));
        if (atInLabel >= 0)
            return Fail(eaeTooManyAt, domainStart + start + atInLabel, Code, Position);
        if (last)
            break;
        start = end + 1;
    }

    // Tested after the labels, so "a@b@c" is reported for its second @ and not for the missing
    // dot.
    if (lastDot < 0)
        return Fail(eaeNoTLD, 0, Code, Position);
    if (domain.size() - lastDot <= 1)
        return Fail(eaeInvalidTLD, 0, Code, Position);
    return true;
}

void AddCandidate(QStringList &list, const QString &candidate)
{
    if (!list.contains(candidate))
        list << candidate;
}

} // namespace

// A std::exception does not leave this function; it becomes code -1, for which
// GetEmailAddressErrorText returns its "Invalid error code!" text.
bool CheckEmailAddressSyntax(const QString &Address, int &Code, int &Position)
{
    try {
        return CheckSyntax(Address, Code, Position);
    } catch (const std::exception &) {
        Code = -1;
        Position = 0;
        return false;
    }
}

QString GetEmailAddressErrorText(int Code)
{
    // Indexed by EmailAddressError, so the order must follow the enum. A new code needs a text
    // here and a higher bound below.
    static const char *const texts[] = {
        "Unknown error occurred!",
        "Address does not contain an @ symbol",
        "Data too small",
        "User name part is too long!",
        "Domain name part is too long",
        "Address contains an invalid character",
        "Address does not contain a user name part",
        "Address does not contain a domain name part",
        "The domain TLD part is missing (.com, .net, etc)",
        "Address has an invalid general domain",
        "Address contains too many @ symbols",
    };
    if (Code < 0 || Code > 10)
        return QStringLiteral("Invalid error code!");
    return QString::fromLatin1(texts[Code]);
}

QString GetEmailErrorCode(int Code)
{
    switch (Code) {
    case EmailErrorExceptionText:
        return QStringLiteral("E-mail address contains Exception text as specified in Options");
    case EmailErrorNoAddress:
        return QStringLiteral("A valid e-mail address was not specified");
    default:
        return GetEmailAddressErrorText(Code);
    }
}

// Repairs one fault per round and works on from the result. Candidates may still be invalid, and a
// valid address gives an empty list.
QStringList GenerateAddressCorrections(const QString &Address)
{
    QStringList candidates;
    QString current = Address;
    // The limit is needed because repairs can undo each other: "a@b" becomes ".a@b", whose leading
    // dot is then removed, giving "a@b" again.
    for (int round = 0; round < 10; ++round) {
        int code = 0;
        int position = 0;
        if (CheckEmailAddressSyntax(current, code, position))
            break;
        if (code == eaeNoAtSymbol) {
            const int two = current.lastIndexOf(QLatin1Char('2'));
            if (two < 0)
                break;
            current[two] = QLatin1Char('@');
            AddCandidate(candidates, current);
        } else if (code == eaeInvalidChar) {
            if (current.contains(QLatin1Char(',')))
                AddCandidate(candidates, QString(current).replace(QLatin1Char(','), QLatin1Char('.')));
            // Position is 1-based and must lie inside the string before it serves as an index.
            if (position < 1 || position > current.size())
                break;
            current.remove(position - 1, 1);
            AddCandidate(candidates, current);
        } else if (code == eaeNoTLD) {
            const QString withDot = QString(current).insert(qMax(0, current.size() - 3), QLatin1Char('.'));
            AddCandidate(candidates, withDot);
            AddCandidate(candidates, current + QStringLiteral(".com"));
            current = withDot;
        } else {
            // Other faults, such as a part that is too long or a second @, have no repair here.
            break;
        }
    }
    return candidates;
}

// Address changes only when a candidate passes; on false it keeps the caller's text.
bool AutoCorrectEmailAddress(QString &Address)
{
    int code = 0;
    int position = 0;
    if (CheckEmailAddressSyntax(Address, code, position))
        return true;
    for (const QString &candidate : GenerateAddressCorrections(Address)) {
        if (CheckEmailAddressSyntax(candidate, code, position)) {
            Address = candidate;
            return true;
        }
    }
    return false;
}

bool AddressCheckServices::CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position)
{
    // The leading :: selects the free function; without it the method would call itself endlessly.
    // The same holds for the forwarding methods below.
    return ::CheckEmailAddressSyntax(address, errorCode, position);
}

QString AddressCheckServices::GetEmailAddressErrorText(int errorCode) { return ::GetEmailAddressErrorText(errorCode); }

void AddressCheckServices::CheckMailRoads()
{
    Log(Routine("CheckOutlookClassDefinitions"), QStringLiteral("Nothing to register for the mail roads"));
}

bool AddressCheckServices::MailSendModuleExists() const { return ::MailSendModuleExists(); }

void AddressCheckServices::CreateMailSendModule() { ::CreateMailSendModule(); }
