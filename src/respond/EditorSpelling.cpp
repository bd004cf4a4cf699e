/*
 * Decides which words of a message text are spell-checked, runs the on-demand check and the live
 * marking over them, and makes the auto-correct list and the checker that the editors share. Both
 * walks skip field tokens and quoted lines through UncheckedSpans and judge the remaining words
 * with WordIsChecked and WordIsAccepted. SpellCheckRun keeps its change-all pairs from one target
 * to the next, while MarkMisspelledWords holds nothing between calls. The shared objects are made
 * on first use from the registry values and the settings folder, so the program services must be
 * in place by then. A changed language or soPrimaryOnly reaches a checker already made only after
 * ResetEditorSpellChecker.
 */
#include "respond/EditorSpelling.h"

#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"
#include "settings/MainServices.h"
#include "shared/FileRoutines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include "platform/ProgramServices.h"

namespace {
bool IsLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Spans are half open: a word that starts exactly at a span's end is outside it.
bool InSpans(const QList<QPair<int, int>> &spans, int position)
{
    for (const auto &s : spans)
        if (position >= s.first && position < s.second)
            return true;
    return false;
}

bool IsWordChar(QChar c)
{
    // Both the straight apostrophe and U+2019 belong to a word, so "don't" stays whole with
    // either.
    return c.isLetterOrNumber() || c == QLatin1Char('\'') || c == QChar(0x2019);
}
} // namespace

int FieldTokenLength(const QString &Text, int Position)
{
    const int n = int(Text.size());
    if (Position < 0 || Position >= n || Text.at(Position) != QLatin1Char('%'))
        return 0;
    int i = Position + 1;
    if (i >= n)
        return 0;
    // Counts the characters of the current part before position i. For "%NAME%" it runs from 0 to
    // 3 over the letters, the loop stops at index 5 and the length is 6.
    int part = 0;
    while (Text.at(i) != QLatin1Char('%')) {
        const QChar c = Text.at(i);
        // A line end closes the token only once more than five characters of the part stand before
        // it. It is then counted in the returned length, so "%ABCDEF" and a line feed give 8.
        if (IsLineEnd(c) && part > 5)
            break;
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.') || part > 15)
            return 0;
        ++i;
        if (i >= n)
            return 0;
        // Field names are words joined by "_": each word is a part, as each
        // parameter after ":" or "=" is.
        const QChar next = Text.at(i);
        // The separator itself is at count 0, so a long parameter list passes as long as each part
        // is short. Without the reset, the whole token would have to fit the limit for one part.
        if (next == QLatin1Char(':') || next == QLatin1Char('=') || next == QLatin1Char('_'))
            part = 0;
        else
            ++part;
    }
    return i + 1 - Position;
}

// Collects the spans from left to right, so they come out in ascending order and do not overlap.
// Positions refer to the text as passed: after an edit the spans must be made again.
QList<QPair<int, int>> UncheckedSpans(const QString &Text)
{
    QList<QPair<int, int>> spans;
    const int n = int(Text.size());
    bool lineStart = true;
    for (int i = 0; i < n;) {
        const QChar c = Text.at(i);
        // Only a ">" in the very first column quotes a line; one after a space does not.
        if (lineStart && c == QLatin1Char('>')) {
            int end = i;
            while (end < n && !IsLineEnd(Text.at(end)))
                ++end;
            // The span stops before the line end. The next round reads that line end and sets
            // lineStart for the following line.
            spans.append({i, end});
            i = end;
            continue;
        }
        lineStart = IsLineEnd(c);
        const int token = c == QLatin1Char('%') ? FieldTokenLength(Text, i) : 0;
        if (token > 0) {
            spans.append({i, i + token});
            // A token may have been closed by a line end that it includes. Looking at its last
            // character keeps a ">" right after it recognised as the start of a quoted line.
            lineStart = IsLineEnd(Text.at(i + token - 1));
            i += token;
        } else {
            ++i;
        }
    }
    return spans;
}

// ---- checking ----------------------------------------------------------------------------

bool WordIsChecked(const QString &word, unsigned options)
{
    bool letters = false, lower = false, digits = false;
    for (const QChar c : word) {
        if (c.isDigit())
            digits = true;
        else if (c.isLetter()) {
            letters = true;
            lower = lower || c.isLower();
        }
    }
    // One digit anywhere is enough: "B2B" or "3rd" is left alone unless soNumbers is set.
    if (digits && !(options & soNumbers))
        return false;
    // "HTML" is skipped without soUpcase, but "HTMl" is checked because of its one small letter. A
    // single capital such as "I" is checked too, hence the size test.
    if (letters && !lower && word.size() > 1 && !(options & soUpcase))
        return false;
    return true;
}

