/*
 * Pins down the text helpers: ASCII-only case mapping, one-based searching and copying, integer
 * parsing, Windows-1252 and UTF-8 conversion, text files and line splitting. Where a test runs a
 * table of cases, it streams the input into the failure message, so that the failing row can be
 * told from the others. Characters beyond ASCII are written as escapes, which keeps the
 * expectations independent of how the source is stored. The file test works in a temporary
 * directory of its own.
 */
#include "TestUtil.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include <QFile>
#include <QTemporaryDir>

TEST(TextTest, CaseHandlingIsAsciiOnly)
{
    EXPECT_EQ(UpperCase(QStringLiteral("abc\u00e9xyz")), QStringLiteral("ABC\u00e9XYZ"));
    EXPECT_EQ(LowerCase(QStringLiteral("ABC\u00c9XYZ")), QStringLiteral("abc\u00c9xyz"));
    // "[" follows "Z" and "{" follows "z" in ASCII, so a letter range that reaches one too far
    // would show here.
    EXPECT_EQ(UpperCase(QStringLiteral("[a-z]{}")), QStringLiteral("[A-Z]{}"));
    EXPECT_TRUE(SameText(QStringLiteral("Hello"), QStringLiteral("hELLO")));
    EXPECT_FALSE(SameText(QStringLiteral("\u00e9"), QStringLiteral("\u00c9")));
    EXPECT_FALSE(SameText(QStringLiteral("abc"), QStringLiteral("abcd")));
    // A null QString and an empty one count as the same text.
    EXPECT_TRUE(SameText(QString(), QStringLiteral("")));
}

