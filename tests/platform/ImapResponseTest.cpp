// The IMAP response reader and parser: whole responses cut from any split of
// the bytes, values parsed, and hostile input refused without a crash.

#include "platform/ImapResponse.h"

#include <gtest/gtest.h>

namespace {

// Feeds the data in pieces of the given size, which must be above zero, and collects the responses
// that come out. At the first failure it stops and returns what was complete before it; the error
// text is stored only if the caller passed a place for it. Data that ends in the middle of a
// response is no error here.
QList<ImapResponse> ReadAll(const QByteArray &data, int chunk, QString *error = nullptr)
{
    ImapResponseReader reader(1024 * 1024);
    QList<ImapResponse> out;
    for (int i = 0; i < data.size(); i += chunk) {
        reader.Feed(data.mid(i, chunk));
        // One piece can complete several responses, so the reader is emptied before the next is
        // fed. With pieces of 4096 bytes all five responses of the first test come out of a single
        // feed.
        while (true) {
            ImapResponse r;
            QString e;
            const auto result = reader.Next(r, e);
            if (result == ImapResponseReader::Ready) {
                out << r;
                continue;
            }
            if (result == ImapResponseReader::Failed && error)
                *error = e;
            if (result == ImapResponseReader::Failed)
                return out;
            break;
        }
    }
    return out;
}

} // namespace

TEST(ImapResponse, ResponsesCutTheSameWhateverTheReadSizes)
{
    // 44 bytes, with a line in them that looks like the start of another literal. The reader must
    // go by the announced count and not interpret what is inside.
    const QByteArray body = "Subject: x\r\n\r\nline one\r\n{5}\r\nnot a literal\r\n";
    const QByteArray data = "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n"
                            "* 12 FETCH (UID 7 FLAGS (\\Seen \\Answered) RFC822.SIZE 44 BODY[] {" +
                            QByteArray::number(body.size()) + "}\r\n" + body +
                            ")\r\n"
                            "* 3 EXISTS\r\n"
                            "+ go ahead\r\n"
                            "V7 NO [TRYCREATE] no such mailbox\r\n";
    // Single bytes cut everywhere, including between CR and LF and inside the literal's count. The
    // largest piece holds all the data at once.
    for (int chunk : {1, 2, 7, 64, 4096}) {
        SCOPED_TRACE(chunk);
        const QList<ImapResponse> r = ReadAll(data, chunk);
        ASSERT_EQ(r.size(), 5);
        EXPECT_EQ(r[0].name, "OK");
        EXPECT_EQ(r[0].code, "UIDVALIDITY");
        // Kept as text. This value is above the signed 32-bit range, so whoever converts it needs
        // an unsigned or wider type.
        EXPECT_EQ(r[0].codeArguments, "3857529045");
        EXPECT_EQ(r[0].text, "UIDs valid");

        // In "* 12 FETCH" the number stands before the name. It is the message's sequence number,
        // not its UID, which is 7 here.
        EXPECT_EQ(r[1].number, 12);
        EXPECT_EQ(r[1].name, "FETCH");
        ASSERT_EQ(r[1].values.size(), 1);
        const QList<ImapValue> &items = r[1].values[0].items;
        // Names and values stand side by side in one flat list: UID, 7, FLAGS, the list of flags,
        // RFC822.SIZE, 44, BODY[] and the literal.
        ASSERT_EQ(items.size(), 8);
        EXPECT_EQ(items[0].text, "UID");
        EXPECT_EQ(items[1].text, "7");
        ASSERT_EQ(items[3].items.size(), 2);
        EXPECT_EQ(items[3].items[1].text, "\\Answered");
        EXPECT_EQ(items[6].text, "BODY[]");
        EXPECT_EQ(items[7].type, ImapValue::String);
        EXPECT_EQ(items[7].text, body);

        EXPECT_EQ(r[2].number, 3);
        EXPECT_EQ(r[2].name, "EXISTS");
        EXPECT_EQ(r[3].kind, ImapResponse::Continuation);
        EXPECT_EQ(r[4].kind, ImapResponse::Tagged);
        EXPECT_EQ(r[4].tag, "V7");
        EXPECT_EQ(r[4].name, "NO");
        EXPECT_EQ(r[4].code, "TRYCREATE");
    }
}

