#include "universe/view/details_report.hpp"

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

SystemModel system_with_sun() {
    SystemModel system = SystemModel::create("Test");
    system.objects.push_back(
        CelestialObject::from_dict(parse_json(R"({"id": "sun", "name": "Sol", "type": "star"})")));
    return system;
}

struct DetailsCase {
    const char* name;
    const char* record;
    const char* body;
};

void PrintTo(const DetailsCase& c, std::ostream* out) {
    *out << c.name;
}

const DetailsCase kCases[] = {
    {"nothing to show", R"({"id": "x", "name": "X", "type": "planet"})", "No additional data."},
    {"description only", R"({"id": "x", "name": "X", "type": "planet", "description": "A note."})",
     "\nA note."},
    {"parent by name", R"({"id": "x", "name": "X", "type": "planet", "parent": "sun"})",
     "Parent: Sol"},
    {"unknown parent by identifier",
     R"({"id": "x", "name": "X", "type": "planet", "parent": "ghost"})", "Parent: ghost"},
    {"empty parent text", R"({"id": "x", "name": "X", "type": "planet", "parent": ""})",
     "No additional data."},
    {"every general line in order", R"({"id": "earth", "name": "Earth", "type": "planet",
        "parent": "sun", "description": "Home.\nSecond line.",
        "rotation": {"axial_tilt_deg": 23.44, "period_days": 0.99727},
        "orbit": {"mean_anomaly_deg": 10, "true_anomaly_deg": 358.617,
                  "argument_periapsis_deg": 114.20783, "longitude_ascending_node_deg": -11.26064,
                  "inclination_deg": 0, "eccentricity": 0.0167, "period_days": 365.256,
                  "semi_major_axis_km": 149597870.7},
        "physical": {"mass_kg": 5.972e24, "radius_km": 6371}})",
     "Parent: Sol\n"
     "Radius: 6,371.000 km\n"
     "Mass: 5.9720e+24 kg\n"
     "Orbit: 149,597,870.700 km\n"
     "Period: 365.256 days\n"
     "Eccentricity: 0.0167\n"
     "Inclination: 0\u00b0\n"
     "Ascending node: -11.2606\u00b0\n"
     "Argument of periapsis: 114.208\u00b0\n"
     "True anomaly: 358.617\u00b0\n"
     "Rotation: 0.99727 days (prograde)\n"
     "Axial tilt: 23.44\u00b0\n"
     "\n"
     "Home.\nSecond line."},
    {"grouped period",
     R"({"id": "x", "name": "X", "type": "moon", "orbit": {"period_days": 86400.0}})",
     "Period: 86,400 days"},
    {"eccentricity in G6",
     R"({"id": "x", "name": "X", "type": "moon", "orbit": {"eccentricity": 0.82}})",
     "Eccentricity: 0.82"},
    {"retrograde rotation",
     R"({"id": "x", "name": "X", "type": "planet", "rotation": {"period_days": -0.5}})",
     "Rotation: 0.5 days (retrograde)"},
    {"zero rotation is prograde",
     R"({"id": "x", "name": "X", "type": "planet", "rotation": {"period_days": 0}})",
     "Rotation: 0 days (prograde)"},
    {"black hole with an empty section",
     R"({"id": "bh", "name": "BH", "type": "black_hole", "black_hole": {}})",
     "No additional data."},
    {"black hole without jets, both masses", R"({"id": "bh", "name": "BH", "type": "black_hole",
        "physical": {"mass_kg": 8.26e36}, "black_hole": {"mass_solar": 4154000}})",
     "Mass: 8.2600e+36 kg\n"
     "Mass: 4.154e+06 M\u2609\n"
     "Relativistic jets: disabled"},
    {"black hole block in full", R"({"id": "bh", "name": "BH", "type": "black_hole",
        "black_hole": {"jets": {"enabled": true}, "accretion_disk": {"particle_count": 12000.9, "enabled": true},
                       "spin": 0.9, "schwarzschild_radius_km": 12000000, "mass_solar": 100000000.0}})",
     "Mass: 1e+08 M\u2609\n"
     "Schwarzschild radius: 12,000,000.000 km\n"
     "Dimensionless spin: 0.9\n"
     "Accretion disk: 12,000 particles\n"
     "Relativistic jets: enabled"},
    {"accretion disk without a count, jets off", R"({"id": "bh", "name": "BH", "type": "black_hole",
        "black_hole": {"accretion_disk": {"enabled": 1}, "jets": {"enabled": false}}})",
     "Accretion disk: 0 particles\nRelativistic jets: disabled"},
    {"accretion disk count truncated toward zero",
     R"({"id": "bh", "name": "BH", "type": "black_hole",
        "black_hole": {"accretion_disk": {"enabled": true, "particle_count": -0.5}}})",
     "Accretion disk: 0 particles\nRelativistic jets: disabled"},
    {"accretion disk switched off", R"({"id": "bh", "name": "BH", "type": "black_hole",
        "black_hole": {"accretion_disk": {"enabled": false, "particle_count": 5}}})",
     "Relativistic jets: disabled"},
    {"black-hole section on a star", R"({"id": "s", "name": "S", "type": "star",
        "black_hole": {"spin": 0.5}})",
     "No additional data."},
    {"star block",
     R"({"id": "s", "name": "S", "type": "star", "stellar": {"category": "red_super_giant",
        "luminosity_solar": 1.0, "temperature_k": 5772.5, "spectral_class": "G2V"}})",
     "Spectral class: G2V\n"
     "Temperature: 5,772 K\n"
     "Luminosity: 1 L\u2609\n"
     "Stellar type: red super giant"},
    {"star with empty texts", R"({"id": "s", "name": "S", "type": "star",
        "stellar": {"spectral_class": "", "category": "", "temperature_k": 3000}})",
     "Temperature: 3,000 K"},
    {"planet with a stellar section", R"({"id": "p", "name": "P", "type": "planet",
        "stellar": {"spectral_class": "G2V", "temperature_k": 5772}})",
     "No additional data."},
    // Values that are not numbers: text holding a number is shown, anything else leaves its
    // line out.
    {"numbers given as text", R"({"id": "x", "name": "X", "type": "planet",
        "physical": {"radius_km": " 6371 "}, "orbit": {"eccentricity": "0.5"}})",
     "Radius: 6,371.000 km\nEccentricity: 0.5"},
    {"values that are not numbers", R"({"id": "x", "name": "X", "type": "planet",
        "physical": {"radius_km": "large", "mass_kg": null}, "orbit": {"period_days": [1]},
        "rotation": {"period_days": {}, "axial_tilt_deg": true}})",
     "No additional data."},
    {"unreadable particle count", R"({"id": "bh", "name": "BH", "type": "black_hole",
        "black_hole": {"accretion_disk": {"enabled": true, "particle_count": "many"}, "jets": "on"}})",
     "Relativistic jets: disabled"},
    {"spectral class that is not text", R"({"id": "s", "name": "S", "type": "star",
        "stellar": {"spectral_class": 5, "category": ["main_sequence"]}})",
     "Spectral class: 5\nStellar type: [\"main sequence\"]"},
    {"non-finite values", R"({"id": "x", "name": "X", "type": "planet",
        "physical": {"radius_km": Infinity}, "rotation": {"period_days": NaN}})",
     "Radius: inf km\nRotation: nan days (prograde)"},
};

