#pragma once
// The one seam for modal dialogs: every question, message box, file dialog, input dialog and
// the object editor of the window go through Prompts. QtPrompts shows the real Qt dialogs;
// tests install a scripted fake that records what was shown and returns chosen answers.

#include <optional>

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace vantorel {

class Prompts {
public:
    virtual ~Prompts() = default;

    // A Yes/No question box with the given icon; `default_yes` picks the default button.
    // Escape or closing the box counts as No.
    virtual bool ask_yes_no(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& text, bool default_yes) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void about(QWidget* parent, const QString& title, const QString& text) = 0;

    // File dialogs: an empty text means the user cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;

    // Input dialogs: nullopt means the user cancelled.
    virtual std::optional<QString> text_input(QWidget* parent, const QString& title,
                                              const QString& label, const QString& text) = 0;
    virtual std::optional<double> number_input(QWidget* parent, const QString& title,
                                               const QString& label, double value, double min,
                                               double max, int decimals) = 0;

    // Runs a dialog modally (the object editor); true when it was accepted.
    virtual bool run_dialog(QDialog& dialog) = 0;
};

// The real dialogs, with the exact titles and texts given by the callers.
class QtPrompts : public Prompts {
public:
    bool ask_yes_no(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text, bool default_yes) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    void about(QWidget* parent, const QString& title, const QString& text) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    std::optional<QString> text_input(QWidget* parent, const QString& title, const QString& label,
                                      const QString& text) override;
    std::optional<double> number_input(QWidget* parent, const QString& title, const QString& label,
                                       double value, double min, double max, int decimals) override;
    bool run_dialog(QDialog& dialog) override;
};

} // namespace vantorel
