#include "ui/dialogs/stability_sweep_dialog.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "sweep_map/sweep_map.hpp"
#include "ui/prompts.hpp"
#include "universe/json/file_io.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/qt_text.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/threads/allowed_cores.hpp"
#include "universe/sweep/variant.hpp"

namespace vantorel {

namespace {

constexpr VaryParameter kParameters[] = {
    VaryParameter::velocity,        VaryParameter::mass,
    VaryParameter::semi_major_axis, VaryParameter::eccentricity,
    VaryParameter::inclination_deg, VaryParameter::true_anomaly_deg,
};

// The range a parameter starts with when it is chosen: a tenth around the design for a factor,
// the whole useful span for a value.
struct DefaultRange {
    double from;
    double to;
};
DefaultRange default_range(VaryParameter parameter) {
    switch (parameter) {
    case VaryParameter::velocity:
    case VaryParameter::semi_major_axis:
        return {0.9, 1.1};
    case VaryParameter::mass:
        return {0.5, 2.0};
    case VaryParameter::eccentricity:
        return {0.0, 0.5};
    case VaryParameter::inclination_deg:
        return {0.0, 90.0};
    case VaryParameter::true_anomaly_deg:
        return {0.0, 360.0};
    }
    return {0.0, 1.0};
}

QString count_text(std::int64_t done, std::int64_t total) {
    return QString::fromStdString(format_N0(static_cast<double>(done)) + " of " +
                                  format_N0(static_cast<double>(total)));
}

constexpr int kPollMilliseconds = 100;
// The least room the map is drawn in; it grows with the dialog.
constexpr QSize kMapMinimumSize(560, 340);
// The first size: room for a grid map of readable cells, where the screen has it.
constexpr QSize kDialogSize(980, 920);

} // namespace

StabilitySweepDialog::StabilitySweepDialog(SystemModel system, const std::string& object_id,
                                           Prompts& prompts, QString export_start,
                                           StartVariant start_variant, QWidget* parent)
    : QDialog(parent), system_(std::move(system)), prompts_(prompts),
      export_start_(std::move(export_start)), start_variant_(std::move(start_variant)) {
    setWindowTitle(QStringLiteral("Stability Sweep"));

    body_box_ = new QComboBox(this);
    for (const CelestialObject& object : system_.objects) {
        if (GravityEngine::_mass_kg(object) > 0.0) {
            body_box_->addItem(text_of(object.name), QString::fromStdString(object.id));
        }
    }
    body_box_->setCurrentIndex(std::max(0, body_box_->findData(QString::fromStdString(object_id))));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Parameter"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("To"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Count"), this), 0, 4);
    second_box_ = new QCheckBox(QStringLiteral("and"), this);
    for (int k = 0; k < static_cast<int>(kMaxVariedParameters); ++k) {
        ParameterRow& row = rows_[k];
        row.parameter = new QComboBox(this);
        for (const VaryParameter parameter : kParameters) {
            row.parameter->addItem(text_of(vary_parameter_key(parameter)));
        }
        row.from = new QDoubleSpinBox(this);
        row.to = new QDoubleSpinBox(this);
        for (QDoubleSpinBox* box : {row.from, row.to}) {
            box->setDecimals(4);
            box->setRange(-1e9, 1e9);
        }
        row.count = new QSpinBox(this);
        row.count->setRange(1, 1000);
        row.count->setValue(k == 0 ? 11 : 5);
        if (k == 0) {
            grid->addWidget(new QLabel(QStringLiteral("Vary"), this), 1, 0);
        } else {
            grid->addWidget(second_box_, 2, 0);
        }
        grid->addWidget(row.parameter, k + 1, 1);
        grid->addWidget(row.from, k + 1, 2);
        grid->addWidget(row.to, k + 1, 3);
        grid->addWidget(row.count, k + 1, 4);
        connect(row.parameter, &QComboBox::currentIndexChanged, this,
                [this, k] { _parameter_chosen(k); });
        // The check beside Run follows every field.
        connect(row.parameter, &QComboBox::currentIndexChanged, this,
                &StabilitySweepDialog::_update_buttons);
        for (QDoubleSpinBox* box : {row.from, row.to}) {
            connect(box, &QDoubleSpinBox::valueChanged, this,
                    &StabilitySweepDialog::_update_buttons);
        }
        connect(row.count, &QSpinBox::valueChanged, this, &StabilitySweepDialog::_update_buttons);
    }
    _parameter_chosen(0);
    rows_[1].parameter->setCurrentIndex(1); // mass, with its range
    connect(second_box_, &QCheckBox::toggled, this, &StabilitySweepDialog::_update_buttons);

    years_box_ = new QDoubleSpinBox(this);
    years_box_->setDecimals(3);
    years_box_->setRange(0.001, 1e6);
    years_box_->setValue(10.0);
    connect(years_box_, &QDoubleSpinBox::valueChanged, this,
            &StabilitySweepDialog::_update_buttons);
    connect(body_box_, &QComboBox::currentIndexChanged, this,
            &StabilitySweepDialog::_update_buttons);
    integrator_box_ = new QComboBox(this);
    for (const Integrator integrator : kIntegrators) {
        integrator_box_->addItem(text_of(integrator_title(integrator)));
    }
    const Integrator chosen = integrator_in(system_.physics);
    for (std::size_t k = 0; k < std::size(kIntegrators); ++k) {
        if (kIntegrators[k] == chosen) {
            integrator_box_->setCurrentIndex(static_cast<int>(k));
        }
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Body:"), body_box_);
    form->addRow(grid);
    form->addRow(QStringLiteral("Horizon (years):"), years_box_);
    form->addRow(QStringLiteral("Integrator:"), integrator_box_);
    // MEGNO is measured by the runs started while it is chosen, with an integrator that offers it.
    color_box_ = new QComboBox(this);
    color_box_->addItems({QStringLiteral("Outcome"), QStringLiteral("MEGNO")});
    color_box_->setToolTip(QStringLiteral(
        "MEGNO colours the variants that survived by their chaos indicator: about 2 regular, "
        "higher chaotic. It is measured with the Yoshida 4th order, IAS15 and Wisdom–Holman "
        "integrators."));
    connect(color_box_, &QComboBox::currentIndexChanged, this, &StabilitySweepDialog::_draw_map);
    form->addRow(QStringLiteral("Color by:"), color_box_);

    run_button_ = new QPushButton(QStringLiteral("Run"), this);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    export_button_ = new QPushButton(QStringLiteral("Export..."), this);
    connect(run_button_, &QPushButton::clicked, this, &StabilitySweepDialog::_run);
    connect(cancel_button_, &QPushButton::clicked, this, &StabilitySweepDialog::_cancel);
    connect(export_button_, &QPushButton::clicked, this, &StabilitySweepDialog::_export);
    progress_ = new QProgressBar(this);
    plan_check_ = new QLabel(this);
    plan_check_->setWordWrap(true);
    auto* run_row = new QHBoxLayout;
    run_row->addWidget(run_button_);
    run_row->addWidget(plan_check_, 1);
    run_row->addWidget(progress_, 1);
    run_row->addWidget(cancel_button_);
    run_row->addWidget(export_button_);

    map_label_ = new QLabel(this);
    map_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The map is drawn to the room the dialog gives it, never the other way round.
    map_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    map_label_->setMinimumSize(kMapMinimumSize);
    map_label_->setToolTip(QStringLiteral("Click a cell to start that variant in the laboratory"));
    map_label_->installEventFilter(this);
    note_ = new QLabel(this);
    note_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(run_row);
    layout->addWidget(map_label_, 1);
    layout->addWidget(note_);
    layout->addWidget(buttons);

    const QScreen* shown_on = screen();
    resize(shown_on ? kDialogSize.boundedTo(shown_on->availableGeometry().size()) : kDialogSize);

    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(kPollMilliseconds);
    connect(poll_timer_, &QTimer::timeout, this, &StabilitySweepDialog::_poll);
    _update_buttons();
}

