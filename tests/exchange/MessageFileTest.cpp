// The message file: written and read back, saved twice, and mail saved by
// other programs (".eml", ".msg"), including damaged and hostile files.

#include "ExchangeDbFixture.h"
#include "MsgFileBuilders.h"

#include "data/AttachmentSets.h"
#include "exchange/CompoundFile.h"
#include "exchange/MessageFile.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "shared/MailRecords.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

// Writes message files and reads them back through WriteMessageFile, LoadQVMMessageFile and
// LoadMessageFileForEditor, and reads mail from other programs through ReadMailMessageFile. The
// program's own format is an INI file, so some checks open it with IniFile to look at single
// entries. Internet mail is given as literal text and ".msg" files are built stream by stream with
// CompoundFileWriter. The readers return a success flag and fill output arguments; attachments
// come back as references to files that the tests then read. The message built here mixes quotes,
// commas, blank lines and umlauts, so storage that splits or quotes text carelessly would show.
OutgoingMessage SampleMessage()
{
    OutgoingMessage m;
    m.Subject = QStringLiteral("Angebot für \"Köln\", Teil 2");
    m.Body = QStringLiteral("<html><body><p>Grüße, \"alle\"</p>\r\n<p>a,b,,c</p><img src=\"cid:logo@x\"></body></html>\r\n");
    m.PlainTextBody = QStringLiteral("Grüße, \"alle\"\r\n\r\na,b,,c\r\n");
    m.HTMLFormat = true;
    m.CharSet = QStringLiteral("utf-8");
    m.Urgent = true;
    return m;
}

} // namespace

class MessageFileTest : public ExchangeDb {};

TEST_F(MessageFileTest, WrittenMessageReadsBackUnchanged)
{
    const QString file = Folder(QStringLiteral("m")) + QStringLiteral("a.kmsg");
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("jo@example.com"), QStringLiteral("Jö Example"));
    const QStringList to{QStringLiteral("Ann <ann@example.com>"), QStringLiteral("bob@example.com")};
    const QStringList cc{QStringLiteral("cc@example.com")};
    const QStringList bcc{QStringLiteral("Hidden <bcc@example.com>")};
    const QStringList attachments{QStringLiteral("/tmp/a b.pdf")};
    // The reference holds runs of slashes and an id with "@"; the file has to return it character
    // for character.
    const QStringList images{QStringLiteral("CID//logo@x///pics/logo.png")};
    // A folded header line that starts with a tab, and a letter outside ASCII: both are easily
    // lost when several lines are kept in an INI file.
    const QString header = QStringLiteral("Received: from x\r\n\tby y\r\nX-Test: ä\r\n");
    const OutgoingMessage m = SampleMessage();
    ASSERT_TRUE(WriteMessageFile(file, sender, &to, &images, &attachments, QStringLiteral("/base/"), true, m, header,
                                 QStringLiteral("03/01/2024 10:00:00"), &bcc, &cc));

    // All outputs start empty or false, so every value compared below must have come from the
    // file.
    SmtpAddress s;
    QStringList rto, rcc, rbcc, ratt, rimg;
    QString base, rheader, date;
    bool custom = false;
    OutgoingMessage r;
    ASSERT_TRUE(LoadQVMMessageFile(file, s, &rto, true, &rimg, &ratt, base, custom, r, rheader, date, &rbcc, &rcc));
    EXPECT_EQ(s.Address, sender.Address);
    EXPECT_EQ(s.Name, sender.Name);
    EXPECT_EQ(rto, to);
    EXPECT_EQ(rcc, cc);
    EXPECT_EQ(rbcc, bcc);
    EXPECT_EQ(ratt, attachments);
    EXPECT_EQ(rimg, images);
    EXPECT_EQ(base, QStringLiteral("/base/"));
    EXPECT_TRUE(custom);
    EXPECT_EQ(r.Subject, m.Subject);
    EXPECT_EQ(r.Body, m.Body);
    EXPECT_EQ(r.PlainTextBody, m.PlainTextBody);
    EXPECT_TRUE(r.HTMLFormat);
    EXPECT_EQ(r.CharSet, m.CharSet);
    EXPECT_TRUE(r.Urgent);
    EXPECT_EQ(rheader, header);
    // The date passed to the writer wins here; the next test covers a file written without one.
    EXPECT_EQ(date, QStringLiteral("03/01/2024 10:00:00"));

    // Lists that are not wanted stay untouched; the editor reader gives the rest.
    OutgoingMessage e;
    QStringList eatt;
    // A null pointer for the image list means it is not wanted, while the attachments are still
    // filled.
    ASSERT_TRUE(LoadMessageFileForEditor(file, e, custom, true, &eatt, nullptr, base));
    EXPECT_EQ(e.Body, m.Body);
    EXPECT_EQ(eatt, attachments);
}

