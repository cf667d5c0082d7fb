/*
 * Scans an object's members in stored order from a remembered position, wrapping around so that no
 * member is compared twice.
 */
#include "universe/json/json_member.hpp"

#include <utility>

namespace vantorel {

const Json* find_member(const Json& section, std::string_view key, std::size_t* resume) {
    if (!section.is_object()) {
        return nullptr;
    }
    const auto& members = section.get_ref<const Json::object_t&>().storage();
    const std::size_t count = members.size();
    // A position at or past the end restarts at 0: finding the last of 3 members stores 3, and the
    // next search begins at the first.
    const std::size_t start = resume && *resume < count ? *resume : 0;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = (start + step) % count;
        if (members[index].first == key) {
            if (resume) {
                *resume = index + 1;
            }
            return &members[index].second;
        }
    }
    return nullptr;
}

Json* find_member(Json& section, std::string_view key, std::size_t* resume) {
    return const_cast<Json*>(find_member(std::as_const(section), key, resume));
}

} // namespace vantorel
