/*
 * Checks loading, saving and creating a SystemModel against real files in a temporary folder.
 * Loading tests write JSON text, read it back as a model and compare either its fields or the
 * exact error message. Saving tests compare bytes with fixtures, then make the save fail in
 * different ways and check that the folder and its old contents are unchanged. Two of them fork a
 * child under a file-size limit, so that the limit and the signal it raises stay out of the test
 * process.
 */
#include "universe/model/model.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_dir.hpp"
#include "universe/json/file_io.hpp"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const fs::path kFixtures = fs::path(VANTOREL_TEST_DATA) / "model";

// Expected messages take the system's own wording for an error number, so the tests do not depend
// on how one C library phrases it.
std::string platform_text(int error_number) {
    return std::strerror(error_number);
}

// The frame around faults in a file's content. The cause brings its own closing full stop, if it
// has one. Faults in reading the file itself start with "Cannot read" instead.
std::string load_failure(const fs::path& path, const std::string& cause) {
    return "Cannot load '" + path.string() + "': " + cause;
}

// Loads `text` from a file of that name and returns the message of the ModelError, if any.
std::string load_error(const TempDir& dir, const std::string& text,
                       const std::string& file_name = "system.json") {
    // A load that succeeds ends in the empty string, which matches no expected message, so callers
    // need no separate check for a missing error. Exceptions of other types pass through and fail
    // the test.
    try {
        SystemModel::load(dir.write(file_name, text));
    } catch (const ModelError& error) {
        return error.what();
    }
    return "";
}

// Uses one fixed file name, so a second call with the same folder replaces the first result.
// Reading raw bytes back makes differences in spacing and line ends count.
std::string saved_text(const SystemModel& model, const TempDir& dir) {
    const fs::path out = dir / "saved.json";
    model.save(out);
    return read_file_bytes(out);
}

// Numbers are cut towards zero and then raised to at least 5: 7.9 gives 7, while -7.9 becomes -7
// and then 5. Text is accepted when it holds a whole number, with a sign or surrounding white
// space allowed, so "+6" gives 6 but "7.0" is refused. The limit is a signed 64-bit integer:
// 9223372036854775807 loads, and 18446744073709551615 is refused rather than wrapped or clamped.
// An explicit null is an error, unlike an absent key, which gives 5.
TEST(ModelLoad, SchemaVersionIsConvertedAndRaisedToFive) {
    struct Case {
        const char* member; // empty: the key is absent
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"", 5},
        {R"("schema_version": 3)", 5},
        {R"("schema_version": 5)", 5},
        {R"("schema_version": 7)", 7},
        {R"("schema_version": -2)", 5},
        {R"("schema_version": 9223372036854775807)", 9223372036854775807},
        {R"("schema_version": 7.9)", 7},
        {R"("schema_version": -7.9)", 5},
        {R"("schema_version": 6e0)", 6},
        {R"("schema_version": "8")", 8},
        {R"("schema_version": " 12\n")", 12},
        {R"("schema_version": "+6")", 6},
        {R"("schema_version": "7.0")", std::nullopt},
        {R"("schema_version": "seven")", std::nullopt},
        {R"("schema_version": "")", std::nullopt},
        {R"("schema_version": "99999999999999999999")", std::nullopt},
        {R"("schema_version": 18446744073709551615)", std::nullopt},
        {R"("schema_version": 1e300)", std::nullopt},
        {R"("schema_version": NaN)", std::nullopt},
        {R"("schema_version": null)", std::nullopt},
        {R"("schema_version": true)", std::nullopt},
        {R"("schema_version": [7])", std::nullopt},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The empty member turns into "{}", the case of an absent key.
        const fs::path file = dir.write("system.json", std::string("{") + c.member + "}");
        if (c.expected) {
            const SystemModel model = SystemModel::load(file);
            EXPECT_EQ(model.schema_version, *c.expected);
            EXPECT_EQ(model.to_dict()["schema_version"], *c.expected);
        } else {
            try {
                SystemModel::load(file);
                ADD_FAILURE() << "the load should fail";
            } catch (const ModelError& error) {
                // Only the start of the message is compared; the description of the refused value
                // that follows is left open.
                EXPECT_TRUE(std::string(error.what())
                                .starts_with(load_failure(
                                    file, "'schema_version' must be a whole number, not ")))
                    << error.what();
            }
        }
    }
}

