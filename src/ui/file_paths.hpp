#pragma once
// File names between Qt and std::filesystem, and the "inside this folder" test used by the
// reference-folder protection and the renderer's file access.

#include <filesystem>

#include <QString>

namespace vantorel {

// Both as the platform encodes file names (what Qt's file dialogs return).
std::filesystem::path to_path(const QString& file_name);
QString to_qstring(const std::filesystem::path& path);

// Absolute, "." and ".." removed, symbolic links resolved as far as the path exists; an empty
// path when that fails.
std::filesystem::path resolved_path(const std::filesystem::path& path);

// Whether `path` lies inside `folder` at any depth, after resolving both. The folder itself
// does not lie inside itself.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace vantorel
