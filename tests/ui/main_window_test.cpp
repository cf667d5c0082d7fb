// The main window frame and its documents: menus, title, close handling, start-up, New, Open,
// Save, Save As and the reference folder.

#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include "bridge_recorder.hpp"
#include "ui/file_paths.hpp"
#include "ui/page/renderer_view.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/widgets/object_tree_filter.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "ui/window/window_geometry.hpp"
#include "universe/view/details_report.hpp"
#include "window_fixture.hpp"
#include "window_probes.hpp"

using namespace vantorel;
using namespace vantorel::testing;

// Qt's own record of every signal emitted (the hook behind QtTest's -vs option). Declared here
// because Qt ships it in a private header.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int index, void** argv);
    using EndCallback = void (*)(QObject* caller, int index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

QString entry_line(QAction* action) {
    if (action->isSeparator())
        return QStringLiteral("----");
    QString line = action->text();
    const QString shortcut = action->shortcut().toString(QKeySequence::PortableText);
    if (!shortcut.isEmpty())
        line += QStringLiteral(" | ") + shortcut;
    if (action->isCheckable())
        line += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    return line;
}

QMenu* menu_titled(MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QAction* entry(MainWindow& window, const QString& menu, const QString& text) {
    for (QAction* action : menu_titled(window, menu)->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Signals of the window's value widgets and toggles, by "Class::signal".
QStringList g_widget_signals;

// The callback numbers signals only, base class first, as they stand among the methods.
QMetaMethod signal_at(const QMetaObject* meta, int signal_index) {
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal && signal_index-- == 0) {
            return meta->method(i);
        }
    }
    return {};
}

void record_widget_signal(QObject* caller, int signal_index, void**) {
    if (!qobject_cast<QComboBox*>(caller) && !qobject_cast<QDoubleSpinBox*>(caller) &&
        !qobject_cast<QAction*>(caller)) {
        return;
    }
    const QMetaMethod method = signal_at(caller->metaObject(), signal_index);
    g_widget_signals << QString::fromLatin1(caller->metaObject()->className()) +
                            QStringLiteral("::") + QString::fromLatin1(method.name());
}

// Sends a close request the way the window manager does and reports whether it was accepted.
bool request_close(MainWindow& window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void first_size_fits_the_screen_data();
    void first_size_fits_the_screen();
    void chart_takes_room_from_the_view();
    void view_keys_act_in_tree_never_in_filter();
    void integrator_entries_are_one_choice();
    void separators_in_names_show_as_spaces();
    void long_names_keep_the_panel_within_its_width_data();
    void long_names_keep_the_panel_within_its_width();
    void menu_table_data();
    void menu_table();
    void gravity_entries_disabled_without_document();
    void view_entries_reach_the_bridge();
    void rendering_quality_menu();
    void about_box();
    void frame_layout();
    void construction_emits_no_widget_signal();
    void title_follows_dirty_flag();
    void close_requests_data();
    void close_requests();
    void exit_asks_like_close_button();
    void startup_load_failure();
    void new_system();
    void new_system_cancelled_data();
    void new_system_cancelled();
    void open_system();
    void open_cancelled_keeps_changes();
    void open_failure_keeps_document();
    void open_unknown_scale_mode_keeps_box();
    void save_from_reference_folder_opens_save_as();
    void save_as_extension_data();
    void save_as_extension();
    void save_as_added_extension_reaches_existing_file();
    void save_after_save_as_writes_without_dialog();
    void save_as_into_reference_folder();
    void save_as_without_writable_saves_folder_data();
    void save_as_without_writable_saves_folder();
    void save_failure_keeps_state();
    void reference_path_data();
    void reference_path();
    void safe_filename_data();
    void safe_filename();
    void status_message_survives_the_menus();
    void details_follow_the_new_document_data();
    void details_follow_the_new_document();
};

void MainWindowTest::menu_table_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("File") << "File"
                          << QStringList{"New System... | Ctrl+N",
                                         "Open System... | Ctrl+O",
                                         "Open Recent",
                                         "Import Orbits...",
                                         "----",
                                         "Save | Ctrl+S",
                                         "Save System As... | Ctrl+Shift+S",
                                         "----",
                                         "Open Run...",
                                         "Save Run As...",
                                         "----",
                                         "Export Image...",
                                         "Export Video...",
                                         "----",
                                         "Exit | Ctrl+Q"};
    QTest::newRow("Edit") << "Edit" << QStringList{"Undo | Ctrl+Z", "Redo | Ctrl+Shift+Z"};
    QTest::newRow("Vantorel") << "Vantorel" << QStringList{"Add Object...",
                                                           "Edit Selected...",
                                                           "Duplicate Selected | Ctrl+D",
                                                           "Delete Selected | Del",
                                                           "----",
                                                           "Check System..."};
    QTest::newRow("Gravitational Simulation")
        << "Gravitational Simulation"
        << QStringList{"Initialize from Designed Orbits | Ctrl+I",
                       "----",
                       "Start Gravity Simulation | Space",
                       "Pause Gravity Simulation | Space",
                       "----",
                       "Return to Designed Orbits | Ctrl+Shift+I",
                       "Double Simulation Speed | ]",
                       "Halve Simulation Speed | [",
                       "----",
                       "Perturb Selected Body Velocity...",
                       "Diagnostics...",
                       "Export Diagnostics...",
                       "Stability Sweep...",
                       "----",
                       "Velocity Verlet [x]",
                       "Yoshida 4th order [ ]",
                       "IAS15 (adaptive) [ ]",
                       "Wisdom–Holman (planetary) [ ]",
                       "----",
                       "General Relativity (1PN) [ ]",
                       "Chaos indicator (MEGNO) [ ]",
                       "----",
                       "On Contact: Pause [x]",
                       "On Contact: Merge [ ]",
                       "----",
                       "Compare Integrators..."};
    QTest::newRow("View") << "View"
                          << QStringList{"Show Orbital Lines [x]",
                                         "Show Gravity Trails [x]",
                                         "Show Diagnostics Chart [x]",
                                         "Rendering Quality",
                                         "----",
                                         "Follow Selected | F",
                                         "Reset Camera Controls",
                                         "Reload Renderer"};
    QTest::newRow("Help") << "Help" << QStringList{"Keyboard Shortcuts | F1", "About"};
}

void MainWindowTest::menu_table() {
    QFETCH(QString, menu);
    QFETCH(QStringList, entries);
    WindowFixture fixture;
    MainWindow& window = fixture.open();

    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles,
             QStringList({"File", "Edit", "Vantorel", "Gravitational Simulation", "View", "Help"}));

    QMenu* found = menu_titled(window, menu);
    QVERIFY(found);
    QVERIFY(found->menuAction()->isEnabled()); // with a system, every menu
    QStringList lines;
    for (QAction* action : found->actions()) {
        lines << entry_line(action);
        QVERIFY2(!action->text().contains('&'), qPrintable(action->text()));
    }
    QCOMPARE(lines, entries);
}