StabilitySweepDialog::~StabilitySweepDialog() {
    // The job's threads call back into this dialog: they end before it does.
    job_.reset();
}

void StabilitySweepDialog::_parameter_chosen(int k) {
    const VaryParameter parameter = kParameters[rows_[k].parameter->currentIndex()];
    const DefaultRange range = default_range(parameter);
    rows_[k].from->setValue(range.from);
    rows_[k].to->setValue(range.to);
}

SweepPlan StabilitySweepDialog::_fields_plan() const {
    SweepPlan plan;
    const std::string object_id = body_box_->currentData().toString().toStdString();
    const int rows = second_box_->isChecked() ? 2 : 1;
    for (int k = 0; k < rows; ++k) {
        VarySpec spec;
        spec.object_id = object_id;
        spec.parameter = kParameters[rows_[k].parameter->currentIndex()];
        spec.from = rows_[k].from->value();
        spec.to = rows_[k].to->value();
        spec.count = rows_[k].count->value();
        plan.vary.push_back(spec);
    }
    plan.years = years_box_->value();
    plan.integrator = kIntegrators[integrator_box_->currentIndex()];
    plan.megno = color_box_ != nullptr && color_box_->currentIndex() == 1 &&
                 offers_chaos_indicator(*plan.integrator);
    return plan;
}

