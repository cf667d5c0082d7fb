#include "universe/view/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "universe/json/json_builder.hpp"
#include "universe/json/json_member.hpp"
#include "universe/model/record_fields.hpp"
#include "universe/model/vocabulary.hpp"

namespace vantorel {
namespace {

// Sizes and page hints by object type. A type not listed is drawn as a planet.
struct TypeRow {
    double factor;
    double exponent;
    double floor; // scene units
    double min_apparent_pixels;
    double max_visibility_boost;
};

const TypeRow& type_row(std::string_view type) {
    static constexpr TypeRow black_hole{3.5, 0.38, 0.1, 5.0, 5.0};
    static constexpr TypeRow star{5.5, 0.42, 0.55, 5.0, 4.0};
    static constexpr TypeRow moon{1.8, 0.35, 0.18, 3.0, 4.0};
    static constexpr TypeRow dwarf_planet{4.2, 0.34, 0.35, 3.0, 3.5};
    static constexpr TypeRow planet{4.2, 0.34, 0.55, 3.5, 3.0};
    if (type == object_type::black_hole) {
        return black_hole;
    }
    if (type == object_type::star) {
        return star;
    }
    if (type == object_type::moon) {
        return moon;
    }
    if (type == object_type::dwarf_planet) {
        return dwarf_planet;
    }
    return planet;
}

// In the order of SCALE_MODES; any text that names no mode is scaled as astronomical.
enum class Scale { astronomical, educational, compact, true_scale };
static_assert(SCALE_MODES.size() == 4 && SCALE_MODES[3] == "true_scale");

Scale scale_of(std::string_view mode) {
    for (std::size_t index = 1; index < SCALE_MODES.size(); ++index) {
        if (mode == SCALE_MODES[index]) {
            return static_cast<Scale>(index);
        }
    }
    return Scale::astronomical;
}

// Types whose children orbit them locally, measured against their own radius.
bool is_planet_like(std::string_view type) {
    return type == object_type::moon || type == object_type::planet ||
           type == object_type::dwarf_planet;
}

// Reads the numbers of one record, naming the record and key when a value cannot be read.
class RecordNumbers {
public:
    RecordNumbers(const std::string& name, const std::string& id)
        : label_(name.empty() ? id : name) {}

    const Json& section(const Json& value, std::string_view section_name) const {
        if (!value.is_object()) {
            throw PayloadError(std::string(label_) + ": " + std::string(section_name) +
                               " is not an object.");
        }
        return value;
    }

    double number(const Json& value, std::string_view section_name, std::string_view key) const {
        if (const std::optional<double> number = number_value(value)) {
            return *number;
        }
        throw PayloadError(std::string(label_) + ": " + std::string(section_name) + "." +
                           std::string(key) + " is not a number.");
    }

