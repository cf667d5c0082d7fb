// File > "Save Run As..." and "Open Run..." in the window: the entry is enabled while a run is
// held; a saved run opens again through the menu with its system as the document (the saved
// file while it stands unchanged, else a new unsaved document) and the laboratory paused at its
// last moment with the same state, record and series; a hostile file gives a box and changes
// neither the document nor the run.

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QDoubleSpinBox>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "ui/file_paths.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "universe/archive/run_archive.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "window_fixture.hpp"
#include "window_probes.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

const QString kFile = QStringLiteral("File");

// A running run of a few uneven ticks, then a perturbation and more ticks.
void run_a_while(WindowFixture& lab) {
    MainWindow& window = *lab.window;
    window.speed()->setValue(5.0);
    window.gravity_start_action()->trigger();
    for (int tick = 0; tick < 6; ++tick) {
        lab.now += 0.01 + 0.007 * (tick % 3);
        window._gravity_tick();
        if (tick == 2)
            window.session().perturb("earth", 0.97);
    }
}

struct Snapshot {
    EngineKeyframe state;
    std::vector<DiagnosticsSample> series;
    std::size_t calls = 0;
    std::size_t perturbations = 0;

    explicit Snapshot(const MainWindow& window)
        : state(window.gravity().keyframe()), series(window.session().series().samples()),
          calls(window.session().record().calls().size()),
          perturbations(window.session().record().perturbations().size()) {}
    bool operator==(const Snapshot& other) const {
        return state == other.state && series == other.series && calls == other.calls &&
               perturbations == other.perturbations;
    }
};

} // namespace

class RunFilesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void save_run_is_enabled_while_a_run_is_held();
    void a_saved_run_opens_again_through_the_menu();
    void a_run_of_an_unsaved_system_opens_as_a_new_document();
    void the_chart_of_a_reopened_run_marks_its_merges();
    void a_hostile_run_file_changes_nothing_data();
    void a_hostile_run_file_changes_nothing();
};

void RunFilesWindowTest::save_run_is_enabled_while_a_run_is_held() {
    WindowFixture lab;
    MainWindow& window = lab.open();
    QAction* save_run = menu_entry(window, kFile, QStringLiteral("Save Run As..."));
    QVERIFY(save_run);
    QVERIFY(menu_entry(window, kFile, QStringLiteral("Open Run...")));
    QVERIFY(save_run == window.save_run_action());
    QVERIFY(!save_run->isEnabled());
    window.gravity_initialize_action()->trigger();
    QVERIFY(save_run->isEnabled());
    window.gravity_start_action()->trigger();
    QVERIFY(save_run->isEnabled());
    window.gravity_pause_action()->trigger();
    QVERIFY(save_run->isEnabled());
    window.gravity_reset_action()->trigger();
    QVERIFY(!save_run->isEnabled());
}

void RunFilesWindowTest::a_saved_run_opens_again_through_the_menu() {
    WindowFixture lab;
    MainWindow& window = lab.open();
    const std::filesystem::path system_file = *window.system_path();
    run_a_while(lab);
    const Snapshot saved(window);
    // No extension typed: the run goes to run.h5. Saved while running, which goes on.
    lab.prompts.save_file_answers.push_back(to_qstring(lab.root() / "saves" / "run"));
    menu_entry(window, kFile, QStringLiteral("Save Run As..."))->trigger();
    const std::filesystem::path run_file = lab.root() / "saves" / "run.h5";
    QVERIFY(std::filesystem::exists(run_file));
    QVERIFY(window.gravity_running());
    const ShownPrompt dialog = lab.prompts.of_kind(PromptKind::SaveFile).back();
    QCOMPARE(dialog.title, QStringLiteral("Save Run As"));
    QCOMPARE(dialog.filter, QStringLiteral("Vantorel Runs (*.h5)"));
    QVERIFY(dialog.dir.endsWith(QStringLiteral("saves/Tiny_System_run.h5")));
    QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Saved the run (")));

    // Elsewhere meanwhile: another moment of the run and an unsaved change.
    lab.now += 0.03;
    window._gravity_tick();
    make_unsaved_change(window);
    QVERIFY(!window.gravity_initialized());
    QSignalSpy started(&window.session(), &GravitySession::runStarted);
    lab.prompts.yes_no_answers.push_back(true); // drop the unsaved change
    lab.prompts.open_file_answers.push_back(to_qstring(run_file));
    menu_entry(window, kFile, QStringLiteral("Open Run..."))->trigger();
    QCOMPARE(lab.prompts.of_kind(PromptKind::YesNo).back().text,
             QStringLiteral("This system has unsaved changes. Continue and open a saved run?"));
    QCOMPARE(lab.prompts.of_kind(PromptKind::OpenFile).back().title, QStringLiteral("Open Run"));
    QCOMPARE(lab.prompts.box_count(), 1); // the question alone
    QCOMPARE(started.count(), 1);
    // The saved system file stands unchanged: it is the document again, as saved.
    QCOMPARE(*window.system_path(), system_file);
    QVERIFY(!window.dirty());
    QVERIFY(!window.windowTitle().endsWith(QStringLiteral(" *")));
    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());
    QVERIFY(window.save_run_action()->isEnabled());
    QVERIFY(Snapshot(window) == saved);
    QVERIFY(window.statusBar()->currentMessage().startsWith(
        QStringLiteral("Opened the run of Tiny System at ")));
}

