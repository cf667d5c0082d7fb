// The system check on small systems made to trip one rule each, and on the shipped reference
// systems, whose findings are pinned so that a data change that adds one is noticed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "universe/model/model.hpp"
#include "universe/physics/system_check.hpp"

namespace vantorel {
namespace {

// "level kind id,id: title", one line per finding, in the order given.
std::vector<std::string> summary(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        std::string line = std::string(level_name(finding.level)) + ' ' + finding.kind + ' ';
        for (std::size_t i = 0; i < finding.object_ids.size(); ++i) {
            line += (i ? "," : "") + finding.object_ids[i];
        }
        lines.push_back(line + ": " + finding.title);
    }
    return lines;
}

std::vector<Finding> check_file(const std::string& path) {
    return check_system(SystemModel::load(path));
}

struct FixtureCase {
    const char* file;
    std::vector<std::string> expected;
};

class CheckFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(CheckFixtures, FindsWhatTheFixtureHolds) {
    const FixtureCase& row = GetParam();
    EXPECT_EQ(summary(check_file(std::string(VANTOREL_TEST_DATA) + "/check/" + row.file)),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CheckFixtures,
    ::testing::Values(
        FixtureCase{"clean.json", {}},
        FixtureCase{"structure.json",
                    {"error repeated_id sun: Repeated id",
                     "error missing_parent stray: Parent does not exist",
                     "error parent_loop ping,pong: Parent loop",
                     "error parent_loop self: Parent loop",
                     "note massless stray: No mass: not in gravity runs"}},
        // A child without an orbit distance starts on its parent.
        FixtureCase{"overlap.json",
                    {"error overlap_at_start anvil,hammer: Bodies overlap at the start",
                     "error overlap_at_start hammer,rider: Bodies overlap at the start"}},
        FixtureCase{"orbit_errors.json",
                    {"error unreadable_value broken: Value is not a number",
                     "error periapsis_inside_parent grazer: Periapsis inside the parent",
                     "error eccentricity escaper: Eccentricity outside 0 to 1",
                     "note massless grazer: No mass: not in gravity runs"}},
        // Earth's Hill radius is 1,471,541 km: prograde moons are stable to 735,770 km, retrograde
        // ones to 1,030,078 km.
        FixtureCase{"hill.json",
                    {"warning hill_sphere far: Beyond half the parent's Hill radius",
                     "warning hill_sphere gone: Beyond the parent's retrograde stability limit"}},
        // For 1,910 kg/m³ moonlets around Earth the limits are 11,429 km (rigid) and 22,134 km
        // (fluid).
        FixtureCase{"roche.json",
                    {"warning roche_limit crumb: Inside the rigid Roche limit",
                     "warning roche_limit shard: Inside the fluid Roche limit"}},
        // A negative period counts by its size; a massless body still follows Kepler's law.
        FixtureCase{"kepler.json",
                    {"warning kepler_period earth: Period does not match the masses",
                     "warning kepler_period drawn: Period does not match the masses",
                     "note massless drawn: No mass: not in gravity runs"}},
        // Massless neighbours on one orbit are no pair to judge, nor are two companion stars.
        FixtureCase{"siblings.json",
                    {"warning sibling_spacing inner,outer: Sibling orbits too close",
                     "note massless dust_a: No mass: not in gravity runs",
                     "note massless dust_b: No mass: not in gravity runs"}},
        FixtureCase{"notes.json",
                    {"note schwarzschild_radius hole: Radius is not the Schwarzschild radius",
                     "note density fluff: Implausible density for a planet",
                     "note massless ghost: No mass: not in gravity runs"}}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// The numbers carry both sides of the comparison, with units and grouped digits.
TEST(SystemCheck, NumbersShowBothSidesWithUnits) {
    const std::vector<Finding> roche =
        check_file(std::string(VANTOREL_TEST_DATA) + "/check/roche.json");
    ASSERT_EQ(roche.size(), 2u);
    EXPECT_EQ(roche[0].numbers,
              "periapsis 10,000 km; rigid limit 11,429.4 km, fluid limit 22,134.6 km");

    const std::vector<Finding> kepler =
        check_file(std::string(VANTOREL_TEST_DATA) + "/check/kepler.json");
    ASSERT_FALSE(kepler.empty());
    EXPECT_EQ(kepler[0].numbers, "designed 400 days, Kepler 365.252 days");

    const std::vector<Finding> loops =
        check_file(std::string(VANTOREL_TEST_DATA) + "/check/structure.json");
    ASSERT_GE(loops.size(), 3u);
    EXPECT_EQ(loops[2].numbers, "ping → pong → ping");
    for (const Finding& finding : loops) {
        EXPECT_FALSE(finding.advice.empty()) << finding.title;
    }
}

TEST(SystemCheck, EmptySystemHasNoFindings) {
    EXPECT_TRUE(check_system(SystemModel::create("Empty")).empty());
}

// Broken sections anywhere in a record are findings, never exceptions.
TEST(SystemCheck, SectionsOfTheWrongKindAreFindings) {
    SystemModel system = SystemModel::create("Wrong Kinds");
    CelestialObject hole;
    hole.id = "hole";
    hole.name = "Hole";
    hole.type = "black_hole";
    hole.physical["radius_km"] = 10.0;
    hole.black_hole["mass_solar"] = 1.0;
    hole.black_hole["schwarzschild_radius_km"] = "wide";
    system.objects.push_back(hole);
    CelestialObject bare = hole;
    bare.id = "bare";
    bare.orbit = nullptr;
    system.objects.push_back(bare);
    EXPECT_EQ(summary(check_system(system)),
              (std::vector<std::string>{"error unreadable_value hole: Value is not a number",
                                        "error unreadable_value bare: Value is not a number"}));
}

struct ShippedCase {
    const char* file;
    std::vector<std::string> expected;
};

class ShippedSystems : public ::testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedSystems, HaveOnlyTheKnownFindings) {
    const ShippedCase& row = GetParam();
    EXPECT_EQ(summary(check_file(std::string(VANTOREL_SOURCE_ROOT) + "/systems/" + row.file)),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reference, ShippedSystems,
    ::testing::Values(ShippedCase{"solar_system.json", {}}, ShippedCase{"trappist_1.json", {}},
                      // Proxima's period is that of an orbit around A and B together (their
                      // barycentre), but the file makes it orbit A alone, and the laboratory
                      // launches it with the speed for A's mass: the run will not follow the
                      // drawn orbit, which is what the warning says.
                      ShippedCase{"alpha_centauri.json",
                                  {"warning kepler_period proxima_centauri: Period does not match "
                                   "the masses"}},
                      ShippedCase{"black_hole_cluster.json", {}},
                      ShippedCase{"three_body_figure_eight.json", {}}),
    [](const ::testing::TestParamInfo<ShippedCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
} // namespace vantorel
