#pragma once
// A Prompts fake for tests: every prompt is recorded in `shown`, and answers are taken from
// queues the test fills beforehand. An empty queue answers like a user who cancels (No, an
// empty file name, no input, a rejected dialog) and counts the prompt in `unanswered`.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QMessageBox>
#include <QString>

#include "ui/prompts.hpp"

namespace vantorel::testing {

enum class PromptKind {
    YesNo,
    Information,
    Warning,
    Critical,
    About,
    OpenFile,
    SaveFile,
    TextInput,
    NumberInput,
    Dialog,
};

struct ShownPrompt {
    PromptKind kind = PromptKind::Information;
    QString title;             // box title, dialog caption or window title of a run dialog
    QString text;              // box text or input label
    bool parent_shown = false; // whether the parent window was on screen when it was shown
    QMessageBox::Icon icon = QMessageBox::NoIcon; // YesNo only
    bool default_yes = false;                     // YesNo only
    QString dir;                                  // file dialogs: start folder or preset path
    QString filter;                               // file dialogs
    QString initial_text;                         // TextInput
    double value = 0, min = 0, max = 0;           // NumberInput
    int decimals = 0;                             // NumberInput
};

class ScriptedPrompts : public Prompts {
public:
    std::deque<bool> yes_no_answers;
    std::deque<QString> open_file_answers;
    std::deque<QString> save_file_answers;
    std::deque<std::optional<QString>> text_answers;
    std::deque<std::optional<double>> number_answers;
    // Each runs against the dialog instead of exec() (fill fields, press buttons, inspect) and
    // returns whether the dialog counts as accepted.
    std::deque<std::function<bool(QDialog&)>> dialog_answers;

    std::vector<ShownPrompt> shown;
    int unanswered = 0;

    // Prompts of one kind, in the order they were shown.
    std::vector<ShownPrompt> of_kind(PromptKind kind) const;
    // Message boxes of every icon (information, warning, critical, about, questions).
    int box_count() const;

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

private:
    ShownPrompt& record(QWidget* parent, PromptKind kind, const QString& title,
                        const QString& text);
    template <typename T>
    T next(std::deque<T>& answers);
};

} // namespace vantorel::testing
