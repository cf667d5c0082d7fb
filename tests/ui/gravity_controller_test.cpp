// The gravity laboratory controller of the main window: menu enablement, the run states and
// their transitions, the tick's time arithmetic on a hand-driven clock, contact and failure
// pauses, the test perturbation and the diagnostics box. Ticks are called directly; the event
// loop never runs, so the window's timer never fires on its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QScatterSeries>
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineSeries>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QValueAxis>

#include "bridge_recorder.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "universe/json/json.hpp"
#include "window_fixture.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Scripted prompts that let a test look at the window at the moment a warning or critical box
// opens.
class ObservingPrompts : public ScriptedPrompts {
public:
    std::function<void()> on_box;

    void warning(QWidget* parent, const QString& title, const QString& text) override {
        if (on_box)
            on_box();
        ScriptedPrompts::warning(parent, title, text);
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override {
        if (on_box)
            on_box();
        ScriptedPrompts::critical(parent, title, text);
    }
};

// A window on a project root whose start-up system is tests/data/gravity/STARTUP (none when
// empty), with a page that has reported ready and a recorder on its bridge.
class GravityLab {
public:
    explicit GravityLab(const std::string& startup)
        : files(startup.empty() ? std::string() : "gravity/" + startup) {
        window = std::make_unique<MainWindow>(files.root(), &prompts, [this] {
            now += per_read;
            return now;
        });
        window->bridge()->renderer_ready();
        recorder = std::make_unique<BridgeRecorder>(*window->bridge());
    }

    // Selects an object in the tree as the user does; what that sends to the page is forgotten.
    void select(const std::string& object_id) {
        window->tree()->setCurrentItem(window->object_items().at(object_id));
        recorder->clear();
    }

    // Runs one tick `seconds` of the monotonic clock after the previous one.
    void tick_after(double seconds) {
        now += seconds;
        window->_gravity_tick();
    }

    QString status() const { return window->statusBar()->currentMessage(); }

    WindowFixture files; // the temporary project root
    ObservingPrompts prompts;
    double now = 1000.0;   // seconds of the window's monotonic clock
    double per_read = 0.0; // seconds the clock moves on at each reading
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<BridgeRecorder> recorder;
};

// Enablement of Initialize, Start, Pause, Return, Perturb and Diagnostics, as 0s and 1s.
QString gravity_enablement(const MainWindow& window) {
    QString flags;
    for (const QAction* action :
         {window.gravity_initialize_action(), window.gravity_start_action(),
          window.gravity_pause_action(), window.gravity_reset_action(),
          window.gravity_perturb_action(), window.gravity_diagnostics_action()}) {
        flags += action->isEnabled() ? '1' : '0';
    }
    return flags;
}

void run_command(MainWindow& window, const QString& command) {
    if (command == "initialize")
        window._gravity_initialize();
    else if (command == "start")
        window._gravity_start();
    else if (command == "pause")
        window._gravity_pause();
    else if (command == "reset")
        window._gravity_reset_to_designed();
    else
        QFAIL(qPrintable("unknown command " + command));
}

int count_of(const BridgeRecorder& recorder, const QString& signal) {
    return int(recorder.names().count(signal));
}

// The last gravity scene state the page received.
Json last_state(const BridgeRecorder& recorder) {
    const QString prefix = QStringLiteral("gravityStateChanged ");
    for (auto line = recorder.lines.crbegin(); line != recorder.lines.crend(); ++line) {
        if (line->startsWith(prefix))
            return parse_json(line->mid(prefix.size()).toStdString());
    }
    return Json();
}

bool in_designed_mode(const MainWindow& window) {
    return !window.gravity_initialized() && !window.gravity_running() &&
           !window.gravity_timer()->isActive() && !window.bridge()->gravity_mode();
}

const QString kContactBoxTail =
    QStringLiteral("\n\nThe engine paused before any collision/accretion behavior was invented.");

} // namespace

Q_DECLARE_METATYPE(PromptKind)
Q_DECLARE_METATYPE(std::optional<double>)

class GravityControllerTest : public QObject {
    Q_OBJECT

private slots:
    void untrusted_run_is_said_once_per_reference();
    void trust_warning_wins_over_the_cap_message();
    void enablement_data();
    void enablement();
    void initialize_enters_gravity_mode();
    void initialize_failures_data();
    void initialize_failures();
    void failed_initialize_while_paused_leaves_gravity_mode();
    void start_from_designed_initializes_first();
    void start_from_paused_continues_the_run();
    void tick_arithmetic_data();
    void tick_arithmetic();
    void cap_warning_spacing();
    void pause_shows_simulated_days();
    void contact_pauses_after_sending_the_state();
    void failing_advance_pauses_before_its_box();
    void return_to_designed_orbits();
    void document_changes_leave_gravity_mode_data();
    void document_changes_leave_gravity_mode();
    void perturbation_applies_data();
    void perturbation_applies();
    void perturbation_refused_data();
    void perturbation_refused();
    void diagnostics_outside_gravity_mode();
    void diagnostics_of_a_one_body_run();
    void diagnostics_body_block_data();
    void diagnostics_body_block();
    void scale_change_in_gravity_mode();
    void null_display_and_physics_blocks();
    void tick_keeps_to_its_budget();
    void integrator_choice_edits_the_document();
    void merge_on_contact_goes_on_without_a_box();
    void relativity_choice_is_a_step_of_the_history();
    void chaos_indicator_is_a_run_setting();
    void integrator_named_in_the_file_data();
    void integrator_named_in_the_file();
};

