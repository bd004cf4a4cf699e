#pragma once
// A toolbar that, when it is too narrow for all its items, moves items into
// an overflow menu by priority instead of from its right end: the items
// given a priority stay longest (the first of them the longest); the others
// go first, the rightmost first. The overflow button at the right end opens
// a menu of the items moved. The items keep their place on the bar (they
// only take no room) and their shortcuts.
#include <QList>
#include <QToolBar>

class QMenu;
class QToolButton;

class PriorityToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit PriorityToolBar(const QString &title, QWidget *parent = nullptr);

    void SetPriorityItems(const QList<QAction *> &items);
    QList<QAction *> PriorityItems() const { return m_priority; }
    // The items now in the overflow menu, in toolbar order.
    QList<QAction *> OverflowItems() const;
    QToolButton *OverflowButton() const { return m_more; }
    // Lays the items out for the current width (done on every resize and
    // change of the items).
    void Arrange();

    // The width all items need: a toolbar area gives the bar this much when
    // it can, whatever is in the overflow menu now.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    int NaturalWidth(QAction *action) const;
    int Overhead() const;
    void Collapse(QAction *action, bool collapsed);
    void ScheduleArrange();

    QList<QAction *> m_priority;
    QList<QAction *> m_collapsed;
    QToolButton *m_more;
    QMenu *m_moreMenu;
    bool m_arranging = false;
    bool m_scheduled = false;
};
