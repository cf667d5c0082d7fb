#pragma once
// The main window: left panel (scale, speed, object buttons, tree, details, follow), the
// renderer view, menus, title and close handling. The document (SystemDocument) and the
// laboratory's run (GravitySession) are objects of their own that the window follows; the
// window wires them to its widgets and the page. One class, split across files by concern:
// main_window.cpp (frame, menus, title, close), main_window_documents.cpp, _renderer.cpp,
// _tree.cpp, _objects.cpp, _gravity.cpp, and window parts in sub-folders of ui/ (run_files/).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QMainWindow>
#include <QString>

#include "ui/prompts.hpp"
#include "universe/model/model.hpp"
#include "universe/model/vocabulary.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/version.hpp"
#include "universe/view/bridge.hpp"
#include "workspace/gravity_session.hpp"
#include "workspace/system_document.hpp"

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
class EventLoopWatchdog;
class ObjectTreeFilter;
class RecentFiles;
class RendererView;
class RunTimeline;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Seconds of a monotonic clock.
    using MonotonicClock = std::function<double()>;

    // `prompts` null: the real Qt dialogs. `monotonic_clock` empty: std::chrono::steady_clock.
    explicit MainWindow(std::filesystem::path project_root, Prompts* prompts = nullptr,
                        MonotonicClock monotonic_clock = {});
    ~MainWindow() override;

    // The window's parts, read by the operations below and by tests; none can be replaced from
    // outside. The document and the laboratory's run live in their own objects.
    SystemDocument& document() const { return *document_; }
    GravitySession& session() const { return *session_; }
    const std::filesystem::path& project_root() const { return project_root_; }
    const std::optional<std::filesystem::path>& system_path() const { return document_->path(); }
    const std::optional<SystemModel>& system() const { return document_->system(); }
    const std::unordered_map<std::string, QTreeWidgetItem*>& object_items() const {
        return object_items_;
    }
    bool follow_enabled() const { return follow_enabled_; }
    // Unsaved changes: the history does not stand at its clean point.
    bool dirty() const { return document_->modified(); }
    // The display scale mode the views are built for: the document's, which the scale box
    // shows and chooses.
    const std::string& scale_mode() const { return document_->scale_mode(); }
    const GravityEngine& gravity() const { return session_->engine(); }
    bool gravity_initialized() const { return session_->initialized(); }
    bool gravity_running() const { return session_->running(); }
    double gravity_last_tick() const { return session_->last_tick(); }
    double gravity_last_warning() const { return session_->last_warning(); }
    QTimer* gravity_timer() const { return session_->timer(); }
    RendererBridge* bridge() const { return bridge_; }
    RendererView* web() const { return web_; }
    QWebChannel* channel() const { return channel_; }
    QTreeWidget* tree() const { return tree_; }
    QLabel* details_title() const { return details_title_; }
    QLabel* details() const { return details_; }
    QComboBox* scale_combo() const { return scale_combo_; }
    QDoubleSpinBox* speed() const { return speed_; }
    QPushButton* follow_button() const { return follow_button_; }
    DiagnosticsChartDock* diagnostics_chart() const { return diagnostics_chart_; }
    // Below the 3D view while a run is held; hidden in designed mode.
    RunTimeline* run_timeline() const { return run_timeline_; }
    QAction* gravity_initialize_action() const { return gravity_initialize_action_; }
    QAction* gravity_start_action() const { return gravity_start_action_; }
    QAction* gravity_pause_action() const { return gravity_pause_action_; }
    QAction* gravity_reset_action() const { return gravity_reset_action_; }
    QAction* gravity_diagnostics_action() const { return gravity_diagnostics_action_; }
    QAction* gravity_perturb_action() const { return gravity_perturb_action_; }
    QAction* gravity_export_action() const { return gravity_export_action_; }
    // File > "Save Run As...", enabled while a run is held.
    QAction* save_run_action() const { return save_run_action_; }
    // The integrator entries of the Gravitational Simulation menu, in kIntegrators order.
    const std::vector<QAction*>& gravity_contact_actions() const {
        return gravity_contact_actions_;
    }
    const std::vector<QAction*>& gravity_integrator_actions() const {
        return gravity_integrator_actions_;
    }
    // "General Relativity (1PN)" of the Gravitational Simulation menu, checked while the document
    // asks for 1PN relativity.
    QAction* gravity_relativity_action() const { return gravity_relativity_action_; }
    // "Chaos indicator (MEGNO)": a run setting, disabled for an integrator that does not offer it.
    QAction* gravity_chaos_action() const { return gravity_chaos_action_; }
    QAction* orbit_lines_action() const { return orbit_lines_action_; }
    QAction* gravity_trails_action() const { return gravity_trails_action_; }
    // View > Rendering Quality: Automatic, Full, Light (checkable, one at a time).
    const std::vector<QAction*>& quality_actions() const { return quality_actions_; }
    QUndoStack* history() const { return document_->history(); }
    QAction* undo_action() const { return undo_action_; }
    QAction* redo_action() const { return redo_action_; }
    QMenu* recent_menu() const { return recent_menu_; }
    ObjectTreeFilter* tree_filter() const { return tree_filter_; }
    RecentFiles& recent_files() const { return *recent_files_; }
    // The status-bar note of the last gravity initialization's system check; hidden when the
    // check found no error.
    QPushButton* check_note() const { return check_note_; }
    // Watches the GUI thread's event loop; a stall of more than 2 s is said in the status bar
    // and on standard error once the loop turns again.
    const EventLoopWatchdog& stall_watch() const { return *stall_watch_; }

    Prompts& prompts() { return *prompts_; }
    double monotonic_now() const { return monotonic_clock_(); }

    // Frame (main_window.cpp).
    bool _confirm_discard_changes(const QString& action);
    void _update_title();
    void _about();
    void _build_menus();
    void _show_status(const QString& message);

    // Keys of the tree and the 3D view, and the list of every key (main_window_keys.cpp).
    void _build_view_keys();
    void _gravity_toggle_running();
    void _toggle_follow_key();
    void _close_key();
    // ] and [: the simulation speed times 2 or 1/2, within the speed box's range.
    void _double_speed();
    void _halve_speed();
    // , and .: the run's recorded moment one tick end before or after the one shown.
    void _step_back_key();
    void _step_forward_key();
    void _show_keyboard_shortcuts();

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
    // The same for any extension (".json", ".h5").
    static std::filesystem::path _with_extension(std::filesystem::path chosen,
                                                 std::string_view extension);
    // The save dialog asked before replacing the file the user picked, not the one an added
    // extension reaches: false when that one exists and the user keeps it.
    bool _confirm_replacing_target(const std::filesystem::path& picked,
                                   const std::filesystem::path& target, const QString& title);
    // After the document was replaced: the tree, details, scale box, page, title and menus show
    // it.
    void _show_replaced_document();

    // Runs saved and opened (ui/run_files/main_window_run_files.cpp): the held run to one HDF5
    // file, and a saved run back with its system as the document.
    void _save_run_as();
    void _open_run();

    // Undo history (main_window_history.cpp). New and Open start a fresh history; a save marks
    // its clean point, and `dirty` follows whether the history stands there.
    void _build_edit_menu();
    // The one follower of the document's changes: the refresh of an edit, in its fixed order.
    void _document_changed(const DocumentChange& change);
    void _undo();
    void _redo();
    // A save went through: the file joins Open Recent.
    void _document_saved(const std::filesystem::path& path);

    // Open Recent and dropped files (main_window_recent.cpp).
    void _fill_recent_menu();
    void _open_recent(const QString& path);
    void _open_dropped(const std::filesystem::path& path);
    // Loads a file the user chose and remembers it among the recent ones.
    void _open_path(const std::filesystem::path& path);

    // Renderer link (main_window_renderer.cpp).
    void _reload_renderer();
    // What the window was showing when its event loop stood still for `seconds`.
    void _event_loop_stalled(double seconds);
    void _scale_changed();
    // The scale box shows the document's mode, without choosing it again.
    void _show_scale_mode();
    void _push_system();
    void _build_quality_menu(QMenu* view_menu);
    void _automatic_quality_reported(const QString& quality);

    // Tree, details and camera follow (main_window_tree.cpp).
    void _populate_tree(const std::optional<std::string>& select_id = std::nullopt);
    // Empties the filter box quietly; the next rebuild shows every object. New and Open do it,
    // and so does an added or edited object that the filter would hide.
    void _clear_tree_filter();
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
    void _import_orbits();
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
    // "On Contact: Pause" / "On Contact: Merge": physics.gravity.on_contact as a history step.
    void _gravity_choose_contact_rule(ContactRule rule);
    // The Gravitational Simulation menu's "General Relativity (1PN)": sets
    // physics.gravity.relativity ("1pn" when checked, else "newtonian") as a step of the history.
    void _gravity_choose_relativity(bool first_post_newtonian);
    // The work-precision comparison of the open system (main_window_compare.cpp).
    void _compare_integrators();
    // A new run by `initialize` (a session initialization); false when it failed (box shown).
    bool _start_gravity_run(const std::function<void()>& initialize);
    // The stability sweep dialog on the selected body (main_window_sweep.cpp).
    void _stability_sweep();
    // The page, the chart and the menus follow the run's state.
    void _gravity_state_changed(GravitySession::State from, GravitySession::State to);
    // A new run: the page forgets the old one and shows the new run's first state.
    void _gravity_run_started();
    void _gravity_advanced(const GravityDiagnostics& record, bool cap_warning_due);
    // The session paused the run on a contact: the status bar and the box say so.
    void _gravity_contact_paused(const QString& contact);
    void _gravity_failed(const QString& message);
    // The run's energy drift passed the trust threshold: a note, never a box.
    void _gravity_untrusted(const QString& warning);
    void _show_gravity_paused();
    // The timeline, the page and the chart's cursor follow the moment the session shows.
    void _gravity_moment_shown();
    void _update_run_timeline();
    // After going on from `drops` (the session's going_on_drops before): the chart forgets what
    // came later, and the text that says what was dropped (empty when nothing was).
    QString _gravity_went_on(const std::optional<GravitySession::DroppedSpan>& drops);

    // System check (main_window_check.cpp).
    void _check_system();
    // Runs the check before a gravity initialization and shows its errors in the status bar's
    // note, without asking: the run goes ahead as the engine decides.
    void _announce_check_findings();
    // Live diagnostics chart and its export (main_window_diagnostics.cpp).
    void _build_diagnostics_chart();
    void _gravity_export_diagnostics();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* _build_left_panel();

    std::filesystem::path project_root_;
    std::unique_ptr<Prompts> owned_prompts_;
    Prompts* prompts_;
    MonotonicClock monotonic_clock_;
    SystemDocument* document_ = nullptr;
    GravitySession* session_ = nullptr;
    std::unordered_map<std::string, QTreeWidgetItem*> object_items_;
    bool follow_enabled_ = false;
    RendererBridge* bridge_ = nullptr;
    RendererView* web_ = nullptr;
    QWebChannel* channel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* details_title_ = nullptr;
    QLabel* details_ = nullptr;
    QComboBox* scale_combo_ = nullptr;
    QDoubleSpinBox* speed_ = nullptr;
    QPushButton* follow_button_ = nullptr;
    DiagnosticsChartDock* diagnostics_chart_ = nullptr;
    RunTimeline* run_timeline_ = nullptr;
    QAction* gravity_initialize_action_ = nullptr;
    QAction* gravity_start_action_ = nullptr;
    QAction* gravity_pause_action_ = nullptr;
    QAction* gravity_reset_action_ = nullptr;
    QAction* gravity_diagnostics_action_ = nullptr;
    QAction* gravity_perturb_action_ = nullptr;
    QAction* gravity_export_action_ = nullptr;
    QAction* save_run_action_ = nullptr;
    std::vector<QAction*> gravity_integrator_actions_;
    std::vector<QAction*> gravity_contact_actions_; // in kContactRules order
    QAction* gravity_relativity_action_ = nullptr;
    QAction* gravity_chaos_action_ = nullptr;
    QAction* orbit_lines_action_ = nullptr;
    QAction* gravity_trails_action_ = nullptr;
    std::vector<QAction*> quality_actions_;
    QAction* undo_action_ = nullptr;
    QAction* redo_action_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    ObjectTreeFilter* tree_filter_ = nullptr;
    std::unique_ptr<RecentFiles> recent_files_;
    QPushButton* check_note_ = nullptr;
    EventLoopWatchdog* stall_watch_ = nullptr;
};

} // namespace vantorel
