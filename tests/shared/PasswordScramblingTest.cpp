#include "TestUtil.h"
#include "shared/PasswordScrambling.h"
#include <gtest/gtest.h>

// Stored forms worked out by hand from the scrambling rule with the fixed
// keys (start 47396, multiplier 35918, increment 53794).
TEST(PasswordScrambling, StoredFormsMatchTheRule)
{
    struct Case {
        QString password;
        QString stored;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("D8")},
        {QStringLiteral("secret"), QStringLiteral("CAC5E7DFEBB0")},
        {QStringLiteral("P@ssw0rd!"), QStringLiteral("E9DEBA7CEE61F497FC")},
        // Characters of Windows-1252 are stored as their 1252 bytes.
        {QStringLiteral("\u00e9"), QStringLiteral("50")},
        {QStringLiteral("Gr\u00fc\u00dfe"), QStringLiteral("FE526D23E6")},
        // Characters outside it as UTF-8.
        {QStringLiteral("\u0416\u0443\u043a"), QStringLiteral("69E15DF1B859")},
        // A 1252 form that would read back as different UTF-8 text is stored as UTF-8.
        {QStringLiteral("\u00c3\u00a9"), QStringLiteral("7A4BF8EB")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncryptPassword(c.password), c.stored) << c.password.toStdString();
        EXPECT_EQ(DecryptPassword(c.stored), c.password) << c.stored.toStdString();
    }
}

TEST(PasswordScrambling, EveryByteStringComesBack)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const PasswordScrambler security(PasswordMultiplier, PasswordIncrement);
    const QString hex = security.Encrypt(all, PasswordStartValue);
    ASSERT_EQ(hex.size(), 512);
    for (const QChar c : hex)
        EXPECT_TRUE((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    EXPECT_EQ(security.Decrypt(hex, PasswordStartValue), all);
    // Another start value gives another form, and reads back only with it.
    const QString other = security.Encrypt(all, 1234);
    EXPECT_NE(other, hex);
    EXPECT_EQ(security.Decrypt(other, 1234), all);
    EXPECT_NE(security.Decrypt(other, PasswordStartValue), all);
}

TEST(PasswordScrambling, DamagedStoredForms)
{
    // Lower-case digits read like upper-case ones.
    EXPECT_EQ(DecryptPassword(QStringLiteral("cac5e7dfebb0")), QStringLiteral("secret"));
    // An odd length (a truncated or hand-edited value) gives nothing.
    EXPECT_EQ(DecryptPassword(QStringLiteral("CAC5E")), QString());
    // The class itself reads up to the last full pair.
    const PasswordScrambler security(PasswordMultiplier, PasswordIncrement);
    EXPECT_EQ(security.Decrypt(QStringLiteral("CAC5E"), PasswordStartValue), QByteArray("se"));
    // A pair that is not hexadecimal counts as 0: that character and the
    // later ones come out wrong, the earlier ones are kept, nothing raises.
    const QByteArray damaged = security.Decrypt(QStringLiteral("CAC5ZZDFEBB0"), PasswordStartValue);
    ASSERT_EQ(damaged.size(), 6);
    EXPECT_EQ(damaged.left(2), QByteArray("se"));
    EXPECT_NE(damaged.mid(2), QByteArray("cret"));
}

TEST(PasswordScrambling, NoSaltFirstPairDependsOnFirstByteOnly)
{
    EXPECT_EQ(EncryptPassword(QStringLiteral("secret")), EncryptPassword(QStringLiteral("secret")));
    EXPECT_EQ(EncryptPassword(QStringLiteral("s")), EncryptPassword(QStringLiteral("secret")).left(2));
    EXPECT_EQ(EncryptPassword(QStringLiteral("sXYZ")).left(2), EncryptPassword(QStringLiteral("secret")).left(2));
}
