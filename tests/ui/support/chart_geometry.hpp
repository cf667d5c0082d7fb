#pragma once
// Whether a chart draws its lines where its axes' labels say: each point's place in the plot
// against the place its axes' ranges give it, on a log or a linear axis.

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

namespace vantorel::testing {

// Where `value` lies along `axis`, as a fraction of the axis's length.
inline double axis_fraction(const QAbstractAxis& axis, double value) {
    if (const auto* log = qobject_cast<const QLogValueAxis*>(&axis)) {
        return (std::log10(value) - std::log10(log->min())) /
               (std::log10(log->max()) - std::log10(log->min()));
    }
    const auto& linear = dynamic_cast<const QValueAxis&>(axis);
    return (value - linear.min()) / (linear.max() - linear.min());
}

// The largest distance (px) between where a point of `line` is drawn and where its axes put it.
inline double largest_drawing_offset(QLineSeries& line) {
    QChart& chart = *line.chart();
    const QAbstractAxis* across = nullptr;
    const QAbstractAxis* up = nullptr;
    for (const QAbstractAxis* axis : line.attachedAxes())
        (axis->orientation() == Qt::Horizontal ? across : up) = axis;
    const QRectF area = chart.plotArea();
    double largest = 0.0;
    for (const QPointF& point : line.points()) {
        const QPointF drawn = chart.mapToPosition(point, &line);
        const double x = area.left() + axis_fraction(*across, point.x()) * area.width();
        const double y = area.bottom() - axis_fraction(*up, point.y()) * area.height();
        largest = std::max({largest, std::abs(drawn.x() - x), std::abs(drawn.y() - y)});
    }
    return largest;
}

} // namespace vantorel::testing
