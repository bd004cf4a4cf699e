/*
 * Stores, reads, marks and deletes the message records of Inbox, Outbox and History, and builds
 * the quoted and displayed forms of a message's text. The three functions that add a record fill a
 * set of values for WriteMessageFields, which leaves the record unposted, then set their table's
 * own columns and post once. Attachments are stored before the record, because the record holds
 * the number of their set; when a new record then fails, its set is deleted again. The tables'
 * cursors are shared state: reading, editing and deleting act on the record the cursor stands on,
 * so callers have to position it first. Most failures are logged and returned as false, but
 * AddMessageToInboxOrRaise, RemoveOldInboxMessages and the readers let exceptions through.
 */
#include "data/MessageRecords.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "data/AttachmentSets.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/MessageThreading.h"
#include "platform/MimeComposer.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

// IsWelcomeMessage compares stored subjects with this text exactly, case included. After a change
// of the wording, RemoveOldInboxMessages would no longer spare a record stored under the former
// text.
const QString WelcomeMessageSubject = QStringLiteral("Welcome to Vandor Relay");

namespace {

const QString CRLF2 = QStringLiteral("\r\n\r\n");


Field F(Table &t, const QString &name) { return t.FieldByName(name); }

// Sizes are summed in 64 bits but stored as an int. A size of 3000000000 is stored as 2147483647,
// where a plain cast would typically give -1294967296.
int ClampToInt(qint64 v) { return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX))); }

// Blanks at the end of a line show nothing and go.
QString WithoutTrailingBlanks(const QString &Line)
{
    qsizetype end = Line.size();
    while (end > 0 && (Line.at(end - 1) == QLatin1Char(' ') || Line.at(end - 1) == QLatin1Char('\t')))
        --end;
    return Line.left(end);
}

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The character at Pos is inside a web or mail address (the run of
// characters between blanks holds "://", "www." or "@"), which a break would cut in two.
bool InAddress(const QString &Line, qsizetype Pos)
{
    qsizetype from = Pos, to = Pos;
    while (from > 0 && !IsBlank(Line.at(from - 1)))
        --from;
    while (to < Line.size() && !IsBlank(Line.at(to)))
        ++to;
    const QStringView word = QStringView(Line).mid(from, to - from);
    return word.contains(QLatin1String("://")) || word.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           word.contains(QLatin1Char('@'));
}

// Line in pieces of at most Width characters where it can be broken: after
// a blank, tab or hyphen (not one of a web or mail address), never inside
// text in double or single quotes. A
// quote mark opens such text only at the start of a word: the apostrophe of
// "don't" opens nothing. A word longer than Width stays whole. The blanks at
// a break go.
QStringList WrappedPieces(const QString &Line, int Width)
{
    QStringList pieces;
    qsizetype start = 0;
    // Each round cuts one piece off the front. With Width 10, "alpha beta gamma" (16 characters)
    // offers breaks after 5 and after 10 shown characters; the second still fits and ends the
    // search, so the pieces are "alpha beta" and "gamma". A cut lies at least one character past
    // start, so the rest gets shorter each round and the loop ends.
    while (Line.size() - start > Width) {
        qsizetype cut = -1;
        QChar quote;
        for (qsizetype i = start; i < Line.size(); ++i) {
            const QChar c = Line.at(i);
            // Inside quotes no break is considered and the width test below is not reached, so the
            // scan runs on to the closing mark. If none comes, a break found before the opening
            // mark is used, or else the rest stays whole. As cuts lie outside quotes, the next
            // round can start with no quote open.
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            // At the start of a piece the mark opens a quote whatever stands before it, which also
            // keeps at(i - 1) from being read at index -1.
            if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && (i == start || !Line.at(i - 1).isLetterOrNumber())) {
                quote = c;
                continue;
            }
            if (!IsBlank(c) && (c != QLatin1Char('-') || InAddress(Line, i)))
                continue;
            // The characters the piece would show when broken here.
            const qsizetype shown = i - start + (IsBlank(c) ? 0 : 1);
            // A later break replaces an earlier one as long as the piece fits. One beyond Width is
            // taken when there is no other: with Width 10, a word of 15 letters followed by " xy"
            // is cut after the word, not inside it.
            if (shown <= Width || cut < 0)
                cut = i + 1;
            if (shown >= Width)
                break;
        }
        // No break was found, or it lies behind the last character, as with a closing hyphen.
        // Cutting there would add an empty last piece, so the rest is kept whole.
        if (cut < 0 || cut >= Line.size())
            break;
        pieces << WithoutTrailingBlanks(Line.mid(start, cut - start));
        start = cut;
        while (start < Line.size() && IsBlank(Line.at(start)))
            ++start;
    }
    pieces << Line.mid(start);
    return pieces;
}