void MainWindowTest::gravity_entries_disabled_without_document() {
    WindowFixture fixture("");
    MainWindow& window = fixture.open();
    // The whole menu is disabled, the comparison and the sweep included.
    QVERIFY(!menu_titled(window, "Gravitational Simulation")->menuAction()->isEnabled());
    for (QAction* action : menu_titled(window, "Gravitational Simulation")->actions()) {
        // The comparison and the sweep answer for themselves in the status bar when there is
        // no system, so they stay enabled.
        const bool always_enabled = action->text() == "Compare Integrators..." ||
                                    action->text() == "Stability Sweep..." ||
                                    action->text().endsWith(QStringLiteral("Simulation Speed"));
        if (!action->isSeparator())
            QVERIFY2(action->isEnabled() == always_enabled, qPrintable(action->text()));
    }
    // Every other entry stays enabled, but Save Run As, which is enabled while a run is held.
    for (const char* menu : {"File", "Vantorel", "View", "Help"}) {
        for (QAction* action : menu_titled(window, menu)->actions()) {
            const bool needs_a_run = action->text() == "Save Run As...";
            QVERIFY2(action->isEnabled() != needs_a_run, qPrintable(action->text()));
        }
    }
}

void MainWindowTest::view_entries_reach_the_bridge() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    window.bridge()->renderer_ready();
    BridgeRecorder recorder(*window.bridge());
    entry(window, "View", "Show Orbital Lines")->trigger();
    entry(window, "View", "Show Gravity Trails")->trigger();
    entry(window, "View", "Reset Camera Controls")->trigger();
    QCOMPARE(recorder.lines,
             QStringList({"orbitLinesVisibleChanged false", "gravityTrailsVisibleChanged false",
                          "interactionResetRequested"}));
    entry(window, "View", "Reload Renderer")->trigger();
    QVERIFY(!window.bridge()->ready());
    QCOMPARE(recorder.lines.size(), 3); // a reload itself says nothing to the page
}

void MainWindowTest::rendering_quality_menu() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    QMenu* quality = entry(window, "View", "Rendering Quality")->menu();
    QVERIFY(quality);
    const auto lines = [&quality] {
        QStringList result;
        for (QAction* action : quality->actions())
            result << entry_line(action);
        return result;
    };
    QCOMPARE(lines(), QStringList({"Automatic [x]", "Full [ ]", "Light [ ]"}));
    // The page tells what it chose on its own; a name it cannot mean changes nothing.
    window.bridge()->report_automatic_quality(QStringLiteral("light"));
    window.bridge()->report_automatic_quality(QStringLiteral("automatic"));
    window.bridge()->report_automatic_quality(QStringLiteral("ultra"));
    QCOMPARE(lines(), QStringList({"Automatic (Light) [x]", "Full [ ]", "Light [ ]"}));

    window.bridge()->renderer_ready();
    BridgeRecorder recorder(*window.bridge());
    quality->actions().at(1)->trigger();
    QCOMPARE(lines(), QStringList({"Automatic (Light) [ ]", "Full [x]", "Light [ ]"}));
    quality->actions().at(0)->trigger();
    QCOMPARE(recorder.lines,
             QStringList({"renderQualityChanged full", "renderQualityChanged automatic"}));
    QCOMPARE(window.bridge()->render_quality(), QStringLiteral("automatic"));

    // The choice outlives the window; a value edited by hand into nonsense is not taken.
    const auto reopened_quality = [&fixture] {
        fixture.window.reset();
        fixture.open();
        return fixture.window->bridge()->render_quality();
    };
    quality->actions().at(2)->trigger();
    QCOMPARE(reopened_quality(), QStringLiteral("light"));
    quality = entry(*fixture.window, "View", "Rendering Quality")->menu();
    QCOMPARE(lines(), QStringList({"Automatic [ ]", "Full [ ]", "Light [x]"}));
    QSettings().setValue(QStringLiteral("render_quality"), QStringLiteral("ultra"));
    QCOMPARE(reopened_quality(), QStringLiteral("automatic"));
}

void MainWindowTest::about_box() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    entry(window, "Help", "About")->trigger();
    const auto about = fixture.prompts.of_kind(PromptKind::About);
    QCOMPARE(about.size(), std::size_t(1));
    QCOMPARE(about[0].title, QStringLiteral("Vantorel"));
    const QStringList paragraphs = about[0].text.split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.size(), 3);
    QCOMPARE(paragraphs[0], QStringLiteral("Vantorel 0.2.6"));
    QVERIFY(paragraphs[1].contains("Qt") && paragraphs[1].contains("Three.js"));
    QVERIFY(paragraphs[1].endsWith(
        "framework for constructing and exploring finite, multi-scale universes."));
    QCOMPARE(paragraphs[2],
             QStringLiteral("0.2.6 is a gravity integration/debug pass: exclusive gravity position "
                            "authority, visible runtime gravity trails, deliberate selected-body "
                            "velocity perturbation, per-body runtime diagnostics, and renderer "
                            "interaction-state recovery."));
}

