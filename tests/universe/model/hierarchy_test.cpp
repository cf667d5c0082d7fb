/*
 * Checks how a SystemModel treats its flat list of objects as a tree through their parent
 * identifiers: lookup, children, descendants, removal of a subtree and the making of new
 * identifiers. Small node lists are turned into models by model_of, and ids_of reduces results to
 * identifiers so that content and order can be compared at once. The inputs include cycles,
 * duplicate identifiers and parents that do not exist, which the queries must survive without
 * looping or losing records.
 */
#include "universe/model/model.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

using Parent = std::optional<std::string>;

// A parent of nullopt marks a root. Empty text is a parent like any other, so the two must not be
// merged.
struct Node {
    std::string id;
    Parent parent;
};

// Pushes records straight into the model with no check on identifiers or parents. That is what
// lets the tests build duplicates, cycles and dangling parents; order in the lists becomes order
// in the model.
SystemModel model_of(const std::vector<Node>& nodes,
                     const std::vector<Node>& population_nodes = {}) {
    SystemModel model = SystemModel::create("Test");
    for (const Node& node : nodes) {
        CelestialObject object;
        object.id = node.id;
        object.name = node.id;
        object.type = "planet";
        object.parent = node.parent;
        model.objects.push_back(object);
    }
    for (const Node& node : population_nodes) {
        PopulationField field;
        field.id = node.id;
        field.name = node.id;
        field.parent = node.parent;
        model.populations.push_back(field);
    }
    return model;
}

template <typename Record>
std::vector<std::string> ids_of(const std::vector<Record>& records) {
    std::vector<std::string> ids;
    for (const Record& record : records) {
        ids.push_back(record.id);
    }
    return ids;
}

// children_of gives pointers, for which the template's record.id would not compile. This plain
// overload wins over the template for that vector type.
std::vector<std::string> ids_of(const std::vector<const CelestialObject*>& records) {
    std::vector<std::string> ids;
    for (const CelestialObject* record : records) {
        ids.push_back(record->id);
    }
    return ids;
}

// sun > earth > moon; sun > mars > phobos, deimos (phobos listed before its parent);
// a cycle a <-> b; an object whose parent is empty text; one whose parent does not exist.
const std::vector<Node> kSolar = {
    {"sun", std::nullopt},
    {"phobos", "mars"},
    {"earth", "sun"},
    {"moon", "earth"},
    {"mars", "sun"},
    {"deimos", "mars"},
    {"a", "b"},
    {"b", "a"},
    {"drifter", ""},
    {"orphan", "nowhere"},
    {"lone", std::nullopt},
};

// Comparing addresses shows which of two equal identifiers was found, and that the result points
// into model.objects, not at a copy; the rename through the pointer depends on this. Matching is
// exact: case counts and the trailing space in "earth " is not trimmed.
TEST(Hierarchy, ObjectByIdFindsTheFirstExactMatch) {
    SystemModel model =
        model_of({{"earth", std::nullopt}, {"Earth", std::nullopt}, {"earth", "x"}});
    ASSERT_NE(model.object_by_id("earth"), nullptr);
    EXPECT_EQ(model.object_by_id("earth"), &model.objects[0]);
    EXPECT_EQ(model.object_by_id("Earth"), &model.objects[1]);
    EXPECT_EQ(model.object_by_id("earth "), nullptr);
    EXPECT_EQ(model.object_by_id(""), nullptr);
    model.object_by_id("Earth")->name = "Renamed";
    EXPECT_EQ(model.objects[1].name, "Renamed");
}

// Children are found by comparing parent fields alone, so "nowhere" yields orphan although no
// object has that identifier. Results keep list order: mars gives phobos before deimos, and phobos
// even stands before mars itself.
TEST(Hierarchy, ChildrenInSequenceOrder) {
    const SystemModel model = model_of(kSolar);
    const struct {
        Parent parent;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, {"sun", "lone"}}, // neither the cycle nor the empty-text parent is a root
        {"sun", {"earth", "mars"}},
        {"mars", {"phobos", "deimos"}},
        {"", {"drifter"}},
        {"a", {"b"}},
        {"moon", {}},
        {"nowhere", {"orphan"}},
        {"missing", {}},
    };
    for (const auto& c : cases) {
        // The placeholder keeps the root query apart from the empty-text query in a failure
        // message.
        SCOPED_TRACE(c.parent.value_or("<null>"));
        EXPECT_EQ(ids_of(model.children_of(c.parent)), c.expected);
    }
}

