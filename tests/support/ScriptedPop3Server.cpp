#include "ScriptedPop3Server.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

// ---- the scripted server -----------------------------------------------------------------------

struct ScriptedPop3Server::Session {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    QSet<int> marked;
    int retrieved = 0;    // whole messages sent
    bool busy = false;    // a reply is still going out
    bool closed = false;  // the server has closed the connection
};

ScriptedPop3Server::ScriptedPop3Server(QObject *parent) : QTcpServer(parent) { listen(QHostAddress::LocalHost, 0); }

QByteArray ScriptedPop3Server::UidOf(int n) const
{
    return QCryptographicHash::hash(Messages.value(n - 1), QCryptographicHash::Md5).toHex();
}

QByteArray ScriptedPop3Server::listedSize(int n) const
{
    return ListedSizes.contains(n) ? ListedSizes.value(n) : QByteArray::number(SizeOf(n));
}

void ScriptedPop3Server::OfferPipelining(bool On)
{
    Capabilities = On ? QList<QByteArray>{"USER", "UIDL", "PIPELINING"} : QList<QByteArray>{};
}

void ScriptedPop3Server::Expunge()
{
    QList<QByteArray> kept;
    for (int n = 1; n <= Messages.size(); ++n)
        if (!Deleted.contains(n))
            kept << Messages.at(n - 1);
    Messages = kept;
    Deleted.clear();
}

QByteArray ScriptedPop3Server::Stuffed(const QByteArray &message)
{
    QByteArray text = message;
    text.replace("\r\n", "\n");
    QByteArray out;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines.at(i).isEmpty())
            break;
        if (lines.at(i).startsWith('.'))
            out += '.';
        out += lines.at(i) + "\r\n";
    }
    return out;
}

