// The host's update commands over real HTTPS against a local update server (run under with-update-server.sh),
// with real minisign keys and signatures, installing into temporary prefixes.
#include "QtWait.h"
#include "TestSupport.h"
#include "core/base/Base64.h"
#include "platform/files/FileCommands.h"
#include "platform/host/HostBridge.h"
#include "platform/host/HostCommands.h"
#include "platform/host/PackageInstaller.h"
#include "platform/host/Pending.h"
#include "platform/host/Updater.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSslCertificate>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

// The one name every served URL carries. It ends in the ".velko.app" suffix the updater is set up
// with, and the server's certificate has to match it, so a change here must fit both.
constexpr const char* host = "updates.velko.app";

/// Runs a program to its end; fails the test when it does not succeed.
std::string run(const QString& program, const QStringList& arguments) {
    // Output and errors share one channel, so a failure shows whatever the program printed.
    // Closing its input gives a program that asks a question an end of file instead of a wait.
    // EXPECT is used because ASSERT cannot return from a function with a result, so callers go on
    // after a failed run.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ":\n" << output.toStdString();
    return output.toStdString();
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

/// A minisign key pair made for this run, without a password.
struct SigningKey {
    fs::path secret, publicFile;
    // The folder has to exist before minisign writes the two files into it. Each pair needs a
    // folder of its own, because the file names are the same for every key.
    explicit SigningKey(const fs::path& folder) : secret(folder / "key.sec"), publicFile(folder / "key.pub") {
        fs::create_directories(folder);
        run("minisign", {"-G", "-W", "-p", q(publicFile), "-s", q(secret)});
    }
    /// The build setting's form: Base64 of the whole public-key file.
    [[nodiscard]] std::string setting() const { return encodeBase64(readText(publicFile)); }
    /// The .minisig text of `file`.
    [[nodiscard]] std::string sign(const fs::path& file, const std::string& comment = "quorvel update") const {
        // The suffix is appended, not swapped for the extension: "a.tar.gz" gives
        // "a.tar.gz.minisig". Several rows sign the same package again with another key or
        // comment, so the earlier file is removed first and a failed signing cannot return an old
        // signature.
        const fs::path out = file.string() + ".minisig";
        fs::remove(out);
        run("minisign", {"-S", "-s", q(secret), "-m", q(file), "-x", q(out), "-t", QString::fromStdString(comment)});
        return readText(out);
    }
};

/// Every entry below `root`, with what it is: a whole tree's state, to compare before and after.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keyed by relative path and sorted, so two trees at different places compare equal whatever
    // order the file system lists them in.
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        // From lstat, so a link is never described by its target. The mode holds the permission
        // bits as well as the type, which makes a lost execute bit count as a change.
        const std::string mode = std::to_string(st.st_mode);
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as a folder, and its target would go unnoticed.
        if (it->is_symlink()) entries[name] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) entries[name] = "folder " + mode;
        else entries[name] = "file " + mode + " " + readText(it->path());
    }
    return entries;
}

// Lists direct entries only, sorted because directory iteration has no fixed order and callers
// compare with literal lists.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// An installed 0.4.0 in miniature: the program and its version file.
void makePrefix(const fs::path& prefix, const std::string& version) {
    fs::create_directories(prefix / "bin");
    writeText(prefix / "bin/quorvel", "#!/bin/sh\necho quorvel " + version + "\n");
    // Sets the exact mode whatever the umask is. An install refuses a package whose bin/quorvel is
    // not executable, so packages made from this tree depend on it.
    fs::permissions(prefix / "bin/quorvel", fs::perms(0755));
    writeText(prefix / "share/quorvel/version", version);
}

struct UpdateHostFixture : ::testing::Test {
    static inline std::unique_ptr<test::TempDir> keysFolder;
    static inline std::unique_ptr<SigningKey> key, otherKey;

    // Both pairs are real and usable, but only the first one's public key goes into the updater's
    // settings. The second produces well-formed signatures that must still be refused.
    static void SetUpTestSuite() {
        keysFolder = std::make_unique<test::TempDir>();
        key = std::make_unique<SigningKey>(keysFolder->path() / "maker");
        otherKey = std::make_unique<SigningKey>(keysFolder->path() / "other");
    }
    static void TearDownTestSuite() {
        key.reset();
        otherKey.reset();
        keysFolder.reset();
    }

