#include "screenshots.hpp"

#include <algorithm>

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace vantorel::e2e {

namespace {

constexpr int kMinDistinctColours = 200;
constexpr double kMinShareOffBackground = 0.02;

} // namespace

PixelCensus take_census(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[line[x]];
    }
    PixelCensus census;
    census.distinct_colours = static_cast<int>(counts.size());
    const qsizetype total = static_cast<qsizetype>(pixels.width()) * pixels.height();
    if (total == 0)
        return census;
    const int background = *std::max_element(counts.cbegin(), counts.cend());
    census.share_off_background =
        static_cast<double>(total - background) / static_cast<double>(total);
    return census;
}

bool shows_a_drawing(const PixelCensus& census) {
    return census.distinct_colours >= kMinDistinctColours &&
           census.share_off_background >= kMinShareOffBackground;
}

ArtifactFolder::ArtifactFolder(const std::filesystem::path& fallback) {
    const QByteArray chosen = qgetenv("VANTOREL_E2E_ARTIFACTS");
    folder = chosen.isEmpty() ? fallback : std::filesystem::path(chosen.toStdString());
    std::filesystem::create_directories(folder);
}

QImage ArtifactFolder::save(QWidget& widget, const QString& name) const {
    const QImage image = widget.grab().toImage();
    image.save(QString::fromStdString((folder / (name.toStdString() + ".png")).string()));
    return image;
}

} // namespace vantorel::e2e
