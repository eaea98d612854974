// The board key beside the document.
#include "platform/files/BoardKeyKeeper.h"

#include "platform/files/DurableFile.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <variant>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

// The two things a save can ask of the worker. Both replace the same single pending wish, so a
// forget also cancels a keep not yet begun.
struct KeepKey {
    std::string key;
};
struct ForgetKey {};
using Wish = std::variant<KeepKey, ForgetKey>;

// The longest the destructor waits for a wish to finish before it leaves the worker behind.
constexpr auto kCloseGrace = std::chrono::seconds(3);

}  // namespace

KeyPlace placeForKey(KeyringAccess access, bool teacherAsked, bool dismissedThisRun) {
    switch (access) {
        case KeyringAccess::Open: return KeyPlace::Keyring;
        case KeyringAccess::Absent: return KeyPlace::File;
        case KeyringAccess::NoDefault:
        case KeyringAccess::Locked: return teacherAsked && !dismissedThisRun ? KeyPlace::AskFirst : KeyPlace::FileUntilOpen;
    }
    return KeyPlace::File;
}

struct BoardKeyKeeper::State {
    std::shared_ptr<CredentialStore> store;
    fs::path keyFile;
    Log log;

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool closing = false;
    bool readAsked = false;
    bool readDone = false;
    /// The store could give the key only through a prompt: the read waits until it opens.
    bool readDeferred = false;
    std::optional<std::string> readError;
    /// What the last save asked for, known without asking the store.
    std::optional<std::optional<std::string>> latest;
    std::optional<Wish> wish;
    bool recheckAsked = false;
    bool promptAsked = false;
    bool busy = false;     ///< carrying out a wish
    bool reading = false;  ///< asking for the key at start

    /// Changes what the worker is asked to do, then wakes it.
    template <class Change>
    void tell(Change change) {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }

    // Worker thread only.
    /// What the store (or file) is known to hold; nothing while unknown.
    std::optional<std::optional<std::string>> stored;
    /// Where `stored` is: the key file rather than the keyring.
    bool storedInFile = false;
    /// A removal waits for the keyring to open: it may still hold the key of an earlier link.
    bool keyringStale = false;
    bool promptDismissed = false;
    std::string lastFileReason;
    std::string lastRefusal;

    /// Under the lock: the first who needs the stored key sets the thread asking.
    void askForRead() {
        if (readAsked) return;
        readAsked = true;
        changed.notify_all();
    }

    bool readWanted() const { return readAsked && !readDone && !latest; }
    bool idle() const { return !busy && !wish && !recheckAsked && !promptAsked && !(readWanted() && !readDeferred); }

    void say(const std::string& message) const {
        if (log) log(message);
    }

    std::optional<std::string> readKeyFile() {
        if (keyFile.empty()) return std::nullopt;
        std::error_code ec;
        // The link itself is looked at, not its target, so a dangling link counts as present; the
        // read below then refuses it, and the refusal is logged instead of passing as "no key".
        if (!fs::exists(fs::symlink_status(keyFile, ec))) return std::nullopt;
        auto text = readWholeFile(keyFile, false);
        if (!text) {
            say("board key file: " + text.error());
            return std::nullopt;
        }
        return *text;
    }

    void removeKeyFile() {
        if (keyFile.empty()) return;
        std::error_code ec;
        // Removing a missing file returns false without an error, so the folder is flushed only
        // when an entry really went.
        if (fs::remove(keyFile, ec)) syncFolder(keyFile.parent_path());
        if (ec) say("could not remove the board key file " + keyFile.string() + ": " + ec.message());
    }

    static std::string whyTheFile(KeyringAccess access) {
        switch (access) {
            case KeyringAccess::NoDefault: return "the keyring has no default collection and the board asks for no keyring password by itself";
            case KeyringAccess::Locked: return "the keyring is locked and the board asks for no keyring password by itself";
            default: return "this machine has no keyring (Secret Service)";
        }
    }

    bool writeKeyFile(const std::string& key, KeyringAccess access) {
        if (keyFile.empty()) {
            say("could not keep the board key: no keyring and no application-data folder");
            return false;
        }
        std::error_code ec;
        fs::create_directories(keyFile.parent_path(), ec);
        if (auto written = replaceFileDurably(keyFile, key, S_IRUSR | S_IWUSR); !written) {
            say("could not keep the board key: " + written.error());
            return false;
        }
        const std::string reason = whyTheFile(access);
        if (reason != lastFileReason) {
            lastFileReason = reason;
            say("warning: " + reason + ", so the board key is kept in " + keyFile.string() + ", readable by this user only" +
                (access == KeyringAccess::Absent ? "" : ", until the keyring can take it without a prompt"));
        }
        return true;
    }