    const std::string port = qEnvironmentVariable("QUORVEL_TEST_UPDATE_PORT").toStdString();
    const fs::path served = qEnvironmentVariable("QUORVEL_TEST_UPDATE_DIR").toStdString();
    // Built from port, so port has to stay declared above it; prefix depends on home in the same
    // way.
    const std::string base = std::string("https://") + host + ":" + port;
    test::TempDir home;
    // One level down in "opt", because packages and trees are made directly in home. The prefix's
    // parent then holds nothing but the installation, and tests can list it to find anything an
    // install left beside it.
    const fs::path prefix = home.path() / "opt" / "quorvel";
    Pending pending;
    std::mutex mutex;
    std::vector<std::string> logged;
    std::vector<std::pair<fs::path, std::vector<std::string>>> restarts;
    UpdateNetwork network;
    // Declared after pending, mutex, logged and restarts, so it is destroyed before them; its
    // callbacks and its reference to pending reach into those members.
    std::unique_ptr<Updater> updater;

    UpdateHostFixture() {
        // This test, and nothing else, trusts the server's CA; the name it serves resolves nowhere,
        // so requests connect to 127.0.0.1 and TLS checks the certificate against the name.
        network.tls = QSslConfiguration::defaultConfiguration();
        // Replaces the CA list in this copy of the default configuration instead of adding to it.
        // The process-wide default stays as it was.
        network.tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("QUORVEL_TEST_UPDATE_CA")));
        network.connectTo = "127.0.0.1";
        makePrefix(prefix, "0.4.0");
        makeUpdater([](UpdaterSettings&) {});
    }
    // The constructor has already run by now, but a fatal failure here keeps the test body from
    // running without a server.
    void SetUp() override { ASSERT_FALSE(port.empty()) << "run under tests/update/with-update-server.sh"; }

    // Builds an updater for a running 0.4.0, letting `change` edit the settings before they are
    // moved in. Network and restart are set right after construction, before a test can fetch or
    // install.
    void makeUpdater(const std::function<void(UpdaterSettings&)>& change) {
        UpdaterSettings settings{"0.4.0", "linux-x86_64", ".velko.app", key->setting(), prefix, {"--from-test"}};
        change(settings);
        // Destroys the old updater first. Assigning the new one directly would construct it while
        // the old one still existed, with both using the same pending.
        updater.reset();
        updater = std::make_unique<Updater>(pending, std::move(settings), [this](std::string_view line) {
            std::lock_guard lock(mutex);
            logged.emplace_back(line);
        });
        updater->setNetwork(network);
        // Records the call instead of starting a program, so the test process survives an install.
        // The returned text comes back as the error of install, even though the new tree is in
        // place by then.
        updater->setRestart([this](const fs::path& program, const std::vector<std::string>& arguments) {
            restarts.emplace_back(program, arguments);
            return std::string("restarted by the test");
        });
    }

    /// Serves `name` with `bytes` under /files/.
    void serve(const std::string& name, std::string_view bytes) { writeText(served / name, bytes); }
    /// A manifest offering `version` at `packagePath` (a path on this server, or a whole address) with `signature`.
    std::string manifestFor(const std::string& version, const std::string& packagePath, const std::string& signature,
                            const std::optional<std::string>& notes = "Faster ink") {
        const std::string name = "manifest-" + version + "-" + std::to_string(++made) + ".json";
        const std::string notesEntry = notes ? R"("notes":")" + *notes + R"(",)" : "";
        serve(name, R"({"version":")" + version + R"(",)" + notesEntry + R"("pub_date":"2026-12-01T00:00:00Z","platforms":{)" +
                        R"("android":{"url":"https://x/a.apk","version":")" + version + R"("},)" + R"("linux-x86_64":{"url":")" +
                        (packagePath.starts_with("https://") ? "" : base) + packagePath + R"(","signature":")" + encodeBase64(signature) + R"("}}})");
        return base + "/files/" + name;
    }
    /// A signed package named `name`, served, and the manifest that offers it as `version`.
    std::string offer(const std::string& version, const fs::path& tarGz, const std::string& name) {
        serve(name, readText(tarGz));
        return manifestFor(version, "/files/" + name, key->sign(tarGz));
    }

    /// Everything the server received, and the byte counts of its streams.
    Json recorded() {
        const std::atomic<bool> never{false};
        auto answer = httpsGet(QUrl(QString::fromStdString(base + "/recorded")), {1 << 20, "too large", std::chrono::seconds(30), "too slow"},
                               ".velko.app", network, never);
        EXPECT_TRUE(answer) << (answer ? "" : answer.error());
        auto json = answer ? parseJson(answer->body) : std::expected<Json, std::string>(std::unexpected(std::string()));
        return json ? *json : Json::object({});
    }
    size_t requestsFor(const std::string& path) {
        const Json seen = recorded();
        size_t count = 0;
        for (const Json& r : seen.find("requests")->asArray()) count += r.find("path")->asString() == path;
        return count;
    }
    size_t requestCount() { return recorded().find("requests")->asArray().size(); }
    /// The requests made to any host but the update host.
    std::vector<std::string> requestsElsewhere() {
        std::vector<std::string> seen;
        const Json all = recorded();
        for (const Json& r : all.find("requests")->asArray())
            if (r.find("host")->asString() != std::string(host) + ":" + port) seen.push_back(r.find("host")->asString() + r.find("path")->asString());
        return seen;
    }

    /// A package of this miniature prefix as `version`, as CPack makes one (entries under "./").
    fs::path packageOf(const std::string& version, const std::string& versionFileText) {
        const fs::path tree = home.path() / ("tree-" + version + "-" + std::to_string(++made));
        makePrefix(tree, version);
        // Overwrites what makePrefix wrote, so a package can state another version in this file
        // than its program prints.
        writeText(tree / "share/quorvel/version", versionFileText);
        const fs::path out = home.path() / ("quorvel-" + std::to_string(made) + ".tar.gz");
        // Packing "." from inside the tree gives entries such as "./bin/quorvel", with no trace of
        // the temporary folder's name.
        run("tar", {"czf", q(out), "-C", q(tree), "."});
        return out;
    }
    int made = 0;
};

