#include "shell/ui/GridTextCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace {

// Styles whose item view cells are the common style's: a background panel,
// the text in the text rectangle and a focus frame.
bool DrawsCommonCells(const QStyle *style)
{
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

// Lays the text out as one line of the given width; returns the width the
// text needs.
qreal LayOutLine(QTextLayout &layout, int width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line.naturalTextWidth();
}

} // namespace

bool PaintPlainTextCell(QPainter *painter, const QStyleOptionViewItem &option)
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
        !IsPlainLine(option.text))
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
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).adjusted(margin, 0, -margin, 0);
        // One layout of the text tells whether it fits and where the line
        // goes; only a text that does not fit is cut and laid out again.
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(option.direction);
        textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
        QTextLayout layout(option.text, option.font);
        layout.setTextOption(textOption);
        const qreal width = LayOutLine(layout, textRect.width());
        const QRect layoutRect = QStyle::alignedRect(option.direction, option.displayAlignment,
                                                     layout.boundingRect().size().toSize(), textRect);
        const QPointF position(textRect.x(), layoutRect.top());
        if (width > textRect.width()) {
            QTextLayout elided(QFontMetrics(option.font).elidedText(option.text, option.textElideMode, textRect.width()),
                               option.font);
            elided.setTextOption(textOption);
            LayOutLine(elided, textRect.width());
            elided.draw(painter, position);
        } else {
            layout.draw(painter, position);
        }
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