void MainWindowTest::frame_layout() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    // The designed size, within the screen (the offscreen screen is smaller).
    QCOMPARE(window.size(), initial_window_size(window.screen()->availableGeometry().size()));
    QCOMPARE(window.tree()->headerItem()->text(0), QStringLiteral("System Objects"));
    QCOMPARE(window.details_title()->objectName(), QStringLiteral("detailsTitle"));
    QVERIFY(window.findChild<QLabel*>("appHeading"));
    QVERIFY(window.details()->wordWrap());
    QVERIFY(window.details()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QStringList modes;
    for (int i = 0; i < window.scale_combo()->count(); ++i)
        modes << window.scale_combo()->itemText(i);
    QCOMPARE(modes, QStringList({"astronomical", "educational", "compact", "true_scale"}));
    QCOMPARE(window.speed()->value(), 1.0);
    QCOMPARE(window.speed()->minimum(), 0.0);
    QCOMPARE(window.speed()->maximum(), 10000.0);
    QCOMPARE(window.speed()->decimals(), 2);
    QCOMPARE(window.speed()->text(), QStringLiteral("1.00×"));
    QVERIFY(window.follow_button()->isCheckable() && !window.follow_button()->isChecked());
    QCOMPARE(window.follow_button()->text(), QStringLiteral("Follow Selected"));

    // Only the renderer view grows with the window; the panel stays within 330-470 px.
    auto* splitter = qobject_cast<QSplitter*>(window.centralWidget());
    QVERIFY(splitter);
    QCOMPARE(splitter->count(), 2);
    // The 3D view with the run's timeline below it.
    QCOMPARE(window.web()->parentWidget(), splitter->widget(1));
    QCOMPARE(window.run_timeline()->parentWidget(), splitter->widget(1));
    QWidget* panel = splitter->widget(0);
    QCOMPARE(panel->minimumWidth(), 330);
    QCOMPARE(panel->maximumWidth(), 470);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1500, 900);
    QCoreApplication::processEvents();
    const int panel_width = panel->width();
    window.resize(1900, 900);
    QTRY_COMPARE(window.web()->width() > 0, true);
    QCOMPARE(panel->width(), panel_width);
}

void MainWindowTest::construction_emits_no_widget_signal() {
    WindowFixture fixture("window/compact.json");
    QSignalSpyCallbackSet callbacks{record_widget_signal, nullptr, nullptr, nullptr};
    g_widget_signals.clear();
    qt_register_signal_spy_callbacks(&callbacks);
    MainWindow& window = fixture.open();
    qt_register_signal_spy_callbacks(nullptr);
    // Loading selected "compact" with the box's signals blocked.
    QCOMPARE(window.scale_combo()->currentText(), QStringLiteral("compact"));
    QStringList value_signals;
    for (const QString& signal : g_widget_signals) {
        if (signal.endsWith("::currentTextChanged") || signal.endsWith("::currentIndexChanged") ||
            signal.endsWith("::valueChanged") || signal.endsWith("::textChanged") ||
            signal.endsWith("::toggled")) {
            value_signals << signal;
        }
    }
    QCOMPARE(value_signals, QStringList());
}

void MainWindowTest::title_follows_dirty_flag() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Tiny System"));
    fixture.prompts.text_answers.push_back(QStringLiteral("Orion"));
    window._new_system();
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Orion *"));
    fixture.prompts.save_file_answers.push_back(
        to_qstring(fixture.root() / "saves" / "orion.json"));
    window._save_system();
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Orion"));
}

void MainWindowTest::close_requests_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("questions");
    QTest::newRow("unchanged closes without a question") << false << QList<bool>{} << true << 0;
    QTest::newRow("changed, Yes closes") << true << QList<bool>{true} << true << 1;
    QTest::newRow("changed, No stays open") << true << QList<bool>{false} << false << 1;
    QTest::newRow("changed, Escape stays open") << true << QList<bool>{} << false << 1;
}

void MainWindowTest::close_requests() {
    QFETCH(bool, modified);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, accepted);
    QFETCH(int, questions);
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    if (modified) {
        fixture.prompts.text_answers.push_back(QStringLiteral("Orion"));
        window._new_system();
    }
    for (bool answer : answers)
        fixture.prompts.yes_no_answers.push_back(answer);
    QCOMPARE(request_close(window), accepted);

    const auto asked = fixture.prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(int(asked.size()), questions);
    if (questions) {
        QCOMPARE(asked[0].title, QStringLiteral("Unsaved Universe"));
        QCOMPARE(asked[0].text,
                 QStringLiteral("This system has unsaved changes. Continue and exit Vantorel?"));
        QCOMPARE(asked[0].icon, QMessageBox::Question);
        QVERIFY(!asked[0].default_yes);
    }
    if (modified) {
        QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Orion"));
        QVERIFY(window.dirty());
    }
}

void MainWindowTest::exit_asks_like_close_button() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    fixture.prompts.text_answers.push_back(QStringLiteral("Orion"));
    window._new_system();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fixture.prompts.yes_no_answers.push_back(false);
    entry(window, "File", "Exit")->trigger();
    QVERIFY(window.isVisible());
    fixture.prompts.yes_no_answers.push_back(true);
    entry(window, "File", "Exit")->trigger();
    QVERIFY(!window.isVisible());
    const auto asked = fixture.prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(asked.size(), std::size_t(2));
    QCOMPARE(asked[1].text,
             QStringLiteral("This system has unsaved changes. Continue and exit Vantorel?"));
}

