// The toast's text and lifetime.
#include "core/screen/Toast.h"

namespace quorvel {

ToastModel::ToastModel(Scheduler& scheduler, std::function<void()> onChange)
    : scheduler_(scheduler), onChange_(std::move(onChange)) {}

ToastModel::~ToastModel() {
    if (timer_) scheduler_.cancel(*timer_);
}

void ToastModel::show(std::string text) { showFor(std::move(text), std::nullopt, lifetime); }

void ToastModel::show(std::string text, ToastAction action) { showFor(std::move(text), std::move(action), actionLifetime); }

void ToastModel::showFor(std::string text, std::optional<ToastAction> action, Millis duration) {
    if (timer_) scheduler_.cancel(*timer_);
    text_ = std::move(text);
    action_ = std::move(action);
    timer_ = scheduler_.schedule(duration, [this] {
        timer_.reset();
        text_.reset();
        action_.reset();
        if (onChange_) onChange_();
    });
    if (onChange_) onChange_();
}

std::optional<std::string> ToastModel::actionLabel() const {
    if (!action_) return std::nullopt;
    return action_->label;
}

void ToastModel::runAction() {
    if (!action_) return;
    std::function<void()> run = std::move(action_->run);
    dismiss();
    if (run) run();
}

void ToastModel::dismiss() {
    if (!text_) return;
    if (timer_) scheduler_.cancel(*timer_);
    timer_.reset();
    text_.reset();
    action_.reset();
    if (onChange_) onChange_();
}

}  // namespace quorvel
