// A value or the reason there is none: std::expected where the standard library has it, and the
// same interface from tl::expected where it does not (the browser build's library).
//
//   Expected<int, std::string> parsePort(std::string_view text) {
//       if (text.empty()) return unexpected(std::string("no port"));
//       return 443;
//   }
#pragma once

#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
#else
#include <tl/expected.hpp>
#endif

namespace quorvel {

#if defined(__cpp_lib_expected)
template <class T, class E>
using Expected = std::expected<T, E>;
template <class E>
using Unexpected = std::unexpected<E>;
#else
template <class T, class E>
using Expected = tl::expected<T, E>;
template <class E>
using Unexpected = tl::unexpected<E>;
#endif

/// The error side of an Expected, with its type taken from `error` (what std::unexpected(e) gives).
template <class E>
[[nodiscard]] constexpr Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace quorvel
