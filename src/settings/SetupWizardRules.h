#pragma once
// The rules of the set-up wizard that need no window: which pages a run
// walks through, the salutation and signature built from the wizard's
// choices, and what mail software the user appears to have.

#include <QString>

// Pages of the set-up wizard, by index.
enum SetupWizardPage : int {
    swpWelcome = 0,
    swpUserDetails = 1,
    swpEmailSoftware = 2,
    swpRetrieveEmail = 3,
    swpMailAccountFolders = 4,
    swpPopServer = 5,
    swpSendEmail = 6,
    swpSmtpServer = 7,
    swpSignature = 8,
    swpProducts = 9,
    swpQTImport = 10,
    swpLocalMailOptions = 11,
    swpPageCount = 12,
};

// The choices that decide which pages a run shows: the e-mail software (0
// none, 1 the mail account, 5 the local mail program) and the choice the
// retrieval and sending pages show.
enum class SetupWizardRoad { Software, Server, None };
struct SetupWizardChoices {
    bool FirstRun = false;
    int EmailSoftware = 0;
    SetupWizardRoad Retrieve = SetupWizardRoad::Software;
    SetupWizardRoad Send = SetupWizardRoad::None;
    // The sending page was entered in this run: what it proposes on the way
    // in was proposed, and the choice it shows is the user's.
    bool SendPageEntered = false;
    // The e-mail software of settings stored to retrieve nowhere (an account
    // that only sends), 0 when they retrieve: with that software the
    // retrieval page still offers "Nowhere", so the stored choice shows and
    // stays.
    int RetrieveNowhereSoftware = 0;
};
// Whether the retrieval page offers "Nowhere": without e-mail software, or
// with the software of settings stored to retrieve nowhere.
bool SetupWizardRetrieveNowhereShown(const SetupWizardChoices &Choices);
// The retrieval and sending codes of the choices as they stand.
int SetupWizardChosenRetrieveCode(const SetupWizardChoices &Choices);
int SetupWizardChosenSendCode(const SetupWizardChoices &Choices);
// The codes as Next will set them on entering their pages: without e-mail
// software its choice gives way to POP (retrieval) and SMTP (sending), with
// e-mail software a "None" or "Nowhere" the page does not show gives way to
// it, and a first run's
// sending page proposes SMTP once for messages from a POP server. Only these
// choices count, never what is typed, so the number of steps changes only
// when the user changes one of them.
int SetupWizardRetrieveCode(const SetupWizardChoices &Choices);
int SetupWizardSendCode(const SetupWizardChoices &Choices);
// The pages of the run as single hexadecimal digits ("12356789A"): the
// welcome page on the first run only, the mail account's folder page when
// messages are retrieved from the account (code 0), the local mail program's
// page for the Maildir (1), the POP page for POP retrieval (2), the SMTP page
// for SMTP sending (4). Its length is the number of steps.
QString SetupWizardPageSequence(const SetupWizardChoices &Choices);
QString SetupWizardPageSequence(bool firstRun, int retrieveCode, int sendCode);
// The 1-based position of the page in the sequence; 1 when it is not in it.
int SetupWizardPosition(const QString &sequence, int page);
// The page Step (+1 or -1) away from Page: -1 before the first page, 99
// after the last.
int SetupWizardNextPageIndex(const QString &sequence, int page, int step);

// Whether a folder box names the folder messages are retrieved from
// (Retrieval; empty stands for the Inbox, which the account names in any
// case).
bool SetupWizardIsRetrievalFolder(const QString &folder, const QString &retrieval);

// The salutation of the two greeting choices: entries 1-3 of the known-names
// list ("Hi First_Name", "Dear First_Name", "Dear Mr/Ms Last_Name ") and of
// the unknown-names list ("Hi", "Dear Sir/Madam", "Dear Customer"); other
// entries add nothing. KnownIsCustom keeps the salutation found at load.
QString SetupWizardSalutation(int knownEntry, int unknownEntry, bool knownIsCustom, const QString &loaded);
// The signature of the details choice (0 "None" .. 5 "Full Details", 6
// "Custom" keeps the one found at load) under the sign-off text.
QString SetupWizardSignature(int detailsEntry, const QString &signOff, const QString &loaded);

// The e-mail software choice the wizard shows for the current settings:
// the mail account (1) when messages are retrieved or sent through it, the
// local mail program (5) when through that; otherwise the stored choice, or
// Detected when none was ever stored (-1).
int SetupWizardEmailSoftware(int stored, int retrieveMethod, int sendMethod, int detected);
// The mail software the user appears to use: the system's default mail
// client when one is registered (1 for the mail program the program
// integrates with, 5 for another), else 1 when an IMAP account is set up,
// 5 when a local Maildir exists, 0 when there is none.
int DetectEmailSoftware();
// The local Maildir the program reads: the stored path, else $MAIL when it is
// a Maildir, else ~/Maildir.
QString LocalMaildirPath();
// A folder of signature files in the per-user data folder worth offering for
// a first import: "Microsoft/Signatures/" when it holds at least 10 text or
// HTML files; empty otherwise.
QString GetMailProgramSignaturesFolder();
