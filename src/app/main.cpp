// The desktop program: the project root is the folder of the executable.
//   vantorel [FILE]    FILE: a system file to open instead of the start-up system

#include <cstdio>

#include <QApplication>

#include "ui/application_start.hpp"
#include "ui/main_window.hpp"
#include "ui/software_webgl.hpp"

int main(int argc, char* argv[]) {
    vantorel::allow_software_webgl();
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style ...) out of the arguments by now.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fputs("usage: vantorel [FILE]\n", stderr);
        return 2;
    }
    const std::filesystem::path project_root = vantorel::start_application(app);
    vantorel::MainWindow window(project_root);
    if (arguments.size() == 2)
        vantorel::open_system_argument(window, arguments[1]);
    window.show();
    return app.exec();
}
