// The two text forms of JSON values. No Qt in this file: the fuzz harness builds it with the
// compiler alone.
//
// Speed matters here: the render payload of a large system is several megabytes of text and is
// written on every edit. The text is therefore written straight into a buffer that has been made
// large enough beforehand, and plain text is copied eight bytes at a time.
#include "universe/json/json.hpp"
#include "universe/json/json_words.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace vantorel {
namespace {

// ---- text ----

// Most characters an input byte can become: a control character is written \u00XX.
constexpr std::size_t kMostCharactersPerByte = 6;

// Printable ASCII except the quote and the backslash is written as it is.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// Whether any of the eight bytes of `word` is not plain. May say so of a plain word too, which
// only sends it the slow way, but never misses a byte that must be escaped.
bool needs_escape(std::uint64_t word) {
    using json_words::kHighBits, json_words::kOnes;
    const std::uint64_t delete_or_above = (word | (word + kOnes)) & kHighBits;
    return (json_words::string_specials(word) | delete_or_above) != 0;
}

char* write_hex_escape(char* out, std::uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'u';
    out[2] = kHex[(unit >> 12) & 0xF];
    out[3] = kHex[(unit >> 8) & 0xF];
    out[4] = kHex[(unit >> 4) & 0xF];
    out[5] = kHex[unit & 0xF];
    return out + 6;
}

// The code point of the UTF-8 sequence at text[i], advancing i. Bytes that are not valid UTF-8
// (only possible in text built in memory, never in text read by the reader) give U+FFFD each.
std::uint32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) -> unsigned {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned lead = byte(0);
    std::uint32_t code = 0xFFFD;
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        code = ((lead & 0x1F) << 6) | (byte(1) & 0x3F);
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        const std::uint32_t c = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            code = c;
            length = 3;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) &&
               continuation(3)) {
        const std::uint32_t c = ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            code = c;
            length = 4;
        }
    }
    i += length;
    return code;
}

// Writes the character at text[i], which is not plain, as its escape; advances i past it.
char* write_escaped_character(char* out, std::string_view text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto two = [&](char letter) {
        ++i;
        out[0] = '\\';
        out[1] = letter;
        return out + 2;
    };
    switch (c) {
    case '"':
        return two('"');
    case '\\':
        return two('\\');
    case '\n':
        return two('n');
    case '\r':
        return two('r');
    case '\t':
        return two('t');
    case '\b':
        return two('b');
    case '\f':
        return two('f');
    default:
        break;
    }
    if (c < 0x80) {
        ++i;
        return write_hex_escape(out, c);
    }
    const std::uint32_t code = decode_utf8(text, i);
    if (code < 0x10000)
        return write_hex_escape(out, code);
    out = write_hex_escape(out, 0xD800 + ((code - 0x10000) >> 10));
    return write_hex_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
}

