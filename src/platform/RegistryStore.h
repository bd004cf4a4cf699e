#pragma once
#include <QString>
#include <QStringList>

// The registry stand-in: one IniFile per root ("HKEY_CURRENT_USER.ini", ...) in
// the generic config location + "/Orvelt/Registry/". A key path is a section
// name; key paths compare without case, a leading "\" is ignored. Machine-wide
// roots read empty unless written. Every call re-reads and, for writes, saves
// the root's file, so two programs see each other's values.
enum class RegRoot { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };

class RegistryStore {
public:
    // The folder that holds the root files (ends with "/").
    static QString Folder();
    // Tests point the store at a folder of their own; empty restores the default.
    static void SetFolder(const QString &folder);
    // The file that holds Root's keys.
    static QString FileName(RegRoot root);

    static bool KeyExists(RegRoot root, const QString &key);
    // Creates the key (an empty section) when missing; false when the file
    // cannot be written.
    static bool CreateKey(RegRoot root, const QString &key);
    static bool ValueExists(RegRoot root, const QString &key, const QString &name);
    // Empty when the key or value is missing. "" names the key's default value.
    static QString ReadString(RegRoot root, const QString &key, const QString &name);
    // Creates the key when missing; false when the store cannot be written.
    static bool WriteString(RegRoot root, const QString &key, const QString &name, const QString &value);
    static bool DeleteValue(RegRoot root, const QString &key, const QString &name);
    // Deletes the key with its sub-keys.
    static bool DeleteKey(RegRoot root, const QString &key);
    static QStringList ValueNames(RegRoot root, const QString &key);
    // Direct sub-key names of a key.
    static QStringList SubKeys(RegRoot root, const QString &key);
};
