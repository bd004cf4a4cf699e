// The sending module's direct-delivery road, once connected, reaches the
// built-in mail server with the live settings. Everything stays on loopback
// addresses where nothing listens: the DNS server gets no answer, the
// recipient's domain is an address, and its exchanger refuses the connection.

#include "TestAppServices.h"
#include "TestUtil.h"
#include "mail/SendingModule.h"
#include "settings/LiveSettings.h"

#include <gtest/gtest.h>

TEST(EmailServerRoadTest, MethodFiveGoesThroughTheMailServerOnceConnected)
{
    TestAppServices services;
    Options() = LiveSettings();
    Options().DNSHost = QStringLiteral("127.0.0.9");
    Options().SMTPServerMXRetry = false;
    Options().SMTPServerConnectRetry = false;
    Options().SMTPTimeOut = 20;
    CreateMailSendModule();
    ConnectEmailServerRoad(*theSendingModule);
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Text");
    SmtpAddress sender;
    sender.Name = QStringLiteral("Ann");
    sender.Address = QStringLiteral("ann@origin.test");
    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("x@127.0.0.9")}, {}, {}, msg, {}, sender, false,
                                         smDirect, false));
    EXPECT_FALSE(theSendingModule->LastError.isEmpty());
    EXPECT_FALSE(theSendingModule->LastError.contains(QStringLiteral("not available")));
    EXPECT_TRUE(services.logContains(QStringLiteral("DNS Server: 127.0.0.9")));
    EXPECT_TRUE(services.logContains(
        QStringLiteral("Mail Delivery Error for x@127.0.0.9: Send Error: Connection attempt was forcefully rejected")));
    FreeMailSendModule();
    Options() = LiveSettings();
}
