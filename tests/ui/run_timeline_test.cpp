// The run's timeline: the widget alone (it shows what it is told without a signal and says what
// the user chose), and in the window (a drag or a key shows a recorded moment in the page, the
// chart's cursor and the diagnostics, pausing a running run; going on from there drops the later
// run and says so, and leaves the document and its history alone; thinned keyframes are noted).
// Ticks are called directly on a hand-driven clock.

#include <fstream>
#include <iterator>
#include <optional>

#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include "bridge_recorder.hpp"
#include "ui/page/renderer_view.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "universe/archive/run_archive.hpp"
#include "universe/json/json.hpp"
#include "universe/json/number_format.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "universe/view/reports.hpp"
#include "window_fixture.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

constexpr double kDay = SECONDS_PER_DAY;

// The simulated seconds of the last gravity scene state the page received.
double last_sent_seconds(const BridgeRecorder& recorder) {
    const QString prefix = QStringLiteral("gravityStateChanged ");
    for (auto line = recorder.lines.crbegin(); line != recorder.lines.crend(); ++line) {
        if (line->startsWith(prefix))
            return parse_json(line->mid(prefix.size()).toStdString())["simulated_seconds"]
                .get<double>();
    }
    return -1.0;
}

// A window on the Sun–Earth pair, its page ready, with a run held after `ticks` ticks of
// 0.1 s at 5 days a second; every tick's end state written down.
struct HeldWindow {
    explicit HeldWindow(int ticks) : files("gravity/pair.json") {
        window = &files.open();
        window->bridge()->renderer_ready();
        window->session().set_speed(5.0);
        QObject::connect(&window->session(), &GravitySession::advanced, window,
                         [this] { tick_ends.push_back(window->gravity().keyframe()); });
        window->_gravity_start();
        for (int tick = 0; tick < ticks; ++tick) {
            files.now += 0.1;
            window->_gravity_tick();
        }
        recorder = std::make_unique<BridgeRecorder>(*window->bridge());
    }
    double end_of(std::size_t tick) const {
        return window->session().record().calls()[tick].end_seconds;
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    WindowFixture files;
    MainWindow* window = nullptr;
    std::vector<EngineKeyframe> tick_ends;
    std::unique_ptr<BridgeRecorder> recorder;
};

// The x of the chart's cursor (days), or nothing while it is not drawn.
std::optional<double> cursor_day(const MainWindow& window) {
    const QList<QPointF> points = window.diagnostics_chart()->cursor_line->points();
    if (points.isEmpty())
        return std::nullopt;
    return points.front().x();
}

} // namespace

class RunTimelineTest : public QObject {
    Q_OBJECT

private slots:
    void slider_position_follows_the_span_quietly_data();
    void slider_position_follows_the_span_quietly();
    void user_choices_are_signalled();
    void sparse_keyframes_are_noted();
    void hidden_without_a_held_run();
    void a_run_of_thinned_keyframes_is_noted_and_still_exact();
    void a_drag_shows_that_moment_everywhere();
    void keys_step_one_tick_end();
    void going_on_drops_the_later_run_and_leaves_the_document_data();
    void going_on_drops_the_later_run_and_leaves_the_document();
};

void RunTimelineTest::slider_position_follows_the_span_quietly_data() {
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("label");
    const int end = RunTimeline::kSliderSteps;
    QTest::newRow("latest") << 0.0 << 10 * kDay << 10 * kDay << end << true << false
                            << "10.0000 of 10.0000 simulated days";
    QTest::newRow("start") << 0.0 << 10 * kDay << 0.0 << 0 << false << true
                           << "0.0000 of 10.0000 simulated days";
    QTest::newRow("a quarter") << 2 * kDay << 6 * kDay << 3 * kDay << end / 4 << true << true
                               << "3.0000 of 6.0000 simulated days";
    QTest::newRow("an empty span")
        << 0.0 << 0.0 << 0.0 << end << false << false << "0.0000 of 0.0000 simulated days";
}

void RunTimelineTest::slider_position_follows_the_span_quietly() {
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, shown);
    QFETCH(int, position);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    QFETCH(QString, label);
    RunTimeline timeline;
    QSignalSpy chosen(&timeline, &RunTimeline::momentChosen);
    timeline.show_span(first, last, shown);
    QCOMPARE(timeline.slider()->value(), position);
    QCOMPARE(timeline.slider()->isEnabled(), last > first);
    QCOMPARE(timeline.back_button()->isEnabled(), back);
    QCOMPARE(timeline.forward_button()->isEnabled(), forward);
    QCOMPARE(timeline.time_label()->text(), label);
    QCOMPARE(chosen.count(), 0);
}

