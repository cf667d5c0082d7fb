#include "universe/json/number_format.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vantorel {
namespace {

// std::to_chars with a precision rounds the exact binary value, ties to even, and never looks
// at the locale. Large enough for the longest fixed form of the largest double.
std::string to_chars_text(double value, std::chars_format form, int precision) {
    if (std::isnan(value)) {
        return "nan"; // to_chars would write "-nan" for a NaN with the sign bit set
    }
    std::array<char, 512> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, form, precision);
    return std::string(buffer.data(), result.ptr);
}

// Inserts "," between groups of three digits of the leading integer part.
std::string group_integer_digits(const std::string& text) {
    const std::size_t digits_begin = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    std::size_t digits_end = digits_begin;
    while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') {
        ++digits_end;
    }
    const std::size_t digit_count = digits_end - digits_begin;
    if (digit_count <= 3) {
        return text;
    }
    std::string grouped = text.substr(0, digits_begin);
    for (std::size_t i = digits_begin; i < digits_end; ++i) {
        const std::size_t remaining = digits_end - i;
        if (i > digits_begin && remaining % 3 == 0) {
            grouped += ',';
        }
        grouped += text[i];
    }
    grouped += text.substr(digits_end);
    return grouped;
}

std::string fixed(double value, int decimals) {
    return to_chars_text(value, std::chars_format::fixed, decimals);
}

std::string grouped_fixed(double value, int decimals) {
    return group_integer_digits(fixed(value, decimals));
}

std::string scientific(double value, int decimals) {
    return to_chars_text(value, std::chars_format::scientific, decimals);
}

// The general form of printf's %g: fixed or exponent notation by the rounded exponent, trailing
// zeros and a trailing point removed.
std::string general(double value, int significant_digits) {
    return to_chars_text(value, std::chars_format::general, significant_digits);
}

} // namespace

std::string format_F1(double value) {
    return fixed(value, 1);
}
std::string format_F3(double value) {
    return fixed(value, 3);
}

std::string format_N0(double value) {
    return grouped_fixed(value, 0);
}
std::string format_N3(double value) {
    return grouped_fixed(value, 3);
}
std::string format_N4(double value) {
    return grouped_fixed(value, 4);
}
std::string format_N6(double value) {
    return grouped_fixed(value, 6);
}

std::string format_signed_F3(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // Negative zero counts as zero and gets "+"; a tiny negative value keeps its "-".
    const std::string text = fixed(value == 0.0 ? 0.0 : value, 3);
    return text[0] == '-' ? text : "+" + text;
}

std::string format_E4(double value) {
    return scientific(value, 4);
}
std::string format_E6(double value) {
    return scientific(value, 6);
}

std::string format_G4(double value) {
    return general(value, 4);
}
std::string format_G6(double value) {
    return general(value, 6);
}
std::string format_G12(double value) {
    return general(value, 12);
}

std::string format_NG6(double value) {
    const std::string text = general(value, 6);
    if (text.find('e') != std::string::npos) {
        return text;
    }
    return group_integer_digits(text);
}

} // namespace vantorel
