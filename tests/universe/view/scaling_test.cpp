// The scene scale functions: body sizes, page hints and orbit distances in every mode.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "universe/view/scaling.hpp"

namespace vantorel {
namespace {

// Compares the scene scale functions with tables of inputs and expected results, one row at a
// time, with a trace label naming the failing row. Orbit, body and child-orbit expectations are
// mostly rebuilt from the formula itself and compared exactly, so a change to a constant or to the
// order of operations can fail a row by one last bit. Arguments to the math library pass through
// at_runtime, and tables that contain NaN compare through expect_same_double. The physical radius
// tests build their input with record and also check the full error text. The tests share
// constants but no mutable state, so they can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<std::string> kModes = {"astronomical", "educational", "compact", "true_scale"};

// The id and the name differ in case, so an error message reveals which of them it used. A omitted
// black_hole section becomes an empty object rather than null, which lets a row leave it out
// without triggering the "not an object" error.
CelestialObject record(const std::string& type, Json physical, Json black_hole = Json::object()) {
    CelestialObject object;
    object.id = "earth";
    object.name = "Earth";
    object.type = type;
    object.physical = std::move(physical);
    object.black_hole = std::move(black_hole);
    return object;
}

// Keeps the compiler from folding a libm call at compile time, where it may round the last bit
// differently from the library at run time.
double at_runtime(double value) {
    // A volatile read has to happen when the program runs, so the result is no longer a constant
    // the compiler can feed into log1p, pow or sqrt.
    volatile double held = value;
    return held;
}

// Bit-for-bit equality that also holds for NaN.
void expect_same_double(double actual, double expected) {
    // NaN compares unequal to itself, so EXPECT_EQ would fail even when both sides are NaN.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST(OrbitSceneRadius, OneAstronomicalUnitInEveryMode) {
    // At exactly one unit the ratio is 1, giving about 545.3 for astronomical, 220 for
    // educational, 329.6 for compact and 598.4 for true_scale. The last three rows pin the
    // fallback: an empty, differently cased or unknown mode is scaled as astronomical, so mode
    // matching is case-sensitive.
    const struct {
        std::string mode;
        double expected;
    } cases[] = {
        {"astronomical", 380.0 * std::log1p(3.2 * at_runtime(1.0))},
        {"educational", 220.0},
        {"compact", 300.0 * std::log1p(2.0 * at_runtime(1.0))},
        {"true_scale", 149597870.7 / 250000.0},
        {"", 380.0 * std::log1p(3.2 * at_runtime(1.0))},
        {"Educational", 380.0 * std::log1p(3.2 * at_runtime(1.0))},
        {"logarithmic", 380.0 * std::log1p(3.2 * at_runtime(1.0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(_orbit_scene_radius(AU_KM, c.mode), c.expected);
    }
}

TEST(OrbitSceneRadius, ZeroNegativeAndOddDistances) {
    // Negative distances clamp to zero in the three curved modes, yet NaN must come through the
    // astronomical clamp. With std::max the argument order decides this, because it returns its
    // first argument whenever the comparison is false: max(0.0, NaN) gives 0.0, while max(NaN,
    // 0.0) gives NaN.
    const struct {
        double distance_km;
        std::string mode;
        double expected;
    } cases[] = {
        {0.0, "astronomical", 0.0},
        {0.0, "educational", 0.0},
        {0.0, "compact", 0.0},
        {0.0, "true_scale", 0.0},
        {-5.0e8, "astronomical", 0.0},
        {-5.0e8, "educational", 0.0},
        {-5.0e8, "compact", 0.0},
        // true_scale divides the raw distance, so the sign survives
        {-250000.0, "true_scale", -1.0},
        // a tiny distance keeps its precision through log1p
        {1.0, "astronomical", 380.0 * std::log1p(3.2 * (at_runtime(1.0) / AU_KM))},
        {1.0, "compact", 300.0 * std::log1p(2.0 * (at_runtime(1.0) / AU_KM))},
        {5.0e9, "educational", 220.0 * std::sqrt(at_runtime(5.0e9) / AU_KM)},
        {kNaN, "astronomical", kNaN},
        {kNaN, "true_scale", kNaN},
        {std::numeric_limits<double>::infinity(), "compact",
         std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.distance_km));
        expect_same_double(_orbit_scene_radius(c.distance_km, c.mode), c.expected);
    }
    // One kilometre comes out near 0.000008 scene units, so a small positive distance must not
    // collapse to zero.
    EXPECT_GT(_orbit_scene_radius(1.0, "astronomical"), 0.0);
}

TEST(BodySceneRadius, PowerLawAndFloorsByType) {
    // A radius of 6371 gives a ratio of 1, so the planet row returns its bare factor of 4.2. At 10
    // km the planet law gives about 0.47, which the planet floor lifts to 0.55 but the dwarf
    // planet floor of 0.35 leaves alone; at 1 km it gives about 0.21 and both floors would apply.
    // Type matching is case-sensitive: 695700 km is about 39.5 as "star" but about 20.7 as "Star",
    // which takes the planet law.
    const struct {
        std::string type;
        double radius_km;
        double expected;
    } cases[] = {
        {"planet", 6371.0, 4.2},
        {"star", 695700.0, 5.5 * std::pow(at_runtime(695700.0) / 6371.0, 0.42)},
        {"moon", 1737.4, 1.8 * std::pow(at_runtime(1737.4) / 6371.0, 0.35)},
        {"dwarf_planet", 1188.3, 4.2 * std::pow(at_runtime(1188.3) / 6371.0, 0.34)},
        {"black_hole", 2.95325008, 3.5 * std::pow(at_runtime(2.95325008) / 6371.0, 0.38)},
        {"black_hole", 3.0e7, 3.5 * std::pow(at_runtime(3.0e7) / 6371.0, 0.38)},
        // zero and negative radii fall to the floor of the type's row
        {"planet", 0.0, 0.55},
        {"star", -10.0, 0.55},
        {"dwarf_planet", 0.0, 0.35},
        {"moon", -1.0, 0.18},
        {"black_hole", 0.0, 0.1},
        // a dwarf planet shares the planet power law, only the floor differs
        {"dwarf_planet", 10.0, 4.2 * std::pow(at_runtime(10.0) / 6371.0, 0.34)},
        {"planet", 10.0, 0.55},
        {"dwarf_planet", 1.0, 0.35},
        // types not listed are sized as planets
        {"comet", 6371.0, 4.2},
        {"", 0.0, 0.55},
        {"Star", 695700.0, 4.2 * std::pow(at_runtime(695700.0) / 6371.0, 0.34)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + " " + std::to_string(c.radius_km));
        EXPECT_EQ(_body_scene_radius(c.radius_km, c.type), c.expected);
    }
}

TEST(BodySceneRadius, SameSizeInEveryModeAndNoCrashOnNonFinite) {
    // No mode parameter exists; a NaN radius is compared away by the floor.
    EXPECT_EQ(_body_scene_radius(kNaN, "planet"), 0.55);
    // There is a floor but no upper cap, so an infinite radius stays infinite.
    EXPECT_EQ(_body_scene_radius(std::numeric_limits<double>::infinity(), "star"),
              std::numeric_limits<double>::infinity());
}

TEST(LodSettings, HintsByType) {
    // An unlisted type such as asteroid gets the planet hints, the same fallback that body sizes
    // use.
    const struct {
        std::string type;
        double min_pixels;
        double boost;
    } cases[] = {
        {"black_hole", 5.0, 5.0},   {"star", 5.0, 4.0},   {"moon", 3.0, 4.0},
        {"dwarf_planet", 3.0, 3.5}, {"planet", 3.5, 3.0}, {"asteroid", 3.5, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The radius is the same for each type and must come back unchanged, so the type alone
        // selects the two hints.
        const LodSettings lod = _lod_settings(c.type, 1.25);
        EXPECT_EQ(lod.physical_radius, 1.25);
        EXPECT_EQ(lod.min_apparent_pixels, c.min_pixels);
        EXPECT_EQ(lod.max_visibility_boost, c.boost);
    }
}

TEST(ChildOrbitSceneRadius, SixtyParentRadiiAndOneKilometreInEveryMode) {
    const double ln61 = std::log1p(at_runtime(60.0));
    // One kilometre over a 6371 km parent is a ratio of about 0.00016, yet the expected value uses
    // ln(1 + 1): the ratio is raised to at least 1 before the logarithm.
    const double ln2 = std::log1p(at_runtime(1.0));
    // The bracket is a multiple of the parent's scene radius, 4.2 here. At ratio 60 astronomical
    // gives 1.7 + 1.3 * 4.111, about 7.04, or 29.6 scene units. At the minimum ratio educational
    // reaches about 2.20 and compact about 1.91, so both are lifted to 2.4, while true_scale stays
    // at its own 2.44.
    const struct {
        std::string mode;
        double at_sixty;
        double at_one_km;
    } cases[] = {
        {"astronomical", 4.2 * (1.7 + 1.3 * ln61), 4.2 * (1.7 + 1.3 * ln2)},
        {"educational", 4.2 * (1.4 + 1.15 * ln61), 4.2 * 2.4},
        {"compact", 4.2 * (1.25 + 0.95 * ln61), 4.2 * 2.4},
        {"true_scale", 4.2 * (1.5 + 1.35 * ln61), 4.2 * (1.5 + 1.35 * ln2)},
        {"unknown", 4.2 * (1.7 + 1.3 * ln61), 4.2 * (1.7 + 1.3 * ln2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(_child_orbit_scene_radius(60.0 * 6371.0, 6371.0, 4.2, c.mode), c.at_sixty);
        EXPECT_EQ(_child_orbit_scene_radius(1.0, 6371.0, 4.2, c.mode), c.at_one_km);
    }
}

TEST(ChildOrbitSceneRadius, FloorBindsOnlyBelowItsRatioInEducationalAndCompact) {
    // Just above the ratio where A + B ln(1 + ratio) reaches 2.4 the power law takes over.
    const double educational_ratio = std::exp(at_runtime(2.4 - 1.4) / 1.15) - 1.0;
    // The crossover ratios are about 1.39 for educational and 2.36 for compact. Even 0.9 times
    // either stays above 1, so the minimum ratio plays no part and the 2.4 floor is what these
    // checks exercise.
    const double compact_ratio = std::exp(at_runtime(2.4 - 1.25) / 0.95) - 1.0;
    // With a parent radius and a parent scene radius of 1, the distance is the ratio and the
    // result is the bare multiplier.
    EXPECT_EQ(_child_orbit_scene_radius(0.9 * educational_ratio, 1.0, 1.0, "educational"), 2.4);
    EXPECT_GT(_child_orbit_scene_radius(1.1 * educational_ratio, 1.0, 1.0, "educational"), 2.4);
    EXPECT_EQ(_child_orbit_scene_radius(0.9 * compact_ratio, 1.0, 1.0, "compact"), 2.4);
    EXPECT_GT(_child_orbit_scene_radius(1.1 * compact_ratio, 1.0, 1.0, "compact"), 2.4);
}

TEST(ChildOrbitSceneRadius, NothingAroundAParentWithoutSizeOrAtNoDistance) {
    // These inputs return 0 instead of the smallest orbit, so the check has to come before both
    // the division by the parent radius and the minimum ratio. The result therefore jumps at zero:
    // -5 km gives 0, while 1 km gives more than twice the parent's scene radius.
    const struct {
        double distance_km;
        double parent_radius_km;
    } cases[] = {{384400.0, 0.0}, {384400.0, -6371.0}, {0.0, 6371.0}, {-5.0, 6371.0}};
    for (const std::string& mode : kModes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(mode + " " + std::to_string(c.distance_km) + " " +
                         std::to_string(c.parent_radius_km));
            EXPECT_EQ(_child_orbit_scene_radius(c.distance_km, c.parent_radius_km, 4.2, mode), 0.0);
        }
    }
    // A NaN distance is not caught by the zero-distance rule and must also survive the minimum
    // ratio.
    EXPECT_TRUE(std::isnan(_child_orbit_scene_radius(kNaN, 6371.0, 4.2, "astronomical")));
}

TEST(PhysicalRadius, RadiusFirstThenBlackHoleMassThenDefault) {
    // A present radius_km wins and is returned without clamping. Without one, a black hole uses
    // mass_solar, then mass_kg converted to solar masses, times 2.95325008 km per solar mass and
    // floored at 0.001; whatever remains gets 1000. So 2 solar masses give about 5.9 km even when
    // mass_kg is also stored. A null mass_solar counts as absent, unlike a null radius_km or
    // mass_kg, which is an error.
    const struct {
        std::string label;
        CelestialObject object;
        double expected;
    } cases[] = {
        {"radius as stored", record("planet", {{"radius_km", 6371.0}}), 6371.0},
        {"integer radius", record("planet", {{"radius_km", 3390}}), 3390.0},
        {"numeric text", record("planet", {{"radius_km", " 2439.7 "}}), 2439.7},
        {"zero not clamped", record("star", {{"radius_km", 0.0}}), 0.0},
        {"negative not clamped", record("moon", {{"radius_km", -12.5}}), -12.5},
        {"radius wins over black-hole mass",
         record("black_hole", {{"radius_km", 50.0}}, {{"mass_solar", 10.0}}), 50.0},
        {"solar masses", record("black_hole", Json::object(), {{"mass_solar", 1.0}}), 2.95325008},
        {"tiny mass floored", record("black_hole", Json::object(), {{"mass_solar", 0.0}}), 0.001},
        {"negative mass floored", record("black_hole", Json::object(), {{"mass_solar", -4.0}}),
         0.001},
        {"null solar mass falls back to kg",
         record("black_hole", {{"mass_kg", 1.98847e31}}, {{"mass_solar", nullptr}}),
         1.98847e31 / SOLAR_MASS_KG * SCHWARZSCHILD_KM_PER_SOLAR_MASS},
        {"mass in kg", record("black_hole", {{"mass_kg", 4.0e36}}),
         4.0e36 / SOLAR_MASS_KG * SCHWARZSCHILD_KM_PER_SOLAR_MASS},
        {"solar mass wins over kg",
         record("black_hole", {{"mass_kg", 4.0e36}}, {{"mass_solar", 2.0}}),
         2.0 * SCHWARZSCHILD_KM_PER_SOLAR_MASS},
        {"no mass, no radius", record("black_hole", Json::object()), 1000.0},
        {"stored horizon not consulted",
         record("black_hole", Json::object(), {{"schwarzschild_radius_km", 29.5}}), 1000.0},
        {"star mass never used", record("star", {{"mass_solar", 1.0}, {"mass_kg", 1.98847e30}}),
         1000.0},
        {"planet without radius", record("planet", Json::object()), 1000.0},
        {"unknown type without radius", record("nebula", {{"mass_kg", "not read"}}), 1000.0},
        // the black_hole section of another type is never read
        {"planet ignores a bad black_hole section", record("planet", Json::object(), Json::array()),
         1000.0},
        {"NaN is a number", record("planet", {{"radius_km", kNaN}}), kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_same_double(_physical_radius_km(c.object), c.expected);
    }
}

TEST(PhysicalRadius, UnreadableValuesNameRecordAndKey) {
    // Messages join the record name, the section and the key. Numeric text is accepted elsewhere,
    // but the text "nan" is refused although a real NaN number passes. A section that is not an
    // object is reported by its own name, without a key.
    const struct {
        std::string label;
        CelestialObject object;
        std::string message;
    } cases[] = {
        {"text", record("planet", {{"radius_km", "large"}}),
         "Earth: physical.radius_km is not a number."},
        {"null", record("planet", {{"radius_km", nullptr}}),
         "Earth: physical.radius_km is not a number."},
        {"array", record("planet", {{"radius_km", {1.0, 2.0}}}),
         "Earth: physical.radius_km is not a number."},
        {"object", record("planet", {{"radius_km", {{"value", 6371.0}}}}),
         "Earth: physical.radius_km is not a number."},
        {"boolean", record("planet", {{"radius_km", true}}),
         "Earth: physical.radius_km is not a number."},
        {"text nan", record("planet", {{"radius_km", "nan"}}),
         "Earth: physical.radius_km is not a number."},
        {"physical as array", record("planet", Json::array({6371.0})),
         "Earth: physical is not an object."},
        {"physical as null", record("star", nullptr), "Earth: physical is not an object."},
        {"solar mass text", record("black_hole", Json::object(), {{"mass_solar", "heavy"}}),
         "Earth: black_hole.mass_solar is not a number."},
        {"kg mass null", record("black_hole", {{"mass_kg", nullptr}}),
         "Earth: physical.mass_kg is not a number."},
        {"black_hole section as text", record("black_hole", Json::object(), "huge"),
         "Earth: black_hole is not an object."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The exception is caught by hand because the whole message is compared, not just the
        // type. An exception of another type would leave the loop and end the test.
        try {
            _physical_radius_km(c.object);
            // ADD_FAILURE records the failure without returning, so the remaining rows still run.
            ADD_FAILURE() << "no PayloadError";
        } catch (const PayloadError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(PhysicalRadius, RecordWithoutNameIsNamedByItsId) {
    CelestialObject object = record("planet", {{"radius_km", "?"}});
    // With the name empty, the message must start with the lowercase id "earth" instead of
    // "Earth".
    object.name.clear();
    try {
        _physical_radius_km(object);
        ADD_FAILURE() << "no PayloadError";
    } catch (const PayloadError& error) {
        EXPECT_EQ(std::string(error.what()), "earth: physical.radius_km is not a number.");
    }
}

} // namespace
} // namespace vantorel
