/*
 * Sends one composed message through a program installed on the system, by one of two routes.
 * SendMail clears the last outcome, checks the attachments and then takes the sendmail route,
 * which pipes a complete MIME message to the program, or the compose-window route, which passes
 * the fields as arguments. Both routes start their program through RunProgram and turn its
 * ProgramRun into a result. A failure goes through fail, so the stored result and text match what
 * SendMail returns. Send adds the callbacks and runs them after that state is set.
 */
#include "mail/LocalMailProgram.h"
#include "mail/SendMethodLack.h"
#include "mail/SendingTexts.h"
#include "data/AttachmentSets.h"
#include "shared/GeneralRoutines.h"

#include <QEventLoop>
#include <algorithm>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Callers read the fields in a fixed order: started, then timedOut, then crashed and exitCode. A
// later field has meaning only when the earlier ones raise no objection.
struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    bool crashed = false;
    QString errorOutput;
};

// The seconds a program is given to finish (at least one).
int AllowedSeconds(int timeoutSeconds) { return qMax(1, timeoutSeconds); }

// Uses the same lower limit as the timer, so a setting of 0 is reported as the one second the
// program really had.
QString SecondsText(int timeoutSeconds)
{
    return CountOf(AllowedSeconds(timeoutSeconds), QStringLiteral("second"), QStringLiteral("seconds"));
}

// Runs a program with Input on its standard input and waits for its end
// without blocking the event loop (user input is held back meanwhile).
ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input,
                      int timeoutSeconds)
{
    ProgramRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Kept apart so that errorOutput can prefer what the program wrote as errors over its ordinary
    // output.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool finished = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // A program that fails to start emits no finished signal, so this is what ends the wait. Other
    // errors are passed over: a crash is followed by finished, and a failed write leaves the
    // program running.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            finished = true;
            loop.quit();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        run.timedOut = true;
        loop.quit();
    });
    process.start();
    timer.start(AllowedSeconds(timeoutSeconds) * 1000);
    // Written data is kept until the program runs; nothing happens to it
    // when the program cannot start.
    process.write(input);
    // The channel closes once the written data has gone out. A program that reads to the end of
    // its input, as sendmail does, would otherwise wait until the time limit.
    process.closeWriteChannel();
    // A start failure may be signalled before the loop runs, and a quit sent then would be lost;
    // the flag keeps exec from waiting out the whole limit. Timers and other events are still
    // delivered here, so other code can run during a send.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (run.timedOut) {
        // The kill makes the run look like a crash as well, which is why callers test timedOut
        // first. The wait of up to two seconds lets the process end before its object is
        // destroyed.
        process.kill();
        process.waitForFinished(2000);
    }
    run.started = process.error() != QProcess::FailedToStart;
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Some programs explain a failure on standard output only; that text is used when there is no
    // error output.
    if (run.errorOutput.isEmpty())
        run.errorOutput = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return run;
}

QList<MimeMailbox> Mailboxes(const QStringList &entries)
{
    QList<MimeMailbox> boxes;
    for (const QString &entry : entries) {
        // An entry with a blank address is dropped without an error. The others keep their order,
        // and duplicates stay.
        const QString address = ExtractAddressPart(entry).trimmed();
        if (address.isEmpty())
            continue;
        boxes << MimeMailbox{ExtractDisplayNamePart(entry), address};
    }
    return boxes;
}

QString Outcome(const ProgramRun &run)
{
    // The exit code means nothing after a crash, so it is not shown then. Exit code 75 with the
    // output "try later" gives "it ended with exit code 75: try later"; line breaks in the output
    // become spaces.
    QString text = run.crashed ? QStringLiteral("it stopped abnormally")
                               : QStringLiteral("it ended with exit code ") + QString::number(run.exitCode);
    if (!run.errorOutput.isEmpty())
        text += QStringLiteral(": ") + run.errorOutput.simplified();
    return text;
}

// Not owned: the list must live as long as it is set here.
const QStringList *g_sendmailFolders = nullptr;

} // namespace

void SetSendmailFolders(const QStringList *Folders) { g_sendmailFolders = Folders; }

