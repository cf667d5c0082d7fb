// The desktop program: the project root is the folder of the executable.

#include <QApplication>

#include "ui/application_start.hpp"
#include "ui/main_window.hpp"
#include "ui/software_webgl.hpp"

int main(int argc, char* argv[]) {
    vantorel::allow_software_webgl();
    QApplication app(argc, argv);
    const std::filesystem::path project_root = vantorel::start_application(app);
    vantorel::MainWindow window(project_root);
    window.show();
    return app.exec();
}
