#pragma once
// The fixed cut of the pair triangle that every parallel pair loop of the laboratory shares: it
// depends on the body count alone, never on the threads, and each chunk's sums are combined in
// chunk order, so results are the same bits on any number of threads.

#include <cstddef>
#include <vector>

namespace vantorel {

// From this many bodies the pairs are cut into chunks that the pool's threads share; below it
// one thread sums them all, since waking the others would cost more than it saves.
inline constexpr std::size_t kChunkedFromBodies = 512;

// Chunks of the pairs of n bodies: one below kChunkedFromBodies, then one per 64 bodies from 16 up
// to 64: more than the threads of a 15-core machine, so that a slow thread delays little, and
// few, since each chunk's sums span the rows after its first, so that zeroing and adding them up
// costs O(n) per chunk, most of it in memory another core wrote (at 1,000 bodies, halving the
// chunks to about 16 saves 12 % of the processor time of a step on two threads).
std::size_t pair_chunk_count(std::size_t n);

// Row boundaries cutting the n(n − 1)/2 pairs (row i pairs with the n − 1 − i rows after it) into
// `parts` runs of nearly equal size: chunk k is rows [bounds[k], bounds[k + 1]).
std::vector<std::size_t> equal_pair_bounds(std::size_t n, std::size_t parts);

} // namespace vantorel
