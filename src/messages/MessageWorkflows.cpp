#include "messages/MessageWorkflows.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "fields/Personalization.h"
#include "mail/MailAccount.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/MessageThreading.h"
#include "platform/MimeComposer.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "shared/HtmlPlainText.h"
#include "shared/HtmlText.h"
#include "shared/MailRecords.h"

#include <initializer_list>

namespace {

Field F(Table &t, const QString &name) { return t.FieldByName(name); }

bool IsTable(const Table *t, const Table *which) { return t && t == which; }

// Moves an original of the mail account to Folder; EntryID becomes its new
// id. A pending message goes back to the retrieval folder, which is empty
// when that is the Inbox. A message without an original there (the
// program's own copy) stays as it is.
bool MoveOriginal(QString &EntryID, const QString &Folder, const MessageMarks &Marks,
                  NotMovedNote Note = NotMovedNote::Quiet)
{
    ImapEntryId id;
    if (!ImapEntryId::Parse(EntryID, id))
        return false;
    return MoveMailAccountMessage(EntryID, Folder.trimmed().isEmpty() ? QStringLiteral("INBOX") : Folder, Marks,
                                  Note);
}

// Whether the user has read the current Inbox record here: opened, or made
// pending (a pending message comes back read).
bool RecordIsRead(Table &Inbox)
{
    const int status = Inbox.FieldByName(FieldNames::Inbox::Status).AsInteger();
    return status == 1 || status == 3;
}

// The addresses of a forwarding text: one recipient, a list or a named group
// ("{Name} a@b,c@d"); entries without "@" are dropped.
QStringList ForwardAddresses(const QString &Text)
{
    QStringList result;
    if (Text.trimmed().isEmpty())
        return result;
    QString rest = Text.trimmed();
    const bool list = rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char(','));
    if (!list && rest.contains(QLatin1Char('@')))
        return {rest};
    if (rest.startsWith(QLatin1Char('{'))) {
        const int close = rest.indexOf(QLatin1Char('}'));
        rest = close < 0 ? QString() : rest.mid(close + 1);
        while (!rest.isEmpty() && rest.at(0).unicode() <= 32)
            rest.remove(0, 1);
    }
    for (const QString &entry : rest.split(QLatin1Char(',')))
        if (entry.contains(QLatin1Char('@')))
            result << entry;
    return result;
}

} // namespace

int ContactOfSentMessage(std::initializer_list<const QStringList *> Recipients, const QString &Header,
                         const SmtpAddress &Sender)
{
    for (const QStringList *list : Recipients)
        for (const QString &entry : *list) {
            SmtpAddress address;
            SetSmtpAddressFromText(address, entry);
            if (!HasSmtpAddress(address))
                continue;
            const int contact = GetContactIndexForAddress(address, true, false);
            if (contact >= 0)
                return contact;
        }
    OutgoingMessage queued;
    ReadQueuedMessageHeader(Header, queued);
    if (HasSmtpAddress(queued.ReplyTo)) {
        const int contact = GetContactIndexForAddress(queued.ReplyTo, true, false);
        if (contact >= 0)
            return contact;
    }
    return GetContactIndexForAddress(Sender, true, false);
}

// ---------------------------------------------------------------------------
// Filing and deleting

