// What the reader accepts and refuses, rule by rule, in small inputs of our own: RFC 8259 JSON
// plus NaN, Infinity and -Infinity, numbers beyond range rounded, UTF-8 only, no byte-order
// mark, no lone surrogates. The external conformance corpus, when present, runs the same rules
// over its inputs; these tables keep them covered without it.

#include "universe/json/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel {
namespace {

// A rule's label paired with an input that obeys or breaks it. The label is not read by the
// checks; it names the failing row in the trace, since one test walks a whole table.
struct DialectCase {
    const char* rule;
    // Held as std::string and not as a C string because some inputs contain NUL bytes, which are
    // kept when the row gives an explicit length.
    std::string text;
};

// Whatever the reader accepts, both writers must give back.
void expect_accepted_and_written_back(const std::vector<DialectCase>& cases) {
    // ASSERT_NO_THROW returns from this helper, not from the test that called it. The first
    // refused text therefore ends its table, while whatever the test does after the call still
    // runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + testing::PrintToString(c.text));
        // Declared outside the assertion because the macro puts its statement in a scope of its
        // own, and the checks below need the parsed value.
        Json document;
        ASSERT_NO_THROW(document = parse_json(c.text));
        // Documents are compared, not texts, because writing may change the spelling: 1E5 or an
        // escaped letter can come back written differently. same_json also counts NaN as equal to
        // NaN, which an ordinary comparison of reals would not.
        EXPECT_TRUE(same_json(parse_json(to_file_text(document)), document));
        EXPECT_TRUE(same_json(parse_json(to_channel_text(document)), document));
    }
}

// Unlike the accepting helper this one goes on after a failure, so one run shows which rows of the
// table were wrongly accepted. An exception of another type than JsonParseError fails the row too.
void expect_refused(const std::vector<DialectCase>& cases) {
    for (const auto& c : cases) {
        // PrintToString writes control bytes as escapes, so a row with a NUL or a form feed stays
        // readable in the failure message.
        SCOPED_TRACE(std::string(c.rule) + ": " + testing::PrintToString(c.text));
        EXPECT_THROW(parse_json(c.text), JsonParseError);
    }
}

// Gives balanced brackets around nothing: nested_arrays(3) is [[[]]], in which the innermost array
// is empty and counts as a level.
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonDialect, AcceptsStructures) {
    expect_accepted_and_written_back({
        {"top-level number", "2"},
        {"top-level text", "\"x\""},
        {"top-level literals", "null"},
        {"top-level true", "true"},
        {"top-level false", "false"},
        {"whitespace around the value", " \t\r\n[]\n\r\t "},
        {"whitespace between tokens", "{ \"a\" :\t[ 1 ,\n2 ] }"},
        {"500 levels", nested_arrays(500)},
        {"objects inside arrays inside objects", "{\"a\":[{\"b\":[{}]}]}"},
    });
}

TEST(JsonDialect, RefusesStructures) {
    // The UTF-16 row is the four bytes '[', NUL, ']', NUL. Without the length 4 the string would
    // stop at the first NUL and leave a bare '[', which is refused merely as an unclosed array, so
    // the row would no longer test its rule.
    expect_refused({
        {"empty input", ""},
        {"whitespace only", " \n\t"},
        {"two values", "[] []"},
        {"text after the value", "{}x"},
        {"a lone closing bracket", "]"},
        {"a lone comma", ","},
        {"form feed is not whitespace", "[\f]"},
        {"no-break space is not whitespace", "[\xC2\xA0]"},
        {"word joiner is not whitespace", "[\xE2\x81\xA0]"},
        {"byte-order mark", "\xEF\xBB\xBF{}"},
        {"UTF-16 input", std::string("[\0]\0", 4)},
        {"comment", "[1] // note"},
        {"block comment", "[1 /* note */]"},
        {"unclosed array", "[1"},
        {"unclosed object", "{\"a\": 1"},
        {"unclosed text", "[\"a"},
        {"angle brackets", "<null>"},
    });
}

