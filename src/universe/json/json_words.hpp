#pragma once
// Tests of eight bytes of text at once, shared by the reader and the writer, which both pass over
// long runs of plain string text. Each marks the high bit of the bytes it finds, in a word read
// from the text in the machine's order. No Qt here: the fuzz harness builds these files alone.

#include <cstdint>

namespace vantorel::json_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The bytes that never stand for themselves inside a JSON string: control characters, the quote
// and the backslash. Bytes above the first marked one may be marked wrongly; the first marked
// one is exact.
inline std::uint64_t string_specials(std::uint64_t word) {
    const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighBits;
    return control | zero_bytes(word ^ (kOnes * '"')) | zero_bytes(word ^ (kOnes * '\\'));
}

} // namespace vantorel::json_words
