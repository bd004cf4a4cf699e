/*
 * Checks that mail handed to programs on the computer, sendmail without a window and xdg-email
 * with one, arrives with the right arguments, headers and parts, and that failures are reported in
 * the right words. Shell scripts stand in for both programs. A test sends through theSendingModule
 * or a LocalMailProgram of its own, the script writes what it received to the capture folder, and
 * Args and Input read it back for comparison. PATH, Options() and the sending module are shared by
 * the whole process, so SetUp prepares them and TearDown resets them around each test. The files
 * that make a script fail or hang must exist before the send they are to affect.
 */
#include "SendTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "SendmailPlace.h"
#include "FixedClock.h"
#include "mail/LocalMailProgram.h"
#include "mail/SendMethodLack.h"
#include "mail/SendingModule.h"
#include "settings/LiveSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts capturing "sendmail" and "xdg-email" scripts first on PATH. Each call
// leaves its arguments (one a line) and its standard input in the capture
// folder; the exit code comes from the file "exit" there (0 when missing).
// With a file "hang" there, the script does not end by itself.
class LocalMailProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.path() + QStringLiteral("/bin");
        capture = dir.path() + QStringLiteral("/capture");
        QDir().mkpath(bin);
        QDir().mkpath(capture);
        for (const char *name : {"sendmail", "xdg-email"}) {
            const QString path = bin + QLatin1Char('/') + QString::fromLatin1(name);
            QFile script(path);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // The call number is one more than the count of this program's args files, so the
            // first call writes "sendmail-args-1" and the second "sendmail-args-2", while
            // xdg-email counts separately. Standard input is read to its end before the script
            // hangs or fails, so the sender can hand over the whole message in those cases too.
            // "exec" turns the shell itself into sleep, so stopping the started process leaves no
            // child running. The redirections send the stderr file's text to the script's standard
            // error and drop cat's own complaint when that file is missing.
            script.write(QStringLiteral("#!/bin/sh\n"
                                        "dir='%1'\n"
                                        "n=$(ls \"$dir\" | grep -c '^%2-args') ; n=$((n+1))\n"
                                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/%2-args-$n\"\n"
                                        "cat > \"$dir/%2-input-$n\"\n"
                                        "if [ -f \"$dir/hang\" ]; then exec sleep 600; fi\n"
                                        "if [ -f \"$dir/exit\" ]; then cat \"$dir/stderr\" >&2 2>/dev/null; "
                                        "exit $(cat \"$dir/exit\"); fi\n"
                                        "exit 0\n")
                             .arg(capture, QString::fromLatin1(name))
                             .toUtf8());
            script.close();
            // A file written through QFile is not executable by itself; without ExeOwner the
            // script could not be started as a program.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        oldPath = qgetenv("PATH");
        // The script folder is put in front of the old PATH instead of replacing it: the scripts
        // win over installed programs of the same names, yet still find ls, grep, cat and sleep
        // themselves.
        qputenv("PATH", bin.toUtf8() + ':' + oldPath);
        Options() = LiveSettings();
        // Tests that expect a failure rely on this being off: they look for the error in LastError
        // and the log and expect the prompter to stay unused.
        Options().AlwaysShowSendingErrors = false;
        CreateMailSendModule();
    }
    // Runs before the fixture's members are destroyed, so the sending module is gone before
    // services, prompter and the temporary folder are. Options go back to their defaults so that
    // no setting of one test reaches the next.
    void TearDown() override
    {
        FreeMailSendModule();
        qputenv("PATH", oldPath);
        Options() = LiveSettings();
    }

    // Makes every later call of either script end with this code and text, since both read the
    // same two files and nothing removes them within a test. Call it after the sends that should
    // succeed. The files are closed, and so fully written, when the function returns.
    void FailWith(int code, const QByteArray &stderrText)
    {
        QFile e(capture + QStringLiteral("/exit"));
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(QByteArray::number(code));
        QFile s(capture + QStringLiteral("/stderr"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(stderrText);
    }

    // Arguments of the n-th call of the program, counted from 1. The marker "<not called>" keeps a
    // call that never happened apart from one without arguments, which gives an empty list. The
    // capture holds one line per argument, so an argument with a line break comes back as several
    // entries and an empty one is lost.
    QStringList Args(const QString &program, int n = 1) const
    {
        QFile f(capture + QStringLiteral("/%1-args-%2").arg(program).arg(n));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not called>")};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Standard input of the n-th call, as raw bytes so that line endings and encodings can be
    // checked. A missing capture gives an empty array, the same as a call with no input; use Args
    // to tell the two apart.
    QByteArray Input(const QString &program, int n = 1) const
    {
        QFile f(capture + QStringLiteral("/%1-input-%2").arg(program).arg(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString File(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }

    // Declared first and therefore destroyed last: the folder with the scripts, captures and
    // attachments outlives the other members.
    QTemporaryDir dir;
    QString bin, capture;
    QByteArray oldPath;
    TestAppServices services;
    ScriptedPrompter prompter;
};

TEST_F(LocalMailProgramTest, TheMessageGoesToSendmailWithItsRecipientsInTheHeaders)
{
    const QString doc = File(QStringLiteral("notes.txt"), "some notes\n");
    const QString img = File(QStringLiteral("pic.jpg"), "\xff\xd8\xff jpeg");
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("Status report"), QStringLiteral("<p>html</p>"),
                                       QStringLiteral("Plain text body"), true, QStringLiteral("utf-8"), false);
    // The sender is left empty here, which is why the expected arguments below hold no "-f".
    ASSERT_TRUE(theSendingModule->SendMessage({QStringLiteral("Bob <bob@example.org>")}, {QStringLiteral("carol@example.org")},
                                        {QStringLiteral("dave@example.org")}, msg,
                                        {doc, MakeCidReference(img, true, QStringLiteral("pic1"))}, SmtpAddress(),
                                        false, smLocalMailProgram, false))
        << theSendingModule->LastError.toStdString();

    // "-t" makes sendmail take the recipients from the headers, so none stand on the command line;
    // "-i" keeps a line with a single dot from ending the message early.
    EXPECT_EQ(Args(QStringLiteral("sendmail")), (QStringList{QStringLiteral("-i"), QStringLiteral("-t")}));
    const QByteArray input = Input(QStringLiteral("sendmail"));
    // A program reading a message from standard input expects the local line ending, LF alone,
    // unlike the CRLF of SMTP.
    EXPECT_FALSE(input.contains('\r'));
    const ParsedMessage m = ParseMessage(input);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.subject, QStringLiteral("Status report"));
    // The recipients keep their names, as on the SMTP road.
    EXPECT_EQ(m.to, QStringLiteral("Bob <bob@example.org>"));
    EXPECT_EQ(m.cc, QStringLiteral("carol@example.org"));
    // The Bcc line has to be in the input: with "-t" it is the only way sendmail learns of dave.
    EXPECT_EQ(m.bcc, QStringLiteral("dave@example.org"));
    // Plain text only; an embedded image's reference is resolved to its file.
    const ParsedPart *text = m.body.Find(QStringLiteral("text/plain"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, QStringLiteral("Plain text body"));
    // A fatal check, because the lines below index into the list: the two files must follow as
    // children 1 and 2, in the order they were passed.
    ASSERT_EQ(m.body.children.size(), 3);
    EXPECT_EQ(m.body.children[1].fileName, QStringLiteral("notes.txt"));
    EXPECT_EQ(m.body.children[2].fileName, QStringLiteral("pic.jpg"));
    // The bytes 0xff and 0xd8 are not valid UTF-8, so this would fail if the attachment were
    // treated as text anywhere on the way.
    EXPECT_EQ(m.body.children[2].content, QByteArray("\xff\xd8\xff jpeg"));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] Adding BCC Recipient: dave@example.org")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SEND OK")));
}

