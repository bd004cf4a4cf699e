#pragma once
// What every new client of a mail protocol starts from: the certificates it
// trusts besides the system's store (a private server's self-signed
// certificate) and its time-outs. Client is the protocol's client class:
// each protocol keeps defaults of its own.

#include <QList>
#include <QSslCertificate>

template <class Client>
class MailClientDefaults {
public:
    static void SetDefaultAdditionalCaCertificates(const QList<QSslCertificate> &certificates)
    {
        s_additionalCa = certificates;
    }
    static QList<QSslCertificate> DefaultAdditionalCaCertificates() { return s_additionalCa; }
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
