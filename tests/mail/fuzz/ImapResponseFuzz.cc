// libFuzzer target for the IMAP response reader: any bytes, fed in pieces of
// sizes taken from the input itself, must never crash, hang or read outside
// what arrived.
#include "platform/ImapResponse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int chunk = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    ImapResponseReader reader(64 * 1024);
    for (int i = 0; i < bytes.size(); i += chunk) {
        reader.Feed(bytes.mid(i, chunk));
        while (true) {
            ImapResponse r;
            QString error;
            const auto result = reader.Next(r, error);
            if (result != ImapResponseReader::Ready)
                break;
            // Touch what was parsed.
            for (const ImapValue &v : r.values)
                (void)v.items.size();
        }
    }
    // Mailbox names from the same bytes, both ways.
    const QString name = DecodeMailboxName(bytes.left(256));
    (void)EncodeMailboxName(name);
    return 0;
}
