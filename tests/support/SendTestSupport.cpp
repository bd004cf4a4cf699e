/*
 * Gives the sending tests two SMTP servers to talk to and the means to check what reached them.
 * SmtpSink runs a Python server as a child process and reads back the files kept for each message.
 * ScriptedSmtpServer answers in this process from a fixed script, on a thread of its own or on the
 * caller's, and can stall, flood or drop the connection at a chosen point. Its worker writes what
 * happens into a mutex-guarded Shared struct, which the test reads through the accessors. The
 * functions at the end parse a message with GMime and check its raw lines and threading headers.
 */
#include "SendTestSupport.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include "PythonModules.h"
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gmime/gmime.h>

// ---------------------------------------------------------------------------
// The recording SMTP server

QString PythonWithAiosmtpd() { return PythonWithModule(QStringLiteral("aiosmtpd")); }

SmtpSink::~SmtpSink()
{
    // There is no process when Start was not called or gave up before launching it. The wait lets
    // the killed child end before the QProcess is destroyed.
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool SmtpSink::Start() { return Start(Config()); }

// Turns the config into command-line arguments, starts the child and blocks until it reports its
// port. A child that exits early or reports nothing for two minutes gives false, with its standard
// error in m_error.
bool SmtpSink::Start(const Config &config)
{
    const QString python = PythonWithAiosmtpd();
    if (python.isEmpty()) {
        m_error = QStringLiteral("no python3 with aiosmtpd");
        return false;
    }
    QStringList args{QStringLiteral(VR_TEST_DATA_DIR "/../support/smtp_sink.py"), QStringLiteral("--out"), m_dir.path(),
                     QStringLiteral("--mechanisms"), config.mechanisms, QStringLiteral("--watch-stdin")};
    if (!config.user.isEmpty())
        args << QStringLiteral("--user") << config.user << QStringLiteral("--password") << config.password;
    // With both flags set, STARTTLS wins, since only one of the two options is passed on.
    if (config.starttls || config.implicitTls) {
        const TestCertificate &cert = GetTestCertificate();
        if (!cert.ok) {
            m_error = QStringLiteral("no test certificate");
            return false;
        }
        args << (config.starttls ? QStringLiteral("--starttls") : QStringLiteral("--implicit-tls"))
             << QStringLiteral("--cert") << cert.certFile << QStringLiteral("--key") << cert.keyFile;
    }
    for (const QString &r : config.refuse)
        args << QStringLiteral("--refuse") << r;
    for (const QString &r : config.defer)
        args << QStringLiteral("--defer") << r;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(python, args);
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The output is gathered across reads because the READY line can arrive in pieces; it counts
    // only once its line break is there, or a port number could be cut short.
    while (timer.elapsed() < 120000) {
        m_process->waitForReadyRead(200);
        out += m_process->readAllStandardOutput();
        const int at = out.indexOf("READY ");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            // For "READY 2525" and a line break, at is 0 and the break is at 10, so 10 - 0 - 6 = 4
            // characters are taken from position 6.
            m_port = out.mid(at + 6, out.indexOf('\n', at) - at - 6).trimmed().toInt();
            return m_port > 0;
        }
        // Checked after the output was read, so that a last line from a child that has just ended
        // is still seen.
        if (m_process->state() == QProcess::NotRunning)
            break;
    }
    m_error = QStringLiteral("the SMTP server did not start: ") +
              QString::fromLocal8Bit(m_process->readAllStandardError());
    return false;
}

