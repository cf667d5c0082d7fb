#pragma once
// Seconds since this process was started, for the start-up probes: the kernel's start time of
// the process (/proc/self/stat, in clock ticks since boot) against the boot-time clock. The
// resolution is one clock tick (10 ms on Linux).

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <time.h>
#include <unistd.h>

namespace vantorel::probe {

inline std::optional<double> seconds_since_process_start() {
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The command name in parentheses may hold blanks and parentheses: count fields after
    // the last ')'. There the state is field 3 of the line and the start time field 22.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return std::nullopt;
    const char* cursor = stat.data() + name_end + 1;
    const char* const end = stat.data() + stat.size();
    constexpr int kStartTimeField = 22;
    for (int field = 3; field < kStartTimeField; ++field) {
        while (cursor < end && *cursor == ' ')
            ++cursor;
        while (cursor < end && *cursor != ' ')
            ++cursor;
    }
    while (cursor < end && *cursor == ' ')
        ++cursor;
    unsigned long long start_ticks = 0;
    if (std::from_chars(cursor, end, start_ticks).ec != std::errc())
        return std::nullopt;

    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(start_ticks) / ticks_per_second;
}

// Prints "startup_seconds S" (three decimals) on standard output; false when the process
// start could not be read.
inline bool print_startup_seconds() {
    const std::optional<double> seconds = seconds_since_process_start();
    if (!seconds) {
        std::fputs("cannot read the start time of this process from /proc/self/stat\n", stderr);
        return false;
    }
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, *seconds, std::chars_format::fixed, 3);
    std::printf("startup_seconds %.*s\n", static_cast<int>(result.ptr - text), text);
    std::fflush(stdout);
    return true;
}

} // namespace vantorel::probe
