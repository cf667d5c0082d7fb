// The live diagnostics chart of the gravity laboratory: the dock follows the run and is cleared
// when a run starts afresh or ends, its View entry hides it, and Export Diagnostics writes the
// series through the save dialog of the prompts. Ticks are called directly on a hand-driven
// clock.

#include <string>
#include <vector>

#include <cmath>

#include <QAction>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include "chart_geometry.hpp"
#include "ui/widgets/decade_axis.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "universe/json/file_io.hpp"
#include "universe/view/diagnostics_csv.hpp"
#include "window_fixture.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// A window whose start-up system is a star, a planet and a massless probe, with a page that
// has reported ready.
struct ChartLab {
    ChartLab() : files("gravity/pair.json") {
        window = &files.open();
        window->bridge()->renderer_ready();
    }

    void run(const QString& command) {
        if (command == "initialize") {
            window->_gravity_initialize();
        } else if (command == "start") {
            window->_gravity_start();
        } else if (command == "tick") {
            files.now += 0.25;
            window->_gravity_tick();
        } else if (command == "pause") {
            window->_gravity_pause();
        } else if (command == "reset") {
            window->_gravity_reset_to_designed();
        } else {
            QFAIL(qPrintable("unknown command " + command));
        }
    }

    DiagnosticsChartDock& dock() const { return *window->diagnostics_chart(); }
    bool dock_shown() const { return !window->diagnostics_chart()->isHidden(); }

    // The entry of the View menu with this text, as the user finds it.
    QAction* view_entry(const QString& text) const {
        for (QAction* menu : window->menuBar()->actions()) {
            if (menu->text() != QStringLiteral("View"))
                continue;
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == text)
                    return entry;
            }
        }
        return nullptr;
    }

    WindowFixture files;
    MainWindow* window = nullptr;
};

} // namespace

class DiagnosticsChartTest : public QObject {
    Q_OBJECT

private slots:
    void error_axis_labels_stay_few_data();
    void error_axis_labels_stay_few();
    void error_axis_labels_follow_the_errors();
    void follows_the_run_data();
    void follows_the_run();
    void chart_catches_up_without_a_redraw_per_tick();
    void view_entry_hides_the_dock();
    void export_writes_the_series();
    void export_cancelled_or_failing_data();
    void export_cancelled_or_failing();
};

void DiagnosticsChartTest::follows_the_run_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("shown");
    // The first record of a run has an error of exactly 0: drawn at the floor of the axis.
    QTest::addColumn<int>("error_points");
    QTest::newRow("designed") << QStringList{} << 0 << false << 0;
    QTest::newRow("initialized") << QStringList{"initialize"} << 1 << true << 1;
    QTest::newRow("running") << QStringList{"start", "tick", "tick"} << 3 << true << 3;
    QTest::newRow("paused keeps the run")
        << QStringList{"start", "tick", "tick", "pause"} << 3 << true << 3;
    QTest::newRow("initialize starts afresh")
        << QStringList{"start", "tick", "tick", "pause", "initialize"} << 1 << true << 1;
    QTest::newRow("return clears")
        << QStringList{"start", "tick", "tick", "reset"} << 0 << false << 0;
    QTest::newRow("return, then a new run")
        << QStringList{"start", "tick", "reset", "start", "tick"} << 2 << true << 2;
}

void DiagnosticsChartTest::follows_the_run() {
    QFETCH(QStringList, commands);
    QFETCH(int, samples);
    QFETCH(bool, shown);
    QFETCH(int, error_points);
    ChartLab lab;
    for (const QString& command : commands)
        lab.run(command);

    const auto& points = lab.dock().series().samples();
    QCOMPARE(int(points.size()), samples);
    QCOMPARE(lab.dock_shown(), shown);
    QCOMPARE(lab.window->gravity_export_action()->isEnabled(), shown);
    if (samples > 0) {
        QCOMPARE(points.front().simulated_seconds, 0.0);
        QCOMPARE(points.back().simulated_seconds, lab.window->gravity().simulated_seconds());
        QVERIFY(points.back().closest_pair_ids.has_value());
        QCOMPARE(points.back().closest_pair_ids->first, std::string("sun"));
        QCOMPARE(points.back().closest_pair_ids->second, std::string("earth"));
    }
    lab.dock().redraw();
    QCOMPARE(lab.dock().error_line->count(), error_points);
    // The zero of the first record sits on the floor and sets no range: the axis spans the
    // errors that are not 0 (its ends are decimal exponents, below that of 1).
    if (error_points > 0) {
        QCOMPARE(lab.dock().error_line->at(0).y(), lab.dock().error_axis()->min());
        if (error_points > 1)
            QVERIFY(lab.dock().error_axis()->max() < 0.0);
    }
    QCOMPARE(lab.dock().distance_line->count(), samples);
    // Drawn where the axes' labels say, however far the error axis has moved since the start.
    if (shown) {
        lab.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(lab.window));
        lab.dock().redraw();
        QTRY_VERIFY(lab.dock().error_line->chart()->plotArea().height() > 50);
        for (QLineSeries* line : {lab.dock().error_line, lab.dock().distance_line})
            QVERIFY2(largest_drawing_offset(*line) < 1.0, qPrintable(line->name()));
    }
}

