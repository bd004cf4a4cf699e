/*
 * Merges a stored response into the reply being composed, working on the editor through a view. It
 * loads the response, chooses plain text or HTML, works out the recipient, fills the fields, and
 * then replaces the editor's content unless that already matches or the user declines. The
 * recipient and the web-form delimiter are kept in the composer before the response's texts are
 * filled, because the filling reads them from there. The last recipient, subject and body are
 * remembered for comparison by later merges. The same field filling serves the quoted original,
 * the text offered for new items and the word check.
 */
#include "respond/ReplyMerge.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "fields/FieldCatalogue.h"
#include "fields/Personalization.h"
#include "platform/DesktopFont.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/MessageThreading.h"
#include "platform/MimeMessage.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "respond/EditorRoutines.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"
#include "shared/HtmlText.h"
#include "shared/MiscRoutines.h"
#include "shared/GeneralRoutines.h"

#include <QRegularExpression>
#include <QSet>
#include "platform/ProgramServices.h"

namespace {
const Routine MergeRoutine("SetReplyToResponse");
const Routine MatchRoutine("_MatchesExistingText");

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString FieldToken(const char *name) { return QLatin1Char('%') + QLatin1String(name) + QLatin1Char('%'); }

// The addresses of the original's Reply-To header, as written; empty when
// it has none.
QStringList ReplyToEntries(const QString &OriginalHeader)
{
    return AddressHeaderEntries(HeaderValueOfBlock(OriginalHeader, QStringLiteral("Reply-To")));
}

// The entries of Added whose address is not among Present's (nor earlier in Added).
QStringList RecipientsNotIn(const QStringList &Added, const QStringList &Present)
{
    QSet<QString> keys;
    for (const QString &entry : Present)
        keys.insert(RecipientKey(entry));
    QStringList out;
    for (const QString &entry : Added)
        if (!keys.contains(RecipientKey(entry))) {
            keys.insert(RecipientKey(entry));
            out.append(entry);
        }
    return out;
}

QStringList NonEmptyLines(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            out.append(line.trimmed());
    return out;
}
} // namespace

// ---- reading a response ----------------------------------------------------------------

bool LoadMergeResponse(int Index, MergeResponse &Response)
{
    // Clearing comes first, so that a failed load leaves default values instead of those of an
    // earlier response. The lookup must succeed before the reads below, since the body calls take
    // no index and depend on the record it found.
    Response = MergeResponse();
    if (!theDataModule || Index < 0 || !theDataModule->LocateResponseByIndex(Index))
        return false;
    Table &t = *theDataModule->tblResponses;
    namespace N = FieldNames::Responses;
    Response.Index = Index;
    Response.Type = t.FieldByName(N::Type).AsInteger();
    Response.WebFormEmail = t.FieldByName(N::WebFormEmail).AsString().trimmed();
    Response.WebFormFullName = t.FieldByName(N::WebFormFullName).AsString().trimmed();
    Response.WebFormDelimiter = WebFormDelimiterText(t.FieldByName(N::WebFormDelimiter).AsString());
    Response.WebFormFields = NonEmptyLines(GetMemoLines(t.FieldByName(N::WebFormFields)));
    theDataModule->GetResponsePlainBody(Response.Plain);
    theDataModule->GetResponseHTMLBody(Response.HTML);
    Response.AppendOriginalMessage = t.FieldByName(N::AppendOriginalMessage).AsBoolean();
    Response.Attachments = NonEmptyLines(GetMemoLines(t.FieldByName(N::Attachments)));
    return true;
}

bool ChooseMergeFormat(bool KeepFormat, bool EditorHTML, int MessageFormat, bool HasOriginal, bool OriginalHTML)
{
    if (KeepFormat)
        return EditorHTML;
    switch (MessageFormat) {
    case mfAlwaysPlain: return false;
    case mfAlwaysHTML: return true;
    // With an original its own format wins, so mfSameOrHTML still gives plain text for a plain
    // original. The option's value matters here only without an original: mfSameOrHTML then gives
    // HTML, any other value reaching this line plain text.
    default: return HasOriginal ? OriginalHTML : MessageFormat == mfSameOrHTML;
    }
}

