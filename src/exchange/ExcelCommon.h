#pragma once
#include "platform/Errors.h"
#include <QString>
#include <array>

// Failures of the workbook reader, writer and number-format mask.
class EExcelError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// The text of a BIFF error code ("#DIV/0!", ...); "#???" for an unknown code.
QString ExcelErrorText(int code);

// Little-endian appenders for building BIFF records.
namespace Biff {
// The default colours of palette indexes 8 to 63.
inline constexpr std::array<quint32, 56> DefaultPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080,
    0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF,
    0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00,
    0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399,
    0x333333};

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
