// vantorel-cli gravity --archive and replay: the archive leaves gravity's standard output as it
// was, and replay prints at every call boundary exactly what gravity printed there, for each
// integrator, a perturbed run, a merging one and one with MEGNO; moments between boundaries,
// outside the span and unreadable archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.hpp"
#include "temp_dir.hpp"
#include "universe/json/json.hpp"

namespace vantorel {
namespace {

using test::lines_of;
using test::run_cli;
using test::TempDir;

const std::string kSolarSystem = std::string(VANTOREL_SOURCE_ROOT) + "/systems/solar_system.json";

// A (2e20 kg) and B (1e20 kg) fall together from 2,000 km and touch at some 21,900 s; B's moon M
// follows B, then the merged body.
const std::string kFallingPair = std::string(VANTOREL_TEST_DATA) + "/gravity/falling_pair.json";

// Lines from `first` on, each with its newline.
std::string from_line(const std::string& text, std::size_t first) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < first; ++line) {
        at = text.find('\n', at) + 1;
    }
    return text.substr(at);
}

std::string exact(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double simulated_seconds(const std::string& line) {
    return parse_json(line).at("simulated_seconds").get<double>();
}

struct ReplayCase {
    const char* label;
    bool falling_pair; // else the Solar System
    std::vector<std::string> options;
    std::size_t head_lines; // initialization, and the perturbation when given
};

std::vector<ReplayCase> cases() {
    return {
        {"velocity_verlet", false, {"--advance", "432000", "--integrator", "velocity_verlet"}, 1},
        {"yoshida4", false, {"--advance", "432000", "--integrator", "yoshida4"}, 1},
        {"ias15", false, {"--advance", "864000", "--integrator", "ias15", "--select", "earth"}, 1},
        {"ias15_perturbed",
         false,
         {"--advance", "864000", "--integrator", "ias15", "--perturb", "jupiter", "1.05"},
         2},
        {"merging", true, {"--advance", "9000", "--on-contact", "merge", "--select", "b"}, 1},
        {"ias15_megno", false, {"--advance", "864000", "--integrator", "ias15", "--megno"}, 1},
        {"wisdom_holman", false, {"--advance", "864000", "--integrator", "wisdom_holman"}, 1},
        {"wisdom_holman_megno",
         false,
         {"--advance", "864000", "--integrator", "wisdom_holman", "--megno"},
         1},
    };
}

constexpr int kCalls = 4;

class CliReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(CliReplayTest, EveryBoundaryPrintsWhatGravityPrintedThere) {
    const ReplayCase& run = GetParam();
    const TempDir dir;
    const std::string input = run.falling_pair ? kFallingPair : kSolarSystem;
    const std::string archive = (dir.path() / "run.h5").string();
    const auto gravity = [&](int calls, bool archived) {
        std::vector<std::string> args = {"gravity", input, "--calls", std::to_string(calls)};
        args.insert(args.end(), run.options.begin(), run.options.end());
        if (archived) {
            args.insert(args.end(), {"--archive", archive});
        }
        return run_cli(args);
    };
    const test::CliResult full = gravity(kCalls, true);
    ASSERT_EQ(full.exit_code, 0) << full.err;
    const test::CliResult plain = gravity(kCalls, false);
    EXPECT_EQ(full.out, plain.out);
    EXPECT_EQ(full.err, plain.err);
    const std::vector<std::string> full_lines = lines_of(full.out);

    std::vector<std::string> select;
    for (std::size_t i = 0; i + 1 < run.options.size(); ++i) {
        if (run.options[i] == "--select") {
            select = {"--select", run.options[i + 1]};
        }
    }
    for (int calls = 0; calls <= kCalls; ++calls) {
        const std::size_t line = run.head_lines - 1 + static_cast<std::size_t>(calls);
        const test::CliResult shorter = gravity(calls, false);
        std::vector<std::string> args = {"replay", archive, "--at",
                                         calls == 0 ? "0"
                                                    : exact(simulated_seconds(full_lines[line]))};
        args.insert(args.end(), select.begin(), select.end());
        const test::CliResult replayed = run_cli(args);
        ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
        EXPECT_EQ(replayed.out, from_line(shorter.out, line)) << "after " << calls << " calls";
        EXPECT_EQ(lines_of(replayed.out).front(), full_lines[line])
            << "after " << calls << " calls";
    }
    if (run.falling_pair) {
        EXPECT_NE(full.out.find("\"merges\": [[\"b\""), std::string::npos); // something merged
    }
    if (std::find(run.options.begin(), run.options.end(), "--megno") != run.options.end()) {
        // ⟨Y⟩ is among what is compared.
        EXPECT_NE(full_lines[run.head_lines - 1 + kCalls].find("\"megno\": "), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, CliReplayTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.label); });

class CliReplayArchive : public ::testing::Test {
protected:
    void SetUp() override {
        const test::CliResult run =
            run_cli({"gravity", kSolarSystem, "--advance", "86400", "--calls", "3", "--archive",
                     archive_, "--integrator", "ias15"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        end_ = simulated_seconds(lines_of(run.out)[3]);
    }

    TempDir dir_;
    std::string archive_ = (dir_.path() / "run.h5").string();
    double end_ = 0.0;
};

TEST_F(CliReplayArchive, AMomentBetweenBoundariesIsOneAdvanceFromTheBoundaryBefore) {
    const test::CliResult replayed = run_cli({"replay", archive_, "--at", "100000"});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
    const Json record = parse_json(lines_of(replayed.out).front());
    EXPECT_EQ(record.at("simulated_seconds").get<double>(), 100000.0);
    EXPECT_EQ(record.at("requested_seconds").get<double>(), 100000.0 - 86400.0);
    EXPECT_EQ(record.at("advanced_seconds").get<double>(), 100000.0 - 86400.0);
    // Deterministic: the same moment prints the same lines.
    EXPECT_EQ(run_cli({"replay", archive_, "--at", "100000"}).out, replayed.out);
}

TEST_F(CliReplayArchive, UsageAndUnreadableFiles) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const std::string text_file = dir_.write("system.json", "{}").string();
    const std::string truncated = (dir_.path() / "cut.h5").string();
    std::filesystem::copy_file(archive_, truncated);
    std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 2);
    const std::string span = "the recorded span 0 ... " + exact(end_) + " s";
    const std::vector<Case> cases = {
        {{"replay", archive_, "--at", "-1"}, 2, span + ", not -1 s"},
        {{"replay", archive_, "--at", exact(end_ + 1.0)}, 2, span},
        {{"replay", archive_}, 2, "replay needs --at SECONDS"},
        {{"replay", "--at", "0"}, 2, "replay needs an ARCHIVE file"},
        {{"replay", archive_, "--at", "x"}, 2, "--at needs a decimal number"},
        {{"replay", archive_, "--at", "0", "--frames"}, 2, "unknown option '--frames'"},
        {{"replay", archive_, "--at", "0", "--select", "vulcan"}, 1, "No object with id 'vulcan'."},
        {{"replay", text_file, "--at", "0"}, 1, "is not an HDF5 file."},
        {{"replay", truncated, "--at", "0"}, 1, truncated},
        {{"replay", (dir_.path() / "none.h5").string(), "--at", "0"}, 1, "no such file"},
    };
    for (const Case& c : cases) {
        const test::CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.message;
        EXPECT_TRUE(result.out.empty()) << c.message;
        EXPECT_NE(result.err.find("vantorel-cli: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        if (c.exit_code == 1) {
            EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        }
    }
}

TEST_F(CliReplayArchive, AnArchiveThatCannotBeWrittenFailsTheRunWithOneLine) {
    const test::CliResult run = run_cli({"gravity", kSolarSystem, "--advance", "86400", "--archive",
                                         (dir_.path() / "no folder" / "run.h5").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("vantorel-cli: Cannot create"), std::string::npos) << run.err;
}

} // namespace
} // namespace vantorel