// Type 0 means there is no body in that format. Only one switch is made: with both types 0,
// wanting HTML gives plain and wanting plain gives HTML, and SetReplyToResponse then ends in its
// last branch, which settles on plain.
bool ApplyBodyTypeCheck(bool WantHTML, int HTMLBodyType, int PlainBodyType)
{
    if (WantHTML && HTMLBodyType == 0)
        return false;
    if (!WantHTML && PlainBodyType == 0)
        return true;
    return WantHTML;
}

// ---- the composer ----------------------------------------------------------------------

ReplyComposer::ReplyComposer(ComposerView &view) : m_view(view) {}

// Without the -1, SetReplyToResponse would answer moNothing when the response merged last is
// chosen again.
void ReplyComposer::ResetMergeState()
{
    LastAppliedResponse = -1;
    LastBody = QStringLiteral("-");
}

QString ReplyComposer::PersonalizeText(const QString &Text, bool IsHTML, bool IsShortText, QStringList *Files)
{
    Q_UNUSED(IsShortText)   // the engine fills short and long texts alike
    const bool hasOriginal = m_view.HasOriginal();
    const QString dateText = hasOriginal ? DateTimeToStr(m_view.OriginalDate()) : QString();
    const OutgoingMessage original = hasOriginal ? m_view.Original() : OutgoingMessage();
    // These lists are held in locals because the engine is given pointers to them, which must stay
    // valid for the whole call. Products is passed as null, not as an empty list, when the view
    // says products are not used.
    const QStringList attachments = m_view.OriginalAttachments();
    const QStringList to = m_view.OriginalTo();
    const QStringList cc = m_view.OriginalCc();
    const QStringList products = m_view.ProductIndexes();
    const bool productsUsed = m_view.ProductsUsed();
    QStringList collected;
    QString out;
    PersonalizeTextForProfile(Text, m_view.ProfileIndex(),
                              {.HTML = IsHTML,
                               .MessageDateText = dateText,
                               .ToList = &to,
                               .CCList = &cc,
                               .Sender = ReplyAddress,
                               .Message = original,
                               .AttachmentList = &attachments,
                               .WebFormDelimiter = WebFormDelimiter,
                               .Products = productsUsed ? &products : nullptr,
                               .ContactIndex = -1,
                               .ShowErrors = true},
                              &collected, out);
    // Files are added to the caller's list, not put in its place, so SetReplyToResponse can gather
    // those of the body and of the subject in one list.
    if (Files)
        Files->append(collected);
    return out;
}

// Reads the original without asking whether there is one, so the callers here test HasOriginal
// first. Only the reply header from the options has its fields filled; the original's text is
// quoted as it stands.
QString ReplyComposer::QuoteOriginal(bool HTML)
{
    const OutgoingMessage original = m_view.Original();
    if (HTML) {
        // The quote ends up inside the reply's own HTML document, so an HTML original is cut down
        // to its body, and a plain one is converted.
        const QString body = original.HTMLFormat ? ExtractHtmlBody(original.Body)
                                                 : TextToHtml(OutgoingMessagePlainText(original), false, QString(), 0);
        const QString header = PersonalizeText(Options().GetReplyHeader(true), true, true, nullptr);
        return QuoteHTMLMessage(body, header);
    }
    const QString header = PersonalizeText(Options().GetReplyHeader(false), false, true, nullptr);
    return QuotePlainMessage(OutgoingMessagePlainText(original), header);
}

