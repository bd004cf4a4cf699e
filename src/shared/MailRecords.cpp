/*
 * Implements the text rules behind the mail records: it cleans display names, reduces entries to
 * bare addresses, splits person names, and builds or parses inline references and subject
 * prefixes. Address data enters through SetSmtpAddress or SetSmtpAddressFromText, and both end in
 * NormalizeSmtpAddress, which takes the name out of the text before cutting the text down to the
 * address. The bracket searches share IndexOutsideQuotes, so a bracket inside a quoted name does
 * not count there. Positions from Pos and PosText count from 1, with 0 for no match, while indexOf
 * counts from 0. No routine keeps state between calls.
 */
#include "shared/MailRecords.h"
#include "platform/MimeMessage.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include <utility>

namespace {

// Honorifics dropped from the front of a person's name; the first match wins.
// Entries that end in a blank need a blank after them; entries that end in a
// letter match only as a whole word ("Sir" is not the start of "Siri").
const QStringList kHonorifics = {
    QStringLiteral("Attn:"), QStringLiteral("Doctor"), QStringLiteral("Mr."),  QStringLiteral("Mr "),
    QStringLiteral("Mrs."),  QStringLiteral("Mrs "),   QStringLiteral("Miss "), QStringLiteral("Dr."),
    QStringLiteral("Dr "),   QStringLiteral("Ms."),    QStringLiteral("Ms "),  QStringLiteral("Sir"),
    QStringLiteral("Professor"), QStringLiteral("Prof."),
};

// Surname particles kept with the last name. The longer "van" forms come first.
const QStringList kSurnameParticles = {
    QStringLiteral("van de"), QStringLiteral("van den"), QStringLiteral("van der"), QStringLiteral("da"),
    QStringLiteral("de"),     QStringLiteral("del"),     QStringLiteral("des"),     QStringLiteral("du"),
    QStringLiteral("ten"),    QStringLiteral("van"),     QStringLiteral("von"),
};

// The order does not matter: the colon is part of each entry, so "FW:" cannot match the start of
// "FWD:".
const QStringList kSubjectPrefixes = {QStringLiteral("RE:"), QStringLiteral("FW:"), QStringLiteral("FWD:")};

// Searched for with case, so "cid//" does not mark a reference.
const QString kCidPrefix = QStringLiteral("CID//");
const QString kCidSeparator = QStringLiteral("///");

// The first character upper-cased (ASCII rule), the rest as it is.
QString UpperFirst(const QString &s)
{
    if (s.isEmpty())
        return s;
    return UpperCase(s.left(1)) + s.mid(1);
}

bool StartsWithText(const QString &s, const QString &prefix)
{
    return s.size() >= prefix.size() && SameText(s.left(prefix.size()), prefix);
}

// Text starts with Prefix at position At (ASCII case ignored).
bool StartsWithTextAt(const QString &s, int at, const QString &prefix)
{
    // The length test also keeps s.at(at + i) below in range; At itself must not be negative.
    if (s.size() - at < prefix.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i)
        if (UpCase(s.at(at + i)) != UpCase(prefix.at(i)))
            return false;
    return true;
}

bool HonorificMatches(const QString &name, const QString &honorific)
{
    if (!StartsWithText(name, honorific))
        return false;
    // An entry ending in "." or ":" or a blank carries its own word end. The size test covers a
    // name that is nothing but the honorific and protects the at() below.
    if (!honorific.back().isLetter() || name.size() == honorific.size())
        return true;
    return !name.at(honorific.size()).isLetterOrNumber();
}

// QChar::isDigit would accept the digits of other scripts as well.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Text written in double quotes by FormatNameAddress: backslash escapes undone.
QString UnescapeQuoted(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size() &&
            (s.at(i + 1) == QLatin1Char('"') || s.at(i + 1) == QLatin1Char('\\'))) {
            out += s.at(++i);
            continue;
        }
        out += c;
    }
    return out;
}

// Position of the first Ch that stands outside double quotes (a backslash in
// quotes escapes the next character); -1 when there is none.
int IndexOutsideQuotes(const QString &s, QChar ch, int from = 0)
{
    // The scan starts unquoted, so From must itself lie outside quotes. A quote that is never
    // closed hides the rest of the text.
    bool quoted = false;
    for (int i = from; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == ch) {
            return i;
        }
    }
    return -1;
}