    /// The store's state; a prompt first when the teacher's action allows one.
    KeyringAccess probe(bool teacherAsked) {
        KeyringAccess access = store->access();
        if (placeForKey(access, teacherAsked, promptDismissed) != KeyPlace::AskFirst) return access;
        auto opened = store->askToOpen();
        if (!opened || !*opened) {
            promptDismissed = true;
            say(opened ? std::string("the keyring prompt was dismissed; the board asks no more in this run")
                       : "keyring prompt: " + opened.error());
        }
        return store->access();
    }

    void moveIntoKeyring(const std::string& key) {
        if (auto written = store->write(key); !written) {
            say("credential store: " + written.error());
            return;
        }
        removeKeyFile();
        storedInFile = false;
        say("the board key moved from " + keyFile.string() + " into the keyring");
    }

    /// The key stored at start, or nothing while only a prompt could tell it; a key left in the
    /// file moves into the store once it is open.
    std::optional<std::expected<std::optional<std::string>, std::string>> readStored(KeyringAccess access) {
        const KeyPlace place = placeForKey(access, false, promptDismissed);
        if (auto fromFile = readKeyFile()) {
            storedInFile = true;
            if (place == KeyPlace::Keyring) moveIntoKeyring(*fromFile);
            return std::optional<std::string>(fromFile);
        }
        storedInFile = false;
        if (place == KeyPlace::File) return std::optional<std::string>();
        if (place == KeyPlace::FileUntilOpen) return std::nullopt;
        return store->read();
    }

    void apply(const Wish& w, KeyringAccess access) {
        const bool toFile = placeForKey(access, false, promptDismissed) != KeyPlace::Keyring;
        if (const auto* keep = std::get_if<KeepKey>(&w)) {
            if (stored && *stored == keep->key && storedInFile == toFile) return;
            if (toFile) {
                if (writeKeyFile(keep->key, access)) {
                    stored = keep->key;
                    storedInFile = true;
                }
                return;
            }
            if (auto written = store->write(keep->key); !written) {
                // An open keyring that refuses: the key stays in memory and the next save tries again.
                stored.reset();
                // Every save tries again; the console hears of a refusal once, not at every save.
                if (written.error() != lastRefusal)
                    say("credential store: " + written.error() + " (the board key is kept in memory and stored at the next save)");
                lastRefusal = written.error();
                return;
            }
            stored = keep->key;
            storedInFile = false;
            keyringStale = false;
            lastRefusal.clear();
            std::error_code ec;
            if (fs::exists(fs::symlink_status(keyFile, ec))) {
                removeKeyFile();
                say("the board key moved from " + keyFile.string() + " into the keyring");
            }
            return;
        }
        if (stored && !stored->has_value() && !(keyringStale && !toFile)) return;
        removeKeyFile();
        if (!toFile) {
            if (auto removed = store->remove(); !removed) {
                stored.reset();
                say("credential store: " + removed.error());
                return;
            }
            keyringStale = false;
        } else if (access != KeyringAccess::Absent) {
            keyringStale = true;
        }
        stored = std::optional<std::string>();
    }

    /// Whether a save without a key finds anything waiting for the store.
    bool waitsForKeyring() const { return keyringStale || (storedInFile && stored && stored->has_value()); }

    /// One turn of the worker, without the lock.
    void work(const std::optional<Wish>& w, bool read, bool recheck, bool teacherAsked);
};

