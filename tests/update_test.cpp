// Update decisions: which version is newer, and whether a package is signed with the maker's key.
#include "core/update/Minisign.h"
#include "core/update/Version.h"

#include "core/base/Base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quorvel {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QUORVEL_MINISIGN_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Version, NewerFollowsSemanticVersionPrecedence) {
    const struct {
        const char* offered;
        const char* running;
        bool newer;
    } rows[] = {
        {"0.4.1", "0.4.0", true},
        {"0.4.0", "0.4.0", false},
        {"0.3.9", "0.4.0", false},
        {"0.10.0", "0.9.0", true},          // numbers by value, not as text
        {"1.0.0", "0.99.99", true},
        {"0.5.0-beta.1", "0.4.0", true},
        {"0.4.0-rc.1", "0.4.0", false},     // a pre-release is below its release
        {"0.4.0", "0.4.0-rc.1", true},
        {"1.0.0-beta.11", "1.0.0-beta.2", true},
        {"1.0.0-beta", "1.0.0-alpha.1", true},
        {"1.0.0-alpha.1", "1.0.0-alpha", true},  // more identifiers rank higher
        {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},  // text above a number
        {"0.4.1+build.7", "0.4.1", false},  // build metadata does not count
        {"v0.4.1", "0.4.0", true},
        {"0.4", "0.3.0", false},            // not a version: never an update
        {"0.04.1", "0.4.0", false},
        {"0.4.1-", "0.4.0", false},
        {"latest", "0.4.0", false},
        {"", "0.4.0", false},
    };
    for (const auto& r : rows) EXPECT_EQ(isNewerVersion(r.offered, r.running), r.newer) << r.offered << " over " << r.running;
}

TEST(Minisign, PackagesSignedWithTheMakersKeyVerifyAndNothingElseDoes) {
    const std::string package = fixture("package.bin");
    // The key as the build setting holds it (Base64 of the whole file), and as the file itself.
    for (const std::string& keyText : {encodeBase64(fixture("key.pub")), fixture("key.pub")}) {
        auto key = readMinisignKey(keyText);
        ASSERT_TRUE(key) << key.error().message;
        for (const char* form : {"prehashed.minisig", "legacy.minisig"}) {
            auto comment = verifyMinisign(*key, package, fixture(form));
            ASSERT_TRUE(comment) << form << ": " << comment.error().message;
            EXPECT_EQ(*comment, "quorvel 0.4.1") << form;
        }
    }
    auto key = readMinisignKey(fixture("key.pub"));
    ASSERT_TRUE(key);
    const struct {
        const char* name;
        std::string message;
        std::string signature;
        std::string error;
    } refusals[] = {
        {"another key", package, fixture("otherkey.minisig"), "the update is signed with another key"},
        {"a changed package", package + "x", fixture("prehashed.minisig"), "the update's signature does not match the package"},
        {"a changed package, Ed form", "Quorvel" + package.substr(7), fixture("legacy.minisig"),
         "the update's signature does not match the package"},
        {"a changed trusted comment", package, fixture("tampered-comment.minisig"), "the update's trusted comment was changed"},
        {"no signature at all", package, "", "the update's signature is not a minisign signature"},
        {"a truncated signature", package, fixture("prehashed.minisig").substr(0, 120), "the update's signature is not a minisign signature"},
    };
    for (const auto& r : refusals) {
        auto result = verifyMinisign(*key, r.message, r.signature);
        ASSERT_FALSE(result) << r.name;
        EXPECT_EQ(result.error().message, r.error) << r.name;
        EXPECT_EQ(result.error().kind, ErrorKind::invalidInput) << r.name;
    }
}

TEST(Minisign, AKeyThatIsNotAMinisignPublicKeyIsRefused) {
    for (const std::string& text : {std::string(), std::string("not base64!"), encodeBase64("untrusted comment: x\nAAAA"),
                                    fixture("prehashed.minisig")})
        EXPECT_FALSE(readMinisignKey(text)) << text;
}

}  // namespace
}  // namespace quorvel
