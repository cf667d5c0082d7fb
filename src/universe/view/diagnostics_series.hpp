#pragma once
// The gravity run's diagnostics over simulated time, as the live chart shows them and the CSV
// export writes them. The series is bounded: when it is full, the older half is thinned by
// merging neighbours, so recent samples keep full resolution and old ones grow coarser, and a
// long run costs the same memory as a short one.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "universe/physics/gravity.hpp"

namespace vantorel {

// One point of the series. A point made by merging stands for the stretch of simulated time up
// to the next point and carries the worst energy and angular momentum errors and the closest
// approach within it.
struct DiagnosticsSample {
    double simulated_seconds = 0.0;     // s, start of the stretch
    double relative_energy_error = 0.0; // (energy − reference) / |reference|, signed
    std::optional<std::pair<std::string, std::string>> closest_pair_ids; // body order
    double min_separation_km = std::numeric_limits<double>::infinity();  // km
    // |L − L0| / reference of the total angular momentum, as the engine's record has it.
    double relative_angular_momentum_error = 0.0;
    // MEGNO ⟨Y⟩ while the chaos indicator is on (a merged point keeps that of its start).
    std::optional<double> megno;

    bool operator==(const DiagnosticsSample&) const = default;
};

class DiagnosticsSeries {
public:
    static constexpr std::size_t kDefaultCapacity = 2048;

    // The capacity is rounded up to a multiple of 4 (at least 4) so the older half always
    // merges in whole pairs.
    explicit DiagnosticsSeries(std::size_t capacity = kDefaultCapacity);

    // A sample no later than the last one replaces it: a paused or zero-speed run adds no points,
    // and a perturbation's restarted energy reference shows at once.
    void append(const DiagnosticsSample& sample);
    void clear();
    // Forgets the samples after `seconds` (s): the run went on from there another way.
    void drop_after(double seconds);

    const std::vector<DiagnosticsSample>& samples() const { return samples_; }
    std::size_t capacity() const { return capacity_; }

private:
    void thin_older_half();

    std::size_t capacity_;
    std::vector<DiagnosticsSample> samples_;
};

// The engine's stored diagnostics record as a sample. The record names the closest pair; the
// ids are those of the bodies with these names that are closest together, which is the engine's
// pair also when names repeat (only an exact tie of distances could pick another).
DiagnosticsSample diagnostics_sample(const GravityEngine& engine);

} // namespace vantorel
