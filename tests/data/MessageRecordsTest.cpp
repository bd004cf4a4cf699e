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
        // One empty quoted line between the header and the text, none more
        // when the header ends with one of its own.
        {"line 1\r\nline 2", "From: Ann\r\nSent: today",
         "\r\n\r\n> From: Ann\r\n> Sent: today\r\n> \r\n> line 1\r\n> line 2\r\n"},
        {"unix\nlines\n", "H", "\r\n\r\n> H\r\n> \r\n> unix\r\n> lines\r\n"},
        {"Hi", "H\r\n\r\n", "\r\n\r\n> H\r\n> \r\n> Hi\r\n"},
        {"\r\nHi", "H", "\r\n\r\n> H\r\n> \r\n> \r\n> Hi\r\n"},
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

// A line longer than 70 characters is broken after the last blank, tab or
// hyphen that keeps it within 70; the blanks at the break and at the ends of
// lines go; nothing else of the text is lost.
TEST(MessageRecordsTest, PlainQuotesWrapLongLinesAtSeventyColumns)
{
    const QString sentence =
        QStringLiteral("This is a rather long line that goes on and on and should not be broken in the middle of it.");
    const QString first = QStringLiteral("> This is a rather long line that goes on and on and should not be");
    const QString rest = QStringLiteral("> broken in the middle of it.");
    const QString hyphenated = QString(60, QLatin1Char('a')) + QStringLiteral("-bbbbbbbbbbbbbbbbbbbb cc");
    const QString longWord = QString(90, QLatin1Char('x'));
    const struct {
        const char *what;
        QString body;
        QStringList quoted;
    } cases[] = {
        {"one long line", sentence, {first, rest}},
        {"a hyphen before column 70", hyphenated, {"> " + QString(60, QLatin1Char('a')) + "-", "> bbbbbbbbbbbbbbbbbbbb cc"}},
        {"first, middle and last line long", sentence + "\r\nshort\r\n" + sentence + "\r\n" + sentence,
         {first, rest, "> short", first, rest, first, rest}},
        {"blanks and tabs at the ends", "soft break \r\n\t \r\n" + sentence + " \t", {"> soft break", "> ", first, rest}},
        {"blanks in front stay", "   indented", {">    indented"}},
        {"a word longer than a line stays whole", "see " + longWord + " here", {"> see", "> " + longWord, "> here"}},
        {"a blank at column 71 breaks there", QString(70, QLatin1Char('y')) + " z", {"> " + QString(70, QLatin1Char('y')), "> z"}},
        {"an address is not broken at its hyphens",
         QString(40, QLatin1Char('w')) + " see https://shop.example/a-b-c-d-e-f and mail-me@x-y.example now",
         {"> " + QString(40, QLatin1Char('w')) + " see", "> https://shop.example/a-b-c-d-e-f and mail-me@x-y.example now"}},
        {"the apostrophe of a word quotes nothing",
         "We don't know yet when it ships, but it won't be long now, we think, and we will write.",
         {"> We don't know yet when it ships, but it won't be long now, we think,", "> and we will write."}},
        {"quote marks of a quoted line go with every piece", "> > " + sentence,
         {"> > " + first, "> > " + rest}},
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

// Under the header and one empty line, each line of the original that fits
// in 70 characters is quoted whole; a longer one in pieces of at most 70
// (its quote marks counted) that hold its words in order; empty lines stay.
TEST(MessageRecordsTest, PlainQuotesWrapEachLongLineAndKeepTheOthersWhole)
{
    const QString l60 = WordsLine(60), l70 = WordsLine(70), l72 = WordsLine(72), l76 = WordsLine(76),
                  l78 = WordsLine(78), l80 = WordsLine(80), l200 = WordsLine(200), l700 = WordsLine(700);
    ASSERT_EQ(l72.size(), 72);
    ASSERT_EQ(l700.size(), 700);
    const QString quoted = QStringLiteral("> > ") + WordsLine(96);
    const struct {
        const char *what;
        QString body;
        QStringList whole;   // lines quoted as they are
        int lines;           // quoted lines in all
    } cases[] = {
        {"60", l60, {l60}, 1},
        {"70", l70, {l70}, 1},
        {"72", l72, {}, 2},
        {"76", l76, {}, 2},
        {"78", l78, {}, 2},
        {"80", l80, {}, 2},
        {"200", l200, {}, 3},
        {"700", l700, {}, 11},
        {"hard-wrapped paragraph, CR LF", l72 + "\r\n" + l76 + "\r\n" + l60 + "\r\nHi", {l60, "Hi"}, 6},
        {"hard-wrapped paragraph, LF", l72 + "\n" + l76 + "\n" + l60 + "\nHi\n", {l60, "Hi"}, 6},
        {"short and empty lines", "Hello Ann,\r\n\r\n\r\nBye", {"Hello Ann,", "", "", "Bye"}, 4},
        {"quoted lines", "> > " + l60 + "\r\n> " + l72 + "\r\n>", {"> > " + l60, ">"}, 4},
        {"long quoted line", quoted, {}, 2},
        {"200 between lines of 60", l60 + "\r\n" + l200 + "\r\n" + l60, {l60, l60}, 5},
    };
    const auto words = [](const QStringList &lines) {
        return lines.join(QLatin1Char(' ')).remove(QLatin1Char('>')).simplified();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = SplitLines(QuotePlainMessage(c.body, QStringLiteral("Ann wrote:")));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.mid(0, 4), (QStringList{QString(), QString(), QStringLiteral("> Ann wrote:"), QStringLiteral("> ")}));
        QStringList body;
        for (const QString &line : lines.mid(4)) {
            ASSERT_TRUE(line.startsWith(QLatin1String("> "))) << line.toStdString();
            body.append(line.mid(2));
            EXPECT_LE(body.last().size(), 70) << body.last().toStdString();
            EXPECT_FALSE(body.last().endsWith(QLatin1Char(' '))) << body.last().toStdString();
        }
        EXPECT_EQ(body.size(), c.lines) << body.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(words(body), words(SplitLines(c.body)));
        qsizetype from = 0;
        for (const QString &line : c.whole) {
            from = body.indexOf(line, from);
            EXPECT_GE(from, 0) << line.toStdString();
            ++from;
        }
        // Pieces of an already quoted line keep its marks.
        if (c.body.startsWith(QLatin1Char('>'))) {
            for (const QString &line : body)
                EXPECT_TRUE(line.startsWith(QLatin1String("> ")) || line == QLatin1String(">")) << line.toStdString();
        }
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
