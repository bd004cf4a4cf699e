/*
 * Compares the error and state enumerators of TlsSocket with those of the same names in
 * QAbstractSocket, pair by pair and as plain numbers. It needs no connection and no event loop,
 * since only constants are read.
 */
#include "platform/TlsSocket.h"
#include <QAbstractSocket>
#include <gtest/gtest.h>

// The delivery engine's status codes and the clients' tests of a socket's
// state are Qt's numbers: the socket's own names for them must be Qt's values.
TEST(TlsSocketTest, ErrorsAndStatesAreQtsValues)
{
    using Q = QAbstractSocket;
    using E = TlsSocket;
    // C++ cannot walk through an enum, so the pairs are spelled out. An enumerator added to
    // TlsSocket is checked only once it has a row here.
    const struct {
        E::SocketError ours;
        Q::SocketError qt;
    } cases[] = {
        {E::UnknownSocketError, Q::UnknownSocketError},
        {E::ConnectionRefusedError, Q::ConnectionRefusedError},
        {E::RemoteHostClosedError, Q::RemoteHostClosedError},
        {E::HostNotFoundError, Q::HostNotFoundError},
        {E::SocketAccessError, Q::SocketAccessError},
        {E::SocketResourceError, Q::SocketResourceError},
        {E::SocketTimeoutError, Q::SocketTimeoutError},
        {E::DatagramTooLargeError, Q::DatagramTooLargeError},
        {E::NetworkError, Q::NetworkError},
        {E::AddressInUseError, Q::AddressInUseError},
        {E::SocketAddressNotAvailableError, Q::SocketAddressNotAvailableError},
        {E::UnsupportedSocketOperationError, Q::UnsupportedSocketOperationError},
        {E::UnfinishedSocketOperationError, Q::UnfinishedSocketOperationError},
        {E::ProxyAuthenticationRequiredError, Q::ProxyAuthenticationRequiredError},
        {E::SslHandshakeFailedError, Q::SslHandshakeFailedError},
        {E::ProxyConnectionRefusedError, Q::ProxyConnectionRefusedError},
        {E::ProxyConnectionClosedError, Q::ProxyConnectionClosedError},
        {E::ProxyConnectionTimeoutError, Q::ProxyConnectionTimeoutError},
        {E::ProxyNotFoundError, Q::ProxyNotFoundError},
        {E::ProxyProtocolError, Q::ProxyProtocolError},
        {E::OperationError, Q::OperationError},
        {E::SslInternalError, Q::SslInternalError},
        {E::SslInvalidUserDataError, Q::SslInvalidUserDataError},
        {E::TemporaryError, Q::TemporaryError},
    };
    // The two sides are different enum types, so both are cast to int. The cast is to a signed
    // type because Qt's UnknownSocketError is -1.
    for (const auto &c : cases)
        EXPECT_EQ(static_cast<int>(c.ours), static_cast<int>(c.qt));
    // Qt numbers the states from 0 (UnconnectedState) to 6 (ClosingState). A state inserted in the
    // middle of the socket's own list would shift those after it and fail here.
    const struct {
        E::SocketState ours;
        Q::SocketState qt;
    } states[] = {
        {E::UnconnectedState, Q::UnconnectedState}, {E::HostLookupState, Q::HostLookupState},
        {E::ConnectingState, Q::ConnectingState},   {E::ConnectedState, Q::ConnectedState},
        {E::BoundState, Q::BoundState},             {E::ListeningState, Q::ListeningState},
        {E::ClosingState, Q::ClosingState},
    };
    for (const auto &c : states)
        EXPECT_EQ(static_cast<int>(c.ours), static_cast<int>(c.qt));
}
