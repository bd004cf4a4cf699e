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
        count += on;
    }
    return count;
}

void CheckListSetStates(QListWidget *box, const QString &states, bool defaultChecked)
{
    for (int i = 0; i < box->count(); ++i)
        SetChecked(box, i, i < states.size() ? states.at(i) == QLatin1Char('1') : defaultChecked);
}

void CheckListCheckMatching(QListWidget *box, const QString &text, bool delimited, const QString &separator,
                            bool uncheckOthers)
{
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
    for (int i = 0; i < box->count(); ++i)
        if (SameText(box->item(i)->text(), text)) {
            SetChecked(box, i, true);
            return true;
        }
    return false;
}

void CheckListDrawItem(QListWidget *box, QPainter *p, const QStyleOptionViewItem &option, const QString &text,
                       bool linkStyle, bool imageEnabled, bool rightAlign, int secondTextX, const QString &secondText,
                       int imageTop, int imageLeft, int textTop, int textLeft, int imageIndex,
                       std::optional<ImageList> images)
{
    try {
        const QRect &r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor pen = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        p->setPen(box && !box->isEnabled() ? option.palette.color(QPalette::Disabled, QPalette::Text) : pen);
        const bool withImage = images.has_value() && HasImageIndex(imageIndex);
        const QFontMetrics fm = p->fontMetrics();
        if (textLeft == -1)
            textLeft = withImage ? 21 : 3;
        if (textTop == -1)
            textTop = (r.height() - fm.height()) / 2;
        p->drawText(r.left() + textLeft, r.top() + textTop + fm.ascent(), text);
        if (!secondText.isEmpty()) {
            const QFont normal = p->font();
            if (linkStyle) {
                QFont link = normal;
                link.setUnderline(true);
                p->setFont(link);
                p->setPen(QColor(0, 0, 255));
            }
            const int x = rightAlign ? secondTextX - QFontMetrics(p->font()).horizontalAdvance(secondText) : secondTextX;
            p->drawText(r.left() + x, r.top() + textTop + fm.ascent(), secondText);
            p->setFont(normal);
        }
        if (withImage) {
            const QSize size = ImageRegistry::IconSize(*images);
            const QPoint at(r.left() + (imageLeft == -1 ? 2 : imageLeft),
                            r.top() + (imageTop == -1 ? (r.height() - size.height()) / 2 : imageTop));
            ImageRegistry::Icon(*images, imageIndex)
                .paint(p, QRect(at, size), Qt::AlignCenter, imageEnabled ? QIcon::Normal : QIcon::Disabled);
        }
    } catch (const std::exception &e) {
        // Drawing never raises: the item stays as far as it was drawn.
        LogError(Routine("CheckListDrawItem"), e);
    } catch (...) {
        LogError(Routine("CheckListDrawItem"), QStringLiteral("Unknown error"));
    }
}