// Fetches by the bridge command instead of calling the updater. The answer comes through a
// callback, so this waits up to 60 seconds for it; with no answer the caller gets an error result,
// not an empty optional.
CommandResult fetchVia(HostBridge& bridge, const std::string& endpoint) {
    std::optional<CommandResult> answer;
    bridge.invoke("update_fetch", Json::object({{"endpoint", Json(endpoint)}}), [&](CommandResult r) { answer = std::move(r); });
    EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 60000));
    return answer.value_or(std::unexpected(std::string("no answer")));
}

std::string describe(const CommandResult& r) { return r ? toJsonText(*r) : "error: " + r.error(); }

TEST_F(UpdateHostFixture, ANewerVersionIsDownloadedOnceKeptAndReplacedByANewerOne) {
    const std::string endpoint = offer("0.4.1", packageOf("0.4.1", "0.4.1"), "a-0.4.1.tar.gz");
    const std::string expected = R"({"version":"0.4.1","notes":"Faster ink"})";
    for (int i = 0; i < 2; ++i) {
        const CommandResult answer = updater->fetch(endpoint);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(toJsonText(*answer), expected) << "check " << i;
    }
    // Two checks read the manifest twice but the package once: the second finds 0.4.1 already
    // pending and answers the same JSON from it.
    EXPECT_EQ(requestsFor("/files/a-0.4.1.tar.gz"), 1u) << "the second check answers from what is pending";
    EXPECT_EQ(requestsFor(endpoint.substr(base.size())), 2u);
    {
        // The block releases the lock before the next fetch, which has to replace pending.update.
        std::lock_guard lock(pending.lock);
        ASSERT_TRUE(pending.update);
        EXPECT_EQ(pending.update->version, "0.4.1");
        EXPECT_EQ(pending.update->package, readText(served / "a-0.4.1.tar.gz"));
    }
    // Nothing of it is on disk before an install.
    EXPECT_EQ(namesIn(prefix.parent_path()), std::vector<std::string>{"quorvel"});

    // A release without notes answers null notes, and replaces the pending one.
    const std::string newer = manifestFor("0.4.2", "/files/a-0.4.1.tar.gz", key->sign(packageOf("0.4.2", "0.4.2")), std::nullopt);
    // The served bytes are still the 0.4.1 package, and the signature belongs to a third file, yet
    // the fetch succeeds. Signature and packaged version are checked by install, not here. The new
    // version makes the updater download the path again, which brings its count to 2.
    const CommandResult replaced = updater->fetch(newer);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(toJsonText(*replaced), R"({"version":"0.4.2","notes":null})");
    EXPECT_EQ(requestsFor("/files/a-0.4.1.tar.gz"), 2u);
    std::lock_guard lock(pending.lock);
    EXPECT_EQ(pending.update->version, "0.4.2");
}

TEST_F(UpdateHostFixture, NoNewerVersionAnswersNullAndKeepsWhatIsPending) {
    const std::string newer = offer("0.4.1", packageOf("0.4.1", "0.4.1"), "b-0.4.1.tar.gz");
    ASSERT_TRUE(updater->fetch(newer));
    // The same version, a lower one, and a pre-release, which sorts before its release: 0.4.0-rc.1
    // is older than 0.4.0. The signature "x" is no signature at all, and goes unnoticed because
    // nothing is downloaded for these.
    for (const char* version : {"0.4.0", "0.3.9", "0.4.0-rc.1"}) {
        const CommandResult answer = updater->fetch(manifestFor(version, "/files/b-0.4.1.tar.gz", "x"));
        ASSERT_TRUE(answer) << version << ": " << answer.error();
        EXPECT_TRUE(answer->isNull()) << version;
    }
    std::lock_guard lock(pending.lock);
    ASSERT_TRUE(pending.update);
    EXPECT_EQ(pending.update->version, "0.4.1");
}

