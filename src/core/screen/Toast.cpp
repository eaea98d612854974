// The toast's text and lifetime.
#include "core/screen/Toast.h"

namespace quorvel {

ToastModel::ToastModel(Scheduler& scheduler, std::function<void()> onChange)
    : scheduler_(scheduler), onChange_(std::move(onChange)) {}

ToastModel::~ToastModel() {
    if (timer_) scheduler_.cancel(*timer_);
}

void ToastModel::show(std::string text) {
    if (timer_) scheduler_.cancel(*timer_);
    text_ = std::move(text);
    timer_ = scheduler_.schedule(lifetime, [this] {
        timer_.reset();
        text_.reset();
        if (onChange_) onChange_();
    });
    if (onChange_) onChange_();
}

}  // namespace quorvel
