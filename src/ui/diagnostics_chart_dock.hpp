#pragma once
// The live chart of a gravity run: the relative energy error (log scale) and the closest-pair
// distance against simulated time, in a dock beside the renderer. It is on screen only in
// gravity mode and while its View menu entry is checked; it draws the run's bounded
// DiagnosticsSeries (the laboratory session keeps it), at most a few times a second however
// fast the ticks come.

#include <QDockWidget>

#include "universe/view/diagnostics_series.hpp"

class QAction;
class QChart;
class QLineSeries;
class QLogValueAxis;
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

    const DiagnosticsSeries& series() const { return series_; }
    // Puts the series into the chart now.
    void redraw();

    QLineSeries* error_line = nullptr;
    QLineSeries* distance_line = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void update_visibility();

    const DiagnosticsSeries& series_;
    QAction* show_action_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    QValueAxis* time_axis_ = nullptr;
    QLogValueAxis* error_axis_ = nullptr;
    QValueAxis* distance_axis_ = nullptr;
    bool gravity_mode_ = false;
};

} // namespace vantorel
