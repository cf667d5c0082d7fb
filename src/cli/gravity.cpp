// vantorel-cli gravity INPUT [--advance SECONDS] [--calls N] [--perturb ID FACTOR] [--mode MODE]
// [--select ID] [--integrator NAME] [--on-contact pause|merge] [--relativity newtonian|1pn]
// [--megno] [--archive OUT.h5]: run the gravity engine on a system file and print what the window
// would show, with a warning on standard error when the run stops being trustworthy; --archive
// also saves the run, which replay reads back.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "cli/progress/progress_ticker.hpp"
#include "cli/replay/gravity_archive.hpp"
#include "universe/json/json.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/energy_drift_watch.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/limits/run_limits.hpp"
#include "universe/view/gravity_scene_state.hpp"
#include "universe/view/reports.hpp"

namespace vantorel::cli {

namespace {

struct GravityOptions {
    std::optional<std::string> input;
    std::optional<double> advance_seconds;
    std::optional<std::int64_t> calls;
    std::optional<std::pair<std::string, double>> perturb; // object id, velocity factor
    std::optional<std::string> mode;
    std::optional<std::string> select;
    std::optional<Integrator> integrator;  // replaces physics.gravity.integrator of the file
    std::optional<ContactRule> on_contact; // replaces physics.gravity.on_contact of the file
    std::optional<Relativity> relativity;  // replaces physics.gravity.relativity of the file
    std::optional<std::size_t> threads;
    bool megno = false;
    std::optional<std::string> archive; // the run's archive to write
};

std::int64_t count_argument(const std::string& text) {
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 0) {
        throw UsageError("--calls needs a whole number >= 0, not '" + text + "'");
    }
    return count;
}

GravityOptions parse_options(Args args) {
    GravityOptions options;
    std::size_t i = 0;
    // The values that follow an option, refusing a repeated option.
    const auto take = [&args, &i](std::string_view option, bool given, std::size_t count) {
        if (given) {
            throw UsageError(std::string(option) + " is given twice");
        }
        if (args.size() - i - 1 < count) {
            throw UsageError(std::string(option) +
                             (count == 1 ? " needs a value" : " needs two values"));
        }
        i += count;
        return args.subspan(i + 1 - count, count);
    };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--advance") {
            options.advance_seconds =
                decimal_argument(take(arg, options.advance_seconds.has_value(), 1)[0], arg);
        } else if (arg == "--calls") {
            options.calls = count_argument(take(arg, options.calls.has_value(), 1)[0]);
        } else if (arg == "--perturb") {
            const Args values = take(arg, options.perturb.has_value(), 2);
            options.perturb.emplace(values[0], decimal_argument(values[1], arg));
        } else if (arg == "--mode") {
            options.mode = take(arg, options.mode.has_value(), 1)[0];
        } else if (arg == "--integrator") {
            options.integrator =
                integrator_argument(take(arg, options.integrator.has_value(), 1)[0]);
        } else if (arg == "--on-contact") {
            options.on_contact =
                contact_rule_argument(take(arg, options.on_contact.has_value(), 1)[0]);
        } else if (arg == "--relativity") {
            options.relativity =
                relativity_argument(take(arg, options.relativity.has_value(), 1)[0]);
        } else if (arg == "--threads") {
            options.threads = threads_argument(take(arg, options.threads.has_value(), 1)[0]);
        } else if (arg == "--megno") {
            take(arg, options.megno, 0);
            options.megno = true;
        } else if (arg == "--archive") {
            options.archive = take(arg, options.archive.has_value(), 1)[0];
        } else if (arg == "--select") {
            options.select = take(arg, options.select.has_value(), 1)[0];
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option '" + arg + "'");
        } else {
            take_input(options.input, arg, "gravity");
        }
    }
    need_input(options.input, "gravity");
    if (options.calls && !options.advance_seconds) {
        throw UsageError("--calls needs --advance");
    }
    return options;
}

} // namespace