void RunTimelineTest::user_choices_are_signalled() {
    RunTimeline timeline;
    timeline.show_span(4 * kDay, 8 * kDay, 8 * kDay);
    QSignalSpy chosen(&timeline, &RunTimeline::momentChosen);
    QSignalSpy stepped(&timeline, &RunTimeline::stepChosen);
    timeline.slider()->setValue(RunTimeline::kSliderSteps / 2);
    timeline.slider()->setValue(0);
    timeline.slider()->setValue(RunTimeline::kSliderSteps);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(chosen.at(0).at(0).toDouble(), 6 * kDay);
    QCOMPARE(chosen.at(1).at(0).toDouble(), 4 * kDay);
    QCOMPARE(chosen.at(2).at(0).toDouble(), 8 * kDay); // exactly the span's end
    // Taking hold of the handle chooses the moment it stands at.
    timeline.slider()->setSliderDown(true);
    QCOMPARE(chosen.count(), 4);
    QCOMPARE(chosen.at(3).at(0).toDouble(), 8 * kDay);
    timeline.slider()->setSliderDown(false);
    timeline.show_span(4 * kDay, 8 * kDay, 6 * kDay);
    timeline.back_button()->click();
    timeline.forward_button()->click();
    QCOMPARE(stepped.count(), 2);
    QCOMPARE(stepped.at(0).at(0).toInt(), -1);
    QCOMPARE(stepped.at(1).at(0).toInt(), 1);
}

void RunTimelineTest::sparse_keyframes_are_noted() {
    RunTimeline timeline;
    timeline.show();
    timeline.show_keyframe_stride(1);
    QVERIFY(!timeline.stride_note()->isVisible());
    timeline.show_keyframe_stride(8);
    QVERIFY(timeline.stride_note()->isVisible());
    QCOMPARE(timeline.stride_note()->text(), QStringLiteral("Keyframes every 8 ticks"));
    QVERIFY(timeline.stride_note()->toolTip().contains(QStringLiteral("up to 7 ticks")));
    timeline.show_keyframe_stride(1);
    QVERIFY(!timeline.stride_note()->isVisible());
}

void RunTimelineTest::hidden_without_a_held_run() {
    WindowFixture files("gravity/pair.json");
    MainWindow& window = files.open();
    window.show();
    QVERIFY(!window.run_timeline()->isVisible());
    window._gravity_initialize();
    QVERIFY(window.run_timeline()->isVisible());
    window._gravity_reset_to_designed();
    QVERIFY(!window.run_timeline()->isVisible());
    QVERIFY(!cursor_day(window));
}

// A run held with sparse keyframes (one opened from a file that outgrew its budget): the note
// says so, and a moment between two keyframes still comes back exactly.
void RunTimelineTest::a_run_of_thinned_keyframes_is_noted_and_still_exact() {
    WindowFixture files("gravity/pair.json");
    MainWindow& window = files.open();
    window.show();
    const SystemModel system = *window.system();
    GravityEngine engine;
    engine.initialize(system);
    RunArchive archive;
    std::ifstream text(fixture_path("gravity/pair.json"));
    archive.system_text.assign(std::istreambuf_iterator<char>(text), {});
    archive.body_ids = engine.initial_object_ids();
    archive.body_names = engine.initial_names();
    archive.record = RunRecord(8 * keyframe_bytes(engine.keyframe()));
    archive.record.start(engine);
    std::vector<EngineKeyframe> call_ends;
    for (int call = 0; call < 64; ++call) {
        engine.advance(kDay);
        archive.record.record_call(engine, kDay);
        call_ends.push_back(engine.keyframe());
    }
    const std::int64_t stride = archive.record.keyframe_stride();
    QVERIFY(stride > 1);
    window.session().adopt(system, archive);
    // The end of call `stride` is stride + 1 calls in: between two keyframes.

    QVERIFY(window.run_timeline()->stride_note()->isVisible());
    QCOMPARE(window.run_timeline()->stride_note()->text(),
             QStringLiteral("Keyframes every %1 ticks").arg(stride));
    window.session().go_to(window.session().record().calls()[std::size_t(stride)].end_seconds);
    QVERIFY(window.gravity().keyframe() == call_ends[std::size_t(stride)]);
}

