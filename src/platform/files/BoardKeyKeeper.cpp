// The board key beside the document.
#include "platform/files/BoardKeyKeeper.h"

#include "platform/files/DurableFile.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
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

// Shared by the keeper and its thread through a shared_ptr, so it outlives the keeper when the
// thread is detached. The mutex is released around store and file work, so callers can still read
// `latest` and replace `wish` meanwhile.
struct BoardKeyKeeper::State {
    std::shared_ptr<CredentialStore> store;
    fs::path keyFile;
    Log log;

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool closing = false;
    // `readAsked` stays true once set and `readDone` follows after the attempt, failed or not, so
    // the stored key is asked for at most once per keeper.
    bool readAsked = false;
    bool readDone = false;
    std::optional<std::string> readError;
    /// What the last save asked for, known without asking the store.
    std::optional<std::optional<std::string>> latest;
    std::optional<Wish> wish;
    bool busy = false;     ///< carrying out a wish
    bool reading = false;  ///< asking for the key at start

    // Worker thread only.
    /// What the store (or file) is known to hold; nothing while unknown.
    std::optional<std::optional<std::string>> stored;
    /// Where `stored` is: the key file rather than the keyring.
    bool storedInFile = false;
    bool warnedAboutFile = false;
    std::string lastRefusal;

    /// Under the lock: the first who needs the stored key sets the thread asking.
    void askForRead() {
        if (readAsked) return;
        readAsked = true;
        changed.notify_all();
    }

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

    bool writeKeyFile(const std::string& key) {
        if (keyFile.empty()) {
            say("could not keep the board key: no keyring and no application-data folder");
            return false;
        }
        std::error_code ec;
        // The error is not looked at here: without the folder the write below fails and reports
        // it.
        fs::create_directories(keyFile.parent_path(), ec);
        if (auto written = replaceFileDurably(keyFile, key, S_IRUSR | S_IWUSR); !written) {
            say("could not keep the board key: " + written.error());
            return false;
        }
        if (!warnedAboutFile) {
            warnedAboutFile = true;
            say("warning: this machine has no keyring (Secret Service), so the board key is kept in " + keyFile.string() +
                ", readable by this user only");
        }
        return true;
    }

    /// The key stored at start; a key left in the file moves into the store once there is one.
    std::expected<std::optional<std::string>, std::string> readStored() {
        // The file comes before the keyring. If the keyring refuses the key, the file stays,
        // `storedInFile` stays true and the key is still returned.
        if (auto fromFile = readKeyFile()) {
            storedInFile = true;
            if (store->available()) {
                if (store->write(*fromFile)) {
                    removeKeyFile();
                    storedInFile = false;
                    say("the board key moved from " + keyFile.string() + " into the keyring");
                }
            }
            return fromFile;
        }
        storedInFile = false;
        // Without a keyring, a missing file is a definite "no key", not an error.
        if (!store->available()) return std::optional<std::string>();
        return store->read();
    }

    void apply(const Wish& w) {
        if (const auto* keep = std::get_if<KeepKey>(&w)) {
            const bool toFile = !store->available();
            // Skips the write only if both key and place match. With "K-1" in the file and a
            // keyring now present, `toFile` is false but `storedInFile` is true, so "K-1" is
            // written again and moves over.
            if (stored && *stored == keep->key && storedInFile == toFile) return;
            if (toFile) {
                if (writeKeyFile(keep->key)) {
                    stored = keep->key;
                    storedInFile = true;
                }
                return;
            }
            if (auto written = store->write(keep->key); !written) {
                // Never in the clear where a keyring exists: it stays in memory and the next save tries again.
                stored.reset();
                // Every save tries again; the console hears of a refusal once, not at every save.
                if (written.error() != lastRefusal)
                    say("credential store: " + written.error() + " (the board key is kept in memory and stored at the next save)");
                lastRefusal = written.error();
                return;
            }
            stored = keep->key;
            storedInFile = false;
            lastRefusal.clear();
            std::error_code ec;
            if (fs::exists(fs::symlink_status(keyFile, ec))) {
                removeKeyFile();
                say("the board key moved from " + keyFile.string() + " into the keyring");
            }
            return;
        }
        // Skips only when it is known that nothing is stored; while that is unknown, both places
        // are cleared.
        if (stored && !stored->has_value()) return;
        removeKeyFile();
        if (store->available()) {
            if (auto removed = store->remove(); !removed) {
                // Back to unknown, so that the next forget is not skipped by the test at the top
                // of this branch.
                stored.reset();
                say("credential store: " + removed.error());
                return;
            }
        }
        // An engaged outer optional around an empty one means "known to hold no key"; a plain
        // nullopt would mean "unknown".
        stored = std::optional<std::string>();
    }
};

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
        state->changed.wait(lock, [&] { return state->stop || state->wish || (state->readAsked && !state->readDone); });
        // Tested before any work, so a wish still pending once `stop` is set is not begun.
        if (state->stop) return;
        if (state->readAsked && !state->readDone && state->latest) {
            state->readDone = true;  // a save already said what the key is
        } else if (state->readAsked && !state->readDone) {
            state->reading = true;
            lock.unlock();
            auto answer = state->readStored();
            lock.lock();
            state->reading = false;
            state->readDone = true;
            if (answer) {
                if (!state->stored) state->stored = *answer;
                // A save made during the read wins. If the store answers "K-1" after keep("K-2"),
                // `latest` stays "K-2" while `stored` becomes "K-1", so the pending wish sees a
                // difference and writes.
                if (!state->latest) state->latest = *answer;
            } else {
                state->readError = answer.error();
                state->say("credential store: " + answer.error());
            }
        } else {
            Wish w = std::move(*state->wish);
            // Moving from the wish leaves the optional engaged, so it must be reset. `busy` is set
            // before unlocking, so no waiter sees the wish gone and the worker idle in between.
            state->wish.reset();
            state->busy = true;
            lock.unlock();
            state->apply(w);
            lock.lock();
            state->busy = false;
        }
        state->changed.notify_all();
    }
}

BoardKeyKeeper::Lookup BoardKeyKeeper::storedKey(std::chrono::milliseconds budget) {
    std::unique_lock lock(state_->mutex);
    state_->askForRead();
    // A failed read also ends the wait; `latest` is then still empty and the lookup comes back
    // with `known` false.
    state_->changed.wait_for(lock, budget, [&] { return state_->latest.has_value() || state_->readDone; });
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
    {
        std::lock_guard lock(state_->mutex);
        // Set at once, so lookups see the new key before the store has it, and a read not yet
        // begun is skipped.
        state_->latest = key;
        state_->wish = KeepKey{std::move(key)};
    }
    state_->changed.notify_all();
}

void BoardKeyKeeper::forget() {
    {
        std::lock_guard lock(state_->mutex);
        state_->latest = std::optional<std::string>();
        state_->wish = ForgetKey{};
    }
    state_->changed.notify_all();
}

void BoardKeyKeeper::close() {
    {
        std::lock_guard lock(state_->mutex);
        // Ends only the wait in `awaitStoredKey`; the worker does not look at it and stops on
        // `stop` alone.
        state_->closing = true;
    }
    state_->changed.notify_all();
}

void BoardKeyKeeper::settle() {
    std::unique_lock lock(state_->mutex);
    // A read nobody asked for will never be done, so it must not be waited for.
    state_->changed.wait(lock, [&] { return !state_->busy && !state_->wish && (!state_->readAsked || state_->readDone); });
}

}  // namespace quorvel
