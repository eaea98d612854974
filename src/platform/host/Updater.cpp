// The host's update commands.
#include "platform/host/Updater.h"

#include "core/update/Minisign.h"
#include "core/update/UpdateManifest.h"
#include "platform/host/PackageInstaller.h"
#include "platform/host/Pending.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quorvel {
namespace {

/// A manifest is a few lines of JSON; anything much larger is not one.
constexpr std::size_t maxManifestBytes = std::size_t{1} << 20;

// The notes key is present even when the release has none, so both ways fetch can answer with an
// update have the same shape.
Json metadata(const std::string& version, const std::optional<std::string>& notes) {
    return Json::object({{"version", Json(version)}, {"notes", notes ? Json(*notes) : Json()}});
}

bool success(int status) { return status >= 200 && status < 300; }

}  // namespace

std::string execProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside texts, so texts must be complete before this loop:
    // a later insertion could move the strings and leave argv dangling.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails, since on success the process image is replaced and no
    // destructor of this program runs.
    return "could not start " + program.string() + ": " + std::strerror(errno);
}

Updater::Updater(Pending& pending, UpdaterSettings settings, std::function<void(std::string_view)> log)
    : pending_(pending), settings_(std::move(settings)), log_(std::move(log)) {}

Updater::~Updater() = default;

// The tests run from the build's key to the installation, and the first that fails gives the
// reason. An empty answer guarantees a readable key and a set prefix; install and documentLoaded
// rely on that when they dereference the prefix.
std::optional<std::string> Updater::selfUpdateOff() const {
    if (settings_.publicKey.empty()) return "updates are off: this build has no updater key";
    if (auto key = readMinisignKey(settings_.publicKey); !key) return "updates are off: " + key.error().message;
    if (!settings_.prefix) return "updates are off: this copy does not run from an installation (bin/quorvel beside share/quorvel)";
    return selfUpdateRefusal(*settings_.prefix);
}

CommandResult Updater::fetch(const std::string& endpoint) {
    const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
    if (!url.isValid()) return std::unexpected(url.errorString().toStdString());
    if (url.isRelative()) return std::unexpected(std::string("relative URL without a base"));
    // The name as the parser normalises it: lower case, international names in their ASCII form.
    if (!isUpdateUrl(url, settings_.hostSuffix)) return std::unexpected("not an update server: " + endpoint);
    if (auto off = selfUpdateOff()) {
        if (!offLogged_.exchange(true) && log_) log_(*off);
        return Json();
    }
    // Callers that do not share the bridge's joined asks still never run two checks at once.
    std::lock_guard checking(checking_);
    if (stopping_) return std::unexpected(std::string("the program is closing"));

    const HttpsLimits manifestLimits{maxManifestBytes, "the update manifest is larger than 1 MB", network_.manifestLimit,
                                     "the update manifest did not arrive within " + spokenDuration(network_.manifestLimit)};
    auto manifest = httpsGet(url, manifestLimits, settings_.hostSuffix, network_, stopping_);
    if (!manifest) return std::unexpected(manifest.error());
    if (!success(manifest->status)) return std::unexpected("Manifest request failed with status: " + std::to_string(manifest->status));
    auto offer = readUpdateManifest(manifest->body, settings_.platform, settings_.runningVersion);
    if (!offer) return std::unexpected(offer.error().message);
    if (!*offer) return Json();
    Release& release = **offer;
    {
        std::lock_guard lock(pending_.lock);
        if (pending_.update && pending_.update->version == release.version) return metadata(pending_.update->version, pending_.update->notes);
    }

    const QUrl address(QString::fromStdString(release.url), QUrl::StrictMode);
    if (!address.isValid()) return std::unexpected("the update package's address is not a URL: " + address.errorString().toStdString());
    if (!isUpdateUrl(address, settings_.hostSuffix)) return std::unexpected("the update package is not on an update server: " + release.url);
    const HttpsLimits packageLimits{settings_.maxPackageBytes,
                                    "the update package is larger than " + std::to_string(settings_.maxPackageBytes >> 20) + " MB",
                                    network_.packageLimit, "the update package did not arrive within " + spokenDuration(network_.packageLimit)};
    auto package = httpsGet(address, packageLimits, settings_.hostSuffix, network_, stopping_);
    if (!package) return std::unexpected(package.error());
    if (!success(package->status)) return std::unexpected("Download request failed with status: " + std::to_string(package->status));

    Json answer = metadata(release.version, release.notes);
    PendingUpdate next{std::move(release.version), std::move(release.notes), std::move(package->body), std::move(release.signature)};
    {
        std::lock_guard lock(pending_.lock);
        pending_.update = std::move(next);
    }
    return answer;
}

CommandResult Updater::install() {
    std::optional<PendingUpdate> taken;
    {
        std::lock_guard lock(pending_.lock);
        // The swap takes the package and empties the shared slot in one step under the lock. A
        // second install then finds nothing to do, and a fetch can store a newer package
        // meanwhile. After a failure below the package is gone, so it must be fetched again.
        taken.swap(pending_.update);
    }
    if (!taken) return std::unexpected(std::string("no update downloaded"));
    // Repeated here because install can be called without a fetch, and the prefix is dereferenced
    // below.
    if (auto off = selfUpdateOff()) return std::unexpected(*off);
    auto key = readMinisignKey(settings_.publicKey);
    if (!key) return std::unexpected(key.error().message);
    // Nothing of the package touches the disk before its signature holds.
    if (auto signedBy = verifyMinisign(*key, taken->package, taken->signature); !signedBy) return std::unexpected(signedBy.error().message);
    auto aside = installPackage(*settings_.prefix, taken->package, taken->version);
    if (!aside) return std::unexpected(aside.error().message);
    if (log_) log_("updated to " + taken->version + "; the version before waits in " + aside->string() + " until this one has started");
    taken.reset();
    // The path now leads into the new tree, as the swap is done. If the restart returns, its text
    // becomes the error: the old program keeps running although the new version is already
    // installed.
    return std::unexpected(restart_(*settings_.prefix / "bin" / "quorvel", settings_.arguments));
}

void Updater::documentLoaded() {
    // A copy that does not update itself returns before the flag is touched; otherwise only the
    // first call posts the removal. The job captures its own copy of the prefix and uses nothing
    // of this object.
    if (selfUpdateOff() || cleaned_.exchange(true)) return;
    cleanup_.post([prefix = *settings_.prefix] { removeLeftoverTrees(prefix); });
}

}  // namespace quorvel