// Reads the messages from disk at each call, so a later call also finds those that came in
// between.
QList<SmtpSink::Received> SmtpSink::Messages() const
{
    QList<Received> result;
    for (int n = 1;; ++n) {
        // Message 1 is 0001.json with 0001.eml. The first number without a readable .json ends the
        // list, so the numbering must have no gaps.
        const QString stem = m_dir.path() + QStringLiteral("/%1").arg(n, 4, 10, QLatin1Char('0'));
        QFile json(stem + QStringLiteral(".json"));
        if (!json.open(QIODevice::ReadOnly))
            break;
        const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
        Received r;
        r.mailFrom = o.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &v : o.value(QStringLiteral("rcpt_tos")).toArray())
            r.rcptTos << v.toString();
        r.login = o.value(QStringLiteral("login")).toString();
        r.mechanism = o.value(QStringLiteral("mechanism")).toString();
        r.tls = o.value(QStringLiteral("tls")).toBool();
        r.peerPort = o.value(QStringLiteral("peer_port")).toInt();
        QFile eml(stem + QStringLiteral(".eml"));
        if (eml.open(QIODevice::ReadOnly))
            r.data = eml.readAll();
        result << r;
    }
    return result;
}

// Makes a self-signed certificate and its key once per process with the openssl program; later
// calls return the same result. The static directory keeps both files until the process ends.
const TestCertificate &GetTestCertificate()
{
    static TestCertificate cert;
    static QTemporaryDir dir;
    static bool made = false;
    if (made)
        return cert;
    // Set before openssl runs, so a failure is remembered as well and not tried again by each
    // test.
    made = true;
    const QString key = dir.path() + QStringLiteral("/key.pem");
    const QString crt = dir.path() + QStringLiteral("/cert.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    cert.ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0 && QFileInfo::exists(crt);
    cert.certFile = crt;
    cert.keyFile = key;
    return cert;
}

// ---------------------------------------------------------------------------
// The scripted SMTP server

struct ScriptedSmtpServer::Shared {
    // Held for each access to the fields below: the worker may write them on its own thread while
    // the test reads them.
    mutable QMutex mutex;
    QStringList commands;
    // The part of commands that came before the connection was encrypted, the STARTTLS line
    // included.
    QStringList clearCommands;
    QList<QByteArray> messages;
    // Messages whose end was answered with a 2xx reply, over all connections.
    int delivered = 0;
    int connections = 0;
    // Set when a scripted stall is reached and not cleared again, even after the stalled message
    // is answered.
    bool stalled = false;
    bool tlsReady = false;
};

namespace {

// Lives on the server's thread (or the test's).
class ScriptedSmtpWorker : public QTcpServer {
public:
    ScriptedSmtpWorker(const ScriptedSmtpServer::Script &script, std::shared_ptr<ScriptedSmtpServer::Shared> shared)
        : m_script(script), m_shared(std::move(shared))
    {
    }

    // Loads the certificate before listening, so that the first connection already finds it. Port
    // 0 asks the system for a free port; the result is the port chosen, or 0 when listening
    // failed.
    quint16 Listen(const QHostAddress &address)
    {
        if (m_script.startTls || m_script.implicitTls) {
            const TestCertificate &cert = GetTestCertificate();
            QFile certFile(cert.certFile);
            QFile keyFile(cert.keyFile);
            if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
                m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
                m_key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
            }
            QMutexLocker lock(&m_shared->mutex);
            m_shared->tlsReady = !m_certificate.isNull() && !m_key.isNull();
        }
        return listen(address, 0) ? serverPort() : 0;
    }

    // Sends the reply that a stalled message is waiting for. Must run on the worker's thread, as
    // it writes to the socket.
    void AnswerStalledMessage(const QByteArray &reply)
    {
        // An answer given before the message has ended waits for its end.
        if (!m_stalledMessage) {
            m_pendingAnswer = reply;
            return;
        }
        m_stalledMessage->write(reply + "\r\n");
        // Counted just as an ordinary acceptance is, towards the limit per connection and towards
        // the delivered total.
        if (reply.startsWith('2')) {
            ++m_sessions[m_stalledMessage.data()].accepted;
            QMutexLocker lock(&m_shared->mutex);
            ++m_shared->delivered;
        }
        m_stalledMessage.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Sockets are made here because QTcpServer by itself would make plain ones, which cannot
        // switch to TLS.
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        {
            QMutexLocker lock(&m_shared->mutex);
            ++m_shared->connections;
        }
        if (!m_certificate.isNull()) {
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
        }
        // One buffer per connection, kept alive by the lambda. An unfinished line stays in it
        // until the rest arrives.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            int end;
            // The state is asked again for each line, because answering one may close the
            // connection; lines left in the buffer are then not handled.
            while ((end = buffer->indexOf('\n')) >= 0 && socket->state() == QAbstractSocket::ConnectedState) {
                const QByteArray raw = buffer->left(end + 1);
                buffer->remove(0, end + 1);
                onLine(socket, raw);
            }
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The session goes when its socket is destroyed; the pointer serves only as the map key
        // here.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_sessions.remove(socket); });
        // With implicit TLS the greeting has to wait for the handshake, as the client expects it
        // encrypted.
        if (m_script.implicitTls) {
            connect(socket, &QSslSocket::encrypted, this, [this, socket] { greet(socket); });
            socket->startServerEncryption();
        } else {
            greet(socket);
        }
    }

private:
    // What the worker remembers of one connection. An entry comes into being with default values
    // when m_sessions is first asked for the socket.
    struct Session {
        enum { Commands, Auth, Data } state = Commands;
        // 1 after an AUTH command without credentials, 2 once AUTH LOGIN has had its first answer.
        int authStep = 0;
        bool authLogin = false;
        // Lines of the current message, counted only when the script drops the connection during
        // DATA.
        int dataLines = 0;
        int accepted = 0;   // messages on this connection
        int number = 0;     // of the connection, from 1
        int message = -1;   // the index in Shared::messages of the message this connection sends
    };

    void greet(QSslSocket *socket)
    {
        {
            QMutexLocker lock(&m_shared->mutex);
            m_sessions[socket].number = m_shared->connections;
        }
        if (!stall("greeting") && !flood(socket, "greeting"))
            socket->write(m_script.greeting + "\r\n");
    }

    // Starts the endless answer at that phase; false when it is not the one.
    bool flood(QSslSocket *socket, const QByteArray &phase)
    {
        // With floodFirstConnectionOnly a client that connects again gets normal answers, so its
        // recovery can be tested.
        if (m_script.floodAt != phase || (m_script.floodFirstConnectionOnly && m_sessions[socket].number > 1))
            return false;
        // As a child of the socket the timer ends with it, which is what stops the flood.
        auto *timer = new QTimer(socket);
        const QByteArray line = m_script.floodLine + "\r\n";
        const int every = m_script.floodEveryMs;
        connect(timer, &QTimer::timeout, socket, [socket, line, every] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (every > 0) {
                socket->write(line);
                return;
            }
            // As fast as the connection takes it, without piling up here.
            while (socket->bytesToWrite() < 256 * 1024)
                socket->write(line.repeated(256));
        });
        // An interval of 0 fires on each pass of the event loop, which gives the unpaced flood; a
        // positive one sends a single line each time.
        timer->start(every);
        return true;
    }

    // True tells the caller to send nothing; the connection stays open and silent. The phase is
    // "greeting", "end" or a command verb in upper case, so a verb cannot be mistaken for the
    // other two.
    bool stall(const QByteArray &phase)
    {
        if (m_script.stallAt != phase)
            return false;
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stalled = true;
        return true;
    }

    // Handles one received line, line break included, according to the session's state: message
    // data is stored, an answer to AUTH is consumed, and anything else is a command. A stall or
    // flood scripted for a verb takes the place of its answer and of its effect.
    void onLine(QSslSocket *socket, const QByteArray &raw)
    {
        const auto reply = [socket](const QByteArray &text) { socket->write(text + "\r\n"); };
        // Sockets are deleted through deleteLater, so closing the connection further down leaves
        // this reference valid until control is back in the event loop.
        Session &session = m_sessions[socket];
        if (session.state == Session::Data) {
            {
                // Parallel connections each add to their own message.
                QMutexLocker lock(&m_shared->mutex);
                // Stored as received: doubled dots at line starts are kept, and so is the final
                // line with the single dot.
                m_shared->messages[session.message] += raw;
            }
            // The single dot ends the message. Until then nothing is answered, and with dropInData
            // the connection is cut at the third line.
            if (raw != ".\r\n" && raw != ".\n") {
                if (m_script.dropInData && ++session.dataLines >= 3)
                    socket->abort();
                return;
            }
            session.state = Session::Commands;
            // Counted from 1 over all connections, in the order their DATA began.
            const int number = session.message + 1;
            // With stallFromMessage 2 the first message is answered and the second stalls. The
            // number is tested first, so an earlier message does not set the stalled flag.
            if (number >= m_script.stallFromMessage && stall("end")) {
                m_stalledMessage = socket;
                // An answer given beforehand is used at once. The exchange empties it, so it
                // serves one message only.
                if (!m_pendingAnswer.isEmpty())
                    AnswerStalledMessage(std::exchange(m_pendingAnswer, {}));
                return;
            }
            if (flood(socket, "end"))
                return;
            reply(m_script.endOfData);
            // A message refused at its end stays in messages but is not counted as delivered.
            if (m_script.endOfData.startsWith('2')) {
                ++session.accepted;
                QMutexLocker lock(&m_shared->mutex);
                ++m_shared->delivered;
            }
            if (m_script.closeAfterMessage)
                socket->disconnectFromHost();
            return;
        }
        QByteArray line = raw;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        {
            // Recorded before the state is looked at, so the client's answers during AUTH appear
            // among the commands too.
            QMutexLocker lock(&m_shared->mutex);
            m_shared->commands << QString::fromUtf8(line);
            if (!socket->isEncrypted())
                m_shared->clearCommands << QString::fromUtf8(line);
        }
        if (session.state == Session::Auth) {
            // AUTH LOGIN takes two answers from the client, user name and password; other
            // mechanisms take one. The credentials are not compared with anything: the script's
            // auth reply decides the outcome.
            if (session.authLogin && session.authStep == 1) {
                session.authStep = 2;
                reply("334 UGFzc3dvcmQ6");
            } else {
                session.state = Session::Commands;
                reply(m_script.auth);
            }
            return;
        }
        const QByteArray verb = line.split(' ').value(0).toUpper();
        if (stall(verb) || flood(socket, verb))
            return;
        if (verb == "EHLO") {
            // Lets a test see the client fall back to HELO.
            if (m_script.refuseEhlo) {
                reply("502 5.5.2 Command not implemented");
            } else if (m_script.startTls && !socket->isEncrypted()) {
                // The first line of the reply names the server, so the extension goes in behind
                // it: in "250-a", CR LF, "250 SIZE" the line break is at 5 and the insertion at 7.
                // It is offered only until the connection is encrypted.
                QByteArray text = m_script.ehlo;
                const int firstLineEnd = text.indexOf("\r\n");
                text.insert(firstLineEnd < 0 ? text.size() : firstLineEnd + 2, "250-STARTTLS\r\n");
                reply(text);
            } else {
                reply(m_script.ehlo);
            }
        } else if (verb == "HELO") {
            reply(m_script.helo);
        } else if (verb == "STARTTLS") {
            // The extra reply leaves in the same write, before encryption starts. A client that
            // kept it would take it for the answer to its first command under TLS.
            socket->write(m_script.injectAfterStartTls ? "220 Go ahead\r\n250 smuggled\r\n" : "220 Go ahead\r\n");
            socket->startServerEncryption();
        } else if (verb == "AUTH") {
            const QList<QByteArray> parts = line.split(' ');
            // More than two words means that the credentials came with the command, as in AUTH
            // PLAIN followed by a response, so the final reply is due at once.
            if (parts.size() > 2) {
                reply(m_script.auth);
            } else {
                session.state = Session::Auth;
                session.authStep = 1;
                session.authLogin = parts.value(1).toUpper() == "LOGIN";
                if (session.authLogin)
                    reply("334 VXNlcm5hbWU6");
                else if (!m_script.cramChallenge.isEmpty() && parts.value(1).toUpper() == "CRAM-MD5")
                    reply(m_script.cramChallenge);
                else
                    reply("334 " + QByteArray("<1.2@scripted.test>").toBase64());
            }
        } else if (verb == "MAIL") {
            // With a limit of 2 the third MAIL gets 421 and the connection closes. Only accepted
            // messages count towards it.
            if (m_script.messagesPerConnection > 0 && session.accepted >= m_script.messagesPerConnection) {
                reply("421 4.7.0 Too many messages on this connection");
                socket->disconnectFromHost();
                return;
            }
            reply(m_script.mail);
        } else if (verb == "RCPT") {
            const QString address = QString::fromUtf8(line.mid(line.indexOf('<') + 1)).section(QLatin1Char('>'), 0, 0);
            // The comparison ignores case, and an address in both lists is refused rather than
            // deferred.
            if (m_script.refuseRecipients.contains(address, Qt::CaseInsensitive))
                reply("550 5.1.1 No such user");
            else if (m_script.deferRecipients.contains(address, Qt::CaseInsensitive))
                reply("451 4.7.1 Try again later");
            else
                reply(m_script.rcpt);
        } else if (verb == "DATA") {
            reply(m_script.data);
            // Any other scripted reply leaves the session in command state, so a client that sent
            // its message regardless would have the lines read as commands.
            if (m_script.data.startsWith("354")) {
                session.state = Session::Data;
                session.dataLines = 0;
                QMutexLocker lock(&m_shared->mutex);
                // Index and empty entry are made under one lock, so the index fits the entry. A
                // message broken off later keeps its place in the list.
                session.message = int(m_shared->messages.size());
                m_shared->messages << QByteArray();
            }
        } else if (verb == "NOOP" || verb == "RSET") {
            // RSET has nothing to undo, as no sender or recipients are kept in the session.
            reply("250 2.0.0 OK");
        } else if (verb == "QUIT") {
            reply("221 2.0.0 Bye");
            socket->disconnectFromHost();
        } else {
            reply("500 5.5.2 Unknown command");
        }
    }

    ScriptedSmtpServer::Script m_script;
    std::shared_ptr<ScriptedSmtpServer::Shared> m_shared;
    QSslCertificate m_certificate;
    QSslKey m_key;
    // Used on the worker's thread only, hence without the mutex.
    QMap<QSslSocket *, Session> m_sessions;
    // Turns null by itself when the socket is deleted, so a late answer is not written to a dead
    // connection.
    QPointer<QSslSocket> m_stalledMessage;   // its end not answered
    QByteArray m_pendingAnswer;
};

} // namespace

