#pragma once
// Fast tag and entity removal in one pass over the characters. Nothing here
// parses HTML into a tree: "<" opens a tag, ">" closes it, and an unclosed tag
// swallows the rest of the text.

#include <QString>

// A copy of S without tags and without entities ("&" + up to nine entity
// characters + ";"). An "&" that does not start such an entity stays text.
QString StripHtmlTags(const QString &S);

// Plain text of an HTML text: pairs of blanks become one blank, tags are
// removed, and entities are decoded: "&quot;", "&amp;", "&lt;", "&gt;" (any
// case), "&nbsp;" as a blank, "&copy;" as "(c)", numeric references and the
// named Latin-1 and Windows-1252 entities as their characters; any other
// entity is dropped.
QString HtmlToText(const QString &Html);

// The entities of a text that holds no tags, decoded as HtmlToText decodes
// them; the blanks stay as they are.
QString DecodeHtmlEntities(const QString &Text);
