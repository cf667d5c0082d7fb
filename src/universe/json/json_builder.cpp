#include "universe/json/json_builder.hpp"

#include <utility>

namespace vantorel {

Json& JsonBuilder::place(Json value) {
    if (open_.empty()) {
        root_ = std::move(value);
        return root_;
    }
    Json& container = *open_.back();
    if (container.is_object()) {
        auto& members = container.get_ref<Json::object_t&>().storage();
        return members.emplace_back(std::move(key_), std::move(value)).second;
    }
    auto& elements = container.get_ref<Json::array_t&>();
    elements.push_back(std::move(value));
    return elements.back();
}

// The open containers are always the last member or element of their parent, and nothing is
// added to a parent while its child is open, so the pointers stay valid.
void JsonBuilder::begin_object() {
    open_.push_back(&place(Json::object()));
}

void JsonBuilder::begin_array() {
    open_.push_back(&place(Json::array()));
}

void JsonBuilder::end() {
    open_.pop_back();
}

void JsonBuilder::key(std::string_view key) {
    key_.assign(key);
}

void JsonBuilder::value(const Json& value) {
    place(value);
}

void JsonBuilder::text(std::string_view text) {
    place(Json(std::string(text)));
}

void JsonBuilder::integer(std::int64_t number) {
    place(Json(number));
}

void JsonBuilder::real(double number) {
    place(Json(number));
}

void JsonBuilder::null() {
    place(Json(nullptr));
}

Json JsonBuilder::take() {
    open_.clear();
    return std::move(root_);
}

} // namespace vantorel
