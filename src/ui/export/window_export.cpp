#include "ui/export/window_export.hpp"

#include <memory>
#include <optional>
#include <utility>

#include <QProgressDialog>

#include "ui/export/export_image_dialog.hpp"
#include "ui/export/export_video_dialog.hpp"
#include "ui/file_paths.hpp"
#include "ui/prompts.hpp"
#include "universe/export/frame_exporter.hpp"
#include "universe/export/frame_sink.hpp"
#include "universe/export/gravity_frames.hpp"
#include "universe/export/recorded_frames.hpp"
#include "universe/json/number_format.hpp"
#include "universe/model/qt_text.hpp"
#include "universe/physics/constants.hpp"
#include "universe/physics/gravity.hpp"
#include "universe/physics/integrator.hpp"
#include "universe/view/bridge.hpp"

namespace vantorel {

namespace {

QString frame_text(qint64 done, qint64 total) {
    return QString::fromStdString("Frame " + format_N0(static_cast<double>(done)) + " of " +
                                  format_N0(static_cast<double>(total)));
}

// The name the user chose, with `extension` added when it has none; empty when cancelled.
std::optional<std::filesystem::path> chosen_output(const ExportContext& context,
                                                   const QString& caption, const QString& extension,
                                                   const QString& filter) {
    const QString suggested =
        to_qstring(context.start_folder) + QLatin1Char('/') + context.suggested_name + extension;
    const QString chosen =
        context.prompts->save_file_name(context.parent, caption, suggested, filter);
    if (chosen.isEmpty())
        return std::nullopt;
    std::filesystem::path path = to_path(chosen);
    if (!extension.isEmpty() && !path.has_extension())
        path += extension.toStdString();
    return path;
}

// Runs the export under a progress dialog with Cancel; the outcome is reported when it ends.
void run_with_progress(const ExportContext& context, const QString& title, ExportJob job,
                       std::unique_ptr<FrameSink> sink, const std::filesystem::path& output) {
    const qint64 total = job.frames;
    auto* progress = new QProgressDialog(frame_text(0, total), QStringLiteral("Cancel"), 0,
                                         static_cast<int>(total), context.parent);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    auto* exporter = new FrameExporter(*context.bridge, std::move(job), std::move(sink), progress);
    QObject::connect(progress, &QProgressDialog::canceled, exporter, &FrameExporter::cancel);
    QObject::connect(exporter, &FrameExporter::progressed, progress,
                     [progress](qint64 done, qint64 all) {
                         progress->setValue(static_cast<int>(done));
                         progress->setLabelText(frame_text(done, all));
                     });
    Prompts* prompts = context.prompts;
    QWidget* parent = context.parent;
    const auto show_status = context.show_status;
    QObject::connect(exporter, &FrameExporter::finished, progress,
                     [=](FrameExporter::Outcome outcome, const QString& message) {
                         progress->close();
                         if (outcome == FrameExporter::Outcome::done && show_status)
                             show_status(QStringLiteral("Exported ") + to_qstring(output));
                         else if (outcome == FrameExporter::Outcome::failed)
                             prompts->critical(parent, title + QStringLiteral(" Failed"), message);
                     });
    progress->show();
    exporter->start();
}

} // namespace

void export_image(const ExportContext& context) {
    if (!context.system)
        return;
    ExportImageDialog dialog(context.view_size, context.parent);
    if (!context.prompts->run_dialog(dialog))
        return;
    const std::optional<std::filesystem::path> output =
        chosen_output(context, QStringLiteral("Export Image"), QStringLiteral(".png"),
                      QStringLiteral("PNG Images (*.png)"));
    if (!output)
        return;
    ExportJob job;
    job.size = dialog.size();
    job.t0_from_now = true;
    job.days_per_second = context.speed;
    job.labels = dialog.labels();
    job.hud = dialog.hud();
    if (context.gravity)
        job.gravity_state =
            GravityFrames(*context.system, *context.gravity, 0.0, context.scale_mode);
    run_with_progress(context, QStringLiteral("Export Image"), std::move(job),
                      make_png_sink(*output, false), *output);
}

void export_video(const ExportContext& context) {
    if (!context.system)
        return;
    const std::optional<QString> ffmpeg = find_ffmpeg();
    VideoDialogSetup setup;
    setup.view = context.view_size;
    setup.days_per_second = 10.0;
    setup.gravity_available = context.gravity != nullptr;
    if (context.gravity) {
        const std::string_view title = integrator_title(context.gravity->integrator());
        setup.integrator_name = text_of(title);
    }
    const bool recorded = context.gravity && context.record && !context.record->empty();
    if (recorded) {
        setup.recorded = RecordedDays{context.record->first_seconds() / SECONDS_PER_DAY,
                                      context.record->last_seconds() / SECONDS_PER_DAY,
                                      context.gravity->simulated_seconds() / SECONDS_PER_DAY};
    }
    setup.ffmpeg_available = ffmpeg.has_value();
    ExportVideoDialog dialog(setup, context.parent);
    if (!context.prompts->run_dialog(dialog))
        return;
    const std::optional<std::filesystem::path> output =
        ffmpeg ? chosen_output(context, QStringLiteral("Export Video"), QStringLiteral(".mp4"),
                               QStringLiteral("MP4 Videos (*.mp4)"))
               : chosen_output(context, QStringLiteral("Export Frames"), QString(),
                               QStringLiteral("Folders (*)"));
    if (!output)
        return;
    ExportJob job;
    job.size = ffmpeg ? even_frame_size(dialog.size()) : dialog.size();
    job.frames = frame_count(dialog.seconds(), dialog.fps());
    job.fps = dialog.fps();
    job.days_per_second = dialog.days_per_second();
    job.t0_from_now = true;
    job.labels = dialog.labels();
    job.hud = dialog.hud();
    if (dialog.gravity()) {
        const double step_seconds =
            frame_offset_days(1, job.days_per_second, job.fps) * SECONDS_PER_DAY;
        if (recorded) {
            // The moment shown when the dialog closed, unless another was chosen.
            const std::optional<double> start_days = dialog.start_days();
            const double start_seconds =
                start_days ? *start_days * SECONDS_PER_DAY : context.gravity->simulated_seconds();
            job.gravity_state = RecordedFrames(*context.system, *context.gravity, *context.record,
                                               start_seconds, step_seconds, context.scale_mode);
        } else {
            job.gravity_state =
                GravityFrames(*context.system, *context.gravity, step_seconds, context.scale_mode);
        }
    }
    std::unique_ptr<FrameSink> sink = ffmpeg ? make_video_sink(*output, job.size, job.fps, *ffmpeg)
                                             : make_png_sink(*output, true);
    run_with_progress(context, QStringLiteral("Export Video"), std::move(job), std::move(sink),
                      *output);
}

} // namespace vantorel
