// vantorel-cli sweep: usage and load failures, results that are the same bytes whatever ran
// them, runs that stop or whose files are damaged and then resume, and the Slurm submission
// through stand-ins for sbatch.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_runner.hpp"
#include "temp_dir.hpp"
#include "universe/json/file_io.hpp"
#include "universe/json/json.hpp"
#include "universe/sweep/shard_lines.hpp"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::run_cli;
using test::TempDir;

const std::string kStarPlanet = std::string(VANTOREL_TEST_DATA) + "/sweep/star_planet.json";
const std::string kGiants = std::string(VANTOREL_TEST_DATA) + "/sweep/sun_jupiter_saturn.json";

// Ten variants of the star and planet with every outcome but untrusted among them.
std::vector<std::string> small_sweep(const fs::path& out) {
    return {"sweep",
            kStarPlanet,
            "--vary",
            "planet.velocity=0.05:2:5",
            "--vary",
            "planet.inclination_deg=0:30:2",
            "--years",
            "3",
            "--eject-distance",
            "5",
            "--out",
            out.string()};
}

// Sixteen variants of the giant planets that take a few seconds on one core.
std::vector<std::string> slow_sweep(const fs::path& out) {
    return {"sweep",   kGiants,
            "--vary",  "jupiter.velocity=0.9:1.1:4",
            "--vary",  "saturn.semi_major_axis=0.7:1.0:4",
            "--years", "10000",
            "--out",   out.string(),
            "--jobs",  "1"};
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string bytes_of(const fs::path& file) {
    return fs::exists(file) ? read_file_bytes(file) : std::string("(missing)");
}

TEST(CliSweep, UsageAndLoadFailuresExitWithTheirCodes) {
    const TempDir dir;
    const std::string out = (dir / "out").string();
    const std::string refused = dir.write("refused.json", R"({"name": "Refused", "objects": [
        {"id": "star", "name": "Star", "type": "star", "physical": {"mass_solar": 1.0}},
        {"id": "planet", "name": "Planet", "type": "planet", "parent": "star",
         "physical": {"mass_kg": 6e24}, "orbit": {"semi_major_axis_km": 1.5e8, "eccentricity": 1.2}}
    ]})")
                                    .string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2", "--years", "1", "--out", out},
         2,
         "FROM:TO:COUNT"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:0", "--years", "1", "--out", out},
         2,
         "COUNT"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=2:1:3", "--years", "1", "--out", out},
         2,
         "--vary 'planet.velocity=2:1:3': the range's start is above its end"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:3", "--years", "0", "--out", out},
         2,
         "--years"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:3", "--years", "nan", "--out", out},
         2,
         "--years"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:1001", "--vary",
          "planet.mass=1:2:1000", "--years", "1", "--out", out},
         2,
         "1,000,000"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--vary", "planet.mass=1:2:2",
          "--vary", "star.mass=1:2:2", "--years", "1", "--out", out},
         2,
         "at most two"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--vary",
          "planet.velocity=1:3:2", "--years", "1", "--out", out},
         2,
         "vantorel-cli: --vary 'planet.velocity=1:3:2': the same parameter is varied twice"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--years", "1"}, 2, "--out"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--years", "1e30", "--out", out},
         2,
         "A variant of 1e+30 years needs about "},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--years", "1", "--out", out,
          "--integrator", "euler"},
         2,
         "--integrator"},
        {{"sweep", kStarPlanet, "--vary", "planet.velocity=1:2:2", "--years", "1", "--out", out,
          "--shards", "3"},
         2,
         "need --slurm"},
        {{"sweep", "--merge", out, "--jobs", "2"}, 2, "--merge DIR takes no other"},
        {{"sweep", kStarPlanet, "--vary", "moon.velocity=1:2:2", "--years", "1", "--out", out},
         1,
         "No object with id 'moon'."},
        {{"sweep", kStarPlanet, "--vary", "star.semi_major_axis=1:2:2", "--years", "1", "--out",
          out},
         1,
         "Object 'star' has no parent body"},
        {{"sweep", kStarPlanet + ".absent", "--vary", "planet.velocity=1:2:2", "--years", "1",
          "--out", out},
         1,
         "vantorel-cli: "},
        {{"sweep", "--merge", out}, 1, "holds no sweep"},
        {{"sweep", refused, "--vary", "star.velocity=1:2:2", "--years", "1", "--out", out},
         1,
         "vantorel-cli: Planet: gravity initialization currently requires 0 <= eccentricity < 1"},
    };
    for (const Case& c : cases) {
        const CliResult result = run_cli(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.says << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(out))
            << c.says << ": the folder was made before the input was checked";
    }
}