bool MoveMessageToHistory(Table &Table, int HistoryCode, int ContactIndex, int ResponseID)
{
    const Routine routine("MoveMessageToHistory");
    DataModule *dm = theDataModule;
    const bool fromInbox = dm && &Table == dm->tblInbox;
    const bool fromOutbox = dm && &Table == dm->tblOutbox;
    bool result = true;
    QString subject;
    QStringList to, cc, bcc;
    int setIndex = 0;
    try {
        if (!fromInbox && !fromOutbox)
            throw EError(QStringLiteral("Table Error"));
        subject = F(Table, FieldNames::Message::Subject).AsString();
        to = GetMemoLines(F(Table, FieldNames::Message::ToRecipients));
        cc = GetMemoLines(F(Table, FieldNames::Message::CCRecipients));
        bcc = GetMemoLines(F(Table, FieldNames::Message::BCCRecipients));
        const SerialDateTime date = F(Table, FieldNames::Message::Date).AsDateTime();
        SmtpAddress sender;
        ReadMessageSender(Table, sender);
        OutgoingMessage content;
        ReadMessageContent(Table, content);
        setIndex = F(Table, FieldNames::Message::AttachmentSetIndex).AsInteger();
        const int count = F(Table, FieldNames::Message::AttachmentCount).AsInteger();
        const int size = F(Table, FieldNames::Message::MessageSize).AsInteger();
        const int profile = F(Table, FieldNames::Message::Profile).AsInteger();
        const QString header = F(Table, FieldNames::Message::Header).AsString();
        const int flag = F(Table, FieldNames::Message::Flag).AsInteger();
        const int internalId = F(Table, FieldNames::Message::InternalMessageID).AsInteger();
        if (ContactIndex < 0)
            ContactIndex = fromOutbox ? ContactOfSentMessage({&to, &cc, &bcc}, header, sender)
                                      : GetContactIndexForAddress(sender, true, false);
        // The History record takes over the attachment set.
        result = AddMessageToHistory({.To = to,
                                      .Cc = cc,
                                      .Bcc = bcc,
                                      .InternalMessageID = internalId,
                                      .Flag = flag,
                                      .Header = header,
                                      .Profile = profile,
                                      .ResponseID = ResponseID,
                                      .UserID = ContactIndex,
                                      .HistoryCode = HistoryCode,
                                      .MessageSize = size,
                                      .AttachmentCount = count,
                                      .AttachmentSetIndex = setIndex,
                                      .Message = content,
                                      .Sender = sender,
                                      .Date = date});
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(routine, text);
        ShowMessage(QStringLiteral("An error was encountered saving your message to your History folder: ") + text);
        result = false;
    }
    // A message that could not be filed stays in the Inbox; a sent message
    // leaves the Outbox all the same, so that it is not sent again.
    if (fromInbox && !result)
        return false;
    if (!fromInbox && !fromOutbox)
        return false;
    if (!result) {
        // The sent message leaves the Outbox without a History record: the
        // log keeps what it was, and its attachment files stay in place.
        LogError(routine, QStringLiteral("A sent message could not be filed in the History and was removed from the "
                                         "Outbox: Subject: \"%1\"; To: %2; Cc: %3; Bcc: %4; attachment set: %5")
                              .arg(subject, to.join(QStringLiteral(", ")), cc.join(QStringLiteral(", ")),
                                   bcc.join(QStringLiteral(", ")))
                              .arg(setIndex));
    }
    try {
        Table.Delete();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(routine, text);
        MessageDlg((fromInbox ? QStringLiteral("An error was encountered removing a message from your Inbox: ")
                              : QStringLiteral("An error was encountered removing a message from your Outbox: "))
                       + text,
                   MsgKind::Error, mbOK);
        result = false;
    }
    return result;
}

bool MarkOutboxMessageAsSent(Table *Table)
{
    try {
        DataModule &dm = MessageDataModule();
        if (!IsTable(Table, dm.tblOutbox))
            return true;
        // The message has gone out: whether it could be filed is not the
        // sender's concern.
        MoveMessageToHistory(*Table, hcSent, -1, F(*Table, FieldNames::Outbox::ResponseID).AsInteger());
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("MarkOutboxMessageAsSent")), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}

bool MarkMessageAsReplied(Table *Table, int Profile, int ResponseID, const QString &Folder,
                          const QStringList *Products)
{
    if (!Table)
        return true;
    try {
        DataModule &dm = MessageDataModule();
        if (IsTable(Table, dm.tblHistory)) {
            Table->Edit();
            F(*Table, FieldNames::History::HistoryCode).SetAsInteger(hcReplied);
            F(*Table, FieldNames::History::HistoryDate).SetAsDateTime(Now());
            Table->Post();
            // A reply to a message of the History counts as every reply does.
            dm.RecordStatisticsEvent(Profile, ResponseID, seReplied, Products);
            return true;
        }
        if (IsTable(Table, dm.tblInbox)) {
            DisposeOfOriginalMessage(*Table, MessageFate::Replied, Folder);
            const bool moved = MoveMessageToHistory(*Table, hcReplied, -1, ResponseID);
            dm.RecordStatisticsEvent(Profile, ResponseID, seReplied, Products);
            return moved;
        }
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("MarkMessageAsReplied")), QStringLiteral("ERROR: ") + ErrorText(e));
        CancelQuietly(*Table);
        return false;
    }
}

