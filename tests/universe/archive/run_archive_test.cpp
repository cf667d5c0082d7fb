// Run archives: what is written comes back exactly (every keyframe, call and perturbation), the
// layout reads as documented with h5py, and truncated, edited and foreign files give a clear
// error instead of a crash.

#include <gtest/gtest.h>

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "universe/archive/hdf5_file.hpp"
#include "universe/archive/run_archive.hpp"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

constexpr double kStarKg = 1.98847e30;
constexpr double kDay = 86400.0;

BodyStart orbiting(std::string id, double radius_km, double phase) {
    const double speed = std::sqrt(G_KM * kStarKg / radius_km);
    return {id,
            "Body " + id,
            6e24,
            0.0,
            {radius_km * std::cos(phase), radius_km * std::sin(phase), 0.0},
            {-speed * std::sin(phase), speed * std::cos(phase), 0.0}};
}

// Light bodies that merge one after another beside a far one (merge mode).
std::vector<BodyStart> colliding() {
    return {{"a", "A", 1.0, 1.0, {-1050, 0, 0}, {200, 0, 0}},
            {"b", "B", 2.0, 10.0, {0, 0, 0}, {}},
            {"c", "C", 1.5, 5.0, {2000, 0, 0}, {-100, 0, 0}},
            {"far", "Far", 1.0, 1.0, {0, 1e6, 0}, {0, 3, 0}}};
}

struct ArchiveCase {
    const char* label;
    std::vector<BodyStart> bodies;
    Integrator integrator;
    ContactRule rule;
    double step_seconds;
    double call_seconds;
    bool megno = false;
};

std::vector<ArchiveCase> cases() {
    const std::vector<BodyStart> planets{{"star", "Star", kStarKg, 0.0, {}, {}},
                                         orbiting("inner", 6e7, 0.3),
                                         orbiting("outer", 1.5e8, 2)};
    return {
        {"ias15", planets, Integrator::ias15, ContactRule::pause, 3600.0, 3.3 * kDay},
        {"yoshida4", planets, Integrator::yoshida4, ContactRule::pause, 3600.0, 2.1 * kDay},
        {"velocity_verlet_merging", colliding(), Integrator::velocity_verlet, ContactRule::merge,
         0.5, 1.3},
        {"ias15_megno", planets, Integrator::ias15, ContactRule::pause, 3600.0, 3.3 * kDay, true},
        {"yoshida4_megno", planets, Integrator::yoshida4, ContactRule::pause, 3600.0, 2.1 * kDay,
         true},
        {"wisdom_holman", planets, Integrator::wisdom_holman, ContactRule::pause, 3600.0,
         2.1 * kDay},
        {"wisdom_holman_megno", planets, Integrator::wisdom_holman, ContactRule::pause, 3600.0,
         2.1 * kDay, true}};
}

const ArchiveCase& case_named(const std::string& label) {
    static const std::vector<ArchiveCase> all = cases();
    return *std::find_if(all.begin(), all.end(),
                         [&label](const ArchiveCase& run) { return run.label == label; });
}

// An engine at the start of the run (MEGNO on when the run has it).
void start(const ArchiveCase& run, GravityEngine& engine) {
    RunSettings settings;
    settings.timestep_seconds = run.step_seconds;
    settings.file_step_seconds = run.step_seconds;
    settings.max_substeps = 100000;
    settings.integrator = run.integrator;
    settings.on_contact = run.rule;
    settings.softening_km = 0.0;
    engine.initialize(run.bodies, settings);
    if (run.megno) {
        engine.set_chaos_indicator(true);
    }
}

RunArchive recorded_run(const ArchiveCase& run, int calls) {
    GravityEngine engine;
    start(run, engine);
    RunArchive archive;
    archive.system_text = "{\"name\": \"Test\"}\n";
    archive.system_path = "/home/someone/saves/Test.json";
    // Two points of a chart: one merged from a stretch with a pair and ⟨Y⟩, one without.
    archive.series = {
        {0.0, -1e-12, std::pair<std::string, std::string>{"a", "b"}, 42.5, 3e-15, 2.0},
        {86400.0, std::numeric_limits<double>::quiet_NaN(), std::nullopt,
         std::numeric_limits<double>::infinity(), 0.0, std::nullopt}};
    archive.choices.integrator = run.integrator;
    archive.body_ids = engine.initial_object_ids();
    archive.body_names = engine.names();
    archive.record.start(engine);
    engine.velocity_multiplier(run.bodies.back().id, 1.01);
    archive.record.record_perturbation(engine, run.bodies.back().id, 1.01);
    for (int call = 0; call < calls; ++call) {
        engine.advance(run.call_seconds);
        archive.record.record_call(engine, run.call_seconds);
    }
    return archive;
}

