// The board key in the system's credential store (Secret Service on Linux), through QtKeychain.
#pragma once

#include "platform/files/CredentialStore.h"

#include <QString>

namespace quorvel {

/// Blocks the calling thread (the host's file queue, never the UI thread) until the store answers;
/// the store itself is driven from a thread of its own.
class KeychainCredentialStore final : public CredentialStore {
public:
    /// One entry: service and key both the bundle identifier.
    explicit KeychainCredentialStore(QString bundleIdentifier);

    std::expected<std::optional<std::string>, std::string> read() override;
    std::expected<void, std::string> write(const std::string& secret) override;
    std::expected<void, std::string> remove() override;
    /// Over D-Bus, without libsecret (which would prompt): a Secret Service on the session bus,
    /// running or ready to be started by it, with its default collection and that one's lock.
    KeyringAccess access() override;
    /// Creates (as "Login") or unlocks the default collection through the service's own prompt.
    std::expected<bool, std::string> askToOpen() override;

private:
    QString service_;
};

}  // namespace quorvel