bool MarkMessageAsForwarded(Table *Table, const QString &Folder)
{
    if (!Table)
        return true;
    try {
        DataModule &dm = MessageDataModule();
        if (IsTable(Table, dm.tblHistory)) {
            const int profile = F(*Table, FieldNames::Message::Profile).AsInteger();
            if (F(*Table, FieldNames::History::HistoryCode).AsInteger() != hcReplied) {
                Table->Edit();
                F(*Table, FieldNames::History::HistoryCode).SetAsInteger(hcForwarded);
                F(*Table, FieldNames::History::HistoryDate).SetAsDateTime(Now());
                Table->Post();
            }
            // A forward of a message of the History counts as every forward does.
            dm.RecordStatisticsEvent(profile, -1, seForwarded, nullptr);
            return true;
        }
        if (IsTable(Table, dm.tblInbox)) {
            const int profile = F(*Table, FieldNames::Message::Profile).AsInteger();
            DisposeOfOriginalMessage(*Table, MessageFate::Forwarded, Folder);
            const bool moved = MoveMessageToHistory(*Table, hcForwarded, -1, 0);
            dm.RecordStatisticsEvent(profile, -1, seForwarded, nullptr);
            return moved;
        }
        // A queued message forwarded stays queued; the forward counts.
        if (IsTable(Table, dm.tblOutbox))
            dm.RecordStatisticsEvent(F(*Table, FieldNames::Message::Profile).AsInteger(), -1, seForwarded, nullptr);
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("MarkMessageAsForwarded")), QStringLiteral("ERROR: ") + ErrorText(e));
        CancelQuietly(*Table);
        return false;
    }
}

bool MarkMessageAsArchived(Table *Table, const QString &Folder)
{
    try {
        DataModule &dm = MessageDataModule();
        if (!IsTable(Table, dm.tblInbox))
            return true;
        const int profile = F(*Table, FieldNames::Message::Profile).AsInteger();
        DisposeOfOriginalMessage(*Table, MessageFate::Archived, Folder);
        const bool moved = MoveMessageToHistory(*Table, hcArchived, -1, 0);
        dm.RecordStatisticsEvent(profile, -1, seArchived, nullptr);
        return moved;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("MarkMessageAsArchived")), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}


bool DeleteMessage(Table *Table)
{
    try {
        DataModule &dm = MessageDataModule();
        if (!Table)
            return false;
        if (IsTable(Table, dm.tblInbox)) {
            if (IsWelcomeMessage(*Table))
                return MoveMessageToHistory(*Table, hcArchived, -1, 0);
            const int profile = F(*Table, FieldNames::Message::Profile).AsInteger();
            // The record goes only with its original: one that is still in
            // the account or the Maildir keeps its record.
            if (DisposeOfOriginalMessage(*Table, MessageFate::Deleted, QString()) == OriginalDisposal::NotDone)
                return false;
            dm.RecordStatisticsEvent(profile, -1, seDeleted, nullptr);
        }
        return DeleteMessageRecord(Table);
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("DeleteMessage")), QStringLiteral("ERROR: ") + ErrorText(e));
        return false;
    }
}


// ---------------------------------------------------------------------------
// Pending

