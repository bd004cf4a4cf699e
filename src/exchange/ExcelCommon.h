#pragma once
#include "platform/Errors.h"
#include <QString>

// Failures of the workbook reader, writer and number-format mask.
class EExcelError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// The text of a BIFF error code ("#DIV/0!", ...); "#???" for an unknown code.
QString ExcelErrorText(int code);

// Little-endian appenders for building BIFF records.
namespace Biff {
inline void Put8(QByteArray &b, unsigned v) { b.append(char(v & 0xFF)); }
inline void Put16(QByteArray &b, unsigned v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void Put32(QByteArray &b, quint32 v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutDouble(QByteArray &b, double v);
inline void Set32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// True when every character fits into one byte of Latin-1 (BIFF8's
// "compressed" strings); otherwise the text is written as UTF-16.
bool FitsLatin1(const QString &s);
} // namespace Biff
