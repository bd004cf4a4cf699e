#pragma once
// File-system helpers: path texts, sizes for display, extension filters,
// unique and dated file names, folder creation with optional questions,
// folder listings, whole-file reads and writes, a small text-log writer with
// size-based archiving, and opening documents or starting programs.
//
// Paths use "/" as separator; stored paths written with "\" are accepted and
// turned into "/" by every routine that takes a path. "Trailing backslash"
// means a trailing "/". Failures are reported by result values; the routines
// that raise say so. Messages are shown through the Prompter, and only when a
// routine's ShowErrors or Ask argument is set.

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include <QString>
#include <QStringList>


// Raised by callers that copy files (the attachment store).
class EAttachmentStoreError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// User texts.
extern const QString SFileNameInvalidChars;   // "A filename cannot contain any of the following characters:"
extern const QString SFolderCreateError;      // "An error was encountered whilst trying to create the folder, %s."
extern const QString SFolderCreateAsk;        // "The folder, %s, does not exist.  Would you like to create it?"
extern const QString SBytes;                  // "bytes"
extern const QString SKB;                     // "KB"
extern const QString SMB;                     // "MB"
extern const QString SFolderChangeError;      // "Unable to change to the folder, %s."
extern const QString SBrowserLaunchError;     // "Error encountered launching your web browser"

// Shell verbs by index.
enum ShellVerb { svOpen = 0, svPrint = 1, svExplore = 2 };

// ---- Paths and names -----------------------------------------------------------

// Trimmed; "/" appended unless empty or already ending in "/" or "\".
QString AddTrailingBackslash(const QString &Path);
// Trimmed; one final "/" or "\" removed.
QString RemoveTrailingBackslash(const QString &Path);
// The absolute, cleaned parent of Folder, ending in "/".
QString GetParentFolder(const QString &Folder);
// The last component of the path.
QString GetLastFolderName(const QString &Folder);
// Both paths denote the same folder (trailing separators and "\" ignored).
// File names on Linux are case-sensitive, so is this comparison.
bool SameFolder(const QString &A, const QString &B);
// The file name without folder and extension (the last "." and what follows).
QString ExtractFileNameOnly(const QString &FileName);
// The file name without its folder ("/" or "\" ends the folder).
QString ExtractFileName(const QString &FileName);
// The extension of the file name with its dot; empty when it has none (a dot
// in a folder name does not count).
QString ExtractFileExt(const QString &FileName);
// The absolute, cleaned path; the input unchanged when it is empty.
QString GetFullPath(const QString &FileName);
// The program's temporary folder, ending in "/": a folder of the user's own
// cache folder (never the shared system folder), kept private to the user.
QString GetTempFolder();
// Creates the temporary folder when missing and makes it private (mode 0700);
// false when it cannot be made or is not a real folder of the user's own.
bool MakeTempFolderPrivate();
// The file lies in the temporary folder or one of its sub-folders.
bool IsInTempFolder(const QString &FileName);
// Removes a folder that CreateDatedTempFolder made, with its contents. Links
// are removed, never followed; anything that is not a real folder directly
// inside the temporary folder is left alone (false).
bool RemoveTempFolder(const QString &Folder);
// The folder of the system's programs, without trailing "/".
QString GetSystemFolder();
// The extension equals Ext ignoring case; ".txt" and "*.txt" both work.
bool FileHasExtension(const QString &FileName, const QString &Ext);
// Filter is a list of "*.ext" patterns separated by ";" or ","; "*.*" matches
// everything; a name without extension matches only ".NOTHING".
bool FileMatchesFilter(const QString &FileName, const QString &Filter);
bool IsHtmlFile(const QString &FileName, bool AlsoXmlAndMht);
// Name holds one of \ / : * ? " < > |. With ShowMessage the user is told which
// characters are not allowed.
bool FileNameHasInvalidChars(const QString &Name, bool ShowMessage);
QString RemoveInvalidFileNameChars(const QString &Name, bool AlsoApostrophe);

// ---- Unique and dated names ---------------------------------------------------------

// The first free name of the series FileName, Base (2)Ext, Base (3)Ext ...
// (Separator "(" or "["; any other separator is put between base and number;
// PadWidth > 0 pads the number with zeros and numbers the first candidate too).
QString MakeUniqueFileName(const QString &FileName, const QString &Separator, int PadWidth);
// Base + Separator + "yyyy-mm-dd" + Separator + "hh-mm-ss" + Ext, made unique.
QString MakeDatedFileName(const QString &FileName, const QString &Separator, SerialDateTime DateTime);
// A free name for the file's bare name in the temporary folder (made, and
// made private, when missing).
QString GetTempFileNameFor(const QString &FileName);
// Creates temporary folder + Prefix + the current date and time + "-" and six
// random characters, atomically and readable by the user alone (mode 0700);
// the folder with a trailing "/", or empty when it cannot be created.
QString CreateDatedTempFolder(const QString &Prefix, bool ShowErrors);

