#include "universe/archive/series_datasets.hpp"

#include <cstdint>

namespace vantorel {

void write_series(Hdf5Writer& file, const std::vector<DiagnosticsSample>& samples) {
    std::vector<double> times, energy_errors, momentum_errors, separations, megno;
    std::vector<std::uint8_t> has_pair, has_megno;
    std::vector<std::string> pairs;
    for (const DiagnosticsSample& sample : samples) {
        times.push_back(sample.simulated_seconds);
        energy_errors.push_back(sample.relative_energy_error);
        momentum_errors.push_back(sample.relative_angular_momentum_error);
        separations.push_back(sample.min_separation_km);
        has_pair.push_back(sample.closest_pair_ids ? 1 : 0);
        pairs.push_back(sample.closest_pair_ids ? sample.closest_pair_ids->first : "");
        pairs.push_back(sample.closest_pair_ids ? sample.closest_pair_ids->second : "");
        has_megno.push_back(sample.megno ? 1 : 0);
        megno.push_back(sample.megno.value_or(0.0));
    }
    const hsize_t s = samples.size();
    file.doubles("/series/time_s", times, {s});
    file.doubles("/series/relative_energy_error", energy_errors, {s});
    file.doubles("/series/relative_angular_momentum_error", momentum_errors, {s});
    file.doubles("/series/min_separation_km", separations, {s});
    file.bytes("/series/has_closest_pair", has_pair, {s});
    file.texts("/series/closest_pair_ids", pairs, {s, 2});
    file.bytes("/series/has_megno", has_megno, {s});
    file.doubles("/series/megno", megno, {s});
}

std::vector<DiagnosticsSample> read_series(const Hdf5Reader& file, const std::string& path) {
    if (!file.has("/series/time_s")) {
        return {};
    }
    const Shape shape = file.shape("/series/time_s");
    const hsize_t s = shape.empty() ? 0 : shape.front();
    const std::vector<double> times = file.doubles("/series/time_s", {s});
    const std::vector<double> energy_errors = file.doubles("/series/relative_energy_error", {s});
    const std::vector<double> momentum_errors =
        file.doubles("/series/relative_angular_momentum_error", {s});
    const std::vector<double> separations = file.doubles("/series/min_separation_km", {s});
    const std::vector<std::uint8_t> has_pair = file.bytes("/series/has_closest_pair", {s});
    const std::vector<std::string> pairs = file.texts("/series/closest_pair_ids", {s, 2});
    const std::vector<std::uint8_t> has_megno = file.bytes("/series/has_megno", {s});
    const std::vector<double> megno = file.doubles("/series/megno", {s});
    std::vector<DiagnosticsSample> samples;
    for (hsize_t i = 0; i < s; ++i) {
        if (has_pair[i] > 1 || has_megno[i] > 1) {
            throw ArchiveError(path + " is not a readable run archive: /series holds a flag " +
                               "other than 0 and 1.");
        }
        DiagnosticsSample sample;
        sample.simulated_seconds = times[i];
        sample.relative_energy_error = energy_errors[i];
        sample.relative_angular_momentum_error = momentum_errors[i];
        sample.min_separation_km = separations[i];
        if (has_pair[i] == 1) {
            sample.closest_pair_ids.emplace(pairs[2 * i], pairs[2 * i + 1]);
        }
        if (has_megno[i] == 1) {
            sample.megno = megno[i];
        }
        samples.push_back(std::move(sample));
    }
    return samples;
}

} // namespace vantorel