QString StabilitySweepDialog::_fields_problem() const {
    if (body_box_->count() == 0)
        return QStringLiteral("The system has no massive body to vary.");
    const SweepPlan plan = _fields_plan();
    if (const std::optional<SweepPlanProblem> problem = plan.problem()) {
        using Part = SweepPlanProblem::Part;
        QString named;
        switch (problem->part) {
        case Part::vary:
            named = text_of(plan.vary[problem->vary_index].key()) + QStringLiteral(": ");
            break;
        case Part::years:
            named = QStringLiteral("The horizon ");
            break;
        case Part::eject_distance:
            named = QStringLiteral("The ejection distance ");
            break;
        case Part::plan:
            named = QStringLiteral("A sweep ");
            break;
        }
        return named + text_of(problem->text) + QLatin1Char('.');
    }
    try {
        check_plan_fits(system_, plan);
    } catch (const SweepError& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

std::optional<SweepPlan> StabilitySweepDialog::_plan_from_fields() {
    SweepPlan plan = _fields_plan();
    try {
        plan.check();
        check_plan_fits(system_, plan);
        // A system the engine refuses is said here, not by every variant.
        GravityEngine first;
        initialize_variant(first, variant_system(system_, plan, 0), plan, 0);
    } catch (const std::exception& error) {
        note_->setText(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    return plan;
}

void StabilitySweepDialog::_run() {
    if (running() || body_box_->count() == 0) {
        if (body_box_->count() == 0) {
            note_->setText(QStringLiteral("The system has no massive body to vary."));
        }
        return;
    }
    std::optional<SweepPlan> plan = _plan_from_fields();
    if (!plan) {
        return;
    }
    plan_ = std::move(plan);
    const std::int64_t total = plan_->variant_count();
    results_.assign(static_cast<std::size_t>(total), std::nullopt);
    std::vector<std::int64_t> indexes(static_cast<std::size_t>(total));
    for (std::int64_t k = 0; k < total; ++k) {
        indexes[static_cast<std::size_t>(k)] = k;
    }
    const int run = ++run_;
    // One variant a core the process may run on, or more threads each when variants are fewer.
    const std::size_t cores = allowed_cores();
    const auto jobs = static_cast<unsigned>(std::min<std::size_t>(cores, indexes.size()));
    job_ = std::make_unique<SweepJob>(
        system_, *plan_, std::move(indexes), std::max(jobs, 1U), threads_per_variant(jobs, cores),
        [this, run](const VariantResult& result) {
            QMetaObject::invokeMethod(
                this, [this, run, result] { _take_result(run, result); }, Qt::QueuedConnection);
        });
    progress_->setRange(0, static_cast<int>(total));
    progress_->setValue(0);
    note_->setText(QStringLiteral("Running ") + count_text(0, total) + QStringLiteral(" variants"));
    _draw_map();
    poll_timer_->start();
    _update_buttons();
}

void StabilitySweepDialog::_cancel() {
    if (job_) {
        job_->cancel();
    }
}

void StabilitySweepDialog::_take_result(int run, const VariantResult& result) {
    if (run != run_ || !plan_ || result.index < 0 ||
        result.index >= static_cast<std::int64_t>(results_.size())) {
        return;
    }
    results_[static_cast<std::size_t>(result.index)] = result;
    map_stale_ = true;
}

void StabilitySweepDialog::_poll() {
    if (!job_) {
        return;
    }
    const bool ended = job_->wait_for(std::chrono::milliseconds(0));
    if (ended) {
        // Results the threads handed over before they ended are taken before the end is told.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    const std::int64_t done = finished_count();
    const std::int64_t total = static_cast<std::int64_t>(results_.size());
    if (map_stale_) {
        // Drawn at the poll's pace, not per variant: a big grid finishes thousands a second. The
        // bar and the running text count the same results the map shows.
        _draw_map();
        progress_->setValue(static_cast<int>(done));
        if (!ended) {
            note_->setText(QStringLiteral("Running ") + count_text(done, total) +
                           QStringLiteral(" variants"));
        }
    }
    if (!ended) {
        return;
    }
    QString message = QStringLiteral("Finished: ") + count_text(done, total) +
                      QStringLiteral(" variants. Click a cell to start it in the laboratory.");
    try {
        job_->rethrow_failure();
        if (job_->cancelled()) {
            message = QStringLiteral("Cancelled after ") + count_text(done, total) +
                      QStringLiteral(" variants.");
        }
    } catch (const std::exception& error) {
        message = QStringLiteral("The sweep failed: ") + QString::fromUtf8(error.what());
    }
    _end(message);
}

void StabilitySweepDialog::_end(const QString& message) {
    poll_timer_->stop();
    job_.reset();
    note_->setText(message);
    _update_buttons();
    emit sweepEnded();
}

void StabilitySweepDialog::_draw_map() {
    if (!plan_) {
        return;
    }
    const SweepMapColouring colouring =
        color_box_->currentIndex() == 1 ? SweepMapColouring::megno : SweepMapColouring::outcome;
    map_label_->setPixmap(
        QPixmap::fromImage(draw_sweep_map(*plan_, results_, map_size(), colouring)));
    map_stale_ = false;
}

std::int64_t StabilitySweepDialog::finished_count() const {
    return std::count_if(results_.begin(), results_.end(),
                         [](const auto& result) { return result.has_value(); });
}

QSize StabilitySweepDialog::map_size() const {
    // Before the dialog is first laid out the label has no room yet: the least it will get.
    return map_label_->size().expandedTo(map_label_->minimumSize());
}

bool StabilitySweepDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == map_label_ && event->type() == QEvent::Resize && plan_) {
        _draw_map();
    }
    if (watched == map_label_ && event->type() == QEvent::MouseButtonPress && plan_ &&
        start_variant_) {
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        const std::int64_t index = sweep_map_variant_at(*plan_, map_size(), point);
        if (index >= 0) {
            start_variant_(variant_system(system_, *plan_, index), *plan_, index);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void StabilitySweepDialog::_export() {
    if (!plan_ || running()) {
        return;
    }
    const QString chosen = prompts_.save_file_name(this, QStringLiteral("Export Sweep Results"),
                                                   export_start_, QString());
    if (chosen.isEmpty()) {
        return;
    }
    const std::filesystem::path folder_path(chosen.toStdString());
    try {
        std::filesystem::create_directories(folder_path);
        SweepFolder(folder_path).write_finished_results(*plan_, results_);
        write_sweep_maps(*plan_, results_, folder_path);
    } catch (const std::exception& error) {
        prompts_.warning(this, QStringLiteral("Export Failed"), QString::fromUtf8(error.what()));
        return;
    }
    const std::int64_t done = finished_count();
    const std::int64_t total = static_cast<std::int64_t>(results_.size());
    // A cancelled sweep's export says how much of it the files hold.
    const QString part = done == total ? QString()
                                       : QStringLiteral("the ") + count_text(done, total) +
                                             QStringLiteral(" variants finished: ");
    note_->setText(QStringLiteral("Saved ") + part +
                   (plan_->megno ? QStringLiteral("results.jsonl, results.csv, map.png and "
                                                  "megno.png in ")
                                 : QStringLiteral("results.jsonl, results.csv and map.png in ")) +
                   chosen);
}

void StabilitySweepDialog::_update_buttons() {
    if (!plan_check_)
        return; // the fields are still being built
    const bool busy = running();
    // A cancelled sweep exports what it finished.
    const bool exportable = plan_ && finished_count() > 0;
    const QString problem = busy ? QString() : _fields_problem();
    plan_check_->setText(problem);
    run_button_->setEnabled(!busy && problem.isEmpty());
    cancel_button_->setEnabled(busy);
    export_button_->setEnabled(!busy && exportable);
    for (int k = 0; k < static_cast<int>(kMaxVariedParameters); ++k) {
        const bool used = k == 0 || second_box_->isChecked();
        for (QWidget* widget : std::initializer_list<QWidget*>{rows_[k].parameter, rows_[k].from,
                                                               rows_[k].to, rows_[k].count}) {
            widget->setEnabled(used && !busy);
        }
    }
    for (QWidget* widget :
         std::initializer_list<QWidget*>{body_box_, second_box_, years_box_, integrator_box_}) {
        widget->setEnabled(!busy);
    }
}

} // namespace vantorel
