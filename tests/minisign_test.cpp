// Whether a package is signed with the maker's key (minisign's formats, checked with libsodium).
#include "TestSupport.h"
#include "core/update/Minisign.h"

#include "core/base/Base64.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

std::string fixture(const std::string& name) { return test::readText(std::filesystem::path(QUORVEL_MINISIGN_FIXTURES) / name); }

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
