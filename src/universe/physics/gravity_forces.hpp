#pragma once
// Force evaluation of the gravity engine, kept apart from the integrator step: the softened
// pairwise Newtonian accelerations, as a plain reference loop and as the fast vector kernels, and
// the column layout of the N×3 arrays they work on.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "universe/physics/threads/pair_chunks.hpp"
#include "universe/physics/vec3.hpp"
#include "universe/physics/worker_pool.hpp"

namespace vantorel {

// An N×3 array of reals stored as three contiguous columns, so that the pair loop streams each
// axis. Row i belongs to body i.
struct Vec3Array {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;

    std::size_t size() const { return x.size(); }
    void assign_zeros(std::size_t rows);
    void resize(std::size_t rows) {
        x.resize(rows);
        y.resize(rows);
        z.resize(rows);
    }
    Vec3 row(std::size_t i) const { return {x[i], y[i], z[i]}; }
    void set_row(std::size_t i, const Vec3& value);

    bool operator==(const Vec3Array&) const = default;
};

// Distance in km between rows i and j.
inline double distance_km(const Vec3Array& positions, std::size_t i, std::size_t j) {
    const double dx = positions.x[j] - positions.x[i];
    const double dy = positions.y[j] - positions.y[i];
    const double dz = positions.z[j] - positions.z[i];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Accelerations in km/s² of bodies at positions (km) with masses (kg):
//   a_i = g × Σ_{j≠i} m_j d_ij (|d_ij|² + ε²)^(-3/2),  d_ij = r_j − r_i,  ε = softening_km,
// g in km³ kg⁻¹ s⁻². The plain loop over the unordered pairs: the reference the fast kernels of
// SoftenedForces are held against.
void reference_accelerations(const Vec3Array& positions_km, std::span<const double> masses_kg,
                             double g, double softening_km, Vec3Array& accelerations_km_s2);

// The instruction sets the pair loop is built for. All give the same results up to rounding;
// the widest one the processor has is chosen when the program starts.
enum class PairKernel { baseline, avx2, avx512 };

// The kernels this processor can run, narrowest first.
std::vector<PairKernel> supported_pair_kernels();

// The accelerations of reference_accelerations, each unordered pair evaluated once by vector
// kernels; equal to it up to summation order and rounding (each pair's weight within a few ulp).
// From kThreadedFromBodies bodies on, the rows are cut into the fixed chunks of pair_chunks.hpp,
// each summed into its own buffer by whichever thread of the pool is free, and the buffers are
// added in chunk order: the same bits for any number of threads.
class SoftenedForces {
public:
    static constexpr std::size_t kThreadedFromBodies = kChunkedFromBodies;

    // The widest kernel, on the process's shared pool.
    SoftenedForces();
    // Runs the given kernel, which must be one of supported_pair_kernels(), on the given pool.
    explicit SoftenedForces(PairKernel kernel,
                            std::shared_ptr<WorkerPool> pool = WorkerPool::shared());

    void compute(const Vec3Array& positions_km, std::span<const double> masses_kg, double g,
                 double softening_km, Vec3Array& accelerations_km_s2);

    // The pool the pair loops of this engine run on.
    WorkerPool& pool() const { return *pool_; }

private:
    struct Workspace;
    // The workspaces of past calls, kept to avoid an allocation per step. A copy of the engine
    // starts with none of its own.
    struct Workspaces {
        Workspaces() = default;
        Workspaces(const Workspaces& other);
        Workspaces& operator=(const Workspaces& other);
        // One that no losing copy of a chunk still uses, made if there is none.
        std::shared_ptr<Workspace> take();

        std::vector<std::shared_ptr<Workspace>> free;
    };

    PairKernel kernel_;
    std::shared_ptr<WorkerPool> pool_;
    Workspaces workspaces_;
    std::vector<std::uint8_t> winners_; // the copy of each chunk's sums that the rows add
};

} // namespace vantorel
