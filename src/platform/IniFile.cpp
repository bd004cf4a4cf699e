#include "platform/IniFile.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

// What tells one state of a file from another without reading it: a save
// (ours renames a new file into place) changes the inode and the change
// time, any write the size or the times.
struct IniFile::Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const Stamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
    bool operator!=(const Stamp &o) const { return !(*this == o); }

    bool coarseClock = true; // the file system's times may be seconds apart

    // A file whose times are this close to the present may still be written
    // to within the same tick of the file system's clock, so that a later
    // state could carry the same stamp: it is read every time. The tick is a
    // few milliseconds on local Linux file systems and up to two seconds on
    // others (network shares, FAT). The file system's own clock is what counts
    // here, not the program's.
    bool Settled() const
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 settleNs = coarseClock ? qint64(3000) * 1000000 : qint64(100) * 1000000;
        auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
        const qint64 latest = qMax(ns(mtime), ns(ctime));
        return latest + settleNs < ns(now);
    }
};

struct IniFile::Parsed {
    Stamp stamp;
    QVector<Section> sections;
    QHash<QString, int> sectionIndex;
};

namespace {
constexpr int RememberedFiles = 32;

QMutex &ParsedLock()
{
    static QMutex lock;
    return lock;
}
} // namespace

QHash<QString, IniFile::Parsed> &IniFile::parsedFiles()
{
    static QHash<QString, Parsed> files;
    return files;
}

bool IniFile::stampOf(const QString &path, Stamp &out)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    // File systems known to keep fine times.
    struct statfs fs;
    if (::statfs(QFile::encodeName(path).constData(), &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:     // ext2, ext3, ext4
        case 0x01021994UL: // tmpfs
        case 0x9123683EUL: // btrfs
        case 0x58465342UL: // xfs
        case 0x794C7630UL: // overlayfs
        case 0xF2F52010UL: // f2fs
        case 0x2FC12FC1UL: // zfs
            out.coarseClock = false;
            break;
        default:
            out.coarseClock = true;
        }
    }
    return true;
}

bool IniFile::recallParsed()
{
    Stamp stamp;
    if (!stampOf(m_fileName, stamp))
        return false;
    QMutexLocker locker(&ParsedLock());
    const auto it = parsedFiles().constFind(m_fileName);
    if (it == parsedFiles().constEnd() || it->stamp != stamp)
        return false;
    m_sections = it->sections;
    m_sectionIndex = it->sectionIndex;
    return true;
}

void IniFile::rememberParsed(const Stamp &stamp) const
{
    QMutexLocker locker(&ParsedLock());
    QHash<QString, Parsed> &files = parsedFiles();
    if (!stamp.Settled()) {
        files.remove(m_fileName);
        return;
    }
    if (files.size() >= RememberedFiles && !files.contains(m_fileName))
        files.clear();
    files.insert(m_fileName, Parsed{stamp, m_sections, m_sectionIndex});
}

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) { Load(); }

bool IniFile::Load()
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_modified = false;
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return true;
    if (recallParsed())
        return true;
    Stamp before, after;
    const bool stamped = stampOf(m_fileName, before);
    QString text;
    if (!ReadTextFile(m_fileName, text))
        return false;
    SetText(text);
    m_modified = false;
    // Remembered only when the file did not change while it was read.
    if (stamped && stampOf(m_fileName, after) && before == after)
        rememberParsed(after);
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

namespace {
// The lines of an INI text. Lines end in LF or CR LF; a CR inside a line is
// no line end but a stray left by a line-based tool that appended to a line
// of a CR LF file ("Name=Old<CR> new"), and is dropped, so that the line
// reads as it was meant ("Name=Old new"). A text without any LF has its
// lines ended by CR alone.
QStringList IniLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return SplitLines(text);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        line.remove(QLatin1Char('\r'));
    return lines;
}
} // namespace

void IniFile::SetText(const QString &text)
{
    m_sections.clear();
    m_sectionIndex.clear();
    Section *current = nullptr;
    const QStringList lines = IniLines(text);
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
    // A file that holds these very bytes already is left as it is: the
    // program saves its settings and the registry values at every exit, and
    // most of them have not changed.
    const QByteArray bytes = Text().toUtf8();
    QFile present(m_fileName);
    if (present.open(QIODevice::ReadOnly) && present.size() == bytes.size() && present.readAll() == bytes
        && present.error() == QFileDevice::NoError) {
        m_modified = false;
        return true;
    }
    present.close();
    if (!WriteBinaryFile(m_fileName, bytes))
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
