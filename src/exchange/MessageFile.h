#pragma once
// The message file: one message (sender, recipients, subject, bodies,
// flags, attachments, embedded images, header and dates) as an INI file of
// the program's own (".kmsg" from the export, ".qvm" from the editors), and
// the reading of mail saved by other programs (".eml" and ".msg").
//
// Every file read here may come from anywhere: sizes are bounded, a damaged
// file gives false with a debug-log line, and nothing is raised.

#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>

extern const QString MessageFileExt;        // ".kmsg"
extern const QString EditorMessageFileExt;  // ".qvm"
// The files ReadMailMessageFile reads.
extern const QString MailMessageFileFilter;  // ".MSG;*.EML;"

// Message files, ".eml" and ".msg" files beyond this size are refused.
constexpr qint64 MaxMessageFileSize = 64LL * 1024 * 1024;

// Writes (or updates) the file: CreateDate is kept from the first save,
// EditDate is now, EditCount the stored count + 1, SentDate only when given.
// A list that is nullptr leaves its section empty.
bool WriteMessageFile(const QString &FileName, const SmtpAddress &Sender, const QStringList *To,
                      const QStringList *EmbeddedImages, const QStringList *Attachments, const QString &HTMLBasePath,
                      bool CustomizedPlainText, const OutgoingMessage &Message, const QString &Header,
                      const QString &SentDate, const QStringList *Bcc, const QStringList *Cc);

// Reads the file; lists that are nullptr are not read. DateText is the sent
// date, or the creation date when the file has none. With CheckActive a file
// whose Active value is not true gives false.
bool LoadQVMMessageFile(const QString &FileName, SmtpAddress &Sender, QStringList *To, bool CheckActive,
                        QStringList *EmbeddedImages, QStringList *Attachments, QString &HTMLBasePath,
                        bool &CustomizedPlainText, OutgoingMessage &Message, QString &Header, QString &DateText,
                        QStringList *Bcc, QStringList *Cc);
// The reader without recipients, as the editors use it.
bool LoadMessageFileForEditor(const QString &FileName, OutgoingMessage &Message, bool &CustomizedPlainText,
                              bool CheckActive, QStringList *Attachments, QStringList *EmbeddedImages,
                              QString &HTMLBasePath);

// An ".eml" (internet message) or ".msg" (structured storage) file. The
// attachments are saved as temporary files; inline images with a content id
// come as content-id references. False (with a debug-log line) when the file
// cannot be read.
bool ReadMailMessageFile(const QString &FileName, SmtpAddress &Sender, QStringList &To, QStringList &Cc,
                            QStringList &Bcc, QStringList &Attachments, OutgoingMessage &Message, QString &Header,
                            QString &DateText);
bool LoadMailMessageForEditor(const QString &FileName, OutgoingMessage &Message, QStringList &Attachments);

// Each "cid:" + id of the body (any case) replaced by the file name of the
// embedded-image reference with that content id.
void NormalizeEmbeddedCIDMessages(QString &Body, const QStringList &EmbeddedImages);
