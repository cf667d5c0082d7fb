#pragma once
// A run whose relative energy drift passes this can no longer be trusted: the laboratory warns,
// and a sweep classifies the variant as untrusted.
namespace vantorel {
inline constexpr double kUntrustedRelativeEnergyDrift = 1e-3;
} // namespace vantorel