void GravityControllerTest::enablement_data() {
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no system") << "" << QStringList{} << "000000";
    QTest::newRow("no system, commands ignored")
        << "" << QStringList{"initialize", "start", "pause", "reset"} << "000000";
    QTest::newRow("designed") << "pair.json" << QStringList{} << "110000";
    QTest::newRow("paused") << "pair.json" << QStringList{"initialize"} << "110111";
    QTest::newRow("running") << "pair.json" << QStringList{"start"} << "001111";
    QTest::newRow("paused after running")
        << "pair.json" << QStringList{"start", "pause"} << "110111";
    QTest::newRow("returned while running")
        << "pair.json" << QStringList{"start", "reset"} << "110000";
    QTest::newRow("initialize refused") << "massless.json" << QStringList{"initialize"} << "110000";
}

void GravityControllerTest::enablement() {
    QFETCH(QString, startup);
    QFETCH(QStringList, commands);
    QFETCH(QString, enabled);
    GravityLab lab(startup.toStdString());
    for (const QString& command : commands)
        run_command(*lab.window, command);
    QCOMPARE(gravity_enablement(*lab.window), enabled);
}

void GravityControllerTest::initialize_enters_gravity_mode() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;

    QVERIFY(window._gravity_initialize());
    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());
    QVERIFY(!window.gravity_timer()->isActive());
    // The page is in gravity mode before the first state reaches it.
    QCOMPARE(lab.recorder->names(),
             QStringList({"gravityTrailsClearRequested", "interactionResetRequested",
                          "gravityModeChanged", "gravityStateChanged"}));
    QCOMPARE(lab.recorder->lines[2], QStringLiteral("gravityModeChanged true"));
    const Json state = last_state(*lab.recorder);
    QStringList keys;
    for (const auto& [key, value] : state.items())
        keys << QString::fromStdString(key);
    QCOMPARE(keys, QStringList({"scale_mode", "objects", "simulated_seconds"}));
    QStringList bodies; // the massless probe is no body
    for (const auto& [key, value] : state["objects"].items())
        bodies << QString::fromStdString(key);
    QCOMPARE(bodies, QStringList({"sun", "earth"}));
    QCOMPARE(state["simulated_seconds"].get<double>(), 0.0);
    QCOMPARE(lab.status(), QStringLiteral("Gravity initialized · 2 massive bodies · Velocity "
                                          "Verlet · step 1800.0 s"));
    QCOMPARE(lab.prompts.box_count(), 0);
    QVERIFY(!window.dirty());

    // Initializing again while paused starts afresh from the model.
    window._gravity_start();
    lab.tick_after(0.25);
    QVERIFY(window.gravity().simulated_seconds() > 0.0);
    window._gravity_pause();
    lab.recorder->clear();
    QVERIFY(window._gravity_initialize());
    QCOMPARE(window.gravity().simulated_seconds(), 0.0);
    QCOMPARE(lab.recorder->names().first(), QStringLiteral("gravityTrailsClearRequested"));
    QCOMPARE(last_state(*lab.recorder)["simulated_seconds"].get<double>(), 0.0);
}

void GravityControllerTest::initialize_failures_data() {
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QString>("command");
    QTest::addColumn<PromptKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Whether the system check finds an error first: the status bar notes it, nothing asks.
    QTest::addColumn<bool>("checked_first");
    const struct {
        const char* name;
        const char* startup;
        PromptKind kind;
        const char* title;
        const char* text;
        bool checked_first;
    } cases[] = {
        {"refused by the engine", "massless.json", PromptKind::Warning,
         "Gravity Initialization Failed", "This system has no objects with positive mass.", false},
        {"value that is no number", "unreadable_mass.json", PromptKind::Critical,
         "Gravity Engine Error", "Sun: physical.mass_kg is not a number.", true},
        {"state that overflows", "overflowing_mass.json", PromptKind::Warning,
         "Gravity Initialization Failed",
         "The state of Earth is no longer finite: its position, velocity or energy overflowed.",
         true},
        // The engine never reads a massless object's radius, the scene does.
        {"state the scene cannot place", "unscalable.json", PromptKind::Warning,
         "Render Payload Failed", "Dust: physical.radius_km is not a number.", true},
    };
    for (const auto& row : cases) {
        for (const char* command : {"initialize", "start"}) {
            QTest::addRow("%s, %s", command, row.name)
                << row.startup << command << row.kind << row.title << row.text << row.checked_first;
        }
    }
}

void GravityControllerTest::initialize_failures() {
    QFETCH(QString, startup);
    QFETCH(QString, command);
    QFETCH(PromptKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, checked_first);
    GravityLab lab(startup.toStdString());
    MainWindow& window = *lab.window;
    const int boxes_before = lab.prompts.box_count(); // loading the unscalable system warns too
    const QString status_before = lab.status();

    run_command(window, command);

    QCOMPARE(lab.prompts.box_count(), boxes_before + 1);
    QCOMPARE(lab.prompts.of_kind(PromptKind::YesNo).size(), std::size_t(0));
    QCOMPARE(window.check_note()->isVisibleTo(&window), checked_first);
    const ShownPrompt& box = lab.prompts.shown.back();
    QCOMPARE(box.kind, kind);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QVERIFY(in_designed_mode(window));
    QCOMPARE(gravity_enablement(window), QStringLiteral("110000"));
    QCOMPARE(lab.status(), status_before);
    QCOMPARE(count_of(*lab.recorder, "gravityStateChanged"), 0);
}

void GravityControllerTest::failed_initialize_while_paused_leaves_gravity_mode() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    QVERIFY(window._gravity_initialize());
    // The model changes behind the controller's back: nothing has mass any more.
    change_behind_the_window(window, [](SystemModel& system) {
        for (CelestialObject& object : system.objects)
            object.physical["mass_kg"] = 0.0;
    });
    lab.recorder->clear();

    QVERIFY(!window._gravity_initialize());

    QCOMPARE(lab.prompts.shown.back().title, QStringLiteral("Gravity Initialization Failed"));
    QVERIFY(in_designed_mode(window));
    // Left like any other way out of gravity mode; a failed run re-sends no designed system.
    QCOMPARE(lab.recorder->lines,
             QStringList({"gravityModeChanged false", "gravityTrailsClearRequested",
                          "interactionResetRequested"}));
}

