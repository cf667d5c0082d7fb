#pragma once
// A throw-away project root for one end-to-end run: the data folders of the build folder
// (systems, renderer with its Three.js copy, templates, assets, textures, saves) copied into
// a temporary folder, so that saves never touch the build folder or the repository. Real
// copies, not links: the renderer may read files inside its project root only.

#include <filesystem>
#include <stdexcept>

#include <QSettings>
#include <QTemporaryDir>

namespace vantorel::e2e {

class ProjectCopy {
public:
    explicit ProjectCopy(const std::filesystem::path& build_root) {
        if (!dir.isValid())
            throw std::runtime_error("cannot create a temporary project root");
        for (const char* folder : {"assets", "systems", "renderer", "templates", "textures"}) {
            const std::filesystem::path source = build_root / folder;
            if (!std::filesystem::is_directory(source)) {
                throw std::runtime_error("the build folder lacks " + source.string());
            }
            std::filesystem::copy(source, root() / folder,
                                  std::filesystem::copy_options::recursive);
        }
        // Start empty: what earlier runs saved in the build folder must not count.
        std::filesystem::create_directory(root() / "saves");
        // The window's settings (Open Recent) stay here too, never in the user's own.
        const QString settings = dir.filePath(QStringLiteral("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    }

    std::filesystem::path root() const { return std::filesystem::path(dir.path().toStdString()); }

private:
    QTemporaryDir dir;
};

} // namespace vantorel::e2e
