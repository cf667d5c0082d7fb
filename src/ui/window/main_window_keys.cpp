// Keys for the most frequent commands, beside the menus' own shortcuts. They act where the user
// looks at the system, in the object tree and the 3D view, and never in a text field: a space
// or an "f" typed into the filter box is text.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QAction>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "ui/page/renderer_view.hpp"
#include "ui/window/main_window.hpp"

namespace vantorel {

namespace {

struct ViewKey {
    const char* key; // portable text
    const char* what;
    void (MainWindow::*command)();
    // The menu entries that show the key beside their text.
    std::initializer_list<const char*> entries;
};

const ViewKey kViewKeys[] = {
    {"Space",
     "Start or pause the gravity simulation",
     &MainWindow::_gravity_toggle_running,
     {"Start Gravity Simulation", "Pause Gravity Simulation"}},
    {"Del", "Delete Selected", &MainWindow::_delete_selected, {"Delete Selected"}},
    {"Ctrl+D", "Duplicate Selected", &MainWindow::_duplicate_selected, {"Duplicate Selected"}},
    {"F", "Follow Selected (on and off)", &MainWindow::_toggle_follow_key, {"Follow Selected"}},
    {"]", "Double Simulation Speed", &MainWindow::_double_speed, {"Double Simulation Speed"}},
    {"[", "Halve Simulation Speed", &MainWindow::_halve_speed, {"Halve Simulation Speed"}},
    {",", "One recorded tick back on the run's timeline", &MainWindow::_step_back_key, {}},
    {".", "One recorded tick forward on the run's timeline", &MainWindow::_step_forward_key, {}},
    {"Ctrl+Q", "Exit", &MainWindow::_close_key, {"Exit"}},
};

const ViewKey* view_key_of(const QString& entry) {
    for (const ViewKey& key : kViewKeys) {
        for (const char* text : key.entries) {
            if (entry == QLatin1String(text))
                return &key;
        }
    }
    return nullptr;
}

QKeySequence sequence(const char* portable) {
    return QKeySequence::fromString(QString::fromLatin1(portable), QKeySequence::PortableText);
}

// Plain text, as a message box shows it: after each key as many tabs as bring every command to
// the same tab stop, the first beyond the widest key.
QString aligned_rows(const QList<std::pair<QString, QString>>& rows, const QFontMetrics& metrics) {
    constexpr int kTabStopPx = 80; // a text layout's default
    int widest = 0;
    for (const auto& [key, what] : rows)
        widest = std::max(widest, metrics.horizontalAdvance(key));
    const int column = widest / kTabStopPx + 1;
    QString text;
    for (const auto& [key, what] : rows) {
        const int tabs = std::max(1, column - metrics.horizontalAdvance(key) / kTabStopPx);
        text += key + QString(tabs, QLatin1Char('\t')) + what + QLatin1Char('\n');
    }
    return text;
}

} // namespace

void MainWindow::_build_view_keys() {
    for (QWidget* view : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(web_)}) {
        for (const ViewKey& entry : kViewKeys) {
            auto* shortcut = new QShortcut(sequence(entry.key), view);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, entry.command);
        }
    }
    // The menus show these keys too; there they act only while the menu is open, since a space
    // or a bracket typed into a text field is text.
    for (QAction* menu_action : menuBar()->actions()) {
        if (!menu_action->menu())
            continue;
        for (QAction* action : menu_action->menu()->actions()) {
            if (const ViewKey* key = view_key_of(action->text())) {
                action->setShortcut(sequence(key->key));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
        }
    }
}

void MainWindow::_double_speed() {
    speed_->setValue(speed_->value() * 2.0);
}

void MainWindow::_halve_speed() {
    speed_->setValue(speed_->value() / 2.0);
}

void MainWindow::_step_back_key() {
    session_->step(-1);
}

void MainWindow::_step_forward_key() {
    session_->step(1);
}

void MainWindow::_gravity_toggle_running() {
    if (gravity_running()) {
        _gravity_pause();
    } else if (system()) {
        _gravity_start();
    }
}

void MainWindow::_toggle_follow_key() {
    follow_button_->click();
}

void MainWindow::_close_key() {
    close();
}

void MainWindow::_show_keyboard_shortcuts() {
    // The menus' shortcuts as the menus hold them, so the list never falls behind.
    QList<std::pair<QString, QString>> rows;
    QList<std::pair<QString, QString>> view_rows;
    for (QAction* menu_action : menuBar()->actions()) {
        if (!menu_action->menu())
            continue;
        for (QAction* action : menu_action->menu()->actions()) {
            if (action->shortcut().isEmpty() || view_key_of(action->text()))
                continue;
            rows.append({action->shortcut().toString(QKeySequence::NativeText),
                         QString(action->text()).remove(QLatin1Char('&'))});
        }
    }
    for (const ViewKey& entry : kViewKeys) {
        view_rows.append({sequence(entry.key).toString(QKeySequence::NativeText),
                          QString::fromLatin1(entry.what)});
    }
    // Measured in the font of a message box's text, where the list is shown.
    QMessageBox probe;
    QWidget* label = probe.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        label = &probe;
    label->ensurePolished();
    const QString text = aligned_rows(rows + view_rows, label->fontMetrics());
    const qsizetype split = text.indexOf(view_rows.front().first + QLatin1Char('\t'));
    prompts().information(
        this, QStringLiteral("Keyboard Shortcuts"),
        text.left(split) + QStringLiteral("\nIn the object tree and the 3D view:\n") +
            text.mid(split) +
            QStringLiteral("\nEscape in the filter box clears the filter.\n"
                           "In the 3D view: drag to orbit, right-drag to pan, wheel to zoom, "
                           "click a body to select it."));
}

} // namespace vantorel
