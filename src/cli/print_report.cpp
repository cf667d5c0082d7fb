#include <cstdio>
#include <stdexcept>

#include "cli/commands.hpp"

namespace vantorel::cli {

void print_report(const std::string& text, const std::string& what) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        throw std::runtime_error("cannot write " + what + " to standard output");
    }
}

} // namespace vantorel::cli
