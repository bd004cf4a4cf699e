#pragma once
// What the stationery picker lists: the fixed entries, the HTML files and
// sub-folders of the folder on show, or the user's own stationery.

#include <QString>
#include <QStringList>

extern const QString StationeryNoneEntry;   // "< None >"
extern const QString StationeryParentEntry; // "< Parent Folder >"
extern const QString StationeryOwnEntry;    // "< Your Stationery >"
// The maker's page of stationery to download ("Get More Stationery...").
extern const QString StationeryDownloadPage;

// The entries for Current (a folder or StationeryOwnEntry): "< None >" first;
// in the stationery folder itself "< Your Stationery >" when the own list is
// not empty, elsewhere "< Parent Folder >"; then the folder's HTML files and
// its sub-folders (full paths), or the own list. Files named like BLANK.HTM
// and files or folders whose names start with "~" (editors' temporary copies)
// are left out, whichever separator the path uses.
QStringList StationeryEntries(const QString &current, const QString &stationeryFolder, const QStringList &ownList);
// True for a folder entry (the two pseudo-folders and real folders).
bool IsStationeryFolderEntry(const QString &entry);
// True for an HTML file entry.
bool IsStationeryFileEntry(const QString &entry);
// Where "< Parent Folder >" leads from Current.
QString StationeryParentOf(const QString &current, const QString &stationeryFolder);

// The user's own stationery list ("Stationery.ddt" in the per-user data
// folder): sorted, no duplicates.
QStringList LoadOwnStationery();
// A write error is ignored.
void SaveOwnStationery(const QStringList &list);
