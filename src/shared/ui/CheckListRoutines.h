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
// One check-list item as CheckListDrawItem draws it. -1 for a text or image
// position means the default; an image index below 0 (or with bit 15 set) no
// image.
struct CheckListItemDrawing {
    QString Text{};
    bool LinkStyle = false;   // the second text blue and underlined
    bool ImageEnabled = true;
    bool RightAlign = false;   // the second text ends at SecondTextX instead of starting there
    int SecondTextX = 0;
    QString SecondText{};
    int ImageTop = -1;
    int ImageLeft = -1;
    int TextTop = -1;
    int TextLeft = -1;
    int ImageIndex = -1;
    std::optional<ImageList> Images{};
};
// Owner-draws a check-list item's text, second text and image. Errors are
// ignored.
void CheckListDrawItem(QListWidget *box, QPainter *p, const QStyleOptionViewItem &option,
                       const CheckListItemDrawing &item);