void MainWindowTest::startup_load_failure() {
    WindowFixture fixture("window/broken.json");
    MainWindow& window = fixture.open();
    const auto critical = fixture.prompts.of_kind(PromptKind::Critical);
    QCOMPARE(critical.size(), std::size_t(1));
    QCOMPARE(critical[0].title, QStringLiteral("System Load Failed"));
    QVERIFY(!critical[0].text.isEmpty());
    QVERIFY(!critical[0].parent_shown); // shown before the window

    QVERIFY(!window.system());
    QCOMPARE(window.tree()->topLevelItemCount(), 0);
    QCOMPARE(window.windowTitle(), QString());
    QCOMPARE(window.scale_combo()->currentText(), QStringLiteral("astronomical"));
    for (QAction* action : {window.gravity_initialize_action(), window.gravity_start_action(),
                            window.gravity_pause_action(), window.gravity_reset_action(),
                            window.gravity_perturb_action(), window.gravity_diagnostics_action()}) {
        QVERIFY(!action->isEnabled());
    }
    // Commands that need a document do nothing.
    window._save_system();
    window._save_system_as();
    QCOMPARE(fixture.prompts.shown.size(), std::size_t(1));
    QVERIFY(window.bridge()->pending_payload().isEmpty());
}

void MainWindowTest::new_system() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    window.scale_combo()->setCurrentText(QStringLiteral("compact"));
    window.bridge()->renderer_ready();
    BridgeRecorder recorder(*window.bridge());
    fixture.prompts.text_answers.push_back(QStringLiteral("  Orion Arm  "));
    window._new_system();

    const auto asked = fixture.prompts.of_kind(PromptKind::TextInput);
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].title, QStringLiteral("New System"));
    QCOMPARE(asked[0].text, QStringLiteral("System name:"));
    QCOMPARE(asked[0].initial_text, QStringLiteral("Untitled System"));
    QCOMPARE(fixture.prompts.of_kind(PromptKind::YesNo).size(), std::size_t(0));

    QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Orion Arm"));
    QVERIFY(window.system()->objects.empty());
    QVERIFY(!window.system_path());
    QVERIFY(window.dirty());
    QCOMPARE(window.tree()->topLevelItemCount(), 0);
    QVERIFY(window.object_items().empty());
    QCOMPARE(window.scale_combo()->currentText(), QStringLiteral("astronomical"));
    QCOMPARE(window.details_title()->text(), QStringLiteral("Empty system"));
    QCOMPARE(
        window.details()->text(),
        QStringLiteral("Use + Add Object to create the first star, planet, moon, or black hole."));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Created Orion Arm"));
    QVERIFY(window.gravity_initialize_action()->isEnabled());
    QVERIFY(window.gravity_start_action()->isEnabled());
    // Gravity left first, then exactly one payload for the new document, in the box's mode.
    QCOMPARE(recorder.names(), QStringList({"gravityModeChanged", "gravityTrailsClearRequested",
                                            "interactionResetRequested", "systemChanged"}));
    QVERIFY(recorder.lines.last().contains("\"scale_mode\": \"astronomical\""));
}

void MainWindowTest::new_system_cancelled_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QList<bool>>("discard_answers");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<int>("name_dialogs");
    QTest::newRow("name dialog cancelled")
        << false << QList<bool>{} << std::optional<QString>() << 1;
    QTest::newRow("blank name") << false << QList<bool>{} << std::optional<QString>("  \t ") << 1;
    QTest::newRow("changes kept") << true << QList<bool>{false} << std::optional<QString>("X") << 0;
}

void MainWindowTest::new_system_cancelled() {
    QFETCH(bool, modified);
    QFETCH(QList<bool>, discard_answers);
    QFETCH(std::optional<QString>, name);
    QFETCH(int, name_dialogs);
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    if (modified)
        make_unsaved_change(window);
    for (bool answer : discard_answers)
        fixture.prompts.yes_no_answers.push_back(answer);
    fixture.prompts.text_answers.push_back(name);
    const QString status = window.statusBar()->currentMessage();
    window._new_system();
    QCOMPARE(int(fixture.prompts.of_kind(PromptKind::TextInput).size()), name_dialogs);
    if (modified) {
        QCOMPARE(
            fixture.prompts.of_kind(PromptKind::YesNo)[0].text,
            QStringLiteral("This system has unsaved changes. Continue and create a new system?"));
    }
    QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Tiny System"));
    QCOMPARE(window.dirty(), modified);
    QCOMPARE(window.tree()->topLevelItemCount(), 1);
    QCOMPARE(window.statusBar()->currentMessage(), status);
}

void MainWindowTest::open_system() {
    WindowFixture fixture;
    const auto compact = fixture.add_file("window/compact.json", "systems/compact.json");
    MainWindow& window = fixture.open();
    window.bridge()->renderer_ready();
    BridgeRecorder recorder(*window.bridge());
    fixture.prompts.open_file_answers.push_back(to_qstring(compact));
    entry(window, "File", "Open System...")->trigger();

    const auto dialogs = fixture.prompts.of_kind(PromptKind::OpenFile);
    QCOMPARE(dialogs.size(), std::size_t(1));
    QCOMPARE(dialogs[0].title, QStringLiteral("Open System"));
    QCOMPARE(dialogs[0].dir, to_qstring(fixture.root() / "systems"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("Universe Systems (*.json)"));

    QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Compact System"));
    QCOMPARE(*window.system_path(), compact);
    QVERIFY(!window.dirty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Compact System"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Loaded Compact System"));
    QCOMPARE(window.scale_combo()->currentText(), QStringLiteral("compact"));
    QCOMPARE(window.tree()->topLevelItemCount(), 1);
    // The box changed with its signals blocked: one payload, built for the file's mode.
    QCOMPARE(recorder.names().count("systemChanged"), 1);
    QVERIFY(recorder.lines.last().contains("\"scale_mode\": \"compact\""));
}

