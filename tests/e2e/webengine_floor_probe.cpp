// `vantorel-webengine-floor-probe [--frames SECONDS] [PAGE]`: the reference the program is
// measured against. A bare web view of the program's window size loads PAGE, a local page
// that sets `window.firstFrameDrawn` once it has drawn (scripts/bare-three-page.html: a lit
// sphere and 20,000 points with the same three.js), or without PAGE an empty page; prints the
// seconds from process start until then, with --frames the mean time between the page's
// animation frames over SECONDS, and quits. Used by scripts/measure-startup.

#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "page_timing.hpp"
#include "process_clock.hpp"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    vantorel::probe::ProbeOptions options;
    if (!vantorel::probe::parse_probe_options(QApplication::arguments(), options)) {
        std::fputs("usage: vantorel-webengine-floor-probe [--frames SECONDS] [PAGE]\n", stderr);
        return 2;
    }
    QWebEngineView view;
    view.resize(1500, 900);
    auto measure_frames = [&] {
        vantorel::probe::poll_number(view.page(),
                                     vantorel::probe::frame_time_script(options.frame_seconds), 100,
                                     [&](double ms) {
                                         vantorel::probe::print_frame_ms(ms);
                                         app.exit(0);
                                     });
    };
    auto drawn = [&](double) {
        if (!vantorel::probe::print_startup_seconds()) {
            app.exit(1);
            return;
        }
        if (options.frame_seconds > 0.0)
            measure_frames();
        else
            app.exit(0);
    };
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&](bool ok) {
        if (!ok) {
            std::fputs("the page did not load\n", stderr);
            app.exit(1);
            return;
        }
        if (options.file.isEmpty())
            drawn(0.0);
        else
            vantorel::probe::poll_number(
                view.page(), QStringLiteral("window.firstFrameDrawn === true ? 1 : -1"), 10, drawn);
    });
    QTimer::singleShot(180'000, &app, [&app] {
        std::fputs("the page did not finish within 180 s\n", stderr);
        app.exit(1);
    });
    view.load(options.file.isEmpty() ? QUrl(QStringLiteral("about:blank"))
                                     : QUrl::fromLocalFile(options.file));
    view.show();
    return app.exec();
}
