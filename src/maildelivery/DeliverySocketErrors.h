#pragma once
// The socket error numbers of the direct-delivery engine. Its status codes
// (reported through the mail server component and shown in the send dialog)
// name socket failures by these fixed numbers; Qt's socket errors are turned
// into them by one table here.

#include <QAbstractSocket>
#include <QString>

namespace DeliverySocketErrors {
enum : int {
    WSAEINTR = 10004,          // the connection closed before a request completed
    WSAEINVAL = 10022,
    WSAEMSGSIZE = 10040,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
};
}

// The description of an error number ("Connection refused", ...); "Not a
// WinSock error" for a number without one.
QString WSocketErrorDesc(int ErrCode);

// The error number for one of Qt's socket errors.
int WSocketErrorFromQt(QAbstractSocket::SocketError Error);
