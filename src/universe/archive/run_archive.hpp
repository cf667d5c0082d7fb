#pragma once
// A gravity run saved to one HDF5 file (the layout is docs/RUN_ARCHIVE.md): the system file the
// run started from (and where it was saved), the run's own choices over the file, the bodies of its start, and its record
// (calls, perturbations, keyframes). Written atomically; read back only when every part is
// whole and of the shape the layout gives it.

#include <optional>
#include <string>
#include <vector>

#include "universe/archive/hdf5_file.hpp"
#include "universe/model/model.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/timeline/run_record.hpp"
#include "universe/view/diagnostics_series.hpp"

namespace vantorel {

// What a run chose over its system file; nullopt keeps the file's key.
struct RunChoices {
    std::optional<Integrator> integrator;
    std::optional<ContactRule> on_contact;
    std::optional<Relativity> relativity;

    bool operator==(const RunChoices&) const = default;
};

struct RunArchive {
    std::string system_text; // the system file as it was saved
    // The file it was saved as when the run started from a saved system; empty otherwise.
    std::string system_path;
    RunChoices choices;
    std::vector<std::string> body_ids; // the bodies of the start: the archive's columns
    std::vector<std::string> body_names;
    RunRecord record;
    // The chart's points of a run saved from the window; empty for the command line's.
    std::vector<DiagnosticsSample> series;
};

// The system of the archive, with the run's relativity choice applied. Throws ModelError.
SystemModel archived_system(const RunArchive& archive);
// An engine initialized as the run was: from the archived system with the run's choices, at its
// start. Throws ArchiveError when the start's bodies are not those of the archive.
void start_archived_run(const RunArchive& archive, const SystemModel& system,
                        GravityEngine& engine);

// Writes a partial file beside `path` and renames it over `path` when it is whole: `path` is
// never a torn archive. Throws ArchiveError.
void save_run_archive(const RunArchive& archive, const std::string& path);
// Throws ArchiveError with the cause (not HDF5, truncated, a part missing or of the wrong shape,
// values that do not make one run).
RunArchive load_run_archive(const std::string& path);

} // namespace vantorel