// The text inside the last Open ... Close pair outside double quotes; false
// when the last Open outside quotes is not closed.
bool LastBracketedOutsideQuotes(const QString &s, QChar open, QChar close, QString &inside)
{
    int from = -1;
    // Each new search starts just after an opening bracket found outside quotes, which is what
    // IndexOutsideQuotes needs. Taking the last one makes "Ann <old> <a@b>" give "a@b".
    for (int at = IndexOutsideQuotes(s, open); at >= 0; at = IndexOutsideQuotes(s, open, at + 1))
        from = at;
    if (from < 0)
        return false;
    const int to = IndexOutsideQuotes(s, close, from + 1);
    if (to < 0)
        return false;
    inside = s.mid(from + 1, to - from - 1);
    return true;
}

} // namespace

// ---- Records -------------------------------------------------------------------

SmtpAddress MakeSmtpAddress(const QString &Address, const QString &Name)
{
    SmtpAddress r;
    SetSmtpAddress(r, Address, Name);
    return r;
}

void SetSmtpAddress(SmtpAddress &Rec, const QString &Address, const QString &Name)
{
    Rec.Address = Address;
    Rec.Name = Name;
    NormalizeSmtpAddress(Rec.Address, Rec.Name);
}

// A name already in Rec wins over one in Text, unless cleaning empties it; clear the record first
// when the name in Text is to be used.
void SetSmtpAddressFromText(SmtpAddress &Rec, const QString &Text)
{
    Rec.Address = TrimText(Text, true);
    NormalizeSmtpAddress(Rec.Address, Rec.Name);
}

void ClearSmtpAddress(SmtpAddress &Rec) { Rec = SmtpAddress(); }

SmtpAddress EmptySmtpAddress() { return SmtpAddress(); }

QString FormatSmtpAddress(const SmtpAddress &Rec) { return FormatNameAddress(Rec.Address, Rec.Name); }

bool HasSmtpAddress(const SmtpAddress &Rec) { return Pos(QStringLiteral("@"), Rec.Address) > 1; }

// Not the opposite of HasSmtpAddress: for "@b" both return false.
bool NoSmtpAddress(const SmtpAddress &Rec) { return !Rec.Address.contains(QLatin1Char('@')); }

OutgoingMessage MakeOutgoingMessage(const QString &Subject, const QString &Body, const QString &PlainTextBody, bool HTMLFormat,
                       const QString &CharSet, bool Urgent)
{
    OutgoingMessage m;
    m.Subject = Subject;
    m.Body = Body;
    // An HTML message keeps an empty plain-text body, since copying Body would put markup there.
    // Threading and ReplyTo stay at their defaults for the caller to fill.
    m.PlainTextBody = (PlainTextBody.isEmpty() && !HTMLFormat) ? Body : PlainTextBody;
    m.HTMLFormat = HTMLFormat;
    m.CharSet = CharSet;
    m.Urgent = Urgent;
    return m;
}

OutgoingMessage MakePlainOutgoingMessage(const QString &Subject, const QString &Body, bool Urgent)
{
    return MakeOutgoingMessage(Subject, Body, Body, false, QString(), Urgent);
}

void ClearOutgoingMessage(OutgoingMessage &Msg) { Msg = OutgoingMessage(); }

// Empty for an HTML message that was made without a plain-text body.
QString OutgoingMessagePlainText(const OutgoingMessage &Msg) { return Msg.HTMLFormat ? Msg.PlainTextBody : Msg.Body; }

PopServerSettings DefaultPopServerSettings() { return PopServerSettings(); }

SmtpServerSettings DefaultSmtpServerSettings() { return SmtpServerSettings(); }

int PortForEncryption(MailServerKind Kind, bool Encrypted, int Port)
{
    const auto [plain, tls] = Kind == MailServerKind::Pop3   ? std::pair(110, 995)
                              : Kind == MailServerKind::Imap ? std::pair(143, 993)
                                                             : std::pair(25, 465);
    // The port is compared with the usual one of the opposite choice. For POP3 with Encrypted, 110
    // or 0 becomes 995, while 2525 stays; 995 also stays, so a repeated call changes nothing.
    return Port <= 0 || Port == (Encrypted ? plain : tls) ? (Encrypted ? tls : plain) : Port;
}

// Port is stored as given and not matched to UseSSL; PortForEncryption does that separately.
PopServerSettings MakePopServerSettings(const QString &Server, const QString &UserName, const QString &Password,
                                         bool UseSSL, int Port)
{
    PopServerSettings s;
    s.Server = Server;
    s.UserName = UserName;
    s.Password = Password;
    s.UseSSL = UseSSL;
    s.Port = Port;
    return s;
}

