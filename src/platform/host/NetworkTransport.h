// The class service over HTTPS with QtNetwork: the key goes to the service's own origin only, nothing else travels with it.
#pragma once

#include "core/sync/ClassService.h"

#include <QSslConfiguration>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace quorvel {

///   NetworkTransport transport;                  // the system's trusted certificates
///   transport.setTlsConfiguration(testConfig);   // a test trusts its own CA here, nowhere else
///
/// Lives on the UI thread; requests run on its event loop.
class NetworkTransport final : public ServiceTransport {
public:
    /// A request that makes no progress for this long fails as a transport failure: one hung
    /// connection must not hold the sync forever.
    static constexpr std::chrono::milliseconds stallLimit{60000};

    NetworkTransport();
    ~NetworkTransport() override;

    void setTlsConfiguration(const QSslConfiguration& configuration) { tls_ = configuration; }
    void setStallLimit(std::chrono::milliseconds limit) { stall_ = limit; }

    void send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
              std::function<void(HttpResult)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    QSslConfiguration tls_ = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds stall_ = stallLimit;
};

}  // namespace quorvel
