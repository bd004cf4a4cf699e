/*
 * Checks a library of free functions for text, lists, conversions, numbers, the registry store,
 * version data, dates and small interface tasks. Most tests walk a table of inputs and expected
 * results in a loop and compare each row with the function's answer, using a trace or message to
 * identify the failing row. The functions read state shared by the whole process: the format
 * settings, the registry folder and the override cursor. Tests that change it restore it through a
 * guard object, a fixture or scope, because later tests expect US English formats and no cursor
 * left over. The widget, font and palette tests also need the Qt application object to exist
 * before they run.
 */
#include "AppVersion.h"
#include "TestUtil.h"
#include "platform/FormatSettings.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/GeneralRoutines.h"
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>

namespace {
// Literals are decoded as UTF-8, so the two bytes \xc3\xa9 become the single character é. Tests
// that count characters or compare accented letters depend on this.
const QString Q(const char *s) { return QString::fromUtf8(s); }

// Swaps the program-wide formats for one test and puts them back afterwards.
class FormatSettingsSwap {
public:
    // The member initialiser runs before the constructor body, so the settings in force are copied
    // before they are replaced. Swaps may be nested, since each one remembers what it found and
    // they unwind in reverse order.
    explicit FormatSettingsSwap(const FormatSettings &fs) : m_saved(GlobalFormatSettings())
    {
        SetGlobalFormatSettings(fs);
    }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so changed
    // separators do not leak into the tests that follow.
    ~FormatSettingsSwap() { SetGlobalFormatSettings(m_saved); }

private:
    // Held by value: a reference to the program-wide settings would show the new formats after the
    // swap and leave nothing to restore.
    FormatSettings m_saved;
};
}

// ---- Text search and cutting ------------------------------------------------

TEST(GeneralRoutinesText, TextBeforeAndAfter)
{
    // With a missing separator both functions return the whole text, or nothing when
    // emptyIfMissing is set; an empty separator counts as missing. For "Subject RE: re: hello" the
    // match is at index 8, so the text before is the first 8 characters and the text after starts
    // at index 11, keeping its leading blank and the second "re:".
    struct Case {
        const char *s, *sub;
        bool emptyIfMissing;
        const char *before, *after;
    } cases[] = {
        {"Name: value", ": ", false, "Name", "value"},
        {"Name: value", "; ", false, "Name: value", "Name: value"},
        {"Name: value", "; ", true, "", ""},
        // Case-insensitive, first occurrence wins.
        {"Subject RE: re: hello", "re:", false, "Subject ", " re: hello"},
        {"abc", "", false, "abc", "abc"},
        {"abc", "", true, "", ""},
        {"", "x", false, "", ""},
        {"x", "x", true, "", ""},
    };
    for (const Case &c : cases) {
        // The std::string in the middle is what makes this a concatenation, since two plain char
        // pointers cannot be added.
        SCOPED_TRACE(c.s + std::string(" / ") + c.sub);
        EXPECT_EQ(TextBefore(Q(c.s), Q(c.sub), c.emptyIfMissing), Q(c.before));
        EXPECT_EQ(TextAfter(Q(c.s), Q(c.sub), c.emptyIfMissing), Q(c.after));
    }
}

// Differs from TextAfter: without the separator the second part comes back empty and not as the
// whole text. As after still holds "value=more" from the first call, the second call also proves
// that the output is cleared.
TEST(GeneralRoutinesText, SplitAtTextMissingSeparatorKeepsWholeTextBefore)
{
    QString before, after;
    SplitAtText(Q("key=value=more"), Q("="), before, after);
    EXPECT_EQ(before, Q("key"));
    EXPECT_EQ(after, Q("value=more"));

    SplitAtText(Q("no separator"), Q("="), before, after);
    EXPECT_EQ(before, Q("no separator"));
    EXPECT_EQ(after, QString());

    // The source may be one of the outputs.
    QString s = Q("left|right");
    // Were s overwritten with "left" before the right part had been taken from it, the separator
    // would be gone and after would not be "right".
    SplitAtText(s, Q("|"), s, after);
    EXPECT_EQ(s, Q("left"));
    EXPECT_EQ(after, Q("right"));
}

