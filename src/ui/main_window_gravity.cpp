// The gravity laboratory controller: menu enablement, leaving gravity mode, the timer tick.

#include <QAction>
#include <QTimer>

#include "ui/main_window.hpp"

namespace vantorel {

void MainWindow::_update_gravity_actions() {
    if (!gravity_initialize_action) return; // the menu is not built yet
    const bool loaded = system.has_value();
    gravity_initialize_action->setEnabled(loaded && !gravity_running);
    gravity_start_action->setEnabled(loaded && !gravity_running);
    gravity_pause_action->setEnabled(gravity_running);
    gravity_reset_action->setEnabled(gravity_initialized);
    gravity_perturb_action->setEnabled(gravity_initialized);
    gravity_diagnostics_action->setEnabled(gravity_initialized);
}

void MainWindow::_deactivate_gravity() {
    gravity_timer->stop();
    gravity_running = false;
    gravity_initialized = false;
    bridge->set_gravity_mode(false);
    bridge->clear_gravity_trails();
    bridge->reset_interaction();
    _update_gravity_actions();
}

bool MainWindow::_gravity_initialize() {
    return false;
}

void MainWindow::_gravity_start() {}

void MainWindow::_gravity_pause() {}

void MainWindow::_gravity_reset_to_designed() {}

void MainWindow::_send_gravity_state() {}

void MainWindow::_gravity_tick() {}

void MainWindow::_gravity_perturb_selected() {}

void MainWindow::_gravity_show_diagnostics() {}

} // namespace vantorel
