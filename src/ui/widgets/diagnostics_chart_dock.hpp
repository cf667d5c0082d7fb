#pragma once
// The live chart of a gravity run: the relative energy and angular momentum errors (log scale) and
// the closest-pair
// distance against simulated time, in a dock beside the renderer. It is on screen only in
// gravity mode and while its View menu entry is checked; it draws the run's bounded
// DiagnosticsSeries (the laboratory session keeps it), at most a few times a second however
// fast the ticks come.

#include <optional>
#include <vector>

#include <QDockWidget>

#include "universe/view/diagnostics_series.hpp"

class QAction;
class QChart;
class QLineSeries;
class QScatterSeries;
class QTimer;
class QValueAxis;

namespace vantorel {

class DiagnosticsChartDock : public QDockWidget {
    Q_OBJECT

public:
    // `series` outlives the dock.
    DiagnosticsChartDock(const DiagnosticsSeries& series, QWidget* parent);

    // The checkable View menu entry; closing the dock unchecks it.
    QAction* show_action() const { return show_action_; }
    void set_gravity_mode(bool on);

    // The series changed: the chart follows within one redraw interval, or at once when it
    // was emptied.
    void refresh();
    // The run stopped being trustworthy at this simulated time (s): marked until the next run.
    void mark_untrusted(double simulated_seconds);
    // Two bodies merged at this simulated time (s): marked until the next run.
    void mark_merge(double simulated_seconds);
    // A vertical line at the moment the timeline shows (s), or none.
    void set_cursor(std::optional<double> simulated_seconds);
    // The run went on from this moment (s) another way: the marks after it go. True when the
    // untrusted mark was among them.
    bool forget_after(double simulated_seconds);

    const DiagnosticsSeries& series() const { return series_; }
    // Puts the series into the chart now.
    void redraw();

    QLineSeries* error_line = nullptr;
    QLineSeries* distance_line = nullptr;
    QLineSeries* momentum_line = nullptr;
    // A vertical line where the run stopped being trustworthy, until the next run.
    QLineSeries* untrusted_line = nullptr;
    // The timeline's moment, while it shows an earlier one than the run's latest.
    QLineSeries* cursor_line = nullptr;
    // MEGNO ⟨Y⟩ on an axis of its own, with the regular value 2 marked; shown only while the
    // series has it.
    QLineSeries* megno_line = nullptr;
    QLineSeries* regular_megno_line = nullptr;
    QValueAxis* megno_axis() const { return megno_axis_; }
    // A mark at each merge of the run, halfway up the error axis.
    QScatterSeries* merge_marks = nullptr;
    // The errors' axis, over the decimal exponent of the errors (see decade_axis.hpp).
    QValueAxis* error_axis() const { return error_axis_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void update_visibility();
    void draw_cursor();

    const DiagnosticsSeries& series_;
    QAction* show_action_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    QValueAxis* time_axis_ = nullptr;
    QValueAxis* error_axis_ = nullptr;
    std::optional<double> untrusted_day_;
    std::vector<double> merge_days_;
    std::optional<double> cursor_day_;
    QValueAxis* distance_axis_ = nullptr;
    QValueAxis* megno_axis_ = nullptr;
    bool gravity_mode_ = false;
};

} // namespace vantorel
