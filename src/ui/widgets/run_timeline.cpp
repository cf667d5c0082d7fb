#include "ui/widgets/run_timeline.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "universe/json/number_format.hpp"
#include "universe/physics/constants.hpp"

namespace vantorel {

namespace {

QString days_text(double seconds) {
    return QString::fromStdString(format_N4(seconds / SECONDS_PER_DAY));
}

QString integer_text(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return QString::fromLatin1(digits, static_cast<qsizetype>(end - digits));
}

} // namespace

RunTimeline::RunTimeline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runTimeline"));
    back_ = new QToolButton(this);
    back_->setText(QStringLiteral("◀"));
    back_->setToolTip(QStringLiteral("One tick back (,)"));
    forward_ = new QToolButton(this);
    forward_->setText(QStringLiteral("▶"));
    forward_->setToolTip(QStringLiteral("One tick forward (.)"));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("runTimelineSlider"));
    slider_->setRange(0, kSliderSteps);
    slider_->setPageStep(kSliderSteps / 20);
    slider_->setToolTip(QStringLiteral("Drag to see any moment of the run again"));
    // The keys of the 3D view step through the run; the slider takes no focus from it.
    for (QWidget* control : {static_cast<QWidget*>(back_), static_cast<QWidget*>(forward_),
                             static_cast<QWidget*>(slider_)}) {
        control->setFocusPolicy(Qt::NoFocus);
    }
    time_label_ = new QLabel(this);
    time_label_->setObjectName(QStringLiteral("runTimelineTime"));
    stride_note_ = new QLabel(this);
    stride_note_->setObjectName(QStringLiteral("runTimelineNote"));
    stride_note_->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(back_);
    row->addWidget(slider_, 1);
    row->addWidget(forward_);
    row->addWidget(time_label_);
    row->addWidget(stride_note_);

    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { emit momentChosen(seconds_at(position)); });
    // Taking hold of the handle chooses the moment it stands at, before any move: the window
    // pauses a running run on it.
    connect(slider_, &QSlider::sliderPressed, this,
            [this] { emit momentChosen(seconds_at(slider_->value())); });
    connect(back_, &QToolButton::clicked, this, [this] { emit stepChosen(-1); });
    connect(forward_, &QToolButton::clicked, this, [this] { emit stepChosen(1); });
    show_span(0.0, 0.0, 0.0);
}

double RunTimeline::seconds_at(int position) const {
    if (position >= kSliderSteps)
        return last_seconds_; // exactly, not within rounding of it
    return first_seconds_ + (last_seconds_ - first_seconds_) * position / kSliderSteps;
}

void RunTimeline::show_span(double first_seconds, double last_seconds, double shown_seconds) {
    first_seconds_ = first_seconds;
    last_seconds_ = std::max(last_seconds, first_seconds);
    const double span = last_seconds_ - first_seconds_;
    const double fraction =
        span > 0.0 ? std::clamp((shown_seconds - first_seconds_) / span, 0.0, 1.0) : 1.0;
    {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(std::lround(fraction * kSliderSteps)));
    }
    slider_->setEnabled(span > 0.0);
    back_->setEnabled(shown_seconds > first_seconds_);
    forward_->setEnabled(shown_seconds < last_seconds_);
    time_label_->setText(days_text(shown_seconds) + QStringLiteral(" of ") +
                         days_text(last_seconds_) + QStringLiteral(" simulated days"));
}

void RunTimeline::show_keyframe_stride(std::int64_t stride) {
    stride_note_->setVisible(stride > 1);
    if (stride <= 1)
        return;
    stride_note_->setText(QStringLiteral("Keyframes every ") + integer_text(stride) +
                          QStringLiteral(" ticks"));
    stride_note_->setToolTip(
        QStringLiteral("The run outgrew its keyframe memory budget, so older keyframes were "
                       "thinned: showing a moment may repeat up to ") +
        integer_text(stride - 1) +
        QStringLiteral(" ticks of integration, and dragging grows slower with the spacing."));
}

} // namespace vantorel
