/*
 * Draws list and combo items through a caller's function and handles their selection, lookup and
 * reordering. SetOwnerDraw installs a delegate that calls the function for each item; such a
 * function can use the DrawListItem family, which fills the background, sets the pen and places
 * icon and texts inside the item's rectangle. The selection helpers clamp an index into the
 * existing rows, and the combo ones find an item by its text. The two move routines share
 * MoveSelected and differ only in the step.
 */
#include "shared/ui/ListBoxRoutines.h"

#include "platform/Errors.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

#include <QComboBox>
#include <QListWidget>
#include <QPainter>

OwnerDrawDelegate::OwnerDrawDelegate(QObject *parent, OwnerDrawFn draw, int itemHeight)
    : QStyledItemDelegate(parent), m_draw(std::move(draw)), m_itemHeight(itemHeight)
{
}

// Runs the caller's function between save and restore, so that pen, font or clip changes do not
// leak into the next item. The first exception sets m_failed for the life of the delegate; that
// same item is then painted again in the standard way, and later items go straight there.
void OwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_failed && m_draw) {
        painter->save();
        try {
            m_draw(painter, option, index);
            painter->restore();
            return;
        } catch (const std::exception &e) {
            m_failed = true;
            LogError(Routine("DrawListItem"), e);
        } catch (...) {
            m_failed = true;
        }
        painter->restore();
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The fixed height applies only while owner drawing works; after a failure the standard
    // drawing gets its standard height back.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (m_itemHeight > 0 && !m_failed)
        s.setHeight(m_itemHeight);
    return s;
}

OwnerDrawDelegate *SetOwnerDraw(QListWidget *list, OwnerDrawFn draw, int itemHeight)
{
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it. A second call replaces the delegate in use, while the earlier one lives on until the
    // list goes.
    auto *d = new OwnerDrawDelegate(list, std::move(draw), itemHeight);
    list->setItemDelegate(d);
    return d;
}

OwnerDrawDelegate *SetOwnerDraw(QComboBox *combo, OwnerDrawFn draw, int itemHeight)
{
    auto *d = new OwnerDrawDelegate(combo, std::move(draw), itemHeight);
    combo->setItemDelegate(d);
    return d;
}