// The To field is written while the recipient is worked out, before the match test and the
// question to the user. A result of moMatched or moDeclined can therefore still come with a new
// recipient, while body, subject and attachments change only with moApplied.
MergeOutcome ReplyComposer::SetReplyToResponse(int ResponseIndex, bool KeepFormat)
{
    if (ResponseIndex < 0 || ResponseIndex == LastAppliedResponse)
        return moNothing;
    LastAppliedResponse = ResponseIndex;
    Log(MergeRoutine, QStringLiteral("Set to Response #") + QString::number(ResponseIndex));
    MergeResponse response;
    if (!LoadMergeResponse(ResponseIndex, response))
        throw EVandorError(QStringLiteral("Unable to locate the selected response"));

    const int mode = m_view.Mode();
    const bool hasOriginal = m_view.HasOriginal();
    const OutgoingMessage original = hasOriginal ? m_view.Original() : OutgoingMessage();

    // Format wanted.
    bool html = ChooseMergeFormat(KeepFormat, m_view.EditorHTML(), Options().GetMessageFormat(), hasOriginal,
                                  original.HTMLFormat);

    WebFormFields = response.WebFormFields;
    WebFormDelimiter = response.WebFormDelimiter;

    // The To address.
    QString address = FieldToken("MESSAGE_SENDER_FULL_EMAIL");
    QString name;
    if (response.Type == 1 && !response.WebFormEmail.isEmpty() && hasOriginal) {
        const bool spaces = Options().TreatMultipleSpacesAsDelimitersInWebForms;
        const QString text = OutgoingMessagePlainText(original);
        address = ReadMessageFieldFromText(response.WebFormEmail, WebFormDelimiter, text, spaces);
        if (!response.WebFormFullName.isEmpty())
            name = ReadMessageFieldFromText(response.WebFormFullName, WebFormDelimiter, text, spaces);
        const QString to = FormatNameAddress(address, name);
        if (to != LastTo)
            m_view.SetToText(to);
        LastTo = to;
    } else if (mode == 0 || mode == 3) {
        const QStringList entries = SplitRecipientField(m_view.ToText());
        const QString first = entries.isEmpty() ? QString() : entries.first().trimmed();
        address = ExtractBareAddress(first).trimmed();
        name = CleanDisplayName(ExtractNamePart(first));
    }
    if ((mode == 1 || mode == 2) &&
        (address.compare(FieldToken("MESSAGE_SENDER_FULL_EMAIL"), Qt::CaseInsensitive) == 0 ||
         address.compare(FieldToken("MESSAGE_SENDER_EMAIL"), Qt::CaseInsensitive) == 0)) {
        const SmtpAddress sender = m_view.OriginalSender();
        address = sender.Address;
        name = sender.Name;
        // The reply goes where the original asks answers to go; everything
        // else of the reply (fields, contact, history) stays the sender's.
        const QStringList replyTo = ReplyToEntries(m_view.OriginalHeader());
        const QString to = replyTo.isEmpty() ? FormatNameAddress(address, name) : replyTo.join(QLatin1Char(','));
        if (to != LastTo) {
            m_view.SetToText(to);
            LastTo = to;
            if (Options().chkIncludeToRecips)
                m_view.AddRecipients(0, RecipientsNotIn(m_view.OriginalTo(), SplitRecipientField(to)), true);
        }
    }
    // The texts below are filled with this address as the sender, so it must be set before them.
    // The two names are the ones WordCheck accepts.
    ReplyAddress.Address = address;
    ReplyAddress.Name = name;
    ReplyFirstName = GetFirstName(name);
    ReplyLastName = GetLastName(name);

    // The response's own formats decide in the end.
    html = ApplyBodyTypeCheck(html, response.HTML.BodyType, response.Plain.BodyType);

    // Body, subject and the files the fields attach, worked out before
    // anything in the composer changes.
    QStringList files;
    QString body;
    QString subject;
    const bool quote = hasOriginal && response.AppendOriginalMessage;
    // Type 2 means the format has a text of its own. HTML type 1 has none and converts the plain
    // body, which must then be type 2. Any other mix, such as 1 for both, reaches the last branch
    // with an empty body and no subject.
    if (html && response.HTML.BodyType == 2) {
        // The start marker and the standard fields go into the template before the filling, so
        // that fields added here are filled along with the rest.
        body = PersonalizeText(AddStandardFieldsIfEnabled(WithStartMarkerAfterGreeting(response.HTML.Body, true), true), true,
                               false, &files);
        // The quote is joined on after the filling, so that anything in the original that looks
        // like a field, such as %SALUTATION%, stays as its sender wrote it.
        if (quote)
            body = InsertAtHtmlBodyEnd(body, QuoteOriginal(true));
        subject = response.HTML.Subject;
    } else if (html && response.HTML.BodyType == 1 && response.Plain.BodyType == 2) {
        body = PersonalizeText(AddStandardFieldsIfEnabled(WithStartMarkerAfterGreeting(response.Plain.Body, false), false),
                               false, false, &files);
        // Without a size of its own the text has the desktop's normal size.
        const LiveSettings &o = Options();
        // The conversion follows the filling, so values filled in as plain text become HTML
        // together with the text around them. Without a font name the size passed is 0; with a
        // name and a size setting of 0 it is DesktopFontPointSize().
        body = TextToHtmlDocument(body, o.UnformattedTextSetFontName,
                                  o.UnformattedTextSetFontName.isEmpty()   ? 0
                                  : o.UnformattedTextSetFontSize > 0 ? o.UnformattedTextSetFontSize
                                                                     : DesktopFontPointSize());
        if (quote)
            body = InsertAtHtmlBodyEnd(body, QuoteOriginal(true));
        subject = response.Plain.Subject;
    } else if (!html && response.Plain.BodyType == 2) {
        body = PersonalizeText(AddStandardFieldsIfEnabled(WithStartMarkerAfterGreeting(response.Plain.Body, false), false),
                               false, false, &files);
        if (quote)
            body += QuoteOriginal(false);
        subject = response.Plain.Subject;
    } else {
        html = false;
    }
    // The editor is given the caret's place as a mark that takes no room, so
    // that the document never shows it while it loads.
    body = HideStartMarker(body, html);

    // In mode 0 a subject that refers to the original's subject is dropped whole and not filled in
    // part: "RE: %MESSAGE_SUBJECT%" becomes empty.
    if (mode == 0 && subject.contains(QLatin1String("MESSAGE_SUBJECT"), Qt::CaseInsensitive))
        subject.clear();
    subject = Trim(NormalizeSubjectPrefix(PersonalizeText(subject, false, true, &files)));
    // Kept before the swap below, because LastSubject must hold the response's subject and not the
    // user's. If the last merge gave "RE: Order" and the user made it "Order 12", another response
    // that also gives "RE: Order" leaves "Order 12" in place.
    const QString responseSubject = subject;
    if (subject == LastSubject)
        subject = m_view.Subject();

    // The response's own attachments, each line filled as a file name.
    QStringList responseFiles;
    for (const QString &line : std::as_const(response.Attachments)) {
        const QString file = PersonalizeText(line, false, true, nullptr).trimmed();
        if (!file.isEmpty())
            responseFiles.append(file);
    }

    const bool modified = m_view.EditorModified();
    Log(MatchRoutine, QStringLiteral("Modified? ") + BoolText(modified));
    // An HTML body is compared with the string last handed to the editor, a plain one with the
    // editor's present text. After ResetMergeState LastBody is "-", so a newly built HTML document
    // does not match.
    const bool matches = !modified && m_view.EditorHTML() == html && subject == m_view.Subject() &&
                         (html ? LastBody == body : m_view.EditorPlainText() == body);
    Log(MatchRoutine, QStringLiteral("Matches existing text? ") + BoolText(matches));
    if (matches)
        return moMatched;
    // No keeps the user's text under the response now chosen: choosing it
    // again does nothing, "Update Response" asks again.
    if (modified && !ConfirmDiscardChanges(QStringLiteral("replace your text with the selected response")))
        return moDeclined;

    Log(MergeRoutine, QStringLiteral("Warn user text has changed"));
    m_view.ClearAttachments();
    m_view.SetEditorHTML(html);
    if (html) {
        // The images listed belong to the HTML body being replaced, so the list is emptied before
        // the new one is loaded.
        EmbeddedImages.clear();
        m_view.SetHTMLBody(body);
        LastBody = body;
    } else {
        m_view.SetPlainBody(body);
        LastBody = QStringLiteral("plain");
    }
    m_view.SetSubject(subject);
    // The response's own subject: a later merge with an equal one keeps what the user wrote.
    LastSubject = responseSubject;
    m_view.AddAttachments(files + responseFiles);
    m_view.PlaceCursorAtStartMarker();
    Log(MergeRoutine, QStringLiteral("ResetModified"));
    // Comes after all the changes above, so that the merge's own edits do not count as the user's;
    // otherwise the next response chosen could ask about text nobody typed.
    m_view.SetEditorModified(false);
    return moApplied;
}

