#pragma once
// Whether the texts of a window show whole where a user reads them: each
// label, button, check box, group box title and combo box item that is shown
// is measured against the room its control gives it, and a window's caption
// against the title bar a window manager draws for the window's width.
#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>
#include "Mnemonics.h"
#include "WindowManagerTitle.h"

// The width a text takes in Widget's font, mnemonics ("&") left out.
inline int TextWidth(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().horizontalAdvance(WithoutMnemonics(text));
}

// The width a combo box needs to show Item whole (its icon included): what a
// combo box of the same font, style and icon size asks for that item alone.
inline int ComboWidthFor(const QComboBox *combo, int item)
{
    QComboBox probe;
    probe.setFont(combo->font());
    probe.setStyle(combo->style());
    probe.setIconSize(combo->iconSize());
    probe.addItem(combo->itemIcon(item), combo->itemText(item));
    return probe.sizeHint().width();
}

// The caption as a window manager receives it, measured in its title bar:
// drawn a little larger than the window's font and bold, beside what the
// title bar keeps for the window's icon and buttons (a tool window's title
// bar has a close button only).
inline bool CaptionFits(const QWidget *window, QString *why = nullptr)
{
    const QString caption = WindowManagerTitle(window);
    QFont font = window->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    const int needed = QFontMetrics(font).horizontalAdvance(caption);
    const int reserved = window->windowFlags().testFlag(Qt::Tool) ? 60 : 150;
    const int room = window->width() - reserved;
    if (why)
        *why = QStringLiteral("caption \"%1\" needs %2 of %3").arg(caption).arg(needed).arg(room);
    return needed <= room;
}

// The texts of Window's shown controls that do not show whole, each with the
// width it needs and the width it has.
inline QStringList CutTexts(const QWidget *window)
{
    QStringList cut;
    const auto report = [&cut](const QWidget *w, const QString &text, int needed, int room) {
        if (needed > room)
            cut << QStringLiteral("%1 \"%2\" needs %3 of %4").arg(w->objectName(), text).arg(needed).arg(room);
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            if (label->wordWrap())
                report(label, label->text(), label->heightForWidth(label->width()), label->height());
            else
                report(label, label->text(), label->sizeHint().width(), label->width());
        } else if (const auto *push = qobject_cast<const QPushButton *>(w)) {
            // A push button's size hint has a least width of the style's:
            // the text and the icon with the button's margins are what count.
            if (!push->text().isEmpty()) {
                QStyleOptionButton option;
                option.initFrom(push);
                option.text = push->text();
                const int wide = 1000;   // past any least width of the style
                const int margins = push->style()
                                        ->sizeFromContents(QStyle::CT_PushButton, &option,
                                                           QSize(wide, push->fontMetrics().height()), push)
                                        .width() -
                                    wide;
                const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
                report(push, push->text(), TextWidth(push, push->text()) + icon + margins, push->width());
            }
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            if (!button->text().isEmpty() && !qobject_cast<const QTabBar *>(w->parentWidget()))
                report(button, button->text(), button->sizeHint().width(), button->width());
        } else if (const auto *box = qobject_cast<const QGroupBox *>(w)) {
            if (!box->title().isEmpty())
                report(box, box->title(), TextWidth(box, box->title()) + 8, box->width());
        } else if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
            // Column headings (an image heading has no text).
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                if (header->isSectionHidden(i) || text.isEmpty())
                    continue;
                const int sort = header->isSortIndicatorShown() && header->sortIndicatorSection() == i
                                     ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin
                                     : 0;
                report(header, text, TextWidth(header, text) + 2 * margin + sort, header->sectionSize(i));
            }
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            if (combo->isEditable())
                continue;
            for (int i = 0; i < combo->count(); ++i)
                report(combo, combo->itemText(i), ComboWidthFor(combo, i), combo->width());
        }
    }
    return cut;
}