class RunArchiveRoundTrip : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(RunArchiveRoundTrip, EverythingWrittenComesBackExactly) {
    const test::TempDir dir;
    const std::string path = (dir.path() / "run.h5").string();
    const RunArchive written = recorded_run(GetParam(), 8);
    save_run_archive(written, path);
    EXPECT_FALSE(fs::exists(path + ".partial"));
    RunArchive read = load_run_archive(path);
    EXPECT_EQ(read.system_text, written.system_text);
    EXPECT_EQ(read.system_path, written.system_path);
    ASSERT_EQ(read.series.size(), 2u);
    EXPECT_EQ(read.series[0], written.series[0]);
    EXPECT_TRUE(std::isnan(read.series[1].relative_energy_error)); // NaN stays NaN
    DiagnosticsSample expected = written.series[1];
    expected.relative_energy_error = read.series[1].relative_energy_error = 0.0;
    EXPECT_EQ(read.series[1], expected);
    EXPECT_TRUE(read.choices == written.choices);
    EXPECT_EQ(read.body_ids, written.body_ids);
    EXPECT_EQ(read.body_names, written.body_names);
    const RunRecord& a = written.record;
    const RunRecord& b = read.record;
    ASSERT_EQ(b.keyframes().size(), a.keyframes().size());
    for (std::size_t i = 0; i < a.keyframes().size(); ++i) {
        EXPECT_EQ(b.keyframes()[i].calls_done, a.keyframes()[i].calls_done);
        EXPECT_EQ(b.keyframes()[i].perturbations_done, a.keyframes()[i].perturbations_done);
        EXPECT_TRUE(b.keyframes()[i].state == a.keyframes()[i].state) << "keyframe " << i;
    }
    ASSERT_EQ(b.calls().size(), a.calls().size());
    for (std::size_t i = 0; i < a.calls().size(); ++i) {
        EXPECT_EQ(b.calls()[i].requested_seconds, a.calls()[i].requested_seconds);
        EXPECT_EQ(b.calls()[i].end_seconds, a.calls()[i].end_seconds);
        EXPECT_EQ(b.calls()[i].end_steps, a.calls()[i].end_steps);
    }
    ASSERT_EQ(b.perturbations().size(), 1u);
    EXPECT_EQ(b.perturbations()[0].object_id, a.perturbations()[0].object_id);
    EXPECT_EQ(b.perturbations()[0].factor, a.perturbations()[0].factor);