// Only the last extension is removed, so "my.system.json" gives "my.system", and a leading dot
// does not start an extension, so ".hidden" stays whole. File names are bytes and need not be
// UTF-8; the name must be text, so a bad byte is replaced. An empty name in the file is a value
// and is kept, without falling back to the file name.
TEST(ModelLoad, NameComesFromTheFileNameWhenAbsent) {
    struct Case {
        const char* file_name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"kepler.json", "{}", "kepler"},
        {"my.system.json", "{}", "my.system"},
        {"noextension", "{}", "noextension"},
        {".hidden", "{}", ".hidden"},
        {"Th\xC3\xA9"
         "a.json",
         "{}",
         "Th\xC3\xA9"
         "a"},
        {"bad\xFF"
         "byte.json",
         "{}",
         "bad\xEF\xBF\xBD"
         "byte"}, // not UTF-8: U+FFFD
        {"kepler.json", R"({"name": "Kepler-22"})", "Kepler-22"},
        {"kepler.json", R"({"name": ""})", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        EXPECT_EQ(SystemModel::load(dir.write(c.file_name, c.text)).name, c.expected);
    }
}

// A present key is taken as it stands, with no merging: an empty environment stays empty, and
// physics keeps only the one setting given. Null display and text units also load, so code that
// uses these sections cannot count on finding an object there.
TEST(ModelLoad, DefaultsApplyOnlyToAbsentKeys) {
    TempDir dir;
    const SystemModel bare = SystemModel::load(dir.write("bare.json", "{}"));
    EXPECT_EQ(bare.description, "");
    EXPECT_EQ(to_file_text(bare.units), "{}");
    EXPECT_EQ(to_file_text(bare.display), "{}"); // not the defaults of a new document
    EXPECT_EQ(to_file_text(bare.environment), to_file_text(default_environment()));
    EXPECT_EQ(to_file_text(bare.physics), to_file_text(default_physics()));
    EXPECT_TRUE(bare.objects.empty());
    EXPECT_TRUE(bare.populations.empty());

    const SystemModel present = SystemModel::load(dir.write("present.json", R"({
        "environment": {},
        "physics": {"gravity": {"time_step_seconds": 60}},
        "display": null,
        "units": "km",
        "objects": [],
        "populations": []
    })"));
    EXPECT_EQ(to_file_text(present.environment), "{}");
    EXPECT_EQ(to_file_text(present.physics),
              "{\n  \"gravity\": {\n    \"time_step_seconds\": 60\n  }\n}");
    EXPECT_TRUE(present.display.is_null());
    EXPECT_EQ(present.units, "km");
}

// Dropped keys, record defaults, a raised version, numbers and text in the written form, a
// repeated key and an integer too large for 64 bits, all in one file.
TEST(ModelLoad, LoadAndSaveNormaliseAFile) {
    TempDir dir;
    const SystemModel model = SystemModel::load(kFixtures / "kepler.json");
    EXPECT_EQ(saved_text(model, dir), read_file_bytes(kFixtures / "kepler.saved.json"));
    ASSERT_EQ(model.objects.size(), 2u);
    EXPECT_FALSE(model.objects[0].parent.has_value());
    EXPECT_EQ(model.populations[0].type, "population");
    // The kind of a number must survive loading, because a float and an integer of equal value
    // need not be written alike.
    EXPECT_TRUE(model.objects[0].orbit["semi_major_axis_km"].is_number_float());
    EXPECT_TRUE(model.objects[0].orbit["count"].is_number_integer());
}

// The golden file is already in the form that save writes, so any difference means that loading or
// saving has changed something.
TEST(ModelLoad, GoldenFileRoundTripsByteForByte) {
    TempDir dir;
    const fs::path golden = kFixtures / "golden.json";
    EXPECT_EQ(saved_text(SystemModel::load(golden), dir), read_file_bytes(golden));
}

// Save writes the records straight from the model; the file must hold exactly what to_dict gives.
TEST(ModelSave, WritesWhatToDictHolds) {
    TempDir dir;
    for (const char* fixture : {"golden.json", "kepler.json", "new_system.json"}) {
        SCOPED_TRACE(fixture);
        const SystemModel model = SystemModel::load(kFixtures / fixture);
        EXPECT_EQ(saved_text(model, dir), to_file_text(model.to_dict()));
    }
}

