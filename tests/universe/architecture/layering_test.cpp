// Every room of src/ includes only from the rooms below it, and only the window's rooms reach the
// widgets. The core: json <- model <- physics <- view <- export; physics <- check, sweep. Above
// it: sweep_map (Qt Gui), the workspace (document, commands, session; Qt Gui), the CLI, and the
// window's rooms ui (shared) <- page, widgets <- dialogs, export <- window <- run_files, app.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kCore{"universe/json",  "universe/model",  "universe/physics",
                                  "universe/view",  "universe/export", "universe/check",
                                  "universe/sweep", "universe/import", "universe/archive"};

std::set<std::string> with_core(std::set<std::string> rooms) {
    rooms.insert(kCore.begin(), kCore.end());
    return rooms;
}

struct Room {
    std::string folder; // under src/
    bool sub_folders; // a core room's sub-folders belong to it; the window's are rooms of their own
    bool widgets;     // may include widget headers
    std::set<std::string> may_include;
};

const std::vector<Room>& rooms() {
    static const std::vector<Room> table{
        {"universe/json", true, false, {"universe/json"}},
        {"universe/model", true, false, {"universe/json", "universe/model"}},
        {"universe/physics", true, false, {"universe/json", "universe/model", "universe/physics"}},
        {"universe/view",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/view"}},
        {"universe/export",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/view",
          "universe/export"}},
        {"universe/check",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/check"}},
        {"universe/sweep",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/sweep"}},
        {"universe/import",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/import"}},
        {"universe/archive",
         true,
         false,
         {"universe/json", "universe/model", "universe/physics", "universe/view",
          "universe/archive"}},
        {"sweep_map",
         false,
         false,
         {"universe/json", "universe/model", "universe/sweep", "sweep_map"}},
        {"workspace", false, false, with_core({"workspace"})},
        {"cli", false, false,
         with_core({"cli", "cli/progress", "cli/replay", "cli/slurm", "sweep_map"})},
        {"cli/replay", false, false, with_core({"cli", "cli/replay"})},
        {"cli/import", false, false, with_core({"cli", "cli/import"})},
        {"cli/progress", false, false, with_core({"cli/progress"})},
        {"cli/slurm", false, false, with_core({"cli/slurm"})},
        {"ui", false, true, with_core({"ui"})},
        {"ui/page", false, true, with_core({"ui", "ui/page"})},
        {"ui/widgets", false, true, with_core({"ui", "ui/widgets"})},
        {"ui/dialogs", false, true, with_core({"ui", "ui/widgets", "ui/dialogs", "sweep_map"})},
        {"ui/export", false, true, with_core({"ui", "ui/page", "ui/export"})},
        {"ui/window", false, true,
         with_core({"ui", "ui/page", "ui/widgets", "ui/dialogs", "ui/export", "ui/window",
                    "workspace", "sweep_map"})},
        // Window parts in a folder of their own: they define the window's operations.
        {"ui/run_files", false, true,
         with_core({"ui", "ui/page", "ui/widgets", "ui/dialogs", "ui/export", "ui/window",
                    "ui/run_files", "workspace", "sweep_map"})},
    };
    return table;
}

// The room of an included path: "universe/view/x.hpp" is in universe/view, "ui/window/x.hpp" in
// ui/window, "ui/prompts.hpp" in ui.
std::string room_of(const std::string& included) {
    const auto first = included.find('/');
    if (first == std::string::npos)
        return included;
    const auto second = included.find('/', first + 1);
    return second == std::string::npos ? included.substr(0, first) : included.substr(0, second);
}

std::vector<fs::path> sources_of(const fs::path& folder, bool sub_folders) {
    std::vector<fs::path> files;
    const auto take = [&files](const fs::directory_entry& entry) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp"))
            files.push_back(entry.path());
    };
    if (sub_folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder))
            take(entry);
    }
    return files;
}

} // namespace

TEST(Layering, RoomsIncludeOnlyFromRoomsBelow) {
    const fs::path src = fs::path(VANTOREL_SOURCE_ROOT) / "src";
    const std::regex project_include(R"re(#include\s+"([^"]+)")re");
    const std::regex widget_include(
        R"(#include\s+<Qt(Widgets|WebEngine|Charts)|#include\s+<Q(Widget|Dialog|MainWindow|WebEngine|Chart)\w*>)");
    const std::regex gui_include(R"(#include\s+<Qt?Gui)");
    std::size_t files = 0;
    for (const Room& room : rooms()) {
        SCOPED_TRACE(room.folder);
        for (const fs::path& file : sources_of(src / room.folder, room.sub_folders)) {
            ++files;
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                std::smatch match;
                if (std::regex_search(line, match, project_include)) {
                    const std::string included = match[1].str();
                    // Moc's output and the generated version header are no room's.
                    if (included.find('/') != std::string::npos &&
                        included != "universe/version.hpp") {
                        EXPECT_TRUE(room.may_include.contains(room_of(included)))
                            << file << ": " << line;
                    }
                }
                if (!room.widgets) {
                    EXPECT_FALSE(std::regex_search(line, widget_include)) << file << ": " << line;
                }
                if (room.folder.starts_with("universe")) {
                    EXPECT_FALSE(std::regex_search(line, gui_include)) << file << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(files, 150u);
}

// A folder that holds many sources directly is a room that wants splitting.
TEST(Layering, NoFolderHoldsMoreThanSixteenSources) {
    const fs::path src = fs::path(VANTOREL_SOURCE_ROOT) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_directory())
            continue;
        std::size_t sources = 0;
        for (const auto& file : fs::directory_iterator(entry.path()))
            sources += file.path().extension() == ".cpp";
        EXPECT_LE(sources, 16u) << entry.path();
    }
}
