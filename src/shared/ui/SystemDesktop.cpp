#include "shared/ui/SystemDesktop.h"
#include <QApplication>
#include <QDesktopServices>
#include <QProcess>

bool SystemDesktop::OpenUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool SystemDesktop::OpenWebPage(const QUrl &url, const std::function<void()> &Failed)
{
    // The opener may stay until the browser it started ends: it is watched,
    // never waited for, and left running when the program ends.
    auto *process = new QProcess;
    process->setProgram(webPageOpener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, Failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && Failed)
            Failed();
    });
    process->start();
    if (!process->waitForStarted(10000)) {
        delete process;
        return false;
    }
    return true;
}

// The desktop has one beep for every kind.
void SystemDesktop::Beep(int) { QApplication::beep(); }
