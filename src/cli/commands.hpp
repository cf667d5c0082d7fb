#pragma once
// The subcommands of vantorel-cli. Each takes the arguments after its own name and returns the
// process exit code; failures are thrown and reported by main as "vantorel-cli: MESSAGE".

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "universe/json/json.hpp"
#include "universe/physics/collisions/contact_rule.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/integrator.hpp"

namespace vantorel::cli {

// A malformed command line: main prints the message with the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::span<const std::string>;

// Prints "vantorel-cli: warning: MESSAGE" as one line on standard error. Warnings never change
// standard output or the exit status.
void warn(std::string_view message);

// Warns when a --mode value names no scale mode: the command still runs, scaling as
// "astronomical" while echoing the text.
void warn_if_unknown_mode(const std::optional<std::string>& mode);
// Writes a report's text to standard output at once; a full disk or a closed pipe must not pass
// for a printed report: throws naming `what` ("the gravity report").
void print_report(const std::string& text, const std::string& what);

// A subcommand's one positional INPUT: taken when it is the first, a UsageError ("COMMAND takes
// one INPUT file") when one was given already.
void take_input(std::optional<std::string>& input, const std::string& arg,
                std::string_view command);
// A UsageError ("COMMAND needs an INPUT file") when none was given.
void need_input(const std::optional<std::string>& input, std::string_view command);

// The value that follows the option args[i], with i moved onto it; a UsageError ("--x is given
// twice", "--x needs a value") when the option was `given` before or nothing follows it.
const std::string& option_value(Args args, std::size_t& i, bool given);
// The value of an option as a decimal number (no inf or nan), or a UsageError naming the option.
double decimal_argument(const std::string& text, std::string_view option);
// The value of --threads: a whole number >= 1, or a UsageError.
std::size_t threads_argument(const std::string& text);
// Runs the force loops of this process on `threads` threads when given (else on the cores it may
// run on), with one warning line when they are more than those cores.
void use_threads(std::optional<std::size_t> threads);
// The warning for `threads` threads over the cores this process may run on, or nothing.
void warn_if_more_threads_than_cores(std::size_t threads);
// The integrator an --integrator value names, or a UsageError listing the known ones.
Integrator integrator_argument(const std::string& text);
// The contact rule an --on-contact value names, or a UsageError listing the rules.
ContactRule contact_rule_argument(const std::string& text);

// The relativity a --relativity value names, or a UsageError listing the known ones.
Relativity relativity_argument(const std::string& text);

// For --megno: a UsageError naming the integrators that offer the chaos indicator unless
// `integrator` is one of them.
void require_chaos_indicator(Integrator integrator);

// Warns when the file's physics.gravity.integrator named no integrator the initialized engine
// knows (empty text included): it runs velocity Verlet instead.
void warn_if_unknown_integrator(const GravityEngine& engine);

int resave(Args args);
int payload(Args args);
int describe(Args args);
int gravity(Args args);
int check(Args args);
int precision(Args args);
int sweep(Args args);
int import(Args args);
int replay(Args args);

// One diagnostics record as a line of `gravity` (and `replay`) prints it, before its newline.
Json gravity_record_json(const GravityDiagnostics& record, ContactRule rule);

} // namespace vantorel::cli
