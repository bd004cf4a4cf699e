#include "SendTestSupport.h"
#include "FixedClock.h"
#include "TestUtil.h"
#include "platform/MessageThreading.h"
#include "platform/MimeComposer.h"
#include "platform/MimeMessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MimeComposerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = Write(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(3000, '\x9c'));
        png = Write(QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(500, '\x01'));
        bin = Write(QStringLiteral("data.bin"), QByteArray("\x00\x01\x02\xff", 4));
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }

    static MimeMessageSpec Basic()
    {
        MimeMessageSpec spec;
        spec.From = MimeMailbox{QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com")};
        spec.To << MimeMailbox{QStringLiteral("Bob"), QStringLiteral("bob@example.org")};
        spec.Subject = QStringLiteral("Your order");
        spec.Body = QStringLiteral("Hello Bob,\r\nthanks.");
        return spec;
    }

    static QByteArray ComposedBytes(const MimeMessageSpec &spec)
    {
        QByteArray data;
        QString error;
        EXPECT_TRUE(ComposeMimeMessage(spec, data, error)) << error.toStdString();
        return data;
    }

    static ParsedMessage Compose(const MimeMessageSpec &spec)
    {
        QByteArray data;
        QString error;
        EXPECT_TRUE(ComposeMimeMessage(spec, data, error)) << error.toStdString();
        EXPECT_TRUE(WireLinesValid(data) || spec.UnixLineEnds);
        const ParsedMessage parsed = ParseMessage(data);
        EXPECT_TRUE(parsed.ok);
        return parsed;
    }

    QTemporaryDir dir;
    QString pdf, png, bin;
    FixedClock clock{2024, 3, 5, 14, 7, 9};
};