TEST(JsonDialect, AcceptsArrays) {
    expect_accepted_and_written_back({
        {"empty", "[]"},
        {"empty with whitespace", "[ \n ]"},
        {"mixed kinds", "[1, \"a\", true, false, null, {}, []]"},
        {"nested empty", "[[], [[]]]"},
        {"repeated values", "[1,1,1]"},
    });
}

TEST(JsonDialect, RefusesArrays) {
    expect_refused({
        {"trailing comma", "[1,]"},
        {"leading comma", "[,1]"},
        {"double comma", "[1,,2]"},
        {"missing comma", "[1 2]"},
        {"colon instead of comma", "[1: 2]"},
        {"extra closing bracket", "[1]]"},
        {"mismatched closing", "[1}"},
        {"unquoted word", "[x]"},
        {"only a comma", "[,]"},
    });
}

TEST(JsonDialect, AcceptsObjects) {
    // The repeated key passes because the comparison starts from the parsed document. The reader
    // has by then merged both members into one with the value 2, and that single member is what
    // the writers give back.
    expect_accepted_and_written_back({
        {"empty", "{}"},
        {"one member", "{\"a\": 1}"},
        {"empty key", "{\"\": 0}"},
        {"escaped key", "{\"\\u00e9\\n\": 1}"},
        {"repeated key", "{\"a\": 1, \"a\": 2}"},
        {"nested", "{\"a\": {\"b\": {\"c\": []}}}"},
    });
}

TEST(JsonDialect, RefusesObjects) {
    expect_refused({
        {"trailing comma", "{\"a\": 1,}"},
        {"missing colon", "{\"a\" 1}"},
        {"missing value", "{\"a\":}"},
        {"missing key", "{: 1}"},
        {"unquoted key", "{a: 1}"},
        {"single-quoted key", "{'a': 1}"},
        {"number as key", "{1: 1}"},
        {"null as key", "{null: 1}"},
        {"double colon", "{\"a\":: 1}"},
        {"missing comma", "{\"a\": 1 \"b\": 2}"},
        {"extra closing brace", "{\"a\": 1}}"},
        {"mismatched closing", "{\"a\": 1]"},
        {"key without value at the end", "{\"a\""},
    });
}

TEST(JsonDialect, AcceptsText) {
    // A doubled backslash in these literals reaches the reader as a JSON escape, while \xC3 and
    // the like put raw bytes into the input. The surrogate pair D834 DD1E stands for one
    // character: 0x10000 + (0x34 << 10) + 0x11E = U+1D11E.
    expect_accepted_and_written_back({
        {"every simple escape", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\""},
        {"unicode escape", "\"\\u0041\\u00e9\\u4e2d\""},
        {"escaped NUL", "\"\\u0000\""},
        {"escaped noncharacter", "\"\\uFFFF\""},
        {"escaped surrogate pair", "\"\\uD834\\uDD1E\""},
        {"upper and lower hexadecimal", "\"\\u00E9\\u00e9\""},
        {"two-byte UTF-8", "\"\xC3\xA9\""},
        {"three-byte UTF-8", "\"\xE2\x82\xAC\""},
        {"four-byte UTF-8", "\"\xF0\x9F\x98\x80\""},
        {"DEL is not a control character", "\"\x7F\""},
        {"empty text", "\"\""},
    });
}