ScriptedSmtpServer::ScriptedSmtpServer() : ScriptedSmtpServer(Script()) {}

// Starts listening before it returns, so Port can be used at once. Both modes run the same worker
// and differ in its thread and its owner.
ScriptedSmtpServer::ScriptedSmtpServer(const Script &script, const QHostAddress &address)
    : m_shared(std::make_shared<Shared>()), m_address(address)
{
    auto *worker = new ScriptedSmtpWorker(script, m_shared);
    m_workerObject = worker;
    if (!script.ownThread) {
        // Without a thread of its own the worker answers only while the caller's event loop runs;
        // m_worker then owns it.
        m_worker.reset(worker);
        m_port = worker->Listen(address);
        return;
    }
    m_thread = new QThread;
    worker->moveToThread(m_thread);
    // The worker lives on the thread, so it is deleted there, as the thread finishes, and not by
    // this object.
    QObject::connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread->start();
    quint16 port = 0;
    // Listening is done on the worker's thread because the server's sockets belong to it. The call
    // blocks until it is done, which also keeps the reference to the local port valid.
    QMetaObject::invokeMethod(worker, [worker, &port, address] { port = worker->Listen(address); },
                              Qt::BlockingQueuedConnection);
    m_port = port;
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    if (m_thread) {
        // The order matters: a QThread must not be destroyed while it runs, and the wait also
        // covers the deletion of the worker.
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

bool ScriptedSmtpServer::TlsReady() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->tlsReady;
}

// Returns a copy made under the lock, so the caller can go through it while the server records
// more.
QStringList ScriptedSmtpServer::Commands() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->commands;
}

