#pragma once
// The array and object containers of our JSON value. They are the library's vector and ordered
// map with one change: a copy walks the value with an explicit stack. The library's own copy
// recurses once per nesting level and runs out of call stack on deeply nested values long
// before the reader's depth limit; freeing is already iterative in the library.

#include <utility>
#include <vector>

#include <nlohmann/ordered_map.hpp>

namespace vantorel::json_detail {

// Fills the empty containers of `pending` (copy, original) from their originals. A nested
// container is first added empty and queued, so no call ever goes deeper than one level.
template <typename Value>
class DeepCopy {
public:
    template <typename ArrayStorage>
    void fill_array(ArrayStorage& to, const ArrayStorage& from) {
        to.reserve(from.size()); // no reallocation: queued pointers stay valid
        for (const Value& element : from) {
            if (element.is_structured()) {
                to.emplace_back(element.type());
                pending_.emplace_back(&to.back(), &element);
            } else {
                to.emplace_back(element);
            }
        }
    }

    template <typename ObjectStorage>
    void fill_object(ObjectStorage& to, const ObjectStorage& from) {
        to.reserve(from.size());
        for (const auto& [key, value] : from) {
            if (value.is_structured()) {
                to.emplace_back(key, Value(value.type()));
                pending_.emplace_back(&to.back().second, &value);
            } else {
                to.emplace_back(key, value);
            }
        }
    }

    void run() {
        while (!pending_.empty()) {
            const auto [to, from] = pending_.back();
            pending_.pop_back();
            if (from->is_array()) {
                fill_array(to->template get_ref<typename Value::array_t&>().storage(),
                           from->template get_ref<const typename Value::array_t&>().storage());
            } else {
                fill_object(to->template get_ref<typename Value::object_t&>().storage(),
                            from->template get_ref<const typename Value::object_t&>().storage());
            }
        }
    }

private:
    std::vector<std::pair<Value*, const Value*>> pending_;
};

template <typename Value, typename Allocator = std::allocator<Value>>
class Array : public std::vector<Value, Allocator> {
public:
    using Storage = std::vector<Value, Allocator>;
    using Storage::Storage;

    Array() = default;
    Array(const Array& other) : Storage() {
        DeepCopy<Value> copy;
        copy.fill_array(storage(), other.storage());
        copy.run();
    }
    Array(Array&&) noexcept = default;
    Array& operator=(const Array& other) {
        Array copy(other);
        Storage::swap(copy);
        return *this;
    }
    Array& operator=(Array&&) noexcept = default;
    ~Array() = default;

    Storage& storage() { return *this; }
    const Storage& storage() const { return *this; }
};

template <typename Key, typename Value, typename Compare = std::less<Key>,
          typename Allocator = std::allocator<std::pair<const Key, Value>>>
class Object : public nlohmann::ordered_map<Key, Value, Compare, Allocator> {
public:
    using Map = nlohmann::ordered_map<Key, Value, Compare, Allocator>;
    // The member vector in order; appending to it skips the map's search for the key.
    using Storage = typename Map::Container;
    using Map::Map;

    Object() = default;
    Object(const Object& other) : Map() {
        DeepCopy<Value> copy;
        copy.fill_object(storage(), other.storage());
        copy.run();
    }
    Object(Object&&) noexcept = default;
    Object& operator=(const Object& other) {
        Object copy(other);
        Storage::swap(copy);
        return *this;
    }
    Object& operator=(Object&&) noexcept = default;
    ~Object() = default;

    Storage& storage() { return *this; }
    const Storage& storage() const { return *this; }
};

} // namespace vantorel::json_detail
