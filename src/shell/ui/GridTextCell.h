#pragma once
// A quick way to draw a grid's one-line text cell: the same picture the
// style draws for an item view cell, the text measured and drawn as one line
// (the style lays it out three times: to size its rectangle, to see whether
// it fits and to draw it).
#include <QStyleOptionViewItem>

class QPainter;

// Draws the cell `option` describes (prepared by the delegate's
// initStyleOption) when it is a plain one-line text cell under a style whose
// cells this reproduces; returns false, having drawn nothing, for anything
// else (an image, a check box, wrapped, multi-line or centred text,
// right-to-left text, a style sheet or another style), which the caller
// hands to the style. KnownWidth, when not negative, is at least the text's
// width, measured by the caller: a text it shows to fit is not measured again.
bool PaintPlainTextCell(QPainter *painter, const QStyleOptionViewItem &option, qreal KnownWidth = -1);
