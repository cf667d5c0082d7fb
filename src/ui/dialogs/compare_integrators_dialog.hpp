#pragma once
// The work-precision comparison in the window: the open system run with every integrator at its
// ladder of settings on a worker thread, each finished run drawn at once as a point of a log-log
// chart (largest energy error against CPU time, one line per integrator) and a row of a table.
// The runs work on the dialog's own copy of the system, so editing the window meanwhile is safe.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>

#include "universe/model/model.hpp"
#include "universe/physics/precision_report.hpp"

class QDoubleSpinBox;
class QLabel;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QValueAxis;

namespace vantorel {

class CompareIntegratorsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CompareIntegratorsDialog(SystemModel system, QWidget* parent = nullptr);
    // Cancels a comparison still running and waits for its thread.
    ~CompareIntegratorsDialog() override;

    bool running() const { return worker_.joinable(); }
    const std::vector<PrecisionRun>& runs() const { return runs_; }
    // The chart's line of an integrator, at the decimal exponents of the CPU seconds and errors.
    QLineSeries* series_of(Integrator integrator) const { return series_.at(integrator); }

    QDoubleSpinBox* years = nullptr; // Julian years of each run
    QPushButton* run_button = nullptr;
    QPushButton* stop_button = nullptr; // "Cancel" while running, "Close" otherwise
    QPushButton* save_button = nullptr; // the table as CSV, once it has a row and nothing runs
    // Asks where to save the table; an empty name cancels. Unset, the button asks nothing.
    std::function<QString()> choose_csv_file;
    QProgressBar* progress = nullptr; // runs done of all
    QLabel* status = nullptr;
    QTableWidget* table = nullptr;

public slots:
    // Starts a comparison over the spin box's years; nothing while one runs.
    void start();
    void reject() override;

private:
    void _cancel_and_wait();
    void _run_finished(const PrecisionRun& run, std::size_t done, std::size_t all);
    void _worker_ended(const QString& error);
    void _fit_axes();
    void _save_table();

    const SystemModel system_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    int generation_ = 0; // of the comparison whose results are awaited
    std::vector<PrecisionRun> runs_;
    std::map<Integrator, QLineSeries*> series_;
    // Over the decimal exponents of the CPU times and errors (see decade_axis.hpp).
    QValueAxis* time_axis_ = nullptr;
    QValueAxis* error_axis_ = nullptr;
};

} // namespace vantorel