void BoardKeyKeeper::State::work(const std::optional<Wish>& w, bool read, bool recheck, bool teacherAsked) {
    // A key already in the keyring needs no word with the store.
    if (!read && !teacherAsked) {
        const auto* keep = w ? std::get_if<KeepKey>(&*w) : nullptr;
        if (keep && stored && *stored == keep->key && !storedInFile) return;
        if (w && !keep && stored && !stored->has_value() && !keyringStale) return;
        if (!w && recheck && !waitsForKeyring()) return;
    }
    const KeyringAccess access = probe(teacherAsked);
    if (read) {
        auto answer = readStored(access);
        std::lock_guard lock(mutex);
        if (!answer) {
            if (!readDeferred)
                say("board key: " + whyTheFile(access) + "; the key is read once the keyring opens");
            readDeferred = true;
        } else {
            readDone = true;
            readDeferred = false;
            if (*answer) {
                if (!stored) stored = **answer;
                if (!latest) latest = **answer;
            } else {
                readError = answer->error();
                say("credential store: " + answer->error());
            }
        }
    }
    if (w) apply(*w, access);
    else if (waitsForKeyring() && placeForKey(access, false, promptDismissed) == KeyPlace::Keyring)
        apply(stored && stored->has_value() ? Wish(KeepKey{**stored}) : Wish(ForgetKey{}), access);
}

BoardKeyKeeper::BoardKeyKeeper(std::shared_ptr<CredentialStore> store, fs::path keyFile, Log log)
    : state_(std::make_shared<State>()) {
    state_->store = std::move(store);
    state_->keyFile = std::move(keyFile);
    state_->log = std::move(log);
    // Started last, when the fields are filled in. The lambda holds its own reference to the state
    // and never touches the keeper itself.
    worker_ = std::thread([state = state_] { run(state); });
}

BoardKeyKeeper::~BoardKeyKeeper() {
    std::unique_lock lock(state_->mutex);
    // A key being stored is worth a short wait; a first read still under way is not.
    state_->changed.wait_for(lock, kCloseGrace, [&] { return !state_->busy && !state_->wish; });
    // Taken under the same lock that sets `stop`: an idle worker can begin nothing more, so the
    // join is short.
    const bool idle = !state_->busy && !state_->reading;
    state_->stop = true;
    lock.unlock();
    state_->changed.notify_all();
    // A store that never answers must not keep the program from ending; the thread owns its state.
    if (idle) worker_.join();
    else worker_.detach();
}

void BoardKeyKeeper::run(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stop || !state->idle(); });
        if (state->stop) return;
        if (state->readAsked && !state->readDone && state->latest) state->readDone = true;  // a save already said what the key is
        std::optional<Wish> w = std::move(state->wish);
        state->wish.reset();
        const bool read = state->readWanted();
        const bool recheck = std::exchange(state->recheckAsked, false);
        const bool teacherAsked = std::exchange(state->promptAsked, false);
        state->busy = w || recheck || teacherAsked;
        state->reading = read;
        lock.unlock();
        state->work(w, read, recheck, teacherAsked);
        lock.lock();
        state->busy = false;
        state->reading = false;
        state->changed.notify_all();
    }
}

BoardKeyKeeper::Lookup BoardKeyKeeper::storedKey(std::chrono::milliseconds budget) {
    std::unique_lock lock(state_->mutex);
    state_->askForRead();
    state_->changed.wait_for(lock, budget, [&] { return state_->latest.has_value() || state_->readDone || state_->readDeferred; });
    if (!state_->latest) return {};
    return {true, *state_->latest};
}

std::expected<std::optional<std::string>, std::string> BoardKeyKeeper::awaitStoredKey() {
    std::unique_lock lock(state_->mutex);
    state_->askForRead();
    state_->changed.wait(lock, [&] { return state_->latest.has_value() || state_->readDone || state_->closing; });
    // A known key goes first, even while closing.
    if (state_->latest) return *state_->latest;
    if (state_->closing && !state_->readDone) return std::unexpected(std::string("the program is closing"));
    return std::unexpected(state_->readError.value_or("the credential store did not answer"));
}

void BoardKeyKeeper::keep(std::string key) {
    state_->tell([&] {
        state_->latest = key;
        state_->wish = KeepKey{std::move(key)};
    });
}

void BoardKeyKeeper::forget() {
    state_->tell([&] {
        state_->latest = std::optional<std::string>();
        state_->wish = ForgetKey{};
    });
}

void BoardKeyKeeper::recheck() {
    state_->tell([&] { state_->recheckAsked = true; });
}

void BoardKeyKeeper::askForKeyring() {
    state_->tell([&] { state_->promptAsked = true; });
}

void BoardKeyKeeper::close() {
    state_->tell([&] { state_->closing = true; });
}

void BoardKeyKeeper::settle() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->idle() && !state_->reading; });
}

}  // namespace quorvel