SmtpServerSettings MakeSmtpServerSettings(const QString &Server, bool UseAuth, const QString &UserName,
                                           const QString &Password, bool UseSSL, int Port)
{
    SmtpServerSettings s;
    s.Server = Server;
    s.UseAuth = UseAuth;
    s.UserName = UserName;
    s.Password = Password;
    s.UseSSL = UseSSL;
    s.Port = Port;
    return s;
}

// ---- Address texts ---------------------------------------------------------------

void NormalizeSmtpAddress(QString &Address, QString &Name)
{
    // A name that holds "@" is emptied here, so the next step can still find a better one in
    // Address.
    if (!Name.isEmpty())
        Name = CleanDisplayName(Name);
    // Must run before Address is reduced, because the name in "Ann Lee <a@b>" is gone afterwards.
    // A bare "a@b" yields no name, as CleanDisplayName rejects text with "@".
    if (Name.isEmpty())
        Name = ExtractNamePart(Address);
    Name = ReverseCommaName(Name);
    Address = ExtractBareAddress(Address);
}

QString CleanDisplayName(const QString &Text)
{
    QString s = TrimText(Text, true);
    if (s.isEmpty())
        return s;
    // An address is not accepted as a display name. Callers rely on the empty result to fall back
    // or to show the address alone.
    if (s.contains(QLatin1Char('@')))
        return QString();
    const QChar quote = QLatin1Char('"');
    // The length test keeps a lone quote mark from counting as both ends of a pair. Escapes are
    // undone only for a fully enclosed name; a stray quote at one end is merely dropped below.
    if (s.size() >= 2 && s.startsWith(quote) && s.endsWith(quote))
        return UnescapeQuoted(s.mid(1, s.size() - 2));
    if (s.startsWith(quote))
        s.remove(0, 1);
    if (s.endsWith(quote))
        s.chop(1);
    return s;
}

// A coarse test: it neither pairs the brackets nor looks at quotes, so ExtractBareAddress still
// has to cope with unmatched ones.
bool HasAddressBrackets(const QString &Text)
{
    const bool opens = Text.contains(QLatin1Char('<')) || Text.contains(QLatin1Char('['));
    const bool closes = Pos(QStringLiteral(">"), Text) > 1 || Pos(QStringLiteral("]"), Text) > 1;
    return opens && closes;
}

// The trim is needed because a text without brackets comes back from ExtractBareAddress untrimmed.
// "Ann <A@B>" and " a@b " both give "a@b".
QString RecipientKey(const QString &Entry) { return ExtractBareAddress(Entry).trimmed().toLower(); }

QString ExtractBareAddress(const QString &Text)
{
    // Such a text is returned before any trimming or removal of "MAILTO:".
    if (!HasAddressBrackets(Text))
        return Text;
    // The address stands in the last brackets outside a quoted display name;
    // unclosed brackets are read as far as they go.
    QString s;
    if (!LastBracketedOutsideQuotes(Text, QLatin1Char('<'), QLatin1Char('>'), s)) {
        // Handles mixed brackets: "Ann <a@b]" passes the test above, has no closed "<" pair, and
        // becomes "a@b]" here; the square-bracket step then drops the "]".
        s = Text;
        s.remove(QLatin1Char('>'));
        const int p = s.indexOf(QLatin1Char('<'));
        if (p >= 0)
            s = s.mid(p + 1);
    }
    s = TrimText(s, true);
    QString inside;
    // Runs on the result of the first step, so "Ann [a@b]", which came through whole, is reduced
    // here.
    if (LastBracketedOutsideQuotes(s, QLatin1Char('['), QLatin1Char(']'), inside)) {
        s = inside;
    } else {
        s.remove(QLatin1Char(']'));
        const int p = s.indexOf(QLatin1Char('['));
        if (p >= 0)
            s = s.mid(p + 1);
    }
    s = TrimText(s, true);
    // Checked last, because the prefix stands inside the brackets, as in "<MAILTO:a@b>".
    if (StartsWithText(s, QStringLiteral("MAILTO:")))
        s.remove(0, 7);
    return s;
}

QString ExtractNamePart(const QString &Text)
{
    QString part = Text;
    const int lt = IndexOutsideQuotes(Text, QLatin1Char('<'));
    const int sq = IndexOutsideQuotes(Text, QLatin1Char('['));
    // "<" takes precedence, so "Ann [Sales] <a@b>" keeps "Ann [Sales]" as the name. Without either
    // bracket the whole text is tried as a name.
    if (sq >= 0 && lt < 0)
        part = Text.left(sq);
    else if (lt >= 0)
        part = Text.left(lt);
    return CleanDisplayName(part);
}

