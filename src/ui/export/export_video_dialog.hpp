#pragma once
// File > Export Video...: length, frame rate, size, simulated days per video second, labels and
// overlay, and, while the gravity laboratory holds a run, whether the video records that run
// (with its integrator) instead of the designed orbits, from which recorded moment. Says when ffmpeg is missing (the frames
// then go to a folder of PNG images) and when an odd side will be rounded down.

#include <optional>

#include <QDialog>
#include <QString>

#include "ui/export/frame_option_rows.hpp"
#include "universe/export/export_plan.hpp"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace vantorel {

// Simulated days of the held run's record: its span and the moment shown.
struct RecordedDays {
    double first = 0.0;
    double last = 0.0;
    double shown = 0.0;
};

struct VideoDialogSetup {
    FrameSize view;                // the 3D view's size in pixels now
    double days_per_second = 10.0; // the first value offered
    bool gravity_available = false;
    QString integrator_name; // of the laboratory's run
    // The record of that run, whose any moment the video may start at.
    std::optional<RecordedDays> recorded;
    bool ffmpeg_available = true;
};

class ExportVideoDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportVideoDialog(const VideoDialogSetup& setup, QWidget* parent = nullptr);

    double seconds() const;
    double fps() const;
    // As chosen; the video itself has even sides (even_frame_size).
    FrameSize size() const;
    double days_per_second() const;
    bool labels() const;
    bool hud() const;
    bool gravity() const;
    // Days of the recorded moment the run's video starts at; nullopt for the moment shown (the
    // field left as it was offered, or no record).
    std::optional<double> start_days() const;

    QDoubleSpinBox* seconds_box() const { return seconds_; }
    QDoubleSpinBox* fps_box() const { return fps_; }
    ExportSizeBox* size_box() const { return frame_.size_box(); }
    QDoubleSpinBox* days_box() const { return days_; }
    QCheckBox* labels_box() const { return frame_.labels_box(); }
    QCheckBox* hud_box() const { return frame_.hud_box(); }
    QCheckBox* gravity_box() const { return gravity_; }
    // Null without a record.
    QDoubleSpinBox* start_box() const { return start_; }
    // The notes under the choices: ffmpeg missing, sides rounded.
    QLabel* note() const { return note_; }

private:
    void update_note();

    bool ffmpeg_available_;
    QDoubleSpinBox* seconds_;
    QDoubleSpinBox* fps_;
    FrameOptionRows frame_;
    QDoubleSpinBox* days_;
    QCheckBox* gravity_;
    QDoubleSpinBox* start_ = nullptr;
    double offered_start_days_ = 0.0;
    QLabel* note_;
};

} // namespace vantorel
