/*
 * Checks IpAddress through its text form: Parse fills an address from a literal, and the other
 * calls are judged on that result. One test runs a table of literals through parsing, printing and
 * the loopback and link-local checks. The other compares the octets that Unmapped gives for
 * mapped, plain IPv6 and plain IPv4 input.
 */
#include "platform/IpAddress.h"
#include <gtest/gtest.h>

// Literals as resolv.conf, the settings and the resolver give them; what each
// reads as, and what the checks of a connection make of it.
TEST(IpAddressTest, LiteralsReadAndPrintAsTheSystemWritesThem)
{
    // Neighbouring rows pin the range edges: link-local IPv6 is fe80::/10, so febf::1 still shares
    // the top ten bits and fec0::1 does not.
    const struct {
        const char *text;
        bool parsed;
        const char *printed;
        bool loopback;
        bool linkLocal;
    } cases[] = {
        {"192.0.2.1", true, "192.0.2.1", false, false},
        {" 127.0.0.1 ", true, "127.0.0.1", true, false},
        {"127.255.1.2", true, "127.255.1.2", true, false},
        {"169.254.7.7", true, "169.254.7.7", false, true},
        {"169.255.0.1", true, "169.255.0.1", false, false},
        {"::1", true, "::1", true, false},
        {"fe80::1%eth0", true, "fe80::1%eth0", false, true},
        {"febf::1", true, "febf::1", false, true},
        {"fec0::1", true, "fec0::1", false, false},
        {"2001:DB8:0:0:0:0:0:1", true, "2001:db8::1", false, false},
        {"::ffff:127.0.0.1", true, "::ffff:127.0.0.1", true, false},
        {"::ffff:169.254.1.1", true, "::ffff:169.254.1.1", false, true},
        // Not literals: a name, the short forms some parsers take, rubbish.
        {"mail.example.com", false, "", false, false},
        {"127.1", false, "", false, false},
        {"0x7f.0.0.1", false, "", false, false},
        {"1.2.3.4.5", false, "", false, false},
        {"", false, "", false, false},
        {"fe80::1%", true, "fe80::1", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each row, so the IsNull check after a failed parse cannot see an earlier row's
        // address.
        IpAddress a;
        // A mismatch here ends the whole test, leaving later rows unchecked.
        ASSERT_EQ(IpAddress::Parse(QString::fromLatin1(c.text), a), c.parsed);
        if (!c.parsed) {
            EXPECT_TRUE(a.IsNull());
            continue;
        }
        EXPECT_EQ(a.ToString(), QString::fromLatin1(c.printed));
        EXPECT_EQ(a.IsLoopback(), c.loopback);
        EXPECT_EQ(a.IsLinkLocal(), c.linkLocal);
    }
}

TEST(IpAddressTest, AMappedAddressUnmapsToTheIPv4OneAndNoOtherDoes)
{
    IpAddress mapped, v6, v4;
    ASSERT_TRUE(IpAddress::Parse(QStringLiteral("::ffff:192.0.2.9"), mapped));
    ASSERT_TRUE(IpAddress::Parse(QStringLiteral("2001:db8::9"), v6));
    ASSERT_TRUE(IpAddress::Parse(QStringLiteral("192.0.2.9"), v4));
    EXPECT_EQ(mapped.Unmapped().Octets, v4.Octets);
    // The printed form must lose its ::ffff: prefix too.
    EXPECT_EQ(mapped.Unmapped().ToString(), QStringLiteral("192.0.2.9"));
    EXPECT_EQ(v6.Unmapped().Octets, v6.Octets);
    EXPECT_EQ(v4.Unmapped().Octets, v4.Octets);
}
