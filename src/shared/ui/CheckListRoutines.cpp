/*
 * Reads and changes the check marks of a list widget, and paints one item of such a list. The
 * marks live in the widget's items, so each routine walks the items by index and nothing is cached
 * between calls. The state text written by CheckListGetStates is what CheckListSetStates reads
 * back, matched by position and not by item text. The routines on marks use the box without
 * testing it, so it must exist; only the drawing routine accepts a missing one.
 */
#include "shared/ui/CheckListRoutines.h"
#include "platform/Errors.h"

#include "platform/Text.h"
#include "shared/ui/ListBoxRoutines.h"

#include <QListWidget>
#include <QPainter>

namespace {
bool IsChecked(const QListWidget *box, int i) { return box->item(i)->checkState() == Qt::Checked; }
void SetChecked(QListWidget *box, int i, bool on) { box->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
}

void CheckListCheckAll(QListWidget *box)
{
    for (int i = 0; i < box->count(); ++i)
        SetChecked(box, i, true);
}

void CheckListUncheckAll(QListWidget *box)
{
    for (int i = 0; i < box->count(); ++i)
        SetChecked(box, i, false);
}

bool CheckListAnyChecked(const QListWidget *box)
{
    for (int i = 0; i < box->count(); ++i)
        if (IsChecked(box, i))
            return true;
    return false;
}

QString CheckListCheckedText(const QListWidget *box, const QString &separator)
{
    QStringList checked;
    // The list fill clears its target first and keeps item order, so the joined text follows the
    // order on screen.
    CheckListCheckedToList(box, checked);
    return checked.join(separator);
}

int CheckListCheckedToList(const QListWidget *box, QStringList &list)
{
    list.clear();
    for (int i = 0; i < box->count(); ++i)
        if (IsChecked(box, i))
            list << box->item(i)->text();
    return int(list.size());
}

int CheckListGetStates(const QListWidget *box, QString &states)
{
    states.clear();
    int count = 0;
    for (int i = 0; i < box->count(); ++i) {
        const bool on = IsChecked(box, i);
        states += on ? QLatin1Char('1') : QLatin1Char('0');
        // The bool adds 1 or 0, so the count equals the number of "1" characters in the text.
        count += on;
    }
    return count;
}

void CheckListSetStates(QListWidget *box, const QString &states, bool defaultChecked)
{
    // With three items, the text "10" and a default of true, item 0 is checked, item 1 is
    // unchecked and item 2 takes the default. Characters beyond the last item are ignored.
    for (int i = 0; i < box->count(); ++i)
        SetChecked(box, i, i < states.size() ? states.at(i) == QLatin1Char('1') : defaultChecked);
}

void CheckListCheckMatching(QListWidget *box, const QString &text, bool delimited, const QString &separator,
                            bool uncheckOthers)
{
    // The text is wrapped in separators so that only whole entries match. With ";" and "ab;c" this
    // gives ";AB;C;", which contains ";C;" but not ";A;", so an item "a" is not taken for "ab".
    const QString whole = UpperCase(separator + text + separator);
    for (int i = 0; i < box->count(); ++i) {
        const QString item = box->item(i)->text();
        const bool match = delimited ? whole.contains(UpperCase(separator + item + separator)) : SameText(item, text);
        if (match)
            SetChecked(box, i, true);
        else if (uncheckOthers)
            SetChecked(box, i, false);
    }
}

bool CheckListCheckItem(QListWidget *box, const QString &text)
{
    // The search stops at the first match; a later item with the same text keeps its mark.
    for (int i = 0; i < box->count(); ++i)
        if (SameText(box->item(i)->text(), text)) {
            SetChecked(box, i, true);
            return true;
        }
    return false;
}

void CheckListDrawItem(QListWidget *box, QPainter *p, const QStyleOptionViewItem &option,
                       const CheckListItemDrawing &item)
{
    try {
        const QRect &r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor pen = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        p->setPen(box && !box->isEnabled() ? option.palette.color(QPalette::Disabled, QPalette::Text) : pen);
        // Decided once, since it governs both the text indent here and the image drawing at the
        // end.
        const bool withImage = item.Images.has_value() && HasImageIndex(item.ImageIndex);
        const QFontMetrics fm = p->fontMetrics();
        const int textLeft = item.TextLeft != -1 ? item.TextLeft : withImage ? 21 : 3;
        // Centres the text by default: a row 20 high with a font 14 high gives 3.
        const int textTop = item.TextTop != -1 ? item.TextTop : (r.height() - fm.height()) / 2;
        // drawText at a point takes the baseline, so the ascent is added to turn the top position
        // into one.
        p->drawText(r.left() + textLeft, r.top() + textTop + fm.ascent(), item.Text);
        if (!item.SecondText.isEmpty()) {
            const QFont normal = p->font();
            if (item.LinkStyle) {
                QFont link = normal;
                link.setUnderline(true);
                p->setFont(link);
                p->setPen(QColor(0, 0, 255));
            }
            // The width is measured with the font now set, underline included. With a SecondTextX
            // of 200 and a text 60 wide, right alignment starts the text at 140.
            const int x = item.RightAlign
                              ? item.SecondTextX - QFontMetrics(p->font()).horizontalAdvance(item.SecondText)
                              : item.SecondTextX;
            p->drawText(r.left() + x, r.top() + textTop + fm.ascent(), item.SecondText);
            // The font is put back because the painter belongs to the caller; the pen keeps its
            // last colour.
            p->setFont(normal);
        }
        if (withImage) {
            const QSize size = ImageRegistry::IconSize(*item.Images);
            const QPoint at(r.left() + (item.ImageLeft == -1 ? 2 : item.ImageLeft),
                            r.top() + (item.ImageTop == -1 ? (r.height() - size.height()) / 2 : item.ImageTop));
            ImageRegistry::Icon(*item.Images, item.ImageIndex)
                .paint(p, QRect(at, size), Qt::AlignCenter, item.ImageEnabled ? QIcon::Normal : QIcon::Disabled);
        }
    } catch (const std::exception &e) {
        // Drawing never raises: the item stays as far as it was drawn.
        LogError(Routine("CheckListDrawItem"), e);
    } catch (...) {
        LogError(Routine("CheckListDrawItem"), QStringLiteral("Unknown error"));
    }
}
