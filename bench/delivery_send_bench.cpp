// Direct delivery of one reply to many recipients: the built-in mail server
// looks up each recipient's exchanger (a DNS server on a loopback port that
// names 127.0.0.1 for every domain) and delivers a message of its own to
// every recipient over CONNECTIONS parallel connections to the SMTP server
// on PORT. Prints the time and the messages per second. The message (about
// 10 KB of English text) is also written to MESSAGE_FILE so that another
// sender can send the same bytes.
//
//   delivery_send_bench <port> <recipients> <connections> <message file>

#include "BenchText.h"
#include "ScopedService.h"
#include "maildelivery/DeliveryRun.h"
#include "platform/FormatSettings.h"
#include "platform/MimeComposer.h"
#include "platform/ProgramServices.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>
#include <cstdio>

namespace {

QByteArray U16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v & 0xff));
    return b;
}

QByteArray WireName(const QByteArray &dotted)
{
    QByteArray out;
    for (const QByteArray &label : dotted.split('.'))
        out.append(char(label.size())).append(label);
    return out.append('\0');
}

// Answers every query with one MX record naming 127.0.0.1.
class LoopbackMxServer : public QObject {
public:
    LoopbackMxServer()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray query(int(m_socket.pendingDatagramSize()), '\0');
                m_socket.readDatagram(query.data(), query.size(), &from, &port);
                if (query.size() < 17)
                    continue;
                int end = 12;
                while (end < query.size() && query.at(end) != 0)
                    end += 1 + quint8(query.at(end));
                const QByteArray question = query.mid(12, end + 5 - 12);
                const QByteArray exchange = WireName("127.0.0.1");
                QByteArray answer = query.left(2) + U16(0x8180) + U16(1) + U16(1) + U16(0) + U16(0) + question;
                answer += U16(0xC00C) + U16(15) + U16(1) + U16(0) + U16(300) + U16(quint16(2 + exchange.size())) +
                          U16(10) + exchange;
                m_socket.writeDatagram(answer, from, port);
            }
        });
    }
    quint16 Port() const { return m_socket.localPort(); }

private:
    QUdpSocket m_socket;
};

// The run goes on unseen: no progress window to draw.
class UnseenProgress : public IDeliveryProgressWindow {
public:
    void Begin(IDeliveryRunControl &, const DeliveryProgress &) override {}
    void Update(const DeliveryProgress &) override {}
    void End(bool) override {}
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProgramComposition composition;
    composition.Install(Services());
    SetGlobalFormatSettings(FormatSettings::UsEnglish());
    if (argc < 5) {
        std::fprintf(stderr, "usage: delivery_send_bench <port> <recipients> <connections> <message file>\n");
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const int connections = QString::fromLocal8Bit(argv[3]).toInt();

    benchtext::Generator g(99);
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Your question about the spring catalogue");
    msg.Body = g.Text(10000);
    msg.PlainTextBody = msg.Body;
    msg.CharSet = QStringLiteral("utf-8");
    SmtpAddress sender;
    sender.Name = QStringLiteral("Ann Lee");
    sender.Address = QStringLiteral("ann@shop.example");

    QStringList recipients;
    for (int i = 0; i < count; ++i)
        recipients << QStringLiteral("customer%1@domain%2.example").arg(i).arg(i % 50);

    // The same reply as the other senders send it.
    MimeMessageSpec spec;
    spec.From = MimeMailbox{sender.Name, sender.Address};
    spec.To << MimeMailbox{QString(), QStringLiteral("customer@domain.example")};
    spec.Subject = msg.Subject;
    spec.Body = msg.Body;
    QByteArray data;
    QString error;
    ComposeMimeMessage(spec, data, error);
    QFile file(QString::fromLocal8Bit(argv[4]));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        std::fprintf(stderr, "writing the message file failed\n");
        return 1;
    }
    file.close();

    LoopbackMxServer dns;
    DeliverySendOptions options;
    options.DnsHost = QStringLiteral("127.0.0.1");
    options.DnsPort = QString::number(dns.Port());
    options.SmtpPort = port;
    options.Threads = connections;
    options.TimeOut = 60;
    options.HeloName = QStringLiteral("bench.shop.example");
    int sent = 0, failed = 0;
    DeliverySendHost host;
    host.AddToSendLog = [&](const QString &t) {
        if (t.startsWith(QLatin1String("Success Count: ")))
            sent = t.mid(15).toInt();
        else if (t.startsWith(QLatin1String("Failure Count: ")))
            failed = t.mid(15).toInt();
    };
    host.SetLastError = [](const QString &t) { std::fprintf(stderr, "%s\n", qPrintable(t)); };
    host.ShowSendError = host.SetLastError;
    host.ShowError = host.SetLastError;
    host.Cancelled = [] { return false; };

    QElapsedTimer timer;
    timer.start();
    UnseenProgress unseen;
    ScopedService<IDeliveryProgressWindow> unseenScope(&ProgramServices::emailServerProgressWindow, &unseen);
    const bool ok = EmailServerSend(recipients, sender, msg, {}, options, host);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("sent=%d failed=%d seconds=%.3f per_second=%.1f\n", sent, failed, seconds, sent / seconds);
    return ok && sent == count ? 0 : 1;
}
