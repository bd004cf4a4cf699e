#include "shared/PasswordScrambling.h"
#include "platform/Text.h"
#include <QStringDecoder>

PasswordScrambler::PasswordScrambler(std::uint16_t multiplier, std::uint16_t increment)
    : Multiplier(multiplier), Increment(increment)
{
}

namespace {
const char HexDigits[] = "0123456789ABCDEF";

int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Bytes that are valid UTF-8 decode as UTF-8; anything else as Windows-1252.
QString BytesToText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return FromWin1252(bytes);
}

QByteArray TextToBytes(const QString &text)
{
    bool representable = true;
    for (const QChar c : text)
        if (!IsWin1252Char(c)) {
            representable = false;
            break;
        }
    if (representable) {
        const QByteArray bytes = ToWin1252(text);
        // A Windows-1252 form that would read back as different UTF-8 text
        // is stored as UTF-8 instead.
        if (BytesToText(bytes) == text)
            return bytes;
    }
    return text.toUtf8();
}
}

QString PasswordScrambler::Encrypt(const QByteArray &text, std::uint16_t startValue) const
{
    QString result;
    result.reserve(text.size() * 2);
    std::uint16_t state = startValue;
    for (const char ch : text) {
        const auto p = static_cast<std::uint8_t>(ch);
        const auto c = static_cast<std::uint8_t>(p ^ (state >> 8));
        result += QLatin1Char(HexDigits[c >> 4]);
        result += QLatin1Char(HexDigits[c & 0x0F]);
        state = static_cast<std::uint16_t>((state + c) * Multiplier + Increment);
    }
    return result;
}

QByteArray PasswordScrambler::Decrypt(const QString &hex, std::uint16_t startValue) const
{
    QByteArray result;
    const int n = hex.size() / 2;
    result.reserve(n);
    std::uint16_t state = startValue;
    for (int i = 0; i < n; ++i) {
        const int hi = HexValue(hex.at(2 * i));
        const int lo = HexValue(hex.at(2 * i + 1));
        const auto c = static_cast<std::uint8_t>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
        result += static_cast<char>(c ^ (state >> 8));
        state = static_cast<std::uint16_t>((state + c) * Multiplier + Increment);
    }
    return result;
}

QString EncryptPassword(const QString &password)
{
    const PasswordScrambler security(PasswordMultiplier, PasswordIncrement);
    return security.Encrypt(TextToBytes(password), PasswordStartValue);
}

QString DecryptPassword(const QString &scrambled)
{
    if (scrambled.size() % 2 != 0)
        return QString();
    const PasswordScrambler security(PasswordMultiplier, PasswordIncrement);
    return BytesToText(security.Decrypt(scrambled, PasswordStartValue));
}
