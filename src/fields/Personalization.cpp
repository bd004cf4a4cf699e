/*
 * Fills the field tokens and conditional parts of a template with values from the message,
 * contact, profile, products, quick texts and settings. Fill works in passes: it collects tokens
 * and conditions, has ValueComputer work out their values and puts these in, so that tokens inside
 * an inserted value are filled by the next pass. Values from the message or contact enter as
 * numbered placeholders, resolved after the last pass, so their content is not scanned for fields
 * during the fill. The PersonalizeText functions prepare the inputs and fill the collected
 * attachment lines last.
 */
#include "fields/Personalization.h"
#include "platform/ProgramServices.h"
#include "data/FieldNames.h"

#include "fields/TextConditions.h"
#include "fields/FieldLocations.h"
#include "fields/CustomFields.h"
#include "fields/FieldCatalogue.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/MiscRoutines.h"
#include "shared/GeneralRoutines.h"
#include "shared/RegexRoutines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// Bounds how deeply values may nest, since each pass fills the tokens that the pass before brought
// in. A quick text that holds its own token could otherwise go on without end; tokens still
// present after the tenth pass stay in the text.
constexpr int MaxPasses = 10;
// A fill that grows beyond this many characters (recursive quick texts, a
// file inserted into itself) stops at the pass before.
constexpr qsizetype MaxFilledTextLength = 32 * 1024 * 1024;
// Larger files are not inserted as text.
constexpr qint64 MaxFileTextSize = 16 * 1024 * 1024;

// Placeholders for values from the message: two Unicode noncharacters (kept
// for a program's internal use) around the number of the value. Any such
// character in a template or a filled-in value is replaced first, so every
// placeholder in the text is one of ours.
const QChar PlaceholderOpen(0xFDD0);
// Value number 3, for example, stands in the text as U+FDD0, the digit 3 and U+FDD1.
const QChar PlaceholderClose(0xFDD1);

// Marks conditions both in the field lists and in the keys of FieldValueList, so that the TRUE or
// FALSE of a condition cannot be mistaken for the value of a field.
const QString ConditionItemPrefix = QStringLiteral("CONDITION:");


// Each placeholder character becomes U+FFFD, one for one, so the length of the text does not
// change.
QString Sanitize(const QString &s)
{
    if (!s.contains(PlaceholderOpen) && !s.contains(PlaceholderClose))
        return s;
    QString out = s;
    out.replace(PlaceholderOpen, QChar(QChar::ReplacementCharacter));
    out.replace(PlaceholderClose, QChar(QChar::ReplacementCharacter));
    return out;
}

bool HoldsPlaceholder(const QString &s) { return s.contains(PlaceholderOpen) || s.contains(PlaceholderClose); }