// ---- Sizes and dates -----------------------------------------------------------------

// Size of a file in bytes; -1 when there is no such file.
qint64 FileSizeByName(const QString &FileName);
// Size of a file in bytes; 0 when there is no such file.
qint64 GetFileSize64(const QString &FileName);
// "1 byte", "999 bytes", "2 KB", "4.77 MB" (Precision 1 in every caller).
QString FormatFileSize(qint64 Size, int Precision = 1);
// The date-time read in the regional formats; Default for an empty text, one
// that does not convert, or a date past the year 2203.
SerialDateTime StrToDateTimeDef(const QString &Text, SerialDateTime Default);

// ---- Folders --------------------------------------------------------------------------

bool FolderExists(const QString &Folder);
// Creates Folder with its missing parents; with Ask the user confirms first.
// False for a root, on Cancel and on failure (told to the user with ShowErrors).
bool ForceFolder(const QString &Folder, bool Ask, bool ShowErrors);
// True when the folder exists or could be created (without asking).
bool EnsureFolderExists(const QString &Folder, bool ShowErrors);
// Fills List with the entries of Folder matching Mask (empty or "*.*" means
// all) and FilterList (see FileMatchesFilter; an empty filter lets everything
// through). Hidden entries are those whose name starts with "."; system
// entries are sockets, pipes and devices. Entries come in name order (ignoring
// case). False when the folder cannot be read.
bool ListFilesInFolder(QStringList &List, const QString &Folder, const QString &Mask, const QString &FilterList,
                       bool IncludeHidden, bool IncludeSystem, bool IncludeFolders, bool FullPaths,
                       bool NoExtensions, bool ShowErrors);
// Fills List with the sub-folders of Folder (as Folder + name, or bare names),
// hidden ones left out.
bool ListSubFolders(QStringList &List, const QString &Folder, bool FullPaths, bool ShowErrors);
// Deletes the files of Folder matching Mask; raises EError "No values
// specified" for an empty Folder or Mask; false when a file cannot be deleted.
bool DeleteFilesByMask(const QString &Folder, const QString &Mask);

// ---- Whole files -----------------------------------------------------------------------

// The whole file as text (UTF-8, else Windows-1252). Raises EFileError when
// the file cannot be opened; a read error gives an empty text.
QString LoadFileToString(const QString &FileName);
// Writes Text (UTF-8) as the whole file, atomically: on failure the old file
// is kept. False on any error.
bool SaveStringToFile(const QString &FileName, const QString &Text);
// Copies Source over Dest (atomically); with CheckSize the copy must also
// have Source's size. A copy into the temporary folder is readable by the
// user alone (mode 0600).
bool CopyFileChecked(const QString &Source, const QString &Dest, bool CheckSize);
// Appends Line + CR LF (or starts the file afresh with Overwrite). With MaxMB
// (at most 10) a larger file is first moved aside to ArchiveName, or to
// name + "-yyyy-mm-dd" + ext, made unique.
bool AppendToLogFile(const QString &FileName, const QString &Line, bool Overwrite, const QString &ArchiveName,
                     int MaxMB);

// ---- Shell and processes -------------------------------------------------------------

// Runs the verb on FileName with Params: "open" starts a program with the
// parameters or opens a document, folder or address with its application;
// "print" prints a file through lp; "explore" opens a folder. An empty
// FileName takes Params as the target. Raises EError on failure.
void ShellExecuteVerb(const QString &FileName, const QString &Params, int VerbIndex);
// The same; false instead of raising.
bool ShellExecuteSafe(const QString &FileName, const QString &Params, int VerbIndex);
bool ShellOpenFileWithParams(const QString &FileName, const QString &Params);
bool ShellPrintFile(const QString &FileName);
// Opens a file, folder or web address; a failure warns the user.
void ShellOpenMaximized(const QString &Target);
// Starts the command line and waits for it to end; its exit code, or -1 when
// it cannot be started or does not end normally. ShowWindow is kept for the
// callers; programs here have no window state to set.
int RunAndWait(const QString &CommandLine, int ShowWindow);
