// One user session in the real window with the real renderer page (WebGL in a virtual X
// display): start-up, tree and page selection both ways, camera follow, display scale, a
// gravity run, the object commands through the editor, Save As and Open, and closing. The
// steps run in declaration order on one window; each one starts where the previous ended.
// Boxes and file dialogs are answered by the scripted prompts; everything else is real mouse
// and keyboard input. After a failed step the later ones are skipped. Screenshots of the main
// steps go to the artifacts folder (build/e2e-artifacts, or $VANTOREL_E2E_ARTIFACTS).

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>

#include "bridge_recorder.hpp"
#include "page_probe.hpp"
#include "project_copy.hpp"
#include "screenshots.hpp"
#include "scripted_prompts.hpp"
#include "ui/dialogs/object_editor_dialog.hpp"
#include "ui/page/renderer_view.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "ui/window/application_start.hpp"
#include "ui/window/main_window.hpp"
#include "universe/json/number_format.hpp"

using namespace vantorel;
using namespace vantorel::e2e;
using vantorel::testing::BridgeRecorder;
using vantorel::testing::PromptKind;
using vantorel::testing::ScriptedPrompts;

namespace {

constexpr int kWaitMs = kPageTimeoutMs;

// Runs a shared step that checks things itself, and ends the calling step when it failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

QString qtext(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

class DesktopE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startup_shows_the_system();
    void tree_selection_focuses_the_page();
    void pick_in_the_view_selects_in_the_tree();
    void follow_selected_and_release();
    void scale_mode_redraws_the_page();
    void gravity_run_pause_diagnostics_perturb_return();
    void timeline_drag_back_perturb_and_go_on();
    void object_commands_through_the_editor();
    void save_as_then_open_gives_the_same_file();
    void collision_course_merges_and_goes_on();
    void close_with_and_without_unsaved_changes();
    void cleanupTestCase();

private:
    // Test steps shared by several slots.
    void click_tree_item(const std::string& id);
    void choose_menu_entry(const QString& menu_title, const QString& entry);
    void set_speed_by_keyboard(const QString& typed);
    // Drags the timeline's handle with the mouse to `fraction` of its groove.
    void drag_timeline_to(double fraction);
    void press_shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void answer_next_editor(std::function<void(ObjectEditorDialog&)> fill, const QString& shot);
    void expect_drawing(const QString& shot);
    QString status() const { return window->statusBar()->currentMessage(); }
    QString details_title() const { return window->details_title()->text(); }
    QString current_tree_id() const;
    QPushButton* panel_button(const QString& text) const;

    std::unique_ptr<ProjectCopy> project;
    ScriptedPrompts prompts;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PageProbe> page;
    std::unique_ptr<BridgeRecorder> bridge_log;
    std::unique_ptr<ArtifactFolder> artifacts;
    QStringList status_log;
    bool session_broken = false;
};

void DesktopE2eTest::initTestCase() {
    // Looks as the program does: names and stylesheet as at its start.
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Quenbright"));
    artifacts = std::make_unique<ArtifactFolder>(VANTOREL_E2E_ARTIFACTS_DEFAULT);
    qInfo("screenshots go to %s", artifacts->path().c_str());
    project = std::make_unique<ProjectCopy>(VANTOREL_BUILD_ROOT);
    apply_stylesheet(*qobject_cast<QApplication*>(QCoreApplication::instance()), project->root());

    window = std::make_unique<MainWindow>(project->root(), &prompts);
    bridge_log = std::make_unique<BridgeRecorder>(*window->bridge());
    connect(window->statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& message) { status_log << message; });
    page = std::make_unique<PageProbe>(*window->web());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(window.get()), "the main window never became active");
}

void DesktopE2eTest::init() {
    if (session_broken)
        QSKIP("an earlier step failed, so the session cannot go on from here");
}

void DesktopE2eTest::cleanup() {
    if (QTest::currentTestFailed())
        session_broken = true;
}

