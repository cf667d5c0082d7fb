#include "ui/dialogs/compare_integrators_dialog.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "ui/widgets/decade_axis.hpp"
#include "universe/json/file_io.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/qt_text.hpp"
#include "universe/view/precision_csv.hpp"

namespace vantorel {

namespace {

constexpr double kDefaultYears = 100.0;
constexpr int kChartMinHeight = 320;

QString title_of(Integrator integrator) {
    const std::string_view title = integrator_title(integrator);
    return text_of(title);
}

QString setting_text(const PrecisionRun& run) {
    return run.integrator == Integrator::ias15
               ? QStringLiteral("ε ") + text_of(format_G6(run.setting))
               : QStringLiteral("step ") + text_of(format_NG6(run.setting)) + QStringLiteral(" s");
}

// A log scale has no place for a zero, a negative or a non-finite time or error.
bool charted(const PrecisionRun& run) {
    const auto on_log_scale = [](double value) { return std::isfinite(value) && value > 0.0; };
    return on_log_scale(run.cpu_seconds) && on_log_scale(run.max_relative_energy_error);
}

} // namespace

CompareIntegratorsDialog::CompareIntegratorsDialog(SystemModel system, QWidget* parent)
    : QDialog(parent), system_(std::move(system)) {
    setWindowTitle(QStringLiteral("Compare Integrators"));
    resize(900, 720);
    auto* layout = new QVBoxLayout(this);

    auto* controls = new QHBoxLayout();
    controls->addWidget(new QLabel(QStringLiteral("Years of each run:"), this));
    years = new QDoubleSpinBox(this);
    years->setLocale(QLocale::c());
    years->setDecimals(3);
    years->setRange(0.001, 1e6);
    years->setValue(kDefaultYears);
    controls->addWidget(years);
    run_button = new QPushButton(QStringLiteral("Run"), this);
    controls->addWidget(run_button);
    progress = new QProgressBar(this);
    progress->setRange(0, 1);
    progress->setValue(0);
    controls->addWidget(progress, 1);
    layout->addLayout(controls);

    auto* chart = new QChart();
    chart->setTheme(QChart::ChartThemeDark);
    chart->setTitle(QStringLiteral("Work-precision: largest energy error against CPU time"));
    time_axis_ = new_decade_axis(QStringLiteral("CPU seconds"), chart);
    error_axis_ = new_decade_axis(QStringLiteral("largest |ΔE / E|"), chart);
    chart->addAxis(time_axis_, Qt::AlignBottom);
    chart->addAxis(error_axis_, Qt::AlignLeft);
    for (const Integrator integrator : kIntegrators) {
        auto* line = new QLineSeries(this);
        line->setName(title_of(integrator));
        line->setPointsVisible(true);
        chart->addSeries(line);
        line->attachAxis(time_axis_);
        line->attachAxis(error_axis_);
        series_.emplace(integrator, line);
    }
    chart->legend()->setAlignment(Qt::AlignTop);
    _fit_axes();
    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinHeight);
    layout->addWidget(view, 2);

    table = new QTableWidget(0, 6, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Integrator"), QStringLiteral("Setting"),
                                      QStringLiteral("Largest |ΔE / E|"),
                                      QStringLiteral("CPU seconds"), QStringLiteral("Steps"),
                                      QStringLiteral("Stopped by")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);

    status =
        new QLabel(QStringLiteral("Each integrator runs the system at several settings."), this);
    status->setWordWrap(true);
    layout->addWidget(status);

    auto* buttons = new QDialogButtonBox(this);
    save_button = buttons->addButton(QStringLiteral("Save Table..."), QDialogButtonBox::ActionRole);
    save_button->setEnabled(false);
    connect(save_button, &QPushButton::clicked, this, &CompareIntegratorsDialog::_save_table);
    stop_button = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(run_button, &QPushButton::clicked, this, &CompareIntegratorsDialog::start);
    // While runs go on the button only asks them to stop; the dialog stays to show what they gave.
    connect(stop_button, &QPushButton::clicked, this, [this] {
        if (running())
            cancel_ = true;
        else
            QDialog::reject();
    });
}

CompareIntegratorsDialog::~CompareIntegratorsDialog() {
    _cancel_and_wait();
}

