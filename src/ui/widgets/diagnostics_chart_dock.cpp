#include "ui/widgets/diagnostics_chart_dock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QColor>
#include <QLineSeries>
#include <QList>
#include <QMargins>
#include <QPen>
#include <QPointF>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QTimer>
#include <QValueAxis>

#include "ui/widgets/decade_axis.hpp"
#include "universe/physics/constants.hpp"

namespace vantorel {

namespace {

// At most four redraws a second.
constexpr int kRedrawIntervalMs = 250;
// Tall enough for the legend, three axis titles and their labels without eliding them.
constexpr int kChartMinHeight = 260;

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void include(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool empty() const { return low > high; }
};

} // namespace

DiagnosticsChartDock::DiagnosticsChartDock(const DiagnosticsSeries& series, QWidget* parent)
    : QDockWidget(QStringLiteral("Gravity Diagnostics Chart"), parent), series_(series) {
    setObjectName(QStringLiteral("diagnosticsChartDock"));

    error_line = new QLineSeries(this);
    error_line->setName(QStringLiteral("|relative energy error|"));
    distance_line = new QLineSeries(this);
    distance_line->setName(QStringLiteral("closest pair distance (km)"));
    momentum_line = new QLineSeries(this);
    momentum_line->setName(QStringLiteral("|relative angular momentum error|"));

    auto* chart = new QChart();
    chart->setTheme(QChart::ChartThemeDark);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->addSeries(error_line);
    chart->addSeries(distance_line);
    chart->addSeries(momentum_line);
    untrusted_line = new QLineSeries(this);
    untrusted_line->setName(QStringLiteral("run untrusted from here"));
    chart->addSeries(untrusted_line);
    megno_line = new QLineSeries(this);
    megno_line->setName(QStringLiteral("MEGNO ⟨Y⟩"));
    chart->addSeries(megno_line);
    regular_megno_line = new QLineSeries(this);
    regular_megno_line->setName(QStringLiteral("⟨Y⟩ = 2 (regular)"));
    chart->addSeries(regular_megno_line);
    cursor_line = new QLineSeries(this);
    cursor_line->setName(QStringLiteral("moment shown"));
    // Apart from the data lines' colours of the dark theme.
    cursor_line->setPen(QPen(QColor(235, 235, 235), 1.5, Qt::DashLine));
    chart->addSeries(cursor_line);
    merge_marks = new QScatterSeries(this);
    merge_marks->setName(QStringLiteral("merge"));
    merge_marks->setMarkerSize(9.0);
    chart->addSeries(merge_marks);

    // Qt Charts formats the axis labels in the C locale unless told otherwise.
    time_axis_ = new QValueAxis(chart);
    time_axis_->setTitleText(QStringLiteral("simulated days"));
    time_axis_->setLabelFormat(QStringLiteral("%g"));
    error_axis_ = new_decade_axis(QStringLiteral("|ΔE / E|, |ΔL / L|"), chart);
    distance_axis_ = new QValueAxis(chart);
    distance_axis_->setTitleText(QStringLiteral("km"));
    // Up to four significant digits: a distance of a billion km stays a short label.
    distance_axis_->setLabelFormat(QStringLiteral("%.4g"));

    chart->addAxis(time_axis_, Qt::AlignBottom);
    chart->addAxis(error_axis_, Qt::AlignLeft);
    chart->addAxis(distance_axis_, Qt::AlignRight);
    megno_axis_ = new QValueAxis(chart);
    megno_axis_->setTitleText(QStringLiteral("⟨Y⟩"));
    megno_axis_->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(megno_axis_, Qt::AlignRight);
    error_line->attachAxis(time_axis_);
    error_line->attachAxis(error_axis_);
    distance_line->attachAxis(time_axis_);
    distance_line->attachAxis(distance_axis_);
    momentum_line->attachAxis(time_axis_);
    momentum_line->attachAxis(error_axis_);
    untrusted_line->attachAxis(time_axis_);
    untrusted_line->attachAxis(error_axis_);
    cursor_line->attachAxis(time_axis_);
    cursor_line->attachAxis(error_axis_);
    for (QLineSeries* line : {megno_line, regular_megno_line}) {
        line->attachAxis(time_axis_);
        line->attachAxis(megno_axis_);
    }
    merge_marks->attachAxis(time_axis_);
    merge_marks->attachAxis(error_axis_);
    chart->legend()->setAlignment(Qt::AlignTop);

    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinHeight);
    setWidget(view);

    redraw_timer_ = new QTimer(this);
    redraw_timer_->setSingleShot(true);
    redraw_timer_->setInterval(kRedrawIntervalMs);
    connect(redraw_timer_, &QTimer::timeout, this, &DiagnosticsChartDock::redraw);

    show_action_ = new QAction(QStringLiteral("Show Diagnostics Chart"), this);
    {
        // Checked quietly: building the window toggles nothing.
        const QSignalBlocker blocker(show_action_);
        show_action_->setCheckable(true);
        show_action_->setChecked(true);
    }
    connect(show_action_, &QAction::toggled, this, &DiagnosticsChartDock::update_visibility);

    redraw();
    update_visibility();
}

void DiagnosticsChartDock::set_gravity_mode(bool on) {
    gravity_mode_ = on;
    update_visibility();
}

void DiagnosticsChartDock::update_visibility() {
    setVisible(gravity_mode_ && show_action_->isChecked());
}

void DiagnosticsChartDock::closeEvent(QCloseEvent* event) {
    show_action_->setChecked(false);
    QDockWidget::closeEvent(event);
}

