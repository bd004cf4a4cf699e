// libFuzzer target for the DNS answer parser of the direct-delivery engine:
// any datagram must parse or be refused without reading outside it, without
// hanging on compression pointers and without keeping more than the bounds.
#include "maildelivery/EmailDANA.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    TDnsAnswer answer;
    ParseDnsResponse(bytes, answer);
    if (answer.Answers.size() > TDnsAnswer::MaxAnswers || answer.MxExchange.size() > TDnsAnswer::MaxMx ||
        answer.MxPreference.size() != answer.MxExchange.size() || answer.Address.size() > TDnsAnswer::MaxA ||
        answer.Ptr.size() > TDnsAnswer::MaxPtr)
        std::abort();
    for (const TDnsAnswer::Record &r : answer.Answers) {
        if (r.Name.size() > 255)
            std::abort();
        if (r.Type == 15 && r.Tag >= answer.MxExchange.size())
            std::abort();
    }
    // A query for a name made of the same bytes parses back as a question.
    const QByteArray query = BuildMxQuery(quint16(size), QString::fromLatin1(bytes.left(300)));
    TDnsAnswer echo;
    ParseDnsResponse(query, echo);
    return 0;
}
