// `vantorel-timeline-probe [FILE [TICKS [SPEED]]]`: what one step of a drag of the run's timeline
// costs in the window, all of it on the GUI thread: the session's seek, the gravity scene state
// sent to the page, the chart's cursor and the timeline itself. Starts as `vantorel [FILE]` does
// (the start-up system without FILE), runs TICKS ticks (default 600) of 33 ms at SPEED days per
// second (default 20) on a clock of its own, pauses, then moves the slider to 200 positions all
// over the run and prints the median and the longest wall time of one move (ms). Built beside
// `vantorel`, so it finds the same project root; run it with QT_QPA_PLATFORM=offscreen.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QSlider>

#include "ui/page/software_webgl.hpp"
#include "ui/widgets/run_timeline.hpp"
#include "ui/window/application_start.hpp"
#include "ui/window/main_window.hpp"
#include "universe/json/json.hpp"
#include "universe/json/number_format.hpp"

namespace {

double wall_ms() {
    using Ms = std::chrono::duration<double, std::milli>;
    return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char* argv[]) {
    vantorel::allow_software_webgl();
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 4) {
        std::fputs("usage: vantorel-timeline-probe [FILE [TICKS [SPEED]]]\n", stderr);
        return 2;
    }
    const auto number = [&](int index, double fallback) {
        if (arguments.size() <= index)
            return fallback;
        return vantorel::parse_decimal(arguments[index].toStdString()).value_or(fallback);
    };
    const int ticks = static_cast<int>(number(2, 600.0));
    const double speed = number(3, 20.0);
    const std::filesystem::path project_root = vantorel::start_application(app);
    double now = 0.0; // s of the window's clock, moved by hand
    vantorel::MainWindow window(project_root, nullptr, [&now] { return now; });
    if (arguments.size() >= 2)
        vantorel::open_system_argument(window, arguments[1]);
    window.show();
    window.speed()->setValue(speed);
    window._gravity_start();
    for (int tick = 0; tick < ticks && window.gravity_running(); ++tick) {
        now += 0.033;
        window._gravity_tick();
    }
    window._gravity_pause();

    QSlider* slider = window.run_timeline()->slider();
    constexpr int kMoves = 200;
    std::vector<double> move_ms;
    int shown = 0;
    QObject::connect(&window.session(), &vantorel::GravitySession::shownMomentChanged,
                     [&shown] { ++shown; });
    for (int move = 0; move < kMoves; ++move) {
        // Scattered over the run, as a drag back and forth reaches them.
        const int position = (move * 7919) % (vantorel::RunTimeline::kSliderSteps + 1);
        const double started = wall_ms();
        slider->setValue(position);
        move_ms.push_back(wall_ms() - started);
        app.processEvents();
    }
    std::sort(move_ms.begin(), move_ms.end());
    const std::string report = "ticks " + std::to_string(window.session().record().calls().size()) +
                               " · moves " + std::to_string(kMoves) + " · moments shown " +
                               std::to_string(shown) + " · median_ms " +
                               vantorel::format_F3(move_ms[kMoves / 2]) + " · longest_ms " +
                               vantorel::format_F3(move_ms.back()) + " · keyframe_stride " +
                               std::to_string(window.session().record().keyframe_stride()) + "\n";
    std::fputs(report.c_str(), stdout);
    return shown > 0 ? 0 : 1;
}