TEST(GeneralRoutinesText, CharacterCuttingAtTheEdges)
{
    // A negative count means no cut for all four functions, so LeftChars gives "abcd" for -1 but
    // nothing for 0. Counts beyond the length behave like the length itself: 9 gives the same
    // results as 4.
    struct Case {
        int n;
        const char *left, *skip, *dropFirst, *dropLast;
    } cases[] = {
        {-1, "abcd", "abcd", "abcd", "abcd"},
        {0, "", "abcd", "abcd", "abcd"},
        {1, "a", "bcd", "bcd", "abc"},
        {3, "abc", "d", "d", "a"},
        {4, "abcd", "", "", ""},
        {9, "abcd", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(LeftChars(Q("abcd"), c.n), Q(c.left));
        EXPECT_EQ(SkipChars(Q("abcd"), c.n), Q(c.skip));
        EXPECT_EQ(DropFirstChars(Q("abcd"), c.n), Q(c.dropFirst));
        EXPECT_EQ(DropLastChars(Q("abcd"), c.n), Q(c.dropLast));
    }
}

TEST(GeneralRoutinesText, TruncateTextAndTruncateWithEllipsis)
{
    const QString ten = Q("Hello. ABC"); // 10 characters
    // TruncateText leaves a text of exactly Max characters alone, with or without the ellipsis.
    // TruncateWithEllipsis already shortens at that length, so the two are not interchangeable at
    // the limit.
    EXPECT_EQ(TruncateText(ten, 10, true), ten);
    EXPECT_EQ(TruncateText(ten, 10, false), ten);
    // Exactly Max characters is shortened; the cut "Hello. " loses its blank and dot.
    EXPECT_EQ(TruncateWithEllipsis(ten, 10), Q("Hello..."));
    // The dots count towards Max: 10 - 3 leaves 7 letters. No blank or dot ends this cut, so the
    // result fills all 10 characters.
    EXPECT_EQ(TruncateWithEllipsis(Q("abcdefghij"), 10), Q("abcdefg..."));
    EXPECT_EQ(TruncateWithEllipsis(ten, 11), ten);
    // 8 - 3 leaves "Hello" before the dots. Without the ellipsis, the next line, the full 8
    // characters are kept, including the blank inside.
    EXPECT_EQ(TruncateText(ten, 8, true), Q("Hello..."));
    EXPECT_EQ(TruncateText(ten, 8, false), Q("Hello. A"));
}

TEST(GeneralRoutinesText, TruncationWithMaxBelowThreeNeverGrowsTheText)
{
    // Without room for "..." the text is cut to Max characters (none for a
    // negative Max) instead of coming back longer than Max or than the text.
    const char *texts[] = {"", "a", "ab", "abc", "abcdef"};
    // Covers -2 to 2, the limits at which three dots do not fit.
    for (int max = -2; max < 3; ++max) {
        for (const char *t : texts) {
            SCOPED_TRACE(std::string(t) + " max " + std::to_string(max));
            const QString s = Q(t);
            // QString::left returns the whole string for a negative count, so the limit is raised
            // to 0 first; otherwise the expected value for Max -1 would be the uncut text.
            const QString expected = s.left(qMax(max, 0));
            EXPECT_EQ(TruncateText(s, max, true), expected);
            EXPECT_EQ(TruncateText(s, max, false), expected);
            EXPECT_EQ(TruncateWithEllipsis(s, max), expected);
        }
    }
    // From 3 on the dots fit, but no letter does. "abc" is enough here because a length equal to
    // Max is already shortened, while TruncateText on the next line needs the fourth character.
    EXPECT_EQ(TruncateWithEllipsis(Q("abc"), 3), Q("..."));
    EXPECT_EQ(TruncateText(Q("abcd"), 3, true), Q("..."));
}

TEST(GeneralRoutinesText, RemoveAndReplace)
{
    // Removal that creates a new occurrence removes it too.
    EXPECT_EQ(RemoveAllExact(Q("aabbc"), Q("ab")), Q("c"));
    // RemoveAllExact respects case, unlike RemoveText below. An empty search text, on the next
    // line, matches nothing and leaves the text as it is.
    EXPECT_EQ(RemoveAllExact(Q("xABy"), Q("ab")), Q("xABy"));
    EXPECT_EQ(RemoveAllExact(Q("abc"), QString()), Q("abc"));
    // One pass, case-insensitive: "aAbB" loses "Ab" only.
    EXPECT_EQ(RemoveText(Q("aAbB"), Q("ab")), Q("aB"));

    // Matches do not overlap: "aaaa" holds "aa" twice, at 0 and 2, which gives "bb". Ignoring case
    // does not reach accented letters: é and É stay different, so the second word of the last row
    // is not replaced.
    struct Case {
        const char *s, *oldText, *newText;
        bool caseSensitive;
        const char *result;
    } cases[] = {
        {"Hello HELLO hello", "hello", "bye", false, "bye bye bye"},
        {"Hello HELLO hello", "hello", "bye", true, "Hello HELLO bye"},
        // The new text is not searched again.
        {"aXa", "a", "aa", false, "aaXaa"},
        {"aaaa", "aa", "b", true, "bb"},
        {"abc", "", "x", false, "abc"},
        {"caf\xc3\xa9 CAF\xc3\x89", "caf\xc3\xa9", "tea", false, "tea CAF\xc3\x89"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(ReplaceAll(Q(c.s), Q(c.oldText), Q(c.newText), c.caseSensitive), Q(c.result));
    }

    EXPECT_EQ(ReplaceChar(Q("a_b_c"), QLatin1Char('_'), QLatin1Char(' ')), Q("a b c"));
    // The CR LF pair is what gets replaced; the lone LF between "two" and "three" stays.
    EXPECT_EQ(ReplaceLineBreaks(Q("one\r\ntwo\nthree\r\n"), Q("<br>")), Q("one<br>two\nthree<br>"));
    // The character is matched without regard to case, so both the "A" and the "a" become line
    // breaks.
    EXPECT_EQ(CharToLineBreak(Q("xAyaz"), QLatin1Char('a')), Q("x\r\ny\r\nz"));
}

TEST(GeneralRoutinesText, SmallTextHelpers)
{
    // The separator appears between two texts that both have content; if either is empty, the
    // other comes back without it.
    EXPECT_EQ(JoinWithSeparator(Q("a"), Q(", "), Q("b")), Q("a, b"));
    EXPECT_EQ(JoinWithSeparator(QString(), Q(", "), Q("b")), Q("b"));
    EXPECT_EQ(JoinWithSeparator(Q("a"), Q(", "), QString()), Q("a"));
    EXPECT_EQ(DefaultIfBlank(QString(), Q("d")), Q("d"));
    // Blank means empty here and in the checks below. A single space counts as text and is not
    // replaced by the default.
    EXPECT_EQ(DefaultIfBlank(Q(" "), Q("d")), Q(" "));
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_FALSE(IsBlank(Q(" ")));
    EXPECT_TRUE(NotBlank(Q(" ")));
    EXPECT_TRUE(HasText(Q(" ")));
    EXPECT_EQ(TextIf(false, Q("x")), QString());
    EXPECT_EQ(IfThenStr(false, Q("a"), Q("b")), Q("b"));
    // The text looked for comes first and case is ignored. An empty one is reported as not
    // contained, where QString::contains would say it is.
    EXPECT_TRUE(IsSubText(Q("WORLD"), Q("hello world")));
    EXPECT_FALSE(IsSubText(QString(), Q("hello")));
}

TEST(GeneralRoutinesText, CapitalizeWords)
{
    // A letter after a blank or a hyphen starts a word, one after an apostrophe does not, and the
    // rest of each word is lowered: "o'NEIL" becomes "O'neil". In the accented row the "c" is
    // written as \x63 because a plain c after \xa9 would be read as another hex digit of that
    // escape.
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"jean-luc o'NEIL", "Jean-Luc O'neil"},
        {"  two  BLANKS", "  Two  Blanks"},
        {"MARY-ANNE smith-JONES", "Mary-Anne Smith-Jones"},
        // Only ASCII letters change case.
        {"\xc3\xa9\x63OLE", "\xc3\xa9\x63ole"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CapitalizeWords(Q(c.in)), Q(c.out)) << c.in;
}

// ---- Trimming by character set ----------------------------------------------

TEST(GeneralRoutinesTrim, TrimmingBySets)
{
    // The set is a list of single characters, in no particular order, and the trimming stops at
    // the first character outside it. That is why the dot inside "a.b" stays. With both flags
    // false, or with an empty set, the text is returned unchanged.
    struct Case {
        const char *s, *set;
        bool fromStart, fromEnd;
        const char *out;
    } cases[] = {
        {"..a.b..", ".", true, true, "a.b"},
        {"..a.b..", ".", true, false, "a.b.."},
        {"..a.b..", ".", false, true, "..a.b"},
        {"..a.b..", ".", false, false, "..a.b.."},
        {"....", ".", true, true, ""},
        {" ,.x., ", " ,.", true, true, "x"},
        {"abc", "", true, true, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(TrimCharsEx(Q(c.s), Q(c.set), c.fromStart, c.fromEnd), Q(c.out));
    }
    EXPECT_EQ(TrimChars(Q("xxaxx"), Q("x")), Q("a"));
    EXPECT_EQ(TrimCharsLeft(Q("xxaxx"), Q("x")), Q("axx"));
    EXPECT_EQ(TrimCharsRight(Q("xxaxx"), Q("x")), Q("xxa"));
    EXPECT_TRUE(ContainsAnyChar(Q("user@host"), Q("<@>")));
    EXPECT_FALSE(ContainsAnyChar(Q("user"), Q("<@>")));
    EXPECT_FALSE(ContainsAnyChar(Q("user"), QString()));

    // Blanks, tabs, line breaks and the control code 1 are mixed at both ends. They all have codes
    // up to 32, so TrimText removes them, and its second argument makes no difference for this
    // text.
    const QString messy = Q("\t\r\n value \x01\r\n ");
    EXPECT_EQ(TrimText(messy, true), Q("value"));
    EXPECT_EQ(TrimText(messy, false), Q("value"));
    // The last character is a no-break space, code 160. QString::trimmed would remove it, so it
    // cannot stand in for TrimText.
    EXPECT_EQ(TrimText(Q("caf\xc3\xa9\xc2\xa0")), Q("caf\xc3\xa9\xc2\xa0")); // only codes <= 32 go
    // Works on the end alone and on line breaks alone: the leading pair stays, and the blank after
    // "line" stops the trimming.
    EXPECT_EQ(TrimLineBreaksRight(Q("\r\nline \r\n\n")), Q("\r\nline "));
}

// ---- Splitting and joining --------------------------------------------------

TEST(GeneralRoutinesSplit, SplitDelimitedText)
{
    // The flags are independent: trimItems strips the blanks around items, quoteAware lets quotes
    // protect delimiters, keepEmpty retains empty items. With keepEmpty, ",," gives three empty
    // items, yet a lone "," gives an empty list, just as an empty text does.
    struct Case {
        const char *text;
        bool trimItems, quoteAware, keepEmpty;
        QStringList expected;
    } cases[] = {
        {"a,\"b,c\",,d", false, true, false, {"a", "b,c", "d"}},
        {"a,\"b,c\",,d", false, true, true, {"a", "b,c", "", "d"}},
        // Without quote awareness the comma splits and quotes stay.
        {"a,\"b,c\",,d", false, false, false, {"a", "\"b", "c\"", "d"}},
        // Doubled quotes inside a quoted item become one.
        {"\"say \"\"hi\"\"\",x", false, true, false, {"say \"hi\"", "x"}},
        {"x\"\"\"y", false, false, false, {"x\"y"}},
        // A quote inside an item that is not followed by the delimiter does not close it.
        {"\"a\"b,c\",d", false, true, false, {"a\"b,c", "d"}},
        // A delimiter at the end makes an empty last item.
        {" a , b ,", true, false, true, {"a", "b", ""}},
        {" a , b ,", false, false, true, {" a ", " b ", ""}},
        {" a , b ,", true, false, false, {"a", "b"}},
        {",", false, false, true, {}},
        {"", false, false, true, {}},
        {",,", false, false, true, {"", "", ""}},
        // An item whose closing quote never comes is still delivered.
        {"a,\"bc", false, true, false, {"a", "bc"}},
        {"a,\"b,c", false, true, false, {"a", "b,c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The old entry shows that the function replaces the list's content and does not append to
        // it, also where the expected result is empty.
        QStringList list{Q("stale")};
        SplitDelimitedText(list, Q(c.text), QLatin1Char(','), c.trimItems, c.quoteAware, c.keepEmpty);
        EXPECT_EQ(list, c.expected);
    }

    QStringList list;
    SplitDelimitedText(list, Q("one;two;three"), QLatin1Char(';'), true, true, false);
    EXPECT_EQ(list, (QStringList{"one", "two", "three"}));
}

TEST(GeneralRoutinesSplit, SplitByString)
{
    // Items are trimmed here without a flag asking for it. Unlike SplitDelimitedText, a separator
    // at the end adds no empty last item even with keepEmpty: "a,,b," gives "a", "" and "b". An
    // empty separator returns the whole text as one item.
    struct Case {
        const char *text, *separator;
        bool stripQuotes, keepEmpty;
        QStringList expected;
    } cases[] = {
        {"a; b ;c", ";", false, false, {"a", "b", "c"}},
        {"a,,b,", ",", false, true, {"a", "", "b"}},
        {"a,,b,", ",", false, false, {"a", "b"}},
        {"one and two and three", " and ", false, false, {"one", "two", "three"}},
        // A trailing separator closes the last item whatever its length.
        {"a;;b;;", ";;", false, true, {"a", "b"}},
        {"a;;;;b", ";;", false, true, {"a", "", "b"}},
        {"\"x\" ; \"y\"", ";", true, false, {"x", "y"}},
        {"\"x\" ; \"y\"", ";", false, false, {"\"x\"", "\"y\""}},
        // One quote each end only.
        {"\"\"x\"\"", ";", true, false, {"\"x\""}},
        {";", ";", false, true, {}},
        {"", ";", false, true, {}},
        {"  lone item  ", ";", false, false, {"lone item"}},
        {"whole text", "", false, false, {"whole text"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + c.separator);
        QStringList list{Q("stale")};
        SplitByString(list, Q(c.text), Q(c.separator), c.stripQuotes, c.keepEmpty);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(GeneralRoutinesSplit, CommaTextRoundTrip)
{
    // Each line shows one quoting rule: blanks, commas and tabs bring quotes around the item, a
    // quote inside it is doubled, and an empty line between others becomes nothing between two
    // commas.
    const QString lines = Q("plain\r\nwith space\r\nsay \"hi\"\r\na,b\r\ntab\there\r\n\r\nlast\r\n");
    const QString comma = LinesToCommaText(lines);
    EXPECT_EQ(comma, Q("plain,\"with space\",\"say \"\"hi\"\"\",\"a,b\",\"tab\there\",,last"));
    // The reader ends every item with CR LF, the last one too. The round trip is exact because the
    // source text ends that way as well.
    EXPECT_EQ(CommaTextToLines(comma), lines);

    // Readers accept LF and a missing final line break.
    EXPECT_EQ(LinesToCommaText(Q("x\ny")), Q("x,y"));
    // A single empty line must survive as an item.
    EXPECT_EQ(LinesToCommaText(Q("\r\n")), Q("\"\""));
    // The pair of quotes reads back as one empty line, while an empty text, two lines below, gives
    // no line. Without the quotes the two could not be told apart.
    EXPECT_EQ(CommaTextToLines(Q("\"\"")), Q("\r\n"));
    EXPECT_EQ(LinesToCommaText(QString()), QString());
    EXPECT_EQ(CommaTextToLines(QString()), QString());
}

TEST(GeneralRoutinesSplit, CommaTextReading)
{
    // Since each item is written with its own line break, the empty item after the comma in "a,"
    // shows up as a second CR LF. Blanks around a quoted item do not count as items.
    struct Case {
        const char *text, *lines;
    } cases[] = {
        // A blank outside quotes separates items too; blanks after a comma are skipped.
        {"a b,c", "a\r\nb\r\nc\r\n"},
        {"a, b", "a\r\nb\r\n"},
        {"a,,b", "a\r\n\r\nb\r\n"},
        {"a,", "a\r\n\r\n"},
        {"  \"x y\"  ", "x y\r\n"},
        // A missing closing quote runs to the end.
        {"\"open, item", "open, item\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommaTextToLines(Q(c.text)), Q(c.lines)) << c.text;
}

// ---- Conversions ------------------------------------------------------------

TEST(GeneralRoutinesConvert, BooleanTexts)
{
    EXPECT_EQ(BooleanToString(true), Q("True"));
    EXPECT_EQ(BooleanToStr(false), Q("False"));

    // The whole text has to match, so " yes" and "-1 " with their extra blanks are refused. "-1"
    // is true, but "1" is not a Boolean.
    struct Case {
        const char *s;
        int value; // 1 true, 0 false, -1 not a Boolean
    } cases[] = {
        {"TRUE", 1}, {"true", 1}, {"Yes", 1}, {"-1", 1}, {"FALSE", 0}, {"no", 0},   {"0", 0},
        {"1", -1},   {"", -1},    {"maybe", -1}, {" yes", -1}, {"Y", -1}, {"-1 ", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        if (c.value < 0) {
            // Opposite defaults are passed to the two functions, so that a fixed answer in place
            // of the caller's default would fail one of the checks.
            EXPECT_TRUE(StringToBooleanDef(Q(c.s), true));
            EXPECT_FALSE(StrToBooleanDef(Q(c.s), false));
            try {
                StringToBoolean(Q(c.s));
                // Reached when the call returns without raising. An exception of another type is
                // not caught here and fails the test as well.
                ADD_FAILURE() << "no error raised";
            } catch (const EKFunctionError &e) {
                EXPECT_EQ(e.message(), Q("Not a boolean string"));
            }
        } else {
            // The default is the opposite of the expected value: for "no" it is true. A text that
            // was wrongly refused would therefore show up as the wrong result.
            EXPECT_EQ(StringToBooleanDef(Q(c.s), c.value == 0), c.value == 1);
            EXPECT_EQ(StrToBooleanDef(Q(c.s), c.value == 0), c.value == 1);
            EXPECT_EQ(StringToBoolean(Q(c.s)), c.value == 1);
        }
    }
}

TEST(GeneralRoutinesConvert, StringToDateDef)
{
    const SerialDateTime def = 12345;
    // The month comes first under the default formats, so this is 5 March and not 3 May.
    EXPECT_DOUBLE_EQ(StringToDateDef(Q("3/5/2024"), def), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StringToDateDef(QString(), def), def);
    EXPECT_DOUBLE_EQ(StringToDateDef(Q("not a date"), def), def);
    // A day the month does not have gives the default; it is not carried over into March.
    EXPECT_DOUBLE_EQ(StringToDateDef(Q("2/30/2024"), def), def);
}

TEST(GeneralRoutinesConvert, StringToColorDef)
{
    // The default equals none of the colours in the table, so falling back cannot be mistaken for
    // a successful reading. Red is the lowest byte: 255 and "$000000FF" are red, "$FF0000" is
    // blue. "$ff00000f" has its top bit set and, as a signed 32-bit number, is the same -16777201
    // that stands in decimal below it. Nine hex digits no longer fit and give the default.
    const int def = 0x123456;
    struct Case {
        const char *s;
        int value;
    } cases[] = {
        {"clRed", clRed},
        {"CLNAVY", clNavy},
        {"clwhite", clWhite},
        {"clBtnFace", clBtnFace},
        {"clNone", clNone},
        {"$000000FF", clRed},
        {"$FF0000", clBlue},
        {"$ff00000f", clBtnFace},
        {"0x00FF00", clLime},
        {"255", clRed},
        {"-16777201", clBtnFace},
        {"clPink", def},
        {"", def},
        {"$", def},
        {"$12G", def},
        {"$123456789", def},
        {"12abc", def},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringToColorDef(Q(c.s), def), c.value) << c.s;
}

TEST(GeneralRoutinesConvert, ColorToQColor)
{
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    // 0x12 is the lowest byte and becomes red, 0x34 green and 0x56 blue, the reverse of the order
    // in which QColor's own hex notation is written.
    EXPECT_EQ(ColorToQColor(0x563412), QColor(0x12, 0x34, 0x56));
    // System colours carry no RGB value of their own and are looked up in the application's
    // palette, so the result follows the current theme.
    EXPECT_EQ(ColorToQColor(clHighlight), QGuiApplication::palette().color(QPalette::Highlight));
    // "No colour" and "default colour" come back as an invalid QColor, so a caller has to test
    // isValid() before painting with the result.
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
}

// ---- Numbers ----------------------------------------------------------------

TEST(GeneralRoutinesNumbers, ClampPercentAndRounding)
{
    // The last three rows have the bounds reversed. The high bound is then decisive: 5 lies above
    // 3 and gives 3, while 1 does not and, being below 10, gives 10.
    struct ClampCase {
        int value, low, high, result;
    } clamps[] = {{5, 1, 10, 5}, {0, 1, 10, 1}, {11, 1, 10, 10}, {5, 10, 3, 3}, {12, 10, 3, 3}, {1, 10, 3, 10}};
    for (const ClampCase &c : clamps)
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.result) << c.value << " " << c.low << " " << c.high;

    // Halves are rounded to the even neighbour: 50% of 5 is 2.5 and gives 2, 50% of 7 is 3.5 and
    // gives 4. FormatFloatDecimals below rounds halves away from zero instead.
    struct PercentCase {
        int value, percent, result;
    } percents[] = {{5, 50, 2}, {7, 50, 4}, {-5, 50, -2}, {-7, 50, -4}, {200, 15, 30}, {1, 150, 2}, {0, 50, 0}};
    for (const PercentCase &c : percents)
        EXPECT_EQ(PercentOf(c.value, c.percent), c.result) << c.value << "% " << c.percent;

    // The same rounding to even applies: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    // A total of zero gives 0 and no division error.
    struct PartCase {
        int part, total, result;
    } parts[] = {{1, 8, 12}, {3, 8, 38}, {1, 200, 0}, {3, 200, 2}, {1, 3, 33}, {5, 0, 0}, {7, 7, 100}};
    for (const PartCase &c : parts)
        EXPECT_EQ(Percentage(c.part, c.total), c.result) << c.part << "/" << c.total;

    EXPECT_EQ(RoundUp(2.0), 2);
    EXPECT_EQ(RoundUp(2.01), 3);
    EXPECT_EQ(RoundUp(0.0), 0);
    // Differs from std::ceil, which gives -1 for this value; code that relies on negative input
    // must not swap one for the other.
    EXPECT_EQ(RoundUp(-1.5), 0);

    EXPECT_EQ(Max(-3, 2), 2);
    EXPECT_EQ(Larger(4, 2), 4);
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Smaller(4, 2), 2);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(RectWidth(QRect(QPoint(10, 20), QSize(30, 40))), 30);
    EXPECT_EQ(RectHeight(QRect(QPoint(10, 20), QSize(30, 40))), 40);
}

TEST(GeneralRoutinesNumbers, ScaleForDpiFollowsTheScreen)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Repeats the expected fallback of 96 dots per inch without a screen, so the test does not
    // depend on the machine's resolution.
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    EXPECT_EQ(ScaleForDpi(96), dpi);
    EXPECT_EQ(ScaleForDpi(0), 0);
    // The fraction is cut off, not rounded: at 110 dots per inch 100 becomes 114.58 and then 114.
    EXPECT_EQ(ScaleForDpi(100), int(100.0 / 96.0 * dpi));
}

TEST(GeneralRoutinesNumbers, FormatThousands)
{
    EXPECT_EQ(FormatThousands(0), Q("0"));
    EXPECT_EQ(FormatThousands(999), Q("999"));
    EXPECT_EQ(FormatThousands(1000), Q("1,000"));
    EXPECT_EQ(FormatThousands(1234567), Q("1,234,567"));
    // The sign is not counted as a digit when groups of three are formed; otherwise -123 on the
    // next line would come out with a separator after the minus.
    EXPECT_EQ(FormatThousands(-1234), Q("-1,234"));
    EXPECT_EQ(FormatThousands(-123), Q("-123"));

    FormatSettings fs = FormatSettings::UsEnglish();
    fs.ThousandSeparator = QLatin1Char('.');
    // The guard needs a name. An unnamed temporary would restore the old formats at the end of
    // this statement, before the check below.
    FormatSettingsSwap swap(fs);
    EXPECT_EQ(FormatThousands(1234567), Q("1.234.567"));
}

TEST(GeneralRoutinesNumbers, FormatFloatDecimals)
{
    // Both columns hold the same value under two decimal separators. Zeros are stripped with the
    // point but remain with the comma, so 2.50 gives "2.5" and "2,50". No thousands separator is
    // inserted, and a negative value that rounds to zero loses its minus. 2.675 is stored slightly
    // below that value in binary, so rounding the raw double would give 2.67.
    struct Case {
        double value;
        int decimals;
        bool strip;
        const char *dot, *comma;
    } cases[] = {
        {2.50, 2, true, "2.5", "2,50"},
        {3.00, 2, true, "3", "3,00"},
        {3.00, 2, false, "3.00", "3,00"},
        // Zeros before the decimal point are never stripped.
        {100.0, 0, true, "100", "100"},
        {1234.5678, 2, false, "1234.57", "1234,57"},
        // Halves go away from zero on the decimal digits, as everywhere in the program.
        {0.125, 2, false, "0.13", "0,13"},
        {2.675, 2, false, "2.68", "2,68"},
        {-0.001, 2, false, "0.00", "0,00"},
        {-2.5, 1, true, "-2.5", "-2,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloatDecimals(c.value, c.decimals, c.strip), Q(c.dot)) << c.value;

    FormatSettings fs = FormatSettings::UsEnglish();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    {
        FormatSettingsSwap swap(fs);
        for (const Case &c : cases)
            EXPECT_EQ(FormatFloatDecimals(c.value, c.decimals, c.strip), Q(c.comma)) << c.value;
    }
    // The block above has ended, so the guard must have put the point back by now.
    EXPECT_EQ(GlobalFormatSettings().DecimalSeparator, QLatin1Char('.'));
}

// ---- Registry ---------------------------------------------------------------

class GeneralRoutinesRegistry : public ::testing::Test {
protected:
    // The framework builds a new fixture object for every test, so each one starts with an empty
    // store in its own temporary folder. If the assertion fails, the test body is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegistryStore::SetFolder(dir.path() + Q("/Registry"));
    }
    // Runs before the dir member is destroyed, so the store no longer refers to the folder when
    // QTemporaryDir deletes it.
    void TearDown() override { RegistryStore::SetFolder(QString()); }

    QTemporaryDir dir;
};

TEST_F(GeneralRoutinesRegistry, AppStringRoundTripUnderTheMakersKey)
{
    const QString path = Q("/srv/shared/Vandor Data");
    WriteAppRegistryString(Q("Vandor Relay"), QString(), Q("DatabasePath"), path);
    EXPECT_EQ(ReadAppRegistryString(Q("Vandor Relay"), QString(), Q("DatabasePath")), path);
    // The empty sub key puts the value directly under the product's key.
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Orvelt\\Vandor Relay"), Q("DatabasePath")),
              path);
    // Key names are matched without regard to case, so the lower-case spelling reaches the same
    // value. The roots are separate stores: the next check finds nothing under the machine's root.
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_CURRENT_USER, Q("software\\orvelt\\vandor relay"), Q("DatabasePath")),
              path);
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_LOCAL_MACHINE, Q("SOFTWARE\\Orvelt\\Vandor Relay"), Q("DatabasePath")),
              QString());

    // A sub key that is not empty becomes one more level below the product's key.
    WriteAppRegistryString(Q("Vandor Relay"), Q("Toolbars"), Q("Main"), Q("Top"));
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Orvelt\\Vandor Relay\\Toolbars"), Q("Main")),
              Q("Top"));

    // An empty value deletes the value, leaving the key.
    WriteAppRegistryString(Q("Vandor Relay"), QString(), Q("DatabasePath"), QString());
    // Asks for the value's existence, because reading alone returns an empty string both for a
    // deleted value and for one that was never there.
    EXPECT_FALSE(RegistryStore::ValueExists(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Orvelt\\Vandor Relay"),
                                            Q("DatabasePath")));
    EXPECT_TRUE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Orvelt\\Vandor Relay")));
    // Deleting what is not there is no error.
    EXPECT_NO_THROW(WriteAppRegistryString(Q("Vandor Relay"), QString(), Q("Never"), QString()));
}

TEST_F(GeneralRoutinesRegistry, ReadingNeverCreatesTheKey)
{
    // The read must come before the existence check, since it is the read that could have created
    // the key as a side effect.
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Nobody"), Q("Value")), QString());
    EXPECT_FALSE(RegistryStore::KeyExists(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Nobody")));
}

TEST_F(GeneralRoutinesRegistry, UnwritableStoreRaisesAndKeepsTheOldValue)
{
    // Written while the folder still works, to have a value that the failing writes below could
    // damage.
    WriteRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Test"), Q("Kept"), Q("old"));

    // A plain file where the store's folder should be: nothing can be saved.
    const QString blocked = dir.path() + Q("/blocked");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    RegistryStore::SetFolder(blocked + Q("/Registry"));
    // The empty value stands for a deletion. It has to be saved like any other change, so it must
    // raise the same error and not pass silently.
    for (const QString &value : {Q("new"), QString()}) {
        try {
            WriteRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Test"), Q("Kept"), value);
            ADD_FAILURE() << "no error raised for " << value.toStdString();
        } catch (const EError &e) {
            EXPECT_EQ(e.message(), Q("Error encountered saving the settings file ") + blocked +
                                       Q("/Registry/HKEY_CURRENT_USER.ini"));
        }
    }
    EXPECT_THROW(WriteAppRegistryString(Q("Vandor Relay"), QString(), Q("X"), Q("y")), EError);

    // Pointing the store back at the first folder shows that neither the failed write nor the
    // failed deletion reached the value there.
    RegistryStore::SetFolder(dir.path() + Q("/Registry"));
    EXPECT_EQ(ReadRegistryString(RegRoot::HKEY_CURRENT_USER, Q("SOFTWARE\\Test"), Q("Kept")), Q("old"));
}

// ---- Program and system information ----------------------------------------

TEST(GeneralRoutinesVersion, ProgramFileAndOtherFiles)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(VR_VERSION_MAJOR)
                                .arg(VR_VERSION_MINOR)
                                .arg(VR_VERSION_RELEASE)
                                .arg(VR_VERSION_BUILD);
    // The digits of the three parts are put side by side, not added: 2, 3 and 14 would give 2314,
    // and the short number 23 after division by 100. The fourth part, the build, is not included.
    const int build = (QString::number(VR_VERSION_MAJOR) + QString::number(VR_VERSION_MINOR) +
                       QString::number(VR_VERSION_RELEASE))
                          .toInt();
    EXPECT_EQ(GetAppVersionText(), version);
    EXPECT_EQ(GetFileVersionText(program), version);
    EXPECT_EQ(version.count(QLatin1Char('.')), 3);
    EXPECT_EQ(GetAppProductVersion(), Q(VR_PRODUCT_VERSION));
    EXPECT_EQ(GetBuildNumber(), build);
    EXPECT_EQ(GetBuildNumber(program), build);
    EXPECT_EQ(GetShortBuildNumber(), build / 100);

    // The program file under another spelling of its path is still the program.
    const QFileInfo fi(program);
    // Leaves the folder and enters it again by name. The text differs from the program's path but
    // leads to the same file, so comparing path strings alone would not recognise it.
    const QString roundabout = fi.absolutePath() + Q("/../") + fi.dir().dirName() + Q("/") + fi.fileName();
    EXPECT_EQ(GetFileVersionText(roundabout), version);

    // Any other file, or none, has no version.
    QTemporaryDir dir;
    const QString other = dir.path() + Q("/other.bin");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // An existing file that is not the program, a missing file and an empty name are treated
    // alike: empty text, -1 and "?.?".
    for (const QString &name : {other, dir.path() + Q("/missing.exe"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GetFileVersionText(name), QString());
        EXPECT_EQ(GetFileBuildNumber(name), -1);
        EXPECT_EQ(GetProductVersion(name), Q("?.?"));
    }
    EXPECT_EQ(GetBuildNumber(other), -1);
    // The -1 for an unknown build becomes 0 here, as integer division by 100 drops the fraction.
    // The short number therefore cannot signal an error by being negative.
    EXPECT_EQ(GetShortBuildNumber(other), 0);

    EXPECT_EQ(GetWindowsVersionName(), Q("Unknown"));
    EXPECT_TRUE(GetProgramFolder().endsWith(QLatin1Char('/')));
    // Canonical paths are compared, so links in the path or the trailing slash do not matter.
    EXPECT_EQ(QFileInfo(GetProgramFolder()).canonicalFilePath(), fi.canonicalPath());
}

// ---- Date and time texts ----------------------------------------------------

TEST(GeneralRoutinesDates, DateTimeToStyledText)
{
    // An afternoon hour tells the 12-hour from the 24-hour clock, and single-digit month, day and
    // minute show where zeros are added.
    const SerialDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    // The separator stands between date and time and is unused where a style has one of them.
    // longTime adds the seconds. File-name mode 1 turns slashes and colons into hyphens, mode 2
    // removes them, and this includes a slash passed as the separator: "3/5/2024", "/" and "14:07"
    // become "3-5-2024-14-07" or "3520241407". A hyphen passed as the separator stays in mode 2.
    struct Case {
        int style;
        const char *separator;
        bool longTime;
        int fileNameMode;
        const char *text;
    } cases[] = {
        {1, " ", false, 0, "3/5/2024"},
        {2, " ", false, 0, "3/5/2024 2:07 PM"},
        {2, " at ", true, 0, "3/5/2024 at 2:07:09 PM"},
        {3, " ", false, 0, "Tuesday, March 05, 2024"},
        {4, ", ", false, 0, "Tuesday, March 05, 2024, 2:07 PM"},
        {5, " ", true, 0, "2024-03-05"},
        {6, "_", true, 0, "2024-03-05_14-07-09"},
        {6, "_", false, 0, "2024-03-05_14-07"},
        {10, " ", true, 0, "2:07:09 PM"},
        {11, " ", false, 0, "Tuesday"},
        {12, " ", false, 0, "5"},
        {13, " ", false, 0, "March"},
        {14, " ", false, 0, "3"},
        {15, " ", false, 0, "2024"},
        {0, " ", false, 0, ""},
        {7, " ", false, 0, ""},
        // File names: "AMPM" leaves the time format (so the hours run to 24)
        // and the separators are replaced or removed.
        {2, "-", true, 2, "352024-140709"},
        {2, " ", true, 1, "3-5-2024 14-07-09"},
        {10, " ", false, 1, "14-07"},
        {2, "/", false, 1, "3-5-2024-14-07"},
        {2, "/", false, 2, "3520241407"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(DateTimeToStyledText(dt, c.style, Q(c.separator), c.longTime, c.fileNameMode), Q(c.text));
    }
}

TEST(GeneralRoutinesDates, DateTimeToStyledTextUsesRegionalFormats)
{
    FormatSettings fs = FormatSettings::UsEnglish();
    // Day first, padded with zeros and divided by dots. The dots survive file-name mode in the
    // last check, where the colons of the time become hyphens.
    fs.ShortDateFormat = Q("dd.mm.yyyy");
    fs.DateSeparator = QLatin1Char('.');
    fs.LongTimeFormat = Q("hh:nn:ss ampm");
    FormatSettingsSwap swap(fs);
    const SerialDateTime dt = EncodeDateTime(2024, 3, 5, 9, 7, 9);
    EXPECT_EQ(DateTimeToStyledText(dt, 2, Q(" "), true, 0), Q("05.03.2024 09:07:09 AM"));
    // "ampm" goes whatever its case.
    EXPECT_EQ(DateTimeToStyledText(dt, 2, Q(" "), true, 1), Q("05.03.2024 09-07-09"));
}

TEST(GeneralRoutinesDates, TimeAgoText)
{
    // Spans are counted in days, so an hour is 1/24. A negative span lies in the past; a positive
    // one gives an empty text.
    const double hour = 1.0 / 24, minute = 1.0 / 1440;
    // Units are cut down to whole ones: 2.5 minutes give 2, and 62.5 days give 8 weeks. The
    // wording changes at 1 hour, 1 day, 14 days, 63 days and 366 days, with rows on both sides of
    // the larger limits. Beyond a year the text no longer grows: 4000 days still read as more than
    // 1 year.
    struct Case {
        double span;
        const char *text;
    } cases[] = {
        {1, ""},
        {minute, ""},
        {0, "Less than 1 minute ago"},
        {-30.0 / 86400, "Less than 1 minute ago"},
        {-1.5 * minute, "1 minute ago"},
        {-2.5 * minute, "2 minutes ago"},
        {-59.5 * minute, "59 minutes ago"},
        {-1.5 * hour, "More than 1 hour ago"},
        {-0.5, "12 hours ago"},
        {-23.9 * hour, "23 hours ago"},
        {-1.5, "1 day ago"},
        {-2.1, "2 days ago"},
        {-13.9, "13 days ago"},
        {-14, "2 weeks ago"},
        {-62.5, "8 weeks ago"},
        {-63, "More than 2 months ago"},
        {-70, "More than 2 months ago"},
        {-365.9, "More than 12 months ago"},
        {-366, "More than 1 year ago"},
        {-4000, "More than 1 year ago"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeAgoText(c.span), Q(c.text)) << c.span;

    // As the Message Center reads it: the event's date-time minus now, two
    // stored dates whose difference is not exact in floating point (at 19:58
    // five minutes back came out as 4.99999... minutes). Each boundary gives
    // its own text.
    for (const SerialDateTime now : {EncodeDateTime(2026, 12, 14, 15, 30, 0), EncodeDateTime(2026, 12, 14, 19, 58, 0)}) {
        SCOPED_TRACE(DateTimeToQDateTime(now).toString(Qt::ISODate).toStdString());
        const struct {
            int days, hours, minutes, seconds, msec;
            const char *text;
        } boundaries[] = {
            {0, 0, 0, 0, 0, "Less than 1 minute ago"},
            {0, 0, 0, 59, 0, "Less than 1 minute ago"},
            {0, 0, 0, 59, 999, "Less than 1 minute ago"},
            {0, 0, 1, 0, 0, "1 minute ago"},
            {0, 0, 2, 0, 0, "2 minutes ago"},
            {0, 0, 4, 59, 999, "4 minutes ago"},
            {0, 0, 5, 0, 0, "5 minutes ago"},
            {0, 0, 59, 0, 0, "59 minutes ago"},
            {0, 0, 59, 59, 999, "59 minutes ago"},
            {0, 1, 0, 0, 0, "More than 1 hour ago"},
            {0, 2, 0, 0, 0, "2 hours ago"},
            {0, 23, 59, 59, 999, "23 hours ago"},
            {1, 0, 0, 0, 0, "1 day ago"},
            {2, 0, 0, 0, 0, "2 days ago"},
            {14, 0, 0, 0, 0, "2 weeks ago"},
            {63, 0, 0, 0, 0, "More than 2 months ago"},
            {366, 0, 0, 0, 0, "More than 1 year ago"},
        };
        for (const auto &b : boundaries) {
            // The first factor is widened to 64 bits so that the whole product is computed that
            // way: 366 days are 31,622,400,000 milliseconds, far more than a 32-bit int holds.
            const qint64 back = (((qint64(b.days) * 24 + b.hours) * 60 + b.minutes) * 60 + b.seconds) * 1000 + b.msec;
            // The step back is made in whole milliseconds and then converted, so the event gets a
            // rounding error of its own, as a stored date has. Subtracting a fraction of a day
            // from now directly would not reproduce that difference.
            const SerialDateTime event = QDateTimeToDateTime(DateTimeToQDateTime(now).addMSecs(-back));
            EXPECT_EQ(TimeAgoText(event - now), Q(b.text))
                << b.days << "d " << b.hours << "h " << b.minutes << "m " << b.seconds << "s " << b.msec << "ms";
        }
        // A millisecond ahead is the future.
        EXPECT_EQ(TimeAgoText(QDateTimeToDateTime(DateTimeToQDateTime(now).addMSecs(1)) - now), QString());
    }
}

// ---- User-interface helpers -------------------------------------------------

TEST(GeneralRoutinesUi, ShortenTextToWidth)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const QString text = Q("Hello, world of text");

    // A text exactly as wide as the room counts as fitting and is not cut.
    EXPECT_EQ(ShortenTextToWidth(fm, text, fm.horizontalAdvance(text)), text);
    EXPECT_EQ(TextWidthInDC(fm, text), fm.horizontalAdvance(text));
    EXPECT_EQ(TextWidthInDC(fm, QString()), 0);

    // Room for "Hello, ..." only: the cut ends in ", " which is trimmed away.
    const int room = fm.horizontalAdvance(Q("Hello, ..."));
    // Checks the premise for the font in use: if the "w" fitted as well, the cut would not end in
    // ", " and the next check would test nothing.
    ASSERT_GT(fm.horizontalAdvance(Q("Hello, w...")), room);
    EXPECT_EQ(ShortenTextToWidth(fm, text, room), Q("Hello..."));

    // Nothing fits: just the ellipsis.
    EXPECT_EQ(ShortenTextToWidth(fm, text, 1), Q("..."));

    // At every width the cut keeps the longest start that fits before the
    // ellipsis, and never half of a character outside the basic plane.
    for (const QString &t : {text, Q("Re: \U0001F600\U0001F600 order 4471 \U0001F4E6 shipped")}) {
        // Goes one pixel past the full width, so both the cut and the uncut result are covered.
        for (int width = 1; width <= fm.horizontalAdvance(t) + 1; ++width) {
            const QString cut = ShortenTextToMetrics(fm, t, width);
            // An unchanged text is right if it fits, and the checks on the ellipsis below do not
            // apply to it.
            if (cut == t) {
                EXPECT_LE(fm.horizontalAdvance(t), width);
                continue;
            }
            ASSERT_TRUE(cut.endsWith(Q("..."))) << cut.toStdString();
            const QString start = cut.chopped(3);
            ASSERT_TRUE(t.startsWith(start));
            // A high surrogate at the end would mean that a pair had been split, leaving half a
            // character before the dots.
            EXPECT_FALSE(!start.isEmpty() && start.back().isHighSurrogate()) << width;
            // The bare ellipsis is also returned where it is wider than the room, so the width is
            // checked once at least one character precedes it.
            if (!start.isEmpty()) {
                EXPECT_LE(fm.horizontalAdvance(cut), width) << width;
            }
            // One more character (a whole pair where it is one) would not fit.
            const qsizetype next = start.size() + (t.at(start.size()).isHighSurrogate() ? 2 : 1);
            EXPECT_GT(fm.horizontalAdvance(t.left(next) + Q("...")), width) << width;
        }
    }

    QLabel label;
    label.setFont(font);
    // The window variant measures with the label's font, hence setFont above, and keeps the ", "
    // that ShortenTextToWidth trims away at the same width.
    EXPECT_EQ(ShortenTextToWindow(&label, text, room), Q("Hello, ..."));
    EXPECT_EQ(ShortenTextToWindow(&label, text, 10000), text);
    // Without a window there is no font to measure with, and the text comes back uncut however
    // small the width.
    EXPECT_EQ(ShortenTextToWindow(nullptr, text, 1), text);
    EXPECT_EQ(ShortenTextToWindow(&label, QString(), 1), QString());
    const QString shortened = ShortenTextToWindow(&label, text, 60);
    EXPECT_LE(fm.horizontalAdvance(shortened), 60);
    EXPECT_TRUE(shortened.endsWith(Q("...")));
}

TEST(GeneralRoutinesUi, SafeSetFocusAndSafeClassType)
{
    EXPECT_NO_THROW(SafeSetFocus(nullptr));
    EXPECT_EQ(SafeClassType(nullptr), nullptr);

    QWidget window;
    QLabel *label = new QLabel(&window);
    // The answer is the object's actual class, although the pointer could be treated as a plain
    // QWidget. The label belongs to the window, which deletes it at the end of the test.
    EXPECT_EQ(SafeClassType(label), &QLabel::staticMetaObject);
    EXPECT_EQ(SafeClassType(&window), &QWidget::staticMetaObject);

    QWidget *edit = new QWidget(&window);
    // A plain QWidget takes no focus by default, so without a policy the checks below would fail
    // for the wrong reason.
    edit->setFocusPolicy(Qt::StrongFocus);
    QWidget *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    // Focus is granted within an active window, and activation arrives as an event that has to be
    // processed first.
    QCoreApplication::processEvents();

    SafeSetFocus(other);
    QCoreApplication::processEvents();
    // The next checks read "focus did not move" from this widget still having it, so going on
    // without it would be pointless.
    ASSERT_TRUE(other->hasFocus());

    edit->setEnabled(false);
    SafeSetFocus(edit);
    EXPECT_TRUE(other->hasFocus());

    // Enabled again before it is hidden, so that hiding is the one reason for the refusal that
    // follows.
    edit->setEnabled(true);
    edit->hide();
    SafeSetFocus(edit);
    EXPECT_TRUE(other->hasFocus());

    edit->show();
    SafeSetFocus(edit);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
}

TEST(GeneralRoutinesUi, AddToRecentList)
{
    QStringList list{"c", "b", "a"};
    // The new item goes to the top and the limit of 3 pushes out the last one, "a".
    AddToRecentList(list, Q("d"), 3, true);
    EXPECT_EQ(list, (QStringList{"d", "c", "b"}));

    // Already there (compared without case): moved to the top with the new spelling.
    AddToRecentList(list, Q("B"), 3, true);
    EXPECT_EQ(list, (QStringList{"B", "d", "c"}));

    // Already there and not to be moved: nothing changes.
    AddToRecentList(list, Q("C"), 3, false);
    EXPECT_EQ(list, (QStringList{"B", "d", "c"}));

    // A new item is added even without MoveToTop.
    AddToRecentList(list, Q("e"), 5, false);
    EXPECT_EQ(list, (QStringList{"e", "B", "d", "c"}));

    // The limit applies to the list as it was, too: five items after the insertion are cut to two.
    AddToRecentList(list, Q("f"), 2, true);
    EXPECT_EQ(list, (QStringList{"f", "e"}));

    // A limit of zero empties the list, the new item included, and a negative one is treated the
    // same way.
    AddToRecentList(list, Q("g"), 0, true);
    EXPECT_TRUE(list.isEmpty());
    AddToRecentList(list, Q("h"), -1, true);
    EXPECT_TRUE(list.isEmpty());
}

TEST(GeneralRoutinesUi, NestedHourglassRestoresAfterTheOuterRelease)
{
    // The override cursor belongs to the whole application, so one left by an earlier test would
    // falsify every check below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // The wait cursor lasts as long as the returned object, so it has to be kept in a
        // variable.
        Hourglass outer = ShowHourglass();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            Hourglass inner = ShowHourglass();
            // Two objects now stand for a single request. If each released it separately, one
            // release too many would take away the outer cursor, and the check after this block
            // would find none.
            Hourglass copy = inner;
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
