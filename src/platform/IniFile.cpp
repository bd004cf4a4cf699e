#include "platform/IniFile.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include <QFile>
#include <QFileInfo>

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) { Load(); }

bool IniFile::Load()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_modified = false;
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return true;
    QString text;
    if (!ReadTextFile(m_fileName, text))
        return false;
    SetText(text);
    m_modified = false;
    return true;
}

QString IniFile::UpperKey(const QString &name) { return UpperCase(Trim(name)); }

void IniFile::Section::indexKeys()
{
    keyIndex.clear();
    // Backwards, so that the first of duplicate keys is the one kept.
    for (int i = entries.size() - 1; i >= 0; --i)
        if (!entries.at(i).key.isEmpty())
            addKey(entries.at(i).key, i);
}

void IniFile::indexSections()
{
    m_sectionIndex.clear();
    for (int i = m_sections.size() - 1; i >= 0; --i)
        if (!m_sections.at(i).name.isNull())
            m_sectionIndex.insert(UpperKey(m_sections.at(i).name), i);
}

IniFile::Section &IniFile::appendSection(const QString &name)
{
    m_sections.append(Section{name, {}, {}});
    m_sectionIndex.insert(UpperKey(name), m_sections.size() - 1);
    return m_sections.last();
}

void IniFile::SetText(const QString &text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    Section *current = nullptr;
    const QStringList lines = SplitLines(text);
    for (const QString &line : lines) {
        const QString t = Trim(line);
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = Trim(t.mid(1, t.size() - 2));
            current = findSection(name);
            if (!current)
                current = &appendSection(name);
            continue;
        }
        Entry e;
        e.raw = line;
        const int eq = line.indexOf(QLatin1Char('='));
        if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && eq > 0) {
            e.key = Trim(line.left(eq));
            e.value = line.mid(eq + 1);
        }
        if (!current) {
            // Lines before the first section are kept so that a save loses nothing.
            if (m_sections.isEmpty() || !m_sections.first().name.isNull())
                m_sections.prepend(Section{QString(), {}, {}});
            m_sections.first().entries.append(e);
            continue;
        }
        current->entries.append(e);
        if (!e.key.isEmpty() && current->keyAt(e.key) < 0)
            current->addKey(e.key, current->entries.size() - 1);
    }
    // Only lines before any section can be there yet, and they are not indexed.
    m_modified = true;
}

QString IniFile::Text() const
{
    QString out;
    for (const Section &s : m_sections) {
        if (!s.name.isNull()) {
            out += QLatin1Char('[') + s.name + QLatin1Char(']') + CRLF;
        }
        for (const Entry &e : s.entries) {
            if (e.key.isEmpty())
                out += e.raw + CRLF;
            else
                out += e.key + QLatin1Char('=') + e.value + CRLF;
        }
    }
    return out;
}

bool IniFile::UpdateFile()
{
    if (m_fileName.isEmpty())
        return false;
    if (!WriteTextFile(m_fileName, Text()))
        return false;
    m_modified = false;
    return true;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const int at = m_sectionIndex.value(UpperKey(name), -1);
    return at >= 0 ? &m_sections[at] : nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const int at = s->keyAt(key);
    return at >= 0 ? &s->entries.at(at) : nullptr;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return def;
    QString v = Trim(e->value);
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &rawValue)
{
    // A line break would end the line and let the rest become a key or a
    // section of its own. Writers that must keep line breaks encode them
    // first; here they can only become blanks.
    QString value = rawValue;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    Section *s = findSection(section);
    if (!s) {
        QString name = Trim(section);
        if (name.isNull())
            name = QLatin1String("");
        s = &appendSection(name);
    }
    const QString k = Trim(key);
    const int found = s->keyAt(k);
    if (found >= 0) {
        Entry &e = s->entries[found];
        if (e.value != value) {
            e.value = value;
            m_modified = true;
        }
        return;
    }
    // New keys go after the section's last key, before trailing blank lines;
    // only keyless lines move, so the index stays right.
    int at = s->entries.size();
    while (at > 0 && s->entries.at(at - 1).key.isEmpty() && Trim(s->entries.at(at - 1).raw).isEmpty())
        --at;
    s->entries.insert(at, Entry{k, value, QString()});
    s->addKey(k, at);
    m_modified = true;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return StrToIntDef(ReadString(section, key, QString()), def);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return StrToIntDef(ReadString(section, key, QString()), def ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    return StrToFloatDef(ReadString(section, key, QString()), def);
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FloatToStr(value));
}

bool IniFile::SectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (int i = 0; i < s->entries.size(); ++i) {
            // A key is listed where it first occurs.
            const Entry &e = s->entries.at(i);
            if (!e.key.isEmpty() && s->keyAt(e.key) == i)
                keys << e.key;
        }
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        if (!s.name.isNull())
            names << s.name;
    return names;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty())
                lines << e.key + QLatin1Char('=') + e.value;
    return lines;
}

void IniFile::EraseSection(const QString &section)
{
    const int at = m_sectionIndex.value(UpperKey(section), -1);
    if (at < 0)
        return;
    m_sections.removeAt(at);
    indexSections();
    m_modified = true;
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const int at = s->keyAt(key);
    if (at < 0)
        return;
    // A later duplicate of the key, if any, becomes the one read.
    s->entries.removeAt(at);
    s->indexKeys();
    m_modified = true;
}

void IniFile::Clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_modified = true;
}