// Writes text[i, end) escaped, advancing i; a character that begins before `end` is written
// whole, so i may end up to three bytes past it. The caller provides room for
// kMostCharactersPerByte characters for each byte up to i.
char* write_escaped(char* out, std::string_view text, std::size_t& i, std::size_t end) {
    const char* const bytes = text.data();
    while (i < end) {
        if (end - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (!needs_escape(word)) {
                std::memcpy(out, &word, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (kPlain[c]) {
            *out++ = static_cast<char>(c);
            ++i;
        } else {
            out = write_escaped_character(out, text, i);
        }
    }
    return out;
}

// ---- numbers ----

constexpr std::size_t kLongestNumber = 32;

// The fixed-point form of a real whose shortest form has at most 15 significant digits and lies
// in the fixed-point range: whole numbers and the few decimals of hand-entered values, found
// without the general search for the shortest digits, which costs ten times as much. Returns
// nullptr for any other real.
//
// Two different numbers of at most 15 significant digits never read as the same double, so a
// decimal of that length that reads back to the value is its shortest form.
char* write_short_decimal(char* out, double value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                              1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                              1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr double kSmallest = 1e-4;   // below it the exponent form is used
    constexpr double kDigitLimit = 1e15; // the first number with 16 digits

    const double magnitude = std::fabs(value);
    if (!(magnitude >= kSmallest && magnitude < kDigitLimit))
        return nullptr;
    // value = digits / 10^decimals, both exact doubles, so the division reads the decimal back.
    std::int64_t digits = 0;
    int decimals = 0;
    for (;; ++decimals) {
        const double power = kPowersOfTen[decimals];
        const double scaled = magnitude * power;
        if (scaled >= kDigitLimit)
            return nullptr;
        if (scaled == std::trunc(scaled) && scaled / power == magnitude) {
            digits = static_cast<std::int64_t>(scaled);
            break;
        }
    }
    while (decimals > 0 && digits % 10 == 0) {
        digits /= 10;
        --decimals;
    }

    char text[kLongestNumber];
    const auto count = static_cast<int>(std::to_chars(text, text + sizeof text, digits).ptr - text);
    if (value < 0)
        *out++ = '-';
    if (decimals == 0) {
        out = std::copy_n(text, count, out);
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    if (count > decimals) {
        out = std::copy_n(text, count - decimals, out);
        *out++ = '.';
        return std::copy_n(text + count - decimals, decimals, out);
    }
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, decimals - count, '0');
    return std::copy_n(text, count, out);
}

// Writes the real into `out` (room for kLongestNumber characters) and returns the end of the text.
char* write_real(char* out, double value) {
    if (std::isnan(value))
        return std::copy_n("NaN", 3, out);
    if (std::isinf(value))
        return value < 0 ? std::copy_n("-Infinity", 9, out) : std::copy_n("Infinity", 8, out);
    if (value == 0.0)
        return std::signbit(value) ? std::copy_n("-0.0", 4, out) : std::copy_n("0.0", 3, out);
    if (char* end = write_short_decimal(out, value))
        return end;

    // The shortest round-trip digits in scientific form, e.g. "-1.8e+03", then reshaped.
    char scientific[kLongestNumber];
    char* const sci_end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                        std::chars_format::scientific)
                              .ptr;
    const char* e = std::find(scientific, sci_end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), sci_end, exponent);
    if (exponent < -4 || exponent >= 16)
        return std::copy(scientific, sci_end, out);

    const char* mantissa = scientific;
    if (*mantissa == '-')
        *out++ = *mantissa++;
    char digits[20];
    std::size_t digit_count = 0;
    for (const char* p = mantissa; p < e; ++p)
        if (*p != '.')
            digits[digit_count++] = *p;

    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy_n(digits, digit_count, out);
    }
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    if (digit_count <= integer_digits) {
        out = std::copy_n(digits, digit_count, out);
        out = std::fill_n(out, integer_digits - digit_count, '0');
        *out++ = '.';
        *out++ = '0';
        return out;
    }
    out = std::copy_n(digits, integer_digits, out);
    *out++ = '.';
    return std::copy(digits + integer_digits, digits + digit_count, out);
}

} // namespace

// ---- the writer ----

// The private operations are inline so that the compiler folds them into their callers: the
// library is built position independent, and then it does not do so for ordinary functions.

void JsonWriter::Free::operator()(char* buffer) const noexcept {
    std::free(buffer);
}

JsonWriter::JsonWriter(Form form, std::size_t expected_length) : form_(form) {
    grow(std::max<std::size_t>(expected_length, 1));
}

inline char* JsonWriter::room(std::size_t characters) {
    if (capacity_ - length_ < characters) [[unlikely]]
        grow(characters);
    return buffer_.get() + length_;
}

// realloc neither clears the new room nor, for a block large enough to be mapped on its own,
// copies the text: the pages are moved.
void JsonWriter::grow(std::size_t characters) {
    if (drain_ && length_ > 0) {
        drain_({buffer_.get(), length_});
        length_ = 0;
        if (capacity_ >= characters)
            return;
    }
    const std::size_t capacity = std::max(capacity_ * 2, length_ + characters);
    char* grown = static_cast<char*>(std::realloc(buffer_.get(), capacity));
    if (grown == nullptr)
        throw std::bad_alloc();
    static_cast<void>(buffer_.release());
    buffer_.reset(grown);
    capacity_ = capacity;
}

inline void JsonWriter::commit(const char* end) {
    length_ = static_cast<std::size_t>(end - buffer_.get());
}

template <std::size_t size>
inline void JsonWriter::put(const char (&characters)[size]) {
    char* out = room(size - 1);
    std::memcpy(out, characters, size - 1);
    commit(out + size - 1);
}

inline void JsonWriter::put(char character) {
    char* out = room(1);
    *out = character;
    commit(out + 1);
}

// Before a key, or a value in an array: the separator and, in the file form, the line break and
// indentation of a new element.
inline void JsonWriter::separate_element() {
    if (open_.empty())
        return;
    Open& innermost = open_.back();
    const std::size_t indentation = form_ == Form::file ? 2 * open_.size() : 0;
    char* out = room(2 + indentation);
    if (!innermost.empty) {
        *out++ = ',';
        if (form_ == Form::channel)
            *out++ = ' ';
    }
    innermost.empty = false;
    if (form_ == Form::file) {
        *out++ = '\n';
        out = std::fill_n(out, indentation, ' ');
    }
    commit(out);
}

inline void JsonWriter::before_value() {
    if (after_key_)
        after_key_ = false;
    else
        separate_element();
}

inline void JsonWriter::open(char opening, char closing) {
    before_value();
    put(opening);
    open_.push_back(Open{closing, true});
}

inline void JsonWriter::close() {
    const Open closed = open_.back();
    open_.pop_back();
    if (!closed.empty && form_ == Form::file) {
        const std::size_t indentation = 2 * open_.size();
        char* out = room(1 + indentation);
        *out++ = '\n';
        commit(std::fill_n(out, indentation, ' '));
    }
    put(closed.closing);
}