void CompareIntegratorsDialog::start() {
    if (running())
        return;
    runs_.clear();
    table->setRowCount(0);
    for (auto& [integrator, line] : series_)
        line->clear();
    _fit_axes();
    progress->setRange(0, 0); // busy until the first run tells how many there are
    status->setText(QStringLiteral("Running..."));
    run_button->setEnabled(false);
    save_button->setEnabled(false);
    years->setEnabled(false);
    stop_button->setText(QStringLiteral("Cancel"));
    cancel_ = false;

    // Results of an abandoned comparison may still be queued; the generation tells them apart.
    const int generation = ++generation_;
    const double span = years->value();
    worker_ = std::thread([this, span, generation] {
        QString error;
        try {
            precision_report(
                system_, span, kIntegrators,
                [this, generation](const PrecisionRun& run, std::size_t done, std::size_t all) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation, run, done, all] {
                            if (generation == generation_)
                                _run_finished(run, done, all);
                        },
                        Qt::QueuedConnection);
                },
                &cancel_);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, error] {
                if (generation == generation_)
                    _worker_ended(error);
            },
            Qt::QueuedConnection);
    });
}

void CompareIntegratorsDialog::reject() {
    _cancel_and_wait();
    QDialog::reject();
}

void CompareIntegratorsDialog::_cancel_and_wait() {
    if (!running())
        return;
    cancel_ = true;
    worker_.join();
    // Whatever the finished worker queued belongs to a comparison nobody waits for any more.
    ++generation_;
}

void CompareIntegratorsDialog::_run_finished(const PrecisionRun& run, std::size_t done,
                                             std::size_t all) {
    runs_.push_back(run);
    progress->setRange(0, static_cast<int>(all));
    progress->setValue(static_cast<int>(done));

    if (charted(run)) {
        series_.at(run.integrator)
            ->append(decade_position(run.cpu_seconds),
                     decade_position(run.max_relative_energy_error));
    }
    _fit_axes();

    const int row = table->rowCount();
    table->insertRow(row);
    const QString cells[] = {
        title_of(run.integrator),
        setting_text(run),
        text_of(format_E4(run.max_relative_energy_error)),
        text_of(format_F3(run.cpu_seconds)),
        text_of(format_N0(static_cast<double>(run.steps))),
        run.stopped_by.empty() ? QStringLiteral("-") : text_of(run.stopped_by),
    };
    for (int column = 0; column < 6; ++column)
        table->setItem(row, column, new QTableWidgetItem(cells[column]));
    table->scrollToBottom();
}

void CompareIntegratorsDialog::_worker_ended(const QString& error) {
    worker_.join();
    run_button->setEnabled(true);
    save_button->setEnabled(!runs_.empty());
    years->setEnabled(true);
    stop_button->setText(QStringLiteral("Close"));
    const QString count = text_of(format_N0(static_cast<double>(runs_.size())));
    if (progress->maximum() == 0)
        progress->setRange(0, 1); // no run told the count: the bar stops being busy
    if (!error.isEmpty()) {
        status->setText(QStringLiteral("The comparison could not run: ") + error);
    } else if (cancel_) {
        // The bar shows no share of a comparison that is over.
        progress->setRange(0, 1);
        progress->setValue(0);
        status->setText(QStringLiteral("Cancelled after ") + count + QStringLiteral(" runs."));
    } else {
        progress->setRange(0, 1);
        progress->setValue(1);
        status->setText(count + QStringLiteral(" runs done. Lower and further left is better: "
                                               "less error for less CPU time."));
    }
}

void CompareIntegratorsDialog::_save_table() {
    if (!choose_csv_file)
        return;
    const QString chosen = choose_csv_file();
    if (chosen.isEmpty())
        return;
    try {
        replace_file_atomically(chosen.toStdString(), precision_csv(runs_));
        status->setText(QStringLiteral("Saved the table to ") + chosen);
    } catch (const std::exception& error) {
        status->setText(QStringLiteral("The table could not be saved: ") +
                        QString::fromUtf8(error.what()));
    }
}

void CompareIntegratorsDialog::_fit_axes() {
    double time_low = std::numeric_limits<double>::infinity();
    double time_high = -time_low;
    double error_low = time_low;
    double error_high = -time_low;
    for (const PrecisionRun& run : runs_) {
        if (!charted(run))
            continue;
        time_low = std::min(time_low, run.cpu_seconds);
        time_high = std::max(time_high, run.cpu_seconds);
        error_low = std::min(error_low, run.max_relative_energy_error);
        error_high = std::max(error_high, run.max_relative_energy_error);
    }
    fit_decade_axis(*time_axis_, time_low, time_high);
    fit_decade_axis(*error_axis_, error_low, error_high);
}

} // namespace vantorel