TEST(TextTest, CompareTextOrdersTheUpperCasedTexts)
{
    struct Case { const char *a, *b; int sign; };
    // Two rows tell upper-casing from lower-casing. "_" (0x5F) lies between "A" (0x41) and "a"
    // (0x61), and "[" (0x5B) comes right after "Z" (0x5A) but before "z"; folding to lower case
    // would turn both signs round.
    const Case cases[] = {
        {"a", "B", -1}, {"B", "a", 1},   {"abc", "ABC", 0}, {"ab", "abc", -1}, {"", "", 0},
        {"", "a", -1},  {"_", "a", 1},   // "_" sorts after "A"
        {"Z", "[", -1}, {"\u00e9", "z", 1},
    };
    // Only the sign of the result is fixed; its size may be anything.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Case &c : cases)
        EXPECT_EQ(sign(CompareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign) << c.a << " vs " << c.b;
    // CompareStr does not fold case: "B" (66) comes before "a" (97), the opposite of what
    // CompareText gives above.
    EXPECT_LT(CompareStr(QStringLiteral("B"), QStringLiteral("a")), 0);
    EXPECT_EQ(CompareStr(QStringLiteral("a"), QStringLiteral("a")), 0);
}

TEST(TextTest, TrimRemovesCodesUpTo32Only)
{
    // Codes 9, 13, 10, 32, 1 and 31: control characters go as well as the usual blanks.
    const QString junk = QStringLiteral("\t\r\n \x01\x1f");
    EXPECT_EQ(Trim(junk + QStringLiteral("a b") + junk), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(junk + QStringLiteral("a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral(" a") + junk), QStringLiteral(" a"));
    // A no-break space and other Unicode blanks stay.
    EXPECT_EQ(Trim(QStringLiteral("\u00a0a\u2003")), QStringLiteral("\u00a0a\u2003"));
    EXPECT_EQ(Trim(junk), QString());
}

TEST(TextTest, PositionsAndCopiesAreOneBased)
{
    EXPECT_EQ(Pos(QStringLiteral("b"), QStringLiteral("abcb")), 2);
    // The third argument is the one-based place to start from, but the result still counts from
    // the start of the text: 4, not 2.
    EXPECT_EQ(Pos(QStringLiteral("b"), QStringLiteral("abcb"), 3), 4);
    EXPECT_EQ(Pos(QStringLiteral("B"), QStringLiteral("abc")), 0);
    EXPECT_EQ(Pos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    // An empty search text is not found, unlike with QString::indexOf, which reports a match at
    // the start.
    EXPECT_EQ(Pos(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(PosText(QStringLiteral("B"), QStringLiteral("abc")), 2);
    EXPECT_EQ(PosText(QStringLiteral("BC"), QStringLiteral("abcabc"), 3), 5);
    EXPECT_EQ(PosText(QStringLiteral("\u00c9"), QStringLiteral("\u00e9")), 0);
    EXPECT_EQ(PosText(QStringLiteral("abcd"), QStringLiteral("abc")), 0);

    struct Case { int index, count; const char *expected; };
    // An index of 0 is taken as 1 without shortening the count, so {0, 2} gives "ab" and not "a".
    // A count beyond the end is cut off, and an index past the end or a count below 1 gives an
    // empty text.
    const Case cases[] = {{2, 3, "bcd"}, {1, 100, "abcdef"}, {0, 2, "ab"}, {6, 5, "f"}, {7, 1, ""}, {2, 0, ""}, {2, -1, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(Copy(QStringLiteral("abcdef"), c.index, c.count), QString::fromUtf8(c.expected))
            << c.index << "," << c.count;
}

// Names put into SQL as they are: ASCII letters, digits and "_", no digit first.
TEST(TextTest, PlainIdentifiers)
{
    // The row with the final line feed matters for a check by regular expression: "$" also matches
    // just before a last line feed and would let that name through.
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("Index"), true},          {QStringLiteral("_x9"), true},
        {QStringLiteral("Msg_ByDate2"), true},    {QString(), false},
        {QStringLiteral("9Lives"), false},        {QStringLiteral("Two words"), false},
        {QStringLiteral("Name\n"), false},        {QStringLiteral("a\"b"), false},
        {QStringLiteral("Caf\u00e9"), false},      {QStringLiteral("x-y"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPlainIdentifier(c.name), c.plain) << c.name.toStdString();
}

TEST(TextTest, Integers)
{
    struct Case { const char *text; bool ok; int value; };
    // Blanks around the number, a plus sign and hexadecimal after "$" or "0x" are accepted ($1F is
    // 16 + 15 = 31). The last row is too large for 32 bits and must be refused, not wrapped round.
    const Case cases[] = {
        {"12", true, 12},   {" 12 ", true, 12}, {"-7", true, -7},   {"+3", true, 3},  {"$1F", true, 31},
        {"0x1f", true, 31}, {"", false, 0},     {"abc", false, 0},  {"1.5", false, 0}, {"99999999999", false, 0},
    };
    for (const Case &c : cases) {
        // No row expects -1, so it shows both a success that stored nothing and a failure that
        // touched the variable.
        int v = -1;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1) << c.text;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), 5), c.ok ? c.value : 5) << c.text;
    }
    try {
        StrToInt(QStringLiteral("abc"));
        // Reached only if nothing was thrown. The try block is used because the text of the
        // message is checked too.
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // Above 2147483647, so the value would not survive a detour through a 32-bit int.
    EXPECT_EQ(StrToInt64Def(QStringLiteral("9000000000"), 0), Q_INT64_C(9000000000));
    EXPECT_EQ(StrToInt64Def(QStringLiteral("x"), -2), -2);
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
}

TEST(TextTest, Windows1252BothWays)
{
    // Every byte reads and writes back as it was, the five unassigned ones included.
    QByteArray all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = FromWin1252(all);
    // Must hold before the table below uses byte values as positions in the text.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all);

    struct Case { uchar byte; ushort unicode; };
    // An unassigned byte becomes the control character of the same number, such as 0x81 to U+0081.
    // From 0xA0 on, the rows equal Latin-1.
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        {0x85, 0x2026}, {0x92, 0x2019}, {0x96, 0x2013}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text.at(c.byte).unicode(), c.unicode) << int(c.byte);
        EXPECT_TRUE(IsWin1252Char(QChar(c.unicode))) << int(c.byte);
    }
    // Characters outside the code page become "?".
    EXPECT_EQ(ToWin1252(QStringLiteral("a\u0100b\u20ac\u0080")), QByteArray("a?b\x80?"));
    EXPECT_FALSE(IsWin1252Char(QChar(0x0100)));
    EXPECT_FALSE(IsWin1252Char(QChar(0x0080)));   // 0x80 is the euro sign
}

TEST(TextTest, DecodeTextReadsUtf8OrWindows1252)
{
    // The choice is made for the whole text: one invalid sequence, such as 0xE9 followed by "l",
    // and all of it is read as Windows-1252. A BOM is dropped in either case and does not prove
    // the rest to be UTF-8.
    struct Case { QByteArray bytes; QString expected; };
    // The literal with "caf" is split after the BOM because "c" is a hexadecimal digit and would
    // otherwise be read as part of the \xbf escape.
    const Case cases[] = {
        {QByteArray("plain"), QStringLiteral("plain")},
        {QByteArray("h\xc3\xa9llo \xe2\x82\xac"), QStringLiteral("h\u00e9llo \u20ac")},
        {QByteArray("\xef\xbb\xbfh\xc3\xa9"), QStringLiteral("h\u00e9")},           // BOM skipped
        {QByteArray("h\xe9llo \x80"), QStringLiteral("h\u00e9llo \u20ac")},        // not UTF-8: Windows-1252
        {QByteArray("\xef\xbb\xbf" "caf\xe9"), QStringLiteral("caf\u00e9")},       // BOM, then 1252
        {QByteArray("abc\xc3"), QStringLiteral("abc\u00c3")},                      // cut-off sequence
        {QByteArray("\xc0\xaf"), QStringLiteral("\u00c0\u00af")},                  // overlong form
        {QByteArray(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.expected) << c.bytes.toHex().toStdString();
}

TEST(TextTest, TextFilesAreWrittenAsUtf8AndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    const QString text = QStringLiteral("h\u00e9llo \u20ac\r\nline 2");
    ASSERT_TRUE(WriteTextFile(path, text));
    // Read as raw bytes instead of through ReadTextFile, which could hide a BOM or a changed line
    // break.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text.toUtf8()) << "UTF-8 without BOM";
    f.close();
    QString back;
    ASSERT_TRUE(ReadTextFile(path, back));
    EXPECT_EQ(back, text);

    // Rewriting replaces the whole content.
    ASSERT_TRUE(WriteTextFile(path, QStringLiteral("x")));
    // The new text is shorter than the old one, so a file that was not truncated would show
    // leftovers.
    ASSERT_TRUE(ReadTextFile(path, back));
    EXPECT_EQ(back, QStringLiteral("x"));

    // A failed read must leave the caller's string as it was.
    QString untouched = QStringLiteral("keep");
    EXPECT_FALSE(ReadTextFile(dir.filePath(QStringLiteral("missing.txt")), untouched));
    EXPECT_EQ(untouched, QStringLiteral("keep"));
    // Missing parent folders are not created, and the failure leaves nothing behind.
    EXPECT_FALSE(WriteTextFile(dir.filePath(QStringLiteral("no/such/folder/t.txt")), text));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
}

TEST(TextTest, SplitLinesOnAnyLineBreak)
{
    struct Case { const char *text; QStringList lines; };
    // A break ends a line and does not open another one: "a\nb\n" has two lines, a lone "\n" is
    // one empty line and an empty text has none. In "a\r\r\nb" the first CR stands alone and the
    // CR LF after it counts once, which makes three lines.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},   // LF then CR are two breaks
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"", {}},
        {"no break", {"no break"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLines(QString::fromUtf8(c.text)), c.lines) << QByteArray(c.text).toHex().toStdString();
    // The last line gets its CR LF as well. The round trip below works because SplitLines adds no
    // empty line for a final break.
    EXPECT_EQ(JoinLinesCRLF({QStringLiteral("a"), QString(), QStringLiteral("b")}), QStringLiteral("a\r\n\r\nb\r\n"));
    EXPECT_EQ(SplitLines(JoinLinesCRLF({QStringLiteral("a"), QStringLiteral("b")})),
              (QStringList{"a", "b"}));
}
