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

// Each line of the original is quoted whole as long as it fits in a mail line
// (78 characters); only longer lines are wrapped, at 70, and their pieces keep
// the quote marks the line started with.
TEST(MessageRecordsTest, PlainQuotesKeepEachLineWhole)
{
    const QString l60 = WordsLine(60), l72 = WordsLine(72), l76 = WordsLine(76), l78 = WordsLine(78),
                  l80 = WordsLine(80), l200 = WordsLine(200);
    ASSERT_EQ(l72.size(), 72);
    ASSERT_EQ(l200.size(), 200);
    const QString quoted = QStringLiteral("> > ") + WordsLine(96);
    struct Line {
        QString text;
        bool whole; // quoted as it is, or wrapped
    };
    const struct {
        const char *what;
        QString body;
        QList<Line> lines;
    } cases[] = {
        {"60", l60, {{l60, true}}},
        {"72", l72, {{l72, true}}},
        {"76", l76, {{l76, true}}},
        {"78", l78, {{l78, true}}},
        {"80", l80, {{l80, false}}},
        {"200", l200, {{l200, false}}},
        {"hard-wrapped paragraph, CR LF", l72 + "\r\n" + l76 + "\r\n" + l60 + "\r\nHi",
         {{l72, true}, {l76, true}, {l60, true}, {"Hi", true}}},
        {"hard-wrapped paragraph, LF", l72 + "\n" + l76 + "\n" + l60 + "\nHi\n",
         {{l72, true}, {l76, true}, {l60, true}, {"Hi", true}}},
        {"short and empty lines", "Hello Ann,\r\n\r\n\r\nBye", {{"Hello Ann,", true}, {"", true}, {"", true}, {"Bye", true}}},
        {"quoted lines", "> > " + l72 + "\r\n> " + l72 + "\r\n>", {{"> > " + l72, true}, {"> " + l72, true}, {">", true}}},
        {"long quoted line", quoted, {{quoted, false}}},
        {"200 between lines of 72", l72 + "\r\n" + l200 + "\r\n" + l72, {{l72, true}, {l200, false}, {l72, true}}},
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
        int at = 0;
        for (const Line &line : c.lines) {
            ASSERT_LT(at, body.size()) << line.text.toStdString();
            if (line.whole) {
                EXPECT_EQ(body[at++], line.text);
                continue;
            }
            // Pieces of at most 70 characters (a blank at the cut aside), each
            // with the line's quote marks; together they are the line.
            const QString marks = line.text.startsWith(QLatin1String("> > ")) ? QStringLiteral("> > ") : QString();
            const QString rest = line.text.mid(marks.size());
            QString joined;
            const int first = at;
            while (joined.size() < rest.size() && at < body.size()) {
                ASSERT_TRUE(body[at].startsWith(marks)) << body[at].toStdString();
                const QString piece = body[at++].mid(marks.size());
                EXPECT_LE(piece.trimmed().size(), 70) << piece.toStdString();
                joined += piece;
            }
            EXPECT_EQ(joined, rest);
            EXPECT_GE(at - first, 2);
        }
        EXPECT_EQ(at, body.size()) << body.join(QLatin1Char('|')).toStdString();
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