bool SetMessagePending(const PendingMessageRecord &Settings, bool Pending)
{
    Table *t = nullptr;
    try {
        DataModule &dm = MessageDataModule();
        t = dm.tblInbox;
        LiveSettings &options = Options();
        const bool move = !options.PendingMessageFolder.isEmpty() && Pending != dm.IsInboxMessagePending()
                          && options.RetrieveMethod == RetrievalMethod::ImapAccount && !IsWelcomeMessage(*t);
        const qint64 key = t->CurrentKey();
        QString entryId = F(*t, FieldNames::Inbox::MessageID).AsString();
        // The original moves read when the user read its record here (one
        // that leaves the pending state is read).
        MessageMarks marks;
        marks.Seen = !Pending || RecordIsRead(*t);
        // The original moves first: a question about its folder may come
        // while it does, and the record is not held in edit meanwhile.
        bool moved = false;
        if (move) {
            ImapEntryId original;
            const bool hasOriginal = ImapEntryId::Parse(entryId, original);
            moved = MoveOriginal(entryId, Pending ? options.PendingMessageFolder : options.MessageRetrievalFolder,
                                 marks, Pending ? NotMovedNote::ToPending : NotMovedNote::Quiet);
            if (!t->GotoKey(key))
                return false;
            // An original that stays in the Inbox would take the pending
            // state away at the next retrieval: the message stays as it was
            // (the user has been told).
            if (Pending && hasOriginal && !moved)
                return false;
        }
        t->Edit();
        if (Pending) {
            dm.SetInboxMessagePendingState(true);
            F(*t, FieldNames::Inbox::PendingDueDate).SetAsDateTime(Settings.DueDate);
            F(*t, FieldNames::Inbox::PendingComments).SetAsString(Settings.Comments);
            if (Settings.Flag >= 0)
                F(*t, FieldNames::Message::Flag).SetAsInteger(Settings.Flag);
        } else {
            dm.SetInboxMessagePendingState(false);
        }
        if (moved)
            F(*t, FieldNames::Inbox::MessageID).SetAsString(entryId);
        t->Post();
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("SetMessagePending")), QStringLiteral("ERROR: ") + ErrorText(e));
        if (t)
            CancelQuietly(*t);
        return false;
    }
}


// ---------------------------------------------------------------------------
// The original in the mail software

MessageMarks MarksForOriginal(Table &Inbox, MessageFate Fate)
{
    MessageMarks marks;
    marks.Answered = Fate == MessageFate::Replied;
    marks.Seen = marks.Answered || RecordIsRead(Inbox);
    return marks;
}

OriginalDisposal DisposeOfOriginalMessage(Table &Inbox, MessageFate Fate, const QString &FolderIn)
{
    const Routine routine("DisposeOfOriginalMessage");
    const bool Deleted = Fate == MessageFate::Deleted;
    const QString id = Inbox.FieldByName(FieldNames::Inbox::MessageID).AsString();
    Log(routine, QStringLiteral("ID: ") + id);
    const LiveSettings &options = Options();
    QString folder = FolderIn;
    QString moveFolder;
    QStringList recipients;
    const int action = Deleted ? options.GetAfterDeletionAction() : options.GetAfterReplyingAction();
    switch (action) {
    case omaMoveToFolder:
        moveFolder = Deleted ? options.edtADAMoveProcessed : options.edtARAMoveProcessed;
        break;
    case omaPromptForFolder:
        if (!Deleted) {
            if (folder.isEmpty())
                folder = SelectOriginalMessageMoveFolder();
            if (folder.isEmpty())
                return OriginalDisposal::NotDone;
            moveFolder = folder;
        }
        break;
    case omaForward:
        recipients = ForwardAddresses(Deleted ? options.edtADAForwardProcessed : options.edtARAForwardProcessed);
        break;
    default:
        break;
    }
    if (!recipients.isEmpty() && !ForwardCurrentMessageInMessageTable(Inbox, recipients))
        return OriginalDisposal::NotDone;
    if (id.isEmpty()) {
        Log(routine, QStringLiteral("NO ID"));
        return OriginalDisposal::NoOriginal;
    }
    const MessageMarks marks = MarksForOriginal(Inbox, Fate);
    const auto done = [](bool Done) { return Done ? OriginalDisposal::Done : OriginalDisposal::NotDone; };
    // Where the original is, its entry ID says. The Maildir's is deleted
    // whatever the action.
    QString unique;
    if (ParseMaildirEntryId(id, unique))
        return done(DeleteOriginalMaildirMessage(id, marks));
    // An original the program is done with while its record leaves the
    // Inbox: the user is told when it stays. A deleted message's record stays
    // with it.
    const NotMovedNote note = Deleted ? NotMovedNote::Quiet : NotMovedNote::Tell;
    if (moveFolder.isEmpty())
        return done(DeleteMailAccountMessage(id, marks, note));
    QString moved = id;
    if (!::MoveMailAccountMessage(moved, moveFolder, marks, note))
        return OriginalDisposal::NotDone;
    if (moved != id) {
        Inbox.Edit();
        Inbox.FieldByName(FieldNames::Inbox::MessageID).SetAsString(moved);
        Inbox.Post();
    }
    return OriginalDisposal::Done;
}