namespace {
// "THe": two capitals and then a small letter.
bool HasDualCapitals(const QString &word)
{
    return word.size() >= 3 && word.at(0).isUpper() && word.at(1).isUpper() && word.at(2).isLower();
}

// Only blanks between the end of one word and the start of the next.
bool OnlyBlanksBetween(const QString &text, int from, int to)
{
    if (from < 0 || to > text.size() || from >= to)
        return false;
    for (int i = from; i < to; ++i)
        if (text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('\t') && text.at(i) != QChar(0xA0))
            return false;
    return true;
}
} // namespace

// The handler gets the checker's verdict by reference and has the last word in both directions. A
// replacement it offers is dropped here, and a type of wcCorrected counts as not accepted.
bool WordIsAccepted(SpellChecker &checker, const QString &word, const WordCheckHandler &onWordCheck)
{
    int type = checker.IsCorrect(word) ? wcAccepted : wcDenied;
    if (onWordCheck) {
        QString replacement;
        onWordCheck(word, type, replacement);
    }
    return type == wcAccepted || type == wcExcluded;
}

SpellCheckRun::SpellCheckRun(SpellChecker &checker, SpellAsk ask, WordCheckHandler onWordCheck,
                               AutoCorrectList *autoCorrect, unsigned options)
    : m_checker(checker), m_ask(std::move(ask)), m_onWordCheck(std::move(onWordCheck)), m_autoCorrect(autoCorrect),
      m_options(options)
{
}

// Walks by word index and reads the word count and positions afresh in each round, since a
// replacement can change both. Replacements made before the user stops stay in the target.
bool SpellCheckRun::Check(SpellEditTarget &target, const std::function<QString()> &text, int endPosition)
{
    QList<QPair<int, int>> spans = UncheckedSpans(text());
    int i = 0;
    for (;;) {
        const int count = target.WordCount();
        if (count < 0 || i >= count)
            return true;
        const int start = target.WordStart(i);
        // Word starts are expected to ascend, so the first one at or past the limit ends the walk.
        if (start < 0 || (endPosition >= 0 && start >= endPosition))
            return true;
        const QString word = target.Word(i);
        if (word.isEmpty() || InSpans(spans, start) || !WordIsChecked(word, m_options) ||
            WordIsAccepted(m_checker, word, m_onWordCheck)) {
            ++i;
            continue;
        }
        QString replacement;
        // The pairs are keyed by exact spelling: a choice made for "teh" does not touch "Teh". A
        // hit replaces the word without asking.
        if (m_changeAll.contains(word)) {
            replacement = m_changeAll.value(word);
        } else {
            // Selects the word before asking, so that the user can see which occurrence is meant.
            target.SetSelection(start, start + int(word.size()));
            QStringList suggestions = m_checker.Suggestions(word);
            const QString corrected = m_autoCorrect ? m_autoCorrect->Correction(word) : QString();
            if (!corrected.isEmpty()) {
                // Removing the list's correction before putting it first keeps it from being
                // offered twice.
                suggestions.removeAll(corrected);
                suggestions.prepend(corrected);
            }
            const SpellDecision d = m_ask(word, suggestions);
            switch (d.Action) {
            case SpellAction::Stop:
                return false;
            case SpellAction::Ignore:
                ++i;
                continue;
            case SpellAction::IgnoreAll:
                // The index just moves on. Further occurrences are not asked about because the
                // checker now accepts the word in WordIsAccepted.
                m_checker.IgnoreAll(word);
                if (m_onAccepted)
                    m_onAccepted(word);
                ++i;
                continue;
            case SpellAction::Add:
                m_checker.AddToUserDictionary(word);
                if (m_onAccepted)
                    m_onAccepted(word);
                ++i;
                continue;
            case SpellAction::AutoCorrect:
                if (m_autoCorrect)
                    m_autoCorrect->Add(word, d.Replacement);
                // The pair also holds for the rest of the run, whether or not the auto-correct
                // list took it or could be saved.
                m_changeAll.insert(word, d.Replacement);
                replacement = d.Replacement;
                break;
            case SpellAction::ChangeAll:
                m_changeAll.insert(word, d.Replacement);
                replacement = d.Replacement;
                break;
            case SpellAction::Change:
                replacement = d.Replacement;
                break;
            }
        }
        // Needed again here because a change-all hit comes this way without having selected
        // anything.
        target.SetSelection(start, start + int(word.size()));
        target.ReplaceSelection(replacement);
        // Moves the limit with the text, so that the same words stay inside it: "alot" made "a
        // lot" turns a limit of 20 into 21. The test leaves -1, meaning no limit, as it is.
        if (endPosition >= 0)
            endPosition += int(replacement.size() - word.size());
        // All positions after the replacement may have shifted, and the new text may itself hold a
        // token, so the old spans no longer fit.
        spans = UncheckedSpans(text());
        // Go on after the replacement; a replacement that is itself not
        // accepted is checked in its turn.
        const int after = start + int(replacement.size());
        // A replacement equal to the word is not checked again; otherwise the same question would
        // come back at the same place without end.
        const bool recheck = !replacement.isEmpty() && replacement != word &&
                             !WordIsAccepted(m_checker, replacement, m_onWordCheck);
        // Finds the index by position, since a replacement of several words shifts the numbering.
        // The word before the start plus one is the replacement itself, while the word at its last
        // character plus one is the next word. For an empty replacement both positions are the
        // same. qMax keeps the index from falling below zero.
        i = qMax(0, target.WordFromPosition(recheck ? start - 1 : after - 1) + 1);
    }
}

