#pragma once
// The socket error numbers of the direct-delivery engine. Its status codes
// (reported through the mail server component and shown in the send dialog)
// name socket failures by these fixed numbers; Qt's socket errors are turned
// into them by one table here.

#include <QAbstractSocket>
#include <QString>

// The socket failures the engine reports. The numbers are the status codes
// the engine's events carry and its texts are looked up by, so they do not
// change.
enum class DeliverySocketFailure : int {
    Interrupted = 10004,        // the connection closed before a request completed
    InvalidArgument = 10022,
    MessageTooLong = 10040,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NotConnected = 10057,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostUnreachable = 10065,
    HostNotFound = 11001,
};

// The status code of a socket failure.
constexpr int StatusCode(DeliverySocketFailure Failure) { return static_cast<int>(Failure); }

// The description of an error number ("Connection refused", ...); "Not a
// socket error" for a number without one.
QString SocketFailureText(int ErrCode);

// The error number for one of Qt's socket errors.
int SocketFailureFromQt(QAbstractSocket::SocketError Error);