void DiagnosticsChartTest::chart_catches_up_without_a_redraw_per_tick() {
    ChartLab lab;
    lab.run("start");
    lab.run("tick");
    lab.run("tick");
    lab.run("pause");
    // The ticks only stored their records; the chart follows when the redraw interval ends.
    QCOMPARE(lab.dock().distance_line->count(), 0);
    QTRY_COMPARE(lab.dock().distance_line->count(), 3);
    QCOMPARE(lab.dock().error_line->count(), 3);
}

void DiagnosticsChartTest::view_entry_hides_the_dock() {
    ChartLab lab;
    QAction* entry = lab.view_entry(QStringLiteral("Show Diagnostics Chart"));
    QVERIFY(entry);
    QVERIFY(entry->isCheckable());
    QVERIFY(entry->isChecked());

    lab.run("initialize");
    QVERIFY(lab.dock_shown());
    entry->trigger();
    QVERIFY(!entry->isChecked());
    QVERIFY(!lab.dock_shown());
    // Unchecked, a new run does not bring it back.
    lab.run("initialize");
    QVERIFY(!lab.dock_shown());
    entry->trigger();
    QVERIFY(lab.dock_shown());

    // Checked, it still goes with gravity mode.
    lab.run("reset");
    QVERIFY(entry->isChecked());
    QVERIFY(!lab.dock_shown());
    lab.run("initialize");
    QVERIFY(lab.dock_shown());

    // Closing the dock itself unchecks the entry.
    lab.dock().close();
    QVERIFY(!entry->isChecked());
    QVERIFY(!lab.dock_shown());
}

void DiagnosticsChartTest::export_writes_the_series() {
    ChartLab lab;
    for (const char* command : {"start", "tick", "tick", "pause"})
        lab.run(QString::fromLatin1(command));
    const std::filesystem::path target = lab.files.root() / "saves" / "run.csv";
    lab.files.prompts.save_file_answers.push_back(QString::fromStdString(target.string()));

    lab.window->gravity_export_action()->trigger();

    const auto dialogs = lab.files.prompts.of_kind(PromptKind::SaveFile);
    QCOMPARE(int(dialogs.size()), 1);
    QCOMPARE(dialogs[0].title, QStringLiteral("Export Diagnostics"));
    QCOMPARE(dialogs[0].dir, QString::fromStdString((lab.files.root() / "saves").string()) +
                                 QStringLiteral("/Sun_and_Earth_diagnostics.csv"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("CSV files (*.csv)"));
    QCOMPARE(lab.files.prompts.box_count(), 0);

    const std::string written = read_file_bytes(target);
    QCOMPARE(written, diagnostics_csv(lab.dock().series()));
    const QStringList lines = QString::fromStdString(written).split('\n');
    QCOMPARE(lines.size(), 5); // header, three samples, nothing after the last line feed
    QCOMPARE(lines[0], QStringLiteral("simulated_seconds,relative_energy_error,"
                                      "closest_pair_first_id,closest_pair_second_id,distance_km,"
                                      "relative_angular_momentum_error"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("0,0,sun,earth,")), qPrintable(lines[1]));
    QCOMPARE(lines[4], QString());
    QCOMPARE(lab.window->statusBar()->currentMessage(),
             QStringLiteral("Diagnostics exported to ") + QString::fromStdString(target.string()));
}

void DiagnosticsChartTest::export_cancelled_or_failing_data() {
    QTest::addColumn<QString>("answer"); // relative to the project root; empty: cancelled
    QTest::addColumn<int>("critical_boxes");
    QTest::newRow("cancelled") << QString() << 0;
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/run.csv") << 1;
    QTest::newRow("a folder") << QStringLiteral("saves") << 1;
}

void DiagnosticsChartTest::export_cancelled_or_failing() {
    QFETCH(QString, answer);
    QFETCH(int, critical_boxes);
    ChartLab lab;
    lab.run("initialize");
    const QString status = lab.window->statusBar()->currentMessage();
    lab.files.prompts.save_file_answers.push_back(
        answer.isEmpty()
            ? QString()
            : QString::fromStdString((lab.files.root() / answer.toStdString()).string()));

    lab.window->_gravity_export_diagnostics();

    const auto boxes = lab.files.prompts.of_kind(PromptKind::Critical);
    QCOMPARE(int(boxes.size()), critical_boxes);
    if (critical_boxes > 0)
        QCOMPARE(boxes[0].title, QStringLiteral("Export Failed"));
    QCOMPARE(lab.window->statusBar()->currentMessage(), status);
    QVERIFY(std::filesystem::is_directory(lab.files.root() / "saves"));
    QVERIFY(std::filesystem::is_empty(lab.files.root() / "saves"));
}

void DiagnosticsChartTest::error_axis_labels_stay_few_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("low_exponent");
    QTest::addColumn<double>("high_exponent");
    QTest::addColumn<double>("per_label");
    QTest::newRow("a quiet run") << 3e-16 << 8e-14 << -16.0 << -13.0 << 1.0;
    QTest::newRow("one decade") << 2e-10 << 3e-10 << -10.0 << -9.0 << 1.0;
    // After a perturbation the error spans from rounding to order one and more.
    QTest::newRow("perturbed") << 1e-16 << 4.2e2 << -16.0 << 4.0 << 4.0;
    QTest::newRow("everything") << 1e-300 << 1e300 << -360.0 << 360.0 << 120.0;
}

