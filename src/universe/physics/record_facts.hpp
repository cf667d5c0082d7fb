#pragma once
// The one reader of an object record's physical facts: its mass, its radii, its designed orbit
// and start vectors, with their defaults and the text for a value that cannot be used. The
// gravity laboratory, the system check, the render payload and the details text all read through
// it; where they are given different rules (the scene's radius is not the contact radius), both
// facts are here side by side. Units: km, kg, days, degrees.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "universe/model/model.hpp"
#include "universe/physics/vec3.hpp"

namespace vantorel {

// The keys of an object record that carry its physical facts; their section and spelling are
// in record_facts.cpp, nowhere else.
enum class RecordKey {
    radius_km,               // physical
    mass_kg,                 // physical
    mass_solar,              // physical: counts for stars only
    black_hole_mass_solar,   // black_hole
    schwarzschild_radius_km, // black_hole
    semi_major_axis_km,      // orbit, and the ones below
    eccentricity,
    period_days,
    inclination_deg,
    longitude_ascending_node_deg,
    argument_periapsis_deg,
    true_anomaly_deg,
    mean_anomaly_deg,
    initial_position_km,  // three numbers
    initial_velocity_km_s // three numbers
};

// "physical.radius_km", "orbit.semi_major_axis_km", ...
std::string key_path(RecordKey key);

// A value that cannot be used, or a section that is not an object. The message names the record
// and where the value lies: "Earth: orbit.eccentricity is not a number."
class RecordValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The value that decides a mass or a contact radius, before the floor at 0: the key it was read
// from and the amount it gives (kg or km; negative when the record says so).
struct DeclaredAmount {
    RecordKey key;
    double amount = 0.0;
};

// The orientation of an orbit plane, in degrees; absent angles are 0.
struct OrbitOrientation {
    double inclination_deg = 0.0;
    double ascending_node_deg = 0.0;
    double periapsis_argument_deg = 0.0;
};

// Reads one record on demand: every fact is read when asked for, so a value nobody asks for is
// never judged. Throws RecordValueError; the record must outlive the reader.
class RecordFacts {
public:
    explicit RecordFacts(const CelestialObject& object) : object_(object) {}

    // As the gravity laboratory reads them: numbers (or text holding one) that are finite, null
    // counting as absent for the mass and radius keys. Messages name the record by its name.

    // The number under key, nullopt when absent. The eccentricity may be NaN or ±inf so that the
    // range check of its reader can name it.
    std::optional<double> number(RecordKey key) const;
    // A start vector: used only when it is an array of exactly three elements, which must then
    // be finite numbers.
    std::optional<Vec3> start_vector(RecordKey key) const;

    // physical.mass_kg, floored at 0; else a black hole's black_hole.mass_solar or a star's
    // physical.mass_solar in solar masses, floored at 0; else 0. A present mass_kg decides.
    double gravitating_mass_kg() const;
    // physical.radius_km, floored at 0; else for a black hole its stored Schwarzschild radius,
    // else the one of its solar mass, floored at 0; else 0 (no contact).
    double contact_radius_km() const;
    // The values the two above are floored from, nullopt when no rule applies (then 0).
    std::optional<DeclaredAmount> declared_mass_kg() const;
    std::optional<DeclaredAmount> declared_contact_radius_km() const;
    double semi_major_axis_km() const; // 0 when absent
    double eccentricity() const;       // 0 when absent
    // The true anomaly, else the mean anomaly standing in for it, else 0.
    double start_anomaly_deg() const;
    OrbitOrientation orientation() const;

    // As the scene reads them: any number passes, null is not a number (except a black hole's
    // solar mass, where it counts as absent). Messages name the record by its name, or by its id
    // when it has none.

    // physical.radius_km as stored, 0 and negative values included; else the horizon of a black
    // hole from its black_hole.mass_solar, else from its physical.mass_kg, at least 0.001 km;
    // else 1000 km. A stored Schwarzschild radius is not consulted, a star's mass never.
    double display_radius_km() const;
    // orbit.semi_major_axis_km, 0 when absent.
    double scene_semi_major_axis_km() const;

    // As a text shows them: nullopt when the key is absent or its value is not a number (nor
    // text holding one). Never throws.
    std::optional<double> shown(RecordKey key) const;

private:
    const CelestialObject& object_;
};

// Inner and outer edge of a population field in km, from its orbit section, as the scene reads
// them: the inner edge is 0 when absent, the outer edge the inner one. Throws RecordValueError
// naming the field by its name, or by its id when it has none.
struct FieldExtent {
    double inner_km = 0.0;
    double outer_km = 0.0;
};
FieldExtent scene_extent_km(const PopulationField& field);

} // namespace vantorel
