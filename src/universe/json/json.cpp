// No Qt in this file: the fuzz harness builds it with the compiler alone.
#include "universe/json/json.hpp"
#include "universe/json/json_words.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantorel {

JsonParseError::JsonParseError(const std::string& message, std::size_t line, std::size_t column)
    : std::runtime_error("Invalid JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + message),
      line_(line), column_(column) {}

namespace {

using Member = std::pair<std::string, Json>;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Marks the bytes of `word` (little-endian) that end a plain run of a string: a string special
// or a byte of a multi-byte character. Bytes above the first marked one may be marked wrongly;
// the first marked one is exact.
std::uint64_t plain_run_stops(std::uint64_t word) {
    return json_words::string_specials(word) | (word & json_words::kHighBits);
}

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a place in the text is, as error messages name it: lines and columns count from 1, and
// columns count characters, not the bytes of one character.
struct TextPlace {
    const char* at;
    std::size_t line;
    std::size_t column;
};

// How many bytes of `word` have their high bit set, when no other bit is set. Unlike
// std::popcount, needs no instruction that not every x86-64 processor has.
std::size_t marked_bytes(std::uint64_t word) {
    return static_cast<std::size_t>(((word >> 7) * json_words::kOnes) >> 56);
}

// How many bytes of [from, to) are marked: eight at a time by `marks` (a word of them in,
// the high bit of each marked byte out), the rest one by one by `is_marked`.
template <typename Marks, typename IsMarked>
std::size_t count_marked(const char* from, const char* to, Marks marks, IsMarked is_marked) {
    std::size_t count = 0;
    const char* p = from;
    for (; to - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        count += marked_bytes(marks(word));
    }
    for (; p < to; ++p)
        count += is_marked(static_cast<unsigned char>(*p));
    return count;
}

// Characters in [from, to): the bytes that do not continue a multi-byte character.
std::size_t count_characters(const char* from, const char* to) {
    const std::size_t continuations = count_marked(
        from, to, [](std::uint64_t word) { return word & ~(word << 1) & json_words::kHighBits; },
        [](unsigned char byte) { return (byte & 0xC0) == 0x80; });
    return static_cast<std::size_t>(to - from) - continuations;
}

std::size_t count_line_breaks(const char* from, const char* to) {
    return count_marked(
        from, to,
        [](std::uint64_t word) {
            constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7F;
            const std::uint64_t v = word ^ 0x0A0A0A0A0A0A0A0A; // a line break becomes a zero byte
            return ~(((v & low_bits) + low_bits) | v | low_bits);
        },
        [](unsigned char byte) { return byte == '\n'; });
}

// The place of `to`, counted on from an earlier place.
TextPlace place_after(const TextPlace& from, const char* to) {
    const std::size_t breaks = count_line_breaks(from.at, to);
    if (breaks == 0)
        return {to, from.line, from.column + count_characters(from.at, to)};
    const char* line_start = to;
    while (line_start[-1] != '\n')
        --line_start;
    return {to, from.line + breaks, 1 + count_characters(line_start, to)};
}

// The decimal number in `text` (JSON number syntax, already checked) as the nearest double.
// Magnitudes beyond the double range round to infinity, tiny ones to zero, as strtod does.
double decimal_to_double(std::string_view text) {
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec !=
        std::errc::result_out_of_range)
        return value;

    // Out of range: decide between overflow and underflow from the decimal exponent of the
    // first significant digit.
    const bool negative = !text.empty() && text.front() == '-';
    std::int64_t digits_before_point = 0;
    std::int64_t first_significant = std::numeric_limits<std::int64_t>::min();
    std::int64_t position = 0; // decimal exponent of the digit being read, relative to the point
    bool after_point = false;
    std::size_t i = negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (!after_point)
            ++digits_before_point;
        ++position;
        if (c != '0' && first_significant == std::numeric_limits<std::int64_t>::min())
            first_significant = position;
    }
    if (first_significant == std::numeric_limits<std::int64_t>::min())
        return negative ? -0.0 : 0.0;
    std::int64_t exponent = 0;
    if (i < text.size()) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent_negative = text[i++] == '-';
        for (; i < text.size(); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 1'000'000'000)
                break; // far beyond any double either way
        }
        if (exponent_negative)
            exponent = -exponent;
    }
    const std::int64_t magnitude = digits_before_point - first_significant + 1 + exponent;
    const double result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

