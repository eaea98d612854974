// The class service over HTTPS with QtNetwork.
#include "platform/host/NetworkTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace quorvel {
namespace {

/// A jar that neither sends nor keeps anything: the key is the only credential.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// A missing port counts as 443, so a host without a port and the same host with port 443 are one
// origin, while port 8443 is another.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

}  // namespace

NetworkTransport::NetworkTransport() : manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setCookieJar(new NoCookies(manager_.get()));
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, which leaves the
    // decision to the handler in send.
    manager_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

NetworkTransport::~NetworkTransport() = default;

// The callback runs from the reply's finished signal on the event loop, never inside this call. An
// abort, whether for a stall or a refused redirect, ends in the same signal, and the two shared
// flags tell it why.
void NetworkTransport::send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
                            std::function<void(HttpResult)> done) {
    const QUrl address(QString::fromStdString(url));
    QNetworkRequest request(address);
    request.setSslConfiguration(tls_);
    request.setRawHeader("X-Board-Key", QByteArray::fromStdString(key));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A request is plain: no agent string or language beyond what HTTP itself needs.
    request.setHeader(QNetworkRequest::UserAgentHeader, QVariant());
    QNetworkReply* reply = nullptr;
    // The presence of a body picks the method: an empty string is still a POST, and only nullopt
    // makes a GET.
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = manager_->post(request, QByteArray::fromStdString(*body));
    } else {
        reply = manager_->get(request);
    }

    // The key may follow a redirect only within the service's own origin.
    auto refused = std::make_shared<std::optional<QUrl>>();
    // Compares with the address first asked for, not with the previous hop, so a chain of
    // redirects cannot drift away from the origin step by step.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, address, refused](const QUrl& target) {
        const QUrl to = address.resolved(target);
        if (sameOrigin(address, to)) {
            emit reply->redirectAllowed();
            return;
        }
        *refused = to;
        // The flag is set before this call because abort makes finished fire, and that handler
        // reads it.
        reply->abort();
    });
    auto* stall = new QTimer(reply);
    stall->setSingleShot(true);
    stall->start(stall_);
    auto stalled = std::make_shared<bool>(false);
    // Restarting the timer on progress limits silence, not total time: with a limit of 60 s, a
    // five-minute transfer goes through as long as no pause reaches 60 s.
    const auto progress = [stall, limit = stall_] { stall->start(limit); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, stall, progress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, stall, progress);
    QObject::connect(stall, &QTimer::timeout, reply, [reply, stalled] {
        *stalled = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, stalled, refused, done = std::move(done)] {
        // The reply is still emitting its signal here, so it may only be deleted later. Its child
        // timer goes with it.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The two flags come before the status, because an aborted reply may already carry one,
        // such as the 302 of a refused redirect.
        if (*stalled) {
            done(std::unexpected(std::string("the service did not answer")));
            return;
        }
        if (*refused) {
            done(std::unexpected("the service sent the request elsewhere (" + (*refused)->host().toStdString() + ")"));
            return;
        }
        // No status means that no HTTP answer arrived, as when the connection or the TLS handshake
        // fails. A status such as 500 is an answer, left to the caller to judge.
        if (!status.isValid()) {
            done(std::unexpected(reply->errorString().toStdString()));
            return;
        }
        // A 401 is decided without its body; every other answer is read whole.
        const int code = status.toInt();
        done(HttpAnswer{code, code == 401 ? std::string() : reply->readAll().toStdString()});
    });
}

}  // namespace quorvel
