#pragma once
// The gravity laboratory's run: the engine, the 33 ms timer, the run's state (designed orbits,
// paused, running), the tick with its time budget and the diagnostics series. It knows no widget
// and no page: the window's menus, the page, the chart and the status bar follow its signals.
// Integrators, sweeps and exports plug in here, not into the window.

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "universe/physics/energy_drift_watch.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/run_record.hpp"
#include "universe/sweep/sweep_plan.hpp"
#include "universe/view/diagnostics_series.hpp"

class QTimer;

namespace vantorel {

struct RunArchive;

class GravitySession : public QObject {
    Q_OBJECT

public:
    enum class State {
        designed, // the page shows the designed orbits; the engine is not used
        paused,   // a run exists and stands still (a successful initialization ends here)
        running,  // the timer drives the engine
    };

    // Seconds of a monotonic clock.
    using MonotonicClock = std::function<double()>;

    explicit GravitySession(MonotonicClock clock, QObject* parent = nullptr);

    State state() const { return state_; }
    bool initialized() const { return state_ != State::designed; }
    bool running() const { return state_ == State::running; }
    const GravityEngine& engine() const { return engine_; }
    // Tests stand a broken engine in for one that fails.
    GravityEngine& engine() { return engine_; }
    const DiagnosticsSeries& series() const { return series_; }
    // The run's record: its start, every tick's call and every perturbation, with keyframes
    // within the default memory budget, from which any moment of the run comes back exactly.
    const RunRecord& record() const { return record_; }
    QTimer* timer() const { return timer_; }
    // Seconds of the monotonic clock: the last tick or start, and the last cap warning.
    double last_tick() const { return last_tick_; }
    double last_warning() const { return last_warning_; }
    // Simulated days per real second, used from the next tick on; below zero counts as zero.
    double speed() const { return speed_days_per_second_; }
    void set_speed(double days_per_second) { speed_days_per_second_ = days_per_second; }

    // A new run from the system's designed orbits, from any state; on success the session is
    // paused at the run's start with a new series, and runStarted (not stateChanged) says so.
    // Throws what the engine throws
    // (GravityError: a system it refuses); the session then holds no run, and the caller, having
    // told the user, leaves.
    GravityDiagnostics initialize(const SystemModel& system);
    // A new run of one sweep variant, started as the sweep starts it (the changed system, the
    // plan's integrator, the velocity factors applied like a perturbation); otherwise as
    // initialize.
    GravityDiagnostics initialize_variant(const SystemModel& variant, const SweepPlan& plan,
                                          std::int64_t index);
    // Paused → running.
    void start();
    // Running → paused.
    void pause();
    // Any state → designed, announced even from designed mode; the engine keeps its state until
    // the next initialization.
    void leave();
    // Multiplies a body's velocity; throws GravityError for an object that is no body.
    void perturb(const std::string& object_id, double factor);
    // A run setting, not a change of the system: this run (from now on) and every later one
    // measure MEGNO when their integrator offers it.
    void set_chaos_indicator(bool on);
    bool chaos_indicator() const { return chaos_indicator_; }

    // One timeout of the timer; public so that tests tick by hand.
    void tick();

    // The timeline of the held run: it spans the record from its first to its last moment, and
    // the engine holds the moment shown, which is a recorded moment, exactly as the run had it.
    // The latest is shown unless go_to or step chose an earlier one; going on from an earlier
    // one (start, a perturbation, switching the chaos indicator) drops what came after it, in
    // the record and in the series. None of it is a change of the system.
    double shown_seconds() const { return engine_.simulated_seconds(); }
    bool rewound() const { return rewound_; }
    // Shows the recorded moment nearest `seconds` (a running run pauses first); nothing in
    // designed mode. shownMomentChanged follows, or failed when the moment could not be rebuilt
    // (the latest is shown then).
    void go_to(double seconds);
    // Shows the recorded moment `steps` moments later (earlier when negative), within the span.
    void step(int steps);
    struct DroppedSpan {
        double from_seconds = 0.0;    // s, the moment shown
        double dropped_seconds = 0.0; // s of the run after it
    };
    // What going on from the moment shown would drop; nothing while the latest is shown.
    std::optional<DroppedSpan> going_on_drops() const;

    // Runs saved and opened (gravity_session_files.cpp). Writes the held run to `path`
    // atomically: `system_text` is the system file it started from and `system_path` where that
    // was saved (empty for an unsaved system), with the run's bodies, record and series. Throws
    // ArchiveError; the run is left as it was, running or not.
    void save_run(const std::string& path, std::string system_text, std::string system_path);
    // Throws what adopt would throw, changing nothing: the run cannot be rebuilt from `system`.
    static void check_run(const SystemModel& system, const RunArchive& archive);
    // Holds a run read back from a file, from any state: the engine started as the run was and
    // put at the record's last moment, paused, with the record and the series as saved (a
    // series rebuilt from the keyframes' records when the file has none); runStarted says so.
    // Throws (ArchiveError, GravityError, ...) and changes nothing when the run cannot be
    // rebuilt.
    void adopt(const SystemModel& system, const RunArchive& archive);

signals:
    // A start, a pause or leaving the run; a new run is announced by runStarted instead.
    void stateChanged(vantorel::GravitySession::State from, vantorel::GravitySession::State to);
    // A new run stands paused at its start (or, adopted from a file, at its last moment),
    // whatever the state was before (a run running included): whoever shows the run forgets the
    // old one and shows the engine's state.
    void runStarted();
    // After a tick advanced the engine (the record is the engine's), with whether the cap warning
    // is due now. A listener that cannot show the state may pause the run here.
    void advanced(const vantorel::GravityDiagnostics& record, bool cap_warning_due);
    // Two bodies touched during the tick: after its `advanced` the run was paused and its timer
    // stopped; the text says who touched.
    void contactPaused(const QString& contact);
    // A tick's advance failed; the run is paused already.
    void failed(const QString& message);
    // go_to or step put another recorded moment into the engine.
    void shownMomentChanged();
    // The run stopped being trustworthy: said once per energy reference (a new run or a
    // perturbation starts a new one), after the tick's `advanced`.
    void untrusted(const QString& warning);

private:
    void set_state(State state);
    // Drops the run after the moment shown when it is an earlier one.
    void go_on_from_shown();
    GravityDiagnostics start_run(const std::function<GravityDiagnostics()>& initialize_engine);

    MonotonicClock clock_;
    double speed_days_per_second_ = 1.0;
    GravityEngine engine_;
    DiagnosticsSeries series_;
    RunRecord record_;
    EnergyDriftWatch drift_watch_;
    QTimer* timer_;
    State state_ = State::designed;
    double last_tick_ = 0.0;
    double last_warning_ = 0.0;
    bool chaos_indicator_ = false;
    bool rewound_ = false;
};

} // namespace vantorel