// A record sent again (after a crash between the hand-over and its filing)
// carries the Message-ID of its first copy on this road too.
TEST_F(LocalMailProgramTest, TheRecordsMessageIdIsKeptOnTheSendmailRoad)
{
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("Order"), QString(), QStringLiteral("Body"), false,
                                       QStringLiteral("utf-8"), false);
    for (int i = 0; i < 2; ++i) {
        // Set again before each send, so the test does not depend on whether the value lasts
        // beyond one.
        theSendingModule->MessageIdLocalPart = QStringLiteral("a1b2c3d4");
        ASSERT_TRUE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {},
                                            MakeSmtpAddress(QStringLiteral("ann@shop.example"), QString()), false,
                                            smLocalMailProgram, false))
            << theSendingModule->LastError.toStdString();
    }
    const QByteArray first = Input(QStringLiteral("sendmail"), 1);
    const QByteArray second = Input(QStringLiteral("sendmail"), 2);
    // Finds the header at the start of any line, in any case, and captures the id with its angle
    // brackets. The class excludes line breaks, so a match cannot run on into the next header.
    const QRegularExpression id(QStringLiteral("(?im)^Message-ID: *(<[^>\r\n]+>)"));
    const QString firstId = id.match(QString::fromUtf8(first)).captured(1);
    // This also guards the comparison below: if neither message had an id, both captures would be
    // empty and therefore equal. The part after the "@" is left open.
    EXPECT_TRUE(firstId.startsWith(QStringLiteral("<a1b2c3d4@"))) << first.toStdString();
    EXPECT_EQ(id.match(QString::fromUtf8(second)).captured(1), firstId);
}

