#include "shell/ui/GridTextCell.h"
#include "platform/ui/ApplicationStyle.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace {

// Styles whose item view cells are the common style's: a background panel,
// the text in the text rectangle and a focus frame. The program's own style
// draws as the platform's style under it.
bool DrawsCommonCells(const QStyle *style)
{
    if (const auto *own = qobject_cast<const ApplicationStyle *>(style))
        style = own->baseStyle();
    if (!style || style->inherits("QStyleSheetStyle"))
        return false;
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// Text the quick path draws like the style's text layout does: no line
// breaks, tabs or other control characters, no right-to-left or other
// scripts whose shaping or ordering the layout may treat on its own.
bool IsPlainLine(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= 0x0590)
            return false;
    }
    return true;
}

} // namespace

bool PaintPlainTextCell(QPainter *painter, const QStyleOptionViewItem &option, qreal KnownWidth)
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (!DrawsCommonCells(style))
        return false;
    const auto features = option.features;
    if (features & (QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration |
                    QStyleOptionViewItem::HasCheckIndicator))
        return false;
    if (option.direction != Qt::LeftToRight || (option.state & QStyle::State_Editing) ||
        (option.displayAlignment & Qt::AlignHCenter) || !IsPlainLine(option.text))
        return false;

    painter->save();
    painter->setClipRect(option.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    if (!option.text.isEmpty()) {
        QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                             : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        // Without an image or a check box the text has the whole cell; the
        // style's own text rectangle would lay the text out once more only to
        // shrink the rectangle around it, which places it no differently.
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        // The line is placed as the style places it: its height (rounded
        // up) aligned in the text rectangle, the text aligned in the line.
        // A text that fits comes back from the elision as it is, measured
        // once; a text known to fit is not measured at all.
        const QFontMetricsF metrics(option.font);
        const QString text = KnownWidth >= 0 && KnownWidth <= textRect.width()
                                 ? option.text
                                 : QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width());
        const int height = int(std::ceil(metrics.ascent() + metrics.descent()));
        const Qt::Alignment align = QStyle::visualAlignment(option.direction, option.displayAlignment);
        const QRect lineRect = QStyle::alignedRect(option.direction, align, QSize(textRect.width(), height), textRect);
        qreal x = textRect.x();
        if (align & Qt::AlignRight)
            x += textRect.width() - metrics.horizontalAdvance(text);
        painter->setFont(option.font);
        painter->drawText(QPointF(x, lineRect.top() + metrics.ascent()), text);
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &option, widget);
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.state |= QStyle::State_Item;
        const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor =
            option.palette.color(group, (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}
