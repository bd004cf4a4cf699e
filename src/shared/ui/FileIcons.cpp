#include "shared/ui/FileIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace {
QStringList &IconKeys()
{
    static QStringList keys;
    return keys;
}
QList<QIcon> &Icons()
{
    static QList<QIcon> icons;
    return icons;
}
}

int GetSystemIconIndex(const QString &fileName)
{
    if (fileName.isEmpty())
        return -1;
    const QFileInfo fi(fileName);
    QIcon icon;
    QString key;
    if (fi.exists()) {
        icon = QFileIconProvider().icon(fi);
        key = icon.name().isEmpty() ? fi.suffix().toLower() + QStringLiteral("/file") : icon.name();
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
        key = mime.iconName();
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = QFileIconProvider().icon(QFileIconProvider::File);
    }
    if (icon.isNull())
        return -1;
    const int found = IconKeys().indexOf(key);
    if (found >= 0)
        return found;
    IconKeys().append(key);
    Icons().append(icon);
    return int(IconKeys().size()) - 1;
}

QIcon FileIcons::Icon(int index) const { return Icons().value(index); }
