#include <charconv>
#include <cstdint>
#include <string>

#include "cli/commands.hpp"
#include "universe/json/json.hpp"
#include "universe/physics/threads/allowed_cores.hpp"
#include "universe/physics/worker_pool.hpp"

namespace vantorel::cli {

void take_input(std::optional<std::string>& input, const std::string& arg,
                std::string_view command) {
    if (input) {
        throw UsageError(std::string(command) + " takes one INPUT file");
    }
    input = arg;
}

void need_input(const std::optional<std::string>& input, std::string_view command) {
    if (!input) {
        throw UsageError(std::string(command) + " needs an INPUT file");
    }
}

const std::string& option_value(Args args, std::size_t& i, bool given) {
    const std::string& option = args[i];
    if (given) {
        throw UsageError(option + " is given twice");
    }
    if (i + 1 >= args.size()) {
        throw UsageError(option + " needs a value");
    }
    return args[++i];
}

double decimal_argument(const std::string& text, std::string_view option) {
    const std::optional<double> value = parse_decimal(text);
    if (!value) {
        throw UsageError(std::string(option) + " needs a decimal number, not '" + text + "'");
    }
    return *value;
}

std::size_t threads_argument(const std::string& text) {
    std::int64_t threads = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (error != std::errc() || end != text.data() + text.size() || threads < 1) {
        throw UsageError("--threads needs a whole number >= 1, not '" + text + "'");
    }
    return static_cast<std::size_t>(threads);
}

namespace {

std::string whole_text(std::size_t value) {
    char buffer[24];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

} // namespace

void warn_if_more_threads_than_cores(std::size_t threads) {
    const std::size_t cores = allowed_cores();
    if (threads > cores) {
        warn(whole_text(threads) + " threads are more than the " + whole_text(cores) +
             (cores == 1 ? " core" : " cores") + " this process may run on; they will share them");
    }
}

void use_threads(std::optional<std::size_t> threads) {
    if (threads) {
        warn_if_more_threads_than_cores(*threads);
        WorkerPool::set_process_threads(*threads);
    }
}

Integrator integrator_argument(const std::string& text) {
    if (const auto integrator = integrator_from_key(text)) {
        return *integrator;
    }
    std::string known;
    for (const Integrator integrator : kIntegrators) {
        known += (known.empty() ? "" : " or ") + std::string(integrator_key(integrator));
    }
    throw UsageError("--integrator needs " + known + ", not '" + text + "'");
}

ContactRule contact_rule_argument(const std::string& text) {
    if (const auto rule = contact_rule_from_key(text)) {
        return *rule;
    }
    throw UsageError("--on-contact needs pause or merge, not '" + text + "'");
}

Relativity relativity_argument(const std::string& text) {
    if (const auto relativity = relativity_from_key(text)) {
        return *relativity;
    }
    throw UsageError("--relativity needs " + std::string(relativity_keys_text()) + ", not '" +
                     text + "'");
}

void require_chaos_indicator(Integrator integrator) {
    if (!offers_chaos_indicator(integrator)) {
        throw UsageError("--megno needs the " + std::string(chaos_indicator_integrators()) +
                         " integrator, not " + std::string(integrator_key(integrator)));
    }
}

} // namespace vantorel::cli
