// Which addresses the board may open in the system's browser: only the class service's download pages.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

/// True for an https address whose host is one of `serviceBaseUrls`' hosts and whose path lies
/// under "/downloads/".
[[nodiscard]] bool isOpenableUrl(const std::string& url, const std::vector<std::string>& serviceBaseUrls);

}  // namespace quorvel
