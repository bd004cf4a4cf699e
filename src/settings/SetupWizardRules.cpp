/*
 * Turns the wizard's choices into stored retrieval and sending codes, the codes into a string of
 * page digits, and that string into positions and page steps. The chosen-code functions translate
 * the choices literally; SetupWizardRetrieveCode and SetupWizardSendCode first replace choices
 * that do not fit the e-mail software, and the page sequence is built from their results. The
 * other functions build or take apart greeting and signature texts and look for mail software on
 * the system. No state is kept here: results come from the arguments, the live settings, the
 * registry, the environment and the disk.
 */
#include "settings/SetupWizardRules.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include <QDir>
#include <QFileInfo>

int SetupWizardEmailSoftware(int stored, int retrieveMethod, int sendMethod, int detected)
{
    // The mail account is tested first, so it wins a mixed set-up: retrieval from a local Maildir
    // with sending through the mail account gives 1, not 5.
    if (retrieveMethod == StoredRetrievalMethod(RetrievalMethod::ImapAccount) || sendMethod == smMailAccount)
        return 1;
    if (retrieveMethod == StoredRetrievalMethod(RetrievalMethod::LocalMaildir) || sendMethod == smLocalMailProgram)
        return 5;
    // A stored 0 is a real choice (no e-mail software) and is kept; a negative value falls back to
    // what was detected.
    return stored >= 0 ? stored : detected;
}

namespace {
int RoadCode(SetupWizardRoad road, int noneCode, int serverCode, int softwareCode)
{
    return road == SetupWizardRoad::None ? noneCode : road == SetupWizardRoad::Server ? serverCode : softwareCode;
}
}

int SetupWizardChosenRetrieveCode(const SetupWizardChoices &Choices)
{
    // Software other than 1 maps to the Maildir, even 0. SetupWizardRetrieveCode therefore handles
    // 0 before it calls this.
    return RoadCode(Choices.Retrieve, StoredRetrievalMethod(RetrievalMethod::NotSpecified),
                    StoredRetrievalMethod(RetrievalMethod::Pop3),
                    StoredRetrievalMethod(Choices.EmailSoftware == 1 ? RetrievalMethod::ImapAccount
                                                                     : RetrievalMethod::LocalMaildir));
}

int SetupWizardChosenSendCode(const SetupWizardChoices &Choices)
{
    return RoadCode(Choices.Send, smNotSpecified, smSMTP,
                    Choices.EmailSoftware == 1 ? smMailAccount : smLocalMailProgram);
}

bool SetupWizardRetrieveNowhereShown(const SetupWizardChoices &Choices)
{
    // RetrieveNowhereSoftware is 0 when the stored settings retrieve, so with software 1 or 5 the
    // second test then fails and the choice is hidden.
    return Choices.EmailSoftware == 0 || Choices.EmailSoftware == Choices.RetrieveNowhereSoftware;
}

int SetupWizardRetrieveCode(const SetupWizardChoices &Choices)
{
    // This must come before the literal translation, which would answer LocalMaildir for software
    // 0.
    if (Choices.EmailSoftware == 0 && Choices.Retrieve == SetupWizardRoad::Software)
        return StoredRetrievalMethod(RetrievalMethod::Pop3);
    if (Choices.Retrieve == SetupWizardRoad::None && !SetupWizardRetrieveNowhereShown(Choices)) {
        // The change is made on a copy, so the caller's choice survives if the software is changed
        // back. With software 5, None and RetrieveNowhereSoftware 0 the result is LocalMaildir;
        // with RetrieveNowhereSoftware 5 it stays NotSpecified.
        SetupWizardChoices software = Choices;
        software.Retrieve = SetupWizardRoad::Software;
        return SetupWizardChosenRetrieveCode(software);
    }
    return SetupWizardChosenRetrieveCode(Choices);
}

int SetupWizardSendCode(const SetupWizardChoices &Choices)
{
    const int software = Choices.EmailSoftware;
    // Sending has no counterpart to RetrieveNowhereSoftware: with e-mail software set, None gives
    // way to that software.
    if (software != 0 && Choices.Send == SetupWizardRoad::None)
        return software == 1 ? smMailAccount : smLocalMailProgram;
    if (software == 0 && Choices.Send == SetupWizardRoad::Software)
        return smSMTP;
    const int code = SetupWizardChosenSendCode(Choices);
    // By now smNotSpecified can only mean no e-mail software and None. On a first run with POP
    // retrieval this gives "012356789A", ten steps; once the sending page was entered, a None left
    // there stands and the 7 drops out.
    if (Choices.FirstRun && !Choices.SendPageEntered && code == smNotSpecified &&
        SetupWizardRetrieveCode(Choices) == StoredRetrievalMethod(RetrievalMethod::Pop3))
        return smSMTP;
    return code;
}

QString SetupWizardPageSequence(const SetupWizardChoices &Choices)
{
    return SetupWizardPageSequence(Choices.FirstRun, SetupWizardRetrieveCode(Choices), SetupWizardSendCode(Choices));
}