bool ReplyComposer::ConfirmDiscardChanges(const QString &Action)
{
    if (!m_view.EditorModified())
        return true;
    // Any answer other than Yes counts as a refusal, and the caller must then leave the text as it
    // is.
    return Services().prompter->Message(
               QStringLiteral("You have modified this message.  Are you sure you want to %1?").arg(Action),
               MsgKind::Confirmation, mbYesNo) == mrYes;
}

// ---- texts for new items ------------------------------------------------------------------

QString ReplyComposer::GetTextForNewItem(const QString &SelectedText, const QString &PlainBody, bool Strip)
{
    QString result = SelectedText;
    // With Strip, a selection of "ab" is dropped and the plain body used, while "abc" is returned
    // unchanged. Without Strip even an empty selection is returned.
    if (result.size() >= 3 || !Strip)
        return result;
    // The pair comes first in the pattern so that CR LF counts as one break; otherwise an empty
    // line would appear after each line. A body of a single line gives an empty result.
    QStringList lines = PlainBody.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (PlainBody.isEmpty() || lines.size() <= 1)
        return QString();
    // The salutation and every line above it.
    const QString salutation = PersonalizeText(QStringLiteral("%SALUTATION%"), false, true, nullptr).trimmed();
    if (!salutation.isEmpty()) {
        for (int i = 0; i <= 10 && i < lines.size(); ++i) {
            if (lines.at(i).contains(salutation, Qt::CaseInsensitive)) {
                lines = lines.mid(i + 1);
                break;
            }
        }
    }
    // The signature (or else the quoted original) and every line below it.
    auto markOf = [](QString text) {
        // Reduces a block to its first line that is not empty, since the search below looks at one
        // line at a time: "\r\nBest regards\r\nAnn" becomes "Best regards".
        while (text.startsWith(QLatin1Char('\r')) || text.startsWith(QLatin1Char('\n')))
            text.remove(0, 1);
        const int cr = text.indexOf(QLatin1Char('\r'));
        if (cr >= 0)
            text.truncate(cr);
        const int lf = text.indexOf(QLatin1Char('\n'));
        if (lf >= 0)
            text.truncate(lf);
        return text;
    };
    QString mark = markOf(PersonalizeText(QStringLiteral("%PROFILE_SIGNATURE%"), false, true, nullptr));
    if (mark.isEmpty() && m_view.HasOriginal())
        mark = markOf(QuoteOriginal(false));
    if (!mark.isEmpty()) {
        // Unlike the salutation, the mark is looked for in all the remaining lines. The first line
        // that contains it goes too, with everything below.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(mark, Qt::CaseInsensitive)) {
                lines = lines.mid(0, i);
                break;
            }
        }
    }
    result = lines.join(QStringLiteral("\r\n"));
    while (result.startsWith(QLatin1Char('\r')) || result.startsWith(QLatin1Char('\n')))
        result.remove(0, 1);
    while (result.endsWith(QLatin1Char('\r')) || result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    return result;
}

