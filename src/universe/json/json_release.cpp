/*
 * Empties an object or array in place, keeping its type; other values stay unchanged.
 */
#include "universe/json/json.hpp"

namespace vantorel {

void release_json(Json& value) {
    if (value.is_object())
        value.get_ref<Json::object_t&>().storage().clear();
    else if (value.is_array())
        value.get_ref<Json::array_t&>().storage().clear();
}

} // namespace vantorel
