#include "workspace/gravity_session.hpp"

#include <algorithm>
#include <exception>

#include <QTimer>

#include "universe/physics/constants.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "universe/physics/timeline/recorded_moments.hpp"
#include "universe/sweep/variant.hpp"

namespace vantorel {

namespace {

constexpr int kTickMs = 33;
// Seconds; a stall of the event loop is not caught up.
constexpr double kMaxTickSeconds = 0.25;
// Seconds between two cap warnings, strictly more.
constexpr double kCapWarningSpacingSeconds = 2.0;
// Seconds of stepping a tick may take, about a frame: what cannot be integrated within it is
// dropped like capped time, so the window keeps answering at any speed and step.
constexpr double kTickBudgetSeconds = 0.030;

} // namespace

GravitySession::GravitySession(MonotonicClock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), timer_(new QTimer(this)) {
    last_tick_ = clock_();
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &GravitySession::tick);
}

GravityDiagnostics GravitySession::initialize(const SystemModel& system) {
    return start_run([this, &system] { return engine_.initialize(system); });
}

GravityDiagnostics GravitySession::initialize_variant(const SystemModel& variant,
                                                      const SweepPlan& plan, std::int64_t index) {
    return start_run([this, &variant, &plan, index] {
        return vantorel::initialize_variant(engine_, variant, plan, index);
    });
}

GravityDiagnostics
GravitySession::start_run(const std::function<GravityDiagnostics()>& initialize_engine) {
    timer_->stop();
    GravityDiagnostics record;
    try {
        record = initialize_engine();
    } catch (...) {
        // The engine has no run any more; the caller tells the user, then leaves.
        series_.clear();
        state_ = State::designed;
        throw;
    }
    if (chaos_indicator_ && offers_chaos_indicator(engine_.integrator())) {
        engine_.set_chaos_indicator(true);
    }
    record_.start(engine_);
    series_.clear();
    series_.append(diagnostics_sample(engine_));
    drift_watch_.rearm();
    rewound_ = false;
    state_ = State::paused;
    emit runStarted();
    return record;
}

void GravitySession::start() {
    if (state_ != State::paused)
        return;
    go_on_from_shown();
    last_tick_ = clock_();
    timer_->start();
    set_state(State::running);
}

void GravitySession::pause() {
    if (state_ != State::running)
        return;
    timer_->stop();
    set_state(State::paused);
}

void GravitySession::leave() {
    timer_->stop();
    series_.clear();
    record_ = RunRecord();
    rewound_ = false;
    // Told even from designed mode: whoever shows the run makes sure that none is shown.
    const State from = state_;
    state_ = State::designed;
    emit stateChanged(from, state_);
}

void GravitySession::perturb(const std::string& object_id, double factor) {
    // A refused perturbation changes nothing and drops nothing: from an earlier moment it is
    // tried first, then the run drops its later part from that moment and takes it for good.
    std::optional<EngineKeyframe> moment;
    if (rewound_)
        moment = engine_.keyframe();
    engine_.velocity_multiplier(object_id, factor);
    if (moment) {
        engine_.restore(*moment);
        go_on_from_shown();
        engine_.velocity_multiplier(object_id, factor);
    }
    record_.record_perturbation(engine_, object_id, factor);
    drift_watch_.rearm();
}

void GravitySession::set_chaos_indicator(bool on) {
    chaos_indicator_ = on;
    if (initialized() && offers_chaos_indicator(engine_.integrator()) &&
        on != engine_.chaos_indicator()) {
        go_on_from_shown();
        engine_.set_chaos_indicator(on);
        // A replay from before the switch could not repeat it: the record starts again here.
        record_.start(engine_);
    }
}

void GravitySession::tick() {
    if (!running())
        return;
    const double now = clock_();
    const double real_dt = std::clamp(now - last_tick_, 0.0, kMaxTickSeconds);
    last_tick_ = now;
    const double requested = real_dt * std::max(speed_days_per_second_, 0.0) * SECONDS_PER_DAY;

    GravityDiagnostics record;
    try {
        record =
            engine_.advance(requested, [this, now] { return clock_() - now > kTickBudgetSeconds; });
    } catch (const std::exception& error) {
        pause();
        emit failed(QString::fromUtf8(error.what()));
        return;
    }
    record_.record_call(engine_, requested);
    series_.append(diagnostics_sample(engine_));
    // A contact pauses the run instead: no cap warning goes with it.
    const bool warn = record.last_event.empty() && record.capped_seconds > 0.0 &&
                      now - last_warning_ > kCapWarningSpacingSeconds;
    if (warn)
        last_warning_ = now;
    emit advanced(record, warn);
    if (!running())
        return; // a listener that could not show the state paused the run
    if (!record.last_event.empty()) {
        pause();
        emit contactPaused(QString::fromStdString(record.last_event));
        return;
    }
    if (const auto warning = drift_watch_.observe(engine_))
        emit untrusted(QString::fromStdString(*warning));
}

void GravitySession::go_to(double seconds) {
    if (!initialized() || record_.empty())
        return;
    pause();
    const double moment = nearest_recorded_moment(record_, seconds);
    try {
        record_.seek(engine_, moment);
        rewound_ = moment < record_.last_seconds();
    } catch (const std::exception& error) {
        // The newest keyframe is the latest state itself.
        engine_.restore(record_.keyframes().back().state);
        rewound_ = false;
        emit failed(QString::fromUtf8(error.what()));
        return;
    }
    emit shownMomentChanged();
}

void GravitySession::step(int steps) {
    if (!initialized() || record_.empty())
        return;
    double moment = shown_seconds();
    for (; steps < 0; ++steps)
        moment = recorded_moment_before(record_, moment);
    for (; steps > 0; --steps)
        moment = recorded_moment_after(record_, moment);
    go_to(moment);
}

std::optional<GravitySession::DroppedSpan> GravitySession::going_on_drops() const {
    if (!rewound_)
        return std::nullopt;
    return DroppedSpan{shown_seconds(), record_.last_seconds() - shown_seconds()};
}

void GravitySession::go_on_from_shown() {
    if (!rewound_)
        return;
    const double moment = shown_seconds();
    record_.drop_after(engine_, moment);
    series_.drop_after(moment);
    // Warned again only if the run had not yet passed the threshold at this moment.
    drift_watch_.rearm();
    drift_watch_.observe(engine_);
    rewound_ = false;
}

void GravitySession::set_state(State state) {
    if (state == state_)
        return;
    const State from = state_;
    state_ = state;
    emit stateChanged(from, state);
}

} // namespace vantorel
