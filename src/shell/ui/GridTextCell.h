#pragma once
// A quick way to draw a grid's one-line text cell: the same picture the
// style draws for an item view cell, with the text laid out once (the style
// lays it out to see whether it fits and again to draw it).
#include <QStyleOptionViewItem>

class QPainter;

// Draws the cell `option` describes (prepared by the delegate's
// initStyleOption) when it is a plain one-line text cell under a style whose
// cells this reproduces; returns false, having drawn nothing, for anything
// else (an image, a check box, wrapped or multi-line text, right-to-left
// text, a style sheet or another style), which the caller hands to the style.
bool PaintPlainTextCell(QPainter *painter, const QStyleOptionViewItem &option);