void GravityControllerTest::start_from_designed_initializes_first() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    lab.now = 1234.5;

    window._gravity_start();

    QVERIFY(window.gravity_initialized());
    QVERIFY(window.gravity_running());
    QVERIFY(window.gravity_timer()->isActive());
    QCOMPARE(window.gravity_timer()->interval(), 33);
    QCOMPARE(window.gravity_last_tick(), 1234.5);
    QCOMPARE(count_of(*lab.recorder, "gravityStateChanged"), 1);
    QCOMPARE(lab.status(), QStringLiteral("Gravitational Simulation running"));
}

void GravityControllerTest::start_from_paused_continues_the_run() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    window._gravity_start();
    lab.tick_after(0.25);
    window._gravity_pause();
    const double simulated = window.gravity().simulated_seconds();
    QCOMPARE(simulated, 21600.0);

    lab.now += 60.0; // time spent paused is never simulated
    lab.recorder->clear();
    window._gravity_start();
    QCOMPARE(lab.recorder->lines, QStringList()); // no new run, no new state
    lab.tick_after(0.125);

    QCOMPARE(window.gravity().diagnostics().requested_seconds, 0.125 * 86400.0);
    QCOMPARE(window.gravity().simulated_seconds(), simulated + 0.125 * 86400.0);
}

void GravityControllerTest::tick_arithmetic_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("advanced");
    // 86400 × 33 / 1000 s: one whole 1800 s step and a shorter one for the rest.
    QTest::newRow("33 ms at speed 1") << 1.0 << 0.033 << 2851.2 << 2851.2;
    QTest::newRow("stall of 3 s") << 1.0 << 3.0 << 21600.0 << 21600.0;
    QTest::newRow("clock going back") << 1.0 << -5.0 << 0.0 << 0.0;
    QTest::newRow("speed 0") << 0.0 << 0.033 << 0.0 << 0.0;
    QTest::newRow("speed 10000, capped") << 10000.0 << 0.03125 << 27'000'000.0 << 1800.0 * 256;
    QTest::newRow("speed 10000 after a stall") << 10000.0 << 3.0 << 216'000'000.0 << 1800.0 * 256;
}

void GravityControllerTest::tick_arithmetic() {
    QFETCH(double, speed);
    QFETCH(double, elapsed);
    QFETCH(double, requested);
    QFETCH(double, advanced);
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    window.speed()->setValue(speed);
    window._gravity_start();
    lab.recorder->clear();

    lab.tick_after(elapsed);

    const GravityDiagnostics& record = window.gravity().diagnostics();
    QVERIFY2(qAbs(record.requested_seconds - requested) <= 1e-6 * requested,
             qPrintable(QString::fromStdString(format_real(record.requested_seconds))));
    QCOMPARE(record.advanced_seconds,
             record.requested_seconds > advanced ? advanced : record.requested_seconds);
    QCOMPARE(record.capped_seconds, record.requested_seconds - record.advanced_seconds);
    QCOMPARE(window.gravity().simulated_seconds(), record.advanced_seconds);
    QCOMPARE(window.gravity_last_tick(), lab.now);
    // Every tick sends a state, also when no time passes.
    QCOMPARE(lab.recorder->names(), QStringList({"gravityStateChanged"}));
    QCOMPARE(last_state(*lab.recorder)["simulated_seconds"].get<double>(),
             window.gravity().simulated_seconds());
    QVERIFY(window.gravity_running());
}

void GravityControllerTest::cap_warning_spacing() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    const QString warning = QStringLiteral(
        "Gravity timestep safety cap active · lower Simulation speed for full requested time "
        "progression");
    window.speed()->setValue(10000.0);
    window._gravity_start();

    // Clock readings chosen to be exact in binary, so that "2 s later" is exactly 2.0.
    const struct {
        double now;
        double speed;
        bool warned;
    } ticks[] = {
        {1000.03125, 10000.0, true}, // the first capped tick warns at once
        {1001.03125, 10000.0, false},
        {1002.03125, 10000.0, false}, // exactly 2 s after the warning: not yet
        {1002.0625, 10000.0, true},
        {1002.09375, 10000.0, false},
        {1010.0, 1.0, false}, // no cap, no warning however long ago the last one was
    };
    for (const auto& tick : ticks) {
        window.speed()->setValue(tick.speed);
        window._show_status(QStringLiteral("marker"));
        lab.now = tick.now;
        window._gravity_tick();
        QCOMPARE(lab.status(), tick.warned ? warning : QStringLiteral("marker"));
    }
    QVERIFY(window.gravity_running());
}

void GravityControllerTest::pause_shows_simulated_days() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    window._show_status(QStringLiteral("marker"));
    window._gravity_pause(); // outside gravity mode: nothing
    QCOMPARE(lab.status(), QStringLiteral("marker"));
    QCOMPARE(lab.recorder->lines, QStringList());

    window.speed()->setValue(2.0);
    window._gravity_start();
    lab.tick_after(3.0); // clamped to 0.25 s: half a simulated day at speed 2
    lab.recorder->clear();
    window._gravity_pause();

    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());
    QVERIFY(!window.gravity_timer()->isActive());
    QCOMPARE(lab.recorder->names(), QStringList({"interactionResetRequested"}));
    QCOMPARE(lab.status(),
             QStringLiteral("Gravitational Simulation paused at 0.5000 simulated days"));
    lab.tick_after(0.25); // a tick that was already queued does nothing
    QCOMPARE(window.gravity().simulated_seconds(), 43200.0);
}

