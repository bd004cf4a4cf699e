// libFuzzer target for the SMTP reply reader: any bytes, fed in pieces of
// sizes taken from the input itself, come out as lines without a line break,
// replies made of valid lines, and EHLO extensions, never reading outside
// what arrived and never holding more than one overlong line.
#include "platform/SmtpProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int chunk = 1 + data[0] % 113;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    SmtpReplyReader reader;
    QStringList reply;
    for (int i = 0; i < bytes.size(); i += chunk) {
        reader.Feed(bytes.mid(i, chunk));
        QByteArray line;
        while (reader.NextLine(line)) {
            if (line.contains('\n'))
                std::abort();
            int code = 0;
            bool more = false;
            if (!SmtpReplyReader::ParseLine(line, code, more)) {
                reply.clear();
                continue;
            }
            if (code < 0 || code > 999)
                std::abort();
            reply << QString::fromUtf8(line);
            if (more && reply.size() < 1000)
                continue;
            QMap<QString, QString> extensions;
            QStringList mechanisms;
            SmtpReplyReader::ReadExtensions(reply, extensions, mechanisms);
            SmtpProtocol::Mechanism chosen;
            (void)SmtpProtocol::ChooseMechanism(mechanisms, chosen);
            reply.clear();
        }
        if (reader.Overflow())
            reader.Clear();
    }
    return 0;
}
