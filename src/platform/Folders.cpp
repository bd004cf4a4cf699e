/*
 * Works out the folders the program reads from and writes to. A folder given through
 * SetProgramFolder wins over the one Qt reports, and the resource lookup as well as the fallback
 * for user data build on that answer, so it has to be set before they are asked.
 */
#include "platform/Folders.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_programFolder;
}

namespace Folders {

QString WithTrailingSlash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString NormalizePath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ProgramFolder()
{
    if (g_programFolder.isEmpty()) {
        // Without an application object applicationDirPath() has no answer, so the current
        // directory stands in. The result is not stored: a later call may differ.
        QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QDir::currentPath();
        return WithTrailingSlash(dir);
    }
    return WithTrailingSlash(g_programFolder);
}

void SetProgramFolder(const QString &folder) { g_programFolder = NormalizePath(folder); }

QString ResourcesFolder()
{
    const QString beside = ProgramFolder() + QStringLiteral("resources/");
    if (QFileInfo(beside).isDir())
        return beside;
#ifdef VR_SOURCE_RESOURCES
    return WithTrailingSlash(QStringLiteral(VR_SOURCE_RESOURCES));
#else
    return beside;
#endif
}

QString GetUserAppDataFolder(bool local)
{
    Q_UNUSED(local)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return ProgramFolder();
    const QString folder = WithTrailingSlash(base) + QStringLiteral("Orvelt/Vandor Relay/");
    if (!QDir().mkpath(folder))
        return ProgramFolder();
    return folder;
}

}
