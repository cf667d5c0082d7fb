// `vantorel-startup-probe`: starts exactly as `vantorel` does, prints the seconds from process
// start until the renderer page reports ready ("Renderer bridge online"), then quits.
// Built beside `vantorel`, so it finds the same project root. Used by scripts/measure-startup.

#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "process_clock.hpp"
#include "ui/application_start.hpp"
#include "ui/main_window.hpp"
#include "ui/software_webgl.hpp"

int main(int argc, char* argv[]) {
    vantorel::allow_software_webgl();
    QApplication app(argc, argv);
    const std::filesystem::path project_root = vantorel::start_application(app);
    vantorel::MainWindow window(project_root);
    QObject::connect(window.bridge, &vantorel::RendererBridge::rendererMessage, &app,
                     [&app](const QString& message) {
                         if (message != QStringLiteral("Renderer bridge online"))
                             return;
                         app.exit(vantorel::probe::print_startup_seconds() ? 0 : 1);
                     });
    // A page that never reports ready must not hang the measuring script.
    QTimer::singleShot(120'000, &app, [&app] {
        std::fputs("the renderer page did not report ready within 120 s\n", stderr);
        app.exit(1);
    });
    window.show();
    return app.exec();
}
