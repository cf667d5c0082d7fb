#pragma once
// Shared by the start-up probes: waits for a page to report its first drawn frame, then,
// when asked, measures the mean time between its animation frames in the real window.

#include <charconv>
#include <cstdio>
#include <functional>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

namespace vantorel::probe {

// Evaluates `expression` in `page` every `interval_ms` until it yields a number >= 0, then
// calls `done` with it. Polls one at a time, so a slow page is never asked twice at once.
inline void poll_number(QWebEnginePage* page, const QString& expression, int interval_ms,
                        std::function<void(double)> done) {
    page->runJavaScript(expression, [=](const QVariant& value) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok && number >= 0) {
            done(number);
            return;
        }
        QTimer::singleShot(interval_ms, page,
                           [=] { poll_number(page, expression, interval_ms, done); });
    });
}

// A script that starts, once, to time the page's animation frames for `seconds`, and yields
// their mean interval in milliseconds when done (-1 until then).
inline QString frame_time_script(double seconds) {
    return QStringLiteral(
               "(() => { const w = window; if (!w.probeFrames) { w.probeFrames = { ms: -1 };"
               " const times = []; const step = (t) => { times.push(t);"
               " if (t - times[0] < %1) requestAnimationFrame(step);"
               " else w.probeFrames.ms = (t - times[0]) / (times.length - 1); };"
               " requestAnimationFrame(step); } return w.probeFrames.ms; })()")
        .arg(seconds * 1000.0, 0, 'f', 0);
}

// Prints "frame_ms M" (two decimals) on standard output.
inline void print_frame_ms(double ms) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 2);
    std::printf("frame_ms %.*s\n", static_cast<int>(result.ptr - text), text);
    std::fflush(stdout);
}

// Prints "NAME S" (three decimals) on standard output.
inline void print_seconds(const char* name, double seconds) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
    std::printf("%s %.*s\n", name, static_cast<int>(result.ptr - text), text);
    std::fflush(stdout);
}

// Options of both probes: [--frames SECONDS] [--open FILE] [FILE]. False on a malformed
// command line.
struct ProbeOptions {
    double frame_seconds = 0.0; // 0: no frame timing
    QString file;
    QString open_later; // opened once the first system is settled, as File > Open does
};

inline bool parse_probe_options(QStringList arguments, ProbeOptions& options) {
    arguments.removeFirst();
    while (arguments.size() >= 2 && arguments[0].startsWith(QStringLiteral("--"))) {
        if (arguments[0] == QStringLiteral("--frames")) {
            const QByteArray text = arguments[1].toLatin1();
            const auto result =
                std::from_chars(text.data(), text.data() + text.size(), options.frame_seconds);
            if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
                !(options.frame_seconds > 0.0))
                return false;
        } else if (arguments[0] == QStringLiteral("--open")) {
            options.open_later = arguments[1];
        } else {
            return false;
        }
        arguments.remove(0, 2);
    }
    if (arguments.size() > 1)
        return false;
    if (!arguments.isEmpty())
        options.file = arguments[0];
    return true;
}

} // namespace vantorel::probe
