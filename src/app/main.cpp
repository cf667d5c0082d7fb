// The desktop program: the project root is the folder of the executable.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QFile>
#include <QStringDecoder>

#include "ui/file_paths.hpp"
#include "ui/main_window.hpp"

namespace {

// The optional stylesheet; an unreadable or non-UTF-8 file is skipped with a note on stderr.
void apply_stylesheet(QApplication& app, const std::filesystem::path& project_root) {
    const std::filesystem::path path = project_root / "assets" / "default.qss";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;
    QFile file(vantorel::to_qstring(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vantorel: cannot read %s; starting without a stylesheet.\n",
                     path.c_str());
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString sheet = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        std::fprintf(stderr, "vantorel: %s is not valid UTF-8; starting without a stylesheet.\n",
                     path.c_str());
        return;
    }
    app.setStyleSheet(sheet);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel"));
    QApplication::setOrganizationName(QStringLiteral("Quenbright"));
    const std::filesystem::path project_root =
        vantorel::resolved_path(vantorel::to_path(QCoreApplication::applicationDirPath()));
    apply_stylesheet(app, project_root);

    vantorel::MainWindow window(project_root);
    window.show();
    return app.exec();
}