// ---------------------------------------------------------------------------
// Forwarding

bool ForwardCurrentMessageInMessageTable(Table &Table, const QStringList &Addresses)
{
    const Routine routine("ForwardCurrentMessageInMessageTable");
    Log(routine, QStringLiteral("SendMessageNoFile_ALT, Dest: ") + Addresses.join(QStringLiteral(", ")));
    Hourglass hourglass = ShowHourglass();
    bool result = false;
    try {
        MessageDataModule();   // raises when the database is not open
        const int profile = F(Table, FieldNames::Message::Profile).AsInteger();
        QStringList entries;
        GetAttachmentSetEntries(F(Table, FieldNames::Message::AttachmentSetIndex).AsInteger(), entries);
        const QStringList to = GetMemoLines(F(Table, FieldNames::Message::ToRecipients));
        const QStringList cc = GetMemoLines(F(Table, FieldNames::Message::CCRecipients));
        SmtpAddress sender;
        ReadMessageSender(Table, sender);
        const QString dateText = DateTimeToStr(F(Table, FieldNames::Message::Date).AsDateTime());
        OutgoingMessage content;
        ReadMessageContent(Table, content);
        const int flag = F(Table, FieldNames::Message::Flag).AsInteger();
        const int internalId = F(Table, FieldNames::Message::InternalMessageID).AsInteger();

        // The forward goes out from the user, through the user's own server:
        // From is the profile's address. "Original sender of message" names
        // where answers go: the Reply-To is the sender of the forwarded message.
        const SmtpAddress from = GetProfileSenderAddress(profile, true);
        const int contact = GetContactIndexForAddress(sender, true, false);

        // The header block shows the forwarded message as it was.
        QString header;
        PersonalizeTextForProfile(Options().GetReplyHeader(content.HTMLFormat), profile,
                                  {.HTML = content.HTMLFormat,
                                   .MessageDateText = dateText,
                                   .ToList = &to,
                                   .CCList = &cc,
                                   .Sender = sender,
                                   .Message = content,
                                   .AttachmentList = &entries,
                                   .ContactIndex = contact,
                                   .ShowErrors = true},
                                  nullptr, header);
        content.Subject = NormalizeSubjectPrefix(QStringLiteral("FW: ") + content.Subject);
        content.Threading = ThreadingForForward(F(Table, FieldNames::Message::Header).AsString());
        content.Body = content.HTMLFormat ? InsertAtHtmlBodyStart(content.Body, header)
                                          : PlainTextWithHeader(header, content.Body);
        // The plain alternative of an HTML forward says what its HTML says,
        // the header block included, as a reply's does.
        if (content.HTMLFormat)
            content.PlainTextBody = HtmlMessagePlainText(content.Body);
        // (A message of the user's own, from the Outbox, needs none.)
        if (Options().GetForwardReplyAddressIsSender() && IsMailboxAddress(Trim(sender.Address)) &&
            !SameText(Trim(sender.Address), Trim(from.Address)))
            content.ReplyTo = sender;

        result = AddMessageToOutbox({.To = Addresses,
                                     .InternalMessageID = internalId,
                                     .Flag = flag,
                                     .Profile = profile,
                                     .CopyAttachments = true,
                                     .Attachments = entries,
                                     .Message = content,
                                     .Sender = from});
    } catch (const std::exception &e) {
        LogError(routine, e);
        result = false;
    }
    if (!result)
        Log(routine, QStringLiteral("Delivery Failure"));
    return result;
}
