#include "universe/json/file_io.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
} // namespace vantorel
