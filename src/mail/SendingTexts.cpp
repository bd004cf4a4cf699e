/*
 * Builds the short texts that go with sending and takes apart address texts and stored Outbox
 * errors. An error carries its state in its wording: some functions build a note, and others later
 * find it by its text to tell how the message waits or who has it. The writing and the searching
 * side must keep the same wording, or errors stored earlier are no longer recognized.
 */
#include "mail/SendingTexts.h"
#include "platform/FormatSettings.h"
#include "platform/MimeMessage.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shared/MailRecords.h"

QString SendMethodToName(int Code, const QString &Default)
{
    switch (Code) {
    case 1: return QStringLiteral("Local Mail Program");
    case 3: return QStringLiteral("Mail Account");
    case 4: return QStringLiteral("SMTP");
    case 5: return QStringLiteral("SMTP Server");
    default: return Default;
    }
}

QString GetCharsetParameter(const QString &CharSet)
{
    // A name that is not a short token would end the parameter or the line.
    if (CharSet.isEmpty() || CharSet == QLatin1String("-") || CharsetToken(CharSet).isEmpty())
        return QString();
    return QStringLiteral("; charset=\"") + CharsetToken(CharSet) + QLatin1Char('"');
}

QString CleanNamePart(const QString &S)
{
    return CleanDisplayName(S);
}

QString ExtractAddressPart(const QString &S)
{
    const int open = S.indexOf(QLatin1Char('<'));
    if (open < 0)
        return S;
    QString result = S;
    result.remove(QLatin1Char('>'));
    // The position is looked up anew, since removing a ">" that stood before the "<" shifts it.
    // "Ann <box>" becomes "Ann <box", the "<" is at 4, five characters go and "box" is left.
    result.remove(0, result.indexOf(QLatin1Char('<')) + 1);
    return Trim(result);
}

QString ExtractDisplayNamePart(const QString &S)
{
    const int open = S.indexOf(QLatin1Char('<'));
    return CleanNamePart(open < 0 ? S : S.left(open));
}

QString SentWithWarningHeading() { return QStringLiteral("Sent, but with a warning"); }

// ---------------------------------------------------------------------------
// How a failed Outbox message waits

namespace {
const QString NextAttemptHead = QStringLiteral(" (next attempt after ");
} // namespace

QString NextAttemptNote(SerialDateTime When) { return NextAttemptHead + DateTimeToStr(When) + QLatin1Char(')'); }

QString RefusedForGoodNote()
{
    return QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings "
                          "are changed)");
}

bool RefusedForGood(const QString &LastError)
{
    // The note starts with a space, which trimming takes from an error made of the note alone, so
    // both sides are compared trimmed.
    const QString error = LastError.trimmed();
    // Errors stored before the note named the sending settings keep their
    // shorter note.
    return error.endsWith(RefusedForGoodNote().trimmed()) ||
           error.endsWith(QLatin1String("(not tried again until the message is edited or queued anew)"));
}

QString WithoutRefusedForGoodNote(const QString &LastError)
{
    const QString error = LastError.trimmed();
    if (!RefusedForGood(error))
        return LastError;
    // Searches for the beginning that the long and the short note share, so either is cut.
    return error.left(error.lastIndexOf(QStringLiteral(" (not tried again until"))).trimmed();
}

namespace {
const QString AlreadyDeliveredHead = QStringLiteral(". Already delivered to: ");
} // namespace

QString AlreadyDeliveredNote(const QStringList &Addresses)
{
    return AlreadyDeliveredHead + Addresses.join(QStringLiteral(", ")) + QStringLiteral(", who will not receive it twice");
}

bool PartlyDelivered(const QString &LastError) { return LastError.contains(AlreadyDeliveredHead); }

QString OutboxErrorShown(const QString &LastError)
{
    const QString error = LastError.trimmed();
    // For "Timeout (next attempt after ...)" this is 7, and left(7) gives back "Timeout".
    const int note = int(error.lastIndexOf(NextAttemptHead));
    if (note < 0 || !error.endsWith(QLatin1Char(')')))
        return error;
    // Tested first, so a pause is the reason shown when automatic sending is off as well.
    if (Options().PauseMessageSending)
        return error.left(note) + QStringLiteral(" (sending is paused: it waits until you click Send Messages)");
    if (!Options().chkAutoSend)
        return error.left(note) +
               QStringLiteral(" (automatic sending is off: it waits until you click Send Messages)");
    return error;
}