// Reads a JSON text with an explicit stack of open containers, so that nesting depth costs
// heap, not call stack.
class Reader {
public:
    explicit Reader(std::string_view text, const ParseHooks* hooks = nullptr)
        : pos_(text.data()), end_(text.data() + text.size()),
          hooks_(hooks), known_{text.data(), 1, 1} {}

    Json read() {
        if (end_ - pos_ >= 3 && static_cast<unsigned char>(pos_[0]) == 0xEF &&
            static_cast<unsigned char>(pos_[1]) == 0xBB &&
            static_cast<unsigned char>(pos_[2]) == 0xBF)
            fail("a byte-order mark is not allowed");

        Json root;
        Json* slot = &root;
        for (;;) {
            skip_space();
            const bool opened_container = read_value(*slot);
            slot = opened_container ? first_slot_of_open_container() : next_slot();
            if (!slot)
                break;
            if (hooks_ && hooks_->release && pos_ - known_.at >= kReleaseStep) {
                known_ = place_after(known_, pos_);
                hooks_->release(pos_);
            }
        }
        skip_space();
        if (pos_ != end_)
            fail("unexpected text after the JSON value");
        return root;
    }

private:
    struct Frame {
        Json* target = nullptr;
        bool is_object = false;
        // Members and elements are gathered here and moved into the container when it closes,
        // which then allocates once. An object's own vector would also copy its members
        // whenever it grew, because its keys are const.
        std::vector<Member> members;
        std::vector<Json> elements;
        // Built only for objects with many members, so repeated keys stay cheap to find.
        std::unordered_map<std::string, std::size_t> index;
        std::size_t filling = 0; // the member whose value is being read
    };

    static constexpr std::size_t kLinearKeySearchLimit = 16;
    // How much text is read between two hand-backs of the text before it.
    static constexpr std::ptrdiff_t kReleaseStep = 1 << 20;

    const char* pos_;
    const char* end_;
    const ParseHooks* hooks_;
    // A place whose line and column are known; the text before it may have been handed back.
    TextPlace known_;
    // A deque keeps every frame in place while deeper ones are added; frames are reused so that
    // their buffers are allocated once per depth.
    std::deque<Frame> frames_;
    std::size_t depth_ = 0;
    std::string key_;

    [[noreturn]] void fail(const std::string& what) const { fail_at(pos_, what); }

    [[noreturn]] void fail_at(const char* at, const std::string& what) const {
        const TextPlace place = place_after(known_, at);
        throw JsonParseError(what, place.line, place.column);
    }

    void skip_space() {
        while (pos_ != end_ && is_json_space(*pos_))
            ++pos_;
    }

    bool at_end() const { return pos_ == end_; }

    void expect_word(std::string_view word, const char* start) {
        if (static_cast<std::size_t>(end_ - pos_) < word.size() ||
            std::string_view(pos_, word.size()) != word)
            fail_at(start, "invalid literal; expected a value");
        pos_ += word.size();
    }

    // Fills `slot` with the value at the current position. Returns true when that value is a
    // non-empty array or object whose first element still has to be read.
    bool read_value(Json& slot) {
        if (at_end())
            fail("unexpected end of input; expected a value");
        const char* start = pos_;
        switch (*pos_) {
        case '{':
        case '[':
            return open_container(slot);
        case '"':
            slot = read_string();
            return false;
        case 't':
            expect_word("true", start);
            slot = true;
            return false;
        case 'f':
            expect_word("false", start);
            slot = false;
            return false;
        case 'n':
            expect_word("null", start);
            slot = nullptr;
            return false;
        case 'N':
            expect_word("NaN", start);
            slot = std::numeric_limits<double>::quiet_NaN();
            return false;
        case 'I':
            expect_word("Infinity", start);
            slot = std::numeric_limits<double>::infinity();
            return false;
        default:
            if (*pos_ == '-' || is_digit(*pos_)) {
                slot = read_number();
                return false;
            }
            fail("unexpected character; expected a value");
        }
    }

