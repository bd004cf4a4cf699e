#pragma once
// Loopback peers and readers for the tests that send mail: the recording SMTP
// server (python3-aiosmtpd, started per test on a free port of 127.0.0.1), a
// scripted in-process SMTP server for faults and the bytes on the wire, a
// scripted POP3 server, a self-signed certificate, and a reader that parses
// received messages back with GMime.

#include "ScriptedPop3Server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include "platform/MessageThreading.h"
#include <memory>

class QTcpServer;
class QTcpSocket;

// ---- the recording SMTP server ------------------------------------------------

class SmtpSink {
public:
    struct Config {
        QString user;
        QString password;
        QString mechanisms = QStringLiteral("PLAIN,LOGIN,CRAM-MD5");
        bool starttls = false;
        bool implicitTls = false;
        QStringList refuse;   // recipients answered with 550
        QStringList defer;    // recipients answered with 450
    };
    struct Received {
        QString mailFrom;
        QStringList rcptTos;
        QString login;
        QString mechanism;
        bool tls = false;
        int peerPort = 0;     // the client's port: one value per connection
        QByteArray data;
    };

    SmtpSink() = default;
    ~SmtpSink();
    // Starts the server; false with Error set when it cannot.
    bool Start(const Config &config);
    bool Start();
    int Port() const { return m_port; }
    QString Error() const { return m_error; }
    // The messages accepted so far, in order.
    QList<Received> Messages() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// The Python interpreter that has aiosmtpd; empty when none.
QString PythonWithAiosmtpd();

// A self-signed certificate for 127.0.0.1 and localhost, made once per run.
struct TestCertificate {
    QString certFile;
    QString keyFile;
    bool ok = false;
};
const TestCertificate &GetTestCertificate();

// ---- the scripted SMTP server ------------------------------------------------------

// Answers by a script and records what it receives. It runs on a thread of
// its own, so that it answers even while the test's own thread is busy, or,
// with ownThread off, on the test's thread: it then gets its turn only while
// the client under test runs the event loop, which proves that the client's
// waits do. At the phase named by stallAt it never answers.
class ScriptedSmtpServer {
public:
    struct Script {
        QByteArray greeting = "220 scripted.test ESMTP";
        // "250-STARTTLS" goes in after the first line while startTls is
        // offered in clear text.
        QByteArray ehlo = "250-scripted.test\r\n250-AUTH PLAIN\r\n250 8BITMIME";
        QByteArray helo = "250 scripted.test";
        QByteArray auth = "235 2.7.0 Authentication successful";
        QByteArray mail = "250 2.1.0 OK";
        QByteArray rcpt = "250 2.1.5 OK";
        QByteArray data = "354 End data with <CR><LF>.<CR><LF>";
        QByteArray endOfData = "250 2.0.0 OK queued";
        // "greeting", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA",
        // "end" (of a message) or "QUIT": never answered.
        QByteArray stallAt;
        // With stallAt "end": the first message (counted from 1 over all
        // connections, in the order their DATA began) whose end is not
        // answered; the ones before are.
        int stallFromMessage = 1;
        bool refuseEhlo = false;          // 502 to EHLO: the client must say HELO
        bool startTls = false;            // offer STARTTLS in clear text
        bool implicitTls = false;
        bool injectAfterStartTls = false; // a reply smuggled behind the 220 to STARTTLS
        bool closeAfterMessage = false;   // drop the connection after each accepted message
        int messagesPerConnection = 0;    // past these, 421 to MAIL and close (0: no limit)
        QStringList refuseRecipients;     // RCPT of these addresses is answered 550
        QStringList deferRecipients;      // RCPT of these addresses is answered 451
        bool dropInData = false;          // close the connection in the middle of the message
        bool ownThread = true;
        // At the phase named (as stallAt) the server answers without end:
        // floodLine again and again, every floodEveryMs (0: as fast as the
        // connection takes it), until the client closes. With
        // floodFirstConnectionOnly the later connections are served well.
        QByteArray floodAt;
        QByteArray floodLine = "250-more";
        int floodEveryMs = 0;
        bool floodFirstConnectionOnly = false;
        // The answer to "AUTH CRAM-MD5" (empty: a proper challenge).
        QByteArray cramChallenge;
    };

    ScriptedSmtpServer();
    explicit ScriptedSmtpServer(const Script &script, const QHostAddress &address = QHostAddress::LocalHost);
    ~ScriptedSmtpServer();

    bool Listening() const { return m_port != 0; }
    QHostAddress Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    // The certificate and key for TLS could be loaded.
    bool TlsReady() const;

    QStringList Commands() const;        // every command line received, in order
    QStringList ClearCommands() const;   // the command lines received before TLS began
    // The bytes after DATA up to and with the final dot, a message each in
    // the order their DATA began; each connection adds to its own.
    QList<QByteArray> Messages() const;
    int Delivered() const;               // messages ended with a 2xx answer
    int Connections() const;
    bool Stalled() const;                // the stall phase was reached
    // Answers the end of the message the server stalls at (stallAt "end")
    // with Reply, at once or, before that message has ended, at its end; a
    // 2xx reply counts it as delivered. From any thread.
    void AnswerStalledMessage(const QByteArray &reply);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_worker;   // on the test's thread
    QObject *m_workerObject = nullptr;   // on whichever thread
    QThread *m_thread = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
};

// ---- parsing received messages ------------------------------------------------------

struct ParsedPart {
    QString mimeType;        // "text/plain", "multipart/alternative", ...
    QString charset;
    QString encoding;        // the Content-Transfer-Encoding header, lower case; empty when none
    QString disposition;     // "attachment", "inline" or empty
    QString fileName;
    QString contentId;
    QByteArray content;      // decoded bytes (leaf parts)
    QString text;            // decoded text (text parts), without the part's final line break
    QList<ParsedPart> children;

    // The first part (depth first) of that type; nullptr when none.
    const ParsedPart *Find(const QString &type) const;
    // The structure as "multipart/mixed(multipart/alternative(text/plain,text/html),image/png)".
    QString Shape() const;
};

struct ParsedMessage {
    bool ok = false;
    QString subject;         // decoded
    QString from;
    QString to;
    QString cc;
    QString bcc;
    QMap<QString, QString> headers;   // raw values by lower-case name (the last one)
    QStringList headerNames;          // in order
    ParsedPart body;
};

ParsedMessage ParseMessage(const QByteArray &data);

// The threading headers of a message as the wire carries them: the values of
// In-Reply-To and References unfolded (runs of blanks as one), how many lines
// the References header took, and the longest line of the header block.
struct WireThreading {
    QString inReplyTo;
    QString references;
    int referenceLines = 0;
    int longestHeaderLine = 0;
};
WireThreading ThreadingOnTheWire(const QByteArray &data);
// A reply in a thread of three messages, whose References do not fit on one
// line.
MessageThreading ThreadOfThreeMessages();

// True when every line of the bytes ends with CR LF and none is longer than
// 998 octets.
bool WireLinesValid(const QByteArray &data);
