// "Compare Integrators..." in the window: the dialog fills its chart and table as the runs of its
// worker thread finish, Cancel stops the runs early, closing it mid-run waits for the worker, and
// the entry without a system only says so.

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include "chart_geometry.hpp"
#include "ui/dialogs/compare_integrators_dialog.hpp"
#include "ui/widgets/decade_axis.hpp"
#include "universe/json/file_io.hpp"
#include "window_fixture.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

constexpr int kWaitMs = 120000;

QAction* compare_entry(MainWindow& window) {
    for (QAction* menu_action : window.menuBar()->actions()) {
        if (menu_action->text() != QStringLiteral("Gravitational Simulation"))
            continue;
        for (QAction* action : menu_action->menu()->actions()) {
            if (action->text() == QStringLiteral("Compare Integrators..."))
                return action;
        }
    }
    return nullptr;
}

std::size_t ladder_size(Integrator integrator) {
    return integrator == Integrator::ias15 ? std::size(kPrecisionEpsilons)
                                           : std::size(kPrecisionStepFactors);
}

std::size_t all_runs() {
    std::size_t all = 0;
    for (const Integrator integrator : kIntegrators)
        all += ladder_size(integrator);
    return all;
}

// Every run the dialog was handed is a point of its integrator's line, in the order it finished.
void verify_chart_matches_runs(const CompareIntegratorsDialog& dialog) {
    for (const Integrator integrator : kIntegrators) {
        QList<QPointF> expected;
        for (const PrecisionRun& run : dialog.runs()) {
            if (run.integrator == integrator)
                expected.append(QPointF(decade_position(run.cpu_seconds),
                                        decade_position(run.max_relative_energy_error)));
        }
        QCOMPARE(dialog.series_of(integrator)->points(), expected);
    }
    QCOMPARE(dialog.table->rowCount(), static_cast<int>(dialog.runs().size()));
    // Each point is drawn where the axes' labels say it is.
    QChart& chart = *dialog.series_of(kIntegrators[0])->chart();
    QTRY_VERIFY(left_axis_labels(chart).size() >= 2);
    const std::vector<DrawnLabel> labels = left_axis_labels(chart);
    for (const Integrator integrator : kIntegrators) {
        QLineSeries* line = dialog.series_of(integrator);
        QVERIFY(line->chart()->plotArea().height() > 100);
        QVERIFY2(largest_drawing_offset(*line) < 1.0, qPrintable(line->name()));
        int point = 0;
        for (const PrecisionRun& run : dialog.runs()) {
            if (run.integrator != integrator)
                continue;
            QVERIFY2(std::abs(drawn_height(*line, point) -
                              height_by_labels(labels, run.max_relative_energy_error)) < 2.0,
                     qPrintable(line->name()));
            ++point;
        }
    }
}

} // namespace

class CompareIntegratorsTest : public QObject {
    Q_OBJECT

private slots:
    void finished_comparison_draws_every_run();
    void cancel_stops_early_and_keeps_the_dialog();
    void window_entry_without_and_with_a_system();
};

void CompareIntegratorsTest::finished_comparison_draws_every_run() {
    CompareIntegratorsDialog dialog(SystemModel::load(fixture_path("gravity/pair.json")));
    dialog.show();
    QCOMPARE(dialog.years->value(), 100.0);
    dialog.years->setValue(0.1);
    dialog.start();
    QVERIFY(dialog.running());
    QCOMPARE(dialog.stop_button->text(), QStringLiteral("Cancel"));
    QVERIFY(!dialog.run_button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kWaitMs);

    for (const Integrator integrator : kIntegrators) {
        QLineSeries* line = dialog.series_of(integrator);
        const std::string_view title = integrator_title(integrator);
        QCOMPARE(line->name(), QString::fromUtf8(title.data(), qsizetype(title.size())));
        QCOMPARE(static_cast<std::size_t>(line->count()), ladder_size(integrator));
    }
    verify_chart_matches_runs(dialog);
    QCOMPARE(dialog.progress->value(), dialog.progress->maximum());
    QCOMPARE(dialog.stop_button->text(), QStringLiteral("Close"));
    QVERIFY(dialog.run_button->isEnabled());
    QCOMPARE(dialog.runs().size(), all_runs());
    QVERIFY2(dialog.status->text().startsWith(QString::fromStdString(std::to_string(all_runs())) +
                                              QStringLiteral(" runs done.")),
             qPrintable(dialog.status->text()));

    // A second comparison starts from an empty chart rather than adding to the first.
    dialog.start();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kWaitMs);
    QCOMPARE(dialog.runs().size(), all_runs());
    verify_chart_matches_runs(dialog);
}

