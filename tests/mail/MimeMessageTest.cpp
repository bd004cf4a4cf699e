/*
 * Decodes whole raw mail messages with DecodeMimeMessage and checks the headers, body text and
 * parts that come out. Most messages are fixture files read as bytes; the junk inputs and the very
 * large message are built in memory. The multipart messages are checked through their Parts, while
 * a plain one has its text in Body and no parts. An enclosed message comes back as the bytes of
 * one part, which can be passed to the decoder again.
 */
#include "TestUtil.h"
#include "platform/DateTime.h"
#include "platform/MimeMessage.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened is reported but does not stop the test: the caller goes on with an
// empty array. ASSERT_TRUE cannot be used here, since it needs a function that returns void.
QByteArray Fixture(const char *name)
{
    QFile f(TestDataPath(QStringLiteral("mail/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Returns the first part of exactly this type, compared with case, or nullptr. The pointer goes
// into m.Parts, so it is good only while the message lives and its parts are not changed.
const TMimePart *FindPart(const TMimeMessage &m, const QString &type)
{
    for (const TMimePart &p : m.Parts)
        if (p.ContentType == type)
            return &p;
    return nullptr;
}

} // namespace

TEST(MimeMessageTest, AlternativeBodiesInTwoCharacterSetsWithEncodedHeaders)
{
    const TMimeMessage m = DecodeMimeMessage(Fixture("alternative.eml"));
    EXPECT_EQ(m.Subject, QString::fromUtf8("Über die Rechnung €"));
    EXPECT_EQ(m.FromAddress, QStringLiteral("rene@example.fr"));
    EXPECT_EQ(m.FromName, QString::fromUtf8("René Dupré"));
    // The name with a comma stays one entry; group members are listed.
    EXPECT_EQ(m.To, (QStringList{QStringLiteral("\"Lee, Ann\" <ann@example.com>"), QStringLiteral("bob@example.com")}));
    EXPECT_EQ(m.Cc, (QStringList{QStringLiteral("carol@example.com"), QStringLiteral("Dave <dave@example.com>")}));
    EXPECT_TRUE(m.Urgent);
    // 14:07:09 +0100 is 13:07:09 UTC, the tests' local time.
    EXPECT_EQ(m.Date, EncodeDateTime(2024, 3, 5, 13, 7, 9));
    EXPECT_EQ(m.ContentType, QStringLiteral("multipart/alternative"));
    EXPECT_TRUE(m.Body.isEmpty()) << "the preamble is no body";
    EXPECT_EQ(m.CharSet, QStringLiteral("ISO-8859-1"));
    // Header keeps encoded words as they were sent, while FromName above is decoded: in the Q
    // encoding =E9 is é and the underscore is a space, which gives "René Dupré".
    EXPECT_TRUE(m.Header.startsWith(QStringLiteral("From: =?ISO-8859-1?Q?Ren=E9_Dupr=E9?= <rene@example.fr>\r\n")));
    // The header text stops at its last field, without the line break that ends it.
    EXPECT_TRUE(m.Header.endsWith(QStringLiteral("boundary=\"b1\"")));

    // Stops the test on a wrong count, because the lines below index into Parts.
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_FALSE(m.Parts[0].IsAttachment);
    EXPECT_EQ(m.Parts[0].ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(m.Parts[0].Text, QString::fromUtf8("Café crème, the invoice is attached."));
    EXPECT_EQ(m.Parts[1].ContentType, QStringLiteral("text/html"));
    // ISO-8859-1 has no euro sign, so this part must be decoded with a character set of its own.
    EXPECT_TRUE(m.Parts[1].Text.contains(QString::fromUtf8("<p>Café crème €</p>")));
}

TEST(MimeMessageTest, RelatedImagesAndNamedAttachments)
{
    const TMimeMessage m = DecodeMimeMessage(Fixture("related.eml"));
    ASSERT_EQ(m.Parts.size(), 4);
    EXPECT_EQ(m.Parts[0].ContentType, QStringLiteral("text/html"));
    EXPECT_FALSE(m.Parts[0].IsAttachment);

    const TMimePart &image = m.Parts[1];
    EXPECT_TRUE(image.IsAttachment);
    EXPECT_EQ(image.ContentType, QStringLiteral("image/png"));
    // The ID is stored without the angle brackets that a Content-ID field puts round it.
    EXPECT_EQ(image.ContentId, QStringLiteral("logo@shop"));
    // An image without a name still counts as an attachment, so code that shows or saves
    // attachments has to cope with an empty FileName.
    EXPECT_TRUE(image.FileName.isEmpty());
    EXPECT_TRUE(image.Data.startsWith("\x89PNG\r\n"));

    const TMimePart &pdf = m.Parts[2];
    EXPECT_EQ(pdf.FileName, QString::fromUtf8("résumé.pdf"));   // RFC 2231
    EXPECT_EQ(pdf.Data, QByteArray("%PDF-1.4 fake"));
    EXPECT_TRUE(pdf.ContentId.isEmpty());

    const TMimePart &text = m.Parts[3];   // a text part marked as attachment
    EXPECT_TRUE(text.IsAttachment);
    EXPECT_EQ(text.FileName, QString::fromUtf8("Übersicht.txt"));   // RFC 2047 in a parameter
    // Data of a text attachment is expected as UTF-8: the 9 letters make 10 bytes, since Ü takes
    // two.
    EXPECT_EQ(text.Data, QString::fromUtf8("Übersicht").toUtf8());
}

TEST(MimeMessageTest, EnclosedMessageIsOneAttachmentAndReportsAreText)
{
    const TMimeMessage fwd = DecodeMimeMessage(Fixture("forward.eml"));
    ASSERT_EQ(fwd.Parts.size(), 2);
    EXPECT_EQ(fwd.Parts[0].Text, QStringLiteral("See the message below."));
    const TMimePart &inner = fwd.Parts[1];
    EXPECT_TRUE(inner.IsAttachment);
    EXPECT_EQ(inner.ContentType, QStringLiteral("message/rfc822"));
    EXPECT_TRUE(inner.FileName.isEmpty());
    // The whole enclosed message, its own attachment inside it.
    const TMimeMessage again = DecodeMimeMessage(inner.Data);
    EXPECT_EQ(again.Subject, QStringLiteral("Inner problem"));
    ASSERT_EQ(again.Parts.size(), 2);
    EXPECT_EQ(again.Parts[1].FileName, QStringLiteral("log.bin"));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would already end.
    EXPECT_EQ(again.Parts[1].Data, QByteArray("\x00\x01\x02\x03", 4));

    const TMimeMessage bounce = DecodeMimeMessage(Fixture("bounce.eml"));
    ASSERT_EQ(bounce.Parts.size(), 3);
    // The parts of a report count as text to read, even message/delivery-status; the
    // message/rfc822 part above is an attachment.
    for (const TMimePart &p : bounce.Parts)
        EXPECT_FALSE(p.IsAttachment) << p.ContentType.toStdString();
    EXPECT_NE(FindPart(bounce, QStringLiteral("message/delivery-status")), nullptr);
    EXPECT_NE(FindPart(bounce, QStringLiteral("text/rfc822-headers")), nullptr);
}

TEST(MimeMessageTest, EightBitTextInOtherCharacterSets)
{
    const TMimeMessage m = DecodeMimeMessage(Fixture("koi8.eml"));
    // The body's character set must not be used for the header: the byte E9 is é in Windows-1252
    // but И in KOI8-R.
    EXPECT_EQ(m.Subject, QString::fromUtf8("Café menu"));   // raw 8-bit header read as Windows-1252
    EXPECT_EQ(m.ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(m.CharSet, QStringLiteral("koi8-r"));
    EXPECT_EQ(m.Body, QString::fromUtf8("Привет, мир\r\n"));
    EXPECT_TRUE(m.Parts.isEmpty());
    EXPECT_TRUE(m.Header.contains(QString::fromUtf8("Subject: Café menu")));
}

TEST(MimeMessageTest, MalformedMessagesDecodeAsFarAsTheyGo)
{
    const TMimeMessage bad = DecodeMimeMessage(Fixture("malformed.eml"));
    EXPECT_EQ(bad.Subject, QStringLiteral("Broken parts"));
    // 0.0 is the value for a message from which no date could be read.
    EXPECT_EQ(bad.Date, 0.0);
    ASSERT_EQ(bad.Parts.size(), 3);
    EXPECT_EQ(bad.Parts[0].Text, QStringLiteral("Plain words survive."));   // unknown charset
    EXPECT_TRUE(bad.Parts[1].IsAttachment);
    EXPECT_EQ(bad.Parts[1].FileName, QStringLiteral("bad.bin"));
    EXPECT_TRUE(bad.Parts[2].Text.startsWith(QStringLiteral("<p>Never closed")));   // no closing boundary

    const TMimeMessage head = DecodeMimeMessage(Fixture("headers-only.eml"));
    EXPECT_EQ(head.Subject, QStringLiteral("Only headers"));
    EXPECT_EQ(head.FromName, QStringLiteral("Only Head"));
    EXPECT_TRUE(head.Body.isEmpty());
    EXPECT_TRUE(head.Parts.isEmpty());
    EXPECT_EQ(head.Header, QStringLiteral("From: Only Head <head@example.com>\r\nSubject: Only headers\r\n"
                                          "To: ann@example.com"));

    // Nothing at all, blank lines only, bytes with a zero among them (hence the length of 10), and
    // a multipart whose boundary is empty, so that a bare "--" line could pass for a delimiter.
    // The decoder has to return from each with no subject.
    for (const QByteArray &junk : {QByteArray(), QByteArray("\r\n\r\n"), QByteArray("\xff\xfe\x00garbage", 10),
                                   QByteArray("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n")}) {
        const TMimeMessage m = DecodeMimeMessage(junk);
        EXPECT_TRUE(m.Subject.isEmpty());
    }
}

TEST(MimeMessageTest, LargeAttachmentIsDecodedWhole)
{
    // 30 MiB is 31457280 bytes, a multiple of 3, so the base64 text is 41943040 characters without
    // padding.
    QByteArray content(30 * 1024 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes; the shifted term adds one every 2048 bytes, so a block
    // that is lost or swapped with its neighbour shows up in the comparison.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + (i >> 11));
    QByteArray raw = "From: big@example.com\r\nSubject: Big\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"big\"\r\n\r\n--big\r\nContent-Type: text/plain\r\n\r\n"
                     "See attached.\r\n--big\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray encoded = content.toBase64();
    // 76 characters is the longest base64 line MIME allows. mid() stops at the end of the data, so
    // the last line holds just the 8 characters left over.
    for (int i = 0; i < encoded.size(); i += 76)
        raw += encoded.mid(i, 76) + "\r\n";
    raw += "--big--\r\n";
    const TMimeMessage m = DecodeMimeMessage(raw);
    ASSERT_EQ(m.Parts.size(), 2);
    // Compared apart from the content, so that a shortened attachment shows as two different
    // sizes.
    EXPECT_EQ(m.Parts[1].Data.size(), content.size());
    EXPECT_TRUE(m.Parts[1].Data == content);
}