// One forward pass over the list would not be enough: starting from sun, phobos is met before mars
// has been recognised as a descendant, and would be missed. The start is not part of its own
// result unless a cycle leads back to it, as a > b > a does. An unknown start gives an empty set,
// not an error.
TEST(Hierarchy, DescendantsAtAnyDepthAndFiniteOnCycles) {
    const SystemModel model = model_of(kSolar);
    const struct {
        std::string id;
        IdSet expected;
    } cases[] = {
        {"sun", {"earth", "moon", "mars", "phobos", "deimos"}},
        {"mars", {"phobos", "deimos"}},
        {"moon", {}},
        {"a", {"a", "b"}}, // the cycle leads back to the start
        {"b", {"a", "b"}},
        {"unknown", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(model.descendant_ids(c.id), c.expected);
    }
}

// A null parent must match the root query only, never an object's identifier.
TEST(Hierarchy, AllRootsHaveNoDescendants) {
    const SystemModel model =
        model_of({{"x", std::nullopt}, {"y", std::nullopt}, {"z", std::nullopt}});
    EXPECT_EQ(ids_of(model.children_of(std::nullopt)), (std::vector<std::string>{"x", "y", "z"}));
    for (const CelestialObject& object : model.objects) {
        EXPECT_TRUE(model.descendant_ids(object.id).empty());
    }
}

// Removal works by identifier, not by record: removing "twin" takes both records of that name, the
// one at the root and the one under sun, plus child. Populations go when their parent is in the
// removed set, so rings leaves with saturn while belt and the parentless cloud stay. The returned
// set includes the requested identifier even when no object carries it, as "ghost" shows.
TEST(Hierarchy, RemoveObjectTreeTakesSubtreeAndItsPopulations) {
    const struct {
        const char* name;
        std::vector<Node> objects;
        std::vector<Node> populations;
        std::string removed_id;
        IdSet expected_removed;
        std::vector<std::string> objects_left;
        std::vector<std::string> populations_left;
    } cases[] = {
        {"planet with two moons and a ring",
         {{"sun", std::nullopt},
          {"saturn", "sun"},
          {"titan", "saturn"},
          {"rhea", "saturn"},
          {"mars", "sun"}},
         {{"rings", "saturn"}, {"belt", "sun"}, {"cloud", std::nullopt}},
         "saturn",
         {"saturn", "titan", "rhea"},
         {"sun", "mars"},
         {"belt", "cloud"}},
        {"duplicated identifiers all go",
         {{"twin", std::nullopt}, {"sun", std::nullopt}, {"twin", "sun"}, {"child", "twin"}},
         {},
         "twin",
         {"twin", "child"},
         {"sun"},
         {}},
        {"a cycle",
         {{"a", "b"}, {"b", "a"}, {"c", std::nullopt}},
         {{"dust", "b"}},
         "a",
         {"a", "b"},
         {"c"},
         {}},
        {"an unknown identifier still takes its populations",
         {{"sun", std::nullopt}},
         {{"ghost_ring", "ghost"}, {"cloud", std::nullopt}},
         "ghost",
         {"ghost"},
         {"sun"},
         {"cloud"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removal changes the model, so each case builds its own.
        SystemModel model = model_of(c.objects, c.populations);
        EXPECT_EQ(model.remove_object_tree(c.removed_id), c.expected_removed);
        EXPECT_EQ(ids_of(model.objects), c.objects_left);
        EXPECT_EQ(ids_of(model.populations), c.populations_left);
    }
}

TEST(Hierarchy, UniqueObjectIdFromName) {
    const struct {
        const char* name;
        std::vector<std::string> existing_objects;
        std::vector<std::string> existing_populations;
        const char* expected;
    } cases[] = {
        {"Alpha Centauri A", {}, {}, "alpha_centauri_a"},
        {"Kepler 22 b", {}, {}, "kepler_22_b"},
        {"M-31", {}, {}, "m_31"},
        {"Th\xC3\xA9"
         "a",
         {},
         {},
         "th_a"},
        {"  __Leading and trailing!! ", {}, {}, "leading_and_trailing"},
        {"--- ???", {}, {}, "object"},
        {"", {}, {}, "object"},
        {"\xE2\x98\x80\xF0\x9F\x8C\x8D", {}, {}, "object"}, // only non-ASCII characters
        {"\xC4\xB0stanbul", {}, {}, "i_stanbul"},           // full mapping: i + combining dot
        {"\xE2\x84\xAA"
         "elvin",
         {},
         {},
         "kelvin"}, // KELVIN SIGN lower-cases to k
        {"Earth", {"earth"}, {}, "earth_2"},
        {"EARTH", {"earth"}, {}, "earth_2"},
        {"Earth", {"earth", "earth_2"}, {}, "earth_3"},
        {"Earth", {"earth_2"}, {}, "earth"},
        {"Earth", {"Earth"}, {}, "earth"},
        {"Earth", {}, {"earth"}, "earth"}, // population identifiers do not count
        {"", {"object"}, {}, "object_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Node> objects;
        for (const std::string& id : c.existing_objects) {
            objects.push_back({id, std::nullopt});
        }
        std::vector<Node> populations;
        for (const std::string& id : c.existing_populations) {
            populations.push_back({id, std::nullopt});
        }
        EXPECT_EQ(model_of(objects, populations).unique_object_id(c.name), c.expected);
    }
}

// Each object must be in the model before the next identifier is asked for, since only stored
// objects count as taken. All three names reduce to "earth", so the second becomes earth_2 and the
// third, finding both taken, earth_3.
TEST(Hierarchy, UniqueIdsForNamesDifferingInCase) {
    SystemModel model = model_of({});
    for (const char* name : {"Earth", "EARTH", "earth"}) {
        CelestialObject object;
        object.id = model.unique_object_id(name);
        object.name = name;
        object.type = "planet";
        model.objects.push_back(object);
    }
    EXPECT_EQ(ids_of(model.objects), (std::vector<std::string>{"earth", "earth_2", "earth_3"}));
}

} // namespace
} // namespace vantorel
