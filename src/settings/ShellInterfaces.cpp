/*
 * Holds the stand-by mail, import and profile services and the hooks through which the program
 * opens web addresses and beeps. Each service class hands out the object behind a file-level
 * pointer, which a caller can replace with setInstance. OpenWebPage checks whether the OpenUrl
 * hook is still the built-in one: if so it starts an opener process and watches it, otherwise the
 * replacement does the work.
 */
#include "settings/ShellInterfaces.h"
#include "platform/Prompter.h"
#include <QDesktopServices>
#include <QProcess>
#include "platform/ProgramServices.h"

namespace {
MailServices g_defaultMail;
// The service pointers are never null: they start at the defaults, and setInstance(nullptr) goes
// back to them. They do not own what they point to, so a replacement must outlive its use.
MailServices *g_mail = &g_defaultMail;
ImportExportServices g_defaultImport;
ProfileServices g_defaultProfiles;
ProfileServices *g_profiles = &g_defaultProfiles;
ImportExportServices *g_import = &g_defaultImport;
}

bool MailServices::CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position)
{
    position = 0;
    if (address.isEmpty()) {
        errorCode = 2;
        return false;
    }
    errorCode = 0;
    return true;
}

QString MailServices::GetEmailAddressErrorText(int errorCode)
{
    // The range is checked first; codes 1 to 10 then share one text, and 0, no error, has none.
    if (errorCode < 0 || errorCode > 10)
        return QStringLiteral("Invalid error code!");
    if (errorCode == 0)
        return QString();
    return QStringLiteral("The e-mail address is not valid.");
}

MailServices &MailServices::instance() { return *g_mail; }
void MailServices::setInstance(MailServices *services) { g_mail = services ? services : &g_defaultMail; }

int ImportExportServices::RunImportWizard(const ImportPreset &preset)
{
    Q_UNUSED(preset)
    Services().prompter->Message(QStringLiteral("The import wizard is not available yet in this version."),
                                 MsgKind::Information, mbOK);
    return 0;
}

ImportExportServices &ImportExportServices::instance() { return *g_import; }
void ImportExportServices::setInstance(ImportExportServices *services)
{
    g_import = services ? services : &g_defaultImport;
}

void ProfileServices::CreateDefaultProfile(const TSmtpAddress &sender, const QString &signature)
{
    Q_UNUSED(sender) Q_UNUSED(signature)
}

ProfileServices &ProfileServices::instance() { return *g_profiles; }
void ProfileServices::setInstance(ProfileServices *services)
{
    g_profiles = services ? services : &g_defaultProfiles;
}

namespace ShellHooks {
namespace {
// A named function, not a lambda, so that OpenWebPage can recognise it by its address inside
// OpenUrl.
bool DesktopOpenUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }
void DesktopBeep(int)
{
    // SystemBeep starts out empty, and calling an empty std::function throws.
    if (SystemBeep)
        SystemBeep();
}
}

std::function<bool(const QUrl &)> OpenUrl = DesktopOpenUrl;
std::function<void(int)> Beep = DesktopBeep;
std::function<void()> SystemBeep;

QString WebPageOpener = QStringLiteral("xdg-open");

void Reset()
{
    // SystemBeep is not reset here and keeps what was set.
    OpenUrl = DesktopOpenUrl;
    Beep = DesktopBeep;
    WebPageOpener = QStringLiteral("xdg-open");
}

bool OpenWebPage(const QUrl &url, const std::function<void()> &Failed)
{
    using Opener = bool (*)(const QUrl &);
    // target gives null when OpenUrl is empty or holds something other than a plain function, such
    // as a lambda. A replaced hook then gets the address and Failed is not used.
    const Opener *opener = OpenUrl.target<Opener>();
    if (!opener || *opener != &DesktopOpenUrl)
        return OpenUrl && OpenUrl(url);
    // The opener may stay until the browser it started ends: it is watched,
    // never waited for, and left running when the program ends.
    auto *process = new QProcess;
    process->setProgram(WebPageOpener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // Without the null device, QProcess would collect the opener's output in memory for as long as
    // it runs.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Connected before the start so that a quick end is not missed. Failed is captured by copy
    // because it may be called long after OpenWebPage has returned. The process is still emitting
    // its signal here, hence deleteLater.
    QObject::connect(process, &QProcess::finished, process, [process, Failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && Failed)
            Failed();
    });
    process->start();
    // Waits up to ten seconds for the start alone. A failed start is reported by the return value;
    // true means the opener started, and a later error comes through Failed.
    if (!process->waitForStarted(10000)) {
        delete process;
        return false;
    }
    return true;
}
}
