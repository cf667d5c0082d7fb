// The vector kernels of the pair loop, one per instruction set, and their dispatch. They compute
// what reference_accelerations in gravity_forces.cpp computes, faster.

#include "universe/physics/gravity_forces.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vantorel {

namespace {

// Every function below that takes or returns generic vectors is inlined, also in unoptimised
// builds, into an entry point compiled for one instruction set: vectors never cross a call between
// code built for different sets, whose calling conventions for them differ. So the warning about
// that does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// The widest vector is eight doubles (AVX-512); the columns are padded for it.
constexpr std::size_t kLanes = 8;

// GCC's generic vectors of Width doubles let the pair loop be written once for every instruction
// set: one register of AVX-512 (8), AVX2 (4) or SSE2 (2).
// (Spelled out per width: GCC drops the vector attribute from a dependent alias.)
template <std::size_t Width>
struct LaneTypes;
template <>
struct LaneTypes<8> {
    using Reals = double __attribute__((vector_size(64)));
    using Bits = std::uint64_t __attribute__((vector_size(64)));
};
template <>
struct LaneTypes<4> {
    using Reals = double __attribute__((vector_size(32)));
    using Bits = std::uint64_t __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<2> {
    using Reals = double __attribute__((vector_size(16)));
    using Bits = std::uint64_t __attribute__((vector_size(16)));
};
template <std::size_t Width>
using Lanes = typename LaneTypes<Width>::Reals;
template <std::size_t Width>
using LaneBits = typename LaneTypes<Width>::Bits;

template <std::size_t Width>
[[gnu::always_inline]] inline Lanes<Width> load(const double* from) {
    Lanes<Width> value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <std::size_t Width>
[[gnu::always_inline]] inline void store(double* to, const Lanes<Width>& value) {
    std::memcpy(to, &value, sizeof value);
}

// Pairwise, so the adds do not wait on each other.
template <std::size_t Width>
[[gnu::always_inline]] inline double lane_total(const Lanes<Width>& sums) {
    Lanes<Width> lanes = sums;
    for (std::size_t half = Width / 2; half > 0; half /= 2) {
        for (std::size_t k = 0; k < half; ++k) {
            lanes[k] += lanes[k + half];
        }
    }
    return lanes[0];
}

// Estimates of 1/√s for s > 0 in the normal range, within 2^-14 relative. A square root and a
// divide per pair would bound the loop by the divider unit.
struct HardwareEstimate {
    static constexpr std::size_t width = 8;
    [[gnu::target("avx512f")]] static Lanes<width> inverse_sqrt(const Lanes<width>& s) {
        // The masked form: the plain one starts from an undefined register GCC 12 warns about.
        return reinterpret_cast<Lanes<width>>(
            _mm512_maskz_rsqrt14_pd(0xFF, reinterpret_cast<__m512d>(s)));
    }
};

// A seed from the exponent bits (within 3.5 %) and two Newton steps (within 5e-6).
template <std::size_t Width>
struct PortableEstimate {
    static constexpr std::size_t width = Width;
    [[gnu::always_inline]] static Lanes<width> inverse_sqrt(const Lanes<width>& s) {
        Lanes<width> y = reinterpret_cast<Lanes<width>>(
            0x5FE6EB50C7B537A9ULL - (reinterpret_cast<LaneBits<width>>(s) >> 1));
        const Lanes<width> half_s = 0.5 * s;
        y = y * (1.5 - half_s * y * y);
        return y * (1.5 - half_s * y * y);
    }
};

// s^(-3/2) from an estimate y of 1/√s: with e = 1 − s·y², s^(-3/2) = y³ (1 − e)^(-3/2), whose
// series 1 + 3/2 e + 15/8 e² + 35/16 e³ + 315/128 e⁴ + … is cut after e³. Over |e| ≤ E = 2^-13,
// the range of either estimate, e⁴ is closest to E² e², so the e⁴ term is folded into the e²
// coefficient as 315/128 · E². The result is within 1.8 ulp of the exact value, closer than
// 1.0 / (s * std::sqrt(s)) at 2.5 ulp.
template <class Estimate, class Vector>
[[gnu::always_inline]] inline Vector inverse_cube_sqrt(const Vector& s) {
    constexpr double e2_coefficient = 1.875 + 2.4609375 * 0x1p-26;
    const Vector y = Estimate::inverse_sqrt(s);
    const Vector y2 = y * y;
    const Vector e = 1.0 - s * y2;
    const Vector y3 = y2 * y;
    const Vector series = 1.5 + e * (e2_coefficient + e * 2.1875);
    return y3 + (y3 * e) * series;
}

// The padded columns of the bodies and their partial sums.
struct PairColumns {
    std::size_t n;
    const double* x;
    const double* y;
    const double* z;
    const double* mass;
    const double* softening2;
    double* ax;
    double* ay;
    double* az;
};

// w where column i + 1 + k, k the lane, lies beyond row i + r of a block starting at row i, else 0.
template <std::size_t Width>
[[gnu::always_inline]] inline Lanes<Width> lane_after_row(std::size_t r, const Lanes<Width>& w) {
    LaneBits<Width> lane;
    for (std::size_t k = 0; k < Width; ++k) {
        lane[k] = k;
    }
    return lane >= r ? w : Lanes<Width>{};
}

// Rows [i, i + Rows) against every column after them, a vector of columns at a time: each
// unordered pair (a, b), a < b, d = r_b − r_a, is evaluated once; m_b d w goes to row a's lanes
// and −m_a d w to column b's sums. Sharing each column block between several rows saves loads
// and stores.
template <std::size_t Rows, class Estimate>
[[gnu::always_inline]] inline void accumulate_block(const PairColumns& c, std::size_t i) {
    constexpr std::size_t width = Estimate::width;
    // The first vector of columns must reach past the block's last row.
    static_assert(Rows <= width);
    using Vector = Lanes<width>;
    const double* __restrict x = c.x;
    const double* __restrict y = c.y;
    const double* __restrict z = c.z;
    const double* __restrict mass = c.mass;
    const double* __restrict softening2 = c.softening2;
    double* __restrict ax = c.ax;
    double* __restrict ay = c.ay;
    double* __restrict az = c.az;
    double row_x[Rows];
    double row_y[Rows];
    double row_z[Rows];
    double row_mass[Rows];
    Vector sum_x[Rows] = {};
    Vector sum_y[Rows] = {};
    Vector sum_z[Rows] = {};
    for (std::size_t r = 0; r < Rows; ++r) {
        row_x[r] = x[i + r];
        row_y[r] = y[i + r];
        row_z[r] = z[i + r];
        row_mass[r] = mass[i + r];
    }
    // The first vector of columns holds the pairs inside the block, which the mask counts once.
    const auto columns_from = [&](std::size_t j, auto inside_block) __attribute__((always_inline)) {
        const Vector column_x = load<width>(x + j);
        const Vector column_y = load<width>(y + j);
        const Vector column_z = load<width>(z + j);
        const Vector column_softening2 = load<width>(softening2 + j);
        const Vector column_mass = load<width>(mass + j);
        Vector column_ax = load<width>(ax + j);
        Vector column_ay = load<width>(ay + j);
        Vector column_az = load<width>(az + j);
#pragma GCC unroll 8
        for (std::size_t r = 0; r < Rows; ++r) {
            const Vector dx = column_x - row_x[r];
            const Vector dy = column_y - row_y[r];
            const Vector dz = column_z - row_z[r];
            Vector w = inverse_cube_sqrt<Estimate>(column_softening2 + dx * dx + dy * dy + dz * dz);
            if constexpr (inside_block) {
                w = lane_after_row<width>(r, w);
            }
            const Vector w_column = column_mass * w;
            const Vector w_row = row_mass[r] * w;
            sum_x[r] += w_column * dx;
            sum_y[r] += w_column * dy;
            sum_z[r] += w_column * dz;
            column_ax -= w_row * dx;
            column_ay -= w_row * dy;
            column_az -= w_row * dz;
        }
        store<width>(ax + j, column_ax);
        store<width>(ay + j, column_ay);
        store<width>(az + j, column_az);
    };
    columns_from(i + 1, std::true_type{});
    for (std::size_t j = i + 1 + width; j < c.n; j += width) {
        columns_from(j, std::false_type{});
    }
    for (std::size_t r = 0; r < Rows; ++r) {
        ax[i + r] += lane_total<width>(sum_x[r]);
        ay[i + r] += lane_total<width>(sum_y[r]);
        az[i + r] += lane_total<width>(sum_z[r]);
    }
}

// Adds Σ_{j≠i} m_j d_ij (|d_ij|² + softening2_j)^(-3/2) over the pairs of rows [begin, end) with
// every later column to (ax, ay, az) for the n bodies; the columns hold kLanes − 1 padding entries
// after them. Blocks of Rows rows, then single rows.
template <std::size_t Rows, class Estimate>
[[gnu::always_inline]] inline void accumulate_pair_sums(const PairColumns& c, std::size_t begin,
                                                        std::size_t end) {
    std::size_t i = begin;
    // A block needs a column after its first row: the last row alone has none.
    for (; i + Rows <= end && i + 1 < c.n; i += Rows) {
        accumulate_block<Rows, Estimate>(c, i);
    }
    for (; i < end && i + 1 < c.n; ++i) {
        accumulate_block<1, Estimate>(c, i);
    }
}

// One entry point per instruction set; flatten compiles the whole loop for that set. Six rows
// suit AVX-512 (eight spill its 32 registers); with AVX2 one to four rows do alike.
[[gnu::target("avx512f"), gnu::flatten]] void pair_sums_avx512(const PairColumns& c,
                                                               std::size_t begin, std::size_t end) {
    accumulate_pair_sums<6, HardwareEstimate>(c, begin, end);
}

[[gnu::target("avx2,fma"), gnu::flatten]] void pair_sums_avx2(const PairColumns& c,
                                                              std::size_t begin, std::size_t end) {
    accumulate_pair_sums<2, PortableEstimate<4>>(c, begin, end);
}

[[gnu::flatten]] void pair_sums_baseline(const PairColumns& c, std::size_t begin, std::size_t end) {
    accumulate_pair_sums<1, PortableEstimate<2>>(c, begin, end);
}

using PairSums = void (*)(const PairColumns&, std::size_t, std::size_t);

PairSums pair_sums(PairKernel kernel) {
    switch (kernel) {
    case PairKernel::avx512:
        return pair_sums_avx512;
    case PairKernel::avx2:
        return pair_sums_avx2;
    case PairKernel::baseline:
        break;
    }
    return pair_sums_baseline;
}

bool processor_runs(PairKernel kernel) {
    switch (kernel) {
    case PairKernel::avx512:
        return __builtin_cpu_supports("avx512f");
    case PairKernel::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case PairKernel::baseline:
        return true;
    }
    return false;
}

} // namespace

std::vector<PairKernel> supported_pair_kernels() {
    std::vector<PairKernel> kernels;
    for (const PairKernel kernel : {PairKernel::baseline, PairKernel::avx2, PairKernel::avx512}) {
        if (processor_runs(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

SoftenedForces::SoftenedForces() : SoftenedForces(supported_pair_kernels().back()) {}

SoftenedForces::SoftenedForces(PairKernel kernel, std::shared_ptr<WorkerPool> pool)
    : kernel_(kernel), pool_(std::move(pool)) {}

// What the pair loop of one call reads and writes, shared with the pool's calls: a losing copy of
// a chunk may still run after the call has returned, and keeps it until it is done.
struct SoftenedForces::Workspace {
    // Copies of the inputs padded to whole vector blocks, so that the pair loop needs no scalar
    // remainder.
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;
    std::vector<double> mass;
    std::vector<double> softening2;
    std::vector<std::size_t> bounds;
    // The sums of row chunk k by copy c at 2k + c (one chunk below kThreadedFromBodies).
    std::vector<Vec3Array> sums;
};

SoftenedForces::Workspaces::Workspaces(const Workspaces& /*other*/) {}

SoftenedForces::Workspaces& SoftenedForces::Workspaces::operator=(const Workspaces& other) {
    if (this != &other) {
        free.clear();
    }
    return *this;
}

std::shared_ptr<SoftenedForces::Workspace> SoftenedForces::Workspaces::take() {
    // One still held by a losing copy of an earlier call stays untouched until it is let go.
    for (const std::shared_ptr<Workspace>& workspace : free) {
        if (workspace.use_count() == 1) {
            return workspace;
        }
    }
    return free.emplace_back(std::make_shared<Workspace>());
}

void SoftenedForces::compute(const Vec3Array& positions_km, std::span<const double> masses_kg,
                             double g, double softening_km, Vec3Array& accelerations_km_s2) {
    const std::size_t n = positions_km.size();
    const std::size_t padded = n + kLanes - 1;
    const std::shared_ptr<Workspace> shared = workspaces_.take();
    Workspace& work = *shared;
    // Padding entries have no mass, and a softening of at least 1 km keeps their weights finite
    // wherever the real bodies are.
    const auto pad = [padded](std::vector<double>& copy, std::span<const double> values) {
        copy.resize(padded);
        std::fill(std::copy(values.begin(), values.end(), copy.begin()), copy.end(), 0.0);
    };
    pad(work.x, positions_km.x);
    pad(work.y, positions_km.y);
    pad(work.z, positions_km.z);
    pad(work.mass, masses_kg);
    work.softening2.resize(padded);
    std::fill(std::fill_n(work.softening2.begin(), n, softening_km * softening_km),
              work.softening2.end(), softening_km * softening_km + 1.0);

    const std::size_t chunks = pair_chunk_count(n);
    work.bounds = equal_pair_bounds(n, chunks);
    work.sums.resize(std::max(2 * chunks, work.sums.size()));
    const auto sum_rows = [n, padded, sums_of = pair_sums(kernel_)](Workspace& w, std::size_t k,
                                                                    std::size_t copy) {
        Vec3Array& sums = w.sums[2 * k + copy];
        const std::size_t begin = w.bounds[k];
        // Rows before `begin` receive nothing from these pairs.
        for (std::vector<double>* column : {&sums.x, &sums.y, &sums.z}) {
            column->resize(padded);
            std::fill(column->begin() + static_cast<std::ptrdiff_t>(begin), column->end(), 0.0);
        }
        sums_of({n, w.x.data(), w.y.data(), w.z.data(), w.mass.data(), w.softening2.data(),
                 sums.x.data(), sums.y.data(), sums.z.data()},
                begin, w.bounds[k + 1]);
    };

    Vec3Array& a = accelerations_km_s2;
    a.resize(n); // every row is written below
    if (chunks == 1) {
        sum_rows(work, 0, 0);
        for (std::size_t i = 0; i < n; ++i) {
            a.x[i] = g * work.sums[0].x[i];
            a.y[i] = g * work.sums[0].y[i];
            a.z[i] = g * work.sums[0].z[i];
        }
        return;
    }
    // A chunk whose thread was taken off its core is summed again by a free thread, into the
    // chunk's second buffer: the same bits, whichever copy the rows then add.
    std::vector<std::uint8_t>& winners = winners_;
    pool_->run_racing(
        chunks, [shared, sum_rows](std::size_t k, std::size_t copy) { sum_rows(*shared, k, copy); },
        winners);
    // Each row adds its chunks' sums in chunk order, whatever thread summed each chunk or adds
    // the row; blocks of rows share the adding out.
    const std::vector<std::size_t>& bounds = work.bounds;
    const std::size_t blocks = std::min<std::size_t>(chunks, (n + 255) / 256);
    pool_->run(blocks, [&](std::size_t block) {
        const std::size_t begin = n * block / blocks;
        const std::size_t end = n * (block + 1) / blocks;
        std::fill(a.x.begin() + static_cast<std::ptrdiff_t>(begin),
                  a.x.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
        std::fill(a.y.begin() + static_cast<std::ptrdiff_t>(begin),
                  a.y.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
        std::fill(a.z.begin() + static_cast<std::ptrdiff_t>(begin),
                  a.z.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
        for (std::size_t k = 0; k < chunks && bounds[k] < end; ++k) {
            const Vec3Array& part = work.sums[2 * k + winners[k]];
            for (std::size_t i = std::max(begin, bounds[k]); i < end; ++i) {
                a.x[i] += part.x[i];
                a.y[i] += part.y[i];
                a.z[i] += part.z[i];
            }
        }
        for (std::size_t i = begin; i < end; ++i) {
            a.x[i] *= g;
            a.y[i] *= g;
            a.z[i] *= g;
        }
    });
}

} // namespace vantorel