void DesktopE2eTest::startup_shows_the_system() {
    QTRY_VERIFY2_WITH_TIMEOUT(status_log.contains(QStringLiteral("Renderer bridge online")),
                              qPrintable("the page never reported ready; status messages: " +
                                         status_log.join(QStringLiteral(" | "))),
                              kWaitMs);
    QVERIFY2(page->query(QStringLiteral("webgl()")).toBool(),
             "the page has no WebGL (software GL needs --ignore-gpu-blocklist)");
    QCOMPARE(window->windowTitle(), QStringLiteral("Vantorel 0.2.6 — Solar System"));
    QCOMPARE(prompts.box_count(), 0);

    // The tree lists every object of the start-up system, the page draws every one of them.
    QVERIFY(window->system().has_value());
    const int object_count = static_cast<int>(window->system()->objects.size());
    QCOMPARE(static_cast<int>(window->object_items().size()), object_count);
    QCOMPARE(window->tree()->topLevelItemCount(), 1);
    QCOMPARE(window->tree()->topLevelItem(0)->text(0), QStringLiteral("☀  Sun"));
    QCOMPARE(window->object_items().at("earth")->text(0), QStringLiteral("●  Earth"));
    QCOMPARE(window->object_items().at("moon")->parent(), window->object_items().at("earth"));
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("objectCount()")).toInt(), object_count,
                              kWaitMs);
    QCOMPARE(page->query(QStringLiteral("lastPayloadMode()")).toString(),
             QStringLiteral("astronomical"));

    // Hold the designed orbits still, so that bodies stay where the page says they are.
    set_speed_by_keyboard(QStringLiteral("0"));
    QCOMPARE(window->speed()->value(), 0.0);
    QVERIFY(bridge_log->lines.contains(QStringLiteral("speedChanged 0")));
    STEP(expect_drawing(QStringLiteral("01-startup")));
}

void DesktopE2eTest::tree_selection_focuses_the_page() {
    bridge_log->clear();
    STEP(click_tree_item("earth"));
    QCOMPARE(current_tree_id(), QStringLiteral("earth"));
    QCOMPARE(details_title(), QStringLiteral("Earth  [planet]"));
    QVERIFY(window->details()->text().contains(QStringLiteral("Radius: 6,371.000 km")));
    QVERIFY(bridge_log->lines.contains(QStringLiteral("focusRequested earth")));
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("selectedId()")).toString(),
                              QStringLiteral("earth"), kWaitMs);
    QVERIFY2(page->settled_position(QStringLiteral("earth")).has_value(),
             "Earth is not drawn on screen after the camera focused it");
    STEP(expect_drawing(QStringLiteral("02-earth-focused")));
}

void DesktopE2eTest::pick_in_the_view_selects_in_the_tree() {
    // From the home view every planet of the inner system is on screen.
    STEP(choose_menu_entry(QStringLiteral("View"), QStringLiteral("Reset Camera Controls")));
    const std::optional<QPoint> mars = page->settled_position(QStringLiteral("mars"));
    QVERIFY2(mars.has_value(), "Mars is not drawn on screen in the home view");
    QVERIFY(window->web()->rect().contains(*mars));

    bridge_log->clear();
    page->click(*mars);
    QTRY_COMPARE_WITH_TIMEOUT(current_tree_id(), QStringLiteral("mars"), kWaitMs);
    QCOMPARE(details_title(), QStringLiteral("Mars  [planet]"));
    QVERIFY(bridge_log->lines.contains(QStringLiteral("selectionChanged mars")));
    // The window answers the pick with a focus request, as for a tree selection.
    QVERIFY(bridge_log->lines.contains(QStringLiteral("focusRequested mars")));
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("selectedId()")).toString(),
                              QStringLiteral("mars"), kWaitMs);
    STEP(expect_drawing(QStringLiteral("03-mars-picked")));
}