void GravityControllerTest::contact_pauses_after_sending_the_state() {
    GravityLab lab("touching.json");
    MainWindow& window = *lab.window;
    // Bodies that touch from the start: the system check's note shows, and initialization
    // succeeds without a question.
    QVERIFY(window._gravity_initialize());
    QCOMPARE(lab.prompts.box_count(), 0);
    QVERIFY(window.check_note()->isVisibleTo(&window));

    QStringList signals_at_box;
    bool timer_active_at_box = true;
    lab.prompts.on_box = [&] {
        signals_at_box = lab.recorder->names();
        timer_active_at_box = window.gravity_timer()->isActive();
    };
    const QString event = QStringLiteral("Physical contact detected: Anvil / Hammer");
    for (int run = 0; run < 2; ++run) {
        window._gravity_start();
        lab.recorder->clear();
        lab.tick_after(0.001); // 86.4 s: the bodies still overlap at the second start

        QCOMPARE(lab.prompts.box_count(), run + 1);
        const ShownPrompt& box = lab.prompts.shown.back();
        QCOMPARE(box.kind, PromptKind::Warning);
        QCOMPARE(box.title, QStringLiteral("Gravitational Simulation Paused"));
        QCOMPARE(box.text, event + kContactBoxTail);
        // The touching state went out, then the run paused, then the box opened.
        QCOMPARE(signals_at_box, QStringList({"gravityStateChanged", "interactionResetRequested"}));
        QVERIFY(!timer_active_at_box);
        QVERIFY(window.gravity_initialized());
        QVERIFY(!window.gravity_running());
        QVERIFY(lab.status().startsWith(QStringLiteral("Gravitational Simulation paused at ")));
    }
}

void GravityControllerTest::failing_advance_pauses_before_its_box() {
    // No system makes advance fail once initialization has succeeded; an engine that has lost
    // its state stands in for one.
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    window._gravity_start();
    window.session().engine() = GravityEngine{};
    bool timer_active_at_box = true;
    lab.prompts.on_box = [&] { timer_active_at_box = window.gravity_timer()->isActive(); };
    lab.recorder->clear();

    lab.tick_after(0.033);

    const ShownPrompt& box = lab.prompts.shown.back();
    QCOMPARE(box.kind, PromptKind::Critical);
    QCOMPARE(box.title, QStringLiteral("Gravity Engine Error"));
    QCOMPARE(box.text, QStringLiteral("Gravity has not been initialized."));
    QVERIFY(!timer_active_at_box);
    QCOMPARE(lab.recorder->names(), QStringList({"interactionResetRequested"})); // nothing sent
    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());
    QCOMPARE(lab.status(),
             QStringLiteral("Gravitational Simulation paused at 0.0000 simulated days"));
    QCOMPARE(gravity_enablement(window), QStringLiteral("110111"));
}

void GravityControllerTest::return_to_designed_orbits() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    window._gravity_start();
    lab.tick_after(0.25);
    lab.recorder->clear();

    window._gravity_reset_to_designed();

    QVERIFY(in_designed_mode(window));
    QCOMPARE(lab.recorder->names(),
             QStringList({"gravityModeChanged", "gravityTrailsClearRequested",
                          "interactionResetRequested", "systemChanged"}));
    QCOMPARE(lab.recorder->lines[0], QStringLiteral("gravityModeChanged false"));
    QCOMPARE(lab.status(), QStringLiteral("Returned to Designed Orbit mode"));
    QCOMPARE(gravity_enablement(window), QStringLiteral("110000"));

    // The next run starts from the designed orbits again.
    QVERIFY(window._gravity_initialize());
    QCOMPARE(window.gravity().simulated_seconds(), 0.0);
}

void GravityControllerTest::document_changes_leave_gravity_mode_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("status");
    QTest::newRow("load") << "load"
                          << "Loaded Lone Star";
    QTest::newRow("new") << "new"
                         << "Created Fresh System";
    QTest::newRow("modify") << "modify"
                            << "marker"; // the controller says nothing
}

void GravityControllerTest::document_changes_leave_gravity_mode() {
    QFETCH(QString, change);
    QFETCH(QString, status);
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    const std::filesystem::path other =
        lab.files.add_file("gravity/one_body.json", "saves/lone.json");
    window._gravity_start();
    lab.tick_after(0.033);
    lab.recorder->clear();
    window._show_status(QStringLiteral("marker"));

    if (change == "load") {
        window._load_system(other);
    } else if (change == "new") {
        lab.prompts.text_answers.push_back(QStringLiteral("Fresh System"));
        window._new_system();
    } else {
        window._system_modified(std::nullopt);
    }

    QVERIFY(in_designed_mode(window));
    QCOMPARE(gravity_enablement(window), QStringLiteral("110000"));
    const QStringList names = lab.recorder->names();
    QCOMPARE(names.mid(0, 3), QStringList({"gravityModeChanged", "gravityTrailsClearRequested",
                                           "interactionResetRequested"}));
    QCOMPARE(lab.recorder->lines[0], QStringLiteral("gravityModeChanged false"));
    QVERIFY(names.indexOf("systemChanged") > 2);
    QCOMPARE(count_of(*lab.recorder, "gravityStateChanged"), 0);
    QCOMPARE(lab.status(), status);
}

void GravityControllerTest::perturbation_applies_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("factor_text");
    QTest::newRow("100 %, running") << 100.0 << true << "1.000";
    QTest::newRow("250 %, paused") << 250.0 << false << "2.500";
    QTest::newRow("0 %, running") << 0.0 << true << "0.000";
    QTest::newRow("33.33 %, paused") << 33.33 << false << "0.333";
}