QString SetupWizardPageSequence(bool firstRun, int retrieveCode, int sendCode)
{
    QString s = firstRun ? QStringLiteral("0") : QString();
    s += QStringLiteral("123");
    // At most one retrieval page is added, and none for NotSpecified. The order of the string is
    // the order of the walk, not of the page indexes: page 11 ("B") comes straight after page 3.
    if (retrieveCode == StoredRetrievalMethod(RetrievalMethod::ImapAccount))
        s += QLatin1Char('4');
    else if (retrieveCode == StoredRetrievalMethod(RetrievalMethod::LocalMaildir))
        s += QLatin1Char('B');
    else if (retrieveCode == StoredRetrievalMethod(RetrievalMethod::Pop3))
        s += QLatin1Char('5');
    s += QLatin1Char('6');
    if (sendCode == smSMTP)
        s += QLatin1Char('7');
    s += QStringLiteral("89A");
    return s;
}

namespace {
// The upper case matters because the digit is searched for case-sensitively: page 11 is "B" in the
// sequence, while QString::number gives "b".
QChar PageDigit(int page) { return QString::number(page, 16).toUpper().at(0); }
}

int SetupWizardPosition(const QString &sequence, int page)
{
    // Page 16 would be "10" in hexadecimal, and its first digit would be mistaken for page 1.
    if (page < 0 || page >= 16)
        return 1;
    const int at = sequence.indexOf(PageDigit(page));
    return at < 0 ? 1 : at + 1;
}

int SetupWizardNextPageIndex(const QString &sequence, int page, int step)
{
    // In "12356789A", page 3 is at position 3, so step +1 reads the fourth digit and gives page 5.
    // Page 10 is at position 9, and +1 passes the end and gives 99. A page missing from the
    // sequence counts as position 1.
    const int position = SetupWizardPosition(sequence, page) + step;
    if (position < 1)
        return -1;
    if (position > sequence.size())
        return 99;
    bool ok = false;
    const int next = QString(sequence.at(position - 1)).toInt(&ok, 16);
    return ok ? next : -1;
}

bool SetupWizardIsRetrievalFolder(const QString &folder, const QString &retrieval)
{
    const QString inbox = QStringLiteral("INBOX");
    const QString from = retrieval.isEmpty() ? inbox : retrieval;
    // Names other than the Inbox must match exactly, letter case included.
    if (from.compare(inbox, Qt::CaseInsensitive) == 0)
        return folder.compare(inbox, Qt::CaseInsensitive) == 0;
    return folder == from;
}

namespace {

const QString kFirstNameCondition = QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%");
const QString kLastNameCondition = QStringLiteral("%CONDITION:MESSAGE_SENDER_LAST_NAME<>NOTHING%");
const QString kElse = QStringLiteral("%CONDITION:ELSE%");
const QString kEnd = QStringLiteral("%CONDITION:END%");

// A salutation of the wizard's own form, "<condition><known>ELSE<unknown>END",
// split into its parts; false for any other text.
bool SplitWizardSalutation(const QString &Text, QString &Condition, QString &Known, QString &Unknown)
{
    // The two conditions differ, so a text can start with one of them at most. Once one fits, the
    // text is either split or refused.
    for (const QString &condition : {kFirstNameCondition, kLastNameCondition}) {
        if (!Text.startsWith(condition) || !Text.endsWith(kEnd))
            continue;
        const QString inner = Text.mid(condition.size(), Text.size() - condition.size() - kEnd.size());
        if (inner.count(kElse) != 1 || inner.contains(QStringLiteral("%CONDITION:")) != inner.contains(kElse))
            return false;
        const int at = int(inner.indexOf(kElse));
        // A further condition inside either half means the text is not of the wizard's form. It is
        // refused here so that it is not cut up and rebuilt as if it were.
        if (inner.left(at).contains(QStringLiteral("%CONDITION:")) ||
            inner.mid(at + kElse.size()).contains(QStringLiteral("%CONDITION:")))
            return false;
        Condition = condition;
        Known = inner.left(at);
        Unknown = inner.mid(at + kElse.size());
        return true;
    }
    return false;
}

} // namespace

