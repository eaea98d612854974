// A failure that says what kind it is, so a caller can tell "try again later" from "ask the teacher".
#pragma once

#include <string>
#include <utility>

namespace quorvel {

enum class ErrorKind {
    invalidInput,    ///< what was given cannot be used; the same request fails again
    notFound,        ///< what was asked for is not there
    authentication,  ///< a key or login was refused
    transient,       ///< the network, a busy service, a timeout: the same request may work later
    fatal,           ///< anything else; retrying is not expected to help
};

/// The message is what the teacher or the console is told, unchanged.
struct Error {
    ErrorKind kind = ErrorKind::fatal;
    std::string message;
    bool operator==(const Error&) const = default;
};

[[nodiscard]] inline Error invalidInput(std::string message) { return Error{ErrorKind::invalidInput, std::move(message)}; }

}  // namespace quorvel
