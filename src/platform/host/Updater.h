// The host's update commands: check a manifest and keep a newer package in memory; install the kept package and restart.
#pragma once

#include "core/base/CommandBridge.h"
#include "core/base/SerialQueue.h"
#include "platform/host/UpdateDownload.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Pending;

struct UpdaterSettings {
    std::string runningVersion;
    /// The manifest's name for this platform ("linux-x86_64").
    std::string platform;
    /// Manifests come only from hosts under this domain (".velko.app").
    std::string hostSuffix;
    /// Base64 of the minisign public-key file; empty: this build does not update itself.
    std::string publicKey;
    /// The installation to replace; nothing when the program does not run from one.
    std::optional<std::filesystem::path> prefix;
    /// The program's arguments after its name, passed on to the new version.
    std::vector<std::string> arguments;
    std::size_t maxPackageBytes = std::size_t{256} << 20;
};

/// Starts `program` in place of this process with `arguments` (after its name); answers only when
/// that failed, with the reason.
using RestartProgram = std::function<std::string(const std::filesystem::path& program, const std::vector<std::string>& arguments)>;

/// The restart of the real program: execv.
[[nodiscard]] std::string execProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

///   Updater updater(pending, settings, log);
///   updater.fetch("https://class.velko.app/downloads/quorvel.json");   // on a worker: null or {version, notes}
///   updater.install();                                                 // only answers on failure
///
/// `fetch` may be called on several workers at once and beside `install`, but runs one check at a
/// time: a second waits until the first is done. `Pending` is the only state they share with
/// `install`.
class Updater {
public:
    Updater(Pending& pending, UpdaterSettings settings, std::function<void(std::string_view)> log);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    /// Before the first fetch.
    void setNetwork(UpdateNetwork network) { network_ = std::move(network); }
    /// Before the first install; a test sees the restart here instead of being replaced.
    void setRestart(RestartProgram restart) { restart_ = std::move(restart); }

    /// update_fetch: null when there is no newer version (or this copy does not update itself),
    /// else {version, notes}; the newer package is downloaded once and kept in `Pending`.
    [[nodiscard]] CommandResult fetch(const std::string& endpoint);
    /// update_install: verifies the kept package's signature, puts it in place of the installed
    /// program and restarts; answers only with an error.
    [[nodiscard]] CommandResult install();
    /// Called once this run has loaded the document: the version that runs works, so the trees
    /// an update left beside it are removed (on a worker of its own).
    void documentLoaded();
    /// Ends a fetch under way soon, and refuses later ones: the program is closing.
    void stop() { stopping_ = true; }

private:
    /// Why this copy does not update itself, or nothing.
    [[nodiscard]] std::optional<std::string> selfUpdateOff() const;

    Pending& pending_;
    const UpdaterSettings settings_;
    std::function<void(std::string_view)> log_;
    UpdateNetwork network_;
    RestartProgram restart_ = execProgram;
    std::atomic<bool> stopping_{false};
    /// Held for a whole check, manifest and package.
    std::mutex checking_;
    std::atomic<bool> offLogged_{false};
    std::atomic<bool> cleaned_{false};
    SerialQueue cleanup_{"quorvel-update-cleanup"};
};

}  // namespace quorvel