TEST_F(MessageFileTest, SavingTwiceKeepsTheCreationDateAndCountsTheSaves)
{
    const QString file = Folder(QStringLiteral("m")) + QStringLiteral("b.qvm");
    OutgoingMessage m;
    m.Subject = QStringLiteral("Twice");
    // Null lists, an empty sender and an empty sent date are all allowed when writing. The message
    // then has no recipients and no sent date of its own.
    ASSERT_TRUE(WriteMessageFile(file, SmtpAddress(), nullptr, nullptr, nullptr, QString(), false, m, QString(),
                                 QString(), nullptr, nullptr));
    // Read before the clock moves, because the second save must hand this very text on.
    const QString created = IniFile(file).ReadString(QStringLiteral("MetaData"), QStringLiteral("CreateDate"), {});
    // One hour apart, the two saves get different times. At the same time, a creation date that
    // was wrongly renewed could not be told from one that was kept.
    clock.advanceSeconds(3600);
    ASSERT_TRUE(WriteMessageFile(file, SmtpAddress(), nullptr, nullptr, nullptr, QString(), false, m, QString(),
                                 QString(), nullptr, nullptr));
    // Opened after the second write, so that it sees the file as it is now on disk.
    IniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MetaData"), QStringLiteral("CreateDate"), {}), created);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MetaData"), QStringLiteral("EditDate"), {}),
              DateTimeToStoredStr(clock.now(), true));
    EXPECT_NE(ini.ReadString(QStringLiteral("MetaData"), QStringLiteral("EditDate"), {}), created);
    // The first save counts too: two writes give 2.
    EXPECT_EQ(ini.ReadString(QStringLiteral("MetaData"), QStringLiteral("EditCount"), {}), QStringLiteral("2"));
    // Without a sent date the entry is absent altogether, not stored as an empty value.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("MetaData"), QStringLiteral("SentDate")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Active"), {}), QStringLiteral("True"));

    // Without a sent date the creation date is the message's date.
    SmtpAddress s;
    QString base, header, date;
    // Starts as true, so the load must set it to false for a file saved without custom plain text.
    bool custom = true;
    OutgoingMessage r;
    ASSERT_TRUE(LoadQVMMessageFile(file, s, nullptr, true, nullptr, nullptr, base, custom, r, header, date, nullptr,
                                   nullptr));
    EXPECT_EQ(date, created);
    EXPECT_FALSE(custom);

    // An inactive file is refused only where the caller asks.
    IniFile edit(file);
    // Changes the entry through the INI layer, and UpdateFile puts it on disk, where the loads
    // below will find it.
    edit.WriteString(QStringLiteral("General"), QStringLiteral("Active"), QStringLiteral("False"));
    ASSERT_TRUE(edit.UpdateFile());
    EXPECT_FALSE(LoadQVMMessageFile(file, s, nullptr, true, nullptr, nullptr, base, custom, r, header, date, nullptr,
                                    nullptr));
    // The same file loads once the fourth argument is false, so the refusal above was due to the
    // Active entry alone.
    EXPECT_TRUE(LoadQVMMessageFile(file, s, nullptr, false, nullptr, nullptr, base, custom, r, header, date, nullptr,
                                   nullptr));
}

// An HTML-only message file gets the text a reader sees as its plain text,
// never its style sheet.
TEST_F(MessageFileTest, HtmlOnlyMessageFileGetsItsVisibleText)
{
    const QString file = Folder(QStringLiteral("h")) + QStringLiteral("styled.eml");
    // The mail has a single HTML part and no text alternative, so the plain text has to be made
    // from the HTML.
    WriteFile(file, "From: shop@example.com\r\nTo: ann@example.com\r\nSubject: Styled\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n\r\n"
                    "<html><head><style>body { font-family: Tahoma; }</style></head>"
                    "<body><p>Shipped</p><p>Thanks</p></body></html>\r\n");
    SmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    OutgoingMessage m;
    QString header, date;
    ASSERT_TRUE(ReadMailMessageFile(file, sender, to, cc, bcc, attachments, m, header, date));
    EXPECT_TRUE(m.HTMLFormat);
    // The comparison is exact: the two paragraphs are parted by one blank line, nothing follows
    // the last one, and no word of the style rule appears.
    EXPECT_EQ(m.PlainTextBody, QStringLiteral("Shipped\r\n\r\nThanks"));
}

