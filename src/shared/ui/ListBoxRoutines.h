#pragma once
#include "platform/ImageRegistry.h"
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class QComboBox;
class QListWidget;
class QPainter;

// Owner drawing of list and combo items and the small selection routines the
// dialogs share. An image index below 0, or with bit 15 set, means no image;
// -1 for a position means the default. Option carries the item's rectangle,
// its selection state and the palette; Control is the list or combo box.

using OwnerDrawFn = std::function<void(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)>;

// Owner-draws the items of a list or combo box with Draw. Drawing never
// raises: when Draw fails, the control goes back to standard drawing for good.
class OwnerDrawDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    OwnerDrawDelegate(QObject *parent, OwnerDrawFn draw, int itemHeight = 0);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool Failed() const { return m_failed; }

private:
    OwnerDrawFn m_draw;
    int m_itemHeight;
    mutable bool m_failed = false;
};

// Installs owner drawing on a list or combo box; ItemHeight 0 keeps the
// standard height.
OwnerDrawDelegate *SetOwnerDraw(QListWidget *list, OwnerDrawFn draw, int itemHeight = 0);
OwnerDrawDelegate *SetOwnerDraw(QComboBox *combo, OwnerDrawFn draw, int itemHeight = 0);

// One item as DrawListItem draws it.
struct ListItemDrawing {
    QString Text{};
    bool Enabled = true;   // the enabled look (when the control is enabled too)
    // The second text ends 8 pixels before SecondTextX (default the item's
    // width) instead of starting there (default 100 pixels before the right edge).
    bool RightAlign = false;
    int SecondTextX = -1;
    QString SecondText{};
    int ImageTop = -1;
    int ImageLeft = -1;
    int TextTop = -1;
    int TextLeft = -1;
    int ImageIndex = -1;
    std::optional<ImageList> Images{};
    bool Shorten = false;   // the text ends in "..." where it does not fit
};

void DrawListItem(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const ListItemDrawing &item);
void DrawListItemWithSuffix(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const QString &text,
                            int imageTop, int imageLeft, int textTop, int textLeft, bool shorten, int imageIndex,
                            std::optional<ImageList> images, const QString &suffix);
void DrawListItemTwoLines(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const QString &caption,
                          bool enabled, bool bold, bool shorten, int imageIndex, std::optional<ImageList> images,
                          const QString &description);

void ListBoxSelectAll(QListWidget *list);
bool ListBoxIsEmpty(const QListWidget *list);
void ListBoxSetItemIndex(QListWidget *list, int index);
void ComboSelectText(QComboBox *combo, const QString &text);
int ComboItemAsInt(const QComboBox *combo, int index);
void ComboSetItemIndex(QComboBox *combo, int index);
void ComboSelectTextDef(QComboBox *combo, const QString &text, int defaultIndex);
void ComboSelectInt(QComboBox *combo, int number, int defaultIndex);
void ListBoxMoveSelectedUp(QListWidget *list);
void ListBoxMoveSelectedDown(QListWidget *list);

// Whether an image index names an image (0 or more, bit 15 clear).
inline bool HasImageIndex(int index) { return index >= 0 && !(index & 0x8000); }