// The envelope sender is the reply's own From, so that a bounce comes back to
// the user and not to the computer's local account; something that is no
// plain address (or could be read as an option) is never handed over.
TEST_F(LocalMailProgramTest, TheEnvelopeSenderIsTheRepliesFromAddress)
{
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("Order"), QString(), QStringLiteral("Body"), false,
                                                    QStringLiteral("utf-8"), false);
    // The spaces around the address are deliberate: they must be trimmed before it becomes an
    // argument, and the name "Ann" must not appear there.
    ASSERT_TRUE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {},
                                              MakeSmtpAddress(QStringLiteral(" ann@shop.example "), QStringLiteral("Ann")),
                                              false, smLocalMailProgram, false))
        << theSendingModule->LastError.toStdString();
    EXPECT_EQ(Args(QStringLiteral("sendmail")),
              (QStringList{QStringLiteral("-i"), QStringLiteral("-f"), QStringLiteral("ann@shop.example"),
                           QStringLiteral("-t")}));
    EXPECT_TRUE(ParseMessage(Input(QStringLiteral("sendmail"))).from.contains(QStringLiteral("ann@shop.example")));

    // Each refused sender breaks one rule: it is empty, starts with a dash although it has an "@",
    // holds a space, comes in angle brackets, holds a line break, or has no "@".
    const struct {
        const char *sender;
        bool passed;
    } cases[] = {
        {"help@shop.example", true},
        {"", false},
        {"-oQ/tmp@x.example", false},
        {"ann smith@shop.example", false},
        {"<ann@shop.example>", false},
        {"ann@shop.example\n-C/etc/x", false},
        {"no-at-sign", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sender);
        const QString sender = QString::fromUtf8(c.sender);
        // Asked directly, without a send. For a refused sender the list must still begin with "-i"
        // and end with "-t", so the message can go out without an envelope sender.
        const QStringList args = SendmailArguments(sender);
        EXPECT_EQ(args.first(), QStringLiteral("-i"));
        EXPECT_EQ(args.last(), QStringLiteral("-t"));
        EXPECT_EQ(args.contains(QStringLiteral("-f")), c.passed);
        // Only looked up when "-f" is expected: for a refused sender indexOf gives -1, and at(0)
        // would then compare the sender with "-i".
        if (c.passed) {
            EXPECT_EQ(args.at(args.indexOf(QStringLiteral("-f")) + 1), sender);
        }
    }
}

TEST_F(LocalMailProgramTest, ANonZeroExitIsAFailureWithItsText)
{
    FailWith(75, "sendmail: cannot connect to relay");
    EXPECT_FALSE(theSendingModule->SendLocalMailProgramText(false, QStringLiteral("bob@example.org"), QStringLiteral("S"),
                                          QStringLiteral("B"), {}, false));
    EXPECT_EQ(theSendingModule->LastError, QStringLiteral("The sendmail program did not accept the message (it ended with "
                                                    "exit code 75: sendmail: cannot connect to relay)"));
    // The caller learns of the failure from the return value and LastError, and the log keeps it;
    // the user is not interrupted.
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_TRUE(services.logContains(QStringLiteral("[MAPISend] Send Error:The sendmail program did not accept")));
}

