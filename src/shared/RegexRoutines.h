#pragma once
// Text routines built on regular expressions: image sources, the field-token
// test, repair of web addresses, the document title and Word markup.
// Patterns run through QRegularExpression; each routine sets the options its
// patterns need ("." also matching line breaks unless said otherwise).

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// "<o:p>" anywhere (case-sensitive).
bool IsWordGeneratedHtml(const QString &S);

// True when S holds a field token such as "%CONTACT_FIRST_NAME%" or
// "%quick_text:Thanks%" (any case). With List, every token found, from its
// opening to its closing "%", is added in order.
bool HasPersonalizationFields(const QString &S, QStringList *List = nullptr);

// Adds to List the sources of IMG tags (quoted src values; unquoted ones too
// with WithUnquoted) and, with WithBackgrounds, the background pictures of
// BODY, TABLE and TD tags. Empty values are skipped; duplicates are kept.
void GetHtmlImageSources(const QString &Html, QStringList &List, bool WithBackgrounds, bool WithUnquoted);

// Inside web addresses (from "http://" or "https://" to the next white space)
// of HTML, an ampersand escaped twice or more ("&amp;amp;", a URL pasted from
// HTML source into a link) is escaped once: "&amp;", which reads as "&". An
// address's "&amp;" is already right and stays: a bare "&" in HTML may be
// read as the start of a character reference.
QString RepairUrlAmpersands(const QString &S);

// With a "<TITLE>" in the first 300 characters every empty "<TITLE></TITLE>"
// gets Title (a title with text stays); otherwise a TITLE element is added
// after every "<HEAD>". Case-insensitive; Title is inserted literally.
QString SetHtmlTitle(const QString &Html, const QString &Title);

// Finds the matches of a tag pattern one after another. TagStart matches the
// fixed start of the pattern (such as "<img\s"); the pattern must find its
// attribute before the first ">" after that start, so when it fails at the
// first tag start of a stretch it fails at every later one before the next
// ">", and those are skipped. EndsWithBracket says the pattern ends with ">",
// so that nothing is tried once no ">" is left. This keeps long runs of
// unclosed tags linear. S must be valid UTF-16 (see ValidUtf16) and outlive
// the matcher.
class HtmlTagMatcher {
public:
    HtmlTagMatcher(const QRegularExpression &Pattern, const QRegularExpression &TagStart, const QString &S,
                    bool EndsWithBracket = true);
    // The next match at or after From; From must not go back between calls.
    QRegularExpressionMatch Next(qsizetype From);

private:
    qsizetype NextBracket(qsizetype From);

    const QRegularExpression &FPattern;
    const QRegularExpression &FTagStart;
    const QString &FText;
    bool FEndsWithBracket;
    qsizetype FBracketFrom = -1; // where the last search for ">" started
    qsizetype FBracket = -1;     // what it found (-1: none)
};

// S with unpaired surrogates replaced by U+FFFD (same length), so that the
// matching need not check the subject again on every call.
QString ValidUtf16(const QString &S);