TEST_F(UpdateHostFixture, EndpointsOutsideTheMakersHttpsHostsAreRefusedWithoutARequest) {
    const std::string path = ":" + port + "/files/manifest.json";
    // The allowed suffix includes its leading dot. "updates.velko.app" ends with it;
    // "evilvelko.app" and the bare "velko.app" do not, and "velko.app.evil.example" has it only in
    // the middle. The http and ftp rows use the right name and fail on the scheme alone.
    const struct {
        std::string endpoint;
        std::string error;
    } rows[] = {
        {"http://updates.velko.app" + path, "not an update server: http://updates.velko.app" + path},
        {"https://updates.velko.example" + path, "not an update server: https://updates.velko.example" + path},
        {"https://velko.app.evil.example" + path, "not an update server: https://velko.app.evil.example" + path},
        {"https://evilvelko.app" + path, "not an update server: https://evilvelko.app" + path},
        {"https://velko.app" + path, "not an update server: https://velko.app" + path},
        {"https://127.0.0.1" + path, "not an update server: https://127.0.0.1" + path},
        {"https://[::1]" + path, "not an update server: https://[::1]" + path},
        {"ftp://updates.velko.app/quorvel.json", "not an update server: ftp://updates.velko.app/quorvel.json"},
        {"downloads/quorvel.json", "relative URL without a base"},
        // The parser's own text (Qt adds what it parsed after a semicolon).
        {"https://updates.velko.app:99999/x", "Invalid port or port number out of range"},
    };
    const size_t before = requestCount();
    for (const auto& r : rows) {
        const CommandResult answer = updater->fetch(r.endpoint);
        ASSERT_FALSE(answer) << r.endpoint << " answered " << describe(answer);
        // Cuts the parser's text at the first semicolon. Without one, find returns npos and substr
        // keeps the whole message.
        EXPECT_EQ(answer.error().substr(0, answer.error().find(';')), r.error) << r.endpoint;
    }
    EXPECT_EQ(requestCount(), before);
    // Upper case in the name is the parser's to fold: that is still the update host.
    const std::string endpoint = offer("0.4.1", packageOf("0.4.1", "0.4.1"), "c-0.4.1.tar.gz");
    // Only the host's case differs from the endpoint just offered; the path is kept as it is.
    const CommandResult folded = updater->fetch("https://UPDATES.Velko.App:" + port + endpoint.substr(base.size()));
    ASSERT_TRUE(folded) << folded.error();
    EXPECT_EQ(folded->find("version")->asString(), "0.4.1");
}

TEST_F(UpdateHostFixture, FailedDownloadsAnswerTheirReasonAndLeavePendingAsItWas) {
    const fs::path package = packageOf("0.4.1", "0.4.1");
    serve("d-0.4.1.tar.gz", readText(package));
    const std::string signature = key->sign(package);
    const struct {
        const char* name;
        std::string endpoint;
        std::string error;
    } rows[] = {
        {"package missing", manifestFor("0.4.1", "/status/404", signature), "Download request failed with status: 404"},
        {"server error", manifestFor("0.4.1", "/status/503", signature), "Download request failed with status: 503"},
        {"redirect to http", manifestFor("0.4.1", "/redirect-http/d-0.4.1.tar.gz", signature),
         "the update server sent the request to an address that is not https: http://updates.velko.app:" + port + "/files/d-0.4.1.tar.gz"},
        {"manifest missing", base + "/files/no-such-manifest.json", "Manifest request failed with status: 404"},
        {"manifest redirected to http", base + "/redirect-http/quorvel.json",
         "the update server sent the request to an address that is not https: http://updates.velko.app:" + port + "/files/quorvel.json"},
        // Every address and redirect stays on the update host, not only the first.
        {"manifest redirected to another host", base + "/redirect-to/evil.example/quorvel.json",
         "the update server sent the request to another host: https://evil.example:" + port + "/files/quorvel.json"},
        {"manifest redirected to a look-alike", base + "/redirect-to/velko.app.evil.example/quorvel.json",
         "the update server sent the request to another host: https://velko.app.evil.example:" + port + "/files/quorvel.json"},
        {"manifest redirected to an address", base + "/redirect-to/127.0.0.1/quorvel.json",
         "the update server sent the request to another host: https://127.0.0.1:" + port + "/files/quorvel.json"},
        {"package on another host", manifestFor("0.4.1", "https://evil.example:" + port + "/files/d-0.4.1.tar.gz", signature),
         "the update package is not on an update server: https://evil.example:" + port + "/files/d-0.4.1.tar.gz"},
        {"package on the bare domain", manifestFor("0.4.1", "https://velko.app:" + port + "/files/d-0.4.1.tar.gz", signature),
         "the update package is not on an update server: https://velko.app:" + port + "/files/d-0.4.1.tar.gz"},
        {"package redirected to another host", manifestFor("0.4.1", "/redirect-to/evil.example/d-0.4.1.tar.gz", signature),
         "the update server sent the request to another host: https://evil.example:" + port + "/files/d-0.4.1.tar.gz"},
    };
    for (const auto& r : rows) {
        const CommandResult answer = updater->fetch(r.endpoint);
        ASSERT_FALSE(answer) << r.name << " answered " << describe(answer);
        EXPECT_EQ(answer.error(), r.error) << r.name;
        std::lock_guard lock(pending.lock);
        EXPECT_FALSE(pending.update) << r.name;
    }
    EXPECT_EQ(requestsElsewhere(), std::vector<std::string>{});
    // An https redirect on the update host is followed.
    const CommandResult followed = updater->fetch(manifestFor("0.4.1", "/redirect/d-0.4.1.tar.gz", signature));
    ASSERT_TRUE(followed) << followed.error();
    std::lock_guard lock(pending.lock);
    EXPECT_EQ(pending.update->package, readText(package));
}

