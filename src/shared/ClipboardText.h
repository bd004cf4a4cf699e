#pragma once
// Builds a large text for the clipboard line by line (copying many grid rows
// at once): BeginClipboardText, AddClipboardTextLine for each line (IsLast on
// the final one), EndClipboardText.

#include <QByteArray>
#include <QString>

// A memory stream whose contents can go to the clipboard as one block.
class ClipboardStream {
public:
    void Write(const QByteArray &Bytes) { FData += Bytes; }
    const QByteArray &Data() const { return FData; }
    qsizetype Size() const { return FData.size(); }
    // Puts the whole contents on the open clipboard under Format; nothing when
    // empty. Errors pass on (EclipboardError).
    void PutOnClipboard(const QString &Format) const;

private:
    QByteArray FData;
};

// Starts collecting (a text collected before is dropped).
void BeginClipboardText();
// Appends Text and CR LF, or a NUL when IsLast. Never raises.
void AddClipboardTextLine(const QString &Text, bool IsLast);
// Unless Cancel, replaces the clipboard's contents with the collected text;
// then drops the collection. Raises EclipboardError when the clipboard
// cannot be written.
void EndClipboardText(bool Cancel);
