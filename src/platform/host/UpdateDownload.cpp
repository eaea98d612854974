// Update manifests and packages over HTTPS with QtNetwork.
#include "platform/host/UpdateDownload.h"

#include "core/update/UpdateManifest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace quorvel {
namespace {

constexpr int maxRedirects = 5;

// Other 3xx answers, such as 304, are not followed and reach the caller as a plain status.
bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

using Clock = std::chrono::steady_clock;

/// One request, without following anything: the caller decides on redirects.
std::expected<HttpsAnswer, std::string> getOnce(QNetworkAccessManager& manager, const QUrl& url, const HttpsLimits& limits,
                                                Clock::time_point deadline, const UpdateNetwork& network,
                                                const std::atomic<bool>& cancelled, QUrl& location) {
    const std::size_t maxBytes = limits.maxBytes;
    QUrl wire = url;
    QNetworkRequest request;
    if (!network.connectTo.isEmpty()) {
        wire.setHost(network.connectTo);
        request.setPeerVerifyName(url.host());
        // The server still hears which host was meant.
        request.setRawHeader("Host", url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toUtf8());
    }
    request.setUrl(wire);
    request.setSslConfiguration(network.tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::UserAgentHeader, QVariant());
    request.setTransferTimeout(static_cast<int>(network.stallLimit.count()));

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Read as it arrives, so that Qt's own buffer never holds more than a little of the body.
    reply->setReadBufferSize(1 << 20);
    QEventLoop loop;
    std::string body;
    std::size_t discarded = 0;  // an error page is not kept, but not read without end either
    bool refusedSize = false;
    auto statusOf = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    auto wanted = [&] { const int s = statusOf(); return s >= 200 && s < 300; };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (wanted() && length.isValid()) {
            if (length.toULongLong() > maxBytes) {
                refusedSize = true;
                reply->abort();
                return;
            }
            body.reserve(static_cast<std::size_t>(length.toULongLong()));
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (wanted()) body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        else discarded += static_cast<std::size_t>(chunk.size());
        if (body.size() > maxBytes || discarded > maxBytes) {
            refusedSize = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Qt's transfer timeout only notices silence; a trickle that never pauses long ends here.
    bool timedOut = false;
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    overall.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
    // The closing program cannot signal into this thread's loop; it sets a flag this looks at.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled) reply->abort();
    });
    watch.start(100);
    if (!reply->isFinished()) loop.exec();

    if (refusedSize) return std::unexpected(limits.tooLarge);
    if (timedOut) return std::unexpected(limits.tooSlow);
    if (cancelled) return std::unexpected(std::string("the program is closing"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::unexpected(reply->errorString().toStdString());
    if (isRedirect(status.toInt())) location = url.resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
    if (!wanted()) return HttpsAnswer{status.toInt(), {}};
    if (reply->error() != QNetworkReply::NoError) return std::unexpected(reply->errorString().toStdString());
    body.append(reply->readAll().toStdString());
    if (body.size() > maxBytes) return std::unexpected(limits.tooLarge);
    return HttpsAnswer{status.toInt(), std::move(body)};
}

}  // namespace

bool isUpdateUrl(const QUrl& url, std::string_view hostSuffix) {
    return url.scheme() == "https" && isUpdateHost(url.host(QUrl::FullyEncoded).toLower().toStdString(), hostSuffix);
}

std::expected<HttpsAnswer, std::string> httpsGet(const QUrl& url, const HttpsLimits& limits, std::string_view hostSuffix,
                                                 const UpdateNetwork& network, const std::atomic<bool>& cancelled) {
    const Clock::time_point deadline = Clock::now() + limits.overall;
    std::expected<HttpsAnswer, std::string> result = std::unexpected(std::string());
    {
        // A manager of this thread's own: the UI thread's event loop plays no part.
        QNetworkAccessManager manager;
        QUrl at = url;
        for (int hop = 0;; ++hop) {
            const std::string shown = at.toString(QUrl::RemoveUserInfo).toStdString();
            if (at.scheme().compare("https", Qt::CaseInsensitive) != 0) {
                result = std::unexpected("the update server sent the request to an address that is not https: " + shown);
                break;
            }
            // The signature protects the install; the board still talks to nobody but the update host.
            if (!isUpdateUrl(at, hostSuffix)) {
                result = std::unexpected("the update server sent the request to another host: " + shown);
                break;
            }
            QUrl location;
            result = getOnce(manager, at, limits, deadline, network, cancelled, location);
            if (!result || location.isEmpty()) break;
            if (hop == maxRedirects) {
                result = std::unexpected(std::string("the update server redirected too often"));
                break;
            }
            at = location;
        }
    }
    // What the manager left to be deleted later would otherwise wait for a loop this thread never runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

}  // namespace quorvel
