#include "ui/prompts.hpp"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLocale>
#include <QScreen>
#include <QTreeView>

namespace vantorel {

namespace {

// Texts carry names and messages from system files: never interpret them as markup.
void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Qt's own file dialog opens at a size too small for its file list; this one shows it in full,
// within the screen the dialog opens on.
constexpr QSize kFileDialogSize(980, 620);
constexpr double kLargestScreenShare = 0.9;

// The path chosen in a file dialog of the given kind; empty when it was cancelled.
QString choose_file(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                    const QString& dir, const QString& filter) {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    QSize size = kFileDialogSize;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * kLargestScreenShare);
    }
    dialog.resize(size);
    // Qt's own dialog gives the name column the room and cuts size, type and date short: they
    // take the width of their contents, and the name the rest. A native dialog has no such view.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

bool QtPrompts::ask_yes_no(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                           const QString& text, bool default_yes) {
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Information, title, text);
}

void QtPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, title, text);
}

void QtPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, title, text);
}

void QtPrompts::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

QString QtPrompts::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    return choose_file(parent, QFileDialog::AcceptOpen, caption, dir, filter);
}

QString QtPrompts::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter) {
    return choose_file(parent, QFileDialog::AcceptSave, caption, dir, filter);
}

std::optional<QString> QtPrompts::text_input(QWidget* parent, const QString& title,
                                             const QString& label, const QString& text) {
    bool ok = false;
    QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
}

std::optional<double> QtPrompts::number_input(QWidget* parent, const QString& title,
                                              const QString& label, double value, double min,
                                              double max, int decimals) {
    QInputDialog dialog(parent);
    // Numbers read "." before the decimals whatever the user's locale.
    dialog.setLocale(QLocale::c());
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(min, max);
    dialog.setDoubleValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

bool QtPrompts::run_dialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vantorel
