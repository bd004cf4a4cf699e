/*
 * Packs registry and INI locations into single strings that can sit inside a field token, and
 * unpacks and reads them again. The Build functions join the parts and encode spaces last; the
 * Parse functions split at the same separators and decode. ReadRegistryField and ReadIniFileField
 * run the reading side from location to value. For an INI file that path is parse, expand a
 * leading folder field, match the name on disk without regard to case, then read.
 */
#include "fields/FieldLocations.h"

#include "platform/AppServices.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/MiscRoutines.h"
#include "shared/GeneralRoutines.h"
#include "shared/IniFileRoutines.h"

#include <QDir>
#include <QFileInfo>
#include "platform/ProgramServices.h"

const QChar LocationSpaceChar(0x2014);

namespace {

// Byte 0x97 is U+2014 in Windows-1252 but the control character U+0097 in Latin-1, so decoding
// accepts both while encoding writes only the first.
const QChar C1SpaceChar(0x0097);

// The folder is held as a function, so it is asked for at each expansion and not while the table
// is being built at program start.
struct FolderField {
    QString name;
    QString (*folder)();
};

QString ApplicationFolder() { return GetProgramFolder(); }
QString SettingsFolder() { return Services().appServices->SettingsFolder(); }
QString DocumentsFolder() { return GetShellFolderPath(QStringLiteral("PERSONAL")); }

const FolderField FolderFields[] = {
    {QStringLiteral("ADVANCED_VDR_APPLICATION_FOLDER"), &ApplicationFolder},
    {QStringLiteral("ADVANCED_VDR_SETTINGS_FOLDER"), &SettingsFolder},
    {QStringLiteral("ADVANCED_DOCUMENTS_FOLDER"), &DocumentsFolder},
};

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

} // namespace

QString EncodeLocationSpaces(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char(' '), LocationSpaceChar);
    return s;
}

QString DecodeLocationSpaces(const QString &Text)
{
    QString s = Text;
    s.replace(LocationSpaceChar, QLatin1Char(' '));
    s.replace(C1SpaceChar, QLatin1Char(' '));
    return s;
}

