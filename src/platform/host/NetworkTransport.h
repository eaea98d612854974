// The class service over HTTPS with QtNetwork: the key goes to the service's own origin only, nothing else travels with
// it, and an answer is bounded in size and in time.
#pragma once

#include "core/sync/ClassService.h"
#include "core/sync/ServiceLimits.h"

#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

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
    NetworkTransport();
    ~NetworkTransport() override;

#if QT_CONFIG(ssl)
    void setTlsConfiguration(const QSslConfiguration& configuration) { tls_ = configuration; }
#endif
    /// A request that makes no progress for this long fails (`serviceStallLimit`; shorter in tests).
    void setStallLimit(std::chrono::milliseconds limit) { stall_ = limit; }
    /// A request that has not ended after this long fails, however it trickles
    /// (`serviceRequestLimit`; shorter in tests).
    void setRequestLimit(std::chrono::milliseconds limit) { overall_ = limit; }

    void send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
              std::function<void(HttpResult)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
#if QT_CONFIG(ssl)
    QSslConfiguration tls_ = QSslConfiguration::defaultConfiguration();
#endif
    // In a browser page the browser's own network makes the connection and checks its certificate.
    std::chrono::milliseconds stall_ = serviceStallLimit;
    std::chrono::milliseconds overall_ = serviceRequestLimit;
};

}  // namespace quorvel
