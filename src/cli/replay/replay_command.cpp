// vantorel-cli replay ARCHIVE --at SECONDS [--select ID] [--mode MODE]: the lines `gravity`
// prints after its last call, for a moment of an archived run.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "universe/archive/run_archive.hpp"
#include "universe/json/json.hpp"
#include "universe/view/gravity_scene_state.hpp"
#include "universe/view/reports.hpp"

namespace vantorel::cli {

namespace {

struct ReplayOptions {
    std::optional<std::string> archive;
    std::optional<double> at_seconds;
    std::optional<std::string> mode;
    std::optional<std::string> select;
};

// The shortest text that reads back as the same number: the span named exactly.
std::string exact_seconds(double seconds) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return std::string(buffer, result.ptr);
}

ReplayOptions parse_replay_options(Args args) {
    ReplayOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&args, &i](bool given) -> const std::string& {
            return option_value(args, i, given);
        };
        if (arg == "--at") {
            options.at_seconds = decimal_argument(value(options.at_seconds.has_value()), arg);
        } else if (arg == "--mode") {
            options.mode = value(options.mode.has_value());
        } else if (arg == "--select") {
            options.select = value(options.select.has_value());
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option '" + arg + "'");
        } else if (options.archive) {
            throw UsageError("replay takes one ARCHIVE file");
        } else {
            options.archive = arg;
        }
    }
    if (!options.archive) {
        throw UsageError("replay needs an ARCHIVE file");
    }
    if (!options.at_seconds) {
        throw UsageError("replay needs --at SECONDS");
    }
    return options;
}

} // namespace

int replay(Args args) {
    const ReplayOptions options = parse_replay_options(args);
    const RunArchive archive = load_run_archive(*options.archive);
    const RunRecord& record = archive.record;
    const double at = *options.at_seconds;
    if (!(at >= record.first_seconds() && at <= record.last_seconds())) {
        throw UsageError("--at needs a moment within the recorded span " +
                         exact_seconds(record.first_seconds()) + " ... " +
                         exact_seconds(record.last_seconds()) + " s, not " + exact_seconds(at) +
                         " s");
    }
    const SystemModel system = archived_system(archive);
    const CelestialObject* selected = nullptr;
    if (options.select) {
        selected = system.object_by_id(*options.select);
        if (selected == nullptr) {
            throw std::runtime_error("No object with id '" + *options.select + "'.");
        }
    }
    GravityEngine engine;
    start_archived_run(archive, system, engine);
    record.seek(engine, at);
    std::string text =
        to_channel_text(gravity_record_json(engine.diagnostics(), engine.on_contact())) + '\n';
    text += to_channel_text(gravity_scene_state(system, engine, options.mode.value_or(""))) + '\n';
    warn_if_unknown_mode(options.mode);
    text += gravity_diagnostics_text(engine, selected) + '\n';
    print_report(text, "the replay report");
    return 0;
}

} // namespace vantorel::cli
