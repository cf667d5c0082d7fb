// Keyframes of a gravity run: a run continued from a keyframe, in a fresh engine or in the one
// that ran on past it, takes the same steps bit for bit as the run that never stopped, and taking
// keyframes changes nothing of the run.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"

namespace vantorel {
namespace {

constexpr double kStarKg = 1.98847e30;

// A body on a circular orbit of radius_km about a star of kStarKg at the origin.
BodyStart orbiting(std::string id, double mass_kg, double radius_km, double phase) {
    const double speed = std::sqrt(G_KM * kStarKg / radius_km);
    return {id,
            "Body " + id,
            mass_kg,
            0.0,
            {radius_km * std::cos(phase), radius_km * std::sin(phase), 0.0},
            {-speed * std::sin(phase), speed * std::cos(phase), 0.0}};
}

std::vector<BodyStart> planets() {
    return {{"star", "Star", kStarKg, 0.0, {}, {}},
            orbiting("inner", 3.3e23, 5.8e7, 0.0),
            orbiting("earth", 5.97e24, 1.496e8, 1.0),
            orbiting("giant", 1.9e27, 7.78e8, 2.0)};
}

// Light bodies on straight paths that meet one after another (merge mode), beside a far one.
std::vector<BodyStart> colliding() {
    return {{"a", "A", 1.0, 1.0, {-1050, 0, 0}, {200, 0, 0}},
            {"b", "B", 2.0, 10.0, {0, 0, 0}, {}},
            {"c", "C", 1.5, 5.0, {2000, 0, 0}, {-100, 0, 0}},
            {"far", "Far", 1.0, 1.0, {0, 1e6, 0}, {0, 3, 0}}};
}

RunSettings settings(Integrator integrator, double step_seconds) {
    RunSettings run;
    run.timestep_seconds = step_seconds;
    run.file_step_seconds = step_seconds;
    run.max_substeps = 100000;
    run.integrator = integrator;
    return run;
}

struct Perturbation {
    int after_call; // 0: right after initialization
    std::string id;
    double factor;
};

struct KeyframeCase {
    const char* label;
    std::vector<BodyStart> bodies;
    RunSettings run;
    double call_seconds;
    int calls;
    int keyframe_call; // the call boundary the run is continued from
    std::vector<Perturbation> perturbations;
    bool chaos_indicator = false; // MEGNO's tangent stepped beside the bodies
};

RunSettings with_rule(RunSettings run, ContactRule rule) {
    run.on_contact = rule;
    run.softening_km = 0.0;
    return run;
}

RunSettings with_relativity(RunSettings run) {
    run.relativity = Relativity::first_post_newtonian;
    return run;
}

constexpr double kDay = 86400.0;

std::vector<KeyframeCase> cases() {
    const auto verlet = Integrator::velocity_verlet;
    const auto yoshida = Integrator::yoshida4;
    const auto ias15 = Integrator::ias15;
    return {
        {"velocity_verlet", planets(), settings(verlet, 3600.0), 5.3 * kDay, 12, 5, {}},
        {"yoshida4", planets(), settings(yoshida, 3600.0), 5.3 * kDay, 12, 5, {}},
        {"ias15", planets(), settings(ias15, 3600.0), 7.3 * kDay, 12, 5, {}},
        {"ias15 from the start", planets(), settings(ias15, 3600.0), 7.3 * kDay, 6, 0, {}},
        {"yoshida4 perturbed before and after the keyframe",
         planets(),
         settings(yoshida, 3600.0),
         5.3 * kDay,
         12,
         4,
         {{0, "earth", 1.01}, {7, "inner", 0.97}}},
        {"ias15 perturbed before the keyframe",
         planets(),
         settings(ias15, 3600.0),
         7.3 * kDay,
         10,
         6,
         {{3, "giant", 1.2}}},
        {"ias15 under 1PN",
         planets(),
         with_relativity(settings(ias15, 3600.0)),
         7.3 * kDay,
         8,
         3,
         {}},
        {"velocity_verlet under 1PN",
         planets(),
         with_relativity(settings(verlet, 3600.0)),
         5.3 * kDay,
         8,
         3,
         {}},
        {"velocity_verlet merging after the keyframe",
         colliding(),
         with_rule(settings(verlet, 0.5), ContactRule::merge),
         1.3,
         12,
         1,
         {}},
        {"ias15 merging before the keyframe",
         colliding(),
         with_rule(settings(ias15, 0.5), ContactRule::merge),
         1.3,
         12,
         6,
         {}},
        {"yoshida4 with MEGNO",
         planets(),
         settings(yoshida, 3600.0),
         5.3 * kDay,
         10,
         4,
         {{6, "earth", 1.02}},
         true},
        {"ias15 with MEGNO",
         planets(),
         settings(ias15, 3600.0),
         7.3 * kDay,
         10,
         4,
         {{6, "earth", 1.02}},
         true},
        {"wisdom_holman",
         planets(),
         settings(Integrator::wisdom_holman, 3600.0),
         5.3 * kDay,
         10,
         4,
         {}},
        {"wisdom_holman perturbed after the keyframe",
         planets(),
         settings(Integrator::wisdom_holman, 3600.0),
         5.3 * kDay,
         10,
         4,
         {{6, "inner", 1.01}}},
        {"wisdom_holman with MEGNO",
         planets(),
         settings(Integrator::wisdom_holman, 3600.0),
         5.3 * kDay,
         10,
         4,
         {{6, "inner", 1.01}},
         true},
        {"yoshida4 paused at contact",
         colliding(),
         with_rule(settings(yoshida, 0.5), ContactRule::pause),
         1.3,
         8,
         5,
         {}},
    };
}

void start(GravityEngine& engine, const KeyframeCase& run) {
    engine.initialize(run.bodies, run.run);
    engine.set_chaos_indicator(run.chaos_indicator);
}

void perturb_after(GravityEngine& engine, const KeyframeCase& run, int call) {
    for (const Perturbation& perturbation : run.perturbations) {
        if (perturbation.after_call == call) {
            engine.velocity_multiplier(perturbation.id, perturbation.factor);
        }
    }
}

// Calls from+1 ... to, each followed by its perturbations.
void run_calls(GravityEngine& engine, const KeyframeCase& run, int from, int to,
               std::vector<EngineKeyframe>* keyframes = nullptr) {
    for (int call = from + 1; call <= to; ++call) {
        engine.advance(run.call_seconds);
        perturb_after(engine, run, call);
        if (keyframes != nullptr) {
            keyframes->push_back(engine.keyframe());
        }
    }
}

void expect_same_run(const GravityEngine& continued, const GravityEngine& reference) {
    EXPECT_TRUE(continued.positions() == reference.positions());
    EXPECT_TRUE(continued.velocities() == reference.velocities());
    EXPECT_TRUE(continued.accelerations() == reference.accelerations());
    EXPECT_TRUE(continued.diagnostics() == reference.diagnostics());
    EXPECT_EQ(continued.steps_taken(), reference.steps_taken());
    EXPECT_EQ(continued.object_ids(), reference.object_ids());
    EXPECT_TRUE(continued.merges() == reference.merges());
    EXPECT_EQ(continued.diagnostics().megno, reference.diagnostics().megno);
    EXPECT_TRUE(continued.keyframe() == reference.keyframe());
}

class EngineKeyframeTest : public ::testing::TestWithParam<KeyframeCase> {};

TEST_P(EngineKeyframeTest, ContinuingFromAKeyframeRepeatsTheRunBitForBit) {
    const KeyframeCase& run = GetParam();
    GravityEngine recorded;
    start(recorded, run);
    perturb_after(recorded, run, 0);
    std::vector<EngineKeyframe> keyframes{recorded.keyframe()};
    run_calls(recorded, run, 0, run.calls, &keyframes);

    GravityEngine unrecorded;
    start(unrecorded, run);
    perturb_after(unrecorded, run, 0);
    run_calls(unrecorded, run, 0, run.calls);
    expect_same_run(recorded, unrecorded);

    GravityEngine fresh;
    start(fresh, run);
    fresh.restore(keyframes[run.keyframe_call]);
    EXPECT_TRUE(fresh.keyframe() == keyframes[run.keyframe_call]);
    run_calls(fresh, run, run.keyframe_call, run.calls);
    expect_same_run(fresh, unrecorded);

    // The engine that ran past the keyframe goes back to it and on again.
    recorded.restore(keyframes[run.keyframe_call]);
    run_calls(recorded, run, run.keyframe_call, run.calls);
    expect_same_run(recorded, unrecorded);
}

INSTANTIATE_TEST_SUITE_P(Runs, EngineKeyframeTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<KeyframeCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.label)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(EngineKeyframe, TheMergingRunsMergeAndTheOthersDoNot) {
    // The table's merge cases would prove little if nothing merged in them.
    for (const KeyframeCase& run : cases()) {
        GravityEngine engine;
        engine.initialize(run.bodies, run.run);
        run_calls(engine, run, 0, run.calls);
        const bool merging = run.run.on_contact == ContactRule::merge;
        EXPECT_EQ(!engine.merges().empty(), merging) << run.label;
    }
}

TEST(EngineKeyframe, AKeyframeOfAnotherStartIsRefusedAndChangesNothing) {
    GravityEngine planets_run;
    planets_run.initialize(planets(), settings(Integrator::ias15, 3600.0));
    planets_run.advance(kDay);
    const EngineKeyframe before = planets_run.keyframe();

    GravityEngine small;
    std::vector<BodyStart> two = planets();
    two.resize(2);
    small.initialize(two, settings(Integrator::ias15, 3600.0));
    EXPECT_THROW(small.restore(before), std::invalid_argument);

    EngineKeyframe reordered = before;
    std::swap(reordered.rows[0], reordered.rows[1]);
    EXPECT_THROW(planets_run.restore(reordered), std::invalid_argument);
    EngineKeyframe short_polynomial = before;
    short_polynomial.ias15.b[3].pop_back();
    EXPECT_THROW(planets_run.restore(short_polynomial), std::invalid_argument);
    EXPECT_TRUE(planets_run.keyframe() == before);

    GravityEngine idle;
    EXPECT_THROW(idle.restore(before), GravityError);
}

} // namespace
} // namespace vantorel