QString FormatNameAddress(const QString &Address, const QString &Name)
{
    if (Address.isEmpty())
        return QString();
    const QString address = TrimText(Address, true);
    // An address that already holds "<" is taken as a complete entry; adding Name would give it
    // two names. A name equal to the address would only repeat it.
    if (!Name.isEmpty() && !Address.contains(QLatin1Char('<')) && !SameText(Name, Address)) {
        return QuoteDisplayName(Name) + QStringLiteral(" <") + address + QLatin1Char('>');
    }
    return address;
}

QString ExtractEmailDomain(const QString &Address, bool WholeDomain, bool Capitalize)
{
    QString s = Address;
    const int at = s.indexOf(QLatin1Char('@'));
    if (at >= 0)
        s = s.mid(at + 1);
    if (!WholeDomain) {
        const int dot = s.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            s = s.left(dot);
    }
    if (Capitalize && !s.isEmpty())
        s = UpperFirst(LowerCase(s));
    return s;
}

QString ExtractLastDotPart(const QString &Text)
{
    const int dot = Text.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? Text.mid(dot + 1) : Text;
}

QString DomainWildcard(const QString &Address)
{
    return QStringLiteral("*@") + ExtractEmailDomain(Address, true, true);
}

bool AddressInList(const SmtpAddress &Rec, const QStringList &List, bool ByAddress, bool ByDomain)
{
    if (List.isEmpty())
        return false;
    if (ByAddress && List.contains(LowerCase(Rec.Address), Qt::CaseInsensitive))
        return true;
    if (ByDomain)
        return List.contains(LowerCase(DomainWildcard(Rec.Address)), Qt::CaseInsensitive);
    return false;
}

bool IsExchangeAddress(const QString &Text)
{
    return UpperCase(Text).contains(QStringLiteral("/CN")) && !Text.contains(QLatin1Char('@'));
}

// ---- Person names ----------------------------------------------------------------

void SplitPersonName(const QString &FullName, QString &FirstName, QString &LastName)
{
    // Both results are cleared before FullName is read, so FullName must not be the same string as
    // either of them.
    FirstName.clear();
    LastName.clear();
    QString name = TrimText(ReverseCommaName(FullName), true);
    if (name.isEmpty())
        return;

    // At most one honorific goes, so in "Prof. Dr. Ann Lee" the "Dr." remains as the first word.
    for (const QString &h : kHonorifics) {
        if (HonorificMatches(name, h)) {
            name = TrimText(name.mid(h.size()), true);
            break;
        }
    }

    const QChar blank = QLatin1Char(' ');
    if (!name.contains(blank) && name.contains(QLatin1Char('.'))) {
        // A final dot is left out of the search, so it cannot become the split point. "J.R.Smith"
        // has its last inner dot at index 3 and becomes "J.R. Smith"; "Smith." stays one word.
        const int dot = name.left(name.size() - 1).lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.insert(dot + 1, blank);
    }

    if (!name.contains(blank)) {
        // A single word counts as a first name only when it has at least three characters and no
        // hyphen, underscore or digit, so "Jo" and "sales2" leave both results empty.
        bool usable = name.size() > 2;
        for (QChar c : name)
            if (c == QLatin1Char('-') || c == QLatin1Char('_') || IsAsciiDigit(c))
                usable = false;
        if (usable)
            FirstName = name;
    } else {
        FirstName = name.left(name.indexOf(blank));
        LastName = UpperFirst(name.mid(name.lastIndexOf(blank) + 1));
        if (!LastName.isEmpty()) {
            for (const QString &particle : kSurnameParticles) {
                // The leading blank keeps a particle from matching inside a longer word. For "Jan
                // van der Berg" the match is at position 4 counted from 1, and mid(4) therefore
                // starts at "van", giving "van der Berg". With "van de" tried before "de", "van de
                // Berg" is kept whole.
                const int p = PosText(QStringLiteral(" ") + particle + QStringLiteral(" ") + LastName, name);
                if (p > 0) {
                    LastName = name.mid(p); // after the blank that leads the occurrence
                    break;
                }
            }
        }
    }
    FirstName = UpperFirst(FirstName);
}

QString GetFirstName(const QString &FullName)
{
    QString first, last;
    SplitPersonName(FullName, first, last);
    return first;
}

