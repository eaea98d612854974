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
#include <string_view>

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
    /// The longest a manifest may take, redirects included. It is a few kilobytes: a minute is
    /// already a line that barely works.
    std::chrono::milliseconds manifestLimit{60000};
    /// The longest a package may take, redirects included: the largest accepted (256 MB) at about
    /// 600 kbit/s, a board's share of a slow school line. A trickle that never stalls ends here,
    /// well before the next check six hours on.
    std::chrono::milliseconds packageLimit{3600000};
};

/// What one request may cost, and the error texts when it would cost more.
struct HttpsLimits {
    std::size_t maxBytes;
    std::string tooLarge;
    std::chrono::milliseconds overall;
    std::string tooSlow;
};

struct HttpsAnswer {
    int status = 0;
    std::string body;  ///< read only for a success
};

/// Whether the updater may ask `url`: https on a host under `hostSuffix`, the host as the parser
/// normalises it (lower case, international names in their ASCII form).
[[nodiscard]] bool isUpdateUrl(const QUrl& url, std::string_view hostSuffix);

/// GETs `url` and waits for the answer, running an event loop of its own on the calling thread
/// (never the UI thread's). Every address asked, `url` and each redirect (at most 5), must pass
/// `isUpdateUrl`. A body longer than `limits.maxBytes` is refused as soon as it is announced or
/// passes the limit, never read to its end; a request whose redirects and body together take
/// longer than `limits.overall` is ended. Setting `cancelled` ends the request soon.
[[nodiscard]] std::expected<HttpsAnswer, std::string> httpsGet(const QUrl& url, const HttpsLimits& limits, std::string_view hostSuffix,
                                                                const UpdateNetwork& network, const std::atomic<bool>& cancelled);

}  // namespace quorvel
