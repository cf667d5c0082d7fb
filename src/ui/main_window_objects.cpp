// The object commands: add, edit, duplicate and delete, and the common refresh after a change.

#include <charconv>
#include <cstddef>

#include <QLabel>
#include <QLineEdit>

#include "ui/main_window.hpp"
#include "ui/object_editor_dialog.hpp"

namespace vantorel {

namespace {

QString text_of(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString count_text(std::size_t count) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, count).ptr;
    return QString::fromLatin1(buffer, written - buffer);
}

QString delete_question(const std::string& name, std::size_t descendant_count) {
    QString text = QStringLiteral("Delete ") + text_of(name) + QStringLiteral("?");
    if (descendant_count > 0) {
        text += QStringLiteral("\n\nThis will also delete ") + count_text(descendant_count) +
                QStringLiteral(" child object(s).");
    }
    text += QStringLiteral("\n\nThis cannot be undone unless the system was previously saved.");
    return text;
}

} // namespace

void MainWindow::_add_object() {
    if (!system)
        return;
    const CelestialObject* selected = _selected_object();
    std::optional<std::string> default_parent;
    if (selected)
        default_parent = selected->id;

    ObjectEditorDialog dialog(project_root, *system, prompts(), nullptr, default_parent, this);
    if (!prompts().run_dialog(dialog))
        return;

    const QString name = dialog.name_edit->text().trimmed();
    const std::string id = system->unique_object_id(name.toStdString());
    system->objects.push_back(dialog.result_object(id));
    _system_modified(id);
    _show_status(QStringLiteral("Created ") + name);
}

void MainWindow::_edit_selected() {
    if (!system)
        return;
    const CelestialObject* selected = _selected_object();
    if (!selected) {
        _show_status(QStringLiteral("Select an object to edit"));
        return;
    }
    // The position, not the tree selection, names the record to replace: page picks may move
    // the selection while the editor is open, but nothing changes the object sequence.
    const std::size_t position = static_cast<std::size_t>(selected - system->objects.data());
    const std::string id = selected->id;

    ObjectEditorDialog dialog(project_root, *system, prompts(), selected, std::nullopt, this);
    if (!prompts().run_dialog(dialog))
        return;

    CelestialObject& stored = system->objects[position];
    stored = dialog.result_object(id);
    const QString name = text_of(stored.name);
    _system_modified(id);
    _show_status(QStringLiteral("Updated ") + name);
}

void MainWindow::_duplicate_selected() {
    if (!system)
        return;
    const CelestialObject* selected = _selected_object();
    if (!selected) {
        _show_status(QStringLiteral("Select an object to duplicate"));
        return;
    }
    CelestialObject copy = *selected;
    const QString original_name = text_of(selected->name);
    copy.name += " Copy";
    copy.id = system->unique_object_id(copy.name);
    const std::string id = copy.id;
    system->objects.push_back(std::move(copy));
    _system_modified(id);
    _show_status(QStringLiteral("Duplicated ") + original_name);
}

void MainWindow::_delete_selected() {
    if (!system)
        return;
    const CelestialObject* selected = _selected_object();
    if (!selected) {
        _show_status(QStringLiteral("Select an object to delete"));
        return;
    }
    const std::string id = selected->id;
    const std::string name = selected->name;
    const std::size_t descendant_count = system->descendant_ids(id).size();

    const bool confirmed =
        prompts().ask_yes_no(this, QMessageBox::Warning, QStringLiteral("Delete Celestial Object"),
                             delete_question(name, descendant_count), /*default_yes=*/false);
    if (!confirmed)
        return;

    _release_follow();
    const std::optional<std::string> parent_id = selected->parent;
    const std::size_t removed = system->remove_object_tree(id).size();
    _system_modified(std::nullopt);
    // The camera leaves the empty place where the object was: back to its parent, or to the
    // whole system when it had none.
    if (parent_id && system->object_by_id(*parent_id)) {
        bridge->focus(text_of(*parent_id));
    } else {
        bridge->reset_interaction();
    }
    details_title->setText(QStringLiteral("No object selected"));
    details->setText(QStringLiteral("Deleted ") + count_text(removed) +
                     QStringLiteral(" object(s)."));
    _show_status(QStringLiteral("Deleted ") + text_of(name));
}

void MainWindow::_system_modified(const std::optional<std::string>& select_id) {
    if (gravity_initialized)
        _deactivate_gravity();
    dirty = true;
    _populate_tree(select_id);
    _push_system();
    _update_title();
    if (select_id)
        bridge->focus(text_of(*select_id));
}

} // namespace vantorel
