// minisign signatures, checked with libsodium.
#include "core/update/Minisign.h"

#include "core/base/Base64.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvel {
namespace {

// Reads minisign public keys and checks signature files with libsodium. readMinisignKey() unwraps
// Base64 text into a key id and an Ed25519 key. verifyMinisign() splits the signature file into
// lines, compares the key id, verifies the message and then the trusted comment, and returns that
// comment only when both verify. The split lines are views, so the text they come from must
// outlive them; a "\r" before the line end is dropped.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool sodiumReady() {
    // Runs once, on the first call. sodium_init gives 1 when the library was already started and
    // -1 on failure, hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Expected<MinisignKey, Error> readMinisignKey(std::string_view text) {
    std::string whole(text);
    // The build setting holds the Base64 of the whole file; a file starts with its comment.
    if (!whole.starts_with("untrusted comment:")) {
        auto decoded = decodeBase64Strict(whole);
        if (decoded && decoded->starts_with("untrusted comment:")) whole = std::move(*decoded);
    }
    std::string_view keyLine;
    for (std::string_view line : lines(whole))
        if (!line.empty() && !line.starts_with("untrusted comment:")) {
            keyLine = line;
            break;
        }
    auto raw = decodeBase64Strict(keyLine);
    if (!raw) return unexpected(invalidInput("the update key is not Base64: " + raw.error()));
    if (raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return unexpected(invalidInput("the update key is not a minisign public key"));
    MinisignKey key;
    std::memcpy(key.id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Expected<std::string, Error> verifyMinisign(const MinisignKey& key, std::string_view message, std::string_view signatureFile) {
    if (!sodiumReady()) return unexpected(Error{ErrorKind::fatal, "the signature library could not start"});
    const auto parts = lines(signatureFile);
    if (parts.size() < 4 || !parts[0].starts_with("untrusted comment:") || !parts[2].starts_with("trusted comment: "))
        return unexpected(invalidInput("the update's signature is not a minisign signature"));
    auto signature = decodeBase64Strict(parts[1]);
    auto global = decodeBase64Strict(parts[3]);
    if (!signature || signature->size() != 74 || !global || global->size() != 64)
        return unexpected(invalidInput("the update's signature is not a minisign signature"));
    const std::string_view algorithm(signature->data(), 2);
    if (algorithm != "Ed" && algorithm != "ED") return unexpected(invalidInput("the update's signature uses an unknown algorithm"));
    if (std::memcmp(signature->data() + 2, key.id.data(), 8) != 0)
        return unexpected(invalidInput("the update is signed with another key"));
    const auto* sig = bytes(*signature) + 10;

    bool good;
    if (algorithm == "ED") {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), bytes(message), message.size(), nullptr, 0);
        good = crypto_sign_verify_detached(sig, hash.data(), hash.size(), key.key.data()) == 0;
    } else {
        good = crypto_sign_verify_detached(sig, bytes(message), message.size(), key.key.data()) == 0;
    }
    if (!good) return unexpected(invalidInput("the update's signature does not match the package"));

    const std::string_view comment = parts[2].substr(std::strlen("trusted comment: "));
    std::string signedComment(reinterpret_cast<const char*>(sig), 64);
    signedComment += comment;
    if (crypto_sign_verify_detached(bytes(*global), bytes(signedComment), signedComment.size(), key.key.data()) != 0)
        return unexpected(invalidInput("the update's trusted comment was changed"));
    return std::string(comment);
}

}  // namespace quorvel