QString SetupWizardSalutation(int knownEntry, int unknownEntry, bool knownIsCustom, const QString &loaded)
{
    // "Custom" (entry 4 in either box) is that part of the salutation found
    // at load, kept as it was when only the other box is changed.
    QString loadedCondition, loadedKnown, loadedUnknown;
    const bool split = SplitWizardSalutation(loaded, loadedCondition, loadedKnown, loadedUnknown);
    const bool unknownIsCustom = unknownEntry == 4;
    // A loaded text that cannot be split has no separate known part to keep, so it is returned
    // whole and the unknown-names choice has no effect.
    if (knownIsCustom && (unknownIsCustom || !split))
        return loaded;
    QString known;
    switch (knownEntry) {
    case 1: known = QStringLiteral("Hi %MESSAGE_SENDER_FIRST_NAME%"); break;
    case 2: known = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%"); break;
    case 3: known = QStringLiteral("Dear Mr/Ms %MESSAGE_SENDER_LAST_NAME%"); break;
    default: break;
    }
    QString unknown;
    switch (unknownEntry) {
    case 1: unknown = QStringLiteral("Hi"); break;
    case 2: unknown = QStringLiteral("Dear Sir/Madam"); break;
    case 3: unknown = QStringLiteral("Dear Customer"); break;
    default: break;
    }
    // The condition has to test the same name the greeting uses: entry 3 greets by last name, the
    // others by first name.
    QString condition = knownEntry == 3 ? kLastNameCondition : kFirstNameCondition;
    // The loaded condition goes with the loaded text, since that text may use either name.
    if (knownIsCustom) {
        known = loadedKnown;
        condition = loadedCondition;
    }
    if (unknownIsCustom && split)
        unknown = loadedUnknown;
    // With both parts empty the result is an empty string, not a bare condition with nothing in
    // it. Entries 1 and 1 give the first-name condition, "Hi %MESSAGE_SENDER_FIRST_NAME%", the
    // ELSE mark, "Hi" and the END mark.
    if (known.isEmpty() && unknown.isEmpty())
        return QString();
    return condition + known + kElse + unknown + kEnd;
}

QString SetupWizardSignature(int detailsEntry, const QString &signOff, const QString &loaded)
{
    // "Custom" keeps the loaded signature whole, so the sign-off text is not added to it again.
    if (detailsEntry == 6)
        return loaded;
    const QString crlf = QStringLiteral("\r\n");
    QString details;
    switch (detailsEntry) {
    case 1: details = QStringLiteral("%PROFILE_FIRST_NAME%"); break;
    case 2: details = QStringLiteral("%PROFILE_FULL_NAME%"); break;
    case 3: details = QStringLiteral("%PROFILE_FULL_NAME%") + crlf + QStringLiteral("%PROFILE_EMAIL%"); break;
    // A company or web site left empty leaves no empty line: each starts its
    // own line only when it is there.
    case 4:
        details = QStringLiteral("%PROFILE_FULL_NAME%%CONDITION:PROFILE_COMPANY<>NOTHING%") + crlf +
                  QStringLiteral("%PROFILE_COMPANY%%CONDITION:END%%CONDITION:PROFILE_WEB_SITE<>NOTHING%") + crlf +
                  QStringLiteral("%PROFILE_WEB_SITE%%CONDITION:END%");
        break;
    case 5:
        // The company's line break follows it, inside its condition, because the e-mail address
        // comes next in any case. Without a company the address stands directly under the name;
        // the web site brings its own break in front.
        details = QStringLiteral("%PROFILE_FULL_NAME%") + crlf +
                  QStringLiteral("%CONDITION:PROFILE_COMPANY<>NOTHING%%PROFILE_COMPANY%") + crlf +
                  QStringLiteral("%CONDITION:END%%PROFILE_EMAIL%%CONDITION:PROFILE_WEB_SITE<>NOTHING%") + crlf +
                  QStringLiteral("%PROFILE_WEB_SITE%%CONDITION:END%");
        break;
    default: break;
    }
    return signOff.isEmpty() ? details : signOff + crlf + crlf + details;
}

QString LocalMaildirPath()
{
    const QString stored = Options().MaildirPath;
    // A stored path wins without a check that it exists.
    if (!stored.isEmpty())
        return Folders::NormalizePath(stored);
    const QString mail = qEnvironmentVariable("MAIL");
    // MAIL often names a single mbox file, so it counts only when it has the "cur" folder of a
    // Maildir.
    if (!mail.isEmpty() && QFileInfo(mail + QStringLiteral("/cur")).isDir())
        return mail;
    // This default is returned whether or not it exists, which is why DetectEmailSoftware looks
    // for "cur" itself.
    return QDir::homePath() + QStringLiteral("/Maildir");
}

int DetectEmailSoftware()
{
    const QString client =
        UpperCase(ReadRegistryString(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Clients\\Mail"), QString()));
    // A registered mail client settles the answer, and neither the IMAP settings nor the Maildir
    // is looked at. The name was put in upper case so that the two searches ignore letter case.
    if (!client.isEmpty())
        return client.contains(QLatin1String("OUTLOOK")) && !client.contains(QLatin1String("EXPRESS")) ? 1 : 5;
    if (!Options().ImapServer.Server.isEmpty())
        return 1;
    if (QFileInfo(LocalMaildirPath() + QStringLiteral("/cur")).isDir())
        return 5;
    return 0;
}

QString GetMailProgramSignaturesFolder()
{
    const QString folder = Folders::GetUserAppDataFolder(false) + QStringLiteral("Microsoft/Signatures/");
    if (!QFileInfo(folder).isDir())
        return QString();
    QStringList files;
    // A listing that fails is treated like a folder with too few files: nothing is offered.
    if (!ListFilesInFolder(files, folder, QString(), QStringLiteral("*.txt;*.htm;*.html;"), false, false, false, true,
                           false, false))
        return QString();
    return files.size() >= 10 ? folder : QString();
}
