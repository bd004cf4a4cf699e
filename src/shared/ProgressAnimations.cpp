#include "shared/ProgressAnimations.h"

#include "platform/Folders.h"

#include <QFileInfo>

namespace {

QString g_folderOverride;
QString g_loadedFolder;
bool g_loaded = false;

QString WantedFolder()
{
    if (!g_folderOverride.isEmpty())
        return Folders::WithTrailingSlash(g_folderOverride);
    return Folders::ResourcesFolder() + QStringLiteral("animations/");
}

} // namespace

bool FindAnimationFolder()
{
    if (g_loaded)
        return true;
    try {
        const QString folder = WantedFolder();
        if (!QFileInfo(folder).isDir())
            throw EAnimationError(QStringLiteral("Load Error (") + folder + QLatin1Char(')'));
        g_loadedFolder = folder;
        g_loaded = true;
    } catch (const EAnimationError &) {
        g_loadedFolder.clear();
        g_loaded = false;
    }
    return g_loaded;
}

void ForgetAnimationFolder()
{
    g_loaded = false;
    g_loadedFolder.clear();
}

QString AnimationFolder()
{
    return g_loadedFolder;
}

void SetAnimationFolder(const QString &Folder)
{
    g_folderOverride = Folders::NormalizePath(Folder);
    ForgetAnimationFolder();
}

QString AnimationFileName(int Animation)
{
    if (Animation <= 0 || !FindAnimationFolder())
        return QString();
    const QString file = g_loadedFolder + QStringLiteral("anim%1.gif").arg(Animation);
    return QFileInfo(file).isFile() ? file : QString();
}
