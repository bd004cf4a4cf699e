#include "shared/NetDetect.h"

#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

QString g_lastAddress;

QList<QHostAddress> InterfaceAddresses()
{
    QList<QHostAddress> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : interfaces) {
        const auto flags = ni.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : ni.addressEntries()) {
            // A link-local address comes with any cable and says nothing.
            if (!entry.ip().isLinkLocal())
                result.append(entry.ip());
        }
    }
    return result;
}

} // namespace

bool HasLocalIPAddress(const QString &HostName)
{
    QList<QHostAddress> addresses;
    if (HostName.isEmpty()) {
        addresses = InterfaceAddresses();
    } else {
        const QHostAddress literal(HostName);
        if (!literal.isNull())
            addresses.append(literal);
        else
            addresses = QHostInfo::fromName(HostName).addresses();
    }
    if (addresses.isEmpty())
        return false;
    const QHostAddress last = addresses.last();
    g_lastAddress = last.toString();
    return !last.isLoopback();
}

QString LastLocalIPAddress()
{
    return g_lastAddress;
}

bool IsInternetConnected(const QString &HostName)
{
    const QString value = RegistryStore::ReadString(
        RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"),
        QStringLiteral("Remote Connection"));
    if (StrToIntDef(value, 0) == 1)
        return true;
    return HasLocalIPAddress(HostName);
}
