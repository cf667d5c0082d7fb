#pragma once
// Screenshots of the main steps, kept as PNG files for people to look at, and the check that
// the 3D view actually shows a drawing.

#include <filesystem>

#include <QImage>
#include <QString>

class QWidget;

namespace vantorel::e2e {

// What a picture holds: how many different colours, and which share of its pixels differs
// from its most frequent colour (the background).
struct PixelCensus {
    int distinct_colours = 0;
    double share_off_background = 0.0;
};

PixelCensus take_census(const QImage& image);

// A drawn system, not an empty or single-colour view: a sky, bodies and orbit lines give
// hundreds of colours and more than a few per cent of pixels off the background.
bool shows_a_drawing(const PixelCensus& census);

// The folder of the screenshots: $VANTOREL_E2E_ARTIFACTS when set, else `fallback`.
class ArtifactFolder {
public:
    explicit ArtifactFolder(const std::filesystem::path& fallback);

    const std::filesystem::path& path() const { return folder; }

    // Grabs `widget` with everything drawn inside it (the web view included) and writes it as
    // NAME.png; returns the picture.
    QImage save(QWidget& widget, const QString& name) const;

private:
    std::filesystem::path folder;
};

} // namespace vantorel::e2e
