#include "shared/NetDetect.h"

#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QHostInfo>

namespace {
QString g_lastAddress;
} // namespace

QList<QHostAddress> ConnectionAddresses(const QList<InterfaceAddresses> &Interfaces)
{
    QList<QHostAddress> kept;
    for (const InterfaceAddresses &ni : Interfaces) {
        if (!(ni.Flags & QNetworkInterface::IsUp) || !(ni.Flags & QNetworkInterface::IsRunning) ||
            (ni.Flags & QNetworkInterface::IsLoopBack))
            continue;
        // A link-local address comes with any cable and says nothing.
        for (const QHostAddress &address : ni.Addresses)
            if (!address.isLinkLocal())
                kept << address;
    }
    return kept;
}

bool HasLocalIPAddress(const QString &HostName)
{
    QList<QHostAddress> addresses;
    if (HostName.isEmpty()) {
        QList<InterfaceAddresses> interfaces;
        for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
            InterfaceAddresses entry{ni.flags(), {}};
            for (const QNetworkAddressEntry &address : ni.addressEntries())
                entry.Addresses << address.ip();
            interfaces << entry;
        }
        addresses = ConnectionAddresses(interfaces);
    } else {
        const QHostAddress literal(HostName);
        if (!literal.isNull())
            addresses << literal;
        else
            addresses = QHostInfo::fromName(HostName).addresses();
    }
    if (addresses.isEmpty())
        return false;
    const QHostAddress &last = addresses.constLast();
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
