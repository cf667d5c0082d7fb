#include "universe/gravity_forces.hpp"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vantorel {

void Vec3Array::assign_zeros(std::size_t rows)
{
    x.assign(rows, 0.0);
    y.assign(rows, 0.0);
    z.assign(rows, 0.0);
}

void Vec3Array::set_row(std::size_t i, const Vec3& value)
{
    x[i] = value[0];
    y[i] = value[1];
    z[i] = value[2];
}

namespace {

// The generic vectors below never cross a call that is not inlined, so the warning that passing
// them changes the calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight doubles: one AVX-512 register, two AVX2 or four SSE2 registers. GCC's generic vectors let
// the pair loop be written once for every instruction set.
constexpr std::size_t kLanes = 8;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneBits = std::uint64_t __attribute__((vector_size(kLanes * sizeof(double))));

inline Lanes load(const double* from)
{
    Lanes value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

inline void store(double* to, Lanes value) { std::memcpy(to, &value, sizeof value); }

// Pairwise, so the adds do not wait on each other.
inline double lane_total(Lanes lanes)
{
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
           ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// Estimates of 1/√s for s > 0 in the normal range, within 2^-14 relative. A square root and a
// divide per pair would bound the loop by the divider unit.
struct HardwareEstimate {
    [[gnu::target("avx512f")]] static Lanes inverse_sqrt(Lanes s)
    {
        // The masked form: the plain one starts from an undefined register GCC 12 warns about.
        return reinterpret_cast<Lanes>(_mm512_maskz_rsqrt14_pd(0xFF, reinterpret_cast<__m512d>(s)));
    }
};

// A seed from the exponent bits (within 3.5 %) and two Newton steps (within 5e-6).
struct PortableEstimate {
    static Lanes inverse_sqrt(Lanes s)
    {
        Lanes y = reinterpret_cast<Lanes>(0x5FE6EB50C7B537A9ULL -
                                          (reinterpret_cast<LaneBits>(s) >> 1));
        const Lanes half_s = 0.5 * s;
        y = y * (1.5 - half_s * y * y);
        return y * (1.5 - half_s * y * y);
    }
};

// s^(-3/2) from an estimate y of 1/√s: with e = 1 − s·y², s^(-3/2) = y³ (1 − e)^(-3/2), whose
// series 1 + 3/2 e + 15/8 e² + 35/16 e³ + 315/128 e⁴ + … is cut after e³. Over |e| ≤ E = 2^-13,
// the range of either estimate, e⁴ is closest to E² e², so the e⁴ term is folded into the e²
// coefficient as 315/128 · E². The result is within 1.8 ulp of the exact value, closer than
// 1.0 / (s * std::sqrt(s)) at 2.5 ulp.
template <class Estimate>
[[gnu::always_inline]] inline Lanes inverse_cube_sqrt(Lanes s)
{
    constexpr double e2_coefficient = 1.875 + 2.4609375 * 0x1p-26;
    const Lanes y = Estimate::inverse_sqrt(s);
    const Lanes y2 = y * y;
    const Lanes e = 1.0 - s * y2;
    const Lanes y3 = y2 * y;
    const Lanes series = 1.5 + e * (e2_coefficient + e * 2.1875);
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
inline Lanes lane_after_row(std::size_t r, Lanes w)
{
    constexpr LaneBits lane{0, 1, 2, 3, 4, 5, 6, 7};
    return lane >= r ? w : Lanes{};
}

// Rows [i, i + Rows) against every column after them, eight columns at a time: each unordered pair
// (a, b), a < b, d = r_b − r_a, is evaluated once; m_b d w goes to row a's lanes and −m_a d w to
// column b's sums. Sharing each column block between several rows saves loads and stores.
template <std::size_t Rows, class Estimate>
[[gnu::always_inline]] inline void accumulate_block(const PairColumns& c, std::size_t i)
{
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
    Lanes sum_x[Rows] = {};
    Lanes sum_y[Rows] = {};
    Lanes sum_z[Rows] = {};
    for (std::size_t r = 0; r < Rows; ++r) {
        row_x[r] = x[i + r];
        row_y[r] = y[i + r];
        row_z[r] = z[i + r];
        row_mass[r] = mass[i + r];
    }
    // The first eight columns hold the pairs inside the block, which the mask counts once.
    const auto columns_from = [&](std::size_t j, auto inside_block) __attribute__((always_inline)) {
        const Lanes column_x = load(x + j);
        const Lanes column_y = load(y + j);
        const Lanes column_z = load(z + j);
        const Lanes column_softening2 = load(softening2 + j);
        const Lanes column_mass = load(mass + j);
        Lanes column_ax = load(ax + j);
        Lanes column_ay = load(ay + j);
        Lanes column_az = load(az + j);
#pragma GCC unroll 8
        for (std::size_t r = 0; r < Rows; ++r) {
            const Lanes dx = column_x - row_x[r];
            const Lanes dy = column_y - row_y[r];
            const Lanes dz = column_z - row_z[r];
            Lanes w = inverse_cube_sqrt<Estimate>(column_softening2 + dx * dx + dy * dy + dz * dz);
            if constexpr (inside_block) {
                w = lane_after_row(r, w);
            }
            const Lanes w_column = column_mass * w;
            const Lanes w_row = row_mass[r] * w;
            sum_x[r] += w_column * dx;
            sum_y[r] += w_column * dy;
            sum_z[r] += w_column * dz;
            column_ax -= w_row * dx;
            column_ay -= w_row * dy;
            column_az -= w_row * dz;
        }
        store(ax + j, column_ax);
        store(ay + j, column_ay);
        store(az + j, column_az);
    };
    columns_from(i + 1, std::true_type{});
    for (std::size_t j = i + 1 + kLanes; j < c.n; j += kLanes) {
        columns_from(j, std::false_type{});
    }
    for (std::size_t r = 0; r < Rows; ++r) {
        ax[i + r] += lane_total(sum_x[r]);
        ay[i + r] += lane_total(sum_y[r]);
        az[i + r] += lane_total(sum_z[r]);
    }
}

// Adds Σ_{j≠i} m_j d_ij (|d_ij|² + softening2_j)^(-3/2) to (ax, ay, az)[i] for the n bodies; the
// columns hold kLanes − 1 padding entries after them. Blocks of Rows rows, then single rows.
template <std::size_t Rows, class Estimate>
[[gnu::always_inline]] inline void accumulate_pair_sums(const PairColumns& c)
{
    std::size_t i = 0;
    // A block needs a column after its first row: the last row alone has none.
    for (; i + Rows <= c.n && i + 1 < c.n; i += Rows) {
        accumulate_block<Rows, Estimate>(c, i);
    }
    for (; i + 1 < c.n; ++i) {
        accumulate_block<1, Estimate>(c, i);
    }
}

// One entry point per instruction set; flatten compiles the whole loop for that set. The row
// counts keep the partial sums in registers: 32 vector registers with AVX-512, 16 below.
[[gnu::target("avx512f"), gnu::flatten]] void pair_sums_avx512(const PairColumns& c)
{
    accumulate_pair_sums<4, HardwareEstimate>(c);
}

[[gnu::target("avx2,fma"), gnu::flatten]] void pair_sums_avx2(const PairColumns& c)
{
    accumulate_pair_sums<1, PortableEstimate>(c);
}

[[gnu::flatten]] void pair_sums_baseline(const PairColumns& c)
{
    accumulate_pair_sums<1, PortableEstimate>(c);
}

bool processor_runs(PairKernel kernel)
{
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

std::vector<PairKernel> supported_pair_kernels()
{
    std::vector<PairKernel> kernels;
    for (const PairKernel kernel : {PairKernel::baseline, PairKernel::avx2, PairKernel::avx512}) {
        if (processor_runs(kernel)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

SoftenedForces::SoftenedForces() : kernel_(supported_pair_kernels().back()) {}

SoftenedForces::SoftenedForces(PairKernel kernel) : kernel_(kernel) {}

void SoftenedForces::compute(const Vec3Array& positions_km, std::span<const double> masses_kg,
                             double g, double softening_km, Vec3Array& accelerations_km_s2)
{
    const std::size_t n = positions_km.size();
    const std::size_t padded = n + kLanes - 1;
    // Padding entries have no mass, and a softening of at least 1 km keeps their weights finite
    // wherever the real bodies are.
    const auto pad = [padded](std::vector<double>& copy, std::span<const double> values) {
        copy.assign(padded, 0.0);
        std::copy(values.begin(), values.end(), copy.begin());
    };
    pad(x_, positions_km.x);
    pad(y_, positions_km.y);
    pad(z_, positions_km.z);
    pad(mass_, masses_kg);
    softening2_.assign(padded, softening_km * softening_km + 1.0);
    std::fill_n(softening2_.begin(), n, softening_km * softening_km);
    ax_.assign(padded, 0.0);
    ay_.assign(padded, 0.0);
    az_.assign(padded, 0.0);

    const PairColumns columns{n,           x_.data(),  y_.data(),  z_.data(), mass_.data(),
                              softening2_.data(), ax_.data(), ay_.data(), az_.data()};
    switch (kernel_) {
    case PairKernel::avx512:
        pair_sums_avx512(columns);
        break;
    case PairKernel::avx2:
        pair_sums_avx2(columns);
        break;
    case PairKernel::baseline:
        pair_sums_baseline(columns);
        break;
    }

    accelerations_km_s2.assign_zeros(n);
    for (std::size_t i = 0; i < n; ++i) {
        accelerations_km_s2.x[i] = g * ax_[i];
        accelerations_km_s2.y[i] = g * ay_[i];
        accelerations_km_s2.z[i] = g * az_[i];
    }
}

} // namespace vantorel