TEST(ImapResponse, ValuesOfEveryKind)
{
    ImapResponse r;
    QString error;
    ASSERT_TRUE(ParseImapResponse(
        "* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent \\\"Mail\\\\\"\r\n", r, error))
        << error.toStdString();
    EXPECT_EQ(r.name, "LIST");
    ASSERT_EQ(r.values.size(), 3);
    EXPECT_EQ(r.values[0].items.size(), 2);
    EXPECT_EQ(r.values[1].text, "/");
    EXPECT_EQ(r.values[2].text, "Sent \"Mail\\");

    // NIL and an empty quoted string are different values and must not be merged.
    ASSERT_TRUE(ParseImapResponse("* LIST (\\Noselect) NIL \"\"\r\n", r, error));
    EXPECT_EQ(r.values[1].type, ImapValue::Nil);
    EXPECT_EQ(r.values[2].type, ImapValue::String);

    ASSERT_TRUE(ParseImapResponse(
        "* 1 FETCH (UID 9 BODY[HEADER.FIELDS (MESSAGE-ID)] {4}\r\nab\r\n BODY[]<0> NIL)\r\n", r, error))
        << error.toStdString();
    const QList<ImapValue> &items = r.values[0].items;
    // The section with its blank and parentheses is one atom, which gives six items. Split at the
    // blank, the names and values would no longer pair up.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[2].text, "BODY[HEADER.FIELDS (MESSAGE-ID)]");
    EXPECT_EQ(items[3].text, "ab\r\n");
    EXPECT_EQ(items[4].text, "BODY[]<0>");
    EXPECT_EQ(items[5].type, ImapValue::Nil);

    // A search without hits is a valid response. The same object is used for every parse here, so
    // values of the previous one must be gone.
    ASSERT_TRUE(ParseImapResponse("* SEARCH\r\n", r, error));
    EXPECT_TRUE(r.values.isEmpty());
    // What follows BYE is free text for people and is not parsed as values, so an open parenthesis
    // in it is no error.
    ASSERT_TRUE(ParseImapResponse("* BYE server shutting down (unbalanced\r\n", r, error));
    EXPECT_EQ(r.name, "BYE");
    EXPECT_EQ(r.text, "server shutting down (unbalanced");
}

