#include "universe/archive/run_archive.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include <unistd.h>

#include "universe/archive/carried_state.hpp"
#include "universe/archive/keyframe_grid.hpp"
#include "universe/archive/series_datasets.hpp"

namespace vantorel {

namespace {

constexpr const char* kFormat = "vantorel run archive";
constexpr std::int64_t kVersion = 1;
using archive_grid::flat_of;
using archive_grid::Grid;
using archive_grid::rows_of;
constexpr std::size_t kNodes = Ias15Keyframe::kNodes;

std::string choice_text(const std::optional<Integrator>& value) {
    return value ? std::string(integrator_key(*value)) : "";
}
std::string choice_text(const std::optional<ContactRule>& value) {
    return value ? std::string(contact_rule_key(*value)) : "";
}
std::string choice_text(const std::optional<Relativity>& value) {
    return value ? std::string(relativity_key(*value)) : "";
}

bool all_zero(const Vec3Array& values) {
    for (const auto* axis : {&values.x, &values.y, &values.z}) {
        for (const double value : *axis) {
            if (value != 0.0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

SystemModel archived_system(const RunArchive& archive) {
    // The model reads files: the text goes to a private file of its own for the time of the read.
    static std::atomic<unsigned> unpacked = 0;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vantorel-run-" + std::to_string(::getpid()) + "-" + std::to_string(unpacked++) + ".json");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(archive.system_text.data(),
                  static_cast<std::streamsize>(archive.system_text.size()));
        if (!out) {
            std::filesystem::remove(path);
            throw ArchiveError("Cannot unpack the archived system into " + path.string() + ".");
        }
    }
    try {
        SystemModel system = SystemModel::load(path);
        std::filesystem::remove(path);
        if (archive.choices.relativity) {
            set_relativity(system.physics, *archive.choices.relativity);
        }
        return system;
    } catch (...) {
        std::filesystem::remove(path);
        throw;
    }
}

void start_archived_run(const RunArchive& archive, const SystemModel& system,
                        GravityEngine& engine) {
    engine.initialize(system, archive.choices.integrator);
    if (archive.choices.on_contact) {
        engine.set_on_contact(*archive.choices.on_contact);
    }
    if (engine.initial_object_ids() != archive.body_ids) {
        throw ArchiveError("The archived system does not start with the archive's bodies.");
    }
}

void save_run_archive(const RunArchive& archive, const std::string& path) {
    const std::string partial = path + ".partial";
    try {
        Hdf5Writer file(partial);
        file.text("/format", kFormat);
        file.integers("/version", {kVersion}, {1});
        file.text("/system/text", archive.system_text);
        file.text("/system/path", archive.system_path);
        file.text("/settings/integrator_choice", choice_text(archive.choices.integrator));
        file.text("/settings/on_contact_choice", choice_text(archive.choices.on_contact));
        file.text("/settings/relativity_choice", choice_text(archive.choices.relativity));
        const RunRecord& record = archive.record;
        file.integers("/settings/keyframe_stride", {record.keyframe_stride()}, {1});
        file.integers("/settings/budget_bytes", {static_cast<std::int64_t>(record.budget_bytes())},
                      {1});

        const std::size_t n = archive.body_ids.size();
        file.texts("/bodies/id", archive.body_ids, {n});
        file.texts("/bodies/name", archive.body_names, {n});

        std::vector<double> requested;
        std::vector<double> ends;
        std::vector<std::int64_t> end_steps;
        for (const RecordedCall& call : record.calls()) {
            requested.push_back(call.requested_seconds);
            ends.push_back(call.end_seconds);
            end_steps.push_back(call.end_steps);
        }
        const hsize_t c = record.calls().size();
        file.doubles("/calls/requested_s", requested, {c});
        file.doubles("/calls/end_s", ends, {c});
        file.integers("/calls/end_steps", end_steps, {c});

        std::vector<std::int64_t> after_calls;
        std::vector<double> perturbation_times;
        std::vector<std::string> perturbed;
        std::vector<double> factors;
        for (const RecordedPerturbation& perturbation : record.perturbations()) {
            after_calls.push_back(perturbation.after_calls);
            perturbation_times.push_back(perturbation.simulated_seconds);
            perturbed.push_back(perturbation.object_id);
            factors.push_back(perturbation.factor);
        }
        const hsize_t p = record.perturbations().size();
        file.integers("/perturbations/after_calls", after_calls, {p});
        file.doubles("/perturbations/time_s", perturbation_times, {p});
        file.texts("/perturbations/id", perturbed, {p});
        file.doubles("/perturbations/factor", factors, {p});

        const std::vector<TimelineKeyframe>& keyframes = record.keyframes();
        const hsize_t k = keyframes.size();
        Grid positions{n, {}}, velocities{n, {}}, accelerations{n, {}}, position_errors{n, {}},
            velocity_errors{n, {}}, ias15_position_errors{n, {}}, ias15_velocity_errors{n, {}},
            b{n, {}}, e{n, {}};
        std::vector<double> masses, radii;
        std::vector<std::uint8_t> present, has_prediction, has_ias15_values;
        std::vector<double> times, steps_s, file_steps_s, epsilons, softenings, next_steps,
            reference_energy, momentum_scale, energy_offset, dissipated, reference_momentum,
            momentum_offset;
        std::vector<std::int64_t> calls_done, perturbations_done, max_substeps, steps_taken,
            merge_counts, call_merges, body_counts;
        std::vector<std::string> integrators, relativities, rules, min_pairs, last_events;
        std::vector<std::uint8_t> has_min_pair;
        std::vector<double> d_timestep, d_requested, d_advanced, d_capped, d_energy, d_drift,
            d_separation, d_momentum_drift;
        for (const TimelineKeyframe& keyframe : keyframes) {
            const EngineKeyframe& s = keyframe.state;
            calls_done.push_back(keyframe.calls_done);
            perturbations_done.push_back(keyframe.perturbations_done);
            times.push_back(s.simulated_seconds);
            positions.add_rows(s.rows, s.positions_km);
            velocities.add_rows(s.rows, s.velocities_km_s);
            accelerations.add_rows(s.rows, s.accelerations_km_s2);
            Vec3Array zeros;
            zeros.assign_zeros(s.rows.size());
            const bool errors = s.position_errors_km.size() == s.rows.size();
            position_errors.add_rows(s.rows, errors ? s.position_errors_km : zeros);
            velocity_errors.add_rows(s.rows, errors ? s.velocity_errors_km_s : zeros);
            std::vector<double> row_masses(n, 0.0), row_radii(n, 0.0);
            std::vector<std::uint8_t> row_present(n, 0);
            for (std::size_t i = 0; i < s.rows.size(); ++i) {
                row_masses[s.rows[i]] = s.masses_kg[i];
                row_radii[s.rows[i]] = s.radii_km[i];
                row_present[s.rows[i]] = 1;
            }
            masses.insert(masses.end(), row_masses.begin(), row_masses.end());
            radii.insert(radii.end(), row_radii.begin(), row_radii.end());
            present.insert(present.end(), row_present.begin(), row_present.end());
            const Ias15Keyframe& ias15 = s.ias15;
            has_ias15_values.push_back(ias15.position_error_km.empty() ? 0 : 1);
            has_prediction.push_back(ias15.has_prediction ? 1 : 0);
            next_steps.push_back(ias15.next_step_seconds);
            ias15_position_errors.add_flat(s.rows, ias15.position_error_km);
            ias15_velocity_errors.add_flat(s.rows, ias15.velocity_error_km_s);
            for (std::size_t j = 0; j < kNodes; ++j) {
                b.add_flat(s.rows, ias15.b[j]);
                e.add_flat(s.rows, ias15.e[j]);
            }
            integrators.emplace_back(integrator_key(s.integrator));
            relativities.emplace_back(relativity_key(s.relativity));
            rules.emplace_back(contact_rule_key(s.on_contact));
            steps_s.push_back(s.timestep_seconds);
            file_steps_s.push_back(s.file_step_seconds);
            epsilons.push_back(s.ias15_epsilon);
            softenings.push_back(s.softening_km);
            max_substeps.push_back(s.max_substeps);
            steps_taken.push_back(s.steps_taken);
            reference_energy.push_back(s.reference_energy_j);
            momentum_scale.push_back(s.angular_momentum_scale);
            energy_offset.push_back(s.energy_offset_j);
            dissipated.push_back(s.merge_dissipated_j);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                reference_momentum.push_back(s.reference_angular_momentum[axis]);
                momentum_offset.push_back(s.angular_momentum_offset[axis]);
            }
            merge_counts.push_back(static_cast<std::int64_t>(s.merges.size()));
            const GravityDiagnostics& d = s.diagnostics;
            call_merges.push_back(static_cast<std::int64_t>(d.merges.size()));
            body_counts.push_back(d.body_count);
            d_timestep.push_back(d.timestep_seconds);
            d_requested.push_back(d.requested_seconds);
            d_advanced.push_back(d.advanced_seconds);
            d_capped.push_back(d.capped_seconds);
            d_energy.push_back(d.total_energy_j);
            d_drift.push_back(d.relative_energy_drift);
            d_separation.push_back(d.min_separation_km);
            d_momentum_drift.push_back(d.relative_angular_momentum_drift);
            has_min_pair.push_back(d.min_pair ? 1 : 0);
            min_pairs.push_back(d.min_pair ? d.min_pair->first : "");
            min_pairs.push_back(d.min_pair ? d.min_pair->second : "");
            last_events.push_back(d.last_event);
        }
        file.doubles("/keyframes/time_s", times, {k});
        file.integers("/keyframes/calls_done", calls_done, {k});
        file.integers("/keyframes/perturbations_done", perturbations_done, {k});
        file.doubles("/keyframes/position_km", positions.values, {k, n, 3});
        file.doubles("/keyframes/velocity_km_s", velocities.values, {k, n, 3});
        file.doubles("/keyframes/acceleration_km_s2", accelerations.values, {k, n, 3});
        file.doubles("/keyframes/mass_kg", masses, {k, n});
        file.doubles("/keyframes/radius_km", radii, {k, n});
        file.bytes("/keyframes/present", present, {k, n});
        file.doubles("/keyframes/position_error_km", position_errors.values, {k, n, 3});
        file.doubles("/keyframes/velocity_error_km_s", velocity_errors.values, {k, n, 3});
        file.texts("/keyframes/integrator", integrators, {k});
        file.texts("/keyframes/relativity", relativities, {k});
        file.texts("/keyframes/on_contact", rules, {k});
        file.doubles("/keyframes/timestep_s", steps_s, {k});
        file.doubles("/keyframes/file_step_s", file_steps_s, {k});
        file.doubles("/keyframes/ias15_epsilon", epsilons, {k});
        file.doubles("/keyframes/softening_km", softenings, {k});
        file.integers("/keyframes/max_substeps", max_substeps, {k});
        file.integers("/keyframes/steps_taken", steps_taken, {k});
        file.doubles("/keyframes/reference_energy_j", reference_energy, {k});
        file.doubles("/keyframes/reference_angular_momentum", reference_momentum, {k, 3});
        file.doubles("/keyframes/angular_momentum_scale", momentum_scale, {k});
        file.doubles("/keyframes/energy_offset_j", energy_offset, {k});
        file.doubles("/keyframes/angular_momentum_offset", momentum_offset, {k, 3});
        file.doubles("/keyframes/merge_dissipated_j", dissipated, {k});
        file.integers("/keyframes/merge_count", merge_counts, {k});
        file.bytes("/keyframes/ias15/has_values", has_ias15_values, {k});
        file.bytes("/keyframes/ias15/has_prediction", has_prediction, {k});
        file.doubles("/keyframes/ias15/next_step_s", next_steps, {k});
        file.doubles("/keyframes/ias15/position_error_km", ias15_position_errors.values, {k, n, 3});
        file.doubles("/keyframes/ias15/velocity_error_km_s", ias15_velocity_errors.values,
                     {k, n, 3});
        file.doubles("/keyframes/ias15/b", b.values, {k, kNodes, n, 3});
        file.doubles("/keyframes/ias15/e", e.values, {k, kNodes, n, 3});

        file.integers("/diagnostics/body_count", body_counts, {k});
        file.doubles("/diagnostics/time_s", times, {k});
        file.doubles("/diagnostics/timestep_s", d_timestep, {k});
        file.doubles("/diagnostics/requested_s", d_requested, {k});
        file.doubles("/diagnostics/advanced_s", d_advanced, {k});
        file.doubles("/diagnostics/capped_s", d_capped, {k});
        file.doubles("/diagnostics/total_energy_j", d_energy, {k});
        file.doubles("/diagnostics/relative_energy_drift", d_drift, {k});
        file.doubles("/diagnostics/min_separation_km", d_separation, {k});
        file.doubles("/diagnostics/relative_angular_momentum_drift", d_momentum_drift, {k});
        file.bytes("/diagnostics/has_min_pair", has_min_pair, {k});
        file.texts("/diagnostics/min_pair", min_pairs, {k, 2});
        file.texts("/diagnostics/last_event", last_events, {k});
        file.integers("/diagnostics/call_merge_count", call_merges, {k});
        write_carried_states(file, keyframes, n);
        write_series(file, archive.series);

        const std::vector<MergeRecord> merges =
            keyframes.empty() ? std::vector<MergeRecord>{} : keyframes.back().state.merges;
        std::vector<std::string> absorbed_ids, absorbed_names, survivor_ids, survivor_names;
        std::vector<double> merge_times;
        for (const MergeRecord& merge : merges) {
            absorbed_ids.push_back(merge.absorbed_id);
            absorbed_names.push_back(merge.absorbed_name);
            survivor_ids.push_back(merge.survivor_id);
            survivor_names.push_back(merge.survivor_name);
            merge_times.push_back(merge.simulated_seconds);
        }
        const hsize_t m = merges.size();
        file.texts("/merges/absorbed_id", absorbed_ids, {m});
        file.texts("/merges/absorbed_name", absorbed_names, {m});
        file.texts("/merges/survivor_id", survivor_ids, {m});
        file.texts("/merges/survivor_name", survivor_names, {m});
        file.doubles("/merges/time_s", merge_times, {m});
        file.finish();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        throw ArchiveError("Cannot save " + path + ": " + error.message() + ".");
    }
}

namespace {

template <typename Enum, typename FromKey>
Enum key_of(const std::string& text, FromKey from_key, const std::string& path,
            const char* dataset) {
    if (const auto value = from_key(text)) {
        return *value;
    }
    throw ArchiveError(path + " is not a readable run archive: " + dataset + " names '" + text +
                       "', which this version does not know.");
}

template <typename Enum, typename FromKey>
std::optional<Enum> choice_of(const std::string& text, FromKey from_key, const std::string& path,
                              const char* dataset) {
    if (text.empty()) {
        return std::nullopt;
    }
    return key_of<Enum>(text, from_key, path, dataset);
}

std::size_t extent(const Shape& shape, std::size_t axis) {
    return axis < shape.size() ? static_cast<std::size_t>(shape[axis]) : 0;
}

} // namespace

RunArchive load_run_archive(const std::string& path) {
    const Hdf5Reader file(path);
    if (!file.has("/format") || file.shape("/format") != Shape{} ||
        file.text("/format") != kFormat) {
        throw ArchiveError(path + " is an HDF5 file but no run archive.");
    }
    const std::int64_t version = file.integers("/version", {1}).front();
    if (version != kVersion) {
        throw ArchiveError(path + " is a run archive of version " + std::to_string(version) +
                           ", which this version cannot read.");
    }
    RunArchive archive;
    archive.system_text = file.text("/system/text");
    if (file.has("/system/path")) {
        archive.system_path = file.text("/system/path");
    }
    archive.series = read_series(file, path);
    archive.choices.integrator = choice_of<Integrator>(
        file.text("/settings/integrator_choice"), integrator_from_key, path, "integrator_choice");
    archive.choices.on_contact = choice_of<ContactRule>(
        file.text("/settings/on_contact_choice"), contact_rule_from_key, path, "on_contact_choice");
    archive.choices.relativity = choice_of<Relativity>(
        file.text("/settings/relativity_choice"), relativity_from_key, path, "relativity_choice");
    const std::int64_t stride = file.integers("/settings/keyframe_stride", {1}).front();
    const std::int64_t budget = file.integers("/settings/budget_bytes", {1}).front();

    const hsize_t n = extent(file.shape("/bodies/id"), 0);
    archive.body_ids = file.texts("/bodies/id", {n});
    archive.body_names = file.texts("/bodies/name", {n});

    const hsize_t c = extent(file.shape("/calls/end_s"), 0);
    const std::vector<double> requested = file.doubles("/calls/requested_s", {c});
    const std::vector<double> ends = file.doubles("/calls/end_s", {c});
    const std::vector<std::int64_t> end_steps = file.integers("/calls/end_steps", {c});
    std::vector<RecordedCall> calls;
    for (hsize_t i = 0; i < c; ++i) {
        calls.push_back({requested[i], ends[i], end_steps[i]});
    }

    const hsize_t p = extent(file.shape("/perturbations/time_s"), 0);
    const std::vector<std::int64_t> after_calls = file.integers("/perturbations/after_calls", {p});
    const std::vector<double> perturbation_times = file.doubles("/perturbations/time_s", {p});
    const std::vector<std::string> perturbed = file.texts("/perturbations/id", {p});
    const std::vector<double> factors = file.doubles("/perturbations/factor", {p});
    std::vector<RecordedPerturbation> perturbations;
    for (hsize_t i = 0; i < p; ++i) {
        perturbations.push_back({after_calls[i], perturbation_times[i], perturbed[i], factors[i]});
    }

    const hsize_t m = extent(file.shape("/merges/time_s"), 0);
    const std::vector<std::string> absorbed_ids = file.texts("/merges/absorbed_id", {m});
    const std::vector<std::string> absorbed_names = file.texts("/merges/absorbed_name", {m});
    const std::vector<std::string> survivor_ids = file.texts("/merges/survivor_id", {m});
    const std::vector<std::string> survivor_names = file.texts("/merges/survivor_name", {m});
    const std::vector<double> merge_times = file.doubles("/merges/time_s", {m});
    std::vector<MergeRecord> merges;
    for (hsize_t i = 0; i < m; ++i) {
        merges.push_back({absorbed_ids[i], absorbed_names[i], survivor_ids[i], survivor_names[i],
                          merge_times[i]});
    }

    const hsize_t k = extent(file.shape("/keyframes/time_s"), 0);
    const auto per_keyframe = [&](const char* name) { return file.doubles(name, {k}); };
    const std::vector<double> times = per_keyframe("/keyframes/time_s");
    const std::vector<std::int64_t> calls_done = file.integers("/keyframes/calls_done", {k});
    const std::vector<std::int64_t> perturbations_done =
        file.integers("/keyframes/perturbations_done", {k});
    const std::vector<double> positions = file.doubles("/keyframes/position_km", {k, n, 3});
    const std::vector<double> velocities = file.doubles("/keyframes/velocity_km_s", {k, n, 3});
    const std::vector<double> accelerations =
        file.doubles("/keyframes/acceleration_km_s2", {k, n, 3});
    const std::vector<double> masses = file.doubles("/keyframes/mass_kg", {k, n});
    const std::vector<double> radii = file.doubles("/keyframes/radius_km", {k, n});
    const std::vector<std::uint8_t> present = file.bytes("/keyframes/present", {k, n});
    const std::vector<double> position_errors =
        file.doubles("/keyframes/position_error_km", {k, n, 3});
    const std::vector<double> velocity_errors =
        file.doubles("/keyframes/velocity_error_km_s", {k, n, 3});
    const std::vector<std::string> integrators = file.texts("/keyframes/integrator", {k});
    const std::vector<std::string> relativities = file.texts("/keyframes/relativity", {k});
    const std::vector<std::string> rules = file.texts("/keyframes/on_contact", {k});
    const std::vector<double> steps_s = per_keyframe("/keyframes/timestep_s");
    const std::vector<double> file_steps_s = per_keyframe("/keyframes/file_step_s");
    const std::vector<double> epsilons = per_keyframe("/keyframes/ias15_epsilon");
    const std::vector<double> softenings = per_keyframe("/keyframes/softening_km");
    const std::vector<std::int64_t> max_substeps = file.integers("/keyframes/max_substeps", {k});
    const std::vector<std::int64_t> steps_taken = file.integers("/keyframes/steps_taken", {k});
    const std::vector<double> reference_energy = per_keyframe("/keyframes/reference_energy_j");
    const std::vector<double> reference_momentum =
        file.doubles("/keyframes/reference_angular_momentum", {k, 3});
    const std::vector<double> momentum_scale = per_keyframe("/keyframes/angular_momentum_scale");
    const std::vector<double> energy_offset = per_keyframe("/keyframes/energy_offset_j");
    const std::vector<double> momentum_offset =
        file.doubles("/keyframes/angular_momentum_offset", {k, 3});
    const std::vector<double> dissipated = per_keyframe("/keyframes/merge_dissipated_j");
    const std::vector<std::int64_t> merge_counts = file.integers("/keyframes/merge_count", {k});
    const std::vector<std::uint8_t> has_values = file.bytes("/keyframes/ias15/has_values", {k});
    const std::vector<std::uint8_t> has_prediction =
        file.bytes("/keyframes/ias15/has_prediction", {k});
    const std::vector<double> next_steps = per_keyframe("/keyframes/ias15/next_step_s");
    const std::vector<double> ias15_position_errors =
        file.doubles("/keyframes/ias15/position_error_km", {k, n, 3});
    const std::vector<double> ias15_velocity_errors =
        file.doubles("/keyframes/ias15/velocity_error_km_s", {k, n, 3});
    const std::vector<double> b = file.doubles("/keyframes/ias15/b", {k, kNodes, n, 3});
    const std::vector<double> e = file.doubles("/keyframes/ias15/e", {k, kNodes, n, 3});

    const std::vector<std::int64_t> body_counts = file.integers("/diagnostics/body_count", {k});
    const std::vector<double> d_timestep = per_keyframe("/diagnostics/timestep_s");
    const std::vector<double> d_requested = per_keyframe("/diagnostics/requested_s");
    const std::vector<double> d_advanced = per_keyframe("/diagnostics/advanced_s");
    const std::vector<double> d_capped = per_keyframe("/diagnostics/capped_s");
    const std::vector<double> d_energy = per_keyframe("/diagnostics/total_energy_j");
    const std::vector<double> d_drift = per_keyframe("/diagnostics/relative_energy_drift");
    const std::vector<double> d_separation = per_keyframe("/diagnostics/min_separation_km");
    const std::vector<double> d_momentum_drift =
        per_keyframe("/diagnostics/relative_angular_momentum_drift");
    const std::vector<std::uint8_t> has_min_pair = file.bytes("/diagnostics/has_min_pair", {k});
    const std::vector<std::string> min_pairs = file.texts("/diagnostics/min_pair", {k, 2});
    const std::vector<std::string> last_events = file.texts("/diagnostics/last_event", {k});
    const std::vector<std::int64_t> call_merges =
        file.integers("/diagnostics/call_merge_count", {k});

    const auto refuse = [&path](const std::string& what) {
        throw ArchiveError(path + " is not a readable run archive: " + what + ".");
    };
    std::vector<TimelineKeyframe> keyframes;
    for (hsize_t row = 0; row < k; ++row) {
        TimelineKeyframe keyframe;
        keyframe.calls_done = calls_done[row];
        keyframe.perturbations_done = perturbations_done[row];
        EngineKeyframe& s = keyframe.state;
        for (std::size_t column = 0; column < n; ++column) {
            const std::uint8_t flag = present[row * n + column];
            if (flag > 1) {
                refuse("/keyframes/present holds a value other than 0 and 1");
            }
            if (flag == 1) {
                s.rows.push_back(static_cast<std::uint32_t>(column));
                s.masses_kg.push_back(masses[row * n + column]);
                s.radii_km.push_back(radii[row * n + column]);
            }
        }
        const std::size_t grid = row * n * 3;
        s.positions_km = rows_of(positions, grid, s.rows);
        s.velocities_km_s = rows_of(velocities, grid, s.rows);
        s.accelerations_km_s2 = rows_of(accelerations, grid, s.rows);
        s.position_errors_km = rows_of(position_errors, grid, s.rows);
        s.velocity_errors_km_s = rows_of(velocity_errors, grid, s.rows);
        if (all_zero(s.position_errors_km) && all_zero(s.velocity_errors_km_s)) {
            s.position_errors_km = {};
            s.velocity_errors_km_s = {};
        }
        Ias15Keyframe& ias15 = s.ias15;
        if (has_values[row] > 1 || has_prediction[row] > 1 ||
            (has_prediction[row] == 1 && has_values[row] == 0)) {
            refuse("/keyframes/ias15 flags do not agree");
        }
        ias15.next_step_seconds = next_steps[row];
        ias15.has_prediction = has_prediction[row] == 1;
        if (has_values[row] == 1) {
            ias15.body_values = 3 * s.rows.size();
            ias15.position_error_km = flat_of(ias15_position_errors, grid, s.rows);
            ias15.velocity_error_km_s = flat_of(ias15_velocity_errors, grid, s.rows);
            for (std::size_t j = 0; j < kNodes; ++j) {
                const std::size_t node = (row * kNodes + j) * n * 3;
                ias15.b[j] = flat_of(b, node, s.rows);
                if (ias15.has_prediction) {
                    ias15.e[j] = flat_of(e, node, s.rows);
                }
            }
        }
        s.integrator = key_of<Integrator>(integrators[row], integrator_from_key, path,
                                          "/keyframes/integrator");
        s.relativity = key_of<Relativity>(relativities[row], relativity_from_key, path,
                                          "/keyframes/relativity");
        s.on_contact =
            key_of<ContactRule>(rules[row], contact_rule_from_key, path, "/keyframes/on_contact");
        s.simulated_seconds = times[row];
        s.timestep_seconds = steps_s[row];
        s.file_step_seconds = file_steps_s[row];
        s.ias15_epsilon = epsilons[row];
        s.softening_km = softenings[row];
        s.max_substeps = max_substeps[row];
        s.steps_taken = steps_taken[row];
        s.reference_energy_j = reference_energy[row];
        s.angular_momentum_scale = momentum_scale[row];
        s.energy_offset_j = energy_offset[row];
        s.merge_dissipated_j = dissipated[row];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            s.reference_angular_momentum[axis] = reference_momentum[row * 3 + axis];
            s.angular_momentum_offset[axis] = momentum_offset[row * 3 + axis];
        }
        const std::int64_t merge_count = merge_counts[row];
        const std::int64_t call_merge_count = call_merges[row];
        if (merge_count < 0 || merge_count > static_cast<std::int64_t>(m) || call_merge_count < 0 ||
            call_merge_count > merge_count) {
            refuse("/keyframes/merge_count does not fit /merges");
        }
        s.merges.assign(merges.begin(), merges.begin() + merge_count);
        GravityDiagnostics& d = s.diagnostics;
        d.body_count = body_counts[row];
        d.simulated_seconds = times[row];
        d.timestep_seconds = d_timestep[row];
        d.requested_seconds = d_requested[row];
        d.advanced_seconds = d_advanced[row];
        d.capped_seconds = d_capped[row];
        d.total_energy_j = d_energy[row];
        d.relative_energy_drift = d_drift[row];
        d.min_separation_km = d_separation[row];
        d.relative_angular_momentum_drift = d_momentum_drift[row];
        if (has_min_pair[row] == 1) {
            d.min_pair.emplace(min_pairs[row * 2], min_pairs[row * 2 + 1]);
        }
        d.last_event = last_events[row];
        d.merges.assign(merges.begin() + (merge_count - call_merge_count),
                        merges.begin() + merge_count);
        keyframes.push_back(std::move(keyframe));
    }
    read_carried_states(file, path, n, keyframes);
    if (stride < 1 || budget < 0) {
        refuse("/settings hold no stride or budget a record can have");
    }
    try {
        archive.record =
            RunRecord::from_parts(std::move(keyframes), std::move(calls), std::move(perturbations),
                                  stride, static_cast<std::size_t>(budget));
    } catch (const std::invalid_argument& error) {
        refuse(error.what());
    }
    return archive;
}

} // namespace vantorel
