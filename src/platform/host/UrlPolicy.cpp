// Which addresses the board may open in the system's browser.
#include "platform/host/UrlPolicy.h"

#include <QUrl>

namespace quorvel {

bool isOpenableUrl(const std::string& url, const std::vector<std::string>& serviceBaseUrls) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || target.scheme() != "https" || !target.userInfo().isEmpty()) return false;
    if (target.port(443) != 443) return false;
    // Resolve "." and ".." first, so "/downloads/../admin" does not pass as a download.
    const QString path = target.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    if (!path.startsWith("/downloads/") || path.contains("/../") || path.endsWith("/..")) return false;
    for (const auto& base : serviceBaseUrls) {
        const QUrl allowed(QString::fromStdString(base));
        if (allowed.isValid() && !allowed.host().isEmpty() && allowed.host().compare(target.host(), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace quorvel