void DesktopE2eTest::follow_selected_and_release() {
    bridge_log->clear();
    QTest::mouseClick(window->follow_button(), Qt::LeftButton);
    QVERIFY(window->follow_enabled());
    QCOMPARE(window->follow_button()->text(), QStringLiteral("Stop Following"));
    QCOMPARE(status(), QStringLiteral("Following Mars"));
    QCOMPARE(bridge_log->lines, QStringList{QStringLiteral("followRequested mars true")});
    QTRY_VERIFY_WITH_TIMEOUT(page->overlay_status().endsWith(QStringLiteral("following Mars")),
                             kWaitMs);
    QVERIFY(page->settled_position(QStringLiteral("mars")).has_value());
    STEP(expect_drawing(QStringLiteral("04-following-mars")));

    QTest::mouseClick(window->follow_button(), Qt::LeftButton);
    QVERIFY(!window->follow_enabled());
    QCOMPARE(window->follow_button()->text(), QStringLiteral("Follow Selected"));
    QCOMPARE(status(), QStringLiteral("Camera follow released"));
    QCOMPARE(bridge_log->lines.last(), QStringLiteral("followRequested  false"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->overlay_status().contains(QStringLiteral("following")),
                             kWaitMs);
}

void DesktopE2eTest::scale_mode_redraws_the_page() {
    bridge_log->clear();
    window->scale_combo()->setFocus();
    QTest::keyClick(window->scale_combo(), Qt::Key_Down);
    QCOMPARE(window->scale_combo()->currentText(), QStringLiteral("educational"));
    QCOMPARE(bridge_log->names().count(QStringLiteral("systemChanged")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("lastPayloadMode()")).toString(),
                              QStringLiteral("educational"), kWaitMs);
    QCOMPARE(page->query(QStringLiteral("objectCount()")).toInt(),
             static_cast<int>(window->system()->objects.size()));
    QTRY_VERIFY_WITH_TIMEOUT(
        page->overlay_status().startsWith(QStringLiteral("educational scale · designed orbits")),
        kWaitMs);
    // The mode goes into the document, yet a display change is no unsaved change.
    QCOMPARE(window->system()->display.value("scale_mode", std::string()), "educational");
    QVERIFY(!window->dirty());
    QVERIFY(!window->windowTitle().endsWith(QStringLiteral(" *")));
    STEP(expect_drawing(QStringLiteral("05-educational-scale")));
}

void DesktopE2eTest::gravity_run_pause_diagnostics_perturb_return() {
    QVERIFY(window->gravity_start_action()->isEnabled());
    QVERIFY(!window->gravity_pause_action()->isEnabled());
    set_speed_by_keyboard(QStringLiteral("20"));
    QCOMPARE(window->speed()->value(), 20.0);

    bridge_log->clear();
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Start Gravity Simulation")));
    QCOMPARE(status(), QStringLiteral("Gravitational Simulation running"));
    QVERIFY(status_log.filter(QStringLiteral("Gravity initialized · ")).size() == 1);
    QVERIFY(window->gravity_running());
    QVERIFY(bridge_log->lines.contains(QStringLiteral("gravityModeChanged true")));
    // Let it run: the timer sends the page a new state on every tick.
    QTRY_VERIFY_WITH_TIMEOUT(bridge_log->names().count(QStringLiteral("gravityStateChanged")) >= 10,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->gravity().simulated_seconds() > 86400.0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        page->overlay_status().startsWith(QStringLiteral("educational scale · gravity laboratory")),
        kWaitMs);
    STEP(expect_drawing(QStringLiteral("06-gravity-running")));

    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Pause Gravity Simulation")));
    QVERIFY(!window->gravity_running());
    QVERIFY(window->gravity_initialized());
    const double days = window->gravity().simulated_seconds() / 86400.0;
    QCOMPARE(status(), QStringLiteral("Gravitational Simulation paused at %1 simulated days")
                           .arg(qtext(format_N4(days))));
    // Paused means paused: while the page draws on, no more states go out.
    QVERIFY(!window->gravity_timer()->isActive());
    const int states = bridge_log->names().count(QStringLiteral("gravityStateChanged"));
    QVERIFY(page->wait_for_frames());
    QCOMPARE(bridge_log->names().count(QStringLiteral("gravityStateChanged")), states);

    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Diagnostics...")));
    const auto boxes = prompts.of_kind(PromptKind::Information);
    QVERIFY(!boxes.empty());
    QCOMPARE(boxes.back().title, QStringLiteral("Gravity Diagnostics"));
    const QStringList lines = boxes.back().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Newtonian N-body laboratory"));
    QVERIFY(lines.contains(QStringLiteral("Integrator: Velocity Verlet")));
    QVERIFY(lines.contains(QStringLiteral("Simulated time: %1 days").arg(qtext(format_N6(days)))));
    QVERIFY(lines.contains(QStringLiteral("Selected body: Mars")));
    QCOMPARE(lines.last(), QStringLiteral("Population fields remain visual-only in 0.2.6. Runtime "
                                          "gravity state is not written into the system JSON."));

    bridge_log->clear();
    prompts.number_answers.push_back(150.0);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Perturb Selected Body Velocity...")));
    const auto inputs = prompts.of_kind(PromptKind::NumberInput);
    QVERIFY(!inputs.empty());
    QCOMPARE(inputs.back().text, QStringLiteral("Multiply Mars's CURRENT runtime barycentric "
                                                "velocity by (%):"));
    QCOMPARE(status(), QStringLiteral("Gravity test perturbation applied: Mars velocity × 1.500. "
                                      "Designed orbit unchanged."));
    QCOMPARE(bridge_log->names().mid(0, 2),
             (QStringList{QStringLiteral("gravityTrailsClearRequested"),
                          QStringLiteral("gravityStateChanged")}));
    STEP(expect_drawing(QStringLiteral("07-gravity-perturbed")));

    bridge_log->clear();
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Return to Designed Orbits")));
    QCOMPARE(status(), QStringLiteral("Returned to Designed Orbit mode"));
    QVERIFY(!window->gravity_initialized());
    QVERIFY(bridge_log->lines.contains(QStringLiteral("gravityModeChanged false")));
    QCOMPARE(bridge_log->names().count(QStringLiteral("systemChanged")), 1);
    QVERIFY(!window->gravity_reset_action()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(
        page->overlay_status().startsWith(QStringLiteral("educational scale · designed orbits")),
        kWaitMs);
    // A gravity run is never written into the document.
    QVERIFY(!window->dirty());
    set_speed_by_keyboard(QStringLiteral("0"));
    STEP(expect_drawing(QStringLiteral("08-designed-orbits-again")));
}

void DesktopE2eTest::timeline_drag_back_perturb_and_go_on() {
    QVERIFY(!window->run_timeline()->isVisible());
    set_speed_by_keyboard(QStringLiteral("20"));
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Start Gravity Simulation")));
    const RunRecord& record = window->session().record();
    QTRY_VERIFY_WITH_TIMEOUT(record.calls().size() >= 30 && record.last_seconds() > 5 * 86400.0,
                             kWaitMs);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Pause Gravity Simulation")));
    QVERIFY(window->run_timeline()->isVisible());
    const double latest = record.last_seconds();

    STEP(drag_timeline_to(0.4));
    QVERIFY(window->session().rewound());
    const double moment = window->session().shown_seconds();
    QVERIFY(moment > 0.3 * latest && moment < 0.5 * latest);
    // A tick's end, and the page, the chart and Diagnostics show it.
    QVERIFY(std::any_of(record.calls().begin(), record.calls().end(),
                        [moment](const RecordedCall& call) { return call.end_seconds == moment; }));
    const double days = moment / 86400.0;
    QTRY_VERIFY_WITH_TIMEOUT(
        page->overlay_status().contains(QStringLiteral("t = %1 days").arg(days, 0, 'f', 2)),
        kWaitMs);
    const QList<QPointF> cursor = window->diagnostics_chart()->cursor_line->points();
    QVERIFY(!cursor.isEmpty());
    QCOMPARE(cursor.front().x(), days);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Diagnostics...")));
    QVERIFY(
        prompts.of_kind(PromptKind::Information)
            .back()
            .text.contains(QStringLiteral("Simulated time: %1 days").arg(qtext(format_N6(days)))));
    STEP(expect_drawing(QStringLiteral("timeline-dragged-back")));

    // , in the 3D view: one tick end back.
    window->web()->setFocus();
    QTest::keyClick(window->web(), Qt::Key_Comma);
    const double before = window->session().shown_seconds();
    QVERIFY(before < moment);

    // Perturbed from there, the run goes on from that moment.
    prompts.number_answers.push_back(150.0);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Perturb Selected Body Velocity...")));
    QVERIFY(
        status().startsWith(QStringLiteral("Gravity test perturbation applied: Mars velocity "
                                           "× 1.500. Designed orbit unchanged. Went on from ")));
    QVERIFY(status().endsWith(QStringLiteral(" of the run were dropped.")));
    QVERIFY(!window->session().rewound());
    QCOMPARE(record.last_seconds(), before);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Start Gravity Simulation")));
    QTRY_VERIFY_WITH_TIMEOUT(record.last_seconds() > before + 2 * 86400.0, kWaitMs);
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Pause Gravity Simulation")));
    QCOMPARE(window->run_timeline()->slider()->value(), RunTimeline::kSliderSteps);
    QVERIFY(window->diagnostics_chart()->cursor_line->points().isEmpty());
    STEP(expect_drawing(QStringLiteral("timeline-went-on")));
    QVERIFY(!window->dirty());

    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Return to Designed Orbits")));
    QVERIFY(!window->run_timeline()->isVisible());
    set_speed_by_keyboard(QStringLiteral("0"));
}

void DesktopE2eTest::object_commands_through_the_editor() {
    const int drawn = page->query(QStringLiteral("objectCount()")).toInt();
    QVERIFY(drawn > 0);

    // Add: a planet from a template, around the selected Sun.
    STEP(click_tree_item("sun"));
    QString template_radius;
    answer_next_editor(
        [&template_radius](ObjectEditorDialog& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("Add Celestial Object"));
            QCOMPARE(editor.type_combo->currentText(), QStringLiteral("planet"));
            QCOMPARE(editor.parent_combo->currentData().toString(), QStringLiteral("sun"));
            editor.template_combo->setFocus();
            const QString wanted = QStringLiteral("Mars-like Planet");
            for (int step = 0; step < editor.template_combo->count() &&
                               editor.template_combo->currentText() != wanted;
                 ++step) {
                QTest::keyClick(editor.template_combo, Qt::Key_Down);
            }
            QCOMPARE(editor.template_combo->currentText(), wanted);
            template_radius = editor.radius_edit->text();
            QVERIFY(!template_radius.isEmpty());
            editor.name_edit->setFocus();
            editor.name_edit->selectAll();
            QTest::keyClicks(editor.name_edit, QStringLiteral("Vesta Prime"));
        },
        QStringLiteral("09-editor-add"));
    QTest::mouseClick(panel_button(QStringLiteral("+ Add Object")), Qt::LeftButton);
    QCOMPARE(prompts.unanswered, 0);
    QCOMPARE(status(), QStringLiteral("Created Vesta Prime"));
    QCOMPARE(current_tree_id(), QStringLiteral("vesta_prime"));
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" *")));
    const CelestialObject* added = window->system()->object_by_id("vesta_prime");
    QVERIFY(added);
    QCOMPARE(added->parent.value_or(std::string()), "sun");
    QCOMPARE(qtext(format_G12(added->physical.at("radius_km").get<double>())), template_radius);
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("objectCount()")).toInt(), drawn + 1,
                              kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("selectedId()")).toString(),
                              QStringLiteral("vesta_prime"), kWaitMs);
    QVERIFY2(page->settled_position(QStringLiteral("vesta_prime")).has_value(),
             "the added planet is not drawn on screen after the page focused it");
    STEP(expect_drawing(QStringLiteral("10-object-added")));

    // Edit: a new radius, typed over the old one.
    answer_next_editor(
        [](ObjectEditorDialog& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Celestial Object"));
            QCOMPARE(editor.name_edit->text(), QStringLiteral("Vesta Prime"));
            QVERIFY(!editor.type_combo->isEnabled());
            editor.radius_edit->setFocus();
            editor.radius_edit->selectAll();
            QTest::keyClicks(editor.radius_edit, QStringLiteral("4000"));
        },
        QStringLiteral("11-editor-edit"));
    QTest::mouseClick(panel_button(QStringLiteral("Edit Selected")), Qt::LeftButton);
    QCOMPARE(prompts.unanswered, 0);
    QCOMPARE(status(), QStringLiteral("Updated Vesta Prime"));
    QCOMPARE(current_tree_id(), QStringLiteral("vesta_prime"));
    QCOMPARE(window->system()->object_by_id("vesta_prime")->physical.at("radius_km").get<double>(),
             4000.0);
    QVERIFY(window->details()->text().contains(QStringLiteral("Radius: 4,000.000 km")));
    QCOMPARE(page->query(QStringLiteral("objectCount()")).toInt(), drawn + 1);

    // Duplicate: the copy is selected, drawn and focused.
    QTest::mouseClick(panel_button(QStringLiteral("Duplicate")), Qt::LeftButton);
    QCOMPARE(status(), QStringLiteral("Duplicated Vesta Prime"));
    QCOMPARE(current_tree_id(), QStringLiteral("vesta_prime_copy"));
    QCOMPARE(details_title(), QStringLiteral("Vesta Prime Copy  [planet]"));
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("objectCount()")).toInt(), drawn + 2,
                              kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("selectedId()")).toString(),
                              QStringLiteral("vesta_prime_copy"), kWaitMs);

    // Delete the copy, confirmed in the box.
    prompts.yes_no_answers.push_back(true);
    QTest::mouseClick(panel_button(QStringLiteral("Delete")), Qt::LeftButton);
    const auto questions = prompts.of_kind(PromptKind::YesNo);
    QVERIFY(!questions.empty());
    QCOMPARE(questions.back().title, QStringLiteral("Delete Celestial Object"));
    QCOMPARE(questions.back().text,
             QStringLiteral("Delete Vesta Prime Copy?\n\nThis cannot be undone unless the system "
                            "was previously saved."));
    QCOMPARE(status(), QStringLiteral("Deleted Vesta Prime Copy"));
    QCOMPARE(details_title(), QStringLiteral("No object selected"));
    QCOMPARE(window->details()->text(), QStringLiteral("Deleted 1 object(s)."));
    QVERIFY(!window->system()->object_by_id("vesta_prime_copy"));
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("objectCount()")).toInt(), drawn + 1,
                              kWaitMs);
    // The page forgets a selection whose body is gone.
    QTRY_VERIFY_WITH_TIMEOUT(page->query(QStringLiteral("selectedId()")).isNull(), kWaitMs);
    STEP(expect_drawing(QStringLiteral("12-copy-deleted")));
}