namespace {

bool IsCombo(const QWidget *control) { return qobject_cast<const QComboBox *>(control) != nullptr; }

bool EnabledLook(const QWidget *control, bool enabled) { return enabled && (!control || control->isEnabled()); }

// Background and text colour of an item in the enabled or disabled look.
void SetLook(QPainter *p, const QStyleOptionViewItem &o, bool enabledLook)
{
    // The disabled look wins over selection: a selected item in a disabled control gets the plain
    // background and grey text.
    const bool selected = o.state & QStyle::State_Selected;
    if (!enabledLook) {
        p->fillRect(o.rect, o.palette.color(QPalette::Base));
        p->setPen(o.palette.color(QPalette::Disabled, QPalette::Text));
        return;
    }
    p->fillRect(o.rect, selected ? o.palette.color(QPalette::Highlight) : o.palette.color(QPalette::Base));
    p->setPen(selected ? o.palette.color(QPalette::HighlightedText) : o.palette.color(QPalette::Text));
}

void DrawImage(QPainter *p, const QPoint &at, int imageIndex, ImageList images, bool enabled)
{
    const QSize size = ImageRegistry::IconSize(images);
    ImageRegistry::Icon(images, imageIndex)
        .paint(p, QRect(at, size), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
}

} // namespace

// Works out positions relative to the item's rectangle, then paints background, text and icon.
// SetLook must run first, because its fill covers the whole rectangle and it sets the pen for both
// texts. In a combo box the icon goes under the text, in a list on top of it, which shows only
// where the two overlap.
void DrawListItem(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const ListItemDrawing &item)
{
    // The positions; those left at -1 take their defaults below.
    int secondTextX = item.SecondTextX;
    int imageTop = item.ImageTop;
    int imageLeft = item.ImageLeft;
    int textTop = item.TextTop;
    int textLeft = item.TextLeft;
    const QRect &r = option.rect;
    const QFontMetrics fm = p->fontMetrics();
    const bool withImage = item.Images.has_value() && HasImageIndex(item.ImageIndex);
    const QSize imageSize = withImage ? ImageRegistry::IconSize(*item.Images) : QSize();
    if (withImage) {
        // The default text position is a fixed 20 pixels, whatever the icon size; a wider icon
        // needs its own TextLeft.
        if (textLeft == -1)
            textLeft = 20;
        if (imageLeft == -1)
            imageLeft = 1;
        if (imageTop == -1)
            imageTop = (r.height() - imageSize.height()) / 2;
    } else if (textLeft == -1) {
        textLeft = 1;
    }
    if (textTop == -1)
        textTop = (r.height() - fm.height()) / 2;
    // In an item 200 pixels wide, a right-aligned second text of 40 pixels starts at 200 - (40 +
    // 8) = 152 and ends at 192. Without RightAlign it starts at 200 - 100 = 100.
    if (item.RightAlign)
        secondTextX = (secondTextX == -1 ? r.width() : secondTextX) - (fm.horizontalAdvance(item.SecondText) + 8);
    else if (secondTextX == -1)
        secondTextX = r.width() - 100;
    const bool look = EnabledLook(control, item.Enabled);
    QString shown = item.Text;
    // The text may run to the item's edge, or to 4 pixels before the second text. With that text
    // at 100 and TextLeft 20, the room is 100 - 20 - 4 = 76 pixels.
    if (item.Shorten)
        shown = ShortenTextToWidth(fm, item.Text,
                                   item.SecondText.isEmpty() ? r.width() - textLeft : secondTextX - textLeft - 4);
    SetLook(p, option, look);
    const bool combo = IsCombo(control);
    if (withImage && combo)
        DrawImage(p, r.topLeft() + QPoint(imageLeft, imageTop), item.ImageIndex, *item.Images, look);
    // drawText with a point takes the baseline, so the ascent is added to turn the top of the text
    // into it.
    p->drawText(r.left() + textLeft, r.top() + textTop + fm.ascent(), shown);
    if (!item.SecondText.isEmpty())
        p->drawText(r.left() + secondTextX, r.top() + textTop + fm.ascent(), item.SecondText);
    if (withImage && !combo)
        DrawImage(p, r.topLeft() + QPoint(imageLeft, imageTop), item.ImageIndex, *item.Images, look);
}

// Appends the suffix only if text and suffix fit together, or if shortening is off. Otherwise the
// whole suffix is dropped and the text alone is fitted to the room, so no half suffix is seen.
void DrawListItemWithSuffix(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const QString &text,
                            int imageTop, int imageLeft, int textTop, int textLeft, bool shorten, int imageIndex,
                            std::optional<ImageList> images, const QString &suffix)
{
    const bool withImage = images.has_value() && HasImageIndex(imageIndex);
    // Must match the default in DrawListItem, which works out the same position again from
    // textLeft; otherwise the room measured here would not be the room drawn in.
    const int left = textLeft != -1 ? textLeft : (withImage ? 20 : 1);
    const QFontMetrics fm = p->fontMetrics();
    QString shown = text + suffix;
    const int room = option.rect.width() - left;
    if (shorten && fm.horizontalAdvance(shown) > room)
        shown = ShortenTextToWidth(fm, text, room);
    DrawListItem(control, p, option,
                 {.Text = shown,
                  .Enabled = true,
                  .ImageTop = imageTop,
                  .ImageLeft = imageLeft,
                  .TextTop = textTop,
                  .TextLeft = textLeft,
                  .ImageIndex = imageIndex,
                  .Images = images,
                  .Shorten = false});
}

// Draws a one-line caption, bold on request, with a word-wrapped description below it, both to the
// right of the icon. The row's height comes from the option; a description too long for it is cut,
// not given more room.
void DrawListItemTwoLines(QWidget *control, QPainter *p, const QStyleOptionViewItem &option, const QString &caption,
                          bool enabled, bool bold, bool shorten, int imageIndex, std::optional<ImageList> images,
                          const QString &description)
{
    const QRect &r = option.rect;
    const bool withImage = images.has_value() && HasImageIndex(imageIndex);
    const QSize imageSize = withImage ? ImageRegistry::IconSize(*images) : QSize(0, 0);
    const int textLeft = withImage ? imageSize.width() + 5 : 1;
    const int minimum = withImage ? imageSize.height() + 2 : 0;
    const bool look = EnabledLook(control, enabled);
    SetLook(p, option, look);

    QFont captionFont = p->font();
    captionFont.setBold(bold);
    const QFontMetrics cfm(captionFont);
    // The first line is at least as high as the icon plus 2. With a 16 pixel icon and a 14 pixel
    // font it is 18, the texts start at 16 + 5 = 21, and the description begins 18 + 5 = 23 below
    // the top. A row of 50 then leaves it 27 pixels.
    const int lineHeight = qMax(cfm.height(), minimum);
    const QRect first(r.left() + textLeft, r.top() + 4, r.width() - textLeft, lineHeight + 1);
    const QRect second(r.left() + textLeft, r.top() + lineHeight + 5, r.width() - textLeft - 1,
                       r.bottom() - (r.top() + lineHeight + 5) + 1);
    const bool combo = IsCombo(control);
    const QPoint imageAt(r.left() + 1, r.top() + 4 + (lineHeight - imageSize.height()) / 2);
    if (withImage && combo)
        DrawImage(p, imageAt, imageIndex, *images, look);
    const QFont normal = p->font();
    p->setFont(captionFont);
    p->drawText(first, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                shorten ? ShortenTextToWidth(cfm, caption, first.width()) : caption);
    p->setFont(normal);
    // The description wraps at words; what does not fit ends in "...".
    const QFontMetrics fm(normal);
    QString shown;
    int y = 0;
    QStringList words = description.split(QLatin1Char(' '));
    QStringList lines;
    QString line;
    for (const QString &word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A single word wider than the column still gets a line of its own; without the test for
        // an empty line, an empty line would be put before it.
        if (fm.horizontalAdvance(candidate) > second.width() && !line.isEmpty()) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    // At least one line is drawn even in a row too low for it, and the inner qMax keeps the
    // division from a zero line spacing. With 27 pixels and a spacing of 13, two lines fit.
    const int fitting = qMax(1, second.height() / qMax(1, fm.lineSpacing()));
    for (int i = 0; i < lines.size() && i < fitting; ++i) {
        QString text = lines[i];
        // Only the last line that fits is marked, and only when more lines follow; elidedText
        // trims it again if the added dots make it too wide.
        if (i == fitting - 1 && i < lines.size() - 1)
            text = fm.elidedText(text + QStringLiteral(" ..."), Qt::ElideRight, second.width());
        p->drawText(QRect(second.left(), second.top() + y, second.width(), fm.height()),
                    Qt::AlignLeft | Qt::TextSingleLine, text);
        y += fm.lineSpacing();
    }
    Q_UNUSED(shown)
    if (withImage && !combo)
        DrawImage(p, imageAt, imageIndex, *images, look);
}

void ListBoxSelectAll(QListWidget *list)
{
    // Holding back updates gives one repaint for the whole selection.
    list->setUpdatesEnabled(false);
    list->selectAll();
    list->setUpdatesEnabled(true);
}

// A list whose items all have empty texts counts as empty too, not only one without items.
bool ListBoxIsEmpty(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->text().isEmpty())
            return false;
    return true;
}

void ListBoxSetItemIndex(QListWidget *list, int index)
{
    if (list->count() == 0)
        return;
    // An index out of range goes to the nearest row: with 5 items, -1 gives row 0 and 9 gives row
    // 4. The empty list is left out above because the upper bound would be -1.
    list->setCurrentRow(qBound(0, index, list->count() - 1));
}

namespace {
int IndexOfText(const QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (SameText(combo->itemText(i), text))
            return i;
    return -1;
}
}

// A text that is not found clears the selection. An empty text can pick an empty item in a fixed
// combo, but in an editable one it clears the selection without a search.
void ComboSelectText(QComboBox *combo, const QString &text)
{
    if (!combo->isEditable()) {
        combo->setCurrentIndex(IndexOfText(combo, text));
        return;
    }
    combo->setCurrentIndex(text.isEmpty() ? -1 : IndexOfText(combo, text));
}

int ComboItemAsInt(const QComboBox *combo, int index)
{
    // -1 stands for an index out of range as well as for a text that is no number, so an item
    // reading "-1" cannot be told from either.
    if (index < 0 || index >= combo->count())
        return -1;
    return StrToIntDef(combo->itemText(index), -1);
}

void ComboSetItemIndex(QComboBox *combo, int index)
{
    if (combo->count() == 0)
        return;
    combo->setCurrentIndex(qBound(0, index, combo->count() - 1));
}

// Only a default of exactly -1 clears the selection when the text is missing; other defaults are
// clamped, so -2 selects the first item.
void ComboSelectTextDef(QComboBox *combo, const QString &text, int defaultIndex)
{
    const int found = IndexOfText(combo, text);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (defaultIndex == -1)
        combo->setCurrentIndex(-1);
    else
        ComboSetItemIndex(combo, defaultIndex);
}

void ComboSelectInt(QComboBox *combo, int number, int defaultIndex)
{
    ComboSelectTextDef(combo, IntToStr(number), defaultIndex);
}

namespace {
void MoveItem(QListWidget *list, int from, int to)
{
    // takeItem hands the item over and insertItem gives it back to the list. The target counts in
    // the list without the item: moving 1 to 2 in A B C D gives A C B D.
    QListWidgetItem *item = list->takeItem(from);
    list->insertItem(to, item);
}

// Moves the selection one place. With multiple or extended selection, each selected item moves
// past its unselected neighbour and a block at the edge stays put. In the other modes only the
// current item moves, and it wraps round: up from row 0 of 4 goes to row 3.
void MoveSelected(QListWidget *list, int step)
{
    const int n = list->count();
    if (list->selectionMode() == QAbstractItemView::MultiSelection ||
        list->selectionMode() == QAbstractItemView::ExtendedSelection) {
        int limit = step < 0 ? 0 : n - 1;   // the first place an item may move to
        for (int k = 0; k < n; ++k) {
            // Starts at the end the items move towards, so each one steps into a place already
            // settled. With B and C selected in A B C D, moving up gives B A C D, then B C A D.
            const int i = step < 0 ? k : n - 1 - k;
            if (!list->item(i)->isSelected())
                continue;
            const int target = i + step;
            if ((step < 0 && target < limit) || (step > 0 && target > limit)) {
                // With A and B selected at the top, A cannot go up and the limit becomes 1; B's
                // target 0 is below it, so B stays too and the two keep their order.
                limit = i - step;   // later items stop behind this one
                continue;
            }
            MoveItem(list, i, target);
            // Taking an item out loses its selection, so it is set again at the new place; the
            // neighbour now at i was not selected and must not become so.
            list->item(target)->setSelected(true);
            list->item(i)->setSelected(false);
            limit = i;
        }
        return;
    }
    const int current = list->currentRow();
    if (n < 2 || current < 0)
        return;
    int target = current + step;
    if (target < 0)
        target = n - 1;
    else if (target >= n)
        target = 0;
    MoveItem(list, current, target);
    list->setCurrentRow(target);
}
}

void ListBoxMoveSelectedUp(QListWidget *list) { MoveSelected(list, -1); }

void ListBoxMoveSelectedDown(QListWidget *list) { MoveSelected(list, +1); }
