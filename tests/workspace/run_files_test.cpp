// Runs saved and opened without a window: a saved run reopened in another session shows the
// same states at every recorded moment, with the same record and series; a run that cannot be
// rebuilt changes nothing; the system file a run keeps is the saved file's own while the
// document stands saved there.

#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "temp_dir.hpp"
#include "universe/archive/run_archive.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "workspace/gravity_session.hpp"
#include "workspace/run_system_file.hpp"
#include "workspace/system_document.hpp"

namespace vantorel {
namespace {

const std::filesystem::path kPair =
    std::filesystem::path(VANTOREL_TEST_DATA) / "gravity" / "pair.json";

using State = GravitySession::State;

// A session on a hand-driven clock that counts its runStarted.
struct Lab {
    Lab() : session([this] { return now; }) {
        QObject::connect(&session, &GravitySession::runStarted, [this] { ++runs_started; });
    }
    void run(const SystemModel& system, int ticks, int perturb_at) {
        session.set_speed(3.0);
        session.initialize(system);
        session.start();
        for (int tick = 0; tick < ticks; ++tick) {
            now += 0.01 + 0.007 * (tick % 4); // real time comes in uneven ticks
            session.tick();
            if (tick == perturb_at)
                session.perturb("earth", 0.95);
        }
    }

