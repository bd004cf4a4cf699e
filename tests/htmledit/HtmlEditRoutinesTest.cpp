#include "TestUtil.h"
#include "htmledit/HtmlEditRoutines.h"
#include "platform/Errors.h"
#include "shared/GeneralRoutines.h"
#include <gtest/gtest.h>

TEST(HtmlEditRoutines, CaseConversionKeepsLengthAndHandlesNonAscii)
{
    // Positions found in an upper-cased copy must be valid in the original,
    // so a character that upper-cases to two ("ß") stays as it is.
    EXPECT_EQ(WideUpperCase(QStringLiteral("straße äöü")), QStringLiteral("STRAßE ÄÖÜ"));
    EXPECT_EQ(WideLowerCase(QStringLiteral("ÄÖÜ ABC")), QStringLiteral("äöü abc"));
    QString buffer = QStringLiteral("abcdef");
    EXPECT_EQ(WideUpperBuff(buffer.data(), 3), 3);
    EXPECT_EQ(buffer, QStringLiteral("ABCdef"));
    const QChar zeroTerminated[] = {QChar('x'), QChar('y'), QChar(0), QChar('z')};
    EXPECT_EQ(WideCopyCounted(zeroTerminated, -1), QStringLiteral("xy"));
    EXPECT_EQ(WideCopyCounted(zeroTerminated, 1), QStringLiteral("x"));
}

TEST(HtmlEditRoutines, Comparison)
{
    EXPECT_EQ(WideCompareText(QStringLiteral("Body"), QStringLiteral("BODY")), 0);
    EXPECT_EQ(WideCompareText(QStringLiteral("a"), QStringLiteral("B")), -1);
    EXPECT_EQ(WideCompareText(QStringLiteral("Ärger"), QStringLiteral("ärger")), 0);
    EXPECT_TRUE(WideSameText(QStringLiteral("TD"), QStringLiteral("td")));
    const QString a = QStringLiteral("abc"), b = QStringLiteral("abd");
    EXPECT_EQ(WideCompareString(0, 0, a.constData(), 3, b.constData(), 3), 1);
    EXPECT_EQ(WideCompareString(0, 0, a.constData(), 2, b.constData(), 2), 2);
    EXPECT_EQ(WideCompareString(0, 0, b.constData(), 3, a.constData(), 3), 3);
}

TEST(HtmlEditRoutines, Searches)
{
    struct Case {
        const char *part;
        const char *text;
        int start;
        int pos;
        int posText;
    } cases[] = {
        {"", "abc", 1, 0, 0},          // an empty part is never found
        {"b", "abcb", 0, 2, 2},         // a start below 2 searches from the beginning
        {"b", "abcb", 3, 4, 4},
        {"B", "abcb", 1, 0, 2},         // only the Text variant ignores case
        {"b", "abcb", 5, 0, 0},         // a start beyond the end finds nothing
        {"é", "CAFÉ", 1, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part + std::string(" in ") + c.text);
        const QString part = QString::fromUtf8(c.part), text = QString::fromUtf8(c.text);
        EXPECT_EQ(WidePosEx(part, text, c.start), c.pos);
        EXPECT_EQ(WidePosExText(part, text, c.start), c.posText);
    }
    EXPECT_EQ(WidePosText(QStringLiteral("WORLD"), QStringLiteral("Hello world")), 7);
    EXPECT_EQ(WidePosText(QString(), QStringLiteral("Hello")), 0);
}

TEST(HtmlEditRoutines, Replace)
{
    struct Case {
        const char *text, *oldPart, *newPart;
        bool ignoreCase, all;
        const char *expected;
    } cases[] = {
        {"aXbxc", "x", "-", false, true, "aXb-c"},
        {"aXbxc", "x", "-", true, true, "a-b-c"},
        {"aXbxc", "x", "-", true, false, "a-bxc"},
        {"aaa", "a", "aa", false, true, "aaaaaa"}, // continues after each replacement
        {"abc", "", "x", false, true, "abc"},
        {"Grüße GRÜSSE", "grüße", "Hallo", true, true, "Hallo GRÜSSE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WideReplace(QString::fromUtf8(c.text), QString::fromUtf8(c.oldPart), QString::fromUtf8(c.newPart),
                              c.ignoreCase, c.all),
                  QString::fromUtf8(c.expected));
    }
}

