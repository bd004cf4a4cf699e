#pragma once
// Text-level HTML handling shared by the editors, the sending code, the record
// files and the field engine: tests, escaping, plain text to HTML, body
// extraction and insertion, document completion, links and font sizes.
// Everything works on text and lines; nothing builds a document tree, so a
// BODY tag inside a comment or a script can count as the real one.

#include "shared/HtmlStripTags.h"

#include <QString>
#include <QStringList>

// ---- Tests (case-insensitive unless said otherwise) --------------------------

// "<HTML" within the first 200 characters.
bool LooksLikeHtml(const QString &S);
// "<TITLE>" within the first 300 characters.
bool HasHtmlTitle(const QString &S);
// "<BODY" within the first 1000 characters.
bool HasHtmlBodyTag(const QString &S);
// "<!DOCTYPE" within the first 200 characters.
bool HasHtmlDoctype(const QString &S);
// "http://" or "https://" at the start.
bool IsHttpUrl(const QString &S);

// ---- Font sizes ---------------------------------------------------------------

// Point size to HTML font size 1-7.
int PointSizeToHtmlFontSize(int Points);
// HTML font size 1-7 to a point size; 3 and unknown sizes give 12.
int HtmlFontSizeToPointSize(int Size);
// HTML font size 1-7 to a CSS size name; 3 and unknown sizes give "small".
QString HtmlFontSizeToCssName(int Size);
QString PointSizeToCssName(int Points);

// ---- Fixed texts --------------------------------------------------------------

extern const QString HtmlDoctypeLine; // the HTML 4.0 Transitional DOCTYPE line + CR LF

// ---- Conversions and builders ---------------------------------------------

// "<", ">" and double quotes as entities; "&" stays as it is.
QString EscapeHtmlText(const QString &S);
// Lines of plain text as escaped HTML joined with "<BR>", optionally inside a
// font size and a font face wrapper (the face outermost). Empty gives empty.
QString TextToHtml(const QString &Text, bool BreakBeforeFirst, const QString &FontFace, int PointSize);
QString TextToHtmlDocument(const QString &Text, const QString &FontName, int PointSize);
// A whole document around Body, with a body style block for the font.
QString WrapHtmlDocument(const QString &Body, const QString &FontName, int PointSize);
// A style block with a body rule for the non-empty parts, and a rule by which
// tables take the body's size; empty when all are empty.
// The font is named as FontFamilyName and CssFontFamily give it.
QString MakeBodyStyleBlock(const QString &FontName, int PointSize, const QString &Color);
// A font family as readers of a message find it: without the foundry that Qt
// adds in brackets where two foundries ship a family ("Nimbus Sans [URW ]"
// is "Nimbus Sans").
QString FontFamilyName(const QString &Name);
// A family for a CSS font-family: as it is where CSS reads it as that family
// (words that are identifiers), else quoted (a name starting with a digit or
// holding other signs, a name CSS takes for a generic family). A list of
// families stays as written.
QString CssFontFamily(const QString &Family);
// An image tag for a plain path and alternative text (both escaped here).
QString MakeHtmlImageTag(const QString &Source, const QString &AltText);
// Text alone when Address is empty; otherwise a link ("MAILTO:" + address when
// IsMail). Both are HTML already: callers escape plain text.
QString MakeHtmlLink(const QString &Text, const QString &Address, bool IsMail);
// Every "http://" and "https://" removed, in any case.
QString RemoveHttpPrefix(const QString &S);
// "http://" + S unless S is empty or starts with "HTTP" in any case.
QString AddHttpPrefix(const QString &S);
// HtmlToText of the inner text of the BODY element.
QString HtmlBodyToText(const QString &Html);
// The text a reader sees of an HTML document: the head, comments, style
// sheets and scripts are left out; paragraphs, line breaks, list items and
// table rows start new lines; other runs of white space become one blank;
// entities are decoded as HtmlToText does. Lines are trimmed, and empty ones
// at the start or end and repeated empty ones are dropped.
QString HtmlVisibleText(const QString &Html);
// The text after the first "<TITLE>" up to the next "<"; empty without a title.
QString GetHtmlTitle(const QString &Html);

// ---- Body handling (line-based) ---------------------------------------------

// A place in a list of lines: Column is 1-based, Line 0-based; both -1 when
// nothing was found.
struct HtmlTextPos {
    int Column = -1;
    int Line = -1;
    bool Found() const { return Line >= 0; }
};

// Just after the ">" that ends the opening BODY tag. A BODY tag after "<!--"
// on its line is passed over unless no other line has one.
HtmlTextPos FindHtmlBodyStart(const QStringList &Lines);
// Where "</BODY>" starts on the last line that holds it.
HtmlTextPos FindHtmlBodyEnd(const QStringList &Lines);
// The inner text of the BODY element, every line ending in CR LF. Without
// BODY tags the text comes back with its line ends made CR LF.
QString ExtractHtmlBody(const QString &Html);
// Text as a line of its own right after the opening BODY tag / right before
// "</BODY>"; without the tag, before / after the whole text.
QString InsertAtHtmlBodyStart(const QString &Html, const QString &Text);
QString InsertAtHtmlBodyEnd(const QString &Html, const QString &Text);
// S without Tag in its given, upper-case or lower-case form (at most 1001 removals).
QString RemoveHtmlTag(const QString &S, const QString &Tag);
// Lines longer than 950 characters broken after a tab, blank, "-", "." or ">",
// never inside a quoted attribute value.
QString WrapLongHtmlLines(const QString &S);
// Makes a message body a complete document: optional title, long lines
// wrapped, addresses repaired, optional removal of PRE tags, HTML/HEAD/BODY
// added where missing, and the DOCTYPE line in front.
QString CompleteHtmlDocument(const QString &Html, bool SetTitle, const QString &Title, bool RemovePre,
                             bool KeepDoctype);