TEST_F(MessageFileTest, InternetMessageFileWithAttachmentAndInlineImage)
{
    const QString file = Folder(QStringLiteral("m")) + QStringLiteral("mail.eml");
    // Three levels of parts: the mixed part holds a related part and the PDF, the related part
    // holds the alternatives and the image, and the alternatives are the text and the HTML of one
    // message. The reader has to go through all of them to find both bodies and both files.
    WriteFile(file, "From: =?utf-8?q?J=C3=B6rg?= <jorg@example.com>\r\n"
                    "To: Ann <ann@example.com>, bob@example.com\r\n"
                    "Cc: cc@example.com\r\n"
                    "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
                    "Date: Tue, 12 Mar 2024 10:00:00 +0000\r\n"
                    "MIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"B1\"\r\n\r\n"
                    "--B1\r\nContent-Type: multipart/related; boundary=\"B2\"\r\n\r\n"
                    "--B2\r\nContent-Type: multipart/alternative; boundary=\"B3\"\r\n\r\n"
                    "--B3\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPlain text\r\n"
                    "--B3\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML <img src=\"cid:img1\"></p>\r\n"
                    "--B3--\r\n"
                    "--B2\r\nContent-Type: image/png\r\nContent-ID: <img1>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "iVBORw0KGgo=\r\n--B2--\r\n"
                    "--B1\r\nContent-Type: application/pdf; name=\"doc.pdf\"\r\n"
                    "Content-Disposition: attachment; filename=\"doc.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "JVBERi0xLjQ=\r\n--B1--\r\n");
    SmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    OutgoingMessage m;
    QString header, date;
    ASSERT_TRUE(ReadMailMessageFile(file, sender, to, cc, bcc, attachments, m, header, date));
    EXPECT_EQ(sender.Address, QStringLiteral("jorg@example.com"));
    // The encoded word in the From line is UTF-8 in hexadecimal, so "=C3=B6" becomes "ö".
    EXPECT_EQ(sender.Name, QStringLiteral("Jörg"));
    EXPECT_EQ(to.size(), 2);
    EXPECT_EQ(cc, QStringList{QStringLiteral("cc@example.com")});
    EXPECT_EQ(m.Subject, QStringLiteral("Grüße"));
    EXPECT_TRUE(m.HTMLFormat);
    EXPECT_TRUE(m.Body.contains(QStringLiteral("cid:img1")));
    // Trimmed, since line ends around the text do not matter to this check.
    EXPECT_EQ(Trim(m.PlainTextBody), QStringLiteral("Plain text"));
    EXPECT_FALSE(m.Urgent);
    EXPECT_TRUE(header.contains(QStringLiteral("Subject:")));
    EXPECT_FALSE(date.isEmpty());
    // The inline image counts as an attachment as well and comes before the PDF. Both entries are
    // needed by the index accesses below.
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_TRUE(IsCidReference(attachments[0]));
    EXPECT_EQ(ReadFile(CidReferenceFileName(attachments[0])), QByteArray::fromBase64("iVBORw0KGgo="));
    // An ordinary attachment is listed by its bare path and can be read directly, unlike the
    // image, whose path must first be taken out of its reference.
    EXPECT_EQ(ReadFile(attachments[1]), "%PDF-1.4");
    EXPECT_EQ(QFileInfo(attachments[1]).fileName(), QStringLiteral("doc.pdf"));

    // The editor's body names the embedded image by its file.
    QString body = m.Body;
    // Works on a copy because the body is changed in place. The check looks for the bare file name
    // right after the opening quote, so neither "cid:" nor a folder may stand before it.
    NormalizeEmbeddedCIDMessages(body, {attachments[0]});
    EXPECT_TRUE(body.contains(QStringLiteral("src=\"") + QFileInfo(CidReferenceFileName(attachments[0])).fileName()));
}

TEST_F(MessageFileTest, StructuredStorageMessageFile)
{
    const QString file = Folder(QStringLiteral("m")) + QStringLiteral("mail.msg");
    // Two bytes for each UTF-16 unit and no terminating zero: "x" gives two bytes.
    auto utf16 = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    // The property stream of a top-level message starts with a 32-byte header, left as zeros here;
    // the entries are appended after it.
    QByteArray props(32, '\0');
    // Adds one 16-byte entry: the tag in bytes 0 to 3, the flags in 4 to 7 left at zero, and the
    // value in 8 to 15, low byte first. The date becomes 1710237600 × 10000000 +
    // 116444736000000000 = 133547112000000000, counted in steps of 100 ns since 1601.
    auto fixed = [&](quint32 tag, quint64 value) {
        QByteArray e(16, '\0');
        qToLittleEndian<quint32>(tag, e.data());
        qToLittleEndian<quint64>(value, e.data() + 8);
        props += e;
    };
    // 12 March 2024 10:00:00 UTC as FILETIME; importance high.
    fixed(0x00390040, (quint64(1710237600) * 10000000ULL) + 116444736000000000ULL);
    // Marked as high so that the last check of this test means something: the reader must still
    // report the message as not urgent.
    fixed(0x00170003, 2);
    CompoundFileWriter w;
    w.Create(file);
    // The eight hex digits in a stream name are the property's id and its type: 0037 is the
    // subject and 001F means UTF-16 text. Type 0102, used for the HTML body, means raw bytes.
    w.AddStream(QStringLiteral("__substg1.0_0037001F"), utf16(QStringLiteral("Bestellung Ü")));
    w.AddStream(QStringLiteral("__substg1.0_1000001F"), utf16(QStringLiteral("Plain body\r\n")));
    // The literal is split after \x9f because "e" is a hex digit too and would otherwise be read
    // as part of the escape.
    w.AddStream(QStringLiteral("__substg1.0_10130102"), QByteArray("<p>Gr\xc3\xbc\xc3\x9f" "e</p>"));
    w.AddStream(QStringLiteral("__substg1.0_0C1A001F"), utf16(QStringLiteral("Zoë Sender")));
    w.AddStream(QStringLiteral("__substg1.0_5D01001F"), utf16(QStringLiteral("zoe@example.com")));
    w.AddStream(QStringLiteral("__substg1.0_007D001F"),
                utf16(QStringLiteral("To: Ann <ann@example.com>\r\nCc: cc@example.com\r\nSubject: x\r\n")));
    w.AddStream(QStringLiteral("__properties_version1.0"), props);
    // The file is complete only once the writer is closed, so this has to come before the read.
    w.Close();

    SmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    OutgoingMessage m;
    QString header, date;
    ASSERT_TRUE(ReadMailMessageFile(file, sender, to, cc, bcc, attachments, m, header, date));
    EXPECT_EQ(m.Subject, QStringLiteral("Bestellung Ü"));
    EXPECT_TRUE(m.HTMLFormat);
    EXPECT_EQ(m.Body, QStringLiteral("<p>Grüße</p>"));
    EXPECT_EQ(m.PlainTextBody, QStringLiteral("Plain body\r\n"));
    EXPECT_EQ(sender.Address, QStringLiteral("zoe@example.com"));
    EXPECT_EQ(sender.Name, QStringLiteral("Zoë Sender"));
    // This file has no recipient storages; the recipients are taken from the internet headers kept
    // in stream 007D.
    EXPECT_EQ(to, QStringList{QStringLiteral("Ann <ann@example.com>")});
    EXPECT_EQ(cc, QStringList{QStringLiteral("cc@example.com")});
    EXPECT_TRUE(header.startsWith(QStringLiteral("To: Ann")));
    // The stored date is in local time, so the expected text is worked out from the same instant
    // in the zone of the machine and holds in any time zone.
    EXPECT_EQ(date, DateTimeToStoredStr(QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(1710237600).toLocalTime()),
                                        true));
    EXPECT_FALSE(m.Urgent);   // a message read from a file is never sent on as urgent
}

