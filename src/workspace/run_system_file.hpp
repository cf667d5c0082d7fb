#pragma once
// The system file a run of the open document started from, as a saved run keeps it.

#include <string>

#include "workspace/system_document.hpp"

namespace vantorel {

struct RunSystemFile {
    std::string text;
    std::string path; // empty for a system not saved as it stands
};

// The file's own text and path while the document stands saved there (its display settings
// aside, which a run does not read and a scale change writes without a change of the system);
// otherwise the text a save would write and no path. Throws ModelError when neither can be
// had.
RunSystemFile run_system_file(const SystemDocument& document);

// Whether the file at `path` (none when empty) holds `text` byte for byte: a saved run's system
// still stands where it was saved.
bool file_holds(const std::string& path, const std::string& text);

} // namespace vantorel
