// Asking work on another thread to stop: std::stop_source and std::stop_token where the standard
// library has them, and the same few members over a shared flag where it does not (the browser
// build's library).
//
//   StopSource source;
//   worker.post([stop = source.get_token()] { while (!stop.stop_requested()) step(); });
//   source.request_stop();
#pragma once

#include <version>

#if defined(__cpp_lib_jthread)
#include <stop_token>
#else
#include <atomic>
#include <memory>
#endif

namespace quorvel {

#if defined(__cpp_lib_jthread)
using StopSource = std::stop_source;
using StopToken = std::stop_token;
#else
class StopToken {
public:
    StopToken() = default;
    [[nodiscard]] bool stop_requested() const noexcept { return flag_ && flag_->load(std::memory_order_acquire); }
    [[nodiscard]] bool stop_possible() const noexcept { return flag_ != nullptr; }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

class StopSource {
public:
    /// True the first time only, as std::stop_source::request_stop answers.
    bool request_stop() noexcept { return !flag_->exchange(true, std::memory_order_acq_rel); }
    [[nodiscard]] bool stop_requested() const noexcept { return flag_->load(std::memory_order_acquire); }
    [[nodiscard]] StopToken get_token() const noexcept { return StopToken(flag_); }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};
#endif

}  // namespace quorvel