    bool open_container(Json& slot) {
        if (depth_ >= kMaxJsonDepth)
            fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        const bool is_object = *pos_ == '{';
        ++pos_;
        skip_space();
        if (!at_end() && *pos_ == (is_object ? '}' : ']')) {
            ++pos_;
            slot = is_object ? Json::object() : Json::array();
            return false;
        }
        if (depth_ == frames_.size())
            frames_.emplace_back();
        Frame& frame = frames_[depth_++];
        frame.target = &slot;
        frame.is_object = is_object;
        return true;
    }

    // The slot of the first element of the container just opened.
    Json* first_slot_of_open_container() { return slot_for_next_element(frames_[depth_ - 1]); }

    Json* slot_for_next_element(Frame& frame) {
        skip_space();
        if (!frame.is_object)
            return &frame.elements.emplace_back();
        if (at_end() || *pos_ != '"')
            fail("expected '\"' to begin an object key");
        read_string_into(key_);
        skip_space();
        if (at_end() || *pos_ != ':')
            fail("expected ':' after an object key");
        ++pos_;
        return &member_slot(frame);
    }

    // A repeated key keeps its first place and takes the new value.
    Json& member_slot(Frame& frame) {
        auto& members = frame.members;
        if (members.size() < kLinearKeySearchLimit) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == key_)
                    return filling(frame, i);
        } else {
            if (frame.index.empty())
                for (std::size_t i = 0; i < members.size(); ++i)
                    frame.index.emplace(members[i].first, i);
            const auto [found, inserted] = frame.index.try_emplace(key_, members.size());
            if (!inserted)
                return filling(frame, found->second);
        }
        members.emplace_back(std::move(key_), Json());
        return filling(frame, members.size() - 1);
    }

    static Json& filling(Frame& frame, std::size_t member) {
        frame.filling = member;
        return frame.members[member].second;
    }

    // After a complete value: the slot of the next element, closing every container that ends
    // here. nullptr when the top-level value is complete.
    Json* next_slot() {
        while (depth_ > 0) {
            if (depth_ == 2)
                top_level_element_complete();
            Frame& frame = frames_[depth_ - 1];
            skip_space();
            if (!at_end() && *pos_ == ',') {
                ++pos_;
                return slot_for_next_element(frame);
            }
            if (!at_end() && *pos_ == (frame.is_object ? '}' : ']')) {
                ++pos_;
                close(frame);
                --depth_;
                continue;
            }
            fail(frame.is_object ? "expected ',' or '}' after an object member"
                                 : "expected ',' or ']' after an array element");
        }
        return nullptr;
    }

    // The value just read is the last element of the innermost open container; tells the hook
    // when that container is an array that is a member of the top-level object.
    void top_level_element_complete() {
        const Frame& document = frames_[0];
        Frame& array = frames_[1];
        if (!hooks_ || !hooks_->top_level_element || !document.is_object || array.is_object)
            return;
        hooks_->top_level_element(document.members[document.filling].first,
                                  array.elements.size() - 1, array.elements.back());
    }

    static void close(Frame& frame) {
        if (frame.is_object) {
            Json object = Json::object();
            auto& storage = object.get_ref<Json::object_t&>().storage();
            storage.reserve(frame.members.size());
            for (auto& member : frame.members)
                storage.emplace_back(std::move(member.first), std::move(member.second));
            frame.members.clear();
            frame.index.clear();
            *frame.target = std::move(object);
        } else {
            Json array = Json::array();
            auto& storage = array.get_ref<Json::array_t&>().storage();
            storage.reserve(frame.elements.size());
            std::move(frame.elements.begin(), frame.elements.end(), std::back_inserter(storage));
            frame.elements.clear();
            *frame.target = std::move(array);
        }
    }

    Json read_number() {
        const char* start = pos_;
        if (*pos_ == '-') {
            ++pos_;
            if (!at_end() && *pos_ == 'I') {
                expect_word("Infinity", start + 1);
                return -std::numeric_limits<double>::infinity();
            }
        }
        if (at_end() || !is_digit(*pos_))
            fail("invalid number; expected a digit");
        if (*pos_ == '0') {
            ++pos_;
            if (!at_end() && is_digit(*pos_))
                fail("invalid number; a leading zero is not allowed");
        } else {
            while (!at_end() && is_digit(*pos_))
                ++pos_;
        }
        bool is_real = false;
        if (!at_end() && *pos_ == '.') {
            is_real = true;
            ++pos_;
            if (at_end() || !is_digit(*pos_))
                fail("invalid number; expected a digit after '.'");
            while (!at_end() && is_digit(*pos_))
                ++pos_;
        }
        if (!at_end() && (*pos_ == 'e' || *pos_ == 'E')) {
            is_real = true;
            ++pos_;
            if (!at_end() && (*pos_ == '+' || *pos_ == '-'))
                ++pos_;
            if (at_end() || !is_digit(*pos_))
                fail("invalid number; expected a digit in the exponent");
            while (!at_end() && is_digit(*pos_))
                ++pos_;
        }
        const std::string_view text(start, static_cast<std::size_t>(pos_ - start));
        if (!is_real) {
            std::int64_t integer = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), integer).ec == std::errc())
                return integer;
            std::uint64_t unsigned_integer = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), unsigned_integer).ec ==
                std::errc())
                return unsigned_integer;
        }
        return decimal_to_double(text);
    }

    // A string without escapes, the common case, is built straight from the text.
    Json read_string() {
        const char* run = ++pos_;
        skip_plain_run();
        if (!at_end() && *pos_ == '"') {
            const std::string_view text(run, static_cast<std::size_t>(pos_++ - run));
            return Json(std::string(text));
        }
        pos_ = run - 1;
        std::string text;
        read_string_into(text);
        return text;
    }

    // Moves past characters that need no decoding, checking the UTF-8 of those beyond ASCII.
    void skip_plain_run() {
        for (;;) {
            if constexpr (std::endian::native == std::endian::little) {
                while (end_ - pos_ >= 8) {
                    std::uint64_t word;
                    std::memcpy(&word, pos_, sizeof word);
                    const std::uint64_t stops = plain_run_stops(word);
                    if (stops != 0) {
                        pos_ += std::countr_zero(stops) / 8;
                        break;
                    }
                    pos_ += 8;
                }
            }
            if (at_end())
                return;
            const auto c = static_cast<unsigned char>(*pos_);
            if (c >= 0x80)
                pos_ += utf8_sequence_length();
            else if (c < 0x20 || c == '"' || c == '\\')
                return;
            else
                ++pos_;
        }
    }

    // Reads a string starting at its opening quote; checks the UTF-8 and decodes escapes. Text
    // between escapes is appended in one piece.
    void read_string_into(std::string& out) {
        out.clear();
        ++pos_;
        for (;;) {
            const char* run = pos_;
            skip_plain_run();
            out.append(run, static_cast<std::size_t>(pos_ - run));
            if (at_end())
                fail("unexpected end of input inside a string");
            if (*pos_ == '"') {
                ++pos_;
                return;
            }
            if (*pos_ != '\\')
                fail("control character in a string; it must be written as an escape");
            read_escape(out);
        }
    }

    // Length of the valid UTF-8 sequence at the position: no overlong forms, no surrogates, no
    // code points above U+10FFFF, no truncation.
    std::size_t utf8_sequence_length() const {
        const auto byte = [&](std::size_t i) -> unsigned {
            return pos_ + i < end_ ? static_cast<unsigned char>(pos_[i]) : 0u;
        };
        const auto in = [](unsigned b, unsigned low, unsigned high) {
            return b >= low && b <= high;
        };
        const unsigned lead = byte(0);
        std::size_t length = 0;
        bool valid = false;
        if (in(lead, 0xC2, 0xDF)) {
            length = 2;
            valid = in(byte(1), 0x80, 0xBF);
        } else if (in(lead, 0xE0, 0xEF)) {
            length = 3;
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            valid = in(byte(1), low, high) && in(byte(2), 0x80, 0xBF);
        } else if (in(lead, 0xF0, 0xF4)) {
            length = 4;
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            valid = in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF);
        }
        if (!valid)
            fail("invalid UTF-8 in a string");
        return length;
    }

    void read_escape(std::string& out) {
        const char* start = pos_;
        ++pos_;
        if (at_end())
            fail("unexpected end of input inside a string");
        const char c = *pos_++;
        switch (c) {
        case '"':
            out += '"';
            return;
        case '\\':
            out += '\\';
            return;
        case '/':
            out += '/';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            fail_at(start, "invalid escape in a string");
        }
        std::uint32_t code = read_hex4(start);
        if (code >= 0xDC00 && code <= 0xDFFF)
            fail_at(start, "\\u escape of a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (end_ - pos_ < 2 || pos_[0] != '\\' || pos_[1] != 'u')
                fail_at(start, "\\u escape of a high surrogate without its low surrogate");
            const char* second = pos_;
            pos_ += 2;
            const std::uint32_t low = read_hex4(second);
            if (low < 0xDC00 || low > 0xDFFF)
                fail_at(start, "\\u escape of a high surrogate without its low surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
    }

    std::uint32_t read_hex4(const char* escape_start) {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end())
                fail_at(escape_start, "\\u escape needs four hexadecimal digits");
            const char c = *pos_;
            unsigned digit = 0;
            if (is_digit(c))
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                fail_at(escape_start, "\\u escape needs four hexadecimal digits");
            code = code * 16 + digit;
            ++pos_;
        }
        return code;
    }

    static void append_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
};