void MainWindowTest::open_cancelled_keeps_changes() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    fixture.prompts.text_answers.push_back(QStringLiteral("Orion"));
    window._new_system();
    fixture.prompts.yes_no_answers.push_back(true);
    window._open_system();
    QCOMPARE(fixture.prompts.of_kind(PromptKind::YesNo)[0].text,
             QStringLiteral("This system has unsaved changes. Continue and open another system?"));
    QCOMPARE(fixture.prompts.of_kind(PromptKind::OpenFile).size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Orion"));
    QVERIFY(window.dirty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Orion *"));
}

void MainWindowTest::open_failure_keeps_document() {
    WindowFixture fixture;
    const auto broken = fixture.add_file("window/missing_id.json", "systems/missing_id.json");
    MainWindow& window = fixture.open();
    make_unsaved_change(window);
    window._update_title();
    window.tree()->setCurrentItem(window.object_items().at("earth"));
    window.follow_button()->click();
    QVERIFY(window.follow_enabled());
    window.bridge()->renderer_ready();
    const QString payload = window.bridge()->pending_payload();
    BridgeRecorder recorder(*window.bridge());

    fixture.prompts.yes_no_answers.push_back(true);
    fixture.prompts.open_file_answers.push_back(to_qstring(broken));
    window._open_system();

    const auto critical = fixture.prompts.of_kind(PromptKind::Critical);
    QCOMPARE(critical.size(), std::size_t(1));
    QCOMPARE(critical[0].title, QStringLiteral("System Load Failed"));
    QCOMPARE(QString::fromStdString(window.system()->name), QStringLiteral("Tiny System"));
    QCOMPARE(*window.system_path(), fixture.root() / "systems" / "solar_system.json");
    QVERIFY(window.dirty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Tiny System *"));
    QCOMPARE(window.object_items().size(), std::size_t(4));
    QCOMPARE(window.bridge()->pending_payload(), payload);
    // Gravity left and follow released before the read, whatever its outcome.
    QVERIFY(!window.follow_enabled());
    QVERIFY(!window.follow_button()->isChecked());
    QCOMPARE(recorder.lines, QStringList({"gravityModeChanged false", "gravityTrailsClearRequested",
                                          "interactionResetRequested", "followRequested  false"}));
}

void MainWindowTest::open_unknown_scale_mode_keeps_box() {
    WindowFixture fixture;
    const auto odd = fixture.add_file("window/unknown_mode.json", "systems/odd.json");
    MainWindow& window = fixture.open();
    window.scale_combo()->setCurrentText(QStringLiteral("educational"));
    window._load_system(odd);
    QCOMPARE(window.scale_combo()->currentText(), QStringLiteral("educational"));
    QVERIFY(window.system()->display["scale_mode"] == "hyperbolic");
    QVERIFY(window.bridge()->pending_payload().contains("\"scale_mode\": \"educational\""));
}

void MainWindowTest::save_from_reference_folder_opens_save_as() {
    WindowFixture fixture;
    const auto reference = fixture.root() / "systems" / "solar_system.json";
    const std::string before = file_bytes(reference);
    MainWindow& window = fixture.open();
    make_unsaved_change(window);
    entry(window, "File", "Save")->trigger();
    const auto dialogs = fixture.prompts.of_kind(PromptKind::SaveFile);
    QCOMPARE(dialogs.size(), std::size_t(1));
    QCOMPARE(dialogs[0].title, QStringLiteral("Save System As"));
    QCOMPARE(dialogs[0].dir, to_qstring(fixture.root() / "saves" / "Tiny_System.json"));
    QCOMPARE(dialogs[0].filter, QStringLiteral("Universe Systems (*.json)"));
    // Cancelled: nothing written, nothing changed.
    QCOMPARE(file_bytes(reference), before);
    QVERIFY(window.dirty());
    QCOMPARE(*window.system_path(), reference);
}

void MainWindowTest::save_as_extension_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("other extension replaced") << "orion.txt"
                                              << "orion.json";
    QTest::newRow("no extension") << "orion"
                                  << "orion.json";
    QTest::newRow("upper-case kept") << "orion.JSON"
                                     << "orion.JSON";
    QTest::newRow("last extension only") << "my.system"
                                         << "my.json";
    QTest::newRow("json kept") << "orion.json"
                               << "orion.json";
    QTest::newRow("two extensions") << "orion.json.bak"
                                    << "orion.json.json";
}

void MainWindowTest::save_as_extension() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    make_unsaved_change(window);
    const auto saves = fixture.root() / "saves";
    fixture.prompts.save_file_answers.push_back(to_qstring(saves / to_path(chosen)));
    window._save_system_as();

    const auto target = saves / to_path(written);
    QVERIFY(std::filesystem::exists(target));
    QCOMPARE(*window.system_path(), target);
    QVERIFY(!window.dirty());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saved ") + to_qstring(target));
    if (chosen != written)
        QVERIFY(!std::filesystem::exists(saves / to_path(chosen)));
    QVERIFY(SystemModel::load(target).to_dict() == window.system()->to_dict());
}

void MainWindowTest::save_as_without_writable_saves_folder_data() {
    QTest::addColumn<QString>("saves_is");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("read-only folder") << "read-only";
}

void MainWindowTest::save_as_without_writable_saves_folder() {
    QFETCH(QString, saves_is);
    // The user's data folder of a test run, not of the person running it.
    QStandardPaths::setTestModeEnabled(true);
    WindowFixture fixture;
    const auto own = fixture.root() / "saves";
    std::filesystem::remove(own);
    if (saves_is == QStringLiteral("file")) {
        std::ofstream(own) << "not a folder";
    } else if (saves_is == QStringLiteral("read-only")) {
        if (geteuid() == 0)
            QSKIP("root may write into any folder");
        std::filesystem::create_directory(own);
        std::filesystem::permissions(own, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
    }
    const auto user_saves =
        to_path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                QStringLiteral("/saves"));
    const auto target = user_saves / "Tiny_System.json";
    std::filesystem::remove(target);

    MainWindow& window = fixture.open();
    QStringList status_log;
    connect(window.statusBar(), &QStatusBar::messageChanged,
            [&status_log](const QString& message) { status_log << message; });
    fixture.prompts.save_file_answers.push_back(to_qstring(target));
    window._save_system_as();

    const auto dialogs = fixture.prompts.of_kind(PromptKind::SaveFile);
    QCOMPARE(dialogs.size(), std::size_t(1));
    QCOMPARE(dialogs[0].dir, to_qstring(target));
    QVERIFY2(status_log.contains(
                 QStringLiteral("The program's saves folder is not writable; saving in ") +
                 to_qstring(user_saves)),
             qPrintable(status_log.join(QStringLiteral(" | "))));
    QVERIFY(std::filesystem::exists(target));
    QCOMPARE(*window.system_path(), target);
    QVERIFY(!window.dirty());
    std::filesystem::remove(target);
}

