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

#include <utility>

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

void NetworkTransport::send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
                            std::function<void(HttpResult)> done) {
    // The client refuses such an address first; this edge never sends the key in the clear either.
    if (auto problem = keyAddressProblem(url)) {
        QTimer::singleShot(0, manager_.get(), [done = std::move(done), problem = std::move(*problem)] { done(unexpected(problem)); });
        return;
    }
    const QUrl address(QString::fromStdString(url));
    QNetworkRequest request(address);
#if QT_CONFIG(ssl)
    request.setSslConfiguration(tls_);
#endif
    request.setRawHeader("X-Board-Key", QByteArray::fromStdString(key));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A request is plain: no agent string or language beyond what HTTP itself needs.
    request.setHeader(QNetworkRequest::UserAgentHeader, QVariant());
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = manager_->post(request, QByteArray::fromStdString(*body));
    } else {
        reply = manager_->get(request);
    }
    // Qt holds no more than this of the body before it is read here, where the limit is kept.
    reply->setReadBufferSize(qint64{1} << 20);

    enum class Ended { no, stalled, tooLong, tooLarge, refused, rejectedKey };
    struct State {
        Ended ended = Ended::no;
        QUrl elsewhere;
        AnswerBody body;
        std::function<void(HttpResult)> done;
    };
    auto state = std::make_shared<State>();
    state->done = std::move(done);
    // Aborted from the event loop, not from within the reply's own signals; what comes meanwhile is dropped.
    const auto end = [reply, state](Ended why) {
        if (state->ended != Ended::no) return;
        state->ended = why;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };

    // The key may follow a redirect only within the service's own origin.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, address, state, end](const QUrl& target) {
        const QUrl to = address.resolved(target);
        if (sameOrigin(address, to)) {
            emit reply->redirectAllowed();
            return;
        }
        state->elsewhere = to;
        end(Ended::refused);
    });
    // A 401 is decided without its body; a body announced over the limit is not waited for.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, end] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() == 401) return end(Ended::rejectedKey);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !state->body.declared(length.toULongLong())) end(Ended::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, end] {
        const QByteArray chunk = reply->readAll();
        if (state->ended == Ended::no && !state->body.append(std::string_view(chunk.constData(), static_cast<size_t>(chunk.size()))))
            end(Ended::tooLarge);
    });

    auto* stall = new QTimer(reply);
    stall->setSingleShot(true);
    stall->start(stall_);
    const auto progress = [stall, limit = stall_] { stall->start(limit); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, stall, progress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, stall, progress);
    QObject::connect(stall, &QTimer::timeout, reply, [end] { end(Ended::stalled); });
    // Progress restarts the stall timer; nothing restarts this one.
    auto* overall = new QTimer(reply);
    overall->setSingleShot(true);
    overall->setTimerType(Qt::PreciseTimer);
    overall->start(overall_);
    QObject::connect(overall, &QTimer::timeout, reply, [end] { end(Ended::tooLong); });

    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, limit = overall_] {
        reply->deleteLater();
        const auto answer = std::exchange(state->done, nullptr);
        if (!answer) return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        switch (state->ended) {
        case Ended::stalled: return answer(unexpected(std::string("the service did not answer")));
        case Ended::tooLong: return answer(unexpected(requestTooLongMessage(limit)));
        case Ended::tooLarge: return answer(unexpected(answerTooLargeMessage()));
        case Ended::refused:
            return answer(unexpected("the service sent the request elsewhere (" + state->elsewhere.host().toStdString() + ")"));
        case Ended::rejectedKey: return answer(HttpAnswer{401, {}});
        case Ended::no: break;
        }
        if (!status.isValid()) return answer(unexpected(reply->errorString().toStdString()));
        const QByteArray rest = reply->readAll();
        if (!state->body.append(std::string_view(rest.constData(), static_cast<size_t>(rest.size()))))
            return answer(unexpected(answerTooLargeMessage()));
        answer(HttpAnswer{status.toInt(), state->body.take()});
    });
}

}  // namespace quorvel
