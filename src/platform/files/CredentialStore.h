// The system credential store, as the file commands need it: one entry holding the board key.
#pragma once

#include <expected>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

/// Every call blocks until the store answered. Errors are the store's own texts.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// The stored secret, or nothing when there is no entry.
    [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> read() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> write(const std::string& secret) = 0;
    /// Removing an entry that does not exist succeeds.
    [[nodiscard]] virtual std::expected<void, std::string> remove() = 0;
    /// Whether the machine has such a store at all (a kiosk session often has none). A store
    /// that exists but is locked or refuses still counts.
    [[nodiscard]] virtual bool available() = 0;
};

/// A store in memory, for tests. `failWith` makes every call fail with that text, as a locked
/// keyring would; `present` false is a machine without a store; `hold` makes every call wait
/// until it is released, as a keyring waiting on a prompt nobody answers.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> read() override {
        std::unique_lock lock(mutex_);
        waitWhileHeld(lock);
        ++calls;
        if (failWith) return std::unexpected(*failWith);
        return secret;
    }
    std::expected<void, std::string> write(const std::string& s) override {
        std::unique_lock lock(mutex_);
        waitWhileHeld(lock);
        ++calls;
        if (failWith) return std::unexpected(*failWith);
        secret = s;
        return {};
    }
    std::expected<void, std::string> remove() override {
        std::unique_lock lock(mutex_);
        waitWhileHeld(lock);
        ++calls;
        if (failWith) return std::unexpected(*failWith);
        secret.reset();
        return {};
    }
    bool available() override {
        std::lock_guard lock(mutex_);
        return present;
    }

    /// Changes the store's state under its lock (the keeper's thread reads it).
    template <class F>
    void with(F f) {
        std::lock_guard lock(mutex_);
        f(*this);
    }
    void setHeld(bool held) {
        {
            std::lock_guard lock(mutex_);
            hold = held;
        }
        released_.notify_all();
    }

    std::optional<std::string> secret;
    std::optional<std::string> failWith;
    bool present = true;
    bool hold = false;
    int calls = 0;

private:
    void waitWhileHeld(std::unique_lock<std::mutex>& lock) {
        released_.wait(lock, [this] { return !hold; });
    }
    std::mutex mutex_;
    std::condition_variable released_;
};

}  // namespace quorvel
