// The gravity laboratory controller: menu enablement, entering and leaving gravity mode, the
// timer tick, the test perturbation and the diagnostics report. Gravity runs never touch the
// model and never mark the document modified.

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>

#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "ui/window/main_window.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/qt_text.hpp"
#include "universe/physics/relativity/relativity.hpp"
#include "universe/view/gravity_scene_state.hpp"
#include "universe/view/reports.hpp"
#include "universe/view/timeline_text.hpp"

namespace vantorel {

namespace {

QString contact_rule_title(ContactRule rule) {
    return text_of(contact_rule_menu_title(rule));
}

} // namespace

void MainWindow::_update_gravity_actions() {
    if (!gravity_initialize_action_)
        return; // the menu is not built yet
    const bool loaded = system().has_value();
    const bool running = gravity_running();
    gravity_initialize_action_->setEnabled(loaded && !running);
    gravity_start_action_->setEnabled(loaded && !running);
    gravity_pause_action_->setEnabled(running);
    gravity_reset_action_->setEnabled(gravity_initialized());
    gravity_perturb_action_->setEnabled(gravity_initialized());
    gravity_diagnostics_action_->setEnabled(gravity_initialized());
    gravity_export_action_->setEnabled(gravity_initialized());
    save_run_action_->setEnabled(gravity_initialized());
    diagnostics_chart_->set_gravity_mode(gravity_initialized());
    const Integrator chosen =
        loaded ? integrator_in(system()->physics) : Integrator::velocity_verlet;
    for (std::size_t k = 0; k < gravity_integrator_actions_.size(); ++k) {
        QAction* action = gravity_integrator_actions_[k];
        action->setEnabled(loaded && !running);
        // Set quietly: the check marks follow the document, they are not the user's choice.
        const QSignalBlocker blocker(action);
        action->setChecked(kIntegrators[k] == chosen);
    }
    const bool offered = offers_chaos_indicator(chosen);
    gravity_chaos_action_->setEnabled(loaded && offered);
    gravity_chaos_action_->setToolTip(
        offered ? QStringLiteral("Measures MEGNO ⟨Y⟩ and the Lyapunov time of the run")
                : QStringLiteral("Velocity Verlet does not offer the chaos indicator: choose "
                                 "Yoshida 4th order, IAS15 or Wisdom–Holman."));
    gravity_relativity_action_->setEnabled(loaded && !running);
    // With no system the whole menu is disabled, the sweep and the comparison included.
    for (QObject* holder : gravity_initialize_action_->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            menu->menuAction()->setEnabled(loaded);
    }
    const QSignalBlocker blocker(gravity_relativity_action_);
    gravity_relativity_action_->setChecked(loaded && relativity_is_on(system()->physics));
    const ContactRule rule = loaded ? contact_rule_in(system()->physics) : ContactRule::pause;
    for (std::size_t k = 0; k < gravity_contact_actions_.size(); ++k) {
        QAction* action = gravity_contact_actions_[k];
        action->setEnabled(loaded && !running);
        const QSignalBlocker quiet(action);
        action->setChecked(kContactRules[k] == rule);
    }
}

void MainWindow::_gravity_state_changed(GravitySession::State /*from*/, GravitySession::State to) {
    using State = GravitySession::State;
    if (to == State::designed) {
        bridge_->set_gravity_warning(QString());
        bridge_->set_gravity_mode(false);
        bridge_->clear_gravity_trails();
        bridge_->reset_interaction();
    } else if (to == State::paused) {
        bridge_->reset_interaction();
    }
    diagnostics_chart_->refresh();
    _update_run_timeline();
    _update_gravity_actions();
}

void MainWindow::_gravity_run_started() {
    // The page is in gravity mode before the first state reaches it, and keeps nothing of the
    // run before, running or not.
    bridge_->set_gravity_warning(QString());
    bridge_->clear_gravity_trails();
    bridge_->reset_interaction();
    bridge_->set_gravity_mode(true);
    if (!_send_gravity_state()) {
        // A run the page cannot be shown is no run.
        session_->leave();
        return;
    }
    diagnostics_chart_->refresh();
    _update_run_timeline();
    _update_gravity_actions();
}

void MainWindow::_deactivate_gravity() {
    session_->leave();
}

bool MainWindow::_gravity_initialize() {
    if (!system())
        return false;
    _announce_check_findings();
    return _start_gravity_run([this] { session_->initialize(*system()); });
}

bool MainWindow::_start_gravity_run(const std::function<void()>& initialize) {
    try {
        initialize();
    } catch (const GravityError& error) {
        prompts().warning(this, QStringLiteral("Gravity Initialization Failed"),
                          QString::fromUtf8(error.what()));
        _deactivate_gravity();
        return false;
    } catch (const std::exception& error) {
        prompts().critical(this, QStringLiteral("Gravity Engine Error"),
                           QString::fromUtf8(error.what()));
        _deactivate_gravity();
        return false;
    }
    if (!gravity_initialized())
        return false; // the page could not be given the run
    _show_status(text_of(gravity_initialized_text(gravity())));
    return true;
}

void MainWindow::_gravity_start() {
    if (!gravity_initialized() && !_gravity_initialize())
        return;
    const auto drops = session_->going_on_drops();
    session_->start();
    const QString dropped = _gravity_went_on(drops);
    _show_status(dropped.isEmpty() ? QStringLiteral("Gravitational Simulation running") : dropped);
}

void MainWindow::_gravity_pause() {
    if (!gravity_initialized())
        return;
    if (gravity_running()) {
        session_->pause();
    } else {
        bridge_->reset_interaction();
    }
    _show_gravity_paused();
}

void MainWindow::_show_gravity_paused() {
    _show_status(QStringLiteral("Gravitational Simulation paused at ") +
                 text_of(format_N4(gravity().simulated_seconds() / SECONDS_PER_DAY)) +
                 QStringLiteral(" simulated days"));
}

void MainWindow::_gravity_moment_shown() {
    // The trails drawn so far belong to another stretch of the run.
    bridge_->clear_gravity_trails();
    if (!_send_gravity_state())
        return;
    _update_run_timeline();
    _show_gravity_paused();
}

void MainWindow::_update_run_timeline() {
    const RunRecord& record = session_->record();
    const bool held = gravity_initialized() && !record.empty();
    run_timeline_->setVisible(held);
    if (!held) {
        diagnostics_chart_->set_cursor(std::nullopt);
        return;
    }
    run_timeline_->show_span(record.first_seconds(), record.last_seconds(),
                             session_->shown_seconds());
    run_timeline_->show_keyframe_stride(record.keyframe_stride());
    diagnostics_chart_->set_cursor(session_->rewound() ? std::optional(session_->shown_seconds())
                                                       : std::nullopt);
}

QString MainWindow::_gravity_went_on(const std::optional<GravitySession::DroppedSpan>& drops) {
    _update_run_timeline();
    if (!drops || session_->rewound())
        return {};
    diagnostics_chart_->refresh();
    // A warning from the dropped part of the run no longer holds.
    if (diagnostics_chart_->forget_after(drops->from_seconds))
        bridge_->set_gravity_warning(QString());
    return text_of(went_on_text(drops->from_seconds, drops->dropped_seconds));
}

void MainWindow::_gravity_reset_to_designed() {
    if (!system())
        return;
    // Leaving gravity mode is the same whatever asks for it; only here the designed system is
    // shown again at once. The engine keeps its state until the next initialization.
    _deactivate_gravity();
    _push_system();
    _show_status(QStringLiteral("Returned to Designed Orbit mode"));
}

bool MainWindow::_send_gravity_state() {
    if (!system() || !gravity_initialized())
        return true;
    Json state;
    try {
        state = gravity_scene_state(*system(), gravity(), scale_mode());
    } catch (const std::exception& error) {
        // Stopped before the box opens, so that no tick fails again behind it.
        if (gravity_running())
            _gravity_pause();
        prompts().warning(this, QStringLiteral("Render Payload Failed"),
                          QString::fromUtf8(error.what()));
        return false;
    }
    bridge_->send_gravity_state(state);
    return true;
}

void MainWindow::_gravity_tick() {
    session_->tick();
}

void MainWindow::_gravity_advanced(const GravityDiagnostics& record, bool cap_warning_due) {
    diagnostics_chart_->refresh();
    _update_run_timeline();
    if (!_send_gravity_state())
        return;
    // The run's trust warning matters more than the cap: it stays in the status bar.
    if (cap_warning_due && bridge_->gravity_warning().isEmpty()) {
        _show_status(QStringLiteral("Gravity timestep safety cap active · lower Simulation speed "
                                    "for full requested time progression"));
    }
    for (const MergeRecord& merge : record.merges) {
        diagnostics_chart_->mark_merge(merge.simulated_seconds);
    }
    if (!record.merges.empty()) {
        _show_status(text_of(merge_text(record.merges.back())));
    }
}

void MainWindow::_gravity_contact_paused(const QString& contact) {
    // The touching state is on the page, the run paused and its timer stopped, before the box.
    _show_gravity_paused();
    prompts().warning(this, QStringLiteral("Gravitational Simulation Paused"),
                      contact + QStringLiteral("\n\nThe engine paused before any "
                                               "collision/accretion behavior was invented."));
}

void MainWindow::_gravity_untrusted(const QString& warning) {
    _show_status(QStringLiteral("Warning: ") + warning);
    bridge_->set_gravity_warning(QStringLiteral("Warning: ") + warning);
    diagnostics_chart_->mark_untrusted(gravity().simulated_seconds());
}

void MainWindow::_gravity_failed(const QString& message) {
    // The session has paused the run and stopped its timer before the box opens.
    _show_gravity_paused();
    prompts().critical(this, QStringLiteral("Gravity Engine Error"), message);
}

void MainWindow::_gravity_perturb_selected() {
    const QString title = QStringLiteral("Gravity Perturbation");
    if (!gravity_initialized()) {
        prompts().information(this, title,
                              QStringLiteral("Initialize the Gravitational Simulation first."));
        return;
    }
    const CelestialObject* selected = _selected_object();
    if (!selected) {
        prompts().information(
            this, title, QStringLiteral("Select a massive body in the System Objects tree first."));
        return;
    }
    // Copied: the dialog runs its own event loop, and ticks and page picks go on behind it.
    const std::string object_id = selected->id;
    const QString name = text_of(selected->name);

    const std::optional<double> percent = prompts().number_input(
        this, QStringLiteral("Perturb Selected Body Velocity"),
        QStringLiteral("Multiply ") + name +
            QStringLiteral("'s CURRENT runtime barycentric velocity by (%):"),
        50.0, 0.0, 500.0, 2);
    if (!percent)
        return;

    const double factor = *percent / 100.0;
    const auto drops = session_->going_on_drops();
    try {
        session_->perturb(object_id, factor);
    } catch (const GravityError& error) {
        prompts().warning(this, QStringLiteral("Gravity Perturbation Failed"),
                          QString::fromUtf8(error.what()));
        return;
    }
    // The perturbed run is judged against a new energy reference: the old warning is void.
    bridge_->set_gravity_warning(QString());
    bridge_->clear_gravity_trails();
    if (!_send_gravity_state())
        return;
    const QString dropped = _gravity_went_on(drops);
    _show_status(QStringLiteral("Gravity test perturbation applied: ") + name +
                 QStringLiteral(" velocity × ") + text_of(format_F3(factor)) +
                 QStringLiteral(". Designed orbit unchanged.") +
                 (dropped.isEmpty() ? QString() : QStringLiteral(" ") + dropped));
}

void MainWindow::_gravity_show_diagnostics() {
    const QString title = QStringLiteral("Gravity Diagnostics");
    if (!gravity_initialized()) {
        prompts().information(this, title,
                              QStringLiteral("Initialize the Gravitational Simulation first."));
        return;
    }
    prompts().information(this, title,
                          text_of(gravity_diagnostics_text(gravity(), _selected_object())));
}

void MainWindow::_gravity_choose_contact_rule(ContactRule rule) {
    if (!system() || gravity_running())
        return;
    const QString title = contact_rule_title(rule);
    // A file without the key already pauses: choosing pause there is no change.
    const bool changed = contact_rule_in(system()->physics) != rule &&
                         document_->set_value({"physics", "gravity", "on_contact"},
                                              Json(std::string(contact_rule_key(rule))), title);
    if (!changed) {
        _update_gravity_actions();
        return;
    }
    _show_status(title);
}

void MainWindow::_gravity_choose_integrator(Integrator integrator) {
    if (!system() || gravity_running())
        return;
    const std::string_view key = integrator_key(integrator);
    const std::string_view title = integrator_title(integrator);
    const bool changed =
        document_->set_value({"physics", "gravity", "integrator"}, Json(std::string(key)),
                             QStringLiteral("Integrator ") + text_of(std::string(title)));
    if (!changed) {
        _update_gravity_actions(); // a click on the checked entry leaves it checked
        return;
    }
    _show_status(QStringLiteral("Gravity integrator: ") +
                 text_of(std::string(integrator_title(integrator))));
}

void MainWindow::_gravity_choose_relativity(bool first_post_newtonian) {
    if (!system() || gravity_running()) {
        _update_gravity_actions();
        return;
    }
    const Relativity relativity =
        first_post_newtonian ? Relativity::first_post_newtonian : Relativity::newtonian;
    const QString title = first_post_newtonian ? QStringLiteral("General relativity (1PN)")
                                               : QStringLiteral("Newtonian gravity");
    if (!document_->set_value({"physics", "gravity", "relativity"},
                              Json(std::string(relativity_key(relativity))), title)) {
        _update_gravity_actions();
        return;
    }
    _show_status(QStringLiteral("Gravity: ") + title);
}

} // namespace vantorel
