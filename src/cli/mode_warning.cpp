#include "cli/commands.hpp"
#include "universe/view/scaling.hpp"

namespace vantorel::cli {

void warn_if_unknown_mode(const std::optional<std::string>& mode) {
    // An empty text means no mode, as if --mode were not given.
    if (!mode || mode->empty() || is_scale_mode(*mode)) {
        return;
    }
    warn("unknown mode '" + *mode +
         "' (known: astronomical, educational, compact, true_scale); scaled as astronomical");
}

} // namespace vantorel::cli