// A mail program that does not finish in the time it was given is stopped,
// and the failure says how long that was.
TEST_F(LocalMailProgramTest, AProgramThatDoesNotFinishIsStoppedAndItsTimeNamed)
{
    // Only the file's existence counts, so it is empty. Both scripts look for it, which lets the
    // case with a window hang as well.
    WriteTestFile(capture + QStringLiteral("/hang"), "");
    // One second and two seconds cover the singular and the plural of the text. With a window the
    // program is xdg-email, and the wording speaks of the user's e-mail software instead of
    // sendmail. The three waits add up to about four seconds.
    const struct {
        bool window;
        int seconds;
        const char *text;
    } cases[] = {
        {false, 1, "The sendmail program did not finish within 1 second"},
        {false, 2, "The sendmail program did not finish within 2 seconds"},
        {true, 1, "Your e-mail software did not answer within 1 second"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case, since Recipients is appended to and would otherwise grow
        // from case to case.
        LocalMailProgram mailProgram;
        mailProgram.Subject = QStringLiteral("Order");
        mailProgram.Body = QStringLiteral("Body");
        mailProgram.Recipients << QStringLiteral("bob@example.org");
        mailProgram.ShowDialog = c.window;
        mailProgram.TimeoutSeconds = c.seconds;
        EXPECT_TRUE(mailProgram.SendMail() == LocalMailProgramResult::Failed);
        EXPECT_EQ(mailProgram.LastErrorText(), QString::fromLatin1(c.text));
    }
}

// A send whose method lacks what it needs says what, in the words the
// Options use when the method is chosen, and sends nothing: the local mail
// program without a sendmail program, SMTP without a server.
TEST_F(LocalMailProgramTest, ASendWhoseMethodLacksWhatItNeedsSaysWhat)
{
    const OutgoingMessage message = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("help@shop.example"), QString());
    const struct {
        int method;
        SendingLack lack;
        const char *text;
    } cases[] = {
        {smLocalMailProgram, SendingLack::Sendmail,
         "No sendmail program was found on this computer.  Install a mail transfer agent (for example the package "
         "\"msmtp-mta\")."},
        {smSMTP, SendingLack::SmtpServer, "No SMTP server is set for sending (Tools>Options, Sending, Settings...)."},
    };
    // SetUp has put a sendmail script first on PATH, so this object is what makes the search come
    // up empty. It is a named local and so lives to the end of the test, across both cases.
    const SendmailPlace none(false);
    // Cleared explicitly, so that the SMTP case does not hang on what the default settings hold.
    Options().SmtpServer.Server.clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        // Three places have to agree for each method: the check made beforehand, the text for its
        // result, and the error a real attempt leaves in LastError.
        EXPECT_EQ(SendMethodLack(c.method), c.lack);
        EXPECT_EQ(SendingLackText(c.lack), QString::fromUtf8(c.text));
        EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, message, {}, sender, false,
                                             c.method, false));
        EXPECT_EQ(theSendingModule->LastError, QString::fromUtf8(c.text));
    }
    // Looked at once after both cases: the first call would have left capture 1, whichever case
    // made it.
    EXPECT_EQ(Args(QStringLiteral("sendmail")), QStringList{QStringLiteral("<not called>")});
}

TEST_F(LocalMailProgramTest, TheMailProgramsWindowOpensThroughXdgEmail)
{
    // The space in the name shows that the path travels as one argument and is not split by a
    // shell.
    const QString doc = File(QStringLiteral("a b.txt"), "x");
    LocalMailProgram mailProgram;
    mailProgram.Subject = QStringLiteral("Problem report");
    mailProgram.Body = QStringLiteral("Line 1\nLine 2");
    mailProgram.Recipients << QStringLiteral("support@example.com");
    mailProgram.CopyTo << QStringLiteral("Ann <ann@example.com>");
    mailProgram.BlindCopyTo << QStringLiteral("log@example.com");
    mailProgram.AttachedFiles << doc;
    mailProgram.ShowDialog = true;
    int successes = 0;
    mailProgram.OnSuccess = [&successes](LocalMailProgram *) { ++successes; };
    mailProgram.Send();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Args(QStringLiteral("xdg-email")),
              (QStringList{QStringLiteral("--cc"), QStringLiteral("ann@example.com"), QStringLiteral("--bcc"),
                           QStringLiteral("log@example.com"), QStringLiteral("--subject"),
                           QStringLiteral("Problem report"), QStringLiteral("--body"), QStringLiteral("Line 1"),
                           QStringLiteral("Line 2"), QStringLiteral("--attach"), doc,
                           QStringLiteral("support@example.com")}));
    EXPECT_EQ(Args(QStringLiteral("sendmail")), QStringList{QStringLiteral("<not called>")});

    // From here on the scripts fail. The same object is sent a second time with its fields
    // unchanged, so only the exit code differs from the successful call.
    FailWith(4, "");
    // Starts as Sent, so that Failed can only come from the callback having run.
    LocalMailProgramResult errorCode = LocalMailProgramResult::Sent;
    mailProgram.OnFailure = [&errorCode](LocalMailProgram *, LocalMailProgramResult code) { errorCode = code; };
    mailProgram.Send();
    EXPECT_TRUE(errorCode == LocalMailProgramResult::Failed);
    EXPECT_TRUE(mailProgram.LastErrorText().contains(QLatin1String("exit code 4")));
}