TEST_F(MessageFileTest, DamagedAndHostileFilesGiveFalse)
{
    const QString m = Folder(QStringLiteral("m"));
    QFile big(m + QStringLiteral("big.eml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused, and resizing gets there without writing any
    // contents.
    ASSERT_TRUE(big.resize(MaxMessageFileSize + 1));
    big.close();
    // A copy under the other extension, so the program's own reader meets the same limit.
    QFile::copy(m + QStringLiteral("big.eml"), m + QStringLiteral("big.kmsg"));
    // A compound file cut off after its header.
    {
        CompoundFileWriter w;
        w.Create(m + QStringLiteral("whole.msg"));
        // 5000 bytes is above the 4096 at which compound files stop packing small streams
        // together, so the data lies in ordinary sectors.
        w.AddStream(QStringLiteral("__substg1.0_0037001F"), QByteArray(5000, 'a'));
        w.Close();
    }
    // The header of a compound file takes 512 bytes, so 700 leaves it whole with only 188 bytes
    // behind it; the tables it points to are largely gone.
    WriteFile(m + QStringLiteral("cut.msg"), ReadFile(m + QStringLiteral("whole.msg")).left(700));
    // Proper mail text under the wrong extension: a ".msg" file that is not a compound file is
    // refused, not tried as internet mail.
    WriteFile(m + QStringLiteral("text.msg"), "From: a@b.c\r\nSubject: not a compound file\r\n\r\nbody");
    // A message file whose directory names an entry twice and has broken
    // chains (found by fuzzing): the storage library refuses parts of it.
    WriteFile(m + QStringLiteral("damaged-directory.msg"), qUncompress(QByteArray::fromBase64(
        "AAAsAHja7VlfT+NGEJ8kwIEPHxw97jjuT6OrkKoecUjgxJFL0oSQAFUbEKVSJXRKndgEV7GdOuYaqgr1tY/9CH3rSx/6DfoN2uc+"
        "XaV+hFZ9aY/ObhzOSUjsdVLQSRlr7bW9s7/dndmd2dlff7n58vuf5n+HNkpCAF6dTcCY7ZsP07XmyzTQf+Tbq7OzM/LpFqazIb1R"
        "lAYNyiBDEXQwIQiH8A8Y+PwI/sDnV+BEW8hbwUuHReCBgxq+y8hvwhF9ipgz8V6i7xJ+0RHjEPMGCJSjP4ofmWolGS/q0kkyXk1u"
        "yZWKHowrajlYM0qJRyVFilX0sp6qP0rGw1VMjZJhyob8OWyHDirEsGVZeEHbHMc7yaUw1bHtKlSxhzK2t0TLJv+exHbvY55wkRHU"
        "KJdIc125aG8z+Ea4yHgXLyirY3vKtOQGHTuZlt6HY8wtYm4JnlDpiFRKUXyPwgrmILKCJZdgld7X8MtjfDYuUtvHWEMRPsdaSlgr"
        "qTMB7+M3E2URgqeY/wJTqzYU8N/BpqzJxofZGBk3gYzaKc/tVkRFW8cPIzlDV2NBMVUUSjyX0TVT1szQ/klVjgXV44qpVEXDDKtK"
        "XZaeBYv6sSaJxklined4LhRab+cw5bpJBUP+x6uFaCJ7mj/d4Lk9uSK/EDVz19APFcwmxMUizx2kTVMsHalYQe05z22bslqIJOpC"
        "l+ZerD9N6WVb5OCeesvcmcI7ieynma10fjMbzuQT6Xze2zwIwOxkc41moXWqh96pqBdTcl1UqxVZ0I2y53qa7fcz8mXgBFcV71Si"
        "/J3y0/Buemh/gBG/dcYJiC/hrGPgR8VZ39kXdjdynvq/gIyhiLDCgc8f1A8PZYNbWMju5ODb3Tyb/EZXvegfWZyFquZZcYjlKWNK"
        "ofy8kKKKZTnsvQE4TJs8N0/MGL+9tbHnXf+9jV+OWowvqT2QqIXtD3+UkW+brn8ytUa1Fhvjcvxt/GQOSDgfB0EBuAP28UyhTST0"
        "zZ8/Tn+n/ebrxBewzXWmOU/5NTSPQfHcEl22/CVqgbzbn37tR79E9g5+60kS0b8xa58xjmnC9q89Tff4dxlpSP3THuppY+eRRT02"
        "cR6yzf/bMOpr1nWdge9nq3ABr8a6VUP0MkRw7izhN+I3L6M3TZ4RyEG3ufEe+Cn+iLX3dYsfhE58KJvn+JFz7/01PvTADzDg+6jf"
        "17v/EYq7TO9kj+GEf40Bn7Q1Ac7jv4p7ILf9H2PAJ7L6wOeEn6G4DfysI/4EAz5xFqbADX7adf9HGfCvW7GaXvhP6NhHXONzDPjE"
        "0Dx07H8W04prfD8DPt9l/nXiL7uW/zgD/g3bPoHgV2kMokq9EBM9EhnbUqARCANzCv7TrHZ10pKFzzPgE93bteFr1HOQEUlyjduk"
        "d8FH8X2WXN3afHAx/5dofMPd+tMkN/g3G+HLc3yDeqwKSuDi3hfgHdtq3LiaFLP6P2PJdVD9b2qeW/2fZpD/DLWbTvhriJrtju9v"
        "RIbEyuJzHrKqqFQEzpHGL/z6emHsIFSrtd5VOpWwYlMX7p0lyZBrtUT96xOeO8gc10xdzSlyRSLhpHQiwnPu5x+L/s1imutL/yId"
        "+kfk+dYV6t8tBv27bfn4zvju199ZBvw7bfZ3EOsvi/zn+pZ/tEP+81a/rkr+cwzjf7eH/KNu1582/LsM+PNt/sdly/9em/ztZySs"
        "Fihuyf9tzD8YqPxXqQfudvwfMoz/fVf2Z9Xm/znP/3sM+A8sH9gZP+La/7jPgP/QGgMW/YsOSv+GAathwGpIvahxltlytPnJfi70"
        "1DqtbPlxqmX07meeAJ+9hAD/g/3sc+p/PTNN1skpN5bkQ+ucnmmU/MszbSi1ql5TTEXXYrY141mQHMNqoionBCEsuGmZix5Ouezh"
        "MGA1DFhdbsBqOP7DgOGgAoZIj9viT5e9/1jse//ZGf8idUYGuv9g2/9FGcQZuuL9n2Ab/6smsqr5LRM3Yp3/N93FpjvLWUvApDUV"
        "bljL0bQVS52xYk+E59+h//hG0X+Nl3V4")));
    WriteFile(m + QStringLiteral("junk.kmsg"), QByteArray("\x00\x01\x02\xff", 4));
    WriteFile(m + QStringLiteral("junk.eml"), QByteArray("\x00\x01\x02\xff\r\n\r\n<p>no header</p>", 22));
    // A folder bearing the name of a message file, for the case where the path exists but is no
    // file.
    Folder(QStringLiteral("m/dir.msg"));

    struct Case {
        const char *name;
        bool readable;
    } cases[] = {
        {"big.eml", false},    {"junk.eml", false},    {"cut.msg", false},     {"text.msg", false},
        {"dir.msg", false},    {"missing.eml", false}, {"missing.msg", false},
    };
    // Every case gets new outputs, so the check for no attachments speaks for that file alone.
    for (const Case &c : cases) {
        SmtpAddress sender;
        QStringList to, cc, bcc, attachments;
        OutgoingMessage msg;
        QString header, date;
        EXPECT_EQ(ReadMailMessageFile(m + QLatin1String(c.name), sender, to, cc, bcc, attachments, msg, header,
                                         date),
                  c.readable)
            << c.name;
        // A read that fails must not leave references behind, since a caller could take them for
        // files of the message.
        EXPECT_TRUE(attachments.isEmpty()) << c.name;
    }
    {
        // Read as far as the storage library can read it, and nothing comes
        // of the broken chains.
        SmtpAddress sender;
        QStringList to, cc, bcc, attachments;
        OutgoingMessage msg;
        QString header, date;
        // Unlike the file that was cut short, this one still counts as read; damage to some
        // entries does not refuse the whole message.
        EXPECT_TRUE(ReadMailMessageFile(m + QStringLiteral("damaged-directory.msg"), sender, to, cc, bcc,
                                           attachments, msg, header, date));
        EXPECT_TRUE(attachments.isEmpty());
    }
    for (const char *name : {"big.kmsg", "missing.kmsg"}) {
        SmtpAddress s;
        QString base, header, date;
        bool custom = false;
        OutgoingMessage r;
        // The fourth argument is false, so inactive files are let through and the refusal can only
        // come from the size or the missing file.
        EXPECT_FALSE(LoadQVMMessageFile(m + QLatin1String(name), s, nullptr, false, nullptr, nullptr, base, custom, r,
                                        header, date, nullptr, nullptr))
            << name;
    }
    EXPECT_TRUE(services.logContains(QStringLiteral("Error encountered loading the message, ")));
    // Junk that is no INI file reads as an empty message, which the caller sees as such.
    SmtpAddress s;
    QString base, header, date;
    bool custom = false;
    OutgoingMessage r;
    // Called with the check for inactive files switched on and still accepted: a file with no
    // Active entry at all does not count as inactive.
    EXPECT_TRUE(LoadQVMMessageFile(m + QStringLiteral("junk.kmsg"), s, nullptr, true, nullptr, nullptr, base, custom,
                                   r, header, date, nullptr, nullptr));
    EXPECT_TRUE(r.Subject.isEmpty());
}


// Recipients and attachments lie in storages of their own: each recipient
// with its kind and address, each attachment with its data, an inline image
// with its content id, and a message attached to the message as a message
// file of its own that reads back in turn.
TEST_F(MessageFileTest, MsgRecipientsAndAttachmentsFromTheirStorages)
{
    const QString file = Folder(QStringLiteral("m")) + QStringLiteral("parts.msg");
    // Both helpers turn a number into the path prefix of a storage, and stream names are appended
    // straight to it.
    const auto recipient = RecipientStorage;
    const auto attachment = AttachmentStorage;
    // Lengths are given for both blocks: the PDF data holds a zero byte after its eighth character
    // and would be cut there, and 8 + 3 + 8 + 1 makes 20.
    const QByteArray pdf("%PDF-1.4\x00\x01\x02 binary \xff", 20);
    const QByteArray png("\x89PNG\r\n\x1a\n image", 14);
    {
        CompoundFileWriter w;
        w.Create(file);
        w.AddStream(QStringLiteral("__substg1.0_0037001F"), Utf16(QStringLiteral("Mit Anhang")));
        w.AddStream(QStringLiteral("__substg1.0_1000001F"), Utf16(QStringLiteral("see attached")));
        w.AddStream(QStringLiteral("__properties_version1.0"), FixedProperties(32, {}));
        // To with its SMTP address, Cc with an address of the SMTP kind only,
        // Bcc, and one with neither an address nor a name (left out).
        const struct {
            // Ann has two addresses, and the SMTP one is expected in the result, not the Exchange
            // one. Bob has only the general address, which is used because it is an SMTP address
            // itself. The types 1, 2 and 3 sort people into To, Cc and Bcc.
            const char *name, *smtp, *email;
            int type;
        } people[] = {
            {"Ann Example", "ann@example.com", "/O=EXCHANGE/CN=ANN", 1},
            {"Bob", "", "bob@example.org", 2},
            {"Cyd", "cyd@example.net", "", 3},
            {"", "", "", 1},
        };
        int n = 0;
        for (const auto &p : people) {
            const QString r = recipient(n++);
            // An empty string adds no stream, so the property is missing from the file, not
            // present and empty.
            if (*p.name)
                w.AddStream(r + QStringLiteral("__substg1.0_3001001F"), Utf16(QString::fromUtf8(p.name)));
            if (*p.smtp)
                w.AddStream(r + QStringLiteral("__substg1.0_39FE001F"), Utf16(QString::fromUtf8(p.smtp)));
            if (*p.email)
                w.AddStream(r + QStringLiteral("__substg1.0_3003001E"), QByteArray(p.email));
            // Recipient and attachment storages have a property header of 8 bytes, against 32 for
            // the message itself.
            w.AddStream(r + QStringLiteral("__properties_version1.0"),
                        FixedProperties(8, {{0x0C150003, quint64(p.type)}}));
        }
        // A file whose name tries to leave the temporary folder.
        w.AddStream(attachment(0) + QStringLiteral("__substg1.0_3707001F"), Utf16(QStringLiteral("../../Bericht Ü.pdf")));
        w.AddStream(attachment(0) + QStringLiteral("__substg1.0_37010102"), pdf);
        // Method 1 says that the attachment's data is stored in the file itself, in stream 3701.
        w.AddStream(attachment(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 1}}));
        // An inline image.
        w.AddStream(attachment(1) + QStringLiteral("__substg1.0_3704001E"), QByteArray("logo.png"));
        // The content id is what makes this attachment an inline image. It has no property stream,
        // so the reader must manage without a stated method.
        w.AddStream(attachment(1) + QStringLiteral("__substg1.0_3712001F"), Utf16(QStringLiteral("logo@x")));
        w.AddStream(attachment(1) + QStringLiteral("__substg1.0_37010102"), png);
        // A message attached to the message, with an attachment of its own.
        const QString inner = attachment(2) + QStringLiteral("__substg1.0_3701000D/");
        w.AddStream(attachment(2) + QStringLiteral("__substg1.0_3001001F"), Utf16(QStringLiteral("Forwarded")));
        // Method 5 marks an embedded message. It has only a display name, which later gives the
        // file name "Forwarded.msg".
        w.AddStream(attachment(2) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 5}}));
        w.AddStream(inner + QStringLiteral("__substg1.0_0037001F"), Utf16(QStringLiteral("Inner subject")));
        w.AddStream(inner + QStringLiteral("__substg1.0_1000001F"), Utf16(QStringLiteral("inner body")));
        // The property header of an embedded message is 24 bytes, not the 32 of a top-level one,
        // so the extracted file cannot simply take this stream over unchanged.
        w.AddStream(inner + QStringLiteral("__properties_version1.0"),
                    FixedProperties(24, {{0x00170003, 2}}));
        w.AddStream(inner + attachment(0) + QStringLiteral("__substg1.0_3707001F"), Utf16(QStringLiteral("inner.txt")));
        w.AddStream(inner + attachment(0) + QStringLiteral("__substg1.0_37010102"), QByteArray("inner attachment"));
        // This recipient has neither a name nor a stated kind; it is expected among the To
        // recipients with the bare address.
        w.AddStream(inner + recipient(0) + QStringLiteral("__substg1.0_39FE001F"), Utf16(QStringLiteral("dan@example.com")));
        // An attachment without data (an OLE object) is left out.
        w.AddStream(attachment(3) + QStringLiteral("__substg1.0_3001001F"), Utf16(QStringLiteral("object")));
        w.AddStream(attachment(3) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 6}}));
        w.Close();
    }

    SmtpAddress sender;
    QStringList to, cc, bcc, attachments;
    OutgoingMessage m;
    QString header, date;
    ASSERT_TRUE(ReadMailMessageFile(file, sender, to, cc, bcc, attachments, m, header, date));
    // Built with the program's own formatting, so only the choice of name and address is tested. A
    // list of one also shows that the fourth person, of type 1 but without name or address, was
    // dropped.
    EXPECT_EQ(to, QStringList{FormatSmtpAddress(MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example")))});
    EXPECT_EQ(cc, QStringList{FormatSmtpAddress(MakeSmtpAddress(QStringLiteral("bob@example.org"), QStringLiteral("Bob")))});
    EXPECT_EQ(bcc, QStringList{FormatSmtpAddress(MakeSmtpAddress(QStringLiteral("cyd@example.net"), QStringLiteral("Cyd")))});

    // Four storages were written and three come back, in the order of their numbers; the OLE
    // object is the one left out.
    ASSERT_EQ(attachments.size(), 3);
    const QString pdfFile = CidReferenceFileName(attachments.at(0));
    // The leading "../../" is gone while the umlaut and the space in the name remain.
    EXPECT_EQ(QFileInfo(pdfFile).fileName(), QStringLiteral("Bericht Ü.pdf"));
    // The file is put elsewhere than in the folder of the message it came from.
    EXPECT_FALSE(QFileInfo(pdfFile).absolutePath().startsWith(Folder(QStringLiteral("m"))));
    EXPECT_EQ(ReadFile(pdfFile), pdf);
    QString file1, id1;
    bool isCid = false;
    // Splits a reference into the path, the mark for an embedded image and the content id.
    ParseAttachmentReference(attachments.at(1), file1, isCid, id1);
    EXPECT_TRUE(isCid);
    EXPECT_EQ(id1, QStringLiteral("logo@x"));
    EXPECT_EQ(ReadFile(file1), png);

    const QString innerFile = CidReferenceFileName(attachments.at(2));
    EXPECT_EQ(QFileInfo(innerFile).fileName(), QStringLiteral("Forwarded.msg"));
    SmtpAddress innerSender;
    QStringList innerTo, innerCc, innerBcc, innerAttachments;
    OutgoingMessage innerMessage;
    // The embedded message was written out as a complete file, so the same reader takes it, and
    // its own attachment comes out of this second read.
    ASSERT_TRUE(ReadMailMessageFile(innerFile, innerSender, innerTo, innerCc, innerBcc, innerAttachments,
                                       innerMessage, header, date));
    EXPECT_EQ(innerMessage.Subject, QStringLiteral("Inner subject"));
    EXPECT_EQ(innerMessage.Body, QStringLiteral("inner body"));
    EXPECT_EQ(innerTo, QStringList{QStringLiteral("dan@example.com")});
    ASSERT_EQ(innerAttachments.size(), 1);
    EXPECT_EQ(ReadFile(CidReferenceFileName(innerAttachments.at(0))), QByteArray("inner attachment"));

    // Storages nested deeper than any message goes, and a storage where a
    // stream should be, are read without harm.
    const QString deep = Folder(QStringLiteral("m")) + QStringLiteral("deep.msg");
    {
        CompoundFileWriter w;
        w.Create(deep);
        QString path = attachment(0) + QStringLiteral("__substg1.0_3701000D/");
        // With the level set before the loop this makes 41 messages, one inside the other.
        for (int i = 0; i < 40; ++i)
            path += attachment(0) + QStringLiteral("__substg1.0_3701000D/");
        // Only the outermost attachment states its method; the levels below it have no property
        // streams.
        w.AddStream(attachment(0) + QStringLiteral("__properties_version1.0"), FixedProperties(8, {{0x37050003, 5}}));
        w.AddStream(path + QStringLiteral("__substg1.0_0037001F"), Utf16(QStringLiteral("deep")));
        // Naming a stream below 37010102 turns that entry into a storage, where the reader expects
        // the attachment's data.
        w.AddStream(attachment(1) + QStringLiteral("__substg1.0_37010102/not a stream"), QByteArray("x"));
        w.AddStream(QStringLiteral("__substg1.0_0037001F"), Utf16(QStringLiteral("outer")));
        w.Close();
    }
    // The list still holds the three references of the first file, which must not count towards
    // the size checked below.
    attachments.clear();
    ASSERT_TRUE(ReadMailMessageFile(deep, sender, to, cc, bcc, attachments, m, header, date));
    EXPECT_EQ(m.Subject, QStringLiteral("outer"));
    // Two attachment storages were written but only one entry is expected, and the outer subject
    // is still read.
    EXPECT_EQ(attachments.size(), 1);
}
