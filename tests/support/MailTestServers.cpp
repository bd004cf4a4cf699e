#include "MailTestServers.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *kDovecot = "/usr/sbin/dovecot";

bool PortAccepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool ok = probe.waitForConnected(200);
    probe.abort();
    return ok;
}

void ChownTree(const QString &path, uint uid, uint gid)
{
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return;
    const QFileInfo info(path);
    if (!info.isDir())
        return;
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &e : entries)
        ChownTree(path + QLatin1Char('/') + e, uid, gid);
}

QString ExistingUser(const char *preferred, const char *fallback)
{
    return getpwnam(preferred) ? QString::fromLatin1(preferred) : QString::fromLatin1(fallback);
}

} // namespace

quint16 FreeLocalPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// ---- dovecot ------------------------------------------------------------------------------

bool DovecotServer::Available() { return QFileInfo::exists(QString::fromLatin1(kDovecot)); }

// The server's folder lies in /tmp itself: the unprivileged mail processes
// cannot enter a test's private temporary folder.
DovecotServer::DovecotServer() : m_dir(QStringLiteral("/tmp/vr-dovecot-XXXXXX")) {}

DovecotServer::~DovecotServer() { Stop(); }

QString DovecotServer::maildir(const QString &User) const
{
    return m_dir.path() + QStringLiteral("/mail/") + User + QStringLiteral("/Maildir");
}

bool DovecotServer::Start(QString &Error)
{
    if (!m_dir.isValid()) {
        Error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path();
    // The mail processes run as the dovecot user and must reach the mailbox.
    ::chmod(QFile::encodeName(root).constData(), 0755);

    const QString internalUser = ExistingUser("dovecot", "nobody");
    const QString loginUser = ExistingUser("dovenull", "nobody");
    const passwd *pw = getpwnam(internalUser.toLatin1().constData());
    if (!pw) {
        Error = QStringLiteral("no unprivileged user for the mail processes");
        return false;
    }
    m_uid = pw->pw_uid;
    m_gid = pw->pw_gid;

    if (!makeCertificate(Error))
        return false;

    for (const QString &user : {UserName(), SecondUserName()})
        for (const char *sub : {"/cur", "/new", "/tmp"})
            QDir().mkpath(maildir(user) + QLatin1String(sub));
    QDir().mkpath(root + QStringLiteral("/run"));
    QDir().mkpath(root + QStringLiteral("/state"));
    ChownTree(root + QStringLiteral("/mail"), m_uid, m_gid);

    QString passwdLines;
    for (const QString &user : {UserName(), SecondUserName()})
        passwdLines += QStringLiteral("%1:{PLAIN}%2:%3:%4::%5/mail/%1\n")
                           .arg(user, Password())
                           .arg(m_uid)
                           .arg(m_gid)
                           .arg(root);
    if (!WriteTestFile(root + QStringLiteral("/passwd"), passwdLines.toUtf8())) {
        Error = QStringLiteral("cannot write the passwd file");
        return false;
    }

    m_pop3Port = FreeLocalPort();
    do {
        m_pop3sPort = FreeLocalPort();
    } while (m_pop3sPort == m_pop3Port);
    do {
        m_imapPort = FreeLocalPort();
    } while (m_imapPort == m_pop3Port || m_imapPort == m_pop3sPort);
    do {
        m_imapsPort = FreeLocalPort();
    } while (m_imapsPort == m_pop3Port || m_imapsPort == m_pop3sPort || m_imapsPort == m_imapPort);

    QString conf;
    conf += QStringLiteral("base_dir = %1/run\n").arg(root);
    conf += QStringLiteral("state_dir = %1/state\n").arg(root);
    conf += QStringLiteral("log_path = %1/dovecot.log\n").arg(root);
    conf += QStringLiteral("protocols = pop3 imap\n");
    conf += QStringLiteral("listen = 127.0.0.1\n");
    conf += QStringLiteral("default_internal_user = %1\n").arg(internalUser);
    conf += QStringLiteral("default_internal_group = %1\n")
                .arg(QString::fromLatin1(getgrgid(m_gid) ? getgrgid(m_gid)->gr_name : "nogroup"));
    conf += QStringLiteral("default_login_user = %1\n").arg(loginUser);
    conf += QStringLiteral("first_valid_uid = 1\n");
    conf += QStringLiteral("mail_location = maildir:%1/mail/%u/Maildir\n").arg(root);
    conf += QStringLiteral("ssl = yes\nssl_cert = <%1/cert.pem\nssl_key = <%1/key.pem\n").arg(root);
    conf += QStringLiteral("ssl_min_protocol = TLSv1.2\n");
    conf += QStringLiteral("disable_plaintext_auth = no\nauth_mechanisms = plain\n");
    conf += QStringLiteral("passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n").arg(root);
    conf += QStringLiteral("userdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n").arg(root);
    conf += QStringLiteral("service pop3-login {\n  inet_listener pop3 {\n    port = %1\n  }\n"
                           "  inet_listener pop3s {\n    port = %2\n    ssl = yes\n  }\n}\n")
                .arg(m_pop3Port)
                .arg(m_pop3sPort);
    conf += QStringLiteral("service imap-login {\n  inet_listener imap {\n    port = %1\n  }\n"
                           "  inet_listener imaps {\n    port = %2\n    ssl = yes\n  }\n}\n")
                .arg(m_imapPort)
                .arg(m_imapsPort);
    conf += QStringLiteral("namespace inbox {\n  inbox = yes\n  separator = /\n"
                           "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n");
    if (WithTrash)
        conf += QStringLiteral("  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n");
    conf += QStringLiteral("  mailbox Drafts {\n    special_use = \\Drafts\n    auto = create\n  }\n}\n");
    conf += QStringLiteral("service anvil {\n  chroot =\n}\n");
    if (!WriteTestFile(root + QStringLiteral("/dovecot.conf"), conf.toUtf8())) {
        Error = QStringLiteral("cannot write the configuration");
        return false;
    }

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QString::fromLatin1(kDovecot),
                    {QStringLiteral("-F"), QStringLiteral("-c"), root + QStringLiteral("/dovecot.conf")});
    if (!m_process.waitForStarted(10000)) {
        Error = QStringLiteral("dovecot did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        if (m_process.state() != QProcess::Running) {
            QFile log(root + QStringLiteral("/dovecot.log"));
            log.open(QIODevice::ReadOnly);
            Error = QStringLiteral("dovecot ended: ") + QString::fromLocal8Bit(m_process.readAll()) +
                    QString::fromLocal8Bit(log.readAll());
            return false;
        }
        if (PortAccepts(m_pop3Port) && PortAccepts(m_pop3sPort) && PortAccepts(m_imapPort) &&
            PortAccepts(m_imapsPort))
            return true;
        QThread::msleep(50);
    }
    Error = QStringLiteral("dovecot did not listen in time");
    return false;
}

