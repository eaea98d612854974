// The board key beside the document: kept in the credential store, or in a file of the user's own while the store is missing or could answer only through a prompt, and never waited for by a save.
#pragma once

#include "platform/files/CredentialStore.h"

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quorvel {

/// Where the board key goes, or is read from, while the store is in a given state.
enum class KeyPlace {
    Keyring,        ///< the store answers without a prompt
    AskFirst,       ///< show the system's prompt once, then decide again
    FileUntilOpen,  ///< the store would answer only through a prompt: the key file, until it opens
    File,           ///< no store: the key file
};

/// The board never brings up a prompt by itself: only `teacherAsked` (an action of the teacher on
/// the setup screen) allows one, and never again in a run once one was dismissed.
[[nodiscard]] KeyPlace placeForKey(KeyringAccess access, bool teacherAsked, bool dismissedThisRun);

///   BoardKeyKeeper keys(store, dataFolder / "board-key", log);
///   keys.keep("K-1");                          // returns at once; the store is written beside
///   auto k = keys.storedKey(std::chrono::seconds(1));   // the key, if the store answered in time
///
/// Work with the store runs on a thread of its own, one step at a time; a later wish replaces
/// one not yet begun, so a hung store holds back at most one step and never the caller. Whether
/// the store can answer without a prompt is asked again at each save that has something waiting
/// for it (a key in the file, a read at start, a removal), never at one that has not.
class BoardKeyKeeper {
public:
    using Log = std::function<void(std::string_view)>;

    /// `keyFile` holds the key on a machine without a credential store (mode 0600, its folder
    /// made when needed). `log` may be called from the keeper's thread.
    BoardKeyKeeper(std::shared_ptr<CredentialStore> store, std::filesystem::path keyFile, Log log);
    /// Waits a short while for work under way (a key being stored as the program closes), then
    /// leaves a store that still has not answered to itself.
    ~BoardKeyKeeper();
    BoardKeyKeeper(const BoardKeyKeeper&) = delete;
    BoardKeyKeeper& operator=(const BoardKeyKeeper&) = delete;

    struct Lookup {
        bool known = false;               ///< the store (or the key file) answered
        std::optional<std::string> key;   ///< the key, when one is stored
    };
    /// The stored key, waiting at most `budget` for the first answer of the store.
    [[nodiscard]] Lookup storedKey(std::chrono::milliseconds budget);
    /// Waits for the first answer however long the store takes (the store's own time limit
    /// bounds it). The error is the store's text.
    [[nodiscard]] std::expected<std::optional<std::string>, std::string> awaitStoredKey();

    /// A save holds this key: store it (again, if an earlier attempt was refused).
    void keep(std::string key);
    /// A save holds no link: remove any stored key.
    void forget();
    /// A save went by without a key: a read or removal waiting for the store is tried again.
    void recheck();
    /// The teacher linked the board: a store that answers only through a prompt may show it now.
    void askForKeyring();

    /// Blocks until every wish handed over so far has been tried (tests).
    void settle();
    /// Lets everyone waiting for the store's first answer go (the program is closing); wishes
    /// are still carried out.
    void close();

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace quorvel