void DesktopE2eTest::save_as_then_open_gives_the_same_file() {
    QVERIFY(window->dirty());
    // Typed without an extension: the window adds ".json".
    const std::filesystem::path saves = project->root() / "saves";
    prompts.save_file_answers.push_back(qtext((saves / "e2e-session").string()));
    STEP(press_shortcut(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    const auto save_dialogs = prompts.of_kind(PromptKind::SaveFile);
    QCOMPARE(save_dialogs.size(), std::size_t{1});
    QCOMPARE(save_dialogs.back().title, QStringLiteral("Save System As"));
    QCOMPARE(save_dialogs.back().dir, qtext((saves / "Solar_System.json").string()));
    const std::filesystem::path saved = saves / "e2e-session.json";
    QVERIFY2(std::filesystem::exists(saved), "Save As wrote no e2e-session.json");
    QCOMPARE(status(), QStringLiteral("Saved ") + qtext(saved.string()));
    QVERIFY(!window->dirty());
    QCOMPARE(window->windowTitle(), QStringLiteral("Vantorel 0.2.6 — Solar System"));
    const std::string written = file_bytes(saved);
    QVERIFY(written.find("\"vesta_prime\"") != std::string::npos);
    QVERIFY(written.find("\"scale_mode\": \"educational\"") != std::string::npos);
    // The reference system is never written by a save.
    QCOMPARE(
        file_bytes(project->root() / "systems" / "solar_system.json"),
        file_bytes(std::filesystem::path(VANTOREL_BUILD_ROOT) / "systems" / "solar_system.json"));

    // Open it again: the same system comes back, in the scale mode it was saved with.
    bridge_log->clear();
    prompts.open_file_answers.push_back(qtext(saved.string()));
    STEP(press_shortcut(Qt::Key_O, Qt::ControlModifier));
    QCOMPARE(prompts.of_kind(PromptKind::OpenFile).size(), std::size_t{1});
    QCOMPARE(status(), QStringLiteral("Loaded Solar System"));
    QCOMPARE(window->system_path().value_or(std::filesystem::path()), saved);
    QVERIFY(window->object_items().count("vesta_prime"));
    QCOMPARE(window->scale_combo()->currentText(), QStringLiteral("educational"));
    QCOMPARE(bridge_log->names().count(QStringLiteral("systemChanged")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->query(QStringLiteral("objectCount()")).toInt(),
                              static_cast<int>(window->system()->objects.size()), kWaitMs);
    QCOMPARE(page->query(QStringLiteral("lastPayloadMode()")).toString(),
             QStringLiteral("educational"));

    // Plain Save writes the opened file in place, byte for byte what Save As wrote.
    STEP(press_shortcut(Qt::Key_S, Qt::ControlModifier));
    QCOMPARE(prompts.of_kind(PromptKind::SaveFile).size(), std::size_t{1});
    QCOMPARE(status(), QStringLiteral("Saved ") + qtext(saved.string()));
    QCOMPARE(file_bytes(saved), written);
    STEP(expect_drawing(QStringLiteral("13-reopened")));
}

void DesktopE2eTest::collision_course_merges_and_goes_on() {
    const std::filesystem::path reopened = window->system_path().value_or(std::filesystem::path());
    prompts.open_file_answers.push_back(
        qtext((project->root() / "systems" / "collision_course.json").string()));
    STEP(press_shortcut(Qt::Key_O, Qt::ControlModifier));
    QCOMPARE(status(), QStringLiteral("Loaded Collision Course"));
    // The file merges on contact; its menu entry says so.
    QVERIFY(window->gravity_contact_actions()[1]->isChecked());
    set_speed_by_keyboard(QStringLiteral("40"));
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Start Gravity Simulation")));
    // Vesk meets Thalos after some 218 days.
    QTRY_VERIFY_WITH_TIMEOUT(window->gravity().simulated_seconds() > 180.0 * 86400.0, kWaitMs);
    QVERIFY(window->gravity().merges().empty());
    STEP(expect_drawing(QStringLiteral("14-collision-course-before-the-merge")));
    QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("Merged Vesk into Thalos at 21")),
                             kWaitMs);
    // The chart marks the merge at its next redraw, a fraction of a second later.
    QTRY_COMPARE(window->diagnostics_chart()->merge_marks->count(), 1);
    STEP(expect_drawing(QStringLiteral("15-collision-course-merged")));
    QVERIFY(window->gravity_running());
    QCOMPARE(prompts.of_kind(PromptKind::Warning).size(), std::size_t{0});
    QCOMPARE(window->gravity().object_ids(),
             (std::vector<std::string>{"helion", "thalos", "vesk_i"}));
    STEP(choose_menu_entry(QStringLiteral("Gravitational Simulation"),
                           QStringLiteral("Return to Designed Orbits")));
    set_speed_by_keyboard(QStringLiteral("0"));

    // Back to the session's system for the steps that follow.
    prompts.open_file_answers.push_back(qtext(reopened.string()));
    STEP(press_shortcut(Qt::Key_O, Qt::ControlModifier));
    QCOMPARE(status(), QStringLiteral("Loaded Solar System"));
}

void DesktopE2eTest::close_with_and_without_unsaved_changes() {
    STEP(click_tree_item("vesta_prime"));
    QTest::mouseClick(panel_button(QStringLiteral("Duplicate")), Qt::LeftButton);
    QVERIFY(window->dirty());

    // The window's close button with unsaved changes: asked, No keeps everything.
    prompts.yes_no_answers.push_back(false);
    QVERIFY(!window->close());
    const auto questions = prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(questions.back().title, QStringLiteral("Unsaved Universe"));
    QCOMPARE(questions.back().text,
             QStringLiteral("This system has unsaved changes. Continue and exit Vantorel?"));
    QVERIFY(!questions.back().default_yes);
    QVERIFY(window->isVisible());
    QVERIFY(window->dirty());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" *")));
    QVERIFY(window->system()->object_by_id("vesta_prime_copy"));

    // Saved, then File / Exit closes without a question. No window is left on screen, which
    // is what ends the program's event loop.
    STEP(press_shortcut(Qt::Key_S, Qt::ControlModifier));
    QVERIFY(!window->dirty());
    const std::size_t asked = prompts.of_kind(PromptKind::YesNo).size();
    STEP(choose_menu_entry(QStringLiteral("File"), QStringLiteral("Exit")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
    QCOMPARE(prompts.of_kind(PromptKind::YesNo).size(), asked);
    const QWidgetList top_levels = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(top_levels.cbegin(), top_levels.cend(),
                         [](const QWidget* widget) { return widget->isVisible(); }));
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QCOMPARE(prompts.unanswered, 0);
}

