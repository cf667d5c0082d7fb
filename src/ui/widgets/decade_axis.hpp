#pragma once
// A log scale that follows any range: a linear chart axis over the decimal exponent of the values,
// labelled at whole decades ("1e-16"). Qt Charts' own log axis takes a range whose ends lie within
// 1e-12 of each other for an empty one and stops laying out its ticks and labels, so errors near
// the rounding level of a double were drawn under the labels of an older range.

class QObject;
class QString;
class QValueAxis;

namespace vantorel {

// The decades a log axis spans from `low` to `high` (both > 0), and how many decades lie between
// two labels: five labelled steps, six where whole steps round the ends outwards.
struct LogAxisSpan {
    double low_exponent = 0.0;
    double high_exponent = 0.0;
    double decades_per_label = 1.0;
};
LogAxisSpan log_axis_span(double low, double high);

// Where a value (>= 0) lies on a decade axis: its decimal exponent, minus infinity for 0.
double decade_position(double value);

// A decade axis with this title, owned by `parent`.
QValueAxis* new_decade_axis(const QString& title, QObject* parent);

// Fits a decade axis to the values from `low` to `high` (> 0), or from 1e-16 to 1 while there are
// none (low > high), labelled as log_axis_span says.
void fit_decade_axis(QValueAxis& axis, double low, double high);

} // namespace vantorel
