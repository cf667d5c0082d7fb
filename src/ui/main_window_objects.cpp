// The object commands: add, edit, duplicate and delete, and the common refresh after a change.

#include "ui/main_window.hpp"

namespace vantorel {

void MainWindow::_add_object() {}

void MainWindow::_edit_selected() {}

void MainWindow::_duplicate_selected() {}

void MainWindow::_delete_selected() {}

void MainWindow::_system_modified(const std::optional<std::string>& select_id) {
    if (gravity_initialized) _deactivate_gravity();
    dirty = true;
    _populate_tree(select_id);
    _push_system();
    _update_title();
    if (select_id) bridge->focus(QString::fromStdString(*select_id));
}

} // namespace vantorel
