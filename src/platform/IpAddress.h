#pragma once
// An IP address as the program's own plain sockets use it (the DNS look-up
// of direct delivery, the check for a network connection): the octets in
// network order and, for an IPv6 address, the interface named after '%'.

#include <QByteArray>
#include <QString>

struct sockaddr;

struct IpAddress {
    QByteArray Octets;   // 4 (IPv4) or 16 (IPv6), network order
    QString Scope;       // the text after '%' of an IPv6 address

    // A literal: dotted IPv4 ("192.0.2.1"), or IPv6 with an optional
    // "%interface". False for anything else (a name, "127.1").
    static bool Parse(const QString &Text, IpAddress &Address);
    // The address of a socket address of the IPv4 or IPv6 family (an IPv6
    // scope as its number); false for another family.
    static bool FromSocketAddress(const sockaddr *Address, IpAddress &Out);

    bool IsNull() const { return Octets.isEmpty(); }
    // An IPv4-mapped IPv6 address (::ffff:a.b.c.d) as the IPv4 address it
    // carries; any other as it is.
    IpAddress Unmapped() const;
    // 127/8 and ::1 (a mapped IPv4 address as the IPv4 one).
    bool IsLoopback() const;
    // 169.254/16 and fe80::/10 (a mapped IPv4 address as the IPv4 one).
    bool IsLinkLocal() const;
    // As the system writes it ("192.0.2.1", "fd00::2%eth0").
    QString ToString() const;
};
