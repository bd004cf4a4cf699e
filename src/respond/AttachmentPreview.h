#pragma once
// What the Attachment Viewer panel shows for a file, without a window: the
// kind of preview its name asks for, the headings, and RTF as plain text.
#include <QString>

enum class AttachmentPreviewKind {
    None,  // no preview: the heading only
    Image, // a picture
    Text,  // a text file (RTF as its text)
    Html,  // a web page (XML as text), shown without scripts or anything remote
    Pdf,
};

// The kind for a file name by the masks of the settings (";" or ","
// separated; an empty setting takes its default). Web and office masks show
// web pages and PDF files; the office formats have no preview here.
AttachmentPreviewKind AttachmentPreviewKindOf(const QString &fileName, const QString &imageMasks,
                                              const QString &textMasks, const QString &webMasks);
// The same by the live settings.
AttachmentPreviewKind AttachmentPreviewKindOf(const QString &fileName);

// "Attachments: 3".
QString AttachmentCountHeading(int count);
// "Attachment 1 of 3: name.pdf (2 KB)", a stored copy named as its file came
// (AttachmentSentName); the size is "???" for a missing file.
QString AttachmentHeading(int index, int count, const QString &fileName);

// The text of an RTF document: control words and groups that hold no text
// dropped, paragraphs and line breaks as CR LF, "\'hh" in Windows-1252,
// "\uN" as that character. Text that is not RTF comes back unchanged.
QString RtfToPlainText(const QString &rtf);
