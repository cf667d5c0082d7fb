#include "universe/json/file_io.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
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

std::string proc_link(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The temporaries of a target are named ".NAME.tmpPID.COUNT", NAME kept within the file-name
// length limit.
std::string temporary_prefix(const fs::path& target) {
    return "." + target.filename().string().substr(0, 200) + ".tmp";
}

// "PID.COUNT": digits, a point, digits.
bool is_temporary_suffix(std::string_view rest) {
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::size_t point = rest.find('.');
    return point != std::string_view::npos && digits(rest.substr(0, point)) &&
           digits(rest.substr(point + 1));
}

// A save holds a write lock on its temporary from creation to rename. The lock belongs to the
// open file (not to the process, as a plain POSIX lock would), so one process's saves exclude
// one another too, and network file systems carry it to the server. `type` is F_WRLCK to hold,
// F_RDLCK to probe; the result is that of fcntl, with errno set.
int lock_whole_file(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name still leads to the open file: no one has removed it meanwhile.
bool name_leads_to(const fs::path& name, int fd) {
    struct stat by_name {};
    struct stat open_file {};
    return ::lstat(name.c_str(), &by_name) == 0 && ::fstat(fd, &open_file) == 0 &&
           same_file(by_name, open_file);
}

// Removes the temporaries of the target that no save holds: left by saves that were killed. One
// whose lock cannot be tested (a file system without locks, no permission to read it) is left.
void remove_abandoned_temporaries(const fs::path& target) {
    const std::string prefix = temporary_prefix(target);
    const fs::path folder = folder_of(target);
    struct CloseListing {
        void operator()(DIR* listing) const { ::closedir(listing); }
    };
    std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
    if (!listing) {
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !is_temporary_suffix(name.substr(prefix.size()))) {
            continue;
        }
        const fs::path path = folder / std::string(name);
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A read lock is refused while a save holds its write lock.
        if (lock_whole_file(file.get(), F_RDLCK) == 0 && name_leads_to(path, file.get())) {
            ::unlink(path.c_str());
        }
    }
}

// Calls `create` with fresh hidden names beside the target until one is free, and returns its
// last result (negative on failure, with errno set). The process id in the name keeps parallel
// saves of one file apart.
template <class Create>
int create_with_free_name(const fs::path& target, fs::path& chosen, Create create) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = temporary_prefix(target);
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        chosen = folder_of(target) /
                 (prefix + std::to_string(::getpid()) + "." + std::to_string(counter++));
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

// Creates a temporary under a fresh hidden name and takes its lock. A cleaning save may have
// opened the new name before the lock was taken: then it is removed, and another name is tried.
int create_locked(const fs::path& candidate) {
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return fd;
    }
    const bool locked = lock_whole_file(fd, F_WRLCK) == 0;
    // Without locks in the file system the save goes on unlocked; its leftovers then stay.
    const bool lockless = !locked && errno != EAGAIN && errno != EACCES;
    if ((locked || lockless) && name_leads_to(candidate, fd)) {
        return fd;
    }
    ::close(fd);
    if (!lockless) {
        ::unlink(candidate.c_str());
    }
    errno = EEXIST; // as for a name in use: try the next
    return -1;
}