void DesktopE2eTest::cleanupTestCase() {
    // The page goes before the web engine's profile at exit.
    bridge_log.reset();
    page.reset();
    window.reset();
}

// ---- shared steps ----

QPushButton* DesktopE2eTest::panel_button(const QString& text) const {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("the window has no button %s", qPrintable(text));
}

QString DesktopE2eTest::current_tree_id() const {
    const QTreeWidgetItem* item = window->tree()->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void DesktopE2eTest::click_tree_item(const std::string& id) {
    QTreeWidgetItem* item = window->object_items().at(id);
    window->tree()->scrollToItem(item);
    const QRect place = window->tree()->visualItemRect(item);
    QVERIFY(!place.isEmpty());
    QTest::mouseClick(window->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QCOMPARE(current_tree_id(), qtext(id));
}

void DesktopE2eTest::choose_menu_entry(const QString& menu_title, const QString& entry) {
    QMenuBar* bar = window->menuBar();
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->menu() && action->text() == menu_title)
            menu = action->menu();
    }
    QVERIFY2(menu, qPrintable("no menu " + menu_title));
    QAction* target = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == entry)
            target = action;
    }
    QVERIFY2(target, qPrintable("no entry " + entry + " in " + menu_title));
    QVERIFY2(target->isEnabled(), qPrintable(entry + " is disabled"));

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWaitMs);
    QSignalSpy triggered(target, &QAction::triggered);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(target).center());
    QTRY_VERIFY_WITH_TIMEOUT(!triggered.isEmpty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWaitMs);
}

