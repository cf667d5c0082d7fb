#include "universe/physics/record_facts.hpp"

#include <algorithm>
#include <cmath>

#include "universe/json/json_member.hpp"
#include "universe/model/vocabulary.hpp"
#include "universe/physics/constants.hpp"

namespace vantorel {
namespace {

enum class Section { physical, orbit, black_hole };

struct KeyInfo {
    Section section;
    std::string_view name;
};

KeyInfo info(RecordKey key) {
    switch (key) {
    case RecordKey::radius_km:
        return {Section::physical, "radius_km"};
    case RecordKey::mass_kg:
        return {Section::physical, "mass_kg"};
    case RecordKey::mass_solar:
        return {Section::physical, "mass_solar"};
    case RecordKey::black_hole_mass_solar:
        return {Section::black_hole, "mass_solar"};
    case RecordKey::schwarzschild_radius_km:
        return {Section::black_hole, "schwarzschild_radius_km"};
    case RecordKey::semi_major_axis_km:
        return {Section::orbit, "semi_major_axis_km"};
    case RecordKey::eccentricity:
        return {Section::orbit, "eccentricity"};
    case RecordKey::period_days:
        return {Section::orbit, "period_days"};
    case RecordKey::inclination_deg:
        return {Section::orbit, "inclination_deg"};
    case RecordKey::longitude_ascending_node_deg:
        return {Section::orbit, "longitude_ascending_node_deg"};
    case RecordKey::argument_periapsis_deg:
        return {Section::orbit, "argument_periapsis_deg"};
    case RecordKey::true_anomaly_deg:
        return {Section::orbit, "true_anomaly_deg"};
    case RecordKey::mean_anomaly_deg:
        return {Section::orbit, "mean_anomaly_deg"};
    case RecordKey::initial_position_km:
        return {Section::orbit, "initial_position_km"};
    case RecordKey::initial_velocity_km_s:
        break;
    }
    return {Section::orbit, "initial_velocity_km_s"};
}

std::string_view section_name(Section section) {
    switch (section) {
    case Section::physical:
        return "physical";
    case Section::black_hole:
        return "black_hole";
    case Section::orbit:
        break;
    }
    return "orbit";
}

const Json& section_of(const CelestialObject& object, Section section) {
    switch (section) {
    case Section::physical:
        return object.physical;
    case Section::black_hole:
        return object.black_hole;
    case Section::orbit:
        break;
    }
    return object.orbit;
}

// How a value is judged.
struct Rule {
    bool null_is_absent = false;
    bool finite_only = false;
};

// The gravity laboratory's rule for each key: the mass and radius keys treat null as absent, and
// only finite numbers pass, except the eccentricity, whose range check names NaN and ±inf.
Rule gravity_rule(RecordKey key) {
    switch (key) {
    case RecordKey::radius_km:
    case RecordKey::mass_kg:
    case RecordKey::mass_solar:
    case RecordKey::black_hole_mass_solar:
    case RecordKey::schwarzschild_radius_km:
        return {.null_is_absent = true, .finite_only = true};
    case RecordKey::eccentricity:
        return {.null_is_absent = false, .finite_only = false};
    default:
        return {.null_is_absent = false, .finite_only = true};
    }
}

// The scene reads any number; null is a bad value.
constexpr Rule kSceneRule{};

// Reads numbers of one record, naming it by `label` when a value cannot be used.
class Reader {
public:
    explicit Reader(std::string_view label) : label_(label) {}

    const Json& section(const Json& value, std::string_view section_name) const {
        if (!value.is_object()) {
            fail(section_name, {}, " is not an object.");
        }
        return value;
    }

    std::optional<double> number(const Json& section_value, std::string_view section_name,
                                 std::string_view key, Rule rule) const {
        const Json* found = find_member(section(section_value, section_name), key);
        if (found == nullptr || (rule.null_is_absent && found->is_null())) {
            return std::nullopt;
        }
        return required(*found, section_name, key, rule);
    }

    // The message is built only for a value that fails: reading stays free of allocations.
    double required(const Json& value, std::string_view section_name, std::string_view key,
                    Rule rule) const {
        const std::optional<double> number = number_value(value);
        if (!number) {
            fail(section_name, key, " is not a number.");
        }
        if (rule.finite_only && !std::isfinite(*number)) {
            fail(section_name, key, " is not a finite number.");
        }
        return *number;
    }

private:
    [[noreturn]] void fail(std::string_view section_name, std::string_view key,
                           std::string_view problem) const {
        std::string message(label_);
        message += ": ";
        message += section_name;
        if (!key.empty()) {
            message += '.';
            message += key;
        }
        message += problem;
        throw RecordValueError(message);
    }