// A file without a name vanishes with the process if the save is killed; it is named only once
// it is complete and on disk, through its /proc link, and holds its lock until renamed. Without
// O_TMPFILE support in the file system or without /proc, the file gets a hidden name beside the
// target from the start.
bool open_unnamed(const SaveTarget& target, FileDescriptor& file) {
#ifdef O_TMPFILE
    file.reset(::open(folder_of(target.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return false;
    }
    struct stat link {};
    if (::lstat(proc_link(file.get()).c_str(), &link) == 0) {
        lock_whole_file(file.get(), F_WRLCK); // no one else can open it yet
        return true;
    }
    file.reset(-1);
#else
    static_cast<void>(target);
    static_cast<void>(file);
#endif
    return false;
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

// Opens a file for reading and gives its size. Non-blocking, so that a named pipe without a
// writer cannot hang the reader.
std::size_t open_for_reading(const fs::path& path, FileDescriptor& file) {
    file.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    return static_cast<std::size_t>(info.st_size);
}

// Reads the whole file into `buffer` (of `capacity` bytes, one more than the size the file had,
// so that a file that grew meanwhile is noticed and read on), calling `enlarge` when full.
// Returns the length read.
template <class Enlarge>
std::size_t read_all(const fs::path& path, int fd, char*& buffer, std::size_t& capacity,
                     Enlarge enlarge) {
    std::size_t length = 0;
    for (;;) {
        if (length == capacity) {
            enlarge();
        }
        const ssize_t count = ::read(fd, buffer + length, capacity - length);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw read_failure(path, errno);
        }
        if (count == 0) {
            return length;
        }
        length += static_cast<std::size_t>(count);
    }
}

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t whole_pages(std::size_t bytes) {
    return (bytes + page_size() - 1) / page_size() * page_size();
}

} // namespace

std::string read_file_bytes(const fs::path& path) {
    FileDescriptor file(-1);
    std::string bytes(open_for_reading(path, file) + 1, '\0');
    char* buffer = bytes.data();
    std::size_t capacity = bytes.size();
    bytes.resize(read_all(path, file.get(), buffer, capacity, [&] {
        bytes.resize(bytes.size() * 2);
        buffer = bytes.data();
        capacity = bytes.size();
    }));
    return bytes;
}

FileText::FileText(const fs::path& path) {
    FileDescriptor file(-1);
    mapped_ = whole_pages(open_for_reading(path, file) + 1);
    void* pages =
        ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Fewer, larger pages where the system allows them: touching a fresh page costs more than
    // reading it.
    ::madvise(pages, mapped_, MADV_HUGEPAGE);
    data_ = static_cast<char*>(pages);
    try {
        std::size_t capacity = mapped_;
        size_ = read_all(path, file.get(), data_, capacity, [&] {
            void* grown = ::mremap(data_, mapped_, mapped_ * 2, MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) {
                throw std::bad_alloc();
            }
            data_ = static_cast<char*>(grown);
            mapped_ *= 2;
            capacity = mapped_;
        });
    } catch (...) {
        ::munmap(data_, mapped_);
        throw;
    }
}

FileText::~FileText() {
    ::munmap(data_, mapped_);
}

void FileText::release_before(const char* position) {
    const auto before = static_cast<std::size_t>(position - data_) / page_size() * page_size();
    if (before > released_) {
        ::madvise(data_ + released_, before - released_, MADV_DONTNEED);
        released_ = before;
    }
}

struct FileReplacement::State {
    State(SaveTarget target, fs::path shown_path)
        : target(std::move(target)), shown_path(std::move(shown_path)) {}

    SaveTarget target;
    fs::path shown_path;
    FileDescriptor file{-1};
    bool unnamed = false;
    OwnEntry entry; // the hidden name, once the file has one
};

FileReplacement::FileReplacement(const fs::path& path, TemporaryFile temporary) {
    if (!path.has_filename()) {
        throw write_failure(path, EISDIR);
    }
    state_ = std::make_unique<State>(save_target(path), path);
    State& state = *state_;
    state.unnamed =
        temporary == TemporaryFile::unnamed_when_possible && open_unnamed(state.target, state.file);
    if (!state.unnamed) {
        fs::path name;
        state.file.reset(create_with_free_name(state.target.path, name, create_locked));
        if (state.file.get() < 0) {
            throw write_failure(path, errno);
        }
        state.entry.adopt(name);
    }
    if (state.target.permissions) {
        ::fchmod(state.file.get(), *state.target.permissions);
    }
}

FileReplacement::~FileReplacement() = default;

void FileReplacement::write(std::string_view bytes) {
    write_all(state_->file.get(), bytes, state_->shown_path);
}

void FileReplacement::commit() {
    State& state = *state_;
    if (::fsync(state.file.get()) != 0) {
        throw write_failure(state.shown_path, errno);
    }
    if (state.unnamed) {
        // A name cannot be given over an existing file, so the complete file gets a hidden name
        // first and is then renamed over the target.
        const std::string own_link = proc_link(state.file.get());
        fs::path name;
        if (create_with_free_name(state.target.path, name, [&](const fs::path& candidate) {
                return ::linkat(AT_FDCWD, own_link.c_str(), AT_FDCWD, candidate.c_str(),
                                AT_SYMLINK_FOLLOW);
            }) != 0) {
            throw write_failure(state.shown_path, errno);
        }
        state.entry.adopt(name);
    }
    // Renamed while still open, so that its lock keeps cleaning saves away until it is in place.
    if (state.entry.rename_to(state.target.path) != 0) {
        throw write_failure(state.shown_path, errno);
    }
    if (state.file.close() != 0) {
        throw write_failure(state.shown_path, errno);
    }
    sync_folder(state.target.path);
    remove_abandoned_temporaries(state.target.path);
}

void replace_file_atomically(const fs::path& path, std::string_view bytes) {
    FileReplacement replacement(path);
    replacement.write(bytes);
    replacement.commit();
}

} // namespace vantorel
