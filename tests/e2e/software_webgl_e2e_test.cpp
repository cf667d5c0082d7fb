// The desktop program as a user starts it on a machine without a GPU: the real `vantorel` in a
// virtual X display with none of the browser engine's variables set (only the sandbox is
// turned off when running as root, as scripts/run-vantorel does). The 3D view must then draw
// the start-up Solar System with software WebGL that the program arranged itself. The view
// is told apart from the "needs WebGL 2" notice by looking at it: a drawn system has many
// colours, and its designed orbits move from one picture to the next while the notice stands
// still. The pictures go to the artifacts folder.

#include <unistd.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "page_probe.hpp"
#include "screenshots.hpp"

using namespace vantorel::e2e;

namespace {

// The screen minus a left strip, where the window's tree and details panel stand when it
// opens at the top-left corner of a display without a window manager.
QImage view_side(const QImage& screen) {
    const int left = screen.width() * 2 / 5;
    return screen.copy(left, 0, screen.width() - left, screen.height());
}

int changed_pixels(const QImage& before, const QImage& after) {
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* line_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* line_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            changed += line_a[x] != line_b[x] ? 1 : 0;
    }
    return changed;
}

} // namespace

class SoftwareWebglE2eTest : public QObject {
    Q_OBJECT

private slots:
    void draws_without_engine_variables();
    void cleanup();

private:
    QImage grab_screen() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    QProcess program;
};

void SoftwareWebglE2eTest::draws_without_engine_variables() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QStringLiteral("QTWEBENGINE_")))
            environment.remove(name);
    }
    if (geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(VANTOREL_BUILD_ROOT "/vantorel"), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    const ArtifactFolder artifacts(VANTOREL_E2E_ARTIFACTS_DEFAULT);
    const QString shot =
        QString::fromStdString((artifacts.path() / "software-webgl-window.png").string());
    // Software WebGL is slow to start: look again until the view draws or time runs out.
    PixelCensus census;
    int changed = 0;
    QImage before = grab_screen();
    for (QDeadlineTimer deadline(kPageTimeoutMs); !deadline.hasExpired();) {
        QTest::qWait(2000);
        QVERIFY2(program.state() == QProcess::Running, "the program ended by itself");
        const QImage after = grab_screen();
        census = take_census(view_side(after));
        changed = changed_pixels(view_side(before), view_side(after));
        before = after;
        if (shows_a_drawing(census) && changed > 0)
            break;
    }
    before.save(shot);
    QVERIFY2(shows_a_drawing(census) && changed > 0,
             qPrintable(QStringLiteral("no drawn, moving 3D view (see %1): %2 colours, %3 pixels "
                                       "changed in two seconds")
                            .arg(shot)
                            .arg(census.distinct_colours)
                            .arg(changed)));
}

void SoftwareWebglE2eTest::cleanup() {
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    if (!program.waitForFinished(10'000))
        program.kill();
}

QTEST_MAIN(SoftwareWebglE2eTest)
#include "software_webgl_e2e_test.moc"