// Sections are copied into the records and back out by to_dict; deep nesting must not exhaust
// the call stack on the way.
TEST(ModelLoad, DeeplyNestedSectionsAreCarried) {
    // The levels held back leave room for the containers around the arrays: the document, the
    // objects list, the record and its render section. Without them the text would pass the
    // parser's depth limit and the load would fail before anything was copied.
    const std::size_t depth = kMaxJsonDepth - 10;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    TempDir dir;
    const SystemModel model = SystemModel::load(
        dir.write("deep.json",
                  R"({"objects": [{"id": "a", "name": "A", "type": "star", "render": {"deep": )" +
                      nested + "}}]}"));
    // The extra copy sends the deep value through the model's copying as well, and leaves both
    // models to be destroyed at full depth.
    const SystemModel copy = model;
    const Json dict = copy.to_dict();
    const Json* level = &dict["objects"][0]["render"]["deep"];
    std::size_t levels = 0;
    // Walks down by pointer into dict, which must stay alive meanwhile, and so needs no recursion
    // of its own. The innermost array is empty and is not counted, hence the added one below:
    // "[[]]" has depth 2 but counts 1.
    while (level->is_array() && !level->empty()) {
        level = &(*level)[0];
        ++levels;
    }
    EXPECT_EQ(levels + 1, depth);
}

// Turning empty text into null would make the object a root and change the hierarchy.
TEST(ModelLoad, EmptyParentTextIsKept) {
    TempDir dir;
    const SystemModel model = SystemModel::load(dir.write(
        "s.json", R"({"objects": [{"id": "a", "name": "A", "type": "planet", "parent": ""}]})"));
    ASSERT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.objects[0].parent, std::optional<std::string>(""));
}