void DiagnosticsChartTest::error_axis_labels_stay_few() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, low_exponent);
    QFETCH(double, high_exponent);
    QFETCH(double, per_label);
    const LogAxisSpan span = log_axis_span(low, high);
    QCOMPARE(span.low_exponent, low_exponent);
    QCOMPARE(span.high_exponent, high_exponent);
    QCOMPARE(span.decades_per_label, per_label);
    // The data lie inside, and at most six steps are labelled (five, and one where whole steps
    // round the ends outwards).
    QVERIFY(std::pow(10.0, span.low_exponent) <= low);
    QVERIFY(std::pow(10.0, span.high_exponent) >= high);
    QVERIFY((span.high_exponent - span.low_exponent) / span.decades_per_label <= 6.0);
}

void DiagnosticsChartTest::error_axis_labels_follow_the_errors() {
    // A run exact to the last bit at first, then errors at the rounding level, then larger ones:
    // after each redraw the error axis reads the decades the errors span (top to bottom), and
    // both error lines are drawn where those labels say, the zeros on the floor.
    struct Stage {
        std::vector<double> energy_errors; // one sample a day each; the momentum error stays 0
        QStringList labels;
    };
    const std::vector<Stage> stages = {
        {{0.0, 0.0}, {"1e+00", "1e-04", "1e-08", "1e-12", "1e-16"}},
        {{1.5e-16, -4e-16}, {"1e-15", "1e-16"}},
        {{9e-13}, {"1e-12", "1e-13", "1e-14", "1e-15", "1e-16"}},
    };
    DiagnosticsSeries series;
    DiagnosticsChartDock dock(series, nullptr);
    dock.resize(900, 520);
    dock.set_gravity_mode(true);
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    QChart& chart = *dock.error_line->chart();
    std::vector<double> energy_errors;
    for (const Stage& stage : stages) {
        for (const double error : stage.energy_errors) {
            DiagnosticsSample sample;
            sample.simulated_seconds = 86400.0 * double(energy_errors.size());
            sample.relative_energy_error = error;
            sample.min_separation_km = 1.5e8;
            series.append(sample);
            energy_errors.push_back(std::abs(error));
        }
        dock.redraw();
        const auto drawn_texts = [&chart] {
            QStringList texts;
            for (const DrawnLabel& label : left_axis_labels(chart))
                texts.append(label.text);
            return texts;
        };
        QTRY_COMPARE(drawn_texts(), stage.labels);

        const std::vector<DrawnLabel> labels = left_axis_labels(chart);
        const double floor = labels.back().value;
        for (QLineSeries* line : {dock.error_line, dock.momentum_line}) {
            QCOMPARE(line->count(), int(energy_errors.size()));
            for (int i = 0; i < line->count(); ++i) {
                const double error = line == dock.error_line ? energy_errors[i] : 0.0;
                QVERIFY2(std::abs(drawn_height(*line, i) -
                                  height_by_labels(labels, error > 0.0 ? error : floor)) < 2.0,
                         qPrintable(line->name()));
            }
        }
    }
}

QTEST_MAIN(DiagnosticsChartTest)
#include "diagnostics_chart_test.moc"
