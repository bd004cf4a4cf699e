/*
 * Converts address literals and socket addresses into raw octets in network order, and those
 * octets back into text. The octet count, 4 or 16, is what tells the two families apart, so the
 * tests and the text form branch on it. The loopback and link-local tests strip an IPv4-mapped
 * prefix first, which lets a mapped address follow the IPv4 rules.
 */
#include "platform/IpAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
const char MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\xff', '\xff'};
}

// Address is assigned only after the literal has been accepted, so a failed parse leaves the
// caller's value as it was.
bool IpAddress::Parse(const QString &Text, IpAddress &Address)
{
    QByteArray host = Text.trimmed().toLatin1();
    // inet_pton would stop at a NUL and take the rest for nothing.
    if (host.contains('\0'))
        return false;
    IpAddress out;
    if (host.contains(':')) {
        // The scope must come off before inet_pton, which takes no interface suffix:
        // "fe80::1%eth0" is parsed as "fe80::1" with Scope "eth0".
        const qsizetype percent = host.lastIndexOf('%');
        if (percent >= 0) {
            out.Scope = QString::fromLatin1(host.mid(percent + 1));
            host.truncate(percent);
        }
        in6_addr a6;
        if (::inet_pton(AF_INET6, host.constData(), &a6) != 1)
            return false;
        out.Octets = QByteArray(reinterpret_cast<const char *>(a6.s6_addr), 16);
    } else {
        in_addr a4;
        if (::inet_pton(AF_INET, host.constData(), &a4) != 1)
            return false;
        out.Octets = QByteArray(reinterpret_cast<const char *>(&a4.s_addr), 4);
    }
    Address = out;
    return true;
}

bool IpAddress::FromSocketAddress(const sockaddr *Address, IpAddress &Out)
{
    if (!Address)
        return false;
    if (Address->sa_family == AF_INET) {
        const auto *a4 = reinterpret_cast<const sockaddr_in *>(Address);
        Out = IpAddress{QByteArray(reinterpret_cast<const char *>(&a4->sin_addr.s_addr), 4), QString()};
        return true;
    }
    if (Address->sa_family == AF_INET6) {
        const auto *a6 = reinterpret_cast<const sockaddr_in6 *>(Address);
        Out = IpAddress{QByteArray(reinterpret_cast<const char *>(a6->sin6_addr.s6_addr), 16),
                        a6->sin6_scope_id ? QString::number(a6->sin6_scope_id) : QString()};
        return true;
    }
    return false;
}

IpAddress IpAddress::Unmapped() const
{
    if (Octets.size() == 16 && std::memcmp(Octets.constData(), MappedPrefix, 12) == 0)
        return IpAddress{Octets.right(4), QString()};
    return *this;
}

bool IpAddress::IsLoopback() const
{
    const QByteArray o = Unmapped().Octets;
    if (o.size() == 4)
        return quint8(o.at(0)) == 127;
    static const char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return o.size() == 16 && std::memcmp(o.constData(), loopback6, 16) == 0;
}

bool IpAddress::IsLinkLocal() const
{
    const QByteArray o = Unmapped().Octets;
    if (o.size() == 4)
        return quint8(o.at(0)) == 169 && quint8(o.at(1)) == 254;
    // A /10 prefix fixes the first octet and the top two bits of the second, so fe80 to febf match
    // and fec0 does not.
    return o.size() == 16 && quint8(o.at(0)) == 0xfe && (quint8(o.at(1)) & 0xc0) == 0x80;
}

QString IpAddress::ToString() const
{
    char text[INET6_ADDRSTRLEN];
    // Empty octets select AF_INET6 here, but the size test below returns before inet_ntop could
    // read them.
    const int family = Octets.size() == 4 ? AF_INET : AF_INET6;
    if ((Octets.size() != 4 && Octets.size() != 16) || !::inet_ntop(family, Octets.constData(), text, sizeof text))
        return QString();
    QString result = QString::fromLatin1(text);
    if (!Scope.isEmpty())
        result += QLatin1Char('%') + Scope;
    return result;
}
