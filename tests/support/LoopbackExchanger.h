#pragma once
// A mail exchanger on one loopback address, for direct delivery: it runs on
// the test's thread (it answers while the test runs the event loop), answers
// RCPT with RcptReply and keeps the recipients of every message it accepted.
// Silent, it takes connections and never greets.

#include <QByteArray>
#include <QList>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class LoopbackExchanger : public QObject {
public:
    LoopbackExchanger(const QHostAddress &address, quint16 port, QByteArray rcptReply);
    quint16 Port() const { return m_server.serverPort(); }
    bool listening = false;
    QByteArray rcptReply;
    bool silent = false;
    int connections = 0;
    QStringList delivered;   // one entry per recipient of an accepted message
    QStringList rcpts;       // the address of every RCPT, in order
    QStringList mailFroms;   // the address of every MAIL FROM, in order
    QList<QByteArray> messages;   // every message accepted, as it came (without the final dot)

private:
    struct Session {
        QByteArray buffer;
        bool inData = false;
        QStringList rcpts;
    };
    void onRead(QTcpSocket *s, Session &st);
    QTcpServer m_server;
};
