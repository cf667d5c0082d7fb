// The session's runs saved to and read back from run archives.

#include <utility>

#include <QTimer>

#include "universe/archive/run_archive.hpp"
#include "workspace/gravity_session.hpp"

namespace vantorel {

void GravitySession::save_run(const std::string& path, std::string system_text,
                              std::string system_path) {
    RunArchive archive;
    archive.system_text = std::move(system_text);
    archive.system_path = std::move(system_path);
    archive.body_ids = engine_.initial_object_ids();
    archive.body_names = engine_.initial_names();
    archive.series = series_.samples();
    // Lent to the archive for the write rather than copied: it may fill the memory budget.
    archive.record = std::move(record_);
    try {
        save_run_archive(archive, path);
    } catch (...) {
        record_ = std::move(archive.record);
        throw;
    }
    record_ = std::move(archive.record);
}

void GravitySession::check_run(const SystemModel& system, const RunArchive& archive) {
    GravityEngine probe;
    start_archived_run(archive, system, probe);
    archive.record.seek(probe, archive.record.last_seconds());
}

void GravitySession::adopt(const SystemModel& system, const RunArchive& archive) {
    check_run(system, archive);
    timer_->stop();
    try {
        start_archived_run(archive, system, engine_);
        record_ = archive.record;
        series_.clear();
        if (archive.series.empty()) {
            // A run of the command line: the chart gets a point at every keyframe.
            for (const TimelineKeyframe& keyframe : record_.keyframes()) {
                engine_.restore(keyframe.state);
                series_.append(diagnostics_sample(engine_));
            }
        } else {
            for (const DiagnosticsSample& sample : archive.series)
                series_.append(sample);
        }
        record_.seek(engine_, record_.last_seconds());
    } catch (...) {
        // Only a file check_run let through and that still fails ends here: no run is held.
        series_.clear();
        record_ = RunRecord();
        state_ = State::designed;
        throw;
    }
    drift_watch_.rearm();
    drift_watch_.observe(engine_);
    rewound_ = false;
    state_ = State::paused;
    emit runStarted();
}

} // namespace vantorel
