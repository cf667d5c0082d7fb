#include "ui/save_folder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "ui/file_paths.hpp"

namespace vantorel {

SaveFolder save_folder_for(const std::filesystem::path& project_root) {
    const std::filesystem::path own = project_root / "saves";
    // QFileInfo asks the system (access()), so a read-only file system counts as well.
    const QFileInfo info(to_qstring(own));
    if (info.isDir() && info.isWritable())
        return {own, false};
    const QString user_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/saves");
    QDir().mkpath(user_folder);
    return {to_path(user_folder), true};
}

} // namespace vantorel