// The positions of the target's words must be positions in the given text, because spans and
// blanks are looked up there. Marks are set only after the walk, so the handler has seen its words
// before the first new mark appears.
int MarkMisspelledWords(SpellEditTarget &target, const QString &text, SpellChecker &checker,
                        const WordCheckHandler &onWordCheck, unsigned options)
{
    target.ClearSpellingMarks();
    const QList<QPair<int, int>> spans = UncheckedSpans(text);
    const int count = target.WordCount();
    QList<QPair<int, int>> marks;
    QString previous;
    int previousEnd = -1;
    for (int i = 0; i < count; ++i) {
        const QString word = target.Word(i);
        const int start = target.WordStart(i);
        if (word.isEmpty() || start < 0 || InSpans(spans, start)) {
            // A token or quoted word between two equal words breaks the pair, so they do not count
            // as repeated.
            previous.clear();
            continue;
        }
        const int end = start + int(word.size());
        // In "the The" the second word starts at 4, the first ended at 3 and a blank lies between,
        // so 4 to 7 is marked. A comma or a line break between them prevents this.
        const bool repeated = (options & soRepeated) && !previous.isEmpty() &&
                              word.compare(previous, Qt::CaseInsensitive) == 0 &&
                              OnlyBlanksBetween(text, previousEnd, start);
        // Remembered before any judgement, so that a correctly spelt word can still be the first
        // of a repeated pair.
        previous = word;
        previousEnd = end;
        // These two marks come before the dictionary and the handler, so neither can accept the
        // word away.
        if (repeated || ((options & soDualCaps) && HasDualCapitals(word))) {
            marks.append({start, end});
            continue;
        }
        if (!WordIsChecked(word, options) || WordIsAccepted(checker, word, onWordCheck))
            continue;
        marks.append({start, end});
    }
    for (const auto &m : marks)
        target.MarkMisspelled(m.first, m.second);
    return int(marks.size());
}

// With "say teh" and Position 7, Start becomes 4 and Word "teh". When the result is false, neither
// output is touched.
bool WordEndingAt(const QString &Text, int Position, int &Start, QString &Word)
{
    if (Position <= 0 || Position > Text.size())
        return false;
    // A caret inside a word does not end it, so half a word is not taken for a finished one.
    if (Position < Text.size() && IsWordChar(Text.at(Position)))
        return false;
    int s = Position;
    while (s > 0 && IsWordChar(Text.at(s - 1)))
        --s;
    if (s == Position)
        return false;
    Start = s;
    Word = Text.mid(s, Position - s);
    return true;
}

// ---- the auto-correct list -----------------------------------------------------------------

AutoCorrectList::AutoCorrectList(const QString &fileName) : m_fileName(fileName) {}

