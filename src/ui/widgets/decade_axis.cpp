#include "ui/widgets/decade_axis.hpp"

#include <algorithm>
#include <cmath>

#include <QString>
#include <QValueAxis>

namespace vantorel {

namespace {

// Labels of a decade axis at most, whatever its range.
constexpr double kMaxLabels = 5.0;
// A decade axis before there is a value to show: from the rounding level of a double to 1,
// labelled as sparsely as a filled one.
constexpr double kEmptyLow = 1e-16;
constexpr double kEmptyHigh = 1.0;

} // namespace

LogAxisSpan log_axis_span(double low, double high) {
    // Whole decades, at least one, labelled every so many decades that the labels never crowd
    // each other out of sight however far the values range.
    const double first = std::floor(std::log10(low));
    const double last = std::ceil(std::log10(high));
    LogAxisSpan span;
    span.decades_per_label = std::max(1.0, std::ceil((last - first) / kMaxLabels));
    span.low_exponent = std::floor(first / span.decades_per_label) * span.decades_per_label;
    span.high_exponent = std::max(std::ceil(last / span.decades_per_label) * span.decades_per_label,
                                  span.low_exponent + span.decades_per_label);
    return span;
}

double decade_position(double value) {
    return std::log10(value);
}

QValueAxis* new_decade_axis(const QString& title, QObject* parent) {
    auto* axis = new QValueAxis(parent);
    axis->setTitleText(title);
    // The tick at exponent -16 reads "1e-16", at 4 "1e+04": the look of a decade in
    // scientific notation. Qt Charts formats it in the C locale unless told otherwise.
    axis->setLabelFormat(QStringLiteral("1e%+03.0f"));
    axis->setMinorTickCount(0);
    return axis;
}

void fit_decade_axis(QValueAxis& axis, double low, double high) {
    const LogAxisSpan span =
        low > high ? log_axis_span(kEmptyLow, kEmptyHigh) : log_axis_span(low, high);
    const double steps = (span.high_exponent - span.low_exponent) / span.decades_per_label;
    axis.setRange(span.low_exponent, span.high_exponent);
    axis.setTickType(QValueAxis::TicksFixed);
    axis.setTickCount(int(std::lround(steps)) + 1);
}

} // namespace vantorel