void DovecotServer::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool DovecotServer::makeCertificate(QString &Error)
{
    // A self-signed certificate for 127.0.0.1, made now.
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                   QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        Error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

bool DovecotServer::RenewCertificate(QString &Error)
{
    if (m_process.state() != QProcess::Running) {
        Error = QStringLiteral("dovecot is not running");
        return false;
    }
    if (!makeCertificate(Error))
        return false;
    const QList<QSslCertificate> renewed = Certificate();
    if (renewed.isEmpty()) {
        Error = QStringLiteral("no new certificate");
        return false;
    }
    // The server reads its configuration again on a hang-up; new connections
    // then present the new certificate.
    ::kill(pid_t(m_process.processId()), SIGHUP);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        QSslSocket probe;
        probe.setPeerVerifyMode(QSslSocket::QueryPeer);
        probe.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_imapsPort);
        if (probe.waitForEncrypted(5000) && probe.peerCertificate() == renewed.first()) {
            probe.abort();
            // Every listener has the new one.
            QSslSocket pop;
            pop.setPeerVerifyMode(QSslSocket::QueryPeer);
            pop.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_pop3sPort);
            if (pop.waitForEncrypted(5000) && pop.peerCertificate() == renewed.first())
                return true;
        }
        probe.abort();
        QThread::msleep(50);
    }
    Error = QStringLiteral("dovecot did not take the new certificate in time");
    return false;
}

QList<QSslCertificate> DovecotServer::Certificate() const
{
    return QSslCertificate::fromPath(m_dir.path() + QStringLiteral("/cert.pem"));
}

void DovecotServer::Deliver(const QByteArray &message, const QString &User)
{
    const QString user = User.isEmpty() ? UserName() : User;
    ++m_sequence;
    const QString name = QStringLiteral("%1.M%2P1.vrtest").arg(1700000000 + m_sequence).arg(m_sequence, 6, 10,
                                                                                             QLatin1Char('0'));
    const QString tmp = maildir(user) + QStringLiteral("/tmp/") + name;
    WriteTestFile(tmp, message);
    ::chown(QFile::encodeName(tmp).constData(), m_uid, m_gid);
    QFile::rename(tmp, maildir(user) + QStringLiteral("/new/") + name);
}

int DovecotServer::MessageCount() const
{
    return QDir(maildir() + QStringLiteral("/new")).entryList(QDir::Files).size() +
           QDir(maildir() + QStringLiteral("/cur")).entryList(QDir::Files).size();
}

QStringList DovecotServer::Subjects() const
{
    QStringList files;
    for (const char *sub : {"/new", "/cur"}) {
        const QString folder = maildir() + QLatin1String(sub);
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            files << folder + QLatin1Char('/') + f;
    }
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
    QStringList subjects;
    for (const QString &path : files) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("Subject: ")) {
                subjects << QString::fromUtf8(line.mid(9)).trimmed();
                break;
            }
        }
    }
    return subjects;
}


void DovecotServer::ResetInboxUidValidity(quint32 UidValidity)
{
    const QDir dir(maildir());
    for (const QString &f : dir.entryList({QStringLiteral("dovecot*")}, QDir::Files))
        QFile::remove(dir.filePath(f));
    const QString list = maildir() + QStringLiteral("/dovecot-uidlist");
    WriteTestFile(list, QStringLiteral("3 V%1 N1\n").arg(UidValidity).toLatin1());
    ::chown(QFile::encodeName(list).constData(), m_uid, m_gid);
}
