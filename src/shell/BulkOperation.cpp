#include "shell/BulkOperation.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "platform/ProgramServices.h"

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");
}

BulkOperationTexts BulkOperationText(int Code, const QString &Text)
{
    auto make = [](const char *caption, const char *text, int animation) {
        return BulkOperationTexts{QString::fromLatin1(caption), QString::fromLatin1(text), animation};
    };
    switch (Code) {
    case boDeleteContacts: return make("Deleting Contacts", "Deleting Contacts", 1002);
    case boSetContactField:
        return make("Setting Database Fields", "Setting database field for contacts", 1001);
    case boFixCapitalization:
        return make("Fixing Name Capitalization", "Fixing the name capitalization for contacts", 1001);
    case boDeleteMessages: return make("Deleting Messages", "Deleting Messages", 1002);
    case boForwardMessages: return make("Forwarding Messages", "Forwarding Messages", 1001);
    case boMoveToPending: return make("Moving to Pending", "Moving Messages to Pending", 1001);
    case boMoveFromPending: return make("Moving from Pending", "Moving Messages from Pending", 1001);
    case boArchiveMessages: return make("Archiving Messages", "Archiving Messages", 1001);
    case boMarkMailAccountRead: {
        const bool read = !SameText(Trim(Text), QStringLiteral("False"));
        const char *text = read ? "Marking Messages as Read" : "Marking Messages as Unread";
        return make(text, text, 1001);
    }
    default: return BulkOperationTexts();
    }
}

QString BulkErrorQuestion(const QString &ProgressText, const QString &RowDetail, const QString &ErrorText)
{
    // The record and the error both belong in the question: without them the
    // user cannot tell which row failed or why.
    QString detail = RowDetail;
    if (!ErrorText.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\r\n")) + ErrorText;
    return QStringLiteral("Error Encountered ") + ProgressText + QStringLiteral(":") + CRLF2 + detail + CRLF2 +
           QStringLiteral("Do you want to continue processing?");
}

BulkResult RunBulkOperation(const BulkRun &Run)
{
    BulkResult result;
    const int count = Run.Keys.size();
    const bool several = count > 1;
    const bool many = count > Run.TransactionAbove;
    auto call = [](const std::function<void()> &step) {
        if (step)
            step();
    };

    if (many)
        call(Run.StartTransaction);
    // The transaction is committed whatever happens in the loop: rows done
    // before a failure or a cancel stay done. The loop's normal end commits
    // below; this guard commits when an error leaves the loop.
    struct CommitAtEnd {
        bool active;
        const std::function<void()> &commit;
        ~CommitAtEnd()
        {
            if (active && commit) {
                try {
                    commit();
                } catch (const std::exception &e) {
                    // The error leaving the loop is the one the caller hears of.
                    LogError(Routine("RunBulkOperation"), e);
                } catch (...) {
                    LogError(Routine("RunBulkOperation"), QStringLiteral("Unknown error"));
                }
            }
        }
    } commitAtEnd{many, Run.CommitTransaction};

    for (int i = 0; i < count; ++i) {
        const qint64 key = Run.Keys.at(i);
        bool located = !several;
        try {
            if (several) {
                if (Run.Progress && !Run.Progress(Run.Display, i + 1, count)) {
                    result.Cancelled = true;
                    break;
                }
                located = Run.Locate && Run.Locate(key);
                if (!located)
                    throw EVandorError(QStringLiteral("Unable to locate the selected message"));
            }
            if (Run.Action)
                Run.Action();
            ++result.Done;
        } catch (const std::exception &e) {
            ++result.Failed;
            QString detail;
            if (located && Run.Describe) {
                try {
                    detail = Run.Describe();
                } catch (const std::exception &e) {
                    // The question names the record by its key instead.
                    LogError(Routine("RunBulkOperation"), e);
                } catch (...) {
                    LogError(Routine("RunBulkOperation"), QStringLiteral("Unknown error"));
                }
            }
            if (detail.isEmpty())
                detail = QStringLiteral("Record ") + QString::number(key);
            const ModalResult answer = Services().prompter->Message(
                BulkErrorQuestion(Run.Display.Text, detail, ErrorText(e)), MsgKind::Error, mbYesNo);
            if (answer == mrNo) {
                result.Stopped = true;
                break;
            }
        }
        if (many && Run.CommitEvery > 0 && (i + 1) % Run.CommitEvery == 0)
            call(Run.CommitAndRestartTransaction);
    }
    // A commit that fails has rolled the rows back: it reaches the caller
    // rather than a count of rows done that are not there.
    commitAtEnd.active = false;
    if (many)
        call(Run.CommitTransaction);
    return result;
}
