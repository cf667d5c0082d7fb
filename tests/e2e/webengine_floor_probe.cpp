// `vantorel-webengine-floor-probe`: the least a Qt WebEngine window costs to start. A bare
// web view of the program's window size loads an empty page; prints the seconds from process
// start until the load has finished, then quits. Used by scripts/measure-startup.

#include <cstdio>

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "process_clock.hpp"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1500, 900);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&app](bool ok) {
        if (!ok) {
            std::fputs("the empty page did not load\n", stderr);
            app.exit(1);
            return;
        }
        app.exit(vantorel::probe::print_startup_seconds() ? 0 : 1);
    });
    QTimer::singleShot(120'000, &app, [&app] {
        std::fputs("the empty page did not finish loading within 120 s\n", stderr);
        app.exit(1);
    });
    view.load(QUrl(QStringLiteral("about:blank")));
    view.show();
    return app.exec();
}
