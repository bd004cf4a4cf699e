#pragma once
// The headers that let the recipient's mail program thread an answer with the
// message it answers (In-Reply-To and References, RFC 5322 section 3.6.4).
// They are built from the header block of the original as retrieval stored
// it, kept as header lines in the queued message's Header field, and written
// by every road that sends the message.
#include <QString>
#include <QStringList>

struct MessageThreading {
    QString InReplyTo;      // one message identifier with its angle brackets; empty: none
    QStringList References; // identifiers with angle brackets, oldest first
    bool IsEmpty() const { return InReplyTo.isEmpty() && References.isEmpty(); }
};

// The message identifiers ("<...>") of a header's value, in order; text
// between them and anything that is no identifier is passed over.
QStringList MessageIdsOfHeaderValue(const QString &Value);
// The unfolded value of the first header Name in a header block; empty when absent.
QString HeaderValueOfBlock(const QString &HeaderBlock, const QString &Name);

// A reply to the message whose header block is OriginalHeader: In-Reply-To
// its Message-ID; References its References (else its In-Reply-To) followed
// by its Message-ID. Nothing when the original has no Message-ID.
MessageThreading ThreadingForReply(const QString &OriginalHeader);
// A forward: References as for a reply, no In-Reply-To.
MessageThreading ThreadingForForward(const QString &OriginalHeader);

// The header lines ("In-Reply-To: ..." and "References: ...", CR LF between
// them, folded before an identifier where a line would pass 78 characters);
// empty when there is nothing to write.
QString ThreadingHeaderText(const MessageThreading &Threading);
// The threading held in a header block (the reverse of ThreadingHeaderText).
MessageThreading ThreadingOfHeaderText(const QString &HeaderBlock);
// One header folded as above: Name + ": " + the identifiers.
QString FoldedIdHeader(const QString &Name, const QStringList &Ids);
