#pragma once
// A rough test whether the computer has a network connection. Nothing is
// sent anywhere: only the computer's own addresses are looked at.

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

// True when the computer has an address other than a loopback one. With an
// empty HostName the addresses of the network interfaces that are up are
// taken, link-local ones left out (on Linux the host's own name usually
// resolves to 127.0.1.1, which says nothing); otherwise HostName is resolved
// (an address literal resolves without a look-up). The last address of the list, as text, is kept in
// LastLocalIPAddress. False when there is no address.
bool HasLocalIPAddress(const QString &HostName = QString());
QString LastLocalIPAddress();

// A network interface as the check sees it: its flags and its addresses.
struct InterfaceAddresses {
    QNetworkInterface::InterfaceFlags Flags;
    QList<QHostAddress> Addresses;
};

// The addresses HasLocalIPAddress takes from the interfaces: those of
// interfaces that are up, running and not loopback, link-local ones
// (169.254/16, fe80::/10) left out; interface by interface, each one's in
// its order.
QList<QHostAddress> ConnectionAddresses(const QList<InterfaceAddresses> &Interfaces);

// True when the registry stand-in's "Remote Connection" value under
// HKEY_LOCAL_MACHINE "System\CurrentControlSet\Services\RemoteAccess" is 1, or
// when HasLocalIPAddress (HostName) holds.
bool IsInternetConnected(const QString &HostName = QString());
