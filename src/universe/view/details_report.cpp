#include "universe/view/details_report.hpp"
#include "universe/model/vocabulary.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "universe/json/json_member.hpp"
#include "universe/json/number_format.hpp"
#include "universe/physics/record_facts.hpp"

namespace vantorel {
namespace {

using Formatter = std::string (*)(double);

constexpr const char* kDegree = "\xC2\xB0";         // U+00B0
constexpr const char* kSolarMass = "M\xE2\x98\x89"; // M and U+2609 SUN
constexpr const char* kSolarLuminosity = "L\xE2\x98\x89";

// Anything but false, null, zero, empty text, an empty array or an empty object.
bool is_truthy(const Json& value) {
    if (value.is_null()) {
        return false;
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0.0;
    }
    if (value.is_string()) {
        return !value.get_ref<const std::string&>().empty();
    }
    if (value.is_array() || value.is_object()) {
        return !value.empty();
    }
    return true;
}

// The block of a type-specific section is shown only when the section has keys.
bool has_keys(const Json& section) {
    return section.is_object() && !section.empty();
}

bool member_is_truthy(const Json& section, const char* key) {
    const Json* value = find_member(section, key);
    return value != nullptr && is_truthy(*value);
}

// Text as stored; any other value in its JSON form.
std::string shown_text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : to_channel_text(value);
}

class DetailsLines {
public:
    // Adds prefix, the number in its form, and suffix when the key is present. A present value
    // that is not a number (nor text holding one) cannot be shown, so its line is left out.
    void add_number(const Json& section, const char* key, const char* prefix, Formatter format,
                    const std::string& suffix = "") {
        const Json* value = find_member(section, key);
        add_number(value != nullptr ? number_value(*value) : std::nullopt, prefix, format, suffix);
    }

    // Adds the line for a fact of the record, when it is shown.
    void add_number(std::optional<double> shown, const char* prefix, Formatter format,
                    const std::string& suffix = "") {
        if (shown) {
            add(prefix + format(*shown) + suffix);
        }
    }

    void add(std::string line) { lines_.push_back(std::move(line)); }

    std::string joined() const {
        if (lines_.empty()) {
            return "No additional data.";
        }
        std::string text = lines_.front();
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            text += '\n';
            text += lines_[i];
        }
        return text;
    }

private:
    std::vector<std::string> lines_;
};

void add_black_hole_lines(const RecordFacts& facts, const Json& black_hole, DetailsLines& lines) {
    lines.add_number(facts.shown(RecordKey::black_hole_mass_solar), "Mass: ", format_G6,
                     std::string(" ") + kSolarMass);
    lines.add_number(facts.shown(RecordKey::schwarzschild_radius_km),
                     "Schwarzschild radius: ", format_N3, " km");
    lines.add_number(black_hole, "spin", "Dimensionless spin: ", format_G6);
    if (const Json* disk = find_member(black_hole, "accretion_disk");
        disk != nullptr && member_is_truthy(*disk, "enabled")) {
        const Json* count = find_member(*disk, "particle_count");
        const std::optional<double> particles = count == nullptr ? 0.0 : number_value(*count);
        if (particles) {
            // Adding zero turns -0.0 into 0.0: a whole count has no negative zero.
            lines.add("Accretion disk: " + format_N0(std::trunc(*particles) + 0.0) + " particles");
        }
    }
    const Json* jets = find_member(black_hole, "jets");
    const bool jets_on = jets != nullptr && member_is_truthy(*jets, "enabled");
    lines.add(std::string("Relativistic jets: ") + (jets_on ? "enabled" : "disabled"));
}

void add_star_lines(const Json& stellar, DetailsLines& lines) {
    if (member_is_truthy(stellar, "spectral_class")) {
        lines.add("Spectral class: " + shown_text(*find_member(stellar, "spectral_class")));
    }
    lines.add_number(stellar, "temperature_k", "Temperature: ", format_N0, " K");
    lines.add_number(stellar, "luminosity_solar", "Luminosity: ", format_G6,
                     std::string(" ") + kSolarLuminosity);
    if (member_is_truthy(stellar, "category")) {
        std::string category = shown_text(*find_member(stellar, "category"));
        std::replace(category.begin(), category.end(), '_', ' ');
        lines.add("Stellar type: " + category);
    }
}

void add_orbit_lines(const RecordFacts& facts, DetailsLines& lines) {
    lines.add_number(facts.shown(RecordKey::semi_major_axis_km), "Orbit: ", format_N3, " km");
    lines.add_number(facts.shown(RecordKey::period_days), "Period: ", format_NG6, " days");
    lines.add_number(facts.shown(RecordKey::eccentricity), "Eccentricity: ", format_G6);
    lines.add_number(facts.shown(RecordKey::inclination_deg), "Inclination: ", format_G6, kDegree);
    lines.add_number(facts.shown(RecordKey::longitude_ascending_node_deg),
                     "Ascending node: ", format_G6, kDegree);
    lines.add_number(facts.shown(RecordKey::argument_periapsis_deg),
                     "Argument of periapsis: ", format_G6, kDegree);
    lines.add_number(facts.shown(RecordKey::true_anomaly_deg), "True anomaly: ", format_G6,
                     kDegree);
}

void add_rotation_lines(const Json& rotation, DetailsLines& lines) {
    if (const Json* period = find_member(rotation, "period_days")) {
        if (const std::optional<double> days = number_value(*period)) {
            const char* direction = *days < 0.0 ? "retrograde" : "prograde";
            lines.add("Rotation: " + format_G6(std::fabs(*days)) + " days (" + direction + ")");
        }
    }
    lines.add_number(rotation, "axial_tilt_deg", "Axial tilt: ", format_G6, kDegree);
}

} // namespace

DetailsText object_details(const CelestialObject& object, const SystemModel& system) {
    DetailsLines lines;
    if (object.parent && !object.parent->empty()) {
        const CelestialObject* parent = system.object_by_id(*object.parent);
        lines.add("Parent: " + (parent != nullptr ? parent->name : *object.parent));
    }
    const RecordFacts facts(object);
    lines.add_number(facts.shown(RecordKey::radius_km), "Radius: ", format_N3, " km");
    lines.add_number(facts.shown(RecordKey::mass_kg), "Mass: ", format_E4, " kg");
    if (object.type == object_type::black_hole && has_keys(object.black_hole)) {
        add_black_hole_lines(facts, object.black_hole, lines);
    }
    if (object.type == "star" && has_keys(object.stellar)) {
        add_star_lines(object.stellar, lines);
    }
    add_orbit_lines(facts, lines);
    add_rotation_lines(object.rotation, lines);
    if (!object.description.empty()) {
        lines.add("");
        lines.add(object.description);
    }
    return {object.name + "  [" + object.type + "]", lines.joined()};
}

} // namespace vantorel
