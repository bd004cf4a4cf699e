#pragma once
// Reading what an IMAP server sends: the bytes are cut into whole responses
// (a response may carry literals, "{n}" followed by n raw bytes, of any size
// and split across any number of reads) and each response is parsed into
// plain values.
//
// Everything here is hostile input: sizes, nesting and lengths are checked
// before they are used, and a response that breaks the grammar is an error,
// never a crash or an endless wait for bytes that cannot come.

#include <QByteArray>
#include <QList>
#include <QString>

struct ImapValue {
    enum Type { Atom, String, Nil, List };
    Type type = Nil;
    QByteArray text;          // Atom, String (quoted strings and literals)
    QList<ImapValue> items;   // List

    bool isList() const { return type == List; }
    bool isString() const { return type == String || type == Atom; }
    // The atom's text in upper case (compare keywords with it).
    QByteArray upperAtom() const { return type == Atom ? text.toUpper() : QByteArray(); }
};

struct ImapResponse {
    enum Kind { Untagged, Tagged, Continuation };
    Kind kind = Untagged;
    QByteArray tag;       // Tagged: the command's tag
    // Untagged responses that start with a number ("5 EXISTS", "7 FETCH"):
    // the number, else -1.
    qint64 number = -1;
    // OK, NO, BAD, BYE, PREAUTH, CAPABILITY, LIST, FETCH, SEARCH, ... in
    // upper case.
    QByteArray name;
    // Status responses: the response code ("UIDVALIDITY", "APPENDUID", in
    // upper case) and the text after its name; then the human text.
    QByteArray code;
    QByteArray codeArguments;
    QByteArray text;
    // Other responses: the values after the name.
    QList<ImapValue> values;

    bool isStatus() const;
};

class ImapResponseReader {
public:
    // MaxResponseBytes bounds one response, literals included.
    explicit ImapResponseReader(qint64 MaxResponseBytes = 256 * 1024 * 1024);

    void Feed(const QByteArray &Data);
    enum Result { NeedMore, Ready, Failed };
    // The next whole response. Failed leaves the reader unusable (the
    // connection must go): Error says why.
    Result Next(ImapResponse &Response, QString &Error);
    // Bytes received but not yet returned as responses.
    qint64 Pending() const { return m_buffer.size() - m_start; }
    // The size of the response Next returned last.
    qint64 LastResponseSize() const { return m_lastSize; }
    // Bytes examined so far (searching for line ends and parsing): grows in
    // proportion to the bytes fed, however they were cut.
    qint64 Work() const { return m_work; }
    void Clear();

private:
    QByteArray m_buffer;
    qint64 m_start = 0;   // first byte of the response under way
    qint64 m_scan = 0;    // start of the line (after any literal) under way
    qint64 m_searched = 0;   // where the search for that line's end goes on
    qint64 m_work = 0;
    qint64 m_max;
    qint64 m_lastSize = 0;
    bool m_failed = false;
};

// Parses one whole response (as cut by the reader, final line end included).
// Work, when given, receives the bytes the parse examined (never more than a
// small multiple of the response's size).
bool ParseImapResponse(const QByteArray &Data, ImapResponse &Response, QString &Error, qint64 *Work = nullptr);

// IMAP's modified UTF-7 for mailbox names, both ways. Decoding a name that
// is not valid modified UTF-7 gives it unchanged.
QByteArray EncodeMailboxName(const QString &Name);
QString DecodeMailboxName(const QByteArray &Name);

// A quoted string for a command (or a literal's text when Text holds a line
// break, a NUL or bytes above 127: then Literal is set and the result is the
// raw bytes).
QByteArray ImapQuote(const QByteArray &Text, bool &Literal);

// The human text of a status response as the user is shown it: a trailing
// timing note some servers append ("Mailbox already exists (0.002 + 0.000 +
// 0.001 secs).") is left out, the rest is kept as sent.
QString ImapTextForUser(const QByteArray &Text);
