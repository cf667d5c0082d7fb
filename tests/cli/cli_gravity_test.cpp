// vantorel-cli gravity: records, gravity scene state, diagnostics text, failures and usage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "temp_dir.hpp"
#include "universe/json/file_io.hpp"
#include "universe/json/json.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/view/reports.hpp"

namespace vantorel {
namespace {

using test::run_cli;
using test::TempDir;

const char* const kStarAndPlanet = R"({
  "name": "Pair",
  "display": {"scale_mode": "educational"},
  "objects": [
    {"id": "sun", "name": "Sun", "type": "star", "physical": {"mass_solar": 1.0, "radius_km": 696000}},
    {"id": "earth", "name": "Earth", "type": "planet", "parent": "sun",
     "physical": {"mass_kg": 5.9722e24, "radius_km": 6371},
     "orbit": {"semi_major_axis_km": 149597870.7, "eccentricity": 0.0167}},
    {"id": "dust", "name": "Dust", "type": "moon", "parent": "earth"}
  ]
})";

const std::vector<std::string> kRecordKeys = {
    "body_count",        "simulated_seconds",
    "timestep_seconds",  "requested_seconds",
    "advanced_seconds",  "capped_seconds",
    "total_energy_j",    "relative_energy_drift",
    "min_separation_km", "min_pair",
    "last_event",        "relative_angular_momentum_drift"};

