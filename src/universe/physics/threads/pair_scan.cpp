#include "universe/physics/threads/pair_scan.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#include "universe/physics/threads/pair_chunks.hpp"

namespace vantorel {

void PairScan::then(const PairScan& later) {
    if (later.min_separation_km < min_separation_km) {
        min_separation_km = later.min_separation_km;
        closest = later.closest;
    }
    if (!first_contact) {
        first_contact = later.first_contact;
    }
}

double pair_potential(const Vec3Array& positions_km, std::span<const double> masses_kg,
                      std::span<const double> radii_km, double g, WorkerPool& pool,
                      PairScan* scan) {
    const std::size_t n = masses_kg.size();
    const std::size_t chunks = pair_chunk_count(n);
    // The calls own what they read and write: a chunk whose thread was taken off its core is
    // summed again by a free one, and the late copy may still run after this returns.
    struct Sums {
        Vec3Array positions_km;
        std::vector<double> masses_kg;
        std::vector<double> radii_km;
        std::vector<std::size_t> bounds;
        std::vector<double> potentials; // chunk k's by copy c at 2k + c
        std::vector<PairScan> scans;
    };
    const auto sums = std::make_shared<Sums>(
        Sums{positions_km, std::vector<double>(masses_kg.begin(), masses_kg.end()),
             scan != nullptr ? std::vector<double>(radii_km.begin(), radii_km.end())
                             : std::vector<double>{},
             equal_pair_bounds(n, chunks), std::vector<double>(2 * chunks, 0.0),
             std::vector<PairScan>(scan != nullptr ? 2 * chunks : 0)});
    const bool scanning = scan != nullptr;
    std::vector<std::uint8_t> winners;
    pool.run_racing(
        chunks,
        [sums, n, g, scanning](std::size_t k, std::size_t copy) {
            const Sums& in = *sums;
            PairScan chunk_scan;
            // The plain separation, without softening; a pair at separation 0 has no finite term.
            double potential = 0.0;
            for (std::size_t i = in.bounds[k]; i < in.bounds[k + 1]; ++i) {
                for (std::size_t j = i + 1; j < n; ++j) {
                    const double separation = distance_km(in.positions_km, i, j);
                    if (separation > 0.0) {
                        potential -= g * in.masses_kg[i] * in.masses_kg[j] / separation;
                    }
                    if (scanning) {
                        chunk_scan.visit(i, j, separation, in.radii_km[i] + in.radii_km[j]);
                    }
                }
            }
            sums->potentials[2 * k + copy] = potential;
            if (scanning) {
                sums->scans[2 * k + copy] = chunk_scan;
            }
        },
        winners);
    double total = 0.0;
    for (std::size_t k = 0; k < chunks; ++k) {
        total += sums->potentials[2 * k + winners[k]];
        if (scanning) {
            scan->then(sums->scans[2 * k + winners[k]]);
        }
    }
    return total;
}

} // namespace vantorel
