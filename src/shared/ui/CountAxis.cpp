#include "shared/ui/CountAxis.h"

#include <QValueAxis>
#include <cmath>

void SetCountAxisRange(QValueAxis *Axis, double Low, double High, bool FitHigh)
{
    constexpr double MaxSteps = 8;
    const double low = std::floor(Low);
    double high = FitHigh ? std::max(std::ceil(High), low + 1) : High;
    const double span = std::max(high - low, 1.0);
    double step = 1;
    for (double power = 1; std::ceil(span / step) > MaxSteps; power *= 10) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            step = factor * power;
            if (std::ceil(span / step) <= MaxSteps)
                break;
        }
    }
    if (FitHigh)
        high = low + std::ceil(span / step) * step;
    Axis->setLabelFormat(QStringLiteral("%d"));
    Axis->setRange(low, high);
    Axis->setTickType(QValueAxis::TicksDynamic);
    Axis->setTickAnchor(low);
    Axis->setTickInterval(step);
    Axis->setMinorTickCount(0);
}
