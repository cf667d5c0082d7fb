#include "universe/json/file_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {
namespace fs = std::filesystem;

namespace {

std::string failure_text(const char* action, const fs::path& path, int error_number) {
    return std::string(action) + " '" + path.string() + "': " + std::strerror(error_number) + ".";
}

FileError read_failure(const fs::path& path, int error_number) {
    return FileError(failure_text("Cannot read", path, error_number));
}

FileError write_failure(const fs::path& path, int error_number) {
    return FileError(failure_text("Cannot write", path, error_number));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now so that the caller sees the error of the last flush.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// A folder entry this save created; removed again unless it was renamed over the target.
class OwnEntry {
public:
    OwnEntry() = default;
    OwnEntry(const OwnEntry&) = delete;
    OwnEntry& operator=(const OwnEntry&) = delete;
    ~OwnEntry() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void adopt(fs::path path) { path_ = std::move(path); }
    int rename_to(const fs::path& target) {
        const int result = ::rename(path_.c_str(), target.c_str());
        if (result == 0) {
            path_.clear();
        }
        return result;
    }

private:
    fs::path path_;
};

// What a save replaces: the file itself, or the regular file its symbolic links lead to.
struct SaveTarget {
    fs::path path;
    std::optional<mode_t> permissions; // of the file being replaced, kept by the new one
};

// Refuses anything but a regular file or a new name, so that a save never swaps a device, a
// pipe or an unresolvable link for a file, nor writes into one.
SaveTarget save_target(const fs::path& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT) {
            return {path, std::nullopt};
        }
        throw write_failure(path, errno);
    }
    SaveTarget target{path, std::nullopt};
    struct stat info = entry;
    if (S_ISLNK(entry.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
        if (!resolved || ::stat(resolved.get(), &info) != 0) {
            const int error_number = errno;
            throw FileError("Cannot write '" + path.string() +
                            "': the symbolic link cannot be resolved (" +
                            std::strerror(error_number) + ").");
        }
        target.path = resolved.get();
    }
    if (S_ISDIR(info.st_mode)) {
        throw write_failure(path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError("Cannot write '" + path.string() + "': it is not a regular file.");
    }
    target.permissions = info.st_mode & 07777;
    return target;
}

fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Calls `create` with fresh hidden names beside the target until one is free, and returns its
// last result (negative on failure, with errno set). The process id in the name keeps parallel
// saves of one file apart.
template <class Create>
int create_with_free_name(const fs::path& target, fs::path& chosen, Create create) {
    static std::atomic<unsigned> counter{0};
    // Keeps the temporary name within the file-name length limit.
    const std::string stem = target.filename().string().substr(0, 200);
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        chosen = folder_of(target) / ("." + stem + ".tmp" + std::to_string(::getpid()) + "." +
                                      std::to_string(counter++));
        result = create(chosen);
        if (result >= 0 || errno != EEXIST) {
            break;
        }
    }
    return result;
}

void write_all(int fd, std::string_view bytes, const fs::path& shown_path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw write_failure(shown_path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_and_flush(int fd, const SaveTarget& target, std::string_view bytes,
                     const fs::path& shown_path) {
    if (target.permissions) {
        ::fchmod(fd, *target.permissions);
    }
    write_all(fd, bytes, shown_path);
    if (::fsync(fd) != 0) {
        throw write_failure(shown_path, errno);
    }
}

// Writes into a file without a name, which vanishes with the process if the save is killed, and
// names it only once it is complete and on disk. False when the file system or the absence of
// /proc does not allow it; nothing is left behind then.
bool replace_through_unnamed_file(const SaveTarget& target, std::string_view bytes,
                                  const fs::path& shown_path) {
#ifdef O_TMPFILE
    FileDescriptor file(
        ::open(folder_of(target.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return false;
    }
    write_and_flush(file.get(), target, bytes, shown_path);
    // A name cannot be given over an existing file, so the complete file gets a temporary name
    // first and is then renamed over the target.
    const std::string own_link = "/proc/self/fd/" + std::to_string(file.get());
    fs::path name;
    if (create_with_free_name(target.path, name, [&](const fs::path& candidate) {
            return ::linkat(AT_FDCWD, own_link.c_str(), AT_FDCWD, candidate.c_str(),
                            AT_SYMLINK_FOLLOW);
        }) != 0) {
        return false;
    }
    OwnEntry entry;
    entry.adopt(name);
    if (file.close() != 0) {
        throw write_failure(shown_path, errno);
    }
    if (entry.rename_to(target.path) != 0) {
        throw write_failure(shown_path, errno);
    }
    return true;
#else
    return false;
#endif
}

void replace_through_named_file(const SaveTarget& target, std::string_view bytes,
                                const fs::path& shown_path) {
    OwnEntry entry;
    fs::path name;
    FileDescriptor file(create_with_free_name(target.path, name, [](const fs::path& candidate) {
        return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }));
    if (file.get() < 0) {
        throw write_failure(shown_path, errno);
    }
    entry.adopt(name);
    write_and_flush(file.get(), target, bytes, shown_path);
    if (file.close() != 0) {
        throw write_failure(shown_path, errno);
    }
    if (entry.rename_to(target.path) != 0) {
        throw write_failure(shown_path, errno);
    }
}

// Makes the rename itself durable. The new file is already in place, so a failure here is not
// reported: the save has happened.
void sync_folder(const fs::path& target) {
    const int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string read_file_bytes(const fs::path& path) {
    // Non-blocking open, so that a named pipe without a writer cannot hang the reader.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        throw read_failure(path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw read_failure(path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw read_failure(path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError("Cannot read '" + path.string() + "': it is not a regular file.");
    }
    // Read straight into the result, one byte beyond the size it had, so that a file that
    // grew meanwhile is noticed and read on.
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t count = ::read(file.get(), bytes.data() + length, bytes.size() - length);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw read_failure(path, errno);
        }
        if (count == 0) {
            bytes.resize(length);
            return bytes;
        }
        length += static_cast<std::size_t>(count);
    }
}

void replace_file_atomically(const fs::path& path, std::string_view bytes) {
    if (!path.has_filename()) {
        throw write_failure(path, EISDIR);
    }
    const SaveTarget target = save_target(path);
    if (!replace_through_unnamed_file(target, bytes, path)) {
        replace_through_named_file(target, bytes, path);
    }
    sync_folder(target.path);
}

} // namespace vantorel
