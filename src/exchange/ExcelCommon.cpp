/*
 * Turns BIFF error codes into their display text and supplies the BIFF helpers that are not inline
 * in the header: appending a double and testing whether text fits one byte per character.
 */
#include "exchange/ExcelCommon.h"
#include <cstring>

QString ExcelErrorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#???");
    }
}

void Biff::PutDouble(QByteArray &b, double v)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof v, "double is 64 bits");
    // The bit pattern is copied and written low half first; 1.0 gives six zero bytes, then F0 3F.
    memcpy(&bits, &v, sizeof bits);
    Put32(b, quint32(bits & 0xFFFFFFFFu));
    Put32(b, quint32(bits >> 32));
}

bool Biff::FitsLatin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
