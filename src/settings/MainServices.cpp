/*
 * Finds the files delivered with the program and builds the help, example and country look-ups on
 * them, beside the address checks and the opening of web pages. A file in the resources folder on
 * disk goes before its built-in copy, and the built-in resources are initialised before a ":/"
 * path is used. GetHelpFolder and GetExampleFolder go through CopyProgramFiles when the pages or
 * examples must lie in the per-user folder. The other address checks end in ValidEmailAddress,
 * which holds the rules.
 */
#include "settings/MainServices.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "settings/SubsystemServices.h"
#include "shared/GeneralRoutines.h"
#include "settings/HelpViewer.h"
#include "settings/LiveSettings.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// The program's built-in resources live in the static library; referencing
// their initialiser keeps them linked in.
static void InitProgramResources()
{
    static const bool done = [] {
        // Q_INIT_RESOURCE must not be used inside a namespace, so this function has to stay
        // outside the unnamed ones.
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done)
}

const QString AppTitle = QStringLiteral("Vandor Relay");
const QString WelcomePage = QStringLiteral("Welcome.html");

namespace {
// The lines of TLDList.ddt, read once.
const IniFile &TldList()
{
    static IniFile ini;
    static bool loaded = false;
    if (!loaded) {
        QString text;
        if (ReadProgramFile(QStringLiteral("TLDList.ddt"), text)) {
            // The flag is set after a successful read, so a failed read leaves the list empty and
            // is tried again at the next call.
            ini.SetText(text);
            loaded = true;
        }
    }
    return ini;
}
}

// ---------------------------------------------------------------------------
// Folders and program files

QString GetDebugLogFolder() { return Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)); }

namespace {
// Copies the files of Source (a folder or a built-in resource folder) into
// Target; a file already there with the same bytes is left alone.
QString CopyProgramFiles(const QString &Source, const QString &Target)
{
    QDir().mkpath(Target);
    QDirIterator it(Source, QDir::Files);
    while (it.hasNext()) {
        const QString source = it.next();
        // Plain joining: Target has to end with "/", as UserCopyFolder's result does.
        const QString target = Target + it.fileName();
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = in.readAll();
        QFile existing(target);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == data)
            continue;
        // Closed before the same path is written; a handle still open could block the write on
        // Windows.
        existing.close();
        WriteBinaryFile(target, data);
    }
    return Target;
}

QString UserCopyFolder(const QString &Name)
{
    return Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)) + Name + QLatin1Char('/');
}
} // namespace

QString GetHelpFolder()
{
    const QString onDisk = Folders::ResourcesFolder() + QStringLiteral("help/");
    // The folder counts when its welcome page is there; a "help" folder without that page gives
    // way to the built-in pages.
    if (QFileInfo(onDisk + WelcomePage).isFile())
        return onDisk;
    InitProgramResources();
    // The built-in pages, copied where a browser can open them.
    return CopyProgramFiles(QStringLiteral(":/help"), UserCopyFolder(QStringLiteral("Help")));
}

QString ExampleCopyFolder() { return UserCopyFolder(QStringLiteral("Example")); }

QString GetExampleFolder()
{
    const QString onDisk = Folders::ResourcesFolder() + QStringLiteral("Example/");
    if (QFileInfo(onDisk).isDir())
        return CopyProgramFiles(onDisk, ExampleCopyFolder());
    InitProgramResources();
    return CopyProgramFiles(QStringLiteral(":/Example"), ExampleCopyFolder());
}

bool ReadProgramFile(const QString &fileName, QString &text)
{
    const QString onDisk = Folders::ResourcesFolder() + fileName;
    if (QFileInfo::exists(onDisk))
        return ReadTextFile(onDisk, text);
    InitProgramResources();
    return ReadTextFile(QStringLiteral(":/") + fileName, text);
}

// ---------------------------------------------------------------------------
// Address checks

