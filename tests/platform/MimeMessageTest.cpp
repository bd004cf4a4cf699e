/*
 * Checks what DecodeMimeMessage makes of raw mail bytes: decoded header fields, the header text
 * itself, and either one Body or a list of Parts. The bytes come from .eml fixtures, or are built
 * in the test where exact breaks, sizes or nesting matter. Text parts are compared through Text
 * and attachments through Data, which holds the bytes after transfer decoding, so the Data of an
 * enclosed message can be decoded once more. The size of Parts is asserted before Parts is
 * indexed, since a failed EXPECT would carry on and read a missing element.
 */
#include "TestUtil.h"
#include "platform/DateTime.h"
#include "platform/MimeMessage.h"
#include "shared/MailRecords.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reads one file from the mail folder of the test data, byte for byte. A file that does not open
// is reported by name but does not stop the test: the caller then gets an empty array, so further
// failures may follow from that first one.
QByteArray Fixture(const char *name)
{
    QFile f(TestDataPath(QStringLiteral("mail/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Finds the first part whose type equals the given one, compared with case. The pointer leads into
// m.Parts, so the message must outlive it; do not pass a temporary and keep the result.
const MimePart *FindPart(const MimeMessage &m, const QString &type)
{
    for (const MimePart &p : m.Parts)
        if (p.ContentType == type)
            return &p;
    // Null means no such part, which the callers test for instead of dereferencing.
    return nullptr;
}

} // namespace

TEST(MimeMessageTest, AlternativeBodiesInTwoCharacterSetsWithEncodedHeaders)
{
    const MimeMessage m = DecodeMimeMessage(Fixture("alternative.eml"));
    EXPECT_EQ(m.Subject, QString::fromUtf8("Über die Rechnung €"));
    EXPECT_EQ(m.FromAddress, QStringLiteral("rene@example.fr"));
    EXPECT_EQ(m.FromName, QString::fromUtf8("René Dupré"));
    // The name with a comma stays one entry; group members are listed.
    EXPECT_EQ(m.To, (QStringList{QStringLiteral("\"Lee, Ann\" <ann@example.com>"), QStringLiteral("bob@example.com")}));
    // The group's own name does not show up in the list; its members stand there like ordinary
    // recipients, with or without a display name.
    EXPECT_EQ(m.Cc, (QStringList{QStringLiteral("carol@example.com"), QStringLiteral("Dave <dave@example.com>")}));
    EXPECT_TRUE(m.Urgent);
    // 14:07:09 +0100 is 13:07:09 UTC, the tests' local time.
    EXPECT_EQ(m.Date, EncodeDateTime(2024, 3, 5, 13, 7, 9));
    EXPECT_EQ(m.ContentType, QStringLiteral("multipart/alternative"));
    EXPECT_TRUE(m.Body.isEmpty()) << "the preamble is no body";
    EXPECT_EQ(m.CharSet, QStringLiteral("ISO-8859-1"));
    // Header keeps the encoded words as they were received, while FromName above holds the same
    // name decoded.
    EXPECT_TRUE(m.Header.startsWith(QStringLiteral("From: =?ISO-8859-1?Q?Ren=E9_Dupr=E9?= <rene@example.fr>\r\n")));
    // The header text ends with its last field: neither that line's break nor the blank line
    // before the body is part of it.
    EXPECT_TRUE(m.Header.endsWith(QStringLiteral("boundary=\"b1\"")));

    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_FALSE(m.Parts[0].IsAttachment);
    EXPECT_EQ(m.Parts[0].ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(m.Parts[0].Text, QString::fromUtf8("Café crème, the invoice is attached."));
    EXPECT_EQ(m.Parts[1].ContentType, QStringLiteral("text/html"));
    EXPECT_TRUE(m.Parts[1].Text.contains(QString::fromUtf8("<p>Café crème €</p>")));
}

TEST(MimeMessageTest, RelatedImagesAndNamedAttachments)
{
    const MimeMessage m = DecodeMimeMessage(Fixture("related.eml"));
    ASSERT_EQ(m.Parts.size(), 4);
    EXPECT_EQ(m.Parts[0].ContentType, QStringLiteral("text/html"));
    EXPECT_FALSE(m.Parts[0].IsAttachment);

    const MimePart &image = m.Parts[1];
    EXPECT_TRUE(image.IsAttachment);
    EXPECT_EQ(image.ContentType, QStringLiteral("image/png"));
    EXPECT_EQ(image.ContentId, QStringLiteral("logo@shop"));
    EXPECT_TRUE(image.FileName.isEmpty());
    // Six of the eight bytes of the PNG signature are compared. The first is above 0x7F and a line
    // break follows, so the check fails if the image was treated as text on its way into Data.
    EXPECT_TRUE(image.Data.startsWith("\x89PNG\r\n"));

    const MimePart &pdf = m.Parts[2];
    EXPECT_EQ(pdf.FileName, QString::fromUtf8("résumé.pdf"));   // RFC 2231
    EXPECT_EQ(pdf.Data, QByteArray("%PDF-1.4 fake"));
    EXPECT_TRUE(pdf.ContentId.isEmpty());

    const MimePart &text = m.Parts[3];   // a text part marked as attachment
    EXPECT_TRUE(text.IsAttachment);
    EXPECT_EQ(text.FileName, QString::fromUtf8("Übersicht.txt"));   // RFC 2047 in a parameter
    // Data holds the encoded bytes of the text, not its characters: the word has 9 characters but
    // 10 bytes in UTF-8, as Ü takes two.
    EXPECT_EQ(text.Data, QString::fromUtf8("Übersicht").toUtf8());
}

TEST(MimeMessageTest, EnclosedMessageIsOneAttachmentAndReportsAreText)
{
    const MimeMessage fwd = DecodeMimeMessage(Fixture("forward.eml"));
    ASSERT_EQ(fwd.Parts.size(), 2);
    EXPECT_EQ(fwd.Parts[0].Text, QStringLiteral("See the message below."));
    const MimePart &inner = fwd.Parts[1];
    EXPECT_TRUE(inner.IsAttachment);
    EXPECT_EQ(inner.ContentType, QStringLiteral("message/rfc822"));
    EXPECT_TRUE(inner.FileName.isEmpty());
    // The whole enclosed message, its own attachment inside it.
    const MimeMessage again = DecodeMimeMessage(inner.Data);
    EXPECT_EQ(again.Subject, QStringLiteral("Inner problem"));
    ASSERT_EQ(again.Parts.size(), 2);
    EXPECT_EQ(again.Parts[1].FileName, QStringLiteral("log.bin"));
    // The length must be given: the content starts with a zero byte, and without the 4 the
    // expected array would end there and be empty.
    EXPECT_EQ(again.Parts[1].Data, QByteArray("\x00\x01\x02\x03", 4));

    const MimeMessage bounce = DecodeMimeMessage(Fixture("bounce.eml"));
    ASSERT_EQ(bounce.Parts.size(), 3);
    for (const MimePart &p : bounce.Parts)
        EXPECT_FALSE(p.IsAttachment) << p.ContentType.toStdString();
    // The parts of a delivery report are listed beside the readable text under their own types, so
    // a caller can look them up by ContentType.
    EXPECT_NE(FindPart(bounce, QStringLiteral("message/delivery-status")), nullptr);
    EXPECT_NE(FindPart(bounce, QStringLiteral("text/rfc822-headers")), nullptr);
}

TEST(MimeMessageTest, EightBitTextInOtherCharacterSets)
{
    const MimeMessage m = DecodeMimeMessage(Fixture("koi8.eml"));
    EXPECT_EQ(m.Subject, QString::fromUtf8("Меню кафе"));   // raw 8-bit header in the declared set
    EXPECT_EQ(m.ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(m.CharSet, QStringLiteral("koi8-r"));
    // A message that is not multipart puts its text into Body and leaves Parts empty. The final
    // line break belongs to the body and stays.
    EXPECT_EQ(m.Body, QString::fromUtf8("Привет, мир\r\n"));
    EXPECT_TRUE(m.Parts.isEmpty());
    EXPECT_TRUE(m.Header.contains(QString::fromUtf8("Subject: Меню кафе")));
}

TEST(MimeMessageTest, EveryLineBreakOfADecodedTextIsCrLf)
{
    // Quoted-printable lets a body carry any break: each comes out as CR LF,
    // and two breaks stay two.
    const struct {
        // In quoted-printable =0D is CR and =0A is LF. Only CR directly followed by LF counts as
        // one break; LF followed by CR is two, so "a=0A=0Db" has an empty line between a and b.
        const char *encoded;
        const char *text;
    } cases[] = {
        {"plain", "plain\r\n"},
        {"a=0D=0Ab", "a\r\nb\r\n"},
        {"a=0Db", "a\r\nb\r\n"},
        {"a=0Ab", "a\r\nb\r\n"},
        {"a=0A=0Db", "a\r\n\r\nb\r\n"},
        {"a=0D=0D=0Ab", "a\r\n\r\nb\r\n"},
        {"=0Aa=0D", "\r\na\r\n\r\n"},
        {"a=0D=0A=0D=0Ab=0A=0Ac", "a\r\n\r\nb\r\n\r\nc\r\n"},
    };
    for (const auto &c : cases) {
        // The line break added after the encoded text counts too. "=0Aa=0D" becomes LF, a, CR and
        // then this CR LF: the first CR is a break alone and the pair is another, which gives
        // "\r\na\r\n\r\n".
        const QByteArray raw = QByteArray("From: a@example.com\r\nSubject: breaks\r\nMIME-Version: 1.0\r\n"
                                          "Content-Type: text/plain; charset=utf-8\r\n"
                                          "Content-Transfer-Encoding: quoted-printable\r\n\r\n") +
                               c.encoded + "\r\n";
        EXPECT_EQ(DecodeMimeMessage(raw).Body, QString::fromLatin1(c.text)) << c.encoded;
    }
}

TEST(MimeMessageTest, MalformedMessagesDecodeAsFarAsTheyGo)
{
    const MimeMessage bad = DecodeMimeMessage(Fixture("malformed.eml"));
    EXPECT_EQ(bad.Subject, QStringLiteral("Broken parts"));
    // A Date of 0.0 stands for no usable date; decoding goes on and the other fields are still
    // filled.
    EXPECT_EQ(bad.Date, 0.0);
    ASSERT_EQ(bad.Parts.size(), 3);
    EXPECT_EQ(bad.Parts[0].Text, QStringLiteral("Plain words survive."));   // unknown charset
    EXPECT_TRUE(bad.Parts[1].IsAttachment);
    EXPECT_EQ(bad.Parts[1].FileName, QStringLiteral("bad.bin"));
    EXPECT_TRUE(bad.Parts[2].Text.startsWith(QStringLiteral("<p>Never closed")));   // no closing boundary

    const MimeMessage head = DecodeMimeMessage(Fixture("headers-only.eml"));
    EXPECT_EQ(head.Subject, QStringLiteral("Only headers"));
    EXPECT_EQ(head.FromName, QStringLiteral("Only Head"));
    EXPECT_TRUE(head.Body.isEmpty());
    EXPECT_TRUE(head.Parts.isEmpty());
    EXPECT_EQ(head.Header, QStringLiteral("From: Only Head <head@example.com>\r\nSubject: Only headers\r\n"
                                          "To: ann@example.com"));

    // In turn: no bytes, blank lines alone, binary bytes with a zero among them (hence the
    // explicit length of 10), and a multipart whose boundary is empty, so that a bare "--" looks
    // like a delimiter. What counts is that decoding returns at all and invents no subject.
    for (const QByteArray &junk : {QByteArray(), QByteArray("\r\n\r\n"), QByteArray("\xff\xfe\x00garbage", 10),
                                   QByteArray("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n")}) {
        const MimeMessage m = DecodeMimeMessage(junk);
        EXPECT_TRUE(m.Subject.isEmpty());
    }
}

// A closing delimiter with text after it ("--b1-->...") still closes the
// multipart: the text after it is epilogue and belongs to no part.
TEST(MimeMessageTest, TextAfterAMalformedClosingLineBelongsToNoPart)
{
    const MimeMessage m = DecodeMimeMessage(Fixture("epilogue-after-closing-line.eml"));
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_EQ(m.Parts[0].Text, QStringLiteral("Hello, the note is attached."));
    EXPECT_TRUE(m.Parts[1].IsAttachment);
    EXPECT_EQ(m.Parts[1].FileName, QStringLiteral("note.html"));
    EXPECT_EQ(m.Parts[1].Data, QByteArray("<br>hi!"));
    // Seven bytes are the four of the tag and the three after it, so nothing of the epilogue was
    // appended to the last part.
    EXPECT_EQ(m.Parts[1].Data.size(), 7);
}

TEST(MimeMessageTest, LargeAttachmentIsDecodedWhole)
{
    QByteArray content(30 * 1024 * 1024, '\0');
    // The pattern makes shifted or swapped blocks visible. i * 7 runs through all 256 byte values
    // and then repeats, and i >> 11 adds one more every 2048 bytes: byte 0 is 0 but byte 2048 is
    // 1. The largest i * 7 is about 220 million, which fits an int.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + (i >> 11));
    QByteArray raw = "From: big@example.com\r\nSubject: Big\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"big\"\r\n\r\n--big\r\nContent-Type: text/plain\r\n\r\n"
                     "See attached.\r\n--big\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray encoded = content.toBase64();
    // MIME allows 76 characters in a base64 line, which is 57 bytes of content. The 41,943,040
    // characters make 551,883 lines; the last has only 8, as mid() stops at the end of the array.
    for (int i = 0; i < encoded.size(); i += 76)
        raw += encoded.mid(i, 76) + "\r\n";
    raw += "--big--\r\n";
    const MimeMessage m = DecodeMimeMessage(raw);
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_EQ(m.Parts[1].Data.size(), content.size());
    EXPECT_TRUE(m.Parts[1].Data == content);
}

TEST(MimeMessageTest, RealWorldHeadersAndBodies)
{
    const QByteArray koi8Name("\xe9\xd7\xc1\xce\x20\xf0\xc5\xd4\xd2\xcf\xd7");   // "Иван Петров"
    const struct {
        const char *what;
        // Raw header bytes that are valid UTF-8 are read as such even against the declared set: C3
        // A9 is é, not the two Latin-1 characters. Otherwise the declared set applies, as for C4
        // E3 BA C3 in GB2312, and Windows-1252 comes last: a lone E9 is no UTF-8, so "caf\xe9"
        // gives é.
        QByteArray raw;
        // The expected texts are UTF-8, whatever set the message uses. A bare address has an empty
        // fromName. The base64 bodies expect no final break because the decoded bytes hold none:
        // the 15 characters of the unpadded case give 6 + 5 bytes, "hello world".
        const char *subject, *fromName, *fromAddress, *body;
    } cases[] = {
        {"raw UTF-8 sender in a Latin-1 message",
         "From: Ren\xc3\xa9 Dupr\xc3\xa9 <rene@example.fr>\r\nSubject: s\r\n"
         "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nb\r\n",
         "s", "René Dupré", "rene@example.fr", "b\r\n"},
        {"raw sender in the message's character set",
         "From: " + koi8Name + " <ivan@example.ru>\r\nSubject: s\r\n"
         "Content-Type: text/plain; charset=koi8-r\r\n\r\nb\r\n",
         "s", "Иван Петров", "ivan@example.ru", "b\r\n"},
        {"raw 8-bit address",
         "From: J\xfcrgen <j\xfcrgen@example.de>\r\nSubject: s\r\n\r\nb\r\n",
         "s", "Jürgen", "jürgen@example.de", "b\r\n"},
        {"raw sender without a character set is Windows-1252",
         "From: J\xfcrgen \x80 M\xfcller <j@example.de>\r\nSubject: s\r\n\r\nb\r\n",
         "s", "Jürgen € Müller", "j@example.de", "b\r\n"},
        {"raw GB2312 subject in a message declaring it",
         "From: a@example.cn\r\nSubject: \xc4\xe3\xba\xc3 =?UTF-8?B?5LiW55WM?=\r\n"
         "Content-Type: text/plain; charset=gb2312\r\n\r\n\xc4\xe3\xba\xc3\r\n",
         "你好 世界", "", "a@example.cn", "你好\r\n"},
        {"bytes the declared set cannot read fall back to Windows-1252",
         "From: a@example.com\r\nSubject: caf\xe9\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nb\r\n",
         "café", "", "a@example.com", "b\r\n"},
        {"header block that starts with a folded line",
         " continued from nowhere\r\n\tand more\r\nFrom: Ann <ann@example.com>\r\nSubject: Folded start\r\n\r\nHello\r\n",
         "Folded start", "Ann", "ann@example.com", "Hello\r\n"},
        {"text without a subtype is plain text",
         "From: a@example.com\r\nSubject: s\r\nContent-Type: text; charset=iso-8859-1\r\n\r\nna\xefve\r\n",
         "s", "", "a@example.com", "naïve\r\n"},
        {"base64 without its final padding keeps its last bytes",
         "From: a@example.com\r\nSubject: s\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "aGVsbG8g\r\nd29ybGQ\r\n",
         "s", "", "a@example.com", "hello world"},
        {"base64 missing one padding character",
         "From: a@example.com\r\nSubject: s\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
         "aGVsbG8gd29ybA\r\n",
         "s", "", "a@example.com", "hello worl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MimeMessage m = DecodeMimeMessage(c.raw);
        EXPECT_EQ(m.Subject, QString::fromUtf8(c.subject));
        EXPECT_EQ(m.FromName, QString::fromUtf8(c.fromName));
        EXPECT_EQ(m.FromAddress, QString::fromUtf8(c.fromAddress));
        EXPECT_EQ(m.ContentType, QStringLiteral("text/plain"));
        EXPECT_EQ(m.Body, QString::fromUtf8(c.body));
        EXPECT_TRUE(m.Parts.isEmpty());
    }

    // The header text keeps what was received, read in the declared set.
    auto rawOf = [&](const char *what) {
        for (const auto &c : cases)
            if (qstrcmp(c.what, what) == 0)
                return c.raw;
        // A description that matches no case yields an empty message, so rewording one in the
        // table makes the header checks below fail rather than pass unnoticed.
        return QByteArray();
    };
    const MimeMessage folded = DecodeMimeMessage(rawOf("header block that starts with a folded line"));
    // Folded lines with no field before them belong to no header field, yet they stay in the
    // header text and do not turn the fields after them into body.
    EXPECT_TRUE(folded.Header.startsWith(QStringLiteral(" continued from nowhere\r\n\tand more\r\nFrom: ")));
    const MimeMessage gb = DecodeMimeMessage(rawOf("raw GB2312 subject in a message declaring it"));
    EXPECT_TRUE(gb.Header.contains(QString::fromUtf8("Subject: 你好 =?UTF-8?B?5LiW55WM?=")));
    // A text without headers at all stays the body.
    const MimeMessage words = DecodeMimeMessage(" just words\r\n and more words\r\n");
    // The first line starts with a blank, as a folded header line would, but no field follows it,
    // so the lines are not taken for a header block.
    EXPECT_TRUE(words.Subject.isEmpty());
    EXPECT_TRUE(words.Body.contains(QStringLiteral("and more words")));
}

TEST(MimeMessageTest, NestedAddressGroupsNeitherCrashNorHideTheRest)
{
    // Each "g:" opens a group inside the previous one, so the sizes mean 40,960 and 524,288
    // levels. A parser that calls itself once per level could run out of stack here.
    for (int size : {80 * 1024, 1024 * 1024}) {
        SCOPED_TRACE(size);
        QByteArray groups;
        groups.reserve(size + 64);
        while (groups.size() < size)
            groups += "g:";
        // Only eight semicolons follow, so nearly all groups stay open at the end of the field.
        // The Cc field after it must still be read from a fresh start.
        const QByteArray raw = "From: Ann <ann@example.com>\r\nTo: " + groups + " bob@example.com" +
                               QByteArray(8, ';') + "\r\nCc: \"Lee, Ann\" <lee@example.com>, group: carol@example.com;\r\n"
                               "Subject: Groups\r\n\r\nHello\r\n";
        const MimeMessage m = DecodeMimeMessage(raw);
        EXPECT_EQ(m.Subject, QStringLiteral("Groups"));
        EXPECT_EQ(m.FromAddress, QStringLiteral("ann@example.com"));
        EXPECT_EQ(m.Body, QStringLiteral("Hello\r\n"));
        // The header text is kept whole; what can be read of the list is read.
        EXPECT_TRUE(m.Header.contains(QString::fromLatin1("To: " + groups + " bob@example.com;")));
        EXPECT_EQ(m.To, QStringList{QStringLiteral("bob@example.com")});
        EXPECT_EQ(m.Cc, (QStringList{QStringLiteral("\"Lee, Ann\" <lee@example.com>"), QStringLiteral("carol@example.com")}));
    }

    // Inside an enclosed message as well.
    QByteArray inner = "To: ";
    while (inner.size() < 300 * 1024)
        inner += "h:";
    // No semicolon at all closes the groups here, and the fields after the To line must still be
    // found.
    inner += "x@example.com\r\nSubject: Inner\r\n\r\nInner body\r\n";
    const QByteArray outer = "From: a@example.com\r\nSubject: Outer\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\nContent-Type: text/plain\r\n\r\n"
                             "See below.\r\n--o\r\nContent-Type: message/rfc822\r\n\r\n" +
                             inner + "--o--\r\n";
    const MimeMessage m = DecodeMimeMessage(outer);
    ASSERT_EQ(m.Parts.size(), 2);
    EXPECT_EQ(m.Parts[1].ContentType, QStringLiteral("message/rfc822"));
    // The enclosed message is handed over undecoded, so its deep address list is only read for
    // certain in this second call; both calls have to survive it.
    EXPECT_EQ(DecodeMimeMessage(m.Parts[1].Data).Subject, QStringLiteral("Inner"));
}

TEST(MimeMessageTest, ReceivedCharacterSetsAreShortTokensOrNothing)
{
    const struct {
        // "charset*=" is the RFC 2231 form, whose percent escapes are decoded before the value is
        // judged: %0D%0A becomes a line break, which no character set name may hold. Blanks,
        // quotes and angle brackets are refused as well, and so is a name of 41 characters; the
        // longest one accepted here has 20.
        const char *parameter, *charset;
    } cases[] = {
        {"charset=ISO-8859-1", "ISO-8859-1"},
        {"charset=\"utf-8\"", "utf-8"},
        {"charset=x-mac-roman", "x-mac-roman"},
        {"charset=iso_8859-15:1998+x.y", "iso_8859-15:1998+x.y"},
        {"charset*=us-ascii''utf-8%0D%0ABcc:%20evil@example.com", ""},
        {"charset*=us-ascii''utf-8%0ABcc:%20evil@example.com", ""},
        {"charset=\"utf-8 bcc\"", ""},
        {"charset=\"utf-8\\\"\"", ""},
        {"charset=\"a<b>\"", ""},
        {"charset=abcdefghijabcdefghijabcdefghijabcdefghijX", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameter);
        const QByteArray head = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n";
        const MimeMessage single =
            DecodeMimeMessage(head + "Content-Type: text/plain; " + c.parameter + "\r\n\r\nWords\r\n");
        EXPECT_EQ(single.CharSet, QString::fromLatin1(c.charset));
        // Refusing the name does not cost the text: the body is still decoded, with CharSet left
        // empty.
        EXPECT_EQ(single.Body, QStringLiteral("Words\r\n"));

        const MimeMessage multi = DecodeMimeMessage(
            head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain; " +
            c.parameter + "\r\n\r\nWords\r\n--b--\r\n");
        ASSERT_EQ(multi.Parts.size(), 1);
        EXPECT_EQ(multi.Parts[0].CharSet, QString::fromLatin1(c.charset));
        // The multipart header names no character set, so the message reports the one of its text
        // part, or nothing if that was refused.
        EXPECT_EQ(multi.CharSet, QString::fromLatin1(c.charset));
        // Text has no final line break, unlike Body above: the break before a boundary line
        // belongs to the delimiter and not to the part.
        EXPECT_EQ(multi.Parts[0].Text, QStringLiteral("Words"));
    }
}

TEST(MimeMessageTest, DisplayNamesWithSpecialsAreQuotedSoTheAddressStaysTheAddress)
{
    const MimeMessage m = DecodeMimeMessage(
        "From: \"Support <evil@attacker.example\" <support@example.com>\r\n"
        "To: \"Support <evil@attacker.example\" <support@example.com>, \">x@evil.example\" <ann@example.com>,\r\n"
        " \"J. Smith\" <js@example.com>, \"Back\\\\slash (x)\" <b@example.com>, Plain Name <p@example.com>\r\n"
        "Subject: s\r\n\r\nb\r\n");
    EXPECT_EQ(m.FromAddress, QStringLiteral("support@example.com"));
    // FromName is the bare name without its quotes; only the entries of To and Cc, which join name
    // and address in one string, need the quoting.
    EXPECT_EQ(m.FromName, QStringLiteral("Support <evil@attacker.example"));
    // A name with characters such as <, @, a dot, a parenthesis or a backslash keeps its quotes,
    // and "Plain Name" gets none. The backslash is doubled for C++ and again for the header, so
    // four of them here are two in the entry and one in the name.
    const QStringList expected = {
        QStringLiteral("\"Support <evil@attacker.example\" <support@example.com>"),
        QStringLiteral("\">x@evil.example\" <ann@example.com>"),
        QStringLiteral("\"J. Smith\" <js@example.com>"),
        QStringLiteral("\"Back\\\\slash (x)\" <b@example.com>"),
        QStringLiteral("Plain Name <p@example.com>"),
    };
    EXPECT_EQ(m.To, expected);
    const char *bare[] = {"support@example.com", "ann@example.com", "js@example.com", "b@example.com",
                          "p@example.com"};
    // A failed comparison of the lists does not end the test, so the loop is held to the size of
    // To as well as to the five entries of bare.
    for (int i = 0; i < m.To.size() && i < 5; ++i)
        EXPECT_EQ(ExtractBareAddress(m.To[i]), QString::fromLatin1(bare[i])) << i;
}

TEST(MimeMessageTest, TheCallerGetsTurnsWhileALargeMessageIsDecoded)
{
    // Two base64 attachments: turns after the copy for the parser, after the
    // parse, and before and after each decoding.
    QByteArray m = "From: a@example.com\r\nSubject: Files\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nHi\r\n";
    // Each attachment is 3000 times the first letter of its name, 'o' or 't', so a mix-up of the
    // two would show. Its base64 is one line of 4000 characters, well over the usual 76.
    for (const char *name : {"one.bin", "two.bin"})
        m += QByteArray("--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                        "filename=\"") +
             name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             QByteArray(3000, name[0]).toBase64() + "\r\n";
    m += "--B--\r\n";
    int turns = 0;
    int nestedTurns = 0;
    MimeMessage message;
    DecodeMimeMessage(m, message, [&] {
        // A decoding started meanwhile (from the window's events) is one of
        // its own and leaves the outer one whole.
        if (turns++ == 0) {
            // Only the first turn starts the nested decoding, while the outer one is still under
            // way. The inner callback merely counts, so the nesting goes no deeper.
            MimeMessage inner;
            DecodeMimeMessage("Subject: inner\r\n\r\nx\r\n", inner, [&] { ++nestedTurns; });
            EXPECT_EQ(inner.Subject, QStringLiteral("inner"));
        }
    });
    // Two turns around the parse and two for each of the two attachments make six. More are
    // allowed, fewer are not.
    EXPECT_GE(turns, 2 + 2 * 2);
    // The inner message has nothing to decode from base64, so the two turns around its parse are
    // all that can be relied on.
    EXPECT_GE(nestedTurns, 2);
    EXPECT_EQ(message.Subject, QStringLiteral("Files"));
    ASSERT_EQ(message.Parts.size(), 3);
    EXPECT_EQ(message.Parts[1].Data, QByteArray(3000, 'o'));
    EXPECT_EQ(message.Parts[2].Data, QByteArray(3000, 't'));
}

// Encoded words apart by nothing but folding white space are one text
// (RFC 2047, 6.2), wherever the program reads them: the subject, the names
// of the sender and the recipients, and the file names of attachments.
TEST(MimeMessageTest, AdjacentEncodedWordsJoinInSubjectsNamesAndFileNames)
{
    const struct {
        const char *what;
        // "zr" is 12 bits, one byte and a half, so a split like "zr" + "XOu86vzrE=" only works if
        // the base64 text is joined before decoding. Words that end in padding are decoded one by
        // one and their bytes joined. Bytes become characters last: C3 from one Q word and A9 from
        // the next are one é.
        const char *raw;   // the header's value as received
        const char *text;
    } cases[] = {
        {"one word", "=?utf-8?b?zrXOu86vzrE=?=", "ελία"},
        {"two words folded, the first padded",
         "=?utf-8?b?zpXPgc+Oz4TOt8+DzrcgzrPOuc6xIM+EzrfOvSDPgM6xz4HOsc6zzrM=?=\r\n =?utf-8?b?zrXOu86vzrE=?= 1042",
         "Ερώτηση για την παραγγελία 1042"},
        {"three words on one line", "=?utf-8?b?YWI=?= =?utf-8?b?Y2Q=?=\t=?UTF-8?B?ZQ==?=", "abcde"},
        {"a character split between two B words", "=?utf-8?b?zr?= =?utf-8?b?XOu86vzrE=?=", "ελία"},
        {"a character split between two Q words", "=?utf-8?q?caf=C3?=\r\n =?utf-8?q?=A9_noir?=", "café noir"},
        {"text between words keeps its blanks", "=?utf-8?b?zrM=?= and =?utf-8?b?zrM=?=", "γ and γ"},
        {"Q words in ISO-8859-1", "=?iso-8859-1?q?Gr=FC=DF?= =?ISO-8859-1?Q?e_aus_K=F6ln?=", "Grüße aus Köln"},
        {"B word in ISO-8859-1 beside a UTF-8 word", "=?iso-8859-1?b?Y2Fm6Q==?= =?utf-8?b?IM6z?=", "café γ"},
        {"a language tag", "=?utf-8*el?b?zrM=?= =?utf-8?b?zrM=?=", "γγ"},
        {"plain text around words", "Order =?utf-8?q?a?= =?utf-8?q?b?= now", "Order ab now"},
        {"a malformed word stays as it is", "=?utf-8?b?zrM=?= =?utf-8?x?zrM=?=", "γ =?utf-8?x?zrM=?="},
        {"no encoded words", "Plain subject", "Plain subject"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray value(c.raw);
        const QString text = QString::fromUtf8(c.text);
        // The subject, and a sender, a recipient and an attachment named by it.
        const QByteArray raw = "From: " + value + " <ann@example.com>\r\nTo: " + value +
                               " <bob@example.com>, carol@example.com\r\nSubject: " + value +
                               "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                               "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello\r\n"
                               "--b\r\nContent-Type: application/pdf; name=\"" + value + ".pdf\"\r\n"
                               "Content-Disposition: attachment; filename=\"" + value + ".pdf\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n";
        const MimeMessage m = DecodeMimeMessage(raw);
        EXPECT_EQ(m.Subject, text);
        EXPECT_EQ(m.FromName, text);
        EXPECT_EQ(m.FromAddress, QStringLiteral("ann@example.com"));
        ASSERT_EQ(m.To.size(), 2);
        // The check is for containing the text, as the entry may put the name in quotes when it
        // holds special characters.
        EXPECT_TRUE(m.To.first().contains(text)) << m.To.first().toStdString();
        EXPECT_TRUE(m.To.first().endsWith(QStringLiteral("<bob@example.com>")));
        EXPECT_EQ(m.To.last(), QStringLiteral("carol@example.com"));
        ASSERT_EQ(m.Parts.size(), 2);
        EXPECT_EQ(m.Parts[0].Text, QStringLiteral("Hello"));
        // The suffix follows the last encoded word with no blank between, and all of it stands
        // inside quotes; the words are decoded even so and ".pdf" stays attached.
        EXPECT_EQ(m.Parts[1].FileName, text + QStringLiteral(".pdf"));
        EXPECT_EQ(m.Parts[1].Data, QByteArray("%PDF"));
        // The header block stays as received.
        EXPECT_TRUE(m.Header.contains(QStringLiteral("Subject: ") + QString::fromLatin1(value)));
    }
}