std::vector<std::string> lines_of(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (lines.size() < count) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(CliGravity, PrintsEachRecordTheSceneStateAndTheDiagnosticsText) {
    TempDir dir;
    const auto input = dir.write("pair.json", kStarAndPlanet);
    const test::CliResult result =
        run_cli({"gravity", input.string(), "--advance", "2700", "--calls", "2", "--perturb",
                 "earth", "1.0", "--mode", "compact", "--select", "earth"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // Four records (initialize, perturbation, two advances), the state, then the text.
    const std::vector<std::string> lines = lines_of(result.out, 5);
    ASSERT_EQ(lines.size(), 6u);
    const double simulated[] = {0.0, 0.0, 2700.0, 5400.0};
    const double requested[] = {0.0, 0.0, 2700.0, 2700.0};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        const Json record = parse_json(lines[i]);
        EXPECT_EQ(keys_of(record), kRecordKeys);
        EXPECT_EQ(lines[i], to_channel_text(record)); // channel text form
        EXPECT_EQ(record["body_count"], 2);
        EXPECT_EQ(record["simulated_seconds"].get<double>(), simulated[i]);
        EXPECT_EQ(record["requested_seconds"].get<double>(), requested[i]);
        EXPECT_EQ(record["relative_energy_drift"].get<double>() == 0.0, i < 2);
        EXPECT_EQ(record["min_pair"], Json::array({"Sun", "Earth"}));
        EXPECT_EQ(record["last_event"], "");
    }

    const Json state = parse_json(lines[4]);
    EXPECT_EQ(keys_of(state),
              (std::vector<std::string>{"scale_mode", "objects", "simulated_seconds"}));
    EXPECT_EQ(state["scale_mode"], "compact");
    EXPECT_EQ(keys_of(state["objects"]), (std::vector<std::string>{"sun", "earth"}));
    EXPECT_EQ(state["simulated_seconds"].get<double>(), 5400.0);

    // The same run in this process gives the same dialog text.
    const SystemModel system = SystemModel::load(input);
    GravityEngine engine;
    engine.initialize(system);
    engine.velocity_multiplier("earth", 1.0);
    engine.advance(2700.0);
    engine.advance(2700.0);
    EXPECT_EQ(lines[5], gravity_diagnostics_text(engine, &system.objects[1]) + "\n");
    EXPECT_NE(lines[5].find("Selected body: Earth\n"), std::string::npos);
}

TEST(CliGravity, WithoutAdvanceOnlyTheFirstRecordIsPrinted) {
    TempDir dir;
    const auto input = dir.write("solo.json", R"({"objects": [
        {"id": "s", "name": "Solo", "type": "star", "physical": {"mass_kg": 1e30}},
        {"id": "dust", "name": "Dust", "type": "moon", "parent": "s"}]})");
    const test::CliResult result = run_cli({"gravity", input.string(), "--select", "dust"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = lines_of(result.out, 2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("min_separation_km": Infinity, "min_pair": null, "last_event": "")"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(
        lines[1],
        R"({"scale_mode": "astronomical", "objects": {"s": {"position": [0.0, 0.0, 0.0]}}, "simulated_seconds": 0.0})");
    EXPECT_NE(lines[2].find("Selected body: Dust is not part of the massive gravity state.\n\n"),
              std::string::npos);
    EXPECT_TRUE(lines[2].ends_with("into the system JSON.\n"));
}

TEST(CliGravity, UnknownModeIsEchoedWithOneWarning) {
    TempDir dir;
    const auto input = dir.write("solo.json", R"({"objects": [
        {"id": "s", "name": "Solo", "type": "star", "physical": {"mass_kg": 1e30}}]})");
    const test::CliResult result = run_cli({"gravity", input.string(), "--mode", "bogus"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "vantorel-cli: warning: unknown mode 'bogus' (known: astronomical, "
                          "educational, compact, true_scale); scaled as astronomical\n");
    const std::vector<std::string> lines = lines_of(result.out, 2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with(R"({"scale_mode": "bogus", )")) << lines[1];
}

TEST(CliGravity, FailuresPrintTheDesktopMessageAndNothingElse) {
    TempDir dir;
    const auto pair = dir.write("pair.json", kStarAndPlanet).string();
    const auto massless =
        dir.write("massless.json", R"({"objects": [{"id": "a", "name": "A", "type": "moon"}]})")
            .string();
    const auto bad_number = dir.write("bad.json", R"({"objects": [
        {"id": "s", "name": "Sun", "type": "star", "physical": {"mass_kg": 1e30}},
        {"id": "e", "name": "Earth", "type": "planet", "parent": "s", "physical": {"mass_kg": 1e24},
         "orbit": {"semi_major_axis_km": 1e8, "eccentricity": "round"}}]})")
                                .string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"gravity", massless}, "This system has no objects with positive mass."},
        {{"gravity", bad_number}, "Earth: orbit.eccentricity is not a number."},
        {{"gravity", pair, "--select", "zz"}, "No object with id 'zz'."},
        {{"gravity", pair, "--perturb", "earth", "-1"},
         "Velocity multiplier must be a finite value >= 0."},
        {{"gravity", pair, "--perturb", "dust", "2", "--advance", "10"},
         "Object 'dust' is not a massive gravity body."},
        {{"gravity", pair, "--perturb", "earth", "1e308"},
         "The perturbed velocity of Earth is not finite."},
        {{"gravity", std::string(VANTOREL_TEST_DATA) + "/gravity/overflowing_mass.json",
          "--advance", "86400"},
         "The state of Earth is no longer finite: its position, velocity or energy overflowed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const test::CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "vantorel-cli: " + c.err + "\n");
    }
    const test::CliResult missing = run_cli({"gravity", (dir / "missing.json").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(missing.err.starts_with("vantorel-cli: ")) << missing.err;
}

TEST(CliGravity, IntegratorOptionOverridesTheFile) {
    // The file names an integrator the engine does not know; the option replaces it.
    TempDir dir;
    std::string text = kStarAndPlanet;
    text.replace(text.find(R"("objects")"), 0,
                 R"("physics": {"gravity": {"integrator": "rk45"}}, )");
    const auto input = dir.write("pair.json", text);
    for (const Integrator integrator : kIntegrators) {
        const std::string key(integrator_key(integrator));
        SCOPED_TRACE(key);
        const test::CliResult result =
            run_cli({"gravity", input.string(), "--advance", "86400", "--integrator", key});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const SystemModel system = SystemModel::load(input);
        GravityEngine engine;
        engine.initialize(system, integrator);
        const Json record = parse_json(lines_of(result.out, 2)[1]);
        EXPECT_EQ(record["total_energy_j"].get<double>(), engine.advance(86400.0).total_energy_j);
        EXPECT_NE(
            result.out.find("\nIntegrator: " + std::string(integrator_title(integrator)) + "\n"),
            std::string::npos);
    }
    // Without the option the file's unknown name runs velocity Verlet.
    const test::CliResult plain = run_cli({"gravity", input.string()});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_NE(plain.out.find("\nIntegrator: Velocity Verlet\n"), std::string::npos);
}

// Any value of physics.gravity.integrator that names no integrator, empty text included, is said
// once on standard error; standard output and the exit code are those of velocity Verlet.
TEST(CliGravity, UnknownIntegratorInTheFileIsOneWarning) {
    TempDir dir;
    const auto with_integrator = [&](const std::string& value) {
        std::string text = kStarAndPlanet;
        if (!value.empty()) {
            text.replace(text.find(R"("objects")"), 0,
                         R"("physics": {"gravity": {"integrator": )" + value + "}}, ");
        }
        return dir.write("pair.json", text).string();
    };
    const auto run = [&](const std::string& value, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"gravity", with_integrator(value), "--advance", "86400"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_cli(args);
    };
    const test::CliResult verlet = run(R"("velocity_verlet")");
    ASSERT_EQ(verlet.exit_code, 0) << verlet.err;
    EXPECT_EQ(verlet.err, "");
    EXPECT_EQ(run("").err, ""); // no integrator key at all
    std::string known;
    for (const Integrator integrator : kIntegrators) {
        known += (known.empty() ? "" : ", ") + std::string(integrator_key(integrator));
    }
    const struct {
        std::string value; // JSON text
        std::string shown;
    } cases[] = {{R"("YOSHIDA4")", "YOSHIDA4"}, {R"("")", ""}, {"4", "4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const test::CliResult result = run(c.value);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "vantorel-cli: warning: unknown integrator '" + c.shown +
                                  "' in physics.gravity.integrator (known: " + known +
                                  "); integrated by Velocity Verlet\n");
        EXPECT_EQ(result.out, verlet.out);
    }
    // An integrator given on the command line replaces the file's: nothing to warn about.
    EXPECT_EQ(run(R"("")", {"--integrator", "yoshida4"}).err, "");
}

TEST(CliGravity, MalformedCommandLinesAreUsageErrors) {
    TempDir dir;
    const auto pair = dir.write("pair.json", kStarAndPlanet).string();
    const std::vector<std::vector<std::string>> cases = {
        {"gravity"},
        {"gravity", pair, pair},
        {"gravity", pair, "--calls", "2"},
        {"gravity", pair, "--advance", "abc"},
        {"gravity", pair, "--advance", "inf"},
        {"gravity", pair, "--advance"},
        {"gravity", pair, "--advance", "10", "--calls", "-1"},
        {"gravity", pair, "--advance", "10", "--calls", "1.5"},
        {"gravity", pair, "--advance", "10", "--advance", "20"},
        {"gravity", pair, "--perturb", "earth"},
        {"gravity", pair, "--perturb", "earth", "fast"},
        {"gravity", pair, "--speed", "2"},
        {"gravity", pair, "--integrator", "rk45"},
        {"gravity", pair, "--integrator", "Yoshida4"},
        {"gravity", pair, "--integrator"},
        {"gravity", pair, "--integrator", "yoshida4", "--integrator", "yoshida4"},
        {"gravity", pair, "--megno"},
        {"gravity", pair, "--integrator", "velocity_verlet", "--megno"},
        {"gravity", pair, "--integrator", "ias15", "--megno", "--megno"},
        // 1e8 calls of the cap's 256 steps each: 2.56e10 steps.
        {"gravity", pair, "--advance", "1e12", "--calls", "100000000"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const test::CliResult result = run_cli(args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("vantorel-cli: ")) << result.err;
    }
}

// MEGNO's keys follow the others; its lines follow the whole Diagnostics text; the bodies and the
// other keys are those of the same run without it.
TEST(CliGravity, MegnoAddsItsKeysAndLinesAfterTheOthers) {
    TempDir dir;
    const auto pair = dir.write("pair.json", kStarAndPlanet).string();
    for (const char* integrator : {"ias15", "yoshida4", "wisdom_holman"}) {
        SCOPED_TRACE(integrator);
        const std::vector<std::string> args = {"gravity",   pair,    "--advance",    "3.15576e8",
                                               "--calls",   "3",     "--integrator", integrator,
                                               "--perturb", "earth", "1.0"};
        const test::CliResult plain = run_cli(args);
        std::vector<std::string> with_megno = args;
        with_megno.push_back("--megno");
        const test::CliResult measured = run_cli(with_megno);
        ASSERT_EQ(measured.exit_code, 0) << measured.err;
        const std::vector<std::string> plain_lines = lines_of(plain.out, 6);
        const std::vector<std::string> lines = lines_of(measured.out, 6);
        std::vector<std::string> keys = kRecordKeys;
        keys.push_back("megno");
        keys.push_back("lyapunov_time_s");
        for (std::size_t k = 0; k < 5; ++k) {
            Json record = parse_json(lines[k]);
            EXPECT_EQ(keys_of(record), keys) << k;
            const double megno = record["megno"].get<double>();
            if (k < 2) { // initialization and the perturbation start it afresh
                EXPECT_EQ(megno, 0.0);
                EXPECT_EQ(record["lyapunov_time_s"].get<double>(),
                          std::numeric_limits<double>::infinity());
            } else {
                EXPECT_NEAR(megno, 2.0, 0.5) << k; // a regular orbit, a few periods in
            }
            record.erase("megno");
            record.erase("lyapunov_time_s");
            EXPECT_EQ(to_channel_text(record), plain_lines[k]) << k;
        }
        EXPECT_EQ(lines[5], plain_lines[5]) << "the gravity scene state";
        const std::string text = measured.out.substr(measured.out.find("Newtonian"));
        const std::string plain_text = plain.out.substr(plain.out.find("Newtonian"));
        ASSERT_TRUE(
            text.starts_with(plain_text.substr(0, plain_text.size() - 1) + "\n\nMEGNO ⟨Y⟩: "))
            << text;
        EXPECT_NE(text.find(" (quasi-periodic)\nLyapunov time: "), std::string::npos) << text;
    }
}

TEST(CliGravity, VelocityVerletRecordsAreThoseOfTheFirstReleaseWithOneKeyAdded) {
    // Written by the release before the angular momentum joined the records.
    const std::string golden = read_file_bytes(std::filesystem::path(VANTOREL_TEST_DATA) /
                                               "gravity" / "pair_verlet_records.jsonl");
    const test::CliResult result =
        run_cli({"gravity", std::string(VANTOREL_TEST_DATA) + "/gravity/pair.json", "--advance",
                 "86400", "--calls", "3", "--perturb", "earth", "1.5"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = lines_of(result.out, 5);
    std::string records;
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t added = lines[i].find(", \"relative_angular_momentum_drift\": ");
        ASSERT_NE(added, std::string::npos) << lines[i];
        ASSERT_EQ(lines[i].back(), '}');
        records += lines[i].substr(0, added) + "}\n";
    }
    EXPECT_EQ(records, golden);
}

TEST(CliGravity, WarnsOncePerEnergyReferenceWhenTheDriftPassesATenthOfAPercent) {
    // S2 slowed to 3 % falls through its pericentre in one fixed step of 1,800 s.
    const std::string cluster =
        std::string(VANTOREL_SOURCE_ROOT) + "/systems/black_hole_cluster.json";
    struct Case {
        const char* integrator;
        int warnings;
    };
    for (const Case c : {Case{"velocity_verlet", 1}, Case{"ias15", 0}}) {
        SCOPED_TRACE(c.integrator);
        const test::CliResult result =
            run_cli({"gravity", cluster, "--perturb", "s2", "0.03", "--advance", "460800",
                     "--calls", "80", "--integrator", c.integrator});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const std::string head = "vantorel-cli: warning: The relative energy drift passed 0.1 %";
        int found = 0;
        for (std::size_t at = result.err.find(head); at != std::string::npos;
             at = result.err.find(head, at + 1)) {
            ++found;
        }
        EXPECT_EQ(found, c.warnings) << result.err;
        if (c.warnings > 0) {
            // One line naming the cause and the remedy, and nothing else on standard error.
            EXPECT_TRUE(result.err.starts_with(head)) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
            EXPECT_NE(result.err.find("too few steps of 1,800.000 s"), std::string::npos);
            EXPECT_NE(result.err.find("ias15"), std::string::npos);
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

} // namespace
} // namespace vantorel