TEST(CliSweep, AnUnwritableFolderFailsClearlyAndWritesNothing) {
    const TempDir dir;
    const fs::path blocker = dir.write("file", "not a folder");
    const CliResult result = run_cli(small_sweep(blocker / "out"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Cannot create the folder"), std::string::npos) << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"file"});
}

TEST(CliSweep, ResultsAreTheSameBytesWhateverJobsOrShardsRanThem) {
    const TempDir dir;
    const CliResult one = run_cli(with(small_sweep(dir / "one"), {"--jobs", "1"}));
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(one.out, "survived: 4\ncontact: 2\nejected: 4\nuntrusted: 0\n");
    const CliResult two = run_cli(with(small_sweep(dir / "two"), {"--jobs", "2"}));
    ASSERT_EQ(two.exit_code, 0) << two.err;
    EXPECT_EQ(two.out, one.out);
    for (const char* shard : {"3/3", "1/3", "2/3"}) {
        const CliResult part = run_cli(with(small_sweep(dir / "shards"), {"--shard", shard}));
        ASSERT_EQ(part.exit_code, 0) << part.err;
    }
    EXPECT_FALSE(fs::exists(dir / "shards" / "map.png")) << "a shard draws no map";
    EXPECT_FALSE(fs::exists(dir / "shards" / "results.jsonl"));
    const CliResult merged = run_cli({"sweep", "--merge", (dir / "shards").string()});
    ASSERT_EQ(merged.exit_code, 0) << merged.err;
    EXPECT_EQ(merged.out, one.out);

    const std::string lines = bytes_of(dir / "one" / "results.jsonl");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 10);
    EXPECT_EQ(lines.rfind("{\"index\": 0, \"planet.velocity\": 0.05, \"planet.inclination_deg\": "
                          "0.0, \"outcome\": \"contact\", \"event_seconds\": ",
                          0),
              0u)
        << lines;
    for (const char* name : {"results.jsonl", "results.csv"}) {
        EXPECT_EQ(bytes_of(dir / "two" / name), bytes_of(dir / "one" / name)) << name;
        EXPECT_EQ(bytes_of(dir / "shards" / name), bytes_of(dir / "one" / name)) << name;
    }
    EXPECT_EQ(bytes_of(dir / "one" / "results.csv").substr(0, 48),
              "index,planet.velocity,planet.inclination_deg,out");
    for (const char* folder : {"one", "shards"}) {
        EXPECT_EQ(bytes_of(dir / folder / "map.png").substr(1, 3), "PNG") << folder;
        EXPECT_FALSE(fs::exists(dir / folder / "megno.png")) << folder;
    }
}

class CliSweepMegno : public ::testing::TestWithParam<const char*> {};

TEST_P(CliSweepMegno, ResultsAreTheSameBytesWhateverJobsOrShardsRanThem) {
    const TempDir dir;
    const auto megno_sweep = [](const fs::path& out) {
        return with(small_sweep(out), {"--integrator", GetParam(), "--megno"});
    };
    const CliResult one = run_cli(with(megno_sweep(dir / "one"), {"--jobs", "1"}));
    ASSERT_EQ(one.exit_code, 0) << one.err;
    const CliResult three = run_cli(with(megno_sweep(dir / "three"), {"--jobs", "3"}));
    ASSERT_EQ(three.exit_code, 0) << three.err;
    for (const char* shard : {"2/2", "1/2"}) {
        ASSERT_EQ(run_cli(with(megno_sweep(dir / "shards"), {"--shard", shard})).exit_code, 0);
    }
    ASSERT_EQ(run_cli({"sweep", "--merge", (dir / "shards").string()}).exit_code, 0);
    for (const char* name : {"results.jsonl", "results.csv", "map.png", "megno.png"}) {
        EXPECT_EQ(bytes_of(dir / "three" / name), bytes_of(dir / "one" / name)) << name;
        EXPECT_EQ(bytes_of(dir / "shards" / name), bytes_of(dir / "one" / name)) << name;
    }
    EXPECT_EQ(bytes_of(dir / "one" / "megno.png").substr(1, 3), "PNG");
    const std::string lines = bytes_of(dir / "one" / "results.jsonl");
    std::size_t start = 0;
    for (int k = 0; k < 10; ++k) {
        const std::size_t end = lines.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const Json line = parse_json(lines.substr(start, end - start));
        const auto last = std::prev(line.end());
        EXPECT_EQ(last.key(), "lyapunov_time_s");
        EXPECT_EQ(std::prev(last).key(), "megno");
        EXPECT_EQ(std::prev(last, 2).key(), "max_relative_semi_major_axis_change");
        EXPECT_TRUE(line["megno"].is_number_float()) << lines.substr(start, end - start);
        start = end + 1;
    }
    const std::string csv = bytes_of(dir / "one" / "results.csv");
    EXPECT_NE(csv.find("max_relative_semi_major_axis_change,megno,lyapunov_time_s\n"),
              std::string::npos);
    // A sweep that only differs by the indicator is another sweep.
    const CliResult refused = run_cli(with(small_sweep(dir / "one"), {"--integrator", GetParam()}));
    EXPECT_EQ(refused.exit_code, 1);
    // Velocity Verlet, the file's integrator, does not offer it.
    const CliResult usage = run_cli(with(small_sweep(dir / "vv"), {"--megno"}));
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(
        usage.err.find(
            "--megno needs the yoshida4, ias15 or wisdom_holman integrator, not velocity_verlet"),
        std::string::npos)
        << usage.err;
    EXPECT_FALSE(fs::exists(dir / "vv"));
}

INSTANTIATE_TEST_SUITE_P(Integrators, CliSweepMegno, ::testing::Values("ias15", "wisdom_holman"),
                         [](const auto& info) { return std::string(info.param); });

// The child's pid; its output goes nowhere.
pid_t start_cli(const std::vector<std::string>& args) {
    std::vector<std::string> owned(args);
    std::string program = VANTOREL_CLI;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : owned) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::alarm(300);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

int wait_cli(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Stops a run once it has saved its first finished variant.
void stop_midway(const fs::path& out, int signal, int expected_exit) {
    const pid_t child = start_cli(slow_sweep(out));
    const fs::path partial = out / "shard-1-of-1.partial.jsonl";
    for (int k = 0; k < 6000 && !fs::exists(partial); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(partial));
    ::kill(child, signal);
    EXPECT_EQ(wait_cli(child), expected_exit);
    EXPECT_FALSE(fs::exists(out / "results.jsonl"));
}

void cut_shard_in_a_line(const fs::path& out) {
    ASSERT_EQ(run_cli(slow_sweep(out)).exit_code, 0);
    const std::string bytes = read_file_bytes(out / "shard-1-of-1.jsonl");
    const std::string kept = bytes.substr(0, bytes.size() / 2);
    replace_file_atomically(out / "shard-1-of-1.jsonl", kept);
    fs::remove(out / "results.jsonl");
    const CliResult merge = run_cli({"sweep", "--merge", out.string()});
    EXPECT_EQ(merge.exit_code, 1);
    // The lines' lengths follow the digits of their results, which differ between builds.
    const auto cut_line = std::count(kept.begin(), kept.end(), '\n') + 1;
    EXPECT_NE(
        merge.err.find("shard-1-of-1.jsonl:" + std::to_string(cut_line) + ": a line cut short"),
        std::string::npos)
        << merge.err;
}

void add_foreign_lines(const fs::path& out) {
    ASSERT_EQ(run_cli(slow_sweep(out)).exit_code, 0);
    std::string bytes = read_file_bytes(out / "shard-1-of-1.jsonl");
    // A line of another grid value, a line that is not JSON: neither counts as a result.
    bytes = "{\"index\": 3, \"jupiter.velocity\": 0.95}\nnot json\n" +
            bytes.substr(bytes.find('\n', bytes.size() / 2) + 1);
    replace_file_atomically(out / "shard-1-of-1.jsonl", bytes);
}

TEST(CliSweep, StoppedOrDamagedRunsResumeToTheSameResults) {
    const TempDir dir;
    const CliResult reference = run_cli(slow_sweep(dir / "reference"));
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    struct Case {
        const char* name;
        void (*damage)(const fs::path& out);
    };
    const Case cases[] = {
        {"Ctrl+C", [](const fs::path& out) { stop_midway(out, SIGINT, 130); }},
        {"scancel", [](const fs::path& out) { stop_midway(out, SIGTERM, 130); }},
        {"killed", [](const fs::path& out) { stop_midway(out, SIGKILL, 128 + SIGKILL); }},
        {"torn shard", cut_shard_in_a_line},
        {"foreign lines", add_foreign_lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        c.damage(out);
        const CliResult resumed = run_cli(slow_sweep(out));
        ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
        EXPECT_EQ(resumed.out, reference.out);
        EXPECT_EQ(bytes_of(out / "results.jsonl"), bytes_of(dir / "reference" / "results.jsonl"));
        EXPECT_FALSE(fs::exists(out / "shard-1-of-1.partial.jsonl"));
    }
    // Another sweep in the same folder is refused rather than mixed in.
    std::vector<std::string> other = slow_sweep(dir / "reference");
    other[3] = "jupiter.velocity=0.9:1.2:4";
    const CliResult refused = run_cli(other);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("holds another sweep"), std::string::npos) << refused.err;
}

// Shards 1/2 and 2/2 of the small sweep, each changed by `damage` before the merge, which must
// refuse with the file and line of what it cannot trust.
TEST(CliSweep, MergeRefusesAlteredForeignAndConflictingLinesAndNamesMissingShards) {
    const TempDir dir;
    const auto edit = [](const fs::path& file, const std::function<void(std::string&)>& change) {
        std::string bytes = read_file_bytes(file);
        change(bytes);
        replace_file_atomically(file, bytes);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path& out)> damage;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"edited number",
         [&](const fs::path& out) {
             edit(out / "shard-2-of-2.jsonl", [](std::string& bytes) {
                 const std::size_t at = bytes.find("\"min_separation_km\": ") + 21;
                 bytes[at] = bytes[at] == '9' ? '8' : '9';
             });
         },
         "shard-2-of-2.jsonl:1: altered, or from another sweep: its checksum does not match"},
        {"garbage line",
         [&](const fs::path& out) {
             edit(out / "shard-1-of-2.jsonl", [](std::string& bytes) { bytes += "not json\n"; });
         },
         "shard-1-of-2.jsonl:6: not a result line of this sweep"},
        {"second file with other values",
         [&](const fs::path& out) {
             // Variant 0 again, under another split's name, with another number and the checksum
             // of that number: a result of its own that disagrees.
             std::string line = read_file_bytes(out / "shard-1-of-2.jsonl");
             line = line.substr(0, line.find(", \"checksum\": \""));
             line[line.find("\"min_separation_km\": ") + 21] ^= 1;
             line += "}";
             const std::string sum =
                 fnv1a_hex(fnv1a_hex(read_file_bytes(out / "sweep.json")) + "\n" + line);
             line.pop_back();
             replace_file_atomically(out / "shard-1-of-1.partial.jsonl",
                                     line + ", \"checksum\": \"" + sum + "\"}\n");
         },
         "shard-1-of-2.jsonl:1: variant 0 differs from shard-1-of-1.partial.jsonl:1"},
        {"missing shard", [](const fs::path& out) { fs::remove(out / "shard-2-of-2.jsonl"); },
         "shard 2 of 2 has not finished; run each again with: vantorel-cli sweep INPUT --vary "
         "planet.velocity=0.05:2.0:5 --vary planet.inclination_deg=0.0:30.0:2 --years 3.0 "
         "--eject-distance 5.0 --out "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        for (const char* shard : {"1/2", "2/2"}) {
            ASSERT_EQ(run_cli(with(small_sweep(out), {"--shard", shard})).exit_code, 0);
        }
        c.damage(out);
        const CliResult merge = run_cli({"sweep", "--merge", out.string()});
        EXPECT_EQ(merge.exit_code, 1);
        EXPECT_EQ(merge.out, "");
        EXPECT_NE(merge.err.find(c.says), std::string::npos) << merge.err;
        EXPECT_EQ(std::count(merge.err.begin(), merge.err.end(), '\n'), 1) << merge.err;
        EXPECT_FALSE(fs::exists(out / "results.jsonl"));
    }
}

// Puts a stand-in for sbatch first on PATH for the life of the object, or, given no script,
// leaves no sbatch on PATH at all.
class FakeSbatch {
public:
    FakeSbatch(const TempDir& dir, const char* script) : old_path_(std::getenv("PATH")) {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        if (script != nullptr) {
            const fs::path sbatch = dir.write("bin/sbatch", script);
            fs::permissions(sbatch, fs::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }
    ~FakeSbatch() { ::setenv("PATH", old_path_.c_str(), 1); }

private:
    std::string old_path_;
};

TEST(CliSweep, SlurmSubmissionWritesTheArrayOfMissingShardsAndSaysWhatSbatchDid) {
    struct Case {
        const char* name;
        const char* sbatch; // the stand-in's script, or none on PATH
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {"no sbatch", nullptr, 1, "vantorel-cli: sbatch was not found"},
        {"refused",
         "#!/bin/sh\necho 'sbatch: error: invalid partition specified: gpu' >&2\nexit 1\n", 1,
         "vantorel-cli: sbatch refused the job array: sbatch: error: invalid partition specified: "
         "gpu\n"},
        {"accepted", "#!/bin/sh\necho \"$@\" > \"${0%/*}/args\"\necho '4242;cluster'\n", 0,
         "Submitted job array 4242: 6 of 7 shards (1,3-7).\nFollow it with: squeue -j 4242\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path out = dir / "out";
        // Shard 2 is already done, so only the others are submitted.
        ASSERT_EQ(run_cli(with(small_sweep(out), {"--shard", "2/7"})).exit_code, 0);
        const FakeSbatch sbatch(dir, c.sbatch);
        const CliResult result = run_cli(with(
            small_sweep(out), {"--slurm", "--shards", "7", "--max-running", "3", "--jobs", "2"}));
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE((result.err + result.out).find(c.says), std::string::npos)
            << result.err << result.out;
        const std::string script = bytes_of(out / "sweep.sbatch");
        EXPECT_NE(script.find("#SBATCH --array=1,3-7%3\n"), std::string::npos) << script;
        EXPECT_NE(script.find("#SBATCH --cpus-per-task=2\n"), std::string::npos) << script;
        // Each attempt's log keeps its own name: shard and job id.
        EXPECT_NE(script.find("/logs/shard-%a-job-%A.out\n"), std::string::npos) << script;
        EXPECT_NE(script.find(" --jobs 2 --shard \"${SLURM_ARRAY_TASK_ID}/7\"\n"),
                  std::string::npos)
            << script;
        if (c.exit_code == 0) {
            EXPECT_EQ(bytes_of(dir / "bin" / "args"),
                      "--parsable " + (out / "sweep.sbatch").string() + "\n");
        } else {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

// After a first submission (job 4242, 7 shards, shard 2 done here): shard 3's task was killed
// before it wrote anything, shard 4's failed with a line in its log, and squeue says what it
// still holds. Shards still queued are not queued again; the others are, and their logs named.
TEST(CliSweep, SlurmResubmissionLeavesQueuedShardsAndNamesTheLogsOfFailedOnes) {
    struct Case {
        const char* name;
        const char* squeue; // the stand-in's script, or none on PATH
        int exit_code;
        const char* array; // the resubmitted array, or none submitted
        const char* says;  // on standard output, or standard error when the run fails
    };
    const Case cases[] = {
        {"some queued",
         "#!/bin/sh\n[ \"$3\" = --jobs=4242 ] && [ \"$4\" = --format=%K ] || exit 3\n"
         "printf '5\\n6\\n'\n",
         0, "1,3-4,7",
         "Shards 5 and 6 of 7 are still queued or running, so not submitted again. Follow them "
         "with: squeue -j 4242\n"},
        {"all queued", "#!/bin/sh\nprintf '1\\n3\\n4\\n5\\n6\\n7\\n'\n", 0, nullptr,
         "Shards 1, 3, 4, 5, 6 and 7 of 7 are still queued or running"},
        {"forgotten job",
         "#!/bin/sh\necho 'slurm_load_jobs error: Invalid job id specified' >&2\nexit 1\n", 0,
         "1,3-7", "Submitted job array 4242: 6 of 7 shards (1,3-7)."},
        {"squeue fails",
         "#!/bin/sh\necho 'squeue: error: Unable to contact slurm controller' >&2\n"
         "exit 1\n",
         1, nullptr,
         "vantorel-cli: squeue could not list job 4242: squeue: error: Unable to contact slurm "
         "controller\n"},
        {"no squeue", nullptr, 1, nullptr, "vantorel-cli: squeue was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path out = dir / "out";
        ASSERT_EQ(run_cli(with(small_sweep(out), {"--shard", "2/7"})).exit_code, 0);
        const FakeSbatch sbatch(dir, "#!/bin/sh\necho \"$@\" > \"${0%/*}/args\"\n"
                                     "echo '4242;cluster'\n");
        const std::vector<std::string> submit =
            with(small_sweep(out), {"--slurm", "--shards", "7"});
        ASSERT_EQ(run_cli(submit).exit_code, 0);
        EXPECT_EQ(bytes_of(out / "slurm-jobs.txt"), "4242 7\n");
        fs::remove(dir / "bin" / "args");
        dir.write("out/logs/shard-3-job-4242.out", "");
        dir.write("out/logs/shard-4-job-4200.out", "an older attempt\n");
        dir.write("out/logs/shard-4-job-4242.out",
                  "started\nvantorel-cli: cannot write the shard: No space left on device\n\n");
        if (c.squeue != nullptr) {
            fs::permissions(dir.write("bin/squeue", c.squeue), fs::perms::owner_all);
        }

        const CliResult again = run_cli(submit);
        EXPECT_EQ(again.exit_code, c.exit_code) << again.err;
        EXPECT_NE((c.exit_code == 0 ? again.out : again.err).find(c.says), std::string::npos)
            << again.out << again.err;
        EXPECT_EQ(fs::exists(dir / "bin" / "args"), c.array != nullptr);
        if (c.array != nullptr) {
            EXPECT_NE(bytes_of(out / "sweep.sbatch")
                          .find("#SBATCH --array=" + std::string(c.array) + "\n"),
                      std::string::npos);
            EXPECT_EQ(
                again.err,
                "vantorel-cli: warning: these shards did not finish and run again: shard "
                "3's last log, " +
                    (out / "logs" / "shard-3-job-4242.out").string() +
                    ", is empty (its task was killed: kill -9, memory or time limit); shard "
                    "4's last log, " +
                    (out / "logs" / "shard-4-job-4242.out").string() +
                    ", ends: vantorel-cli: cannot write the shard: No space left on device\n");
            EXPECT_EQ(bytes_of(out / "slurm-jobs.txt"), "4242 7\n4242 7\n");
        } else {
            EXPECT_EQ(bytes_of(out / "slurm-jobs.txt"), "4242 7\n");
        }
    }
}

// The merge of an unfinished cluster sweep says which shards the queue still holds and what the
// logs of the others say.
TEST(CliSweep, MergeNamesQueuedShardsAndTheLogsOfFailedOnes) {
    const TempDir dir;
    const fs::path out = dir / "out";
    ASSERT_EQ(run_cli(with(small_sweep(out), {"--shard", "2/3"})).exit_code, 0);
    const FakeSbatch sbatch(dir, "#!/bin/sh\necho '77'\n");
    ASSERT_EQ(run_cli(with(small_sweep(out), {"--slurm", "--shards", "3"})).exit_code, 0);
    dir.write("out/logs/shard-1-job-77.out", "");
    fs::permissions(dir.write("bin/squeue", "#!/bin/sh\necho 3\n"), fs::perms::owner_all);
    const CliResult merge = run_cli({"sweep", "--merge", out.string()});
    EXPECT_EQ(merge.exit_code, 1);
    EXPECT_NE(merge.err.find("or submit the sweep again with --slurm; still queued or running: "
                             "shard 3; shard 1's last log, " +
                             (out / "logs" / "shard-1-job-77.out").string() + ", is empty"),
              std::string::npos)
        << merge.err;
    EXPECT_EQ(std::count(merge.err.begin(), merge.err.end(), '\n'), 1) << merge.err;
}

TEST(CliSweep, SlurmTasksAskForTheCoresTheirVariantsAndThreadsUse) {
    struct Case {
        std::vector<std::string> options;
        const char* cpus_per_task;
        const char* task_options;
    };
    const Case cases[] = {
        {{}, "1", " --out "},
        {{"--jobs", "4"}, "4", " --jobs 4 "},
        {{"--jobs", "2", "--threads", "3"}, "6", " --threads 3 --out "},
        {{"--threads", "5"}, "5", " --threads 5 --out "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpus_per_task);
        const TempDir dir;
        const fs::path out = dir / "out";
        const FakeSbatch sbatch(dir, "#!/bin/sh\necho '7;cluster'\n");
        const CliResult result = run_cli(with(with(small_sweep(out), {"--slurm"}), c.options));
        EXPECT_EQ(result.exit_code, 0) << result.err;
        const std::string script = bytes_of(out / "sweep.sbatch");
        EXPECT_NE(script.find(std::string("#SBATCH --cpus-per-task=") + c.cpus_per_task + "\n"),
                  std::string::npos)
            << script;
        EXPECT_NE(script.find(c.task_options), std::string::npos) << script;
    }
}

} // namespace
} // namespace vantorel
