#pragma once
// Spell checking as the editors see it: a checker that judges and corrects
// words, and the word access an editor offers a checker. Both are small
// interfaces of our own; HunspellChecker is the checker over Hunspell.
#include <QString>
#include <QStringList>
#include <memory>

// The words of an editor as a checker walks them: word N plays the part of
// line N of an edit control; positions are the editor's character positions.
class SpellEditTarget {
public:
    virtual ~SpellEditTarget() = default;
    // Number of words; -1 without a document.
    virtual int WordCount() = 0;
    // Index of the last word that starts at or before Position (-1 before the first).
    virtual int WordFromPosition(int position) = 0;
    // Position of the start of word Index; -1 when there is no such word.
    virtual int WordStart(int index) = 0;
    // Word Index; empty for a word inside a URL and past the last word.
    virtual QString Word(int index) = 0;
    virtual void GetSelection(int &start, int &end) = 0;
    virtual void SetSelection(int start, int end) = 0;
    virtual QString SelectedText() = 0;
    virtual void ReplaceSelection(const QString &text) = 0;
    // Marks the text from Start to End as misspelled; marks are drawn over the
    // document and never become part of its source.
    virtual void MarkMisspelled(int start, int end) = 0;
    virtual void ClearSpellingMarks() = 0;
};

class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    virtual bool IsCorrect(const QString &word) = 0;
    virtual QStringList Suggestions(const QString &word) = 0;
    // Adds a word to the user dictionary (kept on disk at once).
    virtual bool AddToUserDictionary(const QString &word) = 0;
    // Accepts a word until the checker is destroyed.
    virtual void IgnoreAll(const QString &word) = 0;
};

// Hunspell with a dictionary of the system (for example "en_US" from
// /usr/share/hunspell) and a user dictionary: a UTF-8 text file, one word a line.
class HunspellChecker : public SpellChecker {
public:
    // DictionaryFolder: where Language.aff and Language.dic lie.
    HunspellChecker(const QString &dictionaryFolder, const QString &language, const QString &userDictionary);
    ~HunspellChecker() override;
    // False when the dictionary could not be loaded; every word is then correct.
    bool IsLoaded() const { return m_loaded; }
    // A further dictionary whose words are accepted too (suggestions come
    // from the main one); false when it cannot be found.
    bool AddDictionary(const QString &dictionaryFolder, const QString &language);
    // Words the checker accepts, and offers among its suggestions, for as
    // long as it lives, whatever its dictionaries say; unlike the user
    // dictionary's, they are kept nowhere.
    void AcceptWords(const QStringList &words);
    bool IsCorrect(const QString &word) override;
    QStringList Suggestions(const QString &word) override;
    bool AddToUserDictionary(const QString &word) override;
    void IgnoreAll(const QString &word) override;
    // The folders searched for system dictionaries.
    static QStringList DictionaryFolders();
    // The languages ("en_US", ...) with a dictionary (.aff and .dic) in the
    // folders, sorted, each once.
    static QStringList Languages(const QStringList &folders);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_loaded = false;
    QString m_userDictionary;
};