TEST_F(LocalMailProgramTest, AMissingAttachmentStopsTheSendAndNamesTheFile)
{
    // The folder exists but the file is never created, so the path is well formed and only the
    // file is missing.
    const QString missing = dir.path() + QStringLiteral("/gone.pdf");
    EXPECT_FALSE(theSendingModule->SendLocalMailProgramText(false, QStringLiteral("bob@example.org"), QStringLiteral("S"),
                                          QStringLiteral("B"), {missing}, false));
    EXPECT_EQ(theSendingModule->LastError, QStringLiteral("The attachment could not be found: ") + missing);
    // The attachment must be checked before sendmail is started, or a message without its file
    // could already be on its way.
    EXPECT_EQ(Args(QStringLiteral("sendmail")), QStringList{QStringLiteral("<not called>")});

    // The same failure one level down. Here it has a result of its own, AttachmentNotFound, apart
    // from the general Failed, and the callback and LastResult must both report it.
    LocalMailProgram mailProgram;
    mailProgram.ShowDialog = false;
    mailProgram.Recipients << QStringLiteral("bob@example.org");
    mailProgram.AttachedFiles << missing;
    LocalMailProgramResult failed = LocalMailProgramResult::Sent;
    bool succeeded = false;
    mailProgram.OnFailure = [&failed](LocalMailProgram *, LocalMailProgramResult code) { failed = code; };
    mailProgram.OnSuccess = [&succeeded](LocalMailProgram *) { succeeded = true; };
    mailProgram.Send();
    EXPECT_TRUE(failed == LocalMailProgramResult::AttachmentNotFound);
    EXPECT_TRUE(mailProgram.LastResult() == LocalMailProgramResult::AttachmentNotFound);
    EXPECT_FALSE(succeeded);
}

TEST_F(LocalMailProgramTest, DisplayFileNamesGrowUntilReset)
{
    const QString doc = File(QStringLiteral("one.txt"), "1");
    LocalMailProgram mailProgram;
    mailProgram.ShowDialog = false;
    mailProgram.Recipients << QStringLiteral("bob@example.org");
    mailProgram.AttachedFiles << doc;
    EXPECT_TRUE(mailProgram.SendMail() == LocalMailProgramResult::Sent);
    // Sent again without a Reset: each send adds the attachment's name once more, so one attached
    // file gives two display names after two sends.
    EXPECT_TRUE(mailProgram.SendMail() == LocalMailProgramResult::Sent);
    EXPECT_EQ(mailProgram.DisplayFileName(), (QStringList{QStringLiteral("one.txt"), QStringLiteral("one.txt")}));
    // Reset empties the inputs as well as the collected names, so recipients and attachments have
    // to be filled in again before the object can be reused.
    mailProgram.Reset();
    EXPECT_TRUE(mailProgram.DisplayFileName().isEmpty());
    EXPECT_TRUE(mailProgram.Recipients.isEmpty());
    EXPECT_TRUE(mailProgram.AttachedFiles.isEmpty());
}

// A reply handed to sendmail carries its threading headers too.
TEST_F(LocalMailProgramTest, AReplyIsThreadedOnTheSendmailRoad)
{
    OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("RE: Order"), QString(), QStringLiteral("Body"), false,
                                 QStringLiteral("utf-8"), false);
    msg.Threading = ThreadOfThreeMessages();
    ASSERT_TRUE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {},
                                        MakeSmtpAddress(QStringLiteral("ann@shop.example"), QString()), false, smLocalMailProgram,
                                        false))
        << theSendingModule->LastError.toStdString();
    const WireThreading wire = ThreadingOnTheWire(Input(QStringLiteral("sendmail")));
    EXPECT_EQ(wire.inReplyTo, msg.Threading.InReplyTo);
    // The list is joined with single spaces, the form in which a References header holds several
    // ids on the wire.
    EXPECT_EQ(wire.references, msg.Threading.References.join(QLatin1Char(' ')));
    // 78 characters is the line length RFC 5322 recommends as a limit, so a References header with
    // several ids has to be folded rather than written as one long line.
    EXPECT_LE(wire.longestHeaderLine, 78);
}

