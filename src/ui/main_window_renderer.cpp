// The window's side of the renderer link: loading the page, pushing the designed system and
// following the display scale box.

#include <QComboBox>

#include "ui/file_paths.hpp"
#include "ui/main_window.hpp"
#include "ui/renderer_view.hpp"
#include "universe/view/scaling.hpp"

namespace vantorel {

void MainWindow::_reload_renderer() {
    bridge->mark_not_ready();
    // Resolved without an existence check: a missing page simply never reports ready.
    const std::filesystem::path page = project_root / "renderer" / "index.html";
    const std::filesystem::path resolved = resolved_path(page);
    web->load_renderer(resolved.empty() ? page : resolved);
}

void MainWindow::_scale_changed() {
    scale_mode = scale_combo->currentText().toStdString();
    if (system) {
        // Written into the document without marking it modified; the next save keeps it.
        if (system->display.is_null())
            system->display = Json::object();
        if (system->display.is_object()) {
            system->display["scale_mode"] = scale_mode;
        }
    }
    _push_system();
    if (gravity_initialized) {
        bridge->set_gravity_mode(true);
        _send_gravity_state();
    }
}

void MainWindow::_push_system() {
    if (!system)
        return;
    std::string payload_text;
    try {
        // Written as text straight from the model: the page gets the same text as from the
        // built document, at a fraction of the cost for large systems.
        payload_text = render_payload_text(*system, scale_mode);
    } catch (const std::exception& error) {
        // The page keeps the last payload that could be built.
        prompts().warning(this, QStringLiteral("Render Payload Failed"),
                          QString::fromStdString(error.what()));
        return;
    }
    bridge->send_system_text(payload_text);
}

} // namespace vantorel