void MainWindowTest::save_as_added_extension_reaches_existing_file() {
    WindowFixture fixture;
    const auto existing = fixture.add_file("window/compact.json", "saves/orion.json");
    const std::string before = file_bytes(existing);
    MainWindow& window = fixture.open();
    make_unsaved_change(window);
    // Keep the other file: answer No.
    fixture.prompts.save_file_answers.push_back(to_qstring(fixture.root() / "saves" / "orion"));
    fixture.prompts.yes_no_answers.push_back(false);
    window._save_system_as();
    const auto asked = fixture.prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].text,
             QStringLiteral("orion.json already exists.\nDo you want to replace it?"));
    QVERIFY(!asked[0].default_yes);
    QCOMPARE(file_bytes(existing), before);
    QVERIFY(window.dirty());
    // Replace it: answer Yes.
    fixture.prompts.save_file_answers.push_back(to_qstring(fixture.root() / "saves" / "orion"));
    fixture.prompts.yes_no_answers.push_back(true);
    window._save_system_as();
    QVERIFY(!window.dirty());
    QCOMPARE(SystemModel::load(existing).name, std::string("Tiny System"));
}

void MainWindowTest::save_after_save_as_writes_without_dialog() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    const auto target = fixture.root() / "saves" / "orion.json";
    fixture.prompts.save_file_answers.push_back(to_qstring(target));
    window._save_system_as();
    change_behind_the_window(window, [](SystemModel& system) { system.description = "changed"; });
    make_unsaved_change(window);
    window._update_title();
    QVERIFY(window.windowTitle().endsWith(" *"));
    window._save_system();
    QCOMPARE(fixture.prompts.of_kind(PromptKind::SaveFile).size(), std::size_t(1));
    QCOMPARE(SystemModel::load(target).description, std::string("changed"));
    QVERIFY(!window.dirty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantorel 0.2.6 — Tiny System"));
}

void MainWindowTest::save_as_into_reference_folder() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    const auto target = fixture.root() / "systems" / "mine.json";
    fixture.prompts.save_file_answers.push_back(to_qstring(target));
    window._save_system_as();
    QVERIFY(std::filesystem::exists(target));
    QCOMPARE(*window.system_path(), target);
    // From then on plain Save asks again.
    window._save_system();
    QCOMPARE(fixture.prompts.of_kind(PromptKind::SaveFile).size(), std::size_t(2));
}

void MainWindowTest::save_failure_keeps_state() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    const auto good = fixture.root() / "saves" / "good.json";
    fixture.prompts.save_file_answers.push_back(to_qstring(good));
    window._save_system_as();
    make_unsaved_change(window);
    window._update_title();
    fixture.prompts.save_file_answers.push_back(
        to_qstring(fixture.root() / "missing_folder" / "bad.json"));
    window._save_system_as();
    const auto critical = fixture.prompts.of_kind(PromptKind::Critical);
    QCOMPARE(critical.size(), std::size_t(1));
    QCOMPARE(critical[0].title, QStringLiteral("Save Failed"));
    QVERIFY(!critical[0].text.isEmpty());
    QCOMPARE(*window.system_path(), good);
    QVERIFY(window.dirty());
    QVERIFY(window.windowTitle().endsWith(" *"));

    // Plain Save onto a path that became a folder fails the same way.
    std::filesystem::remove(good);
    std::filesystem::create_directory(good);
    window._save_system();
    QCOMPARE(fixture.prompts.of_kind(PromptKind::Critical).size(), std::size_t(2));
    QVERIFY(window.dirty());
}

void MainWindowTest::reference_path_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("reference");
    QTest::newRow("start-up file") << "systems/solar_system.json" << true;
    QTest::newRow("not yet existing file") << "systems/new.json" << true;
    QTest::newRow("sub-folder") << "systems/more/deep/x.json" << true;
    QTest::newRow("saves") << "saves/x.json" << false;
    QTest::newRow("dot-dot out") << "systems/../saves/x.json" << false;
    QTest::newRow("dot-dot in") << "saves/../systems/x.json" << true;
    QTest::newRow("look-alike folder") << "systems2/x.json" << false;
    QTest::newRow("the folder itself") << "systems" << false;
    QTest::newRow("link into systems") << "saves/link/x.json" << true;
}

void MainWindowTest::reference_path() {
    QFETCH(QString, relative);
    QFETCH(bool, reference);
    WindowFixture fixture;
    std::filesystem::create_directory_symlink(fixture.root() / "systems",
                                              fixture.root() / "saves" / "link");
    MainWindow& window = fixture.open();
    QCOMPARE(window._is_reference_path(fixture.root() / to_path(relative)), reference);
}

void MainWindowTest::safe_filename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("blank") << "Solar System"
                           << "Solar_System";
    QTest::newRow("runs kept") << "Alpha/Beta: 2"
                               << "Alpha_Beta__2";
    QTest::newRow("accented letter") << "Théa"
                                     << "Théa";
    QTest::newRow("superscript digit") << "Orbit²"
                                       << "Orbit²";
    QTest::newRow("punctuation only") << "?!*"
                                      << "universe_system";
    QTest::newRow("empty") << ""
                           << "universe_system";
    QTest::newRow("trimmed") << "  Untitled System \t"
                             << "Untitled_System";
    QTest::newRow("hyphens kept at the ends") << "-a b-"
                                              << "-a_b-";
    QTest::newRow("underscores stripped") << "__a__"
                                          << "a";
    QTest::newRow("case kept") << "MiXeD"
                               << "MiXeD";
    QTest::newRow("symbol outside the BMP") << "a\U0001F680b"
                                            << "a_b";
    QTest::newRow("letter outside the BMP") << "\U0001D400x"
                                            << "\U0001D400x";
    QTest::newRow("path separators") << "../etc/passwd"
                                     << "etc_passwd";
}

