// Loading and saving a large system file (about 30 MB, 40,000 objects with every section), and
// the JSON reader and file-form writer on their own, beside RapidJSON doing the same: parsing
// the text, and a round trip of reading, parsing, pretty-printing with two-space indents and
// saving through the same flushed replacement of the file. RapidJSON parses with full precision
// as exactness demands of both (the
// generated file holds no NaN or Infinity). Throughput is reported in bytes of the file
// form per second.
//
//   model_io_bench [--system_file=PATH] [benchmark flags]
// writes the generated system to PATH (default: a temporary file, removed at exit), so that
// scripts/run-benchmarks can time other JSON implementations on the very same file.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "universe/json/file_io.hpp"
#include "universe/json/json.hpp"
#include "universe/json/json_memory.hpp"
#include "universe/model/model.hpp"

namespace {

namespace fs = std::filesystem;
using vantorel::CelestialObject;
using vantorel::Json;
using vantorel::SystemModel;

constexpr std::size_t kObjectCount = 40000;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Numbers {
public:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high), full precision.
    double uniform(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    // Like a hand-entered value: at most `decimals` digits after the point.
    double rounded(double low, double high, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::round(uniform(low, high) * scale) / scale;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state_ = 20240611;
};

std::string id_of(std::size_t index) {
    return "body-" + std::to_string(index);
}

// Every section is present; stellar and black_hole are filled for their own types only, as in
// real systems.
CelestialObject generated_object(std::size_t index, Numbers& numbers) {
    static const char* const kTypes[] = {"star", "planet", "dwarf_planet", "moon", "black_hole"};
    static const char* const kClasses[] = {"O5V", "B2III", "A0V", "F5IV", "G2V", "K1V", "M4.5Ve"};
    CelestialObject object;
    object.id = id_of(index);
    object.type = kTypes[index % 5];
    // Every seventh name and description carries text outside ASCII.
    const bool accented = index % 7 == 0;
    object.name = accented ? "\xC3\x86gir-" + std::to_string(index) + " \xE2\x98\x85"
                           : "Body " + std::to_string(index);
    if (index > 0)
        object.parent = id_of(numbers.below(index));

    object.physical = {{"radius_km", numbers.rounded(100.0, 700000.0, 1)},
                       {"mass_kg", numbers.uniform(1e18, 1e31)}};
    object.orbit = {{"semi_major_axis_km", numbers.rounded(1e4, 1e10, 1)},
                    {"period_days", numbers.uniform(0.1, 1e5)},
                    {"eccentricity", numbers.rounded(0.0, 0.9, 4)},
                    {"inclination_deg", numbers.rounded(0.0, 180.0, 2)},
                    {"true_anomaly_deg", numbers.rounded(0.0, 360.0, 2)}};
    object.rotation = {{"period_days", numbers.rounded(-300.0, 300.0, 3)},
                       {"axial_tilt_deg", numbers.rounded(0.0, 180.0, 2)}};
    object.appearance = {{"texture", "textures/" + object.id + ".jpg"}};
    if (object.type == "star") {
        object.stellar = {{"spectral_class", kClasses[index % 7]},
                          {"temperature_k", static_cast<std::int64_t>(2000 + numbers.below(40000))},
                          {"luminosity_solar", numbers.uniform(1e-4, 1e5)}};
    }
    if (object.type == "black_hole") {
        object.black_hole = {{"mass_solar", numbers.rounded(3.0, 1e9, 1)},
                             {"spin", numbers.rounded(0.0, 1.0, 3)},
                             {"accretion_disk", {{"enabled", true}, {"particle_count", 4000}}}};
    }
    object.render = {{"label", index % 3 != 0}};
    object.description =
        accented ? "R\xC3\xA9gion \xE2\x80\x94 \xE6\x98\x9F\xE5\x9B\xA2 \xF0\x9F\xAA\x90"
                 : "Generated body " + std::to_string(index) + ".";
    return object;
}

SystemModel generated_system() {
    SystemModel system = SystemModel::create("Benchmark \xE2\x80\x94 40,000 bodies");
    Numbers numbers;
    system.objects.reserve(kObjectCount);
    for (std::size_t i = 0; i < kObjectCount; ++i)
        system.objects.push_back(generated_object(i, numbers));
    return system;
}

fs::path g_system_file;
std::int64_t g_file_bytes = 0;

void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        SystemModel loaded = SystemModel::load(g_system_file);
        benchmark::DoNotOptimize(loaded.objects.data());
    }
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
}

void BM_Save(benchmark::State& state) {
    const SystemModel system = SystemModel::load(g_system_file);
    const fs::path target = g_system_file.string() + ".saved";
    for (auto _ : state)
        system.save(target);
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
    fs::remove(target);
}

std::string file_text() {
    std::FILE* file = std::fopen(g_system_file.c_str(), "rb");
    std::string text(static_cast<std::size_t>(g_file_bytes), '\0');
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

// A system file read and written back, as `vantorel-cli resave` does.
void BM_Resave(benchmark::State& state) {
    const fs::path target = g_system_file.string() + ".resaved";
    for (auto _ : state)
        SystemModel::load(g_system_file).save(target);
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
    fs::remove(target);
}

constexpr unsigned kRapidJsonParseFlags =
    rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag;

void BM_RapidJsonParse(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<kRapidJsonParseFlags>(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
}

void BM_RapidJsonRoundTrip(benchmark::State& state) {
    const fs::path target = g_system_file.string() + ".rapidjson";
    for (auto _ : state) {
        const std::string text = vantorel::read_file_bytes(g_system_file);
        rapidjson::Document document;
        document.Parse<kRapidJsonParseFlags>(text.data(), text.size());
        rapidjson::StringBuffer output;
        rapidjson::PrettyWriter<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>>
            writer(output);
        writer.SetIndent(' ', 2);
        document.Accept(writer);
        vantorel::replace_file_atomically(target, {output.GetString(), output.GetSize()});
    }
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
    fs::remove(target);
}

void BM_ParseJson(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::parse_json(text));
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
}

// Freeing a parsed document on its own, the part of BM_ParseJson that RapidJSON's pool skips.
void BM_FreeParsedJson(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Json> document(vantorel::parse_json(text));
        state.ResumeTiming();
        document.reset();
    }
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
}

void BM_ToFileText(benchmark::State& state) {
    const Json document = vantorel::parse_json(file_text());
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::to_file_text(document));
    state.SetBytesProcessed(state.iterations() * g_file_bytes);
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Resave)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RapidJsonRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FreeParsedJson)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ToFileText)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    vantorel::tune_memory_for_json(); // as the programs do
    benchmark::Initialize(&argc, argv);
    bool keep_file = false;
    constexpr std::string_view kFileFlag = "--system_file=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kFileFlag)) {
            g_system_file = argument.substr(kFileFlag.size());
            keep_file = true;
        } else {
            std::fprintf(stderr, "model_io_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!keep_file)
        g_system_file = fs::temp_directory_path() / "vantorel_model_io_bench.json";

    generated_system().save(g_system_file);
    g_file_bytes = static_cast<std::int64_t>(fs::file_size(g_system_file));
    std::fprintf(stderr, "model_io_bench: %s, %s bytes, %s objects\n", g_system_file.c_str(),
                 std::to_string(g_file_bytes).c_str(), std::to_string(kObjectCount).c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keep_file)
        fs::remove(g_system_file);
    return 0;
}