void GravityControllerTest::perturbation_applies() {
    QFETCH(double, percent);
    QFETCH(bool, running);
    QFETCH(QString, factor_text);
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    const Json designed_earth = window.system()->objects[1].to_dict();
    window._gravity_start();
    lab.tick_after(3.0);
    if (!running)
        window._gravity_pause();
    QVERIFY(window.gravity().diagnostics().relative_energy_drift != 0.0);
    const Vec3 before = window.gravity().velocities().row(1);
    const double simulated = window.gravity().simulated_seconds();
    lab.select("earth");
    lab.prompts.number_answers.push_back(percent);

    window._gravity_perturb_selected();

    const ShownPrompt& dialog = lab.prompts.of_kind(PromptKind::NumberInput).at(0);
    QCOMPARE(dialog.title, QStringLiteral("Perturb Selected Body Velocity"));
    QCOMPARE(dialog.text,
             QStringLiteral("Multiply Earth's CURRENT runtime barycentric velocity by (%):"));
    QCOMPARE(dialog.value, 50.0);
    QCOMPARE(dialog.min, 0.0);
    QCOMPARE(dialog.max, 500.0);
    QCOMPARE(dialog.decimals, 2);

    const double factor = percent / 100.0;
    const Vec3 after = window.gravity().velocities().row(1);
    for (std::size_t axis = 0; axis < 3; ++axis)
        QCOMPARE(after[axis], before[axis] * factor);
    QCOMPARE(window.gravity().diagnostics().relative_energy_drift, 0.0); // the drift starts again
    QCOMPARE(window.gravity().simulated_seconds(), simulated);
    QCOMPARE(lab.recorder->names(),
             QStringList({"gravityTrailsClearRequested", "gravityStateChanged"}));
    QCOMPARE(lab.status(), QStringLiteral("Gravity test perturbation applied: Earth velocity × ") +
                               factor_text + QStringLiteral(". Designed orbit unchanged."));
    QCOMPARE(window.gravity_running(), running);
    QCOMPARE(window.gravity_timer()->isActive(), running);
    QCOMPARE(lab.prompts.box_count(), 0);
    // The runtime state never reaches the document.
    QVERIFY(!window.dirty());
    QVERIFY(same_json(window.system()->objects[1].to_dict(), designed_earth));
}

void GravityControllerTest::perturbation_refused_data() {
    QTest::addColumn<bool>("initialize");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<std::optional<double>>("percent");
    QTest::addColumn<PromptKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const std::optional<double> cancel;
    QTest::newRow("outside gravity mode") << false << "earth" << std::optional<double>(100.0)
                                          << PromptKind::Information << "Gravity Perturbation"
                                          << "Initialize the Gravitational Simulation first.";
    QTest::newRow("nothing selected") << true << "" << std::optional<double>(100.0)
                                      << PromptKind::Information << "Gravity Perturbation"
                                      << "Select a massive body in the System Objects tree first.";
    QTest::newRow("massless selection") << true << "probe" << std::optional<double>(100.0)
                                        << PromptKind::Warning << "Gravity Perturbation Failed"
                                        << "Object 'probe' is not a massive gravity body.";
    QTest::newRow("cancelled") << true << "earth" << cancel << PromptKind::NumberInput
                               << "Perturb Selected Body Velocity"
                               << "Multiply Earth's CURRENT runtime barycentric velocity by (%):";
}

void GravityControllerTest::perturbation_refused() {
    QFETCH(bool, initialize);
    QFETCH(QString, selection);
    QFETCH(std::optional<double>, percent);
    QFETCH(PromptKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    if (initialize)
        QVERIFY(window._gravity_initialize());
    if (selection.isEmpty())
        window.tree()->clearSelection();
    else
        lab.select(selection.toStdString());
    lab.prompts.number_answers.push_back(percent);
    lab.recorder->clear();
    const QString status = lab.status();
    const Vec3 before = initialize ? window.gravity().velocities().row(1) : Vec3{};
    const double reference = window.gravity().initial_energy_j();

    window._gravity_perturb_selected();

    QCOMPARE(lab.prompts.shown.back().kind, kind);
    QCOMPARE(lab.prompts.shown.back().title, title);
    QCOMPARE(lab.prompts.shown.back().text, text);
    QCOMPARE(lab.recorder->lines, QStringList());
    QCOMPARE(lab.status(), status);
    QCOMPARE(window.gravity().initial_energy_j(), reference);
    if (initialize) {
        const Vec3 after = window.gravity().velocities().row(1);
        for (std::size_t axis = 0; axis < 3; ++axis)
            QCOMPARE(after[axis], before[axis]);
    }
    QCOMPARE(window.gravity_initialized(), initialize);
}

void GravityControllerTest::diagnostics_outside_gravity_mode() {
    GravityLab lab("pair.json");
    lab.window->_gravity_show_diagnostics();
    QCOMPARE(lab.prompts.box_count(), 1);
    QCOMPARE(lab.prompts.shown.back().kind, PromptKind::Information);
    QCOMPARE(lab.prompts.shown.back().title, QStringLiteral("Gravity Diagnostics"));
    QCOMPARE(lab.prompts.shown.back().text,
             QStringLiteral("Initialize the Gravitational Simulation first."));
}

void GravityControllerTest::diagnostics_of_a_one_body_run() {
    GravityLab lab("one_body.json");
    MainWindow& window = *lab.window;
    window._gravity_start();
    lab.tick_after(0.25);
    window.tree()->clearSelection();

    window._gravity_show_diagnostics();

    QCOMPARE(lab.prompts.shown.back().kind, PromptKind::Information);
    QCOMPARE(lab.prompts.shown.back().title, QStringLiteral("Gravity Diagnostics"));
    QCOMPARE(lab.prompts.shown.back().text,
             QStringLiteral("Newtonian N-body laboratory\n"
                            "\n"
                            "Massive bodies: 1\n"
                            "Integrator: Velocity Verlet\n"
                            "Physics timestep: 1,800.000 s\n"
                            "Simulated time: 0.250000 days\n"
                            "Total energy: 0.000000e+00 J\n"
                            "Relative energy drift: +0.000 ppm\n"
                            "Closest pair: n/a\n"
                            "Minimum separation: inf km\n"
                            "\n"
                            "Population fields remain visual-only in 0.2.6. Runtime gravity state "
                            "is not written into the system JSON."));
    QVERIFY(window.gravity_running()); // a snapshot: the run goes on
}

void GravityControllerTest::diagnostics_body_block_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("block");
    QTest::newRow("massive body") << "earth"
                                  << " km\n\nSelected body: Earth\nPosition: [";
    QTest::newRow("massless object") << "probe"
                                     << " km\n\nSelected body: Probe is not part of the massive "
                                        "gravity state.\n\nPopulation fields";
}

