#include "universe/json/json.hpp"

#include <vector>

namespace vantorel {
namespace {

bool holds_members(const Json& value) {
    return value.is_structured() && !value.empty();
}

template <typename Visit>
void each_child(Json& container, Visit visit) {
    if (container.is_object()) {
        for (auto& member : container.get_ref<Json::object_t&>().storage())
            visit(member.second);
    } else {
        for (Json& element : container.get_ref<Json::array_t&>().storage())
            visit(element);
    }
}

void free_children(Json& container) {
    if (container.is_object())
        container.get_ref<Json::object_t&>().storage().clear();
    else
        container.get_ref<Json::array_t&>().storage().clear();
}

} // namespace

void release_json(Json& value) {
    if (!holds_members(value))
        return;
    bool nested = false;
    each_child(value, [&](const Json& child) { nested = nested || holds_members(child); });
    if (!nested) { // the common case: a section of scalars and texts
        free_children(value);
        return;
    }
    // Containers in breadth-first order: each comes after the one holding it, so going backwards
    // every container is emptied before its own holder frees it.
    std::vector<Json*> containers{&value};
    for (std::size_t i = 0; i < containers.size(); ++i)
        each_child(*containers[i], [&](Json& child) {
            if (holds_members(child))
                containers.push_back(&child);
        });
    for (auto it = containers.rbegin(); it != containers.rend(); ++it)
        free_children(**it);
}

} // namespace vantorel
