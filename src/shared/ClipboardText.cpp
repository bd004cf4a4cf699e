#include "shared/ClipboardText.h"
#include "platform/Errors.h"

#include "shared/ClipboardBlocks.h"

#include <memory>

namespace {

std::unique_ptr<ClipboardStream> g_stream;

} // namespace

void ClipboardStream::PutOnClipboard(const QString &Format) const
{
    if (FData.isEmpty())
        return;
    PutClipboardBlock(Format, FData);
}

void BeginClipboardText()
{
    g_stream = std::make_unique<ClipboardStream>();
}

void AddClipboardTextLine(const QString &Text, bool IsLast)
{
    try {
        if (!g_stream)
            return;
        g_stream->Write(Text.toUtf8());
        g_stream->Write(IsLast ? QByteArray(1, '\0') : QByteArrayLiteral("\r\n"));
    } catch (const std::exception &e) {
        // The clipboard gets the lines added so far.
        LogError(Routine("AddClipboardTextLine"), e);
    } catch (...) {
        LogError(Routine("AddClipboardTextLine"), QStringLiteral("Unknown error"));
    }
}

void EndClipboardText(bool Cancel)
{
    std::unique_ptr<ClipboardStream> stream = std::move(g_stream);
    if (Cancel || !stream)
        return;
    ClipboardOpener opener;
    // A copy replaces what was on the clipboard, so that no older HTML or
    // quick-text block is pasted instead of these lines.
    EmptyClipboard();
    stream->PutOnClipboard(CF_TEXT);
}