TEST_F(MimeComposerTest, BodyStructureFollowsFormatAndAttachments)
{
    struct Case {
        const char *name;
        bool html;
        bool alwaysMultipart;
        bool attach;
        bool embed;
        const char *shape;
    } cases[] = {
        {"plain", false, false, false, false, "text/plain"},
        {"html alone", true, false, false, false, "text/html"},
        {"html always multipart", true, true, false, false, "multipart/alternative(text/plain,text/html)"},
        {"html with attachment", true, false, true, false,
         "multipart/mixed(multipart/alternative(text/plain,text/html),application/pdf)"},
        {"html with embedded image", true, false, false, true,
         "multipart/alternative(text/plain,multipart/related(text/html,image/png))"},
        {"html with both", true, false, true, true,
         "multipart/mixed(multipart/alternative(text/plain,multipart/related(text/html,image/png)),application/pdf)"},
        {"plain with attachment", false, false, true, false, "multipart/mixed(text/plain,application/pdf)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MimeMessageSpec spec = Basic();
        spec.Html = c.html;
        if (c.html) {
            spec.Body = QStringLiteral("<html><body><p>Hello</p><img src=\"cid:logo1\"></body></html>");
            spec.PlainTextBody = QStringLiteral("Hello");
        }
        spec.AlwaysMultipartHtml = c.alwaysMultipart;
        if (c.attach)
            spec.Attachments << MimeAttachment{pdf, false, QString()};
        if (c.embed)
            spec.Attachments << MimeAttachment{png, true, QStringLiteral("logo1")};
        const ParsedMessage m = Compose(spec);
        EXPECT_EQ(m.body.Shape(), QString::fromLatin1(c.shape));
    }
}

TEST_F(MimeComposerTest, AttachmentsAndEmbeddedImagesCarryTheirBytesNamesAndIds)
{
    MimeMessageSpec spec = Basic();
    spec.Html = true;
    spec.Body = QStringLiteral("<p>Logo: <img src=\"cid:logo1\"> <img src=\"cid:logo.png\"></p>");
    spec.PlainTextBody.clear();   // an empty alternative still gets a part
    spec.Attachments << MimeAttachment{pdf, false, QString()} << MimeAttachment{png, true, QStringLiteral("<logo1>")}
                     << MimeAttachment{png, true, QString()} << MimeAttachment{bin, false, QString()};
    const ParsedMessage m = Compose(spec);

    const ParsedPart &mixed = m.body;
    ASSERT_EQ(mixed.children.size(), 3);
    const ParsedPart &pdfPart = mixed.children[1];
    EXPECT_EQ(pdfPart.fileName, QStringLiteral("report.pdf"));
    EXPECT_EQ(pdfPart.disposition, QStringLiteral("attachment"));
    EXPECT_EQ(pdfPart.encoding, QStringLiteral("base64"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPart.content, f.readAll());
    EXPECT_EQ(mixed.children[2].mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(mixed.children[2].content, QByteArray("\x00\x01\x02\xff", 4));

    const ParsedPart *related = m.body.Find(QStringLiteral("multipart/related"));
    ASSERT_NE(related, nullptr);
    ASSERT_EQ(related->children.size(), 3);
    EXPECT_EQ(related->children[1].contentId, QStringLiteral("logo1"));
    EXPECT_EQ(related->children[1].disposition, QStringLiteral("inline"));
    EXPECT_EQ(related->children[1].mimeType, QStringLiteral("image/png"));
    // Without an id of its own an image is referred to by its file name.
    EXPECT_EQ(related->children[2].contentId, QStringLiteral("logo.png"));

    const ParsedPart *plain = m.body.Find(QStringLiteral("text/plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text, QStringLiteral("   "));
}

TEST_F(MimeComposerTest, TransferEncodingFollowsTheSettingWithoutDamagingText)
{
    const QString longLine = QString(2000, QLatin1Char('x'));
    struct Case {
        const char *setting;
        bool html;
        QString body;
        const char *expected;   // the header; "" = none
    } cases[] = {
        {"", false, QStringLiteral("plain ascii text"), "7bit"},
        // 8-bit text is never declared 7bit: it would be damaged on the way.
        {"", false, QStringLiteral("caf\u00e9 cr\u00e8me"), "quoted-printable"},
        {"", true, QStringLiteral("<p>caf\u00e9</p>"), "quoted-printable"},
        {"-", false, QStringLiteral("plain ascii text"), ""},
        {"base64", false, QStringLiteral("caf\u00e9"), "base64"},
        {"8bit", false, QStringLiteral("caf\u00e9"), "8bit"},
        // Lines longer than SMTP carries are encoded whatever the setting.
        {"7bit", false, longLine, "quoted-printable"},
        {"-", false, longLine, "quoted-printable"},
        {"x-unknown", false, QStringLiteral("text"), "quoted-printable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + c.body.left(20).toStdString());
        MimeMessageSpec spec = Basic();
        spec.TransferEncoding = QString::fromLatin1(c.setting);
        spec.Html = c.html;
        spec.Body = c.body;
        const ParsedMessage m = Compose(spec);
        EXPECT_EQ(m.body.encoding, QString::fromLatin1(c.expected));
        EXPECT_EQ(m.body.text, c.body);
    }
}

TEST_F(MimeComposerTest, TextIsWrittenInTheMessageCharacterSet)
{
    struct Case {
        const char *charset;
        QString body;
        const char *declared;   // "" = no charset parameter
        QByteArray rawFragment; // in the wire form (quoted-printable)
    } cases[] = {
        {"iso-8859-1", QStringLiteral("caf\u00e9"), "iso-8859-1", "caf=E9"},
        {"windows-1252", QStringLiteral("5 \u20ac"), "windows-1252", "5 =80"},
        // A set that cannot hold the text falls back to UTF-8: nothing is lost.
        {"iso-8859-1", QStringLiteral("5 \u20ac"), "utf-8", "5 =E2=82=AC"},
        {"", QStringLiteral("plain"), "", ""},
        {"-", QStringLiteral("\u00fcber"), "utf-8", "=C3=BCber"},
        {"utf-16", QStringLiteral("\u00fcber"), "utf-8", "=C3=BCber"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        MimeMessageSpec spec = Basic();
        spec.Charset = QString::fromLatin1(c.charset);
        spec.Body = c.body;
        QByteArray data;
        QString error;
        ASSERT_TRUE(ComposeMimeMessage(spec, data, error));
        const ParsedMessage m = ParseMessage(data);
        EXPECT_EQ(m.body.charset.toLower(), QString::fromLatin1(c.declared));
        EXPECT_EQ(m.body.text, c.body);
        if (!c.rawFragment.isEmpty()) {
            EXPECT_TRUE(data.contains(c.rawFragment)) << data.toStdString();
        }
    }
}

TEST_F(MimeComposerTest, HeadersCarryAddressesSubjectAndOptions)
{
    MimeMessageSpec spec = Basic();
    spec.Subject = QStringLiteral("Re: Caf\u00e9 order \u20ac5");
    spec.Charset = QStringLiteral("utf-8");
    spec.Cc << MimeMailbox{QStringLiteral("Lee, Carol"), QStringLiteral("carol@example.org")};
    spec.Bcc << MimeMailbox{QString(), QStringLiteral("hidden@example.org")};
    spec.Urgent = true;
    spec.ReadReceiptTo = MimeMailbox{QStringLiteral("Ann Lee"), QStringLiteral("ann@example.com")};
    spec.Mailer = QStringLiteral("Vandor Relay 1.0");
    spec.ExtraHeaders << qMakePair(QStringLiteral("X-MimeOLE"), QStringLiteral("Produced By Test"));
    spec.ReplyTo = MimeMailbox{QStringLiteral("Kunde, J\u00f6rg"), QStringLiteral("joerg@customer.example")};

    const ParsedMessage m = Compose(spec);
    // Where answers go, the name encoded as any header text.
    const MimeMessage decoded = DecodeMimeMessage(ComposedBytes(spec));
    EXPECT_EQ(HeaderValueOfBlock(decoded.Header, QStringLiteral("Reply-To")).contains(QLatin1String("=?")), true);
    EXPECT_TRUE(m.headers.value(QStringLiteral("reply-to")).endsWith(QLatin1String("<joerg@customer.example>")));
    spec.ReplyTo = MimeMailbox();
    EXPECT_FALSE(Compose(spec).headerNames.contains(QStringLiteral("Reply-To")));
    EXPECT_EQ(m.subject, spec.Subject);
    EXPECT_TRUE(m.headers.value(QStringLiteral("subject")).contains(QLatin1String("=?")));   // encoded on the wire
    EXPECT_EQ(m.from, QStringLiteral("Ann Lee <ann@example.com>"));
    EXPECT_EQ(m.to, QStringLiteral("Bob <bob@example.org>"));
    EXPECT_EQ(m.cc, QStringLiteral("\"Lee, Carol\" <carol@example.org>"));
    EXPECT_FALSE(m.headerNames.contains(QStringLiteral("Bcc")));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-priority")), QStringLiteral("1"));
    EXPECT_EQ(m.headers.value(QStringLiteral("disposition-notification-to")), QStringLiteral("Ann Lee <ann@example.com>"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-mailer")), QStringLiteral("Vandor Relay 1.0"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-mimeole")), QStringLiteral("Produced By Test"));
    EXPECT_TRUE(m.headers.value(QStringLiteral("date")).contains(QLatin1String("5 Mar 2024 14:07:09")));
    EXPECT_TRUE(m.headers.value(QStringLiteral("message-id")).endsWith(QLatin1String("@example.com>")));

    // The sendmail interface reads the Bcc header itself.
    spec.IncludeBccHeader = true;
    EXPECT_EQ(Compose(spec).bcc, QStringLiteral("hidden@example.org"));
}

TEST_F(MimeComposerTest, LineBreaksInUserDataNeverStartANewHeader)
{
    MimeMessageSpec spec = Basic();
    spec.Subject = QStringLiteral("Hello\r\nBcc: victim@example.net");
    spec.From.Name = QStringLiteral("Ann\nX-Injected: 1");
    spec.To.first().Name = QStringLiteral("Bob\r\n\r\nbody text");
    spec.Mailer = QStringLiteral("Mailer\rX-Other: 2");
    spec.ExtraHeaders << qMakePair(QStringLiteral("X-Note"), QStringLiteral("a\r\nX-Third: 3"));
    spec.MessageIdDomain = QStringLiteral("example.com\r\nX-Fourth: 4");
    spec.ReplyTo = MimeMailbox{QStringLiteral("Ann\r\nX-Fifth: 5"), QStringLiteral("ann@example.com")};

    QByteArray data;
    QString error;
    ASSERT_TRUE(ComposeMimeMessage(spec, data, error));
    const ParsedMessage m = ParseMessage(data);
    for (const char *injected : {"Bcc", "X-Injected", "X-Other", "X-Third", "X-Fourth", "X-Fifth"})
        EXPECT_FALSE(m.headerNames.contains(QString::fromLatin1(injected), Qt::CaseInsensitive)) << injected;
    EXPECT_EQ(m.subject, QStringLiteral("Hello  Bcc: victim@example.net"));
    EXPECT_EQ(m.body.text, QStringLiteral("Hello Bob,\nthanks."));
}

// A character set that is not a short token (from a setting or a received
// message) is refused: the text goes as UTF-8 and the name never reaches the
// header, where quotes or a line break would end the parameter or the line.
TEST_F(MimeComposerTest, ACharacterSetThatIsNoTokenIsRefused)
{
    const char *const charsets[] = {
        "\"iso-8859-1\r\nBcc: victim@example.net\"",
        "iso-8859-1\r\nX-Injected: 1",
        "\"latin1\r\n\"",
        "latin1\"; name=\"x.exe",
        "iso 8859 1",
        "iso-8859-1-and-a-name-far-too-long-for-any-set",
    };
    for (const char *charset : charsets) {
        SCOPED_TRACE(charset);
        MimeMessageSpec spec = Basic();
        spec.Charset = QString::fromLatin1(charset);
        spec.Subject = QStringLiteral("Caf\u00e9");
        spec.Body = QStringLiteral("caf\u00e9");
        QByteArray data;
        QString error;
        ASSERT_TRUE(ComposeMimeMessage(spec, data, error)) << error.toStdString();
        const ParsedMessage m = ParseMessage(data);
        for (const char *injected : {"Bcc", "X-Injected"})
            EXPECT_FALSE(m.headerNames.contains(QString::fromLatin1(injected), Qt::CaseInsensitive)) << injected;
        EXPECT_EQ(m.body.charset.toLower(), QStringLiteral("utf-8"));
        EXPECT_EQ(m.body.text, spec.Body);
        EXPECT_EQ(m.subject, spec.Subject);
        EXPECT_FALSE(data.contains("8859")) << data.toStdString();
        EXPECT_FALSE(data.contains("latin1")) << data.toStdString();
    }
}

TEST_F(MimeComposerTest, EveryAddressIsOneMailboxOrTheMessageIsRefused)
{
    const QString refused[] = {
        QStringLiteral("bob,carol@d.e"),
        QStringLiteral("bob@d.e, carol@d.e"),
        QStringLiteral("bob@d.e;carol@d.e"),
        QStringLiteral("bob carol@d.e"),
        QStringLiteral("bob@d.e\r\nBcc: evil@x.y"),
        QStringLiteral("ann@example.com\r\nX-Injected: 1"),
        QStringLiteral("<bob@d.e>"),
        QStringLiteral("Bob <bob@d.e>"),
        QStringLiteral("\"bob\"@d.e"),
        QStringLiteral("bob@"),
        QStringLiteral("@d.e"),
        QStringLiteral("bob@@d.e"),
        QStringLiteral("bob..x@d.e"),
        QStringLiteral(".bob@d.e"),
        QStringLiteral("bob@d.e."),
        QStringLiteral("bob@[1.2.3.4"),
        QStringLiteral("bob\u00a0x@d.e"),
        QString(251, QLatin1Char('a')) + QStringLiteral("@d.e"),
    };
    enum Field { From, To, Cc, BccHeader, BccEnvelope, ReplyTo };
    for (const QString &address : refused) {
        for (Field field : {From, To, Cc, BccHeader, BccEnvelope, ReplyTo}) {
            SCOPED_TRACE(address.left(40).toStdString() + " / field " + std::to_string(field));
            MimeMessageSpec spec = Basic();
            const MimeMailbox box{QStringLiteral("Name"), address};
            switch (field) {
            case From: spec.From = box; break;
            case To: spec.To << box; break;
            case Cc: spec.Cc << box; break;
            case BccHeader: spec.Bcc << box; spec.IncludeBccHeader = true; break;
            case BccEnvelope: spec.Bcc << box; break;
            case ReplyTo: spec.ReplyTo = box; break;
            }
            QByteArray data;
            QString error;
            EXPECT_FALSE(ComposeMimeMessage(spec, data, error));
            EXPECT_TRUE(data.isEmpty());
            EXPECT_TRUE(error.startsWith(QStringLiteral("The address \""))) << error.toStdString();
            EXPECT_FALSE(error.contains(QLatin1Char('\n')));
        }
    }

    // Mailboxes that are one address each, however unusual, go out as one.
    const QString accepted[] = {
        QStringLiteral("o'brien+tag@d.e"),
        QStringLiteral("a!#$%&*/=?^_`{|}~-x@d.e"),
        QStringLiteral("bob@[127.0.0.1]"),
        QStringLiteral("ann@localhost"),
        QString(250, QLatin1Char('a')) + QStringLiteral("@d.e"),
    };
    for (const QString &address : accepted) {
        SCOPED_TRACE(address.toStdString());
        MimeMessageSpec spec = Basic();
        spec.To = {MimeMailbox{QString(), address}};
        spec.Cc = {MimeMailbox{QStringLiteral("Lee, Carol"), address}};
        const ParsedMessage m = Compose(spec);
        EXPECT_EQ(m.to, address);
        EXPECT_EQ(m.cc, QStringLiteral("\"Lee, Carol\" <") + address + QLatin1Char('>'));
    }
    // An internationalised domain goes out in its ASCII form.
    MimeMessageSpec spec = Basic();
    spec.To = {MimeMailbox{QString(), QStringLiteral("j\u00f6rg@b\u00fccher.de")}};
    EXPECT_EQ(Compose(spec).to, QStringLiteral("j\u00f6rg@xn--bcher-kva.de"));
}

TEST_F(MimeComposerTest, AReadReceiptGoesToOneMailboxOnItsOwnLine)
{
    const QString refused[] = {
        QStringLiteral("not an address"),
        QStringLiteral("Ann <ann@example.com>"),
        QStringLiteral("ann@example.com, bob@example.org"),
        QStringLiteral("ann@example.com\r\nX-Fourth: 4"),
        QStringLiteral("Team: ann@example.com;"),
    };
    for (const QString &receipt : refused) {
        SCOPED_TRACE(receipt.toStdString());
        MimeMessageSpec spec = Basic();
        spec.ReadReceiptTo = MimeMailbox{QStringLiteral("Ann"), receipt};
        QByteArray data;
        QString error;
        EXPECT_FALSE(ComposeMimeMessage(spec, data, error));
        EXPECT_TRUE(data.isEmpty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("The read-receipt address \""))) << error.toStdString();
    }

    // Names with specials are quoted, and the header ends where it should.
    const struct {
        const char *name;
        const char *header;
    } names[] = {
        {"Lee, Ann", "\"Lee, Ann\" <ann@example.com>"},
        {"Support <evil@attacker.example", "\"Support <evil@attacker.example\" <ann@example.com>"},
        {"Ann\r\nX-Injected: 1", "\"Ann  X-Injected: 1\" <ann@example.com>"},
        {"", "ann@example.com"},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.name);
        MimeMessageSpec spec = Basic();
        spec.ReadReceiptTo = MimeMailbox{QString::fromLatin1(c.name), QStringLiteral("ann@example.com")};
        spec.Mailer = QStringLiteral("Vandor Relay 1.0");
        QByteArray data;
        QString error;
        ASSERT_TRUE(ComposeMimeMessage(spec, data, error)) << error.toStdString();
        QByteArray unfolded = data;
        unfolded.replace("\r\n ", " ").replace("\r\n\t", " ");
        EXPECT_TRUE(unfolded.contains("\r\nDisposition-Notification-To: " + QByteArray(c.header) + "\r\n"))
            << data.toStdString();
        const ParsedMessage m = ParseMessage(data);
        EXPECT_EQ(m.headers.value(QStringLiteral("x-mailer")), QStringLiteral("Vandor Relay 1.0"));
        EXPECT_FALSE(m.headerNames.contains(QStringLiteral("X-Injected"), Qt::CaseInsensitive));
    }
}

TEST_F(MimeComposerTest, TheMessageIdIsBuiltFromTheGivenPartAndASafeDomain)
{
    auto messageId = [this](const QString &localPart, const QString &from, const QString &domain = QString()) {
        MimeMessageSpec spec = Basic();
        spec.MessageIdLocalPart = localPart;
        spec.From.Address = from;
        spec.MessageIdDomain = domain;
        return Compose(spec).headers.value(QStringLiteral("message-id"));
    };
    const QString ann = QStringLiteral("ann@example.com");
    EXPECT_EQ(messageId(QStringLiteral("3f9a.17"), ann), QStringLiteral("<3f9a.17@example.com>"));
    EXPECT_EQ(messageId(QStringLiteral("3f9a.17"), ann), messageId(QStringLiteral("3f9a.17"), ann));
    EXPECT_NE(messageId(QString(), ann), messageId(QString(), ann));
    EXPECT_EQ(messageId(QStringLiteral("x"), ann, QStringLiteral("relay.example.net")),
              QStringLiteral("<x@relay.example.net>"));

    // A domain that is no plain domain never reaches the header.
    for (const QString &domain : {QStringLiteral("example.com\r\nBcc: evil@x.y"), QStringLiteral("exa mple.com"),
                                  QStringLiteral("example.com>"), QStringLiteral("b\u00fccher.de")}) {
        SCOPED_TRACE(domain.toStdString());
        const QString id = messageId(QStringLiteral("x"), QStringLiteral("ann@[10.0.0.1]"), domain);
        EXPECT_TRUE(id.startsWith(QStringLiteral("<x@"))) << id.toStdString();
        const QString right = id.mid(3, id.size() - 4);
        EXPECT_FALSE(right.isEmpty());
        for (QChar c : right)
            EXPECT_TRUE(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')) << id.toStdString();
    }

    for (const QString &localPart : {QStringLiteral("a b"), QStringLiteral("a\r\nX-Evil: 1"), QStringLiteral("<a>"),
                                     QStringLiteral("a@b"), QStringLiteral("a..b"), QStringLiteral("\u00e9t\u00e9")}) {
        SCOPED_TRACE(localPart.toStdString());
        MimeMessageSpec spec = Basic();
        spec.MessageIdLocalPart = localPart;
        QByteArray data;
        QString error;
        EXPECT_FALSE(ComposeMimeMessage(spec, data, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("The Message-ID cannot be built from"))) << error.toStdString();
    }
}

TEST_F(MimeComposerTest, LineEndsMatchTheRoad)
{
    MimeMessageSpec spec = Basic();
    spec.Html = true;
    spec.Body = QStringLiteral("<p>") + QString(5000, QLatin1Char('y')) + QStringLiteral("</p>\n<p>two</p>");
    spec.Attachments << MimeAttachment{pdf, false, QString()};
    QByteArray data;
    QString error;
    ASSERT_TRUE(ComposeMimeMessage(spec, data, error));
    EXPECT_TRUE(WireLinesValid(data));

    spec.UnixLineEnds = true;
    ASSERT_TRUE(ComposeMimeMessage(spec, data, error));
    EXPECT_FALSE(data.contains('\r'));
    EXPECT_TRUE(ParseMessage(data).body.Find(QStringLiteral("text/html"))->text.contains(QLatin1String("two")));
}

// Every kind of line break in a body is one line on the wire, in a plain and
// in an HTML part alike, and nothing else of the text changes.
TEST_F(MimeComposerTest, EachLineBreakOfABodyIsOneWireLine)
{
    struct Case {
        const char *name;
        QString body;
        QString expected; // the decoded part, lines joined with LF
    };
    const Case cases[] = {
        {"no break", QStringLiteral("one line"), QStringLiteral("one line")},
        {"CR LF", QStringLiteral("a\r\nb\r\nc"), QStringLiteral("a\nb\nc")},
        {"LF", QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {"lone CR", QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {"CR CR LF", QStringLiteral("a\r\r\nb"), QStringLiteral("a\n\nb")},
        {"LF CR", QStringLiteral("a\n\rb"), QStringLiteral("a\n\nb")},
        {"mixed, break first", QStringLiteral("\r\nx\ry\nz\r\r"), QStringLiteral("\nx\ny\nz\n")},
        {"non-ASCII around a CR", QStringLiteral("caf\u00e9\r\u00fcber"), QStringLiteral("caf\u00e9\n\u00fcber")},
    };
    for (const bool html : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (html ? " (HTML)" : " (plain)"));
            MimeMessageSpec spec = Basic();
            spec.Html = html;
            spec.Body = c.body;
            const ParsedMessage parsed = Compose(spec);
            const ParsedPart *part = parsed.body.Find(html ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
            ASSERT_NE(part, nullptr);
            QString text = part->text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(text, c.expected);
        }
    }
}

TEST_F(MimeComposerTest, AMissingAttachmentIsAnErrorNamingTheFile)
{
    MimeMessageSpec spec = Basic();
    const QString missing = dir.path() + QStringLiteral("/gone.doc");
    spec.Attachments << MimeAttachment{missing, false, QString()};
    QByteArray data;
    QString error;
    EXPECT_FALSE(ComposeMimeMessage(spec, data, error));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(error, QStringLiteral("The attachment could not be found: ") + missing);
}

} // namespace