void GravityControllerTest::diagnostics_body_block() {
    QFETCH(QString, selection);
    QFETCH(QString, block);
    GravityLab lab("pair.json");
    QVERIFY(lab.window->_gravity_initialize());
    lab.select(selection.toStdString());

    lab.window->_gravity_show_diagnostics();

    const QString text = lab.prompts.shown.back().text;
    QVERIFY2(text.contains(block), qPrintable(text));
}

void GravityControllerTest::scale_change_in_gravity_mode() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    QVERIFY(window._gravity_initialize());
    lab.recorder->clear();

    window.scale_combo()->setCurrentText(QStringLiteral("compact"));

    QCOMPARE(lab.recorder->names(),
             QStringList({"systemChanged", "gravityModeChanged", "gravityStateChanged"}));
    QCOMPARE(lab.recorder->lines[1], QStringLiteral("gravityModeChanged true"));
    QCOMPARE(last_state(*lab.recorder)["scale_mode"].get<std::string>(), std::string("compact"));
    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());
}

void GravityControllerTest::null_display_and_physics_blocks() {
    GravityLab lab("null_blocks.json");
    MainWindow& window = *lab.window;
    QVERIFY(window.system()->physics.is_null());

    window._gravity_start();
    lab.tick_after(0.25);
    window.scale_combo()->setCurrentText(QStringLiteral("educational"));

    QCOMPARE(lab.prompts.box_count(), 0);
    QVERIFY(window.gravity_running());
    QCOMPARE(window.gravity().timestep_seconds(), 1800.0); // the engine's defaults
    QCOMPARE(last_state(*lab.recorder)["scale_mode"].get<std::string>(),
             std::string("educational"));
    QCOMPARE(last_state(*lab.recorder)["simulated_seconds"].get<double>(), 21600.0);
}

void GravityControllerTest::tick_keeps_to_its_budget() {
    // A step at its 0.1 s floor, a billion steps allowed a tick and the top speed: without a
    // budget one tick would step for hours.
    GravityLab lab("tight_steps.json");
    MainWindow& window = *lab.window;
    window.speed()->setValue(window.speed()->maximum());
    window._gravity_start();
    QCOMPARE(window.gravity().timestep_seconds(), 0.1);
    lab.per_read = 0.001; // each step reads the clock: a millisecond a step
    lab.tick_after(0.25);

    const GravityDiagnostics& record = window.gravity().diagnostics();
    QCOMPARE(record.requested_seconds, 0.25 * window.speed()->maximum() * 86400.0);
    // About 30 steps of 0.1 s fit in the 30 ms budget; the rest falls behind real time.
    QVERIFY(record.advanced_seconds > 0.0);
    QVERIFY(record.advanced_seconds <= 4.0);
    QCOMPARE(record.capped_seconds, record.requested_seconds - record.advanced_seconds);
    QCOMPARE(lab.status(), QStringLiteral("Gravity timestep safety cap active · lower Simulation "
                                          "speed for full requested time progression"));
    QVERIFY(window.gravity_running());
    window._gravity_pause();
    QVERIFY(!window.gravity_running());
    QVERIFY(lab.status().startsWith(QStringLiteral("Gravitational Simulation paused at ")));
}

void GravityControllerTest::relativity_choice_is_a_step_of_the_history() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    QAction* relativity = window.gravity_relativity_action();
    QCOMPARE(relativity->text(), QStringLiteral("General Relativity (1PN)"));
    QVERIFY(!relativity->isChecked());
    const int steps = window.history()->count();

    relativity->trigger();
    QVERIFY(window.system()->physics["gravity"]["relativity"] == Json("1pn"));
    QCOMPARE(window.history()->count(), steps + 1);
    QVERIFY(window.dirty());
    QVERIFY(relativity->isChecked());
    QVERIFY(window._gravity_initialize());
    QVERIFY(lab.status().endsWith(QStringLiteral(" · first post-Newtonian")));
    window._gravity_start();
    QVERIFY(!relativity->isEnabled());
    window._gravity_pause();
    window._gravity_show_diagnostics();
    QVERIFY(lab.prompts.shown.back().text.startsWith(
        QStringLiteral("Post-Newtonian N-body laboratory (1PN)\n\n")));
    QVERIFY(lab.prompts.shown.back().text.contains(QStringLiteral("\n\nRelativity: first post-")));

    // Undone, the document is Newtonian again and so is the next run.
    window._undo();
    QVERIFY(!relativity->isChecked());
    QVERIFY(window._gravity_initialize());
    window._gravity_show_diagnostics();
    QVERIFY(lab.prompts.shown.back().text.startsWith(
        QStringLiteral("Newtonian N-body laboratory\n\n")));
    QVERIFY(!lab.prompts.shown.back().text.contains(QStringLiteral("Relativity:")));

    // Unchecked, the key says "newtonian": a step of its own.
    relativity->trigger();
    relativity->trigger();
    QVERIFY(window.system()->physics["gravity"]["relativity"] == Json("newtonian"));
    QVERIFY(!relativity->isChecked());
}