// A line of the original as it is quoted: wrapped at column 70, each piece
// keeping the quote marks the line starts with; blanks at the ends go.
QStringList QuotedPieces(const QString &Line)
{
    constexpr int WrapColumn = 70;
    // Matches a run of quote marks, each with at most one blank or tab after it. For "> > text"
    // the marks are four characters long, which leaves 66 for the text. The width does not go
    // below 35, so a deeply quoted line still gets readable pieces, even if it then runs past
    // column 70.
    static const QRegularExpression quoteMarks(QStringLiteral("^(?:>[ \\t]?)+"));
    const QString line = WithoutTrailingBlanks(Line);
    const QString marks = quoteMarks.match(line).captured(0);
    const int width = qMax(WrapColumn - int(marks.size()), WrapColumn / 2);
    // The marks are taken off before wrapping and put back on each piece, so a continued line
    // stays at its quote level. An empty line gives one empty piece and so is kept as a line.
    QStringList pieces = WrappedPieces(line.mid(marks.size()), width);
    for (QString &piece : pieces)
        piece.prepend(marks);
    return pieces;
}

// Stores a received or imported message's attachments. A file that cannot be
// stored must not cost the message: the error is logged and the files that
// can be stored are kept; failing that, the message goes without a set.
void StoreMessageAttachments(const QString &Routine, const QStringList &Attachments, bool Copy, int &SetIndex,
                             qint64 &TotalSize, int &Count)
{
    // The outputs are set before the first attempt, so the caller has defined values whichever way
    // this returns. With SetIndex 0 the record refers to no set.
    SetIndex = 0;
    TotalSize = 0;
    Count = 0;
    try {
        StoreAttachmentSet(Attachments, SetIndex, TotalSize, Count, Copy);
        return;
    } catch (const std::exception &e) {
        // The parameter hides the global name Routine, hence the "::".
        Log(::Routine(Routine), QStringLiteral("ERROR: ") + ErrorText(e));
    }
    QStringList present;
    for (const QString &entry : Attachments) {
        if (QFileInfo(CidReferenceFileName(entry)).isFile())
            present << entry;
        else
            Log(::Routine(Routine), QStringLiteral("ERROR: Attachment not found: ") + CidReferenceFileName(entry));
    }
    // A second attempt makes sense only with a different list. If all files are there, the failure
    // had another cause and the same call would be repeated; if none is there, nothing is left to
    // store.
    if (!present.isEmpty() && present.size() < Attachments.size()) {
        try {
            StoreAttachmentSet(present, SetIndex, TotalSize, Count, Copy);
            return;
        } catch (const std::exception &e) {
            Log(::Routine(Routine), QStringLiteral("ERROR: ") + ErrorText(e));
        }
    }
    // Both attempts failed or the second was not made. Whatever a failed store left in the outputs
    // must not reach the record, which would then point to a set that was not completed.
    SetIndex = 0;
    TotalSize = 0;
    Count = 0;
}