QStringList ScriptedSmtpServer::ClearCommands() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->clearCommands;
}

// In the order in which the DATA commands were accepted, including messages that are unfinished,
// refused or still stalled; Delivered can therefore be smaller than this list.
QList<QByteArray> ScriptedSmtpServer::Messages() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->messages;
}

int ScriptedSmtpServer::Delivered() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->delivered;
}

// Only queues the answer on the worker's thread and returns, so the reply may not have gone out
// yet. It can be called before or after the message has stalled.
void ScriptedSmtpServer::AnswerStalledMessage(const QByteArray &reply)
{
    auto *worker = static_cast<ScriptedSmtpWorker *>(m_workerObject);
    QMetaObject::invokeMethod(worker, [worker, reply] { worker->AnswerStalledMessage(reply); },
                              Qt::QueuedConnection);
}

int ScriptedSmtpServer::Connections() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->connections;
}

bool ScriptedSmtpServer::Stalled() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->stalled;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

QString Str(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// Copies a GMime part and what lies below it into a ParsedPart tree that no longer depends on
// GMime's objects.
ParsedPart ReadPart(GMimeObject *object)
{
    ParsedPart part;
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (type) {
        char *mime = g_mime_content_type_get_mime_type(type);
        part.mimeType = Str(mime).toLower();
        g_free(mime);
    }
    part.charset = Str(g_mime_object_get_content_type_parameter(object, "charset"));
    part.encoding = Str(g_mime_object_get_header(object, "Content-Transfer-Encoding")).trimmed().toLower();
    if (GMimeContentDisposition *d = g_mime_object_get_content_disposition(object))
        part.disposition = Str(g_mime_content_disposition_get_disposition(d)).toLower();
    // A multipart has children and a leaf has content. An embedded message is neither for GMime,
    // so it keeps only its type and header fields here.
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            part.children << ReadPart(g_mime_multipart_get_part(multipart, i));
    } else if (GMIME_IS_PART(object)) {
        GMimePart *leaf = GMIME_PART(object);
        part.fileName = Str(g_mime_part_get_filename(leaf));
        part.contentId = Str(g_mime_part_get_content_id(leaf));
        if (GMimeDataWrapper *wrapper = g_mime_part_get_content(leaf)) {
            GMimeStream *stream = g_mime_stream_mem_new();
            // Writing through the wrapper undoes the transfer encoding, so content holds the
            // decoded bytes.
            g_mime_data_wrapper_write_to_stream(wrapper, stream);
            GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
            // The byte array belongs to the stream, so it is copied before the stream is released.
            part.content = QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len));
            g_object_unref(stream);
        }
        if (GMIME_IS_TEXT_PART(object)) {
            // GMime converts the text from the part's charset to UTF-8 and leaves the string to
            // the caller to free.
            char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
            part.text = Str(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
            g_free(text);
            // The line break that ends the part on the wire is not the text's.
            if (part.text.endsWith(QLatin1Char('\n')))
                part.text.chop(1);
        }
    }
    return part;
}

