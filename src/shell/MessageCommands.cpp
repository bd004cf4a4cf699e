/*
 * Carries out the message commands on a table's current record: a routine first positions the
 * table, then asks whatever the user has to decide, and only then changes anything. The respond
 * window, the folder question and the sending are reached through Services(), and the record
 * changes through the data routines. A record that cannot be located raises EVandorError, while a
 * cancelled question returns false or 0. The last functions only build texts or decide whether to
 * ask.
 */
#include "shell/MessageCommands.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "shell/ApplicationHost.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "settings/WindowPlaces.h"

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");
const QString NotLocated = QStringLiteral("Unable to locate the selected message");

// A null table raises even for index -1; with a table, -1 leaves its position as it is.
void LocateOrRaise(Table *table, qint64 index)
{
    if (!table)
        throw EVandorError(NotLocated);
    if (index != -1 && !LocateByIndex(*table, index))
        throw EVandorError(NotLocated);
}

bool IsInbox(const Table *table) { return table && theDataModule && table == theDataModule->tblInbox; }

// The folder an original moves to when the Options ask for it each time;
// false when the user cancelled.
bool AskFolderWhenPrompting(Table *table, QString &folder)
{
    // The folder is emptied first, so outside the Inbox, or with another action chosen in the
    // Options, the caller goes on with an empty folder and no question is asked.
    folder.clear();
    if (IsInbox(table) && Options().GetAfterReplyingAction() == omaPromptForFolder)
        return Services().messageCommands->SelectOriginalMessageMoveFolder(folder);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// The respond window

bool ConfirmSendingMethod()
{
    LiveSettings &o = Options();
    // Changes the live Options object, so the choice also holds for later sends. EmailSoftware 1
    // selects smMailAccount, any other value smLocalMailProgram.
    auto useMailSoftware = [&o] { o.SendMethod = o.EmailSoftware == 1 ? smMailAccount : smLocalMailProgram; };
    if (o.SendMethod == smSMTP && Trim(o.SmtpServer.Server).isEmpty()) {
        const ModalResult answer = Services().prompter->Message(
            QStringLiteral("You have selected SMTP as your sending method but have not specified an SMTP Server to "
                           "send to.  You can do this under ") +
                WindowPlaces::OptionsSendingSettings + QLatin1Char('.') +
                CRLF2 + QStringLiteral("Do you want to switch to sending via your email software instead?"),
            MsgKind::Information, mbYesNo);
        if (answer == mrNo)
            return false;
        useMailSoftware();
    }
    // Not reached with smNotSpecified after the switch above, so the user gets at most one of the
    // two questions.
    if (o.SendMethod == smNotSpecified) {
        const ModalResult answer = Services().prompter->Message(
            QStringLiteral("Your preferred e-mail sending method has not been specified.  The default sending method "
                           "(via your email software) will be used.  You can change this under ") +
                WindowPlaces::OptionsSending +
                QStringLiteral(", if you prefer another method or encounter any problems."),
            MsgKind::Information, mbOKCancel);
        if (answer == mrCancel)
            return false;
        useMailSoftware();
    }
    return true;
}

int PrepareSendDialog(bool Locate, Table *Table, qint64 Index, bool ShowOriginal, int Mode, int ProfileFilter,
                      const SmtpAddress &Sender, const DialogBracket *Bracket, bool PendingOnly)
{
    const Routine routine("PrepareSendDialog");
    // Raised ahead of the try block below, so a missing record reaches the caller as an exception
    // and is not reported as a window failure.
    if (Locate && (!Table || !LocateByIndex(*Table, Index)))
        throw EVandorError(NotLocated);
    Log(routine, QStringLiteral("Commence, createdmmailsend"));
    Services().mailServices->CreateMailSendModule();
    if (!ConfirmSendingMethod())
        return 0;

    int processed = 0;
    bool bracketOpen = false;
    try {
        if (Bracket && Bracket->Open) {
            Bracket->Open();
            // Set only once Open has returned; if Open throws, Close is not called for it.
            bracketOpen = true;
        }
        RespondRequest request;
        // For an Outbox edit Index names the Outbox record, so it goes into OutboxIndex and the
        // source becomes the History table, whatever Table was passed. In the other modes Index is
        // the message itself and OutboxIndex stays -1.
        if (Mode == rmEditOutbox) {
            request.SourceTable = theDataModule ? theDataModule->tblHistory : nullptr;
            request.MessageIndex = -1;
            request.OutboxIndex = Index;
        } else {
            request.SourceTable = Table;
            request.MessageIndex = Index;
            request.OutboxIndex = -1;
        }
        request.ProfileFilter = ProfileFilter;
        request.ShowOriginal = ShowOriginal;
        request.Mode = Mode;
        request.Sender = Sender;
        request.PendingOnly = PendingOnly;
        processed = Services().messageCommands->RunRespondWindow(request);
    } catch (const std::exception &e) {
        // There is nothing to register on this system: the failure is logged
        // and reported as what it is.
        Log(Routine("PrepareSendDialog]"), QStringLiteral("Send Dialog Error: ") + ErrorText(e));
        processed = 0;
        // The bracket is closed before the error box appears. Clearing the flag first keeps the
        // common Close after the handler from running a second time.
        if (bracketOpen && Bracket->Close) {
            bracketOpen = false;
            Bracket->Close();
        }
        Services().prompter->Message(QStringLiteral("An error was encountered displaying the send dialog.") +
                                         CRLF2 + ErrorText(e),
                                     MsgKind::Error, mbOK);
    }
    if (bracketOpen && Bracket->Close)
        Bracket->Close();
    // Replies, and forwards made in the window, go out as the Options say.
    if (processed > 0)
        Services().applicationHost->SendAfterProcessing();
    return processed;
}

// ---------------------------------------------------------------------------
// Single-message routines

bool ForwardMessage(Table *Table, qint64 Index, const QStringList &AddressList)
{
    // Tested before the record is located, so an empty list returns false without raising and
    // without moving the table.
    if (AddressList.isEmpty())
        return false;
    LocateOrRaise(Table, Index);
    QString folder;
    // The folder is asked for before the forward is made, so a cancel leaves nothing half done.
    if (!AskFolderWhenPrompting(Table, folder))
        return false;
    if (IsInbox(Table))
        RecordCurrentMessageFromContact(Options().chkContactsForForwards);
    // A failed forward returns here, so the original is not marked as forwarded and no sending is
    // started.
    if (!ForwardCurrentMessageInMessageTable(*Table, AddressList))
        return false;
    MarkMessageAsForwarded(Table, folder);
    Services().applicationHost->SendAfterProcessing();
    return true;
}

bool ArchiveMessage(Table *Table, qint64 Index)
{
    LocateOrRaise(Table, Index);
    QString folder;
    if (!AskFolderWhenPrompting(Table, folder))
        return false;
    if (IsInbox(Table))
        RecordCurrentMessageFromContact(Options().chkContactsForArchives);
    return MarkMessageAsArchived(Table, folder);
}

bool DeleteMessage(Table *Table, qint64 Index, const MessageDeleted &OnDeleted)
{
    LocateOrRaise(Table, Index);
    // The key is read now because after the delete the table no longer stands on this record, and
    // OnDeleted needs it to tell which message went.
    const qint64 key = Table->CurrentKey();
    if (IsInbox(Table))
        RecordCurrentMessageFromContact(false);
    // Index has no default value, so the call with one argument can only mean the data routine's
    // overload and does not recurse.
    const bool result = ::DeleteMessage(Table);
    // A message whose original could not be deleted is still there.
    if (result && OnDeleted)
        OnDeleted(Table, key);
    return result;
}

bool SetMessagePending(Table *Table, qint64 Index, bool Pending, const PendingMessageRecord &Record)
{
    // Comes before the locating, so a null table is answered with this message and not with the
    // one about an unlocated message.
    if (!IsInbox(Table))
        throw EVandorError(QStringLiteral("Not Inbox Message!"));
    LocateOrRaise(Table, Index);
    return ::SetMessagePending(Record, Pending);
}

// ---------------------------------------------------------------------------
// Questions

QString DeleteQuestion(int Count, int Mode, RetrievalMethod RetrieveMethod)
{
    // With Count 3 and Mode 5 the text asks about "the 3 selected contacts"; the plural s is part
    // of the pattern, so a noun must form its plural that way.
    const QString noun = Mode == 5 ? QStringLiteral("contact") : QStringLiteral("message");
    QString text = Count == 1
                       ? QStringLiteral("Are you sure you want to delete the current %1?").arg(noun)
                       : QStringLiteral("Are you sure you want to delete the %1 selected %2s?").arg(Count).arg(noun);
    // Modes 4 and 5 get no added warning, and neither do modes 1 and 2 under Pop3.
    if ((Mode == 1 || Mode == 2) && RetrieveMethod != RetrievalMethod::Pop3)
        text += CRLF2 + QStringLiteral("The message has not been responded to!");
    else if (Mode == 3)
        text += CRLF2 + QStringLiteral("The message has not been delivered!");
    return text;
}

bool DeleteNeedsConfirmation(int Count, bool ConfirmSingleItemDeletion)
{
    // The setting matters for a single item only: 2 or more are confirmed even when it is off.
    return ConfirmSingleItemDeletion || Count > 1;
}

QString DescribeCurrentRecord(Table &Table)
{
    // Contacts are recognised by being the data module's own table object and are described by
    // their Email field; any other table must have the message fields read below.
    if (theDataModule && &Table == theDataModule->tblContacts)
        return Table.FieldByName(FieldNames::Contacts::Email).AsString();
    const QString subject = Table.FieldByName(FieldNames::Message::Subject).AsString();
    const QString sender = Table.FieldByName(FieldNames::Message::SenderEmail).AsString();
    return QStringLiteral("\"") + subject + QStringLiteral("\" from ") + sender;
}
