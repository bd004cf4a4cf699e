#pragma once
// The program's own record files: one response (".krs"), one quick text
// (".kqt") or one contact (".kct") as a small INI file, so that single
// records move between databases. Readers and writers agree key by key;
// every key written reads back, and a missing key reads as its default.
//
// Profiles and products travel as names separated by "," (a file knows no
// Index of another database); in the records they are index lists with "/"
// before, between and after the indexes.
//
// Record files come from anywhere: a file larger than MaxRecordFileSize is
// refused, and a "FILE:" body may only name a file inside the record file's
// own folder. So may attachment entries and the image sources of the HTML
// body: a response or quick text that names any other file on the disk is
// refused as a whole (an error box names the entry; its reader returns false).

#include "exchange/ImportOutcome.h"
#include "fields/FieldCatalogue.h"
#include "fields/QuickTexts.h"
#include "fields/Responses.h"
#include "records/ContactImportBatch.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

class Table;

extern const QString ResponseRecordFileExt;   // ".krs"
extern const QString QuickTextRecordFileExt;  // ".kqt"
extern const QString ContactRecordFileExt;    // ".kct"
// The file name of an export whose record name is too short.
extern const QString DefaultExportRecordName; // "VandorRelayRecord"

// Record files and the body files they name are refused beyond this size.
constexpr qint64 MaxRecordFileSize = 64LL * 1024 * 1024;

// Every setting of a response as a record file carries it.
struct ResponseFileRecord {
    int Type = 0;
    QString Name;
    QString Description;
    PersonalizationField Field;
    ResponseMessage Plain;
    ResponseMessage HTML;
    bool AppendOriginalMsg = true;
    QStringList Attachments;
    QStringList WebFormFields;
    QString WebFormDelimiter;
    QString WebFormReplyEmail;
    QString WebFormReplyFullName;
    QString WebFormSubject;
    // Index lists as stored in the table ("/3/7/", "Any_Product" or empty).
    QString RelevantProfiles;
    QString RelevantProducts;
    QStringList Rules;
    int RulesUsage = 0;
    quint16 Shortcut = 0;
};

struct QuickTextFileRecord {
    int Type = 0;
    QString Name;
    QString Description;
    QString Path;
    PersonalizationField Field;
    QuickTextMessage Plain;
    QuickTextMessage HTML;
    QStringList Attachments;
    QString RelevantProfiles;
    QString RelevantProducts;
    // The keyword lines.
    QStringList Keywords;
    quint16 Shortcut = 0;
    QString AutoText;
};

struct ContactFileRecord {
    SmtpAddress Sender;
    QString Email2;
    QString Email3;
    // NAME=value lines.
    QStringList CustomFields;
    PostalAddress Address;
    QString Comments;
};

// ---- Readers and writers ----------------------------------------------------------

// False for a missing, oversized or unreadable file (nothing is shown, except
// the error box of a "FILE:" body that cannot be loaded).
bool ReadResponseFile(const QString &FileName, ResponseFileRecord &Record);
bool WriteResponseFile(const QString &FileName, const ResponseFileRecord &Record);
bool ReadQuickTextFile(const QString &FileName, QuickTextFileRecord &Record);
bool WriteQuickTextFile(const QString &FileName, const QuickTextFileRecord &Record);
bool ReadContactFile(const QString &FileName, ContactFileRecord &Record);
bool WriteContactFile(const QString &FileName, const ContactFileRecord &Record);

// A body shorter than 100 characters that starts with "FILE:" (any case)
// becomes the content of the file it names, relative to Folder; an HTML
// body's relative image sources are then made absolute against the body
// file's folder (those that stay inside Folder). A name that leads out of Folder (absolute, "..", a link
// pointing elsewhere) or a file that cannot be read shows "Error extracting
// body from " + path and keeps the body as read.
QString ResolveFileBody(const QString &Body, const QString &Folder, bool HTML);
// Whether a body names a file ("FILE:" and the name, shorter than 100
// characters) that ResolveFileBody reads in its place.
bool BodyNamesFile(const QString &Body);
// Bare file names get Folder in front; entries with a folder part stay.
void MakeAttachmentPathsAbsolute(QStringList &Attachments, const QString &Folder);

// ---- Files an import brings in ----------------------------------------------------
//
// A record imported from a file keeps its pictures and attachments in the
// program's own data folder, not where the file came from (a folder that may
// go, a stick that is pulled out): the import copies each file it names into
// ImportedFilesFolder and the record names the copy.

// The database folder + "Imported Files/".
QString ImportedFilesFolder();
// The path a record names for the file Path: a copy in ImportedFilesFolder,
// made once (a file of the same name and bytes imported again, by this
// record or another, names the copy already there; each copy keeps its
// file's name, which a receiver of an attachment sees). A missing file, and
// one already in the program's own folders (the imported files, the
// attachment folder, the program's files and its example files), keeps its
// path. Raises EFileError when a copy cannot be made.
QString KeepImportedFile(const QString &Path);
// KeepImportedFile for every entry of a list of attachments.
QStringList KeepImportedFiles(const QStringList &Files);
// An HTML body whose local pictures inside Folder (names relative to it or
// paths into it) are kept by KeepImportedFile, each source naming its copy.
// Pictures elsewhere are left as they are: an imported file never brings in
// files from outside its own folder.
QString KeepImportedImages(const QString &Html, const QString &Folder);

// Names separated by "," as an index list with "/" before, between and after
// the indexes (empty for no names); "Any_Product" stays as it is.
QString ProfileNamesToIndexList(const QString &Names);
QString ProductNamesToIndexList(const QString &Names);
// The table, open; raises EDatabaseError naming it when it is missing or closed.
Table &RequireTable(Table *t, const char *Name);

// ---- Importing and exporting ------------------------------------------------------

// Duplicate actions: 0 skip (false), 1 replace the record of that name,
// 2 add under a new unique name. True when a record was stored; Outcome,
// when given, tells whether it was stored, left out as there already or
// refused. The files the record names are kept as imported files
// (KeepImportedFile).
bool ImportResponseFile(const QString &FileName, int DuplicateAction, ImportOutcome *Outcome = nullptr);
bool ImportQuickTextFile(const QString &FileName, int DuplicateAction, ImportOutcome *Outcome = nullptr);
// Without Replace an existing contact of that address is left alone (true).
bool ImportContactFile(const QString &FileName, bool Replace, ImportOutcome *Outcome = nullptr);
// Writes Comments into the contact of that address when they are not empty
// (the contact's other details are written by ProcessSubscribe); false when
// there is no such contact.
bool SetContactComments(const SmtpAddress &Address, const QString &Comments);
// Writes the dates and counts Statistics gives into the contact of that
// address (true at once when it gives none); false when there is no such
// contact.
bool SetContactStatistics(const SmtpAddress &Address, const ContactStatistics &Statistics);

// Folder + the record name without characters a file name cannot hold (or
// "VandorRelayRecord" for a name shorter than 4 characters) + Ext, made
// unique with " (n)" when UniqueFilenamesWhenExporting is on.
QString BuildExportFileName(const QString &Folder, const QString &RecordName, const QString &Ext);

// Modes: 0 record file; 1 body files; 2 body files, plain text only.
bool ExportCurrentResponse(const QString &Folder, int Mode);
bool ExportCurrentQuickText(const QString &Folder, bool UseQuickTextFolders, int Mode);
bool ExportCurrentContact(const QString &Folder, bool AsRecordFile);
