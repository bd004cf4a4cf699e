#pragma once
// Spell checking of a message editor without a window: which words are
// checked (field tokens and quoted lines are not), the walk of an on-demand
// check with its decisions and the live marks.
#include "htmledit/SpellChecker.h"
#include "htmledit/TextSpellTarget.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

// The spell checker's options (a bit set).
enum SpellOption : unsigned {
    soLiveSpelling = 0x1,
    soLiveCorrect = 0x2,
    soUpcase = 0x4,
    soNumbers = 0x8,
    soInternet = 0x10,
    soQuoted = 0x20, // lines quoted with ">", and the quoted original of a reply, are not checked
    soAbbreviations = 0x40,
    soPrimaryOnly = 0x80,
    soRepeated = 0x100,
    soDualCaps = 0x200,
};
constexpr unsigned DefaultSpellOptions =
    soLiveSpelling | soLiveCorrect | soInternet | soQuoted | soAbbreviations | soRepeated | soDualCaps;
// Whether the options let a word be checked at all: words in capitals
// (without soUpcase) and words with digits (without soNumbers) are not.
bool WordIsChecked(const QString &word, unsigned options);

// The judgement of a word as the editor's word-check event sees it.
enum WordCheckType : int {
    wcAccepted = 0,
    wcExcluded = 1,
    wcCorrected = 2,
    wcDenied = 3,
    wcRepeated = 4,
    // Live checking: a word the user has just finished typing.
    wcJustTyped = 22,
};

// The word-check event: (word, check type, replacement). A handler may turn
// a denied word into an accepted one, or answer wcCorrected with a
// replacement for a word just typed.
using WordCheckHandler = std::function<void(const QString &word, int &checkType, QString &replacement)>;

// The length of the field token ("%NAME%", "%NAME:PARAM%") that starts at
// Position, 0 when none starts there: "%" followed by parts of at most 16
// characters separated by ":" or "=", without spaces, commas or full stops,
// closed by "%" (or by a line end after a part of more than 5 characters).
int FieldTokenLength(const QString &Text, int Position);

// Spans [start, end) of the text that are not checked: field tokens and
// quoted lines (lines beginning with ">").
QList<QPair<int, int>> UncheckedSpans(const QString &Text);

// The auto-correct list: misspellings and the text live correction puts in
// their place as soon as one is typed. It is kept in the user's custom
// dictionary "<configuration id>.adu" in the settings folder, one
// "misspelling<TAB>correction" a line (UTF-8).
class AutoCorrectList {
public:
    // FileName empty: kept in memory only.
    explicit AutoCorrectList(const QString &fileName = QString());
    // Reads the file (a missing file is an empty list).
    void Load();
    // The correction for a word typed: an entry of that exact spelling, else
    // an entry in lower case for the word in any case, given the word's case
    // ("teh": "Teh" gives "The", "TEH" gives "THE"). Empty when none.
    QString Correction(const QString &word) const;
    // Adds an entry (or replaces the one of that misspelling) and saves the
    // file. False for a misspelling that is not one word or an empty
    // correction, and when the file cannot be written (the entry then holds
    // for this run only).
    bool Add(const QString &misspelling, const QString &correction);
    int Count() const { return int(m_entries.size()); }
    QString FileName() const { return m_fileName; }

private:
    QString m_fileName;
    QList<QPair<QString, QString>> m_entries;
};

// What the user decides about a misspelt word. AutoCorrect changes it and
// adds the pair to the auto-correct list.
enum class SpellAction { Ignore, IgnoreAll, Change, ChangeAll, Add, AutoCorrect, Stop };
struct SpellDecision {
    SpellAction Action = SpellAction::Stop;
    QString Replacement;
};
using SpellAsk = std::function<SpellDecision(const QString &word, const QStringList &suggestions)>;

// One on-demand check over several targets; "Change All" and "Ignore All"
// hold for the whole run.
class SpellCheckRun {
public:
    // AutoCorrect: the list the user's auto-correct decisions go to; its
    // correction of a misspelt word is offered first.
    SpellCheckRun(SpellChecker &checker, SpellAsk ask, WordCheckHandler onWordCheck = {},
                   AutoCorrectList *autoCorrect = nullptr, unsigned options = DefaultSpellOptions);
    // Walks the words of the target that start before EndPosition (-1: all);
    // Text reads the target's current text. False when the user stopped.
    bool Check(SpellEditTarget &target, const std::function<QString()> &text, int endPosition = -1);
    // Called once "Ignore All" or "Add" made the checker accept a word, so
    // that marks of that word elsewhere can go at once.
    void SetOnWordAccepted(std::function<void(const QString &word)> handler) { m_onAccepted = std::move(handler); }

private:
    SpellChecker &m_checker;
    SpellAsk m_ask;
    WordCheckHandler m_onWordCheck;
    AutoCorrectList *m_autoCorrect;
    unsigned m_options;
    QHash<QString, QString> m_changeAll;
    std::function<void(const QString &word)> m_onAccepted;
};

// The judgement of one word: the checker's, then the word-check event's.
bool WordIsAccepted(SpellChecker &checker, const QString &word, const WordCheckHandler &onWordCheck);

// Live marks: clears the target's marks and marks every checked word that is
// not accepted; with soRepeated also a word that repeats the one before it,
// with soDualCaps a word that starts with two capitals followed by a small
// letter ("THe"). Returns the number of marks.
int MarkMisspelledWords(SpellEditTarget &target, const QString &text, SpellChecker &checker,
                        const WordCheckHandler &onWordCheck, unsigned options = DefaultSpellOptions);

// The word that ends at Position (the caret before a delimiter is typed):
// its start and text; false when no word ends there.
bool WordEndingAt(const QString &Text, int Position, int &Start, QString &Word);

// ---- the spell checker's configuration ----
// The configuration identifier: the user's name.
QString SpellConfigID();
// Kept in the registry (HKEY_CURRENT_USER) under "Software\Orvelt\Spelling\"
// + the configuration identifier, value "Options"; the defaults until set.
unsigned SpellCheckerOptions();
bool SetSpellCheckerOptions(unsigned options);

// The auto-correct list of the message editors ("<id>.adu" in the settings
// folder), loaded once. Tests put their own in place (none: back to it).
AutoCorrectList &EditorAutoCorrectList();
void SetEditorAutoCorrectList(AutoCorrectList *list);

// The main dictionary's language ("en_US" until the user chooses another),
// kept beside the options as the value "Dictionary".
QString SpellDictionaryLanguage();
bool SetSpellDictionaryLanguage(const QString &language);
// Where dictionaries are looked for: the settings folder, the program folder
// and the system's Hunspell folders.
QStringList SpellDictionaryFolders();

// The program's own words, its name and its maker's, which no dictionary
// knows: the editors' checker accepts them whichever dictionary is chosen.
QStringList ProgramSpellingWords();

// The checker of the message editors: Hunspell with the chosen main
// dictionary (unless soPrimaryOnly, the other installed dictionaries too),
// the user's learning dictionary in the settings folder and the program's
// own words, made once.
SpellChecker &EditorSpellChecker();
// Tests put their own checker in place (none: back to the default).
void SetEditorSpellChecker(SpellChecker *checker);
// The next use makes the checker again (after the options changed).
void ResetEditorSpellChecker();
