// Checking an update package against its minisign signature, with libsodium.
#pragma once

#include "core/base/Error.h"
#include "core/base/Expected.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

/// A minisign public key: its 8-byte id and its Ed25519 key.
struct MinisignKey {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> key{};
};

/// The key in `text`: the public-key file `minisign -G` writes, its Base64 line alone, or the
/// Base64 of the whole file (as the build setting holds it).
[[nodiscard]] Expected<MinisignKey, Error> readMinisignKey(std::string_view text);

/// Whether `signatureFile` (the `.minisig` text) signs `message` with `key`: the key id must be the
/// key's, the signature must verify over the message ("Ed") or its BLAKE2b-512 hash ("ED"), and
/// the global signature over the signature and its trusted comment must verify too. The answer is
/// the trusted comment.
[[nodiscard]] Expected<std::string, Error> verifyMinisign(const MinisignKey& key, std::string_view message,
                                                               std::string_view signatureFile);

}  // namespace quorvel
