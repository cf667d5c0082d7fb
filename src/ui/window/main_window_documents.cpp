// Loading, creating and saving the window's one system document.

#include <system_error>

#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

#include "ui/file_paths.hpp"
#include "ui/save_folder.hpp"
#include "ui/window/main_window.hpp"

namespace vantorel {

namespace {

const QString kSystemFilter = QStringLiteral("Universe Systems (*.json)");

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool MainWindow::_load_system(const std::filesystem::path& path) {
    _deactivate_gravity();
    _release_follow();
    if (const std::optional<QString> error = document_->open_file(path)) {
        prompts().critical(this, QStringLiteral("System Load Failed"), *error);
        return false;
    }
    _show_replaced_document();
    _show_status(QStringLiteral("Loaded ") + QString::fromStdString(system()->name));
    return true;
}

void MainWindow::_show_replaced_document() {
    _clear_tree_filter();
    check_note_->hide();
    // A replaced document starts with nothing selected.
    _populate_tree(std::nullopt);
    _show_no_selection();
    _show_scale_mode();
    _push_system();
    _update_title();
    _update_gravity_actions();
}

void MainWindow::_new_system() {
    if (!_confirm_discard_changes(QStringLiteral("create a new system")))
        return;
    const std::optional<QString> answer =
        prompts().text_input(this, QStringLiteral("New System"), QStringLiteral("System name:"),
                             QStringLiteral("Untitled System"));
    if (!answer)
        return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;

    _deactivate_gravity();
    _release_follow();
    // Never saved: no step of its history is a saved state.
    document_->create(SystemModel::create(name.toStdString()));
    _clear_tree_filter();
    check_note_->hide();
    _show_scale_mode();
    _populate_tree();
    _push_system();
    _update_title();
    _update_gravity_actions();
    details_title_->setText(QStringLiteral("Empty system"));
    details_->setText(
        QStringLiteral("Use + Add Object to create the first star, planet, moon, or black hole."));
    _show_status(QStringLiteral("Created ") + name);
}

void MainWindow::_open_system() {
    if (!_confirm_discard_changes(QStringLiteral("open another system")))
        return;
    const QString chosen = prompts().open_file_name(
        this, QStringLiteral("Open System"), to_qstring(project_root_ / "systems"), kSystemFilter);
    if (chosen.isEmpty())
        return;
    _open_path(to_path(chosen));
}

void MainWindow::_save_system() {
    if (!system())
        return;
    if (!system_path() || _is_reference_path(*system_path())) {
        _save_system_as();
        return;
    }
    if (const std::optional<QString> error = document_->save_to(*system_path())) {
        prompts().critical(this, QStringLiteral("Save Failed"), *error);
        return;
    }
    _document_saved(*system_path());
    _update_title();
    _show_status(QStringLiteral("Saved ") + to_qstring(*system_path()));
}

void MainWindow::_save_system_as() {
    if (!system())
        return;
    const QString suggested =
        _safe_filename(QString::fromStdString(system()->name)) + QStringLiteral(".json");
    const SaveFolder folder = save_folder_for(project_root_);
    if (folder.is_fallback) {
        _show_status(QStringLiteral("The program's saves folder is not writable; saving in ") +
                     to_qstring(folder.path));
    }
    const QString chosen = prompts().save_file_name(
        this, QStringLiteral("Save System As"),
        to_qstring(folder.path) + QLatin1Char('/') + suggested, kSystemFilter);
    if (chosen.isEmpty())
        return;
    const std::filesystem::path picked = to_path(chosen);
    const std::filesystem::path target = _with_json_extension(picked);
    if (!_confirm_replacing_target(picked, target, QStringLiteral("Save System As")))
        return;
    if (const std::optional<QString> error = document_->save_to(target)) {
        prompts().critical(this, QStringLiteral("Save Failed"), *error);
        return;
    }
    _document_saved(target);
    _update_title();
    _show_status(QStringLiteral("Saved ") + to_qstring(target));
}

bool MainWindow::_is_reference_path(const std::filesystem::path& path) const {
    return lies_inside(path, project_root_ / "systems");
}

QString MainWindow::_safe_filename(const QString& name) {
    QString safe;
    const QString trimmed = name.trimmed();
    for (const char32_t c : trimmed.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_') {
            safe += QString::fromUcs4(&c, 1);
        } else {
            safe += QLatin1Char('_');
        }
    }
    qsizetype begin = 0;
    qsizetype end = safe.size();
    while (begin < end && safe[begin] == QLatin1Char('_'))
        ++begin;
    while (end > begin && safe[end - 1] == QLatin1Char('_'))
        --end;
    safe = safe.mid(begin, end - begin);
    return safe.isEmpty() ? QStringLiteral("universe_system") : safe;
}

bool MainWindow::_confirm_replacing_target(const std::filesystem::path& picked,
                                           const std::filesystem::path& target,
                                           const QString& title) {
    std::error_code error;
    if (target == picked || !std::filesystem::exists(target, error))
        return true;
    return prompts().ask_yes_no(this, QMessageBox::Warning, title,
                                to_qstring(target.filename()) +
                                    QStringLiteral(" already exists.\nDo you want to replace it?"),
                                /*default_yes=*/false);
}

std::filesystem::path MainWindow::_with_json_extension(std::filesystem::path chosen) {
    return _with_extension(std::move(chosen), ".json");
}

std::filesystem::path MainWindow::_with_extension(std::filesystem::path chosen,
                                                  std::string_view extension) {
    if (!ascii_iequal(chosen.extension().native(), extension))
        chosen.replace_extension(extension);
    return chosen;
}

} // namespace vantorel
