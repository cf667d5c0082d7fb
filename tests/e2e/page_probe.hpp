#pragma once
// Drives and reads the renderer page of a web view like a user and a tester: evaluates the
// page's read-only test query (window.vantorelTest), finds where a body is drawn once the view
// holds still, and clicks there with real mouse events on the view's input widget.

#include <functional>
#include <optional>

#include <QPoint>
#include <QString>
#include <QVariant>

class QWebEngineView;

namespace vantorel::e2e {

// Generous for software GL, where one frame may take a second while other work runs.
inline constexpr int kPageTimeoutMs = 60'000;

// Polls `condition` while processing events until it holds or `timeout_ms` passes.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = kPageTimeoutMs);

class PageProbe {
public:
    explicit PageProbe(QWebEngineView& view) : view(view) {}

    // The value of `script` in the page's main script world; nullopt when the page gives no
    // answer within the timeout.
    std::optional<QVariant> evaluate(const QString& script, int timeout_ms = kPageTimeoutMs);

    // vantorelTest.<call>, e.g. query("objectCount()"); an invalid QVariant on no answer.
    QVariant query(const QString& call);

    // Where body `id` is drawn, in pixels of the view, once three readings in a row agree
    // within a pixel (a camera flight has ended); nullopt when it is not drawn or never
    // holds still within the timeout.
    std::optional<QPoint> settled_position(const QString& id, int timeout_ms = kPageTimeoutMs);

    // The status line of the page's overlay ("educational scale · gravity laboratory · ..."),
    // which the page rewrites in its frames; empty when there is none.
    QString overlay_status();

    // Returns once the page has drawn three more frames, so that a screenshot shows what the
    // page was last told; false when it draws none within the timeout.
    bool wait_for_frames(int timeout_ms = kPageTimeoutMs);

    // A left click at `point` (pixels of the view) on the widget that takes the view's input.
    void click(QPoint point);

private:
    QWebEngineView& view;
};

} // namespace vantorel::e2e
