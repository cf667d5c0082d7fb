#include "universe/view/scene_index.hpp"

#include "universe/json/json_member.hpp"
#include "universe/model/vocabulary.hpp"
#include "universe/view/scaling.hpp"

namespace vantorel {
namespace {

// Types whose children orbit them locally, measured against their own radius.
bool is_planet_like(std::string_view type) {
    return type == object_type::moon || type == object_type::planet ||
           type == object_type::dwarf_planet;
}

} // namespace

ChosenMode choose_mode(const SystemModel& system, std::string_view mode) {
    if (!mode.empty()) {
        return {Json(std::string(mode)), mode};
    }
    if (const Json* stored = find_member(system.display, "scale_mode")) {
        // Echoed whatever it holds; anything but text is scaled as astronomical.
        return {*stored, stored->is_string()
                             ? std::string_view(stored->get_ref<const std::string&>())
                             : std::string_view()};
    }
    return {Json(std::string(DEFAULT_SCALE_MODE)), DEFAULT_SCALE_MODE};
}

SceneIndex::SceneIndex(const SystemModel& system, std::string_view mode)
    : system_(system), mode_(mode) {
    const std::size_t count = system.objects.size();
    sizes_.reserve(count);
    slots_.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const CelestialObject& object = system.objects[index];
        const double radius_km = _physical_radius_km(object);
        sizes_.push_back({radius_km, _body_scene_radius(radius_km, object.type)});
        // A repeated id keeps its first place and is answered by its last record.
        slots_.try_emplace(object.id, Slots{index, index}).first->second.last = index;
    }
}

double SceneIndex::object_distance(const CelestialObject& object, double distance_km) const {
    if (const std::optional<std::size_t> parent = parent_index(object.parent)) {
        if (object.type == "moon" || is_planet_like(system_.objects[*parent].type)) {
            return local_distance(*parent, distance_km);
        }
    }
    return _orbit_scene_radius(distance_km, mode_);
}

double SceneIndex::population_distance(const PopulationField& field, double distance_km) const {
    if (const std::optional<std::size_t> parent = parent_index(field.parent)) {
        if (is_planet_like(system_.objects[*parent].type)) {
            return local_distance(*parent, distance_km);
        }
    }
    return _orbit_scene_radius(distance_km, mode_);
}

std::optional<std::size_t>
SceneIndex::parent_index(const std::optional<std::string>& parent) const {
    if (!parent || parent->empty()) {
        return std::nullopt;
    }
    const auto found = slots_.find(*parent);
    if (found == slots_.end()) {
        return std::nullopt;
    }
    return found->second.last;
}

double SceneIndex::local_distance(std::size_t parent, double distance_km) const {
    return _child_orbit_scene_radius(distance_km, sizes_[parent].radius_km,
                                     sizes_[parent].scene_radius, mode_);
}

} // namespace vantorel
