#include "maildelivery/DeliveryEngine.h"
#include "maildelivery/DeliverySocketErrors.h"
#include <gtest/gtest.h>

// The socket failures keep the status codes the engine's events carry, and
// each code keeps its texts: the socket's own and the engine's.
TEST(DeliverySocketErrorsTest, FailuresKeepTheirCodesAndTexts)
{
    const struct {
        DeliverySocketFailure failure;
        int code;
        const char *socketText;
        const char *engineText; // nullptr: the engine has no text of its own
        bool deliveryError, deliveryErrorWithoutTimeOut;
    } cases[] = {
        {DeliverySocketFailure::TimedOut, 10060, "Connection timed out", "Connection attempt timed out", true, false},
        {DeliverySocketFailure::ConnectionRefused, 10061, "Connection refused",
         "Connection attempt was forcefully rejected", true, true},
        {DeliverySocketFailure::HostNotFound, 11001, "Host not found", "Mail server not found", true, true},
        {DeliverySocketFailure::Interrupted, 10004, "Interrupted system call", "Invalid Reference (SMTP Error)", false,
         false},
        {DeliverySocketFailure::ConnectionReset, 10054, "Connection reset by peer", nullptr, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(StatusCode(c.failure), c.code);
        EXPECT_EQ(SocketFailureText(StatusCode(c.failure)), QString::fromLatin1(c.socketText));
        int code = StatusCode(c.failure);
        QString text;
        DeliveryEngine::GetErrorText(code, text);
        EXPECT_EQ(text, c.engineText ? QString::fromLatin1(c.engineText)
                                     : QStringLiteral("Error #") + QString::number(c.code));
        code = StatusCode(c.failure);
        EXPECT_EQ(DeliveryEngine::IsMailDeliveryError(code, true), c.deliveryError);
        code = StatusCode(c.failure);
        EXPECT_EQ(DeliveryEngine::IsMailDeliveryError(code, false), c.deliveryErrorWithoutTimeOut);
    }
    EXPECT_TRUE(SocketFailureFromQt(QAbstractSocket::ConnectionRefusedError) ==
                StatusCode(DeliverySocketFailure::ConnectionRefused));
    EXPECT_TRUE(SocketFailureFromQt(QAbstractSocket::HostNotFoundError) == StatusCode(DeliverySocketFailure::HostNotFound));
    EXPECT_TRUE(SocketFailureFromQt(QAbstractSocket::SocketTimeoutError) == StatusCode(DeliverySocketFailure::TimedOut));
}
