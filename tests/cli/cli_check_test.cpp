#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.hpp"
#include "temp_dir.hpp"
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
         "warning  mars   Period is not positive            orbit.period_days -686.98\n"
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
    EXPECT_EQ(document["findings"][0]["kind"], "same_place");
    const Json& first = document["findings"][1];
    EXPECT_EQ(first["level"], "error");
    EXPECT_EQ(first["kind"], "overlap_at_start");
    EXPECT_EQ(first["objects"], Json::array({"anvil", "hammer"}));
    EXPECT_EQ(first["title"], "Bodies overlap at the start");
    EXPECT_EQ(first["numbers"], "separation 900,000 km, radii 700,000 km + 300,000 km");
    EXPECT_FALSE(first["advice"].get<std::string>().empty());
}

// A 60-object parent loop whose objects have no mass, after one object with a 100-character id:
// columns are padded to 40 characters at most, the loop's objects are shortened to fit, and the
// JSON form keeps every id and counts what the list leaves out.
TEST(CliCheck, LongCellsAreShortenedInTextAndWholeInJson) {
    test::TempDir dir;
    const std::string long_id(100, 'x');
    std::string objects = R"({"id": ")" + long_id + R"(", "name": "X", "type": "moon"})";
    const auto id = [](int i) {
        const std::string digits = std::to_string(i);
        return "object-" + std::string(3 - digits.size(), '0') + digits;
    };
    for (int i = 0; i < 60; ++i) {
        objects += R"(, {"id": ")" + id(i) + R"(", "name": "O", "type": "moon", "parent": ")" +
                   id((i + 1) % 60) + "\"}";
    }
    const auto input = dir.write("loop.json", R"({"name": "Loop", "objects": [)" + objects + "]}");

    const test::CliResult text = run_cli({"check", input.string()});
    EXPECT_EQ(text.exit_code, 3);
    const std::string objects_cell = "object-000, object-001 and 58 more";
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> found;
        std::size_t start = 0;
        for (std::size_t end; (end = text.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            found.push_back(text.out.substr(start, end - start));
        }
        return found;
    }();
    ASSERT_EQ(lines.size(), 1u + 20u + 1u) << text.out;
    EXPECT_EQ(lines[0], "error  " + objects_cell + std::string(40 - objects_cell.size() + 2, ' ') +
                            "Parent loop                   object-000 → object-001 → object-002 "
                            "→ … (57 more) → object-000");
    // The long id overflows its column; the other lines keep the 40-character column.
    EXPECT_EQ(lines[1], "note   " + long_id + "  No mass: not in gravity runs  mass 0 kg");
    EXPECT_EQ(lines[2], "note   object-000" + std::string(30 + 2, ' ') +
                            "No mass: not in gravity runs  mass 0 kg");
    EXPECT_EQ(lines.back(),
              "note   -" + std::string(39 + 2, ' ') + "No mass: not in gravity runs  and 41 more");

    const test::CliResult json = run_cli({"check", "--json", input.string()});
    const Json document = parse_json(json.out);
    EXPECT_EQ(document["errors"], 1);
    EXPECT_EQ(document["notes"], 61);
    EXPECT_EQ(document["findings"][0]["objects"].size(), 60u);
    const Json& closing = document["findings"][21];
    EXPECT_EQ(closing["objects"], Json::array());
    EXPECT_EQ(closing["omitted"], 41);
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
