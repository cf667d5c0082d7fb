#include "ui/file_paths.hpp"

#include <algorithm>
#include <system_error>

#include <QFile>

namespace vantorel {

std::filesystem::path to_path(const QString& file_name) {
    return std::filesystem::path(QFile::encodeName(file_name).toStdString());
}

QString to_qstring(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return {};
    std::filesystem::path result = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        return {};
    return result;
}

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path inner = resolved_path(path);
    const std::filesystem::path outer = resolved_path(folder);
    if (inner.empty() || outer.empty())
        return false;
    // A trailing separator shows up as an empty last element.
    auto outer_end = outer.end();
    if (outer_end != outer.begin() && std::prev(outer_end)->empty())
        --outer_end;
    auto [folder_rest, path_rest] =
        std::mismatch(outer.begin(), outer_end, inner.begin(), inner.end());
    return folder_rest == outer_end && path_rest != inner.end() && !path_rest->empty();
}

} // namespace vantorel
