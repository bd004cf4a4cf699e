#pragma once
// The plain-text form of an HTML message, as the text/plain part beside its
// HTML goes out and as a quick text's preview shows it: what a reader of the
// HTML sees, laid out for a plain-text reader.

#include <QString>

// The plain text of an HTML document or fragment, lines joined with CR LF:
// - the head, comments, style sheets and scripts are left out; runs of white
//   space are one blank, and a line has no blanks at either end;
// - a paragraph, heading, list, preformatted block or quotation stands apart
//   from what is around it by one empty line; a DIV, a line break, a list
//   item or a table row starts a new line;
// - a list item starts with "- " (numbered lists: "1. ", "2. ", ...), items
//   of a list inside a list two blanks further in;
// - the cells of a table row stay on one line, apart by " | "; an empty
//   cell keeps its separator, so that the columns stay in line;
// - a quotation (BLOCKQUOTE) is quoted line by line with "> " as a plain
//   reply quotes, one "> " for each level;
// - a mail or web link whose text does not show its address is followed by
//   the address in angle brackets ("Bob Carter <bob@example.com>");
// - an image reads as its alternative text (ALT) in brackets: "[Widget]";
// - entities are decoded as HtmlToText decodes them;
// - no empty line at the start or the end, and never two in a row.
QString HtmlMessagePlainText(const QString &Html);
