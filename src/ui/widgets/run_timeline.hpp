#pragma once
// The timeline of a held gravity run, below the 3D view: a slider over the recorded span with
// the moment shown, a step back and a step forward, and a note once the keyframes grew sparse
// (a moment then costs more integration to show). It shows what it is told and says what the
// user chose; the session finds and restores the moment.

#include <cstdint>

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace vantorel {

class RunTimeline : public QWidget {
    Q_OBJECT

public:
    // Positions of the slider over the span, whatever its length.
    static constexpr int kSliderSteps = 100000;

    explicit RunTimeline(QWidget* parent = nullptr);

    // The recorded span and the moment shown (s of simulated time); no signal is emitted.
    void show_span(double first_seconds, double last_seconds, double shown_seconds);
    // Recorded calls between two kept keyframes: above 1 the note says what it costs.
    void show_keyframe_stride(std::int64_t stride);

    QSlider* slider() const { return slider_; }
    QToolButton* back_button() const { return back_; }
    QToolButton* forward_button() const { return forward_; }
    QLabel* time_label() const { return time_label_; }
    QLabel* stride_note() const { return stride_note_; }

signals:
    // The user took hold of the slider or moved it to this moment (s), within the span.
    void momentChosen(double seconds);
    // The user asked for the recorded moment one step later (1) or earlier (-1).
    void stepChosen(int steps);

private:
    double seconds_at(int position) const;

    QSlider* slider_;
    QToolButton* back_;
    QToolButton* forward_;
    QLabel* time_label_;
    QLabel* stride_note_;
    double first_seconds_ = 0.0;
    double last_seconds_ = 0.0;
};

} // namespace vantorel
