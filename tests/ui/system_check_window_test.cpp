// The system check in the window: the findings dialog from the Vantorel menu, choosing a finding
// to select its object, and the question before a gravity run of a system with errors.

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "bridge_recorder.hpp"
#include "ui/system_check_dialog.hpp"
#include "window_fixture.hpp"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QAction* menu_entry(MainWindow& window, const QString& menu, const QString& entry) {
    for (QAction* menu_action : window.menuBar()->actions()) {
        if (menu_action->text() != menu || !menu_action->menu())
            continue;
        for (QAction* action : menu_action->menu()->actions()) {
            if (action->text() == entry)
                return action;
        }
    }
    return nullptr;
}

QString selected_id(const MainWindow& window) {
    const QTreeWidgetItem* item = window.tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

} // namespace

class SystemCheckWindowTest : public QObject {
    Q_OBJECT

private slots:
    void dialog_lists_findings_and_selects_their_objects();
    void dialog_of_a_clean_system();
    void gravity_asks_when_the_check_finds_errors_data();
    void gravity_asks_when_the_check_finds_errors();
};

void SystemCheckWindowTest::dialog_lists_findings_and_selects_their_objects() {
    WindowFixture fixture("check/roche.json");
    MainWindow& window = fixture.open();
    window.bridge->renderer_ready();
    BridgeRecorder recorder(*window.bridge);

    QStringList rows;
    QString summary;
    QString advice;
    QString chosen_in_tree;
    fixture.prompts.dialog_answers.push_back([&](QDialog& dialog) {
        auto* check = qobject_cast<SystemCheckDialog*>(&dialog);
        if (!check)
            return false;
        summary = check->summary->text();
        for (int row = 0; row < check->list->count(); ++row) {
            QListWidgetItem* item = check->list->item(row);
            rows << item->text();
            if (item->icon().isNull())
                rows << QStringLiteral("(no icon)");
        }
        check->list->setCurrentRow(1); // the user clicks the second finding
        advice = check->advice->text();
        chosen_in_tree = selected_id(window);
        return false;
    });

    QAction* entry =
        menu_entry(window, QStringLiteral("Vantorel"), QStringLiteral("Check System..."));
    QVERIFY(entry);
    entry->trigger();

    QCOMPARE(fixture.prompts.of_kind(PromptKind::Dialog).size(), std::size_t(1));
    QCOMPARE(fixture.prompts.of_kind(PromptKind::Dialog).front().title,
             QStringLiteral("System Check"));
    QCOMPARE(rows, QStringList({QStringLiteral("Inside the rigid Roche limit — Crumb\nperiapsis "
                                               "10,000 km; rigid limit 11,429.4 km, fluid limit "
                                               "22,134.6 km"),
                                QStringLiteral("Inside the fluid Roche limit — Shard\nperiapsis "
                                               "20,000 km; rigid limit 11,429.4 km, fluid limit "
                                               "22,134.6 km")}));
    QCOMPARE(summary, QStringLiteral("Errors: 0 · Warnings: 2 · Notes: 0"));
    QVERIFY(advice.startsWith(QStringLiteral("Tides this close")));
    // Chosen while the dialog is open: the tree, the details and the 3D view follow at once.
    QCOMPARE(chosen_in_tree, QStringLiteral("shard"));
    QVERIFY(recorder.lines.contains(QStringLiteral("focusRequested shard")));
    QCOMPARE(window.details_title->text().contains(QStringLiteral("Shard")), true);
}

void SystemCheckWindowTest::dialog_of_a_clean_system() {
    WindowFixture fixture("check/clean.json");
    MainWindow& window = fixture.open();
    int count = -1;
    QString summary;
    fixture.prompts.dialog_answers.push_back([&](QDialog& dialog) {
        auto* check = qobject_cast<SystemCheckDialog*>(&dialog);
        if (!check)
            return false;
        count = check->list->count();
        summary = check->summary->text();
        return false;
    });
    window._check_system();
    QCOMPARE(count, 0);
    QVERIFY(summary.startsWith(QStringLiteral("No findings")));
    QCOMPARE(selected_id(window), QString());
}

void SystemCheckWindowTest::gravity_asks_when_the_check_finds_errors_data() {
    QTest::addColumn<QString>("startup");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("initialized");
    QTest::newRow("errors, run anyway") << "gravity/touching.json" << true << true << true;
    QTest::newRow("errors, declined") << "gravity/touching.json" << false << true << false;
    // Warnings alone do not stand between the user and a run.
    QTest::newRow("warnings only") << "check/roche.json" << false << false << true;
}

void SystemCheckWindowTest::gravity_asks_when_the_check_finds_errors() {
    QFETCH(QString, startup);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, initialized);
    WindowFixture fixture(startup.toStdString());
    MainWindow& window = fixture.open();
    window.bridge->renderer_ready();
    fixture.prompts.yes_no_answers = {answer};
    BridgeRecorder recorder(*window.bridge);

    QCOMPARE(window._gravity_initialize(), initialized);

    const auto questions = fixture.prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(questions.size(), std::size_t(asked));
    if (asked) {
        const ShownPrompt& question = questions.front();
        QCOMPARE(question.title, QStringLiteral("System Check"));
        QCOMPARE(question.icon, QMessageBox::Warning);
        QVERIFY(!question.default_yes);
        QCOMPARE(question.text,
                 QStringLiteral("The system check found errors:\n\n• Bodies overlap at the start "
                                "(anvil)\n\nInitialize the gravity simulation anyway?"));
    }
    QCOMPARE(fixture.prompts.box_count(), int(asked)); // nothing else was shown
    QCOMPARE(window.gravity_initialized, initialized);
    QCOMPARE(recorder.names().contains(QStringLiteral("gravityStateChanged")), initialized);
}

QTEST_MAIN(SystemCheckWindowTest)
#include "system_check_window_test.moc"
