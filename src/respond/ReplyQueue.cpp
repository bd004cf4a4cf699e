// Queuing the reply: the checks of the Send command, the Outbox record with
// its attachment set, the side effects (training, usage, recent senders,
// contact counters) and the original marked as replied.
#include "respond/ReplyMerge.h"

#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "fields/ResponseSuggestion.h"
#include "htmledit/HtmlEditRoutines.h"
#include "mail/MailAccount.h"
#include "mail/SendingModule.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "respond/EditorRoutines.h"
#include "respond/ImageSources.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include "platform/ProgramServices.h"

namespace {

bool FileThere(const QString &file) { return !file.isEmpty() && QFileInfo(file).isFile(); }

qint64 SizeOf(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() ? info.size() : 0;
}

// The BACKGROUND attribute of the BODY tag; empty when none.
QString BodyBackgroundImage(const QString &html)
{
    static const QRegularExpression body(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attr(QStringLiteral("\\bbackground\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch tag = body.match(html);
    if (!tag.hasMatch())
        return QString();
    const QRegularExpressionMatch m = attr.match(tag.captured(0));
    if (!m.hasMatch())
        return QString();
    for (int i = 1; i <= 3; ++i)
        if (!m.captured(i).isEmpty())
            return m.captured(i);
    return QString();
}

// Whether the body refers to the image (its path, or its bare file name, as
// written or with blanks as "%20").
bool ExistsInSource(const QString &image, const QString &body)
{
    const QString name = ExtractFileName(image);
    const QStringList tries{image, QString(image).replace(QLatin1Char(' '), QLatin1String("%20")), name,
                            QString(name).replace(QLatin1Char(' '), QLatin1String("%20"))};
    for (const QString &t : tries) {
        if (t.isEmpty())
            continue;
        if (name == t) {
            // A bare file name counts only as a whole reference.
            const QRegularExpression ref(QStringLiteral("[\"'=/\\\\]") + QRegularExpression::escape(t) +
                                         QStringLiteral("[\"'\\s>]"));
            if (ref.match(body).hasMatch())
                return true;
        } else if (body.contains(t)) {
            return true;
        }
    }
    return false;
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
} // namespace

QString AttachmentSummary(int Attachments, int Embedded, qint64 TotalSize)
{
    QString summary;
    const int total = Attachments + Embedded;
    if (Embedded >= 1 && Attachments >= 1)
        summary = QStringLiteral("%1 Attachment%2 (%3 Embedded) ")
                      .arg(total)
                      .arg(total > 1 ? QStringLiteral("s") : QString())
                      .arg(Embedded);
    else if (Embedded >= 1)
        summary = QStringLiteral("%1 Embedded Attachment%2").arg(Embedded).arg(Embedded > 1 ? QStringLiteral("s") : QString());
    else if (Attachments >= 1)
        summary = QStringLiteral("%1 Attachment%2").arg(Attachments).arg(Attachments > 1 ? QStringLiteral("s") : QString());
    if (TotalSize > 0)
        summary += QStringLiteral(", ") + FormatFileSize(TotalSize);
    return summary;
}

QString ReplyComposer::GetTrueAttachmentsList(const QString &HtmlBody)
{
    const Routine routine("GetTrueAttachmentsList");
    Log(routine, QStringLiteral("Start"));
    TrueAttachments.clear();
    int attachments = 0;
    int embedded = 0;
    qint64 total = 0;
    QString out;

    // Whether File is already carried as an embedded image (of its path or
    // of its cleaned name), or, unless OnlyEmbedded, as an attached file.
    auto listed = [this](const QString &file, bool onlyEmbedded) {
        const QString clean = CleanImageFileName(file);
        for (const QString &entry : std::as_const(TrueAttachments)) {
            if (IsCidReference(entry)) {
                const QString entryFile = CidReferenceFileName(entry);
                if (entryFile == file || CleanImageFileName(entryFile) == clean)
                    return true;
            } else if (!onlyEmbedded && entry == file) {
                return true;
            }
        }
        return false;
    };

    for (const QString &file : m_view.Attachments()) {
        if (listed(file, false))
            continue;
        TrueAttachments.append(file);
        Log(routine, QStringLiteral("True Attachment: ") + file);
        ++attachments;
        total += SizeOf(file);
        out += file + CRLF;
    }

    if (m_view.EditorHTML()) {
        const QString body = HtmlBody.isEmpty() ? m_view.EditorBody() : HtmlBody;
        QString background = BodyBackgroundImage(body);
        if (!background.isEmpty() && !IsHttpUrl(background)) {
            if (background.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
                background = QUrl(background).toLocalFile();
            if (!background.contains(QLatin1Char('/')) && !background.contains(QLatin1Char('\\')))
                background = AddTrailingBackslash(m_view.EditorBasePath()) + background;
            if (!EmbeddedImages.contains(background)) {
                Log(routine, QStringLiteral("Adding Background Image: ") + background);
                EmbeddedImages.append(background);
            }
        }
        for (const QString &image : std::as_const(EmbeddedImages)) {
            bool used = !background.isEmpty() && background.toUpper().contains(ExtractFileName(image).toUpper());
            if (!used)
                used = ExistsInSource(image, body);
            Log(Routine("ExistsInSource"), QStringLiteral("%1 = %2").arg(image, BoolText(used)));
            if (!used) {
                Log(routine, QStringLiteral("NOT FOUND in body: ") + image);
                continue;
            }
            // A picture the body shows travels as an inline part even when the
            // same file is attached as well: the body's "cid:" reference
            // names that part, and the attached copy stays the file to save.
            if (listed(image, true))
                continue;
            TrueAttachments.append(MakeCidReference(image, true, CleanImageFileName(image)));
            ++embedded;
            total += SizeOf(image);
            out += image + QStringLiteral(" (Embedded)") + CRLF;
        }
    }

    if (out.isEmpty()) {
        out = QStringLiteral("No Attachments");
        Log(routine, QStringLiteral("Status=No Attachments"));
    } else {
        const QString summary = AttachmentSummary(attachments, embedded, total);
        out += CRLF + summary;
        Log(routine, QStringLiteral("Status=") + summary);
    }
    Log(routine, QStringLiteral("End, attachment count=") + QString::number(TrueAttachments.size()));
    return out;
}

bool ReplyComposer::CheckAttachmentFilesExist()
{
    for (const QString &entry : std::as_const(TrueAttachments)) {
        const bool embedded = IsCidReference(entry);
        const QString file = embedded ? CidReferenceFileName(entry) : entry;
        if (FileThere(file))
            continue;
        const QString text = embedded ? QStringLiteral("An image that is used in your message cannot be located: ")
                                      : QStringLiteral("A file that is attached to your message cannot be located: ");
        Services().prompter->Message(text + CRLF + CRLF + file, MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

QString ReplyComposer::GetMessageBody()
{
    const Routine routine("GetMessageBody");
    Log(routine, QStringLiteral("Commence"));
    QString body = WithoutCaretMarker(m_view.EditorBody());
    // A body the editor could not give is never queued in its place.
    if (m_view.EditorHTML() && (body == EditorBusyText || body == EditorErrorText))
        throw EVandorError(QStringLiteral("HTML Editor is still loading document"));
    if (m_view.EditorHTML())
        body = CompleteHtmlDocument(body, true, m_view.Subject(), Options().StripPRETags,
                                    Options().AddDoctypeToHTMLSource);
    Log(routine, QStringLiteral("End, result=") + body);
    return body;
}

QString ReplyComposer::GetPlainTextBody()
{
    const Routine routine("GetPlainTextBody");
    Log(routine, QStringLiteral("Commence"));
    const QString text = WithoutCaretMarker(m_view.EditorPlainBody());
    Log(routine, QStringLiteral("End, result: ") + text);
    return text;
}

OutgoingMessage ReplyComposer::BuildMessage(bool RewriteImages, bool CidReferences)
{
    QString body = GetMessageBody();
    const bool html = m_view.EditorHTML();
    if (RewriteImages && html) {
        QString rewritten;
        RewriteImageSources(body, CidReferences, rewritten);
        body = rewritten;
    }
    return MakeOutgoingMessage(m_view.Subject(), body, GetPlainTextBody(), html, m_view.EditorCharSet(), m_view.Urgent());
}

bool ReplyComposer::CheckSenderBodySubject()
{
    SmtpAddress sender = m_view.SenderAddress();
    if (sender.Address.trimmed().isEmpty())
        GetDefaultSenderAddress(sender);
    if (Options().SendMethodAllowsCustomSender(Options().SendMethod) && !Options().CheckSenderAddress(sender))
        return false;
    m_view.SetSenderAddress(sender);
    // The Outbox keeps a subject of limited length: a longer one is refused
    // here rather than cut short unseen in the message and the History.
    const int subjectLength = int(m_view.Subject().size());
    if (subjectLength > MessageSubjectLength) {
        Services().prompter->Message(
            QStringLiteral("The subject of this message is %1 characters long; a subject can have at most %2 "
                           "characters.  Please shorten the subject before sending.")
                .arg(subjectLength)
                .arg(MessageSubjectLength),
            MsgKind::Warning, mbOK);
        return false;
    }
    if (m_view.Subject().trimmed().isEmpty() &&
        Services().prompter->Message(QStringLiteral("You have not entered a subject for this message.  Are you sure "
                                                    "you want to commence sending?"),
                                     MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    if (!m_view.EditorHasBody() &&
        Services().prompter->Message(QStringLiteral("You have not entered any text for this message.  Are you sure "
                                                    "you want to commence sending?"),
                                     MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    return true;
}

bool ReplyComposer::SaveMessageTask(int ResponseIndex, const QStringList &To, const QStringList &Cc,
                                     const QStringList &Bcc)
{
    try {
        GetTrueAttachmentsList();
        if (!CheckAttachmentFilesExist())
            return false;
        DataModule &dm = *theDataModule;
        const int mode = m_view.Mode();
        if (mode == 3 && !dm.LocateMessageByIndex(dm.tblOutbox, m_view.OutboxIndex(), true, false))
            throw EVandorError(QStringLiteral("Unable to locate message in Outbox"));
        // An edited message that some of its recipients have already: they
        // get it again only when the user says so.
        OutboxRequeue requeue;
        if (mode == 3) {
            requeue = OutboxSendState::BeforeRequeue(*dm.tblOutbox, To + Cc + Bcc);
            if (!OutboxSendState::ConfirmRequeue(*dm.tblOutbox, requeue))
                return false;
            if (!dm.LocateMessageByIndex(dm.tblOutbox, m_view.OutboxIndex(), true, false))
                throw EVandorError(QStringLiteral("Unable to locate message in Outbox"));
        }
        OutgoingMessage message = BuildMessage(true, true);
        const SmtpAddress sender = m_view.SenderAddress();
        const bool hasOriginal = m_view.HasOriginal();
        // The customer's mail program threads the answer with the question.
        // An edited Outbox message keeps the threading it was queued with.
        if (hasOriginal && mode != 3)
            message.Threading = ThreadingForReply(m_view.OriginalHeader());
        const int internalId = hasOriginal ? int(m_view.OriginalInternalMessageID()) : 0;
        const int flag = hasOriginal ? m_view.OriginalFlag() : 0;
        if (!AddMessageToOutbox({.To = To,
                                 .Cc = Cc,
                                 .Bcc = Bcc,
                                 .NewRecord = mode != 3,
                                 .InternalMessageID = internalId,
                                 .Flag = flag,
                                 .ResponseID = ResponseIndex,
                                 .Profile = m_view.ProfileIndex(),
                                 .CopyAttachments = true,
                                 .Attachments = TrueAttachments,
                                 .Message = message,
                                 .Sender = sender}))
            return false;
        if (mode == 3)
            OutboxSendState::Requeued(*dm.tblOutbox, requeue);
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("SaveMessageTask"), e);
        Services().prompter->Message(QStringLiteral("An error was encountered saving your message task: ") + CRLF +
                                         ErrorText(e),
                                     MsgKind::Warning, mbOK);
        return false;
    }
}

bool ReplyComposer::Send(int ResponseIndex)
{
    const Routine routine("btnSendClick");
    Log(routine, QStringLiteral("Commence"));
    // 1. Sender, subject and body.
    if (!CheckSenderBodySubject())
        return false;
    // 2. Spelling.
    if (Options().CheckSpellingBeforeSending && !m_view.CheckSpelling() &&
        Services().prompter->Message(
            QStringLiteral("The spelling check was stopped before it finished.  Do you want to send anyway?"),
            MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    // 3. HTML needs a sending method that carries it.
    if (m_view.EditorHTML() && !CheckSendMethodSupportsHTML(true))
        return false;
    // 4. Recipients.
    QStringList to, cc, bcc;
    if (!m_view.ValidateRecipients(to, cc, bcc))
        return false;
    // The files the reply carries must all be there before anything is recorded.
    GetTrueAttachmentsList();
    if (!CheckAttachmentFilesExist())
        return false;
    // 5. The folder for the original, when the user picks it each time.
    Table *source = m_view.SourceTable();
    const bool fromInbox = theDataModule && source && source == theDataModule->tblInbox;
    OriginalMoveFolder.clear();
    // Only an original in the mail account has a folder to go to.
    if (fromInbox && m_view.HasOriginal() && Options().RetrieveMethod == RetrievalMethod::ImapAccount &&
        Options().GetAfterReplyingAction() == omaPromptForFolder) {
        OriginalMoveFolder = SelectOriginalMessageMoveFolder();
        if (OriginalMoveFolder.isEmpty())
            return false;
    }
    // The Outbox record first: nothing is counted for a reply that was not queued.
    if (!SaveMessageTask(ResponseIndex, to, cc, bcc))
        return false;
    // 6.
    Log(routine, QStringLiteral("Set Modified = False"));
    m_view.SetEditorModified(false);
    Sent = true;
    m_view.UpdateSendingItems();
    // 7. Training with the original.
    if (m_view.HasOriginal() && ResponseIndex >= 0)
        TrainResponseBayesDB(m_view.BayesDocument(), ResponseIndex);
    // 8. Usage.
    if (ResponseIndex >= 0)
        IncrementResponseUsage(ResponseIndex);
    // 9. Recent senders.
    const SmtpAddress sender = m_view.SenderAddress();
    AddToRecentList(Options().SendAddresses, FormatSmtpAddress(sender), 20, true);
    // 10. The original's sender.
    if (fromInbox && m_view.HasOriginal())
        RecordMessageFromContact(ReplyAddress, Options().chkContactsForResponses, m_view.OriginalDate());
    // 11. The recipients.
    if (m_view.Mode() != 3)
        RecordMessageSentToContacts(&to, &cc, &bcc, Options().chkContactsForRecipients);
    // 13. The original. A queued reply edited in the Outbox was sent for its
    // original already: that stays as it was marked, and the reply is not
    // counted again.
    if (m_view.HasOriginal() && source && m_view.Mode() != 3) {
        const QStringList products = m_view.ProductIndexes();
        bool marked = theDataModule->LocateMessageByIndex(source, m_view.MessageIndex(), true, false);
        if (marked)
            marked = MarkMessageAsReplied(source, m_view.ProfileIndex(), ResponseIndex, OriginalMoveFolder,
                                          m_view.ProductsUsed() ? &products : nullptr);
        if (!marked) {
            Log(routine, QStringLiteral("ERROR: the original could not be marked as replied"));
            Services().prompter->Message(
                QStringLiteral("Your reply has been placed in the Outbox, but the original message could not be "
                               "marked as replied."),
                MsgKind::Warning, mbOK);
        } else {
            // 14.
            m_view.MessageProcessedMoveToNext(!fromInbox);
        }
    } else {
        m_view.MessageProcessedMoveToNext(!fromInbox);
    }
    Log(routine, QStringLiteral("End"));
    return true;
}