QString AddressList(GMimeMessage *message, GMimeAddressType type)
{
    InternetAddressList *list = g_mime_message_get_addresses(message, type);
    if (!list || internet_address_list_length(list) == 0)
        return QString();
    // FALSE asks for readable names instead of encoded words. The list belongs to the message and
    // is not freed here, but the string is.
    char *text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString result = Str(text);
    g_free(text);
    return result;
}

} // namespace

// Searches depth first, starting with the part itself, so the first match in message order wins.
// The type must be given in lower case. The pointer leads into this tree and is valid only as long
// as the tree is.
const ParsedPart *ParsedPart::Find(const QString &type) const
{
    if (mimeType == type)
        return this;
    for (const ParsedPart &child : children)
        if (const ParsedPart *found = child.Find(type))
            return found;
    return nullptr;
}

// Puts the structure into one string for comparison, such as
// "multipart/mixed(text/plain,application/pdf)".
QString ParsedPart::Shape() const
{
    if (children.isEmpty())
        return mimeType;
    QStringList inner;
    for (const ParsedPart &child : children)
        inner << child.Shape();
    return mimeType + QLatin1Char('(') + inner.join(QLatin1Char(',')) + QLatin1Char(')');
}

ParsedMessage ParseMessage(const QByteArray &data)
{
    static bool initialised = false;
    // GMime has to be initialised before its other functions are used, and once is enough.
    if (!initialised) {
        g_mime_init();
        initialised = true;
    }
    ParsedMessage result;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
    // Without a message, ok stays false and the other fields stay empty.
    if (message) {
        result.ok = true;
        result.subject = Str(g_mime_message_get_subject(message));
        result.from = AddressList(message, GMIME_ADDRESS_TYPE_FROM);
        result.to = AddressList(message, GMIME_ADDRESS_TYPE_TO);
        result.cc = AddressList(message, GMIME_ADDRESS_TYPE_CC);
        result.bcc = AddressList(message, GMIME_ADDRESS_TYPE_BCC);
        GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
        for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
            GMimeHeader *h = g_mime_header_list_get_header_at(headers, i);
            const QString name = Str(g_mime_header_get_name(h));
            result.headerNames << name;
            // The raw value keeps encoded words as they were sent. Of a repeated header the last
            // value remains here, while headerNames lists each occurrence in order and in its own
            // spelling.
            result.headers[name.toLower()] = Str(g_mime_header_get_raw_value(h)).trimmed();
        }
        if (GMimeObject *body = g_mime_message_get_mime_part(message))
            result.body = ReadPart(body);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return result;
}

