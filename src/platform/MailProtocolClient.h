#pragma once
// What the clients of the mail protocols (IMAP, POP3) have in common: the
// signals of a protocol log, the cancel poll, and the defaults every new
// client starts from.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

// The largest size, in bytes, that a server's word on a message or a mailbox
// (POP3 LIST and STAT, IMAP RFC822.SIZE) is taken at: no mail server holds
// more, and a few such sizes added up (a look ahead, a limit with its
// margin) stay far from overflowing.
inline constexpr qint64 MaxAnnouncedSize = qint64(1) << 40;

// A size as a server announced it: decimal digits only, else -1 (unreadable:
// no size). A number above MaxAnnouncedSize, however long, is taken as
// MaxAnnouncedSize.
inline qint64 AnnouncedSize(const QByteArray &Text)
{
    if (Text.isEmpty())
        return -1;
    qint64 size = 0;
    for (const char c : Text) {
        if (c < '0' || c > '9')
            return -1;
        size = qMin(MaxAnnouncedSize, size * 10 + (c - '0'));
    }
    return size;
}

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