bool same_scalar(const Json& a, const Json& b) {
    if (a.is_number_integer() && b.is_number_integer()) {
        // Signed and unsigned integers are one kind; compare their values.
        const auto as_unsigned = [](const Json& v) -> std::optional<std::uint64_t> {
            if (v.is_number_unsigned())
                return v.get<std::uint64_t>();
            const auto signed_value = v.get<std::int64_t>();
            if (signed_value < 0)
                return std::nullopt;
            return static_cast<std::uint64_t>(signed_value);
        };
        if (a.is_number_unsigned() || b.is_number_unsigned())
            return as_unsigned(a) == as_unsigned(b);
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.type() != b.type())
        return false;
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    return a == b;
}

bool is_decimal_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

Json parse_json(std::string_view text) {
    return Reader(text).read();
}

Json parse_json(std::string_view text, const ParseHooks& hooks) {
    return Reader(text, &hooks).read();
}

bool same_json(const Json& a, const Json& b) {
    std::vector<std::pair<const Json*, const Json*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->is_object() && y->is_object()) {
            const auto& xs = x->get_ref<const Json::object_t&>().storage();
            const auto& ys = y->get_ref<const Json::object_t&>().storage();
            if (xs.size() != ys.size())
                return false;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                if (xs[i].first != ys[i].first)
                    return false;
                pending.emplace_back(&xs[i].second, &ys[i].second);
            }
        } else if (x->is_array() && y->is_array()) {
            const auto& xs = x->get_ref<const Json::array_t&>();
            const auto& ys = y->get_ref<const Json::array_t&>();
            if (xs.size() != ys.size())
                return false;
            for (std::size_t i = 0; i < xs.size(); ++i)
                pending.emplace_back(&xs[i], &ys[i]);
        } else if (!same_scalar(*x, *y)) {
            return false;
        }
    }
    return true;
}

std::optional<double> parse_decimal(std::string_view text) {
    while (!text.empty() && is_decimal_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_decimal_space(text.back()))
        text.remove_suffix(1);
    // from_chars takes no plus sign.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);

    // Check the shape ourselves: from_chars alone would also take "inf", "nan" and hex forms.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const auto skip_digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i]))
            ++i;
        return i - start;
    };
    std::size_t digits = skip_digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skip_digits();
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (skip_digits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has no finite value.
        const double rounded = decimal_to_double(text);
        if (std::isinf(rounded))
            return std::nullopt;
        return rounded;
    }
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> number_value(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return parse_decimal(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

} // namespace vantorel
