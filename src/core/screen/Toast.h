// The toast's text and lifetime: one short message at a time, gone 3.5 s after it was set, or 6 s
// when it offers a button.
//
//   ToastModel toast(scheduler, [&] { toastWidget.show(toast.text()); });
//   toast.show("Note 2 deleted");
//   toast.show("Note cleared", {"Undo", [&] { documents.stepHistory(HistoryDirection::Undo); }});
#pragma once

#include "core/base/Async.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvel {

/// A button in the toast: its label and what a press does.
struct ToastAction {
    std::string label;
    std::function<void()> run;
};

class ToastModel {
public:
    static constexpr Millis lifetime{3500};
    /// A toast with a button stays longer: reading it and reaching for the button takes a while.
    static constexpr Millis actionLifetime{6000};

    /// `onChange` runs after every change of the text (shown, replaced or gone).
    /// `scheduler` must outlive the model.
    ToastModel(Scheduler& scheduler, std::function<void()> onChange);
    ~ToastModel();
    ToastModel(const ToastModel&) = delete;
    ToastModel& operator=(const ToastModel&) = delete;

    /// Shows `text`, replacing any text on show; the 3.5 s start afresh.
    void show(std::string text);
    /// Shows `text` with a button for 6 s, replacing any text on show.
    void show(std::string text, ToastAction action);
    [[nodiscard]] const std::optional<std::string>& text() const { return text_; }
    /// The label of the toast's button, or nothing.
    [[nodiscard]] std::optional<std::string> actionLabel() const;
    /// The button's press: the toast goes, then its action runs (once).
    void runAction();
    /// The toast goes at once.
    void dismiss();

private:
    Scheduler& scheduler_;
    std::function<void()> onChange_;
    void showFor(std::string text, std::optional<ToastAction> action, Millis duration);

    std::optional<std::string> text_;
    std::optional<ToastAction> action_;
    std::optional<Scheduler::TimerId> timer_;
};

}  // namespace quorvel