    // The value under `key`, `fallback` when the key is absent.
    double number_or(const Json& section_value, std::string_view section_name, const char* key,
                     double fallback) const {
        const Json* found = find_member(section(section_value, section_name), key);
        return found ? number(*found, section_name, key) : fallback;
    }

private:
    std::string_view label_; // the record's name, or its id when it has none
};

// The documents are built member by member with keys known to be new: one allocation for each
// member list and no search for each key, which matters at 10,000 objects a payload.
Json object_with_room(std::size_t members) {
    Json object = Json::object();
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

void append_member(Json& object, std::string key, Json value) {
    object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

Json vector_json(double x, double y, double z) {
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(3);
    elements.emplace_back(x);
    elements.emplace_back(y);
    elements.emplace_back(z);
    return array;
}

// The mode a document is built for: the label echoed back, and the text the scale functions see.
struct ChosenMode {
    Json label;
    std::string_view scale;
};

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

// What both builders prepare once per build: every object's sizes, and one id index.
class SceneIndex {
public:
    SceneIndex(const SystemModel& system, std::string_view mode) : system_(system), mode_(mode) {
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

    double scene_radius(std::size_t index) const { return sizes_[index].scene_radius; }

    // Where the id of record `index` first occurs, and which record answers for it (the last).
    struct Slots {
        std::size_t first;
        std::size_t last;
    };
    const Slots& id_slots(std::size_t index) const { return slots_.at(system_.objects[index].id); }

    // Scene distance of an object's orbit: local to a planet-like parent, or to any parent for a
    // moon; around the system centre otherwise.
    double object_distance(const CelestialObject& object, double distance_km) const {
        if (const std::optional<std::size_t> parent = parent_index(object.parent)) {
            if (object.type == "moon" || is_planet_like(system_.objects[*parent].type)) {
                return local_distance(*parent, distance_km);
            }
        }
        return _orbit_scene_radius(distance_km, mode_);
    }

    // A population field is local only to a planet-like parent; its own type plays no part.
    double population_distance(const PopulationField& field, double distance_km) const {
        if (const std::optional<std::size_t> parent = parent_index(field.parent)) {
            if (is_planet_like(system_.objects[*parent].type)) {
                return local_distance(*parent, distance_km);
            }
        }
        return _orbit_scene_radius(distance_km, mode_);
    }

private:
    struct Sizes {
        double radius_km;
        double scene_radius;
    };
    std::optional<std::size_t> parent_index(const std::optional<std::string>& parent) const {
        if (!parent || parent->empty()) {
            return std::nullopt;
        }
        const auto found = slots_.find(*parent);
        if (found == slots_.end()) {
            return std::nullopt;
        }
        return found->second.last;
    }

    double local_distance(std::size_t parent, double distance_km) const {
        return _child_orbit_scene_radius(distance_km, sizes_[parent].radius_km,
                                         sizes_[parent].scene_radius, mode_);
    }

    const SystemModel& system_;
    std::string_view mode_;
    std::vector<Sizes> sizes_;
    // The index's nodes come from one arena, freed at once with it: one allocation and one free
    // for each of 10,000 ids cost a sixth of the payload's time.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<std::string_view, Slots> slots_{&arena_};
};

template <typename Sink>
void real_member(Sink& out, std::string_view key, double value) {
    out.key(key);
    out.real(value);
}

// One object of the payload: its record as to_dict holds it, then its scene sizes.
template <typename Sink>
void write_object_item(Sink& out, const CelestialObject& object, const SceneIndex& index,
                       std::size_t position) {
    const RecordNumbers reader(object.name, object.id);
    const double distance_km = reader.number_or(object.orbit, "orbit", "semi_major_axis_km", 0.0);
    const double radius = index.scene_radius(position);
    const double orbit_radius = index.object_distance(object, distance_km);
    const LodSettings lod = _lod_settings(object.type, radius);

    out.begin_object();
    FieldWriter(out).write_members(object);
    out.key("scene");
    out.begin_object();
    real_member(out, "radius", radius);
    real_member(out, "orbit_radius", orbit_radius);
    out.key("lod");
    out.begin_object();
    real_member(out, "physical_radius", lod.physical_radius);
    real_member(out, "min_apparent_pixels", lod.min_apparent_pixels);
    real_member(out, "max_visibility_boost", lod.max_visibility_boost);
    out.end();
    out.end();
    out.end();
}

// One population field of the payload: its record, then its scene radii in increasing order.
template <typename Sink>
void write_population_item(Sink& out, const PopulationField& field, const SceneIndex& index) {
    const RecordNumbers reader(field.name, field.id);
    const double inner_km = reader.number_or(field.orbit, "orbit", "inner_radius_km", 0.0);
    const double outer_km = reader.number_or(field.orbit, "orbit", "outer_radius_km", inner_km);
    const double inner = index.population_distance(field, inner_km);
    const double outer = index.population_distance(field, outer_km);

    out.begin_object();
    FieldWriter(out).write_members(field);
    out.key("scene");
    out.begin_object();
    real_member(out, "inner_radius", std::min(inner, outer));
    real_member(out, "outer_radius", std::max(inner, outer));
    out.end();
    out.end();
}

// The whole payload, member by member, straight from the model: written as text it needs no
// copy of the records. A PayloadError leaves the sink half written; callers drop it.
template <typename Sink>
void write_render_payload(Sink& out, const SystemModel& system, std::string_view mode) {
    const ChosenMode chosen = choose_mode(system, mode);
    const SceneIndex index(system, chosen.scale);

    out.begin_object();
    out.key("name");
    out.text(system.name);
    out.key("description");
    out.text(system.description);
    out.key("scale_mode");
    out.value(chosen.label);
    out.key("environment");
    out.value(system.environment);
    out.key("objects");
    out.begin_array();
    for (std::size_t position = 0; position < system.objects.size(); ++position) {
        write_object_item(out, system.objects[position], index, position);
    }
    out.end();
    out.key("populations");
    out.begin_array();
    for (const PopulationField& field : system.populations) {
        write_population_item(out, field, index);
    }
    out.end();
    out.end();
}

// Scene offset of a body at `position` (km) from its display parent, or from the origin when the
// parent is not listed: the direction of the physical offset, the length of its scene distance.
Json scene_position(const CelestialObject& object, const Vec3& position,
                    const PositionMap& positions, const SceneIndex& index) {
    Vec3 offset = position;
    if (object.parent && !object.parent->empty()) {
        if (const auto parent = positions.find(*object.parent); parent != positions.end()) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                offset[axis] -= parent->second[axis];
            }
        }
    }
    const double distance_km =
        std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    if (distance_km <= 0.0) {
        return vector_json(0.0, 0.0, 0.0);
    }
    const double scale = index.object_distance(object, distance_km) / distance_km;
    return vector_json(offset[0] * scale, offset[1] * scale, offset[2] * scale);
}

} // namespace

double _physical_radius_km(const CelestialObject& object) {
    const RecordNumbers reader(object.name, object.id);
    const Json& physical = reader.section(object.physical, "physical");
    if (const Json* radius = find_member(physical, "radius_km")) {
        return reader.number(*radius, "physical", "radius_km");
    }
    if (object.type == object_type::black_hole) {
        std::optional<double> mass_solar;
        const Json& black_hole = reader.section(object.black_hole, "black_hole");
        if (const Json* mass = find_member(black_hole, "mass_solar"); mass && !mass->is_null()) {
            mass_solar = reader.number(*mass, "black_hole", "mass_solar");
        } else if (const Json* mass_kg = find_member(physical, "mass_kg")) {
            mass_solar = reader.number(*mass_kg, "physical", "mass_kg") / SOLAR_MASS_KG;
        }
        if (mass_solar) {
            return std::max(*mass_solar * SCHWARZSCHILD_KM_PER_SOLAR_MASS, 0.001);
        }
    }
    return 1000.0;
}

double _body_scene_radius(double radius_km, std::string_view object_type) {
    const TypeRow& row = type_row(object_type);
    const double base = std::max(radius_km, 0.001);
    const double r = base / EARTH_RADIUS_KM;
    return std::max(row.floor, row.factor * std::pow(r, row.exponent));
}

LodSettings _lod_settings(std::string_view object_type, double physical_scene_radius) {
    const TypeRow& row = type_row(object_type);
    return {physical_scene_radius, row.min_apparent_pixels, row.max_visibility_boost};
}

bool is_scale_mode(std::string_view mode) {
    return mode == "astronomical" || scale_of(mode) != Scale::astronomical;
}

double _orbit_scene_radius(double distance_km, std::string_view mode) {
    const double au = std::max(distance_km / AU_KM, 0.0);
    switch (scale_of(mode)) {
    case Scale::educational:
        return 220.0 * std::sqrt(au);
    case Scale::compact:
        return 300.0 * std::log1p(2.0 * au);
    case Scale::true_scale:
        return distance_km / 250000.0; // the raw distance: negative stays negative
    case Scale::astronomical:
        break;
    }
    return 380.0 * std::log1p(3.2 * au);
}

double _child_orbit_scene_radius(double distance_km, double parent_radius_km,
                                 double parent_scene_radius, std::string_view mode) {
    if (distance_km <= 0.0 || parent_radius_km <= 0.0) {
        return 0.0;
    }
    // Inside the parent's radius counts as one parent radius.
    const double ratio = std::max(distance_km / parent_radius_km, 1.0);
    double a = 1.7;
    double b = 1.3;
    switch (scale_of(mode)) {
    case Scale::educational:
        a = 1.4;
        b = 1.15;
        break;
    case Scale::compact:
        a = 1.25;
        b = 0.95;
        break;
    case Scale::true_scale:
        a = 1.5;
        b = 1.35;
        break;
    case Scale::astronomical:
        break;
    }
    const double multiplier = a + b * std::log1p(ratio);
    return std::max(parent_scene_radius * multiplier, parent_scene_radius * 2.4);
}

Json build_render_payload(const SystemModel& system, std::string_view mode) {
    JsonBuilder builder;
    write_render_payload(builder, system, mode);
    return builder.take();
}

std::string render_payload_text(const SystemModel& system, std::string_view mode) {
    // About a kilobyte a record in the shipped systems.
    constexpr std::size_t kExpectedRecordLength = 1024;
    JsonWriter writer(JsonWriter::Form::channel,
                      kExpectedRecordLength *
                          (system.objects.size() + system.populations.size() + 1));
    write_render_payload(writer, system, mode);
    return writer.take();
}

Json build_gravity_scene_state(const SystemModel& system, const PositionMap& positions,
                               std::string_view mode) {
    ChosenMode chosen = choose_mode(system, mode);
    const SceneIndex index(system, chosen.scale);

    // One entry per id, at the place of the id's first record and computed from its last, as a
    // repeated key in a JSON object behaves.
    Json objects = object_with_room(std::min(positions.size(), system.objects.size()));
    for (std::size_t position = 0; position < system.objects.size(); ++position) {
        const CelestialObject& object = system.objects[position];
        const auto found = positions.find(object.id);
        if (found == positions.end()) {
            continue;
        }
        const auto [first, last] = index.id_slots(position);
        if (first != position) {
            continue;
        }
        const CelestialObject& answering = system.objects[last];
        Json entry = object_with_room(1);
        append_member(entry, "position",
                      scene_position(answering, found->second, positions, index));
        append_member(objects, object.id, std::move(entry));
    }

    // The gravity controller appends simulated_seconds.
    Json state = object_with_room(3);
    append_member(state, "scale_mode", std::move(chosen.label));
    append_member(state, "objects", std::move(objects));
    return state;
}

} // namespace vantorel
