// Strict standard Base64 (RFC 4648, "+" and "/", padded, no white space, zero leftover bits).
#pragma once

#include "core/base/Expected.h"

#include <string>
#include <string_view>

namespace quorvel {

/// Decodes `text`; the error names what is wrong and where.
[[nodiscard]] Expected<std::string, std::string> decodeBase64Strict(std::string_view text);

/// Encodes bytes as padded standard Base64.
[[nodiscard]] std::string encodeBase64(std::string_view bytes);

}  // namespace quorvel