QString FindSendmail()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
    // PATH wins over the folders. Qt takes an empty folder list to mean PATH, so pointing at an
    // empty list does not switch the search off.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("sendmail"),
                                              g_sendmailFolders ? *g_sendmailFolders
                                                                : QStringList{QStringLiteral("/usr/sbin"),
                                                                              QStringLiteral("/usr/lib")});
    return path;
}

LocalMailProgram::LocalMailProgram(QObject *owner) : QObject(owner) {}

void LocalMailProgram::Reset()
{
    // ShowDialog, TimeoutSeconds, the callbacks and the last result with its text keep their
    // values, so they carry over to the next message.
    Subject.clear();
    Body.clear();
    FromName.clear();
    FromAdress.clear();
    ReplyTo = MimeMailbox();
    CharSet.clear();
    Urgent = false;
    Recipients.clear();
    CopyTo.clear();
    BlindCopyTo.clear();
    AttachedFiles.clear();
    MessageIdLocalPart.clear();
    InReplyTo.clear();
    References.clear();
    Mailer.clear();
    ExtraHeaders.clear();
    ReadReceiptTo = MimeMailbox();
    TransferEncoding.clear();
    m_displayFileName.clear();
}

LocalMailProgramResult LocalMailProgram::fail(LocalMailProgramResult result, const QString &text)
{
    m_lastResult = result;
    m_lastErrorText = text;
    return result;
}

LocalMailProgramResult LocalMailProgram::SendMail()
{
    m_lastResult = LocalMailProgramResult::Sent;
    m_lastErrorText.clear();
    // The names are added before the checks, so a send that fails on an attachment has added them
    // too.
    for (const QString &file : AttachedFiles)
        m_displayFileName << QFileInfo(file).fileName();
    // All files are checked before a program is started, and the first bad one ends the send. A
    // folder counts as not found.
    for (const QString &file : AttachedFiles) {
        const QFileInfo info(file);
        if (!info.exists() || !info.isFile())
            return fail(LocalMailProgramResult::AttachmentNotFound, QStringLiteral("The attachment could not be found: ") + file);
        if (!info.isReadable())
            return fail(LocalMailProgramResult::AttachmentUnreadable, QStringLiteral("The attachment could not be read: ") + file);
    }
    return ShowDialog ? openComposeWindow() : sendThroughSendmail();
}

// sendmail reads the recipients from the headers (-t) and keeps lines of a
// lone dot (-i). The envelope sender is the reply's From, so that bounces
// come back to the user rather than to the local account; an address that
// could be read as an option or is no plain address is left out.
QStringList SendmailArguments(const QString &EnvelopeSender)
{
    QStringList args{QStringLiteral("-i")};
    const QString sender = EnvelopeSender.trimmed();
    // No shell is involved, but sendmail would still take a leading dash as an option. A sender
    // that fails the test leaves just "-i -t", and sendmail picks the envelope sender itself.
    const bool plain = !sender.isEmpty() && !sender.startsWith(QLatin1Char('-')) &&
                       sender.contains(QLatin1Char('@')) &&
                       std::none_of(sender.begin(), sender.end(), [](QChar c) {
                           return c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<') ||
                                  c == QLatin1Char('>');
                       });
    if (plain)
        args << QStringLiteral("-f") << sender;
    args << QStringLiteral("-t");
    return args;
}

