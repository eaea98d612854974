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
    /// A Secret Service on the session bus, running or ready to be started by it.
    bool available() override;

private:
    QString service_;
};

}  // namespace quorvel