void RunFilesWindowTest::a_run_of_an_unsaved_system_opens_as_a_new_document() {
    WindowFixture lab;
    MainWindow& window = lab.open();
    make_unsaved_change(window);
    run_a_while(lab);
    const Snapshot saved(window);
    const std::filesystem::path run_file = lab.root() / "saves" / "unsaved.h5";
    lab.prompts.save_file_answers.push_back(to_qstring(run_file));
    window._save_run_as();
    QVERIFY(std::filesystem::exists(run_file));

    lab.prompts.yes_no_answers.push_back(true);
    lab.prompts.open_file_answers.push_back(to_qstring(run_file));
    window._open_run();
    QVERIFY(!window.system_path());
    QVERIFY(window.dirty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel ") + QString::fromUtf8(VERSION) +
                                       QStringLiteral(" — Tiny System *"));
    QVERIFY(Snapshot(window) == saved);
    // Save asks for a file, as after New.
    const std::size_t dialogs = lab.prompts.of_kind(PromptKind::SaveFile).size();
    window._save_system();
    QCOMPARE(lab.prompts.of_kind(PromptKind::SaveFile).size(), dialogs + 1);
    QCOMPARE(lab.prompts.of_kind(PromptKind::SaveFile).back().title,
             QStringLiteral("Save System As"));
}

void RunFilesWindowTest::the_chart_of_a_reopened_run_marks_its_merges() {
    // A and B fall together and merge some 21,900 s in, B's moon follows.
    WindowFixture lab("gravity/falling_pair.json");
    MainWindow& window = lab.open();
    window._gravity_choose_contact_rule(ContactRule::merge);
    window.speed()->setValue(0.5); // 10,800 s a quarter-second tick
    window.gravity_start_action()->trigger();
    for (int tick = 0; tick < 4; ++tick) {
        lab.now += 0.25;
        window._gravity_tick();
    }
    const std::size_t merges = window.gravity().merges().size();
    QVERIFY(merges > 0);
    const std::filesystem::path run_file = lab.root() / "saves" / "merged.h5";
    lab.prompts.save_file_answers.push_back(to_qstring(run_file));
    window._save_run_as();
    window.gravity_reset_action()->trigger();
    window.diagnostics_chart()->redraw();
    QCOMPARE(window.diagnostics_chart()->merge_marks->count(), 0);

    lab.prompts.yes_no_answers.push_back(true);
    lab.prompts.open_file_answers.push_back(to_qstring(run_file));
    window._open_run();
    QVERIFY(window.gravity_initialized());
    window.diagnostics_chart()->redraw();
    QCOMPARE(window.diagnostics_chart()->merge_marks->count(), static_cast<int>(merges));
    for (std::size_t i = 0; i < merges; ++i) {
        QCOMPARE(window.diagnostics_chart()->merge_marks->at(static_cast<int>(i)).x(),
                 window.gravity().merges()[i].simulated_seconds / SECONDS_PER_DAY);
    }
}

void RunFilesWindowTest::a_hostile_run_file_changes_nothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "no such file";
    QTest::newRow("a system file") << "system"
                                   << "not an HDF5 file";
    QTest::newRow("cut in half") << "cut"
                                 << "run.h5";
    QTest::newRow("another system's run") << "other"
                                          << "does not start with the archive's bodies";
}

void RunFilesWindowTest::a_hostile_run_file_changes_nothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    WindowFixture lab;
    MainWindow& window = lab.open();
    run_a_while(lab);
    const std::filesystem::path run_file = lab.root() / "saves" / "run.h5";
    lab.prompts.save_file_answers.push_back(to_qstring(run_file));
    window._save_run_as();
    window.gravity_pause_action()->trigger();
    if (kind == "missing") {
        std::filesystem::remove(run_file);
    } else if (kind == "system") {
        std::ofstream(run_file, std::ios::trunc) << "{\"name\": \"Solar System\"}\n";
    } else if (kind == "cut") {
        std::filesystem::resize_file(run_file, std::filesystem::file_size(run_file) / 2);
    } else {
        // The saved system's file changed since, its bodies with it: the run opens on the text it
        // kept, whose bodies are not the archive's.
        auto archive = load_run_archive(run_file.string());
        archive.system_text = R"({"name": "Other", "objects": [{"id": "x", "name": "X",
            "type": "star", "parent": null, "physical": {"radius_km": 1.0, "mass_kg": 1e30}}]})";
        save_run_archive(archive, run_file.string());
    }
    const Snapshot before(window);
    const QString title = window.windowTitle();
    const auto path = window.system_path();
    QSignalSpy started(&window.session(), &GravitySession::runStarted);
    lab.prompts.open_file_answers.push_back(to_qstring(run_file));
    window._open_run();
    const std::vector<ShownPrompt> boxes = lab.prompts.of_kind(PromptKind::Critical);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes.front().title, QStringLiteral("Run Load Failed"));
    QVERIFY2(boxes.front().text.contains(message), qPrintable(boxes.front().text));
    QCOMPARE(started.count(), 0);
    QVERIFY(window.gravity_initialized());
    QVERIFY(Snapshot(window) == before);
    QCOMPARE(window.system_path(), path);
    QCOMPARE(window.windowTitle(), title);
}

QTEST_MAIN(RunFilesWindowTest)
#include "run_files_window_test.moc"
