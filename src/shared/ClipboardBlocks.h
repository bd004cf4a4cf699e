#pragma once
// Clipboard access at the level of data blocks, one block per format.
//
// Formats are MIME types: CF_TEXT ("text/plain", UTF-8), the "HTML Format"
// ("text/html") and the program's "Quick Text Format"
// ("application/x-vandor-quick-text", the quick text's decimal Index).
// Between OpenClipboard and CloseClipboard blocks are collected and go to the
// system clipboard together at the close; a block put without emptying first
// joins the formats already there.
//
// A text block ends at its first NUL byte, as a C string does: the NUL that
// ends a text is not part of it. The HTML block is stored as plain HTML (a
// header given with it is dropped) and read back by GetClipboardHtml with the
// header that paste code expects (StartFragment/EndFragment).

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>

extern const QString CF_TEXT;         // "text/plain"
extern const QString CF_HTMLFORMAT;   // "text/html"
extern const QString CF_QUICKTEXT;    // "application/x-vandor-quick-text"

// The MIME type for a clipboard format name: "HTML Format" and "Quick Text
// Format" as above; any other name is taken as a MIME type already.
QString RegisterClipboardFormat(const QString &Name);

// "ClipboardBlocks: " + text + CR LF + "System error code: " + code + CR LF +
// "System error message: " + message.
class EclipboardError : public EVandorError {
public:
    explicit EclipboardError(const QString &Text, int Code = 0, const QString &SystemMessage = QString());
};

// Raise EclipboardError "could not open the clipboard." when the clipboard is
// open already or there is no clipboard.
void OpenClipboard();
void EmptyClipboard();
// Hands the collected blocks to the system clipboard; nothing when closed.
void CloseClipboard();
bool ClipboardIsOpen();

// Opens the clipboard for its lifetime (closed also when an error passes).
class ClipboardOpener {
public:
    ClipboardOpener() { OpenClipboard(); }
    ~ClipboardOpener() { CloseClipboard(); }
    ClipboardOpener(const ClipboardOpener &) = delete;
    ClipboardOpener &operator=(const ClipboardOpener &) = delete;
};

// Puts Data under Format; nothing for empty data. The clipboard must be open
// (EclipboardError "could not copy data block to clipboard." otherwise).
void PutClipboardBlock(const QString &Format, const QByteArray &Data);
// Opens the clipboard, empties it when asked, puts the block and closes it.
void WriteClipboardBlock(const QString &Format, const QByteArray &Data, bool EmptyFirst);
// Appends the clipboard's block of Format to Stream; nothing when there is none.
void CopyClipboardBlock(const QString &Format, QByteArray &Stream);
// Opens the clipboard, CopyClipboardBlock, closes it.
void ReadClipboardBlock(const QString &Format, QByteArray &Stream);

// Empties the clipboard and puts Text on it; nothing for an empty text.
void SetClipboardText(const QString &Text);
// The clipboard's text up to its first NUL; empty when it holds no text.
QString GetClipboardText();
// The clipboard's HTML with the header "Version:0.9", "StartHTML:",
// "EndHTML:", "StartFragment:", "EndFragment:" (ten-digit offsets counted in
// characters of the returned text, from 0); the fragment is what lies between
// "<!--StartFragment-->" and "<!--EndFragment-->", or the whole HTML. Empty
// when the clipboard holds no HTML.
QString GetClipboardHtml();
