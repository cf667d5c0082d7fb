/*
 * Checks the number formatters against literal expected text, then checks that they give the same
 * text under a German locale. A table pairs each formatter with an input and its exact output, and
 * one parameterised test runs every row. The locale tests switch process-wide settings, call the
 * same small set of checks, and rely on the fixture's TearDown to put the settings back.
 */
#include "universe/json/number_format.hpp"

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include <QLocale>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using Formatter = std::string (*)(double);

// One row of the table. The form text is only a label printed with the value when a row fails; the
// function pointer decides what is run.
struct FormCase {
    const char* form;
    Formatter format;
    double value;
    const char* expected;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
// Negating this sets the sign bit of the NaN, and the -kNaN row expects plain "nan", so a
// formatter must not pass that sign on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounding comes before grouping and before the choice of notation: 999.5 ties to the even 1000
// and only then gains its separator, "1,000". In the signed form the sign follows the value before
// rounding, so -0.0 gives "+0.000" but -0.0001 gives "-0.000". The G forms turn to an exponent
// below 1e-4, hence "0.0001" but "1e-05", and NG6 groups only while the number is written without
// one: 86400 gives "86,400", 1234567 gives "1.23457e+06".
const FormCase kFormCases[] = {
    {"F1", format_F1, 1800.0, "1800.0"},
    {"F1", format_F1, 0.25, "0.2"}, // exact tie, even digit
    {"F1", format_F1, 0.35, "0.3"}, // 0.35 is stored just below the tie
    {"F1", format_F1, -12345.67, "-12345.7"},
    {"F3", format_F3, 0.5, "0.500"},
    {"F3", format_F3, 1234567.0, "1234567.000"},
    {"F3", format_F3, kInf, "inf"},
    {"F3", format_F3, -kInf, "-inf"},
    {"F3", format_F3, kNaN, "nan"},
    {"F3", format_F3, -kNaN, "nan"},
    {"N0", format_N0, 30000.0, "30,000"},
    {"N0", format_N0, 2.5, "2"},
    {"N0", format_N0, 3.5, "4"},
    {"N0", format_N0, 999.5, "1,000"},
    {"N0", format_N0, 0.0, "0"},
    {"N0", format_N0, -1234567.0, "-1,234,567"},
    {"N0", format_N0, 123.0, "123"},
    {"N0", format_N0, kInf, "inf"},
    {"N3", format_N3, 6371.0, "6,371.000"},
    {"N3", format_N3, 100.0, "100.000"},
    {"N3", format_N3, 1000.0, "1,000.000"},
    {"N3", format_N3, 1e21, "1,000,000,000,000,000,000,000.000"},
    {"N3", format_N3, -kInf, "-inf"},
    {"N4", format_N4, 149597870.7, "149,597,870.7000"},
    {"N6", format_N6, 2.95325, "2.953250"},
    {"N6", format_N6, -654321.0, "-654,321.000000"},
    {"+F3", format_signed_F3, 0.0, "+0.000"},
    {"+F3", format_signed_F3, -0.0, "+0.000"},
    {"+F3", format_signed_F3, 1.25, "+1.250"},
    {"+F3", format_signed_F3, -1.25, "-1.250"},
    {"+F3", format_signed_F3, -0.0001, "-0.000"},
    {"+F3", format_signed_F3, kInf, "+inf"},
    {"+F3", format_signed_F3, -kInf, "-inf"},
    {"+F3", format_signed_F3, kNaN, "nan"},
    {"E4", format_E4, 6.6743e-20, "6.6743e-20"},
    {"E4", format_E4, 5.972e24, "5.9720e+24"},
    {"E4", format_E4, 0.0, "0.0000e+00"},
    {"E4", format_E4, 1.98847e300, "1.9885e+300"},
    {"E4", format_E4, kNaN, "nan"},
    {"E6", format_E6, 6.6743e-20, "6.674300e-20"},
    {"E6", format_E6, -1.5, "-1.500000e+00"},
    {"G6", format_G6, 0.82, "0.82"},
    {"G6", format_G6, 16.0, "16"},
    {"G6", format_G6, 2.95325008, "2.95325"},
    {"G6", format_G6, 6.6743e-20, "6.6743e-20"},
    {"G6", format_G6, 0.0001, "0.0001"},
    {"G6", format_G6, 0.00001, "1e-05"},
    {"G6", format_G6, 999999.0, "999999"},
    {"G6", format_G6, 999999.5, "1e+06"},  // rounding raises the exponent to p
    {"G6", format_G6, 123456.5, "123456"}, // exact tie, even digit
    {"G6", format_G6, 0.0, "0"},
    {"G6", format_G6, -kInf, "-inf"},
    {"G12", format_G12, 6371.0, "6371"},
    {"G12", format_G12, 149597870.7, "149597870.7"},
    {"G12", format_G12, 1.98847e30, "1.98847e+30"},
    {"NG6", format_NG6, 6371.0, "6,371"},
    {"NG6", format_NG6, 86400.0, "86,400"},
    {"NG6", format_NG6, 6.6743e-20, "6.6743e-20"},
    {"NG6", format_NG6, -365.256, "-365.256"},
    {"NG6", format_NG6, 1234567.0, "1.23457e+06"},
    {"NG6", format_NG6, -123456.0, "-123,456"},
    {"NG6", format_NG6, kNaN, "nan"},
};

class NumberFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(NumberFormTest, WritesTheForm) {
    const FormCase& c = GetParam();
    EXPECT_EQ(c.format(c.value), c.expected) << c.form << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Forms, NumberFormTest, testing::ValuesIn(kFormCases));

// Qt and the C library both carry a locale that uses "," as the decimal separator in German.
class GermanLocaleTest : public testing::Test {
protected:
    // These settings belong to the whole process, so a German one left behind would reach later
    // tests. The reset also runs after a skipped or failed test body.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }

    // German swaps the two marks, so a formatter that followed the locale would write 6371 as
    // "6.371,000" and fail the first check.
    static void expect_locale_free_forms() {
        EXPECT_EQ(format_N3(6371.0), "6,371.000");
        EXPECT_EQ(format_F1(1800.0), "1800.0");
        EXPECT_EQ(format_NG6(86400.0), "86,400");
        EXPECT_EQ(format_E4(6.6743e-20), "6.6743e-20");
    }
};

TEST_F(GermanLocaleTest, QtDefaultLocaleIsIgnored) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    expect_locale_free_forms();
}

TEST_F(GermanLocaleTest, CLibraryLocaleIsIgnored) {
    // The name of the same locale differs between systems. setlocale returns null for a name it
    // does not know and leaves the locale unchanged, so the names can be tried in turn.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    const char* installed = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            installed = name;
            break;
        }
    }
    if (installed == nullptr) {
        GTEST_SKIP() << "no German locale is installed on this machine";
    }
    // setlocale changes only the C side; C++ streams take the global std::locale. The constructor
    // throws for an unknown name, so it gets the one that setlocale has just accepted.
    std::locale::global(std::locale(installed));
    expect_locale_free_forms();
}

} // namespace
} // namespace vantorel