    double now = 100.0;
    GravitySession session;
    int runs_started = 0;
};

SystemModel pair_with(const char* integrator) {
    SystemModel system = SystemModel::load(kPair);
    if (integrator != nullptr)
        system.physics["gravity"]["integrator"] = integrator;
    return system;
}

struct SavedRunCase {
    const char* label;
    const char* integrator; // null: the file's
    bool megno;
    int perturb_at; // the tick after which Earth is perturbed, -1 for none
};

class SavedRun : public ::testing::TestWithParam<SavedRunCase> {};

TEST_P(SavedRun, ReopensWithTheSameStatesRecordAndSeries) {
    const SavedRunCase& run = GetParam();
    const test::TempDir dir;
    const std::string path = (dir / "run.h5").string();
    const SystemModel system = pair_with(run.integrator);
    Lab saved;
    saved.session.set_chaos_indicator(run.megno);
    saved.run(system, 10, run.perturb_at);
    // Saved while running, as it stands: the run goes on.
    saved.session.save_run(path, "system text", "/somewhere/pair.json");
    EXPECT_EQ(saved.session.state(), State::running);
    saved.session.pause();

    const RunArchive archive = load_run_archive(path);
    EXPECT_EQ(archive.system_text, "system text");
    EXPECT_EQ(archive.system_path, "/somewhere/pair.json");
    Lab opened;
    opened.session.adopt(system, archive);
    EXPECT_EQ(opened.runs_started, 1);
    EXPECT_EQ(opened.session.state(), State::paused);
    EXPECT_FALSE(opened.session.rewound());
    EXPECT_EQ(opened.session.engine().diagnostics().megno.has_value(), run.megno);
    EXPECT_TRUE(opened.session.engine().keyframe() == saved.session.engine().keyframe());
    EXPECT_EQ(opened.session.series().samples(), saved.session.series().samples());
    const RunRecord& a = saved.session.record();
    const RunRecord& b = opened.session.record();
    ASSERT_EQ(b.calls().size(), a.calls().size());
    EXPECT_EQ(b.perturbations().size(), a.perturbations().size());
    EXPECT_EQ(b.keyframes().size(), a.keyframes().size());

    // Every recorded moment comes back as the saved session shows it.
    for (const RecordedCall& call : a.calls()) {
        saved.session.go_to(call.end_seconds);
        opened.session.go_to(call.end_seconds);
        EXPECT_TRUE(opened.session.engine().keyframe() == saved.session.engine().keyframe())
            << call.end_seconds;
    }
    // And going on from the last moment (at the same speed, a setting of the window, not of the
    // run) takes the same steps.
    saved.session.go_to(a.last_seconds());
    opened.session.go_to(b.last_seconds());
    opened.session.set_speed(saved.session.speed());
    for (Lab* lab : {&saved, &opened}) {
        lab->session.start();
        lab->now += 0.02;
        lab->session.tick();
    }
    EXPECT_TRUE(opened.session.engine().keyframe() == saved.session.engine().keyframe());
}

INSTANTIATE_TEST_SUITE_P(Runs, SavedRun,
                         ::testing::Values(SavedRunCase{"velocity_verlet", nullptr, false, -1},
                                           SavedRunCase{"ias15_megno_perturbed", "ias15", true, 4},
                                           SavedRunCase{"wisdom_holman_perturbed", "wisdom_holman",
                                                        false, 6}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SavedRun, ARunOfTheCommandLineGetsASeriesFromItsKeyframes) {
    const test::TempDir dir;
    const std::string path = (dir / "run.h5").string();
    const SystemModel system = SystemModel::load(kPair);
    Lab saved;
    saved.run(system, 6, -1);
    saved.session.save_run(path, "", "");
    RunArchive archive = load_run_archive(path);
    archive.series.clear();
    Lab opened;
    opened.session.adopt(system, archive);
    const std::vector<DiagnosticsSample>& series = opened.session.series().samples();
    ASSERT_EQ(series.size(), archive.record.keyframes().size());
    EXPECT_EQ(series.back(), saved.session.series().samples().back());
}

// Parts of another run, or keyframes that do not fit the run's bodies.
TEST(SavedRun, ARunThatCannotBeRebuiltChangesNothing) {
    const test::TempDir dir;
    const std::string path = (dir / "run.h5").string();
    Lab other;
    other.run(SystemModel::load(kPair), 4, -1);
    other.session.save_run(path, "", "");
    const RunArchive good = load_run_archive(path);
    RunArchive misfit = good;
    std::vector<TimelineKeyframe> keyframes = good.record.keyframes();
    keyframes.back().state.masses_kg.pop_back();
    misfit.record = RunRecord::from_parts(
        keyframes, good.record.calls(), good.record.perturbations(), 1, good.record.budget_bytes());
    SystemModel one_body =
        SystemModel::load(std::filesystem::path(VANTOREL_TEST_DATA) / "gravity" / "one_body.json");
    const struct {
        const char* label;
        const SystemModel& system;
        const RunArchive& archive;
    } cases[] = {{"another system", one_body, good},
                 {"a keyframe of fewer bodies", SystemModel::load(kPair), misfit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Lab held;
        held.run(SystemModel::load(kPair), 3, -1);
        const EngineKeyframe before = held.session.engine().keyframe();
        const std::size_t calls = held.session.record().calls().size();
        EXPECT_ANY_THROW(GravitySession::check_run(c.system, c.archive));
        EXPECT_ANY_THROW(held.session.adopt(c.system, c.archive));
        EXPECT_EQ(held.session.state(), State::running);
        EXPECT_EQ(held.runs_started, 1);
        EXPECT_EQ(held.session.record().calls().size(), calls);
        EXPECT_TRUE(held.session.engine().keyframe() == before);
    }
}

TEST(RunSystemFile, IsTheSavedFilesOwnTextWhileTheDocumentStandsSavedThere) {
    const test::TempDir dir;
    // Written by hand, not as a save writes it: its own text must be what the run keeps.
    std::string text;
    {
        std::ifstream in(kPair, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string hand_written = "\n\n" + text;
    const std::filesystem::path file = dir.write("pair.json", hand_written);
    const struct {
        const char* label;
        std::function<void(SystemDocument&)> change;
        bool saved;
    } cases[] = {
        {"as opened", [](SystemDocument&) {}, true},
        {"another scale mode",
         [](SystemDocument& document) { document.set_scale_mode_quietly("compact"); }, true},
        {"edited",
         [](SystemDocument& document) {
             document.set_value({"physics", "gravity", "timestep_seconds"}, Json(60.0), "step");
         },
         false},
        {"new", [](SystemDocument& document) { document.create(SystemModel::create("Fresh")); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SystemDocument document;
        ASSERT_FALSE(document.open_file(file));
        c.change(document);
        const RunSystemFile kept = run_system_file(document);
        if (c.saved) {
            EXPECT_EQ(kept.text, hand_written);
            EXPECT_EQ(kept.path, file.string());
            EXPECT_TRUE(file_holds(kept.path, kept.text));
        } else {
            EXPECT_TRUE(kept.path.empty());
            // What a save writes: it reads back as the document.
            const std::filesystem::path written = dir.write("kept.json", kept.text);
            EXPECT_EQ(SystemModel::load(written).to_dict(), document.model().to_dict());
            EXPECT_FALSE(file_holds(file.string(), kept.text));
        }
    }
}

} // namespace
} // namespace vantorel