// ---- word check -------------------------------------------------------------------------------

int ReplyComposer::WordCheck(const QString &Word, int CheckType, QString &Replacement)
{
    if (CheckType != 2 && CheckType != 3 && CheckType != 22)
        return CheckType;
    // The tests for empty names matter: without them an empty word would equal a missing name and
    // be accepted.
    if ((!ReplyFirstName.isEmpty() && Word.compare(ReplyFirstName, Qt::CaseInsensitive) == 0) ||
        (!ReplyLastName.isEmpty() && Word.compare(ReplyLastName, Qt::CaseInsensitive) == 0))
        return 0;
    if (CheckType == 22) {
        QString text;
        if (GetAutoTextField(Word, text)) {
            // A text without a percent sign holds no field, so the filling is skipped. Otherwise
            // the editor's current format decides how the fields are filled.
            if (text.contains(QLatin1Char('%')))
                text = PersonalizeText(text, m_view.EditorHTML(), true, nullptr);
            Replacement = text;
            return 2;
        }
    }
    // A CheckType of 2 also comes back as 2 from here, with Replacement untouched.
    return CheckType;
}

QString QuotedOriginalMarker(double OriginalDate)
{
    return QStringLiteral(": ") + DateTimeToStyledText(OriginalDate, 3, QStringLiteral(" "), false, 0);
}
