#pragma once
// The archive's grids: each keyframe's per-body values laid out over the columns of the run's
// start bodies (keyframes × columns × 3), a body no longer in the run NaN, and taken back by the
// keyframe's rows.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "universe/physics/gravity_forces.hpp"

namespace vantorel::archive_grid {

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

struct Grid {
    std::size_t columns;
    std::vector<double> values;

    // One block of columns × 3 from a body per row.
    void add_rows(const std::vector<std::uint32_t>& rows, const Vec3Array& state) {
        const std::size_t base = values.size();
        values.resize(base + columns * 3, kAbsent);
        for (std::size_t i = 0; i < rows.size() && i < state.size(); ++i) {
            const Vec3 row = state.row(i);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                values[base + rows[i] * 3 + axis] = row[axis];
            }
        }
    }
    // One block of NaN: a keyframe without these values.
    void add_absent() { values.resize(values.size() + columns * 3, kAbsent); }
    // Flat values (k = axis × bodies + body) from `first` on; fewer than 3 × rows leave NaN.
    void add_flat(const std::vector<std::uint32_t>& rows, const std::vector<double>& flat,
                  std::size_t first = 0) {
        const std::size_t base = values.size();
        add_absent();
        const std::size_t n = rows.size();
        if (flat.size() < first + 3 * n) {
            return;
        }
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t i = 0; i < n; ++i) {
                values[base + rows[i] * 3 + axis] = flat[first + axis * n + i];
            }
        }
    }
};

// A body per row from the block at `offset`.
inline Vec3Array rows_of(const std::vector<double>& grid, std::size_t offset,
                         const std::vector<std::uint32_t>& rows) {
    Vec3Array out;
    out.assign_zeros(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = offset + rows[i] * 3;
        out.set_row(i, {grid[at], grid[at + 1], grid[at + 2]});
    }
    return out;
}

// Flat values (k = axis × bodies + body) from the block at `offset`.
inline std::vector<double> flat_of(const std::vector<double>& grid, std::size_t offset,
                                   const std::vector<std::uint32_t>& rows) {
    const std::size_t n = rows.size();
    std::vector<double> flat(3 * n);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < n; ++i) {
            flat[axis * n + i] = grid[offset + rows[i] * 3 + axis];
        }
    }
    return flat;
}

// One value per column from those of the rows (`absent` elsewhere).
inline std::vector<double> by_column(const std::vector<std::uint32_t>& rows,
                                     const std::vector<double>& values, std::size_t columns,
                                     double absent) {
    std::vector<double> out(columns, absent);
    for (std::size_t i = 0; i < rows.size() && i < values.size(); ++i) {
        out[rows[i]] = values[i];
    }
    return out;
}

} // namespace vantorel::archive_grid
