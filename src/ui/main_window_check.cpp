// The system check in the window: the findings dialog, and the question before a gravity run
// of a system with errors.

#include <QMessageBox>

#include "ui/main_window.hpp"
#include "ui/system_check_dialog.hpp"
#include "universe/physics/system_check.hpp"

namespace vantorel {

namespace {

// Enough lines to show what is wrong without a box taller than the screen.
constexpr std::size_t kMaxListedErrors = 8;

} // namespace

void MainWindow::_check_system() {
    if (!system)
        return;
    SystemCheckDialog dialog(
        check_system(*system), *system,
        [this](const std::string& object_id) {
            // The same path as a pick in the 3D view: tree, details, focus.
            _renderer_selected(QString::fromStdString(object_id));
        },
        this);
    prompts().run_dialog(dialog);
}

bool MainWindow::_gravity_check_allows_run() {
    std::vector<Finding> errors = check_system(*system);
    std::erase_if(errors, [](const Finding& f) { return f.level != FindingLevel::error; });
    if (errors.empty())
        return true;
    QString text = QStringLiteral("The system check found errors:\n");
    for (std::size_t i = 0; i < errors.size() && i < kMaxListedErrors; ++i) {
        text += QStringLiteral("\n• ") + QString::fromStdString(errors[i].title);
        if (!errors[i].object_ids.empty()) {
            text += QStringLiteral(" (") + QString::fromStdString(errors[i].object_ids.front()) +
                    QStringLiteral(")");
        }
    }
    if (errors.size() > kMaxListedErrors) {
        text += QStringLiteral("\n• ...");
    }
    text += QStringLiteral("\n\nInitialize the gravity simulation anyway?");
    return prompts().ask_yes_no(this, QMessageBox::Warning, QStringLiteral("System Check"), text,
                                false);
}

} // namespace vantorel
