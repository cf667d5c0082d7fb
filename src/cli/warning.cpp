#include <cstdio>
#include <string>

#include "cli/commands.hpp"

namespace vantorel::cli {

void warn(std::string_view message) {
    const std::string line = "vantorel-cli: warning: " + std::string(message) + '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace vantorel::cli