void GravityControllerTest::integrator_choice_edits_the_document() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    const auto checked = [&window] {
        QString flags;
        for (const QAction* action : window.gravity_integrator_actions())
            flags += action->isChecked() ? '1' : '0';
        return flags;
    };
    QCOMPARE(window.gravity_integrator_actions().size(), std::size_t{4});
    QCOMPARE(window.gravity_integrator_actions()[0]->text(), QStringLiteral("Velocity Verlet"));
    QCOMPARE(window.gravity_integrator_actions()[1]->text(), QStringLiteral("Yoshida 4th order"));
    QCOMPARE(window.gravity_integrator_actions()[2]->text(), QStringLiteral("IAS15 (adaptive)"));
    QCOMPARE(window.gravity_integrator_actions()[3]->text(),
             QStringLiteral("Wisdom–Holman (planetary)"));
    QCOMPARE(checked(), QStringLiteral("1000"));

    window._gravity_start();
    for (const QAction* action : window.gravity_integrator_actions())
        QVERIFY(!action->isEnabled());
    window._gravity_pause();
    for (const QAction* action : window.gravity_integrator_actions())
        QVERIFY(action->isEnabled());

    // Like any edit: the document changes and is marked, and gravity mode ends.
    window.gravity_integrator_actions()[1]->trigger();
    QVERIFY(window.system()->physics["gravity"]["integrator"] == Json("yoshida4"));
    QVERIFY(window.dirty());
    QVERIFY(!window.gravity_initialized());
    QCOMPARE(checked(), QStringLiteral("0100"));

    QVERIFY(window._gravity_initialize());
    QCOMPARE(lab.status(), QStringLiteral("Gravity initialized · 2 massive bodies · Yoshida 4th "
                                          "order · step 1800.0 s"));
    window._gravity_show_diagnostics();
    QVERIFY(lab.prompts.shown.back().text.contains(
        QStringLiteral("\nIntegrator: Yoshida 4th order\n")));

    // Choosing what the document already says changes nothing: no step, no end of the run.
    const int steps = window.history()->count();
    window.gravity_integrator_actions()[1]->trigger();
    QCOMPARE(window.history()->count(), steps);
    QVERIFY(window.gravity_initialized());
    QCOMPARE(checked(), QStringLiteral("0100"));
}

void GravityControllerTest::chaos_indicator_is_a_run_setting() {
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    QAction* chaos = window.gravity_chaos_action();
    QCOMPARE(chaos->text(), QStringLiteral("Chaos indicator (MEGNO)"));
    QVERIFY(chaos->isCheckable());
    // The file's velocity Verlet does not offer it.
    QVERIFY(!chaos->isEnabled());
    QVERIFY(chaos->toolTip().startsWith(QStringLiteral("Velocity Verlet does not offer")));

    // Wisdom–Holman offers it as ias15 does.
    window.gravity_integrator_actions()[3]->trigger();
    QVERIFY(chaos->isEnabled());
    window.gravity_integrator_actions()[2]->trigger();
    QVERIFY(chaos->isEnabled());
    const int steps = window.history()->count();
    const bool dirty = window.dirty();
    chaos->setChecked(true);
    QCOMPARE(window.history()->count(), steps);
    QCOMPARE(window.dirty(), dirty);

    QVERIFY(window._gravity_initialize());
    window._gravity_start();
    for (int k = 0; k < 20; ++k)
        lab.tick_after(0.033);
    window._gravity_pause();
    window._gravity_show_diagnostics();
    const QString text = lab.prompts.shown.back().text;
    QVERIFY2(text.contains(QStringLiteral("JSON.\n\nMEGNO ⟨Y⟩: ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\nLyapunov time: ")));
    window.diagnostics_chart()->redraw();
    QVERIFY(window.diagnostics_chart()->megno_line->count() > 1);
    QVERIFY(window.diagnostics_chart()->megno_axis()->isVisible());
    QCOMPARE(window.diagnostics_chart()->regular_megno_line->at(0).y(), 2.0);

    // Off: the run keeps going without it and the text is the plain one again.
    chaos->setChecked(false);
    window._gravity_show_diagnostics();
    QVERIFY(!lab.prompts.shown.back().text.contains(QStringLiteral("MEGNO")));
    QVERIFY(window._gravity_initialize());
    window.diagnostics_chart()->redraw();
    QCOMPARE(window.diagnostics_chart()->megno_line->count(), 0);
    QVERIFY(!window.diagnostics_chart()->megno_axis()->isVisible());
}

void GravityControllerTest::merge_on_contact_goes_on_without_a_box() {
    GravityLab lab("touching.json");
    MainWindow& window = *lab.window;
    const auto checked = [&window] {
        QString flags;
        for (const QAction* action : window.gravity_contact_actions())
            flags += action->isChecked() ? '1' : '0';
        return flags;
    };
    QCOMPARE(window.gravity_contact_actions().size(), std::size_t{2});
    QCOMPARE(window.gravity_contact_actions()[0]->text(), QStringLiteral("On Contact: Pause"));
    QCOMPARE(window.gravity_contact_actions()[1]->text(), QStringLiteral("On Contact: Merge"));
    QCOMPARE(checked(), QStringLiteral("10"));
    // Pause is what a file without the key does already: no step.
    const int steps = window.history()->count();
    window.gravity_contact_actions()[0]->trigger();
    QCOMPARE(window.history()->count(), steps);

    window.gravity_contact_actions()[1]->trigger();
    QCOMPARE(window.history()->count(), steps + 1);
    QVERIFY(window.system()->physics["gravity"]["on_contact"] == Json("merge"));
    QCOMPARE(checked(), QStringLiteral("01"));
    QCOMPARE(lab.status(), QStringLiteral("On Contact: Merge"));

    // The touching pair merges in the first step: no box, the run goes on, the status says so.
    window._gravity_start();
    lab.recorder->clear();
    lab.tick_after(0.001);
    QCOMPARE(lab.prompts.box_count(), 0);
    QVERIFY(window.gravity_running());
    QVERIFY(lab.status().startsWith(QStringLiteral("Merged Hammer into Anvil at 0.")));
    QVERIFY(lab.status().endsWith(QStringLiteral(" simulated days")));
    const Json state = last_state(*lab.recorder);
    QVERIFY(!state["objects"].contains("hammer"));
    QVERIFY(state["objects"]["anvil"].contains("scene_radius"));
    QVERIFY(state["absorbed"] == Json::parse(R"({"hammer": "anvil"})"));
    window.diagnostics_chart()->redraw();
    QCOMPARE(window.diagnostics_chart()->merge_marks->count(), 1);
    window._gravity_pause();

    // Diagnostics of the absorbed body say where it went.
    lab.select("hammer");
    window._gravity_show_diagnostics();
    QVERIFY(lab.prompts.shown.back().text.contains(
        QStringLiteral("Selected body: Hammer is no longer in the run. Merged Hammer into Anvil")));
    QVERIFY(lab.prompts.shown.back().text.contains(
        QStringLiteral("\n\nEnergy dissipated in merges: ")));

    // Undone, contacts pause again; the designed system never changed.
    window._undo();
    QCOMPARE(checked(), QStringLiteral("10"));
    QVERIFY(contact_rule_in(window.system()->physics) == ContactRule::pause);
    QCOMPARE(window.system()->objects.size(), std::size_t{2});
}