TEST_F(UpdateHostFixture, APackageOver256MBIsRefusedWhileItComes) {
    // A valid signature of a small package. It plays no part in the result, since the size limit
    // ends the download before there is a whole package to check.
    const std::string signature = key->sign(packageOf("0.4.1", "0.4.1"));
    const struct {
        const char* path;
        size_t sentAtMost;  // bytes the server got rid of before the client went
    } rows[] = {
        // A stream without a length: the client stops at the limit; the kernel's buffers hold a few MB more.
        {"/endless", (256u << 20) + (64u << 20)},
        // An announced length over the limit: refused before the body is read.
        {"/announced-huge", 64u << 20},
    };
    for (const auto& r : rows) {
        const CommandResult answer = updater->fetch(manifestFor("0.4.1", r.path, signature));
        ASSERT_FALSE(answer) << r.path;
        EXPECT_EQ(answer.error(), "the update package is larger than 256 MB") << r.path;
    }
    Json streams;
    // The server may finish its record of a stream after the client has given up, so this polls
    // until both are there. find points into the temporary that recorded() returns, hence the copy
    // into streams within the same expression.
    ASSERT_TRUE(test::waitUntil([&] { return (streams = *recorded().find("streams")).asArray().size() == 2; }, 30000));
    for (const Json& s : streams.asArray()) {
        const std::string path = s.find("path")->asString();
        const size_t sent = static_cast<size_t>(s.find("sent")->asNumber());
        // Streams are matched to rows by path, so the order in which the server recorded them does
        // not matter.
        for (const auto& r : rows)
            if (path == r.path) {
                // The first bound is 256 + 64 = 320 MB, the second 64 MB. The server counts what
                // it handed to the kernel, which can be more than the client read.
                EXPECT_LE(sent, r.sentAtMost) << path;
            }
        std::printf("[ measured ] %s: the server sent %zu MB before the client went\n", path.c_str(), sent >> 20);
    }
    std::lock_guard lock(pending.lock);
    EXPECT_FALSE(pending.update);
}

TEST_F(UpdateHostFixture, AManifestOrPackageThatTricklesEndsAtItsOverallLimit) {
    // A byte every half second never stalls; only the overall limit ends it.
    network.manifestLimit = std::chrono::seconds(2);
    network.packageLimit = std::chrono::milliseconds(2500);
    makeUpdater([](UpdaterSettings&) {});
    const std::string signature = key->sign(packageOf("0.4.1", "0.4.1"));
    const struct {
        const char* name;
        std::string endpoint;
        std::string error;
    } rows[] = {
        {"manifest", base + "/trickle", "the update manifest did not arrive within 2 s"},
        {"package", manifestFor("0.4.1", "/trickle", signature), "the update package did not arrive within 2500 ms"},
    };
    for (const auto& r : rows) {
        // Without a limit the trickle would go on for minutes: the test stops it after 20 s instead.
        std::atomic<bool> answered{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!answered) updater->stop();
        });
        const CommandResult answer = updater->fetch(r.endpoint);
        answered = true;
        watchdog.join();
        ASSERT_FALSE(answer) << r.name << " answered " << describe(answer);
        EXPECT_EQ(answer.error(), r.error) << r.name;
        std::lock_guard lock(pending.lock);
        EXPECT_FALSE(pending.update) << r.name;
    }
}

