#include "ui/window/main_window.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebChannel>

#include "ui/display_text.hpp"
#include "ui/export/window_export.hpp"
#include "ui/file_paths.hpp"
#include "ui/page/renderer_view.hpp"
#include "ui/save_folder.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/widgets/object_tree_filter.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "ui/widgets/system_file_drops.hpp"
#include "ui/window/event_loop_watchdog.hpp"
#include "ui/window/recent_files.hpp"
#include "ui/window/window_geometry.hpp"
#include "universe/model/qt_text.hpp"

namespace vantorel {

namespace {

double steady_seconds() {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What an export needs of the window, read when the export is chosen.
ExportContext export_context(MainWindow& window) {
    ExportContext context;
    context.parent = &window;
    context.prompts = &window.prompts();
    context.bridge = window.bridge();
    context.system = window.system() ? &*window.system() : nullptr;
    context.gravity = window.gravity_initialized() ? &window.gravity() : nullptr;
    context.record = window.gravity_initialized() ? &window.session().record() : nullptr;
    context.scale_mode = window.scale_mode();
    context.view_size = {std::max(window.web()->width(), 1), std::max(window.web()->height(), 1)};
    context.speed = window.speed()->value();
    context.start_folder = save_folder_for(window.project_root()).path;
    context.suggested_name =
        window.system() ? MainWindow::_safe_filename(QString::fromStdString(window.system()->name))
                        : QStringLiteral("view");
    context.show_status = [&window](const QString& message) { window._show_status(message); };
    return context;
}

// Menus and menu bars send their entries' status tips to the window whenever the pointer moves
// over them, and the window would show each, an empty tip erasing the status bar. No entry has a
// tip, and messages stay until the next one replaces them, so the tips are dropped.
class StatusTipFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::StatusTip || QObject::eventFilter(watched, event);
    }
};

constexpr int kPanelMinWidth = 330;
constexpr int kPanelMaxWidth = 470;
// About eight rows of the object tree, whatever else the window shows.
constexpr int kTreeMinHeight = 180;

} // namespace

