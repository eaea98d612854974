// The system credential store, as the file commands need it: one entry holding the board key.
#pragma once

#include <expected>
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
};

/// A store in memory, for tests and for builds without a system store. `failWith` makes every
/// call fail with that text, as a locked keyring would.
class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> read() override {
        std::lock_guard lock(mutex_);
        if (failWith) return std::unexpected(*failWith);
        return secret;
    }
    std::expected<void, std::string> write(const std::string& s) override {
        std::lock_guard lock(mutex_);
        if (failWith) return std::unexpected(*failWith);
        secret = s;
        return {};
    }
    std::expected<void, std::string> remove() override {
        std::lock_guard lock(mutex_);
        if (failWith) return std::unexpected(*failWith);
        secret.reset();
        return {};
    }

    std::optional<std::string> secret;
    std::optional<std::string> failWith;

private:
    std::mutex mutex_;
};

}  // namespace quorvel