// A reply handed to sendmail carries the headers the SMTP road's messages
// carry (sender, recipients with their names, X-Mailer and what the mail
// agent adds, read receipt, encoding): the headers of the two roads match but
// for the Bcc line, which only sendmail reads (and removes).
TEST_F(LocalMailProgramTest, AReplyCarriesTheHeadersOfTheSmtpRoad)
{
    // Holds the time still while both roads send, because the headers are compared by value below
    // and one that carries the time would otherwise differ between the two messages. It must stay
    // alive for the whole loop.
    FixedClock clock(2024, 3, 5, 9, 30, 0);
    ScriptedSmtpServer server;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  server.Port());
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("help@shop.example"), QStringLiteral("Shop Help"));
    OutgoingMessage plain = MakeOutgoingMessage(QStringLiteral("RE: Order"), QString(), QStringLiteral("It is on its way."),
                                                false, QString(), false);
    plain.Threading = ThreadOfThreeMessages();
    const OutgoingMessage urgent = MakeOutgoingMessage(QStringLiteral("Rückruf"), QString(), QStringLiteral("Grüße"),
                                                       false, QStringLiteral("iso-8859-1"), true);
    const struct {
        const char *name;
        OutgoingMessage message;
        const char *mailer;
        bool readReceipt;
        const char *encoding;
        QStringList to, cc, bcc;
    } cases[] = {
        {"a plain reply in a thread", plain, "Vandor Relay 1.0", false, "", {QStringLiteral("Bob Stone <bob@example.org>")},
         {QStringLiteral("carol@example.org")}, {}},
        {"an urgent one in Latin-1 as Outlook, with a receipt and a blind copy", urgent,
         "Microsoft Office Outlook, Build 11.0.5510", true, "quoted-printable",
         {QStringLiteral("bob@example.org"), QStringLiteral("\"Müller, Eva\" <eva@example.org>")},
         {QStringLiteral("Carol <carol@example.org>")}, {QStringLiteral("Dave <dave@example.org>")}},
        {"a plain one without a mailer", plain, "", false, "", {QStringLiteral("Bob <bob@example.org>")}, {}, {}},
    };
    // Number of the sendmail capture to read. Each case calls sendmail exactly once, so cases one,
    // two and three read captures 1, 2 and 3.
    int handed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        theSendingModule->MailAgent = QString::fromUtf8(c.mailer);
        Options().ReadReceipt = c.readReceipt;
        Options().OverrideContentTransferEncoding = QString::fromUtf8(c.encoding);
        for (const int method : {smSMTP, smLocalMailProgram}) {
            // Both roads get the same local part, so that their Message-ID headers can be compared
            // like the others.
            theSendingModule->MessageIdLocalPart = QStringLiteral("reply.42");
            ASSERT_TRUE(theSendingModule->SendMessage(c.to, c.cc, c.bcc, c.message, {}, sender, false, method, false))
                << theSendingModule->LastError.toStdString();
        }
        // The server keeps the messages of all cases, so the one just sent is the last.
        const ParsedMessage smtp = ParseMessage(server.Messages().last());
        const ParsedMessage local = ParseMessage(Input(QStringLiteral("sendmail"), ++handed));
        ASSERT_TRUE(smtp.ok && local.ok);
        EXPECT_EQ(local.from, QStringLiteral("Shop Help <help@shop.example>"));
        EXPECT_EQ(local.to, smtp.to);
        EXPECT_EQ(local.headers.contains(QStringLiteral("x-mailer")), *c.mailer != 0);
        EXPECT_EQ(local.headers.contains(QStringLiteral("disposition-notification-to")), c.readReceipt);
        // Header names in lower case and sorted, so that neither case nor order matters. Repeated
        // names stay in the list, so a header written twice on one road only is noticed.
        const auto names = [](const ParsedMessage &m) {
            QStringList list;
            for (const QString &name : m.headerNames)
                if (name.compare(QLatin1String("Bcc"), Qt::CaseInsensitive) != 0)
                    list << name.toLower();
            list.sort();
            return list;
        };
        const QStringList localNames = names(local);
        // Equal name lists let the loop below go through the names of one message only: a header
        // present on just the SMTP road already fails here.
        EXPECT_EQ(localNames, names(smtp));
        // (folded at the same places; sendmail's lines end in LF alone)
        for (const QString &name : localNames)
            EXPECT_EQ(local.headers.value(name).simplified(), smtp.headers.value(name).simplified())
                << name.toStdString();
        // Bcc was left out of the name lists, so it is checked separately: the line is there when
        // the case has blind copies, as in the second one, and otherwise absent.
        EXPECT_EQ(local.headers.contains(QStringLiteral("bcc")), !c.bcc.isEmpty());
    }
}

} // namespace