void MainWindowTest::safe_filename() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(MainWindow::_safe_filename(name), safe);
}

// Qt shows the (empty) status tip of every menu entry the pointer passes over, which used to
// erase the last message.
void MainWindowTest::status_message_survives_the_menus() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString message = QStringLiteral("Loaded Tiny System");
    QCOMPARE(window.statusBar()->currentMessage(), message);

    QMenuBar* bar = window.menuBar();
    for (QAction* title : bar->actions()) {
        QTest::mouseMove(bar, bar->actionGeometry(title).center());
        QCOMPARE(window.statusBar()->currentMessage(), message);
    }
    QAction* file_title = bar->actions().first();
    QMenu* file_menu = file_title->menu();
    bar->setActiveAction(file_title);
    QTRY_VERIFY(file_menu->isVisible());
    for (QAction* action : file_menu->actions()) {
        if (action->isSeparator() || !action->isEnabled())
            continue; // Save Run As without a run
        QTest::mouseMove(file_menu, file_menu->actionGeometry(action).center());
        file_menu->setActiveAction(action);
        QCOMPARE(file_menu->activeAction(), action);
        QCOMPARE(window.statusBar()->currentMessage(), message);
    }
    file_menu->hide();
    QTRY_VERIFY(!file_menu->isVisible());
    QCOMPARE(window.statusBar()->currentMessage(), message);

    // The next message still replaces it.
    window._show_status(QStringLiteral("Next"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Next"));
}

void MainWindowTest::details_follow_the_new_document_data() {
    QTest::addColumn<QString>("selected");       // in the start-up system; empty: none
    QTest::addColumn<bool>("deleted_first");     // the panel says what was deleted
    QTest::addColumn<QString>("opened");         // fixture opened next
    QTest::addColumn<QString>("still_selected"); // empty: the panel shows no selection
    QTest::newRow("object absent from the new system") << "earth" << false << "window/compact.json"
                                                       << "";
    // A loaded system starts with nothing selected, also when it has the same identifier.
    QTest::newRow("identifier present in the new system") << "sun" << false << "window/compact.json"
                                                          << "";
    QTest::newRow("same file again") << "luna" << false << "window/tiny.json"
                                     << "";
    QTest::newRow("after a delete") << "mars" << true << "window/tiny.json"
                                    << "";
}

void MainWindowTest::details_follow_the_new_document() {
    QFETCH(QString, selected);
    QFETCH(bool, deleted_first);
    QFETCH(QString, opened);
    QFETCH(QString, still_selected);
    WindowFixture fixture;
    const auto next = fixture.add_file(opened.toStdString(), "saves/next.json");
    MainWindow& window = fixture.open();
    window.tree()->setCurrentItem(window.object_items().at(selected.toStdString()));
    if (deleted_first) {
        fixture.prompts.yes_no_answers.push_back(true);
        window._delete_selected();
        fixture.prompts.yes_no_answers.push_back(true); // discard the deletion
    }
    const QString old_body = window.details()->text();
    fixture.prompts.open_file_answers.push_back(to_qstring(next));
    window._open_system();
    QCOMPARE(*window.system_path(), next);

    if (still_selected.isEmpty()) {
        QVERIFY(window.tree()->selectedItems().isEmpty());
        QCOMPARE(window.details_title()->text(), QStringLiteral("No object selected"));
        QCOMPARE(window.details()->text(),
                 QStringLiteral("Select a celestial object to inspect it."));
        return;
    }
    const CelestialObject* obj = window._selected_object();
    QVERIFY(obj);
    QCOMPARE(QString::fromStdString(obj->id), still_selected);
    // The text describes the object of the new document.
    const DetailsText expected = object_details(*obj, *window.system());
    QCOMPARE(window.details_title()->text(), QString::fromStdString(expected.title));
    QCOMPARE(window.details()->text(), QString::fromStdString(expected.body));
    if (opened != QStringLiteral("window/tiny.json"))
        QVERIFY(window.details()->text() != old_body);
}

void MainWindowTest::first_size_fits_the_screen_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    QTest::newRow("room to spare") << QSize(1920, 1050) << QSize(1500, 900);
    QTest::newRow("1600 x 1000") << QSize(1600, 970) << QSize(1500, 900);
    QTest::newRow("1280 x 720") << QSize(1280, 690) << QSize(1280, 690);
    QTest::newRow("no screen") << QSize() << QSize(1500, 900);
}

void MainWindowTest::first_size_fits_the_screen() {
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QCOMPARE(initial_window_size(available), size);
}

