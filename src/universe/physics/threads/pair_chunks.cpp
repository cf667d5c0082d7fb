#include "universe/physics/threads/pair_chunks.hpp"

#include <algorithm>

namespace vantorel {

std::size_t pair_chunk_count(std::size_t n) {
    if (n < kChunkedFromBodies) {
        return 1;
    }
    return std::clamp<std::size_t>(n / 64, 16, 64);
}

std::vector<std::size_t> equal_pair_bounds(std::size_t n, std::size_t parts) {
    std::vector<std::size_t> bounds(parts + 1, 0);
    const double total = 0.5 * static_cast<double>(n) * static_cast<double>(n > 0 ? n - 1 : 0);
    double pairs_before = 0.0;
    std::size_t row = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        const double target = total * static_cast<double>(k) / static_cast<double>(parts);
        while (row < n && pairs_before < target) {
            pairs_before += static_cast<double>(n - 1 - row);
            ++row;
        }
        bounds[k] = row;
    }
    bounds[parts] = n;
    return bounds;
}

} // namespace vantorel
