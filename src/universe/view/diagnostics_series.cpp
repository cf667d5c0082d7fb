#include "universe/view/diagnostics_series.hpp"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// NaN counts as the worst error, so a broken run stays visible after thinning.
bool worse_error(double candidate, double current) {
    return std::isnan(candidate) || std::abs(candidate) > std::abs(current);
}

DiagnosticsSample merged(const DiagnosticsSample& first, const DiagnosticsSample& second) {
    DiagnosticsSample result = first;
    if (worse_error(second.relative_energy_error, first.relative_energy_error))
        result.relative_energy_error = second.relative_energy_error;
    if (worse_error(second.relative_angular_momentum_error, first.relative_angular_momentum_error))
        result.relative_angular_momentum_error = second.relative_angular_momentum_error;
    if (second.min_separation_km < first.min_separation_km) {
        result.min_separation_km = second.min_separation_km;
        result.closest_pair_ids = second.closest_pair_ids;
    }
    return result;
}

} // namespace

DiagnosticsSeries::DiagnosticsSeries(std::size_t capacity)
    : capacity_(capacity < 4 ? 4 : (capacity + 3) / 4 * 4) {
    samples_.reserve(capacity_);
}

void DiagnosticsSeries::append(const DiagnosticsSample& sample) {
    if (!samples_.empty() && !(sample.simulated_seconds > samples_.back().simulated_seconds)) {
        samples_.back() = sample;
        return;
    }
    if (samples_.size() == capacity_)
        thin_older_half();
    samples_.push_back(sample);
}

void DiagnosticsSeries::clear() {
    samples_.clear();
}

void DiagnosticsSeries::drop_after(double seconds) {
    const auto later = std::upper_bound(samples_.begin(), samples_.end(), seconds,
                                        [](double moment, const DiagnosticsSample& sample) {
                                            return moment < sample.simulated_seconds;
                                        });
    samples_.erase(later, samples_.end());
}

void DiagnosticsSeries::thin_older_half() {
    const std::size_t older = capacity_ / 2;
    for (std::size_t pair = 0; pair < older / 2; ++pair)
        samples_[pair] = merged(samples_[2 * pair], samples_[2 * pair + 1]);
    samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(older / 2),
                   samples_.begin() + static_cast<std::ptrdiff_t>(older));
}

DiagnosticsSample diagnostics_sample(const GravityEngine& engine) {
    const GravityDiagnostics& record = engine.diagnostics();
    DiagnosticsSample sample;
    sample.simulated_seconds = record.simulated_seconds;
    sample.relative_energy_error = record.relative_energy_drift;
    sample.min_separation_km = record.min_separation_km;
    sample.relative_angular_momentum_error = record.relative_angular_momentum_drift;
    sample.megno = record.megno;
    if (!record.min_pair)
        return sample;

    const auto& [first_name, second_name] = *record.min_pair;
    const std::size_t n =
        std::min({engine.names().size(), engine.object_ids().size(), engine.positions().size()});
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (engine.names()[i] != first_name)
            continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (engine.names()[j] != second_name)
                continue;
            const double separation = distance_km(engine.positions(), i, j);
            if (!sample.closest_pair_ids || separation < closest) {
                closest = separation;
                sample.closest_pair_ids.emplace(engine.object_ids()[i], engine.object_ids()[j]);
            }
        }
    }
    return sample;
}

} // namespace vantorel
