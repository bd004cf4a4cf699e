#pragma once
// A mail server component wired for the tests: its DNS server is a scripted
// loopback one, its clock of ticks stands still unless the test moves it,
// and every event is recorded as a line of text.

#include "DnsTestServer.h"
#include "WaitFor.h"
#include "maildelivery/DeliveryEngine.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

struct EngineHarness {
    std::unique_ptr<DnsTestServer> dns;
    DeliveryEngine server;
    qint64 ticks = 100000;
    // "P <index> <code> <mx> <rc> <host>" for OnEMailProcessed, "R <index> <type>"
    // for OnSendRetry, "F <aborted>" for OnFinished.
    QStringList log;
    QStringList display;
    int finished = 0;
    bool aborted = false;
    // Extra reaction of the owner to OnEMailProcessed (after it is logged).
    std::function<void(int index, int code, int mx, int rc)> onProcessed;

    explicit EngineHarness(DnsTestServer::Script script)
    {
        dns = std::make_unique<DnsTestServer>(std::move(script));
        server.TickCount = [this] { return ticks; };
        server.DnsPort = QString::number(dns->Port());
        server.SetDns(QStringLiteral("127.0.0.1"));
        server.From = QStringLiteral("sender@origin.test");
        server.HeaderFrom = QStringLiteral("Sender <sender@origin.test>");
        server.Signon = QStringLiteral("relay.origin.test");
        server.Events.OnEMailProcessed = [this](DeliveryEngine *, int index, const QString &, int err, int mx, int rc,
                                                const QString &host) {
            log << QStringLiteral("P %1 %2 %3 %4 %5").arg(index).arg(err).arg(mx).arg(rc).arg(host);
            if (onProcessed)
                onProcessed(index, err, mx, rc);
        };
        server.Events.OnSendRetry = [this](DeliveryEngine *, int index, const QString &type) {
            log << QStringLiteral("R %1 %2").arg(index).arg(type);
        };
        server.Events.OnDisplayMsg = [this](DeliveryEngine *, int, const QString &msg) { display << msg; };
        server.Events.OnFinished = [this](QObject *, bool wasAborted) {
            ++finished;
            aborted = wasAborted;
            log << QStringLiteral("F %1").arg(wasAborted);
        };
    }

    bool WaitFor(const std::function<bool()> &cond, int ms = 20000) { return ::WaitFor(cond, ms); }

    // The codes reported for one recipient index, in order.
    QList<int> Codes(int index) const
    {
        QList<int> codes;
        for (const QString &line : log) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.value(0) == QLatin1String("P") && w.value(1).toInt() == index)
                codes << w.value(2).toInt();
        }
        return codes;
    }

    bool Reported(int index, int code) const { return Codes(index).contains(code); }

    // Ends a progressive run whose slots are all finished: the time-out timer
    // sees every slot finished and then releases them.
    bool EndRun()
    {
        ticks += 5000;
        server.TimeOutTick();
        server.TimeOutTick();
        return WaitFor([this] { return finished > 0; });
    }
};