// "&", "<", ">" and double quotes as entities.
QString EscapeHtmlAll(const QString &s)
{
    // One walk over the source, not a chain of replacements: the ampersand of an entity just
    // written is not escaped a second time.
    QString out;
    out.reserve(s.size() + 16);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// One address text as HTML: a mail link when it holds an address.
QString AddressToHtml(const QString &text)
{
    // The sign must have something before it, so "@home" is only escaped and gets no link.
    if (text.indexOf(QLatin1Char('@')) >= 1) {
        // The name as the message writes it: "Smith, John" stays so.
        const QString address = ExtractBareAddress(text);
        const QString name = ExtractNamePart(text);
        return MakeHtmlLink(EscapeHtmlAll(name.isEmpty() ? address : name), EscapeHtmlAll(address), true);
    }
    return EscapeHtmlAll(text);
}

// Subjects are header text: a folded line becomes one.
QString OneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    // The blanks around the break go with it: "Order", CR LF, two spaces and "status" become
    // "Order status" with a single space.
    static const QRegularExpression breaks(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString out = s;
    out.replace(breaks, QStringLiteral(" "));
    return out;
}

// ---- Token scanning ---------------------------------------------------------------

struct TokenHit {
    // Offset and length in the exact string that was scanned; after any change to that string the
    // hit is worthless.
    qsizetype pos;
    qsizetype len;
};

// The field tokens of the text, in order, with their places.
void ScanTokens(const QString &text, QStringList &tokens, QVector<TokenHit> &hits)
{
    // HasPersonalizationFields gives only the token texts, so their places are found by searching
    // again. Each search starts behind the previous hit, which gives a repeated token its own
    // place each time instead of the first one twice. This relies on the tokens coming in text
    // order.
    tokens.clear();
    hits.clear();
    HasPersonalizationFields(text, &tokens);
    qsizetype from = 0;
    for (const QString &t : std::as_const(tokens)) {
        const qsizetype i = text.indexOf(t, from);
        if (i < 0)
            continue;
        hits.append({i, t.size()});
        from = i + t.size();
    }
}

// Sorted, duplicates (ignoring case) removed.
QStringList SortedUniqueFields(QStringList tokens)
{
    // Sorting brings spellings that differ only in case side by side, so comparing with the last
    // kept token is enough. As the sort is stable, the spelling that comes first in the text is
    // the one kept.
    std::stable_sort(tokens.begin(), tokens.end(),
              [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    QStringList out;
    for (const QString &t : std::as_const(tokens))
        if (out.isEmpty() || !SameText(out.last(), t))
            out.append(t);
    return out;
}

// Gives two views of one text: hits holds each occurrence in text order, for the replacing, while
// fieldList names each token once, for computing the values. False means that the conditions have
// errors; both outputs are filled even then.
bool CollectFields(const QString &text, bool showErrors, QStringList &fieldList, QVector<TokenHit> *hits)
{
    QStringList tokens;
    QVector<TokenHit> localHits;
    ScanTokens(text, tokens, hits ? *hits : localHits);
    fieldList = SortedUniqueFields(tokens);
    // Appended after the sorting, so the condition items follow the plain fields in the list.
    const bool ok = GetConditionsUsedInText(fieldList, text, showErrors);
    Log(Routine(QStringLiteral("GetPersonalizationFieldsUsedInMessage")), QStringLiteral("Fields: ") + fieldList.join(CRLF));
    return ok;
}

// ---- Values ---------------------------------------------------------------------------

// The date styles of the date fields, in table order: long date, short date,
// time, weekday, day, month, month number, year.
const int DateStyles[] = {3, 1, 10, 11, 12, 13, 14, 15};
// These are positions in DateStyles, not style numbers: YearStyle 7, for example, picks style 15.
constexpr int LongDateStyle = 0;
constexpr int ShortDateStyle = 1;
constexpr int YearStyle = 7;

// The date moved by an offset such as "+3d", "-1w", "+2m": the first
// character is the sign ("+" adds, anything else subtracts), the last the
// unit (h, d, w, m, y), the digits between the amount. Days and hours carry
// into the months and years; months and years keep the day within the month
// (31 January + 1 month is the last day of February). An offset that cannot
// be read, or would leave the calendar, leaves the date as it is.
SerialDateTime ShiftDate(SerialDateTime date, const QString &offset)
{
    // The shortest offset has a sign, one digit and a unit.
    if (offset.size() < 3)
        return date;
    const QString digits = offset.mid(1, offset.size() - 2);
    // isDigit also accepts the digits of other scripts; the second test leaves only 0 to 9.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return date;
    bool ok = false;
    const qint64 amount = digits.toLongLong(&ok);
    // The limit keeps the sums below within range: even as years it makes no more than
    // 1,200,000,000 months. Digits too long for 64 bits are caught by ok.
    if (!ok || amount > 100000000)
        return date;
    const qint64 signedAmount = offset.at(0) == QLatin1Char('+') ? amount : -amount;
    // Midnight after the last day of the calendar, so that any time on 31 December 9999 still
    // counts as inside.
    const SerialDateTime lastDay = EncodeDate(9999, 12, 31) + 1;
    SerialDateTime result = date;
    switch (offset.at(offset.size() - 1).toUpper().unicode()) {
    case 'H': result = date + double(signedAmount) / 24.0; break;
    case 'D': result = date + double(signedAmount); break;
    case 'W': result = date + double(signedAmount) * 7.0; break;
    case 'M':
    case 'Y': {
        // Below 1 there is no calendar day to take apart.
        if (date < 1.0)
            return date;
        const qint64 months = offset.back().toUpper() == QLatin1Char('Y') ? signedAmount * 12 : signedAmount;
        int y, m, d;
        DecodeDate(date, y, m, d);
        // Counts months from year 0, so the carry into the year comes from the division. 31
        // January 2023 with "+1m" gives 2023 * 12 + 0 + 1 = 24277; divided by 12 that is year
        // 2023, remainder 1, so February, and the day is cut from 31 to 28.
        const qint64 total = qint64(y) * 12 + (m - 1) + months;
        // Below 12 the year would be 0 or less, from 120000 on it would be 10000 or more.
        if (total < 12 || total >= qint64(10000) * 12)
            return date;
        const int ny = int(total / 12);
        const int nm = int(total % 12) + 1;
        // Frac puts the time of day back, which DecodeDate has left out.
        result = EncodeDate(ny, nm, std::min(d, DaysInMonth(ny, nm))) + Frac(date);
        break;
    }
    default: return date;
    }
    // Catches hours, days and weeks that run past the end; months and years were checked above.
    // The lower end is left to DateValue, which gives an empty value for a date below 1.
    if (result >= lastDay)
        return date;
    return result;
}

// Works out the values of one field list. A FieldValue carries two forms: Text is what conditions
// compare, Output is what goes into the filled text. FromMessage makes Fill insert the output as a
// placeholder, and LineBreaksEncoded makes it decode the line breaks first. The object keeps a
// reference to the inputs and the caller's list pointer, so both must outlive it.
class ValueComputer {
public:
    ValueComputer(const PersonalizeInputs &inputs, QStringList *collected)
        : in(inputs), html(inputs.HTML), collected(collected)
    {
        // Read once, so that all date and time fields of one list show the same moment.
        now = Now();
        // A message date that is missing or cannot be read counts as now.
        messageDate = StrToDateTimeDef(inputs.MessageDateText, now);
    }

    FieldValue Compute(int id, const QString &param, bool forCondition);

private:
    // Values of the template's author (settings, profile, products, files):
    // filled again in the next pass.
    FieldValue Trusted(const QString &s) const { return FieldValue{s, s, false, false}; }
    // Plain text from the message or the contact.
    FieldValue MessageText(const QString &s) const { return FieldValue{s, html ? EscapeHtmlAll(s) : s, true, false}; }
    // HTML (or plain output) from the message, inserted as it is.
    FieldValue MessageMarkup(const QString &s) const { return FieldValue{s, s, true, false}; }
    // Text stays the bare address even for HTML, so that a condition does not compare against link
    // markup.
    FieldValue AddressValue(const QString &s, bool fromMessage) const
    {
        return FieldValue{s, html ? AddressToHtml(s) : s, fromMessage, false};
    }
    FieldValue ListValue(const QStringList *list) const
    {
        // A list that was not passed and an empty one both give an empty value, for which Replace
        // then uses the field's default.
        if (!list || list->isEmpty())
            return FieldValue();
        QStringList shown;
        if (html)
            for (const QString &line : *list)
                shown << AddressToHtml(line);
        // Each address is turned into its own link before joining, so the commas stay outside the
        // links.
        return FieldValue{list->join(QStringLiteral(", ")), html ? shown.join(QStringLiteral(", ")) : list->join(QStringLiteral(", ")),
                           true, false};
    }
    // Conditions compare the address as text, not the link.
    FieldValue WebValue(const QString &address, bool asStored, bool forCondition) const
    {
        const QString output = FormatWebSiteValue(html, address, asStored);
        return FieldValue{html && forCondition ? FormatWebSiteValue(false, address, asStored) : output, output, false,
                           false};
    }
    FieldValue DateValue(SerialDateTime date, const QString &param, int style, bool forCondition) const;
    QString FileText(const QString &path) const;
    QString AttachmentFileName(const QString &param) const;
    void Attach(const QString &path);
    bool ContactFound();
    QString ContactText(const QString &column);
    FieldValue ContactDate(const QString &column, const QString &param, int style, bool forCondition);
    FieldValue QuickText(const QString &name);

    const PersonalizeInputs &in;
    const bool html;
    // May be null; attachments named by the fields are then dropped.
    QStringList *collected;
    SerialDateTime now = 0;
    SerialDateTime messageDate = 0;
    int contactState = 0; // 0 not looked up, 1 found, 2 not found
};

// Shifts the date first and formats it after, so a weekday, month or year field shows the part
// that belongs to the shifted day. The style is a position in DateStyles.
FieldValue ValueComputer::DateValue(SerialDateTime date, const QString &param, int style, bool forCondition) const
{
    if (!param.isEmpty())
        date = ShiftDate(date, param);
    if (date < 1.0)
        return FieldValue();
    // Conditions get the long date in the short form too, so both fields compare alike; the other
    // styles keep their form.
    if (forCondition && (style == LongDateStyle || style == ShortDateStyle))
        style = ShortDateStyle;
    return Trusted(DateTimeToStyledText(date, DateStyles[style], QString(), false, 0));
}

// Reads a file as text in the output's format. Whatever goes wrong, such as a missing file, a
// folder in place of a file, a file over the size limit or a read error, gives an empty text
// instead of stopping the fill.
QString ValueComputer::FileText(const QString &path) const
{
    try {
        QString file = ExpandFolderFields(path);
        if (file.isEmpty())
            return QString();
        file = ResolvePathIgnoringCase(file);
        const QFileInfo info(file);
        if (!info.isFile() || info.size() > MaxFileTextSize)
            return QString();
        const QString text = LoadFileToString(file);
        // An HTML file gives only its body, since it lands inside another document; for plain
        // output it is turned into text. Any other file is taken as plain text and converted when
        // the output is HTML.
        if (FileHasExtension(file, QStringLiteral(".htm")) || FileHasExtension(file, QStringLiteral(".html")))
            return html ? ExtractHtmlBody(text) : HtmlBodyToText(text);
        return html ? TextToHtml(text, false, QString(), 0) : text;
    } catch (const std::exception &) {
        return QString();
    }
}

// The parameter counts from 1, so "1" gives the first entry of the list. Text that is no number, 0
// or a number beyond the list gives an empty name.
QString ValueComputer::AttachmentFileName(const QString &param) const
{
    if (!in.AttachmentList)
        return QString();
    bool ok = false;
    const int n = param.toInt(&ok);
    if (!ok || n < 1 || n > in.AttachmentList->size())
        return QString();
    return in.AttachmentList->at(n - 1);
}

void ValueComputer::Attach(const QString &path)
{
    if (!path.isEmpty() && collected)
        collected->append(ResolvePathIgnoringCase(path));
}

// Looks the contact up at the first contact field and remembers the outcome, a failure included,
// so one list causes at most one search. The contact found becomes the current one of the shared
// source, which ContactText and ContactDate then read; they must not be called before this
// returned true.
bool ValueComputer::ContactFound()
{
    if (contactState == 0) {
        FieldContactSource &contacts = *Services().contactSource;
        bool found = false;
        try {
            // A given index wins; only a negative one leads to the search by the sender's address.
            found = in.ContactIndex >= 0 ? contacts.LocateContactByIndex(in.ContactIndex, true)
                                         : contacts.LocateContactByAddress(in.Sender, true);
        } catch (const std::exception &e) {
            LogError(Routine("GetPersonalizationFieldsForCurrentUser"), e);
        }
        contactState = found ? 1 : 2;
    }
    return contactState == 1;
}

// Reads from the contact that ContactFound made current. An error is shown if the inputs ask for
// it, and the field is then treated as empty.
QString ValueComputer::ContactText(const QString &column)
{
    try {
        return Services().contactSource->GetContactFieldText(column, 1);
    } catch (const std::exception &e) {
        if (in.ShowErrors)
            Services().prompter->Message(QStringLiteral("An error was encountered: ") + ErrorText(e),
                                         MsgKind::Error, mbOK);
        return QString();
    }
}

FieldValue ValueComputer::ContactDate(const QString &column, const QString &param, int style, bool forCondition)
{
    SerialDateTime date = 0;
    try {
        date = Services().contactSource->GetContactFieldDate(column);
    } catch (const std::exception &e) {
        if (in.ShowErrors)
            Services().prompter->Message(QStringLiteral("An error was encountered: ") + ErrorText(e),
                                         MsgKind::Error, mbOK);
        return FieldValue();
    }
    FieldValue v = DateValue(date, param, style, forCondition);
    // DateValue marks its result as the author's; the date is from the contact, so it is marked
    // again to go in as a placeholder like the other contact values.
    v.FromMessage = true;
    return v;
}

// Loads the quick text and counts its use, so each call here adds to the count. The body may hold
// tokens and is left open for the next pass.
FieldValue ValueComputer::QuickText(const QString &name)
{
    FieldQuickText qt;
    try {
        if (!Services().quickTextSource->LoadQuickTextByFieldName(name, qt, true))
            return FieldValue();
    } catch (const std::exception &e) {
        LogError(Routine("GetPersonalizationFieldsForCurrentUser"), e);
        return FieldValue();
    }
    // The lines are collected as stored, tokens included; PersonalizeText fills them once the text
    // itself is done.
    if (collected)
        collected->append(qt.Files);
    QString body;
    // For HTML the quick text's own HTML body goes first; type 1 converts the plain body, but only
    // when that is a text of its own.
    if (html) {
        if (qt.HTMLBodyType == 2)
            body = qt.HTMLBody;
        else if (qt.HTMLBodyType == 1 && qt.PlainBodyType == 2)
            body = TextToHtml(qt.PlainBody, false, QString(), 0);
    } else if (qt.PlainBodyType == 2) {
        body = qt.PlainBody;
    }
    return Trusted(body);
}

// Turns a field id and its parameter into a value. An empty result is no error: the caller leaves
// it out of the list and Replace uses the default value. Some ids also act: attachment fields add
// to collected and quick texts are counted, and that happens for conditions as well.
FieldValue ValueComputer::Compute(int id, const QString &param, bool forCondition)
{
    // A parameter that holds a placeholder came from the message: it names nothing.
    if (HoldsPlaceholder(param))
        return FieldValue();
    switch (id) {
    case fidStart:
        // The mark stays in the text for the caller to find, unless the inputs ask for none.
        return Trusted(in.StartLeavesNothing ? QString() : QStringLiteral("#START#"));
    case fidSalutation:
        return Trusted(Services().fieldSettings->Salutation());
    case fidNowLongDate:
    case fidNowShortDate:
    case fidNowTime:
    case fidNowDayOfWeek:
    case fidNowDayOfMonth:
    case fidNowMonth:
    case fidNowNumericMonth:
    case fidNowYear:
        // The distance from the first id is the position in DateStyles, so the eight ids must stay
        // consecutive and in the order of that table. fidNowTime, two after fidNowLongDate, gives
        // position 2 and thus style 10. The message dates below depend on the same order.
        return DateValue(now, param, id - fidNowLongDate, forCondition);
    case fidMessageLongDate:
    case fidMessageShortDate:
    case fidMessageTime:
    case fidMessageDayOfWeek:
    case fidMessageDayOfMonth:
    case fidMessageMonth:
    case fidMessageNumericMonth:
    case fidMessageYear:
        return DateValue(messageDate, param, id - fidMessageLongDate, forCondition);
    case fidMessageSenderFullName:
        return MessageText(in.Sender.Name);
    case fidMessageSenderFirstName:
        return MessageText(GetFirstName(in.Sender.Name));
    case fidMessageSenderLastName:
        return MessageText(GetLastName(in.Sender.Name));
    case fidMessageSenderFullEmail:
        return AddressValue(FormatSmtpAddress(in.Sender), true);
    case fidMessageSenderEmail:
        return AddressValue(in.Sender.Address, true);
    case fidMessageSubject: {
        const QString subject = OneLine(in.Message.Subject);
        // Only the first letter is raised: "re: order" becomes "Re: order".
        return MessageText(UpperCase(subject.left(1)) + subject.mid(1));
    }
    case fidMessageBody:
        // The body is brought to the output's format: an HTML message gives only what is inside
        // its body element, a plain one is converted.
        if (html)
            return in.Message.HTMLFormat ? MessageMarkup(ExtractHtmlBody(in.Message.Body))
                                         : MessageMarkup(TextToHtml(in.Message.Body, false, QString(), 0));
        return MessageMarkup(in.Message.HTMLFormat ? in.Message.PlainTextBody : in.Message.Body);
    case fidMessageToRecipients:
        return ListValue(in.ToList);
    case fidMessageToName:
        if (!in.ToList || in.ToList->isEmpty())
            return FieldValue();
        return MessageText(ExtractNamePart(in.ToList->first()));
    case fidMessageToEmail:
        if (!in.ToList || in.ToList->isEmpty())
            return FieldValue();
        return AddressValue(ExtractBareAddress(in.ToList->first()), true);
    case fidMessageCCRecipients:
        return ListValue(in.CCList);
    case fidMessageAttachmentFilename:
        return MessageText(AttachmentFileName(param));
    case fidMessageAttachmentAsText: {
        const QString file = AttachmentFileName(param);
        // Marked as coming from the message, so tokens written in an attached file are not filled.
        return MessageMarkup(file.isEmpty() ? QString() : FileText(file));
    }
    case fidMessageWebFormField: {
        QString body = in.Message.PlainTextBody;
        // The form fields are read from plain text. Body can stand in for a missing PlainTextBody
        // only when the message is not HTML, as it would otherwise hold markup.
        if (body.isEmpty() && !in.Message.HTMLFormat)
            body = in.Message.Body;
        QString value;
        try {
            value = ReadMessageFieldFromText(param, in.WebFormDelimiter, body,
                                             Services().fieldSettings->TreatMultipleSpacesAsDelimitersInWebForms());
        } catch (const std::exception &) {
            value.clear();
        }
        return MessageText(value);
    }
    case fidMessageSenderCountry:
        return MessageText(Services().fieldSettings->GuessCountry(in.Sender.Address));

    case fidProfileFullEmail:
        return AddressValue(FormatSmtpAddress(in.Profile.Sender), false);
    case fidProfileFullName:
        return Trusted(in.Profile.Sender.Name);
    case fidProfileFirstName:
        return Trusted(GetFirstName(in.Profile.Sender.Name));
    case fidProfileLastName:
        return Trusted(GetLastName(in.Profile.Sender.Name));
    case fidProfileEmail:
        return AddressValue(in.Profile.Sender.Address, false);
    case fidProfileCompany:
        return Trusted(in.Profile.Company);
    case fidProfileWebSite:
        return WebValue(in.Profile.Website, false, forCondition);
    case fidProfileLongWebSite:
        return WebValue(in.Profile.Website, true, forCondition);
    case fidProfileSignature:
        return Trusted(Services().profileSource->GetProfileSignature(in.Profile, html));
    case fidProfileCustomField: {
        QString value;
        if (in.ProfileCustomFields && !param.isEmpty())
            FindCustomFieldLine(*in.ProfileCustomFields, param, value);
        FieldValue v = Trusted(value);
        // Custom fields are stored on one line with their line breaks encoded; Replace decodes
        // them for the output's format.
        v.LineBreaksEncoded = true;
        return v;
    }

    case fidProductName:
    case fidProductDescription:
    case fidProductWebPage:
    case fidProductLongWebPage:
    case fidProductImageFilename:
    case fidProductImageEmbedded:
    case fidProductCustomField: {
        if (!in.Products)
            return FieldValue();
        FieldProductSource &products = *Services().productSource;
        const QStringList &list = *in.Products;
        // The list getters return text ready for the output, so most of it passes through
        // unchanged; only the web pages need a second, plain form for conditions.
        switch (id) {
        case fidProductName: return Trusted(products.GetProductNamesText(list));
        case fidProductDescription: return Trusted(products.GetProductDescriptionsText(list, html));
        case fidProductWebPage:
        case fidProductLongWebPage: {
            const bool asStored = id == fidProductLongWebPage;
            const QString output = products.GetProductWebPagesText(list, html, asStored);
            // As in WebValue, a condition compares the addresses and not the links around them.
            return FieldValue{html && forCondition ? products.GetProductWebPagesText(list, false, asStored) : output,
                               output, false, false};
        }
        case fidProductImageFilename: return Trusted(products.GetProductImagesText(list, 0, nullptr));
        case fidProductImageEmbedded:
            // Image tags mean nothing in plain text, so the value is empty there.
            return Trusted(html ? products.GetProductImagesText(list, 2, nullptr) : QString());
        default: {
            FieldValue v = Trusted(products.GetProductCustomFieldText(list, param));
            v.LineBreaksEncoded = true;
            return v;
        }
        }
    }

    case fidContactFullName:
    case fidContactFirstName:
    case fidContactLastName:
    case fidContactCompany:
    case fidContactEmail:
    case fidContactEmail2:
    case fidContactOldEmails:
    case fidContactAddress:
    case fidContactCountry:
    case fidContactPhone:
    case fidContactMobile:
    case fidContactFax:
    case fidContactLongDate:
    case fidContactShortDate:
    case fidContactYear:
    case fidContactSentUsCount:
    case fidContactSentUsLongDate:
    case fidContactSentUsShortDate:
    case fidContactWasSentCount:
    case fidContactWasSentLongDate:
    case fidContactWasSentShortDate:
    case fidContactCustomField: {
        // Must come before any read below, since it makes the contact current. Without a contact
        // all these fields are empty and their defaults apply.
        if (!ContactFound())
            return FieldValue();
        switch (id) {
        case fidContactFullName: return MessageText(ContactText(FieldNames::Contacts::FullName));
        case fidContactFirstName: return MessageText(ContactText(FieldNames::Contacts::FirstName));
        case fidContactLastName: return MessageText(ContactText(FieldNames::Contacts::LastName));
        case fidContactCompany: return MessageText(ContactText(FieldNames::Contacts::Company));
        case fidContactEmail: return AddressValue(ContactText(FieldNames::Contacts::Email), true);
        case fidContactEmail2: return AddressValue(ContactText(FieldNames::Contacts::Email2), true);
        case fidContactOldEmails: {
            QString text;
            try {
                text = Services().contactSource->GetContactAlternateEmailText(CRLF);
            } catch (const std::exception &e) {
                if (in.ShowErrors)
                    Services().prompter->Message(QStringLiteral("An error was encountered: ") + ErrorText(e),
                                                 MsgKind::Error, mbOK);
            }
            FieldValue v = MessageText(text);
            // Escaping alone would leave the CR LF between the addresses, which HTML shows as a
            // mere space, so the list is converted as a text instead.
            if (html)
                v.Output = TextToHtml(text, false, QString(), 0);
            return v;
        }
        case fidContactAddress: {
            FieldValue v = MessageText(ContactText(FieldNames::Contacts::Address));
            // The source writes the line breaks of the address as "|"; this flag has them turned
            // back.
            v.LineBreaksEncoded = true;
            return v;
        }
        case fidContactCountry: return MessageText(ContactText(FieldNames::Contacts::Country));
        case fidContactPhone: return MessageText(ContactText(FieldNames::Contacts::Phone));
        case fidContactMobile: return MessageText(ContactText(FieldNames::Contacts::Mobile));
        case fidContactFax: return MessageText(ContactText(FieldNames::Contacts::Fax));
        case fidContactLongDate:
            return ContactDate(FieldNames::Contacts::RecordDate, param, LongDateStyle, forCondition);
        case fidContactShortDate:
            return ContactDate(FieldNames::Contacts::RecordDate, param, ShortDateStyle, forCondition);
        case fidContactYear: return ContactDate(FieldNames::Contacts::RecordDate, param, YearStyle, forCondition);
        case fidContactSentUsCount: return MessageText(ContactText(FieldNames::Contacts::UserSentCount));
        case fidContactSentUsLongDate:
            return ContactDate(FieldNames::Contacts::UserSentDate, param, LongDateStyle, forCondition);
        case fidContactSentUsShortDate:
            return ContactDate(FieldNames::Contacts::UserSentDate, param, ShortDateStyle, forCondition);
        case fidContactWasSentCount: return MessageText(ContactText(FieldNames::Contacts::AdminSentCount));
        case fidContactWasSentLongDate:
            return ContactDate(FieldNames::Contacts::AdminSentDate, param, LongDateStyle, forCondition);
        case fidContactWasSentShortDate:
            return ContactDate(FieldNames::Contacts::AdminSentDate, param, ShortDateStyle, forCondition);
        default: {
            // All custom fields share one column; the parameter names the one to pick out of its
            // text.
            QString value;
            if (!param.isEmpty())
                ReadCustomFieldFromText(ContactText(FieldNames::Contacts::CustomFields), param, value, in.ShowErrors);
            FieldValue v = MessageText(value);
            v.LineBreaksEncoded = true;
            return v;
        }
        }
    }

    case fidQuickText:
        return QuickText(param);

    case fidAdvancedMessageFormat:
        return Trusted(html ? QStringLiteral("HTML") : QStringLiteral("Plain"));
    case fidAdvancedAttachFile:
        // The value is the attachment itself, so nothing is returned for the text.
        // DecodeLocationSpaces must run before the folder fields are expanded, as the parameter
        // still has its spaces encoded.
        Attach(ExpandFolderFields(DecodeLocationSpaces(param)));
        return FieldValue();
    case fidAdvancedInsertTextFromFile:
        return Trusted(FileText(DecodeLocationSpaces(param)));
    case fidAdvancedEmbedImageFromFile: {
        const QString path = ExpandFolderFields(DecodeLocationSpaces(param));
        // Plain text cannot show an image, so the file is attached instead.
        if (!html) {
            Attach(path);
            return FieldValue();
        }
        return Trusted(path.isEmpty() ? QString() : MakeHtmlImageTag(ResolvePathIgnoringCase(path), QString()));
    }
    case fidAdvancedReadFromRegistry:
        return Trusted(ReadRegistryField(param));
    case fidAdvancedReadFromIniFile:
        return Trusted(ReadIniFileField(param));
    case fidAdvancedApplicationFolder:
        return Trusted(ExpandFolderFields(QStringLiteral("ADVANCED_VDR_APPLICATION_FOLDER")));
    case fidAdvancedSettingsFolder:
        return Trusted(ExpandFolderFields(QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER")));
    case fidAdvancedDocumentsFolder:
        return Trusted(ExpandFolderFields(QStringLiteral("ADVANCED_DOCUMENTS_FOLDER")));
    case fidBreak:
        return Trusted(html ? QStringLiteral("<BR>") : CRLF);
    default:
        return FieldValue();
    }
}

// ---- One fill --------------------------------------------------------------------------

class Fill {
public:
    // The inputs are held by reference and must outlive the fill.
    explicit Fill(const PersonalizeInputs &inputs) : in(inputs) {}

    // Runs the passes; false when conditional-text errors stopped it.
    bool Run(QString &text);
    // One replacing step over the text with the values of one pass, the
    // message values put in at once; false (Out untouched) when the text
    // would grow too large.
    bool ReplaceOnce(const QString &text, const QStringList &fieldList, const FieldValueList &values, QString &out);
    // Attachment lines gathered over all passes, still unfilled; the owner of the fill reads them
    // after Run.
    QStringList collected;

private:
    bool RunPasses(QString &text);
    bool Replace(const QString &text, const QVector<TokenHit> &hits, const QStringList &fieldList,
                 const FieldValueList &values, QString &out);
    QString Placeholder(const QString &value);
    QString Resolve(const QString &text) const;

    const PersonalizeInputs &in;
    // The values behind the placeholders, by number. Entries are only ever appended, so a number
    // written in an early pass stays valid to the end.
    QStringList m_protected;
    qint64 m_extraLength = 0; // what the placeholders will add when resolved
};

QString Fill::Placeholder(const QString &value)
{
    const int index = m_protected.size();
    m_protected.append(value);
    const QString ph = PlaceholderOpen + QString::number(index) + PlaceholderClose;
    m_extraLength += value.size() - ph.size();
    return ph;
}

// Swaps the placeholders for their values in one walk from left to right. Inserted values are not
// looked at again.
QString Fill::Resolve(const QString &text) const
{
    if (m_protected.isEmpty() || !text.contains(PlaceholderOpen))
        return text;
    QString out;
    // The extra length can be negative; the reservation then falls back to the present size.
    out.reserve(qMax<qint64>(text.size(), text.size() + m_extraLength));
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(PlaceholderOpen, pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(PlaceholderClose, open + 1);
        // An opening character without its partner ends the search, and the rest is copied as it
        // is.
        if (close < 0)
            break;
        bool ok = false;
        const int index = QStringView(text).mid(open + 1, close - open - 1).toInt(&ok);
        out += QStringView(text).mid(pos, open - pos);
        // A number that cannot be read or has no value drops out of the text together with its two
        // marks.
        if (ok && index >= 0 && index < m_protected.size())
            out += m_protected.at(index);
        pos = close + 1;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// Copies the text from hit to hit and puts the value in place of each token, then applies the
// conditions. The hits must come from this very text and be in ascending order. False means that
// the result would grow too large, and out is then not usable.
bool Fill::Replace(const QString &text, const QVector<TokenHit> &hits, const QStringList &fieldList,
                   const FieldValueList &values, QString &out)
{
    out.clear();
    out.reserve(text.size() + 256);
    struct Replacement {
        QString text;
        qint64 extra = 0; // what each occurrence adds once its placeholder is resolved
    };
    // Keyed by the upper-cased field name, so a field used many times is looked up once and its
    // occurrences share one placeholder.
    QHash<QString, Replacement> replacements;
    QStringList trueList;
    QStringList falseList;
    bool hasConditions = false;
    qsizetype pos = 0;
    const qint64 extraBefore = m_extraLength;
    try {
        for (const QString &item : fieldList) {
            if (!IsConditionToken(item))
                continue;
            hasConditions = true;
            const QString expression = StripConditionPrefix(item);
            if (expression.isEmpty())
                continue;
            const QString unescaped = UnescapeComparison(expression);
            // A condition without a result in the list, such as one that could not be parsed,
            // reads as an empty text and so counts as false.
            QStringList &target = StringToBooleanDef(GetFieldValueFromList(values, expression, true), false)
                                      ? trueList
                                      : falseList;
            target << expression;
            // Both spellings are listed, so the condition is recognised in the text with or
            // without its escapes.
            if (unescaped != expression)
                target << unescaped;
        }
        for (const TokenHit &hit : hits) {
            out += QStringView(text).mid(pos, hit.pos - pos);
            // Set to the token's start before the value is worked out: if that raises, the catch
            // below copies from here and the token stays in the text as it was.
            pos = hit.pos;
            const QString name = UpperCase(StripFieldToken(text.mid(hit.pos, hit.len)));
            auto it = replacements.constFind(name);
            if (it == replacements.constEnd()) {
                Replacement r;
                const FieldValue *v = values.Find(name);
                if (v && !v->Output.isEmpty()) {
                    // Decoding comes before the placeholder is made, because a stored value is put
                    // in unchanged at the end.
                    r.text = v->LineBreaksEncoded ? DecodeLineBreaks(v->Output, in.HTML) : v->Output;
                    if (v->FromMessage) {
                        const qint64 before = m_extraLength;
                        r.text = Placeholder(r.text);
                        r.extra = m_extraLength - before;
                    } else {
                        // The author's values stay open text, so tokens in them are found by the
                        // next pass.
                        r.text = Sanitize(r.text);
                    }
                } else {
                    // An absent or empty value falls back to the default from the settings, which
                    // may hold tokens too.
                    r.text = Sanitize(DecodeLineBreaks(GetDefaultFieldValue(name), in.HTML));
                }
                it = replacements.insert(name, r);
            } else {
                // Each further occurrence will be resolved to the full value again, so its growth
                // is counted again although the placeholder is shared.
                m_extraLength += it.value().extra;
            }
            out += it.value().text;
            pos = hit.pos + hit.len;
            // Measures the text as it will be with the placeholders resolved. Checking after each
            // token stops a runaway fill early, before the whole oversized text is built.
            if (out.size() + m_extraLength > MaxFilledTextLength) {
                // Stop the fill at the text of the pass before.
                Log(Routine(QStringLiteral("ReplacePersonalizationFields")), QStringLiteral("ERROR: The filled text is larger than ") + QString::number(MaxFilledTextLength) +
                        QStringLiteral(" characters"));
                // The caller goes on with the text of the pass before, so the count has to match
                // that text again.
                m_extraLength = extraBefore;
                return false;
            }
        }
        out += QStringView(text).mid(pos);
        // The conditions come last, while message values are still placeholders: text in a message
        // that looks like a condition is therefore not taken for one.
        if (hasConditions)
            ApplyConditions(out, trueList, falseList);
        return true;
    } catch (const std::exception &e) {
        // The replacing stops; what was replaced so far stays.
        LogError(Routine("ReplacePersonalizationFields"), e);
        out += QStringView(text).mid(pos);
        return true;
    }
}

// For callers with their own values and field list: there is no second pass, so the placeholders
// are resolved at once and tokens inside inserted values stay as they are.
bool Fill::ReplaceOnce(const QString &text, const QStringList &fieldList, const FieldValueList &values,
                       QString &out)
{
    QStringList tokens;
    QVector<TokenHit> hits;
    const QString source = Sanitize(text);
    ScanTokens(source, tokens, hits);
    // Only the tokens of the field list are replaced.
    QSet<QString> listed;
    for (const QString &item : fieldList)
        if (!IsConditionToken(item))
            listed.insert(UpperCase(StripFieldToken(item)));
    // Tokens missing from the field list must not reach Replace, which would give them their
    // default value or nothing.
    QVector<TokenHit> wanted;
    for (const TokenHit &hit : std::as_const(hits))
        if (listed.contains(UpperCase(StripFieldToken(source.mid(hit.pos, hit.len)))))
            wanted.append(hit);
    QString next;
    if (!Replace(source, wanted, fieldList, values, next))
        return false;
    out = Resolve(next);
    return true;
}

bool Fill::Run(QString &text)
{
    const bool ok = RunPasses(text);
    // Needed after a failure too, as earlier passes may have left placeholders in the text.
    text = Resolve(text);
    return ok;
}

// Collects, computes and replaces until nothing is left. With a quick text that holds a date
// field, pass 1 inserts the body, pass 2 the date, and pass 3 finds no field and ends. Conditions
// count as fields here, so they alone also cause a pass.
bool Fill::RunPasses(QString &text)
{
    for (int pass = 0; pass < MaxPasses; ++pass) {
        QStringList fieldList;
        QVector<TokenHit> hits;
        if (!CollectFields(text, in.ShowErrors, fieldList, &hits))
            return false;
        if (fieldList.isEmpty())
            break;
        FieldValueList values;
        GetPersonalizationFieldsForCurrentUser(values, fieldList, in, &collected);
        QString next;
        // Too large: the text of the previous pass is kept, and this still counts as success.
        if (!Replace(text, hits, fieldList, values, next))
            break;
        text = next;
    }
    return true;
}

} // namespace

// ---- FieldValueList --------------------------------------------------------------------

void FieldValueList::Clear()
{
    // The three containers must be cleared together, because Lines pairs names and texts by
    // position.
    m_values.clear();
    m_names.clear();
    m_texts.clear();
}

QStringList FieldValueList::Lines() const
{
    QStringList lines;
    lines.reserve(m_names.size());
    for (int i = 0; i < m_names.size(); ++i)
        lines.append(m_names.at(i) + QLatin1Char('=') + m_texts.at(i));
    return lines;
}

// When a name comes twice, the first value is the one Find returns, while Lines shows both
// entries.
void FieldValueList::Add(const QString &Name, const FieldValue &Value)
{
    m_names.append(Name);
    m_texts.append(Value.Text);
    const QString key = UpperCase(Name);
    if (!m_values.contains(key))
        m_values.insert(key, Value);
}

void FieldValueList::AddCondition(const QString &ValueName, const FieldValue &Value)
{
    m_names.append(ValueName);
    m_texts.append(Value.Text);
    // Only the key gets the prefix; the name shown by Lines stays without it.
    const QString key = ConditionItemPrefix + UpperCase(ValueName);
    if (!m_values.contains(key))
        m_values.insert(key, Value);
}

// Ignores case. The pointer leads into the list, so it must not be kept beyond the next change;
// null means that there is no such value.
const FieldValue *FieldValueList::Find(const QString &Name) const
{
    const auto it = m_values.constFind(UpperCase(Name));
    return it == m_values.constEnd() ? nullptr : &it.value();
}

// ---- Interfaces ---------------------------------------------------------------------------

bool GetConditionsUsedInText(QStringList &FieldList, const QString &Text, bool ShowErrors)
{
    // Appends to FieldList and leaves what it holds in place. Conditions that could be read are
    // added even when others have errors, and the result then is false.
    TextConditionList conditions;
    conditions.Parse(Text);
    for (const TextCondition &c : std::as_const(conditions.Conditions))
        FieldList.append(ConditionItemPrefix + c.Expression);
    const bool ok = conditions.Errors.isEmpty();
    if (!ok && ShowErrors)
        Services().prompter->Message(
            QStringLiteral("The following errors exist in your conditional fields specification:") + CRLF + CRLF +
                conditions.Errors.join(CRLF),
            MsgKind::Information, mbOK);
    return ok;
}

void ReplacePersonalizationFields(const QString &Text, bool HTML, const QStringList &FieldList,
                                  const FieldValueList &Values, QString &OutText)
{
    // Replacing reads only HTML from the inputs, so the rest can stay at its defaults.
    PersonalizeInputs inputs;
    inputs.HTML = HTML;
    Fill fill(inputs);
    QString out;
    // If the result would be too large, the caller gets the text back unfilled.
    OutText = fill.ReplaceOnce(Text, FieldList, Values, out) ? out : Text;
}

bool GetPersonalizationFieldsUsedInMessage(QStringList &FieldList, const QString &Text, bool ShowErrors)
{
    return CollectFields(Text, ShowErrors, FieldList, nullptr);
}

// Computes the values for a field list from CollectFields, conditions included. One ValueComputer
// serves the whole list, which keeps the time the same and the contact looked up once.
bool GetPersonalizationFieldsForCurrentUser(FieldValueList &Values, const QStringList &FieldList,
                                            const PersonalizeInputs &Inputs, QStringList *CollectedAttachments)
{
    Values.Clear();
    ValueComputer computer(Inputs, CollectedAttachments);
    bool result = true;
    for (const QString &item : FieldList) {
        const PersonalizationField field = SetFieldFromToken(item);
        const bool isCondition = FieldIsCondition(field);
        QString fieldName;
        QString evaluator;
        QString comparison;
        QString expression;
        if (isCondition) {
            expression = StripConditionPrefix(field.Name);
            // With ShowErrors a condition that cannot be read ends the work with false, and later
            // items get no value. Without it only this item is skipped, and Replace takes it as
            // false.
            if (!ParseCondition(expression, fieldName, evaluator, comparison, Inputs.ShowErrors)) {
                if (Inputs.ShowErrors) {
                    result = false;
                    break;
                }
                fieldName.clear();
            }
        } else {
            fieldName = field.Name;
        }
        if (fieldName.isEmpty())
            continue;
        QString parameter;
        const int id = FindFieldID(fieldName, parameter);
        const FieldValue value = computer.Compute(id, parameter, isCondition);
        if (isCondition) {
            // Compares the computed text itself; a default value from the settings plays no part,
            // so an empty field is compared as empty.
            const bool holds = Services().contactSource->CompareConditionValues(value.Text, evaluator, comparison);
            FieldValue flag;
            flag.Text = flag.Output = BooleanToString(holds);
            // GetFieldValueFromList builds the same key through ConditionToValueName; the two must
            // stay alike or the result is not found.
            Values.AddCondition(ConditionToValueName(expression), flag);
        } else if (!value.Output.isEmpty() || !value.Text.isEmpty()) {
            // Empty values are left out, which is what lets Replace turn to the default.
            Values.Add(fieldName, value);
        }
    }
    Log(Routine(QStringLiteral("GetPersonalizationFieldsForCurrentUser")), QStringLiteral("DestStrings: ") + Values.Lines().join(CRLF));
    return result;
}

QString GetFieldValueFromList(const FieldValueList &Values, const QString &Item, bool IsCondition)
{
    try {
        const QString key = IsCondition ? ConditionItemPrefix + ConditionToValueName(Item) : StripFieldToken(Item);
        const FieldValue *v = Values.Find(key);
        return v ? v->Text : QString();
    } catch (...) {
        return QString();
    }
}

QString GetDefaultFieldValue(const QString &FieldName)
{
    const QString name = UpperCase(FieldName);
    if (name.isEmpty())
        return QString();
    // The first line with that name wins, and the value starts after the first equals sign:
    // "NAME=a=b" gives "a=b". Lines without the sign are passed over.
    for (const QString &line : Services().fieldSettings->DefaultFieldValues()) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && SameText(line.left(eq), name))
            return line.mid(eq + 1);
    }
    return QString();
}

QString FormatWebSiteValue(bool HTML, const QString &Address, bool AsStored)
{
    if (Address.isEmpty())
        return QString();
    const QString shown = AsStored ? Address : RemoveHttpPrefix(Address);
    // The link leads to the full address even when the text shown has lost its prefix.
    return HTML ? MakeHtmlLink(EscapeHtmlAll(shown), EscapeHtmlAll(Address), false) : shown;
}

void PersonalizeText(const QString &Text, const PersonalizeInputs &Inputs, QStringList *OutAttachments,
                     QString &OutText)
{
    if (OutAttachments)
        OutAttachments->clear();
    Fill fill(Inputs);
    QString text = Sanitize(Text);
    const bool ok = fill.Run(text);
    OutText = text;
    // After a condition error OutText still has what was filled so far, but the attachment list
    // stays empty.
    if (!ok || !OutAttachments)
        return;
    PersonalizeInputs plain = Inputs;
    // File names need plain values: in HTML an ampersand would become an entity and an address a
    // link.
    plain.HTML = false;
    for (const QString &file : std::as_const(fill.collected)) {
        QString filled;
        // Without an attachment list the inner call returns before this loop, so the recursion
        // goes one level deep only.
        PersonalizeText(file, plain, nullptr, filled);
        OutAttachments->append(filled);
    }
}

void PersonalizeTextForProfile(const QString &Text, int ProfileIndex, const PersonalizeInputs &Inputs,
                               QStringList *OutAttachments, QString &OutText)
{
    ProfileRecord profile;
    QStringList customFields;
    try {
        // A profile that is missing or cannot be loaded does not stop the fill; its fields are
        // just empty.
        if (!Services().profileSource->LoadProfile(ProfileIndex, profile, customFields)) {
            profile = ProfileRecord();
            customFields.clear();
        }
    } catch (const std::exception &e) {
        LogError(Routine("PersonalizeTextForProfile"), e);
        profile = ProfileRecord();
        customFields.clear();
    }
    PersonalizeInputs in = Inputs;
    in.Profile = profile;
    // Points to a local list, which holds because PersonalizeText is done with it before this
    // returns.
    in.ProfileCustomFields = &customFields;
    PersonalizeText(Text, in, OutAttachments, OutText);
}

void PersonalizeTextWithoutMessage(const QString &Text, bool HTML, const QString &MessageDateText,
                                   const SmtpAddress &Sender, int ProfileIndex, int ContactIndex, bool ShowErrors,
                                   QString &OutText)
{
    // -99 asks for the default profile of the settings; any other number is used as it is.
    const int profile = ProfileIndex == -99 ? Services().fieldSettings->DefaultProfileIndex() : ProfileIndex;
    OutgoingMessage message;
    // The message fields read from this cleared message, while sender, contact and profile fields
    // still have their values.
    ClearOutgoingMessage(message);
    PersonalizeTextForProfile(Text, profile,
                              {.HTML = HTML,
                               .MessageDateText = MessageDateText,
                               .Sender = Sender,
                               .Message = message,
                               .ContactIndex = ContactIndex,
                               .ShowErrors = ShowErrors,
                               .StartLeavesNothing = true},
                              nullptr, OutText);
}

void PersonalizeTextForMessage(const QString &Text, bool HTML, const QString &MessageDateText,
                               const SmtpAddress &ToAddress, const SmtpAddress &Sender, const OutgoingMessage &Message,
                               int ProfileIndex, int ContactIndex, bool ShowErrors, QString &OutText)
{
    const int profile = ProfileIndex == -99 ? Services().fieldSettings->DefaultProfileIndex() : ProfileIndex;
    // The recipient fields read a list, so the single address is wrapped in one; it must live
    // until the call below ends.
    const QStringList to{FormatSmtpAddress(ToAddress)};
    PersonalizeTextForProfile(Text, profile,
                              {.HTML = HTML,
                               .MessageDateText = MessageDateText,
                               .ToList = &to,
                               .Sender = Sender,
                               .Message = Message,
                               .ContactIndex = ContactIndex,
                               .ShowErrors = ShowErrors,
                               .StartLeavesNothing = true},
                              nullptr, OutText);
}
