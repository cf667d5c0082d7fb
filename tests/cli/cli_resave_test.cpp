#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli_runner.hpp"
#include "temp_dir.hpp"
#include "universe/json/file_io.hpp"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::run_cli;
using test::TempDir;

const fs::path kFixtures = fs::path(VANTOREL_TEST_DATA) / "model";

TEST(CliResave, WritesTheSavedFormOfTheInput) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"golden.json", "golden.json"},
        {"kepler.json", "kepler.saved.json"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const fs::path out = dir / "out.json";
        const test::CliResult result =
            run_cli({"resave", (kFixtures / c.input).string(), out.string()});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file_bytes(out), read_file_bytes(kFixtures / c.expected));
    }
}

TEST(CliResave, FailuresPrintTheDesktopMessageOnOneLine) {
    TempDir dir;
    const fs::path missing = dir / "missing.json";
    const fs::path broken =
        dir.write("broken.json", R"({"objects": [{"name": "A", "type": "star"}]})");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"resave", missing.string(), (dir / "out.json").string()},
         "vantorel-cli: Cannot read '" + missing.string() + "': " + std::strerror(ENOENT) + ".\n"},
        {{"resave", broken.string(), (dir / "out.json").string()},
         "vantorel-cli: Cannot load '" + broken.string() +
             "': Object 1 is missing the required key 'id'.\n"},
        {{"resave", (kFixtures / "golden.json").string(), dir.path().string()},
         "vantorel-cli: Cannot write '" + dir.path().string() + "': " + std::strerror(EISDIR) +
             ".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const test::CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "out.json"));
    }
}

// As root, a resave onto a link to /proc/self/fd/1 once replaced the terminal's device node.
TEST(CliResave, RefusesOutputsThatAreNotRegularFiles) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(dir / "nowhere.json", dir / "dangling.json");
    fs::create_symlink("/proc/self/fd/1", dir / "stdout.json");
    const std::string unresolvable =
        std::string("the symbolic link cannot be resolved (") + std::strerror(ENOENT) + ").";
    const struct {
        const char* name;
        std::string cause;
    } cases[] = {
        {"fifo", "it is not a regular file."},
        {"dangling.json", unresolvable},
        {"stdout.json", unresolvable},
    };
    const std::vector<std::string> before = dir.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        const test::CliResult result =
            run_cli({"resave", (kFixtures / "golden.json").string(), out.string()});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "vantorel-cli: Cannot write '" + out.string() + "': " + c.cause + "\n");
        EXPECT_EQ(fs::symlink_status(out).type(),
                  c.name == std::string("fifo") ? fs::file_type::fifo : fs::file_type::symlink);
        EXPECT_EQ(dir.entries(), before);
    }
}

TEST(CliResave, WrongArgumentCountIsAUsageError) {
    const std::vector<std::vector<std::string>> cases = {
        {"resave"},
        {"resave", "in.json"},
        {"resave", "in.json", "out.json", "extra"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const test::CliResult result = run_cli(args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("vantorel-cli: ")) << result.err;
        EXPECT_NE(result.err.find("usage: vantorel-cli resave INPUT OUTPUT\n"), std::string::npos)
            << result.err;
    }
}

} // namespace
} // namespace vantorel
