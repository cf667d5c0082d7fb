#include "workspace/run_system_file.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace vantorel {

namespace {

std::optional<std::string> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

// What the run reads of a system: everything but the view settings.
Json without_display(SystemModel system) {
    system.display = Json::object();
    return system.to_dict();
}

} // namespace

bool file_holds(const std::string& path, const std::string& text) {
    if (path.empty())
        return false;
    const std::optional<std::string> bytes = file_bytes(path);
    return bytes && *bytes == text;
}

RunSystemFile run_system_file(const SystemDocument& document) {
    const SystemModel& system = document.model();
    if (!document.modified() && document.path()) {
        try {
            if (const std::optional<std::string> text = file_bytes(*document.path());
                text &&
                without_display(SystemModel::load(*document.path())) == without_display(system))
                return {*text, document.path()->string()};
        } catch (const ModelError&) {
            // Changed or gone since it was opened: the document's own text below.
        }
    }
    static std::atomic<unsigned> written = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vantorel-run-system-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(written++) + ".json");
    system.save(path);
    const std::optional<std::string> text = file_bytes(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (!text)
        throw ModelError("Cannot read back " + path.string() + ".");
    return {*text, ""};
}

} // namespace vantorel
