#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.hpp"

namespace vantorel {
namespace {

using test::run_cli;

const std::string kGolden = std::string(VANTOREL_TEST_DATA) + "/model/golden.json";

TEST(CliDescribe, PrintsTitleThenBody) {
    const struct {
        const char* id;
        std::string out;
    } cases[] = {
        {"earth", "Earth  [planet]\n"
                  "Parent: Sun\n"
                  "Radius: 6,371.000 km\n"
                  "Mass: 5.9720e+24 kg\n"
                  "Orbit: 149,597,870.700 km\n"
                  "Period: 365.256 days\n"
                  "Eccentricity: 0.0167\n"
                  "Inclination: 1e-05\u00b0\n"
                  "True anomaly: 0\u00b0\n"
                  "Rotation: 0.99727 days (prograde)\n"
                  "Axial tilt: 23.44\u00b0\n"
                  "\n"
                  "Home \U0001F30D, \u00abBlue Marble\u00bb.\n"},
        {"probe", "Probe  [artificial]\nNo additional data.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const test::CliResult result = run_cli({"describe", kGolden, c.id});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliDescribe, FailuresAndUsage) {
    const std::string missing = std::string(VANTOREL_TEST_DATA) + "/model/missing.json";
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string err_start;
    } cases[] = {
        {{"describe", kGolden, "Earth"}, 1, "vantorel-cli: No object with id 'Earth'.\n"},
        {{"describe", kGolden, ""}, 1, "vantorel-cli: No object with id ''.\n"},
        {{"describe", missing, "earth"},
         1,
         "vantorel-cli: Cannot read '" + missing + "': " + std::strerror(ENOENT) + ".\n"},
        {{"describe", kGolden}, 2, "vantorel-cli: "},
        {{"describe", kGolden, "earth", "sun"}, 2, "vantorel-cli: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const test::CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.out, "");
        if (c.exit_code == 1) {
            EXPECT_EQ(result.err, c.err_start);
        } else {
            EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
            EXPECT_NE(result.err.find("usage: vantorel-cli describe INPUT ID\n"),
                      std::string::npos);
        }
    }
}

} // namespace
} // namespace vantorel
