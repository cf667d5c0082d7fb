#include "universe/view/short_list.hpp"

#include <algorithm>

#include "universe/json/number_format.hpp"

namespace vantorel {

std::size_t text_columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string short_list(const std::vector<std::string>& items, std::size_t columns) {
    const auto more = [&items](std::size_t shown) {
        return shown == items.size()
                   ? std::string()
                   : " and " + format_N0(static_cast<double>(items.size() - shown)) + " more";
    };
    std::size_t whole = 0;
    for (std::size_t k = 0; k < items.size() && whole <= columns; ++k) {
        whole += (k > 0 ? 2 : 0) + text_columns(items[k]);
    }
    const bool fits = whole <= columns;
    std::string text;
    std::size_t width = 0;
    std::size_t shown = 0;
    for (; shown < items.size(); ++shown) {
        const std::size_t grown = width + (shown > 0 ? 2 : 0) + text_columns(items[shown]);
        // The tail that would follow, were this the last item shown.
        if (!fits && shown > 0 && grown + text_columns(more(shown + 1)) > columns) {
            break;
        }
        text += (shown > 0 ? ", " : "") + items[shown];
        width = grown;
    }
    return text + more(shown);
}

} // namespace vantorel
