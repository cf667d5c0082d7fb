/*
 * Checks how object templates are read from a project root, picked by type and given a label to
 * show. load_templates takes the root, reads three files from its templates folder and returns the
 * JSON objects in one vector; templates_for_type returns indices into that vector, not copies.
 * Most results are compared through template_label, so a change to its fallbacks also shows in the
 * loading and filtering tests. Broken or missing input must shorten the result and not throw.
 */
#include "universe/model/templates.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Each folder in here acts as a project root of its own, with the template files one level down,
// as in valid/templates/body_templates.json.
const std::filesystem::path TEMPLATE_ROOTS =
    std::filesystem::path(VANTOREL_TEST_DATA) / "templates";

std::vector<std::string> labels_of(const std::vector<Json>& templates) {
    std::vector<std::string> labels;
    for (const Json& tmpl : templates)
        labels.push_back(template_label(tmpl));
    return labels;
}

// The root also becomes the test's name, so it must be unique and made of letters, digits and
// underscores.
struct LoadCase {
    const char* root;
    std::vector<std::string> labels;
};

class LoadTemplates : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTemplates, ReadsTheThreeFilesInOrderAndSkipsWhatIsBroken) {
    const std::vector<Json> templates = load_templates(TEMPLATE_ROOTS / GetParam().root);
    // Order and length both count, and an empty list demands an empty result. "Strange Thing" is
    // loaded although no type tested below offers it: loading does not filter by type.
    EXPECT_THAT(labels_of(templates), ElementsAreArray(GetParam().labels));
    for (const Json& tmpl : templates)
        EXPECT_TRUE(tmpl.is_object());
}

INSTANTIATE_TEST_SUITE_P(
    Roots, LoadTemplates,
    ::testing::Values(
        // Items that are not objects are skipped; body, star and black-hole files in order.
        LoadCase{"valid",
                 {"Rocky World", "Template", "ice_moon", "Strange Thing", "Sun-like Star",
                  "Stellar Black Hole"}},
        // The truncated star file is dropped; the other two still count.
        LoadCase{"damaged_star", {"Dusty Dwarf", "Small Moon", "Stellar Black Hole"}},
        // A top-level array, a file without "templates", and "templates" that is no array.
        LoadCase{"odd_shapes", {}}, LoadCase{"no_such_project_root", {}}),
    [](const auto& info) { return std::string(info.param.root); });

TEST(LoadTemplates, KeepsEveryKeyOfATemplate) {
    const std::vector<Json> templates = load_templates(TEMPLATE_ROOTS / "valid");
    // Must stop the test, since front() on an empty vector is undefined. The body file is read
    // first, which makes the rocky world the first entry.
    ASSERT_FALSE(templates.empty());
    const Json& rocky = templates.front();
    EXPECT_EQ(rocky.at("render"), (Json{{"lod", "high"}, {"glow", 0.2}}));
    EXPECT_EQ(rocky.at("physical").at("density_g_cm3"), 5.51);
    EXPECT_EQ(rocky.at("catalogue_number"), 42);
}

TEST(LoadTemplates, SkipsAFolderOrEmptyFileInPlaceOfATemplateFile) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / "templates_test_odd_files";
    // The folder name is fixed, so remains of an interrupted run are cleared first.
    std::filesystem::remove_all(root);
    // Creates a directory bearing the file's name: the path exists but cannot be read as a file.
    std::filesystem::create_directories(root / "templates" / "body_templates.json");
    std::ofstream(root / "templates" / "star_templates.json").flush();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // load_templates reads it.
    std::ofstream(root / "templates" / "black_hole_templates.json")
        << R"({"templates": [{"id": "x", "name": "Kept", "type": "black_hole"}]})";

    EXPECT_THAT(labels_of(load_templates(root)), ElementsAre("Kept"));
    std::filesystem::remove_all(root);
}

struct TypeCase {
    const char* type;
    std::vector<std::string> labels;
};

class TemplatesForType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TemplatesForType, OffersOnlyTemplatesOfExactlyThatType) {
    const std::vector<Json> templates = load_templates(TEMPLATE_ROOTS / "valid");
    std::vector<std::string> labels;
    // The indices refer to the unfiltered vector; at() throws if one is out of range.
    for (std::size_t index : templates_for_type(templates, GetParam().type)) {
        labels.push_back(template_label(templates.at(index)));
    }
    EXPECT_THAT(labels, ElementsAreArray(GetParam().labels));
}

// The match is exact, so "Planet" finds nothing and "" does not mean every type. An empty test
// name is not allowed, hence the substitute "empty".
INSTANTIATE_TEST_SUITE_P(Types, TemplatesForType,
                         ::testing::Values(TypeCase{"planet", {"Rocky World", "Template"}},
                                           TypeCase{"moon", {"ice_moon"}},
                                           TypeCase{"dwarf_planet", {}},
                                           TypeCase{"star", {"Sun-like Star"}},
                                           TypeCase{"black_hole", {"Stellar Black Hole"}},
                                           TypeCase{"Planet", {}}, TypeCase{"", {}}),
                         [](const auto& info) {
                             return std::string(*info.param.type ? info.param.type : "empty");
                         });

TEST(TemplateLabel, NameElseIdElseTemplate) {
    // A name that is empty or not a string counts as absent, so the id is used next. A value that
    // is not an object still gets the label "Template".
    const std::vector<std::pair<Json, std::string>> cases{
        {Json{{"name", "Hot Jupiter"}, {"id", "hot_jupiter"}}, "Hot Jupiter"},
        {Json{{"id", "hot_jupiter"}}, "hot_jupiter"},
        {Json{{"name", ""}, {"id", "unnamed"}}, "unnamed"},
        {Json{{"name", 5}, {"id", "numbered"}}, "numbered"},
        {Json{{"name", nullptr}}, "Template"},
        {Json::object(), "Template"},
        {Json::array(), "Template"},
    };
    for (const auto& [tmpl, label] : cases) {
        EXPECT_EQ(template_label(tmpl), label) << tmpl.dump();
    }
}

} // namespace
} // namespace vantorel
