#pragma once
#include <QString>
#include <QHash>
#include <QStringList>
#include <QVector>

// An INI file with Windows semantics: sections and keys compare without case,
// order is kept, the first of duplicate keys wins on read, values are raw (no
// escaping), surrounding double quotes are stripped on read, lines are written
// with CR LF, and saving is atomic. Reading a missing or unreadable file gives
// an empty file; malformed lines are skipped. Sections and keys are found
// through hash indexes (by their ASCII upper-case names), so reading every key
// of a large section takes time in proportion to its size.
class IniFile {
public:
    IniFile() = default;
    // Loads the file (when it exists).
    explicit IniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    // Re-reads the file; false when it exists but cannot be read.
    bool Load();
    // Parses text as if it were the file.
    void SetText(const QString &text);
    // The file's text as it would be written.
    QString Text() const;
    // Writes the file atomically; false when it cannot be written (old file
    // kept). A file that already holds this text is not written again.
    bool UpdateFile();
    bool Modified() const { return m_modified; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Integers: decimal or "$"/"0x" hexadecimal; def when missing or not a number.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    // Booleans as Windows stores them: "1"/"0" written; a value that is a
    // non-zero number reads true, zero false, anything else def.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    double ReadFloat(const QString &section, const QString &key, double def) const;
    void WriteFloat(const QString &section, const QString &key, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of a section, in order (duplicates listed once).
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    // "key=value" lines of a section, in order.
    QStringList ReadSectionValues(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    void Clear();

private:
    struct Entry {
        QString key;   // empty for a line kept as it is (comment or junk)
        QString value;
        QString raw;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
        // Upper-case key -> position in entries of its first occurrence.
        QHash<QString, int> keyIndex;
        void addKey(const QString &key, int at) { keyIndex.insert(UpperKey(key), at); }
        void indexKeys();
        int keyAt(const QString &key) const { return keyIndex.value(UpperKey(key), -1); }
    };
    static QString UpperKey(const QString &name);
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    const Entry *findEntry(const QString &section, const QString &key) const;
    void indexSections();
    Section &appendSection(const QString &name);

    // The parsed files as they were on disk, so that reading a file that has
    // not changed since does not read and parse it again (IniFile.cpp).
    struct Stamp;
    struct Parsed;
    static QHash<QString, Parsed> &parsedFiles();
    static bool stampOf(const QString &path, Stamp &out);
    bool recallParsed();
    void rememberParsed(const Stamp &stamp) const;

    QString m_fileName;
    QVector<Section> m_sections;
    // Upper-case section name -> position in m_sections (named sections only).
    QHash<QString, int> m_sectionIndex;
    bool m_modified = false;
};
