#include "universe/view/diagnostics_csv.hpp"

#include <charconv>

namespace vantorel {

namespace {

void append_real(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string diagnostics_csv(const DiagnosticsSeries& series) {
    std::string out = "simulated_seconds,relative_energy_error,closest_pair_first_id,"
                      "closest_pair_second_id,distance_km,relative_angular_momentum_error\n";
    for (const DiagnosticsSample& sample : series.samples()) {
        append_real(out, sample.simulated_seconds);
        out += ',';
        append_real(out, sample.relative_energy_error);
        out += ',';
        if (sample.closest_pair_ids)
            out += csv_field(sample.closest_pair_ids->first);
        out += ',';
        if (sample.closest_pair_ids)
            out += csv_field(sample.closest_pair_ids->second);
        out += ',';
        append_real(out, sample.min_separation_km);
        out += ',';
        append_real(out, sample.relative_angular_momentum_error);
        out += '\n';
    }
    return out;
}

} // namespace vantorel