TEST(HtmlEditRoutines, RemoveComments)
{
    const char *const cases[][2] = {
        {"a<!-- x -->b<!--y-->c", "abc"},
        {"a<!-- open only", "a<!-- open only"},
        {"a --> b <!-- c", "a --> b <!-- c"}, // the closing mark before the opening one stops
        {"<!---->", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveComments(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST(HtmlEditRoutines, SystemCodePage)
{
    EXPECT_EQ(AnsiCharToWide('\x80'), QChar(0x20AC));
    EXPECT_EQ(WideCharToAnsi(QChar(0x20AC)), '\x80');
    EXPECT_TRUE(IsAnsiRepresentable(QChar(0xE9)));
    EXPECT_FALSE(IsAnsiRepresentable(QChar(0x3A9)));
    QByteArray ansi;
    EXPECT_TRUE(IsAnsiRepresentableText(QStringLiteral("Café €5"), ansi));
    EXPECT_EQ(ansi, QByteArray("Caf\xE9 \x80" "5"));
    EXPECT_FALSE(IsAnsiRepresentableText(QStringLiteral("Ωmega"), ansi));
    EXPECT_EQ(GetLocaleCodePage(0x409), 1252);
}

TEST(HtmlEditRoutines, EngineVersion)
{
    EXPECT_DOUBLE_EQ(GetEngineVersion(QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)")), 7.0);
    EXPECT_DOUBLE_EQ(GetEngineVersion(QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Chrome/102.0")), 0.0);
    EXPECT_DOUBLE_EQ(GetEngineVersion(QStringLiteral("MSIE 8.0")), 0.0);      // no ";"
    EXPECT_DOUBLE_EQ(GetEngineVersion(QStringLiteral("MSIE x.y; rest")), 0.0); // not a number
}

TEST(HtmlEditRoutines, HtmlColours)
{
    EXPECT_EQ(HtmlColorToColor(QStringLiteral("#FF0000")), 255);
    EXPECT_EQ(HtmlColorToColor(QStringLiteral("#0000ff")), clBlue);
    EXPECT_EQ(HtmlColorToColor(QString()), clNone);
    for (const char *bad : {"red", "#FFF", "#GG0000"})
        EXPECT_THROW(HtmlColorToColor(QString::fromLatin1(bad)), EConvertError) << bad;

    EXPECT_EQ(ColorToHtmlColor(clRed), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHtmlColor(0x123456), QStringLiteral("#563412"));
    // A system colour is resolved to what it shows.
    EXPECT_EQ(ColorToHtmlColor(clWindow), ColorToQColor(clWindow).name().toUpper());
}

TEST(HtmlEditRoutines, EngineFontColours)
{
    // The engine reports the font colour as "rgb(r, g, b)"; a "#" text and a
    // plain number are read too; anything else is no colour.
    struct Case {
        const char *text;
        int colour;
    } cases[] = {
        {"rgb(255, 0, 0)", clRed},  {"rgb(0,128,255)", 0xFF8000}, {"RGB( 1 , 2 , 3 )", 0x030201},
        {"#00FF00", clLime},         {"255", 255},                  {"", clNone},
        {"rgb(300, 0, 0)", clNone}, {"rgba(1, 2, 3, 0.5)", clNone}, {"#xyz", clNone},
        {"transparent", clNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EngineColorToColor(QString::fromLatin1(c.text)), c.colour) << c.text;
}

TEST(HtmlEditRoutines, UrlsAndPaths)
{
    EXPECT_EQ(UrlToFilePath(QStringLiteral("file:///home/me/a%20b.htm"), false), QStringLiteral("/home/me/a b.htm"));
    EXPECT_EQ(UrlToFilePath(QStringLiteral("file:///home/me/x.htm"), true), QStringLiteral("\\home\\me\\x.htm"));
    // Relative links the engine prefixed with the empty page's address.
    EXPECT_EQ(UrlToFilePath(QStringLiteral("about:blankx.htm"), false), QStringLiteral("x.htm"));
    EXPECT_EQ(UrlToFilePath(QStringLiteral("about:x.htm"), false), QStringLiteral("x.htm"));
    EXPECT_EQ(UrlToFilePath(QStringLiteral("ABOUT:x.htm"), false), QStringLiteral("ABOUT:x.htm"));
    EXPECT_EQ(UrlToFilePath(QStringLiteral("http://example.org/a"), false), QStringLiteral("http://example.org/a"));

    EXPECT_EQ(FilePathToUrl(QStringLiteral("/home/me/a b.htm")), QStringLiteral("file:///home/me/a%20b.htm"));
    EXPECT_EQ(FilePathToUrl(QStringLiteral("\\home\\me\\x.htm")), QStringLiteral("file:///home/me/x.htm"));
    EXPECT_EQ(FilePathToUrl(QStringLiteral("file:/home/x.htm")), QStringLiteral("file:///home/x.htm"));
    EXPECT_EQ(FilePathToUrl(QStringLiteral("relative/x.htm")), QStringLiteral("relative/x.htm"));

    EXPECT_EQ(MakeRelativeUrl(QStringLiteral("file:///home/me/pics/a.png"), QStringLiteral("file:///home/me/doc/m.htm"),
                              false, false),
              QStringLiteral("../pics/a.png"));
    EXPECT_EQ(MakeRelativeUrl(QStringLiteral("/home/me/doc/img/a.png"), QStringLiteral("/home/me/doc/m.htm"), false,
                              true),
              QStringLiteral("img\\a.png"));

    for (const char *local : {"file:///tmp/a.htm", "x.htm", "cid:part1", "about:blank", "file://localhost/tmp/x"})
        EXPECT_TRUE(IsLocalUrl(QString::fromLatin1(local))) << local;
    for (const char *remote : {"http://127.0.0.1/x.png", "HTTPS://h/x", "ftp://h/x", "//h/x.png", "file://server/share/x"})
        EXPECT_FALSE(IsLocalUrl(QString::fromLatin1(remote))) << remote;
}

TEST(HtmlEditRoutines, BlockFormats)
{
    const QStringList names = BlockFormatNames();
    ASSERT_GE(names.size(), 9);
    // The editing commands rely on these places.
    EXPECT_EQ(BlockFormatNameOfTag(QStringLiteral("p")), names.at(0));
    EXPECT_EQ(BlockFormatNameOfTag(QStringLiteral("address")), names.at(2));
    for (int level = 1; level <= 6; ++level)
        EXPECT_EQ(BlockFormatNameOfTag(QStringLiteral("H%1").arg(level)), names.at(2 + level));
    EXPECT_EQ(BlockFormatNameOfTag(QStringLiteral("pre")), names.at(1));
    EXPECT_EQ(BlockFormatNameOfTag(QStringLiteral("h7")), QString());
}
