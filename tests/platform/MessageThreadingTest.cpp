#include "platform/MessageThreading.h"
#include <gtest/gtest.h>

namespace {
const QString kOriginal = QStringLiteral("Received: from mx.example by example\r\n"
                                         "Message-ID: <q3@customer.example>\r\n"
                                         "In-Reply-To: <q2@shop.example>\r\n"
                                         "References: <q1@customer.example>\r\n"
                                         "\t<q2@shop.example>\r\n"
                                         "Subject: Re: the order");
}

TEST(MessageThreadingTest, AReplyAnswersTheMessageIdAndContinuesTheThread)
{
    struct Case {
        const char *what;
        QString header;
        QString inReplyTo;
        QStringList references;
    };
    const Case cases[] = {
        {"References, folded, then the Message-ID", kOriginal, QStringLiteral("<q3@customer.example>"),
         {QStringLiteral("<q1@customer.example>"), QStringLiteral("<q2@shop.example>"),
          QStringLiteral("<q3@customer.example>")}},
        {"no References: the In-Reply-To, then the Message-ID",
         QStringLiteral("message-id:  <b@x.example>\r\nIN-REPLY-TO: <a@x.example> (comment)\r\n"),
         QStringLiteral("<b@x.example>"), {QStringLiteral("<a@x.example>"), QStringLiteral("<b@x.example>")}},
        {"a first message: its Message-ID alone", QStringLiteral("Subject: hi\nMessage-Id:\n <only@x.example>\n"),
         QStringLiteral("<only@x.example>"), {QStringLiteral("<only@x.example>")}},
        {"no Message-ID: nothing", QStringLiteral("References: <a@x.example>\r\nSubject: hi"), QString(), {}},
        {"a Message-ID that is no identifier: nothing", QStringLiteral("Message-ID: <no id here>\r\n"), QString(), {}},
        {"lines after the header block are not read",
         QStringLiteral("Subject: hi\r\n\r\nMessage-ID: <body@x.example>"), QString(), {}},
        {"an empty header", QString(), QString(), {}},
    };
    for (const Case &c : cases) {
        const MessageThreading reply = ThreadingForReply(c.header);
        EXPECT_EQ(reply.InReplyTo, c.inReplyTo) << c.what;
        EXPECT_EQ(reply.References, c.references) << c.what;
        // A forward carries the same References and answers nothing.
        const MessageThreading forward = ThreadingForForward(c.header);
        EXPECT_TRUE(forward.InReplyTo.isEmpty()) << c.what;
        EXPECT_EQ(forward.References, c.references) << c.what;
    }
}

TEST(MessageThreadingTest, TheHeaderLinesAreFoldedAndReadBack)
{
    MessageThreading t;
    t.InReplyTo = QStringLiteral("<q3@customer.example>");
    for (int i = 0; i < 6; ++i)
        t.References << QStringLiteral("<%1.1234567890@mail.customer.example>").arg(i);
    const QString text = ThreadingHeaderText(t);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("In-Reply-To: <q3@customer.example>"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("References: <0.1234567890@mail.customer.example>")));
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines.at(i).size(), 78) << lines.at(i).toStdString();
        if (i > 1) {
            EXPECT_TRUE(lines.at(i).startsWith(QLatin1Char(' '))) << lines.at(i).toStdString();
        }
    }
    const MessageThreading back = ThreadingOfHeaderText(text);
    EXPECT_EQ(back.InReplyTo, t.InReplyTo);
    EXPECT_EQ(back.References, t.References);
    EXPECT_TRUE(ThreadingHeaderText(MessageThreading()).isEmpty());
}

TEST(MessageThreadingTest, AnEndlessThreadKeepsItsFirstAndLatestIdentifiers)
{
    QString refs;
    for (int i = 0; i < 500; ++i)
        refs += QStringLiteral(" <%1@x.example>").arg(i);
    const MessageThreading t =
        ThreadingForReply(QStringLiteral("Message-ID: <last@x.example>\r\nReferences:") + refs + QStringLiteral("\r\n"));
    ASSERT_EQ(t.References.size(), 40);
    EXPECT_EQ(t.References.first(), QStringLiteral("<0@x.example>"));
    EXPECT_EQ(t.References.at(1), QStringLiteral("<462@x.example>"));
    EXPECT_EQ(t.References.last(), QStringLiteral("<last@x.example>"));
    // No CR or LF from the original gets into an identifier.
    for (const QString &id : t.References)
        EXPECT_FALSE(id.contains(QLatin1Char('\r')) || id.contains(QLatin1Char('\n')));
}