MainWindow::MainWindow(std::filesystem::path root, Prompts* prompts, MonotonicClock monotonic_clock)
    : project_root_(std::move(root)),
      owned_prompts_(prompts ? nullptr : std::make_unique<QtPrompts>()),
      prompts_(prompts ? prompts : owned_prompts_.get()),
      monotonic_clock_(monotonic_clock ? std::move(monotonic_clock)
                                       : MonotonicClock(steady_seconds)) {
    document_ = new SystemDocument(this);
    connect(document_, &SystemDocument::changed, this, &MainWindow::_document_changed);
    connect(document_, &SystemDocument::modifiedChanged, this, &MainWindow::_update_title);
    connect(document_, &SystemDocument::scaleModeChanged, this, &MainWindow::_scale_changed);
    session_ = new GravitySession(monotonic_clock_, this);
    connect(session_, &GravitySession::stateChanged, this, &MainWindow::_gravity_state_changed);
    connect(session_, &GravitySession::runStarted, this, &MainWindow::_gravity_run_started);
    connect(session_, &GravitySession::advanced, this, &MainWindow::_gravity_advanced);
    connect(session_, &GravitySession::contactPaused, this, &MainWindow::_gravity_contact_paused);
    connect(session_, &GravitySession::failed, this, &MainWindow::_gravity_failed);
    connect(session_, &GravitySession::untrusted, this, &MainWindow::_gravity_untrusted);

    // The docks take their room from the 3D view, never by growing the window: the left panel
    // scrolls rather than push the window past the screen.
    resize(initial_window_size(screen() ? screen()->availableGeometry().size() : QSize()));
    const std::filesystem::path icon = project_root_ / "assets" / "images" / "icon.png";
    std::error_code no_icon;
    if (std::filesystem::is_regular_file(icon, no_icon))
        setWindowIcon(QIcon(to_qstring(icon)));

    bridge_ = new RendererBridge(this);
    web_ = new RendererView(project_root_, this);
    channel_ = new QWebChannel(web_->page());
    channel_->registerObject(QStringLiteral("universeBridge"), bridge_);
    web_->page()->setWebChannel(channel_);

    // The run's timeline sits below the 3D view, hidden until a run is held.
    auto* view_pane = new QWidget(this);
    auto* view_column = new QVBoxLayout(view_pane);
    view_column->setContentsMargins(0, 0, 0, 0);
    view_column->setSpacing(0);
    view_column->addWidget(web_, 1);
    run_timeline_ = new RunTimeline(view_pane);
    run_timeline_->hide();
    view_column->addWidget(run_timeline_);
    connect(run_timeline_, &RunTimeline::momentChosen, session_, &GravitySession::go_to);
    connect(run_timeline_, &RunTimeline::stepChosen, session_, &GravitySession::step);
    connect(session_, &GravitySession::shownMomentChanged, this,
            &MainWindow::_gravity_moment_shown);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(_build_left_panel());
    splitter->addWidget(view_pane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    new SystemFileDrops(
        this, web_, [this](const std::filesystem::path& path) { _open_dropped(path); },
        [this](const QString& message) { _show_status(message); });

    installEventFilter(new StatusTipFilter(this));
    _show_status(QStringLiteral("Starting Vantorel..."));
    check_note_ = new QPushButton(this);
    check_note_->setObjectName(QStringLiteral("checkNote"));
    check_note_->setFlat(true);
    check_note_->hide();
    connect(check_note_, &QPushButton::clicked, this, &MainWindow::_check_system);
    statusBar()->addPermanentWidget(check_note_);
    // Real time, not the laboratory's clock: tests move that one by hand.
    stall_watch_ = new EventLoopWatchdog(steady_seconds, this);
    connect(stall_watch_, &EventLoopWatchdog::stalled, this, &MainWindow::_event_loop_stalled);
    connect(bridge_, &RendererBridge::rendererMessage, this, &MainWindow::_show_status);
    connect(bridge_, &RendererBridge::selectionChanged, this, &MainWindow::_renderer_selected);

    _build_diagnostics_chart();
    recent_files_ = std::make_unique<RecentFiles>();
    _build_menus();
    _build_view_keys();
    _load_system(project_root_ / "systems" / "solar_system.json");
    _reload_renderer();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::_build_left_panel() {
    // The panel scrolls when the window is shorter than all it holds.
    auto* scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setMinimumWidth(kPanelMinWidth);
    scroller->setMaximumWidth(kPanelMaxWidth);
    auto* panel = new QWidget(scroller);

    tree_ = new QTreeWidget(panel);
    tree_->setMinimumHeight(kTreeMinHeight);
    tree_->setColumnCount(1);
    tree_->setHeaderLabel(QStringLiteral("System Objects"));
    tree_filter_ = new ObjectTreeFilter(
        tree_, [this] { return system() ? &*system() : nullptr; }, panel);

    details_title_ = new QLabel(panel);
    details_title_->setObjectName(QStringLiteral("detailsTitle"));
    // Names and descriptions come from system files: shown as they are, never as markup.
    details_title_->setTextFormat(Qt::PlainText);
    // A long name (an imported comet's) wraps, or is cut, within the panel instead of widening it.
    details_title_->setWordWrap(true);
    details_title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    details_ = new QLabel(panel);
    details_->setTextFormat(Qt::PlainText);
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _show_no_selection();

    // The value widgets get their initial items and values with their signals blocked, and are
    // connected only afterwards: building the window emits no value change.
    scale_combo_ = new QComboBox(panel);
    {
        const QSignalBlocker blocker(scale_combo_);
        for (const std::string_view mode : SCALE_MODES) {
            scale_combo_->addItem(text_of(mode));
        }
        scale_combo_->setCurrentIndex(0);
    }

    speed_ = new QDoubleSpinBox(panel);
    {
        const QSignalBlocker blocker(speed_);
        // The shown number reads "1.00×" whatever the user's locale.
        speed_->setLocale(QLocale::c());
        speed_->setRange(0.0, 10000.0);
        speed_->setDecimals(2);
        speed_->setValue(1.0);
        speed_->setSuffix(QStringLiteral("×"));
    }

    follow_button_ = new QPushButton(QStringLiteral("Follow Selected"), panel);
    follow_button_->setCheckable(true);
    follow_button_->setChecked(false);

    auto* add_button = new QPushButton(QStringLiteral("+ Add Object"), panel);
    auto* edit_button = new QPushButton(QStringLiteral("Edit Selected"), panel);
    auto* duplicate_button = new QPushButton(QStringLiteral("Duplicate"), panel);
    auto* delete_button = new QPushButton(QStringLiteral("Delete"), panel);
    auto* reload_button = new QPushButton(QStringLiteral("Reload Renderer"), panel);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::_tree_selection_changed);
    connect(scale_combo_, &QComboBox::currentTextChanged, document_,
            [this](const QString& mode) { document_->set_scale_mode_quietly(mode.toStdString()); });
    connect(speed_, &QDoubleSpinBox::valueChanged, bridge_, &RendererBridge::set_speed);
    session_->set_speed(speed_->value());
    connect(speed_, &QDoubleSpinBox::valueChanged, session_, &GravitySession::set_speed);
    connect(follow_button_, &QPushButton::toggled, this, &MainWindow::_toggle_follow_selected);
    connect(reload_button, &QPushButton::clicked, this, &MainWindow::_reload_renderer);
    connect(add_button, &QPushButton::clicked, this, &MainWindow::_add_object);
    connect(edit_button, &QPushButton::clicked, this, &MainWindow::_edit_selected);
    connect(duplicate_button, &QPushButton::clicked, this, &MainWindow::_duplicate_selected);
    connect(delete_button, &QPushButton::clicked, this, &MainWindow::_delete_selected);

    auto* heading = new QLabel(QStringLiteral("VANTOREL"), panel);
    heading->setObjectName(QStringLiteral("appHeading"));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Display scale"), scale_combo_);
    form->addRow(QStringLiteral("Simulation speed"), speed_);

    auto* buttons = new QGroupBox(QStringLiteral("VANTOREL"), panel);
    auto* grid = new QGridLayout(buttons);
    grid->addWidget(add_button, 0, 0);
    grid->addWidget(edit_button, 0, 1);
    grid->addWidget(duplicate_button, 1, 0);
    grid->addWidget(delete_button, 1, 1);

    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->addWidget(tree_filter_);
    layout->addWidget(tree_, 1);
    layout->addWidget(details_title_);
    layout->addWidget(details_);
    layout->addWidget(follow_button_);
    layout->addWidget(reload_button);
    scroller->setWidget(panel);
    // The panel shows the window's own background, as it did before it could scroll: neither
    // the scroll area's viewport nor the panel paints one of its own.
    scroller->viewport()->setAutoFillBackground(false);
    panel->setAutoFillBackground(false);
    return scroller;
}

namespace {

// A menu entry without a mnemonic: the texts carry no "&".
template <typename Receiver, typename Handler>
QAction* add_entry(QMenu* menu, const QString& text, Receiver* receiver, Handler handler,
                   const char* shortcut = nullptr) {
    QAction* action = menu->addAction(text);
    if (shortcut) {
        action->setShortcut(
            QKeySequence::fromString(QString::fromLatin1(shortcut), QKeySequence::PortableText));
    }
    QObject::connect(action, &QAction::triggered, receiver, handler);
    return action;
}

QAction* add_toggle(QMenu* menu, const QString& text, RendererBridge* bridge,
                    void (RendererBridge::*handler)(bool)) {
    QAction* action = menu->addAction(text);
    {
        // Checked before it is connected, quietly: building the menu toggles nothing.
        const QSignalBlocker blocker(action);
        action->setCheckable(true);
        action->setChecked(true);
    }
    QObject::connect(action, &QAction::toggled, bridge, handler);
    return action;
}

} // namespace

void MainWindow::_build_menus() {
    QMenuBar* bar = menuBar();

    QMenu* file_menu = bar->addMenu(QStringLiteral("File"));
    add_entry(file_menu, QStringLiteral("New System..."), this, &MainWindow::_new_system, "Ctrl+N");
    add_entry(file_menu, QStringLiteral("Open System..."), this, &MainWindow::_open_system,
              "Ctrl+O");
    recent_menu_ = file_menu->addMenu(QStringLiteral("Open Recent"));
    connect(recent_menu_, &QMenu::aboutToShow, this, &MainWindow::_fill_recent_menu);
    _fill_recent_menu();
    add_entry(file_menu, QStringLiteral("Import Orbits..."), this, &MainWindow::_import_orbits);
    file_menu->addSeparator();
    add_entry(file_menu, QStringLiteral("Save"), this, &MainWindow::_save_system, "Ctrl+S");
    add_entry(file_menu, QStringLiteral("Save System As..."), this, &MainWindow::_save_system_as,
              "Ctrl+Shift+S");
    file_menu->addSeparator();
    add_entry(file_menu, QStringLiteral("Open Run..."), this, &MainWindow::_open_run);
    save_run_action_ =
        add_entry(file_menu, QStringLiteral("Save Run As..."), this, &MainWindow::_save_run_as);
    file_menu->addSeparator();
    add_entry(file_menu, QStringLiteral("Export Image..."), this,
              [this] { export_image(export_context(*this)); });
    add_entry(file_menu, QStringLiteral("Export Video..."), this,
              [this] { export_video(export_context(*this)); });
    file_menu->addSeparator();
    add_entry(file_menu, QStringLiteral("Exit"), this, &QWidget::close);

    _build_edit_menu();

    QMenu* objects_menu = bar->addMenu(QStringLiteral("Vantorel"));
    add_entry(objects_menu, QStringLiteral("Add Object..."), this, &MainWindow::_add_object);
    add_entry(objects_menu, QStringLiteral("Edit Selected..."), this, &MainWindow::_edit_selected);
    add_entry(objects_menu, QStringLiteral("Duplicate Selected"), this,
              &MainWindow::_duplicate_selected);
    add_entry(objects_menu, QStringLiteral("Delete Selected"), this, &MainWindow::_delete_selected);
    objects_menu->addSeparator();
    add_entry(objects_menu, QStringLiteral("Check System..."), this, &MainWindow::_check_system);

    QMenu* gravity_menu = bar->addMenu(QStringLiteral("Gravitational Simulation"));
    gravity_initialize_action_ =
        add_entry(gravity_menu, QStringLiteral("Initialize from Designed Orbits"), this,
                  &MainWindow::_gravity_initialize, "Ctrl+I");
    gravity_menu->addSeparator();
    gravity_start_action_ = add_entry(gravity_menu, QStringLiteral("Start Gravity Simulation"),
                                      this, &MainWindow::_gravity_start);
    gravity_pause_action_ = add_entry(gravity_menu, QStringLiteral("Pause Gravity Simulation"),
                                      this, &MainWindow::_gravity_pause);
    gravity_menu->addSeparator();
    gravity_reset_action_ =
        add_entry(gravity_menu, QStringLiteral("Return to Designed Orbits"), this,
                  &MainWindow::_gravity_reset_to_designed, "Ctrl+Shift+I");
    add_entry(gravity_menu, QStringLiteral("Double Simulation Speed"), this,
              &MainWindow::_double_speed);
    add_entry(gravity_menu, QStringLiteral("Halve Simulation Speed"), this,
              &MainWindow::_halve_speed);
    gravity_menu->addSeparator();
    gravity_perturb_action_ =
        add_entry(gravity_menu, QStringLiteral("Perturb Selected Body Velocity..."), this,
                  &MainWindow::_gravity_perturb_selected);
    gravity_diagnostics_action_ = add_entry(gravity_menu, QStringLiteral("Diagnostics..."), this,
                                            &MainWindow::_gravity_show_diagnostics);
    gravity_export_action_ = add_entry(gravity_menu, QStringLiteral("Export Diagnostics..."), this,
                                       &MainWindow::_gravity_export_diagnostics);
    add_entry(gravity_menu, QStringLiteral("Stability Sweep..."), this,
              &MainWindow::_stability_sweep);
    gravity_menu->addSeparator();
    // One integrator at a time: the entries show as a choice.
    auto* integrator_group = new QActionGroup(gravity_menu);
    for (const Integrator integrator : kIntegrators) {
        const std::string_view title = integrator_title(integrator);
        QAction* action = gravity_menu->addAction(text_of(title));
        action->setCheckable(true);
        integrator_group->addAction(action);
        QObject::connect(action, &QAction::triggered, this,
                         [this, integrator] { _gravity_choose_integrator(integrator); });
        gravity_integrator_actions_.push_back(action);
    }
    gravity_menu->addSeparator();
    gravity_relativity_action_ =
        gravity_menu->addAction(QStringLiteral("General Relativity (1PN)"));
    gravity_relativity_action_->setCheckable(true);
    QObject::connect(gravity_relativity_action_, &QAction::triggered, this,
                     &MainWindow::_gravity_choose_relativity);
    gravity_chaos_action_ = gravity_menu->addAction(QStringLiteral("Chaos indicator (MEGNO)"));
    gravity_chaos_action_->setCheckable(true);
    QObject::connect(gravity_chaos_action_, &QAction::toggled, this, [this](bool on) {
        const auto drops = session_->going_on_drops();
        session_->set_chaos_indicator(on);
        // The record starts again where the switch was made.
        if (const QString dropped = _gravity_went_on(drops); !dropped.isEmpty())
            _show_status(dropped);
    });
    // The entry says why it is disabled.
    gravity_menu->setToolTipsVisible(true);
    gravity_menu->addSeparator();
    // What a contact does: one rule at a time, a step of the document's history.
    auto* contact_group = new QActionGroup(gravity_menu);
    for (const ContactRule rule : kContactRules) {
        const std::string_view title = contact_rule_menu_title(rule);
        QAction* action = gravity_menu->addAction(text_of(title));
        action->setCheckable(true);
        contact_group->addAction(action);
        QObject::connect(action, &QAction::triggered, this,
                         [this, rule] { _gravity_choose_contact_rule(rule); });
        gravity_contact_actions_.push_back(action);
    }
    gravity_menu->addSeparator();
    add_entry(gravity_menu, QStringLiteral("Compare Integrators..."), this,
              &MainWindow::_compare_integrators);
    _update_gravity_actions();

    QMenu* view_menu = bar->addMenu(QStringLiteral("View"));
    orbit_lines_action_ = add_toggle(view_menu, QStringLiteral("Show Orbital Lines"), bridge_,
                                     &RendererBridge::set_orbit_lines_visible);
    gravity_trails_action_ = add_toggle(view_menu, QStringLiteral("Show Gravity Trails"), bridge_,
                                        &RendererBridge::set_gravity_trails_visible);
    view_menu->addAction(diagnostics_chart_->show_action());
    _build_quality_menu(view_menu);
    view_menu->addSeparator();
    add_entry(view_menu, QStringLiteral("Follow Selected"), this, &MainWindow::_toggle_follow_key);
    add_entry(view_menu, QStringLiteral("Reset Camera Controls"), bridge_,
              &RendererBridge::reset_interaction);
    add_entry(view_menu, QStringLiteral("Reload Renderer"), this, &MainWindow::_reload_renderer);

    QMenu* help_menu = bar->addMenu(QStringLiteral("Help"));
    add_entry(help_menu, QStringLiteral("Keyboard Shortcuts"), this,
              &MainWindow::_show_keyboard_shortcuts, "F1");
    add_entry(help_menu, QStringLiteral("About"), this, &MainWindow::_about);
}

void MainWindow::_show_status(const QString& message) {
    // No time-out: each message stays until the next replaces it.
    statusBar()->showMessage(one_line(message));
}

void MainWindow::_update_title() {
    if (!system())
        return;
    QString title = QStringLiteral("Vantorel ") + QLatin1String(VERSION) + QStringLiteral(" — ") +
                    one_line(QString::fromStdString(system()->name));
    if (dirty())
        title += QStringLiteral(" *");
    setWindowTitle(title);
}

bool MainWindow::_confirm_discard_changes(const QString& action) {
    if (!dirty())
        return true;
    return prompts().ask_yes_no(
        this, QMessageBox::Question, QStringLiteral("Unsaved Universe"),
        QStringLiteral("This system has unsaved changes. Continue and %1?").arg(action),
        /*default_yes=*/false);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_confirm_discard_changes(QStringLiteral("exit Vantorel"))) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::_about() {
    prompts().about(
        this, QStringLiteral("Vantorel"),
        QStringLiteral("Vantorel ") + QLatin1String(VERSION) +
            QStringLiteral("\n\n"
                           "Vantorel is a local Qt and Three.js framework for constructing and "
                           "exploring finite, multi-scale universes.\n\n") +
            QLatin1String(VERSION) +
            QStringLiteral(" is a gravity integration/debug pass: exclusive gravity position "
                           "authority, visible runtime gravity trails, deliberate selected-body "
                           "velocity perturbation, per-body runtime diagnostics, and renderer "
                           "interaction-state recovery."));
}

} // namespace vantorel