/// The host's commands on a bridge, as the program installs them.
struct BridgeHost {
    explicit BridgeHost(Updater& updater) {
        folders.appDataBase = data.path();
        folders.bundleIdentifier = "app.quorvel.test";
        installHostCommands(bridge, files, updater, {});
    }
    test::TempDir data;
    HostFolders folders;
    BoardKeyKeeper keys{std::make_shared<MemoryCredentialStore>(), data.path() / "board-key", {}};
    FileCommands files{folders, keys, [](std::string_view) {}};
    HostBridge bridge;
};

TEST_F(UpdateHostFixture, ChecksAskedWhileOneRunsGetItsAnswer) {
    const std::string endpoint = offer("0.4.1", packageOf("0.4.1", "0.4.1"), "f-0.4.1.tar.gz");
    // The manifest takes a second, so that all the asks come while the first check runs.
    const std::string slow = base + "/slow/" + endpoint.substr((base + "/files/").size());
    BridgeHost onBridge(*updater);
    // Manifest names repeat from test to test on the one server.
    const size_t before = requestsFor(endpoint.substr(base.size()));
    std::vector<std::string> answers, otherAnswer;
    for (int i = 0; i < 3; ++i)
        onBridge.bridge.invoke("update_fetch", Json::object({{"endpoint", Json(slow)}}), [&](CommandResult r) { answers.push_back(describe(r)); });
    // Another address is another question: it is asked after, not joined.
    onBridge.bridge.invoke("update_fetch", Json::object({{"endpoint", Json(endpoint)}}),
                           [&](CommandResult r) { otherAnswer.push_back(describe(r)); });
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 3 && otherAnswer.size() == 1; }, 60000));
    const std::string expected = R"({"version":"0.4.1","notes":"Faster ink"})";
    EXPECT_EQ(answers, std::vector<std::string>(3, expected));
    EXPECT_EQ(otherAnswer, std::vector<std::string>{expected});
    EXPECT_EQ(requestsFor(slow.substr(base.size())), 1u) << "one check for the three asks";
    EXPECT_EQ(requestsFor(endpoint.substr(base.size())), before + 1);
    EXPECT_EQ(requestsFor("/files/f-0.4.1.tar.gz"), 1u) << "the second check finds the version pending";
    // Once answered, the next ask is a check of its own.
    const CommandResult again = fetchVia(onBridge.bridge, slow);
    EXPECT_EQ(describe(again), expected);
    EXPECT_EQ(requestsFor(slow.substr(base.size())), 2u);
}

TEST_F(UpdateHostFixture, CopiesThatDoNotUpdateThemselvesAnswerNullAndSaySoOnce) {
    // A valid, newer, signed offer: the null answers below come from the changed settings, not
    // from the manifest.
    const std::string endpoint = offer("0.4.1", packageOf("0.4.1", "0.4.1"), "e-0.4.1.tar.gz");
    const struct {
        const char* name;
        std::function<void(UpdaterSettings&)> change;
        std::string log;
    } rows[] = {
        {"no updater key", [](UpdaterSettings& s) { s.publicKey.clear(); }, "updates are off: this build has no updater key"},
        {"a key that is no key", [](UpdaterSettings& s) { s.publicKey = "AAAA"; }, "updates are off: the update key is not a minisign public key"},
        {"a system package", [](UpdaterSettings& s) { s.prefix = "/usr"; }, "updates come from the package manager for /usr"},
        {"not an installation", [](UpdaterSettings& s) { s.prefix.reset(); },
         "updates are off: this copy does not run from an installation (bin/quorvel beside share/quorvel)"},
    };
    for (const auto& r : rows) {
        // Cleared before the updater is made, so a line logged during construction would count
        // too.
        logged.clear();
        makeUpdater(r.change);
        const size_t before = requestCount();
        for (int i = 0; i < 2; ++i) {
            const CommandResult answer = updater->fetch(endpoint);
            ASSERT_TRUE(answer) << r.name << ": " << answer.error();
            EXPECT_TRUE(answer->isNull()) << r.name;
        }
        // Two checks, exactly one line: the reason is logged once per updater, not per check, and
        // nothing else is logged.
        EXPECT_EQ(logged, std::vector<std::string>{r.log}) << r.name;
        EXPECT_EQ(requestCount(), before) << r.name;
    }
}

