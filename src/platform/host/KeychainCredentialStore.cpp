// The board key in the system's credential store, through QtKeychain.
#include "platform/host/KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace quorvel {
namespace {

// A keyring that never answers must not stall the file queue (and every save behind it).
constexpr auto kAnswerTimeout = std::chrono::seconds(15);

// libsecret binds its service connection to the thread that first used it, so every job of the
// process runs on one thread kept for the whole run (never destroyed: it may serve the last save).
QObject* keychainContext() {
    // Built on the first call; C++ makes concurrent first callers wait for that one
    // initialisation. The object gets no parent, because QObject refuses to move a child to
    // another thread. Once moved, it makes queued calls addressed to it run in the new thread's
    // event loop.
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName("quorvel-keychain");
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

// Copied out of the job while its finished signal is handled, because the job deletes itself
// afterwards. Only a read job fills text.
struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    std::string errorText;
    QString text;
};

/// Runs a job made by `make` on the keychain thread and waits for its answer.
template <class MakeJob>
std::expected<Outcome, std::string> runJob(MakeJob make) {
    // Shared with the job because the wait below can give up first: a late answer then still finds
    // a live promise to set, and nobody reads it.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answer = promise->get_future();
    // The job is made, started and finished on the keychain thread. This function must not be
    // called from that thread, since the wait would block the very event loop that has to deliver
    // the answer.
    QMetaObject::invokeMethod(keychainContext(), [make, promise] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
            Outcome outcome;
            outcome.error = done->error();
            outcome.errorText = done->errorString().toStdString();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.text = read->textData();
            promise->set_value(std::move(outcome));
        });
        job->start();
    }, Qt::QueuedConnection);
    // Giving up does not cancel the job, so a write or removal reported as unanswered may still
    // take effect later.
    if (answer.wait_for(kAnswerTimeout) != std::future_status::ready)
        return std::unexpected(std::string("the credential store did not answer"));
    return answer.get();
}

std::string describe(const Outcome& outcome) {
    return outcome.errorText.empty() ? "credential store error " + std::to_string(outcome.error) : outcome.errorText;
}

constexpr const char* kSecretService = "org.freedesktop.secrets";

}  // namespace

// Asks only the bus daemon, so it neither starts the service nor touches a keyring. A failed reply
// to the second question counts as not available.
bool KeychainCredentialStore::available() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kSecretService)) return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call("ListActivatableNames");
    return activatable.isValid() && activatable.value().contains(kSecretService);
}

KeychainCredentialStore::KeychainCredentialStore(QString bundleIdentifier) : service_(std::move(bundleIdentifier)) {}

std::expected<std::optional<std::string>, std::string> KeychainCredentialStore::read() {
    auto outcome = runJob([service = service_] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(service);
        return job;
    });
    if (!outcome) return std::unexpected(outcome.error());
    // Tested before the general error check, so that a caller can tell "no key stored yet"
    // (success with an empty optional) from a store that failed.
    if (outcome->error == QKeychain::EntryNotFound) return std::optional<std::string>();
    if (outcome->error != QKeychain::NoError) return std::unexpected(describe(*outcome));
    return std::optional<std::string>(outcome->text.toStdString());
}

std::expected<void, std::string> KeychainCredentialStore::write(const std::string& secret) {
    // Captures copies, not this or secret: after a timeout the job may still be made when both are
    // gone.
    auto outcome = runJob([service = service_, text = QString::fromStdString(secret)] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(service);
        job->setTextData(text);
        return job;
    });
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->error != QKeychain::NoError) return std::unexpected(describe(*outcome));
    return {};
}

std::expected<void, std::string> KeychainCredentialStore::remove() {
    auto outcome = runJob([service = service_] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(service);
        return job;
    });
    if (!outcome) return std::unexpected(outcome.error());
    // An entry that is already absent counts as removed, so a removal can be repeated without an
    // error.
    if (outcome->error == QKeychain::EntryNotFound || outcome->error == QKeychain::NoError) return {};
    return std::unexpected(describe(*outcome));
}

}  // namespace quorvel