class ObjectDetailsTest : public testing::TestWithParam<DetailsCase> {};

TEST_P(ObjectDetailsTest, WritesTheBody) {
    const DetailsCase& c = GetParam();
    const SystemModel system = system_with_sun();
    const DetailsText details =
        object_details(CelestialObject::from_dict(parse_json(c.record)), system);
    EXPECT_EQ(details.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectDetailsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DetailsCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(ObjectDetails, TitleHasNameTwoBlanksAndType) {
    const DetailsText details =
        object_details(CelestialObject::from_dict(
                           parse_json(R"({"id": "e", "name": "Earth", "type": "custom_kind"})")),
                       system_with_sun());
    EXPECT_EQ(details.title, "Earth  [custom_kind]");
}

// Records built in code can hold sections of any kind; they show no lines instead of failing.
TEST(ObjectDetails, SectionsThatAreNotObjectsShowNothing) {
    CelestialObject object;
    object.id = "x";
    object.name = "X";
    object.type = "black_hole";
    object.physical = Json::array({1, 2});
    object.orbit = "far";
    object.rotation = nullptr;
    object.black_hole = Json::array({Json::object()});
    EXPECT_EQ(object_details(object, system_with_sun()).body, "No additional data.");
    object.type = "star";
    object.stellar = 42;
    EXPECT_EQ(object_details(object, system_with_sun()).body, "No additional data.");
}

} // namespace
} // namespace vantorel