void MainWindowTest::chart_takes_room_from_the_view() {
    WindowFixture fixture("gravity/pair.json");
    MainWindow& window = fixture.open();
    window.resize(1280, 660); // a 1280 x 720 screen less its panel and the title bar
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();

    QVERIFY(window._gravity_initialize());
    QVERIFY(window.diagnostics_chart()->isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QCOMPARE(window.size(), before);
    QVERIFY(window.tree()->height() >= 180);
    QVERIFY(window.statusBar()->geometry().bottom() < window.height());
}

void MainWindowTest::view_keys_act_in_tree_never_in_filter() {
    WindowFixture fixture("window/history.json");
    MainWindow& window = fixture.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // In the filter box the keys are text.
    window.tree_filter()->setFocus();
    QTest::keyClicks(window.tree_filter(), "f ");
    QCOMPARE(window.tree_filter()->text(), QStringLiteral("f "));
    QVERIFY(!window.gravity_initialized());
    QVERIFY(!window.follow_enabled());
    window.tree_filter()->clear();

    select(window, "mars");
    window.tree()->setFocus();
    QTest::keyClick(window.tree(), Qt::Key_Space);
    QVERIFY(window.gravity_running());
    QTest::keyClick(window.tree(), Qt::Key_Space);
    QVERIFY(window.gravity_initialized());
    QVERIFY(!window.gravity_running());

    QTest::keyClick(window.tree(), Qt::Key_F);
    QVERIFY(window.follow_enabled());
    QTest::keyClick(window.tree(), Qt::Key_F);
    QVERIFY(!window.follow_enabled());

    QTest::keyClick(window.tree(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(selected_id(window), QStringLiteral("mars_copy"));

    fixture.prompts.yes_no_answers.push_back(true);
    QTest::keyClick(window.tree(), Qt::Key_Delete);
    const auto asked = fixture.prompts.of_kind(PromptKind::YesNo);
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].title, QStringLiteral("Delete Celestial Object"));
    QVERIFY(!window.object_items().count("mars_copy"));

    // Exit asks about the unsaved changes first.
    fixture.prompts.yes_no_answers.push_back(false);
    QTest::keyClick(window.tree(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(fixture.prompts.of_kind(PromptKind::YesNo).size(), std::size_t(2));
    QVERIFY(window.isVisible());

    // ] and [ double and halve the speed.
    const double speed = window.speed()->value();
    QTest::keyClick(window.tree(), Qt::Key_BracketRight);
    QCOMPARE(window.speed()->value(), 2.0 * speed);
    QTest::keyClick(window.tree(), Qt::Key_BracketLeft);
    QCOMPARE(window.speed()->value(), speed);

    // Ctrl+Shift+I returns to the designed orbits, Ctrl+I initializes, from anywhere.
    QTest::keyClick(window.tree_filter(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!window.gravity_initialized());
    QTest::keyClick(window.tree_filter(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window.gravity_initialized());

    // F1 lists the keys; tabs bring every command to one column.
    QTest::keyClick(window.tree(), Qt::Key_F1);
    const ShownPrompt& list = fixture.prompts.shown.back();
    QCOMPARE(list.title, QStringLiteral("Keyboard Shortcuts"));
    QMessageBox probe; // the list is measured in the font of a box's text
    QLabel* label = probe.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    label->ensurePolished();
    const QFontMetrics metrics = label->fontMetrics();
    std::set<int> columns;
    for (const auto& [key, what] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Ctrl+O", "Open System..."},
             {"Ctrl+I", "Initialize from Designed Orbits"},
             {"Ctrl+Shift+I", "Return to Designed Orbits"},
             {"F1", "Keyboard Shortcuts"},
             {"Space", "Start or pause"},
             {"Del", "Delete Selected"},
             {"Ctrl+D", "Duplicate Selected"},
             {"F", "Follow Selected"},
             {"]", "Double Simulation Speed"},
             {"[", "Halve Simulation Speed"},
             {",", "One recorded tick back on the run's timeline"},
             {".", "One recorded tick forward on the run's timeline"},
             {"Ctrl+Q", "Exit"}}) {
        const QRegularExpression row(
            QStringLiteral("^") + QRegularExpression::escape(QLatin1String(key)) +
                QStringLiteral("(\\t+)") + QRegularExpression::escape(QLatin1String(what)),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = row.match(list.text);
        QVERIFY2(match.hasMatch(), key);
        // The tab stop (80 px apart) each command starts at.
        columns.insert(metrics.horizontalAdvance(QLatin1String(key)) / 80 +
                       int(match.captured(1).size()));
    }
    QCOMPARE(columns.size(), std::size_t(1));
}

void MainWindowTest::integrator_entries_are_one_choice() {
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    const QActionGroup* group = window.gravity_integrator_actions().front()->actionGroup();
    QVERIFY(group);
    QVERIFY(group->isExclusive());
    for (const QAction* action : window.gravity_integrator_actions())
        QCOMPARE(action->actionGroup(), group);
}

void MainWindowTest::separators_in_names_show_as_spaces() {
    WindowFixture fixture("window/history.json");
    MainWindow& window = fixture.open();
    const QString two_lines = QStringLiteral("Red\u2028Planet\u2029Four");
    select(window, "mars");
    fixture.prompts.dialog_answers.push_back(
        press_ok([&](ObjectEditorDialog& editor) { editor.name_edit->setText(two_lines); }));
    window._edit_selected();

    QVERIFY(window.object_items().at("mars")->text(0).endsWith(QStringLiteral("Red Planet Four")));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Updated Red Planet Four"));
    QCOMPARE(window.undo_action()->text(), QStringLiteral("Undo Edit Red Planet Four"));
    // The document keeps the name as typed, and so does the details panel.
    QCOMPARE(QString::fromStdString(window.system()->object_by_id("mars")->name), two_lines);
    QVERIFY(window.details_title()->text().contains(two_lines));

    fixture.prompts.yes_no_answers.push_back(true);
    fixture.prompts.text_answers.push_back(QStringLiteral("Orion\u2028Arm"));
    window._new_system();
    QVERIFY(window.windowTitle().contains(QStringLiteral("Orion Arm *")));
}

void MainWindowTest::long_names_keep_the_panel_within_its_width_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("words") << QStringLiteral(
        "67P/Churyumov-Gerasimenko, the comet of the lander, as its orbit was in January 2022");
    QTest::newRow("one long word") << QString(90, QLatin1Char('W'));
}

// A title wider than the panel used to widen the panel's contents past its scroll area, cutting
// off the buttons and the details on the right.
void MainWindowTest::long_names_keep_the_panel_within_its_width() {
    QFETCH(QString, name);
    WindowFixture fixture("window/history.json");
    MainWindow& window = fixture.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1500, 900);
    select(window, "mars");
    fixture.prompts.dialog_answers.push_back(
        press_ok([&](ObjectEditorDialog& editor) { editor.name_edit->setText(name); }));
    window._edit_selected();
    QVERIFY(window.details_title()->text().contains(name));
    // The panel's layout runs from the event loop.
    QTest::qWait(50);

    auto* scroller =
        qobject_cast<QScrollArea*>(qobject_cast<QSplitter*>(window.centralWidget())->widget(0));
    QVERIFY(scroller);
    QVERIFY2(scroller->widget()->width() <= scroller->viewport()->width(),
             qPrintable(QString::number(scroller->widget()->width()) + QStringLiteral(" > ") +
                        QString::number(scroller->viewport()->width())));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
