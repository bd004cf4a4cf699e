#pragma once
// Decoding of a received message (RFC 5322 / MIME) into plain values.
//
// Texts come back as Unicode with CR LF line breaks, decoded from their
// transfer encoding and character set; encoded words in headers and
// parameter values are decoded. Header bytes that are not valid UTF-8 are
// read as Windows-1252. A malformed message is decoded as far as it goes:
// decoding never fails and never raises.

#include "platform/DateTime.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// One leaf part of a multipart message, in the order of the message.
struct MimePart {
    // Attachments: every part that is not text shown as the message (a part
    // with a file name or an "attachment" disposition, any type other than
    // text, and an enclosed message/rfc822, whose Data is that message).
    bool IsAttachment = false;
    QString ContentType;   // lower case, "type/subtype"
    QString CharSet;       // as declared; empty when none
    QString Text;          // text parts: the decoded text
    QByteArray Data;       // attachments: the decoded content
    QString FileName;      // attachments: the name given by the message; may be empty
    QString ContentId;     // without angle brackets; empty when none
};

struct MimeMessage {
    QString Subject;
    QString FromAddress;   // bare address
    QString FromName;
    SerialDateTime Date = 0;    // local time; 0 when the message has no readable date
    // The message's character set: that of the top-level content type, else
    // that of its first text part.
    QString CharSet;
    // Marked urgent (X-Priority 1 or 2, Importance: high, Priority: urgent).
    bool Urgent = false;
    // One entry per address, "Name <address>" or the bare address (groups
    // give their members).
    QStringList To;
    QStringList Cc;
    // The header lines as received (folded lines kept), CR LF separated.
    QString Header;
    // The top-level content type, lower case.
    QString ContentType;
    // A single-part text message: its text (empty otherwise).
    QString Body;
    // A multipart message's leaf parts; a single-part message that is not
    // text (or is an attachment) gives one attachment here.
    QVector<MimePart> Parts;
};

// A character set name as mail may carry it: a short token of letters,
// digits and "-_.:+". Anything else (blanks, line breaks, quotes from a
// crafted parameter or setting) is no character set at all and gives an
// empty text.
QString CharsetToken(const QString &name);

// Between, when given, runs between the steps of the work (the copy for
// the parser, the parse, each part's decoding), so that the caller can let
// its window repaint while a large message is decoded.
void DecodeMimeMessage(const QByteArray &Raw, MimeMessage &Message, const std::function<void()> &Between = {});
MimeMessage DecodeMimeMessage(const QByteArray &Raw);

// Sets the mail library up on the first call (safe from any thread); the
// decoding and composing call it.
void SetUpMimeLibrary();

// The addresses of an address header's value as a header block holds it
// (folded or not, names quoted or in encoded words as written), one entry per
// address as MimeMessage's To and Cc give them: "Name <address>" with the
// name decoded and quoted where it must be, or the bare address; groups give
// their members. A value without any address gives an empty list.
QStringList AddressHeaderEntries(const QString &Value);

// A display name as it may stand before "<address>" in a list of addresses:
// in double quotes (inner quotes and backslashes escaped, line breaks made
// blanks) when it holds any of RFC 5322's specials ( ) < > [ ] : ; @ \ , . "
// or a line break; unchanged otherwise.
QString QuoteDisplayName(const QString &Name);