// One leading backslash of the key path is dropped, since the root is joined with its own. An
// empty root, the key \Software\App and an empty value name give
// HKEY_CURRENT_USER\Software\App,(Default).
QString BuildRegistryLocation(const QString &Root, const QString &KeyPath, const QString &ValueName)
{
    QString key = KeyPath;
    if (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    const QString root = Root.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER") : Root;
    const QString name = ValueName.isEmpty() ? QStringLiteral("(Default)") : ValueName;
    return EncodeLocationSpaces(root + QLatin1Char('\\') + key + QLatin1Char(',') + name);
}

void ParseRegistryLocation(const QString &Location, RegRoot &Root, QString &KeyPath, QString &ValueName)
{
    // The text before the first backslash is the root. Without a backslash the whole location is
    // taken as key path and value name, and the root becomes HKEY_CURRENT_USER, as it does for a
    // root name not recognised below.
    const int slash = Location.indexOf(QLatin1Char('\\'));
    const QString rootText = slash < 0 ? QString() : Location.left(slash);
    const QString rest = DecodeLocationSpaces(slash < 0 ? Location : Location.mid(slash + 1));
    if (SameText(rootText, QStringLiteral("HKEY_CLASSES_ROOT")))
        Root = RegRoot::HKEY_CLASSES_ROOT;
    else if (SameText(rootText, QStringLiteral("HKEY_LOCAL_MACHINE")))
        Root = RegRoot::HKEY_LOCAL_MACHINE;
    else
        Root = RegRoot::HKEY_CURRENT_USER;
    // The first comma ends the key path, so further commas stay in the value name.
    const int comma = rest.indexOf(QLatin1Char(','));
    KeyPath = comma < 0 ? rest : rest.left(comma);
    ValueName = comma < 0 ? QString() : rest.mid(comma + 1);
    // Undoes what BuildRegistryLocation writes for an unnamed value: an empty name stands for the
    // key's default value.
    if (SameText(ValueName, QStringLiteral("(Default)")))
        ValueName.clear();
}

// The section may come with or without its brackets: [Main] and Main both give app.ini[Main]Lang
// for the key Lang. One bracket is removed at each end.
QString BuildIniLocation(const QString &FileName, const QString &Section, const QString &Key)
{
    QString section = Section;
    if (section.startsWith(QLatin1Char('[')))
        section.remove(0, 1);
    if (section.endsWith(QLatin1Char(']')))
        section.chop(1);
    return EncodeLocationSpaces(FileName + QLatin1Char('[') + section + QLatin1Char(']') + Key);
}

// Splits at the first "[" and the first "]" after it. Without "[" all three results are empty;
// without "]" the remainder is the section and the key is empty.
void ParseIniLocation(const QString &Location, QString &FileName, QString &Section, QString &Key)
{
    const int open = Location.indexOf(QLatin1Char('['));
    FileName = open < 0 ? QString() : DecodeLocationSpaces(Location.left(open));
    const QString rest = open < 0 ? QString() : DecodeLocationSpaces(Location.mid(open + 1));
    const int close = rest.indexOf(QLatin1Char(']'));
    Section = close < 0 ? rest : rest.left(close);
    Key = close < 0 ? QString() : rest.mid(close + 1);
}

QString ExpandFolderFields(const QString &Path)
{
    QString path = Trim(Path);
    QString prefix;
    for (const FolderField &f : FolderFields) {
        const QString withSigns = QLatin1Char('%') + f.name + QLatin1Char('%');
        int cut = 0;
        // The form with "%" signs is tried first. Both tests look only at the start of the path,
        // so a folder name further inside is left alone.
        if (path.startsWith(withSigns, Qt::CaseInsensitive))
            cut = withSigns.size();
        else if (path.startsWith(f.name, Qt::CaseInsensitive))
            cut = f.name.size();
        if (cut > 0) {
            path.remove(0, cut);
            prefix = AddTrailingBackslash(f.folder());
        }
    }
    if (path.isEmpty())
        return RemoveTrailingBackslash(prefix);
    // The prefix already ends with a separator, so the one that followed the field is dropped:
    // after the field is cut from %ADVANCED_DOCUMENTS_FOLDER%\a.txt, \a.txt becomes a.txt before
    // joining.
    if (!prefix.isEmpty() && IsSeparator(path.at(0)))
        path.remove(0, 1);
    return prefix + path;
}

// Walks the path from the left, taking each component as spelled when it exists and otherwise the
// first directory entry, in name order, that differs only in case. For /Data/APP.INI with a file
// /Data/app.ini, Data is kept and APP.INI becomes app.ini.
QString ResolvePathIgnoringCase(const QString &Path)
{
    QString path = Path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString exact = current + part;
        QString next;
        // "." and ".." are taken as they are, because the listing below leaves them out.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(exact)) {
            next = exact;
        } else {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + entry;
                    break;
                }
            }
            // One component without a match ends the search. The caller gets the full path as
            // asked for, not the part resolved so far.
            if (next.isEmpty())
                return path;
        }
        current = i + 1 < parts.size() ? next + QLatin1Char('/') : next;
    }
    return current;
}

QString ReadRegistryField(const QString &Location)
{
    if (Location.isEmpty())
        return QString();
    // Any exception while parsing or reading becomes an empty result, so filling a field does not
    // fail on a bad location.
    try {
        RegRoot root;
        QString key;
        QString name;
        ParseRegistryLocation(Location, root, key, name);
        return ReadRegistryString(root, key, name);
    } catch (...) {
        return QString();
    }
}

QString ReadIniFileField(const QString &Location)
{
    if (Location.isEmpty())
        return QString();
    try {
        QString file;
        QString section;
        QString key;
        ParseIniLocation(Location, file, section, key);
        // Expansion has to come first, since the search on disk needs the real folder in place of
        // the field name. The test that follows also refuses a path that names a folder.
        file = ResolvePathIgnoringCase(ExpandFolderFields(file));
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return QString();
        return IniReadStringFromFile(file, section, key, QString());
    } catch (...) {
        return QString();
    }
}
