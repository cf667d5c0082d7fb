// The undo history of the object commands: the Edit menu, undo and redo, and the unsaved mark
// that follows the history's clean point.

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include "ui/main_window.hpp"
#include "ui/recent_files.hpp"

namespace vantorel {

namespace {

// The portable key first, then whatever else the platform binds to the same role.
QList<QKeySequence> shortcuts(const char* portable, QKeySequence::StandardKey role) {
    QList<QKeySequence> keys{
        QKeySequence::fromString(QString::fromLatin1(portable), QKeySequence::PortableText)};
    for (const QKeySequence& key : QKeySequence::keyBindings(role)) {
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

// "Undo Delete Jupiter", or the bare verb when there is nothing to name.
void name_after(QAction* action, const QString& verb, const QString& command) {
    action->setText(command.isEmpty() ? verb : verb + QLatin1Char(' ') + command);
}

} // namespace

void MainWindow::_build_edit_menu() {
    QMenu* edit_menu = menuBar()->addMenu(QStringLiteral("Edit"));
    undo_action = edit_menu->addAction(QStringLiteral("Undo"));
    undo_action->setShortcuts(shortcuts("Ctrl+Z", QKeySequence::Undo));
    undo_action->setEnabled(false);
    connect(undo_action, &QAction::triggered, this, &MainWindow::_undo);
    connect(history, &QUndoStack::canUndoChanged, undo_action, &QAction::setEnabled);
    connect(history, &QUndoStack::undoTextChanged, undo_action,
            [this](const QString& text) { name_after(undo_action, QStringLiteral("Undo"), text); });

    redo_action = edit_menu->addAction(QStringLiteral("Redo"));
    redo_action->setShortcuts(shortcuts("Ctrl+Shift+Z", QKeySequence::Redo));
    redo_action->setEnabled(false);
    connect(redo_action, &QAction::triggered, this, &MainWindow::_redo);
    connect(history, &QUndoStack::canRedoChanged, redo_action, &QAction::setEnabled);
    connect(history, &QUndoStack::redoTextChanged, redo_action,
            [this](const QString& text) { name_after(redo_action, QStringLiteral("Redo"), text); });
}

void MainWindow::_history_changed() {
    // A new document never saved has no clean point (New resets it): it stays unsaved.
    dirty = !history->isClean();
    _update_title();
}

void MainWindow::_undo() {
    if (!history->canUndo())
        return;
    const QString text = history->undoText();
    history->undo();
    _show_status(QStringLiteral("Undone: ") + text);
}

void MainWindow::_redo() {
    if (!history->canRedo())
        return;
    const QString text = history->redoText();
    history->redo();
    _show_status(QStringLiteral("Redone: ") + text);
}

void MainWindow::_document_saved(const std::filesystem::path& path) {
    history->setClean();
    recent_files->add(path);
    _fill_recent_menu();
}

} // namespace vantorel
