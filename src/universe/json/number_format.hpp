#pragma once
// The number forms shown to the user. Always "." before the decimals and "," between groups of
// three integer digits, whatever the user's locale. Each value is rounded from the exact stored
// double to the nearest shown digit, exact ties to the even digit. Infinity is written "inf" or
// "-inf", NaN "nan".

#include <string>

namespace vantorel {

// Fixed point, no grouping: 1800.0, 0.500.
std::string format_F1(double value);
std::string format_F3(double value);

// Fixed point with grouped integer digits: 30,000; 6,371.000; 149,597,870.7000; 2.953250.
std::string format_N0(double value);
std::string format_N3(double value);
std::string format_N4(double value);
std::string format_N6(double value);

// F3 with an explicit sign, "+" for zero and positive values: +0.000, -1.250.
std::string format_signed_F3(double value);

// One digit, the point, 4 or 6 digits, "e", the exponent's sign and at least two exponent
// digits: 6.6743e-20, 6.674300e-20.
std::string format_E4(double value);
std::string format_E6(double value);

// At most 4, 6 or 12 significant digits, fixed notation for decimal exponents from -4 up to the
// digit count, exponent notation otherwise; trailing zeros and a trailing point removed:
// 0.82, 16, 6.6743e-20; 6371, 149597870.7, 1.98847e+30.
std::string format_G4(double value);
std::string format_G6(double value);
std::string format_G12(double value);

// G6 with the integer part grouped when written in fixed notation: 6,371; 86,400; 6.6743e-20.
std::string format_NG6(double value);

} // namespace vantorel
