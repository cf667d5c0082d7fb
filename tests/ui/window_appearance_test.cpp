// How the window's menus and file dialogs look: the shipped style sheet's check indicators and
// the size the real file dialogs open at.

#include <filesystem>
#include <functional>
#include <set>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "ui/prompts.hpp"

using namespace vantorel;

namespace {

QString shipped_style_sheet() {
    QFile file(QString::fromStdString(
        (std::filesystem::path(VANTOREL_TEST_DATA) / ".." / ".." / "assets" / "default.qss")
            .string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool differs(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 40;
}

// The columns of an entry's row, counted from its left edge, where anything is drawn on the
// row's background (indicator and text).
std::set<int> drawn_columns(const QImage& image, const QRect& row) {
    const QRgb background = image.pixel(row.right() - 1, row.top() + 1);
    std::set<int> columns;
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (differs(image.pixel(x, y), background)) {
                columns.insert(x - row.left());
                break;
            }
        }
    }
    return columns;
}

// Runs `open` (which shows a modal file dialog) and returns the size the dialog was shown at;
// the dialog is cancelled as soon as it is seen.
QSize shown_file_dialog_size(const std::function<QString()>& open) {
    QSize seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                seen = dialog->size();
                dialog->reject();
            }
        }
    });
    poll.start();
    const QString chosen = open();
    return chosen.isEmpty() ? seen : QSize();
}

} // namespace

class WindowAppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void checkable_menu_entries_show_their_state_in_place();
    void file_dialogs_open_at_a_readable_size();
};

// An unchecked View entry once showed no box at all, and its text sat further left than the
// checked one's.
void WindowAppearanceTest::checkable_menu_entries_show_their_state_in_place() {
    const QString sheet = shipped_style_sheet();
    QVERIFY(!sheet.isEmpty());
    QMenu menu;
    menu.setStyleSheet(sheet);
    QAction* checked = menu.addAction(QStringLiteral("Show Orbital Lines"));
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* unchecked = menu.addAction(QStringLiteral("Show Orbital Lines"));
    unchecked->setCheckable(true);
    unchecked->setChecked(false);
    QAction* plain = menu.addAction(QStringLiteral("Show Orbital Lines"));
    menu.popup(QPoint(300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QImage image = menu.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto row = [&](QAction* action) {
        const QRect r = menu.actionGeometry(action);
        return QRect(r.topLeft() * scale, r.size() * scale);
    };

    const std::set<int> with_check = drawn_columns(image, row(checked));
    const std::set<int> without_check = drawn_columns(image, row(unchecked));
    const std::set<int> no_indicator = drawn_columns(image, row(plain));
    QVERIFY(!no_indicator.empty());
    // Same indicator outline and same text columns in both states...
    QVERIFY(with_check == without_check);
    // ...and the indicator is really drawn: a plain entry with the same text has fewer columns,
    // all of them shared with the checkable ones.
    QVERIFY(no_indicator.size() < without_check.size());
    for (int column : no_indicator)
        QVERIFY(without_check.count(column));
    // The states are told apart by the fill of the box.
    QVERIFY(image.copy(row(checked)) != image.copy(row(unchecked)));
}

// Qt's own dialog opened at 628x432, cutting the columns of the file list short.
void WindowAppearanceTest::file_dialogs_open_at_a_readable_size() {
    QtPrompts prompts;
    QWidget parent;
    parent.resize(1200, 800);
    const QString folder = QDir::tempPath();
    const QString filter = QStringLiteral("Universe Systems (*.json)");
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // As large as a comfortable dialog, or most of a small screen.
    const QSize readable = QSize(900, 560).boundedTo(screen * 0.85);
    const QSize open = shown_file_dialog_size([&] {
        return prompts.open_file_name(&parent, QStringLiteral("Open System"), folder, filter);
    });
    const QSize save = shown_file_dialog_size([&] {
        return prompts.save_file_name(&parent, QStringLiteral("Save System As"),
                                      folder + QStringLiteral("/Tiny.json"), filter);
    });
    for (const QSize& size : {open, save}) {
        QVERIFY2(size.width() >= readable.width() && size.height() >= readable.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
    }
}

QTEST_MAIN(WindowAppearanceTest)
#include "window_appearance_test.moc"
