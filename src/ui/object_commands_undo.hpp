#pragma once
// The object commands as undoable steps of the window's history. Each step keeps the records it
// takes out or puts in together with their places in the object sequence, so undo and redo give
// back the document exactly, file order included. Every step ends with the window's common
// refresh, so tree, details, page and gravity laboratory follow undo and redo like the command.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <QUndoCommand>

#include "universe/model/model.hpp"

namespace vantorel {

class MainWindow;

// A count of objects as shown to the user, whatever the locale.
QString count_text(std::size_t count);

// Add and Duplicate: one record appended at the end of the sequence.
class AppendObjectCommand : public QUndoCommand {
public:
    AppendObjectCommand(MainWindow& window, CelestialObject object, const QString& text);

    void redo() override;
    void undo() override;

private:
    MainWindow& window;
    CelestialObject object;
    std::size_t position;
};

// Edit: one record replaced at its place; the identifier stays.
class ReplaceObjectCommand : public QUndoCommand {
public:
    ReplaceObjectCommand(MainWindow& window, std::size_t position, CelestialObject after,
                         const QString& text);

    void redo() override;
    void undo() override;

private:
    void put(const CelestialObject& record);

    MainWindow& window;
    std::size_t position;
    CelestialObject before;
    CelestialObject after;
};

// Delete: an object, its descendants and the population fields around them.
class RemoveObjectTreeCommand : public QUndoCommand {
public:
    RemoveObjectTreeCommand(MainWindow& window, std::string id, const QString& text);

    void redo() override;
    void undo() override;

    std::size_t removed_count() const { return objects.size(); }

private:
    MainWindow& window;
    std::string id;
    // Ascending positions in the sequences before the removal.
    std::vector<std::pair<std::size_t, CelestialObject>> objects;
    std::vector<std::pair<std::size_t, PopulationField>> populations;
};

} // namespace vantorel