// Checks the bytes as sent: a line feed must follow a carriage return, and a line it ends may have
// at most 998 characters before that pair, the limit of the Internet message format.
bool WireLinesValid(const QByteArray &data)
{
    int lineLength = 0;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (i == 0 || data[i - 1] != '\r')
                return false;
            // The count includes the carriage return: 998 characters give 999 - 1 = 998 and pass,
            // 999 give 999 and fail.
            if (lineLength - 1 > 998)
                return false;
            lineLength = 0;
        } else {
            ++lineLength;
        }
    }
    return true;
}

// Reads the threading headers from the raw bytes, because a parser would hide how they were
// folded. "References: <a>" continued by a line " <b>" gives "<a> <b>" and a referenceLines of 2.
WireThreading ThreadingOnTheWire(const QByteArray &data)
{
    WireThreading t;
    QString *current = nullptr;
    bool inReferences = false;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The first empty line ends the headers, so text in the body that looks like a header is
        // not read.
        if (line.isEmpty())
            break;
        t.longestHeaderLine = qMax(t.longestHeaderLine, int(line.size()));
        const QString text = QString::fromUtf8(line);
        // A line that starts with a blank continues the header above it. It is added only if that
        // header is one of the two wanted, but its length has counted already.
        if (text.startsWith(QLatin1Char(' ')) || text.startsWith(QLatin1Char('\t'))) {
            if (current)
                *current += QLatin1Char(' ') + text.trimmed();
            if (inReferences)
                ++t.referenceLines;
            continue;
        }
        const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        const QString value = text.section(QLatin1Char(':'), 1).trimmed();
        inReferences = name == QLatin1String("references");
        // Null for any other header, so that its continuation lines are passed over.
        current = name == QLatin1String("in-reply-to") ? &t.inReplyTo : inReferences ? &t.references : nullptr;
        if (current)
            *current = value;
        if (inReferences)
            t.referenceLines = 1;
    }
    t.inReplyTo = t.inReplyTo.simplified();
    t.references = t.references.simplified();
    return t;
}

// Fixed threading data for a reply to the third message of a thread. The references run from the
// oldest to the message replied to, so the last one equals InReplyTo.
MessageThreading ThreadOfThreeMessages()
{
    MessageThreading t;
    t.InReplyTo = QStringLiteral("<q2.20240312@mail.customer.example>");
    t.References = QStringList{QStringLiteral("<q0.20240301@mail.customer.example>"),
                               QStringLiteral("<a1.20240302@desk.vendor.example>"), t.InReplyTo};
    return t;
}
