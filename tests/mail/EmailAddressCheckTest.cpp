/*
 * Checks the syntax test for e-mail addresses, the texts for its error codes and the automatic
 * repair of mistyped addresses, mostly through tables of cases. The syntax check reports a code
 * and a position, the code selects the text, and the repair tries candidate corrections of a
 * faulty address. The last test reaches the same check through the main window's function and the
 * installed services, so it also depends on the test program having set those up.
 */
#include "TestUtil.h"
#include "mail/EmailAddressCheck.h"
#include "shell/ui/MainWindow.h"
#include "platform/ProgramServices.h"

#include <gtest/gtest.h>

TEST(EmailAddressCheckTest, CodesAndPositions)
{
    // 64 characters is the longest part before the @ accepted here; the case that adds one more
    // "u" gets code 3.
    const QString user64(64, QLatin1Char('u'));
    // 69 + 4 = 73 characters. Behind a 65-character local part the address has 65 + 1 + 73 = 139,
    // and code 4 for the whole length wins over code 3. The last case, 64 + 1 + 72 = 137, is still
    // valid.
    const QString domain73 = QString(69, QLatin1Char('d')) + QStringLiteral(".com");
    const struct {
        QString address;
        bool valid;
        int code;
        int position;
    } cases[] = {
        {QStringLiteral("ann.lee+tag@mail.example.com"), true, 0, 0},
        {QStringLiteral("-ann@example.com"), true, 0, 0},   // hyphens are tested in the domain only
        {QStringLiteral("ann@example.c"), true, 0, 0},
        {QStringLiteral("ann@ex-ample.c-"), true, 0, 0},    // the last label is not tested for hyphens
        {QString(), false, 2, 0},
        {QStringLiteral("ann.example.com"), false, 1, 0},
        {QStringLiteral("@example.com"), false, 6, 0},
        {QStringLiteral("ann@"), false, 7, 0},
        {QStringLiteral("ann lee@example.com"), false, 5, 4},
        {QStringLiteral("ann@exa_mple.com"), false, 5, 8},
        {QStringLiteral("ann@exämple.com"), false, 5, 7},
        {QStringLiteral("ann,lee@example.com"), false, 5, 4},
        {QStringLiteral(".ann@example.com"), false, 5, 1},
        {QStringLiteral("ann.@example.com"), false, 5, 4},
        {QStringLiteral("an..n@example.com"), false, 5, 3},
        {QStringLiteral("ann@.example.com"), false, 5, 5},
        {QStringLiteral("ann@example."), false, 5, 12},
        {QStringLiteral("ann@example..com"), false, 5, 12},
        {QStringLiteral("ann@-example.com"), false, 5, 5},
        {QStringLiteral("ann@example-.com"), false, 5, 12},
        {QStringLiteral("ann@@example.com"), false, 10, 5},
        {QStringLiteral("ann@example@com"), false, 10, 12},
        {QStringLiteral("ann@examplecom"), false, 8, 0},
        {user64 + QStringLiteral("u@example.com"), false, 3, 0},
        {user64 + QStringLiteral("u@") + domain73, false, 4, 0},
        {user64 + QStringLiteral("@") + QString(68, QLatin1Char('d')) + QStringLiteral(".com"), true, 0, 0},
    };
    for (const auto &c : cases) {
        // -5 occurs nowhere in the table, so an output the check failed to set for a faulty
        // address shows up as a mismatch.
        int code = -5;
        int position = -5;
        EXPECT_EQ(CheckEmailAddressSyntax(c.address, code, position), c.valid) << c.address.toStdString();
        // For valid addresses only the return value is compared; the zeros in those rows are
        // placeholders.
        if (!c.valid) {
            EXPECT_EQ(code, c.code) << c.address.toStdString();
            EXPECT_EQ(position, c.position) << c.address.toStdString();
        }
    }
}

TEST(EmailAddressCheckTest, ErrorTexts)
{
    // Code 0 has a text of its own, although no faulty address in the table above yields it.
    EXPECT_EQ(GetEmailAddressErrorText(0), QStringLiteral("Unknown error occurred!"));
    EXPECT_EQ(GetEmailAddressErrorText(2), QStringLiteral("Data too small"));
    EXPECT_EQ(GetEmailAddressErrorText(8), QStringLiteral("The domain TLD part is missing (.com, .net, etc)"));
    EXPECT_EQ(GetEmailAddressErrorText(10), QStringLiteral("Address contains too many @ symbols"));
    // 10 is the highest code with a text; numbers beyond either end get a fixed reply instead of
    // reading outside the range.
    EXPECT_EQ(GetEmailAddressErrorText(11), QStringLiteral("Invalid error code!"));
    EXPECT_EQ(GetEmailAddressErrorText(-1), QStringLiteral("Invalid error code!"));
}

TEST(EmailAddressCheckTest, AutomaticCorrections)
{
    const struct {
        const char *typed;
        // Also true for an address that was valid from the start and needed no change.
        bool corrected;
        // When no correction is found, the address must be left exactly as typed.
        const char *result;
    } cases[] = {
        {"ann@example.com", true, "ann@example.com"},
        {"ann2example.com", true, "ann@example.com"},           // "@" typed without shift
        {"ann,lee@example.com", true, "ann.lee@example.com"},   // comma as dot before deleting it
        {"ann@examplecom", true, "ann@example.com"},            // dot before the last three
        {"ann lee@example.com", true, "annlee@example.com"},    // the faulty character goes
        {"ann@exam ple,com", true, "ann@example.com"},
        {"annexample.com", false, "annexample.com"},            // no "2" to turn round
        {"", false, ""},
    };
    for (const auto &c : cases) {
        // The address is corrected in place, so each case works on its own copy. "ann@exam
        // ple,com" has two faults and so needs corrections that build on one another: the comma
        // becomes a dot and the space is dropped.
        QString address = QString::fromUtf8(c.typed);
        EXPECT_EQ(AutoCorrectEmailAddress(address), c.corrected) << c.typed;
        EXPECT_EQ(address, QString::fromUtf8(c.result)) << c.typed;
    }
    // Candidates are kept in the order they were found, each once.
    EXPECT_EQ(GenerateAddressCorrections(QStringLiteral("ann,lee@example.com")),
              (QStringList{QStringLiteral("ann.lee@example.com"), QStringLiteral("annlee@example.com")}));
    // The order matters: both candidates are valid addresses, and the table above expects the
    // first, with the dot put before the last three letters, and not the one with ".com" appended.
    EXPECT_EQ(GenerateAddressCorrections(QStringLiteral("ann@examplecom")),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("ann@examplecom.com")}));
}

// The composition gives the main window the mail subsystem's own check.
TEST(EmailAddressCheckTest, MainWindowChecksThroughTheInstalledServices)
{
    int code = 0;
    // The domain has no dot, which the syntax check reports as code 8; the same number must come
    // through the main window's function unchanged.
    EXPECT_FALSE(ValidEmailAddress(MakeSmtpAddress(QStringLiteral("ann@examplecom"), QString()), true, false, code));
    EXPECT_EQ(code, 8);
    EXPECT_TRUE(ValidEmailAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QString()), true, false, code));
    EXPECT_EQ(Services().mailServices->GetEmailAddressErrorText(5),
              QStringLiteral("Address contains an invalid character"));
}
