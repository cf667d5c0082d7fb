#pragma once
// Whole-file reading and crash-safe replacing of files, with the platform's error texts.

#include <filesystem>
#include <memory>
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

// The bytes of a regular file, as read_file_bytes reads them, in memory pages of their own and
// without first being cleared, so that a reader can hand back the part it is done with while it
// still reads the rest: a large file and what is built from it are then never held whole
// together.
class FileText {
public:
    explicit FileText(const std::filesystem::path& path);
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText();

    std::string_view text() const { return {data_, size_}; }
    // Gives the whole pages before `position` back to the system; they read as zero bytes after.
    void release_before(const char* position);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    std::size_t released_ = 0;
};

// Replaces the file at `path` with `bytes` through a temporary file in the same folder that is
// flushed to disk before it is renamed over the target: a failure leaves the old file untouched
// and no temporary file behind, and where the file system allows it the temporary has no name
// until it is complete, so a killed save leaves nothing either. Where it must have a name from
// the start, the save holds a lock on it while it writes, and every successful save of the file
// removes the temporaries of earlier saves of it that no one holds: those of saves that were
// killed. An existing target keeps its permission bits; a symbolic link is followed, so the
// regular file it leads to is replaced. Anything else (a device, a pipe, a link that cannot be
// resolved) is refused and left as it is.
void replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// How the temporary file of a replacement is made.
enum class TemporaryFile {
    unnamed_when_possible, // without a name until complete where the file system allows it
    named, // a hidden name beside the target from the start, as on file systems without unnamed
           // files (tests choose it to take that road on any file system)
};

// The same replacement with the bytes given piece by piece, so that a large file need not be
// held in memory whole. Until commit() the target is untouched; destroying the replacement
// without commit() leaves no trace of it.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& path,
                             TemporaryFile temporary = TemporaryFile::unnamed_when_possible);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    void write(std::string_view bytes);
    // Flushes the file to disk and puts it in the target's place.
    void commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantorel
