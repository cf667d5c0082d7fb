// `vantorel-startup-probe [--frames SECONDS] [FILE]`: starts exactly as `vantorel [FILE]` does
// and prints the seconds from process start until the renderer page has drawn its first full
// frame of the system (bodies and orbits); with --frames, once the system is built in full, it
// then prints the mean time between the page's animation frames over SECONDS, and quits. Built beside `vantorel`, so it finds the
// same project root. Used by scripts/measure-startup and scripts/measure-window-frame-time.

#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "page_timing.hpp"
#include "process_clock.hpp"
#include "ui/application_start.hpp"
#include "ui/main_window.hpp"
#include "ui/renderer_view.hpp"
#include "ui/software_webgl.hpp"

int main(int argc, char* argv[]) {
    vantorel::allow_software_webgl();
    QApplication app(argc, argv);
    vantorel::probe::ProbeOptions options;
    if (!vantorel::probe::parse_probe_options(QApplication::arguments(), options)) {
        std::fputs("usage: vantorel-startup-probe [--frames SECONDS] [FILE]\n", stderr);
        return 2;
    }
    const std::filesystem::path project_root = vantorel::start_application(app);
    vantorel::MainWindow window(project_root);
    if (!options.file.isEmpty())
        vantorel::open_system_argument(window, options.file);
    // A page that never draws must not hang the measuring script.
    QTimer::singleShot(180'000, &app, [&app] {
        std::fputs("the renderer page did not draw the system within 180 s\n", stderr);
        app.exit(1);
    });
    window.show();
    QWebEnginePage* page = window.web->page();
    vantorel::probe::poll_number(
        page,
        QStringLiteral("window.vantorelTest && window.vantorelTest.systemsDrawn() > 0 ? 1 : -1"),
        10, [&](double) {
            if (!vantorel::probe::print_startup_seconds()) {
                app.exit(1);
                return;
            }
            if (options.frame_seconds <= 0.0) {
                app.exit(0);
                return;
            }
            // Frames are timed once the sky, particle fields and surfaces are there too.
            vantorel::probe::poll_number(
                page, QStringLiteral("window.vantorelTest.settled() ? 1 : -1"), 50, [&](double) {
                    vantorel::probe::poll_number(
                        page, vantorel::probe::frame_time_script(options.frame_seconds), 100,
                        [&](double ms) {
                            vantorel::probe::print_frame_ms(ms);
                            app.exit(0);
                        });
                });
        });
    return app.exec();
}
