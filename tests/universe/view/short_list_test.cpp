// Lists shortened to one line of a given width.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "universe/view/short_list.hpp"

namespace vantorel {
namespace {

TEST(ShortList, FitsTheWidthWithACount) {
    std::vector<std::string> many;
    for (int i = 0; i < 10000; ++i) {
        many.push_back("o" + std::to_string(i));
    }
    const struct {
        std::vector<std::string> items;
        std::size_t columns;
        std::string expected;
    } cases[] = {
        {{}, 40, ""},
        {{"sun"}, 40, "sun"},
        {{"a", "b", "c"}, 7, "a, b, c"}, // fits whole, though "a and 2 more" would not
        {{"alpha", "beta", "gamma", "delta"}, 21, "alpha and 3 more"},
        {{"alpha", "beta", "gamma", "delta"}, 22, "alpha, beta and 2 more"},
        {{"alpha", "beta", "gamma", "delta"}, 25, "alpha, beta, gamma, delta"},
        {many, 40, "o0, o1, o2, o3, o4, o5 and 9,994 more"},
        // The first item is shown whole even when it alone is too wide.
        {{"a-very-long-identifier", "b"}, 10, "a-very-long-identifier and 1 more"},
        // Width counts characters, not bytes.
        {{"α", "β", "γ", "δ"}, 10, "α, β, γ, δ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string text = short_list(c.items, c.columns);
        EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(text_columns("α → β"), 5u);
}

} // namespace
} // namespace vantorel
