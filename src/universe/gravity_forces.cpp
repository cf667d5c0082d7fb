#include "universe/gravity_forces.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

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

// Partial sums per lane: one AVX-512 register of doubles, two AVX2 or four SSE2 registers.
constexpr std::size_t kLanes = 8;

// s^(-3/2) for s > 0 in the normal range. A square root and a divide per pair would bound the
// loop by the divider unit, so: a seed of 1/√s from the exponent bits (within 3.5 %), two Newton
// steps (within 5e-6), then the series of (1 − e)^(-3/2) in e = 1 − s·y² up to e³. The result
// is within 1.6 ulp of the exact value; 1.0 / (s * std::sqrt(s)) is within 1.25 ulp.
inline double inverse_cube_sqrt(double s)
{
    const std::uint64_t seed_bits = 0x5FE6EB50C7B537A9ULL - (std::bit_cast<std::uint64_t>(s) >> 1);
    double y = std::bit_cast<double>(seed_bits);
    const double half_s = 0.5 * s;
    y = y * (1.5 - half_s * y * y);
    y = y * (1.5 - half_s * y * y);
    const double y2 = y * y;
    const double e = 1.0 - s * y2;
    const double y3 = y2 * y;
    return y3 + (y3 * e) * (1.5 + e * (1.875 + e * 2.1875));
}

// One unordered pair (i, j) with d = r_j − r_i: m_j d w goes to body i's sum, −m_i d w to j's.
inline void interact(double dx, double dy, double dz, double mi, double mj, double softening2,
                     double& sum_ix, double& sum_iy, double& sum_iz, double& sum_jx,
                     double& sum_jy, double& sum_jz)
{
    const double w = inverse_cube_sqrt(dx * dx + dy * dy + dz * dz + softening2);
    const double wj = mj * w;
    const double wi = mi * w;
    sum_ix += wj * dx;
    sum_iy += wj * dy;
    sum_iz += wj * dz;
    sum_jx -= wi * dx;
    sum_jy -= wi * dy;
    sum_jz -= wi * dz;
}

// Pairwise, so the adds do not wait on each other.
inline double lane_total(const double (&lanes)[kLanes])
{
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
           ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// Adds Σ_{j≠i} m_j d_ij (|d_ij|² + softening2_j)^(-3/2) to (ax, ay, az)[i] for the n bodies; the
// arrays hold kLanes − 1 padding entries after them. Cloned per instruction set and chosen at load
// time, so one binary runs on any x86-64 and uses the widest vectors it has.
__attribute__((target_clones("avx512f", "avx2", "default")))
void accumulate_pair_sums(std::size_t n, const double* __restrict x, const double* __restrict y,
                          const double* __restrict z, const double* __restrict m,
                          const double* __restrict softening2, double* __restrict ax,
                          double* __restrict ay, double* __restrict az)
{
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        const double zi = z[i];
        const double mi = m[i];
        double lane_x[kLanes] = {};
        double lane_y[kLanes] = {};
        double lane_z[kLanes] = {};
        for (std::size_t j = i + 1; j < n; j += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                interact(x[j + k] - xi, y[j + k] - yi, z[j + k] - zi, mi, m[j + k],
                         softening2[j + k], lane_x[k], lane_y[k], lane_z[k], ax[j + k], ay[j + k],
                         az[j + k]);
            }
        }
        ax[i] += lane_total(lane_x);
        ay[i] += lane_total(lane_y);
        az[i] += lane_total(lane_z);
    }
}

} // namespace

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

    accumulate_pair_sums(n, x_.data(), y_.data(), z_.data(), mass_.data(), softening2_.data(),
                         ax_.data(), ay_.data(), az_.data());

    accelerations_km_s2.assign_zeros(n);
    for (std::size_t i = 0; i < n; ++i) {
        accelerations_km_s2.x[i] = g * ax_[i];
        accelerations_km_s2.y[i] = g * ay_[i];
        accelerations_km_s2.z[i] = g * az_[i];
    }
}

} // namespace vantorel
