// Update decisions: which version is newer, what a manifest offers, and what an unpacked package must hold.
#include "TestSupport.h"
#include "core/update/UpdateManifest.h"
#include "core/update/UpdateTree.h"
#include "core/update/Version.h"

#include "core/base/Base64.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

std::string fixture(const std::string& name) { return test::readText(std::filesystem::path(QUORVEL_MINISIGN_FIXTURES) / name); }

// Precedence is a chain of rules: the three numbers first, then release over pre-release, then the
// pre-release identifiers from left to right. Malformed text on the offered side gives false
// instead of an error, so an unreadable offer is simply no update.
TEST(Version, NewerFollowsSemanticVersionPrecedence) {
    // Several refused rows would count as newer under a lenient parser. Read as plain numbers,
    // "0.04.1" is 0.4.1, and so is "0.4.1-" once its empty suffix is dropped; both would beat
    // 0.4.0.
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

TEST(UpdateManifest, OffersANewerPackageForThisPlatformOnly) {
    const std::string minisig = fixture("prehashed.minisig");
    // Each manifest also lists an android package ahead of the given entry, so the lookup has to
    // go by platform name and not take the first one. The entry follows a comma and must be one
    // complete name and value, or the JSON breaks.
    auto manifest = [&](const std::string& version, const std::string& entry) {
        return R"({"version":")" + version + R"(","notes":"Faster ink","pub_date":"2026-12-01T00:00:00Z","platforms":{"android":{"url":"https://x/a.apk"},)" +
               entry + "}}";
    };
    // The manifest carries the signature as Base64 of the whole minisig file. The offer holds it
    // decoded, which is why it is compared with the raw fixture further down.
    const std::string good = R"("linux-x86_64":{"url":"https://dl.velko.app/quorvel-0.4.1-linux-x86_64.tar.gz","signature":")" +
                             encodeBase64(minisig) + R"("})";
    // Two layers come back: the outer one is an error or a result, the inner one an offer or
    // nothing. Both are tested before the offer is read.
    auto offer = readUpdateManifest(manifest("0.4.1", good), "linux-x86_64", "0.4.0");
    ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error().message);
    EXPECT_EQ((*offer)->version, "0.4.1");
    EXPECT_EQ((*offer)->notes, "Faster ink");
    EXPECT_EQ((*offer)->url, "https://dl.velko.app/quorvel-0.4.1-linux-x86_64.tar.gz");
    EXPECT_EQ((*offer)->signature, minisig);

    // A version that isn't newer is a success without an offer, not an error. "0.4.0-rc.2" belongs
    // here because a pre-release ranks below the running 0.4.0.
    for (const char* same : {"0.4.0", "0.3.9", "0.4.0-rc.2"}) {
        auto none = readUpdateManifest(manifest(same, good), "linux-x86_64", "0.4.0");
        ASSERT_TRUE(none) << same;
        EXPECT_FALSE(*none) << same;
    }
    // Entries that get as far as the package offer 0.4.1 to a running 0.4.0, so they can't end
    // early as "no update". The http row does carry a signature, which leaves the address as the
    // reason for its refusal.
    const struct {
        const char* name;
        std::string text;
        const char* platform;
        std::string error;
    } refusals[] = {
        {"not JSON", "<html>", "linux-x86_64", "the update manifest is not JSON"},
        {"no version", R"({"platforms":{}})", "linux-x86_64", "the update manifest names no version"},
        {"another platform only", manifest("0.4.1", good), "linux-aarch64", "the update manifest has no package for linux-aarch64"},
        {"http package", manifest("0.4.1", R"("linux-x86_64":{"url":"http://dl.velko.app/p.tar.gz","signature":"AAAA"})"), "linux-x86_64",
         "the update package is not on an https address"},
        {"no signature", manifest("0.4.1", R"("linux-x86_64":{"url":"https://dl.velko.app/p.tar.gz"})"), "linux-x86_64",
         "the update package has no signature"},
    };
    for (const auto& r : refusals) {
        auto result = readUpdateManifest(r.text, r.platform, "0.4.0");
        ASSERT_FALSE(result) << r.name;
        EXPECT_EQ(result.error().message, r.error) << r.name;
    }
}

TEST(UpdateManifest, UpdatesComeOnlyFromTheMakersDomain) {
    const struct {
        const char* host;
        bool allowed;
    } rows[] = {
        {"class.velko.app", true},  {"dev-api.velko.app", true}, {"velko.app", false},       {"evilvelko.app", false},
        {"velko.app.evil.com", false}, {".velko.app", false},    {"10.0.0.1", false},        {"a..velko.app", false},
    };
    // The suffix starts with a dot, so a host that merely ends in the same letters doesn't match,
    // nor does the bare domain. Ending in the suffix isn't enough either: ".velko.app" and
    // "a..velko.app" do, but have an empty label in front of it.
    for (const auto& r : rows) EXPECT_EQ(isUpdateHost(r.host, ".velko.app"), r.allowed) << r.host;
    // Every string ends with an empty suffix, so a missing domain setting has to refuse all hosts
    // explicitly.
    EXPECT_FALSE(isUpdateHost("class.velko.app", ""));
}

TEST(UpdateManifest, PackageEntriesStayInsideTheTree) {
    // A link target counts from the folder that holds the link. From "bin/tool",
    // "../share/quorvel/tool" climbs to the root and down again, while "../../outside" climbs one
    // level too many. "top" already lies at the root, so a single ".." leaves the tree.
    const struct {
        const char* path;
        std::optional<std::string_view> link;
        bool safe;
    } rows[] = {
        {"bin/quorvel", std::nullopt, true},
        {"./bin/quorvel", std::nullopt, true},
        {"/usr/bin/quorvel", std::nullopt, false},
        {"../quorvel", std::nullopt, false},
        {"bin/../../etc/passwd", std::nullopt, false},
        {"", std::nullopt, false},
        {"bin/quorvel-latest", "quorvel", true},
        {"bin/tool", "../share/quorvel/tool", true},
        {"bin/tool", "../../outside", false},
        {"top", "../outside", false},
        {"bin/tool", "/usr/bin/env", false},
    };
    for (const auto& r : rows) EXPECT_EQ(isSafeEntry(r.path, r.link), r.safe) << r.path << " -> " << r.link.value_or("");
}

TEST(UpdateTree, OnlyFilesFoldersAndLinksInsideThePackageAreUnpacked) {
    using T = PackageEntryType;
    // The entry's own path is judged before its link target: "../x" pointing to "bin" is reported
    // as outside the folder, not as a bad link. A hard link is refused for its type, even though
    // "etc/passwd" would resolve inside the tree.
    const struct {
        const char* path;
        T type;
        std::optional<std::string_view> link;
        const char* refusal;  // nullptr: unpacked
    } rows[] = {
        {"bin/quorvel", T::File, std::nullopt, nullptr},
        {"./share/quorvel", T::Folder, std::nullopt, nullptr},
        {"lib/libq.so", T::Link, "libq.so.1", nullptr},
        {"/etc/cron.d/x", T::File, std::nullopt, "the update package has an entry outside its folder: /etc/cron.d/x"},
        {"bin/../../x", T::Folder, std::nullopt, "the update package has an entry outside its folder: bin/../../x"},
        {"../x", T::Link, "bin", "the update package has an entry outside its folder: ../x"},
        {"bin/sh", T::Link, "/bin/sh", "the update package has a link leading out of its folder: bin/sh"},
        {"bin/up", T::Link, "../..", "the update package has a link leading out of its folder: bin/up"},
        {"bin/none", T::Link, std::nullopt, "the update package has a link leading out of its folder: bin/none"},
        {"bin/passwd", T::HardLink, "etc/passwd", "the update package has a hard link: bin/passwd"},
        {"dev/sda", T::Other, std::nullopt, "the update package has an entry that is neither a file, a folder nor a link: dev/sda"},
    };
    for (const auto& r : rows) {
        const auto refusal = packageEntryRefusal(r.path, r.type, r.link);
        // An accepted row has no expected text, so it must skip the comparison below, which reads
        // both the refusal and the expected string.
        if (!r.refusal) {
            EXPECT_FALSE(refusal) << r.path << ": " << refusal->message;
            continue;
        }
        ASSERT_TRUE(refusal) << r.path;
        EXPECT_EQ(refusal->message, r.refusal);
    }
}

TEST(UpdateTree, AnUnpackedTreeMustBeTheWholeOfferedVersion) {
    // The tree's values are, in order, whether the program is there, whether it can be executed,
    // and the text of the version file. A correctly signed older package would pass the signature
    // check, so the version inside is compared with the offered one; a trailing line break is
    // ignored.
    const struct {
        const char* name;
        UnpackedTree tree;
        const char* error;  // nullptr: accepted
    } rows[] = {
        {"whole", {true, true, "0.4.1"}, nullptr},
        {"version file ends with a line break", {true, true, "0.4.1\n"}, nullptr},
        {"no program", {false, false, "0.4.1"}, "the update package holds no bin/quorvel"},
        {"program not runnable", {true, false, "0.4.1"}, "the update package's bin/quorvel is not executable"},
        {"no version file", {true, true, std::nullopt}, "the update package holds no share/quorvel/version"},
        {"an older signed package", {true, true, "0.4.0\n"}, "the update package is version 0.4.0, not the offered 0.4.1"},
        {"a pre-release of it", {true, true, "0.4.1-rc.1"}, "the update package is version 0.4.1-rc.1, not the offered 0.4.1"},
    };
    for (const auto& r : rows) {
        const auto checked = checkUnpackedTree(r.tree, "0.4.1");
        // Success is turned into the word "accepted" so that one comparison covers both outcomes
        // and a failing row prints the unexpected error text.
        EXPECT_EQ(checked ? std::string("accepted") : checked.error().message, r.error ? r.error : "accepted") << r.name;
    }
}

TEST(UpdateTree, OnlyTheTreesAnUpdateLeftBesideThePrefixCountAsLeftovers) {
    // Pins the exact spelling, because the refused names below are written out by hand and only
    // test something while they resemble real ones.
    EXPECT_EQ(previousTreeName("quorvel", 2), "quorvel.previous-2");
    const struct {
        std::string name;
        bool leftover;
    } rows[] = {
        {previousTreeName("quorvel", 1), true}, {incomingTreeStem("quorvel") + "a1B2c3", true},
        {"quorvel", false},                     {"quorvel.previous-", false},
        {"quorvel.previous-1x", false},         {"other.previous-1", false},
        {"quorvel-notes", false},               {incomingTreeStem("quorvel") + "../x", false},
        {"quorvel.previous-1/..", false},
    };
    // The part after the stem is checked too: a counter must be digits only, so "1x" and an empty
    // one fail, and a slash is refused in either kind of name, which keeps a match to a direct
    // neighbour of the prefix.
    for (const auto& r : rows) EXPECT_EQ(isLeftoverTree(r.name, "quorvel"), r.leftover) << r.name;
    EXPECT_FALSE(isLeftoverTree("x.previous-1", ""));
}

}  // namespace
}  // namespace quorvel
