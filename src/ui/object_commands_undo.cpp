#include "ui/object_commands_undo.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>

#include <QLabel>

#include "ui/main_window.hpp"
#include "universe/view/bridge.hpp"

namespace vantorel {

namespace {

template <typename Sequence>
auto at(Sequence& sequence, std::size_t position) {
    return std::next(sequence.begin(), static_cast<std::ptrdiff_t>(position));
}

// Objects left the document: nothing can stay followed or selected, as after a delete. The
// camera leaves the empty place where the object was: it turns to the parent, without selecting
// it (the tree selects nothing), or to the whole system when there is no parent.
void refresh_after_removal(MainWindow& window, const std::optional<std::string>& parent_id) {
    window._release_follow();
    window._system_modified(std::nullopt);
    if (parent_id && window.system->object_by_id(*parent_id)) {
        window.bridge->look_at(QString::fromStdString(*parent_id));
    } else {
        window.bridge->reset_interaction();
    }
    window.details_title->setText(QStringLiteral("No object selected"));
}

} // namespace

QString count_text(std::size_t count) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, count).ptr;
    return QString::fromLatin1(buffer, written - buffer);
}

AppendObjectCommand::AppendObjectCommand(MainWindow& window, CelestialObject object,
                                         const QString& text)
    : QUndoCommand(text), window(window), object(std::move(object)),
      position(window.system->objects.size()) {}

void AppendObjectCommand::redo() {
    auto& objects = window.system->objects;
    objects.insert(at(objects, position), object);
    window._system_modified(object.id);
}

void AppendObjectCommand::undo() {
    auto& objects = window.system->objects;
    objects.erase(at(objects, position));
    refresh_after_removal(window, object.parent);
    window.details->setText(QStringLiteral("Select a celestial object to inspect it."));
}

ReplaceObjectCommand::ReplaceObjectCommand(MainWindow& window, std::size_t position,
                                           CelestialObject after, const QString& text)
    : QUndoCommand(text), window(window), position(position),
      before(window.system->objects.at(position)), after(std::move(after)) {}

void ReplaceObjectCommand::redo() {
    put(after);
}

void ReplaceObjectCommand::undo() {
    put(before);
}

void ReplaceObjectCommand::put(const CelestialObject& record) {
    window.system->objects.at(position) = record;
    window._system_modified(record.id);
}

RemoveObjectTreeCommand::RemoveObjectTreeCommand(MainWindow& window, std::string id,
                                                 const QString& text)
    : QUndoCommand(text), window(window), id(std::move(id)) {
    // The same choice remove_object_tree makes, taken with the places of the chosen records.
    const SystemModel& system = *window.system;
    IdSet removed = system.descendant_ids(this->id);
    removed.insert(this->id);
    for (std::size_t i = 0; i < system.objects.size(); ++i) {
        if (removed.contains(system.objects[i].id))
            objects.emplace_back(i, system.objects[i]);
    }
    for (std::size_t i = 0; i < system.populations.size(); ++i) {
        const PopulationField& field = system.populations[i];
        if (field.parent && removed.contains(*field.parent))
            populations.emplace_back(i, field);
    }
}

void RemoveObjectTreeCommand::redo() {
    const auto removed_root =
        std::find_if(objects.begin(), objects.end(),
                     [this](const auto& entry) { return entry.second.id == id; });
    const std::optional<std::string> parent_id =
        removed_root != objects.end() ? removed_root->second.parent : std::nullopt;
    window.system->remove_object_tree(id);
    refresh_after_removal(window, parent_id);
    window.details->setText(QStringLiteral("Deleted ") + count_text(objects.size()) +
                            QStringLiteral(" object(s)."));
}

void RemoveObjectTreeCommand::undo() {
    // Ascending insertion puts every record back at its old place: all records before it in
    // the old sequence are in again when it goes in.
    SystemModel& system = *window.system;
    for (const auto& [position, record] : objects)
        system.objects.insert(at(system.objects, position), record);
    for (const auto& [position, field] : populations)
        system.populations.insert(at(system.populations, position), field);
    window._system_modified(id);
}

} // namespace vantorel