// Records are counted from 1, and the identifier is added in brackets once it is known to be text;
// with "id": 7 only the position can be given. Refused numbers and text are quoted as they are,
// while arrays and objects are named by kind. For a repeated key the last value is the one judged:
// a first list with a faulty record followed by 3 is reported as "not 3", without a word about the
// missing 'id'.
TEST(ModelLoad, BadContentFailsNamingTheCause) {
    struct Case {
        const char* text;
        const char* cause;
    };
    const Case cases[] = {
        {R"({"objects": [{"id": "a", "name": "A", "type": "star"}, {"name": "B", "type": "moon"}]})",
         "Object 2 is missing the required key 'id'."},
        {R"({"objects": [{"id": "a", "type": "star"}]})",
         "Object 1 ('a') is missing the required key 'name'."},
        {R"({"objects": [{"id": "a", "name": "A"}]})",
         "Object 1 ('a') is missing the required key 'type'."},
        {R"({"populations": [{"id": "p"}]})",
         "Population field 1 ('p') is missing the required key 'name'."},
        {R"({"populations": [{"name": "P", "type": "ring"}]})",
         "Population field 1 is missing the required key 'id'."},
        {R"({"objects": {}})", "'objects' must be an array of objects, not an object."},
        {R"({"objects": null})", "'objects' must be an array of objects, not null."},
        {R"({"populations": "none"})", "'populations' must be an array of objects, not \"none\"."},
        {R"({"objects": [{"name": "B"}], "objects": 3})",
         "'objects' must be an array of objects, not 3."},
        {R"({"objects": [{"name": "B"}], "objects": [{"id": "a", "name": "A", "type": "star"}, {}]})",
         "Object 2 is missing the required key 'id'."},
        {R"({"objects": [1]})", "Object 1 is not a JSON object but 1."},
        {R"({"populations": [[]]})", "Population field 1 is not a JSON object but an array."},
        {R"({"objects": [{"id": 7, "name": "A", "type": "star"}]})",
         "Object 1: 'id' must be text, not 7."},
        {R"({"objects": [{"id": "a", "name": null, "type": "star"}]})",
         "Object 1 ('a'): 'name' must be text, not null."},
        {R"({"objects": [{"id": "a", "name": "A", "type": "star", "parent": 3}]})",
         "Object 1 ('a'): 'parent' must be text or null, not 3."},
        {R"({"objects": [{"id": "a", "name": "A", "type": "star", "description": null}]})",
         "Object 1 ('a'): 'description' must be text, not null."},
        {R"({"objects": [{"id": "a", "name": "A", "type": "star", "physical": []}]})",
         "Object 1 ('a'): 'physical' must be a JSON object, not an array."},
        {R"({"objects": [{"id": "a", "name": "A", "type": "star", "black_hole": null}]})",
         "Object 1 ('a'): 'black_hole' must be a JSON object, not null."},
        {R"({"populations": [{"id": "p", "name": "P", "orbit": "wide"}]})",
         "Population field 1 ('p'): 'orbit' must be a JSON object, not \"wide\"."},
        {R"({"populations": [{"id": "p", "name": "P", "type": 2}]})",
         "Population field 1 ('p'): 'type' must be text, not 2."},
        {R"({"name": 5})", "The system's 'name' must be text, not 5."},
        {R"({"description": ["a"]})", "The system's 'description' must be text, not an array."},
        {R"([])", "The top-level value must be a JSON object, not an array."},
        {R"("text")", "The top-level value must be a JSON object, not \"text\"."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(load_error(dir, c.text), load_failure(dir / "system.json", c.cause));
    }
}

// Positions count from 1 and name the character where parsing stops: in the second line of the
// first case, two spaces, the quoted key, the colon and a space put the comma at column 11. A byte
// order mark is refused at column 1. In the last case the record without 'id' stands before the
// syntax error, yet the syntax error is what gets reported, so complaints about records have to
// wait until the whole text has parsed. The parser's own wording after the colon is not fixed
// here.
TEST(ModelLoad, InvalidJsonFailsWithLineAndColumn) {
    struct Case {
        const char* text;
        const char* cause_start;
    };
    const Case cases[] = {
        {"{\n  \"name\": ,\n}", "Invalid JSON at line 2, column 11: "},
        {"", "Invalid JSON at line 1, column 1: "},
        {"\xEF\xBB\xBF{}", "Invalid JSON at line 1, column 1: "},
        {"{\"name\": \"\xFF\"}", "Invalid JSON at line 1, column "},
        {"{} {}", "Invalid JSON at line 1, column 4: "},
        {"{\"objects\": [{\"name\": \"B\"}], \"x\": }", "Invalid JSON at line 1, column 35: "},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string message = load_error(dir, c.text);
        EXPECT_TRUE(message.starts_with(load_failure(dir / "system.json", c.cause_start)))
            << message;
    }
}

// A repeated key keeps its last value, also for the record lists.
TEST(ModelLoad, RepeatedRecordListKeepsItsLastValue) {
    struct Case {
        const char* text;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {R"({"objects": [{"id": "a", "name": "A", "type": "star"}], "objects": []})", {}},
        {R"({"objects": [{"name": "no id"}], "objects": []})", {}},
        {R"({"objects": [{"id": "a", "name": "A", "type": "star"}],
             "objects": [{"id": "b", "name": "B", "type": "moon"}]})",
         {"b"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SystemModel model = SystemModel::load(dir.write("system.json", c.text));
        std::vector<std::string> ids;
        for (const CelestialObject& object : model.objects)
            ids.push_back(object.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ModelLoad, UnreadableFilesFailWithThePlatformText) {
    TempDir dir;
    const fs::path missing = dir / "missing.json";
    const fs::path folder = dir / "folder.json";
    const fs::path pipe = dir / "pipe.json";
    // The folder and the pipe have to exist before the loads, so that each path fails for its own
    // reason and not as a missing file.
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {missing, "Cannot read '" + missing.string() + "': " + platform_text(ENOENT) + "."},
        {folder, "Cannot read '" + folder.string() + "': " + platform_text(EISDIR) + "."},
        // A pipe without a writer must not block the reader.
        {pipe, "Cannot read '" + pipe.string() + "': it is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SystemModel::load(c.path);
            ADD_FAILURE() << "the load should fail";
        } catch (const ModelError& error) {
            // The message is compared whole: the path and the system's text appear once, not
            // wrapped again in the "Cannot load" frame used for bad content.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A record read on its own has no position in a list, so the message says "The object" where a
// load would say "Object 1". Type is required for an object, but a population field without one
// gets "population".
TEST(ModelRecords, FromDictNamesTheMissingKey) {
    const Json no_type = parse_json(R"({"id": "a", "name": "A"})");
    EXPECT_THROW(
        {
            try {
                CelestialObject::from_dict(no_type);
            } catch (const ModelError& error) {
                EXPECT_STREQ(error.what(), "The object ('a') is missing the required key 'type'.");
                // Passing the error on lets EXPECT_THROW check the type after the message has been
                // checked here. It also makes the test fail if from_dict does not throw at all,
                // since the message check would then never run.
                throw;
            }
        },
        ModelError);
    const PopulationField field =
        PopulationField::from_dict(parse_json(R"({"id": "r", "name": "R"})"));
    EXPECT_EQ(field.type, "population");
    EXPECT_EQ(to_file_text(field.to_dict()), read_file_bytes(kFixtures / "population_record.json"));
}

TEST(ModelCreate, NewDocumentSavedAtOnceHasTheFixedForm) {
    TempDir dir;
    EXPECT_EQ(saved_text(SystemModel::create("New System"), dir),
              read_file_bytes(kFixtures / "new_system.json"));
}

// The changes to the first model must not show in a second one or in the default blocks. If the
// blocks were shared, the seed of "B" would read 1 and softening_km would be gone.
TEST(ModelCreate, DefaultBlocksAreIndependentCopies) {
    SystemModel first = SystemModel::create("A");
    first.environment["deep_space"]["seed"] = 1;
    first.physics["gravity"].erase("softening_km");
    EXPECT_EQ(SystemModel::create("B").environment["deep_space"]["seed"], 1977);
    EXPECT_EQ(default_physics()["gravity"]["softening_km"], 1.0);
}

// Every failed save leaves the folder as it was: old file unchanged, no temporary file.
TEST(ModelSave, FailuresKeepTheOldStateAndNameThePlatformCause) {
    TempDir dir;
    dir.write("plain.txt", "not a folder");
    fs::create_directory(dir / "target_folder");
    const SystemModel model = SystemModel::create("Saved");
    // Each target fails at a different point of the path: it is itself a folder, its parent folder
    // does not exist, or its parent is a plain file.
    const struct {
        fs::path target;
        int error_number;
    } cases[] = {
        {dir / "target_folder", EISDIR},
        {dir / "missing" / "system.json", ENOENT},
        {dir / "plain.txt" / "system.json", ENOTDIR},
    };
    // Taken after the set-up, so that anything a failed save adds to or removes from the folder
    // shows as a difference.
    const std::vector<std::string> before = dir.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            model.save(c.target);
            ADD_FAILURE() << "the save should fail";
        } catch (const ModelError& error) {
            EXPECT_EQ(error.what(), "Cannot write '" + c.target.string() +
                                        "': " + platform_text(c.error_number) + ".");
        }
        EXPECT_EQ(dir.entries(), before);
        // A temporary file put inside the folder that was named as the target would show up here.
        EXPECT_TRUE(fs::is_empty(dir / "target_folder"));
        EXPECT_EQ(read_file_bytes(dir / "plain.txt"), "not a folder");
    }
}

// A full disk is simulated with a file-size limit in a child process; the child reports through
// its exit code: 0 = ModelError with the expected text, 1 = no error, 2 = other text, 3 = other.
TEST(ModelSave, FullDiskLeavesTheOldFileUntouched) {
    TempDir dir;
    const fs::path target = dir.write("system.json", "old contents");
    // Built before the fork, so the child has only to compare it with the message it gets.
    const std::string expected =
        "Cannot write '" + target.string() + "': " + platform_text(EFBIG) + ".";
    const SystemModel model = SystemModel::create("Too big");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. With it ignored, a write past the limit fails
        // with EFBIG, which reaches save as an ordinary write error, much as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is in bytes and smaller than the document, so the save runs out of room part
        // of the way through.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves through _exit on each path. That skips the destructors and exit
        // handlers copied from the parent, so the child cannot clean up the shared folder or carry
        // on with the remaining tests.
        try {
            model.save(target);
            ::_exit(1);
        } catch (const ModelError& error) {
            ::_exit(expected == error.what() ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself, so this has to be checked
    // before it is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file_bytes(target), "old contents");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.json"});
}

// A save killed half-way (here by the file-size limit's signal) must not leave a partial
// temporary file behind in the user's folder.
TEST(ModelSave, KilledSaveLeavesNothingBehind) {
    TempDir dir;
    const fs::path target = dir.write("system.json", "old contents");
    const SystemModel model = SystemModel::create("Too big");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Sets the action that ends the process, in case the child has inherited another one. No
        // handler or destructor runs then, so save gets no chance to tidy up: whatever it has made
        // in the folder by that moment stays there.
        std::signal(SIGXFSZ, SIG_DFL);
        // The default action of this signal may also write a core file; a limit of zero prevents
        // that.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Reaching the exit below means that the signal did not end the child. The parent then
        // sees a normal exit and its WIFSIGNALED check fails, so the code 0 does not count as
        // success here.
        try {
            model.save(target);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Makes sure that it was the size limit that ended the child, and not a crash for some other
    // reason.
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(read_file_bytes(target), "old contents");
    // The listing must hold the old file alone, so a temporary file with any name at all fails the
    // test.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.json"});
}

// What a folder entry is, read without following it: its kind and, for a link, where it points.
std::string entry_shape(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself; stat would follow it and fail on the dangling and looping
    // ones.
    if (::lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    if (S_ISLNK(info.st_mode)) {
        return "link to " + fs::read_symlink(path).string();
    }
    return "mode " + std::to_string(info.st_mode) + " rdev " + std::to_string(info.st_rdev);
}

TEST(ModelSave, RefusesTargetsThatAreNotRegularFilesAndLeavesThemAsTheyAre) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // Creating a device node usually needs special rights. When it is refused, the two device
    // cases are left out and the others still run. On Linux the numbers 1 and 3 are the null
    // device.
    const bool can_make_devices =
        ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    fs::create_symlink(dir / "nowhere.json", dir / "dangling.json");
    // A link can be made before its target exists, which is how the two can point at each other.
    fs::create_symlink(dir / "loop_b", dir / "loop_a");
    fs::create_symlink(dir / "loop_a", dir / "loop_b");
    fs::create_symlink(dir / "fifo", dir / "to_fifo.json");
    // Both ends stay open until the loop is over, because the link under /proc exists only while
    // its descriptor is open. Its target reads like "pipe:[number]", which is no real path, so
    // resolving it by name gives ENOENT although the pipe exists.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), dir / "to_pipe.json");
    if (can_make_devices) {
        fs::create_symlink(dir / "null", dir / "to_device.json");
    }

    const std::string not_regular = "it is not a regular file.";
    // A link that leads nowhere is reported with the reason why it cannot be resolved. A link that
    // does resolve, as to_fifo.json does, is judged by what it points at and gets the other
    // message.
    const auto unresolvable = [](int error_number) {
        return "the symbolic link cannot be resolved (" + platform_text(error_number) + ").";
    };
    const struct {
        const char* name;
        std::string cause;
        bool needs_devices;
    } cases[] = {
        {"fifo", not_regular, false},
        {"to_fifo.json", not_regular, false},
        {"null", not_regular, true},
        {"to_device.json", not_regular, true},
        {"dangling.json", unresolvable(ENOENT), false},
        {"loop_a", unresolvable(ELOOP), false},
        {"to_pipe.json", unresolvable(ENOENT), false},
    };
    const std::vector<std::string> before = dir.entries();
    const SystemModel model = SystemModel::create("New System");
    for (const auto& c : cases) {
        if (c.needs_devices && !can_make_devices) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const fs::path target = dir / c.name;
        // Has to be read before the save, as the state to compare with afterwards.
        const std::string shape = entry_shape(target);
        try {
            model.save(target);
            ADD_FAILURE() << "the save should fail";
        } catch (const ModelError& error) {
            EXPECT_EQ(error.what(), "Cannot write '" + target.string() + "': " + c.cause);
        }
        EXPECT_EQ(entry_shape(target), shape);
        EXPECT_EQ(dir.entries(), before);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

TEST(ModelSave, ReplacesTheFileKeepingItsPermissions) {
    TempDir dir;
    const fs::path target = dir.write("system.json", "old contents");
    // Set with chmod, which the umask does not affect, so the mode is exactly 0640 and a file
    // newly created with other permissions would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const SystemModel model = SystemModel::create("New System");
    model.save(target);
    EXPECT_EQ(read_file_bytes(target), read_file_bytes(kFixtures / "new_system.json"));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.json"});
}

// The link and the real file lie in different folders. If save replaced the name it was given, the
// link would turn into a regular file and the real file would keep its old contents; the two
// checks at the end catch one of these each.
TEST(ModelSave, WritesThroughASymbolicLink) {
    TempDir dir;
    fs::create_directory(dir / "real");
    const fs::path real = dir.write("real/system.json", "old contents");
    const fs::path link = dir / "link.json";
    fs::create_symlink(real, link);
    SystemModel::create("New System").save(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file_bytes(real), read_file_bytes(kFixtures / "new_system.json"));
}

} // namespace
} // namespace vantorel