void DesktopE2eTest::set_speed_by_keyboard(const QString& typed) {
    window->speed()->setFocus();
    window->speed()->selectAll();
    QTest::keyClicks(window->speed(), typed);
    QTest::keyClick(window->speed(), Qt::Key_Enter);
}

void DesktopE2eTest::drag_timeline_to(double fraction) {
    QSlider* slider = window->run_timeline()->slider();
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    QVERIFY(!handle.isEmpty());
    const int groove = slider->width() - handle.width();
    const QPoint target(handle.width() / 2 + int(fraction * groove), handle.center().y());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
    // In steps, as a hand drags: each one shows its moment.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        QTest::mouseMove(slider, handle.center() + (target - handle.center()) * step / kSteps);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, target);
    QVERIFY2(std::abs(double(slider->value()) / slider->maximum() - fraction) < 0.05,
             "the timeline's handle did not follow the drag");
}

void DesktopE2eTest::press_shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), key, modifiers);
}

void DesktopE2eTest::answer_next_editor(std::function<void(ObjectEditorDialog&)> fill,
                                        const QString& shot) {
    prompts.dialog_answers.push_back([this, fill, shot](QDialog& dialog) {
        auto* editor = qobject_cast<ObjectEditorDialog*>(&dialog);
        if (!editor)
            return false;
        editor->show();
        if (!QTest::qWaitForWindowExposed(editor))
            return false;
        fill(*editor);
        if (QTest::currentTestFailed())
            return false;
        artifacts->save(*editor, shot);
        auto* buttons = editor->findChild<QDialogButtonBox*>();
        if (!buttons)
            return false;
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return editor->result() == QDialog::Accepted;
    });
}

void DesktopE2eTest::expect_drawing(const QString& shot) {
    QVERIFY2(page->wait_for_frames(), "the page draws no frames");
    artifacts->save(*window, shot);
    // The view alone: the left panel has plenty of colours of its own.
    const PixelCensus census = take_census(window->web()->grab().toImage());
    QVERIFY2(shows_a_drawing(census),
             qPrintable(QStringLiteral("the 3D view looks blank in %1: %2 colours, a share of %3 "
                                       "of the pixels off the background")
                            .arg(shot)
                            .arg(census.distinct_colours)
                            .arg(qtext(format_F3(census.share_off_background)))));
}

QTEST_MAIN(DesktopE2eTest)
#include "desktop_e2e_test.moc"
