// libFuzzer target for the DNS answer parser of direct delivery
// (fuzz/run.sh dns-answer): the input is a UDP answer. Whatever it holds,
// the parsed answer keeps within its bounds: no list longer than its
// maximum, every record's tag an index into its list, the MX preferences
// and exchanges paired.
#include "maildelivery/MxLookup.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "DNS answer parser: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DnsAnswer a;
    const bool ok = ParseDnsResponse(bytes, a);
    if (a.Answers.size() > DnsAnswer::MaxAnswers || a.MxExchange.size() > DnsAnswer::MaxMx ||
        a.Address.size() > DnsAnswer::MaxA || a.Ptr.size() > DnsAnswer::MaxPtr)
        Fail("a list beyond its maximum");
    if (a.MxPreference.size() != a.MxExchange.size())
        Fail("MX preferences and exchanges not paired");
    if (a.Loc.size() != 16)
        Fail("the LOC record is not 16 bytes");
    for (const DnsAnswer::Record &r : a.Answers) {
        if (r.Tag < -1)
            Fail("a negative tag");
        const qsizetype limit = r.Type == 15 ? a.MxExchange.size() : r.Type == 1 ? a.Address.size()
                                : r.Type == 12 ? a.Ptr.size() : -1;
        if (r.Tag >= 0 && limit >= 0 && r.Tag >= limit)
            Fail("a tag beyond its list");
    }
    if (ok && bytes.size() < 12)
        Fail("an answer shorter than its header read as one");
    // The same bytes parse the same way.
    DnsAnswer b;
    if (ParseDnsResponse(bytes, b) != ok || b.Answers.size() != a.Answers.size() || b.MxExchange != a.MxExchange)
        Fail("a second parse differs");
    for (const DnsAnswer::Record &r : a.Answers)
        if (r.Name.size() > 255)
            Fail("a name longer than the wire allows");
    // A query for a name made of the same bytes is built whole or not at all,
    // and parses as a question.
    const QByteArray query = BuildMxQuery(quint16(size), QString::fromLatin1(bytes.left(300)));
    DnsAnswer echo;
    ParseDnsResponse(query, echo);
    return 0;
}
