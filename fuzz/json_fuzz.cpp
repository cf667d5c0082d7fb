// libFuzzer harness for the JSON reader and writers: any input is either refused with a parse
// error or read into a document that copies unchanged and reads back unchanged from both of
// its text forms.
#include "universe/json/json.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what, const std::string& text) {
    if (condition)
        return;
    std::fprintf(stderr, "json_fuzz: %s\n%s\n", what, text.substr(0, 2000).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantorel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Json document;
    try {
        document = parse_json(input);
    } catch (const JsonParseError&) {
        return 0;
    }

    const Json copy = document;
    require(same_json(copy, document), "a copy differs from the document",
            to_channel_text(document));

    const std::string file = to_file_text(document);
    Json from_file;
    try {
        from_file = parse_json(file);
    } catch (const JsonParseError& error) {
        require(false, error.what(), file);
    }
    require(same_json(from_file, document), "the file form reads back as another document", file);

    const std::string channel = to_channel_text(document);
    Json from_channel;
    try {
        from_channel = parse_json(channel);
    } catch (const JsonParseError& error) {
        require(false, error.what(), channel);
    }
    require(same_json(from_channel, document), "the channel form reads back as another document",
            channel);
    return 0;
}
