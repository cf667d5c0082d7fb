#pragma once
// Small systems for the gravity engine tests, written in code next to what they show.

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"

namespace vantorel::test {

struct ObjectSpec {
    std::string id{};
    std::string name{};
    std::string type = "planet";
    std::optional<std::string> parent{};
    std::string physical = "{}"; // JSON text of the section
    std::string orbit = "{}";
    std::string black_hole = "{}";
};

inline CelestialObject make_object(const ObjectSpec& spec) {
    CelestialObject object;
    object.id = spec.id;
    object.name = spec.name;
    object.type = spec.type;
    object.parent = spec.parent;
    object.physical = parse_json(spec.physical);
    object.orbit = parse_json(spec.orbit);
    object.black_hole = parse_json(spec.black_hole);
    return object;
}

inline SystemModel make_system(const std::vector<ObjectSpec>& specs,
                               const std::string& physics = "{}") {
    SystemModel system;
    system.name = "Test";
    system.physics = parse_json(physics);
    for (const ObjectSpec& spec : specs) {
        system.objects.push_back(make_object(spec));
    }
    return system;
}

inline constexpr double kSunKg = 1.98847e30;
inline constexpr double kEarthKg = 5.9722e24;

// Period in s of the star-and-planet pair below on an orbit of semi-major axis a_km.
inline double orbital_period_seconds(double a_km) {
    const double mu = G_KM * (kSunKg + kEarthKg);
    return 2.0 * std::numbers::pi * std::sqrt(a_km * a_km * a_km / mu);
}

inline Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

inline double norm(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A sun-like star with a planet on a circular orbit of radius a_km (all angles 0), and a step
// that gives `steps_per_orbit` steps per orbit and lets one advance call cover ten orbits.
inline SystemModel star_and_planet(double a_km, double eccentricity, int steps_per_orbit,
                                   double true_anomaly_deg = 0.0) {
    const std::string step = format_real(orbital_period_seconds(a_km) / steps_per_orbit);
    const std::string substeps = std::to_string(steps_per_orbit * 10 + 10);
    return make_system(
        {{.id = "sun", .name = "Sun", .type = "star", .physical = R"({"mass_kg": 1.98847e30})"},
         {.id = "earth",
          .name = "Earth",
          .parent = "sun",
          .physical = R"({"mass_kg": 5.9722e24})",
          .orbit = R"({"semi_major_axis_km": )" + format_real(a_km) + R"(, "eccentricity": )" +
                   format_real(eccentricity) + R"(, "true_anomaly_deg": )" +
                   format_real(true_anomaly_deg) + "}"}},
        R"({"gravity": {"time_step_seconds": )" + step + R"(, "max_substeps_per_tick": )" +
            substeps + R"(, "softening_km": 0.0}})");
}

} // namespace vantorel::test
