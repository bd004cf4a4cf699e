#pragma once
// Builds the wire form of one outgoing message (RFC 5322 / MIME): a plain or
// HTML body (HTML with its plain alternative), attached files and images
// embedded in the HTML by content id. Texts are written in the message's
// character set; header values never carry CR or LF from the caller's data.

#include "platform/DateTime.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One attached file.
struct MimeAttachment {
    QString FilePath;
    // An image the HTML body shows through "cid:" + ContentId.
    bool Embedded = false;
    QString ContentId;   // without angle brackets; empty: the file name
    // The name the receiver is shown; empty: the file's own name.
    QString FileName{};
};

// One mailbox of an address header.
struct MimeMailbox {
    QString Name;
    QString Address;
};

struct MimeMessageSpec {
    MimeMailbox From;
    // Where answers go when not to From (the Reply-To header); no address:
    // no such header. An address that is not one mailbox is refused.
    MimeMailbox ReplyTo;
    QList<MimeMailbox> To;
    QList<MimeMailbox> Cc;
    // Written as a header only when IncludeBccHeader (the sendmail interface
    // reads and removes it); SMTP carries these recipients in the envelope.
    QList<MimeMailbox> Bcc;
    bool IncludeBccHeader = false;

    QString Subject;
    bool Html = false;
    QString Body;           // HTML when Html, else the plain text
    QString PlainTextBody;  // the plain alternative of an HTML body
    QString Charset;        // empty or "-": us-ascii when possible, else utf-8
    // "-" none; empty: quoted-printable for HTML, 7bit for plain text; any
    // other text names the encoding ("base64", "8bit", "quoted-printable").
    QString TransferEncoding;
    // HTML goes as multipart/alternative even without attachments.
    bool AlwaysMultipartHtml = false;
    bool Urgent = false;
    // Where a read receipt goes; an empty address: no receipt requested. An
    // address that is not one mailbox is refused.
    MimeMailbox ReadReceiptTo;
    QString Mailer;          // X-Mailer; empty: none
    // The message this one answers ("<id>"; empty: none) and the thread's
    // identifiers, oldest first (empty: no References header).
    QString InReplyTo;
    QStringList References;
    QList<QPair<QString, QString>> ExtraHeaders;
    QList<MimeAttachment> Attachments;

    SerialDateTime Date = 0;      // 0: the clock's current time
    QString MessageIdDomain; // empty: the sender's domain
    // The part of the Message-ID before the "@": letters, digits and
    // "!#$%&'*+-/=?^_`{|}~." (a dot-atom); empty: a new random one. The same
    // value with the same sender gives the same Message-ID.
    QString MessageIdLocalPart;
    bool UnixLineEnds = false; // LF instead of CR LF (the sendmail interface)
};

// The message as bytes; false with Error set when it cannot be built (an
// attachment that cannot be read, an address that is not one mailbox, a
// Message-ID part that is not a dot-atom). Never raises.
bool ComposeMimeMessage(const MimeMessageSpec &Spec, QByteArray &Result, QString &Error);

// One header field written as ComposeMimeMessage writes it, as its lines
// (folded, 7-bit: a name or subject beyond ASCII goes as encoded words, a
// name with commas or quotes in quotes). Senders that write their own header
// block use these, so that every road writes the same fields alike.
// FieldName is the field's name (From, To, Cc, ...); false with Error set
// when an address is not one mailbox. Mailboxes without an address are left
// out; none at all give no lines.
bool MimeAddressHeaderLines(const QString &FieldName, const QList<MimeMailbox> &Boxes, QStringList &Lines,
                            QString &Error);
// The Subject field in Charset (as MimeMessageSpec::Charset).
QStringList MimeSubjectHeaderLines(const QString &Subject, const QString &Charset);

// True when Address is the address of one mailbox as the wire carries it:
// local part "@" domain, the local part a dot-atom, the domain a dot-atom or
// an address literal in brackets, at most 254 characters. Letters beyond
// ASCII are allowed (internationalised mail); blanks, control characters,
// quotes and the characters that separate or enclose addresses are not.
bool IsMailboxAddress(const QString &Address);

// A header value with every CR, LF and other control character replaced by a
// blank.
QString SanitizeHeaderText(const QString &Text);
