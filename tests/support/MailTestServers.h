#pragma once
// Mail peers for the tests, all on 127.0.0.1:
// - DovecotServer: a private dovecot started by the test with its own
//   configuration, a passwd-file user and a self-signed certificate for POP3S
//   and IMAPS (IMAP also offers STARTTLS); the account has the folders Sent,
//   Trash (unless WithTrash is off) and Drafts with their special uses;
// - ScriptedPop3Server (tests/support): an in-process mailbox with injectable faults.

#include "ScriptedPop3Server.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSslCertificate>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QTcpSocket;

// A free TCP port on 127.0.0.1 (bound and released).
quint16 FreeLocalPort();

class DovecotServer {
public:
    static bool Available();   // /usr/sbin/dovecot is installed
    static const char *SkipReason() { return "/usr/sbin/dovecot is not installed"; }

    DovecotServer();
    ~DovecotServer();

    // Whether the account has a Trash folder (set before Start).
    bool WithTrash = true;

    // Starts the server with the users "alice" and "carol", both with the
    // password "secret"; false with the reason in Error.
    bool Start(QString &Error);
    void Stop();

    quint16 Pop3Port() const { return m_pop3Port; }
    quint16 Pop3sPort() const { return m_pop3sPort; }
    quint16 ImapPort() const { return m_imapPort; }
    quint16 ImapsPort() const { return m_imapsPort; }
    // Gives the INBOX a new UIDVALIDITY: its messages get new UIDs, as after
    // a server's mailbox was rebuilt.
    void ResetInboxUidValidity(quint32 UidValidity);
    QString UserName() const { return QStringLiteral("alice"); }
    // A second account on the same server, for a change of account.
    QString SecondUserName() const { return QStringLiteral("carol"); }
    QString Password() const { return QStringLiteral("secret"); }
    QList<QSslCertificate> Certificate() const;
    // Replaces the certificate with a new self-signed one and has the running
    // server take it, as a server whose certificate was renewed; false with
    // the reason in Error.
    bool RenewCertificate(QString &Error);

    // Puts a message into the mailbox of User (empty: the first user's);
    // arrival order is delivery order.
    void Deliver(const QByteArray &message, const QString &User = QString());
    // Messages in the mailbox (of the first user, as below).
    int MessageCount() const;
    // Subject lines of the messages left, in arrival order.
    QStringList Subjects() const;
    QString Folder() const { return m_dir.path(); }

private:
    QString maildir(const QString &User = QStringLiteral("alice")) const;
    bool makeCertificate(QString &Error);
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_pop3Port = 0;
    quint16 m_pop3sPort = 0;
    quint16 m_imapPort = 0;
    quint16 m_imapsPort = 0;
    int m_sequence = 0;
    uint m_uid = 0;
    uint m_gid = 0;
};

