/*
 * Turns socket failures into fixed numbers and those numbers into English text. The two functions
 * share no state and meet only in the numbers: a Qt error becomes a status code where a socket
 * call fails, and the code can later be looked up for display. Each code the Qt mapping returns
 * has a row in the text table, so a new mapping needs a row there too.
 */
#include "maildelivery/DeliverySocketErrors.h"

#include <QHash>

// Accepts any integer, so a caller need not sort out SMTP reply codes first: 10061 gives
// "Connection refused", while 550 has no row and gives "Not a socket error".
QString SocketFailureText(int ErrCode)
{
    // Built once, on the first call, and only read afterwards. Some rows take their key from the
    // enum and others, such as 10053 and 10054, repeat its number as a literal, so renumbering an
    // enumerator would leave those rows behind.
    static const QHash<int, const char *> texts = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Address not available"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Connection aborted"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {StatusCode(DeliverySocketFailure::TimedOut), "Connection timed out"},
        {StatusCode(DeliverySocketFailure::ConnectionRefused), "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {StatusCode(DeliverySocketFailure::HostNotFound), "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11003, "Non-recoverable error"},
        {11004, "No Data"},
    };
    const auto it = texts.constFind(ErrCode);
    // The end iterator must not be dereferenced, so the fallback is chosen before value() is
    // reached.
    return QString::fromLatin1(it == texts.constEnd() ? "Not a socket error" : it.value());
}

// Never returns 0, because MxLookup::sendQuery passes the result on and StartQuery takes 0 to mean
// that the query was sent.
int SocketFailureFromQt(QAbstractSocket::SocketError Error)
{
    switch (Error) {
    case QAbstractSocket::ConnectionRefusedError: return StatusCode(DeliverySocketFailure::ConnectionRefused);
    // An orderly close by the peer gets the reset code too, so its text reads "Connection reset by
    // peer".
    case QAbstractSocket::RemoteHostClosedError: return StatusCode(DeliverySocketFailure::ConnectionReset);
    case QAbstractSocket::HostNotFoundError: return StatusCode(DeliverySocketFailure::HostNotFound);
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    // The same code that MxLookup reports when its own timer runs out.
    case QAbstractSocket::SocketTimeoutError: return StatusCode(DeliverySocketFailure::TimedOut);
    case QAbstractSocket::DatagramTooLargeError: return StatusCode(DeliverySocketFailure::MessageTooLong);
    case QAbstractSocket::NetworkError: return StatusCode(DeliverySocketFailure::NetworkUnreachable);
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10036;
    case QAbstractSocket::OperationError: return StatusCode(DeliverySocketFailure::InvalidArgument);
    case QAbstractSocket::TemporaryError: return 10035;
    // Qt errors without a case, such as the proxy and TLS ones, end here as 10053.
    default: return StatusCode(DeliverySocketFailure::ConnectionAborted);
    }
}