// Sets one field of the records named by IndexList; false (logged under
// Routine) when the list is not a list of numbers or the update fails, and
// then none of the records is changed.
bool UpdateIndexList(Table *Table, const QString &FieldName, int Value, const QString &IndexList,
                     const QString &Routine)
{
    // An empty list is refused without a log entry, so a caller that passes an empty selection
    // just gets false.
    if (!Table || Trim(IndexList).isEmpty())
        return false;
    try {
        // The whole list is parsed before anything is written, so a bad entry at its end does not
        // leave the earlier records changed.
        const QVector<qint64> indexes = ParseIndexList(IndexList);
        UpdateWhereIndexIn(MessageDataModule().DBVdr(), Table->TableName(), FieldName, Value, indexes);
        // The update goes through the database and not through the table object, so an open table
        // has to fetch its records again to show the new values.
        if (Table->Active())
            Table->Refresh();
        return true;
    } catch (const std::exception &e) {
        Log(::Routine(Routine), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}

// "cid:" + ContentId (without case) where the id is not just the start of a longer id.
QString ReplaceContentId(const QString &Html, const QString &ContentId, const QString &Target)
{
    // The id is escaped because characters such as "." and "+" have a meaning in a pattern. The
    // lookahead keeps the id "img1" from matching in "cid:img10" or "cid:img1@host", which would
    // leave the remainder of the longer id behind the replaced text.
    const QRegularExpression re(QStringLiteral("cid:") + QRegularExpression::escape(ContentId)
                                    + QStringLiteral("(?![A-Za-z0-9@._$%+\\-])"),
                                QRegularExpression::CaseInsensitiveOption);
    QString result = Html;
    result.replace(re, Target);
    return result;
}

} // namespace

DataModule &MessageDataModule()
{
    // Turns a missing data module into an exception, so the writers that call this inside their
    // try block log it and return false instead of using a null pointer.
    if (!theDataModule)
        throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
    return *theDataModule;
}

bool IsWelcomeMessage(Table &Inbox)
{
    return F(Inbox, FieldNames::Message::Subject).AsString() == WelcomeMessageSubject;
}

// ---------------------------------------------------------------------------
// Quoting and display

QString QuotePlainMessage(const QString &Body, const QString &Header)
{
    QStringList lines = SplitLines(Header);
    const QStringList bodyLines = SplitLines(Body);
    // One empty line between the header and the text, as in the HTML quote.
    if (!lines.isEmpty() && !bodyLines.isEmpty() && !lines.last().trimmed().isEmpty())
        lines.append(QString());
    // The wrapping comes before the "> " is added, so a piece wrapped at 70 characters is 72 wide
    // in the result. The header's lines are not wrapped.
    for (const QString &line : bodyLines)
        lines.append(QuotedPieces(line));
    for (QString &line : lines)
        line.prepend(QStringLiteral("> "));
    // Added after the loop so that these two lines carry no quote mark; they leave room above the
    // quote for the reply. The header "From: A" with the body "Hi" gives two empty lines, then ">
    // From: A", "> " and "> Hi".
    lines.prepend(QString());
    lines.prepend(QString());
    return JoinLinesCRLF(lines);
}

QString PlainTextWithHeader(const QString &Header, const QString &Body)
{
    // One final line break is taken off, two characters for CR LF and one for a lone CR or LF. A
    // header thus gets the same single empty line before the body whether or not it ended with a
    // break.
    QString header = Header;
    if (header.endsWith(QLatin1String("\r\n")))
        header.chop(2);
    else if (header.endsWith(QLatin1Char('\n')) || header.endsWith(QLatin1Char('\r')))
        header.chop(1);
    return header + CRLF + CRLF + Body;
}

QString QuoteHTMLMessage(const QString &Body, const QString &Header)
{
    const QString crlf = QStringLiteral("\r\n");
    // Header and Body are inserted as HTML, just as they stand, so a caller with plain text has to
    // encode it first.
    return QStringLiteral("<DIV>&nbsp;</DIV>") + crlf + QStringLiteral("<BR>") + crlf
           + QStringLiteral("<BLOCKQUOTE Style=\"PADDING-LEFT: 5px; MARGIN-LEFT: 5px; BORDER-LEFT: #0000ff 2px solid; "
                            "MARGIN-RIGHT: 0px\">")
           + crlf + QStringLiteral("<DIV class=\"MessageHeader\" Align=left>") + crlf + QStringLiteral("<HR TabIndex=-1>")
           + crlf + Header + crlf + QStringLiteral("<P>") + crlf + Body + QStringLiteral("</DIV>") + crlf
           + QStringLiteral("</BLOCKQUOTE>");
}

int EstimateMessageSize(const QString &First, const QString &Second, bool IsHTML)
{
    // Counts characters and adds a fixed amount. The callers here pass the plain text first and
    // the body second: a plain message of 1000 characters gives 1300, an HTML message with 1000 of
    // plain text and 5000 of HTML gives 6400. The size of the attachments is not included; callers
    // add it.
    return IsHTML ? First.size() + Second.size() + 400 : First.size() + 300;
}

void ResetTempAttachmentFolder(TempAttachmentFolder &TempFolder)
{
    // Only forgets the folder. Nothing on disk is deleted, which is the task of
    // RemoveTempAttachmentFolder.
    TempFolder.Folder.clear();
    TempFolder.Owned = true;
}

void PrepareTempAttachmentFolder(TempAttachmentFolder &TempFolder)
{
    // A folder already chosen is used again, so several calls with the same record collect their
    // files in one place and one removal is enough.
    if (!TempFolder.Folder.isEmpty())
        return;
    TempFolder.Owned = true;
    TempFolder.Folder = CreateDatedTempFolder(QStringLiteral("~vdr"), false);
    // Without a folder of its own the message uses the general temporary folder. Owned is then
    // false, so that RemoveTempAttachmentFolder does not delete a folder other files live in.
    if (TempFolder.Folder.isEmpty()) {
        TempFolder.Folder = GetTempFolder();
        TempFolder.Owned = false;
    }
}

void RemoveTempAttachmentFolder(TempAttachmentFolder &TempFolder)
{
    // Both paths are compared in their cleaned form, since a trailing separator would otherwise
    // make the same folder look like two different ones.
    if (!TempFolder.Folder.isEmpty() && TempFolder.Owned) {
        // Never the temporary folder itself, whatever the record says.
        const QString folder = QDir::cleanPath(TempFolder.Folder);
        // A link in its place is removed, never followed.
        if (folder != QDir::cleanPath(GetTempFolder()) && folder != QDir::rootPath())
            RemoveTempFolder(folder);
    }
    // Done even when nothing was removed, so a second call finds an empty name and does nothing,
    // and the record can be used for another message.
    ResetTempAttachmentFolder(TempFolder);
}

QString ResolveCIDImagesToFiles(const QString &HTML, int AttachmentSetIndex, TempAttachmentFolder &TempFolder)
{
    QString result = HTML;
    // A message without a set has no files to resolve, so its HTML is returned unchanged and no
    // folder is made.
    if (AttachmentSetIndex <= 0)
        return result;
    QStringList entries;
    GetAttachmentSetEntries(AttachmentSetIndex, entries);
    for (const QString &entry : entries) {
        QString path, contentId;
        bool isCid = false;
        ParseAttachmentReference(entry, path, isCid, contentId);
        // Ordinary attachments are skipped before the folder is prepared, so a message without
        // embedded files creates none.
        if (!isCid || contentId.isEmpty())
            continue;
        PrepareTempAttachmentFolder(TempFolder);
        const QString name = QFileInfo(path).fileName();
        // The name is appended directly, so Folder has to end with a separator. Two embedded files
        // may share a name, which is why the target is made unique before the copy.
        const QString target = MakeUniqueFileName(TempFolder.Folder + name, QStringLiteral("["), 0);
        // When the copy fails, the "cid:" reference stays in the HTML. The replacement follows a
        // successful copy, so no reference is turned into the address of a file that was not
        // written.
        if (!CopyFileChecked(path, target, false))
            continue;
        result = ReplaceContentId(result, contentId, QUrl::fromLocalFile(target).toString());
    }
    return result;
}

// ---------------------------------------------------------------------------
// Writing records

namespace {

// The fields every message table has (Inbox, Outbox, History), written for
// each message stored.
struct MessageFields {
    // The initialisers are listed in the order of the members below, which is the order they run
    // in. A column added here also needs its write in WriteMessageFields, or an edited record
    // would keep the earlier value.
    explicit MessageFields(Table &t)
        : Date(F(t, FieldNames::Message::Date)), ToRecipients(F(t, FieldNames::Message::ToRecipients)),
          CCRecipients(F(t, FieldNames::Message::CCRecipients)), BCCRecipients(F(t, FieldNames::Message::BCCRecipients)),
          SenderEmail(F(t, FieldNames::Message::SenderEmail)), SenderFullName(F(t, FieldNames::Message::SenderFullName)),
          Subject(F(t, FieldNames::Message::Subject)), Body(F(t, FieldNames::Message::Body)),
          PlainTextBody(F(t, FieldNames::Message::PlainTextBody)), HTMLFormat(F(t, FieldNames::Message::HTMLFormat)),
          HTMLBasePath(F(t, FieldNames::Message::HTMLBasePath)), CharSet(F(t, FieldNames::Message::CharSet)),
          AttachmentSetIndex(F(t, FieldNames::Message::AttachmentSetIndex)),
          AttachmentCount(F(t, FieldNames::Message::AttachmentCount)), MessageSize(F(t, FieldNames::Message::MessageSize)),
          Urgent(F(t, FieldNames::Message::Urgent)), Profile(F(t, FieldNames::Message::Profile)),
          Flag(F(t, FieldNames::Message::Flag)), Header(F(t, FieldNames::Message::Header)),
          OriginalMessage(F(t, FieldNames::Message::OriginalMessage)),
          InternalMessageID(F(t, FieldNames::Message::InternalMessageID))
    {
    }
    Field Date, ToRecipients, CCRecipients, BCCRecipients, SenderEmail, SenderFullName, Subject, Body, PlainTextBody,
        HTMLFormat, HTMLBasePath, CharSet, AttachmentSetIndex, AttachmentCount, MessageSize, Urgent, Profile, Flag, Header,
        OriginalMessage, InternalMessageID;
};

// The Inbox's own fields that storing a received message writes.
struct InboxFields {
    explicit InboxFields(Table &t)
        : Found(F(t, FieldNames::Inbox::Found)), MessageID(F(t, FieldNames::Inbox::MessageID)),
          Status(F(t, FieldNames::Inbox::Status)), PendingDueDate(F(t, FieldNames::Inbox::PendingDueDate))
    {
    }
    Field Found, MessageID, Status, PendingDueDate;
};

} // namespace

void WriteMessageFields(Table &Table, const MessageFieldValues &Values)
{
    MessageFields &f = FieldsOf<MessageFields>(Table);
    // Without Append the current record is overwritten, so the caller has to have placed the
    // cursor on it. The assignments below need the Insert or Edit state that these calls enter.
    if (Values.Append)
        Table.Append();
    else
        Table.Edit();
    f.Date.SetAsDateTime(Values.Date);
    // The recipient lists are pointers because a missing list is allowed: the Inbox passes nullptr
    // for Bcc, which clears that column.
    AssignMemoFromStrings(f.ToRecipients, Values.To);
    AssignMemoFromStrings(f.CCRecipients, Values.Cc);
    AssignMemoFromStrings(f.BCCRecipients, Values.Bcc);
    f.SenderEmail.SetAsString(TrimText(Values.Sender.Address));
    f.SenderFullName.SetAsString(TrimText(Values.Sender.Name));
    f.Subject.SetAsString(Values.Message.Subject);
    f.Body.SetAsString(Values.Message.Body);
    // For a plain message both columns hold the same text, so code that wants plain text can read
    // this one without looking at HTMLFormat.
    f.PlainTextBody.SetAsString(Values.Message.HTMLFormat ? Values.Message.PlainTextBody : Values.Message.Body);
    f.HTMLFormat.SetAsBoolean(Values.Message.HTMLFormat);
    f.HTMLBasePath.SetAsString(QString());
    f.CharSet.SetAsString(Values.Message.CharSet);
    f.AttachmentSetIndex.SetAsInteger(Values.AttachmentSetIndex);
    f.AttachmentCount.SetAsInteger(Values.AttachmentCount);
    f.MessageSize.SetAsInteger(ClampToInt(Values.MessageSize));
    f.Urgent.SetAsBoolean(Values.Message.Urgent);
    f.Profile.SetAsInteger(Values.Profile);
    f.Flag.SetAsInteger(Values.Flag);
    f.Header.SetAsString(Values.Header);
    // Cleared explicitly, since an edited record would otherwise keep the content of its earlier
    // version.
    f.OriginalMessage.Clear();
    f.InternalMessageID.SetAsInteger(Values.InternalMessageID);
    // With Post false the record stays open for the caller's own columns. The caller then has to
    // post it, or cancel it on failure.
    if (Values.Post)
        Table.Post();
}

void AddMessageToInboxOrRaise(const InboxEntry &Entry, bool AllAttachments)
{
    const QString routine = QStringLiteral("AddMessageToInbox");
    int setIndex = 0;
    // Declared ahead of the guard, which reads both when it runs: a key above 0 tells it that the
    // record was already posted.
    qint64 key = -1;
    {
        DataModule &dm = MessageDataModule();
        Table &t = *dm.tblInbox;
        LocalTransaction transaction(dm.DBVdr());
        // On failure: no half-written record and no orphaned attachments.
        auto undo = qScopeGuard([&] {
            // The guard is declared after the transaction and so is destroyed first: the open
            // record is cancelled before the transaction object ends.
            CancelQuietly(t);
            // Inside a caller's transaction this function has no rollback of its own, so a record
            // already posted is deleted by its key. Before the Post the key is still -1 and
            // cancelling is enough.
            if (!transaction.Own() && key > 0) {
                try {
                    dm.DBVdr().ExecSql(
                        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                            .arg(Database::QuoteName(TableNames::Inbox), Database::QuoteName(FieldNames::Inbox::Index)),
                        {key});
                    t.Refresh();
                } catch (const std::exception &e) {
                    // The error that started the undo is the one the caller hears of.
                    LogError(Routine("AddMessageToInboxOrRaise"), e);
                } catch (...) {
                    LogError(Routine("AddMessageToInboxOrRaise"), QStringLiteral("Unknown error"));
                }
            }
            DeleteAttachmentSet(setIndex);
        });
        {
            qint64 totalSize = 0;
            int count = 0;
            // With AllAttachments, one file that cannot be stored makes the whole call fail.
            // Otherwise the message counts for more than its files and is stored with those that
            // could be kept.
            if (AllAttachments)
                StoreAttachmentSet(Entry.Attachments, setIndex, totalSize, count, Entry.CopyAttachments);
            else
                StoreMessageAttachments(routine, Entry.Attachments, Entry.CopyAttachments, setIndex, totalSize, count);
            const qint64 size =
                EstimateMessageSize(Entry.Message.PlainTextBody, Entry.Message.Body, Entry.Message.HTMLFormat) +
                totalSize;
            // The clock is read only for a text that gives no date.
            SerialDateTime date = StrToDateTimeDef(Entry.DateText, qQNaN());
            // NaN stands for "no date" because an ordinary number, 0 included, could be a date. It
            // has to be tested with isnan, as NaN does not compare equal even to itself.
            if (std::isnan(date))
                date = Now();
            WriteMessageFields(t, {.Append = true,
                                   .Post = false,
                                   .Date = date,
                                   .To = &Entry.To,
                                   .Cc = &Entry.Cc,
                                   .Bcc = nullptr,
                                   .Sender = Entry.Sender,
                                   .Message = Entry.Message,
                                   .Header = Entry.Header,
                                   .AttachmentSetIndex = setIndex,
                                   .AttachmentCount = count,
                                   .MessageSize = size,
                                   .Profile = Entry.Profile,
                                   .Flag = Entry.Flag,
                                   .InternalMessageID = 0});
            // The record is still unposted here, so the Inbox's own columns go into the same Post
            // as the shared ones.
            InboxFields &inbox = FieldsOf<InboxFields>(t);
            inbox.Found.SetAsBoolean(true);
            inbox.MessageID.SetAsString(Entry.MessageID);
            inbox.Status.SetAsInteger(Entry.Read ? 1 : 0);
            inbox.PendingDueDate.SetAsDateTime(0);
            // Comes after the default values above, so that they do not overwrite what this call
            // sets.
            if (Entry.Pending)
                dm.SetInboxMessagePendingState(true);
            t.Post();
            // The internal id is the key the record really received.
            key = t.CurrentKey();
            // The record was first written with 0 here, as its key is known only after the Post.
            // This second write comes before the commit, so if it fails, the record is undone as
            // well.
            t.WriteKeyInto(FieldNames::Message::InternalMessageID);
            transaction.Commit();
            // Dismissed after the commit and not before it, so a commit that throws still runs the
            // undo.
            undo.dismiss();
        }
    }
}

bool AddMessageToInbox(const InboxEntry &Entry)
{
    // The form for callers that want a result instead of an exception. True does not mean that all
    // files were stored, since missing ones are logged and left out.
    try {
        AddMessageToInboxOrRaise(Entry, false);
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("AddMessageToInbox")), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}

bool AddMessageToOutbox(const OutboxEntry &Entry)
{
    const Routine routine("AddMessageToOutbox");
    int setIndex = 0;
    qint64 totalSize = 0;
    int count = 0;
    try {
        DataModule &dm = MessageDataModule();
        Table &t = *dm.tblOutbox;
        LocalTransaction transaction(dm.DBVdr());
        try {
            // A new record gets a new set. An edited one keeps the set number of the current
            // Outbox record, whose files are brought in line with Entry's list.
            if (Entry.NewRecord) {
                StoreAttachmentSet(Entry.Attachments, setIndex, totalSize, count, Entry.CopyAttachments);
            } else {
                setIndex = F(t, FieldNames::Message::AttachmentSetIndex).AsInteger();
                QStringList files = Entry.Attachments;
                UpdateAttachmentSet(files, setIndex, totalSize, count, Entry.CopyAttachments);
            }
        } catch (const std::exception &e) {
            // Attachment errors are shown to the user as well as logged; errors in the later steps
            // are just logged. The return comes before any field of the record is touched.
            LogError(routine, e);
            MessageDlg(QStringLiteral("An error was encountered saving your attachments"), MsgKind::Error, mbOK);
            return false;
        }
        {
            auto undo = qScopeGuard([&] {
                CancelQuietly(t);
                // The set of an edited message belongs to a record that still exists after the
                // failure, so only a new message's set is deleted.
                if (Entry.NewRecord)
                    DeleteAttachmentSet(setIndex);
            });
            const qint64 size =
                EstimateMessageSize(Entry.Message.PlainTextBody, Entry.Message.Body, Entry.Message.HTMLFormat) +
                totalSize;
            // The header holds the reply's threading lines and the forward's
            // Reply-To; an edited message keeps those it was queued with.
            QString header = QueuedMessageHeaderText(Entry.Message);
            // Read before WriteMessageFields, which replaces the column with whatever it is given.
            if (header.isEmpty() && !Entry.NewRecord)
                header = F(t, FieldNames::Message::Header).AsString();
            WriteMessageFields(t, {.Append = Entry.NewRecord,
                                   .Post = false,
                                   .Date = Now(),
                                   .To = &Entry.To,
                                   .Cc = &Entry.Cc,
                                   .Bcc = &Entry.Bcc,
                                   .Sender = Entry.Sender,
                                   .Message = Entry.Message,
                                   .Header = header,
                                   .AttachmentSetIndex = setIndex,
                                   .AttachmentCount = count,
                                   .MessageSize = size,
                                   .Profile = Entry.Profile,
                                   .Flag = Entry.Flag,
                                   .InternalMessageID = Entry.InternalMessageID});
            F(t, FieldNames::Outbox::ResponseID).SetAsInteger(Entry.ResponseID);
            // Saving a message puts it back to the state of a fresh one: the status, attempt count
            // and error text that SetOutboxSendError may have left are wiped, also when an
            // existing record was edited.
            F(t, FieldNames::Outbox::Status).SetAsInteger(0);
            F(t, FieldNames::Outbox::SendAttempts).SetAsInteger(0);
            F(t, FieldNames::Outbox::LastError).Clear();
            t.Post();
            transaction.Commit();
            undo.dismiss();
            return true;
        }
    } catch (const std::exception &e) {
        LogError(routine, e);
        return false;
    }
}

bool AddMessageToHistory(const HistoryEntry &Entry)
{
    // Declared outside the try block so that the handler can cancel a half-written record. It is
    // still null when the data module itself was missing.
    Table *t = nullptr;
    try {
        t = MessageDataModule().tblHistory;
        // Entry names a set that is already stored. This function does not delete it on failure;
        // that is up to the caller, as in AddMessageToHistoryWithAttachments.
        WriteMessageFields(*t, {.Append = true,
                                .Post = false,
                                .Date = Entry.Date,
                                .To = &Entry.To,
                                .Cc = &Entry.Cc,
                                .Bcc = &Entry.Bcc,
                                .Sender = Entry.Sender,
                                .Message = Entry.Message,
                                .Header = Entry.Header,
                                .AttachmentSetIndex = Entry.AttachmentSetIndex,
                                .AttachmentCount = Entry.AttachmentCount,
                                .MessageSize = Entry.MessageSize,
                                .Profile = Entry.Profile,
                                .Flag = Entry.Flag,
                                .InternalMessageID = Entry.InternalMessageID});
        F(*t, FieldNames::History::UserID).SetAsInteger(Entry.UserID);
        F(*t, FieldNames::History::ResponseID).SetAsInteger(Entry.ResponseID);
        F(*t, FieldNames::History::IssueID).SetAsInteger(0);
        F(*t, FieldNames::History::HistoryCode).SetAsInteger(Entry.HistoryCode);
        // A HistoryDate of 0 or less means that none was given, and the current time is stored
        // instead.
        F(*t, FieldNames::History::HistoryDate).SetAsDateTime(Entry.HistoryDate > 0 ? Entry.HistoryDate : Now());
        t->Post();
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(Routine(QStringLiteral("AddMessageToHistory")), QStringLiteral("ERROR: ") + text);
        if (t)
            CancelQuietly(*t);
        ShowMessage(QStringLiteral("An error was encountered saving your message to your History folder: ") + text);
        return false;
    }
}

bool AddMessageToHistoryWithAttachments(const HistoryEntry &Entry, const QStringList &Attachments)
{
    // Refused only when all three are missing: an "@" in the sender's address, a body and a
    // subject. A message with nothing but a subject is still stored.
    if (!Entry.Sender.Address.contains(QLatin1Char('@')) && Entry.Message.Body.isEmpty() &&
        Entry.Message.Subject.isEmpty())
        return false;
    // A copy, because Entry is const and storing the files fills in the set number, size and
    // count.
    HistoryEntry entry = Entry;
    StoreMessageAttachments(QStringLiteral("AddMessageToHistoryWithAttachments"), Attachments, true,
                            entry.AttachmentSetIndex, entry.MessageSize, entry.AttachmentCount);
    const bool result = AddMessageToHistory(entry);
    // The set was stored first, so without its record nothing would refer to it any more.
    if (!result)
        DeleteAttachmentSet(entry.AttachmentSetIndex);
    return result;
}

// ---------------------------------------------------------------------------
// Moving and marking

bool DeleteMessageRecord(Table *Table)
{
    try {
        if (!Table)
            throw EError(QStringLiteral("Table Error"));
        // Read before the delete, since afterwards the cursor no longer stands on this record and
        // the number of its set would be lost.
        const int setIndex = F(*Table, FieldNames::Message::AttachmentSetIndex).AsInteger();
        // The record goes first: a record whose delete fails keeps its files.
        Table->Delete();
        DeleteAttachmentSet(setIndex);
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(Routine(QStringLiteral("DeleteMessageRecord")), QStringLiteral("ERROR: ") + text);
        MessageDlg(QStringLiteral("An error was encountered deleting your message:") + text, MsgKind::Error, mbOK);
        return false;
    }
}

bool SetInboxMessagesRead(const QString &IndexList, bool Read)
{
    if (!theDataModule)
        return false;
    // The status values match those of AddMessageToInbox: 1 for read, 0 for unread.
    const bool done = UpdateIndexList(theDataModule->tblInbox, FieldNames::Inbox::Status, Read ? 1 : 0, IndexList,
                                      QStringLiteral("SetInboxMessagesRead"));
    // The unread count is stale now.
    theDataModule->InboxChanged = true;
    return done;
}

bool SetFlagForMessages(Table *Table, const QString &IndexList, int Flag)
{
    return UpdateIndexList(Table, FieldNames::Message::Flag, Flag, IndexList, QStringLiteral("SetFlagForMessages"));
}

void SetOutboxSendError(const QString &ErrorText, bool CountAttempt)
{
    Table *t = nullptr;
    try {
        t = MessageDataModule().tblOutbox;
        const QString text = ErrorText.isEmpty() ? QStringLiteral("Unknown error encountered") : ErrorText;
        // Acts on the current Outbox record. Status 9 stays until something writes the column
        // again, as AddMessageToOutbox does with 0 when the message is saved anew.
        t->Edit();
        F(*t, FieldNames::Outbox::Status).SetAsInteger(9);
        F(*t, FieldNames::Outbox::LastError).SetAsString(text);
        // With CountAttempt false the error is recorded but the number of attempts stays as it
        // was.
        if (CountAttempt)
            F(*t, FieldNames::Outbox::SendAttempts)
                .SetAsInteger(F(*t, FieldNames::Outbox::SendAttempts).AsInteger() + 1);
        t->Post();
    } catch (const std::exception &e) {
        // The parameter ErrorText hides the function of that name, hence the "::".
        Log(Routine(QStringLiteral("SetOutboxSendError")), QStringLiteral("ERROR: ") + ::ErrorText(e));
        if (t)
            CancelQuietly(*t);
    }
}

void RemoveOldInboxMessages(const QString &Filter, bool KeepFound)
{
    Hourglass hourglass = ShowHourglass();
    Table &t = *MessageDataModule().tblInbox;
    // Takes the filter off on every way out, also when a delete below throws. The handlers keep
    // exceptions inside, because one that leaves the guard while another is under way would end
    // the program.
    const auto unfilter = qScopeGuard([&t] {
        try {
            t.SetFiltered(false);
        } catch (const std::exception &e) {
            LogError(Routine("RemoveOldInboxMessages"), e);
        } catch (...) {
            LogError(Routine("RemoveOldInboxMessages"), QStringLiteral("Unknown error"));
        }
    });
    t.SetFilter(Filter);
    t.SetFiltered(true);
    // The records are named first and then deleted one by one by key: after
    // a delete the cursor may stand anywhere (a grid showing the table puts
    // it back on its own focused row), so walking on from it would skip some.
    QList<qint64> keys;
    for (t.First(); !t.Eof(); t.Next())
        if (!(KeepFound && F(t, FieldNames::Inbox::Found).AsBoolean()) && !IsWelcomeMessage(t))
            keys << F(t, FieldNames::Index).AsLargeInt();
    for (const qint64 key : std::as_const(keys)) {
        // A record that can no longer be found, for instance because it was deleted in the
        // meantime, is passed over and does not count as an error.
        if (!t.Locate(FieldNames::Index, key))
            continue;
        // The first failure ends the run. DeleteMessageRecord has then already logged it and told
        // the user, and the records deleted before it are not brought back here.
        if (!DeleteMessageRecord(&t))
            throw EError(QStringLiteral("Error encountered removing old messages"));
    }
}

// ---------------------------------------------------------------------------
// The header of a queued message

namespace {
// One constant for the writer and the reader below, so that the name stored is the name looked
// for.
const QString ReplyToHeader = QStringLiteral("Reply-To");
}

QString QueuedMessageHeaderText(const OutgoingMessage &Message)
{
    // The result is empty when there is neither threading nor a reply address. AddMessageToOutbox
    // relies on this to decide whether an edited message keeps its stored header.
    QStringList lines;
    const QString threading = ThreadingHeaderText(Message.Threading);
    if (!threading.isEmpty())
        lines << threading;
    if (HasSmtpAddress(Message.ReplyTo))
        lines << ReplyToHeader + QStringLiteral(": ") +
                     SanitizeHeaderText(FormatNameAddress(Trim(Message.ReplyTo.Address), Message.ReplyTo.Name));
    return lines.join(QStringLiteral("\r\n"));
}

void ReadQueuedMessageHeader(const QString &HeaderText, OutgoingMessage &Message)
{
    // Both values are replaced, and a header without Reply-To gives an empty address, so nothing
    // remains from a message the object held before.
    Message.Threading = ThreadingOfHeaderText(HeaderText);
    const QString replyTo = HeaderValueOfBlock(HeaderText, ReplyToHeader).trimmed();
    Message.ReplyTo = replyTo.isEmpty() ? SmtpAddress()
                                        : MakeSmtpAddress(ExtractBareAddress(replyTo), ExtractNamePart(replyTo));
}

// ---------------------------------------------------------------------------
// Reading

void ReadMessageContent(Table &Table, OutgoingMessage &Message)
{
    // Replaces the whole object, so ReadQueuedMessageHeader has to be called after this function,
    // not before it, or the threading and reply address it read would be lost.
    Message = MakeOutgoingMessage(
        F(Table, FieldNames::Message::Subject).AsString(), F(Table, FieldNames::Message::Body).AsString(),
        F(Table, FieldNames::Message::PlainTextBody).AsString(), F(Table, FieldNames::Message::HTMLFormat).AsBoolean(),
        F(Table, FieldNames::Message::CharSet).AsString(), F(Table, FieldNames::Message::Urgent).AsBoolean());
    // A record stored without plain text gets its body here. For an HTML message that is the HTML
    // source, so this value is not plain text in every case.
    if (Message.PlainTextBody.isEmpty())
        Message.PlainTextBody = Message.Body;
}

void ReadMessageSender(Table &Table, SmtpAddress &Sender)
{
    Sender = MakeSmtpAddress(F(Table, FieldNames::Message::SenderEmail).AsString(),
                             F(Table, FieldNames::Message::SenderFullName).AsString());
}
