#include "platform/RegistryStore.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include <QDir>
#include <QStandardPaths>

namespace {
QString g_folder;

QString RootFileName(RegRoot root)
{
    switch (root) {
    case RegRoot::HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT.ini");
    case RegRoot::HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER.ini");
    case RegRoot::HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE.ini");
    case RegRoot::HKEY_USERS: return QStringLiteral("HKEY_USERS.ini");
    }
    return QStringLiteral("HKEY_CURRENT_USER.ini");
}

// "\SOFTWARE\Orvelt\\Vandor Relay\" -> "SOFTWARE\Orvelt\Vandor Relay".
QString NormKey(const QString &key)
{
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = k.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// Value names are stored as keys; the default value ("") as "@".
QString NormName(const QString &name) { return name.isEmpty() ? QStringLiteral("@") : name; }

IniFile Open(RegRoot root) { return IniFile(RegistryStore::Folder() + RootFileName(root)); }

bool Save(IniFile &ini)
{
    QDir().mkpath(RegistryStore::Folder());
    return ini.UpdateFile();
}
}

QString RegistryStore::Folder()
{
    if (!g_folder.isEmpty())
        return Folders::WithTrailingSlash(g_folder);
    return Folders::WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("Orvelt/Registry/");
}

void RegistryStore::SetFolder(const QString &folder) { g_folder = folder; }

bool RegistryStore::KeyExists(RegRoot root, const QString &key)
{
    const QString k = NormKey(key);
    const IniFile ini = Open(root);
    if (ini.SectionExists(k))
        return true;
    const QString prefix = k + QLatin1Char('\\');
    for (const QString &s : ini.ReadSections())
        if (UpperCase(s).startsWith(UpperCase(prefix)))
            return true;
    return false;
}

bool RegistryStore::CreateKey(RegRoot root, const QString &key)
{
    IniFile ini = Open(root);
    const QString k = NormKey(key);
    if (ini.SectionExists(k))
        return true;
    // An empty section: write and remove a marker so the section stays.
    ini.WriteString(k, QStringLiteral("@"), QString());
    ini.DeleteKey(k, QStringLiteral("@"));
    return Save(ini);
}

bool RegistryStore::ValueExists(RegRoot root, const QString &key, const QString &name)
{
    return Open(root).ValueExists(NormKey(key), NormName(name));
}

QString RegistryStore::ReadString(RegRoot root, const QString &key, const QString &name)
{
    return Open(root).ReadString(NormKey(key), NormName(name), QString());
}

bool RegistryStore::WriteString(RegRoot root, const QString &key, const QString &name, const QString &value)
{
    IniFile ini = Open(root);
    ini.WriteString(NormKey(key), NormName(name), value);
    return Save(ini);
}

bool RegistryStore::DeleteValue(RegRoot root, const QString &key, const QString &name)
{
    IniFile ini = Open(root);
    if (!ini.ValueExists(NormKey(key), NormName(name)))
        return false;
    ini.DeleteKey(NormKey(key), NormName(name));
    return Save(ini);
}

bool RegistryStore::DeleteKey(RegRoot root, const QString &key)
{
    IniFile ini = Open(root);
    const QString k = NormKey(key);
    const QString prefix = UpperCase(k + QLatin1Char('\\'));
    bool any = false;
    for (const QString &s : ini.ReadSections()) {
        if (SameText(s, k) || UpperCase(s).startsWith(prefix)) {
            ini.EraseSection(s);
            any = true;
        }
    }
    return any ? Save(ini) : false;
}

QStringList RegistryStore::ValueNames(RegRoot root, const QString &key)
{
    QStringList names = Open(root).ReadSection(NormKey(key));
    for (QString &n : names)
        if (n == QLatin1String("@"))
            n.clear();
    return names;
}

QStringList RegistryStore::SubKeys(RegRoot root, const QString &key)
{
    const QString k = NormKey(key);
    const QString prefix = k.isEmpty() ? QString() : k + QLatin1Char('\\');
    QStringList out;
    for (const QString &s : Open(root).ReadSections()) {
        if (!UpperCase(s).startsWith(UpperCase(prefix)) || s.size() <= prefix.size())
            continue;
        const QString child = s.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        bool seen = false;
        for (const QString &c : out)
            if (SameText(c, child))
                seen = true;
        if (!seen && !child.isEmpty())
            out << child;
    }
    return out;
}