    // What the keyframes' comparison leaves out (ias15's and the stepper's insides, MEGNO's sums)
    // shows in the steps that follow: from the read keyframe they are the written one's.
    GravityEngine from_written;
    GravityEngine from_read;
    start(GetParam(), from_written);
    start(GetParam(), from_read);
    from_written.restore(a.keyframes().back().state);
    from_read.restore(b.keyframes().back().state);
    for (int call = 0; call < 3; ++call) {
        from_written.advance(GetParam().call_seconds);
        from_read.advance(GetParam().call_seconds);
    }
    EXPECT_TRUE(from_read.keyframe() == from_written.keyframe());
    EXPECT_EQ(from_read.diagnostics().megno.has_value(), GetParam().megno);
    EXPECT_EQ(from_read.diagnostics().megno, from_written.diagnostics().megno);
    EXPECT_EQ(from_read.diagnostics().lyapunov_time_s, from_written.diagnostics().lyapunov_time_s);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunArchiveRoundTrip, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Debian's python3, where python3-h5py installs.
constexpr const char* kPython = "/usr/bin/python3";

TEST(RunArchive, H5pyReadsTheDocumentedLayout) {
    if (std::system((std::string(kPython) + " -c 'import h5py' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "h5py is not installed for " << kPython << " (Debian: python3-h5py)";
    }
    const test::TempDir dir;
    const std::string path = (dir.path() / "merged.h5").string();
    const RunArchive archive = recorded_run(cases()[2], 8);
    save_run_archive(archive, path);
    const std::size_t k = archive.record.keyframes().size();
    // Body "a" merges into "b" early on: its column stays, absent from then on.
    const std::string script =
        "import h5py, math, sys\n"
        "f = h5py.File(sys.argv[1], 'r')\n"
        "k = " +
        std::to_string(k) +
        "\n"
        "assert f['/keyframes/time_s'].shape == (k,)\n"
        "assert f['/keyframes/position_km'].shape == (k, 4, 3)\n"
        "assert f['/keyframes/velocity_km_s'].shape == (k, 4, 3)\n"
        "assert f['/keyframes/mass_kg'].shape == (k, 4)\n"
        "assert f['/keyframes/present'].shape == (k, 4)\n"
        "ids = [x.decode() if isinstance(x, bytes) else x for x in f['/bodies/id'][:]]\n"
        "names = [x.decode() if isinstance(x, bytes) else x for x in f['/bodies/name'][:]]\n"
        "assert ids == ['a', 'b', 'c', 'far'], ids\n"
        "assert names == ['A', 'B', 'C', 'Far'], names\n"
        "p = f['/keyframes/present'][:]\n"
        "assert list(p[0]) == [1, 1, 1, 1]\n"
        "assert p[-1][0] == 0 and f['/keyframes/mass_kg'][-1][0] == 0\n"
        "assert all(math.isnan(x) for x in f['/keyframes/position_km'][-1][0])\n"
        "assert all(math.isnan(x) for x in f['/keyframes/velocity_km_s'][-1][0])\n"
        "assert f['/keyframes/time_s'][-1] > 0\n"
        "assert f['/diagnostics/relative_energy_drift'].shape == (k,)\n"
        "assert f['/series/time_s'].shape == (2,) and f['/series/closest_pair_ids'].shape == (2, "
        "2)\n"
        "assert f['/system/path'][()] in (b'/home/someone/saves/Test.json', "
        "'/home/someone/saves/Test.json')\n"
        "assert 'megno' not in f['/keyframes'] and 'wisdom_holman' not in f['/keyframes']\n"
        "assert f['/system/text'][()] in (b'{\"name\": \"Test\"}\\n', '{\"name\": \"Test\"}\\n')\n";
    const fs::path script_path = dir.path() / "layout.py";
    std::ofstream(script_path) << script;
    EXPECT_EQ(std::system((std::string(kPython) + " " + script_path.string() + " " + path).c_str()),
              0);
}

// Opens an archive for writing with the library itself, to edit it as a hostile hand would.
void edit_archive(const std::string& path, const std::function<void(hid_t)>& edit) {
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    edit(file);
    H5Fclose(file);
}

void replace_doubles(hid_t file, const char* dataset, std::vector<hsize_t> shape, double value) {
    H5Ldelete(file, dataset, H5P_DEFAULT);
    const hid_t space = H5Screate_simple(static_cast<int>(shape.size()), shape.data(), nullptr);
    const hid_t set =
        H5Dcreate2(file, dataset, H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hsize_t count = 1;
    for (const hsize_t extent : shape) {
        count *= extent;
    }
    const std::vector<double> values(count, value);
    H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    H5Dclose(set);
    H5Sclose(space);
}

// Writes `value` over every value of a dataset of whole numbers or bytes, keeping its type.
void fill_whole_numbers(hid_t file, const char* dataset, std::int64_t value) {
    const hid_t set = H5Dopen2(file, dataset, H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    const std::vector<std::int64_t> values(
        static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)), value);
    H5Dwrite(set, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
    H5Sclose(space);
    H5Dclose(set);
}

struct HostileCase {
    const char* label;
    // Makes the hostile file at the path from a good archive there.
    std::function<void(const std::string&)> spoil;
    const char* error_fragment;
    const char* run = "ias15"; // the good archive's run
};

std::vector<HostileCase> hostile_cases() {
    const auto truncate_to = [](double fraction) {
        return [fraction](const std::string& path) {
            fs::resize_file(path, static_cast<std::uintmax_t>(
                                      static_cast<double>(fs::file_size(path)) * fraction));
        };
    };
    return {
        {"missing", [](const std::string& path) { fs::remove(path); }, "no such file"},
        {"empty", [](const std::string& path) { std::ofstream(path, std::ios::trunc); },
         "not an HDF5 file"},
        {"a system file",
         [](const std::string& path) {
             std::ofstream(path, std::ios::trunc) << "{\"name\": \"Solar System\"}\n";
         },
         "not an HDF5 file"},
        {"cut to its first tenth", truncate_to(0.1), "truncated or damaged"},
        {"cut in half", truncate_to(0.5), ""},
        {"cut short by a byte", truncate_to(0.9999), ""},
        {"another program's HDF5 file",
         [](const std::string& path) {
             Hdf5Writer file(path);
             file.doubles("/data/x", {1.0, 2.0}, {2});
             file.finish();
         },
         "no run archive"},
        {"a later version",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 const std::int64_t version = 99;
                 const hid_t set = H5Dopen2(file, "/version", H5P_DEFAULT);
                 H5Dwrite(set, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, &version);
                 H5Dclose(set);
             });
         },
         "version 99"},
        {"positions removed",
         [](const std::string& path) {
             edit_archive(
                 path, [](hid_t file) { H5Ldelete(file, "/keyframes/position_km", H5P_DEFAULT); });
         },
         "/keyframes/position_km is missing"},
        {"positions of the wrong shape",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 replace_doubles(file, "/keyframes/position_km", {2, 3}, 0.0);
             });
         },
         "/keyframes/position_km holds 2 x 3 values"},
        {"present as doubles",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 hsize_t k = 0;
                 const hid_t set = H5Dopen2(file, "/keyframes/time_s", H5P_DEFAULT);
                 const hid_t space = H5Dget_space(set);
                 H5Sget_simple_extent_dims(space, &k, nullptr);
                 H5Sclose(space);
                 H5Dclose(set);
                 replace_doubles(file, "/keyframes/present", {k, 3}, 2.0);
             });
         },
         "/keyframes/present holds values of another type"},
        {"an absurd call count",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 replace_doubles(file, "/keyframes/calls_done", {1}, 0.0);
             });
         },
         "/keyframes/calls_done"},
        {"MEGNO's tangent removed",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 H5Ldelete(file, "/keyframes/megno/tangent_velocity_km_s", H5P_DEFAULT);
             });
         },
         "/keyframes/megno/tangent_velocity_km_s is missing", "ias15_megno"},
        {"MEGNO's sums of the wrong shape",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 replace_doubles(file, "/keyframes/megno/sums", {2, 3}, 0.0);
             });
         },
         "/keyframes/megno/sums holds 2 x 3 values", "ias15_megno"},
        {"ias15's tangent values without a tangent",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 fill_whole_numbers(file, "/keyframes/megno/has_tangent", 0);
             });
         },
         "ias15 holds values of a tangent the keyframe has not", "ias15_megno"},
        {"a MEGNO flag of 2",
         [](const std::string& path) {
             edit_archive(
                 path, [](hid_t file) { fill_whole_numbers(file, "/diagnostics/has_megno", 2); });
         },
         "/diagnostics/has_megno holds a value other than 0 and 1", "yoshida4_megno"},
        {"the Wisdom–Holman state flagged in an ias15 run",
         [](const std::string& path) {
             const std::string other = path + ".wh.h5";
             save_run_archive(recorded_run(case_named("wisdom_holman"), 4), other);
             // The keyframe counts agree (a start, a perturbation and four calls).
             edit_archive(path, [&other](hid_t file) {
                 const hid_t source = H5Fopen(other.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
                 H5Ocopy(source, "/keyframes/wisdom_holman", file, "/keyframes/wisdom_holman",
                         H5P_DEFAULT, H5P_DEFAULT);
                 H5Fclose(source);
             });
         },
         "a keyframe of ias15 holds a Wisdom–Holman state"},
        {"a corrector order the corrector has not",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 fill_whole_numbers(file, "/keyframes/wisdom_holman/corrector_order", 4);
             });
         },
         "odd orders 3 to 17, not 4", "wisdom_holman"},
        {"negative Wisdom–Holman steps",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 fill_whole_numbers(file, "/keyframes/wisdom_holman/steps", -5);
             });
         },
         "/keyframes/wisdom_holman/steps", "wisdom_holman"},
        {"the Jacobi state cut to one keyframe",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 replace_doubles(file, "/keyframes/wisdom_holman/jacobi_position_km", {1, 3, 3},
                                 0.0);
             });
         },
         "/keyframes/wisdom_holman/jacobi_position_km holds 1 x 3 x 3 values", "wisdom_holman"},
        {"a series flag of 3",
         [](const std::string& path) {
             edit_archive(
                 path, [](hid_t file) { fill_whole_numbers(file, "/series/has_closest_pair", 3); });
         },
         "/series holds a flag other than 0 and 1"},
        {"the series' MEGNO removed",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) { H5Ldelete(file, "/series/megno", H5P_DEFAULT); });
         },
         "/series/megno is missing"},
        {"a Wisdom–Holman flag of 7",
         [](const std::string& path) {
             edit_archive(path, [](hid_t file) {
                 fill_whole_numbers(file, "/keyframes/wisdom_holman/has_state", 7);
             });
         },
         "holds a value other than 0 and 1", "wisdom_holman"},
    };
}

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, GivesAClearErrorAndNoCrash) {
    const test::TempDir dir;
    const std::string path = (dir.path() / "run.h5").string();
    save_run_archive(recorded_run(case_named(GetParam().run), 4), path);
    GetParam().spoil(path);
    try {
        load_run_archive(path);
        ADD_FAILURE() << "read without an error";
    } catch (const ArchiveError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().error_fragment), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileArchive, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.label)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(RunArchive, AnArchiveThatCannotBeWrittenLeavesNoFileBehind) {
    const test::TempDir dir;
    const std::string path = (dir.path() / "no such folder" / "run.h5").string();
    EXPECT_THROW(save_run_archive(recorded_run(cases()[0], 1), path), ArchiveError);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".partial"));
}

} // namespace
} // namespace vantorel
