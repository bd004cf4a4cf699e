#pragma once
// What the clients of the mail protocols (IMAP, POP3) have in common: the
// signals of a protocol log, the cancel poll, and the defaults every new
// client starts from.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

class MailProtocolClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Polled while an operation waits; when it turns true the operation ends
    // at once as cancelled.
    std::function<bool()> CancelRequested;

Q_SIGNALS:
    // For a protocol log. Sent carries the command as sent, with the
    // credentials replaced by asterisks (and literals left out).
    void LogConnected();
    void LogDisconnected();
    void LogSent(const QString &Text);
    void LogStatus(const QString &Text);
};

// The certificates a new client trusts besides the system's store (a private
// server's self-signed certificate) and its time-outs. Client is the
// protocol's client class: each protocol keeps defaults of its own.

template <class Client>
class MailClientDefaults {
public:
    static void SetDefaultAdditionalCaCertificates(const QList<QSslCertificate> &certificates)
    {
        s_additionalCa = certificates;
    }
    // The default time-outs of new clients, in milliseconds.
    static void SetDefaultTimeouts(int connectMs, int replyMs)
    {
        s_connectTimeoutMs = connectMs;
        s_replyTimeoutMs = replyMs;
    }

protected:
    // Puts the defaults into a new client's connection settings.
    template <class ConnectionSettings>
    static void ApplyDefaults(ConnectionSettings &settings)
    {
        settings.AdditionalCaCertificates = s_additionalCa;
        settings.ConnectTimeoutMs = s_connectTimeoutMs;
        settings.ReplyTimeoutMs = s_replyTimeoutMs;
    }

private:
    static inline QList<QSslCertificate> s_additionalCa;
    static inline int s_connectTimeoutMs = 30000;
    static inline int s_replyTimeoutMs = 60000;
};