void AutoCorrectList::Load()
{
    // Cleared before anything can fail: after a missing or unreadable file the list is empty, not
    // the old one.
    m_entries.clear();
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    QString text;
    try {
        text = LoadFileToString(m_fileName);
    } catch (const std::exception &e) {
        LogError(Routine("TAutoCorrectList.Load"), e);
        return;
    }
    for (const QString &line : SplitLines(text)) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        // Skips lines without a tab, with nothing before it or with nothing after it. The first
        // tab divides the line.
        if (tab <= 0 || tab == line.size() - 1)
            continue;
        const QString misspelling = line.left(tab), correction = line.mid(tab + 1);
        bool known = false;
        // For a misspelling listed twice the first line wins, which keeps the entries unique as
        // Add does.
        for (const auto &e : std::as_const(m_entries))
            known = known || e.first == misspelling;
        if (!known)
            m_entries.append({misspelling, correction});
    }
}

QString AutoCorrectList::Correction(const QString &word) const
{
    if (word.isEmpty())
        return QString();
    // The exact spelling goes first, so an entry with capitals of its own beats the lower-case
    // one.
    for (const auto &e : m_entries)
        if (e.first == word)
            return e.second;
    // A misspelling kept in lower case stands for every case it is typed in.
    const QString lower = word.toLower();
    for (const auto &e : m_entries) {
        if (e.first != lower)
            continue;
        QString c = e.second;
        // The length test makes a lone capital count as a capitalised word: with the entry "u" for
        // "you", "U" gives "You" and not "YOU".
        if (word.size() > 1 && word == word.toUpper())
            return c.toUpper();
        if (word.at(0).isUpper() && !c.isEmpty())
            c[0] = c.at(0).toUpper();
        return c;
    }
    return QString();
}

bool AutoCorrectList::Add(const QString &misspelling, const QString &correction)
{
    static const QRegularExpression oneWord(QStringLiteral("^[^\\s]+$"));
    // Tabs and line breaks in a correction would break the file's one-pair-a-line form. Spaces are
    // fine, so "alot" may become "a lot".
    if (!oneWord.match(misspelling).hasMatch() || correction.trimmed().isEmpty() ||
        correction.contains(QLatin1Char('\n')) || correction.contains(QLatin1Char('\r')) ||
        correction.contains(QLatin1Char('\t')))
        return false;
    bool replaced = false;
    for (auto &e : m_entries)
        if (e.first == misspelling) {
            e.second = correction;
            replaced = true;
        }
    if (!replaced)
        m_entries.append({misspelling, correction});
    // A list without a file is complete once the entry is in memory, so this is a success.
    if (m_fileName.isEmpty())
        return true;
    QString text;
    // The whole file is written anew from memory, so lines that Load skipped are gone after the
    // first Add.
    for (const auto &e : std::as_const(m_entries))
        text += e.first + QLatin1Char('\t') + e.second + QStringLiteral("\r\n");
    if (!SaveStringToFile(m_fileName, text)) {
        LogError(Routine("TAutoCorrectList.Add"), QStringLiteral("Could not write \"%1\"").arg(m_fileName));
        return false;
    }
    return true;
}

// ---- the spell checker's configuration -------------------------------------------------------

namespace {
const QString SpellingRegistryKey = QStringLiteral("Software\\Orvelt\\Spelling\\");
}

// Names the registry key and the user's dictionary files, so a different result means different
// settings and word lists.
QString SpellConfigID()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    return user;
}

unsigned SpellCheckerOptions()
{
    const QString stored =
        RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, SpellingRegistryKey + SpellConfigID(), QStringLiteral("Options"));
    bool ok = false;
    const unsigned value = stored.trimmed().toUInt(&ok);
    // A missing or non-numeric value gives the defaults, but a stored "0" is a valid number and
    // turns every option off.
    return ok ? value : DefaultSpellOptions;
}

// Stores the value only. A checker already made keeps the dictionaries it was given until
// ResetEditorSpellChecker is called.
bool SetSpellCheckerOptions(unsigned options)
{
    return RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, SpellingRegistryKey + SpellConfigID(),
                                      QStringLiteral("Options"), QString::number(options));
}

namespace {
// An object the editors share, made on first use; tests may put their own
// in place.
template <class T> class EditorShared {
public:
    // The test object wins while one is set, and the own object waits untouched behind it. The
    // reference to the own object is good until Reset, so callers should not keep it.
    T &Get(const std::function<std::unique_ptr<T>()> &make)
    {
        if (m_test)
            return *m_test;
        if (!m_own)
            m_own = make();
        return *m_own;
    }
    // The object is borrowed: the caller keeps it alive until another one or null is set.
    void SetTest(T *object) { m_test = object; }
    void Reset() { m_own.reset(); }

private:
    std::unique_ptr<T> m_own;
    T *m_test = nullptr;
};
EditorShared<AutoCorrectList> &SharedAutoCorrect()
{
    static EditorShared<AutoCorrectList> shared;
    return shared;
}
EditorShared<SpellChecker> &SharedChecker()
{
    static EditorShared<SpellChecker> shared;
    return shared;
}
} // namespace

