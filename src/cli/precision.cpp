// vantorel-cli precision INPUT [--years Y] [--integrators LIST] [--on-contact pause|merge]
// [--relativity newtonian|1pn]
// [--csv FILE]: the work-precision
// report of a system file, one aligned line per run as it finishes, and the same table as CSV.

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"
#include "cli/progress/progress_ticker.hpp"
#include "universe/json/file_io.hpp"
#include "universe/json/json.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/limits/run_limits.hpp"
#include "universe/physics/precision_report.hpp"
#include "universe/view/precision_csv.hpp"

namespace vantorel::cli {

namespace {

struct PrecisionOptions {
    std::optional<std::string> input;
    std::optional<double> years;
    std::optional<std::vector<Integrator>> integrators;
    std::optional<Relativity> relativity;  // replaces physics.gravity.relativity of the file
    std::optional<ContactRule> on_contact; // replaces physics.gravity.on_contact of the file
    std::optional<std::string> csv;
    std::optional<std::size_t> threads;
};

std::vector<Integrator> integrator_list(const std::string& text) {
    std::vector<Integrator> integrators;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma - start);
        const std::optional<Integrator> integrator = integrator_from_key(name);
        if (!integrator) {
            throw UsageError("--integrators needs names from velocity_verlet, yoshida4, ias15 and "
                             "wisdom_holman separated by commas, not '" +
                             text + "'");
        }
        integrators.push_back(*integrator);
        if (comma == std::string::npos) {
            return integrators;
        }
        start = comma + 1;
    }
}

PrecisionOptions parse_options(Args args) {
    PrecisionOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&args, &i](bool given) -> const std::string& {
            return option_value(args, i, given);
        };
        if (arg == "--years") {
            const std::string& text = value(options.years.has_value());
            const std::optional<double> years = parse_decimal(text);
            if (!years || !std::isfinite(*years) || *years <= 0.0) {
                throw UsageError("--years needs a number of years > 0, not '" + text + "'");
            }
            options.years = *years;
        } else if (arg == "--integrators") {
            options.integrators = integrator_list(value(options.integrators.has_value()));
        } else if (arg == "--on-contact") {
            options.on_contact = contact_rule_argument(value(options.on_contact.has_value()));
        } else if (arg == "--relativity") {
            options.relativity = relativity_argument(value(options.relativity.has_value()));
        } else if (arg == "--threads") {
            options.threads = threads_argument(value(options.threads.has_value()));
        } else if (arg == "--csv") {
            options.csv = value(options.csv.has_value());
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option '" + arg + "'");
        } else {
            take_input(options.input, arg, "precision");
        }
    }
    need_input(options.input, "precision");
    return options;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string setting_text(const PrecisionRun& run) {
    return run.integrator == Integrator::ias15 ? "epsilon " + format_G6(run.setting)
                                               : "step " + format_NG6(run.setting) + " s";
}

// integrator, setting, largest error, CPU seconds, steps, what stopped the run.
std::string run_line(const PrecisionRun& run) {
    return padded(std::string(integrator_key(run.integrator)), 17) + padded(setting_text(run), 18) +
           padded(format_E4(run.max_relative_energy_error), 13) +
           padded(format_F3(run.cpu_seconds) + " s", 13) +
           padded(format_N0(static_cast<double>(run.steps)), 16) +
           (run.stopped_by.empty() ? "-" : run.stopped_by) + '\n';
}

void print(const std::string& text) {
    print_report(text, "the precision report");
}

// A run of more steps than the limit would go on for days: refused before any runs.
void refuse_overlong_runs(const PrecisionPlan& plan, double years) {
    for (const PrecisionSetting& setting : plan.settings) {
        const double steps = estimated_steps(years * SECONDS_PER_JULIAN_YEAR, setting.step_seconds);
        if (steps > kMaxRunSteps) {
            PrecisionRun run;
            run.integrator = setting.integrator;
            run.setting = setting.value;
            throw UsageError(too_many_steps_message(std::string(integrator_key(run.integrator)) +
                                                        " at " + setting_text(run) + " over " +
                                                        format_NG6(years) + " years",
                                                    steps));
        }
    }
}

// "note: left out ...": the ladder's steps that would have run as an earlier row's.
std::string left_out_note(const std::vector<PrecisionLeftOut>& left_out) {
    std::string note = "note: left out, as the laboratory's step floor of " +
                       format_NG6(kStepFloorSeconds) + " s runs them as an earlier row's step:";
    std::optional<Integrator> last;
    for (const PrecisionLeftOut& row : left_out) {
        note += row.integrator == last
                    ? ", "
                    : (last ? "; " : " ") + std::string(integrator_key(row.integrator)) + " step ";
        note += format_NG6(row.asked_seconds) + " s";
        last = row.integrator;
    }
    return note + '\n';
}

} // namespace

int precision(Args args) {
    const PrecisionOptions options = parse_options(args);
    use_threads(options.threads);
    SystemModel system = SystemModel::load(*options.input);
    if (options.relativity) {
        set_relativity(system.physics, *options.relativity);
    }
    if (options.on_contact) {
        set_contact_rule(system.physics, *options.on_contact);
    }
    const std::vector<Integrator> integrators = options.integrators.value_or(
        std::vector<Integrator>(std::begin(kIntegrators), std::end(kIntegrators)));
    const double years = options.years.value_or(100.0);
    const PrecisionPlan plan = precision_plan(system, integrators);
    refuse_overlong_runs(plan, years);
    std::atomic<std::size_t> done = 0;
    std::vector<PrecisionRun> runs;
    {
        const ProgressTicker ticker([&done, total = plan.settings.size()] {
            return "precision: " + format_N0(static_cast<double>(done.load())) + " of " +
                   format_N0(static_cast<double>(total)) + " runs done";
        });
        runs =
            precision_report(system, years, integrators,
                             [&done](const PrecisionRun& run, std::size_t finished, std::size_t) {
                                 print(run_line(run));
                                 done = finished;
                             });
    }
    if (!plan.left_out.empty()) {
        print(left_out_note(plan.left_out));
    }
    if (options.csv) {
        replace_file_atomically(*options.csv, precision_csv(runs));
    }
    return 0;
}

} // namespace vantorel::cli