void RunTimelineTest::a_drag_shows_that_moment_everywhere() {
    HeldWindow held(6);
    MainWindow& window = *held.window;
    // Taking hold of the handle at the end pauses the run at its latest moment.
    window.run_timeline()->slider()->setSliderDown(true);
    QVERIFY(!window.gravity_running());
    QVERIFY(!window.session().rewound());
    QVERIFY(window.gravity().keyframe() == held.tick_ends.back());
    window.run_timeline()->slider()->setSliderDown(false);
    window._gravity_start();
    QVERIFY(window.gravity_running());
    const double moment = held.end_of(2);
    const double fraction = moment / window.session().record().last_seconds();
    // The slider position nearest the end of tick 2.
    window.run_timeline()->slider()->setValue(
        int(std::lround(fraction * RunTimeline::kSliderSteps)));

    QVERIFY(!window.gravity_running()); // touching the timeline pauses the run
    QCOMPARE(window.gravity().simulated_seconds(), moment);
    QVERIFY(window.gravity().keyframe() == held.tick_ends[2]);
    QVERIFY(held.recorder->names().contains(QStringLiteral("gravityTrailsClearRequested")));
    QCOMPARE(last_sent_seconds(*held.recorder), moment);
    QCOMPARE(cursor_day(window), std::optional(moment / kDay));
    QCOMPARE(held.status(), QStringLiteral("Gravitational Simulation paused at ") +
                                QString::fromStdString(format_N4(moment / kDay)) +
                                QStringLiteral(" simulated days"));
    QVERIFY(window.run_timeline()->time_label()->text().startsWith(
        QString::fromStdString(format_N4(moment / kDay)) + QStringLiteral(" of ")));
    // The Diagnostics text is that of the moment shown.
    QVERIFY(QString::fromStdString(gravity_diagnostics_text(window.gravity(), nullptr))
                .contains(QStringLiteral("Simulated time: ") +
                          QString::fromStdString(format_N6(moment / kDay))));
    // Back at the end: the latest state, and no cursor.
    window.run_timeline()->slider()->setValue(RunTimeline::kSliderSteps);
    QVERIFY(window.gravity().keyframe() == held.tick_ends.back());
    QVERIFY(!cursor_day(window));
}

void RunTimelineTest::keys_step_one_tick_end() {
    HeldWindow held(4);
    MainWindow& window = *held.window;
    window._gravity_pause();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.tree()->setFocus();
    const struct {
        QWidget* where;
        char key;
        int tick; // -1: the run's start
    } presses[] = {{window.tree(), ',', 2},  {window.tree(), ',', 1}, {window.web(), '.', 2},
                   {window.tree(), ',', 1},  {window.tree(), ',', 0}, {window.tree(), ',', -1},
                   {window.tree(), ',', -1}, {window.tree(), '.', 0}};
    for (const auto& press : presses) {
        QTest::keyClick(press.where, press.key);
        const double expected = press.tick < 0 ? 0.0 : held.end_of(std::size_t(press.tick));
        QCOMPARE(window.gravity().simulated_seconds(), expected);
    }
    for (int press = 0; press < 6; ++press)
        QTest::keyClick(window.tree(), '.');
    QVERIFY(window.gravity().keyframe() == held.tick_ends.back());
    QVERIFY(!window.session().rewound());
}

void RunTimelineTest::going_on_drops_the_later_run_and_leaves_the_document_data() {
    QTest::addColumn<bool>("perturb");
    QTest::newRow("start") << false;
    QTest::newRow("perturbation") << true;
}

void RunTimelineTest::going_on_drops_the_later_run_and_leaves_the_document() {
    QFETCH(bool, perturb);
    HeldWindow held(8);
    MainWindow& window = *held.window;
    const Json designed = window.system()->to_dict();
    const int history_steps = window.history()->count();
    const double latest = window.session().record().last_seconds();
    window.session().go_to(held.end_of(3));
    const QString dropped = QStringLiteral("Went on from ") +
                            QString::fromStdString(format_F1(held.end_of(3) / kDay)) +
                            QStringLiteral(" days: the later ") +
                            QString::fromStdString(format_F1((latest - held.end_of(3)) / kDay)) +
                            QStringLiteral(" days of the run were dropped.");
    if (perturb) {
        window.tree()->setCurrentItem(window.object_items().at("earth"));
        held.files.prompts.number_answers.push_back(90.0);
        window._gravity_perturb_selected();
        QVERIFY(held.status().startsWith(QStringLiteral("Gravity test perturbation applied: ")));
        QVERIFY(held.status().endsWith(QStringLiteral(" ") + dropped));
        QCOMPARE(window.session().record().perturbations().size(), std::size_t(1));
    } else {
        window._gravity_start();
        QCOMPARE(held.status(), dropped);
        QVERIFY(window.gravity_running());
    }
    QCOMPARE(window.session().record().calls().size(), std::size_t(4));
    QCOMPARE(window.session().record().last_seconds(), held.end_of(3));
    QCOMPARE(window.session().series().samples().back().simulated_seconds, held.end_of(3));
    QVERIFY(!cursor_day(window));
    QCOMPARE(window.run_timeline()->slider()->value(), RunTimeline::kSliderSteps);
    // No change of the system: not the document, not its history.
    QVERIFY(!window.dirty());
    QCOMPARE(window.history()->count(), history_steps);
    QVERIFY(same_json(window.system()->to_dict(), designed));
}

QTEST_MAIN(RunTimelineTest)
#include "run_timeline_test.moc"