// The file is read once, on first use; later changes made to it from outside are not seen.
AutoCorrectList &EditorAutoCorrectList()
{
    return SharedAutoCorrect().Get([] {
        auto list = std::make_unique<AutoCorrectList>(
            Services().appServices->SettingsFolder(SpellConfigID() + QStringLiteral(".adu")));
        list->Load();
        return list;
    });
}

void SetEditorAutoCorrectList(AutoCorrectList *list) { SharedAutoCorrect().SetTest(list); }

// ---- the editors' checker ------------------------------------------------------------------

QString SpellDictionaryLanguage()
{
    const QString stored = RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, SpellingRegistryKey + SpellConfigID(),
                                                     QStringLiteral("Dictionary"))
                               .trimmed();
    // A blank value counts as unset, so storing an empty language brings back "en_US".
    return stored.isEmpty() ? QStringLiteral("en_US") : stored;
}

bool SetSpellDictionaryLanguage(const QString &language)
{
    return RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, SpellingRegistryKey + SpellConfigID(),
                                      QStringLiteral("Dictionary"), language.trimmed());
}

// The order is the order of preference, since FolderOf takes the first match. Trailing slashes are
// cut so that the same folder written both ways is listed once.
QStringList SpellDictionaryFolders()
{
    QStringList folders;
    QString settings = Services().appServices->SettingsFolder(QString());
    while (settings.endsWith(QLatin1Char('/')))
        settings.chop(1);
    QString program = Folders::ProgramFolder();
    while (program.endsWith(QLatin1Char('/')))
        program.chop(1);
    for (const QString &f : QStringList{settings, program} + HunspellChecker::DictionaryFolders())
        if (!f.isEmpty() && !folders.contains(f))
            folders << f;
    return folders;
}

namespace {
// Both the ".dic" and the ".aff" file must lie in the same folder. An empty result means the
// language is not installed.
QString FolderOf(const QStringList &folders, const QString &language)
{
    for (const QString &f : folders)
        if (QFileInfo::exists(f + QLatin1Char('/') + language + QStringLiteral(".dic")) &&
            QFileInfo::exists(f + QLatin1Char('/') + language + QStringLiteral(".aff")))
            return f;
    return QString();
}
} // namespace

QStringList ProgramSpellingWords()
{
    // "Vdr" is the program's short name, as the captions of its own fields
    // ("Advanced Vdr Settings Folder") use it.
    return AppTitle.split(QLatin1Char(' '), Qt::SkipEmptyParts) +
           QStringList{QStringLiteral("Orvelt"), QStringLiteral("Vdr")};
}

// The language, the folders and soPrimaryOnly are read while the checker is being made, so a later
// change of them needs ResetEditorSpellChecker.
SpellChecker &EditorSpellChecker()
{
    return SharedChecker().Get([]() -> std::unique_ptr<SpellChecker> {
        const QStringList folders = SpellDictionaryFolders();
        QString language = SpellDictionaryLanguage();
        QString folder = FolderOf(folders, language);
        if (folder.isEmpty() && language != QLatin1String("en_US")) {
            // The chosen dictionary is gone: back to American English.
            language = QStringLiteral("en_US");
            folder = FolderOf(folders, language);
        }
        // The folder can still be empty here, when no American English dictionary was found
        // either.
        auto checker = std::make_unique<HunspellChecker>(
            folder, language, Services().appServices->SettingsFolder(SpellConfigID() + QStringLiteral("_sp.adl")));
        if (!(SpellCheckerOptions() & soPrimaryOnly))
            for (const QString &other : HunspellChecker::Languages(folders))
                if (other != language)
                    checker->AddDictionary(FolderOf(folders, other), other);
        checker->AcceptWords(ProgramSpellingWords());
        return checker;
    });
}

void SetEditorSpellChecker(SpellChecker *checker) { SharedChecker().SetTest(checker); }

// Drops the shared checker at once, so references obtained from EditorSpellChecker before this
// call must not be used afterwards.
void ResetEditorSpellChecker() { SharedChecker().Reset(); }
