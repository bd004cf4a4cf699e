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

IniFile Open(RegRoot root) { return IniFile(RegistryStore::FileName(root)); }

// Values keep every character: a root file that holds this section stores
// each value in double quotes with backslash escapes, so blanks at either
// end, quotes, line breaks and backslashes come back exactly as written. A
// file without it was written before values were escaped; its values read
// under the plain INI rules, as they always did, until the next write turns
// them into the escaped form. No key path starts with "\", so the section
// cannot be taken for a key.
const QString kFormatSection = QStringLiteral("\\Store");
const QString kFormatKey = QStringLiteral("Values");
const QString kFormatEscaped = QStringLiteral("escaped");

bool IsFormatSection(const QString &section) { return SameText(section, kFormatSection); }

bool IsEscaped(const IniFile &ini)
{
    return SameText(ini.ReadString(kFormatSection, kFormatKey, QString()), kFormatEscaped);
}

QString Escape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// The reverse of Escape on what the INI rules leave of the stored text (the
// surrounding quotes are gone). An escape that is not one of ours stays as it is.
QString Unescape(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= stored.size()) {
            out += c;
            continue;
        }
        const QChar next = stored.at(i + 1);
        if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('x') && i + 3 < stored.size()) {
            bool ok = false;
            const int code = stored.mid(i + 2, 2).toInt(&ok, 16);
            if (!ok) {
                out += c;
                continue;
            }
            out += QChar(code);
            i += 2;
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// Turns a file of plain values into one of escaped values, each value as the
// plain rules read it.
void MakeEscaped(IniFile &ini)
{
    if (IsEscaped(ini))
        return;
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            ini.WriteString(section, key, Escape(ini.ReadString(section, key, QString())));
    ini.WriteString(kFormatSection, kFormatKey, kFormatEscaped);
}

QString ReadValue(const IniFile &ini, const QString &section, const QString &key)
{
    const QString stored = ini.ReadString(section, key, QString());
    return IsEscaped(ini) ? Unescape(stored) : stored;
}

// The sections that are key paths.
QStringList KeySections(const IniFile &ini)
{
    QStringList out;
    for (const QString &s : ini.ReadSections())
        if (!IsFormatSection(s))
            out << s;
    return out;
}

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

QString RegistryStore::FileName(RegRoot root) { return Folder() + RootFileName(root); }

bool RegistryStore::KeyExists(RegRoot root, const QString &key)
{
    const QString k = NormKey(key);
    const IniFile ini = Open(root);
    if (!IsFormatSection(k) && ini.SectionExists(k))
        return true;
    const QString prefix = k + QLatin1Char('\\');
    for (const QString &s : KeySections(ini))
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
    return ReadValue(Open(root), NormKey(key), NormName(name));
}

bool RegistryStore::WriteString(RegRoot root, const QString &key, const QString &name, const QString &value)
{
    IniFile ini = Open(root);
    MakeEscaped(ini);
    ini.WriteString(NormKey(key), NormName(name), Escape(value));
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
    for (const QString &s : KeySections(ini)) {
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
    for (const QString &s : KeySections(Open(root))) {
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
