#include "universe/archive/carried_state.hpp"

#include <limits>
#include <stdexcept>

#include "universe/archive/keyframe_grid.hpp"
#include "universe/physics/chaos/chaos_indicator.hpp"

namespace vantorel {

namespace {

using archive_grid::by_column;
using archive_grid::flat_of;
using archive_grid::Grid;
using archive_grid::rows_of;

constexpr std::size_t kNodes = Ias15Keyframe::kNodes;
constexpr std::size_t kSums = MegnoIndicator::kSums;
constexpr const char* kMegno = "/keyframes/megno/";
constexpr const char* kPlanetary = "/keyframes/wisdom_holman/";

std::string at(const char* group, const char* name) {
    return std::string(group) + name;
}

// ias15's values hold the tangent's after the bodies' (the companion of its step).
bool ias15_holds_tangent(const EngineKeyframe& s) {
    return !s.ias15.position_error_km.empty() &&
           s.ias15.position_error_km.size() >= 2 * s.ias15.body_values;
}

void write_megno(Hdf5Writer& file, const std::vector<TimelineKeyframe>& keyframes, std::size_t n) {
    const hsize_t k = keyframes.size();
    Grid positions{n, {}}, velocities{n, {}}, accelerations{n, {}}, position_errors{n, {}},
        velocity_errors{n, {}}, b{n, {}}, e{n, {}};
    std::vector<std::uint8_t> has_tangent, ias15_values, has_megno;
    std::vector<double> masses, g, softening, sums, megno, lyapunov;
    for (const TimelineKeyframe& keyframe : keyframes) {
        const EngineKeyframe& s = keyframe.state;
        const std::optional<ChaosIndicator>& indicator = s.chaos.indicator;
        has_tangent.push_back(indicator ? 1 : 0);
        const ChaosIndicatorState state = indicator ? indicator->state() : ChaosIndicatorState{};
        positions.add_rows(s.rows, state.tangent_positions);
        velocities.add_rows(s.rows, state.tangent_velocities);
        accelerations.add_rows(s.rows, state.tangent_accelerations);
        const std::vector<double> row_masses = by_column(s.rows, state.masses_kg, n, 0.0);
        masses.insert(masses.end(), row_masses.begin(), row_masses.end());
        g.push_back(state.g);
        softening.push_back(state.softening_km);
        sums.insert(sums.end(), state.sums.begin(), state.sums.end());
        const bool companion = indicator && ias15_holds_tangent(s);
        ias15_values.push_back(companion ? 1 : 0);
        const std::size_t first =
            companion ? s.ias15.body_values : s.ias15.position_error_km.size();
        position_errors.add_flat(s.rows, s.ias15.position_error_km, first);
        velocity_errors.add_flat(s.rows, s.ias15.velocity_error_km_s, first);
        for (std::size_t j = 0; j < kNodes; ++j) {
            b.add_flat(s.rows, s.ias15.b[j], first);
            e.add_flat(s.rows, s.ias15.e[j], first);
        }
        const GravityDiagnostics& d = s.diagnostics;
        has_megno.push_back(d.megno && d.lyapunov_time_s ? 1 : 0);
        megno.push_back(d.megno.value_or(0.0));
        lyapunov.push_back(d.lyapunov_time_s.value_or(0.0));
    }
    file.bytes(at(kMegno, "has_tangent"), has_tangent, {k});
    file.doubles(at(kMegno, "tangent_position_km"), positions.values, {k, n, 3});
    file.doubles(at(kMegno, "tangent_velocity_km_s"), velocities.values, {k, n, 3});
    file.doubles(at(kMegno, "tangent_acceleration_km_s2"), accelerations.values, {k, n, 3});
    file.doubles(at(kMegno, "mass_kg"), masses, {k, n});
    file.doubles(at(kMegno, "g_km3_kg_s2"), g, {k});
    file.doubles(at(kMegno, "softening_km"), softening, {k});
    file.doubles(at(kMegno, "sums"), sums, {k, kSums});
    file.bytes(at(kMegno, "ias15_values"), ias15_values, {k});
    file.doubles(at(kMegno, "ias15_position_error_km"), position_errors.values, {k, n, 3});
    file.doubles(at(kMegno, "ias15_velocity_error_km_s"), velocity_errors.values, {k, n, 3});
    file.doubles(at(kMegno, "ias15_b"), b.values, {k, kNodes, n, 3});
    file.doubles(at(kMegno, "ias15_e"), e.values, {k, kNodes, n, 3});
    file.bytes("/diagnostics/has_megno", has_megno, {k});
    file.doubles("/diagnostics/megno", megno, {k});
    file.doubles("/diagnostics/lyapunov_time_s", lyapunov, {k});
}

void write_planetary(Hdf5Writer& file, const std::vector<TimelineKeyframe>& keyframes,
                     std::size_t n) {
    const hsize_t k = keyframes.size();
    Grid x{n, {}}, v{n, {}}, x_error{n, {}}, v_error{n, {}}, kicks{n, {}};
    std::vector<std::uint8_t> has_state;
    std::vector<double> masses, start, step;
    std::vector<std::int64_t> steps, orders;
    for (const TimelineKeyframe& keyframe : keyframes) {
        const EngineKeyframe& s = keyframe.state;
        const PlanetaryKeyframe& planetary = s.planetary;
        has_state.push_back(planetary.stepper ? 1 : 0);
        const wisdom_holman::WisdomHolmanState state =
            planetary.stepper ? planetary.stepper->state() : wisdom_holman::WisdomHolmanState{};
        x.add_rows(s.rows, state.x_km);
        v.add_rows(s.rows, state.v_km_s);
        x_error.add_rows(s.rows, state.x_error_km);
        v_error.add_rows(s.rows, state.v_error_km_s);
        kicks.add_rows(s.rows, state.kick_positions_km);
        const std::vector<double> row_masses = by_column(s.rows, state.masses_kg, n, 0.0);
        masses.insert(masses.end(), row_masses.begin(), row_masses.end());
        start.push_back(planetary.start_seconds);
        steps.push_back(planetary.steps);
        step.push_back(state.step_seconds);
        orders.push_back(state.corrector_order);
    }
    file.bytes(at(kPlanetary, "has_state"), has_state, {k});
    file.doubles(at(kPlanetary, "start_s"), start, {k});
    file.integers(at(kPlanetary, "steps"), steps, {k});
    file.doubles(at(kPlanetary, "step_s"), step, {k});
    file.integers(at(kPlanetary, "corrector_order"), orders, {k});
    file.doubles(at(kPlanetary, "mass_kg"), masses, {k, n});
    file.doubles(at(kPlanetary, "jacobi_position_km"), x.values, {k, n, 3});
    file.doubles(at(kPlanetary, "jacobi_velocity_km_s"), v.values, {k, n, 3});
    file.doubles(at(kPlanetary, "jacobi_position_error_km"), x_error.values, {k, n, 3});
    file.doubles(at(kPlanetary, "jacobi_velocity_error_km_s"), v_error.values, {k, n, 3});
    file.doubles(at(kPlanetary, "kick_position_km"), kicks.values, {k, n, 3});
}

std::vector<double> masses_of(const std::vector<double>& grid, std::size_t offset,
                              const std::vector<std::uint32_t>& rows) {
    std::vector<double> out;
    for (const std::uint32_t row : rows) {
        out.push_back(grid[offset + row]);
    }
    return out;
}

[[noreturn]] void refuse(const std::string& path, const std::string& what) {
    throw ArchiveError(path + " is not a readable run archive: " + what + ".");
}

void check_flags(const std::vector<std::uint8_t>& flags, const std::string& path,
                 const std::string& dataset) {
    for (const std::uint8_t flag : flags) {
        if (flag > 1) {
            refuse(path, dataset + " holds a value other than 0 and 1");
        }
    }
}

void read_megno(const Hdf5Reader& file, const std::string& path, std::size_t n,
                std::vector<TimelineKeyframe>& keyframes) {
    const hsize_t k = keyframes.size();
    const std::vector<std::uint8_t> has_tangent = file.bytes(at(kMegno, "has_tangent"), {k});
    const std::vector<double> positions =
        file.doubles(at(kMegno, "tangent_position_km"), {k, n, 3});
    const std::vector<double> velocities =
        file.doubles(at(kMegno, "tangent_velocity_km_s"), {k, n, 3});
    const std::vector<double> accelerations =
        file.doubles(at(kMegno, "tangent_acceleration_km_s2"), {k, n, 3});
    const std::vector<double> masses = file.doubles(at(kMegno, "mass_kg"), {k, n});
    const std::vector<double> g = file.doubles(at(kMegno, "g_km3_kg_s2"), {k});
    const std::vector<double> softening = file.doubles(at(kMegno, "softening_km"), {k});
    const std::vector<double> sums = file.doubles(at(kMegno, "sums"), {k, kSums});
    const std::vector<std::uint8_t> ias15_values = file.bytes(at(kMegno, "ias15_values"), {k});
    const std::vector<double> position_errors =
        file.doubles(at(kMegno, "ias15_position_error_km"), {k, n, 3});
    const std::vector<double> velocity_errors =
        file.doubles(at(kMegno, "ias15_velocity_error_km_s"), {k, n, 3});
    const std::vector<double> b = file.doubles(at(kMegno, "ias15_b"), {k, kNodes, n, 3});
    const std::vector<double> e = file.doubles(at(kMegno, "ias15_e"), {k, kNodes, n, 3});
    const std::vector<std::uint8_t> has_megno = file.bytes("/diagnostics/has_megno", {k});
    const std::vector<double> megno = file.doubles("/diagnostics/megno", {k});
    const std::vector<double> lyapunov = file.doubles("/diagnostics/lyapunov_time_s", {k});
    check_flags(has_tangent, path, at(kMegno, "has_tangent"));
    check_flags(ias15_values, path, at(kMegno, "ias15_values"));
    check_flags(has_megno, path, "/diagnostics/has_megno");
    for (hsize_t row = 0; row < k; ++row) {
        EngineKeyframe& s = keyframes[row].state;
        const std::size_t grid = row * n * 3;
        if (has_megno[row] == 1) {
            s.diagnostics.megno = megno[row];
            s.diagnostics.lyapunov_time_s = lyapunov[row];
        }
        if (has_tangent[row] == 0) {
            if (ias15_values[row] == 1) {
                refuse(path, "ias15 holds values of a tangent the keyframe has not");
            }
            continue;
        }
        if (!offers_chaos_indicator(s.integrator)) {
            refuse(path, "a keyframe of " + std::string(integrator_key(s.integrator)) +
                             " holds the chaos indicator's tangent");
        }
        ChaosIndicatorState state;
        state.tangent_positions = rows_of(positions, grid, s.rows);
        state.tangent_velocities = rows_of(velocities, grid, s.rows);
        state.tangent_accelerations = rows_of(accelerations, grid, s.rows);
        state.masses_kg = masses_of(masses, row * n, s.rows);
        state.g = g[row];
        state.softening_km = softening[row];
        for (std::size_t i = 0; i < kSums; ++i) {
            state.sums[i] = sums[row * kSums + i];
        }
        s.chaos.indicator = ChaosIndicator::from_state(state);
        if (ias15_values[row] == 1) {
            Ias15Keyframe& ias15 = s.ias15;
            if (ias15.position_error_km.empty()) {
                refuse(path, "ias15 holds values of the tangent but none of the bodies");
            }
            const auto append = [&s](std::vector<double>& values, const std::vector<double>& from,
                                     std::size_t offset) {
                const std::vector<double> tangent = flat_of(from, offset, s.rows);
                values.insert(values.end(), tangent.begin(), tangent.end());
            };
            append(ias15.position_error_km, position_errors, grid);
            append(ias15.velocity_error_km_s, velocity_errors, grid);
            for (std::size_t j = 0; j < kNodes; ++j) {
                const std::size_t node = (row * kNodes + j) * n * 3;
                append(ias15.b[j], b, node);
                if (ias15.has_prediction) {
                    append(ias15.e[j], e, node);
                }
            }
        }
    }
}

void read_planetary(const Hdf5Reader& file, const std::string& path, std::size_t n,
                    std::vector<TimelineKeyframe>& keyframes) {
    const hsize_t k = keyframes.size();
    const std::vector<std::uint8_t> has_state = file.bytes(at(kPlanetary, "has_state"), {k});
    const std::vector<double> start = file.doubles(at(kPlanetary, "start_s"), {k});
    const std::vector<std::int64_t> steps = file.integers(at(kPlanetary, "steps"), {k});
    const std::vector<double> step = file.doubles(at(kPlanetary, "step_s"), {k});
    const std::vector<std::int64_t> orders = file.integers(at(kPlanetary, "corrector_order"), {k});
    const std::vector<double> masses = file.doubles(at(kPlanetary, "mass_kg"), {k, n});
    const std::vector<double> x = file.doubles(at(kPlanetary, "jacobi_position_km"), {k, n, 3});
    const std::vector<double> v = file.doubles(at(kPlanetary, "jacobi_velocity_km_s"), {k, n, 3});
    const std::vector<double> x_error =
        file.doubles(at(kPlanetary, "jacobi_position_error_km"), {k, n, 3});
    const std::vector<double> v_error =
        file.doubles(at(kPlanetary, "jacobi_velocity_error_km_s"), {k, n, 3});
    const std::vector<double> kicks = file.doubles(at(kPlanetary, "kick_position_km"), {k, n, 3});
    check_flags(has_state, path, at(kPlanetary, "has_state"));
    for (hsize_t row = 0; row < k; ++row) {
        EngineKeyframe& s = keyframes[row].state;
        if (has_state[row] == 0) {
            continue;
        }
        if (s.integrator != Integrator::wisdom_holman) {
            refuse(path, "a keyframe of " + std::string(integrator_key(s.integrator)) +
                             " holds a Wisdom–Holman state");
        }
        if (steps[row] < 0 || orders[row] < 0 || orders[row] > std::numeric_limits<int>::max()) {
            refuse(path, at(kPlanetary, "steps") + " or corrector_order holds no value a run has");
        }
        const std::size_t grid = row * n * 3;
        wisdom_holman::WisdomHolmanState state;
        state.masses_kg = masses_of(masses, row * n, s.rows);
        state.step_seconds = step[row];
        state.corrector_order = static_cast<int>(orders[row]);
        state.x_km = rows_of(x, grid, s.rows);
        state.v_km_s = rows_of(v, grid, s.rows);
        state.x_error_km = rows_of(x_error, grid, s.rows);
        state.v_error_km_s = rows_of(v_error, grid, s.rows);
        state.kick_positions_km = rows_of(kicks, grid, s.rows);
        try {
            s.planetary.stepper = wisdom_holman::WisdomHolmanStepper::from_state(state);
        } catch (const std::invalid_argument& error) {
            refuse(path, error.what());
        }
        s.planetary.start_seconds = start[row];
        s.planetary.steps = steps[row];
    }
}

bool any_megno(const std::vector<TimelineKeyframe>& keyframes) {
    for (const TimelineKeyframe& keyframe : keyframes) {
        if (keyframe.state.chaos.indicator || keyframe.state.diagnostics.megno) {
            return true;
        }
    }
    return false;
}

bool any_planetary(const std::vector<TimelineKeyframe>& keyframes) {
    for (const TimelineKeyframe& keyframe : keyframes) {
        if (keyframe.state.planetary.stepper) {
            return true;
        }
    }
    return false;
}

} // namespace

void write_carried_states(Hdf5Writer& file, const std::vector<TimelineKeyframe>& keyframes,
                          std::size_t columns) {
    if (any_megno(keyframes)) {
        write_megno(file, keyframes, columns);
    }
    if (any_planetary(keyframes)) {
        write_planetary(file, keyframes, columns);
    }
}

void read_carried_states(const Hdf5Reader& file, const std::string& path, std::size_t columns,
                         std::vector<TimelineKeyframe>& keyframes) {
    if (file.has(at(kMegno, "has_tangent"))) {
        read_megno(file, path, columns, keyframes);
    }
    if (file.has(at(kPlanetary, "has_state"))) {
        read_planetary(file, path, columns, keyframes);
    }
}

} // namespace vantorel
