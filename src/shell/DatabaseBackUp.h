#pragma once
// The database back-up (four comma-separated files: responses, quick texts,
// contacts and message history) and the archiving of old message history.
// Every file is written under a temporary name and takes its real name only
// when it is complete, so a failed run never leaves a half file behind nor
// spoils the previous back-up.

#include "exchange/ExportRecords.h"
#include "platform/DateTime.h"
#include "shell/DatabaseMaintenance.h"
#include <QString>
#include <QStringList>
#include <QVector>

class Table;
class DataModule;

// The back-up kinds in the order they are written.
struct BackUpKind {
    int Number;          // the record kind (0 responses, 1 quick texts, 2 contacts, 3 history)
    const char *Name;    // the part of the file name
};
extern const BackUpKind BackUpKinds[4];

// Folder + "Vandor_Relay_" + KindName + "_Backup_" + the date (short date
// format, ":", "\" and "/" made "-") + Extension, or without NewFileName
// + "_Backup" + Extension.
QString BackUpFileName(const QString &Folder, const QString &KindName, bool NewFileName, SerialDateTime Now,
                       const QString &Extension);

// The whole back-up: the folder of the Options (created when missing, asked
// for when there is none), then the four kinds in order; the first failure
// ends it. True when all four files were written.
bool BackUpDatabase(bool ShowDone, bool ShowErrors);

// Archives the History records dated more than Months x 30 days ago into
// a file of the database folder's "Archive" folder (a name not used yet)
// and then deletes them in Index order up to the first newer record. Stopped
// when the user cancelled, Incomplete after an error (told to the user). An
// "Archive" folder it made and did not use (nothing was old enough, or the
// file could not be written) is removed again.
MaintenanceStep ArchiveOldHistory(DataModule &DataModule, int Months);
// The archive file for today: "History-yyyy-mm-dd.csv" (or ".xls"), with a
// number added when a file of that name exists already.
QString ArchiveFileName(const QString &Folder, SerialDateTime Today, bool AsCSV);