TEST_F(UpdateHostFixture, InstallRefusalsLeaveTheDiskAsItWas) {
    const std::string sh = "#!/bin/sh\n";
    auto tarOf = [&](const std::vector<std::string>& entries) {
        const fs::path out = home.path() / ("hostile-" + std::to_string(++made) + ".tar.gz");
        QStringList args{QString::fromStdString(std::string(QUORVEL_UPDATE_TEST_DIR) + "/make_package.py"), q(out)};
        for (const auto& e : entries) args << QString::fromStdString(e);
        run("python3", args);
        return out;
    };
    const std::vector<std::string> whole = {"dir:bin", "file:bin/quorvel:0755:" + sh, "dir:share", "dir:share/quorvel",
                                            "file:share/quorvel/version:0644:0.4.1"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> entries = whole;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return tarOf(entries);
    };
    const fs::path good = with({});
    // A whole tree, signed by the maker, whose version file says what it is.
    const fs::path older = tarOf({"dir:bin", "file:bin/quorvel:0755:" + sh, "file:share/quorvel/version:0644:0.4.0\n"});
    struct Row {
        const char* name;
        fs::path package;
        std::function<std::string(const fs::path&)> signature;
        std::string error;
    };
    auto signedByMaker = [&](const fs::path& p) { return key->sign(p); };
    const Row rows[] = {
        {"signature of another package", good, [&](const fs::path&) { return key->sign(with({"file:extra:0644:x"})); },
         "the update's signature does not match the package"},
        {"signed with another key", good, [&](const fs::path& p) { return otherKey->sign(p); }, "the update is signed with another key"},
        {"trusted comment changed", good,
         [&](const fs::path& p) {
             std::string s = key->sign(p, "quorvel 0.4.1");
             return s.replace(s.find("quorvel 0.4.1"), 13, "quorvel 9.9.9");
         },
         "the update's trusted comment was changed"},
        {"an older version offered as new", older, signedByMaker,
         "the update package is version 0.4.0, not the offered 0.4.1"},
        {"absolute entry", with({"file:/tmp/quorvel-planted:0644:x"}), signedByMaker,
         "the update package has an entry outside its folder: /tmp/quorvel-planted"},
        {"climbing entry", with({"file:bin/../../planted:0644:x"}), signedByMaker,
         "the update package has an entry outside its folder: bin/../../planted"},
        {"link leading out", with({"link:share/out:../../../etc"}), signedByMaker,
         "the update package has a link leading out of its folder: share/out"},
        {"link out through another link", with({"link:here:.", "link:share/out:../here/.."}), signedByMaker,
         "the update package has a link leading out of its folder: share/out"},
        {"absolute link", with({"link:bin/sh:/bin/sh"}), signedByMaker, "the update package has a link leading out of its folder: bin/sh"},
        {"hard link", with({"hardlink:bin/passwd:/etc/passwd"}), signedByMaker, "the update package has a hard link: bin/passwd"},
        {"fifo", with({"fifo:share/pipe"}), signedByMaker,
         "the update package has an entry that is neither a file, a folder nor a link: share/pipe"},
        {"program missing", tarOf({"dir:share", "file:share/quorvel/version:0644:0.4.1"}), signedByMaker,
         "the update package holds no bin/quorvel"},
        {"program not executable", tarOf({"file:bin/quorvel:0644:" + sh, "file:share/quorvel/version:0644:0.4.1"}), signedByMaker,
         "the update package's bin/quorvel is not executable"},
        {"not a tar.gz", keysFolder->path() / "maker" / "key.pub", signedByMaker, "the update package is not a readable tar.gz archive: "},
        // Refused while written: each names its own entry, then what libarchive says.
        {"a file through a link", with({"link:share/docs:quorvel", "file:share/docs/planted:0644:x"}), signedByMaker,
         "could not unpack share/docs/planted: Cannot extract through symlink share/docs/planted"},
        {"a 300-character name", with({"file:share/" + std::string(294, 'n') + ":0644:x"}), signedByMaker,
         "could not unpack share/" + std::string(294, 'n') + ": "},
        {"a folder replaced by a file", with({"dir:share/docs", "file:share/docs/a:0644:x", "file:share/docs:0644:x"}), signedByMaker,
         "could not unpack share/docs: Can't replace existing directory with non-directory"},
    };
    const auto before = snapshot(prefix);
    const auto beside = namesIn(prefix.parent_path());
    for (const auto& r : rows) {
        {
            std::lock_guard lock(pending.lock);
            pending.update = PendingUpdate{"0.4.1", std::nullopt, readText(r.package), r.signature(r.package)};
        }
        const CommandResult answer = updater->install();
        ASSERT_FALSE(answer) << r.name;
        // A text ending in ": " is followed by the library's own words.
        if (r.error.ends_with(": ")) {
            EXPECT_TRUE(answer.error().starts_with(r.error)) << r.name << ": " << answer.error();
        } else {
            EXPECT_EQ(answer.error(), r.error) << r.name;
        }
        EXPECT_EQ(snapshot(prefix), before) << r.name;
        EXPECT_EQ(namesIn(prefix.parent_path()), beside) << r.name;
        EXPECT_FALSE(fs::exists("/tmp/quorvel-planted")) << r.name;
        EXPECT_FALSE(fs::exists(home.path() / "opt" / "planted")) << r.name;
        EXPECT_EQ(updater->install().error(), "no update downloaded") << r.name << ": a failed install leaves nothing pending";
    }
    EXPECT_TRUE(restarts.empty());
}

