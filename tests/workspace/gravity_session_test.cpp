// The laboratory's run without a window: a new run is announced as such from every state, the
// speed is a value the tick uses, a contact pauses the run inside the session, after the
// tick's state and before anyone is told, and the timeline shows any tick's end again and goes
// on from there.

#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "universe/json/number_format.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/timeline/engine_keyframe.hpp"
#include "workspace/gravity_session.hpp"

namespace vantorel {
namespace {

const std::filesystem::path kData(VANTOREL_TEST_DATA);

using State = GravitySession::State;

// A session on a hand-driven clock, with every signal written down in order.
class Lab {
public:
    Lab() : session([this] { return now; }) {
        QObject::connect(&session, &GravitySession::stateChanged, [this](State, State to) {
            log.push_back(std::string("state ") + name(to) +
                          (session.timer()->isActive() ? " timer" : ""));
        });
        QObject::connect(&session, &GravitySession::runStarted, [this] {
            log.push_back("runStarted" + std::string(session.timer()->isActive() ? " timer" : ""));
        });
        QObject::connect(&session, &GravitySession::advanced,
                         [this](const GravityDiagnostics& record, bool) {
                             seconds_at_advance = record.simulated_seconds;
                             log.push_back("advanced");
                             if (on_advanced)
                                 on_advanced();
                         });
        QObject::connect(&session, &GravitySession::contactPaused, [this](const QString& text) {
            log.push_back("contactPaused " + text.toStdString() +
                          (session.timer()->isActive() ? " timer" : ""));
        });
        QObject::connect(&session, &GravitySession::untrusted,
                         [this](const QString&) { log.push_back("untrusted"); });
        QObject::connect(&session, &GravitySession::shownMomentChanged,
                         [this] { log.push_back("shown"); });
    }

    static const char* name(State state) {
        return state == State::designed ? "designed"
               : state == State::paused ? "paused"
                                        : "running";
    }

    void tick_after(double seconds) {
        now += seconds;
        session.tick();
    }