// Merge mode lists the merges of the call; pause mode prints no key for them.
Json gravity_record_json(const GravityDiagnostics& record, ContactRule rule) {
    Json json = Json::object();
    json["body_count"] = record.body_count;
    json["simulated_seconds"] = record.simulated_seconds;
    json["timestep_seconds"] = record.timestep_seconds;
    json["requested_seconds"] = record.requested_seconds;
    json["advanced_seconds"] = record.advanced_seconds;
    json["capped_seconds"] = record.capped_seconds;
    json["total_energy_j"] = record.total_energy_j;
    json["relative_energy_drift"] = record.relative_energy_drift;
    json["min_separation_km"] = record.min_separation_km;
    json["min_pair"] = record.min_pair
                           ? Json::array({record.min_pair->first, record.min_pair->second})
                           : Json(nullptr);
    json["last_event"] = record.last_event;
    json["relative_angular_momentum_drift"] = record.relative_angular_momentum_drift;
    if (rule == ContactRule::merge) {
        Json merges = Json::array();
        for (const MergeRecord& merge : record.merges) {
            merges.push_back(
                Json::array({merge.absorbed_id, merge.survivor_id, merge.simulated_seconds}));
        }
        json["merges"] = std::move(merges);
    }
    if (record.megno && record.lyapunov_time_s) {
        json["megno"] = *record.megno;
        json["lyapunov_time_s"] = *record.lyapunov_time_s;
    }
    return json;
}

namespace {

void print(const std::string& text) {
    print_report(text, "the gravity report");
}

// Each call takes at most the engine's cap of steps; ias15's steps are estimated from the step it
// starts with.
void refuse_overlong_run(const GravityEngine& engine, double seconds, std::int64_t calls) {
    const double per_call = std::min(estimated_steps(seconds, engine.timestep_seconds()),
                                     static_cast<double>(engine.max_substeps()));
    const double steps = per_call * static_cast<double>(calls);
    if (steps > kMaxRunSteps) {
        throw UsageError(too_many_steps_message("A run of " +
                                                    format_N0(static_cast<double>(calls)) +
                                                    " calls of " + format_NG6(seconds) + " s",
                                                steps));
    }
}

} // namespace

int gravity(Args args) {
    const GravityOptions options = parse_options(args);
    use_threads(options.threads);
    SystemModel system = SystemModel::load(*options.input);
    if (options.relativity) {
        set_relativity(system.physics, *options.relativity);
    }
    const CelestialObject* selected = nullptr;
    if (options.select) {
        selected = system.object_by_id(*options.select);
        if (selected == nullptr) {
            throw std::runtime_error("No object with id '" + *options.select + "'.");
        }
    }

    GravityEngine engine;
    engine.initialize(system, options.integrator);
    if (options.on_contact) {
        engine.set_on_contact(*options.on_contact);
    }
    const ContactRule rule = engine.on_contact();
    if (options.megno) {
        require_chaos_indicator(engine.integrator());
        engine.set_chaos_indicator(true);
    }
    std::optional<GravityArchive> archive;
    if (options.archive) {
        archive.emplace(*options.input, *options.archive,
                        RunChoices{options.integrator, options.on_contact, options.relativity});
        archive->start(engine);
    }
    std::string head = to_channel_text(gravity_record_json(engine.diagnostics(), rule)) + '\n';
    warn_if_unknown_integrator(engine);
    if (options.perturb) {
        engine.velocity_multiplier(options.perturb->first, options.perturb->second);
        head += to_channel_text(gravity_record_json(engine.diagnostics(), rule)) + '\n';
        if (archive) {
            archive->perturbation(engine, options.perturb->first, options.perturb->second);
        }
    }
    const std::int64_t calls = options.calls.value_or(options.advance_seconds ? 1 : 0);
    refuse_overlong_run(engine, options.advance_seconds.value_or(0.0), calls);
    // Nothing can fail from here on but a step that collapses or overflows, so the records are
    // printed as they come.
    print(head);
    // Made after the perturbation: its energy reference is the one the advances are held to.
    EnergyDriftWatch drift_watch;
    std::atomic<std::int64_t> done = 0;
    const ProgressTicker ticker([&done, calls] {
        return "gravity: " + format_N0(static_cast<double>(done.load())) + " of " +
               format_N0(static_cast<double>(calls)) + " calls done";
    });
    for (std::int64_t call = 0; call < calls; ++call) {
        print(to_channel_text(gravity_record_json(engine.advance(*options.advance_seconds), rule)) +
              '\n');
        if (archive) {
            archive->call(engine, *options.advance_seconds);
        }
        done = call + 1;
        if (const auto warning = drift_watch.observe(engine)) {
            std::fputs(("vantorel-cli: warning: " + *warning + '\n').c_str(), stderr);
        }
    }
    if (archive) {
        archive->write();
    }
    const Json state = gravity_scene_state(system, engine, options.mode.value_or(""));
    warn_if_unknown_mode(options.mode);
    print(to_channel_text(state) + '\n');
    print(gravity_diagnostics_text(engine, selected) + '\n');
    return 0;
}

} // namespace vantorel::cli
