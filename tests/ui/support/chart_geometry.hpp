#pragma once
// Whether a chart draws its lines where its axes say: each point's place in the plot against the
// place its axes' ranges give it, and the number labels the chart's scene really shows beside its
// plot.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QValueAxis>

namespace vantorel::testing {

// Where `value` lies along `axis`, as a fraction of the axis's length.
inline double axis_fraction(const QAbstractAxis& axis, double value) {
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

// A number label drawn in a chart's scene: its text, the value it reads and the scene height
// (px) of its middle.
struct DrawnLabel {
    QString text;
    double value = 0.0;
    double middle_y = 0.0;
};

// The visible texts left of the plot area that read as whole numbers ("1e-16"), top to bottom:
// the labels of the left axis as the user sees them.
inline std::vector<DrawnLabel> left_axis_labels(const QChart& chart) {
    const QRectF plot = chart.mapRectToScene(chart.plotArea());
    std::vector<DrawnLabel> labels;
    for (QGraphicsItem* item : chart.scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
            text = rich->toPlainText();
        else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
            text = simple->text();
        else
            continue;
        const QRectF box = item->sceneBoundingRect();
        const std::string digits = text.trimmed().toStdString();
        DrawnLabel label{text, 0.0, box.center().y()};
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), label.value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            continue;
        if (box.right() <= plot.left() && box.center().y() >= plot.top() - box.height() &&
            box.center().y() <= plot.bottom() + box.height())
            labels.push_back(label);
    }
    std::sort(labels.begin(), labels.end(),
              [](const DrawnLabel& a, const DrawnLabel& b) { return a.middle_y < b.middle_y; });
    return labels;
}

// The scene height (px) at which labels of a log scale, top to bottom, put `value` (> 0): between
// the top and the floor label, by the decimal exponents.
inline double height_by_labels(const std::vector<DrawnLabel>& labels, double value) {
    const DrawnLabel& top = labels.front();
    const DrawnLabel& floor = labels.back();
    const double share = (std::log10(value) - std::log10(floor.value)) /
                         (std::log10(top.value) - std::log10(floor.value));
    return floor.middle_y + share * (top.middle_y - floor.middle_y);
}

// The scene height (px) at which `line` draws its point `index`.
inline double drawn_height(QLineSeries& line, int index) {
    QChart& chart = *line.chart();
    return chart.mapToScene(chart.mapToPosition(line.at(index), &line)).y();
}

} // namespace vantorel::testing
