#include "universe/json/file_io.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.hpp"

namespace vantorel {
namespace {

using test::TempDir;

// The text handed back before a place never changes the text from that place on, whether the
// place is at a page boundary, inside a page or at the very end.
TEST(FileText, HoldsTheFileAndKeepsWhatFollowsTheTextHandedBack) {
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i)
        bytes += "line " + std::to_string(i) + " \xC3\xA9\n";
    TempDir dir;
    const auto path = dir.write("text.json", bytes);
    for (const std::size_t place : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                    std::size_t{70001}, std::size_t{262144}, bytes.size()}) {
        SCOPED_TRACE(place);
        FileText file(path);
        ASSERT_EQ(file.text(), bytes);
        file.release_before(file.text().data() + place);
        file.release_before(file.text().data()); // handing back less again changes nothing
        EXPECT_EQ(file.text().substr(place), std::string_view(bytes).substr(place));
    }
    EXPECT_EQ(FileText(dir.write("empty.json", "")).text(), "");
}

TEST(FileText, RefusesWhatReadFileBytesRefusesWithTheSameText) {
    TempDir dir;
    const std::vector<std::filesystem::path> paths = {dir / "missing.json", dir.path()};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        std::string expected;
        try {
            read_file_bytes(path);
        } catch (const FileError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            FileText file(path);
            ADD_FAILURE() << "read";
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save killed while writing a named temporary, in a child process that ends without cleaning.
// Returns the name the temporary was left under.
std::string killed_save(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    const std::vector<std::string> before = folder_names(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        FileReplacement replacement(target, TemporaryFile::named);
        replacement.write(std::string(1 << 20, 'x'));
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left;
    for (const std::string& name : folder_names(folder)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            left.push_back(name);
        }
    }
    EXPECT_EQ(left.size(), 1u);
    return left.empty() ? std::string() : left.front();
}

// On file systems without unnamed files a killed save leaves its temporary; the next successful
// save of the same file removes it, and nothing else: not the temporary of a save still under
// way, not those of other files, not names that only look alike.
TEST(FileReplacement, SaveRemovesTheTemporariesKilledSavesLeft) {
    TempDir dir;
    const auto target = dir.write("planet.json", "old");
    const std::string left = killed_save(target);
    EXPECT_TRUE(left.starts_with(".planet.json.tmp")) << left;
    EXPECT_EQ(read_file_bytes(target), "old");

    const std::vector<std::string> kept_names = {".planet.json.tmp12.x", ".planet.json.tmp.0",
                                                 "planet.json.tmp12.0",  ".planet.json.tmp12",
                                                 ".moon.json.tmp12.0",   ".planet.json.bak"};
    for (const std::string& name : kept_names) {
        dir.write(name, "not ours");
    }
    std::filesystem::create_directory(dir / ".planet.json.tmp5.5");
    std::filesystem::create_symlink(dir / "elsewhere", dir / ".planet.json.tmp6.6");
    const std::string other_killed = killed_save(dir.write("moon.json", "moon"));

    FileReplacement under_way(target, TemporaryFile::named);
    under_way.write("later");
    const std::vector<std::string> with_save_under_way = folder_names(dir.path());

    for (const TemporaryFile temporary :
         {TemporaryFile::named, TemporaryFile::unnamed_when_possible}) {
        FileReplacement replacement(target, temporary);
        replacement.write("new");
        replacement.commit();
        EXPECT_EQ(read_file_bytes(target), "new");
    }
    std::vector<std::string> expected = with_save_under_way;
    std::erase(expected, left);
    EXPECT_EQ(folder_names(dir.path()), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), other_killed), expected.end());

    // The save under way was left alone and still completes, and then leaves nothing behind.
    under_way.commit();
    EXPECT_EQ(read_file_bytes(target), "later");
    std::vector<std::string> after = expected;
    after.erase(std::remove_if(after.begin(), after.end(),
                               [&](const std::string& name) {
                                   return name.starts_with(".planet.json.tmp") &&
                                          !std::filesystem::is_symlink(dir / name) &&
                                          !std::filesystem::is_directory(dir / name) &&
                                          std::find(kept_names.begin(), kept_names.end(), name) ==
                                              kept_names.end();
                               }),
                after.end());
    EXPECT_EQ(folder_names(dir.path()), after);
}

} // namespace
} // namespace vantorel
