#pragma once
#include <QString>

// A caption as a user reads it: the mnemonic marks ("&") left out, a doubled
// one ("&&") shown as one "&".
inline QString WithoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}