    double now = 100.0;
    GravitySession session;
    std::vector<std::string> log;
    double seconds_at_advance = -1.0;
    std::function<void()> on_advanced;
};

TEST(GravitySession, ANewRunIsAnnouncedAsSuchFromEveryState) {
    const SystemModel system = SystemModel::load(kData / "gravity" / "pair.json");
    for (const State before : {State::designed, State::paused, State::running}) {
        SCOPED_TRACE(Lab::name(before));
        Lab lab;
        if (before != State::designed) {
            lab.session.initialize(system);
            lab.tick_after(0.0);
        }
        if (before == State::running) {
            lab.session.start();
            lab.tick_after(0.25);
            ASSERT_GT(lab.session.engine().simulated_seconds(), 0.0);
        }
        lab.log.clear();
        lab.session.initialize(system);
        EXPECT_EQ(lab.log, std::vector<std::string>{"runStarted"});
        EXPECT_EQ(lab.session.state(), State::paused);
        EXPECT_EQ(lab.session.engine().simulated_seconds(), 0.0);
        EXPECT_EQ(lab.session.series().samples().size(), 1u);
    }
}

TEST(GravitySession, TheTickAdvancesRealTimesTheSpeedItWasGiven) {
    const SystemModel system = SystemModel::load(kData / "gravity" / "pair.json");
    const struct {
        double speed;         // days per second
        double real_seconds;  // between two ticks
        double expected_days; // simulated
    } cases[] = {{1.0, 0.1, 0.1}, {20.0, 0.05, 1.0}, {0.0, 0.2, 0.0}, {-3.0, 0.2, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Lab lab;
        EXPECT_EQ(lab.session.speed(), 1.0);
        lab.session.set_speed(c.speed);
        lab.session.initialize(system);
        lab.session.start();
        lab.tick_after(c.real_seconds);
        EXPECT_NEAR(lab.session.engine().simulated_seconds(), c.expected_days * SECONDS_PER_DAY,
                    1e-6 * SECONDS_PER_DAY);
    }
}

TEST(GravitySession, AContactPausesTheRunAfterItsStateAndSaysSo) {
    const SystemModel system = SystemModel::load(kData / "gravity" / "touching.json");
    Lab lab;
    lab.session.initialize(system);
    lab.session.start();
    lab.log.clear();
    lab.tick_after(0.001);
    EXPECT_EQ(lab.log, (std::vector<std::string>{
                           "advanced", "state paused",
                           "contactPaused Physical contact detected: Anvil / Hammer"}));
    EXPECT_EQ(lab.session.state(), State::paused);
    EXPECT_FALSE(lab.session.timer()->isActive());
}

// A listener that cannot show the tick's state pauses the run itself; the contact then goes
// unsaid, as the run stopped for that reason first.
TEST(GravitySession, AListenerThatPausesOnTheTickSilencesTheContact) {
    const SystemModel system = SystemModel::load(kData / "gravity" / "touching.json");
    Lab lab;
    lab.session.initialize(system);
    lab.session.start();
    lab.on_advanced = [&lab] { lab.session.pause(); };
    lab.log.clear();
    lab.tick_after(0.001);
    EXPECT_EQ(lab.log, (std::vector<std::string>{"advanced", "state paused"}));
}

TEST(GravitySession, EveryTickOfTheRunComesBackExactlyFromItsRecord) {
    const SystemModel system = SystemModel::load(kData / "gravity" / "pair.json");
    Lab lab;
    std::vector<EngineKeyframe> tick_ends;
    lab.on_advanced = [&lab, &tick_ends] { tick_ends.push_back(lab.session.engine().keyframe()); };
    lab.session.set_speed(3.0);
    lab.session.initialize(system);
    lab.session.start();
    const std::string body = lab.session.engine().object_ids().back();
    for (int tick = 0; tick < 12; ++tick) {
        lab.tick_after(0.01 + 0.007 * (tick % 4)); // real time comes in uneven ticks
        if (tick == 5) {
            lab.session.perturb(body, 0.9);
        }
    }
    const RunRecord& record = lab.session.record();
    ASSERT_EQ(record.calls().size(), tick_ends.size());
    ASSERT_EQ(record.perturbations().size(), 1u);
    GravityEngine replay;
    replay.initialize(system);
    for (std::size_t tick = 0; tick < tick_ends.size(); ++tick) {
        // A tick's end before the perturbation that followed it.
        record.seek(replay, record.calls()[tick].end_seconds);
        if (tick != 5) {
            EXPECT_TRUE(replay.keyframe() == tick_ends[tick]) << tick;
        }
    }
    EXPECT_TRUE(replay.keyframe() == lab.session.engine().keyframe());
    lab.session.leave();
    EXPECT_TRUE(lab.session.record().empty());
}

// Real seconds between the ticks of the timeline tests: uneven, as real time comes.
double gap(int tick) {
    return 0.01 + 0.007 * (tick % 4);
}

// A paused run of `ticks` ticks at 3 days a second, each tick's end state written down.
struct HeldRun {
    explicit HeldRun(int ticks, const char* integrator = "velocity_verlet")
        : system(SystemModel::load(kData / "gravity" / "pair.json")) {
        system.physics["gravity"]["integrator"] = integrator;
        lab.session.set_speed(3.0);
        lab.session.initialize(system);
        start = lab.session.engine().keyframe();
        lab.on_advanced = [this] { tick_ends.push_back(lab.session.engine().keyframe()); };
        lab.session.start();
        for (int tick = 0; tick < ticks; ++tick)
            lab.tick_after(gap(tick));
        lab.session.pause();
        lab.log.clear();
    }
    double end_of(std::size_t tick) const { return lab.session.record().calls()[tick].end_seconds; }

    SystemModel system;
    Lab lab;
    EngineKeyframe start;
    std::vector<EngineKeyframe> tick_ends;
};

TEST(GravitySession, TheTimelineShowsEachTickEndExactlyAndPausesARunningRun) {
    HeldRun run(8);
    GravitySession& session = run.lab.session;
    session.start();
    run.lab.log.clear();
    // Nearer the end of tick 2 than of any other.
    session.go_to(run.end_of(2) + 0.1 * (run.end_of(3) - run.end_of(2)));
    EXPECT_EQ(run.lab.log, (std::vector<std::string>{"state paused", "shown"}));
    EXPECT_TRUE(session.rewound());
    EXPECT_EQ(session.shown_seconds(), run.end_of(2));
    EXPECT_TRUE(session.engine().keyframe() == run.tick_ends[2]);

    const struct {
        int steps;
        const EngineKeyframe* shown;
        bool rewound;
    } steps[] = {{-1, &run.tick_ends[1], true},   {2, &run.tick_ends[3], true},
                 {-10, &run.start, true},         {1, &run.tick_ends[0], true},
                 {100, &run.tick_ends[7], false}, {0, &run.tick_ends[7], false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.steps);
        session.step(step.steps);
        EXPECT_TRUE(session.engine().keyframe() == *step.shown);
        EXPECT_EQ(session.rewound(), step.rewound);
    }
    session.go_to(-1e30);
    EXPECT_TRUE(session.engine().keyframe() == run.start);
    EXPECT_EQ(session.going_on_drops()->dropped_seconds, run.end_of(7));

    const double earlier = run.end_of(3);
    session.leave();
    run.lab.log.clear();
    session.go_to(earlier);
    session.step(-1);
    EXPECT_TRUE(run.lab.log.empty());
    EXPECT_FALSE(session.rewound());
}

// Going on from an earlier moment is the run that went straight on from there: the record, the
// series and the engine's state are those of a run that never went further.
TEST(GravitySession, GoingOnFromAnEarlierMomentDropsTheLaterPartOfTheRun) {
    for (const bool perturbed : {false, true}) {
        SCOPED_TRACE(perturbed ? "perturbation, then start" : "start");
        HeldRun rewound(8);
        HeldRun straight(4);
        GravitySession& session = rewound.lab.session;
        const double latest = session.record().last_seconds();
        session.go_to(rewound.end_of(3));
        const auto drops = session.going_on_drops();
        ASSERT_TRUE(drops.has_value());
        EXPECT_EQ(drops->from_seconds, rewound.end_of(3));
        EXPECT_EQ(drops->dropped_seconds, latest - rewound.end_of(3));

        const std::string body = straight.lab.session.engine().object_ids().back();
        for (Lab* lab : {&rewound.lab, &straight.lab}) {
            if (perturbed)
                lab->session.perturb(body, 0.9);
            lab->session.start();
        }
        EXPECT_FALSE(session.rewound());
        EXPECT_FALSE(session.going_on_drops().has_value());
        EXPECT_EQ(session.record().calls().size(), 4u);
        EXPECT_EQ(session.series().samples(), straight.lab.session.series().samples());
        for (int tick = 0; tick < 3; ++tick) {
            for (Lab* lab : {&rewound.lab, &straight.lab})
                lab->tick_after(gap(tick));
        }
        EXPECT_TRUE(session.engine().keyframe() == straight.lab.session.engine().keyframe());
        EXPECT_EQ(session.record().calls().size(), straight.lab.session.record().calls().size());
        EXPECT_EQ(session.record().perturbations().size(), perturbed ? 1u : 0u);
        EXPECT_EQ(session.series().samples(), straight.lab.session.series().samples());
    }
}

// The chaos indicator cannot be replayed from before its switch: the record starts again at the
// moment shown, and the series keeps what led there.
TEST(GravitySession, SwitchingTheChaosIndicatorAtAnEarlierMomentGoesOnFromThere) {
    HeldRun run(6, "yoshida4");
    GravitySession& session = run.lab.session;
    const double moment = run.end_of(2);
    session.go_to(moment);
    session.set_chaos_indicator(true);
    EXPECT_TRUE(session.engine().chaos_indicator());
    EXPECT_FALSE(session.rewound());
    EXPECT_TRUE(session.record().calls().empty());
    EXPECT_EQ(session.record().first_seconds(), moment);
    EXPECT_EQ(session.series().samples().back().simulated_seconds, moment);
    session.start();
    run.lab.tick_after(gap(0));
    EXPECT_GT(session.record().last_seconds(), moment);
    EXPECT_EQ(session.record().calls().size(), 1u);
}

TEST(GravitySession, ARefusedPerturbationFromAnEarlierMomentDropsNothing) {
    HeldRun run(6);
    GravitySession& session = run.lab.session;
    session.go_to(run.end_of(2));
    for (const auto& [body, factor] : std::vector<std::pair<std::string, double>>{
             {"no_such_body", 0.5}, {run.lab.session.engine().object_ids().back(), -1.0}}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(session.perturb(body, factor), GravityError);
        EXPECT_TRUE(session.rewound());
        EXPECT_EQ(session.record().calls().size(), 6u);
        EXPECT_TRUE(session.engine().keyframe() == run.tick_ends[2]);
    }
}

} // namespace
} // namespace vantorel