void DiagnosticsChartDock::mark_untrusted(double simulated_seconds) {
    untrusted_day_ = simulated_seconds / SECONDS_PER_DAY;
    if (!redraw_timer_->isActive())
        redraw_timer_->start();
}

void DiagnosticsChartDock::mark_merge(double simulated_seconds) {
    merge_days_.push_back(simulated_seconds / SECONDS_PER_DAY);
    if (!redraw_timer_->isActive())
        redraw_timer_->start();
}

void DiagnosticsChartDock::set_cursor(std::optional<double> simulated_seconds) {
    if (simulated_seconds)
        simulated_seconds = *simulated_seconds / SECONDS_PER_DAY;
    if (simulated_seconds == cursor_day_)
        return;
    cursor_day_ = simulated_seconds;
    // At once, and only the cursor: it follows a drag of the timeline.
    draw_cursor();
}

void DiagnosticsChartDock::draw_cursor() {
    if (cursor_day_) {
        cursor_line->replace(
            {QPointF(*cursor_day_, error_axis_->min()), QPointF(*cursor_day_, error_axis_->max())});
    } else {
        cursor_line->clear();
    }
}

bool DiagnosticsChartDock::forget_after(double simulated_seconds) {
    const double day = simulated_seconds / SECONDS_PER_DAY;
    std::erase_if(merge_days_, [day](double merge_day) { return merge_day > day; });
    const bool untrusted_later = untrusted_day_ && *untrusted_day_ > day;
    if (untrusted_later)
        untrusted_day_.reset();
    if (!redraw_timer_->isActive())
        redraw_timer_->start();
    return untrusted_later;
}

void DiagnosticsChartDock::refresh() {
    if (series_.samples().empty()) {
        untrusted_day_.reset();
        merge_days_.clear();
        cursor_day_.reset();
        redraw_timer_->stop();
        redraw();
    } else if (!redraw_timer_->isActive()) {
        redraw_timer_->start();
    }
}

void DiagnosticsChartDock::redraw() {
    QList<QPointF> errors;
    QList<QPointF> distances;
    QList<QPointF> momenta;
    QList<QPointF> megno;
    double highest_megno = 0.0;
    Range days;
    Range error_range;
    Range distance_range;
    for (const DiagnosticsSample& sample : series_.samples()) {
        const double day = sample.simulated_seconds / SECONDS_PER_DAY;
        days.include(day);
        // An error of exactly 0 (the first record of a run, or a run exact to the last bit) lies
        // at minus infinity on a log scale: it is drawn at the axis floor once the range is
        // known, and never sets the range.
        const auto add_error = [&](QList<QPointF>& line, double value) {
            const double error = std::abs(value);
            if (!std::isfinite(error))
                return;
            line.append(QPointF(day, decade_position(error)));
            if (error > 0.0)
                error_range.include(error);
        };
        add_error(errors, sample.relative_energy_error);
        add_error(momenta, sample.relative_angular_momentum_error);
        if (sample.megno && std::isfinite(*sample.megno)) {
            megno.append(QPointF(day, *sample.megno));
            highest_megno = std::max(highest_megno, *sample.megno);
        }
        if (std::isfinite(sample.min_separation_km)) {
            distances.append(QPointF(day, sample.min_separation_km));
            distance_range.include(sample.min_separation_km);
        }
    }
    distance_line->replace(distances);

    const double first_day = days.empty() ? 0.0 : days.low;
    const double last_day = days.empty() ? 0.0 : days.high;
    time_axis_->setRange(first_day, last_day > first_day ? last_day : first_day + 1.0);
    time_axis_->applyNiceNumbers();
    fit_decade_axis(*error_axis_, error_range.low, error_range.high);
    for (QList<QPointF>* line : {&errors, &momenta}) {
        for (QPointF& point : *line)
            point.setY(std::max(point.y(), error_axis_->min()));
    }
    error_line->replace(errors);
    momentum_line->replace(momenta);
    if (untrusted_day_) {
        untrusted_line->replace({QPointF(*untrusted_day_, error_axis_->min()),
                                 QPointF(*untrusted_day_, error_axis_->max())});
    } else {
        untrusted_line->clear();
    }
    draw_cursor();
    const bool has_megno = !megno.empty();
    megno_line->replace(megno);
    megno_line->setVisible(has_megno);
    regular_megno_line->setVisible(has_megno);
    megno_axis_->setVisible(has_megno);
    // 0 to 4 at least, so that 2 sits in the middle until chaos lifts ⟨Y⟩ above it.
    megno_axis_->setRange(0.0, std::max(4.0, std::ceil(highest_megno)));
    if (has_megno) {
        regular_megno_line->replace(
            {QPointF(time_axis_->min(), 2.0), QPointF(time_axis_->max(), 2.0)});
    } else {
        regular_megno_line->clear();
    }
    // Halfway up the error axis, where a mark is seen whatever the errors are.
    const double middle = 0.5 * (error_axis_->min() + error_axis_->max());
    QList<QPointF> marks;
    for (const double day : merge_days_) {
        marks.append(QPointF(day, middle));
    }
    merge_marks->replace(marks);
    if (distance_range.empty()) {
        distance_axis_->setRange(0.0, 1.0);
    } else {
        const double margin =
            std::max(0.05 * (distance_range.high - distance_range.low), 0.05 * distance_range.high);
        distance_axis_->setRange(std::max(0.0, distance_range.low - margin),
                                 distance_range.high + margin);
        distance_axis_->applyNiceNumbers();
    }
}

} // namespace vantorel
