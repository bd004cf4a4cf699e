#pragma once
// The labels of a chart's left (value) axis as the chart draws them, from
// the bottom up: the texts drawn left of the plot area, beside it (once the
// items of axes a redraw replaced are gone, as the event loop removes them).
#include <QChart>
#include <QCoreApplication>
#include <QEvent>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStringList>
#include <algorithm>

inline QStringList LeftAxisLabels(QChartView *view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRectF plot = view->chart()->plotArea();
    QList<QPair<qreal, QString>> drawn;
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QRectF r = text->sceneBoundingRect();
        if (r.right() <= plot.left() + 1 && r.center().y() >= plot.top() - r.height() &&
            r.center().y() <= plot.bottom() + r.height())
            drawn << qMakePair(-r.center().y(), text->toPlainText());
    }
    std::sort(drawn.begin(), drawn.end());
    QStringList labels;
    for (const auto &label : std::as_const(drawn))
        labels << label.second;
    return labels;
}
