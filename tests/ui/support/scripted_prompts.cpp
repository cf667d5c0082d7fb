/*
 * Stands in for the user: each prompt is first recorded through `record`, and those that need an
 * answer then take one from the queue of their kind through `next`. Nothing blocks, so the caller
 * gets its answer at once. The queues are independent, so answers must be in order within a kind
 * but not across kinds.
 */
#include "scripted_prompts.hpp"

#include <QDialog>
#include <QWidget>

namespace vantorel::testing {

// An empty queue yields the type's default value: false, an empty string, nullopt or an empty
// function, according to the queue.
template <typename T>
T ScriptedPrompts::next(std::deque<T>& answers) {
    if (answers.empty()) {
        ++unanswered;
        return T{}; // the answer of a user who cancels
    }
    // Taken off the queue only after the return value is copied from it.
    struct PopOnReturn {
        // The destructor runs after the return value has been copied from the front, so the
        // element is still there when it is read.
        std::deque<T>& queue;
        ~PopOnReturn() { queue.pop_front(); }
    } pop{answers};
    return answers.front();
}

// The returned reference is valid only until `shown` grows again, so callers fill in the remaining
// fields at once.
ShownPrompt& ScriptedPrompts::record(QWidget* parent, PromptKind kind, const QString& title,
                                     const QString& text) {
    ShownPrompt& prompt = shown.emplace_back();
    prompt.parent_shown = parent && parent->isVisible();
    prompt.kind = kind;
    prompt.title = title;
    prompt.text = text;
    return prompt;
}

std::vector<ShownPrompt> ScriptedPrompts::of_kind(PromptKind kind) const {
    std::vector<ShownPrompt> found;
    for (const ShownPrompt& prompt : shown) {
        if (prompt.kind == kind)
            found.push_back(prompt);
    }
    return found;
}

// File, input and dialog prompts fall to the default case and are not counted.
int ScriptedPrompts::box_count() const {
    int count = 0;
    for (const ShownPrompt& prompt : shown) {
        switch (prompt.kind) {
        case PromptKind::YesNo:
        case PromptKind::Information:
        case PromptKind::Warning:
        case PromptKind::Critical:
        case PromptKind::About:
            ++count;
            break;
        default:
            break;
        }
    }
    return count;
}

bool ScriptedPrompts::ask_yes_no(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                 const QString& text, bool default_yes) {
    ShownPrompt& prompt = record(parent, PromptKind::YesNo, title, text);
    prompt.icon = icon;
    // Recorded only; with no answer queued the result is No even when Yes is the default.
    prompt.default_yes = default_yes;
    return next(yes_no_answers);
}

void ScriptedPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    record(parent, PromptKind::Information, title, text);
}

void ScriptedPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    record(parent, PromptKind::Warning, title, text);
}

void ScriptedPrompts::critical(QWidget* parent, const QString& title, const QString& text) {
    record(parent, PromptKind::Critical, title, text);
}

void ScriptedPrompts::about(QWidget* parent, const QString& title, const QString& text) {
    record(parent, PromptKind::About, title, text);
}

QString ScriptedPrompts::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter) {
    ShownPrompt& prompt = record(parent, PromptKind::OpenFile, caption, {});
    prompt.dir = dir;
    prompt.filter = filter;
    return next(open_file_answers);
}

QString ScriptedPrompts::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter) {
    ShownPrompt& prompt = record(parent, PromptKind::SaveFile, caption, {});
    prompt.dir = dir;
    prompt.filter = filter;
    return next(save_file_answers);
}

std::optional<QString> ScriptedPrompts::text_input(QWidget* parent, const QString& title,
                                                   const QString& label, const QString& text) {
    ShownPrompt& prompt = record(parent, PromptKind::TextInput, title, label);
    prompt.initial_text = text;
    return next(text_answers);
}

std::optional<double> ScriptedPrompts::number_input(QWidget* parent, const QString& title,
                                                    const QString& label, double value, double min,
                                                    double max, int decimals) {
    ShownPrompt& prompt = record(parent, PromptKind::NumberInput, title, label);
    prompt.value = value;
    prompt.min = min;
    prompt.max = max;
    prompt.decimals = decimals;
    // The queued number is returned as it is, without being held to `min`, `max` or `decimals`.
    return next(number_answers);
}

bool ScriptedPrompts::run_dialog(QDialog& dialog) {
    // Recorded before the answer runs, so prompts opened from inside the dialog come after it in
    // `shown`.
    record(dialog.parentWidget(), PromptKind::Dialog, dialog.windowTitle(), {});
    // The function is copied and taken off the queue before it is called, so it may itself lead to
    // another dialog that uses the next answer. An empty function counts as rejected.
    const std::function<bool(QDialog&)> answer = next(dialog_answers);
    return answer ? answer(dialog) : false;
}

} // namespace vantorel::testing
