/*
 * Judges words with Hunspell and with three in-memory word sets that overrule it. The constructor
 * loads the main dictionary and the user's word file; further dictionaries can join later. A check
 * asks the sets first, then the main speller, then the further ones, and stops at the first that
 * knows the word. Only words added by the user reach the disk, so the other two sets end with the
 * object.
 */
#include "htmledit/SpellChecker.h"

#include "platform/Errors.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <hunspell/hunspell.hxx>

struct HunspellChecker::Impl {
    // Null until the constructor finds both dictionary files; m_loaded tells which, so test it
    // before any use.
    std::unique_ptr<Hunspell> speller;
    std::vector<std::unique_ptr<Hunspell>> extra;
    // The three sets match whole words exactly, case included: "Foo" in a set does not cover
    // "foo".
    QSet<QString> ignored;
    QSet<QString> user;
    QSet<QString> accepted;
};

HunspellChecker::HunspellChecker(const QString &dictionaryFolder, const QString &language,
                                   const QString &userDictionary)
    : d(new Impl), m_userDictionary(userDictionary)
{
    const QString aff = dictionaryFolder + QLatin1Char('/') + language + QStringLiteral(".aff");
    const QString dic = dictionaryFolder + QLatin1Char('/') + language + QStringLiteral(".dic");
    if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        d->speller = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        m_loaded = true;
    } else {
        LogError(Routine("THunspellChecker"), QStringLiteral("No dictionary \"%1\" in \"%2\"").arg(language, dictionaryFolder));
    }
    QString text;
    if (!userDictionary.isEmpty() && QFileInfo::exists(userDictionary) && ReadTextFile(userDictionary, text)) {
        for (const QString &line : SplitLines(text)) {
            const QString w = Trim(line);
            if (!w.isEmpty())
                d->user.insert(w);
        }
    }
}

// Defined here because unique_ptr can delete Impl only where the type is complete; the header
// merely declares it.
HunspellChecker::~HunspellChecker() = default;

QStringList HunspellChecker::DictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

bool HunspellChecker::AddDictionary(const QString &dictionaryFolder, const QString &language)
{
    const QString aff = dictionaryFolder + QLatin1Char('/') + language + QStringLiteral(".aff");
    const QString dic = dictionaryFolder + QLatin1Char('/') + language + QStringLiteral(".dic");
    if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
        return false;
    d->extra.push_back(std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData()));
    return true;
}

void HunspellChecker::AcceptWords(const QStringList &words)
{
    for (const QString &word : words) {
        const QString w = Trim(word);
        // The set also records what the speller was given, so a repeated word is not added to it
        // twice.
        if (w.isEmpty() || d->accepted.contains(w))
            continue;
        d->accepted.insert(w);
        // In the main dictionary's own word list, so that a misspelling of
        // the word is offered it.
        if (m_loaded)
            d->speller->add(w.toStdString());
    }
}

QStringList HunspellChecker::Languages(const QStringList &folders)
{
    QStringList result;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo &dic : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable)) {
            // Strips only the last suffix: "en_US.dic" gives "en_US", which then needs "en_US.aff"
            // in the same folder.
            const QString language = dic.completeBaseName();
            // Hyphenation and thesaurus files share the folder: only a
            // dictionary has its affix file beside it.
            if (!language.isEmpty() && QFileInfo::exists(dir.filePath(language + QStringLiteral(".aff"))) &&
                !result.contains(language))
                result << language;
        }
    }
    result.sort();
    return result;
}

bool HunspellChecker::IsCorrect(const QString &word)
{
    if (word.isEmpty() || d->ignored.contains(word) || d->user.contains(word) || d->accepted.contains(word))
        return true;
    // Further dictionaries do not change this: without the main one they are not consulted.
    if (!m_loaded)
        return true;
    const std::string w = word.toStdString();
    if (d->speller->spell(w))
        return true;
    for (const auto &extra : d->extra)
        if (extra->spell(w))
            return true;
    return false;
}

QStringList HunspellChecker::Suggestions(const QString &word)
{
    QStringList result;
    if (!m_loaded || word.isEmpty())
        return result;
    for (const std::string &s : d->speller->suggest(word.toStdString()))
        result << QString::fromStdString(s);
    return result;
}

bool HunspellChecker::AddToUserDictionary(const QString &word)
{
    const QString w = Trim(word);
    // A line break inside the word would read back as two entries, as the file holds one word per
    // line.
    if (w.isEmpty() || w.contains(QLatin1Char('\n')) || w.contains(QLatin1Char('\r')))
        return false;
    // Only this set is tested, so a word that was merely ignored or accepted is still written to
    // the file.
    if (d->user.contains(w))
        return true;
    // Without a path the word is kept in memory only, and the call still succeeds.
    if (!m_userDictionary.isEmpty()) {
        QFile f(m_userDictionary);
        if (!f.open(QIODevice::Append) || f.write((w + QStringLiteral("\r\n")).toUtf8()) < 0 || !f.flush()) {
            LogError(Routine("AddToUserDictionary"), QStringLiteral("Could not write \"%1\"").arg(m_userDictionary));
            return false;
        }
    }
    // Comes after the write, so a word that could not be saved is not accepted and a later call
    // tries again.
    d->user.insert(w);
    return true;
}

void HunspellChecker::IgnoreAll(const QString &word)
{
    if (!word.isEmpty())
        d->ignored.insert(word);
}
