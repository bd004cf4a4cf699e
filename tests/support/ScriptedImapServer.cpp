#include "ScriptedImapServer.h"
#include "shared/MailRecords.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

ScriptedImapServer::ScriptedImapServer(QObject *parent) : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedImapServer::onConnection);
}

const QByteArray ScriptedImapServer::Hangup("\0hang up\0", 9);

QList<QByteArray> ScriptedImapServer::Ok(const QByteArray &tag, const QByteArray &text)
{
    return {tag + " OK " + text + "\r\n"};
}

QList<int> ScriptedImapServer::UidsOfSet(const QByteArray &Set)
{
    QList<int> uids;
    for (const QByteArray &part : Set.split(',')) {
        const QList<QByteArray> range = part.split(':');
        for (int uid = range.first().toInt(); uid <= range.last().toInt(); ++uid)
            uids << uid;
    }
    return uids;
}

void ScriptedImapServer::Drop()
{
    if (m_client) {
        m_client->flush();
        m_client->disconnectFromHost();
    }
}

void ScriptedImapServer::onConnection()
{
    QTcpSocket *socket = m_server.nextPendingConnection();
    if (!socket)
        return;
    if (m_client)
        m_client->deleteLater();
    m_client = socket;
    m_buffer.clear();
    m_line.clear();
    m_literalLeft = -1;
    connect(socket, &QTcpSocket::readyRead, this, &ScriptedImapServer::onReadyRead);
    socket->write(Greeting);
}

void ScriptedImapServer::sendPieces(QList<QByteArray> pieces)
{
    if (pieces.isEmpty() || !m_client)
        return;
    QPointer<QTcpSocket> socket = m_client;
    const QByteArray first = pieces.takeFirst();
    if (first == Hangup) {
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(first);
    socket->flush();
    if (!pieces.isEmpty())
        QTimer::singleShot(5, this, [this, socket, pieces] {
            if (socket && socket == m_client)
                sendPieces(pieces);
        });
}

void ScriptedImapServer::onReadyRead()
{
    if (!m_client)
        return;
    m_buffer += m_client->readAll();
    while (true) {
        if (m_literalLeft >= 0) {
            const qint64 take = qMin<qint64>(m_literalLeft, m_buffer.size());
            m_line += m_buffer.left(take);
            m_buffer.remove(0, take);
            m_literalLeft -= take;
            if (m_literalLeft > 0)
                return;
            m_literalLeft = -1;
        }
        const int eol = m_buffer.indexOf("\r\n");
        if (eol < 0)
            return;
        const QByteArray part = m_buffer.left(eol);
        m_buffer.remove(0, eol + 2);
        m_line += part;
        // A literal follows: "{n}" asks for "+" first, "{n+}" does not.
        if (part.endsWith('}')) {
            const int open = part.lastIndexOf('{');
            QByteArray digits = part.mid(open + 1, part.size() - open - 2);
            const bool nonSync = digits.endsWith('+');
            if (nonSync)
                digits.chop(1);
            bool ok = false;
            const qint64 size = digits.toLongLong(&ok);
            if (open >= 0 && ok) {
                m_line += "\r\n";
                m_literalLeft = size;
                if (!nonSync)
                    m_client->write("+ go ahead\r\n");
                continue;
            }
        }
        const QByteArray line = m_line;
        m_line.clear();
        Commands << line;
        const int blank = line.indexOf(' ');
        const QByteArray tag = blank < 0 ? line : line.left(blank);
        const QByteArray command = blank < 0 ? QByteArray() : line.mid(blank + 1);
        QList<QByteArray> pieces;
        if (Reply)
            pieces = Reply(tag, command);
        else {
            const QByteArray name = command.split(' ').value(0).toUpper();
            if (name == "LOGIN" || name == "AUTHENTICATE" || name == "NOOP")
                pieces = Ok(tag);
            else if (name == "CAPABILITY")
                pieces = {"* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE\r\n" + tag + " OK done\r\n"};
            else if (name == "LOGOUT")
                pieces = {"* BYE bye\r\n" + tag + " OK done\r\n"};
            else
                pieces = {tag + " BAD unknown\r\n"};
        }
        sendPieces(pieces);
    }
}

void ScriptedImapServer::ServeAccount(ImapServerSettings &Account) const
{
    Account.Server = QStringLiteral("127.0.0.1");
    Account.Port = Port();
    Account.UseSSL = false;
    Account.UseStartTLS = false;
    Account.UserName = QStringLiteral("alice");
    Account.Password = QStringLiteral("secret");
}