    std::string_view label_;
};

std::optional<double> read(const Reader& reader, const CelestialObject& object, RecordKey key,
                           Rule rule) {
    const KeyInfo key_info = info(key);
    return reader.number(section_of(object, key_info.section), section_name(key_info.section),
                         key_info.name, rule);
}

// The scene names a record without a name by its id.
std::string_view scene_label(const std::string& name, const std::string& id) {
    return name.empty() ? std::string_view(id) : std::string_view(name);
}

} // namespace

std::string key_path(RecordKey key) {
    const KeyInfo key_info = info(key);
    std::string path(section_name(key_info.section));
    path += '.';
    path += key_info.name;
    return path;
}

std::optional<double> RecordFacts::number(RecordKey key) const {
    return read(Reader(object_.name), object_, key, gravity_rule(key));
}

std::optional<Vec3> RecordFacts::start_vector(RecordKey key) const {
    const KeyInfo key_info = info(key);
    const Reader reader(object_.name);
    const Json* found = find_member(
        reader.section(section_of(object_, key_info.section), section_name(key_info.section)),
        key_info.name);
    if (!found || !found->is_array() || found->size() != 3) {
        return std::nullopt;
    }
    Vec3 vector{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::string element =
            std::string(key_info.name) + '[' + static_cast<char>('0' + axis) + ']';
        vector[axis] = reader.required((*found)[axis], section_name(key_info.section), element,
                                       gravity_rule(key));
    }
    return vector;
}

std::optional<DeclaredAmount> RecordFacts::declared_mass_kg() const {
    if (const auto kg = number(RecordKey::mass_kg)) {
        return DeclaredAmount{RecordKey::mass_kg, *kg};
    }
    if (object_.type == object_type::black_hole) {
        if (const auto solar = number(RecordKey::black_hole_mass_solar)) {
            return DeclaredAmount{RecordKey::black_hole_mass_solar, *solar * SOLAR_MASS_KG};
        }
    }
    if (object_.type == object_type::star) {
        if (const auto solar = number(RecordKey::mass_solar)) {
            return DeclaredAmount{RecordKey::mass_solar, *solar * SOLAR_MASS_KG};
        }
    }
    return std::nullopt;
}

double RecordFacts::gravitating_mass_kg() const {
    const std::optional<DeclaredAmount> declared = declared_mass_kg();
    return declared ? std::max(declared->amount, 0.0) : 0.0;
}

std::optional<DeclaredAmount> RecordFacts::declared_contact_radius_km() const {
    if (const auto radius = number(RecordKey::radius_km)) {
        return DeclaredAmount{RecordKey::radius_km, *radius};
    }
    if (object_.type != object_type::black_hole) {
        return std::nullopt;
    }
    if (const auto horizon = number(RecordKey::schwarzschild_radius_km)) {
        return DeclaredAmount{RecordKey::schwarzschild_radius_km, *horizon};
    }
    if (const auto solar = number(RecordKey::black_hole_mass_solar)) {
        return DeclaredAmount{RecordKey::black_hole_mass_solar,
                              *solar * SCHWARZSCHILD_KM_PER_SOLAR_MASS};
    }
    return std::nullopt;
}

double RecordFacts::contact_radius_km() const {
    const std::optional<DeclaredAmount> declared = declared_contact_radius_km();
    return declared ? std::max(declared->amount, 0.0) : 0.0;
}

double RecordFacts::semi_major_axis_km() const {
    return number(RecordKey::semi_major_axis_km).value_or(0.0);
}

double RecordFacts::eccentricity() const {
    return number(RecordKey::eccentricity).value_or(0.0);
}

double RecordFacts::start_anomaly_deg() const {
    // Kepler's equation is not solved: a mean anomaly is used as the true one.
    if (const auto true_anomaly = number(RecordKey::true_anomaly_deg)) {
        return *true_anomaly;
    }
    return number(RecordKey::mean_anomaly_deg).value_or(0.0);
}

OrbitOrientation RecordFacts::orientation() const {
    OrbitOrientation angles;
    angles.inclination_deg = number(RecordKey::inclination_deg).value_or(0.0);
    angles.ascending_node_deg = number(RecordKey::longitude_ascending_node_deg).value_or(0.0);
    angles.periapsis_argument_deg = number(RecordKey::argument_periapsis_deg).value_or(0.0);
    return angles;
}

double RecordFacts::display_radius_km() const {
    const Reader reader(scene_label(object_.name, object_.id));
    if (const auto stored = read(reader, object_, RecordKey::radius_km, kSceneRule)) {
        return *stored;
    }
    if (object_.type != object_type::black_hole) {
        return 1000.0;
    }
    std::optional<double> mass_solar =
        read(reader, object_, RecordKey::black_hole_mass_solar, {.null_is_absent = true});
    if (!mass_solar) {
        if (const auto kg = read(reader, object_, RecordKey::mass_kg, kSceneRule)) {
            mass_solar = *kg / SOLAR_MASS_KG;
        }
    }
    if (mass_solar) {
        return std::max(*mass_solar * SCHWARZSCHILD_KM_PER_SOLAR_MASS, 0.001);
    }
    return 1000.0;
}

double RecordFacts::scene_semi_major_axis_km() const {
    return read(Reader(scene_label(object_.name, object_.id)), object_,
                RecordKey::semi_major_axis_km, kSceneRule)
        .value_or(0.0);
}

std::optional<double> RecordFacts::shown(RecordKey key) const {
    const KeyInfo key_info = info(key);
    const Json* value = find_member(section_of(object_, key_info.section), key_info.name);
    return value != nullptr ? number_value(*value) : std::nullopt;
}

FieldExtent scene_extent_km(const PopulationField& field) {
    const Reader reader(scene_label(field.name, field.id));
    FieldExtent extent;
    extent.inner_km =
        reader.number(field.orbit, section_name(Section::orbit), "inner_radius_km", kSceneRule)
            .value_or(0.0);
    extent.outer_km =
        reader.number(field.orbit, section_name(Section::orbit), "outer_radius_km", kSceneRule)
            .value_or(extent.inner_km);
    return extent;
}

} // namespace vantorel
