#include "shared/IniFileRoutines.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QFileInfo>

const QString IniLongValueEnd = QStringLiteral("E~N~D");

namespace {

const QString kEscapedMark = QStringLiteral("\\~");
const int kChunkSize = 1000;
const int kMaxLongKeys = 50000;

QString LongKey(const QString &name, int k) { return k == 1 ? name : name + QLatin1Char('_') + QString::number(k); }

} // namespace

QString IniEncodeValue(const QString &Value)
{
    if (!Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n')) && !Value.startsWith(kEscapedMark))
        return Value;
    QString out = kEscapedMark;
    out.reserve(Value.size() + 8);
    for (QChar c : Value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString IniDecodeValue(const QString &Stored)
{
    if (!Stored.startsWith(kEscapedMark))
        return Stored;
    QString out;
    out.reserve(Stored.size());
    for (int i = kEscapedMark.size(); i < Stored.size(); ++i) {
        const QChar c = Stored.at(i);
        if (c == QLatin1Char('\\') && i + 1 < Stored.size()) {
            const QChar next = Stored.at(i + 1);
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
            if (next == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString IniQuoteValue(const QString &Value)
{
    if (Value.isEmpty())
        return Value;
    const QChar first = Value.front();
    const QChar last = Value.back();
    const bool quoted = Value.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && last == first;
    if (first.unicode() > 32 && last.unicode() > 32 && !quoted)
        return Value;
    return QLatin1Char('"') + Value + QLatin1Char('"');
}

QString QuoteTilde(const QString &S)
{
    if (S.isEmpty())
        return S;
    return QLatin1Char('~') + S + QLatin1Char('~');
}

QString UnquoteTilde(const QString &S)
{
    QString s = S;
    if (s.startsWith(QLatin1Char('~')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('~')))
        s.chop(1);
    return s;
}

void IniWriteLongString(IniFile &Ini, const QString &Section, const QString &Name, const QString &Value)
{
    QString rest = IniEncodeValue(Value);
    int k = 0;
    while (!rest.isEmpty()) {
        int take = rest.size() > kChunkSize - 1 ? kChunkSize : int(rest.size());
        // Never part a surrogate pair: each chunk is written on its own. A
        // chunk that would be the end marker is cut one shorter.
        if (take < rest.size() && rest.at(take - 1).isHighSurrogate())
            --take;
        if (QStringView(rest).left(take) == IniLongValueEnd)
            --take;
        Ini.WriteString(Section, LongKey(Name, ++k), QuoteTilde(rest.left(take)));
        rest.remove(0, take);
    }
    Ini.WriteString(Section, LongKey(Name, ++k), IniLongValueEnd);
}

QString IniReadLongString(const IniFile &Ini, const QString &Section, const QString &Name)
{
    QString result;
    for (int k = 1; k <= kMaxLongKeys; ++k) {
        const QString chunk = UnquoteTilde(Ini.ReadString(Section, LongKey(Name, k), QString()));
        if (chunk.isEmpty() || chunk == IniLongValueEnd)
            break;
        result += chunk;
    }
    return IniDecodeValue(result);
}

void IniReadSectionToList(QStringList &List, const IniFile &Ini, const QString &Section, bool WithNames)
{
    List.clear();
    const QStringList keys = Ini.ReadSection(Section);
    for (const QString &key : keys) {
        const QString value = IniDecodeValue(Ini.ReadString(Section, key, QString()));
        if (value.isEmpty())
            continue;
        List << (WithNames ? key + QLatin1Char('=') + value : value);
    }
}

void IniWriteListToSection(const QStringList *List, IniFile &Ini, const QString &Section, bool AsNameValue,
                           const QString &Prefix)
{
    Ini.EraseSection(Section);
    if (!List)
        return;
    for (int i = 0; i < List->size(); ++i) {
        const QString &item = List->at(i);
        if (AsNameValue) {
            const int eq = item.indexOf(QLatin1Char('='));
            const QString name = eq >= 0 ? item.left(eq) : QString();
            if (Trim(name).isEmpty())
                continue; // nothing to store it under
            // The first item of that name gives the value.
            QString value;
            for (const QString &other : *List) {
                const int e = other.indexOf(QLatin1Char('='));
                if (e >= 0 && QString::compare(other.left(e), name, Qt::CaseInsensitive) == 0) {
                    value = other.mid(e + 1);
                    break;
                }
            }
            // After a name that begins with "[" a value that ends with "]"
            // would make the line read as a section.
            QString stored = IniQuoteValue(IniEncodeValue(value));
            if (Trim(name).startsWith(QLatin1Char('[')) && stored.endsWith(QLatin1Char(']')))
                stored = QLatin1Char('"') + stored + QLatin1Char('"');
            Ini.WriteString(Section, name, stored);
        } else {
            Ini.WriteString(Section, Prefix + QLatin1Char('_') + QString::number(i + 1),
                            IniQuoteValue(IniEncodeValue(item)));
        }
    }
}

QString IniReadStringFromFile(const QString &FileName, const QString &Section, const QString &Key,
                              const QString &Default)
{
    try {
        IniFile ini(Folders::NormalizePath(FileName));
        if (!ini.ValueExists(Section, Key))
            return Default;
        return IniDecodeValue(ini.ReadString(Section, Key, Default));
    } catch (...) {
        return Default;
    }
}

void IniWriteStringToFile(const QString &FileName, const QString &Section, const QString &Key,
                          const QString &Value)
{
    try {
        const QString path = Folders::NormalizePath(FileName);
        IniFile ini(path);
        // A file that exists but cannot be read would be replaced by this one key.
        if (QFileInfo::exists(path) && !ini.Load()) {
            LogError(Routine("IniWriteStringToFile"), QStringLiteral("Cannot read ") + path);
            return;
        }
        ini.WriteString(Section, Key, IniEncodeValue(Value));
        // Written with the file routines' atomic writer, which also catches
        // write errors that only show when the last bytes go out.
        SaveStringToFile(path, ini.Text());
    } catch (const std::exception &e) {
        // The caller goes on without the value: a layout value only, never worth a box.
        LogError(Routine("IniWriteStringToFile"), e);
    } catch (...) {
        LogError(Routine("IniWriteStringToFile"), QStringLiteral("Unknown error"));
    }
}
