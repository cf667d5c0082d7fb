#include "ui/export/export_video_dialog.hpp"

#include <string>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>

#include "ui/export/export_size_box.hpp"
#include "universe/export/frame_sink.hpp"
#include "universe/json/number_format.hpp"

namespace vantorel {

namespace {

QDoubleSpinBox* number_box(double min, double max, int decimals, double value, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setLocale(QLocale::c());
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setValue(value);
    return box;
}

} // namespace

ExportVideoDialog::ExportVideoDialog(const VideoDialogSetup& setup, QWidget* parent)
    : QDialog(parent), ffmpeg_available_(setup.ffmpeg_available),
      seconds_(number_box(0.1, 3600.0, 1, 10.0, this)), fps_(number_box(1.0, 240.0, 2, 30.0, this)),
      frame_(setup.view, FrameSize{1280, 720}, this),
      days_(number_box(-100000.0, 100000.0, 2, setup.days_per_second, this)) {
    setWindowTitle(QStringLiteral("Export Video"));
    seconds_->setSuffix(QStringLiteral(" s"));
    // The days were made after the drawing choices, whose rows follow them.
    frame_.tab_drawing_after(days_);
    gravity_ = new QCheckBox(this);
    if (setup.gravity_available) {
        // With a record the start is chosen below; without one it is the run's current state.
        gravity_->setText(QStringLiteral("The laboratory's run ") +
                          (setup.recorded ? QString() : QStringLiteral("from its current state ")) +
                          QLatin1Char('(') + setup.integrator_name + QLatin1Char(')'));
        gravity_->setChecked(true);
    } else {
        gravity_->setText(QStringLiteral("The laboratory holds no run: the designed orbits"));
        gravity_->setEnabled(false);
    }
    if (setup.gravity_available && setup.recorded) {
        // Whole days would hide the ticks of a slow run: four decimals are some 9 s.
        start_ =
            number_box(setup.recorded->first, setup.recorded->last, 4, setup.recorded->shown, this);
        // As the box holds it (rounded to its decimals): unchanged, it stands for the exact moment.
        offered_start_days_ = start_->value();
        start_->setSuffix(QStringLiteral(" days"));
        start_->setToolTip(QString::fromStdString(
            "Any moment of the run's record, from " + format_N4(setup.recorded->first) + " to " +
            format_N4(setup.recorded->last) +
            " days: the recorded states are drawn as the run had them, and the run goes on past "
            "its end."));
        connect(gravity_, &QCheckBox::toggled, start_, &QWidget::setEnabled);
    }
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Length:"), seconds_);
    form->addRow(QStringLiteral("Frames per second:"), fps_);
    frame_.add_size_row(*form);
    form->addRow(QStringLiteral("Simulated days per second:"), days_);
    frame_.add_drawing_rows(*form);
    form->addRow(QStringLiteral("Gravity:"), gravity_);
    if (start_)
        form->addRow(QStringLiteral("Start at:"), start_);
    form->addRow(note_);
    form->addRow(buttons);
    connect(frame_.size_box(), &ExportSizeBox::sizeChanged, this, &ExportVideoDialog::update_note);
    update_note();
}

void ExportVideoDialog::update_note() {
    QStringList notes;
    if (!ffmpeg_available_) {
        notes << QString::fromUtf8(kFfmpegMissing) +
                     QStringLiteral(". The frames will be saved as PNG images in a folder.");
    } else {
        const FrameSize chosen = size();
        const FrameSize even = even_frame_size(chosen);
        if (even != chosen) {
            notes << QString::fromStdString("H.264 needs even sides: the video will be " +
                                            std::to_string(even.width) + " \xC3\x97 " +
                                            std::to_string(even.height) + ".");
        }
    }
    note_->setText(notes.join(QLatin1Char('\n')));
    note_->setVisible(!notes.isEmpty());
}

double ExportVideoDialog::seconds() const {
    return seconds_->value();
}

double ExportVideoDialog::fps() const {
    return fps_->value();
}

FrameSize ExportVideoDialog::size() const {
    return frame_.size();
}

double ExportVideoDialog::days_per_second() const {
    return days_->value();
}

bool ExportVideoDialog::labels() const {
    return frame_.labels();
}

bool ExportVideoDialog::hud() const {
    return frame_.hud();
}

bool ExportVideoDialog::gravity() const {
    return gravity_->isChecked() && gravity_->isEnabled();
}

std::optional<double> ExportVideoDialog::start_days() const {
    if (!start_ || start_->value() == offered_start_days_)
        return std::nullopt;
    return start_->value();
}

} // namespace vantorel