void GravityControllerTest::integrator_named_in_the_file_data() {
    QTest::addColumn<QString>("value"); // JSON text of physics.gravity.integrator
    QTest::addColumn<QString>("status");
    const QString head = QStringLiteral("Gravity initialized · 2 massive bodies · ");
    QTest::newRow("velocity_verlet")
        << "\"velocity_verlet\"" << head + QStringLiteral("Velocity Verlet · step 1800.0 s");
    QTest::newRow("yoshida4") << "\"yoshida4\""
                              << head + QStringLiteral("Yoshida 4th order · step 1800.0 s");
    QTest::newRow("ias15") << "\"ias15\""
                           << head + QStringLiteral("IAS15 (adaptive) · step 1800.0 s");
    QTest::newRow("unknown name") << "\"rk45\""
                                  << head +
                                         QStringLiteral("Velocity Verlet · step 1800.0 s · unknown "
                                                        "integrator \"rk45\" in the file, Velocity "
                                                        "Verlet runs instead");
    QTest::newRow("empty text") << "\"\""
                                << head +
                                       QStringLiteral("Velocity Verlet · step 1800.0 s · unknown "
                                                      "integrator \"\" in the file, Velocity "
                                                      "Verlet runs instead");
    QTest::newRow("not text") << "42"
                              << head + QStringLiteral("Velocity Verlet · step 1800.0 s · unknown "
                                                       "integrator \"42\" in the file, Velocity "
                                                       "Verlet runs instead");
}

void GravityControllerTest::integrator_named_in_the_file() {
    QFETCH(QString, value);
    QFETCH(QString, status);
    GravityLab lab("pair.json");
    MainWindow& window = *lab.window;
    change_behind_the_window(window, [&value](SystemModel& system) {
        system.physics = Json::object();
        system.physics["gravity"]["integrator"] = parse_json(value.toStdString());
    });
    QVERIFY(window._gravity_initialize());
    QCOMPARE(lab.status(), status);
}

void GravityControllerTest::untrusted_run_is_said_once_per_reference() {
    GravityLab lab("coarse_comet.json");
    MainWindow& window = *lab.window;
    window.speed()->setValue(1461.0); // a clamped tick of 0.25 s: one orbit
    window._gravity_start();
    lab.tick_after(0.25);
    lab.tick_after(0.25);

    // Said in the status bar and on the chart, never in a box; the run goes on.
    QCOMPARE(lab.prompts.box_count(), 0);
    QVERIFY(window.gravity_running());
    QVERIFY(std::abs(window.gravity().diagnostics().relative_energy_drift) > 1e-3);
    QVERIFY2(
        lab.status().startsWith(QStringLiteral("Warning: The relative energy drift passed 0.1 %")),
        qPrintable(lab.status()));
    QVERIFY(lab.status().contains(QStringLiteral("a smaller step, or the ias15 integrator")));
    window.diagnostics_chart()->redraw();
    QCOMPARE(window.diagnostics_chart()->untrusted_line->count(), 2);
    // And in the page's overlay, with the same words.
    QCOMPARE(window.bridge()->gravity_warning(), lab.status());
    QCOMPARE(lab.recorder->lines.filter(QStringLiteral("gravityWarningChanged Warning: ")).size(),
             1);

    // Once for this energy reference.
    window._show_status(QStringLiteral("later message"));
    lab.tick_after(0.25);
    QCOMPARE(lab.status(), QStringLiteral("later message"));

    // A perturbation starts a new reference: the overlay's warning goes with the old one.
    lab.select("comet");
    lab.prompts.number_answers.push_back(100.0);
    window._gravity_perturb_selected();
    QVERIFY(window.bridge()->gravity_warning().isEmpty());
    QVERIFY(lab.recorder->lines.contains(QStringLiteral("gravityWarningChanged ")));
}

// A run both capped and untrusted: the status bar keeps the warning, not the cap's message.
void GravityControllerTest::trust_warning_wins_over_the_cap_message() {
    GravityLab lab("coarse_comet.json");
    MainWindow& window = *lab.window;
    window.speed()->setValue(window.speed()->maximum());
    window._gravity_start();
    for (int tick = 0; tick < 8; ++tick)
        lab.tick_after(10.0); // each tick later than the cap message's spacing
    QVERIFY(window.gravity().diagnostics().capped_seconds > 0.0);
    QVERIFY(!window.bridge()->gravity_warning().isEmpty());
    QVERIFY2(lab.status().startsWith(QStringLiteral("Warning: ")), qPrintable(lab.status()));
}

QTEST_MAIN(GravityControllerTest)
#include "gravity_controller_test.moc"
