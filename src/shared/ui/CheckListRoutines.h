#pragma once
#include "platform/ImageRegistry.h"
#include <QStringList>
#include <QStyleOptionViewItem>
#include <optional>

class QListWidget;
class QPainter;

// Routines on check lists: list widgets whose items are checkable.

void CheckListCheckAll(QListWidget *box);
void CheckListUncheckAll(QListWidget *box);
bool CheckListAnyChecked(const QListWidget *box);
// The checked items' texts joined with Separator (empty when none).
QString CheckListCheckedText(const QListWidget *box, const QString &separator);
// List cleared and filled with the checked items' texts; their count.
int CheckListCheckedToList(const QListWidget *box, QStringList &list);
// One character per item, "1" checked, "0" not; the number checked.
int CheckListGetStates(const QListWidget *box, QString &states);
// Item i checked when character i + 1 of States is "1"; items beyond the text
// get Default.
void CheckListSetStates(QListWidget *box, const QString &states, bool defaultChecked);
// Checks the items found in Text, ignoring case: with Delimited, an item
// counts when Separator + item + Separator occurs in Separator + Text +
// Separator; without, when it equals Text. Other items are unchecked when
// UncheckOthers, else left as they are.
void CheckListCheckMatching(QListWidget *box, const QString &text, bool delimited, const QString &separator,
                            bool uncheckOthers);
// Checks the item equal to Text (ignoring case); true when found.
bool CheckListCheckItem(QListWidget *box, const QString &text);
// Owner-draws a check-list item's text, second text (blue and underlined
// with LinkStyle) and image. Errors are ignored.
void CheckListDrawItem(QListWidget *box, QPainter *p, const QStyleOptionViewItem &option, const QString &text,
                       bool linkStyle, bool imageEnabled, bool rightAlign, int secondTextX, const QString &secondText,
                       int imageTop, int imageLeft, int textTop, int textLeft, int imageIndex,
                       std::optional<ImageList> images);
