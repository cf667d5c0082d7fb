#pragma once
// The diagnostics series of a run saved from the window (the chart's points, thinned as the
// chart had them), in the archive's /series group. An archive without the group (one written by
// the command line, or by an earlier version) reads as an empty series.

#include <string>
#include <vector>

#include "universe/archive/hdf5_file.hpp"
#include "universe/view/diagnostics_series.hpp"

namespace vantorel {

void write_series(Hdf5Writer& file, const std::vector<DiagnosticsSample>& samples);
// Throws ArchiveError naming `path` when the group is not whole.
std::vector<DiagnosticsSample> read_series(const Hdf5Reader& file, const std::string& path);

} // namespace vantorel
