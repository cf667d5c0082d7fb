#pragma once
// Whole-file reading and crash-safe replacing of files, with the platform's error texts.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantorel {

// A read or write failure; the message names the file and carries the platform's description.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a regular file. Refuses directories, pipes and devices instead of blocking on them.
std::string read_file_bytes(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` through a temporary file in the same folder that is
// flushed to disk before it is renamed over the target: a failure leaves the old file untouched
// and no temporary file behind, and where the file system allows it the temporary has no name
// until it is complete, so a killed save leaves nothing either. An existing target keeps its
// permission bits; a symbolic link is followed, so the regular file it leads to is replaced.
// Anything else (a device, a pipe, a link that cannot be resolved) is refused and left as it is.
void replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace vantorel
