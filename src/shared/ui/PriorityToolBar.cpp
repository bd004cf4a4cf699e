/*
 * Keeps a horizontal toolbar usable when it is too narrow by collapsing items to zero width and
 * offering them in a "more" menu. Arrange does the work: it adds up the natural widths, drops
 * items in priority order, then lets the real layout confirm the result. Resizing arranges at
 * once, while added, changed or removed actions schedule one run for later. m_collapsed links the
 * two sides, as the menu is filled from it each time it opens.
 */
#include "shared/ui/PriorityToolBar.h"

#include <QActionEvent>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {
// Room kept free beyond the style's margins, so that the toolbar's own
// overflow arrow never takes over.
constexpr int Slack = 6;
} // namespace

PriorityToolBar::PriorityToolBar(const QString &title, QWidget *parent) : QToolBar(title, parent)
{
    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("mnuOverflow"));
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("tbiOverflow"));
    m_more->setText(QStringLiteral("\u00BB"));
    m_more->setToolTip(QStringLiteral("More commands"));
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_more->setMenu(m_moreMenu);
    m_more->hide();
    // The menu shows the toolbar's own actions, not copies, so handlers and states are shared.
    // Filling it on opening keeps it in step with the last arrangement.
    connect(m_moreMenu, &QMenu::aboutToShow, this, [this] {
        m_moreMenu->clear();
        for (QAction *a : OverflowItems())
            m_moreMenu->addAction(a);
    });
}

void PriorityToolBar::SetPriorityItems(const QList<QAction *> &items)
{
    m_priority = items;
    Arrange();
}

QList<QAction *> PriorityToolBar::OverflowItems() const
{
    QList<QAction *> items;
    // Walks the bar's actions, not m_collapsed, so that the menu keeps the bar's order instead of
    // the order in which items were dropped.
    for (QAction *a : actions())
        if (m_collapsed.contains(a) && a->isVisible() && !a->isSeparator())
            items.append(a);
    return items;
}

int PriorityToolBar::NaturalWidth(QAction *action) const
{
    QWidget *w = widgetForAction(action);
    if (!w)
        return 0;
    // Taken from the hints, because the current width of a collapsed item is 0 and would never let
    // it return.
    return std::max(w->sizeHint().width(), w->minimumSizeHint().width());
}

int PriorityToolBar::Overhead() const
{
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const int handle = isMovable() ? style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this) : 0;
    return 2 * margin + handle + Slack;
}

// Asks for the width of all visible items, collapsed ones included, so that the surrounding layout
// can offer enough room to bring them back.
QSize PriorityToolBar::sizeHint() const
{
    QSize size = QToolBar::sizeHint();
    if (orientation() != Qt::Horizontal)
        return size;
    const int spacing = layout() ? layout()->spacing() : 0;
    int width = Overhead();
    int count = 0;
    for (QAction *a : actions())
        if (a->isVisible()) {
            width += NaturalWidth(a);
            ++count;
        }
    size.setWidth(width + std::max(0, count - 1) * std::max(0, spacing));
    return size;
}

void PriorityToolBar::Collapse(QAction *action, bool collapsed)
{
    QWidget *w = widgetForAction(action);
    if (!w)
        return;
    if (collapsed) {
        if (!m_collapsed.contains(action))
            m_collapsed.append(action);
        // The widget is squeezed and the action left visible: hiding the action would also remove
        // it from the overflow menu.
        w->setMaximumWidth(0);
    } else {
        m_collapsed.removeAll(action);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void PriorityToolBar::Arrange()
{
    // Forcing the layout below can lead back here through a resize; the flag stops that.
    if (m_arranging)
        return;
    m_arranging = true;
    m_scheduled = false;
    const QList<QAction *> all = actions();
    // Loops over a copy, since the body removes from the list.
    for (QAction *a : QList<QAction *>(m_collapsed))
        if (!all.contains(a))
            m_collapsed.removeAll(a);

    QList<QAction *> shown;
    for (QAction *a : all)
        if (a->isVisible() && widgetForAction(a))
            shown.append(a);
    const int spacing = layout() ? std::max(0, layout()->spacing()) : 0;
    int needed = Overhead();
    for (QAction *a : shown)
        needed += NaturalWidth(a) + spacing;

    // The order in which items leave the bar: those without a priority from
    // the right, then the priority items from the last to the first.
    QList<QAction *> order;
    // For A B C D with the priorities B, A the order is D, C, A, B.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (!m_priority.contains(*it))
            order.append(*it);
    for (auto it = m_priority.crbegin(); it != m_priority.crend(); ++it)
        if (shown.contains(*it))
            order.append(*it);

    QList<QAction *> collapse;
    if (orientation() == Qt::Horizontal && needed > width()) {
        // Room for the overflow button is set aside only when something has to go. With 20
        // overhead, four items of 50 and spacing 2, 228 are needed; at width 200 and a 16 pixel
        // button 182 are available, and dropping one item gives 178.
        const int available = width() - m_more->sizeHint().width() - spacing;
        for (QAction *a : std::as_const(order)) {
            if (needed <= available)
                break;
            collapse.append(a);
            // The spacing stays counted, because the zero-width widget remains in the layout.
            needed -= NaturalWidth(a);
        }
    }
    // Visits every action, so items that fit again get their width back.
    for (QAction *a : all)
        Collapse(a, collapse.contains(a));
    // The style's own layout has the last word: while it still finds the
    // items too wide (and would hide the rightmost behind its own arrow),
    // one more item goes.
    if (layout() && orientation() == Qt::Horizontal) {
        // Qt's own overflow arrow, found by its internal object name; if it is not found, the loop
        // ends with the calculated result.
        auto *arrow = findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
        for (QAction *a : std::as_const(order)) {
            // Lays out now, so that the arrow's state reflects the item just dropped.
            layout()->invalidate();
            layout()->activate();
            if (!arrow || arrow->isHidden())
                break;
            if (collapse.contains(a))
                continue;
            collapse.append(a);
            Collapse(a, true);
        }
    }
    m_more->setVisible(!collapse.isEmpty());
    if (!collapse.isEmpty()) {
        const QSize s = m_more->sizeHint();
        const int frame = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
        // The button is no toolbar item, so no layout places it; it is set by hand at the right
        // edge and raised above the items.
        m_more->setGeometry(width() - s.width() - frame, (height() - s.height()) / 2, s.width(), s.height());
        m_more->raise();
    }
    m_arranging = false;
}

void PriorityToolBar::ScheduleArrange()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Several action events in a row lead to one run from the event loop. If a resize arranged in
    // the meantime, m_scheduled is already cleared and the timer does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_scheduled)
            Arrange();
    });
}

void PriorityToolBar::resizeEvent(QResizeEvent *event)
{
    QToolBar::resizeEvent(event);
    Arrange();
}

void PriorityToolBar::actionEvent(QActionEvent *event)
{
    QToolBar::actionEvent(event);
    // Forgotten at once, because a removed action may be deleted before the scheduled run.
    if (event->type() == QEvent::ActionRemoved)
        m_collapsed.removeAll(event->action());
    ScheduleArrange();
    // The item set decides sizeHint, so the surrounding layout must ask for it again.
    updateGeometry();
}
