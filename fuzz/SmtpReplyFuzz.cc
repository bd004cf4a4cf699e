// libFuzzer target for the SMTP reply reader (fuzz/run.sh smtp-reply): the
// input is what a server sends. Fed whole and, a second time, in pieces
// whose sizes come from the input, it must come out as the same lines; every
// line is read as a reply line, and an EHLO reply's lines as extensions.
#include "platform/SmtpProtocol.h"

#include <QMap>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "SMTP reply reader: %s\n", what);
    std::abort();
}

// The lines the reader gives, in pieces of the given sizes (cycled); stops
// at an overflow as the connection does.
QList<QByteArray> Lines(const QByteArray &data, const QList<int> &pieces, bool &overflow)
{
    SmtpReplyReader reader;
    QList<QByteArray> lines;
    overflow = false;
    qsizetype at = 0;
    int k = 0;
    while (at < data.size()) {
        const int n = pieces.isEmpty() ? int(data.size()) : pieces.at(k++ % pieces.size());
        reader.Feed(data.mid(at, n));
        at += n;
        QByteArray line;
        while (reader.NextLine(line)) {
            if (line.contains('\n'))
                Fail("a line holds a line feed");
            lines.append(line);
        }
        if (reader.Overflow()) {
            overflow = true;
            break;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QList<int> pieces;
    for (qsizetype i = 0; i < qMin<qsizetype>(bytes.size(), 16); ++i)
        pieces.append(1 + (uchar(bytes.at(i)) + mode) % 8);

    bool overflowWhole = false, overflowCut = false;
    const QList<QByteArray> whole = Lines(bytes, {}, overflowWhole);
    const QList<QByteArray> cut = Lines(bytes, pieces, overflowCut);
    if (!overflowWhole && !overflowCut && whole != cut)
        Fail("the lines differ when the bytes arrive in pieces");

    QStringList replyLines;
    for (const QByteArray &line : whole) {
        int code = 0;
        bool more = false;
        if (SmtpReplyReader::ParseLine(line, code, more) && (code < 100 || code > 999))
            Fail("a reply code outside 100-999");
        replyLines << QString::fromLatin1(line);
    }
    QMap<QString, QString> extensions;
    QStringList mechanisms;
    SmtpReplyReader::ReadExtensions(replyLines, extensions, mechanisms);
    if (mechanisms.removeDuplicates() != 0)
        Fail("an AUTH mechanism listed twice");
    SmtpProtocol::Mechanism chosen;
    if (SmtpProtocol::ChooseMechanism(mechanisms, chosen) && mechanisms.isEmpty())
        Fail("a mechanism chosen from none offered");
    return 0;
}
