#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Every message box, question, input box and file or folder chooser goes
// through the Prompter (Services().prompter). The real one shows Qt dialogs
// (platform/ui/DialogPrompter); tests script the answers.
enum class MsgKind { Information, Warning, Error, Confirmation, Custom };

// Buttons, combinable.
enum MsgButton : unsigned {
    mbOK = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAll = 1u << 4,
    mbYesToAll = 1u << 5,
    mbNoToAll = 1u << 6,
    mbAbort = 1u << 7,
    mbRetry = 1u << 8,
    mbIgnore = 1u << 9,
};
using MsgButtons = unsigned;
constexpr MsgButtons mbOKCancel = mbOK | mbCancel;
constexpr MsgButtons mbYesNo = mbYes | mbNo;
constexpr MsgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

// The answer: one of the MsgButton values (mrNone when the box was closed otherwise).
enum ModalResult : unsigned {
    mrNone = 0,
    mrOK = mbOK,
    mrCancel = mbCancel,
    mrYes = mbYes,
    mrNo = mbNo,
    mrAll = mbAll,
    mrYesToAll = mbYesToAll,
    mrNoToAll = mbNoToAll,
    mrAbort = mbAbort,
    mrRetry = mbRetry,
    mrIgnore = mbIgnore,
};

// A server certificate that the system's store does not vouch for, as the
// user is shown it before deciding to trust it.
struct CertificateDetails {
    QString Server;       // "IMAP server mail.example.com:993"
    QString Subject;
    QString Issuer;
    QString ValidFrom;    // as text, UTC
    QString ValidUntil;
    QString Sha256;       // the SHA-256 fingerprint, "AB:CD:..."
    QString Problems;     // why it was not verified
    // The fingerprint trusted for the server until now, when it presents
    // another certificate; empty for a server that trusts none yet.
    QString TrustedSha256;
};

// The kinds of file chooser; each kind remembers, for the session, the
// folder the user last picked in.
enum class ChooserKind { Open, Save, Folder };

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box. Caption empty means the program's title. DefaultButton 0
    // means the first of Buttons.
    virtual ModalResult Message(const QString &text, MsgKind kind, MsgButtons buttons,
                                const QString &caption = QString(), MsgButton defaultButton = MsgButton(0)) = 0;
    // An input box; false when cancelled (value unchanged).
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) = 0;
    // File choosers; empty (or an empty list) when cancelled. Filter is in the
    // original form "Text files (*.txt)|*.txt|All files (*.*)|*.*" or Qt's form.
    // A chooser starts in InitialFolder; where the caller names none (or a
    // relative one), in ProposedFolder of its kind.
    QString OpenFile(const QString &caption, const QString &initialFolder, const QString &filter);
    QStringList OpenFiles(const QString &caption, const QString &initialFolder, const QString &filter);
    QString SaveFile(const QString &caption, const QString &initialFolder, const QString &filter,
                     const QString &defaultName);
    QString ChooseFolder(const QString &caption, const QString &initialFolder);
    // Where a chooser of the kind starts when its caller names no folder: the
    // folder last picked in by a chooser of that kind in this session, else
    // the user's home folder; never the folder the program was started from.
    QString ProposedFolder(ChooserKind kind) const;
    // Shows a server's certificate (beside the one trusted until now, when
    // the server presents another one) and asks whether to trust that one
    // certificate for that server from now on; true when the user trusts it.
    virtual bool TrustCertificate(const CertificateDetails &details) = 0;

protected:
    // The choosers themselves, started in Folder (an absolute folder, or a
    // file there); what the user picked, empty when cancelled.
    virtual QString RunOpenFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QStringList RunOpenFiles(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString RunSaveFile(const QString &caption, const QString &folder, const QString &filter,
                                const QString &defaultName) = 0;
    virtual QString RunChooseFolder(const QString &caption, const QString &folder) = 0;

private:
    QString StartFolder(ChooserKind kind, const QString &initialFolder) const;
    void Remember(ChooserKind kind, const QString &folder);
    QString m_lastFolder[3];
};

// One filter of a file chooser: the text the list shows, as the program
// wrote it ("Supported File Types (*.xls, *.csv, *.txt)"), and the same in
// Qt's form, whose patterns in parentheses are apart by blanks and are the
// ones the program asks to match ("Supported File Types (*.xls *.csv *.txt)").
struct FileFilterItem {
    QString Caption;
    QString QtFilter;
};

// The filters of a chooser filter in the original form "Text files
// (*.txt)|*.txt|All files (*.*)|*.*" (a caption without patterns shows
// them), or in Qt's form when it has no "|" (";;" between filters).
QList<FileFilterItem> FileFilterItems(const QString &filter);

// The filters' Qt forms joined by ";;": "Text files (*.txt);;All files (*.*)".
QString QtFileFilter(const QString &filter);

// Short forms used everywhere; they ask Services().prompter.
void ShowMessage(const QString &text);
void ShowInfo(const QString &text);
void ShowWarning(const QString &text);
void ShowError(const QString &text);
ModalResult MessageDlg(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption = QString());
// True when the user answers Yes.
bool AskYesNo(const QString &text, const QString &caption = QString());
