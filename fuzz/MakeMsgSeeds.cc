// Writes seed inputs for record-file-fuzz: message files (.msg) as structured
// storages made by our own writer, with the message's property streams, its
// fixed-properties stream, recipient and attachment storages, an inline
// image, and a message embedded in an attachment with storages of its own.
// Each seed is the reader-choosing byte (5, the .msg reader) followed by the
// file. Usage: make-msg-seeds CORPUS_DIR. Built and run by fuzz/build.sh.
#include "MsgFileBuilders.h"
#include "exchange/CompoundFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString Prop(const char *tag) { return QStringLiteral("__substg1.0_") + QLatin1String(tag); }

// 2024-03-05 14:07:09 UTC as a FILETIME.
constexpr quint64 kFileTime = 133540708290000000ULL;

void WriteFull(CompoundFileWriter &w)
{
    w.AddStream(Prop("0037001F"), Utf16(QStringLiteral("Angebot für März")));
    w.AddStream(Prop("1000001F"), Utf16(QStringLiteral("Hello,\r\nsee the attached offer.\r\n")));
    w.AddStream(Prop("10130102"), QByteArray("<html><body><p>Hello <img src=\"cid:logo@x\"></p></body></html>"));
    w.AddStream(Prop("007D001F"),
                Utf16(QStringLiteral("From: Eve <eve@example.com>\r\nTo: Ann <ann@example.com>\r\n"
                                     "Cc: bob@example.org\r\nDate: Tue, 05 Mar 2024 14:07:09 +0000\r\n"
                                     "Subject: =?utf-8?q?Angebot_f=C3=BCr_M=C3=A4rz?=\r\n")));
    w.AddStream(Prop("0C1F001E"), QByteArray("eve@example.com"));
    w.AddStream(Prop("0C1A001F"), Utf16(QStringLiteral("Eve Sender")));
    w.AddStream(Prop("5D01001F"), Utf16(QStringLiteral("eve@example.com")));
    w.AddStream(Prop("0E04001F"), Utf16(QStringLiteral("Ann Example; Dan")));
    w.AddStream(Prop("0E03001E"), QByteArray("Bob"));
    w.AddStream(QStringLiteral("__properties_version1.0"),
                FixedProperties(32, {{0x00390040, kFileTime}, {0x00170003, 2}, {0x0E060040, kFileTime}}));
    w.AddStream(QStringLiteral("__nameid_version1.0/__substg1.0_00020102"), QByteArray(16, '\x11'));

    const struct {
        const char *name, *smtp, *email;
        int type;
    } people[] = {
        {"Ann Example", "ann@example.com", "/O=EXCHANGE/CN=ANN", 1},
        {"Bob", "", "bob@example.org", 2},
        {"Cyd", "cyd@example.net", "", 3},
    };
    int n = 0;
    for (const auto &p : people) {
        const QString r = RecipientStorage(n++);
        w.AddStream(r + Prop("3001001F"), Utf16(QString::fromUtf8(p.name)));
        if (*p.smtp)
            w.AddStream(r + Prop("39FE001F"), Utf16(QString::fromUtf8(p.smtp)));
        if (*p.email)
            w.AddStream(r + Prop("3003001E"), QByteArray(p.email));
        w.AddStream(r + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x0C150003, quint64(p.type)}}));
    }

    // A file attachment, an inline image, a message inside the message.
    w.AddStream(AttachmentStorage(0) + Prop("3707001F"), Utf16(QStringLiteral("Angebot.pdf")));
    w.AddStream(AttachmentStorage(0) + Prop("3704001E"), QByteArray("ANGEBOT.PDF"));
    w.AddStream(AttachmentStorage(0) + Prop("37010102"), QByteArrayLiteral("%PDF-1.4\n\x00\x01\x02 offer\n%%EOF"));
    w.AddStream(AttachmentStorage(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 1}}));
    w.AddStream(AttachmentStorage(1) + Prop("3704001E"), QByteArray("logo.png"));
    w.AddStream(AttachmentStorage(1) + Prop("3712001F"), Utf16(QStringLiteral("logo@x")));
    w.AddStream(AttachmentStorage(1) + Prop("370E001E"), QByteArray("image/png"));
    w.AddStream(AttachmentStorage(1) + Prop("37010102"), QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"));
    w.AddStream(AttachmentStorage(1) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 1}}));
    const QString inner = AttachmentStorage(2) + Prop("3701000D/");
    w.AddStream(AttachmentStorage(2) + Prop("3001001F"), Utf16(QStringLiteral("Forwarded")));
    w.AddStream(AttachmentStorage(2) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 5}}));
    w.AddStream(inner + Prop("0037001F"), Utf16(QStringLiteral("Inner subject")));
    w.AddStream(inner + Prop("1000001F"), Utf16(QStringLiteral("inner body")));
    w.AddStream(inner + QStringLiteral("__properties_version1.0"),
                FixedProperties(24, {{0x00170003, 1}, {0x00390040, kFileTime}}));
    w.AddStream(inner + AttachmentStorage(0) + Prop("3707001F"), Utf16(QStringLiteral("inner.txt")));
    w.AddStream(inner + AttachmentStorage(0) + Prop("37010102"), QByteArray("inner attachment"));
    w.AddStream(inner + AttachmentStorage(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 1}}));
    w.AddStream(inner + RecipientStorage(0) + Prop("39FE001F"), Utf16(QStringLiteral("dan@example.com")));
    w.AddStream(inner + RecipientStorage(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x0C150003, 1}}));
}

// Only recipients and one attachment, the texts in the 8-bit form.
void WriteSmall(CompoundFileWriter &w)
{
    w.AddStream(Prop("0037001E"), QByteArray("Re: order"));
    w.AddStream(Prop("1000001E"), QByteArray("thanks"));
    w.AddStream(QStringLiteral("__properties_version1.0"), FixedProperties(32, {}));
    w.AddStream(RecipientStorage(0) + Prop("3003001E"), QByteArray("to@example.com"));
    w.AddStream(RecipientStorage(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x0C150003, 1}}));
    w.AddStream(AttachmentStorage(0) + Prop("3704001E"), QByteArray("a.txt"));
    w.AddStream(AttachmentStorage(0) + Prop("37010102"), QByteArray("attached text"));
}

bool WriteSeed(const QString &Corpus, const QString &Name, void (*Fill)(CompoundFileWriter &))
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/seed.msg");
    CompoundFileWriter w;
    w.Create(file);
    Fill(w);
    w.Close();
    QFile in(file);
    QFile out(Corpus + QLatin1Char('/') + Name);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write("\x05", 1);
    out.write(in.readAll());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-msg-seeds CORPUS_DIR\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    try {
        if (!WriteSeed(corpus, QStringLiteral("seed-msg-storages"), WriteFull) ||
            !WriteSeed(corpus, QStringLiteral("seed-msg-small"), WriteSmall))
            return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
