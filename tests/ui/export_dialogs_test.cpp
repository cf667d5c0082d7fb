// The export dialogs and the File menu entries: what the dialogs say and offer, and that an
// export the view cannot draw ends in one box and leaves no file.

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QSpinBox>
#include <QtTest>

#include "scripted_prompts.hpp"
#include "ui/export/export_image_dialog.hpp"
#include "ui/export/export_size_box.hpp"
#include "ui/export/export_video_dialog.hpp"
#include "window_fixture.hpp"
#include "window_probes.hpp"

using namespace vantorel;
using vantorel::testing::menu_entry;
using vantorel::testing::PromptKind;
using vantorel::testing::WindowFixture;

class ExportDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void size_box_follows_its_entries();
    void video_dialog_notes_data();
    void video_dialog_notes();
    void gravity_choice_only_with_a_run();
    void video_starts_at_any_recorded_moment();
    void video_dialog_tabs_down_its_rows();
    void export_the_view_cannot_draw_leaves_nothing_data();
    void export_the_view_cannot_draw_leaves_nothing();
};

void ExportDialogsTest::size_box_follows_its_entries() {
    ExportSizeBox box({1111, 777}, {1111, 777});
    QCOMPARE(box.size(), (FrameSize{1111, 777}));
    QVERIFY(!box.width_box()->isEnabled());
    box.choices()->setCurrentIndex(box.choices()->findText(QStringLiteral("3840 \u00D7 2160")));
    QCOMPARE(box.size(), (FrameSize{3840, 2160}));
    box.choices()->setCurrentIndex(box.choices()->count() - 1);
    QVERIFY(box.width_box()->isEnabled());
    box.width_box()->setValue(641);
    QCOMPARE(box.size(), (FrameSize{641, 2160}));
    // A size that is one of the entries selects it.
    box.set_size({1920, 1080});
    QCOMPARE(box.choices()->currentText(), QStringLiteral("1920 \u00D7 1080"));
    // Between the sides, one multiplication sign.
    const QList<QLabel*> labels = box.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front()->text(), QStringLiteral("\u00D7"));
}

void ExportDialogsTest::video_dialog_notes_data() {
    QTest::addColumn<bool>("ffmpeg");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("note");
    QTest::newRow("even") << true << 1280 << 720 << QString();
    QTest::newRow("odd") << true << 1281 << 719
                         << QStringLiteral(
                                "H.264 needs even sides: the video will be 1280 \u00D7 718.");
    QTest::newRow("no ffmpeg")
        << false << 1281 << 719
        << QStringLiteral("ffmpeg was not found on PATH; it is needed to make videos (Debian "
                          "package ffmpeg). The frames will be saved as PNG images in a folder.");
}

void ExportDialogsTest::video_dialog_notes() {
    QFETCH(bool, ffmpeg);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, note);
    VideoDialogSetup setup;
    setup.view = {900, 600};
    setup.ffmpeg_available = ffmpeg;
    ExportVideoDialog dialog(setup);
    dialog.size_box()->set_size({width, height});
    QCOMPARE(dialog.note()->text(), note);
    QCOMPARE(dialog.note()->isVisibleTo(&dialog), !note.isEmpty());
}

void ExportDialogsTest::gravity_choice_only_with_a_run() {
    VideoDialogSetup setup;
    setup.view = {900, 600};
    ExportVideoDialog without(setup);
    QVERIFY(!without.gravity_box()->isEnabled());
    QVERIFY(!without.gravity());
    setup.gravity_available = true;
    setup.integrator_name = QStringLiteral("Yoshida 4th order");
    ExportVideoDialog with(setup);
    QVERIFY(with.gravity());
    QVERIFY(with.gravity_box()->text().contains(QStringLiteral("Yoshida 4th order")));
}

void ExportDialogsTest::video_starts_at_any_recorded_moment() {
    VideoDialogSetup setup;
    setup.view = {900, 600};
    setup.gravity_available = true;
    QVERIFY(!ExportVideoDialog(setup).start_box()); // a run without a record offers no start
    setup.recorded = RecordedDays{0.0, 12.5, 7.123456};
    ExportVideoDialog dialog(setup);
    QDoubleSpinBox* start = dialog.start_box();
    QVERIFY(start);
    QCOMPARE(start->minimum(), 0.0);
    QCOMPARE(start->maximum(), 12.5);
    QCOMPARE(start->value(), 7.1235);
    // Left as offered: the exact moment shown, not its rounding in the box.
    QCOMPARE(dialog.start_days(), std::optional<double>());
    start->setValue(3.25);
    QCOMPARE(dialog.start_days(), std::optional<double>(3.25));
    start->setValue(99.0);
    QCOMPARE(dialog.start_days(), std::optional<double>(12.5));
    dialog.gravity_box()->setChecked(false);
    QVERIFY(!start->isEnabled());
    dialog.gravity_box()->setChecked(true);
    QVERIFY(start->isEnabled());
}

void ExportDialogsTest::video_dialog_tabs_down_its_rows() {
    VideoDialogSetup setup;
    setup.view = {900, 600};
    ExportVideoDialog dialog(setup);
    const QList<QWidget*> rows{dialog.seconds_box(),
                               dialog.fps_box(),
                               dialog.size_box()->choices(),
                               dialog.size_box()->width_box(),
                               dialog.size_box()->height_box(),
                               dialog.days_box(),
                               dialog.labels_box(),
                               dialog.hud_box(),
                               dialog.gravity_box()};
    QList<QWidget*> tabbed;
    QWidget* widget = rows.front();
    do {
        if (rows.contains(widget) && !tabbed.contains(widget))
            tabbed << widget;
        widget = widget->nextInFocusChain();
    } while (widget != rows.front());
    QCOMPARE(tabbed, rows);
}

void ExportDialogsTest::export_the_view_cannot_draw_leaves_nothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("box");
    QTest::newRow("image") << QStringLiteral("Export Image...") << QStringLiteral("shot.png")
                           << QStringLiteral("Export Image Failed");
    QTest::newRow("video") << QStringLiteral("Export Video...") << QStringLiteral("run.mp4")
                           << QStringLiteral("Export Video Failed");
}

void ExportDialogsTest::export_the_view_cannot_draw_leaves_nothing() {
    QFETCH(QString, entry);
    QFETCH(QString, file);
    QFETCH(QString, box);
    WindowFixture fixture;
    MainWindow& window = fixture.open();
    // The page of an offscreen test never calls renderer_ready.
    QVERIFY(!window.bridge()->ready());
    const QString chosen = fixture.dir.filePath(file);
    fixture.prompts.dialog_answers.push_back([](QDialog&) { return true; });
    fixture.prompts.save_file_answers.push_back(chosen);
    QAction* action = menu_entry(window, QStringLiteral("File"), entry);
    QVERIFY(action);
    action->trigger();
    QTRY_COMPARE(fixture.prompts.of_kind(PromptKind::Critical).size(), std::size_t{1});
    const auto critical = fixture.prompts.of_kind(PromptKind::Critical).front();
    QCOMPARE(critical.title, box);
    QCOMPARE(critical.text, QStringLiteral("The 3D view is not ready."));
    QVERIFY(!QFileInfo::exists(chosen));
    QCOMPARE(QDir(fixture.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

QTEST_MAIN(ExportDialogsTest)
#include "export_dialogs_test.moc"
