#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Scrambling of stored account passwords. The settings file keeps passwords
// under keys ending in "PasswordX" as two upper-case hexadecimal digits per
// byte; this is a fixed, keyed, symmetric transformation that keeps them from
// being read at a glance. It is not encryption.
class PasswordScrambler {
public:
    PasswordScrambler(std::uint16_t multiplier, std::uint16_t increment);

    // The scrambled form of Text: two upper-case hex digits per byte.
    QString Encrypt(const QByteArray &text, std::uint16_t startValue) const;
    // The bytes decoded from a scrambled form. A final odd character is
    // ignored; a pair that is not hexadecimal counts as 0 and decoding goes on.
    QByteArray Decrypt(const QString &hex, std::uint16_t startValue) const;

    std::uint16_t Multiplier;
    std::uint16_t Increment;
};

// The program's fixed keys.
constexpr std::uint16_t PasswordStartValue = 47396;
constexpr std::uint16_t PasswordMultiplier = 35918;
constexpr std::uint16_t PasswordIncrement = 53794;

// Scrambles a password with the fixed keys. The password's bytes are its
// Windows-1252 form when every character has one (the form stored files
// have always used), otherwise its UTF-8 form, so every password reads back.
QString EncryptPassword(const QString &password);
// The reverse; an input of odd length gives the empty text. Decoded bytes
// that are valid UTF-8 are read as UTF-8, anything else as Windows-1252.
QString DecryptPassword(const QString &scrambled);
