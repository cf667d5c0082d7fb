#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.hpp"
#include "universe/json/json.hpp"

namespace vantorel {
namespace {

using test::run_cli;

std::string fixture(const std::string& name) {
    return std::string(VANTOREL_TEST_DATA) + "/check/" + name;
}

TEST(CliCheck, AlignedLinesAndExitCodeByLevel) {
    const struct {
        const char* file;
        int exit_code;
        std::string out;
    } cases[] = {
        {"clean.json", 0, ""},
        {"kepler.json", 0,
         "warning  earth  Period does not match the masses  designed 400 days, Kepler 365.252 "
         "days\n"
         "warning  drawn  Period does not match the masses  designed 50 days, Kepler 1,037.26 "
         "days\n"
         "note     drawn  No mass: not in gravity runs      mass 0 kg\n"},
        {"structure.json", 3,
         "error  sun         Repeated id                   2 objects share the id\n"
         "error  stray       Parent does not exist         parent \"nowhere\"\n"
         "error  ping, pong  Parent loop                   ping \u2192 pong \u2192 ping\n"
         "error  self        Parent loop                   self \u2192 self\n"
         "note   stray       No mass: not in gravity runs  mass 0 kg\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const test::CliResult result = run_cli({"check", fixture(c.file)});
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliCheck, JsonDocument) {
    const test::CliResult result = run_cli({"check", "--json", fixture("overlap.json")});
    EXPECT_EQ(result.exit_code, 3);
    const Json document = parse_json(result.out);
    EXPECT_EQ(document["system"], "Overlap");
    EXPECT_EQ(document["errors"], 2);
    EXPECT_EQ(document["warnings"], 0);
    EXPECT_EQ(document["notes"], 0);
    ASSERT_EQ(document["findings"].size(), 2u);
    const Json& first = document["findings"][0];
    EXPECT_EQ(first["level"], "error");
    EXPECT_EQ(first["kind"], "overlap_at_start");
    EXPECT_EQ(first["objects"], Json::array({"anvil", "hammer"}));
    EXPECT_EQ(first["title"], "Bodies overlap at the start");
    EXPECT_EQ(first["numbers"], "separation 900,000 km, radii 700,000 km + 300,000 km");
    EXPECT_FALSE(first["advice"].get<std::string>().empty());
}

TEST(CliCheck, FailuresAndUsage) {
    const std::string missing = fixture("missing.json");
    const struct {
        std::vector<std::string> args;
        int exit_code;
        std::string err_start;
    } cases[] = {
        {{"check", missing},
         1,
         "vantorel-cli: Cannot read '" + missing + "': " + std::strerror(ENOENT) + ".\n"},
        {{"check"}, 2, "vantorel-cli: check needs an INPUT file\n"},
        {{"check", fixture("clean.json"), fixture("clean.json")}, 2, "vantorel-cli: "},
        {{"check", fixture("clean.json"), "--json", "--json"}, 2, "vantorel-cli: "},
        {{"check", fixture("clean.json"), "--yaml"}, 2, "vantorel-cli: unknown option '--yaml'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args.back() : c.args.front());
        const test::CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
    }
}

} // namespace
} // namespace vantorel