void CompareIntegratorsTest::cancel_stops_early_and_keeps_the_dialog() {
    CompareIntegratorsDialog dialog(SystemModel::load(fixture_path("gravity/pair.json")));
    dialog.show();
    // The runs after the first cost several times what it costs (smaller steps of the costlier
    // integrators), so the comparison is still going when the first run arrives.
    dialog.years->setValue(10.0);
    dialog.start();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.runs().empty(), kWaitMs);
    QTest::mouseClick(dialog.stop_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), kWaitMs);

    QVERIFY(dialog.runs().size() < all_runs());
    verify_chart_matches_runs(dialog);
    QVERIFY2(dialog.status->text().startsWith(QStringLiteral("Cancelled after ")),
             qPrintable(dialog.status->text()));
    QVERIFY(dialog.isVisible()); // Cancel stops the runs, not the dialog
    QVERIFY(dialog.run_button->isEnabled());

    // Closing mid-run waits for the worker: nothing of it is left to touch the dialog.
    dialog.start();
    QVERIFY(dialog.running());
    dialog.reject();
    QVERIFY(!dialog.running());
    QVERIFY(!dialog.isVisible());
    const std::size_t kept = dialog.runs().size();
    QTest::qWait(50);
    QCOMPARE(dialog.runs().size(), kept);
}

void CompareIntegratorsTest::window_entry_without_and_with_a_system() {
    {
        WindowFixture fixture("");
        MainWindow& window = fixture.open();
        QAction* entry = compare_entry(window);
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("No system to compare integrators for"));
        QVERIFY(fixture.prompts.of_kind(PromptKind::Dialog).empty());
    }

    WindowFixture fixture("gravity/pair.json");
    MainWindow& window = fixture.open();
    QVERIFY(window.system());
    bool was_idle = false;
    const QString csv = QString::fromStdString((fixture.root() / "saves" / "table.csv").string());
    std::string saved;
    fixture.prompts.dialog_answers.push_back([&](QDialog& shown) {
        auto* dialog = qobject_cast<CompareIntegratorsDialog*>(&shown);
        // Idle until Run, the years editable; then the table can be saved as CSV.
        was_idle = dialog && !dialog->running() && dialog->years->isEnabled() &&
                   dialog->run_button->isEnabled() && !dialog->save_button->isEnabled();
        if (!dialog)
            return false;
        dialog->years->setValue(0.01);
        dialog->run_button->click();
        QTest::qWaitFor([dialog] { return !dialog->running(); }, kWaitMs);
        fixture.prompts.save_file_answers.push_back(csv);
        dialog->save_button->click();
        saved = read_file_bytes(csv.toStdString());
        return false;
    });
    compare_entry(window)->trigger();
    const std::vector<ShownPrompt> dialogs = fixture.prompts.of_kind(PromptKind::Dialog);
    QCOMPARE(dialogs.size(), std::size_t{1});
    QCOMPARE(dialogs.front().title, QStringLiteral("Compare Integrators"));
    QVERIFY(was_idle);
    QVERIFY2(saved.starts_with("integrator,setting,max_relative_energy_error,cpu_seconds,steps,"
                               "stopped_by\nvelocity_verlet,"),
             saved.c_str());
}

QTEST_MAIN(CompareIntegratorsTest)
#include "compare_integrators_test.moc"
