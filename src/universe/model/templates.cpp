/*
 * Gathers template objects from a fixed list of JSON files into one vector, then answers questions
 * about that vector. Each file passes through reading, parsing and shape checks before its items
 * are appended, so a rejected file adds nothing and leaves earlier items in place. Selection by
 * type returns positions in the vector, and labels are worked out from one item at a time. No
 * state is kept between calls.
 */
#include "universe/model/templates.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "universe/json/json_member.hpp"

namespace vantorel {

namespace {

// The whole file, or nothing when it is not a readable regular file (a folder or a pipe of
// that name must not block or fail the editor).
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    // With an error code passed in, a failed lookup gives false instead of throwing, so a missing
    // file leaves here too.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return text;
}

void append_file_templates(const std::filesystem::path& path, std::vector<Json>& templates) {
    const std::optional<std::string> text = read_regular_file(path);
    if (!text)
        return;
    Json document;
    try {
        document = parse_json(*text);
    } catch (const JsonParseError&) {
        return;
    }
    if (!document.is_object())
        return;
    const auto list = document.find("templates");
    if (list == document.end() || !list->is_array())
        return;
    for (const Json& item : *list) {
        // Copied, because the parsed document ends with this call.
        if (item.is_object())
            templates.push_back(item);
    }
}

// A non-empty text member, else nothing.
const std::string* text_member(const Json& tmpl, const char* key) {
    // The returned pointer refers into `tmpl`, so it must not outlive it.
    const Json* found = find_member(tmpl, key);
    if (!found || !found->is_string())
        return nullptr;
    const std::string& text = found->get_ref<const std::string&>();
    return text.empty() ? nullptr : &text;
}

} // namespace

std::vector<Json> load_templates(const std::filesystem::path& project_root) {
    std::vector<Json> templates;
    for (std::string_view file : TEMPLATE_FILES) {
        append_file_templates(project_root / file, templates);
    }
    return templates;
}

std::vector<std::size_t> templates_for_type(const std::vector<Json>& templates,
                                            std::string_view type) {
    std::vector<std::size_t> offered;
    // With types star, planet, star, asking for "star" gives 0 and 2; the positions hold only
    // while the vector keeps its order.
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const Json& tmpl = templates[i];
        if (!tmpl.is_object())
            continue;
        const auto found = tmpl.find("type");
        if (found != tmpl.end() && found->is_string() &&
            found->get_ref<const std::string&>() == type) {
            offered.push_back(i);
        }
    }
    return offered;
}

std::string template_label(const Json& tmpl) {
    if (!tmpl.is_object())
        return "Template";
    // An empty name counts as absent: name "" with id "sun" gives "sun".
    if (const std::string* name = text_member(tmpl, "name"))
        return *name;
    if (const std::string* id = text_member(tmpl, "id"))
        return *id;
    return "Template";
}

} // namespace vantorel
