#pragma once
// The main window: left panel (scale, speed, object buttons, tree, details, follow), the
// renderer view, menus, title and close handling. One class, split across files by concern:
// main_window.cpp (frame, menus, title, close), main_window_documents.cpp, _renderer.cpp,
// _tree.cpp, _objects.cpp, _gravity.cpp. Each operation wires widgets to the core.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <QMainWindow>
#include <QString>

#include "ui/prompts.hpp"
#include "universe/model/model.hpp"
#include "universe/model/vocabulary.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/version.hpp"
#include "universe/view/bridge.hpp"

class QAction;
class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QWebChannel;

namespace vantorel {

class DiagnosticsChartDock;
class ObjectTreeFilter;
class RecentFiles;
class RendererView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Seconds of a monotonic clock.
    using MonotonicClock = std::function<double()>;

    // `prompts` null: the real Qt dialogs. `monotonic_clock` empty: std::chrono::steady_clock.
    explicit MainWindow(std::filesystem::path project_root, Prompts* prompts = nullptr,
                        MonotonicClock monotonic_clock = {});
    ~MainWindow() override;

    // Members and operations are public: tests drive the window the way its signals do.
    // Members in the order the constructor sets them.
    std::filesystem::path project_root;
    std::optional<std::filesystem::path> system_path;
    std::optional<SystemModel> system;
    std::unordered_map<std::string, QTreeWidgetItem*> object_items;
    bool follow_enabled = false;
    bool dirty = false;
    // The display scale mode the views are built for; follows the scale box.
    std::string scale_mode{DEFAULT_SCALE_MODE};
    GravityEngine gravity;
    bool gravity_initialized = false;
    bool gravity_running = false;
    double gravity_last_tick = 0.0;    // seconds of monotonic_clock
    double gravity_last_warning = 0.0; // seconds of monotonic_clock
    QTimer* gravity_timer = nullptr;
    RendererBridge* bridge = nullptr;
    RendererView* web = nullptr;
    QWebChannel* channel = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* details_title = nullptr;
    QLabel* details = nullptr;
    QComboBox* scale_combo = nullptr;
    QDoubleSpinBox* speed = nullptr;
    QPushButton* follow_button = nullptr;
    DiagnosticsChartDock* diagnostics_chart = nullptr;
    QAction* gravity_initialize_action = nullptr;
    QAction* gravity_start_action = nullptr;
    QAction* gravity_pause_action = nullptr;
    QAction* gravity_reset_action = nullptr;
    QAction* gravity_diagnostics_action = nullptr;
    QAction* gravity_perturb_action = nullptr;
    QAction* gravity_export_action = nullptr;
    // The integrator entries of the Gravitational Simulation menu, in kIntegrators order.
    std::vector<QAction*> gravity_integrator_actions;
    QAction* orbit_lines_action = nullptr;
    QAction* gravity_trails_action = nullptr;
    // View > Rendering Quality: Automatic, Full, Light (checkable, one at a time).
    std::vector<QAction*> quality_actions;
    // Authoring comfort: the undo history of the object commands, Open Recent, the tree filter.
    QUndoStack* history = nullptr;
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;
    QMenu* recent_menu = nullptr;
    ObjectTreeFilter* tree_filter = nullptr;
    std::unique_ptr<RecentFiles> recent_files;

    Prompts& prompts() { return *prompts_; }
    double monotonic_now() const { return monotonic_clock_(); }

    // Frame (main_window.cpp).
    bool _confirm_discard_changes(const QString& action);
    void _update_title();
    void _about();
    void _build_menus();
    void _show_status(const QString& message);

    // Documents (main_window_documents.cpp).
    // True when the file became the document.
    bool _load_system(const std::filesystem::path& path);
    void _new_system();
    void _open_system();
    void _save_system();
    void _save_system_as();
    bool _is_reference_path(const std::filesystem::path& path) const;
    static QString _safe_filename(const QString& name);
    // The chosen Save As name with its last extension made ".json" (case kept when it is one).
    static std::filesystem::path _with_json_extension(std::filesystem::path chosen);

    // Undo history (main_window_history.cpp). New and Open start a fresh history; a save marks
    // its clean point, and `dirty` follows whether the history stands there.
    void _build_edit_menu();
    void _history_changed();
    void _undo();
    void _redo();
    void _document_saved(const std::filesystem::path& path);

    // Open Recent and dropped files (main_window_recent.cpp).
    void _fill_recent_menu();
    void _open_recent(const QString& path);
    void _open_dropped(const std::filesystem::path& path);
    // Loads a file the user chose and remembers it among the recent ones.
    void _open_path(const std::filesystem::path& path);

    // Renderer link (main_window_renderer.cpp).
    void _reload_renderer();
    void _scale_changed();
    void _push_system();
    void _build_quality_menu(QMenu* view_menu);
    void _automatic_quality_reported(const QString& quality);

    // Tree, details and camera follow (main_window_tree.cpp).
    void _populate_tree(const std::optional<std::string>& select_id = std::nullopt);
    static QString _icon_for(const CelestialObject& obj);
    const CelestialObject* _selected_object() const;
    void _tree_selection_changed();
    void _renderer_selected(const QString& object_id);
    void _show_details(const CelestialObject& obj);
    // The details panel's texts for no selection, as at start-up.
    void _show_no_selection();
    void _toggle_follow_selected(bool enabled);
    void _release_follow();

    // Object commands (main_window_objects.cpp).
    void _add_object();
    void _edit_selected();
    void _duplicate_selected();
    void _delete_selected();
    void _system_modified(const std::optional<std::string>& select_id);

    // Gravity laboratory (main_window_gravity.cpp).
    void _update_gravity_actions();
    void _deactivate_gravity();
    bool _gravity_initialize();
    void _gravity_start();
    void _gravity_pause();
    void _gravity_reset_to_designed();
    // False when the state could not be built (box shown, a running run paused).
    bool _send_gravity_state();
    void _gravity_tick();
    void _gravity_perturb_selected();
    void _gravity_show_diagnostics();
    void _gravity_choose_integrator(Integrator integrator);

    // System check (main_window_check.cpp).
    void _check_system();
    // True when the check found no error, or the user chose to run anyway.
    bool _gravity_check_allows_run();
    // Live diagnostics chart and its export (main_window_diagnostics.cpp).
    void _build_diagnostics_chart();
    void _gravity_export_diagnostics();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* _build_left_panel();

    std::unique_ptr<Prompts> owned_prompts_;
    Prompts* prompts_;
    MonotonicClock monotonic_clock_;
};

} // namespace vantorel
