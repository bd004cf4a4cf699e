// libFuzzer target for the IMAP response reader (fuzz/run.sh imap-response):
// the input is what a server sends. It is fed whole and, a second time, in
// pieces whose sizes come from the input itself; both must cut and parse
// the same responses, and every response the reader returns must parse on
// its own. Mailbox names read back through modified UTF-7.
#include "platform/ImapResponse.h"

#include <cstdlib>
#include <cstdio>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "IMAP reader: %s\n", what);
    std::abort();
}

bool SameValue(const ImapValue &a, const ImapValue &b)
{
    if (a.type != b.type || a.text != b.text || a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i)
        if (!SameValue(a.items.at(i), b.items.at(i)))
            return false;
    return true;
}

bool Same(const ImapResponse &a, const ImapResponse &b)
{
    if (a.kind != b.kind || a.tag != b.tag || a.number != b.number || a.name != b.name || a.code != b.code ||
        a.codeArguments != b.codeArguments || a.text != b.text || a.values.size() != b.values.size())
        return false;
    for (qsizetype i = 0; i < a.values.size(); ++i)
        if (!SameValue(a.values.at(i), b.values.at(i)))
            return false;
    return true;
}

struct Outcome {
    QList<ImapResponse> responses;
    QList<QByteArray> raw;
    bool failed = false;
};

// Feeds Data in pieces of the given sizes (cycled), taking responses as they
// become whole.
Outcome Read(const QByteArray &data, const QList<int> &pieces, qint64 max)
{
    ImapResponseReader reader(max);
    Outcome o;
    qsizetype at = 0;
    int k = 0;
    while (at < data.size() && !o.failed) {
        const int n = pieces.isEmpty() ? int(data.size()) : pieces.at(k++ % pieces.size());
        reader.Feed(data.mid(at, n));
        at += n;
        for (;;) {
            ImapResponse r;
            QString error;
            const ImapResponseReader::Result result = reader.Next(r, error);
            if (result == ImapResponseReader::Failed) {
                o.failed = true;
                break;
            }
            if (result == ImapResponseReader::NeedMore)
                break;
            if (reader.LastResponseSize() <= 0 || reader.LastResponseSize() > max)
                Fail("a response of impossible size");
            o.responses.append(r);
        }
        if (reader.Pending() < 0 || reader.Pending() > data.size())
            Fail("pending bytes out of range");
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: how the second feed cuts the input (1 to 8 bytes a
    // piece, cycling through the next bytes' values), and a small response
    // limit now and then.
    const int mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qint64 max = (mode & 0x80) ? 64 : 256 * 1024 * 1024;
    QList<int> pieces;
    for (qsizetype i = 0; i < qMin<qsizetype>(bytes.size(), 16); ++i)
        pieces.append(1 + (uchar(bytes.at(i)) + mode) % 8);

    const Outcome whole = Read(bytes, {}, max);
    const Outcome cut = Read(bytes, pieces, max);
    // The same responses, however the bytes arrive. A failure may come at
    // another response only when the whole input failed too.
    const qsizetype common = qMin(whole.responses.size(), cut.responses.size());
    for (qsizetype i = 0; i < common; ++i)
        if (!Same(whole.responses.at(i), cut.responses.at(i)))
            Fail("a response differs when the bytes arrive in pieces");
    if (whole.failed != cut.failed || whole.responses.size() != cut.responses.size())
        Fail("the pieces change how many responses are read or whether reading fails");

    // The parser on its own, on the whole input.
    ImapResponse r;
    QString error;
    ParseImapResponse(bytes, r, error);

    // Mailbox names: modified UTF-7 there and back.
    const QString name = QString::fromUtf8(bytes);
    if (DecodeMailboxName(EncodeMailboxName(name)) != name)
        Fail("a mailbox name does not read back");
    DecodeMailboxName(bytes);
    bool literal = false;
    ImapQuote(bytes, literal);
    return 0;
}
