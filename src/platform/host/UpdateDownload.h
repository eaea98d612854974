// Update manifests and packages over HTTPS with QtNetwork, fetched on whichever worker thread asks.
#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

namespace quorvel {

/// How update requests reach the network.
struct UpdateNetwork {
    /// The system's trusted certificates; a test trusts its own CA here and nowhere else.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    /// Tests only. Update hosts must be names under the maker's domain, which resolve nowhere on a
    /// test machine, and the machine's hosts file is not the test's to change; so every request
    /// connects to this address instead, while TLS still checks the certificate against the name
    /// the address gave. Empty: names resolve as usual.
    QString connectTo;
    /// A request that receives nothing for this long fails.
    std::chrono::milliseconds stallLimit{60000};
};

struct HttpsAnswer {
    int status = 0;
    std::string body;  ///< read only for a success
};

/// GETs `url` and waits for the answer, running an event loop of its own on the calling thread
/// (never the UI thread's). Redirects are followed only to https addresses, at most 5. A body
/// longer than `maxBytes` is refused as soon as it is announced or passes the limit, never read
/// to its end; `tooLarge` is the error text then. Setting `cancelled` ends the request soon.
[[nodiscard]] std::expected<HttpsAnswer, std::string> httpsGet(const QUrl& url, std::size_t maxBytes, const std::string& tooLarge,
                                                                const UpdateNetwork& network, const std::atomic<bool>& cancelled);

}  // namespace quorvel
