#pragma once
// Compensated (Kahan) summation for a state that grows by many small increments: a position of
// 1e9 km that moves 1e3 km a step loses six digits of each increment to rounding, and over
// millions of steps those losses add up to an energy error far above the method's own. The part
// of each increment that rounding dropped is kept beside the sum and added back with the next.
// Needs strict IEEE evaluation: never compile this with -ffast-math or reassociation.

namespace vantorel {

// sum + error holds the exact running total better than sum alone; error starts at 0.
inline void compensated_add(double& sum, double& error, double increment) {
    const double corrected = increment + error;
    const double total = sum + corrected;
    error = (sum - total) + corrected;
    sum = total;
}

} // namespace vantorel