inline void JsonWriter::quoted(std::string_view text) {
    // Room is taken a piece at a time, so that a long text does not ask for six times its size.
    constexpr std::size_t kPiece = 1024;
    constexpr std::size_t kLongestCharacter = 4; // bytes of UTF-8
    std::size_t i = 0;
    char* out =
        room(2 + kMostCharactersPerByte * (std::min(text.size(), kPiece) + kLongestCharacter));
    *out++ = '"';
    while (i < text.size()) {
        if (i > 0) {
            commit(out);
            out = room(1 + kMostCharactersPerByte * (kPiece + kLongestCharacter));
        }
        out = write_escaped(out, text, i, std::min(text.size(), i + kPiece));
    }
    *out++ = '"';
    commit(out);
}

inline void JsonWriter::write_key(std::string_view key) {
    separate_element();
    quoted(key);
    put(": ");
    after_key_ = true;
}

template <typename Integer>
inline void JsonWriter::write_integer(Integer number) {
    before_value();
    char* out = room(kLongestNumber);
    commit(std::to_chars(out, out + kLongestNumber, number).ptr);
}

inline void JsonWriter::write_real_value(double number) {
    before_value();
    commit(write_real(room(kLongestNumber), number));
}

// Opens a container and adds its walk record, or writes a scalar whole.
inline void JsonWriter::start(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        open('{', '}');
        const auto& members = value.get_ptr<const Json::object_t*>()->storage();
        walk_.push_back(Walk{members.data(), members.data() + members.size(), nullptr, nullptr});
        return;
    }
    case Json::value_t::array: {
        open('[', ']');
        const auto& elements = value.get_ptr<const Json::array_t*>()->storage();
        walk_.push_back(Walk{nullptr, nullptr, elements.data(), elements.data() + elements.size()});
        return;
    }
    case Json::value_t::null:
        before_value();
        put("null");
        return;
    case Json::value_t::boolean:
        before_value();
        if (*value.get_ptr<const Json::boolean_t*>())
            put("true");
        else
            put("false");
        return;
    case Json::value_t::string:
        before_value();
        quoted(*value.get_ptr<const Json::string_t*>());
        return;
    case Json::value_t::number_integer:
        write_integer(*value.get_ptr<const Json::number_integer_t*>());
        return;
    case Json::value_t::number_unsigned:
        write_integer(*value.get_ptr<const Json::number_unsigned_t*>());
        return;
    case Json::value_t::number_float:
        write_real_value(*value.get_ptr<const Json::number_float_t*>());
        return;
    case Json::value_t::binary:
        throw std::invalid_argument("binary data has no JSON text form");
    case Json::value_t::discarded:
        throw std::invalid_argument("a discarded value has no JSON text form");
    }
}

void JsonWriter::begin_object() {
    open('{', '}');
}

void JsonWriter::begin_array() {
    open('[', ']');
}

void JsonWriter::end() {
    close();
}

void JsonWriter::key(std::string_view key) {
    write_key(key);
}

void JsonWriter::text(std::string_view text) {
    before_value();
    quoted(text);
}

void JsonWriter::integer(std::int64_t number) {
    write_integer(number);
}

void JsonWriter::real(double number) {
    write_real_value(number);
}

void JsonWriter::null() {
    before_value();
    put("null");
}

void JsonWriter::value(const Json& root) {
    const std::size_t outer = walk_.size();
    start(root);
    while (walk_.size() > outer) {
        Walk& walk = walk_.back();
        // `start` may add a walk record, so `walk` is not used after it.
        if (walk.next_member != walk.members_end) {
            const Member& member = *walk.next_member++;
            write_key(member.first);
            start(member.second);
        } else if (walk.next_element != walk.elements_end) {
            start(*walk.next_element++);
        } else {
            walk_.pop_back();
            close();
        }
    }
}

void JsonWriter::drain_into(std::function<void(std::string_view)> drain) {
    drain_ = std::move(drain);
}

void JsonWriter::flush() {
    if (drain_ && length_ > 0)
        drain_({buffer_.get(), length_});
    length_ = 0;
}

std::string_view JsonWriter::text() const {
    return {buffer_.get(), length_};
}

std::string JsonWriter::take() {
    std::string text(buffer_.get(), length_);
    length_ = 0;
    return text;
}

std::string to_file_text(const Json& value) {
    JsonWriter writer(JsonWriter::Form::file);
    writer.value(value);
    return writer.take();
}

std::string to_channel_text(const Json& value) {
    JsonWriter writer(JsonWriter::Form::channel);
    writer.value(value);
    return writer.take();
}

std::string format_real(double value) {
    char buffer[kLongestNumber];
    return std::string(buffer, write_real(buffer, value));
}

} // namespace vantorel
