#pragma once
// A rough test whether the computer has a network connection. Nothing is
// sent anywhere: only the computer's own addresses are looked at.

#include <QString>

// True when the computer has an address other than a loopback one. With an
// empty HostName the addresses of the network interfaces that are up are
// taken, link-local ones left out (on Linux the host's own name usually
// resolves to 127.0.1.1, which says nothing); otherwise HostName is resolved
// (an address literal resolves without a look-up). The last address of the list, as text, is kept in
// LastLocalIPAddress. False when there is no address.
bool HasLocalIPAddress(const QString &HostName = QString());
QString LastLocalIPAddress();

// True when the registry stand-in's "Remote Connection" value under
// HKEY_LOCAL_MACHINE "System\CurrentControlSet\Services\RemoteAccess" is 1, or
// when HasLocalIPAddress (HostName) holds.
bool IsInternetConnected(const QString &HostName = QString());