bool ValidEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions, int &ErrorCode)
{
    bool result = true;
    ErrorCode = 0;
    const QString address = Address.Address;
    try {
        const QString invalid = QStringLiteral("Invalid Email: \"") + address + QLatin1Char('"');
        if (FullCheck) {
            int position = 0;
            // The syntax check fills ErrorCode itself; the other refusals set their code before
            // they throw.
            if (!Services().mailServices->CheckEmailAddressSyntax(address, ErrorCode, position))
                throw EError(invalid);
        } else if (Pos(QStringLiteral("@"), address) < 2) {
            ErrorCode = EmailErrorNoAddress;
            throw EError(invalid);
        }
        if (CheckExceptions) {
            for (const QString &line : Options().lbxExceptions) {
                // Every string contains the empty one, so an empty line in the list would refuse
                // each address.
                if (!line.isEmpty() && address.contains(line, Qt::CaseSensitive)) {
                    ErrorCode = EmailErrorExceptionText;
                    throw EError(QStringLiteral("Email contains exception text"));
                }
            }
        }
    } catch (...) {
        // A refusal travels as an exception, and a failure inside the mail services ends here too,
        // so the caller gets false and no exception.
        result = false;
    }
    return result;
}

bool IsValidEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions)
{
    int code = 0;
    return ValidEmailAddress(Address, FullCheck, CheckExceptions, code);
}

bool CheckWildcardEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions)
{
    SmtpAddress judged = Address;
    if (judged.Address.startsWith(QLatin1Char('*'))) {
        int stars = 0;
        while (stars < judged.Address.size() && judged.Address.at(stars) == QLatin1Char('*'))
            ++stars;
        judged.Address = QStringLiteral("OK") + judged.Address.mid(stars);
    }
    int code = 0;
    return ValidEmailAddress(judged, FullCheck, CheckExceptions, code);
}

bool CheckEmailAddress(const SmtpAddress &Address, bool FullCheck, bool CheckExceptions, int &ErrorCode)
{
    return ValidEmailAddress(Address, FullCheck, CheckExceptions, ErrorCode);
}

void GetDefaultSenderAddress(SmtpAddress &Address) { Address = Options().DefaultEmailAddress; }

QString GuessCountry(const QString &EmailAddress)
{
    QString result;
    try {
        const QString domain = ExtractLastDotPart(EmailAddress);
        if (!domain.isEmpty())
            result = TldList().ReadString(QStringLiteral("TLD_List"), UpperCase(domain), QString());
    } catch (const std::exception &e) {
        LogError(Routine("GuessCountry"), e);
        // A failed look-up counts as an unknown country; the caller sees an empty text.
        result.clear();
    }
    return result;
}


// ---------------------------------------------------------------------------
// Help

void ShowHelpTopic(const QString &Topic)
{
    QString page = Topic.isEmpty() ? WelcomePage : Topic;
    QString anchor;
    // "Page.html#part" gives the page "Page.html" and the anchor "part"; the file test below needs
    // the name without the anchor.
    const int hash = page.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        anchor = page.mid(hash + 1);
        page = page.left(hash);
    }
    const QString file = GetHelpFolder() + page;
    if (!QFileInfo(file).isFile()) {
        Services().prompter->Message(QStringLiteral("The help file, ") + file +
                                         QStringLiteral(", cannot be found.  Please reinstall ") + AppTitle +
                                         QLatin1Char('.'),
                                     MsgKind::Warning, mbOK);
        return;
    }
    // fromLocalFile takes a "#" as part of the file name, so the anchor is set as the fragment
    // afterwards.
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    Services().helpViewer->ShowHelpPage(url);
}

void OpenWebSite(const QString &Address)
{
    // The address is captured by value, since the opener may call this after OpenWebSite has
    // returned.
    const auto failed = [Address] {
        Services().prompter->Message(
            QStringLiteral("An error was encountered opening the following site: ") + CRLF + CRLF + Address,
            MsgKind::Error, mbOK);
    };
    bool opened = false;
    try {
        // The desktop's opener may fail after it started (no browser): the
        // box then comes when it ends.
        opened = Services().desktop->OpenWebPage(QUrl(Address), failed);
    } catch (...) {
        opened = false;
    }
    // Covers an opener that refuses at once or throws; a later failure reaches the same box
    // through the callback.
    if (!opened)
        failed();
}
