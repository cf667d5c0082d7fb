#pragma once
// What only some runs carry between steps, in their own groups of the archive: the chaos
// indicator's tangent and sums (with the diagnostics' ⟨Y⟩ and Lyapunov time, and ias15's values
// for the tangent), and the Wisdom–Holman stepper's uncorrected Jacobi state. A run without them
// writes no group, and an archive without a group reads as a run without it.

#include <cstddef>
#include <string>
#include <vector>

#include "universe/archive/hdf5_file.hpp"
#include "universe/physics/timeline/run_record.hpp"

namespace vantorel {

// `columns`: the bodies of the run's start.
void write_carried_states(Hdf5Writer& file, const std::vector<TimelineKeyframe>& keyframes,
                          std::size_t columns);
// Into keyframes read already (their rows, integrators and ias15 values set). Throws
// ArchiveError naming `path` when a group is not whole or does not agree with the keyframes.
void read_carried_states(const Hdf5Reader& file, const std::string& path, std::size_t columns,
                         std::vector<TimelineKeyframe>& keyframes);

} // namespace vantorel
