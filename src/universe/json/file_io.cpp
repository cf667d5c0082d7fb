#include "universe/json/file_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>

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

private:
    int fd_;
};

// A freshly created file beside the target; removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& target, const fs::path& shown_path) {
        static std::atomic<unsigned> counter{0};
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // Keeps the temporary name within the file-name length limit.
        const std::string stem = target.filename().string().substr(0, 200);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder / ("." + stem + ".tmp" + std::to_string(::getpid()) + "." +
                              std::to_string(counter++));
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            throw write_failure(shown_path, errno);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }

    int fd() const { return fd_; }
    // Closes now so that the caller sees the error of the last flush.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    int rename_to(const fs::path& target) {
        const int result = ::rename(path_.c_str(), target.c_str());
        renamed_ = result == 0;
        return result;
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool renamed_ = false;
};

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

// Writing through a symbolic link replaces the file it points to, not the link.
fs::path resolved_target(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
        return path;
    }
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

// Makes the rename itself durable. The new file is already in place, so a failure here is not
// reported: the save has happened.
void sync_folder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const fs::path target = resolved_target(path);
    if (!target.has_filename()) {
        throw write_failure(path, EISDIR);
    }
    TemporaryFile temporary(target, path);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(temporary.fd(), existing.st_mode & 07777);
    }
    write_all(temporary.fd(), bytes, path);
    if (::fsync(temporary.fd()) != 0) {
        throw write_failure(path, errno);
    }
    if (temporary.close() != 0) {
        throw write_failure(path, errno);
    }
    if (temporary.rename_to(target) != 0) {
        throw write_failure(path, errno);
    }
    sync_folder(target);
}

} // namespace vantorel
