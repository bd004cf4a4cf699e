#include "shared/KAviResource.h"

#include "platform/Folders.h"

#include <QFileInfo>
#include <QLabel>
#include <QMovie>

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

// Removes the label's movie when this unit gave it.
void ClearMovie(QLabel *label)
{
    QMovie *old = label->movie();
    label->setMovie(nullptr);
    if (old && old->parent() == label && old->objectName() == QLatin1String("aviResource"))
        old->deleteLater();
}

} // namespace

bool LoadResourceDll()
{
    if (g_loaded)
        return true;
    try {
        const QString folder = WantedFolder();
        if (!QFileInfo(folder).isDir())
            throw EAviError(QStringLiteral("Load Error (") + folder + QLatin1Char(')'));
        g_loadedFolder = folder;
        g_loaded = true;
    } catch (const EAviError &) {
        g_loadedFolder.clear();
        g_loaded = false;
    }
    return g_loaded;
}

void FreeResourceDll()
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
    FreeResourceDll();
}

QString AnimationFileName(int Animation)
{
    if (Animation <= 0 || !LoadResourceDll())
        return QString();
    const QString file = g_loadedFolder + QStringLiteral("anim%1.gif").arg(Animation);
    return QFileInfo(file).isFile() ? file : QString();
}

bool LoadAviResource(QLabel *Animate, int Animation)
{
    if (!Animate)
        return false;
    try {
        ClearMovie(Animate);
        if (Animation == 0)
            return true;
        if (!LoadResourceDll())
            throw EAviError(QStringLiteral("Animations not loaded"));
        const QString file = AnimationFileName(Animation);
        if (file.isEmpty())
            return false;
        auto *movie = new QMovie(file, QByteArray(), Animate);
        movie->setObjectName(QStringLiteral("aviResource"));
        if (!movie->isValid()) {
            delete movie;
            return false;
        }
        Animate->setMovie(movie);
        return true;
    } catch (...) {
        return false;
    }
}