LocalMailProgramResult LocalMailProgram::sendThroughSendmail()
{
    const QString program = FindSendmail();
    if (program.isEmpty())
        return fail(LocalMailProgramResult::Failed, SendingLackText(SendingLack::Sendmail));
    MimeMessageSpec spec;
    spec.From = MimeMailbox{FromName, FromAdress};
    spec.ReplyTo = ReplyTo;
    spec.To = Mailboxes(Recipients);
    spec.Cc = Mailboxes(CopyTo);
    spec.Bcc = Mailboxes(BlindCopyTo);
    spec.IncludeBccHeader = true;   // sendmail -t reads it and removes it
    spec.Subject = Subject;
    spec.Body = Body;
    spec.Charset = CharSet;
    spec.Urgent = Urgent;
    spec.UnixLineEnds = true;
    spec.MessageIdLocalPart = MessageIdLocalPart;
    spec.InReplyTo = InReplyTo;
    spec.References = References;
    spec.Mailer = Mailer;
    spec.ExtraHeaders = ExtraHeaders;
    spec.ReadReceiptTo = ReadReceiptTo;
    spec.TransferEncoding = TransferEncoding;
    for (const QString &file : AttachedFiles)
        spec.Attachments << MimeAttachment{file, false, QString(), AttachmentSentName(file)};
    QByteArray message;
    QString error;
    // The files passed SendMail's checks, but they can disappear or change before they are read
    // here. Nothing has been handed to sendmail yet at this point.
    if (!ComposeMimeMessage(spec, message, error))
        return fail(LocalMailProgramResult::AttachmentUnreadable, error);
    const ProgramRun run = RunProgram(program, SendmailArguments(FromAdress), message, TimeoutSeconds);
    if (!run.started)
        return fail(LocalMailProgramResult::Failed, QStringLiteral("The sendmail program could not be started: ") + program);
    if (run.timedOut)
        return fail(LocalMailProgramResult::Failed, QStringLiteral("The sendmail program did not finish within ") +
                                        SecondsText(TimeoutSeconds));
    // Only EX_TEMPFAIL asks for another try; any other exit code is sendmail's
    // final word on the message (a bad address, a message it cannot take).
    constexpr int exTempFail = 75;
    // A crash is tested first and counts as temporary, whatever the exit code. Exit code 75 gives
    // Failed, while 67, for example, gives Refused.
    if (run.crashed || run.exitCode != 0)
        return fail(run.crashed || run.exitCode == exTempFail ? LocalMailProgramResult::Failed
                                                              : LocalMailProgramResult::Refused,
                    QStringLiteral("The sendmail program did not accept the message (") + Outcome(run) +
                        QLatin1Char(')'));
    return LocalMailProgramResult::Sent;
}

LocalMailProgramResult LocalMailProgram::openComposeWindow()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return fail(LocalMailProgramResult::Failed, QStringLiteral("The program \"xdg-email\" that opens your e-mail software was "
                                                   "not found (package \"xdg-utils\")."));
    QStringList arguments;
    // Addresses go without their display names, one option for each. The sender, Reply-To, urgency
    // and extra headers are not passed on this route; the mail program uses its own account.
    for (const MimeMailbox &box : Mailboxes(CopyTo))
        arguments << QStringLiteral("--cc") << box.Address;
    for (const MimeMailbox &box : Mailboxes(BlindCopyTo))
        arguments << QStringLiteral("--bcc") << box.Address;
    arguments << QStringLiteral("--subject") << SanitizeHeaderText(Subject);
    arguments << QStringLiteral("--body") << Body;
    for (const QString &file : AttachedFiles)
        arguments << QStringLiteral("--attach") << file;
    for (const MimeMailbox &box : Mailboxes(Recipients))
        arguments << box.Address;
    const ProgramRun run = RunProgram(program, arguments, QByteArray(), TimeoutSeconds);
    if (!run.started)
        return fail(LocalMailProgramResult::Failed, QStringLiteral("Your e-mail software could not be opened (xdg-email)"));
    if (run.timedOut)
        return fail(LocalMailProgramResult::Failed, QStringLiteral("Your e-mail software did not answer within ") +
                                        SecondsText(TimeoutSeconds));
    // Exit code 2 is xdg-email's report of a missing file; other failures may pass, so none
    // becomes Refused here.
    if (run.crashed || run.exitCode != 0)
        return fail(run.exitCode == 2 ? LocalMailProgramResult::AttachmentNotFound : LocalMailProgramResult::Failed,
                    QStringLiteral("Your e-mail software did not take the message (") + Outcome(run) +
                        QLatin1Char(')'));
    // Sent means that xdg-email took the message, not that the user has sent it from the compose
    // window.
    return LocalMailProgramResult::Sent;
}

void LocalMailProgram::Send()
{
    const LocalMailProgramResult code = SendMail();
    if (code == LocalMailProgramResult::Sent) {
        // A callback that is not set is skipped, and the outcome can still be read from
        // LastResult.
        if (OnSuccess)
            OnSuccess(this);
    } else if (code == LocalMailProgramResult::UserAborted) {
        if (OnUserAbort)
            OnUserAbort(this);
    } else if (OnFailure) {
        OnFailure(this, code);
    }
}
