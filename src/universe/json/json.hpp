#pragma once
// The free-form JSON value of system files and page documents, with our own reader and the two
// writers (file form and channel form). The formats are exact, so no library writer is used.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "universe/json/json_containers.hpp"

namespace vantorel {

// Keeps key order as read or inserted, and integers apart from reals. Copies are deep and,
// like freeing, use no call stack per nesting level.
using Json = nlohmann::basic_json<json_detail::Object, json_detail::Array>;

// Deepest nesting of arrays and objects the reader accepts; deeper input is refused with an
// error that names this limit. Reading, writing, copying and freeing take no call stack per
// level, so the limit only keeps out absurd input (the file form grows with the square of the
// depth) while leaving room for values nested 10,000 levels inside a record.
inline constexpr std::size_t kMaxJsonDepth = 12000;

// what() is "Invalid JSON at line L, column C: " and the message, e.g. "expected ':' after an
// object key". Lines and columns count from 1; columns count characters, not bytes.
class JsonParseError : public std::runtime_error {
public:
    JsonParseError(const std::string& message, std::size_t line, std::size_t column);
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

private:
    std::size_t line_;
    std::size_t column_;
};

// Parses strict UTF-8 JSON text plus the bare words NaN, Infinity and -Infinity. A byte-order
// mark is refused. A repeated key keeps its last value at the place of its first occurrence.
// An integer that does not fit 64 bits is held as a real of the same numeric value.
// Throws JsonParseError, whose message says what went wrong and at which line and column.
Json parse_json(std::string_view text);

// What the reader of a large document may do while the document is being read, so that the
// text, the value and what a caller builds from it are never all held whole together.
struct ParseHooks {
    // Called with each complete element of an array that is a member of the top-level object,
    // with that member's key and the element's place in the array; it may move the element
    // away. A repeated key starts again at index 0.
    std::function<void(std::string_view key, std::size_t index, Json& element)> top_level_element;
    // Called from time to time as reading moves on: the text before `done` is not read again.
    std::function<void(const char* done)> release;
};

// parse_json with the hooks; errors are the same, and so is the value, apart from what the
// hooks moved away.
Json parse_json(std::string_view text, const ParseHooks& hooks);

// Writes JSON text piece by piece, so that a document can be written from its parts without
// first being copied into one value. Two forms:
// - file: the system file form: two-space indentation, one member or element a line, pure ASCII
//   with \u escapes, no newline after the last closing bracket;
// - channel: the form sent to the page: one line, ", " between members and elements, ": " after
//   keys, escaped the same way.
// Calls must make one well-formed value: inside an object every value follows its key().
class JsonWriter {
public:
    enum class Form { file, channel };

    // expected_length: room made at once for text of about that length, so that a long text is
    // not copied each time the buffer doubles; longer text still fits.
    explicit JsonWriter(Form form, std::size_t expected_length = 4096);

    void begin_object();
    void begin_array();
    // Closes the innermost open object or array; an empty one is written "{}" or "[]".
    void end();
    void key(std::string_view key);

    // Any value, written whole without recursion.
    void value(const Json& value);
    void text(std::string_view text);
    void integer(std::int64_t number);
    void real(double number);
    void null();

    // From now on the text is handed to `drain` whenever the buffer is full, instead of the
    // buffer growing: a long text is then never held whole. text() and take() give only what
    // has not been handed over yet.
    void drain_into(std::function<void(std::string_view)> drain);
    // Hands the rest of the text to the drain.
    void flush();

    // The text written so far, valid until the next call.
    std::string_view text() const;
    // The text written so far as a copy; the writer is left empty.
    std::string take();

private:
    using Member = Json::object_t::value_type;
    // The members or elements of an open container still to be written.
    struct Walk {
        const Member* next_member;
        const Member* members_end;
        const Json* next_element;
        const Json* elements_end;
    };
    struct Open {
        char closing;
        bool empty;
    };

    // The text is written into `buffer_` beyond its first `length_` characters, after room() has
    // made space for at least the given count; commit() then marks where the text ends.
    // The inline ones are defined, and used, only in json_writer.cpp.
    inline char* room(std::size_t characters);
    void grow(std::size_t characters);
    inline void commit(const char* end);
    template <std::size_t size>
    void put(const char (&characters)[size]);
    inline void put(char character);

    inline void separate_element();
    inline void before_value();
    inline void open(char opening, char closing);
    inline void close();
    inline void quoted(std::string_view text);
    inline void write_key(std::string_view key);
    template <typename Integer>
    void write_integer(Integer number);
    inline void write_real_value(double number);
    inline void start(const Json& value);

    struct Free {
        void operator()(char* buffer) const noexcept;
    };

    Form form_;
    std::unique_ptr<char, Free> buffer_;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    std::vector<Open> open_;
    std::vector<Walk> walk_;
    bool after_key_ = false;
    std::function<void(std::string_view)> drain_;
};

// The whole value in the file form.
std::string to_file_text(const Json& value);

// The whole value in the channel form.
std::string to_channel_text(const Json& value);

// Frees what an array or object holds and leaves it empty; other values are left as they are.
// The library frees a container by first moving its members onto a list it allocates, which for
// a small container such as a record's section costs more than freeing the members themselves,
// so holders of many small containers empty them this way first. A nested container among the
// members is freed by the library's walk, which takes no call stack per level and, for a large
// tree, frees in the order that suits the heap best.
void release_json(Json& value);

// Deep comparison without recursion, for checking that a text form reads back unchanged: key
// order counts, integers never equal reals, NaN equals NaN, and -0.0 differs from 0.0.
bool same_json(const Json& a, const Json& b);

// A real in the shortest form that reads back to the same double, always with a fraction or an
// exponent: 1800.0, 0.82, 1e-05, 1e+16, 1.98847e+30, -0.0, NaN, Infinity, -Infinity.
std::string format_real(double value);

// Parses ordinary decimal notation, independent of the locale: optional sign, digits, optional
// point and digits, optional exponent; surrounding white space allowed. inf and nan are refused.
std::optional<double> parse_decimal(std::string_view text);

// Reads a JSON number, or a string holding a decimal number (surrounding white space allowed),
// as a double. Anything else (null, true/false, arrays, objects, other text) gives nullopt.
std::optional<double> number_value(const Json& value);

} // namespace vantorel
