#include "TestUtil.h"
#include "data/MessageRecords.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

TEST(MessageRecordsTest, PlainQuotesOfShortTexts)
{
    const struct {
        const char *body;
        const char *header;
        const char *quoted;
    } cases[] = {
        {"", "On Monday, Ann wrote:", "\r\n\r\n> On Monday, Ann wrote:\r\n"},
        {"", "On Monday, Ann wrote:\r\n", "\r\n\r\n> On Monday, Ann wrote:\r\n"},
        {"Hello", "", "\r\n\r\n> Hello\r\n"},
        {"line 1\r\nline 2", "From: Ann\r\nSent: today", "\r\n\r\n> From: Ann\r\n> Sent: today\r\n> line 1\r\n> line 2\r\n"},
        {"unix\nlines\n", "H", "\r\n\r\n> H\r\n> unix\r\n> lines\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotePlainMessage(QLatin1String(c.body), QLatin1String(c.header)), QLatin1String(c.quoted)) << c.body;
}

// A header block on top of a plain text: its lines, one blank line, the text
// as it is (its own blank lines kept), whether or not the header's last line
// ends with a line break; a blank line the header means to end with stays.
TEST(MessageRecordsTest, PlainTextWithAHeaderBlock)
{
    const struct {
        const char *header;
        const char *body;
        const char *text;
    } cases[] = {
        {"From: Ann\r\nSubject: Hi\r\n", "Hello,\r\nAnn", "From: Ann\r\nSubject: Hi\r\n\r\nHello,\r\nAnn"},
        {"From: Ann\r\nSubject: Hi", "Hello", "From: Ann\r\nSubject: Hi\r\n\r\nHello"},
        {"Subject: Hi\n", "Hello", "Subject: Hi\r\n\r\nHello"},
        {"Subject: Hi\r\n", "\r\nHello\r\n", "Subject: Hi\r\n\r\n\r\nHello\r\n"},
        {"Subject: Hi\r\n\r\n", "Hello", "Subject: Hi\r\n\r\n\r\nHello"},
        {"Subject: Hi\r\n", "", "Subject: Hi\r\n\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlainTextWithHeader(QLatin1String(c.header), QLatin1String(c.body)), QLatin1String(c.text))
            << c.header << "|" << c.body;
}

// A long line is quoted whole: broken, its first piece would reach a
// plain-text reader as a hard line ending in a blank that no reader joins to
// the next. Blanks at the ends of lines go; nothing else of the text is lost.
TEST(MessageRecordsTest, PlainQuotesKeepLongLinesWholeWithoutTrailingBlanks)
{
    const QString sentence =
        QStringLiteral("This is a rather long line that goes on and on and should not be broken in the middle of it.");
    const QString hyphenated = QString(60, QLatin1Char('a')) + QStringLiteral("-bbbbbbbbbbbbbbbbbbbb cc");
    const struct {
        const char *what;
        QString body;
        QStringList quoted;
    } cases[] = {
        {"one long line", sentence, {"> " + sentence}},
        {"a hyphen past column 70", hyphenated, {"> " + hyphenated}},
        {"first, middle and last line long", sentence + "\r\nshort\r\n" + sentence + "\r\n" + sentence,
         {"> " + sentence, "> short", "> " + sentence, "> " + sentence}},
        {"blanks and tabs at the ends", "soft break \r\n\t \r\n" + sentence + " \t",
         {"> soft break", "> ", "> " + sentence}},
        {"blanks in front stay", "   indented", {">    indented"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitLines(QuotePlainMessage(c.body, QString())), QStringList({QString(), QString()}) + c.quoted);
    }
}

TEST(MessageRecordsTest, PlainQuotesKeepQuotedTextTogether)
{
    const QString speech = QStringLiteral("\"") + QString(40, QLatin1Char('q')) + QStringLiteral(" ")
                           + QString(40, QLatin1Char('r')) + QStringLiteral("\"");
    const QString body = QStringLiteral("He said ") + speech + QStringLiteral(" and left");
    const QStringList lines = SplitLines(QuotePlainMessage(body, QString()));
    bool whole = false;
    for (const QString &l : lines)
        whole = whole || l.contains(speech);
    EXPECT_TRUE(whole) << QuotePlainMessage(body, QString()).toStdString();
}

namespace {
// A line of ordinary words exactly Length characters long, ending in a short
// word as hard-wrapped mail often does.
QString WordsLine(int length)
{
    static const char *const words[] = {"Thank", "you", "for", "the", "order", "we", "will", "ship", "it", "soon",
                                        "but", "the", "parcel", "may", "take", "a", "week", "longer", "than", "I"};
    QString line;
    for (int i = 0; line.size() < length - 4; ++i)
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String(words[i % std::size(words)]);
    line.truncate(length - 4);
    if (line.endsWith(QLatin1Char(' ')))
        line[line.size() - 1] = QLatin1Char('s');
    return line + QStringLiteral(" the");
}
} // namespace

// Each line of the original is quoted whole, whatever its length, under the
// header; lines already quoted keep their marks.
TEST(MessageRecordsTest, PlainQuotesKeepEachLineWhole)
{
    const QString l60 = WordsLine(60), l72 = WordsLine(72), l76 = WordsLine(76), l78 = WordsLine(78),
                  l80 = WordsLine(80), l200 = WordsLine(200);
    ASSERT_EQ(l72.size(), 72);
    ASSERT_EQ(l200.size(), 200);
    const QString quoted = QStringLiteral("> > ") + WordsLine(96);
    const struct {
        const char *what;
        QString body;
        QStringList lines;
    } cases[] = {
        {"60", l60, {l60}},
        {"72", l72, {l72}},
        {"76", l76, {l76}},
        {"78", l78, {l78}},
        {"80", l80, {l80}},
        {"200", l200, {l200}},
        {"hard-wrapped paragraph, CR LF", l72 + "\r\n" + l76 + "\r\n" + l60 + "\r\nHi", {l72, l76, l60, "Hi"}},
        {"hard-wrapped paragraph, LF", l72 + "\n" + l76 + "\n" + l60 + "\nHi\n", {l72, l76, l60, "Hi"}},
        {"short and empty lines", "Hello Ann,\r\n\r\n\r\nBye", {"Hello Ann,", "", "", "Bye"}},
        {"quoted lines", "> > " + l72 + "\r\n> " + l72 + "\r\n>", {"> > " + l72, "> " + l72, ">"}},
        {"long quoted line", quoted, {quoted}},
        {"200 between lines of 72", l72 + "\r\n" + l200 + "\r\n" + l72, {l72, l200, l72}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = SplitLines(QuotePlainMessage(c.body, QStringLiteral("Ann wrote:")));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.mid(0, 3), (QStringList{QString(), QString(), QStringLiteral("> Ann wrote:")}));
        QStringList body;
        for (const QString &line : lines.mid(3)) {
            ASSERT_TRUE(line.startsWith(QLatin1String("> "))) << line.toStdString();
            body.append(line.mid(2));
        }
        EXPECT_EQ(body, c.lines);
    }
}

TEST(MessageRecordsTest, HtmlQuoteAndSizeEstimates)
{
    EXPECT_EQ(QuoteHTMLMessage(QStringLiteral("<P>Body</P>"), QStringLiteral("<B>Ann wrote</B>")),
              QStringLiteral("<DIV>&nbsp;</DIV>\r\n<BR>\r\n<BLOCKQUOTE Style=\"PADDING-LEFT: 5px; MARGIN-LEFT: 5px; "
                             "BORDER-LEFT: #0000ff 2px solid; MARGIN-RIGHT: 0px\">\r\n<DIV class=\"MessageHeader\" "
                             "Align=left>\r\n<HR TabIndex=-1>\r\n<B>Ann wrote</B>\r\n<P>\r\n<P>Body</P></DIV>\r\n"
                             "</BLOCKQUOTE>"));
    EXPECT_EQ(EstimateMessageSize(QStringLiteral("plain"), QStringLiteral("<b>html</b>"), true), 5 + 11 + 400);
    EXPECT_EQ(EstimateMessageSize(QStringLiteral("plain"), QStringLiteral("<b>html</b>"), false), 5 + 300);
}
