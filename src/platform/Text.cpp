#include "platform/Text.h"
#include "platform/FileLayer.h"
#include "platform/Errors.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

const QString CRLF = QStringLiteral("\r\n");

QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = UpCase(c);
    return r;
}

QString LowerCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    return r;
}

int CompareText(const QString &a, const QString &b)
{
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const ushort x = UpCase(a.at(i)).unicode(), y = UpCase(b.at(i)).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const QString &a, const QString &b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareStr(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive); }

QString TrimLeft(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).unicode() <= 32)
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 32)
        --n;
    return s.left(n);
}

QString Trim(const QString &s) { return TrimLeft(TrimRight(s)); }

int Pos(const QString &sub, const QString &s, int from)
{
    if (sub.isEmpty() || from < 1)
        return 0;
    return s.indexOf(sub, from - 1, Qt::CaseSensitive) + 1;
}

int PosText(const QString &sub, const QString &s, int from)
{
    if (sub.isEmpty() || from < 1)
        return 0;
    const int n = sub.size();
    for (int i = from - 1; i + n <= s.size(); ++i) {
        int k = 0;
        while (k < n && UpCase(s.at(i + k)) == UpCase(sub.at(k)))
            ++k;
        if (k == n)
            return i + 1;
    }
    return 0;
}

QString Copy(const QString &s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

QString IntToStr(qint64 value) { return QString::number(value); }

bool TryStrToInt(const QString &s, int &value)
{
    QString t = Trim(s);
    bool ok = false;
    int v;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

int StrToIntDef(const QString &s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64Def(const QString &s, qint64 def)
{
    bool ok = false;
    const qint64 v = Trim(s).toLongLong(&ok);
    return ok ? v : def;
}

int StrToInt(const QString &s)
{
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes.
const ushort kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                          0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

int ToWin1252Byte(ushort u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The five unassigned codes read as the control characters of the same
    // number and are written back as they came.
    if (u >= 0x80 && u <= 0x9F)
        return kHigh[u - 0x80] == 0 ? u : -1;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}
}

bool IsWin1252Char(QChar c) { return ToWin1252Byte(c.unicode()) >= 0; }

QByteArray ToWin1252(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        const int b = ToWin1252Byte(c.unicode());
        out.append(b >= 0 ? static_cast<char>(b) : '?');
    }
    return out;
}

QString FromWin1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const uchar b = static_cast<uchar>(ch);
        if (b >= 0x80 && b <= 0x9F) {
            const ushort u = kHigh[b - 0x80];
            out.append(QChar(u ? u : b));
        } else {
            out.append(QChar(b));
        }
    }
    return out;
}

QString DecodeText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(data);
    if (!dec.hasError())
        return text;
    return FromWin1252(data);
}

bool ReadTextFile(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = DecodeText(f.readAll());
    return true;
}

bool WriteBinaryFile(const QString &path, const QByteArray &data)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Flushed by hand: a write error that shows only when the last buffered
    // bytes go out must not let the temporary file replace the old one.
    if (!FileLayer::Current().Write(f, data) || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool WriteTextFile(const QString &path, const QString &text) { return WriteBinaryFile(path, text.toUtf8()); }

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString JoinLinesCRLF(const QStringList &lines)
{
    QString out;
    for (const QString &l : lines) {
        out += l;
        out += CRLF;
    }
    return out;
}