QString GetLastName(const QString &FullName)
{
    QString first, last;
    SplitPersonName(FullName, first, last);
    return last;
}

QString ReverseCommaName(const QString &Name)
{
    const int p = Pos(QStringLiteral(","), Name);
    // Below 2 means no comma, or nothing in front of it to serve as a last name.
    if (p < 2)
        return Name;
    // For "Lee, Ann" p is 4: left(3) is "Lee" and mid(4) is " Ann", without the comma.
    const QString last = TrimText(Name.left(p - 1), true);
    const QString first = TrimText(Name.mid(p), true);
    return JoinPersonName(first, last);
}

QString JoinPersonName(const QString &FirstName, const QString &LastName)
{
    // When one part is empty, the trim removes the joining blank.
    return TrimText(UpperFirst(FirstName) + QLatin1Char(' ') + UpperFirst(LastName), true);
}

bool LooksLikePersonName(const QString &Text)
{
    const QString s = TrimText(Text, true);
    // "Ann Lee", with exactly 7 characters, just passes.
    return s.size() >= 7 && s.contains(QLatin1Char(' ')) && !s.contains(QLatin1Char('@'));
}

// ---- Inline-attachment references --------------------------------------------------

QString MakeCidReference(const QString &FileName, bool IsCid, const QString &ContentId)
{
    QString id = ContentId;
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    if (!IsCid)
        return FileName;
    // File "a.png" with id "<x1>" gives "CID//x1///a.png"; without an id it gives "CID//a.png".
    if (!id.isEmpty())
        return kCidPrefix + id + kCidSeparator + FileName;
    return kCidPrefix + FileName;
}

void ParseCidReference(const QString &Ref, QString &FileName, bool &IsCid, QString &ContentId)
{
    // ContentId is cleared before Ref is read, so the two must not be the same string.
    ContentId.clear();
    FileName = TrimText(Ref, true);
    const int at = FileName.indexOf(kCidPrefix);
    IsCid = at >= 0;
    if (!IsCid)
        return;
    // The prefix leads every reference we write; anything before it is not
    // part of the name either.
    FileName = FileName.mid(at + kCidPrefix.size());
    // The first separator ends the id, so an id must not contain "///". A path keeps its leading
    // slash: "x1////tmp/a.png" splits into "x1" and "/tmp/a.png".
    const int sep = FileName.indexOf(kCidSeparator);
    if (sep >= 0) {
        ContentId = FileName.left(sep);
        FileName = FileName.mid(sep + kCidSeparator.size());
    }
}

QString CidReferenceFileName(const QString &Ref)
{
    QString file, id;
    bool cid = false;
    ParseCidReference(Ref, file, cid, id);
    return file;
}

QString CidReferenceId(const QString &Ref)
{
    QString file, id;
    bool cid = false;
    ParseCidReference(Ref, file, cid, id);
    return id;
}

// The same test as in ParseCidReference, so the two agree on what a reference is.
bool IsCidReference(const QString &Ref) { return Ref.contains(kCidPrefix); }

// ---- Subjects ------------------------------------------------------------------------

QString StripSubjectPrefixes(const QString &Subject)
{
    // One pass over the text: prefixes are skipped by position, never cut
    // off one copy at a time.
    const QString s = TrimText(Subject, true);
    int at = 0;
    bool removed = true;
    // Passes repeat until one removes nothing, because the list order need not be the order in the
    // text: "FW: RE: x" needs a second pass for "RE:". Each removal moves at forward, so the loop
    // ends.
    while (removed && at < s.size()) {
        removed = false;
        for (const QString &prefix : kSubjectPrefixes) {
            // Later prefixes are tried at the new position within the same pass. In "Re: FW:
            // Budget" at goes from 0 to 4 to 9, and "Budget" is left.
            if (StartsWithTextAt(s, at, prefix)) {
                at += prefix.size();
                while (at < s.size() && s.at(at).unicode() <= 32)
                    ++at;
                removed = true;
            }
        }
    }
    return s.mid(at);
}

QString NormalizeSubjectPrefix(const QString &Subject)
{
    QString prefix;
    // The outermost prefix alone decides: "re: FW: Budget" becomes "RE: Budget".
    if (StartsWithText(Subject, QStringLiteral("RE:")))
        prefix = QStringLiteral("RE:");
    else if (StartsWithText(Subject, QStringLiteral("FW:")))
        prefix = QStringLiteral("FW:");
    return prefix + QLatin1Char(' ') + StripSubjectPrefixes(Subject);
}