TEST_F(UpdateHostFixture, InstallWithNothingDownloadedSaysSo) {
    EXPECT_EQ(updater->install().error(), "no update downloaded");
    EXPECT_TRUE(restarts.empty());
}

/// The real program: a 0.4.1 package made from an installed 0.4.0 replaces that installation through
/// the bridge, the new program is started with the same arguments, and the next start removes the old tree.
TEST_F(UpdateHostFixture, ARealPackageReplacesARealInstallation) {
    // Removes the miniature the constructor made, so that the tree holds only what the build
    // installs.
    fs::remove_all(prefix);
    run("cmake", {"--install", QUORVEL_UPDATE_TEST_BUILD, "--prefix", q(prefix)});
    const fs::path tree = home.path() / "quorvel-0.4.1";
    // Copies links as links. Following them would put files where the installation has links, and
    // the package would no longer be shaped like a real one.
    fs::copy(prefix, tree, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    writeText(tree / "share/quorvel/version", "0.4.1");
    const fs::path package = home.path() / "quorvel-0.4.1-linux-x86_64.tar.gz";
    run("tar", {"czf", q(package), "-C", q(tree), "."});
    // Both states are taken before the install, because afterwards prefix holds the new tree and
    // the old one has moved.
    const auto oldTree = snapshot(prefix);
    const auto newTree = snapshot(tree);

    // Registering the host commands also takes the file commands, so they get a temporary data
    // folder. The test itself invokes only the two update commands.
    test::TempDir data;
    HostFolders folders;
    folders.appDataBase = data.path();
    folders.bundleIdentifier = "app.quorvel.test";
    BoardKeyKeeper keys(std::make_shared<MemoryCredentialStore>(), data.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    HostBridge bridge;
    installHostCommands(bridge, files, *updater, {});

    const CommandResult fetched = fetchVia(bridge, offer("0.4.1", package, "quorvel-0.4.1-linux-x86_64.tar.gz"));
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(toJsonText(*fetched), R"({"version":"0.4.1","notes":"Faster ink"})");
    std::optional<CommandResult> installed;
    bridge.invoke("update_install", Json::object({}), [&](CommandResult r) { installed = std::move(r); });
    ASSERT_TRUE(test::waitUntil([&] { return installed.has_value(); }, 60000));
    // The text of the test's restart callback, so reaching it means the install got as far as the
    // restart. The checks below look at what it did before that.
    EXPECT_EQ(installed->error(), "restarted by the test");

    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].first, prefix / "bin" / "quorvel");
    EXPECT_EQ(restarts[0].second, std::vector<std::string>{"--from-test"});
    EXPECT_EQ(readText(prefix / "share/quorvel/version"), "0.4.1");
    // Modes too: the new tree is the package's, not reshaped by this process's umask.
    EXPECT_TRUE(snapshot(prefix) == newTree);
    // The replaced installation is kept under this name beside the new one, complete with its
    // modes, until a later start removes it.
    const fs::path aside = prefix.parent_path() / "quorvel.previous-1";
    EXPECT_EQ(snapshot(aside), oldTree);
    EXPECT_EQ(namesIn(prefix.parent_path()), (std::vector<std::string>{"quorvel", "quorvel.previous-1"}));
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& l) { return l.starts_with("updated to 0.4.1"); }));

    // The next start: once the document has loaded, the old tree goes, and nothing else beside it.
    fs::create_directories(prefix.parent_path() / "quorvel-notes");
    Pending fresh;
    // Stands in for the restarted program: it has its own empty pending, runs as 0.4.1, and
    // derives its prefix from the program's folder.
    Updater next(fresh, {"0.4.1", "linux-x86_64", ".velko.app", key->setting(), installPrefixOf(prefix / "bin"), {}}, {});
    next.documentLoaded();
    // The removal may still be running when documentLoaded returns, so the test waits for it.
    // "quorvel-notes" must survive: sharing the beginning of the name does not make a folder an
    // old tree.
    ASSERT_TRUE(test::waitUntil([&] { return !fs::exists(aside); }));
    EXPECT_EQ(namesIn(prefix.parent_path()), (std::vector<std::string>{"quorvel", "quorvel-notes"}));
    EXPECT_EQ(readText(prefix / "share/quorvel/version"), "0.4.1");
}

}  // namespace
}  // namespace quorvel
