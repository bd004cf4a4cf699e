#include "shared/NetDetect.h"

#include "platform/IpAddress.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QUrl>
#include <algorithm>
#include <climits>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

QString g_lastAddress;

// The addresses of a host name, in the resolver's order, each once.
QList<IpAddress> ResolvedAddresses(const QString &hostName)
{
    // An international name is looked up in its ASCII form.
    const QByteArray ace = QUrl::toAce(hostName);
    if (ace.isEmpty())
        return {};
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    // Only the families this computer has an address of.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *list = nullptr;
    int result = ::getaddrinfo(ace.constData(), nullptr, &hints, &list);
    if (result == EAI_BADFLAGS) {
        hints.ai_flags = 0;
        result = ::getaddrinfo(ace.constData(), nullptr, &hints, &list);
    }
    if (result != 0)
        return {};
    QList<IpAddress> addresses;
    for (const addrinfo *node = list; node; node = node->ai_next) {
        IpAddress address;
        if (!IpAddress::FromSocketAddress(node->ai_addr, address))
            continue;
        // Each address comes once for every kind of socket.
        const bool known = std::any_of(addresses.cbegin(), addresses.cend(),
                                       [&address](const IpAddress &a) { return a.Octets == address.Octets; });
        if (!known)
            addresses << address;
    }
    ::freeaddrinfo(list);
    return addresses;
}

QList<QByteArray> InterfaceAddresses()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QList<QByteArray> interfaces;   // names, in the system's order
    QList<InterfaceAddress> addresses;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An IPv4 address may be listed under a label ("eth0:1") of its
        // interface; interface names hold no ':'.
        QByteArray name(entry->ifa_name ? entry->ifa_name : "");
        const qsizetype colon = name.indexOf(':');
        if (colon >= 0)
            name.truncate(colon);
        IpAddress address;
        if (!IpAddress::FromSocketAddress(entry->ifa_addr, address)) {
            // The interfaces themselves (link entries) come before their
            // addresses, in the system's order of interfaces.
            if (!interfaces.contains(name))
                interfaces << name;
            continue;
        }
        const qsizetype place = interfaces.indexOf(name);
        addresses << InterfaceAddress{entry->ifa_flags, place < 0 ? INT_MAX : int(place), address.Octets};
    }
    ::freeifaddrs(list);
    return ConnectionAddresses(addresses);
}

} // namespace

QList<QByteArray> ConnectionAddresses(QList<InterfaceAddress> Addresses)
{
    // getifaddrs() lists every IPv4 address before every IPv6 one; taken
    // interface by interface, the last address (LastLocalIPAddress) is the
    // last interface's last, as the interfaces themselves list them.
    std::stable_sort(Addresses.begin(), Addresses.end(),
                     [](const InterfaceAddress &a, const InterfaceAddress &b) { return a.Interface < b.Interface; });
    QList<QByteArray> kept;
    for (const InterfaceAddress &a : std::as_const(Addresses)) {
        if (!(a.Flags & IFF_UP) || !(a.Flags & IFF_RUNNING) || (a.Flags & IFF_LOOPBACK))
            continue;
        // A link-local address comes with any cable and says nothing.
        if ((a.Address.size() == 4 || a.Address.size() == 16) && !IpAddress{a.Address, QString()}.IsLinkLocal())
            kept << a.Address;
    }
    return kept;
}

bool HasLocalIPAddress(const QString &HostName)
{
    QList<IpAddress> addresses;
    IpAddress literal;
    if (HostName.isEmpty()) {
        for (const QByteArray &octets : InterfaceAddresses())
            addresses << IpAddress{octets, QString()};
    } else if (IpAddress::Parse(HostName, literal)) {
        addresses << literal;
    } else {
        addresses = ResolvedAddresses(HostName);
    }
    if (addresses.isEmpty())
        return false;
    const IpAddress &last = addresses.constLast();
    g_lastAddress = last.ToString();
    return !last.IsLoopback();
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