TEST(JsonDialect, RefusesText) {
    // The raw NUL row needs its length of 7 to keep the bytes after the NUL. Of the UTF-8 rows, C0
    // AF spells '/' in two bytes where one is enough, and ED A0 80 encodes the surrogate U+D800.
    expect_refused({
        {"single quotes", "['a']"},
        {"raw newline", "[\"a\nb\"]"},
        {"raw tab", "[\"a\tb\"]"},
        {"raw NUL", std::string("[\"a\0b\"]", 7)},
        {"unknown escape", "[\"\\a\"]"},
        {"escaped apostrophe", "[\"\\'\"]"},
        {"short unicode escape", "[\"\\u00e\"]"},
        {"non-hexadecimal unicode escape", "[\"\\u00eg\"]"},
        {"upper-case U escape", "[\"\\U00e9\"]"},
        {"lone high surrogate", "[\"\\uD834\"]"},
        {"lone low surrogate", "[\"\\uDD1E\"]"},
        {"two high surrogates", "[\"\\uD834\\uD834\"]"},
        {"backslash at the end", "[\"\\"},
        {"invalid UTF-8 byte", "[\"\xFF\"]"},
        {"overlong UTF-8", "[\"\xC0\xAF\"]"},
        {"UTF-8 surrogate", "[\"\xED\xA0\x80\"]"},
        {"truncated UTF-8", "[\"\xE2\x82\"]"},
        {"invalid UTF-8 outside text", "[\xFF]"},
    });
}

TEST(JsonDialect, AcceptsNumbers) {
    // Rounded values must survive the trip in their rounded form. 1e400 is read as infinity and
    // goes out as Infinity, and 1e-400 is read as the real 0.0, so both writers have to produce a
    // spelling that the reader takes back.
    expect_accepted_and_written_back({
        {"zero", "[0]"},
        {"negative zero", "[-0]"},
        {"negative", "[-123]"},
        {"fraction", "[1.5]"},
        {"exponent", "[1e5]"},
        {"capital exponent", "[1E5]"},
        {"signed exponents", "[1e+5, 1e-5]"},
        {"fraction and exponent", "[-1.25e-3]"},
        {"zero with exponent", "[0e0]"},
        {"largest 64-bit integers", "[9223372036854775807, -9223372036854775808]"},
        {"beyond 64 bits", "[123456789012345678901234567890]"},
        {"exponent beyond range", "[1e400, -1e400]"},
        {"below the smallest real", "[1e-400]"},
        {"not a number", "[NaN]"},
        {"infinities", "[Infinity, -Infinity]"},
    });
}

TEST(JsonDialect, RefusesNumbers) {
    // Several rows begin with a valid number and fail on what follows it: in 0x1F the 0 is
    // complete and the x is left over, and in 1 000 a second value stands where a comma or bracket
    // is due.
    expect_refused({
        {"plus sign", "[+1]"},
        {"leading zero", "[01]"},
        {"negative leading zero", "[-01]"},
        {"fraction without integer part", "[.5]"},
        {"fraction without digits", "[1.]"},
        {"exponent without digits", "[1e]"},
        {"signed exponent without digits", "[1e-]"},
        {"fraction point before exponent", "[2.e3]"},
        {"real exponent", "[1e1.5]"},
        {"hexadecimal", "[0x1F]"},
        {"minus alone", "[-]"},
        {"double minus", "[--1]"},
        {"digit separator", "[1_000]"},
        {"full-width digit", "[\xEF\xBC\x91]"},
        {"lower-case nan", "[nan]"},
        {"negative NaN", "[-NaN]"},
        {"lower-case infinity", "[infinity]"},
        {"abbreviated infinity", "[Inf]"},
        {"plus infinity", "[+Infinity]"},
        {"space inside the number", "[1 000]"},
    });
}

TEST(JsonDialect, AcceptsLiteralsAndRefusesTheirLookalikes) {
    // If this table fails, the refusals below are still checked, because the assertion inside the
    // helper leaves just the helper.
    expect_accepted_and_written_back({{"the three literals", "[true, false, null]"}});
    // One row, fals, stands outside brackets so that the input ends in the middle of the word. The
    // other truncated words are followed by a bracket, which is a different way for the match to
    // stop.
    expect_refused({
        {"capitalised", "[True]"},
        {"upper case", "[NULL]"},
        {"truncated true", "[tru]"},
        {"truncated null", "[nul]"},
        {"truncated false at the end", "fals"},
        {"longer word", "[trueish]"},
        {"undefined", "[undefined]"},
    });
}

} // namespace
} // namespace vantorel
