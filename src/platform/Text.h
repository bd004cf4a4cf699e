#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Text rules of the program: ASCII-only case handling, trimming of codes <= 32,
// Windows-1252 for 8-bit text, files read as UTF-8 or Windows-1252.

// ASCII case: only a-z / A-Z change.
inline QChar UpCase(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}
QString UpperCase(const QString &s);
QString LowerCase(const QString &s);
bool SameText(const QString &a, const QString &b);
// <0, 0, >0 comparing the ASCII-upper-cased texts ordinally.
int CompareText(const QString &a, const QString &b);
// Ordinal, case-sensitive.
int CompareStr(const QString &a, const QString &b);

// Remove characters with codes <= 32 from the named ends.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

// 1-based position of Sub in S (case-sensitive), 0 when missing.
int Pos(const QString &sub, const QString &s, int from = 1);
// 1-based position ignoring ASCII case, 0 when missing.
int PosText(const QString &sub, const QString &s, int from = 1);
// Count characters from 1-based Index; out-of-range parts are cut off.
QString Copy(const QString &s, int index, int count);
// True for a name a letter or "_" starts and only ASCII letters, digits and
// "_" follow (a name that is safe to put into SQL as it is).
bool IsPlainIdentifier(const QString &name);

// Numbers in the program's plain decimal form.
QString IntToStr(qint64 value);
int StrToIntDef(const QString &s, int def);
qint64 StrToInt64Def(const QString &s, qint64 def);
// Raises EConvertError "'<s>' is not a valid integer value".
int StrToInt(const QString &s);
bool TryStrToInt(const QString &s, int &value);

// Windows-1252, both ways. Characters outside the code page become "?".
QByteArray ToWin1252(const QString &s);
QString FromWin1252(const QByteArray &bytes);
bool IsWin1252Char(QChar c);

// Decodes file content: a UTF-8 BOM is skipped; valid UTF-8 is read as such,
// anything else as Windows-1252.
QString DecodeText(const QByteArray &bytes);
// Reads a whole text file with DecodeText; false when it cannot be read.
bool ReadTextFile(const QString &path, QString &text);
// Writes UTF-8 (no BOM) atomically: a failed write keeps the old file.
bool WriteTextFile(const QString &path, const QString &text);
bool WriteBinaryFile(const QString &path, const QByteArray &data);

// Splits on CR LF, LF or CR (a final line break adds no empty line).
QStringList SplitLines(const QString &text);
// Joins with CR LF after every line.
QString JoinLinesCRLF(const QStringList &lines);

extern const QString CRLF;
