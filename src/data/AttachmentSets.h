#pragma once
// Attachment sets: a message's attached files and the images embedded in its
// HTML body, kept as copies in the database's "Attach" folder with one row per
// file in the Attachments table. Records refer to a set by its number
// (AttachmentSetIndex); 0 means no set.
//
// An entry of a file list is a plain path for an ordinary attachment, or a
// content-id reference ("CID//" + content id + "///" + path, see
// MakeCidReference) for an embedded image.

#include <QString>
#include <QStringList>

// The attachment folder: the database folder + "Attach/".
QString GetAttachmentFolder();

// A content id as it travels inside a reference. An id that the reference
// could not carry as it is (one holding "///" or ending in "/", which would
// run into the separator before the path) has its "%" and "/" written as
// "%25" and "%2F"; every other id travels unchanged. Surrounding angle
// brackets are dropped.
QString EncodeReferenceContentId(const QString &ContentId);
// The id EncodeReferenceContentId was given.
QString DecodeReferenceContentId(const QString &Encoded);
// MakeCidReference and ParseCidReference with the content id encoded for
// the reference.
QString MakeAttachmentReference(const QString &FileName, bool IsCid, const QString &ContentId);
void ParseAttachmentReference(const QString &Ref, QString &FileName, bool &IsCid, QString &ContentId);

// Stores Files as a new set. With Copy each file is copied into the
// attachment folder under a name not yet used there ("name [2].ext" for
// attachments, "name2.ext" for embedded images); without it each file is
// recorded where it lies. SetIndex is the number of the new set (the Index
// that its first row received; 0 for an empty list), TotalSize the sum of the
// stored files' sizes (-1 for a file that cannot be found), Count the number
// of entries that are not embedded images.
// The rows record each file under the name it was written with, as the file
// system holds it. Raises EAttachmentStoreError "Unable to create attachment folder: "
// + folder and "Error copying attachment:" CR LF CR LF + path; the rows and
// copies made before the error are removed again.
void StoreAttachmentSet(const QStringList &Files, int &SetIndex, qint64 &TotalSize, int &Count, bool Copy);

// Replaces set SetIndex by the files of Files under a new number (returned
// in SetIndex). Files of the old set that Files still names stay where they
// are; with Copy every other file is copied into the attachment folder. The
// old set is removed only once the new one is stored: on an error (raised as
// above, or "Copy attachment error") the old set is left as it was.
void UpdateAttachmentSet(QStringList &Files, int &SetIndex, qint64 &TotalSize, int &Count, bool Copy);

// The name a receiver is shown for a stored file: the name it had before it
// was stored (its copy in the attachment folder may carry a number, "name
// [2].ext"); the file's own name where no row of the Attachments table
// names it.
QString AttachmentSentName(const QString &SavedPath);

// Lists a set. With EmbeddedImages, embedded images go there and the other
// files into Files, as saved paths. Without it, embedded images are left out
// unless IncludeEmbedded; each file goes into Files as an encoded reference
// (Encode) or as its saved path. Both lists are cleared first.
void ReadAttachmentSetEx(int SetIndex, QStringList &Files, QStringList *EmbeddedImages, bool Encode,
                         bool IncludeEmbedded);
void ReadAttachmentSet(int SetIndex, QStringList &Files, QStringList *EmbeddedImages);
// Every file of the set as an encoded reference.
void GetAttachmentSetEntries(int SetIndex, QStringList &Entries);

// Deletes the rows of the set and their files, except files named (without
// case) by an entry of KeepFiles. Only files inside the attachment folder are
// deleted: a set recorded without copying refers to the user's own files,
// which stay. Never raises.
void DeleteAttachmentSet(int SetIndex, const QStringList *KeepFiles = nullptr);

// Whether Path lies inside the attachment folder.
bool IsInAttachmentFolder(const QString &Path);
