// The system credential store, as the file commands need it: one entry holding the board key.
#pragma once

#include <expected>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

/// Whether the store can be used without the system asking the user anything.
enum class KeyringAccess {
    Open,       ///< its default collection exists and is unlocked
    NoDefault,  ///< a store without a default collection: storing would ask for a new keyring's password
    Locked,     ///< the default collection is locked: using it would ask for its password
    Absent,     ///< no store on this machine (or none that answers)
};

/// Every call blocks until the store answered. Errors are the store's own texts.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// The stored secret, or nothing when there is no entry.
    [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> read() = 0;
    [[nodiscard]] virtual std::expected<void, std::string> write(const std::string& secret) = 0;
    /// Removing an entry that does not exist succeeds.
    [[nodiscard]] virtual std::expected<void, std::string> remove() = 0;
    /// Asks the store, never through a prompt, whether it could answer without one.
    [[nodiscard]] virtual KeyringAccess access() = 0;
    /// Brings up the system's prompt that creates or unlocks the default collection, and waits
    /// for the user's answer: true once the store is open, false when the prompt was dismissed.
    [[nodiscard]] virtual std::expected<bool, std::string> askToOpen() = 0;
};

/// A store in memory, for tests. `failWith` makes every call fail with that text, as a keyring
/// that refuses would; `state` is what `access` answers (Absent: a machine without a store);
/// `hold` makes every call wait until it is released, as a keyring that does not answer.
/// `askToOpen` answers `askAnswer` and, when that is true, opens the store.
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
    KeyringAccess access() override {
        std::unique_lock lock(mutex_);
        waitWhileHeld(lock);
        ++probes;
        return state;
    }
    std::expected<bool, std::string> askToOpen() override {
        std::unique_lock lock(mutex_);
        waitWhileHeld(lock);
        ++asks;
        if (!askAnswer) return std::unexpected(askAnswer.error());
        if (*askAnswer) state = KeyringAccess::Open;
        return *askAnswer;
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
    KeyringAccess state = KeyringAccess::Open;
    std::expected<bool, std::string> askAnswer = true;
    bool hold = false;
    int calls = 0;   ///< reads, writes and removals
    int probes = 0;  ///< calls of `access`
    int asks = 0;    ///< prompts shown

private:
    void waitWhileHeld(std::unique_lock<std::mutex>& lock) {
        released_.wait(lock, [this] { return !hold; });
    }
    std::mutex mutex_;
    std::condition_variable released_;
};

}  // namespace quorvel
