// File > "Save Run As..." and "Open Run...": the held run written to one HDF5 file, and a saved
// run read back, its system becoming the document and the laboratory standing at the run's last
// moment. A running run is saved as it stands when the file is written and keeps running: saving
// is no reason to stop watching it.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "ui/file_paths.hpp"
#include "ui/save_folder.hpp"
#include "ui/widgets/diagnostics_chart_dock.hpp"
#include "ui/window/main_window.hpp"
#include "universe/archive/run_archive.hpp"
#include "universe/json/number_format.hpp"
#include "universe/physics/constants.hpp"
#include "workspace/run_system_file.hpp"

namespace vantorel {

namespace {

const QString kRunFilter = QStringLiteral("Vantorel Runs (*.h5)");

QString simulated_days(const GravityEngine& engine) {
    return QString::fromStdString(format_N4(engine.simulated_seconds() / SECONDS_PER_DAY));
}

} // namespace

void MainWindow::_save_run_as() {
    if (!system() || !gravity_initialized())
        return;
    const QString title = QStringLiteral("Save Run As");
    const QString suggested =
        _safe_filename(QString::fromStdString(system()->name)) + QStringLiteral("_run.h5");
    const SaveFolder folder = save_folder_for(project_root());
    const QString chosen = prompts().save_file_name(
        this, title, to_qstring(folder.path) + QLatin1Char('/') + suggested, kRunFilter);
    // The dialog's own event loop let a running run go on, or a new document replace the run.
    if (chosen.isEmpty() || !gravity_initialized())
        return;
    const std::filesystem::path picked = to_path(chosen);
    const std::filesystem::path target = _with_extension(picked, ".h5");
    if (!_confirm_replacing_target(picked, target, title) || !gravity_initialized())
        return;
    try {
        RunSystemFile file = run_system_file(document());
        session().save_run(target.string(), std::move(file.text), std::move(file.path));
    } catch (const std::exception& error) {
        prompts().critical(this, QStringLiteral("Save Run Failed"),
                           QString::fromUtf8(error.what()));
        return;
    }
    _show_status(QStringLiteral("Saved the run (") + simulated_days(gravity()) +
                 QStringLiteral(" simulated days) to ") + to_qstring(target));
}

void MainWindow::_open_run() {
    if (!_confirm_discard_changes(QStringLiteral("open a saved run")))
        return;
    const QString chosen =
        prompts().open_file_name(this, QStringLiteral("Open Run"),
                                 to_qstring(save_folder_for(project_root()).path), kRunFilter);
    if (chosen.isEmpty())
        return;
    const std::filesystem::path path = to_path(chosen);
    // Everything is read and the run rebuilt once before the document or the run changes.
    std::optional<RunArchive> archive;
    std::optional<SystemModel> run_system;
    try {
        archive = load_run_archive(path.string());
        run_system = archived_system(*archive);
        GravitySession::check_run(*run_system, *archive);
    } catch (const std::exception& error) {
        prompts().critical(this, QStringLiteral("Run Load Failed"),
                           QString::fromUtf8(error.what()));
        return;
    }
    if (file_holds(archive->system_path, archive->system_text)) {
        if (!_load_system(archive->system_path))
            return;
    } else {
        // Never saved as it stands: a new document, which Save asks a file for, as after New.
        _deactivate_gravity();
        _release_follow();
        document().create(*run_system);
        _show_replaced_document();
    }
    try {
        session().adopt(*run_system, *archive);
    } catch (const std::exception& error) {
        prompts().critical(this, QStringLiteral("Run Load Failed"),
                           QString::fromUtf8(error.what()));
        return;
    }
    // The chart marks the merges of the run as it did while the run went on.
    for (const MergeRecord& merge : gravity().merges())
        diagnostics_chart()->mark_merge(merge.simulated_seconds);
    _show_status(QStringLiteral("Opened the run of ") + QString::fromStdString(system()->name) +
                 QStringLiteral(" at ") + simulated_days(gravity()) +
                 QStringLiteral(" simulated days from ") + to_qstring(path));
}

} // namespace vantorel