TEST(ImapResponse, MalformedResponsesAreErrors)
{
    const QList<QByteArray> bad = {
        "* 1 FETCH (UID 1\r\n",                      // unterminated list
        "* LIST () \"/\r\n",                         // unterminated quote
        "* 1 FETCH (BODY[] {99}\r\nshort)\r\n",      // literal longer than the response
        "* OK [UIDVALIDITY 5\r\n",                   // unterminated code
        "V1 FETCH (UID 1)\r\n",                      // tagged but not a status
        "\r\n",                                      // no tag
        "* 99999999999 EXISTS\r\n",                  // number out of range
        "* 1 FETCH (BODY[HEADER\r\n",                // unterminated section
        "* X )\r\n",                                 // stray parenthesis
    };
    for (const QByteArray &data : bad) {
        ImapResponse r;
        QString error;
        // Each of these ends with a line end, so the parser cannot excuse itself with missing
        // input: it must say no and give a reason.
        EXPECT_FALSE(ParseImapResponse(data, r, error)) << data.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    // Nesting beyond any real response.
    ImapResponse r;
    QString error;
    // The parentheses balance, so the depth of 100 is the only thing to object to.
    EXPECT_FALSE(ParseImapResponse("* X " + QByteArray(100, '(') + QByteArray(100, ')') + "\r\n", r, error));
}

TEST(ImapResponse, SizesAreBoundedBeforeTheBytesArrive)
{
    QString error;
    // A literal announced larger than a response may be is refused at once,
    // without waiting for (or storing) its bytes.
    ReadAll("* 1 FETCH (BODY[] {999999999}\r\nabc", 64, &error);
    // A reader that waited for the announced bytes would ask for more and leave the error empty.
    EXPECT_TRUE(error.contains(QLatin1String("larger"))) << error.toStdString();
    error.clear();
    // This count does not fit into 64 bits. It must not wrap around to a small number that would
    // pass the bound.
    ReadAll("* 1 FETCH (BODY[] {99999999999999999999}\r\n", 64, &error);
    EXPECT_FALSE(error.isEmpty());
    // An endless line.
    error.clear();
    // Two megabytes without a line end, against a reader bound of one. Without a limit it would go
    // on storing.
    ReadAll("* OK " + QByteArray(2 * 1024 * 1024, 'x'), 65536, &error);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ImapResponse, WorkGrowsInProportionToTheLine)
{
    // Lines that once made the parser search ahead from every bracket; the
    // bytes examined are counted, so this holds on any machine.
    const int pairs = 200 * 1000;
    // The flag parses tells whether the line is valid. Refused lines are measured as well, since
    // an unclosed bracket invites a search to the end of the line.
    const struct {
        const char *what;
        QByteArray line;
        bool parses;
    } cases[] = {
        {"brackets in an atom", "* 1 FETCH (X" + QByteArray("[]").repeated(pairs) + ")\r\n", true},
        {"open brackets", "* 1 FETCH (X" + QByteArray("[").repeated(pairs) + ")\r\n", false},
        {"atoms of brackets", "* 1 FETCH (" + QByteArray("a[] ").repeated(pairs) + ")\r\n", true},
        {"response code", "* OK [" + QByteArray("[").repeated(pairs) + "\r\n", false},
        {"literal openings", "* 1 FETCH (" + QByteArray("{").repeated(pairs) + ")\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ImapResponse r;
        QString error;
        qint64 work = 0;
        EXPECT_EQ(ParseImapResponse(c.line, r, error, &work), c.parses) << error.toStdString();
        // Three times the length allows a few passes over the line. Searching ahead from each of
        // 200,000 open brackets would come to some 20 billion bytes.
        EXPECT_LE(work, 3 * c.line.size());

        // And through the reader, whole and in small reads.
        for (int chunk : {int(c.line.size()), 100}) {
            // The longest of the lines has about 800,000 bytes, so the bound is not what refuses
            // any of them.
            ImapResponseReader reader(4 * 1024 * 1024);
            ImapResponseReader::Result result = ImapResponseReader::NeedMore;
            // Stops at the first answer other than NeedMore. A bad line may be refused before all
            // of it has been fed.
            for (int i = 0; i < c.line.size() && result == ImapResponseReader::NeedMore; i += chunk) {
                reader.Feed(c.line.mid(i, chunk));
                result = reader.Next(r, error);
            }
            EXPECT_EQ(result, c.parses ? ImapResponseReader::Ready : ImapResponseReader::Failed);
            // Counted over all calls of Next. Starting again from the beginning after each read of
            // 100 bytes would go far beyond this.
            EXPECT_LE(reader.Work(), 4 * c.line.size()) << chunk;
        }
    }
    // The parse is still right.
    ImapResponse r;
    QString error;
    ASSERT_TRUE(ParseImapResponse("* 1 FETCH (BODY[]<0> [a] X[b c](d) Y)\r\n", r, error));
    // The atom X[b c] ends at its bracket, and the parenthesis right behind it opens a list of its
    // own, although no blank separates them.
    ASSERT_EQ(r.values[0].items.size(), 5);
    EXPECT_EQ(r.values[0].items[2].text, "X[b c]");
    EXPECT_EQ(r.values[0].items[3].items.size(), 1);
}

TEST(ImapResponse, SizeBoundsHoldWhereverTheBytesAreCut)
{
    // One response over the reader's bound, and one line over the bound of a
    // line: refused whether it arrives in one read or in many.
    const QByteArray big = "* 1 FETCH (X " + QByteArray(5000, 'x') + ")\r\n";
    // The other data, big, has 5016 bytes against a bound of 4096. This line has a reader bound
    // four times as large, so only the separate limit for a line can refuse it.
    const QByteArray longLine = "* OK " + QByteArray(1024 * 1024 + 10, 'y') + "\r\n";
    const struct {
        QByteArray data;
        qint64 bound;
        // "larger" belongs to the bound of a response and "longer" to that of a line, so the test
        // also tells which of the two limits was hit.
        const char *error;
    } cases[] = {
        {big, 4096, "larger"},
        {longLine, 4 * 1024 * 1024, "longer"},
    };
    for (const auto &c : cases) {
        for (int chunk : {int(c.data.size()), 1000, 7}) {
            SCOPED_TRACE(chunk);
            ImapResponseReader reader(c.bound);
            ImapResponse r;
            QString error;
            ImapResponseReader::Result result = ImapResponseReader::NeedMore;
            for (int i = 0; i < c.data.size() && result == ImapResponseReader::NeedMore; i += chunk) {
                reader.Feed(c.data.mid(i, chunk));
                result = reader.Next(r, error);
            }
            EXPECT_EQ(result, ImapResponseReader::Failed);
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        }
    }
    // A response of exactly the bound is read.
    ImapResponseReader reader(big.size());
    // The bound is inclusive: 5016 bytes pass a bound of 5016.
    reader.Feed(big);
    ImapResponse r;
    QString error;
    EXPECT_EQ(reader.Next(r, error), ImapResponseReader::Ready) << error.toStdString();
}

TEST(ImapResponse, MailboxNamesInModifiedUtf7)
{
    // Checked in both directions. An ampersand is written &-, and other characters beyond ASCII
    // become base64 of their UTF-16 units between & and -, without padding: U+00FC gives APw.
    const struct {
        QString name;
        QByteArray wire;
    } cases[] = {
        {QStringLiteral("INBOX"), "INBOX"},
        {QStringLiteral("Tom & Jerry"), "Tom &- Jerry"},
        {QStringLiteral("Entw\u00fcrfe"), "Entw&APw-rfe"},
        {QStringLiteral("\u65e5\u672c\u8a9e"), "&ZeVnLIqe-"},
        {QStringLiteral("Orders/\u00c4nderungen"), "Orders/&AMQ-nderungen"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeMailboxName(c.name), c.wire) << c.name.toStdString();
        EXPECT_EQ(DecodeMailboxName(c.wire), c.name) << c.wire.constData();
    }
    // Not modified UTF-7: kept as it came.
    EXPECT_EQ(DecodeMailboxName("a&b"), QStringLiteral("a&b"));
    // The asterisk is not in the base64 alphabet, so the run between & and - cannot be decoded.
    EXPECT_EQ(DecodeMailboxName("a&*-"), QStringLiteral("a&*-"));
}

TEST(ImapResponse, QuotingForCommands)
{
    // Starts as true, so that the check below proves that the call clears it.
    bool literal = true;
    EXPECT_EQ(ImapQuote("a \"b\" \\c", literal), "\"a \\\"b\\\" \\\\c\"");
    EXPECT_FALSE(literal);
    // A quoted string cannot hold a line end. The text comes back unchanged, without quotes, and
    // the flag tells the caller to send it as a literal.
    EXPECT_EQ(ImapQuote("line\r\nbreak", literal), "line\r\nbreak");
    EXPECT_TRUE(literal);
    // Bytes beyond ASCII call for a literal too, which is how the client sends a password with an
    // umlaut.
    ImapQuote("p\xc3\xa4ss", literal);
    EXPECT_TRUE(literal);
}

TEST(ImapResponse, TimingNoteIsLeftOutOfTheTextForTheUser)
{
    // Sent is the raw bytes, decoded as UTF-8. A note is recognised by its unit, sec or secs, and
    // by standing at the end, where a full stop or blank may still follow and is kept. The space
    // before the note goes with it.
    const struct {
        QByteArray sent;
        QString shown;
    } cases[] = {
        {"Mailbox already exists (0.002 + 0.000 + 0.001 secs).", QStringLiteral("Mailbox already exists.")},
        {"Select completed (0.001 + 0.000 secs).", QStringLiteral("Select completed.")},
        {"Logged in (0.001 secs)", QStringLiteral("Logged in")},
        {"Fertig (0.010 + 0.000 secs). ", QStringLiteral("Fertig. ")},
        {"M\xc3\xa4il exists (1 sec)", QStringLiteral("M\u00e4il exists")},
        // Anything else in parentheses, or a timing note before more text, stays.
        {"Quota exceeded (mailbox full).", QStringLiteral("Quota exceeded (mailbox full).")},
        {"Took (0.5 secs) then failed", QStringLiteral("Took (0.5 secs) then failed")},
        {"Try again (3 times)", QStringLiteral("Try again (3 times)")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImapTextForUser(c.sent), c.shown) << c.sent.constData();
}
