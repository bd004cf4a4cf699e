#include "LoopbackExchanger.h"

#include <QTcpSocket>
#include <memory>

LoopbackExchanger::LoopbackExchanger(const QHostAddress &address, quint16 port, QByteArray reply)
    : rcptReply(std::move(reply))
{
    listening = m_server.listen(address, port);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            ++connections;
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (silent)
                continue;
            auto state = std::make_shared<Session>();
            s->write("220 mx.test ESMTP\r\n");
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, state] { onRead(s, *state); });
        }
    });
}

void LoopbackExchanger::onRead(QTcpSocket *s, Session &st)
{
    st.buffer += s->readAll();
    while (true) {
        if (st.inData) {
            const int end = st.buffer.indexOf("\r\n.\r\n");
            if (end < 0)
                return;
            if (!st.rcpts.isEmpty())
                messages << st.buffer.left(end + 2);
            st.buffer.remove(0, end + 5);
            st.inData = false;
            delivered += st.rcpts;
            st.rcpts.clear();
            s->write("250 2.0.0 queued\r\n");
            continue;
        }
        const int eol = st.buffer.indexOf("\r\n");
        if (eol < 0)
            return;
        const QByteArray line = st.buffer.left(eol);
        st.buffer.remove(0, eol + 2);
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "RCPT") {
            const QString address =
                QString::fromLatin1(line.mid(line.indexOf('<') + 1)).section(QLatin1Char('>'), 0, 0);
            rcpts << address;
            s->write(rcptReply + "\r\n");
            if (rcptReply.startsWith('2'))
                st.rcpts << address;
        } else if (verb == "MAIL") {
            mailFroms << QString::fromLatin1(line.mid(line.indexOf('<') + 1)).section(QLatin1Char('>'), 0, 0);
            s->write("250 ok\r\n");
        } else if (verb == "DATA") {
            st.inData = true;
            s->write("354 go ahead\r\n");
        } else if (verb == "RSET") {
            st.rcpts.clear();
            s->write("250 ok\r\n");
        } else if (verb == "QUIT") {
            s->write("221 bye\r\n");
            s->disconnectFromHost();
            return;
        } else {
            s->write("250 mx.test\r\n");
        }
    }
}
