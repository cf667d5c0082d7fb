#pragma once
// The keys of each record and of the system document in file order, with their fields: the one
// list that to_dict, save and the render payload follow, written to any sink with the calls of
// JsonWriter (text) or JsonBuilder (a value).

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "universe/json/json.hpp"
#include "universe/json/json_builder.hpp"
#include "universe/model/model.hpp"

namespace vantorel {

// A record or document taken as it is or as const; its fields are handed on the same way.
template <typename Fields, typename Type>
concept FieldsOf = std::same_as<std::remove_const_t<Fields>, Type>;

template <FieldsOf<CelestialObject> Object, typename Visit>
void each_field(Object& object, Visit&& visit) {
    visit("id", object.id);
    visit("name", object.name);
    visit("type", object.type);
    visit("parent", object.parent);
    visit("physical", object.physical);
    visit("orbit", object.orbit);
    visit("rotation", object.rotation);
    visit("appearance", object.appearance);
    visit("stellar", object.stellar);
    visit("black_hole", object.black_hole);
    visit("render", object.render);
    visit("description", object.description);
}

template <FieldsOf<PopulationField> Field, typename Visit>
void each_field(Field& field, Visit&& visit) {
    visit("id", field.id);
    visit("name", field.name);
    visit("type", field.type);
    visit("parent", field.parent);
    visit("population", field.population);
    visit("orbit", field.orbit);
    visit("appearance", field.appearance);
    visit("render", field.render);
    visit("description", field.description);
}

template <FieldsOf<SystemModel> Model, typename Visit>
void each_field(Model& model, Visit&& visit) {
    visit("schema_version", model.schema_version);
    visit("name", model.name);
    visit("description", model.description);
    visit("units", model.units);
    visit("display", model.display);
    visit("environment", model.environment);
    visit("physics", model.physics);
    visit("objects", model.objects);
    visit("populations", model.populations);
}

// Writes the fields of a record or document as members of the sink's open object, straight
// from the fields, in the form to_dict holds them.
template <typename Sink>
class FieldWriter {
public:
    explicit FieldWriter(Sink& sink) : sink_(sink) {}

    void operator()(const char* key, const std::string& text) {
        sink_.key(key);
        sink_.text(text);
    }
    void operator()(const char* key, const std::optional<std::string>& text) {
        sink_.key(key);
        if (text) {
            sink_.text(*text);
        } else {
            sink_.null();
        }
    }
    void operator()(const char* key, const Json& value) {
        sink_.key(key);
        sink_.value(value);
    }
    void operator()(const char* key, std::int64_t number) {
        sink_.key(key);
        sink_.integer(number);
    }
    template <typename Record>
    void operator()(const char* key, const std::vector<Record>& records) {
        sink_.key(key);
        sink_.begin_array();
        for (const Record& record : records) {
            write_object(record);
        }
        sink_.end();
    }

    // The fields as the members of an object the caller has opened and will close.
    template <typename Fields>
    void write_members(const Fields& fields) {
        each_field(fields, *this);
    }

    template <typename Fields>
    void write_object(const Fields& fields) {
        sink_.begin_object();
        write_members(fields);
        sink_.end();
    }

private:
    Sink& sink_;
};

template <typename Fields>
Json record_dict(const Fields& fields) {
    JsonBuilder builder;
    FieldWriter(builder).write_object(fields);
    return builder.take();
}

} // namespace vantorel
