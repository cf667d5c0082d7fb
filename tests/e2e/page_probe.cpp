#include "page_probe.hpp"

#include <cmath>
#include <memory>

#include <QElapsedTimer>
#include <QTest>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace vantorel::e2e {

namespace {

constexpr int kPollMs = 50;
// Readings of a drawn position are taken this far apart: at least one frame under software GL.
constexpr int kSettleGapMs = 400;

} // namespace

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

std::optional<QVariant> PageProbe::evaluate(const QString& script, int timeout_ms) {
    // Shared with the callback, which may still come after a timeout.
    auto answer = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(script, QWebEngineScript::MainWorld,
                               [answer](const QVariant& value) { *answer = value; });
    if (!wait_until([&] { return answer->has_value(); }, timeout_ms))
        return std::nullopt;
    return *answer;
}

QVariant PageProbe::query(const QString& call) {
    // A page that has not set up its query yet answers undefined, not an error.
    const std::optional<QVariant> value = evaluate(
        QStringLiteral("window.vantorelTest ? window.vantorelTest.%1 : undefined").arg(call));
    return value.value_or(QVariant());
}

std::optional<QPoint> PageProbe::settled_position(const QString& id, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    QPointF previous;
    int agreeing = -1; // readings in a row that agree with the one before; -1: none yet
    while (clock.elapsed() <= timeout_ms) {
        const QVariantMap place = query(QStringLiteral("projectedPosition('%1')").arg(id)).toMap();
        if (place.contains(QStringLiteral("x")) && place.contains(QStringLiteral("y"))) {
            const QPointF now(place.value(QStringLiteral("x")).toDouble(),
                              place.value(QStringLiteral("y")).toDouble());
            const bool same =
                agreeing >= 0 && std::hypot(now.x() - previous.x(), now.y() - previous.y()) <= 1.0;
            agreeing = same ? agreeing + 1 : 0;
            previous = now;
            if (agreeing >= 2)
                return now.toPoint();
        } else {
            agreeing = -1;
        }
        QTest::qWait(kSettleGapMs);
    }
    return std::nullopt;
}

QString PageProbe::overlay_status() {
    return evaluate(QStringLiteral("document.querySelector('.hud-status')?.textContent ?? ''"))
        .value_or(QVariant())
        .toString();
}

bool PageProbe::wait_for_frames(int timeout_ms) {
    // Counts animation frames in a variable of the test's own; the page's code is untouched.
    const std::optional<QVariant> started = evaluate(QStringLiteral(
        "(() => {"
        "  window.e2eFramesSeen = 0;"
        "  const count = () => { if (++window.e2eFramesSeen < 3) requestAnimationFrame(count); };"
        "  requestAnimationFrame(count);"
        "  return true;"
        "})()"));
    if (!started)
        return false;
    return wait_until(
        [this] {
            return evaluate(QStringLiteral("window.e2eFramesSeen")).value_or(0).toInt() >= 3;
        },
        timeout_ms);
}

void PageProbe::click(QPoint point) {
    QWidget* input = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseMove(input, point);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, point);
}

} // namespace vantorel::e2e
