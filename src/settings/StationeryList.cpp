/*
 * Builds the rows of the stationery picker and loads and saves the user's own list. Rows are plain
 * strings, so the fixed entries double as markers: a row is compared with them first and is
 * otherwise taken as a path. StationeryEntries makes the rows for a place, the two Is functions
 * tell what kind a row is, and StationeryParentOf finds the way back up.
 */
#include "settings/StationeryList.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shared/FileRoutines.h"
#include <QFileInfo>

const QString StationeryNoneEntry = QStringLiteral("< None >");
const QString StationeryParentEntry = QStringLiteral("< Parent Folder >");
const QString StationeryOwnEntry = QStringLiteral("< Your Stationery >");
const QString StationeryDownloadPage = QStringLiteral("https://www.orvelt.com/vandorrelay/stationery/");

namespace {
const QString HtmlFilter = QStringLiteral("*.htm;*.html;");
const QString OwnListFile = QStringLiteral("Stationery.ddt");

// Blank pages and "~" copies are no stationery. Stored paths may use either
// separator, so both "\~" and "/~" mark a "~" name.
bool Excluded(const QString &path)
{
    // Upper case makes the tests ignore letter case, and "BLANK.HTM" also catches "Blank.html".
    const QString upper = UpperCase(path);
    return upper.contains(QLatin1String("BLANK.HTM")) || upper.contains(QLatin1String("\\~")) ||
           upper.contains(QLatin1String("/~"));
}
}

bool IsStationeryFolderEntry(const QString &entry)
{
    if (entry == StationeryParentEntry || entry == StationeryOwnEntry)
        return true;
    // The disk is asked last, after the fixed entries and the names matching the HTML filter are
    // ruled out.
    return entry != StationeryNoneEntry && !IsStationeryFileEntry(entry) && QFileInfo(entry).isDir();
}

bool IsStationeryFileEntry(const QString &entry) { return FileMatchesFilter(entry, HtmlFilter); }

QStringList StationeryEntries(const QString &current, const QString &stationeryFolder, const QStringList &ownList)
{
    QStringList entries{StationeryNoneEntry};
    // The own list is shown as it was passed in: no folder is read and the exclusion rules are not
    // applied.
    if (current == StationeryOwnEntry) {
        entries << ownList;
        return entries;
    }
    // The stationery folder is the top, so it gets no parent entry, and an empty own list is not
    // offered. With a.htm, ~b.htm and a sub-folder x there, the rows are none, own list (if any),
    // a.htm, x.
    if (SameFolder(current, stationeryFolder)) {
        if (!ownList.isEmpty())
            entries << StationeryOwnEntry;
    } else {
        entries << StationeryParentEntry;
    }
    QStringList files;
    ListFilesInFolder(files, Folders::WithTrailingSlash(current), QString(), HtmlFilter, false, false, false, true,
                      false, false);
    for (const QString &file : std::as_const(files))
        if (!Excluded(file))
            entries << file;
    QStringList folders;
    ListSubFolders(folders, Folders::WithTrailingSlash(current), true, false);
    for (const QString &folder : std::as_const(folders))
        if (!Excluded(folder))
            entries << folder;
    return entries;
}

QString StationeryParentOf(const QString &current, const QString &stationeryFolder)
{
    // The own list is not a folder and has no path to take a parent from, so it leads back to the
    // stationery folder.
    return current == StationeryOwnEntry ? stationeryFolder : GetParentFolder(current);
}

QStringList LoadOwnStationery()
{
    QString text;
    QStringList list;
    // A file that cannot be read gives an empty list. Duplicates are compared exactly, so names
    // differing in letter case both stay.
    if (ReadTextFile(Folders::GetUserAppDataFolder() + OwnListFile, text))
        for (const QString &line : SplitLines(text))
            if (!line.isEmpty() && !list.contains(line))
                list << line;
    SortListBoxItems(list);
    return list;
}

void SaveOwnStationery(const QStringList &list)
{
    // The list is written in the order given; sorting and dropping of empty or repeated lines
    // happen on loading.
    WriteTextFile(Folders::GetUserAppDataFolder() + OwnListFile, JoinLinesCRLF(list));
}
