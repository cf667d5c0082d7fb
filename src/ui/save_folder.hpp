#pragma once
// Where Save As starts. The project's saves/ folder when the program may write there; an
// installed program's folder (say /usr/lib/vantorel/saves) usually is not, and then a saves
// folder in the user's own data folder takes its place.

#include <filesystem>

namespace vantorel {

struct SaveFolder {
    std::filesystem::path path;
    // True when `path` stands in for a project saves/ folder that cannot be written.
    bool is_fallback = false;
};

// The project's saves/ when it is a folder the program can write into; otherwise
// QStandardPaths::AppDataLocation/saves, created when missing.
SaveFolder save_folder_for(const std::filesystem::path& project_root);

} // namespace vantorel