void ScriptedPop3Server::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    auto session = std::make_shared<Session>();
    session->socket = socket;
    ++Sessions;
    connect(socket, &QTcpSocket::readyRead, this, [this, session]() {
        if (!session->socket)
            return;
        session->buffer += session->socket->readAll();
        answer(session.get(), false);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (!StallGreeting)
        socket->write("+OK scripted POP3 ready\r\n");
}

void ScriptedPop3Server::answer(Session *s, bool waited)
{
    int eol;
    while (!s->busy && !s->closed && s->socket && (eol = s->buffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = s->buffer.left(eol);
        s->buffer.remove(0, eol + 2);
        if (waited)
            Queued << QString::fromUtf8(line);
        onLine(s, line);
    }
}

void ScriptedPop3Server::onLine(Session *s, const QByteArray &line)
{
    Commands << QString::fromUtf8(line);
    if (OnCommand)
        OnCommand(QString::fromUtf8(line));
    const QByteArray verb = line.split(' ').value(0).toUpper();
    const int n = line.split(' ').value(1).toInt();
    QTcpSocket *socket = s->socket;
    if (verb == "USER" && DropAtUser) {
        s->closed = true;
        socket->disconnectFromHost();
    } else if (verb == "USER") {
        socket->write("+OK\r\n");
    } else if (verb == "PASS") {
        socket->write(line.mid(5) == Password.toUtf8() ? "+OK logged in\r\n" : "-ERR [AUTH] failed\r\n");
    } else if (verb == "STAT") {
        qint64 size = 0;
        for (const QByteArray &m : std::as_const(Messages))
            size += m.size();
        socket->write("+OK " + QByteArray::number(Messages.size()) + ' ' +
                      (StatSize.isEmpty() ? QByteArray::number(size) : StatSize) + "\r\n");
    } else if (verb == "LIST" && line.trimmed() == "LIST") {
        QByteArray reply = "+OK\r\n";
        for (int i = 1; i <= Messages.size(); ++i)
            reply += QByteArray::number(i) + ' ' + listedSize(i) + "\r\n";
        socket->write(reply + ".\r\n");
    } else if (verb == "CAPA" && !Capabilities.isEmpty()) {
        socket->write("+OK\r\n" + Capabilities.join("\r\n") + "\r\n.\r\n");
    } else if (verb == "UIDL" && NoUidl) {
        socket->write("-ERR not supported\r\n");
    } else if (verb == "UIDL" && line.trimmed() == "UIDL") {
        QByteArray reply = "+OK\r\n";
        for (int i = 1; i <= Messages.size(); ++i)
            reply += QByteArray::number(i) + ' ' + UidOf(i) + "\r\n";
        socket->write(reply + ".\r\n");
    } else if (verb == "LIST" && n >= 1 && n <= Messages.size()) {
        socket->write("+OK " + QByteArray::number(n) + ' ' + listedSize(n) + "\r\n");
    } else if (verb == "RETR" && n >= 1 && n <= Messages.size()) {
        sendRetr(s, n);
    } else if (verb == "DELE" && n >= 1 && n <= Messages.size()) {
        if (n == ErrOnDele) {
            socket->write("-ERR cannot delete\r\n");
        } else {
            s->marked.insert(n);
            socket->write("+OK marked\r\n");
        }
    } else if (verb == "QUIT" && DropAtQuit) {
        socket->abort();
        s->socket = nullptr;
    } else if (verb == "QUIT") {
        Deleted.unite(s->marked);
        socket->write("+OK bye\r\n");
        s->closed = true;
        socket->disconnectFromHost();
    } else {
        socket->write("-ERR no such command or message\r\n");
    }
}

void ScriptedPop3Server::sendRetr(Session *s, int n)
{
    QTcpSocket *socket = s->socket;
    if (n == ErrOnRetr) {
        socket->write("-ERR message is locked\r\n");
        return;
    }
    const QByteArray body = Stuffed(Messages.at(n - 1));
    const QByteArray head = "+OK " + QByteArray::number(SizeOf(n)) + " octets\r\n";
    if (n == DropDuringRetr) {
        socket->write(head + body.left(body.size() / 2));
        s->closed = true;
        socket->disconnectFromHost();
        return;
    }
    // The rest of these replies goes out later (or never): the commands
    // after them wait.
    if (n == EndlessRetr) {
        s->busy = true;
        socket->write(head);
        auto *timer = new QTimer(socket);
        const QByteArray chunk = EndlessOneLine ? QByteArray(64 * 1024, 'x')
                                                : QByteArray("An endless line of text, again and again.\r\n").repeated(1500);
        connect(timer, &QTimer::timeout, socket, [socket, chunk, this]() {
            // Past 32 MB it falls silent: a client that never stops reading
            // then runs into its time-out instead of taking all memory.
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 4 * chunk.size() ||
                EndlessBytes >= 32 * 1024 * 1024)
                return;
            socket->write(chunk);
            EndlessBytes += chunk.size();
        });
        timer->start(0);
        return;
    }
    if (n == StallDuringRetr) {
        s->busy = true;
        socket->write(head + body.left(body.size() / 2));
        return;
    }
    if (n == SlowRetr) {
        s->busy = true;
        socket->write(head);
        auto *timer = new QTimer(socket);
        auto offset = std::make_shared<int>(0);
        const QByteArray all = body + ".\r\n";
        connect(timer, &QTimer::timeout, socket, [socket, timer, offset, all, s, this]() {
            socket->write(all.mid(*offset, SlowRetrChunk));
            *offset += SlowRetrChunk;
            if (*offset >= all.size()) {
                timer->stop();
                s->busy = false;
                answer(s, true);
            }
        });
        timer->start(SlowRetrIntervalMs);
        return;
    }
    socket->write(head + body + ".\r\n");
    if (DropAfterRetrs > 0 && ++s->retrieved == DropAfterRetrs) {
        s->closed = true;
        socket->disconnectFromHost();
    }
}

#include "moc_ScriptedPop3Server.cpp"
