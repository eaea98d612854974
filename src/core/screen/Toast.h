// The toast's text and lifetime: one short message at a time, gone 3.5 s after it was set.
//
//   ToastModel toast(scheduler, [&] { toastWidget.show(toast.text()); });
//   toast.show("Note 2 deleted");
#pragma once

#include "core/base/Async.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvel {

class ToastModel {
public:
    static constexpr Millis lifetime{3500};

    /// `onChange` runs after every change of the text (shown, replaced or gone).
    /// `scheduler` must outlive the model.
    ToastModel(Scheduler& scheduler, std::function<void()> onChange);
    ~ToastModel();
    ToastModel(const ToastModel&) = delete;
    ToastModel& operator=(const ToastModel&) = delete;

    /// Shows `text`, replacing any text on show; the 3.5 s start afresh.
    void show(std::string text);
    [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

private:
    Scheduler& scheduler_;
    std::function<void()> onChange_;
    std::optional<std::string> text_;
    std::optional<Scheduler::TimerId> timer_;
};

}  // namespace quorvel
