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

TEST(MessageRecordsTest, PlainQuotesWrapLongLinesAtSeventyColumns)
{
    // Fourteen words of five letters: the break falls after the eleventh.
    QStringList words;
    for (int i = 0; i < 14; ++i)
        words << QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')) + QLatin1Char('x');
    const QString body = words.join(QLatin1Char(' '));
    const QStringList lines = SplitLines(QuotePlainMessage(body, QString()));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], QStringLiteral("> ") + words.mid(0, 11).join(QLatin1Char(' ')) + QLatin1Char(' '));
    EXPECT_EQ(lines[3], QStringLiteral("> ") + words.mid(11).join(QLatin1Char(' ')));

    // Hyphens break too; nothing of the text is lost.
    const QString hyphenated = QString(60, QLatin1Char('a')) + QStringLiteral("-bbbbbbbbbbbbbbbbbbbb cc");
    const QStringList h = SplitLines(QuotePlainMessage(hyphenated, QString()));
    ASSERT_EQ(h.size(), 4);
    EXPECT_EQ(h[2], QStringLiteral("> ") + QString(60, QLatin1Char('a')) + QLatin1Char('-'));
    EXPECT_EQ(h[3], QStringLiteral("> bbbbbbbbbbbbbbbbbbbb cc"));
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
