#pragma once
// Builds a JSON value from the same piece-by-piece calls as JsonWriter, so that one function
// template can either write a document as text or build it as a value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "universe/json/json.hpp"

namespace vantorel {

// Calls must make one well-formed value, as with JsonWriter. Keys must be new in their object,
// as they are in every document built from a fixed list of fields: members are appended
// without searching the object for the key.
class JsonBuilder {
public:
    void begin_object();
    void begin_array();
    // Closes the innermost open object or array.
    void end();
    void key(std::string_view key);

    void value(const Json& value);
    void text(std::string_view text);
    void integer(std::int64_t number);
    void real(double number);
    void null();

    // The value built so far; the builder is left empty.
    Json take();

private:
    // Adds the value where the next one goes and returns it where it now lives.
    Json& place(Json value);

    Json root_;
    std::vector<Json*> open_; // the open containers, innermost last
    std::string key_;
};

} // namespace vantorel
